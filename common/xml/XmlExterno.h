#pragma once
// The one loader of XML text that comes from outside the program (answers of web services,
// documents read from disk): no network, no DTD loading, no entity expansion, a DOCTYPE refused
// outright, and libxml2's own size limits left on. Layers above wrap the document as they need.
#include <QByteArray>
#include <QString>

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

namespace XmlExterno {

// The most markup a document may carry, counted before anything is built: every "<" and "=" of
// the text (an upper bound of its elements, texts and attributes). libxml2 spends a hundred bytes
// and more on each node, so a text of tiny elements grows some forty times in the tree; the bound
// keeps a tree below a few hundred MB whatever came in. The largest NF-e (990 items) carries
// about a tenth of it.
inline constexpr qsizetype kMaximoMarcacoes = 1'500'000;

// The parsed document, owned by the caller (xmlFreeDoc); raises runtime::Exception with the
// parser's first error (line and text) when the bytes are not well-formed XML or carry a DOCTYPE,
// and before parsing when they carry more markup than kMaximoMarcacoes.
// encoding: nullptr to follow the text's declaration (UTF-8 when none); opcoesExtras are further
// libxml2 parser options (XML_PARSE_IGNORE_ENC, XML_PARSE_COMPACT, ...). aoFechar, when given,
// is called on every element of the tree as it closes, its children complete: while they are
// still at hand, rather than in a walk over the whole tree afterwards.
xmlDoc *Le(const QByteArray &bytes, const char *encoding = nullptr, int opcoesExtras = 0,
           void (*aoFechar)(xmlNode *elemento) = nullptr);

// Empty when the text is well-formed XML, else the parser's first error as Le words it. Nothing is
// built: the check of a document this program wrote costs a parse, not a tree. A DOCTYPE is
// refused as in Le.
QString ProblemaDeForma(const QByteArray &bytes);

}  // namespace XmlExterno

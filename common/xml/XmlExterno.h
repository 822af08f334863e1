#pragma once
// The one loader of XML text that comes from outside the program (answers of web services,
// documents read from disk): no network, no DTD loading, no entity expansion, a DOCTYPE refused
// outright, and libxml2's own size limits left on. Layers above wrap the document as they need.
#include <QByteArray>

typedef struct _xmlDoc xmlDoc;

namespace XmlExterno {

// The parsed document, owned by the caller (xmlFreeDoc); raises runtime::Exception with the
// parser's first error (line and text) when the bytes are not well-formed XML or carry a DOCTYPE.
// encoding: nullptr to follow the text's declaration (UTF-8 when none); opcoesExtras are further
// libxml2 parser options (XML_PARSE_IGNORE_ENC, XML_PARSE_COMPACT, ...).
xmlDoc *Le(const QByteArray &bytes, const char *encoding = nullptr, int opcoesExtras = 0);

}  // namespace XmlExterno

#include "common/xml/XmlExterno.h"

#include "platform/runtime/Exceptions.h"

#include <QString>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

namespace XmlExterno {

namespace {

// Parser state for one load: the DOCTYPE hook stops the parse at the declaration, before any
// entity of an internal subset is even read (this is what turns "billion laughs" away at once).
struct Carga {
  bool doctype = false;
  endElementNsSAX2Func fimDoElemento = nullptr;  // the tree builder's
  void (*aoFechar)(xmlNode *) = nullptr;
};

void RecusaDoctype(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
  auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  static_cast<Carga *>(ctxt->_private)->doctype = true;
  xmlStopParser(ctxt);
}

// Every "<" and "=" of the text. Counted in blocks of a fixed length, which the compiler turns
// into vector compares: counting each character over the whole text took longer than a tenth of
// the parse.
qsizetype Marcacoes(const QByteArray &bytes) {
  const char *p = bytes.constData();
  const qsizetype n = bytes.size();
  constexpr qsizetype kBloco = 64;  // at most 2 * 64 marks per block: one byte counts them
  qsizetype total = 0, i = 0;
  for (; i + kBloco <= n; i += kBloco) {
    unsigned char bloco = 0;
    for (qsizetype k = 0; k < kBloco; ++k)
      bloco += (p[i + k] == '<') + (p[i + k] == '=');
    total += bloco;
  }
  for (; i < n; ++i)
    total += (p[i] == '<') + (p[i] == '=');
  return total;
}

void FechaElemento(void *ctx, const xmlChar *local, const xmlChar *prefixo, const xmlChar *uri) {
  auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  auto *carga = static_cast<Carga *>(ctxt->_private);
  xmlNode *elemento = ctxt->node;  // the element closing, until the builder leaves it
  carga->fimDoElemento(ctx, local, prefixo, uri);
  if (!elemento)
    return;
  carga->aoFechar(elemento);
  // A hook that took the element away leaves some other node last in its parent, maybe a text
  // the parser would extend in place by the length it noted for its own last text: 0 makes it
  // join the next text to that node the plain way.
  if (ctxt->node && ctxt->node->last != elemento)
    ctxt->nodemem = 0;
}

// The parser's first error, or the refusal of a DOCTYPE; empty when the parse went through.
QString Problema(xmlParserCtxtPtr ctxt, const Carga &carga, bool lido) {
  if (carga.doctype) return QStringLiteral("Documento XML com DOCTYPE não é aceito.");
  if (lido && ctxt->wellFormed) return QString();
  const xmlError *err = xmlCtxtGetLastError(ctxt);
  return err && err->message ? QStringLiteral("XML inválido (linha %1): %2")
                                   .arg(err->line)
                                   .arg(QString::fromUtf8(err->message).trimmed())
                             : QStringLiteral("XML inválido.");
}

void Cala(void *, xmlErrorPtr) {}

}  // namespace

xmlDoc *Le(const QByteArray &bytes, const char *encoding, int opcoesExtras, void (*aoFechar)(xmlNode *)) {
  if (Marcacoes(bytes) > kMaximoMarcacoes)
    throw runtime::Exception(
        QStringLiteral("Documento XML com marcações demais (mais de %1): não é um documento aceito.")
            .arg(kMaximoMarcacoes));
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt)
    throw runtime::Exception(QStringLiteral("Sem memória para ler o XML."));
  Carga carga;
  ctxt->_private = &carga;
  ctxt->sax->internalSubset = RecusaDoctype;
  if (aoFechar && ctxt->sax->endElementNs) {
    carga.fimDoElemento = ctxt->sax->endElementNs;
    carga.aoFechar = aoFechar;
    ctxt->sax->endElementNs = FechaElemento;
  }
  // NONET only: NOENT, DTDLOAD, DTDATTR and HUGE stay off, so nothing outside the text is read
  // and the parser's own size limits hold.
  const int opcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | opcoesExtras;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.constData(), static_cast<int>(bytes.size()), nullptr,
                                    encoding, opcoes);
  const QString problema = Problema(ctxt, carga, doc != nullptr);
  xmlFreeParserCtxt(ctxt);
  if (!problema.isEmpty()) {
    xmlFreeDoc(doc);
    throw runtime::Exception(problema);
  }
  return doc;
}

QString ProblemaDeForma(const QByteArray &bytes) {
  xmlParserCtxtPtr ctxt =
      xmlCreateMemoryParserCtxt(bytes.constData(), static_cast<int>(bytes.size()));
  if (!ctxt)
    return QStringLiteral("Sem memória para ler o XML.");
  Carga carga;
  ctxt->_private = &carga;
  // No callback but the DOCTYPE refusal and a silent error sink: the parser checks every rule of
  // the text on its own, and nothing is kept of what it reads.
  xmlSAXHandler *sax = ctxt->sax;
  *sax = xmlSAXHandler{};
  sax->initialized = XML_SAX2_MAGIC;
  sax->internalSubset = RecusaDoctype;
  sax->serror = Cala;
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC);
  const bool lido = xmlParseDocument(ctxt) == 0;
  const QString problema = Problema(ctxt, carga, lido);
  xmlFreeParserCtxt(ctxt);
  return problema;
}

}  // namespace XmlExterno

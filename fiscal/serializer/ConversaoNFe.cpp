// The conversion entry points of TNFeSerializer: the reader or writer of a document's layout, and
// the export unit the item writers use.

#include <libxml/tree.h>

#include "common/zynutils/TextoXML.h"
#include "fiscal/binding/XmlDocument.h"
#include "fiscal/binding/nfe400/nfe400.h"
#include "fiscal/serializer/LeitorNFe400.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/Exceptions.h"

namespace uNFeSerializer {

using namespace uNotaFiscalEletronicaObj;

namespace {

QString TextoVersao(TVersao Versao) {
  switch (Versao) {
    case tv110: return QStringLiteral("1.10");
    case tv200: return QStringLiteral("2.00");
    case tv300: return QStringLiteral("3.00");
    case tv310: return QStringLiteral("3.10");
    case tv400: return QStringLiteral("4.00");
  }
  return QString();
}

// The first NFe element of the NF-e namespace (or of none), in document order.
xmlNode *PrimeiraNFe(xmlNode *No) {
  for (; No; No = No->next) {
    if (No->type != XML_ELEMENT_NODE) continue;
    if (xmlStrEqual(No->name, BAD_CAST "NFe") &&
        (!No->ns || xmlStrEqual(No->ns->href, BAD_CAST procNFe_v400::kNamespace)))
      return No;
    if (xmlNode *achada = PrimeiraNFe(No->children)) return achada;
  }
  return nullptr;
}

// What the text says of its layout. Parsed, the versao of the first NFe's infNFe, whatever
// prefix its elements carry; a text that does not parse is left to the markers of its NFe text.
struct TLayoutDoTexto {
  bool Analisado = false;  // the text is a document
  bool TemNFe = false;     // it holds an NFe of the NF-e namespace
  QString Versao;          // versao of that NFe's infNFe
  fiscal::xml::DocumentPtr Documento;  // the text parsed to read, kept for the 4.00 reader
  TItensLidos Itens;                   // the items of a 4.00 invoice read as it was parsed
};

TLayoutDoTexto LayoutDoTexto(const QString &Xml) {
  TLayoutDoTexto l;
  fiscal::xml::DocumentPtr doc;
  try {
    doc = CarregaLendoItens(Xml, l.Itens);
  } catch (const runtime::Exception &) {
    return l;
  }
  l.Analisado = true;
  xmlNode *nfe = PrimeiraNFe(xmlDocGetRootElement(doc->Raw()));
  if (!nfe) return l;
  l.TemNFe = true;
  for (xmlNode *c = nfe->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE || !xmlStrEqual(c->name, BAD_CAST "infNFe")) continue;
    if (xmlChar *v = xmlGetProp(c, BAD_CAST "versao")) {
      l.Versao = QString::fromUtf8(reinterpret_cast<const char *>(v));
      xmlFree(v);
    }
    break;
  }
  if (l.Versao == u"4.00") l.Documento = std::move(doc);
  return l;
}

}  // namespace

bool TNFeSerializer::XMLToNota(const QString &Xml, TNotaFiscalEletronica &Nota, QString &Erro) {
  FErroXML.clear();
  FNota = &Nota;
  // The layout from the document: the versao of the first NFe's infNFe, 3.10, else 4.00, else
  // 2.00 (which reads 1.10 as well). Text search would miss an NFe whose elements carry a prefix
  // (nfe:NFe has no "</NFe"). A text that does not parse goes by the markers of its NFe text, and
  // the reader of that layout says it could not read it. A document without an NFe of the NF-e
  // namespace is no invoice: the reading fails here, with no key built from nothing.
  TLayoutDoTexto layout = LayoutDoTexto(Xml);
  if (layout.Analisado && !layout.TemNFe) {
    FNota->Versao = tv200;
    FErroXML = QStringLiteral("Erro ao montar Nota");
    Erro = FErroXML;
    return true;
  }
  const auto marca = [&layout, nfe = layout.Analisado ? QString() : ZynUtils::RetornaTagXML(Xml, QStringLiteral("NFe"), true)](
                         const char *Versao) {
    return layout.Analisado ? layout.Versao == QLatin1String(Versao)
                            : nfe.contains(QStringLiteral("versao=\"%1\"").arg(QLatin1String(Versao)));
  };
  if (marca("3.10")) {
    XMLToNotaV310(Xml);
  } else if (marca("4.00")) {
    XMLToNotaV400(Xml, std::move(layout.Documento), &layout.Itens);
  } else {
    XMLToNotaV200(Xml);
    if (marca("1.10")) FNota->Versao = tv110;
  }
  FNota->IPIComoLido = true;
  try {
    FNota->GeraChave();
  } catch (const runtime::Exception &) {
    // A reading that failed already says so; the key of what it left is no second failure.
    if (FErroXML.isEmpty()) throw;
  }
  Erro = FErroXML;
  return !FErroXML.isEmpty();
}

bool TNFeSerializer::NotaToXML(TNotaFiscalEletronica &Nota, QString &Xml, QString &Erro) {
  FNota = &Nota;
  FErroXML.clear();
  bool ok = false;
  switch (Nota.Versao) {
    case tv400:
      ok = NotaToXMLV400();
      break;
    case tv310:
      ok = NotaToXMLV310();
      break;
    case tv200:
      ok = NotaToXMLV200();
      break;
    case tv110:
    case tv300:
      // No writer: a stale text from an earlier run would pass for this document's.
      FXML.clear();
      FErroXML = QStringLiteral("Layout %1 não suportado para gravação.").arg(TextoVersao(Nota.Versao));
      break;
  }
  Erro = FErroXML;
  Xml = FXML;
  return ok;
}

QString TNFeSerializer::UnidadeExportacao(const QString &CFOP, const QString &NCM,
                                          const QString &Default) const {
  if (CFOP.isEmpty() || NT2016001.isEmpty()) return Default;
  // A substring test on the whole list: every CFOP of 7 matches through "7***".
  static const QString lista = QStringLiteral("1501;2501;5501;5502;5504;5505;6501;6502;6504;6505;7***");
  QString resultado = Default;
  if (lista.contains(CFOP) || lista.contains(CFOP.left(1) + QStringLiteral("***"))) {
    const auto it = NT2016001.find(NCM);
    if (it != NT2016001.end()) resultado = *it;
  }
  return resultado.isEmpty() ? Default : resultado;
}

bool XMLToNotaFiscal(const QString &Xml, TNotaFiscalEletronica &Nota, QString &Erro) {
  TNFeSerializer serializador;
  return serializador.XMLToNota(Xml, Nota, Erro);
}

}  // namespace uNFeSerializer

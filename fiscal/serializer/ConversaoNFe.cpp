// The conversion entry points of TNFeSerializer: the reader or writer of a document's layout, and
// the export unit the item writers use.

#include "common/zynutils/TextoXML.h"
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

}  // namespace

bool TNFeSerializer::XMLToNota(const QString &Xml, TNotaFiscalEletronica &Nota, QString &Erro) {
  FErroXML.clear();
  FNota = &Nota;
  // The layout by plain substrings of the first NFe element: 3.10, else 4.00, else 2.00 (which
  // reads 1.10 as well), also for a text without an NFe element.
  const QString nfe = ZynUtils::RetornaTagXML(Xml, QStringLiteral("NFe"), true);
  const TVersao versao = nfe.contains(QStringLiteral("versao=\"3.10\""))   ? tv310
                         : nfe.contains(QStringLiteral("versao=\"4.00\"")) ? tv400
                                                                           : tv200;
  if (versao == tv400) {
    XMLToNotaV400(Xml);
  } else if (versao == tv310) {
    XMLToNotaV310(Xml);
  } else {
    XMLToNotaV200(Xml);
    if (nfe.contains(QStringLiteral("versao=\"1.10\""))) FNota->Versao = tv110;
  }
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

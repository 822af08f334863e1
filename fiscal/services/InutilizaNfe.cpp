#include "fiscal/services/InutilizaNfe.h"

#include "common/zynutils/TextoXML.h"
#include "platform/runtime/FloatFormat.h"

namespace uNfeDMSServer {

namespace {

const auto &E = ConectorNFe::ElementoXML;

const QString kNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// The authority's status of a range invalidated ("Inutilizacao de numero homologado").
const QString kInutilizado = QStringLiteral("102");

QString Digitos(qint64 v, int n) { return QString::number(v).rightJustified(n, u'0'); }

// The range numbers are floats: written with the formats "0" and "000000000", which round a
// fraction and never cut a wider number.
QString Numero(double v, int n = 1) { return runtime::FormatFloat(QString(n, u'0'), v); }

}  // namespace

void TInutilizaNfe::SetAno(int Valor) { FAno = QString::number(Valor).right(2); }

QString TInutilizaNfe::ChaveDeAcesso() const {
  return Digitos(CodigoUF, 2) + FAno.rightJustified(2, u'0') + Cnpj() + Digitos(modNF, 2) + Digitos(serie, 3) +
         Numero(nNFIni, 9) + Numero(nNFFin, 9);
}

QString TInutilizaNfe::MontaXmlInutilizacao() const {
  return QStringLiteral("<infInut Id=\"ID%1\">").arg(ChaveDeAcesso().toHtmlEscaped()) +
         E("tpAmb", QString::number(Ambiente)) + E("xServ", QStringLiteral("INUTILIZAR")) +
         E("cUF", QString::number(CodigoUF)) + E("ano", FAno.rightJustified(2, u'0')) + E("CNPJ", Cnpj()) +
         E("mod", QString::number(modNF)) + E("serie", QString::number(serie)) +
         E("nNFIni", Numero(nNFIni)) + E("nNFFin", Numero(nNFFin)) + E("xJust", ZynUtils::TrataTextoXMLSimples(xJust)) +
         QStringLiteral("</infInut>");
}

bool TInutilizaNfe::Executa() {
  Chama([&] { return ConectorNFe::Conector().InutilizaNfe(Comum(), urlInutilizacao, Certificado(), MontaXmlInutilizacao()); });
  const QString r = XmlRetorno();
  const QString inut = ZynUtils::RetornaTagXML(r, QStringLiteral("inutNFe"), false);
  const QString ret = ZynUtils::RetornaTagXML(r, QStringLiteral("retInutNFe"), false);
  XmlInutilizacao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
                    QStringLiteral("<ProcInutNFe versao=\"4.00\" xmlns=\"%1\">").arg(kNamespace) +
                    QStringLiteral("<inutNFe xmlns=\"%1\" versao=\"4.00\">").arg(kNamespace) + inut +
                    QStringLiteral("</inutNFe><retInutNFe versao=\"4.00\" xmlns=\"%1\">").arg(kNamespace) + ret +
                    QStringLiteral("</retInutNFe></ProcInutNFe>");
  FProtocolo = Elemento(QStringLiteral("NfeProtocolo"));
  FDtHrRecebimento = DataHoraProcessamento();
  LeRetorno();
  // True only when the range was invalidated: the authority's status 102. A refusal (241, 563 ...)
  // or a connector answer without the authority's status keeps its status and reason for the
  // caller, but the numbers are still free and the caller must not record them as invalidated.
  return Status() == kInutilizado;
}

}  // namespace uNfeDMSServer

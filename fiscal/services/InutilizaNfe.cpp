#include "fiscal/services/InutilizaNfe.h"

#include "common/zynutils/TextoXML.h"

namespace uNfeDMSServer {

namespace {

const auto &E = ConectorNFe::ElementoXML;

const QString kNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

QString Digitos(qint64 v, int n) { return QString::number(v).rightJustified(n, u'0'); }

}  // namespace

void TInutilizaNfe::SetAno(int Valor) { FAno = QString::number(Valor).right(2); }

QString TInutilizaNfe::ChaveDeAcesso() const {
  return Digitos(CodigoUF, 2) + FAno.rightJustified(2, u'0') + Cnpj() + Digitos(modNF, 2) + Digitos(serie, 3) +
         Digitos(static_cast<qint64>(nNFIni), 9) + Digitos(static_cast<qint64>(nNFFin), 9);
}

QString TInutilizaNfe::MontaXmlInutilizacao() const {
  return QStringLiteral("<infInut Id=\"ID%1\">").arg(ChaveDeAcesso().toHtmlEscaped()) +
         E("tpAmb", QString::number(Ambiente)) + E("xServ", QStringLiteral("INUTILIZAR")) +
         E("cUF", QString::number(CodigoUF)) + E("ano", FAno.rightJustified(2, u'0')) + E("CNPJ", Cnpj()) +
         E("mod", QString::number(modNF)) + E("serie", QString::number(serie)) +
         E("nNFIni", QString::number(static_cast<qint64>(nNFIni))) +
         E("nNFFin", QString::number(static_cast<qint64>(nNFFin))) + E("xJust", ZynUtils::TrataTextoXMLSimples(xJust)) +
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
  return Sucesso();
}

}  // namespace uNfeDMSServer

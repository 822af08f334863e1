#pragma once
// The NF-e connector: the one door through which the system talks to the tax authority and to the
// VEK-e middleware. Each call returns the connector's result document (root QuorDmNfeRet, read by
// uNfeDMSServer) or, for the internet check and the payment calls, the plain text named below. A
// connector that cannot do the work raises runtime::Exception; the request objects turn that into
// their local failure document. One connector serves the process; tests install their own.

#include <QString>
#include <memory>

namespace ConectorNFe {

// What every authority request carries.
struct TComum {
  QString Versao;         // layout version of the state's services ("4.00")
  QString TipoServico;    // route: the dealership's usage type, "MD" or "SS" through the middleware
  QString UrlWebService;  // integration service (the middleware's base address for "MD" and "SS")
  int Ambiente = 0;       // 1 production, 2 homologation
  int CodigoUF = 0;       // IBGE code of the state
};

// The certificate that signs and authenticates: a PFX file with its password, or a serial number
// looked up in the certificate folder of the installation.
struct TCertificado {
  QString Serial;
  QString Path;
  QString Password;
};

// The payment integrator's sale start.
struct TVendaVekSat {
  QString UrlServico, ChaveRequisicao, Estabelecimento, SerialPos, Cnpj;
  double IcmsBase = 0, ValorTotalVenda = 0;
  QString HabilitarMultiplosPagamentos, HabilitarControleAntiFraude, CodigoMoeda, EmitirCupomNFCE,
      OrigemPagamento;
};

class TConectorNFe {
 public:
  virtual ~TConectorNFe() = default;
  // "S" when the service can be reached.
  virtual QString AcessoInternet(const QString &TipoServico, const QString &UrlWebService) = 0;
  virtual QString ConsultaStatus(const TComum &Comum, const QString &UrlConsultaServico,
                                 const TCertificado &Certificado) = 0;
  virtual QString ConsultaNfe(const TComum &Comum, const QString &UrlConsultaNfe, const TCertificado &Certificado,
                              const QString &ChaveNfe) = 0;
  // Evento: an envEvento without signature whose versions read "@Versao@".
  virtual QString EventoNfe(const TComum &Comum, const QString &UrlEvento, const TCertificado &Certificado,
                            const QString &Evento) = 0;
  // InfInut: the infInut element without signature.
  virtual QString InutilizaNfe(const TComum &Comum, const QString &UrlInutilizacao, const TCertificado &Certificado,
                               const QString &InfInut) = 0;
  // UltNSU: the last NSU received, up to 15 digits.
  virtual QString DistribuicaoNFe(const TComum &Comum, qint64 UltNSU, const QString &Cnpj,
                                  const QString &UrlDistribuicaoDFe, const TCertificado &Certificado) = 0;
  virtual QString DistribuicaoCTe(const TComum &Comum, qint64 UltNSU, const QString &Cnpj,
                                  const QString &UrlDistribuicaoCTe, const TCertificado &Certificado) = 0;
  // The result document, or "null" when there is nothing.
  virtual QString DistribuicaoPrax(int PraxEmpresa, int PraxRevenda, const QString &UrlWebService,
                                   const QString &TipoServico, const QString &Cnpj, const QString &PraxCorpoJson) = 0;
  // Fills the two identifiers; returns the integrator's answer text.
  virtual QString IniciaVendaVekSat(const TVendaVekSat &Venda, QString &IdPagamento,
                                    QString &IdReferenciaClient) = 0;
  // Fills Retorno with the integrator's JSON; returns the answer text.
  virtual QString ConciliarCFeMFE(const QString &UrlGetConciliacao, const QString &Chave, QString &Retorno) = 0;
};

// "<Nome>Valor</Nome>" with the value's markup characters escaped: the documents of the connector
// are built as text, and a "<" in a justification must not become markup.
inline QString ElementoXML(const QString &Nome, const QString &Valor) {
  return QStringLiteral("<%1>%2</%1>").arg(Nome, Valor.toHtmlEscaped());
}

// The installed connector: TConectorWeb (the authority's web services over HTTPS) unless another was
// installed.
TConectorNFe &Conector();
void Instala(std::unique_ptr<TConectorNFe> Conector);  // null: back to the default

}  // namespace ConectorNFe

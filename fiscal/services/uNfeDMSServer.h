#pragma once
// The requests the system makes of the NF-e connector. Each request object is created, filled,
// executed and freed by one caller on one thread. Executa never raises for a failure of the
// connector: the failure becomes a status beginning with "9" ("9000" for the call itself) and a
// reason, and the result is False.

#include <QString>
#include <functional>

#include "fiscal/services/ConectorNFe.h"
#include "platform/runtime/DateTime.h"

namespace uNfeDMSServer {

// Removes every "<![CDATA[" and "]]>" (any letter case) and nothing else.
QString RetiraCDATA(const QString &Text);

// True when the connector says the service can be reached; otherwise False, with the failure of
// the connector (if any) in Mensagem.
bool VerificaAcessoInternet(const QString &TipoServico, const QString &UrlWebService, QString &Mensagem);

class TNfeObjeto {
 public:
  TNfeObjeto() = default;
  TNfeObjeto(const TNfeObjeto &) = delete;
  TNfeObjeto &operator=(const TNfeObjeto &) = delete;

  QString PasswordCertificado;
  QString PathCertificado;
  QString TipoServico;
  QString UrlWebService;
  QString SerialCertificado;
  int CodigoUF = 0;
  int Ambiente = 0;
  QString Versao;

  // The issuer's CNPJ, padded on the left with "0" to 14. A longer text keeps only its digits less
  // surplus leading zeros; more than 14 digits raise.
  const QString &Cnpj() const { return FCnpj; }
  void SetCnpj(const QString &Valor);

  const QString &Status() const { return FStatus; }
  const QString &Motivo() const { return FMotivo; }
  const QString &Detalhe() const { return FDetalhe; }
  const QString &XmlRetorno() const { return FXmlRetorno; }
  const QString &XmlEnvio() const { return FXmlEnvio; }

  // Status, reason, detail and the texts exchanged, from the raw answer in XmlRetorno.
  void LeRetorno();
  // The nProt of Xml (decompressed when it is a compressed document); nothing when Xml is empty.
  static void LeProtocolo(QString &Protocolo, const QString &Xml);

 protected:
  // Runs the connector call and keeps its answer; a failure of the connector leaves the local
  // failure document (status "9000", Motivo the given text) instead.
  void Chama(const std::function<QString()> &Chamada, const QString &MotivoFalha = {});
  void DefineFalha(const QString &Detalhe, const QString &Motivo = {});
  // The value of the first element Tag of the raw answer (empty when absent).
  QString Elemento(const QString &Tag) const;
  // True when there is a status and it does not begin with "9".
  bool Sucesso() const;
  // The values every authority request passes.
  ConectorNFe::TComum Comum() const { return {Versao, TipoServico, UrlWebService, Ambiente, CodigoUF}; }
  ConectorNFe::TCertificado Certificado() const { return {SerialCertificado, PathCertificado, PasswordCertificado}; }
  // NfeDtHrProcessamento of the raw answer (0 when it has none that reads).
  TDateTime DataHoraProcessamento() const;

  QString FCnpj = QStringLiteral("00000000000000");
  QString FStatus, FMotivo, FDetalhe, FXmlRetorno, FXmlEnvio;
};

class TConsultaNFe : public TNfeObjeto {
 public:
  QString ChaveNfe;
  QString UrlConsultaNfe;
  QString UrlDanfe;
  QString XmlCompactado;
  QString Danfe;
  QString nCFe;       // carried, not sent
  QString nSerieSAT;  // carried, not sent
  const QString &Protocolo() const { return FProtocolo; }
  TDateTime DtHrProcessamento() const { return FDtHrProcessamento; }
  bool Executa();

 private:
  QString FProtocolo;
  TDateTime FDtHrProcessamento = 0;
};

class TConsultaServico : public TNfeObjeto {
 public:
  QString UrlConsultaServico;
  // True only for a three-character status of the authority that does not begin with "9".
  bool Executa();
};

// Status and reason of the authority's (or middleware's) service-status query; never raises for a
// failure of the connector.
void ConsultaStatusServico(const QString &Versao, const QString &UrlConsultaServico, int Ambiente, int CodigoUF,
                           const QString &UrlWebService, const QString &Cnpj, const QString &SerialCertificado,
                           const QString &PathCertificado, const QString &PasswordCertificado,
                           const QString &TipoServico, QString &Status, QString &Motivo);

class TDistribuicaoDFe : public TNfeObjeto {
 public:
  qint64 ultNSU = 0;  // up to 15 digits
  QString urlDistribuicaoDFe;
  int PraxEmpresa = 0;
  int PraxRevenda = 0;
  QString PraxCorpoJson;
  // Afterwards XmlRetorno holds the distribution answer.
  bool Executa();
  // The middleware's distribution; False at once when it answers "null".
  bool ExecutaPrax();
};

class TDistribuicaoCTe : public TNfeObjeto {
 public:
  qint64 ultNSU = 0;  // up to 15 digits
  QString urlDistribuicaoCTe;
  bool Executa();
};

class TIniciaVendaVekSat : public TNfeObjeto {
 public:
  QString SerialPos, HabilitarControleAntiFraude, HabilitarMultiplosPagamentos, ChaveRequisicao, OrigemPagamento;
  double ValorTotalVenda = 0;
  QString Estabelecimento, EmitirCupomNFCE, CodigoMoeda;
  double IcmsBase = 0;
  QString Cnpj;  // stored as written (the payment integrator's own)
  QString UrlServico;
  const QString &IdPagamento() const { return FIdPagamento; }
  const QString &IdReferenciaClient() const { return FIdReferenciaClient; }
  // True when the integrator handed back a client reference; when the connector failed, Motivo
  // says why.
  bool Executa();

 private:
  QString FIdPagamento, FIdReferenciaClient;
};

class TConciliarCFeMFE : public TNfeObjeto {
 public:
  QString UrlGetConciliacao;
  QString Chave;
  const QString &Retorno() const { return FRetorno; }
  // True when the integrator answered something.
  bool Executa();

 private:
  QString FRetorno;
};

}  // namespace uNfeDMSServer

#pragma once
// The connector that talks to the tax authority's NF-e web services itself: it builds each
// request document, fills the event version, signs events and invalidations with the
// dealership's certificate, posts the SOAP 1.2 envelope over HTTPS (peer verified, the
// certificate's PFX as client certificate) and answers with the result document. Routes through
// the VEK-e middleware ("MD", "SS", "MI") and the payment integrator are refused: this
// installation has no middleware.

#include <memory>

#include "fiscal/serializer/NFeUtil.h"
#include "fiscal/services/ConectorNFe.h"

namespace ConectorNFe {

// How a SOAP envelope reaches a service.
class TTransporteNFe {
 public:
  virtual ~TTransporteNFe() = default;
  // The answer's body; raises runtime::Exception when no answer (or an error status) came.
  virtual QByteArray Envia(const QString &Url, const QString &Acao, const QByteArray &Envelope,
                           const TCertificado &Certificado) = 0;
  // True when Url answers at all.
  virtual bool Alcanca(const QString &Url) = 0;
};

// libcurl through the system's HTTP client (TLS 1.2 or later, peer and host verified against the
// CA store of ZynUtils::ConfiguracaoHTTP).
class TTransporteCurl : public TTransporteNFe {
 public:
  QByteArray Envia(const QString &Url, const QString &Acao, const QByteArray &Envelope,
                   const TCertificado &Certificado) override;
  bool Alcanca(const QString &Url) override;
};

class TConectorWeb : public TConectorNFe {
 public:
  explicit TConectorWeb(std::unique_ptr<TTransporteNFe> Transporte = std::make_unique<TTransporteCurl>(),
                        NFeUtil::TOpcoesNFeUtil Opcoes = {});

  QString AcessoInternet(const QString &TipoServico, const QString &UrlWebService) override;
  QString ConsultaStatus(const TComum &Comum, const QString &UrlConsultaServico,
                         const TCertificado &Certificado) override;
  QString ConsultaNfe(const TComum &Comum, const QString &UrlConsultaNfe, const TCertificado &Certificado,
                      const QString &ChaveNfe) override;
  QString EventoNfe(const TComum &Comum, const QString &UrlEvento, const TCertificado &Certificado,
                    const QString &Evento) override;
  QString InutilizaNfe(const TComum &Comum, const QString &UrlInutilizacao, const TCertificado &Certificado,
                       const QString &InfInut) override;
  QString DistribuicaoNFe(const TComum &Comum, qint64 UltNSU, const QString &Cnpj, const QString &UrlDistribuicaoDFe,
                          const TCertificado &Certificado) override;
  QString DistribuicaoCTe(const TComum &Comum, qint64 UltNSU, const QString &Cnpj, const QString &UrlDistribuicaoCTe,
                          const TCertificado &Certificado) override;
  QString DistribuicaoPrax(int PraxEmpresa, int PraxRevenda, const QString &UrlWebService, const QString &TipoServico,
                           const QString &Cnpj, const QString &PraxCorpoJson) override;
  QString IniciaVendaVekSat(const TVendaVekSat &Venda, QString &IdPagamento, QString &IdReferenciaClient) override;
  QString ConciliarCFeMFE(const QString &UrlGetConciliacao, const QString &Chave, QString &Retorno) override;

  // The documents sent, before signing (public for the schema tests).
  static QString DocumentoEvento(const QString &Evento);  // "@Versao@" filled
  static QString DocumentoInutilizacao(const QString &InfInut);
  static QString DocumentoStatus(const TComum &Comum);
  static QString DocumentoConsulta(const TComum &Comum, const QString &ChaveNfe);
  static QString DocumentoDistribuicao(const TComum &Comum, qint64 UltNSU, const QString &Cnpj, bool CTe);
  // The signed document as it is sent.
  QString Assina(NFeUtil::TServico Servico, const QString &Documento, const TCertificado &Certificado);

 private:
  QString Envia(const TComum &Comum, const QString &Url, const QString &Servico, const QString &Documento,
                const TCertificado &Certificado, const QString &Chave = {});

  std::unique_ptr<TTransporteNFe> transporte_;
  NFeUtil::TOpcoesNFeUtil opcoes_;
};

}  // namespace ConectorNFe

#include "common/soap/ClienteSOAP.h"

#include "common/http/EnderecoHTTPS.h"
#include "common/http/RequisicaoHTTP.h"

namespace soap {

TClienteSOAP::TClienteSOAP(const QString &interface, const QString &url) : URL(url), interface_(interface) {
  Interface();
}

const TInterfaceInfo &TClienteSOAP::Interface() const {
  const TInterfaceInfo *info = RegistroInterfaces().Interface(interface_);
  if (!info) throw runtime::Exception(QStringLiteral("Interface SOAP não registrada [%1].").arg(interface_));
  return *info;
}

TResultado TClienteSOAP::Invoca(const QString &operacao, const std::vector<TArgumento> &argumentos) const {
  const TInterfaceInfo &info = Interface();
  const TOperacao *op = info.Operacao(operacao);
  if (!op)
    throw runtime::Exception(QStringLiteral("Operação SOAP desconhecida [%1.%2].").arg(info.nome, operacao));
  // The partners' messages carry customers' records, phone numbers and credentials: an endpoint
  // in clear is refused before anything is sent (the namespaces stay the http URIs they are).
  ZynUtils::ExigeHTTPS(URL);
  const QByteArray corpo = MontaPedido(info, *op, argumentos);
  const QString charset = info.codificacao.isEmpty() ? QStringLiteral("utf-8") : info.codificacao.toLower();
  const std::vector<std::pair<QString, QString>> cabecalhos{
      {QStringLiteral("SOAPAction"), QLatin1Char('"') + info.AcaoSOAP(operacao) + QLatin1Char('"')}};
  ZynUtils::TLimitesRequisicao limites;
  limites.TamanhoMaximoResposta = TamanhoMaximoResposta;
  limites.TempoTotalS = TempoTotalS;
  QByteArray resposta;
  try {
    resposta = ZynUtils::PostaBytes(URL, corpo, QStringLiteral("text/xml; charset=") + charset, cabecalhos,
                                    "text/xml", limites);
  } catch (const ZynUtils::EErroHTTP &e) {
    // SOAP 1.1 sends its faults with an error status; an answer that is no envelope stays the
    // HTTP error it is.
    if (e.Status() < 400 || e.Corpo().isEmpty()) throw;
    try {
      LeResposta(info, *op, e.Corpo());
    } catch (const ERemotableException &) {
      throw;
    } catch (const runtime::Exception &) {
    }
    throw;
  }
  return LeResposta(info, *op, resposta);
}

}  // namespace soap

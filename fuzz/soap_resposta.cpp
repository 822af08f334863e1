// fuzz-deps: qelvadi_integrations
// Fuzz target: answers of SOAP services read as the three contracts read them (the SMS gateway's
// received messages and status, the partner's closed sales with their nested records and lists,
// the scheduling bridge's text). Any input must end in a result, a fault raised as its class or a
// clean failure: no crash, no hang, no leak.
#include "common/soap/Envelope.h"
#include "integrations/soap/ContratosSOAP.h"

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  static const bool registrado = [] {
    ContratosSOAP::Registra();
    return true;
  }();
  (void)registrado;
  const QByteArray resposta(reinterpret_cast<const char *>(dados), static_cast<qsizetype>(tamanho));
  const std::pair<const char *, const char *> chamadas[] = {
      {"SmsService", "getMo"},          {"SmsService", "sendSmsMulti"}, {"SmsService", "getSmsStatus"},
      {"VendaPortType", "fechaVenda"},  {"VendaPortType", "vendasEmAndamento"},
      {"IQuorOssGM", "EnviaAgendamento"},
  };
  for (const auto &[interface, operacao] : chamadas) {
    const soap::TInterfaceInfo &info = *soap::RegistroInterfaces().Interface(QLatin1String(interface));
    try {
      const soap::TResultado r = soap::LeResposta(info, *info.Operacao(QLatin1String(operacao)), resposta);
      if (r.objeto) soap::EscreveObjeto(*r.objeto, QStringLiteral("x"));
    } catch (const std::exception &) {
    }
  }
  return 0;
}

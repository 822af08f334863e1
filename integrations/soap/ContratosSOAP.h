#pragma once
// Registration at start-up of the SOAP contracts of the outside services (the SMS gateway, the
// finance and insurance partner and the scheduling bridge), with the hosts their namespace URIs
// are on: the contracts fix only the paths, so each installation may name its peers' hosts.
#include <QString>

namespace ContratosSOAP {

// Installation settings (qelvadi.conf, [Instalacao]) naming the hosts.
inline constexpr const char *kHostSMS = "SOAP_HOST_SMS";
inline constexpr const char *kDominioParceiro = "SOAP_DOMINIO_PARCEIRO";

struct TConfiguracao {
  QString HostSMS = QStringLiteral("sms.example.com");             // http://<host>/services/soap/v1/sms
  QString DominioParceiro = QStringLiteral("parceiro.example.com");  // http://ws.<domínio> and its /xsd
};

// Registers the three contracts (again: the hosts given replace the earlier ones).
void Registra(const TConfiguracao &configuracao = {});

}  // namespace ContratosSOAP

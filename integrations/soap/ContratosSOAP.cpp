/*
 * Fans one configuration out to the three contracts' own registration functions, in a fixed order.
 */
#include "integrations/soap/ContratosSOAP.h"

#include "integrations/soap/GatewaySMS.h"
#include "integrations/soap/ParceiroFI.h"
#include "integrations/soap/PonteAgendamento.h"

namespace ContratosSOAP {

void Registra(const TConfiguracao &configuracao) {
  GatewaySMS::Registra(configuracao.HostSMS);
  ParceiroFI::Registra(configuracao.DominioParceiro);
  // No host is passed: TConfiguracao has no field for this contract.
  PonteAgendamento::Registra();
}

}  // namespace ContratosSOAP

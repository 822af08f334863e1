#pragma once
// The SOAP contract of the bridge that hands the online service scheduling its appointments and
// the conversion of appointments into work orders: one interface, each operation taking and
// giving one text, in the runtime's default style (RPC with encoded parameters).
#include <QString>

#include <memory>

namespace PonteAgendamento {

class IQuorOssGM {
 public:
  virtual ~IQuorOssGM() = default;
  virtual QString EnviaAgendamento(const QString &Parametros) = 0;
  virtual QString EnviaConversaoOS(const QString &Parametros) = 0;
};

inline constexpr const char *kNamespace = "urn:QuorOssGMIntf-IQuorOssGM";

void Registra();
std::unique_ptr<IQuorOssGM> GetIQuorOssGM(const QString &endereco);

}  // namespace PonteAgendamento

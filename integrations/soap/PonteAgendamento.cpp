/*
 * Describes one SOAP interface to the runtime and builds clients for it. Registra puts the
 * interface, its two operations and the action pattern in the shared registry; GetIQuorOssGM gives
 * a client whose methods send their text through one common call. The interface name comes from
 * kInterface on both sides, while the operation names are spelled out in each, so a renamed
 * operation has to change in both.
 */
#include "integrations/soap/PonteAgendamento.h"

#include "common/soap/ClienteSOAP.h"

namespace PonteAgendamento {

namespace {

constexpr const char *kInterface = "IQuorOssGM";

class TCliente : public IQuorOssGM {
 public:
  explicit TCliente(const QString &endereco) : cliente_(QLatin1String(kInterface), endereco) {}
  QString EnviaAgendamento(const QString &Parametros) override { return Chama("EnviaAgendamento", Parametros); }
  QString EnviaConversaoOS(const QString &Parametros) override { return Chama("EnviaConversaoOS", Parametros); }

 private:
  QString Chama(const char *operacao, const QString &parametros) const {
    // The reply is reduced to its text; nothing else it carries reaches the caller.
    return cliente_.Invoca(QLatin1String(operacao), {parametros}).texto;
  }
  soap::TClienteSOAP cliente_;
};

}  // namespace

void Registra() {
  soap::TInterfaceInfo info;
  info.nome = QLatin1String(kInterface);
  info.ns = QLatin1String(kNamespace);
  for (const char *nome : {"EnviaAgendamento", "EnviaConversaoOS"}) {
    soap::TOperacao op;
    op.nome = QLatin1String(nome);
    op.parametros.push_back(soap::TParametro{QStringLiteral("Parametros"), soap::TTipoParametro::Texto, nullptr, {}, 0});
    op.resultado.tipo = soap::TTipoParametro::Texto;
    info.operacoes.push_back(op);
  }
  soap::RegistroInterfaces().RegistraInterface(info);
  // The part before the # repeats the value of kNamespace, so a changed namespace must be changed
  // here too.
  soap::RegistroInterfaces().RegistraAcaoPadrao(info.nome, QStringLiteral("urn:QuorOssGMIntf-IQuorOssGM#%operationName%"));
}

std::unique_ptr<IQuorOssGM> GetIQuorOssGM(const QString &endereco) { return std::make_unique<TCliente>(endereco); }

}  // namespace PonteAgendamento

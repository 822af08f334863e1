/*
 * Forwards three web-client calls to the functions installed in one process-wide TServicos, each
 * going through Presente first so that an empty slot raises before the call.
 */
#include "modules/tax/ClienteWeb.h"

#include "platform/runtime/Exceptions.h"

namespace ClienteWeb {

namespace {
template <class F>
const F &Presente(const F &Servico) {
  // Calling an empty std::function would throw std::bad_function_call, without this message.
  if (!Servico) throw runtime::Exception(QStringLiteral("Módulo geral não criado."));
  return Servico;
}
}  // namespace

TServicos &Servicos() {
  // Built on the first call, so static initialisation order does not matter.
  static TServicos servicos;
  return servicos;
}

QString RequisicaoJSON(const QString &PUrl, const QString &PTipo, const QString &PCorpo, bool PAjustaCodificacao,
                       bool PAutenticaQuorDMS) {
  return Presente(Servicos().RequisicaoJSON)(PUrl, PTipo, PCorpo, PAjustaCodificacao, PAutenticaQuorDMS);
}

QString TrataRetornoQuorDMS(const QString &PRetorno) { return Presente(Servicos().TrataRetornoQuorDMS)(PRetorno); }

QString TokenExternalLogin(const QString &pathFrontend, bool Fabrica, const ZynUtils::Json &data) {
  return Presente(Servicos().TokenExternalLogin)(pathFrontend, Fabrica, data);
}

}  // namespace ClienteWeb

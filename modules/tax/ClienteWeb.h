#pragma once
// What the tax units that talk to the web API ask of its client: the request (authenticated with
// the user of the context, or plain), the clean-up of an answer text and the external-login token
// of the web front end. The client lives in the general data module, which sits above this floor:
// it fills these services while it lives and empties them when it goes. A unit that asks with no
// client in place gets runtime::Exception "Módulo geral não criado.".

#include <QString>
#include <functional>

#include "common/json/Json.h"

namespace ClienteWeb {

struct TServicos {
  // The answer of PUrl (PTipo "GET" or "POST", body PCorpo); failures raise (ZynUtils::EErroHTTP).
  std::function<QString(const QString &PUrl, const QString &PTipo, const QString &PCorpo, bool PAjustaCodificacao,
                        bool PAutenticaQuorDMS)>
      RequisicaoJSON;
  // The answer without the quotes of a JSON string, its escaped line breaks made real.
  std::function<QString(const QString &PRetorno)> TrataRetornoQuorDMS;
  // The external-login token of a front-end page: a secret, never logged nor put on a command line.
  std::function<QString(const QString &pathFrontend, bool Fabrica, const ZynUtils::Json &data)> TokenExternalLogin;
};
TServicos &Servicos();  // process-wide

// The services above, each raising "Módulo geral não criado." when no client filled it.
QString RequisicaoJSON(const QString &PUrl, const QString &PTipo, const QString &PCorpo, bool PAjustaCodificacao,
                       bool PAutenticaQuorDMS);
QString TrataRetornoQuorDMS(const QString &PRetorno);
QString TokenExternalLogin(const QString &pathFrontend, bool Fabrica, const ZynUtils::Json &data);

}  // namespace ClienteWeb

#pragma once
// The client side of the messages that server methods send through their callback: a text made
// of a kind ("mtError", "mtConfirmation", "InputBox", ...), "#$#" and the message, answered with
// JSON true/false, "SIM"/"NAO" or the typed text. Boxes go through dialogs::Current(), so a test
// or a host can answer them. ZynUtils::CallbackMensagem is the unit's instance, set by
// TMessageCallback::CreateCallback and kept until the program ends.
#include "common/json/Json.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/remote/Callback.h"

#include <functional>
#include <optional>

namespace ZynUtils {

using TDSCallbackMethod = std::function<Json(const Json &Arg)>;

class TMessageCallback : public TDBXCallback {
 public:
  explicit TMessageCallback(TDSCallbackMethod CallBackMethod) : FCallBackMethod(std::move(CallBackMethod)) {}
  Json Execute(const Json &Arg) override { return FCallBackMethod(Arg); }

  // Makes ZynUtils::CallbackMensagem a new callback that shows each message and answers it.
  // An earlier instance stays alive (a server call may still hold it) until the program ends.
  static void CreateCallback();

 private:
  TDSCallbackMethod FCallBackMethod;
};

// The unit's callback; nullptr until CreateCallback runs.
extern TMessageCallback *CallbackMensagem;

// Shows one callback message and builds its answer (what CreateCallback's instance does).
Json RespondeMensagemCallback(const Json &Arg);
// Shows one message text ("<kind>#$#<text>"; without "#$#", the whole text as a warning) and
// builds its answer. RespostaDLL: a "mtConfirmationDLL" confirmation answers "SIM"/"NAO" instead
// of true/false.
Json MostraMensagemCallback(const QString &Texto, bool RespostaDLL);

// A modal message box with the system's Portuguese caption and button texts; the modal result.
// Padrao: the button Enter presses, when not the platform's usual one.
int MensagemDialogo(const QString &Mensagem, dialogs::Kind Tipo, dialogs::Buttons Botoes,
                    std::optional<dialogs::Button> Padrao = std::nullopt);

}  // namespace ZynUtils

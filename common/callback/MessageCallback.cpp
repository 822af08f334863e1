/*
 * Shows the messages that a server method sends during its call and returns the user's reply as
 * JSON. The instance made by CreateCallback runs RespondeMensagemCallback, which turns the
 * argument into text and passes it to MostraMensagemCallback; that one splits off the kind, picks
 * the box and forms the reply. Boxes other than the input box go through MensagemDialogo, which
 * adds the captions and button texts.
 */
#include "common/callback/MessageCallback.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace ZynUtils {

TMessageCallback *CallbackMensagem = nullptr;

namespace {

const QString kSeparador = QStringLiteral("#$#");

std::vector<std::unique_ptr<TMessageCallback>> &Instancias() {
  static std::vector<std::unique_ptr<TMessageCallback>> instancias;
  return instancias;
}

QString TextoDe(const Json &arg) {
  // A string is unwrapped to its characters, since its serialised form would carry quotes and
  // escapes into the kind and the message.
  if (arg.is_string()) return QString::fromStdString(arg.get_ref<const std::string &>());
  if (arg.is_null()) return {};
  return TextoJSON(arg);
}

}  // namespace

void TMessageCallback::CreateCallback() {
  // Instances are appended and not replaced. The vector may move its unique_ptrs as it grows, but
  // the objects stay where they are, so pointers taken earlier remain valid.
  Instancias().push_back(std::make_unique<TMessageCallback>(&RespondeMensagemCallback));
  CallbackMensagem = Instancias().back().get();
}

Json RespondeMensagemCallback(const Json &Arg) {
  // Server methods run long on the user-interface thread: let the screen repaint between messages.
  QCoreApplication::processEvents();
  return MostraMensagemCallback(TextoDe(Arg), true);
}

Json MostraMensagemCallback(const QString &Texto, bool RespostaDLL) {
  using dialogs::Button;
  using dialogs::Kind;
  const qsizetype sep = Texto.indexOf(kSeparador);
  // The kind is read from the head alone: a message that merely mentions another kind's name
  // ("mtError", "mtConfirmationDLL") is still shown as the kind it was sent as.
  const QString tipo = sep < 0 ? QString() : Texto.left(sep);
  const bool dll = RespostaDLL && tipo.contains(QStringLiteral("mtConfirmationDLL"));
  // Gives the reply the form the sender expects: texts for a DLL confirmation, a JSON boolean
  // otherwise.
  auto resposta = [dll](bool confirmado) -> Json {
    if (dll) return confirmado ? "SIM" : "NAO";
    return confirmado;
  };

  if (sep < 0) {
    MensagemDialogo(Texto, Kind::Warning, Button::Ok);
    return resposta(false);
  }
  const QString mensagem = Texto.mid(sep + kSeparador.size());
  if (tipo.contains(QStringLiteral("mtInformation"))) {
    MensagemDialogo(mensagem, Kind::Information, Button::Ok);
  } else if (tipo.contains(QStringLiteral("mtError"))) {
    MensagemDialogo(mensagem, Kind::Error, Button::Ok);
  } else if (tipo.contains(QStringLiteral("mtConfirmation"))) {
    // "mtConfirmationDLL" contains "mtConfirmation", so both kinds arrive here and differ only in
    // the reply's form. A result other than mrYes, such as a dismissed box, counts as no.
    return resposta(MensagemDialogo(mensagem, Kind::Confirmation, {Button::Yes, Button::No}) == dialogs::mrYes);
  } else if (tipo.contains(QStringLiteral("mtCustom"))) {
    MensagemDialogo(mensagem, Kind::Custom, Button::Ok);
  } else if (tipo.contains(QStringLiteral("InputBox"))) {
    // The message holds further separators: "Nome#$#Qual?#$#Ana" gives title "Nome", question
    // "Qual?" and default "Ana". value() yields an empty text for a part that is absent, where
    // indexing would go out of range.
    const QStringList partes = mensagem.split(kSeparador);
    const QString titulo = partes.value(0), pergunta = partes.value(1), padrao = partes.value(2);
    return dialogs::Current().InputBox(titulo, pergunta, padrao).toStdString();
  } else {
    // An unknown kind loses its head: "abc#$#Oi" shows "Oi" as a warning.
    MensagemDialogo(mensagem, Kind::Warning, Button::Ok);
  }
  // Boxes with just an Ok button answer false, so this reply is no sign of a refusal.
  return resposta(false);
}

int MensagemDialogo(const QString &Mensagem, dialogs::Kind Tipo, dialogs::Buttons Botoes,
                    std::optional<dialogs::Button> Padrao) {
  using dialogs::Button;
  dialogs::Message m;
  m.kind = Tipo;
  m.text = Mensagem;
  m.buttons = Botoes;
  switch (Tipo) {
    case dialogs::Kind::Warning: m.caption = QStringLiteral("Aviso"); break;
    case dialogs::Kind::Error: m.caption = QStringLiteral("Erro"); break;
    case dialogs::Kind::Information: m.caption = QStringLiteral("Informação"); break;
    case dialogs::Kind::Confirmation: m.caption = QStringLiteral("Confirmação"); break;
    case dialogs::Kind::Custom: break;
  }
  // The texts are listed whether or not Botoes includes the button; Ok has no entry. The ampersand
  // marks the shortcut letter, which is j in "A&juda".
  m.buttonTexts = {{Button::Yes, QStringLiteral("&Sim")},       {Button::No, QStringLiteral("&Não")},
                   {Button::Cancel, QStringLiteral("&Cancelar")}, {Button::Abort, QStringLiteral("&Abortar")},
                   {Button::Retry, QStringLiteral("&Repetir")},  {Button::Ignore, QStringLiteral("&Ignorar")},
                   {Button::All, QStringLiteral("&Todos")},      {Button::Help, QStringLiteral("A&juda")}};
  m.defaultChoice = Padrao;
  return dialogs::Current().ShowMessage(m);
}

}  // namespace ZynUtils

/*
 * Drives the message callback with scripted replies instead of real boxes, and checks both the box
 * shown and the JSON answered. A message is one string cut by #$#: its head chooses the kind of
 * box and the rest is the text, or, for InputBox, the caption, the prompt and the default.
 * CreateCallback has to run before CallbackMensagem is used, and the ScopedDialogs object has to
 * be alive during Execute for the script to take the place of the boxes.
 */
#include "common/callback/MessageCallback.h"
#include "platform/dialogs/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace ZynUtils;
using dialogs::Kind;

TEST(MessageCallback, EveryKindShowsItsBoxAndAnswers) {
  // The kind decides the form of the answer: mtConfirmation gives true or false, mtConfirmationDLL
  // gives the texts SIM or NAO, and the rest give false even when closed with mrOk.
  struct Caso {
    const char *mensagem;
    int resposta;        // modal result queued for the box
    Kind tipo;           // box shown
    const char *texto;   // text shown
    Json esperado;       // JSON answer
  } casos[] = {
      {"mtInformation#$#Processo concluído.", dialogs::mrOk, Kind::Information, "Processo concluído.", false},
      {"mtError#$#[Erro 2081] Sem operação fiscal.", dialogs::mrOk, Kind::Error, "[Erro 2081] Sem operação fiscal.", false},
      {"mtWarning#$#Estoque baixo", dialogs::mrOk, Kind::Warning, "Estoque baixo", false},
      {"mtConfirmation#$#Gravar?", dialogs::mrYes, Kind::Confirmation, "Gravar?", true},
      {"mtConfirmation#$#Gravar?", dialogs::mrNo, Kind::Confirmation, "Gravar?", false},
      {"mtConfirmationDLL#$#Gerar título?", dialogs::mrYes, Kind::Confirmation, "Gerar título?", "SIM"},
      {"mtConfirmationDLL#$#Gerar título?", dialogs::mrNo, Kind::Confirmation, "Gerar título?", "NAO"},
      {"mtCustom#$#Livre", dialogs::mrOk, Kind::Custom, "Livre", false},
      {"Sem separador: aviso inteiro", dialogs::mrOk, Kind::Warning, "Sem separador: aviso inteiro", false},
      // The kind is the head's: a text that names another kind does not change it.
      {"mtOutro#$#texto com mtError no meio", dialogs::mrOk, Kind::Warning, "texto com mtError no meio", false},
      {"mtError#$#a#$#b", dialogs::mrOk, Kind::Error, "a#$#b", false},
      {"mtWarning#$#mtConfirmationDLL", dialogs::mrOk, Kind::Warning, "mtConfirmationDLL", false},
      {"mtConfirmation#$#Gerar o mtConfirmationDLL?", dialogs::mrYes, Kind::Confirmation,
       "Gerar o mtConfirmationDLL?", true},
      {"mtInformation#$#Sem mtError", dialogs::mrOk, Kind::Information, "Sem mtError", false},
  };
  TMessageCallback::CreateCallback();
  ASSERT_NE(CallbackMensagem, nullptr);
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.mensagem);
    // A new script for each case, so that the count of one box and the last box shown belong to
    // this message alone.
    dialogs::ScriptedDialogs script;
    dialogs::ScopedDialogs usa(script);
    script.Answer(c.resposta);
    EXPECT_EQ(CallbackMensagem->Execute(Json(c.mensagem)), c.esperado);
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_EQ(script.Last().kind, c.tipo);
    EXPECT_EQ(script.Last().text, QString::fromUtf8(c.texto));
  }
}

TEST(MessageCallback, InputBoxAnswersTheTypedTextOrTheDefault) {
  TMessageCallback::CreateCallback();
  dialogs::ScriptedDialogs script;
  dialogs::ScopedDialogs usa(script);
  // Two replies for three boxes: 25 is typed into the first, the second is cancelled, and the
  // third finds nothing queued and still answers the default.
  script.AnswerText(QStringLiteral("25")).CancelInput();
  const Json pergunta = "InputBox#$#Quantidade#$#Informe a quantidade#$#10";
  EXPECT_EQ(CallbackMensagem->Execute(pergunta), "25");
  EXPECT_EQ(CallbackMensagem->Execute(pergunta), "10");
  EXPECT_EQ(CallbackMensagem->Execute(pergunta), "10");  // confirmed unchanged
  ASSERT_EQ(script.Shown().size(), 3);
  EXPECT_TRUE(script.Last().input);
  EXPECT_EQ(script.Last().caption, QStringLiteral("Quantidade"));
  EXPECT_EQ(script.Last().text, QStringLiteral("Informe a quantidade"));
  EXPECT_EQ(script.Last().value, QStringLiteral("10"));
  // Missing parts are empty, never a crash.
  EXPECT_EQ(CallbackMensagem->Execute(Json("InputBox#$#Só título")), "");
}

TEST(MessageCallback, ReplacingKeepsEarlierInstancesUsable) {
  TMessageCallback::CreateCallback();
  TMessageCallback *antigo = CallbackMensagem;
  TMessageCallback::CreateCallback();
  // The global now points to another object, but code that kept the old pointer may go on calling
  // it, so replacing must not destroy the earlier one.
  EXPECT_NE(CallbackMensagem, antigo);
  dialogs::ScriptedDialogs script;
  dialogs::ScopedDialogs usa(script);
  EXPECT_EQ(antigo->Execute(Json("mtInformation#$#ok")), false);
}

TEST(MensagemDialogo, SetsPortugueseCaptionsAndButtonTexts) {
  // The caption follows from the kind; Custom has an empty one.
  struct {
    Kind tipo;
    const char *titulo;
  } casos[] = {{Kind::Warning, "Aviso"}, {Kind::Error, "Erro"}, {Kind::Information, "Informação"},
               {Kind::Confirmation, "Confirmação"}, {Kind::Custom, ""}};
  for (auto &c : casos) {
    dialogs::ScriptedDialogs script;
    dialogs::ScopedDialogs usa(script);
    // Queues Cancel instead of Ok, so the value returned is seen to be the button chosen in the
    // box.
    script.Answer(dialogs::mrCancel);
    EXPECT_EQ(MensagemDialogo(QStringLiteral("x"), c.tipo, {dialogs::Button::Ok, dialogs::Button::Cancel}),
              dialogs::mrCancel);
    EXPECT_EQ(script.Last().caption, QString::fromUtf8(c.titulo));
  }
}

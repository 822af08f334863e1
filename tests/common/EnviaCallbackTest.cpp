// The server side of the callback messages: the exact JSON each one puts on the wire, how the three
// readings of a confirmation's answer differ, and that the client shows each kind as its own box.
#include "common/callback/EnviaCallback.h"
#include "common/callback/MessageCallback.h"
#include "platform/dialogs/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <vector>

using namespace UEnviaCallback;
using ZynUtils::Json;

namespace {

// Records what it is sent and answers from a queue (JSON false when it runs dry).
class Gravador : public TDBXCallback {
 public:
  std::vector<Json> Recebidos;
  std::vector<Json> Respostas;
  Json Execute(const Json &Arg) override {
    Recebidos.push_back(Arg);
    // Messages that expect no answer can thus be sent without filling the queue.
    if (Respostas.empty()) return false;
    // Copied before the erase, which would leave a reference to the first element dangling.
    Json r = Respostas.front();
    Respostas.erase(Respostas.begin());
    return r;
  }
};

}  // namespace

TEST(EnviaCallback, CadaTipoViajaComoTextoTipoSeparadorMensagem) {
  const struct {
    TTipoMensagem tipo;
    const char *fio;
  } casos[] = {
      {TTipoMensagem::Erro, "mtError#$#Falhou: [Erro 2605] ç"},
      {TTipoMensagem::Aviso, "mtWarning#$#Falhou: [Erro 2605] ç"},
      {TTipoMensagem::Informacao, "mtInformation#$#Falhou: [Erro 2605] ç"},
      {TTipoMensagem::Confirmacao, "mtConfirmation#$#Falhou: [Erro 2605] ç"},
      {TTipoMensagem::ConfirmacaoDLL, "mtConfirmationDLL#$#Falhou: [Erro 2605] ç"},
      {TTipoMensagem::Personalizada, "mtCustom#$#Falhou: [Erro 2605] ç"},
  };
  for (const auto &c : casos) {
    // A new recorder for each kind, so that exactly one message is expected and it is at position
    // 0.
    Gravador cb;
    Envia(&cb, {c.tipo, QStringLiteral("Falhou: [Erro 2605] ç")});
    ASSERT_EQ(cb.Recebidos.size(), 1u);
    // The bytes a hand-built std::string of the same text would have made.
    EXPECT_EQ(cb.Recebidos[0], Json(std::string(c.fio)));
  }
  // The shorthands, and no callback: nothing happens and nothing raises.
  Gravador cb;
  Erro(&cb, QStringLiteral("e\r\nlinha"));
  Aviso(&cb, QStringLiteral("a"));
  // An empty message still sends its kind and the separator, with nothing after them.
  Informacao(&cb, QString());
  EXPECT_EQ(cb.Recebidos, (std::vector<Json>{"mtError#$#e\r\nlinha", "mtWarning#$#a", "mtInformation#$#"}));
  // Without a callback the result is JSON null, which differs from the false that an idle recorder
  // gives.
  EXPECT_TRUE(Envia(nullptr, {TTipoMensagem::Erro, QStringLiteral("x")}).is_null());
  Erro(nullptr, QStringLiteral("x"));
}

TEST(EnviaCallback, ConfirmacaoLeARespostaComoOChamadorPede) {
  // The position of each answer here is its index in esperado, so a new answer needs a new column
  // in every case below.
  const Json respostas[] = {true, false, "SIM", "NAO", nullptr, 1};
  const struct {
    // The readings differ in what counts as yes. "SIM" is refused by SoVerdadeiro and accepted by
    // the other two. SalvoFalso refuses only JSON false, so even "NAO", null and 1 pass. The
    // number 1 is not taken as true by the first two.
    TLeituraResposta leitura;
    bool esperado[6];  // per answer above
  } casos[] = {
      {TLeituraResposta::SoVerdadeiro, {true, false, false, false, false, false}},
      {TLeituraResposta::VerdadeiroOuSIM, {true, false, true, false, false, false}},
      {TLeituraResposta::SalvoFalso, {true, false, true, true, true, true}},
  };
  for (const auto &c : casos) {
    for (size_t i = 0; i < std::size(respostas); ++i) {
      SCOPED_TRACE(respostas[i].dump());
      Gravador cb;
      cb.Respostas = {respostas[i]};
      EXPECT_EQ(Confirma(&cb, QStringLiteral("Continuar?"), c.leitura, false), c.esperado[i]);
      EXPECT_EQ(cb.Recebidos, std::vector<Json>{"mtConfirmation#$#Continuar?"});
    }
    // The last argument is the result when there is no callback to ask, whichever reading is
    // chosen.
    EXPECT_TRUE(Confirma(nullptr, QStringLiteral("?"), c.leitura, true));
    EXPECT_FALSE(Confirma(nullptr, QStringLiteral("?"), c.leitura, false));
  }
}

TEST(EnviaCallback, RelatorioDeErroEhUmObjetoDeTextosNaOrdemDoFio) {
  Gravador cb;
  // The three numbers at the end go out as texts, such as "7" and "-2", and the members keep the
  // order of the expected text.
  Envia(&cb, TRelatorioErro{QStringLiteral("frmNota"), QStringLiteral("Não gravou"), QStringLiteral("select 1"),
                            QStringLiteral("violação \"PK\""), 7, 1, -2});
  ASSERT_EQ(cb.Recebidos.size(), 1u);
  EXPECT_EQ(cb.Recebidos[0].dump(),
            R"({"PForm":"frmNota","PMens":"Não gravou","PSQL":"select 1","PEmesage":"violação \"PK\"",)"
            R"("PUsuario":"7","PEmpresa":"1","PRevenda":"-2"})");
  Envia(nullptr, TRelatorioErro{});
}

TEST(EnviaCallback, OClienteMostraCadaTipoNaCaixaCerta) {
  const struct {
    TTipoMensagem tipo;
    int resposta;
    dialogs::Kind caixa;
    // What the client sends back: true for a confirmed question, "NAO" for a refused
    // ConfirmacaoDLL, and false for the kinds that only inform.
    Json esperado;
  } casos[] = {
      {TTipoMensagem::Erro, dialogs::mrOk, dialogs::Kind::Error, false},
      {TTipoMensagem::Aviso, dialogs::mrOk, dialogs::Kind::Warning, false},
      {TTipoMensagem::Informacao, dialogs::mrOk, dialogs::Kind::Information, false},
      {TTipoMensagem::Confirmacao, dialogs::mrYes, dialogs::Kind::Confirmation, true},
      {TTipoMensagem::ConfirmacaoDLL, dialogs::mrNo, dialogs::Kind::Confirmation, "NAO"},
      {TTipoMensagem::Personalizada, dialogs::mrOk, dialogs::Kind::Custom, false},
  };
  // Has to come before the loop, which sends through CallbackMensagem.
  ZynUtils::TMessageCallback::CreateCallback();
  for (const auto &c : casos) {
    dialogs::ScriptedDialogs script;
    // Declared after script and so destroyed before it, which keeps the script alive for as long
    // as the dialogs may use it.
    dialogs::ScopedDialogs usa(script);
    // The answer is queued before Envia, because the box is shown and answered inside that call.
    script.Answer(c.resposta);
    EXPECT_EQ(Envia(ZynUtils::CallbackMensagem, {c.tipo, QStringLiteral("Texto #1")}), c.esperado);
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_EQ(script.Last().kind, c.caixa);
    // The text has a "#" of its own. Only the full separator "#$#" divides kind from message, so
    // it arrives whole.
    EXPECT_EQ(script.Last().text, QStringLiteral("Texto #1"));
  }
}

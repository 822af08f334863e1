/*
 * Checks the object that gathers messages for a front end and holds the answers it sends back.
 * Each Dialogo call adds a message and may raise the interruption, which a later call can make
 * stronger but not weaker. Limpar drops messages and interruption but keeps the answers, so that a
 * process run again can find them. The last test fixes the JSON form and reads it back.
 */
#include "common/callback/DlgFrontend.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ZynUtils;

TEST(DlgFrontend, InterruptionStandsUnlessAnAbortFollowsAndMessagesAccumulate) {
  TDlgFrontend f;
  // A confirmation that asks for no interruption leaves the error flag down as well.
  f.DialogoConfirmacao(QStringLiteral("Continuar?"), 5, itSemInterrupcao, 10, QStringLiteral("CONT"));
  EXPECT_FALSE(f.ErroProcesso);
  EXPECT_TRUE(f.SemInterrupcao());
  f.DialogoAviso(QStringLiteral("Atenção"), 5, itExit, 10);
  f.DialogoConfirmacao(QStringLiteral("Mesmo assim?"), 5, itSemInterrupcao, 10, QStringLiteral("MESMO"));
  EXPECT_TRUE(f.InterrupcaoExit());  // a message without interruption does not clear it
  f.DialogoAbortar(QStringLiteral("Parou"), 5, itAbort, 10);
  EXPECT_TRUE(f.InterrupcaoAbort());  // an abort after the exit is not reported as a normal exit
  EXPECT_TRUE(f.ErroProcesso);
  f.DialogoAviso(QStringLiteral("Depois"), 5, itExit, 10);
  EXPECT_TRUE(f.InterrupcaoAbort());  // nor does a later exit soften it
  // Even an abort message that asks for no interruption leaves the earlier abort standing.
  f.DialogoAbortar(QStringLiteral("De novo"), 5, itSemInterrupcao, 10);
  EXPECT_TRUE(f.InterrupcaoAbort());
  // Every call above added one message, whatever its interruption. Positions start at 0, so
  // "Parou", the fourth, is 3, and 6 is the first position out of range.
  ASSERT_EQ(f.TotalMsgs(), 6);
  EXPECT_EQ(f.BuscarMensagem(3), QStringLiteral("Parou"));
  EXPECT_THROW(f.BuscarMensagem(6), std::out_of_range);
  EXPECT_THROW(f.BuscarMensagem(-1), std::out_of_range);

  const TDlgMensagem &conf = *f.ListaDlgMsg[0];
  // The code depends on the kind of message: 208 for a confirmation, 412 for a warning, 413 for an
  // abort.
  EXPECT_EQ(conf.StatusCode, 208);
  EXPECT_EQ(conf.IdentificadorIcone, QLatin1Char('?'));
  ASSERT_EQ(conf.ListaDeBotoes.size(), 2u);
  EXPECT_EQ(conf.ListaDeBotoes[1]->TextoDoBotao, QStringLiteral("Não"));
  EXPECT_EQ(conf.ListaDeBotoes[1]->IdentificadorIcone, QLatin1Char('D'));
  EXPECT_EQ(f.ListaDlgMsg[1]->StatusCode, 412);
  EXPECT_EQ(f.ListaDlgMsg[3]->StatusCode, 413);
}

TEST(DlgFrontend, AnswersSurviveLimparAndTheLastOneWins) {
  TDlgFrontend f;
  auto resposta = [](const char *var, char r) {
    auto a = std::make_unique<TRespostaFront>();
    a->Variavel = QString::fromUtf8(var);
    a->Resposta = QLatin1Char(r);
    return a;
  };
  EXPECT_EQ(f.AddRespostaFront(resposta("CONT", 'N')), 0);
  // The result is the position of the new answer. A repeated variable is added, not replaced, and
  // the search below returns the later 'S'.
  EXPECT_EQ(f.AddRespostaFront(resposta("CONT", 'S')), 1);
  f.DialogoAviso(QStringLiteral("x"), 1, itAbort, 2);
  f.Limpar();
  EXPECT_FALSE(f.TemMensagem());
  EXPECT_TRUE(f.SemInterrupcao());
  EXPECT_FALSE(f.ErroProcesso);
  EXPECT_EQ(f.BuscarResposta(QStringLiteral("CONT")), QStringLiteral("S"));
  // Names are compared with their case, and an unknown one gives an empty text.
  EXPECT_EQ(f.BuscarResposta(QStringLiteral("cont")), QString());

  TDlgMensagem m;
  m.StatusCode = 208;
  m.VarResposta = QStringLiteral("V");
  m.AddBotao(std::make_unique<TDlgBotao>());
  m.Limpar();
  EXPECT_EQ(m.FFuncao, -1);
  EXPECT_EQ(m.UsuarioAprovador, -1);
  EXPECT_EQ(m.IdentificadorIcone, QLatin1Char(' '));
  EXPECT_TRUE(m.ListaDeBotoes.empty());
  // Clearing a message resets its numbers to -1 and its icon to a blank and drops the buttons, but
  // leaves the status code and the answer's variable.
  EXPECT_EQ(m.StatusCode, 208);
  EXPECT_EQ(m.VarResposta, QStringLiteral("V"));
}

TEST(DlgFrontend, TravelsAsJsonBothWays) {
  TDlgFrontend f;
  f.DialogoAviso(QStringLiteral("Saldo insuficiente"), 7, itExit, 120);
  auto r = std::make_unique<TRespostaFront>();
  r->Variavel = QStringLiteral("OK");
  r->Resposta = QLatin1Char('S');
  f.AddRespostaFront(std::move(r));
  const QString texto = f.ToJsonTexto();
  // The whole text is compared, so the order of the members counts too. The interruption travels
  // as a number, and a warning with itExit sets ErroProcesso.
  EXPECT_EQ(texto,
            QStringLiteral(R"({"Interrupcao":1,"ListaDlgMsg":[{"TextoDeConfirmacao":"Saldo insuficiente","FFuncao":120,)"
                           R"("IdentificadorIcone":"!","UsuarioAprovador":7,"ListaDeBotoes":[{"IdentificadorIcone":"V",)"
                           R"("PosicaoDoIcone":"L","TextoDoBotao":"Ok","Valor":null}],"InformacoesComplementares":null,)"
                           R"("StatusCode":412,"VarResposta":""}],"ErroProcesso":true,)"
                           R"("ListaRespFront":[{"Variavel":"OK","Resposta":"S"}],"InformacoesComplementares":null})"));

  TDlgFrontend lido;
  ASSERT_TRUE(lido.FromJson(texto));
  // Writing the object that was read must give the same text, which covers every member at once.
  EXPECT_EQ(lido.ToJsonTexto(), texto);
  EXPECT_EQ(lido.BuscarResposta(QStringLiteral("OK")), QStringLiteral("S"));
}

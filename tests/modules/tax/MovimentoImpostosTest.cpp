// The tax-calculation web API client behind ChamaAPICalculoMovimentoImpostos, against a loopback
// server: the request as sent (member order, date form), each kind of answer with the text, the
// dialog and the log lines it gives, the unreachable API's silent abort, and the request log that
// "veltraFiscal.ini" beside the program switches on.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "common/zynutils/QDUtils01.h"
#include "core/configuracao/Instalacao.h"
#include "modules/general/RegrasImpostos.h"
#include "modules/general/udmGeral.h"
#include "modules/tax/ClienteWeb.h"
#include "modules/tax/RegrasFiscais.h"
#include "modules/tax/reform/MovimentoImpostos.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/QDUtils01.h"
#include "platform/siblings/VODidad01.h"
#include "tests/modules/tax/APIImpostosFixture.h"
#include "tests/support/ServidorHTTPSLocal.h"

namespace {

// Fixture that serves the calculation route from three members. A test sets status, tipo and corpo
// before it calls; nothing has to be reinstalled between calls.
class ClienteImpostos : public APIImpostos {
 protected:
  void SetUp() override {
    APIImpostos::SetUp();
    // The handler captures this and reads the members when a request arrives, not when SetUp runs.
    // That is why a loop over cases can change the answer by assignment alone.
    Tributacao = [this](const ServidorHTTPLocal::Pedido &) {
      ServidorHTTPLocal::Resposta r;
      r.status = status;
      r.tipo = tipo;
      r.corpo = corpo;
      return r;
    };
  }
  // Most arguments differ from one another so that two swapped ones show up in the request body
  // compared by the first test. The zeros and the repeated 2 cannot reveal a swap among
  // themselves.
  QString Chama() {
    return f->ChamaAPICalculoMovimentoImpostos(1, 2, "V21", "P", "N", 10, 500, "V", 3001, 2, "87032310", 1500.5, 0, 0,
                                               9, 0, 0, 0, 0, 2, "SP", "3550308", 4);
  }
  QString Log() const { return RegrasImpostos::RetornaFileLogImpostos(); }
  // A log that is not there gives an empty list, the same as a log with no entries. Latin-1 maps
  // each byte to the code point of the same value, so byte 0x85 reads as U+0085. Skipping empty
  // parts drops the piece after the last CRLF, which makes the size equal the number of entries.
  QStringList LinhasLog() const {
    QFile arq(Log());
    if (!arq.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(arq.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  }

  // The default answer is a success; tests that need a failure override these members first.
  int status = 200;
  std::string tipo = "application/json";
  std::string corpo = R"({"CstCbsIbs":0,"ValorCbs":1.5})";
};

TEST_F(ClienteImpostos, PedidoComoEnviadoERespostaSemLog) {
  EXPECT_EQ(Chama(), QStringLiteral(R"({"CstCbsIbs":0,"ValorCbs":1.5})"));
  EXPECT_TRUE(roteiro.Shown().empty());
  EXPECT_FALSE(QFile::exists(Log()));  // no veltraFiscal.ini: a success logs nothing

  const auto pedidos = api.pedidos();
  // Must be an ASSERT: back() on an empty list is undefined.
  ASSERT_FALSE(pedidos.empty());
  const QString hoje = runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), runtime::Date());
  // Only the last request is compared, so requests made before it do not matter. The body is
  // compared as one text, so member order and number form both count: Quantidade goes as 2.0 and
  // NBSServico as 0.0, while OrdemItem goes as 2.
  EXPECT_EQ(QString::fromStdString(pedidos.back().corpo),
            QStringLiteral(R"({"Empresa":1,"Revenda":2,"OrigemDaTabelaImpostos":"P","RealizaGravacao":"N",)"
                           R"("Contato":10,"DataMovimentacao":"%1T00:00:00.000","CodigoCliente":500,"UFCliente":"SP",)"
                           R"("CodMunicipioCliente":"3550308","CategoriaCliente":4,"VeiculoServico":"V",)"
                           R"("NCM":"87032310","ItemEstoque":3001,"BaseCalculo":1500.5,"TipoTransacao":"V21",)"
                           R"("PropostaVeiculo":0,"NegociacaoVeiculo":0,"OrdemItem":2,"NroOs":9,"NroLancamento":0,)"
                           R"("NroSolicitacao":0,"NroLancamentoSol":0,"NBSServico":0.0,"Quantidade":2.0})")
                .arg(hoje));

  // The answer reads into the response record by member name.
  TResponse_GeraMovimentoImpostos r;
  // One member of each kind is read: integer, floating point, boolean and text.
  ASSERT_TRUE(r.FromJson(QStringLiteral(R"({"CstCbsIbs":200,"ValorCbs":1.5,"EhNullGrupoIs":true,"LogNFChave":"K"})")));
  EXPECT_EQ(r.CstCbsIbs, 200);
  EXPECT_DOUBLE_EQ(r.ValorCbs, 1.5);
  EXPECT_TRUE(r.EhNullGrupoIs);
  EXPECT_EQ(r.LogNFChave, QStringLiteral("K"));
}

TEST_F(ClienteImpostos, RespostasDeErroComTextoDialogoELog) {
  // Message B followed by the log path is the dialog expected when the answer gives no usable
  // text: a 400 whose JSON lacks MensagemDeErro, and a 200 with an empty body. The client then
  // returns an empty string, so the dialog text and the result differ.
  const QString b = MovimentoImpostos::MensagemB() + Log();
  // One answer of the API and what must come of it. A JSON MensagemDeErro becomes the text plus ".
  // [Erro: 400]"; a plain body is wrapped whole, so "rota ausente" with 404 gives "[Mensagem: rota
  // ausente] [Erro: 404]". The field registra tells whether log entries are expected.
  struct Caso {
    int status;
    std::string tipo, corpo;
    QString resposta;  // of the client; "*" checks only the start and end below
    QString dialogo;
    bool registra;
  } casos[] = {
      {400, "application/json", R"({"MensagemDeErro":"NCM sem regra"})", QStringLiteral("NCM sem regra. [Erro: 400]"),
       QStringLiteral("NCM sem regra. [Erro: 400]"), true},
      {400, "application/json", R"({"Outro":"x"})", QString(), b, true},
      {400, "text/plain", "{sem fechar", QStringLiteral("[Mensagem: {sem fechar] [Erro: 400]"),
       QStringLiteral("[Mensagem: {sem fechar] [Erro: 400]"), true},
      {404, "text/plain", "rota ausente", QStringLiteral("[Mensagem: rota ausente] [Erro: 404]"),
       QStringLiteral("[Mensagem: rota ausente] [Erro: 404]"), true},
      {500, "application/json", "", QStringLiteral("*"), QStringLiteral("*"), true},
      {200, "application/json", "", QString(), b, false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.status);
    SCOPED_TRACE(c.corpo);
    // Log and dialogs are emptied for each case, since the counts below (one dialog, two log
    // lines) are per answer.
    QFile::remove(Log());
    roteiro.Clear();
    status = c.status;
    tipo = c.tipo;
    corpo = c.corpo;
    // A new client per case keeps the error or response of one answer from reaching the next.
    TMovimentoImpostosMetodos cliente(Unidade());
    const QString r = cliente.BuscaMovimentoImpostos(QStringLiteral(R"({"Empresa":1})"), Log());
    ASSERT_EQ(roteiro.Shown().size(), 1);
    EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Error);
    // With an empty 500 body the middle of the text is left open; the dialog must still show
    // exactly what the client returns.
    if (c.resposta == u"*") {
      EXPECT_TRUE(r.startsWith(QStringLiteral("[Mensagem: "))) << r.toStdString();
      EXPECT_TRUE(r.endsWith(QStringLiteral("] [Erro: 500]"))) << r.toStdString();
      EXPECT_EQ(roteiro.Last().text, r);
    } else {
      EXPECT_EQ(r, c.resposta);
      EXPECT_EQ(roteiro.Last().text, c.dialogo);
    }
    const QStringList linhas = LinhasLog();
    // The empty 200 shows its dialog yet writes no log entry.
    if (!c.registra) {
      EXPECT_TRUE(linhas.isEmpty());
      continue;
    }
    ASSERT_EQ(linhas.size(), 2);
    // Each entry starts with a 14-digit stamp. The closing anchor requires the sent JSON to be
    // logged whole.
    EXPECT_TRUE(linhas[0].contains(QRegularExpression(QStringLiteral(R"(^\d{14} Envio: \{"Empresa":1\}$)"))))
        << linhas[0].toStdString();
    EXPECT_TRUE(linhas[1].contains(QRegularExpression(QStringLiteral(R"(^\d{14} Erro\.: )")))) << linhas[1].toStdString();
    // The error line ends with the raw body, not with the text shown to the user: in the first
    // case the log holds the JSON while the dialog says "NCM sem regra. [Erro: 400]".
    if (!c.corpo.empty()) { EXPECT_TRUE(linhas[1].endsWith(QString::fromStdString(c.corpo))); }
  }
}

TEST_F(ClienteImpostos, PeloChamadorErroHTTPVoltaComoTextoEFalhaDeTransporteAbortaCalada) {
  status = 400;
  // The accent checks that the bytes of the body are decoded into the same text on the way back.
  corpo = R"({"MensagemDeErro":"CST 400 não permitido"})";
  EXPECT_EQ(Chama(), QStringLiteral("CST 400 não permitido. [Erro: 400]"));
  ASSERT_EQ(roteiro.Shown().size(), 1);  // the client's dialog only: the caller has a text back

  roteiro.Clear();
  QFile::remove(Log());
  int porta = 0;
  {
    // This server lives only long enough to be given a port. Once the block ends nothing is
    // expected to listen there, so the next call fails in transport without any HTTP status.
    ServidorHTTPSLocal fechado{[](const ServidorHTTPLocal::Pedido &) { return ServidorHTTPLocal::Resposta{}; }};
    porta = fechado.porta();
  }
  apl.SetAPIQuorDMS(QStringLiteral("https://127.0.0.1:%1").arg(porta));
  // The client shows its dialog before the abort leaves the caller, so the count below must stay
  // at one.
  EXPECT_THROW(Chama(), dialogs::SilentAbort);
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().text, MovimentoImpostos::MensagemA() + Log());
  EXPECT_EQ(MovimentoImpostos::MensagemA().count(QChar(13)), 1);
  // The double space belongs to the message; tidying it on one side only breaks this check.
  EXPECT_TRUE(MovimentoImpostos::MensagemA().contains(QStringLiteral("Cálculo  dos impostos")));
  EXPECT_TRUE(MovimentoImpostos::MensagemA().startsWith(MovimentoImpostos::MensagemC()));
  // A transport failure leaves the same pair of entries as an HTTP error: what was sent, then the
  // error.
  EXPECT_EQ(LinhasLog().size(), 2);
}

// A request that fails before any answer with an error that is no HTTP status (here the request
// routine itself, as when the user's password cannot be read for the token) is the API not
// reached: message A, the log entry, a silent abort. Message C belongs to failures outside the
// request only, such as a method other than GET and POST.
TEST_F(ClienteImpostos, FalhaDaRequisicaoSemStatusHTTPEhAAPINaoEncontrada) {
  ClienteWeb::TServicos &web = ClienteWeb::Servicos();
  const auto requisicao = web.RequisicaoJSON;
  // The replaced function is reached through a reference, so the change would outlast this test.
  // The guard puts it back even when an ASSERT returns early.
  const auto restaura = qScopeGuard([&web, requisicao] { web.RequisicaoJSON = requisicao; });
  web.RequisicaoJSON = [](const QString &, const QString &, const QString &, bool, bool) -> QString {
    throw runtime::Exception(QStringLiteral("Falha ao ler a senha do usuário"));
  };
  TMovimentoImpostosMetodos cliente(Unidade());
  EXPECT_THROW(cliente.BuscaMovimentoImpostos(QStringLiteral(R"({"Empresa":1})"), Log()), dialogs::SilentAbort);
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Error);
  EXPECT_EQ(roteiro.Last().text, MovimentoImpostos::MensagemA() + Log());
  // The client can still be inspected after the abort: Error holds the exception's own text and no
  // response was stored.
  EXPECT_EQ(cliente.Error->error._message, QStringLiteral("Falha ao ler a senha do usuário"));
  EXPECT_TRUE(cliente.FResponse.isEmpty());
  const QStringList linhas = LinhasLog();
  ASSERT_EQ(linhas.size(), 2);
  // The log gets the cause, while the dialog shows message A.
  EXPECT_TRUE(linhas[1].endsWith(QStringLiteral(" Erro.: Falha ao ler a senha do usuário")));
}

TEST_F(ClienteImpostos, ArquivoDeDepuracaoRegistraEnvioERetornoSemPerderOQueHavia) {
  {
    // An empty file is enough to turn the request log on; it is created without content.
    QFile ini(QDir(pasta.path()).filePath(QStringLiteral("veltraFiscal.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  }
  {
    // A line is put there beforehand to prove that logging appends and does not truncate.
    QFile log(Log());
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("entrada de outro programa\r\n");
  }
  EXPECT_FALSE(Chama().isEmpty());
  const QStringList linhas = LinhasLog();
  // One line that was there plus two pairs. Each pair is a label under "Envio:" and then the JSON
  // under "Erro.:", a tag that here does not mean a failure.
  ASSERT_EQ(linhas.size(), 5);
  EXPECT_EQ(linhas[0], QStringLiteral("entrada de outro programa"));
  EXPECT_TRUE(linhas[1].endsWith(QStringLiteral(" Envio: debugando JSONEnvio:")));
  EXPECT_TRUE(linhas[2].contains(QStringLiteral(" Erro.: {\"Empresa\":1,")));
  EXPECT_TRUE(linhas[3].endsWith(QStringLiteral(" Envio: debugando JSONRetorno:")));
  EXPECT_TRUE(linhas[4].endsWith(QStringLiteral(" Erro.: ") + QString::fromStdString(corpo)));

  // An answer that carries a credential goes into the log cut (in Windows-1252 "…" is 0x85).
  corpo = R"({"CstCbsIbs":0,"access_token":"abcdefgh1234","Auth":{"client_secret":"s3cr3t-longo"}})";
  EXPECT_FALSE(Chama().isEmpty());
  const QString log = LinhasLog().join(u'\n');
  // Four characters of each value are kept, so "abcdefgh1234" becomes "abcd" and the ellipsis
  // byte. The nested client_secret is cut as well, so the search is not limited to the top level.
  EXPECT_TRUE(log.contains(QStringLiteral("\"access_token\":\"abcd\u0085\",\"Auth\":{\"client_secret\":\"s3cr\u0085\"}}")))
      << log.toStdString();
  // The whole log is searched, entries of the earlier call included.
  EXPECT_FALSE(log.contains(QStringLiteral("abcdefgh1234")) || log.contains(QStringLiteral("s3cr3t-longo")));
}

TEST_F(ClienteImpostos, LogNaPastaDaRevenda) {
  Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, DIR_ARQUIVOS) values (1, 2, '/srv/rev2')"));
  // The date goes into the name as day, month, year: 7 March 2026 gives 07032026. The folder comes
  // from DIR_ARQUIVOS of the current dealership's row.
  EXPECT_EQ(RegrasImpostos::RetornaFileLogImpostos(runtime::EncodeDate(2026, 3, 7)),
            QStringLiteral("/srv/rev2/LogMovImposto-07032026.txt"));
}

}  // namespace

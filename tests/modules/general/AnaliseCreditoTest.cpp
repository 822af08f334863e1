// The credit analysis asked of the web API (a loopback server): when it is asked at all, the
// request the API receives, how its answer approves or not, a failed call, and the queue of
// customers whose credit limit is to be sent.
#include <gtest/gtest.h>

#include <mutex>

#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/ServidorHTTPSLocal.h"

namespace {

// Fixture that answers the module's web calls from an HTTPS server inside the test. SetUp points
// the application at the server's address. The handler serves the token call itself and gives
// other requests that carry the token the answer last stored by Responde, while Analises picks the
// credit queries out of the recorded requests.
class AnaliseCredito : public ConexaoComUsuario {
 protected:
  // The handler issues a token just when the request body contains this same text, so the two
  // literals must change together.
  AnaliseCredito() : ConexaoComUsuario(QStringLiteral("s3nha")) {}
  void SetUp() override {
    ConexaoComUsuario::SetUp();
    apl.SetAPIQuorDMS(QString::fromStdString(api.url()));
  }
  void Responde(int status, const std::string &corpo) {
    // The handler copies resposta under this same mutex, so a request gets the three fields of one
    // answer, not a mix of two.
    std::lock_guard trava(mutex);
    resposta.status = status;
    resposta.motivo = status == 200 ? "OK" : "Erro";
    resposta.corpo = corpo;
  }
  std::vector<ServidorHTTPLocal::Pedido> Analises() {
    std::vector<ServidorHTTPLocal::Pedido> r;
    for (const auto &p : api.pedidos())
      if (p.caminho == "/IntegracaoDeps/ConsultarAnaliseCreditoDeps") r.push_back(p);
    return r;
  }

  std::mutex mutex;
  ServidorHTTPLocal::Resposta resposta;
  // Declared after mutex and resposta because the handler uses both: members are destroyed in
  // reverse order, so the server goes before the data it reads.
  ServidorHTTPSLocal api{[this](const ServidorHTTPLocal::Pedido &p) {
    ServidorHTTPLocal::Resposta r;
    if (p.caminho == "/token") {
      r.corpo = p.corpo.find("s3nha") == std::string::npos
                    ? "{}"
                    : R"({"access_token":"tk","expires_in":60,"token_type":"Bearer"})";
      return r;
    }
    // A query without the token gets 401 before resposta is looked at, so an approval in these
    // tests also proves that the token was fetched and sent.
    if (p.cabecalho("authorization") != "Bearer tk") {
      r.status = 401;
      r.motivo = "Unauthorized";
      return r;
    }
    std::lock_guard trava(mutex);
    return resposta;
  }};
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
};

}  // namespace

TEST_F(AnaliseCredito, SoPerguntaComAIntegracaoLigada) {
  TdmGeral geral;
  // The starting text shows that the argument is left alone: all three calls answer true, and it
  // must still read "antes" afterwards.
  QString retorno = QStringLiteral("antes");
  EXPECT_TRUE(geral.ConsultarAnaliseCreditoDeps(1, 2, 55, 100, retorno, true));  // no row
  Executa(QStringLiteral("insert into GER_INTEGRA_DEPS (EMPRESA, REVENDA, ATIVO) values (1, 2, 'N')"));
  EXPECT_TRUE(geral.ConsultarAnaliseCreditoDeps(1, 2, 55, 100, retorno, true));
  Executa(QStringLiteral("update GER_INTEGRA_DEPS set ATIVO = 'P'"));
  EXPECT_TRUE(geral.ConsultarAnaliseCreditoDeps(1, 2, 55, 100, retorno, false));  // not checked: never asked
  EXPECT_EQ(retorno, QStringLiteral("antes"));
  EXPECT_TRUE(Analises().empty());
}

TEST_F(AnaliseCredito, RespostaNormalizadaAprovaComOkCliente) {
  Executa(QStringLiteral("insert into GER_INTEGRA_DEPS (EMPRESA, REVENDA, ATIVO) values (1, 2, 'H')"));
  TdmGeral geral;
  // The answer is put in capitals, loses its quotes and has "|" turned into a carriage return.
  // Outer blanks stay in the returned text but do not count in the comparison, so the third case
  // approves with its space and line end still there.
  const struct {
    std::string resposta;
    bool aprovado;
    QString retorno;
  } casos[] = {
      {"ok cliente", true, QStringLiteral("OK CLIENTE")},
      {R"("Ok Cliente")", true, QStringLiteral("OK CLIENTE")},
      {" \"OK CLIENTE\"\r\n", true, QStringLiteral(" OK CLIENTE\r\n")},
      // Answers that only hold the words are no approval.
      {"NAO OK CLIENTE", false, QStringLiteral("NAO OK CLIENTE")},
      {"OK CLIENTE BLOQUEADO", false, QStringLiteral("OK CLIENTE BLOQUEADO")},
      {"OK|CLIENTE", false, QStringLiteral("OK\rCLIENTE")},
      {R"("recusado|sem renda")", false, QStringLiteral("RECUSADO\rSEM RENDA")},
  };
  for (const auto &c : casos) {
    Responde(200, c.resposta);
    QString retorno = QStringLiteral("x");
    EXPECT_EQ(geral.ConsultarAnaliseCreditoDeps(1, 2, 55, 1234.5, retorno, true), c.aprovado) << c.resposta;
    EXPECT_EQ(retorno, c.retorno) << c.resposta;
  }
  const auto pedidos = Analises();
  ASSERT_EQ(pedidos.size(), 7u);
  EXPECT_EQ(pedidos[0].metodo, "POST");
  // The limit travels as text with a thousands point, a decimal comma and two decimals: 1234.5
  // becomes "1.234,50". The three codes are plain numbers.
  EXPECT_EQ(pedidos[0].corpo, R"({"Empresa":1,"Revenda":2,"Cliente":55,"LimiteRequisitado":"1.234,50"})");
  EXPECT_EQ(pedidos[0].cabecalho("coduser"), "7");

  // A refused call: the answer keeps what it had, then a blank and the error; not approved.
  Responde(500, "falhou");
  QString retorno = QStringLiteral("Análise:");
  EXPECT_FALSE(geral.ConsultarAnaliseCreditoDeps(1, 2, 55, 10, retorno, true));
  EXPECT_TRUE(retorno.startsWith(QStringLiteral("Análise: "))) << retorno.toStdString();
  // The prefix alone would satisfy the check above, so the length proves that some error text
  // follows the blank.
  EXPECT_GT(retorno.size(), QStringLiteral("Análise: ").size());
}

TEST_F(AnaliseCredito, LimiteEntraOuVoltaParaAFila) {
  TdmGeral geral;
  // Gives the queue as customer:date pairs in customer order, with "-" for a null date. An empty
  // table makes list() null, which reads as an empty string.
  auto fila = [this] {
    return Le(QStringLiteral("select list(CLIENTE || ':' || coalesce(cast(DTA_ENVIO as date), '-'), ',') from "
                             "(select * from REN_LIMITE_CREDITO order by CLIENTE)"))
        .toString();
  };
  Executa(QStringLiteral("update or insert into REN_PARAMETRO (EMPRESA, REVENDA, UTILIZA_PLR_API) values (1, 2, 'S') "
                         "matching (EMPRESA, REVENDA)"));
  geral.GravaLimiteCredito(1, 2, 55, false);  // not checked: the switch counts as off
  geral.GravaLimiteCredito(1, 3, 55, true);   // another dealership without the switch
  geral.GravaLimiteCredito(1, 2, 0, true);
  EXPECT_EQ(fila(), QString());

  // Customer 40 starts with a send date. Queuing it again clears the date, giving "40:-", and
  // customer 55, queued twice, still has one row.
  Executa(QStringLiteral("insert into REN_LIMITE_CREDITO (CLIENTE, DTA_ENVIO) values (40, '2025-01-02')"));
  geral.GravaLimiteCredito(1, 2, 40, true);
  geral.GravaLimiteCredito(1, 2, 55, true);
  geral.GravaLimiteCredito(1, 2, 55, true);
  EXPECT_EQ(fila(), QStringLiteral("40:-,55:-"));
}

// The tax-rules seam until the tax subsystem installs its own: no operation code, the movement
// taxes asked of the web API (a loopback server) with the failure text on any failure, the other
// rules refused plainly, and the day's log file name.
#include <gtest/gtest.h>

#include "common/zynutils/QDUtils01.h"
#include "modules/general/RegrasImpostos.h"
#include "modules/general/udmGeral.h"
#include "platform/runtime/DateTime.h"
#include "platform/siblings/QDUtils01.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/ServidorHTTPSLocal.h"

namespace {

// The fixture runs a loopback HTTPS server that plays both the token endpoint and the tax
// endpoint, so the tests exercise real requests against a scripted answer. Requests land in
// Atende, which reads status and corpo as they stand at that moment; a test changes these two
// fields between calls to choose the next outcome.
class Impostos : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    siblings::SetQDUtils01CipherSecret("segredo-de-teste");
    apl.SetAPIQuorDMS(QString::fromStdString(api.url()));
    apl.SetLoginUsuario(QStringLiteral("ANA"));
    Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, SENHA) values (7, 'ANA', '%1')")
                .arg(ZynUtils::Cript(QStringLiteral("senha"))));
  }
  void TearDown() override {
    // The secret is set through a free function, not held by the fixture, so without this reset it
    // would outlive the test.
    siblings::SetQDUtils01CipherSecret({});
    ConexaoBanco::TearDown();
  }
  ServidorHTTPLocal::Resposta Atende(const ServidorHTTPLocal::Pedido &p) {
    ServidorHTTPLocal::Resposta r;
    if (p.caminho == "/token") {
      r.corpo = R"({"access_token":"tk","expires_in":60,"token_type":"Bearer"})";
      return r;
    }
    // A request without the token issued above, or with another method or path, gets 404 instead
    // of the scripted answer.
    if (p.metodo != "POST" || p.caminho != "/api/fiscal/tributacao" || p.cabecalho("authorization") != "Bearer tk") {
      r.status = 404;
      return r;
    }
    r.status = status;
    r.corpo = corpo;
    return r;
  }
  int status = 200;
  std::string corpo = R"({"ValorCBS":1.5})";
  // Declared after status and corpo, so it is destroyed before the fields its handler reads.
  ServidorHTTPSLocal api{[this](const ServidorHTTPLocal::Pedido &p) { return Atende(p); }};
};

}  // namespace

TEST_F(Impostos, PadraoSemCodigoEOutrasRegrasRecusadas) {
  RegrasImpostos::TRegrasImpostos &r = RegrasImpostos::Regras();
  EXPECT_EQ(r.RetornaCFO(1, 2, "SP", "V21", 5, "060", "P", {}, {}, 0, 0), -1);
  try {
    r.BuscaMediaImpostos(1, 2, 5, 0, 0, {});
    // Reached only when nothing was thrown; without it the test would pass silently.
    ADD_FAILURE() << "sem exceção";
  } catch (const runtime::Exception &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Regras de impostos não disponíveis nesta instalação."));
  }
  apl.SetDirArquivos(QStringLiteral("/srv/revenda"));
  // The date is written day, month, year: 7 March 2026 gives 07032026.
  EXPECT_EQ(RegrasImpostos::RetornaFileLogImpostos(runtime::EncodeDate(2026, 3, 7)),
            QStringLiteral("/srv/revenda/LogMovImposto-07032026.txt"));
}

TEST_F(Impostos, MovimentoDeImpostosPelaApiOuTextoDeFalha) {
  TdmGeral geral;
  RegrasImpostos::TRegrasImpostos &r = RegrasImpostos::Regras();
  const QString log = QStringLiteral("/tmp/LogMovImposto-01012026.txt");
  EXPECT_EQ(r.BuscaMovimentoImpostos(QStringLiteral(R"({"Empresa":1})"), log), QStringLiteral(R"({"ValorCBS":1.5})"));
  // Stops the test here, since back() on an empty list is undefined.
  ASSERT_FALSE(api.pedidos().empty());
  EXPECT_EQ(api.pedidos().back().corpo, R"({"Empresa":1})");

  // The text is checked on its own first, because the comparisons below only show that both calls
  // agree.
  const QString falha = RegrasImpostos::FalhaMovimentoImpostos(log);
  EXPECT_TRUE(falha.startsWith(QStringLiteral("[Erro 3800] Não foi possível localizar os dados para calcular os Impostos "
                                              "CBS / IBS / IS - entre em contato com o suporte.[Erro 3801] ")));
  EXPECT_TRUE(falha.endsWith(QStringLiteral("veja no arquivo de log: ") + log));
  // The body is still valid JSON, so the status alone causes this failure.
  status = 500;
  EXPECT_EQ(r.BuscaMovimentoImpostos(QStringLiteral("{}"), log), falha);
  status = 200;
  // An empty body counts as a failure even with status 200.
  corpo.clear();
  EXPECT_EQ(r.BuscaMovimentoImpostos(QStringLiteral("{}"), log), falha);
}

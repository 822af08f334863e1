// The online QR payment on a real database, offscreen: the payment carried by the front end's
// token, the refused negative amount, no wait when the browser does not start, and the modal
// wait ending on a completed item (written meanwhile, as the web front end would), on the user's
// cancel and on the time limit.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "common/json/Json.h"
#include "common/json/DataSetJSON.h"
#include "components/aguarde/EsperaCancelavel.h"
#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/os/Launcher.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/JanelaModal.h"
#include "tests/support/PaginaPrivada.h"

namespace {

class Pagamento : public ConexaoComUsuario {
 protected:
  void SetUp() override {
    ConexaoComUsuario::SetUp();
    apl.SetURLQuorDMS(QStringLiteral("http://web.local/QuorDMSPrincipal"));
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DEPARTAMENTO) values (1, 2, 12, 4)"));
  }
  void TearDown() override {
    os::RemovePrivatePages();
    qunsetenv("QELVADI_LIMITE_PAGAMENTO_ONLINE");
    ConexaoComUsuario::TearDown();
  }
  // The token the browser was sent to, read back from the private page its command line names:
  // the command line itself holds neither the token nor the payment.
  ZynUtils::Json Token(int i) {
    const QString linha = navegador.Started().at(i).arguments.at(0);
    EXPECT_TRUE(linha.startsWith(QStringLiteral("--app=file://"))) << linha.toStdString();
    EXPECT_FALSE(linha.contains(QStringLiteral("token")));
    const testsupport::TPaginaPrivada pagina = testsupport::PaginaPrivada(linha, QStringLiteral("--app="));
    EXPECT_TRUE(pagina.SoDono);
    const QString prefixo = QStringLiteral("http://web.local/QuorDMSPrincipal/#/externallogin?token=");
    EXPECT_TRUE(pagina.Destino.startsWith(prefixo)) << pagina.Destino.toStdString();
    return ZynUtils::Json::parse(ZynUtils::DecodificaBase64(pagina.Destino.mid(prefixo.size()).toLatin1()).toStdString());
  }
  bool Paga(TdmGeral &geral, int contato, double valor = 80) {
    return geral.PagamentOnline(1, 2, contato, 55, QStringLiteral("Balcão"), QStringLiteral("I"), 100, valor,
                                QStringLiteral("troca de óleo"), false);
  }
  void ItemAoAguardar(int status) {  // the front end records the item while the window waits
    NaJanelaModal<Aguarde::TEsperaCancelavel>([this, status](Aguarde::TEsperaCancelavel *) {
      Executa(QStringLiteral("insert into FAT_PAGTO_QRQUOR_ITEM (EMPRESA, REVENDA, CONTATO, SEQUENCIA, STATUS) values "
                             "(1, 2, 12, %1, %1)")
                  .arg(status));
    });
  }

  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
  os::RecordingLauncher navegador;
  os::ScopedLauncher escopoNavegador{navegador};
};

}  // namespace

TEST_F(Pagamento, TokenLevaOPagamentoESemNavegadorNaoEspera) {
  TdmGeral geral;
  EXPECT_FALSE(Paga(geral, 12, -0.01));
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("Valor inválido! Verifique os valores da condição do tipo Q."));
  EXPECT_TRUE(navegador.Started().isEmpty());

  // The browser does not start: straight to the check, no wait, and the page that carried the
  // token is gone from the disk.
  navegador.result = false;
  EXPECT_FALSE(Paga(geral, 0));
  ASSERT_EQ(navegador.Started().size(), 1);
  EXPECT_EQ(navegador.Started()[0].program, QStringLiteral("chromium"));
  const QString linha = navegador.Started()[0].arguments.at(0);
  EXPECT_FALSE(linha.contains(QStringLiteral("token")));
  EXPECT_TRUE(testsupport::PaginaPrivada(linha, QStringLiteral("--app=")).Arquivo.isEmpty()) << linha.toStdString();

  navegador.result = true;
  NaJanelaModal<Aguarde::TEsperaCancelavel>([](Aguarde::TEsperaCancelavel *w) { w->BotaoCancelar()->click(); });
  EXPECT_FALSE(Paga(geral, 0));
  const ZynUtils::Json token = Token(1);
  EXPECT_EQ(token["pathFrontend"], "meios-de-pagamento");
  EXPECT_EQ(token["user"]["login"], "ANA");
  ZynUtils::Json dados = token["data"];
  EXPECT_EQ(dados["Departamento"], 0);  // no contact: no department
  EXPECT_EQ(dados["TipoAtendimento"], "B");
  EXPECT_EQ(dados["Tipo"], "Q");
  EXPECT_EQ(dados["Subtipo"], "Q");
  EXPECT_EQ(dados["Valor"], 80.0);
  EXPECT_EQ(dados["ValorTotal"], 100.0);
  EXPECT_EQ(dados["Usuario"], 7);
  EXPECT_EQ(dados["Cliente"], 55);
  EXPECT_EQ(dados["SolicitacoesOs"], "troca de óleo");

  ItemAoAguardar(5);
  EXPECT_TRUE(Paga(geral, 12));
  EXPECT_EQ(Token(2)["data"]["Departamento"], 4);
  EXPECT_EQ(Token(2)["data"]["Contato"], 12);
}

TEST_F(Pagamento, EsperaTerminaComOPagamentoConcluido) {
  TdmGeral geral;
  ItemAoAguardar(3);
  EXPECT_TRUE(Paga(geral, 12));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Pagamento, UsuarioDeixaDeEsperar) {
  TdmGeral geral;
  NaJanelaModal<Aguarde::TEsperaCancelavel>([](Aguarde::TEsperaCancelavel *w) { w->BotaoCancelar()->click(); });
  EXPECT_FALSE(Paga(geral, 12));
  // A payment completed just before the user stopped waiting still counts.
  ItemAoAguardar(5);
  NaJanelaModal<Aguarde::TEsperaCancelavel>([](Aguarde::TEsperaCancelavel *w) {
    QTimer::singleShot(50, w, [w] { w->BotaoCancelar()->click(); });
  });
  EXPECT_TRUE(Paga(geral, 12));
}

// A contact paying again (a second condition, or a retry) already holds the items of its earlier
// payments: only an item completed while this page was open completes this payment.
TEST_F(Pagamento, SegundoPagamentoDoContatoNaoTomaOAnteriorPeloAtual) {
  qputenv("QELVADI_LIMITE_PAGAMENTO_ONLINE", "1");
  Executa(QStringLiteral(
      "insert into FAT_PAGTO_QRQUOR_ITEM (EMPRESA, REVENDA, CONTATO, SEQUENCIA, STATUS, VALOR) "
      "values (1, 2, 12, 1, 3, 45.90)"));
  Executa(QStringLiteral(
      "insert into FAT_PAGTO_QRQUOR_ITEM (EMPRESA, REVENDA, CONTATO, SEQUENCIA, STATUS, VALOR) "
      "values (1, 2, 12, 2, 1, 45.90)"));
  TdmGeral geral;
  // Nothing paid on this page: the wait runs to its limit and the answer is no.
  EXPECT_FALSE(Paga(geral, 12, 45.90));

  // The item that was still open completes on this page: paid.
  NaJanelaModal<Aguarde::TEsperaCancelavel>([this](Aguarde::TEsperaCancelavel *) {
    Executa(QStringLiteral("update FAT_PAGTO_QRQUOR_ITEM set STATUS = 5 where SEQUENCIA = 2"));
  });
  EXPECT_TRUE(Paga(geral, 12, 45.90));

  // A third payment with both earlier items completed: a new item completes it, and the browser
  // that does not start answers no.
  navegador.result = false;
  EXPECT_FALSE(Paga(geral, 12, 45.90));
  navegador.result = true;
  NaJanelaModal<Aguarde::TEsperaCancelavel>([this](Aguarde::TEsperaCancelavel *) {
    Executa(QStringLiteral(
        "insert into FAT_PAGTO_QRQUOR_ITEM (EMPRESA, REVENDA, CONTATO, SEQUENCIA, STATUS, VALOR) "
        "values (1, 2, 12, 3, 3, 45.90)"));
  });
  EXPECT_TRUE(Paga(geral, 12, 45.90));
}

// The earlier items cannot be read: the error reaches the caller before any page is opened.
TEST_F(Pagamento, ItensAnterioresIlegiveisNaoAbremAPagina) {
  Executa(QStringLiteral("drop table FAT_PAGTO_QRQUOR_ITEM"));
  TdmGeral geral;
  EXPECT_THROW(Paga(geral, 12), std::exception);
  EXPECT_TRUE(navegador.Started().isEmpty());
}

TEST_F(Pagamento, EsperaTemLimiteDeTempo) {
  qputenv("QELVADI_LIMITE_PAGAMENTO_ONLINE", "1");
  TdmGeral geral;
  ItemAoAguardar(1);  // an item still open does not complete the payment
  EXPECT_FALSE(Paga(geral, 12));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The general data and general functions module pairs: creation on the shared connection,
// opening at start-up, the free statement of cdsAux and the company/dealership condition.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "tests/core/ConexaoFixture.h"

namespace {

class ModulosGerais : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    dm.SQLConnection.Close();  // ConexaoOK opens it itself
  }
};

}  // namespace

TEST_F(ModulosGerais, ConexaoOKAbreOBancoEOAuxiliarExecutaOComandoDoCliente) {
  TdmGeral geral;
  TdmFuncoesGerais funcoes;
  ASSERT_TRUE(geral.ConexaoOK());
  EXPECT_EQ(apl.DriverBanco(), QStringLiteral("dbexpida40.dll"));
  EXPECT_TRUE(geral.cdsDBVersao.Active());
  geral.cdsAux.Close();
  geral.cdsAux.SetCommandText(QStringLiteral("select VERSAO from GER_DBVERSAO"));
  geral.cdsAux.Open();
  EXPECT_EQ(geral.cdsAux.RecordCount(), 1);
  EXPECT_EQ(udmGeral::dmGeral, &geral);
  EXPECT_EQ(udmFuncoesGerais::dmFuncoesGerais, &funcoes);
}

TEST_F(ModulosGerais, ConexaoOKFalsoComAMensagemQuandoOBancoNaoExiste) {
  apl.SetDataBase(db.Path() + QStringLiteral(".nao-existe"));
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo(roteiro);
  TdmGeral geral;
  EXPECT_FALSE(geral.ConexaoOK());
  ASSERT_FALSE(roteiro.Shown().empty());
  // The numbered message, and under it the cause in the user's words.
  EXPECT_EQ(roteiro.Shown().back().text, QStringLiteral("[Erro 2004] Não consegui conectar com o banco de dados.\r\n"
                                                         "O arquivo do banco de dados [%1] não existe.")
                                             .arg(db.Path() + QStringLiteral(".nao-existe")));
  EXPECT_EQ(apl.DriverBanco(), QStringLiteral("dbxint30.dll"));  // the fallback was tried

  geral.bPbNaoMostraTela = true;
  const auto antes = roteiro.Shown().size();
  EXPECT_FALSE(geral.ConexaoOK());
  EXPECT_EQ(roteiro.Shown().size(), antes);
}

// On SQL Server the form's dd/mm/yyyy dates are read right only in a session set to Brazilian:
// whichever road opens the connection, a session that refuses the language is no connection to
// work on. The road is followed on this Firebird database (the connection already open, as after
// a first attempt that connected and failed further on), which refuses the command: the first
// attempt fails on it and so must the fallback, instead of answering true with the session in
// the server's own language.
TEST_F(ConexaoBanco, ConexaoOKNoSqlServerSemOIdiomaDaSessaoNaoConecta) {
  QTemporaryDir dir;
  dm.ArquivoMonitor = dir.filePath(QStringLiteral("monitor.txt"));
  dm.HabilitaMonitor(true);
  apl.SetBancoDados(QStringLiteral("SQLSERVER"));
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo(roteiro);
  TdmGeral geral;
  EXPECT_FALSE(geral.ConexaoOK());
  EXPECT_EQ(apl.DriverBanco(), QStringLiteral("dbxmss30.dll"));  // the fallback was tried
  // Both attempts asked for the language.
  EXPECT_EQ(dm.TraceList().filter(QStringLiteral("SET LANGUAGE 'Brazilian'")).size(), 2);
  ASSERT_FALSE(roteiro.Shown().empty());
  EXPECT_TRUE(roteiro.Shown().back().text.startsWith(
      QStringLiteral("[Erro 2004] Não consegui conectar com o banco de dados.")));
}

TEST(SQLEmpresaRevenda, CondicaoPorOpcaoComOBrancoDaListaPreservado) {
  struct Caso {
    const char *lista;
    int opcao;
    const char *esperado;
  };
  const Caso casos[] = {
      {"1.1, 1.2", 0, "(A.EMPRESA = 1 and A.REVENDA = 1) or (A.EMPRESA =  1 and A.REVENDA = 2)"},
      {"1.1, 1.2", 1, "A.EMPRESA in (1, 1)"},
      {"1.1, 1.2", 2, "1, 1"},
      {"1.1", 0, "(A.EMPRESA = 1 and A.REVENDA = 1)"},
      {"1.1,", 0, "(A.EMPRESA = 1 and A.REVENDA = 1)"},
      {"", 0, ""},
      {"", 1, "A.EMPRESA in ()"},
  };
  for (const Caso &c : casos)
    EXPECT_EQ(TdmFuncoesGeraisServer::SQLEmpresaRevenda(QString::fromUtf8(c.lista), QStringLiteral("A.EMPRESA"),
                                                        QStringLiteral("A.REVENDA"), c.opcao, QStringLiteral(",")),
              QString::fromUtf8(c.esperado))
        << c.lista << " " << c.opcao;
}

TEST(SQLEmpresaRevenda, ItemQueNaoEEmpresaPontoRevendaERecusado) {
  for (const char *lista : {"1.1, 1.2) or (1=1", "1", "a.b", "1.1;drop", "1.1, 2.x"})
    EXPECT_THROW(TdmFuncoesGeraisServer::SQLEmpresaRevenda(QString::fromUtf8(lista), QStringLiteral("E"),
                                                           QStringLiteral("R"), 0, QStringLiteral(",")),
                 runtime::Exception)
        << lista;
}

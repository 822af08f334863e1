// The bounds of a statement from a query file, checked before the embedded engine sees it: each
// shape just under its bound runs on the engine, just over is refused with a message that names
// the bound; past the figures found by experiment (about 23,000 AND terms, 7,000 "||") the engine
// would crash the program, and 10,000 parentheses cost it 3.8 GB.
#include <gtest/gtest.h>

#include "core/conexao/LimitesComando.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/FormasComando.h"

namespace {

using testsupport::ComandoDeForma;
using testsupport::FormaComando;

struct Forma {
  const char *nome;
  FormaComando forma;
  int limite;        // the default bound of this shape
  const char *chave;  // the installation key the message names
  const char *figura; // the statement's figure, just over, as the message writes it
};

const Forma kFormas[] = {
    {"termos AND", FormaComando::Termos, 2000, "LIMITE_SQL_TERMOS", "2.001"},
    {"parênteses", FormaComando::Parenteses, 200, "LIMITE_SQL_PROFUNDIDADE", "201"},
    {"CASE aninhados", FormaComando::Case, 200, "LIMITE_SQL_PROFUNDIDADE", "201"},
    {"subconsultas", FormaComando::Subconsultas, 64, "LIMITE_SQL_SUBCONSULTAS", "65"},
    {"tamanho", FormaComando::Tamanho, 1024 * 1024, "LIMITE_SQL_TAMANHO", "1.048.577"},
};

TEST_F(ConexaoBanco, ComandoNoLimiteRodaAlemDoLimiteNaoChegaAoMotor) {
  for (const Forma &f : kFormas) {
    SCOPED_TRACE(f.nome);
    dm.cdsAux.SetCommandText(ComandoDeForma(f.forma, f.limite));
    ASSERT_NO_THROW(dm.AbreSomenteLeitura(dm.cdsAux));
    EXPECT_EQ(dm.cdsAux.RecordCount(), 1);
    EXPECT_EQ(dm.cdsAux.Fields(0).AsInteger(), 1);
    dm.cdsAux.Close();

    dm.cdsAux.SetCommandText(ComandoDeForma(f.forma, f.limite + 1));
    try {
      dm.AbreSomenteLeitura(dm.cdsAux);
      ADD_FAILURE() << "o comando além do limite chegou ao motor";
    } catch (const LimitesComando::EComandoExcedeLimite &e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(f.chave))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QStringLiteral(" é %1 e o limite é ").arg(QLatin1String(f.figura))))
          << e.Message().toStdString();
    }
    EXPECT_FALSE(dm.cdsAux.Active());
    EXPECT_FALSE(dm.ConexaoConsulta().InTransaction());
  }
  // What the file did to the engine (a segmentation fault) is now a refusal, and the
  // connection serves the next query.
  dm.cdsAux.SetCommandText(ComandoDeForma(FormaComando::Termos, 40000));
  EXPECT_THROW(dm.AbreSomenteLeitura(dm.cdsAux), LimitesComando::EComandoExcedeLimite);
  dm.cdsAux.SetCommandText(ComandoDeForma(FormaComando::Parenteses, 10000));
  EXPECT_THROW(dm.AbreSomenteLeitura(dm.cdsAux), LimitesComando::EComandoExcedeLimite);
  dm.cdsAux.SetCommandText(QStringLiteral("select 2 from RDB$DATABASE"));
  dm.AbreSomenteLeitura(dm.cdsAux);
  EXPECT_EQ(dm.cdsAux.Fields(0).AsInteger(), 2);
}

// Each bound is an installation value; one that is not a whole number above 0 keeps the default.
TEST(LimitesComando, ValoresDaInstalacao) {
  struct Caso {
    const char *valor;
    int termos;
  } casos[] = {{"10", 10}, {" 15 ", 15}, {"0", 2000}, {"-3", 2000}, {"dez", 2000}, {"", 2000},
               {"99999999999", 2000}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.valor);
    qputenv("QELVADI_LIMITE_SQL_TERMOS", c.valor);
    const LimitesComando::TLimites l = LimitesComando::DaInstalacao();
    EXPECT_EQ(l.Termos, c.termos);
    EXPECT_TRUE(LimitesComando::Excede(ComandoDeForma(FormaComando::Termos, c.termos), l).isEmpty());
    EXPECT_FALSE(LimitesComando::Excede(ComandoDeForma(FormaComando::Termos, c.termos + 1), l).isEmpty());
  }
  qunsetenv("QELVADI_LIMITE_SQL_TERMOS");
  qputenv("QELVADI_LIMITE_SQL_TAMANHO", "100");
  qputenv("QELVADI_LIMITE_SQL_PROFUNDIDADE", "3");
  qputenv("QELVADI_LIMITE_SQL_SUBCONSULTAS", "1");
  const LimitesComando::TLimites l = LimitesComando::DaInstalacao();
  EXPECT_EQ(l.Tamanho, 100);
  EXPECT_EQ(l.Profundidade, 3);
  EXPECT_EQ(l.Subconsultas, 1);
  qunsetenv("QELVADI_LIMITE_SQL_TAMANHO");
  qunsetenv("QELVADI_LIMITE_SQL_PROFUNDIDADE");
  qunsetenv("QELVADI_LIMITE_SQL_SUBCONSULTAS");
  // The first bound passed is the one named.
  EXPECT_TRUE(LimitesComando::Excede(ComandoDeForma(FormaComando::Subconsultas, 2), l).contains("SUBCONSULTAS"));
  EXPECT_TRUE(LimitesComando::Excede(ComandoDeForma(FormaComando::Parenteses, 4), l).contains("PROFUNDIDADE"));
  EXPECT_TRUE(LimitesComando::Excede(ComandoDeForma(FormaComando::Tamanho, 101), l).contains("TAMANHO"));
}

}  // namespace

// The first value of a query and the reader of the parameter tables, on a real database: every
// reading of a value, no row and a null kept apart, the dataset's hook run or not, the caller's
// connection and transaction, bound parameters, and names that may not reach the statement.
#include <gtest/gtest.h>

#include <QScopeGuard>

#include "core/conexao/ConsultaValor.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/TabelaParametro.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"

using namespace UConsultaValor;

namespace {

// Company 2 has digits for a name so that a text column can also be read as a number. Company 9 is
// left out on purpose: the tests below use it wherever they need a query that finds no row.
class PrimeiroValorBanco : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Matriz')"));
    Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (2, '42')"));
    // The dataset is built with a name alone, so it needs a connection before the first open.
    // Sharing the fixture's connection is what lets the transaction test below read an uncommitted
    // row through ds.
    ds.SQLConnection = &dm.SQLConnection;
  }
  TSQLDataSet ds{QStringLiteral("sdsTeste")};
};

}  // namespace

TEST_F(PrimeiroValorBanco, CadaLeituraComSemLinhaENuloSeparados) {
  const struct {
    const char *nome;
    const char *comando;
    int empresa;
    bool linha, nulo;
    // The fallbacks "?" and -1 differ from every real value in the table, so a count of 0 cannot
    // be mistaken for a missing value.
    const char *texto;  // Texto("?")
    int inteiro;        // Inteiro(-1)
    double numero;      // Numero(-1)
  } casos[] = {
      {"inteiro", "select EMPRESA from GER_EMPRESA where EMPRESA = :E", 1, true, false, "1", 1, 1},
      {"texto numerico", "select NOME from GER_EMPRESA where EMPRESA = :E", 2, true, false, "42", 42, 42},
      {"sem linha", "select NOME from GER_EMPRESA where EMPRESA = :E", 9, false, true, "?", -1, -1},
      {"nulo", "select cast(null as integer) from GER_EMPRESA where EMPRESA = :E", 1, true, true, "?", -1, -1},
      {"decimal", "select cast(2.5 as double precision) from GER_EMPRESA where EMPRESA = :E", 1, true, false, "2,5", 3,
       2.5},
      {"contagem sem linhas", "select count(*) from GER_EMPRESA where EMPRESA = :E", 9, true, false, "0", 0, 0},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    // The same answers on a dataset (no hook here) and on the connection as written.
    const TValor porDataSet = Primeiro(ds, QString::fromUtf8(c.comando), {{"E", c.empresa}});
    const TValor porConexao = Primeiro(dm.SQLConnection, QString::fromUtf8(c.comando), {{"E", c.empresa}});
    for (const TValor *v : {&porDataSet, &porConexao}) {
      // No row and a null both answer true to Nulo; TemLinha is what tells them apart, false for
      // company 9 and true for the null cast. A count over no rows is neither, since it still
      // returns one row holding 0.
      EXPECT_EQ(v->TemLinha(), c.linha);
      EXPECT_EQ(v->Nulo(), c.nulo);
      EXPECT_EQ(v->Valor().isValid(), !c.nulo);
      // The decimal case pins the format: 2.5 reads as "2,5", with a comma.
      EXPECT_EQ(v->Texto(QStringLiteral("?")), QString::fromUtf8(c.texto));
      // 2.5 reads as 3, so a half is not cut off, nor rounded to the even 2.
      EXPECT_EQ(v->Inteiro(-1), c.inteiro);
      EXPECT_DOUBLE_EQ(v->Numero(-1), c.numero);
    }
    // Each read leaves the dataset closed, so the next case can give it another command.
    EXPECT_FALSE(ds.Active());
  }
  // The one-call forms.
  EXPECT_EQ(PrimeiroTexto(ds, QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = 1")), "Matriz");
  // The empty braces stand for "no parameters"; they are needed to reach the fallback argument
  // after them.
  EXPECT_EQ(PrimeiroInteiro(ds, QStringLiteral("select EMPRESA from GER_EMPRESA where EMPRESA = 9"), {}, -1), -1);
  EXPECT_DOUBLE_EQ(PrimeiroNumero(dm.SQLConnection, QStringLiteral("select 1.25 from DUAL")), 1.25);
  EXPECT_EQ(PrimeiroValor(ds, QStringLiteral("select EMPRESA from GER_EMPRESA where EMPRESA = 9")), QVariant());
}

TEST_F(PrimeiroValorBanco, LeituraRecusadaOuValorExigidoLevantam) {
  const TValor nome = Primeiro(ds, QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = 1"));
  EXPECT_EQ(nome.Texto(), "Matriz");  // the text reading stays usable
  // A fallback covers a missing value, not an unreadable one: "Matriz" throws here, while "42" in
  // the test above reads as 42.
  EXPECT_THROW(nome.Inteiro(), data::DataError);
  EXPECT_THROW(nome.Numero(), data::DataError);
  EXPECT_EQ(nome.Exige(QStringLiteral("sem nome")).Texto(), "Matriz");
  // One statement finds no row and the other finds a null; Exige refuses both with the same text,
  // before Inteiro is reached.
  for (const char *sql : {"select NOME from GER_EMPRESA where EMPRESA = 9", "select cast(null as integer) from DUAL"}) {
    try {
      Primeiro(dm.SQLConnection, QString::fromLatin1(sql)).Exige(QStringLiteral("Empresa não cadastrada")).Inteiro();
      // Without this line, a call that stopped throwing would skip the catch and the test would
      // still pass.
      ADD_FAILURE() << sql;
    } catch (const data::DataError &e) {
      EXPECT_EQ(data::ErrorText(e), QStringLiteral("Empresa não cadastrada"));
    }
  }
  // A database failure reaches the caller, and the dataset is closed all the same.
  EXPECT_THROW(Primeiro(ds, QStringLiteral("select X from NAO_EXISTE")), data::DatabaseError);
  EXPECT_FALSE(ds.Active());
  EXPECT_THROW(Primeiro(dm.SQLConnection, QStringLiteral("select X from NAO_EXISTE")), data::DatabaseError);
  // A parameter the statement does not have is the caller's fault, not a silent null.
  EXPECT_THROW(Primeiro(ds, QStringLiteral("select 1 from DUAL"), {{"E", 1}}), data::DataError);
}

TEST_F(PrimeiroValorBanco, ODataSetPassaPeloGanchoAConexaoNao) {
  int aberturas = 0;
  // TABELA_ADAPTADA does not exist in the database, so the statement can succeed only if the hook
  // has rewritten it. The replacement works on a copy because QString::replace changes its string
  // in place, and d.Params() is handed back so that :E keeps its value.
  ds.BeforeOpen = [&aberturas](TSQLDataSet &d) {
    ++aberturas;
    d.AdaptaComando(QString(d.CommandText()).replace(QStringLiteral("TABELA_ADAPTADA"), QStringLiteral("GER_EMPRESA")),
                    d.Params());
  };
  const QString sql = QStringLiteral("select NOME from TABELA_ADAPTADA where EMPRESA = :E");
  EXPECT_EQ(Primeiro(ds, sql, {{"E", 1}}).Texto(), "Matriz");
  EXPECT_EQ(aberturas, 1);
  // The connection sends the text unchanged, so the same statement fails on the unknown table.
  EXPECT_THROW(Primeiro(dm.SQLConnection, sql, {{"E", 1}}), data::DatabaseError);
}

TEST_F(PrimeiroValorBanco, LeNaConexaoENaTransacaoDoChamador) {
  dm.SQLConnection.StartTransaction();
  // The guard rolls back on any way out of the test, a thrown exception included, so company 3
  // does not outlive it.
  const auto desfaz = qScopeGuard([this] { dm.SQLConnection.Rollback(); });
  // This row is not committed: a read made on another connection or outside this transaction would
  // not find 'Filial'.
  dm.SQLConnection.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (3, 'Filial')"));
  EXPECT_EQ(
      PrimeiroTexto(dm.SQLConnection, QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = :E"), {{"E", 3}}),
      "Filial");
  EXPECT_EQ(PrimeiroTexto(ds, QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = :E"), {{"E", 3}}), "Filial");
}

TEST_F(PrimeiroValorBanco, ValoresVaoLigadosNuncaColados) {
  // A value with apostrophes and SQL in it is only a value.
  const QString nome = QStringLiteral("O'Hara'); delete from GER_EMPRESA; --");
  // The doubled apostrophes are SQL's escape, so the stored name equals nome character for
  // character and the search by :N can match it.
  Executa(QStringLiteral("update GER_EMPRESA set NOME = 'O''Hara''); delete from GER_EMPRESA; --' where EMPRESA = 1"));
  EXPECT_EQ(PrimeiroInteiro(ds, QStringLiteral("select EMPRESA from GER_EMPRESA where NOME = :N"), {{"N", nome}}), 1);
  // Both seeded companies are still there, so the delete inside the value was not run.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_EMPRESA")).toInt(), 2);
  // A typed parameter: a date-time held as a number compares as a timestamp.
  const TDateTime quando = runtime::EncodeDate(2026, 3, 10) + runtime::EncodeTime(14, 30, 0, 0);
  // The row comes back only on an exact match: 14:30 is held as the day fraction 0.6041666..., and
  // it must reach the database as that very second.
  EXPECT_EQ(PrimeiroTexto(dm.SQLConnection,
                          QStringLiteral("select 'sim' from DUAL where cast('2026-03-10 14:30:00' as timestamp) = :D"),
                          {ParamDataHora("D", quando)}),
            "sim");
}

// --- the parameter tables ---------------------------------------------------------------------

TEST(TabelaParametro, ComandoLigaEmpresaERevendaEConfereOsNomes) {
  EXPECT_EQ(UTabelaParametro::Comando(QStringLiteral("PEC_PARAMETRO"), QStringLiteral("VALOR_MEIO_TURNO")),
            "select VALOR_MEIO_TURNO from PEC_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA");
  // Column names are trimmed and joined again with ", ", and $ and digits are accepted after the
  // first letter. The extra condition is appended as given, after the two keys, so it must be SQL
  // written by the caller.
  EXPECT_EQ(UTabelaParametro::Comando(QStringLiteral("OFI_PARAMETRO"), QStringLiteral(" FABRICANTE ,X$1"),
                                      QStringLiteral("OS_GARANTIA_FABRICA = 'S'")),
            "select FABRICANTE, X$1 from OFI_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
            "OS_GARANTIA_FABRICA = 'S'");
  EXPECT_EQ(UTabelaParametro::Comando(QStringLiteral("CAC_PARAMETRO"), QStringLiteral("*")),
            "select * from CAC_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA");
  // Refused here are an alias, a semicolon, an empty table, an empty name after a trailing comma,
  // an inner space, a bracket, a leading digit, a star beside another column and a function call.
  const struct {
    const char *tabela, *colunas;
  } recusados[] = {
      {"PEC_PARAMETRO P", "A"}, {"PEC_PARAMETRO;", "A"},   {"", "A"},
      {"PEC_PARAMETRO", "A, "}, {"PEC_PARAMETRO", "A B"},  {"PEC_PARAMETRO", "A) --"},
      {"PEC_PARAMETRO", "1A"},  {"PEC_PARAMETRO", "A, *"}, {"PEC_PARAMETRO", "coalesce(A, 'N')"},
  };
  for (const auto &r : recusados) {
    SCOPED_TRACE(std::string(r.tabela) + " / " + r.colunas);
    EXPECT_THROW(UTabelaParametro::Comando(QString::fromLatin1(r.tabela), QString::fromLatin1(r.colunas)),
                 data::DataError);
  }
}

TEST_F(PrimeiroValorBanco, TabelaDeParametrosPorEmpresaERevenda) {
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_GAR_RECALL) values (1, 2, 'S')"));
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_GAR_RECALL) values (1, 3, 'N')"));
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_GAR_RECALL) values (1, 4, null)"));
  const QString t = QStringLiteral("OFI_PARAMETRO"), c = QStringLiteral("UTILIZA_GAR_RECALL");
  // Ligado is true for 'S' alone; 'N', a null and a missing row all give false. A caller that must
  // tell a missing row from a null needs Le and TemLinha, as dealerships 4 and 9 show.
  const struct {
    int revenda;
    bool ligado;
    const char *texto;  // Texto("-")
    bool linha;
  } casos[] = {{2, true, "S", true}, {3, false, "N", true}, {4, false, "-", true}, {9, false, "-", false}};
  for (const auto &k : casos) {
    SCOPED_TRACE(k.revenda);
    EXPECT_EQ(UTabelaParametro::Ligado(ds, t, c, 1, k.revenda), k.ligado);
    EXPECT_EQ(UTabelaParametro::Ligado(dm.SQLConnection, t, c, 1, k.revenda), k.ligado);
    const TValor v = UTabelaParametro::Le(ds, t, c, 1, k.revenda);
    EXPECT_EQ(v.Texto(QStringLiteral("-")), QString::fromLatin1(k.texto));
    EXPECT_EQ(v.TemLinha(), k.linha);
  }
  // Dealership 3 holds 'N', so the extra condition filters its row out and the value reads as
  // null.
  EXPECT_TRUE(UTabelaParametro::Le(ds, t, c, 1, 3, QStringLiteral("UTILIZA_GAR_RECALL = 'S'")).Nulo());

  // Unlike the one-value reads, Abre leaves ds open and returns a reference to the rows, so
  // closing it is up to the caller.
  data::ClientDataSet &linha =
      UTabelaParametro::Abre(ds, t, QStringLiteral("EMPRESA, REVENDA, UTILIZA_GAR_RECALL"), 1, 3);
  const auto fecha = qScopeGuard([this] { ds.Close(); });
  // ASSERT ends the test here if there is no row, before the field reads below; the guard still
  // closes ds.
  ASSERT_FALSE(linha.IsEmpty());
  EXPECT_EQ(linha.RecordCount(), 1);
  EXPECT_EQ(linha.FieldByName(QStringLiteral("REVENDA")).AsInteger(), 3);
  EXPECT_EQ(linha.FieldByName(QStringLiteral("UTILIZA_GAR_RECALL")).AsString(), "N");
  // This opens ds again for a pair that was not inserted, so it comes after the last use of linha.
  EXPECT_TRUE(UTabelaParametro::Abre(ds, t, QStringLiteral("*"), 2, 2).IsEmpty());
}

// A day compared with a day, as the rewriter leaves the statement for the embedded Firebird
// database (as written): the moments at 00:00:00 and 23:59:59 are on the day of a purchase at
// 09:00, the ones a second beyond are not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/rewriter/ConverteSQL.h"
#include "platform/data/Connection.h"
#include "tests/support/TestDatabase.h"

TEST(ConverteSQLFirebird, CastParaDataEhODia) {
  testsupport::TestDatabase db;
  auto &c = db.Connection();
  c.ExecuteDirect("create table MOMENTOS (ID integer, DTA timestamp)");
  const char *linhas[] = {"(1, '2025-03-10 09:00:00')", "(2, '2025-03-10 00:00:00')", "(3, '2025-03-10 23:59:59')",
                          "(4, '2025-03-11 00:00:00')", "(5, '2025-03-09 23:59:59')"};
  for (const char *l : linhas) c.ExecuteDirect(QStringLiteral("insert into MOMENTOS values ") + QString::fromLatin1(l));
  const QString sql = ZynUtils::ConverteSQLBancoDados(
      QStringLiteral("select B.ID from MOMENTOS A, MOMENTOS B where A.ID = 1 and B.ID <> 1 and "
                     "cast(A.DTA as date) = cast(B.DTA as date) order by B.ID"),
      QStringLiteral("INTERBASE"), 1, false);
  auto st = c.Prepare(sql);
  st->Execute();
  QList<int> mesmoDia;
  while (st->Fetch()) mesmoDia << st->GetInt32(0);
  EXPECT_EQ(mesmoDia, QList<int>({2, 3}));
}

// A count over a correlated subquery is 0 for a row without matches; the SQL Server rewrite turns
// the subquery into a left join on a grouped derived table, which gives no row there. The
// rewritten statement is standard SQL, so the embedded engine runs it beside the original: three
// orders with 3, 1 and no items average (3 + 1 + 0) / 3 items, their least is 0 and all three
// are counted.
TEST(ConverteSQLFirebird, ContagemSemLinhasEhZeroNaJuncao) {
  testsupport::TestDatabase db;
  auto &c = db.Connection();
  c.ExecuteDirect("create table PEDIDOS (PEDIDO integer, LOJA integer)");
  c.ExecuteDirect("create table ITENS (PEDIDO integer, ITEM integer)");
  for (const char *l : {"(1, 7)", "(2, 7)", "(3, 7)", "(4, 8)"})
    c.ExecuteDirect(QStringLiteral("insert into PEDIDOS values ") + QString::fromLatin1(l));
  for (const char *l : {"(1, 1)", "(1, 2)", "(1, 3)", "(2, 1)", "(4, 1)"})
    c.ExecuteDirect(QStringLiteral("insert into ITENS values ") + QString::fromLatin1(l));
  const auto valor = [&c](const QString &sql) {
    auto st = c.Prepare(sql);
    st->Execute();
    EXPECT_TRUE(st->Fetch()) << sql.toStdString();
    const double v = st->GetValue(0).toDouble();
    st->CloseCursor();
    return v;
  };
  const char *casos[][2] = {
      {"SELECT AVG((SELECT COUNT(I.ITEM) FROM ITENS I WHERE I.PEDIDO = P.PEDIDO)) M FROM PEDIDOS P WHERE P.LOJA = 7",
       "1"},
      {"SELECT MIN((SELECT COUNT(*) FROM ITENS I WHERE I.PEDIDO = P.PEDIDO)) M FROM PEDIDOS P WHERE P.LOJA = 7", "0"},
      {"SELECT COUNT((SELECT COUNT(I.ITEM) FROM ITENS I WHERE I.PEDIDO = P.PEDIDO)) M FROM PEDIDOS P WHERE P.LOJA = 7",
       "3"},
  };
  for (const auto &caso : casos) {
    const QString original = QString::fromLatin1(caso[0]);
    const QString sqlServer = ZynUtils::ConverteSQLBancoDados(original, QStringLiteral("SQLSERVER"), 1, false);
    ASSERT_TRUE(sqlServer.contains(QStringLiteral("left outer join"))) << sqlServer.toStdString();
    EXPECT_EQ(valor(original), QString::fromLatin1(caso[1]).toDouble()) << caso[0];
    EXPECT_EQ(valor(sqlServer), QString::fromLatin1(caso[1]).toDouble()) << sqlServer.toStdString();
  }
}

// A subquery whose value is no aggregate is one row: as written the statement fails where it finds
// two ("multiple rows in singleton select"). The SQL Server rewrite must neither repeat the outer
// rows for a key with two rows (45.90 became 91.80) nor turn that failure into a figure; a key that
// no outer row meets has no say. Three sales of 15.30 share 45.90.
TEST(ConverteSQLFirebird, SubconsultaDeUmaLinhaNaoRepeteAsLinhas) {
  testsupport::TestDatabase db;
  auto &c = db.Connection();
  c.ExecuteDirect("create table VENDAS (K integer, V numeric(15,2))");
  c.ExecuteDirect("create table TAXAS (K integer, T integer, V numeric(15,2))");
  for (const char *l : {"(1, 15.30)", "(2, 15.30)", "(3, 15.30)"})
    c.ExecuteDirect(QStringLiteral("insert into VENDAS values ") + QString::fromLatin1(l));
  // Key 1 has one rate of kind 1 (and one of kind 2), key 2 two equal ones, key 3 none; key 9,
  // which no sale has, two different ones.
  for (const char *l : {"(1, 1, 4.10)", "(1, 2, 8.00)", "(2, 1, 2.50)", "(2, 1, 2.50)", "(9, 1, 1.00)", "(9, 1, 2.00)"})
    c.ExecuteDirect(QStringLiteral("insert into TAXAS values ") + QString::fromLatin1(l));
  const auto linhas = [&c](const QString &sql, QString *erro) {
    QStringList r;
    try {
      auto st = c.Prepare(sql);
      st->Execute();
      while (st->Fetch()) r << st->GetValue(0).toString() + u'|' + st->GetValue(1).toString();
      st->CloseCursor();
    } catch (const std::exception &e) {
      *erro = data::ErrorText(e);
    }
    return r;
  };
  const auto sqlServer = [](const char *sql) {
    return ZynUtils::ConverteSQLBancoDados(QString::fromLatin1(sql), QStringLiteral("SQLSERVER"), 1, false);
  };

  const char *distinta = "SELECT SUM(A.V), MAX((SELECT DISTINCT B.V FROM TAXAS B WHERE B.K = A.K AND B.T = 1)) M "
                         "FROM VENDAS A WHERE A.K > 1";
  const char *umaTaxa = "SELECT SUM(A.V), MAX((SELECT B.V FROM TAXAS B WHERE B.K = A.K AND B.T = 1)) M "
                        "FROM VENDAS A WHERE A.K <> 2";
  for (const char *sql : {distinta, umaTaxa}) {
    QString erroOriginal, erroSqlServer;
    const QStringList original = linhas(QString::fromLatin1(sql), &erroOriginal);
    const QStringList reescrita = linhas(sqlServer(sql), &erroSqlServer);
    EXPECT_TRUE(erroOriginal.isEmpty() && erroSqlServer.isEmpty()) << erroOriginal.toStdString() << erroSqlServer.toStdString();
    EXPECT_EQ(reescrita, original) << sqlServer(sql).toStdString();
  }
  QString erro;
  EXPECT_EQ(linhas(sqlServer(distinta), &erro), QStringList({QStringLiteral("30.6|2.5")}));
  EXPECT_EQ(linhas(sqlServer(umaTaxa), &erro), QStringList({QStringLiteral("30.6|4.1")}));

  // Key 2's two rates of kind 1 in the plain subquery, with all three sales.
  const char *duas = "SELECT SUM(A.V), MAX((SELECT B.V FROM TAXAS B WHERE B.K = A.K AND B.T = 1)) M FROM VENDAS A "
                     "WHERE A.K > 0";
  QString erroOriginal, erroSqlServer;
  EXPECT_TRUE(linhas(QString::fromLatin1(duas), &erroOriginal).isEmpty());
  EXPECT_THAT(erroOriginal.toStdString(), ::testing::HasSubstr("multiple rows in singleton select"));
  const QStringList reescrita = linhas(sqlServer(duas), &erroSqlServer);
  EXPECT_TRUE(reescrita.isEmpty()) << reescrita.join(u' ').toStdString();
  EXPECT_THAT(erroSqlServer.toStdString(), ::testing::HasSubstr("divide by zero"));
}

// The single row's value when the subquery finds a NULL: as written a DISTINCT that finds a NULL
// and a value has two rows and fails, one that finds NULL twice has one; the rewrite gives the
// same figure, or fails, where the statement as written does.
TEST(ConverteSQLFirebird, SubconsultaDeUmaLinhaComNulo) {
  testsupport::TestDatabase db;
  auto &c = db.Connection();
  c.ExecuteDirect("create table VENDAS (K integer, V numeric(15,2))");
  c.ExecuteDirect("create table TAXAS (K integer, T integer, V numeric(15,2))");
  for (const char *l : {"(1, 15.30)", "(2, 15.30)", "(3, 15.30)"})
    c.ExecuteDirect(QStringLiteral("insert into VENDAS values ") + QString::fromLatin1(l));
  // Key 1: a NULL and 2.50 of kind 1; key 2: NULL twice of kind 1; key 3: NULL once of kind 1.
  // Kind 2: 4.10 for key 1, 1.10 for key 2; kind 3: 1.00 for key 1, 2.00 for key 3.
  for (const char *l : {"(1, 1, null)", "(1, 1, 2.50)", "(2, 1, null)", "(2, 1, null)", "(3, 1, null)", "(1, 2, 4.10)",
                        "(2, 2, 1.10)", "(1, 3, 1.00)", "(3, 3, 2.00)"})
    c.ExecuteDirect(QStringLiteral("insert into TAXAS values ") + QString::fromLatin1(l));
  const auto linhas = [&c](const QString &sql) {
    QStringList r;
    try {
      auto st = c.Prepare(sql);
      st->Execute();
      while (st->Fetch()) r << st->GetValue(0).toString() + u'|' + st->GetValue(1).toString();
      st->CloseCursor();
    } catch (const std::exception &) {
      r << QStringLiteral("falha");
    }
    return r;
  };
  const char *casos[][2] = {
      {"SELECT SUM(A.V), MAX((SELECT DISTINCT B.V FROM TAXAS B WHERE B.K = A.K AND B.T = 1)) M FROM VENDAS A "
       "WHERE A.K = 1",
       "falha"},
      {"SELECT SUM(A.V), MAX((SELECT DISTINCT B.V FROM TAXAS B WHERE B.K = A.K AND B.T = 1)) M FROM VENDAS A "
       "WHERE A.K > 1",
       "30.6|"},
      {"SELECT SUM(A.V), MAX((SELECT B.V FROM TAXAS B WHERE B.K = A.K AND B.T = 1)) M FROM VENDAS A WHERE A.K > 1",
       "falha"},
      {"SELECT SUM(A.V), MAX((SELECT B.V FROM TAXAS B WHERE B.K = A.K AND B.T = 1)) M FROM VENDAS A WHERE A.K = 3",
       "15.3|"},
      // Two subqueries of one row each, each on its own derived table: neither repeats the sales.
      {"SELECT SUM(A.V), MAX((SELECT B.V FROM TAXAS B WHERE B.K = A.K AND B.T = 2)) + "
       "MIN((SELECT C.V FROM TAXAS C WHERE C.K = A.K AND C.T = 3)) M FROM VENDAS A WHERE A.K > 0",
       "45.9|5.1"},
  };
  for (const auto &caso : casos) {
    const QString original = QString::fromLatin1(caso[0]);
    const QString sqlServer = ZynUtils::ConverteSQLBancoDados(original, QStringLiteral("SQLSERVER"), 1, false);
    EXPECT_EQ(linhas(original), QStringList{QString::fromLatin1(caso[1])}) << caso[0];
    EXPECT_EQ(linhas(sqlServer), QStringList{QString::fromLatin1(caso[1])}) << sqlServer.toStdString();
  }
}

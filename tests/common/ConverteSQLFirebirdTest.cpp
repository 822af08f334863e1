// A day compared with a day, as the rewriter leaves the statement for the embedded Firebird
// database (as written): the moments at 00:00:00 and 23:59:59 are on the day of a purchase at
// 09:00, the ones a second beyond are not.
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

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

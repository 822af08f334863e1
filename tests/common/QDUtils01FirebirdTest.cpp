// The INTERBASE date literals against a real embedded Firebird database: accepted beside a date
// column, read back as the same day (and moment).
#include <gtest/gtest.h>

#include "common/zynutils/QDUtils01.h"
#include "platform/data/Connection.h"
#include "tests/support/TestDatabase.h"

using runtime::EncodeDate;
using runtime::EncodeDateTime;

TEST(QDUtils01Firebird, DateLiteralsCompareWithDateColumnsAndReadBack) {
  testsupport::TestDatabase db;
  auto &c = db.Connection();
  c.ExecuteDirect("create table DATAS_LITERAIS (DIA date, MOMENTO timestamp)");
  const TDateTime momento = EncodeDateTime(2020, 12, 31, 14, 5, 9);
  c.ExecuteDirect("insert into DATAS_LITERAIS values (" + ZynUtils::DataPSql("INTERBASE", momento) +
                  ", " + ZynUtils::DataHoraPSql("INTERBASE", momento) + ")");
  auto st = c.Prepare("select DIA, MOMENTO from DATAS_LITERAIS where DIA = " +
                      ZynUtils::DataPSql("INTERBASE", momento) + " and MOMENTO >= " +
                      ZynUtils::DataHoraPSql("INTERBASE", momento) + " and DIA between " +
                      ZynUtils::DataPSql("INTERBASE", EncodeDate(2020, 12, 1)) + " and " +
                      ZynUtils::DataPSql("INTERBASE", EncodeDate(2021, 1, 1)));
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  EXPECT_EQ(st->GetDateTime(0), EncodeDate(2020, 12, 31));
  EXPECT_EQ(st->GetDateTime(1), momento);
  EXPECT_FALSE(st->Fetch());
}

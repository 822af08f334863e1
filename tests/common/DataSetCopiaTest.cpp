// ZynUtils.CopiaDataSet over the rows of a real query.

#include <gtest/gtest.h>

#include "common/zynutils/DataSetCopia.h"
#include "platform/data/Provider.h"
#include "tests/support/TestDatabase.h"

namespace {

TEST(CopiaDataSet, CopiesFieldsAndEveryRowFromTheFirst) {
  testsupport::TestDatabase db(true);
  data::Provider dsp(&db.Connection());
  data::ClientDataSet origem;
  origem.SetProvider(&dsp);
  origem.SetCommandText(QStringLiteral(
      "select EMPRESA, REVENDA, NOME_FANTASIA, UF from GER_REVENDA order by EMPRESA, REVENDA"));
  origem.Open();
  origem.Last();  // the copy starts from the first record wherever the source stands
  std::unique_ptr<data::ClientDataSet> destino;
  // Asserted rather than expected, because destino starts as a null pointer and the next lines
  // dereference it.
  ASSERT_TRUE(ZynUtils::CopiaDataSet(destino, origem));
  ASSERT_EQ(destino->FieldCount(), 4);
  EXPECT_EQ(destino->FieldByName(QStringLiteral("UF")).DataType(), data::FieldType::FixedChar);
  EXPECT_EQ(destino->FieldByName(QStringLiteral("UF")).Size(), 2);
  EXPECT_EQ(destino->RecordCount(), origem.RecordCount());
  EXPECT_GT(destino->RecordCount(), 1);
  // The copied rows count as loaded data, not as inserts still waiting to be applied.
  EXPECT_EQ(destino->ChangeCount(), 0);
  EXPECT_EQ(destino->RecNo(), 1);
  // The source was left on its last row, so it has to go back to row 1 before the two names can be
  // compared.
  origem.First();
  EXPECT_EQ(destino->FieldByName(QStringLiteral("NOME_FANTASIA")).AsString(),
            origem.FieldByName(QStringLiteral("NOME_FANTASIA")).AsString());

  origem.SetCommandText(QStringLiteral("select EMPRESA, NOME_FANTASIA from GER_REVENDA where EMPRESA = 0"));
  // Reopening runs the new command text. destino still holds the four-column copy, so finding 2
  // fields below proves that the second call replaces the old structure instead of adding to it.
  origem.Close();
  origem.Open();
  ASSERT_TRUE(ZynUtils::CopiaDataSet(destino, origem));  // an empty query: open, fields, no rows
  EXPECT_TRUE(destino->Active());
  EXPECT_EQ(destino->FieldCount(), 2);
  EXPECT_TRUE(destino->IsEmpty());

  data::ClientDataSet fechado;
  // A source that was never opened gives false, unlike the open query without rows above, which
  // gives true.
  EXPECT_FALSE(ZynUtils::CopiaDataSet(destino, fechado));
}

// Decimals go over whole: 18 digits of a NUMERIC(18,4), a half cent, 45.90 / 3 as stored.
TEST(CopiaDataSet, DecimaisExatos) {
  data::ClientDataSet origem;
  origem.FieldDefs().Add(QStringLiteral("VALOR"), data::FieldType::BCD, 4);
  origem.CreateDataSet();
  // 14 digits before the comma and 4 after it make 18, more than a double can keep, so a copy that
  // passed through a double would change the first two texts.
  const char *const valores[] = {"99999999999999,9999", "-12345678901234,5678", "0,005", "15,3"};
  for (const char *v : valores) origem.AppendRecord({QString::fromLatin1(v)});
  origem.AppendRecord({QVariant()});
  std::unique_ptr<data::ClientDataSet> destino;
  ASSERT_TRUE(ZynUtils::CopiaDataSet(destino, origem));
  ASSERT_EQ(destino->RecordCount(), 5);
  // This counts on the copy starting at its first row. Four calls to Next then leave the cursor on
  // the fifth row, the null one.
  for (const char *v : valores) {
    EXPECT_EQ(destino->FieldByName(QStringLiteral("VALOR")).AsString(), QString::fromLatin1(v));
    destino->Next();
  }
  EXPECT_TRUE(destino->FieldByName(QStringLiteral("VALOR")).IsNull());
}

}  // namespace

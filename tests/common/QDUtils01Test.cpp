#include <gtest/gtest.h>

#include "common/zynutils/QDUtils01.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/QDUtils01.h"

using namespace ZynUtils;
using runtime::EncodeDate;
using runtime::EncodeDateTime;

TEST(QDUtils01, SqlDateLiteralsPerDatabaseKind) {
  const TDateTime d = EncodeDateTime(2020, 12, 31, 14, 5, 9);
  struct Case {
    const char *banco, *data, *dataHora;
  } casos[] = {
      {"ORACLE", "TO_DATE('31/12/2020', 'DD/MM/YYYY')",
       "TO_DATE('31/12/2020 14:05:09', 'DD/MM/YYYY HH24:MI:SS')"},
      {"SQLSERVER", "CONVERT(DATETIME, '20201231', 112)",
       "CONVERT(DATETIME, '2020-12-31 14:05:09', 120)"},
      {"INTERBASE", "CAST('2020-12-31' AS DATE)", "CAST('2020-12-31 14:05:09' AS TIMESTAMP)"},
      {"DB2", "DATE('2020-12-31')", "TIMESTAMP('2020-12-31-14.05.09')"},
      {"", "DATE '2020-12-31'", "TIMESTAMP '2020-12-31 14:05:09'"},
  };
  for (const auto &c : casos) {
    EXPECT_EQ(DataPSql(c.banco, d), c.data) << c.banco;
    EXPECT_EQ(DataHoraPSql(c.banco, d), c.dataHora) << c.banco;
  }
  EXPECT_EQ(DataPSql("oracle", EncodeDate(5, 1, 2)), "TO_DATE('02/01/0005', 'DD/MM/YYYY')");
  EXPECT_THROW(DataPSql("ORACLE", std::numeric_limits<double>::quiet_NaN()), runtime::EConvertError);
}

TEST(QDUtils01, YearMonthTexts) {
  EXPECT_EQ(AmPData("200402"), EncodeDate(2004, 2, 1));
  EXPECT_EQ(DmaPAmd("17/05/2020"), 20200517);
  EXPECT_EQ(AmPMesAno(QString::number(DmaPAmd("01/03/2021"))),
            AmPMesAno(QString::number(DmaPAmd("31/03/2021"))));
  EXPECT_NE(AmPMesAno("20210301"), AmPMesAno("20210401"));
  EXPECT_EQ(AmPMesAno("202103"), "03/2021");
  EXPECT_EQ(SomaMesAnoMes("202012", 1), "202101");
  EXPECT_EQ(SomaMesAnoMes("202101", -13), "201912");
  EXPECT_EQ(SomaMesAnoMes("20201215", 2), "20210215");
  for (const char *ruim : {"", "2020", "abcdef", "202013", "000012"}) {
    EXPECT_THROW(AmPData(ruim), runtime::EConvertError) << ruim;
    EXPECT_THROW(AmPMesAno(ruim), runtime::EConvertError) << ruim;
  }
  EXPECT_THROW(SomaMesAnoMes("999912", 1), runtime::EConvertError);
  EXPECT_THROW(DmaPAmd("31/02/2020"), runtime::EConvertError);
}

TEST(QDUtils01, MonthArithmeticAndTests) {
  EXPECT_EQ(SomaMes(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29));
  EXPECT_EQ(SomaMes(EncodeDate(2024, 3, 15), -3), EncodeDate(2023, 12, 15));
  EXPECT_EQ(SomaAno(EncodeDate(2024, 2, 29), 1), EncodeDate(2025, 2, 28));
  // A third date moves by the months from the first date to the second.
  const TDateTime a = EncodeDate(2023, 11, 20), b = EncodeDate(2024, 2, 5);
  EXPECT_EQ(DifMes(a, b), 3);
  EXPECT_EQ(DifMes(b, a), -3);
  EXPECT_EQ(SomaMes(EncodeDate(2024, 6, 10), DifMes(a, b)), EncodeDate(2024, 9, 10));
  EXPECT_EQ(Ano(b), 2024);
  EXPECT_EQ(Mes(b), 2);
  EXPECT_EQ(Juliano(EncodeDate(2000, 1, 1)) % 7, 0);  // a Saturday
  EXPECT_EQ(Juliano(EncodeDate(2000, 1, 2) + 0.75) % 7, 1);
  EXPECT_EQ(UltimoDiaStr("10/02/2024"), "29/02/2024");
  EXPECT_THROW(UltimoDiaStr("x"), runtime::EConvertError);
  EXPECT_EQ(UltimoDiaTdt(EncodeDateTime(2023, 2, 10, 9, 0, 0)), EncodeDate(2023, 2, 28));
  EXPECT_EQ(PrimeiroDiaTdt(EncodeDateTime(2023, 2, 10, 9, 0, 0)), EncodeDate(2023, 2, 1));
  EXPECT_TRUE(IsDate("29/02/2024"));
  EXPECT_FALSE(IsDate("29/02/2023"));
  EXPECT_FALSE(IsDate("  /  /    "));
  EXPECT_TRUE(IsNumber("0341"));
  EXPECT_TRUE(IsNumber("-1,5"));
  EXPECT_FALSE(IsNumber("12a"));
  EXPECT_FALSE(IsNumber(""));
  EXPECT_EQ(NumStr("f(a(b)) ; 'x'", '('), 2);
  EXPECT_EQ(NumStr("'a''b'", 39), 4);
  EXPECT_EQ(RetiraStrings(".", "1.234.567"), "1234567");
  EXPECT_EQ(RetiraStrings("", "abc"), "abc");
}

class QDUtils01Cipher : public ::testing::Test {
 protected:
  void SetUp() override { siblings::SetQDUtils01CipherSecret("segredo da instalação de teste"); }
  void TearDown() override { siblings::SetQDUtils01(nullptr); }
};

TEST_F(QDUtils01Cipher, DeterministicAndReversible) {
  for (const QString &t : {QString("senha123"), QString("Ação ç €"), QString(1000, u'x'),
                           QString(" "), QString()}) {
    const QString c = Cript(t);
    EXPECT_EQ(c, Cript(t));
    EXPECT_EQ(DeCript(c), t);
    if (!t.isEmpty()) {
      EXPECT_NE(c, t);
      EXPECT_FALSE(c.contains(u'\n'));
    }
  }
  EXPECT_NE(Cript("senha1"), Cript("senha2"));
}

TEST_F(QDUtils01Cipher, RefusesForeignOrDamagedTextAndAMissingKey) {
  const QString c = Cript("senha123");
  QString damaged = c;
  damaged[3] = damaged[3] == u'A' ? u'B' : u'A';
  EXPECT_THROW(DeCript(damaged), runtime::Exception);
  EXPECT_THROW(DeCript("não é base64!"), runtime::Exception);
  EXPECT_THROW(DeCript("YWJj"), runtime::Exception);
  siblings::SetQDUtils01CipherSecret("outra chave");
  EXPECT_NE(Cript("senha123"), c);
  EXPECT_THROW(DeCript(c), runtime::Exception);
  siblings::SetQDUtils01CipherSecret(QByteArray());
  try {
    Cript("senha123");
    FAIL();
  } catch (const runtime::Exception &e) {
    EXPECT_TRUE(e.Message().contains("Chave de criptografia não configurada"));
  }
}

TEST(QDUtils01, WrappersReachTheInstalledLibrary) {
  struct Dupla : siblings::DefaultQDUtils01 {
    QString DataPSql(const QString &banco, TDateTime) override { return "dupla:" + banco; }
  };
  siblings::SetQDUtils01(std::make_unique<Dupla>());
  EXPECT_EQ(DataPSql("ORACLE", 0), "dupla:ORACLE");
  siblings::SetQDUtils01(nullptr);
  EXPECT_EQ(DataPSql("INTERBASE", 1), "CAST('1899-12-31' AS DATE)");
}

/*
 * Checks the ISO date texts, whose offset follows the time zone set beforehand, and Base64 in both
 * directions.
 */
#include "common/json/DataSetJSON.h"
#include "platform/runtime/DateTime.h"
#include "tests/support/FusoHorario.h"

#include <gtest/gtest.h>

using namespace ZynUtils;

TEST(JsonConversoes, DatesAndDateTimesAsIso) {
  FusoHorario fuso("America/Sao_Paulo");
  const TDateTime t = runtime::EncodeDateTime(2020, 5, 17, 10, 20, 30, 0);
  EXPECT_EQ(DataParaISO(t), QStringLiteral("2020-05-17"));
  EXPECT_EQ(DataHoraParaISO(t), QStringLiteral("2020-05-17T10:20:30.000-03:00"));
  EXPECT_EQ(DataHoraParaISO(runtime::EncodeDateTime(2018, 1, 10, 8, 0, 0, 5)),
            QStringLiteral("2018-01-10T08:00:00.005-02:00"));  // summer time then
  // The same value keeps its wall time of 10:20:30 and only the offset changes: it is read as
  // local time, not converted.
  FusoHorario utc("UTC");
  EXPECT_EQ(DataHoraParaISO(t), QStringLiteral("2020-05-17T10:20:30.000+00:00"));
}

TEST(JsonConversoes, Base64InLinesOf76) {
  EXPECT_EQ(CodificaBase64(QString()), QString());
  EXPECT_EQ(CodificaBase64(QStringLiteral("Ação")), QStringLiteral("QcOnw6Nv"));
  const QByteArray bytes(100, '\xFF');
  const QByteArray b64 = BytesParaBase64(bytes);
  const QList<QByteArray> linhas = b64.split('\n');
  ASSERT_EQ(linhas.size(), 2);
  EXPECT_EQ(linhas[0], QByteArray(76, '/') + "\r");
  // 100 bytes make 34 groups of 4, so 136 characters: 76 on the first line and 60 here, with no
  // final line break.
  EXPECT_EQ(linhas[1].size(), 136 - 76);
  EXPECT_EQ(DecodificaBase64(b64), bytes);
  EXPECT_EQ(DecodificaBase64("QcOn\r\nw6Nv"), QByteArray("A\xC3\xA7\xC3\xA3o"));
}

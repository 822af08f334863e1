/*
 * Checks date reading and weekday names, calendar arithmetic, and the painting of alternate rows.
 * Expected dates are built with EncodeDate or EncodeDateTime and compared exactly, time of day
 * included. The painting is checked by reading a pixel back from a small image.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "common/QuorUtilsComponentes.h"
#include "common/zynutils/Datas.h"
#include "common/zynutils/QDUtils01.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/QDUtils01.h"

using namespace ZynUtils;
using runtime::EncodeDate;
using runtime::EncodeDateTime;

TEST(ZynUtilsDatas, XmlDateTimeAndWeekdays) {
  EXPECT_EQ(ConverteDataHoraXML("2020-05-17T10:20:30", "yyyy/mm/dd hh:nn:ss"),
            EncodeDateTime(2020, 5, 17, 10, 20, 30));
  EXPECT_EQ(ConverteDataHoraXML("2020-05-17t10:20", "yyyy/mm/dd hh:nn:ss"),
            EncodeDateTime(2020, 5, 17, 10, 20, 0));
  // Unreadable text gives the current time, so the result must fall between two readings of the
  // clock.
  const TDateTime antes = runtime::Now();
  const TDateTime lido = ConverteDataHoraXML("lixo", "yyyy/mm/dd hh:nn:ss");
  EXPECT_GE(lido, antes);
  EXPECT_LE(lido, runtime::Now());
  // The process settings are left as they were.
  EXPECT_EQ(runtime::DateToStr(EncodeDate(2020, 5, 17)), "17/05/2020");

  // The first argument picks the language: 1 gives Portuguese names, 2 Spanish, and 3 an empty
  // text.
  EXPECT_EQ(DiaDaSemana(1, EncodeDate(2000, 1, 2)), "Domingo");
  // The fraction 0.9 is a late hour of the same Tuesday and must not round up to Wednesday.
  EXPECT_EQ(DiaDaSemana(1, EncodeDate(2000, 1, 4) + 0.9), "Terça");
  EXPECT_EQ(DiaDaSemana(2, EncodeDate(2000, 1, 5)), "Miércoles");
  EXPECT_EQ(DiaDaSemana(2, EncodeDate(2000, 1, 1)), "Sábado");
  // TDateTime counts days from 30/12/1899, so this date is day -1 and covers negative day numbers.
  EXPECT_EQ(DiaDaSemana(1, EncodeDate(1899, 12, 29)), "Sexta");
  EXPECT_EQ(DiaDaSemana(3, EncodeDate(2000, 1, 2)), "");
  EXPECT_EQ(PrimeiroDiaMes(EncodeDateTime(2024, 2, 17, 8, 0, 0)), EncodeDate(2024, 2, 1));
}

TEST(QuorUtilsComponentes, CalendarHelpers) {
  using namespace QuorUtilsComponentes;
  EXPECT_TRUE(AnoBissexto(2000));
  EXPECT_FALSE(AnoBissexto(1900));
  EXPECT_TRUE(AnoBissexto(2024));
  EXPECT_EQ(DiasNoMes(2, 2024), 29);
  EXPECT_EQ(DiasNoMes(2, 2023), 28);
  EXPECT_EQ(DiasNoMes(13, 2023), 0);
  // The rule depends on direction. Going back, a month's last day lands on the target's last day:
  // 30/04 less one month is 31/03. Going forward, the day number is kept and cut only if the
  // target month is shorter: 30/04 gives 30/05, but 30/01 gives 29/02.
  struct Case {
    int meses;
    TDateTime de, para;
  } casos[] = {
      {-1, EncodeDate(2024, 3, 31), EncodeDate(2024, 2, 29)},
      // Only a month's last day goes back to the target month's last day.
      {-2, EncodeDate(2024, 5, 30), EncodeDate(2024, 3, 30)},
      {-2, EncodeDate(2024, 5, 31), EncodeDate(2024, 3, 31)},
      {-1, EncodeDate(2024, 4, 30), EncodeDate(2024, 3, 31)},
      {-1, EncodeDate(2024, 2, 28), EncodeDate(2024, 1, 28)},
      {-1, EncodeDate(2024, 2, 29), EncodeDate(2024, 1, 31)},
      {-12, EncodeDate(2024, 2, 28), EncodeDate(2023, 2, 28)},
      {-12, EncodeDate(2024, 2, 29), EncodeDate(2023, 2, 28)},
      {-1, EncodeDate(2024, 1, 30), EncodeDate(2023, 12, 30)},
      {-12, EncodeDate(2025, 2, 28), EncodeDate(2024, 2, 29)},
      {1, EncodeDate(2024, 1, 31), EncodeDate(2024, 2, 29)},
      {1, EncodeDate(2024, 1, 30), EncodeDate(2024, 2, 29)},
      {1, EncodeDate(2024, 4, 30), EncodeDate(2024, 5, 30)},
      {13, EncodeDate(2024, 12, 15), EncodeDate(2026, 1, 15)},
      {-13, EncodeDate(2024, 1, 15), EncodeDate(2022, 12, 15)},
      {-1, EncodeDate(2024, 4, 15), EncodeDate(2024, 3, 15)},
  };
  for (const auto &c : casos)
    EXPECT_EQ(AdicionaMeses(c.meses, c.de), c.para) << c.meses << " " << c.de;
  // Years follow the same backward rule: the last day of February 2025 becomes the 29th in 2024.
  EXPECT_EQ(AdicionaAnos(-1, EncodeDate(2025, 2, 28)), EncodeDate(2024, 2, 29));
  EXPECT_EQ(AdicionaMeses(1, EncodeDateTime(2024, 1, 31, 13, 30, 0)),
            EncodeDateTime(2024, 2, 29, 13, 30, 0));
  // The result would fall in year 10000, past the last year a TDateTime can hold.
  EXPECT_THROW(AdicionaMeses(1, EncodeDate(9999, 12, 1)), runtime::EConvertError);
  EXPECT_EQ(AnoDaData(EncodeDate(2024, 1, 1)), 2024);
  // Years below 100 are read as two digits: 50 becomes 1950 and 49 becomes 2049.
  EXPECT_EQ(AnoDaData(EncodeDate(50, 1, 1)), 1950);
  EXPECT_EQ(AnoDaData(EncodeDate(49, 1, 1)), 2049);
  EXPECT_EQ(ContaCaractere("a;b;c", u';'), 2);
  EXPECT_EQ(QuorUtilsComponentes::RemoveAcentos("Ação"), "Acao");
}

TEST(QuorUtilsComponentes, ZebraPaintsEvenRowsThatAreNotSelected) {
  QImage img(4, 4, QImage::Format_RGB32);
  // Each call starts from a white image, so a pixel still white proves that nothing was painted.
  // The painter is destroyed on return, before the image is read.
  auto paint = [&](int recNo, bool selected) {
    img.fill(Qt::white);
    QPainter p(&img);
    return QuorUtilsComponentes::PintaZebra(recNo, selected, p, QRect(0, 0, 4, 4));
  };
  EXPECT_TRUE(paint(2, false));
  EXPECT_EQ(img.pixelColor(1, 1), QColor(0xDF, 0xEF, 0xFF));
  // Packs the colour with red in the low byte and blue in the high one: DF, EF, FF becomes
  // 0xFFEFDF, which is 16773087.
  EXPECT_EQ(QuorUtilsComponentes::CorZebra().red() | QuorUtilsComponentes::CorZebra().green() << 8 |
                QuorUtilsComponentes::CorZebra().blue() << 16,
            16773087);
  EXPECT_FALSE(paint(3, false));
  EXPECT_FALSE(paint(2, true));
  EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::white));
}

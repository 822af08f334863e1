/*
 * Checks the runtime's date functions, where a date and time is one double: whole days counted
 * from 30/12/1899, with the time of day as the fraction. Each test works on its own values and
 * shares no state with the others. Results are compared exactly, without a tolerance, so an
 * encoder must give the very double that the literal or the other encoder call gives. Several
 * cases sit where plain arithmetic on the double goes wrong: before day 0, at a rounding to
 * midnight and at the ends of the calendar.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QDateTime>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

using namespace runtime;

TEST(RuntimeDateTime, EncodesDaysSinceTheEpochOfThePlatform) {
  struct Case {
    int y, m, d;
    double value;
  } cases[] = {{1899, 12, 30, 0}, {1899, 12, 31, 1},     {1900, 1, 1, 2},  {1899, 12, 29, -1},
               {2000, 1, 2, 36527}, {2020, 12, 31, 44196}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}};
  for (const auto &c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DecodeDate(c.value, y, m, d);
    // Packing the parts as yyyymmdd compares them in one check: 2020, 12, 31 becomes 20201231.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.value;
  }
}

// Every day from 01/01/0001 to 31/12/9999, counted month by month the calendar's way, reads back
// as the date it was made from, and the days before and after the range read as no date.
TEST(RuntimeDateTime, EveryDayOfTheRangeDecodesToItsDate) {
  double esperado = -693593;  // 01/01/0001
  int erros = 0;
  // The failure limit is tested only between years, so a year in which decoding breaks is still
  // walked to its end.
  for (int y = 1; y <= 9999 && erros < 5; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= DaysInAMonth(y, m); ++d, ++esperado) {
        int yy, mm, dd;
        DecodeDate(esperado, yy, mm, dd);
        if (yy != y || mm != m || dd != d) {
          ADD_FAILURE() << esperado << ": " << yy << "-" << mm << "-" << dd << ", expected " << y << "-" << m << "-" << d;
          ++erros;
        }
      }
  // The counter ends one past 31/12/9999 (2958465), which also proves that DaysInAMonth added up
  // to the right number of days.
  EXPECT_EQ(esperado, 2958466);
  for (const double fora : {-693594.0, 2958466.0}) {
    // Starting at -1 shows that DecodeDate writes the zeros itself: untouched parts would give
    // -10101.
    int y = -1, m = -1, d = -1;
    DecodeDate(fora, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 0) << fora;
  }
}

// The rounding of a time to its unit answers what std::llround answers: halves, the double just
// below a half, the ends of the range it takes itself and values past them.
TEST(RuntimeDateTime, RoundHalfAwayIsLlround) {
  // 0.49999999999999994 plus 0.5 rounds to 1 in a double, so adding a half and truncating would
  // answer 1 instead of 0. From 4503599627370496 (2^52) up, doubles have no fraction left.
  const double valores[] = {0.0, -0.0, 0.5, 1.5, 2.5, 0.49999999999999994, 0.5000000000000001, 86399999.5,
                            86399999.49999999, 863999999.5, 4503599627370495.5, 4503599627370496.0,
                            9007199254740993.0, -0.5, -2.5, 1e18, 45.9 / 3 * 86400000, 0.1 * 86400000};
  for (const double v : valores) EXPECT_EQ(RoundHalfAway(v), std::llround(v)) << v;
  for (double v = 0.25; v < 864000000; v = v * 1.7 + 0.5) {
    EXPECT_EQ(RoundHalfAway(v), std::llround(v)) << v;
    EXPECT_EQ(RoundHalfAway(std::nextafter(v, 0.0)), std::llround(std::nextafter(v, 0.0))) << v;
  }
}

TEST(RuntimeDateTime, RejectsDatesAndTimesThatDoNotExist) {
  TDateTime v = 7;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, v));
  EXPECT_TRUE(TryEncodeDate(2024, 2, 29, v));
  // 1900 divides by 100 but not by 400, so it is no leap year.
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, v));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
  EXPECT_FALSE(TryEncodeDate(2020, 13, 1, v));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, v));
  EXPECT_THROW(EncodeDate(2021, 4, 31), EConvertError);
  EXPECT_THROW(EncodeTime(10, 60, 0), EConvertError);
  int y, m, d;
  DecodeDate(1e300, y, m, d);
  EXPECT_EQ(y + m + d, 0);
  // NaN compares false with every bound, so a check that only looks for values outside the range
  // would let it through.
  DecodeDate(std::numeric_limits<double>::quiet_NaN(), y, m, d);
  EXPECT_EQ(y + m + d, 0);
}

TEST(RuntimeDateTime, NegativeValuesKeepTheTimeAsAnAbsoluteFraction) {
  // -1.25 is 29/12/1899 06:00: the integer part counts back, the fraction adds forward.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
  int y, mo, d, h, n, s, z;
  DecodeDateTime(-1.25, y, mo, d, h, n, s, z);
  EXPECT_EQ(QString::asprintf("%04d-%02d-%02d %02d:%02d", y, mo, d, h, n), "1899-12-29 06:00");
  EXPECT_EQ(DayOfWeek(-1.25), 6);  // Friday
  // The day is cut toward zero; a floor would give -2, the day before.
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
  // Arithmetic follows real time across 30/12/1899.
  EXPECT_EQ(IncHour(-1.25, 24), 0.25);
  // Plain subtraction would give -0.75, which reads as 30/12/1899 18:00.
  EXPECT_EQ(IncHour(0.25, -24), -1.25);
  // From 29/12 06:00 to 30/12 12:00 is 30 hours; subtracting the doubles would give 1.75 days, or
  // 42 hours.
  EXPECT_EQ(HoursBetween(-1.25, 0.5), 30);
  EXPECT_EQ(IncMonth(-1.25, -1), EncodeDateTime(1899, 11, 29, 6, 0, 0));
}

TEST(RuntimeDateTime, TimeRoundsToTheMillisecondAndCarriesIntoTheNextDay) {
  int h, n, s, z;
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, z);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + z, 235959999);
  // This is 0.2 ms before the end of day 10, which rounds to a full day: the time must read 00:00
  // and the date must move to day 11 with it.
  TDateTime almostMidnight = 10 + (MSecsPerDay - 0.2) / MSecsPerDay;
  DecodeTime(almostMidnight, h, n, s, z);
  EXPECT_EQ(h + n + s + z, 0);
  EXPECT_EQ(DayOf(almostMidnight), DayOf(11));
}

TEST(RuntimeDateTime, MonthArithmeticClampsTheDayAndKeepsTheTime) {
  const TDateTime t = EncodeTime(13, 45, 0);
  EXPECT_EQ(IncMonth(EncodeDate(2020, 1, 31) + t, 1), EncodeDate(2020, 2, 29) + t);
  EXPECT_EQ(IncMonth(EncodeDate(2020, 3, 31), -1), EncodeDate(2020, 2, 29));
  EXPECT_EQ(IncMonth(EncodeDate(2020, 11, 15), 14), EncodeDate(2022, 1, 15));
  // Going back past January needs a year division that rounds down: January minus 13 months is
  // December two years earlier.
  EXPECT_EQ(IncMonth(EncodeDate(2020, 1, 15), -13), EncodeDate(2018, 12, 15));
  EXPECT_EQ(IncYear(EncodeDate(2024, 2, 29), 1), EncodeDate(2025, 2, 28));
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

TEST(RuntimeDateTime, PartsAndBoundsOfPeriods) {
  const TDateTime v = EncodeDateTime(2024, 2, 10, 8, 30, 15, 250);
  EXPECT_EQ(DayOfWeek(EncodeDate(2000, 1, 2)), 1);  // Sunday
  EXPECT_EQ(DayOfTheWeek(EncodeDate(2000, 1, 2)), 7);
  EXPECT_EQ(DayOfTheYear(v), 41);
  EXPECT_EQ(StartOfTheMonth(v), EncodeDate(2024, 2, 1));
  EXPECT_EQ(EndOfTheMonth(v), EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
  EXPECT_EQ(StartOfTheYear(v), EncodeDate(2024, 1, 1));
  EXPECT_EQ(EndOfTheDay(v), EncodeDateTime(2024, 2, 10, 23, 59, 59, 999));
  // Only 19 full days fit between 10/02 08:30 and 01/03 00:00, though the dates are 20 apart; the
  // later date comes first and the count is still positive.
  EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 1), v), 19);
  EXPECT_EQ(MilliSecondOf(v), 250);
  EXPECT_TRUE(SameDate(v, EncodeDate(2024, 2, 10)));
  EXPECT_EQ(CompareDate(v, EncodeDate(2024, 2, 11)), -1);
  EXPECT_EQ(FromQDateTime(ToQDateTime(v)), v);
  // Before day 0 the time still counts forward from the day's start: 29/12/1899 06:00 is -1.25.
  EXPECT_EQ(FromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
  EXPECT_EQ(FromQTime(QTime(18, 0)), 0.75);
  // A null QTime reads as 0, the same value as midnight.
  EXPECT_EQ(FromQTime(QTime()), 0);
}

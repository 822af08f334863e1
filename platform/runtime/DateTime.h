#pragma once
// The platform's date-time: days since 30/12/1899 as a double; the fraction is the time of day.
// Every layer stores and passes dates this way, so values compare and round-trip exactly as the
// system's own did. Before 30/12/1899 the integer part counts back and the fraction still adds
// time forwards in absolute value (-1.25 is 29/12/1899 06:00), as the platform treats them.

#include <QtGlobal>
#include <cmath>
#include <cstdint>

class QDate;
class QDateTime;
class QTime;

namespace runtime {
using TDateTime = double;  // days since 30/12/1899; fraction = time of day

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = 24 * 60;
constexpr int SecsPerDay = 24 * 60 * 60;
constexpr qint64 MSecsPerDay = 24LL * 60 * 60 * 1000;
constexpr double OneMillisecond = 1.0 / MSecsPerDay;

// std::llround(x): the nearest whole number, halves away from zero. The times of day rounded to
// their unit (x from 0 up to a day's milliseconds) take two conversions and a comparison in place
// of a call: below 2^52 the truncated value is exact and so is what x has past it. Anything else
// goes to std::llround.
inline long long RoundHalfAway(double x) {
  if (!(x >= 0 && x < 4503599627370496.0)) return std::llround(x);
  const long long t = static_cast<long long>(x);
  return x - static_cast<double>(t) >= 0.5 ? t + 1 : t;
}

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);  // 0 for a month outside 1..12
int DaysInAYear(int year);

// Encoding. The plain forms raise EConvertError for a date or time that does not exist
// (year 1..9999); the Try forms answer false and leave the result untouched.
bool TryEncodeDate(int year, int month, int day, TDateTime &result);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &result);
bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec,
                       TDateTime &result);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec = 0);

// Decoding; the time is rounded to the millisecond (a value a hair below midnight carries into
// the next day). A value before 01/01/0001 or beyond 31/12/9999 decodes as 0/0/0.
void DecodeDate(TDateTime value, int &year, int &month, int &day);
void DecodeTime(TDateTime value, int &hour, int &min, int &sec, int &msec);
void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &min,
                    int &sec, int &msec);
bool IsValidDateTime(TDateTime value);  // finite and between 01/01/0001 and 31/12/9999
// A day number (the whole part of a date) as its date; 0/0/0 before 01/01/0001 or past
// 31/12/9999. Inline: writers of many dates call it for every value.
inline void DecodeDay(qint64 day, int &year, int &month, int &dayOfMonth) {
  qint64 t = day + 693594;  // days from 01/01/0001 (day 1) to 30/12/1899
  if (t <= 0 || day >= 2958466) {  // 01/01/10000 on
    year = month = dayOfMonth = 0;
    return;
  }
  // Years counted from 1 March, so that the leap day ends the year: the day of the 400-year era,
  // the year of the era, the day of that year, and the month read off it by a line (153 days each
  // five months from March), without a loop over the months. From 01/01/0001 on, t is positive,
  // and below 01/01/10000 every figure fits 32 bits without sign, whose divisions by a constant
  // are the cheapest.
  using u32 = std::uint32_t;
  const u32 z = u32(t) + 305;  // days from 01/03/0000
  const u32 era = z / 146097, doe = z - era * 146097;
  const u32 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const u32 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const u32 mp = (5 * doy + 2) / 153;
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  month = m;
  dayOfMonth = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
}

int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
int HourOf(TDateTime value);
int MinuteOf(TDateTime value);
int SecondOf(TDateTime value);
int MilliSecondOf(TDateTime value);
int DayOfWeek(TDateTime value);     // 1 = Sunday .. 7 = Saturday
int DayOfTheWeek(TDateTime value);  // 1 = Monday .. 7 = Sunday
int DayOfTheYear(TDateTime value);  // 1 = 1 January

TDateTime DateOf(TDateTime value);  // time dropped
TDateTime TimeOf(TDateTime value);  // date dropped (0 <= result < 1)
// The date of `date` with the time of day of `time`, keeping the sign convention.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
TDateTime ReplaceTime(TDateTime value, TDateTime time);
TDateTime ReplaceDate(TDateTime value, TDateTime date);

// Arithmetic on the real time line (crossing 30/12/1899 included); a shift past any
// representable moment raises EConvertError.
TDateTime IncMonth(TDateTime value, int months = 1);  // day clamped to the target month
TDateTime IncYear(TDateTime value, int years = 1);
TDateTime IncWeek(TDateTime value, int weeks = 1);
TDateTime IncDay(TDateTime value, qint64 days = 1);
TDateTime IncHour(TDateTime value, qint64 hours = 1);
TDateTime IncMinute(TDateTime value, qint64 minutes = 1);
TDateTime IncSecond(TDateTime value, qint64 seconds = 1);
TDateTime IncMilliSecond(TDateTime value, qint64 msecs = 1);

// Milliseconds since 30/12/1899 00:00 on a straight line, and back.
qint64 DateTimeToMilliseconds(TDateTime value);
TDateTime MillisecondsToDateTime(qint64 msecs);

// Whole units between two moments, whatever their order.
qint64 DaysBetween(TDateTime a, TDateTime b);
qint64 HoursBetween(TDateTime a, TDateTime b);
qint64 MinutesBetween(TDateTime a, TDateTime b);
qint64 SecondsBetween(TDateTime a, TDateTime b);
qint64 MilliSecondsBetween(TDateTime a, TDateTime b);
bool SameDate(TDateTime a, TDateTime b);
int CompareDate(TDateTime a, TDateTime b);       // -1, 0, 1 on the date only
int CompareDateTime(TDateTime a, TDateTime b);   // -1, 0, 1 to the millisecond

TDateTime StartOfTheDay(TDateTime value);
TDateTime EndOfTheDay(TDateTime value);  // 23:59:59.999
TDateTime StartOfTheMonth(TDateTime value);
TDateTime EndOfTheMonth(TDateTime value);
TDateTime StartOfTheYear(TDateTime value);
TDateTime EndOfTheYear(TDateTime value);
TDateTime StartOfAMonth(int year, int month);
TDateTime EndOfAMonth(int year, int month);

// The local clock.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Bridges to Qt's date types (local time); an invalid Qt value maps to 0.
TDateTime FromQDate(const QDate &date);
TDateTime FromQTime(const QTime &time);  // the fraction of a day
TDateTime FromQDateTime(const QDateTime &dateTime);
QDate ToQDate(TDateTime value);
QDateTime ToQDateTime(TDateTime value);

}  // namespace runtime

using TDateTime = runtime::TDateTime;

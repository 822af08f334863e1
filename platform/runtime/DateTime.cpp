/*
 * Converts between a date-time held as one double and calendar fields, milliseconds and Qt's
 * types, and does calendar arithmetic on it. Reading mostly goes through ToStamp, which splits the
 * double into a day index and whole milliseconds; DecodeDay and SplitTime then turn those into
 * fields. Writing goes back through FromStamp or ComposeDateTime, which restore the rule that
 * before day 0 the time is subtracted from the day. Shifts and differences use a straight count of
 * milliseconds, where that sign rule does not apply. The functions keep no state between calls.
 */
#include "platform/runtime/DateTime.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/runtime/Exceptions.h"

namespace runtime {
namespace {

constexpr qint64 DateDelta = 693594;  // days from 01/01/0001 (day 1) to 30/12/1899
constexpr double MinDateTime = -693593.0;  // 01/01/0001
constexpr double MaxDateTime = 2958466.0;  // 01/01/10000, exclusive

// The first row is for common years, the second for leap years. Column 0 is a filler, so a month
// from 1 to 12 indexes directly.
constexpr int kMonthDays[2][13] = {{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Division rounding down, where C++ rounds towards zero: -1 by 12 gives -1 here, not 0. The
// remainder a - q * b is then never negative for a positive b, which the callers use as a month, a
// weekday or a time of day.
qint64 FloorDiv(qint64 a, qint64 b) {
  qint64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The value split as the platform splits it: a day index (Trunc) and the milliseconds of the
// time of day taken from the absolute fraction, carried into the next day when they round up to
// a whole day.
struct Stamp {
  qint64 day = 0;   // Trunc(value); 0 = 30/12/1899
  qint64 msec = 0;  // 0 .. MSecsPerDay-1
  // While this is false, day and msec stay 0, so a caller that does not check it reads 30/12/1899
  // 00:00.
  bool valid = false;
};

// Inlined into every decoding: out of line, the call and the stamp it returns cost a date a tenth
// more.
[[gnu::always_inline]] inline Stamp ToStamp(TDateTime value) {
  Stamp s;
  // The lower bound lies a day below MinDateTime because times on 01/01/0001 run downwards, from
  // -693593 towards -693594. Refusing the rest first also keeps the cast to an integer below
  // within range.
  if (!std::isfinite(value) || value <= MinDateTime - 1 || value >= MaxDateTime + 1) return s;
  double whole = std::trunc(value);
  s.day = static_cast<qint64>(whole);
  // A date alone (most values of a date column) has no time to round.
  s.msec = whole == value ? 0 : RoundHalfAway(std::fabs(value - whole) * static_cast<double>(MSecsPerDay));
  // The day goes up even when it is negative, since days run forwards on both sides of 0. For
  // -1.9999999999 the fraction rounds to 86400000, so day -1 becomes day 0 at 00:00.
  if (s.msec >= MSecsPerDay) {
    s.msec -= MSecsPerDay;
    ++s.day;
  }
  s.valid = true;
  return s;
}

// Inverse of ToStamp, expecting msec from 0 to MSecsPerDay - 1. Day -1 with 21600000 (06:00) gives
// -1 - 0.25 = -1.25.
TDateTime FromStamp(qint64 day, qint64 msec) {
  double frac = static_cast<double>(msec) / static_cast<double>(MSecsPerDay);
  return day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac;
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0)); }

int DaysInAMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return kMonthDays[IsLeapYear(year) ? 1 : 0][month];
}

int DaysInAYear(int year) { return IsLeapYear(year) ? 366 : 365; }

bool TryEncodeDate(int year, int month, int day, TDateTime &result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInAMonth(year, month))
    return false;
  const int *days = kMonthDays[IsLeapYear(year) ? 1 : 0];
  qint64 d = day;
  for (int m = 1; m < month; ++m) d += days[m];
  qint64 i = year - 1;
  // Days in the i full years before this one, leap days included, plus the day of the year. For
  // 01/01/1900, i is 1899: 693135 + 474 - 18 + 4 + 1 = 693596, less DateDelta gives 2.
  result = static_cast<double>(i * 365 + i / 4 - i / 100 + i / 400 + d - DateDelta);
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &result) {
  if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 ||
      msec >= 1000)
    return false;
  result = static_cast<double>(((hour * 60LL + min) * 60 + sec) * 1000 + msec) /
           static_cast<double>(MSecsPerDay);
  return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec,
                       TDateTime &result) {
  // Both parts go into locals, so a valid date with an invalid time still leaves result untouched.
  TDateTime d, t;
  if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, min, sec, msec, t)) return false;
  result = ComposeDateTime(d, t);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r))
    throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  return r;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r))
    throw EConvertError(QStringLiteral("Invalid argument to time encode"));
  return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  return ComposeDateTime(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

void DecodeDate(TDateTime value, int &year, int &month, int &day) {
  Stamp s = ToStamp(value);
  if (!s.valid) {
    year = month = day = 0;
    return;
  }
  DecodeDay(s.day, year, month, day);
}

namespace {
// The time of day of a stamp (midnight for an invalid one).
void SplitTime(const Stamp &s, int &hour, int &min, int &sec, int &msec) {
  // The milliseconds of a day fit 32 bits without sign, whose divisions by a constant are the cheapest.
  std::uint32_t t = s.valid ? std::uint32_t(s.msec) : 0;
  msec = static_cast<int>(t % 1000);
  t /= 1000;
  sec = static_cast<int>(t % 60);
  t /= 60;
  min = static_cast<int>(t % 60);
  hour = static_cast<int>(t / 60);
}
}  // namespace

void DecodeTime(TDateTime value, int &hour, int &min, int &sec, int &msec) {
  SplitTime(ToStamp(value), hour, min, sec, msec);
}

void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &min,
                    int &sec, int &msec) {
  // DecodeDate then DecodeTime, the value read once.
  const Stamp s = ToStamp(value);
  if (s.valid)
    DecodeDay(s.day, year, month, day);
  else
    year = month = day = 0;
  SplitTime(s, hour, min, sec, msec);
}

bool IsValidDateTime(TDateTime value) {
  return std::isfinite(value) && value > MinDateTime - 1 && value < MaxDateTime;
}

int YearOf(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  return y;
}
int MonthOf(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  return m;
}
int DayOf(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  return d;
}
int HourOf(TDateTime value) {
  int h, n, s, z;
  DecodeTime(value, h, n, s, z);
  return h;
}
int MinuteOf(TDateTime value) {
  int h, n, s, z;
  DecodeTime(value, h, n, s, z);
  return n;
}
int SecondOf(TDateTime value) {
  int h, n, s, z;
  DecodeTime(value, h, n, s, z);
  return s;
}
int MilliSecondOf(TDateTime value) {
  int h, n, s, z;
  DecodeTime(value, h, n, s, z);
  return z;
}

int DayOfWeek(TDateTime value) {
  Stamp s = ToStamp(value);
  qint64 t = s.day + DateDelta;  // 01/01/0001 was a Monday
  // Day 0 gives t = 693594, whose remainder by 7 is 6, so the result is 7, a Saturday. An invalid
  // value has day 0 and gives the same.
  return static_cast<int>(t - FloorDiv(t, 7) * 7) + 1;
}

// Moves the start of the week from Sunday to Monday: Sunday 1 becomes 6 % 7 + 1 = 7, Monday 2
// becomes 7 % 7 + 1 = 1.
int DayOfTheWeek(TDateTime value) { return (DayOfWeek(value) + 5) % 7 + 1; }

int DayOfTheYear(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  if (y == 0) return 0;
  // DateOf rounds through ToStamp just as DecodeDate does, so the day and the year agree even for
  // a value a hair below midnight on 31 December.
  return static_cast<int>(DateOf(value) - EncodeDate(y, 1, 1)) + 1;
}

// Differs from a plain trunc: a time that rounds up to midnight gives the following day.
TDateTime DateOf(TDateTime value) {
  Stamp s = ToStamp(value);
  return static_cast<double>(s.day);
}

TDateTime TimeOf(TDateTime value) {
  Stamp s = ToStamp(value);
  return static_cast<double>(s.msec) / static_cast<double>(MSecsPerDay);
}

// Either argument may be a full date-time: only the whole part of date and the fraction of time
// are used. Nothing is rounded to the millisecond here. The fraction's sign is dropped first, so a
// time taken from a value before 1899 fits a later date, and the reverse.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  double d = std::trunc(date);
  double t = std::fabs(time - std::trunc(time));
  return d >= 0 ? d + t : d - t;
}

TDateTime ReplaceTime(TDateTime value, TDateTime time) { return ComposeDateTime(value, time); }
TDateTime ReplaceDate(TDateTime value, TDateTime date) { return ComposeDateTime(date, value); }

TDateTime IncMonth(TDateTime value, int months) {
  Stamp s = ToStamp(value);
  if (!s.valid) return value;
  int y, m, d;
  DecodeDay(s.day, y, m, d);
  if (y == 0) return value;
  // Months counted from year 0 with January as 0, so that one division yields year and month.
  // 31/01/2024 plus 1 gives 24289, hence year 2024, month 2, and the day is cut from 31 to 29.
  qint64 total = static_cast<qint64>(y) * 12 + (m - 1) + months;
  qint64 ny = FloorDiv(total, 12);
  int nm = static_cast<int>(total - ny * 12) + 1;
  TDateTime r;
  if (ny < 1 || ny > 9999) throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  int nd = std::min(d, DaysInAMonth(static_cast<int>(ny), nm));
  TryEncodeDate(static_cast<int>(ny), nm, nd, r);
  // r is a whole day; the time is added back through FromStamp because the shift may have crossed
  // day 0, where its sign changes.
  return FromStamp(static_cast<qint64>(r), s.msec);
}

TDateTime IncYear(TDateTime value, int years) {
  // The product is taken in 64 bits and clamped before it narrows to int. 120000 months are 10000
  // years, enough to push any year from 1 to 9999 out of range, so IncMonth still raises its error
  // for a clamped shift.
  return IncMonth(value, static_cast<int>(std::clamp<qint64>(years * 12LL, -120000, 120000)));
}

// The time is added for negative days too, which makes the scale straight: -1.25 gives -86400000 +
// 21600000 = -64800000. An invalid value gives 0.
qint64 DateTimeToMilliseconds(TDateTime value) {
  Stamp s = ToStamp(value);
  return s.day * MSecsPerDay + s.msec;
}

TDateTime MillisecondsToDateTime(qint64 msecs) {
  // Rounding down keeps the time of day positive before day 0: -64800000 gives day -1 and 21600000
  // ms, which is -1.25 again.
  qint64 day = FloorDiv(msecs, MSecsPerDay);
  return FromStamp(day, msecs - day * MSecsPerDay);
}

namespace {
// Shifts by count units of unitMsecs; a shift beyond any representable moment is an error,
// not a wrapped-around date.
TDateTime Shift(TDateTime value, qint64 count, qint64 unitMsecs) {
  qint64 delta, result;
  // Each builtin returns true when its result does not fit 64 bits. The product is tested first,
  // as the sum needs a sound delta.
  if (__builtin_mul_overflow(count, unitMsecs, &delta) ||
      __builtin_add_overflow(DateTimeToMilliseconds(value), delta, &result))
    throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  return MillisecondsToDateTime(result);
}
}  // namespace

TDateTime IncMilliSecond(TDateTime value, qint64 msecs) { return Shift(value, msecs, 1); }
TDateTime IncSecond(TDateTime value, qint64 seconds) { return Shift(value, seconds, 1000); }
TDateTime IncMinute(TDateTime value, qint64 minutes) { return Shift(value, minutes, 60000); }
TDateTime IncHour(TDateTime value, qint64 hours) { return Shift(value, hours, 3600000); }
TDateTime IncDay(TDateTime value, qint64 days) { return Shift(value, days, MSecsPerDay); }
TDateTime IncWeek(TDateTime value, int weeks) { return IncDay(value, weeks * 7LL); }

qint64 MilliSecondsBetween(TDateTime a, TDateTime b) {
  qint64 d = DateTimeToMilliseconds(a) - DateTimeToMilliseconds(b);
  return d < 0 ? -d : d;
}
qint64 SecondsBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 1000; }
qint64 MinutesBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 60000; }
qint64 HoursBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 3600000; }
// Counts full 24-hour spans, not changes of date: from 23:00 to 01:00 the next day is 0.
qint64 DaysBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / MSecsPerDay; }

bool SameDate(TDateTime a, TDateTime b) { return ToStamp(a).day == ToStamp(b).day; }

int CompareDate(TDateTime a, TDateTime b) {
  qint64 x = ToStamp(a).day, y = ToStamp(b).day;
  return x < y ? -1 : (x > y ? 1 : 0);
}

int CompareDateTime(TDateTime a, TDateTime b) {
  // Raw doubles would order times within a day backwards before day 0: -1.25 (06:00) is greater
  // than -1.75 (18:00), though earlier.
  qint64 x = DateTimeToMilliseconds(a), y = DateTimeToMilliseconds(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

TDateTime StartOfTheDay(TDateTime value) { return DateOf(value); }
TDateTime EndOfTheDay(TDateTime value) {
  return FromStamp(ToStamp(value).day, MSecsPerDay - 1);
}

TDateTime StartOfAMonth(int year, int month) { return EncodeDate(year, month, 1); }
TDateTime EndOfAMonth(int year, int month) {
  // A month outside 1..12 has 0 days, so EncodeDate gets day 0 and raises EConvertError.
  return FromStamp(static_cast<qint64>(EncodeDate(year, month, DaysInAMonth(year, month))),
                   MSecsPerDay - 1);
}

TDateTime StartOfTheMonth(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  // Year 0 marks a value that does not decode; it is handed back unchanged, as EncodeDate would
  // raise for it. The three functions below do the same.
  return y == 0 ? value : StartOfAMonth(y, m);
}
TDateTime EndOfTheMonth(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  return y == 0 ? value : EndOfAMonth(y, m);
}
TDateTime StartOfTheYear(TDateTime value) {
  int y = YearOf(value);
  return y == 0 ? value : EncodeDate(y, 1, 1);
}
TDateTime EndOfTheYear(TDateTime value) {
  int y = YearOf(value);
  return y == 0 ? value : EndOfAMonth(y, 12);
}

TDateTime FromQDate(const QDate &date) {
  TDateTime r = 0;
  // A valid QDate can lie outside years 1..9999; TryEncodeDate then leaves r at 0, the same result
  // as for an invalid date.
  if (date.isValid()) TryEncodeDate(date.year(), date.month(), date.day(), r);
  return r;
}

TDateTime FromQTime(const QTime &time) {
  TDateTime r = 0;
  if (time.isValid()) TryEncodeTime(time.hour(), time.minute(), time.second(), time.msec(), r);
  return r;
}

TDateTime FromQDateTime(const QDateTime &dateTime) {
  if (!dateTime.isValid()) return 0;
  return ComposeDateTime(FromQDate(dateTime.date()), FromQTime(dateTime.time()));
}

QDate ToQDate(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  return y == 0 ? QDate() : QDate(y, m, d);
}

QDateTime ToQDateTime(TDateTime value) {
  int h, n, s, z;
  DecodeTime(value, h, n, s, z);
  QDate d = ToQDate(value);
  // The date decides alone: without one the result is an invalid QDateTime, although DecodeTime
  // still returned midnight.
  return d.isValid() ? QDateTime(d, QTime(h, n, s, z)) : QDateTime();
}

TDateTime Now() { return FromQDateTime(QDateTime::currentDateTime()); }
// Date and Time each read the clock anew. To get a matching pair, take Now once and split it with
// DateOf and TimeOf, or midnight may fall between the two calls.
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

}  // namespace runtime

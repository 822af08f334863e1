#pragma once
// Dates to text and back under explicit settings. FormatDateTime takes the platform's patterns
// (d dd ddd dddd ddddd dddddd, m mm mmm mmmm, yy yyyy, h hh, n nn, s ss, z zzz, t tt, c,
// am/pm a/p ampm, "/" ":" and quoted literals; "m" right after "h" means minutes).
// The StrTo* readers follow the order of ShortDateFormat and accept one- or two-digit day and
// month, two-digit years (century window of the settings) and an omitted year (current year).

#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/Utf8.h"

namespace runtime {

QString FormatDateTime(const QString &format, TDateTime value,
                       const FormatSettings &fs = DefaultFormatSettings());
// FormatDateTime appended as UTF-8 to a caller's buffer, for writers of many values.
void AppendFormatDateTime(QByteArray &out, const QString &format, TDateTime value,
                          const FormatSettings &fs = DefaultFormatSettings());
void AppendFormatDateTime(ByteWriter &out, const QString &format, TDateTime value,
                          const FormatSettings &fs = DefaultFormatSettings());

namespace detail {
class DatePattern;
}
// A pattern read once and applied to many values (AppendFormatDateTime looks it up on every call).
// The settings must outlive the pattern.
class DateTimePattern {
 public:
  explicit DateTimePattern(const QString &format, const FormatSettings &fs = DefaultFormatSettings());
  void Append(ByteWriter &out, TDateTime value) const;  // AppendFormatDateTime(format, value)

  // A pattern whose numbers all have one width ("dd/mm/yyyy", "c" with two-digit day, month and
  // hour) is a line of bytes with a place for each number's digits, which writers of many values
  // fill themselves. Null for other patterns, and for one that shows a number twice.
  struct Line {
    static constexpr int kSize = 32;  // bytes of text, all copied whatever the length
    enum Number { Century, YearOfCentury, Month, Day, Hour, Hour12, Minute, Second, kNumbers };
    char text[kSize] = {};
    int size = 0;
    int cut = -1;           // the length for a value at midnight when the pattern leaves its time out
    int at[kNumbers] = {};  // where each number's two digits go, -1 where it has none
    int msecAt = -1;        // where the three digits of the milliseconds go, -1 where none
  };
  const Line *AsLine() const;

 private:
  std::shared_ptr<const detail::DatePattern> pattern_;
};

QString DateToStr(TDateTime value, const FormatSettings &fs = DefaultFormatSettings());
QString TimeToStr(TDateTime value, const FormatSettings &fs = DefaultFormatSettings());
QString DateTimeToStr(TDateTime value, const FormatSettings &fs = DefaultFormatSettings());

bool TryStrToDate(const QString &text, TDateTime &value,
                  const FormatSettings &fs = DefaultFormatSettings());
bool TryStrToTime(const QString &text, TDateTime &value,
                  const FormatSettings &fs = DefaultFormatSettings());
bool TryStrToDateTime(const QString &text, TDateTime &value,
                      const FormatSettings &fs = DefaultFormatSettings());
// These raise EConvertError ("'x' is not a valid date" ...) for text they cannot read.
TDateTime StrToDate(const QString &text, const FormatSettings &fs = DefaultFormatSettings());
TDateTime StrToTime(const QString &text, const FormatSettings &fs = DefaultFormatSettings());
TDateTime StrToDateTime(const QString &text, const FormatSettings &fs = DefaultFormatSettings());
TDateTime StrToDateDef(const QString &text, TDateTime def,
                       const FormatSettings &fs = DefaultFormatSettings());
TDateTime StrToTimeDef(const QString &text, TDateTime def,
                       const FormatSettings &fs = DefaultFormatSettings());
TDateTime StrToDateTimeDef(const QString &text, TDateTime def,
                           const FormatSettings &fs = DefaultFormatSettings());

}  // namespace runtime

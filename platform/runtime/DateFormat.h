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

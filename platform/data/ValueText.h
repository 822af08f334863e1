#pragma once
// Text forms of field values under the process's format settings (the runtime's engines), plus
// the exact decimal text of scaled BCD values. Shared by fields, filters, views and the provider.

#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Utf8.h"

namespace data::valuetext {

QString FloatToStr(double v);                     // 15 significant digits, "," decimals
QString ScaledToStr(long long scaled, int scale);  // exact, trailing zeros dropped
// A decimal field's value (scale places) as the double it is read into, written as that decimal:
// every digit the double holds (all of them while the scaled value is below 2^53, 16 significant
// digits and more; a half cent of four places kept), where FloatToStr stops at 15. FloatToStr's
// text for a value out of the 64-bit scaled range.
QString DecimalToStr(double v, int scale);
QString DateToStr(TDateTime v);                   // dd/mm/yyyy
QString TimeToStr(TDateTime v);                   // hh:nn:ss
QString DateTimeToStr(TDateTime v);               // date, and the time unless it is 00:00:00
QString CurrencyToStr(double v);                  // R$ 1.234,56
void AppendScaled(QByteArray &out, long long scaled, int scale);  // ScaledToStr as UTF-8
void AppendScaled(runtime::ByteWriter &out, long long scaled, int scale);
// A binary value's text: each byte as two upper-case hexadecimal digits, no prefix (FF00FE22).
// Its bytes read as text would lose every one that is not UTF-8, and a NUL among them would cut a
// line of the reader of an export.
void AppendHex(runtime::ByteWriter &out, std::string_view bytes);

std::optional<double> StrToFloat(const QString &s);  // the settings' decimal separator
// Rounds half away from zero. Nothing for text that is not a number; OutOfRange (when given) tells
// a number whose scaled value does not fit 64 bits apart from bad text.
std::optional<long long> StrToScaled(const QString &s, int scale, bool *OutOfRange = nullptr);
// v * 10^scale, and a double rounded to scale decimals (an amount that reads as a half past them,
// 1.005 for two, as the decimal it reads as: 1.01); nothing when the result does not fit.
std::optional<long long> ScaleInt(long long v, int scale);
std::optional<long long> ScaleDouble(double v, int scale);
std::optional<long long> StrToInt(const QString &s);
// The settings' date and time forms, or yyyy-mm-dd[ hh:nn[:ss[.zzz]]].
std::optional<TDateTime> StrToDateTime(const QString &s);

long long Pow10(int n);

}  // namespace data::valuetext

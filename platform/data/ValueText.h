#pragma once
// Text forms of field values as the platform wrote them with the Brazilian settings (dates
// dd/mm/yyyy, "," decimals), and the parsing back. Shared by fields, filters and views.

#include <QString>
#include <optional>

#include "platform/runtime/DateTime.h"

namespace data::text {

QString FloatToStr(double v);                     // 15 significant digits, "," decimals
QString ScaledToStr(long long scaled, int scale);  // exact, trailing zeros dropped
QString DateToStr(TDateTime v);                   // dd/mm/yyyy
QString TimeToStr(TDateTime v);                   // hh:nn:ss
QString DateTimeToStr(TDateTime v);               // date, and the time unless it is 00:00:00
QString CurrencyToStr(double v);                  // R$ 1.234,56

std::optional<double> StrToFloat(const QString &s);  // "1.234,5", "1234,5" or "1234.5"
std::optional<long long> StrToScaled(const QString &s, int scale);
std::optional<long long> StrToInt(const QString &s);
// dd/mm/yyyy [hh:nn[:ss[.zzz]]], yyyy-mm-dd[Thh:nn:ss], or hh:nn[:ss] for timeOnly.
std::optional<TDateTime> StrToDateTime(const QString &s);

long long Pow10(int n);

}  // namespace data::text

#pragma once
// Text to numbers as the platform reads it. Floats take an optional sign, digits with the
// settings' decimal separator (no thousands separator) and an optional exponent, with blanks
// around; integers take leading blanks, a sign and decimal or "$"/"0x" hexadecimal digits.
// The plain forms raise EConvertError with the platform's message; Try forms answer false.

#include <QString>

#include "platform/runtime/FormatSettings.h"

class QVariant;

namespace runtime {

bool TryStrToFloat(const QString &text, double &value,
                   const FormatSettings &fs = DefaultFormatSettings());
double StrToFloat(const QString &text, const FormatSettings &fs = DefaultFormatSettings());
double StrToFloatDef(const QString &text, double def,
                     const FormatSettings &fs = DefaultFormatSettings());

bool TryStrToInt(const QString &text, int &value);
bool TryStrToInt64(const QString &text, qint64 &value);
int StrToInt(const QString &text);
qint64 StrToInt64(const QString &text);
int StrToIntDef(const QString &text, int def);
qint64 StrToInt64Def(const QString &text, qint64 def);

// The text of a value as the platform's variant gives it: empty for none, floats by FloatToStr,
// Qt dates and times in the settings' formats (a date-time without a time of day as a date),
// booleans as "True"/"False", anything else by QVariant's own conversion.
QString VarToStr(const QVariant &value, const FormatSettings &fs = DefaultFormatSettings());

}  // namespace runtime

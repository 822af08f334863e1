#pragma once
// Text to numbers as the platform reads it. Floats take an optional sign, digits with the
// settings' decimal separator (no thousands separator) and an optional exponent, with blanks
// around; integers take leading blanks, a sign and decimal or "$"/"0x" hexadecimal digits.
// The plain forms raise EConvertError with the platform's message; Try forms answer false.

#include <QString>

#include "platform/runtime/FormatSettings.h"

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

}  // namespace runtime

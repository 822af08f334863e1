#pragma once
// Date routines of the utility unit that stand on their own (the sibling library's date calls
// are in QDUtils01.h).

#include <QString>

#include "platform/runtime/DateTime.h"

namespace ZynUtils {

// "T"/"t" become blanks, then the text is read with "-" as date separator and Formato as short
// date format; the current moment when it cannot be read. Callers pass "yyyy/mm/dd hh:nn:ss".
TDateTime ConverteDataHoraXML(const QString &Texto, const QString &Formato);
// The same reading, with Padrao when the text cannot be read.
TDateTime ConverteDataHoraXML(const QString &Texto, const QString &Formato, TDateTime Padrao);
// Weekday name by Juliano(Data) mod 7: Idioma 1 Portuguese, 2 Spanish, else "".
QString DiaDaSemana(int Idioma, TDateTime Data);
TDateTime PrimeiroDiaMes(TDateTime Data);  // time dropped

}  // namespace ZynUtils

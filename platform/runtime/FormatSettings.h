#pragma once
// The locale of the installations served, as one explicit value: every conversion between text
// and numbers or dates takes a FormatSettings (default: the Brazilian one), so nothing depends on
// process-wide locale state. A routine that needs other separators copies and edits a value.

#include <QString>
#include <array>

namespace runtime {

struct FormatSettings {
  QChar DecimalSeparator = u',';
  QChar ThousandSeparator = u'.';
  QChar DateSeparator = u'/';
  QChar TimeSeparator = u':';
  QChar ListSeparator = u';';
  QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
  QString ShortTimeFormat = QStringLiteral("hh:nn");
  QString LongTimeFormat = QStringLiteral("hh:nn:ss");
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");
  QString CurrencyString = QStringLiteral("R$");
  int CurrencyFormat = 2;   // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  int NegCurrFormat = 9;    // 9 "-$ 1" (the platform's 0..15 table)
  int CurrencyDecimals = 2;
  int TwoDigitYearCenturyWindow = 50;  // two-digit years fall within this many years back
  std::array<QString, 12> ShortMonthNames;  // [0] = January
  std::array<QString, 12> LongMonthNames;
  std::array<QString, 7> ShortDayNames;  // [0] = Sunday
  std::array<QString, 7> LongDayNames;

  FormatSettings();  // Brazilian Portuguese
};

// The process's settings: Brazilian, fixed for the life of the program.
const FormatSettings &DefaultFormatSettings();

}  // namespace runtime

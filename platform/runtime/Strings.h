#pragma once
// Text helpers that count characters from 1, as the platform does: positions, lengths and
// "not found = 0" follow its rules, and out-of-range arguments are clamped, never undefined.
// UpperCase/LowerCase/SameText touch ASCII letters only; the Ansi forms handle every letter.

#include <QString>
#include <QtGlobal>

namespace runtime {

// Characters index..index+count-1; index below 1 counts as 1; past the end gives "".
QString Copy(const QString &s, qsizetype index, qsizetype count);
// Everything from index on.
QString Copy(const QString &s, qsizetype index);
// Position of the first `sub` in `s` at or after `offset`, or 0; empty `sub` gives 0.
qsizetype Pos(const QString &sub, const QString &s, qsizetype offset = 1);
qsizetype PosEx(const QString &sub, const QString &s, qsizetype offset = 1);
// Removes count characters from index; nothing when index is outside the text or count < 1.
void Delete(QString &s, qsizetype index, qsizetype count);
// Inserts `sub` before index (clamped to 1..Length+1).
void Insert(const QString &sub, QString &s, qsizetype index);

enum ReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
using ReplaceFlags = int;
QString StringReplace(const QString &s, const QString &oldPattern, const QString &newPattern,
                      ReplaceFlags flags = 0);

QString Trim(const QString &s);       // drops leading and trailing characters up to U+0020
QString TrimLeft(const QString &s);
QString TrimRight(const QString &s);

QString UpperCase(const QString &s);
QString LowerCase(const QString &s);
QString AnsiUpperCase(const QString &s);
QString AnsiLowerCase(const QString &s);
bool SameText(const QString &a, const QString &b);
bool AnsiSameText(const QString &a, const QString &b);
int CompareText(const QString &a, const QString &b);  // <0, 0, >0, ASCII case folded

QString QuotedStr(const QString &s);  // 'it''s'
QString AnsiQuotedStr(const QString &s, QChar quote);
QString AnsiDequotedStr(const QString &s, QChar quote);  // undoes AnsiQuotedStr; else s
QString StringOfChar(QChar c, qsizetype count);
QString LeftStr(const QString &s, qsizetype count);
QString RightStr(const QString &s, qsizetype count);
QString IntToStr(qint64 value);
QString IntToHex(qint64 value, int digits);

}  // namespace runtime

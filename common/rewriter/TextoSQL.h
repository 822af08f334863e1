#pragma once
// Text operations of the SQL rewriter, private to common/rewriter. Positions count from 1 and 0
// means "not found", as the rewriter's rules are written; every routine is total (any position,
// any count) so that no input can make the rewriter raise. Case-insensitive means ASCII letters
// compared in capitals: the rules never fold any other character.

#include <QString>
#include <QStringView>

namespace ZynUtils::textosql {

inline char16_t Maiuscula(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// x with a..z in capitals, everything else unchanged.
QString Upper(QStringView x);

// First position of p in x at or after position `de`, exact; 0 when none or p is empty.
int Pos(QStringView p, QStringView x, int de = 1);
// The same, searching upper(x) for p as written: a small letter in p never matches.
int PosUp(QStringView p, QStringView x, int de = 1);
// The same, both sides in capitals (the search of replace first / replace all).
int PosCI(QStringView p, QStringView x, int de = 1);

inline bool Contem(QStringView x, QStringView p) { return Pos(p, x) > 0; }
inline bool ContemUp(QStringView x, QStringView p) { return PosUp(p, x) > 0; }

// copy(x, i, k): a position below 1 counts as 1, a count below 0 as 0, stops at the end.
inline QStringView Copy(QStringView x, qsizetype i, qsizetype k) {
  if (i < 1) i = 1;
  if (k < 0) k = 0;
  if (i > x.size()) return {};
  return x.sliced(i - 1, qMin(k, x.size() - (i - 1)));
}
inline QStringView Rest(QStringView x, qsizetype i) { return Copy(x, i, x.size()); }

// Without the leading and trailing characters whose code is 32 or below.
QStringView Trim(QStringView x);

inline bool ComecaCom(QStringView x, QStringView p) { return x.startsWith(p); }
inline bool TerminaCom(QStringView x, QStringView p) { return x.endsWith(p); }
bool IguaisUp(QStringView x, QStringView maiusculas);  // upper(x) == maiusculas

qsizetype Count(QStringView x, char16_t c);

// Case-insensitive replacements; an empty p leaves x unchanged. ReplaceAll goes on after each
// inserted piece, so inserted text is never searched again.
bool ReplaceFirst(QString &x, QStringView p, QStringView q);
void ReplaceAll(QString &x, QStringView p, QStringView q);
// Exact-case variant, used where the rules replace with case.
void ReplaceAllExato(QString &x, QStringView p, QStringView q);

// From the first character up to and including the first one at which the ")" read so far equal
// the "(" read so far and are above zero; all of x when that never happens.
QStringView PrefixoBalanceado(QStringView x);
// From the first character up to, not including, the first ")" at which the ")" read so far
// exceed the "(" read so far; all of x when that never happens.
QStringView ParteFechada(QStringView x);

}  // namespace ZynUtils::textosql

/*
 * Searches, replaces and cuts text by left-to-right scans over UTF-16 units. PosUp and PosCI are
 * one template with different folding, Pos relies on Qt's exact search, and both replace-all
 * functions share a loop built on Pos and PosCI. Trim, PrefixoBalanceado and ParteFechada return
 * views into their argument, so its text must outlive the result.
 */
#include "common/rewriter/TextoSQL.h"

namespace ZynUtils::textosql {

QString Upper(QStringView x) {
  QString r(x.size(), Qt::Uninitialized);
  char16_t *d = reinterpret_cast<char16_t *>(r.data());
  const char16_t *s = x.utf16();
  for (qsizetype i = 0; i < x.size(); ++i) d[i] = Maiuscula(s[i]);
  return r;
}

namespace {

// fold(c) is applied to the text only (PosUp) or to both sides (PosCI); the pattern of PosUp is
// compared as written.
template <bool DobraTexto, bool DobraPadrao>
int Procura(QStringView p, QStringView x, int de) {
  // Also keeps the read of t[0] below within the pattern.
  if (p.isEmpty()) return 0;
  if (de < 1) de = 1;
  const qsizetype n = x.size(), m = p.size();
  if (m > n) return 0;
  const char16_t *s = x.utf16();
  const char16_t *t = p.utf16();
  auto dt = [](char16_t c) { return DobraTexto ? Maiuscula(c) : c; };
  auto dp = [](char16_t c) { return DobraPadrao ? Maiuscula(c) : c; };
  const char16_t primeiro = dp(t[0]);
  // de counts from 1 and i from 0, hence the shift here and in the result. A de past the end never
  // enters the loop.
  for (qsizetype i = de - 1; i + m <= n; ++i) {
    if (dt(s[i]) != primeiro) continue;
    qsizetype j = 1;
    while (j < m && dt(s[i + j]) == dp(t[j])) ++j;
    if (j == m) return int(i + 1);
  }
  return 0;
}

}  // namespace

int Pos(QStringView p, QStringView x, int de) {
  if (p.isEmpty()) return 0;
  if (de < 1) de = 1;
  if (de > x.size()) return 0;
  const qsizetype i = x.indexOf(p, de - 1, Qt::CaseSensitive);
  return i < 0 ? 0 : int(i + 1);
}

int PosUp(QStringView p, QStringView x, int de) { return Procura<true, false>(p, x, de); }
int PosCI(QStringView p, QStringView x, int de) { return Procura<true, true>(p, x, de); }

QStringView Trim(QStringView x) {
  qsizetype i = 0, f = x.size();
  while (i < f && x[i].unicode() <= 32) ++i;
  while (f > i && x[f - 1].unicode() <= 32) --f;
  return x.sliced(i, f - i);
}

bool IguaisUp(QStringView x, QStringView maiusculas) {
  if (x.size() != maiusculas.size()) return false;
  for (qsizetype i = 0; i < x.size(); ++i)
    if (Maiuscula(x[i].unicode()) != maiusculas[i].unicode()) return false;
  return true;
}

qsizetype Count(QStringView x, char16_t c) {
  qsizetype n = 0;
  for (QChar ch : x) n += (ch.unicode() == c);
  return n;
}

bool ReplaceFirst(QString &x, QStringView p, QStringView q) {
  const int i = PosCI(p, x);
  if (i == 0) return false;
  // q becomes a string of its own before x changes.
  x.replace(i - 1, p.size(), q.toString());
  return true;
}

namespace {
template <bool CI>
void SubstituiTodos(QString &x, QStringView p, QStringView q) {
  if (p.isEmpty()) return;
  int i = CI ? PosCI(p, x) : Pos(p, x);
  if (i == 0) return;
  QString r;
  r.reserve(x.size() + qMax<qsizetype>(0, q.size() - p.size()) * 4);
  int de = 1;
  // With x = "a1a", p = "a" and q = "bb", matches at 1 and 3 give "bb", then "1bb"; de ends at 4,
  // one past the text, and the tail appended below is empty.
  while (i > 0) {
    r.append(QStringView(x).sliced(de - 1, i - de));
    r.append(q);
    de = i + int(p.size());
    i = CI ? PosCI(p, x, de) : Pos(p, x, de);
  }
  r.append(QStringView(x).sliced(de - 1));
  x = std::move(r);
}
}  // namespace

void ReplaceAll(QString &x, QStringView p, QStringView q) { SubstituiTodos<true>(x, p, q); }
void ReplaceAllExato(QString &x, QStringView p, QStringView q) { SubstituiTodos<false>(x, p, q); }

QStringView PrefixoBalanceado(QStringView x) {
  qsizetype abre = 0, fecha = 0;
  for (qsizetype i = 0; i < x.size(); ++i) {
    const char16_t c = x[i].unicode();
    if (c == u'(') ++abre;
    else if (c == u')') ++fecha;
    // "f(a)(b)" gives "f(a)". Order is not checked: ")(" reaches one of each at its second
    // character and is returned whole.
    if (fecha == abre && fecha > 0) return x.first(i + 1);
  }
  return x;
}

QStringView ParteFechada(QStringView x) {
  qsizetype abre = 0, fecha = 0;
  for (qsizetype i = 0; i < x.size(); ++i) {
    const char16_t c = x[i].unicode();
    if (c == u'(') ++abre;
    else if (c == u')') {
      ++fecha;
      // "a(b),c) d" gives "a(b),c": the first ")" only evens the counts, the second exceeds them.
      if (fecha > abre) return x.first(i);
    }
  }
  return x;
}

}  // namespace ZynUtils::textosql

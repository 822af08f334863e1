/*
 * Carries out 1-based text operations on top of QString's 0-based calls. Positions and counts are
 * checked or clamped first and shifted by one only in the Qt call itself, so an out-of-range
 * argument ends in an empty result, an unchanged text or 0. Trimming and case changes work on
 * copies, while Delete and Insert change the caller's text in place.
 */
#include "platform/runtime/Strings.h"

namespace runtime {

QString Copy(const QString &s, qsizetype index, qsizetype count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > s.size()) return QString();
  // The count is cut to what is left: "abcde" with index 4 and count 10 takes min(10, 2) and gives
  // "de".
  return s.mid(index - 1, std::min(count, s.size() - index + 1));
}

QString Copy(const QString &s, qsizetype index) { return Copy(s, index, s.size()); }

qsizetype Pos(const QString &sub, const QString &s, qsizetype offset) {
  if (sub.isEmpty() || offset < 1 || offset > s.size()) return 0;
  // indexOf answers -1 for a miss, so the same + 1 that makes a hit 1-based turns a miss into 0.
  return s.indexOf(sub, offset - 1) + 1;
}

qsizetype PosEx(const QString &sub, const QString &s, qsizetype offset) {
  return Pos(sub, s, offset);
}

void Delete(QString &s, qsizetype index, qsizetype count) {
  if (index < 1 || index > s.size() || count <= 0) return;
  s.remove(index - 1, std::min(count, s.size() - index + 1));
}

void Insert(const QString &sub, QString &s, qsizetype index) {
  if (index < 1) index = 1;
  if (index > s.size() + 1) index = s.size() + 1;
  s.insert(index - 1, sub);
}

QString StringReplace(const QString &s, const QString &oldPattern, const QString &newPattern,
                      ReplaceFlags flags) {
  // An empty pattern matches without moving from forward, which would keep the rfReplaceAll loop
  // going forever.
  if (oldPattern.isEmpty()) return s;
  const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  QString out;
  qsizetype from = 0;
  while (true) {
    qsizetype at = s.indexOf(oldPattern, from, cs);
    if (at < 0) break;
    out += QStringView(s).mid(from, at - from);
    out += newPattern;
    // The search goes on in s, not in out, so text just put in is never matched again: "aa" to "a"
    // in "aaa" gives "aa".
    from = at + oldPattern.size();
    if (!(flags & rfReplaceAll)) break;
  }
  out += QStringView(s).mid(from);
  return out;
}

QString Trim(const QString &s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b].unicode() <= 32) ++b;
  while (e > b && s[e - 1].unicode() <= 32) --e;
  return s.mid(b, e - b);
}

QString TrimLeft(const QString &s) {
  qsizetype b = 0;
  while (b < s.size() && s[b].unicode() <= 32) ++b;
  return s.mid(b);
}

QString TrimRight(const QString &s) {
  qsizetype e = s.size();
  while (e > 0 && s[e - 1].unicode() <= 32) --e;
  return s.left(e);
}

QString UpperCase(const QString &s) {
  QString r = s;
  for (QChar &c : r)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return r;
}

QString LowerCase(const QString &s) {
  QString r = s;
  for (QChar &c : r)
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
  return r;
}

QString AnsiUpperCase(const QString &s) { return s.toUpper(); }
QString AnsiLowerCase(const QString &s) { return s.toLower(); }

int CompareText(const QString &a, const QString &b) {
  // Folding to capitals also settles the order against the signs between the two cases: "a" sorts
  // before "_".
  return QString::compare(UpperCase(a), UpperCase(b), Qt::CaseSensitive);
}
bool SameText(const QString &a, const QString &b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}
bool AnsiSameText(const QString &a, const QString &b) {
  return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QString AnsiQuotedStr(const QString &s, QChar quote) {
  QString r;
  r.reserve(s.size() + 2);
  r += quote;
  for (QChar c : s) {
    r += c;
    if (c == quote) r += quote;
  }
  r += quote;
  return r;
}

QString QuotedStr(const QString &s) { return AnsiQuotedStr(s, u'\''); }

QString AnsiDequotedStr(const QString &s, QChar quote) {
  if (s.size() < 2 || s.front() != quote || s.back() != quote) return s;
  QString r;
  for (qsizetype i = 1; i < s.size() - 1; ++i) {
    r += s[i];
    // Skips the second quote of a pair; the bound keeps the closing quote from counting as one.
    if (s[i] == quote && i + 1 < s.size() - 1 && s[i + 1] == quote) ++i;
  }
  return r;
}

QString StringOfChar(QChar c, qsizetype count) {
  return count > 0 ? QString(count, c) : QString();
}

QString LeftStr(const QString &s, qsizetype count) { return count > 0 ? s.left(count) : QString(); }
QString RightStr(const QString &s, qsizetype count) {
  return count > 0 ? s.right(count) : QString();
}

QString IntToStr(qint64 value) { return QString::number(value); }

QString IntToHex(qint64 value, int digits) {
  // Through quint64 a negative value shows its two's complement: -1 gives sixteen F's. digits is a
  // minimum and cuts nothing.
  QString s = QString::number(static_cast<quint64>(value), 16).toUpper();
  if (s.size() < digits) s = QString(digits - s.size(), u'0') + s;
  return s;
}

}  // namespace runtime

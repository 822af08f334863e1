#include "platform/data/ValueText.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

namespace data::text {

long long Pow10(int n) {
  long long r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

QString FloatToStr(double v) {
  if (v == 0) return QStringLiteral("0");
  QString s = QString::number(v, 'g', 15);
  if (s.contains(u'e')) {
    // The platform writes exponents as E+NN / E-NN
    const qsizetype e = s.indexOf(u'e');
    QString mant = s.left(e), exp = s.mid(e + 1);
    const QChar sign = exp[0] == u'-' ? u'-' : u'+';
    if (exp[0] == u'-' || exp[0] == u'+') exp.remove(0, 1);
    while (exp.size() > 1 && exp[0] == u'0') exp.remove(0, 1);
    s = mant + u'E' + sign + exp;
  }
  s.replace(u'.', u',');
  return s;
}

QString ScaledToStr(long long scaled, int scale) {
  const bool neg = scaled < 0;
  unsigned long long a = neg ? 0ull - (unsigned long long)scaled : (unsigned long long)scaled;
  QString digits = QString::number(a);
  if (scale > 0) {
    while (digits.size() <= scale) digits.prepend(u'0');
    QString ip = digits.left(digits.size() - scale), fp = digits.right(scale);
    while (!fp.isEmpty() && fp.endsWith(u'0')) fp.chop(1);
    digits = fp.isEmpty() ? ip : ip + u',' + fp;
  }
  return neg && digits != u"0" ? u'-' + digits : digits;
}

static void DecodeDateTime(TDateTime v, QDate &d, int &ms) {
  const double days = std::trunc(v);
  d = QDate(1899, 12, 30).addDays(qint64(days));
  ms = int(std::llround(std::fabs(v - days) * 86400000.0));
  if (ms >= 86400000) ms = 86400000 - 1;
}

QString DateToStr(TDateTime v) {
  QDate d;
  int ms;
  DecodeDateTime(v, d, ms);
  return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QString TimeToStr(TDateTime v) {
  QDate d;
  int ms;
  DecodeDateTime(v, d, ms);
  // seconds are truncated, as the platform does
  return QTime::fromMSecsSinceStartOfDay(ms - ms % 1000).toString(QStringLiteral("HH:mm:ss"));
}

QString DateTimeToStr(TDateTime v) {
  QDate d;
  int ms;
  DecodeDateTime(v, d, ms);
  QString s = d.toString(QStringLiteral("dd/MM/yyyy"));
  if (ms >= 1000) s += u' ' + TimeToStr(v);
  return s;
}

QString CurrencyToStr(double v) {
  const long long cents = std::llround(std::fabs(v) * 100.0);
  QString ip = QString::number(cents / 100);
  for (qsizetype i = ip.size() - 3; i > 0; i -= 3) ip.insert(i, u'.');
  QString s = QStringLiteral("R$ ") + ip + u',' + QStringLiteral("%1").arg(cents % 100, 2, 10, QChar(u'0'));
  return v < 0 && cents ? u'-' + s : s;
}

std::optional<double> StrToFloat(const QString &in) {
  QString s = in.trimmed();
  if (s.isEmpty()) return std::nullopt;
  if (s.contains(u',')) {
    s.remove(u'.');
    s.replace(u',', u'.');
  }
  bool ok = false;
  const double v = s.toDouble(&ok);
  if (!ok) return std::nullopt;
  return v;
}

std::optional<long long> StrToScaled(const QString &in, int scale) {
  QString s = in.trimmed();
  if (s.contains(u',')) {
    s.remove(u'.');
    s.replace(u',', u'.');
  }
  bool neg = s.startsWith(u'-');
  if (neg || s.startsWith(u'+')) s.remove(0, 1);
  const qsizetype dot = s.indexOf(u'.');
  QString ip = dot < 0 ? s : s.left(dot), fp = dot < 0 ? QString() : s.mid(dot + 1);
  if (ip.isEmpty() && fp.isEmpty()) return std::nullopt;
  bool up = false;
  if (fp.size() > scale) {
    up = fp[scale].digitValue() >= 5;
    fp.truncate(scale);
  }
  while (fp.size() < scale) fp += u'0';
  bool ok1 = true, ok2 = true;
  long long v = (ip.isEmpty() ? 0 : ip.toLongLong(&ok1)) * Pow10(scale) + (fp.isEmpty() ? 0 : fp.toLongLong(&ok2));
  if (!ok1 || !ok2) return std::nullopt;
  if (up) ++v;
  return neg ? -v : v;
}

std::optional<long long> StrToInt(const QString &in) {
  bool ok = false;
  const long long v = in.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

std::optional<TDateTime> StrToDateTime(const QString &in) {
  static const QRegularExpression br(
      QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{2,4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,3}))?)?)?$)"));
  static const QRegularExpression iso(
      QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[T\s](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,3}))?)?)?$)"));
  static const QRegularExpression tm(QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,3}))?)?$)"));
  const QString s = in.trimmed();
  auto timePart = [](const QRegularExpressionMatch &m, int first) -> std::optional<double> {
    if (!m.capturedLength(first)) return 0.0;
    const int h = m.captured(first).toInt(), mi = m.captured(first + 1).toInt();
    const int se = m.capturedLength(first + 2) ? m.captured(first + 2).toInt() : 0;
    const int ms = m.capturedLength(first + 3) ? m.captured(first + 3).leftJustified(3, u'0').toInt() : 0;
    if (h > 23 || mi > 59 || se > 59) return std::nullopt;
    return (((h * 60 + mi) * 60 + se) * 1000 + ms) / 86400000.0;
  };
  QRegularExpressionMatch m = br.match(s);
  int y = 0, mo = 0, d = 0, tfirst = 0;
  if (m.hasMatch()) {
    d = m.captured(1).toInt();
    mo = m.captured(2).toInt();
    y = m.captured(3).toInt();
    if (m.capturedLength(3) <= 2) y += y < 50 ? 2000 : 1900;
    tfirst = 4;
  } else if ((m = iso.match(s)).hasMatch()) {
    y = m.captured(1).toInt();
    mo = m.captured(2).toInt();
    d = m.captured(3).toInt();
    tfirst = 4;
  } else if ((m = tm.match(s)).hasMatch()) {
    return timePart(m, 1);
  } else {
    return std::nullopt;
  }
  const QDate date(y, mo, d);
  if (!date.isValid()) return std::nullopt;
  const auto t = timePart(m, tfirst);
  if (!t) return std::nullopt;
  const double days = double(QDate(1899, 12, 30).daysTo(date));
  return days < 0 ? days - *t : days + *t;
}

}  // namespace data::text

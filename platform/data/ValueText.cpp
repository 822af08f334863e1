#include "platform/data/ValueText.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/Utf8.h"

namespace data::valuetext {

long long Pow10(int n) {
  long long r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

QString FloatToStr(double v) { return runtime::FloatToStr(v); }
QString DateToStr(TDateTime v) { return runtime::DateToStr(v); }
QString TimeToStr(TDateTime v) { return runtime::TimeToStr(v); }
QString DateTimeToStr(TDateTime v) { return runtime::DateTimeToStr(v); }
QString CurrencyToStr(double v) {
  const auto &fs = runtime::DefaultFormatSettings();
  return runtime::FloatToStrF(v, runtime::TFloatFormat::ffCurrency, 15, fs.CurrencyDecimals, fs);
}

void AppendScaled(runtime::ByteWriter &out, long long scaled, int scale) {
  // The sign goes out whenever the value is below zero: some digit of it is then not zero.
  const unsigned long long a = scaled < 0 ? 0ull - (unsigned long long)scaled : (unsigned long long)scaled;
  char b[24];
  const int n = int(std::to_chars(b, b + sizeof b, a).ptr - b);
  if (scaled < 0) out.Put('-');
  if (scale <= 0) return out.Put(b, n);
  if (n <= scale)
    out.Put('0');
  else
    out.Put(b, n - scale);
  // The fraction: the zeros the digits lack, then the digits, without trailing zeros.
  const int from = std::max(0, n - scale);
  int last = n;
  while (last > from && b[last - 1] == '0') --last;
  if (last == from) return;
  const QChar sep = runtime::DefaultFormatSettings().DecimalSeparator;
  runtime::AppendUtf8(out, QStringView(&sep, 1));
  out.Fill(scale - n, '0');
  out.Put(b + from, last - from);
}

void AppendHex(runtime::ByteWriter &out, std::string_view bytes) {
  static constexpr char kDigitos[] = "0123456789ABCDEF";
  char *d = out.Room(2 * qsizetype(bytes.size()));
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    *d++ = kDigitos[b >> 4];
    *d++ = kDigitos[b & 15];
  }
  out.Advance(d);
}

void AppendScaled(QByteArray &out, long long scaled, int scale) {
  runtime::ByteWriter w(out);
  AppendScaled(w, scaled, scale);
}

QString ScaledToStr(long long scaled, int scale) {
  QByteArray b;
  AppendScaled(b, scaled, scale);
  return QString::fromUtf8(b);
}

QString DecimalToStr(double v, int scale) {
  const std::optional<long long> s = ScaleDouble(v, scale);
  return s ? ScaledToStr(*s, scale) : FloatToStr(v);
}

std::optional<double> StrToFloat(const QString &s) {
  double v = 0;
  if (!runtime::TryStrToFloat(s, v)) return std::nullopt;
  return v;
}

std::optional<long long> ScaleInt(long long v, int scale) {
  long long r = v;
  for (int i = 0; i < scale; ++i)
    if (__builtin_mul_overflow(r, 10LL, &r)) return std::nullopt;
  return r;
}

namespace {

// v x 10^scale, from the fifteen significant digits v reads as (1.005 for the double
// 1.00499999999999989...), rounded half away from zero as the database rounds a decimal text.
// For |v x 10^scale| below 10^15, where those digits reach the scale's last place.
long long ScaleDecimal(double v, int scale) {
  char b[40];
  // "d.dddddddddddddde[+-]x": fifteen digits and the power of ten of the first.
  const auto fim = std::to_chars(b, b + sizeof b, std::fabs(v), std::chars_format::scientific, 14).ptr;
  const char *e = std::find(b, fim, 'e');
  int expoente = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), fim, expoente);
  char d[15];
  d[0] = b[0];
  std::copy(b + 2, b + 16, d + 1);
  const int manter = expoente + 1 + scale;  // digits before the scale's last place, that one included
  if (manter < 0) return 0;
  long long r = 0;
  for (int i = 0; i < std::min(manter, 15); ++i) r = r * 10 + (d[i] - '0');
  for (int i = 15; i < manter; ++i) r *= 10;
  if (manter < 15 && d[manter] >= '5') ++r;
  return v < 0 ? -r : r;
}

}  // namespace

std::optional<long long> ScaleDouble(double v, int scale) {
  const double x = v * double(Pow10(scale));
  const double r = std::round(x);
  // 2^63 is the first double past the range; NaN fails both comparisons.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return std::nullopt;
  // An amount that reads as a half in the place past the scale (1.005 for two places) is held a
  // hair below or above it; rounding the double would take the cent off or add it by that hair.
  // Such an amount is rounded as the decimal it reads as, as the database rounds its text.
  if (std::fabs(std::fabs(x - std::trunc(x)) - 0.5) < 1e-6 && std::fabs(x) < 1e15) return ScaleDecimal(v, scale);
  return static_cast<long long>(r);
}

std::optional<long long> StrToScaled(const QString &in, int scale, bool *OutOfRange) {
  if (OutOfRange) *OutOfRange = false;
  QString s = in.trimmed();
  s.replace(runtime::DefaultFormatSettings().DecimalSeparator, u'.');
  const bool neg = s.startsWith(u'-');
  if (neg || s.startsWith(u'+')) s.remove(0, 1);
  static const QRegularExpression re(QStringLiteral(R"(^(\d*)(?:\.(\d*))?$)"));
  const QRegularExpressionMatch m = re.match(s);
  if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(2) == 0)) return std::nullopt;
  QString fp = m.captured(2);
  bool up = false;
  if (fp.size() > scale) {
    up = fp[scale].digitValue() >= 5;  // half away from zero
    fp.truncate(scale);
  }
  while (fp.size() < scale) fp += u'0';
  // Digit by digit, so that no step can wrap: a negative amount stored positive is worse than none.
  long long v = 0;
  bool cabe = true;
  for (const QChar c : m.captured(1) + fp)
    cabe = cabe && !__builtin_mul_overflow(v, 10LL, &v) && !__builtin_add_overflow(v, c.digitValue(), &v);
  if (cabe && up) cabe = !__builtin_add_overflow(v, 1LL, &v);
  if (!cabe) {
    if (OutOfRange) *OutOfRange = true;
    return std::nullopt;
  }
  return neg ? -v : v;
}

std::optional<long long> StrToInt(const QString &s) {
  qint64 v = 0;
  if (!runtime::TryStrToInt64(s, v)) return std::nullopt;
  return v;
}

std::optional<TDateTime> StrToDateTime(const QString &in) {
  TDateTime v = 0;
  if (runtime::TryStrToDateTime(in, v)) return v;
  // Dates written the SQL way also arrive here (JSON, statements), so take those too.
  static const QRegularExpression iso(
      QStringLiteral(R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[T\s](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,3}))?)?)?\s*$)"));
  const QRegularExpressionMatch m = iso.match(in);
  if (!m.hasMatch()) return std::nullopt;
  const int ms = m.capturedLength(7) ? m.captured(7).leftJustified(3, u'0').toInt() : 0;
  if (!runtime::TryEncodeDateTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                  m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms, v))
    return std::nullopt;
  return v;
}

}  // namespace data::valuetext

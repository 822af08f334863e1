/*
 * Converts text to numbers and variants to text. The Try functions hold the parsing and write
 * their output only on success; the raising and default forms wrap them, so all accept the same
 * text. The int forms parse as 64-bit and then check the range. VarToStr picks a formatter by the
 * variant's type and passes the settings on to it.
 */
#include "platform/runtime/Convert.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>
#include <charconv>
#include <limits>
#include <string>

#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"

namespace runtime {

bool TryStrToFloat(const QString &text, double &value, const FormatSettings &fs) {
  qsizetype i = 0, n = text.size();
  while (i < n && text[i] == u' ') ++i;
  while (n > i && text[n - 1] == u' ') --n;
  std::string ascii;
  ascii.reserve(static_cast<size_t>(n - i));
  // A plus sign is skipped and not copied, because std::from_chars rejects one at the start of a
  // number.
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    if (text[i] == u'-') ascii += '-';
    ++i;
  }
  int mantissaDigits = 0, intDigits = 0;
  bool leading = true;
  while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
    if (text[i] != u'0') leading = false;
    // Counts integer digits from the first nonzero one, so "00123" gives 3; the range check below
    // uses this as the number's magnitude.
    if (!leading) ++intDigits;
    ascii += static_cast<char>(text[i++].unicode());
    ++mantissaDigits;
  }
  if (i < n && text[i] == fs.DecimalSeparator) {
    ascii += '.';
    ++i;
    while (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9') {
      ascii += static_cast<char>(text[i++].unicode());
      ++mantissaDigits;
    }
  }
  // At least one digit is needed on either side of the separator: with a comma as separator, "5,"
  // and ",5" pass and "," fails.
  if (mantissaDigits == 0) return false;
  long long exponent = 0;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ascii += 'e';
    ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
      negative = text[i] == u'-';
      ascii += static_cast<char>(text[i++].unicode());
    }
    int expDigits = 0;
    while (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9') {
      // The cap keeps a very long exponent from overflowing the counter, while its digits are
      // still copied for from_chars.
      if (exponent < 100000) exponent = exponent * 10 + (text[i].unicode() - '0');
      ascii += static_cast<char>(text[i++].unicode());
      ++expDigits;
    }
    if (expDigits == 0) return false;
    if (negative) exponent = -exponent;
  }
  if (i != n) return false;
  double v = 0;
  auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  if (ptr != ascii.data() + ascii.size()) return false;
  // from_chars reports overflow and underflow with the same code, so the magnitude tells them
  // apart: "1e400" gives 1 + 400 = 401 and fails, "1e-400" gives 1 - 400 = -399 and reads as 0.
  if (ec == std::errc::result_out_of_range) {
    if (intDigits + exponent > 0) return false;  // too large for a double
    v = 0;                                        // too small: reads as zero
  } else if (ec != std::errc()) {
    return false;
  }
  value = v;
  return true;
}

double StrToFloat(const QString &text, const FormatSettings &fs) {
  double v;
  if (!TryStrToFloat(text, v, fs))
    throw EConvertError(u'\'' + text + QStringLiteral("' is not a valid floating point value"));
  return v;
}

double StrToFloatDef(const QString &text, double def, const FormatSettings &fs) {
  double v;
  return TryStrToFloat(text, v, fs) ? v : def;
}

bool TryStrToInt64(const QString &text, qint64 &value) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int base = 10;
  if (i < n && text[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  // A sign or a hexadecimal prefix with no digit after it is no number.
  if (i >= n) return false;
  quint64 acc = 0;
  // The negative side reaches one further than the positive, so the lowest qint64 can be read.
  // Hexadecimal text has the same limits: "$FFFFFFFFFFFFFFFF" fails and does not become -1.
  const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                 : quint64(std::numeric_limits<qint64>::max());
  for (; i < n; ++i) {
    char16_t c = text[i].unicode();
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    // Tested before multiplying, so acc never passes the limit. For a final 8 after
    // 922337203685477580, (limit - 8) / 10 is 922337203685477579, which is smaller, so the number
    // is refused; a final 7 is accepted.
    if (acc > (limit - static_cast<quint64>(d)) / static_cast<quint64>(base)) return false;
    acc = acc * static_cast<quint64>(base) + static_cast<quint64>(d);
  }
  // Negating while still unsigned avoids signed overflow for the lowest value, whose magnitude has
  // no positive qint64.
  value = negative ? static_cast<qint64>(0 - acc) : static_cast<qint64>(acc);
  return true;
}

bool TryStrToInt(const QString &text, int &value) {
  qint64 v;
  if (!TryStrToInt64(text, v) || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max())
    return false;
  value = static_cast<int>(v);
  return true;
}

namespace {
[[noreturn]] void InvalidInteger(const QString &text) {
  throw EConvertError(u'\'' + text + QStringLiteral("' is not a valid integer value"));
}
}  // namespace

int StrToInt(const QString &text) {
  int v;
  if (!TryStrToInt(text, v)) InvalidInteger(text);
  return v;
}

qint64 StrToInt64(const QString &text) {
  qint64 v;
  if (!TryStrToInt64(text, v)) InvalidInteger(text);
  return v;
}

int StrToIntDef(const QString &text, int def) {
  int v;
  return TryStrToInt(text, v) ? v : def;
}

qint64 StrToInt64Def(const QString &text, qint64 def) {
  qint64 v;
  return TryStrToInt64(text, v) ? v : def;
}

QString VarToStr(const QVariant &value, const FormatSettings &fs) {
  // A typed but null variant also gives empty text, and not the zero or "False" its type would
  // convert to.
  if (!value.isValid() || value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return FloatToStr(value.toDouble(), fs);
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate: return DateToStr(FromQDate(value.toDate()), fs);
    case QMetaType::QTime: return TimeToStr(FromQTime(value.toTime()), fs);
    case QMetaType::QDateTime: return DateTimeToStr(FromQDateTime(value.toDateTime()), fs);
    default: return value.toString();
  }
}

}  // namespace runtime

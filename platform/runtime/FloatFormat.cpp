#include "platform/runtime/FloatFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace runtime {

FloatDecimal FloatToDecimal(double value, int precision, int decimals) {
  FloatDecimal r;
  if (std::isnan(value)) {
    r.special = true;
    r.digits = QStringLiteral("NAN");
    return r;
  }
  r.negative = std::signbit(value);
  if (std::isinf(value)) {
    r.special = true;
    r.digits = QStringLiteral("INF");
    return r;
  }
  if (value == 0) {
    r.negative = false;
    return r;
  }
  precision = std::clamp(precision, 1, 18);
  // 18 significant digits, correctly rounded: what the platform's extended type holds of a double.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
  char digits[19];
  digits[0] = buf[0];
  std::copy(buf + 2, buf + 19, digits + 1);
  digits[18] = 0;
  int exponent = std::atoi(buf + 20) + 1;

  qint64 keep = std::min<qint64>(precision, static_cast<qint64>(exponent) + decimals);
  int n = 18;
  if (keep < 0) {
    r.negative = false;
    return r;
  }
  if (keep < 18) {
    n = static_cast<int>(keep);
    bool up = digits[n] >= '5';
    if (up) {
      int i = n - 1;
      while (i >= 0 && digits[i] == '9') {
        digits[i] = '0';
        --i;
      }
      if (i >= 0) {
        ++digits[i];
      } else {  // all nines (or nothing kept): the value becomes 10^exponent
        digits[0] = '1';
        n = 1;
        ++exponent;
      }
    }
  }
  while (n > 0 && digits[n - 1] == '0') --n;
  if (n == 0) {
    r.negative = false;
    return r;
  }
  r.exponent = exponent;
  r.digits = QString::fromLatin1(digits, n);
  return r;
}

namespace {

QString Special(const FloatDecimal &d) {
  return d.negative && d.digits == QLatin1String("INF") ? QStringLiteral("-INF") : d.digits;
}

QString ExponentText(int e, bool alwaysSign, int minDigits) {
  QString s;
  if (e < 0)
    s += u'-';
  else if (alwaysSign)
    s += u'+';
  QString n = QString::number(std::abs(e));
  if (n.size() < minDigits) n = QString(minDigits - n.size(), u'0') + n;
  return s + n;
}

QString General(const FloatDecimal &d, int precision, int expDigits, const FormatSettings &fs) {
  if (d.special) return Special(d);
  if (d.digits.isEmpty()) return QStringLiteral("0");
  QString s = d.negative ? QStringLiteral("-") : QString();
  const QString &g = d.digits;
  if (d.exponent > precision || d.exponent < -3) {
    s += g[0];
    if (g.size() > 1) s += fs.DecimalSeparator + g.mid(1);
    s += u'E' + ExponentText(d.exponent - 1, false, expDigits);
  } else if (d.exponent <= 0) {
    s += u'0';
    s += fs.DecimalSeparator;
    s += QString(-d.exponent, u'0') + g;
  } else {
    if (g.size() <= d.exponent) {
      s += g + QString(d.exponent - g.size(), u'0');
    } else {
      s += g.left(d.exponent) + fs.DecimalSeparator + g.mid(d.exponent);
    }
  }
  return s;
}

// Integer digits and `decimals` fraction digits of a rounded decimal, without sign.
QString PlainNumber(const FloatDecimal &d, int decimals, QChar thousands,
                    const FormatSettings &fs) {
  QString intPart, frac;
  const QString &g = d.digits;
  if (d.exponent <= 0 || g.isEmpty()) {
    intPart = QStringLiteral("0");
    if (!g.isEmpty()) frac = QString(-d.exponent, u'0') + g;
  } else {
    intPart = g.left(d.exponent);
    if (intPart.size() < d.exponent) intPart += QString(d.exponent - intPart.size(), u'0');
    frac = g.mid(d.exponent);
  }
  if (!thousands.isNull() && intPart.size() > 3) {
    QString grouped;
    int n = intPart.size();
    for (int i = 0; i < n; ++i) {
      grouped += intPart[i];
      int left = n - 1 - i;
      if (left > 0 && left % 3 == 0) grouped += thousands;
    }
    intPart = grouped;
  }
  if (decimals > 0) {
    if (frac.size() < decimals) frac += QString(decimals - frac.size(), u'0');
    return intPart + fs.DecimalSeparator + frac.left(decimals);
  }
  return intPart;
}

QString Currency(const QString &number, bool negative, const FormatSettings &fs) {
  const QString &c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 0: return c + number;
      case 1: return number + c;
      case 3: return number + u' ' + c;
      default: return c + u' ' + number;
    }
  }
  const QString &n = number;
  switch (fs.NegCurrFormat) {
    case 0: return u'(' + c + n + u')';
    case 1: return u'-' + c + n;
    case 2: return c + u'-' + n;
    case 3: return c + n + u'-';
    case 4: return u'(' + n + c + u')';
    case 5: return u'-' + n + c;
    case 6: return n + u'-' + c;
    case 7: return n + c + u'-';
    case 8: return u'-' + n + u' ' + c;
    case 10: return n + u' ' + c + u'-';
    case 11: return c + u' ' + n + u'-';
    case 12: return c + u' ' + u'-' + n;
    case 13: return n + u'-' + u' ' + c;
    case 14: return QStringLiteral("(") + c + u' ' + n + u')';
    case 15: return u'(' + n + u' ' + c + u')';
    default: return u'-' + c + u' ' + n;
  }
}

}  // namespace

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const FormatSettings &fs) {
  precision = std::clamp(precision, 1, 18);
  switch (format) {
    case TFloatFormat::ffGeneral:
      return General(FloatToDecimal(value, precision, 9999), precision, std::clamp(digits, 0, 4),
                     fs);
    case TFloatFormat::ffExponent: {
      FloatDecimal d = FloatToDecimal(value, precision, 9999);
      if (d.special) return Special(d);
      QString g = d.digits;
      g += QString(precision - g.size(), u'0');
      QString s = d.negative ? QStringLiteral("-") : QString();
      s += g[0];
      if (precision > 1) s += fs.DecimalSeparator + g.mid(1);
      int e = d.digits.isEmpty() ? 0 : d.exponent - 1;
      return s + u'E' + ExponentText(e, true, std::clamp(digits, 0, 4));
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
      digits = std::clamp(digits, 0, 18);
      FloatDecimal d = FloatToDecimal(value, precision, digits);
      if (d.special) return Special(d);
      if (d.exponent > precision) return General(d, precision, 0, fs);
      QChar sep = format == TFloatFormat::ffFixed ? QChar() : fs.ThousandSeparator;
      QString number = PlainNumber(d, digits, sep, fs);
      if (format == TFloatFormat::ffCurrency) return Currency(number, d.negative, fs);
      return d.negative ? u'-' + number : number;
    }
  }
  return QString();
}

QString FloatToStr(double value, const FormatSettings &fs) {
  return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, fs);
}

QString CurrToStr(double value, const FormatSettings &fs) {
  // Currency values hold four decimals at most.
  return FloatToStrF(value, TFloatFormat::ffGeneral, 18, 0, fs);
}

namespace {

struct Section {
  QString text;
  int digitCount = 0;     // '0' and '#' placeholders (not those of the exponent)
  int decimalIndex = -1;  // placeholders before the decimal point
  int firstZero = -1;     // index of the first '0' placeholder
  int lastZero = -1;      // index of the last '0' placeholder
  bool thousands = false;
  bool scientific = false;
};

std::vector<QString> SplitSections(const QString &format) {
  std::vector<QString> out(1);
  QChar quote;
  for (QChar c : format) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u';') {
      if (out.size() == 3) break;
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

Section Scan(const QString &text) {
  Section s;
  s.text = text;
  const int n = text.size();
  for (int i = 0; i < n; ++i) {
    QChar c = text[i];
    if (c == u'"' || c == u'\'') {
      int j = text.indexOf(c, i + 1);
      i = j < 0 ? n : j;
    } else if (c == u'0' || c == u'#') {
      if (c == u'0') {
        if (s.firstZero < 0) s.firstZero = s.digitCount;
        s.lastZero = s.digitCount;
      }
      ++s.digitCount;
    } else if (c == u'.') {
      if (s.decimalIndex < 0) s.decimalIndex = s.digitCount;
    } else if (c == u',') {
      s.thousands = true;
    } else if ((c == u'E' || c == u'e') && i + 1 < n &&
               (text[i + 1] == u'+' || text[i + 1] == u'-')) {
      s.scientific = true;
      i += 1;
      while (i + 1 < n && text[i + 1] == u'0') ++i;
    }
  }
  if (s.decimalIndex < 0) s.decimalIndex = s.digitCount;
  return s;
}

QString ApplySection(const Section &s, const FloatDecimal &d, bool minus, const FormatSettings &fs) {
  QString intDigits, fracDigits;
  int shownExponent = 0;
  const QString &g = d.digits;
  if (s.scientific) {
    intDigits = g.left(s.decimalIndex);
    if (intDigits.size() < s.decimalIndex) intDigits += QString(s.decimalIndex - intDigits.size(), u'0');
    fracDigits = g.mid(s.decimalIndex);
    shownExponent = g.isEmpty() ? 0 : d.exponent - s.decimalIndex;
  } else if (d.exponent > 0 && !g.isEmpty()) {
    intDigits = g.left(d.exponent);
    if (intDigits.size() < d.exponent) intDigits += QString(d.exponent - intDigits.size(), u'0');
    fracDigits = g.mid(d.exponent);
  } else if (!g.isEmpty()) {
    fracDigits = QString(-d.exponent, u'0') + g;
  }
  const int nInt = intDigits.size();
  const int nFrac = fracDigits.size();
  const int mandatoryInt = s.firstZero >= 0 && s.firstZero < s.decimalIndex
                               ? s.decimalIndex - s.firstZero
                               : 0;
  const int mandatoryDec = s.lastZero >= s.decimalIndex ? s.lastZero + 1 - s.decimalIndex : 0;
  const bool thousands = s.thousands && !fs.ThousandSeparator.isNull() && !s.scientific;

  QString out;
  if (minus) out += u'-';
  bool intDone = false;
  auto putInt = [&](int place) {  // place 1 = units
    if (place <= nInt)
      out += intDigits[nInt - place];
    else if (place <= mandatoryInt)
      out += u'0';
    else
      return;
    if (thousands && place > 1 && (place - 1) % 3 == 0) out += fs.ThousandSeparator;
  };
  auto flushInt = [&](int fromPlace) {
    for (int p = nInt; p > fromPlace; --p) putInt(p);
    intDone = true;
  };

  const QString &t = s.text;
  const int n = t.size();
  int k = 0;  // placeholder index
  bool pointSeen = false;
  for (int i = 0; i < n; ++i) {
    QChar c = t[i];
    if (c == u'"' || c == u'\'') {
      int j = t.indexOf(c, i + 1);
      if (j < 0) j = n;
      out += t.mid(i + 1, j - i - 1);
      i = j;
    } else if (c == u'0' || c == u'#') {
      if (k < s.decimalIndex) {
        int place = s.decimalIndex - k;
        if (!intDone) flushInt(place);
        putInt(place);
      } else {
        int pos = k - s.decimalIndex + 1;
        if (pos <= nFrac)
          out += fracDigits[pos - 1];
        else if (pos <= mandatoryDec)
          out += u'0';
      }
      ++k;
    } else if (c == u'.') {
      if (pointSeen) continue;
      pointSeen = true;
      if (!intDone) flushInt(0);
      if (s.digitCount > s.decimalIndex && (std::min(nFrac, s.digitCount - s.decimalIndex) > 0 ||
                                            mandatoryDec > 0))
        out += fs.DecimalSeparator;
    } else if (c == u',') {
      // grouping flag only
    } else if ((c == u'E' || c == u'e') && s.scientific && i + 1 < n &&
               (t[i + 1] == u'+' || t[i + 1] == u'-')) {
      bool alwaysSign = t[i + 1] == u'+';
      int zeros = 0;
      i += 1;
      while (i + 1 < n && t[i + 1] == u'0') {
        ++i;
        ++zeros;
      }
      out += c;
      out += ExponentText(shownExponent, alwaysSign, std::min(zeros, 4));
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

QString FormatFloat(const QString &format, double value, const FormatSettings &fs) {
  if (format.isEmpty() || !std::isfinite(value)) return FloatToStr(value, fs);
  std::vector<QString> sections = SplitSections(format);
  auto pick = [&](int wanted) {
    return wanted < static_cast<int>(sections.size()) && !sections[wanted].isEmpty() ? wanted : 0;
  };
  int index = pick(value > 0 ? 0 : (value < 0 ? 1 : 2));
  auto decimalsOf = [](const Section &s) {
    return s.scientific ? 9999 : s.digitCount - s.decimalIndex;
  };
  auto precisionOf = [](const Section &s) {
    return s.scientific ? std::max(1, s.digitCount) : 18;
  };
  Section sec = Scan(sections[index]);
  FloatDecimal d = FloatToDecimal(value, precisionOf(sec), decimalsOf(sec));
  if (d.digits.isEmpty() && index != 2 && pick(2) == 2) {
    index = 2;
    sec = Scan(sections[index]);
    d = FloatToDecimal(value, precisionOf(sec), decimalsOf(sec));
  }
  if (!sec.scientific && d.exponent > 18) return FloatToStr(value, fs);
  bool minus = d.negative && index == 0 && !d.digits.isEmpty();
  return ApplySection(sec, d, minus, fs);
}

}  // namespace runtime

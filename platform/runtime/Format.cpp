/*
 * Expands a format text in one left-to-right pass, copying plain characters and replacing each
 * specifier with one argument's text. The index i walks the format and next walks the arguments. A
 * specifier's parts are read in a fixed order, then its type letter picks the conversion. Floats
 * go through FloatToStrF with the caller's settings, while integers and texts are built here.
 * Errors leave by exception, so no partial result is returned.
 */
#include "platform/runtime/Format.h"

#include <vector>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"

namespace runtime {

namespace {
// Being noreturn, it lets callers dereference the argument pointer right after the null check.
[[noreturn]] void Invalid(const QString &format) {
  throw EConvertError(QStringLiteral("Format '") + format +
                      QStringLiteral("' invalid or incompatible with argument"));
}
[[noreturn]] void NoArgument(const QString &format) {
  throw EConvertError(QStringLiteral("No argument for format '") + format + u'\'');
}
}  // namespace

QString Format(const QString &format, std::initializer_list<FormatArg> args,
               const FormatSettings &fs) {
  const std::vector<FormatArg> argv(args);
  QString out;
  const qsizetype n = format.size();
  int next = 0;  // next argument index
  qsizetype i = 0;
  while (i < n) {
    QChar c = format[i];
    if (c != u'%') {
      out += c;
      ++i;
      continue;
    }
    const qsizetype start = i++;
    if (i < n && format[i] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    // Reads i when called, so an error quotes the specifier from its '%' up to the point reached.
    auto spec = [&] { return format.mid(start, std::min(i + 1, n) - start); };
    auto takeInt = [&](int &value) -> bool {  // digits or '*'
      if (i < n && format[i] == u'*') {
        ++i;
        if (next >= static_cast<int>(argv.size())) NoArgument(spec());
        const auto *p = std::get_if<qint64>(&argv[next++].value());
        if (!p) Invalid(spec());
        // Clamped while still 64 bits wide, so narrowing to int cannot change the value.
        value = static_cast<int>(std::clamp<qint64>(*p, -100000, 100000));
        return true;
      }
      bool any = false;
      value = 0;
      while (i < n && format[i].unicode() >= '0' && format[i].unicode() <= '9') {
        // Stops growing at six digits but still consumes the rest, so "1234567" gives 123456
        // without overflow.
        if (value < 100000) value = value * 10 + (format[i].unicode() - '0');
        ++i;
        any = true;
      }
      return any;
    };
    int number = 0;
    // This number may be an argument index or the width; only a following ':' tells which.
    bool haveNumber = takeInt(number);
    if (haveNumber && i < n && format[i] == u':') {
      // Later specifiers count on from here: "%1:s %s" takes arguments 1 and 2.
      next = number;
      ++i;
      haveNumber = false;
    }
    bool left = false;
    if (i < n && format[i] == u'-') {
      left = true;
      ++i;
    }
    int width = 0;
    if (haveNumber)
      width = number;
    else
      takeInt(width);
    // Negative means no precision given, whereas a bare "." means 0.
    int precision = -1;
    if (i < n && format[i] == u'.') {
      ++i;
      if (!takeInt(precision)) precision = 0;
    }
    if (i >= n) Invalid(format.mid(start));
    const char16_t type = format[i].toUpper().unicode();
    const QString specText = spec();
    ++i;
    // Checked before the type letter, so an unknown letter with no argument left reports the
    // missing argument.
    if (next < 0 || next >= static_cast<int>(argv.size())) NoArgument(specText);
    const auto &arg = argv[next++].value();
    QString piece;
    switch (type) {
      case 'D':
      case 'U': {
        const auto *p = std::get_if<qint64>(&arg);
        if (!p) Invalid(specText);
        qint64 v = *p;
        if (type == 'U') v = static_cast<qint64>(static_cast<quint32>(v));
        // Negated as unsigned because the lowest qint64 has no positive counterpart. Zeros are
        // added before the sign: "%.3d" of -5 gives "-005".
        QString digits = QString::number(v < 0 ? -static_cast<quint64>(v) : static_cast<quint64>(v));
        if (precision > digits.size()) digits = QString(precision - digits.size(), u'0') + digits;
        piece = v < 0 ? u'-' + digits : digits;
        break;
      }
      case 'X': {
        const auto *p = std::get_if<qint64>(&arg);
        if (!p) Invalid(specText);
        // A negative value shows its 64-bit two's complement, so -1 gives sixteen F's.
        piece = QString::number(static_cast<quint64>(*p), 16).toUpper();
        if (precision > piece.size()) piece = QString(precision - piece.size(), u'0') + piece;
        break;
      }
      case 'E':
      case 'F':
      case 'G':
      case 'N':
      case 'M': {
        const auto *d = std::get_if<double>(&arg);
        // Integers are not converted: the argument 1 fails under "%f", 1.0 does not.
        if (!d) Invalid(specText);
        const double v = *d;
        // Precision means significant digits for e and g, but decimals for f, n and m.
        switch (type) {
          case 'E':
            piece = FloatToStrF(v, TFloatFormat::ffExponent, precision < 0 ? 15 : precision, 3, fs);
            break;
          case 'F':
            piece = FloatToStrF(v, TFloatFormat::ffFixed, 15, precision < 0 ? 2 : precision, fs);
            break;
          case 'G':
            piece = FloatToStrF(v, TFloatFormat::ffGeneral, precision < 0 ? 15 : precision, 0, fs);
            break;
          case 'N':
            piece = FloatToStrF(v, TFloatFormat::ffNumber, 15, precision < 0 ? 2 : precision, fs);
            break;
          default:
            piece = FloatToStrF(v, TFloatFormat::ffCurrency, 15,
                                precision < 0 ? fs.CurrencyDecimals : precision, fs);
        }
        break;
      }
      case 'S': {
        const auto *s = std::get_if<QString>(&arg);
        if (!s) Invalid(specText);
        piece = precision >= 0 ? s->left(precision) : *s;
        break;
      }
      default:
        Invalid(specText);
    }
    // Width only pads, never cuts: 42 under "%-5d" gets three spaces after it, under "%5d" three
    // before.
    if (piece.size() < width) {
      QString pad(width - piece.size(), u' ');
      piece = left ? piece + pad : pad + piece;
    }
    out += piece;
  }
  return out;
}

}  // namespace runtime

#pragma once
// Numbers to text as the platform writes them: the FormatFloat pattern engine ("#,##0.00",
// sections "pos;neg;zero", quoted literals, "0.00E+00"), FloatToStr (15 significant digits) and
// FloatToStrF. Digits come from the value's 18 significant digits and are rounded half away
// from zero, so 0.125 gives "0,13" with two decimals while 2.675 (stored below) gives "2,67".

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/Utf8.h"

namespace runtime {

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

QString FormatFloat(const QString &format, double value,
                    const FormatSettings &fs = DefaultFormatSettings());
QString FloatToStr(double value, const FormatSettings &fs = DefaultFormatSettings());
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const FormatSettings &fs = DefaultFormatSettings());
QString CurrToStr(double value, const FormatSettings &fs = DefaultFormatSettings());

// The same texts appended as UTF-8 to a caller's buffer, for writers of many values.
void AppendFloatToStr(QByteArray &out, double value, const FormatSettings &fs = DefaultFormatSettings());
void AppendFloatToStrF(QByteArray &out, double value, TFloatFormat format, int precision, int digits,
                       const FormatSettings &fs = DefaultFormatSettings());
void AppendFloatToStr(ByteWriter &out, double value, const FormatSettings &fs = DefaultFormatSettings());
void AppendFloatToStrF(ByteWriter &out, double value, TFloatFormat format, int precision, int digits,
                       const FormatSettings &fs = DefaultFormatSettings());

// FloatToStr's text for writers of many values, the separator read once: Write puts it at p,
// which has kRoom bytes of room, and returns where it ends. A value whose text has an exponent, or
// that is not a number, gives null: the caller writes it through AppendFloatToStr.
class FloatToStrWriter {
 public:
  static constexpr int kRoom = 48;
  // How a value's product with a power of ten is split exactly (the same texts either way): by the
  // processor's fused multiply-add where it has one, asked once, or by the library's fma (a call)
  // on any processor.
  enum class Product : std::uint8_t { Processor, Library };
  explicit FloatToStrWriter(const FormatSettings &fs = DefaultFormatSettings(), Product product = Product::Processor);
  char *Write(char *p, double value) const;
  // Write for n values in turn, each text after the last; starts[i] receives where value i's text
  // begins, counted from offset at p, and nulls (when given) marks the values left empty. Stops
  // before a value that Write gives null for: returns how many were written, p moved past them.
  int WriteRun(char *&p, const double *v, const std::uint8_t *nulls, int n, qsizetype offset, qsizetype *starts) const;
  // Whether Product::Processor takes the processor's instruction on this machine.
  static bool ProcessorFuses();
  // The decimal separator's bytes (four, zeros past them) and how many it takes: what a writer that
  // puts a short decimal in place itself (ShortDecimal.h) writes as the separator.
  const char *Decimal() const { return decimal_; }
  int DecimalBytes() const { return decimalBytes_; }

 private:
  char decimal_[4] = {};
  int decimalBytes_ = 1;
  bool fused_ = false;
};

// A FormatFloat pattern read once and applied to many values (FormatFloat reads it on every call).
// The settings must outlive the pattern.
class FloatPattern {
 public:
  explicit FloatPattern(const QString &format, const FormatSettings &fs = DefaultFormatSettings());
  void Append(QByteArray &out, double value) const;  // FormatFloat(format, value) as UTF-8
  void Append(ByteWriter &out, double value) const;
  // Append(out, scaled / 10^scale), the quotient taken as a double, as a decimal column is shown:
  // the same text, read from the integer's own digits where they are the digits the double gives.
  void AppendScaled(ByteWriter &out, long long scaled, int scale) const;

  // How AppendScaled writes the values of one sign (0 above zero, 1 below, 2 zero) where its
  // section is a plain mask ("###,###,##0.00") and the digits are the integer's own: the sign when
  // the section writes one, the integer places (zeros where the mask asks, grouped by thousands),
  // the decimal separator, and the decimals, those past the value's last digit up to the mask's
  // last '0'. Null for a section of another kind. A value whose integer digits and the mask's
  // decimals pass fifteen goes through AppendScaled all the same.
  struct PlainScaled {
    bool minus = false;
    int mandatoryInt = 0;  // integer places written even as zeros
    int decimals = 0;      // the mask's decimals (no fewer than the scale)
    int mandatoryDec = 0;  // decimals written even as zeros
    char thousands[4] = {};
    int thousandsBytes = 0;  // 0: no grouping
    char decimal[4] = {};
    int decimalBytes = 1;
  };
  std::optional<PlainScaled> PlainFor(int sign, int scale) const;

  struct Section {
    QString text;
    int digitCount = 0;     // '0' and '#' placeholders (not those of the exponent)
    int decimalIndex = -1;  // placeholders before the decimal point
    int firstZero = -1;     // index of the first '0' placeholder
    int lastZero = -1;      // index of the last '0' placeholder
    bool thousands = false;
    bool scientific = false;
    bool plain = false;  // placeholders, grouping commas and decimal points only, a placeholder first
  };

 private:
  const FormatSettings *fs_;
  std::vector<Section> sections_;  // positive; negative; zero (an empty one falls back to the first)
  bool empty_ = false;
};

// The decimal digits of a value, as the engines above see it.
struct FloatDecimal {
  bool negative = false;
  bool special = false;  // infinity or NaN: digits holds "INF" or "NAN"
  int exponent = 0;      // value = 0.d1d2d3... x 10^exponent
  QString digits;        // no leading or trailing zeros; empty for zero
};
// Rounded (half away from zero) to at most `precision` significant digits (1..18) and at most
// `decimals` digits after the decimal point.
FloatDecimal FloatToDecimal(double value, int precision, int decimals);

}  // namespace runtime

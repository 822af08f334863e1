#pragma once
// The platform's Format: "%" [index ":"] ["-"] [width] ["." precision] type, with types d u x
// (integers), e f g n m (floats: exponent, fixed, general, number with thousands, currency),
// s (text) and "%%". Width and precision may be "*" (taken from the arguments). A type that does
// not fit its argument, or a missing argument, raises EConvertError.

#include <QString>
#include <initializer_list>
#include <variant>

#include "platform/runtime/FormatSettings.h"

namespace runtime {

class FormatArg {
 public:
  FormatArg(int v) : value_(static_cast<qint64>(v)) {}
  FormatArg(unsigned v) : value_(static_cast<qint64>(v)) {}
  FormatArg(long v) : value_(static_cast<qint64>(v)) {}
  FormatArg(long long v) : value_(static_cast<qint64>(v)) {}
  FormatArg(unsigned long v) : value_(static_cast<qint64>(v)) {}
  FormatArg(unsigned long long v) : value_(static_cast<qint64>(v)) {}
  FormatArg(double v) : value_(v) {}
  FormatArg(const QString &v) : value_(v) {}
  FormatArg(const char *v) : value_(QString::fromUtf8(v)) {}
  FormatArg(const char16_t *v) : value_(QString::fromUtf16(v)) {}
  FormatArg(QChar v) : value_(QString(v)) {}

  const std::variant<qint64, double, QString> &value() const { return value_; }

 private:
  std::variant<qint64, double, QString> value_;
};

QString Format(const QString &format, std::initializer_list<FormatArg> args,
               const FormatSettings &fs = DefaultFormatSettings());

}  // namespace runtime

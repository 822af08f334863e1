#pragma once
// The platform's exception family: every error the runtime raises carries a QString message that
// the top-level handler shows as it stands. Derived classes only name the kind of failure.

#include <QString>
#include <stdexcept>

namespace runtime {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const QString &message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString &Message() const noexcept { return message_; }

 private:
  QString message_;
};

// A text that is not a number or a date, a date that does not exist, a bad format string.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace runtime

#pragma once
// What happens to an exception nobody caught: it is shown in an error box with the program's
// title, as the platform did, except SilentAbort, which ends an operation without a word.
// GuardedApplication applies this to everything raised inside Qt event handlers.
#include <QApplication>

#include <exception>

namespace dialogs {

// Raised to leave an operation quietly (the user already saw why, or chose to stop).
class SilentAbort : public std::exception {
 public:
  const char *what() const noexcept override { return "Operation aborted"; }
};

// The text the box shows for an exception message: a period is added unless the text is empty
// or already ends in a period or a character sorting before it ("!", ")", blank, ...).
QString ExceptionText(const QString &message);

// Shows the exception (through dialogs::Current()) unless it is a SilentAbort.
void ShowException(const std::exception &e);
void HandleException(std::exception_ptr e);

// Runs `f`; an exception is handled as above and false is returned.
template <class F>
bool Guarded(F &&f) {
  try {
    f();
    return true;
  } catch (...) {
    HandleException(std::current_exception());
    return false;
  }
}

// A QApplication whose event delivery shows what escapes an event handler instead of letting it
// unwind through Qt.
class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject *receiver, QEvent *event) override;
};

}  // namespace dialogs

/*
 * Turns an exception into an error box on dialogs::Current(): GuardedApplication::notify catches
 * it, HandleException rethrows it to learn its type, and ShowException drops a SilentAbort or
 * shows the text.
 */
#include "platform/dialogs/ExceptionHandler.h"

#include "platform/dialogs/Dialogs.h"

namespace dialogs {

QString ExceptionText(const QString &message) {
  // "Falha" gains a period; "Falha!" does not, as "!" (33) sorts before "." (46).
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

namespace {
void ShowText(const QString &message) {
  Message m;
  m.kind = Kind::Error;
  m.text = ExceptionText(message);
  m.caption = QCoreApplication::applicationName();
  Current().ShowMessage(m);
}
}  // namespace

void ShowException(const std::exception &e) {
  if (dynamic_cast<const SilentAbort *>(&e)) return;
  ShowText(QString::fromUtf8(e.what()));
}

void HandleException(std::exception_ptr e) {
  // Rethrowing a null pointer is undefined behaviour, so it ends here.
  if (!e) return;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception &ex) {
    ShowException(ex);
  } catch (...) {
    ShowText(QStringLiteral("Erro desconhecido"));
  }
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(std::current_exception());
    return false;
  }
}

}  // namespace dialogs

#include "platform/dialogs/ExceptionHandler.h"

#include "platform/dialogs/Dialogs.h"

namespace dialogs {

QString exceptionText(const QString &message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

namespace {
void showText(const QString &message) {
  Message m;
  m.kind = Kind::Error;
  m.text = exceptionText(message);
  m.caption = QCoreApplication::applicationName();
  current().message(m);
}
}  // namespace

void showException(const std::exception &e) {
  if (dynamic_cast<const SilentAbort *>(&e)) return;
  showText(QString::fromUtf8(e.what()));
}

void handleException(std::exception_ptr e) {
  if (!e) return;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception &ex) {
    showException(ex);
  } catch (...) {
    showText(QStringLiteral("Erro desconhecido"));
  }
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    handleException(std::current_exception());
    return false;
  }
}

}  // namespace dialogs

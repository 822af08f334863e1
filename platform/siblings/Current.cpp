/*
 * Gives the application's version, or "1.0" when none is set, and a session number per thread,
 * kept until rebound.
 */
#include "platform/siblings/Current.h"

#include <QCoreApplication>

namespace siblings {

QString BuiltInLibraryVersion() {
  const QString v = QCoreApplication::applicationVersion();
  return v.isEmpty() ? QStringLiteral("1.0") : v;
}

namespace {
thread_local int threadSession = 0;
}

int ThreadSession() { return threadSession; }
void BindThreadSession(int session) { threadSession = session; }

}  // namespace siblings

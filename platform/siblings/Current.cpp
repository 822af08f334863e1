#include "platform/siblings/Current.h"

#include <QCoreApplication>

namespace siblings {

QString BuiltInLibraryVersion() {
  const QString v = QCoreApplication::applicationVersion();
  return v.isEmpty() ? QStringLiteral("1.0") : v;
}

}  // namespace siblings

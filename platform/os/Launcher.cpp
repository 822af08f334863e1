#include "platform/os/Launcher.h"

#include <QProcess>

namespace os {

namespace {
Launcher *&Installed() {
  static Launcher *installed = nullptr;
  return installed;
}
}  // namespace

bool ProcessLauncher::start(const QString &program, const QStringList &arguments) {
  return QProcess::startDetached(program, arguments);
}

bool RecordingLauncher::start(const QString &program, const QStringList &arguments) {
  started_.append({program, arguments});
  return result;
}

Launcher &launcher() {
  static ProcessLauncher processes;
  Launcher *l = Installed();
  return l ? *l : processes;
}

Launcher *setLauncher(Launcher *l) {
  Launcher *previous = Installed();
  Installed() = l;
  return previous;
}

}  // namespace os

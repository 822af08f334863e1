#include "platform/os/Launcher.h"

#include <QProcess>

namespace os {

namespace {
Launcher *&Installed() {
  static Launcher *installed = nullptr;
  return installed;
}
}  // namespace

bool ProcessLauncher::Start(const QString &program, const QStringList &arguments) {
  return QProcess::startDetached(program, arguments);
}

bool RecordingLauncher::Start(const QString &program, const QStringList &arguments) {
  started_.append({program, arguments});
  return result;
}

Launcher &CurrentLauncher() {
  static ProcessLauncher processes;
  Launcher *l = Installed();
  return l ? *l : processes;
}

Launcher *SetLauncher(Launcher *l) {
  Launcher *previous = Installed();
  Installed() = l;
  return previous;
}

}  // namespace os

#pragma once
// The one door to starting another program (a browser, a viewer): a program and its argument
// list, started detached, never through a shell, so no argument can turn into a command of its
// own. Code asks os::CurrentLauncher() and never starts a process itself, so tests can record what would
// start through a RecordingLauncher. The hook does not own what is installed: the installer keeps
// it alive while it is current (ScopedLauncher does this for a block).
#include <QList>
#include <QString>
#include <QStringList>

namespace os {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts the program detached from this one; false when it could not be started.
  virtual bool Start(const QString &program, const QStringList &arguments) = 0;
};

// Starts real processes (QProcess::startDetached: found on PATH when no folder is named).
class ProcessLauncher : public Launcher {
 public:
  bool Start(const QString &program, const QStringList &arguments) override;
};

// Starts nothing and keeps every request, in order; answers `result`.
class RecordingLauncher : public Launcher {
 public:
  struct StartedProgram {
    QString program;
    QStringList arguments;
  };
  bool Start(const QString &program, const QStringList &arguments) override;
  const QList<StartedProgram> &Started() const { return started_; }
  bool result = true;

 private:
  QList<StartedProgram> started_;
};

// The launcher in use: the one last installed, else a ProcessLauncher.
Launcher &CurrentLauncher();
// Installs `l` (not owned; nullptr goes back to the ProcessLauncher) and returns what was current.
Launcher *SetLauncher(Launcher *l);

// Starts `program` with argumentPrefix + the file URL of a private page that sends the browser
// on to `url`, so that a secret in the address (a login token) never shows on a command line. The
// page is readable by this user only (0600) and is removed after keepSeconds (when an event loop
// runs), by RemovePrivatePages, or when the program ends. False when it could not be written or
// the program did not start (the page is then removed at once).
bool StartWithPrivatePage(const QString &program, const QString &argumentPrefix, const QString &url,
                          int keepSeconds = 60);
// Removes every private page still kept.
void RemovePrivatePages();

class ScopedLauncher {
 public:
  explicit ScopedLauncher(Launcher &l) : previous_(SetLauncher(&l)) {}
  ~ScopedLauncher() { SetLauncher(previous_); }
  ScopedLauncher(const ScopedLauncher &) = delete;
  ScopedLauncher &operator=(const ScopedLauncher &) = delete;

 private:
  Launcher *previous_;
};

}  // namespace os

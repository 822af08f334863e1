#include "platform/os/WholeFile.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/WriteFailure.h"

namespace os {

namespace {

// The file the commit is about to replace, held open when it is a regular file with no other
// name: the rename then only takes its name away, and handing the descriptor to SoltaAoFundo
// leaves the freeing of its blocks and cached pages (some milliseconds for a file of a few
// megabytes) to another thread instead of the one the user waits on. -1 when there is nothing
// worth holding. Opened without blocking, so a FIFO in its place never stops the commit.
int SeguraSubstituido(const QString &alvo) {
  const int fd = ::open(QFile::encodeName(alvo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size >= (off_t(1) << 20)) return fd;
  ::close(fd);
  return -1;
}

// Closes fd on a thread of its own (on this one when no thread can be had).
void SoltaAoFundo(int fd) {
  if (fd < 0) return;
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (const std::system_error &) {
    ::close(fd);
  }
}

}  // namespace

bool CommitWhole(QSaveFile &f, QString *error) {
  const auto solta = qScopeGuard([fd = SeguraSubstituido(f.fileName())] { SoltaAoFundo(fd); });
  errno = 0;
  if (!f.flush()) {
    const int err = errno;
    if (error) *error = WriteFailure(err, f.errorString());
    f.cancelWriting();
    f.commit();  // drops the new file
    return false;
  }
  errno = 0;
  if (f.commit()) return true;
  const int err = errno;
  if (error) *error = WriteFailure(err, f.errorString());
  return false;
}

bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error) {
  QSaveFile f(path);
  errno = 0;
  if (!f.open(QIODevice::WriteOnly)) {
    const int err = errno;
    if (error) *error = WriteFailure(err, f.errorString());
    return false;
  }
  if (f.write(bytes) != bytes.size()) {
    const int err = errno;
    if (error) *error = WriteFailure(err, f.errorString());
    return false;  // the unfinished new file goes with f
  }
  return CommitWhole(f, error);
}

}  // namespace os

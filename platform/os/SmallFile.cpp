/*
 * Opens the path once and puts every later check to that descriptor, so the file examined is the
 * file read even if the path is renamed meanwhile. Each failure closes the descriptor and returns
 * a status with empty bytes; only a complete read fills them.
 */
#include "platform/os/SmallFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

SmallFile ReadSmallFile(const QString &path, qint64 maxBytes) {
  SmallFile out;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    out.status = errno == ENOENT || errno == ENOTDIR ? SmallFileStatus::Missing : SmallFileStatus::Unreadable;
    return out;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    out.status = SmallFileStatus::Unreadable;
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    out.status = SmallFileStatus::NotRegular;
    return out;
  }
  // Refuses early by the reported size, but that size is only a hint: /proc files report 0, so the
  // count after the loop decides.
  if (st.st_size > maxBytes) {
    ::close(fd);
    out.status = SmallFileStatus::TooLarge;
    return out;
  }
  // The file may grow while it is read: one byte past the limit tells.
  QByteArray bytes(qsizetype(maxBytes) + 1, Qt::Uninitialized);
  qsizetype got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      out.status = SmallFileStatus::Unreadable;
      return out;
    }
    // End of file; a short read alone does not end the loop.
    if (n == 0) break;
    got += n;
  }
  ::close(fd);
  if (got > maxBytes) {
    out.status = SmallFileStatus::TooLarge;
    return out;
  }
  bytes.truncate(got);
  out.bytes = std::move(bytes);
  out.status = SmallFileStatus::Read;
  return out;
}

}  // namespace os

#include "platform/os/WholeFile.h"

#include <cerrno>

#include "platform/os/WriteFailure.h"

namespace os {

bool CommitWhole(QSaveFile &f, QString *error) {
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

#include "platform/os/WholeFile.h"

namespace os {

bool CommitWhole(QSaveFile &f, QString *error) {
  if (!f.flush()) {
    if (error) *error = f.errorString();
    f.cancelWriting();
    f.commit();  // drops the new file
    return false;
  }
  if (f.commit()) return true;
  if (error) *error = f.errorString();
  return false;
}

bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    if (error) *error = f.errorString();
    return false;  // the unfinished new file goes with f
  }
  return CommitWhole(f, error);
}

}  // namespace os

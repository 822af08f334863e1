#pragma once
// Reading a small file whole, safely: only a regular file is read, and never more than a limit,
// so a path that names a FIFO, a device (/dev/zero) or a huge file can neither block the caller
// nor fill its memory.

#include <QByteArray>
#include <QString>

namespace os {

enum class SmallFileStatus { Read, Missing, NotRegular, TooLarge, Unreadable };

struct SmallFile {
  SmallFileStatus status = SmallFileStatus::Missing;
  QByteArray bytes;  // the contents when status is Read
};

SmallFile ReadSmallFile(const QString &path, qint64 maxBytes);

}  // namespace os

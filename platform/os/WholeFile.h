#pragma once
// Replacing a file only by a whole new one. QSaveFile writes beside the old file and renames the
// new one over it, but this Qt ignores a failed flush of the last buffered bytes at commit (a full
// disk, a file-size limit): the old file would be replaced by one cut short. These flush first
// and give up the new file when anything is missing, so the old one stays as it was.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace os {

// Flushes and commits `f` (open for writing). False, with the new file given up, when any byte
// did not reach the disk; `error`, when given, receives the reason.
bool CommitWhole(QSaveFile &f, QString *error = nullptr);

// Writes `bytes` as the whole new contents of `path`. False when the file could not be written
// whole (the old contents, if any, stay); `error`, when given, receives the reason.
bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

}  // namespace os

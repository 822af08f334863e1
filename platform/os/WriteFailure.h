#pragma once
// Why a write failed, in words a user can act on. Qt reports a full disk as "No space left on
// device" at best and as an empty or unknown error after a failed flush, and a write past the
// process's file-size limit kills the process (SIGXFSZ) unless that signal is ignored.

#include <QString>

namespace os {

// Ignores SIGXFSZ for the process, so that a write past the file-size limit fails with EFBIG and
// is reported like any failed write. Called once at start-up.
void IgnoreFileSizeSignal();

// The reason for a failed write given the errno taken right after it: a full disk (ENOSPC,
// EDQUOT) and the file-size limit (EFBIG) in Portuguese; any other error as Qt's text, or as
// strerror when Qt gave none.
QString WriteFailure(int err, const QString &qtError);

}  // namespace os

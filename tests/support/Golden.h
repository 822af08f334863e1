#pragma once
// Golden files of the tests: a text compared with a file of the checkout. With
// QELVADI_GRAVA_GOLDEN=1 in the environment the file is written instead (review the diff before
// committing it).

#include <QString>

namespace testsupport {

// Compares Texto with the file at Relativo (a path below the checkout, QELVADI_SOURCE_DIR). The
// result is empty when they agree, otherwise the first lines that differ (or why the file could
// not be read or written).
QString ConfereGolden(const QString &Texto, const QString &Relativo);

}  // namespace testsupport

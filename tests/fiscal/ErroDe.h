#pragma once
// The message of the runtime::Exception that f raises, or "(no error)" when it raises none.
#include "platform/runtime/Exceptions.h"

#include <QString>

template <class F>
QString ErrorOf(F &&f) {
  try {
    f();
  } catch (const runtime::Exception &e) {
    return e.Message();
  }
  return QStringLiteral("(no error)");
}

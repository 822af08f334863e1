#pragma once
// A shared module of this program, opened at run time the first time it is needed: looked for in
// the executable's folder first (an installed program keeps its modules beside it), then at the
// path the build put it in. The handle is never closed: the module's objects and types may outlive
// any caller.
#include <QString>

namespace os {

// The module's handle, or null with the loader's reasons (one per place tried) in `error`.
// The executable's folder is the application's: without a QCoreApplication only `buildPath` is tried.
void *OpenModule(const QString &fileName, const QString &buildPath, QString &error);

}  // namespace os

#include "platform/os/Module.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace os {

void *OpenModule(const QString &fileName, const QString &buildPath, QString &error) {
  QStringList places;
  if (QCoreApplication::instance()) places << QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
  if (!buildPath.isEmpty() && !places.contains(buildPath)) places << buildPath;
  QStringList reasons;
  for (const QString &place : places) {
    // Its own symbols stay its own: a module's names never stand in for the program's.
    if (void *handle = dlopen(QFile::encodeName(place).constData(), RTLD_NOW | RTLD_LOCAL)) return handle;
    const char *reason = dlerror();
    reasons << (reason ? QString::fromLocal8Bit(reason) : place);
  }
  if (places.isEmpty()) reasons << fileName;
  error = reasons.join(QStringLiteral("; "));
  return nullptr;
}

}  // namespace os

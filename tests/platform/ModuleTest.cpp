// Modules opened at run time: a missing module is an error that names every place looked in (no
// crash, no handle), and a module absent beside the executable is found at the build's path.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QtGlobal>

#include "platform/os/Module.h"

TEST(Module, MissingModuleNamesEveryPlaceLookedIn) {
  QString error;
  const QString build = QStringLiteral("/nao/existe/libqelvadi_nada.so");
  EXPECT_EQ(os::OpenModule(QStringLiteral("libqelvadi_nada.so"), build, error), nullptr);
  EXPECT_TRUE(error.contains(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libqelvadi_nada.so"))))
      << error.toStdString();
  EXPECT_TRUE(error.contains(build)) << error.toStdString();
}

TEST(Module, FoundAtTheBuildPathWhenNotBesideTheExecutable) {
  // Any shared object at a known path stands in for a module: Qt's own core library.
  Dl_info info{};
  ASSERT_TRUE(dladdr(reinterpret_cast<void *>(&qVersion), &info) && info.dli_fname);
  QString error;
  void *handle = os::OpenModule(QStringLiteral("libqelvadi_nada.so"), QString::fromLocal8Bit(info.dli_fname), error);
  ASSERT_NE(handle, nullptr) << error.toStdString();
  EXPECT_NE(dlsym(handle, "qVersion"), nullptr);
}

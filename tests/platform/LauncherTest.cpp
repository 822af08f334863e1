// The program launcher: a real detached start of a program with its arguments as given (no shell
// reads them), a failed start reported, and the recording double installed for a block.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "platform/os/Launcher.h"

TEST(Launcher, StartsTheProgramWithItsArgumentsAsGivenWithoutAShell) {
  QTemporaryDir pasta;
  const QString alvo = pasta.filePath(QStringLiteral("a;touch b"));
  os::ProcessLauncher launcher;
  ASSERT_TRUE(launcher.Start(QStringLiteral("touch"), {alvo}));
  // Detached: wait (boundedly) for the program to have run.
  for (int i = 0; i < 500 && !QFileInfo::exists(alvo); ++i) QThread::msleep(10);
  EXPECT_TRUE(QFileInfo::exists(alvo));
  EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("b"))));
  EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files).size(), 1);

  EXPECT_FALSE(launcher.Start(pasta.filePath(QStringLiteral("nao-existe")), {}));
}

TEST(Launcher, RecordingLauncherIsCurrentForItsBlock) {
  os::Launcher *antes = &os::CurrentLauncher();
  {
    os::RecordingLauncher gravador;
    os::ScopedLauncher escopo(gravador);
    EXPECT_TRUE(os::CurrentLauncher().Start(QStringLiteral("chromium"), {QStringLiteral("--app=x y")}));
    gravador.result = false;
    EXPECT_FALSE(os::CurrentLauncher().Start(QStringLiteral("outro"), {}));
    ASSERT_EQ(gravador.Started().size(), 2);
    EXPECT_EQ(gravador.Started()[0].program, QStringLiteral("chromium"));
    EXPECT_EQ(gravador.Started()[0].arguments, QStringList{QStringLiteral("--app=x y")});
  }
  EXPECT_EQ(&os::CurrentLauncher(), antes);
}

// Test entry: every test binary gets one QApplication (offscreen unless told otherwise), so
// widget tests and database tests share one process set-up. A scripted dialogs double answers
// every box no test scripted, so a stray message box can never hang a run.
#include "platform/dialogs/ScriptedDialogs.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QELVADI_SOURCE_DIR"))
    qputenv("QELVADI_SOURCE_DIR", QELVADI_SOURCE_DIR_PADRAO);
  QApplication app(argc, argv);
  dialogs::ScriptedDialogs unscripted;
  dialogs::SetCurrent(&unscripted);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#pragma once
// A shown, active window holding the widget under test above a plain line edit, so that a test
// moves the focus into the widget and out of it as a user would (offscreen too). The window owns
// both; they live as long as the fixture.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace testsupport {

template <class W>
struct JanelaFoco {
  QWidget janela;
  W *edit;
  QLineEdit *outro;  // where the focus goes on leaving

  JanelaFoco() : edit(new W(&janela)), outro(new QLineEdit(&janela)) {
    auto *l = new QVBoxLayout(&janela);
    l->addWidget(edit);
    l->addWidget(outro);
    janela.show();
    janela.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&janela));
  }
  void Entra() {
    edit->setFocus();
    QApplication::processEvents();
  }
  void Sai() {
    outro->setFocus();
    QApplication::processEvents();
  }
};

}  // namespace testsupport

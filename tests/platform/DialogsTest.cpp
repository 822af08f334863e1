#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/dialogs/QtDialogs.h"
#include "platform/dialogs/ScriptedDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace dialogs;

// The escape button is Cancel when the set has it, then No, and otherwise the same button as the
// default: Abort, Retry, Ignore gives Retry for both. An empty set counts as a lone Ok.
TEST(Dialogs, DefaultAndCancelButtonsFollowThePlatform) {
  struct Case {
    Buttons set;
    Button def, esc;
  } cases[] = {
      {{}, Button::Ok, Button::Ok},
      {{Button::Ok}, Button::Ok, Button::Ok},
      {{Button::Yes, Button::No}, Button::Yes, Button::No},
      {{Button::Yes, Button::No, Button::Cancel}, Button::Yes, Button::Cancel},
      {{Button::Ok, Button::Cancel}, Button::Ok, Button::Cancel},
      {{Button::Abort, Button::Retry, Button::Ignore}, Button::Retry, Button::Retry},
      {{Button::Help, Button::Close}, Button::Help, Button::Help},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(DefaultButton(c.set), c.def);
    EXPECT_EQ(CancelButton(c.set), c.esc);
  }
  EXPECT_EQ(ResultOf(Button::Yes), 6);
  EXPECT_EQ(ResultOf(Button::NoToAll), 13);
}

TEST(Dialogs, ScriptedDialogsRecordsAndAnswersInOrder) {
  ScriptedDialogs script;
  ScopedDialogs use(script);
  // The first three calls below use up this queue in order: No for the confirmation, 42 for the
  // first input box, and a cancel for the second, which then gives back the 10 it was offered.
  script.Answer(mrNo).AnswerText(QStringLiteral("42")).CancelInput();

  EXPECT_FALSE(Current().Confirm(QStringLiteral("Continuar?")));
  EXPECT_EQ(Current().InputBox(QStringLiteral("Qtde"), QStringLiteral("Informe"), QStringLiteral("10")),
            QStringLiteral("42"));
  EXPECT_EQ(Current().InputBox(QStringLiteral("Qtde"), QStringLiteral("Informe"), QStringLiteral("10")),
            QStringLiteral("10"));
  // Nothing queued: the default button answers, the input box is confirmed unchanged.
  EXPECT_EQ(Current().Show(Kind::Warning, QStringLiteral("x"), {Button::Yes, Button::No}), mrYes);
  QString v = QStringLiteral("abc");
  EXPECT_TRUE(Current().InputQuery(QString(), QString(), v));
  EXPECT_EQ(v, QStringLiteral("abc"));
  Current().Error(QStringLiteral("[Erro 1] Falhou."));

  // One record for each call above: the confirmation, two input boxes, the warning, the input
  // query and the error. Calls answered by default are recorded too.
  ASSERT_EQ(script.Shown().size(), 6);
  EXPECT_EQ(script.Shown()[0].kind, Kind::Confirmation);
  EXPECT_EQ(script.Shown()[0].text, QStringLiteral("Continuar?"));
  EXPECT_EQ(script.Shown()[0].buttons, (Buttons{Button::Yes, Button::No}));
  EXPECT_TRUE(script.Shown()[1].input);
  EXPECT_EQ(script.Shown()[1].caption, QStringLiteral("Qtde"));
  // The record keeps the value the box was opened with, not the 42 it was answered with.
  EXPECT_EQ(script.Shown()[1].value, QStringLiteral("10"));
  EXPECT_EQ(script.Last().kind, Kind::Error);
  EXPECT_EQ(script.Last().text, QStringLiteral("[Erro 1] Falhou."));
}

TEST(Dialogs, ScriptOutOfStepFailsLoudlyAndScopeRestores) {
  Dialogs *before = &Current();
  {
    ScriptedDialogs script;
    ScopedDialogs use(script);
    EXPECT_EQ(&Current(), &script);
    // The queue holds a text but a message box comes next; the mismatch throws instead of falling
    // back to the default button.
    script.AnswerText(QStringLiteral("x"));
    EXPECT_THROW(Current().Warning(QStringLiteral("w")), std::logic_error);
  }
  EXPECT_EQ(&Current(), before);
}

// Guarded returns true only for the callable that finishes. Of the three that throw, SilentAbort
// leaves no box, so two are recorded; a thrown int has no text to show and gets the fixed one.
TEST(ExceptionHandler, ShowsUncaughtExceptionsButNotSilentAbort) {
  ScriptedDialogs script;
  ScopedDialogs use(script);
  EXPECT_FALSE(Guarded([] { throw std::runtime_error("Tabela não encontrada"); }));
  EXPECT_FALSE(Guarded([] { throw SilentAbort(); }));
  EXPECT_FALSE(Guarded([] { throw 42; }));
  EXPECT_TRUE(Guarded([] {}));
  ASSERT_EQ(script.Shown().size(), 2);
  EXPECT_EQ(script.Shown()[0].kind, Kind::Error);
  EXPECT_EQ(script.Shown()[0].text, QStringLiteral("Tabela não encontrada."));
  EXPECT_EQ(script.Shown()[0].caption, QCoreApplication::applicationName());
  EXPECT_EQ(script.Shown()[1].text, QStringLiteral("Erro desconhecido."));

  // A full stop is added after a letter or a digit, while an empty text and endings in a full
  // stop, an exclamation mark or a closing parenthesis stay as they are.
  struct {
    const char *in, *out;
  } texts[] = {{"", ""}, {"Fim.", "Fim."}, {"Pare!", "Pare!"}, {"(x)", "(x)"}, {"abc", "abc."},
               {"valor 1,5", "valor 1,5."}, {"Ação", "Ação."}};
  for (auto &t : texts)
    EXPECT_EQ(ExceptionText(QString::fromUtf8(t.in)), QString::fromUtf8(t.out)) << t.in;
}

namespace {
// Runs `act` on the modal widget once it is up (offscreen, nobody else will close it).
void whenModal(std::function<void(QWidget *)> act) {
  // A zero timer fires once an event loop turns, here the one the modal box runs, so this must be
  // called before the box is opened. The callable is copied because the parameter is gone by then.
  QTimer::singleShot(0, [act] {
    QWidget *w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    act(w);
  });
}
QPushButton *buttonWithText(QWidget *w, const QString &text) {
  for (QPushButton *b : w->findChildren<QPushButton *>())
    if (b->text() == text) return b;
  return nullptr;
}
}  // namespace

TEST(QtDialogs, ShowsCaptionsAndButtonTextsAndReturnsTheClickedResult) {
  QtDialogs qt;
  QString title;
  // Capturing locals by reference works because Show returns only after the click made here has
  // closed the box.
  whenModal([&](QWidget *w) {
    title = w->windowTitle();
    ASSERT_NE(buttonWithText(w, QStringLiteral("&Sim")), nullptr);
    buttonWithText(w, QStringLiteral("&Não"))->click();
  });
  EXPECT_EQ(qt.Show(Kind::Confirmation, QStringLiteral("Gravar?"), {Button::Yes, Button::No}), mrNo);
  EXPECT_EQ(title, QStringLiteral("Confirmação"));

  Message m;
  m.kind = Kind::Error;
  m.text = QStringLiteral("x");
  m.caption = QStringLiteral("Falha");
  m.buttons = {Button::Abort, Button::Retry};
  // The replaced caption changes only what the button shows: clicking it still gives mrRetry.
  m.buttonTexts[Button::Retry] = QStringLiteral("De novo");
  whenModal([&](QWidget *w) {
    title = w->windowTitle();
    buttonWithText(w, QStringLiteral("De novo"))->click();
  });
  EXPECT_EQ(qt.ShowMessage(m), mrRetry);
  EXPECT_EQ(title, QStringLiteral("Falha"));

  // Closed without a button: the escape button's result.
  whenModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
  EXPECT_EQ(qt.Show(Kind::Warning, QStringLiteral("x"), {Button::Yes, Button::No, Button::Cancel}),
            mrCancel);
}

TEST(QtDialogs, InputQueryReturnsTypedTextOrKeepsValue) {
  QtDialogs qt;
  whenModal([](QWidget *w) {
    auto *dlg = qobject_cast<QInputDialog *>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->textValue(), QStringLiteral("10"));
    dlg->setTextValue(QStringLiteral("25"));
    dlg->accept();
  });
  EXPECT_EQ(qt.InputBox(QStringLiteral("Qtde"), QStringLiteral("Informe"), QStringLiteral("10")),
            QStringLiteral("25"));
  whenModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
  QString v = QStringLiteral("10");
  // A rejected box returns false and leaves the caller's variable untouched.
  EXPECT_FALSE(qt.InputQuery(QStringLiteral("Qtde"), QStringLiteral("Informe"), v));
  EXPECT_EQ(v, QStringLiteral("10"));
}

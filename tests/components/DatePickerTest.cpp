// The date picker through its real widgets: typing, Enter, leaving the field, the drop-down.
#include "components/campodata/DatePicker.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "components/campodata/Calendario.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "tests/support/JanelaFoco.h"

using DatePicker::TDatePicker;
using runtime::EncodeDate;

namespace {

// A window with a picker and a second field to move the focus to.
struct Janela : testsupport::JanelaFoco<TDatePicker> {
  // Types text into the empty edit, as a user would (the mask skips the slashes).
  void Digita(const QString &digitos) {
    // Delete over the full selection leaves the blank mask, and Home puts the cursor on the first
    // day position. Without Home the digits could start in the middle of the mask. An empty
    // argument therefore just blanks the field.
    edit->SetFocus();
    edit->Edit()->selectAll();
    QTest::keyClick(edit->Edit(), Qt::Key_Delete);
    QTest::keyClick(edit->Edit(), Qt::Key_Home);
    QTest::keyClicks(edit->Edit(), digitos);
  }
};

}  // namespace

// An empty picker has two texts: Text() is an empty string, while EditText() still shows the mask,
// ten characters of blanks and slashes. Date 0 stands for no date.
TEST(DatePicker, NewPickerHoldsTodayAndClearEmptiesIt) {
  TDatePicker p;
  EXPECT_EQ(p.Date(), runtime::Date());
  EXPECT_EQ(p.EditText(), p.Text());
  EXPECT_EQ(p.Text().size(), 10);
  p.Clear();
  EXPECT_EQ(p.Date(), 0);
  EXPECT_EQ(p.Text(), QString());
  EXPECT_EQ(p.EditText(), QStringLiteral("  /  /    "));
}

TEST(DatePicker, WritingDateDropsTimeAndFiresChange) {
  TDatePicker p;
  int mudancas = 0;
  p.OnChange = [&](TDatePicker &) { ++mudancas; };
  // The 18:30 must go: a date-time keeps the time as a fraction of the day, so the equality with
  // the plain date below would fail if it stayed.
  p.SetDate(runtime::EncodeDateTime(2024, 3, 15, 18, 30, 0));
  EXPECT_EQ(p.Date(), EncodeDate(2024, 3, 15));
  EXPECT_EQ(p.EditText(), QStringLiteral("15/03/2024"));
  EXPECT_EQ(mudancas, 1);
  p.SetDate(0);
  EXPECT_EQ(p.EditText(), QStringLiteral("  /  /    "));
  EXPECT_EQ(p.Text(), QString());
}

TEST(DatePicker, WritingTextThatIsNoDateKeepsTheDate) {
  TDatePicker p;
  p.SetDate(EncodeDate(2024, 1, 10));
  p.SetText(QStringLiteral("20/05/2025"));
  EXPECT_EQ(p.Date(), EncodeDate(2025, 5, 20));
  // Text set from code is shown even when it is no date, and the held date stays at 20/05/2025, so
  // the two differ here. Leaving the field after typing such a text restores the held date's text
  // instead.
  p.SetText(QStringLiteral("31/02/2025"));
  EXPECT_EQ(p.Date(), EncodeDate(2025, 5, 20));
  EXPECT_EQ(p.EditText(), QStringLiteral("31/02/2025"));
  p.SetText(QString());
  EXPECT_EQ(p.Date(), 0);
}

TEST(DatePicker, TypedDatesThatDoNotExistAreRefusedOnLeaving) {
  // In order: 31 February, all zeros, 29 February in a year that is not a leap year, month 13
  // typed with its slashes, and a day and month with the year left blank.
  const char *invalidas[] = {"31022026", "00000000", "29022023", "12/13/2024", "1203"};
  for (const char *texto : invalidas) {
    SCOPED_TRACE(texto);
    Janela j;
    j.edit->SetDate(EncodeDate(2026, 1, 5));
    j.Digita(QString::fromLatin1(texto));
    QTest::keyClick(j.edit->Edit(), Qt::Key_Tab);  // leaves the picker
    // A refused date does not hold the focus: the user gets out and the old date comes back.
    EXPECT_TRUE(j.outro->hasFocus());
    EXPECT_EQ(j.edit->Date(), EncodeDate(2026, 1, 5));
    EXPECT_EQ(j.edit->EditText(), QStringLiteral("05/01/2026"));
  }
}

TEST(DatePicker, LettersNeverReachTheDate) {
  Janela j;
  j.edit->SetDate(EncodeDate(2026, 1, 5));
  j.edit->SetFocus();
  QTest::keyClick(j.edit->Edit(), Qt::Key_Home);
  QTest::keyClicks(j.edit->Edit(), QStringLiteral("ab"));
  QTest::keyClick(j.edit->Edit(), Qt::Key_Return);
  EXPECT_EQ(j.edit->Date(), EncodeDate(2026, 1, 5));
}

TEST(DatePicker, ValidDateAndBlankMaskOnLeaving) {
  Janela j;
  j.Digita(QStringLiteral("29022024"));
  QTest::keyClick(j.edit->Edit(), Qt::Key_Tab);
  EXPECT_EQ(j.edit->Date(), EncodeDate(2024, 2, 29));
  // Typing nothing blanks the mask. That counts as "no date", not as a bad one, so leaving gives 0
  // rather than bringing 29/02/2024 back.
  j.Digita(QString());
  QTest::keyClick(j.edit->Edit(), Qt::Key_Tab);
  EXPECT_EQ(j.edit->Date(), 0);
  EXPECT_EQ(j.edit->EditText(), QStringLiteral("  /  /    "));
}

TEST(DatePicker, ConvertErrorHandlerDecides) {
  TDatePicker p;
  p.SetDate(EncodeDate(2024, 1, 10));
  QString recebido;
  // The handler answers through its reference parameters: a date written to d replaces the
  // unreadable text, and the untouched bool means no exception.
  p.OnDateConvertError = [&](TDatePicker &, const QString &s, TDateTime &d, bool &) {
    recebido = s;
    d = EncodeDate(2024, 3, 1);
  };
  p.SetEditText(QStringLiteral("31/02/2024"));
  p.Valida();
  EXPECT_EQ(recebido, QStringLiteral("31/02/2024"));
  EXPECT_EQ(p.Date(), EncodeDate(2024, 3, 1));
  EXPECT_EQ(p.EditText(), QStringLiteral("01/03/2024"));

  int mudancas = 0;
  p.OnChange = [&](TDatePicker &) { ++mudancas; };
  p.OnDateConvertError = [](TDatePicker &, const QString &, TDateTime &, bool &r) { r = true; };
  p.SetEditText(QStringLiteral("31/02/2024"));
  // Zeroed after SetEditText, so that only what Valida does is counted.
  mudancas = 0;
  EXPECT_THROW(p.Valida(), runtime::EConvertError);
  // The picker held 01/03/2024 until here, so 0 comes from the failed conversion, which empties
  // the date without firing OnChange.
  EXPECT_EQ(p.Date(), 0);
  EXPECT_EQ(mudancas, 0);
}

// Qt does not support exceptions leaving an event handler, so the EConvertError that Valida throws
// to a direct caller has to end as an error dialog when a focus change triggers the validation.
TEST(DatePicker, RaisedConvertErrorOnLeavingIsShownNotThrownThroughQt) {
  dialogs::ScriptedDialogs dlg;
  dialogs::ScopedDialogs scope(dlg);
  Janela j;
  j.edit->OnDateConvertError = [](TDatePicker &, const QString &, TDateTime &, bool &r) { r = true; };
  j.Digita(QStringLiteral("31022024"));
  QTest::keyClick(j.edit->Edit(), Qt::Key_Tab);
  // A new picker holds today, so 0 shows that the failure emptied it.
  EXPECT_EQ(j.edit->Date(), 0);
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
}

TEST(DatePicker, EnterValidatesOnlyWithoutModifiers) {
  Janela j;
  j.edit->SetDate(EncodeDate(2024, 1, 10));
  j.Digita(QStringLiteral("15082025"));
  int mudancas = 0;
  // Attached after the typing, so the count covers the two Enter keys alone.
  j.edit->OnChange = [&](TDatePicker &) { ++mudancas; };
  // Shift+Enter leaves the typed text pending: the date is still 10/01/2024, and the plain Enter
  // after it takes 15/08/2025.
  QTest::keyClick(j.edit->Edit(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(j.edit->Date(), EncodeDate(2024, 1, 10));
  EXPECT_EQ(mudancas, 0);
  QTest::keyClick(j.edit->Edit(), Qt::Key_Return);
  EXPECT_EQ(j.edit->Date(), EncodeDate(2025, 8, 15));
  EXPECT_EQ(mudancas, 1);
}

TEST(DatePicker, OwnOnExitReplacesValidation) {
  Janela j;
  j.edit->SetDate(EncodeDate(2024, 1, 10));
  int saidas = 0;
  j.edit->OnExit = [&](TDatePicker &) { ++saidas; };
  j.Digita(QStringLiteral("15082025"));
  QTest::keyClick(j.edit->Edit(), Qt::Key_Tab);
  EXPECT_EQ(saidas, 1);
  // The typed date is valid and would have been taken on leaving; with OnExit assigned, the held
  // date stays as it was.
  EXPECT_EQ(j.edit->Date(), EncodeDate(2024, 1, 10));
}

TEST(DatePicker, DoubleClickPutsToday) {
  Janela j;
  // A new picker already holds today, so without this the double click would prove nothing.
  j.edit->Clear();
  QTest::mouseDClick(j.edit->Edit(), Qt::LeftButton);
  EXPECT_EQ(j.edit->Date(), runtime::Date());
}

TEST(DatePicker, DropDownOpensOnTodayAndHandsItsDateBack) {
  Janela j;
  j.edit->Clear();
  QTest::mouseClick(j.edit->Botao(), Qt::LeftButton);
  auto *dd = j.edit->DropDown();
  ASSERT_TRUE(dd->isVisible());
  EXPECT_TRUE(j.edit->IsDroppedDown());
  EXPECT_EQ(dd->Calendario()->selectedDate(), runtime::ToQDate(runtime::Date()));
  // Selecting in the calendar does not close the drop-down; the date is read back after the close
  // below.
  dd->Calendario()->setSelectedDate(QDate(2025, 12, 24));
  dd->close();  // what a click outside does
  EXPECT_FALSE(j.edit->IsDroppedDown());
  EXPECT_EQ(j.edit->Date(), EncodeDate(2025, 12, 24));
  EXPECT_EQ(j.edit->EditText(), QStringLiteral("24/12/2025"));

  // The same drop-down pointer serves the second opening, which now starts on the held date
  // because there is one.
  QTest::mouseClick(j.edit->Botao(), Qt::LeftButton);
  ASSERT_TRUE(dd->isVisible());
  EXPECT_EQ(dd->Calendario()->selectedDate(), QDate(2025, 12, 24));
  dd->Calendario()->setSelectedDate(QDate(2025, 12, 26));
  // QCalendarWidget handles keys in an inner view, so the key goes to whichever child has the
  // focus, or to the calendar itself if none has.
  QTest::keyClick(dd->Calendario()->focusWidget() ? dd->Calendario()->focusWidget()
                                                  : dd->Calendario(),
                  Qt::Key_Return);  // Enter on a day picks it, like a double click
  EXPECT_FALSE(dd->isVisible());
  EXPECT_EQ(j.edit->Date(), EncodeDate(2025, 12, 26));
}

TEST(DatePicker, EscapeInTheDropDownKeepsTheDateOnlyThatTime) {
  Janela j;
  j.edit->SetDate(EncodeDate(2024, 3, 15));
  int mudancas = 0;
  j.edit->OnChange = [&mudancas](TDatePicker &) { ++mudancas; };
  QTest::mouseClick(j.edit->Botao(), Qt::LeftButton);
  auto *dd = j.edit->DropDown();
  ASSERT_TRUE(dd->isVisible());
  // Moves the calendar off the held date, so that Escape has a choice to discard.
  dd->Calendario()->setSelectedDate(QDate(2024, 3, 20));
  QTest::keyClick(dd, Qt::Key_Escape);
  EXPECT_FALSE(dd->isVisible());
  EXPECT_FALSE(j.edit->IsDroppedDown());
  EXPECT_EQ(j.edit->Date(), EncodeDate(2024, 3, 15));
  EXPECT_EQ(j.edit->EditText(), QStringLiteral("15/03/2024"));
  EXPECT_EQ(mudancas, 0);

  // The next opening is a new one: the button opens it at once, on the held date, and closing it
  // by a click elsewhere takes the calendar's date again.
  QTest::mouseClick(j.edit->Botao(), Qt::LeftButton);
  ASSERT_TRUE(dd->isVisible());
  // Back on the 15th: the 20th discarded by Escape is not remembered.
  EXPECT_EQ(dd->Calendario()->selectedDate(), QDate(2024, 3, 15));
  dd->Calendario()->setSelectedDate(QDate(2024, 3, 22));
  dd->close();
  EXPECT_EQ(j.edit->Date(), EncodeDate(2024, 3, 22));
  // One change over both openings: the cancelled one adds nothing.
  EXPECT_EQ(mudancas, 1);
}

TEST(DatePicker, DisablingReachesEditAndButtonOnly) {
  TDatePicker p;
  p.SetEnabled(false);
  EXPECT_FALSE(p.Edit()->isEnabled());
  EXPECT_FALSE(p.Botao()->isEnabled());
  // The picker widget itself stays enabled for Qt, so Enabled() and isEnabled() give different
  // answers here. Checking the children alone would not show this, since disabling a parent
  // disables them too.
  EXPECT_TRUE(p.isEnabled());
  EXPECT_FALSE(p.Enabled());
  p.SetEnabled(true);
  EXPECT_TRUE(p.Edit()->isEnabled());
}

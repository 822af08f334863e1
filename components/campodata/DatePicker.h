#pragma once
// TDatePicker: the system's date field, a masked "dd/mm/yyyy" edit with a button that drops down
// a month calendar. It holds one date without time of day, or none (0). The picker owns its edit,
// button and drop-down; TabelaORM is a reference the binding component manages.
//
// Texts and validation follow the process-wide Brazilian format settings, and the widget's own
// locale is the Brazilian one whatever the machine's (the calendar names months in Portuguese). Typed text is checked
// when focus leaves the picker or Enter is pressed: a date that does not exist (31/02/2026,
// 00/00/0000, letters) is refused, and the held date comes back unless OnDateConvertError says
// otherwise.

#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>

#include "platform/runtime/DateTime.h"

class QLineEdit;
class QToolButton;
class QKeyEvent;
class QMouseEvent;
class TQuorTabelaORM;  // binding component of edits to table objects

namespace Calendario {
class TDropDown;
}

namespace DatePicker {

class TDatePicker : public QWidget {
  Q_OBJECT
 public:
  using TNotifyEvent = std::function<void(TDatePicker &Sender)>;
  // DateString: the refused text; Date: what the picker will hold (starts as the held date);
  // RaiseException: set to let the conversion error reach the caller with the date emptied.
  using TOnDateConvertError = std::function<void(TDatePicker &Sender, const QString &DateString,
                                                 TDateTime &Date, bool &RaiseException)>;
  using TKeyEvent = std::function<void(TDatePicker &Sender, QKeyEvent &Key)>;
  using TMouseEvent = std::function<void(TDatePicker &Sender, QMouseEvent &Event)>;

  explicit TDatePicker(QWidget *parent = nullptr);
  ~TDatePicker() override;

  // The held date (0: none). Writing drops the time of day and shows the date or nothing.
  TDateTime Date() const { return FDate; }
  void SetDate(TDateTime value);
  // "dd/mm/yyyy", or empty for no date. Writing text that is not a date shows it unchanged and
  // keeps the held date.
  QString Text() const;
  void SetText(const QString &value);
  // The edit's text with the mask's blanks ("  /  /    " when empty); writing touches nothing else.
  QString EditText() const;
  void SetEditText(const QString &value);
  // Enables or disables the edit and the button; the picker itself stays enabled.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool IsDroppedDown() const { return FDroppedDown; }

  void Clear() { SetDate(0); }
  // Focuses the picker and then its edit (when enabled).
  void SetFocus();
  // Checks the typed text (see the header comment). Raises runtime::EConvertError only when
  // OnDateConvertError asks for it; OnChange fires at the end otherwise.
  void Valida();
  // Result of the drop-down: the calendar's date becomes the picker's date.
  void FechaPopup(TDateTime Data);
  // The drop-down closed by Escape: the picker keeps its date and its text.
  void CancelaPopup();
  // Opens the drop-down (or flips the open flag back when it is believed open).
  void ClicaBotao();

  QLineEdit *Edit() const { return FEdit; }
  QToolButton *Botao() const { return FButton; }
  // The drop-down, made the first time it is asked for (most pickers are never opened).
  Calendario::TDropDown *DropDown() const;

  // Binding to a table object (moved by the binding component, not by the picker).
  TQuorTabelaORM *TabelaORM = nullptr;
  QString NomeCampo;
  // Stored with the form; the drop-down shows the platform calendar's own look.
  QColor HeaderColor{0x00, 0x00, 0x80};
  QColor CalendarColor{0xFF, 0xFF, 0xFF};
  QColor FooterColor{0xC0, 0xC0, 0xC0};
  QColor TodayColor{0xFF, 0x00, 0x00};
  QFont DayNameFont, GrayDateFont, NormalDateFont, SelectedDateFont;
  QString TodayCaption = QStringLiteral("\"Hoje: \"d \" de \" mmmm, yyy");
  bool Checked = false;
  bool AllowNoDate = false;
  int Tag = 0;  // free for the caller

  // Events. OnEnter and OnExit start as the built-in handlers (focus the edit; validate); a form
  // that assigns its own replaces them.
  TNotifyEvent OnChange, OnClick, OnEnter, OnExit;
  TOnDateConvertError OnDateConvertError;
  TKeyEvent OnKeyDown, OnKeyPress, OnKeyUp;
  TMouseEvent OnMouseDown, OnMouseUp;

 protected:
  // Runs on every change of the edit's text and at the end of each validation.
  virtual void Change();
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void EntraPadrao();  // built-in OnEnter
  void SaiPadrao();    // built-in OnExit
  bool FocoDentro(QWidget *w) const;
  void VoltaAoEdit();  // the focus back in the edit after the drop-down, ready for digits

  mutable Calendario::TDropDown *FCalendario = nullptr;
  QLineEdit *FEdit = nullptr;
  QToolButton *FButton = nullptr;
  bool FEnabled = true;
  bool FDroppedDown = false;
  TDateTime FDate = 0;
  bool dentro_ = false;  // focus is inside the picker (edit or button)
};

}  // namespace DatePicker

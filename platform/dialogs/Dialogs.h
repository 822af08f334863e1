#pragma once
// The one door to message boxes and input boxes. Code asks dialogs::Current() and never builds a
// box itself, so tests can answer through a ScriptedDialogs and a web host could answer otherwise.
// The hook does not own what is installed: the installer keeps it alive while it is current
// (ScopedDialogs does this for a block).
#include <QString>

#include <initializer_list>
#include <map>
#include <optional>

namespace dialogs {

// The kinds of message box, in the platform's order (warning, error, information, confirmation,
// custom: no icon).
enum class Kind { Warning, Error, Information, Confirmation, Custom };

// The buttons a message box can carry, in the platform's order.
enum class Button { Yes, No, Ok, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help, Close };

// A set of buttons; an empty set shows OK alone.
class Buttons {
 public:
  constexpr Buttons() = default;
  constexpr Buttons(Button b) : bits_(Bit(b)) {}
  constexpr Buttons(std::initializer_list<Button> list) {
    for (Button b : list) bits_ |= Bit(b);
  }
  constexpr bool Has(Button b) const { return bits_ & Bit(b); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr Buttons operator|(Buttons o) const { return FromBits(bits_ | o.bits_); }
  constexpr bool operator==(const Buttons &) const = default;

 private:
  static constexpr unsigned Bit(Button b) { return 1u << static_cast<unsigned>(b); }
  static constexpr Buttons FromBits(unsigned bits) {
    Buttons r;
    r.bits_ = bits;
    return r;
  }
  unsigned bits_ = 0;
};

// Modal results with the platform's values, which callers compare and store as plain integers.
enum ModalResult : int {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
  mrNo = 7, mrClose = 8, mrHelp = 9, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14
};

int ResultOf(Button b);               // the modal result a button closes its box with
QString DefaultText(Button b);        // a button's text when the message names none ("&Sim", "OK", ...)
QString DefaultCaption(Kind k);       // a box's caption when the message names none
Button DefaultButton(Buttons set);    // the one Enter presses: OK, else Yes, else Retry, else the first
Button CancelButton(Buttons set);     // the one Esc presses: Cancel, else No, else OK, else the default

struct Message {
  Kind kind = Kind::Warning;
  QString text;
  Buttons buttons = Button::Ok;
  QString caption;                       // empty: the kind's own caption
  std::map<Button, QString> buttonTexts;  // replaces the platform's text of these buttons
  std::optional<Button> defaultChoice;    // the one Enter presses; empty: DefaultButton(buttons)
};

// A save dialog: where the file to be written goes.
struct SaveFile {
  QString title;
  QString filter;          // Qt's notation: "CSV (*.csv);;Todos (*.*)"
  QString defaultSuffix;   // added to a typed name without one; empty adds nothing
  QString fileName;        // proposed name (folder and file)
  bool confirmOverwrite = true;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows the box modally and returns the modal result of the button that closed it
  // (the cancel button's result when it was closed otherwise).
  virtual int ShowMessage(const Message &m) = 0;
  // Asks for one line of text starting from `value`; true and the typed text in `value` on OK,
  // false with `value` untouched otherwise.
  virtual bool InputQuery(const QString &caption, const QString &prompt, QString &value) = 0;
  // Asks where to save a file; the chosen name, or empty when cancelled. The default runs Qt's
  // save dialog over the active window.
  virtual QString SaveFileName(const SaveFile &request);

  // The platform's input box: the typed text on OK, the default otherwise.
  QString InputBox(const QString &caption, const QString &prompt, const QString &defaultValue);
  // Shorthands with the platform's usual buttons.
  int Show(Kind kind, const QString &text, Buttons buttons = Button::Ok);
  void Error(const QString &text) { Show(Kind::Error, text); }
  void Warning(const QString &text) { Show(Kind::Warning, text); }
  void Information(const QString &text) { Show(Kind::Information, text); }
  bool Confirm(const QString &text) {
    return Show(Kind::Confirmation, text, {Button::Yes, Button::No}) == mrYes;
  }
};

// The dialogs in use: the one last installed, else the Qt boxes.
Dialogs &Current();
// Installs `d` (not owned; nullptr goes back to the Qt boxes) and returns what was current before.
Dialogs *SetCurrent(Dialogs *d);

// Installs a Dialogs for the life of a block and puts the previous one back.
class ScopedDialogs {
 public:
  explicit ScopedDialogs(Dialogs &d) : previous_(SetCurrent(&d)) {}
  ~ScopedDialogs() { SetCurrent(previous_); }
  ScopedDialogs(const ScopedDialogs &) = delete;
  ScopedDialogs &operator=(const ScopedDialogs &) = delete;

 private:
  Dialogs *previous_;
};

}  // namespace dialogs

/*
 * Settles what a message box falls back on (button results, texts, captions, the Enter and Esc
 * buttons) and holds the one pointer that decides who shows it. Current() yields the installed
 * object or, while that pointer is null, a Qt one. Show and InputBox end in the virtual
 * ShowMessage and InputQuery, so an installed replacement answers them too, while SaveFileName
 * opens a Qt dialog unless it is overridden.
 */
#include "platform/dialogs/Dialogs.h"

#include "platform/dialogs/QtDialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>

#include <array>

namespace dialogs {

namespace {
Dialogs *installed = nullptr;

// The order in which DefaultButton searches once OK, Yes and Retry are ruled out: {Cancel, No}
// gives No, whatever order the caller wrote.
constexpr std::array<Button, 12> kAllButtons = {
    Button::Yes,   Button::No,  Button::Ok,      Button::Cancel,   Button::Abort, Button::Retry,
    Button::Ignore, Button::All, Button::NoToAll, Button::YesToAll, Button::Help,  Button::Close};
}  // namespace

int ResultOf(Button b) {
  switch (b) {
    case Button::Yes: return mrYes;
    case Button::No: return mrNo;
    case Button::Ok: return mrOk;
    case Button::Cancel: return mrCancel;
    case Button::Abort: return mrAbort;
    case Button::Retry: return mrRetry;
    case Button::Ignore: return mrIgnore;
    case Button::All: return mrAll;
    case Button::NoToAll: return mrNoToAll;
    case Button::YesToAll: return mrYesToAll;
    case Button::Help: return mrHelp;
    case Button::Close: return mrClose;
  }
  return mrNone;
}

// The program speaks Portuguese everywhere, so the boxes default to the same texts that the
// system's own message routines set.
QString DefaultText(Button b) {
  switch (b) {
    case Button::Yes: return QStringLiteral("&Sim");
    case Button::No: return QStringLiteral("&Não");
    case Button::Ok: return QStringLiteral("OK");
    case Button::Cancel: return QStringLiteral("&Cancelar");
    case Button::Abort: return QStringLiteral("&Abortar");
    case Button::Retry: return QStringLiteral("&Repetir");
    case Button::Ignore: return QStringLiteral("&Ignorar");
    case Button::All: return QStringLiteral("&Todos");
    case Button::NoToAll: return QStringLiteral("N&ão para todos");
    case Button::YesToAll: return QStringLiteral("Sim para &todos");
    case Button::Help: return QStringLiteral("A&juda");
    case Button::Close: return QStringLiteral("&Fechar");
  }
  return {};
}

QString DefaultCaption(Kind k) {
  switch (k) {
    case Kind::Warning: return QStringLiteral("Aviso");
    case Kind::Error: return QStringLiteral("Erro");
    case Kind::Information: return QStringLiteral("Informação");
    case Kind::Confirmation: return QStringLiteral("Confirmação");
    case Kind::Custom: break;
  }
  return QCoreApplication::applicationName();
}

Button DefaultButton(Buttons set) {
  // An empty set counts as OK, the button QtDialogs::ShowMessage adds for it.
  if (set.Empty() || set.Has(Button::Ok)) return Button::Ok;
  if (set.Has(Button::Yes)) return Button::Yes;
  if (set.Has(Button::Retry)) return Button::Retry;
  for (Button b : kAllButtons)
    if (set.Has(b)) return b;
  return Button::Ok;
}

Button CancelButton(Buttons set) {
  if (set.Has(Button::Cancel)) return Button::Cancel;
  if (set.Has(Button::No)) return Button::No;
  if (set.Empty() || set.Has(Button::Ok)) return Button::Ok;
  // {Abort, Retry, Ignore} gets here and yields Retry, so Esc and Enter then press the same
  // button.
  return DefaultButton(set);
}

QString Dialogs::InputBox(const QString &caption, const QString &prompt,
                          const QString &defaultValue) {
  // A copy, so the caller gets the default back even if InputQuery changed the text and then
  // returned false.
  QString value = defaultValue;
  return InputQuery(caption, prompt, value) ? value : defaultValue;
}

int Dialogs::Show(Kind kind, const QString &text, Buttons buttons) {
  Message m;
  m.kind = kind;
  m.text = text;
  m.buttons = buttons;
  return ShowMessage(m);
}

QString Dialogs::SaveFileName(const SaveFile &request) {
  QFileDialog d(QApplication::activeWindow(), request.title, request.fileName, request.filter);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  // Qt's option is the negative one, hence the inversion.
  d.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  d.setDefaultSuffix(request.defaultSuffix);
  d.setSizeGripEnabled(true);
  if (!request.fileName.isEmpty()) d.selectFile(request.fileName);
  return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().constFirst() : QString();
}

Dialogs &Current() {
  if (installed) return *installed;
  // Built on the first call made with nothing installed and kept until the program ends.
  static QtDialogs qt;
  return qt;
}

// Returns null, not the Qt object, when nothing was installed. Handing that null back restores the
// Qt boxes, so nested installs have to be undone in reverse order.
Dialogs *SetCurrent(Dialogs *d) {
  Dialogs *previous = installed;
  installed = d;
  return previous;
}

}  // namespace dialogs

/*
 * Shows message and input boxes with Qt's widgets, modally over the active window. ShowMessage
 * builds one push button for each member of the message's set, marks which of them Enter and Esc
 * press, runs the box and maps the clicked widget back to a modal result. Texts, captions and
 * default buttons the message leaves open come from the shared functions of Dialogs.cpp.
 */
#include "platform/dialogs/QtDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <utility>
#include <vector>

namespace dialogs {

namespace {

QMessageBox::Icon IconOf(Kind k) {
  switch (k) {
    case Kind::Warning: return QMessageBox::Warning;
    case Kind::Error: return QMessageBox::Critical;
    case Kind::Information: return QMessageBox::Information;
    case Kind::Confirmation: return QMessageBox::Question;
    case Kind::Custom: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole RoleOf(Button b) {
  switch (b) {
    case Button::Yes: case Button::YesToAll: return QMessageBox::YesRole;
    case Button::No: case Button::NoToAll: return QMessageBox::NoRole;
    case Button::Ok: case Button::All: return QMessageBox::AcceptRole;
    case Button::Cancel: case Button::Close: return QMessageBox::RejectRole;
    case Button::Abort: return QMessageBox::DestructiveRole;
    case Button::Help: return QMessageBox::HelpRole;
    case Button::Retry: case Button::Ignore: break;
  }
  return QMessageBox::ActionRole;
}

// Buttons keeps no order of its own, so this one decides the order in which they are added to the
// box.
constexpr std::array<Button, 12> kOrder = {
    Button::Yes,   Button::No,  Button::Ok,      Button::Cancel,   Button::Abort, Button::Retry,
    Button::Ignore, Button::All, Button::NoToAll, Button::YesToAll, Button::Help,  Button::Close};

}  // namespace

int QtDialogs::ShowMessage(const Message &m) {
  QMessageBox box(IconOf(m.kind), m.caption.isEmpty() ? DefaultCaption(m.kind) : m.caption,
                  m.text, QMessageBox::NoButton, QApplication::activeWindow());
  const Buttons set = m.buttons.Empty() ? Buttons(Button::Ok) : m.buttons;
  // Pairs each widget with its Button, since Qt reports the click as a pointer.
  std::vector<std::pair<QPushButton *, Button>> made;
  for (Button b : kOrder) {
    if (!set.Has(b)) continue;
    auto it = m.buttonTexts.find(b);
    QPushButton *pb = box.addButton(it != m.buttonTexts.end() ? it->second : DefaultText(b), RoleOf(b));
    made.emplace_back(pb, b);
  }
  for (auto &[pb, b] : made) {
    // A defaultChoice outside the set is ignored: Cancel asked for on {Yes, No} falls back to Yes.
    if (b == (m.defaultChoice && set.Has(*m.defaultChoice) ? *m.defaultChoice : DefaultButton(set)))
      box.setDefaultButton(pb);
    if (b == CancelButton(set)) box.setEscapeButton(pb);
  }
  box.exec();
  for (auto &[pb, b] : made)
    if (box.clickedButton() == pb) return ResultOf(b);
  // Reached when no button made above was reported as clicked; the caller still gets a result that
  // belongs to the set.
  return ResultOf(CancelButton(set));
}

bool QtDialogs::InputQuery(const QString &caption, const QString &prompt, QString &value) {
  QInputDialog dlg(QApplication::activeWindow());
  dlg.setWindowTitle(caption);
  dlg.setLabelText(prompt);
  dlg.setTextValue(value);
  dlg.setOkButtonText(QStringLiteral("OK"));
  dlg.setCancelButtonText(QStringLiteral("Cancelar"));
  // Leaves before the assignment, so a cancelled box keeps the caller's value.
  if (dlg.exec() != QDialog::Accepted) return false;
  value = dlg.textValue();
  return true;
}

}  // namespace dialogs

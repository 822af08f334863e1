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

QMessageBox::Icon iconOf(Kind k) {
  switch (k) {
    case Kind::Warning: return QMessageBox::Warning;
    case Kind::Error: return QMessageBox::Critical;
    case Kind::Information: return QMessageBox::Information;
    case Kind::Confirmation: return QMessageBox::Question;
    case Kind::Custom: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole roleOf(Button b) {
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

constexpr std::array<Button, 12> kOrder = {
    Button::Yes,   Button::No,  Button::Ok,      Button::Cancel,   Button::Abort, Button::Retry,
    Button::Ignore, Button::All, Button::NoToAll, Button::YesToAll, Button::Help,  Button::Close};

}  // namespace

int QtDialogs::message(const Message &m) {
  QMessageBox box(iconOf(m.kind), m.caption.isEmpty() ? defaultCaption(m.kind) : m.caption,
                  m.text, QMessageBox::NoButton, QApplication::activeWindow());
  const Buttons set = m.buttons.empty() ? Buttons(Button::Ok) : m.buttons;
  std::vector<std::pair<QPushButton *, Button>> made;
  for (Button b : kOrder) {
    if (!set.has(b)) continue;
    auto it = m.buttonTexts.find(b);
    QPushButton *pb = box.addButton(it != m.buttonTexts.end() ? it->second : defaultText(b), roleOf(b));
    made.emplace_back(pb, b);
  }
  for (auto &[pb, b] : made) {
    if (b == (m.defaultChoice && set.has(*m.defaultChoice) ? *m.defaultChoice : defaultButton(set)))
      box.setDefaultButton(pb);
    if (b == cancelButton(set)) box.setEscapeButton(pb);
  }
  box.exec();
  for (auto &[pb, b] : made)
    if (box.clickedButton() == pb) return resultOf(b);
  return resultOf(cancelButton(set));
}

bool QtDialogs::inputQuery(const QString &caption, const QString &prompt, QString &value) {
  QInputDialog dlg(QApplication::activeWindow());
  dlg.setWindowTitle(caption);
  dlg.setLabelText(prompt);
  dlg.setTextValue(value);
  dlg.setOkButtonText(QStringLiteral("OK"));
  dlg.setCancelButtonText(QStringLiteral("Cancelar"));
  if (dlg.exec() != QDialog::Accepted) return false;
  value = dlg.textValue();
  return true;
}

}  // namespace dialogs

#include "platform/dialogs/ScriptedDialogs.h"

#include <stdexcept>

namespace dialogs {

ScriptedDialogs &ScriptedDialogs::answer(int modalResult) {
  queue_.push_back({false, modalResult, false, {}});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::answerText(const QString &text) {
  queue_.push_back({true, mrOk, true, text});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::cancelInput() {
  queue_.push_back({true, mrCancel, false, {}});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::answerFile(const QString &fileName) {
  files_.push_back(fileName);
  return *this;
}

QString ScriptedDialogs::saveFileName(const SaveFile &request) {
  saveDialogs_.append(request);
  if (files_.empty()) return {};
  QString r = files_.front();
  files_.pop_front();
  return r;
}

ScriptedDialogs::Answer ScriptedDialogs::take(bool input) {
  Answer a = queue_.front();
  queue_.pop_front();
  // A script out of step with the code under test is a fault of the test: say so loudly.
  if (a.input != input)
    throw std::logic_error(input ? "scripted answer is for a message box, an input box was shown"
                                 : "scripted answer is for an input box, a message box was shown");
  return a;
}

int ScriptedDialogs::message(const Message &m) {
  shown_.append({m.kind, m.text, m.caption, m.buttons, false, {}});
  if (queue_.empty())
    return resultOf(m.defaultChoice && m.buttons.has(*m.defaultChoice) ? *m.defaultChoice : defaultButton(m.buttons));
  return take(false).result;
}

bool ScriptedDialogs::inputQuery(const QString &caption, const QString &prompt, QString &value) {
  shown_.append({Kind::Custom, prompt, caption, Buttons{Button::Ok, Button::Cancel}, true, value});
  if (queue_.empty()) return true;
  Answer a = take(true);
  if (a.accepted) value = a.text;
  return a.accepted;
}

}  // namespace dialogs

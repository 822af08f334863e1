/*
 * Plays back prepared dialog answers and logs each request. Message and input boxes share one
 * queue, used strictly in the order filled, while save dialogs draw on a separate list of names. A
 * box is recorded before its answer is taken, so the log also holds the box whose answer turns out
 * to be of the wrong kind.
 */
#include "platform/dialogs/ScriptedDialogs.h"

#include <stdexcept>

namespace dialogs {

ScriptedDialogs &ScriptedDialogs::Answer(int modalResult) {
  queue_.push_back({false, modalResult, false, {}});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::AnswerText(const QString &text) {
  queue_.push_back({true, mrOk, true, text});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::CancelInput() {
  queue_.push_back({true, mrCancel, false, {}});
  return *this;
}

ScriptedDialogs &ScriptedDialogs::AnswerFile(const QString &fileName) {
  files_.push_back(fileName);
  return *this;
}

QString ScriptedDialogs::SaveFileName(const SaveFile &request) {
  saveDialogs_.append(request);
  if (files_.empty()) return {};
  QString r = files_.front();
  files_.pop_front();
  return r;
}

// The caller must have checked that queue_ is not empty. The answer is popped before its kind is
// compared, so a mismatch uses it up as well.
ScriptedDialogs::Queued ScriptedDialogs::Take(bool input) {
  Queued a = queue_.front();
  queue_.pop_front();
  // A script out of step with the code under test is a fault of the test: say so loudly.
  if (a.input != input)
    throw std::logic_error(input ? "scripted answer is for a message box, an input box was shown"
                                 : "scripted answer is for an input box, a message box was shown");
  return a;
}

int ScriptedDialogs::ShowMessage(const Message &m) {
  shown_.append({m.kind, m.text, m.caption, m.buttons, false, {}});
  if (queue_.empty())
    return ResultOf(m.defaultChoice && m.buttons.Has(*m.defaultChoice) ? *m.defaultChoice : DefaultButton(m.buttons));
  return Take(false).result;
}

bool ScriptedDialogs::InputQuery(const QString &caption, const QString &prompt, QString &value) {
  shown_.append({Kind::Custom, prompt, caption, Buttons{Button::Ok, Button::Cancel}, true, value});
  if (queue_.empty()) return true;
  Queued a = Take(true);
  // A cancelled box leaves the caller's value as it was.
  if (a.accepted) value = a.text;
  return a.accepted;
}

}  // namespace dialogs

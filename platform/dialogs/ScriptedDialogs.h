#pragma once
// A Dialogs for tests: answers come from a queue filled beforehand, every box asked for is
// recorded (kind, text, caption, buttons). With the queue empty a message box takes its default
// button and an input box is confirmed unchanged, so an unexpected box never blocks a test run.
// Save dialogs have a queue of their own and are cancelled when it is empty.
#include "platform/dialogs/Dialogs.h"

#include <QList>
#include <deque>

namespace dialogs {

struct ShownBox {
  Kind kind = Kind::Warning;  // for input boxes: Custom
  QString text;               // for input boxes: the prompt
  QString caption;            // as given (empty: the kind's own)
  Buttons buttons;
  bool input = false;         // an input box rather than a message box
  QString value;              // for input boxes: the starting text
};

class ScriptedDialogs : public Dialogs {
 public:
  // Queues the modal result for the next message box.
  ScriptedDialogs &Answer(int modalResult);
  // Queues the typed text for the next input box (confirmed with OK).
  ScriptedDialogs &AnswerText(const QString &text);
  // Queues a cancelled input box.
  ScriptedDialogs &CancelInput();

  // Queues the name the next save dialog chooses (empty: cancelled).
  ScriptedDialogs &AnswerFile(const QString &fileName);

  int ShowMessage(const Message &m) override;
  bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;
  QString SaveFileName(const SaveFile &request) override;

  const QList<ShownBox> &Shown() const { return shown_; }
  const ShownBox &Last() const { return shown_.back(); }
  const QList<SaveFile> &SaveDialogs() const { return saveDialogs_; }  // as asked, in order
  bool AnswersLeft() const { return !queue_.empty() || !files_.empty(); }
  void Clear() {
    shown_.clear();
    queue_.clear();
    saveDialogs_.clear();
    files_.clear();
  }

 private:
  struct Queued {
    bool input;
    int result;      // message boxes
    bool accepted;   // input boxes
    QString text;    // input boxes
  };
  Queued Take(bool input);
  std::deque<Queued> queue_;
  QList<ShownBox> shown_;
  std::deque<QString> files_;
  QList<SaveFile> saveDialogs_;
};

}  // namespace dialogs

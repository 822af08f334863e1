#pragma once
// Message and input boxes on real Qt widgets, modal over the active window (centred on the screen
// when there is none). Needs a QApplication; holds no state between calls.
#include "platform/dialogs/Dialogs.h"

namespace dialogs {

class QtDialogs : public Dialogs {
 public:
  int ShowMessage(const Message &m) override;
  bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;
};

}  // namespace dialogs

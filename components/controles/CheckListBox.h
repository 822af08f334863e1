#pragma once
// TCheckListBox: a list whose every item carries a mark the user ticks. A plain QListWidget whose
// items are checkable is read the same way by the control-value routines.

#include <QListWidget>

namespace Controles {

class TCheckListBox : public QListWidget {
  Q_OBJECT
 public:
  using QListWidget::QListWidget;

  QListWidgetItem *AdicionaItem(const QString &Texto, bool Marcado = false);
  bool Checked(int i) const;
  void SetChecked(int i, bool Marcado);
};

}  // namespace Controles

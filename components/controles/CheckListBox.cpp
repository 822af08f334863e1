/*
 * Each mark lives in its item's own check state, so it goes with the row.
 */
#include "components/controles/CheckListBox.h"

namespace Controles {

QListWidgetItem *TCheckListBox::AdicionaItem(const QString &Texto, bool Marcado) {
  auto *item = new QListWidgetItem(Texto, this);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Marcado ? Qt::Checked : Qt::Unchecked);
  return item;
}

// i must be from 0 to count() - 1: item() returns null outside that range.
bool TCheckListBox::Checked(int i) const { return item(i)->checkState() == Qt::Checked; }

void TCheckListBox::SetChecked(int i, bool Marcado) { item(i)->setCheckState(Marcado ? Qt::Checked : Qt::Unchecked); }

}  // namespace Controles

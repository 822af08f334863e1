/*
 * Builds a radio button for each text, with its position as its id in the button group, so the
 * group's checked id is the item index.
 */
#include "components/controles/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Controles {

TRadioGroup::TRadioGroup(QWidget *parent) : QGroupBox(parent), grupo_(new QButtonGroup(this)) {
  new QVBoxLayout(this);
}

void TRadioGroup::SetItems(const QStringList &Itens) {
  for (QRadioButton *b : botoes_) delete b;
  botoes_.clear();
  itens_ = Itens;
  for (int i = 0; i < itens_.size(); ++i) {
    auto *b = new QRadioButton(itens_[i], this);
    grupo_->addButton(b, i);
    layout()->addWidget(b);
    botoes_.push_back(b);
  }
}

int TRadioGroup::ItemIndex() const { return grupo_->checkedId(); }

void TRadioGroup::SetItemIndex(int Indice) {
  // With three items 7 becomes 2 and -5 becomes -1; with no items the upper bound is itself -1, so
  // botoes_ is not indexed.
  Indice = std::min(std::max(Indice, -1), int(botoes_.size()) - 1);
  if (Indice >= 0) {
    botoes_[size_t(Indice)]->setChecked(true);
    return;
  }
  // An exclusive group never lets its last checked button go.
  grupo_->setExclusive(false);
  for (QRadioButton *b : botoes_) b->setChecked(false);
  grupo_->setExclusive(true);
}

}  // namespace Controles

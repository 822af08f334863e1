#pragma once
// TRadioGroup: a titled box of mutually exclusive choices, one radio button per item, with the
// chosen item as ItemIndex (-1: none). The group owns its buttons; setting the items rebuilds them
// and clears the choice.

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace Controles {

class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit TRadioGroup(QWidget *parent = nullptr);

  QStringList Items() const { return itens_; }
  void SetItems(const QStringList &Itens);
  // Writing clamps as the platform's group does: below -1 is -1, past the last item the last.
  int ItemIndex() const;
  void SetItemIndex(int Indice);
  QRadioButton *Botao(int i) const { return botoes_.at(size_t(i)); }

 private:
  QStringList itens_;
  QButtonGroup *grupo_;
  std::vector<QRadioButton *> botoes_;
};

}  // namespace Controles

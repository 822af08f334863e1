/*
 * Fills the combo with text and key pairs and keeps the chosen key apart from the current index,
 * so the choice survives a refill of the list.
 */
#include "components/controles/LookupCombo.h"

#include <QSignalBlocker>

#include "platform/data/ClientDataSet.h"

namespace Controles {

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent) : QComboBox(parent) {
  setEditable(false);
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) { chave_ = itemData(i); });
}

void TDBLookupComboBox::CarregaLista(data::ClientDataSet &Dados, const QString &KeyField, const QString &ListField) {
  const QSignalBlocker bloqueio(this);
  clear();
  for (Dados.First(); !Dados.Eof(); Dados.Next())
    addItem(Dados.FieldByName(ListField).AsString(), Dados.FieldByName(KeyField).Value());
  // addItem on an empty combo makes the first item current, so the kept key has to be chosen
  // again; if it is gone, no item is current.
  SetKeyValue(chave_);
}

void TDBLookupComboBox::AdicionaItem(const QVariant &Chave, const QString &Texto) {
  addItem(Texto, Chave);
  if (!chave_.isNull() && Chave.toString() == chave_.toString()) setCurrentIndex(count() - 1);
}

void TDBLookupComboBox::SetKeyValue(const QVariant &Chave) {
  chave_ = Chave;
  int escolhido = -1;
  if (!Chave.isNull())
    for (int i = 0; i < count() && escolhido < 0; ++i)
      if (itemData(i).toString() == Chave.toString()) escolhido = i;
  setCurrentIndex(escolhido);
}

}  // namespace Controles

#pragma once
// TDBLookupComboBox: a drop-down list of the rows of a lookup dataset, showing one field and
// holding the key of the chosen row as KeyValue (null: none). A key that is not in the list is
// kept and shows no item, as the platform's lookup combo keeps it. The list is a copy: the dataset
// is only read while CarregaLista runs.

#include <QComboBox>
#include <QVariant>

namespace data {
class ClientDataSet;
}

namespace Controles {

class TDBLookupComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TDBLookupComboBox(QWidget *parent = nullptr);

  // The list becomes the rows of Dados: KeyField's value as the key, ListField's text shown.
  void CarregaLista(data::ClientDataSet &Dados, const QString &KeyField, const QString &ListField);
  void AdicionaItem(const QVariant &Chave, const QString &Texto);

  QVariant KeyValue() const { return chave_; }
  // The item whose key reads as the same text is chosen.
  void SetKeyValue(const QVariant &Chave);

 private:
  QVariant chave_;
};

}  // namespace Controles

#pragma once
// TDataSource: a form's named link to a client dataset, as a component of the form (a child
// object found by the form's walks). The dataset is not owned and must outlive the link.

#include <QObject>

namespace data {
class ClientDataSet;
}

namespace Controles {

class TDataSource : public QObject {
  Q_OBJECT
 public:
  explicit TDataSource(const QString &Nome, QObject *parent = nullptr, data::ClientDataSet *Dados = nullptr)
      : QObject(parent), DataSet(Dados) {
    setObjectName(Nome);
  }

  data::ClientDataSet *DataSet;
};

}  // namespace Controles

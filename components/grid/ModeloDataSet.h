#pragma once
// The Qt item model of a client dataset, as the grids show it: one column per visible field (or
// per column bound by field name), rows in the dataset's current order and filter, cells read on
// demand so a large dataset costs nothing until it is painted. Boolean fields show as check boxes;
// a check column that is not read-only writes through the dataset (Edit, set, Post).
// The dataset is not owned and must outlive the model or be unbound first (SetDataSet(nullptr)).

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "platform/data/ClientDataSet.h"

namespace cxDBGridZyn {

class TModeloDataSet : public QAbstractTableModel, private data::DataSetObserver {
  Q_OBJECT
 public:
  struct Coluna {
    QString Campo;   // field name
    QString Titulo;  // caption; empty: the field's display label
    bool SomenteLeitura = true;
  };

  explicit TModeloDataSet(QObject *parent = nullptr);
  ~TModeloDataSet() override;

  void SetDataSet(data::ClientDataSet *ds);
  data::ClientDataSet *DataSet() const { return ds_; }
  // Columns bound by field name; empty: every visible field, in order.
  void SetColunas(std::vector<Coluna> colunas);
  const std::vector<Coluna> &Colunas() const { return colunas_; }
  // The field shown in a column; nullptr when the column names no field of the open dataset.
  data::Field *CampoDaColuna(int coluna) const;
  QString NomeCampo(int coluna) const;
  int ColunaDoCampo(const QString &campo) const;  // -1 when not shown

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Orders the dataset on the column's field (column -1: natural order).
  void sort(int column, Qt::SortOrder order) override;

 private:
  void Reconstroi();  // columns of the open dataset
  void DataSetReset(data::ClientDataSet &) override;
  void RecordChanged(data::ClientDataSet &, int record) override;
  void RecordInserted(data::ClientDataSet &, int record) override;
  void RecordRemoved(data::ClientDataSet &, int record) override;
  void CursorMoved(data::ClientDataSet &, int record) override;

  data::ClientDataSet *ds_ = nullptr;
  std::vector<Coluna> colunas_;  // as the caller bound them
  std::vector<int> campos_;      // field index per column, -1 for an unknown name
  int cursor_ = -1;              // record shown with the indicator
};

}  // namespace cxDBGridZyn

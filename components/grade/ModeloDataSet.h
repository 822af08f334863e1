#pragma once
// The item model of the grids: the data layer's dataset model with the grid's own ways on top:
// columns bound by field name with captions of their own, boolean fields as check boxes (a check
// column that is not read-only writes through the dataset: Edit, set, Post), the record
// indicator in the row header and sorting by a column. Every row is handed to the view at once,
// so a row number of the dataset is always a row of the view.
// The dataset is not owned; the model lets go of it when it is destroyed.

#include <vector>

#include "platform/data/DataSetModel.h"

namespace cxDBGridZyn {

class TModeloDataSet : public data::DataSetModel {
  Q_OBJECT
 public:
  struct Coluna {
    QString Campo;   // field name
    QString Titulo;  // caption; empty: the field's display label
    bool SomenteLeitura = true;
  };

  explicit TModeloDataSet(QObject *parent = nullptr);

  // Columns bound by field name; empty: every visible field, in order.
  void SetColunas(std::vector<Coluna> colunas);
  const std::vector<Coluna> &Colunas() const { return colunas_; }
  // The field shown in a column; nullptr when the column names no field of the open dataset.
  data::Field *CampoDaColuna(int coluna) const;
  QString NomeCampo(int coluna) const;
  int ColunaDoCampo(const QString &campo) const;  // -1 when not shown

  QVariant data(const QModelIndex &index, int role) const override;
  void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Orders the dataset on the column's field (column -1: natural order).
  void sort(int column, Qt::SortOrder order) override;
  // Gives the dataset back the order it had before the first sort by a column. The grid does so
  // when it lets the dataset go: the order was the user's look at those rows, not the next ones'.
  void DesfazOrdem();

 private:
  void MoveIndicador(int registro);

  std::vector<Coluna> colunas_;  // as the caller bound them
  int cursor_ = -1;              // record shown with the indicator
  bool ordenou_ = false;         // a column sort changed the dataset's order
  QString indiceAntes_, camposAntes_;  // its index name and index fields before that
};

}  // namespace cxDBGridZyn

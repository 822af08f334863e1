#pragma once
// A client dataset as a Qt table model: one column per visible field (DisplayLabel as header,
// DisplayText as the shown value, the raw value for editing and sorting roles), rows exposed
// in batches as a view scrolls (canFetchMore/fetchMore), so a view over a million records
// starts at once. The dataset is not owned; the model follows its changes and lets go of it
// when it is destroyed.

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "platform/data/ClientDataSet.h"

namespace data {

class DataSetModel : public QAbstractTableModel, private DataSetObserver {
  Q_OBJECT
 public:
  explicit DataSetModel(ClientDataSet *dataSet = nullptr, QObject *parent = nullptr);
  ~DataSetModel() override;

  ClientDataSet *DataSet() const { return ds_; }
  void SetDataSet(ClientDataSet *dataSet);
  // Rows handed to the view per fetch; 0 hands them all at once.
  void SetBatchSize(int rows);
  int BatchSize() const { return batch_; }
  // Editing through the view; each change is posted at once. Off by default.
  void SetEditable(bool on) { editable_ = on; }
  // Columns bound by field name, in this order (a name the dataset lacks shows an empty column);
  // empty: every visible field.
  void SetColumnFields(QStringList names);
  // Picks up changed field visibility, labels or formats.
  void Refresh();
  int FieldIndex(int column) const;  // the dataset field shown in a column, -1 when none
  QString LastError() const { return lastError_; }

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  // The roles a view asks together (a cell's size or paint): the cell's field found once.
  void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  bool canFetchMore(const QModelIndex &parent) const override;
  void fetchMore(const QModelIndex &parent) override;

 signals:
  void CurrentRecordChanged(int row);  // the dataset's cursor moved (row from 0, -1 when empty)

 private:
  void DataSetReset(ClientDataSet &) override;
  void RecordChanged(ClientDataSet &, int record) override;
  void RecordInserting(ClientDataSet &, int record) override;
  void RecordInserted(ClientDataSet &, int record) override;
  void RecordRemoving(ClientDataSet &, int record) override;
  void RecordRemoved(ClientDataSet &, int record) override;
  void CursorMoved(ClientDataSet &, int record) override;
  void DataSetDestroyed(ClientDataSet &) override;
  void Rebuild();
  int CellField(const QModelIndex &index) const;  // the field of a cell the view may show, else -1
  QVariant CellData(int row, int field, int role) const;

  ClientDataSet *ds_ = nullptr;
  QStringList names_;         // columns bound by name, empty: the visible fields
  std::vector<int> columns_;  // field index per column, -1 for a name the dataset lacks
  int exposed_ = 0;           // rows the view knows of
  int batch_ = 50000;
  bool editable_ = false;
  bool inserting_ = false, removing_ = false;  // a begin sent to the view, its end pending
  QString lastError_;
};

}  // namespace data

/*
 * Presents the records of a ClientDataSet to Qt views and writes edits back to it. Rebuild derives
 * the column map and the number of exposed rows from the dataset, and the reading methods go
 * through that map to reach a field. The dataset reports its changes through the observer methods,
 * which turn them into the begin/end calls Qt requires. The exposed row count may lag behind the
 * record count, so the handlers for single records compare positions with it first.
 */
#include "platform/data/DataSetModel.h"

namespace data {

DataSetModel::DataSetModel(ClientDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent) {
  SetDataSet(dataSet);
}

DataSetModel::~DataSetModel() {
  // The dataset outlives this model in the usual case and would otherwise keep notifying a dead
  // observer.
  if (ds_) ds_->RemoveObserver(this);
}

void DataSetModel::SetDataSet(ClientDataSet *dataSet) {
  beginResetModel();
  // Leaves the old dataset before joining the new one, so passing the same pointer again still
  // ends with one registration. Null simply detaches, and Rebuild then leaves no columns or rows.
  if (ds_) ds_->RemoveObserver(this);
  ds_ = dataSet;
  if (ds_) ds_->AddObserver(this);
  Rebuild();
  endResetModel();
}

void DataSetModel::SetBatchSize(int rows) {
  beginResetModel();
  batch_ = std::max(rows, 0);
  Rebuild();
  endResetModel();
}

void DataSetModel::SetColumnFields(QStringList names) {
  beginResetModel();
  names_ = std::move(names);
  Rebuild();
  endResetModel();
}

void DataSetModel::Refresh() {
  beginResetModel();
  Rebuild();
  endResetModel();
}

// Changes the shape of the model without telling the view, so callers wrap it in beginResetModel
// and endResetModel. A missing or closed dataset gives an empty model.
void DataSetModel::Rebuild() {
  columns_.clear();
  exposed_ = 0;
  if (!ds_ || !ds_->Active()) return;
  if (names_.isEmpty()) {
    for (int i = 0; i < ds_->FieldCount(); ++i)
      if (ds_->Fields(i).Visible) columns_.push_back(i);
  } else {
    for (const QString &name : names_) {
      const Field *f = ds_->FindField(name);
      // An unknown name keeps its place as -1, so the columns after it do not shift.
      columns_.push_back(f ? f->Index() : -1);
    }
  }
  const int n = ds_->RecordCount();
  exposed_ = batch_ == 0 ? n : std::min(n, batch_);
}

int DataSetModel::FieldIndex(int column) const {
  return column >= 0 && size_t(column) < columns_.size() ? columns_[size_t(column)] : -1;
}

int DataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : exposed_; }

int DataSetModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

int DataSetModel::CellField(const QModelIndex &index) const {
  // Rows past exposed_ may exist in the dataset, but the view has not been told of them.
  if (!ds_ || !index.isValid() || index.row() >= exposed_) return -1;
  return FieldIndex(index.column());
}

QVariant DataSetModel::CellData(int row, int field, int role) const {
  try {
    switch (role) {
      case Qt::DisplayRole: return ds_->DisplayTextAt(row, field);
      case Qt::EditRole: return ds_->ValueAt(row, field);
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(
            (IsNumericType(ds_->Fields(field).DataType()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
      default: return {};
    }
  } catch (const DataError &) {
    return {};  // a calculated field whose handler failed shows nothing
  }
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const {
  const int f = CellField(index);
  return f < 0 ? QVariant() : CellData(index.row(), f, role);
}

void DataSetModel::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const {
  const int f = CellField(index);
  for (QModelRoleData &r : roleDataSpan) {
    // Cleared rather than skipped, so a reused span keeps no value from another cell.
    if (f < 0)
      r.clearData();
    else
      r.setData(CellData(index.row(), f, r.role()));
  }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Vertical) return section + 1;
  const int f = FieldIndex(section);
  // A field index of 0 or more implies ds_ is set, because Rebuild fills columns_ only with a
  // dataset present and each change of ds_ runs Rebuild.
  if (f < 0) return {};
  const Field &field = ds_->Fields(f);
  return field.DisplayLabel.isEmpty() ? field.FieldName() : field.DisplayLabel;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags fl = QAbstractTableModel::flags(index);
  const int f = FieldIndex(index.column());
  if (editable_ && f >= 0 && !ds_->Fields(f).ReadOnly && !ds_->Fields(f).IsCalculated()) fl |= Qt::ItemIsEditable;
  return fl;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!editable_ || role != Qt::EditRole || !ds_ || !index.isValid()) return false;
  const int f = FieldIndex(index.column());
  if (f < 0) return false;
  try {
    // Rows count from 0 and record numbers from 1, so row 0 is record 1. This moves the dataset's
    // own cursor to the edited row.
    ds_->SetRecNo(index.row() + 1);
    ds_->Edit();
    if (value.typeId() == QMetaType::QString) ds_->Fields(f).SetText(value.toString());
    else ds_->Fields(f).SetValue(value);
    ds_->Post();
    lastError_.clear();
    return true;
  } catch (const runtime::Exception &e) {
    lastError_ = e.Message();
    // The failure may have come before Edit or after the state changed, so Cancel runs only while
    // an edit is still open.
    if (ds_->State() == DataSetState::Edit) ds_->Cancel();
    return false;
  }
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const {
  return !parent.isValid() && ds_ && ds_->Active() && exposed_ < ds_->RecordCount();
}

void DataSetModel::fetchMore(const QModelIndex &parent) {
  if (!canFetchMore(parent)) return;
  const int n = ds_->RecordCount();
  // With a batch of 50000 and 120000 records, exposed_ goes 50000, 100000, 120000; the last step
  // adds only the 20000 left. canFetchMore has ensured at least one row remains, so the inserted
  // range is not empty.
  const int more = batch_ == 0 ? n - exposed_ : std::min(batch_, n - exposed_);
  beginInsertRows({}, exposed_, exposed_ + more - 1);
  exposed_ += more;
  endInsertRows();
}

void DataSetModel::DataSetReset(ClientDataSet &) { Refresh(); }

void DataSetModel::RecordChanged(ClientDataSet &, int record) {
  // Without columns the right-hand index would be column -1, which is invalid.
  if (record < 0 || record >= exposed_ || columns_.empty()) return;
  emit dataChanged(index(record, 0), index(record, int(columns_.size()) - 1));
}

void DataSetModel::RecordInserting(ClientDataSet &, int record) {
  // Beyond what the view knows, the record arrives with a later fetch.
  if (record < 0 || record > exposed_) return;
  // record == exposed_ is accepted as an append: with 3 rows shown, record 3 becomes the fourth.
  // The end call waits for RecordInserted, when the dataset holds the record.
  beginInsertRows({}, record, record);
  inserting_ = true;
}

void DataSetModel::RecordInserted(ClientDataSet &, int) {
  // Skipped unless RecordInserting sent a begin, since Qt needs the two calls paired.
  if (!inserting_) return;
  inserting_ = false;
  ++exposed_;
  endInsertRows();
}

void DataSetModel::RecordRemoving(ClientDataSet &, int record) {
  // Here record == exposed_ is refused, as that row was not given to the view and cannot be
  // removed from it.
  if (record < 0 || record >= exposed_) return;
  beginRemoveRows({}, record, record);
  removing_ = true;
}

void DataSetModel::RecordRemoved(ClientDataSet &, int) {
  if (!removing_) return;
  removing_ = false;
  --exposed_;
  endRemoveRows();
}

void DataSetModel::CursorMoved(ClientDataSet &, int record) { emit CurrentRecordChanged(record); }

void DataSetModel::DataSetDestroyed(ClientDataSet &) {
  beginResetModel();
  // Cleared without RemoveObserver because the dataset is going away; the destructor then finds
  // null and leaves it alone.
  ds_ = nullptr;
  Rebuild();
  endResetModel();
}

}  // namespace data

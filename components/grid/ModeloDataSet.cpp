/*
 * Presents a dataset to Qt views as a table model and listens to the dataset as its observer.
 * Reconstroi derives the map campos_ from column to field, either from the configured columns or
 * from the visible fields, and most other methods reach a field through CampoDaColuna. It must run
 * inside a model reset, because it can change the number of columns. Edits and sorts go to the
 * dataset, whose notifications then come back through the observer methods and become Qt signals.
 */
#include "components/grid/ModeloDataSet.h"

namespace cxDBGridZyn {

namespace {
// One index name serves descending sorts on all columns, so sort replaces it each time.
const QString kIndiceDesc = QStringLiteral("__ordem_grade_desc");
}

TModeloDataSet::TModeloDataSet(QObject *parent) : QAbstractTableModel(parent) {}

TModeloDataSet::~TModeloDataSet() {
  // The dataset is not owned and may live longer; left registered, it would call a destroyed
  // observer.
  if (ds_) ds_->RemoveObserver(this);
}

void TModeloDataSet::SetDataSet(data::ClientDataSet *ds) {
  // Binding the same dataset again would otherwise reset the views and lose their selection.
  if (ds == ds_) return;
  beginResetModel();
  if (ds_) ds_->RemoveObserver(this);
  ds_ = ds;
  if (ds_) ds_->AddObserver(this);
  Reconstroi();
  endResetModel();
}

void TModeloDataSet::SetColunas(std::vector<Coluna> colunas) {
  beginResetModel();
  colunas_ = std::move(colunas);
  Reconstroi();
  endResetModel();
}

// With configured columns a missing field keeps its place as -1, so campos_ and colunas_ share
// their indexes. Without them the hidden fields are skipped: of fields 0, 1, 2 with 1 hidden,
// campos_ becomes 0, 2. A closed dataset leaves no columns.
void TModeloDataSet::Reconstroi() {
  campos_.clear();
  cursor_ = -1;
  if (!ds_ || !ds_->Active()) return;
  if (colunas_.empty()) {
    for (int i = 0; i < ds_->FieldCount(); ++i)
      if (ds_->Fields(i).Visible) campos_.push_back(i);
  } else {
    for (const Coluna &c : colunas_) {
      const data::Field *f = ds_->FindField(c.Campo);
      campos_.push_back(f ? f->Index() : -1);
    }
  }
  // Record numbers start at 1 and rows at 0; a record number of 0 gives -1, which marks no row.
  cursor_ = ds_->RecNo() - 1;
}

data::Field *TModeloDataSet::CampoDaColuna(int coluna) const {
  if (!ds_ || coluna < 0 || coluna >= int(campos_.size()) || campos_[size_t(coluna)] < 0)
    return nullptr;
  return &ds_->Fields(campos_[size_t(coluna)]);
}

QString TModeloDataSet::NomeCampo(int coluna) const {
  // Configured names are used even when the field is missing or the dataset is closed, where
  // CampoDaColuna gives null.
  if (!colunas_.empty())
    return coluna >= 0 && coluna < int(colunas_.size()) ? colunas_[size_t(coluna)].Campo : QString();
  const data::Field *f = CampoDaColuna(coluna);
  return f ? f->FieldName() : QString();
}

int TModeloDataSet::ColunaDoCampo(const QString &campo) const {
  // The first match wins, and the search covers campos_, so a closed dataset gives -1 even for a
  // configured column.
  for (int c = 0; c < columnCount(); ++c)
    if (NomeCampo(c).compare(campo, Qt::CaseInsensitive) == 0) return c;
  return -1;
}

int TModeloDataSet::rowCount(const QModelIndex &parent) const {
  if (parent.isValid() || !ds_) return 0;
  return ds_->RecordCount();
}

int TModeloDataSet::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(campos_.size());
}

QVariant TModeloDataSet::data(const QModelIndex &index, int role) const {
  const data::Field *f = CampoDaColuna(index.column());
  // An invalid index has column -1, which CampoDaColuna already turns into null; a row past the
  // end is stopped here.
  if (!f || index.row() >= rowCount()) return {};
  const bool booleano = f->DataType() == data::FieldType::Boolean;
  switch (role) {
    case Qt::DisplayRole:
      // Booleans return no text because the check state below stands for them. Values are asked
      // for by row, not through the current record.
      return booleano ? QVariant() : QVariant(ds_->DisplayTextAt(index.row(), f->Index()));
    case Qt::CheckStateRole:
      if (!booleano) return {};
      return ds_->ValueAt(index.row(), f->Index()).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
      if (data::IsNumericType(f->DataType()))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    default:
      return {};
  }
}

bool TModeloDataSet::setData(const QModelIndex &index, const QVariant &value, int role) {
  data::Field *f = CampoDaColuna(index.column());
  // The check box is the only edit accepted, and flags decides whether the cell has one.
  if (!f || role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable)) return false;
  // Edit works on the current record, so the cursor goes to the clicked row first and stays there.
  // No dataChanged is emitted here; that is left to RecordChanged.
  ds_->SetRecNo(index.row() + 1);
  ds_->Edit();
  f->SetAsBoolean(value.toInt() == Qt::Checked);
  ds_->Post();
  return true;
}

Qt::ItemFlags TModeloDataSet::flags(const QModelIndex &index) const {
  const data::Field *f = CampoDaColuna(index.column());
  if (!f) return Qt::NoItemFlags;
  Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Columns taken from the dataset by default are read-only. For configured ones the index is in
  // range, since a non-null field means the column exists in campos_, which has the same length.
  const bool somenteLeitura =
      colunas_.empty() ? true : colunas_[size_t(index.column())].SomenteLeitura;
  if (f->DataType() == data::FieldType::Boolean && !somenteLeitura && !f->ReadOnly)
    fl |= Qt::ItemIsUserCheckable;
  return fl;
}

QVariant TModeloDataSet::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    // The record indicator: a mark on the current record, nothing on the others.
    if (role == Qt::DisplayRole) return section == cursor_ ? QStringLiteral("\u25B6") : QString();
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  // The title falls back in steps: configured Titulo, then the field's DisplayLabel, then its
  // name.
  if (!colunas_.empty() && section < int(colunas_.size()) && !colunas_[size_t(section)].Titulo.isEmpty())
    return colunas_[size_t(section)].Titulo;
  const data::Field *f = CampoDaColuna(section);
  if (!f) return {};
  return f->DisplayLabel.isEmpty() ? f->FieldName() : f->DisplayLabel;
}

void TModeloDataSet::sort(int column, Qt::SortOrder order) {
  if (!ds_ || !ds_->Active()) return;
  const data::Field *f = CampoDaColuna(column);
  // A column without a field, such as Qt's -1 for no sorting, clears the sort.
  if (!f) {
    ds_->SetIndexFieldNames(QString());
    return;
  }
  if (order == Qt::AscendingOrder) {
    ds_->SetIndexFieldNames(f->FieldName());
    return;
  }
  // The old index may be on another column, so it is deleted before one of the same name is added.
  // Ascending order needs no named index; the list of field names is enough.
  if (ds_->IndexNames().contains(kIndiceDesc)) ds_->DeleteIndex(kIndiceDesc);
  ds_->AddIndex(kIndiceDesc, f->FieldName(), data::IxDescending);
  ds_->SetIndexName(kIndiceDesc);
}

void TModeloDataSet::DataSetReset(data::ClientDataSet &) {
  beginResetModel();
  Reconstroi();
  endResetModel();
}

void TModeloDataSet::RecordChanged(data::ClientDataSet &, int record) {
  // A whole row is reported, from column 0 to the last, so with no columns there would be no valid
  // index to send.
  if (record < 0 || record >= rowCount() || campos_.empty()) return;
  emit dataChanged(index(record, 0), index(record, columnCount() - 1));
}

// The dataset tells after the fact; the view only needs the notification pair around its own
// bookkeeping, which reads the counts afresh.
void TModeloDataSet::RecordInserted(data::ClientDataSet &, int record) {
  beginInsertRows({}, record, record);
  endInsertRows();
}

void TModeloDataSet::RecordRemoved(data::ClientDataSet &, int record) {
  beginRemoveRows({}, record, record);
  endRemoveRows();
}

void TModeloDataSet::CursorMoved(data::ClientDataSet &, int record) {
  // Only the rows that lose and gain the mark are redrawn: moving from record 2 to 5 refreshes
  // those two header cells. Here record already counts from 0, as cursor_ does.
  const int antes = cursor_;
  cursor_ = record;
  if (antes == cursor_) return;
  if (antes >= 0) emit headerDataChanged(Qt::Vertical, antes, antes);
  if (cursor_ >= 0) emit headerDataChanged(Qt::Vertical, cursor_, cursor_);
}

}  // namespace cxDBGridZyn

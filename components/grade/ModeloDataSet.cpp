/*
 * Adapts a dataset to the grid's item model: boolean fields become check boxes, columns may carry
 * their own captions, and the row header marks the current record. Columns are resolved to fields
 * through CampoDaColuna, on which data, flags, setData and sort all rely. Ticking a box writes
 * straight to the dataset, and sorting changes the order of the dataset itself. The first sort
 * saves the previous order, which DesfazOrdem later restores.
 */
#include "components/grade/ModeloDataSet.h"

namespace cxDBGridZyn {

namespace {
const QString kIndiceDesc = QStringLiteral("__ordem_grade_desc");
}

TModeloDataSet::TModeloDataSet(QObject *parent) : data::DataSetModel(nullptr, parent) {
  // Rows must match records one to one: data, setData and the indicator all take row r to be
  // record number r + 1.
  SetBatchSize(0);
  connect(this, &data::DataSetModel::CurrentRecordChanged, this, &TModeloDataSet::MoveIndicador);
  connect(this, &QAbstractItemModel::modelReset, this, [this] {
    // RecNo counts from 1 and rows from 0, so record 1 is row 0; -1 marks no row when no dataset
    // is open. No header signal is needed, as views read everything again after a reset.
    cursor_ = DataSet() && DataSet()->Active() ? DataSet()->RecNo() - 1 : -1;
  });
}

void TModeloDataSet::SetColunas(std::vector<Coluna> colunas) {
  QStringList nomes;
  for (const Coluna &c : colunas) nomes << c.Campo;
  // Stored before SetColumnFields, so that anything asked of the model during that call already
  // meets the new captions and read-only flags. The names were copied out first because this move
  // empties the argument.
  colunas_ = std::move(colunas);
  SetColumnFields(std::move(nomes));
}

// A field index is found only with a dataset at hand, so a result other than nullptr also tells
// the callers that DataSet() can be used.
data::Field *TModeloDataSet::CampoDaColuna(int coluna) const {
  const int f = FieldIndex(coluna);
  return f < 0 ? nullptr : &DataSet()->Fields(f);
}

QString TModeloDataSet::NomeCampo(int coluna) const {
  // Bound columns answer from their own list, so the name is known even while the field cannot be
  // resolved.
  if (!colunas_.empty())
    return coluna >= 0 && coluna < int(colunas_.size()) ? colunas_[size_t(coluna)].Campo : QString();
  const data::Field *f = CampoDaColuna(coluna);
  return f ? f->FieldName() : QString();
}

int TModeloDataSet::ColunaDoCampo(const QString &campo) const {
  for (int c = 0; c < columnCount(); ++c)
    if (NomeCampo(c).compare(campo, Qt::CaseInsensitive) == 0) return c;
  return -1;
}

void TModeloDataSet::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const {
  // A check box column answers role by role (data above); the others all at once.
  const data::Field *f = CampoDaColuna(index.column());
  if (f && f->DataType() == data::FieldType::Boolean && index.row() < rowCount())
    return QAbstractItemModel::multiData(index, roleDataSpan);
  data::DataSetModel::multiData(index, roleDataSpan);
}

QVariant TModeloDataSet::data(const QModelIndex &index, int role) const {
  const data::Field *f = CampoDaColuna(index.column());
  if (!f || f->DataType() != data::FieldType::Boolean || index.row() >= rowCount())
    return data::DataSetModel::data(index, role);
  switch (role) {
    // No text beside the check box; otherwise the boolean would be shown twice.
    case Qt::DisplayRole: return {};
    case Qt::CheckStateRole:
      try {
        // A null shown read-only is grayed: unticked, it would read as a false the row does not
        // hold. A column the user ticks (a list's "Sel.") starts null for "not ticked yet".
        const QVariant v = DataSet()->ValueAt(index.row(), f->Index());
        if (v.isNull()) return flags(index) & Qt::ItemIsUserCheckable ? Qt::Unchecked : Qt::PartiallyChecked;
        return v.toBool() ? Qt::Checked : Qt::Unchecked;
      } catch (const data::DataError &) {
        return {};
      }
    default: return data::DataSetModel::data(index, role);
  }
}

// Only the check state is handled here. The write goes to the dataset's current record, so the row
// is made current first, and it stays current afterwards.
bool TModeloDataSet::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (role != Qt::CheckStateRole) return data::DataSetModel::setData(index, value, role);
  data::Field *f = CampoDaColuna(index.column());
  if (!f || !(flags(index) & Qt::ItemIsUserCheckable)) return false;
  data::ClientDataSet *ds = DataSet();
  ds->SetRecNo(index.row() + 1);
  ds->Edit();
  // The value is a Qt::CheckState; anything but Checked, the partial state included, is stored as
  // false.
  f->SetAsBoolean(value.toInt() == Qt::Checked);
  ds->Post();
  return true;
}

Qt::ItemFlags TModeloDataSet::flags(const QModelIndex &index) const {
  const data::Field *f = CampoDaColuna(index.column());
  if (!f) return Qt::NoItemFlags;
  Qt::ItemFlags fl = data::DataSetModel::flags(index);
  // Without bound columns there is no place to allow editing, so each check box is read-only.
  const bool somenteLeitura = colunas_.empty() ? true : colunas_[size_t(index.column())].SomenteLeitura;
  if (f->DataType() == data::FieldType::Boolean && !somenteLeitura && !f->ReadOnly) fl |= Qt::ItemIsUserCheckable;
  return fl;
}

QVariant TModeloDataSet::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    // The record indicator: a mark on the current record, nothing on the others.
    if (role == Qt::DisplayRole) return section == cursor_ ? QStringLiteral("\u25B6") : QString();
    return {};
  }
  // Only the caption is replaced; an empty title and the other roles fall through to the base
  // model.
  if (role == Qt::DisplayRole && section >= 0 && section < int(colunas_.size()) &&
      !colunas_[size_t(section)].Titulo.isEmpty())
    return colunas_[size_t(section)].Titulo;
  return data::DataSetModel::headerData(section, orientation, role);
}

void TModeloDataSet::sort(int column, Qt::SortOrder order) {
  data::ClientDataSet *ds = DataSet();
  if (!ds || !ds->Active()) return;
  // Saved only once: after sorting by A and then by B, the saved order is still the one from
  // before A.
  if (!ordenou_) {
    ordenou_ = true;
    indiceAntes_ = ds->IndexName();
    camposAntes_ = ds->IndexFieldNames();
  }
  const data::Field *f = CampoDaColuna(column);
  // Column -1 or a column without a field ends here, back in natural order.
  if (!f) {
    ds->SetIndexFieldNames(QString());
    return;
  }
  if (order == Qt::AscendingOrder) {
    ds->SetIndexFieldNames(f->FieldName());
    return;
  }
  // The descending order needs a named index. The one name is reused for whichever field is
  // sorted, so the index of the previous sort has to go before the new one is added.
  if (ds->IndexNames().contains(kIndiceDesc)) ds->DeleteIndex(kIndiceDesc);
  ds->AddIndex(kIndiceDesc, f->FieldName(), data::IxDescending);
  ds->SetIndexName(kIndiceDesc);
}

void TModeloDataSet::DesfazOrdem() {
  data::ClientDataSet *ds = DataSet();
  // With nothing to undo, or no dataset left to undo it on, the flag is just cleared, so the next
  // sort saves a fresh order.
  if (!ordenou_ || !ds) {
    ordenou_ = false;
    return;
  }
  ordenou_ = false;
  // The earlier index may have been deleted meanwhile; then the index name is cleared and the
  // saved field list is used.
  if (!indiceAntes_.isEmpty() && ds->IndexNames().contains(indiceAntes_, Qt::CaseInsensitive) && indiceAntes_ != kIndiceDesc) {
    ds->SetIndexName(indiceAntes_);
  } else {
    ds->SetIndexName(QString());
    ds->SetIndexFieldNames(camposAntes_);
  }
  // Deleted last, once the dataset has been moved to another order and no longer depends on it.
  if (ds->IndexNames().contains(kIndiceDesc)) ds->DeleteIndex(kIndiceDesc);
}

void TModeloDataSet::MoveIndicador(int registro) {
  const int antes = cursor_;
  // Updated before the signals, because headerData compares against it. Moving from row 3 to row 5
  // repaints both, 3 to lose the mark and 5 to gain it; a -1 on either side emits nothing.
  cursor_ = registro;
  if (antes == cursor_) return;
  if (antes >= 0) emit headerDataChanged(Qt::Vertical, antes, antes);
  if (cursor_ >= 0) emit headerDataChanged(Qt::Vertical, cursor_, cursor_);
}

}  // namespace cxDBGridZyn

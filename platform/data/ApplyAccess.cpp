/*
 * Gives the code that applies a change log a narrow way into a ClientDataSet: it lists the pending
 * changes, reads their cells and settles each record as accepted, reverted or dropped. Settling or
 * writing only notes touched_ and leaves the view as it was, so Finish belongs after the last of
 * them; the destructor calls it when nobody has. RowWrite borrows the dataset's state_ and
 * readRow_ to aim SetCell at one stored row.
 */
#include "platform/data/ApplyAccess.h"

#include "platform/data/ColumnStore.h"

namespace data::detail {

ApplyAccess::ApplyAccess(ClientDataSet &ds) : ds_(ds) {}

ApplyAccess::~ApplyAccess() {
  if (!touched_ || finished_) return;
  try {
    Finish();
  } catch (...) {
    // leaving by an exception already: that one is what the caller hears about
  }
}

std::vector<ApplyAccess::Change> ApplyAccess::Changes() const {
  std::vector<Change> out;
  for (const ClientDataSet::Change &ch : ds_.PendingChanges()) {
    const std::uint8_t status = ds_.RowStatusOf(ch.row);
    const UpdateKind kind = status == ClientDataSet::kInserted  ? UpdateKind::Insert
                            : status == ClientDataSet::kDeleted ? UpdateKind::Delete
                                                                : UpdateKind::Modify;
    // PendingChanges gives 0 for a row without a saved copy; row 0 is the edit buffer, never an
    // original.
    out.push_back({kind, ch.row, ch.original ? ch.original : ch.row});
  }
  return out;
}

QVariant ApplyAccess::Value(const Field &f, std::uint32_t row) const { return ds_.CellValue(f, row); }

QVariant ApplyAccess::ExactValue(const Field &f, std::uint32_t row) const {
  if (f.DataType() == FieldType::BCD && !ds_.CellNull(f, row)) return ds_.CellString(f, row);
  return ds_.CellValue(f, row);
}

bool ApplyAccess::Same(const Field &f, std::uint32_t a, std::uint32_t b) const { return ds_.SameCell(f, a, b); }

void ApplyAccess::Accept(std::uint32_t row) {
  touched_ = true;
  ds_.AcceptChange(row);
}

void ApplyAccess::Revert(std::uint32_t row) {
  touched_ = true;
  ds_.RevertRow(row);
}

void ApplyAccess::Drop(std::uint32_t row) {
  touched_ = true;
  ds_.DropRow(row);
}

ApplyAccess::RowWrite::RowWrite(ApplyAccess &access, std::uint32_t row)
    : ds_(access.ds_), savedState_(access.ds_.state_), savedRow_(access.ds_.readRow_) {
  access.touched_ = true;
  ds_.state_ = DataSetState::CalcFields;
  ds_.readRow_ = row;
}

ApplyAccess::RowWrite::~RowWrite() {
  ds_.state_ = savedState_;
  ds_.readRow_ = savedRow_;
}

void ApplyAccess::RowWrite::Set(Field &f, const QVariant &v) { ds_.SetCell(f, v); }

void ApplyAccess::Finish() {
  // Set before the work, so that a rebuild that throws is not tried again by the destructor.
  finished_ = true;
  const int at = ds_.cursor_;
  ds_.RebuildView();
  ds_.lastCalcRow_ = ClientDataSet::kNoRow;
  ds_.NotifyReset();
  ds_.SetCursor(at);
}

}  // namespace data::detail

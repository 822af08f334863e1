#pragma once
// What applying a change log needs of a client dataset, and nothing more: the pending changes,
// the cells of their rows, and the steps that settle each record afterwards. Internal to the
// data layer (the provider's apply); it holds the dataset by reference for one apply.
// Whatever settles a record leaves the view stale; Finish rebuilds it, and an apply that leaves
// by an exception gets it rebuilt by the destructor.

#include <cstdint>
#include <vector>

#include "platform/data/ClientDataSet.h"

namespace data::detail {

class ApplyAccess {
 public:
  explicit ApplyAccess(ClientDataSet &ds);
  ~ApplyAccess();
  ApplyAccess(const ApplyAccess &) = delete;
  ApplyAccess &operator=(const ApplyAccess &) = delete;

  struct Change {
    UpdateKind kind;
    std::uint32_t row;       // the record as it stands
    std::uint32_t original;  // the record before the change (row itself when it has no copy)
  };
  std::vector<Change> Changes() const;  // in change-log order

  ClientDataSet &DataSet() const { return ds_; }
  void CheckActive() const { ds_.CheckActive(); }  // raises DataError on a closed dataset
  QVariant Value(const Field &f, std::uint32_t row) const;       // invalid when null
  QVariant ExactValue(const Field &f, std::uint32_t row) const;  // BCD as its exact text
  // The physical row Field::OldValue reads for the cursor's record: its copy from before the
  // change log, else the record itself; ClientDataSet's no-row mark when there is none (no
  // record, or one inserted since).
  static std::uint32_t OldRow(const ClientDataSet &ds);
  static std::uint32_t CurrentRow(const ClientDataSet &ds) { return ds.CurrentRow(); }
  // While an AfterDelete handler of ds runs: the physical row the delete removed; the no-row
  // mark elsewhere.
  static std::uint32_t DeletedRow(const ClientDataSet &ds);
  // The fields read this row (the no-row mark: as the cursor says); gives the row read before.
  static std::uint32_t ReadRow(const ClientDataSet &ds, std::uint32_t row) {
    const std::uint32_t before = ds.readRow_;
    ds.readRow_ = row;
    return before;
  }
  static bool IsNoRow(std::uint32_t row) { return row == ClientDataSet::kNoRow; }
  bool Same(const Field &f, std::uint32_t a, std::uint32_t b) const;

  void Accept(std::uint32_t row);  // written: the change becomes base data
  void Revert(std::uint32_t row);  // the change goes back
  void Drop(std::uint32_t row);    // the record no longer exists anywhere

  // Writes field values straight into one row, outside the edit states. The dataset is in its
  // internal write state only while the scope lives, however the scope is left.
  class RowWrite {
   public:
    RowWrite(ApplyAccess &access, std::uint32_t row);
    ~RowWrite();
    RowWrite(const RowWrite &) = delete;
    RowWrite &operator=(const RowWrite &) = delete;
    void Set(Field &f, const QVariant &v);  // converts to the field's type; raises DataError

   private:
    ClientDataSet &ds_;
    DataSetState savedState_;
    std::uint32_t savedRow_;
  };

  // Rebuilds the view after the records were settled, keeping the cursor's position.
  void Finish();

 private:
  ClientDataSet &ds_;
  bool touched_ = false;
  bool finished_ = false;
};

}  // namespace data::detail

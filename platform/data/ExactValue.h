#pragma once
// A field's value for a path that stores, logs, compares or sends it: a decimal (BCD) field as its
// exact text, every digit of its scaled value with the settings' decimal separator (an 18-digit
// NUMERIC(18,4) and a half cent kept), where Value()'s double keeps 15 significant digits; any
// other type as Value() and OldValue() give it. Invalid when null.

#include <QVariant>
#include <cstdint>

namespace data {

class ClientDataSet;
class Field;
class Param;

QVariant ExactValue(const Field &Campo);
QVariant ExactOldValue(const Field &Campo);  // before the change log, as OldValue()

// Inside an AfterDelete handler the cursor already stands past the deleted record (on the next
// one, the one before, or none). While this scope lives there, the dataset's fields read the
// record the delete removed, its values and old values, for a log of what was deleted; nothing
// else changes and the fields read as the cursor says again at its end. Outside an AfterDelete
// handler of that dataset Found() is false and the fields read as before.
class DeletedRecord {
 public:
  explicit DeletedRecord(const ClientDataSet &DataSet);
  ~DeletedRecord();
  DeletedRecord(const DeletedRecord &) = delete;
  DeletedRecord &operator=(const DeletedRecord &) = delete;
  bool Found() const { return found_; }

 private:
  const ClientDataSet &ds_;
  std::uint32_t saved_;
  bool found_;
};

// A copy from one field to another: a decimal into a decimal by its exact text; any other pair as
// Value() gives it, so what a text or whole-number field receives stays as it was.
void CopyValue(Field &Destino, const Field &Origem);
// A parameter filled from a field, with the field's type: a decimal by its exact text.
void AssignParam(Param &Destino, const Field &Origem);

}  // namespace data

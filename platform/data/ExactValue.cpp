/*
 * Reads field values through ApplyAccess at a chosen row: the current one, the old one or the one
 * just deleted. NaLinha serves both exact readers and turns a missing row into an invalid value,
 * while CopyValue and AssignParam pick the exact reading for decimals.
 */
#include "platform/data/ExactValue.h"

#include "platform/data/ApplyAccess.h"
#include "platform/data/Params.h"

namespace data {

namespace {

QVariant NaLinha(const Field &Campo, std::uint32_t Linha) {
  if (detail::ApplyAccess::IsNoRow(Linha)) return {};
  // Only read: the access settles nothing, so its end leaves the dataset as it found it.
  return detail::ApplyAccess(Campo.DataSet()).ExactValue(Campo, Linha);
}

}  // namespace

QVariant ExactValue(const Field &Campo) {
  return NaLinha(Campo, detail::ApplyAccess::CurrentRow(Campo.DataSet()));
}

QVariant ExactOldValue(const Field &Campo) { return NaLinha(Campo, detail::ApplyAccess::OldRow(Campo.DataSet())); }

DeletedRecord::DeletedRecord(const ClientDataSet &DataSet) : ds_(DataSet) {
  const std::uint32_t linha = detail::ApplyAccess::DeletedRow(DataSet);
  found_ = !detail::ApplyAccess::IsNoRow(linha);
  // ReadRow redirects the fields and returns the setting to put back, which the destructor does
  // only if a row was found.
  saved_ = found_ ? detail::ApplyAccess::ReadRow(DataSet, linha) : 0;
}

DeletedRecord::~DeletedRecord() {
  if (found_) detail::ApplyAccess::ReadRow(ds_, saved_);
}

void CopyValue(Field &Destino, const Field &Origem) {
  // Both sides must be decimal; otherwise the target receives the plain Value().
  const bool decimais = Destino.DataType() == FieldType::BCD && Origem.DataType() == FieldType::BCD;
  Destino.SetValue(decimais ? ExactValue(Origem) : Origem.Value());
}

void AssignParam(Param &Destino, const Field &Origem) {
  Destino.SetValue(Origem.DataType() == FieldType::BCD ? ExactValue(Origem) : Origem.Value());
  Destino.SetDataType(Origem.DataType());
}

}  // namespace data

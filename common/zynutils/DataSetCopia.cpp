/*
 * Duplicates the rows and field layout of one client dataset into another. CopiaDataSet allocates
 * the target and turns exceptions into false, while CopiaRegistros does the work and lets them
 * through. The copy moves the source's own cursor and leaves it at the end.
 */
#include "common/zynutils/DataSetCopia.h"

#include "platform/data/ExactValue.h"

namespace ZynUtils {

bool CopiaDataSet(std::unique_ptr<data::ClientDataSet> &Destino, data::ClientDataSet &Origem) {
  try {
    // A dataset Destino already owned is destroyed here, before the copy has succeeded.
    Destino = std::make_unique<data::ClientDataSet>();
    CopiaRegistros(*Destino, Origem);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

void CopiaRegistros(data::ClientDataSet &Destino, data::ClientDataSet &Origem) {
  Destino.Close();
  Destino.ClearFields();
  Destino.FieldDefs().Clear();
  for (int i = 0; i < Origem.FieldCount(); ++i) {
    const data::Field &f = Origem.Fields(i);
    data::FieldDef &d = Destino.FieldDefs().Add(f.FieldName(), f.DataType(), f.Size());
    d.precision = f.Precision();
    d.scale = f.Scale();
  }
  Destino.CreateDataSet();
  const int n = Origem.FieldCount();
  for (Origem.First(); !Origem.Eof(); Origem.Next()) {
    Destino.Append();
    // Decimals as their exact text: a double would keep 15 of an 18-digit value's digits.
    for (int i = 0; i < n; ++i) Destino.Fields(i).SetValue(data::ExactValue(Origem.Fields(i)));
    Destino.Post();
  }
  // Without this the appended rows would stay logged as pending inserts.
  Destino.MergeChangeLog();
  Destino.First();
}

}  // namespace ZynUtils

#include "common/zynutils/DataSetCopia.h"

namespace ZynUtils {

bool CopiaDataSet(std::unique_ptr<data::ClientDataSet> &Destino, data::ClientDataSet &Origem) {
  try {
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
    for (int i = 0; i < n; ++i) Destino.Fields(i).SetValue(Origem.Fields(i).Value());
    Destino.Post();
  }
  Destino.MergeChangeLog();
  Destino.First();
}

}  // namespace ZynUtils

#pragma once
// Reading the current record of the consolidation's datasets by column name (a null number reads
// 0, a null text empty), and reopening one of the module's invoice datasets on the invoice's key.

#include <QString>

#include "platform/data/ClientDataSet.h"

struct TContextoUnidade;

namespace consolidacao {

inline double F(const data::ClientDataSet &d, const char *c) {
  const data::Field &f = d.FieldByName(QLatin1String(c));
  return f.IsNull() ? 0 : f.AsFloat();
}
inline int I(const data::ClientDataSet &d, const char *c) { return int(F(d, c)); }
inline QString S(const data::ClientDataSet &d, const char *c) {
  const data::Field &f = d.FieldByName(QLatin1String(c));
  return f.IsNull() ? QString() : f.AsString().trimmed();
}
inline bool Sim(const data::ClientDataSet &d, const char *c) { return S(d, c) == u"S"; }

// Where a run writes a value over the one it is computed from, the latter is kept in a column
// beside it (null until then): the kept one when there is one, else the column's own.
inline double Guardado(const data::ClientDataSet &d, const char *Guardada, const char *Coluna) {
  const data::Field &f = d.FieldByName(QLatin1String(Guardada));
  return f.IsNull() ? F(d, Coluna) : f.AsFloat();
}
// The item's own discount: a record-mode run that adds the relieved ICMS to it keeps it apart.
inline double DescontoDoItem(const data::ClientDataSet &It) {
  return Guardado(It, "VAL_DESCONTO_SEM_DESONERADO", "VAL_DESCONTO");
}

// Sets the Empresa and Revenda parameters (the context's) and the rest of the invoice key from
// Nota's current record; the dataset is left closed.
void AbreDaNota(const TContextoUnidade &Ctx, data::ClientDataSet &ds, const data::ClientDataSet &Nota);

}  // namespace consolidacao

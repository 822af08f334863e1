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

// Sets the Empresa and Revenda parameters (the context's) and the rest of the invoice key from
// Nota's current record; the dataset is left closed.
void AbreDaNota(const TContextoUnidade &Ctx, data::ClientDataSet &ds, const data::ClientDataSet &Nota);

}  // namespace consolidacao

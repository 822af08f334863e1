#pragma once
// The first row of a lookup of the consolidation on one of the general server module's scratch
// datasets, read field by field: a missing row or a null reads as empty text and 0. The values
// are bound, never pasted; the dataset is closed when the lookup goes.

#include <QString>

#include "core/conexao/SQLDataSet.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"

namespace consolidacao {

class Consulta {
 public:
  Consulta(TSQLDataSet &ds, const QString &Comando, udmGeral::TParametros Parametros)
      : ds_(ds), d_(udmGeral::Abre(ds, Comando, Parametros)) {
    d_.First();
  }
  ~Consulta() { ds_.Close(); }
  Consulta(const Consulta &) = delete;
  Consulta &operator=(const Consulta &) = delete;

  bool Existe() const { return !d_.IsEmpty(); }
  QString S(const char *c) const {
    if (!Existe()) return {};
    const data::Field &f = d_.FieldByName(QLatin1String(c));
    return f.IsNull() ? QString() : f.AsString().trimmed();
  }
  double F(const char *c) const {
    if (!Existe()) return 0;
    const data::Field &f = d_.FieldByName(QLatin1String(c));
    return f.IsNull() ? 0 : f.AsFloat();
  }
  int I(const char *c) const { return int(F(c)); }

 private:
  TSQLDataSet &ds_;
  data::ClientDataSet &d_;
};

}  // namespace consolidacao

#pragma once
// The first row of a lookup of the consolidation, read field by field: a missing row or a null
// reads as empty text and 0. The lookup runs on the connection of one of the calling module's
// scratch datasets, with the text as that dataset's opening would adapt it to the
// database kind, but straight from a prepared statement: a lookup runs once or twice per item, and
// a client dataset built and torn down for one row costs far more than the row. The values are
// bound, never pasted, so that inside a statement-reuse scope the same text is prepared once. The
// values read as they would from the dataset's fields.

#include <QString>
#include <QVariant>
#include <unordered_map>
#include <vector>

#include "core/conexao/ConsultaValor.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "platform/data/FieldType.h"

namespace consolidacao {

class ConsultasGuardadas;

class Consulta {
 public:
  Consulta(TSQLDataSet &ds, const QString &Comando, UConsultaValor::TParametros Parametros);
  // The same lookup answered from Guardadas when it already ran there with the same values; for
  // rows the run never writes.
  Consulta(ConsultasGuardadas &Guardadas, TSQLDataSet &ds, const QString &Comando,
           UConsultaValor::TParametros Parametros);
  Consulta(const Consulta &) = delete;
  Consulta &operator=(const Consulta &) = delete;

  bool Existe() const { return linha_.existe; }
  QString S(const char *c) const;
  double F(const char *c) const;
  int I(const char *c) const { return int(F(c)); }

 private:
  friend class ConsultasGuardadas;
  struct Coluna {
    QString nome;
    data::FieldType tipo = data::FieldType::String;
    int escala = 0;
    bool nula = true;
    QVariant valor;          // as the dataset's field would answer it
    long long escalado = 0;  // BCD: the scaled integer
  };
  struct Linha {
    bool existe = false;
    std::vector<Coluna> colunas;
  };
  void Le(TSQLDataSet &ds, const QString &Comando, UConsultaValor::TParametros Parametros);
  // The named column of the row; raises as the dataset would when it has none.
  const Coluna &Campo(const char *c) const;
  QString nome_;  // of the dataset, for the error text
  Linha linha_;
};

// The rows of the lookups that one run repeats item after item about what it never writes (a
// fiscal operation, a tax code): each asked of the database once, by its text and values.
class ConsultasGuardadas {
 private:
  friend class Consulta;
  std::unordered_map<QString, Consulta::Linha> linhas_;
};

}  // namespace consolidacao

#pragma once
// The first value of a query: the first column of its first row, the statement's ":NAME"
// parameters bound from a list. The caller chooses how the statement runs, as the old per-file
// variants differed there:
//  - on a TSQLDataSet: Open runs its BeforeOpen (a server module's dataset adapts the text to the
//    database kind there: rewriter, SQL Server parameters), on the dataset's connection and so in
//    that connection's transaction; the dataset is closed again, also on failure;
//  - on a data::Connection: the text as written, no rewriter, on that connection.
// A database failure raises (data::DatabaseError). What no row or a null first field becomes is
// chosen where the value is read (TValor), never here.

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/data/Connection.h"
#include "platform/data/FieldType.h"
#include "platform/data/Params.h"
#include "platform/runtime/DateTime.h"

class TSQLDataSet;
namespace data {
class Field;
}

namespace UConsultaValor {

// One named parameter of a statement; the type goes with the value (a date, say, held as a number).
struct TParam {
  TParam(const char *n, int v) : Nome(n), Valor(v), Tipo(data::FieldType::Integer) {}
  TParam(const char *n, const QString &v) : Nome(n), Valor(v), Tipo(data::FieldType::String) {}
  TParam(const char *n, const QVariant &v, data::FieldType t) : Nome(n), Valor(v), Tipo(t) {}
  const char *Nome;
  QVariant Valor;
  data::FieldType Tipo;
};
inline TParam ParamDataHora(const char *Nome, TDateTime Valor) {
  return {Nome, QVariant(Valor), data::FieldType::DateTime};
}
using TParametros = std::initializer_list<TParam>;

// What the query answered. Texto/Inteiro/Numero read the field as the dataset's field does
// (AsString, AsInteger, AsFloat: a text column that holds no number raises data::DataError when
// read as one); SemValor stands for no row and for a null field alike. Where those two differ for
// the caller, it asks TemLinha first; where a missing value is an error, Exige.
class TValor {
 public:
  TValor() = default;                         // no row
  explicit TValor(const data::Field &Campo);  // the first field of the current row

  bool TemLinha() const { return linha_; }
  bool Nulo() const { return !linha_ || nulo_; }  // no row, or a null field
  // The field's value as the dataset holds it; an invalid QVariant without a row.
  const QVariant &Valor() const { return valor_; }
  data::FieldType Tipo() const { return tipo_; }  // the field's type; Unknown without a row
  QString Texto(const QString &SemValor = {}) const { return Nulo() ? SemValor : texto_; }
  int Inteiro(int SemValor = 0) const;
  double Numero(double SemValor = 0) const;
  // This value, or data::DataError(Mensagem) when there is none.
  const TValor &Exige(const QString &Mensagem) const;

 private:
  bool linha_ = false;
  bool nulo_ = true;
  QVariant valor_;
  data::FieldType tipo_ = data::FieldType::Unknown;
  QString texto_;
  std::optional<qint64> inteiro_;  // empty: the field refused the reading (erroInteiro_)
  std::optional<double> numero_;
  QString erroInteiro_, erroNumero_;
};

// The parameters of one call: a braced list, or a vector built beforehand. A view for arguments
// only: it does not own the values, so it is never kept past the call.
class TListaParam {
 public:
  TListaParam() = default;
  // The braced list's array lives to the end of the caller's full expression, the call included.
  TListaParam(TParametros Lista) {
    inicio_ = Lista.begin();
    fim_ = Lista.end();
  }
  TListaParam(const std::vector<TParam> &Lista) : inicio_(Lista.data()), fim_(Lista.data() + Lista.size()) {}
  TListaParam(const TParam *Inicio, const TParam *Fim) : inicio_(Inicio), fim_(Fim) {}
  const TParam *begin() const { return inicio_; }
  const TParam *end() const { return fim_; }

 private:
  const TParam *inicio_ = nullptr;
  const TParam *fim_ = nullptr;
};

TValor Primeiro(TSQLDataSet &Dados, const QString &Comando, TListaParam Parametros = {});
TValor Primeiro(data::Connection &Conexao, const QString &Comando, TListaParam Parametros = {});

// The usual readings in one call (Executor: a TSQLDataSet or a data::Connection, as above).
template <class Executor>
QVariant PrimeiroValor(Executor &E, const QString &Comando, TListaParam Parametros = {}) {
  return Primeiro(E, Comando, Parametros).Valor();
}
template <class Executor>
QString PrimeiroTexto(Executor &E, const QString &Comando, TListaParam Parametros = {}, const QString &SemValor = {}) {
  return Primeiro(E, Comando, Parametros).Texto(SemValor);
}
template <class Executor>
int PrimeiroInteiro(Executor &E, const QString &Comando, TListaParam Parametros = {}, int SemValor = 0) {
  return Primeiro(E, Comando, Parametros).Inteiro(SemValor);
}
template <class Executor>
double PrimeiroNumero(Executor &E, const QString &Comando, TListaParam Parametros = {}, double SemValor = 0) {
  return Primeiro(E, Comando, Parametros).Numero(SemValor);
}

// Binds the list to the dataset's parameters by name (an unknown name raises data::DataError).
void AtribuiParametros(TSQLDataSet &Dados, TListaParam Parametros);
void AtribuiParametros(data::Params &Destino, TListaParam Parametros);

}  // namespace UConsultaValor

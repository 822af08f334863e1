#include "core/conexao/ConsultaValor.h"

#include <QScopeGuard>

#include <limits>

#include "core/conexao/SQLDataSet.h"
#include "platform/data/ClientDataSet.h"

namespace UConsultaValor {

TValor::TValor(const data::Field &Campo)
    : linha_(true), nulo_(Campo.IsNull()), valor_(Campo.Value()), tipo_(Campo.DataType()) {
  if (nulo_) return;
  texto_ = Campo.AsString();
  // The numeric readings are taken now, while the row is there; a refusal is kept and raised only
  // when the caller asks for that reading.
  try {
    inteiro_ = Campo.AsLargeInt();
  } catch (const std::exception &e) {
    erroInteiro_ = data::ErrorText(e);
  }
  try {
    numero_ = Campo.AsFloat();
  } catch (const std::exception &e) {
    erroNumero_ = data::ErrorText(e);
  }
}

int TValor::Inteiro(int SemValor) const {
  if (Nulo()) return SemValor;
  if (!inteiro_) throw data::DataError(erroInteiro_);
  // A value past an Integer's range is refused, not wrapped: 3000000000 came back as -1294967296.
  if (*inteiro_ < std::numeric_limits<int>::min() || *inteiro_ > std::numeric_limits<int>::max())
    throw data::DataError(QStringLiteral("O valor %1 não cabe em um número inteiro.").arg(*inteiro_));
  return int(*inteiro_);
}

double TValor::Numero(double SemValor) const {
  if (Nulo()) return SemValor;
  if (!numero_) throw data::DataError(erroNumero_);
  return *numero_;
}

const TValor &TValor::Exige(const QString &Mensagem) const {
  if (Nulo()) throw data::DataError(Mensagem);
  return *this;
}

void AtribuiParametros(data::Params &Destino, TListaParam Parametros) {
  for (const TParam &p : Parametros) {
    data::Param &param = Destino.ParamByName(QString::fromLatin1(p.Nome));
    param.SetDataType(p.Tipo);
    param.SetValue(p.Valor);
  }
}

void AtribuiParametros(TSQLDataSet &Dados, TListaParam Parametros) { AtribuiParametros(Dados.Params(), Parametros); }

TValor Primeiro(TSQLDataSet &Dados, const QString &Comando, TListaParam Parametros) {
  const auto fecha = qScopeGuard([&Dados] { Dados.Close(); });
  Dados.Close();
  Dados.SetCommandText(Comando);
  AtribuiParametros(Dados, Parametros);
  Dados.Open();
  data::ClientDataSet &d = Dados.Dados();
  if (d.IsEmpty() || d.FieldCount() == 0) return {};
  d.First();
  return TValor(d.Fields(0));
}

TValor Primeiro(data::Connection &Conexao, const QString &Comando, TListaParam Parametros) {
  // A dataset of its own without hooks: the text runs as written.
  TSQLDataSet ds(QStringLiteral("sdsPrimeiroValor"));
  ds.SQLConnection = &Conexao;
  return Primeiro(ds, Comando, Parametros);
}

}  // namespace UConsultaValor

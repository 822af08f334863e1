#pragma once
// What the source files of the general module pair share among themselves: the checked access to
// the connection module and the application context, and the small reads and writes of the
// server operations on their scratch datasets, with every outside value bound as a parameter.

#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <initializer_list>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/udmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/FieldType.h"
#include "platform/remote/Callback.h"
#include "platform/runtime/DateTime.h"

class TSQLDataSet;
namespace data {
class ClientDataSet;
}

namespace udmGeral {

using udmConexao::Conexao;   // raises when the connection module is not created
using UAplicacao::Contexto;  // raises when the application context is not created

// One named parameter of a statement.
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

// A scratch SQL dataset of one operation on the shared connection.
struct TConsulta {
  explicit TConsulta(const QString &Nome) : ds(Nome) { ds.SQLConnection = &Conexao().SQLConnection; }
  TSQLDataSet ds;
};

// A column read as trimmed text (empty when null) or as a number (0 when null).
inline QString TextoCampo(const data::Field &f) { return f.IsNull() ? QString() : f.AsString().trimmed(); }
inline double NumeroCampo(const data::Field &f) { return f.IsNull() ? 0.0 : f.AsFloat(); }

// Closes ds and sets Comando with its parameters, ready to open.
void Prepara(TSQLDataSet &ds, const QString &Comando, const TParam *Inicio, const TParam *Fim);
// Opens Comando on ds with its parameters and answers the rows; the caller closes ds.
data::ClientDataSet &Abre(TSQLDataSet &ds, const QString &Comando, const TParam *Inicio, const TParam *Fim);
inline data::ClientDataSet &Abre(TSQLDataSet &ds, const QString &Comando, TParametros Parametros = {}) {
  return Abre(ds, Comando, Parametros.begin(), Parametros.end());
}
// The first column of the first row (null when no row); ds is closed again.
QVariant PrimeiroValor(TSQLDataSet &ds, const QString &Comando, const TParam *Inicio, const TParam *Fim);
inline QVariant PrimeiroValor(TSQLDataSet &ds, const QString &Comando, TParametros Parametros = {}) {
  return PrimeiroValor(ds, Comando, Parametros.begin(), Parametros.end());
}
// Runs a statement that returns no rows; ds is closed again.
void Executa(TSQLDataSet &ds, const QString &Comando, const TParam *Inicio, const TParam *Fim);
inline void Executa(TSQLDataSet &ds, const QString &Comando, TParametros Parametros = {}) {
  Executa(ds, Comando, Parametros.begin(), Parametros.end());
}

// The refusal of a row whose key another writer already holds.
bool ViolacaoDeChave(const std::exception &e);
// Numbers a new row of a table keyed by its greatest number plus one: Insere(n) runs with
// n = Proximo(); when another writer took that number meanwhile, the next is tried (five tries at
// most; a number already tried is never tried again, as a snapshot may not see the new row).
// Answers the number written.
int InsereNumerado(const std::function<int()> &Proximo, const std::function<void(int)> &Insere);
// Sends Texto to the caller's callback as an error message ("mtError#$#" + Texto); no callback,
// no message.
void MensagemErro(TDBXCallback *cb, const QString &Texto);

// The browser of the installation (NAVEGADOR) that opens the front end and partner portals.
QString Navegador();

// A switch column of CAC_PARAMETRO of the context's company and dealership is "S".
bool ParametroCRM(TSQLDataSet &ds, const char *Coluna);

}  // namespace udmGeral

#pragma once
// TContextoUnidade: what a unit of a subject (tax, stock consolidation, ...) works with, handed in
// by the module that calls it instead of being reached through globals: the connection its
// statements run on, the application context (company, dealership, user, switches), the caller's
// callback of this call, and the way the calling module adapts a statement to the database kind
// before it opens. A value: cheap to copy, owns nothing; the connection, the context and the
// callback must outlive every call that gets it.
//
// A unit runs its statements on scratch datasets of its own (TConsultaUnidade), bound through Liga,
// so they read and adapt exactly as the calling module's own datasets do; ComoEscrito gives the
// road of a unit whose statements run as written. Tests build one with the test's connection and
// context (and no adaptation: the statement runs as written). The statement toolkit below runs on
// any TSQLDataSet, the unit's own or a module's, with every outside value bound as a parameter.

#include <QString>
#include <exception>
#include <functional>
#include <utility>

#include "core/conexao/ConsultaValor.h"
#include "core/conexao/SQLDataSet.h"

namespace UAplicacao {
class TAplicacao;
}
class TdmConexao;
class TModuloServidor;
class TSQLConnection;
namespace remote {
class Callback;
}

struct TContextoUnidade {
  TSQLConnection *Conexao = nullptr;
  // The connection module that owns it: transactions and its forwarded statement routines.
  TdmConexao *ModuloConexao = nullptr;
  UAplicacao::TAplicacao *Aplicacao = nullptr;
  remote::Callback *Callback = nullptr;  // none: the unit sends no message
  // Adapts a statement before it opens (the calling module's before-open hook); empty: as written.
  std::function<void(TSQLDataSet &)> Adapta;

  // The application context; raises data::DataError "Contexto da aplicação não criado" when there
  // is none (as the global accessor does).
  UAplicacao::TAplicacao &Contexto() const;
  // The connection; raises data::DataError when there is none.
  TSQLConnection &Banco() const;
  // The connection module; raises data::DataError when there is none.
  TdmConexao &Modulo() const;
  // Binds a scratch dataset of the unit to the connection, with the adaptation.
  void Liga(TSQLDataSet &DataSet) const;
  // The same context on the connection module's own connection, its statements run as written (no
  // adaptation); raises data::DataError when there is no connection module.
  TContextoUnidade ComoEscrito() const;
  // The same context with another caller's callback.
  TContextoUnidade ComCallback(remote::Callback *Outro) const {
    TContextoUnidade c = *this;
    c.Callback = Outro;
    return c;
  }
};

// The context of a call made by a server module: its connection, the live connection module and
// application context (null when none was created; Modulo() and Contexto() then raise) and its
// before-open hook.
TContextoUnidade ContextoDoModulo(TModuloServidor &Modulo, remote::Callback *Callback = nullptr);

// The context of the live connection module and application context, with no callback and no
// adaptation: for a caller with no module of its own (a service installed at start-up, answered
// later) or not yet handed a context. The pointers are taken when it is built.
TContextoUnidade ContextoAtual();

// The scratch dataset of a unit, bound by its context at construction; closed when it goes.
class TConsultaUnidade : public TSQLDataSet {
 public:
  TConsultaUnidade(const TContextoUnidade &Contexto, QString Nome) : TSQLDataSet(std::move(Nome)) {
    Contexto.Liga(*this);
  }
  ~TConsultaUnidade() { Close(); }
};

namespace UConsultaUnidade {

// A column read as trimmed text (empty when null) or as a number (0 when null).
inline QString TextoCampo(const data::Field &f) { return f.IsNull() ? QString() : f.AsString().trimmed(); }
inline double NumeroCampo(const data::Field &f) { return f.IsNull() ? 0.0 : f.AsFloat(); }

// Closes ds and sets Comando with its parameters (UConsultaValor's TParam list), ready to open.
void Prepara(TSQLDataSet &ds, const QString &Comando, UConsultaValor::TListaParam Parametros = {});
// Opens Comando on ds with its parameters and answers the rows; the caller closes ds.
data::ClientDataSet &Abre(TSQLDataSet &ds, const QString &Comando, UConsultaValor::TListaParam Parametros = {});
// Runs a statement that returns no rows; ds is closed again, also on failure.
void Executa(TSQLDataSet &ds, const QString &Comando, UConsultaValor::TListaParam Parametros = {});

// The refusal of a row whose key another writer already holds.
bool ViolacaoDeChave(const std::exception &e);
// Numbers a new row of a table keyed by its greatest number plus one: Insere(n) runs with
// n = Proximo(); when another writer took that number meanwhile, the next is tried (five tries at
// most; a number already tried is never tried again, as a snapshot may not see the new row).
// Answers the number written.
int InsereNumerado(const std::function<int()> &Proximo, const std::function<void(int)> &Insere);

}  // namespace UConsultaUnidade

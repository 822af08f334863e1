#pragma once
// What the source files of the general module pair share among themselves: the checked access to
// the connection module and the application context, and the small reads and writes of the
// server operations on their scratch datasets, with every outside value bound as a parameter.

#include <QString>
#include <QVariant>
#include <exception>
#include <functional>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ConsultaValor.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/udmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/Callback.h"

class TSQLDataSet;
namespace data {
class ClientDataSet;
}

namespace udmGeral {

using udmConexao::Conexao;   // raises when the connection module is not created
using UAplicacao::Contexto;  // raises when the application context is not created

// A scratch SQL dataset of one operation on the shared connection.
struct TConsulta {
  explicit TConsulta(const QString &Nome) : ds(Nome) { ds.SQLConnection = &Conexao().SQLConnection; }
  // On the connection module of a unit's context; the statements run as written (no adaptation).
  TConsulta(const TContextoUnidade &Ctx, const QString &Nome) : ds(Nome) {
    ds.SQLConnection = &Ctx.Modulo().SQLConnection;
  }
  TSQLDataSet ds;
};

// A column read as trimmed text (empty when null) or as a number (0 when null).
inline QString TextoCampo(const data::Field &f) { return f.IsNull() ? QString() : f.AsString().trimmed(); }
inline double NumeroCampo(const data::Field &f) { return f.IsNull() ? 0.0 : f.AsFloat(); }

// Closes ds and sets Comando with its parameters (UConsultaValor's TParam list), ready to open.
void Prepara(TSQLDataSet &ds, const QString &Comando, UConsultaValor::TListaParam Parametros = {});
// Opens Comando on ds with its parameters and answers the rows; the caller closes ds.
data::ClientDataSet &Abre(TSQLDataSet &ds, const QString &Comando, UConsultaValor::TListaParam Parametros = {});
// Runs a statement that returns no rows; ds is closed again.
void Executa(TSQLDataSet &ds, const QString &Comando, UConsultaValor::TListaParam Parametros = {});

// The refusal of a row whose key another writer already holds.
bool ViolacaoDeChave(const std::exception &e);
// Numbers a new row of a table keyed by its greatest number plus one: Insere(n) runs with
// n = Proximo(); when another writer took that number meanwhile, the next is tried (five tries at
// most; a number already tried is never tried again, as a snapshot may not see the new row).
// Answers the number written.
int InsereNumerado(const std::function<int()> &Proximo, const std::function<void(int)> &Insere);

// The browser of the installation (NAVEGADOR) that opens the front end and partner portals.
QString Navegador();

// A switch column of CAC_PARAMETRO of the context's company and dealership is "S".
bool ParametroCRM(TSQLDataSet &ds, const char *Coluna);

}  // namespace udmGeral

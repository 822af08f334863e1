#pragma once
// The record-change audit log of the registration screens: a header row in GER_LOG_CADASTROS per
// logged operation and one GER_LOG_CADASTROS_ITENS row per logged field. The statements run on the
// shared connection of the connection module; numbers and the clock come from the services below
// (the general data module's, once it is up). The connection module and the application context
// must be alive while anything is logged.

#include <QString>
#include <functional>

#include "platform/runtime/DateTime.h"

namespace data {
class ClientDataSet;
class Connection;
class Field;
}  // namespace data

namespace ULogAlteracao {

// Where the log takes its numbers and its clock. The defaults number over GER_NUMERADOR and read
// the context's clock; the general data module installs its own operations.
struct TServicos {
  std::function<qint64(int PEmpresa, int PRevenda, const QString &PTabela, const QString &PCampo, int PIncremento)>
      BuscaProximoNumero;
  std::function<qint64(data::Connection &PConexao, int PEmpresa, int PRevenda, const QString &PTabela,
                       const QString &PCampo, int PIncremento)>
      BuscaProximoNumeroTran;
  std::function<TDateTime(bool DataBanco, bool FusoHorario)> DataHoraBD;
};
TServicos &Servicos();  // process-wide; empty members fall back to the defaults

// A field's value as the log writes it: empty for null, dates and numbers in the process's formats,
// a decimal given as its exact text (data::ExactValue) as it is.
QString TextoValor(const data::Field &Campo, const QVariant &Valor);

// Logs the current record of DataSet as a change of kind sPfTipo ("I", "A", "E") to table
// sPfTabela with key text sPfChave; -1 company or dealership means the context's. A field is
// logged when its old and new texts differ and neither passes 400 characters; an insert logs one
// field only. Nothing is written when no field qualifies.
void GravaLogAlteracao(data::ClientDataSet &DataSet, const QString &sPfTabela, const QString &sPfChave,
                       const QString &sPfTipo, int pEmpresa, int pRevenda);

// Ready-made handlers. The table is the name of the dataset's first aggregate; aggregates named
// "...CHAVE:F1;F2:..." list key fields, whose values joined by "-" form the key text.
void GravaLogAlteracaoBeforePost(data::ClientDataSet &DataSet);
void GravaLogAlteracaoAfterDelete(data::ClientDataSet &DataSet);

// The key text those handlers build (exposed for the registration modules that log by hand).
QString ChaveAgregados(data::ClientDataSet &DataSet);

}  // namespace ULogAlteracao

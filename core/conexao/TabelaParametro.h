#pragma once
// The parameter tables (<AREA>_PARAMETRO and companions such as GER_PARAMETRO_PPS): one row per
// company and dealership. One reader for all of them: company and dealership bound as :EMPRESA and
// :REVENDA, the table and column names checked as plain names before they are written into the
// statement. It runs as UConsultaValor does, on a TSQLDataSet (through its BeforeOpen) or on a
// data::Connection (as written); a database failure raises.

#include <QString>

#include "core/conexao/ConsultaValor.h"

class TSQLDataSet;
namespace data {
class ClientDataSet;
}

namespace UTabelaParametro {

// "select <Colunas> from <Tabela> where EMPRESA = :EMPRESA and REVENDA = :REVENDA", plus
// " and <Condicao>" when given (a fixed text of the caller's, never outside input). Colunas is a
// comma list of plain names, or "*". A name that is not plain raises data::DataError.
QString Comando(const QString &Tabela, const QString &Colunas, const QString &Condicao = {});

// One column of the company's and dealership's row.
template <class Executor>
UConsultaValor::TValor Le(Executor &E, const QString &Tabela, const QString &Coluna, int Empresa, int Revenda,
                          const QString &Condicao = {}) {
  return UConsultaValor::Primeiro(E, Comando(Tabela, Coluna, Condicao), {{"EMPRESA", Empresa}, {"REVENDA", Revenda}});
}

// Whether the column holds "S" exactly (no row, null or anything else: false).
template <class Executor>
bool Ligado(Executor &E, const QString &Tabela, const QString &Coluna, int Empresa, int Revenda) {
  return Le(E, Tabela, Coluna, Empresa, Revenda).Texto() == u"S";
}

// The row's columns opened on Dados (no record when there is no row); the caller reads and closes.
data::ClientDataSet &Abre(TSQLDataSet &Dados, const QString &Tabela, const QString &Colunas, int Empresa, int Revenda,
                          const QString &Condicao = {});

}  // namespace UTabelaParametro

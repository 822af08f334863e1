#pragma once
// Numbering over GER_NUMERADOR: one row per company, dealership, table and numerator holds the
// next number. Taking a number locks that row in the connection's transaction, so two writers
// never take the same one. The connection is not owned.

#include <QString>

namespace data {
class Connection;
}

namespace UNumerador {

// The next number of (PTabela, PCampo) for the company and dealership; the stored one advances by
// PIncremento. Inside an open transaction of Conexao the number is taken in it (the caller commits
// or rolls back); otherwise in a transaction of its own. A numerator without a row starts at 1.
// Failures of the database raise.
qint64 ProximoNumero(data::Connection &Conexao, int PEmpresa, int PRevenda, const QString &PTabela,
                     const QString &PCampo, int PIncremento);

}  // namespace UNumerador

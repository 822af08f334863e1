#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "platform/data/Connection.h"
#include "tests/support/TestDatabase.h"

namespace simulacao {

// An empty dealership database and the application context and connection the modules run under
// (user 7, company 1, dealership 1), plus a second connection of another user, which sees only what
// was committed. Every simulation opens and closes its month the same way.
void AbreBanco(std::unique_ptr<testsupport::TestDatabase> &Db, std::unique_ptr<data::Connection> &Outra,
               std::unique_ptr<TAplicacao> &Apl, std::unique_ptr<TdmConexao> &Dm);
// In the reverse order; the modules built on the connection are released by the caller first.
void FechaBanco(std::unique_ptr<testsupport::TestDatabase> &Db, std::unique_ptr<data::Connection> &Outra,
                std::unique_ptr<TAplicacao> &Apl, std::unique_ptr<TdmConexao> &Dm);

// The named parameters of a statement of the simulations.
using Parametros = std::vector<std::pair<QString, QVariant>>;

// One row into Tabela, every value bound (accents and apostrophes go in as they stand).
void Insere(data::Connection &Conexao, const QString &Tabela, const Parametros &Valores);

// Runs sql on Conexao with p bound, in the transaction the caller holds.
void Executa(data::Connection &Conexao, const QString &sql, const Parametros &p = {});

// Every row of sql on Conexao, each value a QVariant (null when the column is null).
std::vector<std::vector<QVariant>> Linhas(data::Connection &Conexao, const QString &sql, const Parametros &p = {});

}  // namespace simulacao

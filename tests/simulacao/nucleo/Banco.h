#pragma once

#include <memory>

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

}  // namespace simulacao

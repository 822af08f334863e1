#pragma once
// The user's rights to the system's numbered functions (GER_FUNCAO_USUARIO: one row per user and
// function granted). The one place that asks the table; callers keep their own rules on top (a
// user or function 0 that passes, the message shown when the right is missing).

namespace data {
class Connection;
}

namespace Permissoes {

// Whether the user holds the function. Database errors are raised.
bool PossuiFuncao(data::Connection &Conexao, int Usuario, int Funcao);

}  // namespace Permissoes

/*
 * Looks a user's right up with one query per call, caching nothing, so a changed grant shows at
 * the next call.
 */
#include "core/permissoes/Permissoes.h"

#include "platform/data/Connection.h"

namespace Permissoes {

bool PossuiFuncao(data::Connection &Conexao, int Usuario, int Funcao) {
  auto st = Conexao.Prepare(
      QStringLiteral("select FUNCAO from GER_FUNCAO_USUARIO where USUARIO = :USUARIO and FUNCAO = :FUNCAO"));
  st->SetParam(QStringLiteral("USUARIO"), Usuario);
  st->SetParam(QStringLiteral("FUNCAO"), Funcao);
  st->Execute();
  const bool possui = st->Fetch();
  // One row settles it; duplicates stay unread.
  if (possui) st->CloseCursor();
  return possui;
}

}  // namespace Permissoes

#pragma once
// The workshop server module: the posting of field-service send and return invoices. One instance
// lives in the composition root (ModulosServidor); each posting runs on the connection and inside
// the transaction its caller hands over, and never commits or rolls back.

#include <QString>

#include "core/conexao/ContextoUnidade.h"

namespace data {
class Connection;
}

class TdmOficinaServer {
 public:
  // Ctx: the application context the postings read, handed by the composition root; a module built
  // without one refuses a posting ("Contexto da aplicação não criado").
  explicit TdmOficinaServer(data::Connection &Conexao, const TContextoUnidade &Ctx = {})
      : conexao_(Conexao), ctx_(Ctx) {}
  virtual ~TdmOficinaServer() = default;
  TdmOficinaServer(const TdmOficinaServer &) = delete;
  TdmOficinaServer &operator=(const TdmOficinaServer &) = delete;

  // Posts a field-service invoice: POperacao "S" (send), "D" (return), "C" (cancel) or "E"
  // (remove). Every writing statement runs on its own: a failure makes the answer false and the
  // next statement still runs; a failing read raises. PMensagem is cleared first and names a part
  // request that could not be released. PTipoBalcao empty or "ST" drops the contact's counter
  // reservations. PDataHora is a date-time text in the default format settings. Values are
  // bound, so nothing here depends on the process's decimal separator.
  virtual bool TransacionaNotaRemessaRetorno(data::Connection &PConexao, int PEmpresa, int PRevenda, int PContatoNF,
                                             double PNumeroNota, int PContador, const QString &PSerie,
                                             const QString &PTipoTransacao, const QString &POperacao,
                                             const QString &PBancoDados, const QString &PDataHora,
                                             QString &PMensagem, const QString &PTipoBalcao);

 protected:
  data::Connection &conexao_;  // the shared connection the module was given
  TContextoUnidade ctx_;        // the context it was given
};

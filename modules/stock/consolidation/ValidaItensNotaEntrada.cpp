// The consolidation of an incoming invoice as the calling module runs it: the run over the
// module's datasets inside one transaction of the context's connection, then its finalisation.

#include "modules/stock/consolidation/ValidaItensNotaEntrada.h"

#include <QScopeGuard>
#include <exception>

#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/udmConexao.h"
#include "modules/stock/consolidation/Consolidacao.h"
#include "modules/stock/consolidation/Finalizacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/data/Transaction.h"
#include "platform/runtime/Exceptions.h"

namespace consolidacao {

bool ValidaItensNotaEntrada(const TModuloConsolidacao &Modulo, const TContextoUnidade &Ctx, data::ClientDataSet &poNota,
                            const data::ClientDataSet &poNCMsDaDI, const TParametros &Parametros,
                            bool &pNotaEntradaErro) {

  // The common exit: a stop or an exception leaves no transaction of the shared connection open;
  // the run, with the item list, goes with this scope.
  bool concluida = false;
  const auto saida = qScopeGuard([&concluida, &Ctx] {
    if (concluida) return;
    TdmConexao &c = Ctx.Modulo();
    if (c.EmTransacao()) c.RollbackTransacao();
  });
  // The same few statements run once per item.
  data::Connection &conexao = Ctx.Modulo().SQLConnection;
  data::StatementReuse reuso(conexao);
  TConsolidacao run(Ctx, Modulo, Parametros, pNotaEntradaErro, Ctx.Callback);
  // Outside a caller's transaction the run reads and writes in one of its own, committed however
  // the run ends, so that what it wrote stays as if each write had been committed on its own; a
  // commit per statement would also end the reuse of every preparation at each item's write.
  bool executada = false;
  data::InTransactionKeepingDone(conexao, [&] { executada = run.Executa(poNota, poNCMsDaDI); });
  if (!executada) return false;
  if (Parametros.GravarDados && !Parametros.ImprimeNota) Finaliza(Ctx, Modulo, pNotaEntradaErro, Ctx.Callback);
  poNota.CopyDataFrom(Modulo.cdsNota);
  concluida = true;
  return true;
}

}  // namespace consolidacao

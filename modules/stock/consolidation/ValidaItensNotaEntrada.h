#pragma once
// The consolidation of an incoming invoice as the module that holds its datasets runs it.

#include "modules/stock/consolidation/ModuloConsolidacao.h"
#include "modules/stock/consolidation/Parametros.h"

struct TContextoUnidade;
namespace data {
class ClientDataSet;
}

namespace consolidacao {

// Consolidates the invoice whose header is the one record of poNota over Modulo's datasets under
// the operation's Parametros; poNota, on success, becomes a copy of Modulo's cdsNota; poNCMsDaDI
// holds the import declaration's NCM rows and is never changed. True when the run went to its
// end; false after a stop, reported through the context's callback with pNotaEntradaErro raised
// (it is never lowered here). Outside a caller's transaction the run works in one of its own on
// the context's connection module; whatever the way out, an open transaction of that connection is
// rolled back and the run's working state released.
bool ValidaItensNotaEntrada(const TModuloConsolidacao &Modulo, const TContextoUnidade &Ctx, data::ClientDataSet &poNota,
                            const data::ClientDataSet &poNCMsDaDI, const TParametros &Parametros,
                            bool &pNotaEntradaErro);

}  // namespace consolidacao

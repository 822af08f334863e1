#pragma once
// The general server module's side of the consolidation of incoming invoices: what a run works on
// of the module (its invoice packets, scratch datasets, switches and two operations), handed to the
// stock unit that runs it (whose entry the module's operation calls). The module must outlive what
// it hands.

#include "modules/stock/consolidation/ModuloConsolidacao.h"
#include "modules/stock/consolidation/ValidaItensNotaEntrada.h"

class TdmGeralServer;

namespace udmGeral {

consolidacao::TModuloConsolidacao ModuloConsolidacao(TdmGeralServer &Modulo);

}  // namespace udmGeral

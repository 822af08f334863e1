#pragma once
// The end of a consolidation of an incoming invoice: the cost test after the second item pass, and,
// in record mode outside printing, the one transaction on the shared connection that marks the
// invoice consolidated, posts it (parts stock, or the workshop module for a field-service
// attendance) and integrates its financial titles, committed only when both succeed. The modules
// of the composition root (ModulosServidor) must exist.

#include <vector>

#include "modules/stock/consolidation/ModuloConsolidacao.h"
#include "platform/remote/Callback.h"

struct TContextoUnidade;

namespace consolidacao {

// Every item's cost amount, in cents, in the order the second pass computed them. A negative one
// stops the consolidation unless BloqueiaCondicaoZerada clears it for the invoice's contact; the
// message names the first negative cost. False after a stop (message sent, error flag up).
bool TesteCustoMedio(const TModuloConsolidacao &Modulo, int Contato, const std::vector<double> &CustosCentavos,
                     bool &pNotaEntradaErro, TDBXCallback *cbPfMensagem);

// True when the operation has a factory-billing title still open (SITUACAO_FAT_FABRICA "A").
bool ExisteTituloFatFabricaAberto(const TModuloConsolidacao &Modulo, int Empresa, int Revenda, int Operacao);

// The transaction of record mode on the context's connection module, for the header cdsNota holds.
// A failed posting or integration is rolled back, reported through the messages and the error
// flag, and is not an error of the run; a failing statement or commit raises, with no transaction
// left open.
void Finaliza(const TContextoUnidade &Ctx, const TModuloConsolidacao &Modulo, bool &pNotaEntradaErro,
              TDBXCallback *cbPfMensagem);

}  // namespace consolidacao

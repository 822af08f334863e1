/*
 * Hands the parts origin query on to the composition root's server module and keeps no state.
 */
#include "modules/stock/posting/udmPeca.h"

#include "modules/ModulosServidor.h"
#include "modules/stock/posting/udmPecaServer.h"

// PPercentual passes through by reference, so the server writes straight into the caller's
// variable.
bool TdmPeca::BuscaPoliticaOrigemPecas(int PEmpresa, int PRevenda, double &PPercentual, const QString &POrigem) {
  return ModulosServidor::Peca().BuscaPoliticaOrigemPecas(PEmpresa, PRevenda, PPercentual, POrigem);
}

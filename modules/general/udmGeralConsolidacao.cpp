/*
 * Gathers the datasets, switches and two operations of the general server module into the one
 * object that the invoice consolidation works with.
 */
#include "modules/general/udmGeralConsolidacao.h"

#include "modules/general/udmGeral.h"

namespace udmGeral {

consolidacao::TModuloConsolidacao ModuloConsolidacao(TdmGeralServer &Modulo) {
  // The values are matched by position, so their order must follow the members of
  // TModuloConsolidacao. Both lambdas hold Modulo by reference.
  return {Modulo.cdsNota,
          Modulo.cdsItens,
          Modulo.cdsValorPorNCM,
          Modulo.cdsMovtoImpostos,
          Modulo.sdsAux,
          Modulo.sdsBAux,
          Modulo.sdsConsultaLoc,
          Modulo.sdsConsultaLoc1,
          Modulo.sdsDisponivel,
          Modulo.bPvExcluirFCPBasePisCofins,
          Modulo.bPvExcluirICMSBasePisCofins,
          Modulo.bPvEclICMSDiferBasePisCofins,
          Modulo.bPvIsentoCalculaPisCofinsZFM,
          Modulo.bPvEhZonaFrancaManaus,
          Modulo.iPvIndicadorPresenca,
          Modulo.sPvConsumidorFinal,
          [&Modulo](int Contato) { return Modulo.BloqueiaCondicaoZerada(Contato); },
          [&Modulo](bool DataBanco, bool FusoHorario) { return Modulo.DataHoraBD(DataBanco, FusoHorario); }};
}

}  // namespace udmGeral

/*
 * Hands three shared-vehicle calls over to the object that
 * siblings::CurrentQDVeiculoCompartilhado01() gives, adding kSessao as the last argument. The
 * object is fetched again on each call and never kept here. Two of the calls return the library's
 * value directly, and the third fills the caller's string.
 */
#include "modules/functions/udmVeiculoCompartilhado.h"

#include "platform/siblings/QDVeiculoCompartilhado01.h"

namespace {
constexpr int kSessao = 0;  // the desktop tool runs no remote session
}

int TdmVeiculoCompartilhadoServer::LerVeiculoCompartilhado(int pEmpresa, const QString &pVeiculo, bool pFlag) {
  return siblings::CurrentQDVeiculoCompartilhado01().LerVeiculo(pEmpresa, pVeiculo, pFlag, kSessao);
}

double TdmVeiculoCompartilhadoServer::BuscaReferenciaVeiculoCompartilhado(const QString &pVeiculo,
                                                                          const QString &pFormula, int pEmpresa,
                                                                          int pLinhaFormula, TDateTime pData) {
  // The company goes third here but first in LerVeiculo, so the argument order can't be copied
  // between the two.
  return siblings::CurrentQDVeiculoCompartilhado01().BuscaReferencia(pVeiculo, pFormula, pEmpresa, pLinhaFormula,
                                                                      pData, kSessao);
}

void TdmVeiculoCompartilhadoServer::BuscaDadosBonusVeiculoCompartilhado(
    const QString &pVeiculo, const QString &pChassi, const QString &pModelo, const QString &pEdicao,
    const QString &pPacote, const QString &pDtaFatFabrica, const QString &pDtaVenda, int pEmpresa, int pAnoFabricacao,
    int pAnoModelo, int pPortas, const QString &pGrupoBonus, int pTipo, QString &pRetorno) {
  // pRetorno comes last in this method's parameters but first in the library's. The neighbouring
  // QString arguments would still compile if swapped.
  siblings::CurrentQDVeiculoCompartilhado01().BuscaDadosBonus(pRetorno, pVeiculo, pChassi, pModelo, pEdicao, pPacote,
                                                               pDtaFatFabrica, pDtaVenda, pEmpresa, pAnoFabricacao,
                                                               pAnoModelo, pPortas, pGrupoBonus, pTipo, kSessao);
}

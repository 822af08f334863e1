#pragma once
// TdmVeiculoCompartilhadoServer: the shared-vehicle operations the financial integration calls.
// Each passes its arguments to QDVeiculoCompartilhado01 (siblings::CurrentQDVeiculoCompartilhado01)
// with the session of the calling thread (none in the desktop tool) and returns its answer; the
// module keeps no state, so callers make one where they need it. Whatever the library raises
// reaches the caller (the built-in library raises: this installation has none).

#include <QString>

#include "platform/runtime/DateTime.h"

class TdmVeiculoCompartilhadoServer {
 public:
  int LerVeiculoCompartilhado(int pEmpresa, const QString &pVeiculo, bool pFlag);
  double BuscaReferenciaVeiculoCompartilhado(const QString &pVeiculo, const QString &pFormula, int pEmpresa,
                                             int pLinhaFormula, TDateTime pData);
  // The library writes the bonus data into pRetorno: records separated by "§", fields by ";".
  void BuscaDadosBonusVeiculoCompartilhado(const QString &pVeiculo, const QString &pChassi, const QString &pModelo,
                                           const QString &pEdicao, const QString &pPacote,
                                           const QString &pDtaFatFabrica, const QString &pDtaVenda, int pEmpresa,
                                           int pAnoFabricacao, int pAnoModelo, int pPortas,
                                           const QString &pGrupoBonus, int pTipo, QString &pRetorno);
};

#pragma once
// The database lookups of the item tax pass on the general server module's scratch datasets,
// bound to the current company and dealership. A missing row answers 0 (or no tax code).

#include "modules/stock/consolidation/PassagemImpostos.h"

class TdmGeralServer;

namespace consolidacao {

// GER_CODIGO_TRIBUTACAO row of a code of the current company.
std::optional<RCodigoTributacao> BuscaCodigoTributacao(TdmGeralServer &Modulo, int CodTributacao);

// ALIQUOTA_ICMS of a CFOP of the company and dealership, and its deferral rate when the CFOP
// defers ICMS by the 2013.05 technical note.
void BuscaAliquotaICMSDiferimento(TdmGeralServer &Modulo, int CFOP, int Empresa, int Revenda, double &Aliquota,
                                  double &AliquotaDiferimento);

// Surcharge on the tax burden of a tax code for the customer's delivery state (PUF when the
// customer has none) and category; 0 without the customer or a row.
double BuscaPctAcrescimoCargaTributaria(TdmGeralServer &Modulo, int PEmpresa, int PRevenda, int PCliente,
                                        int PCodTributacao, const QString &PTipoTransacao, const QString &PUF);

// The lookups of the pass on the module, for one invoice's customer, transaction and state.
ConsultasImpostos ConsultasDoModulo(TdmGeralServer &Modulo, bool EstPecas_ST, int Cliente,
                                    const QString &TipoTransacao, const QString &UFCliente);

}  // namespace consolidacao

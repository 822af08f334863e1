#pragma once
// The database lookups of the item tax pass on the general server module's scratch datasets,
// bound to the current company and dealership, and the tax operations the general pair forwards
// here, which take the context's connection and application context instead. A missing row
// answers 0 (or no tax code).

#include "modules/stock/consolidation/ModuloConsolidacao.h"
#include "modules/stock/consolidation/PassagemImpostos.h"

struct TContextoUnidade;
namespace data {
class ClientDataSet;
}

namespace consolidacao {

// GER_CODIGO_TRIBUTACAO row of a code of the current company.
std::optional<RCodigoTributacao> BuscaCodigoTributacao(const TContextoUnidade &Ctx, const TModuloConsolidacao &Modulo,
                                                       int CodTributacao);
std::optional<RCodigoTributacao> BuscaCodigoTributacao(const TContextoUnidade &Ctx, int CodTributacao);

// ALIQUOTA_ICMS of a CFOP of the company and dealership, and its deferral rate when the CFOP
// defers ICMS by the 2013.05 technical note.
void BuscaAliquotaICMSDiferimento(const TModuloConsolidacao &Modulo, int CFOP, int Empresa, int Revenda,
                                  double &Aliquota, double &AliquotaDiferimento);

// Surcharge on the tax burden of a tax code for the customer's delivery state (PUF when the
// customer has none) and category; 0 without the customer or a row.
double BuscaPctAcrescimoCargaTributaria(const TModuloConsolidacao &Modulo, int PEmpresa, int PRevenda, int PCliente,
                                        int PCodTributacao, const QString &PTipoTransacao, const QString &PUF);

// The lookups of the pass on the module, for one invoice's customer, transaction and state.
ConsultasImpostos ConsultasDoModulo(const TContextoUnidade &Ctx, const TModuloConsolidacao &Modulo, bool EstPecas_ST,
                                    int Cliente, const QString &TipoTransacao, const QString &UFCliente);

// --- operations the general server module forwards ----------------------------------------------
// ICMS of an amount of freight, insurance, charges or packaging under a tax code of the context's
// company: the result, and the exempt, other, base and reduced-base difference with the
// substitution flag through the out-parameters; all 0 (false) without the code's row. PArredonda
// "N" cuts to cents instead of rounding.
double CalculaICMSFSEE(const TContextoUnidade &Ctx, const QString &PArredonda, const QString &PBCReduz, double PValor,
                       double PAliq_ICMS, int PCodtributacao, double &PValIsento, double &PValOutros, double &PValBase,
                       double &PICMS_Reduzido, bool &PSubstituicao);
// ALIQ_FCP_ST of a CFOP of the company and dealership for the supplier's state; 0 without a row.
double BuscaAliquotaFCPSTARecolher(const TContextoUnidade &Ctx, int pEmpresa, int pRevenda, int PCFOP,
                                   const QString &PUFFornecedor);
// The header's PIS and COFINS under substitution prorated by the goods over the items of Nota's
// invoice (opened into Itens) that have a PIS (COFINS) base; the first such item takes what the
// rounding left.
void RateioPisCofinsST(const TContextoUnidade &Ctx, data::ClientDataSet &Itens, const data::ClientDataSet &Nota,
                       double PTotalMercadoria, double PBasePisST, double PValorPisST, double PBaseCofinsST,
                       double PValorCofinsST);
// A state's ICMS rate as text ("###,###,##0.00" in the process's settings; "0,00" without the
// state): the imported goods' rate for POrigem other than 0, else the state's own rate for the
// context's dealership state and the national goods' rate for another.
QString RetornaAliqICMSEstadual(const TContextoUnidade &Ctx, const QString &PUF, int POrigem);
// The ICMS rate difference of an item between the interstate and the dealership's rate, by the
// context's dealership state (or MG/SP's plain difference when PDiferMGSP is "S").
double CalculaDiferICMSReduzido(const TContextoUnidade &Ctx, double PValorItem, double PAliqICMSInterItem,
                                double PAliqICMSDiferRev, double PVlrFSEE, double PValICMSRetido,
                                const QString &PDiferMGSP);

}  // namespace consolidacao

#pragma once
// Part prices: the price of an item by valuation, the discount of its economic batch, the daily
// public-price history and the two dealership price switches, for the context's company and
// dealership where no company is given.

#include <QString>

struct TContextoUnidade;

namespace PrecosPecas {

// The price of the item of the context's company by valuation: "G" warranty, "M" and "R" cost,
// anything else the public price (with pUsaPrecoMarkUp the markup price when above 0). 0 for
// an unknown item or a null price.
double RetornaPrecoPublico(const TContextoUnidade &Ctx, const QString &pValorizacao, bool pUsaPrecoMarkUp, int CodItem);

// DESCONTO_<num_lote> (1 to 5) of the item's economic batch in the context's company; 0 for any
// other number, an item without a batch or a null discount.
double DescontoLoteEconomico(const TContextoUnidade &Ctx, int cod_item, int num_lote);

// Keeps the item's public price of the processing date in PEC_PRECO_HISTORICO (one row per
// item and day: updated when there, inserted otherwise). A failure answers false and, unless
// bPfAgenda, is reported as error 2442 through the context's callback.
bool GravaPrecoHistorico(const TContextoUnidade &Ctx, int pEmpresa, int pItemEstoque, double pPreco, bool bPfAgenda);

bool UsaPrecoMarkUp(const TContextoUnidade &Ctx, int pEmpresa, int pRevenda);

// The dealership keeps part prices with four decimals (GER_REVENDA.USAR_4DECIMAIS_PECAS = "S").
bool Usa4CasasDecimais(const TContextoUnidade &Ctx);

}  // namespace PrecosPecas

#pragma once
// The rules of the second item pass of an incoming invoice that stand apart from the datasets: the
// PIS/COFINS of an item on its recalculated base, the cost at which an item enters stock, and the
// rounding remainder between a prorated header amount and the sum of its parts.

#include <QString>

#include "platform/runtime/DateTime.h"
#include "modules/stock/consolidation/ItemLista.h"

namespace consolidacao {

// tax(P, V, A, R): R % of (P % of V to the even cent, plus A), to the cent with the small upward
// bias and then once more to the even cent.
double ImpostoPisCofins(double PctBase, double Valor, double Acrescimo, double Aliquota);

// PIS (or COFINS) of one item on the recalculated base B.
struct EntradaPisCofins {
  bool RotaInformada = false;    // import invoice, informed base, the XML's PIS/COFINS or no adjust mode
  bool MantemGravada = false;    // the informed base itself stands (not for the import rule alone)
  double BaseGravada = 0, ValorGravado = 0;  // BASE_PIS and VAL_PIS as the pass copied them
  double Base = 0;               // B
  double Acrescimo = 0;          // Ad: IPI and retained ICMS when they belong in the base
  double PctBase = 0;            // BasePIS
  double Aliquota = 0;           // PctPISItem
};
struct PisCofins {
  double Base = 0, Valor = 0;
};
// A base that ends at 0.001 or less takes the value with it to 0.
PisCofins CalculaPisCofinsEntrada(const EntradaPisCofins &E);

// The settings behind the cost of an item (header, dealership, transaction type, run).
struct RegrasCusto {
  bool NotaImportada = false;
  bool ICMSDesoneradoDescontado = false;
  QString CodigoICMSCusto;        // SOMA_ICMS_NORMAL_CUSTO
  QString SomaICMSNormal;         // SOMA_ICMS_NORMAL
  QString IPICusto;               // VAL_IPI_CUSTO
  QString SubstPisCofinsPeca;     // SUBST_PISCOFINS_PECA
  bool SomaICMSAntecipadoCusto = false;
  QString DeduzICMSFretePF;       // DEDUZ_ICMS_FPF_CUSTO_PECA
  bool SomaICMSRetidoCusto = false;  // SOMA_ICMRET_CUSTO
  bool RegimeEspecialST = false;
  bool EntradaIndustrializacao = false;
  double VAL_PESO_LIQUIDO = 0, TOT_SUFRAMA = 0;
  bool LucroPresumido = false, NaoTiraICMSFretePF = false;
  QString UFRevenda;
  bool TributaIPIPecas = false;
  TDateTime DataProcessamento = 0;
  QString Tipo, Subtipo;
  bool AplicaPctAcrescimo = false;
  double PctAcrescimo = 0;
  bool Soma_FretePF_ICMRet = false, EstPecas_ST = false, UsarCustoMedio = false;
  bool ICMSOperacaoPropria = false;  // some item has GravarICMSOperProp
};

// The item row's values the cost reads, as the pass wrote them.
struct LinhaCusto {
  double VAL_ICMS = 0, VALOR_ICMS_AUX_OUTROS = 0, VAL_ICMS_FRETE_SEGURO = 0, VAL_DESP_ADUANEIRA = 0,
         VAL_TXSISCOMEX = 0, VAL_SUFRAMA = 0, VAL_MAJORACAO_COFINS = 0, VAL_PIS_FPF = 0, VAL_COFINS_FPF = 0,
         VAL_SERVICO_COMANDER = 0, VAL_AFRMM = 0, VAL_ICMS_COMB_POBREZA = 0, VAL_FCP_ST = 0, VAL_ICMS_RETIDO = 0,
         VALOR_ICMSRET_ARECOLHER = 0, VAL_FCP_ST_ARECOLHER = 0, VAL_CREDITO_ICMS_SIMPLES_NAC = 0, VAL_CUSTO_MEDIO = 0;
  bool ParteTributaIPI = false;  // the part is taxed by IPI on sale
};

struct CustoItem {
  Centavos C = 0, CSemRetido = 0;  // the amounts, in hundredths
  bool Grava = false;              // whether the item's two cost fields are written
  double CustoMedio = 0, CustoSemRetido = 0;  // what they receive (currency units, unrounded)
};
CustoItem CalculaCustoMedio(const RegrasCusto &R, const RItemLista &I, const LinhaCusto &L);

// How the item's own PIS (or COFINS) moves its cost: -1 when the cost leaves it out (recoverable),
// +1 when the cost carries it (an import invoice that adds it), 0 when the cost ignores it. A later
// change of the item's PIS or COFINS (a header remainder, the import declaration's difference) moves
// the cost the same way, so the cost stays what it would have been with the changed value.
int SinalPisCofinsNoCusto(const RegrasCusto &R, bool Cofins);

// What is left of a header amount once its prorated parts are summed: to the cent, and 0 when
// nothing was prorated.
double Sobra(double Cabecalho, double Soma);

// A header amount's share for an item of value Valor over a total: to the even cent; no share when
// the total is 0 (a printed invoice may have none).
double Rateio(double Montante, double Valor, double Total);

}  // namespace consolidacao

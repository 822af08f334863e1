#pragma once
// The decisions taken while the first item pass fills an item's record: which informed values
// stand, the item's share of the goods, the buyer-paid freight in cents, the item's PIS or COFINS
// rate and the PIS or COFINS of its share of that freight. PIS and COFINS follow the same rules,
// each with its own columns, so each rule takes one of the two.

#include <QString>

#include "modules/stock/consolidation/ItemLista.h"

namespace consolidacao {

// Informed ICMS, ST and relieved ICMS of the item kept or cleared for the later passes to compute.
void MantemValoresInformados(RItemLista &Item, bool ConsideraICMSInformado, bool PAjustarDiferencas,
                             bool Nota_Devolvida);

// (Vlr_Total - Vlr_Desc) / (TOT_MERCADORIA - VALDESCONTO), discount in currency units; 0 when the
// net goods total is (within a millionth) zero, as a printed invoice may have it.
double ParticipacaoItem(double Vlr_Total, double Vlr_Desc, double TOT_MERCADORIA, double VALDESCONTO);

// The item's part of the header's buyer-paid freight (rounded, halves away from zero) and of its
// ICMS (cut), both in cents.
void RateiaFretePF(RItemLista &Item, double VAL_FRETE_PF, double VAL_ICMS_FRETE_PF);

struct EntradaAliquota {
  QString ModoPisCofins;        // "N": no PIS/COFINS
  double PctItem = 0;           // the item's PCT_PIS (PCT_COFINS)
  double PctImporta = 0;        // the part's PCT_PIS_IMPORTA (PCT_COFINS_IMPORTA)
  double PctRevenda = 0;        // the dealership's PCT_PIS (PCT_COFINS)
  double PctReferencia = 0;     // the NCM reference rate, 0 without one
  double BaseReferencia = 0;    // the NCM reference base percentage, 0 without one
  bool UsarBaseInformada = false;
  bool ConsideraInformado = false;  // consider-informed-PIS/COFINS
  bool PAjustarDiferencas = false;
  bool NotaImportada = false;       // the header's NOTA_PRODUTO_IMPORTADO = "S"
  QString Subtipo;                  // the transaction's subtype letter
};
struct Aliquota {
  double Importado = 0;  // dLcPisImportado (dLcCofinsImportado)
  double PctItem = 0;    // PctPISItem (PctCOFINSItem)
  double Base = 0;       // BasePIS (BaseCOFINS): the part's, or the reference base replacing it
};
// BaseParte is the part's base percentage.
Aliquota AliquotaPisCofins(const EntradaAliquota &E, double BaseParte);

struct EntradaFretePF {
  double ValorItem = 0;           // the item's VAL_TOTAL_NOTA_ITEM
  double TotMercadoria = 0;       // header TOT_MERCADORIA
  double FretePF = 0;             // header VAL_FRETE_PF
  bool CalculaPisCofins = false;  // PIS/COFINS mode "S"
  bool CalculaFretePF = false;    // freight-PF PIS/COFINS mode "S"
  bool ConsideraInformado = false;
  bool RateiaTudo = false;        // header RATEIO_PIS_COFINS_FPF_TUDO = "S"
  bool ExcluiICMS = false;        // ICMS left out of the PIS/COFINS base
  Centavos ICMSFretePF = 0;       // the item's Vlr_ICMS_FretePF
};
struct FretePFImposto {
  double Base = 0;
  double Valor = 0;
};
// BaseInformada is Vlr_Base_PIS (Vlr_Base_COFINS), the item's informed base amount; BaseParte the
// part's base percentage before the reference replaced it.
FretePFImposto PisCofinsFretePF(const EntradaFretePF &E, double BaseInformada, double Importado, double BaseParte,
                                double PctItem);

// Running values of the first item pass, kept for the later phases.
struct TotaisPrimeiraPassagem {
  Centavos FretePF = 0, ICMSFretePF = 0;
  double BasePisFretePF = 0;
  double ItensST = 0;            // goods of the ST items whose retained ICMS the header informs
  double ItensIPI = 0;           // goods of the items with IPI
  double ItensICMSProprio = 0;   // goods of the taxed items, when their own ICMS is informed
  double ItensSTARecolher = 0;   // goods of the items with ST to collect
  QString ICMSSTBruto = QStringLiteral("N");
};
struct OpcoesPrimeiraPassagem {
  bool UsarEstesVlrsICMSRet = false;
  bool UsarEstesVlrsICMSNormal = false;
  bool UsarEstesVlrsICMSOutros = false;
  bool UsarEstesVlrsICMSRetRecol = false;
  bool CreditoSimplesNacional = false;  // the header's VAL_CREDITO_ICMS_SIMPLES_NAC above zero
};
// Adds one appended item (ValorIPI: its VAL_IPI) to the running values.
void AcumulaItem(TotaisPrimeiraPassagem &T, const OpcoesPrimeiraPassagem &Op, const RItemLista &Item, double ValorIPI);

// The rebate of an item from its part group's rate, in double precision like the columns that
// keep it: in single precision the base was not the item's value (45.90 was kept as 45.9000015,
// and from 131,072.00 on the cents themselves went wrong: 1,234,567.89 as 1,234,567.875).
struct Rebate {
  double Valor = 0;  // VAL_REBATE
  double Base = 0;   // VAL_BASE_REBATE
  double Pct = 0;    // VAL_PER_REBATE
};
Rebate CalculaRebate(double ValorItem, double PerRebate);

}  // namespace consolidacao

#pragma once
// The ICMS a supplier retained by substitution, turned item by item into a base and a value of
// ICMS to refund when the caller asks for it; the retained values then leave the item rows.

#include "modules/stock/consolidation/ItemLista.h"

namespace consolidacao {

// The header and dealership values the refund reads.
struct ContextoRessarcimento {
  double VAL_ICMS_RETIDO = 0;
  double VAL_BASE_ICM_RETIDO = 0;
  bool BaseICMSRetidoBruto = false;  // BASE_ICMS_RETIDO_BRUTO
  bool RegimeEspecialST = false;     // REGIME_ESPECIAL_ST
  bool NaoTiraICMSFretePF = false;   // NAOTIRA_ICMS_FRETEPF_ICMRET
  bool Soma_FretePF_ICMRet = false;
};

// The columns of a stored item row the refund writes, as they stand before it.
struct LinhaRessarcimento {
  double BASE_ICMSRET_ARESSARCIR = 0;
  double VALOR_ICMSRET_ARESSARCIR = 0;
  double VAL_BASE_ICM_RETIDO = 0;
  double VAL_ICMS_RETIDO = 0;
  double ALIQ_ICMS_RETIDO = 0;
  double DESCONTO_ICMS_RETIDO = 0;
};

struct TotaisRessarcimento {
  double Base = 0;
  double Valor = 0;
};

// One row and its list item: the refund base (for a taxed item with the header's retained value
// above zero) and value (from that base, when the header's retained base is above zero too), the
// retained values cleared.
void RessarceItem(const ContextoRessarcimento &C, const RItemLista &Item, LinhaRessarcimento &Linha,
                  TotaisRessarcimento &Totais);

}  // namespace consolidacao

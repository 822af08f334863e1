#include "modules/stock/consolidation/RessarcimentoST.h"

#include "common/zynutils/Numeros.h"
#include "platform/data/ValueText.h"

namespace consolidacao {

void RessarceItem(const ContextoRessarcimento &C, const RItemLista &I, LinhaRessarcimento &L,
                  TotaisRessarcimento &T) {
  const auto par = [](double v) { return ZynUtils::ArredondaParaPar(-2, v); };
  // Each step is written to the row's two-decimal column and the next one reads it back from
  // there: a reduced base of 55.5555 % over 100.00 is 55.56 from the first step on, and the
  // refund value and the totals are taken from what the row holds.
  const auto coluna = [](double v) {
    const auto c = data::valuetext::ScaleDouble(v, 2);
    return c ? double(*c) / 100 : v;
  };
  // The row holds what this run refunds and nothing else: a base and value an earlier run wrote
  // (an item no longer under substitution, a header no longer retaining) would stay on the row
  // outside the refund totals of the header, and a value taken from such a base refunded ICMS
  // nobody retained (1000.00 left from before gave 60.00; no base at all, minus the item's own
  // ICMS).
  L.BASE_ICMSRET_ARESSARCIR = L.VALOR_ICMSRET_ARESSARCIR = 0;
  const bool retido = C.VAL_ICMS_RETIDO > 0 && I.Tributado;
  if (retido) {
    // The retained ICMS is reduced by the ST base percentage, or by the own-ICMS one when there is
    // none (as the item tax pass takes it); the refund mirrors it, so the item's value is not cut
    // by both: 45.90 under 50 % and a third would give 7.65 of base instead of 15.30.
    double base = I.PctBaseICMSRetido > 0 ? I.Vlr_Total : I.BaseICMS / 100 * I.Vlr_Total;
    if (!C.BaseICMSRetidoBruto && !I.CalcularICMSSTBruto) base -= EmReais(I.Vlr_Desc);
    base = coluna(base);
    base = coluna(base + EmReais(I.Vlr_Frete + I.Vlr_Embalagem + I.Vlr_Seguro + I.Vlr_Encargos));
    // The buyer-paid freight itself enters the base, as in the retained ICMS the refund mirrors;
    // its ICMS is what the value may give up below, not part of a base.
    if (C.Soma_FretePF_ICMRet) base = coluna(base + EmReais(I.Vlr_FretePF));
    if (I.PctBaseICMSRetido > 0) base = coluna(par(base * I.PctBaseICMSRetido / 100));
    base = coluna(base + I.Vlr_IPI);
    if (I.PctMargemLucroItem > 0) base = coluna(par(base + base * I.PctMargemLucroItem / 100));
    L.BASE_ICMSRET_ARESSARCIR = base;
    T.Base += base;
  }
  if (retido && C.VAL_BASE_ICM_RETIDO > 0) {
    double valor = coluna(par(coluna(L.BASE_ICMSRET_ARESSARCIR) * I.PctICMSRet / 100 - EmReais(I.Vlr_ICMS)));
    valor = coluna(valor - EmReais(I.Vlr_ICMFreteSeg));
    if (C.NaoTiraICMSFretePF && C.Soma_FretePF_ICMRet) valor = coluna(valor - EmReais(I.Vlr_ICMS_FretePF));
    L.VALOR_ICMSRET_ARESSARCIR = valor;
    T.Valor += valor;
  }
  L.VAL_BASE_ICM_RETIDO = L.VAL_ICMS_RETIDO = L.ALIQ_ICMS_RETIDO = 0;
  if (C.RegimeEspecialST) L.DESCONTO_ICMS_RETIDO = L.VALOR_ICMSRET_ARESSARCIR;
}

}  // namespace consolidacao

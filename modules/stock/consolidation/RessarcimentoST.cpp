#include "modules/stock/consolidation/RessarcimentoST.h"

#include "common/zynutils/Numeros.h"

namespace consolidacao {

void RessarceItem(const ContextoRessarcimento &C, const RItemLista &I, LinhaRessarcimento &L,
                  TotaisRessarcimento &T) {
  const auto par = [](double v) { return ZynUtils::ArredondaParaPar(-2, v); };
  if (C.VAL_ICMS_RETIDO > 0 && I.Tributado) {
    double base = I.BaseICMS / 100 * I.Vlr_Total;
    if (!C.BaseICMSRetidoBruto && !I.CalcularICMSSTBruto) base -= EmReais(I.Vlr_Desc);
    base += EmReais(I.Vlr_Frete + I.Vlr_Embalagem + I.Vlr_Seguro + I.Vlr_Encargos);
    if (C.Soma_FretePF_ICMRet) base += EmReais(I.Vlr_ICMS_FretePF);
    if (I.PctBaseICMSRetido > 0) base = par(base * I.PctBaseICMSRetido / 100);
    base += I.Vlr_IPI;
    if (I.PctMargemLucroItem > 0) base = par(base + base * I.PctMargemLucroItem / 100);
    L.BASE_ICMSRET_ARESSARCIR = base;
    T.Base += base;
  }
  if (C.VAL_BASE_ICM_RETIDO > 0 && I.Tributado) {
    double valor = par(L.BASE_ICMSRET_ARESSARCIR * I.PctICMSRet / 100 - EmReais(I.Vlr_ICMS));
    valor -= EmReais(I.Vlr_ICMFreteSeg);
    if (C.NaoTiraICMSFretePF && C.Soma_FretePF_ICMRet) valor -= EmReais(I.Vlr_ICMS_FretePF);
    L.VALOR_ICMSRET_ARESSARCIR = valor;
    T.Valor += valor;
  }
  L.VAL_BASE_ICM_RETIDO = L.VAL_ICMS_RETIDO = L.ALIQ_ICMS_RETIDO = 0;
  if (C.RegimeEspecialST) L.DESCONTO_ICMS_RETIDO = L.VALOR_ICMSRET_ARESSARCIR;
}

}  // namespace consolidacao

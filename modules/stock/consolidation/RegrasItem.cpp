#include "modules/stock/consolidation/RegrasItem.h"

#include <cmath>

#include "common/zynutils/Numeros.h"

namespace consolidacao {

void MantemValoresInformados(RItemLista &I, bool ConsideraICMSInformado, bool PAjustarDiferencas,
                             bool Nota_Devolvida) {
  const bool informados = ConsideraICMSInformado || !PAjustarDiferencas;
  if (!(informados || (I.CalcBCICMSCargaTrib && Nota_Devolvida))) {
    I.Vlr_Base_ICMS = 0;
    I.Vlr_ICMS = 0;
    I.Vlr_ICMSDiferido = 0;
  }
  if (!informados) {
    I.Vlr_Base_ICMS_RT = 0;
    I.Vlr_ICMS_RT = 0;
    I.Aliq_ICMS_RT = 0;
    I.Vlr_ICMS_Desonerado = 0;
  }
}

double ParticipacaoItem(double Vlr_Total, double Vlr_Desc, double TOT_MERCADORIA, double VALDESCONTO) {
  const double liquido = TOT_MERCADORIA - VALDESCONTO;
  return std::fabs(liquido) <= 0.000001 ? 0 : (Vlr_Total - Vlr_Desc) / liquido;
}

void RateiaFretePF(RItemLista &I, double VAL_FRETE_PF, double VAL_ICMS_FRETE_PF) {
  I.Vlr_FretePF = ZynUtils::ArredondaSimples(0, VAL_FRETE_PF * I.Pct_Item * 100);
  // The fraction of a cent is cut, not the binary noise of the product: 1.15 x 100 comes out as
  // 114.99999999999999, and cutting that would lose a whole cent.
  I.Vlr_ICMS_FretePF = std::trunc(ZynUtils::ArredondaSimples(-6, VAL_ICMS_FRETE_PF * I.Pct_Item * 100));
}

Aliquota AliquotaPisCofins(const EntradaAliquota &E, double BaseParte) {
  Aliquota a;
  a.Base = BaseParte;
  if (E.ModoPisCofins == u"N") return a;
  const bool devolucao = E.Subtipo == u"D";
  if (E.PctItem > 0 && (E.UsarBaseInformada || E.ConsideraInformado || !E.PAjustarDiferencas)) {
    a.Importado = E.PctImporta;
    a.PctItem = E.PctItem;
  } else if (E.PctImporta > 0 && (E.NotaImportada || devolucao)) {
    a.Importado = a.PctItem = devolucao ? E.PctItem : E.PctImporta;
  } else {
    a.PctItem = E.PctRevenda;
    if (!devolucao) {
      if (E.PctReferencia > 0) a.PctItem = E.PctReferencia;
      if (E.BaseReferencia > 0) a.Base = E.BaseReferencia;
    }
  }
  return a;
}

FretePFImposto PisCofinsFretePF(const EntradaFretePF &E, double BaseInformada, double Importado, double BaseParte,
                                double PctItem) {
  FretePFImposto r;
  // A goods total of 0 (a printed invoice) gives the freight no share.
  if (!(E.FretePF > 0) || !E.CalculaPisCofins || !E.CalculaFretePF || E.TotMercadoria == 0) return r;
  const double parte = E.ValorItem / E.TotMercadoria * E.FretePF;
  const auto valor = [&] { r.Valor = ZynUtils::Arredonda(-2, PctItem / 100 * r.Base); };
  if (E.ConsideraInformado) {
    // The informed base is an amount, not a percentage: the freight carries it in the proportion
    // the freight bears to the goods (an item whose whole value is its base gets its freight
    // share). Taken as a percentage, an item of 250.00 put a base of 25.00 on 10.00 of freight.
    if (BaseInformada > 0) {
      r.Base = ZynUtils::Arredonda(-2, E.FretePF * BaseInformada / E.TotMercadoria);
      valor();
    }
    return r;
  }
  const double p = Importado > 0 ? Importado : BaseParte;
  if (p > 0)
    r.Base = ZynUtils::Arredonda(-2, parte * p / 100);
  else if (E.RateiaTudo)
    r.Base = ZynUtils::Arredonda(-2, parte);
  else
    return r;
  if (E.ExcluiICMS) r.Base -= ZynUtils::Arredonda(-2, EmReais(E.ICMSFretePF));
  valor();
  return r;
}

void AcumulaItem(TotaisPrimeiraPassagem &T, const OpcoesPrimeiraPassagem &Op, const RItemLista &I, double ValorIPI) {
  T.FretePF += I.Vlr_FretePF;
  T.ICMSFretePF += I.Vlr_ICMS_FretePF;
  T.BasePisFretePF += I.Base_PIS_FPF;
  if (I.ICMSRet_por_Subst && Op.UsarEstesVlrsICMSRet &&
      (!I.TemICMSRetARecolher || I.Vlr_Base_ICMS_RT_IMPORTADO_NFE > 0))
    T.ItensST += I.Vlr_Total;
  if (ValorIPI != 0) T.ItensIPI += I.Vlr_Total;
  if (I.OperFiscal == 1 && (Op.CreditoSimplesNacional || Op.UsarEstesVlrsICMSNormal || Op.UsarEstesVlrsICMSOutros))
    T.ItensICMSProprio += I.Vlr_Total;
  if ((I.TemICMSRetARecolher && I.Vlr_Base_ICMS_RT_IMPORTADO_NFE == 0) || Op.UsarEstesVlrsICMSRetRecol)
    T.ItensSTARecolher += I.Vlr_Total;
  if (I.CalcularICMSSTBruto) T.ICMSSTBruto = QStringLiteral("S");
}

Rebate CalculaRebate(double ValorItem, double PerRebate) {
  return {ValorItem * PerRebate / 100.0, ValorItem, PerRebate};
}

}  // namespace consolidacao

#pragma once
// The record of one incoming-invoice item while the invoice is consolidated, one per item in the
// order of the items, and the choice of the item that takes a remainder.
//
// Amounts are in currency units, except those the consolidation holds in hundredths (cents) so
// that every remainder of a proration lands on one item: from the first item pass on Vlr_Desc,
// Vlr_Frete, Vlr_Seguro, Vlr_Encargos, Vlr_Embalagem, Vlr_FretePF, Vlr_ICMS_FretePF and Vlr_FSE;
// from the item tax pass on also Vlr_ICMS, Vlr_PIS and Vlr_COFINS. The second item pass writes
// them back in currency units (EmReais).

#include <QString>
#include <cstddef>
#include <vector>

namespace consolidacao {

// Hundredths of the currency unit, apart by name from currency units.
using Centavos = double;
inline Centavos EmCentavos(double Reais) { return Reais * 100; }
inline double EmReais(Centavos Valor) { return Valor / 100; }

struct RItemLista {
  int OrdemItem = 0;
  int CodigoItem = 0;
  int CodigoItemAtual = 0;
  int OperFiscal = 0;
  int CodTributacao = 0;
  double Vlr_FSE = 0;
  double BaseICMS = 0;
  double BasePIS = 0;
  double BaseCOFINS = 0;
  double PctDesc = 0;
  double AliqICMS = 0;
  double AliqICMSDiferimento = 0;
  double PctICMSRet = 0;
  double Vlr_Unit = 0;
  double Qtde = 0;
  double Pct_Item = 0;
  double Vlr_Total = 0;
  double Vlr_Base_ICMS = 0;
  double Vlr_ICMS = 0;
  double Vlr_ICMSDiferido = 0;
  double Base_ICMS_FSE = 0;
  double Vlr_IPI = 0;
  double Vlr_Base_PIS = 0;
  double Vlr_Base_COFINS = 0;
  double Vlr_PIS = 0;
  double Vlr_COFINS = 0;
  double Vlr_Desc = 0;
  double Vlr_Frete = 0;
  double Vlr_Seguro = 0;
  double Vlr_Encargos = 0;
  double Vlr_FretePF = 0;
  double Vlr_ICMS_FretePF = 0;
  double Vlr_Isento = 0;
  double Vlr_Outros = 0;
  double Vlr_ICMFreteSeg = 0;
  double Vlr_Embalagem = 0;
  double Base_ICMS_Aux_Outros = 0;
  double VlrBase_ICMS_Aux_Outros = 0;
  double Valor_ICMS_Aux_Outros = 0;
  double Aliq_ICMS_Aux_Outros = 0;
  // The aux-outros as informed, before any run added to them: what the next run starts from.
  double Base_ICMS_Aux_Outros_Inf = 0;
  double Valor_ICMS_Aux_Outros_Inf = 0;
  double Aliq_ICMS_Aux_Outros_Inf = 0;
  double Diferenca_ICMS_Reduzido = 0;
  double Base_PISOutros = 0;
  double Base_COFINSOutros = 0;
  double Vlr_PISOutros = 0;
  double Vlr_COFINSOutros = 0;
  double PctMargemLucroItem = 0;
  double Vlr_Base_ICMS_RT = 0;
  double Vlr_Base_ICMS_RT_IMPORTADO_NFE = 0;
  double Vlr_ICMS_RT = 0;
  double Aliq_ICMS_RT = 0;
  double BaseICMSFSEE = 0;
  double ValICMSFSEE = 0;
  double ValICMSDiferidoFSEE = 0;
  double ValIsentoFSEE = 0;
  double ValOutrosFSEE = 0;
  double ValDiferICMSReduzFSEE = 0;
  double dLcPisImportado = 0;
  double dLcCofinsImportado = 0;
  double PctBaseICMSRetido = 0;
  double PctPISItem = 0;
  double PctCOFINSItem = 0;
  double vlr_base_ICMSRET_ARecol = 0;
  double vlr_ICMSRET_ARecol = 0;
  double Vlr_ICMS_Desonerado = 0;
  double Val_BCFCPST = 0;
  double Aliq_FCPST = 0;
  double Vlr_FCPST = 0;
  double ValBCFCP = 0;
  double AliqICMSCombPobre = 0;
  double ValICMSCombPobreza = 0;
  double Vlr_ICMS_RT_IMPORTADO_NFE = 0;
  double BaseCBSIBS = 0;
  double ValIBSMunicipal = 0;
  double ValIBSEstadual = 0;
  double ValCBS = 0;
  double ValIBSIsento = 0;
  double ValCBSIsento = 0;
  double BaseIS = 0;
  double ValsIS = 0;
  double ValDifCBS = 0;
  double ValDifIBSEstadual = 0;
  double ValDifIBSMunicipal = 0;
  double ValTribIbsUfReg = 0;
  double ValTribIbsMunReg = 0;
  double ValTribCbsReg = 0;
  double ValTribIbsUfGov = 0;
  double ValTribIbsMunGov = 0;
  double ValTribCbsGov = 0;
  double ValVItemRefTrib = 0;
  double ValIBS = 0;
  bool CalcBCICMSCargaTrib = false;
  bool CalculaSTCargaTrib = false;
  bool Tributado = false;
  bool Substituicao = false;
  bool ICMSRet_por_Subst = false;
  bool SomaICMSRet = false;
  bool TemICMSRetARecolher = false;
  bool CalculaICMSNaogravaNaNF = false;
  bool CalcularICMSSTBruto = false;
  bool GravarICMSOperProp = false;
  QString ArredICMS;
  QString CodigoPublico;
  QString SomaICMSRetTotalNota;
  QString ReduzIPICom_BaseICMSTST;
  QString PosicaoFiscal;
  QString Calcula_icms_antecipado;
  double Base_icms_antecipado = 0;
  double Aliq_icms_antecipado_nf_origem = 0;
  double Aliq_icms_antecipado_interna = 0;
  double Val_icms_antecipado = 0;
  double Imposto_importacao = 0;
  double Val_peso_liquido = 0;
  double Val_txsiscomex = 0;
  double Val_desp_aduaneira = 0;
  double Val_afrmm = 0;
  double Val_majoracao_cofins = 0;
  double Val_BCFCP_OUTROS = 0;
  double Val_FCP_OUTROS = 0;
  double Base_PIS_FPF = 0;
  double VAL_PIS_FPF = 0;
  double Base_COFINS_FPF = 0;
  double VAL_COFINS_FPF = 0;
  double Val_BCFCPSTARECOLHER = 0;
  double Vlr_FCPSTARECOLHER = 0;
  double ALIQ_FCPSTARECOLHER = 0;
  double Val_Credito_ICMS_Simples_Nac = 0;
};

using ListaItens = std::vector<RItemLista>;

// The nineteen tax-reform values of an item, in the order the header is compared with them.
inline constexpr double RItemLista::*CamposReforma[19] = {
    &RItemLista::ValTribIbsUfReg,  &RItemLista::ValTribIbsMunReg,   &RItemLista::ValTribCbsReg,
    &RItemLista::ValTribIbsUfGov,  &RItemLista::ValTribIbsMunGov,   &RItemLista::ValTribCbsGov,
    &RItemLista::ValIBS,           &RItemLista::ValVItemRefTrib,    &RItemLista::ValDifCBS,
    &RItemLista::ValDifIBSEstadual, &RItemLista::ValDifIBSMunicipal, &RItemLista::BaseCBSIBS,
    &RItemLista::ValIBSMunicipal,  &RItemLista::ValIBSEstadual,     &RItemLista::ValCBS,
    &RItemLista::ValIBSIsento,     &RItemLista::ValCBSIsento,       &RItemLista::BaseIS,
    &RItemLista::ValsIS};

// Sums over the item list that the adjustment phases balance against the header.
struct TotaisLista {
  double Desconto = 0;                // the items' discounts in currency units, each rounded to cents
  Centavos DescontoCentavos = 0;      // the same in hundredths
  double CreditoSimplesNacional = 0;  // grows with the credit difference placed on an item
  double ICMSDesonerado = 0;
  Centavos Frete = 0, Seguro = 0, Embalagem = 0, Encargos = 0;
  double Reforma[19] = {};            // by CamposReforma
};

// Position of the item with the largest value of Campo: a later item replaces the one held only
// when strictly larger, so the first of equal items wins; the first item (0) when none is above
// zero or the list is empty.
template <typename T>
std::size_t IndiceMaiorItem(const ListaItens &Lista, T RItemLista::*Campo) {
  std::size_t maior = 0;
  T valorMaior = 0;
  for (std::size_t i = 0; i < Lista.size(); ++i)
    if (Lista[i].*Campo > valorMaior) {
      maior = i;
      valorMaior = Lista[i].*Campo;
    }
  return maior;
}

// The record of a stored item row: the first of the list, in list order, with its order and stock
// item; none when the row has no record.
inline RItemLista *BuscaItem(ListaItens &Lista, int Ordem, int ItemEstoque) {
  for (RItemLista &i : Lista)
    if (i.OrdemItem == Ordem && i.CodigoItem == ItemEstoque) return &i;
  return nullptr;
}

}  // namespace consolidacao

// The end of the consolidation of an incoming invoice: the second item pass, which writes the
// settled values of the item list back to the stored items with their PIS/COFINS and cost, and the
// header totals and rounding remainders that follow from the items.

#include <algorithm>
#include <cmath>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "modules/stock/consolidation/AjusteDiferencas.h"
#include "modules/stock/consolidation/CamposNota.h"
#include "modules/stock/consolidation/Consolidacao.h"
#include "modules/stock/consolidation/Consulta.h"
#include "modules/stock/consolidation/ConsultasImpostosModulo.h"
#include "modules/tax/CodigosFiscais.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/FloatFormat.h"

namespace consolidacao {

namespace {

double Par(double v) { return ZynUtils::ArredondaParaPar(-2, v); }
double Simples(double v) { return ZynUtils::ArredondaSimples(-2, v); }
double Arred(double v) { return ZynUtils::Arredonda(-2, v); }

void Grava(data::ClientDataSet &d, const char *Coluna, const QVariant &Valor) {
  d.SetFieldValues(QLatin1String(Coluna), Valor);
}
bool TemCampo(data::ClientDataSet &d, const char *Coluna) { return d.FindField(QLatin1String(Coluna)) != nullptr; }
double FD(data::ClientDataSet &d, const char *Coluna) { return TemCampo(d, Coluna) ? F(d, Coluna) : 0; }

// The retention percentages of a fiscal classification; a classification that is not made of
// digits alone names none.
void BuscaPctRetencaoPisCofins(const TModuloConsolidacao &s, const QString &Classificacao, double &PctPis,
                               double &PctCofins) {
  PctPis = PctCofins = 0;
  const QString c = Classificacao.trimmed();
  if (c.isEmpty() || !std::all_of(c.cbegin(), c.cend(), [](QChar x) { return x.isDigit(); })) return;
  const Consulta r(s.sdsConsultaLoc1,
                   QStringLiteral("SELECT PCT_RETENCAO_PIS, PCT_RETENCAO_COFINS FROM PEC_CLASS_FISCAL WHERE "
                                  "CLASSIFICACAO = :CLASSIFICACAO"),
                   {{"CLASSIFICACAO", c}});
  PctPis = r.F("PCT_RETENCAO_PIS");
  PctCofins = r.F("PCT_RETENCAO_COFINS");
}

bool TemValoresPisCofinsInformados(data::ClientDataSet &DI) {
  double soma = 0;
  for (DI.First(); !DI.Eof(); DI.Next())
    soma += FD(DI, "VAL_BASE_PIS_COFINS") + FD(DI, "VAL_PIS") + FD(DI, "VAL_COFINS");
  DI.First();
  return std::fabs(soma) > 0.001;
}

QString Formata(double v) { return FormataMensagem(QStringLiteral("###,##0.00"), v); }

}  // namespace

void RateiaICMSRetidoPF(const TContextoUnidade &Ctx, data::ClientDataSet &Nota, data::ClientDataSet &Itens,
                        double Total);

// --- second item pass -------------------------------------------------------------------------

void TConsolidacao::SegundaPassagem(data::ClientDataSet &DI) {
  somas2_ = {};
  ultimoCusto_ = {};
  custos_.clear();
  data::ClientDataSet &it = s_.cdsItens;
  AbreDaNota(ctx_, it, s_.cdsNota);
  it.Open();
  if (DI.Active()) DI.First();
  creditoNosItens_ = false;
  for (it.First(); !it.Eof(); it.Next())
    if (std::fabs(F(it, "VAL_CREDITO_ICMS_SIMPLES_NAC")) > 0.001) creditoNosItens_ = true;
  for (it.First(); !it.Eof(); it.Next()) {
    RItemLista *r = BuscaItem(itens_, I(it, "ORDEM"), I(it, "ITEM_ESTOQUE"));
    if (!r) continue;
    it.Edit();
    EscreveItem(*r, DI);
    it.Post();
  }
}

void TConsolidacao::EscreveItem(RItemLista &r, data::ClientDataSet &DI) {
  ICMSDoItem(r);
  CopiaValoresDoItem(r);
  FCPSTARecolherDoItem(r);
  MovimentoImpostosDoItem(r);
  PisCofinsDoItem(r);
  Conferencia();
  RateiaCabecalhoNoItem(r);
  ICMSInformadoDaImportacao(r);
  CreditoSimplesNacionalDoItem(r);
  if (!PisCofinsDaDeclaracao(r, DI) && p_.UsarEstesVlrsPisCofins) PisCofinsInformados(r);
  CustoDoItem(r);
  ValoresFinaisDoItem(r);
}

// Writes the item's ICMS: the import's own, the ICMS of the own operation, the auxiliary other
// ICMS, or the ICMS the tax pass settled; with the item's PIS and COFINS rates.
void TConsolidacao::ICMSDoItem(RItemLista &r) {
  data::ClientDataSet &it = s_.cdsItens;
  const TValoresCabecalho &h = cfg_.Cabecalho;
  const bool importada = h.Marcado("NOTA_PRODUTO_IMPORTADO");

  Grava(it, "VAL_ICMS", 0.0);
  Grava(it, "BASE_ICMS", 0.0);
  Grava(it, "ALIQUOTA_ICMS", 0.0);
  Grava(it, "PCT_PIS", r.PctPISItem);
  Grava(it, "PCT_COFINS", r.PctCOFINSItem);
  const auto zeraAuxOutros = [&] {
    for (const char *c : {"BASE_ICMS_AUX_OUTROS", "VALOR_ICMS_AUX_OUTROS", "ALIQ_ICMS_AUX_OUTROS"}) Grava(it, c, 0.0);
  };
  if (importada) {
    Grava(it, "BASE_ICMS", r.Vlr_Base_ICMS);
    Grava(it, "VAL_ICMS", EmReais(r.Vlr_ICMS));
    Grava(it, "ALIQUOTA_ICMS", r.AliqICMS);
    zeraAuxOutros();
  } else if (r.Valor_ICMS_Aux_Outros != 0 && icmsOperProp_) {
    // The ICMS of the own operation is written as the item's ICMS.
    Grava(it, "BASE_ICMS", r.VlrBase_ICMS_Aux_Outros);
    Grava(it, "VAL_ICMS", r.Valor_ICMS_Aux_Outros);
    Grava(it, "ALIQUOTA_ICMS", r.Aliq_ICMS_Aux_Outros);
    r.Vlr_Outros -= h.Marcado("SOMA_IPI_BASE_ICMS") && r.Calcula_icms_antecipado != u"S"
                        ? r.VlrBase_ICMS_Aux_Outros - r.Vlr_IPI
                        : r.VlrBase_ICMS_Aux_Outros;
    zeraAuxOutros();
  } else if (r.Valor_ICMS_Aux_Outros != 0) {
    Grava(it, "BASE_ICMS_AUX_OUTROS", r.VlrBase_ICMS_Aux_Outros);
    Grava(it, "VALOR_ICMS_AUX_OUTROS", r.Valor_ICMS_Aux_Outros);
    Grava(it, "ALIQ_ICMS_AUX_OUTROS", r.Aliq_ICMS_Aux_Outros);
    Grava(it, "ALIQUOTA_ICMS", r.Base_ICMS_FSE != 0 ? r.AliqICMS : 0.0);
  } else {
    Grava(it, "BASE_ICMS", r.Vlr_Base_ICMS);
    Grava(it, "ALIQUOTA_ICMS", r.Vlr_Base_ICMS != 0 ? r.AliqICMS : 0.0);
    Grava(it, "VAL_ICMS", EmReais(r.Vlr_ICMS));
    Grava(it, "DIFERENCA_ICMS_REDUZIDO", r.Diferenca_ICMS_Reduzido);
    zeraAuxOutros();
  }
}

// Copies the settled values of the record to the item (amounts in cents back to currency units),
// with no negative base, and the retained ICMS and the ST to collect.
void TConsolidacao::CopiaValoresDoItem(RItemLista &r) {
  data::ClientDataSet &it = s_.cdsItens;
  const bool devolucao = cfg_.Subtipo == u"D";
  if (std::isnan(r.Vlr_FretePF)) r.Vlr_FretePF = 0;
  if (std::isnan(r.Vlr_ICMS_FretePF)) r.Vlr_ICMS_FretePF = 0;
  Grava(it, "VAL_ICMS_DIFERIDO", Par(r.Vlr_ICMSDiferido));
  Grava(it, "ALIQUOTA_DIFERENCA_ICMS", r.AliqICMSDiferimento);
  Grava(it, "VAL_ISENTO", Par(r.Vlr_Isento));
  Grava(it, "VAL_OUTROS", Par(r.Vlr_Outros));
  if (!devolucao) {
    Grava(it, "VAL_PIS", EmReais(r.Vlr_PIS));
    Grava(it, "VAL_COFINS", EmReais(r.Vlr_COFINS));
    Grava(it, "BASE_PIS", r.Vlr_Base_PIS);
    Grava(it, "BASE_COFINS", r.Vlr_Base_COFINS);
  }
  Grava(it, "VAL_FRETE", EmReais(r.Vlr_Frete));
  Grava(it, "VAL_ICMS_FRETE_SEGURO", r.ValICMSFSEE > 0 ? r.ValICMSFSEE : EmReais(r.Vlr_ICMFreteSeg));
  Grava(it, "BASE_ICMS_FSEE", r.BaseICMSFSEE);
  Grava(it, "VAL_ISENTO_FSEE", r.ValIsentoFSEE);
  Grava(it, "VAL_OUTROS_FSEE", r.ValOutrosFSEE);
  Grava(it, "DIFER_ICMS_REDUZ_FSEE", r.ValDiferICMSReduzFSEE);
  Grava(it, "VAL_ICMS_DIFERIDO_FSEE", r.ValICMSDiferidoFSEE);
  Grava(it, "VAL_SEGURO", EmReais(r.Vlr_Seguro));
  Grava(it, "VAL_ENCARGOS_FINANCEIROS", EmReais(r.Vlr_Encargos));
  Grava(it, "VAL_FRETE_PF", EmReais(r.Vlr_FretePF));
  Grava(it, "VAL_ICMS_FRETE_PF", EmReais(r.Vlr_ICMS_FretePF));
  Grava(it, "VAL_EMBALAGEM", EmReais(r.Vlr_Embalagem));
  Grava(it, "VAL_DESCONTO", EmReais(r.Vlr_Desc));
  Grava(it, "VAL_ICMS_COMO_DESCONTO", r.Vlr_ICMS_Desonerado);
  Grava(it, "CODTRIBUTACAO_ITEM", r.CodTributacao);
  Grava(it, "BASE_PIS_OUTROS", r.Base_PISOutros);
  Grava(it, "BASE_COFINS_OUTROS", r.Base_COFINSOutros);
  Grava(it, "VAL_PIS_OUTROS", EmReais(r.Vlr_PISOutros));
  Grava(it, "VAL_COFINS_OUTROS", EmReais(r.Vlr_COFINSOutros));

  for (const char *c : {"BASE_ICMS", "BASE_PIS", "BASE_COFINS"})
    if (F(it, c) < 0) Grava(it, c, 0.0);
  Grava(it, "VAL_BASE_ICM_RETIDO", r.Vlr_Base_ICMS_RT);
  Grava(it, "VAL_ICMS_RETIDO", r.Vlr_ICMS_RT);
  if (cfg_.Cabecalho.Marcado("REGIME_ESPECIAL_ST")) Grava(it, "DESCONTO_ICMS_RETIDO", r.Vlr_ICMS_RT);
  Grava(it, "BASE_ICMSRET_ARECOLHER", r.vlr_base_ICMSRET_ARecol);
  Grava(it, "VALOR_ICMSRET_ARECOLHER", r.vlr_ICMSRET_ARecol);
}

// FCP-ST to collect, by the CFOP and the supplier's state, and the item's poverty-fund values.
void TConsolidacao::FCPSTARecolherDoItem(const RItemLista &r) {
  data::ClientDataSet &it = s_.cdsItens;
  const std::pair<int, QString> cfopUF{I(it, "CODFISCAL_OPERACAO"), cfg_.Cabecalho.Texto("UF_CLIENTE")};
  auto guardada = fcpARecolher_.find(cfopUF);
  if (guardada == fcpARecolher_.end())
    guardada = fcpARecolher_
                   .emplace(cfopUF, BuscaAliquotaFCPSTARecolher(ctx_, ctx_.Contexto().Empresa(),
                                                                ctx_.Contexto().Revenda(), cfopUF.first, cfopUF.second))
                   .first;
  const double fcp = guardada->second;
  Grava(it, "ALIQ_FCP_ST_ARECOLHER", fcp);
  const double baseARecolher = F(it, "BASE_ICMSRET_ARECOLHER");
  if (fcp > 0 && baseARecolher > 0 && Sim(it, "TEM_ICMSRET_ARECOLHER")) {
    Grava(it, "VAL_BCFCP_ST_ARECOLHER", baseARecolher);
    Grava(it, "VAL_FCP_ST_ARECOLHER", Arred(baseARecolher * fcp / 100));
  } else {
    for (const char *c : {"VAL_BCFCP_ST_ARECOLHER", "VAL_FCP_ST_ARECOLHER", "ALIQ_FCP_ST_ARECOLHER"}) Grava(it, c, 0.0);
  }
  Grava(it, "VAL_BC_FCP", r.ValBCFCP);
  Grava(it, "ALIQ_ICMS_COMB_POBRE", r.AliqICMSCombPobre);
  Grava(it, "VAL_ICMS_COMB_POBREZA", r.ValICMSCombPobreza);
  Grava(it, "VAL_BCFCP_ST", r.Val_BCFCPST);
  Grava(it, "ALIQ_FCP_ST", r.Aliq_FCPST);
  Grava(it, "VAL_FCP_ST", r.Vlr_FCPST);
}

// The item's movement-tax row, when it has one: copied, never created here. Most items have
// none, and asking costs far less than opening the dataset.
void TConsolidacao::MovimentoImpostosDoItem(const RItemLista &r) {
  if (!LinhaMovimentoImpostos(ctx_, s_, r.OrdemItem).Existe()) return;
  data::ClientDataSet &m = s_.cdsMovtoImpostos;
  AbreDaNota(ctx_, m, s_.cdsNota);
  m.ParamByName(QStringLiteral("OrdemItem")).SetAsInteger(r.OrdemItem);
  m.Open();
  if (!m.IsEmpty()) {
    m.First();
    m.Edit();
    for (int k = 0; k < 19; ++k) {
      const char *coluna = ColunasReforma[k].Coluna;
      if (qstrcmp(coluna, "VAL_VNFTOT_REF_TRIB") == 0) coluna = "VAL_VITEM_REF_TRIB";
      Grava(m, coluna, r.*CamposReforma[k]);
    }
    m.Post();
  }
  m.Close();
}

// Header amounts that only the header carries, prorated by the goods or the IPI items: customs
// expenses, service, AFRMM, SUFRAMA and the IPI base; the import duty summed.
void TConsolidacao::RateiaCabecalhoNoItem(const RItemLista &r) {
  data::ClientDataSet &it = s_.cdsItens;
  const TValoresCabecalho &h = cfg_.Cabecalho;
  const bool importada = h.Marcado("NOTA_PRODUTO_IMPORTADO");
  const double T = h.Valor("TOT_MERCADORIA");
  const double Tipi = totaisItens_.ItensIPI;
  const auto rateia = [&](const char *Coluna, double Cabecalho, double Total, double &Soma) {
    if (Cabecalho > 0) {
      Grava(it, Coluna, Rateio(Cabecalho, r.Vlr_Total, Total));
      Soma += F(it, Coluna);
    } else {
      Grava(it, Coluna, 0.0);
    }
  };
  if (r.Val_desp_aduaneira == 0) rateia("VAL_DESP_ADUANEIRA", h.Valor("VAL_DESP_ADUANEIRA"), T, somas2_.DespAduaneira);
  rateia("VAL_SERVICO_COMANDER", h.Valor("VAL_SERVICO_COMANDER"), T, somas2_.Servico);
  if (r.Val_afrmm == 0) rateia("VAL_AFRMM", h.Valor("VAL_AFRMM"), T, somas2_.AFRMM);
  if (F(it, "IMPOSTO_IMPORTACAO") > 0) somas2_.ImpostoImportacao += F(it, "IMPOSTO_IMPORTACAO");
  if (h.Valor("TOT_SUFRAMA") > 0) rateia("VAL_SUFRAMA", h.Valor("TOT_SUFRAMA"), T, somas2_.Suframa);
  if (h.Valor("VAL_BASE_IPI") > 0 && !importada) {
    if (F(it, "VAL_IPI") != 0) {
      Grava(it, "VAL_BASE_IPI", Rateio(h.Valor("VAL_BASE_IPI"), r.Vlr_Total, Tipi));
      somas2_.BaseIPIRateada += F(it, "VAL_BASE_IPI");
    }
  } else if (!(F(it, "VAL_BASE_IPI") > 0)) {
    Grava(it, "VAL_BASE_IPI", F(it, "VAL_IPI") != 0 && h.Valor("VAL_PESO_LIQUIDO") == 0
                                  ? F(it, "IMPOSTO_IMPORTACAO") + r.Vlr_Total
                                  : 0.0);
  }
  somas2_.BaseIPITodos += F(it, "VAL_BASE_IPI");
}

// The informed ICMS of an import, over the items of own ICMS: none without a header amount.
void TConsolidacao::ICMSInformadoDaImportacao(RItemLista &r) {
  data::ClientDataSet &it = s_.cdsItens;
  const bool importada = cfg_.Cabecalho.Marcado("NOTA_PRODUTO_IMPORTADO");
  const double Ticms = totaisItens_.ItensICMSProprio;
  const auto capa = [&](const char *c) { return F(s_.cdsNota, c); };
  const auto rateiaICMS = [&](const char *Coluna, const char *Cabecalho, double &Soma) {
    if (!(capa(Cabecalho) > 0)) {
      Grava(it, Coluna, 0.0);
      return false;
    }
    Grava(it, Coluna, Rateio(capa(Cabecalho), r.Vlr_Total, Ticms));
    Soma += F(it, Coluna);
    return true;
  };
  if (p_.UsarEstesVlrsICMSOutros && r.OperFiscal == 1 && importada) {
    if (rateiaICMS("BASE_ICMS_AUX_OUTROS", "BASE_ICMS_AUX_OUTROS", somas2_.BaseAuxOutros)) {
      for (const char *c : {"BASE_ICMS", "VAL_ICMS", "VAL_ISENTO"}) Grava(it, c, 0.0);
      Grava(it, "VAL_OUTROS", Par(r.Vlr_Outros));
    }
    r.Base_ICMS_Aux_Outros = F(it, "BASE_ICMS_AUX_OUTROS");
    if (rateiaICMS("VALOR_ICMS_AUX_OUTROS", "VALOR_ICMS_AUX_OUTROS", somas2_.ValorAuxOutros))
      Grava(it, "ALIQ_ICMS_AUX_OUTROS", r.AliqICMS);
    r.Valor_ICMS_Aux_Outros = F(it, "VALOR_ICMS_AUX_OUTROS") * 100;
  }
  if (p_.UsarEstesVlrsICMSNormal && r.OperFiscal == 1 && importada) {
    if (rateiaICMS("BASE_ICMS", "VAL_BASE_ICMS", somas2_.BaseICMS))
      for (const char *c : {"VAL_ISENTO", "VAL_OUTROS", "BASE_ICMS_AUX_OUTROS", "VALOR_ICMS_AUX_OUTROS"})
        Grava(it, c, 0.0);
    r.BaseICMS = F(it, "BASE_ICMS");
    rateiaICMS("VAL_ICMS", "VAL_ICMS", somas2_.ValorICMS);
    r.Vlr_ICMS = F(it, "VAL_ICMS") * 100;
  }
}

// The Simples Nacional supplier's ICMS is no credit of the dealership: it goes to other.
void TConsolidacao::CreditoSimplesNacionalDoItem(const RItemLista &r) {
  data::ClientDataSet &it = s_.cdsItens;
  const TValoresCabecalho &h = cfg_.Cabecalho;
  if (!(h.Valor("VAL_CREDITO_ICMS_SIMPLES_NAC") > 0 && r.OperFiscal == 1)) return;
  if (!creditoNosItens_)
    Grava(it, "VAL_CREDITO_ICMS_SIMPLES_NAC",
          Rateio(h.Valor("VAL_CREDITO_ICMS_SIMPLES_NAC"), r.Vlr_Total, totaisItens_.ItensICMSProprio));
  somas2_.CreditoSimplesNacional += F(it, "VAL_CREDITO_ICMS_SIMPLES_NAC");
  impostos_.BaseICMS -= F(it, "BASE_ICMS");
  impostos_.ICMS -= F(it, "VAL_ICMS");
  // The base joins what other already holds (the part a reduced base left out): the item still
  // accounts for its whole value, as the header's other amount counts both.
  const double base = F(it, "BASE_ICMS");
  Grava(it, "VAL_OUTROS", F(it, "VAL_OUTROS") + base);
  impostos_.Outros += base;
  Grava(it, "BASE_ICMS", 0.0);
  Grava(it, "VAL_ICMS", 0.0);
}

void TConsolidacao::PisCofinsDoItem(RItemLista &r) {
  data::ClientDataSet &it = s_.cdsItens;
  const TValoresCabecalho &h = cfg_.Cabecalho;
  retencaoPis_ = retencaoCofins_ = 0;
  if (cfg_.ModoPisCofins == u"S" && !cfg_.SomenteValoresXML && cfg_.Subtipo != u"D") {
    const double acrescimo = (cfg_.IPIBasePis ? r.Vlr_IPI : 0) +
                             (cfg_.SomarICMSSTBasePisCofins == u"S" ? F(it, "VAL_ICMS_RETIDO") : 0);
    double B = h.Marcado("BASE_ICMS_RETIDO_BRUTO") && ctx_.Contexto().Marca() == u"RENA"
                   ? r.Vlr_Total
                   : r.Vlr_Total - EmReais(r.Vlr_Desc) -
                         (h.Marcado("ICMSDESONERADO_DESCONTADONOTA") ? r.Vlr_ICMS_Desonerado : 0);
    if (s_.bPvExcluirICMSBasePisCofins && cfg_.Subtipo != u"T") {
      double icms = r.Vlr_ICMS > 0 ? F(it, "VAL_ICMS") : F(it, "VALOR_ICMS_AUX_OUTROS");
      if (s_.bPvEclICMSDiferBasePisCofins && r.Vlr_ICMSDiferido > 0)
        icms = r.Vlr_ICMSDiferido - r.ValICMSDiferidoFSEE + icms;
      const double fundo = s_.bPvExcluirFCPBasePisCofins ? r.ValICMSCombPobreza + r.Val_FCP_OUTROS : 0;
      const double credito = r.Val_Credito_ICMS_Simples_Nac > 0 ? r.Val_Credito_ICMS_Simples_Nac : 0;
      B -= icms + fundo + credito;
      if (B < 0) B = 0;
    }
    const bool mantem = p_.UsarBasePisCofinsInformada || cfg_.ConsideraPisCofinsInformado || !p_.PAjustarDiferencas;
    EntradaPisCofins e;
    e.RotaInformada = h.Marcado("NOTA_PRODUTO_IMPORTADO") || mantem;
    e.MantemGravada = mantem;
    e.Base = B;
    e.Acrescimo = acrescimo;
    const auto calcula = [&](const char *ColBase, const char *ColValor, double PctBase, double Aliquota,
                             double &ListaBase, double &ListaValor) {
      e.BaseGravada = F(it, ColBase);
      e.ValorGravado = F(it, ColValor);
      e.PctBase = PctBase;
      e.Aliquota = Aliquota;
      const PisCofins r = CalculaPisCofinsEntrada(e);
      Grava(it, ColBase, r.Base);
      Grava(it, ColValor, r.Valor);
      ListaBase = r.Base;
      ListaValor = r.Valor * 100;
      return r.Base;
    };
    const double basePis = calcula("BASE_PIS", "VAL_PIS", r.BasePIS, r.PctPISItem, r.Vlr_Base_PIS, r.Vlr_PIS);
    const double baseCofins =
        calcula("BASE_COFINS", "VAL_COFINS", r.BaseCOFINS, r.PctCOFINSItem, r.Vlr_Base_COFINS, r.Vlr_COFINS);
    if (cfg_.RetencaoPisCofins && !r.PosicaoFiscal.isEmpty()) {
      double p = 0, c = 0;
      BuscaPctRetencaoPisCofins(s_, r.PosicaoFiscal, p, c);
      retencaoPis_ = basePis > 0 && p > 0 ? Arred(basePis * p / 100) : 0;
      retencaoCofins_ = baseCofins > 0 && c > 0 ? Arred(baseCofins * c / 100) : 0;
    }
  }
  Grava(it, "VAL_RETENCAO_PIS", retencaoPis_);
  Grava(it, "VAL_RETENCAO_COFINS", retencaoCofins_);
  somas2_.RetencaoPis += retencaoPis_;
  somas2_.RetencaoCofins += retencaoCofins_;
}

void TConsolidacao::Conferencia() {
  data::ClientDataSet &it = s_.cdsItens;
  const int empresa = ctx_.Contexto().Empresa(), revenda = ctx_.Contexto().Revenda();
  QString marca = p_.Conferencia ? QStringLiteral("S") : QStringLiteral("N");
  if (cfg_.MarcarItensConfere == u"S") {
    const Consulta o(guardadas_, s_.sdsConsultaLoc1,
                     QStringLiteral("Select SIMPLES_REMESSA_FCA from FAT_CODFISCAL_OPERACAO FCO where FCO.EMPRESA = "
                                    ":EMPRESA and FCO.REVENDA = :REVENDA and FCO.CODFISCAL_OPERACAO = :CFOP"),
                     {{"EMPRESA", empresa}, {"REVENDA", revenda}, {"CFOP", I(it, "CODFISCAL_OPERACAO")}});
    // Without the CFOP's row the previous item's answer stands.
    if (o.Existe()) simplesRemessa_ = o.S("SIMPLES_REMESSA_FCA") == u"S";
    if (simplesRemessa_ || (cfg_.Tipo == u"E" && cfg_.Subtipo == u"P")) marca = QStringLiteral("N");
  }
  if (!S(it, "PEDIDO").isEmpty()) {
    const Consulta pp(guardadas_, s_.sdsConsultaLoc1,
                      QStringLiteral("SELECT CONTROLE_RECEBIMENTO_COMPRA FROM PEC_PARAMETRO WHERE EMPRESA = :EMPRESA "
                                     "AND REVENDA = :REVENDA AND CONTROLE_RECEBIMENTO_COMPRA = 'S'"),
                      {{"EMPRESA", empresa}, {"REVENDA", revenda}});
    if (pp.Existe()) marca = QStringLiteral("S");
  }
  Grava(s_.cdsItens, "CONFERENCIA", marca);
}

bool TConsolidacao::PisCofinsDaDeclaracao(RItemLista &r, data::ClientDataSet &DI) {
  if (!DI.Active() || DI.IsEmpty() || !TemCampo(DI, "VAL_BASE_PIS_COFINS") || !TemCampo(DI, "POSICAO_FISCAL"))
    return false;
  data::ClientDataSet &it = s_.cdsItens;
  double basePis = 0, valorPis = 0, baseCofins = 0, valorCofins = 0;
  const int adicao = I(it, "NFE_NUMERO_ADICAO");
  const QString ncm = r.PosicaoFiscal.trimmed().left(8);
  // The item's own addition says whether the declaration informs its values; read on the row of
  // the item before, an addition informed without values turned the next ones' items away, and
  // the check then added their whole informed base on top of the item's own. An item the
  // declaration does not list still follows the row read last.
  const bool listado = DI.Locate(QStringLiteral("NUMERO_ADICAO;POSICAO_FISCAL"), QVariantList{adicao, ncm});
  if (!(F(DI, "VAL_BASE_PIS_COFINS") > 0)) return false;
  if (listado && r.BasePIS > 0) {
    data::ClientDataSet &t = s_.cdsValorPorNCM;
    if (t.Active() && t.Locate(QStringLiteral("NUMERO_ADICAO;POSICAO_FISCAL"), QVariantList{adicao, ncm})) {
      const double pctBase = F(t, "PCT_BASE_PIS_COFINS");
      basePis = pctBase <= 0 ? 0 : pctBase >= 100 ? r.Vlr_Total : Par(r.Vlr_Total * pctBase / 100);
      if (basePis > 0) {
        basePis = F(t, "VAL_BASE_PIS_COFINS") == 0 ? 0 : Par(F(DI, "VAL_BASE_PIS_COFINS") / F(t, "VAL_BASE_PIS_COFINS") * basePis);
        baseCofins = basePis;
      }
      valorPis = basePis > 0 && F(t, "PCT_PIS_IMPORTA") > 0 ? Par(F(t, "PCT_PIS_IMPORTA") / 100 * basePis) : 0;
      valorCofins =
          baseCofins > 0 && F(t, "PCT_COFINS_IMPORTA") > 0 ? Par(F(t, "PCT_COFINS_IMPORTA") / 100 * baseCofins) : 0;
      t.Edit();
      Grava(t, "BASE_PIS_COFINS_CALC", F(t, "BASE_PIS_COFINS_CALC") + basePis);
      Grava(t, "VAL_PIS", F(t, "VAL_PIS") + valorPis);
      Grava(t, "VAL_COFINS", F(t, "VAL_COFINS") + valorCofins);
      t.Post();
    }
  }
  somas2_.BasePis += basePis;
  somas2_.ValorPis += valorPis;
  somas2_.BaseCofins += baseCofins;
  somas2_.ValorCofins += valorCofins;
  Grava(it, "BASE_PIS", basePis);
  Grava(it, "VAL_PIS", valorPis);
  Grava(it, "BASE_COFINS", baseCofins);
  Grava(it, "VAL_COFINS", valorCofins);
  if (!(baseCofins > 0)) {
    Grava(it, "PCT_PIS", 0.0);
    Grava(it, "PCT_COFINS", 0.0);
  }
  r.Vlr_PIS = valorPis * 100;
  r.Vlr_COFINS = valorCofins * 100;
  return true;
}

void TConsolidacao::PisCofinsInformados(RItemLista &r) {
  data::ClientDataSet &it = s_.cdsItens;
  const TValoresCabecalho &h = cfg_.Cabecalho;
  const double T = h.Valor("TOT_MERCADORIA");
  const auto um = [&](const char *CabBase, const char *CabValor, double PctParte, const char *ColBase,
                      const char *ColPct, const char *ColValor, double &SomaBase, double &SomaValor,
                      double &ListaValor) {
    if (!(h.Valor(CabBase) > 0)) return;
    if (!(PctParte > 0)) {
      Grava(it, ColBase, 0.0);
      Grava(it, ColPct, 0.0);
    } else {
      Grava(it, ColBase, Rateio(h.Valor(CabBase), r.Vlr_Total, T));
      SomaBase += F(it, ColBase);
    }
    if (!(h.Valor(CabValor) > 0) || !(PctParte > 0)) {
      Grava(it, ColValor, 0.0);
    } else {
      Grava(it, ColValor, Rateio(h.Valor(CabValor), r.Vlr_Total, T));
      SomaValor += F(it, ColValor);
      ListaValor = F(it, ColValor) * 100;
    }
  };
  um("VAL_BASE_PIS", "VAL_PIS", r.BasePIS, "BASE_PIS", "PCT_PIS", "VAL_PIS", somas2_.BasePis, somas2_.ValorPis,
     r.Vlr_PIS);
  um("VAL_BASE_COFINS", "VAL_COFINS", r.BaseCOFINS, "BASE_COFINS", "PCT_COFINS", "VAL_COFINS", somas2_.BaseCofins,
     somas2_.ValorCofins, r.Vlr_COFINS);
}

RegrasCusto TConsolidacao::RegrasDoCusto() const {
  const TValoresCabecalho &h = cfg_.Cabecalho;
  RegrasCusto R;
  R.NotaImportada = h.Marcado("NOTA_PRODUTO_IMPORTADO");
  R.ICMSDesoneradoDescontado = h.Marcado("ICMSDESONERADO_DESCONTADONOTA");
  R.CodigoICMSCusto = h.Texto("SOMA_ICMS_NORMAL_CUSTO");
  R.SomaICMSNormal = h.Texto("SOMA_ICMS_NORMAL");
  R.IPICusto = h.Texto("VAL_IPI_CUSTO");
  R.SubstPisCofinsPeca = h.Texto("SUBST_PISCOFINS_PECA");
  R.SomaICMSAntecipadoCusto = h.Marcado("SOMA_ICMS_ANTECIPADO_CUSTO");
  R.DeduzICMSFretePF = h.Texto("DEDUZ_ICMS_FPF_CUSTO_PECA");
  R.SomaICMSRetidoCusto = h.Marcado("SOMA_ICMRET_CUSTO");
  R.RegimeEspecialST = h.Marcado("REGIME_ESPECIAL_ST");
  R.EntradaIndustrializacao = cfg_.EntradaIndustrializacao;
  R.VAL_PESO_LIQUIDO = h.Valor("VAL_PESO_LIQUIDO");
  R.TOT_SUFRAMA = h.Valor("TOT_SUFRAMA");
  R.LucroPresumido = cfg_.LucroPresumido;
  R.NaoTiraICMSFretePF = cfg_.ICMSRetFretePFNaoTira;
  R.UFRevenda = ctx_.Contexto().UFRevenda();
  R.TributaIPIPecas = ctx_.Contexto().Tributa_IPI_Pecas();
  R.DataProcessamento = ctx_.Contexto().DataProcessamento();
  R.Tipo = cfg_.Tipo;
  R.Subtipo = cfg_.Subtipo;
  R.AplicaPctAcrescimo = cfg_.AplicaPctAcrescCustoMed == u"S";
  R.PctAcrescimo = cfg_.PctAcrescCustoMed;
  R.Soma_FretePF_ICMRet = p_.Soma_FretePF_ICMRet;
  R.EstPecas_ST = p_.EstPecas_ST;
  R.UsarCustoMedio = p_.UsarCustoMedio;
  R.ICMSOperacaoPropria = icmsOperProp_;
  return R;
}

void TConsolidacao::CustoDoItem(const RItemLista &r) {
  data::ClientDataSet &it = s_.cdsItens;
  const RegrasCusto R = RegrasDoCusto();
  LinhaCusto L;
  L.VAL_ICMS = F(it, "VAL_ICMS");
  L.VALOR_ICMS_AUX_OUTROS = F(it, "VALOR_ICMS_AUX_OUTROS");
  L.VAL_ICMS_FRETE_SEGURO = F(it, "VAL_ICMS_FRETE_SEGURO");
  L.VAL_DESP_ADUANEIRA = F(it, "VAL_DESP_ADUANEIRA");
  L.VAL_TXSISCOMEX = F(it, "VAL_TXSISCOMEX");
  L.VAL_SUFRAMA = F(it, "VAL_SUFRAMA");
  L.VAL_MAJORACAO_COFINS = F(it, "VAL_MAJORACAO_COFINS");
  L.VAL_PIS_FPF = F(it, "VAL_PIS_FPF");
  L.VAL_COFINS_FPF = F(it, "VAL_COFINS_FPF");
  L.VAL_SERVICO_COMANDER = F(it, "VAL_SERVICO_COMANDER");
  L.VAL_AFRMM = F(it, "VAL_AFRMM");
  L.VAL_ICMS_COMB_POBREZA = F(it, "VAL_ICMS_COMB_POBREZA");
  L.VAL_FCP_ST = F(it, "VAL_FCP_ST");
  L.VAL_ICMS_RETIDO = F(it, "VAL_ICMS_RETIDO");
  L.VALOR_ICMSRET_ARECOLHER = F(it, "VALOR_ICMSRET_ARECOLHER");
  L.VAL_FCP_ST_ARECOLHER = F(it, "VAL_FCP_ST_ARECOLHER");
  L.VAL_CREDITO_ICMS_SIMPLES_NAC = F(it, "VAL_CREDITO_ICMS_SIMPLES_NAC");
  // The steps after this one add to the cost (the buyer-paid freight's retained ICMS, remainders);
  // the cost they start from is kept beside it, and a cost the run keeps is that one, not the sum.
  const bool guardado = !it.FieldByName(QStringLiteral("VAL_CUSTO_MEDIO_ANTES_RATEIO")).IsNull();
  L.VAL_CUSTO_MEDIO = Guardado(it, "VAL_CUSTO_MEDIO_ANTES_RATEIO", "VAL_CUSTO_MEDIO");
  L.ParteTributaIPI = R.TributaIPIPecas && !R.NotaImportada &&
                      TdmGeralFiscalServer(ctx_).ItemTributaIPI(ctx_.Contexto().Empresa(), r.CodigoItemAtual);
  ultimoCusto_ = CalculaCustoMedio(R, r, L);
  custos_.push_back(ultimoCusto_.C);
  if (ultimoCusto_.Grava) {
    Grava(it, "VAL_CUSTO_MEDIO", ultimoCusto_.CustoMedio);
    Grava(it, "VAL_CUSTO_MEDIO_SEM_ICMSRET", ultimoCusto_.CustoSemRetido);
  } else if (guardado) {
    Grava(it, "VAL_CUSTO_MEDIO", L.VAL_CUSTO_MEDIO);
  }
  Grava(it, "VAL_CUSTO_MEDIO_ANTES_RATEIO", ultimoCusto_.Grava ? ultimoCusto_.CustoMedio : L.VAL_CUSTO_MEDIO);
}

void TConsolidacao::ValoresFinaisDoItem(const RItemLista &r) {
  data::ClientDataSet &it = s_.cdsItens;
  const TValoresCabecalho &h = cfg_.Cabecalho;
  if (p_.GravarDados && F(it, "VAL_ICMS_RETIDO") > 0 && F(it, "PCT_MARGEM_LUCRO_ITEM") == 0)
    Grava(it, "PCT_MARGEM_LUCRO_ITEM", p_.Margem_Lucro);
  Grava(it, "VAL_ICMS_RETIDO_UNITARIO_AUX", F(it, "VAL_ICMS_RETIDO"));
  Grava(it, "BASE_ICMS_RETIDO_UNITARIO_AUX", F(it, "VAL_BASE_ICM_RETIDO"));
  if (F(it, "BASE_ICMS_RETIDO_UNITARIO_AUX") == 0) {
    // The part's stored retained ICMS per unit, times the quantity.
    const Consulta pr(s_.sdsConsultaLoc1,
                      QStringLiteral(" SELECT QTD_CONTABIL, VAL_ICMS_RETIDO, BASE_ICMS_RETIDO FROM PEC_ITEM_REVENDA "
                                     "WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND ITEM_ESTOQUE = :ITEM AND "
                                     "VAL_ICMS_RETIDO IS NOT NULL AND VAL_ICMS_RETIDO > 0 AND QTD_CONTABIL > 0 "),
                      {{"EMPRESA", ctx_.Contexto().Empresa()},
                       {"REVENDA", ctx_.Contexto().Revenda()},
                       {"ITEM", I(it, "ITEM_ESTOQUE")}});
    if (pr.Existe()) {
      const double q = F(it, "QUANTIDADE");
      Grava(it, "VAL_ICMS_RETIDO_UNITARIO_AUX", Arred(q * (pr.F("VAL_ICMS_RETIDO") / pr.F("QTD_CONTABIL"))));
      Grava(it, "BASE_ICMS_RETIDO_UNITARIO_AUX", Arred(q * (pr.F("BASE_ICMS_RETIDO") / pr.F("QTD_CONTABIL"))));
    }
  }
  if (cfg_.Tipo == u"E" && cfg_.Subtipo == u"D" && F(it, "VAL_ICMS_RETIDO_UNITARIO_AUX") > 0 &&
      S(it, "CST_NF_ENTRADA") == u"900") {
    const Consulta c(s_.sdsConsultaLoc1,
                     QStringLiteral("select coalesce(ENQUADRADO_NO_SIMPLES, 'N') ENQUADRADO_NO_SIMPLES from "
                                    "FAT_CLIENTE where CLIENTE = :CLIENTE"),
                     {{"CLIENTE", int(h.Valor("CLIENTE"))}});
    if (c.S("ENQUADRADO_NO_SIMPLES") == u"S") {
      Grava(it, "VAL_ICMS_RETIDO_UNITARIO_AUX", 0.0);
      Grava(it, "BASE_ICMS_RETIDO_UNITARIO_AUX", 0.0);
    }
  }
  if (p_.PAjustarDiferencas) Grava(it, "CALCULADO", QStringLiteral("S"));
  Grava(it, "BASE_ICMS_AUX_OUTROS_INF", r.Base_ICMS_Aux_Outros_Inf);
  Grava(it, "VALOR_ICMS_AUX_OUTROS_INF", r.Valor_ICMS_Aux_Outros_Inf);
  Grava(it, "ALIQ_ICMS_AUX_OUTROS_INF", r.Aliq_ICMS_Aux_Outros_Inf);
  Grava(it, "BASE_ICMS_RETIDO_PF", 0.0);
  Grava(it, "VAL_ICMS_RETIDO_PF", 0.0);
  Grava(it, "CALCULA_ICMS_ANTECIPADO", r.Calcula_icms_antecipado);
  Grava(it, "BASE_ICMS_ANTECIPADO", r.Base_icms_antecipado);
  Grava(it, "ALIQ_ICMS_ANTECIPADO_NF_ORIGEM", r.Aliq_icms_antecipado_nf_origem);
  Grava(it, "ALIQ_ICMS_ANTECIPADO_INTERNA", r.Aliq_icms_antecipado_interna);
  Grava(it, "VAL_ICMS_ANTECIPADO", r.Val_icms_antecipado);
  Grava(it, "BASE_PIS_FPF", r.Base_PIS_FPF);
  Grava(it, "VAL_PIS_FPF", r.VAL_PIS_FPF);
  Grava(it, "BASE_COFINS_FPF", r.Base_COFINS_FPF);
  Grava(it, "VAL_COFINS_FPF", r.VAL_COFINS_FPF);
  if (std::fabs(F(it, "BASE_PIS")) <= 0.001) Grava(it, "PCT_PIS", 0.0);
  if (std::fabs(F(it, "BASE_COFINS")) <= 0.001) Grava(it, "PCT_COFINS", 0.0);
  // Record mode turns the discount and the ST not highlighted into their final values in place,
  // and the items are stored at once: what they were computed from is kept beside them, so that
  // consolidating the invoice again (or a run repeated after one that stopped past this point)
  // starts from the same values and ends with the same result.
  Grava(it, "VAL_DESCONTO_SEM_DESONERADO", QVariant());
  if (p_.GravarDados) {
    if (h.Marcado("ICMSDESONERADO_DESCONTADONOTA")) {
      Grava(it, "VAL_DESCONTO_SEM_DESONERADO", F(it, "VAL_DESCONTO"));
      Grava(it, "VAL_DESCONTO", F(it, "VAL_DESCONTO") + F(it, "VAL_ICMS_COMO_DESCONTO"));
    }
    // Until the first record-mode run the columns themselves hold what was informed.
    const double bnd = Guardado(it, "BASEST_NAO_DESTACADO_INF", "BASEST_NAO_DESTACADO");
    const double vnd = Guardado(it, "VALORST_NAO_DESTACADO_INF", "VALORST_NAO_DESTACADO");
    Grava(it, "BASEST_NAO_DESTACADO_INF", bnd);
    Grava(it, "VALORST_NAO_DESTACADO_INF", vnd);
    const double base = F(it, "VAL_BASE_ICM_RETIDO"), valor = F(it, "VAL_ICMS_RETIDO");
    double nb = 0, nv = 0;
    if (!((bnd == 0 && vnd == 0) || (base == 0 && valor == 0))) {
      nb = base - bnd;
      nv = valor - vnd;
      if (nb == 0 || nv == 0) nb = nv = 0;
    }
    Grava(it, "BASEST_NAO_DESTACADO", nb);
    Grava(it, "VALORST_NAO_DESTACADO", nv);
  }
}

// --- header totals and remainders -------------------------------------------------------------

bool TConsolidacao::TotaisFinais(data::ClientDataSet &DI) {
  const TValoresCabecalho &h = cfg_.Cabecalho;
  data::ClientDataSet &nota = s_.cdsNota;
  const auto capa = [&](const char *c) { return F(nota, c); };
  VerificadorDiferencas v(Regras(), cb_, erro_);

  double aRecolher = 0;
  for (const RItemLista &i : itens_) aRecolher += i.vlr_ICMSRET_ARecol;
  if (cfg_.RecalculaMVA && aRecolher > 0)
    v.Envia(UEnviaCallback::TTipoMensagem::Aviso,
            QStringLiteral("Esta Nota Fiscal terá ICMS Retido a Recolher a ser pago ao Sefaz."));

  // In the order the distribution applies them.
  enum { SN, Desp, Serv, Afrmm, II, Suf, AuxB, AuxV, IcmsB, IcmsV, PisB, PisV, CofB, CofV };
  double sobras[14] = {};
  sobras[Desp] = Sobra(capa("VAL_DESP_ADUANEIRA"), somas2_.DespAduaneira);
  sobras[Serv] = Sobra(capa("VAL_SERVICO_COMANDER"), somas2_.Servico);
  sobras[Afrmm] = Sobra(capa("VAL_AFRMM"), somas2_.AFRMM);
  sobras[II] = Sobra(capa("IMPOSTO_IMPORTACAO"), somas2_.ImpostoImportacao);
  if (capa("TOT_SUFRAMA") > 0) sobras[Suf] = Sobra(capa("TOT_SUFRAMA"), somas2_.Suframa);
  sobras[AuxB] = Sobra(capa("BASE_ICMS_AUX_OUTROS"), somas2_.BaseAuxOutros);
  sobras[AuxV] = Sobra(capa("VALOR_ICMS_AUX_OUTROS"), somas2_.ValorAuxOutros);
  sobras[IcmsB] = Sobra(capa("VAL_BASE_ICMS"), somas2_.BaseICMS);
  sobras[IcmsV] = Sobra(capa("VAL_ICMS"), somas2_.ValorICMS);

  data::ClientDataSet &ncm = s_.cdsValorPorNCM;
  if (ncm.Active() && !ncm.IsEmpty() && DI.Active() && !DI.IsEmpty() && TemValoresPisCofinsInformados(DI)) {
    if (!ConfereValoresPisCofinsImportacao(DI)) {
      erro_ = true;
      return false;
    }
  } else {
    sobras[PisB] = Sobra(capa("VAL_BASE_PIS"), somas2_.BasePis);
    sobras[PisV] = Sobra(capa("VAL_PIS"), somas2_.ValorPis);
    sobras[CofB] = Sobra(capa("VAL_BASE_COFINS"), somas2_.BaseCofins);
    sobras[CofV] = Sobra(capa("VAL_COFINS"), somas2_.ValorCofins);
  }
  // The IPI base leaves a remainder only where the second pass prorated it (a positive header
  // base of an invoice that is not an import). An import keeps each item's own base and sums the
  // header from them, so "header minus prorated" there was the whole header base, added on top of
  // an item that already counted its own.
  const double baseIPI = h.Valor("VAL_BASE_IPI");  // as read at the start
  const bool ipiRateado = baseIPI > 0 && !h.Marcado("NOTA_PRODUTO_IMPORTADO");
  const double sobraIPI = ipiRateado ? baseIPI - somas2_.BaseIPIRateada : 0;
  sobras[SN] = Sobra(capa("VAL_CREDITO_ICMS_SIMPLES_NAC"), somas2_.CreditoSimplesNacional);

  if (std::any_of(std::begin(sobras), std::end(sobras), [](double x) { return x != 0; })) DistribuiSobras(sobras);

  data::ClientDataSet &it = s_.cdsItens;
  if (sobraIPI != 0) {
    AbreDaNota(ctx_, it, nota);
    it.Open();
    for (it.First(); !it.Eof(); it.Next())
      if (F(it, "VAL_IPI") != 0 && F(it, "VAL_BASE_IPI") > sobraIPI) {
        it.Edit();
        Grava(it, "VAL_BASE_IPI", F(it, "VAL_BASE_IPI") + sobraIPI);
        it.Post();
        break;
      }
  }
  EscreveCabecalhoFinal();
  DiferencialICMS();
  return true;
}

void TConsolidacao::DistribuiSobras(double (&Sobras)[14]) {
  data::ClientDataSet &it = s_.cdsItens;
  const bool importada = cfg_.Cabecalho.Marcado("NOTA_PRODUTO_IMPORTADO");
  // Each cent moves the cost as the item's own value of it did: the PIS and COFINS out of it only
  // where the cost left them out (not under presumed profit, nor on a transfer between dealerships).
  const RegrasCusto regras = RegrasDoCusto();
  struct Destino {
    const char *coluna;
    const char *condicao;  // the item must hold a value here (above 0 when acimaDeZero)
    bool acimaDeZero;
    int custo;             // +1 adds to the cost, -1 takes from it, 0 leaves it
  };
  const Destino destinos[14] = {
      {"VAL_CREDITO_ICMS_SIMPLES_NAC", "VAL_CREDITO_ICMS_SIMPLES_NAC", false, -1},
      // The customs expenses are in the cost of an import's item as of any other's, and the
      // SUFRAMA share in it whenever the header has one: their cents go there too.
      {"VAL_DESP_ADUANEIRA", nullptr, false, 1},
      {"VAL_SERVICO_COMANDER", nullptr, false, 1},
      {"VAL_AFRMM", nullptr, false, 1},
      {"IMPOSTO_IMPORTACAO", nullptr, false, 0},
      {"VAL_SUFRAMA", nullptr, false, regras.TOT_SUFRAMA > 0 ? 1 : 0},
      {"BASE_ICMS_AUX_OUTROS", "BASE_ICMS_AUX_OUTROS", true, 0},
      {"VALOR_ICMS_AUX_OUTROS", "VALOR_ICMS_AUX_OUTROS", true, 0},
      {"BASE_ICMS", nullptr, false, 0},
      {"VAL_ICMS", nullptr, false, 0},
      {"BASE_PIS", "BASE_PIS", false, 0},
      {"VAL_PIS", "VAL_PIS", false, importada ? 0 : SinalPisCofinsNoCusto(regras, false)},
      {"BASE_COFINS", "BASE_COFINS", false, 0},
      {"VAL_COFINS", "VAL_COFINS", false, importada ? 0 : SinalPisCofinsNoCusto(regras, true)},
  };
  // The ICMS an import's items took from the header is in their cost as the ICMS-in-cost code
  // says (added under "S", taken out under "D" and under Paraná's rule without the normal ICMS);
  // its cent follows it there.
  const auto custoICMSImportacao = [&]() {
    if (!importada) return 0;
    if (regras.SomaICMSNormal == u"N" && regras.UFRevenda == u"PR") return F(it, "VAL_ICMS") > 0 ? -1 : 0;
    if (regras.CodigoICMSCusto == u"S") return F(it, "VAL_ICMS") > 0 ? 1 : 0;
    return regras.CodigoICMSCusto == u"D" ? -1 : 0;
  };
  AbreDaNota(ctx_, it, s_.cdsNota);
  it.Open();
  for (it.First(); !it.Eof(); it.Next()) {
    if (std::all_of(std::begin(Sobras), std::end(Sobras), [](double x) { return x == 0; })) break;
    it.Edit();
    for (int k = 0; k < 14; ++k) {
      const Destino &d = destinos[k];
      if (Sobras[k] == 0) continue;
      if (d.condicao && !(d.acimaDeZero ? F(it, d.condicao) > 0 : F(it, d.condicao) != 0)) continue;
      const int custo = qstrcmp(d.coluna, "VAL_ICMS") == 0 ? custoICMSImportacao() : d.custo;
      Grava(it, d.coluna, F(it, d.coluna) + Sobras[k]);
      if (custo != 0) Grava(it, "VAL_CUSTO_MEDIO", F(it, "VAL_CUSTO_MEDIO") + custo * Sobras[k]);
      Sobras[k] = 0;
    }
    it.Post();
  }
}

bool TConsolidacao::ConfereValoresPisCofinsImportacao(data::ClientDataSet &DI) {
  data::ClientDataSet &t = s_.cdsValorPorNCM;
  double difBase = 0, difBaseCofins = 0, difPis = 0, difCofins = 0;
  const double tolerancia = cfg_.ToleraEntrada;
  for (DI.First(); !DI.Eof(); DI.Next()) {
    const int adicao = I(DI, "NUMERO_ADICAO");
    const QString ncm = S(DI, "POSICAO_FISCAL");
    const double base = FD(DI, "VAL_BASE_PIS_COFINS"), pis = FD(DI, "VAL_PIS"), cofins = FD(DI, "VAL_COFINS");
    if (t.Locate(QStringLiteral("NUMERO_ADICAO;POSICAO_FISCAL"), QVariantList{adicao, ncm})) {
      difBase = difBaseCofins = base > 0 ? Arred(base - F(t, "BASE_PIS_COFINS_CALC")) : 0;
      difPis = pis > 0 ? Arred(pis - F(t, "VAL_PIS")) : 0;
      difCofins = cofins > 0 ? Arred(cofins - F(t, "VAL_COFINS")) : 0;
    } else {
      // No item of the invoice has the row's addition and NCM: nothing calculated to compare with.
      // What the row before could not apply is not this row's to ask about again.
      difBase = difBaseCofins = difPis = difCofins = 0;
    }
    if (std::fabs(difBase) > tolerancia || std::fabs(difBaseCofins) > tolerancia || std::fabs(difPis) > tolerancia ||
        std::fabs(difCofins) > tolerancia) {
      const QString texto =
          QStringLiteral("Valores de Base e/ou Valor do PIS/COFINS informados desta Adição [%1] e deste NCM [%2] "
                         "\r\nBase PIS/COFINS [%3]: \r\nValor PIS [%4]: \r\nValor COFINS [%5]: \r\nDiferem dos valores "
                         "de Base e/ou Valor do PIS/COFINS calculados: \r\nBase PIS/COFINS [%6]: \r\nValor PIS [%7]: "
                         "\r\nValor COFINS [%8]: \r\n Aceitar o valor informado? ")
              .arg(QString::number(adicao), ncm.trimmed().left(8), Formata(base), Formata(pis),
                   Formata(cofins), Formata(F(t, "BASE_PIS_COFINS_CALC")), Formata(F(t, "VAL_PIS")),
                   Formata(F(t, "VAL_COFINS")));
      // The NCM is shown as the declaration has it: read as a number, the chapters 01 to 09 would
      // lose their leading zero and name another code. Only the JSON value true goes on; no
      // callback is no answer.
      if (!UEnviaCallback::Confirma(cb_, texto, UEnviaCallback::TLeituraResposta::SoVerdadeiro, false)) return false;
    }
    if (difBase != 0 || difBaseCofins != 0 || difPis != 0 || difCofins != 0) {
      // The difference goes to the addition's item of the largest value, on the values it holds.
      data::ClientDataSet &it = s_.cdsItens;
      AbreDaNota(ctx_, it, s_.cdsNota);
      it.Open();
      const int maior = t.Locate(QStringLiteral("NUMERO_ADICAO;POSICAO_FISCAL"), QVariantList{adicao, ncm})
                            ? I(t, "ITEM_ESTOQUE_MAIOR_VLR")
                            : -1;
      for (it.First(); !it.Eof(); it.Next())
        if (I(it, "ITEM_ESTOQUE") == maior) break;
      if (!it.Eof()) {
        // The accepted difference moves the cost as the import's PIS and COFINS did: out of it when
        // they are recovered, into it when the invoice adds them to the cost, not at all otherwise.
        const RegrasCusto regras = RegrasDoCusto();
        const auto aplica = [&](const char *Coluna, double &Dif, int Custo) {
          if (Dif == 0 || F(it, Coluna) == 0) return;
          it.Edit();
          Grava(it, Coluna, F(it, Coluna) + Dif);
          if (Custo != 0) Grava(it, "VAL_CUSTO_MEDIO", F(it, "VAL_CUSTO_MEDIO") + Custo * Dif);
          it.Post();
          Dif = 0;
        };
        aplica("BASE_PIS", difBase, 0);
        aplica("VAL_PIS", difPis, SinalPisCofinsNoCusto(regras, false));
        aplica("BASE_COFINS", difBaseCofins, 0);
        aplica("VAL_COFINS", difCofins, SinalPisCofinsNoCusto(regras, true));
      }
    }
  }
  return true;
}

void TConsolidacao::EscreveCabecalhoFinal() {
  const TValoresCabecalho &h = cfg_.Cabecalho;
  data::ClientDataSet &nota = s_.cdsNota;
  const bool importada = h.Marcado("NOTA_PRODUTO_IMPORTADO");
  static const char *const kSomas[] = {
      "VAL_BASE_MAJORACAO_COFINS", "VAL_MAJORACAO_COFINS", "VAL_BC_FCP", "VAL_ICMS_COMB_POBREZA",
      "VAL_ICMS_PARTIL_UF_REM", "VAL_ICMS_PARTIL_UF_DEST", "VAL_BCICMS_UF_DEST", "VAL_BCFCP_ST", "VAL_FCP_ST",
      "BASE_ICMS_ANTECIPADO", "VAL_ICMS_ANTECIPADO", "VAL_BC_FCP_OUTROS", "VAL_FCP_OUTROS", "BASE_PIS_FPF",
      "VAL_PIS_FPF", "BASE_COFINS_FPF", "VAL_COFINS_FPF", "VAL_BCFCP_ST_ARECOLHER", "VAL_FCP_ST_ARECOLHER",
      "BASEST_NAO_DESTACADO", "VALORST_NAO_DESTACADO", "VAL_CUSTO_MEDIO", "VAL_CUSTO_MEDIO_SEM_ICMSRET",
      "VAL_BASE_ICM_RETIDO", "VAL_ICMS_RETIDO", "BASE_ICMSRET_ARECOLHER", "VALOR_ICMSRET_ARECOLHER"};
  QString sql = QStringLiteral("SELECT SUM(BASE_PIS) BASEPIS, SUM(VAL_PIS) VALPIS, SUM(BASE_COFINS) BASECOFINS, "
                               "SUM(VAL_COFINS) VALCOFINS");
  for (const char *c : kSomas) sql += QStringLiteral(", SUM(%1) %1").arg(QLatin1String(c));
  sql += QStringLiteral(" FROM FAT_MOVIMENTO_ITEM WHERE EMPRESA = :EMPRESA AND REVENDA = :REVENDA AND TIPO_TRANSACAO "
                        "= :TIPO AND NUMERO_NOTA_FISCAL = :NUMERO AND SERIE_NOTA_FISCAL = :SERIE AND CONTADOR = "
                        ":CONTADOR");
  const Consulta q(s_.sdsAux, sql,
                   {{"EMPRESA", ctx_.Contexto().Empresa()},
                    {"REVENDA", ctx_.Contexto().Revenda()},
                    {"TIPO", S(nota, "TIPO_TRANSACAO")},
                    {"NUMERO", I(nota, "NUMERO_NOTA_FISCAL")},
                    {"SERIE", S(nota, "SERIE_NOTA_FISCAL")},
                    {"CONTADOR", I(nota, "CONTADOR")}});
  const TotaisImpostos &T = impostos_;
  nota.Edit();
  Grava(nota, "VAL_BASE_PIS", q.F("BASEPIS"));
  Grava(nota, "VAL_PIS", q.F("VALPIS"));
  Grava(nota, "VAL_BASE_COFINS", q.F("BASECOFINS"));
  Grava(nota, "VAL_COFINS", q.F("VALCOFINS"));
  Grava(nota, "VAL_BASE_MAJORACAO_COFINS", q.F("VAL_BASE_MAJORACAO_COFINS"));
  Grava(nota, "VAL_RETENCAO_PIS", somas2_.RetencaoPis);
  Grava(nota, "VAL_RETENCAO_COFINS", somas2_.RetencaoCofins);
  if (!T.ICMSForaDaNota || p_.ImprimeNota || p_.UsarEstesVlrsICMSNormal) {
    if (icmsOperProp_) {
      Grava(nota, "BASE_ICMS_AUX_OUTROS", 0.0);
      Grava(nota, "VALOR_ICMS_AUX_OUTROS", 0.0);
      Grava(nota, "VAL_BASE_ICMS", Simples(T.BaseICMS) + T.AuxOutrosBase);
      Grava(nota, "VAL_ICMS", Simples(T.ICMS) + Simples(T.AuxOutrosICMS));
    } else if (h.Valor("VAL_CREDITO_ICMS_SIMPLES_NAC") > 0) {
      Grava(nota, "VAL_BASE_ICMS", Simples(T.BaseICMS));
      Grava(nota, "VAL_ICMS", Simples(T.ICMS));
      Grava(nota, "VAL_OUTROS_ICMS", Simples(T.Outros));
    }
  } else {
    Grava(nota, "BASE_ICMS_AUX_OUTROS", T.AuxOutrosBase);
    Grava(nota, "VALOR_ICMS_AUX_OUTROS", Simples(T.AuxOutrosICMS));
    Grava(nota, "VAL_BASE_ICMS", Simples(T.BaseICMS));
    Grava(nota, "VAL_ICMS", Simples(T.ICMS));
    Grava(nota, "VAL_OUTROS_ICMS", Simples(T.Outros));
  }
  for (const char *c : kSomas) {
    if (qstrcmp(c, "VAL_BASE_MAJORACAO_COFINS") == 0 || qstrcmp(c, "VAL_MAJORACAO_COFINS") == 0) continue;
    if (qstrcmp(c, "VAL_CUSTO_MEDIO") == 0)
      Grava(nota, "TOT_CUSTO_MEDIO", q.F(c));
    else if (qstrcmp(c, "VAL_CUSTO_MEDIO_SEM_ICMSRET") == 0)
      Grava(nota, "TOT_CUSTO_MEDIO_SEM_ICMSRET", q.F(c));
    else
      Grava(nota, c, q.F(c));
  }
  if (h.Marcado("REGIME_ESPECIAL_ST")) Grava(nota, "DESCONTO_ICMS_RETIDO", q.F("VAL_ICMS_RETIDO"));

  // The invoice total: the start's totals with the values just written.
  const auto capa = [&](const char *c) { return F(nota, c); };
  double N = h.Valor("TOT_MERCADORIA") + h.Valor("TOT_IPI") + h.Valor("VAL_FRETE") + h.Valor("VAL_SEGURO") +
             h.Valor("VAL_EMBALAGEM") + h.Valor("VAL_ENCARGOS_FINANCEIROS") - h.Valor("VALDESCONTO");
  if (h.Marcado("SOMA_ICMS_RETIDO") && !h.Marcado("REGIME_ESPECIAL_ST")) N += capa("VAL_ICMS_RETIDO");
  N += capa("VAL_FCP_ST");
  if (importada) {
    if (h.Marcado("SOMA_ICMS_NORMAL")) {
      if (!(capa("VAL_ICMS") > 0)) {
        if (capa("VALOR_ICMS_AUX_OUTROS") > 0) N += capa("VALOR_ICMS_AUX_OUTROS");
      } else {
        N += capa("VAL_ICMS") + capa("VAL_ICM_FRETE_SEGURO");
      }
    }
    N += capa("VAL_PIS") + capa("VAL_COFINS");
    for (const char *c : {"VAL_DESP_ADUANEIRA", "VAL_AFRMM", "VAL_TXSISCOMEX"})
      if (capa(c) > 0) N += capa(c);
    if (capa("IMPOSTO_IMPORTACAO") > 0 && h.Marcado("SOMAR_II_TOTAL_NF")) N += capa("IMPOSTO_IMPORTACAO");
  }

  // Retained ICMS of the freight paid by the buyer.
  if (capa("PCT_MVA_ICMSRET_PF") > 0 && capa("PCT_ALIQICMS_ICMSRET_PF") > 0) {
    if (importada) {
      Grava(nota, "BASE_ICMS_RETIDO_PF", Arred((capa("PCT_MVA_ICMSRET_PF") / 100 + 1) * N));
      Grava(nota, "VAL_ICMS_RETIDO_PF", Arred(capa("BASE_ICMS_RETIDO_PF") * capa("PCT_ALIQICMS_ICMSRET_PF") / 100));
    }
    RateiaICMSRetidoPF(ctx_, nota, s_.cdsItens, h.Valor("TOT_MERCADORIA"));
  } else {
    Grava(nota, "BASE_ICMS_RETIDO_PF", 0.0);
    Grava(nota, "VAL_ICMS_RETIDO_PF", 0.0);
  }

  if (h.Marcado("SOMA_PIS_COFINS") && capa("VAL_COFINS_SUBST_TRIBUTA") + capa("VAL_PIS_SUBST_TRIBUTARIA") > 0)
    RateioPisCofinsST(ctx_, s_.cdsItens, nota, impostos_.BaseValorPisCofins, capa("VAL_BASE_PIS_SUBTRIBUTA"),
                      capa("VAL_PIS_SUBST_TRIBUTARIA"), capa("VAL_BASE_COFINS_SUBTRIBUTA"),
                      capa("VAL_COFINS_SUBST_TRIBUTA"));

  double total = N + (h.Valor("VAL_PESO_LIQUIDO") <= 0 ? q.F("VAL_MAJORACAO_COFINS") : 0);
  const bool desonerado = h.Marcado("ICMSDESONERADO_DESCONTADONOTA");
  if (desonerado) total -= capa("VAL_ICMS_COMO_DESCONTO");
  if (h.Marcado("SOMA_PIS_COFINS")) total += capa("VAL_PIS_SUBST_TRIBUTARIA") + capa("VAL_COFINS_SUBST_TRIBUTA");
  // Recorded, the invoice keeps its total before the header discount: whoever reads the stored
  // total (financial integration, sale reports, the zero-value check of returns) takes VALDESCONTO
  // off it, so a net total here would have the discount taken twice.
  if (p_.GravarDados) total += capa("VALDESCONTO") + (desonerado ? capa("VAL_ICMS_COMO_DESCONTO") : 0);
  Grava(nota, "TOT_NOTA_FISCAL", total);
  if (!(h.Valor("VAL_BASE_IPI") > 0 && !importada)) Grava(nota, "VAL_BASE_IPI", somas2_.BaseIPITodos);
  Grava(nota, "BASE_ICMSRET_ARESSARCIR", ressarcimento_.Base);
  Grava(nota, "VALOR_ICMSRET_ARESSARCIR", ressarcimento_.Valor);
  nota.Post();
}

void TConsolidacao::DiferencialICMS() {
  data::ClientDataSet &nota = s_.cdsNota;
  if (!Sim(nota, "DIFERENCIAL_ICMS")) return;
  data::ClientDataSet &it = s_.cdsItens;
  const bool importada = cfg_.Cabecalho.Marcado("NOTA_PRODUTO_IMPORTADO");
  AbreDaNota(ctx_, it, nota);
  it.Open();
  double total = 0;
  for (it.First(); !it.Eof(); it.Next()) {
    it.Edit();
    // The rate travels as text, read back by the same settings that wrote it.
    Grava(it, "ALIQUOTA_DIFERENCA_ICMS",
          runtime::StrToFloat(RetornaAliqICMSEstadual(ctx_, S(nota, "UF_CLIENTE"), importada ? 1 : 0)));
    const double d = CalculaDiferICMSReduzido(
        ctx_, F(it, "VAL_TOTAL_NOTA_ITEM") - F(it, "VAL_DESCONTO"), F(it, "ALIQUOTA_DIFERENCA_ICMS"),
        p_.AliqICMSDiferRev,
        F(it, "VAL_FRETE") + F(it, "VAL_SEGURO") + F(it, "VAL_EMBALAGEM") + F(it, "VAL_ENCARGOS_FINANCEIROS"),
        F(it, "VAL_ICMS_RETIDO"), S(nota, "TIPO_DIFER_ICMS_MG_SP"));
    Grava(it, "DIFERENCA_ICMS_REDUZIDO", d);
    total += d;
    it.Post();
  }
  // The header holds the items' sum, none included: a run whose items come to nothing (the
  // supplier's state corrected to the dealership's) kept the total of the run before it over
  // items that no longer carry it.
  if (std::fabs(total) <= 0.00001) total = 0;
  if (std::fabs(F(nota, "DIFERENCA_ICMS_REDUZIDO") - total) > 0.00001) {
    nota.Edit();
    Grava(nota, "DIFERENCA_ICMS_REDUZIDO", total);
    nota.Post();
  }
}

// The retained ICMS of the buyer-paid freight, prorated by the goods over the items and into their
// cost; the first item takes what the rounding left.
void RateiaICMSRetidoPF(const TContextoUnidade &Ctx, data::ClientDataSet &Nota, data::ClientDataSet &Itens,
                        double Total) {
  AbreDaNota(Ctx, Itens, Nota);
  Itens.Open();
  const double base = F(Nota, "BASE_ICMS_RETIDO_PF"), valor = F(Nota, "VAL_ICMS_RETIDO_PF");
  double somaBase = 0, somaValor = 0;
  for (Itens.First(); !Itens.Eof(); Itens.Next()) {
    Itens.Edit();
    Grava(Itens, "BASE_ICMS_RETIDO_PF", Rateio(base, F(Itens, "VAL_TOTAL_NOTA_ITEM"), Total));
    Grava(Itens, "VAL_ICMS_RETIDO_PF", Rateio(valor, F(Itens, "VAL_TOTAL_NOTA_ITEM"), Total));
    Grava(Itens, "VAL_CUSTO_MEDIO", F(Itens, "VAL_CUSTO_MEDIO") + F(Itens, "VAL_ICMS_RETIDO_PF"));
    somaBase += F(Itens, "BASE_ICMS_RETIDO_PF");
    somaValor += F(Itens, "VAL_ICMS_RETIDO_PF");
    Itens.Post();
  }
  const double sobraBase = Sobra(base, somaBase), sobraValor = Sobra(valor, somaValor);
  if ((sobraBase != 0 || sobraValor != 0) && !Itens.IsEmpty()) {
    Itens.First();
    Itens.Edit();
    Grava(Itens, "BASE_ICMS_RETIDO_PF", F(Itens, "BASE_ICMS_RETIDO_PF") + sobraBase);
    Grava(Itens, "VAL_ICMS_RETIDO_PF", F(Itens, "VAL_ICMS_RETIDO_PF") + sobraValor);
    Grava(Itens, "VAL_CUSTO_MEDIO", F(Itens, "VAL_CUSTO_MEDIO") + sobraValor);
    Itens.Post();
  }
}

}  // namespace consolidacao

// --- operations the general server module forwards ----------------------------------------------

namespace consolidacao {

double BuscaAliquotaFCPSTARecolher(const TContextoUnidade &Ctx, int pEmpresa, int pRevenda, int PCFOP,
                                   const QString &PUFFornecedor) {
  TConsultaUnidade sdsConsultaLoc1(Ctx, QStringLiteral("sdsConsultaLoc1"));
  const Consulta c(sdsConsultaLoc1,
                   QStringLiteral("select ALIQ_FCP_ST from FAT_CFOP_UF where EMPRESA = :EMPRESA and "
                                  "REVENDA = :REVENDA and CODFISCAL_OPERACAO = :CFOP and UF = :UF"),
                   {{"EMPRESA", pEmpresa}, {"REVENDA", pRevenda}, {"CFOP", PCFOP}, {"UF", PUFFornecedor}});
  return c.F("ALIQ_FCP_ST");
}

void RateioPisCofinsST(const TContextoUnidade &Ctx, data::ClientDataSet &Itens, const data::ClientDataSet &Nota,
                       double PTotalMercadoria, double PBasePisST, double PValorPisST, double PBaseCofinsST,
                       double PValorCofinsST) {
  data::ClientDataSet &it = Itens;
  AbreDaNota(Ctx, it, Nota);
  it.Open();
  const auto parte = [&](double Montante) {
    return Montante > 0 && PTotalMercadoria != 0
               ? ZynUtils::ArredondaParaPar(-2, Montante * (F(it, "VAL_TOTAL_NOTA_ITEM") / PTotalMercadoria))
               : 0.0;
  };
  double somas[4] = {};
  const char *colunas[4] = {"VAL_BASE_PIS_ST", "VAL_PIS_SUBTRIBUTARIA", "VAL_BASE_COFINS_ST",
                            "VAL_COFINS_SUBST_TRIBUTARIA"};
  const double montantes[4] = {PBasePisST, PValorPisST, PBaseCofinsST, PValorCofinsST};
  for (it.First(); !it.Eof(); it.Next()) {
    it.Edit();
    for (int k = 0; k < 4; ++k) {
      if (!(F(it, k < 2 ? "BASE_PIS" : "BASE_COFINS") > 0)) continue;
      Grava(it, colunas[k], parte(montantes[k]));
      somas[k] += F(it, colunas[k]);
    }
    it.Post();
  }
  double sobras[4];
  for (int k = 0; k < 4; ++k) sobras[k] = Sobra(montantes[k], somas[k]);
  for (it.First(); !it.Eof() && std::any_of(std::begin(sobras), std::end(sobras), [](double x) { return x != 0; });
       it.Next()) {
    it.Edit();
    for (int par = 0; par < 2; ++par) {
      // The item that shares the base takes the pair's cents. A substitution informed by value
      // alone (a rate per unit has no base) gives no item a base: the value's cents then go to
      // the first item that shares the value, or they were left with nobody.
      const bool semBase = !(montantes[par * 2] > 0);
      if (!(F(it, colunas[par * 2]) > 0) && !(semBase && F(it, colunas[par * 2 + 1]) > 0)) continue;
      for (int k = par * 2; k < par * 2 + 2; ++k)
        if (sobras[k] != 0) {
          Grava(it, colunas[k], F(it, colunas[k]) + sobras[k]);
          sobras[k] = 0;
        }
    }
    it.Post();
  }
}

QString RetornaAliqICMSEstadual(const TContextoUnidade &Ctx, const QString &PUF, int POrigem) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  const Consulta c(sdsAux,
                   QStringLiteral("select PCT_ICMS_ESTADUAL, PCT_ICMS_ITEM_NACIONAL, "
                                  "PCT_ICMS_ITEM_IMPORTADA from GER_ESTADO where UF = :UF"),
                   {{"UF", PUF}});
  if (!c.Existe()) return QStringLiteral("0,00");
  const auto ou = [&](const char *Campo) {
    return c.S(Campo).isEmpty() ? c.F("PCT_ICMS_ESTADUAL") : c.F(Campo);
  };
  double aliquota;
  if (POrigem != 0)
    aliquota = ou("PCT_ICMS_ITEM_IMPORTADA");
  else if (PUF == Ctx.Contexto().UFRevenda())
    aliquota = c.F("PCT_ICMS_ESTADUAL");
  else
    aliquota = ou("PCT_ICMS_ITEM_NACIONAL");
  return runtime::FormatFloat(QStringLiteral("###,###,##0.00"), aliquota, runtime::DefaultFormatSettings());
}

double CalculaDiferICMSReduzido(const TContextoUnidade &Ctx, double PValorItem, double PAliqICMSInterItem,
                                double PAliqICMSDiferRev, double PVlrFSEE, double PValICMSRetido,
                                const QString &PDiferMGSP) {
  const double V = PValorItem, F = PVlrFSEE, I = PAliqICMSInterItem, D = PAliqICMSDiferRev, R = PValICMSRetido;
  const auto A = [](double x) { return ZynUtils::Arredonda(-2, x); };
  if (!(I > 0) || !(D > 0) || !(V > 0) || !(D > I)) return 0;
  if (PDiferMGSP == u"S") return std::fabs(A((V + F) * D / 100) - A((V + F) * I / 100));
  const double diferenca = std::fabs(D - I);
  const QString uf = Ctx.Contexto().UFRevenda();
  if (uf == u"PR") return A(diferenca / 100 * A((V + F) / (1 - I / 100)));
  if (uf == u"RS" || uf == u"BA") {
    const double x = A((V + F) * I / 100);
    return A(D / 100 * A(((V + F) - x) / (1 - D / 100)) - x);
  }
  if (uf == u"MG") {
    const double x = A((V + F) * I / 100);
    const double r = A(D / 100 * A(((V + F) - x) / ((100 - D) / 100))) - x;
    return r < 0 ? 0 : r;
  }
  if (R > 0) {
    // The retained ICMS already paid comes off the difference, down to nothing: a retained ICMS
    // that covered it gave back the whole difference (56.50 retained owed 0.11, 56.60 owed 56.60).
    const double y = A((V + F - R) * diferenca / 100);
    return R < y ? y - R : 0;
  }
  return A((V + F) * diferenca / 100);
}

}  // namespace consolidacao

/*
 * Works out, from plain values and without touching a dataset or keeping state, what an incoming
 * item owes in PIS/COFINS, what it costs in stock and its share of a header amount. The cost
 * builds up in hundredths and turns into currency units only at the end. It takes the direction of
 * PIS and COFINS from the same sign function that later corrections can use, so both move the cost
 * alike. Shares are rounded one by one, and the remainder is measured afterwards.
 */
#include "modules/stock/consolidation/SegundaPassagem.h"

#include <cmath>

#include "common/zynutils/Numeros.h"
#include "common/zynutils/QDUtils01.h"

namespace consolidacao {

namespace {

double Par(double v) { return ZynUtils::ArredondaParaPar(-2, v); }

// What an amount adds to the cost by its sign; one the cost ignores adds nothing, whatever it holds.
Centavos NoCusto(int Sinal, Centavos Valor) { return Sinal == 0 ? 0 : Sinal * Valor; }

}  // namespace

// With PctBase 50, Valor 100.00, Acrescimo 10.00 and Aliquota 1.65 the base is 50.00 + 10.00 =
// 60.00 and the tax 0.99; Acrescimo is not reduced by PctBase.
double ImpostoPisCofins(double PctBase, double Valor, double Acrescimo, double Aliquota) {
  return Par(ZynUtils::Arredonda(-2, Aliquota / 100 * (Par(PctBase / 100 * Valor) + Acrescimo)));
}

int SinalPisCofinsNoCusto(const RegrasCusto &R, bool Cofins) {
  // An import invoice is settled here by its own setting, so neither the tax regime nor the date
  // below affects it.
  if (R.NotaImportada) return R.SubstPisCofinsPeca == u"S" ? 1 : R.SubstPisCofinsPeca == u"D" ? -1 : 0;
  if (R.LucroPresumido || (R.Tipo == u"E" && R.Subtipo == u"T")) return 0;
  // COFINS became recoverable in February 2004.
  if (Cofins && R.DataProcessamento < ZynUtils::AmPData(QStringLiteral("200402"))) return 0;
  return -1;
}

PisCofins CalculaPisCofinsEntrada(const EntradaPisCofins &E) {
  PisCofins r{E.BaseGravada, E.ValorGravado};
  // A recorded base of zero is recalculated even when MantemGravada is set.
  const bool mantem = E.RotaInformada && E.MantemGravada && E.BaseGravada > 0;
  if (!mantem) {
    // The base percentage reduces the base once; the rate then applies to that reduced base, as in
    // the item tax pass (a half base taken again in the value left half the tax owed).
    r.Base = ImpostoPisCofins(100, E.Base, E.RotaInformada ? 0 : E.Acrescimo, E.PctBase);
    // Base 200.00, Acrescimo 20.00, PctBase 50 and Aliquota 1.65 give a base of 110.00 and a value
    // of 1.82; with RotaInformada the 20.00 stays out and the base is 100.00.
    r.Valor = ImpostoPisCofins(100, r.Base, 0, E.Aliquota);
  }
  if (r.Base <= 0.001) r = {};
  return r;
}

CustoItem CalculaCustoMedio(const RegrasCusto &R, const RItemLista &I, const LinhaCusto &L) {
  // Row values come in currency units, hence the factor 100; the item's discount and freight group
  // are already in hundredths. A Vlr_Total of 100.00 with a Vlr_Desc of 500 starts C at 9500.
  const Centavos FS = L.VAL_ICMS_FRETE_SEGURO * 100;
  const Centavos AUX = L.VALOR_ICMS_AUX_OUTROS * 100;
  const Centavos N = L.VAL_ICMS > 0 ? L.VAL_ICMS * 100 : I.Vlr_ICMS;
  const QString &codigo = R.CodigoICMSCusto;
  const bool transferencia = R.Tipo == u"E" && R.Subtipo == u"T";

  Centavos C = I.Vlr_Total * 100 - I.Vlr_Desc;
  if (R.ICMSDesoneradoDescontado) C -= I.Vlr_ICMS_Desonerado * 100;
  if (!R.NotaImportada) {
    if (codigo == u"S") {
      if (R.ICMSOperacaoPropria && (L.VAL_ICMS > 0 || I.Vlr_ICMS > 0))
        C += N;
      else
        C += L.VALOR_ICMS_AUX_OUTROS > 0 ? AUX : I.Vlr_ICMS;
      C += FS;
    } else if (codigo == u"D") {
      // The first positive amount wins: the row's ICMS, then the list item's, then the auxiliary
      // one. Adding them up would deduct the same tax more than once.
      const Centavos M = L.VAL_ICMS > 0             ? L.VAL_ICMS * 100
                         : I.Vlr_ICMS > 0             ? I.Vlr_ICMS
                         : L.VALOR_ICMS_AUX_OUTROS > 0 ? AUX
                                                       : 0;
      C -= M + FS;
    } else if (codigo == u"I") {
      C += N;
    } else if (codigo == u"O") {
      C -= N + FS;
    } else if (codigo == u"T") {
      C += AUX;
    } else if (codigo == u"X") {
      C -= AUX;
    }
    if (R.EntradaIndustrializacao)
      C -= I.Vlr_IPI * 100;
    else if (R.TributaIPIPecas && L.ParteTributaIPI) {
      // A part taxed by IPI on its sale carries the IPI in its cost only between dealerships.
      if (transferencia) C += I.Vlr_IPI * 100;
    } else {
      C += I.Vlr_IPI * 100;
    }
  } else {
    C += L.VAL_DESP_ADUANEIRA * 100;
    if (R.VAL_PESO_LIQUIDO <= 0) C += I.Imposto_importacao * 100 + L.VAL_TXSISCOMEX * 100;
    if (R.IPICusto == u"S") C += I.Vlr_IPI * 100;
    if (R.IPICusto == u"D") C -= I.Vlr_IPI * 100;
    C += NoCusto(SinalPisCofinsNoCusto(R, false), I.Vlr_PIS) +
         NoCusto(SinalPisCofinsNoCusto(R, true), I.Vlr_COFINS);
    // This case comes before the cost code and replaces it: for such an import, codes S and D have
    // no effect on the normal ICMS.
    if (R.SomaICMSNormal == u"N" && R.UFRevenda == u"PR") {
      C -= (I.Vlr_ICMS > 0 ? I.Vlr_ICMS : I.Valor_ICMS_Aux_Outros) + FS;
    } else if (codigo == u"S") {
      if (L.VAL_ICMS > 0 || I.Vlr_ICMS > 0)
        C += N;
      else
        C += L.VALOR_ICMS_AUX_OUTROS > 0 ? AUX : I.Vlr_ICMS;
      C += FS;
    } else if (codigo == u"D") {
      C -= I.Vlr_ICMS + FS;
    }
  }

  if (R.NotaImportada) C += I.Vlr_Encargos + I.Vlr_Embalagem;
  C += I.Vlr_Frete + I.Vlr_Seguro + I.Vlr_FretePF;
  if (R.SomaICMSAntecipadoCusto) C += I.Val_icms_antecipado * 100;
  if (R.TOT_SUFRAMA > 0) C += L.VAL_SUFRAMA * 100;
  if (R.NotaImportada) {
    C += L.VAL_MAJORACAO_COFINS * 100;
  } else {
    C += NoCusto(SinalPisCofinsNoCusto(R, false), I.Vlr_PIS + I.Vlr_PISOutros) +
         NoCusto(SinalPisCofinsNoCusto(R, true), I.Vlr_COFINS + I.Vlr_COFINSOutros);
  }
  // Under P the freight ICMS stays in the cost only when NaoTiraICMSFretePF is off and both
  // Soma_FretePF_ICMRet and EstPecas_ST are on.
  if (R.DeduzICMSFretePF == u"S" ||
      (R.DeduzICMSFretePF == u"P" && (R.NaoTiraICMSFretePF || !R.Soma_FretePF_ICMRet || !R.EstPecas_ST)))
    C -= I.Vlr_ICMS_FretePF;
  C -= L.VAL_PIS_FPF * 100 + L.VAL_COFINS_FPF * 100;
  // Imports had this amount added in their own branch above; adding it here too would count it
  // twice.
  if (!R.NotaImportada) C += L.VAL_DESP_ADUANEIRA * 100;
  C += L.VAL_SERVICO_COMANDER * 100 + L.VAL_AFRMM * 100;
  if (codigo == u"D" || codigo == u"O") C -= L.VAL_ICMS_COMB_POBREZA * 100;
  if (codigo == u"I" || codigo == u"S") C += L.VAL_ICMS_COMB_POBREZA * 100;
  C += L.VAL_FCP_ST * 100;

  CustoItem r;
  // Copied before the retained amounts go in, so those are the sole difference between the two
  // costs. From 10000 with 12.00 retained and a Simples credit of 3.00, C ends at 10900 and
  // semRetido at 9700.
  Centavos semRetido = C;
  if (R.SomaICMSRetidoCusto && !R.RegimeEspecialST)
    C += (L.VAL_ICMS_RETIDO + L.VALOR_ICMSRET_ARECOLHER + L.VAL_FCP_ST_ARECOLHER) * 100;
  C -= L.VAL_CREDITO_ICMS_SIMPLES_NAC * 100;
  semRetido -= L.VAL_CREDITO_ICMS_SIMPLES_NAC * 100;
  r.C = C;
  r.CSemRetido = semRetido;

  // A return keeps the cost it already carries.
  const bool devolucaoComCusto = R.Tipo == u"E" && R.Subtipo == u"D" && L.VAL_CUSTO_MEDIO >= 0.01;
  r.Grava = !devolucaoComCusto && !R.UsarCustoMedio;
  if (r.Grava) {
    // A cost that is not a number is stored as 0. The percentage raises CustoMedio alone: 50.00
    // with PctAcrescimo 10 becomes 55.00, while CustoSemRetido stays as it is.
    const double c = std::isnan(C) ? 0 : C / 100;
    r.CustoMedio = R.AplicaPctAcrescimo ? c * (R.PctAcrescimo / 100) + c : c;
    r.CustoSemRetido = std::isnan(semRetido) ? 0 : semRetido / 100;
  }
  return r;
}

double Sobra(double Cabecalho, double Soma) { return Soma > 0 ? ZynUtils::Arredonda(-2, Cabecalho - Soma) : 0; }

// Shares need not add up to Montante: 10.00 over three equal items gives 3.33 each, and
// Sobra(10.00, 9.99) returns the missing 0.01. Sobra is negative when the shares exceed the
// header.
double Rateio(double Montante, double Valor, double Total) {
  return Total == 0 ? 0 : Par(Montante * (Valor * 100 / Total / 100));
}

}  // namespace consolidacao

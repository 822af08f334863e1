// The decisions of the first item pass of an incoming invoice, on hand-worked values.

#include <gtest/gtest.h>

#include "modules/stock/consolidation/RegrasItem.h"

using namespace consolidacao;

TEST(RegrasItem, ShareAndBuyerPaidFreightInCents) {
  RItemLista i;
  i.Pct_Item = ParticipacaoItem(250, 0, 1000, 0);
  EXPECT_DOUBLE_EQ(i.Pct_Item, 0.25);
  RateiaFretePF(i, 33.33, 3.99);
  EXPECT_DOUBLE_EQ(i.Vlr_FretePF, 833);      // 833.25 rounded
  EXPECT_DOUBLE_EQ(i.Vlr_ICMS_FretePF, 99);  // 99.75 cut
  // Whole cents stay whole: the fraction is cut, not the noise of the product (1.15 x 100 is
  // 114.99999999999999 in binary).
  struct Caso {
    double icms, parte, centavos;
  } casos[] = {{1.15, 1, 115}, {0.29, 1, 29}, {2.30, 0.5, 115}, {4.35, 1, 435}, {1.13, 1, 113}, {3.99, 0.25, 99}};
  for (const Caso &c : casos) {
    RItemLista j;
    j.Pct_Item = c.parte;
    RateiaFretePF(j, 0, c.icms);
    EXPECT_DOUBLE_EQ(j.Vlr_ICMS_FretePF, c.centavos) << c.icms << " x " << c.parte;
  }
  EXPECT_DOUBLE_EQ(ParticipacaoItem(250, 10, 1000, 40), 0.25);
  EXPECT_DOUBLE_EQ(ParticipacaoItem(250, 0, 50, 50), 0);  // no net goods: no share
}

TEST(RegrasItem, InformedValuesKeptOrCleared) {
  struct Caso {
    const char *nome;
    bool considera, ajusta, devolvida, cargaTrib;
    bool icms, st;  // kept
  } casos[] = {
      {"not adjusting", false, false, false, false, true, true},
      {"informed ICMS/ST considered", true, true, false, false, true, true},
      {"adjusting", false, true, false, false, false, false},
      {"returned, tax-burden base", false, true, true, true, true, false},
  };
  for (const Caso &c : casos) {
    RItemLista i;
    i.Vlr_ICMS = 18;
    i.Vlr_ICMS_RT = 5;
    i.Vlr_ICMS_Desonerado = 2;
    i.CalcBCICMSCargaTrib = c.cargaTrib;
    MantemValoresInformados(i, c.considera, c.ajusta, c.devolvida);
    EXPECT_DOUBLE_EQ(i.Vlr_ICMS, c.icms ? 18 : 0) << c.nome;
    EXPECT_DOUBLE_EQ(i.Vlr_ICMS_RT, c.st ? 5 : 0) << c.nome;
    EXPECT_DOUBLE_EQ(i.Vlr_ICMS_Desonerado, c.st ? 2 : 0) << c.nome;
  }
}

TEST(RegrasItem, PisCofinsRateOfTheItem) {
  struct Caso {
    const char *nome;
    QString modo, subtipo;
    double pctItem, pctImporta, referencia;
    bool importada, ajusta;
    double importado, pct, base;
  } casos[] = {
      {"item rate while not adjusting", "S", "N", 1.65, 2.1, 0, false, false, 2.1, 1.65, 100},
      {"return takes the item rate twice", "S", "D", 1.65, 2.1, 0, false, true, 1.65, 1.65, 100},
      {"imported invoice", "S", "N", 1.65, 2.1, 0, true, true, 2.1, 2.1, 100},
      {"dealership rate", "S", "N", 0, 2.1, 0, false, true, 0, 0.65, 100},
      {"NCM reference rate and base", "S", "N", 0, 2.1, 1.2, false, true, 0, 1.2, 80},
      {"no PIS/COFINS", "N", "N", 1.65, 2.1, 1.2, false, false, 0, 0, 100},
  };
  for (const Caso &c : casos) {
    EntradaAliquota e;
    e.ModoPisCofins = c.modo;
    e.Subtipo = c.subtipo;
    e.PctItem = c.pctItem;
    e.PctImporta = c.pctImporta;
    e.PctRevenda = 0.65;
    e.PctReferencia = c.referencia;
    e.BaseReferencia = c.referencia > 0 ? 80 : 0;
    e.NotaImportada = c.importada;
    e.PAjustarDiferencas = c.ajusta;
    const Aliquota a = AliquotaPisCofins(e, 100);
    EXPECT_DOUBLE_EQ(a.Importado, c.importado) << c.nome;
    EXPECT_DOUBLE_EQ(a.PctItem, c.pct) << c.nome;
    EXPECT_DOUBLE_EQ(a.Base, c.base) << c.nome;
  }
}

TEST(RegrasItem, PisCofinsOfTheBuyerPaidFreight) {
  EntradaFretePF e;
  e.ValorItem = 250;
  e.TotMercadoria = 1000;
  e.FretePF = 40;  // the item's part: 10.00
  e.CalculaPisCofins = e.CalculaFretePF = true;
  FretePFImposto r = PisCofinsFretePF(e, 0, 0, 0, 1.65);
  EXPECT_DOUBLE_EQ(r.Base, 0);  // no base percentage, not spread over everything
  e.RateiaTudo = true;
  r = PisCofinsFretePF(e, 0, 0, 0, 1.65);
  EXPECT_DOUBLE_EQ(r.Base, 10);
  EXPECT_DOUBLE_EQ(r.Valor, 0.17);  // 0.165, the half up
  e.ExcluiICMS = true;
  e.ICMSFretePF = 120;
  r = PisCofinsFretePF(e, 0, 0, 50, 1.65);
  EXPECT_DOUBLE_EQ(r.Base, 3.80);  // 5.00 less 1.20 of ICMS
  EXPECT_DOUBLE_EQ(r.Valor, 0.06);
  e.ConsideraInformado = true;
  e.TotMercadoria = 0;  // printed invoice without goods
  r = PisCofinsFretePF(e, 90, 0, 50, 7.6);
  EXPECT_DOUBLE_EQ(r.Base, 0);
  e.TotMercadoria = 1000;
  e.CalculaFretePF = false;
  EXPECT_DOUBLE_EQ(PisCofinsFretePF(e, 90, 0, 50, 7.6).Base, 0);
}

// With the informed values considered, the freight's PIS base is the item's informed PIS base
// (an amount) in the proportion the freight bears to the goods: a full base gives the item's
// freight share, a reduced one its part of it. Read as a percentage, an item of 250.00 with its
// whole value as base gave a base of 25.00 on a freight share of 10.00.
TEST(RegrasItem, FreightPisOnTheInformedBaseIsTheBasesShareOfTheFreight) {
  struct Caso {
    double valorItem, totMercadoria, frete, baseInformada, pct;
    double base, valor;
  } casos[] = {
      {250, 1000, 40, 250, 7.6, 10, 0.76},              // whole value as base: the freight share
      {250, 1000, 40, 90, 7.6, 3.60, 0.27},             // 36 % of the item in the base
      {45.90, 137.70, 10, 45.90, 1.65, 3.33, 0.05},     // a third of the goods: 3.333...
      {45.90, 137.70, 10, 15.30, 1.65, 1.11, 0.02},     // a third of it in the base: 1.111...
      {1234567.89, 2469135.78, 100, 1234567.89, 1.65, 50, 0.83},
      {250, 1000, 40, 0, 7.6, 0, 0},                    // no informed base: none on the freight
  };
  for (const Caso &c : casos) {
    EntradaFretePF e;
    e.ValorItem = c.valorItem;
    e.TotMercadoria = c.totMercadoria;
    e.FretePF = c.frete;
    e.CalculaPisCofins = e.CalculaFretePF = e.ConsideraInformado = true;
    const FretePFImposto r = PisCofinsFretePF(e, c.baseInformada, 0, 50, c.pct);
    EXPECT_NEAR(r.Base, c.base, 1e-9) << c.valorItem << ' ' << c.baseInformada;
    EXPECT_NEAR(r.Valor, c.valor, 1e-9) << c.valorItem << ' ' << c.baseInformada;
  }
}

// The base is the item's value as it is, and the rebate its share at the group's rate.
TEST(RegrasItem, RebateKeepsTheItemValue) {
  struct Caso {
    double valor, pct, rebate;
  } casos[] = {
      {100, 1.5, 1.5},
      {45.90, 1.5, 0.6885},
      {123.45, 2.2, 2.7159},
      {1234567.89, 2.75, 33950.616975},
      {131072.07, 1, 1310.7207},
  };
  for (const Caso &c : casos) {
    const Rebate r = CalculaRebate(c.valor, c.pct);
    EXPECT_EQ(r.Base, c.valor) << c.valor;
    EXPECT_EQ(r.Pct, c.pct) << c.valor;
    EXPECT_DOUBLE_EQ(r.Valor, c.rebate) << c.valor;
  }
}

TEST(RegrasItem, RunningValuesOfTheFirstPass) {
  RItemLista st, recolher, tributado;
  st.Vlr_Total = 100;
  st.ICMSRet_por_Subst = true;
  st.Vlr_FretePF = 250;
  recolher.Vlr_Total = 40;
  recolher.ICMSRet_por_Subst = true;
  recolher.TemICMSRetARecolher = true;  // counts as ST only with an imported base
  recolher.CalcularICMSSTBruto = true;
  tributado.Vlr_Total = 7;
  tributado.OperFiscal = 1;
  tributado.Vlr_FretePF = 1;
  OpcoesPrimeiraPassagem op;
  op.UsarEstesVlrsICMSRet = true;
  op.CreditoSimplesNacional = true;
  TotaisPrimeiraPassagem t;
  AcumulaItem(t, op, st, 0);
  EXPECT_EQ(t.ICMSSTBruto, "N");
  AcumulaItem(t, op, recolher, 3);
  AcumulaItem(t, op, tributado, 0);
  EXPECT_DOUBLE_EQ(t.FretePF, 251);
  EXPECT_DOUBLE_EQ(t.ItensST, 100);
  EXPECT_DOUBLE_EQ(t.ItensIPI, 40);
  EXPECT_DOUBLE_EQ(t.ItensICMSProprio, 7);
  EXPECT_DOUBLE_EQ(t.ItensSTARecolher, 40);
  EXPECT_EQ(t.ICMSSTBruto, "S");
}

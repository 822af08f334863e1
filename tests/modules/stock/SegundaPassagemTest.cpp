// The rules of the second item pass of an incoming invoice that need no database: PIS/COFINS on the
// recalculated base, the cost of an item and the remainder of a prorated amount. Figures by hand.

#include <gtest/gtest.h>

#include <functional>

#include "common/zynutils/QDUtils01.h"
#include "modules/stock/consolidation/SegundaPassagem.h"

using namespace consolidacao;

TEST(SegundaPassagem, PisCofinsOnTheRecalculatedBase) {
  struct Caso {
    const char *nome;
    EntradaPisCofins e;
    double base, valor;
  } casos[] = {
      {"full base", {false, false, 0, 0, 1000, 0, 100, 1.65}, 1000, 16.50},
      // The base percentage reduces the base once: 1.65 % of the 500.00 of base, as the item tax
      // pass has it; taken again in the value it gave 4.13.
      {"half base", {false, false, 0, 0, 1000, 0, 50, 1.65}, 500, 8.25},
      // 45.90 at a third of its base: 15.30 of base, 0.25 of PIS (0.08 with the third taken twice).
      {"a third of an uneven value", {false, false, 0, 0, 45.90, 0, 100.0 / 3, 1.65}, 15.30, 0.25},
      {"a third with IPI added", {false, false, 0, 0, 45.90, 4.59, 100.0 / 3, 1.65}, 16.83, 0.28},
      {"IPI added to the computed base", {false, false, 0, 0, 1000, 50, 100, 1.65}, 1050, 17.33},
      {"informed route leaves the addition out", {true, false, 0, 0, 1000, 50, 100, 1.65}, 1000, 16.50},
      {"informed base kept as stored", {true, true, 300, 4.95, 1000, 0, 100, 1.65}, 300, 4.95},
      // The import rule alone recalculates even a stored base.
      {"import recalculates", {true, false, 300, 4.95, 1000, 0, 100, 1.65}, 1000, 16.50},
      {"a stored base of 0.0005 goes with its value", {true, true, 0.0005, 0.01, 0, 0, 100, 1.65}, 0, 0},
      {"no base", {false, false, 0, 0, 0, 0, 100, 1.65}, 0, 0},
  };
  for (const Caso &c : casos) {
    const PisCofins r = CalculaPisCofinsEntrada(c.e);
    EXPECT_DOUBLE_EQ(r.Base, c.base) << c.nome;
    EXPECT_DOUBLE_EQ(r.Valor, c.valor) << c.nome;
  }
}

namespace {

// Item 100.00 with 10.00 of discount, ICMS 12.00 out of the cost ("O"), IPI 5.00, PIS 1.65 and
// COFINS 7.60: 100.00 - 10.00 - 12.00 + 5.00 - 1.65 - 7.60 = 73.75.
struct Cenario {
  RegrasCusto R;
  RItemLista I;
  LinhaCusto L;
  Cenario() {
    R.CodigoICMSCusto = QStringLiteral("O");
    R.Tipo = QStringLiteral("E");
    R.Subtipo = QStringLiteral("N");
    R.DataProcessamento = ZynUtils::AmPData(QStringLiteral("202401"));
    I.Vlr_Total = 100;
    I.Vlr_Desc = 1000;
    I.Vlr_IPI = 5;
    I.Vlr_PIS = 165;
    I.Vlr_COFINS = 760;
    L.VAL_ICMS = 12;
  }
  CustoItem Custo() const { return CalculaCustoMedio(R, I, L); }
};

}  // namespace

TEST(SegundaPassagem, CostOfTheItem) {
  struct Caso {
    const char *nome;
    std::function<void(Cenario &)> muda;
    double custo;
  } casos[] = {
      {"recoverable taxes leave the cost", [](Cenario &) {}, 73.75},
      {"presumed profit keeps PIS and COFINS", [](Cenario &c) { c.R.LucroPresumido = true; }, 83.00},
      {"surcharge of the transaction, unrounded",
       [](Cenario &c) {
         c.R.AplicaPctAcrescimo = true;
         c.R.PctAcrescimo = 10;
       },
       81.125},
      {"January 2004 keeps COFINS",
       [](Cenario &c) { c.R.DataProcessamento = ZynUtils::AmPData(QStringLiteral("200401")); }, 81.35},
      {"ICMS in the cost", [](Cenario &c) { c.R.CodigoICMSCusto = QStringLiteral("I"); }, 97.75},
      {"a part taxed by IPI keeps IPI out", [](Cenario &c) {
         c.R.TributaIPIPecas = true;
         c.L.ParteTributaIPI = true;
       },
       68.75},
      {"retained ICMS into the cost",
       [](Cenario &c) {
         c.R.SomaICMSRetidoCusto = true;
         c.L.VAL_ICMS_RETIDO = 20;
       },
       93.75},
      {"Simples Nacional credit out of both", [](Cenario &c) { c.L.VAL_CREDITO_ICMS_SIMPLES_NAC = 3; }, 70.75},
  };
  for (const Caso &c : casos) {
    Cenario s;
    c.muda(s);
    const CustoItem r = s.Custo();
    EXPECT_TRUE(r.Grava) << c.nome;
    EXPECT_NEAR(r.CustoMedio, c.custo, 1e-9) << c.nome;
  }
  // The amount without the retained ICMS stays apart.
  Cenario s;
  s.R.SomaICMSRetidoCusto = true;
  s.L.VAL_ICMS_RETIDO = 20;
  EXPECT_NEAR(s.Custo().CustoSemRetido, 73.75, 1e-9);
}

TEST(SegundaPassagem, WhenTheCostIsWritten) {
  Cenario s;
  s.R.Subtipo = QStringLiteral("D");
  s.L.VAL_CUSTO_MEDIO = 0.01;
  EXPECT_FALSE(s.Custo().Grava);  // a return keeps the cost it carries
  s.L.VAL_CUSTO_MEDIO = 0;
  EXPECT_TRUE(s.Custo().Grava);
  Cenario m;
  m.R.UsarCustoMedio = true;
  const CustoItem r = m.Custo();
  EXPECT_FALSE(r.Grava);
  EXPECT_NEAR(r.C, 7375, 1e-9);  // still there for the cost test
}

TEST(SegundaPassagem, RemainderAndShare) {
  EXPECT_DOUBLE_EQ(Rateio(100, 300, 900), 33.33);
  EXPECT_DOUBLE_EQ(Rateio(100, 300, 0), 0);  // a printed invoice without goods shares nothing
  EXPECT_DOUBLE_EQ(Sobra(100, 99.99), 0.01);
  EXPECT_DOUBLE_EQ(Sobra(100, 0), 0);  // nothing prorated, nothing left
}

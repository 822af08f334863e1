/*
 * Checks the retained ICMS, monthly mileage and brand calculations against fixed figures. Each
 * ICMS case fills an input entry, runs the calculation and compares base, retained tax, own tax
 * and FCP; further tests cover the inputs that make it throw and the rounding of half cents. Cases
 * in one block reuse the same entry, so a field set for one stays set for the next.
 */
#include "common/zynutils/Calculos.h"

#include <gtest/gtest.h>

#include "platform/runtime/DateTime.h"

using namespace ZynUtils;

namespace {

struct CasoICMS {
  const char *nome;
  TEntradaICMSRetido e;
  double baseF, st, op, fcp;
};

// Quantity is 1, so a unit base counts once unless a case changes it; fields not set here keep
// their defaults.
TEntradaICMSRetido Item(QString para, double total, double aliq, double aliqRet, double margem) {
  TEntradaICMSRetido e;
  e.PPara_ICMS_Retido = para;
  e.Quantidade = 1;
  e.Valor_Total_Item = total;
  e.Aliquota_ICMS = aliq;
  e.Aliq_ICMS_Retido = aliqRet;
  e.Pct_Margem_Lucro = margem;
  return e;
}

}  // namespace

TEST(CalculaValorICMSRetido, CasosDaRegraFiscal) {
  std::vector<CasoICMS> casos;
  {  // general, value added: base 150, 27 - 12 of own ICMS
    casos.push_back({"D valor agregado", Item("V", 100, 12, 18, 50), 150, 15, 0, 0});
  }
  {
    // 10 x 3 = 30 and 18% of it is 5.40; the margin of 10 does not enter. The 2% fund then takes
    // 0.60 out of the retained tax.
    auto e = Item("B", 0, 0, 18, 10);
    e.Base_ICMS_Retido = 10;
    e.Quantidade = 3;
    casos.push_back({"D base unitaria", e, 30, 5.4, 0, 0});
    e.PPctFECP = 2;
    casos.push_back({"D com fundo de pobreza", e, 30, 4.8, 0, 0.6});
  }
  {
    auto e = Item("V", 100, 12, 18, 50);
    e.Valor_IPI = 10;
    e.PSomaIPIICMSCalcST = "S";
    e.PctBaseICMSRetido = 50;  // 5 of the 10 of IPI enter the base: 105 x 1.5
    casos.push_back({"D IPI na base e no proprio", e, 157.5, 28.35 - 13.2, 0, 0});
  }
  {
    // 100 x 18% = 18.00 less 80 x 12% = 9.60 leaves 8.40.
    auto e = Item("P", 0, 18, 0, 0);
    e.Base_ICMS_Retido = 100;
    e.ValorTotalItemICMSNormal = 80;
    e.ICMS_Interestadual = 12;
    casos.push_back({"D diferenca propria", e, 100, 8.4, 0, 0});
  }
  {
    // The base is worked back from the taxes: (10 + 12) / 0.12 = 183.33. With the discount, 5
    // replaces the own 12: 15 / 0.12 = 125.
    auto e = Item("V", 100, 12, 0, 0);
    e.PPctCargaTribMedia = 10;
    e.ValorTotalItemICMSNormal = 100;
    e.ICMS_Interestadual = 12;
    casos.push_back({"A carga media", e, 183.33, 10, 12, 0});
    e.PValICMSComoDesconto = 5;
    casos.push_back({"A com desconto", e, 125, 10, 5, 0});
  }
  {
    // Here the own ICMS leaves before the margin: (110 - 13.20) x 1.3 = 125.84. In the second case
    // it leaves after it: 100 x 1.3 - 12 = 118.
    auto e = Item("V", 100, 12, 18, 30);
    e.Valor_IPI = 10;
    e.UFRevenda = "PR";
    e.PSuframa = "123";
    casos.push_back({"B Parana deduz o proprio", e, 125.84, 22.65 - 13.2, 13.2, 0});
    e.UFRevenda = "AM";
    e.PUtilizaSuframaNordeste = true;
    e.Valor_IPI = 0;
    casos.push_back({"B nordeste sem deducao", e, 118, 21.24 - 12, 12, 0});
  }
  {
    // The base includes its own tax: 88 / 0.82 = 107.32. With the FCP rate in the divisor it is 88
    // / 0.80 = 110, still taxed at 18%.
    auto e = Item("V", 100, 12, 18, 0);
    e.PUFCliente = "SP";
    casos.push_back({"C diferenca", e, 107.32, 19.32 - 12, 12, 0});
    e.PbFCPCompoeICMSSTDIFAL = true;
    e.PAliqFCPST = 2;
    casos.push_back({"C com FCP na base", e, 110, 19.8 - 12, 12, 0});
  }
  for (const auto &c : casos) {
    const auto r = CalculaValorICMSRetido(c.e);
    EXPECT_DOUBLE_EQ(r.BaseF_ICMS_Retido, c.baseF) << c.nome;
    // A tolerance, because many expected values are differences such as 28.35 - 13.2, which carry
    // binary noise.
    EXPECT_NEAR(r.Valor_ICMS_Retido, c.st, 1e-9) << c.nome;
    EXPECT_DOUBLE_EQ(r.Valor_ICMS_Operacao_Propria, c.op) << c.nome;
    EXPECT_DOUBLE_EQ(r.PValFCP, c.fcp) << c.nome;
  }
}

TEST(CalculaValorICMSRetido, DivisaoPorZeroEErroDeCalculo) {
  auto a = Item("V", 100, 12, 0, 0);
  a.PPctCargaTribMedia = 10;  // interstate rate left at 0
  EXPECT_THROW(CalculaValorICMSRetido(a), ECalculoInvalido);

  // A rate of 100% makes the divisor 1 - 1.00 zero; below, 98% and 2% reach it only together.
  auto c = Item("V", 100, 12, 100, 0);
  c.PUFCliente = "SP";
  EXPECT_THROW(CalculaValorICMSRetido(c), ECalculoInvalido);
  c.Aliq_ICMS_Retido = 98;
  c.PAliqFCPST = 2;
  EXPECT_NO_THROW(CalculaValorICMSRetido(c));  // the FCP rate counts only when it composes
  c.PbFCPCompoeICMSSTDIFAL = true;
  EXPECT_THROW(CalculaValorICMSRetido(c), ECalculoInvalido);
}

// Exact half cents go away from zero, whatever binary noise their factors carry: 4.42 x 25% is
// 1.105 and was 1.10, 0.36 x 12.5% is 0.045 and was 0.04 (four in ten of such half cents went down).
TEST(CalculaValorICMSRetido, MeioCentavoSempreParaLongeDoZero) {
  const struct {
    double base, aliquota, st;
  } casos[] = {{4.42, 25, 1.11}, {0.36, 12.5, 0.05}, {4.84, 12.5, 0.61}, {33.30, 25, 8.33}, {45.90, 17, 7.80},
               {-4.42, 25, -1.11}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.base);
    auto e = Item("B", 0, 0, c.aliquota, 0);  // retained ICMS over the unit base
    e.Base_ICMS_Retido = c.base;
    EXPECT_DOUBLE_EQ(CalculaValorICMSRetido(e).Valor_ICMS_Retido, c.st);
    auto a = Item("V", c.base, 0, 0, 0);  // the average burden over the item total
    a.PPctCargaTribMedia = c.aliquota;
    // The base is divided by this rate, so leaving it at 0 would throw.
    a.ICMS_Interestadual = 12;
    EXPECT_DOUBLE_EQ(CalculaValorICMSRetido(a).Valor_ICMS_Retido, c.st);
  }
  double baseF = 0, st = 0, op = 0;
  CalculaValorICMSRetidoOP(1, 10, 4.42, 0, 25, baseF, st, op);
  EXPECT_DOUBLE_EQ(op, 1.11);
}

TEST(CalculaValorICMSRetidoOP, RetidoPositivoComMargem) {
  double baseF = -1, st = -1, op = -1;
  // Base 2 x 50 x 1.4 = 140; 18% of it is 25.20, less the own 18.00, leaves 7.20.
  CalculaValorICMSRetidoOP(2, 50, 100, 40, 18, baseF, st, op);
  EXPECT_DOUBLE_EQ(op, 18);
  EXPECT_DOUBLE_EQ(baseF, 140);
  EXPECT_NEAR(st, 7.2, 1e-9);
  CalculaValorICMSRetidoOP(1, 50, 100, 0, 18, baseF, st, op);
  EXPECT_LT(st, 0);  // base below the item total: no retained ICMS
}

TEST(CalculaKmMedia, QuilometrosPorMesDeTrintaDias) {
  const TDateTime ref = runtime::EncodeDate(2024, 6, 30);
  // Covers a sale under 30 days old, which counts as one month, a date of 0, a date after the
  // reference and halves that go to the even number: 2.5 gives 2 and 3.5 gives 4.
  struct {
    int km;
    TDateTime venda;
    int esperado;
  } casos[] = {
      {12000, ref - 90, 4000}, {12000, ref - 10, 12000}, {12000, 0, 12000},
      {12000, ref + 90, 4000}, {12000, ref - 45, 8000},  {0, ref - 90, 0},
      {-5, ref - 90, 0},       {5, ref - 60, 2},         {7, ref - 60, 4},
  };
  for (const auto &c : casos)
    EXPECT_EQ(CalculaKmMedia(c.km, c.venda, ref), c.esperado) << c.km << " " << ref - c.venda;
}

// LEAP belongs without the flag, FIAT only with it, and letter case counts.
TEST(MarcaFiat, GrupoDaMarca) {
  EXPECT_TRUE(MarcaFiat("LEAP", false));
  EXPECT_FALSE(MarcaFiat("FIAT", false));
  EXPECT_TRUE(MarcaFiat("FIAT", true));
  EXPECT_FALSE(MarcaFiat("fiat", true));
  EXPECT_FALSE(MarcaFiat("VW", true));
}

/*
 * Checks rounding, truncation and the reading of numbers from text, then the percentage and
 * installment calculations that pick a rounding by mode. The rounding routines are set against the
 * same halves because that is where they part. The installment cases go on to check what is left
 * between a total and the sum of its rounded parts.
 */
#include <gtest/gtest.h>

#include "common/zynutils/Numeros.h"
#include "platform/runtime/Exceptions.h"

using namespace ZynUtils;

// Rounding -0.125 and 0.125 to cents shows the differences. Arredonda sends halves up, giving
// -0.12 and 0.13; ArredondaSimples sends them away from zero, giving -0.13 and 0.13.
// ArredondaParaPar goes to the even cent, so 0.125 gives 0.12 but 0.375 gives 0.38. ArredondaPar
// also goes to even, yet 2.3451 is past the half and gives 2.35.
TEST(ZynUtilsNumeros, Rounding) {
  // The meaning of the first argument varies. For Arredonda and ArredondaSimples it is a power of
  // ten: -2 means cents and 2 means hundreds, so 1250 becomes 1300. ArredondaPar gives cents for
  // both 2 and -2. The truncating routines take a positive count of decimals. The results are
  // computed while the table is built, so an exception there ends the test before any row is
  // compared.
  struct Case {
    const char *rotina;
    double obtido, esperado;
  } casos[] = {
      {"Arredonda(-2, 0.125)", Arredonda(-2, 0.125), 0.13},
      {"Arredonda(-2, 12.345)", Arredonda(-2, 12.345), 12.35},
      {"Arredonda(-2, -12.345)", Arredonda(-2, -12.345), -12.34},
      {"Arredonda(-2, 0.0049999995)", Arredonda(-2, 0.0049999995), 0.01},  // a millionth below
      {"Arredonda(-2, 0.004998)", Arredonda(-2, 0.004998), 0.0},
      {"Arredonda(0, 2.5)", Arredonda(0, 2.5), 3},
      {"Arredonda(0, 1.49)", Arredonda(0, 1.49), 1},
      {"Arredonda(2, 1250)", Arredonda(2, 1250), 1300},
      {"ArredondaPar(2, 0.125)", ArredondaPar(2, 0.125, 1e-5), 0.12},
      {"ArredondaPar(2, 2.345)", ArredondaPar(2, 2.345, 1e-5), 2.34},
      {"ArredondaPar(2, 2.355)", ArredondaPar(2, 2.355, 1e-5), 2.36},
      {"ArredondaPar(2, 2.3451)", ArredondaPar(2, 2.3451, 1e-5), 2.35},
      {"ArredondaPar(2, -2.355)", ArredondaPar(2, -2.355, 1e-5), -2.36},
      {"ArredondaPar(2, 1234.5678)", ArredondaPar(2, 1234.5678, 1e-5), 1234.57},
      {"ArredondaPar(-2, 0.125)", ArredondaPar(-2, 0.125, 1e-5), 0.12},
      {"ArredondaPar(0, 2.5)", ArredondaPar(0, 2.5, 1e-5), 2},
      // The three roundings to cents apart on the same halves.
      {"ArredondaSimples(-2, 0.125)", ArredondaSimples(-2, 0.125), 0.13},
      {"ArredondaSimples(-2, -0.125)", ArredondaSimples(-2, -0.125), -0.13},
      {"ArredondaSimples(0, 1234.5)", ArredondaSimples(0, 1234.5), 1235},
      // Exact halves reached by a product or a division, below the half in binary.
      {"ArredondaSimples(-2, 4.42 x 25%)", ArredondaSimples(-2, 4.42 * 25 / 100), 1.11},
      {"ArredondaSimples(-2, -4.42 x 25%)", ArredondaSimples(-2, -4.42 * 25 / 100), -1.11},
      {"ArredondaSimples(-2, 0.36 x 12.5%)", ArredondaSimples(-2, 0.36 * 12.5 / 100), 0.05},
      {"ArredondaSimples(-2, 3.33 / 2)", ArredondaSimples(-2, 3.33 / 2), 1.67},
      {"ArredondaSimples(-2, 45.90 / 3)", ArredondaSimples(-2, 45.90 / 3), 15.30},
      {"ArredondaSimples(-2, 1.0049)", ArredondaSimples(-2, 1.0049), 1.00},
      {"ArredondaSimples(-2, 0.004)", ArredondaSimples(-2, 0.004), 0},
      {"ArredondaSimples(-2, 0.005)", ArredondaSimples(-2, 0.005), 0.01},
      {"ArredondaSimples(-4, 2.00005)", ArredondaSimples(-4, 2.00005), 2.0001},
      {"ArredondaSimples(1, 125)", ArredondaSimples(1, 125), 130},
      {"Arredonda(-2, -0.125)", Arredonda(-2, -0.125), -0.12},
      {"ArredondaParaPar(-2, 0.125)", ArredondaParaPar(-2, 0.125), 0.12},
      {"ArredondaParaPar(-2, 0.375)", ArredondaParaPar(-2, 0.375), 0.38},
      {"ArredondaParaPar(0, 2.5)", ArredondaParaPar(0, 2.5), 2},
      {"ArredondaParaPar(0, -3.5)", ArredondaParaPar(0, -3.5), -4},
      {"TruncaDecimais(2, 1.2349)", TruncaDecimais(2, 1.2349), 1.23},
      // A 9 after the cut does not carry into it: truncation, not rounding.
      {"TruncaDecimais(2, 1.2396)", TruncaDecimais(2, 1.2396), 1.23},
      {"TruncaDecimais(2, -1.2349)", TruncaDecimais(2, -1.2349), -1.23},
      {"TruncaDecimais(2, -1.2396)", TruncaDecimais(2, -1.2396), -1.23},
      {"TruncaDecimais(2, 1.9996)", TruncaDecimais(2, 1.9996), 1.99},
      {"TruncaDecimais(2, 10.33 x 12%)", TruncaDecimais(2, 10.33 * 12 / 100), 1.23},
      // The binary noise of an amount is not a digit: 0.29 and a cent's difference stay whole.
      {"TruncaDecimais(2, 0.29)", TruncaDecimais(2, 0.29), 0.29},
      {"TruncaDecimais(2, 100 - 99.99)", TruncaDecimais(2, 100 - 99.99), 0.01},
      {"TruncaDecimais(2, 0.1 + 0.7)", TruncaDecimais(2, 0.1 + 0.7), 0.8},
      {"TruncaDecimais(2, 4.35 x 100 / 100)", TruncaDecimais(2, 4.35 * 100 / 100), 4.35},
      {"TruncaCasasDecimais(2, 1.2396)", TruncaCasasDecimais(2, 1.2396), 1.23},
      {"TruncaDecimais(0, 7.4)", TruncaDecimais(0, 7.4), 7},
      {"TruncaCasasDecimais(2, 1.2349)", TruncaCasasDecimais(2, 1.2349), 1.23},
      {"CortaDecimais(2, 0.129)", CortaDecimais(2, 0.129), 0.12},
      {"CortaDecimais(2, -1.239)", CortaDecimais(2, -1.239), -1.23},
      {"CortaDecimais(2, 5)", CortaDecimais(2, 5), 5},
      {"CortaDecimais(0, 5.9)", CortaDecimais(0, 5.9), 5},
      {"CortaDecimais(2, 0.00001)", CortaDecimais(2, 0.00001), 0},  // written 1E-5 by FloatToStr
      {"CortaDecimais(2, 1e15 + 0.5)", CortaDecimais(2, 1e15 + 0.5), 1e15 + 0.5},
  };
  // This comparison allows a few units in the last binary place, as amounts such as 15.30 have no
  // exact double.
  for (const auto &c : casos) EXPECT_DOUBLE_EQ(c.obtido, c.esperado) << c.rotina;
  // NaN raises the conversion error instead of being passed through.
  EXPECT_THROW(CortaDecimais(2, std::numeric_limits<double>::quiet_NaN()), runtime::EConvertError);
}

TEST(ZynUtilsNumeros, TextToFloatDropsThousandsSeparators) {
  // Only text with no characters counts as 0; the blanks tested below raise an error.
  EXPECT_EQ(TextoParaFloat(""), 0);
  EXPECT_EQ(TextoParaFloat("1.234,56"), 1234.56);
  EXPECT_EQ(TextoParaFloat("-0,5"), -0.5);
  // Swapped separators show that the settings argument decides which mark is dropped and which
  // starts the decimals.
  runtime::FormatSettings ponto;
  ponto.DecimalSeparator = u'.';
  ponto.ThousandSeparator = u',';
  EXPECT_EQ(TextoParaFloat("1,234.56", ponto), 1234.56);
  EXPECT_THROW(TextoParaFloat("abc"), runtime::EConvertError);
  EXPECT_THROW(TextoParaFloat("  "), runtime::EConvertError);
}

TEST(ZynUtilsNumeros, PercentagesAndInstallmentsByRoundingMode) {
  // Modo "A" halves to even, "P" halves up, anything else truncates.
  EXPECT_DOUBLE_EQ(CalculaPercentual("A", 12.5, 1), 0.12);
  // 1% of 12.5 is 0.125, exactly half a cent, so "P" goes up to 0.13 while "A" stays on the even
  // 0.12.
  EXPECT_DOUBLE_EQ(CalculaPercentual("P", 12.5, 1), 0.13);
  EXPECT_DOUBLE_EQ(CalculaPercentual("T", 12.5, 1), 0.12);
  // An empty mode truncates as well: 0.129 gives 0.12, where rounding would give 0.13.
  EXPECT_DOUBLE_EQ(CalculaPercentual("", 12.9, 1), 0.12);
  for (const char *modo : {"A", "P", "x"}) {
    EXPECT_EQ(CalculaPercentual(modo, 0, 10), 0);
    EXPECT_EQ(CalculaPercentual(modo, 10, 0), 0);
  }
  EXPECT_DOUBLE_EQ(CalculaPercentual("x", 0.001, 1), 0);  // tiny results do not raise
  EXPECT_DOUBLE_EQ(CalculaValorParcela(3, "P", 100), 33.33);
  // 200 / 3 is 66.666..., so truncation and rounding differ by a cent here, unlike 100 / 3 above.
  EXPECT_DOUBLE_EQ(CalculaValorParcela(3, "T", 200), 66.66);
  EXPECT_DOUBLE_EQ(CalculaValorParcela(3, "P", 200), 66.67);
  // A count of zero gives 0 instead of a division by zero.
  EXPECT_EQ(CalculaValorParcela(0, "P", 200), 0);
  // The difference is the total less count times installment: 100 - 3 x 33.33 leaves 0.01. It is
  // negative when the installments add up to more than the total, as with 3 x 66.67 = 200.01.
  EXPECT_DOUBLE_EQ(CalculaDiferencaParcela(3, "P", 100, 33.33), 0.01);
  EXPECT_DOUBLE_EQ(CalculaDiferencaParcela(3, "P", 200, 66.67), -0.01);
  // Other modes: two decimals with halves away from zero (not truncation).
  EXPECT_DOUBLE_EQ(CalculaDiferencaParcela(1, "T", 10.125, 10), 0.13);
  EXPECT_DOUBLE_EQ(CalculaDiferencaParcela(1, "T", 9.875, 10), -0.13);
  EXPECT_DOUBLE_EQ(CalculaDiferencaParcela(1, "A", 10.125, 10), 0.12);
  // The difference is -0.125, and "P" sends halves up, towards zero for a negative value; "T" gave
  // -0.13 for the same amounts.
  EXPECT_DOUBLE_EQ(CalculaDiferencaParcela(1, "P", 9.875, 10), -0.12);
  EXPECT_DOUBLE_EQ(CalculaDiferencaParcela(1, "T", 10.129, 10), 0.13);
  // A zero total or installment gives 0 at once; the plain formula would give -3 here and 1 on the
  // next line.
  EXPECT_EQ(CalculaDiferencaParcela(3, "P", 0, 1), 0);
  EXPECT_EQ(CalculaDiferencaParcela(3, "P", 1, 0), 0);
}

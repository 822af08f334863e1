/*
 * Computes retained ICMS for an item, plus two small helpers for monthly mileage and brand. The
 * main calculation picks one of four roads from the input, and each derives a base, applies a rate
 * and, in its own way, accounts for the operation's own tax. Amounts are rounded to cents at set
 * steps, and the casts to double between them drop the extended precision, so moving either can
 * shift a cent.
 */
#include "common/zynutils/Calculos.h"

#include <cmath>

#include "common/zynutils/Numeros.h"

namespace ZynUtils {

namespace {

using Ext = long double;  // the tax rules compute their intermediates in extended precision

// Cents, halves away from zero, on the amount's decimal meaning (ArredondaSimples): an exact half
// cent reaches here with the binary noise of its factors.
double R2(Ext x) { return ArredondaSimples(-2, static_cast<double>(x)); }

}  // namespace

// The roads are tried in order and the first match returns, so the order of the tests is part of
// the rule: an average tax load wins over everything after it.
TResultadoICMSRetido CalculaValorICMSRetido(const TEntradaICMSRetido &E) {
  TResultadoICMSRetido R;
  R.PValFCP = E.PValFCP;  // only the general road with a poverty-fund rate computes it
  const Ext ipi = E.Valor_IPI;
  const Ext margem = E.Pct_Margem_Lucro;
  const Ext desconto = E.PValICMSComoDesconto;
  const bool paraV = E.PPara_ICMS_Retido == QLatin1String("V");

  // IPI share of the base: all of it unless a percentage is given.
  const auto ipiNaBase = [&]() -> Ext {
    // With IPI of 100, a percentage of 50 puts 50.00 in the base, while 0 puts in the whole 100.
    return E.PctBaseICMSRetido > 0 ? R2(ipi * E.PctBaseICMSRetido / 100) : ipi;
  };

  if (E.PPctCargaTribMedia > 0) {
    if (E.ICMS_Interestadual == 0)
      throw ECalculoInvalido(QStringLiteral(
          "Não foi possível calcular o ICMS retido: a alíquota interestadual está zerada."));
    R.Valor_ICMS_Operacao_Propria =
        desconto > 0 ? E.PValICMSComoDesconto
                     : R2(Ext(E.ValorTotalItemICMSNormal) * E.Aliquota_ICMS / 100);
    R.Valor_ICMS_Retido = R2((Ext(E.Valor_Total_Item) + ipi) * E.PPctCargaTribMedia / 100);
    // The base is worked back from the two taxes. For an item of 1000 without IPI, 12% own, 5%
    // load and 12% interstate: 120 + 50 = 170, and 170 / 12 * 100 = 1416.67. The zero check above
    // protects this division.
    R.BaseF_ICMS_Retido =
        R2((Ext(R.Valor_ICMS_Operacao_Propria) + R.Valor_ICMS_Retido) / E.ICMS_Interestadual * 100);
    return R;
  }

  if (E.Aliq_ICMS_Retido > 0 && paraV &&
      (E.UFRevenda == QLatin1String("PR") || E.PUtilizaSuframaNordeste) && !E.PSuframa.isEmpty()) {
    const Ext normal = E.ValorTotalItemICMSNormal == 0 ? E.Valor_Total_Item
                                                         : E.ValorTotalItemICMSNormal;
    Ext op = 0;
    if (desconto > 0)
      op = desconto;
    else if (E.Aliquota_ICMS > 0)
      op = R2((normal + ipi) * E.Aliquota_ICMS / 100);
    // Given the test above, this is false only outside PR with no discount. It decides whether the
    // own tax leaves the base before the margin or after it.
    const bool deducao = (E.PUtilizaSuframaNordeste && !E.PSuframa.isEmpty() && desconto > 0) ||
                         E.UFRevenda == QLatin1String("PR");
    Ext total = E.Valor_Total_Item;
    if (deducao) total = static_cast<double>(total - op);
    Ext base = static_cast<double>(ipiNaBase() + total);
    if (deducao) {
      // For PR, item 1000, IPI 100, own tax 110 and margin 40%: 100 + 890 = 990, plus 396 gives
      // 1386.
      if (margem > 0) base = static_cast<double>(base + R2(base * margem / 100));
    } else {
      if (margem > 0) base = R2(base * (1 + margem / 100));
      // The same figures without the early deduction give 1100 * 1.4 = 1540, less 110, so 1430.
      base = static_cast<double>(base - op);
    }
    R.BaseF_ICMS_Retido = static_cast<double>(base);
    R.Valor_ICMS_Operacao_Propria = static_cast<double>(op);
    R.Valor_ICMS_Retido = static_cast<double>(R2(base * E.Aliq_ICMS_Retido / 100) - op);
    return R;
  }

  if (!E.PUFCliente.isEmpty() && std::fabs(E.Pct_Margem_Lucro) <= 0.001) {
    // The item total comes first here, with the normal ICMS total as fallback; the other roads
    // that choose between them do the reverse.
    const Ext normal = E.Valor_Total_Item > 0 ? E.Valor_Total_Item : E.ValorTotalItemICMSNormal;
    Ext op = 0;
    if (desconto > 0)
      op = desconto;
    else if (E.Aliquota_ICMS > 0)
      op = R2(normal * E.Aliquota_ICMS / 100);
    // The poverty-fund rate only enlarges the base through the divisor; the tax below still uses
    // Aliq_ICMS_Retido alone.
    const double aliquotas =
        E.PbFCPCompoeICMSSTDIFAL ? E.Aliq_ICMS_Retido + E.PAliqFCPST : E.Aliq_ICMS_Retido;
    // Dividing puts the tax inside its own base. Item 1000, own 12% and retained 18%: 880 / 0.82 =
    // 1073.17, taxed 193.17, less 120 leaves 73.17.
    const Ext divisor = 1 - Ext(aliquotas) / 100;
    if (divisor == 0)
      throw ECalculoInvalido(QStringLiteral(
          "Não foi possível calcular o ICMS retido: as alíquotas somam 100%."));
    double base = Arredonda(-2, static_cast<double>(E.Valor_Total_Item - op));
    base = Arredonda(-2, static_cast<double>(base / divisor));
    R.BaseF_ICMS_Retido = base;
    R.Valor_ICMS_Operacao_Propria = static_cast<double>(op);
    R.Valor_ICMS_Retido = static_cast<double>(R2(Ext(base) * E.Aliq_ICMS_Retido / 100) - op);
    return R;
  }

  const Ext normal =
      E.ValorTotalItemICMSNormal == 0 ? E.Valor_Total_Item : E.ValorTotalItemICMSNormal;
  Ext base = 0, st = 0;
  if (E.Aliq_ICMS_Retido > 0 && paraV) {
    // Item 1000 with no IPI, margin 40%, retained 18% and own 12%: base 1400, tax 252 less 120, so
    // 132.
    base = static_cast<double>(ipiNaBase() + E.Valor_Total_Item);
    if (margem > 0) base = R2(base * (1 + margem / 100));
    Ext proprio = 0;
    if (E.Aliquota_ICMS > 0) {
      if (desconto > 0)
        proprio = desconto;
      else if (E.PSomaIPIICMSCalcST == QLatin1String("S"))
        proprio = R2((normal + ipi) * E.Aliquota_ICMS / 100);
      else
        proprio = R2(normal * E.Aliquota_ICMS / 100);
    }
    st = static_cast<double>(R2(base * E.Aliq_ICMS_Retido / 100) - proprio);
  } else {
    // Here the base is given per unit, and the margin is not applied. "P" charges the difference
    // between two taxes, "B" the full retained rate; with neither, st stays 0.
    base = static_cast<double>(Ext(E.Base_ICMS_Retido) * E.Quantidade);
    if (E.Aliquota_ICMS > 0 && E.PPara_ICMS_Retido == QLatin1String("P") &&
        E.ICMS_Interestadual > 0)
      st = static_cast<double>((desconto > 0 ? desconto : R2(base * E.Aliquota_ICMS / 100)) -
                               R2(normal * E.ICMS_Interestadual / 100));
    if (E.Aliq_ICMS_Retido > 0 && E.PPara_ICMS_Retido == QLatin1String("B"))
      st = R2(base * E.Aliq_ICMS_Retido / 100);
  }
  // The fund's part is taken out of st, so the two results add up to the tax before the split:
  // base 1400 at 2% gives 28, and 132 becomes 104.
  if (E.PPctFECP > 0) {
    R.PValFCP = R2(base * E.PPctFECP / 100);
    st = static_cast<double>(st - R.PValFCP);
  }
  R.BaseF_ICMS_Retido = static_cast<double>(base);
  R.Valor_ICMS_Retido = static_cast<double>(st);
  return R;
}

// One rate serves both taxes, and the own tax must be set first because the last step subtracts
// it. Ten units of base 100, item total 1000, margin 40% and rate 18%: 180, then 1400, then 252 -
// 180 = 72.
void CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria,
                              double Valor_Total_Item, double Pct_Margem_Lucro,
                              double Aliquota_ICMS_Ret, double &Basef_ICMS_Retido,
                              double &Valor_ICMS_Retido, double &Valor_ICMS_Operacao_Propria) {
  Valor_ICMS_Operacao_Propria = R2(Ext(Valor_Total_Item) * Aliquota_ICMS_Ret / 100);
  Basef_ICMS_Retido =
      R2(Ext(Base_ICMS_Operacao_Propria) * quantidade * (1 + Ext(Pct_Margem_Lucro) / 100));
  Valor_ICMS_Retido = static_cast<double>(R2(Ext(Basef_ICMS_Retido) * Aliquota_ICMS_Ret / 100) -
                                          Ext(Valor_ICMS_Operacao_Propria));
}

int CalculaKmMedia(int KmAtual, TDateTime DtaVenda, TDateTime DataReferencia) {
  if (KmAtual <= 0) return 0;
  const qint64 dias = DtaVenda > 0 ? runtime::DaysBetween(DtaVenda, DataReferencia) : 0;
  double meses = dias >= 1 ? dias / 30.0 : 0;
  // Less than 30 days, or no sale date, counts as one month, so the division never inflates the
  // average: 3000 km in 10 days stays 3000, in 45 days gives 2000.
  if (meses < 1) meses = 1;
  return static_cast<int>(std::nearbyint(KmAtual / meses));  // ties to even
}

bool MarcaFiat(const QString &Marca, bool IncluiFiat) {
  return Marca == QLatin1String("LEAP") || (IncluiFiat && Marca == QLatin1String("FIAT"));
}

}  // namespace ZynUtils

#include "common/zynutils/Numeros.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/zynutils/QDUtils01.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"

namespace ZynUtils {

using Extended = long double;  // the platform's 80-bit intermediate type

namespace {

// 10^expoente from the single-precision constant 10, as the platform's IntPower builds it.
Extended PotenciaDez(qint64 expoente) {
  const qint64 n = std::min<qint64>(expoente < 0 ? -expoente : expoente, 400);
  Extended p = 1;
  for (qint64 i = 0; i < n; ++i) p *= 10.0f;
  return expoente < 0 ? 1 / p : p;
}

Extended Frac(Extended x) { return x - std::trunc(x); }

// Half away from zero at `casas` decimals, on the value's decimal meaning: its 15 significant
// digits. Read on the binary value itself, an exact half cent reached by a product or a division
// fell short of its half (4.42 x 25% is 1.10499999999999998 in binary) and went down: four in ten
// of the half cents of amounts and rates.
double ArredondaMetadeAcima(double valor, int casas) {
  if (!std::isfinite(valor)) return valor;
  char texto[40];
  std::snprintf(texto, sizeof texto, "%.14e", std::fabs(valor));  // d.dddddddddddddde+XX
  const char *e = std::strchr(texto, 'e');
  if (!e) return valor;
  const int expoente = std::atoi(e + 1);
  char digitos[16];
  digitos[0] = texto[0];
  std::memcpy(digitos + 1, texto + 2, 14);
  digitos[15] = '\0';
  // Digits kept: those before the point and `casas` after it.
  const long long mantidos = static_cast<long long>(expoente) + 1 + casas;
  if (mantidos >= 15) return valor;  // nothing of the value lies past the place rounded to
  long long n = 0;
  for (long long i = 0; i < mantidos; ++i) n = n * 10 + (digitos[i] - '0');
  if (mantidos >= 0 && digitos[mantidos] >= '5') ++n;
  if (n == 0) return 0.0;
  char resultado[48];
  std::snprintf(resultado, sizeof resultado, "%s%llde%d", std::signbit(valor) ? "-" : "", n, -casas);
  double r = 0;
  std::from_chars(resultado, resultado + std::strlen(resultado), r);
  return r;
}

double ArredondaPorModo(const QString &Modo, double valor) {
  if (Modo == u"A") return ArredondaPar(2, valor, 0.00001);
  if (Modo == u"P") return Arredonda(-2, valor);
  return CortaDecimais(2, valor);
}

// FloatToStr, but never in exponent form: the digits that CortaDecimais cuts must stand in
// positional notation, or a tiny or huge value would not read back as a number.
QString TextoPosicional(double valor, const runtime::FormatSettings &fs) {
  QString s = runtime::FloatToStr(valor, fs);
  if (!s.contains(u'E')) return s;
  runtime::FloatDecimal d = runtime::FloatToDecimal(valor, 15, 9999);
  QString inteiro, fracao;
  if (d.exponent <= 0) {
    inteiro = QStringLiteral("0");
    fracao = QString(-d.exponent, u'0') + d.digits;
  } else {
    inteiro = d.digits.left(d.exponent);
    inteiro += QString(d.exponent - inteiro.size(), u'0');
    fracao = d.digits.mid(d.exponent);
  }
  s = d.negative ? u'-' + inteiro : inteiro;
  if (!fracao.isEmpty()) s += fs.DecimalSeparator + fracao;
  return s;
}

}  // namespace

double TextoParaFloat(const QString &Texto, const runtime::FormatSettings &fs) {
  if (Texto.isEmpty()) return 0;
  const QString semMilhar = fs.DecimalSeparator == u'.' ? RetiraStrings(QStringLiteral(","), Texto)
                                                        : RetiraStrings(QStringLiteral("."), Texto);
  return runtime::StrToFloat(semMilhar, fs);
}

double Arredonda(int Expoente, double Valor) {
  const Extended p = PotenciaDez(Expoente);
  const Extended x = static_cast<Extended>(Valor) / p + 0.0001L * p;
  if (!std::isfinite(x) || std::fabs(x) >= 9.2e18L) return Valor;  // nothing left to round
  const Extended r = std::nearbyint(x);  // ties to even, as the platform's Round
  return static_cast<double>(r * p);
}

double ArredondaSimples(int Expoente, double Valor) { return ArredondaMetadeAcima(Valor, -Expoente); }

double ArredondaParaPar(int Expoente, double Valor) {
  const Extended p = PotenciaDez(Expoente);
  const Extended x = static_cast<Extended>(Valor) / p;
  if (!std::isfinite(x) || std::fabs(x) >= 9.2e18L) return Valor;
  return static_cast<double>(std::nearbyint(x) * p);
}

double ArredondaPar(int Casas, double Valor, double Tolerancia) {
  if (!std::isfinite(Valor)) return Valor;
  const bool negativo = Valor < 0;
  const Extended P = PotenciaDez(Casas < 0 ? -static_cast<qint64>(Casas) : Casas);
  const Extended a = std::fabs(static_cast<Extended>(Valor)) / 10;
  if (a >= 9.2e17L) return Valor;
  const Extended dezenas = std::trunc(a);
  Extended g = Frac(a) * 10 * P;
  g = std::floor(g * 1e9L + 0.5L) / 1e9L;  // ninth decimal, halves away from zero (g >= 0)
  Extended h = std::trunc(g);
  const Extended l = std::trunc(Frac(g) * 100);
  if (l > 50) {
    h += 1;
  } else if (l == 50) {
    if (std::fmod(h, 2.0L) != 0)
      h += 1;
    else if (Frac(g * 10) > Tolerancia)
      h += 1;
  }
  const Extended r = dezenas * 10 + h / P;
  return static_cast<double>(negativo ? -r : r);
}

// The fraction is first taken to its ninth decimal, which drops the binary noise of an amount
// (0.29 held as 0.28999999999999998) and nothing it means, and then cut. Taken to one decimal
// past the cut, as it was, a digit 9 there carried: 1.2396 truncated to 1.24, a cent above the
// truncation that the tax and title rules ask for (1.23).
double TruncaDecimais(int Casas, double Valor, const runtime::FormatSettings &fs) {
  if (Casas < 0) Casas = 0;
  if (Casas > 17) Casas = 17;
  const double i = std::trunc(Valor);
  const double f = Valor - i;
  const QString s = runtime::FormatFloat(QStringLiteral("0.") + QString(std::max(Casas + 1, 9), u'0'),
                                         std::fabs(f), fs);
  const double q = runtime::StrToFloat(runtime::Copy(s, 1, Casas + 2), fs);
  return Valor < 0 ? i - q : i + q;
}

double TruncaCasasDecimais(int Casas, double Valor, const runtime::FormatSettings &fs) {
  return TruncaDecimais(Casas, Valor, fs);
}

double CortaDecimais(int Casas, double Valor, bool, const runtime::FormatSettings &fs) {
  const QString s = TextoPosicional(Valor, fs);
  const qsizetype p = runtime::Pos(QString(fs.DecimalSeparator), s);
  QString inteiro = s, mantidos = QStringLiteral("0");
  if (p > 0) {
    inteiro = runtime::Copy(s, 1, p - 1);
    mantidos = runtime::Copy(s, p + 1, std::max(Casas, 0));
  }
  return runtime::StrToFloat(inteiro + fs.DecimalSeparator + mantidos, fs);
}

double CalculaPercentual(const QString &Modo, double Valor, double Percentual) {
  if (Valor == 0 || Percentual == 0) return 0;
  return ArredondaPorModo(Modo, Valor * Percentual / 100);
}

double CalculaValorParcela(int Parcelas, const QString &Modo, double Total) {
  if (Total == 0 || Parcelas == 0) return 0;
  return ArredondaPorModo(Modo, Total / Parcelas);
}

double CalculaDiferencaParcela(int Parcelas, const QString &Modo, double Total, double Parcela) {
  if (Total == 0 || Parcela == 0 || Parcelas == 0) return 0;
  const double diferenca = Total - Parcelas * Parcela;
  if (Modo == u"A" || Modo == u"P") return ArredondaPorModo(Modo, diferenca);
  return ArredondaMetadeAcima(diferenca, 2);
}

}  // namespace ZynUtils

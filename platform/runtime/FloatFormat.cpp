#include "platform/runtime/FloatFormat.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/runtime/DigitLanes.h"
#include "platform/runtime/ShortDecimal.h"
#include "platform/runtime/Utf8.h"

namespace runtime {

namespace {

// The rounded decimal digits of a value, in a fixed buffer (one per value formatted).
struct Digits {
  bool negative = false;
  bool nan = false;
  bool inf = false;
  int exponent = 0;  // value = 0.d1d2d3... x 10^exponent
  int n = 0;         // no leading or trailing zeros; 0 for zero
  char d[20];

  bool special() const { return nan || inf; }
  char at(int i) const { return i < n ? d[i] : '0'; }  // digit i, zeros past the last
};

// The 18 significant digits of a (> 0, finite) correctly rounded, ties to even, as printf's
// "%.17e" gives them, by integer arithmetic: exact wherever the value times the power of ten fits
// 128 bits (1E-5 up to 2^53, where nearly every amount and date lies). False elsewhere.
bool Digits18(double a, std::uint64_t &digits, int &exponent) {
  using u128 = unsigned __int128;
  constexpr const std::uint64_t *kPow10 = kPowersOf10;
  std::uint64_t bits;
  std::memcpy(&bits, &a, 8);
  const int biased = int(bits >> 52) & 0x7FF;
  if (biased == 0) return false;  // subnormal
  const std::uint64_t mant = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
  const int k = biased - 1075;  // a = mant * 2^k
  if (k >= 0 || k < -120) return false;
  int e = ((k + 52) * 78913 >> 18) + 1;  // floor(log10 a) + 1, or one below it
  for (int tentativa = 0; tentativa < 3; ++tentativa) {
    const int p = 18 - e;
    if (p < 0 || p > 22) return false;
    const u128 escala = p <= 19 ? u128(kPow10[p]) : u128(kPow10[19]) * kPow10[p - 19];
    const u128 n = u128(mant) * escala;  // below 2^53 * 10^22 < 2^127
    const int sh = -k;
    u128 q = n >> sh;
    if (q < kPow10[17]) {
      --e;
      continue;
    }
    if (q >= kPow10[18]) {
      ++e;
      continue;
    }
    const u128 resto = n - (q << sh), metade = u128(1) << (sh - 1);
    if (resto > metade || (resto == metade && (q & 1))) ++q;
    if (q == kPow10[18]) {
      q = kPow10[17];
      ++e;
    }
    digits = std::uint64_t(q);
    exponent = e;
    return true;
  }
  return false;
}

// The 15 digits that rounding the 18 of a (> 0) gives, without the 18. a is mant / 2^sh; times
// the power of ten that brings it to 15 integer digits it is mant x 10^p / 2^sh, a product of 128
// bits that the shift splits into the integer i and the fraction's bits r. Its 18 digits round
// the fraction's first three places, ties to even, and the 15 round those half up: i + 1 where the
// fraction reaches 0.4995, that is 2000 r >= 999 x 2^sh, compared in whole numbers (the fraction
// is never 0.4995 itself, which no number of halves makes). Exact from 1E-5 up to 1E15; false
// outside, where the 18 digits decide.
[[gnu::noinline]] bool Digits15Exact(double a, std::uint64_t &digits, int &exponent) {
  using u128 = unsigned __int128;
  std::uint64_t bits;
  std::memcpy(&bits, &a, 8);
  const int biased = int(bits >> 52) & 0x7FF;
  if (biased == 0) return false;  // subnormal
  const std::uint64_t mant = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
  const int sh = 1075 - biased;  // a = mant / 2^sh
  if (sh <= 0 || sh > 80) return false;
  int e = ((biased - 1023) * 78913 >> 18) + 1;  // floor(log10 a) + 1, or one below it
  int p = 15 - e;
  if (p < 0 || p > 19) return false;
  u128 n = u128(mant) * kPowersOf10[p];  // below 2^53 x 10^19 < 2^117
  std::uint64_t inteiro = std::uint64_t(n >> sh);
  if (inteiro >= 1000000000000000ull) {  // e was one below: a power of ten fewer
    if (p == 0) return false;
    ++e;
    n = u128(mant) * kPowersOf10[--p];
    inteiro = std::uint64_t(n >> sh);
  }
  if (inteiro < 100000000000000ull) return false;
  const u128 resto = n & ((u128(1) << sh) - 1);
  digits = inteiro + (resto * 2000 >= u128(999) << sh);
  exponent = e;
  if (digits == 1000000000000000ull) {  // just below 10^15, rounded up to the next power
    digits /= 10;
    ++exponent;
  }
  return true;
}

// Digits15Exact's digits from the product in doubles: a times the power of ten is, exactly, the
// double y and its error (fma), so the integer i and the fraction y - i + error, whose sum is off
// by some 1E-16 at most. Within a billionth of 0.4995, and where y meets a power of ten (which
// the error may put on either side), the whole numbers decide (Inteiros); outside the range of
// Digits15Exact, nothing here does (Fora).
enum class Produto { Digitos, Inteiros, Fora };
[[gnu::always_inline]] inline Produto Digits15Product(double a, std::uint64_t &digits, int &exponent) {
  static constexpr double kPow[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
  std::uint64_t bits;
  std::memcpy(&bits, &a, 8);
  const int biased = int(bits >> 52) & 0x7FF;
  if (unsigned(biased - 1) >= 0x7FEu) return Produto::Fora;  // zero, subnormal, infinity, NaN
  int e = ((biased - 1023) * 78913 >> 18) + 1;  // floor(log10 a) + 1, or one below it
  int p = 15 - e;
  if (unsigned(p) > 19u) return Produto::Fora;
  double y = a * kPow[p];
  if (y >= 1e15) {  // e was one below
    if (p == 0) return Produto::Fora;
    ++e;
    y = a * kPow[--p];
  }
  if (!(y > 1e14 && y < 1e15)) return Produto::Inteiros;
  const double erro = std::fma(a, kPow[p], -y);  // a * 10^p = y + erro (10^p is exact)
  const auto inteiro = static_cast<std::int64_t>(y);
  // Above -1/16 and below 1: below zero the product is just under i, whose digits it keeps. Its
  // distance from 0.4995 is zero only where it is 0.4995, so its sign says which side it lies.
  const double alem = ((y - static_cast<double>(inteiro)) + erro) - 0.4995;
  if (std::fabs(alem) < 1e-9) return Produto::Inteiros;
  digits = std::uint64_t(inteiro) + (alem >= 0);
  exponent = e;
  if (digits == 1000000000000000ull) {  // just below 10^15, rounded up to the next power
    digits /= 10;
    ++exponent;
  }
  return Produto::Digitos;
}

[[gnu::always_inline]] inline bool Digits15(double a, std::uint64_t &digits, int &exponent) {
  switch (Digits15Product(a, digits, exponent)) {
    case Produto::Digitos: return true;
    case Produto::Inteiros: return Digits15Exact(a, digits, exponent);
    case Produto::Fora: return false;
  }
  return false;
}

// The last `count` decimal digits of v (zeros first where it has fewer), ending at `end`.
void PutDigits(char *end, std::uint64_t v, int count) {
  for (; count >= 2; count -= 2) {
    const unsigned x = unsigned(v % 100);
    v /= 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * x, 2);
  }
  if (count) *--end = char('0' + v % 10);
}

// The fifteen digits that the 18 of a (> 0, finite) round to, half away from zero on the 16th as
// ToDigits reads it; false where Digits18 finds none.
[[gnu::noinline]] bool Digits15Of18(double a, std::uint64_t &digits, int &exponent) {
  std::uint64_t q;
  if (!Digits18(a, q, exponent)) return false;
  constexpr std::uint64_t k15 = 1000000000000000ull;
  digits = q / 1000;
  if (q - digits * 1000 >= 500) ++digits;
  if (digits == k15) {  // all nines: the next power of ten
    digits = k15 / 10;
    ++exponent;
  }
  return true;
}

// The same 18 digits as text: 18 bytes from d.
bool Digits18(double a, char *d, int &exponent) {
  std::uint64_t q;
  if (!Digits18(a, q, exponent)) return false;
  PutDigits(d + 18, q, 18);
  return true;
}

Digits ToDigits(double value, int precision, int decimals) {
  Digits r;
  if (std::isnan(value)) {
    r.nan = true;
    return r;
  }
  r.negative = std::signbit(value);
  if (std::isinf(value)) {
    r.inf = true;
    return r;
  }
  if (value == 0) {
    r.negative = false;
    return r;
  }
  precision = std::clamp(precision, 1, 18);
  // 18 significant digits, correctly rounded: what the platform's extended type holds of a double.
  int exponent = 0;
  if (!Digits18(std::fabs(value), r.d, exponent)) {
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
    r.d[0] = buf[0];
    std::memcpy(r.d + 1, buf + 2, 17);
    int e = 0;
    const char *p = buf + 20;  // the exponent's sign, after "d.ddddddddddddddddde"
    std::from_chars(p + 1, res.ptr, e);
    exponent = (*p == '-' ? -e : e) + 1;
  }

  const long long keep = std::min<long long>(precision, static_cast<long long>(exponent) + decimals);
  int n = 18;
  if (keep < 0) {
    r.negative = false;
    return r;
  }
  if (keep < 18) {
    n = static_cast<int>(keep);
    if (r.d[n] >= '5') {
      int i = n - 1;
      while (i >= 0 && r.d[i] == '9') {
        r.d[i] = '0';
        --i;
      }
      if (i >= 0) {
        ++r.d[i];
      } else {  // all nines (or nothing kept): the value becomes 10^exponent
        r.d[0] = '1';
        n = 1;
        ++exponent;
      }
    }
  }
  while (n > 0 && r.d[n - 1] == '0') --n;
  if (n == 0) {
    r.negative = false;
    return r;
  }
  r.exponent = exponent;
  r.n = n;
  return r;
}

// ToDigits(value, 15, decimals) for a finite value other than zero whose 18 digits Digits18
// finds, with the rounding to 15 done on their integer: one division, and only the digits kept
// written out. False for the others, which ToDigits takes.
bool Digits15(double value, Digits &r) {
  std::uint64_t v;
  int exponent;
  if (!std::isfinite(value) || value == 0 || !Digits15Of18(std::fabs(value), v, exponent)) return false;
  int n = 15;
  while (v % 100 == 0) {
    v /= 100;
    n -= 2;
  }
  if (v % 10 == 0) {
    v /= 10;
    --n;
  }
  PutDigits(r.d + n, v, n);
  r.negative = std::signbit(value);
  r.exponent = exponent;
  r.n = n;
  return true;
}

// A separator (one UTF-16 unit) as UTF-8: its bytes in b, their count returned.
int SeparatorBytes(QChar c, char *b) {
  char16_t u = c.unicode();
  if (u < 0x80) {
    b[0] = char(u);
    return 1;
  }
  if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;  // an unpaired surrogate, as AppendUtf8 writes it
  if (u < 0x800) {
    b[0] = char(0xC0 | (u >> 6));
    b[1] = char(0x80 | (u & 0x3F));
    return 2;
  }
  b[0] = char(0xE0 | (u >> 12));
  b[1] = char(0x80 | ((u >> 6) & 0x3F));
  b[2] = char(0x80 | (u & 0x3F));
  return 3;
}

inline void Put(ByteWriter &o, QChar c) {
  if (c.unicode() < 0x80) return o.Put(char(c.unicode()));
  char b[4];
  o.Put(b, SeparatorBytes(c, b));
}

void Special(ByteWriter &o, const Digits &d) {
  if (d.nan)
    o.Put("NAN", 3);
  else if (d.negative)
    o.Put("-INF", 4);
  else
    o.Put("INF", 3);
}

void ExponentText(ByteWriter &o, int e, bool alwaysSign, int minDigits) {
  if (e < 0)
    o.Put('-');
  else if (alwaysSign)
    o.Put('+');
  AppendIntPadded(o, std::abs(e), minDigits);
}

void General(ByteWriter &o, const Digits &d, int precision, int expDigits, const FormatSettings &fs) {
  if (d.special()) return Special(o, d);
  if (d.n == 0) return o.Put('0');
  if (d.negative) o.Put('-');
  if (d.exponent > precision || d.exponent < -3) {
    o.Put(d.d[0]);
    if (d.n > 1) {
      Put(o, fs.DecimalSeparator);
      o.Put(d.d + 1, d.n - 1);
    }
    o.Put('E');
    ExponentText(o, d.exponent - 1, false, expDigits);
  } else if (d.exponent <= 0) {
    o.Put('0');
    Put(o, fs.DecimalSeparator);
    o.Fill(-d.exponent, '0');
    o.Put(d.d, d.n);
  } else if (d.n <= d.exponent) {
    o.Put(d.d, d.n);
    o.Fill(d.exponent - d.n, '0');
  } else {
    o.Put(d.d, d.exponent);
    Put(o, fs.DecimalSeparator);
    o.Put(d.d + d.exponent, d.n - d.exponent);
  }
}

// Integer digits and `decimals` fraction digits of a rounded decimal, without sign.
void PlainNumber(ByteWriter &o, const Digits &d, int decimals, QChar thousands, const FormatSettings &fs) {
  if (d.exponent <= 0 || d.n == 0) {
    o.Put('0');
  } else {
    for (int i = 0; i < d.exponent; ++i) {
      o.Put(d.at(i));
      const int left = d.exponent - 1 - i;
      if (!thousands.isNull() && left > 0 && left % 3 == 0) Put(o, thousands);
    }
  }
  if (decimals <= 0) return;
  Put(o, fs.DecimalSeparator);
  for (int k = 0; k < decimals; ++k) {
    if (d.n == 0)
      o.Put('0');
    else if (d.exponent <= 0)
      o.Put(k < -d.exponent ? '0' : d.at(k + d.exponent));
    else
      o.Put(d.at(d.exponent + k));
  }
}

// The amount with the currency symbol where the settings put it: c the symbol, n the number,
// anything else as it stands.
void Currency(ByteWriter &o, const Digits &d, int decimals, QChar thousands, const FormatSettings &fs) {
  static const char *const positivo[] = {"cn", "nc", "c n", "n c"};
  static const char *const negativo[] = {"(cn)", "-cn", "c-n", "cn-", "(nc)", "-nc", "n-c", "nc-",
                                         "-n c", "-c n", "n c-", "c n-", "c -n", "n- c", "(c n)", "(n c)"};
  const int f = d.negative ? fs.NegCurrFormat : fs.CurrencyFormat;
  const char *forma = d.negative ? (f >= 0 && f < 16 ? negativo[f] : negativo[9])
                                 : (f >= 0 && f < 4 ? positivo[f] : positivo[2]);
  for (; *forma; ++forma) {
    if (*forma == 'c')
      AppendUtf8(o, fs.CurrencyString);
    else if (*forma == 'n')
      PlainNumber(o, d, decimals, thousands, fs);
    else
      o.Put(*forma);
  }
}

}  // namespace

FloatDecimal FloatToDecimal(double value, int precision, int decimals) {
  const Digits d = ToDigits(value, precision, decimals);
  FloatDecimal r;
  r.negative = d.negative;
  r.special = d.special();
  r.exponent = d.exponent;
  if (d.nan)
    r.digits = QStringLiteral("NAN");
  else if (d.inf)
    r.digits = QStringLiteral("INF");
  else
    r.digits = QString::fromLatin1(d.d, d.n);
  return r;
}

void AppendFloatToStrF(ByteWriter &o, double value, TFloatFormat format, int precision, int digits,
                       const FormatSettings &fs) {
  precision = std::clamp(precision, 1, 18);
  switch (format) {
    case TFloatFormat::ffGeneral:
      return General(o, ToDigits(value, precision, 9999), precision, std::clamp(digits, 0, 4), fs);
    case TFloatFormat::ffExponent: {
      const Digits d = ToDigits(value, precision, 9999);
      if (d.special()) return Special(o, d);
      if (d.negative) o.Put('-');
      o.Put(d.at(0));
      if (precision > 1) {
        Put(o, fs.DecimalSeparator);
        for (int i = 1; i < precision; ++i) o.Put(d.at(i));
      }
      o.Put('E');
      ExponentText(o, d.n == 0 ? 0 : d.exponent - 1, true, std::clamp(digits, 0, 4));
      return;
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
      digits = std::clamp(digits, 0, 18);
      const Digits d = ToDigits(value, precision, digits);
      if (d.special()) return Special(o, d);
      if (d.exponent > precision) return General(o, d, precision, 0, fs);
      const QChar sep = format == TFloatFormat::ffFixed ? QChar() : fs.ThousandSeparator;
      if (format == TFloatFormat::ffCurrency) return Currency(o, d, digits, sep, fs);
      if (d.negative) o.Put('-');
      return PlainNumber(o, d, digits, sep, fs);
    }
  }
}

void AppendFloatToStrF(QByteArray &out, double value, TFloatFormat format, int precision, int digits,
                       const FormatSettings &fs) {
  ByteWriter w(out);
  AppendFloatToStrF(w, value, format, precision, digits, fs);
}

FloatToStrWriter::FloatToStrWriter(const FormatSettings &fs, Product product) {
  decimalBytes_ = SeparatorBytes(fs.DecimalSeparator, decimal_);
  fused_ = product == Product::Processor && ProcessorFuses();
}

namespace {


using Constantes = ShortDecimalConstants;

// The text of fifteen digits v (10^14 <= v < 10^15) times 10^(e - 15), e from -3 to 15, with the
// sign when `negative`. The digits are made as sixteen, v x 10, so that a zero follows them.
[[gnu::always_inline]] inline char *WriteFifteen(char *p, std::uint64_t v, int e, bool negative,
                                                 std::uint32_t decimal_, int decimalBytes_, const Constantes &k) {
  alignas(16) char d[48];
  int n;  // the digits up to the last that is not a zero (the first never is)
#if defined(__SSE2__)
  const __m128i texto = _mm_add_epi8(SixteenDigitBytes(v * 10, k), _mm_set1_epi8('0'));
  _mm_store_si128(reinterpret_cast<__m128i *>(d), texto);
  // A bit for each digit that is not a zero: the last of them ends the digits.
  const unsigned naoZeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(texto, _mm_set1_epi8('0')))) ^ 0xFFFFu;
  n = 32 - __builtin_clz(naoZeros);  // the first digit is not a zero
#else
  PutDigitsFixed(d, v * 10, 16);
  n = 15;
  while (d[n - 1] == '0') --n;
#endif
  *p = '-';
  p += negative;
  if (e <= 0) {  // "0,000ddd"
    *p++ = '0';
    std::memcpy(p, &decimal_, 4);
    p += decimalBytes_;
    std::memcpy(p, "000", 4);
    p -= e;
    std::memcpy(p, d, 16);
    return p + n;
  }
  std::memcpy(p, d, 16);
  if (n <= e) return p + e;  // "ddd000"
  p += e;                    // "dd,ddd"
  std::memcpy(p, &decimal_, 4);
  p += decimalBytes_;
  std::memset(d + 16, '0', 16);  // what the copy of the decimals reads past them
  std::memcpy(p, d + e, 16);
  return p + (n - e);
}

// The value's text where the short decimals or the product in doubles decide it: null for a value
// that needs the whole numbers, has an exponent in its text or is not finite. Nothing in it calls
// out, so a run's loop over it keeps its constants in registers.
[[gnu::always_inline]] inline char *WriteFloatQuick(char *p, double value, std::uint32_t decimal_, int decimalBytes_,
                                                    const Constantes &k) {
  const double a = std::fabs(value);
  if (char *fim = WriteShortDecimal(p, value, a, decimal_, decimalBytes_, k)) return fim;
  std::uint64_t v;
  int e;
  if (Digits15Product(a, v, e) != Produto::Digitos || e > 15 || e < -3) return nullptr;
  return WriteFifteen(p, v, e, std::signbit(value), decimal_, decimalBytes_, k);
}

// What WriteFloatQuick leaves: the same text where the whole numbers decide it.
[[gnu::always_inline]] inline char *WriteFloatRest(char *p, double value, std::uint32_t decimal_, int decimalBytes_) {
  const double a = std::fabs(value);
  if (value == 0) {
    *p = '0';
    return p + 1;
  }
  std::uint64_t v;
  int e;
  if (!Digits15(a, v, e) && (!std::isfinite(value) || !Digits15Of18(a, v, e))) return nullptr;
  if (e > 15 || e < -3) return nullptr;
  return WriteFifteen(p, v, e, value < 0, decimal_, decimalBytes_, Constantes());
}

// FloatToStrWriter::Write, written where a run of values is looped over too.
[[gnu::always_inline]] inline char *WriteFloat(char *p, double value, const char *decimal, int decimalBytes_) {
  std::uint32_t decimal_;  // the separator's bytes held as a word
  std::memcpy(&decimal_, decimal, 4);
  if (char *fim = WriteFloatQuick(p, value, decimal_, decimalBytes_, Constantes())) return fim;
  return WriteFloatRest(p, value, decimal_, decimalBytes_);
}

// The values in turn through WriteFloatQuick, and those it leaves through WriteFloatRest outside
// that loop.
[[gnu::always_inline]] inline int WriteFloats(char *&p, const double *v, const std::uint8_t *nulls, int n,
                                              qsizetype offset, qsizetype *starts, const char *decimal,
                                              int decimalBytes) {
  const qsizetype desvio = offset - reinterpret_cast<qsizetype>(p);  // starts[i] = desvio + q
  Constantes k;
  k.Pin();
  std::uint32_t separador;  // the separator's bytes held as a word
  std::memcpy(&separador, decimal, 4);
  char *q = p;
  int i = 0;
  for (;;) {
    for (; i < n; ++i) {
      starts[i] = desvio + reinterpret_cast<qsizetype>(q);
      if (nulls && nulls[i]) continue;
      char *fim = WriteFloatQuick(q, v[i], separador, decimalBytes, k);
      if (!fim) break;
      q = fim;
    }
    if (i == n) break;
    char *fim = WriteFloatRest(q, v[i], separador, decimalBytes);
    if (!fim) break;
    q = fim;
    ++i;
  }
  p = q;
  return i;
}

// The same code built for processors with the fused multiply-add, which the portable build does
// not assume: there the split of the product is one instruction in place of a call to the library
// (this file is built without contracting other products and sums, so nothing else changes).
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(__FMA__)
#define QELVADI_FMA_A_PARTE 1
[[gnu::target("fma")]] char *WriteFloatFused(char *p, double value, const char *decimal, int decimalBytes) {
  return WriteFloat(p, value, decimal, decimalBytes);
}
[[gnu::target("fma")]] int WriteFloatsFused(char *&p, const double *v, const std::uint8_t *nulls, int n,
                                            qsizetype offset, qsizetype *starts, const char *decimal,
                                            int decimalBytes) {
  return WriteFloats(p, v, nulls, n, offset, starts, decimal, decimalBytes);
}
#endif

}  // namespace

bool FloatToStrWriter::ProcessorFuses() {
#ifdef QELVADI_FMA_A_PARTE
  static const bool funde = __builtin_cpu_supports("fma");
  return funde;
#else
  return false;  // the build's own code fuses already where it can, with no road apart
#endif
}

char *FloatToStrWriter::Write(char *p, double value) const {
#ifdef QELVADI_FMA_A_PARTE
  if (fused_) return WriteFloatFused(p, value, decimal_, decimalBytes_);
#endif
  return WriteFloat(p, value, decimal_, decimalBytes_);
}

int FloatToStrWriter::WriteRun(char *&p, const double *v, const std::uint8_t *nulls, int n, qsizetype offset,
                               qsizetype *starts) const {
#ifdef QELVADI_FMA_A_PARTE
  if (fused_) return WriteFloatsFused(p, v, nulls, n, offset, starts, decimal_, decimalBytes_);
#endif
  return WriteFloats(p, v, nulls, n, offset, starts, decimal_, decimalBytes_);
}

void AppendFloatToStr(ByteWriter &out, double value, const FormatSettings &fs) {
  if (&fs == &DefaultFormatSettings()) {
    static const FloatToStrWriter padrao;
    char *p = out.Room(FloatToStrWriter::kRoom);
    if (char *fim = padrao.Write(p, value)) return out.Advance(fim);
    return AppendFloatToStrF(out, value, TFloatFormat::ffGeneral, 15, 0, fs);
  }
  Digits d;
  if (!Digits15(value, d)) return AppendFloatToStrF(out, value, TFloatFormat::ffGeneral, 15, 0, fs);
  const int n = d.n, e = d.exponent;
  if (e > 15 || e < -3) return General(out, d, 15, 0, fs);  // with an exponent
  // General's plain forms, room taken once and every piece copied whole (the digits from a
  // buffer with room past them): "0,000ddd", "ddd000" and "dd,ddd".
  char digitos[32];
  std::memcpy(digitos, d.d, 16);
  char virgula[4];
  const int nVirgula = SeparatorBytes(fs.DecimalSeparator, virgula);
  char *p = out.Room(48);
  *p = '-';
  p += d.negative;
  if (e <= 0) {
    *p++ = '0';
    std::memcpy(p, virgula, 4);
    p += nVirgula;
    std::memcpy(p, "000", 4);
    p -= e;
    std::memcpy(p, digitos, 16);
    p += n;
  } else if (n <= e) {
    std::memcpy(p, digitos, 16);
    std::memset(p + n, '0', 16);
    p += e;
  } else {
    std::memcpy(p, digitos, 16);
    p += e;
    std::memcpy(p, virgula, 4);
    p += nVirgula;
    std::memcpy(p, digitos + e, 16);
    p += n - e;
  }
  out.Advance(p);
}

void AppendFloatToStr(QByteArray &out, double value, const FormatSettings &fs) {
  ByteWriter w(out);
  AppendFloatToStr(w, value, fs);
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const FormatSettings &fs) {
  QByteArray b;
  AppendFloatToStrF(b, value, format, precision, digits, fs);
  return QString::fromUtf8(b);
}

QString FloatToStr(double value, const FormatSettings &fs) {
  return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, fs);
}

QString CurrToStr(double value, const FormatSettings &fs) {
  // Currency values hold four decimals at most.
  return FloatToStrF(value, TFloatFormat::ffGeneral, 18, 0, fs);
}

namespace {

using Section = FloatPattern::Section;

std::vector<QString> SplitSections(const QString &format) {
  std::vector<QString> out(1);
  QChar quote;
  for (QChar c : format) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u';') {
      if (out.size() == 3) break;
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

Section Scan(const QString &text) {
  Section s;
  s.text = text;
  const int n = text.size();
  for (int i = 0; i < n; ++i) {
    QChar c = text[i];
    if (c == u'"' || c == u'\'') {
      int j = text.indexOf(c, i + 1);
      i = j < 0 ? n : j;
    } else if (c == u'0' || c == u'#') {
      if (c == u'0') {
        if (s.firstZero < 0) s.firstZero = s.digitCount;
        s.lastZero = s.digitCount;
      }
      ++s.digitCount;
    } else if (c == u'.') {
      if (s.decimalIndex < 0) s.decimalIndex = s.digitCount;
    } else if (c == u',') {
      s.thousands = true;
    } else if ((c == u'E' || c == u'e') && i + 1 < n &&
               (text[i + 1] == u'+' || text[i + 1] == u'-')) {
      s.scientific = true;
      i += 1;
      while (i + 1 < n && text[i + 1] == u'0') ++i;
    }
  }
  if (s.decimalIndex < 0) s.decimalIndex = s.digitCount;
  s.plain = !s.scientific && s.decimalIndex > 0 && !text.isEmpty() && (text[0] == u'0' || text[0] == u'#') &&
            std::all_of(text.begin(), text.end(),
                        [](QChar c) { return c == u'0' || c == u'#' || c == u',' || c == u'.'; });
  return s;
}

// What ApplySection writes for a plain mask ("#,##0.00"), the mask not read again for each value:
// the sign, the integer digits (the mask's zeros where it asks for them, grouped in thousands), the
// decimal separator when a decimal follows, and the decimals.
void ApplyPlain(ByteWriter &out, const Section &s, const Digits &d, bool minus, const FormatSettings &fs) {
  const int n = d.n, e = d.exponent;
  const int nInt = n > 0 && e > 0 ? e : 0;
  const int nFrac = n == 0 ? 0 : e > 0 ? std::max(0, n - e) : n - e;
  const auto inteiro = [&](int i) { return i < n ? d.d[i] : '0'; };  // i-th digit from the left
  const auto fracao = [&](int pos) { return e > 0 ? d.d[e + pos - 1] : pos <= -e ? '0' : d.d[pos - 1 + e]; };
  const int mandatoryInt = s.firstZero >= 0 && s.firstZero < s.decimalIndex ? s.decimalIndex - s.firstZero : 0;
  const int decimals = s.digitCount - s.decimalIndex;
  const int mandatoryDec = s.lastZero >= s.decimalIndex ? s.lastZero + 1 - s.decimalIndex : 0;
  const bool thousands = s.thousands && !fs.ThousandSeparator.isNull();
  char mil[4], virgula[4];
  const int nMil = thousands ? SeparatorBytes(fs.ThousandSeparator, mil) : 0;
  const int nVirgula = SeparatorBytes(fs.DecimalSeparator, virgula);
  // Room for the longest text at once (a sign, each place with a separator after it, the decimal
  // separator and every decimal), written through a pointer: no check per character.
  // Places past both the digits and the mandatory zeros write nothing, so the first written is the
  // greater of the two; a separator follows every third place from the right but the last.
  const int places = std::max(nInt, mandatoryInt);
  char *p = out.Room(1 + qsizetype(places) * 4 + 3 + std::max(decimals, 0));
  if (minus) *p++ = '-';
  for (int place = places, grupo = (places - 1) % 3; place >= 1; --place, --grupo) {
    *p++ = place <= nInt ? inteiro(nInt - place) : '0';
    if (grupo == 0 && place > 1) {
      grupo = 3;
      if (thousands) {
        std::memcpy(p, mil, 4);
        p += nMil;
      }
    }
  }
  if (decimals > 0 && (std::min(nFrac, decimals) > 0 || mandatoryDec > 0)) {
    std::memcpy(p, virgula, 4);
    p += nVirgula;
  }
  for (int pos = 1; pos <= decimals; ++pos) {
    if (pos <= nFrac)
      *p++ = fracao(pos);
    else if (pos <= mandatoryDec)
      *p++ = '0';
    else
      break;
  }
  out.Advance(p);
}

void ApplySection(ByteWriter &out, const Section &s, const Digits &d, bool minus, const FormatSettings &fs) {
  if (s.plain) return ApplyPlain(out, s, d, minus, fs);
  std::string intDigits, fracDigits;
  int shownExponent = 0;
  const std::string_view g(d.d, size_t(d.n));
  if (s.scientific) {
    intDigits = g.substr(0, size_t(s.decimalIndex));
    if (int(intDigits.size()) < s.decimalIndex) intDigits.append(size_t(s.decimalIndex) - intDigits.size(), '0');
    if (size_t(s.decimalIndex) < g.size()) fracDigits = g.substr(size_t(s.decimalIndex));
    shownExponent = g.empty() ? 0 : d.exponent - s.decimalIndex;
  } else if (d.exponent > 0 && !g.empty()) {
    intDigits = g.substr(0, size_t(d.exponent));
    if (int(intDigits.size()) < d.exponent) intDigits.append(size_t(d.exponent) - intDigits.size(), '0');
    if (size_t(d.exponent) < g.size()) fracDigits = g.substr(size_t(d.exponent));
  } else if (!g.empty()) {
    fracDigits.assign(size_t(-d.exponent), '0');
    fracDigits += g;
  }
  const int nInt = int(intDigits.size());
  const int nFrac = int(fracDigits.size());
  const int mandatoryInt = s.firstZero >= 0 && s.firstZero < s.decimalIndex ? s.decimalIndex - s.firstZero : 0;
  const int mandatoryDec = s.lastZero >= s.decimalIndex ? s.lastZero + 1 - s.decimalIndex : 0;
  const bool thousands = s.thousands && !fs.ThousandSeparator.isNull() && !s.scientific;

  if (minus) out.Put('-');
  bool intDone = false;
  auto putInt = [&](int place) {  // place 1 = units
    if (place <= nInt)
      out.Put(intDigits[size_t(nInt - place)]);
    else if (place <= mandatoryInt)
      out.Put('0');
    else
      return;
    if (thousands && place > 1 && (place - 1) % 3 == 0) Put(out, fs.ThousandSeparator);
  };
  auto flushInt = [&](int fromPlace) {
    for (int p = nInt; p > fromPlace; --p) putInt(p);
    intDone = true;
  };

  const QString &t = s.text;
  const int n = t.size();
  int k = 0;  // placeholder index
  bool pointSeen = false;
  for (int i = 0; i < n; ++i) {
    QChar c = t[i];
    if (c == u'"' || c == u'\'') {
      int j = t.indexOf(c, i + 1);
      if (j < 0) j = n;
      AppendUtf8(out, QStringView(t).mid(i + 1, j - i - 1));
      i = j;
    } else if (c == u'0' || c == u'#') {
      if (k < s.decimalIndex) {
        int place = s.decimalIndex - k;
        if (!intDone) flushInt(place);
        putInt(place);
      } else {
        int pos = k - s.decimalIndex + 1;
        if (pos <= nFrac)
          out.Put(fracDigits[size_t(pos - 1)]);
        else if (pos <= mandatoryDec)
          out.Put('0');
      }
      ++k;
    } else if (c == u'.') {
      if (pointSeen) continue;
      pointSeen = true;
      if (!intDone) flushInt(0);
      if (s.digitCount > s.decimalIndex &&
          (std::min(nFrac, s.digitCount - s.decimalIndex) > 0 || mandatoryDec > 0))
        Put(out, fs.DecimalSeparator);
    } else if (c == u',') {
      // grouping flag only
    } else if ((c == u'E' || c == u'e') && s.scientific && i + 1 < n &&
               (t[i + 1] == u'+' || t[i + 1] == u'-')) {
      bool alwaysSign = t[i + 1] == u'+';
      int zeros = 0;
      i += 1;
      while (i + 1 < n && t[i + 1] == u'0') {
        ++i;
        ++zeros;
      }
      out.Put(char(c.unicode()));
      ExponentText(out, shownExponent, alwaysSign, std::min(zeros, 4));
    } else if (c.isHighSurrogate() && i + 1 < n && t[i + 1].isLowSurrogate()) {
      AppendUtf8(out, QStringView(t).mid(i, 2));
      ++i;
    } else {
      Put(out, c);
    }
  }
}

}  // namespace

FloatPattern::FloatPattern(const QString &format, const FormatSettings &fs) : fs_(&fs) {
  empty_ = format.isEmpty();
  if (empty_) return;
  for (const QString &s : SplitSections(format)) sections_.push_back(Scan(s));
}

void FloatPattern::Append(ByteWriter &out, double value) const {
  if (empty_ || !std::isfinite(value)) return AppendFloatToStr(out, value, *fs_);
  auto pick = [&](int wanted) {
    return wanted < static_cast<int>(sections_.size()) && !sections_[size_t(wanted)].text.isEmpty() ? wanted : 0;
  };
  auto decimalsOf = [](const Section &s) { return s.scientific ? 9999 : s.digitCount - s.decimalIndex; };
  auto precisionOf = [](const Section &s) { return s.scientific ? std::max(1, s.digitCount) : 18; };
  int index = pick(value > 0 ? 0 : (value < 0 ? 1 : 2));
  const Section *sec = &sections_[size_t(index)];
  Digits d = ToDigits(value, precisionOf(*sec), decimalsOf(*sec));
  if (d.n == 0 && index != 2 && pick(2) == 2) {
    index = 2;
    sec = &sections_[2];
    d = ToDigits(value, precisionOf(*sec), decimalsOf(*sec));
  }
  if (!sec->scientific && d.exponent > 18) return AppendFloatToStr(out, value, *fs_);
  const bool minus = d.negative && index == 0 && d.n > 0;
  ApplySection(out, *sec, d, minus, *fs_);
}

void FloatPattern::AppendScaled(ByteWriter &out, long long scaled, int scale) const {
  const auto comoDouble = [&] {
    double p = 1;
    for (int i = 0; i < scale; ++i) p *= 10;
    Append(out, double(scaled) / p);
  };
  if (empty_ || scale < 0 || scale > 18) return comoDouble();
  const int index = scaled == 0 ? 2 : scaled < 0 ? 1 : 0;
  const int usado = index < static_cast<int>(sections_.size()) && !sections_[size_t(index)].text.isEmpty() ? index : 0;
  const Section &sec = sections_[size_t(usado)];
  const int decimals = sec.digitCount - sec.decimalIndex;
  // The quotient's double has the decimal's digits when they are few: rounded at or past its last
  // digit and at most at the fifteenth significant one, its error (under half a unit of the
  // seventeenth) never reaches half a unit of the place kept, and the decimal comes back whole.
  // A pattern that keeps fewer decimals than the column has would round the double itself (1.005
  // held as 1.00499...), and an exponent's digits depend on the precision: those take the double.
  if (sec.scientific || decimals < scale) return comoDouble();
  Digits d;
  if (scaled != 0) {
    const unsigned long long a = scaled < 0 ? 0ull - (unsigned long long)scaled : (unsigned long long)scaled;
    char b[24];
    int n = int(std::to_chars(b, b + sizeof b, a).ptr - b);
    const int exponent = n - scale;
    if (exponent + decimals > 15) return comoDouble();
    while (b[n - 1] == '0') --n;
    std::memcpy(d.d, b, size_t(n));
    d.n = n;
    d.exponent = exponent;
    d.negative = scaled < 0;
  }
  ApplySection(out, sec, d, d.negative && usado == 0, *fs_);
}

std::optional<FloatPattern::PlainScaled> FloatPattern::PlainFor(int sign, int scale) const {
  if (empty_ || scale < 0 || scale > 18) return std::nullopt;
  const int usado = sign < static_cast<int>(sections_.size()) && !sections_[size_t(sign)].text.isEmpty() ? sign : 0;
  const Section &s = sections_[size_t(usado)];
  const int decimals = s.digitCount - s.decimalIndex;
  if (!s.plain || s.scientific || decimals < scale) return std::nullopt;
  PlainScaled r;
  r.minus = sign == 1 && usado == 0;
  r.mandatoryInt = s.firstZero >= 0 && s.firstZero < s.decimalIndex ? s.decimalIndex - s.firstZero : 0;
  r.decimals = decimals;
  r.mandatoryDec = s.lastZero >= s.decimalIndex ? s.lastZero + 1 - s.decimalIndex : 0;
  if (s.thousands && !fs_->ThousandSeparator.isNull()) r.thousandsBytes = SeparatorBytes(fs_->ThousandSeparator, r.thousands);
  r.decimalBytes = SeparatorBytes(fs_->DecimalSeparator, r.decimal);
  return r;
}

void FloatPattern::Append(QByteArray &out, double value) const {
  ByteWriter w(out);
  Append(w, value);
}

QString FormatFloat(const QString &format, double value, const FormatSettings &fs) {
  QByteArray b;
  FloatPattern(format, fs).Append(b, value);
  return QString::fromUtf8(b);
}

}  // namespace runtime

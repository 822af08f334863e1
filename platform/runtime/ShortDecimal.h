#pragma once
// The text FloatToStr gives a double of at most four decimals, written from the digits of its
// value times 10^4: the first road of FloatToStrWriter, and of a writer of rows that puts a
// double straight into its line with the constants of the digits held for the whole loop.

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/runtime/DigitLanes.h"
#include "platform/runtime/Utf8.h"

namespace runtime {

#if defined(__SSE2__)
using ShortDecimalConstants = DigitLaneConstants;
#else
struct ShortDecimalConstants {
  void Pin() {}
};
#endif

#if defined(__SSE2__)
// The sixteen digits of m (below 10^16) as text at d, zeros first, and '0's past them (what a copy
// of the whole part reads past it): where the whole part begins (its first digit other than a
// zero, or the units: the whole part of m / 10^4 is digits primeiro .. 11), and the four decimals
// as a word.
struct SixteenDigitText {
  int primeiro;
  std::uint32_t decimais;
};
[[gnu::always_inline]] inline SixteenDigitText LaySixteenDigits(char *d, std::uint64_t m,
                                                                const ShortDecimalConstants &k) {
  const __m128i zeros = _mm_set1_epi8('0');
  const __m128i texto = _mm_add_epi8(SixteenDigitBytes(m, k), zeros);
  _mm_store_si128(reinterpret_cast<__m128i *>(d), texto);
  _mm_store_si128(reinterpret_cast<__m128i *>(d + 16), zeros);
  const unsigned naoZeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(texto, zeros))) ^ 0xFFFFu;
  SixteenDigitText r;
  r.primeiro = __builtin_ctz(naoZeros | (1u << 11));
  std::memcpy(&r.decimais, d + 12, 4);
  return r;
}

// The decimal separator and the four decimals of a word of their digits ("0000" none), those that
// end in zeros dropped.
[[gnu::always_inline]] inline char *PutFourDecimals(char *p, std::uint32_t decimais, std::uint32_t decimal_,
                                                    int decimalBytes_) {
  if (decimais == 0x30303030u) return p;
  std::memcpy(p, &decimal_, 4);
  p += decimalBytes_;
  std::memcpy(p, &decimais, 4);
  return p + 4 - std::countl_zero(decimais ^ 0x30303030u) / 8;
}
#endif

// An amount with up to four decimals, whose value times 10^4 comes out a whole number below
// 10^15 (zero among them): that number's digits are the text's. Rounding the product to a whole
// number moved it by at most 2^-53 of itself, less than a fifth of half a unit of its fifteenth
// digit, so the 18 digits of the value round to the same fifteen. Null for the others.
[[gnu::always_inline]] inline char *WriteShortDecimal(char *p, double value, double a, std::uint32_t decimal_,
                                                      int decimalBytes_, const ShortDecimalConstants &k) {
  if (!(a < 1e11)) return nullptr;
  const double x = a * 1e4;
  const auto m = static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
  if (static_cast<double>(static_cast<std::int64_t>(m)) != x) return nullptr;
  *p = '-';
  p += value < 0;
#if defined(__SSE2__)
  // The whole part from its first digit, then the decimals.
  alignas(16) char d[32];
  const SixteenDigitText t = LaySixteenDigits(d, m, k);
  std::memcpy(p, d + t.primeiro, 16);
  p += 12 - t.primeiro;
  return PutFourDecimals(p, t.decimais, decimal_, decimalBytes_);
#else
  (void)k;
  const std::uint64_t inteiro = m / 10000, fracao = m - inteiro * 10000;
  p = PutDecimal(p, inteiro);
  if (fracao == 0) return p;
  std::memcpy(p, &decimal_, 4);
  p += decimalBytes_;
  // The four decimals as two pairs, then the zeros that end them dropped (not all four: the
  // fraction is not zero).
  const unsigned centenas = unsigned(fracao) / 100;
  std::memcpy(p, kDigitPairs + 2 * centenas, 2);
  std::memcpy(p + 2, kDigitPairs + 2 * (unsigned(fracao) - centenas * 100), 2);
  p += 4;
  while (p[-1] == '0') --p;
  return p;
#endif
}

// WriteShortDecimal for a column's values in turn (a writer of rows): the whole part's text kept
// while it repeats from one value to the next (a rate, a quantity, an instalment), and then only
// the four decimals written, as two digit pairs. A value shares the whole part kept when its
// value times 10^4 lies within 10^4 of that of the whole part, which asks no division. A whole
// part that changes takes the sixteen digits as WriteShortDecimal does, and keeps its text. The
// same texts, and null for the same values.
struct ShortDecimalCells {
  // The whole part kept, times 10^4: none at first (a product below 10^15 is never within 10^4 of it).
  std::uint64_t desde = std::uint64_t(1) << 63;
  char texto[16] = {};  // its digits, and what came after them (read, not written out)
  int tamanho = 0;
  [[gnu::always_inline]] char *Cell(char *p, double value, double a, std::uint32_t decimal_, int decimalBytes_,
                                    const ShortDecimalConstants &k) {
#if defined(__SSE2__)
    if (!(a < 1e11)) return nullptr;
    const double x = a * 1e4;
    const auto m = static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
    if (static_cast<double>(static_cast<std::int64_t>(m)) != x) return nullptr;
    *p = '-';
    p += value < 0;
    const std::uint64_t fracao = m - desde;
    if (fracao >= 10000) return Outra(p, m, decimal_, decimalBytes_, k);
    std::memcpy(p, texto, 16);
    p += tamanho;
    if (fracao == 0) return p;
    const auto f = std::uint32_t(fracao);
    const std::uint32_t centenas = f / 100;
    std::uint16_t alto, baixo;
    std::memcpy(&alto, kDigitPairs + 2 * centenas, 2);
    std::memcpy(&baixo, kDigitPairs + 2 * (f - centenas * 100), 2);
    return PutFourDecimals(p, std::uint32_t(alto) | std::uint32_t(baixo) << 16, decimal_, decimalBytes_);
#else
    return WriteShortDecimal(p, value, a, decimal_, decimalBytes_, k);
#endif
  }
#if defined(__SSE2__)
  // A whole part that changes: the sixteen digits, the whole part from its first digit other than
  // a zero (or the units), kept for the values after it.
  [[gnu::always_inline]] char *Outra(char *p, std::uint64_t m, std::uint32_t decimal_, int decimalBytes_,
                                     const ShortDecimalConstants &k) {
    alignas(16) char d[32];
    const SixteenDigitText t = LaySixteenDigits(d, m, k);
    desde = m / 10000 * 10000;
    tamanho = 12 - t.primeiro;
    std::memcpy(texto, d + t.primeiro, 16);
    std::memcpy(p, d + t.primeiro, 16);
    return PutFourDecimals(p + tamanho, t.decimais, decimal_, decimalBytes_);
  }
#endif
};

}  // namespace runtime

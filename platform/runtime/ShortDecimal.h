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
  // The number's sixteen digits in one vector, zeros first: the whole part from the first digit
  // that is not a zero (or from the units), then the four decimals, those that end in zeros
  // dropped, counted from the top bytes of their word.
  alignas(16) char d[32];
  const __m128i zeros = _mm_set1_epi8('0');
  const __m128i texto = _mm_add_epi8(SixteenDigitBytes(m, k), zeros);
  _mm_store_si128(reinterpret_cast<__m128i *>(d), texto);
  _mm_store_si128(reinterpret_cast<__m128i *>(d + 16), zeros);  // what the copy of the whole part reads past them
  const unsigned naoZeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(texto, zeros))) ^ 0xFFFFu;
  const int primeiro = __builtin_ctz(naoZeros | (1u << 11));
  std::memcpy(p, d + primeiro, 16);
  p += 12 - primeiro;
  std::uint32_t decimais;
  std::memcpy(&decimais, d + 12, 4);
  if (decimais == 0x30303030u) return p;
  std::memcpy(p, &decimal_, 4);
  p += decimalBytes_;
  std::memcpy(p, &decimais, 4);
  return p + 4 - std::countl_zero(decimais ^ 0x30303030u) / 8;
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

}  // namespace runtime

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

// WriteShortDecimal for a column's values in turn (a writer of rows): the whole part's text kept
// while it repeats from one value to the next (a rate, a quantity, an instalment), and then only
// the four decimals written, as two digit pairs. A whole part that changes takes the sixteen
// digits as WriteShortDecimal does, and keeps its text. The same texts, and null for the same values.
struct ShortDecimalCells {
  std::uint64_t inteiro = ~std::uint64_t(0);  // the whole part kept (none at first: never below 10^11)
  char texto[16] = {};                        // its digits, and what came after them (read, not written out)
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
    const std::uint64_t inteira = m / 10000;
    std::uint32_t decimais;
    if (inteira == inteiro) {
      std::memcpy(p, texto, 16);
      p += tamanho;
      const auto fracao = std::uint32_t(m - inteira * 10000);
      if (fracao == 0) return p;
      const std::uint32_t centenas = fracao / 100;
      std::uint16_t alto, baixo;
      std::memcpy(&alto, kDigitPairs + 2 * centenas, 2);
      std::memcpy(&baixo, kDigitPairs + 2 * (fracao - centenas * 100), 2);
      decimais = std::uint32_t(alto) | std::uint32_t(baixo) << 16;
    } else {
      // As WriteShortDecimal: the sixteen digits, the whole part from its first digit other than
      // a zero (or the units), kept for the values after it.
      alignas(16) char d[32];
      const __m128i zeros = _mm_set1_epi8('0');
      const __m128i digitos = _mm_add_epi8(SixteenDigitBytes(m, k), zeros);
      _mm_store_si128(reinterpret_cast<__m128i *>(d), digitos);
      _mm_store_si128(reinterpret_cast<__m128i *>(d + 16), zeros);
      const unsigned naoZeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(digitos, zeros))) ^ 0xFFFFu;
      const int primeiro = __builtin_ctz(naoZeros | (1u << 11));
      inteiro = inteira;
      tamanho = 12 - primeiro;
      std::memcpy(texto, d + primeiro, 16);
      std::memcpy(p, d + primeiro, 16);
      p += tamanho;
      std::memcpy(&decimais, d + 12, 4);
      if (decimais == 0x30303030u) return p;
    }
    std::memcpy(p, &decimal_, 4);
    p += decimalBytes_;
    std::memcpy(p, &decimais, 4);
    return p + 4 - std::countl_zero(decimais ^ 0x30303030u) / 8;
#else
    return WriteShortDecimal(p, value, a, decimal_, decimalBytes_, k);
#endif
  }
};

}  // namespace runtime

#pragma once
// Decimal digits of 32-bit numbers made in the 16-bit lanes of one SSE2 vector: the writers of
// many numbers (a run of doubles, of decimals) take eight digits in fewer instructions than the
// multiplications in one word of EightDigitValues (Utf8.h), whose results these give too.

#include <cstdint>

#include "platform/runtime/Utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace runtime {

#if defined(__SSE2__)
// The eight digits of x (below 10^8) as the eight 16-bit lanes of a vector, in the digits' order:
// x / 10^4 and x % 10^4 side by side, each copied to four lanes and divided there by 10^3, 10^2,
// 10 and 1 (multiplications that keep the quotients' high bits), the tens of each quotient taken
// off with the quotient of the lane before it.
[[gnu::always_inline]] inline __m128i EightDigitLanes(std::uint32_t x) {
  const __m128i v = _mm_cvtsi32_si128(int(x));
  const __m128i alto = _mm_srli_epi64(_mm_mul_epu32(v, _mm_set1_epi32(int(0xD1B71759u))), 45);  // x / 10^4
  const __m128i baixo = _mm_sub_epi32(v, _mm_mul_epu32(alto, _mm_set1_epi32(10000)));
  const __m128i juntos = _mm_slli_epi64(_mm_unpacklo_epi16(alto, baixo), 2);
  const __m128i pares = _mm_unpacklo_epi16(juntos, juntos);
  const __m128i quatro = _mm_unpacklo_epi32(pares, pares);
  const __m128i q = _mm_mulhi_epu16(
      _mm_mulhi_epu16(quatro, _mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768)),
      _mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768));
  return _mm_sub_epi16(q, _mm_slli_epi64(_mm_mullo_epi16(q, _mm_set1_epi16(10)), 16));
}
#endif

// EightDigitValues(x), from the lanes where the processor has them.
[[gnu::always_inline]] inline std::uint64_t EightDigitValuesFast(std::uint32_t x) {
#if defined(__SSE2__) && defined(__x86_64__)
  return std::uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(EightDigitLanes(x), _mm_setzero_si128())));
#else
  return EightDigitValues(x);
#endif
}

}  // namespace runtime

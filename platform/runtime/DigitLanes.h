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
// The lanes' constants. A loop over many numbers makes them once and pins them (Pin) in registers
// for its length: the compiler would otherwise make some of them again for each number, and turn
// the product by ten into shifts and sums.
struct DigitLaneConstants {
  __m128i porDezMil = _mm_set1_epi32(int(0xD1B71759u));  // x / 10^4 is x times this, shifted by 45
  __m128i dezMil = _mm_set1_epi32(10000);
  __m128i dez = _mm_set1_epi16(10);
  void Pin() {
#if defined(__GNUC__)
    __asm__("" : "+x"(porDezMil), "+x"(dezMil), "+x"(dez));
#endif
  }
};

// Each group of four 16-bit lanes holding the same number below 10^4 (times 4) becomes its four
// digits: the lanes divided by 10^3, 10^2, 10 and 1 (multiplications that keep the quotients' high
// bits), the tens of each quotient taken off with the quotient of the lane before it.
[[gnu::always_inline]] inline __m128i FourDigitGroups(__m128i quatro, const DigitLaneConstants &k) {
  const __m128i q = _mm_mulhi_epu16(
      _mm_mulhi_epu16(quatro, _mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768)),
      _mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768));
  return _mm_sub_epi16(q, _mm_slli_epi64(_mm_mullo_epi16(q, k.dez), 16));
}

// The eight digits of x (below 10^8) as the eight 16-bit lanes of a vector, in the digits' order:
// x / 10^4 and x % 10^4 side by side, each copied to four lanes.
[[gnu::always_inline]] inline __m128i EightDigitLanes(std::uint32_t x, const DigitLaneConstants &k = {}) {
  const __m128i v = _mm_cvtsi32_si128(int(x));
  const __m128i alto = _mm_srli_epi64(_mm_mul_epu32(v, k.porDezMil), 45);  // x / 10^4
  const __m128i baixo = _mm_sub_epi32(v, _mm_mul_epu32(alto, k.dezMil));
  const __m128i juntos = _mm_slli_epi64(_mm_unpacklo_epi16(alto, baixo), 2);
  const __m128i pares = _mm_unpacklo_epi16(juntos, juntos);
  return FourDigitGroups(_mm_unpacklo_epi32(pares, pares), k);
}

// The sixteen digits of v (below 10^16) as the bytes of a vector, values 0 to 9 in the digits'
// order: its two halves of eight divided by 10^4 in one multiplication, the four groups of four
// spread over two vectors of lanes and packed back to bytes.
[[gnu::always_inline]] inline __m128i SixteenDigitBytes(std::uint64_t v, const DigitLaneConstants &k = {}) {
  const std::uint64_t alto = v / 100000000;
  const __m128i x = _mm_set_epi64x(std::int64_t(v - alto * 100000000), std::int64_t(alto));
  const __m128i q = _mm_srli_epi64(_mm_mul_epu32(x, k.porDezMil), 45);
  const __m128i r = _mm_sub_epi32(x, _mm_mul_epu32(q, k.dezMil));
  // 16-bit lanes: the high half's quotient and remainder in 0 and 1, the low half's in 4 and 5.
  const __m128i t = _mm_slli_epi64(_mm_or_si128(q, _mm_slli_epi64(r, 16)), 2);
  const __m128i a = _mm_unpacklo_epi16(t, t), b = _mm_unpackhi_epi16(t, t);
  return _mm_packus_epi16(FourDigitGroups(_mm_unpacklo_epi32(a, a), k), FourDigitGroups(_mm_unpacklo_epi32(b, b), k));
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

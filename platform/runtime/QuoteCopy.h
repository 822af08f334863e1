#pragma once
// Texts copied with every '"' written twice (a CSV value inside quotes), sixteen bytes a step.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace runtime {

// Bytes a source may be read and a destination written past what CopyDoublingQuotes copies, and
// past what DoubleQuotesInPlace reads and writes.
inline constexpr std::ptrdiff_t kQuoteSlack = 64;

// from..to copied to d with every '"' doubled; where the copy ends. Both have kQuoteSlack bytes
// to spare: sixteen bytes a step are copied whole and compared with a quote at once, and where
// one is, the copy goes on from past it with the quote written again (a text cell holds a few
// among dozens of bytes: a search call per quote cost more than the bytes).
[[gnu::always_inline]] inline char *CopyDoublingQuotes(char *d, const char *from, const char *to) {
#if defined(__SSE2__)
  const __m128i aspa = _mm_set1_epi8('"');
  const auto le = [](const char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
  const auto poe = [](char *p, __m128i w) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), w); };
  const auto aspasEm = [&](__m128i w) { return std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(w, aspa)))); };
  // A text of 48 bytes at most (most cells) in one step: its bytes copied whole, then after each
  // quote the quote once more and the bytes from it stored again one place further on (the bytes
  // before it are in place; the quotes after it move by one). Reads and writes 48 bytes past the
  // text at most.
  static_assert(kQuoteSlack >= 48);
  if (const size_t n = size_t(to - from); n <= 48) {
    // A text of 16 or 32 bytes at most without a quote (a city, a code, a flag) in one or two
    // moves; one with a quote, and a longer one, in the three below.
    // No quote among its n bytes: the first quote (or the bit past the vectors) at n or after,
    // which takes fewer steps than a mask of n bits.
    const __m128i a = le(from);
    if (n <= 16) {
      poe(d, a);
      if (size_t(std::countr_zero(unsigned(aspasEm(a)) | 0x10000u)) >= n) return d + n;
    } else if (n <= 32) {
      const __m128i b = le(from + 16);
      poe(d, a);
      poe(d + 16, b);
      if (size_t(std::countr_zero(aspasEm(a) | aspasEm(b) << 16 | std::uint64_t(1) << 32)) >= n) return d + n;
    }
    const __m128i b = le(from + 16), c = le(from + 32);
    poe(d, a);
    poe(d + 16, b);
    poe(d + 32, c);
    std::uint64_t aspas = (aspasEm(a) | aspasEm(b) << 16 | aspasEm(c) << 32) & ((std::uint64_t(1) << n) - 1);
    for (; aspas; aspas &= aspas - 1) {
      const auto k = size_t(std::countr_zero(aspas)) + 1;  // through the quote
      d[k] = '"';
      poe(d + k + 1, le(from + k));
      poe(d + k + 17, le(from + k + 16));
      poe(d + k + 33, le(from + k + 32));
      ++d;
    }
    return d + n;
  }
  while (from < to) {
    const __m128i w = le(from);
    poe(d, w);
    const size_t resta = size_t(to - from);
    auto aspas = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(w, aspa)));
    if (resta < 16) aspas &= (1u << resta) - 1;
    if (aspas == 0) {
      const size_t passo = resta < 16 ? resta : 16;
      from += passo;
      d += passo;
      continue;
    }
    const int k = std::countr_zero(aspas) + 1;  // through the quote
    from += k;
    d += k;
    *d++ = '"';
  }
  return d;
#else
  for (const char *q; (q = static_cast<const char *>(std::memchr(from, '"', size_t(to - from)))); from = q + 1) {
    std::memmove(d, from, size_t(q + 1 - from));
    d += q + 1 - from;
    *d++ = '"';
  }
  std::memmove(d, from, size_t(to - from));
  return d + (to - from);
#endif
}

// The text from s to e, already in place, with every '"' doubled where it stands; where it ends.
// The buffer has kQuoteSlack bytes to spare past the doubled text. A text without a quote (most)
// costs one look at its bytes.
inline char *DoubleQuotesInPlace(char *s, char *e) {
  const size_t n = size_t(e - s);
#if defined(__SSE2__)
  if (n <= 48) {
    const __m128i aspa = _mm_set1_epi8('"');
    const auto le = [](const char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    const __m128i a = le(s), b = le(s + 16), c = le(s + 32);
    const auto aspasEm = [&](__m128i w) { return std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(w, aspa)))); };
    if (((aspasEm(a) | aspasEm(b) << 16 | aspasEm(c) << 32) & ((std::uint64_t(1) << n) - 1)) == 0) return e;
    alignas(16) char t[48 + kQuoteSlack];
    _mm_store_si128(reinterpret_cast<__m128i *>(t), a);
    _mm_store_si128(reinterpret_cast<__m128i *>(t + 16), b);
    _mm_store_si128(reinterpret_cast<__m128i *>(t + 32), c);
    return CopyDoublingQuotes(s, t, t + n);
  }
#endif
  const char *q = static_cast<const char *>(std::memchr(s, '"', n));
  if (!q) return e;
  size_t aspas = 0;
  for (const char *r = q; r; r = static_cast<const char *>(std::memchr(r + 1, '"', size_t(e - r - 1)))) ++aspas;
  // From the end backwards, each byte moves by the quotes still before it.
  char *d = e + aspas;
  for (char *i = e; i-- > q;) {
    *--d = *i;
    if (*i == '"') *--d = '"';
  }
  return e + aspas;
}

}  // namespace runtime

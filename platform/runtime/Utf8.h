#pragma once
// Appending text to a UTF-8 byte buffer without a QString in between: the writers of many values
// (exports, reports) format straight into one reused buffer. Every form appends exactly the bytes
// that the QString route (QString::fromUtf8, then UTF-8 again) would give.

#include <QByteArray>
#include <QStringView>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace runtime {

// Appends to a QByteArray through a plain pointer, for formatters that put out many small pieces:
// Room(n) makes sure n bytes may be written from the pointer it returns, Advance moves past what
// was written. The array is sized ahead of the writing (by half again of what this writer has put
// out so far), so a piece costs a comparison, not a call into the array; when the writer goes
// (or Finish is called) the array ends where the writing ended. Nothing else may touch the array
// meanwhile.
class ByteWriter {
 public:
  explicit ByteWriter(QByteArray &out) : out_(out), start_(out.size()) {}
  ByteWriter(const ByteWriter &) = delete;
  ByteWriter &operator=(const ByteWriter &) = delete;
  ~ByteWriter() { Finish(); }

  char *Room(qsizetype n) {
    if (end_ - p_ < n) Grow(n);
    return p_;
  }
  void Advance(char *to) { p_ = to; }
  void Put(char c) {
    *Room(1) = c;
    ++p_;
  }
  void Put(const char *s, qsizetype n) {
    if (n <= 0) return;
    std::memcpy(Room(n), s, size_t(n));
    p_ += n;
  }
  void Put(const QByteArray &b) { Put(b.constData(), b.size()); }
  void Fill(qsizetype n, char c) {
    if (n <= 0) return;
    std::memset(Room(n), c, size_t(n));
    p_ += n;
  }
  // The array's size once finished: where the next byte goes.
  qsizetype Size() const { return base_ ? qsizetype(p_ - base_) : out_.size(); }
  void Finish();

 private:
  void Grow(qsizetype n);
  QByteArray &out_;
  qsizetype start_;
  char *base_ = nullptr;  // the array's data while it is sized ahead; null before and after
  char *p_ = nullptr;
  char *end_ = nullptr;
};

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
void AppendUtf8(QByteArray &out, QStringView text);
void AppendUtf8(ByteWriter &out, QStringView text);

// Bytes that should be UTF-8 (text read from a database): valid UTF-8 goes out as it is; anything
// else goes as QString::fromUtf8 reads it (a leading byte-order mark dropped, each bad sequence
// U+FFFD), so the result never differs from the text a QString of the same bytes shows.
void AppendUtf8Checked(QByteArray &out, std::string_view bytes);
void AppendUtf8Checked(ByteWriter &out, std::string_view bytes);
// Whether the bytes are well-formed UTF-8 without a leading byte-order mark: what
// AppendUtf8Checked writes as they are.
bool IsPlainUtf8(std::string_view bytes);
// Whether the bytes are well-formed UTF-8 (RFC 3629), a byte-order mark or not.
bool IsUtf8(std::string_view bytes);

// "00" to "99", two bytes each: the digits of a number written two at a time.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The powers of ten that fit 64 bits without sign: 10^0 to 10^19.
inline constexpr std::uint64_t kPowersOf10[] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull, 1000000000ull,
    10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull, 100000000000000ull,
    1000000000000000ull, 10000000000000000ull, 100000000000000000ull, 1000000000000000000ull,
    10000000000000000000ull};

// The eight digits of x (below 10^8), zeros first, as a word whose bytes, laid in memory, are the
// digits' values (0 to 9) in the digits' order; without a division per digit: the two halves of
// four digits side by side in one 64-bit word, each split in two pairs and each pair in two
// digits by multiplications that keep the lanes apart.
[[gnu::always_inline]] inline std::uint64_t EightDigitValues(std::uint32_t x) {
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint64_t juntos = std::uint64_t(x / 10000) | (std::uint64_t(x % 10000) << 32);
    const std::uint64_t centenas = ((juntos * 10486) >> 20) & ((std::uint64_t(0x7F) << 32) | 0x7F);  // each lane / 100
    const std::uint64_t pares = ((juntos - 100 * centenas) << 16) + centenas;  // four lanes of 16 bits, 0..99
    std::uint64_t dezenas = ((pares * 103) >> 10) & 0x000F000F000F000Full;   // each lane / 10
    return dezenas + ((pares - 10 * dezenas) << 8);
  } else {
    const std::uint32_t a = x / 10000, c = x % 10000;
    char b[8];
    std::memcpy(b, kDigitPairs + 2 * (a / 100), 2);
    std::memcpy(b + 2, kDigitPairs + 2 * (a % 100), 2);
    std::memcpy(b + 4, kDigitPairs + 2 * (c / 100), 2);
    std::memcpy(b + 6, kDigitPairs + 2 * (c % 100), 2);
    std::uint64_t w;
    std::memcpy(&w, b, 8);
    return w - 0x3030303030303030ull;
  }
}

// Of a word of EightDigitValues: the zeros before its first other digit, and those after its
// last (eight each for zero).
inline int ZerosFirst(std::uint64_t digits) {
  return (std::endian::native == std::endian::little ? std::countr_zero(digits) : std::countl_zero(digits)) >> 3;
}
inline int ZerosLast(std::uint64_t digits) {
  return (std::endian::native == std::endian::little ? std::countl_zero(digits) : std::countr_zero(digits)) >> 3;
}

// Eight digits of x (below 10^8), zeros first, at b.
[[gnu::always_inline]] inline void PutEightDigits(char *b, std::uint32_t x) {
  const std::uint64_t texto = EightDigitValues(x) | 0x3030303030303030ull;
  std::memcpy(b, &texto, 8);
}

// The `count` (0..24) digits of v (below 10^count), zeros first where it has fewer, from p. Writers of many
// numbers take room ahead: this writes whole moves of 8, 16 or 24 bytes, so p must have room for
// 24 bytes past the digits (those past them are left as anything).
[[gnu::always_inline]] inline void PutDigitsFixed(char *p, std::uint64_t v, int count) {
  char b[48];
  if (count <= 8) {
    PutEightDigits(b + 16, std::uint32_t(v));
    std::memcpy(p, b + 24 - count, 8);
    return;
  }
  std::uint64_t alto = v / 100000000;
  PutEightDigits(b + 16, std::uint32_t(v - alto * 100000000));
  if (count > 8) {
    const std::uint64_t topo = alto / 100000000;
    PutEightDigits(b + 8, std::uint32_t(alto - topo * 100000000));
    if (count > 16) PutEightDigits(b, std::uint32_t(topo % 100000000));
  }
  if (count <= 8)
    std::memcpy(p, b + 24 - count, 8);
  else if (count <= 16)
    std::memcpy(p, b + 24 - count, 16);
  else
    std::memcpy(p, b + 24 - count, 24);
}

// How many decimal digits v has (at least one).
inline int DecimalDigits(std::uint64_t v) {
  const int bits = 64 - std::countl_zero(v | 1);
  const int n = (bits * 1233) >> 12;  // floor(log10 2^bits): the count or one below it
  return std::max(1, n + (v >= kPowersOf10[n]));
}

// The decimal digits of v from p (room for 24 bytes past them, see PutDigitsFixed): where they end.
[[gnu::always_inline]] inline char *PutDecimal(char *p, std::uint64_t v) {
  const int n = DecimalDigits(v);
  PutDigitsFixed(p, v, n);
  return p + n;
}

// Decimal digits, "-" first when negative.
void AppendInt(QByteArray &out, long long value);
inline void AppendInt(ByteWriter &out, long long value) {
  char *d = out.Room(20);
  out.Advance(std::to_chars(d, d + 20, value).ptr);
}
// At least `width` digits, zeros first (value >= 0).
void AppendIntPadded(QByteArray &out, long long value, int width);
void AppendIntPadded(ByteWriter &out, long long value, int width);

}  // namespace runtime

#pragma once
// Appending text to a UTF-8 byte buffer without a QString in between: the writers of many values
// (exports, reports) format straight into one reused buffer. Every form appends exactly the bytes
// that the QString route (QString::fromUtf8, then UTF-8 again) would give.

#include <QByteArray>
#include <QStringView>
#include <charconv>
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

// "00" to "99", two bytes each: the digits of a number written two at a time.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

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

/*
 * Turns UTF-16 text, bytes of uncertain encoding and integers into bytes at the end of a
 * QByteArray. ByteWriter sizes the array ahead and hands out raw pointers; Grow and Finish are its
 * only steps that resize the array, and until Finish runs the array is longer than its real
 * content. The checked forms scan the bytes first and copy them whole when they are valid, going
 * through QString only for the rest.
 */
#include "platform/runtime/Utf8.h"

#include <QString>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace runtime {

void ByteWriter::Grow(qsizetype n) {
  const qsizetype used = Size();
  // Growth follows what this writer has put out, not what the array held before: 1000 bytes there,
  // 200 written and 10 asked for gives 1200 + max(10, 100) = 1300. The resize may move the data,
  // so pointers taken from Room earlier are dead after it.
  const qsizetype want = used + std::max(n, (used - start_) / 2);
  out_.resize(want);
  base_ = out_.data();
  p_ = base_ + used;
  end_ = base_ + want;
}

void ByteWriter::Finish() {
  // A null base_ means nothing is sized ahead, so the destructor may follow an explicit Finish.
  // With the pointers null again, the next Room goes through Grow and the writer can go on.
  if (!base_) return;
  out_.resize(p_ - base_);
  base_ = p_ = end_ = nullptr;
}

void AppendUtf8(ByteWriter &out, QStringView text) {
  const qsizetype n = text.size();
  const char16_t *p = text.utf16();
  // Three bytes at most per UTF-16 unit (a surrogate pair, two units, makes four); room is taken
  // a stretch at a time, so that a long text does not ask for three times its size at once.
  constexpr qsizetype kTrecho = 4096;
  // The extra byte is for a surrogate pair that straddles the end of a stretch: its first unit was
  // counted as three bytes, but the pair writes four and takes a unit of the next stretch.
  char *d = out.Room(3 * std::min(n, kTrecho) + 1);
  qsizetype i = 0, ate = std::min(n, kTrecho);
  while (i < n) {
    if (i >= ate) {
      // Advance must come before Room, which returns the writer's own position; otherwise the next
      // stretch would overwrite this one.
      out.Advance(d);
      ate = std::min(n, i + kTrecho);
      d = out.Room(3 * (ate - i) + 1);
    }
    char32_t c = p[i++];
    if (c < 0x80) {
      *d++ = char(c);
      continue;
    }
    if (c < 0x800) {
      *d++ = char(0xC0 | (c >> 6));
      *d++ = char(0x80 | (c & 0x3F));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i < n && p[i] >= 0xDC00 && p[i] <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The low half is consumed here
        // too.
        c = 0x10000 + ((c - 0xD800) << 10) + (p[i++] - 0xDC00);
        *d++ = char(0xF0 | (c >> 18));
        *d++ = char(0x80 | ((c >> 12) & 0x3F));
        *d++ = char(0x80 | ((c >> 6) & 0x3F));
        *d++ = char(0x80 | (c & 0x3F));
        continue;
      }
      c = 0xFFFD;
    }
    *d++ = char(0xE0 | (c >> 12));
    *d++ = char(0x80 | ((c >> 6) & 0x3F));
    *d++ = char(0x80 | (c & 0x3F));
  }
  out.Advance(d);
}

void AppendUtf8(QByteArray &out, QStringView text) {
  ByteWriter w(out);
  AppendUtf8(w, text);
}

namespace {

// Well-formed UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing past U+10FFFF.
bool ValidUtf8(const unsigned char *p, size_t n) {
  size_t i = 0;
  while (i < n) {
    // Eight bytes at a time up to the first that is not ASCII (texts of names and addresses have
    // an accent every few words: the run before it is skipped whole, not byte by byte).
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      const std::uint64_t alto = w & 0x8080808080808080ull;
      if (alto) {
        // The lowest marked bit lies in the first byte that is not ASCII: bit 31 gives 31 >> 3 = 3
        // bytes to skip. In the other byte order i stays, and the ASCII bytes before it pass one
        // by one below.
        if constexpr (std::endian::native == std::endian::little) i += size_t(std::countr_zero(alto) >> 3);
        break;
      }
      i += 8;
    }
    if (i >= n) break;
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The bound is tested before the byte is read, so a sequence cut off by the end of the text
    // counts as malformed.
    auto cont = [&](size_t k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) {
      if (!cont(1)) return false;
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (!cont(1) || !cont(2)) return false;
      if (c == 0xE0 && p[i + 1] < 0xA0) return false;   // overlong
      if (c == 0xED && p[i + 1] >= 0xA0) return false;  // surrogate
      i += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (!cont(1) || !cont(2) || !cont(3)) return false;
      if (c == 0xF0 && p[i + 1] < 0x90) return false;   // overlong
      if (c == 0xF4 && p[i + 1] >= 0x90) return false;  // past U+10FFFF
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  return ValidUtf8(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

bool IsPlainUtf8(std::string_view bytes) {
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  const bool bom = bytes.size() >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
  return !bom && ValidUtf8(p, bytes.size());
}

void AppendUtf8Checked(ByteWriter &out, std::string_view bytes) {
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  const bool bom = bytes.size() >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
  // Valid bytes behind a byte-order mark still take the QString way, since that is what drops the
  // mark.
  if (!bom && ValidUtf8(p, bytes.size())) return out.Put(bytes.data(), qsizetype(bytes.size()));
  AppendUtf8(out, QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
}

void AppendUtf8Checked(QByteArray &out, std::string_view bytes) {
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  const bool bom = bytes.size() >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
  if (!bom && ValidUtf8(p, bytes.size())) {
    out.append(bytes.data(), qsizetype(bytes.size()));
    return;
  }
  AppendUtf8(out, QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
}

void AppendInt(QByteArray &out, long long value) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room.
  char b[24];
  const auto r = std::to_chars(b, b + sizeof b, value);
  out.append(b, qsizetype(r.ptr - b));
}

void AppendIntPadded(ByteWriter &out, long long value, int width) {
  char b[24];
  const auto r = std::to_chars(b, b + sizeof b, value);
  const qsizetype n = qsizetype(r.ptr - b);
  // Fill does nothing for a count of zero or less, so a number wider than width goes out whole; 7
  // at width 3 gives "007".
  out.Fill(width - n, '0');
  out.Put(b, n);
}

void AppendIntPadded(QByteArray &out, long long value, int width) {
  char b[24];
  const auto r = std::to_chars(b, b + sizeof b, value);
  const qsizetype n = qsizetype(r.ptr - b);
  if (n < width) out.append(qsizetype(width - n), '0');
  out.append(b, n);
}

}  // namespace runtime

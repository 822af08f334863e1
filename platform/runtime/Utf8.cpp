#include "platform/runtime/Utf8.h"

#include <QString>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace runtime {

void AppendUtf8(QByteArray &out, QStringView text) {
  const qsizetype n = text.size();
  const char16_t *p = text.utf16();
  qsizetype i = 0;
  while (i < n) {
    // Runs of ASCII go out in one append.
    qsizetype j = i;
    while (j < n && p[j] < 0x80) ++j;
    if (j > i) {
      const qsizetype at = out.size();
      out.resize(at + (j - i));
      char *d = out.data() + at;
      for (qsizetype k = i; k < j; ++k) *d++ = char(p[k]);
      i = j;
      if (i == n) break;
    }
    char32_t c = p[i++];
    if (c < 0x800) {
      const char b[2] = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
      out.append(b, 2);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i < n && p[i] >= 0xDC00 && p[i] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (p[i++] - 0xDC00);
        const char b[4] = {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                           char(0x80 | (c & 0x3F))};
        out.append(b, 4);
        continue;
      }
      c = 0xFFFD;
    }
    const char b[3] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    out.append(b, 3);
  }
}

namespace {

// Well-formed UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing past U+10FFFF.
bool ValidUtf8(const unsigned char *p, size_t n) {
  size_t i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time while they last.
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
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
  char b[24];
  const auto r = std::to_chars(b, b + sizeof b, value);
  out.append(b, qsizetype(r.ptr - b));
}

void AppendIntPadded(QByteArray &out, long long value, int width) {
  char b[24];
  const auto r = std::to_chars(b, b + sizeof b, value);
  const qsizetype n = qsizetype(r.ptr - b);
  if (n < width) out.append(qsizetype(width - n), '0');
  out.append(b, n);
}

}  // namespace runtime

/*
 * Converts between bytes and QString for text in Windows-1252, UTF-8 or UTF-16, and cuts text into
 * lines. Both decoders try the Unicode forms first and fall back to the single-byte table, which
 * the encoder searches in reverse.
 */
#include "platform/encoding/AnsiText.h"

#include <QStringDecoder>

namespace encoding {
namespace {

// 0x80..0x9F of Windows-1252; the five unassigned codes map to the C1 control of the same value,
// as the platform's own conversion does.
constexpr char16_t kAltos[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QString FromWindows1252(const QByteArray &bytes) {
  // Each byte gives exactly one character, so the loop fills the whole uninitialised buffer.
  QString out(bytes.size(), Qt::Uninitialized);
  QChar *d = out.data();
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    *d++ = QChar(b >= 0x80 && b < 0xA0 ? kAltos[b - 0x80] : char16_t(b));
  }
  return out;
}

QString DecodeAnsiOrUtf8(const QByteArray &bytes) {
  // Stateless makes a sequence cut off at the end an error instead of waiting for more input: a
  // final lone 0xE9 sends the whole text to the Windows-1252 path.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8.decode(bytes);
  if (!utf8.hasError()) {
    if (s.startsWith(QChar(0xFEFF))) s.remove(0, 1);
    return s;
  }
  return FromWindows1252(bytes);
}

QString DecodeBomOrAnsi(const QByteArray &bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  const bool le = bytes.startsWith("\xFF\xFE"), be = bytes.startsWith("\xFE\xFF");
  if (le || be) {
    QStringDecoder utf16(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    return utf16.decode(bytes.mid(2));
  }
  return FromWindows1252(bytes);
}

QByteArray ToWindows1252(const QString &text, bool *ok) {
  QByteArray out;
  out.reserve(text.size());
  bool all = true;
  // Goes by UTF-16 unit, so a character outside the basic plane yields two '?'.
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out.append(static_cast<char>(u));
      continue;
    }
    // The table index gives the byte: U+20AC is at 0, hence 0x80.
    int found = -1;
    for (int i = 0; i < 32; ++i)
      if (kAltos[i] == u) found = i;
    if (found < 0) {
      all = false;
      out.append('?');
    } else {
      out.append(static_cast<char>(0x80 + found));
    }
  }
  if (ok) *ok = all;
  return out;
}

QStringList SplitLines(const QString &text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c != u'\r' && c != u'\n') continue;
    lines.append(text.mid(start, i - start));
    // CR LF counts as one end: in "a\r\nb" the CR at 1 skips the LF at 2, and the next line starts
    // at 3.
    if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) lines.append(text.mid(start));
  return lines;
}

}  // namespace encoding

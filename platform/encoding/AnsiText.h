#pragma once
// Text files in the system's ANSI code page (Windows-1252), as the original program read and wrote
// them, and the same files after someone edited them on Linux (UTF-8). Pure functions on bytes.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace encoding {

// Bytes to text: valid UTF-8 (with or without a byte-order mark) is read as UTF-8, anything else
// as Windows-1252. Never fails: every byte maps to some character.
QString DecodeAnsiOrUtf8(const QByteArray &bytes);

// Bytes of a text file as the platform's line reader takes them: a byte-order mark selects UTF-8,
// UTF-16 LE or UTF-16 BE (the mark is dropped); without one the bytes are Windows-1252.
QString DecodeBomOrAnsi(const QByteArray &bytes);

// Windows-1252 bytes to text, byte by byte (the 8-bit strings of the system's own signatures).
QString FromWindows1252(const QByteArray &bytes);

// Text to Windows-1252 bytes; false in *ok when some character has no Windows-1252 code (those
// become '?').
QByteArray ToWindows1252(const QString &text, bool *ok = nullptr);

// Splits at CR LF, LF or a lone CR, as the platform's line reader does; a final line end does not
// open another line.
QStringList SplitLines(const QString &text);

}  // namespace encoding

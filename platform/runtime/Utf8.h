#pragma once
// Appending text to a UTF-8 byte buffer without a QString in between: the writers of many values
// (exports, reports) format straight into one reused buffer. Every form appends exactly the bytes
// that the QString route (QString::fromUtf8, then UTF-8 again) would give.

#include <QByteArray>
#include <QStringView>
#include <string_view>

namespace runtime {

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
void AppendUtf8(QByteArray &out, QStringView text);

// Bytes that should be UTF-8 (text read from a database): valid UTF-8 goes out as it is; anything
// else goes as QString::fromUtf8 reads it (a leading byte-order mark dropped, each bad sequence
// U+FFFD), so the result never differs from the text a QString of the same bytes shows.
void AppendUtf8Checked(QByteArray &out, std::string_view bytes);

// Decimal digits, "-" first when negative.
void AppendInt(QByteArray &out, long long value);
// At least `width` digits, zeros first (value >= 0).
void AppendIntPadded(QByteArray &out, long long value, int width);

}  // namespace runtime

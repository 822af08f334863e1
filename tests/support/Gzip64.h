#pragma once
// A text as the fiscal services hand compressed documents out: UTF-8, gzip, then Base64.
// Header-only: the test that includes it links zlib (through the fiscal library).
#include <QByteArray>
#include <QString>
#include <zlib.h>

namespace testsupport {

inline QString Gzip64Bytes(const QByteArray &entrada) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  QByteArray saida(int(deflateBound(&z, uLong(entrada.size()))) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(entrada.constData()));
  z.avail_in = uInt(entrada.size());
  z.next_out = reinterpret_cast<Bytef *>(saida.data());
  z.avail_out = uInt(saida.size());
  deflate(&z, Z_FINISH);
  saida.truncate(int(z.total_out));
  deflateEnd(&z);
  return QString::fromLatin1(saida.toBase64());
}

inline QString Gzip64(const QString &Texto) { return Gzip64Bytes(Texto.toUtf8()); }

}  // namespace testsupport

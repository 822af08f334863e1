/*
 * Builds the wire forms of dates and bytes: ISO 8601 text, and Base64 broken into lines.
 * CodificaBase64 goes through BytesParaBase64, so text and raw bytes break their lines alike.
 */
#include "common/json/DataSetJSON.h"

#include "platform/runtime/DateFormat.h"

#include <QDateTime>

namespace ZynUtils {

QString DataParaISO(TDateTime valor) { return runtime::FormatDateTime(QStringLiteral("YYYY-MM-DD"), valor); }

QString DataHoraParaISO(TDateTime valor) {
  const QDateTime local = runtime::ToQDateTime(valor);
  // Sign and size are kept apart because dividing a negative offset would put a minus in both
  // parts: -210 minutes is written from 210 as "-03:30".
  const int deslocamento = local.offsetFromUtc() / 60;  // minutes east of UTC
  const int absoluto = deslocamento < 0 ? -deslocamento : deslocamento;
  return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char(deslocamento < 0 ? '-' : '+') +
         QStringLiteral("%1:%2").arg(absoluto / 60, 2, 10, QLatin1Char('0')).arg(absoluto % 60, 2, 10, QLatin1Char('0'));
}

QByteArray BytesParaBase64(const QByteArray &bytes) {
  const QByteArray corrido = bytes.toBase64();
  QByteArray linhas;
  linhas.reserve(corrido.size() + corrido.size() / 76 * 2);
  for (qsizetype i = 0; i < corrido.size(); i += 76) {
    // The break precedes each line but the first, so the text never ends in CR LF.
    if (i) linhas += "\r\n";
    linhas += corrido.mid(i, 76);
  }
  return linhas;
}

QString CodificaBase64(const QString &texto) { return QString::fromLatin1(BytesParaBase64(texto.toUtf8())); }

QByteArray DecodificaBase64(const QByteArray &texto) { return QByteArray::fromBase64(texto); }

}  // namespace ZynUtils

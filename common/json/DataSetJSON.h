#pragma once
// Datasets as JSON the way the system sends them: an array of row objects with lower-case member
// names, dates "YYYY-MM-DD", date-times in ISO 8601 with the local offset, blobs in Base64 lines
// of 76 characters. Also the conversions the object mapping and the services share.
#include "platform/runtime/DateTime.h"

#include <QByteArray>
#include <QString>

namespace ZynUtils {

QString DataParaISO(TDateTime valor);      // "2020-05-17"
QString DataHoraParaISO(TDateTime valor);  // "2020-05-17T10:20:30.000-03:00" (local offset)
// Base64 in lines of 76 characters separated by CR LF (the platform's encoding).
QString CodificaBase64(const QString &texto);  // of the text's UTF-8 bytes
QByteArray BytesParaBase64(const QByteArray &bytes);
// Decoding ignores line breaks and any other character outside the Base64 alphabet.
QByteArray DecodificaBase64(const QByteArray &texto);

}  // namespace ZynUtils

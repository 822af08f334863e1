/*
 * Converts date-times between the program's value and XML text, keeping the written offset beside
 * the value without applying it. Reading checks the shape by pattern first, then the calendar,
 * then the offset, and each failure raises the same EConvertError.
 */
#include "common/soap/XSDateTime.h"

#include "platform/runtime/Exceptions.h"

#include <QRegularExpression>

#include <cstdlib>

namespace soap {

QString TXSDateTime::NativeToXS() const {
  int a, m, d, h, n, s, z;
  runtime::DecodeDateTime(valor_, a, m, d, h, n, s, z);
  QString texto = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", a, m, d, h, n, s, z);
  if (temOffset_) {
    if (offset_ == 0) {
      texto += QLatin1Char('Z');
    } else {
      // The sign is printed apart from the digits because -30 minutes has zero hours and would
      // lose it: -210 gives "-03:30".
      const int abs = std::abs(offset_);
      texto += QString::asprintf("%c%02d:%02d", offset_ < 0 ? '-' : '+', abs / 60, abs % 60);
    }
  }
  return texto;
}

TXSDateTime TXSDateTime::XSToNative(const QString &texto) {
  static const QRegularExpression forma(QStringLiteral(
      R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:\d{2})?$)"));
  const QRegularExpressionMatch r = forma.match(texto.trimmed());
  auto invalida = [&] {
    return runtime::EConvertError(QStringLiteral("'%1' não é uma data e hora XML válida.").arg(texto));
  };
  if (!r.hasMatch()) throw invalida();
  // Padding then cutting gives exactly three digits: "5" becomes 500 and "1239" becomes 123, never
  // rounded up.
  const int ms = r.captured(7).isEmpty() ? 0 : (r.captured(7) + QStringLiteral("00")).left(3).toInt();
  int h = r.captured(4).toInt();
  // 24:00:00 is the end of the day: the next day's midnight.
  const bool fimDoDia = h == 24 && r.captured(5).toInt() == 0 && r.captured(6).toInt() == 0 && ms == 0;
  if (fimDoDia) h = 0;
  runtime::TDateTime valor;
  if (!runtime::TryEncodeDateTime(r.captured(1).toInt(), r.captured(2).toInt(), r.captured(3).toInt(), h,
                                  r.captured(5).toInt(), r.captured(6).toInt(), ms, valor))
    throw invalida();
  // Adding the day after encoding lets month and year ends roll over: 2023-12-31T24:00:00 becomes
  // 2024-01-01T00:00:00.
  if (fimDoDia) valor += 1;
  const QString fuso = r.captured(8);
  if (fuso.isEmpty()) return TXSDateTime(valor);
  if (fuso == QLatin1String("Z")) return TXSDateTime(valor, 0);
  const int horas = fuso.mid(1, 2).toInt(), minutos = fuso.mid(4, 2).toInt();
  if (horas > 14 || minutos > 59) throw invalida();
  // The sign covers hours and minutes together, so "-03:30" gives -210.
  const int offset = horas * 60 + minutos;
  return TXSDateTime(valor, fuso.startsWith(QLatin1Char('-')) ? -offset : offset);
}

}  // namespace soap

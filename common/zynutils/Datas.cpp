/*
 * Reads date texts, names weekdays and finds the first day of a month, leaving the calendar work
 * to the runtime's date calls.
 */
#include "common/zynutils/Datas.h"

#include "common/zynutils/QDUtils01.h"
#include "platform/runtime/DateFormat.h"

namespace ZynUtils {

TDateTime ConverteDataHoraXML(const QString &Texto, const QString &Formato) {
  return ConverteDataHoraXML(Texto, Formato, runtime::Now());
}

TDateTime ConverteDataHoraXML(const QString &Texto, const QString &Formato, TDateTime Padrao) {
  QString t = Texto;
  t.replace(u'T', u' ').replace(u't', u' ');
  // A private copy of the settings: no other reader sees the changed separator.
  runtime::FormatSettings fs = runtime::DefaultFormatSettings();
  // With this separator the date part of 2024-03-05T10:20:30 splits into pieces, which Formato
  // puts in order.
  fs.DateSeparator = u'-';
  fs.ShortDateFormat = Formato;
  TDateTime v;
  return runtime::TryStrToDateTime(t, v, fs) ? v : Padrao;
}

QString DiaDaSemana(int Idioma, TDateTime Data) {
  static const char16_t *const portugues[] = {u"Sábado", u"Domingo", u"Segunda", u"Terça",
                                              u"Quarta", u"Quinta",  u"Sexta"};
  static const char16_t *const espanhol[] = {u"Sábado", u"Domingo", u"Lunes",  u"Martes",
                                             u"Miércoles", u"Jueves", u"Viernes"};
  if (Idioma != 1 && Idioma != 2) return QString();
  // Both tables start on Saturday because day 0, 30/12/1899, was one. Day 2 gives Segunda; day -1
  // leaves remainder -1, which becomes 6, Sexta.
  int dia = Juliano(Data) % 7;
  if (dia < 0) dia += 7;  // days before 30/12/1899
  return QString::fromUtf16(Idioma == 1 ? portugues[dia] : espanhol[dia]);
}

TDateTime PrimeiroDiaMes(TDateTime Data) { return runtime::StartOfTheMonth(Data); }

}  // namespace ZynUtils

/*
 * Holds the plumbing that the readers and writers of each invoice layout rely on. The constructor
 * loads the export-unit table once, and an unreadable table stops construction. EscreveXML wraps a
 * layout writer, turns its exceptions into text in FErroXML and checks that the result is
 * well-formed XML. The free functions convert date-times to text and text back to numbers and
 * dates; the date parsers walk one shared position through the string with small helpers and
 * answer unsuitable text with 0 instead of raising.
 */
#include "fiscal/serializer/uNFeSerializer.h"

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <limits>

#include "common/xml/XmlExterno.h"
#include "common/zynutils/Processo.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/encoding/AnsiText.h"

namespace uNFeSerializer {

TNFeSerializer::TNFeSerializer(const QString &PastaNT2016001)
    : FXMLDoc(fiscal::xml::Document::New()) {
  CarregaNT2016001(PastaNT2016001.isEmpty()
                       ? QFileInfo(ZynUtils::RetornaNomeModulo()).absolutePath()
                       : PastaNT2016001);
}

void TNFeSerializer::CarregaNT2016001(const QString &Pasta) {
  const QString arquivo = Pasta + QStringLiteral("/NT2016-001.csv");
  // A missing table is accepted and leaves NT2016001 empty; only a file that is present but
  // unreadable is an error.
  if (!QFile::exists(arquivo)) return;
  // A table that exists but cannot be read is no empty table: the serializer is not made.
  QFile f(arquivo);
  const bool aberto = f.open(QIODevice::ReadOnly);
  const QByteArray bytes = aberto ? f.readAll() : QByteArray();
  if (!aberto || f.error() != QFileDevice::NoError)
    throw runtime::Exception(
        QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(arquivo, f.errorString()));
  const QStringList linhas = encoding::SplitLines(encoding::DecodeBomOrAnsi(bytes));
  for (qsizetype i = 1; i < linhas.size(); ++i) {  // the first line is a header
    const QStringList campos = linhas[i].split(u';');
    // Rows without exactly two fields, such as a blank last line, are skipped. Fields are stored
    // untrimmed, and a repeated key keeps its last row.
    if (campos.size() == 2) NT2016001.insert(campos[0], campos[1]);
  }
}

// FErroXML is not cleared here, so error text left from before makes the result false even when
// Escreve succeeds.
bool TNFeSerializer::EscreveXML(const std::function<QString()> &Escreve) {
  FXML.clear();
  try {
    FXML = Escreve();
  } catch (const runtime::Exception &e) {
    FErroXML += QStringLiteral("\n\r") + e.Message();
    FXML.clear();
  }
  // A text that is no XML is no document, whatever the writer thought of its values: a control
  // character in a field reaches the text and the authority would refuse it unread.
  if (FErroXML.isEmpty() && !FXML.isEmpty()) {
    // Checked only when there is text and no earlier error. Unlike after an exception, the
    // rejected text stays in FXML, so callers must go by the result.
    const QString problema = XmlExterno::ProblemaDeForma(FXML.toUtf8());
    if (!problema.isEmpty()) FErroXML += QStringLiteral("\n\rO XML gerado não é válido: ") + problema;
  }
  return FErroXML.isEmpty();
}

QString TNFeSerializer::FormataDataHoraUTC(TDateTime Valor) const {
  if (!FNota) throw runtime::Exception(QStringLiteral("FormataDataHoraUTC: nenhuma nota em conversão"));
  // The namespace qualifier is needed: the member of the same name hides the free function.
  return uNFeSerializer::FormataDataHoraUTC(Valor, FNota->TimeZone);
}

QString FormataDataHoraUTC(TDateTime Valor, int TimeZone, const runtime::FormatSettings &Formato) {
  // The schema's date-time type wants the offset signed; "00:00" without one is refused.
  return runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss"), Valor, Formato) +
         (TimeZone < 0 ? u'-' : u'+') +
         runtime::FormatFloat(QStringLiteral("00"), std::abs(TimeZone), Formato) +
         Formato.TimeSeparator + QStringLiteral("00");
}

namespace {

// Reads up to `maximo` decimal digits at `pos`; false when there is none.
bool Digitos(const QString &t, qsizetype &pos, int &valor, int maximo = 9) {
  const qsizetype inicio = pos;
  valor = 0;
  while (pos < t.size() && pos - inicio < maximo && t[pos] >= u'0' && t[pos] <= u'9')
    valor = valor * 10 + (t[pos++].unicode() - u'0');
  return pos > inicio;
}

bool Caractere(const QString &t, qsizetype &pos, QChar c) {
  if (pos < t.size() && t[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

// Year, month and day joined by the date separator, from `pos`.
bool Data(const QString &t, qsizetype &pos, const runtime::FormatSettings &fs, TDateTime &valor) {
  int ano, mes, dia;
  // The && chain fixes the reading order and stops at the first mismatch, leaving pos there; valor
  // is meaningful only on true.
  return Digitos(t, pos, ano) && Caractere(t, pos, fs.DateSeparator) && Digitos(t, pos, mes) &&
         Caractere(t, pos, fs.DateSeparator) && Digitos(t, pos, dia) &&
         runtime::TryEncodeDate(ano, mes, dia, valor);
}

}  // namespace

int LeInteiro(const QString &Texto, int Padrao) {
  qsizetype pos = 0;
  while (pos < Texto.size() && Texto[pos] == u' ') ++pos;
  const bool negativo = pos < Texto.size() && Texto[pos] == u'-';
  if (pos < Texto.size() && (Texto[pos] == u'-' || Texto[pos] == u'+')) ++pos;
  const qsizetype inicio = pos;
  qint64 valor = 0;
  while (pos < Texto.size() && Texto[pos] >= u'0' && Texto[pos] <= u'9') {
    valor = valor * 10 + (Texto[pos++].unicode() - u'0');
    // Stops long digit runs before the qint64 can overflow. The exact int range is tested after
    // the sign is applied, so "-2147483648" is accepted while "2147483648" gives Padrao.
    if (valor > qint64(1) << 32) return Padrao;
  }
  // Rejects a lone sign and anything after the digits, even a trailing blank: "12 " gives Padrao.
  if (pos == inicio || pos != Texto.size()) return Padrao;
  if (negativo) valor = -valor;
  if (valor < std::numeric_limits<int>::min() || valor > std::numeric_limits<int>::max()) return Padrao;
  return static_cast<int>(valor);
}

double LeDecimal(const QString &Texto, const runtime::FormatSettings &Formato) {
  return runtime::StrToFloatDef(Texto, 0, Formato);
}

TDateTime LeData(const QString &Texto, const runtime::FormatSettings &Formato) {
  qsizetype pos = 0;
  TDateTime data;
  return Data(Texto, pos, Formato, data) && pos == Texto.size() ? data : 0;
}

TDateTime LeDataHora(const QString &Texto, const runtime::FormatSettings &Formato) {
  qsizetype pos = 0;
  TDateTime data;
  if (!Data(Texto, pos, Formato, data)) return 0;
  while (pos < Texto.size() && !(Texto[pos] >= u'0' && Texto[pos] <= u'9')) ++pos;
  if (pos == Texto.size()) return data;  // a date alone: midnight
  int hora, minuto, segundo = 0, milissegundo = 0;
  if (!Digitos(Texto, pos, hora) || !Caractere(Texto, pos, Formato.TimeSeparator) ||
      !Digitos(Texto, pos, minuto))
    return 0;
  // Seconds are optional, so "08:30" is complete, but a separator with no digits after it gives 0.
  if (Caractere(Texto, pos, Formato.TimeSeparator)) {
    if (!Digitos(Texto, pos, segundo)) return 0;
    // Fractions as written: ".8" is 800 ms; digits past the third are dropped.
    if (Caractere(Texto, pos, u'.')) {
      int casas = 0;
      while (pos < Texto.size() && Texto[pos] >= u'0' && Texto[pos] <= u'9') {
        if (casas < 3) milissegundo = milissegundo * 10 + (Texto[pos].unicode() - u'0');
        ++casas;
        ++pos;
      }
      // Scales by the digits written, leading zeros included: ".05" has casas 2 and milissegundo
      // 5, so one step makes it 50.
      for (int c = casas; c < 3; ++c) milissegundo *= 10;
    }
  }
  TDateTime hora_;
  if (!runtime::TryEncodeTime(hora, minuto, segundo, milissegundo, hora_)) return 0;
  return runtime::ComposeDateTime(data, hora_);
}

}  // namespace uNFeSerializer

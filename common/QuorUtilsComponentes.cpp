#include "common/QuorUtilsComponentes.h"

#include <QPainter>
#include <QRect>

#include "common/zynutils/TextoXML.h"
#include "platform/runtime/Exceptions.h"

namespace QuorUtilsComponentes {

int ContaCaractere(const QString &Texto, QChar Caractere) {
  return static_cast<int>(Texto.count(Caractere));
}

bool AnoBissexto(int Ano) { return (Ano % 4 == 0 && Ano % 100 != 0) || Ano % 400 == 0; }

int DiasNoMes(int Mes, int Ano) {
  static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Mes < 1 || Mes > 12) return 0;
  return Mes == 2 && AnoBissexto(Ano) ? 29 : dias[Mes - 1];
}

// Going back from a month's last day lands on the target month's last day: 31 May minus 2 months
// is 31 March, 28 February 2025 minus a year is 29 February 2024. Any other day keeps its number
// where the target month has it: taking the 30th or a leap year's 28 February for a month's end
// made 30 May minus 2 months 31 March and 28 February 2024 minus a month 31 January.
TDateTime AdicionaMeses(int Meses, TDateTime Data) {
  int ano, mes, dia;
  runtime::DecodeDate(Data, ano, mes, dia);
  const bool ultimoDia = dia == DiasNoMes(mes, ano);
  const int sinal = Meses >= 0 ? 1 : -1;
  qint64 a = ano + Meses / 12;
  int m = mes + Meses % 12;
  if (m < 1 || m > 12) {
    a += sinal;
    m -= 12 * sinal;
  }
  TDateTime data;
  if (ano == 0 || a < 1 || a > 9999)
    throw runtime::EConvertError(QStringLiteral("Invalid argument to date encode"));
  const int y = static_cast<int>(a);
  dia = std::min(dia, DiasNoMes(m, y));
  if (sinal == -1 && ultimoDia) dia = DiasNoMes(m, y);
  runtime::TryEncodeDate(y, m, dia, data);
  return runtime::ComposeDateTime(data, runtime::TimeOf(Data));
}

TDateTime AdicionaAnos(int Anos, TDateTime Data) {
  if (Anos > 10000 || Anos < -10000)
    throw runtime::EConvertError(QStringLiteral("Invalid argument to date encode"));
  return AdicionaMeses(Anos * 12, Data);
}

int AnoDaData(TDateTime Data) {
  const int ano = runtime::YearOf(Data);
  if (ano < 100) return ano > 49 ? 1900 + ano : 2000 + ano;
  return ano;
}

QString RemoveAcentos(const QString &Texto) { return ZynUtils::RemoveAcentos(Texto); }

bool PintaZebra(int RecNo, bool Selecionada, QPainter &Painter, const QRect &Rect) {
  if (RecNo % 2 != 0 || Selecionada) return false;
  Painter.fillRect(Rect, CorZebra());
  return true;
}

}  // namespace QuorUtilsComponentes

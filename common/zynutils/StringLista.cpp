/*
 * Fills a list of texts from a dataset, a date range or a comma text, then searches, reformats or
 * sorts it in place. The inherited QStringList is the state these methods share: each loader
 * clears it first, so nothing from an earlier load survives. The dataset loaders move the record
 * cursor and leave it at the end. EncontrouCampo stands apart and checks a name against a comma
 * text without building a list.
 */
#include "common/zynutils/StringLista.h"

#include <QSet>

#include <algorithm>
#include <vector>

#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/Textos.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Strings.h"

namespace ZynUtils {

bool TStringLista::Encontra(const QString &PString, int &PIndex) const {
  PIndex = static_cast<int>(indexOf(PString));
  return PIndex >= 0;
}

bool TStringLista::EncontraGrupo(const QString &PString, int &PIndex) const {
  for (qsizetype i = 0; i < size(); ++i) {
    const QString item = RetiraEspacos(at(i));
    // Without "-" the whole item is the second end and the first is empty.
    const qsizetype traco = item.indexOf(QLatin1Char('-'));
    // An item without "-" leaves this end empty, so an empty PString matches such an item.
    const QString primeiro = traco < 0 ? QString() : item.left(traco);
    const QString segundo = item.mid(traco + 1);
    if (primeiro == PString || segundo == PString) {
      PIndex = static_cast<int>(i);
      return true;
    }
  }
  PIndex = -1;
  return false;
}

void TStringLista::CarregaDataSet(data::ClientDataSet &PDataSet, int PCampo) {
  clear();
  if (PCampo < 0 || PCampo >= PDataSet.FieldCount()) return;
  PDataSet.First();
  QSet<QString> vistos;
  append(PDataSet.Fields(PCampo).AsString());
  vistos.insert(constLast());
  for (PDataSet.Next(); !PDataSet.Eof(); PDataSet.Next()) {
    QString valor = PDataSet.Fields(PCampo).AsString();
    if (vistos.contains(valor)) continue;
    // The set must receive its copy before the move below empties valor.
    vistos.insert(valor);
    append(std::move(valor));
  }
}

void TStringLista::CarregaQueryGrupo(data::ClientDataSet &PQuery, int PCampo1, int PCampo2,
                                     const QString &Separador) {
  clear();
  if (PCampo1 < 0 || PCampo1 >= PQuery.FieldCount() || PCampo2 < 0 ||
      PCampo2 >= PQuery.FieldCount())
    return;
  // Both lists run in parallel: chaves[g] is the key whose values grupos[g] holds, so records of
  // one key need not be adjacent. With ";" and the values 10, 20 under A and 30, 40, 50 under B,
  // the lines become "10;30", "20;40" and "50".
  QStringList chaves;
  QList<QStringList> grupos;
  for (PQuery.First(); !PQuery.Eof(); PQuery.Next()) {
    const QString chave = PQuery.Fields(PCampo2).AsString();
    qsizetype g = chaves.indexOf(chave);
    if (g < 0) {
      g = chaves.size();
      chaves << chave;
      grupos << QStringList();
    }
    grupos[g] << PQuery.Fields(PCampo1).AsString();
  }
  for (qsizetype g = 0; g < grupos.size(); ++g) {
    qsizetype linha = 0;
    for (const QString &valor : grupos[g]) {
      if (g == 0) {
        if (!valor.isEmpty()) append(valor);
      } else if (linha < size()) {
        (*this)[linha] += Separador + valor;
      } else {
        append(valor);
      }
      ++linha;
    }
  }
}

void TStringLista::CarregaDatasGrupo(const QString &PData1, const QString &PData2,
                                     const QString &PData3, const QString &PPeriodo) {
  clear();
  if (PPeriodo == QLatin1String("Diario")) {
    const TDateTime fim = runtime::StrToDate(PData2);
    TDateTime par = runtime::StrToDate(PData3);
    // Only the first date is tested against the end. The second advances by days, not by calendar
    // date: 28/02/2024 beside 28/02/2023 is followed by 29/02/2024 beside 01/03/2023.
    for (TDateTime d = runtime::StrToDate(PData1); d <= fim; d += 1, par += 1)
      append(runtime::DateToStr(d) + QStringLiteral("- ") + runtime::DateToStr(par));
    return;
  }
  QString mes = PData1, par = PData3;
  // The months are compared as text, which follows time only while the year comes first and the
  // month has two digits, as in "2024/09" before "2024/10".
  while (mes <= PData2) {
    append(mes + QStringLiteral("- ") + par);
    const QString proximo = SomaMesAnoMes(mes, 1);
    if (proximo <= mes) break;  // a text the month arithmetic cannot advance ends the range
    mes = proximo;
    par = SomaMesAnoMes(par, 1);
  }
}

void TStringLista::ConvAmPMa() {
  for (QString &item : *this) {
    const qsizetype traco = item.indexOf(QLatin1Char('-'));
    item = traco < 0 ? AmPMesAno(item)
                     : AmPMesAno(item.left(traco)) + QLatin1Char('-') +
                           AmPMesAno(item.mid(traco + 1));
  }
}

void TStringLista::CarregaDeStringVirgula(const QString &PString) {
  clear();
  // Empty pieces are kept, so "a,,b" gives three items. Trimming comes before the quotes go, so
  // blanks inside the quotes stay.
  for (const QString &peca : PString.split(QLatin1Char(',')))
    append(runtime::Trim(peca).remove(QLatin1Char('"')));
}

void TStringLista::SortInt() {
  std::vector<std::pair<int, QString>> chaves;
  chaves.reserve(static_cast<size_t>(size()));
  for (const QString &item : *this) {
    int valor = 0;
    // Leaving here is harmless to the list because nothing is written back until every item has
    // been converted.
    if (!runtime::TryStrToInt(runtime::Trim(item), valor)) return;
    chaves.emplace_back(valor, item);
  }
  // Stability keeps items of equal value, such as "7" and "07", in their earlier order, each with
  // its original text.
  std::stable_sort(chaves.begin(), chaves.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  for (qsizetype i = 0; i < size(); ++i) (*this)[i] = chaves[static_cast<size_t>(i)].second;
}

bool EncontrouCampo(const QString &lista, const QString &Campo) {
  // Every name between commas counts, whatever follows the comma ("A,B" as well as "A, B") and
  // also the last one of a list that ends in a comma; an empty item names nothing.
  for (const QStringView item : QStringView(lista).split(u',')) {
    // Quotes go before the trim, so "' A '" also yields A.
    const QString nome = item.toString().remove(u'\'').trimmed();
    if (!nome.isEmpty() && nome == Campo) return true;
  }
  return false;
}

}  // namespace ZynUtils

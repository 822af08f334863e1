#pragma once
// TStringLista: the system's string list with its own searches (exact, case-sensitive) and
// loading routines. A QStringList underneath, so it passes wherever a list of texts is taken.

#include <QStringList>

namespace ZynUtils {

class TStringLista : public QStringList {
 public:
  using QStringList::QStringList;
  TStringLista() = default;
  TStringLista(const QStringList &Itens) : QStringList(Itens) {}

  // First item equal to PString; PIndex is its index, or -1.
  bool Encontra(const QString &PString, int &PIndex) const;
  // Items are ranges "first - second": true for the first item either of whose ends (blanks
  // removed) equals PString; PIndex as above.
  bool EncontraGrupo(const QString &PString, int &PIndex) const;

  // Pairs of periods: with "Diario" the dates from PData1 to PData2, day by day, each beside the
  // date that advances in step from PData3; otherwise year-month texts from PData1 up to PData2
  // beside those from PData3, month by month. Items read first + "- " + second.
  void CarregaDatasGrupo(const QString &PData1, const QString &PData2, const QString &PData3,
                         const QString &PPeriodo);
  // Year-month items (and both ends of "a-b" items) become month/year texts.
  void ConvAmPMa();
  // The comma-separated pieces of PString, trimmed and without double quotes.
  void CarregaDeStringVirgula(const QString &PString);
  // Ascending by the items' integer values; a list holding an item that is not an integer stays
  // as it is.
  void SortInt();
};

}  // namespace ZynUtils

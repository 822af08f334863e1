#pragma once
// TStringLista: the system's string list with its own searches (exact, case-sensitive) and
// loading routines. A QStringList underneath, so it passes wherever a list of texts is taken.

#include <QStringList>

namespace data {
class ClientDataSet;
}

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

  // The distinct texts of field PCampo (index from 0) in order of first appearance, from the
  // first record on; the first record's text always enters, so an empty dataset gives one empty
  // item. An index outside the fields leaves the list empty.
  void CarregaDataSet(data::ClientDataSet &PDataSet, int PCampo);
  void CarregaQuery(data::ClientDataSet &PQuery, int PCampo) { CarregaDataSet(PQuery, PCampo); }
  // Field PCampo1 pivoted by the distinct values of PCampo2 (in order of first appearance): line n
  // holds the n-th PCampo1 value of every group, joined by Separador. The first group's empty
  // values are left out; a later group's values past the last line open new lines.
  void CarregaQueryGrupo(data::ClientDataSet &PQuery, int PCampo1, int PCampo2,
                         const QString &Separador);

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

// Is Campo one of the names of lista? Names are separated by commas (normally ", "); single
// quotes and the blanks around each name are ignored, and the comparison is exact otherwise.
bool EncontrouCampo(const QString &lista, const QString &Campo);

}  // namespace ZynUtils

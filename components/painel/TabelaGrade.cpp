#include "components/painel/TabelaGrade.h"

#include <QHeaderView>

#include "components/grade/cxDBGridZyn.h"
#include "platform/data/ClientDataSet.h"

namespace cxDBGridPanelZyn {

TabelaGrade::TabelaGrade(const cxDBGridZyn::TcxDBGridZyn &grade, bool valoresNativos) : nativos_(valoresNativos) {
  data::ClientDataSet *ds = grade.DataSet();
  if (!ds || !ds->Active()) return;
  std::vector<Exportacao::TTabelaDataSet::Coluna> colunas;
  const QHeaderView *h = grade.horizontalHeader();
  for (int v = 0; v < h->count(); ++v) {
    const int c = h->logicalIndex(v);
    if (h->isSectionHidden(c)) continue;
    const data::Field *f = grade.Modelo()->CampoDaColuna(c);
    if (!f) continue;
    colunas.push_back({f->Index(), grade.Modelo()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()});
    larguras_.push_back(h->sectionSize(c));
  }
  ds_ = std::make_unique<Exportacao::TTabelaDataSet>(*ds, std::move(colunas));
  registros_ = grade.RegistrosFiltrados();
}

Exportacao::TTipoColuna TabelaGrade::Tipo(int coluna) const {
  return nativos_ ? ds_->Tipo(coluna) : Exportacao::TTipoColuna::Texto;
}

}  // namespace cxDBGridPanelZyn

/*
 * Flattens what a grid shows into numbered rows and columns. The constructor records which view
 * rows and visible columns take part; the cell methods later turn those numbers back into a view
 * row, a dataset record or a grid column and read the content at that moment. Group and footer
 * rows get their text from the view, data rows from the dataset.
 */
#include "components/painel/TabelaGrade.h"

#include <QHeaderView>

#include "components/grade/cxDBGridZyn.h"
#include "platform/data/ClientDataSet.h"

namespace cxDBGridPanelZyn {

using cxDBGridZyn::TVisaoGrade;

TabelaGrade::TabelaGrade(const cxDBGridZyn::TcxDBGridZyn &grade, bool valoresNativos, bool rodapesGrupo, bool rodape)
    : grade_(grade), nativos_(valoresNativos) {
  data::ClientDataSet *ds = grade.DataSet();
  // Without an open dataset ds_ stays null and the row list empty, so Colunas() and Linhas() give
  // 0 and no cell may be asked for.
  if (!ds || !ds->Active()) return;
  std::vector<Exportacao::TTabelaDataSet::Coluna> colunas;
  const QHeaderView *h = grade.horizontalHeader();
  for (int v = 0; v < h->count(); ++v) {
    // Walks the header by position on the screen, so a column dragged to the front comes first.
    // Skipped columns enter none of the three lists, which keeps them parallel.
    const int c = h->logicalIndex(v);
    if (h->isSectionHidden(c)) continue;
    const data::Field *f = grade.Modelo()->CampoDaColuna(c);
    if (!f) continue;
    colunas.push_back({f->Index(), grade.Modelo()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()});
    larguras_.push_back(h->sectionSize(c));
    logicas_.push_back(c);
  }
  ds_ = std::make_unique<Exportacao::TTabelaDataSet>(*ds, std::move(colunas));
  const TVisaoGrade &visao = *grade.Visao();
  const int n = visao.rowCount();
  linhas_.reserve(size_t(n) + 1);
  for (int l = 0; l < n; ++l) {
    const TVisaoGrade::TTipoLinha t = visao.TipoLinha(l);
    // View rows Grupo, Registro, Detalhe, Registro are kept as 0, 1 and 3; the view's footer, when
    // wanted, is added as -1.
    if (t == TVisaoGrade::Detalhe || (t == TVisaoGrade::RodapeGrupo && !rodapesGrupo)) continue;
    linhas_.push_back(l);
  }
  if (rodape && !visao.SumariosRodape().empty()) linhas_.push_back(-1);
}

TabelaGrade::TTipo TabelaGrade::TipoLinha(int linha) const {
  const int l = linhas_.at(size_t(linha));
  if (l < 0) return Rodape;
  switch (grade_.Visao()->TipoLinha(l)) {
    case TVisaoGrade::Grupo: return Grupo;
    case TVisaoGrade::RodapeGrupo: return RodapeGrupo;
    default: return Dados;
  }
}

int TabelaGrade::Registros() const {
  int n = 0;
  for (int l = 0; l < Linhas(); ++l) n += TipoLinha(l) == Dados;
  return n;
}

int TabelaGrade::Nivel(int linha) const {
  const int l = linhas_.at(size_t(linha));
  return l < 0 ? 0 : std::max(0, grade_.Visao()->NivelDaLinha(l));
}

int TabelaGrade::GrupoRaiz(int linha) const {
  const int l = linhas_.at(size_t(linha));
  return l < 0 ? -1 : grade_.Visao()->GrupoRaizDaLinha(l);
}

QString TabelaGrade::Texto(int linha, int coluna) const {
  const int l = linhas_.at(size_t(linha));
  const TVisaoGrade &visao = *grade_.Visao();
  switch (TipoLinha(linha)) {
    case Dados: return ds_->Texto(visao.RegistroDaLinha(l), coluna);
    // The caption is given once, in the first column; the group row's other cells are empty.
    case Grupo: return coluna == 0 ? visao.TextoGrupo(l) : QString();
    case RodapeGrupo: return visao.TextoRodapeGrupo(l, logicas_[size_t(coluna)]);
    case Rodape: return visao.TextoRodape(logicas_[size_t(coluna)]);
  }
  return {};
}

Exportacao::TTipoColuna TabelaGrade::Tipo(int coluna) const {
  // Affects the declared type alone: Direita() asks the dataset, so numbers stay right-aligned in
  // print.
  return nativos_ ? ds_->Tipo(coluna) : Exportacao::TTipoColuna::Texto;
}

bool TabelaGrade::Nulo(int linha, int coluna) const {
  if (TipoLinha(linha) != Dados) return Texto(linha, coluna).isEmpty();
  return ds_->Nulo(grade_.Visao()->RegistroDaLinha(linhas_.at(size_t(linha))), coluna);
}

double TabelaGrade::Valor(int linha, int coluna) const {
  // Group and footer rows have no number here; LinhaDeTexto() tells a reader to take their text.
  if (TipoLinha(linha) != Dados) return 0;
  return ds_->Valor(grade_.Visao()->RegistroDaLinha(linhas_.at(size_t(linha))), coluna);
}

bool TabelaGrade::NumeroCabe(int linha, int coluna) const {
  if (TipoLinha(linha) != Dados) return true;
  return ds_->NumeroCabe(grade_.Visao()->RegistroDaLinha(linhas_.at(size_t(linha))), coluna);
}

}  // namespace cxDBGridPanelZyn

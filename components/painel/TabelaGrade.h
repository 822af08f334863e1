#pragma once
// What a grid shows, as the exports and the print read it: the visible columns in the order on
// the screen (captions as headed) and the rows as shown: group rows (their text in the first
// column), the records of open groups that pass the find text and the filters, group footers, and
// the view's footer last. Reads the grid's dataset on demand; the grid must not change while it
// is read.

#include <memory>
#include <vector>

#include "common/export/TabelaDataSet.h"

namespace cxDBGridZyn {
class TcxDBGridZyn;
}

namespace cxDBGridPanelZyn {

class TabelaGrade : public Exportacao::TTabelaExportacao {
 public:
  enum TTipo { Dados, Grupo, RodapeGrupo, Rodape };
  // valoresNativos false: every spreadsheet cell holds the shown text. Without group footers or
  // the footer those rows are left out.
  explicit TabelaGrade(const cxDBGridZyn::TcxDBGridZyn &grade, bool valoresNativos = true, bool rodapesGrupo = true,
                       bool rodape = true);
  int Colunas() const override { return ds_ ? ds_->Colunas() : 0; }
  QString Titulo(int coluna) const override { return ds_->Titulo(coluna); }
  int Linhas() const override { return int(linhas_.size()); }
  QString Texto(int linha, int coluna) const override;
  Exportacao::TTipoColuna Tipo(int coluna) const override;
  QString FormatoPlanilha(int coluna) const override { return ds_->FormatoPlanilha(coluna); }
  bool Nulo(int linha, int coluna) const override;
  double Valor(int linha, int coluna) const override;
  bool NumeroCabe(int linha, int coluna) const override;
  bool LinhaDeTexto(int linha) const override { return TipoLinha(linha) != Dados; }
  int Largura(int coluna) const { return larguras_.at(size_t(coluna)); }  // on the screen, pixels
  bool Direita(int coluna) const { return ds_->Tipo(coluna) == Exportacao::TTipoColuna::Numero; }

  TTipo TipoLinha(int linha) const;
  int Nivel(int linha) const;       // a group row's level from 0; 0 for the others
  int GrupoRaiz(int linha) const;   // the top-level group a row belongs to, -1 outside any
  int Registros() const;            // data rows

 private:
  const cxDBGridZyn::TcxDBGridZyn &grade_;
  std::unique_ptr<Exportacao::TTabelaDataSet> ds_;
  std::vector<int> larguras_;
  std::vector<int> logicas_;  // the grid's column per exported column
  std::vector<int> linhas_;   // the view's row per row; -1 the footer
  bool nativos_;
};

}  // namespace cxDBGridPanelZyn

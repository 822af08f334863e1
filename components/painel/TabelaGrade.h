#pragma once
// What a grid shows, as the exports and the print read it: the visible columns in the order on
// the screen (captions as headed), the rows that pass the grid's search in the order shown.
// Reads the grid's dataset on demand; the grid must not change while it is read.

#include <memory>
#include <vector>

#include "common/export/TabelaDataSet.h"

namespace cxDBGridZyn {
class TcxDBGridZyn;
}

namespace cxDBGridPanelZyn {

class TabelaGrade : public Exportacao::TTabelaExportacao {
 public:
  // valoresNativos false: every spreadsheet cell holds the shown text.
  explicit TabelaGrade(const cxDBGridZyn::TcxDBGridZyn &grade, bool valoresNativos = true);
  int Colunas() const override { return ds_ ? ds_->Colunas() : 0; }
  QString Titulo(int coluna) const override { return ds_->Titulo(coluna); }
  int Linhas() const override { return int(registros_.size()); }
  QString Texto(int linha, int coluna) const override { return ds_->Texto(Registro(linha), coluna); }
  Exportacao::TTipoColuna Tipo(int coluna) const override;
  QString FormatoPlanilha(int coluna) const override { return ds_->FormatoPlanilha(coluna); }
  bool Nulo(int linha, int coluna) const override { return ds_->Nulo(Registro(linha), coluna); }
  double Valor(int linha, int coluna) const override { return ds_->Valor(Registro(linha), coluna); }
  int Largura(int coluna) const { return larguras_.at(size_t(coluna)); }  // on the screen, pixels
  bool Direita(int coluna) const { return ds_->Tipo(coluna) == Exportacao::TTipoColuna::Numero; }

 private:
  int Registro(int linha) const { return registros_.at(size_t(linha)); }
  std::unique_ptr<Exportacao::TTabelaDataSet> ds_;
  std::vector<int> larguras_;
  std::vector<int> registros_;  // dataset record (from 0) per row
  bool nativos_;
};

}  // namespace cxDBGridPanelZyn

#include "components/buscaumregistro/BuscaUmRegistro.h"

#include "components/grid/cxDBGridZyn.h"

namespace BuscaUmRegistro {

TfrmBuscaUmRegistro::TfrmBuscaUmRegistro(QWidget *parent) : TfrmFindRegistro(parent) {
  setObjectName(QStringLiteral("frmBuscaUmRegistro"));
  setWindowTitle(QStringLiteral("Selecione um registro"));
  resize(631, 623);
}

void TfrmBuscaUmRegistro::CriaCampos(const QString &TNome, data::FieldType TTipo, int TTamanho,
                                     const QString &TCampoSQL) {
  TfrmFindRegistro::CriaCampos(TNome, TTipo, TTamanho, TCampoSQL);
  if (colunas_.empty()) colunas_.push_back({QStringLiteral("Sel"), QStringLiteral("Sel."), false});
  colunas_.push_back({TNome, TNome, true});
  cxdbgrdzynConsulta->SetColunas(colunas_);
}

void TfrmBuscaUmRegistro::FinalizaSelecao() {
  TfrmFindRegistro::FinalizaSelecao();
  colunas_.clear();
}

}  // namespace BuscaUmRegistro

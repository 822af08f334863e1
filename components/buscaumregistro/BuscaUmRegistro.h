#pragma once
// TfrmBuscaUmRegistro: the search window that its caller configures field by field. The caller
// names the list's fields with CriaCampos (each gets a grid column captioned and bound by its
// name), creates the list with CriaDataSet or CriaIndice, fills it, shows the window modally,
// reads the list back and calls FinalizaSelecao. Marking, the find box and the buttons are those
// of the record search window it extends.

#include <vector>

#include "components/findregistro/FindRegistro.h"

namespace BuscaUmRegistro {

class TfrmBuscaUmRegistro : public FindRegistro::TfrmFindRegistro {
  Q_OBJECT
 public:
  explicit TfrmBuscaUmRegistro(QWidget *parent = nullptr);

  // Under multiple choice the first field made is the Boolean "Sel" (its check column comes
  // first whatever the choice, hidden when the window shows without multiple choice).
  void CriaCampos(const QString &TNome, data::FieldType TTipo, int TTamanho, const QString &TCampoSQL);
  void FinalizaSelecao();

 private:
  std::vector<cxDBGridZyn::TModeloDataSet::Coluna> colunas_;
};

}  // namespace BuscaUmRegistro

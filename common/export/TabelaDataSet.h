#pragma once
// TTabelaDataSet: the visible records of a client dataset (its filter and order) as a table for
// the export writers, read without moving the dataset's cursor. The dataset is not owned and must
// stay open and unchanged while a writer reads it.

#include <vector>

#include "common/export/Exportacao.h"

namespace data {
class ClientDataSet;
}

namespace Exportacao {

class TTabelaDataSet : public TTabelaExportacao {
 public:
  struct Coluna {
    int Campo = 0;   // field position in the dataset
    QString Titulo;  // caption
  };
  // Every visible field, captioned by its display label.
  explicit TTabelaDataSet(const data::ClientDataSet &DataSet);
  TTabelaDataSet(const data::ClientDataSet &DataSet, std::vector<Coluna> Colunas);

  int Colunas() const override { return int(colunas_.size()); }
  int Linhas() const override;
  QString Titulo(int coluna) const override { return colunas_[size_t(coluna)].Titulo; }
  QString Texto(int linha, int coluna) const override;
  void AcrescentaTexto(int linha, int coluna, QByteArray &Saida) const override;
  void AcrescentaColuna(int coluna, int Inicio, int Fim, QByteArray &Saida, qsizetype *Inicios) const override;
  bool AcrescentaLinhas(int Inicio, int Fim, const TLayoutLinhas &Layout, QByteArray &Saida) const override;
  bool PreparaLeituraConcorrente() const override;
  TTipoColuna Tipo(int coluna) const override;
  QString FormatoPlanilha(int coluna) const override;
  bool Nulo(int linha, int coluna) const override;
  double Valor(int linha, int coluna) const override;
  bool NumeroCabe(int linha, int coluna) const override;

 private:
  std::vector<int> Campos() const;  // the columns' fields
  const data::ClientDataSet &ds_;
  std::vector<Coluna> colunas_;
};

}  // namespace Exportacao

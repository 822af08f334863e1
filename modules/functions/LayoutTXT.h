#pragma once
// The layout writer of text files: a caller describes its columns once (title, dataset field,
// width, pad text, default value), then writes every record of a dataset as one line, fixed-width
// or with a separator between the columns. Lines are Windows-1252 and end with CR LF. A writer is
// shared (std::shared_ptr) and owns its columns; a TColuna pointer lives as long as its writer.

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class QIODevice;

namespace data {
class ClientDataSet;
class Field;
}  // namespace data

namespace LayoutTXT {

class TColuna {
 public:
  TColuna(const QString &NomeColuna, const QString &FieldName, int Tamanho, const QVariant &ValorDefault,
          const QString &strPad)
      : NomeColuna(NomeColuna), FieldName(FieldName), Tamanho(Tamanho), strPad(strPad), ValorDefault(ValorDefault) {}

  QString NomeColuna;    // title shown in the layout description
  QString FieldName;     // the dataset field that fills the column
  int Tamanho = 0;       // width in characters
  QString strPad;        // pad text; empty: neither padded nor taken as numeric
  QVariant ValorDefault; // when the field gives nothing; invalid or empty text: nothing
};

class ILayoutTXT {
 public:
  virtual ~ILayoutTXT() = default;
  // Appends a column and returns this writer, so that calls chain.
  virtual ILayoutTXT &AddColuna(const QString &Coluna, const QString &FieldName, int Tamanho, const QString &strPad,
                                const QVariant &ValorDefault) = 0;
  virtual ILayoutTXT &AddColuna(const QString &Coluna, const QString &FieldName, int Tamanho,
                                const QString &strPad) = 0;
  virtual TColuna *ColunaPorID(int Index) const = 0;  // from 0; nullptr outside
  // The first column of that field name or title, compared in upper case; nullptr when none.
  virtual TColuna *ColunaPorFieldName(const QString &FieldName) const = 0;
  virtual TColuna *ColunaPorNomeColuna(const QString &NomeColuna) const = 0;
  // "LAYOUT", then "<title> - <width> posição/posições" per column, each line ended by CR LF.
  virtual QString TextoLayout() const = 0;
  // Every record, from the first, as one line into a device open for writing; false (nothing
  // written) for a missing or empty dataset. The dataset is left after its last record.
  virtual bool GeraArquivo(data::ClientDataSet *dataset, QIODevice &Arquivo) = 0;
  // The same into a new file (missing folders created). The name must have an extension, else
  // "Arquivo inválido!" is raised before anything is created. The lines go to a temporary file
  // renamed over Arquivo at the end, so a failure never leaves half a file in its place.
  virtual bool GeraArquivo(data::ClientDataSet *dataset, const QString &Arquivo) = 0;
};

using ILayoutTXTPtr = std::shared_ptr<ILayoutTXT>;

class TLayoutTxt : public ILayoutTXT {
 public:
  explicit TLayoutTxt(const QString &Separador) : Separador(Separador) {}

  ILayoutTXT &AddColuna(const QString &Coluna, const QString &FieldName, int Tamanho, const QString &strPad,
                        const QVariant &ValorDefault) override;
  ILayoutTXT &AddColuna(const QString &Coluna, const QString &FieldName, int Tamanho,
                        const QString &strPad) override;
  TColuna *ColunaPorID(int Index) const override;
  TColuna *ColunaPorFieldName(const QString &FieldName) const override;
  TColuna *ColunaPorNomeColuna(const QString &NomeColuna) const override;
  QString TextoLayout() const override;
  bool GeraArquivo(data::ClientDataSet *dataset, QIODevice &Arquivo) override;
  bool GeraArquivo(data::ClientDataSet *dataset, const QString &Arquivo) override;

  int Count() const { return int(colunas.size()); }

  // The text filled up to Tamanho by putting strPad in front (see the .cpp); a longer text stays.
  static QString CompletaTamanho(const QString &Texto, int Tamanho, const QString &strPad);
  // The column's text for the dataset's current record; Campo is the column's field (or none).
  // A text is cut to the width; a number of the record that does not fit raises instead.
  static QString FormataValorColuna(const TColuna &Coluna, const data::Field *Campo);

  QString Separador;  // between two columns of a line; empty: fixed width

 private:
  std::vector<std::unique_ptr<TColuna>> colunas;
};

// A new writer with that separator.
ILayoutTXTPtr CriaLayoutTXT(const QString &Separador);
// The payroll movement layout: ";" and its twelve columns.
ILayoutTXTPtr CriaLayoutTXTPavreno();

}  // namespace LayoutTXT

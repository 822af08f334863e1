#pragma once
// ExportarDataset: writes the records of a client dataset to a CSV, spreadsheet or HTML file while
// a small waiting window shows its progress, and tells the user how it went. Both forms below live only during
// one call (the unit-level references are null outside it); the caller's dataset is read, never
// moved, and must stay open during the call.

#include <QDialog>
#include <QString>
#include <vector>

#include "common/export/TabelaDataSet.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace data {
class ClientDataSet;
}

namespace ExportaDataset {

enum TTipoExportacao { CSV, EXCEL, HTML };

// The file extension each kind writes (without the dot). The spreadsheet is an Office Open XML
// workbook, so it carries its own extension.
QString Extensao(TTipoExportacao Tipo);
// The file an export to Nome writes: Nome with its extension (the text after the last dot of the
// name, if any) replaced by the kind's.
QString ArquivoGravado(const QString &Nome, TTipoExportacao Tipo);

// Exports the fields of DataSet whose names FieldList holds (TdmGeral::EncontrouCampo: names
// separated by ", "), in field order, captioned by their names. An empty FileName takes the export
// folder's default name (with "_" + NameSuffix when given), or asks for one. Reports to the user.
void ExportarDataset(TTipoExportacao Tipo, const data::ClientDataSet &DataSet, const QString &FieldList,
                     const QString &FileName, const QString &NameSuffix);

// The default name in the export folder: folder + processing date without "/" + user [+ "_" +
// suffix] + extension; empty when the application has no export folder.
QString NomePadrao(TTipoExportacao Tipo, const QString &NameSuffix);
// The same with any extension (without the dot).
QString NomePadraoArquivo(const QString &Extensao, const QString &NameSuffix = {});

// A value (or caption) of a text line whose columns ";" ends: a ";" of its own would shift the
// columns after it, so it is left out; a line break of its own (a memo's) would cut the row in
// two, so it becomes a blank.
QString ValorColunaTexto(const QString &Valor);

// Asks for the export file through TfrmBuscaDiretorioExportacao (reachable through its unit-level
// reference while it shows): the text of its file edit after OK, empty after any other close.
QString PerguntaArquivoExportacao();

}  // namespace ExportaDataset

// The waiting window ("Exportando"): Exporta shows it, writes the file with its progress on
// show, hides it and reports.
class TfrmExportaDataset : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmExportaDataset(QWidget *parent = nullptr);
  ~TfrmExportaDataset() override;

  QLabel *lblExportando = nullptr;
  QProgressBar *pbrExportando = nullptr;  // rows written of the dataset's
  const data::ClientDataSet *cdsDados = nullptr;  // the caller's dataset, read in its own order
  std::vector<Exportacao::TTabelaDataSet::Coluna> vwDBGridZynDBVisao;  // the exported columns

  QString sPvArquivo;  // the file to write; its extension becomes the kind's
  ExportaDataset::TTipoExportacao tPvTipoExport = ExportaDataset::CSV;

  // Shows the window (modal to the application), writes the file, hides it, then tells the
  // user how it went.
  void Exporta();
};

// The form that asks for the export file ("Seleciona Diretório de exportação ").
class TfrmBuscaDiretorioExportacao : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBuscaDiretorioExportacao(QWidget *parent = nullptr);

  QLineEdit *edtArquivo = nullptr;
  QPushButton *btnExplora = nullptr;
  QPushButton *btnOk = nullptr;
  QPushButton *btnCancelar = nullptr;

  void btnExploraClick();
};

namespace ExportaDataset {
// Valid only during ExportarDataset.
inline TfrmExportaDataset *frmExportaDataset = nullptr;
inline TfrmBuscaDiretorioExportacao *frmBuscaDiretorioExportacao = nullptr;
}  // namespace ExportaDataset

#pragma once
// TfrmFindRegistro: the modal window in which the user searches and picks records. It holds the
// list (an in-memory dataset, with a leading Boolean "Sel" under multiple choice) shown in the
// system grid with a find box; the caller builds the list through CriaCamposGrid, CriaCampos and
// CriaDataSet, fills it, shows the window and reads the list back, then calls FinalizaSelecao.
// It also carries the inactive-record filter, which reads the catalogue through ConexaoBusca
// (the caller's connection, not owned).

#include <QDialog>
#include <QStringList>
#include <vector>

#include "components/grade/ModeloDataSet.h"
#include "platform/data/ClientDataSet.h"

class QBoxLayout;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class QWidget;

namespace data {
class Connection;
}
namespace cxDBGridZyn {
class TcxDBGridZyn;
}

namespace FindRegistro {
class TColunasBusca;

// The driver name our connection kinds stand for, as the lookups compare it ("DevartSQLServer"
// for "SQLSERVER", ...); other kinds come back unchanged.
QString NomeDriver(const QString &kind);

// Marks ("Sel" True) the records of Lista whose key fields match an entry of a selection text
// ("1.2, 3.4"); "-1" repeats the text kept in SelecaoString, which also keeps a text shortened by a
// leading or trailing ",". Shared by the search windows.
void MarcaSelecionados(data::ClientDataSet &Lista, const QStringList &ListaCamposChave, QString &SelecaoString,
                       const QString &RegSelecionados);

// Sets "Sel" to Valor in each record named, in the order given, posting each, then goes to the
// first record. The records are named before anything changes: in a list ordered on a column a
// post may move the record it edits, and a walk by position would meet some twice (for ever, going
// backwards) and others never.
void MarcaRegistros(data::ClientDataSet &Lista, const std::vector<data::Bookmark> &Registros, bool Valor);
// The visible records of Lista, first to last (read by walking it).
std::vector<data::Bookmark> RegistrosVisiveis(data::ClientDataSet &Lista);
// The records of Lista that pass the find box's text, in the grid's order. What is typed counts
// even before the box's delay (Atraso) ran out: the grid's search is brought up to the text first.
std::vector<data::Bookmark> RegistrosDaBusca(data::ClientDataSet &Lista, cxDBGridZyn::TcxDBGridZyn &Grade,
                                             const QString &Texto, QTimer &Atraso);

// The bottom of the search windows: "&Todos", "&Nenhum", "OK" and "Cancelar" at the right of a
// 40-pixel panel, then the message bar, added to Raiz; the widgets are Dono's children and land in
// the form's members named here.
struct TRodapeBusca {
  QWidget *&pnlProcura;
  QPushButton *&btnMarcaTodos, *&btnNenhum, *&btnOk, *&btnCancel;
  QStatusBar *&barMsg;
};
void MontaRodapeBusca(QWidget &Dono, QBoxLayout &Raiz, const TRodapeBusca &Rodape);

class TfrmFindRegistro : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFindRegistro(QWidget *parent = nullptr);
  ~TfrmFindRegistro() override;

  // Building the list.
  void CriaCamposGrid(const QString &TituloCampo, int Index);  // no column for an empty title
  void CriaCampos(const QString &TNome, data::FieldType TTipo, int TTamanho, const QString &TCampoSQL);
  void CriaDataSet();
  void CriaIndice(const QString &TIndice);
  // The list's columns at once: the declared ones, then Busca's remaining fields under their
  // labels, each typed as Busca's field (a masked one as a float); the list made, its fields
  // sized and formatted as declared.
  void MontaColunas(const TColunasBusca &Declaradas, const data::ClientDataSet &Busca);

  // Marking.
  void btnMarcaTodosClick() { Marca(true); }
  void btnNenhumClick() { Marca(false); }
  // Marks the records whose keys appear in a selection text ("1.2, 3.4"); "-1" repeats the last.
  void SelecionaRegistros(const QString &RegSelecionados);
  void FinalizaSelecao();

  // The inactive-record filter and the screen kind.
  QString VerificaColunaInativo(const QString &pCommandText);
  bool VerificaTipoTelaManutencao();

  data::ClientDataSet cdsConsRegistro{QStringLiteral("cdsConsRegistro")};  // the list
  data::Connection *ConexaoBusca = nullptr;  // catalogue and screen-kind queries; not owned

  QString vIndice;
  QStringList LstCampos;         // field ";" SQL name, for fields created with one
  QStringList LstCamposDetalhe;  // kept for callers; nothing here fills it
  QStringList LstNomeCol;        // field names of the grid's columns, when shown
  bool EscolhaSelecao = false;   // true: CriaCampos adds no "Sel"
  bool TemDetalhes = false;
  bool VAbrirOrdenada = false;   // open ordered by the list's first field
  bool SelecaoMultipla = false;
  QString LinhaSELECT, LinhaJOIN, LinhaORDEM, LinhaSELECT_Detalhe;
  QString CamposSelecionados, NomeCampoSelecionados, SelecaoString, CamposChave;
  QString Tecnologia = QStringLiteral("CLIENTSERVER");
  QString BancoDados;
  QStringList ListaCamposChave;  // key fields SelecionaRegistros compares

  cxDBGridZyn::TcxDBGridZyn *cxdbgrdzynConsulta = nullptr;
  QLineEdit *edtBusca = nullptr;  // the grid's find panel
  QPushButton *btnMarcaTodos = nullptr, *btnNenhum = nullptr, *btnOk = nullptr, *btnCancel = nullptr;
  QWidget *pnlEsquerdo = nullptr, *pnlConsulta = nullptr, *pnlProcura = nullptr;
  QStatusBar *barMsg = nullptr;

 protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void Marca(bool valor);
  bool TemLinha(const QString &sql);
  void AjustaLarguras();

  std::vector<cxDBGridZyn::TModeloDataSet::Coluna> colunas_;
  QTimer *atrasoBusca_ = nullptr;
};

}  // namespace FindRegistro

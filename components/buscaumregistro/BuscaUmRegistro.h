#pragma once
// TfrmBuscaUmRegistro: a search window its caller configures field by field. The list of records
// (cdsConsRegistro, with a leading "Sel" under multiple choice) is filled by the caller or by the
// window's own search, a LIKE on one column (CampoBUSCA) whose typed text is bound as a parameter,
// so quotes, "%" and "_" are taken literally. Optionally a detail list follows the current record
// (TemDetalhes) and a list of chosen records is filled with the select and remove buttons
// (EscolhaSelecao). The searches run on the connection module's cdsAux, which must be alive.
//
// Use: create; set the public fields; CriaCampos (and CriaCamposDetalhe); CriaIndice or
// CriaDataSet; exec(); read the lists; FinalizaSelecao.

#include <QDialog>
#include <QStringList>
#include <vector>

#include "components/grade/ModeloDataSet.h"
#include "platform/data/ClientDataSet.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTimer;
class QWidget;

namespace cxDBGridZyn {
class TcxDBGridZyn;
}

namespace BuscaUmRegistro {

class TfrmBuscaUmRegistro : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBuscaUmRegistro(QWidget *parent = nullptr);
  ~TfrmBuscaUmRegistro() override;

  void CriaCampos(const QString &TNome, data::FieldType TTipo, int TTamanho, const QString &TCampoSQL);
  void CriaCamposDetalhe(const QString &TNome, data::FieldType TTipo, int TTamanho, const QString &TCampoSQL);
  void CriaDataSet();
  void CriaIndice(const QString &TIndice);

  void SpdBuscaCliClick();  // the search
  void btnSelecionarClick();
  void btnRemoverClick();
  void btnSelTodosClick();
  void BitBtn2Click();  // "Remove Todos"
  void btnMarcaTodosClick() { Marca(true); }
  void btnNenhumClick() { Marca(false); }
  void SelecionaRegistros(const QString &RegSelecionados);
  void FinalizaSelecao();

  // The search statement with the parameter in place of the typed text: what the search runs.
  static QString ComandoComParametro(const QString &SQL_Busca);
  // The typed text as a LIKE prefix: "%", "_" and the escape character taken literally.
  static QString PadraoBusca(const QString &Texto);

  data::ClientDataSet cdsConsRegistro{QStringLiteral("cdsConsRegistro")};
  data::ClientDataSet cdsConsDetalhe{QStringLiteral("cdsConsDetalhe")};
  data::ClientDataSet cdsSelecionado{QStringLiteral("cdsSelecionado")};

  QString vIndice;
  QString SQL_Busca;
  QStringList LstCampos;         // field ";" SQL column
  QStringList LstCamposDetalhe;  // the same for the details
  QStringList LstNomeCol;        // captions of the list's columns
  int iColuna = 0, iColunaSelecao = 0, iColunaDetalhe = 0;
  bool EscolhaSelecao = false;
  bool PermiteSelTodos = false;
  bool TemDetalhes = false;
  bool VAbrirOrdenada = false;
  bool SelecaoMultipla = false;
  QString LinhaSELECT, LinhaJOIN, CampoBUSCA, LinhaORDEM;
  QString LinhaSELECT_Detalhe;
  QString CamposSelecionados, NomeCampoSelecionados;
  QString SelecaoString;
  QString CamposChave;
  QStringList ListaCamposChave;

  QWidget *pnlSELECAO = nullptr;
  QLabel *lblCampoBusca = nullptr;
  QLineEdit *edtSeleciona = nullptr;
  QPushButton *SpdBuscaCli = nullptr;
  QWidget *pnlEsquerdo = nullptr, *pnlConsulta = nullptr, *pnlDetalhe = nullptr, *PanelBotoes = nullptr,
          *pnlButtons = nullptr, *pnlSelecionado = nullptr, *pnlProcura = nullptr;
  QSplitter *divisor = nullptr;  // Splitter1 and Splitter2: the handles between the panels
  cxDBGridZyn::TcxDBGridZyn *cxdbgrdzynConsulta = nullptr, *cxdbgrdzynDetalhe = nullptr,
                            *cxdbgrdzynSelecionado = nullptr;
  QLineEdit *edtBusca = nullptr;  // the list grid's find panel
  QPushButton *btnSelecionar = nullptr, *btnRemover = nullptr, *btnSelTodos = nullptr, *BitBtn2 = nullptr;
  QPushButton *btnMarcaTodos = nullptr, *btnNenhum = nullptr, *btnOk = nullptr, *btnCancel = nullptr;
  QStatusBar *barMsg = nullptr;

 protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void FormShow();
  void Marca(bool valor);
  void FiltraDetalhes();  // after every scroll of the list
  void Copia(data::ClientDataSet &Origem, data::ClientDataSet &Destino, const QStringList &Campos);
  void AtualizaColunas();

  std::vector<cxDBGridZyn::TModeloDataSet::Coluna> colunas_, colunasDetalhe_, colunasSelecao_;
  QTimer *atrasoBusca_ = nullptr;
};

}  // namespace BuscaUmRegistro

#pragma once
// TfrmMntcxDBGridConfiguracao: the dialog in which a user keeps the saved layouts of one grid
// view (the GER_GRID_USUARIO rows of the grid's user, form and view): browse, add, edit and
// delete them, apply one to the grid, copy the grid's current layout into a row, go back to the
// design, and set colours and the chart value position in a second dialog.
// The grid panel creates it for one modal run; the grid and the panel are not owned and must
// outlive the form. While it exists, frmMntcxDBGridConfiguracao points at it.

#include <QDialog>
#include <map>
#include <utility>
#include <vector>

#include "core/layoutsgrade/LayoutsGrade.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/graphics/Colors.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace data {
class DataSetModel;
}
namespace cxDBGridZyn {
class TcxDBGridZyn;
}

namespace cxDBGridPanelZyn {

class TcxDBGridPanelZyn;
using cxDBGridZyn::TcxDBGridZyn;

class TfrmMntcxDBGridConfiguracao : public QDialog {
  Q_OBJECT
 public:
  TfrmMntcxDBGridConfiguracao(TcxDBGridZyn *grade, TcxDBGridPanelZyn *painel, QWidget *parent = nullptr);
  ~TfrmMntcxDBGridConfiguracao() override;

  // The layouts store over the grid's connection and mode, and the grid's key in it (its user,
  // form and view).
  static LayoutsGrade::TLayoutsGrade Layouts(const TcxDBGridZyn &grade);
  static LayoutsGrade::TChave Chave(TcxDBGridZyn &grade);
  // Opens cdsConfiguracao on the grid's saved layouts (whole rows, for editing).
  void AbreConfiguracoes();

  TcxDBGridZyn *cxGridConfiguracao;
  TcxDBGridPanelZyn *cxGridPanelConfiguracao;
  data::Provider dspConfiguracao;
  data::ClientDataSet cdsConfiguracao{QStringLiteral("cdsConfiguracao")};

  // --- controls ---
  QTableView *grdGeral;
  QLabel *lblCodigo, *lblDescricao;
  QLineEdit *edtCodConfiguracao, *edtDesConfiguracao;
  QPlainTextEdit *DBMemo1, *memObsPadrao;
  // The navigator's buttons.
  enum BotaoNavegador { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
  QToolButton *navGeral[10];
  QPushButton *btnImpGrid, *btnAbrirConfiguracao, *btnLimparConfiguracao, *btnOutrasConfiguracoes;
  // Other settings (shown inside mform).
  QWidget *pnlConfiguracoes;
  QFrame *pnlCorCabecalho, *pnlCorTotais, *pnlCorLinhaDetalhe, *pnlCorGrupo;
  QWidget *pnlGrafico, *pnlSumarizacaoGrupo;
  QComboBox *cbxGrafPosValLegenda, *cbxExibirSumarizaGrupo;
  QPushButton *btnAplicar, *btnCancelar;
  QDialog *mform = nullptr;

  // --- handlers, as the controls run them ---
  void btnAbrirConfiguracaoClick();
  void btnImpGridClick();
  void btnLimparConfiguracaoClick();
  void btnOutrasConfiguracoesClick();
  void btnAplicarClick();
  void btnCancelarClick();
  void navGeralClick(BotaoNavegador botao);
  void dtsCadastroDataChange();
  void CorPainelClick(QFrame *painel);
  graphics::TColor CorDoPainel(QFrame *painel) const;
  void SetCorDoPainel(QFrame *painel, graphics::TColor cor);

 private:
  QString Texto(const char *pt, const char *es) const;
  void EditaCampo(const QString &campo, const QVariant &valor);
  void cdsConfiguracaoBeforePost();
  std::map<QFrame *, graphics::TColor> cores_;
  QString recusa_;  // the database's reason for the first change it refused on the last apply
  data::DataSetModel *modelo_;
  bool carregando_ = false;  // the edits are being filled from the row
};

// The form while it exists (one at a time).
extern TfrmMntcxDBGridConfiguracao *frmMntcxDBGridConfiguracao;

}  // namespace cxDBGridPanelZyn

/*
 * Edits the saved layouts of one grid and applies them to it. AbreConfiguracoes loads the rows
 * into cdsConfiguracao; the list, the edits and the navigator all work on that dataset, and
 * dtsCadastroDataChange copies its current row back to the controls. Posting or deleting a row
 * sends it to the database at once through the dataset's events. The grid and the list meet in two
 * actions: one makes the grid use the current row, the other writes the grid's layout into that
 * row, which must still be posted. Colours and group footers are edited in a modal window that
 * borrows a panel from this form.
 */
#include "components/painel/MntcxDBGridConfiguracao.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/grade/cxDBGridZyn.h"
#include "components/painel/cxDBGridPanelZyn.h"
#include "platform/data/DataSetModel.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/Strings.h"
#include "platform/encoding/AnsiText.h"

namespace cxDBGridPanelZyn {

// The last form built. The constructor sets it and the destructor clears it.
TfrmMntcxDBGridConfiguracao *frmMntcxDBGridConfiguracao = nullptr;

namespace {

// A colour panel: a click opens the colour dialog.
class PainelCor : public QFrame {
 public:
  // May be left empty; a click then does nothing.
  std::function<void()> AoClicar;
  using QFrame::QFrame;

 protected:
  void mouseReleaseEvent(QMouseEvent *e) override {
    if (e->button() == Qt::LeftButton && AoClicar) dialogs::Guarded(AoClicar);
  }
};

}  // namespace

// Builds the controls and wires them, but loads no rows: the list stays empty until
// AbreConfiguracoes is called. The grid and the panel are kept as plain pointers that this form
// does not delete, so the grid must stay alive while the form is used.
TfrmMntcxDBGridConfiguracao::TfrmMntcxDBGridConfiguracao(TcxDBGridZyn *grade, TcxDBGridPanelZyn *painel,
                                                         QWidget *parent)
    : QDialog(parent), cxGridConfiguracao(grade), cxGridPanelConfiguracao(painel) {
  frmMntcxDBGridConfiguracao = this;
  setObjectName(QStringLiteral("frmMntcxDBGridConfiguracao"));
  setWindowTitle(QStringLiteral("Configurações da Grade"));
  resize(599, 359);

  dspConfiguracao.Name = QStringLiteral("dspConfiguracao");
  cdsConfiguracao.BeforePost = [this](data::ClientDataSet &) { cdsConfiguracaoBeforePost(); };
  // A row the database refuses (a code already used, a description too long) says why: left in
  // edit mode without a word, it looked saved, and closing the form lost it.
  cdsConfiguracao.OnReconcileError = [this](data::ClientDataSet &, data::ReconcileError &e, data::UpdateKind,
                                            data::ReconcileAction &acao) {
    // Keeps the first message of an attempt; later ones in the same attempt do not replace it.
    if (recusa_.isEmpty()) recusa_ = e.Message();
    acao = data::ReconcileAction::Skip;
  };
  cdsConfiguracao.AfterPost = [this](data::ClientDataSet &ds) {
    // Cleared before applying, so that a message shown below belongs to this attempt and not to an
    // earlier one.
    recusa_.clear();
    if (ds.ApplyUpdates(-1) == 0) return;
    // Goes back to edit mode with the typed values, so the user can correct the row or cancel it.
    ds.Edit();
    dialogs::Current().Error(Texto("Não foi possível gravar a configuração!", "¡No fue posible grabar la configuración!") +
                             (recusa_.isEmpty() ? QString() : u'\n' + recusa_));
  };
  cdsConfiguracao.AfterDelete = [this](data::ClientDataSet &ds) {
    recusa_.clear();
    if (ds.ApplyUpdates(-1) == 0) return;
    // Drops the refused deletion; otherwise the row would be missing from the list while the
    // database still has it.
    ds.CancelUpdates();
    dialogs::Current().Error(Texto("Não foi possível excluir a configuração!", "¡No fue posible eliminar la configuración!") +
                             (recusa_.isEmpty() ? QString() : u'\n' + recusa_));
  };
  cdsConfiguracao.AfterCancel = [](data::ClientDataSet &ds) {
    // A row that was posted here but refused by the database is still in the change log.
    // Cancelling the edit alone would leave it pending, so the log is emptied too.
    if (ds.ChangeCount() > 0) ds.CancelUpdates();
  };

  // --- list, edits and navigator ---
  modelo_ = new data::DataSetModel(&cdsConfiguracao, this);
  grdGeral = new QTableView;
  grdGeral->setModel(modelo_);
  grdGeral->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdGeral->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdGeral->setSelectionMode(QAbstractItemView::SingleSelection);
  grdGeral->verticalHeader()->hide();
  grdGeral->horizontalHeader()->setStretchLastSection(true);
  connect(grdGeral, &QTableView::doubleClicked, this, [this] { dialogs::Guarded([&] { btnAbrirConfiguracaoClick(); }); });
  // Moves the dataset when the user picks another row. The list counts from 0 and RecNo from 1, so
  // row 2 is record 3. When the dataset is already there, nothing is done, which also ends the
  // round trip with CurrentRecordChanged below.
  connect(grdGeral->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this, voltando = false](const QModelIndex &i, const QModelIndex &anterior) mutable {
            if (voltando || !i.isValid() || !cdsConfiguracao.Active() || i.row() + 1 == cdsConfiguracao.RecNo())
              return;
            dialogs::Guarded([&] {
              // Settles a pending edit before the cursor moves. If the post is refused, RecNo does
              // not change and the check below sees it.
              cdsConfiguracao.CheckBrowseMode();
              cdsConfiguracao.SetRecNo(i.row() + 1);
            });
            // A row that could not be posted keeps the cursor: the list goes back to it.
            if (i.row() + 1 != cdsConfiguracao.RecNo() && anterior.isValid()) {
              // Selecting the earlier row fires this same handler again; the flag makes that call
              // return at once instead of trying another move.
              const QScopedValueRollback<bool> guarda(voltando, true);
              grdGeral->setCurrentIndex(anterior);
            }
          });
  // The opposite direction: a move made in the dataset, for example with the navigator, selects
  // its row in the list. A row already selected is left alone.
  connect(modelo_, &data::DataSetModel::CurrentRecordChanged, this, [this](int linha) {
    if (linha >= 0 && grdGeral->currentIndex().row() != linha) grdGeral->setCurrentIndex(modelo_->index(linha, 0));
    dtsCadastroDataChange();
  });
  connect(modelo_, &QAbstractItemModel::modelReset, this, [this] { dtsCadastroDataChange(); });

  lblCodigo = new QLabel(QStringLiteral("Código"));
  edtCodConfiguracao = new QLineEdit;
  edtCodConfiguracao->setMaxLength(3);
  // The validator keeps the code between 0 and 999, in step with the limit of three characters.
  edtCodConfiguracao->setValidator(new QIntValidator(0, 999, edtCodConfiguracao));
  edtCodConfiguracao->setMaximumWidth(50);
  lblDescricao = new QLabel(QStringLiteral("Descrição"));
  edtDesConfiguracao = new QLineEdit;
  edtDesConfiguracao->setMaxLength(60);
  DBMemo1 = new QPlainTextEdit;
  memObsPadrao = new QPlainTextEdit(
      QStringLiteral("Os campos de descrição e código da configuração \npadrão não podem ser modificados."));
  memObsPadrao->setReadOnly(true);
  memObsPadrao->setMaximumHeight(48);
  memObsPadrao->hide();
  // textEdited fires on typing and not on setText, so filling the edit from the dataset does not
  // write back to it. An empty text is stored as null, which the check before posting reports, and
  // not as 0, which is the default configuration's code.
  connect(edtCodConfiguracao, &QLineEdit::textEdited, this, [this](const QString &t) {
    dialogs::Guarded([&] { EditaCampo(QStringLiteral("CONTADOR"), t.isEmpty() ? QVariant() : QVariant(t.toInt())); });
  });
  connect(edtDesConfiguracao, &QLineEdit::textEdited, this,
          [this](const QString &t) { dialogs::Guarded([&] { EditaCampo(QStringLiteral("DES_CONFIGURACAO"), t); }); });
  // Unlike textEdited, textChanged also fires when the program sets the text. Without the
  // carregando_ test, just showing a row would put it in edit mode.
  connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
    if (!carregando_)
      dialogs::Guarded([&] { EditaCampo(QStringLiteral("OBSERVACAO"), DBMemo1->toPlainText()); });
  });

  auto *nav = new QHBoxLayout;
  nav->setSpacing(0);
  const char *simbolos[] = {"|◀", "◀", "▶", "▶|", "+", "−", "▲", "✓", "✗", "↻"};
  const char *dicas[] = {"Primeiro", "Anterior", "Próximo", "Último", "Inserir", "Excluir",
                         "Editar",   "Gravar",   "Cancelar", "Atualizar"};
  // The index is cast to BotaoNavegador when clicked, so the symbols and the hints must stay in
  // the order of that enum.
  for (int i = 0; i < 10; ++i) {
    navGeral[i] = new QToolButton;
    navGeral[i]->setText(QString::fromUtf8(simbolos[i]));
    navGeral[i]->setToolTip(QString::fromUtf8(dicas[i]));
    navGeral[i]->setMinimumWidth(26);
    connect(navGeral[i], &QToolButton::clicked, this,
            [this, i] { dialogs::Guarded([&] { navGeralClick(BotaoNavegador(i)); }); });
    nav->addWidget(navGeral[i]);
  }
  nav->addStretch();

  btnImpGrid = new QPushButton(QStringLiteral("Importar configuração atual da grade"));
  btnAbrirConfiguracao = new QPushButton(QStringLiteral("Aplicar a configuração à grade"));
  btnLimparConfiguracao = new QPushButton(QStringLiteral("Limpar configuração"));
  btnLimparConfiguracao->setToolTip(QStringLiteral("Restaura a configuração da grade original do programa"));
  btnOutrasConfiguracoes = new QPushButton(QStringLiteral("Outras Configurações"));
  // Stays off until the current row is the one the grid uses; dtsCadastroDataChange decides that
  // each time the row changes.
  btnOutrasConfiguracoes->setEnabled(false);
  connect(btnImpGrid, &QPushButton::clicked, this, [this] { dialogs::Guarded([&] { btnImpGridClick(); }); });
  connect(btnAbrirConfiguracao, &QPushButton::clicked, this,
          [this] { dialogs::Guarded([&] { btnAbrirConfiguracaoClick(); }); });
  connect(btnLimparConfiguracao, &QPushButton::clicked, this,
          [this] { dialogs::Guarded([&] { btnLimparConfiguracaoClick(); }); });
  connect(btnOutrasConfiguracoes, &QPushButton::clicked, this,
          [this] { dialogs::Guarded([&] { btnOutrasConfiguracoesClick(); }); });

  auto *direita = new QVBoxLayout;
  auto *linhaCod = new QGridLayout;
  linhaCod->addWidget(lblCodigo, 0, 0);
  linhaCod->addWidget(lblDescricao, 0, 1);
  linhaCod->addWidget(edtCodConfiguracao, 1, 0);
  linhaCod->addWidget(edtDesConfiguracao, 1, 1);
  direita->addLayout(linhaCod);
  direita->addWidget(new QLabel(QStringLiteral("Observações")));
  direita->addWidget(DBMemo1);
  direita->addWidget(memObsPadrao);
  direita->addLayout(nav);
  for (QPushButton *b : {btnImpGrid, btnAbrirConfiguracao, btnLimparConfiguracao, btnOutrasConfiguracoes})
    direita->addWidget(b);
  auto *raiz = new QHBoxLayout(this);
  raiz->addWidget(grdGeral, 1);
  raiz->addLayout(direita, 1);

  // --- other settings ---
  pnlConfiguracoes = new QWidget(this);
  pnlConfiguracoes->hide();
  auto *lc = new QVBoxLayout(pnlConfiguracoes);
  auto *gbCores = new QGroupBox(QStringLiteral(" Cores "));
  auto *gc = new QGridLayout(gbCores);
  // Makes one labelled colour panel. The click handler captures p by value, since the local
  // pointer is gone by the time the user clicks.
  auto painelCor = [&](const QString &rotulo, int linha) {
    auto *p = new PainelCor;
    p->setFrameShape(QFrame::Box);
    p->setAutoFillBackground(true);
    p->setMinimumSize(60, 20);
    p->setCursor(Qt::PointingHandCursor);
    p->AoClicar = [this, p] { CorPainelClick(p); };
    gc->addWidget(new QLabel(rotulo), linha, 0);
    gc->addWidget(p, linha, 1);
    SetCorDoPainel(p, graphics::clDefault);
    return static_cast<QFrame *>(p);
  };
  pnlCorCabecalho = painelCor(QStringLiteral("Cabeçalho"), 0);
  pnlCorTotais = painelCor(QStringLiteral("Totais"), 1);
  pnlCorLinhaDetalhe = painelCor(QStringLiteral("Linha Detalhe"), 2);
  pnlCorGrupo = painelCor(QStringLiteral("Grupo"), 3);
  lc->addWidget(gbCores);
  pnlGrafico = new QGroupBox(QStringLiteral("Gráfico"));
  auto *lg = new QHBoxLayout(pnlGrafico);
  lg->addWidget(new QLabel(QStringLiteral("Legenda de Valor")));
  cbxGrafPosValLegenda = new QComboBox;
  cbxGrafPosValLegenda->addItems({QStringLiteral("Não mostrar"), QStringLiteral("Centro"), QStringLiteral("Base"),
                                  QStringLiteral("Topo"), QStringLiteral("Fora da Área")});
  lg->addWidget(cbxGrafPosValLegenda);
  lc->addWidget(pnlGrafico);
  pnlSumarizacaoGrupo = new QGroupBox(QStringLiteral("Sumarização por Grupo"));
  auto *ls = new QHBoxLayout(pnlSumarizacaoGrupo);
  ls->addWidget(new QLabel(QStringLiteral("Exibir")));
  cbxExibirSumarizaGrupo = new QComboBox;
  cbxExibirSumarizaGrupo->addItems(
      {QStringLiteral("Não Exibir"), QStringLiteral("Exibir Sempre"), QStringLiteral("Exibir Quanto Expandido")});
  ls->addWidget(cbxExibirSumarizaGrupo);
  lc->addWidget(pnlSumarizacaoGrupo);
  auto *lb = new QHBoxLayout;
  btnAplicar = new QPushButton(QStringLiteral("Aplicar"));
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
  lb->addStretch();
  lb->addWidget(btnAplicar);
  lb->addWidget(btnCancelar);
  lc->addLayout(lb);
  connect(btnAplicar, &QPushButton::clicked, this, [this] { dialogs::Guarded([&] { btnAplicarClick(); }); });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { dialogs::Guarded([&] { btnCancelarClick(); }); });

  // FormShow: both combos on their first item.
  cbxGrafPosValLegenda->setCurrentIndex(0);
  cbxExibirSumarizaGrupo->setCurrentIndex(0);
}

TfrmMntcxDBGridConfiguracao::~TfrmMntcxDBGridConfiguracao() {
  // The model is a child object, deleted by the base class after the members of this class are
  // gone. It has to let go of cdsConfiguracao here, while the dataset still exists.
  modelo_->SetDataSet(nullptr);
  // A newer form may have taken the pointer over; in that case it is left as it is.
  if (frmMntcxDBGridConfiguracao == this) frmMntcxDBGridConfiguracao = nullptr;
}

// Spanish when the grid's Idioma is 2, Portuguese for any other value or without a grid.
QString TfrmMntcxDBGridConfiguracao::Texto(const char *pt, const char *es) const {
  return QString::fromUtf8(cxGridConfiguracao && cxGridConfiguracao->Idioma == 2 ? es : pt);
}

// --- rows -------------------------------------------------------------------------------------

LayoutsGrade::TLayoutsGrade TfrmMntcxDBGridConfiguracao::Layouts(const TcxDBGridZyn &grade) {
  return LayoutsGrade::TLayoutsGrade(grade.SQLConnection, grade.Tecnologia);
}

// The rows belong to a user, a unit and a view together, so two grids of the same unit keep
// separate lists as long as their view names differ.
LayoutsGrade::TChave TfrmMntcxDBGridConfiguracao::Chave(TcxDBGridZyn &grade) {
  return LayoutsGrade::TChave(grade.Usuario, grade.NomeUnit(), grade.NomeView);
}

// Also serves as the refresh. The function passed along sets how the fields look in the list: the
// key, the layout and the notes are hidden there, though their fields stay available to the rest
// of the form. FindField lets a field that is absent be passed over.
void TfrmMntcxDBGridConfiguracao::AbreConfiguracoes() {
  Layouts(*cxGridConfiguracao)
      .AbreConfiguracoes(Chave(*cxGridConfiguracao), dspConfiguracao, cdsConfiguracao, [](data::ClientDataSet &ds) {
        for (const char *oculto : {"USUARIO", "NOME_UNIT", "NOME_GRID", "CONFIGURACAO", "OBSERVACAO"})
          if (data::Field *f = ds.FindField(QString::fromLatin1(oculto))) f->Visible = false;
        if (data::Field *f = ds.FindField(QStringLiteral("CONTADOR"))) f->DisplayLabel = QStringLiteral("Cód.");
        if (data::Field *f = ds.FindField(QStringLiteral("DES_CONFIGURACAO")))
          f->DisplayLabel = QStringLiteral("Descrição");
      });
  grdGeral->resizeColumnsToContents();
  dtsCadastroDataChange();
}

// The way typed text reaches the dataset. A browsing dataset is put in edit mode first; with no
// row to edit, the text is dropped. In edit or insert mode the value goes straight to the field.
void TfrmMntcxDBGridConfiguracao::EditaCampo(const QString &campo, const QVariant &valor) {
  if (carregando_ || !cdsConfiguracao.Active()) return;
  if (cdsConfiguracao.State() == data::DataSetState::Browse) {
    if (cdsConfiguracao.IsEmpty()) return;
    cdsConfiguracao.Edit();
  }
  cdsConfiguracao.FieldByName(campo).SetValue(valor);
}

// Copies the current row to the controls and sets which of them are enabled. carregando_ is on
// during the copy so that EditaCampo ignores the changes made here.
void TfrmMntcxDBGridConfiguracao::dtsCadastroDataChange() {
  carregando_ = true;
  // An empty dataset has nothing to show while browsing, but in insert mode it already holds the
  // new row, so that case counts as active.
  const bool ativo = cdsConfiguracao.Active() && !(cdsConfiguracao.IsEmpty() &&
                                                   cdsConfiguracao.State() == data::DataSetState::Browse);
  auto valor = [&](const char *campo) {
    return ativo ? cdsConfiguracao.FieldByName(QString::fromLatin1(campo)).Value() : QVariant();
  };
  const QVariant contador = valor("CONTADOR");
  const QString cod = contador.isValid() ? QString::number(contador.toInt()) : QString();
  // Setting a text moves the caret to the end, so equal texts are left alone and the user can go
  // on typing in the middle. Typing 07 stores 7, and the next copy then shows 7.
  if (edtCodConfiguracao->text() != cod) edtCodConfiguracao->setText(cod);
  const QString des = valor("DES_CONFIGURACAO").toString();
  if (edtDesConfiguracao->text() != des) edtDesConfiguracao->setText(des);
  const QString obs = valor("OBSERVACAO").toString();
  if (DBMemo1->toPlainText() != obs) DBMemo1->setPlainText(obs);
  carregando_ = false;

  // Code 0 is the default configuration, whose code and description are locked. A null code is a
  // new row not yet numbered and stays editable.
  const bool padrao = contador.isValid() && contador.toInt() == 0;
  edtCodConfiguracao->setEnabled(!padrao);
  edtDesConfiguracao->setEnabled(!padrao);
  memObsPadrao->setVisible(padrao);
  // The other settings read and change the live grid, so they open only for the row whose code the
  // grid is using now.
  btnOutrasConfiguracoes->setEnabled(contador.isValid() && cxGridConfiguracao &&
                                     contador.toInt() == cxGridConfiguracao->Contador);
}

// An exception from a post or a move leaves before the last line; the click handler's Guarded call
// receives it.
void TfrmMntcxDBGridConfiguracao::navGeralClick(BotaoNavegador botao) {
  data::ClientDataSet &ds = cdsConfiguracao;
  if (!ds.Active()) return;
  switch (botao) {
    case nbFirst: ds.First(); break;
    case nbPrior: ds.Prior(); break;
    case nbNext: ds.Next(); break;
    case nbLast: ds.Last(); break;
    // Fills in the owner of the row at once, then shows the blank row and puts the cursor on the
    // code, the first thing the user has to give.
    case nbInsert:
      ds.Insert();
      ds.FieldByName(QStringLiteral("NOME_UNIT")).SetAsString(cxGridConfiguracao->NomeUnit());
      ds.FieldByName(QStringLiteral("NOME_GRID")).SetAsString(runtime::AnsiUpperCase(cxGridConfiguracao->NomeView));
      ds.FieldByName(QStringLiteral("USUARIO")).SetAsInteger(cxGridConfiguracao->Usuario);
      dtsCadastroDataChange();
      edtCodConfiguracao->setFocus();
      break;
    case nbDelete:
      // The deletion goes to the database from AfterDelete, so a confirmed answer is final unless
      // the database refuses it.
      if (!ds.IsEmpty() && dialogs::Current().Confirm(QStringLiteral("Excluir registro?"))) ds.Delete();
      break;
    case nbEdit:
      if (!ds.IsEmpty()) ds.Edit();
      break;
    case nbPost: ds.Post(); break;
    case nbCancel: ds.Cancel(); break;
    case nbRefresh:
      // A pending edit is settled before the rows are loaded again, so that the reload does not
      // meet a half-edited row.
      ds.CheckBrowseMode();
      AbreConfiguracoes();
      break;
  }
  dtsCadastroDataChange();
}

// Completes and checks the row before it is stored. The user, unit and view are written again on
// each post, so an edited row stays tied to this grid. A missing code or description is reported
// and the post is stopped by an exception.
void TfrmMntcxDBGridConfiguracao::cdsConfiguracaoBeforePost() {
  data::ClientDataSet &ds = cdsConfiguracao;
  data::Field &conf = ds.FieldByName(QStringLiteral("CONFIGURACAO"));
  // A row created without importing a layout takes the one the grid has now; a layout already
  // stored is kept.
  if (conf.IsNull()) conf.SetAsBytes(cxGridConfiguracao->LayoutAtual());
  ds.FieldByName(QStringLiteral("NOME_UNIT")).SetAsString(cxGridConfiguracao->NomeUnit());
  ds.FieldByName(QStringLiteral("NOME_GRID")).SetAsString(runtime::AnsiUpperCase(cxGridConfiguracao->NomeView));
  ds.FieldByName(QStringLiteral("USUARIO")).SetAsInteger(cxGridConfiguracao->Usuario);
  data::Field &contador = ds.FieldByName(QStringLiteral("CONTADOR"));
  data::Field &descricao = ds.FieldByName(QStringLiteral("DES_CONFIGURACAO"));
  // Code 0 gets its fixed description whatever was typed, and therefore also passes the
  // description check below.
  if (!contador.IsNull() && contador.AsInteger() == 0)
    descricao.SetAsString(Texto("CONFIGURAÇÃO PADRÃO", "CONFIGURACIÓN PATRÓN"));
  const QString falta = Texto("Necessário informar o campo [%1]!", "¡Necesario informar el campo [%1]!");
  if (contador.IsNull()) {
    dialogs::Current().Error(falta.arg(lblCodigo->text()));
    // The user has already seen the message; the exception is there to stop the post and keep the
    // row open.
    throw dialogs::SilentAbort();
  }
  if (descricao.IsNull() || descricao.AsString().trimmed().isEmpty()) {
    dialogs::Current().Error(falta.arg(lblDescricao->text()));
    throw dialogs::SilentAbort();
  }
}

// --- grid actions -------------------------------------------------------------------------------

void TfrmMntcxDBGridConfiguracao::btnAbrirConfiguracaoClick() {
  if (!cdsConfiguracao.Active() || cdsConfiguracao.IsEmpty()) return;
  const QVariant contador = cdsConfiguracao.FieldByName(QStringLiteral("CONTADOR")).Value();
  if (!contador.isValid()) return;
  // RestauraPadraoGrid takes no argument, so the grid must know the chosen code before the call.
  cxGridConfiguracao->Contador = contador.toInt();
  cxGridConfiguracao->RestauraPadraoGrid();
  // The current row and the grid now agree, which is the condition dtsCadastroDataChange tests for
  // this button.
  btnOutrasConfiguracoes->setEnabled(true);
}

// Puts the grid's present layout in the current row without posting it, so the user can still
// cancel.
void TfrmMntcxDBGridConfiguracao::btnImpGridClick() {
  data::ClientDataSet &ds = cdsConfiguracao;
  if (!ds.Active()) return;
  if (ds.State() == data::DataSetState::Browse) {
    if (ds.IsEmpty()) return;
    ds.Edit();
  }
  // The value is the layout's bytes followed by the auxiliary text in Windows-1252. The colour
  // tags are later looked up in this same value, so both parts have to be written together.
  ds.FieldByName(QStringLiteral("CONFIGURACAO"))
      .SetAsBytes(cxGridConfiguracao->LayoutAtual() + encoding::ToWindows1252(cxGridConfiguracao->StringConfigAuxiliar()));
}

void TfrmMntcxDBGridConfiguracao::btnLimparConfiguracaoClick() { cxGridConfiguracao->LimpaConfiguracao(); }

// --- other settings -----------------------------------------------------------------------------

graphics::TColor TfrmMntcxDBGridConfiguracao::CorDoPainel(QFrame *painel) const {
  // A panel that was never given a colour reads as clDefault.
  auto i = cores_.find(painel);
  return i == cores_.end() ? graphics::clDefault : i->second;
}

// The palette holds only the colour shown. The TColor is kept in cores_ as well, because a
// symbolic value such as clDefault could not be read back from the palette.
void TfrmMntcxDBGridConfiguracao::SetCorDoPainel(QFrame *painel, graphics::TColor cor) {
  cores_[painel] = cor;
  QPalette p = painel->palette();
  const QColor q = graphics::ToQColor(cor, &p);
  // A colour with no valid QColor is shown as the form's own background.
  p.setColor(QPalette::Window, q.isValid() ? q : palette().color(QPalette::Window));
  painel->setPalette(p);
}

void TfrmMntcxDBGridConfiguracao::CorPainelClick(QFrame *painel) {
  QPalette p = painel->palette();
  QColor cor = graphics::ToQColor(CorDoPainel(painel), &p);
  // The panel changes only if the user confirms the choice.
  if (Ambiente().EscolheCor(cor)) SetCorDoPainel(painel, graphics::FromQColor(cor));
}

// Fills the controls from the grid and from the current row, then lends the panel to a modal
// window and takes it back when that closes. Changes reach the grid through btnAplicarClick.
void TfrmMntcxDBGridConfiguracao::btnOutrasConfiguracoesClick() {
  if (cxGridConfiguracao) {
    // The grid shows a table view: the chart group stays out, the group summary in.
    pnlGrafico->hide();
    pnlSumarizacaoGrupo->show();
    cbxExibirSumarizaGrupo->setCurrentIndex(int(cxGridConfiguracao->Visao()->RodapesGrupo()));
  }
  // A row without a layout would have no colours to read, so the grid's layout is imported first.
  // This may leave the row in edit mode, which btnCancelarClick undoes.
  if (cdsConfiguracao.Active() && !cdsConfiguracao.IsEmpty() &&
      cdsConfiguracao.FieldByName(QStringLiteral("CONFIGURACAO")).IsNull())
    btnImpGridClick();
  const QByteArray valor = cdsConfiguracao.Active() && !cdsConfiguracao.IsEmpty()
                               ? cdsConfiguracao.FieldByName(QStringLiteral("CONFIGURACAO")).AsBytes()
                               : QByteArray();
  // An empty value shows the face colour, a missing tag the default.
  auto cor = [&](QFrame *painel, const char *tag) {
    const QString t = TcxDBGridZyn::ObtemTagConfiguracao(valor, QString::fromLatin1(tag)).trimmed();
    graphics::TColor c = graphics::clBtnFace;
    // Blank text keeps clBtnFace. Text that cannot be read as a colour gives clDefault, whatever
    // the failed conversion left in c.
    if (!t.isEmpty() && !graphics::TryStringToColor(t, c)) c = graphics::clDefault;
    SetCorDoPainel(painel, c);
  };
  cor(pnlCorCabecalho, "COR-BKG-TITULO");
  cor(pnlCorTotais, "COR-BKG-TOTTITULO");
  cor(pnlCorGrupo, "COR-BKG-GRUPO");
  cor(pnlCorLinhaDetalhe, "COR-BKG-LINHA");

  // Lives on the stack for the length of this call; mform lets the Apply and Cancel handlers close
  // it.
  QDialog janela(this);
  mform = &janela;
  janela.setWindowTitle(windowTitle());
  auto *l = new QVBoxLayout(&janela);
  l->setContentsMargins(1, 1, 1, 1);
  // Read before addWidget, which makes the window the panel's new parent.
  QWidget *paiAnterior = pnlConfiguracoes->parentWidget();
  l->addWidget(pnlConfiguracoes);
  pnlConfiguracoes->show();
  janela.adjustSize();
  if (QScreen *tela = screen()) {
    const QRect r = tela->geometry();
    // Half the screen less half the window: on a width of 1920, a window of 600 starts at 960 -
    // 300 = 660.
    janela.move(r.width() / 2 - janela.width() / 2, r.height() / 2 - janela.height() / 2);
  }
  // Declared after janela, so it runs before janela is destroyed, also when an exception leaves
  // the function. Otherwise the panel would be deleted with the window and the next opening would
  // use a dead pointer.
  const auto devolve = qScopeGuard([this, paiAnterior] {
    pnlConfiguracoes->hide();
    pnlConfiguracoes->setParent(paiAnterior);
    mform = nullptr;
  });
  Ambiente().ExecutaModal(janela);
}

// The styles and the footer setting go to the grid first, then the grid applies them, and only
// then is its layout imported into the row. Importing earlier would store the old settings. The
// row stays in edit mode until the user posts it.
void TfrmMntcxDBGridConfiguracao::btnAplicarClick() {
  TcxDBGridZyn &g = *cxGridConfiguracao;
  g.cxEstiloTitulo.Color = CorDoPainel(pnlCorCabecalho);
  g.cxEstiloGrupo.Color = CorDoPainel(pnlCorGrupo);
  g.cxEstiloLinha.Color = CorDoPainel(pnlCorLinhaDetalhe);
  g.cxEstiloTotalTitulo.Color = CorDoPainel(pnlCorTotais);
  // The combo lists the footer settings in the order of TRodapesGrupo.
  const int rodapes = cbxExibirSumarizaGrupo->currentIndex();
  // The index is -1 when nothing is selected; the range test keeps such a value from being cast to
  // the enum.
  if (rodapes >= 0 && rodapes <= cxDBGridZyn::TVisaoGrade::rgQuandoExpandido)
    g.Visao()->SetRodapesGrupo(cxDBGridZyn::TVisaoGrade::TRodapesGrupo(rodapes));
  g.AjustaPropriedadesDefault(false);
  btnImpGridClick();
  // Ends ExecutaModal in btnOutrasConfiguracoesClick, whose guard then takes the panel back.
  if (mform) mform->done(QDialog::Accepted);
}

// Has the grid restore the configuration of the current row, then drops an open edit or insert.
// The code is read before Cancel, while the row is still current.
void TfrmMntcxDBGridConfiguracao::btnCancelarClick() {
  btnAbrirConfiguracaoClick();
  const auto estado = cdsConfiguracao.State();
  // Cancel is called only when there is something to undo; AfterCancel then clears a change the
  // database had refused.
  if (estado == data::DataSetState::Edit || estado == data::DataSetState::Insert) cdsConfiguracao.Cancel();
  dtsCadastroDataChange();
  if (mform) mform->done(QDialog::Rejected);
}

}  // namespace cxDBGridPanelZyn

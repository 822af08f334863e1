/*
 * Picker that loads records by SQL into in-memory datasets, shows them in a grid and lets the user
 * mark several or collect them in a second list. The caller sets the mode flags and SQL pieces
 * first, declares the fields with CriaCampos and CriaCamposDetalhe, then calls CriaIndice, which
 * creates the datasets and composes SQL_Busca. On show, FormShow arranges the panels for the mode
 * and either searches at once or waits for a search text. SpdBuscaCliClick reads through the
 * connection's shared cdsAux and copies the rows over; scrolling in the main dataset then filters
 * the details.
 */
#include "components/buscaumregistro/BuscaUmRegistro.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "components/pesquisaregistro/FindRegistro.h"
#include "components/grade/cxDBGridZyn.h"
#include "core/conexao/udmConexao.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/Strings.h"
#include "platform/data/ExactValue.h"

using runtime::Trim;

namespace BuscaUmRegistro {

namespace {

// CriaIndice appends this text and ComandoComParametro searches for it, so both must use the same
// constant.
const QString kMarca = QStringLiteral(" LIKE '%s'");
const QString kParametro = QStringLiteral("PBUSCA");

// Whether a value stands whole among the chosen values: where it occurs, what lies before and after
// it (blanks aside) is the start or end of the list, a separator or a quote. "Auto" is not among
// "Dias Motors;1000 Auto", though it occurs in it, and "1" is not among "10,21".
bool ValorEscolhido(const QString &Lista, const QString &Valor) {
  if (Valor.isEmpty()) return false;
  const auto limite = [](QChar c) {
    return c == u';' || c == u',' || c == u'|' || c == u'\'' || c == u'"' || c == u'\n' || c == u'\r' || c == u'\t';
  };
  // A partial hit does not end the search. For "1" in "10,1" the hit at 0 is followed by "0" and
  // refused, while the one at 3 stands between a comma and the end and is accepted.
  for (qsizetype p = Lista.indexOf(Valor); p >= 0; p = Lista.indexOf(Valor, p + 1)) {
    qsizetype a = p - 1, d = p + Valor.size();
    while (a >= 0 && Lista[a] == u' ') --a;
    while (d < Lista.size() && Lista[d] == u' ') ++d;
    if ((a < 0 || limite(Lista[a])) && (d >= Lista.size() || limite(Lista[d]))) return true;
  }
  return false;
}

// Whether a field's name stands as a whole name in the text of the key fields: EMPRESA is not a key
// of "EMPRESA_DESTINO;CODIGO", though it occurs in it.
bool NomeNaLista(const QString &Lista, const QString &Nome) {
  if (Nome.isEmpty()) return false;
  const auto letra = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
  // For EMPRESA in "EMPRESA_DESTINO;EMPRESA" the hit at 0 is followed by "_" and refused; the one
  // at 16 has a separator before it and the end after it.
  for (qsizetype p = Lista.indexOf(Nome); p >= 0; p = Lista.indexOf(Nome, p + 1)) {
    const qsizetype d = p + Nome.size();
    if ((p == 0 || !letra(Lista[p - 1])) && (d >= Lista.size() || !letra(Lista[d]))) return true;
  }
  return false;
}

QWidget *Painel(const char *nome, QWidget *pai) {
  auto *w = new QWidget(pai);
  w->setObjectName(QString::fromLatin1(nome));
  return w;
}

cxDBGridZyn::TcxDBGridZyn *Grade(const char *nome, const char *view, data::ClientDataSet &ds, QWidget *pai) {
  auto *g = new cxDBGridZyn::TcxDBGridZyn(pai);
  g->setObjectName(QString::fromLatin1(nome));
  g->NomeView = QString::fromLatin1(view);
  g->Usuario = 0;
  g->Contador = 0;
  g->Idioma = 1;
  // The grid is given the address of the dataset, so it must be detached before the dataset goes;
  // the form's destructor does that.
  g->SetDataSet(&ds);
  return g;
}

}  // namespace

TfrmBuscaUmRegistro::TfrmBuscaUmRegistro(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBuscaUmRegistro"));
  setWindowTitle(QStringLiteral("Selecione um registro"));
  resize(631, 623);
  auto *raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);

  pnlSELECAO = Painel("pnlSELECAO", this);
  pnlSELECAO->setFixedHeight(48);
  auto *selecao = new QHBoxLayout(pnlSELECAO);
  lblCampoBusca = new QLabel(QStringLiteral("Seleciona"), pnlSELECAO);
  lblCampoBusca->setObjectName(QStringLiteral("lblCampoBusca"));
  edtSeleciona = new QLineEdit(pnlSELECAO);
  edtSeleciona->setObjectName(QStringLiteral("edtSeleciona"));
  edtSeleciona->setFixedWidth(349);
  SpdBuscaCli = new QPushButton(pnlSELECAO);
  SpdBuscaCli->setObjectName(QStringLiteral("SpdBuscaCli"));
  SpdBuscaCli->setFixedSize(23, 21);
  SpdBuscaCli->setToolTip(QStringLiteral("Selecionar cliente através do filtro"));
  SpdBuscaCli->setEnabled(false);
  // Push buttons in a dialog are auto-default and would react to Enter, which keyPressEvent
  // handles for the search edit itself.
  SpdBuscaCli->setAutoDefault(false);
  selecao->addWidget(lblCampoBusca);
  selecao->addWidget(edtSeleciona);
  selecao->addWidget(SpdBuscaCli);
  selecao->addStretch(1);
  pnlSELECAO->hide();
  raiz->addWidget(pnlSELECAO);

  pnlEsquerdo = Painel("pnlEsquerdo", this);
  auto *esquerdo = new QVBoxLayout(pnlEsquerdo);
  esquerdo->setContentsMargins(0, 0, 0, 0);
  // Panels created with the splitter as parent are added to it in order of creation: query,
  // details, buttons, chosen records. Moving one of these blocks changes the layout.
  divisor = new QSplitter(Qt::Vertical, pnlEsquerdo);
  divisor->setChildrenCollapsible(false);
  pnlConsulta = Painel("pnlConsulta", divisor);
  auto *consulta = new QVBoxLayout(pnlConsulta);
  consulta->setContentsMargins(2, 2, 2, 2);
  edtBusca = new QLineEdit(pnlConsulta);
  edtBusca->setObjectName(QStringLiteral("edtBusca"));
  edtBusca->setPlaceholderText(QStringLiteral("Procurar..."));
  edtBusca->setClearButtonEnabled(true);
  cxdbgrdzynConsulta = Grade("cxdbgrdzynConsulta", "cxgrdtvConsulta", cdsConsRegistro, pnlConsulta);
  cxdbgrdzynConsulta->HabilitaBusca(true);
  consulta->addWidget(edtBusca);
  consulta->addWidget(cxdbgrdzynConsulta, 1);

  pnlDetalhe = Painel("pnlDetalhe", divisor);
  auto *detalhe = new QVBoxLayout(pnlDetalhe);
  detalhe->setContentsMargins(2, 2, 2, 2);
  cxdbgrdzynDetalhe = Grade("cxdbgrdzynDetalhe", "cxgrdDetalhe", cdsConsDetalhe, pnlDetalhe);
  detalhe->addWidget(cxdbgrdzynDetalhe);
  pnlDetalhe->hide();

  PanelBotoes = Painel("PanelBotoes", divisor);
  PanelBotoes->setFixedHeight(28);
  pnlButtons = Painel("pnlButtons", PanelBotoes);
  pnlButtons->setGeometry(0, 0, 441, 28);
  auto botao = [&](QPushButton *&b, const char *nome, const QString &texto, int esquerda, int largura) {
    b = new QPushButton(texto, pnlButtons);
    b->setObjectName(QString::fromLatin1(nome));
    b->setGeometry(esquerda, 2, largura, 25);
    b->setAutoDefault(false);
  };
  botao(btnSelecionar, "btnSelecionar", QStringLiteral("Seleciona"), 0, 100);
  botao(btnRemover, "btnRemover", QStringLiteral("Remove"), 101, 100);
  botao(btnSelTodos, "btnSelTodos", QStringLiteral("Seleciona Todos"), 218, 110);
  botao(BitBtn2, "BitBtn2", QStringLiteral("Remove Todos"), 329, 110);
  // Nothing can be chosen before a search has brought rows; SpdBuscaCliClick enables both buttons.
  btnSelecionar->setEnabled(false);
  btnSelTodos->setEnabled(false);

  pnlSelecionado = Painel("pnlSelecionado", divisor);
  auto *selecionado = new QVBoxLayout(pnlSelecionado);
  selecionado->setContentsMargins(2, 2, 2, 2);
  cxdbgrdzynSelecionado = Grade("cxdbgrdzynSelecionado", "cxgrdSelecionado", cdsSelecionado, pnlSelecionado);
  selecionado->addWidget(cxdbgrdzynSelecionado);
  pnlSelecionado->hide();
  esquerdo->addWidget(divisor);
  raiz->addWidget(pnlEsquerdo, 1);

  // Receives the pointers of the footer widgets, which the connections below use, so it must stay
  // ahead of them.
  FindRegistro::MontaRodapeBusca(*this, *raiz, {pnlProcura, btnMarcaTodos, btnNenhum, btnOk, btnCancel, barMsg});

  // Wraps a method so that it runs inside dialogs::Guarded, since Qt does not support exceptions
  // that leave a slot.
  auto guardado = [this](void (TfrmBuscaUmRegistro::*acao)()) {
    return [this, acao] { dialogs::Guarded([this, acao] { (this->*acao)(); }); };
  };
  connect(SpdBuscaCli, &QPushButton::clicked, this, guardado(&TfrmBuscaUmRegistro::SpdBuscaCliClick));
  connect(btnSelecionar, &QPushButton::clicked, this, guardado(&TfrmBuscaUmRegistro::btnSelecionarClick));
  connect(btnRemover, &QPushButton::clicked, this, guardado(&TfrmBuscaUmRegistro::btnRemoverClick));
  connect(btnSelTodos, &QPushButton::clicked, this, guardado(&TfrmBuscaUmRegistro::btnSelTodosClick));
  connect(BitBtn2, &QPushButton::clicked, this, guardado(&TfrmBuscaUmRegistro::BitBtn2Click));
  connect(btnMarcaTodos, &QPushButton::clicked, this, guardado(&TfrmBuscaUmRegistro::btnMarcaTodosClick));
  connect(btnNenhum, &QPushButton::clicked, this, guardado(&TfrmBuscaUmRegistro::btnNenhumClick));
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(edtSeleciona, &QLineEdit::textChanged, this,
          [this](const QString &t) { SpdBuscaCli->setEnabled(!Trim(t).isEmpty()); });

  // Each change of the text restarts the single-shot timer, so the grid is filtered once, 500 ms
  // after the last keystroke, and not for every letter.
  atrasoBusca_ = new QTimer(this);
  atrasoBusca_->setSingleShot(true);
  atrasoBusca_->setInterval(500);
  connect(edtBusca, &QLineEdit::textChanged, atrasoBusca_, qOverload<>(&QTimer::start));
  connect(atrasoBusca_, &QTimer::timeout, this, [this] { cxdbgrdzynConsulta->AplicaBusca(edtBusca->text()); });

  // Makes the detail grid follow the current record of the query.
  cdsConsRegistro.AfterScroll = [this](data::ClientDataSet &) { FiltraDetalhes(); };
  // The mark column is always at index 0; AtualizaColunas, CriaCampos and FormShow rely on that
  // place.
  colunas_.push_back({QStringLiteral("Sel"), QStringLiteral("Sel."), false});
  AtualizaColunas();
}

// The datasets are members and are destroyed before the base class deletes the child widgets.
// Without this the grids would hold pointers to datasets that no longer exist.
TfrmBuscaUmRegistro::~TfrmBuscaUmRegistro() {
  cxdbgrdzynConsulta->SetDataSet(nullptr);
  cxdbgrdzynDetalhe->SetDataSet(nullptr);
  cxdbgrdzynSelecionado->SetDataSet(nullptr);
}

void TfrmBuscaUmRegistro::AtualizaColunas() {
  // Only the mark column can be edited, and only with multiple selection. This is worked out again
  // on each call because inserted columns and SelecaoMultipla can change.
  for (size_t i = 0; i < colunas_.size(); ++i) colunas_[i].SomenteLeitura = !(SelecaoMultipla && i == 0);
  cxdbgrdzynConsulta->SetColunas(colunas_);
  cxdbgrdzynDetalhe->SetColunas(colunasDetalhe_);
  cxdbgrdzynSelecionado->SetColunas(colunasSelecao_);
}

// --- building the lists ---------------------------------------------------------------------

void TfrmBuscaUmRegistro::CriaCampos(const QString &TNome, data::FieldType TTipo, int TTamanho,
                                     const QString &TCampoSQL) {
  auto &defs = cdsConsRegistro.FieldDefs();
  // "Sel" must be the first field, so it is added with the first declared one. SelecaoMultipla and
  // EscolhaSelecao therefore have to be set before the first call.
  if (SelecaoMultipla && defs.Count() == 0 && !EscolhaSelecao)
    defs.Add(QStringLiteral("Sel"), data::FieldType::Boolean, 0, false);
  defs.Add(TNome, TTipo, TTamanho, false);
  // The list of chosen records gets the same field, so that btnSelecionarClick can copy a row by
  // field name.
  if (EscolhaSelecao) {
    cdsSelecionado.FieldDefs().Add(TNome, TTipo, TTamanho, false);
    colunasSelecao_.insert(colunasSelecao_.begin() + qMin<size_t>(size_t(iColunaSelecao), colunasSelecao_.size()),
                           {TNome, TNome, true});
    ++iColunaSelecao;
  }
  // One further than iColuna, to leave the mark column in front: with iColuna 0 and only "Sel"
  // present, the new column goes in at 1.
  const size_t pos = size_t(iColuna) + 1;
  colunas_.insert(colunas_.begin() + qMin(pos, colunas_.size()), {TNome, TNome, true});
  ++iColuna;
  // Copia reads these pairs as "field;source column". A field without TCampoSQL has no pair, so
  // neither the search nor the choice of a record fills it.
  if (!TCampoSQL.isEmpty()) LstCampos << TNome + QStringLiteral(";") + TCampoSQL;
  AtualizaColunas();
}

void TfrmBuscaUmRegistro::CriaCamposDetalhe(const QString &TNome, data::FieldType TTipo, int TTamanho,
                                            const QString &TCampoSQL) {
  cdsConsDetalhe.FieldDefs().Add(TNome, TTipo, TTamanho, false);
  // There is no mark column among the details, so the position is used without the extra one.
  colunasDetalhe_.insert(colunasDetalhe_.begin() + qMin<size_t>(size_t(iColunaDetalhe), colunasDetalhe_.size()),
                         {TNome, TNome, true});
  ++iColunaDetalhe;
  if (!TCampoSQL.isEmpty()) LstCamposDetalhe << TNome + QStringLiteral(";") + TCampoSQL;
  AtualizaColunas();
}

void TfrmBuscaUmRegistro::CriaDataSet() {
  cdsConsRegistro.CreateDataSet();
  // The index exists only after CriaIndice, which sets vIndice as well; without one the dataset
  // keeps its own order.
  if (!vIndice.isEmpty()) cdsConsRegistro.SetIndexName(QStringLiteral("__principal"));
  if (TemDetalhes) cdsConsDetalhe.CreateDataSet();
  // An open list of chosen records is left alone, so what the user has picked survives a new
  // search.
  if (EscolhaSelecao && !cdsSelecionado.Active()) cdsSelecionado.CreateDataSet();
  ListaCamposChave.clear();
  SelecaoString.clear();
}

void TfrmBuscaUmRegistro::CriaIndice(const QString &TIndice) {
  // Replaces every index of a dataset by a single unique one on TIndice. With cria the dataset is
  // created if it is closed; the main one passes false because CriaDataSet creates it together
  // with the others.
  auto indexa = [&](data::ClientDataSet &ds, bool cria) {
    for (const QString &nome : ds.IndexNames()) ds.DeleteIndex(nome);
    ds.AddIndex(QStringLiteral("__principal"), TIndice, data::IxPrimary | data::IxUnique);
    if (cria && !ds.Active()) ds.CreateDataSet();
    if (ds.Active()) ds.SetIndexName(QStringLiteral("__principal"));
  };
  // Set before CriaDataSet can run below, as that method tests it to decide whether to select the
  // index.
  vIndice = TIndice;
  indexa(cdsConsRegistro, false);
  if (!cdsConsRegistro.Active()) CriaDataSet();
  if (TemDetalhes) indexa(cdsConsDetalhe, true);
  if (EscolhaSelecao) indexa(cdsSelecionado, true);
  // The pieces are joined without adding blanks, so LinhaJOIN and LinhaORDEM must begin with their
  // own. When LinhaJOIN is given the search goes on with AND, so that piece must end in a
  // condition that AND can continue. With no join and CampoBUSCA "NOME" the added text is " WHERE
  // NOME LIKE '%s'".
  if (!LinhaSELECT.isEmpty()) {
    SQL_Busca = LinhaSELECT;
    if (!LinhaJOIN.isEmpty()) SQL_Busca += LinhaJOIN;
    if (!CampoBUSCA.isEmpty())
      SQL_Busca += (LinhaJOIN.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral("   AND ")) + CampoBUSCA + kMarca;
    if (!LinhaORDEM.isEmpty()) SQL_Busca += LinhaORDEM;
  }
}

// --- showing --------------------------------------------------------------------------------

void TfrmBuscaUmRegistro::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Qt calls this handler from its event code, so a failure while loading must not leave it as an
  // exception.
  dialogs::Guarded([this] { FormShow(); });
}

void TfrmBuscaUmRegistro::FormShow() {
  LstNomeCol.clear();
  for (const auto &c : colunas_) LstNomeCol << c.Titulo;
  // A search field rules out multiple selection. This must come first, since the columns, the
  // buttons and the panel below all depend on the flag.
  if (!CampoBUSCA.isEmpty()) SelecaoMultipla = false;
  AtualizaColunas();
  btnNenhum->setVisible(SelecaoMultipla);
  btnMarcaTodos->setVisible(SelecaoMultipla);
  cxdbgrdzynConsulta->setColumnHidden(0, !SelecaoMultipla);
  PanelBotoes->setVisible(!SelecaoMultipla);
  if (TemDetalhes) {
    pnlSelecionado->hide();
    pnlDetalhe->show();
  }
  // With a search field the window waits for the user's text; without one the whole list is loaded
  // right away.
  if (!LinhaSELECT.isEmpty()) {
    if (!CampoBUSCA.isEmpty()) {
      pnlSELECAO->show();
      edtSeleciona->setFocus();
    } else {
      SpdBuscaCliClick();
    }
  }
  // Tested after TemDetalhes, so when both are set the chosen records take the place of the
  // details.
  if (EscolhaSelecao) {
    pnlDetalhe->hide();
    pnlSelecionado->show();
    // The buttons have fixed places: the second ends near 201 and the third starts at 218. A width
    // of 210 therefore shows Seleciona and Remove and cuts off the two that act on all records.
    pnlButtons->resize(PermiteSelTodos ? 441 : 210, pnlButtons->height());
    pnlButtons->move((PanelBotoes->width() - pnlButtons->width()) / 2, 0);
  }
  // SpdBuscaCliClick writes only true marks, so the other rows are still null and are set to false
  // here. The loop only collects bookmarks and the writing comes afterwards, so the walk is not
  // disturbed by edits.
  if (SelecaoMultipla && cdsConsRegistro.Active()) {
    const data::Field &sel = cdsConsRegistro.FieldByName(QStringLiteral("Sel"));
    std::vector<data::Bookmark> semMarca;
    cdsConsRegistro.DisableControls();
    for (cdsConsRegistro.First(); !cdsConsRegistro.Eof(); cdsConsRegistro.Next())
      if (sel.IsNull()) semMarca.push_back(cdsConsRegistro.GetBookmark());
    cdsConsRegistro.EnableControls();
    FindRegistro::MarcaRegistros(cdsConsRegistro, semMarca, false);
  }
  if (cdsConsRegistro.Active()) cdsConsRegistro.First();
}

void TfrmBuscaUmRegistro::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Escape presses "&Nenhum", the window's cancel button, which does not close the window.
    if (btnNenhum->isVisible()) btnNenhum->click();
    // The event ends here, since QDialog would answer Escape by closing the window.
    event->accept();
    return;
  }
  // Enter in the search edit starts the search and is kept from the dialog, whose default button
  // might otherwise react.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && edtSeleciona->hasFocus()) {
    if (pnlSELECAO->isVisible() && !Trim(edtSeleciona->text()).isEmpty()) SpdBuscaCli->click();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// --- the search -----------------------------------------------------------------------------

QString TfrmBuscaUmRegistro::ComandoComParametro(const QString &SQL_Busca) {
  QString sql = SQL_Busca;
  // Turns " WHERE NOME LIKE '%s' ORDER BY NOME" into " WHERE NOME LIKE :PBUSCA ESCAPE '\' ORDER BY
  // NOME". The last mark is taken because CriaIndice adds its own after the SELECT and JOIN
  // pieces. A command without a mark is returned unchanged.
  const qsizetype p = sql.lastIndexOf(kMarca);
  if (p >= 0) sql.replace(p, kMarca.size(), QStringLiteral(" LIKE :") + kParametro + QStringLiteral(" ESCAPE '\\'"));
  return sql;
}

QString TfrmBuscaUmRegistro::PadraoBusca(const QString &Texto) {
  QString t = Texto;
  // The backslash must be doubled first, or those added for % and _ would be doubled too. "50%_a"
  // becomes "50\%\_a", and the % added at the end makes it a search by beginning; an empty text
  // gives "%" alone.
  t.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
  return t + u'%';
}

void TfrmBuscaUmRegistro::Copia(data::ClientDataSet &Origem, data::ClientDataSet &Destino, const QStringList &Campos) {
  for (const QString &par : Campos) {
    // The part before the first ";" names the field in Destino, all the rest the column in Origem.
    // Destino must already be in Append or Edit, and the caller posts.
    const QString campo = par.section(u';', 0, 0), coluna = par.section(u';', 1);
    data::CopyValue(Destino.FieldByName(campo), Origem.FieldByName(coluna));
  }
}

void TfrmBuscaUmRegistro::SpdBuscaCliClick() {
  data::ClientDataSet &aux = udmConexao::Conexao().cdsAux;
  cdsConsRegistro.DisableControls();
  cdsConsDetalhe.DisableControls();
  // Restores the controls on every way out, including the early return for an empty result and an
  // exception from the database.
  const auto retoma = qScopeGuard([this] {
    cdsConsRegistro.EnableControls();
    cdsConsDetalhe.EnableControls();
  });
  // Closing and creating again empties both datasets, so a new search replaces the old rows
  // instead of adding to them.
  cdsConsRegistro.Close();
  cdsConsDetalhe.Close();
  CriaDataSet();

  aux.Close();
  const QString sql = ComandoComParametro(SQL_Busca);
  aux.SetCommandText(sql);
  // A changed command is the sign that the mark was found; otherwise there is no parameter to set.
  if (sql != SQL_Busca) aux.ParamByName(kParametro).SetAsString(PadraoBusca(edtSeleciona->text()));
  aux.Open();
  // The old rows are already gone at this point, so after the message the grid stays empty.
  if (aux.IsEmpty()) {
    aux.Close();
    dialogs::Current().ShowMessage({dialogs::Kind::Warning,
                                QStringLiteral("Nenhum registro foi encontrado para as opções informadas."),
                                dialogs::Button::Ok});
    return;
  }
  // Null without multiple selection, and the loop then skips the marking.
  data::Field *sel = SelecaoMultipla ? cdsConsRegistro.FindField(QStringLiteral("Sel")) : nullptr;
  for (aux.First(); !aux.Eof(); aux.Next()) {
    cdsConsRegistro.Append();
    Copia(aux, cdsConsRegistro, LstCampos);
    // An empty value occurs in no list of chosen values (a row without one was never chosen).
    if (sel && !NomeCampoSelecionados.isEmpty() && !CamposSelecionados.isEmpty()) {
      const QString valor = aux.FieldByName(NomeCampoSelecionados).AsString();
      if (ValorEscolhido(CamposSelecionados, valor)) sel->SetAsBoolean(true);
    }
    cdsConsRegistro.Post();
  }
  cdsConsRegistro.First();
  btnSelecionar->setEnabled(true);
  btnSelTodos->setEnabled(true);
  aux.Close();
  // All details are read at once, for every record; FiltraDetalhes then narrows the view, so
  // moving between records needs no further query.
  if (TemDetalhes) {
    aux.SetCommandText(LinhaSELECT_Detalhe);
    aux.Open();
    for (aux.First(); !aux.Eof(); aux.Next()) {
      cdsConsDetalhe.Append();
      Copia(aux, cdsConsDetalhe, LstCamposDetalhe);
      cdsConsDetalhe.Post();
    }
    aux.Close();
    // The move to the first record came before the details were loaded, so the filter is applied
    // again here.
    FiltraDetalhes();
  }
}

// Builds the detail filter from the key fields of the current record. With CamposChave
// "EMPRESA;CODIGO", an integer 1 and a text A7 give "EMPRESA = 1 AND CODIGO = 'A7'". The details
// must carry fields of the same names.
void TfrmBuscaUmRegistro::FiltraDetalhes() {
  // Also reached through AfterScroll while datasets are being closed or filled, when there may be
  // no record or no detail dataset to work on.
  if (!TemDetalhes || !cdsConsRegistro.Active() || cdsConsRegistro.IsEmpty() || !cdsConsDetalhe.Active()) return;
  cdsConsDetalhe.SetFiltered(false);
  cdsConsDetalhe.SetFilter({});
  QString filtro;
  const data::FieldDefList &defs = cdsConsRegistro.FieldDefs();
  for (int i = 0; i < defs.Count(); ++i) {
    const QString &nome = defs[i].name;
    if (!NomeNaLista(CamposChave, nome)) continue;
    if (!filtro.isEmpty()) filtro += QStringLiteral(" AND ");
    const data::Field &f = cdsConsRegistro.FieldByName(nome);
    filtro += nome + QStringLiteral(" = ") +
              (f.DataType() == data::FieldType::Integer ? QString::number(f.AsInteger()) : runtime::QuotedStr(f.AsString()));
  }
  // If no field is named in CamposChave the filter stays off and all details are shown.
  if (!filtro.isEmpty()) {
    // Whole values: a text key ending in "*" would otherwise match by prefix and show the
    // details of every record whose key begins like it.
    cdsConsDetalhe.SetFilterOptions(cdsConsDetalhe.FilterOptions() | data::FilterNoPartialCompare);
    cdsConsDetalhe.SetFilter(filtro);
    cdsConsDetalhe.SetFiltered(true);
  }
}

// --- marking and choosing -------------------------------------------------------------------

void TfrmBuscaUmRegistro::Marca(bool valor) {
  data::ClientDataSet &ds = cdsConsRegistro;
  if (!ds.Active()) return;
  // With text in edtBusca this is the list that gets marked; with an empty box it is replaced
  // below by all visible records.
  std::vector<data::Bookmark> registros =
      FindRegistro::RegistrosDaBusca(ds, *cxdbgrdzynConsulta, edtBusca->text(), *atrasoBusca_);
  if (edtBusca->text().isEmpty()) {
    // Both walk from the last record to the first and stay there.
    registros = FindRegistro::RegistrosVisiveis(ds);
    std::reverse(registros.begin(), registros.end());
  }
  FindRegistro::MarcaRegistros(ds, registros, valor);
}

// CriaDataSet empties ListaCamposChave and SelecaoString, so a new search discards whatever these
// two lists held before.
void TfrmBuscaUmRegistro::SelecionaRegistros(const QString &RegSelecionados) {
  FindRegistro::MarcaSelecionados(cdsConsRegistro, ListaCamposChave, SelecaoString, RegSelecionados);
}

// Adds the current record to the chosen list unless its key is already there. The key is read from
// the fields of vIndice, so CriaIndice must have run.
void TfrmBuscaUmRegistro::btnSelecionarClick() {
  if (!cdsConsRegistro.Active() || cdsConsRegistro.IsEmpty()) return;
  const QStringList campos = vIndice.split(u';', Qt::SkipEmptyParts);
  QVariantList chave;
  for (const QString &c : campos) chave << cdsConsRegistro.FieldByName(c).Value();
  if (!cdsSelecionado.IsEmpty()) {
    const data::Bookmark marca = cdsSelecionado.GetBookmark();
    // Locate gets a plain value for a single key field and a list, in the order of vIndice, for
    // several. When the key is found the cursor stays on that row and nothing is added.
    const bool existe = cdsSelecionado.Locate(vIndice, chave.size() == 1 ? chave[0] : QVariant(chave));
    if (existe) return;
    if (cdsSelecionado.BookmarkValid(marca)) cdsSelecionado.GotoBookmark(marca);
  }
  cdsSelecionado.Append();
  // LstCampos pairs a field with its SQL column, but here both sides are datasets with the same
  // field names, so each pair is rebuilt: "CODIGO;C.CODIGO" becomes "CODIGO;CODIGO".
  Copia(cdsConsRegistro, cdsSelecionado, [&] {
    QStringList pares;
    for (const QString &par : LstCampos) pares << par.section(u';', 0, 0) + u';' + par.section(u';', 0, 0);
    return pares;
  }());
  cdsSelecionado.Post();
}

void TfrmBuscaUmRegistro::btnSelTodosClick() {
  data::ClientDataSet &ds = cdsConsRegistro;
  if (!ds.Active()) return;
  const int n = ds.RecordCount();
  // From 100 records on the user is asked first, and any answer other than Yes leaves the list as
  // it was.
  if (n > 99) {
    const int r = dialogs::Current().ShowMessage(
        {dialogs::Kind::Warning,
         QStringLiteral("A Consulta atual tem %1 registros. Selecionar todos eles é uma operação que pode ser "
                        "demorada.\r\nContinuar mesmo assim?")
             .arg(n),
         {dialogs::Button::Yes, dialogs::Button::No}});
    if (r != dialogs::mrYes) return;
  }
  // btnSelecionarClick works on the current record, so moving the cursor is what selects each row,
  // and records already chosen are skipped. Running the events between rows keeps the window
  // painted.
  for (ds.First(); !ds.Eof(); ds.Next()) {
    btnSelecionarClick();
    QApplication::processEvents();
  }
}

void TfrmBuscaUmRegistro::btnRemoverClick() {
  if (cdsSelecionado.Active() && !cdsSelecionado.IsEmpty()) cdsSelecionado.Delete();
}

void TfrmBuscaUmRegistro::BitBtn2Click() {
  // Removes the rows but leaves the dataset open, so more records can be chosen right away.
  if (cdsSelecionado.Active()) cdsSelecionado.EmptyDataSet();
}

// Closes the chosen records too, so a caller has to read cdsSelecionado before this call. With
// LstCampos cleared, a later search has no pairs to copy until fields are declared again.
void TfrmBuscaUmRegistro::FinalizaSelecao() {
  cdsConsRegistro.Close();
  cdsConsDetalhe.Close();
  cdsSelecionado.Close();
  LstNomeCol.clear();
  LstCampos.clear();
  LstCamposDetalhe.clear();
}

}  // namespace BuscaUmRegistro

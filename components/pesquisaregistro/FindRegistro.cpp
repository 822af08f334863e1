/*
 * Builds and runs the window in which records are searched and ticked, together with the list
 * helpers it relies on. Columns and fields are declared first, then the in-memory dataset is
 * created from them and shown in the grid, and showing the window settles order, visibility and
 * widths from what was declared. Ticking works in two steps: the records are gathered as
 * bookmarks, from the search, a full walk or a key match, and only then edited. The last methods
 * decide, through the caller's connection, whether a statement gets the inactive-record condition.
 */
#include "components/pesquisaregistro/FindRegistro.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "components/pesquisaregistro/ColunasBusca.h"
#include "components/pesquisaregistro/FiltroInativo.h"
#include "components/grade/cxDBGridZyn.h"
#include "common/QuorUtilsComponentes.h"
#include "platform/data/Connection.h"
#include "platform/runtime/Strings.h"

namespace FindRegistro {

// Kinds not listed, such as "Firebird", pass through unchanged, and SQLColunaInativo compares
// against both spellings.
QString NomeDriver(const QString &kind) {
  if (kind == u"INTERBASE") return QStringLiteral("DevartInterBase");
  if (kind == u"SQLSERVER") return QStringLiteral("DevartSQLServer");
  if (kind == u"ORACLE") return QStringLiteral("DevartOracle");
  return kind;
}

// The struct holds references to the caller's pointers, so each assignment here fills the form's
// own member even though r is const.
void MontaRodapeBusca(QWidget &Dono, QBoxLayout &Raiz, const TRodapeBusca &r) {
  r.pnlProcura = new QWidget(&Dono);
  r.pnlProcura->setObjectName(QStringLiteral("pnlProcura"));
  r.pnlProcura->setFixedHeight(40);
  auto *botoes = new QHBoxLayout(r.pnlProcura);
  // The stretch comes before the buttons and takes the spare width, which pushes them to the right
  // edge.
  botoes->addStretch(1);
  auto botao = [&](const char *nome, const QString &texto, const QString &dica) {
    auto *b = new QPushButton(texto, r.pnlProcura);
    b->setObjectName(QString::fromLatin1(nome));
    b->setFixedSize(75, 25);
    b->setToolTip(dica);
    // Inside a QDialog a push button is auto-default unless told otherwise, and would take Enter
    // as soon as it had the focus. Turning that off leaves Enter to the button made default
    // explicitly.
    b->setAutoDefault(false);
    botoes->addWidget(b);
    return b;
  };
  r.btnMarcaTodos = botao("btnMarcaTodos", QStringLiteral("&Todos"), QStringLiteral("Marca Todos os Itens"));
  r.btnNenhum = botao("btnNenhum", QStringLiteral("&Nenhum"), QStringLiteral("Desmarca Todos os Itens"));
  r.btnOk = botao("btnOk", QStringLiteral("OK"), {});
  r.btnCancel = botao("btnCancel", QStringLiteral("Cancelar"), {});
  Raiz.addWidget(r.pnlProcura);
  r.barMsg = new QStatusBar(&Dono);
  r.barMsg->setObjectName(QStringLiteral("barMsg"));
  r.barMsg->setSizeGripEnabled(false);
  Raiz.addWidget(r.barMsg);
}

TfrmFindRegistro::TfrmFindRegistro(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmFindRegistro"));
  setWindowTitle(QStringLiteral("Selecione um registro"));
  resize(411, 431);

  auto *raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  pnlEsquerdo = new QWidget(this);
  pnlEsquerdo->setObjectName(QStringLiteral("pnlEsquerdo"));
  auto *esquerdo = new QVBoxLayout(pnlEsquerdo);
  esquerdo->setContentsMargins(0, 0, 0, 0);
  pnlConsulta = new QWidget(pnlEsquerdo);
  pnlConsulta->setObjectName(QStringLiteral("pnlConsulta"));
  auto *consulta = new QVBoxLayout(pnlConsulta);
  consulta->setContentsMargins(2, 2, 2, 2);
  edtBusca = new QLineEdit(pnlConsulta);
  edtBusca->setObjectName(QStringLiteral("edtBusca"));
  edtBusca->setPlaceholderText(QStringLiteral("Procurar..."));
  edtBusca->setClearButtonEnabled(true);
  cxdbgrdzynConsulta = new cxDBGridZyn::TcxDBGridZyn(pnlConsulta);
  cxdbgrdzynConsulta->setObjectName(QStringLiteral("cxdbgrdzynConsulta"));
  cxdbgrdzynConsulta->NomeView = QStringLiteral("cxgrdbtblvwConsulta");
  cxdbgrdzynConsulta->HabilitaBusca(true);
  cxdbgrdzynConsulta->SetDataSet(&cdsConsRegistro);
  consulta->addWidget(edtBusca);
  consulta->addWidget(cxdbgrdzynConsulta, 1);
  esquerdo->addWidget(pnlConsulta, 1);
  raiz->addWidget(pnlEsquerdo, 1);

  // Must run before the connects below, since it is what gives these button pointers their values.
  MontaRodapeBusca(*this, *raiz, {pnlProcura, btnMarcaTodos, btnNenhum, btnOk, btnCancel, barMsg});
  btnOk->setDefault(true);

  connect(btnMarcaTodos, &QPushButton::clicked, this, [this] { btnMarcaTodosClick(); });
  connect(btnNenhum, &QPushButton::clicked, this, [this] { btnNenhumClick(); });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The find panel applies what was typed after half a second of quiet.
  atrasoBusca_ = new QTimer(this);
  atrasoBusca_->setSingleShot(true);
  atrasoBusca_->setInterval(500);
  // Each change restarts the running timer, so the search is applied once, 500 ms after the last
  // keystroke. The overload without arguments keeps the interval set above.
  connect(edtBusca, &QLineEdit::textChanged, atrasoBusca_, qOverload<>(&QTimer::start));
  connect(atrasoBusca_, &QTimer::timeout, this, [this] { cxdbgrdzynConsulta->AplicaBusca(edtBusca->text()); });
}

// The grid is a child widget, deleted by the QWidget base destructor after this class's members,
// cdsConsRegistro among them, are already gone. Detaching it here keeps it from holding a pointer
// to a destroyed dataset.
TfrmFindRegistro::~TfrmFindRegistro() { cxdbgrdzynConsulta->SetDataSet(nullptr); }

// Position 0 of colunas_ is reserved for the check column, so Index 0 lands at position 1. Indexes
// may come in any order: Index 2 on an empty list grows it to four entries, and positions 1 and 2
// stay blank until their own calls. The column finds its field by the title without accents, so
// the field must be created under that same name.
void TfrmFindRegistro::CriaCamposGrid(const QString &TituloCampo, int Index) {
  if (TituloCampo.isEmpty()) return;
  if (colunas_.empty()) colunas_.push_back({QStringLiteral("Sel"), QStringLiteral("Sel."), false});
  const size_t pos = size_t(Index) + 1;
  if (colunas_.size() < pos + 1) colunas_.resize(pos + 1);
  colunas_[pos] = {QuorUtilsComponentes::RemoveAcentos(TituloCampo), TituloCampo, true};
  cxdbgrdzynConsulta->SetColunas(colunas_);
}

void TfrmFindRegistro::CriaCampos(const QString &TNome, data::FieldType TTipo, int TTamanho,
                                  const QString &TCampoSQL) {
  auto &defs = cdsConsRegistro.FieldDefs();
  // "Sel" goes in only ahead of the first field, so SelecaoMultipla and EscolhaSelecao must be set
  // before the first call; changing them later does not add it.
  if (SelecaoMultipla && !EscolhaSelecao && defs.Count() == 0)
    defs.Add(QStringLiteral("Sel"), data::FieldType::Boolean, 0, false);
  defs.Add(TNome, TTipo, TTamanho, false);
  if (!TCampoSQL.isEmpty()) LstCampos << TNome + QStringLiteral(";") + TCampoSQL;
  // Every column is read-only but the check column under multiple choice.
  for (size_t i = 0; i < colunas_.size(); ++i) colunas_[i].SomenteLeitura = !(SelecaoMultipla && i == 0);
  cxdbgrdzynConsulta->SetColunas(colunas_);
}

// Titles, widths and masks are kept as parallel lists indexed by Busca's field position, so the
// declared columns must follow the order of its fields. Sizes and formats are applied last because
// they belong to the fields of the created dataset.
void TfrmFindRegistro::MontaColunas(const TColunasBusca &Declaradas, const data::ClientDataSet &Busca) {
  QStringList titulos, mascaras;
  std::vector<int> larguras;
  for (int i = 0; i < Declaradas.Count(); ++i) {
    titulos << Declaradas.Coluna(i).Titulo;
    larguras.push_back(Declaradas.Coluna(i).Tamanho);
    mascaras << Declaradas.Coluna(i).Mascara;
  }
  const int nCampos = Busca.FieldCount();
  // Starts where the declared columns end: with 2 declared and 5 fields, fields 2, 3 and 4 are
  // added under their own labels. Declared columns beyond the field count are ignored by the loops
  // below.
  for (int i = int(titulos.size()); i < nCampos; ++i) {
    const data::Field &f = Busca.Fields(i);
    titulos << (f.DisplayLabel.isEmpty() ? f.FieldName() : f.DisplayLabel);
    larguras.push_back(0);
    mascaras << QString();
  }
  for (int i = 0; i < nCampos; ++i) CriaCamposGrid(titulos[i], i);
  for (int i = 0; i < nCampos; ++i) {
    const data::Field &f = Busca.Fields(i);
    // Uses the same accent-free name that CriaCamposGrid gave the column, which is what ties the
    // two together.
    CriaCampos(QuorUtilsComponentes::RemoveAcentos(titulos[i]),
               mascaras[i].isEmpty() ? f.DataType() : data::FieldType::Float,
               data::IsTextType(f.DataType()) ? f.Size() : 0, QString());
  }
  CriaDataSet();
  const int desloc = cdsConsRegistro.FieldCount() - nCampos;  // 1 with the "Sel" in front
  for (int i = 0; i < nCampos; ++i) {
    data::Field &f = cdsConsRegistro.Fields(i + desloc);
    if (larguras[size_t(i)] > 0) f.DisplayWidth = larguras[size_t(i)];
    if (!mascaras[i].isEmpty()) f.DisplayFormat = mascaras[i];
  }
}

// Also empties the key fields and the remembered selection, so ListaCamposChave has to be filled
// after this call. CriaIndice comes through here too when the list is not yet active.
void TfrmFindRegistro::CriaDataSet() {
  cdsConsRegistro.CreateDataSet();
  ListaCamposChave.clear();
  SelecaoString.clear();
}

void TfrmFindRegistro::CriaIndice(const QString &TIndice) {
  // Earlier indexes are dropped first, so calling this again with other fields does not meet an
  // existing "__principal".
  for (const QString &nome : cdsConsRegistro.IndexNames()) cdsConsRegistro.DeleteIndex(nome);
  cdsConsRegistro.AddIndex(QStringLiteral("__principal"), TIndice, data::IxPrimary | data::IxUnique);
  if (!cdsConsRegistro.Active()) CriaDataSet();
  cdsConsRegistro.SetIndexName(QStringLiteral("__principal"));
  vIndice = TIndice;
}

void TfrmFindRegistro::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  LstNomeCol.clear();
  for (int c = 0; c < cxdbgrdzynConsulta->Modelo()->columnCount(); ++c)
    LstNomeCol << cxdbgrdzynConsulta->Modelo()->NomeCampo(c);
  if (VAbrirOrdenada && cdsConsRegistro.Active() && cdsConsRegistro.FieldCount() > 0) {
    data::Field &primeiro = cdsConsRegistro.Fields(0);
    cdsConsRegistro.SetIndexFieldNames(primeiro.FieldName());
    if (!LstNomeCol.isEmpty()) primeiro.DisplayLabel = LstNomeCol[0] + QStringLiteral("[*]");
  }
  // Under multiple choice OK returns the ticked rows only: Enter taken as OK after a search
  // closed the window on the earlier ticks, the row found left out. There Enter closes nothing
  // and OK is pressed as the plain button it is; a single choice takes the row Enter is on.
  btnOk->setDefault(!SelecaoMultipla);
  btnNenhum->setVisible(SelecaoMultipla);
  btnMarcaTodos->setVisible(SelecaoMultipla);
  // Grid column 0 is the check column even when the dataset has no "Sel" field, so a single choice
  // hides it and starts on column 1.
  cxdbgrdzynConsulta->setColumnHidden(0, !SelecaoMultipla);
  if (cdsConsRegistro.Active()) cdsConsRegistro.First();
  cxdbgrdzynConsulta->VaiParaLinha(0, SelecaoMultipla ? 0 : 1);
  cxdbgrdzynConsulta->setFocus();
  // Comes after the column is hidden or shown, because hidden columns are left out of the width
  // sum.
  AjustaLarguras();
}

void TfrmFindRegistro::AjustaLarguras() {
  // Widths in characters of the grid's own font, as the callers give them (DisplayWidth), and a
  // check column as narrow as its caption; when they do not fit the window the last column gives
  // way, so that no horizontal scroll bar hides it, and it takes any width left over.
  if (layout()) layout()->activate();
  auto *g = cxdbgrdzynConsulta;
  const auto *m = g->Modelo();
  QHeaderView *cab = g->horizontalHeader();
  const QFontMetrics fm(g->font());
  const int margem = 2 * g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 4;
  int total = 0, ultima = -1;
  for (int c = 0; c < m->columnCount(); ++c) {
    if (g->isColumnHidden(c)) continue;
    data::Field *f = cdsConsRegistro.Active() ? cdsConsRegistro.FindField(m->NomeCampo(c)) : nullptr;
    if (c == 0 && m->NomeCampo(c) == u"Sel") {
      g->setColumnWidth(c, cab->sectionSizeHint(c));
    } else if (f && f->DisplayWidth > 0) {
      // With 10 characters, an average width of 7 and a margin of 8 this gives 78 pixels, or more
      // if the caption needs it.
      g->setColumnWidth(c, qMax(f->DisplayWidth * fm.averageCharWidth() + margem, cab->sectionSizeHint(c)));
    }
    total += g->columnWidth(c);
    ultima = c;
  }
  if (ultima < 0) return;
  // A visible scroll bar is already outside the viewport. While it is hidden its width is set
  // aside, so that its appearing later does not cover the last column.
  const int disponivel = g->viewport()->width() -
                         (g->verticalScrollBar()->isVisible() ? 0 : g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g));
  // Columns totalling 460 in 400 available pixels take 60 from the last one: 100 becomes 40. It
  // does not go below four average characters, even if the total then still exceeds the window.
  if (total > disponivel)
    g->setColumnWidth(ultima, qMax(g->columnWidth(ultima) - (total - disponivel), 4 * fm.averageCharWidth()));
  cab->setStretchLastSection(true);
}

void TfrmFindRegistro::keyPressEvent(QKeyEvent *event) {
  // Escape presses "&Nenhum" (the window's cancel button), which does not close the window.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // The button is visible only under multiple choice. In a single choice Escape is just
    // swallowed, since passing it to QDialog would reject the dialog.
    if (btnNenhum->isVisible()) btnNenhum->click();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// The walk leaves the cursor past the last record; Marca relies on MarcaRegistros to bring it back
// to the first.
std::vector<data::Bookmark> RegistrosVisiveis(data::ClientDataSet &Lista) {
  std::vector<data::Bookmark> r;
  r.reserve(size_t(Lista.RecordCount()));
  Lista.DisableControls();
  for (Lista.First(); !Lista.Eof(); Lista.Next()) r.push_back(Lista.GetBookmark());
  Lista.EnableControls();
  return r;
}

std::vector<data::Bookmark> RegistrosDaBusca(data::ClientDataSet &Lista, cxDBGridZyn::TcxDBGridZyn &Grade,
                                             const QString &Texto, QTimer &Atraso) {
  // Done before the test for an empty text, so a box just cleared also resets the grid's search.
  // The pending timer is stopped because its work is done here.
  if (Grade.TextoBusca() != Texto) {
    Atraso.stop();
    Grade.AplicaBusca(Texto);
  }
  std::vector<data::Bookmark> r;
  if (Texto.isEmpty()) return r;
  Lista.DisableControls();
  const auto retoma = qScopeGuard([&Lista] { Lista.EnableControls(); });
  for (int n : Grade.RegistrosFiltrados()) {
    // The grid counts records from 0 and the dataset from 1, so grid record 0 is record number 1.
    Lista.SetRecNo(n + 1);
    r.push_back(Lista.GetBookmark());
  }
  return r;
}

void MarcaRegistros(data::ClientDataSet &ds, const std::vector<data::Bookmark> &Registros, bool Valor) {
  data::Field &sel = ds.FieldByName(QStringLiteral("Sel"));
  ds.DisableControls();
  // Re-enables the controls even if an edit or post throws; records posted before that keep their
  // new value.
  const auto retoma = qScopeGuard([&ds] { ds.EnableControls(); });
  for (const data::Bookmark &b : Registros) {
    ds.GotoBookmark(b);
    ds.Edit();
    sel.SetAsBoolean(Valor);
    ds.Post();
  }
  ds.First();
}

void TfrmFindRegistro::Marca(bool valor) {
  data::ClientDataSet &ds = cdsConsRegistro;
  if (!ds.Active()) return;
  // Called even when the box is empty, for its effect of bringing the grid's search up to date;
  // the empty result is then replaced by the whole list.
  std::vector<data::Bookmark> registros = RegistrosDaBusca(ds, *cxdbgrdzynConsulta, edtBusca->text(), *atrasoBusca_);
  if (edtBusca->text().isEmpty()) {
    // "&Todos" goes from the last record to the first, "&Nenhum" from the first to the last.
    registros = RegistrosVisiveis(ds);
    if (valor) std::reverse(registros.begin(), registros.end());
  }
  MarcaRegistros(ds, registros, valor);
}

void MarcaSelecionados(data::ClientDataSet &ds, const QStringList &ListaCamposChave, QString &SelecaoString,
                       const QString &RegSelecionados) {
  // A text such as ",1.2,3.4," is kept in SelecaoString as "1.2,3.4", which a later "-1" repeats.
  // A text with no comma at either end is used but not remembered.
  QString texto = RegSelecionados == u"-1" ? SelecaoString : RegSelecionados;
  if (texto.isEmpty()) return;
  if (texto.startsWith(u',')) SelecaoString = texto = texto.mid(1);
  if (texto.endsWith(u',')) SelecaoString = texto = texto.chopped(1);
  QStringList entradas;
  for (QString e : texto.split(u',')) entradas << e.remove(u'"').trimmed();

  ds.FieldByName(QStringLiteral("Sel"));  // a list without it is refused before anything is read
  std::vector<data::Field *> chaves;
  for (const QString &nome : ListaCamposChave) chaves.push_back(&ds.FieldByName(nome));
  // The matching records are found first and marked afterwards (see MarcaRegistros).
  std::vector<data::Bookmark> registros;
  ds.DisableControls();
  const auto retoma = qScopeGuard([&ds] { ds.EnableControls(); });
  for (ds.First(); !ds.Eof(); ds.Next()) {
    for (const QString &entrada : entradas) {
      QStringList partes;
      for (QString p : entrada.split(u'.')) partes << p.remove(u'"').trimmed();
      // An entry is a record's key when it has one part for each key field: without key fields
      // no record is named (every one was marked), and "1.2" is not the record of key 1.
      bool igual = !chaves.empty() && size_t(partes.size()) == chaves.size();
      for (size_t j = 0; j < chaves.size() && igual; ++j) {
        // The dot separates key parts in an entry, so dots are taken out of the field's value: a
        // key shown as "1.234" is matched by "1234". Single quotes are dropped from the entry's
        // part, so 'A' matches A.
        QString valor = chaves[j]->AsString().remove(u'.');
        igual = int(j) < partes.size() && valor == QString(partes[int(j)]).remove(u'\'');
      }
      // An entry repeated in the text adds the same bookmark again, which merely sets the same
      // value twice.
      if (igual) registros.push_back(ds.GetBookmark());
    }
  }
  MarcaRegistros(ds, registros, true);
}

void TfrmFindRegistro::SelecionaRegistros(const QString &RegSelecionados) {
  MarcaSelecionados(cdsConsRegistro, ListaCamposChave, SelecaoString, RegSelecionados);
}

// Closes the list, so the caller must have read the chosen records before calling this.
void TfrmFindRegistro::FinalizaSelecao() {
  cdsConsRegistro.Close();
  LstNomeCol.clear();
  LstCampos.clear();
  LstCamposDetalhe.clear();
}

// Answers only whether the query yields a row; its content is not read. The exceptions thrown here
// pass through IncluiCondicaoInativo to whoever asked for the filter.
bool TfrmFindRegistro::TemLinha(const QString &sql) {
  if (Tecnologia == u"DATASNAP")
    throw data::DataError(QStringLiteral("Acesso remoto (DATASNAP) indisponível nesta instalação."));
  if (!ConexaoBusca) throw data::DataError(QStringLiteral("Conexão não atribuída."));
  auto st = ConexaoBusca->Prepare(sql);
  st->Execute();
  const bool tem = st->Fetch();
  if (tem) st->CloseCursor();
  return tem;
}

bool TfrmFindRegistro::VerificaTipoTelaManutencao() {
  // Answered before the connection is checked, so this mode needs none and its statements stay
  // unfiltered.
  if (Tecnologia == u"MOBILE") return false;
  if (Tecnologia == u"DATASNAP")
    throw data::DataError(QStringLiteral("Acesso remoto (DATASNAP) indisponível nesta instalação."));
  if (!ConexaoBusca) throw data::DataError(QStringLiteral("Conexão não atribuída."));
  auto st = ConexaoBusca->Prepare(SQLTipoTela(MenuAtual()));
  st->Execute();
  // A menu number with no row in GER_MENU counts as not being a maintenance screen.
  if (!st->Fetch()) return false;
  const bool manutencao = st->GetValue(0).toString() == u"M";
  st->CloseCursor();
  return manutencao;
}

// On a maintenance screen, "SELECT * FROM CLIENTES C" gains " WHERE
// (coalesce(C.INATIVO_CONSULTAS,'N') <> 'S') " if CLIENTES has the column; a null there reads as
// 'N', so the record stays. The screen kind is tested first, so other screens run no catalogue
// query.
QString TfrmFindRegistro::VerificaColunaInativo(const QString &pCommandText) {
  if (!VerificaTipoTelaManutencao()) return pCommandText;
  // A value set by the caller wins. Once filled it is kept, so a later change of ConexaoBusca to
  // another kind of database needs BancoDados cleared or set again.
  if (BancoDados.isEmpty() && ConexaoBusca) BancoDados = NomeDriver(ConexaoBusca->Kind());
  return IncluiCondicaoInativo(pCommandText, [this](const QString &tabela) {
    const QString sql = SQLColunaInativo(BancoDados, tabela);
    // A database kind without a catalogue statement gives an empty text, and the table is then
    // left without a condition and no query is run.
    return !sql.isEmpty() && TemLinha(sql);
  });
}

}  // namespace FindRegistro

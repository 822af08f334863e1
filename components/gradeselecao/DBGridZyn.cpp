/*
 * Shows a dataset through a chain of two models: the source model fonte_ reads the records, and
 * TModeloGrade lays the grid's own column list over it, so captions, order and widths can change
 * without touching the dataset. A second table view shares the model and selection to draw the
 * frozen columns. Clicks, header drags and keys change the column list or the dataset; most
 * changes to the list go through a model reset, after which the widths are applied again. Row
 * selection and the dataset's record number follow each other in both directions. The stored
 * layout is read after a first paint and saved after mouse releases.
 */
#include "components/gradeselecao/DBGridZyn.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "components/buscadirexp/BuscaDirExp.h"
#include "components/quadro/Frame.h"
#include "common/UVariaveis.h"
#include "core/layoutsgrade/LayoutsGrade.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/RecordWalk.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/Strings.h"
#include "platform/encoding/AnsiText.h"
#include "platform/os/WholeFile.h"

namespace DBGridZyn {

namespace {

// Appended to the caption of the column last sorted by Ordena. It lives inside the caption itself,
// so ColunasDoLayout has to take it out before a layout is stored.
const QString kMarcador = QStringLiteral("[*]");
const QColor kZebra(223, 239, 255);  // light blue of the even records

// Selects a message in Texto, which holds both languages. kGerado carries a %1 that the caller
// fills with the file name.
enum Mensagem { kTituloRotulo, kPromptRotulo, kSemArquivo, kGerado, kFalhou };

QString Maiusculas(const QString &s) { return runtime::AnsiUpperCase(s); }

}  // namespace

// The grid's columns over the dataset's model: one column per entry of the grid's list, in its
// order, reading the cell from the dataset column of the same field.
class TModeloGrade : public QAbstractTableModel {
 public:
  // Relays the source model's signals under this model's own indexes. Rows are the same in both
  // models, so row numbers pass through unchanged; columns are not, so a column number from the
  // source must not be relayed as it is.
  TModeloGrade(TDBGridZyn *grade, data::DataSetModel *fonte) : QAbstractTableModel(grade), grade_(grade), fonte_(fonte) {
    connect(fonte, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // The column map is rebuilt before endResetModel, so views that read again after the reset
    // find columns that match the new fields.
    connect(fonte, &QAbstractItemModel::modelReset, this, [this] {
      Remapeia();
      endResetModel();
    });
    connect(fonte, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int a, int b) { beginInsertRows({}, a, b); });
    connect(fonte, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(fonte, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int a, int b) { beginRemoveRows({}, a, b); });
    connect(fonte, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // The changed source columns may sit anywhere in the grid's order, so the whole width of the
    // changed rows is reported instead of translating them.
    connect(fonte, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &a, const QModelIndex &b) {
      if (!colunas.empty()) emit dataChanged(index(a.row(), 0), index(b.row(), int(colunas.size()) - 1));
    });
    Remapeia();
  }

  std::vector<TColuna> colunas;
  // Runs parallel to colunas: entry i belongs to column i, so code that reorders one list must
  // reorder the other in the same way.
  std::vector<int> fonteDa;  // dataset model column of each column, -1 when its field is missing

  data::ClientDataSet *DataSet() const { return fonte_->DataSet(); }

  // The columns follow the dataset's fields; while the same fields come back (a sort, a reopen)
  // the user's order, captions and widths stay.
  void Remapeia() {
    // Both name lists are compared sorted, so order alone is no difference. With fields A, B, C
    // and grid columns C, A, B the columns are kept and fonteDa becomes 2, 0, 1. A different set
    // of names rebuilds the list in dataset order with width 64.
    QStringList campos;
    for (int c = 0; c < fonte_->columnCount(); ++c) campos << DataSet()->Fields(fonte_->FieldIndex(c)).FieldName();
    QStringList atuais;
    for (const TColuna &c : colunas) atuais << c.FieldName;
    QStringList a = campos, b = atuais;
    a.sort();
    b.sort();
    // An empty field list does not clear the columns. They stay with their captions and widths,
    // mapped to -1, until fields are there again.
    if (a != b && !campos.isEmpty()) {
      colunas.clear();
      for (int c = 0; c < fonte_->columnCount(); ++c) {
        const data::Field &f = DataSet()->Fields(fonte_->FieldIndex(c));
        colunas.push_back({f.FieldName(), f.DisplayLabel.isEmpty() ? f.FieldName() : f.DisplayLabel, 64});
      }
    }
    fonteDa.assign(colunas.size(), -1);
    for (size_t i = 0; i < colunas.size(); ++i) fonteDa[i] = int(campos.indexOf(colunas[i].FieldName));
  }

  // Runs a change of the column list between the two reset calls. The modelReset that follows also
  // makes the grid apply the column widths again.
  void Reinicia(const std::function<void()> &muda) {
    beginResetModel();
    muda();
    endResetModel();
  }
  void TitulosMudaram() {
    if (!colunas.empty()) emit headerDataChanged(Qt::Horizontal, 0, int(colunas.size()) - 1);
  }

  int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : fonte_->rowCount(); }
  int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : int(colunas.size()); }
  bool canFetchMore(const QModelIndex &p) const override { return fonte_->canFetchMore(p); }
  void fetchMore(const QModelIndex &p) override { fonte_->fetchMore(p); }

  QVariant data(const QModelIndex &i, int role) const override {
    if (!i.isValid() || size_t(i.column()) >= colunas.size()) return {};
    if (role == Qt::BackgroundRole) {
      // FixedCols counts the record indicator, hence the minus one: with FixedCols 3, columns 0
      // and 1 get the button colour. This test comes first, so frozen cells show no zebra stripe.
      if (i.column() < grade_->FixedCols() - 1) return grade_->palette().color(QPalette::Button);
      // Even record numbers, counted from 1.
      if (grade_->Zebrar && i.row() % 2 == 1) return kZebra;
      return {};
    }
    // A column whose field is missing shows empty cells instead of another field's values.
    const int s = fonteDa[size_t(i.column())];
    if (s < 0) return {};
    return fonte_->data(fonte_->index(i.row(), s), role);
  }
  QVariant headerData(int secao, Qt::Orientation o, int role) const override {
    // Horizontal titles come from the grid's list because the user can rename them. Vertical
    // headers and the other roles are left to the source model.
    if (o == Qt::Horizontal && role == Qt::DisplayRole && size_t(secao) < colunas.size())
      return colunas[size_t(secao)].Caption;
    return fonte_->headerData(secao, o, role);
  }

 private:
  TDBGridZyn *grade_;
  data::DataSetModel *fonte_;
};

namespace {

// Draws the check column: a white cell with the image of its state 10 pixels in and 1 down.
class TDesenhoSelecao : public QStyledItemDelegate {
 public:
  // The column test comes in as a function because ColunaSelecao is private to the grid. It is
  // asked at each paint, so a later change of GridSelecao, images or column order takes effect
  // without a new delegate.
  TDesenhoSelecao(TDBGridZyn *grade, const std::function<bool(int)> &ehSelecao)
      : QStyledItemDelegate(grade), grade_(grade), ehSelecao_(ehSelecao) {}
  void paint(QPainter *p, const QStyleOptionViewItem &opcao, const QModelIndex &i) const override {
    if (!ehSelecao_(i.column())) {
      QStyledItemDelegate::paint(p, opcao, i);
      return;
    }
    // The fill covers zebra and selection colours. With no records the cell stays plain white.
    p->fillRect(opcao.rect, Qt::white);
    data::ClientDataSet *ds = grade_->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty()) return;
    const bool marcado = i.data(Qt::EditRole).toBool();
    p->drawPixmap(opcao.rect.topLeft() + QPoint(10, 1), grade_->ImageListSelecao[marcado ? 1 : 0]);
  }

 private:
  TDBGridZyn *grade_;
  std::function<bool(int)> ehSelecao_;
};

}  // namespace

// The source model must exist before modelo_, which connects to it; the members are declared in
// that order in the class. modelo_ is a Qt child of the grid, while fonte_ is owned by the
// unique_ptr.
TDBGridZyn::TDBGridZyn(QWidget *parent)
    : QTableView(parent), fonte_(std::make_unique<data::DataSetModel>()), modelo_(new TModeloGrade(this, fonte_.get())) {
  setModel(modelo_);
  setItemDelegate(new TDesenhoSelecao(this, [this](int c) { return ColunaSelecao(c); }));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  horizontalHeader()->setSectionsMovable(true);
  horizontalHeader()->setSectionsClickable(true);
  // Mouse events on a header reach its viewport, not the header object, so the filter goes on the
  // viewport. eventFilter uses it for right-clicks and for saving the layout.
  horizontalHeader()->viewport()->installEventFilter(this);
  verticalHeader()->setDefaultSectionSize(18);

  // The frozen columns: a second view over the same model and selection, laid over the left of
  // this one and scrolled with it vertically only.
  fixas_ = new QTableView(this);
  fixas_->setObjectName(QStringLiteral("fixas"));
  fixas_->setModel(modelo_);
  // Must come after setModel, which gives a view a selection model of its own. Sharing one keeps
  // the current row the same in the frozen and the scrolling part.
  fixas_->setSelectionModel(selectionModel());
  fixas_->setItemDelegate(itemDelegate());
  fixas_->setSelectionBehavior(QAbstractItemView::SelectRows);
  fixas_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Without focus here, keys keep going to the main grid, where keyPressEvent handles the Shift
  // shortcuts.
  fixas_->setFocusPolicy(Qt::NoFocus);
  fixas_->verticalHeader()->hide();
  fixas_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
  fixas_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  fixas_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fixas_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fixas_->setFrameShape(QFrame::NoFrame);
  fixas_->hide();
  // Keeps the frozen view above the grid's viewport; otherwise the scrolled cells would cover it.
  viewport()->stackUnder(fixas_);
  fixas_->horizontalHeader()->viewport()->installEventFilter(this);
  fixas_->viewport()->installEventFilter(this);
  // The two bars drive each other. This does not loop, because a scroll bar emits valueChanged
  // only when its value really changes.
  connect(fixas_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
  connect(verticalScrollBar(), &QAbstractSlider::valueChanged, fixas_->verticalScrollBar(), &QAbstractSlider::setValue);
  connect(fixas_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { TituloClicado(c); });
  connect(fixas_, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { CliqueCelula(i); });

  const UVariaveis::TVariaveis &v = UVariaveis::Variaveis();
  Tecnologia = v.Tecnologia;
  ConexaoServerClient = v.ConexaoSC;

  // Connected after setModel, so it runs once the view's own reset handling is done and the widths
  // from the list have the last word.
  connect(modelo_, &QAbstractItemModel::modelReset, this, [this] { AplicaLarguras(); });
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { TituloClicado(c); });
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int largura) {
    // Widths set by AplicaLarguras arrive here too. ajustando_ filters them out, so nao_ordena is
    // raised only by a resize that came from outside that method.
    if (ajustando_ || size_t(c) >= modelo_->colunas.size()) return;
    modelo_->colunas[size_t(c)].Width = largura;
    nao_ordena = true;
  });
  connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int de, int para) {
    // The list is the order: put the header back and move the column in the list instead.
    {
      // moveSection would emit sectionMoved again and re-enter this handler, hence the blocker.
      // With the header back in its natural order, a section's logical index equals its place in
      // colunas, which the other handlers rely on. Dragging title 0 to place 2 turns A, B, C into
      // B, C, A in the list.
      const QSignalBlocker b(horizontalHeader());
      horizontalHeader()->moveSection(para, de);
    }
    MoveColumn(de, para);
    nao_ordena = true;
  });
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { CliqueCelula(i); });
  // Follows the dataset's cursor and keeps the current column, or takes column 0 when there is
  // none. The row comparison ends the exchange with currentChanged, which moves the cursor the
  // other way.
  connect(fonte_.get(), &data::DataSetModel::CurrentRecordChanged, this, [this](int linha) {
    if (linha >= 0 && linha != currentIndex().row())
      setCurrentIndex(modelo_->index(linha, std::max(currentIndex().column(), 0)));
  });
}

TDBGridZyn::~TDBGridZyn() {
  // Detaches the view while both models still exist. The unique_ptr member fonte_ is destroyed
  // before the Qt base class deletes the child modelo_, which still points at it.
  setModel(nullptr);
}

void TDBGridZyn::SetDataSet(data::ClientDataSet *ds) { fonte_->SetDataSet(ds); }
data::ClientDataSet *TDBGridZyn::DataSet() const { return fonte_->DataSet(); }

int TDBGridZyn::ColumnCount() const { return int(modelo_->colunas.size()); }
// An index out of range throws std::out_of_range, as it does in SetCaption and SetWidth.
const TColuna &TDBGridZyn::Column(int i) const { return modelo_->colunas.at(size_t(i)); }

void TDBGridZyn::SetCaption(int i, const QString &caption) {
  modelo_->colunas.at(size_t(i)).Caption = caption;
  modelo_->TitulosMudaram();
}

// The list holds the width and the header only mirrors it, so the value is stored first and then
// applied to both views.
void TDBGridZyn::SetWidth(int i, int width) {
  modelo_->colunas.at(size_t(i)).Width = width;
  AplicaLarguras();
}

// A bad source index is ignored, while the target is clamped: with 4 columns, MoveColumn(1, 9)
// moves column 1 to place 3. AplicaLayout relies on this for stored positions past the end.
void TDBGridZyn::MoveColumn(int from, int to) {
  const int n = ColumnCount();
  if (from < 0 || from >= n) return;
  to = std::clamp(to, 0, n - 1);
  if (from == to) return;
  modelo_->Reinicia([&] {
    auto &c = modelo_->colunas;
    auto &f = modelo_->fonteDa;
    // Copied before the erase, which would invalidate a reference. The target counts in the list
    // after removal: moving 1 to 3 in A, B, C, D leaves A, C, D and then gives A, C, D, B.
    const TColuna coluna = c[size_t(from)];
    const int fonte = f[size_t(from)];
    c.erase(c.begin() + from);
    f.erase(f.begin() + from);
    c.insert(c.begin() + to, coluna);
    f.insert(f.begin() + to, fonte);
  });
}

// Gives null for an unbound or closed dataset, an index out of range or a field that is not found,
// so callers test the result instead of checking these cases themselves.
data::Field *TDBGridZyn::ColumnField(int i) const {
  data::ClientDataSet *ds = DataSet();
  if (!ds || !ds->Active() || i < 0 || i >= ColumnCount()) return nullptr;
  const QString &nome = Column(i).FieldName;
  return nome.isEmpty() ? nullptr : ds->FindField(nome);
}

// Values below 1 become 1, which means nothing is frozen. The main viewport is repainted because
// the model colours the frozen cells from this number. Nothing is stored here; the mouse handlers
// do the saving.
void TDBGridZyn::SetFixedCols(int n) {
  fFixedCols = std::max(n, 1);
  AtualizaFixas();
  viewport()->update();
}

// The flag is up while the sections are resized, so sectionResized does not take these widths for
// the user's. The frozen view is laid out afterwards from the same list.
void TDBGridZyn::AplicaLarguras() {
  ajustando_ = true;
  for (int i = 0; i < ColumnCount(); ++i) horizontalHeader()->resizeSection(i, Column(i).Width);
  ajustando_ = false;
  AtualizaFixas();
}

void TDBGridZyn::AtualizaFixas() {
  // fixas_ is set partway through the constructor, and resize or geometry calls that come earlier
  // must find nothing to do.
  if (!fixas_) return;
  // FixedCols 4 gives 3 frozen columns, or 2 when the grid has just 2.
  const int n = std::min(fFixedCols - 1, ColumnCount());
  if (n <= 0) {
    fixas_->hide();
    return;
  }
  int largura = 0;
  for (int c = 0; c < ColumnCount(); ++c) {
    // Hidden or shown is set for all columns on each call, since a reorder or a smaller count can
    // change which ones are frozen.
    fixas_->setColumnHidden(c, c >= n);
    if (c < n) {
      fixas_->setColumnWidth(c, Column(c).Width);
      largura += Column(c).Width;
    }
  }
  // Starts right of the row header and inside the frame, and is as wide as the frozen columns
  // together: widths 64 and 100 give 164. The height takes in the title row, so the frozen titles
  // cover the grid's own.
  fixas_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), largura,
                      viewport()->height() + horizontalHeader()->height());
  fixas_->show();
}

void TDBGridZyn::resizeEvent(QResizeEvent *e) {
  QTableView::resizeEvent(e);
  AtualizaFixas();
}

// The frozen view's place depends on the row header's width and the viewport's height, so it is
// laid out again after Qt recomputes them.
void TDBGridZyn::updateGeometries() {
  QTableView::updateGeometries();
  AtualizaFixas();
}

bool TDBGridZyn::CabecalhoDe(QObject *watched) const {
  return watched == horizontalHeader()->viewport() || (fixas_ && watched == fixas_->horizontalHeader()->viewport());
}

// The check column needs the option on, an unmarked image loaded and the field SEL, in upper or
// lower case. The painting, the click handling and the clearing of the caption all ask here, so
// they agree on which column it is.
bool TDBGridZyn::ColunaSelecao(int i) const {
  return GridSelecao && !ImageListSelecao[0].isNull() && i >= 0 && i < ColumnCount() &&
         Maiusculas(Column(i).FieldName) == u"SEL";
}

QString TDBGridZyn::NomeUnit() const {
  if (!NomeFormPai.isEmpty()) return NomeFormPai;
  // A grid that is its own window has no form around it to take a name from.
  if (window() == this) return {};
  // A frame is not looked into: a grid inside one has no form name (and keeps no layout), so
  // the grids of two frames of one window never share a stored layout.
  for (const QWidget *w = parentWidget(); w && w != window(); w = w->parentWidget())
    if (dynamic_cast<const Frame::TFrame *>(w)) return {};
  return window()->objectName();
}

QString TDBGridZyn::Texto(int qual) const {
  // Any value of Idioma other than 2 gives Portuguese.
  const bool es = Idioma == 2;
  switch (qual) {
    case kTituloRotulo: return es ? QStringLiteral("Rótulo de la Columna") : QStringLiteral("Rótulo da Coluna");
    case kPromptRotulo:
      return es ? QStringLiteral("Informe el Rótulo de la Columna") : QStringLiteral("Informe o Rótulo da Coluna");
    case kSemArquivo:
      return es ? QStringLiteral("Campo necesario no informado: [Directorio/Nombre del archivo de exportación]")
                : QStringLiteral("Campo requerido não informado: [Diretorio/Nome do arquivo de exportação]");
    case kGerado: return es ? QStringLiteral("Archivo Texto [%1] generado.") : QStringLiteral("Arquivo Texto [%1] gerado.");
    case kFalhou:
      return es ? QStringLiteral("¡No fue posible generar el archivo de exportación!")
                : QStringLiteral("Não foi possível gerar o arquivo de exportação!");
  }
  return {};
}

// --- sorting ---------------------------------------------------------------------------------

void TDBGridZyn::TituloClicado(int coluna) {
  // The click also arms or disarms bPvOrdenacaoAtiva. While it is armed, a right-button release on
  // a title sorts as well, in eventFilter; a click on SEL disarms it.
  if (!Ordenar || coluna < 0 || coluna >= ColumnCount()) return;
  bPvOrdenacaoAtiva = Column(coluna).FieldName != u"SEL";
  if (bPvOrdenacaoAtiva) Ordena(coluna);
}

// Builds the index field list from the fixed part, an optional helper field and the column. With
// CamposOrdenacaoFixa "SEL" and column NOME the result is "SEL;NOME_ORD" if NOME_ORD exists, else
// "SEL;_ORDEMLINHA;NOME" if _ORDEMLINHA exists, else "SEL;NOME".
void TDBGridZyn::Ordena(int coluna) {
  data::ClientDataSet *ds = DataSet();
  if (!ds || coluna < 0 || coluna >= ColumnCount()) return;
  QString lider = CamposOrdenacaoFixa;
  if (!runtime::Trim(lider).isEmpty() && ds->FindField(runtime::Trim(lider))) lider += u';';
  // The marker is taken off wherever it stands before one is added, so a second sort on the same
  // column does not give "[*][*]".
  for (TColuna &c : modelo_->colunas) {
    const qsizetype p = c.Caption.indexOf(kMarcador);
    if (p >= 0) c.Caption.remove(p, kMarcador.size());
  }
  data::Field *f = ColumnField(coluna);
  if (f && !f->IsCalculated()) {
    const QString nome = f->FieldName();
    if (ds->FindField(nome + QStringLiteral("_ORD")))
      ds->SetIndexFieldNames(lider + nome + QStringLiteral("_ORD"));
    else if (ds->FindField(QStringLiteral("_ORDEMLINHA")))
      ds->SetIndexFieldNames(lider + QStringLiteral("_ORDEMLINHA;") + nome);
    else
      ds->SetIndexFieldNames(lider + nome);
    // The index is still right after the sort, because Remapeia keeps the column order while the
    // fields stay the same.
    modelo_->colunas[size_t(coluna)].Caption += kMarcador;
  }
  // The captions were edited straight in the list, so the headers have to be told.
  modelo_->TitulosMudaram();
}

// --- check column ----------------------------------------------------------------------------

void TDBGridZyn::CliqueCelula(const QModelIndex &index) {
  data::ClientDataSet *ds = DataSet();
  if (!index.isValid() || !ColunaSelecao(index.column()) || !ds || !ds->Active() || ds->IsEmpty()) return;
  // Rows count from 0 and records from 1: a click on row 4 selects record 5. The cursor must be
  // there before Edit, since the field reads and writes the current record.
  ds->SetRecNo(index.row() + 1);
  ds->Edit();
  data::Field &sel = ds->FieldByName(QStringLiteral("SEL"));
  sel.SetAsBoolean(!sel.AsBoolean());
  ds->Post();
}

void TDBGridZyn::MarcaTodos(bool valor) {
  data::ClientDataSet *ds = DataSet();
  if (!GridSelecao || !ds || !ds->Active() || ds->IsEmpty()) return;
  // The walk moves the cursor, so the record number is kept and set again before the controls are
  // enabled.
  const int registro = ds->RecNo();
  ds->DisableControls();
  try {
    // SEL may lead the sort (CamposOrdenacaoFixa) or the filter, so a post can move the row.
    data::ForEachRecord(*ds, [&] {
      ds->Edit();
      ds->FieldByName(QStringLiteral("SEL")).SetAsBoolean(valor);
      ds->Post();
    });
    ds->SetRecNo(registro);
  } catch (...) {
    // Each DisableControls needs its EnableControls, so a failed post enables them again before
    // the exception goes on to the caller.
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
}

void TDBGridZyn::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
  QTableView::currentChanged(current, previous);
  data::ClientDataSet *ds = DataSet();
  // Moves the dataset to the selected row. The comparison skips the call when the cursor is
  // already there, as it is when the dataset itself started the change.
  if (current.isValid() && ds && ds->Active() && ds->RecNo() != current.row() + 1) ds->SetRecNo(current.row() + 1);
}

// --- layouts ---------------------------------------------------------------------------------

void TDBGridZyn::LeEstado() {
  if (!GravarEstado) return;
  // No remote server here to read through: the layout is read over SQLConnection when there is one
  // (whatever Tecnologia), else nothing is read.
  AplicaLayout(Layouts().LeColunas({Usuario, NomeUnit(), objectName()}), false);
  // Reached only when the read did not throw. It also stops paintEvent from reading again after a
  // form has called this method itself.
  estado_gravado = true;
}

void TDBGridZyn::AplicaLayout(const std::vector<LayoutsGrade::TColuna> &Colunas, bool SoDentro) {
  // The rows are applied one after another, each on the order the earlier ones left. For columns
  // A, B, C, the rows B at 0, C at 1 and A at 2 give B, A, C and then B, C, A, so their sequence
  // matters.
  const bool gradeDemanda = runtime::Trim(Maiusculas(objectName())) == u"GRIDDEMANDA";
  int fixos = 0;
  for (const LayoutsGrade::TColuna &l : Colunas) {
    // Moves do not change the number of columns, so the count holds for the whole inner loop.
    const int n = ColumnCount();
    for (int i = 0; i < n; ++i) {
      // Only the grid's side is upper-cased, so Campo must already be in upper case, as
      // ColunasDoLayout produces it. The loop goes on after a match: a column moved from 0 to 2 is
      // met again at 2, where MoveColumn finds nothing to do.
      if (Maiusculas(Column(i).FieldName) != l.Campo) continue;
      const bool demanda = gradeDemanda && l.Campo.contains(u"DEMANDA_");
      if (!runtime::Trim(l.Titulo).isEmpty() && !demanda) modelo_->colunas[size_t(i)].Caption = l.Titulo;
      modelo_->colunas[size_t(i)].Width = l.Largura;
      if (!SoDentro || l.Posicao < n) MoveColumn(i, l.Posicao);
    }
    if (l.Fixo) ++fixos;
  }
  // Captions and widths were written straight into the list, and if no column moved there was no
  // reset to show them.
  modelo_->TitulosMudaram();
  AplicaLarguras();
  // The extra one is the record indicator: 2 fixed rows give FixedCols 3. Without fixed rows the
  // present setting stays.
  if (fixos > 0) SetFixedCols(fixos + 1);
}

std::vector<LayoutsGrade::TColuna> TDBGridZyn::ColunasDoLayout() const {
  std::vector<LayoutsGrade::TColuna> colunas;
  bool fixo = fFixedCols > 1;
  for (int i = 0; i < ColumnCount(); ++i) {
    // Clears the flag from the first column that is not frozen, and it stays cleared. With
    // FixedCols 3, column 0 tests 3 < 2 and column 1 tests 3 < 3, so both are fixed; column 2
    // tests 3 < 4 and is not.
    if (fFixedCols < i + 2) fixo = false;
    QString titulo = Column(i).Caption;
    // Without this the sort marker would be stored and come back as part of the user's caption.
    titulo.remove(kMarcador);
    colunas.push_back({Maiusculas(Column(i).FieldName), i, Column(i).Width, fixo, titulo});
  }
  return colunas;
}

LayoutsGrade::TLayoutsGrade TDBGridZyn::Layouts() const {
  // Built anew at each call, so a connection, mode or proxy assigned after construction is the one
  // used.
  return LayoutsGrade::TLayoutsGrade(SQLConnection, Tecnologia, ConexaoServerClient);
}

bool TDBGridZyn::GravaEstado() {
  if (!GravarEstado) return false;
  // With a blank name the layout would have no form to belong to, so nothing is stored.
  if (runtime::Trim(Maiusculas(NomeUnit())).isEmpty()) return false;
  const LayoutsGrade::TChave chave(Usuario, NomeUnit(), objectName());

  const std::vector<LayoutsGrade::TColuna> colunas = ColunasDoLayout();
  // A grid without columns (no dataset yet) has no layout to store: the stored one stays.
  if (colunas.empty()) return false;
  // Delete and inserts in one transaction: a failure anywhere leaves the stored layout as it was.
  return Layouts().GravaColunas(chave, colunas);
}

// Works even with GravarEstado off. The columns on screen keep their present state, so a later
// GravaEstado stores them again.
void TDBGridZyn::ApagaEstado() {
  if (runtime::Trim(Maiusculas(NomeUnit())).isEmpty()) return;
  Layouts().RemoveColunas({Usuario, NomeUnit(), objectName()});
}

// --- titles and mouse ------------------------------------------------------------------------

void TDBGridZyn::PerguntaTitulo(int coluna) {
  if (coluna < 0 || coluna >= ColumnCount()) return;
  // The input box edits this copy; the column changes only when the box is confirmed.
  QString titulo = Column(coluna).Caption;
  if (dialogs::Current().InputQuery(Texto(kTituloRotulo), Texto(kPromptRotulo), titulo)) SetCaption(coluna, titulo);
}

bool TDBGridZyn::eventFilter(QObject *watched, QEvent *event) {
  // A release over the frozen cells goes to fixas_ and does not reach this grid's
  // mouseReleaseEvent, so saving is arranged here. The timer lets fixas_ handle the click first.
  if (fixas_ && watched == fixas_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    QTimer::singleShot(0, this, [this] {
      if (GravarEstado) GravaEstado();
    });
  }
  if (CabecalhoDe(watched) && event->type() == QEvent::MouseButtonRelease) {
    auto *m = static_cast<QMouseEvent *>(event);
    if (m->button() == Qt::RightButton) {
      // CabecalhoDe accepts header viewports only, so the parent is a QHeaderView and the cast
      // holds.
      auto *cabecalho = static_cast<QHeaderView *>(watched->parent());
      const int coluna = cabecalho->logicalIndexAt(m->position().toPoint());
      if (coluna >= 0) {
        // Ctrl with the right button freezes up to and including the clicked column: on column 2,
        // SetFixedCols(4) freezes columns 0 to 2. Without Ctrl the caption is asked for.
        if (m->modifiers() & Qt::ControlModifier) SetFixedCols(coluna + 2);
        else PerguntaTitulo(coluna);
      }
      nao_ordena = true;
      // Armed sorting follows every release on a title, this button's too.
      if (coluna >= 0 && Ordenar && bPvOrdenacaoAtiva) Ordena(coluna);
      if (GravarEstado) GravaEstado();
      // The release is consumed, so neither the header nor the deferred save below sees it; the
      // layout was already saved above.
      return true;
    }
    // The header sorts, moves or resizes on this release; save once it has.
    QTimer::singleShot(0, this, [this] {
      if (GravarEstado) GravaEstado();
    });
  }
  return QTableView::eventFilter(watched, event);
}

void TDBGridZyn::mouseReleaseEvent(QMouseEvent *e) {
  // The base class goes first, because it emits the click that CliqueCelula acts on.
  QTableView::mouseReleaseEvent(e);
  if (GravarEstado) GravaEstado();
}

void TDBGridZyn::keyPressEvent(QKeyEvent *e) {
  QTableView::keyPressEvent(e);
  if (e->key() == Qt::Key_Shift) fTeclaShiftPressionada = true;
  // Shift counts if either the tracked key state or the event's own modifiers report it.
  if (!fTeclaShiftPressionada && !(e->modifiers() & Qt::ShiftModifier)) return;
  if (e->key() == Qt::Key_R) ApagaEstado();
  else if (e->key() == Qt::Key_E) ExportToTxt();
}

void TDBGridZyn::keyReleaseEvent(QKeyEvent *e) {
  QTableView::keyReleaseEvent(e);
  if (e->key() == Qt::Key_Shift) fTeclaShiftPressionada = false;
}

// Work that would change the model during a paint is queued instead. Clearing the check column's
// caption is tested for non-empty text first, so it happens once and does not bring on endless
// repaints.
void TDBGridZyn::paintEvent(QPaintEvent *e) {
  // The check column shows images, never a title.
  for (int i = 0; i < ColumnCount(); ++i)
    if (ColunaSelecao(i) && !Column(i).Caption.isEmpty()) SetCaption(i, QString());
  // The layout is read once a name is known; never from inside a paint (it reorders the columns).
  if (GravarEstado && !estado_gravado && !lendo_ && !NomeUnit().isEmpty()) {
    // Paints that come before the timer fires find this set and queue no second read.
    lendo_ = true;
    QTimer::singleShot(0, this, [this] {
      lendo_ = false;
      // The form may have called LeEstado between the paint and this timer.
      if (estado_gravado) return;
      try {
        LeEstado();
      } catch (...) {
        estado_gravado = true;  // a failed read is not tried on every paint
        dialogs::HandleException(std::current_exception());
      }
    });
  }
  QTableView::paintEvent(e);
}

// --- text export -----------------------------------------------------------------------------

namespace {

// The file is read by spreadsheets, which split on ";": a value holding one, a quote or a line
// break goes in quotes (inner quotes doubled) and reads back whole; dropping the ";" changed it.
QString CampoCSV(const QString &Valor) {
  if (!Valor.contains(u';') && !Valor.contains(u'"') && !Valor.contains(u'\r') && !Valor.contains(u'\n'))
    return Valor;
  // The value a;"b" becomes "a;""b""" in the file.
  return QStringLiteral("\"") + QString(Valor).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
         QStringLiteral("\"");
}

}  // namespace

void TDBGridZyn::ExportToTxt() {
  data::ClientDataSet *ds = DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return;
  QString arquivo;
  {
    // The dialog lives in its own block, so it is gone before the export starts; the file name is
    // copied out first.
    BuscaDirExp::TBuscaDirExp escolha(this);
    escolha.resize(escolha.width(), 150);
    escolha.bPbForcarCSV = true;
    escolha.iPbIdioma = Idioma;
    if (escolha.exec() != QDialog::Accepted) return;
    arquivo = escolha.edtArquivo->text();
  }
  if (arquivo.isEmpty()) {
    dialogs::Current().Show(dialogs::Kind::Warning, Texto(kSemArquivo), dialogs::Button::Ok);
    return;
  }

  QApplication::setOverrideCursor(Qt::WaitCursor);
  // isHidden tells whether the grid itself was hidden, whatever its parent's state, so a grid
  // hidden by its form stays hidden afterwards.
  const bool escondida = isHidden();
  const int registro = ds->RecNo();
  bool ok = false;
  try {
    // The loop moves the dataset's own cursor through all records; hidden, the grid does not paint
    // those steps.
    setVisible(false);
    QStringList titulos;
    for (int i = 0; i < ColumnCount(); ++i) titulos << CampoCSV(Column(i).Caption);
    QString saida = titulos.join(u';') + QStringLiteral("\r\n");
    ds->First();
    while (!ds->Eof()) {
      QStringList valores;
      for (int i = 0; i < ColumnCount(); ++i) {
        data::Field *f = ColumnField(i);
        // A missing field or a null still adds an empty value, so the number of separators matches
        // the title line.
        if (!f || f->IsNull()) valores << QString();
        else if (GridSelecao && Maiusculas(Column(i).FieldName) == u"SEL")
          valores << (f->AsBoolean() ? QStringLiteral("X") : QString());
        else
          valores << CampoCSV(f->AsString());
      }
      saida += valores.join(u';') + QStringLiteral("\r\n");
      ds->Next();
    }
    // Written beside the target and renamed over it at the end: a failure leaves no half file.
    ok = os::WriteWholeFile(arquivo, encoding::ToWindows1252(saida));
  } catch (const runtime::Exception &) {
    // The exception ends here so that visibility, record and mouse cursor are restored below
    // before the error message appears.
    ok = false;
  }
  setHidden(escondida);
  // Returns to the record that was current before the loop, unless the dataset was closed or had
  // no record number.
  if (ds->Active() && registro > 0) ds->SetRecNo(registro);
  QApplication::restoreOverrideCursor();
  if (ok)
    dialogs::Current().Show(dialogs::Kind::Information, Texto(kGerado).arg(arquivo), dialogs::Button::Ok);
  else
    dialogs::Current().Show(dialogs::Kind::Error, Texto(kFalhou), dialogs::Button::Ok);
}

}  // namespace DBGridZyn

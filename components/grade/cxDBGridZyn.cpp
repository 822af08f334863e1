#include "components/grade/cxDBGridZyn.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTableWidget>
#include <QTimer>
#include <array>

#include "common/UVariaveis.h"
#include "components/quadro/Frame.h"
#include "components/grade/LayoutGrade.h"
#include "components/grade/PartesGrade.h"
#include "core/layoutsgrade/LayoutsGrade.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"
#include "platform/encoding/AnsiText.h"

namespace cxDBGridZyn {

namespace {

using graphics::TColor;

enum { kRestaura, kGrava, kRestauraPadrao, kLimpa };

const QString kInicioLayout = QStringLiteral("<LAYOUT-GRADE>");
const QString kFimLayout = QStringLiteral("</LAYOUT-GRADE>");

QString Texto(const QByteArray &valor) { return encoding::DecodeAnsiOrUtf8(valor); }

}  // namespace

// Qt's own delegate, which also measures the cells when a column is sized to its content. Laying
// out the text of each sampled cell is what that costs, so during one such measure a plain cell
// (one text in the view's font, no check box, icon or wrapping) takes the size already found for
// a cell of the same shape: the same text, or the same text with other digits, where the font
// gives every digit one width and kerns none against the characters beside it.
class TDelegadoGrade final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void IniciaMedida() { medindo_ = true; }
  void EncerraMedida() {
    medindo_ = false;
    formas_.clear();
  }

  // QStyledItemDelegate::sizeHint, the style's measure kept per shape while measuring.
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    if (!medindo_) return QStyledItemDelegate::sizeHint(option, index);
    // Of what the delegate reads, what tells a plain cell: a shown text and nothing else. Such a
    // cell's style option is the view's with that text, so the text alone finds its shape.
    std::array<QModelRoleData, 5> papeis{{QModelRoleData(Qt::SizeHintRole), QModelRoleData(Qt::FontRole),
                                          QModelRoleData(Qt::CheckStateRole), QModelRoleData(Qt::DecorationRole),
                                          QModelRoleData(Qt::DisplayRole)}};
    index.multiData(papeis);
    if (papeis[0].data().isValid()) return qvariant_cast<QSize>(papeis[0].data());
    const auto nulo = [](const QVariant &v) { return !v.isValid() || v.isNull(); };
    const bool simples = (option.features & ~QStyleOptionViewItem::Alternate) == QStyleOptionViewItem::None &&
                         nulo(papeis[1].data()) && nulo(papeis[2].data()) && nulo(papeis[3].data()) &&
                         !nulo(papeis[4].data());
    QString forma;
    if (simples) {
      forma = Forma(displayText(papeis[4].data(), option.locale), option.font);
      const auto it = formas_.constFind(forma);
      if (it != formas_.cend()) return *it;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *w = option.widget;
    const QStyle *estilo = w ? w->style() : QApplication::style();
    const QSize tamanho = estilo->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), w);
    if (simples) formas_.insert(forma, tamanho);
    return tamanho;
  }

 private:
  // The text with each digit that can stand for any other written as '0'.
  QString Forma(const QString &texto, const QFont &fonte) const {
    if (!fonteLida_ || !(fonte == fonte_)) {
      fonteLida_ = true;
      fonte_ = fonte;
      vizinhos_.fill(0);
      const QFontMetricsF fm(fonte);
      avancoDigito_ = fm.horizontalAdvance(QStringLiteral("0"));
      digitosIguais_ = true;
      for (char16_t d = u'1'; d <= u'9' && digitosIguais_; ++d)
        digitosIguais_ = fm.horizontalAdvance(QString(QChar(d))) == avancoDigito_;
      // A line's width takes in the ink its last character draws past its advance: a font whose
      // digits overhang by different amounts (C059's 4, say) sizes "10" and "14" apart.
      finalIgual_ = digitosIguais_;
      const qreal final0 = LarguraFinal(u'0');
      for (char16_t d = u'1'; d <= u'9' && finalIgual_; ++d) finalIgual_ = LarguraFinal(d) == final0;
    }
    if (!digitosIguais_) return texto;
    QString forma = texto;
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
      const char16_t c = texto[i].unicode();
      if (c <= u'0' || c > u'9') continue;
      if (i + 1 == n && !finalIgual_) continue;
      if ((i > 0 && !Vizinho(texto[i - 1])) || (i + 1 < n && !Vizinho(texto[i + 1]))) continue;
      forma[i] = u'0';
    }
    return forma;
  }
  // The width of a line holding the digit alone, as the style lays a cell's text out: its advance
  // and whatever the glyph draws past it.
  qreal LarguraFinal(char16_t digito) const {
    QTextLayout l(QString(QChar(digito)), fonte_);
    l.beginLayout();
    QTextLine linha = l.createLine();
    linha.setLineWidth(1e6);
    l.endLayout();
    return linha.naturalTextWidth();
  }
  // Whether the font kerns no digit against c, on either side (asked once per character).
  bool Vizinho(QChar c) const {
    const char16_t u = c.unicode();
    if (u < 0x20 || u >= 0x7F) return false;
    signed char &v = vizinhos_[u];
    if (!v) {
      const QFontMetricsF fm(fonte_);
      const qreal par = fm.horizontalAdvance(QString(c)) + avancoDigito_;
      bool livre = true;
      for (char16_t d = u'0'; d <= u'9' && livre; ++d) {
        const QChar antes[2] = {c, QChar(d)}, depois[2] = {QChar(d), c};
        livre = fm.horizontalAdvance(QString(antes, 2)) == par && fm.horizontalAdvance(QString(depois, 2)) == par;
      }
      v = livre ? 1 : -1;
    }
    return v > 0;
  }

  bool medindo_ = false;
  mutable QHash<QString, QSize> formas_;  // this measure's sizes per shape
  // What the font does with digits: found for the first font measured, again when it changes.
  mutable bool fonteLida_ = false;
  mutable QFont fonte_;
  mutable qreal avancoDigito_ = 0;
  mutable bool digitosIguais_ = false;
  mutable bool finalIgual_ = false;  // every digit ends a line at the same width
  mutable std::array<signed char, 0x80> vizinhos_{};  // per ASCII character: 0 not asked, 1 free, -1 kerns
};

TcxDBGridZyn::TcxDBGridZyn(QWidget *parent)
    : QTableView(parent), modelo_(new TModeloDataSet(this)), visao_(new TVisaoGrade(modelo_, this)),
      delegado_(new TDelegadoGrade(this)), janela_(new TJanelaGrade(visao_, this)),
      barra_(new QScrollBar(Qt::Vertical, verticalScrollBar()->parentWidget())), caixa_(new TCaixaAgrupamento(this)),
      rodape_(new TRodapeGrade(this)), barraFiltro_(new TBarraFiltro(this)) {
  setModel(janela_);
  setItemDelegate(delegado_);
  // The scroll bar over the window: it lies on the table's own one, takes its place and looks,
  // and counts the rows of the view.
  barra_->hide();
  verticalScrollBar()->installEventFilter(this);
  connect(barra_, &QScrollBar::valueChanged, this, &TcxDBGridZyn::RolaPara);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TcxDBGridZyn::AcompanhaRolagem);
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TcxDBGridZyn::AtualizaBarra);
  // Rows of the view that come or go before the window change none of the table's rows: the bar
  // still tells them.
  for (auto sinal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
    connect(janela_, sinal, this, &TcxDBGridZyn::AtualizaBarra);
    connect(visao_, sinal, this, &TcxDBGridZyn::AtualizaBarra);
  }
  // The cursor's row of the view while the window has left it: it moves with its record as rows
  // come and go before it, as Qt's current index does inside the window.
  connect(visao_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex &, int a, int b) {
    if (!currentIndex().isValid() && atual_ >= a) atual_ += b - a + 1;
  });
  connect(visao_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int a, int b) {
    if (currentIndex().isValid() || atual_ < a) return;
    const int n = b - a + 1, resto = visao_->rowCount() - n;
    // Its own row gone, the cursor goes on to the next one (the last one), as Qt's would.
    atual_ = atual_ > b ? atual_ - n : std::min(a, resto - 1);
  });
  // The window dropping rows to keep its size may drop the cursor's: Qt would move it to another
  // record; it stays where it was, as when the window moves.
  connect(janela_, &TJanelaGrade::Completando, this, [this] {
    linhaCompletando_ = LinhaAtual();
    if (currentIndex().isValid()) atualSelecionada_ = selectionModel()->isRowSelected(currentIndex().row(), {});
    movendoAntes_ = movendo_;
    movendo_ = true;
  });
  connect(janela_, &TJanelaGrade::Completada, this, [this] {
    if (LinhaAtual() != linhaCompletando_ || currentIndex().isValid() != (janela_->NaJanela(linhaCompletando_) >= 0))
      RepoeAtual(linhaCompletando_);
    movendo_ = movendoAntes_;
  });
  caixa_->hide();
  rodape_->hide();
  barraFiltro_->hide();
  PerguntaFiltro = [](TcxDBGridZyn &g, TFiltroColuna &f) { return g.PerguntaFiltroPadrao(f); };
  // The view's own changes (grouping, expanding, filtering) keep the columns as the user left
  // them; new data from the dataset lays them out again below.
  connect(modelo_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { fonteReiniciando_ = true; });
  connect(visao_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    estadoCabecalho_ = horizontalHeader()->saveState();
    reiniciando_ = true;
    atual_ = -1;  // as Qt's current index: the cursor comes back on the dataset's record, if shown
  });
  connect(visao_, &QAbstractItemModel::modelReset, this, [this] {
    reiniciando_ = false;
    if (!fonteReiniciando_ && !estadoCabecalho_.isEmpty()) {
      const QScopedValueRollback<bool> semOrdenar(visao_->IgnoraOrdenacao, true);
      horizontalHeader()->restoreState(estadoCabecalho_);
    }
    AtualizaDetalhes();
    SincronizaCursor();
    updateGeometries();
    AtualizaBarra();
    rodape_->update();
    caixa_->update();
    barraFiltro_->update();
  });
  connect(visao_, &TVisaoGrade::SumariosMudaram, this, [this] { updateGeometries(); });
  // The footer's sums follow every change of the records.
  for (auto sinal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(visao_, sinal, rodape_, qOverload<>(&QWidget::update));
  connect(visao_, &QAbstractItemModel::dataChanged, rodape_, qOverload<>(&QWidget::update));
  horizontalHeader()->viewport()->installEventFilter(this);
  horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
    const int c = horizontalHeader()->logicalIndexAt(p);
    if (FiltroColunas && c >= 0) MenuFiltro(c)->popup(horizontalHeader()->mapToGlobal(p));
  });
  connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int secao) {
    const int linha = janela_->DaVisao(secao);
    if (visao_->DataSetDetalhe() && visao_->TipoLinha(linha) == TVisaoGrade::Registro)
      visao_->SetExpandido(linha, !visao_->Expandido(linha));
  });
  connect(horizontalHeader(), &QHeaderView::sectionResized, rodape_, qOverload<>(&QWidget::update));
  connect(horizontalHeader(), &QHeaderView::sectionMoved, rodape_, qOverload<>(&QWidget::update));
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, rodape_, qOverload<>(&QWidget::update));
  Tecnologia = UVariaveis::Variaveis().Tecnologia;
  // Browsing only: no editing, inserting or deleting; one whole record selected at a time.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setWordWrap(false);
  horizontalHeader()->setSectionsMovable(true);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  setSortingEnabled(true);
  // The record indicator: a narrow fixed column marking the current record.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setMinimumWidth(14);
  verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  setAlternatingRowColors(true);
  connect(modelo_, &QAbstractItemModel::modelReset, this, [this] {
    fonteReiniciando_ = false;
    if (!aplicandoLayout_ && !layoutVigente_.isEmpty() && modelo_->columnCount() > 0) {
      // The layout again, on the same fields or on another statement's: a field it was not made
      // with (a query file's own columns) is shown after its columns, not hidden with the ones the
      // user took out. Hidden, another file's result came up with no column, or without those the
      // two files do not share, in the grid and in its exports.
      AplicaLayout(layoutVigente_, false);
      MostraCamposNovos();
    }
    SincronizaCursor();
  });
  SetarVariaveisPadrao();
  AjustaZebra(false);
}

TcxDBGridZyn::~TcxDBGridZyn() { modelo_->SetDataSet(nullptr); }

void TcxDBGridZyn::SetDataSet(data::ClientDataSet *ds) {
  if (ds != modelo_->DataSet()) {
    // A sort by a column was the user's look at the rows shown: the dataset gets its own order
    // back, and the header no longer shows one.
    modelo_->DesfazOrdem();
    const QScopedValueRollback<bool> semOrdenar(visao_->IgnoraOrdenacao, true);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  }
  modelo_->SetDataSet(ds);
  SincronizaCursor();
}

void TcxDBGridZyn::AjustaTamanhoConteudo() {
  // Qt samples the rows around the ones shown: the window holds them on either side.
  if (janela_->Parcial()) {
    const int topo = janela_->DaVisao(verticalScrollBar()->value());
    MoveJanela(topo - (janela_->rowCount() - LinhasVisiveis()) / 2, topo);
  }
  resizeColumnsToContents();
}

int TcxDBGridZyn::sizeHintForColumn(int column) const {
  delegado_->IniciaMedida();
  const auto encerra = qScopeGuard([this] { delegado_->EncerraMedida(); });
  return QTableView::sizeHintForColumn(column);
}

// --- search ---------------------------------------------------------------------------------

void TcxDBGridZyn::HabilitaBusca(bool habilita) {
  busca_ = habilita;
  visao_->SetBusca(busca_, textoBusca_);
}

void TcxDBGridZyn::AplicaBusca(const QString &texto) {
  textoBusca_ = texto;
  visao_->SetBusca(busca_, texto);
  // As the grid's find panel does: a current record that the search hides gives way to the first
  // record shown, so that OK takes a row the user sees (it took the hidden one before).
  data::ClientDataSet *ds = DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return;
  const std::vector<int> visiveis = RegistrosFiltrados();
  if (LinhaDoRegistro(ds->RecNo() - 1) < 0 && !visiveis.empty()) ds->SetRecNo(visiveis.front() + 1);
  SincronizaCursor();
}

std::vector<int> TcxDBGridZyn::RegistrosFiltrados() const { return visao_->RegistrosVisiveis(); }

int TcxDBGridZyn::RegistroDaLinha(int linha) const { return visao_->RegistroDaLinha(linha); }

int TcxDBGridZyn::LinhaDoRegistro(int registro) const { return visao_->LinhaDoRegistro(registro); }

QScrollBar *TcxDBGridZyn::BarraVertical() const { return janela_->Parcial() ? barra_ : verticalScrollBar(); }

int TcxDBGridZyn::LinhaAtual() const {
  return currentIndex().isValid() ? janela_->DaVisao(currentIndex().row()) : atual_;
}

void TcxDBGridZyn::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
  // Rows leaving the window take Qt's current index with them: the cursor stays where it was.
  // The row of the view is read first: Qt then scrolls to it, which may move the window.
  const bool movendo = movendo_;
  const int linha = janela_->DaVisao(current.row());
  if (!movendo) {
    atual_ = linha;
    if (current.isValid()) colunaAtual_ = current.column();
  }
  QTableView::currentChanged(current, previous);
  if (movendo) return;
  data::ClientDataSet *ds = DataSet();
  if (!ds || !ds->Active() || !current.isValid()) return;
  const int registro = RegistroDaLinha(linha);
  if (registro >= 0 && registro + 1 != ds->RecNo()) ds->SetRecNo(registro + 1);
}

void TcxDBGridZyn::SincronizaCursor() {
  data::ClientDataSet *ds = DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty() || model()->columnCount() == 0) return;
  const int linha = LinhaDoRegistro(ds->RecNo() - 1);
  VaiParaLinha(linha);
}

void TcxDBGridZyn::VaiParaLinha(int linha, int coluna) {
  if (linha < 0 || linha >= visao_->rowCount()) return;
  const int l = janela_->NaJanela(linha);
  if (l < 0 || PertoDaBorda(l, LinhasVisiveis() + 2)) MoveJanela(linha - janela_->rowCount() / 2);
  // Scrolling to the row, the table may reach an end of the window: that is no scrollToTop() or
  // scrollToBottom(), the window only comes around the rows shown.
  const QScopedValueRollback<bool> rolando(rolandoParaLinha_, true);
  setCurrentIndex(model()->index(janela_->NaJanela(linha), coluna));
  // Put back on its row while the window moved, the cursor did not change: it is brought in view.
  scrollTo(currentIndex());
}

// --- the window -------------------------------------------------------------------------------

int TcxDBGridZyn::LinhasVisiveis() const {
  return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
}

bool TcxDBGridZyn::PertoDaBorda(int l, int folga) const {
  if (!janela_->Parcial()) return false;
  return (l < folga && janela_->Inicio() > 0) ||
         (janela_->rowCount() - 1 - l < folga && janela_->Inicio() + janela_->rowCount() < janela_->Total());
}

void TcxDBGridZyn::MoveJanela(int inicio, int topo) {
  if (!janela_->Parcial()) return;
  QScrollBar *v = verticalScrollBar();
  if (topo < 0) topo = janela_->DaVisao(v->value());
  const int linhaAtual = LinhaAtual();
  // A record the user unselected (Ctrl+click) comes back unselected.
  if (currentIndex().isValid()) atualSelecionada_ = selectionModel()->isRowSelected(currentIndex().row(), {});
  {
    const QScopedValueRollback<bool> movendo(movendo_, true);
    janela_->Move(inicio);
    RepoeAtual(linhaAtual);
    // The same row of the view at the top; the rows came and went under an offset that stayed.
    const int valor = std::clamp(topo - janela_->Inicio(), 0, v->maximum());
    v->setValue(valor);
    if (valor == v->maximum() && valor > 0)
      verticalHeader()->setOffsetToLastSection();
    else
      verticalHeader()->setOffsetToSectionPosition(valor);
  }
  if (visao_->DataSetDetalhe()) AtualizaDetalhes(true);
  AtualizaBarra();
  viewport()->update();
}

void TcxDBGridZyn::RepoeAtual(int linha) {
  const int coluna = std::clamp(colunaAtual_, 0, std::max(0, model()->columnCount() - 1));
  atual_ = linha;
  selectionModel()->clearSelection();
  if (const int l = janela_->NaJanela(linha); l >= 0)
    selectionModel()->setCurrentIndex(model()->index(l, coluna), atualSelecionada_ ? QItemSelectionModel::Select | QItemSelectionModel::Rows
                                                                                  : QItemSelectionModel::NoUpdate);
  else
    selectionModel()->clearCurrentIndex();
}

void TcxDBGridZyn::AcompanhaRolagem() {
  if (movendo_) return;
  if (janela_->Parcial()) {
    // Scrolling by steps never reaches an end of a window that can still move (the window moves
    // first): an end reached in one go is scrollToTop() or scrollToBottom(), the view's own end.
    const int valor = verticalScrollBar()->value();
    const bool fim = valor == verticalScrollBar()->maximum() && valor > 0 && PertoDaBorda(janela_->rowCount() - 1, 1);
    const bool inicio = valor == 0 && PertoDaBorda(0, 1);
    if ((fim || inicio) && !ajustandoGeometria_ && !reiniciando_ && !janela_->Mudando() && !rolandoParaLinha_)
      MoveJanela(fim ? janela_->Total() : 0, fim ? janela_->Total() : 0);
    else
      Recentra();
  }
  AtualizaBarra();
}

void TcxDBGridZyn::Recentra() {
  if (movendo_ || !janela_->Parcial()) return;
  const int n = janela_->rowCount(), visiveis = LinhasVisiveis();
  const int valor = verticalScrollBar()->value();
  const int folga = std::max(1, (n - visiveis) / 4);
  if (!PertoDaBorda(valor, folga) && !PertoDaBorda(std::min(n - 1, valor + visiveis), folga)) return;
  // Not from inside Qt's own layout of the rows, a reset or a change of the rows: right after it.
  if (ajustandoGeometria_ || reiniciando_ || janela_->Mudando())
    QMetaObject::invokeMethod(this, [this] { Recentra(); }, Qt::QueuedConnection);
  else
    MoveJanela(janela_->DaVisao(valor) - (n - visiveis) / 2);
}

void TcxDBGridZyn::RolaPara(int topo) {
  if (movendo_ || !janela_->Parcial()) return;
  const int n = janela_->rowCount(), visiveis = LinhasVisiveis();
  const int l = topo - janela_->Inicio();
  const int folga = std::max(1, (n - visiveis) / 4);
  if (l < 0 || l >= n || PertoDaBorda(l, folga) || PertoDaBorda(std::min(n - 1, l + visiveis), folga))
    MoveJanela(topo - (n - visiveis) / 2, topo);
  else
    verticalScrollBar()->setValue(l);
}

void TcxDBGridZyn::AtualizaBarra() {
  QScrollBar *v = verticalScrollBar();
  const bool parcial = janela_->Parcial();
  barra_->setVisible(parcial && !v->isHidden());
  if (!parcial) return;
  barra_->setGeometry(v->geometry());
  barra_->raise();
  const QSignalBlocker bloqueio(barra_);
  barra_->setRange(0, janela_->Total() - janela_->rowCount() + v->maximum());
  barra_->setPageStep(v->pageStep());
  barra_->setSingleStep(v->singleStep());
  barra_->setValue(janela_->Inicio() + v->value());
}

void TcxDBGridZyn::scrollTo(const QModelIndex &index, ScrollHint hint) {
  if (!movendo_) QTableView::scrollTo(index, hint);
}

QModelIndex TcxDBGridZyn::moveCursor(CursorAction acao, Qt::KeyboardModifiers modificadores) {
  if (janela_->Parcial()) {
    // Qt moves inside the window: the window goes first where the cursor is going.
    int alvo = LinhaAtual();
    // No cursor at all (its record hidden): Qt takes the first row whatever the key, the view's.
    if (alvo < 0) {
      MoveJanela(0, 0);
      return QTableView::moveCursor(acao, modificadores);
    }
    if ((acao == MoveHome || acao == MoveEnd) && (modificadores & Qt::ControlModifier))
      alvo = acao == MoveHome ? 0 : janela_->Total() - 1;
    if (const int l = janela_->NaJanela(alvo); l < 0 || PertoDaBorda(l, LinhasVisiveis() + 2))
      MoveJanela(alvo - janela_->rowCount() / 2);
    // Going to the first or the last row from a cursor the window left behind: Qt, with no
    // current index, would start from the window's top; the first or last shown column, as Qt.
    if (!currentIndex().isValid() && janela_->NaJanela(alvo) >= 0 &&
        (acao == MoveHome || acao == MoveEnd)) {
      const QHeaderView *h = horizontalHeader();
      for (int i = 0; i < h->count(); ++i) {
        const int c = h->logicalIndex(acao == MoveHome ? i : h->count() - 1 - i);
        if (!h->isSectionHidden(c)) return model()->index(janela_->NaJanela(alvo), c);
      }
    }
  }
  return QTableView::moveCursor(acao, modificadores);
}

void TcxDBGridZyn::keyboardSearch(const QString &search) {
  if (!janela_->Parcial()) return QTableView::keyboardSearch(search);
  // As Qt searches its model, over the view's rows: keys typed in quick succession add up, the
  // same key again goes on to the next row, and the search goes round past the last row.
  const int total = visao_->rowCount();
  const int atual = LinhaAtual();
  const int coluna = atual >= 0 ? std::clamp(colunaAtual_, 0, std::max(0, model()->columnCount() - 1)) : 0;
  bool proxima = false;
  const bool emSequencia = tempoBusca_.isValid() && tempoBusca_.restart() <= QApplication::keyboardInputInterval();
  if (!tempoBusca_.isValid()) tempoBusca_.start();
  if (search.isEmpty() || !emSequencia) {
    digitado_ = search;
    proxima = atual >= 0;
  } else {
    digitado_ += search;
  }
  if (digitado_.size() > 1 && digitado_.count(digitado_.back()) == digitado_.size()) proxima = true;
  int inicio = std::max(0, atual);
  if (proxima) inicio = inicio < total - 1 ? inicio + 1 : 0;
  const QModelIndexList achados = visao_->match(visao_->index(inicio, coluna), Qt::DisplayRole, digitado_, 1,
                                                Qt::MatchStartsWith | Qt::MatchWrap);
  if (achados.isEmpty()) return;
  VaiParaLinha(achados.front().row(), coluna);
}

void TcxDBGridZyn::resizeEvent(QResizeEvent *event) {
  QTableView::resizeEvent(event);
  AtualizaBarra();
}

// --- styles ---------------------------------------------------------------------------------

void TcxDBGridZyn::AjustaZebra(bool value) {
  fZebrar = value;
  QPalette pal = palette();
  const QColor cor = graphics::ToQColor(value ? cxEstiloZebrado.Color : cxEstiloNormal.Color, &pal);
  if (cor.isValid()) pal.setColor(QPalette::AlternateBase, cor);
  setPalette(pal);
}

void TcxDBGridZyn::SetarVariaveisPadrao() {
  cxEstiloTitulo.Color = graphics::clDefault;
  cxEstiloGrupo.Color = graphics::clDefault;
  cxEstiloLinha.Color = graphics::clDefault;
  cxEstiloTotalTitulo.Color = graphics::clDefault;
  cxEstiloGraficoLegenda.Tag = 0;
  AjustaPropriedadesDefault(false);
}

void TcxDBGridZyn::AjustaPropriedadesDefault(bool bLcReiniciaCores) {
  if (bLcReiniciaCores) {
    SetarVariaveisPadrao();
    return;
  }
  AplicaEstilos();
}

void TcxDBGridZyn::AplicaEstilos(bool Graficos) {
  QPalette pal = palette();
  const QColor linha = graphics::ToQColor(cxEstiloLinha.Color, &pal);
  pal.setColor(QPalette::Base, linha.isValid() ? linha : QApplication::palette().color(QPalette::Base));
  setPalette(pal);
  AjustaZebra(fZebrar);
  const QColor titulo = graphics::ToQColor(cxEstiloTitulo.Color, &pal);
  horizontalHeader()->setStyleSheet(
      titulo.isValid() ? QStringLiteral("QHeaderView::section { background-color: %1; }").arg(titulo.name())
                       : QString());
  // The value captions of the grid's charts follow the legend style's tag; other tags change nothing.
  const int posicao = cxEstiloGraficoLegenda.Tag;
  if (Graficos && posicao >= 0 && posicao <= 4)
    for (const QPointer<QWidget> &g : graficos_)
      if (auto *grafico = dynamic_cast<TVisaoGraficoGrade *>(g.data())) grafico->SetPosicaoValores(posicao);
  viewport()->update();
  rodape_->update();
}

QString TcxDBGridZyn::StringConfigAuxiliar() const {
  const QString crlf = QStringLiteral("\r\n");
  auto tag = [&](const QString &nome, const QString &valor) {
    return QStringLiteral("<%1>%2</%1>").arg(nome, valor) + crlf;
  };
  return QStringLiteral("<CONFIGURACAO>") + crlf +
         tag(QStringLiteral("COR-BKG-TITULO"), graphics::ColorToString(cxEstiloTitulo.Color)) +
         tag(QStringLiteral("COR-BKG-GRUPO"), graphics::ColorToString(cxEstiloGrupo.Color)) +
         tag(QStringLiteral("COR-BKG-LINHA"), graphics::ColorToString(cxEstiloLinha.Color)) +
         tag(QStringLiteral("COR-BKG-TOTTITULO"), graphics::ColorToString(cxEstiloTotalTitulo.Color)) +
         tag(QStringLiteral("LEG-BKG-VALOR"), QString::number(cxEstiloGraficoLegenda.Tag)) +
         QStringLiteral("</CONFIGURACAO>") + crlf;
}

QString TcxDBGridZyn::ObtemTagConfiguracao(const QByteArray &valor, const QString &sLcTagIni) {
  const QString abre = QStringLiteral("<") + sLcTagIni + QStringLiteral(">");
  const QString fecha = QStringLiteral("</") + sLcTagIni + QStringLiteral(">");
  const QString t = Texto(valor);
  const qsizetype a = runtime::Pos(abre, t);
  if (a == 0) return sLcTagIni == u"LEG-BKG-VALOR" ? QStringLiteral("0") : QStringLiteral("clDefault");
  const qsizetype b = runtime::Pos(fecha, t);
  return runtime::Copy(t, a + abre.size(), b - a - abre.size());
}

void TcxDBGridZyn::AplicaConfiguracaoAuxiliar(const QByteArray &valor) {
  const QByteArray marca = QByteArrayLiteral("<CONFIGURACAO>");
  const qsizetype p = valor.indexOf(marca);
  if (p < 0) return;
  const QByteArray config = valor.mid(p, valor.size() - p - 2);
  cxEstiloTitulo.Color = graphics::StringToColor(ObtemTagConfiguracao(config, QStringLiteral("COR-BKG-TITULO")));
  cxEstiloTotalTitulo.Color = graphics::StringToColor(ObtemTagConfiguracao(config, QStringLiteral("COR-BKG-TOTTITULO")));
  cxEstiloGrupo.Color = graphics::StringToColor(ObtemTagConfiguracao(config, QStringLiteral("COR-BKG-GRUPO")));
  cxEstiloLinha.Color = graphics::StringToColor(ObtemTagConfiguracao(config, QStringLiteral("COR-BKG-LINHA")));
  cxEstiloGraficoLegenda.Tag = runtime::StrToInt(ObtemTagConfiguracao(config, QStringLiteral("LEG-BKG-VALOR")));
  AjustaPropriedadesDefault(false);
}

// --- layouts --------------------------------------------------------------------------------

void TcxDBGridZyn::MostraCamposNovos() {
  QHeaderView *h = horizontalHeader();
  for (int c = 0; c < modelo_->columnCount(); ++c)
    if (h->isSectionHidden(c) && !camposDoLayout_.contains(modelo_->NomeCampo(c))) h->showSection(c);
}

QSet<QString> TcxDBGridZyn::CamposDaGrade() const {
  QSet<QString> campos;
  for (int c = 0; c < modelo_->columnCount(); ++c) campos.insert(modelo_->NomeCampo(c));
  return campos;
}

QByteArray TcxDBGridZyn::LayoutAtual() const {
  ULayoutGrade::TLayout layout;
  const QHeaderView *h = horizontalHeader();
  layout.Ocultas.emplace();
  for (int v = 0; v < h->count(); ++v) {
    const int c = h->logicalIndex(v);
    if (h->isSectionHidden(c)) {
      *layout.Ocultas << modelo_->NomeCampo(c);
      continue;
    }
    layout.Colunas.push_back({modelo_->NomeCampo(c), h->sectionSize(c)});
  }
  // The fields hidden in the layout in force that this result does not have (another query
  // file's) stay hidden in the one saved now.
  if (const auto vigente = ULayoutGrade::Le(layoutVigente_); vigente && vigente->Ocultas) {
    const QSet<QString> agora = CamposDaGrade();
    for (const QString &campo : *vigente->Ocultas)
      if (!agora.contains(campo) && !layout.Ocultas->contains(campo)) *layout.Ocultas << campo;
  }
  const int ordem = h->isSortIndicatorShown() ? h->sortIndicatorSection() : -1;
  if (ordem >= 0) layout.OrdemCampo = modelo_->NomeCampo(ordem);
  layout.OrdemDecrescente = h->sortIndicatorOrder() == Qt::DescendingOrder;
  layout.Agrupamento = visao_->Agrupamento();
  layout.Filtros = visao_->Filtros();
  layout.SumariosRodape = visao_->SumariosRodape();
  layout.SumariosGrupo = visao_->SumariosGrupo();
  layout.CaixaAgrupamento = caixaVisivel_;
  return ULayoutGrade::Escreve(layout);
}

bool TcxDBGridZyn::AplicaLayout(const QByteArray &valor, bool EmVigor) {
  QByteArray trecho;
  const std::optional<ULayoutGrade::TLayout> layout = ULayoutGrade::Le(valor, &trecho);
  if (!layout) return false;
  const QScopedValueRollback<bool> aplicando(aplicandoLayout_, true);
  layoutVigente_ = trecho;
  // The fields the layout knows: those it shows and those the user hid in it. A layout written
  // before it kept its hidden fields knows every field the grid has now.
  bool mostraNovos = false;
  if (EmVigor) {
    if (layout->Ocultas) {
      camposDoLayout_ = QSet<QString>(layout->Ocultas->cbegin(), layout->Ocultas->cend());
      for (const ULayoutGrade::TColuna &col : layout->Colunas) camposDoLayout_.insert(col.Campo);
      mostraNovos = true;
    } else {
      camposDoLayout_ = CamposDaGrade();
    }
  }
  // Grouping, filters and summaries first: the columns below are laid out on the rows they make.
  visao_->SetAgrupamento(layout->Agrupamento);
  visao_->SetFiltros(layout->Filtros);
  visao_->SetSumariosRodape(layout->SumariosRodape);
  visao_->SetSumariosGrupo(layout->SumariosGrupo);
  SetMostraCaixaAgrupamento(layout->CaixaAgrupamento);
  QHeaderView *h = horizontalHeader();
  if (layout->Colunas.empty()) {  // a view laid out by nobody: every field, as it comes
    for (int c = 0; c < h->count(); ++c) h->showSection(c);
    return true;
  }
  // Columns the layout does not mention stay hidden.
  for (int c = 0; c < h->count(); ++c) h->hideSection(c);
  int posicao = 0;
  for (const ULayoutGrade::TColuna &col : layout->Colunas) {
    const int c = modelo_->ColunaDoCampo(col.Campo);
    if (c < 0) continue;
    h->showSection(c);
    if (col.Largura) h->resizeSection(c, *col.Largura);
    h->moveSection(h->visualIndex(c), posicao++);
  }
  // A field the layout does not know (another query file's column on the main form) shows after
  // its columns: hidden, the result came up without it, in the grid and in the grid's exports.
  if (mostraNovos) MostraCamposNovos();
  const int c = layout->OrdemCampo.isEmpty() ? -1 : modelo_->ColunaDoCampo(layout->OrdemCampo);
  if (c >= 0) sortByColumn(c, layout->OrdemDecrescente ? Qt::DescendingOrder : Qt::AscendingOrder);
  return true;
}

QString TcxDBGridZyn::Mensagem(int qual) const {
  static const char *const pt[] = {"Erro ao restaurar as configurações da grade!",
                                   "Erro ao gravar as configurações da grade!",
                                   "Erro ao restaurar a configuração padrão da grade!",
                                   "Erro ao limpar as configurações da grade!"};
  static const char *const es[] = {"¡Error al restaurar las configuraciones de la grada!",
                                   "¡Error al grabar las configuraciones de la grada!",
                                   "¡Error al restaurar la configuración patrón de la grada!",
                                   "¡Error al limpiar las configuraciones de la grada!"};
  return QString::fromUtf8(Idioma == 2 ? es[qual] : pt[qual]);
}

template <class F>
auto TcxDBGridZyn::Protegido(int mensagem, F &&f) -> decltype(f()) {
  try {
    return f();
  } catch (const dialogs::SilentAbort &) {
    throw;
  } catch (const std::exception &e) {
    throw runtime::Exception(Mensagem(mensagem) + QStringLiteral("\n") + data::ErrorText(e));
  }
}

QString TcxDBGridZyn::NomeUnit() {
  if (NomeFormPai.isEmpty() && window() != this) {
    QWidget *janela = window();
    QString nome = janela->objectName();
    // Going up, the last frame met is the outermost one below the window.
    for (QWidget *w = parentWidget(); w && w != janela; w = w->parentWidget())
      if (dynamic_cast<Frame::TFrame *>(w)) nome = w->objectName();
    NomeFormPai = nome;
  }
  return runtime::AnsiUpperCase(NomeFormPai);
}

bool TcxDBGridZyn::RestauraPadraoGrid() {
  return Protegido(kRestaura, [&] {
    Tecnologia = UVariaveis::Variaveis().Tecnologia;
    const LayoutsGrade::TChave chave(Usuario, NomeUnit(), NomeView);
    // The remote mode needs a DataSnap server, which this build has none of.
    const LayoutsGrade::TLayoutsGrade layouts(SQLConnection, Tecnologia);
    if (!layouts.Local()) return false;
    if (const auto valor = layouts.LeConfiguracao(chave, Contador)) {
      SetarVariaveisPadrao();
      AplicaConfiguracaoAuxiliar(*valor);
      AplicaLayout(*valor);
    }
    if (AfterRestore) AfterRestore(*this);
    return true;
  });
}

bool TcxDBGridZyn::GravaPadraoGrid(bool bLcSomenteUpdate) {
  return Protegido(kGrava, [&] {
    Tecnologia = UVariaveis::Variaveis().Tecnologia;
    const LayoutsGrade::TChave chave(Usuario, NomeUnit(), NomeView);
    const QString descricao =
        Contador == 0 ? QString::fromUtf8(Idioma == 2 ? "CONFIGURACIÓN PATRÓN" : "CONFIGURAÇÃO PADRÃO") : chave.Grade;
    const QByteArray valor = LayoutAtual() + encoding::ToWindows1252(StringConfigAuxiliar());
    const LayoutsGrade::TLayoutsGrade layouts(SQLConnection, Tecnologia);
    if (!layouts.Local()) return false;
    // A layout saved over a row that is gone (removed since the list of layouts was read) is
    // not saved: said so, not taken for done.
    if (bLcSomenteUpdate) {
      if (!layouts.AtualizaConfiguracao(chave, Contador, valor)) return false;
    } else
      layouts.GravaConfiguracao(chave, Contador, valor, descricao);
    // What was saved is what the grid shows from now on: a restored layout taken back when the
    // same statement ran again undid on the screen the changes the user had just saved.
    if (!layoutVigente_.isEmpty()) {
      layoutVigente_ = LayoutAtual();
      camposDoLayout_ = CamposDaGrade();
    }
    return true;
  });
}

void TcxDBGridZyn::RestauraConfiguracaoPadrao() {
  Protegido(kRestauraPadrao, [&] {
    if (sPvListaAbasCriadas.contains(MarcadorView())) return;
    sPvConfiguracoes += (QStringLiteral("<INICIO-") + NomeView + QStringLiteral(">")).toUtf8() + LayoutAtual() +
                        (QStringLiteral("<FIM-") + NomeView + QStringLiteral(">")).toUtf8();
    const int anterior = Contador;
    Contador = 0;
    try {
      RestauraPadraoGrid();
    } catch (...) {
      Contador = anterior;
      throw;
    }
    Contador = anterior;
    sPvListaAbasCriadas += MarcadorView();
  });
}

void TcxDBGridZyn::LimpaConfiguracao() {
  Protegido(kLimpa, [&] {
    if (!sPvListaAbasCriadas.contains(MarcadorView())) return;
    const QByteArray inicio = (QStringLiteral("<INICIO-") + NomeView + QStringLiteral(">")).toUtf8();
    const QByteArray fim = (QStringLiteral("<FIM-") + NomeView + QStringLiteral(">")).toUtf8();
    const qsizetype a = sPvConfiguracoes.indexOf(inicio);
    const qsizetype b = sPvConfiguracoes.indexOf(fim, a);
    if (a >= 0 && b > a) {
      // The design names the fields of the rows the view first showed; those of another result
      // are shown as the design shows every field, not hidden.
      const QByteArray desenho = sPvConfiguracoes.mid(a + inicio.size(), b - a - inicio.size());
      if (AplicaLayout(desenho, false)) {
        camposDoLayout_.clear();
        if (const auto layout = ULayoutGrade::Le(desenho))
          for (const ULayoutGrade::TColuna &c : layout->Colunas) camposDoLayout_.insert(c.Campo);
        MostraCamposNovos();
      }
    }
    cxEstiloTitulo.Color = graphics::clDefault;
    cxEstiloGrupo.Color = graphics::clDefault;
    cxEstiloLinha.Color = graphics::clDefault;
    cxEstiloTotalTitulo.Color = graphics::clDefault;
    cxEstiloGraficoLegenda.Tag = 0;
    // The colours show at once; the charts keep their captions until the tag is applied again.
    AplicaEstilos(false);
  });
}

// --- the view's own parts -----------------------------------------------------------------------

void TcxDBGridZyn::AdicionaGrafico(QWidget *grafico) {
  if (!grafico) return;
  if (std::find(graficos_.begin(), graficos_.end(), grafico) == graficos_.end()) graficos_.emplace_back(grafico);
  AplicaEstilos();
}

void TcxDBGridZyn::AgrupaPor(const QString &campo) {
  QStringList grupos = visao_->Agrupamento();
  if (grupos.contains(campo, Qt::CaseInsensitive)) return;
  grupos << campo;
  visao_->SetAgrupamento(grupos);
}

void TcxDBGridZyn::SetMostraCaixaAgrupamento(bool mostra) {
  caixaVisivel_ = mostra;
  caixa_->setVisible(mostra);
  updateGeometries();
}

void TcxDBGridZyn::SetDetalhe(data::ClientDataSet *Detalhe, const QString &CamposMestre, const QString &CamposDetalhe) {
  visao_->SetDetalhe(Detalhe, CamposMestre, CamposDetalhe);
}

void TcxDBGridZyn::updateGeometries() {
  if (ajustandoGeometria_) return;
  const QScopedValueRollback<bool> ajustando(ajustandoGeometria_, true);
  QTableView::updateGeometries();
  const bool comRodape = !visao_->SumariosRodape().empty();
  const bool comFiltro = !visao_->Filtros().empty();
  rodape_->setVisible(comRodape);
  barraFiltro_->setVisible(comFiltro);
  const int altura = verticalHeader()->defaultSectionSize() + 2;
  const int topo = caixaVisivel_ ? caixa_->sizeHint().height() : 0;
  const int alturaRodape = comRodape ? altura : 0, alturaFiltro = comFiltro ? altura : 0;
  const int fundo = alturaRodape + alturaFiltro;
  if (!topo && !fundo) return;
  // Room for the group-by box above the headers, and the footer and the filter bar under the
  // rows: the viewport shrinks, the headers move with it, and the last rows can still be
  // scrolled into view.
  const QMargins m = viewportMargins();
  setViewportMargins(m.left(), m.top() + topo, m.right(), fundo);
  const QRect vg = viewport()->geometry();
  const int alturaCab = horizontalHeader()->isHidden() ? 0 : m.top();
  horizontalHeader()->setGeometry(vg.left(), vg.top() - alturaCab, vg.width(), alturaCab);
  verticalHeader()->setGeometry(vg.left() - m.left(), vg.top(), m.left(), vg.height());
  // Both bars end where the rows do: the vertical scroll bar stands beside them.
  const int largura = vg.right() + 1 - frameWidth();
  caixa_->setGeometry(frameWidth(), frameWidth(), largura, topo);
  rodape_->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), alturaRodape);
  barraFiltro_->setGeometry(frameWidth(), vg.bottom() + 1 + alturaRodape, largura, alturaFiltro);
  QScrollBar *v = verticalScrollBar();
  if (verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
    const int passo = std::max(1, verticalHeader()->defaultSectionSize());
    v->setRange(0, std::min(std::max(0, model()->rowCount() - 1), v->maximum() + (topo + fundo + passo - 1) / passo));
  } else {
    v->setRange(0, v->maximum() + topo + fundo);
  }
}

void TcxDBGridZyn::PintaLinhasDeGrupo() {
  if (visao_->Direta() || visao_->Agrupamento().isEmpty()) return;
  const int primeira = rowAt(0);
  if (primeira < 0) return;
  const int ultima = rowAt(viewport()->height() - 1) < 0 ? model()->rowCount() - 1 : rowAt(viewport()->height() - 1);
  QPainter p(viewport());
  QColor fundo = graphics::ToQColor(cxEstiloGrupo.Color, nullptr);
  if (!fundo.isValid()) fundo = palette().color(QPalette::Window);
  const int recuo = fontMetrics().horizontalAdvance(QStringLiteral("MM"));
  for (int secao = primeira; secao <= ultima; ++secao) {
    const int l = janela_->DaVisao(secao);
    if (visao_->TipoLinha(l) != TVisaoGrade::Grupo) continue;
    const QRect linha(0, rowViewportPosition(secao), viewport()->width(), rowHeight(secao));
    p.fillRect(linha, fundo);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(linha.bottomLeft(), linha.bottomRight());
    const int x = 4 + visao_->NivelDaLinha(l) * recuo - horizontalOffset();
    const QRect sinal(x, linha.top() + (linha.height() - 9) / 2, 9, 9);
    p.drawRect(sinal);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawLine(sinal.left() + 2, sinal.center().y(), sinal.right() - 2, sinal.center().y());
    if (!visao_->Expandido(l)) p.drawLine(sinal.center().x(), sinal.top() + 2, sinal.center().x(), sinal.bottom() - 2);
    QFont negrito = font();
    negrito.setBold(true);
    p.setFont(negrito);
    p.drawText(linha.adjusted(sinal.right() + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, visao_->TextoGrupo(l));
    p.setFont(font());
  }
}

void TcxDBGridZyn::AtualizaDetalhes(bool soJanela) {
  if (!visao_->DataSetDetalhe()) {
    qDeleteAll(detalhes_);
    detalhes_.clear();
    return;
  }
  data::ClientDataSet *det = visao_->DataSetDetalhe();
  // Detail widgets of records no longer expanded go; new ones show the detail rows as they are now.
  for (auto it = detalhes_.begin(); it != detalhes_.end();) {
    if (!visao_->MestreExpandido(it.key())) {
      delete it.value();
      it = detalhes_.erase(it);
    } else {
      ++it;
    }
  }
  // Every expanded master has its widget; the table's rows only in the window take its height.
  const int alturaLinha = verticalHeader()->defaultSectionSize();
  const int de = soJanela ? janela_->Inicio() : 0;
  const int ate = soJanela ? janela_->Inicio() + model()->rowCount() : visao_->rowCount();
  for (int l = de; l < ate; ++l) {
    if (visao_->TipoLinha(l) != TVisaoGrade::Detalhe) continue;
    const int registro = visao_->RegistroDaLinha(l);
    QWidget *&w = detalhes_[registro];
    if (!w) {
      const std::vector<int> registros = visao_->RegistrosDetalhe(registro);
      std::vector<int> campos;
      for (int f = 0; f < det->FieldCount(); ++f)
        if (det->Fields(f).Visible) campos.push_back(f);
      auto *t = new QTableWidget(int(registros.size()), int(campos.size()), viewport());
      t->setObjectName(QStringLiteral("detalhe%1").arg(registro));
      t->setEditTriggers(QAbstractItemView::NoEditTriggers);
      t->verticalHeader()->hide();
      for (size_t c = 0; c < campos.size(); ++c) {
        const data::Field &f = det->Fields(campos[c]);
        t->setHorizontalHeaderItem(int(c), new QTableWidgetItem(f.DisplayLabel.isEmpty() ? f.FieldName() : f.DisplayLabel));
        for (size_t r = 0; r < registros.size(); ++r)
          t->setItem(int(r), int(c), new QTableWidgetItem(det->DisplayTextAt(registros[r], campos[c])));
      }
      t->verticalHeader()->setDefaultSectionSize(alturaLinha);
      w = t;
    }
    const int secao = janela_->NaJanela(l);
    if (secao < 0) continue;
    auto *t = static_cast<QTableWidget *>(w);
    const int linhas = std::min(t->rowCount(), 10);
    verticalHeader()->resizeSection(secao, t->horizontalHeader()->sizeHint().height() + std::max(linhas, 1) * alturaLinha +
                                           2 * t->frameWidth() + 4);
  }
  PosicionaDetalhes();
}

void TcxDBGridZyn::PosicionaDetalhes() {
  for (auto it = detalhes_.begin(); it != detalhes_.end(); ++it) {
    const int linha = visao_->LinhaDoRegistro(it.key()) + 1;
    const int l = linha <= 0 ? -1 : janela_->NaJanela(linha);
    if (l < 0 || visao_->TipoLinha(linha) != TVisaoGrade::Detalhe || verticalHeader()->isSectionHidden(l)) {
      it.value()->hide();
      continue;
    }
    const int y = rowViewportPosition(l);
    const int recuo = fontMetrics().horizontalAdvance(QStringLiteral("MM"));
    it.value()->setGeometry(recuo, y + 2, std::max(50, viewport()->width() - recuo - 4), rowHeight(l) - 4);
    it.value()->setVisible(y + rowHeight(l) >= 0 && y < viewport()->height());
  }
}

void TcxDBGridZyn::mousePressEvent(QMouseEvent *event) {
  const int l = janela_->DaVisao(rowAt(event->position().toPoint().y()));
  if (l >= 0 && visao_->TipoLinha(l) == TVisaoGrade::Grupo && event->button() == Qt::LeftButton) {
    visao_->SetExpandido(l, !visao_->Expandido(l));
    return;
  }
  QTableView::mousePressEvent(event);
}

void TcxDBGridZyn::keyPressEvent(QKeyEvent *event) {
  const int l = currentIndex().isValid() ? janela_->DaVisao(currentIndex().row()) : -1;
  const bool mais = event->key() == Qt::Key_Plus, menos = event->key() == Qt::Key_Minus;
  if (l >= 0 && (mais || menos) &&
      (visao_->TipoLinha(l) == TVisaoGrade::Grupo || (visao_->DataSetDetalhe() && visao_->TipoLinha(l) == TVisaoGrade::Registro))) {
    visao_->SetExpandido(l, mais);
    return;
  }
  QTableView::keyPressEvent(event);
}

bool TcxDBGridZyn::eventFilter(QObject *objeto, QEvent *evento) {
  if (objeto == verticalScrollBar()) {
    const QEvent::Type t = evento->type();
    if (t == QEvent::Show || t == QEvent::Hide || t == QEvent::Move || t == QEvent::Resize) AtualizaBarra();
    return QTableView::eventFilter(objeto, evento);
  }
  if (objeto != horizontalHeader()->viewport()) return QTableView::eventFilter(objeto, evento);
  if (evento->type() == QEvent::MouseButtonPress) {
    auto *m = static_cast<QMouseEvent *>(evento);
    secaoPressionada_ = horizontalHeader()->logicalIndexAt(m->position().toPoint());
    pontoPressionado_ = m->position().toPoint();
  } else if (evento->type() == QEvent::MouseButtonRelease) {
    secaoPressionada_ = -1;
  } else if (evento->type() == QEvent::MouseMove && caixaVisivel_ && secaoPressionada_ >= 0) {
    auto *m = static_cast<QMouseEvent *>(evento);
    // A header dragged up out of the header row goes to the group-by box.
    if (m->position().toPoint().y() < -QApplication::startDragDistance()) {
      const int secao = secaoPressionada_;
      secaoPressionada_ = -1;
      QMouseEvent solta(QEvent::MouseButtonRelease, QPointF(pontoPressionado_), m->globalPosition(), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(horizontalHeader()->viewport(), &solta);
      auto *arraste = new QDrag(this);
      auto *dados = new QMimeData;
      dados->setData(QString::fromLatin1(kMimeCampo), modelo_->NomeCampo(secao).toUtf8());
      arraste->setMimeData(dados);
      arraste->exec(Qt::MoveAction);
      return true;
    }
  }
  return QTableView::eventFilter(objeto, evento);
}

QMenu *TcxDBGridZyn::MenuFiltro(int coluna) {
  if (!menuFiltro_) menuFiltro_ = new QMenu(this);
  menuFiltro_->clear();
  const QString campo = modelo_->NomeCampo(coluna);
  auto modo = [this, campo](TFiltroColuna::TModo m) {
    TFiltroColuna f;
    f.Campo = campo;
    f.Modo = m;
    visao_->SetFiltro(f);
  };
  menuFiltro_->addAction(QStringLiteral("(Todos)"), this, [this, campo] { visao_->RemoveFiltro(campo); });
  menuFiltro_->addAction(QStringLiteral("(Filtro...)"), this, [this, campo] {
    TFiltroColuna f;
    f.Campo = campo;
    f.Modo = TFiltroColuna::Personalizado;
    for (const TFiltroColuna &atual : visao_->Filtros())
      if (atual.Campo.compare(campo, Qt::CaseInsensitive) == 0 && atual.Modo == TFiltroColuna::Personalizado) f = atual;
    if (PerguntaFiltro && PerguntaFiltro(*this, f)) visao_->SetFiltro(f);
  });
  menuFiltro_->addAction(QStringLiteral("(Vazios)"), this, [modo] { modo(TFiltroColuna::Vazios); });
  menuFiltro_->addAction(QStringLiteral("(Não Vazios)"), this, [modo] { modo(TFiltroColuna::NaoVazios); });
  const QStringList valores = visao_->ValoresDoCampo(campo);
  if (!valores.isEmpty()) menuFiltro_->addSeparator();
  for (const QString &v : valores)
    menuFiltro_->addAction(v, this, [this, campo, v] {
      TFiltroColuna f;
      f.Campo = campo;
      f.Modo = TFiltroColuna::Lista;
      f.Valores = {v};
      visao_->SetFiltro(f);
    });
  return menuFiltro_;
}

bool TcxDBGridZyn::PerguntaFiltroPadrao(TFiltroColuna &filtro) {
  QDialog d(this);
  d.setWindowTitle(QStringLiteral("Filtro Personalizado"));
  auto *form = new QFormLayout(&d);
  auto *operador = new QComboBox(&d);
  operador->addItems(OperadoresFiltro());
  if (!filtro.Operador.isEmpty()) operador->setCurrentText(filtro.Operador);
  auto *valor = new QLineEdit(filtro.Valor, &d);
  const int c = modelo_->ColunaDoCampo(filtro.Campo);
  form->addRow(QStringLiteral("Mostrar coluna a onde:"),
               new QLabel(c >= 0 ? modelo_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() : filtro.Campo, &d));
  form->addRow(operador, valor);
  auto *botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  botoes->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Ok"));
  botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
  connect(botoes, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  connect(botoes, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  form->addRow(botoes);
  if (d.exec() != QDialog::Accepted) return false;
  filtro.Operador = operador->currentText();
  filtro.Valor = valor->text();
  return true;
}

QString TcxDBGridZyn::TextoFiltro() const {
  QStringList partes;
  for (const TFiltroColuna &f : visao_->Filtros()) {
    const int c = modelo_->ColunaDoCampo(f.Campo);
    const QString titulo = c >= 0 ? modelo_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() : f.Campo;
    switch (f.Modo) {
      case TFiltroColuna::Vazios: partes << titulo + QStringLiteral(" é vazio"); break;
      case TFiltroColuna::NaoVazios: partes << titulo + QStringLiteral(" não é vazio"); break;
      case TFiltroColuna::Lista: {
        QStringList v;
        for (const QString &x : f.Valores) v << runtime::QuotedStr(x);
        partes << titulo + (v.size() == 1 ? QStringLiteral(" igual a ") + v[0]
                                          : QStringLiteral(" em (") + v.join(QStringLiteral(", ")) + u')');
        break;
      }
      case TFiltroColuna::Personalizado: partes << titulo + u' ' + f.Operador + u' ' + runtime::QuotedStr(f.Valor); break;
    }
  }
  return partes.join(QStringLiteral(" e "));
}

void TcxDBGridZyn::paintEvent(QPaintEvent *event) {
  if (RestauraConfig && !pintando_ && !sPvListaAbasCriadas.contains(MarcadorView())) {
    pintando_ = true;
    try {
      RestauraConfiguracaoPadrao();
    } catch (...) {
      // A restore that failed here (a stored row it cannot read, the database gone) would fail
      // again at every repaint, each time with one more box over the window, without end: the
      // view counts as handled once its failure is reported. Its design snapshot is kept, and the
      // panel's restore button tries again.
      sPvListaAbasCriadas += MarcadorView();
      // Never show a box from inside a paint: report once the event loop is free again.
      auto erro = std::current_exception();
      QTimer::singleShot(0, [erro] { dialogs::HandleException(erro); });
    }
    pintando_ = false;
  }
  QTableView::paintEvent(event);
  PintaLinhasDeGrupo();
  if (!detalhes_.isEmpty()) PosicionaDetalhes();
}

}  // namespace cxDBGridZyn

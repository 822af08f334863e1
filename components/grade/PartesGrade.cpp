/*
 * Paints and drives the three strips around the grid's rows: the group-by box, the filter bar and
 * the summary footer. None of them keeps grouping, filters or totals of its own: each paint asks
 * the grid and its view for the present state. Input goes the other way, a drop or double click
 * changing the grouping through the grid and the clear button emptying the view's filters. The
 * footer takes its geometry from the grid's horizontal header.
 */
#include "components/grade/PartesGrade.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>

#include "components/grade/VisaoGrade.h"
#include "components/grade/cxDBGridZyn.h"

namespace cxDBGridZyn {

TCaixaAgrupamento::TCaixaAgrupamento(TcxDBGridZyn *grade) : QWidget(grade), grade_(grade) {
  setAcceptDrops(true);
  setAutoFillBackground(true);
}

// The component library's text, in Portuguese whatever the grid's language.
QString TCaixaAgrupamento::Texto() const {
  return QStringLiteral("Arraste o título de uma coluna aqui para agrupar por essa coluna");
}

// Two text lines plus a margin, enough for the two staggered heights of the boxes: with a 16 pixel
// font the hint is 38, and the lower box ends at 3 + 10 + 20 = 33.
QSize TCaixaAgrupamento::sizeHint() const { return {200, fontMetrics().height() * 2 + 6}; }

void TCaixaAgrupamento::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window).darker(105));
  const QStringList grupos = grade_->Visao()->Agrupamento();
  if (grupos.isEmpty()) {
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, Texto());
    return;
  }
  // One box per grouping field, each a step lower, as the levels nest.
  int x = 6;
  const int h = fontMetrics().height() + 4;
  for (int i = 0; i < grupos.size(); ++i) {
    // A grouping field need not be among the shown columns; it then appears under its field name
    // instead of a caption.
    const int c = grade_->Modelo()->ColunaDoCampo(grupos[i]);
    const QString titulo = c >= 0 ? grade_->Modelo()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() : grupos[i];
    // Levels alternate between two heights: with h at 20, boxes 0, 1 and 2 start at 3, 13 and 3
    // again, so deep grouping does not outgrow the strip.
    const QRect caixa(x, 3 + (i % 2) * (h / 2), fontMetrics().horizontalAdvance(titulo) + 12, h);
    p.fillRect(caixa, palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    // Qt draws an outline one pixel wider and taller than the rectangle given, so it is shrunk to
    // stay on the filled area.
    p.drawRect(caixa.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(caixa, Qt::AlignCenter, titulo);
    // A box at 6 with a title 40 pixels wide is 52 wide and ends at 57, so the next one starts at
    // 65.
    x = caixa.right() + 8;
  }
}

void TCaixaAgrupamento::dragEnterEvent(QDragEnterEvent *e) {
  // Qt delivers no drop to a widget that did not accept the drag on entry, so other kinds of drag
  // end here.
  if (e->mimeData()->hasFormat(QString::fromLatin1(kMimeCampo))) e->acceptProposedAction();
}

void TCaixaAgrupamento::dropEvent(QDropEvent *e) {
  const QString campo = QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(kMimeCampo)));
  // An empty name could not be matched to a column; the drop is left unaccepted and the grouping
  // unchanged.
  if (campo.isEmpty()) return;
  grade_->AgrupaPor(campo);
  e->acceptProposedAction();
}

// The click position is not looked at: with grouping by A, B and C, a double click anywhere in the
// box leaves A and B.
void TCaixaAgrupamento::mouseDoubleClickEvent(QMouseEvent *) {
  // The last level goes first: what the box shows on its right.
  QStringList grupos = grade_->Visao()->Agrupamento();
  if (grupos.isEmpty()) return;
  grupos.removeLast();
  grade_->SetAgrupamento(grupos);
}

// The button is a child of the bar, which therefore deletes it. Clearing empties the filters in
// the view, leaving the search text and the grouping as they are.
TBarraFiltro::TBarraFiltro(TcxDBGridZyn *grade) : QWidget(grade), grade_(grade), limpar_(new QToolButton(this)) {
  setAutoFillBackground(true);
  limpar_->setText(QStringLiteral("Limpar"));
  limpar_->setAutoRaise(true);
  connect(limpar_, &QToolButton::clicked, this, [this] { grade_->Visao()->SetFiltros({}); });
}

void TBarraFiltro::resizeEvent(QResizeEvent *) {
  // There is no layout object, so the button is pinned to the right edge by hand at each size
  // change.
  const int w = limpar_->sizeHint().width();
  limpar_->setGeometry(width() - w - 2, 1, w, height() - 2);
}

void TBarraFiltro::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window).darker(103));
  p.setPen(palette().color(QPalette::WindowText));
  // Ends short of the button: in a bar 200 wide with a 40 wide button, the text has x 6 to 151 and
  // the button starts at 158.
  const QRect area = rect().adjusted(6, 0, -limpar_->width() - 8, 0);
  p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
             fontMetrics().elidedText(grade_->TextoFiltro(), Qt::ElideRight, area.width()));
}

TRodapeGrade::TRodapeGrade(TcxDBGridZyn *grade) : QWidget(grade), grade_(grade) { setAutoFillBackground(true); }

void TRodapeGrade::paintEvent(QPaintEvent *) {
  QPainter p(this);
  QColor fundo = graphics::ToQColor(grade_->cxEstiloTotalTitulo.Color, nullptr);
  // An invalid colour means the style sets none that can be used, so the window colour stands in.
  if (!fundo.isValid()) fundo = palette().color(QPalette::Window);
  p.fillRect(rect(), fundo);
  const QHeaderView *h = grade_->horizontalHeader();
  p.setPen(palette().color(QPalette::Mid));
  p.drawLine(0, 0, width(), 0);
  p.setPen(palette().color(QPalette::WindowText));
  for (int v = 0; v < h->count(); ++v) {
    // The loop runs in the order on screen, while the view and the model are asked by logical
    // column, which stays the same when the user moves columns.
    const int c = h->logicalIndex(v);
    if (h->isSectionHidden(c)) continue;
    const QString texto = grade_->Visao()->TextoRodape(c);
    if (texto.isEmpty()) continue;
    // The viewport position already counts horizontal scrolling, which keeps each summary under
    // its column; 3 pixels are left free on either side.
    const QRect celula(h->sectionViewportPosition(c) + 3, 0, h->sectionSize(c) - 6, height());
    // The alignment is taken from the column's cell in row 0, so totals line up with the values
    // above; a column that states none is aligned left.
    const QVariant alinhamento = grade_->Modelo()->data(grade_->Modelo()->index(0, c), Qt::TextAlignmentRole);
    const int horizontal = alinhamento.isValid() ? (alinhamento.toInt() & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
    // Text that does not fit is cut on the left, so the last digits of a number remain visible.
    p.drawText(celula, horizontal | Qt::AlignVCenter, fontMetrics().elidedText(texto, Qt::ElideLeft, celula.width()));
  }
}

}  // namespace cxDBGridZyn

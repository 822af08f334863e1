#pragma once
// The parts of the data grid around its rows: the group-by box above the column headers (a column
// dragged onto it groups by that column), the footer under the rows (the view's summaries, each
// under its column) and the filter bar. All are children of the grid and live as long as it does.

#include <QWidget>

class QToolButton;

namespace cxDBGridZyn {

class TcxDBGridZyn;

// The type of the drag that carries a column's field name from the header to the group-by box.
inline constexpr char kMimeCampo[] = "application/x-qelvadi-campo";

class TCaixaAgrupamento : public QWidget {
  Q_OBJECT
 public:
  explicit TCaixaAgrupamento(TcxDBGridZyn *grade);
  // The text shown while nothing is grouped.
  QString Texto() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *) override;
  void dragEnterEvent(QDragEnterEvent *e) override;
  void dropEvent(QDropEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;  // on a field: no longer grouped by it

 private:
  TcxDBGridZyn *grade_;
};

// The filter bar under the rows while a column filter is set: its conditions and a button that
// clears them all.
class TBarraFiltro : public QWidget {
  Q_OBJECT
 public:
  explicit TBarraFiltro(TcxDBGridZyn *grade);
  QToolButton *BotaoLimpar() const { return limpar_; }

 protected:
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;

 private:
  TcxDBGridZyn *grade_;
  QToolButton *limpar_;
};

class TRodapeGrade : public QWidget {
  Q_OBJECT
 public:
  explicit TRodapeGrade(TcxDBGridZyn *grade);

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  TcxDBGridZyn *grade_;
};

}  // namespace cxDBGridZyn

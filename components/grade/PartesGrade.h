#pragma once
// The parts of the data grid around its rows: the group-by box above the column headers (a column
// dragged onto it groups by that column) and the footer under the rows (the view's summaries, each
// under its column). Both are children of the grid and live as long as it does.

#include <QWidget>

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

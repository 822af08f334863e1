#pragma once
// TJanelaGrade: the rows of the grid's view (TVisaoGrade) that the table view itself holds. Qt's
// table view keeps an entry per row in its vertical header, made again on every reset; over a
// large result that alone outgrows the rest of the first frame. So the table view is handed a
// window of at most Limite consecutive rows of the view, which the grid moves as the user scrolls
// or moves the cursor; with no more rows than that the window is the whole view, row for row.
// Everything else (the dataset cursor, summaries, export) works on the view's rows; only the
// table view's indexes are window rows. The view is not owned and must outlive the window.

#include <QAbstractTableModel>

namespace cxDBGridZyn {

class TVisaoGrade;

class TJanelaGrade : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TJanelaGrade(TVisaoGrade *visao, QObject *parent = nullptr);

  // Rows held at most; takes effect on the next reset of the view.
  int Limite = 3072;

  TVisaoGrade *Visao() const { return visao_; }
  int Inicio() const { return inicio_; }  // the view's row at the window's row 0
  int Total() const;                     // rows of the view
  // True when the window holds fewer rows than the view.
  bool Parcial() const { return linhas_ < Total(); }
  // A window row as the view's row and back; -1 stays -1, and a view row outside the window is -1.
  int DaVisao(int linha) const { return linha < 0 ? -1 : inicio_ + linha; }
  int NaJanela(int linhaVisao) const {
    return linhaVisao >= inicio_ && linhaVisao < inicio_ + linhas_ ? linhaVisao - inicio_ : -1;
  }
  // Moves the window to start at that view row (bounded to the view). The rows that leave go
  // out as removed rows, the ones that come as inserted rows, so the table view keeps its columns.
  void Move(int inicio);

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  // The roles of one cell asked together (the delegate does when it measures): mapped once.
  void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  void sort(int column, Qt::SortOrder order) override;

  // True from the view's rows about to come or go until the window holds its rows again: the
  // table's rows are changing, and the window must not be moved meanwhile.
  bool Mudando() const { return mudando_; }

 signals:
  // Around the rows the window drops or takes by itself to keep its size after the view's rows
  // came or went: the table loses or gains rows the view kept.
  void Completando();
  void Completada();

 private:
  QModelIndex NaVisao(const QModelIndex &index) const;
  void Completa();  // the window back to min(Total, Limite) rows after the view lost or gained some

  TVisaoGrade *visao_;
  int inicio_ = 0;
  int linhas_ = 0;
  // Between a change's begin and end signals of the view: how the window is affected.
  int antes_ = 0;               // rows inserted or removed before the window
  int dentroDe_ = -1, dentroAte_ = -1;  // window rows being removed, or the insertion's window rows
  bool inserindo_ = false;
  bool mudando_ = false;
};

}  // namespace cxDBGridZyn

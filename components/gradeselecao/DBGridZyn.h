#pragma once
// TDBGridZyn: the plain data grid with a check column (a Boolean field SEL, toggled by a click,
// set or cleared for all rows), sorting by a click on a column title, zebra rows, frozen columns
// at the left, the user's own column captions, a per-user column layout in GER_USUARIO_GRID (read
// the first time the grid paints, saved after every mouse-up) and an export of the columns to a
// text file. The grid owns its columns and model; the dataset, the connection, the proxy and the
// images are not owned and must outlive their use.
//
// Columns are the grid's own list (field, caption, width) in display order, like the platform
// grid's Columns: a reopened or re-sorted dataset keeps them while its fields stay the same.

#include <QPixmap>
#include <QTableView>
#include <array>
#include <memory>
#include <vector>

class TdmConexaoServerClient;

namespace data {
class ClientDataSet;
class Connection;
class DataSetModel;
class Field;
}  // namespace data

namespace LayoutsGrade {
class TLayoutsGrade;
struct TColuna;
}

namespace DBGridZyn {

class TModeloGrade;

struct TColuna {
  QString FieldName;
  QString Caption;
  int Width = 64;
};

class TDBGridZyn : public QTableView {
  Q_OBJECT
 public:
  explicit TDBGridZyn(QWidget *parent = nullptr);
  ~TDBGridZyn() override;

  // --- data ---
  void SetDataSet(data::ClientDataSet *ds);  // nullptr unbinds
  data::ClientDataSet *DataSet() const;

  // --- columns, in display order (index 0 first) ---
  int ColumnCount() const;
  const TColuna &Column(int i) const;
  void SetCaption(int i, const QString &caption);
  void SetWidth(int i, int width);
  void MoveColumn(int from, int to);  // the platform's Columns[from].Index := to
  data::Field *ColumnField(int i) const;  // nullptr when the column's field is not in the dataset
  // Frozen columns counted with the record indicator, as the platform grid counts them: 1 means
  // none, 4 freezes the first three data columns, which then stay in place while the others
  // scroll.
  int FixedCols() const { return fFixedCols; }
  void SetFixedCols(int n);

  // --- settings ---
  bool GridSelecao = false;  // the SEL column is a check column
  bool Ordenar = true;       // title clicks sort
  bool Zebrar = true;
  bool GravarEstado = true;  // the layout is read and saved
  QString CamposOrdenacaoFixa;
  QString Tecnologia;   // "DATASNAP": layouts saved through the proxy, read over SQLConnection
  QString NomeFormPai;  // NOME_UNIT; the window's name when empty (none inside a frame)
  int Idioma = 1;       // 2: Spanish texts
  data::Connection *SQLConnection = nullptr;
  TdmConexaoServerClient *ConexaoServerClient = nullptr;
  std::array<QPixmap, 2> ImageListSelecao;  // [0] unmarked, [1] marked; both null: no check column
  bool nao_ordena = false;       // for the form: the user moved, resized or right-clicked
  bool estado_gravado = false;  // the layout has been read
  int Usuario = 0;

  // --- operations ---
  // Saves the layout of the columns in one transaction; false (nothing changed in the table) when
  // it could not, or when there is no name, no connection or GravarEstado is off.
  bool GravaEstado();
  void LeEstado();
  // Puts stored column rows on the grid: each row's field gets its caption (unless blank, or a
  // "DEMANDA_" field of the grid GRIDDEMANDA), width and position (one past the last column moves
  // it to the end, or with SoDentro leaves it); FixedCols becomes the fixed rows + 1 when any.
  void AplicaLayout(const std::vector<LayoutsGrade::TColuna> &Colunas, bool SoDentro);
  // The rows that store the columns as they stand: field and caption ("[*]" removed) by index,
  // the first FixedCols - 1 marked fixed.
  std::vector<LayoutsGrade::TColuna> ColunasDoLayout() const;
  void ApagaEstado();  // removes the stored layout (Shift+R)
  void MarcarTodos() { MarcaTodos(true); }
  void DesMarcarTodos() { MarcaTodos(false); }
  void ExportToTxt();
  // The name the layout is stored under: NomeFormPai, else the window's name; empty for a grid
  // inside a frame.
  QString NomeUnit() const;
  // Sorts the dataset by the column (display index), as a click on its title does.
  void Ordena(int coluna);
  // The user's caption asked in an input box, as a right-click on a title does.
  void PerguntaTitulo(int coluna);

 protected:
  void paintEvent(QPaintEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  void keyReleaseEvent(QKeyEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  void updateGeometries() override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

 private:
  bool ColunaSelecao(int i) const;  // the check column, with the check column active
  void CliqueCelula(const QModelIndex &index);
  void TituloClicado(int coluna);
  void MarcaTodos(bool valor);
  void AplicaLarguras();
  void AtualizaFixas();
  bool CabecalhoDe(QObject *watched) const;
  QString Texto(int qual) const;
  LayoutsGrade::TLayoutsGrade Layouts() const;  // over this grid's connection, mode and proxy

  std::unique_ptr<data::DataSetModel> fonte_;
  TModeloGrade *modelo_;
  QTableView *fixas_ = nullptr;  // the frozen columns, drawn over the left of the grid
  int fFixedCols = 1;
  bool fTeclaShiftPressionada = false;
  bool bPvOrdenacaoAtiva = false;
  bool lendo_ = false;         // LeEstado pending from a paint
  bool ajustando_ = false;     // widths being applied, not changed by the user
};

}  // namespace DBGridZyn

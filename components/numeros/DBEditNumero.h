#pragma once
// TDBEditNumero: the data-aware twin of TEditNumero. It shows and edits the field DataField of
// the dataset DataSource (not owned; it must outlive the edit or be unbound first). While focused
// it checks typing against the edit mask; on exit it writes the text into the field and shows the
// mask's decimals without thousands dots; unfocused, it hands the mask to a numeric field as its
// display format. A text that does not read as a number is not written: the conversion error is
// shown and the focus comes back.

#include <QLineEdit>
#include <functional>
#include <memory>

namespace data {
class ClientDataSet;
class Field;
}  // namespace data

namespace EditNumero {

class TDBEditNumero : public QLineEdit {
  Q_OBJECT
 public:
  explicit TDBEditNumero(QWidget *parent = nullptr);
  ~TDBEditNumero() override;

  void SetDataSource(data::ClientDataSet *DataSource, const QString &DataField);
  data::ClientDataSet *DataSource() const { return ds_; }
  data::Field *Field() const;

  QString MascaraEdicao() const { return StMascara; }
  void SetMascaraEdicao(const QString &m) { StMascara = m; }

  // Kept with the form; nothing here reads them.
  unsigned DecimalPlaces = 0;
  bool DecimalPlacesAlwaysShown = false;
  QString DisplayFormat;
  double MaxValue = 0;
  bool ShowButton = false;
  double Value = 0;

  std::function<void(TDBEditNumero &)> OnChange;

 protected:
  void focusInEvent(QFocusEvent *e) override;
  void focusOutEvent(QFocusEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;

 private:
  class Ligacao;
  friend class Ligacao;
  void Change();
  void DoEnter();
  void DoExit();
  void DataChange();  // the field's value changed or the record moved
  bool EmEdicao() const;  // the dataset is in edit or insert state
  bool Edita();           // puts the dataset into edit state; false when it cannot
  void Escreve(const QString &s);  // own rewrite, without change handling
  void DesfazTecla();
  void Calculadora();

  data::ClientDataSet *ds_ = nullptr;
  QString campo_;
  std::unique_ptr<Ligacao> ligacao_;
  QString StMascara;
  QString ult_texto;
  bool sem_eventos = false;
  bool limpar = false;
  bool modificado_ = false;  // typed since the field was last read
  bool saindo_ = false;
  int iPvQtdVezesTeclaCtrl = 0;
  int cursorAnterior_ = 0;
  int maxDigitado_ = 0;  // characters that typing may reach: the mask's length (0: no bound)
  bool emOutraJanela_ = false;  // the focus went to another window, not to another control
};

}  // namespace EditNumero

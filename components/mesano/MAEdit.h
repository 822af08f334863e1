#pragma once
// TMesAnoEdit: the field for a month of a year, written "MM/YYYY". A drop-down combo box whose
// text is the value; its arrow opens the month picker (TFCalMes) instead of the list, and a text
// that is no month/year is pointed out when the field loses the focus (and kept as typed).
// The list stays empty unless code fills it. The picker lives only while it is open.

#include <QComboBox>
#include <QStringList>
#include <functional>

namespace MAEdit {

// "MM/YYYY" of a date text read under the process-wide settings (EConvertError when it is none):
// month with two digits, year with at least two.
QString TextoMesAno(const QString &Data);
// Where the picker opens for a field whose client area runs from p to q on the screen: just under
// it, moved left to fit the screen's width, or just above it when it would pass the bottom.
QPoint PosicaoCalendario(QPoint p, QPoint q, QSize form, QSize tela);

class TCustomMesAnoEdit : public QComboBox {
  Q_OBJECT
 public:
  using TNotifyEvent = std::function<void(TCustomMesAnoEdit &Sender)>;

  explicit TCustomMesAnoEdit(QWidget *parent = nullptr);

  QString Text() const { return currentText(); }
  void SetText(const QString &Value) { setEditText(Value); }

  // Written to the edit as given; each creation of the window caps it to 1..255 (else 255).
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);
  int LimiteTexto() const;  // the limit the edit holds now
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);

  int SelStart() const;
  int SelLength() const;
  QString SelText() const;
  void SelectAll();
  void Clear();  // the text and the items
  bool DroppedDown() const;

  // The checks made when the field loses the focus: a warning for a text that is no month/year.
  void Valida();
  // Opens the month picker under the field (above it near the bottom of the screen), as a click
  // on the arrow does.
  void AbreCalendario();
  bool CalMesAtivo = false;  // the picker is open: losing the focus to it validates nothing

  // Builds the window again, keeping the items (a change of Sorted does this).
  void RecriaJanela();

  // The list's own drop-down (F4, Alt+Down) shows the list and fires nothing.
  TNotifyEvent OnChange, OnClick, OnDblClick, OnEnter, OnExit;

 protected:
  virtual void Change();
  void CriaJanela();
  void focusInEvent(QFocusEvent *e) override;
  void focusOutEvent(QFocusEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;

 private:
  int FMaxLength = 0;
  bool FSorted = false;
  bool FIsFocused = false;
  QString textoAntesDosItens_;
};

class TMesAnoEdit : public TCustomMesAnoEdit {
  Q_OBJECT
 public:
  using TCustomMesAnoEdit::TCustomMesAnoEdit;
};

}  // namespace MAEdit

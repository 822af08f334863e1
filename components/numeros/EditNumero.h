#pragma once
// TEditNumero: a single-line edit for a number shaped by an edit mask (MascaraEdicao, a number
// pattern such as "##0.00" or "###,###,##0.00"). While focused it refuses keystrokes the mask does
// not allow (too many integer or decimal digits, letters, a minus after digits); on exit it shows
// the number formatted by the mask; Ctrl pressed twice opens the calculator. It holds its own
// number (Value). TabelaORM is a reference the binding component manages.
//
// A refused keystroke is undone by putting back the text and caret it had before it, so a paste
// that does not fit is refused as a whole.

#include <QLineEdit>
#include <functional>

class TQuorTabelaORM;

namespace EditNumero {

// ",0.##" and "0" stand for thirteen integer digits and no decimals.
QString NormalizaMascara(const QString &Mascara);
// The digit positions of a mask: before and after its first "." (or ":"), at most 10 decimals.
struct TDigitosMascara {
  int Inteiros = 0;
  int Decimais = 0;
};
TDigitosMascara DivideMascara(const QString &Mascara);
// Not blank, and only "-" and digits once "," and "." are removed.
bool TextoNumerico(const QString &Texto);
// The calculator's limit for a mask ("###,##0.00" gives 999999,99); empty when the mask has none.
QString LimiteMascara(const QString &Mascara);
// The number formatted by a mask (the general form for an empty one).
QString FormataMascara(const QString &Mascara, double Valor);
// Opens the calculator for an edit; true with its value when the user confirmed it.
bool AbreCalculadora(QWidget *Edit, double &Valor);

class TEditNumero : public QLineEdit {
  Q_OBJECT
 public:
  explicit TEditNumero(QWidget *parent = nullptr);

  Qt::Alignment Alignment() const { return alignment() & Qt::AlignHorizontal_Mask; }
  void SetAlignment(Qt::Alignment a) { setAlignment(a | Qt::AlignVCenter); }

  QString MascaraEdicao() const { return StMascara; }
  void SetMascaraEdicao(const QString &m) { StMascara = m; }

  // The text without surrounding blanks. Writing a number (thousands dots allowed) shows it
  // formatted by the mask and holds it; anything else clears the edit and holds 0.
  QString Text() const;
  void SetText(const QString &s);
  double Value() const { return FValue; }
  void SetValue(double v);
  // The shown text read back ("1.234,5" gives 1234.5); 0 when it does not read as a number.
  double ValorFloat() const;

  // Kept with the form; nothing here reads them.
  unsigned DecimalPlaces = 0;
  bool DecimalPlacesAlwaysShown = false;
  QString DisplayFormat;
  double MaxValue = 0;
  bool ShowButton = false;
  TQuorTabelaORM *TabelaORM = nullptr;
  QString NomeCampo;

  std::function<void(TEditNumero &)> OnChange;

 protected:
  void focusInEvent(QFocusEvent *e) override;
  void focusOutEvent(QFocusEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;

 private:
  void Change();
  void DoEnter();
  void DoExit();
  void DesfazTecla();
  void Calculadora();
  void Escreve(const QString &s);  // the edit's text without change handling

  QString StMascara;
  bool saindo = false;
  bool editando = false;
  bool naopassou = false;
  double FValue = 0;
  int iPvQtdVezesTeclaCtrl = 0;
  QString textoAceito_;  // text and caret before the keystroke being checked
  int cursorAceito_ = 0;
  bool emOutraJanela_ = false;  // the focus went to another window, not to another control
};

}  // namespace EditNumero

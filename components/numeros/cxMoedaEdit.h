#pragma once
// TcxMoedaEdit: the field for an amount in reais. Digits enter from the right as on a cash
// register (1, 2, 3, 4, 5 shows 123,45), the amount always has two decimals, thousands dots and,
// with MostrarSimboloMoeda, "R$ ". "." flips the sign when AceitaNegativo; Escape and Delete zero
// the amount; an operator key opens the calculator with that key already pressed. Other
// characters, pastes and drops are refused. A read-only edit changes by no key at all. TabelaORM is a reference the binding component manages.

#include <QLineEdit>
#include <QVariant>
#include <functional>

class TQuorTabelaORM;

namespace cxCurrencyCalcEdit {

// The display and edit patterns of the two symbol settings.
QString PadraoMoeda(bool MostrarSimboloMoeda);

class TcxMoedaEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TcxMoedaEdit(QWidget *parent = nullptr);

  double Value() const { return editValue_.isValid() ? editValue_.toDouble() : 0; }
  void SetValue(double v);
  QVariant EditValue() const { return editValue_; }  // invalid: null (shown empty)
  void SetEditValue(const QVariant &v);

  bool MostrarSimboloMoeda() const { return fMostrarSimboloMoeda; }
  void SetSimboloMoeda(bool Value);
  bool NegativoVermelho = true;
  bool AceitaNegativo = false;
  TQuorTabelaORM *TabelaORM = nullptr;
  QString NomeCampo;

  QString DisplayFormat() const { return displayFormat_; }
  void FormataParametros();

  std::function<void(TcxMoedaEdit &)> OnChange;  // after every change of the amount

 protected:
  void keyPressEvent(QKeyEvent *e) override;
  void contextMenuEvent(QContextMenuEvent *e) override;

 private:
  void KeyPress(QChar k);
  void AbreCalculadora(QChar k);
  void Mostra();
  void CaretNoFim() { setCursorPosition(int(text().size())); }

  bool fMostrarSimboloMoeda = false;
  QString displayFormat_;
  QVariant editValue_;
};

}  // namespace cxCurrencyCalcEdit

#pragma once
// TCalculadora: the pocket calculator the numeric and currency edits open (Ctrl twice, or an
// operator key in the currency edit). Keys and buttons work alike: digits, ",", + - * /, "=" or
// Enter, Backspace, Escape or "C" to clear. OK (Enter after a result) accepts; Value() is the
// number shown, and Display() reads "Error" after a division by zero.

#include <QDialog>
#include <QString>

class QLineEdit;

namespace Calculadora {

class TCalculadora : public QDialog {
  Q_OBJECT
 public:
  explicit TCalculadora(QWidget *parent = nullptr);

  double Value() const;
  void SetValue(double v);
  QString Display() const;
  // One key as typed: a digit, ",", "+", "-", "*", "/", "=", "C" or a backspace ("\b").
  void Tecla(QChar c);

  QLineEdit *edtVisor = nullptr;

 protected:
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void Calcula();
  QString visor_ = QStringLiteral("0");
  double acumulado_ = 0;
  QChar operacao_;        // pending operator, null when none
  bool novoNumero_ = true;  // the next digit starts a new number
  bool erro_ = false;
};

}  // namespace Calculadora

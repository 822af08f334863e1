/*
 * A four-function calculator that works strictly left to right, without operator precedence.
 * Buttons and keyboard both feed Tecla, which edits the display text or stores an operator, and
 * Calcula applies the stored operator to acumulado_ and the display. The display text is itself
 * the current number: Value() and the calculations parse it back. After an error, only C or
 * SetValue makes the keys work again.
 */
#include "components/numeros/Calculadora.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "platform/runtime/Convert.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/QtLocale.h"

namespace Calculadora {

TCalculadora::TCalculadora(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Calculadora"));
  setLocale(runtime::BrazilianLocale());
  setWindowTitle(QStringLiteral("Calculadora"));
  auto *grade = new QGridLayout(this);
  edtVisor = new QLineEdit(visor_, this);
  edtVisor->setObjectName(QStringLiteral("edtVisor"));
  edtVisor->setReadOnly(true);
  edtVisor->setAlignment(Qt::AlignRight);
  // Neither the display nor the buttons take the focus, so typed keys reach the dialog's own
  // keyPressEvent.
  edtVisor->setFocusPolicy(Qt::NoFocus);
  grade->addWidget(edtVisor, 0, 0, 1, 4);
  const char *teclas[] = {"7", "8", "9", "/", "4", "5", "6", "*", "1", "2", "3", "-", "0", ",", "=", "+"};
  for (int i = 0; i < 16; ++i) {
    const QString t = QString::fromLatin1(teclas[i]);
    auto *b = new QPushButton(t, this);
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this, t] { Tecla(t[0]); });
    grade->addWidget(b, 1 + i / 4, i % 4);
  }
  auto *limpa = new QPushButton(QStringLiteral("C"), this);
  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  auto *cancela = new QPushButton(QStringLiteral("Cancelar"), this);
  ok->setObjectName(QStringLiteral("btnOk"));
  cancela->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton *b : {limpa, ok, cancela}) b->setFocusPolicy(Qt::NoFocus);
  grade->addWidget(limpa, 5, 0);
  grade->addWidget(ok, 5, 2);
  grade->addWidget(cancela, 5, 3);
  connect(limpa, &QPushButton::clicked, this, [this] { Tecla(u'C'); });
  connect(ok, &QPushButton::clicked, this, [this] {
    Calcula();
    accept();
  });
  connect(cancela, &QPushButton::clicked, this, &QDialog::reject);
}

// An error counts as 0; Display() tells it from a real zero.
double TCalculadora::Value() const { return erro_ ? 0 : runtime::StrToFloatDef(visor_, 0); }

void TCalculadora::SetValue(double v) {
  visor_ = runtime::FloatToStr(v);
  edtVisor->setText(visor_);
  novoNumero_ = true;
  erro_ = false;
}

QString TCalculadora::Display() const { return visor_; }

// Without a pending operator this does nothing, so a second "=" leaves the result alone. The
// display is the right operand even if no new digit came: 5 + = gives 10.
void TCalculadora::Calcula() {
  if (operacao_.isNull() || erro_) return;
  const double b = runtime::StrToFloatDef(visor_, 0);
  double r = acumulado_;
  switch (operacao_.unicode()) {
    case u'+': r += b; break;
    case u'-': r -= b; break;
    case u'*': r *= b; break;
    case u'/':
      if (b == 0) {
        erro_ = true;
        visor_ = QStringLiteral("Error");
        operacao_ = {};
        edtVisor->setText(visor_);
        return;
      }
      r /= b;
      break;
  }
  operacao_ = {};
  visor_ = runtime::FloatToStr(r);
  novoNumero_ = true;
  edtVisor->setText(visor_);
}

void TCalculadora::Tecla(QChar c) {
  if (c == u'C') {
    visor_ = QStringLiteral("0");
    acumulado_ = 0;
    operacao_ = {};
    novoNumero_ = true;
    erro_ = false;
  } else if (erro_) {
    return;
  } else if (c.isDigit() || c == u',') {
    // The first key after a result or an operator replaces the display. Starting from "0", a comma
    // gives "0," while a digit takes the zero's place.
    if (novoNumero_) visor_ = QStringLiteral("0");
    novoNumero_ = false;
    if (c == u',') {
      if (!visor_.contains(u',')) visor_ += u',';
    } else {
      visor_ = visor_ == u"0" ? QString(c) : visor_ + c;
    }
  } else if (c == u'\b') {
    // Only a number being typed can be shortened, not a result; removing its last digit leaves
    // "0".
    if (!novoNumero_) {
      visor_.chop(1);
      if (visor_.isEmpty() || visor_ == u"-") visor_ = QStringLiteral("0");
    }
  } else if (c == u'=') {
    Calcula();
  } else if (c == u'+' || c == u'-' || c == u'*' || c == u'/') {
    // A typed operand completes the pending operation first: 2 + 3 * 4 = makes 5, then 20. With no
    // new digit the operator is merely replaced, so 2 + * 3 = gives 6.
    if (!novoNumero_) Calcula();
    if (erro_) return;
    acumulado_ = runtime::StrToFloatDef(visor_, 0);
    operacao_ = c;
    novoNumero_ = true;
  }
  edtVisor->setText(visor_);
}

// Enter calculates and closes at once, while "=" keeps the dialog open. A typed point is taken as
// the comma.
void TCalculadora::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Calcula();
      accept();
      return;
    case Qt::Key_Escape: reject(); return;
    case Qt::Key_Backspace: Tecla(u'\b'); return;
    case Qt::Key_Delete: Tecla(u'C'); return;
    default: break;
  }
  const QString t = event->text();
  if (t.size() == 1) {
    QChar c = t[0];
    if (c == u'.') c = u',';
    if (c.isDigit() || QStringLiteral(",+-*/=cC").contains(c)) {
      Tecla(c.toUpper());
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

}  // namespace Calculadora

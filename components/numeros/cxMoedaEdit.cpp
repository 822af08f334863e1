#include "components/numeros/cxMoedaEdit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

#include "components/numeros/Calculadora.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/QtLocale.h"

namespace cxCurrencyCalcEdit {

QString PadraoMoeda(bool MostrarSimboloMoeda) {
  return MostrarSimboloMoeda ? QStringLiteral("R$ ,0.00;R$ -,0.00") : QStringLiteral(",0.00;-,0.00");
}

TcxMoedaEdit::TcxMoedaEdit(QWidget *parent) : QLineEdit(parent) {
  setLocale(runtime::BrazilianLocale());
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setDragEnabled(false);
  setAcceptDrops(false);
  // Whatever edits the text other than the keys above (a paste, a drop, the menu) is undone.
  connect(this, &QLineEdit::textEdited, this, [this] {
    Mostra();
    CaretNoFim();
  });
  FormataParametros();
  SetEditValue(0.0);
}

void TcxMoedaEdit::FormataParametros() {
  displayFormat_ = PadraoMoeda(fMostrarSimboloMoeda);
  Mostra();
}

void TcxMoedaEdit::SetSimboloMoeda(bool Value) {
  fMostrarSimboloMoeda = Value;
  FormataParametros();
}

void TcxMoedaEdit::Mostra() {
  setText(editValue_.isValid() ? runtime::FormatFloat(displayFormat_, editValue_.toDouble()) : QString());
}

void TcxMoedaEdit::SetEditValue(const QVariant &v) {
  editValue_ = v.isValid() ? QVariant(v.toDouble()) : QVariant();
  Mostra();
  if (NegativoVermelho) {
    QPalette p = palette();
    p.setColor(QPalette::Text, Value() < 0 ? Qt::red : Qt::black);
    setPalette(p);
  }
  if (OnChange) OnChange(*this);
}

void TcxMoedaEdit::SetValue(double v) { SetEditValue(v); }

void TcxMoedaEdit::KeyPress(QChar k) {
  // A read-only amount is only shown: Escape (often pressed to close the screen), the calculator
  // and Delete would otherwise zero or replace it, and the bound table object with it.
  if (isReadOnly()) return;
  const bool digito = k >= u'0' && k <= u'9';
  const bool retrocesso = k == u'\b';
  if (retrocesso || k == u'.' || digito) {
    if (digito && hasSelectedText() && selectedText() == text()) {
      SetValue(0);
      CaretNoFim();
    }
    const int limite = fMostrarSimboloMoeda ? 22 : 19;
    if (text().size() <= limite || retrocesso) {
      QString r = runtime::Trim(text());
      if (digito) r += k;
      r.remove(u'.').remove(QStringLiteral("R$ ")).replace(u'(', u'-').remove(u',').remove(u')');
      if (retrocesso) r.chop(1);
      std::reverse(r.begin(), r.end());
      if (r.size() == 1) r += u'0';
      r = r.left(2) + u',' + r.mid(2);
      std::reverse(r.begin(), r.end());
      // Nothing left to read (a backspace over the last digit) is zero.
      double x = runtime::StrToFloatDef(r, 0);
      if (k == u'.' && AceitaNegativo) x = -x;
      SetValue(x);
      CaretNoFim();
    }
  } else if (k == u'*' || k == u'+' || k == u'-' || k == u'/') {
    AbreCalculadora(k);
  } else if (k == QChar(27)) {
    SetValue(0);
    CaretNoFim();
  }
}

namespace {

// A quotient rarely ends in cents (100 / 3): the amount taken is the one the edit shows, so what
// callers read and store is never a fraction of a cent away from the text the user saw.
double EmCentavos(double v) { return runtime::StrToFloat(runtime::FormatFloat(QStringLiteral("0.00"), v)); }

}  // namespace

void TcxMoedaEdit::AbreCalculadora(QChar k) {
  Calculadora::TCalculadora calc(this);
  calc.SetValue(Value());
  calc.Tecla(k);
  if (calc.exec() != QDialog::Accepted) return;
  if (calc.Display() == u"Error") SetEditValue(0.0);
  else SetValue(EmCentavos(calc.Value()));
  if (Value() < 0 && !AceitaNegativo) SetValue(-Value());
  CaretNoFim();
}

void TcxMoedaEdit::keyPressEvent(QKeyEvent *e) {
  if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo) ||
      e->matches(QKeySequence::Redo)) {
    e->accept();
    return;
  }
  switch (e->key()) {
    case Qt::Key_Backspace: KeyPress(u'\b'); return;
    case Qt::Key_Escape: KeyPress(QChar(27)); return;
    case Qt::Key_Delete:
      if (isReadOnly()) return;
      SetValue(0);
      CaretNoFim();
      return;
    default: break;
  }
  const QString t = e->text();
  if (t.size() == 1 && t[0].isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    // Every character is taken here: digits and signs as above, the rest ignored.
    KeyPress(t[0]);
    return;
  }
  QLineEdit::keyPressEvent(e);  // caret movement, selection, copy
}

void TcxMoedaEdit::contextMenuEvent(QContextMenuEvent *e) {
  // The menu offers copying and selecting only: the amount changes by keystrokes alone.
  QMenu *menu = createStandardContextMenu();
  for (QAction *a : menu->actions()) {
    const QString nome = a->objectName();
    if (nome == u"edit-paste" || nome == u"edit-cut" || nome == u"edit-delete" || nome == u"edit-undo" ||
        nome == u"edit-redo")
      a->setEnabled(false);
  }
  menu->exec(e->globalPos());
  delete menu;
}

}  // namespace cxCurrencyCalcEdit

#include "components/numeros/EditNumero.h"

#include <QKeyEvent>

#include <utility>

#include "components/numeros/Calculadora.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/QtLocale.h"

namespace EditNumero {

QString NormalizaMascara(const QString &Mascara) {
  if (Mascara == u",0.##" || Mascara == u"0") return QStringLiteral("############0");
  return Mascara;
}

TDigitosMascara DivideMascara(const QString &Mascara) {
  QString inteira = Mascara, decimal;
  qsizetype p = Mascara.indexOf(u'.');
  if (p < 1) p = Mascara.indexOf(u':');
  if (p >= 1) {
    inteira = Mascara.left(p);
    decimal = Mascara.mid(p + 1, 10);
  }
  auto digitos = [](const QString &s) { return int(s.count(u'#') + s.count(u'0')); };
  return {digitos(inteira), digitos(decimal)};
}

bool TextoNumerico(const QString &Texto) {
  QString t = runtime::Trim(Texto);
  if (t.isEmpty()) return false;
  t.remove(u',').remove(u'.');
  for (QChar c : t)
    if (c != u'-' && !(c >= u'0' && c <= u'9')) return false;
  return true;
}

QString LimiteMascara(const QString &Mascara) {
  QString limite = Mascara;
  limite.remove(u',').replace(u'.', u',');
  for (QChar &c : limite)
    if (c == u'#' || c == u'0') c = u'9';
  return TextoNumerico(limite) ? limite : QString();
}

QString FormataMascara(const QString &Mascara, double Valor) {
  return Mascara.isEmpty() ? runtime::FloatToStr(Valor) : runtime::FormatFloat(Mascara, Valor);
}

bool AbreCalculadora(QWidget *Edit, double &Valor) {
  Calculadora::TCalculadora calc(Edit);
  if (calc.exec() != QDialog::Accepted) return false;
  Valor = calc.Value();
  return true;
}

TEditNumero::TEditNumero(QWidget *parent) : QLineEdit(parent) {
  setLocale(runtime::BrazilianLocale());
  SetAlignment(Qt::AlignRight);
  connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
}

QString TEditNumero::Text() const { return runtime::Trim(text()); }

void TEditNumero::Escreve(const QString &s) {
  naopassou = true;
  setText(s);
  naopassou = false;
  textoAceito_ = text();
  cursorAceito_ = cursorPosition();
}

void TEditNumero::SetText(const QString &s) {
  StMascara = NormalizaMascara(StMascara);
  double v = 0;
  QString semMilhar = runtime::Trim(s);
  semMilhar.remove(u'.');
  if (TextoNumerico(s) && runtime::TryStrToFloat(semMilhar, v)) {
    setText(FormataMascara(StMascara, v));
    FValue = v;
  } else {
    FValue = 0;
    Escreve({});
  }
}

void TEditNumero::SetValue(double v) {
  StMascara = NormalizaMascara(StMascara);
  FValue = v;
  SetText(FormataMascara(StMascara, v));
}

double TEditNumero::ValorFloat() const {
  QString t = Text();
  t.remove(u'.').replace(u',', u'.');
  if (t.isEmpty()) return 0;
  runtime::FormatSettings ponto;
  ponto.DecimalSeparator = u'.';
  return runtime::StrToFloatDef(t, 0, ponto);
}

void TEditNumero::DesfazTecla() {
  naopassou = true;
  setText(textoAceito_);
  setCursorPosition(cursorAceito_);
  naopassou = false;
  if (OnChange) OnChange(*this);
}

void TEditNumero::Change() {
  if (naopassou) return;
  if (OnChange) OnChange(*this);
  if (!editando || saindo) {
    textoAceito_ = text();
    cursorAceito_ = cursorPosition();
    return;
  }
  const QString t = Text();
  QString permitidos = QStringLiteral("-0123456789");
  if (StMascara.contains(u'.')) permitidos += u',';
  if (t.contains(u'-') && !t.startsWith(u'-')) {
    // A minus typed after the digits goes with the last character and the rest is formatted. Typed
    // between digits, cutting the last character would leave no number, and the write would wipe
    // the whole value: that key is undone like any other that does not fit.
    if (!t.endsWith(u'-') || t.chopped(1).lastIndexOf(u'-') > 0) return DesfazTecla();
    SetText(t.chopped(1));
    return;
  }
  for (QChar c : t)
    if (!permitidos.contains(c)) return DesfazTecla();
  if (!StMascara.isEmpty()) {
    const TDigitosMascara d = DivideMascara(StMascara);
    const qsizetype virgula = t.indexOf(u',');
    if (virgula >= 0) {
      if (t.mid(virgula + 1, 20).size() > d.Decimais || virgula + 1 > d.Inteiros + 1) return DesfazTecla();
    } else if (t.size() > d.Inteiros) {
      return DesfazTecla();
    }
  }
  textoAceito_ = text();
  cursorAceito_ = cursorPosition();
}

void TEditNumero::DoEnter() {
  saindo = false;
  editando = true;
  StMascara = NormalizaMascara(StMascara);
  SetText(Text().remove(u'.'));
  textoAceito_ = text();
  cursorAceito_ = cursorPosition();
  selectAll();
}

void TEditNumero::DoExit() {
  saindo = true;
  editando = false;
  double v = 0;
  // Left without the formatting rewrite, the value still follows what the edit shows: a cleared
  // edit holds 0, and a number typed without a mask holds that number, not the one before it.
  if (Text().isEmpty()) {
    FValue = 0;
    return;
  }
  if (StMascara.contains(u':')) return;
  if (StMascara.isEmpty()) {
    FValue = runtime::TryStrToFloat(Text().remove(u'.'), v) ? v : 0;
    return;
  }
  if (runtime::TryStrToFloat(Text().remove(u'.'), v))
    SetText(runtime::FormatFloat(StMascara, v));
  else
    SetText({});
}

void TEditNumero::focusInEvent(QFocusEvent *e) {
  QLineEdit::focusInEvent(e);
  // Back from another window: the field was never left, and the typing goes on as it was.
  if (std::exchange(emOutraJanela_, false)) return;
  DoEnter();
}

void TEditNumero::focusOutEvent(QFocusEvent *e) {
  QLineEdit::focusOutEvent(e);
  // Another window coming to the front (the user switching programs, the calculator, a message)
  // is not leaving the field: formatting then, and selecting all on the way back, made the next
  // key replace the number being typed.
  if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) {
    emOutraJanela_ = true;
    return;
  }
  DoExit();
}

void TEditNumero::Calculadora() {
  StMascara = NormalizaMascara(StMascara);
  double v = 0;
  if (!AbreCalculadora(this, v)) return;
  const QString limite = LimiteMascara(StMascara);
  if (limite.isEmpty()) return;
  double maximo = 0;
  if (!runtime::TryStrToFloat(limite, maximo)) return setText({});
  if (maximo >= v) {
    SetText(runtime::FloatToStr(v));
  } else {
    dialogs::Current().ShowMessage({dialogs::Kind::Error, QStringLiteral("Número inválido!"), dialogs::Button::Ok});
    setText({});
  }
}

void TEditNumero::keyPressEvent(QKeyEvent *e) {
  if (!e->isAutoRepeat()) {
    iPvQtdVezesTeclaCtrl = e->key() == Qt::Key_Control ? iPvQtdVezesTeclaCtrl + 1 : 0;
    if (iPvQtdVezesTeclaCtrl == 2) {
      Calculadora();
      iPvQtdVezesTeclaCtrl = 0;
    }
  }
  QLineEdit::keyPressEvent(e);
}

}  // namespace EditNumero

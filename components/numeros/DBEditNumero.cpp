#include "components/numeros/DBEditNumero.h"

#include <QKeyEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>
#include <utility>

#include "components/numeros/EditNumero.h"
#include "platform/data/ClientDataSet.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/QtLocale.h"

namespace EditNumero {

class TDBEditNumero::Ligacao : public data::DataSetObserver {
 public:
  explicit Ligacao(TDBEditNumero &e) : e_(e) {}
  void DataSetReset(data::ClientDataSet &) override { e_.DataChange(); }
  void RecordChanged(data::ClientDataSet &, int) override { e_.DataChange(); }
  void RecordInserted(data::ClientDataSet &, int) override { e_.DataChange(); }
  void RecordRemoved(data::ClientDataSet &, int) override { e_.DataChange(); }
  void CursorMoved(data::ClientDataSet &, int) override { e_.DataChange(); }
  void DataSetDestroyed(data::ClientDataSet &) override { e_.ds_ = nullptr; }

 private:
  TDBEditNumero &e_;
};

TDBEditNumero::TDBEditNumero(QWidget *parent) : QLineEdit(parent), ligacao_(std::make_unique<Ligacao>(*this)) {
  setLocale(runtime::BrazilianLocale());
  connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
}

TDBEditNumero::~TDBEditNumero() {
  if (ds_) ds_->RemoveObserver(ligacao_.get());
}

void TDBEditNumero::SetDataSource(data::ClientDataSet *DataSource, const QString &DataField) {
  if (ds_) ds_->RemoveObserver(ligacao_.get());
  ds_ = DataSource;
  campo_ = DataField;
  if (ds_) ds_->AddObserver(ligacao_.get());
  DataChange();
}

data::Field *TDBEditNumero::Field() const {
  return ds_ && ds_->Active() && !campo_.isEmpty() ? ds_->FindField(campo_) : nullptr;
}

bool TDBEditNumero::EmEdicao() const {
  return ds_ && (ds_->State() == data::DataSetState::Edit || ds_->State() == data::DataSetState::Insert);
}

bool TDBEditNumero::Edita() {
  if (!Field() || isReadOnly()) return false;
  if (!EmEdicao()) ds_->Edit();
  return EmEdicao();
}

void TDBEditNumero::Escreve(const QString &s) {
  const bool antes = sem_eventos;
  sem_eventos = true;
  setText(s);
  sem_eventos = antes;
}

// The field's text for editing. A numeric field without an edit format of its own gives it
// through its display format, which the change handling set to the mask: the value comes in with
// the mask's decimals, never with all the digits a division left in it.
static QString TextoParaEditar(const data::Field &f) {
  if (!f.OnGetText && f.EditFormat.isEmpty() && data::IsNumericType(f.DataType()) && !f.DisplayFormat.isEmpty())
    return f.DisplayText();
  return f.Text();
}

void TDBEditNumero::DataChange() {
  if (saindo_) return;
  data::Field *f = Field();
  if (hasFocus() && modificado_) return;
  modificado_ = false;
  // Unfocused, the change handling still runs: it hands the mask to the field.
  if (!f) setText({});
  else setText(hasFocus() ? TextoParaEditar(*f) : f->DisplayText());
}

void TDBEditNumero::DesfazTecla() {
  Escreve(ult_texto);
  setCursorPosition(qMin(cursorAnterior_, int(ult_texto.size())));
}

void TDBEditNumero::Change() {
  if (sem_eventos || !ds_) return;
  const QScopedValueRollback semEventos(sem_eventos, true);

  if (EmEdicao() && text().contains(u'.')) setText(text().remove(u'.'));
  if (limpar) {
    limpar = false;
    if (!text().isEmpty()) setText({});
  }
  const QString m = StMascara;
  const int L = int(QString(m).remove(u'.').size());
  if (!hasFocus()) {
    data::Field *f = Field();
    if (f && data::IsNumericType(f->DataType()) && f->DisplayFormat != m) {
      f->DisplayFormat = m;
      setText(f->DisplayText());  // a new display format shows at once, as a field change would
    }
    return;
  }
  const QString t = text();
  modificado_ = true;
  if (OnChange) OnChange(*this);

  QString permitidos = QStringLiteral("0123456789");
  if (m.contains(u'.')) permitidos += u',';
  if (t.indexOf(u'-', 1) > 0) {
    for (QChar c : t)
      if (permitidos.contains(c)) return DesfazTecla();
    setText(t.startsWith(u'-') ? QStringLiteral("-") : QString());
  }
  if (L > 0) {
    const TDigitosMascara d = DivideMascara(m);
    const QString atual = text();
    const qsizetype virgula = atual.indexOf(runtime::DefaultFormatSettings().DecimalSeparator);
    if (virgula >= 0) {
      if (atual.mid(virgula + 1, 20).size() > d.Decimais || virgula + 1 > d.Inteiros + 1) return DesfazTecla();
    } else {
      if (atual.size() > d.Inteiros) return DesfazTecla();
      if (atual.size() > L) setText(ult_texto);
    }
  }
  ult_texto = text();
  cursorAnterior_ = cursorPosition();
}

void TDBEditNumero::DoEnter() {
  maxDigitado_ = int(StMascara.size());
  limpar = false;
  StMascara = NormalizaMascara(StMascara);
  if (data::Field *f = Field(); f && !modificado_) Escreve(TextoParaEditar(*f));
  if (!text().isEmpty()) Escreve(text().remove(u'.'));
  ult_texto = text();
  cursorAnterior_ = cursorPosition();
}

void TDBEditNumero::DoExit() {
  if (EmEdicao()) Escreve(text().remove(u'.'));
  saindo_ = true;
  const auto libera = qScopeGuard([this] { saindo_ = false; });
  // The record takes what was typed; a text the field cannot read leaves the field as it was.
  data::Field *f = Field();
  if (f && modificado_ && EmEdicao()) {
    const QString t = text();
    if (data::IsNumericType(f->DataType()) && !t.isEmpty()) {
      double v = 0;
      if (!runtime::TryStrToFloat(t, v)) runtime::StrToFloat(t);  // raises the conversion error
    }
    f->SetText(t);
    modificado_ = false;
  }
  if (!StMascara.isEmpty() && !text().isEmpty()) {
    const double v = runtime::StrToFloat(QString(text()).remove(u'.'));
    Escreve(runtime::FormatFloat(StMascara, v).remove(u'.'));
  }
}

void TDBEditNumero::focusInEvent(QFocusEvent *e) {
  QLineEdit::focusInEvent(e);
  // Back from another window: the field was never left, and the typing goes on as it was.
  if (std::exchange(emOutraJanela_, false)) return;
  DoEnter();
}

void TDBEditNumero::focusOutEvent(QFocusEvent *e) {
  QLineEdit::focusOutEvent(e);
  // Another window coming to the front is not leaving the field (see TEditNumero): the half-typed
  // number is neither written to the field nor formatted.
  if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) {
    emOutraJanela_ = true;
    return;
  }
  try {
    DoExit();
  } catch (const std::exception &erro) {
    dialogs::ShowException(erro);
    selectAll();
    QTimer::singleShot(0, this, [this] { setFocus(); });
  }
}

void TDBEditNumero::Calculadora() {
  double v = 0;
  if (!AbreCalculadora(this, v)) return;
  try {
    if (ds_ && ds_->Active() && !EmEdicao()) ds_->Edit();
    StMascara = NormalizaMascara(StMascara);
    const QString limite = LimiteMascara(StMascara);
    if (limite.isEmpty()) return;
    if (runtime::StrToFloat(limite) >= v) {
      setText(runtime::FloatToStr(v));
    } else {
      dialogs::Current().ShowMessage({dialogs::Kind::Error, QStringLiteral("Número inválido!"), dialogs::Button::Ok});
      setText({});
    }
  } catch (const std::exception &) {
    setText({});
  }
}

void TDBEditNumero::keyPressEvent(QKeyEvent *e) {
  if (!e->isAutoRepeat()) {
    iPvQtdVezesTeclaCtrl = e->key() == Qt::Key_Control ? iPvQtdVezesTeclaCtrl + 1 : 0;
    if (iPvQtdVezesTeclaCtrl == 2) {
      Calculadora();
      iPvQtdVezesTeclaCtrl = 0;
    }
  }
  const int k = e->key();
  const bool apaga = k == Qt::Key_Backspace || k == Qt::Key_Delete;
  const QString t = e->text();
  // The mask's length bounds what is typed, as the platform edit's maximum length does: a key
  // that would pass it is refused. The text the edit writes itself (the field's value) is never
  // cut to it.
  if (maxDigitado_ > 0 && !t.isEmpty() && t[0].isPrint() &&
      text().size() - selectedText().size() + t.size() > maxDigitado_)
    return;
  const bool numero = t.size() == 1 && (t[0].isDigit() || t[0] == u'-' || t[0] == u',' || t[0] == u'.');
  // Typing over a whole selected value of a record in browse state starts a new value.
  const bool sobre = Field() && !EmEdicao() && !isReadOnly() && !text().isEmpty() && hasSelectedText() &&
                     selectedText() == text();
  if (sobre && apaga) {
    limpar = true;
    Edita();
  } else if (sobre && numero) {
    Edita();
    Escreve({});
    ult_texto.clear();
    cursorAnterior_ = 0;
    modificado_ = true;
  } else if ((apaga || !t.isEmpty()) && t != QStringLiteral("\x1b") && Field() && !EmEdicao()) {
    // The platform's data-aware edit puts the record into edit state at the first keystroke.
    if (!Edita()) return;
  }
  QLineEdit::keyPressEvent(e);
}

}  // namespace EditNumero

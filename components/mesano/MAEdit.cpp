#include "components/mesano/MAEdit.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>

#include "components/mesano/CalMes.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/QtLocale.h"

namespace MAEdit {

namespace {

QString DoisDigitos(int n) { return n <= 9 ? QStringLiteral("0") + QString::number(n) : QString::number(n); }

// Month from characters 1-2 and year from 4-7 of a "MM/YYYY" text; character 3 and anything past
// 7 are not looked at. False when they make no first day of a month.
bool LeMesAno(const QString &texto, TDateTime &primeiroDia) {
  int mes = 0, ano = 0;
  return runtime::TryStrToInt(runtime::Copy(texto, 1, 2), mes) &&
         runtime::TryStrToInt(runtime::Copy(texto, 4, 4), ano) && runtime::TryEncodeDate(ano, mes, 1, primeiroDia);
}

}  // namespace

QString TextoMesAno(const QString &Data) {
  const TDateTime d = runtime::StrToDate(Data);
  return DoisDigitos(runtime::MonthOf(d)) + u'/' + DoisDigitos(runtime::YearOf(d));
}

QPoint PosicaoCalendario(QPoint p, QPoint q, QSize form, QSize tela) {
  int left = p.x() + 1;
  if (left + form.width() > tela.width()) left = tela.width() - form.width() - 1;
  int top = q.y() + 1;
  if (top + form.height() > tela.height()) top = p.y() - form.height();
  return {left, top};
}

TCustomMesAnoEdit::TCustomMesAnoEdit(QWidget *parent) : QComboBox(parent) {
  setLocale(runtime::BrazilianLocale());
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);  // Enter does not grow the list
  setCompleter(nullptr);                 // typing is never completed from the items
  setMaxVisibleItems(8);
  setFocusPolicy(Qt::StrongFocus);
  resize(80, 25);
  setMinimumWidth(80);
  CriaJanela();

  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    setEditText(itemText(i));
    if (OnClick) OnClick(*this);
    Change();
  });
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { Change(); });
  // Qt makes the first item of an empty list current, which would replace the text; filling
  // the list leaves the field's value alone.
  connect(model(), &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { textoAntesDosItens_ = Text(); });
  connect(model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int, int ultima) {
    // A sorted list places what is added to its end in order; an insertion at a given position
    // stays where it was asked to go.
    if (FSorted && ultima == model()->rowCount() - 1) model()->sort(0);
    if (Text() == textoAntesDosItens_) return;
    const QSignalBlocker bloqueio(this);
    setCurrentIndex(-1);
    setEditText(textoAntesDosItens_);
  });

  SetText(TextoMesAno(runtime::DateToStr(runtime::Date())));
}

void TCustomMesAnoEdit::CriaJanela() {
  lineEdit()->setMaxLength(FMaxLength >= 1 && FMaxLength <= 255 ? FMaxLength : 255);
  if (FSorted) model()->sort(0);
}

void TCustomMesAnoEdit::RecriaJanela() {
  const QString texto = Text();
  CriaJanela();
  SetText(texto);
}

void TCustomMesAnoEdit::SetMaxLength(int Value) {
  FMaxLength = Value;
  // 0 (or less) is "no limit" to the edit, as it was to the platform's window.
  lineEdit()->setMaxLength(Value > 0 ? Value : 32767);
}

int TCustomMesAnoEdit::LimiteTexto() const { return lineEdit()->maxLength(); }

void TCustomMesAnoEdit::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  RecriaJanela();
}

int TCustomMesAnoEdit::SelStart() const {
  return lineEdit()->hasSelectedText() ? lineEdit()->selectionStart() : lineEdit()->cursorPosition();
}
int TCustomMesAnoEdit::SelLength() const { return int(lineEdit()->selectedText().size()); }
QString TCustomMesAnoEdit::SelText() const { return lineEdit()->selectedText(); }
void TCustomMesAnoEdit::SelectAll() { lineEdit()->selectAll(); }
bool TCustomMesAnoEdit::DroppedDown() const { return view() && view()->isVisible(); }

void TCustomMesAnoEdit::Clear() {
  clear();
  setEditText(QString());
}

void TCustomMesAnoEdit::Change() {
  if (OnChange) OnChange(*this);
}

void TCustomMesAnoEdit::Valida() {
  TDateTime d;
  if (!LeMesAno(Text(), d))
    dialogs::Current().Show(dialogs::Kind::Warning, QStringLiteral("[") + Text() +
                                                        QStringLiteral("] não é um Mês/Ano válido."),
                            dialogs::Button::Ok);
}

void TCustomMesAnoEdit::AbreCalendario() {
  const QPoint p = mapToGlobal(QPoint(0, 0));
  const QPoint q = mapToGlobal(QPoint(width(), height()));
  // A failing picker never leaves the field without validation.
  CalMesAtivo = true;
  const auto fecha = qScopeGuard([this] { CalMesAtivo = false; });
  SelectAll();

  CalMes::TFCalMes f;
  const QString selecionado = SelText();
  if (!LeMesAno(selecionado, f.VData)) f.VData = runtime::Date();
  f.LblAno->setText(QString::number(runtime::YearOf(f.VData)));
  const QScreen *tela = screen();
  const QSize medida = tela ? tela->geometry().size() : QSize(1024, 768);
  f.move(PosicaoCalendario(p, q, f.size(), medida));
  if (f.exec() != QDialog::Accepted) return;

  const QChar sep = runtime::DefaultFormatSettings().DateSeparator;
  const QString novo = TextoMesAno(
      runtime::FormatDateTime(QStringLiteral("dd") + sep + QStringLiteral("mm") + sep + QStringLiteral("yyyy"),
                              f.VData));
  {
    const QSignalBlocker bloqueio(lineEdit());
    lineEdit()->insert(novo);  // in place of the selection, which is the whole text
  }
  Change();
}

void TCustomMesAnoEdit::focusInEvent(QFocusEvent *e) {
  QComboBox::focusInEvent(e);
  FIsFocused = true;
  if (OnEnter) OnEnter(*this);
}

void TCustomMesAnoEdit::focusOutEvent(QFocusEvent *e) {
  QComboBox::focusOutEvent(e);
  FIsFocused = false;
  // The list dropping down takes the focus for a moment; that is no leaving of the field.
  if (!CalMesAtivo && e->reason() != Qt::PopupFocusReason) Valida();
  if (OnExit) OnExit(*this);
}

void TCustomMesAnoEdit::mousePressEvent(QMouseEvent *e) {
  // The edit covers the text part, so a press that reaches the box itself is on its arrow.
  if (e->button() == Qt::LeftButton) {
    AbreCalendario();
    return;
  }
  QComboBox::mousePressEvent(e);
}

void TCustomMesAnoEdit::mouseDoubleClickEvent(QMouseEvent *e) {
  QComboBox::mouseDoubleClickEvent(e);
  if (OnDblClick) OnDblClick(*this);
}

}  // namespace MAEdit

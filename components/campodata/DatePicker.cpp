#include "components/campodata/DatePicker.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <cmath>

#include "components/campodata/Calendario.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/QtLocale.h"

namespace DatePicker {

namespace {

const QString kFormato = QStringLiteral("dd/mm/yyyy");
const QString kVazio = QStringLiteral("  /  /    ");

// The button's glyph: a small calendar leaf drawn once (16 x 16).
QIcon GlifoCalendario() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(0x40, 0x40, 0x40));
  p.setBrush(Qt::white);
  p.drawRect(1, 2, 13, 12);
  p.fillRect(2, 3, 12, 3, QColor(0xC0, 0x00, 0x00));
  p.setPen(QColor(0x60, 0x60, 0x60));
  for (int y = 8; y <= 12; y += 2)
    for (int x = 3; x <= 12; x += 3) p.drawPoint(x, y);
  return QIcon(pm);
}

}  // namespace

TDatePicker::TDatePicker(QWidget *parent) : QWidget(parent) {
  // Its edit and pop-up write and name dates the Brazilian way whatever the machine's language.
  setLocale(runtime::BrazilianLocale());
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  FEdit = new QLineEdit(this);
  FEdit->setObjectName(QStringLiteral("FEdit"));
  // Two, two and four optional digits; the slashes are part of the text and an unfilled position
  // reads as a blank, so an empty picker shows "  /  /    ".
  FEdit->setInputMask(QStringLiteral("99/99/9999; "));
  FEdit->setFrame(false);
  FEdit->installEventFilter(this);
  layout->addWidget(FEdit, 1);

  FButton = new QToolButton(this);
  FButton->setObjectName(QStringLiteral("FButton"));
  FButton->setFixedWidth(18);
  FButton->setFocusPolicy(Qt::NoFocus);  // a speed button never takes the focus
  FButton->setIcon(GlifoCalendario());
  FButton->installEventFilter(this);
  layout->addWidget(FButton);

  connect(FEdit, &QLineEdit::textChanged, this, [this] { Change(); });
  connect(FButton, &QToolButton::clicked, this, [this] { ClicaBotao(); });

  setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(FEdit);
  setAttribute(Qt::WA_StyledBackground);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  resize(120, 21);

  OnEnter = [](TDatePicker &s) { s.EntraPadrao(); };
  OnExit = [](TDatePicker &s) { s.SaiPadrao(); };

  DayNameFont = font();
  DayNameFont.setBold(true);
  GrayDateFont = font();
  NormalDateFont = font();
  SelectedDateFont = font();
  SelectedDateFont.setBold(true);

  SetDate(runtime::Now());
}

TDatePicker::~TDatePicker() = default;

Calendario::TDropDown *TDatePicker::DropDown() const {
  if (!FCalendario) {
    auto *self = const_cast<TDatePicker *>(this);
    FCalendario = new Calendario::TDropDown(self);
    FCalendario->OnFechaPopup = [self](Calendario::TDropDown &dd, TDateTime d) {
      if (dd.Cancelado())
        self->CancelaPopup();
      else
        self->FechaPopup(d);
    };
  }
  return FCalendario;
}

void TDatePicker::SetDate(TDateTime value) {
  FDate = std::trunc(value);
  if (FDate == 0) FDate = 0;  // no negative zero
  FEdit->setText(FDate != 0 ? runtime::FormatDateTime(kFormato, FDate) : QString());
}

QString TDatePicker::Text() const {
  return FDate != 0 ? runtime::FormatDateTime(kFormato, FDate) : QString();
}

void TDatePicker::SetText(const QString &value) {
  if (value.isEmpty()) {
    Clear();
    FEdit->setText(QString());
    return;
  }
  TDateTime d = 0;
  if (runtime::TryStrToDate(value, d)) SetDate(d);
  FEdit->setText(value);
}

QString TDatePicker::EditText() const { return FEdit->displayText(); }

void TDatePicker::SetEditText(const QString &value) { FEdit->setText(value); }

void TDatePicker::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  FEdit->setEnabled(value);
  FButton->setEnabled(value);
}

void TDatePicker::SetFocus() {
  QWidget::setFocus(Qt::OtherFocusReason);
  if (FEnabled && FEdit->isEnabled()) FEdit->setFocus(Qt::OtherFocusReason);
}

void TDatePicker::Valida() {
  const QString t = FEdit->displayText();
  if (t.isEmpty() || t == kVazio) {
    FDate = 0;
  } else {
    TDateTime parsed = 0;
    if (runtime::TryStrToDate(t, parsed)) {
      FDate = parsed;
    } else {
      TDateTime d = FDate;
      bool r = false;
      if (OnDateConvertError) OnDateConvertError(*this, t, d, r);
      if (r) {
        FDate = 0;
        runtime::StrToDate(t);  // raises the platform's conversion error
        throw runtime::EConvertError(QStringLiteral("'%1' is not a valid date").arg(t));
      }
      SetDate(d);
    }
  }
  Change();
}

void TDatePicker::FechaPopup(TDateTime Data) {
  FDroppedDown = false;
  SetDate(Data);
  VoltaAoEdit();
}

void TDatePicker::CancelaPopup() {
  FDroppedDown = false;
  VoltaAoEdit();
}

void TDatePicker::VoltaAoEdit() {
  FEdit->setFocus(Qt::PopupFocusReason);
  // The caret is wherever the text last left it, after the mask when the text was set: digits
  // typed there would go nowhere. An empty field takes them from its first position, a date is
  // selected so that they replace it.
  if (FEdit->displayText() == kVazio)
    FEdit->setCursorPosition(0);
  else
    FEdit->selectAll();
}

void TDatePicker::ClicaBotao() {
  if (OnClick) OnClick(*this);
  const bool estava = FDroppedDown;
  FDroppedDown = !FDroppedDown;
  if (estava) return;  // the drop-down closes itself when it loses the focus
  const QPoint p = mapToGlobal(QPoint(0, height()));
  DropDown()->Mostra(p.x(), p.y(), FDate);
}

void TDatePicker::Change() {
  if (OnChange) OnChange(*this);
}

void TDatePicker::EntraPadrao() {
  if (!FEdit->hasFocus() && FEdit->isEnabled()) FEdit->setFocus(Qt::OtherFocusReason);
}

void TDatePicker::SaiPadrao() { Valida(); }

bool TDatePicker::FocoDentro(QWidget *w) const {
  for (; w; w = w->parentWidget())
    if (w == this) return true;
  return false;
}

bool TDatePicker::eventFilter(QObject *watched, QEvent *event) {
  if (watched != FEdit && watched != FButton) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::FocusIn:
      if (!dentro_) {
        dentro_ = true;
        if (OnEnter) dialogs::Guarded([&] { OnEnter(*this); });
      }
      break;
    case QEvent::FocusOut: {
      auto reason = static_cast<QFocusEvent *>(event)->reason();
      // The drop-down taking the focus, or another window coming to the front, is not leaving.
      if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) break;
      if (FocoDentro(QApplication::focusWidget())) break;
      if (dentro_) {
        dentro_ = false;
        if (OnExit) dialogs::Guarded([&] { OnExit(*this); });
      }
      break;
    }
    case QEvent::KeyPress: {
      auto *k = static_cast<QKeyEvent *>(event);
      const auto mods = k->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
      if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mods == Qt::NoModifier)
        dialogs::Guarded([&] { Valida(); });
      if (OnKeyDown) OnKeyDown(*this, *k);
      if (OnKeyPress && !k->text().isEmpty()) OnKeyPress(*this, *k);
      break;
    }
    case QEvent::KeyRelease:
      if (OnKeyUp) OnKeyUp(*this, *static_cast<QKeyEvent *>(event));
      break;
    case QEvent::MouseButtonPress:
      if (OnMouseDown) OnMouseDown(*this, *static_cast<QMouseEvent *>(event));
      break;
    case QEvent::MouseButtonRelease:
      // A click into an empty field leaves the caret where it fell, past the blanks of the mask,
      // where digits cannot go: they start at the first position.
      if (watched == FEdit && FEdit->displayText() == kVazio && !FEdit->hasSelectedText()) FEdit->setCursorPosition(0);
      if (OnMouseUp) OnMouseUp(*this, *static_cast<QMouseEvent *>(event));
      if (watched == FEdit && OnClick) OnClick(*this);
      break;
    case QEvent::MouseButtonDblClick:
      if (watched == FEdit) SetDate(runtime::Date());
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace DatePicker

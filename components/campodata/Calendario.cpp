#include "components/campodata/Calendario.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "platform/runtime/QtLocale.h"

namespace Calendario {

TDropDown::TDropDown(QWidget *parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("Selecione uma data"));
  setStyleSheet(QStringLiteral("Calendario--TDropDown { border: 1px solid black; }"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  // A window takes no locale from its owner: the pop-up is given it, and its calendar inherits it.
  setLocale(runtime::BrazilianLocale());
  calendario_ = new QCalendarWidget(this);
  calendario_->setObjectName(QStringLiteral("Calendario"));
  // The week's first day is taken from the process's default when the calendar is made, not from
  // the locale it inherits: it is set from that locale (Sunday).
  calendario_->setFirstDayOfWeek(calendario_->locale().firstDayOfWeek());
  calendario_->setGridVisible(false);
  layout->addWidget(calendario_);
  // A double click (or Enter) on a day closes the pop-up; the title band and the weekday names
  // never emit this, so a double click there leaves it open.
  connect(calendario_, &QCalendarWidget::activated, this, [this] { close(); });
}

void TDropDown::Mostra(int X, int Y, TDateTime Data) {
  calendario_->setSelectedDate(Data > 0 ? runtime::ToQDate(Data) : runtime::ToQDate(runtime::Date()));
  move(X, Y);
  aberto_ = true;
  cancelado_ = false;
  show();
  adjustSize();
  calendario_->setFocus(Qt::PopupFocusReason);
}

void TDropDown::keyPressEvent(QKeyEvent *event) {
  // Escape reaches the pop-up once the calendar has no use for it (its own editor of typed
  // digits takes the first one): the pop-up closes as a cancel, not with the date it shows.
  if (event->matches(QKeySequence::Cancel)) {
    cancelado_ = true;
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TDropDown::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  if (!aberto_) return;
  aberto_ = false;
  if (OnFechaPopup) OnFechaPopup(*this, runtime::FromQDate(calendario_->selectedDate()));
}

}  // namespace Calendario

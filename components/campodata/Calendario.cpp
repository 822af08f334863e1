#include "components/campodata/Calendario.h"

#include <QCalendarWidget>
#include <QVBoxLayout>

namespace Calendario {

TDropDown::TDropDown(QWidget *parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("Selecione uma data"));
  setStyleSheet(QStringLiteral("Calendario--TDropDown { border: 1px solid black; }"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  calendario_ = new QCalendarWidget(this);
  calendario_->setObjectName(QStringLiteral("Calendario"));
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
  show();
  adjustSize();
  calendario_->setFocus(Qt::PopupFocusReason);
}

void TDropDown::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  if (!aberto_) return;
  aberto_ = false;
  if (OnFechaPopup) OnFechaPopup(*this, runtime::FromQDate(calendario_->selectedDate()));
}

}  // namespace Calendario

#pragma once
// The date picker's drop-down: a borderless pop-up holding a month calendar. However it closes
// (a click outside it, a double click on a day, Escape), OnFechaPopup receives the calendar's
// date once. Owned by its picker; it never outlives it.

#include <QWidget>
#include <functional>

#include "platform/runtime/DateTime.h"

class QCalendarWidget;

namespace Calendario {

class TDropDown : public QWidget {
  Q_OBJECT
 public:
  using TFechaPopupEvent = std::function<void(TDropDown &Sender, TDateTime Data)>;

  explicit TDropDown(QWidget *parent = nullptr);

  // Shows the pop-up at screen position X,Y on Data (today when Data is 0 or less).
  void Mostra(int X, int Y, TDateTime Data);

  QCalendarWidget *Calendario() const { return calendario_; }
  TDateTime Date = 0;  // kept for callers; the pop-up itself never reads it
  TFechaPopupEvent OnFechaPopup;

 protected:
  void hideEvent(QHideEvent *event) override;

 private:
  QCalendarWidget *calendario_;
  bool aberto_ = false;  // shown and not yet reported
};

}  // namespace Calendario

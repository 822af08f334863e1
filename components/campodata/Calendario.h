#pragma once
// The date picker's drop-down: a borderless pop-up holding a month calendar. However it closes
// (a click outside it, a double click on a day, Escape), OnFechaPopup is called once; Cancelado()
// then tells Escape, which takes no date, from the others, which take the calendar's. Owned by its
// picker; it never outlives it. Its names of months and days are Portuguese on any machine.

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
  // Whether the last close was Escape: the user left the picker's date as it was.
  bool Cancelado() const { return cancelado_; }
  TDateTime Date = 0;  // kept for callers; the pop-up itself never reads it
  TFechaPopupEvent OnFechaPopup;

 protected:
  void hideEvent(QHideEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  QCalendarWidget *calendario_;
  bool aberto_ = false;  // shown and not yet reported
  bool cancelado_ = false;
};

}  // namespace Calendario

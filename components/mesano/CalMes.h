#pragma once
// TFCalMes: the month picker of the month/year edit: twelve month buttons under a year that two
// buttons move back and forth. A month button closes the form with OK and leaves day 1 of that
// month in VData; Escape closes it without a choice. The edit creates it for one opening only.

#include <QDialog>
#include <array>

#include "platform/runtime/DateTime.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class QShowEvent;
class QToolButton;

namespace CalMes {

class TFCalMes : public QDialog {
  Q_OBJECT
 public:
  explicit TFCalMes(QWidget *parent = nullptr);

  QToolButton *BtnProxAno = nullptr;
  QToolButton *BtnAnoAnt = nullptr;
  std::array<QToolButton *, 12> BtnMes{};  // BtnJan ... BtnDez
  QPushButton *BtnOk = nullptr;            // hidden; a month button clicks it
  QLabel *LblAno = nullptr;
  TDateTime VData = 0;  // the date whose year is shown; after a month button, day 1 of that month

  void BtnAnoAntClick() { MudaAno(-1); }
  void BtnProxAnoClick() { MudaAno(1); }
  void BtnMesClick(int Mes);  // 1 = January
  void FormShow();

 protected:
  void keyPressEvent(QKeyEvent *e) override;
  void showEvent(QShowEvent *e) override;

 private:
  void MudaAno(int Anos);
};

}  // namespace CalMes

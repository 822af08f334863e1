#pragma once
// TBuscaDirExp: the small modal form in which the user names the file a text export writes: an
// edit for folder and name, a browse button that opens the save dialog (through dialogs::Current(),
// so a test or a web host can answer it), OK and Cancelar. The caller sets bPbForcarCSV and
// iPbIdioma, runs it and on OK reads edtArquivo; an empty name is the caller's to refuse.

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace BuscaDirExp {

class TBuscaDirExp : public QDialog {
  Q_OBJECT
 public:
  explicit TBuscaDirExp(QWidget *parent = nullptr);

  QWidget *Panel1 = nullptr;
  QGroupBox *gpbArquivo = nullptr;
  QLineEdit *edtArquivo = nullptr;
  QToolButton *btnExplora = nullptr;
  QWidget *pnlBotoesDir = nullptr;
  QPushButton *BitBtn1 = nullptr;  // OK
  QPushButton *BitBtn2 = nullptr;  // Cancelar

  bool bPbForcarCSV = false;  // the save dialog offers CSV files
  int iPbIdioma = 1;          // 2: Spanish captions

  void FormCreate();
  void FormShow();
  void btnExploraClick();

 protected:
  void showEvent(QShowEvent *e) override;
};

}  // namespace BuscaDirExp

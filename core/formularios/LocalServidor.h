#pragma once
// TfrmLocalServidor: asks for the server folder when veltra.ini is missing. Accepts only a folder
// that holds conexao.dat; the caller owns the dialog and reads the typed text after exec().
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmLocalServidor : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmLocalServidor(QWidget *AOwner = nullptr);

  QString LocalServidor() const;  // the edit's text as typed (not trimmed)

  QLabel *lblInforme;
  QLineEdit *edtLocalServidor;
  QPushButton *btnOk;
  QPushButton *btnCancelar;

 protected:
  void showEvent(QShowEvent *Evento) override;

 private:
  void edtLocalServidorChange();
  void btnOkClick();
};

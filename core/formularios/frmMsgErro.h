#pragma once
// TfrmMsgErro: the error dialog ("Aviso de Erro"). GravaLogErro writes the error's row through the
// log dataset behind dtsLogErro (the general data module's cdsLogErro; not owned, must outlive the
// dialog) and fills the labels and the memo; then the caller shows the dialog. A row that cannot be
// written goes to the local file ArquivoFalhaLog instead, and the dialog is shown all the same:
// errors usually come when the database is down.

#include <QDialog>
#include <QString>

#include "platform/runtime/DateTime.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace data {
class ClientDataSet;
}

class TfrmMsgErro : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmMsgErro(data::ClientDataSet *dtsLogErro, QWidget *AOwner = nullptr);

  // Writes the row exactly as given (no trimming, zero codes kept) and fills the dialog. False
  // when the row could not be written; the reason went to ArquivoFalhaLog.
  bool GravaLogErro(const QString &PForm, const QString &PMens, const QString &PSQL, const QString &PEmesage,
                    int PUsuario, int PEmpresa, int PRevenda, TDateTime PDataHora);

  data::ClientDataSet *dtsLogErro;  // not owned
  QLabel *labFormulario;
  QLabel *labDataErro;
  QPlainTextEdit *memoLog;
  QPushButton *btnOk;
  QLabel *pnlRodape;
};

namespace UMsgErro {

// The local file that takes error rows the database refused: LogErro.txt in the executable's folder.
QString ArquivoFalhaLog();
void DefineArquivoFalhaLog(const QString &Arquivo);  // empty: back to the default

// Creates the dialog on cdsLogErro, writes the row, shows the dialog modally and frees it
// (the body of the general data module's MensagemErro).
void MensagemErro(data::ClientDataSet &cdsLogErro, const QString &PForm, const QString &PMens, const QString &PSQL,
                  const QString &PEmesage, int PUsuario, int PEmpresa, int PRevenda, TDateTime PDataHora);

}  // namespace UMsgErro

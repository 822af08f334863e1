/*
 * Records an application error and shows it to the user. MensagemErro runs the whole path: it
 * builds the dialog, has GravaLogErro append one row to GER_LOG_ERRO through the caller's dataset,
 * and then runs the dialog modally. When that write fails, the pending row is undone and the same
 * data goes to a text file; the labels are filled in both cases. The file's path is process-wide
 * state behind ArquivoDefinido.
 */
#include "core/formularios/frmMsgErro.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/zynutils/LogArquivo.h"
#include "core/configuracao/Instalacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateFormat.h"

namespace {

// Returns a reference to one static string, so the setter and the getter below work on the same
// value. It is created on first use and starts empty, which stands for the default path.
QString &ArquivoDefinido() {
  static QString arquivo;
  return arquivo;
}

QLabel *Rotulo(const QString &Texto, bool Vermelho, QWidget *Pai) {
  auto *l = new QLabel(Texto, Pai);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  if (Vermelho) l->setStyleSheet(QStringLiteral("color: red;"));
  return l;
}

}  // namespace

namespace UMsgErro {

QString ArquivoFalhaLog() {
  if (!ArquivoDefinido().isEmpty()) return ArquivoDefinido();
  return QDir(Configuracao::DiretorioExecutavel()).filePath(QStringLiteral("LogErro.txt"));
}

void DefineArquivoFalhaLog(const QString &Arquivo) { ArquivoDefinido() = Arquivo; }

void MensagemErro(data::ClientDataSet &cdsLogErro, const QString &PForm, const QString &PMens, const QString &PSQL,
                  const QString &PEmesage, int PUsuario, int PEmpresa, int PRevenda, TDateTime PDataHora) {
  // The dialog lives on the stack and is gone when this function returns. The row is written
  // before exec(), so the record does not wait for the user to close the window. Without an active
  // window the parent is null.
  TfrmMsgErro frm(&cdsLogErro, QApplication::activeWindow());
  frm.GravaLogErro(PForm, PMens, PSQL, PEmesage, PUsuario, PEmpresa, PRevenda, PDataHora);
  frm.exec();
}

}  // namespace UMsgErro

// These flags give a title bar without a close button; the user leaves with OK or Esc.
TfrmMsgErro::TfrmMsgErro(data::ClientDataSet *dtsLogErro, QWidget *AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), dtsLogErro(dtsLogErro) {
  setObjectName(QStringLiteral("frmMsgErro"));
  setWindowTitle(QStringLiteral("Aviso de Erro"));
  setModal(true);

  auto *raiz = new QVBoxLayout(this);
  auto *cabecalho = new QGridLayout;
  labFormulario = Rotulo({}, true, this);
  labFormulario->setObjectName(QStringLiteral("labFormulario"));
  labDataErro = Rotulo({}, true, this);
  labDataErro->setObjectName(QStringLiteral("labDataErro"));
  cabecalho->addWidget(Rotulo(QStringLiteral("Form:"), false, this), 0, 0);
  cabecalho->addWidget(labFormulario, 0, 1);
  cabecalho->addWidget(Rotulo(QStringLiteral("Data:"), false, this), 1, 0);
  cabecalho->addWidget(labDataErro, 1, 1);
  cabecalho->setColumnStretch(1, 1);
  raiz->addLayout(cabecalho);

  memoLog = new QPlainTextEdit(this);
  memoLog->setObjectName(QStringLiteral("memoLog"));
  memoLog->setReadOnly(true);
  raiz->addWidget(memoLog, 1);

  auto *rodape = new QHBoxLayout;
  pnlRodape = new QLabel(QStringLiteral("Consultar Configuração/Log de erros para maiores detalhes"), this);
  pnlRodape->setObjectName(QStringLiteral("pnlRodape"));
  pnlRodape->setFrameShape(QFrame::Panel);
  pnlRodape->setFrameShadow(QFrame::Sunken);
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  rodape->addWidget(pnlRodape, 1);
  rodape->addWidget(btnOk);
  raiz->addLayout(rodape);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

  resize(480, 300);
  setFixedSize(size());
}

bool TfrmMsgErro::GravaLogErro(const QString &PForm, const QString &PMens, const QString &PSQL,
                               const QString &PEmesage, int PUsuario, int PEmpresa, int PRevenda,
                               TDateTime PDataHora) {
  bool gravou = false;
  try {
    if (!dtsLogErro) throw data::DataError(QStringLiteral("Conjunto de dados do log de erros não atribuído."));
    data::ClientDataSet &cds = *dtsLogErro;
    // The dataset belongs to the caller and may still be open from another use, so it is closed
    // before its command text changes.
    cds.Close();
    // The query is needed for the table's columns, not for its data: the filter keeps the existing
    // log from being loaded, and the row appended next is a new one.
    cds.SetCommandText(QStringLiteral("select * from GER_LOG_ERRO where USUARIO = -1"));
    cds.Open();
    cds.Append();
    cds.FieldByName(QStringLiteral("USUARIO")).SetAsInteger(PUsuario);
    cds.FieldByName(QStringLiteral("DTA_ERRO")).SetAsDateTime(PDataHora);
    cds.FieldByName(QStringLiteral("FORMULARIO")).SetAsString(PForm);
    cds.FieldByName(QStringLiteral("MENSAGEM")).SetAsString(PMens);
    cds.FieldByName(QStringLiteral("SQL")).SetAsString(PSQL);
    cds.FieldByName(QStringLiteral("EMESSAGE")).SetAsString(PEmesage);
    cds.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(PEmpresa);
    cds.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(PRevenda);
    cds.FieldByName(QStringLiteral("QUOR_DMS")).SetAsString(QStringLiteral("N"));
    cds.Post();
    // The shared after-post hook applies at once; a refused row stays pending in the change log.
    gravou = cds.ChangeCount() == 0;
    // Post can return normally with the row still pending, so the refusal is turned into an
    // exception and takes the same fallback as a failed Post.
    if (!gravou) throw data::DataError(QStringLiteral("O banco de dados recusou o registro."));
    cds.Close();
  } catch (const std::exception &e) {
    // The row is lost to the database but not to support: it goes to the local file.
    try {
      // Cleans the shared dataset for its next use: an unfinished edit is cancelled first, then
      // the pending changes are dropped. Errors in here are swallowed so that the write to the
      // file below still takes place.
      if (dtsLogErro) {
        if (dtsLogErro->State() == data::DataSetState::Insert || dtsLogErro->State() == data::DataSetState::Edit)
          dtsLogErro->Cancel();
        dtsLogErro->CancelUpdates();
        dtsLogErro->Close();
      }
    } catch (...) {
    }
    // The five texts go into one arg() call, which fills %4 to %8 in a single pass. With chained
    // calls, an SQL text holding something like '%5' would be taken for a placeholder.
    ZynUtils::GravaLogArquivo(
        UMsgErro::ArquivoFalhaLog(), QStringLiteral("Erro ao gravar GER_LOG_ERRO: ") + data::ErrorText(e),
        QStringLiteral(" | Usuário: %1 | Empresa: %2 | Revenda: %3 | Data: %4 | Form: %5 | Mensagem: %6 | "
                       "EMessage: %7 | SQL: %8")
            .arg(PUsuario)
            .arg(PEmpresa)
            .arg(PRevenda)
            .arg(runtime::DateTimeToStr(PDataHora), PForm, PMens, PEmesage, PSQL));
  }
  labFormulario->setText(PForm);
  labDataErro->setText(runtime::DateTimeToStr(PDataHora));
  memoLog->setPlainText(PMens);
  return gravou;
}

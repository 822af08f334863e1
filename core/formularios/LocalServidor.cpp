/*
 * Builds a small modal dialog that asks for a folder path. Each change of the text decides whether
 * OK is enabled, and OK then looks for the file conexao.dat in that folder. If it is missing, a
 * warning appears and the dialog stays open with the text untouched. The text can still be read
 * after a cancel, so the caller has to check the result of exec() before using it.
 */
#include "core/formularios/LocalServidor.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/dialogs/Dialogs.h"

TfrmLocalServidor::TfrmLocalServidor(QWidget *AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("Local Servidor"));
  setModal(true);

  lblInforme = new QLabel(QStringLiteral("Informe o caminho do servidor"), this);
  lblInforme->setObjectName(QStringLiteral("lblInforme"));
  edtLocalServidor = new QLineEdit(this);
  edtLocalServidor->setObjectName(QStringLiteral("edtLocalServidor"));
  edtLocalServidor->setMinimumWidth(320);
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  // Starts disabled because the edit is empty and textChanged has not fired yet;
  // edtLocalServidorChange takes over from the first keystroke.
  btnOk->setEnabled(false);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
  btnCancelar->setAutoDefault(false);

  auto *botoes = new QHBoxLayout;
  botoes->addStretch();
  botoes->addWidget(btnOk);
  botoes->addWidget(btnCancelar);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lblInforme);
  layout->addWidget(edtLocalServidor);
  layout->addLayout(botoes);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(edtLocalServidor, &QLineEdit::textChanged, this, [this] { edtLocalServidorChange(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmLocalServidor::LocalServidor() const { return edtLocalServidor->text(); }

void TfrmLocalServidor::showEvent(QShowEvent *Evento) {
  QDialog::showEvent(Evento);
  // Centred here because the size is settled by the time of showing. On a 1920x1040 area at 0,0 a
  // 340x100 dialog goes to (959,519) - (169,49) = (790,470).
  if (const QScreen *tela = screen() ? screen() : QGuiApplication::primaryScreen())
    move(tela->availableGeometry().center() - rect().center());
  edtLocalServidor->setFocus();
}

void TfrmLocalServidor::edtLocalServidorChange() {
  // Trimming serves this test alone: three blanks keep OK disabled, while a path with a leading
  // blank enables it and keeps that blank.
  btnOk->setEnabled(!edtLocalServidor->text().trimmed().isEmpty());
}

void TfrmLocalServidor::btnOkClick() {
  // The folder is taken exactly as typed, blanks included: it is what veltra.ini will hold.
  if (QFileInfo(edtLocalServidor->text() + QStringLiteral("/conexao.dat")).isFile()) {
    accept();
    return;
  }
  dialogs::Current().Warning(
      QStringLiteral("Caminho inválido. Arquivo [%1] não foi encontrado.").arg(QStringLiteral("conexao.dat")));
}

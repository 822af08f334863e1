/*
 * Dialog that asks for the name of an export file, typed by hand or picked in a save dialog. The
 * constructor builds the widgets and calls FormCreate for the defaults; the caller then changes
 * bPbForcarCSV and iPbIdioma, and showEvent applies the language through FormShow just before the
 * window appears. The browse button only fills edtArquivo, so the name is read from there in
 * either case.
 */
#include "components/buscadirexp/BuscaDirExp.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/dialogs/Dialogs.h"

namespace BuscaDirExp {

TBuscaDirExp::TBuscaDirExp(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("BuscaDirExp"));
  setWindowTitle(QStringLiteral("Seleciona Diretório de exportação "));
  resize(520, 108);

  auto *raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  raiz->addWidget(Panel1);
  auto *painel = new QVBoxLayout(Panel1);

  gpbArquivo = new QGroupBox(QStringLiteral("Diretório/Nome do Arquivo "), Panel1);
  gpbArquivo->setObjectName(QStringLiteral("gpbArquivo"));
  edtArquivo = new QLineEdit(gpbArquivo);
  edtArquivo->setObjectName(QStringLiteral("edtArquivo"));
  edtArquivo->setToolTip(QStringLiteral("Arquivo texto"));
  btnExplora = new QToolButton(gpbArquivo);
  btnExplora->setObjectName(QStringLiteral("btnExplora"));
  btnExplora->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  auto *grupo = new QHBoxLayout(gpbArquivo);
  grupo->addWidget(edtArquivo, 1);
  grupo->addWidget(btnExplora);
  painel->addWidget(gpbArquivo);

  pnlBotoesDir = new QWidget(Panel1);
  pnlBotoesDir->setObjectName(QStringLiteral("pnlBotoesDir"));
  auto *botoes = new QHBoxLayout(pnlBotoesDir);
  botoes->setContentsMargins(0, 0, 0, 0);
  botoes->addStretch(1);
  BitBtn1 = new QPushButton(QStringLiteral("OK"), pnlBotoesDir);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  // Enter in the edit presses OK. The browse button is a QToolButton, which takes no part in the
  // choice of a default button.
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), pnlBotoesDir);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  botoes->addWidget(BitBtn1);
  botoes->addWidget(BitBtn2);
  painel->addWidget(pnlBotoesDir);

  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnExplora, &QToolButton::clicked, this, &TBuscaDirExp::btnExploraClick);
  // Runs inside the constructor, so values that the caller sets afterwards are not overwritten.
  FormCreate();
}

void TBuscaDirExp::FormCreate() {
  bPbForcarCSV = false;
  iPbIdioma = 1;
}

// Called on every show, so iPbIdioma may change between two uses of the same form. Any value other
// than 2 puts the Portuguese captions back.
void TBuscaDirExp::FormShow() {
  if (iPbIdioma == 2) {
    gpbArquivo->setTitle(QStringLiteral("Directorio/Nombre del Archivo "));
    setWindowTitle(QStringLiteral("Seleccionar el Directorio de exportación"));
  } else {
    gpbArquivo->setTitle(QStringLiteral("Diretório/Nome do Arquivo "));
    setWindowTitle(QStringLiteral("Seleciona Diretório de exportação"));
  }
}

void TBuscaDirExp::btnExploraClick() {
  dialogs::SaveFile pedido;
  pedido.title = QStringLiteral("Save");
  // Read at the moment of the click, so the flag may be set at any time before the user browses.
  if (bPbForcarCSV) {
    pedido.filter = QStringLiteral("*.csv (*.csv);;*.* (*)");
    pedido.defaultSuffix = QStringLiteral("csv");
  } else {
    pedido.filter = QStringLiteral("*.* (*)");  // "*.*" adds no extension to a typed name
  }
  const QString escolhido = dialogs::Current().SaveFileName(pedido);
  // An empty answer means that nothing was chosen, and the name already in the edit is kept.
  if (!escolhido.isEmpty()) edtArquivo->setText(escolhido);
}

void TBuscaDirExp::showEvent(QShowEvent *e) {
  // Comes before the base class handles the event, so the form appears with its captions and
  // position settled.
  FormShow();
  // Centred on the main form (the active window), or on the screen when there is none.
  const QWidget *principal = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
  // The active window can be this dialog itself, which would be no reference for centring. For a
  // form centred at (800, 450) and a dialog of 520 by 108, rect().center() is (259, 53) and the
  // top left corner goes to (541, 397).
  if (principal && principal != this)
    move(principal->geometry().center() - rect().center());
  else if (const QScreen *s = screen())
    move(s->availableGeometry().center() - rect().center());
  QDialog::showEvent(e);
}

}  // namespace BuscaDirExp

/*
 * Shows a fixed-size notice during a long operation and ties its life to a C++ scope. TAguarde
 * creates the window in its constructor and removes it in its destructor, running pending events
 * each time so that the change reaches the screen.
 */
#include "components/aguarde/JanelaAguarde.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <exception>

namespace Aguarde {

TJanelaAguarde::TJanelaAguarde(const TRotulo &Rotulo) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Dialog) {
  setObjectName(QStringLiteral("frmAguarde"));
  setFixedSize(500, 200);
  // Created before the label, so the label is stacked above it.
  auto *retangulo = new QFrame(this);
  retangulo->setFrameShape(QFrame::Box);
  retangulo->setGeometry(0, 0, 500, 200);
  rotulo_ = new QLabel(Rotulo.Texto, this);
  rotulo_->setAttribute(Qt::WA_TranslucentBackground);
  rotulo_->setAlignment(Qt::AlignCenter);
  rotulo_->setWordWrap(true);
  rotulo_->setGeometry(Rotulo.Esquerda, 80, Rotulo.Largura, 100);
  QFont fonte = rotulo_->font();
  fonte.setPointSize(Rotulo.TamanhoFonte);
  rotulo_->setFont(fonte);
  if (const QScreen *tela = QGuiApplication::primaryScreen())
    move(tela->geometry().center() - QPoint(width() / 2, height() / 2));
}

TAguarde::TAguarde(bool Mostrar, const TRotulo &Rotulo) {
  // janela_ stays null in this case, so Janela() returns null and the destructor has nothing to
  // do.
  if (!Mostrar) return;
  janela_ = std::make_unique<TJanelaAguarde>(Rotulo);
  janela_->show();
  // The caller goes on with its long work without returning to the event loop, so the window has
  // to be painted now.
  QApplication::processEvents();
}

TAguarde::~TAguarde() {
  if (!janela_) return;
  janela_->close();
  janela_.reset();
  // Not while a failure is on its way out: a handler run from here must not throw into it.
  if (std::uncaught_exceptions() == 0) QApplication::processEvents();
}

}  // namespace Aguarde

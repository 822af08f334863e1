/*
 * Modal wait that polls a callback with a repeating timer and gives up through a second,
 * single-shot one. Executa starts both timers and enters the dialog's event loop; Verifica and
 * Termina then run from that loop, and Termina records the result and closes the window. An
 * exception from the callback is kept in erro_ and thrown again once the loop has ended.
 */
#include "components/aguarde/EsperaCancelavel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Aguarde {

TEsperaCancelavel::TEsperaCancelavel(const QString &Texto, std::function<bool()> Concluido,
                                     std::chrono::milliseconds Intervalo, std::chrono::milliseconds Limite,
                                     QWidget *Pai)
    : QDialog(Pai), concluido_(std::move(Concluido)) {
  setObjectName(QStringLiteral("frmEsperaCancelavel"));
  setWindowTitle(QStringLiteral("Aguarde"));
  setModal(true);
  auto *layout = new QVBoxLayout(this);
  rotulo_ = new QLabel(Texto, this);
  rotulo_->setWordWrap(true);
  rotulo_->setAlignment(Qt::AlignCenter);
  layout->addWidget(rotulo_);
  cancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
  cancelar_->setObjectName(QStringLiteral("btnCancelar"));
  layout->addWidget(cancelar_, 0, Qt::AlignCenter);
  connect(cancelar_, &QPushButton::clicked, this, [this] { Termina(TFimEspera::Cancelada); });

  // The timers are only set up here; they run from Executa on, so the first check comes one
  // Intervalo after the window opens.
  verificacao_.setInterval(Intervalo);
  connect(&verificacao_, &QTimer::timeout, this, &TEsperaCancelavel::Verifica);
  limite_.setSingleShot(true);
  limite_.setInterval(Limite);
  connect(&limite_, &QTimer::timeout, this, [this] { Termina(TFimEspera::TempoEsgotado); });
}

TFimEspera TEsperaCancelavel::Executa() {
  // Closing the window by its frame or with Escape does not pass through Termina, so the result
  // must already say Cancelada. Clearing erro_ keeps a failure of an earlier run from being thrown
  // again.
  fim_ = TFimEspera::Cancelada;
  erro_ = nullptr;
  verificacao_.start();
  limite_.start();
  exec();
  // Needed for the same way out: without Termina both timers would still be running here.
  verificacao_.stop();
  limite_.stop();
  if (erro_) std::rethrow_exception(erro_);
  return fim_;
}

void TEsperaCancelavel::Verifica() {
  // A check that takes long (a slow database) must not pile up behind itself.
  verificacao_.stop();
  try {
    if (concluido_()) {
      Termina(TFimEspera::Concluida);
      return;
    }
  } catch (...) {
    erro_ = std::current_exception();  // exceptions never cross the event loop
    Termina(TFimEspera::Cancelada);
    return;
  }
  // Concluido may itself have let events run and the window may have been closed meanwhile; the
  // timer restarts only while the window is open.
  if (isVisible()) verificacao_.start();
}

void TEsperaCancelavel::Termina(TFimEspera Fim) {
  // The result is stored before done, which hides the window and makes exec return in Executa.
  fim_ = Fim;
  verificacao_.stop();
  limite_.stop();
  done(Fim == TFimEspera::Concluida ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace Aguarde

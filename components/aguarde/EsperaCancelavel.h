#pragma once
// TEsperaCancelavel: a modal window that waits for something another program does (a payment
// made in the browser) without blocking the program: it asks Concluido every Intervalo, and ends
// when that answers true, when the user presses "Cancelar" (or closes it) or when Limite passes.
// Everything runs on the user-interface thread, through the window's own event loop; no thread.
// An exception of Concluido ends the wait and reaches the caller of Executa.

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>

class QLabel;
class QPushButton;

namespace Aguarde {

enum class TFimEspera { Concluida, Cancelada, TempoEsgotado };

class TEsperaCancelavel : public QDialog {
  Q_OBJECT
 public:
  TEsperaCancelavel(const QString &Texto, std::function<bool()> Concluido, std::chrono::milliseconds Intervalo,
                    std::chrono::milliseconds Limite, QWidget *Pai = nullptr);
  // Shows the window modally until the wait ends, and says how it ended.
  TFimEspera Executa();

  QPushButton *BotaoCancelar() const { return cancelar_; }
  QLabel *Rotulo() const { return rotulo_; }

 private:
  void Verifica();
  void Termina(TFimEspera Fim);

  std::function<bool()> concluido_;
  QTimer verificacao_;
  QTimer limite_;
  QLabel *rotulo_;
  QPushButton *cancelar_;
  TFimEspera fim_ = TFimEspera::Cancelada;  // closing the window is cancelling
  std::exception_ptr erro_;
};

}  // namespace Aguarde

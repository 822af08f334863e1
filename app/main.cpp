// Program block: the application, the framework and the main form handed its services, the
// users module, the message loop. Modules are owned by the application object; the start-up that
// brought them up frees them after the form.
#include <memory>

#include "app/Inicio.h"
#include "app/PartidaExporta.h"
#include "app/frmExporta.h"
#include "platform/dialogs/ExceptionHandler.h"

int main(int argc, char *argv[]) {
  Inicio::ReservaSinais();
  dialogs::GuardedApplication app(argc, argv);
  Inicio::PreparaAplicacao(app);
  Inicio::EncerraComSinais(app);
  int codigo = 0;
  {
    // A failure the start-up did not expect is shown and ends the program.
    std::unique_ptr<TPartidaExporta> partida;
    std::unique_ptr<TfrmExporta> frmExporta;
    if (!dialogs::Guarded([&] {
          partida = std::make_unique<TPartidaExporta>(&app);
          frmExporta = std::make_unique<TfrmExporta>(partida->Servicos());
        }))
      return 1;
    partida->CriaModuloUsuarios(&app);
    if (partida->Terminar()) return 1;
    Inicio::LiberaSinais();
    // Asked to end while starting: the loop is not entered.
    if (Inicio::TerminoPedido()) return 0;
    frmExporta->show();
    codigo = app.exec();
  }
  return codigo;
}

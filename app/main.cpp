// Program block: the application, the main form (whose creation brings up the framework), the
// users module, the message loop. Modules are owned by the application object and go with it.
#include <memory>

#include "app/Inicio.h"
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
    std::unique_ptr<TfrmExporta> frmExporta;
    if (!dialogs::Guarded([&] { frmExporta = std::make_unique<TfrmExporta>(&app); })) return 1;
    frmExporta->CriaModuloUsuarios(&app);
    if (frmExporta->Terminar()) return 1;
    Inicio::LiberaSinais();
    // Asked to end while starting: the loop is not entered.
    if (Inicio::TerminoPedido()) return 0;
    frmExporta->show();
    codigo = app.exec();
  }
  return codigo;
}

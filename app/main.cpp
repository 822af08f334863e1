// Program block: the application, the main form (whose creation brings up the framework), the
// users module, the message loop. Modules are owned by the application object and go with it.
#include "app/Inicio.h"
#include "app/frmExporta.h"
#include "platform/dialogs/ExceptionHandler.h"

int main(int argc, char *argv[]) {
  dialogs::GuardedApplication app(argc, argv);
  Inicio::PreparaAplicacao(app);
  int codigo = 0;
  {
    TfrmExporta frmExporta(&app);
    frmExporta.CriaModuloUsuarios(&app);
    if (frmExporta.Terminar()) return 1;
    Inicio::EncerraComSinais(app);
    frmExporta.show();
    codigo = app.exec();
  }
  return codigo;
}

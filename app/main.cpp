// Program block: the application, the framework and the main form handed its services, the
// users module, the message loop (app/ProgramaExporta.h). Modules are owned by the application
// object; the start-up that brought them up frees them after the form.
#include "app/ProgramaExporta.h"
#include "app/frmExporta.h"
#include "app/Inicio.h"
#include "platform/dialogs/ExceptionHandler.h"

int main(int argc, char *argv[]) {
  Inicio::PreparaMemoria();
  Inicio::ReservaSinais();
  dialogs::GuardedApplication app(argc, argv);
  TProgramaExporta programa;
  if (const auto fim = IniciaPrograma(app, programa)) return *fim;
  programa.Form->show();
  return app.exec();
}

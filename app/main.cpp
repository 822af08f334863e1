// Program block: the application, the main form (whose creation brings up the framework), the
// message loop. Modules are owned by the application object and go with it.
#include <QIcon>

#include "app/frmExporta.h"
#include "core/config/Instalacao.h"
#include "platform/dialogs/ExceptionHandler.h"

int main(int argc, char *argv[]) {
  dialogs::GuardedApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Qelvadi"));
  Configuracao::LeArgumentosInstalacao(app.arguments());
  int codigo = 0;
  {
    TfrmExporta frmExporta(&app);
    frmExporta.CriaModuloUsuarios(&app);
    if (frmExporta.Terminar()) return 1;
    frmExporta.show();
    codigo = app.exec();
  }
  return codigo;
}

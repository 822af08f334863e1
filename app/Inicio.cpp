#include "app/Inicio.h"

#include <QApplication>
#include <QIcon>

#include "core/config/Instalacao.h"
#include "platform/siblings/QDUtils01.h"

// Resources of a static library are registered by hand, outside any namespace.
static void RegistraRecursos() { Q_INIT_RESOURCE(app); }

namespace Inicio {

void PreparaAplicacao(QApplication &App) {
  RegistraRecursos();
  App.setApplicationName(QStringLiteral("Qelvadi"));
  App.setWindowIcon(QIcon(QStringLiteral(":/Icon_1")));
  Configuracao::LeArgumentosInstalacao(App.arguments());
  // Passwords stored by earlier runs were enciphered under this secret: an installation that
  // sets its own must keep it.
  siblings::SetQDUtils01CipherSecret(
      Configuracao::ValorInstalacao(QLatin1String(kChaveCifra), QStringLiteral("Qelvadi/QDUtils01 cifra de senhas"))
          .toUtf8());
}

}  // namespace Inicio

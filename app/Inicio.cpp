#include "app/Inicio.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "core/config/Instalacao.h"
#include "platform/siblings/QDUtils01.h"

// Resources of a static library are registered by hand, outside any namespace.
static void RegistraRecursos() { Q_INIT_RESOURCE(app); }

namespace {
// The handler only writes to a pipe; the loop reads it and quits.
int pipeSinal[2] = {-1, -1};
void AoSinal(int) {
  const char c = 1;
  [[maybe_unused]] const auto n = ::write(pipeSinal[1], &c, 1);
}
}  // namespace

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

void EncerraComSinais(QApplication &App) {
  if (pipeSinal[0] < 0 && ::pipe2(pipeSinal, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto *aviso = new QSocketNotifier(pipeSinal[0], QSocketNotifier::Read, &App);
  QObject::connect(aviso, &QSocketNotifier::activated, &App, [] {
    char c;
    while (::read(pipeSinal[0], &c, 1) > 0) {
    }
    QCoreApplication::quit();
  });
  struct sigaction acao {};
  acao.sa_handler = AoSinal;
  sigemptyset(&acao.sa_mask);
  acao.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &acao, nullptr);
  sigaction(SIGINT, &acao, nullptr);
}

}  // namespace Inicio

#include "common/zynutils/Processo.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include "platform/os/HeapPolicy.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

extern char **environ;

namespace ZynUtils {

namespace {

int CodigoDeSaida(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

// Waits for pid until the deadline; true with *status filled when it ended.
bool AguardaFilho(pid_t pid, std::chrono::steady_clock::time_point limite, int *status) {
  using namespace std::chrono;
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    const pid_t r = waitpid(pid, status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      *status = 0;
      break;
    }
    const auto resta = duration_cast<milliseconds>(limite - steady_clock::now()).count();
    if (resta <= 0) {
      if (pidfd >= 0) close(pidfd);
      return false;
    }
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::min<long long>(resta, 60000)));
    } else {
      // Kernels without pidfd: a short sleep keeps the wait cheap and the response quick.
      std::this_thread::sleep_for(milliseconds(std::min<long long>(resta, 20)));
    }
  }
  if (pidfd >= 0) close(pidfd);
  return true;
}

// Starts the command line; 0 with pid filled, or the system error code.
int IniciaProcesso(const QString &LinhaComando, pid_t &pid) {
  const QStringList partes = QProcess::splitCommand(LinhaComando);
  if (partes.isEmpty()) return EINVAL;

  std::vector<QByteArray> args8;
  for (const QString &p : partes) args8.push_back(QFile::encodeName(p));
  std::vector<char *> argv;
  for (QByteArray &a : args8) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The child gets no descriptor of ours beyond the standard three, its own process group (so that
  // what it starts stays apart from our terminal's signals) and a clean signal mask.
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_addclosefrom_np(&acoes, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t vazio;
  sigemptyset(&vazio);
  posix_spawnattr_setsigmask(&attr, &vazio);
  sigset_t padrao;
  sigemptyset(&padrao);
  sigaddset(&padrao, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &padrao);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                      POSIX_SPAWN_SETSIGDEF);

  const int erro = posix_spawnp(&pid, argv[0], &acoes, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&acoes);
  return erro;
}

}  // namespace

int ExecutaEAguarda(const QString &LinhaComando, uint16_t ModoJanela, int *CodigoSaida, int TempoLimiteMs) {
  (void)ModoJanela;
  pid_t pid = 0;
  const int erro = IniciaProcesso(LinhaComando, pid);
  if (erro != 0) {
    if (CodigoSaida) *CodigoSaida = erro;
    return erro;
  }
  int status = 0;
  const auto limite = std::chrono::steady_clock::now() +
                      std::chrono::milliseconds(TempoLimiteMs < 0 ? 0 : TempoLimiteMs);
  if (AguardaFilho(pid, limite, &status)) {
    if (CodigoSaida) *CodigoSaida = CodigoDeSaida(status);
    return 0;
  }
  // The child outlives the wait and is left alone; a thread of its own collects it when it ends,
  // so it does not linger as a zombie.
  std::thread([pid] {
    int s = 0;
    while (waitpid(pid, &s, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  if (CodigoSaida) *CodigoSaida = kExecucaoAindaRodando;
  return 0;
}

QString RetornaNomeModulo() {
  char caminho[4096];
  const ssize_t n = readlink("/proc/self/exe", caminho, sizeof caminho - 1);
  if (n <= 0) return QString();
  return QFile::decodeName(QByteArray(caminho, static_cast<qsizetype>(n)));
}

void LiberaMemoria() {
  os::TrimHeap();
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

int RetornaMemoriaUsada() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  // /proc files report no size, so the text is read whole rather than tested for its end.
  for (const QByteArray &linha : status.readAll().split('\n')) {
    if (linha.startsWith("VmRSS:")) {
      bool ok = false;
      const int kb = linha.mid(6).trimmed().split(' ').value(0).toInt(&ok);
      return ok ? kb : 0;
    }
  }
  return 0;
}

}  // namespace ZynUtils

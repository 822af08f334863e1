#pragma once
// Running a benchmark's program as its own process: each run starts cold, as a user's would, and
// the kernel gives its peak memory.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace bench {

struct TExecucao {
  bool ok = false;
  double segundos = 0;
  double picoMb = 0;
};

// Runs Programa with Argumentos, its output to Saida; the wall time and the child's peak memory.
inline TExecucao Roda(const QString &Programa, const QStringList &Argumentos, const QString &Saida) {
  std::vector<QByteArray> textos{QFile::encodeName(Programa)};
  for (const QString &a : Argumentos) textos.push_back(a.toLocal8Bit());
  std::vector<char *> argv;
  for (QByteArray &t : textos) argv.push_back(t.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  const QByteArray saida = QFile::encodeName(Saida);
  posix_spawn_file_actions_addopen(&acoes, 1, saida.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  TExecucao r;
  QElapsedTimer t;
  t.start();
  pid_t pid = 0;
  const int erro = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  if (erro != 0) return r;
  int estado = 0;
  rusage uso{};
  if (wait4(pid, &estado, 0, &uso) != pid) return r;
  r.segundos = double(t.nsecsElapsed()) / 1e9;
  r.picoMb = double(uso.ru_maxrss) / 1024.0;
  r.ok = WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
  return r;
}

inline bool Grava(const QString &Arquivo, const QByteArray &Conteudo) {
  QFile f(Arquivo);
  return f.open(QIODevice::WriteOnly) && f.write(Conteudo) == Conteudo.size();
}

inline double Mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace bench

#pragma once
// Running a benchmark's program as its own process: each run starts cold, as a user's would, and
// the kernel gives its CPU time and peak memory. The clock starts before the process is made, so
// loading the program and its libraries counts; a child of our own marks the moment its work is
// done (Marca("fim")), and the time to that mark is its wall time, so that the tearing down after
// it (the database engine's own threads ending) counts on neither side. A program that marks
// nothing is timed to its exit.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "bench/support/Marca.h"
#include "bench/support/Pares.h"

extern char **environ;

namespace bench {

struct TExecucao {
  bool ok = false;
  double segundos = 0;  // to the "fim" mark, or to the exit when there is none
  double cpu = 0;       // user and system seconds of the whole run
  double picoMb = 0;
  long faltas = 0;   // minor page faults of the whole run
  long esperas = 0;  // voluntary context switches of the whole run
  std::map<std::string, double> marcas;  // seconds since the start, per mark
  std::map<std::string, long> faltasAte;  // minor page faults the child had taken at each mark
  QByteArray saida;                      // what the child wrote to its standard output

  TMedida Medida() const {
    TMedida m;
    m.parede = segundos;
    m.cpu = cpu;
    m.picoMb = picoMb;
    m.faltas = faltas;
    m.esperas = esperas;
    m.ok = ok;
    return m;
  }
  long FaltasAte(const char *Nome) const {
    const auto it = faltasAte.find(Nome);
    return it == faltasAte.end() ? -1 : it->second;
  }
  double Marcada(const char *Nome) const {
    const auto it = marcas.find(Nome);
    return it == marcas.end() ? -1 : it->second;
  }
};

// Runs Programa with Argumentos, its output to Saida (and read back into saida).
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
  const long long inicio = AgoraNs();
  pid_t pid = 0;
  const int erro = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  if (erro != 0) return r;
  int estado = 0;
  rusage uso{};
  if (wait4(pid, &estado, 0, &uso) != pid) return r;
  r.segundos = double(AgoraNs() - inicio) / 1e9;
  r.cpu = double(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) + double(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
  r.picoMb = double(uso.ru_maxrss) / 1024.0;
  r.faltas = uso.ru_minflt;
  r.esperas = uso.ru_nvcsw;
  r.ok = WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
  // Only a child of our own is read (its marks and messages are a few lines): the output of one
  // that writes its data there (isql-fb) would swell this process, and a child made from it starts
  // with this process's peak as its own (the kernel counts the memory shared until the exec).
  QFile f(Saida);
  if (f.size() <= (1 << 20) && f.open(QIODevice::ReadOnly)) r.saida = f.readAll();
  for (const QByteArray &linha : r.saida.split('\n')) {
    if (!linha.startsWith("marca ")) continue;
    const QList<QByteArray> c = linha.split(' ');
    if (c.size() < 3) continue;
    r.marcas[c[1].toStdString()] = double(c[2].toLongLong() - inicio) / 1e9;
    if (c.size() > 3) r.faltasAte[c[1].toStdString()] = c[3].toLong();
  }
  if (r.marcas.count("fim")) r.segundos = r.marcas["fim"];
  return r;
}

inline bool Grava(const QString &Arquivo, const QByteArray &Conteudo) {
  QFile f(Arquivo);
  return f.open(QIODevice::WriteOnly) && f.write(Conteudo) == Conteudo.size();
}

}  // namespace bench

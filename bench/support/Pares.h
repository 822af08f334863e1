#pragma once
// Paired comparisons. A benchmark that sets what a user waits for (B) against the floor of the
// same work (A) runs the two alternately, each round one pair, and reports the median of the
// per-pair ratios B/A with their range: each ratio is between two runs that met the same machine,
// so a neighbour's build falls on both sides of it. The order inside a pair alternates (A B, then
// B A), so that a machine growing busier or quieter does not always favour the same side. The
// load when the rounds start is printed beside the figure: figures taken on a loaded machine are
// not figures of an idle one.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/support/Medidas.h"

namespace bench {

struct TMedida {
  double parede = 0;  // seconds on the wall clock
  double cpu = 0;     // seconds of CPU, every thread of the process
  // Of those, the kernel's (system calls, page faults): where both sides save the same bytes, what
  // the kernel takes is the same work, and the difference in CPU lies in user code.
  double sistema = 0;
  double picoMb = 0;  // peak resident memory of a side that runs as its own process
  // Counts the load does not change (or hardly): minor page faults (each one kernel work, and on
  // a virtual machine often a flush of other cores' address caches) and the times a thread of the
  // side gave up its core to wait (a hand-off between threads, a read, a lock).
  long faltas = 0;
  long esperas = 0;
  bool ok = true;
};

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
inline QByteArray Carga() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return QByteArrayLiteral("?");
  const QList<QByteArray> campos = f.readAll().simplified().split(' ');
  return campos.size() >= 3 ? campos[0] + ' ' + campos[1] + ' ' + campos[2] : QByteArrayLiteral("?");
}

// One run of f in this process: its wall time and the CPU the whole process used meanwhile.
// The waits are the whole process's (every thread of it).
template <class F>
TMedida MedeAqui(F &&f) {
  QElapsedTimer t;
  const double cpu0 = CpuSegundos();
  rusage u0{}, u1{};
  getrusage(RUSAGE_SELF, &u0);
  t.start();
  f();
  TMedida m;
  m.parede = Segundos(t);
  m.cpu = CpuSegundos() - cpu0;
  getrusage(RUSAGE_SELF, &u1);
  m.faltas = u1.ru_minflt - u0.ru_minflt;
  m.esperas = u1.ru_nvcsw - u0.ru_nvcsw;
  const auto s = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  m.sistema = s(u1.ru_stime) - s(u0.ru_stime);
  return m;
}

struct TFaixa {
  double mediana = 0, minimo = 0, maximo = 0;
};

inline TFaixa Faixa(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  // An even count takes the mean of the middle two, so that two pairs do not report one of them.
  const double mediana = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {mediana, v.front(), v.back()};
}

inline double Mediana(std::vector<double> v) { return Faixa(std::move(v)).mediana; }

struct TPares {
  QByteArray carga;  // /proc/loadavg when the first round started
  std::vector<TMedida> a, b;

  std::vector<double> Razoes() const {
    std::vector<double> r;
    for (size_t i = 0; i < a.size(); ++i) r.push_back(b[i].parede / a[i].parede);
    return r;
  }
  std::vector<double> RazoesCpu() const {
    std::vector<double> r;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].cpu > 0) r.push_back(b[i].cpu / a[i].cpu);
    return r;
  }
  std::vector<double> Paredes(const std::vector<TMedida> &lado) const {
    std::vector<double> r;
    for (const TMedida &m : lado) r.push_back(m.parede);
    return r;
  }
  std::vector<double> Cpus(const std::vector<TMedida> &lado) const {
    std::vector<double> r;
    for (const TMedida &m : lado) r.push_back(m.cpu);
    return r;
  }
  std::vector<double> Sistemas(const std::vector<TMedida> &lado) const {
    std::vector<double> r;
    for (const TMedida &m : lado) r.push_back(m.sistema);
    return r;
  }
  std::vector<double> Faltas(const std::vector<TMedida> &lado) const {
    std::vector<double> r;
    for (const TMedida &m : lado) r.push_back(double(m.faltas));
    return r;
  }
  std::vector<double> Esperas(const std::vector<TMedida> &lado) const {
    std::vector<double> r;
    for (const TMedida &m : lado) r.push_back(double(m.esperas));
    return r;
  }
};

// Rodadas pairs of A and B; AoPar (when given) sees each pair as it is taken. Stops at the first
// side that fails (ok false): the pairs before it are kept.
inline TPares Pareia(int Rodadas, const std::function<TMedida()> &A, const std::function<TMedida()> &B,
                     const std::function<void(int, const TMedida &, const TMedida &)> &AoPar = {}) {
  TPares p;
  p.carga = Carga();
  for (int i = 0; i < Rodadas; ++i) {
    TMedida a, b;
    if (i % 2 == 0) {
      a = A();
      if (a.ok) b = B();
    } else {
      b = B();
      if (b.ok) a = A();
    }
    if (!a.ok || !b.ok) break;
    p.a.push_back(a);
    p.b.push_back(b);
    if (AoPar) AoPar(i, a, b);
  }
  return p;
}

// Prints one comparison line and whether its target is met, then the medians of the counts the
// load does not change, side A against side B:
//   "<Nome>: 1.12x (1.05x-1.30x, 9 pares), CPU 1.50x; alvo <= 1.2x: cumprido; carga no inicio 0.52 0.61 0.70"
//   "  faltas de pagina 2180 / 8810; esperas 300 / 790"
// The ratio is B/A; the target is its greatest value, or with AlvoMinimo its least ("A is at least
// N times faster than B").
inline bool Relata(const char *Nome, const TPares &p, double Alvo, bool AlvoMinimo = false) {
  const std::vector<double> r = p.Razoes();
  const TFaixa f = Faixa(r), fc = Faixa(p.RazoesCpu());
  const bool cumprido = AlvoMinimo ? f.mediana >= Alvo : f.mediana <= Alvo;
  std::printf("%s: %.2fx (%.2fx-%.2fx, %zu pares), CPU %.2fx; alvo %s %gx: %s; carga no inicio %s\n", Nome,
              f.mediana, f.minimo, f.maximo, r.size(), fc.mediana, AlvoMinimo ? ">=" : "<=", Alvo,
              r.empty() ? "sem pares" : cumprido ? "cumprido" : "NAO cumprido", p.carga.constData());
  std::printf("  faltas de pagina %.0f / %.0f; esperas %.0f / %.0f", Mediana(p.Faltas(p.a)), Mediana(p.Faltas(p.b)),
              Mediana(p.Esperas(p.a)), Mediana(p.Esperas(p.b)));
  // Only where the sides ran in this process (getrusage's split of its CPU).
  const double sa = Mediana(p.Sistemas(p.a)), sb = Mediana(p.Sistemas(p.b));
  if (sa > 0 || sb > 0)
    std::printf("; CPU do kernel %.3f / %.3f s, do programa %.3f / %.3f s", sa, sb, Mediana(p.Cpus(p.a)) - sa,
                Mediana(p.Cpus(p.b)) - sb);
  std::printf("\n");
  return !r.empty() && cumprido;
}

// A steady background load while it lives: Processos child processes that only spin, on the
// cores this process may use (they inherit its affinity: under `taskset -c 0,1` they share those
// two), ended by their own ids when it goes. A desktop that runs other programs beside the export.
class TCargaDeFundo {
 public:
  explicit TCargaDeFundo(int Processos) {
    std::fflush(nullptr);  // the children must not write what this process had buffered
    for (int i = 0; i < Processos; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        for (volatile unsigned long x = 0;; x = x + 1) {
        }
      }
      if (pid > 0) filhos_.push_back(pid);
    }
  }
  ~TCargaDeFundo() {
    for (const pid_t pid : filhos_) kill(pid, SIGKILL);
    for (const pid_t pid : filhos_) waitpid(pid, nullptr, 0);
  }
  TCargaDeFundo(const TCargaDeFundo &) = delete;
  TCargaDeFundo &operator=(const TCargaDeFundo &) = delete;

 private:
  std::vector<pid_t> filhos_;
};

// Comparacao(name) as the cores are, then again beside two busy processes on the same cores, its
// name marked as such: the figure a desktop running other work sees, printed under the idle one.
template <class F>
void SemEComCargaDeFundo(const char *Nome, F &&Comparacao) {
  Comparacao(QByteArray(Nome));
  const TCargaDeFundo carga(2);
  Comparacao(QByteArray(Nome) + " ao lado de 2 processos ocupados");
}

}  // namespace bench

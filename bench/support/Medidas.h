#pragma once
// The measures the benchmarks print beside the wall clock: process CPU time (on a busy machine
// the wall clock measures the neighbours too), resident memory and its peak, and page faults.
// Linux only (/proc/self).

#include <QElapsedTimer>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace bench {

// Seconds of CPU the process used so far, every thread (the database library's included).
inline double CpuSegundos() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

inline double Segundos(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

// A line of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when absent.
inline long StatusKb(const char *chave) {
  std::ifstream f("/proc/self/status");
  std::string linha;
  const std::string k = chave;
  while (std::getline(f, linha))
    if (linha.compare(0, k.size(), k) == 0) return std::stol(linha.substr(k.size() + 1));
  return -1;
}

// Brings the peak (VmHWM) down to the current resident size, so that a step's peak is its own.
inline void ZeraPicoMemoria() {
  std::ofstream f("/proc/self/clear_refs");
  f << "5";
}

inline long FaltasDePagina() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_minflt;
}

// The peak resident size of the whole run, in MB.
inline double PicoMemoriaMb() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return double(r.ru_maxrss) / 1024.0;
}

}  // namespace bench

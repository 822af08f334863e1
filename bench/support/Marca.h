#pragma once
// A point of a benchmark's child process, written to its standard output for the parent that
// timed it (Processo.h): "marca NAME NANOSECONDS MINOR_PAGE_FAULTS", the monotonic clock every
// process of the machine shares and the faults the process took so far. Without Qt, so that the
// floor's program links nothing more than the database client.

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace bench {

// Nanoseconds of the monotonic clock.
inline long long AgoraNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

inline void Marca(const char *Nome) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("marca %s %lld %ld\n", Nome, AgoraNs(), u.ru_minflt);
  std::fflush(stdout);
}

}  // namespace bench

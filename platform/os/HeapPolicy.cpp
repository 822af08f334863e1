#include "platform/os/HeapPolicy.h"

#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace os {

namespace {
size_t reservaNoTopo = 0;  // what TrimHeap keeps: the bytes HeapOfHugePages took ahead
}  // namespace

void KeepFreedMemory() {
#if defined(__GLIBC__)
  // Setting either one stops the allocator from tuning both by itself, so both are set.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // Small blocks freed beyond the per-thread cache are merged at once rather than parked in fast
  // lists: freeing a tree of hundreds of thousands of nodes parked them all, and the next large
  // request merged them in one long pass (a 5,000-item invoice read at twice the time per item of
  // one of 500; a plain libxml2 parse of it, 65 ms against 35 ms).
  mallopt(M_MXFAST, 0);
#endif
}

bool HeapOfHugePages(size_t Bytes) {
  KeepFreedMemory();
#if defined(__GLIBC__)
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  // At least two huge pages, and below the size from which a block is a mapping of its own.
  if (Bytes < 2 * kHuge || Bytes >= 32 * 1024 * 1024) return false;
  static bool feito = false;
  if (feito) return false;
  feito = true;
  // Another heap per thread would take its own fresh pages, small ones, for what the threads
  // allocate; the per-thread caches still serve most small blocks without the heap's lock.
  mallopt(M_ARENA_MAX, 1);
  // A block larger than any free one is cut from the top of the heap, which grows by it: its
  // header marks where the free top began. Freed, it goes back to the top, which the trim
  // threshold keeps.
  const size_t cabecalho = 2 * sizeof(size_t);
  void *bloco = malloc(Bytes);
  if (!bloco) return false;
  const auto topo = reinterpret_cast<uintptr_t>(bloco) - cabecalho;
  const auto fim = reinterpret_cast<uintptr_t>(sbrk(0));
  // Not the heap's top (a mapping of its own, or a free block found below): nothing to offer.
  const bool doTopo = fim >= topo + Bytes && fim - (topo + Bytes) < kHuge;
  // The optimizer may not drop the pair: the heap must really grow.
  asm volatile("" : : "r"(bloco) : "memory");
  free(bloco);
  if (!doTopo) return false;
  const uintptr_t fronteira = (topo + cabecalho + kHuge - 1) & ~(kHuge - 1);
  if (fim <= fronteira + kHuge) return false;
  if (madvise(reinterpret_cast<void *>(fronteira), fim - fronteira, MADV_HUGEPAGE) != 0) return false;
  // Up to the boundary the pages are small ones, and the next allocations would take them first:
  // one block never freed nor written holds that stretch, so they start on the huge pages.
  const size_t antes = fronteira - topo;
  static void *reservado = nullptr;
  if (antes >= 4 * cabecalho) {
    reservado = malloc(antes - sizeof(size_t));
    asm volatile("" : : "r"(reservado) : "memory");
  }
  reservaNoTopo = Bytes;
  return true;
#else
  (void)Bytes;
  return false;
#endif
}

void TrimHeap() {
#if defined(__GLIBC__)
  malloc_trim(reservaNoTopo);
#endif
}

}  // namespace os

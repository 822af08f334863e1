// The process keeps what it frees: a large block taken again after being freed reuses the pages it
// had (almost no page comes fresh from the kernel), and such a block is no mapping of its own.
// The main form's heap, taken ahead in huge pages: small blocks written on any thread cost a fault
// per 2 MiB, not per 4 KiB, and the trim keeps that part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/os/HeapPolicy.h"

namespace {

long FaltasDePagina() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  return uso.ru_minflt;
}

// Whether the kernel may give huge pages to memory that asks for them.
bool PaginasEnormesPossiveis() {
  std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string s;
  std::getline(f, s);
  return !s.empty() && s.find("[never]") == std::string::npos;
}

// Huge pages the kernel could not give when asked (memory too fragmented), over the whole system.
long RecusasDePaginasEnormes() {
  std::ifstream f("/proc/vmstat");
  std::string nome;
  long valor = 0;
  while (f >> nome >> valor)
    if (nome == "thp_fault_fallback") return valor;
  return 0;
}

// Writes Bytes of the heap in blocks of 48 bytes, as a start-up's small objects fill it; the
// faults it took.
long EscreveBlocos(std::vector<void *> &Blocos, size_t Bytes) {
  const long antes = FaltasDePagina();
  for (size_t feito = 0; feito < Bytes; feito += 48) {
    void *p = std::malloc(40);
    std::memset(p, 1, 40);
    Blocos.push_back(p);
  }
  return FaltasDePagina() - antes;
}

// Each case in a process of its own: the heap's setting is the process's for good.
void EmProcessoProprio(void (*Caso)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Caso(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

TEST(HeapPolicy, MemoriaLiberadaVoltaSemPaginasNovas) {
  os::KeepFreedMemory();
  constexpr size_t kTamanho = size_t(24) << 20;
  const size_t mapeadosAntes = mallinfo2().hblkhd;
  char *p = static_cast<char *>(std::malloc(kTamanho));
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, kTamanho);
  EXPECT_EQ(mallinfo2().hblkhd, mapeadosAntes);  // from the heap, not a mapping of its own
  std::free(p);
  const long antes = FaltasDePagina();
  p = static_cast<char *>(std::malloc(kTamanho));
  ASSERT_NE(p, nullptr);
  std::memset(p, 2, kTamanho);
  const long novas = FaltasDePagina() - antes;
  std::free(p);
  // Returned to the system, 24 MiB would come back as some 6,000 fresh pages.
  EXPECT_LT(novas, 600);
}

// 6 MiB of small blocks, on the main thread and on another, then again after the trim: in small
// pages some 1,500 faults each time.
TEST(HeapPolicy, HeapTomadoAdiante) {
  if (!PaginasEnormesPossiveis()) GTEST_SKIP() << "o sistema não dá páginas enormes";
  EmProcessoProprio([] {
    const long recusas = RecusasDePaginasEnormes();
    if (!os::HeapOfHugePages(size_t(16) << 20)) std::_Exit(10);
    std::vector<void *> blocos;
    blocos.reserve(300000);
    const long principal = EscreveBlocos(blocos, size_t(6) << 20);
    if (principal > 150 && RecusasDePaginasEnormes() == recusas) std::_Exit(11);
    for (void *p : blocos) std::free(p);
    blocos.clear();
    long outro = 0;
    std::thread([&] { outro = EscreveBlocos(blocos, size_t(6) << 20); }).join();
    if (outro > 150 && RecusasDePaginasEnormes() == recusas) std::_Exit(12);
    for (void *p : blocos) std::free(p);
    blocos.clear();
    os::TrimHeap();
    const long depoisDaLimpeza = EscreveBlocos(blocos, size_t(6) << 20);
    // Small pages where the kernel had no huge one to give: nothing here to hold against the heap.
    if (RecusasDePaginasEnormes() != recusas) std::_Exit(0);
    std::_Exit(depoisDaLimpeza > 150 ? 13 : 0);
  });
}

// Asked once only, and only for a size it can hold below the heap's own limit for blocks; without
// it the trim gives every free byte back, as before.
TEST(HeapPolicy, HeapTomadoAdianteUmaVezSo) {
  EmProcessoProprio([] {
    if (os::HeapOfHugePages(size_t(1) << 20)) std::_Exit(10);  // less than two huge pages
    if (os::HeapOfHugePages(size_t(32) << 20)) std::_Exit(11);  // would be a mapping of its own
    std::vector<void *> blocos;
    blocos.reserve(200000);  // below the blocks, not above them at the top
    EscreveBlocos(blocos, size_t(8) << 20);
    for (void *p : blocos) std::free(p);
    const auto antes = reinterpret_cast<char *>(sbrk(0));
    os::TrimHeap();
    if (antes - reinterpret_cast<char *>(sbrk(0)) < (6 << 20)) std::_Exit(12);
    if (!os::HeapOfHugePages(size_t(16) << 20)) std::_Exit(13);
    std::_Exit(os::HeapOfHugePages(size_t(16) << 20) ? 14 : 0);
  });
}

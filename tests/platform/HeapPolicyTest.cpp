// The process keeps what it frees: a large block taken again after being freed reuses the pages it
// had (almost no page comes fresh from the kernel), and such a block is no mapping of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>

#include "platform/os/HeapPolicy.h"

namespace {

long FaltasDePagina() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  return uso.ru_minflt;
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

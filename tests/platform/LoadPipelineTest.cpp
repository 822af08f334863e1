// The two-thread load on its own: rows in order, every row fetched before a failure stored, the
// first failure to the caller, no thread left behind, a bounded number of rows in flight.

#include <gtest/gtest.h>

#include <QDir>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/data/LoadPipeline.h"

using namespace data::detail;

namespace {

int Threads() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

// The threads once a joined one has left the list: the kernel drops it there a moment after the
// join returns. A thread left running stays in it.
int ThreadsAfterJoin(int expected) {
  for (int i = 0; i < 200 && Threads() != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return Threads();
}

}  // namespace

TEST(LoadPipeline, RowsInOrderAndTheFirstFailureInRowOrder) {
  constexpr size_t kRowBytes = 24;  // the row's number, then bytes that must come along
  constexpr size_t kChunk = 3;      // rows per chunk
  struct Caso {
    const char *nome;
    long rows;
    size_t chunks;
    long fetchFailsAt;  // -1: never
    long storeFailsAt;
    const char *erro;  // nullptr: none
    long stored;
  };
  const Caso casos[] = {
      {"no row", 0, 2, -1, -1, nullptr, 0},
      {"one row", 1, 2, -1, -1, nullptr, 1},
      {"a chunk", long(kChunk), 2, -1, -1, nullptr, long(kChunk)},
      {"a chunk and one", long(kChunk) + 1, 2, -1, -1, nullptr, long(kChunk) + 1},
      {"many chunks, few in flight", 1000, 2, -1, -1, nullptr, 1000},
      {"fetch fails on the first row", 50, 4, 0, -1, "busca", 0},
      {"fetch fails inside the third chunk", 50, 2, 7, -1, "busca", 7},
      {"fetch fails at a chunk's start", 50, 2, long(kChunk) * 4, -1, "busca", long(kChunk) * 4},
      {"store fails inside the second chunk", 50, 3, -1, 4, "guarda", 4},
      {"store fails first, fetch later", 50, 2, 12, 5, "guarda", 5},
      {"fetch fails first, store later", 50, 2, 5, 12, "busca", 5},
  };
  LoadPipelineOptions &settings = LoadPipelineSettings();
  const LoadPipelineOptions before = settings;
  {
    // Once before counting threads: a tool that watches threads (a sanitizer) starts its own with
    // the first one.
    char warm[1] = {};
    bool once = true;
    LoadPipelined([&] { return std::exchange(once, false); }, warm, 1, [](const char *, size_t) {});
  }
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    settings.chunkBytes = kChunk * kRowBytes + kRowBytes - 1;  // what three rows take, and not four
    settings.chunks = c.chunks;
    const int threads = Threads();
    char row[kRowBytes];
    long fetched = 0;
    std::atomic<long> storedSoFar{0};
    long inFlight = 0;  // the most rows fetched and not yet stored
    std::vector<long> stored;
    std::string broken;
    const auto fetch = [&] {
      inFlight = std::max(inFlight, fetched - storedSoFar.load());
      if (fetched == c.fetchFailsAt) throw std::runtime_error("busca");
      if (fetched == c.rows) return false;
      std::memcpy(row, &fetched, sizeof fetched);
      std::memset(row + sizeof fetched, int('a' + fetched % 26), kRowBytes - sizeof fetched);
      ++fetched;
      return true;
    };
    const auto store = [&](const char *rows, size_t count) {
      for (size_t i = 0; i < count; ++i) {
        const char *r = rows + i * kRowBytes;
        long n;
        std::memcpy(&n, r, sizeof n);
        if (n == c.storeFailsAt) throw std::runtime_error("guarda");
        for (size_t b = sizeof n; b < kRowBytes; ++b)
          if (r[b] != char('a' + n % 26)) broken = "row " + std::to_string(n);
        stored.push_back(n);
        ++storedSoFar;
      }
    };
    std::string erro;
    try {
      EXPECT_TRUE(LoadPipelined(fetch, row, kRowBytes, store));
    } catch (const std::runtime_error &e) {
      erro = e.what();
    }
    EXPECT_EQ(erro, c.erro ? c.erro : "");
    ASSERT_EQ(long(stored.size()), c.stored);
    for (long i = 0; i < c.stored; ++i) ASSERT_EQ(stored[size_t(i)], i);
    EXPECT_EQ(broken, "");
    EXPECT_LE(inFlight, long(c.chunks * kChunk));
    // A failed store stops the fetch within the chunks then in flight.
    if (c.storeFailsAt >= 0) {
      EXPECT_LE(fetched, c.storeFailsAt + long((c.chunks + 1) * kChunk));
    }
    EXPECT_EQ(ThreadsAfterJoin(threads), threads);
  }
  settings = before;
}

TEST(LoadPipeline, ARowOfUnknownSizeIsLeftToTheCaller) {
  bool fetched = false;
  char row[1] = {};
  EXPECT_FALSE(LoadPipelined([&] { return fetched = true; }, row, 0, [](const char *, size_t) {}));
  EXPECT_FALSE(fetched);
}

// Chunks the process cannot have (more than the address space, or a size past the largest number)
// leave the load to the caller before anything is fetched, with no thread left behind.
TEST(LoadPipeline, ChunksBeyondTheMemoryAreLeftToTheCaller) {
  LoadPipelineOptions &settings = LoadPipelineSettings();
  const LoadPipelineOptions before = settings;
  for (const size_t chunkBytes : {size_t(1) << 50, SIZE_MAX / 2}) {
    SCOPED_TRACE(chunkBytes);
    settings.chunkBytes = chunkBytes;
    settings.chunks = 4;
    const int threads = Threads();
    bool fetched = false;
    char row[8] = {};
    EXPECT_FALSE(LoadPipelined([&] { return fetched = true; }, row, sizeof row, [](const char *, size_t) {}));
    EXPECT_FALSE(fetched);
    EXPECT_EQ(ThreadsAfterJoin(threads), threads);
  }
  settings = before;
}

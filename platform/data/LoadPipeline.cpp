#include "platform/data/LoadPipeline.h"

#include "platform/data/ColumnStore.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace data::detail {

LoadPipelineOptions &LoadPipelineSettings() {
  static LoadPipelineOptions options;
  return options;
}

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

bool LoadPipelined(const std::function<bool()> &fetch, const char *row, size_t rowBytes,
                   const std::function<void(const char *rows, size_t count)> &store) {
  const LoadPipelineOptions options = LoadPipelineSettings();
  if (rowBytes == 0) return false;
  const size_t perChunk = std::max<size_t>(1, options.chunkBytes / rowBytes);
  struct Chunk {
    char *bytes = nullptr;
    size_t rows = 0;
  };
  std::vector<Chunk> chunks(std::max<size_t>(2, options.chunks));
  // The chunks are one piece of pages from the kernel, of a huge page at least: where the kernel
  // backs it with one, the copies of a large result fault once instead of once a page of every
  // chunk (a fresh page on a virtual machine is an exit to the host). It goes back when the load ends.
  // Each chunk starts on a line of its own, as it did on the heap: the two threads write and read
  // next to each other at a chunk's end.
  const size_t chunkBytes = perChunk * rowBytes;
  if (chunkBytes > SIZE_MAX / chunks.size() - 64) return false;  // no such memory to be had
  const size_t stride = (chunkBytes + 63) & ~size_t(63);
  const size_t piece = std::max(Blocks::kLargeBytes, stride * chunks.size());
  struct Pages {
    char *bytes;
    size_t size;
    ~Pages() { FreePages(bytes, size); }
  };
  char *memory = nullptr;
  try {
    memory = static_cast<char *>(AllocatePages(piece));
  } catch (const std::bad_alloc &) {
    return false;
  }
  const Pages pages{memory, piece};
  for (size_t i = 0; i < chunks.size(); ++i) chunks[i].bytes = memory + i * stride;

  std::mutex m;
  std::condition_variable cv;
  std::vector<size_t> free;  // chunk indexes
  std::deque<size_t> full;   // handed over, in fetch order
  bool ended = false;        // no more chunks will come
  bool storeFailed = false;
  std::atomic<bool> stop{false};  // storeFailed, for the fetch between two hand-overs
  std::exception_ptr storeError;
  for (size_t i = chunks.size(); i-- > 0;) free.push_back(i);

  std::thread storer;
  try {
    storer = std::thread([&] {
      std::unique_lock lock(m);
      for (;;) {
        cv.wait(lock, [&] { return !full.empty() || ended; });
        if (full.empty()) return;
        const size_t i = full.front();
        full.pop_front();
        lock.unlock();
        try {
          store(chunks[i].bytes, chunks[i].rows);
        } catch (...) {
          lock.lock();
          storeError = std::current_exception();
          storeFailed = true;
          stop.store(true, std::memory_order_relaxed);
          cv.notify_all();
          return;
        }
        lock.lock();
        free.push_back(i);
        cv.notify_all();
      }
    });
  } catch (const std::system_error &) {
    return false;
  }

  std::exception_ptr fetchError;
  try {
    for (bool more = true; more;) {
      size_t i;
      {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return !free.empty() || storeFailed; });
        if (storeFailed) break;
        i = free.back();
        free.pop_back();
      }
      Chunk &c = chunks[i];
      c.rows = 0;
      try {
        while (c.rows < perChunk && !stop.load(std::memory_order_relaxed)) {
          if (!fetch()) {
            more = false;
            break;
          }
          std::memcpy(c.bytes + c.rows * rowBytes, row, rowBytes);
          ++c.rows;
        }
      } catch (...) {
        // The rows fetched before it are stored all the same, as a load on one thread stores them.
        fetchError = std::current_exception();
        more = false;
      }
      std::lock_guard lock(m);
      full.push_back(i);
      cv.notify_all();
    }
  } catch (...) {
    fetchError = std::current_exception();  // the lock itself failed: nothing more is handed over
  }
  {
    std::lock_guard lock(m);
    ended = true;
    cv.notify_all();
  }
  storer.join();
  // A failed store stopped at a row before any the fetch went on to: it came first.
  if (storeError) std::rethrow_exception(storeError);
  if (fetchError) std::rethrow_exception(fetchError);
  return true;
}

}  // namespace data::detail

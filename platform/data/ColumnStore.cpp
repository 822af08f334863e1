#include "platform/data/ColumnStore.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace data::detail {

void *AllocatePages(size_t bytes) {
  constexpr size_t kHuge = Blocks::kLargeBytes;
  if (bytes < kHuge) {
    void *m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    return m;
  }
  // One huge page more than asked, then the unaligned ends go back: what is left starts on a
  // 2 MiB boundary.
  const size_t length = (bytes + kHuge - 1) & ~(kHuge - 1);
  void *m = mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  char *raw = static_cast<char *>(m);
  char *p = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(raw) + kHuge - 1) & ~std::uintptr_t(kHuge - 1));
  if (p > raw) munmap(raw, size_t(p - raw));
  if (const size_t tail = size_t(raw + length + kHuge - (p + length))) munmap(p + length, tail);
  madvise(p, length, MADV_HUGEPAGE);  // only a hint: without it the pages still work
  return p;
}

void FreePages(void *p, size_t bytes) noexcept {
  constexpr size_t kHuge = Blocks::kLargeBytes;
  if (p) munmap(p, bytes < kHuge ? bytes : (bytes + kHuge - 1) & ~(kHuge - 1));
}

namespace {
size_t PageSize() {
  static const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return page;
}

void FreeBlock(char *p, size_t block, PageArena *arena) noexcept {
  if (block <= 1)
    std::free(p);
  else if (block > 1 && block < Blocks::kLargeFrom && arena)
    arena->Give(p);
  else
    FreePages(p, Blocks::SizeOf(block));
}

std::atomic<size_t> arenaMapped{0};

// The large blocks made ready for the loads that run (see LoadScope).
class Reserve {
 public:
  static Reserve &Instance() {
    static Reserve *r = new Reserve;  // never destroyed: a load may end after static destruction began
    return *r;
  }

  void Enter() {
    std::lock_guard lock(m_);
    ++scopes_;
  }

  void Leave() {
    std::unique_lock lock(m_);
    if (--scopes_ > 0) return;
    taken_ = 0;
    if (!worker_.joinable()) {
      failed_ = false;
      return;
    }
    stop_ = true;
    cv_.notify_all();
    std::thread worker = std::move(worker_);
    lock.unlock();
    worker.join();
    lock.lock();
    // A scope entered while the thread ended starts it again when it needs a block.
    std::vector<char *> left;
    left.swap(ready_);
    stop_ = failed_ = false;
    lock.unlock();
    for (char *p : left) FreePages(p, Blocks::kLargeBytes);
  }

  // A zeroed large block already in memory, or nullptr (then the caller maps one itself).
  char *Take() {
    std::lock_guard lock(m_);
    if (!Ask()) return nullptr;
    if (ready_.empty()) return nullptr;
    char *p = ready_.back();
    ready_.pop_back();
    return p;
  }

  // A column half way through its first large block: it will want another, and the columns of its
  // width beside it with it, so blocks are made ready from now on.
  void Expect() {
    std::lock_guard lock(m_);
    Ask();
  }

 private:
  // Blocks in hand: as many as the loads have taken so far, up to four, so that a result of a
  // few large blocks does not have many made for nothing. Columns of one width cross into new
  // blocks at the same row, several at once: past the fourth the load maps its own while this
  // thread catches up; more in hand would only raise the load's peak (2 MiB each).
  static constexpr size_t kAhead = 4;
  size_t Wanted() const { return taken_ < kAhead ? taken_ : kAhead; }

  // One more block asked for (taken or expected), the thread started if it is not running; false
  // when no load runs or no thread is to be had. Called with m_ held.
  bool Ask() {
    if (scopes_ == 0 || failed_) return false;
    if (!worker_.joinable() && !stop_) {
      try {
        worker_ = std::thread([this] { Run(); });
      } catch (...) {
        failed_ = true;  // no thread to be had: every block is mapped by its user, as without a load
        return false;
      }
    }
    ++taken_;
    cv_.notify_all();
    return true;
  }

  void Run() {
    std::unique_lock lock(m_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || ready_.size() < Wanted(); });
      if (stop_) return;
      lock.unlock();
      char *p = nullptr;
      try {
        p = static_cast<char *>(AllocatePages(Blocks::kLargeBytes));
        // One write per page brings it in (a whole huge page at the first write where the kernel
        // gives them); the bytes stay zero.
        for (size_t i = 0; i < Blocks::kLargeBytes; i += PageSize()) static_cast<volatile char *>(p)[i] = 0;
      } catch (...) {
      }
      lock.lock();
      if (!p) {
        failed_ = true;  // out of memory: the loads map their own blocks and fail there if they must
        return;
      }
      ready_.push_back(p);
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::vector<char *> ready_;
  std::thread worker_;
  int scopes_ = 0;
  size_t taken_ = 0;  // blocks asked for (taken or expected) since the scopes began
  bool stop_ = false;
  bool failed_ = false;
};
}  // namespace

void ExpectLargeBlocks() { Reserve::Instance().Expect(); }

LoadScope::LoadScope() { Reserve::Instance().Enter(); }
LoadScope::~LoadScope() { Reserve::Instance().Leave(); }

char *Blocks::Add() {
  const size_t block = blocks_.size();
  char *p = nullptr;
  if (block <= 1) {
    p = static_cast<char *>(std::calloc(1, SizeOf(block)));
    if (!p) throw std::bad_alloc();
  } else if (block > 1 && block < kLargeFrom && arena_) {
    p = arena_->Take();
  } else if (SizeOf(block) != kLargeBytes || !(p = Reserve::Instance().Take())) {
    p = static_cast<char *>(AllocatePages(SizeOf(block)));
  }
  try {
    blocks_.push_back(p);
  } catch (...) {
    FreeBlock(p, block, arena_);
    throw;
  }
  bytes_ += SizeOf(block);
  // Half way through the middle blocks: a load will want large ones, and the columns of its width
  // beside it with it.
  if (block == 1 + kMiddleBlocks / 2) ExpectLargeBlocks();
  return p;
}

void Blocks::Clear() noexcept {
  for (size_t i = 0; i < blocks_.size(); ++i) FreeBlock(blocks_[i], i, arena_);
  blocks_.clear();
  bytes_ = 0;
}

void Blocks::ReleaseAfter(size_t used) noexcept {
  if (blocks_.size() <= kLargeFrom) return;
  const size_t page = PageSize();
  const size_t from = (used + page - 1) / page * page;
  if (from < kLargeBytes) madvise(blocks_.back() + from, kLargeBytes - from, MADV_DONTNEED);
}

PageArena::~PageArena() {
  for (const Region &r : regions_) {
    FreePages(r.base, Blocks::kLargeBytes);
    arenaMapped -= Blocks::kLargeBytes;
  }
}

char *PageArena::Take() {
  constexpr size_t kPerRegion = Blocks::kLargeBytes / Blocks::kMiddleBytes;
  std::lock_guard lock(m_);
  if (regions_.empty() || regions_.back().cut == kPerRegion) {
    regions_.reserve(regions_.size() + 1);  // nothing can fail once the region is mapped
    regions_.push_back({static_cast<char *>(AllocatePages(Blocks::kLargeBytes)), 0, 0});
    arenaMapped += Blocks::kLargeBytes;
  }
  Region &r = regions_.back();
  char *p = r.base + r.cut * Blocks::kMiddleBytes;
  ++r.cut;
  ++r.live;
  // Only a request: a kernel without it (before 5.14) refuses, and the writes fault as before.
  madvise(p, Blocks::kMiddleBytes, MADV_POPULATE_WRITE);
  return p;
}

void PageArena::Give(char *block) noexcept {
  char *base = reinterpret_cast<char *>(reinterpret_cast<std::uintptr_t>(block) & ~std::uintptr_t(Blocks::kLargeBytes - 1));
  std::lock_guard lock(m_);
  const auto r = std::find_if(regions_.begin(), regions_.end(), [base](const Region &x) { return x.base == base; });
  if (r == regions_.end() || --r->live > 0) return;
  FreePages(base, Blocks::kLargeBytes);
  arenaMapped -= Blocks::kLargeBytes;
  regions_.erase(r);
}

size_t PageArena::Mapped() { return arenaMapped.load(); }

TextArena::Ref TextArena::AddLarge(const char *p, size_t n) {
  Ref r;
  r.pos = std::uint32_t(large_.size());
  r.len = kLarge;
  large_.emplace_back(p, n);
  largeHeld_ += n;
  return r;
}

TextArena::Ref TextArena::Add(const char *p, size_t n) {
  if (n == 0) return {};  // the empty text needs no storage (and there may be no chunk yet)
  if (n > kLargeText) return AddLarge(p, n);
  // A text that does not fit a middle chunk with the bytes readable past it, before the large
  // chunks, gets a string of its own: skipping to a large chunk would hold 2 MiB (a huge page) for
  // it. A shorter one that does not fit the next chunk skips it.
  if (n > Blocks::kMiddleBytes - kReadable && chunks_.Count() < Blocks::kLargeFrom) return AddLarge(p, n);
  while (used_ + n + kReadable > capacity_) {
    if (chunks_.Count() == kMaxChunks) return AddLarge(p, n);
    chunks_.Add();
    capacity_ = Blocks::SizeOf(chunks_.Count() - 1);
    used_ = 0;
  }
  const size_t chunk = chunks_.Count() - 1;
  std::memcpy(chunks_[chunk] + used_, p, n);
  Ref r;
  r.pos = std::uint32_t((chunk << Blocks::kLargeShift) | used_);
  r.len = std::uint32_t(n);
  used_ += n;
  return r;
}

std::uint64_t TextArena::SmallLengths(const Ref *refs, size_t n) {
  // A large text's len holds the flag alone: masked out, it adds nothing, with no question a text.
  std::uint64_t total = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Two references at a time, their positions masked out; each 32-bit lane adds n / 2 lengths of
  // a chunk at most (a text that is not large lies in one).
  static_assert(sizeof(Ref) == 8 && offsetof(Ref, len) == 4);
  static_assert((std::uint64_t(1) << 9) * Blocks::kLargeBytes < (std::uint64_t(1) << 32));
  const __m128i comprimentos = _mm_set_epi32(int(~kLarge), 0, int(~kLarge), 0);
  __m128i soma = _mm_setzero_si128();
  for (; i + 2 <= n; i += 2)
    soma = _mm_add_epi32(soma, _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(refs + i)), comprimentos));
  total = std::uint64_t(std::uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(soma, 1)))) +
          std::uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(soma, 3)));
#endif
  for (; i < n; ++i) total += refs[i].len & ~kLarge;
  return total;
}

size_t TextArena::Bytes() const {
  size_t b = chunks_.Bytes();
  for (const auto &s : large_) b += s.capacity();
  return b;
}

Storage StorageOf(FieldType t) {
  switch (t) {
    case FieldType::Boolean: return Storage::I8;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Date: return Storage::I32;  // Date: whole days of TDateTime
    case FieldType::LargeInt:
    case FieldType::BCD: return Storage::I64;  // BCD: scaled by 10^scale
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Time:
    case FieldType::DateTime: return Storage::F64;
    default: return Storage::Text;  // text, memo and blob bytes
  }
}

Column::Column(Storage s, std::shared_ptr<PageArena> arena) : pages_(std::move(arena)), storage_(s) {
  PageArena *a = pages_.get();
  nulls_.UseArena(a);
  i8_.UseArena(a);
  i32_.UseArena(a);
  i64_.UseArena(a);
  f64_.UseArena(a);
  text_.UseArena(a);
  arena_.UseArena(a);
}

void Column::MaterializeNulls() {
  hasNulls_ = true;
  for (size_t w = nulls_.Size() + 1, n = (rows_ + 63) >> 6; w < n; ++w) nulls_.PushBack(0);
}

void Column::PushNull() {
  GrowNulls();
  switch (storage_) {
    case Storage::I8: i8_.PushBack(0); break;
    case Storage::I32: i32_.PushBack(0); break;
    case Storage::I64: i64_.PushBack(0); break;
    case Storage::F64: f64_.PushBack(0); break;
    case Storage::Text: text_.PushBack({}); break;
  }
  ++rows_;
  SetNull(rows_ - 1, true);
}

void Column::PushInt(std::int64_t v) {
  GrowNulls();
  switch (storage_) {
    case Storage::I8: i8_.PushBack(std::int8_t(v)); break;
    case Storage::I32: i32_.PushBack(std::int32_t(v)); break;
    case Storage::I64: i64_.PushBack(v); break;
    case Storage::F64: f64_.PushBack(double(v)); break;
    case Storage::Text: {
      const std::string s = std::to_string(v);
      text_.PushBack(arena_.Add(s.data(), s.size()));
      break;
    }
  }
  ++rows_;
}

void Column::PushFloat(double v) {
  if (storage_ != Storage::F64) return PushInt(std::int64_t(v));
  GrowNulls();
  f64_.PushBack(v);
  ++rows_;
}

void Column::PushText(std::string_view v) {
  if (storage_ != Storage::Text) return PushNull();
  GrowNulls();
  text_.PushBack(arena_.Add(v.data(), v.size()));
  unchecked_ = true;
  ++rows_;
}

void Column::SetInt(size_t row, std::int64_t v) {
  switch (storage_) {
    case Storage::I8: i8_[row] = std::int8_t(v); break;
    case Storage::I32: i32_[row] = std::int32_t(v); break;
    case Storage::I64: i64_[row] = v; break;
    case Storage::F64: f64_[row] = double(v); break;
    case Storage::Text: {
      const std::string s = std::to_string(v);
      text_[row] = arena_.Add(s.data(), s.size());
      break;
    }
  }
  SetNull(row, false);
}

void Column::SetFloat(size_t row, double v) {
  if (storage_ != Storage::F64) return SetInt(row, std::int64_t(v));
  f64_[row] = v;
  SetNull(row, false);
}

void Column::SetText(size_t row, std::string_view v) {
  SetValidText(row, v);
  unchecked_ = true;
}

void Column::SetValidText(size_t row, std::string_view utf8) {
  text_[row] = arena_.Add(utf8.data(), utf8.size());
  SetNull(row, false);
}

void Column::CopyCell(size_t from, size_t to) {
  switch (storage_) {
    case Storage::I8: i8_[to] = i8_[from]; break;
    case Storage::I32: i32_[to] = i32_[from]; break;
    case Storage::I64: i64_[to] = i64_[from]; break;
    case Storage::F64: f64_[to] = f64_[from]; break;
    case Storage::Text: text_[to] = text_[from]; break;
  }
  SetNull(to, IsNull(from));
}

size_t Column::Bytes() const {
  return nulls_.Bytes() + i8_.Bytes() + i32_.Bytes() + i64_.Bytes() + f64_.Bytes() + text_.Bytes() +
         arena_.Bytes();
}

size_t Column::Held() const {
  size_t width = 0;
  switch (storage_) {
    case Storage::I8: width = sizeof(std::int8_t); break;
    case Storage::I32: width = sizeof(std::int32_t); break;
    case Storage::I64: width = sizeof(std::int64_t); break;
    case Storage::F64: width = sizeof(double); break;
    case Storage::Text: width = sizeof(TextArena::Ref); break;
  }
  return rows_ * width + (hasNulls_ ? rows_ / 8 : 0) + arena_.Held();
}

void Column::ReleaseUnused() noexcept {
  nulls_.ReleaseUnused();
  i8_.ReleaseUnused();
  i32_.ReleaseUnused();
  i64_.ReleaseUnused();
  f64_.ReleaseUnused();
  text_.ReleaseUnused();
  arena_.ReleaseUnused();
}

void Column::Clear() {
  rows_ = 0;
  head_ = 0;
  hasNulls_ = false;
  unchecked_ = false;
  nulls_.Clear();
  i8_.Clear();
  i32_.Clear();
  i64_.Clear();
  f64_.Clear();
  text_.Clear();
  arena_.Clear();
}

}  // namespace data::detail

#pragma once
// Compact column storage of a client dataset: one typed column per field, values in fixed-size
// blocks (growth never copies what is stored), text as UTF-8 in a block arena with an 8-byte
// reference per cell, nulls in a bitmap. Rows are only appended; a row's cells are overwritten
// in place, and text that is replaced stays in the arena until the store is cleared.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/data/FieldType.h"

namespace data::detail {

// Memory for column values in three sizes: a small first block from the heap (a lookup of one row
// opens and drops a dataset of many columns, and a mapping per column cost more than the lookup),
// then 64 KiB blocks up to 2 MiB in all, then 2 MiB blocks. The 2 MiB blocks are aligned so that
// the kernel can back each with one huge page: a large load then takes one page fault per 2 MiB
// instead of one per 4 KiB, and on virtual machines those faults were most of the cost of loading
// a big result. The 64 KiB blocks after the first of them are cut from the arena of the column's
// dataset (PageArena), in the order the columns reach them, so that a result of some hundred
// thousand rows fills a few huge pages shared by all its columns: a huge page per column zeroed
// several times the memory the values take, and small pages cost a fault (the kernel counts one
// per page even when they are brought in by one call) for every 4 KiB. The first 64 KiB block is
// the column's own, from the heap like the small one (a mapping of its own took 16 faults a column,
// where a program whose heap is in huge pages takes none): a dataset of a few hundred rows never
// reaches the arena.
// Blocks come zeroed and never move.
class PageArena;

class Blocks {
 public:
  static constexpr size_t kSmallBytes = 1024;
  static constexpr size_t kMiddleBytes = size_t(64) * 1024;
  static constexpr size_t kMiddleBlocks = 32;  // blocks 1 to 32
  static constexpr size_t kLargeFrom = 1 + kMiddleBlocks;  // the first 2 MiB block
  static constexpr unsigned kLargeShift = 21;
  static constexpr size_t kLargeBytes = size_t(1) << kLargeShift;
  static constexpr size_t SizeOf(size_t block) {
    return block == 0 ? kSmallBytes : block < kLargeFrom ? kMiddleBytes : kLargeBytes;
  }

  Blocks() = default;
  Blocks(const Blocks &) = delete;
  Blocks &operator=(const Blocks &) = delete;
  ~Blocks() { Clear(); }

  // Where the middle blocks after the first come from (nullptr: each mapped on its own). Set before
  // the first block; the arena outlives the blocks.
  void UseArena(PageArena *arena) { arena_ = arena; }
  size_t Count() const { return blocks_.size(); }
  char *operator[](size_t i) const { return blocks_[i]; }
  // The blocks' addresses in order, valid until a block is added or the blocks cleared.
  char *const *Table() const { return blocks_.data(); }
  char *Add();  // blocks grow small, middle, then large; throws std::bad_alloc
  void Clear() noexcept;
  size_t Bytes() const { return bytes_; }
  // Gives the pages of the last block from byte `used` on back to the kernel (only a large block
  // has any worth giving): they read as zero again, and a later write takes them afresh.
  void ReleaseAfter(size_t used) noexcept;

 private:
  std::vector<char *> blocks_;
  size_t bytes_ = 0;
  PageArena *arena_ = nullptr;
};

// The middle blocks of one dataset's columns, cut one after the other from 2 MiB regions offered
// for huge pages: at most one region of a dataset is partly cut. A region goes back to the kernel
// when the last block cut from it is given back (the dataset cleared or closed). Each block's
// pages are brought in as it is cut, by one call instead of a fault each; where the kernel backs
// the region with a huge page, the first such call brings in all of it.
class PageArena {
 public:
  PageArena() = default;
  PageArena(const PageArena &) = delete;
  PageArena &operator=(const PageArena &) = delete;
  ~PageArena();
  char *Take();  // a zeroed block of Blocks::kMiddleBytes; throws std::bad_alloc
  void Give(char *block) noexcept;
  // The bytes of the regions every arena of the process holds mapped.
  static size_t Mapped();

 private:
  struct Region {
    char *base;
    size_t cut;   // blocks cut so far
    size_t live;  // of them, not given back
  };
  std::mutex m_;
  std::vector<Region> regions_;  // the last one is the one being cut
};

// Pages straight from the kernel, zeroed; from 2 MiB up aligned and offered for huge pages.
void *AllocatePages(size_t bytes);  // throws std::bad_alloc
void FreePages(void *p, size_t bytes) noexcept;

// While a load of many rows lives, large blocks are made ready ahead of it on a thread of their
// own: the kernel zeroes fresh memory when it is first written, and for a big result that took a
// good part of the loading thread's time (far more on virtual machines, where a fresh page costs
// an exit to the host). The thread starts when a column of the load is half way through its middle
// blocks (it will want a large one, and the columns of its width beside it), keeps a few blocks in
// hand, and ends with the last scope, which gives back the blocks nobody took.
class LoadScope {
 public:
  LoadScope();
  ~LoadScope();
  LoadScope(const LoadScope &) = delete;
  LoadScope &operator=(const LoadScope &) = delete;
};

// A column of the running load (if any) is half way through its middle blocks.
void ExpectLargeBlocks();

// For the large index vectors of a dataset (one entry per row): big arrays come from
// AllocatePages, small ones from the heap.
template <class T>
struct PageAllocator {
  using value_type = T;
  static constexpr size_t kPagesFrom = size_t(1) << 20;
  PageAllocator() = default;
  template <class U>
  PageAllocator(const PageAllocator<U> &) noexcept {}
  T *allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    return static_cast<T *>(bytes >= kPagesFrom ? AllocatePages(bytes) : ::operator new(bytes));
  }
  void deallocate(T *p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes >= kPagesFrom)
      FreePages(p, bytes);
    else
      ::operator delete(p);
  }
  template <class U>
  bool operator==(const PageAllocator<U> &) const noexcept { return true; }
};

template <class T>
class BlockVector {
  static_assert(std::is_trivially_copyable_v<T> && std::has_single_bit(sizeof(T)),
                "blocks hold plain values that start as zero bytes");

 public:
  static constexpr size_t kSmall = Blocks::kSmallBytes / sizeof(T);
  static constexpr unsigned kMiddleShift = 16 - unsigned(std::countr_zero(sizeof(T)));
  static constexpr size_t kMiddle = size_t(1) << kMiddleShift;  // cells of a middle block
  static_assert(kMiddle * sizeof(T) == Blocks::kMiddleBytes);
  static constexpr size_t kFirst = kSmall + Blocks::kMiddleBlocks * kMiddle;  // cells before the large blocks
  static constexpr unsigned kShift = Blocks::kLargeShift - unsigned(std::countr_zero(sizeof(T)));
  static constexpr size_t kBlock = size_t(1) << kShift;

  void UseArena(PageArena *arena) { blocks_.UseArena(arena); }
  size_t Size() const { return size_; }
  T &operator[](size_t i) { return *Slot(i); }
  const T &operator[](size_t i) const { return *Slot(i); }
  void PushBack(const T &v) {
    if (size_ == next_) Step();
    *Slot(size_++) = v;
  }
  void Clear() {
    blocks_.Clear();
    size_ = next_ = 0;
  }
  size_t Bytes() const { return blocks_.Bytes(); }
  // The last block's room past the last cell goes back to the kernel (once a load has ended and
  // the size is known); growing again takes it afresh.
  void ReleaseUnused() noexcept {
    if (blocks_.Count() <= Blocks::kLargeFrom) return;
    const size_t inLast = size_ - kFirst - (blocks_.Count() - Blocks::kLargeFrom - 1) * kBlock;
    blocks_.ReleaseAfter(inLast * sizeof(T));
  }

 private:
  static size_t EndOfBlock(size_t count) {
    return count == 0 ? 0 : count == 1 ? kSmall : count <= Blocks::kMiddleBlocks + 1 ? kSmall + (count - 1) * kMiddle
                                                                                  : kFirst + (count - Blocks::kLargeFrom) * kBlock;
  }
  // At the end of the blocks, a new one. Kept out of line: PushBack, inlined into every append,
  // stays a compare and a store.
  [[gnu::noinline]] void Step() {
    blocks_.Add();
    next_ = EndOfBlock(blocks_.Count());
  }

 public:
  // The cell i and those after it in the same block: its address, and their count in n (itself
  // included). Writers of many cells walk a block as a plain array.
  const T *Run(size_t i, size_t &n) const {
    size_t end;
    if (i < kSmall)
      end = kSmall;
    else if (i < kFirst)
      end = kSmall + (((i - kSmall) >> kMiddleShift) + 1) * kMiddle;
    else
      end = kFirst + (((i - kFirst) >> kShift) + 1) * kBlock;
    n = std::min(end, size_) - i;
    return Slot(i);
  }

 private:
  T *Slot(size_t i) const {
    if (i < kSmall) return reinterpret_cast<T *>(blocks_[0]) + i;
    if (i < kFirst) {
      i -= kSmall;
      return reinterpret_cast<T *>(blocks_[1 + (i >> kMiddleShift)]) + (i & (kMiddle - 1));
    }
    i -= kFirst;
    return reinterpret_cast<T *>(blocks_[Blocks::kLargeFrom + (i >> kShift)]) + (i & (kBlock - 1));
  }
  Blocks blocks_;
  size_t size_ = 0;
  size_t next_ = 0;  // the size at which PushBack steps: the end of the last block
};

// Immutable UTF-8 strings; a reference is (position, length).
class TextArena {
 public:
  struct Ref {
    std::uint32_t pos = 0;
    std::uint32_t len = 0;  // high bit: pos indexes the list of large strings
  };
  void UseArena(PageArena *arena) { chunks_.UseArena(arena); }
  Ref Add(const char *p, size_t n);
  std::string_view Get(Ref r) const {
    if (r.len & kLarge) return large_[r.pos];
    if (r.len == 0) return {};
    return {InChunk(r), r.len};
  }
  // Whether a text is kept in a string of its own (its len is then no length).
  static bool IsLarge(Ref r) { return (r.len & kLarge) != 0; }
  // Where a text of r.len bytes, neither large nor empty, lies in the chunks: Get without its
  // questions, for a writer of many texts that asked them of the whole run at once.
  const char *InChunk(Ref r) const { return InChunk(chunks_.Table(), r); }
  // The same from the chunks' table (Chunks), which a writer of many texts reads once: valid while
  // no text is added and the arena is not cleared.
  char *const *Chunks() const { return chunks_.Table(); }
  static const char *InChunk(char *const *chunks, Ref r) {
    return chunks[r.pos >> Blocks::kLargeShift] + (r.pos & (Blocks::kLargeBytes - 1));
  }
  // Whether n bytes past that text still lie in its chunk: a writer may read them with it.
  static bool RoomAfter(Ref r, size_t n) {
    return (r.pos & (Blocks::kLargeBytes - 1)) + r.len + n <= Blocks::SizeOf(r.pos >> Blocks::kLargeShift);
  }
  // Bytes of its chunk past every text kept in the chunks (the next texts' bytes, or bytes never
  // written): a writer may read them with the text, as a copy in whole vectors does.
  static constexpr size_t kReadable = 64;
  // Whether a text lies in the chunks, kReadable bytes of its chunk past it: neither empty nor large.
  static bool ReadableAfter(Ref r) { return r.len - 1u < kLarge - 1u; }
  // The bytes of n texts kept in the chunks (the large ones count none), as a writer takes room
  // for a run of them: n of at most 2^10.
  static std::uint64_t SmallLengths(const Ref *refs, size_t n);
  void Clear() {
    chunks_.Clear();
    large_.clear();
    largeHeld_ = used_ = capacity_ = 0;
  }
  size_t Bytes() const;
  // The bytes the texts take: the chunks up to the last text, and the large strings.
  size_t Held() const { return chunks_.Bytes() - (capacity_ - used_) + largeHeld_; }
  void ReleaseUnused() noexcept { chunks_.ReleaseAfter(used_); }

 private:
  static constexpr size_t kLargeText = size_t(256) * 1024;  // longer texts get a string of their own
  static constexpr size_t kMaxChunks = size_t(1) << (32 - Blocks::kLargeShift);  // what a position can address
  static constexpr std::uint32_t kLarge = 0x80000000u;
  Ref AddLarge(const char *p, size_t n);
  Blocks chunks_;
  std::vector<std::string> large_;
  size_t largeHeld_ = 0;  // bytes of large_'s texts
  size_t used_ = 0;      // bytes used in the last chunk
  size_t capacity_ = 0;  // size of the last chunk
};

enum class Storage : std::uint8_t { I8, I32, I64, F64, Text };
Storage StorageOf(FieldType t);

class Column {
 public:
  // The column's middle blocks after the first are cut from `arena` (if given), which the column
  // keeps while it lives.
  explicit Column(Storage s, std::shared_ptr<PageArena> arena = {});
  Storage StorageKind() const { return storage_; }

  bool IsNull(size_t row) const {
    if (row < 64) return (head_ >> row) & 1u;
    return hasNulls_ && ((nulls_[(row >> 6) - 1] >> (row & 63)) & 1u);
  }
  void SetNull(size_t row, bool null) {
    const std::uint64_t bit = std::uint64_t(1) << (row & 63);
    std::uint64_t *w = &head_;
    if (row >= 64) {
      if (!hasNulls_) {
        if (!null) return;
        MaterializeNulls();
      }
      w = &nulls_[(row >> 6) - 1];
    }
    *w = null ? (*w | bit) : (*w & ~bit);
  }

  // Appending: every column of a store gets exactly one cell per row.
  void PushNull();
  void PushInt(std::int64_t v);
  void PushFloat(double v);
  // Bytes as they came (a fetch's, a blob's): they may not be valid UTF-8, and the column's texts
  // are then checked as they are written out.
  void PushText(std::string_view v);
  // Appending a value already of the column's storage (the caller has looked at StorageKind()):
  // what a load of many rows does for every cell, without the conversions above.
  template <Storage S, class T>
  void PushStored(T v) {
    GrowNulls();
    if constexpr (S == Storage::I8) i8_.PushBack(std::int8_t(v));
    else if constexpr (S == Storage::I32) i32_.PushBack(std::int32_t(v));
    else if constexpr (S == Storage::I64) i64_.PushBack(std::int64_t(v));
    else if constexpr (S == Storage::F64) f64_.PushBack(double(v));
    else {
      text_.PushBack(arena_.Add(v.data(), v.size()));
      unchecked_ = true;
    }
    ++rows_;
  }

  std::int64_t Int(size_t row) const {
    switch (storage_) {
      case Storage::I8: return i8_[row];
      case Storage::I32: return i32_[row];
      case Storage::I64: return i64_[row];
      case Storage::F64: return std::int64_t(f64_[row]);
      default: return 0;
    }
  }
  double Float(size_t row) const { return storage_ == Storage::F64 ? f64_[row] : double(Int(row)); }
  std::string_view Text(size_t row) const { return arena_.Get(text_[row]); }
  std::string_view Text(TextArena::Ref r) const { return arena_.Get(r); }
  const TextArena &Texts() const { return arena_; }
  TextArena::Ref TextRef(size_t row) const { return text_[row]; }

  // The stored cells from `row` on, one after the other in memory, for writers of many cells: the
  // first's address and, in n, how many lie in its block (at least one). T is the storage's own
  // type: int8_t, int32_t, int64_t, double or TextArena::Ref.
  template <class T>
  const T *Cells(size_t row, size_t &n) const {
    if constexpr (std::is_same_v<T, std::int8_t>) return i8_.Run(row, n);
    else if constexpr (std::is_same_v<T, std::int32_t>) return i32_.Run(row, n);
    else if constexpr (std::is_same_v<T, std::int64_t>) return i64_.Run(row, n);
    else if constexpr (std::is_same_v<T, double>) return f64_.Run(row, n);
    else return text_.Run(row, n);
  }
  // Whether a row in [from, to) is null.
  bool AnyNull(size_t from, size_t to) const {
    if (from >= to) return false;
    if (from < 64) {
      const size_t end = std::min<size_t>(to, 64);
      const std::uint64_t mask = end - from >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << (end - from)) - 1;
      if ((head_ >> from) & mask) return true;
      from = 64;
    }
    if (!hasNulls_ || to <= from) return false;
    const size_t last = (to - 1) >> 6;
    for (size_t w = from >> 6; w <= last; ++w) {
      std::uint64_t bits = nulls_[w - 1];
      if (w == from >> 6) bits &= ~std::uint64_t(0) << (from & 63);
      if (w == last) bits &= ~std::uint64_t(0) >> (63 - ((to - 1) & 63));
      if (bits) return true;
    }
    return false;
  }

  void SetInt(size_t row, std::int64_t v);
  void SetFloat(size_t row, double v);
  void SetText(size_t row, std::string_view v);
  // A text known to be valid UTF-8 (a QString's bytes): a column holding only such texts is
  // written out without looking at them again.
  void SetValidText(size_t row, std::string_view utf8);
  // Whether every text stored since the column was made or cleared is valid UTF-8.
  bool TextsValid() const { return !unchecked_; }
  // The texts pushed as they came are valid UTF-8 after all (a load whose engine vouches for
  // them), for a column whose texts were valid before those.
  void VouchTexts() { unchecked_ = false; }
  void CopyCell(size_t from, size_t to);  // text shares the arena bytes

  size_t Bytes() const;
  // What the values of the rows take: the cells, their nulls and their texts (not the room the
  // blocks keep ahead). Counted as it stands, at no cost per value.
  size_t Held() const;
  void Clear();
  // The room past the last row goes back to the kernel; appending again takes it afresh.
  void ReleaseUnused() noexcept;

 private:
  // Nulls of the first 64 rows (the dataset's edit buffer among them) live in head_; the bitmap
  // of the others comes with the first null among them: most columns of a large result have none,
  // and a bitmap per column would cost memory for nothing (a whole huge page once it passes its
  // first blocks). Once there, nulls_ holds a word per 64 rows from row 64 on.
  void GrowNulls() {
    if (hasNulls_ && rows_ >= 64 && (rows_ & 63) == 0) nulls_.PushBack(0);
  }
  void MaterializeNulls();

  std::shared_ptr<PageArena> pages_;  // before the blocks: they give their pages back to it
  Storage storage_;
  size_t rows_ = 0;
  std::uint64_t head_ = 0;
  bool hasNulls_ = false;
  bool unchecked_ = false;  // a text was stored as bytes that came in unchecked
  BlockVector<std::uint64_t> nulls_;
  BlockVector<std::int8_t> i8_;
  BlockVector<std::int32_t> i32_;
  BlockVector<std::int64_t> i64_;
  BlockVector<double> f64_;
  BlockVector<TextArena::Ref> text_;
  TextArena arena_;
};

}  // namespace data::detail

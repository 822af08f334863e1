#pragma once
// Compact column storage of a client dataset: one typed column per field, values in fixed-size
// blocks (growth never copies what is stored), text as UTF-8 in a block arena with an 8-byte
// reference per cell, nulls in a bitmap. Rows are only appended; a row's cells are overwritten
// in place, and text that is replaced stays in the arena until the store is cleared.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/FieldType.h"

namespace data::detail {

template <class T>
class BlockVector {
 public:
  static constexpr unsigned kShift = 14;  // 16384 values per block
  static constexpr size_t kBlock = size_t(1) << kShift;

  size_t size() const { return size_; }
  T &operator[](size_t i) { return blocks_[i >> kShift][i & (kBlock - 1)]; }
  const T &operator[](size_t i) const { return blocks_[i >> kShift][i & (kBlock - 1)]; }
  void push_back(const T &v) {
    if ((size_ & (kBlock - 1)) == 0 && (size_ >> kShift) == blocks_.size())
      blocks_.emplace_back(new T[kBlock]());
    (*this)[size_++] = v;
  }
  void clear() {
    blocks_.clear();
    size_ = 0;
  }
  size_t bytes() const { return blocks_.size() * kBlock * sizeof(T); }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t size_ = 0;
};

// Immutable UTF-8 strings; a reference is (position, length).
class TextArena {
 public:
  struct Ref {
    std::uint32_t pos = 0;
    std::uint32_t len = 0;  // high bit: pos indexes the list of large strings
  };
  Ref Add(const char *p, size_t n);
  std::string_view Get(Ref r) const {
    if (r.len & kLarge) return large_[r.pos];
    if (r.len == 0) return {};
    return {chunks_[r.pos >> kChunkShift].get() + (r.pos & (kChunk - 1)), r.len};
  }
  void clear() {
    chunks_.clear();
    large_.clear();
    used_ = kChunk;
  }
  size_t bytes() const;

 private:
  static constexpr unsigned kChunkShift = 20;  // 1 MiB chunks
  static constexpr size_t kChunk = size_t(1) << kChunkShift;
  static constexpr std::uint32_t kLarge = 0x80000000u;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::vector<std::string> large_;
  size_t used_ = kChunk;  // bytes used in the last chunk
};

enum class Storage : std::uint8_t { I8, I32, I64, F64, Text };
Storage StorageOf(FieldType t);

class Column {
 public:
  explicit Column(Storage s) : storage_(s) {}
  Storage storage() const { return storage_; }

  bool IsNull(size_t row) const { return (nulls_[row >> 6] >> (row & 63)) & 1u; }
  void SetNull(size_t row, bool null) {
    std::uint64_t &w = nulls_[row >> 6];
    const std::uint64_t bit = std::uint64_t(1) << (row & 63);
    w = null ? (w | bit) : (w & ~bit);
  }

  // Appending: every column of a store gets exactly one cell per row.
  void PushNull();
  void PushInt(std::int64_t v);
  void PushFloat(double v);
  void PushText(std::string_view v);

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

  void SetInt(size_t row, std::int64_t v);
  void SetFloat(size_t row, double v);
  void SetText(size_t row, std::string_view v);
  void CopyCell(size_t from, size_t to);  // text shares the arena bytes

  size_t bytes() const;
  void clear();

 private:
  Storage storage_;
  size_t rows_ = 0;
  BlockVector<std::uint64_t> nulls_;
  BlockVector<std::int8_t> i8_;
  BlockVector<std::int32_t> i32_;
  BlockVector<std::int64_t> i64_;
  BlockVector<double> f64_;
  BlockVector<TextArena::Ref> text_;
  TextArena arena_;
};

}  // namespace data::detail

#pragma once
// TIntList: an ordered list of signed 64-bit values with index access, linear search and sort.
// Plain value type: the owner keeps it (no sharing, no hidden references to its cells).

#include <cstdint>
#include <vector>

namespace ZynUtils {

class TIntList {
 public:
  TIntList() = default;

  void Add(int64_t PValor);
  // Reading outside 0..Count()-1 raises std::out_of_range; writing there is ignored.
  int64_t GetInts(int PPosicao) const;
  void SetInts(int PPosicao, int64_t Num);
  int64_t operator[](int PPosicao) const { return GetInts(PPosicao); }

  // Position of the first cell equal to PValor; PPosicao is 0 when it is not there.
  bool Find(int PValor, int &PPosicao) const;
  // Removes the cell and returns its low 32 bits, as callers keep Integer values in it.
  int Delete(int PPosicao);
  int Count() const { return static_cast<int>(FLista.size()); }
  void Clear() { FLista.clear(); }
  void Sort();

 private:
  std::vector<int64_t> FLista;
};

}  // namespace ZynUtils

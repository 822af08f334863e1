/*
 * Keeps 64-bit integers in a growable array addressed by int positions. Delete and Sort move
 * cells, so a position obtained from Find holds only until one of them runs.
 */
#include "common/zynutils/IntList.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace ZynUtils {

namespace {
[[noreturn]] void ErroIndice(int PPosicao) {
  throw std::out_of_range("List index out of bounds (" + std::to_string(PPosicao) + ")");
}
}  // namespace

void TIntList::Add(int64_t PValor) { FLista.push_back(PValor); }

int64_t TIntList::GetInts(int PPosicao) const {
  if (PPosicao < 0 || PPosicao >= Count()) ErroIndice(PPosicao);
  return FLista[static_cast<size_t>(PPosicao)];
}

void TIntList::SetInts(int PPosicao, int64_t Num) {
  if (PPosicao < 0 || PPosicao >= Count()) return;
  FLista[static_cast<size_t>(PPosicao)] = Num;
}

bool TIntList::Find(int PValor, int &PPosicao) const {
  const auto it = std::find(FLista.begin(), FLista.end(), static_cast<int64_t>(PValor));
  // 0 is also a valid position, so only the return value tells a miss.
  if (it == FLista.end()) {
    PPosicao = 0;
    return false;
  }
  PPosicao = static_cast<int>(it - FLista.begin());
  return true;
}

int TIntList::Delete(int PPosicao) {
  // Raises on a bad position before erase could run with it.
  const int64_t valor = GetInts(PPosicao);
  FLista.erase(FLista.begin() + PPosicao);
  // 4294967297 comes back as 1.
  return static_cast<int>(static_cast<uint32_t>(valor));
}

void TIntList::Sort() { std::sort(FLista.begin(), FLista.end()); }

}  // namespace ZynUtils

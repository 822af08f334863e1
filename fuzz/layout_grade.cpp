// fuzz-deps: qelvadi_common
// fuzz-sources: components/grade/LayoutGrade.cpp
// A stored grid layout from the database: read or refused, never a crash; what is read writes
// back to a text that reads as the same layout.
#include "components/grade/LayoutGrade.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  const QByteArray valor(reinterpret_cast<const char *>(dados), static_cast<qsizetype>(tamanho));
  const auto layout = ULayoutGrade::Le(valor);
  if (!layout) return 0;
  const auto relido = ULayoutGrade::Le(ULayoutGrade::Escreve(*layout));
  if (!relido || !(*relido == *layout)) std::abort();
  return 0;
}

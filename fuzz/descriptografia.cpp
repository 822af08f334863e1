// fuzz-deps: qelvadi_common
// fuzz-sources: tests/support/Senhabd.cpp
// The scrambled password of senhabd.dat is read from a file anyone may have edited: any text must
// unscramble to some text, never a crash or a read out of bounds; and a password the scrambler
// takes (up to 40 printable characters, no blank) must come back exactly.
#include "common/zynutils/Descriptografia.h"
#include "tests/support/Senhabd.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  const char *bytes = reinterpret_cast<const char *>(dados);
  ZynUtils::DescriptografaTexto(QString::fromLatin1(bytes, static_cast<qsizetype>(tamanho)));
  ZynUtils::DescriptografaTexto(QString::fromUtf8(bytes, static_cast<qsizetype>(tamanho)));

  QString clara;
  for (std::size_t i = 0; i < tamanho && clara.size() < 40; ++i)
    if (dados[i] > 32 && dados[i] < 127) clara.append(QLatin1Char(bytes[i]));
  if (ZynUtils::DescriptografaTexto(testsupport::EmbaralhaSenha(clara)) != clara) std::abort();
  return 0;
}

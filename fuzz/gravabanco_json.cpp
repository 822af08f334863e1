// fuzz-deps: qelvadi_common
// fuzz-sources: core/conexao/GravaBanco.cpp
// A JSON request of GravaBanco from outside: read whole or refused with an exception, never a
// crash, a hang or a stack overflow; what is read keeps the request's rows as objects.
#include "core/conexao/GravaBanco.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(dados), static_cast<qsizetype>(tamanho));
  try {
    const UGravaBanco::TRequisicao r = UGravaBanco::LeRequisicao(texto);
    for (const auto &linha : r.Linhas)
      if (!linha.is_object()) std::abort();
  } catch (const runtime::Exception &) {
  }
  return 0;
}

// fuzz-deps: qelvadi_platform
// Decimal amounts typed or read as text: a text is either refused or read as the scaled integer
// that writes back to a text reading the same; doubles too large for the scale are refused, never
// wrapped (the sanitizers catch an overflow on the way).
#include "platform/data/ValueText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  if (tamanho == 0) return 0;
  const int escala = dados[0] % 19;
  const QString texto = QString::fromLatin1(reinterpret_cast<const char *>(dados + 1), static_cast<qsizetype>(tamanho - 1));
  bool foraDaFaixa = false;
  if (const auto v = data::valuetext::StrToScaled(texto, escala, &foraDaFaixa)) {
    if (foraDaFaixa) std::abort();
    const auto relido = data::valuetext::StrToScaled(data::valuetext::ScaledToStr(*v, escala), escala);
    if (!relido || *relido != *v) std::abort();
    // A negative amount stays negative, a positive one positive.
    if ((*v < 0 && !texto.trimmed().startsWith(u'-')) || (*v > 0 && texto.trimmed().startsWith(u'-'))) std::abort();
  }
  if (tamanho >= 1 + sizeof(double)) {
    double d;
    std::memcpy(&d, dados + 1, sizeof d);
    if (const auto s = data::valuetext::ScaleDouble(d, escala))
      if (!std::isfinite(d) || (d > 0 && *s < 0) || (d < 0 && *s > 0)) std::abort();
    long long n;
    std::memcpy(&n, dados + 1, sizeof n);
    if (const auto s = data::valuetext::ScaleInt(n, escala))
      if ((n > 0 && *s < 0) || (n < 0 && *s > 0)) std::abort();
  }
  return 0;
}

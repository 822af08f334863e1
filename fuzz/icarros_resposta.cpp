// fuzz-deps: qelvadi_core
// Fuzz target: answer texts of the iCarros services read into their message classes (the first
// byte picks the class) and written back. Any input must end in a filled message or a clean
// EErroJSONICarros: no crash, no hang, no leak.
#include "core/icarros/RegistroMensagens.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  if (tamanho == 0) return 0;
  const auto &classes = ICarros::ClassesICarros();
  const ICarros::ClasseICarros &classe = classes[dados[0] % classes.size()];
  const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(dados + 1), static_cast<qsizetype>(tamanho - 1));
  auto mensagem = classe.cria();
  try {
    mensagem->AssignFromJSON(texto);
  } catch (const ICarros::EErroJSONICarros &) {
  }
  mensagem->AsJSON();  // what was read, even in part, is written back
  return 0;
}

/*
 * Builds the process's settings object on first use and shares it by reference.
 */
#include "common/UVariaveis.h"

namespace UVariaveis {

TVariaveis &Variaveis() {
  static TVariaveis instancia;
  return instancia;
}

}  // namespace UVariaveis

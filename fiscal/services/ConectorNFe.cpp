/*
 * Keeps the process's one connector in a function-local static, builds the web connector when none
 * is set and lets a caller replace it.
 */
#include "fiscal/services/ConectorNFe.h"

#include "fiscal/services/ConectorNFeWeb.h"

namespace ConectorNFe {

namespace {

std::unique_ptr<TConectorNFe> &Instalado() {
  static std::unique_ptr<TConectorNFe> conector;
  return conector;
}

}  // namespace

TConectorNFe &Conector() {
  auto &c = Instalado();
  if (!c) c = std::make_unique<TConectorWeb>();
  return *c;
}

void Instala(std::unique_ptr<TConectorNFe> Conector) { Instalado() = std::move(Conector); }

}  // namespace ConectorNFe

/*
 * Compiles the field tables of the marketplace messages and publishes their classes as one list
 * for the registry. Both come from the same X-macro, so a class added there gets its table and its
 * list entry together.
 */
#include "core/icarros/MensagensMarketPlaces.h"
#include "core/icarros/RegistroMensagens.h"

// The classes of this group in declaration order; each one's table is compiled here.
#define CLASSES_MARKETPLACES(X) \
  X(TAnuncioMarketPlaces70Class) \
  X(TEnvioServico70Class) \
  X(TRetornoMarketPlaces70Class) \
  X(TRetornoServico70Class) \
  X(TEnvioServico71Class) \
  X(TRetornoServico71Class) \
  X(TEnvioServico72Class) \
  X(TICARROS72Class) \
  X(TPublishes72Class) \
  X(TAnuncioMarketPlacesClass) \
  X(TRetornoServico72Class) \
  X(TImagemServico73Class) \
  X(TEnvioServico73Class) \
  X(TRetornoServico73Class) \
  X(TEnvioServico74Class) \
  X(TRetornoServico74Class) \
  X(TEnvioServico76Class) \
  X(TDadosVeiculoClass) \
  X(TDadosVeiculoLocalClass) \
  X(TRetornoServico76Class)

namespace ICarros {

CLASSES_MARKETPLACES(ICARROS_DEFINE_CLASSE)

const std::vector<ClasseICarros> &ClassesMarketPlaces() {
  // The X-macro puts no separators between items, so ICARROS_ITEM_CLASSE has to bring its own
  // comma. The list is built on the first call, once even with concurrent callers.
  static const std::vector<ClasseICarros> classes{CLASSES_MARKETPLACES(ICARROS_ITEM_CLASSE)};
  return classes;
}

}  // namespace ICarros

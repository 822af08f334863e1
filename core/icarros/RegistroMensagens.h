#pragma once
// Every iCarros message class by name: what the listing of the classes, diagnostics and tests
// walk instead of naming each class again.
#include "core/icarros/RegrasICarros.h"

#include <QStringView>

#include <memory>
#include <vector>

namespace ICarros {

struct ClasseICarros {
  const char *nome;
  std::unique_ptr<TMensagemICarros> (*cria)();  // a new message with its initial values
  const ZynUtils::TabelaCamposJSON &(*campos)();
};

// In the order the classes are declared.
const std::vector<ClasseICarros> &ClassesICarros();
const ClasseICarros *ClasseICarrosPorNome(QStringView nome);  // exact name; nullptr when unknown
std::unique_ptr<TMensagemICarros> CriaMensagemICarros(QStringView nome);

// The classes of each group, registered where their key functions are defined.
const std::vector<ClasseICarros> &ClassesCatalogo();
const std::vector<ClasseICarros> &ClassesMarketPlaces();
const std::vector<ClasseICarros> &ClassesCredito();

template <class T>
ClasseICarros Classe() {
  return {T::NomeClasseDe(), [] { return std::unique_ptr<TMensagemICarros>(std::make_unique<T>()); },
          &T::CamposJSONDe};
}

}  // namespace ICarros

// In a group's source, over its list of classes: ICARROS_DEFINE_CLASSE defines the key function,
// ICARROS_ITEM_CLASSE makes the entry.
#define ICARROS_ITEM_CLASSE(T) ::ICarros::Classe<T>(),

/*
 * Joins the class lists of the three message groups into one registry and creates messages from a
 * class name. Creation goes through the lookup, which scans the joined list.
 */
#include "core/icarros/RegistroMensagens.h"

namespace ICarros {

const std::vector<ClasseICarros> &ClassesICarros() {
  static const std::vector<ClasseICarros> classes = [] {
    std::vector<ClasseICarros> todas;
    // Iterates over pointers so that the group lists are not copied before their entries are.
    for (const auto *grupo : {&ClassesCatalogo(), &ClassesMarketPlaces(), &ClassesCredito()})
      todas.insert(todas.end(), grupo->begin(), grupo->end());
    return todas;
  }();
  return classes;
}

const ClasseICarros *ClasseICarrosPorNome(QStringView nome) {
  // The match is exact and case-sensitive, and the first entry wins if a name occurs twice. The
  // returned pointer stays valid because the static list is never changed after it is built.
  for (const ClasseICarros &c : ClassesICarros())
    if (nome == QLatin1StringView(c.nome)) return &c;
  return nullptr;
}

std::unique_ptr<TMensagemICarros> CriaMensagemICarros(QStringView nome) {
  const ClasseICarros *c = ClasseICarrosPorNome(nome);
  // An unknown name gives a null pointer, which the caller has to check.
  return c ? c->cria() : nullptr;
}

}  // namespace ICarros

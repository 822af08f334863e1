#pragma once
// Compares a layout's declaration (the table its generator emits) with the published schema:
// from each root, every declared type against the schema type it binds there: element names and
// order, single or repeated, text or group, and the attributes as a set; choices are flattened
// into one sequence. Differences that the layout states on purpose are listed as Desvios; any
// other one is reported.

#include "fiscal/binding/TypeTable.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace esquemas {

struct Desvio {
  enum Tipo {
    UmaVez,  // an element in several branches of a choice is bound once
    Uniao,   // one type binds several schema types: the union of their children, plus Nomes
    NoNamespaceDoPai,  // the element is bound in the namespace of the type holding it
    Ausente,     // the schema's elements Nomes (blank-separated; "@name" an attribute) are not declared
    Unico,       // the elements Nomes, repeated in the schema, are declared single
    ForaDeOrdem,  // Nomes "A B": element A is declared just before B, not where the schema has it
    Extra,  // Nomes "A B": element A, which the schema lacks, is declared just before B ("A" alone:
            // last)
  };
  const char *TipoDeclarado;
  Tipo Regra;
  const char *Nomes;  // UmaVez, NoNamespaceDoPai: the element; Uniao: the extra children,
                      // blank-separated; the others as above
  const char *Motivo;
};

struct Raiz {
  const char *Elemento;       // a root of the layout
  const char *TipoDoEsquema;  // its named type in the schema, or the global element whose
                              // anonymous type it has
};

// Every difference not covered by Desvios, one line each (empty when the two agree).
QStringList Confere(const fiscal::xml::LayoutInfo &Layout, const QStringList &ArquivosXsd,
                    const std::vector<Raiz> &Raizes, const std::vector<Desvio> &Desvios);

}  // namespace esquemas

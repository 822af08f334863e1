#pragma once
// The comma lists that GER_PROJETOS keeps in its USUARIO, EMPRESA_REVENDA, TIPO_MARCA and MARCA
// columns ("1,2", "\"1.1\",\"1.2\"", "VW, AUDI").
#include <QString>

namespace UAplicacao {

// True when the list is blank (it limits nothing) or one of its items, with blanks and double
// quotes stripped, is exactly Valor (case counts).
bool ListaPermite(const QString &Lista, const QString &Valor);

}  // namespace UAplicacao

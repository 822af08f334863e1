/*
 * Splits the list at its commas and compares each cleaned item with the value, stopping at the
 * first match.
 */
#include "core/aplicacao/Lista.h"

#include <QStringList>

namespace UAplicacao {

bool ListaPermite(const QString &Lista, const QString &Valor) {
  if (Lista.trimmed().isEmpty()) return true;
  for (QString item : Lista.split(u',')) {
    item.remove(u'"');
    if (item.trimmed() == Valor) return true;
  }
  return false;
}

}  // namespace UAplicacao

/*
 * Collects the marked names into one reused list, so a reference kept from an earlier call sees it
 * rebuilt.
 */
#include "components/tabelaorm/QuorORMBase.h"

namespace QuorORMBase {

const QStringList &TTabela::Fields() {
  FFields.clear();
  for (const ZynUtils::CampoJSON &c : CamposJSON())
    for (const QString &a : c.atributos)
      if (a == kCampoTabela) FFields << c.nomeCampo;
  return FFields;
}

}  // namespace QuorORMBase

#pragma once
// The published NF-e schema package that the tests check documents against. It is looked for
// by file name beside the checkout (../shared/nfe-schemas, or QELVADI_NFE_SCHEMAS); a missing
// or too old package stops the test with a message saying so.

#include "fiscal/binding/XmlDocument.h"

#include <QString>
#include <QStringList>

namespace esquemas {

// The folder holding Arquivo (e.g. "nfe_v4.00.xsd"), or "" with Erro set.
QString PastaDoEsquema(const QString &Arquivo, QString *Erro);
// The schema's complaints about the document (empty when it validates).
QStringList Valida(const fiscal::xml::DocumentPtr &Doc, const QString &CaminhoXsd);

}  // namespace esquemas

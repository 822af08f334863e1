#pragma once
// The published schema packages that the tests check documents against: NF-e 4.00 and 3.10
// (../shared/nfe-schemas, or QELVADI_NFE_SCHEMAS), NF-e 2.00 (../shared/nfe200-schemas, or
// QELVADI_NFE200_SCHEMAS) and CT-e 3.00 with its distribution answer (../shared/cte-schemas, or
// QELVADI_CTE_SCHEMAS). A file is looked for by name inside its package.

#include "fiscal/binding/XmlDocument.h"

#include <QString>
#include <QStringList>

namespace esquemas {

enum class Pacote { NFe, NFe200, CTe };

// The package a schema file belongs to, by its name: a CT-e file (CTe in its name) the CT-e
// package's, a "..._v2.00.xsd" the 2.00 package's, every other the NF-e package's (the CT-e
// distribution answer, named as the NF-e one, is asked for by package).
Pacote PacoteDe(const QString &Arquivo);
// The folders where Pacote is looked for, in order.
QStringList RaizesDe(Pacote P);
// The folder holding Arquivo inside Pacote (by default the one PacoteDe names), or "" with Erro
// set to one line naming the folders looked in.
QString PastaDoEsquema(const QString &Arquivo, QString *Erro);
QString PastaDoEsquema(Pacote P, const QString &Arquivo, QString *Erro);
// Whether a missing package fails the run (CI set) or only skips what needs it (a user's clone).
bool FaltaReprova();
// Appends Linha to the file named by QELVADI_REGISTRO_PULADOS, when set (scripts/test.sh sums
// them up at the end).
void RegistraPulado(const QString &Linha);
// Which published schema checks a document, chosen by its parsed tree: the first nfeProc or NFe
// of the NF-e namespace (the root, or inside an envelope such as nfeProcB2B) by infNFe's layout,
// or the cteProc or CTe of the CT-e namespace by infCte's.
struct EsquemaDoDocumento {
  Pacote Pacote_ = Pacote::NFe;
  QString Arquivo;   // e.g. "procNFe_v2.00.xsd"
  QString Versao;    // the layout, e.g. "2.00"
  bool CTe = false;
  QString Id;        // infNFe/@Id or infCte/@Id as written
  QString Texto;     // what is checked: the whole text, or the element taken out of its envelope
};
// False with Erro set when the text does not parse, holds no NF-e or CT-e, or is of a layout
// with no published schema here.
bool Escolhe(const QString &Xml, EsquemaDoDocumento &E, QString &Erro);

// The path of E's schema: found below Pasta when given, else in E's package; "" with Erro set.
QString CaminhoDoEsquema(const EsquemaDoDocumento &E, const QString &Pasta, QString &Erro);

// The schema's complaints about the document (empty when it validates).
QStringList Valida(const fiscal::xml::DocumentPtr &Doc, const QString &CaminhoXsd);

}  // namespace esquemas

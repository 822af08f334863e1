#pragma once
// The round trip of an NF-e (layouts 2.00, 3.10 and 4.00) shared by the tests and the nfe tool:
// what the writer needs and the reader does not fill, taken from the same input, the comparison of
// two models' dumps with the differences the chain makes by design, and the whole trip (read,
// write in the input's layout, sign, validate, read again, compare models and texts).
#include <QString>
#include <QStringList>

#include "fiscal/model/NotaFiscalEletronica.h"
#include "tests/fiscal/ComparaXml.h"
#include "tests/fiscal/EsquemasNFe.h"

namespace idaevolta {

// Completes n, just read from xml, with the time zone of dhEmi and, for layout 4.00,
// the persons authorised to obtain the XML, the export place, the intermediary, the technician (a
// fixed one when the input has none),
// the reform switches by the groups present and what the reader leaves out of the items. xml is outside text; a failure raises
// runtime::Exception.
void Completa(uNotaFiscalEletronicaObj::TNotaFiscalEletronica &n, const QString &xml);

// What this input loses by design on the way through the writer, as dump path patterns: the
// retained values of an ICMSST whose CST is not 60 (written in that CST's group), the reduction
// and the share of an ICMSPart written by a 2.00 or 3.10 writer (as ICMS10 or ICMS90), the IPI
// the writers leave out and a 2.00 service's situation.
QStringList DiferencasDoDocumento(const QString &xml);

// The dump lines (despejo::DespejaNota) of a and b that differ, each "- " (only in a) or "+ "
// (only in b); those the chain makes by design, in general or for this document (doDocumento),
// go to intencionais instead.
QStringList Diferencas(const QString &a, const QString &b, QStringList &intencionais,
                       const QStringList &doDocumento = {});

// One whole round trip of Entrada, as nfe roundtrip runs it.
struct Volta {
  QString Erro;             // what stopped the trip before a checked output; empty otherwise
  bool Escreveu = false;    // NotaToXML's answer
  QString ErroEscrita;      // its error text
  QString Escrito;          // the signed output
  esquemas::EsquemaDoDocumento Esquema;  // the output's schema
  QStringList ErrosDeEsquema;            // its complaints (empty: valid)
  QStringList Fora, Intencionais;        // model fields that came back different
  comparaxml::Resultado Xml;             // the input's elements the output lost or changed
};
// Pasta: where the output's schema is looked for ("" for its package). The key of infNFe's Id
// must follow "NFe".
Volta Executa(const QString &Entrada, const QString &Pfx, const QString &Senha, const QString &Pasta = {});

// The model read from Xml through XMLToNota, or false with the reason in Erro (a reader's error,
// an Id of infNFe that is not "NFe" and 44 digits).
bool LeNFe(const QString &Xml, uNotaFiscalEletronicaObj::TNotaFiscalEletronica &Nota, QString &Erro);

}  // namespace idaevolta

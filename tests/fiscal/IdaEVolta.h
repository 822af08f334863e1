#pragma once
// The layout 4.00 round trip shared by its test and the nfe tool: what the writer needs and the
// reader does not fill, taken from the same input, and the comparison of two models' dumps with
// the differences the chain makes by design.
#include <QString>
#include <QStringList>

#include "fiscal/model/NotaFiscalEletronica.h"

namespace idaevolta {

// Completes n, just read from xml, with the time zone of dhEmi, the payments, the technician (a
// fixed one when the input has none), the reform switches by the groups present and what the
// reader leaves out of the items. xml is outside text; a failure raises runtime::Exception.
void Completa(uNotaFiscalEletronicaObj::TNotaFiscalEletronica &n, const QString &xml);

// What this input loses by design on the way through the writer, as dump path patterns: the
// retained values of an ICMSST whose CST is not 60 (written in that CST's group), the credit of
// ICMSSN201 and ICMSSN900 (always "0.00") and an ST modality of ICMSSN201 or ICMSSN202 beyond
// the four codes of modBC, from which the writer takes it.
QStringList DiferencasDoDocumento(const QString &xml);

// The dump lines (despejo::DespejaNota) of a and b that differ, each "- " (only in a) or "+ "
// (only in b); those the chain makes by design, in general or for this document (doDocumento),
// go to intencionais instead.
QStringList Diferencas(const QString &a, const QString &b, QStringList &intencionais,
                       const QStringList &doDocumento = {});

}  // namespace idaevolta

/*
 * Normalises the invoice's two free-text fields as they are set, so that each is held on a single
 * line.
 */
#include "fiscal/model/NotaFiscalEletronica.h"

#include "common/zynutils/TextoXML.h"
#include "fiscal/model/Rotinas.h"

namespace uNotaFiscalEletronicaObj {

namespace {

// Each character is replaced on its own, so a CR LF pair leaves two blanks.
QString SemQuebras(QString Texto) {
  Texto.replace(u'\n', u' ');
  Texto.replace(u'\r', u' ');
  return Texto;
}

}  // namespace

void TNotaFiscalEletronica::SetinfAdFisco(const QString &Valor) {
  FinfAdFisco = SemQuebras(ZynUtils::TrataTextoXML(Valor, QString(), true));
}

void TNotaFiscalEletronica::SetinfCpl(const QString &Valor) {
  FinfCpl = SemQuebras(TextoLimpo(Valor));
}

}  // namespace uNotaFiscalEletronicaObj

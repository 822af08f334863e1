/*
 * Setters of the transport part that normalise their text once, on the way in, so the getters
 * return the stored value as it is.
 */
#include "fiscal/model/Totais.h"

#include "common/zynutils/Textos.h"
#include "fiscal/model/Rotinas.h"

namespace uNotaFiscalEletronicaObj {

void TFrete::SetxMun(const QString &Valor) { FxMun = TextoLimpo(Valor); }
void TFrete::SetxEnder(const QString &Valor) { FxEnder = TextoLimpo(Valor); }
void TFrete::SetCNPFCPF(const QString &Valor) {
  // Blank input keeps the number stored before.
  if (ZynUtils::RetiraEspacos(Valor).isEmpty()) return;
  FCNPFCPF = CompletaPorPessoa(Valor, TipoPessoa);
}
void TFrete::SetIE(const QString &Valor) { FIE = ZynUtils::RetiraEspacos(Valor); }
void TFrete::SetxNome(const QString &Valor) { FxNome = TextoLimpo(Valor); }

}  // namespace uNotaFiscalEletronicaObj

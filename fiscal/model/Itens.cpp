#include "fiscal/model/Itens.h"

#include "common/zynutils/TextoXML.h"
#include "common/zynutils/Textos.h"
#include "fiscal/model/Rotinas.h"

namespace uNotaFiscalEletronicaObj {

namespace {

QString CST2(const QString &Valor) { return CompletaComZeros(Valor, 2); }

}  // namespace

void TVeiculos::SetxCor(const QString &Valor) { FxCor = TextoLimpo(Valor); }

void TIcms::SetCST(const QString &Valor) { FCST = CST2(Valor); }

void TIPI::SetCST(const QString &Valor) { FCST = CST2(Valor); }

void TProduto::SetxProd(const QString &Valor) { FxProd = TextoLimpo(Valor); }
void TProduto::SetcProd(const QString &Valor) { FcProd = TextoLimpo(Valor); }
// A code longer than the layout's 8 digits stays as it came, for the schema to refuse: its first
// 8 digits would be another product's classification.
void TProduto::SetNCM(const QString &Valor) { FNCM = Valor; }
void TProduto::SetinfAdProd(const QString &Valor) {
  FinfAdProd = ZynUtils::TrataTextoXML(Valor, QStringLiteral(".,%"), false);
}
void TProduto::SetxPed(const QString &Valor) { FxPed = TextoLimpo(Valor); }

}  // namespace uNotaFiscalEletronicaObj

#include "fiscal/model/Itens.h"

#include "common/zynutils/TextoXML.h"
#include "common/zynutils/Textos.h"
#include "fiscal/model/Rotinas.h"

namespace uNotaFiscalEletronicaObj {

namespace {

QString CST2(const QString &Valor) { return ZynUtils::PreencheTexto(Valor, 2, true, u'0'); }

}  // namespace

void TVeiculos::SetxCor(const QString &Valor) { FxCor = TextoLimpo(Valor); }

void TIcms::SetCST(const QString &Valor) { FCST = Valor.size() == 3 ? Valor : CST2(Valor); }

void TIPI::SetCST(const QString &Valor) { FCST = CST2(Valor); }

void TProduto::SetxProd(const QString &Valor) { FxProd = TextoLimpo(Valor); }
void TProduto::SetcProd(const QString &Valor) { FcProd = TextoLimpo(Valor); }
void TProduto::SetNCM(const QString &Valor) { FNCM = Valor.left(8); }
void TProduto::SetinfAdProd(const QString &Valor) {
  FinfAdProd = ZynUtils::TrataTextoXML(Valor, QStringLiteral(".,%"), false);
}
void TProduto::SetxPed(const QString &Valor) { FxPed = TextoLimpo(Valor); }

}  // namespace uNotaFiscalEletronicaObj

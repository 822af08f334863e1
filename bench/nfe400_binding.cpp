// Binds a generated invoice of 990 items through the NF-e 4.00 binding and reads every text of
// every item's prod and ICMS group; the same run times a plain libxml2 parse and serialize of the
// same text. Then the growth: the same reading of 5,000 items against 500 (both long enough to
// leave the timer's noise behind). Targets: binding / plain parse+serialize <= 10 at 990 items,
// and binding(5,000) / binding(500) <= 11 (close to linear).

#include "fiscal/binding/XmlDocument.h"
#include "fiscal/binding/nfe400/nfe400.h"
#include "bench/support/Medicao.h"
#include "platform/os/HeapPolicy.h"


#include <algorithm>
#include <cstdio>

using namespace procNFe_v400;
using bench::ParseESerializa;
using bench::Tempo;

namespace {

using Setter = void (IXMLProd::*)(const QString &) const;
using Getter = QString (IXMLProd::*)() const;
using SetterIcms = void (IXMLICMS00::*)(const QString &) const;
using GetterIcms = QString (IXMLICMS00::*)() const;

#define CAMPOS_PROD(X)                                                                                  \
  X(cProd) X(cEAN) X(cBarra) X(xProd) X(NCM) X(CEST) X(indEscala) X(CNPJFab) X(cBenef)            \
  X(tpCredPresIBSZFM) X(EXTIPI) X(CFOP) X(uCom) X(qCom) X(vUnCom) X(vProd) X(cEANTrib)            \
  X(cBarraTrib) X(uTrib) X(qTrib) X(vUnTrib) X(vFrete) X(vSeg) X(vDesc) X(vOutro) X(indTot)       \
  X(indBemMovelUsado) X(xPed) X(nItemPed) X(nFCI) X(nRECOPI)
#define CAMPOS_ICMS(X) X(orig) X(CST) X(modBC) X(vBC) X(pICMS) X(vICMS) X(pFCP) X(vFCP)

#define SET_PROD(n) &IXMLProd::Set##n,
#define GET_PROD(n) &IXMLProd::n,
#define SET_ICMS(n) &IXMLICMS00::Set##n,
#define GET_ICMS(n) &IXMLICMS00::n,
const Setter kSetProd[] = {CAMPOS_PROD(SET_PROD)};
const Getter kGetProd[] = {CAMPOS_PROD(GET_PROD)};
const SetterIcms kSetIcms[] = {CAMPOS_ICMS(SET_ICMS)};
const GetterIcms kGetIcms[] = {CAMPOS_ICMS(GET_ICMS)};

QByteArray Nota(int itens) {
  IXMLTNFe nfe = Newnfe();
  IXMLInfNFe inf = nfe.infNFe();
  inf.Setversao("4.00");
  inf.ide().SetcUF("35");
  inf.emit().SetxNome("Revenda");
  for (int i = 0; i < itens; ++i) {
    IXMLDet det = inf.det().Add();
    det.SetnItem(QString::number(i + 1));
    IXMLProd prod = det.prod();
    int k = 0;
    for (Setter s : kSetProd)
      (prod.*s)(QStringLiteral("%1.%2").arg(i).arg(k++));
    IXMLICMS00 icms = det.imposto().ICMS().ICMS00();
    for (SetterIcms s : kSetIcms)
      (icms.*s)(QStringLiteral("%1.%2").arg(i).arg(k++));
  }
  inf.total().ICMSTot().SetvNF("0.00");
  return nfe.OwnerDocument()->Serialize();
}

// Loads and binds the text, then reads every text of every prod and ICMS; gives the characters
// read so nothing is optimised away.
qsizetype LeTudo(const QString &texto) {
  IXMLInfNFe inf = Getnfe(fiscal::xml::LoadXMLText(texto)).infNFe();
  IXMLDetList dets = inf.det();
  qsizetype lidos = 0;
  for (int i = 0, n = dets.Count(); i < n; ++i) {
    IXMLDet det = dets[i];
    IXMLProd prod = det.prod();
    for (Getter g : kGetProd)
      lidos += (prod.*g)().size();
    IXMLICMS00 icms = det.imposto().ICMS().ICMS00();
    for (GetterIcms g : kGetIcms)
      lidos += (icms.*g)().size();
  }
  return lidos;
}

}  // namespace

int main() {
  os::KeepFreedMemory();  // the heap as the program keeps it (see HeapPolicy.h)
  const QByteArray grande = Nota(990), mil = Nota(5000), quinhentos = Nota(500);
  const QString textoGrande = QString::fromUtf8(grande), textoMil = QString::fromUtf8(mil),
                textoQuinhentos = QString::fromUtf8(quinhentos);
  // Measured in turns and the best of each kept, so the load of the other work on the machine
  // falls on all of them alike.
  double binding990 = 1e300, binding5000 = 1e300, binding500 = 1e300, libxml990 = 1e300;
  for (int k = 0; k < 15; ++k) {
    binding990 = std::min(binding990, Tempo([&] { LeTudo(textoGrande); }));
    libxml990 = std::min(libxml990, Tempo([&] { ParseESerializa(grande); }));
    // Every turn for both sizes of the growth: the best of more turns is lower, and would favour one side.
    binding5000 = std::min(binding5000, Tempo([&] { LeTudo(textoMil); }));
    binding500 = std::min(binding500, Tempo([&] { LeTudo(textoQuinhentos); }));
  }
  std::printf("NF-e 4.00: leitura de todos os textos de prod e ICMS pela ligação\n");
  std::printf("  5000 itens (%lld bytes): %9.2f ms\n", (long long)mil.size(), binding5000);
  std::printf("   990 itens (%lld bytes): %9.2f ms\n", (long long)grande.size(), binding990);
  std::printf("   500 itens (%lld bytes): %9.2f ms\n", (long long)quinhentos.size(), binding500);
  std::printf("  libxml2 parse + serialize, 990 itens: %9.2f ms\n", libxml990);
  std::printf("razão ligação / libxml2 (990 itens): %.2f (meta <= 10)\n", binding990 / libxml990);
  std::printf("razão 5000 / 500 itens: %.2f (meta <= 11)\n", binding5000 / binding500);
  return 0;
}

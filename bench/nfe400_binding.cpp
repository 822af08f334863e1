// Binds a generated invoice of 990 items through the NF-e 4.00 binding and reads every text of
// every item's prod and ICMS group, against a plain libxml2 parse and serialize of the same text.
// Then the growth: the same reading of 5,000 items against 500 (both long enough to leave the
// timer's noise behind). Each comparison runs its two sides alternately, each round a pair
// (Pares.h), and reports the median of the per-pair ratios with their range. Targets: binding /
// plain parse+serialize <= 10 at 990 items, and binding(5,000) / binding(500) <= 10.5 (close to
// linear) in every run of the benchmark.
//
//   build/bench/bench_nfe400_binding [rounds]     (21 by default)
//   build/bench/bench_nfe400_binding --itens N    one reading of N items, for callgrind:
//     valgrind --tool=callgrind --toggle-collect='*LeTudo*' build/bench/bench_nfe400_binding --itens 5000

#include "fiscal/binding/XmlDocument.h"
#include "fiscal/binding/nfe400/nfe400.h"
#include "bench/support/Medicao.h"
#include "bench/support/Pares.h"
#include "platform/os/HeapPolicy.h"


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace procNFe_v400;
using bench::ParseESerializa;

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
[[gnu::noinline]] qsizetype LeTudo(const QString &texto) {  // apart, so that callgrind can count it alone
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

int main(int argc, char **argv) {
  os::KeepFreedMemory();  // the heap as the program keeps it (see HeapPolicy.h)
  if (argc == 3 && std::strcmp(argv[1], "--itens") == 0) {
    const QString texto = QString::fromUtf8(Nota(std::atoi(argv[2])));
    std::printf("lidos: %lld\n", (long long)LeTudo(texto));
    return 0;
  }
  const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  const QByteArray grande = Nota(990), mil = Nota(5000), quinhentos = Nota(500);
  const QString textoGrande = QString::fromUtf8(grande), textoMil = QString::fromUtf8(mil),
                textoQuinhentos = QString::fromUtf8(quinhentos);
  const auto mede = [](auto &&f) { return bench::MedeAqui(f); };
  const bench::TPares libxml = bench::Pareia(rodadas, [&] { return mede([&] { ParseESerializa(grande); }); },
                                             [&] { return mede([&] { LeTudo(textoGrande); }); });
  const bench::TPares crescimento =
      bench::Pareia(rodadas, [&] { return mede([&] { LeTudo(textoQuinhentos); }); },
                    [&] { return mede([&] { LeTudo(textoMil); }); });
  const auto ms = [](const bench::TPares &p, const std::vector<bench::TMedida> &lado) {
    return bench::Mediana(p.Paredes(lado)) * 1e3;
  };
  std::printf("NF-e 4.00: leitura de todos os textos de prod e ICMS pela ligação (medianas)\n");
  std::printf("  5000 itens (%lld bytes): %9.2f ms\n", (long long)mil.size(), ms(crescimento, crescimento.b));
  std::printf("   990 itens (%lld bytes): %9.2f ms\n", (long long)grande.size(), ms(libxml, libxml.b));
  std::printf("   500 itens (%lld bytes): %9.2f ms\n", (long long)quinhentos.size(), ms(crescimento, crescimento.a));
  std::printf("  libxml2 parse + serialize, 990 itens: %9.2f ms\n", ms(libxml, libxml.a));
  bench::Relata("ligação / libxml2 (990 itens)", libxml, 10);
  bench::Relata("ligação 5000 / 500 itens", crescimento, 10.5);
  return 0;
}

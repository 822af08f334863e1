// fuzz-deps: qelvadi_fiscal
// Fuzz target: XML text from outside loaded and read through the NF-e 4.00 binding as the
// readers do (every group asked for, lists walked, the ICMS groups probed), then written back.
// Any input must end in a document or a clean runtime::Exception: no crash, no hang, no leak.
#include "fiscal/binding/XmlDocument.h"
#include "fiscal/binding/nfe400/nfe400.h"
#include "platform/runtime/Exceptions.h"

#include <cstddef>
#include <cstdint>

using namespace procNFe_v400;

namespace {

void Le(IXMLInfNFe inf) {
  inf.Id();
  inf.ide().cUF();
  inf.ide().NFref().Count();
  IXMLGPagAntecipado antecipado = inf.ide().gPagAntecipado();
  for (int i = 0; i < antecipado.Count(); ++i)
    antecipado.Items(i);
  inf.dest().enderDest().xLgr();
  IXMLDetList det = inf.det();
  for (int i = 0; i < det.Count() && i < 50; ++i) {
    IXMLProd prod = det[i].prod();
    prod.cProd();
    prod.xProd();
    for (int k = 0; k < prod.NVE().Count(); ++k)
      prod.NVE()[k];
    IXMLICMS icms = det[i].imposto().ICMS();
    icms.ICMS00().CST();
    icms.ICMSSN102().CSOSN();
    det[i].imposto().IBSCBS().gIBSCBS().gIBSUF().gDif().pDif();
  }
  inf.infAdic().obsCont().Count();
  if (det.Count() > 0)
    det.Delete(det.Count() - 1);
  det.Insert(1).SetnItem("x");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  const QByteArray bytes(reinterpret_cast<const char *>(dados), static_cast<qsizetype>(tamanho));
  for (int modo = 0; modo < 2; ++modo) {
    try {
      fiscal::xml::DocumentPtr doc = modo == 0
                                         ? fiscal::xml::LoadXMLBytes(bytes)
                                         : fiscal::xml::LoadXMLText(QString::fromUtf8(bytes));
      try {
        IXMLTNfeProc proc = GetnfeProc(doc);
        Le(proc.NFe().infNFe());
        proc.NFe().Signature().SignatureValue().Text();
        proc.protNFe().infProt().cStat();
      } catch (const runtime::Exception &) {
      }
      try {
        Le(Getnfe(doc).infNFe());
      } catch (const runtime::Exception &) {
      }
      doc->Serialize();
    } catch (const runtime::Exception &) {
    }
  }
  return 0;
}

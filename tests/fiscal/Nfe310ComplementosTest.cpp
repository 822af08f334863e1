// The last types of the 3.10 binding (supplementary information, protocol, signature, NVE list):
// every write is taken as given, an empty text included, and reads create what is absent at the
// end of its parent.
#include <gtest/gtest.h>

#include "fiscal/binding/nfe310/nfe310.h"
#include "platform/runtime/Exceptions.h"

using namespace procNFe_v310;

namespace {

// The node's text without the namespace declaration every detached node carries.
QString Texto(const fiscal::xml::Node &No) {
  return No.XML().remove(QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
}

}  // namespace

TEST(Nfe310Complementos, EscritaVaziaDeixaOElementoPresente) {
  IXMLTNfeProc proc = NewnfeProc();
  IXMLInfNFeSupl supl = proc.NFe().infNFeSupl();
  supl.SetqrCode(QString());
  EXPECT_EQ(Texto(supl), QStringLiteral("<infNFeSupl><qrCode></qrCode></infNFeSupl>"));
  supl.SetqrCode(QStringLiteral("http://qr"));
  supl.SetqrCode(QString());
  EXPECT_EQ(Texto(supl), QStringLiteral("<infNFeSupl><qrCode></qrCode></infNFeSupl>"));

  IXMLTProtNFe prot = proc.protNFe();
  prot.Setversao(QString());
  IXMLInfProt inf = prot.infProt();
  inf.SetnProt(QStringLiteral("135"));
  inf.SetnProt(QString());
  EXPECT_EQ(inf.chNFe(), QString());  // read: created empty, last
  EXPECT_EQ(Texto(prot), QStringLiteral("<protNFe versao=\"\"><infProt><nProt></nProt><chNFe></chNFe></infProt></protNFe>"));

  IXMLDigestMethod_ds digest = proc.NFe().Signature().SignedInfo().Reference().DigestMethod();
  digest.SetAlgorithm(QString());
  EXPECT_EQ(Texto(digest), QStringLiteral("<DigestMethod Algorithm=\"\"/>"));
}

TEST(Nfe310Complementos, ListaDeNVE) {
  IXMLTNFe nfe = Newnfe();
  IXMLProd prod = nfe.infNFe().det().Add().prod();
  prod.SetNCM(QStringLiteral("87032310"));
  prod.SetCFOP(QStringLiteral("5102"));
  prod.SetvProd(QStringLiteral("1.00"));
  prod.NVE().Add(QStringLiteral("AA0001"));
  prod.NVE().Add(QString());
  // In the order first touched: after vProd, not after NCM.
  EXPECT_EQ(Texto(prod), QStringLiteral("<prod><NCM>87032310</NCM><CFOP>5102</CFOP><vProd>1.00</vProd>"
                                       "<NVE>AA0001</NVE><NVE></NVE></prod>"));
  EXPECT_EQ(prod.NVE().Count(), 2);
  EXPECT_EQ(prod.NVE().Items(0), QStringLiteral("AA0001"));
  EXPECT_EQ(prod.NVE().Items(1), QString());
  EXPECT_THROW(prod.NVE().Items(2), runtime::Exception);
}

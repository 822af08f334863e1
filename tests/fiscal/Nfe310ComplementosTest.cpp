// The last types of the 3.10 binding (supplementary information, protocol, signature, NVE list):
// every write is taken as given, an empty text included, and reads create what is absent at the
// end of its parent.
#include <gtest/gtest.h>

#include "fiscal/binding/nfe310/nfe310.h"
#include "fiscal/binding/XmlDocument.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/DespejaNota.h"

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

// A document read as it comes: an item with NVE at the layout's maximum of eight between NCM and
// CFOP, the protocol of the nfeProc. An insertion counts its position among all the children of
// prod (cProd, cEAN, xProd, NCM, then the codes), and the protocol's values are the document's.
TEST(Nfe310Complementos, NVEEProtocoloDeUmDocumentoLido) {
  const auto doc = fiscal::xml::LoadXMLText(despejo::LeFixture(QStringLiteral("fixtures/nfe310/tributos-itens-nve.xml")));
  IXMLTNfeProc proc = GetnfeProc(doc);
  const IXMLNVEList nve = proc.NFe().infNFe().det()[0].prod().NVE();
  ASSERT_EQ(nve.Count(), 8);
  EXPECT_EQ(nve.Items(0), QStringLiteral("AB0001"));
  EXPECT_EQ(nve.Items(7), QStringLiteral("AB0008"));
  EXPECT_THROW(nve.Items(8), runtime::Exception);
  EXPECT_EQ(proc.NFe().infNFe().det()[1].prod().NVE().Count(), 1);
  nve.Insert(5, QStringLiteral("ZZ0001"));
  EXPECT_EQ(nve.Count(), 9);
  EXPECT_EQ(nve.Items(1), QStringLiteral("ZZ0001"));
  EXPECT_EQ(nve.Items(2), QStringLiteral("AB0002"));
  EXPECT_TRUE(Texto(proc.NFe().infNFe().det()[0].prod())
                  .contains(QStringLiteral("<NCM>87089990</NCM><NVE>AB0001</NVE><NVE>ZZ0001</NVE><NVE>AB0002</NVE>")));

  const IXMLInfProt prot = proc.protNFe().infProt();
  EXPECT_EQ(prot.chNFe(), QStringLiteral("41141111222333000181550010000008871554433221"));
  EXPECT_EQ(prot.nProt(), QStringLiteral("141140009876543"));
  EXPECT_EQ(prot.cStat(), QStringLiteral("100"));
  EXPECT_EQ(proc.protNFe().versao(), QStringLiteral("3.10"));
}

// The two list-shaped signature types: Transforms holds Transform items, each a list of XPath
// texts; Insert puts an item where the position says, and a position past the end fails.
TEST(Nfe310Complementos, TransformacoesDaAssinatura) {
  IXMLTransformsType_ds t = NewnfeProc().NFe().Signature().SignedInfo().Reference().Transforms();
  t.Add().SetAlgorithm(QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315"));
  IXMLTransformType_ds primeira = t.Insert(0);
  primeira.SetAlgorithm(QStringLiteral("http://www.w3.org/2000/09/xmldsig#enveloped-signature"));
  primeira.Add(QStringLiteral("/a"));
  primeira.Insert(0, QString());
  EXPECT_EQ(t.Count(), 2);
  EXPECT_EQ(t.Items(1).Algorithm(), QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315"));
  EXPECT_EQ(primeira.Count(), 2);
  EXPECT_EQ(primeira.Items(0), QString());
  EXPECT_EQ(primeira.Items(1), QStringLiteral("/a"));
  EXPECT_THROW(primeira.Items(2), runtime::Exception);
  EXPECT_EQ(Texto(t), QStringLiteral("<Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\">"
                                     "<XPath></XPath><XPath>/a</XPath></Transform><Transform "
                                     "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"));
}

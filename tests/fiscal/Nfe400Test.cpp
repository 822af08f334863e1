// The NF-e 4.00 binding: a vehicle sale built through it validates against the published
// schemas, its declaration agrees with them, and the layout's own peculiarities hold.
#include "fiscal/binding/XmlDocument.h"
#include "fiscal/binding/nfe400/nfe400.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/ConfereEsquema.h"
#include "tests/fiscal/PacoteEsquemas.h"
#include "tests/fiscal/VendaDeVeiculo.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <libxml/tree.h>

using namespace procNFe_v400;
using fiscal::xml::LoadXMLText;
using namespace venda;

namespace {

// Forty-four digits laid out as state 35, year and month 2503, CNPJ 12345678000195, model 55,
// series 001, number 000001001, emission type 1, code 12345678 and check digit 0. The same
// constant feeds the Id of infNFe, the signature's reference and the protocol, so the three agree
// by construction.
const QString kChave = "35250312345678000195550010000010011123456780";

// The folder of the layout 4.00 schemas, or "" with erro set. The package must be one with the
// later reform groups (PL_010b or newer): older ones lack elements this binding declares.
QString Pasta(QString *erro) {
  // An empty result means PastaDoEsquema has already put its reason in erro, so it goes back
  // untouched.
  const QString pasta = esquemas::PastaDoEsquema("nfe_v4.00.xsd", erro);
  if (pasta.isEmpty())
    return pasta;
  // The main schemas pull in the others by file name, so a missing one would otherwise surface
  // later as an obscure schema loading error. Checking here names the missing file instead.
  for (const char *arquivo : {"nfe_v4.00.xsd", "procNFe_v4.00.xsd", "leiauteNFe_v4.00.xsd",
                                 "DFeTiposBasicos_v1.00.xsd", "xmldsig-core-schema_v1.01.xsd"})
    if (!QFileInfo::exists(pasta + '/' + arquivo)) {
      *erro = QStringLiteral("Falta %1 em %2.").arg(QLatin1String(arquivo), pasta);
      return QString();
    }
  QFile leiaute(pasta + "/leiauteNFe_v4.00.xsd"), tipos(pasta + "/DFeTiposBasicos_v1.00.xsd");
  leiaute.open(QIODevice::ReadOnly);
  tipos.open(QIODevice::ReadOnly);
  // The two files are searched as one text because a name counts as present in whichever of them
  // declares it.
  const QByteArray texto = leiaute.readAll() + tipos.readAll();
  // Each name is searched with its quotes, as it stands in a name attribute, so a longer name that
  // merely contains it does not count.
  for (const char *nome :
       {"dPrevEntrega", "tpCredPresIBSZFM", "gAjusteCompet", "gCredPresOper", "indDoacao"})
    if (!texto.contains(QByteArray("\"") + nome + '"')) {
      *erro = QStringLiteral("Os esquemas em %1 não têm \"%2\": é preciso o pacote PL_010b ou "
                             "posterior.")
                  .arg(pasta, nome);
      return QString();
    }
  return pasta;
}

// A vehicle sale, every group filled in schema order (the binding places elements in the order
// they are first asked for).
void MontaVenda(IXMLTNFe nfe) {
  // The wrappers are handles on nodes of one document: nfe comes in by value, yet what is set here
  // is what the caller later validates through OwnerDocument().
  IXMLInfNFe inf = nfe.infNFe();
  inf.Setversao("4.00");
  inf.SetId("NFe" + kChave);

  IXMLIde ide = inf.ide();
  // The helper fills ide first, because gPagAntecipado is placed after whatever was asked for
  // before it. Swapping the two calls would break the schema's sequence.
  Identificacao(ide, "35250212345678000195550010000009991123456789");
  ide.gPagAntecipado().Add("35250212345678000195550010000009981123456788");

  Partes(inf);

  inf.autXML().Add().SetCNPJ("98765432000198");

  // The first item carries the vehicle group and the older taxes only; the second leaves the
  // vehicle out and adds IS and IBS/CBS. Together they cover both shapes of an item in one
  // document.
  IXMLDet carro = inf.det().Add();
  carro.SetnItem("1");
  Produto(carro.prod(), "VEI-1", "100000.00", "SEM GTIN");
  Veiculo(carro.prod().veicProd());
  Icms00(carro.imposto(), "100000.00");
  PisCofins(carro.imposto(), "100000.00");

  IXMLDet reforma = inf.det().Add();
  reforma.SetnItem("2");
  Produto(reforma.prod(), "VEI-2", "100000.00", "SEM GTIN");
  IXMLImposto imp = reforma.imposto();
  Icms00(imp, "100000.00");
  PisCofins(imp, "100000.00");
  // IS is 1% of 100000.00, that is 1000.00. It has to be asked for before IBSCBS to come out in
  // schema order.
  IXMLTIS is = imp.IS();
  is.SetCSTIS("000");
  is.SetcClassTribIS("000001");
  is.SetvBCIS("100000.00");
  is.SetpIS("1.0000");
  is.SetvIS("1000.00");
  IXMLTTribNFe ibscbs = imp.IBSCBS();
  ibscbs.SetCST("000");
  ibscbs.SetcClassTrib("000001");
  IXMLTCIBS g = ibscbs.gIBSCBS();
  g.SetvBC("100000.00");
  // The state share uses a deferral: 0.1% of 100000.00 is 100.00, 10% of that is deferred as vDif
  // 10.00, and 90.00 remains in vIBSUF.
  g.gIBSUF().SetpIBSUF("0.1000");
  g.gIBSUF().gDif().SetpDif("10.0000");
  g.gIBSUF().gDif().SetvDif("10.00");
  g.gIBSUF().SetvIBSUF("90.00");
  g.gIBSMun().SetpIBSMun("0.0000");
  g.gIBSMun().SetvIBSMun("0.00");
  // The sum of the state's 90.00 and the municipality's 0.00.
  g.SetvIBS("90.00");
  // The CBS uses a reduction in place of a deferral: 0.9% cut by 10% gives the effective 0.81%,
  // and 810.00 on the base of 100000.00.
  g.gCBS().SetpCBS("0.9000");
  g.gCBS().gRed().SetpRedAliq("10.0000");
  g.gCBS().gRed().SetpAliqEfet("0.8100");
  g.gCBS().SetvCBS("810.00");

  IXMLTotal total = inf.total();
  IXMLICMSTot t = total.ICMSTot();
  // A table of setter pointers and values, run in order. The rows must keep the schema's sequence,
  // since each call places its element after the ones before. Products and ICMS base are
  // 200000.00, two items of 100000.00.
  for (auto [set, valor] : std::initializer_list<std::pair<void (IXMLICMSTot::*)(const QString &) const, const char *>>{
           {&IXMLICMSTot::SetvBC, "200000.00"}, {&IXMLICMSTot::SetvICMS, "24000.00"},
           {&IXMLICMSTot::SetvICMSDeson, "0.00"}, {&IXMLICMSTot::SetvFCP, "0.00"},
           {&IXMLICMSTot::SetvBCST, "0.00"}, {&IXMLICMSTot::SetvST, "0.00"},
           {&IXMLICMSTot::SetvFCPST, "0.00"}, {&IXMLICMSTot::SetvFCPSTRet, "0.00"},
           {&IXMLICMSTot::SetvProd, "200000.00"}, {&IXMLICMSTot::SetvFrete, "0.00"},
           {&IXMLICMSTot::SetvSeg, "0.00"}, {&IXMLICMSTot::SetvDesc, "0.00"},
           {&IXMLICMSTot::SetvII, "0.00"}, {&IXMLICMSTot::SetvIPI, "0.00"},
           {&IXMLICMSTot::SetvIPIDevol, "0.00"}, {&IXMLICMSTot::SetvPIS, "3300.00"},
           {&IXMLICMSTot::SetvCOFINS, "15200.00"}, {&IXMLICMSTot::SetvOutro, "0.00"},
           {&IXMLICMSTot::SetvNF, "200000.00"}})
    (t.*set)(valor);
  total.ISTot().SetvIS("1000.00");
  IXMLTIBSCBSMonoTot tot = total.IBSCBSTot();
  // Only the second item has IBS/CBS, so the base is 100000.00 and not the 200000.00 of the
  // products.
  tot.SetvBCIBSCBS("100000.00");
  IXMLGIBS gibs = tot.gIBS();
  // The totals reuse the item's gIBSUF type but fill other members of it: amounts such as vDif and
  // vDevTrib, with no rates.
  gibs.gIBSUF().SetvDif("10.00");
  gibs.gIBSUF().SetvDevTrib("0.00");
  gibs.gIBSUF().SetvIBSUF("90.00");
  gibs.gIBSMun().SetvDif("0.00");
  gibs.gIBSMun().SetvDevTrib("0.00");
  gibs.gIBSMun().SetvIBSMun("0.00");
  gibs.SetvIBS("90.00");
  gibs.SetvCredPres("0.00");
  gibs.SetvCredPresCondSus("0.00");
  IXMLGCBS gcbs = tot.gCBS();
  // Zero because the item's CBS was reduced and not deferred; the 10.00 deferred belongs to the
  // IBS above.
  gcbs.SetvDif("0.00");
  gcbs.SetvDevTrib("0.00");
  gcbs.SetvCBS("810.00");
  gcbs.SetvCredPres("0.00");
  gcbs.SetvCredPresCondSus("0.00");
  // The 200000.00 of vNF plus IS 1000.00, IBS 90.00 and CBS 810.00.
  total.SetvNFTot("201900.00");

  IXMLTransp transp = inf.transp();
  transp.SetmodFrete("9");
  Volume(transp.vol().Add());

  Cobranca(inf.cobr(), "200000.00");

  Pagamento(inf.pag().detPag().Add(), "200000.00");
  Observacoes(inf.infAdic());

  IXMLTInfRespTec resp = inf.infRespTec();
  resp.SetCNPJ("12345678000195");
  resp.SetxContato("Suporte");
  resp.Setemail("suporte@example.com");
  resp.Setfone("1133334444");

  // The signature is asked for last because it follows infNFe in the schema. Its reference is "#"
  // plus the Id set at the top, and the two must match to the character.
  Assinatura(nfe.Signature(), "#NFe" + kChave);
}

}  // namespace

TEST(Nfe400, VehicleSaleBuiltThroughTheBindingValidates) {
  QELVADI_PASTA_ESQUEMAS(pacote, QStringLiteral("nfe_v4.00.xsd"));
  QString erro;
  const QString pasta = Pasta(&erro);
  ASSERT_FALSE(pasta.isEmpty()) << erro.toStdString();
  const QString nfeXsd = pasta + "/nfe_v4.00.xsd", procXsd = pasta + "/procNFe_v4.00.xsd";

  IXMLTNFe nfe = Newnfe();
  MontaVenda(nfe);
  // Valida returns the list of validation messages, so comparing with an empty list prints them
  // when the test fails.
  EXPECT_EQ(esquemas::Valida(nfe.OwnerDocument(), nfeXsd), QStringList());

  IXMLTNfeProc proc = NewnfeProc();
  proc.Setversao("4.00");
  // The same builder fills the NFe nested in the nfeProc, which shows that it works the same below
  // another root. It must run before the protocol, which comes after NFe in the sequence.
  MontaVenda(proc.NFe());
  Protocolo(proc.protNFe(), "4.00", kChave);
  EXPECT_EQ(esquemas::Valida(proc.OwnerDocument(), procXsd), QStringList());

  // The document as written declares the namespace once, on the root, and the signature's own.
  const QString texto = proc.OwnerDocument()->XML();
  EXPECT_TRUE(texto.startsWith("<?xml version=\"1.0\"?>\n<nfeProc "
                               "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"));
  // One for the invoice namespace on the root and one for the signature; a third would mean some
  // child had redeclared its namespace.
  EXPECT_EQ(texto.count("xmlns="), 2);
}
TEST(Nfe400, DeclarationAgreesWithThePublishedSchema) {
  QELVADI_PASTA_ESQUEMAS(pacote, QStringLiteral("nfe_v4.00.xsd"));
  QString erro;
  const QString pasta = Pasta(&erro);
  ASSERT_FALSE(pasta.isEmpty()) << erro.toStdString();
  // The differences the layout makes on purpose, and only those.
  const std::vector<esquemas::Desvio> desvios = {
      {"IXMLImposto", esquemas::Desvio::UmaVez, "IPI",
       "IPI stands in both branches of the choice between ICMS and ISSQN; one accessor serves"},
      {"IXMLGIBSUF", esquemas::Desvio::Uniao, "pDif pAliqEfet pRedAliq",
       "one type for the item's group and the totals' group, with direct pDif, pAliqEfet and "
       "pRedAliq besides"},
      {"IXMLGIBSMun", esquemas::Desvio::Uniao, "pDif pAliqEfet",
       "the same, without a direct pRedAliq"},
      {"IXMLGCBS", esquemas::Desvio::Uniao, "pDif pAliqEfet pRedAliq",
       "the same, for the item's gCBS and the totals' gCBS"},
  };
  // Confere compares the binding's declared layout with the types in the three schemas, starting
  // from the two root elements. What it returns beyond the listed deviations fails the test, one
  // difference per line.
  const QStringList diferencas = esquemas::Confere(
      Layout(),
      {pasta + "/leiauteNFe_v4.00.xsd", pasta + "/DFeTiposBasicos_v1.00.xsd",
       pasta + "/xmldsig-core-schema_v1.01.xsd"},
      {{"nfeProc", "TNfeProc"}, {"NFe", "TNFe"}}, desvios);
  EXPECT_TRUE(diferencas.isEmpty()) << diferencas.join("\n").toStdString();
}

TEST(Nfe400, RootsBindOnlyTheirElementInTheInvoiceNamespace) {
  auto nfe = LoadXMLText("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe/></NFe>");
  EXPECT_THROW(GetnfeProc(nfe), runtime::Exception);
  // Reading an absent attribute gives "" but also leaves it in the document, as the versao="" in
  // the next expectation shows.
  EXPECT_EQ(Getnfe(nfe).infNFe().versao(), "");
  EXPECT_EQ(Getnfe(nfe).XML(), "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe "
                               "versao=\"\"/></NFe>");
  // The right element name is not enough: a foreign namespace is refused, and so is no namespace
  // at all.
  EXPECT_THROW(GetnfeProc(LoadXMLText("<nfeProc xmlns=\"urn:outro\"/>")), runtime::Exception);
  EXPECT_THROW(Getnfe(LoadXMLText("<NFe/>")), runtime::Exception);

  // An nfeProc without protocol: the protocol's texts read empty.
  IXMLTNfeProc proc = GetnfeProc(LoadXMLText(
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe/></nfeProc>"));
  // The whole path protNFe, infProt, cStat is missing here, and each step still yields a usable
  // wrapper.
  EXPECT_EQ(proc.protNFe().infProt().cStat(), "");
  EXPECT_EQ(proc.versao(), "4.00");
}

TEST(Nfe400, ASignedDocumentsSignatureIsFoundInItsOwnNamespace) {
  const QString texto =
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe "
      "Id=\"NFe1\"/><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
      "<Reference URI=\"#NFe1\"><Transforms><Transform Algorithm=\"urn:a\"/><Transform "
      "Algorithm=\"urn:b\"/></Transforms><DigestValue>ZGln</DigestValue></Reference></SignedInfo>"
      "<SignatureValue>c2ln</SignatureValue><KeyInfo><X509Data><X509Certificate>Y2Vy"
      "</X509Certificate></X509Data></KeyInfo></Signature></NFe></nfeProc>";
  auto doc = LoadXMLText(texto);
  IXMLSignatureType_ds sig = GetnfeProc(doc).NFe().Signature();
  IXMLReferenceType_ds ref = sig.SignedInfo().Reference();
  EXPECT_EQ(ref.URI(), "#NFe1");
  ASSERT_EQ(ref.Transforms().Count(), 2);
  // The index is zero-based, so this is the second Transform.
  EXPECT_EQ(ref.Transforms()[1].Algorithm(), "urn:b");
  EXPECT_EQ(ref.DigestValue(), "ZGln");
  EXPECT_EQ(sig.SignatureValue().Text(), "c2ln");
  EXPECT_EQ(sig.KeyInfo().X509Data().X509Certificate(), "Y2Vy");
  // Each node read above already existed, so no read had anything to create and the text comes
  // back identical.
  EXPECT_EQ(GetnfeProc(doc).XML(), texto);  // nothing was added
}

TEST(Nfe400, ProbingTheIcmsGroupsFindsThePresentOneAndLeavesEmptyOthers) {
  auto doc = LoadXMLText("<ICMS xmlns=\"http://www.portalfiscal.inf.br/nfe\"><ICMS20><orig>0"
                         "</orig><CST>20</CST><pRedBC>10.00</pRedBC></ICMS20></ICMS>");
  // Here the wrapper is put straight on the root element, since the fragment is neither an NFe nor
  // an nfeProc.
  IXMLICMS icms(doc, xmlDocGetRootElement(doc->Raw()));
  EXPECT_EQ(icms.ICMS00().CST(), "");
  EXPECT_EQ(icms.ICMS20().CST(), "20");
  EXPECT_EQ(icms.ICMS20().pRedBC(), "10.00");
  EXPECT_EQ(icms.ICMSSN500().CSOSN(), "");
  // The groups probed in vain were appended after ICMS20 in the order of the probes, each with
  // just the one element that was read.
  EXPECT_EQ(icms.XML(), "<ICMS xmlns=\"http://www.portalfiscal.inf.br/nfe\"><ICMS20><orig>0"
                        "</orig><CST>20</CST><pRedBC>10.00</pRedBC></ICMS20><ICMS00><CST></CST>"
                        "</ICMS00><ICMSSN500><CSOSN></CSOSN></ICMSSN500></ICMS>");
}

TEST(Nfe400, LikeNamedElementsFollowTheirParentsType) {
  // The root wrapper is a temporary that ends with this statement, so det must keep the document
  // alive by itself.
  IXMLDet det = Newnfe().infNFe().det().Add();
  det.SetnItem("1");
  // nItem is an attribute on det but a child element in DFeReferenciado.
  det.DFeReferenciado().SetnItem("7");
  det.imposto().IPI().SetcEnq("999");
  det.impostoDevol().IPI().SetvIPIDevol("5.00");
  IXMLGIBSUF uf = det.imposto().IBSCBS().gIBSCBS().gIBSUF();
  uf.gDif().SetpDif("10.0000");
  // The direct pDif and the one inside gDif are separate elements; writing this one leaves 10.0000
  // in the group.
  uf.SetpDif("20.0000");
  det.obsItem().obsCont().SetxCampo("campo");
  EXPECT_EQ(det.XML(),
            "<det xmlns=\"http://www.portalfiscal.inf.br/nfe\" nItem=\"1\"><DFeReferenciado>"
            "<nItem>7</nItem></DFeReferenciado><imposto><IPI><cEnq>999</cEnq></IPI><IBSCBS>"
            "<gIBSCBS><gIBSUF><gDif><pDif>10.0000</pDif></gDif><pDif>20.0000</pDif></gIBSUF>"
            "</gIBSCBS></IBSCBS></imposto><impostoDevol><IPI><vIPIDevol>5.00</vIPIDevol></IPI>"
            "</impostoDevol><obsItem><obsCont xCampo=\"campo\"/></obsItem></det>");
}

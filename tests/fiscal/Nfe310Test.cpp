// The NF-e 3.10 binding: a vehicle sale built through it validates against the published
// schemas, its declaration agrees with them, and the layout's own peculiarities hold (choices
// left to the caller, probing that leaves empty groups, prefixes, the signature's namespace).
#include "fiscal/binding/XmlDocument.h"
#include "fiscal/binding/nfe310/nfe310.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/ConfereEsquema.h"
#include "tests/fiscal/PacoteEsquemas.h"
#include "tests/fiscal/VendaDeVeiculo.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <libxml/tree.h>

using namespace procNFe_v310;
using fiscal::xml::LoadXMLText;
using namespace venda;

namespace {

const char *const kDs = "http://www.w3.org/2000/09/xmldsig#";
const QString kChave = "35150312345678000195550010000010011123456780";

// The folder of the layout 3.10 schemas, or "" with erro set.
QString Pasta(QString *erro) {
  const QString pasta = esquemas::PastaDoEsquema("nfe_v3.10.xsd", erro);
  if (pasta.isEmpty())
    return pasta;
  for (const char *arquivo : {"nfe_v3.10.xsd", "procNFe_v3.10.xsd", "leiauteNFe_v3.10.xsd",
                              "tiposBasico_v3.10.xsd", "xmldsig-core-schema_v1.01.xsd"})
    if (!QFileInfo::exists(pasta + '/' + arquivo)) {
      *erro = QStringLiteral("Falta %1 em %2.").arg(QLatin1String(arquivo), pasta);
      return QString();
    }
  return pasta;
}

// A new child element of parent in namespace ns, appended last: the generic way to place what
// the typed accessors would put elsewhere.
xmlNode *Acrescenta(const fiscal::xml::Node &parent, const char *tag, const char *ns) {
  return xmlAddChild(parent.Element(), fiscal::xml::NewElement(parent.Element(), tag, ns, false));
}

// The XML-DSig Signature the schema asks for, added with the generic node operations (the
// binding's own Signature lies in the invoice namespace) and filled through the signature types,
// whose children follow the element they are given.
void AssinaturaDeMentira(const IXMLTNFe &nfe) {
  Assinatura(IXMLSignatureType_ds(nfe.OwnerDocument(), Acrescenta(nfe, "Signature", kDs)),
             "#NFe" + kChave);
}

// A vehicle sale, every group filled in schema order (the binding places elements in the order
// they are first asked for).
void MontaVenda(IXMLTNFe nfe) {
  IXMLInfNFe inf = nfe.infNFe();
  inf.Setversao("3.10");
  inf.SetId("NFe" + kChave);

  Identificacao(inf.ide(), "35150212345678000195550010000009991123456789");

  Partes(inf);

  IXMLDet det = inf.det().Add();
  det.SetnItem("1");
  Produto(det.prod(), "VEI-1", "100000.00", "");  // 3.10 has no "SEM GTIN"
  Veiculo(det.prod().veicProd());
  Icms00(det.imposto(), "100000.00");
  PisCofins(det.imposto(), "100000.00");

  IXMLICMSTot t = inf.total().ICMSTot();
  for (auto [set, valor] :
       std::initializer_list<std::pair<void (IXMLICMSTot::*)(const QString &) const, const char *>>{
           {&IXMLICMSTot::SetvBC, "100000.00"},
           {&IXMLICMSTot::SetvICMS, "12000.00"},
           {&IXMLICMSTot::SetvICMSDeson, "0.00"},
           {&IXMLICMSTot::SetvBCST, "0.00"},
           {&IXMLICMSTot::SetvST, "0.00"},
           {&IXMLICMSTot::SetvProd, "100000.00"},
           {&IXMLICMSTot::SetvFrete, "0.00"},
           {&IXMLICMSTot::SetvSeg, "0.00"},
           {&IXMLICMSTot::SetvDesc, "0.00"},
           {&IXMLICMSTot::SetvII, "0.00"},
           {&IXMLICMSTot::SetvIPI, "0.00"},
           {&IXMLICMSTot::SetvPIS, "1650.00"},
           {&IXMLICMSTot::SetvCOFINS, "7600.00"},
           {&IXMLICMSTot::SetvOutro, "0.00"},
           {&IXMLICMSTot::SetvNF, "100000.00"}})
    (t.*set)(valor);

  IXMLTransp transp = inf.transp();
  transp.SetmodFrete("9");
  IXMLVol vol = transp.vol().Add();
  Volume(vol);
  vol.lacres().Add().SetnLacre("L-001");
  vol.lacres().Add().SetnLacre("L-002");

  Cobranca(inf.cobr(), "100000.00");

  Pagamento(inf.pag().Add(), "100000.00");
  Observacoes(inf.infAdic());

  AssinaturaDeMentira(nfe);
}

}  // namespace

TEST(Nfe310, VehicleSaleBuiltThroughTheBindingValidates) {
  QELVADI_PASTA_ESQUEMAS(pacote, QStringLiteral("nfe_v3.10.xsd"));
  QString erro;
  const QString pasta = Pasta(&erro);
  ASSERT_FALSE(pasta.isEmpty()) << erro.toStdString();

  IXMLTNFe nfe = Newnfe();
  MontaVenda(nfe);
  EXPECT_EQ(esquemas::Valida(nfe.OwnerDocument(), pasta + "/nfe_v3.10.xsd"), QStringList());

  IXMLTNfeProc proc = NewnfeProc();
  proc.Setversao("3.10");
  MontaVenda(proc.NFe());
  Protocolo(proc.protNFe(), "3.10", kChave);
  EXPECT_EQ(esquemas::Valida(proc.OwnerDocument(), pasta + "/procNFe_v3.10.xsd"), QStringList());

  // The invoice namespace is declared once, on the root: list items and the children made by
  // accessors take it from there; only the signature declares its own.
  const QString texto = proc.OwnerDocument()->XML();
  EXPECT_TRUE(
      texto.startsWith("<?xml version=\"1.0\"?>\n<nfeProc "
                       "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\">"))
      << texto.left(200).toStdString();
  EXPECT_EQ(texto.count("xmlns="), 2);
}

TEST(Nfe310, DeclarationAgreesWithThePublishedSchema) {
  QELVADI_PASTA_ESQUEMAS(pacote, QStringLiteral("nfe_v3.10.xsd"));
  QString erro;
  const QString pasta = Pasta(&erro);
  ASSERT_FALSE(pasta.isEmpty()) << erro.toStdString();
  // The differences the layout makes on purpose, and only those.
  const std::vector<esquemas::Desvio> desvios = {
      {"IXMLImposto", esquemas::Desvio::UmaVez, "IPI",
       "IPI stands in both branches of the choice between ICMS and ISSQN; one accessor serves"},
      {"IXMLTNFe", esquemas::Desvio::NoNamespaceDoPai, "Signature",
       "the signature is bound in the invoice namespace, not in XML-DSig's"},
      {"IXMLTProtNFe", esquemas::Desvio::NoNamespaceDoPai, "Signature",
       "the same for the protocol's signature"},
  };
  const QStringList diferencas =
      esquemas::Confere(Layout(),
                        {pasta + "/leiauteNFe_v3.10.xsd", pasta + "/tiposBasico_v3.10.xsd",
                         pasta + "/xmldsig-core-schema_v1.01.xsd"},
                        {{"nfeProc", "TNfeProc"}, {"NFe", "TNFe"}}, desvios);
  EXPECT_TRUE(diferencas.isEmpty()) << diferencas.join("\n").toStdString();
}

TEST(Nfe310, RootsBindOnlyTheirElementInTheInvoiceNamespace) {
  // A new root declares the namespace as default; its children declare nothing.
  IXMLTNfeProc novo = NewnfeProc();
  novo.NFe().infNFe().ide().SetcUF("35");
  EXPECT_EQ(novo.OwnerDocument()->XML(),
            "<?xml version=\"1.0\"?>\n<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
            "<NFe><infNFe><ide><cUF>35</cUF></ide></infNFe></NFe></nfeProc>\n");

  for (const char *texto : {"<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>",
                            "<NFEPROC xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>",
                            "<nfeProc xmlns=\"urn:outro\"/>", "<nfeProc/>"}) {
    auto doc = LoadXMLText(texto);
    const QString antes = doc->XML();
    EXPECT_THROW(GetnfeProc(doc), runtime::Exception) << texto;
    EXPECT_EQ(doc->XML(), antes) << texto;
  }

  // The namespace declared again on a child: still reached; a child in another namespace is
  // not, and asking for it appends an empty one in the invoice namespace.
  auto doc = LoadXMLText(
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><NFe "
      "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"/></NFe><protNFe "
      "xmlns=\"urn:outro\"/></nfeProc>");
  IXMLTNfeProc proc = GetnfeProc(doc);
  EXPECT_EQ(proc.NFe().infNFe().Id(), "NFe1");
  EXPECT_EQ(proc.protNFe().infProt().cStat(), "");
  EXPECT_EQ(proc.XML(),
            "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><NFe "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"/></NFe><protNFe "
            "xmlns=\"urn:outro\"/><protNFe><infProt><cStat></cStat></infProt></protNFe>"
            "</nfeProc>");
}

TEST(Nfe310, SignatureIsLookedUpInTheInvoiceNamespace) {
  const QString assinada =
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"/><Signature "
      "xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S1\"><SignatureValue>c2ln"
      "</SignatureValue></Signature></NFe>";
  auto doc = LoadXMLText(assinada);
  IXMLSignatureType_ds sig = Getnfe(doc).Signature();
  EXPECT_EQ(sig.Id(), "");
  EXPECT_EQ(sig.NamespaceURI(), "http://www.portalfiscal.inf.br/nfe");
  EXPECT_EQ(Getnfe(doc).XML(),
            assinada.chopped(6) + "<Signature Id=\"\"/></NFe>");  // the signed one untouched

  // The protocol's signature is a second element of the same type.
  IXMLTNfeProc proc = NewnfeProc();
  proc.NFe().Signature().SetId("A");
  proc.protNFe().Signature().SetId("B");
  EXPECT_FALSE(proc.NFe().Signature() == proc.protNFe().Signature());
  EXPECT_EQ(proc.NFe().Signature().Id(), "A");
}

TEST(Nfe310, ChoicesAreLeftToTheCallerAndProbingLeavesEmptyGroups) {
  // Probing the groups of an item that holds ICMS10 and PISNT: the present ones answer, each
  // probed-in-vain group stays behind, empty, after what was there.
  auto doc = LoadXMLText(
      "<det xmlns=\"http://www.portalfiscal.inf.br/nfe\" nItem=\"1\"><prod><cProd>1</cProd>"
      "</prod><imposto><ICMS><ICMS10><CST>10</CST></ICMS10></ICMS><PIS><PISNT><CST>07</CST>"
      "</PISNT></PIS></imposto></det>");
  IXMLDet det(doc, xmlDocGetRootElement(doc->Raw()));
  EXPECT_EQ(det.imposto().ICMS().ICMS00().CST(), "");
  EXPECT_EQ(det.imposto().ICMS().ICMS10().CST(), "10");
  EXPECT_EQ(det.imposto().PIS().PISAliq().CST(), "");
  EXPECT_EQ(det.imposto().PIS().PISNT().CST(), "07");
  EXPECT_EQ(det.prod().veicProd().chassi(), "");
  EXPECT_EQ(det.prod().comb().cProdANP(), "");
  EXPECT_EQ(det.prod().nRECOPI(), "");
  EXPECT_EQ(det.prod().med().Count(), 0);  // a list adds nothing
  EXPECT_EQ(det.XML(),
            "<det xmlns=\"http://www.portalfiscal.inf.br/nfe\" nItem=\"1\"><prod><cProd>1</cProd>"
            "<veicProd><chassi></chassi></veicProd><comb><cProdANP></cProdANP></comb><nRECOPI>"
            "</nRECOPI></prod><imposto><ICMS><ICMS10><CST>10</CST></ICMS10><ICMS00><CST></CST>"
            "</ICMS00></ICMS><PIS><PISNT><CST>07</CST></PISNT><PISAliq><CST></CST></PISAliq>"
            "</PIS></imposto></det>");

  // Filling two branches of a choice keeps both; retirada and entrega are two nodes of one type.
  IXMLInfNFe inf = Newnfe().infNFe();
  IXMLNFref ref = inf.ide().NFref().Add();
  ref.SetrefNFe("1");
  ref.refNF().SetnNF("2");
  ref.SetrefCTe("3");
  inf.retirada().SetCNPJ("4");
  inf.retirada().SetCPF("5");
  inf.entrega().SetxLgr("6");
  IXMLImposto imp = inf.det().Add().imposto();
  imp.ICMS().ICMS00().SetCST("00");
  imp.ICMS().ICMSSN101().SetCSOSN("101");
  imp.ISSQN().SetvBC("7");
  EXPECT_EQ(inf.XML(),
            "<infNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><ide><NFref><refNFe>1</refNFe>"
            "<refNF><nNF>2</nNF></refNF><refCTe>3</refCTe></NFref></ide><retirada><CNPJ>4</CNPJ>"
            "<CPF>5</CPF></retirada><entrega><xLgr>6</xLgr></entrega><det><imposto><ICMS><ICMS00>"
            "<CST>00</CST></ICMS00><ICMSSN101><CSOSN>101</CSOSN></ICMSSN101></ICMS><ISSQN><vBC>7"
            "</vBC></ISSQN></imposto></det></infNFe>");
}

TEST(Nfe310, UnderAPrefixedParentChildrenTakeThePrefixAndListItemsDoNot) {
  auto doc = LoadXMLText(
      "<n:NFe xmlns:n=\"http://www.portalfiscal.inf.br/nfe\"><n:infNFe>"
      "<n:ide><n:cUF>35</n:cUF></n:ide></n:infNFe></n:NFe>");
  IXMLInfNFe inf = Getnfe(doc).infNFe();
  EXPECT_EQ(inf.ide().cUF(), "35");
  inf.ide().SetnNF("9");
  IXMLDet det = inf.det().Add();
  det.SetnItem("1");
  det.prod().NVE().Add("AA0001");
  inf.pag().Add().card().SettBand("01");
  EXPECT_EQ(inf.det().Count(), 1);
  EXPECT_EQ(inf.det()[0].prod().NVE()[0], "AA0001");
  EXPECT_EQ(Getnfe(doc).XML(),
            "<n:NFe xmlns:n=\"http://www.portalfiscal.inf.br/nfe\">"
            "<n:infNFe><n:ide><n:cUF>35</n:cUF><n:nNF>9</n:nNF></n:ide><det "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe\" nItem=\"1\"><prod><NVE>AA0001</NVE>"
            "</prod></det><pag xmlns=\"http://www.portalfiscal.inf.br/nfe\"><card><tBand>01"
            "</tBand></card></pag></n:infNFe></n:NFe>");
}

TEST(Nfe310, ObservationListsAreApartAndSugarCaneItemsGoLast) {
  // The two observation kinds share their members but never each other's items; each list keeps
  // document order whatever stands between its items.
  auto doc = LoadXMLText(
      "<infAdic xmlns=\"http://www.portalfiscal.inf.br/nfe\"><obsCont xCampo=\"A\"><xTexto>1</xTexto>"
      "</obsCont><obsFisco xCampo=\"F\"><xTexto>2</xTexto></obsFisco><procRef><nProc>9</nProc>"
      "</procRef><obsCont><xTexto>3</xTexto></obsCont></infAdic>");
  IXMLInfAdic adic(doc, xmlDocGetRootElement(doc->Raw()));
  ASSERT_EQ(adic.obsCont().Count(), 2);
  ASSERT_EQ(adic.obsFisco().Count(), 1);
  EXPECT_EQ(adic.obsCont()[0].xTexto(), "1");
  EXPECT_EQ(adic.obsCont()[1].xTexto(), "3");
  EXPECT_EQ(adic.obsFisco()[0].xCampo(), "F");
  EXPECT_EQ(adic.procRef()[0].nProc(), "9");
  // A missing attribute reads empty and stays behind empty; writing it sets the attribute.
  EXPECT_EQ(adic.obsCont()[1].xCampo(), "");
  adic.obsFisco()[0].SetxCampo("G");
  EXPECT_EQ(adic.XML(),
            "<infAdic xmlns=\"http://www.portalfiscal.inf.br/nfe\"><obsCont xCampo=\"A\"><xTexto>1</xTexto>"
            "</obsCont><obsFisco xCampo=\"G\"><xTexto>2</xTexto></obsFisco><procRef><nProc>9</nProc>"
            "</procRef><obsCont xCampo=\"\"><xTexto>3</xTexto></obsCont></infAdic>");

  // A daily supply added after the month totals lands after them; values are kept as given.
  IXMLCana cana = Newnfe().infNFe().cana();
  cana.Setsafra("2024/2025");
  cana.SetqTotMes("22,5");
  IXMLForDia dia = cana.forDia().Add();
  dia.Setdia("31");
  dia.Setqtde("abc");
  cana.deduc().Add().SetvDed("45.90");
  EXPECT_EQ(cana.forDia().Count(), 1);
  EXPECT_EQ(cana.forDia()[0].qtde(), "abc");
  EXPECT_EQ(cana.XML(),
            "<cana xmlns=\"http://www.portalfiscal.inf.br/nfe\"><safra>2024/2025</safra><qTotMes>22,5</qTotMes>"
            "<forDia dia=\"31\"><qtde>abc</qtde></forDia><deduc><vDed>45.90</vDed></deduc></cana>");
}

// The NF-e 2.00 binding: its roots, the blank-value rule of its writes and the members written
// whatever the value, the order in which a document is built, the single groups where later
// layouts have lists, and the signature types.
#include "fiscal/binding/XmlDocument.h"
#include "fiscal/binding/nfe200/nfe200.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/ConfereEsquema.h"
#include "tests/fiscal/PacoteEsquemas.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <functional>

using namespace procNFe_v200;
using fiscal::xml::LoadXMLText;

namespace {

// Each test builds or loads a small document through the typed accessors, serialises it and
// compares the text exactly, so element order, empty elements and empty attributes all count. The
// handles are views on nodes of a shared document: a write through one shows in the XML of
// another. Reading an absent member also changes the document, so the order of calls and
// expectations inside a test is part of what it checks. The last test compares the binding's
// declaration with schema files instead.
const QString kNs = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

// Works on a copy because remove() edits in place. The leading space goes with the declaration, so
// `<ide xmlns="...">` becomes `<ide>`; a declaration of another namespace would stay visible.
QString Sem(const QString &xml) { return QString(xml).remove(" " + kNs); }

}  // namespace

TEST(Nfe200, RootsBindOnlyTheirElementInTheInvoiceNamespace) {
  IXMLTNfeProc novo = NewnfeProc();
  novo.NFe().infNFe().ide().SetcUF("35");
  EXPECT_EQ(novo.OwnerDocument()->XML(),
            "<?xml version=\"1.0\"?>\n<nfeProc " + kNs +
                "><NFe><infNFe><ide><cUF>35</cUF></ide></infNFe></NFe></nfeProc>\n");

  // An empty document receives its root.
  auto vazio = fiscal::xml::Document::New();
  EXPECT_EQ(GetNFe(vazio).NamespaceURI(), "http://www.portalfiscal.inf.br/nfe");
  EXPECT_EQ(NewNFe().OwnerDocument()->XML(), "<?xml version=\"1.0\"?>\n<NFe " + kNs + "/>\n");

  // Each text fails for a different reason: the other root's element in both directions, a name
  // that differs only in case, a foreign namespace, and no namespace.
  const std::pair<const char *, std::function<void(const fiscal::xml::DocumentPtr &)>> casos[] = {
      {"<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", [](auto d) { GetNFe(d); }},
      {"<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", [](auto d) { GetnfeProc(d); }},
      {"<nfe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", [](auto d) { GetNFe(d); }},
      {"<NFe xmlns=\"urn:outro\"/>", [](auto d) { GetNFe(d); }},
      {"<NFe/>", [](auto d) { GetNFe(d); }},
  };
  for (const auto &[texto, liga] : casos) {
    auto doc = LoadXMLText(texto);
    // Binding an empty document writes a root into it, so a refused bind is also checked for
    // having added nothing.
    const QString antes = doc->XML();
    EXPECT_THROW(liga(doc), runtime::Exception) << texto;
    EXPECT_EQ(doc->XML(), antes) << texto;
  }
}

TEST(Nfe200, BlankWritesLeaveAMemberAloneAndOthersAreWrittenAsGiven) {
  // Blank covers more than empty: a null string, a space, control whitespace and a string of
  // length 1 holding only a NUL character.
  for (const QString &branco : {QString(), QString(" "), QString("\t\r\n"), QString(1, QChar(0))}) {
    // The invoice and infNFe handles are temporaries gone after this line, so ide alone must keep
    // its document usable.
    IXMLIde ide = NewNFe().infNFe().ide();
    // On an absent member a blank write creates nothing, hence no cUF in the expected text; over
    // nNF, below, it leaves the 35 standing.
    ide.SetcUF(branco);
    ide.SetnNF("35");
    ide.SetnNF(branco);
    IXMLTNfeProc proc = GetnfeProc(fiscal::xml::Document::New());
    proc.Setversao(branco);
    IXMLInfNFe inf = proc.NFe().infNFe();
    inf.SetId("NFe1");
    inf.SetId(branco);
    EXPECT_EQ(Sem(ide.XML()), "<ide><nNF>35</nNF></ide>");
    EXPECT_EQ(Sem(proc.XML()), "<nfeProc><NFe><infNFe Id=\"NFe1\"/></NFe></nfeProc>");
  }
  IXMLProd prod = NewNFe().infNFe().det().Add().prod();
  // One visible character is enough to make the value count as given, and its surrounding space
  // and tab are kept, not trimmed.
  prod.SetxProd(" Pneu\t");
  EXPECT_EQ(prod.xProd(), " Pneu\t");
}

TEST(Nfe200, SomeMembersAreWrittenWhateverTheValue) {
  // Written over a value, the empty text empties the member; written on a fresh document, it
  // makes the member present and empty.
  using Escreve = std::function<void(const IXMLTNfeProc &, const QString &)>;
  // Reuses the first item because each writer runs twice on the same document; a plain Add() would
  // put the second write on a new det and leave the "x" in the first.
  const auto det = [](const IXMLTNfeProc &p) {
    IXMLDetList l = p.NFe().infNFe().det();
    return l.Count() ? l[0] : l.Add();
  };
  const auto dia = [](const IXMLTNfeProc &p) {
    IXMLForDiaList l = p.NFe().infNFe().cana().forDia();
    return l.Count() ? l[0] : l.Add();
  };
  // The first of a list: added when there is none.
  const auto primeiro = [](auto l) { return l.Count() ? l[0] : l.Add(); };
  // Pairs a writer with the XML expected inside nfeProc. Attributes end as `nItem=""`, elements as
  // an open and close tag with nothing between.
  const std::pair<Escreve, QString> casos[] = {
      {[&](auto p, auto v) { det(p).SetnItem(v); }, "<NFe><infNFe><det nItem=\"\"/></infNFe></NFe>"},
      {[&](auto p, auto v) { det(p).SetinfAdProd(v); },
       "<NFe><infNFe><det><infAdProd></infAdProd></det></infNFe></NFe>"},
      {[](auto p, auto v) { p.NFe().infNFe().transp().transporta().SetIE(v); },
       "<NFe><infNFe><transp><transporta><IE></IE></transporta></transp></infNFe></NFe>"},
      {[&](auto p, auto v) { primeiro(p.NFe().infNFe().infAdic().obsCont()).SetxTexto(v); },
       "<NFe><infNFe><infAdic><obsCont><xTexto></xTexto></obsCont></infAdic></infNFe></NFe>"},
      {[&](auto p, auto v) { primeiro(p.NFe().infNFe().infAdic().obsCont()).SetxCampo(v); },
       "<NFe><infNFe><infAdic><obsCont xCampo=\"\"/></infAdic></infNFe></NFe>"},
      {[&](auto p, auto v) { primeiro(p.NFe().infNFe().infAdic().obsFisco()).SetxCampo(v); },
       "<NFe><infNFe><infAdic><obsFisco xCampo=\"\"/></infAdic></infNFe></NFe>"},
      {[&](auto p, auto v) { dia(p).Setdia(v); },
       "<NFe><infNFe><cana><forDia dia=\"\"/></cana></infNFe></NFe>"},
      {[](auto p, auto v) { p.protNFe().Setversao(v); }, "<protNFe versao=\"\"/>"},
      {[](auto p, auto v) { p.protNFe().infProt().SetnProt(v); },
       "<protNFe><infProt><nProt></nProt></infProt></protNFe>"},
      {[](auto p, auto v) { p.protNFe().infProt().SetId(v); },
       "<protNFe><infProt Id=\"\"/></protNFe>"},
      {[](auto p, auto v) { p.NFe().Signature().SignedInfo().Reference().SetDigestValue(v); },
       "<NFe><Signature><SignedInfo><Reference><DigestValue></DigestValue></Reference>"
       "</SignedInfo></Signature></NFe>"},
      {[](auto p, auto v) { p.NFe().Signature().KeyInfo().X509Data().SetX509Certificate(v); },
       "<NFe><Signature><KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data>"
       "</KeyInfo></Signature></NFe>"},
      {[](auto p, auto v) { p.NFe().Signature().SignedInfo().SignatureMethod().SetAlgorithm(v); },
       "<NFe><Signature><SignedInfo><SignatureMethod Algorithm=\"\"/></SignedInfo></Signature>"
       "</NFe>"},
  };
  for (const auto &[escreve, esperado] : casos) {
    IXMLTNfeProc proc = NewnfeProc();
    // With the blank rule in force, the "x" would survive the second write here, and the fresh
    // document below would lack the member; the two halves together exclude both.
    escreve(proc, "x");
    escreve(proc, "");
    // The exact text tells an element written empty, `<IE></IE>`, from one that was only created,
    // which prints as `<obsFisco/>`.
    EXPECT_EQ(Sem(proc.XML()), "<nfeProc>" + esperado + "</nfeProc>");
    IXMLTNfeProc novo = NewnfeProc();
    escreve(novo, "");
    EXPECT_EQ(Sem(novo.XML()), "<nfeProc>" + esperado + "</nfeProc>");
  }
  // Their neighbours keep the rule.
  IXMLTNfeProc proc = NewnfeProc();
  // Add() creates the item, but the empty xTexto is dropped, although the member of the same name
  // in obsCont is written when empty.
  proc.NFe().infNFe().infAdic().obsFisco().Add().SetxTexto("");
  proc.NFe().infNFe().infAdic().SetinfCpl("obs");
  proc.NFe().infNFe().infAdic().SetinfCpl("");
  EXPECT_EQ(Sem(proc.XML()),
            "<nfeProc><NFe><infNFe><infAdic><obsFisco/><infCpl>obs</infCpl></infAdic></infNFe>"
            "</NFe></nfeProc>");
}

TEST(Nfe200, ElementsStandInTheOrderTheyWereFirstTouched) {
  IXMLInfNFe inf = NewNFe().infNFe();
  IXMLIde ide = inf.ide();
  ide.SettpImp("1");
  EXPECT_EQ(ide.NFref().Count(), 0);  // reading a list makes nothing
  ide.NFref().Add().SetrefNFe("1");
  EXPECT_EQ(ide.dEmi(), "");          // an absent member read is appended empty
  // Touching total before det puts it ahead of det in the expected text; reordering these calls
  // changes the result.
  inf.total().ICMSTot().SetvNF("1.00");
  inf.det().Add().SetnItem("1");
  // Two reads of a list are one list.
  IXMLDetList a = inf.det(), b = inf.det();
  // Both handles were taken when one det existed. The item added through a is seen through b, so a
  // list reads the document and holds no snapshot.
  a.Add().SetnItem("2");
  EXPECT_EQ(b.Count(), 2);
  EXPECT_EQ(b[1].nItem(), "2");
  EXPECT_EQ(Sem(inf.XML()),
            "<infNFe><ide><tpImp>1</tpImp><NFref><refNFe>1</refNFe></NFref><dEmi></dEmi></ide>"
            "<total><ICMSTot><vNF>1.00</vNF></ICMSTot></total><det nItem=\"1\"/>"
            "<det nItem=\"2\"/></infNFe>");

  // An absent attribute read is added empty.
  IXMLTNfeProc proc = NewnfeProc();
  EXPECT_EQ(proc.versao(), "");
  EXPECT_EQ(Sem(proc.XML()), "<nfeProc versao=\"\"/>");
}

TEST(Nfe200, ObservationsAreListsAndDeductionASingleGroup) {
  auto doc = LoadXMLText(
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe><infAdic>"
      "<obsCont xCampo=\"A\"><xTexto>1</xTexto></obsCont><obsCont xCampo=\"B\"><xTexto>2"
      "</xTexto></obsCont><obsCont xCampo=\"C\"><xTexto>3</xTexto></obsCont></infAdic>"
      "<cana><deduc><xDed>d1</xDed></deduc><deduc><xDed>d2</xDed></deduc></cana></infNFe></NFe>");
  IXMLInfNFe inf = GetNFe(doc).infNFe();
  ASSERT_EQ(inf.infAdic().obsCont().Count(), 3);
  EXPECT_EQ(inf.infAdic().obsCont()[2].xCampo(), "C");
  IXMLObsCont obs = inf.infAdic().obsCont()[0];
  EXPECT_EQ(obs.xCampo(), "A");
  obs.SetxTexto("novo");
  // Of the two deduc elements loaded, the accessor reaches the first, giving d1 and not d2.
  EXPECT_EQ(inf.cana().deduc().xDed(), "d1");
  // Separate calls return separate handles; they compare equal because they stand for the same
  // node.
  EXPECT_TRUE(inf.cana().deduc() == inf.cana().deduc());
  // Taken while there is no procRef at all, and still expected to see the one added through
  // another handle on the next line.
  IXMLProcRefList refs = inf.infAdic().procRef();
  inf.infAdic().procRef().Add().SetnProc("9");
  EXPECT_EQ(refs.Count(), 1);
  EXPECT_EQ(Sem(inf.infAdic().XML()),
            "<infAdic><obsCont xCampo=\"A\"><xTexto>novo</xTexto></obsCont><obsCont "
            "xCampo=\"B\"><xTexto>2</xTexto></obsCont><obsCont xCampo=\"C\"><xTexto>3</xTexto>"
            "</obsCont><procRef><nProc>9</nProc></procRef></infAdic>");
}

TEST(Nfe200, SignatureIsBoundInTheInvoiceNamespace) {
  const QString assinada =
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"/><Signature "
      "xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S1\"><SignatureValue>c2ln"
      "</SignatureValue></Signature></NFe>";
  auto doc = LoadXMLText(assinada);
  IXMLSignatureType sig = GetNFe(doc).Signature();
  // The loaded signature has Id S1 but lies in the XML-DSig namespace, so the accessor does not
  // match it. It appends a Signature of its own, and reading Id adds the empty attribute to that
  // one.
  EXPECT_EQ(sig.Id(), "");
  // chopped(6) takes off the closing `</NFe>`, so the loaded signature must be unchanged and the
  // new one must follow it.
  EXPECT_EQ(GetNFe(doc).XML(), assinada.chopped(6) + "<Signature Id=\"\"/></NFe>");

  IXMLTNfeProc proc = NewnfeProc();
  proc.NFe().Signature().SetId("A");
  proc.protNFe().Signature().SetId("B");
  // The two signatures share a type but hang from different parents; B must not overwrite A.
  EXPECT_FALSE(proc.NFe().Signature() == proc.protNFe().Signature());
  EXPECT_EQ(proc.NFe().Signature().Id(), "A");

  // Transforms and each Transform are lists of their own children.
  IXMLTransformsType transforms = proc.NFe().Signature().SignedInfo().Reference().Transforms();
  transforms.Add().SetAlgorithm("t1");
  IXMLTransformType segunda = transforms.Add();
  segunda.SetAlgorithm("t2");
  EXPECT_EQ(transforms.Count(), 2);
  EXPECT_EQ(transforms.Items(1).Algorithm(), "t2");
  // Texts added to a Transform are outside the blank rule: the empty one becomes an XPath element
  // and counts as item 0, which puts "/a" at 1.
  segunda.Add("");
  segunda.Add("/a");
  EXPECT_EQ(segunda.Items(1), "/a");
  EXPECT_EQ(Sem(transforms.XML()),
            "<Transforms><Transform Algorithm=\"t1\"/><Transform Algorithm=\"t2\"><XPath></XPath>"
            "<XPath>/a</XPath></Transform></Transforms>");
  // Positions start at 0, so with two items 2 is the first invalid one. A list throws there, where
  // reading an absent member would create it.
  EXPECT_THROW(transforms.Items(2), runtime::Exception);
  EXPECT_THROW(segunda.Items(2), runtime::Exception);
}

TEST(Nfe200, DeclarationAgreesWithThePublishedSchema) {
  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("leiauteNFe_v2.00.xsd"));
  // The differences the layout makes on purpose, and only those.
  const std::vector<esquemas::Desvio> desvios = {
      {"IXMLProd", esquemas::Desvio::ForaDeOrdem, "nFCI xPed",
       "nFCI stands where the interface declared it, after the import declarations"},
      {"IXMLCana", esquemas::Desvio::Unico, "deduc", "only the first deduction is reached"},
      {"IXMLTNFe", esquemas::Desvio::NoNamespaceDoPai, "Signature",
       "the signature is bound in the invoice namespace, not in XML-DSig's"},
      {"IXMLTProtNFe", esquemas::Desvio::NoNamespaceDoPai, "Signature",
       "the same for the protocol's signature"},
  };
  // The pairs tie each root element to its schema type. An empty result is the pass; otherwise the
  // differences are printed one to a line.
  const QStringList diferencas = esquemas::Confere(
      Layout(),
      {pasta + "/leiauteNFe_v2.00.xsd", pasta + "/tiposBasico_v1.03.xsd",
       pasta + "/xmldsig-core-schema_v1.01.xsd"},
      {{"nfeProc", "TNfeProc"}, {"NFe", "TNFe"}}, desvios);
  EXPECT_TRUE(diferencas.isEmpty()) << diferencas.join("\n").toStdString();
}

// The node frame through a small generated layout: lookup and creation order, text and
// attribute rules, lists, namespaces, roots and subtree text.
#include "common/xml/XmlExterno.h"
#include "fiscal/binding/XmlDocument.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/ErroDe.h"
#include "tests/fiscal/teste310.h"
#include "tests/fiscal/teste400.h"

#include <functional>
#include <gtest/gtest.h>
#include <QRegularExpression>
#include <libxml/tree.h>

using namespace teste400;
using fiscal::xml::LoadXMLText;

namespace {

// The document's root element as text, without declaration.
QString Xml(const fiscal::xml::Node &anyNode) {
  return fiscal::xml::Node(anyNode.OwnerDocument(),
                           xmlDocGetRootElement(anyNode.OwnerDocument()->Raw()))
      .XML();
}

// The first element named name, in document order.
xmlNode *Elemento(xmlNode *node, const char *name) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (xmlStrEqual(node->name, BAD_CAST name)) return node;
    if (xmlNode *found = Elemento(node->children, name)) return found;
  }
  return nullptr;
}

}  // namespace

TEST(XmlNode, ElementsAppearInTheOrderFirstAskedFor) {
  IXMLInfNFe inf = Newnfe().infNFe();
  inf.emit().SetxNome(QStringLiteral("Revenda & Cia <Ltda>"));
  inf.ide().SetcUF("35");
  EXPECT_EQ(inf.retirada().xLgr(), "");  // an absent group reads empty and stays, empty
  EXPECT_EQ(inf.emit().xNome(), QStringLiteral("Revenda & Cia <Ltda>"));
  EXPECT_EQ(Xml(inf),
            "<NFe xmlns=\"urn:teste\"><infNFe><emit><xNome>Revenda &amp; Cia &lt;Ltda&gt;</xNome>"
            "</emit><ide><cUF>35</cUF></ide><retirada><xLgr></xLgr></retirada></infNFe></NFe>");
}

TEST(XmlNode, ListsCountItemsOnlyAndPlaceNewOnesAfterEveryChild) {
  IXMLInfNFe inf = Newnfe().infNFe();
  const QString before = Xml(inf);
  EXPECT_EQ(inf.autXML().Count(), 0);
  EXPECT_EQ(Xml(inf), before);  // counting created nothing

  inf.ide();
  inf.det().Add().SetnItem("1");
  inf.total().SetvNF("10.00");
  IXMLDetList det = inf.det();
  det.Add().SetnItem("2");   // after total, not after the last det
  det.Insert(0).SetnItem("0");  // position counts every child: before ide
  det.Insert(3).SetnItem("1b");  // between the first det and total
  det.Insert(-1).SetnItem("3");
  det.Insert(7).SetnItem("4");  // the number of children: last
  const QString montado =
      "<NFe xmlns=\"urn:teste\"><infNFe><det nItem=\"0\"/><ide/><det nItem=\"1\"/>"
      "<det nItem=\"1b\"/><total><vNF>10.00</vNF></total><det nItem=\"2\"/>"
      "<det nItem=\"3\"/><det nItem=\"4\"/></infNFe></NFe>";
  EXPECT_EQ(Xml(inf), montado);
  // A position past the children is a caller's mistake, not a request to append: it fails and
  // adds nothing, whatever kind of list.
  IXMLNVEList nve = det[0].prod().NVE();
  const QString comProd = Xml(inf);
  for (const auto &[posicao, insere] : std::initializer_list<std::pair<int, std::function<void()>>>{
           {9, [&] { det.Insert(9); }},
           {-2, [&] { det.Insert(-2); }},
           {99, [&] { det.Insert(99); }},
           {1, [&] { nve.Insert(1, "A"); }},
           {-2, [&] { nve.Insert(-2, "A"); }}}) {
    EXPECT_EQ(ErrorOf(insere), QStringLiteral("List index out of bounds (%1)").arg(posicao));
    EXPECT_EQ(Xml(inf), comProd);
  }
  nve.Insert(0, "A");  // an empty holder takes position 0
  EXPECT_EQ(nve.Count(), 1);
  nve.Delete(0);
  ASSERT_EQ(det.Count(), 6);
  QStringList order;
  for (int i = 0; i < det.Count(); ++i)
    order << det[i].nItem();
  EXPECT_EQ(order, QStringList({"0", "1", "1b", "2", "3", "4"}));

  IXMLDet removed = det[2];
  EXPECT_EQ(det.Remove(removed), 2);
  EXPECT_EQ(det.Remove(removed), -1);  // no longer an item
  EXPECT_EQ(removed.nItem(), "1b");     // a handle on a removed item stays safe to use
  det.Delete(0);
  EXPECT_EQ(det[0].nItem(), "1");
  EXPECT_EQ(ErrorOf([&] { det.Items(4); }), "List index out of bounds (4)");
  EXPECT_EQ(ErrorOf([&] { det.Delete(-1); }), "List index out of bounds (-1)");
  det.Clear();
  EXPECT_EQ(det.Count(), 0);
  EXPECT_EQ(Xml(inf), "<NFe xmlns=\"urn:teste\"><infNFe><ide/><total><vNF>10.00</vNF></total>"
                      "</infNFe></NFe>");
}

TEST(XmlNode, AListViewSeesChangesMadeThroughOtherViews) {
  IXMLInfNFe inf = Newnfe().infNFe();
  IXMLDetList det = inf.det();
  for (const char *n : {"1", "2", "3"})
    det.Add().SetnItem(n);
  EXPECT_EQ(det[1].nItem(), "2");     // walking in order remembers the last item found...
  inf.det().Insert(0).SetnItem("0");  // ...until the document changes
  EXPECT_EQ(det[1].nItem(), "1");
  EXPECT_EQ(det[2].nItem(), "2");
  inf.det().Delete(0);
  EXPECT_EQ(det[2].nItem(), "3");
  det.Add().SetnItem("4");  // appending last moves no item
  det[1].prod().SetcProd("B");
  EXPECT_EQ(det[2].nItem(), "3");
  EXPECT_EQ(det[3].nItem(), "4");
  EXPECT_EQ(ErrorOf([&] { det[4]; }), "List index out of bounds (4)");
}

TEST(XmlNode, TextListsAndListsBoundToTheirOwnElement) {
  IXMLInfNFe inf = Newnfe().infNFe();
  IXMLNVEList nve = inf.det().Add().prod().NVE();
  nve.Add("B");
  nve.Insert(0, "A");
  EXPECT_EQ(nve.Count(), 2);
  EXPECT_EQ(nve[0] + nve[1], "AB");

  IXMLGPagAntecipado antecipado = inf.ide().gPagAntecipado();
  antecipado.Add("chave1");
  antecipado.Add("chave2");
  EXPECT_EQ(antecipado.Items(1), "chave2");

  IXMLTransformsType_ds transforms =
      Newnfe().Signature().SignedInfo().Reference().Transforms();
  IXMLTransformType_ds t = transforms.Add();
  t.SetAlgorithm("urn:enveloped");
  t.Add("xpath");
  EXPECT_EQ(transforms.Count(), 1);
  EXPECT_EQ(transforms[0].Items(0), "xpath");
  EXPECT_EQ(Xml(t), "<NFe xmlns=\"urn:teste\"><Signature xmlns=\"http://www.w3.org/2000/09/"
                    "xmldsig#\"><SignedInfo><Reference><Transforms><Transform Algorithm=\"urn:"
                    "enveloped\"><XPath>xpath</XPath></Transform></Transforms></Reference>"
                    "</SignedInfo></Signature></NFe>");
  EXPECT_EQ(Xml(antecipado), "<NFe xmlns=\"urn:teste\"><infNFe><det><prod><NVE>A</NVE>"
                             "<NVE>B</NVE></prod></det><ide><gPagAntecipado><refNFe>chave1"
                             "</refNFe><refNFe>chave2</refNFe></gPagAntecipado></ide>"
                             "</infNFe></NFe>");
}

TEST(XmlNode, TextIsOneTextOrCdataNodeAndNothingElse) {
  auto doc = LoadXMLText(
      "<NFe xmlns=\"urn:teste\"><infNFe><ide><cUF>3<b/>5</cUF><natOp><![CDATA[a<b]]></natOp>"
      "</ide><emit><xNome/></emit></infNFe></NFe>");
  IXMLInfNFe inf = Getnfe(doc).infNFe();
  EXPECT_EQ(inf.ide().natOp(), "a<b");
  inf.ide().SetnatOp("c&d");
  EXPECT_EQ(inf.ide().natOp(), "c&d");
  EXPECT_EQ(inf.emit().xNome(), "");

  const QString before = Xml(inf);
  const QString markup = "Element \"cUF\" does not contain a single text node";
  EXPECT_EQ(ErrorOf([&] { inf.ide().cUF(); }), markup);
  EXPECT_EQ(ErrorOf([&] { inf.ide().SetcUF("35"); }), markup);
  EXPECT_EQ(Xml(inf), before);
}

// Character data in pieces, as emitters write it (text beside a CDATA section, a comment between
// words), is the element's text joined, comments left out; failing there made a valid document
// unreadable. Writing replaces the pieces with the one text.
TEST(XmlNode, TextInPiecesIsJoined) {
  auto doc = LoadXMLText(
      "<NFe xmlns=\"urn:teste\"><infNFe><ide><natOp>VENDA <![CDATA[A & B <C>]]> FIM</natOp></ide>"
      "<emit><CNPJ><!-- x -->1<!-- y -->2</CNPJ><xNome><?pi x?>NOME<![CDATA[]]></xNome></emit></infNFe></NFe>");
  IXMLInfNFe inf = Getnfe(doc).infNFe();
  EXPECT_EQ(inf.ide().natOp(), "VENDA A & B <C> FIM");
  EXPECT_EQ(inf.emit().CNPJ(), "12");
  EXPECT_EQ(inf.emit().xNome(), "NOME");
  inf.emit().SetCNPJ("34");
  EXPECT_EQ(inf.emit().CNPJ(), "34");
  EXPECT_TRUE(Xml(inf).contains("<CNPJ>34</CNPJ>")) << Xml(inf).toStdString();
}

TEST(XmlNode, AttributesInAnyNamespaceAndCreatedEmpty) {
  auto doc = LoadXMLText("<NFe xmlns=\"urn:teste\" xmlns:a=\"urn:a\"><infNFe a:Id=\"NFe1\">"
                         "<det/></infNFe></NFe>");
  IXMLInfNFe inf = Getnfe(doc).infNFe();
  EXPECT_EQ(inf.Id(), "NFe1");
  inf.SetId("NFe2");
  EXPECT_EQ(inf.Id(), "NFe2");
  EXPECT_EQ(inf.det()[0].nItem(), "");
  EXPECT_EQ(Xml(inf), "<NFe xmlns=\"urn:teste\" xmlns:a=\"urn:a\"><infNFe a:Id=\"NFe2\">"
                      "<det nItem=\"\"/></infNFe></NFe>");
}

TEST(XmlNode, NamespacesDecideWhatIsFound) {
  // A child in a foreign namespace is not the one asked for; names are case-sensitive; the
  // namespace is compared without regard to case.
  auto doc = LoadXMLText("<NFe xmlns=\"urn:teste\"><infNFe><ide xmlns=\"urn:outro\"><cUF>1</cUF>"
                         "</ide><EMIT/><emit xmlns=\"URN:TESTE\"><CNPJ>9</CNPJ></emit></infNFe>"
                         "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>"
                         "c2ln</SignatureValue></Signature></NFe>");
  IXMLTNFe nfe = Getnfe(doc);
  EXPECT_EQ(nfe.infNFe().ide().cUF(), "");
  EXPECT_EQ(nfe.infNFe().emit().CNPJ(), "9");
  EXPECT_EQ(nfe.Signature().SignatureValue(), "c2ln");
  EXPECT_EQ(Xml(nfe), "<NFe xmlns=\"urn:teste\"><infNFe><ide xmlns=\"urn:outro\"><cUF>1</cUF>"
                      "</ide><EMIT/><emit xmlns=\"URN:TESTE\"><CNPJ>9</CNPJ></emit>"
                      "<ide><cUF></cUF></ide></infNFe><Signature xmlns=\"http://www.w3.org/2000/"
                      "09/xmldsig#\"><SignatureValue>c2ln</SignatureValue></Signature></NFe>");
}

TEST(XmlNode, AParentWithoutNamespaceFindsOnlyChildrenWithoutOne) {
  // A group reached without a namespace (a document of another issuer, a copied subtree) looks
  // its children up in no namespace as well: a child of another namespace placed first is not
  // it, in either layout's frame.
  const char *text = "<raiz><infNFe><ide xmlns=\"urn:outro\"><cUF>1</cUF></ide><ide><cUF>2</cUF></ide>"
                     "<det xmlns=\"urn:outro\"/><det nItem=\"1\"/></infNFe></raiz>";
  auto doc = LoadXMLText(text);
  IXMLInfNFe inf(doc, Elemento(xmlDocGetRootElement(doc->Raw()), "infNFe"));
  EXPECT_EQ(inf.ide().cUF(), "2");
  EXPECT_EQ(inf.det().Count(), 1);
  EXPECT_EQ(inf.det()[0].nItem(), "1");
  auto antigo = LoadXMLText(text);
  teste310::IXMLInfNFe old(antigo, Elemento(xmlDocGetRootElement(antigo->Raw()), "infNFe"));
  EXPECT_EQ(old.ide().cUF(), "2");
  EXPECT_EQ(old.det().Count(), 1);
  // Absent there, it is made without a namespace too, and found again.
  auto vazio = LoadXMLText("<raiz><infNFe><emit xmlns=\"urn:outro\"><CNPJ>1</CNPJ></emit></infNFe></raiz>");
  IXMLInfNFe semEmit(vazio, Elemento(xmlDocGetRootElement(vazio->Raw()), "infNFe"));
  semEmit.emit().SetCNPJ("9");
  EXPECT_EQ(semEmit.emit().CNPJ(), "9");
  EXPECT_EQ(Xml(semEmit), "<raiz><infNFe><emit xmlns=\"urn:outro\"><CNPJ>1</CNPJ></emit><emit><CNPJ>9</CNPJ>"
                          "</emit></infNFe></raiz>");
}

TEST(XmlNode, PrefixedParentsAndListItemsPerLayout) {
  const QString text = "<n:NFe xmlns:n=\"urn:teste\"><n:infNFe><n:ide><n:cUF>35</n:cUF></n:ide>"
                       "</n:infNFe></n:NFe>";
  IXMLInfNFe inf = Getnfe(LoadXMLText(text)).infNFe();
  EXPECT_EQ(inf.ide().cUF(), "35");
  EXPECT_EQ(inf.ChildNode("n:ide").LocalName(), "ide");  // the qualified name finds it too
  inf.emit();
  inf.det().Add();
  EXPECT_EQ(Xml(inf), "<n:NFe xmlns:n=\"urn:teste\"><n:infNFe><n:ide><n:cUF>35</n:cUF></n:ide>"
                      "<n:emit/><n:det/></n:infNFe></n:NFe>");

  teste310::IXMLInfNFe old = teste310::Getnfe(LoadXMLText(text)).infNFe();
  old.ide();
  old.det().Add();
  EXPECT_EQ(Xml(old), "<n:NFe xmlns:n=\"urn:teste\"><n:infNFe><n:ide><n:cUF>35</n:cUF></n:ide>"
                      "<det xmlns=\"urn:teste\"/></n:infNFe></n:NFe>");
  EXPECT_EQ(old.det().Count(), 1);
}

TEST(XmlNode, RootsAreBoundOnceAndChecked) {
  IXMLTNfeProc proc = NewnfeProc();
  proc.Setversao("4.00");
  EXPECT_EQ(GetnfeProc(proc.OwnerDocument()).Element(), proc.Element());  // never a second root
  EXPECT_EQ(proc.OwnerDocument()->XML(),
            "<?xml version=\"1.0\"?>\n<nfeProc xmlns=\"urn:teste\" versao=\"4.00\"/>\n");

  auto nfe = LoadXMLText("<NFe xmlns=\"urn:teste\"/>");
  EXPECT_EQ(ErrorOf([&] { GetnfeProc(nfe); }), "Interface not supported");
  auto foreign = LoadXMLText("<nfeProc xmlns=\"urn:outro\"/>");
  EXPECT_EQ(ErrorOf([&] { GetnfeProc(foreign); }), "Interface not supported");
  EXPECT_NO_THROW(GetnfeProc(LoadXMLText("<p:nfeProc xmlns:p=\"URN:Teste\"/>")));
}

TEST(XmlNode, SubtreeTextKeepsTheNamespacesInScope) {
  auto doc = LoadXMLText("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"urn:teste\" "
                         "xmlns:x=\"urn:x\" versao=\"4.00\"><NFe><infNFe Id=\"NFe1\"/></NFe>"
                         "<protNFe><cStat>100</cStat></protNFe></nfeProc>");
  IXMLTNfeProc proc = GetnfeProc(doc);
  EXPECT_EQ(proc.NFe().XML(),
            "<NFe xmlns=\"urn:teste\" xmlns:x=\"urn:x\"><infNFe Id=\"NFe1\"/></NFe>");
  EXPECT_EQ(proc.protNFe().cStat(), "100");
}

TEST(XmlNode, SubtreeTextIsWhatADocumentOfItsOwnWouldHold) {
  // The namespaces taken from outside are declared on the subtree's element in the order its
  // elements first use them, then the others in scope; attribute values escape as in a new
  // document, whatever encoding the text declared; the tree is left as it was.
  const struct {
    const char *texto, *elemento, *esperado;
  } casos[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"urn:teste\" xmlns:x=\"urn:x\">"
       "<x:NFe><infNFe Id=\"ção\"><x:det xmlns:x=\"urn:y\"><prod/></x:det></infNFe></x:NFe></nfeProc>",
       "NFe",
       "<x:NFe xmlns:x=\"urn:x\" xmlns=\"urn:teste\"><infNFe Id=\"&#xE7;&#xE3;o\"><x:det xmlns:x=\"urn:y\">"
       "<prod/></x:det></infNFe></x:NFe>"},
      {"<a:NFe xmlns:a=\"urn:a\" xmlns:b=\"urn:b\" xmlns=\"urn:c\"><b:infNFe><a:ide/><c/></b:infNFe></a:NFe>",
       "infNFe", "<b:infNFe xmlns:b=\"urn:b\" xmlns:a=\"urn:a\" xmlns=\"urn:c\"><a:ide/><c/></b:infNFe>"},
      {"<NFe xmlns=\"urn:teste\" xmlns:a=\"urn:a\"><infNFe xml:lang=\"pt\"><ide xmlns=\"urn:outro\">"
       "<cUF>35</cUF></ide></infNFe></NFe>",
       "cUF", "<cUF xmlns=\"urn:outro\" xmlns:a=\"urn:a\">35</cUF>"},
      // An attribute in a namespace from outside.
      {"<NFe xmlns=\"urn:teste\" xmlns:a=\"urn:a\"><infNFe xml:lang=\"pt\" a:Id=\"1\"><ide/></infNFe></NFe>",
       "infNFe", "<infNFe xmlns=\"urn:teste\" xmlns:a=\"urn:a\" xml:lang=\"pt\" a:Id=\"1\"><ide/></infNFe>"},
      // One deep inside, met after other items were written; text, comments and empty elements
      // among them.
      {"<NFe xmlns=\"urn:teste\" xmlns:a=\"urn:a\"><infNFe>x &amp; y<ide><cUF>35</cUF></ide><!-- c -->"
       "<det/><det><prod a:Id=\"1\"/></det></infNFe></NFe>",
       "NFe",
       "<NFe xmlns=\"urn:teste\" xmlns:a=\"urn:a\"><infNFe>x &amp; y<ide><cUF>35</cUF></ide><!-- c -->"
       "<det/><det><prod a:Id=\"1\"/></det></infNFe></NFe>"},
      {"<p:nfeProc xmlns:p=\"urn:teste\"><p:NFe><p:infNFe Id=\"1\">t<p:det/>u</p:infNFe><q:Signature "
       "xmlns:q=\"urn:q\"><q:SignedInfo/></q:Signature></p:NFe></p:nfeProc>",
       "NFe",
       "<p:NFe xmlns:p=\"urn:teste\"><p:infNFe Id=\"1\">t<p:det/>u</p:infNFe><q:Signature "
       "xmlns:q=\"urn:q\"><q:SignedInfo/></q:Signature></p:NFe>"},
  };
  for (const auto &c : casos) {
    auto doc = LoadXMLText(QString::fromUtf8(c.texto));
    const QByteArray antes = doc->Serialize();
    const fiscal::xml::Node no(doc, Elemento(xmlDocGetRootElement(doc->Raw()), c.elemento));
    EXPECT_EQ(no.XML(), QString::fromUtf8(c.esperado)) << c.texto;
    EXPECT_EQ(doc->Serialize(), antes) << c.texto;
  }
}

// An invoice as the bindings write it: three items whose codes need escaping, ending in fim.
static IXMLTNfeProc NotaDeTresItens(const QString &fim) {
  IXMLTNfeProc proc = NewnfeProc();
  IXMLInfNFe inf = proc.NFe().infNFe();
  inf.SetId("NFe1");
  inf.ide().SetcUF("35");
  for (int i = 1; i <= 3; ++i) {
    IXMLDet det = inf.det().Add();
    det.SetnItem(QString::number(i));
    det.prod().SetcProd(QStringLiteral("Peça <%1> & \"x\"").arg(i) + fim);
  }
  return proc;
}

TEST(XmlNode, TakenSubtreeTextIsTheSameAndGoesWithTheTree) {
  // An invoice as the bindings write it, taken from its nfeProc: the text XML() gives, the
  // items freed behind it; the element and its infNFe stay.
  IXMLTNfeProc proc = NotaDeTresItens(QString());
  IXMLInfNFe inf = proc.NFe().infNFe();
  const QString texto = proc.NFe().XML();
  EXPECT_EQ(proc.NFe().TakeXML(), texto);
  EXPECT_EQ(proc.NFe().XML(), "<NFe xmlns=\"urn:teste\"><infNFe Id=\"NFe1\"/></NFe>");

  // A tree the bindings would not build: written by a copy while nothing is freed yet, an error
  // once something is.
  auto doc = LoadXMLText("<NFe xmlns=\"urn:teste\" xmlns:a=\"urn:a\" a:x=\"1\"><infNFe><ide/></infNFe></NFe>");
  const fiscal::xml::Node nfe(doc, xmlDocGetRootElement(doc->Raw()));
  EXPECT_EQ(nfe.TakeXML(), nfe.XML());
  doc = LoadXMLText("<NFe xmlns=\"urn:teste\" xmlns:a=\"urn:a\"><infNFe><ide/><emit a:x=\"1\"/></infNFe></NFe>");
  EXPECT_EQ(ErrorOf([&] { fiscal::xml::Node(doc, xmlDocGetRootElement(doc->Raw())).TakeXML(); }),
            "O elemento \"NFe\" não pode ser escrito por partes.");
}

TEST(XmlNode, ElementsWrittenAheadTakeTheirPlaceInTheLaterDump) {
  // Items written ahead for their NFe, their content freed: every dump of the NFe or of an
  // element above it gives the text it gave with the whole tree.
  IXMLTNfeProc proc = NotaDeTresItens(QStringLiteral(" ’"));
  IXMLInfNFe inf = proc.NFe().infNFe();
  const QString texto = proc.NFe().XML(), todo = proc.XML();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(inf.det()[i].TakeXMLAhead(proc.NFe()));
    EXPECT_EQ(inf.det()[i].Element()->children, nullptr);
  }
  EXPECT_FALSE(inf.det()[0].TakeXMLAhead(proc.NFe()));  // nothing left to write
  EXPECT_EQ(proc.XML(), todo);
  EXPECT_EQ(proc.NFe().XML(), texto);
  // Only such a dump has the texts: not the document's, not one of an element under the NFe.
  EXPECT_TRUE(ErrorOf([&] { proc.OwnerDocument()->Serialize(); }).contains("à parte"));
  EXPECT_TRUE(ErrorOf([&] { inf.XML(); }).contains("infNFe"));
  EXPECT_TRUE(ErrorOf([&] { inf.det()[1].XML(); }).contains("já foi escrito"));
  EXPECT_EQ(proc.NFe().TakeXML(), texto);
  EXPECT_EQ(proc.XML(), "<nfeProc xmlns=\"urn:teste\"><NFe><infNFe Id=\"NFe1\"/></NFe></nfeProc>");

  // Where the text cannot be known before the dump, nothing is done and the dump writes the
  // element as usual: a namespace declared above the element the dump is for (which that dump
  // lends to its start tag), an attribute in a namespace, an element not under the one given.
  auto doc = LoadXMLText(
      "<p:nfeProc xmlns:p=\"urn:teste\" xmlns:q=\"urn:q\"><p:NFe><p:infNFe><p:det><q:x>1</q:x></p:det>"
      "<p:det><p:prod>2</p:prod></p:det></p:infNFe></p:NFe></p:nfeProc>");
  const fiscal::xml::Node raiz(doc, xmlDocGetRootElement(doc->Raw()));
  const fiscal::xml::Node nfe = raiz.ChildNode("NFe");
  xmlNode *primeiro = nfe.ChildNode("infNFe").Element()->children;
  const fiscal::xml::Node det0(doc, primeiro), det1(doc, primeiro->next);
  const QString raizAntes = raiz.XML();
  EXPECT_FALSE(det0.TakeXMLAhead(nfe));
  EXPECT_FALSE(det1.TakeXMLAhead(det0));
  EXPECT_EQ(doc->Serialize().count("<q:x>1</q:x>"), 1);
  // For the nfeProc the namespace is inside.
  EXPECT_TRUE(det0.TakeXMLAhead(raiz));
  EXPECT_TRUE(det1.TakeXMLAhead(raiz));
  EXPECT_EQ(raiz.XML(), raizAntes);
  EXPECT_TRUE(ErrorOf([&] { nfe.XML(); }).contains("NFe"));
  EXPECT_EQ(raiz.TakeXML(), raizAntes);
  doc = LoadXMLText("<NFe xmlns=\"urn:teste\" xmlns:q=\"urn:q\"><infNFe><det q:a=\"1\"><prod/></det></infNFe></NFe>");
  const fiscal::xml::Node nfe2(doc, xmlDocGetRootElement(doc->Raw()));
  EXPECT_FALSE(fiscal::xml::Node(doc, nfe2.Element()->children->children).TakeXMLAhead(nfe2));
  EXPECT_EQ(nfe2.XML(), "<NFe xmlns=\"urn:teste\" xmlns:q=\"urn:q\"><infNFe><det q:a=\"1\"><prod/></det></infNFe></NFe>");
}

TEST(XmlNode, WithoutAutomaticCreationAbsentNodesAreNotFound) {
  auto doc = LoadXMLText("<NFe xmlns=\"urn:teste\"><infNFe><ide/></infNFe></NFe>");
  doc->AutoCreate = false;
  IXMLInfNFe inf = Getnfe(doc).infNFe();
  EXPECT_NO_THROW(inf.ide());
  EXPECT_EQ(ErrorOf([&] { inf.emit(); }), "Nó \"emit\" não encontrado em \"infNFe\".");
  EXPECT_EQ(ErrorOf([&] { inf.Id(); }), "Atributo \"Id\" não encontrado em \"infNFe\".");
}

TEST(XmlNode, ADocumentOnlyReadReadsAbsentNodesAsEmpty) {
  const QString texto =
      "<NFe xmlns=\"urn:teste\"><infNFe Id=\"N1\"><ide><cUF>35</cUF><natOp/></ide>"
      "<det nItem=\"1\"><prod><cProd>A</cProd></prod></det><det nItem=\"2\"/></infNFe></NFe>";
  auto doc = fiscal::xml::LoadXMLTextToRead(texto);
  ASSERT_TRUE(doc->AbsentReadsEmpty);
  const IXMLInfNFe inf = Getnfe(doc).infNFe();
  EXPECT_EQ(inf.Id(), "N1");
  EXPECT_EQ(inf.ide().cUF(), "35");
  EXPECT_EQ(inf.ide().natOp(), "");
  // Absent at every depth: groups, their texts and lists, and attributes.
  EXPECT_EQ(inf.emit().xNome(), "");
  EXPECT_EQ(inf.ide().gPagAntecipado().Count(), 0);
  EXPECT_EQ(inf.entrega().xLgr(), "");
  EXPECT_EQ(inf.autXML().Count(), 0);
  EXPECT_EQ(inf.ide().AttributeText("versao"), "");
  const IXMLDetList det = inf.det();
  ASSERT_EQ(det.Count(), 2);
  EXPECT_EQ(det[0].prod().cProd(), "A");
  EXPECT_EQ(det[1].prod().cProd(), "");
  EXPECT_EQ(det[1].prod().NVE().Count(), 0);
  EXPECT_EQ(Xml(inf), texto);  // nothing was added
  // Writing still needs an element.
  EXPECT_TRUE(ErrorOf([&] { inf.emit().SetxNome("X"); }).contains("vazio"));
}

TEST(XmlNode, AHeldNodeKeepsItsDocumentAlive) {
  IXMLIde ide = Newnfe().infNFe().ide();  // every other reference is gone here
  ide.SetcUF("41");
  EXPECT_EQ(ide.cUF(), "41");
  EXPECT_EQ(ide.XML(), "<ide xmlns=\"urn:teste\"><cUF>41</cUF></ide>");
  EXPECT_TRUE(ErrorOf([] { IXMLIde().cUF(); }).contains("vazio"));
}

// The tree of a text of tiny elements grows some forty times its size: the loader counts the
// markup first and refuses a text past the bound before anything is built, whichever loader
// the text comes through.
TEST(XmlNode, MarkupPastTheBoundIsRefusedBeforeTheTreeIsBuilt) {
  // With the root's two tags: one mark past the bound.
  const qsizetype elementos = XmlExterno::kMaximoMarcacoes - 1;
  QString texto;
  texto.reserve(4 * elementos + 16);
  texto += QStringLiteral("<r>");
  for (qsizetype i = 0; i < elementos; ++i) texto += QStringLiteral("<a/>");
  texto += QStringLiteral("</r>");
  for (const auto &carrega : {&fiscal::xml::LoadXMLText, &fiscal::xml::LoadXMLTextToRead}) {
    try {
      carrega(texto);
      ADD_FAILURE() << "a text past the bound was loaded";
    } catch (const runtime::Exception &e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Documento XML com marcações demais"))) << e.what();
    }
  }
  texto.remove(3, 4);  // at the bound: loaded
  EXPECT_NO_THROW(fiscal::xml::LoadXMLBytes(texto.toUtf8()));
  texto.replace(3, 4, QStringLiteral("<a b=\"\"/>"));  // an "=" counts as much
  EXPECT_THROW(fiscal::xml::LoadXMLBytes(texto.toUtf8()), runtime::Exception);
}

TEST(XmlNode, IndentationGoesWhereElementsStandAndBlanksAloneStayAValue) {
  const QString texto = QStringLiteral(
      "<NFe xmlns=\"urn:teste\">\n  <infNFe>\n    <ide>\n      <cUF>35</cUF>\n      <natOp>  </natOp>\n"
      "    </ide>\n    <!-- c -->\n    <emit><xNome> <b/> x </xNome></emit>\n  <?p x?>\n  </infNFe>\n</NFe>\n");
  for (const auto &carrega : {&fiscal::xml::LoadXMLText, &fiscal::xml::LoadXMLTextToRead})
    EXPECT_EQ(Xml(Getnfe(carrega(texto))),
              "<NFe xmlns=\"urn:teste\"><infNFe><ide><cUF>35</cUF><natOp>  </natOp></ide><!-- c -->"
              "<emit><xNome><b/> x </xNome></emit><?p x?></infNFe></NFe>");
}

// A reader may take an element away as it closes; text on both sides of it is still the text the
// document holds (the parser joins the text after it to what is now the last child).
TEST(XmlNode, AnElementTakenAsItClosesLeavesTheTextAroundIt) {
  const auto tira = [](xmlNode *elemento, void *) {
    if (xmlStrEqual(elemento->name, BAD_CAST "b")) {
      xmlUnlinkNode(elemento);
      xmlFreeNode(elemento);
    }
  };
  for (const QString &texto : {QStringLiteral("<a><c>um texto bem mais longo</c>x<b>1234567890123456789</b>y<b>z</b>w</a>"),
                               QStringLiteral("<a>x<b/>y<b><c>1234567890123456789</c></b>y</a>")}) {
    SCOPED_TRACE(texto.toStdString());
    const QByteArray lido = fiscal::xml::LoadXMLTextToRead(texto, tira, nullptr)->Serialize();
    QString esperado = texto;
    esperado.remove(QRegularExpression(QStringLiteral("<b>.*?</b>|<b/>")));
    EXPECT_TRUE(lido.contains(esperado.toUtf8())) << lido.toStdString();
  }
}

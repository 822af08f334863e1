// The CT-e 3.00 binding over a distributed cteProc: every group of a full document is reached in
// its type under the schema's own element names, the declaration agrees with that document, the
// root binds only cteProc of the CT-e namespace, lists hold only their items, reading an absent
// group leaves it behind empty, and the signature and protocol come back as stored.
#include "fiscal/binding/XmlDocument.h"
#include "fiscal/binding/cte300/cte300.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/ErroDe.h"
#include "tests/fiscal/DespejaNota.h"
#include "tests/fiscal/ConfereEsquema.h"
#include "tests/fiscal/PacoteEsquemas.h"

#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <libxml/tree.h>

using namespace procCTe_v300;
using fiscal::xml::LoadXMLText;

namespace {

const char *const kCte = "http://www.portalfiscal.inf.br/cte";
const char *const kDs = "http://www.w3.org/2000/09/xmldsig#";

QString Normal() { return despejo::LeFixture(QStringLiteral("fixtures/cte/cteProc-normal.xml")); }

// infCte's children in a document of its own, for the cases a full CT-e does not show.
fiscal::xml::DocumentPtr InfCte(const QString &children) {
  return LoadXMLText(QStringLiteral("<cteProc xmlns=\"%1\" versao=\"3.00\"><CTe><infCte>%2</infCte>"
                                    "</CTe></cteProc>")
                         .arg(QLatin1String(kCte), children));
}

}  // namespace

TEST(Cte300, EveryGroupOfADistributedCteIsReachedUnderItsOwnName) {
  const QString texto = Normal();
  ASSERT_FALSE(texto.isEmpty());
  auto doc = LoadXMLText(texto);
  const QString antes = doc->XML();
  IXMLCteProc proc = GetcteProc(doc);
  EXPECT_EQ(proc.versao(), "3.00");
  EXPECT_EQ(proc.ipTransmissor(), "200.201.202.203");
  IXMLInfCte inf = proc.CTe().infCte();
  EXPECT_EQ(inf.Id(), "CTe35201112345678000195570010000001231000001236");

  // What the download reads, values as written (the UTC offset, the decimals).
  IXMLIde ide = inf.ide();
  EXPECT_EQ(ide.mod(), "57");
  EXPECT_EQ(ide.serie(), "1");
  EXPECT_EQ(ide.nCT(), "123");
  EXPECT_EQ(ide.dhEmi(), "2020-11-10T14:05:09-03:00");
  EXPECT_EQ(ide.toma3().toma(), "3");
  EXPECT_EQ(ide.xJust(), "FALHA NA COMUNICACAO COM A SEFAZ");
  EXPECT_EQ(inf.emit().CNPJ(), "12345678000195");
  EXPECT_EQ(inf.emit().IE(), "111222333444");
  EXPECT_EQ(inf.emit().xNome(), "TRANSPORTES EXEMPLO LTDA");
  EXPECT_EQ(inf.rem().CNPJ(), "22333444000181");
  EXPECT_EQ(inf.exped().CPF(), "12345678909");
  EXPECT_EQ(inf.receb().CNPJ(), "33444555000172");
  EXPECT_EQ(inf.dest().CNPJ(), "44555666000163");
  EXPECT_EQ(inf.vPrest().vTPrest(), "1500.00");

  // The two address types: the issuer's ends with its phone, the others with the country.
  EXPECT_EQ(inf.emit().enderEmit().fone(), "1133334444");
  EXPECT_EQ(inf.emit().IEST(), "555666777");
  EXPECT_EQ(inf.rem().enderReme().xPais(), "BRASIL");
  EXPECT_EQ(inf.exped().enderExped().xLgr(), "RUA TRES");
  EXPECT_EQ(inf.receb().enderReceb().xMun(), "CURITIBA");
  EXPECT_EQ(inf.dest().enderDest().cPais(), "1058");
  EXPECT_EQ(inf.dest().ISUF(), "123456789");
  EXPECT_EQ(inf.rem().xFant(), "REME");
  EXPECT_EQ(inf.rem().email(), "rem@example.com");

  // Complement: the passages, the delivery and the observations in document order.
  IXMLCompl complemento = inf.compl_();
  EXPECT_EQ(complemento.fluxo().xRota(), "BR116");
  ASSERT_EQ(complemento.fluxo().pass().Count(), 2);
  EXPECT_EQ(complemento.fluxo().pass()[1].xPass(), "PR2");
  EXPECT_EQ(complemento.Entrega().comData().dProg(), "2020-11-12");
  EXPECT_EQ(complemento.Entrega().noInter().hFim(), "12:00:00");
  ASSERT_EQ(complemento.ObsCont().Count(), 3);
  ASSERT_EQ(complemento.ObsFisco().Count(), 1);
  QStringList obs;
  for (int i = 0; i < complemento.ObsCont().Count(); ++i)
    obs << complemento.ObsCont()[i].xCampo() + '=' + complemento.ObsCont()[i].xTexto();
  EXPECT_EQ(obs, QStringList({"PEDIDO=P-1", "ROTA=R-2", "LOTE=L-3"}));
  EXPECT_EQ(complemento.ObsFisco()[0].xTexto(), "ESPECIAL");

  // Values and taxes.
  ASSERT_EQ(inf.vPrest().Comp().Count(), 2);
  EXPECT_EQ(inf.vPrest().Comp()[0].xNome(), "FRETE PESO");
  EXPECT_EQ(inf.vPrest().Comp()[0].vComp(), "1200.00");
  EXPECT_EQ(inf.imp().ICMS().ICMS00().pICMS(), "12.00");
  EXPECT_EQ(inf.imp().vTotTrib(), "250.50");
  EXPECT_EQ(inf.imp().ICMSUFFim().vICMSUFFim(), "90.00");

  // Normal CT-e: cargo, documents with their units, prior documents, modal, vehicles, billing.
  IXMLInfCTeNorm norm = inf.infCTeNorm();
  ASSERT_EQ(norm.infCarga().infQ().Count(), 2);  // vCargaAverb after them is no item
  EXPECT_EQ(norm.infCarga().infQ()[1].qCarga(), "2600.0000");
  EXPECT_EQ(norm.infCarga().vCargaAverb(), "98000.00");
  IXMLInfDoc docs = norm.infDoc();
  EXPECT_EQ(docs.infNF().Count(), 0);
  ASSERT_EQ(docs.infNFe().Count(), 3);
  EXPECT_EQ(docs.infNFe()[2].chave(), "35201122333444000181550010000004581000004578");
  IXMLInfNFe nfe = docs.infNFe()[0];
  EXPECT_EQ(nfe.infUnidCarga().Count(), 0);
  ASSERT_EQ(nfe.infUnidTransp().Count(), 1);
  IXMLTUnidadeTransp transp = nfe.infUnidTransp()[0];
  EXPECT_EQ(transp.lacUnidTransp().Count(), 1);
  EXPECT_EQ(transp.lacUnidTransp()[0].nLacre(), "T-900");
  ASSERT_EQ(transp.infUnidCarga().Count(), 2);
  IXMLTUnidCarga carga = transp.infUnidCarga()[1];  // the class of a cargo unit anywhere
  ASSERT_EQ(carga.lacUnidCarga().Count(), 1);
  EXPECT_EQ(carga.lacUnidCarga()[0].nLacre(), "C-102");
  EXPECT_EQ(transp.qtdRat(), "2.00");

  IXMLDocAnt ant = norm.docAnt();
  ASSERT_EQ(ant.Count(), 2);
  EXPECT_EQ(ant[1].xNome(), "AUTONOMO");
  ASSERT_EQ(ant[0].idDocAnt().Count(), 1);  // each emiDocAnt holds only its own
  ASSERT_EQ(ant[1].idDocAnt().Count(), 1);
  IXMLIdDocAnt papel = ant[0].idDocAnt()[0];
  EXPECT_EQ(papel.idDocAntEle().Count(), 0);
  ASSERT_EQ(papel.idDocAntPap().Count(), 2);
  EXPECT_EQ(papel.idDocAntPap()[0].subser(), "2");
  EXPECT_EQ(papel.idDocAntPap()[1].nDoc(), "779");
  EXPECT_EQ(ant[1].idDocAnt()[0].idDocAntEle()[0].chCTe(),
            "33201155666777000154570010000000011000000019");

  EXPECT_EQ(norm.infModal().versaoModal(), "3.00");
  ASSERT_EQ(norm.veicNovos().Count(), 2);
  EXPECT_EQ(norm.veicNovos()[1].chassi(), "9BWZZZ377VT004252");
  EXPECT_EQ(norm.cobr().fat().vLiq(), "1500.00");
  ASSERT_EQ(norm.cobr().dup().Count(), 2);
  EXPECT_EQ(norm.cobr().dup()[1].dVenc(), "2021-01-10");
  EXPECT_EQ(norm.infCteSub().chCte(), "35201012345678000195570010000001001000001000");
  EXPECT_EQ(norm.infCteSub().tomaICMS().refNF().subserie(), "0");
  EXPECT_EQ(norm.infCteSub().indAlteraToma(), "1");
  EXPECT_EQ(norm.infGlobalizado().xObs(), "PROCEDIMENTO GLOBALIZADO DE TESTE");
  ASSERT_EQ(norm.infServVinc().Count(), 2);
  EXPECT_EQ(norm.infServVinc()[1].chCTeMultimodal(), "35201112345678000195570010000009981000009983");

  ASSERT_EQ(inf.autXML().Count(), 2);
  EXPECT_EQ(inf.autXML()[1].CPF(), "12345678909");
  EXPECT_EQ(inf.infEmpresaSoft().xContato(), "SUPORTE");

  // Protocol.
  IXMLInfProt prot = proc.protCTe().infProt();
  EXPECT_EQ(proc.protCTe().versao(), "3.00");
  EXPECT_EQ(prot.Id(), "CTe135200000012345");
  EXPECT_EQ(prot.chCTe(), "35201112345678000195570010000001231000001236");
  EXPECT_EQ(prot.cStat(), "100");
  EXPECT_EQ(prot.xMotivo(), "Autorizado o uso do CT-e");

  // No read above found its element missing: every one made nothing new.
  EXPECT_EQ(doc->XML(), antes);
}

namespace {

// The two groups the layout reads beyond the published 3.00 package (the issuer's software house
// and the partition's interstate share), and what the package's last revision added that the
// download never reads.
const std::vector<esquemas::Desvio> kDesvios = {
    {"IXMLCteProc", esquemas::Desvio::Ausente, "@dhConexao @nPortaCon",
     "the connection's time and port the authority added later"},
    {"IXMLEmit", esquemas::Desvio::Ausente, "CPF", "an issuer by CPF, added later"},
    {"IXMLInfCte", esquemas::Desvio::Ausente, "infRespTec infSolicNFF",
     "the technician and the request for a fiscal invoice, added later"},
    {"IXMLTCTe", esquemas::Desvio::Ausente, "infCTeSupl", "the QR code group, added later"},
    {"IXMLTProtCTe", esquemas::Desvio::Ausente, "infFisco", "the authority's message, added later"},
    {"IXMLInfCte", esquemas::Desvio::Extra, "infEmpresaSoft",
     "the software house's contact, read after the authorised readers"},
    {"IXMLICMSUFFim", esquemas::Desvio::Extra, "pICMSInterPart vFCPUFFim",
     "the interstate partition's share, after the interstate rate"},
};

// The document without what the stated differences add, for the schema's check.
QString SemOsAcrescimos(QString texto) {
  texto.remove(QRegularExpression(QStringLiteral("<pICMSInterPart>[^<]*</pICMSInterPart>")));
  texto.remove(QRegularExpression(QStringLiteral("<infEmpresaSoft>.*</infEmpresaSoft>"),
                                  QRegularExpression::DotMatchesEverythingOption));
  return texto;
}

}  // namespace

TEST(Cte300, DeclarationAgreesWithThePublishedSchema) {
  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("procCTe_v3.00.xsd"));
  const QStringList diferencas = esquemas::Confere(
      Layout(),
      {pasta + "/procCTe_v3.00.xsd", pasta + "/cteTiposBasico_v3.00.xsd", pasta + "/tiposGeralCTe_v3.00.xsd",
       pasta + "/xmldsig-core-schema_v1.01.xsd"},
      {{"cteProc", "cteProc"}}, kDesvios);
  EXPECT_TRUE(diferencas.isEmpty()) << diferencas.join("\n").toStdString();
}

TEST(Cte300, FixtureValidatesButForTheStatedDifferences) {
  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("procCTe_v3.00.xsd"));
  const QString xsd = pasta + "/procCTe_v3.00.xsd";
  EXPECT_EQ(esquemas::Valida(LoadXMLText(SemOsAcrescimos(Normal())), xsd), QStringList());
  // With them, the schema names those two and nothing else.
  const QStringList erros = esquemas::Valida(LoadXMLText(Normal()), xsd);
  ASSERT_EQ(erros.size(), 2) << erros.join('\n').toStdString();
  EXPECT_TRUE(erros[0].contains("pICMSInterPart")) << erros[0].toStdString();
  EXPECT_TRUE(erros[1].contains("infEmpresaSoft")) << erros[1].toStdString();
}

// The declaration read as data against the full document: every element and attribute there is
// declared in its parent's type, in the declared order, so none of them is left a plain node.
TEST(Cte300, DeclarationCoversTheDistributedDocumentInOrder) {
  const fiscal::xml::LayoutInfo &layout = Layout();
  auto tipo = [&](const char *nome) -> const fiscal::xml::TypeInfo * {
    for (int i = 0; i < layout.typeCount; ++i)
      if (qstrcmp(layout.types[i].name, nome) == 0)
        return &layout.types[i];
    return nullptr;
  };
  auto doc = LoadXMLText(Normal());
  QStringList faltas;
  int visitados = 0;
  std::function<void(xmlNode *, const fiscal::xml::TypeInfo *, const QString &)> confere =
      [&](xmlNode *el, const fiscal::xml::TypeInfo *t, const QString &caminho) {
        ++visitados;
        for (xmlAttr *a = el->properties; a; a = a->next) {
          bool achou = false;
          for (int i = 0; i < t->count; ++i)
            achou |= t->children[i].kind == '@' && qstrcmp(t->children[i].name, (const char *)a->name) == 0;
          if (!achou && !(a->ns == nullptr && qstrcmp((const char *)a->name, "xmlns") == 0))
            faltas << caminho + "/@" + (const char *)a->name;
        }
        int ultimo = -1;
        for (xmlNode *c = el->children; c; c = c->next) {
          if (c->type != XML_ELEMENT_NODE)
            continue;
          const QString aqui = caminho + '/' + (const char *)c->name;
          int achou = -1;
          for (int i = 0; i < t->count && achou < 0; ++i)
            if (t->children[i].kind != '@' && qstrcmp(t->children[i].name, (const char *)c->name) == 0)
              achou = i;
          // Only infModal's modal group is left to the caller as a plain node.
          if (achou < 0) {
            if (qstrcmp(t->name, "IXMLInfModal") != 0)
              faltas << aqui;
            continue;
          }
          const fiscal::xml::ChildInfo &ci = t->children[achou];
          const char *ns = ci.ns ? ci.ns : (const char *)el->ns->href;
          if (!c->ns || qstrcmp((const char *)c->ns->href, ns) != 0)
            faltas << aqui + " (namespace)";
          if (achou < ultimo)
            faltas << aqui + " (order)";
          ultimo = achou;
          if (ci.kind == 'n' || ci.kind == 'l' || ci.kind == 'I')
            confere(c, tipo(ci.type), aqui);
          else if (c->children && (c->children->next || c->children->type != XML_TEXT_NODE))
            faltas << aqui + " (not text)";
        }
      };
  xmlNode *raiz = xmlDocGetRootElement(doc->Raw());
  ASSERT_EQ(layout.rootCount, 1);
  confere(raiz, tipo(layout.roots[0].type), "cteProc");
  EXPECT_TRUE(faltas.isEmpty()) << faltas.join('\n').toStdString();
  EXPECT_GT(visitados, 60);
}

TEST(Cte300, RootBindsOnlyCteProcInTheCteNamespace) {
  for (const char *texto : {"<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"/>",
                            "<cteProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>",
                            "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>",
                            "<cteProc/>"}) {
    auto doc = LoadXMLText(texto);
    const QString antes = doc->XML();
    EXPECT_EQ(ErrorOf([&] { GetcteProc(doc); }), "Interface not supported") << texto;
    EXPECT_EQ(doc->XML(), antes) << texto;
  }

  // A new document gets its root; everything under it reads empty and lists count 0.
  auto doc = fiscal::xml::Document::New();
  IXMLCteProc proc = GetcteProc(doc);
  EXPECT_EQ(proc.NamespaceURI(), kCte);
  EXPECT_EQ(proc.versao(), "");
  EXPECT_EQ(proc.CTe().infCte().ide().nCT(), "");
  EXPECT_EQ(proc.CTe().infCte().autXML().Count(), 0);
  EXPECT_EQ(proc.CTe().infCte().compl_().ObsCont().Count(), 0);
  EXPECT_TRUE(GetcteProc(doc) == proc);  // bound again, not a second root
}

TEST(Cte300, ReadingAnAbsentGroupLeavesItEmptyInTheTree) {
  // ide holds toma3: asking for toma4 appends an empty one holding an empty CNPJ.
  auto doc = InfCte("<ide><nCT>7</nCT><toma3><toma>0</toma></toma3></ide>");
  IXMLInfCte inf = GetcteProc(doc).CTe().infCte();
  EXPECT_EQ(inf.ide().toma3().toma(), "0");
  EXPECT_EQ(inf.ide().toma4().CNPJ(), "");
  // infCte without vPrest: an empty vPrest with an empty vTPrest follows what was there.
  EXPECT_EQ(inf.vPrest().vTPrest(), "");
  EXPECT_EQ(inf.XML(), QStringLiteral("<infCte xmlns=\"%1\"><ide><nCT>7</nCT><toma3><toma>0</toma>"
                                      "</toma3><toma4><CNPJ></CNPJ></toma4></ide><vPrest><vTPrest>"
                                      "</vTPrest></vPrest></infCte>")
                           .arg(QLatin1String(kCte)));

  // The keys are spelled as the schema spells them per group: "chCTe" in infCteAnu is not its
  // key "chCte"; the first of two elements of one name is the one read; probing ICMS20 next to
  // ICMS00 adds a second, empty group; a cobr without fat or dup gets an empty fat.
  doc = InfCte("<imp><ICMS><ICMS00><CST>00</CST></ICMS00></ICMS></imp><infCTeNorm><cobr/>"
               "</infCTeNorm><infCteComp><chCTe>A</chCTe></infCteComp><infCteAnu><chCTe>B</chCTe>"
               "<dEmi>2020-01-02</dEmi><dEmi>2020-03-04</dEmi></infCteAnu>");
  inf = GetcteProc(doc).CTe().infCte();
  EXPECT_EQ(inf.infCteComp().chCTe(), "A");
  EXPECT_EQ(inf.infCteAnu().chCte(), "");
  EXPECT_EQ(inf.infCteAnu().dEmi(), "2020-01-02");
  EXPECT_EQ(inf.imp().ICMS().ICMS00().CST(), "00");
  EXPECT_EQ(inf.imp().ICMS().ICMS20().CST(), "");
  EXPECT_EQ(inf.infCTeNorm().cobr().dup().Count(), 0);
  EXPECT_EQ(inf.infCTeNorm().cobr().fat().nFat(), "");
  EXPECT_EQ(inf.XML(),
            QStringLiteral("<infCte xmlns=\"%1\"><imp><ICMS><ICMS00><CST>00</CST></ICMS00><ICMS20>"
                           "<CST></CST></ICMS20></ICMS></imp><infCTeNorm><cobr><fat><nFat></nFat>"
                           "</fat></cobr></infCTeNorm><infCteComp><chCTe>A</chCTe></infCteComp>"
                           "<infCteAnu><chCTe>B</chCTe><dEmi>2020-01-02</dEmi><dEmi>2020-03-04"
                           "</dEmi><chCte></chCte></infCteAnu></infCte>")
                .arg(QLatin1String(kCte)));

  // A value that holds elements is no text.
  doc = InfCte("<vPrest><vTPrest><x/></vTPrest></vPrest>");
  EXPECT_TRUE(ErrorOf([&] { GetcteProc(doc).CTe().infCte().vPrest().vTPrest(); }).contains("vTPrest"));
}

TEST(Cte300, ListsAndCollectionsAddInsertAndRefuseIndexesOutside) {
  auto doc = LoadXMLText(Normal());
  IXMLInfCte inf = GetcteProc(doc).CTe().infCte();
  EXPECT_EQ(ErrorOf([&] { inf.compl_().ObsCont()[3]; }), "List index out of bounds (3)");
  EXPECT_EQ(ErrorOf([&] { inf.infCTeNorm().infCarga().infQ()[2]; }), "List index out of bounds (2)");
  EXPECT_EQ(ErrorOf([&] { inf.infCTeNorm().docAnt()[-1]; }), "List index out of bounds (-1)");

  // A new item goes after the last of its kind's siblings or at the index asked, in the
  // document's prefix-free CT-e namespace.
  auto novo = fiscal::xml::Document::New();
  IXMLInfCTeNorm norm = GetcteProc(novo).CTe().infCte().infCTeNorm();
  norm.docAnt().Add().SetxNome("B");
  norm.docAnt().Insert(0).SetxNome("A");
  norm.infServVinc().Add().SetchCTeMultimodal("K");
  IXMLTUnidadeTransp t = norm.infDoc().infNF().Add().infUnidTransp().Add();
  t.infUnidCarga().Add().lacUnidCarga().Add().SetnLacre("L1");
  EXPECT_EQ(norm.docAnt().Count(), 2);
  EXPECT_EQ(norm.docAnt()[0].xNome(), "A");
  EXPECT_EQ(norm.XML(),
            QStringLiteral("<infCTeNorm xmlns=\"%1\"><docAnt><emiDocAnt><xNome>A</xNome></emiDocAnt>"
                           "<emiDocAnt><xNome>B</xNome></emiDocAnt></docAnt><infServVinc>"
                           "<infCTeMultimodal><chCTeMultimodal>K</chCTeMultimodal></infCTeMultimodal>"
                           "</infServVinc><infDoc><infNF><infUnidTransp><infUnidCarga><lacUnidCarga>"
                           "<nLacre>L1</nLacre></lacUnidCarga></infUnidCarga></infUnidTransp></infNF>"
                           "</infDoc></infCTeNorm>")
                .arg(QLatin1String(kCte)));

  // Under a prefixed parent, new children and list items take its prefix.
  doc = LoadXMLText(QStringLiteral("<c:cteProc xmlns:c=\"%1\"><c:CTe><c:infCte/></c:CTe></c:cteProc>")
                        .arg(QLatin1String(kCte)));
  inf = GetcteProc(doc).CTe().infCte();
  inf.autXML().Add().SetCNPJ("1");
  inf.ide().SetnCT("2");
  EXPECT_EQ(inf.XML(), QStringLiteral("<c:infCte xmlns:c=\"%1\"><c:autXML><c:CNPJ>1</c:CNPJ></c:autXML>"
                                      "<c:ide><c:nCT>2</c:nCT></c:ide></c:infCte>")
                           .arg(QLatin1String(kCte)));
}

TEST(Cte300, SignatureIsReachedInTheSignatureNamespaceAndKeptAsStored) {
  auto doc = LoadXMLText(Normal());
  const QString antes = doc->XML();
  IXMLCteProc proc = GetcteProc(doc);
  IXMLSignatureType_ds sig = proc.CTe().Signature();
  EXPECT_EQ(sig.NamespaceURI(), kDs);
  IXMLReferenceType_ds ref = sig.SignedInfo().Reference();
  EXPECT_EQ(sig.SignedInfo().SignatureMethod().Algorithm(), "http://www.w3.org/2000/09/xmldsig#rsa-sha1");
  EXPECT_EQ(ref.URI(), "#CTe35201112345678000195570010000001231000001236");
  ASSERT_EQ(ref.Transforms().Count(), 2);
  EXPECT_EQ(ref.Transforms()[0].Algorithm(), "http://www.w3.org/2000/09/xmldsig#enveloped-signature");
  EXPECT_EQ(ref.DigestValue(), "q2ZpWm9mRGlnZXN0VmFsb3I9");
  EXPECT_EQ(sig.SignatureValue().Text(), "U2lnbmF0dXJlK1ZhbG9yLz0=");
  EXPECT_EQ(sig.KeyInfo().X509Data().X509Certificate(), "Y2VydGlmaWNhZG8rZGUvdGVzdGU=");
  EXPECT_EQ(ref.Transforms()[1].Count(), 0);  // no XPath items
  EXPECT_EQ(doc->XML(), antes);

  // The protocol carries no signature here: asking for one appends an empty one, in the
  // signature's namespace, distinct from the CT-e's.
  IXMLSignatureType_ds protSig = proc.protCTe().Signature();
  EXPECT_EQ(protSig.NamespaceURI(), kDs);
  EXPECT_FALSE(protSig == sig);
  EXPECT_TRUE(proc.protCTe().XML().endsWith(
      QStringLiteral("</infProt><Signature xmlns=\"%1\"/></protCTe>").arg(QLatin1String(kDs))));

  // A Transform's XPath items are plain text elements.
  IXMLTransformType_ds tr = protSig.SignedInfo().Reference().Transforms().Add();
  tr.SetAlgorithm("http://www.w3.org/TR/1999/REC-xpath-19991116");
  tr.Add("not(ancestor-or-self::Signature)");
  tr.Insert(0, "first");
  EXPECT_EQ(tr.Count(), 2);
  EXPECT_EQ(tr[0], "first");
  EXPECT_EQ(tr.Algorithm(), "http://www.w3.org/TR/1999/REC-xpath-19991116");
  EXPECT_EQ(tr.XML(), QStringLiteral("<Transform xmlns=\"%1\" Algorithm=\"http://www.w3.org/TR/1999/"
                                     "REC-xpath-19991116\"><XPath>first</XPath><XPath>not(ancestor-or-"
                                     "self::Signature)</XPath></Transform>")
                          .arg(QLatin1String(kDs)));
}

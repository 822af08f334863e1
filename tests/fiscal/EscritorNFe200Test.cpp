// The layout 2.00 writer: the NFe element of the base invoice written as 2.00, its header,
// parties, closing groups and items, checked against the layout's own rules and, signed, against
// the published 2.00 schema (PL_006v), and read back through the 2.00 binding.
#include <gtest/gtest.h>

#include <map>

#include "fiscal/binding/nfe200/nfe200.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/EscritaNFe400.h"

using namespace escrita400;
using runtime::EncodeDate;
using runtime::EncodeDateTime;

namespace {

// The shared base invoice in layout 2.00: codes without GTIN are empty there.
std::unique_ptr<TNotaFiscalEletronica> Nota200() {
  // The base invoice comes from the shared 4.00 helpers and is turned into a 2.00 one by the two
  // changes below; a case that adds an item with NovoItem must clear that item's codes itself, as
  // this loop has already run.
  auto n = NotaBase();
  // The version on the model selects the layout, so it has to be set before Escreve is called.
  n->Versao = tv200;
  // An empty string here still produces the element: the item test expects det[1]/prod/cEAN to be
  // present with empty text.
  for (auto &p : n->Produtos) p->cEAN = p->cEANTrib = QString();
  return n;
}

// One row of the tables below. The row changes a fresh invoice, lists what the written XML must
// say, and may add a free check; whether erro is set decides if the writer must succeed or fail.
struct Caso200 {
  // Shown in failure messages and also the key looked up in kRecusados, so the two texts must
  // match exactly. Renaming a refused case without renaming its entry sends its document to schema
  // validation.
  const char *nome;
  // Receives an invoice made for this case alone, so a change never reaches the next row.
  std::function<void(TNotaFiscalEletronica &)> ajusta;
  // An empty expected text differs from "∅": {"dest/IE", ""} wants the element there with nothing
  // in it.
  std::vector<std::pair<QString, QString>> esperado;  // path, text ("∅": absent)
  // Runs after the expected pairs, for what a path cannot say, such as the order of sibling
  // elements or how many there are. The default lets a row end at its pairs.
  std::function<void(const Xp &)> confere = nullptr;
  // Compared in full with the writer's text, including the "\n\r" that leads each message. A row
  // that sets it must give confere too, or nullptr in its place, because the members are filled by
  // position.
  const char *erro = nullptr;  // the writer's error, when the document cannot be valid
};

// Schema file name handed to AssinaEValida as its third argument wherever this file validates.
const QString kEsquema = QStringLiteral("nfe_v2.00.xsd");

// The cases whose document PL_006v refuses, and why: the rule drives the writer where the layout's
// own rules leave a required element out, or the case's model lacks what the schema requires.
// A case whose writer answers an error (a document that cannot validate) is not validated either.
const std::map<QString, const char *> kRecusados = {
    {"referências antes de tpImp; as vazias ficam de fora", "the producer's reference has no IE"},
    {"sem itens: nenhum det", "no item"},
    {"numeração pela posição, valores e vazios", "the second item's cEAN \"SEM GTIN\" is of the later layouts"},
    {"importação, pedido e FCI nessa ordem", "no clearance date"},
    {"veículo e combustível", "both branches of the product's choice"},
    {"serviço só pelo código da lista", "the list code as the model holds it, no municipality"},
    {"serviço isento", "no list code"},
    {"serviço tributado", "no list code"},
    {"PIS em branco; ST dentro da tolerância", "no PIS"},
};

// Runs a table of cases: build, adjust, write, compare, then sign and validate. Being a void
// function it can use ASSERT_TRUE, which returns from here at once, so a case that unexpectedly
// fails to write also stops the cases after it in the same table.
void Executa200(const std::vector<Caso200> &casos) {
  for (const auto &c : casos) {
    // All cases fail at the same source lines of this loop, so without the trace a failure would
    // not tell which row it came from.
    SCOPED_TRACE(c.nome);
    // Built anew on each turn, since both ajusta and the writer may change the invoice; the first
    // test shows the writer putting modNF back to 55.
    auto n = Nota200();
    c.ajusta(*n);
    // The result carries a success flag, an error text and the XML. The XML is examined even when
    // the flag is false.
    const Escrito e = Escreve(*n);
    if (c.erro) {
      // EXPECT and not ASSERT, so the paths of a failed document are still compared: the own
      // transport case wants both its error and modFrete 3 in the XML.
      EXPECT_FALSE(e.ok);
      // Exact equality also proves that no second error came along and that several errors stand
      // in the expected order.
      EXPECT_EQ(e.erro, QString::fromUtf8(c.erro));
    } else {
      // Without a document the path checks would only add noise, so the run ends here with the
      // writer's own message.
      ASSERT_TRUE(e.ok) << e.erro.toStdString();
    }
    // Parsed once and shared by the expected pairs and by confere.
    const Xp x(e.xml);
    // Paths may start at an inner element, and where several elements match, the text is that of
    // the first: with two volumes, vol/qVol gives 2 and vol[2]/qVol gives 3.
    for (const auto &[caminho, valor] : c.esperado)
      EXPECT_EQ(x(caminho), valor) << caminho.toStdString() << "\n" << e.xml.toStdString();
    // An empty std::function throws when called, hence the test before the call.
    if (c.confere) c.confere(x);
    // Signed, the document validates against PL_006v, but for the cases listed as refused.
    if (!c.erro && !kRecusados.count(QString::fromUtf8(c.nome))) {
      // An empty answer means that the signed document passed; otherwise the answer is printed
      // beside the XML. The check comes last, so a wrong value is reported on its own before any
      // complaint of the schema.
      EXPECT_EQ(AssinaEValida(e.xml, nullptr, kEsquema), QString()) << e.xml.toStdString();
    }
  }
}

// The reason the writer must supply when the model has none it can use. It is compared letter by
// letter, so its spelling has to stay equal to the writer's. At 55 characters it is well over the
// layout's minimum of 15.
const QString kJust = QStringLiteral("Contingencia em funcao de problemas tecnico de internet");

}  // namespace

// Checks the whole document of the unchanged invoice: the opening text, the children of each main
// group in order, the key, the signature with the schema, and the way back through the binding.
// The tables of the later tests check single departures from this document.
TEST(EscritorNFe200, DocumentoEOrdemDosGrupos) {
  auto n = Nota200();
  // A model number of another document type is set on purpose, to show that layout 2.00 writes 55
  // whatever the model says.
  n->Identificacao.modNF = QStringLiteral("65");
  const Escrito e = Escreve(*n);
  ASSERT_TRUE(e.ok) << e.erro.toStdString();
  // Compared as raw text because the namespace and the order of versao and Id within the tag are
  // not visible through a path lookup.
  EXPECT_TRUE(e.xml.startsWith(QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                                              "<infNFe versao=\"2.00\" Id=\"NFe")))
      << e.xml.left(120).toStdString();
  // The writer corrects the model itself and not just the text, so a caller sees 55 on the invoice
  // after writing.
  EXPECT_EQ(n->Identificacao.modNF, QStringLiteral("55"));
  const Xp x(e.xml);
  // Filhos gives the child names in document order, so one comparison covers presence, absence and
  // sequence. No cobr, infAdic or exporta appears, as the base invoice holds nothing for them.
  EXPECT_EQ(x.Filhos("infNFe"), QStringList({"ide", "emit", "dest", "det", "total", "transp"}));
  // Later cases index into this list: position 11 is cMunFG, just before where NFref is inserted,
  // and position 18 is verProc, after which dhCont and xJust follow. Adding an element before
  // those positions shifts the mid() calls there.
  EXPECT_EQ(x.Filhos("ide"),
            QStringList({"cUF", "cNF", "natOp", "indPag", "mod", "serie", "nNF", "dEmi", "dSaiEnt",
                         "hSaiEnt", "tpNF", "cMunFG", "tpImp", "tpEmis", "cDV", "tpAmb", "finNFe", "procEmi",
                         "verProc"}));
  EXPECT_EQ(x("ide/mod"), "55");
  EXPECT_EQ(x("ide/dEmi"), "2025-03-10");
  // The single dhSaiEnt of the model is split in this layout into a date element and a time
  // element, neither with a time zone.
  EXPECT_EQ(x("ide/dSaiEnt"), "2025-03-10");
  EXPECT_EQ(x("ide/hSaiEnt"), "11:00:00");
  EXPECT_EQ(x("ide/tpImp"), "1");
  // The Id is the text NFe followed by the 44 digits of the access key, the same key the model
  // computes.
  EXPECT_EQ(x("infNFe/@Id"), "NFe" + n->ChaveDeAcesso());
  // The check digit is the last digit of the key, so ide/cDV and the Id must agree.
  EXPECT_EQ(x("ide/cDV"), n->ChaveDeAcesso().right(1));
  EXPECT_EQ(x.Filhos("emit"), QStringList({"CNPJ", "xNome", "xFant", "enderEmit", "IE", "CRT"}));
  EXPECT_EQ(x.Filhos("dest"), QStringList({"CNPJ", "xNome", "enderDest", "IE"}));
  EXPECT_EQ(x("dest/IE"), "123456789012");
  EXPECT_EQ(x.Filhos("transp"), QStringList({"modFrete"}));
  // The full list of totals, written even where an amount is zero; the later layouts have more
  // elements, which must not appear here.
  EXPECT_EQ(x.Filhos("ICMSTot"),
            QStringList({"vBC", "vICMS", "vBCST", "vST", "vProd", "vFrete", "vSeg", "vDesc", "vII",
                         "vIPI", "vPIS", "vCOFINS", "vOutro", "vNF"}));

  // The same check that Executa200 makes for its cases, here for the invoice with no change but
  // its model number.
  EXPECT_EQ(AssinaEValida(e.xml, nullptr, kEsquema), QString());

  // What was written reads back through the 2.00 binding.
  auto lido = procNFe_v200::GetNFe(fiscal::xml::LoadXMLText(e.xml));
  // Reading through the typed binding shows that the namespace and element names are the ones the
  // 2.00 reader looks for, which the path lookups alone would not prove.
  EXPECT_EQ(lido.infNFe().det()[0].prod().cProd(), "PECA-1");
  EXPECT_EQ(lido.infNFe().ide().verProc(), "Qelvadi 1.0");
}

// Covers the ide group: the numeric code, the contingency pair dhCont and xJust for each form of
// emission, the codes the layout lacks, the exit date and time, and the references to other
// documents.
TEST(EscritorNFe200, IdentificacaoEContingencia) {
  // Expected wherever the writer has to take dhCont from the clock. A constant can be compared
  // because the clock it reads stands at this moment during the tests.
  const QString agora = QStringLiteral("2025-03-10T09:30:00");
  // A day and a time unlike agora, so that the written value tells whether it came from the model
  // or from the clock.
  const TDateTime dhCont = EncodeDateTime(2025, 3, 9, 8, 15, 0, 0);
  // In the first case the key offset is 35 because cUF 2, AAMM 4, CNPJ 14, mod 2, serie 3, nNF 9
  // and tpEmis 1 digits precede the code; the 3 skips the NFe prefix of the Id. The code 123456789
  // is cut to 23456789 in both places.
  Executa200({
      // A nine-digit code keeps its last eight digits in ide/cNF as in the key, which the schema
      // takes.
      {"código numérico de nove dígitos",
       [](auto &n) { n.Identificacao.cNF = 123456789; },
       {{"ide/cNF", "23456789"}},
       [](const Xp &x) { EXPECT_EQ(x("infNFe/@Id").mid(3 + 35, 8), "23456789"); }},
      {"contingência com os dados do modelo",
       [&](auto &n) {
         // With both halves in the model the writer adds nothing of its own.
         n.Identificacao.tpEmis = feContingenciaOFF;
         n.Identificacao.dhCont = dhCont;
         // This reason has 23 characters, enough for the minimum of 15, so it is written as it
         // stands.
         n.Identificacao.SetxJust(QStringLiteral("Sem internet desde cedo"));
       },
       {{"ide/tpEmis", "2"}, {"ide/dhCont", "2025-03-09T08:15:00"}, {"ide/xJust", "Sem internet desde cedo"}}},
      {"contingência sem dados: a justificativa fixa e a hora do relógio",
       [](auto &n) { n.Identificacao.tpEmis = feContingenciaOFF; },
       {{"ide/dhCont", agora}, {"ide/xJust", kJust}},
       [](const Xp &x) { EXPECT_EQ(x.Filhos("ide").mid(18), QStringList({"verProc", "dhCont", "xJust"})); }},
      // SVC as the other forms: the model's time and reason (a document read keeps its own); a
      // reason the layout does not take (under 15 characters) gives way to the fixed one.
      {"SVC-AN com os dados do modelo",
       [&](auto &n) {
         n.Identificacao.tpEmis = feSVCAN;
         n.Identificacao.dhCont = dhCont;
         n.Identificacao.SetxJust(QStringLiteral("Sem internet desde cedo"));
       },
       {{"ide/tpEmis", "6"}, {"ide/dhCont", "2025-03-09T08:15:00"}, {"ide/xJust", "Sem internet desde cedo"}}},
      {"SVC-RS com justificativa curta demais: a fixa",
       [&](auto &n) {
         n.Identificacao.tpEmis = feSVCRS;
         n.Identificacao.dhCont = dhCont;
         // Five characters are too few, so kJust replaces the reason, while the model's time is
         // still written: the two halves are judged separately.
         n.Identificacao.SetxJust(QStringLiteral("Outra"));
       },
       {{"ide/tpEmis", "7"}, {"ide/dhCont", "2025-03-09T08:15:00"}, {"ide/xJust", kJust}}},
      {"SVC-AN sem dados: a justificativa fixa e a hora do relógio",
       [](auto &n) { n.Identificacao.tpEmis = feSVCAN; },
       {{"ide/tpEmis", "6"}, {"ide/dhCont", agora}, {"ide/xJust", kJust}}},
      {"contingência com justificativa curta demais: a fixa",
       [&](auto &n) {
         n.Identificacao.tpEmis = feContingenciaOFF;
         // No dhCont is set here, so both halves come from the writer: the clock gives the time
         // and kJust stands in for the short reason.
         n.Identificacao.SetxJust(QStringLiteral("Outra"));
       },
       {{"ide/dhCont", agora}, {"ide/xJust", kJust}}},
      // The security form always takes the pair, the writer's own when the model has none.
      {"FS-DA sem dados: a justificativa fixa e a hora do relógio",
       [](auto &n) { n.Identificacao.tpEmis = feFSDA; },
       {{"ide/tpEmis", "5"}, {"ide/dhCont", agora}, {"ide/xJust", kJust}}},
      {"FS-DA com os dados do modelo",
       [&](auto &n) {
         n.Identificacao.tpEmis = feFSDA;
         n.Identificacao.dhCont = dhCont;
         n.Identificacao.SetxJust(QStringLiteral("Sem internet desde cedo"));
       },
       {{"ide/tpEmis", "5"}, {"ide/dhCont", "2025-03-09T08:15:00"}, {"ide/xJust", "Sem internet desde cedo"}}},
      // The print form as the model holds it (a landscape DANFE read keeps it).
      {"DANFE em paisagem", [](auto &n) { n.Identificacao.tpImp = tiPaisagem; }, {{"ide/tpImp", "2"}}},
      {"SCAN sem dados: nada", [](auto &n) { n.Identificacao.tpEmis = feContingenciaSCAN; },
       {{"ide/tpEmis", "3"}, {"ide/dhCont", "∅"}, {"ide/xJust", "∅"}}},
      // Half of the pair in the model: the other half is the writer's, in the layout's order.
      {"contingência só com a justificativa do modelo: a hora do relógio antes dela",
       [](auto &n) {
         n.Identificacao.tpEmis = feContingenciaOFF;
         // The time is the half that is missing, and it must still be written before xJust; the
         // check on the children after verProc guards that order.
         n.Identificacao.SetxJust(QStringLiteral("Sem internet desde cedo"));
       },
       {{"ide/dhCont", agora}, {"ide/xJust", "Sem internet desde cedo"}},
       [](const Xp &x) { EXPECT_EQ(x.Filhos("ide").mid(18), QStringList({"verProc", "dhCont", "xJust"})); }},
      {"DPEC só com a justificativa do modelo",
       [](auto &n) {
         n.Identificacao.tpEmis = feDPEC;
         n.Identificacao.SetxJust(QStringLiteral("Sem internet desde cedo"));
       },
       {{"ide/tpEmis", "4"}, {"ide/dhCont", agora}, {"ide/xJust", "Sem internet desde cedo"}}},
      {"SCAN só com a justificativa do modelo",
       [](auto &n) {
         n.Identificacao.tpEmis = feContingenciaSCAN;
         // SCAN differs from the other forms: with neither half in the model it writes neither,
         // but one half is enough to bring the pair.
         n.Identificacao.SetxJust(QStringLiteral("Sem internet desde cedo"));
       },
       {{"ide/tpEmis", "3"}, {"ide/dhCont", agora}, {"ide/xJust", "Sem internet desde cedo"}},
       [](const Xp &x) { EXPECT_EQ(x.Filhos("ide").mid(18), QStringList({"verProc", "dhCont", "xJust"})); }},
      {"SCAN só com a hora do modelo: a justificativa fixa",
       [&](auto &n) {
         n.Identificacao.tpEmis = feContingenciaSCAN;
         // The mirror of the case above: the time alone calls for a reason, and kJust is written.
         n.Identificacao.dhCont = dhCont;
       },
       {{"ide/tpEmis", "3"}, {"ide/dhCont", "2025-03-09T08:15:00"}, {"ide/xJust", kJust}}},
      {"contingência com a hora do modelo e justificativa em branco",
       [&](auto &n) {
         n.Identificacao.tpEmis = feContingenciaOFF;
         n.Identificacao.dhCont = dhCont;
         // Three spaces count as no reason, so the fixed one is written and not a blank element.
         n.Identificacao.SetxJust(QStringLiteral("   "));
       },
       {{"ide/dhCont", "2025-03-09T08:15:00"}, {"ide/xJust", kJust}},
       [](const Xp &x) { EXPECT_EQ(x.Filhos("ide").mid(18), QStringList({"verProc", "dhCont", "xJust"})); }},
      // Required elements this layout has no code for: the document is an error, not a success
      // the schema refuses.
      {"NFC-e: sem tpEmis", [](auto &n) { n.Identificacao.tpEmis = feContingenciaNFCE; },
       {{"ide/tpEmis", "∅"}, {"ide/dhCont", "∅"}, {"ide/xJust", "∅"}}, nullptr,
       "\n\rtpEmis 9 sem código neste leiaute"},
      {"devolução: sem finNFe", [](auto &n) { n.Identificacao.finNFe = fnDevolucaoRetorno; },
       {{"ide/finNFe", "∅"}, {"ide/tpAmb", "1"}}, nullptr, "\n\rfinNFe 4 sem código neste leiaute"},
      {"nota de crédito: sem finNFe", [](auto &n) { n.Identificacao.finNFe = fnCredito; },
       {{"ide/finNFe", "∅"}}, nullptr, "\n\rfinNFe 5 sem código neste leiaute"},
      {"devolução de NFC-e: os dois erros", [](auto &n) {
         // The errors are expected in the order of the elements in ide, tpEmis before finNFe, not
         // in the order in which these two lines set them.
         n.Identificacao.finNFe = fnDevolucaoRetorno;
         n.Identificacao.tpEmis = feContingenciaNFCE;
       },
       {{"ide/tpEmis", "∅"}, {"ide/finNFe", "∅"}}, nullptr,
       "\n\rtpEmis 9 sem código neste leiaute\n\rfinNFe 4 sem código neste leiaute"},
      {"ajuste a prazo, sem saída",
       [](auto &n) {
         // Adjustment is a purpose this layout has a code for, 3, unlike the return and credit
         // cases above.
         n.Identificacao.finNFe = fnAjuste;
         n.Identificacao.indPag = fpAPrazo;
         // Zero is the unset date of TDateTime, so both dSaiEnt and hSaiEnt are left out and not
         // written as a date of 1899.
         n.Identificacao.dhSaiEnt = 0;
       },
       {{"ide/finNFe", "3"}, {"ide/indPag", "1"}, {"ide/dSaiEnt", "∅"}, {"ide/hSaiEnt", "∅"}}},
      // The time of exit beside its date; a date at midnight says no time.
      {"saída com hora",
       [](auto &n) { n.Identificacao.dhSaiEnt = EncodeDateTime(2025, 3, 10, 14, 30, 15, 0); },
       {{"ide/dSaiEnt", "2025-03-10"}, {"ide/hSaiEnt", "14:30:15"}}},
      {"saída sem hora",
       [](auto &n) { n.Identificacao.dhSaiEnt = EncodeDate(2025, 3, 10); },
       {{"ide/dSaiEnt", "2025-03-10"}, {"ide/hSaiEnt", "∅"}}},
      {"referências antes de tpImp; as vazias ficam de fora",
       [](auto &n) {
         TNFref &a = Novo(n.Identificacao.NFref);
         a.refNFe = QStringLiteral("35250312345678000195550010000009991123456789");
         TNFref &b = Novo(n.Identificacao.NFref);
         // No IE is given to this producer's reference, so refNFP is written without one; that is
         // why the case is listed in kRecusados.
         b.RefNFP.cUF = 35;
         b.RefNFP.AAMM = QStringLiteral("2502");
         // Eleven digits make it a CPF, which is why the expected element is refNFP/CPF.
         b.RefNFP.CNPJCPF = QStringLiteral("12345678909");
         b.RefNFP.modelo = QStringLiteral("04");
       },
       {{"ide/NFref[1]/refNFe", "35250312345678000195550010000009991123456789"},
        {"ide/NFref[2]/refNFe", "∅"},
        {"ide/NFref[2]/refNFP/CPF", "12345678909"},
        {"ide/NFref[2]/refNFP/IE", "∅"}},
       [](const Xp &x) {
         const QStringList ide = x.Filhos("ide");
         // Position 11 is cMunFG, as in the plain document; the two references come between it and
         // tpImp.
         EXPECT_EQ(ide.mid(11, 4), QStringList({"cMunFG", "NFref", "NFref", "tpImp"}));
       }},
      {"CT-e referenciado",
       [](auto &n) { Novo(n.Identificacao.NFref).refCTe = QStringLiteral("35250212345678000195570010000000011000000011"); },
       {{"ide/NFref/refCTe", "35250212345678000195570010000000011000000011"}}},
      // An entry naming several documents gives an NFref each, in its order (one NFref holding
      // them is refused); the signed key has no place in this layout, and an empty entry none.
      {"entrada com chave, nota em papel e CT-e: um NFref cada",
       [](auto &n) {
         // A single entry holding three kinds of reference, which must come out as NFref 1 with
         // refNFe, NFref 2 with refNF and NFref 3 with refCTe.
         TNFref &r = Novo(n.Identificacao.NFref);
         r.refNFe = QStringLiteral("35250312345678000195550010000009991123456789");
         r.RefNF.cUF = 35;
         r.RefNF.AAMM = QStringLiteral("2502");
         r.RefNF.CNPJ = QStringLiteral("12345678000195");
         r.RefNF.modelo = QStringLiteral("01");
         r.RefNF.serie = 1;
         r.RefNF.nNF = 77;
         r.refCTe = QStringLiteral("35250212345678000195570010000000011000000011");
         // Set to show that it yields nothing: the check that NFref[4] is absent would fail if
         // this key were written.
         r.RefNFeSig = QStringLiteral("35250212345678000195550010000009981123456788");
         // An entry left entirely blank, covered by the same check on NFref[4].
         Novo(n.Identificacao.NFref);
       },
       {{"ide/NFref[1]/refNFe", "35250312345678000195550010000009991123456789"},
        {"ide/NFref[1]/refNF", "∅"},
        {"ide/NFref[2]/refNF/nNF", "77"},
        {"ide/NFref[2]/refNFe", "∅"},
        {"ide/NFref[3]/refCTe", "35250212345678000195570010000000011000000011"},
        {"ide/NFref[3]/refNF", "∅"},
        {"ide/NFref[4]", "∅"}}},
  });
}

// Covers the issuer and the recipient: what the test environment puts in place of the recipient's
// data, how a CPF or a foreign recipient is identified, and which empty fields still leave an
// element behind.
TEST(EscritorNFe200, Partes) {
  Executa200({
      {"homologação, destinatário com CNPJ",
       [](auto &n) { n.Identificacao.tpAmb = taHomologacao; },
       {{"dest/CNPJ", "99999999000191"},
        {"dest/xNome", "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"},
        {"dest/IE", ""},
        {"ide/tpAmb", "2"}}},
      {"homologação, destinatário com CPF",
       [](auto &n) {
         // In the test environment the recipient's own number is not written. With a CNPJ a set
         // number takes its place, and with a CPF, as here, an empty CNPJ element is written and
         // no CPF.
         n.Identificacao.tpAmb = taHomologacao;
         n.Destinatario.TipoPessoa = tpPessoaFisica;
         n.Destinatario.SetCNPJCPF(QStringLiteral("12345678909"));
       },
       {{"dest/CNPJ", ""}, {"dest/CPF", "∅"}, {"dest/IE", ""}}},
      {"produção, CPF", [](auto &n) {
         n.Destinatario.TipoPessoa = tpPessoaFisica;
         n.Destinatario.SetCNPJCPF(QStringLiteral("12345678909"));
         // The recipient's IE is written even when empty, and the document goes on to pass the
         // schema in that form.
         n.Destinatario.SetIE(QString());
       },
       {{"dest/CPF", "12345678909"}, {"dest/CNPJ", "∅"}, {"dest/IE", ""}}},
      {"estrangeiro em produção",
       [](auto &n) {
         n.Destinatario.enderDest.SetUF(QStringLiteral("EX"));
         // The foreign identification has no element in this layout, so it is dropped, and the
         // recipient is marked by an empty CNPJ and the state EX.
         n.Destinatario.idEstrangeiro = QStringLiteral("AB12");
       },
       {{"dest/CNPJ", ""}, {"dest/idEstrangeiro", "∅"}, {"dest/enderDest/UF", "EX"}}},
      {"isento; sem fantasia, complemento nem telefone",
       [](auto &n) {
         // The word itself is written in dest/IE, so an exempt recipient is told apart from one
         // with an empty IE.
         n.Destinatario.SetIE(QStringLiteral("ISENTO"));
         // This and the next two lines empty optional fields; unlike dest/IE, these leave no
         // element at all.
         n.Emitente.SetxFant(QString());
         n.Emitente.enderEmit.SetxCpl(QString());
         n.Destinatario.enderDest.fone.clear();
         n.Destinatario.ISUF = QStringLiteral("123456789");
       },
       {{"dest/IE", "ISENTO"},
        {"dest/ISUF", "123456789"},
        {"emit/xFant", "∅"},
        {"emit/enderEmit/xCpl", "∅"},
        {"dest/enderDest/fone", "∅"}}},
  });
}

// Covers the groups that close the invoice: transport, totals, bills, additional information and
// export. Many cases fill the model with data that must not come out, to show which field decides.
TEST(EscritorNFe200, FechamentoTransporteCobrancaEInformacoes) {
  // Fills the carrier, the vehicle and the first volume, and leaves modFrete to the case, as the
  // modality decides how much of this is written. The carrier's IE and the vehicle's RNTC stay
  // empty, so their elements are expected absent.
  const auto transportador = [](TNotaFiscalEletronica &n) {
    n.Frete.SetCNPFCPF(QStringLiteral("11222333000181"));
    n.Frete.SetxNome(QStringLiteral("Transportes Rapidos"));
    n.Frete.placa = QStringLiteral("ABC1234");
    n.Frete.UFPlaca = QStringLiteral("SP");
    n.Frete.qVol = 2;
    // Weights are written with three decimals, so 10.5 becomes 10.500.
    n.Frete.pesoB = 10.5;
  };
  Executa200({
      // Without freight the goods still have volumes (two of them here); no carrier nor vehicle.
      {"sem frete: a modalidade e os volumes",
       [&](auto &n) {
         // The carrier and the vehicle are filled in although there is no freight, so their
         // absence from the XML is due to the modality and not to empty fields.
         transportador(n);
         n.Frete.modFrete = pcSemFrete;
         // The first volume lives in the fields of Frete itself and the further ones in
         // OutrosVolumes, so this one is expected as vol[2].
         TVolume outro;
         outro.qVol = 3;
         outro.esp = QStringLiteral("FARDO");
         n.Frete.OutrosVolumes.push_back(outro);
       },
       {{"transp/modFrete", "9"},
        {"transp/transporta", "∅"},
        {"transp/veicTransp", "∅"},
        {"vol/qVol", "2"},
        {"vol/pesoB", "10.500"},
        {"vol[2]/qVol", "3"},
        {"vol[2]/esp", "FARDO"}}},
      {"sem frete e sem volumes: só a modalidade",
       [&](auto &n) { n.Frete.modFrete = pcSemFrete; },
       {{"transp/modFrete", "9"}, {"transp/vol", "∅"}}},
      {"por terceiros: transportador, veículo e volume",
       [&](auto &n) {
         transportador(n);
         n.Frete.modFrete = pcTerceito;
       },
       {{"transp/modFrete", "2"},
        {"transporta/CNPJ", "11222333000181"},
        {"transporta/IE", "∅"},
        {"veicTransp/placa", "ABC1234"},
        {"veicTransp/RNTC", "∅"},
        {"vol/qVol", "2"},
        {"vol/pesoB", "10.500"},
        {"transp/retTransp", "∅"}}},
      // The ICMS the carrier has withheld, in its group as in the later layouts: a document read
      // with it lost the group on the way back.
      {"retenção do ICMS do transporte",
       [&](auto &n) {
         transportador(n);
         n.Frete.modFrete = pcTerceito;
         n.Frete.vServ = 45.9;
         n.Frete.vBCRet = 45.9;
         n.Frete.pICMSRet = 12;
         // The withheld amount agrees with the base and rate above: 45.90 at 12 percent is 5.508,
         // rounded to 5.51.
         n.Frete.vICMSRet = 5.51;
         n.Frete.CFOP = QStringLiteral("5352");
         n.Frete.cMunFG = 3118601;
       },
       {{"retTransp/vServ", "45.90"},
        {"retTransp/vBCRet", "45.90"},
        {"retTransp/pICMSRet", "12.00"},
        {"retTransp/vICMSRet", "5.51"},
        {"retTransp/CFOP", "5352"},
        {"retTransp/cMunFG", "3118601"}}},
      // The layout knows 0, 1, 2 and 9 only: own transport is written as the model says and the
      // document is an error, not a success the schema refuses.
      {"transporte próprio do remetente", [&](auto &n) {
         // The carrier is still written beside the modality that has no code, so the XML returned
         // with the error shows the whole group.
         transportador(n);
         n.Frete.modFrete = pcProprioRemetente;
       },
       {{"transp/modFrete", "3"}, {"transporta/CNPJ", "11222333000181"}}, nullptr,
       "\n\rmodFrete 3 sem código neste leiaute"},
      {"transporte próprio do destinatário", [](auto &n) { n.Frete.modFrete = pcProprioDestinataio; },
       {{"transp/modFrete", "4"}}, nullptr, "\n\rmodFrete 4 sem código neste leiaute"},
      {"totais: IPI de CST 99, ISSQN e retenções",
       [](auto &n) {
         n.Produtos[0]->Imposto.IPI.SetCST(QStringLiteral("99"));
         // The sole item has CST 99, whose IPI counts as zero, so the total is written 0.00 in
         // spite of the 12.34 held here.
         n.TotalICMS.vIPI = 12.34;
         n.TotalISSQN.vServ = 50;
         // The service base is left at zero, and ISSQNtot/vBC is then absent: unlike those of
         // ICMSTot, these totals are written only when they have an amount.
         n.TotalISSQN.vISS = 2.5;
         // Half a thousandth is below what two decimals can show, so vIRRF is left out; the group
         // itself exists because of vRetPIS on the next line.
         n.TotalRetencaoTributos.vIRRF = 0.0005;
         n.TotalRetencaoTributos.vRetPIS = 1;
       },
       {{"ICMSTot/vIPI", "0.00"}, {"ISSQNtot/vServ", "50.00"}, {"ISSQNtot/vISS", "2.50"},
        {"ISSQNtot/vBC", "∅"}, {"retTrib/vRetPIS", "1.00"}, {"retTrib/vIRRF", "∅"}}},
      // An item of CST 99 writes its IPI as zero; beside an item of another CST that charges IPI
      // the total keeps the model's, and beside one without IPI it is zero.
      {"totais: IPI de CST 99 ao lado de item tributado",
       [](auto &n) {
         n.Produtos[0]->Imposto.IPI.SetCST(QStringLiteral("99"));
         // The 7 must not reach the XML: the item writes 0.00, and the total below is the model's
         // 12.34, not a sum of 19.34.
         n.Produtos[0]->Imposto.IPI.vIPI = 7;
         TProduto &p = NovoItem(n);
         p.cEAN = p.cEANTrib = QString();  // the layout has no "SEM GTIN"
         p.Imposto.IPI.SetCST(QStringLiteral("50"));
         p.Imposto.IPI.vIPI = 12.34;
         n.TotalICMS.vIPI = 12.34;
       },
       {{"det[1]/imposto/IPI/IPITrib/vIPI", "0.00"}, {"det[2]/imposto/IPI/IPITrib/vIPI", "12.34"},
        {"ICMSTot/vIPI", "12.34"}}},
      {"totais: IPI de CST 99 ao lado de item sem IPI",
       [](auto &n) {
         n.Produtos[0]->Imposto.IPI.SetCST(QStringLiteral("99"));
         n.Produtos[0]->Imposto.IPI.vIPI = 7;
         TProduto &p = NovoItem(n);
         p.cEAN = p.cEANTrib = QString();
         // CST 50 with no amount: the item writes vIPI 0.00, and as no item then charges IPI, the
         // 7 in the total gives way to 0.00.
         p.Imposto.IPI.SetCST(QStringLiteral("50"));
         n.TotalICMS.vIPI = 7;
       },
       {{"det[2]/imposto/IPI/IPITrib/vIPI", "0.00"}, {"ICMSTot/vIPI", "0.00"}}},
      {"duplicatas de valor não nulo, sem fat",
       [](auto &n) {
         TTitulo &a = Novo(n.Titulos);
         a.nDup = QStringLiteral("1001/1");
         a.dVenc = EncodeDate(2025, 4, 10);
         a.vDup = 60;
         // This bill has a number but no amount, so it is skipped; the count of one dup confirms
         // it.
         Novo(n.Titulos).nDup = QStringLiteral("zero");
       },
       {{"cobr/fat", "∅"}, {"dup/nDup", "1001/1"}, {"dup/dVenc", "2025-04-10"}, {"dup/vDup", "60.00"}},
       [](const Xp &x) { EXPECT_EQ(x.Conta("dup"), 1); }},
      {"opções com pagamento, DPEC e exportação",
       [](auto &n) {
         // The first element has to name std::pair, because the type of the braced ones after it
         // is taken from it.
         for (auto [campo, texto] : {std::pair{"PDESC", "S"}, {"PAG", "Pix"}, {"VDESC", "N"}}) {
           TObsCont &o = Novo(n.ObsCont);
           // These three names are options, not free notes: they are gathered into one obsCont
           // named OBSZYN, as PDESC=S;PAG=Pix;VDESC=N, in the order they were added.
           o.xCampo = QString::fromUtf8(campo);
           o.xTexto = QString::fromUtf8(texto);
         }
         // The registration goes to obsFisco under the name REGDPEC, apart from the options in
         // obsCont.
         n.RegDpec = QStringLiteral("123456");
         n.Exporta.UFEmbarq = QStringLiteral("SP");
         n.Exporta.xLocEmbarq = QStringLiteral("Santos");
       },
       {{"obsCont/@xCampo", "OBSZYN"},
        {"obsCont/xTexto", "PDESC=S;PAG=Pix;VDESC=N"},
        {"obsFisco/@xCampo", "REGDPEC"},
        {"obsFisco/xTexto", "123456"},
        {"exporta/UFEmbarq", "SP"},
        {"exporta/xLocEmbarq", "Santos"},
        {"infAdic/infCpl", "∅"}},
       [](const Xp &x) { EXPECT_EQ(x.Conta("obsCont"), 1); }},
      // Without any text the export keeps its group, and the DPEC registration its infAdic.
      {"exportação sem informações adicionais",
       [](auto &n) {
         // Export and additional information are independent groups: exporta is written here while
         // infAdic is absent.
         n.Exporta.UFEmbarq = QStringLiteral("SP");
         n.Exporta.xLocEmbarq = QStringLiteral("Santos");
       },
       {{"infAdic", "∅"}, {"exporta/UFEmbarq", "SP"}, {"exporta/xLocEmbarq", "Santos"}}},
      {"só o registro do DPEC",
       [](auto &n) { n.RegDpec = QStringLiteral("123456"); },
       {{"obsCont", "∅"}, {"obsFisco/@xCampo", "REGDPEC"}, {"obsFisco/xTexto", "123456"}}},
  });
}

// Covers the prod element: numbering, the decimals of prices, which small or blank values vanish,
// the order of import, order and FCI data, and the vehicle and fuel groups.
TEST(EscritorNFe200, ItensProdutoEGruposEspecificos) {
  Executa200({
      {"sem itens: nenhum det", [](auto &n) { n.Produtos.clear(); }, {{"det", "∅"}}},
      {"numeração pela posição, valores e vazios",
       [](auto &n) {
         TProduto &p = *n.Produtos[0];
         p.cEAN.clear();
         p.cEANTrib.clear();
         // Unit prices keep the decimals they need: 12.345678 stays at six, 100/3 goes to ten as
         // 33.3333333333, and the second item's round 100 is written with five.
         p.vUnCom = 12.345678;
         p.vUnTrib = 100.0 / 3;
         // Rounds to 0.00 and so leaves no vFrete; the negative insurance on the next line leaves
         // no vSeg either.
         p.vFrete = 0.004;
         p.vSeg = -1;
         p.EXTIPI = QStringLiteral(" ");
         // The new item keeps the SEM GTIN codes it is created with, which this layout's schema
         // does not take; hence the entry in kRecusados.
         NovoItem(n).SetcProd(QStringLiteral("B"));
       },
       {{"det[1]/@nItem", "1"}, {"det[2]/@nItem", "2"}, {"det[1]/prod/cEAN", ""}, {"det[1]/prod/cEANTrib", ""},
        {"det[1]/prod/vUnCom", "12.345678"}, {"det[1]/prod/vUnTrib", "33.3333333333"},
        {"det[2]/prod/vUnCom", "100.00000"}, {"det[1]/prod/vFrete", "∅"}, {"det[1]/prod/vSeg", "∅"},
        {"det[1]/prod/EXTIPI", "∅"}, {"det[1]/prod/qCom", "1.0000"}, {"det[1]/prod/indTot", "1"}}},
      {"importação, pedido e FCI nessa ordem",
       [](auto &n) {
         TProduto &p = *n.Produtos[0];
         p.DI.nDI = QStringLiteral("2501234567");
         p.DI.xLocDesemb = QStringLiteral("Porto de Santos");
         p.DI.UFDesemb = QStringLiteral("SP");
         // The registration date is given and the clearance date is not. Unset, it is written as
         // 1899-12-30, day zero of TDateTime, and the item is reported as an error.
         p.DI.dDI = EncodeDate(2025, 2, 1);
         p.DI.nAdicao = 1;
         p.DI.nSeqAdic = 2;
         p.DI.cFabricante = QStringLiteral("FAB");
         // Set before the order number but expected after it: the layout fixes the sequence, not
         // the order of assignment.
         p.nFCI = QStringLiteral("B01F70AF-10BF-4B1F-848C-65FF57F616FE");
         p.SetxPed(QStringLiteral("PED-9"));
         p.nItemPed = QStringLiteral("3");
       },
       {{"DI/dDI", "2025-02-01"}, {"DI/dDesemb", "1899-12-30"}, {"adi/nSeqAdic", "2"}, {"adi/vDescDI", "∅"}},
       [](const Xp &x) {
         // Position 13 of prod is indTot, the last element before the optional ones, so the
         // comparison starts there.
         EXPECT_EQ(x.Filhos("prod").mid(13), QStringList({"indTot", "DI", "xPed", "nItemPed", "nFCI"}));
       },
       // The clearance date never set is written as the schema refuses it: a failure, not a success.
       "\n\rItem 1: DI sem data de registro (dDI) ou de desembaraço (dDesemb)"},
      // The layout puts the FCI number after the order: before it, the schema refused the item.
      {"pedido e FCI sem importação: documento válido",
       [](auto &n) {
         TProduto &p = *n.Produtos[0];
         p.nFCI = QStringLiteral("B01F70AF-10BF-4B1F-848C-65FF57F616FE");
         p.SetxPed(QStringLiteral("PED-9"));
         p.nItemPed = QStringLiteral("3");
       },
       {{"prod/nFCI", "B01F70AF-10BF-4B1F-848C-65FF57F616FE"}},
       [](const Xp &x) {
         EXPECT_EQ(x.Filhos("prod").mid(13), QStringList({"indTot", "xPed", "nItemPed", "nFCI"}));
       }},
      {"importação sem UF de desembaraço: nenhuma DI",
       [](auto &n) {
         // A number and a place without UFDesemb do not make an import: the whole DI is left out,
         // without an error.
         n.Produtos[0]->DI.nDI = QStringLiteral("1");
         n.Produtos[0]->DI.xLocDesemb = QStringLiteral("Santos");
       },
       {{"prod/DI", "∅"}}},
      {"veículo e combustível",
       [](auto &n) {
         Veiculo(*n.Produtos[0]);
         n.Produtos[0]->veicProd.tpOp = toOutros;
         // A fuel code beside the vehicle makes the item write both veicProd and comb, of which
         // the schema allows one; the case is there for the values of the two groups and is listed
         // as refused.
         n.Produtos[0]->cProdANP = QStringLiteral("320102001");
         // The state of consumption in comb/UFCons is taken from the recipient's address, so RJ is
         // expected there.
         n.Destinatario.enderDest.SetUF(QStringLiteral("RJ"));
       },
       {{"veicProd/tpOp", "0"}, {"veicProd/cilin", "1998"}, {"veicProd/CMT", "1.8000"}, {"veicProd/anoMod", "2025"},
        {"veicProd/tpRest", "0"}, {"comb/cProdANP", "320102001"}, {"comb/UFCons", "RJ"}, {"comb/CODIF", "∅"}}},
      {"veículo sem chassi: sem grupo",
       [](auto &n) {
         Veiculo(*n.Produtos[0]);
         // The chassis decides whether the group exists: the other vehicle fields are filled and
         // still nothing is written.
         n.Produtos[0]->veicProd.chassi.clear();
       },
       {{"veicProd", "∅"}}},
      {"informação adicional limpa; em branco, nenhuma",
       [](auto &n) {
         n.Produtos[0]->SetinfAdProd(QStringLiteral("Garantia: 12 meses, 100%"));
         TProduto &p = NovoItem(n);
         // Without this the item would carry SEM GTIN and the schema would refuse the document,
         // which this case expects to be valid.
         p.cEAN = p.cEANTrib = QString();
         p.SetinfAdProd(QStringLiteral("   "));
       },
       {{"det[1]/infAdProd", "Garantia: 12 meses, 100%"}, {"det[2]/infAdProd", "∅"}}},
  });
}

// Covers the ICMS group of an item: which group a pair of CRT and code selects, the code written
// for the ST modality, relief, deferral and the credit of the Simples Nacional.
TEST(EscritorNFe200, ItensICMS) {
  // Makes the ajusta of a case from a regime, a code and an optional last change, so a row states
  // just what sets it apart.
  const auto icms = [](const char *crt, const char *cst, std::function<void(TIcms &)> ajuste = nullptr) {
    // Captured by copy because the returned function runs later, inside Executa200, when the
    // parameters of icms no longer exist. The copied pointers stay valid as they point to string
    // literals.
    return [=](TNotaFiscalEletronica &n) {
      n.Emitente.CRT = QString::fromUtf8(crt);
      TIcms &i = n.Produtos[0]->Imposto.ICMS;
      i.SetCST(QString::fromUtf8(cst));
      // The amounts agree with each other: 18 percent of 100 is 18, and 18 percent of 120 is
      // 21.60, which less those 18 leaves the ST of 3.60.
      i.vBC = 100;
      i.pICMS = 18;
      i.vICMS = 18;
      i.vBCST = 120;
      i.pICMSST = 18;
      i.vICMSST = 3.6;
      // Runs last, so a case can override any amount set above. A case without a change leaves it
      // empty, and calling it then would throw.
      if (ajuste) ajuste(i);
    };
  };
  Executa200({
      {"CST 00 com CRT 3", icms("3", "00"),
       {{"ICMS00/CST", "00"}, {"ICMS00/modBC", "0"}, {"ICMS00/vBC", "100.00"}, {"ICMS00/pICMS", "18.00"}}},
      // A code without a group of the regime writes no ICMS, and the item is an error.
      {"CST 00 com CRT 1: nenhum ICMS", icms("1", "00"), {{"imposto/ICMS", "∅"}}, nullptr,
       "\n\rItem 1: CST/CSOSN 00 sem grupo de ICMS"},
      {"CST 00 sem CRT: nenhum ICMS", icms("", "00"), {{"imposto/ICMS", "∅"}}, nullptr,
       "\n\rItem 1: CST/CSOSN 00 sem grupo de ICMS"},
      {"CSOSN 101 com CRT 3: nenhum ICMS", icms("3", "101"), {{"imposto/ICMS", "∅"}}, nullptr,
       "\n\rItem 1: CST/CSOSN 101 sem grupo de ICMS"},
      {"sem CST: nenhum ICMS", [](auto &n) { n.Produtos[0]->Imposto.ICMS = TIcms(); }, {{"imposto/ICMS", "∅"}}, nullptr,
       "\n\rItem 1: sem CST/CSOSN de ICMS"},
      {"CST 10: margem mínima e modBCST sem código",
       icms("3", "10", [](TIcms &i) {
         // Below half a cent, so the margin is left out and not written as 0.00.
         i.pMVAST = 0.004;
         // The operation value has no code in this layout. CST 10 falls back to 4, whereas CST 30
         // leaves the element out and reports an error.
         i.modBCST = msValorOperacao;
       }),
       {{"ICMS10/modBCST", "4"}, {"ICMS10/pMVAST", "∅"}, {"ICMS10/pRedBCST", "∅"}, {"ICMS10/vICMSST", "3.60"}}},
      {"CST 10 com base de preço tabelado", icms("3", "10", [](TIcms &i) { i.modBCST = msPrecoTabelado; }),
       {{"ICMS10/modBCST", "0"}}},
      {"CST 30 sem código de modBCST",
       icms("3", "30", [](TIcms &i) { i.modBCST = msValorOperacao; }),
       {{"ICMS30/modBCST", "∅"}, {"ICMS30/vBCST", "120.00"}}, nullptr,
       "\n\rItem 1: modBCST pelo valor da operação sem código neste leiaute"},
      {"CST 40 com desoneração", icms("3", "40", [](TIcms &i) {
         i.motDesICMS = QStringLiteral("9");
         // This layout has no element for the relief in ICMS40, so the amount is written as vICMS
         // beside its reason.
         i.vICMSDeson = 12.5;
       }),
       {{"ICMS40/vICMS", "12.50"}, {"ICMS40/motDesICMS", "9"}}},
      {"CST 41 sem desoneração", icms("3", "41"), {{"ICMS40/CST", "41"}, {"ICMS40/vICMS", "∅"}}},
      // A reason without an amount writes no pair on an invoice built here; a relief of zero read
      // with its reason goes back as read.
      {"CST 41 com motivo e sem valor", icms("3", "41", [](TIcms &i) { i.motDesICMS = QStringLiteral("7"); }),
       {{"ICMS40/vICMS", "∅"}, {"ICMS40/motDesICMS", "∅"}}},
      {"CST 41 lido com desoneração zero", icms("3", "41", [](TIcms &i) {
         i.motDesICMS = QStringLiteral("7");
         // The flag says that the zero was read from a document. Without it the same reason with
         // no amount writes neither element, as the case above shows.
         i.DesoneracaoZeroLida = true;
       }),
       {{"ICMS40/vICMS", "0.00"}, {"ICMS40/motDesICMS", "7"}}},
      // The reduction and the amount are written zero as well: a deferral in full has 0.00.
      {"CST 51 sem alíquota", icms("3", "51", [](TIcms &i) { i.pICMS = i.vICMS = 0; }),
       {{"ICMS51/vBC", "100.00"}, {"ICMS51/pICMS", "∅"}, {"ICMS51/pRedBC", "0.00"}, {"ICMS51/vICMS", "0.00"}}},
      {"CST 90", icms("3", "90", [](TIcms &i) { i.modBCST = msPauta; }),
       {{"ICMS90/pRedBC", "∅"}, {"ICMS90/modBCST", "5"}, {"ICMS90/vICMSST", "3.60"}}},
      {"CSOSN 101", icms("1", "101"), {{"ICMSSN101/pCredSN", "18.00"}, {"ICMSSN101/vCredICMSSN", "18.00"}}},
      // A document read has no ICMS rate or value here, and its credit where the reader put it.
      {"CSOSN 101 lido", icms("1", "101", [](TIcms &i) {
         i.pICMS = i.vICMS = 0;
         // With the ICMS rate and value at zero the credit comes from these fields; in the case
         // before, built with 18 in both, it comes from the rate and the value.
         i.pCredSN = 2.56;
         i.vCredICMSSN = 45.90 / 3;
       }),
       {{"ICMSSN101/pCredSN", "2.56"}, {"ICMSSN101/vCredICMSSN", "15.30"}}},
      {"CSOSN 400 no grupo 102", icms("1", "400"), {{"ICMSSN102/CSOSN", "400"}}},
      {"CSOSN 201: modBCST do modBC", icms("1", "201", [](TIcms &i) {
         // When modBC holds a price modality it wins: the result is 1, and the negative list in
         // modBCST is not used.
         i.modBC = miPauta;
         i.modBCST = msListaNegativa;
       }),
       {{"ICMSSN201/modBCST", "1"}, {"ICMSSN201/pCredSN", "0.00"}, {"ICMSSN201/vCredICMSSN", "0.00"}}},
      // A modality modBC cannot hold (the margin, the guideline price), as a reader leaves it,
      // is written from modBCST; the operation value has no code in this layout.
      {"CSOSN 201: MVA lida", icms("1", "201", [](TIcms &i) {
         // The operation value in modBC says nothing about ST, so the choice passes to modBCST,
         // and the margin gives 4.
         i.modBC = miValorOperacao;
         i.modBCST = msMargemValorAgregado;
       }),
       {{"ICMSSN201/modBCST", "4"}}},
      {"CSOSN 202: pauta lida", icms("1", "202", [](TIcms &i) {
         i.modBC = miValorOperacao;
         i.modBCST = msPauta;
       }),
       {{"ICMSSN202/modBCST", "5"}}},
      {"CSOSN 202: base do valor da operação", icms("1", "202", [](TIcms &i) {
         i.modBC = miPauta;
         // Has no code in the layout, but it does no harm here, since modBC already gives 1 and no
         // error is expected.
         i.modBCST = msValorOperacao;
       }),
       {{"ICMSSN202/modBCST", "1"}}},
      // 203 (exempt for the revenue band, with ST) is the other code of the same group.
      {"CSOSN 203 no grupo 202", icms("1", "203"),
       {{"ICMSSN202/CSOSN", "203"}, {"ICMSSN202/vBCST", "120.00"}, {"ICMSSN202/vICMSST", "3.60"}}},
      {"CSOSN 900 com base e sem ST", icms("2", "900", [](TIcms &i) { i.vBCST = 0; }),
       {{"ICMSSN900/modBC", "0"}, {"ICMSSN900/vBC", "100.00"}, {"ICMSSN900/modBCST", "∅"}, {"ICMSSN900/pCredSN", "∅"}}},
      // Beside a base the schema wants the rate and the value, zero as they may be.
      {"CSOSN 900 com base e alíquota zero", icms("1", "900", [](TIcms &i) { i.vBCST = 0; i.pICMS = i.vICMS = 0; }),
       {{"ICMSSN900/vBC", "100.00"}, {"ICMSSN900/pICMS", "0.00"}, {"ICMSSN900/vICMS", "0.00"}}},
      {"CSOSN 900 com base e valor zero", icms("1", "900", [](TIcms &i) { i.vBCST = 0; i.vICMS = 0; }),
       {{"ICMSSN900/pICMS", "18.00"}, {"ICMSSN900/vICMS", "0.00"}}},
      {"CSOSN 900 sem base", icms("1", "900", [](TIcms &i) {
         // Without a base the ICMS part is left out, but the ST base of 120 remains and needs a
         // modality; the operation value has no code, hence the error.
         i.vBC = 0;
         i.modBCST = msValorOperacao;
       }),
       {{"ICMSSN900/vBC", "∅"}, {"ICMSSN900/modBCST", "∅"}, {"ICMSSN900/vBCST", "120.00"}, {"ICMSSN900/pCredSN", "0.00"}},
       nullptr, "\n\rItem 1: modBCST pelo valor da operação sem código neste leiaute"},
  });
  // The pMVAST of 0.004 was written as "0.00" and taken out of the text.
  auto n = Nota200();
  // The function made by icms is called at once on this invoice, outside the table, because the
  // check below looks at the text and not at a path.
  icms("3", "10", [](TIcms &i) { i.pMVAST = 0.004; })(*n);
  const Escrito e = Escreve(*n);
  ASSERT_TRUE(e.ok);
  // A search of the whole text finds the name anywhere in the document, even in a place the path
  // of the table case does not reach.
  EXPECT_FALSE(e.xml.contains(QStringLiteral("pMVAST")));
}

// Covers the service tax, IPI, II, PIS and COFINS of an item. A service takes the place of ICMS
// and shuts out IPI and II, and an import brings a zeroed II even when the model has none.
TEST(EscritorNFe200, ItensServicoIPIIIPisCofins) {
  Executa200({
      {"serviço só pelo código da lista",
       [](auto &n) { n.Produtos[0]->Imposto.ISSQN.cListServ = QStringLiteral("14.01"); },
       {{"ISSQN/vBC", "0.00"}, {"ISSQN/cMunFG", "0000000"}, {"ISSQN/cListServ", "14.01"}, {"ISSQN/cSitTrib", "∅"},
        {"imposto/ICMS", "∅"}}},
      {"serviço isento",
       [](auto &n) {
         n.Produtos[0]->Imposto.ISSQN.vBC = 100;
         // With a base but no tax amount the service is written as exempt, I, and the T held here
         // is not passed on.
         n.Produtos[0]->Imposto.ISSQN.cSitTrib = QStringLiteral("T");
       },
       {{"ISSQN/cSitTrib", "I"}}},
      {"serviço tributado",
       [](auto &n) {
         n.Produtos[0]->Imposto.ISSQN.vBC = 100;
         // An amount of tax and no situation in the model give the ordinary taxed code, N.
         n.Produtos[0]->Imposto.ISSQN.vISSQN = 5;
       },
       {{"ISSQN/cSitTrib", "N"}, {"ISSQN/vISSQN", "5.00"}}},
      {"serviço com ISS retido",
       [](auto &n) {
         n.Produtos[0]->Imposto.ISSQN.vBC = 100;
         n.Produtos[0]->Imposto.ISSQN.vISSQN = 5;
         n.Produtos[0]->Imposto.ISSQN.cListServ = QStringLiteral("1401");
         // Withholding is kept as the model says, although the amount alone would give N.
         n.Produtos[0]->Imposto.ISSQN.cSitTrib = QStringLiteral("R");
       },
       {{"ISSQN/cSitTrib", "R"}}},
      {"serviço com ISS do substituto",
       [](auto &n) {
         n.Produtos[0]->Imposto.ISSQN.vBC = 100;
         n.Produtos[0]->Imposto.ISSQN.cListServ = QStringLiteral("1401");
         n.Produtos[0]->Imposto.ISSQN.cSitTrib = QStringLiteral("S");
       },
       {{"ISSQN/cSitTrib", "S"}}},
      {"base ínfima não faz serviço", [](auto &n) { n.Produtos[0]->Imposto.ISSQN.vBC = 0.0005; },
       {{"imposto/ISSQN", "∅"}, {"ICMS40/CST", "40"}}},
      {"IPI 50 sem valor", [](auto &n) { n.Produtos[0]->Imposto.IPI.SetCST(QStringLiteral("50")); },
       {{"IPI/cEnq", "999"}, {"IPITrib/CST", "50"}, {"IPITrib/vIPI", "0.00"}, {"IPI/IPINT", "∅"}}},
      // 05 is a not-taxed code of the layout's IPINT.
      {"IPI 05 em importação: não tributado; II zerado",
       [](auto &n) {
         n.Produtos[0]->Imposto.IPI.SetCST(QStringLiteral("05"));
         // A CFOP starting with 3 marks an import. It brings the zeroed II group and makes IPI 05
         // appear as IPINT; the same code on an internal sale, further down, writes no IPI.
         n.Produtos[0]->CFOP = QStringLiteral("3102");
       },
       {{"IPI/cEnq", "999"}, {"IPI/IPITrib", "∅"}, {"IPINT/CST", "05"}, {"II/vBC", "0.00"}, {"II/vIOF", "0.00"}}},
      // An IPI with its header alone, or on a service, would be refused: none, and an error.
      {"importação sem CST do IPI",
       [](auto &n) { n.Produtos[0]->CFOP = QStringLiteral("3102"); },
       {{"imposto/IPI", "∅"}, {"II/vII", "0.00"}}, nullptr, "\n\rItem 1: IPI sem CST"},
      {"IPI de CST desconhecido com valor",
       [](auto &n) {
         // A code that belongs to no IPI group is an error here, where there is an amount that
         // would otherwise be lost.
         n.Produtos[0]->Imposto.IPI.SetCST(QStringLiteral("07"));
         n.Produtos[0]->Imposto.IPI.vIPI = 3;
       },
       {{"imposto/IPI", "∅"}}, nullptr, "\n\rItem 1: CST 07 sem grupo de IPI"},
      {"serviço com IPI e II",
       [](auto &n) {
         TProduto &p = *n.Produtos[0];
         // The base makes the item a service, so the IPI and the II set below are both left out,
         // each with its own message, IPI first.
         p.Imposto.ISSQN.vBC = 100;
         p.Imposto.ISSQN.vISSQN = 5;
         p.Imposto.IPI.SetCST(QStringLiteral("53"));
         p.Imposto.II.vII = 4;
       },
       {{"ISSQN/vISSQN", "5.00"}, {"imposto/IPI", "∅"}, {"imposto/II", "∅"}}, nullptr,
       "\n\rItem 1: IPI em item de serviço (ISSQN)\n\rItem 1: II em item de serviço (ISSQN)"},
      {"IPI 99: valor zero",
       [](auto &n) {
         n.Produtos[0]->Imposto.IPI.SetCST(QStringLiteral("99"));
         n.Produtos[0]->Imposto.IPI.vIPI = 7;
         // The model's own classification is kept; 999 is written when it has none, as in the IPI
         // 50 case.
         n.Produtos[0]->Imposto.IPI.cEnq = QStringLiteral("123");
       },
       {{"IPI/cEnq", "123"}, {"IPITrib/vIPI", "0.00"}}},
      {"IPI 05 em venda interna: nenhum", [](auto &n) { n.Produtos[0]->Imposto.IPI.SetCST(QStringLiteral("05")); },
       {{"imposto/IPI", "∅"}, {"imposto/II", "∅"}}},
      {"IPI 52: não tributado", [](auto &n) { n.Produtos[0]->Imposto.IPI.SetCST(QStringLiteral("52")); },
       {{"IPINT/CST", "52"}}},
      {"PIS e COFINS 01 sem base",
       [](auto &n) { n.Produtos[0]->Imposto.Pis.CST = n.Produtos[0]->Imposto.Cofins.CST = QStringLiteral("01"); },
       {{"PISAliq/vBC", "0.00"}, {"COFINSAliq/vBC", "0.00"}}},
      {"PIS 49 e COFINS 03",
       [](auto &n) {
         // The code selects the group: 49 goes to PISOutr and 03 to COFINSQtde, which is written
         // with a zero amount although the model has no quantity.
         n.Produtos[0]->Imposto.Pis.CST = QStringLiteral("49");
         n.Produtos[0]->Imposto.Pis.vBC = 100;
         n.Produtos[0]->Imposto.Cofins.CST = QStringLiteral("03");
       },
       {{"PISOutr/CST", "49"}, {"PISOutr/vBC", "100.00"}, {"COFINSQtde/CST", "03"}, {"COFINSQtde/vCOFINS", "0.00"}}},
      {"PIS em branco; ST dentro da tolerância",
       [](auto &n) {
         // A blank code writes no PIS at all, which the schema requires; hence the entry in
         // kRecusados.
         n.Produtos[0]->Imposto.Pis.CST = QStringLiteral(" ");
         // Too small to count as a base, so there is no PISST; the full unit on the next line is
         // enough for COFINSST, whose base is then written as 0.00.
         n.Produtos[0]->Imposto.PisST.vBC = 0.001;
         n.Produtos[0]->Imposto.CofinsST.vCOFINS = 1;
       },
       {{"imposto/PIS", "∅"}, {"imposto/PISST", "∅"}, {"COFINSST/vCOFINS", "1.00"}, {"COFINSST/vBC", "0.00"}}},
  });
}

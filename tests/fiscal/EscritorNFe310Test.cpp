// The layout 3.10 writer through TNFeSerializer::NotaToXML: what it writes for the rules of the
// header, items, taxes and closing groups, and that complete documents, once signed, validate
// against nfe_v3.10.xsd.
#include <gtest/gtest.h>

#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/DespejaNota.h"
#include "tests/fiscal/EscritaNFe400.h"
#include "tests/fiscal/IdaEVolta.h"

namespace {

using namespace escrita400;
using runtime::EncodeDate;

// Passed to Executa by the table tests and to AssinaEValida by the round trip, so this constant
// alone decides which schema the signed documents of this file are held against.
const QString kEsquema = QStringLiteral("nfe_v3.10.xsd");

// The shared base invoice in layout 3.10: codes without GTIN are empty there.
std::unique_ptr<TNotaFiscalEletronica> Nota310() {
  // Versao selects the layout under test. Clearing the two codes reaches just the items the base
  // invoice has at this point, so an item added later has to come through Item310 to get the same
  // empty codes.
  auto n = NotaBase();
  n->Versao = tv310;
  for (auto &p : n->Produtos) p->cEAN = p->cEANTrib = QString();
  return n;
}

// Adds an item and empties its two codes as Nota310 does for the first one. Produtos holds its
// items through pointers, so a reference taken earlier stays good when this call makes the list
// grow. Several cases rely on that and keep using the first item after adding others.
TProduto &Item310(TNotaFiscalEletronica &n) {
  TProduto &p = NovoItem(n);
  p.cEAN = p.cEANTrib = QString();
  return p;
}

// The index counts from zero while the paths in the expectations count from one: Item(n, 1) is the
// item checked as det[2]. The item must exist already, since operator[] adds nothing and checks no
// bounds.
TProduto &Item(TNotaFiscalEletronica &n, size_t i = 0) { return *n.Produtos[i]; }

// A full interstate sale: two items (a car with its vehicle group, an imported part with its
// declaration), references, authorised readers, a carrier, instalments and print options.
void Completa(TNotaFiscalEletronica &n) {
  // The recipient moves to another state than the issuer's, which is what turns ide/idDest into 2.
  // The city code changes along with the state so that the address stays coherent.
  n.Destinatario.enderDest.SetUF(QStringLiteral("RJ"));
  n.Destinatario.enderDest.cMun = 3304557;
  TProduto &v = Item(n);
  Veiculo(v);
  v.CFOP = QStringLiteral("6102");
  TIcms &icms = v.Imposto.ICMS;
  // The amounts agree with one another: a base of 100 at 12% gives 12.00 of ICMS. modBC for the
  // value of the operation is written as code 3.
  icms.SetCST(QStringLiteral("00"));
  icms.modBC = miValorOperacao;
  icms.vBC = 100;
  icms.pICMS = 12;
  icms.vICMS = 12;
  // CST 50 puts the amounts under IPITrib. 5% of 100 is 5.00, the same figure given to
  // TotalICMS.vIPI at the end of this function, so a change here has to be made there too.
  v.Imposto.IPI.SetCST(QStringLiteral("50"));
  v.Imposto.IPI.vBC = 100;
  v.Imposto.IPI.pIPI = 5;
  v.Imposto.IPI.vIPI = 5;
  // CST 01 leads to the groups taxed by rate, PISAliq and its COFINS counterpart. On the base of
  // 100 the rates and the amounts are the same numbers: 1.65% is 1.65 and 7.6% is 7.60.
  v.Imposto.Pis.CST = v.Imposto.Cofins.CST = QStringLiteral("01");
  v.Imposto.Pis.vBC = v.Imposto.Cofins.vBC = 100;
  v.Imposto.Pis.pPIS = 1.65;
  v.Imposto.Pis.vPIS = 1.65;
  v.Imposto.Cofins.pCOFINS = 7.6;
  v.Imposto.Cofins.vCOFINS = 7.6;
  // The destination's share is the difference between its rate and the interstate one: 18 less 12
  // leaves 6% of 100, which is 6.00.
  v.Imposto.ICMSUFDest.pICMSUFDest = 18;
  v.Imposto.ICMSUFDest.vICMSUFDest = 6;
  v.Imposto.ICMSUFDest.pICMSInter = 12;
  // The ampersand is deliberate: the writer turns it into the word "e", and the expected text is
  // "Chassi e motor conferidos". The carrier's name further down puts the same rule to the test.
  v.SetinfAdProd(QStringLiteral("Chassi & motor conferidos"));

  // The second item carries what the first lacks: freight, an order reference, an import
  // declaration and a tax by substitution. It also shows that the groups of one item do not leak
  // into the other.
  TProduto &i = Item310(n);
  i.CFOP = QStringLiteral("6102");
  i.vFrete = 10;
  i.SetxPed(QStringLiteral("PED-77"));
  i.nItemPed = QStringLiteral("1");
  TDI &di = i.DI;
  di.nDI = QStringLiteral("1234567890");
  // Both dates are needed. Left unset they stand at 1899-12-30, and the writer reports the
  // declaration as lacking its dates, as a case of the Itens test shows.
  di.dDI = di.dDesemb = EncodeDate(2025, 2, 1);
  di.xLocDesemb = QStringLiteral("Santos");
  // Without this state the whole DI group is dropped from the text, even when the number and the
  // place of clearance are filled in.
  di.UFDesemb = QStringLiteral("SP");
  // Code 1 is transport by sea, the one for which a declaration built here writes vAFRMM. The
  // mode, acquirer and state of the third party stay unset on purpose: the writer fills them in
  // with 3 and the issuer's CNPJ and state.
  di.tpViaTransp = QStringLiteral("1");
  di.vAFRMM = 25;
  di.cExportador = QStringLiteral("EXP-1");
  di.nAdicao = di.nSeqAdic = 1;
  di.cFabricante = QStringLiteral("FAB-1");
  i.Imposto.ICMS.SetCST(QStringLiteral("10"));
  i.Imposto.ICMS.modBCST = msMargemValorAgregado;
  // The substitution figures follow from the margin: 100 raised by 40% is a base of 140, 18% of it
  // is 25.20, and taking off 12.00 of own tax leaves the 13.20 given as vICMSST.
  i.Imposto.ICMS.pMVAST = 40;
  i.Imposto.ICMS.vBCST = 140;
  i.Imposto.ICMS.pICMSST = 18;
  i.Imposto.ICMS.vICMSST = 13.2;
  // Code 49 belongs to neither the rate nor the untaxed group. It is written under COFINSOutr, so
  // the two items of this document cover two different groups of the same tax.
  i.Imposto.Pis.CST = i.Imposto.Cofins.CST = QStringLiteral("49");

  TNFref &ref = Novo(n.Identificacao.NFref);
  ref.refNFe = QStringLiteral("35250312345678000195550010000009991123456780");
  Novo(n.AutXML).SetCNPJCPF(QStringLiteral("12345678909"));
  TFrete &f = n.Frete;
  // This choice is written as modFrete 1, the freight on the recipient's account. A real carrier
  // follows, because the transporta group is filled from the person type, the document and the
  // name.
  f.modFrete = pcDestinatario;
  f.TipoPessoa = tpPessoaJuridica;
  f.SetCNPFCPF(QStringLiteral("11222333000181"));
  f.SetxNome(QStringLiteral("Transportes Rapidos & Cia"));
  f.UF = QStringLiteral("SP");
  f.placa = QStringLiteral("ABC1234");
  f.UFPlaca = QStringLiteral("SP");
  // Volumes and weights differ in form: the quantity is written as the bare 2, and the weight with
  // three decimals, 1350.500.
  f.qVol = 2;
  f.pesoB = 1350.5;
  TTitulo &t = Novo(n.Titulos);
  t.nDup = QStringLiteral("1001/1");
  t.dVenc = EncodeDate(2025, 4, 10);
  t.vDup = 112;
  // This second title has a number and no amount. It is there to be left out, which the check that
  // counts a single dup proves.
  Novo(n.Titulos).nDup = QStringLiteral("sem valor");
  n.SetinfCpl(QStringLiteral("Pedido 77"));
  // Print options are not written under their own name. They are gathered into one obsCont called
  // OBSZYN as name=value, so this one is looked for as PDESC=S.
  TObsCont &o = Novo(n.ObsCont);
  o.xCampo = QStringLiteral("PDESC");
  o.xTexto = QStringLiteral("S");
  n.xNEmp = QStringLiteral("EMP-9");
  n.TotalICMS.vIPI = 5;
}

// A row gives a name, a function that prepares the invoice and pairs of path and expected text.
// The sign ∅ stands for an element that is absent, while an empty string asks for an element that
// is present with no content: cEAN is expected empty in the first row, pag not there. What follows
// in a row is the schema flag, a check on the model, a check on the raw text and the expected
// error.
TEST(EscritorNFe310, DocumentoCompletoValidaNoEsquema) {
  Executa(
      {
          {"base",
           [](TNotaFiscalEletronica &) {},
           {{"infNFe/@versao", "3.10"},
            {"ide/indPag", "0"},
            {"ide/mod", "55"},
            {"ide/tpAmb", "1"},
            {"ICMS40/CST", "40"},
            {"PISNT/CST", "07"},
            {"transp/modFrete", "9"},
            {"cEAN", ""},
            {"pag", "∅"},
            {"infRespTec", "∅"},
            {"infAdic", "∅"}},
           true,
           nullptr,
           [](const TNotaFiscalEletronica &n, const QString &xml) {
             EXPECT_FALSE(xml.contains(QStringLiteral("Signature")));  // written unsigned
             // The key is built before cDV is written: both carry the same check digit.
             const QString id = Xp(xml)("infNFe/@Id");
             // The identifier is the prefix NFe and the 44 digits of the access key, so 3 + 44 =
             // 47 characters. Its last digit is the check digit.
             EXPECT_EQ(id.size(), 47);
             EXPECT_EQ(id.right(1), Xp(xml)("ide/cDV"));
             // The digit is compared with the model too, because the writer leaves the value it
             // worked out in cDV as well as in the text.
             EXPECT_EQ(Xp(xml)("ide/cDV"), QString::number(n.Identificacao.cDV));
           }},
          {"completa",
           Completa,
           {{"ide/idDest", "2"},
            {"NFref/refNFe", "35250312345678000195550010000009991123456780"},
            {"autXML/CPF", "12345678909"},
            {"entrega/CNPJ", "98765432000198"},
            {"entrega/xLgr", "Avenida Brasil"},
            {"det[1]/prod/veicProd/tpOp", "1"},
            {"det[1]/imposto/ICMS/ICMS00/modBC", "3"},
            {"det[1]/imposto/IPI/cEnq", "999"},
            {"det[1]/imposto/IPI/IPITrib/vIPI", "5.00"},
            {"det[1]/imposto/PIS/PISAliq/pPIS", "1.65"},
            {"det[1]/imposto/ICMSUFDest/vICMSUFDest", "6.00"},
            {"det[1]/infAdProd", "Chassi e motor conferidos"},
            {"det[2]/prod/DI/vAFRMM", "25.00"},
            {"det[2]/prod/DI/tpIntermedio", "3"},
            {"det[2]/prod/DI/CNPJ", "12345678000195"},
            {"det[2]/prod/DI/UFTerceiro", "SP"},
            {"det[2]/prod/xPed", "PED-77"},
            {"det[2]/imposto/ICMS/ICMS10/modBCST", "4"},
            {"det[2]/imposto/ICMS/ICMS10/pMVAST", "40.00"},
            {"det[2]/imposto/COFINS/COFINSOutr/CST", "49"},
            {"transp/modFrete", "1"},
            {"transporta/xNome", "Transportes Rapidos e Cia"},
            {"vol/qVol", "2"},
            {"vol/pesoB", "1350.500"},
            {"dup/nDup", "1001/1"},
            {"dup/vDup", "112.00"},
            {"fat", "∅"},
            {"obsCont[@xCampo='OBSZYN']/xTexto", "PDESC=S"},
            {"compra/xNEmp", "EMP-9"},
            {"ICMSTot/vIPI", "5.00"}},
           true,
           nullptr,
           [](const TNotaFiscalEletronica &, const QString &xml) {
             const Xp x(xml);
             EXPECT_EQ(x.Conta(QStringLiteral("dup")), 1);  // a title of value 0 is left out
             // Filhos returns the names of the children in document order. The schema defines
             // these groups as a sequence, so an element in the wrong place is refused even when
             // its content is right.
             EXPECT_EQ(x.Filhos(QStringLiteral("det[1]/imposto")),
                       QStringList({"ICMS", "IPI", "PIS", "COFINS", "ICMSUFDest"}));
             // Thirteen children from cProd to vUnTrib come before the optional ones and are
             // skipped, so vFrete is the fourteenth. A new element written ahead of it would shift
             // the count and fail this comparison.
             EXPECT_EQ(x.Filhos(QStringLiteral("det[2]/prod")).mid(13),
                       QStringList({"vFrete", "indTot", "DI", "xPed", "nItemPed"}));
           }},
          // A declaration read keeps the acquirer and the AFRMM it came with; where it had none,
          // none is written (not the issuer's, nor an AFRMM of 0.00 for a sea import).
          {"DI lida por conta e ordem de terceiro",
           [](auto &n) {
             // Completa has to run first: it creates the second item and fills its declaration,
             // and the lines below then replace some of those values.
             Completa(n);
             TDI &di = Item(n, 1).DI;
             // ComoLido switches off the values the writer would supply by itself. Mode 7 is not
             // sea transport, so without this flag the tax of 15.30 would not be expected, and the
             // acquirer would be the issuer.
             di.ComoLido = true;
             di.tpViaTransp = QStringLiteral("7");
             di.TemAFRMM = true;
             di.vAFRMM = 15.3;
             di.tpIntermedio = QStringLiteral("2");
             di.CNPJ = QStringLiteral("33000167000101");
             di.UFTerceiro = QStringLiteral("MG");
           },
           {{"det[2]/prod/DI/tpViaTransp", "7"},
            {"det[2]/prod/DI/vAFRMM", "15.30"},
            {"det[2]/prod/DI/tpIntermedio", "2"},
            {"det[2]/prod/DI/CNPJ", "33000167000101"},
            {"det[2]/prod/DI/UFTerceiro", "MG"}}},
          {"DI lida por conta própria, marítima sem AFRMM",
           [](auto &n) {
             Completa(n);
             TDI &di = Item(n, 1).DI;
             // Completa left 25 in vAFRMM and sea transport in the mode, yet nothing sets
             // TemAFRMM. The expected absence of the element shows that, for a declaration read,
             // the presence mark decides and not the amount.
             di.ComoLido = true;
             // With mode 1 no third party takes part, so the CNPJ and the state must stay out of
             // the text rather than fall back to the issuer's.
             di.tpIntermedio = QStringLiteral("1");
           },
           {{"det[2]/prod/DI/tpViaTransp", "1"},
            {"det[2]/prod/DI/vAFRMM", "∅"},
            {"det[2]/prod/DI/tpIntermedio", "1"},
            {"det[2]/prod/DI/CNPJ", "∅"},
            {"det[2]/prod/DI/UFTerceiro", "∅"}}},
      },
      true, Nota310, kEsquema);
}

// Most rows alter one aspect of the base invoice and look at the header, the parties or the
// places. Several come in pairs where the neighbour differs in one field, which is what shows the
// field that decides; keep both sides when changing a rule.
TEST(EscritorNFe310, CabecalhoEPartes) {
  Executa(
      {
          // A nine-digit code keeps its last eight digits in ide/cNF as in the key, which the
          // schema takes.
          {"código numérico de nove dígitos",
           [](auto &n) { n.Identificacao.cNF = 123456789; },
           {{"ide/cNF", "23456789"}},
           true,
           nullptr,
           [](const TNotaFiscalEletronica &, const QString &xml) {
             const qsizetype id = xml.indexOf(QStringLiteral("Id=\"NFe"));
             // indexOf gives -1 when the text is missing. Stopping at that point keeps the offset
             // below from being counted from a meaningless place.
             ASSERT_GE(id, 0);
             // Seven characters for Id="NFe, then the 35 digits that precede the code in the key:
             // state 2, year and month 4, CNPJ 14, model 2, series 3, number 9 and emission type
             // 1. The eight digits taken must equal ide/cNF: 123456789 loses its leading 1 in both
             // places.
             EXPECT_EQ(xml.mid(id + 7 + 35, 8), "23456789");
           }},
          // An entry naming several documents gives an NFref each, in its order (one NFref
          // holding them is refused); the signed key has no place in this layout.
          {"entrada com chave, nota de produtor e CT-e: um NFref cada",
           [](auto &n) {
             // One entry is filled with four kinds of reference at once. Three of them are
             // expected back as NFref[1] to NFref[3], in the order electronic invoice, producer's
             // invoice, CT-e.
             TNFref &r = Novo(n.Identificacao.NFref);
             r.refNFe = QStringLiteral("35250312345678000195550010000009991123456780");
             r.RefNFP.cUF = 35;
             r.RefNFP.AAMM = QStringLiteral("2502");
             // Eleven digits make this a CPF, and the single CNPJCPF field is written under the
             // CPF element.
             r.RefNFP.CNPJCPF = QStringLiteral("12345678909");
             r.RefNFP.IE = QStringLiteral("ISENTO");
             r.RefNFP.modelo = QStringLiteral("04");
             r.RefNFP.serie = 1;
             r.RefNFP.nNF = 15;
             r.refCTe = QStringLiteral("35250212345678000195570010000000011000000011");
             r.RefNFeSig = QStringLiteral("35250212345678000195550010000009981123456788");
             // An entry with nothing filled in gives no NFref of its own: the expectation that
             // NFref[4] is absent covers this one as well as the signed key.
             Novo(n.Identificacao.NFref);
           },
           {{"NFref[1]/refNFe", "35250312345678000195550010000009991123456780"},
            {"NFref[1]/refNFP", "∅"},
            {"NFref[2]/refNFP/CPF", "12345678909"},
            {"NFref[2]/refNFP/nNF", "15"},
            {"NFref[2]/refNFe", "∅"},
            {"NFref[3]/refCTe", "35250212345678000195570010000000011000000011"},
            {"NFref[4]", "∅"}},
           true},
          {"modelo vazio vira 55 no modelo",
           [](auto &n) { n.Identificacao.modNF.clear(); },
           {{"ide/mod", "55"}},
           true,
           [](const TNotaFiscalEletronica &n) { EXPECT_EQ(n.Identificacao.modNF, "55"); }},
          {"NFC-e",
           [](auto &n) {
             // Model 65 changes several groups at once: no exit time, printing format 4, no
             // carrier, no billing and no places, while the payment, which the base NF-e does not
             // write, appears. The rows below fill in some of those groups so that their absence
             // means something.
             n.Identificacao.modNF = QStringLiteral("65");
             // Without a street the recipient's address is not written at all, rather than as a
             // group with an empty element inside.
             n.Destinatario.enderDest.SetxLgr(QString());
             n.Frete.SetxNome(QStringLiteral("Transportadora"));
             // Thirteen digits, one short of a CNPJ. The writer completes it with a zero on the
             // left, giving 01222333000181, and in the same way brand 2 becomes 02.
             n.Pag.front()->card.CNPJ = QStringLiteral("1222333000181");
             n.Pag.front()->card.tBand = 2;
             n.Pag.front()->card.cAut = QStringLiteral("AUT1");
             // A title with an amount would give a dup in an NF-e. In this model it must not bring
             // the cobr group back.
             Novo(n.Titulos).vDup = 100;
           },
           {{"ide/dhSaiEnt", "∅"},
            {"ide/tpImp", "4"},
            {"dest/indIEDest", "9"},
            {"dest/IE", "∅"},
            {"enderDest", "∅"},
            {"transporta", "∅"},
            {"transp/modFrete", "9"},
            {"cobr", "∅"},
            {"pag/tPag", "01"},
            {"pag/vPag", "100.00"},
            {"card/CNPJ", "01222333000181"},
            {"card/tBand", "02"},
            {"entrega", "∅"},
            {"retirada", "∅"}},
           true},
          // Payments read go back as they came, an NF-e's too, each card with its integration
          // type; the card the writer builds has none.
          {"NF-e com pagamentos lidos",
           [](auto &n) {
             // Codes go out with two digits, so 3 becomes 03. The two payments, 45.90 and 54.10,
             // add up to the 100.00 of the base invoice.
             n.Pag.front()->tPag = 3;
             n.Pag.front()->vPag = 45.9;
             // The card is filled by position, so this list depends on the order in which its
             // members are declared.
             n.Pag.front()->card = {QStringLiteral("01425787000104"), QStringLiteral("AUT1"), 2, 2, {}, {}};
             // The second payment has no card data, and its card group is expected to be absent
             // rather than empty.
             TTPag &resto = Novo(n.Pag);
             resto.tPag = 99;
             resto.vPag = 54.1;
             // This flag is what brings the pag groups into an NF-e. The base invoice also has a
             // payment in the model, and its text has none.
             n.PagComoLido = true;
           },
           {{"pag[1]/tPag", "03"},
            {"pag[1]/vPag", "45.90"},
            {"pag[1]/card/tpIntegra", "2"},
            {"pag[1]/card/CNPJ", "01425787000104"},
            {"pag[1]/card/tBand", "02"},
            {"pag[1]/card/cAut", "AUT1"},
            {"pag[2]/tPag", "99"},
            {"pag[2]/vPag", "54.10"},
            {"pag[2]/card", "∅"}},
           true},
          {"estrangeiro: idDest pelo CFOP do último item",
           [](auto &n) {
             n.Destinatario.enderDest.SetUF(QStringLiteral("EX"));
             // Four characters are under the minimum of five, so zeros are put on the left up to
             // twenty: sixteen zeros and then AB12.
             n.Destinatario.idEstrangeiro = QStringLiteral("AB12");
             // The two codes pull in opposite directions: 7101 is an export and would give 3, 5102
             // is a sale within the state and gives 1. The expected 1 shows that the last item
             // wins.
             Item(n).CFOP = QStringLiteral("7101");
             Item310(n).CFOP = QStringLiteral("5102");
           },
           {{"ide/idDest", "1"},
            {"dest/idEstrangeiro", "0000000000000000AB12"},
            {"dest/indIEDest", "9"},
            {"dest/CNPJ", "∅"}},
           false},
          // Five to twenty characters go as they are: padded, "EXTERIOR" or a passport number came
          // back from the reader as another identification.
          {"estrangeiro com identificação de 5 a 20 caracteres",
           [](auto &n) {
             n.Destinatario.enderDest.SetUF(QStringLiteral("EX"));
             n.Destinatario.idEstrangeiro = QStringLiteral("EXTERIOR");
             Item(n).CFOP = QStringLiteral("7101");
           },
           {{"ide/idDest", "3"}, {"dest/idEstrangeiro", "EXTERIOR"}, {"dest/CNPJ", "∅"}},
           false},
          {"estrangeiro sem itens",
           [](auto &n) {
             n.Destinatario.enderDest.SetUF(QStringLiteral("EX"));
             // Twenty-five characters: the text keeps the first twenty and the error reports the
             // excess. With no items there is no CFOP to look at, and a recipient abroad then
             // gives idDest 3.
             n.Destinatario.idEstrangeiro = QStringLiteral("1234567890123456789012345");
             n.Produtos.clear();
           },
           {{"ide/idDest", "3"}, {"dest/idEstrangeiro", "12345678901234567890"}, {"det", "∅"}},
           false, nullptr, nullptr, "\n\rIdentificação do destinatário estrangeiro com mais de 20 caracteres"},
          {"contingência SVC-AN",
           [](auto &n) { n.Identificacao.tpEmis = feSVCAN; },
           {{"ide/tpEmis", "6"},
            {"ide/dhCont", "2025-03-10T09:30:00-03:00"},
            {"ide/xJust", "Contingencia em funcao de problemas tecnico de internet"}}},
          // A document read keeps its contingency time and reason; a reason the layout does not
          // take (under 15 characters) gives way to the fixed one.
          {"contingência com os dados do modelo",
           [](auto &n) {
             n.Identificacao.tpEmis = feContingenciaOFF;
             // A time a day before the one the other contingency cases expect, so that a value
             // taken from anywhere but the model would be noticed. The written offset of -03:00 is
             // added by the writer.
             n.Identificacao.dhCont = runtime::EncodeDateTime(2025, 3, 9, 8, 15, 0, 0);
             // At 32 characters this reason is over the minimum of 15 and goes out unchanged.
             n.Identificacao.SetxJust(QStringLiteral("Falha de comunicacao com a SEFAZ"));
           },
           {{"ide/tpEmis", "2"},
            {"ide/dhCont", "2025-03-09T08:15:00-03:00"},
            {"ide/xJust", "Falha de comunicacao com a SEFAZ"}}},
          {"contingência FS-DA",
           [](auto &n) { n.Identificacao.tpEmis = feFSDA; },
           {{"ide/tpEmis", "5"},
            {"ide/dhCont", "2025-03-10T09:30:00-03:00"},
            {"ide/xJust", "Contingencia em funcao de problemas tecnico de internet"}}},
          {"contingência SVC-RS com justificativa curta demais",
           [](auto &n) {
             n.Identificacao.tpEmis = feSVCRS;
             // Five characters are too few, so the fixed reason replaces this one. The model has
             // no dhCont either, and the time expected is the one the other cases without it get.
             n.Identificacao.SetxJust(QStringLiteral("Outra"));
           },
           {{"ide/tpEmis", "7"},
            {"ide/dhCont", "2025-03-10T09:30:00-03:00"},
            {"ide/xJust", "Contingencia em funcao de problemas tecnico de internet"}}},
          // The layout requires tpEmis: the offline NFC-e contingency writes its "9" and the
          // document passes the schema.
          {"contingência offline da NFC-e",
           [](auto &n) { n.Identificacao.tpEmis = feContingenciaNFCE; },
           {{"ide/tpEmis", "9"}, {"ide/dhCont", "∅"}, {"ide/xJust", "∅"}},
           true,
           nullptr,
           [](const TNotaFiscalEletronica &, const QString &xml) {
             // tpEmis has to stand between tpImp and cDV. The thirteenth to the fifteenth child of
             // ide are compared by name, which checks its position as well as its presence.
             EXPECT_EQ(Xp(xml).Filhos(QStringLiteral("ide")).mid(12, 3),
                       QStringList({"tpImp", "tpEmis", "cDV"}));
           }},
          {"homologação com CPF",
           [](auto &n) {
             // In the test environment a recipient with a CPF is replaced by a fixed CNPJ and a
             // fixed name, and the state registration goes away both in the text and in the model.
             // The next row shows that a recipient with a CNPJ keeps its own number and
             // registration.
             n.Identificacao.tpAmb = taHomologacao;
             n.Destinatario.TipoPessoa = tpPessoaFisica;
             n.Destinatario.SetCNPJCPF(QStringLiteral("12345678909"));
           },
           {{"ide/tpAmb", "2"},
            {"dest/CNPJ", "99999999000191"},
            {"dest/CPF", "∅"},
            {"dest/xNome", "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"},
            {"dest/indIEDest", "9"},
            {"dest/IE", "∅"}},
           true,
           [](const TNotaFiscalEletronica &n) { EXPECT_EQ(n.Destinatario.IE(), ""); }},
          {"homologação com CNPJ mantém CNPJ e IE",
           [](auto &n) { n.Identificacao.tpAmb = taHomologacao; },
           {{"dest/CNPJ", "98765432000198"}, {"dest/IE", "123456789012"}, {"dest/indIEDest", "1"}}},
          {"produção com CPF",
           [](auto &n) {
             // A person with a CPF is written as a non-contributor, indicator 9, but in production
             // the registration present in the model still goes out beside it. Compare this with
             // the test environment, where it is removed.
             n.Destinatario.TipoPessoa = tpPessoaFisica;
             n.Destinatario.SetCNPJCPF(QStringLiteral("12345678909"));
             n.Identificacao.indFinal = QStringLiteral("1");
           },
           {{"dest/CPF", "12345678909"}, {"dest/indIEDest", "9"}, {"dest/IE", "123456789012"}},
           false},
          {"IE isento",
           [](auto &n) { n.Destinatario.SetIE(QStringLiteral("ISENTO")); },
           {{"dest/indIEDest", "2"}, {"dest/IE", "∅"}}},
          {"indIEDest do modelo vence a IE e o consumidor final",
           [](auto &n) {
             // An indicator already in the model is taken as it is. The registration would point
             // to 1 and the final consumer to 9, and the 2 set here wins over both. Unlike the
             // ISENTO case, the registration itself is still written.
             n.Destinatario.indIEDest = QStringLiteral("2");
             n.Identificacao.indFinal = QStringLiteral("1");
           },
           {{"dest/indIEDest", "2"}, {"dest/IE", "123456789012"}}},
          {"retirada numa entrada presencial",
           [](auto &n) { n.Identificacao.tpNF = tnEntrada; },
           {{"ide/tpNF", "0"},
            {"retirada/CNPJ", "98765432000198"},
            {"retirada/xLgr", "Avenida Brasil"},
            {"retirada/UF", "SP"},
            {"entrega", "∅"}}},
          // A document read without a place keeps none: the place built for an invoice of this
          // system (the recipient at the issuer's address) is not one the document declared.
          {"nota lida sem locais",
           [](auto &n) {
             // The same sale without the flag is the complete case above, where the entrega group
             // is expected with the recipient's CNPJ. The flag is the single difference between
             // the two.
             Completa(n);
             n.LocaisComoLidos = true;
           },
           {{"ide/idDest", "2"}, {"ide/indPres", "1"}, {"entrega", "∅"}, {"retirada", "∅"}}},
          {"entrada lida sem locais",
           [](auto &n) {
             // The incoming counterpart: the row for an entry made in person expects a retirada
             // group from the same invoice, and this flag alone takes it away.
             n.Identificacao.tpNF = tnEntrada;
             n.LocaisComoLidos = true;
           },
           {{"ide/tpNF", "0"}, {"retirada", "∅"}, {"entrega", "∅"}}},
          // Required element this layout has no code for: the document is an error, not a
          // success the schema refuses.
          {"finalidade de crédito sem finNFe",
           [](auto &n) { n.Identificacao.finNFe = fnCredito; },
           {{"ide/finNFe", "∅"}},
           false, nullptr, nullptr, "\n\rfinNFe 5 sem código neste leiaute"},
          {"finalidade de débito sem finNFe",
           [](auto &n) { n.Identificacao.finNFe = fnDebito; },
           {{"ide/finNFe", "∅"}},
           false, nullptr, nullptr, "\n\rfinNFe 6 sem código neste leiaute"},
          {"devolução com finNFe 4",
           [](auto &n) { n.Identificacao.finNFe = fnDevolucaoRetorno; },
           {{"ide/finNFe", "4"}}},
      },
      true, Nota310, kEsquema);
}

// Covers the product part of an item: number formats, optional amounts, the import declaration,
// vehicle and fuel. Where the writer reports an error it still produces the text, so such rows
// check both.
TEST(EscritorNFe310, Itens) {
  Executa(
      {
          {"números, códigos vazios e valores opcionais",
           [](auto &n) {
             TProduto &p = Item(n);
             // The number of decimals depends on the field: four for the quantity, ten for the
             // unit price and two for the total, giving 2.0000, 1.5000000000 and 1234.50.
             p.qCom = 2;
             p.vUnCom = 1.5;
             p.vProd = 1234.5;
             p.vFrete = 0.004;  // rounds to 0.00, which the optional amount refuses
             // The counterpart of the freight above: 0.006 rounds up to 0.01 and is therefore
             // written. The negative discount on the next line is left out like a zero.
             p.vSeg = 0.006;
             p.vDesc = -1;
             // A required element is written even when empty, so xProd appears with no content.
             // The additional information is optional, and a text of blanks alone counts as none.
             p.SetxProd(QString());
             p.SetinfAdProd(QStringLiteral("   "));
             Item310(n);
             Item310(n);
           },
           {{"det[3]/@nItem", "3"},
            {"det[1]/prod/qCom", "2.0000"},
            {"det[1]/prod/vUnCom", "1.5000000000"},
            {"det[1]/prod/vProd", "1234.50"},
            {"det[1]/prod/vFrete", "∅"},
            {"det[1]/prod/vSeg", "0.01"},
            {"det[1]/prod/vDesc", "∅"},
            {"det[1]/prod/xProd", ""},
            {"det[1]/prod/cEANTrib", ""},
            {"det[1]/infAdProd", "∅"}},
           false},
          {"DI sem UF e via não marítima",
           [](auto &n) {
             // This declaration has a number and a place but no state, and it disappears without
             // an error. The second item copies it and adds the state, which is enough for the
             // group to be written and its other gaps to be reported.
             TProduto &p = Item(n);
             p.DI.nDI = QStringLiteral("1");
             p.DI.xLocDesemb = QStringLiteral("Santos");
             TProduto &q = Item310(n);
             q.DI = p.DI;
             q.DI.UFDesemb = QStringLiteral("SP");
             // Mode 4 is not transport by sea, so the 9 set on the next line must not reach the
             // text.
             q.DI.tpViaTransp = QStringLiteral("4");
             q.DI.vAFRMM = 9;
           },
           {{"det[1]/prod/DI", "∅"},
            {"det[2]/prod/DI/tpViaTransp", "4"},
            {"det[2]/prod/DI/vAFRMM", "∅"},
            {"det[2]/prod/DI/adi/nAdicao", "∅"}},
           false,
           nullptr,
           nullptr,
           // The layout requires the addition's number, which this DI lacks.
           // Its dates never set either: 1899-12-30, which the schema refuses.
           "\n\rItem 2: DI sem número de adição (nAdicao) neste leiaute"
           "\n\rItem 2: DI sem data de registro (dDI) ou de desembaraço (dDesemb)"},
          {"veículo e combustível",
           [](auto &n) {
             TProduto &p = Item(n);
             Veiculo(p);
             // This kind of operation is written as 0; the vehicle of the complete document has 1.
             // A manufacturing year of zero is padded to four digits as 0000, not left out.
             p.veicProd.tpOp = toOutros;
             p.veicProd.anoMod = 2020;
             p.veicProd.anoFab = 0;
             p.cProdANP = QStringLiteral("210203001");
             // The CFOP decides the state of consumption of the fuel. 5656 is a sale within the
             // state and gives the issuer's SP, while 6656 on the second item is interstate and
             // gives the recipient's RJ.
             p.CFOP = QStringLiteral("5656");
             n.Destinatario.enderDest.SetUF(QStringLiteral("RJ"));
             Item310(n).cProdANP = QStringLiteral("210203001");
             Item(n, 1).CFOP = QStringLiteral("6656");
           },
           {{"det[1]/prod/veicProd/tpOp", "0"},
            {"det[1]/prod/veicProd/anoMod", "2020"},
            {"det[1]/prod/veicProd/anoFab", "0000"},
            {"det[1]/prod/comb/UFCons", "SP"},
            {"det[2]/prod/comb/UFCons", "RJ"}},
           false},
      },
      true, Nota310, kEsquema);
}

// Tax rules depend on the regime as much as on the code, so the ICMS rows set both. Several pairs
// set an invoice made here against one that was read: for the latter the writer must keep what
// came in instead of applying its own choices.
TEST(EscritorNFe310, ImpostosDoItem) {
  // Builds the preparation function of an ICMS row. A CRT of 1 selects the simple regime and its
  // CSOSN codes, 3 the normal one with CST codes. The optional function runs last, so it can
  // override what setting the code did; left at nullptr it is empty and is skipped.
  const auto icms = [](const char *crt, const char *cst, std::function<void(TIcms &)> f = nullptr) {
    // Capturing by copy is required: the returned function runs after this call has ended, when
    // its parameters no longer exist. The two char pointers are copied as pointers, which holds
    // because the rows pass string literals.
    return [=](TNotaFiscalEletronica &n) {
      n.Emitente.CRT = QString::fromLatin1(crt);
      Item(n).Imposto.ICMS.SetCST(QString::fromLatin1(cst));
      if (f) f(Item(n).Imposto.ICMS);
    };
  };
  Executa(
      {
          {"CST 00 com zeros",
           icms("3", "00"),
           {{"ICMS00/modBC", "0"},
            {"ICMS00/vBC", "0.00"},
            {"ICMS00/pICMS", "0.00"},
            {"ICMS00/vICMS", "0.00"}}},
          {"CST 41 com desoneração",
           icms("3", "41",
                [](TIcms &c) {
                  // The reason is written together with an amount. The next row sets the same
                  // reason without one and expects no motDesICMS.
                  c.motDesICMS = QStringLiteral("9");
                  c.vICMSDeson = 10;
                }),
           {{"ICMS40/vICMSDeson", "10.00"}, {"ICMS40/motDesICMS", "9"}}},
          {"CST 41 sem valor desonerado",
           icms("3", "41", [](TIcms &c) { c.motDesICMS = QStringLiteral("9"); }),
           {{"ICMS40/motDesICMS", "∅"}}},
          {"CST 10 com base do valor da operação",
           icms("3", "10", [](TIcms &c) { c.modBCST = msValorOperacao; }),
           {{"ICMS10/modBCST", "4"}, {"ICMS10/pMVAST", "∅"}}},
          {"CST 10 com base de preço tabelado",
           icms("3", "10", [](TIcms &c) { c.modBCST = msPrecoTabelado; }),
           {{"ICMS10/modBCST", "0"}}},
          // That base has no code in this layout, and the substitution block is refused without
          // one: the item is an error, the text still written.
          {"CST 30 com base do valor da operação",
           icms("3", "30", [](TIcms &c) { c.modBCST = msValorOperacao; }),
           {{"ICMS30/modBCST", "∅"}},
           false, nullptr, nullptr, "\n\rItem 1: modBCST pelo valor da operação sem código neste leiaute"},
          {"CSOSN 900 sem base com a do valor da operação",
           icms("1", "900", [](TIcms &c) { c.modBCST = msValorOperacao; }),
           {{"ICMSSN900/modBCST", "∅"}, {"ICMSSN900/vBCST", "0.00"}},
           false, nullptr, nullptr, "\n\rItem 1: modBCST pelo valor da operação sem código neste leiaute"},
          {"CSOSN 900 só com base própria e a do valor da operação",
           icms("1", "900",
                [](TIcms &c) {
                  // With an own base and no substitution base the substitution block is not
                  // written, so its modality without a code does no harm and no error is expected.
                  // In the row before, with neither base, the block is written with zeros and the
                  // same modality is an error.
                  c.vBC = 100;
                  c.pICMS = c.vICMS = 1;
                  c.modBCST = msValorOperacao;
                }),
           {{"ICMSSN900/vBC", "100.00"}, {"ICMSSN900/modBCST", "∅"}}},
          // A margin under 0.005 keeps its decimals; one that is zero at four places goes.
          {"CST 30 com margem mínima",
           icms("3", "30", [](TIcms &c) { c.pMVAST = 0.001; }),
           {{"ICMS30/pMVAST", "0.001"}, {"ICMS30/modBCST", "0"}}},
          {"CST 30 com margem nula em quatro casas",
           icms("3", "30", [](TIcms &c) { c.pMVAST = 0.00001; }),
           {{"ICMS30/pMVAST", "∅"}, {"ICMS30/modBCST", "0"}}},
          // The reduction and the amount are written zero as well: a deferral in full has 0.00.
          {"CST 51 parcial",
           icms("3", "51", [](TIcms &c) { c.vBC = 50; }),
           {{"ICMS51/vBC", "50.00"}, {"ICMS51/pRedBC", "0.00"}, {"ICMS51/pICMS", "∅"}, {"ICMS51/vICMS", "0.00"}}},
          {"CST 90",
           icms("3", "90", [](TIcms &c) { c.modBCST = msPauta; }),
           {{"ICMS90/modBCST", "5"}, {"ICMS90/pRedBC", "∅"}}},
          // The rates keep the four decimals the layout takes (a reduction of a third, a simple
          // national credit), rounded at the fourth; two decimals stay two.
          {"CST 20 com taxas de quatro casas",
           icms("3", "20",
                [](TIcms &c) {
                  // Rates and amounts round differently: 41.666666 becomes 41.6667 at four places,
                  // while the amount stays at two. 100 at 12.3456% is 12.3456, hence the 12.35
                  // given as vICMS.
                  c.vBC = 100;
                  c.pRedBC = 41.666666;
                  c.pICMS = 12.3456;
                  c.vICMS = 12.35;
                }),
           {{"ICMS20/pRedBC", "41.6667"}, {"ICMS20/pICMS", "12.3456"}, {"ICMS20/vICMS", "12.35"}}},
          {"CST 10 com taxa da ST de quatro casas",
           icms("3", "10", [](TIcms &c) { c.pICMSST = 17.5432; }),
           {{"ICMS10/pICMSST", "17.5432"}}},
          {"CSOSN 101 lido com crédito de quatro casas",
           icms("1", "101",
                [](TIcms &c) {
                  // These two must be zero, since a rate in pICMS would take precedence over
                  // pCredSN. The credit is given as a division, 45.90 / 3, whose double may not be
                  // exactly 15.3, and is expected as 15.30.
                  c.pICMS = c.vICMS = 0;
                  c.pCredSN = 2.9472;
                  c.vCredICMSSN = 45.90 / 3;
                }),
           {{"ICMSSN101/pCredSN", "2.9472"}, {"ICMSSN101/vCredICMSSN", "15.30"}}},
          // A code without a group of the regime writes no ICMS, and the item is an error.
          {"CST sem grupo", icms("3", "99"), {{"ICMS", "∅"}}, false, nullptr, nullptr,
           "\n\rItem 1: CST/CSOSN 99 sem grupo de ICMS"},
          {"CSOSN sem grupo", icms("1", "204"), {{"ICMS", "∅"}}, false, nullptr, nullptr,
           "\n\rItem 1: CST/CSOSN 204 sem grupo de ICMS"},
          {"sem CST", [](auto &n) { Item(n).Imposto.ICMS = TIcms(); }, {{"ICMS", "∅"}}, false, nullptr, nullptr,
           "\n\rItem 1: sem CST/CSOSN de ICMS"},
          {"CSOSN 103", icms("1", "103"), {{"ICMSSN102/CSOSN", "103"}}},
          // 203 (exempt for the revenue band, with ST) is the other code of ICMSSN202.
          {"CSOSN 203",
           icms("1", "203",
                [](TIcms &c) {
                  c.vBCST = 120;
                  c.vICMSST = 45.90 / 3;
                }),
           {{"ICMSSN202/CSOSN", "203"}, {"ICMSSN202/vBCST", "120.00"}, {"ICMSSN202/vICMSST", "15.30"}}},
          {"CSOSN 101 com alíquota do ICMS",
           icms("1", "101",
                [](TIcms &c) {
                  // For an invoice made here the credit comes from the ICMS fields: 1.25 and 3.10
                  // are written. The 9 in pCredSN is there to be ignored.
                  c.pICMS = 1.25;
                  c.vICMS = 3.1;
                  c.pCredSN = 9;
                }),
           {{"ICMSSN101/pCredSN", "1.25"}, {"ICMSSN101/vCredICMSSN", "3.10"}}},
          // A document read has no ICMS rate or value here, and its credit where the reader put it.
          {"CSOSN 101 lido",
           icms("1", "101",
                [](TIcms &c) {
                  c.pICMS = c.vICMS = 0;
                  c.pCredSN = 2.56;
                  c.vCredICMSSN = 45.90 / 3;
                }),
           {{"ICMSSN101/pCredSN", "2.56"}, {"ICMSSN101/vCredICMSSN", "15.30"}}},
          // The ST modality of 201 and 202 comes from modBC, which stops at code 3; the margin
          // and the guideline price come from modBCST, as a reader leaves them (modBC
          // miValorOperacao), or a read MVA came back as the neutral list. The operation value
          // has no code here: modBC's stands.
          {"CSOSN 201 com código da base própria",
           icms("1", "201",
                [](TIcms &c) {
                  // The two modalities disagree so that the source can be seen: the guideline in
                  // modBC is code 1 and is the one expected. In this group the missing credit rate
                  // is written as 0.00.
                  c.modBC = miPauta;
                  c.modBCST = msListaNegativa;
                }),
           {{"ICMSSN201/modBCST", "1"}, {"ICMSSN201/pCredSN", "0.00"}}},
          {"CSOSN 201 com MVA lida",
           icms("1", "201",
                [](TIcms &c) {
                  // Now modBCST decides, giving 4. The margin itself is zero in the model, so
                  // pMVAST stays out.
                  c.modBC = miValorOperacao;
                  c.modBCST = msMargemValorAgregado;
                }),
           {{"ICMSSN201/modBCST", "4"}, {"ICMSSN201/pMVAST", "∅"}, {"ICMSSN201/vCredICMSSN", "0.00"}}},
          {"CSOSN 202 com pauta lida",
           icms("1", "202",
                [](TIcms &c) {
                  // The same rule for the guideline price, code 5. Group 202 differs from 201 in
                  // having no credit, which is why pCredSN is expected to be absent.
                  c.modBC = miValorOperacao;
                  c.modBCST = msPauta;
                }),
           {{"ICMSSN202/modBCST", "5"}, {"ICMSSN202/pCredSN", "∅"}}},
          {"CSOSN 202 com base do valor da operação",
           icms("1", "202",
                [](TIcms &c) {
                  // The tabulated price of modBC is written as 2, its number in that list. The
                  // same idea taken from modBCST is 0, as the CST 10 row shows, so the two lists
                  // must not be exchanged.
                  c.modBC = miPrecoTabelado;
                  c.modBCST = msValorOperacao;
                }),
           {{"ICMSSN202/modBCST", "2"}}},
          {"CSOSN 900 sem bases",
           icms("1", "900"),
           {{"ICMSSN900/modBC", "∅"},
            {"ICMSSN900/modBCST", "0"},
            {"ICMSSN900/vBCST", "0.00"},
            {"ICMSSN900/vCredICMSSN", "0.00"}}},
          {"CSOSN 900 só com base própria",
           icms("1", "900",
                [](TIcms &c) {
                  // An own base alone brings in just the ICMS block: the substitution modality and
                  // the credit rate are both expected to be absent. Without any base, the row
                  // above, the reverse happens and those blocks are written with zeros.
                  c.vBC = 100;
                  c.pICMS = 1;
                  c.vICMS = 1;
                }),
           {{"ICMSSN900/vBC", "100.00"}, {"ICMSSN900/modBCST", "∅"}, {"ICMSSN900/pCredSN", "∅"}}},
          // Beside a base the schema wants the rate and the value, zero as they may be.
          {"CSOSN 900 com base própria e alíquota zero",
           icms("1", "900", [](TIcms &c) { c.vBC = 100; }),
           {{"ICMSSN900/vBC", "100.00"}, {"ICMSSN900/pICMS", "0.00"}, {"ICMSSN900/vICMS", "0.00"}}},
          {"CSOSN 900 com base própria, alíquota e valor zero",
           icms("1", "900",
                [](TIcms &c) {
                  c.vBC = 100;
                  // The value is not worked out from the rate: 2% of 100 would be 2.00, yet the
                  // model has zero and 0.00 is what goes out.
                  c.pICMS = 2;
                }),
           {{"ICMSSN900/pICMS", "2.00"}, {"ICMSSN900/vICMS", "0.00"}}},
          {"serviço com IPI",
           [](auto &n) {
             TISSQN &s = Item(n).Imposto.ISSQN;
             // The service list code is what makes an item a service. It replaces the ICMS group
             // by ISSQN, while IPI, PIS and COFINS remain and the order IPI, ISSQN, PIS, COFINS is
             // checked below.
             s.cListServ = QStringLiteral("14.01");
             s.cMunFG = 3550308;
             // This item has no ISSQN base, and its deduction of 5 is left out. The third item has
             // a base of 10 and the same deduction, and there 5.00 is expected.
             s.vDeducao = 5;
             // The regime belongs to the issuer and so applies to the three items. That is why the
             // second one, which keeps a CST of the normal regime, ends in the expected error.
             n.Emitente.CRT = QStringLiteral("1");
             Item(n).Imposto.IPI.SetCST(QStringLiteral("53"));
             // A base of 0.0005 and no list code do not make a service: the item gets no ISSQN
             // group and goes through the ICMS rules.
             Item310(n).Imposto.ISSQN.vBC = 0.0005;
             TISSQN &outro = Item310(n).Imposto.ISSQN;
             outro.cListServ = QStringLiteral("14.01");
             // An explicit 2 is kept. The first item leaves this field alone and is expected with
             // 3.
             outro.indISS = 2;
             outro.vBC = 10;
             outro.vDeducao = 5;
           },
           {{"det[1]/imposto/ICMS", "∅"},
            {"det[1]/imposto/ISSQN/vBC", "0.00"},
            {"det[1]/imposto/ISSQN/cMunFG", "3550308"},
            {"det[1]/imposto/ISSQN/vDeducao", "∅"},
            {"det[1]/imposto/ISSQN/indISS", "3"},
            {"det[1]/imposto/ISSQN/indIncentivo", "2"},
            {"det[2]/imposto/ISSQN", "∅"},
            {"det[2]/imposto/PIS/PISNT/CST", "07"},
            {"det[3]/imposto/ISSQN/indISS", "2"},
            {"det[3]/imposto/ISSQN/vDeducao", "5.00"},
            {"det[3]/imposto/ISSQN/indIncentivo", "2"}},
           false,
           nullptr,
           [](const TNotaFiscalEletronica &, const QString &xml) {
             EXPECT_EQ(Xp(xml).Filhos(QStringLiteral("det[1]/imposto")),
                       QStringList({"IPI", "ISSQN", "PIS", "COFINS"}));
           },
           // The second item's CST 40 has no group in the simple regime.
           "\n\rItem 2: CST/CSOSN 40 sem grupo de ICMS"},
          {"IPI 99 e importação",
           [](auto &n) {
             Item(n).Imposto.IPI.SetCST(QStringLiteral("99"));
             // The amount is dropped for this item: code 99 still writes its group, with vIPI at
             // 0.00. The second item has the same 5 under code 50 and keeps it.
             Item(n).Imposto.IPI.vIPI = 5;
             TProduto &i = Item310(n);
             // A CFOP starting with 3 marks an import, and that is enough for the II group to be
             // written with zeros although nothing was filled in.
             i.CFOP = QStringLiteral("3102");
             i.Imposto.IPI.SetCST(QStringLiteral("50"));
             i.Imposto.IPI.vIPI = 5;
             // An import with no IPI code. The IPI group is left out and reported, and the II
             // group is still written.
             TProduto &j = Item310(n);
             j.CFOP = QStringLiteral("3102");
             n.TotalICMS.vIPI = 5;
           },
           // The item of CST 50 charges IPI, so the total keeps it.
           {{"det[1]/imposto/IPI/IPITrib/vIPI", "0.00"},
            {"det[2]/imposto/IPI/IPITrib/vIPI", "5.00"},
            {"det[2]/imposto/II/vII", "0.00"},
            {"det[3]/imposto/IPI", "∅"},
            {"det[3]/imposto/II/vIOF", "0.00"},
            {"ICMSTot/vIPI", "5.00"}},
           false,
           nullptr,
           nullptr,
           // An IPI with its header alone would be refused.
           "\n\rItem 3: IPI sem CST"},
          {"IPI 05 em importação: não tributado",
           [](auto &n) {
             // Code 05 belongs to the untaxed group, IPINT. On an import it is kept even in an
             // invoice made here, whereas on a sale the row further down expects it to be left
             // out.
             Item(n).Imposto.IPI.SetCST(QStringLiteral("05"));
             Item(n).CFOP = QStringLiteral("3102");
           },
           {{"IPI/IPINT/CST", "05"}, {"IPI/IPITrib", "∅"}, {"II/vII", "0.00"}}},
          // A document read keeps every IPI it had: a taxed CST of no amount and a "05" of a
          // sale, which an invoice built here leaves out.
          {"IPI 49 sem valor e 05 de venda lidos",
           [](auto &n) {
             n.IPIComoLido = true;
             Item(n).Imposto.IPI.SetCST(QStringLiteral("49"));
             Item(n).Imposto.IPI.vBC = 0;
             Item(n).Imposto.IPI.pIPI = 0;
             Item(n).Imposto.IPI.vIPI = 0;
             Item310(n).Imposto.IPI.SetCST(QStringLiteral("05"));
             n.TotalICMS.vIPI = 0;
           },
           {{"det[1]/imposto/IPI/IPITrib/CST", "49"},
            {"det[1]/imposto/IPI/IPITrib/vIPI", "0.00"},
            {"det[2]/imposto/IPI/IPINT/CST", "05"},
            {"ICMSTot/vIPI", "0.00"}}},
          {"IPI 49 sem valor e 05 de venda de nota feita aqui",
           [](auto &n) {
             // The same codes as in the row before, without the IPIComoLido flag, and both groups
             // disappear. The pair shows that the flag and not the amounts makes the difference.
             Item(n).Imposto.IPI.SetCST(QStringLiteral("49"));
             Item(n).Imposto.IPI.vIPI = 0;
             Item310(n).Imposto.IPI.SetCST(QStringLiteral("05"));
             n.TotalICMS.vIPI = 0;
           },
           {{"det[1]/imposto/IPI", "∅"}, {"det[2]/imposto/IPI", "∅"}}},
          {"II em serviço",
           [](auto &n) {
             TImposto &t = Item(n).Imposto;
             t.ISSQN.cListServ = QStringLiteral("14.01");
             t.ISSQN.cMunFG = 3550308;
             // An import tax amount has no place beside ISSQN. It is left out of the text, which
             // remains valid for the schema, and the error tells that an amount was lost.
             t.II.vII = 4;
           },
           {{"imposto/ISSQN/cListServ", "14.01"}, {"imposto/II", "∅"}},
           true,
           nullptr,
           nullptr,
           "\n\rItem 1: II em item de serviço (ISSQN)"},
          {"PIS e COFINS",
           [](auto &n) {
             TImposto &t = Item(n).Imposto;
             // Code 03 is taxed by quantity, so PIS goes to PISQtde with a four-decimal quantity,
             // while code 01 sends COFINS to the rate group. The two taxes are chosen
             // independently.
             t.Pis.CST = QStringLiteral("03");
             t.Cofins.CST = QStringLiteral("01");
             // 0.0009 counts as zero and brings no PISST. On the next line an amount alone, with
             // no base, is enough for COFINSST.
             t.PisST.vBC = 0.0009;
             t.CofinsST.vCOFINS = 1;
             // A code made of blanks counts as no code: the PIS group is left out, and COFINS of
             // the same item is still written.
             Item310(n).Imposto.Pis.CST = QStringLiteral("  ");
             Item(n, 1).Imposto.Cofins.CST = QStringLiteral("49");
             // An amount without a base or rates does not open the ICMSUFDest group. The first
             // item, set below, has a base and the interstate rate and gets it, zero rates
             // included.
             Item(n, 1).Imposto.ICMSUFDest.vICMSUFDest = 10;
             // Read from a sale exempt at destination: both rates zero, the interstate one given.
             TICMSUFDest &u = Item(n).Imposto.ICMSUFDest;
             u.vBCUFDest = 1000;
             u.pICMSInter = 12;
             u.pICMSInterPart = 100;
           },
           {{"det[1]/imposto/PIS/PISQtde/CST", "03"},
            {"det[1]/imposto/PIS/PISQtde/qBCProd", "0.0000"},
            {"det[1]/imposto/COFINS/COFINSAliq/vBC", "0.00"},
            {"det[1]/imposto/PISST", "∅"},
            {"det[1]/imposto/COFINSST/vCOFINS", "1.00"},
            {"det[2]/imposto/PIS", "∅"},
            {"det[2]/imposto/COFINS/COFINSOutr/CST", "49"},
            {"det[2]/imposto/ICMSUFDest", "∅"},
            {"det[1]/imposto/ICMSUFDest/vBCUFDest", "1000.00"},
            {"det[1]/imposto/ICMSUFDest/pICMSUFDest", "0.00"},
            {"det[1]/imposto/ICMSUFDest/pICMSInter", "12.00"},
            {"det[1]/imposto/ICMSUFDest/pICMSInterPart", "100.00"}},
           false},
      },
      true, Nota310, kEsquema);
}

// Covers what follows the items: totals, carrier, billing, additional information and export. The
// additional fields share a limit of ten, so rows that add one kind also check what is pushed out.
TEST(EscritorNFe310, TotaisTransporteEInformacoes) {
  Executa(
      {
          {"totais com tolerância e retenções",
           [](auto &n) {
             // The tolerance is applied before rounding: 0.0005 counts as zero and is left out,
             // while 0.002 passes and is written as 0.00. That differs from the optional item
             // amounts, where a value that rounds to 0.00 is dropped.
             n.TotalICMS.vICMSUFDest = 0.0005;
             n.TotalICMS.vFCPUFDest = 0.002;
             // The tax by itself does not open ISSQNtot. The next row gives the value of the
             // services, and there the group is expected.
             n.TotalISSQN.vISS = 3;
             n.TotalRetencaoTributos.vIRRF = 1.5;
           },
           {{"ICMSTot/vICMSUFDest", "∅"},
            {"ICMSTot/vFCPUFDest", "0.00"},
            {"ISSQNtot", "∅"},
            {"retTrib/vIRRF", "1.50"},
            {"retTrib/vRetPIS", "∅"},
            {"ICMSTot/vTotTrib", "∅"}}},
          {"ISSQN com serviço",
           [](auto &n) {
             n.TotalISSQN.vServ = 50;
             n.TotalISSQN.vDeducao = 0.001;
           },
           {{"ISSQNtot/vServ", "50.00"},
            {"ISSQNtot/dCompet", "2025-03-10"},
            {"ISSQNtot/vDeducao", "∅"},
            {"ISSQNtot/vBC", "∅"}}},
          {"frete por conta de terceiros e transportador sem tipo",
           [](auto &n) {
             n.Frete.modFrete = pcTerceito;
             // With neither a natural nor a legal person there is no element for the document
             // number, and the 123 is left out. The city is enough to keep the transporta group.
             n.Frete.TipoPessoa = tpOutros;
             n.Frete.SetCNPFCPF(QStringLiteral("123"));
             n.Frete.SetxMun(QStringLiteral("Campinas"));
             // The value of the service opens the retained tax group. Once open, its required rate
             // is written even at zero, as pICMSRet 0.00.
             n.Frete.vServ = 10;
             n.Frete.cMunFG = 3509502;
             n.Frete.CFOP = QStringLiteral("5353");
           },
           {{"transp/modFrete", "2"},
            {"transporta/CNPJ", "∅"},
            {"transporta/CPF", "∅"},
            {"transporta/xMun", "Campinas"},
            {"retTransp/cMunFG", "3509502"},
            {"retTransp/pICMSRet", "0.00"}}},
          // Own transport has no code in this layout: the document is an error, not one that
          // declares the goods sent without freight.
          {"frete por meios próprios do destinatário (sem código neste leiaute)",
           [](auto &n) { n.Frete.modFrete = pcProprioDestinataio; },
           {{"transp/modFrete", "9"}}, false, nullptr, nullptr, "\n\rmodFrete 4 sem código neste leiaute"},
          {"frete por meios próprios do remetente (sem código neste leiaute)",
           [](auto &n) { n.Frete.modFrete = pcProprioRemetente; },
           {{"transp/modFrete", "9"}}, false, nullptr, nullptr, "\n\rmodFrete 3 sem código neste leiaute"},
          {"sem frete", [](auto &n) { n.Frete.modFrete = pcSemFrete; }, {{"transp/modFrete", "9"}}},
          {"opções de impressão, pagamento em observação e DPEC",
           [](auto &n) {
             // The first element names the pair type and the braces after it are converted to it.
             // The order is mixed on purpose: the two options are joined in OBSZYN although a
             // payment stands between them, and the payments are numbered PAG1 and PAG2 in the
             // order found.
             for (const auto &[campo, texto] : {std::pair{"PDESC", "S"},
                                                {"PAG", "A vista"},
                                                {"VDESC", "N"},
                                                {"PAG", "Cartao"}}) {
               TObsCont &o = Novo(n.ObsCont);
               o.xCampo = QString::fromLatin1(campo);
               o.xTexto = QString::fromLatin1(texto);
             }
             // The registration takes an obsCont of its own, placed after the options and the
             // payments.
             n.RegDpec = QStringLiteral("REG-1");
             n.Exporta.UFEmbarq = QStringLiteral("SP");
             n.Exporta.xLocEmbarq = QStringLiteral("Santos");
           },
           {{"obsCont[1]/@xCampo", "OBSZYN"},
            {"obsCont[1]/xTexto", "PDESC=S;VDESC=N"},
            {"obsCont[2]/@xCampo", "PAG1"},
            {"obsCont[2]/xTexto", "A vista"},
            {"obsCont[3]/@xCampo", "PAG2"},
            {"obsCont[3]/xTexto", "Cartao"},
            {"obsCont[4]/@xCampo", "REGDPEC"},
            {"obsCont[5]", "∅"},
            {"exporta/UFSaidaPais", "SP"}}},
          {"só um pagamento em observação",
           [](auto &n) {
             // A single payment still gets the number 1, and with no print option there is no
             // OBSZYN ahead of it. The ampersand rule applies to this text too.
             TObsCont &o = Novo(n.ObsCont);
             o.xCampo = QStringLiteral("PAG");
             o.xTexto = QStringLiteral("Boleto & cia");
           },
           {{"obsCont[1]/@xCampo", "PAG1"},
            {"obsCont[1]/xTexto", "Boleto e cia"},
            {"obsCont[2]", "∅"}}},
          // The layout takes ten obsCont: the options and nine payment lines, as the 4.00 writer.
          {"onze pagamentos em observação",
           [](auto &n) {
             TObsCont &opcao = Novo(n.ObsCont);
             opcao.xCampo = QStringLiteral("PDESC");
             opcao.xTexto = QStringLiteral("S");
             // One more than fits twice over: the options take the first place and nine payments
             // the rest, 1 + 9 = 10, so instalments 10 and 11 are not written.
             for (int i = 1; i <= 11; ++i) {
               TObsCont &o = Novo(n.ObsCont);
               o.xCampo = QStringLiteral("PAG");
               o.xTexto = QStringLiteral("Parcela %1").arg(i);
             }
           },
           {{"obsCont[1]/@xCampo", "OBSZYN"},
            {"obsCont[2]/@xCampo", "PAG1"},
            {"obsCont[10]/@xCampo", "PAG9"},
            {"obsCont[10]/xTexto", "Parcela 9"},
            {"obsCont[11]", "∅"}}},
          {"onze pagamentos em observação com DPEC",
           [](auto &n) {
             TObsCont &opcao = Novo(n.ObsCont);
             opcao.xCampo = QStringLiteral("PDESC");
             opcao.xTexto = QStringLiteral("S");
             // With the registration to be kept, one payment fewer fits: 1 for the options, 8
             // payments and 1 for REGDPEC. The payments give way and not the registration, which
             // has to be the tenth.
             for (int i = 1; i <= 11; ++i) {
               TObsCont &o = Novo(n.ObsCont);
               o.xCampo = QStringLiteral("PAG");
               o.xTexto = QStringLiteral("Parcela %1").arg(i);
             }
             n.RegDpec = QStringLiteral("REG-1");
           },
           {{"obsCont[1]/@xCampo", "OBSZYN"},
            {"obsCont[9]/@xCampo", "PAG8"},
            {"obsCont[10]/@xCampo", "REGDPEC"},
            {"obsCont[11]", "∅"}}},
          // Without any text the export keeps its group, and the DPEC registration its infAdic.
          {"exportação sem informações adicionais",
           [](auto &n) {
             n.Exporta.UFEmbarq = QStringLiteral("SP");
             n.Exporta.xLocEmbarq = QStringLiteral("Santos");
           },
           {{"exporta/UFSaidaPais", "SP"}, {"exporta/xLocExporta", "Santos"}, {"infAdic", "∅"}}},
          {"só o registro do DPEC",
           [](auto &n) { n.RegDpec = QStringLiteral("REG-1"); },
           {{"obsCont[1]/@xCampo", "REGDPEC"}, {"obsCont[1]/xTexto", "REG-1"}, {"exporta", "∅"}}},
          // An instalment the issuer did not number (the schema lets it) is written without one:
          // an empty nDup is refused.
          {"parcela sem número",
           [](auto &n) {
             TTitulo &t = Novo(n.Titulos);
             // A blank rather than an empty string, which shows that the number is trimmed before
             // it is judged. The amount below must be other than zero, or the whole title would be
             // left out.
             t.nDup = QStringLiteral(" ");
             t.dVenc = EncodeDate(2025, 4, 10);
             t.vDup = 45.9;
           },
           {{"dup/nDup", "∅"}, {"dup/vDup", "45.90"}, {"dup/dVenc", "2025-04-10"}}},
      },
      true, Nota310, kEsquema);
}

// An exception thrown inside the writer must not reach the caller. It becomes a false result, an
// empty text and the message in the error argument, with the same line break prefix as the rule
// errors.
TEST(EscritorNFe310, FalhaDaBibliotecaDeixaTextoVazio) {
  auto n = Nota310();
  // A contingency with no time of its own in the model gives the writer a reason to ask the clock,
  // which is made to fail below.
  n->Identificacao.tpEmis = feContingenciaOFF;
  TNFeSerializer s;
  // The return type has to be spelled out: the body just throws, so it would otherwise be deduced
  // as void, which does not fit a function that gives a TDateTime.
  s.Relogio = []() -> TDateTime { throw runtime::Exception(QStringLiteral("relógio parado")); };
  // The old content makes the check meaningful: an output left untouched would still read "velho",
  // so the empty string proves that it was cleared.
  QString xml = QStringLiteral("velho"), erro;
  EXPECT_FALSE(s.NotaToXML(*n, xml, erro));
  EXPECT_EQ(xml, QString());
  EXPECT_EQ(erro, QStringLiteral("\n\rrelógio parado"));
}

// The reader's schema-valid vehicle sale read, written, signed and validated, read again: every
// field both directions carry comes back, and writing what was read back gives the same text.
TEST(EscritorNFe310, IdaEVoltaComOLeitor) {
  const QString entrada =
      despejo::LeFixture(QStringLiteral("fixtures/nfe310/venda-veiculo-proc.xml"));
  // XMLToNota gives false when the reading went well, the reverse of NotaToXML. ASSERT needs a
  // function returning void, which this lambda is, and a failure there leaves the lambda and not
  // the test around it.
  const auto le = [](const QString &xml, TNotaFiscalEletronica &n) {
    QString erro;
    ASSERT_FALSE(TNFeSerializer().XMLToNota(xml, n, erro)) << erro.toStdString();
    // The zone of dhEmi is not in the model the reader fills; the writer needs it.
    n.TimeZone = -3;
  };
  // Two separate models, so that nothing left from the first reading can hide a field missing from
  // the second.
  TNotaFiscalEletronica lida, relida;
  le(entrada, lida);
  const Escrito e = Escreve(lida, true);
  // Stops the test with the writer's own message, since signing and reading again make no sense on
  // a text that came with errors.
  ASSERT_TRUE(e.ok) << e.erro.toStdString();
  // An empty string is the answer for a document that was signed and accepted by the schema.
  EXPECT_EQ(AssinaEValida(e.xml, nullptr, kEsquema), QString());
  le(e.xml, relida);
  // Passed to the comparison but not asserted on: what must be empty is the returned list. The
  // pattern given to it ends in a space, so it matches the field vISSRet itself and not a longer
  // name that starts the same way.
  QStringList intencionais;
  // The item's retained ISS has no element in this layout's writer. The sale, presential and to
  // another state, had no delivery place and gets none: the one the writer builds for an invoice
  // of its own (the recipient at the issuer's address) is no place the document declared.
  const QStringList fora =
      idaevolta::Diferencas(despejo::DespejaNota(lida), despejo::DespejaNota(relida), intencionais,
                            {QStringLiteral("^Produtos\\[\\d+\\]\\.Imposto\\.ISSQN\\.vISSRet ")});
  // Comparing with an empty list, and printing the entries one to a line, names the fields that
  // were lost instead of just saying that some were.
  EXPECT_EQ(fora, QStringList()) << fora.join(u'\n').toStdString();
  EXPECT_FALSE(e.xml.contains(QStringLiteral("<entrega>"))) << e.xml.toStdString();
  EXPECT_FALSE(e.xml.contains(QStringLiteral("<retirada>")));
  // The comparison is with the text first written, not with the fixture. It also guards what the
  // field comparison is told to let pass, because a value that changed on the way back would
  // change this text.
  EXPECT_EQ(Escreve(relida, true).xml, e.xml);
}

}  // namespace

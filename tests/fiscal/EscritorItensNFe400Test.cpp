// The item writer of layout 4.00: the product group, ISSQN or the ICMS groups of both regimes,
// IPI, II, PIS, COFINS, ICMSUFDest, the returned tax and the reform groups, by XPath on the
// written text; the documents that should be valid are signed and validated against the schema.
#include <gtest/gtest.h>

#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/EscritaNFe400.h"

using namespace uNotaFiscalEletronicaObj;
using namespace escrita400;
using runtime::EncodeDateTime;

namespace {

// Refers to the first item, so it needs a non-empty list and goes stale once Produtos is cleared.
TProduto &Item(TNotaFiscalEletronica &n) { return *n.Produtos[0]; }
TIcms &Icms(TNotaFiscalEletronica &n) { return Item(n).Imposto.ICMS; }

// The same field holds the two-digit CST of the normal regime and the three-digit CSOSN of Simples
// Nacional; which table the code is looked up in depends on the issuer's CRT.
void Cst(TNotaFiscalEletronica &n, const char *cst) { Icms(n).SetCST(QString::fromLatin1(cst)); }

// Values for a group that writes its operation and ST runs.
void Valores(TIcms &c) {
  // The ST amount follows from the rest: 18 % of 250 is 45, less the operation's own 18 gives 27.
  // The base of 250 does not follow from the 40 % margin, which would give 140, so these numbers
  // suit checks on what is written, not on how a base is calculated.
  c.modBC = miValorOperacao;
  c.vBC = 100;
  c.pICMS = 18;
  c.vICMS = 18;
  c.modBCST = msMargemValorAgregado;
  c.pMVAST = 40;
  c.vBCST = 250;
  c.pICMSST = 18;
  c.vICMSST = 27;
}

// An interstate sale to a final consumer outside ICMS: the FCP goes to ICMSUFDest.
void NaoContribuinteDeFora(TNotaFiscalEletronica &n) {
  // The issuer stays in SP, so the RJ address and the 6102 code have to change together to
  // describe one interstate sale. Call it after the item exists, since it writes to the first one.
  n.Destinatario.enderDest.SetUF(QStringLiteral("RJ"));
  n.Destinatario.SetIE(QString());
  n.Identificacao.indFinal = QStringLiteral("1");
  Item(n).CFOP = QStringLiteral("6102");
}

// Regime and code change together: under CRT 1 a code of the normal regime such as 00 has no group
// and makes the writer fail, as CSTSemGrupoEhErro checks.
void Simples(TNotaFiscalEletronica &n, const char *csosn) {
  n.Emitente.CRT = QStringLiteral("1");
  Cst(n, csosn);
}

// The ISS is 5 % of 100. The item keeps the ICMS code 40 that NovoItem gave it; the filled ISSQN
// is what makes the writer leave the ICMS group out.
void Servico(TNotaFiscalEletronica &n) {
  TISSQN &s = Item(n).Imposto.ISSQN;
  s.vBC = 100;
  s.vAliq = 5;
  s.vISSQN = 5;
  s.cMunFG = 3550308;
  s.cListServ = QStringLiteral("14.01");
  Item(n).CFOP = QStringLiteral("5933");
}

// The destination's share is the difference of the rates, 18 less 12, on a base of 100, which
// gives 6, all of it due to the destination (100 %). The fund is 2 % of the same base.
void ICMSUFDestDe(TNotaFiscalEletronica &n) {
  TICMSUFDest &u = Item(n).Imposto.ICMSUFDest;
  u.vBCUFDest = 100;
  u.pFCPUFDest = 2;
  u.pICMSUFDest = 18;
  u.pICMSInter = 12;
  u.pICMSInterPart = 100;
  u.vFCPUFDest = 2;
  u.vICMSUFDest = 6;
}

// A sale under the reform's groups: IBS and CBS with their totals.
void Reforma(TNotaFiscalEletronica &n) {
  // Three switches are turned on together, but GeraTagsReforma is the one that decides whether the
  // groups appear at all: the case without it leaves the other two on and expects no group.
  n.GeraTagsReforma = n.DeveGerarTotaisCBSIBS = n.DeveGerarIBSeCBSNosTotais = true;
  TImposto &t = Item(n).Imposto;
  t.TribNFe.CST = QStringLiteral("000");
  t.TribNFe.cClassTrib = QStringLiteral("000001");
  t.TribNFe.GIBSCBS.vBC = 100;
  t.IND_GIBSCBS = 1;
  t.IBSCBS.IBSUF.pIBSUF = 0.1;
  // Not the result of the rate, since 0.1 % of 100 would be 0.10. State and municipal amounts are
  // chosen to add up to the 11.5 of vIBS, 10 plus 1.5, so a mix-up between the three fields shows
  // in the text.
  t.IBSCBS.IBSUF.vIBSUF = 10;
  t.IBSCBS.IBSMun.pIBSMun = 0.1;
  t.IBSCBS.IBSMun.vIBSMun = 1.5;
  t.IBSCBS.vIBS = 11.5;
  t.IBSCBS.CBS.pCBS = 0.9;
  t.IBSCBS.CBS.vCBS = 0.9;
  n.TotalIBSCBSTot.vBCIBSCBS = 100;
}

// Must stay the same character that Xp returns for a path without a match; otherwise each check
// for absence in these tables would fail.
const QString kNada = QStringLiteral("∅");

}  // namespace

// Each row gives a CST, the model values and the elements expected or absent. The final true
// selects the real item writer, and a row without an explicit false is also signed and validated,
// so an element the schema does not admit fails even when no path asks for it.
TEST(EscritorItensNFe400, ICMSDoRegimeNormal) {
  Executa(
      {
          {"CST 00 com FCP",
           [](auto &n) {
             Cst(n, "00");
             Valores(Icms(n));
             // ICMS00 has no place for a fund base: rate and amount go out, while the 100 held
             // here is left out of the text.
             Icms(n).vBCFCP = 100;
             Icms(n).pFCP = 2;
             Icms(n).vFCP = 2;
           },
           {{"ICMS00/modBC", "3"}, {"ICMS00/vBC", "100.00"}, {"ICMS00/pFCP", "2.00"}, {"ICMS00/vBCFCP", kNada}}},
          {"CST 00, FCP de venda a não contribuinte de fora",
           [](auto &n) {
             Cst(n, "00");
             Valores(Icms(n));
             // The same fund of 2 as in the row above; just the buyer differs, and that is enough
             // for ICMS00 to lose both fund elements.
             Icms(n).vFCP = 2;
             NaoContribuinteDeFora(n);
           },
           {{"ICMS00/pFCP", kNada}, {"ICMS00/vFCP", kNada}}},
          {"CST 10",
           [](auto &n) {
             Cst(n, "10");
             Valores(Icms(n));
             Icms(n).modBC = miPauta;
             Icms(n).modBCST = msValorOperacao;
             // The fund of the substitution is not moved by the kind of buyer: with the same
             // out-of-state consumer that empties the own fund of ICMS00, vFCPST still goes out in
             // ICMS10.
             Icms(n).vFCPST = 1;
             NaoContribuinteDeFora(n);
           },
           {{"ICMS10/modBC", "1"}, {"ICMS10/modBCST", "6"}, {"ICMS10/pMVAST", "40.00"}, {"ICMS10/pRedBCST", kNada},
            {"ICMS10/vFCPST", "1.00"}, {"ICMSPart", kNada}}},
          {"CST 10 em partilha",
           [](auto &n) {
             Cst(n, "10");
             Valores(Icms(n));
             // This switch replaces ICMS10 by ICMSPart. The share pBCOp is the own base over the
             // ST base, 100 / 250 = 40 %; it equals the margin of Valores by coincidence, and the
             // next row tells the two apart.
             n.GeraICMSPART = true;
           },
           {{"ICMSPart/CST", "10"}, {"ICMSPart/pBCOp", "40.00"}, {"ICMSPart/UFST", "SP"}, {"ICMSPart/pRedBC", kNada},
            {"ICMS10", kNada}}},
          {"CST 90 em partilha sem base de ST",
           [](auto &n) {
             Cst(n, "90");
             Valores(Icms(n));
             // With no ST base there is nothing to divide by, and the share comes out as 0.00
             // although the margin is still 40.
             Icms(n).vBCST = 0;
             // Rates keep up to four decimals and at least two, so three stay as three here, while
             // the 10 of the next row is written as 10.00.
             Icms(n).pRedBC = 33.333;
             n.GeraICMSPART = true;
           },
           {{"ICMSPart/CST", "90"}, {"ICMSPart/pBCOp", "0.00"}, {"ICMSPart/pRedBC", "33.333"}}},
          {"CST 20 com desoneração",
           [](auto &n) {
             Cst(n, "20");
             Valores(Icms(n));
             Icms(n).pRedBC = 10;
             // Amount, reason and deduction indicator form one run. Here all three are filled, and
             // the rows below take away the reason or the amount.
             Icms(n).vICMSDeson = 3;
             Icms(n).motDesICMS = QStringLiteral("9");
             Icms(n).indDeduzDeson = QStringLiteral("1");
           },
           {{"ICMS20/pRedBC", "10.00"}, {"ICMS20/motDesICMS", "9"}, {"ICMS20/indDeduzDeson", "1"}}},
          {"CST 30 sem motivo de desoneração",
           [](auto &n) {
             Cst(n, "30");
             Valores(Icms(n));
             // An amount without a reason drops the relief from the text, while the ST values of
             // the same group are written as usual.
             Icms(n).vICMSDeson = 10;
           },
           {{"ICMS30/vICMSST", "27.00"}, {"ICMS30/vICMSDeson", kNada}}},
          // An invoice built here with a reason but no relieved amount writes no relief (only a
          // document read gives back a relief of zero).
          {"CST 20 com motivo e sem desoneração",
           [](auto &n) {
             Cst(n, "20");
             Valores(Icms(n));
             Icms(n).motDesICMS = QStringLiteral("9");
           },
           {{"ICMS20/vICMSDeson", kNada}, {"ICMS20/motDesICMS", kNada}}},
          {"CST 41",
           [](auto &n) {
             // Code 41 shares the group named ICMS40, so the path and the code differ. The
             // deduction indicator "0" is a value and is written, not taken for an empty field.
             Cst(n, "41");
             Icms(n).vICMSDeson = 10;
             Icms(n).motDesICMS = QStringLiteral("7");
             Icms(n).indDeduzDeson = QStringLiteral("0");
           },
           {{"ICMS40/CST", "41"}, {"ICMS40/vICMSDeson", "10.00"}, {"ICMS40/indDeduzDeson", "0"}}},
          {"CST 51 com diferimento do FCP",
           [](auto &n) {
             Cst(n, "51");
             // A reduction of zero is expected in the text here, beside the benefit code, while
             // the rate pICMS left at zero is not. The whole tax is deferred, hence vICMS 0.00
             // next to pDif 100.00.
             Icms(n).pRedBC = 0;
             Icms(n).vBC = 100;
             Icms(n).pDif = 100;
             Icms(n).vFCP = 2;
             // Deferral of the fund has its own percentage and follows the fund: it is written
             // because vFCP is not zero. A later row, with a fund of zero built here, loses it.
             Icms(n).pFCPDif = 100;
             Item(n).CodBenefFiscalRBC = QStringLiteral("SP123456");
           },
           {{"ICMS51/pRedBC", "0.00"}, {"ICMS51/cBenefRBC", "SP123456"}, {"ICMS51/pICMS", kNada},
            {"ICMS51/pDif", "100.00"}, {"ICMS51/vICMS", "0.00"}, {"ICMS51/vFCP", "2.00"}, {"ICMS51/pFCPDif", "100.00"}}},
          {"CST 60 não efetivo",
           [](auto &n) {
             Cst(n, "60");
             Icms(n).vFCPSTRet = 1;
             Icms(n).pFCPSTRet = 2;
             Icms(n).vBCFCPSTRet = 50;
             // The own fund does not belong in ICMS60, whose fund elements are the withheld ones.
             // The other zeros of the withheld run are written, since the group goes out as a
             // whole when there is no effective tax.
             Icms(n).vFCP = 9;
           },
           {{"ICMS60/vICMSSubstituto", "0.00"}, {"ICMS60/vBCSTRet", "0.00"}, {"ICMS60/vFCPSTRet", "1.00"},
            {"ICMS60/vBCFCPSTRet", "50.00"}, {"ICMS60/vICMSEfet", kNada}}},
          {"CST 60 efetivo",
           [](auto &n) {
             Cst(n, "60");
             // For a final consumer the effective values take the place of the withheld run
             // instead of joining it. Once the run is written, its unset members go out as zeros,
             // as pRedBCEfet shows.
             Icms(n).vICMSEfet = 5;
             Icms(n).vBCEfet = 100;
             n.Identificacao.indFinal = QStringLiteral("1");
           },
           {{"ICMS60/vBCSTRet", kNada}, {"ICMS60/vICMSSubstituto", kNada}, {"ICMS60/vICMSSTRet", kNada},
            {"ICMS60/vICMSEfet", "5.00"}, {"ICMS60/pRedBCEfet", "0.00"}}},
          // Sold to a company, the effective values go only where a document read had them.
          {"CST 60 efetivo de nota montada, venda a empresa",
           [](auto &n) {
             Cst(n, "60");
             Icms(n).vBCSTRet = 50;
             Icms(n).vICMSEfet = 5;
             n.Identificacao.indFinal = QStringLiteral("0");
           },
           {{"ICMS60/vBCSTRet", "50.00"}, {"ICMS60/vICMSEfet", kNada}, {"ICMS60/pRedBCEfet", kNada}}},
          {"CST 60 efetivo lido, venda a empresa",
           [](auto &n) {
             Cst(n, "60");
             Icms(n).vBCSTRet = 50;
             // The numbers agree with each other: 50 less 10 % is 45, and 18 % of 45 is 8.10.
             Icms(n).pRedBCEfet = 10;
             Icms(n).vBCEfet = 45;
             Icms(n).pICMSEfet = 18;
             Icms(n).vICMSEfet = 8.1;
             // This mark alone makes the difference from the row above, where the same kind of
             // sale loses its effective values. The withheld base is written beside them, unlike
             // in the sale to a final consumer.
             Icms(n).EfetivoLido = true;
             n.Identificacao.indFinal = QStringLiteral("0");
           },
           {{"ICMS60/vBCSTRet", "50.00"}, {"ICMS60/pRedBCEfet", "10.00"}, {"ICMS60/vBCEfet", "45.00"},
            {"ICMS60/pICMSEfet", "18.00"}, {"ICMS60/vICMSEfet", "8.10"}}},
          {"CST 10 com desoneração da ST",
           [](auto &n) {
             Cst(n, "10");
             Valores(Icms(n));
             // The relieved ST is reported beside the ST amount and not subtracted from it: both
             // come out as 27.00.
             Icms(n).vICMSSTDeson = 27;
             Icms(n).motDesICMSST = QStringLiteral("12");
           },
           {{"ICMS10/vICMSST", "27.00"}, {"ICMS10/vICMSSTDeson", "27.00"}, {"ICMS10/motDesICMSST", "12"}}},
          {"CST 70 com as duas desonerações",
           [](auto &n) {
             Cst(n, "70");
             Valores(Icms(n));
             // Own relief and ST relief are separate runs, each with its amount and its reason, so
             // both can stand in one group with different reasons.
             Icms(n).vICMSDeson = 10;
             Icms(n).motDesICMS = QStringLiteral("9");
             Icms(n).vICMSSTDeson = 4.5;
             Icms(n).motDesICMSST = QStringLiteral("3");
           },
           {{"ICMS70/motDesICMS", "9"}, {"ICMS70/vICMSSTDeson", "4.50"}, {"ICMS70/motDesICMSST", "3"}}},
          {"CST 90 com valor da desoneração da ST sem motivo",
           [](auto &n) {
             Cst(n, "90");
             Valores(Icms(n));
             // The rule of the own relief holds for the substitution too: without a reason the
             // amount is not written.
             Icms(n).vICMSSTDeson = 4.5;
           },
           {{"ICMS90/vICMSST", "27.00"}, {"ICMS90/vICMSSTDeson", kNada}, {"ICMS90/motDesICMSST", kNada}}},
          {"CST 60 de combustível listado",
           [](auto &n) {
             Cst(n, "60");
             // The blanks do not hinder the match with the fuel table, so the item goes to ICMSST
             // instead of ICMS60. The comb group copies the code with its blanks, which the schema
             // refuses.
             Item(n).cProdANP = QStringLiteral(" 320101001 ");
             Item(n).descANP = QStringLiteral("GASOLINA C COMUM");
             // With no vBCSTDest in the ICMS itself, the destination base in ICMSST is taken from
             // here.
             Item(n).Imposto.ICMSUFDest.vBCUFDest = 80;
           },
           {{"ICMSST/vBCSTRet", "0.00"}, {"ICMSST/vICMSSubstituto", kNada}, {"ICMSST/vBCSTDest", "80.00"},
            {"ICMS60", kNada}, {"comb/UFCons", "SP"}, {"comb/cProdANP", " 320101001 "}},
           false},  // the code goes to comb as the model holds it
          {"CST 60 de combustível listado com ICMSST e partilha do destino próprios",
           [](auto &n) {
             Cst(n, "60");
             Item(n).cProdANP = QStringLiteral("320101001");
             Item(n).descANP = QStringLiteral("GASOLINA C COMUM");
             NaoContribuinteDeFora(n);
             ICMSUFDestDe(n);
             // A base of its own wins over the one of ICMSUFDest: 250.00 is written, not 100.00.
             // The interstate share still gets its own group with its own values.
             Icms(n).vBCSTDest = 250;
             // The division leaves a binary fraction close to 15.3, so the expected 15.30 also
             // checks the rounding to cents.
             Icms(n).vICMSSTDest = 45.9 / 3;
           },
           {{"ICMSST/vBCSTDest", "250.00"}, {"ICMSST/vICMSSTDest", "15.30"}, {"ICMSUFDest/vBCUFDest", "100.00"},
            {"ICMSUFDest/vICMSUFDest", "6.00"}}},
          {"CST 60 com prefixo de código de combustível",
           [](auto &n) {
             Cst(n, "60");
             // One digit short of the listed 320101001. The match needs the whole code; a
             // comparison by prefix would send this item to ICMSST.
             Item(n).cProdANP = QStringLiteral("32010100");
           },
           {{"ICMS60/CST", "60"}, {"ICMSST", kNada}},
           false},  // not a code of the ANP table
          // An item read in ICMSST goes back there whatever its product, with its values.
          {"CST 60 lido em ICMSST sem ser combustível",
           [](auto &n) {
             Cst(n, "60");
             // This mark is enough to choose ICMSST: the item has no fuel code.
             Icms(n).RepasseLido = true;
             Icms(n).vICMSSTRet = 50;
             Icms(n).vBCSTDest = 700;
             Icms(n).vICMSSTDest = 45.9 / 3;
           },
           {{"ICMSST/CST", "60"}, {"ICMSST/vICMSSTRet", "50.00"}, {"ICMSST/vBCSTDest", "700.00"},
            {"ICMSST/vICMSSTDest", "15.30"}, {"ICMS60", kNada}}},
          {"CST 41 lido em ICMSST sem ser combustível",
           [](auto &n) {
             Cst(n, "41");
             // Without this mark a 41 goes to ICMS40, as an earlier row checks.
             Icms(n).RepasseLido = true;
             Icms(n).vBCSTRet = 600;
             Icms(n).vICMSSTRet = 50;
           },
           {{"ICMSST/CST", "41"}, {"ICMSST/vBCSTRet", "600.00"}, {"ICMSST/vICMSSTRet", "50.00"}, {"ICMS40", kNada}}},
          {"CST 70",
           [](auto &n) {
             Cst(n, "70");
             Valores(Icms(n));
             Icms(n).pRedBC = 20;
             // Would vanish at two decimals. It survives because the margin is rounded at the
             // fourth, and the test for zero has to use the same number of places.
             Icms(n).pMVAST = 0.004;
           },
           {{"ICMS70/pRedBC", "20.00"}, {"ICMS70/pMVAST", "0.004"}, {"ICMS70/vICMSST", "27.00"}}},
          // A margin that is zero at the four places the layout takes is left out.
          {"CST 70 com margem nula em quatro casas",
           [](auto &n) {
             Cst(n, "70");
             Valores(Icms(n));
             Icms(n).pMVAST = 0.00004;
           },
           {{"ICMS70/pMVAST", kNada}, {"ICMS70/pRedBCST", kNada}}},
          {"CST 90",
           [](auto &n) {
             Cst(n, "90");
             // A 90 with both runs filled writes own tax and ST together. The reduction and the
             // relief stay out because their values are zero, not because the group lacks them.
             Valores(Icms(n));
           },
           {{"ICMS90/vBC", "100.00"}, {"ICMS90/pRedBC", kNada}, {"ICMS90/modBCST", "4"}, {"ICMS90/vICMSDeson", kNada}}},
          {"CST 90 com desoneração",
           [](auto &n) {
             Cst(n, "90");
             Valores(Icms(n));
             // Counterpart of the row above: the same 90, now with amount, reason and indicator,
             // writes the three relief elements.
             Icms(n).vICMSDeson = 3;
             Icms(n).motDesICMS = QStringLiteral("9");
             Icms(n).indDeduzDeson = QStringLiteral("1");
           },
           {{"ICMS90/vICMSDeson", "3.00"}, {"ICMS90/motDesICMS", "9"}, {"ICMS90/indDeduzDeson", "1"}}},
          // The fund runs as a document read had them: a fund of zero beside a fund deferred
          // whole, a deferral without the fund or the effective fund, a fund to a buyer whose
          // fund the invoices built here send to ICMSUFDest. Built here, a fund of zero has no
          // run and carries no deferral.
          {"CST 51 lido com fundo zero e diferido por inteiro",
           [](auto &n) {
             Cst(n, "51");
             Icms(n).vBC = 45.9;
             Icms(n).vBCFCP = 45.9;
             Icms(n).pFCP = 2;
             Icms(n).pFCPDif = 100;
             // The fund is 2 % of 45.90, 0.918, rounded to 0.92. Deferred whole, it leaves both
             // the fund due and the effective fund at zero, and those zeros must appear.
             Icms(n).vFCPDif = 0.92;
             // One mark for each run: the fund, its deferral and the effective fund. The next row
             // sets just the second and gets just that run back.
             Icms(n).FCPLido = Icms(n).FCPDiferidoLido = Icms(n).FCPEfetivoLido = true;
           },
           {{"ICMS51/vBCFCP", "45.90"}, {"ICMS51/pFCP", "2.00"}, {"ICMS51/vFCP", "0.00"},
            {"ICMS51/pFCPDif", "100.00"}, {"ICMS51/vFCPDif", "0.92"}, {"ICMS51/vFCPEfet", "0.00"}}},
          {"CST 51 lido só com o fundo diferido",
           [](auto &n) {
             Cst(n, "51");
             Icms(n).vBC = 45.9;
             Icms(n).pFCPDif = 100;
             Icms(n).vFCPDif = 0.92;
             Icms(n).FCPDiferidoLido = true;
           },
           {{"ICMS51/vBCFCP", kNada}, {"ICMS51/vFCP", kNada}, {"ICMS51/pFCPDif", "100.00"},
            {"ICMS51/vFCPDif", "0.92"}, {"ICMS51/vFCPEfet", kNada}}},
          {"CST 51 lido com fundo, venda a não contribuinte de fora",
           [](auto &n) {
             Cst(n, "51");
             Icms(n).vBCFCP = 100;
             Icms(n).pFCP = 2;
             Icms(n).vFCP = 2;
             // The mark overrules the diversion by buyer: without it the same sale would lose the
             // fund, as the second row of this table shows for CST 00.
             Icms(n).FCPLido = true;
             NaoContribuinteDeFora(n);
           },
           {{"ICMS51/vFCP", "2.00"}, {"ICMS51/pFCPDif", kNada}}},
          {"CST 51 montada com fundo zero e diferimento",
           [](auto &n) {
             Cst(n, "51");
             Icms(n).vBCFCP = 100;
             Icms(n).pFCPDif = 100;
             Icms(n).vFCPDif = 2;
           },
           {{"ICMS51/vBCFCP", kNada}, {"ICMS51/pFCPDif", kNada}, {"ICMS51/vFCPEfet", kNada}}},
          {"CST 20 lido com fundo zero",
           [](auto &n) {
             Cst(n, "20");
             Valores(Icms(n));
             // 2 % of 0.10 is 0.002, which rounds to 0.00: a fund of zero beside a real base and
             // rate is a plain result of rounding, and FCPLido keeps it.
             Icms(n).vBCFCP = 0.1;
             Icms(n).pFCP = 2;
             Icms(n).FCPLido = true;
           },
           {{"ICMS20/vBCFCP", "0.10"}, {"ICMS20/pFCP", "2.00"}, {"ICMS20/vFCP", "0.00"}}},
          {"CST 00 lido com fundo zero",
           [](auto &n) {
             Cst(n, "00");
             Valores(Icms(n));
             Icms(n).pFCP = 2;
             // ICMS00 has no fund base, so the mark brings back just the rate and the zero amount.
             Icms(n).FCPLido = true;
           },
           {{"ICMS00/pFCP", "2.00"}, {"ICMS00/vFCP", "0.00"}}},
          // The runs a document read left out stay out, unless the model has since been given
          // values for them.
          {"CST 90 lido só com o código",
           [](auto &n) {
             Cst(n, "90");
             // Both marks with all values at zero reduce the group to origin and code. In the next
             // row Valores fills the ST, and the filled values win over the mark.
             Icms(n).SemOperacaoLida = Icms(n).SemSTLida = true;
           },
           {{"ICMS90/CST", "90"}, {"ICMS90/modBC", kNada}, {"ICMS90/vICMS", kNada}, {"ICMS90/modBCST", kNada},
            {"ICMS90/vBCST", kNada}}},
          {"CST 90 lido sem ST, com a ST dada depois",
           [](auto &n) {
             Cst(n, "90");
             Valores(Icms(n));
             Icms(n).SemSTLida = true;
           },
           {{"ICMS90/vBC", "100.00"}, {"ICMS90/modBCST", "4"}, {"ICMS90/vBCST", "250.00"}}},
          {"CST 60 lido sem o ICMS do substituto",
           [](auto &n) {
             Cst(n, "60");
             Icms(n).vBCSTRet = 50;
             Icms(n).vICMSSTRet = 9;
             Icms(n).vICMSEfet = 5;
             // The base invoice is not for a final consumer, so the effective value needs its
             // mark. The second mark suppresses the vICMSSubstituto of 0.00 that the withheld run
             // carries in the row "CST 60 não efetivo".
             Icms(n).EfetivoLido = Icms(n).SemSubstitutoLido = true;
           },
           {{"ICMS60/vBCSTRet", "50.00"}, {"ICMS60/vICMSSubstituto", kNada}, {"ICMS60/vICMSEfet", "5.00"}}},
          // A note of the reform built here goes without the item's ICMS, and so without its IPI
          // and II, which the layout takes only beside an ICMS: written, the note was refused.
          {"nota de crédito da reforma",
           [](auto &n) {
             Cst(n, "00");
             n.GeraTagsReforma = true;
             n.Identificacao.finNFe = fnCredito;
             n.Identificacao.tpNFCredito = QStringLiteral("01");
             // Filled so that its absence in the text comes from the kind of note and not from an
             // empty model; the same goes for the PIS and COFINS codes set by NovoItem.
             Item(n).Imposto.IPI.SetCST(QStringLiteral("50"));
             Item(n).Imposto.IPI.vBC = 100;
             Item(n).Imposto.IPI.pIPI = 3.25;
             Item(n).Imposto.IPI.vIPI = 3.25;
           },
           {{"ICMS", kNada}, {"IPI", kNada}, {"II", kNada}, {"PIS", kNada}, {"COFINS", kNada}}},
          {"nota de débito da reforma de uma importação",
           [](auto &n) {
             Cst(n, "00");
             n.GeraTagsReforma = true;
             n.Identificacao.finNFe = fnDebito;
             n.Identificacao.tpNFDebito = QStringLiteral("01");
             // In an ordinary invoice this code makes the writer produce an II group even with
             // zero values, as the import rows of the IPI test show. In the debit note it must
             // not.
             Item(n).CFOP = QStringLiteral("3102");
             Item(n).Imposto.II.vBC = 100;
             Item(n).Imposto.II.vII = 10;
           },
           {{"ICMS", kNada}, {"IPI", kNada}, {"II", kNada}, {"PIS", kNada}}},
      },
      true);
}

// The single-phase ICMS of fuels: 15.3 litres at the ad rem rates of diesel (1.0635 a litre)
// and of gasoline withheld (1.2571), whose products round (16.27155 and 19.23363).
TEST(EscritorItensNFe400, ICMSMonofasicoDeCombustiveis) {
  const auto proprio = [](TIcms &c) {
    c.orig = QStringLiteral("0");
    c.qBCMono = 15.3;
    c.adRemICMS = 1.0635;
    // Left unrounded, so the 16.27 in the tables comes from the writer's own rounding to cents.
    c.vICMSMono = 15.3 * 1.0635;
  };
  // Fills just the withheld trio and leaves origin and own tax alone, so that CST 15 can apply it
  // on top of proprio. The cases capture both helpers by reference and run before Executa returns,
  // while the helpers still exist.
  const auto retencao = [](TIcms &c) {
    c.qBCMonoReten = 15.3;
    c.adRemICMSReten = 1.2571;
    c.vICMSMonoReten = 15.3 * 1.2571;
  };
  Executa({
      {"CST 02",
       [&](auto &n) {
         Cst(n, "02");
         proprio(Icms(n));
       },
       {{"ICMS02/orig", "0"}, {"ICMS02/CST", "02"}, {"ICMS02/qBCMono", "15.3000"}, {"ICMS02/adRemICMS", "1.0635"},
        {"ICMS02/vICMSMono", "16.27"}}},
      {"CST 02 sem quantidade: taxa e valor, que o leiaute exige, ainda que zero",
       [](auto &n) { Cst(n, "02"); },
       {{"ICMS02/qBCMono", kNada}, {"ICMS02/adRemICMS", "0.0000"}, {"ICMS02/vICMSMono", "0.00"}}},
      {"CST 15 com retenção e redução da taxa",
       [&](auto &n) {
         Cst(n, "15");
         proprio(Icms(n));
         retencao(Icms(n));
         // The reduction needs its percentage and its reason; the row after this one sets neither,
         // and neither element appears.
         Icms(n).pRedAdRem = 33.33;
         Icms(n).motRedAdRem = QStringLiteral("1");
       },
       {{"ICMS15/vICMSMono", "16.27"}, {"ICMS15/qBCMonoReten", "15.3000"}, {"ICMS15/adRemICMSReten", "1.2571"},
        {"ICMS15/vICMSMonoReten", "19.23"}, {"ICMS15/pRedAdRem", "33.33"}, {"ICMS15/motRedAdRem", "1"}}},
      {"CST 15 sem redução",
       [&](auto &n) {
         Cst(n, "15");
         proprio(Icms(n));
         retencao(Icms(n));
       },
       {{"ICMS15/vICMSMonoReten", "19.23"}, {"ICMS15/pRedAdRem", kNada}, {"ICMS15/motRedAdRem", kNada}}},
      {"CST 53 diferido por inteiro: o devido, zero, ao lado do da operação",
       [&](auto &n) {
         Cst(n, "53");
         proprio(Icms(n));
         TIcms &c = Icms(n);
         // Has to come before the next line: operation and deferred amount copy the full tax while
         // vICMSMono still holds it. Swapped, all three would be zero.
         c.vICMSMonoOp = c.vICMSMonoDif = c.vICMSMono;
         c.vICMSMono = 0;
         c.pDif = 100;
         c.qBCMonoDif = 15.3;
         c.adRemICMSDif = 1.0635;
       },
       {{"ICMS53/qBCMono", "15.3000"}, {"ICMS53/adRemICMS", "1.0635"}, {"ICMS53/vICMSMonoOp", "16.27"},
        {"ICMS53/pDif", "100.0000"}, {"ICMS53/vICMSMonoDif", "16.27"}, {"ICMS53/vICMSMono", "0.00"},
        {"ICMS53/qBCMonoDif", "15.3000"}, {"ICMS53/adRemICMSDif", "1.0635"}}},
      {"CST 53 diferido em um terço",
       [&](auto &n) {
         Cst(n, "53");
         proprio(Icms(n));
         TIcms &c = Icms(n);
         c.vICMSMonoOp = 16.27;
         // A third has no end in decimals and is cut to four places, 33.3333. A third of 16.27 is
         // 5.42, and 16.27 less 5.42 leaves the 10.85 due; the deferred quantity and its rate, not
         // set here, stay out.
         c.pDif = 100.0 / 3;
         c.vICMSMonoDif = 5.42;
         c.vICMSMono = 10.85;
       },
       {{"ICMS53/pDif", "33.3333"}, {"ICMS53/vICMSMonoDif", "5.42"}, {"ICMS53/vICMSMono", "10.85"},
        {"ICMS53/qBCMonoDif", kNada}, {"ICMS53/adRemICMSDif", kNada}}},
      {"CST 53 sem valores: só origem e código, todos os outros opcionais",
       [](auto &n) { Cst(n, "53"); },
       {{"ICMS53/CST", "53"}, {"ICMS53/qBCMono", kNada}, {"ICMS53/pDif", kNada}, {"ICMS53/vICMSMono", kNada}}},
      {"CST 61 e os totais monofásicos",
       [](auto &n) {
         Cst(n, "61");
         TIcms &c = Icms(n);
         c.qBCMonoRet = 15.3;
         c.adRemICMSRet = 1.2571;
         c.vICMSMonoRet = 15.3 * 1.2571;
         // Quantities have four decimals in the item, 15.3000, and two in the totals, 15.30. Of
         // the three kinds of total just the filled one is written.
         n.TotalICMS.qBCMonoRet = 15.3;
         n.TotalICMS.vICMSMonoRet = 19.23;
       },
       {{"ICMS61/qBCMonoRet", "15.3000"}, {"ICMS61/adRemICMSRet", "1.2571"}, {"ICMS61/vICMSMonoRet", "19.23"},
        {"ICMSTot/qBCMonoRet", "15.30"}, {"ICMSTot/vICMSMonoRet", "19.23"}, {"ICMSTot/qBCMono", kNada},
        {"ICMSTot/vICMSMonoReten", kNada}}},
      {"totais monofásicos de cada espécie",
       [](auto &n) {
         Cst(n, "00");
         // The totals come from the model and not from the items: the single item here has CST 00
         // and no single-phase value, yet all six go out.
         TTotalICMS &t = n.TotalICMS;
         t.qBCMono = 100.0 / 3;
         t.vICMSMono = 35.45;
         t.qBCMonoReten = 45.9 / 3;
         t.vICMSMonoReten = 19.23;
         t.qBCMonoRet = 1;
         t.vICMSMonoRet = 1.26;
       },
       {{"ICMSTot/qBCMono", "33.33"}, {"ICMSTot/vICMSMono", "35.45"}, {"ICMSTot/qBCMonoReten", "15.30"},
        {"ICMSTot/vICMSMonoReten", "19.23"}, {"ICMSTot/qBCMonoRet", "1.00"}, {"ICMSTot/vICMSMonoRet", "1.26"}},
       true, nullptr,
       [](const TNotaFiscalEletronica &, const QString &xml) {
         // The paths above prove presence, this proves order: eight names from vFCPSTRet on must
         // show the six new totals between it and vProd, in pairs of quantity and amount.
         const QStringList filhos = Xp(xml).Filhos(QStringLiteral("ICMSTot"));
         EXPECT_EQ(filhos.mid(filhos.indexOf(QStringLiteral("vFCPSTRet")), 8),
                   QStringList({"vFCPSTRet", "qBCMono", "vICMSMono", "qBCMonoReten", "vICMSMonoReten", "qBCMonoRet",
                                "vICMSMonoRet", "vProd"}));
       }},
  }, true);
}

// Here the codes are CSOSN and the issuer has CRT 1. The rows mainly settle where the credit and
// the ST modality come from when more than one model field could supply them, and which runs of
// the 900 group appear.
TEST(EscritorItensNFe400, ICMSDoSimplesNacional) {
  Executa(
      {
          {"101",
           [](auto &n) {
             Simples(n, "101");
             Icms(n).pICMS = 1.25;
             Icms(n).vICMS = 2.5;
             // Not the value expected: in group 101 a rate and an amount in pICMS and vICMS win
             // over the credit fields, so 1.25 is written and this 3 is not. The next row has
             // those two at zero and falls back on the credit fields.
             Icms(n).pCredSN = 3;
           },
           {{"ICMSSN101/pCredSN", "1.25"}, {"ICMSSN101/vCredICMSSN", "2.50"}}},
          // A document read has no ICMS rate or value here, and its credit where the reader put it.
          {"101 lido",
           [](auto &n) {
             Simples(n, "101");
             Icms(n).pICMS = Icms(n).vICMS = 0;
             Icms(n).pCredSN = 2.56;
             Icms(n).vCredICMSSN = 45.90 / 3;
           },
           {{"ICMSSN101/pCredSN", "2.56"}, {"ICMSSN101/vCredICMSSN", "15.30"}}},
          {"103", [](auto &n) { Simples(n, "103"); }, {{"ICMSSN102/CSOSN", "103"}}},
          {"201",
           [](auto &n) {
             Simples(n, "201");
             Valores(Icms(n));
             // The expected "1" is the code of this modality and of msListaNegativa alike, so this
             // row does not show which field was used; the next two do.
             Icms(n).modBC = miPauta;
             Icms(n).modBCST = msListaNegativa;
           },
           // The item's MVA stands in the group (it was left out, so a document read lost it).
           {{"ICMSSN201/modBCST", "1"}, {"ICMSSN201/pMVAST", "40.00"}, {"ICMSSN201/pRedBCST", kNada},
            {"ICMSSN201/pCredSN", "0.00"}, {"ICMSSN201/vCredICMSSN", "0.00"}}},
          // Only modBC filled, as the callers do: its code is the modality.
          {"201 só com modBC",
           [](auto &n) {
             Simples(n, "201");
             Valores(Icms(n));
             // This is the modality with code 0, which the writer cannot tell from a field never
             // set. So it goes to modBC, whose table of prices has code 2.
             Icms(n).modBCST = msPrecoTabelado;
             Icms(n).modBC = miPrecoTabelado;
           },
           {{"ICMSSN201/modBCST", "2"}}},
          // A modality modBC cannot hold is written from modBCST, not turned into another one.
          {"201 com MVA e modBC de pauta",
           [](auto &n) {
             Simples(n, "201");
             Valores(Icms(n));
             Icms(n).modBC = miPauta;
           },
           {{"ICMSSN201/modBCST", "4"}, {"ICMSSN201/pCredSN", "0.00"}}},
          // The credit the item holds (a document read: 2.56 % of 45.90) goes out as it came in.
          {"201 com crédito",
           [](auto &n) {
             Simples(n, "201");
             Valores(Icms(n));
             Icms(n).pCredSN = 2.56;
             // 1.17504 rounds to 1.18. Valores has also set pICMS to 18, and unlike in group 101
             // it does not stand in for the credit rate.
             Icms(n).vCredICMSSN = 1.17504;
           },
           {{"ICMSSN201/pCredSN", "2.56"}, {"ICMSSN201/vCredICMSSN", "1.18"}}},
          {"900 com crédito",
           [](auto &n) {
             Simples(n, "900");
             Valores(Icms(n));
             Icms(n).pCredSN = 2.56;
             Icms(n).vCredICMSSN = 1.17504;
           },
           {{"ICMSSN900/pCredSN", "2.56"}, {"ICMSSN900/vCredICMSSN", "1.18"}}},
          {"202",
           [](auto &n) {
             Simples(n, "202");
             Valores(Icms(n));
             // Codes 202 and 203 give no credit, so pCredSN is absent, where 201 writes it even as
             // 0.00.
             Icms(n).vFCPST = 1;
           },
           {{"ICMSSN202/modBCST", "4"}, {"ICMSSN202/vFCPST", "1.00"}, {"ICMSSN202/pCredSN", kNada}}},
          {"202 com pauta",
           [](auto &n) {
             Simples(n, "202");
             Valores(Icms(n));
             // Valores leaves modBC at the operation value, code 3, so the expected 5 can come
             // from modBCST alone.
             Icms(n).modBCST = msPauta;
           },
           {{"ICMSSN202/modBCST", "5"}}},
          {"202 com valor da operação",
           [](auto &n) {
             Simples(n, "202");
             Valores(Icms(n));
             Icms(n).modBCST = msValorOperacao;
           },
           {{"ICMSSN202/modBCST", "6"}}},
          // 203 (exempt for the revenue band, with ST) is the other code of the same group.
          {"203",
           [](auto &n) {
             Simples(n, "203");
             Valores(Icms(n));
             Icms(n).vFCPST = 1;
           },
           {{"ICMSSN202/CSOSN", "203"}, {"ICMSSN202/modBCST", "4"}, {"ICMSSN202/vFCPST", "1.00"},
            {"ICMSSN202/pCredSN", kNada}}},
          {"500 com substituto negativo",
           [](auto &n) {
             Simples(n, "500");
             // A negative amount is written with its sign instead of being dropped or made
             // positive; the schema refuses it, hence the false.
             Icms(n).vICMSSubstituto = -1;
           },
           {{"ICMSSN500/vICMSSubstituto", "-1.00"}}, false},
          {"500 efetivo",
           [](auto &n) {
             Simples(n, "500");
             // Unlike CST 60, this group keeps the withheld run beside the effective one. The
             // substitute's tax, not set in the model, is written with the effective amount of 7.
             Icms(n).vICMSEfet = 7;
             n.Identificacao.indFinal = QStringLiteral("1");
           },
           {{"ICMSSN500/vICMSSubstituto", "7.00"}, {"ICMSSN500/vBCSTRet", "0.00"}, {"ICMSSN500/vICMSEfet", "7.00"}}},
          {"500 efetivo lido, venda a empresa",
           [](auto &n) {
             Simples(n, "500");
             Icms(n).vICMSEfet = 7;
             // With a buyer that is not a final consumer this mark decides: the next row has the
             // same values without it and writes no effective tax.
             Icms(n).EfetivoLido = true;
             n.Identificacao.indFinal = QStringLiteral("0");
           },
           {{"ICMSSN500/vICMSEfet", "7.00"}, {"ICMSSN500/pRedBCEfet", "0.00"}}},
          {"500 efetivo de nota montada, venda a empresa",
           [](auto &n) {
             Simples(n, "500");
             Icms(n).vICMSEfet = 7;
             n.Identificacao.indFinal = QStringLiteral("0");
           },
           {{"ICMSSN500/vICMSEfet", kNada}}},
          {"900 zerado",
           [](auto &n) { Simples(n, "900"); },
           {{"ICMSSN900/modBCST", "0"}, {"ICMSSN900/vICMSST", "0.00"}, {"ICMSSN900/pCredSN", "0.00"},
            {"ICMSSN900/modBC", kNada}}},
          {"900 sem ST",
           [](auto &n) {
             Simples(n, "900");
             // A base of its own changes the whole group. In the row above, with everything at
             // zero, the ST and the credit go out as zeros and the own tax is left out; here the
             // own tax goes out and the other two are left out.
             Icms(n).vBC = 100;
           },
           // The schema wants the rate and the value beside a base, zero as they may be.
           {{"ICMSSN900/modBC", "0"}, {"ICMSSN900/vBC", "100.00"}, {"ICMSSN900/pICMS", "0.00"},
            {"ICMSSN900/vICMS", "0.00"}, {"ICMSSN900/modBCST", kNada}, {"ICMSSN900/pCredSN", kNada}}},
          {"900 com ST",
           [](auto &n) {
             Simples(n, "900");
             // With an ST base the credit is written too, as 0.00, because in invoices built here
             // it accompanies the ST run of group 900.
             Valores(Icms(n));
             Icms(n).modBCST = msValorOperacao;
             Icms(n).vFCPST = 2;
           },
           {{"ICMSSN900/modBCST", "6"}, {"ICMSSN900/vFCPST", "2.00"}, {"ICMSSN900/vCredICMSSN", "0.00"}}},
          // Without a base of its own the FCP of the substitution is still written, not lost.
          {"900 sem base própria",
           [](auto &n) {
             Simples(n, "900");
             Icms(n).vBCST = 50;
             Icms(n).vBCFCPST = 50;
             Icms(n).pFCPST = 4;
             // 4 % of the ST base of 50.
             Icms(n).vFCPST = 2;
           },
           {{"ICMSSN900/vBCST", "50.00"},
            {"ICMSSN900/vBCFCPST", "50.00"},
            {"ICMSSN900/pFCPST", "4.00"},
            {"ICMSSN900/vFCPST", "2.00"},
            {"ICMSSN900/vCredICMSSN", "0.00"}}},
          // As a document read had them: only the code; its own tax and the credit without ST.
          {"900 lido só com o código",
           [](auto &n) {
             Simples(n, "900");
             Icms(n).SemSTLida = Icms(n).SemCreditoLido = true;
           },
           {{"ICMSSN900/CSOSN", "900"}, {"ICMSSN900/modBCST", kNada}, {"ICMSSN900/pCredSN", kNada}}},
          {"900 lido com crédito sem ST",
           [](auto &n) {
             Simples(n, "900");
             Icms(n).vBC = 100;
             Icms(n).pICMS = 12;
             Icms(n).vICMS = 12;
             Icms(n).pCredSN = 1.25;
             Icms(n).vCredICMSSN = 1.25;
             // The first mark keeps out the ST; the second brings the credit in without it, which
             // the case "900 sem ST" would not do.
             Icms(n).SemSTLida = Icms(n).CreditoLido = true;
           },
           {{"ICMSSN900/vICMS", "12.00"}, {"ICMSSN900/modBCST", kNada}, {"ICMSSN900/pCredSN", "1.25"},
            {"ICMSSN900/vCredICMSSN", "1.25"}}},
      },
      true);
}

// A code without a group is reported as an error, but the document is written all the same,
// without ICMS for that item. This differs from a bad EXTIPI, which leaves no text.
TEST(EscritorItensNFe400, CSTSemGrupoEhErro) {
  const struct {
    // Each pair is a regime and a code foreign to it. 61 and 00 are good under CRT 3 but not under
    // CRT 1, and 40 fails under CRT 2, so that regime is looked up in the CSOSN table as well.
    const char *crt, *cst;
  } casos[] = {{"3", "62"}, {"3", "16"}, {"1", "61"}, {"1", "204"}, {"1", "00"}, {"2", "40"}};
  for (const auto &c : casos) {
    SCOPED_TRACE(std::string(c.crt) + " " + c.cst);
    auto n = NotaBase();
    n->Emitente.CRT = QString::fromLatin1(c.crt);
    Cst(*n, c.cst);
    const Escrito e = Escreve(*n, true);
    EXPECT_FALSE(e.ok);
    // The whole message is compared, with its leading line breaks in this order and the item
    // number counted from 1.
    EXPECT_EQ(e.erro, QStringLiteral("\n\rItem 1: CST/CSOSN %1 sem grupo de ICMS").arg(c.cst));
    EXPECT_EQ(Xp(e.xml)("imposto/ICMS"), kNada);  // the text is still written
  }
  // A model without a code (a group its reader does not know) is named as such.
  auto n = NotaBase();
  // A new object clears the code that NovoItem set, which gives a message of its own instead of
  // one that quotes an empty code.
  n->Produtos[0]->Imposto.ICMS = TIcms();
  const Escrito e = Escreve(*n, true);
  EXPECT_FALSE(e.ok);
  EXPECT_EQ(e.erro, QStringLiteral("\n\rItem 1: sem CST/CSOSN de ICMS"));
}

// An item is either a service or goods: any filled ISSQN replaces ICMS and II. The rows with bases
// of 0.0009, 0.001 and -0.002 fix the limit, which compares the absolute value with 0.001 before
// rounding, so a service may show a base of 0.00.
TEST(EscritorItensNFe400, ServicoOuMercadoria) {
  Executa(
      {
          {"serviço: IPI antes do ISSQN, sem II",
           [](auto &n) {
             Servico(n);
             // Under CRT 1 this code has no ICMS group and would be an error for goods. It does no
             // harm here because a service never gets as far as choosing one.
             Cst(n, "00");
             // The regime supplies indISS when the model gives none: 3 under CRT 1, and 1 in the
             // next row, which keeps CRT 3.
             n.Emitente.CRT = QStringLiteral("1");
             Item(n).Imposto.ISSQN.vDeducao = 10;
             Item(n).Imposto.ISSQN.vISSRet = 0.01;
             Item(n).Imposto.IPI.SetCST(QStringLiteral("53"));
             Item(n).Imposto.II.vII = 5;
             n.TotalISSQN.vServ = 100;
           },
           {{"ICMS", kNada}, {"II", kNada}, {"ISSQN/indISS", "3"}, {"ISSQN/indIncentivo", "2"},
            {"ISSQN/vISSRet", "0.01"}}},
          {"serviço do regime normal", Servico, {{"ISSQN/indISS", "1"}, {"ISSQN/indIncentivo", "2"}}},
          {"serviço com exigibilidade dada",
           [](auto &n) {
             Servico(n);
             // A value given in the model goes before the one derived from the regime, which would
             // be 1 here.
             Item(n).Imposto.ISSQN.indISS = 2;
             // Below a thousandth, so it counts as zero and the element is left out; the 0.01 of
             // the first row is written.
             Item(n).Imposto.ISSQN.vISSRet = 0.0009;
           },
           // The schema wants indIncentivo beside every indISS: "2" when the model has no incentive.
           {{"ISSQN/indISS", "2"}, {"ISSQN/indIncentivo", "2"}, {"ISSQN/vISSRet", kNada}}},
          {"serviço só pela situação tributária",
           [](auto &n) { Item(n).Imposto.ISSQN.cSitTrib = QStringLiteral("N"); },
           {{"ISSQN/vBC", "0.00"}, {"ISSQN/cMunFG", "0000000"}, {"ICMS", kNada}}, false},
          {"base de 0,0009 não faz serviço", [](auto &n) { Item(n).Imposto.ISSQN.vBC = 0.0009; },
           {{"ISSQN", kNada}, {"ICMS40/CST", "40"}}},
          {"base de 0,001 faz serviço", [](auto &n) { Item(n).Imposto.ISSQN.vBC = 0.001; },
           {{"ISSQN/vBC", "0.00"}, {"ICMS", kNada}}, false},
          {"base negativa faz serviço", [](auto &n) { Item(n).Imposto.ISSQN.vBC = -0.002; },
           {{"ISSQN/vBC", "0.00"}, {"ICMS", kNada}}, false},
          {"modalidade F da reforma",
           [](auto &n) {
             n.GeraTagsReforma = true;
             n.Modalidade = QStringLiteral("F");
             // IPI, the returned tax and the PIS and COFINS of NovoItem are all filled, so their
             // absence is the work of the modality. Of the item's taxes checked, just IBSCBS
             // remains.
             Item(n).Imposto.IPI.SetCST(QStringLiteral("50"));
             Item(n).ImpostoDevolvido.pDevol = 100;
             Item(n).Imposto.TribNFe.CST = QStringLiteral("000");
             Item(n).Imposto.TribNFe.cClassTrib = QStringLiteral("000001");
           },
           {{"imposto/ICMS", kNada}, {"imposto/IPI", kNada}, {"imposto/PIS", kNada}, {"impostoDevol", kNada},
            {"IBSCBS/CST", "000"}}, false},
      },
      true);
  // The service item's group order, as the schema has it.
  auto n = NotaBase();
  Servico(*n);
  Item(*n).Imposto.IPI.SetCST(QStringLiteral("53"));
  Item(*n).Imposto.ISSQN.vDeducao = 10;
  // A withheld amount of zero would not be written, so it is given a value here to take its place
  // in the order checked below.
  Item(*n).Imposto.ISSQN.vISSRet = 1;
  n->TotalISSQN.vServ = 100;
  const Escrito e = Escreve(*n, true);
  ASSERT_TRUE(e.ok) << e.erro.toStdString();
  const Xp x(e.xml);
  EXPECT_EQ(x.Filhos("imposto"), QStringList({"IPI", "ISSQN", "PIS", "COFINS"}));
  // Filhos lists all child elements, so this fails on an extra or a missing one as well as on a
  // wrong order.
  EXPECT_EQ(x.Filhos("ISSQN"), QStringList({"vBC", "vAliq", "vISSQN", "cMunFG", "cListServ", "vDeducao",
                                             "vISSRet", "indISS", "indIncentivo"}));
  EXPECT_EQ(AssinaEValida(e.xml), QString());
}

// Covers the product part of the item: barcodes, CEST, vehicle, import declaration, fuel and NCM.
// The two helpers take the concrete invoice type, so they can stand in a row as they are or be
// called first by a row that then spoils one field.
TEST(EscritorItensNFe400, Produto) {
  const auto veiculo = [](TNotaFiscalEletronica &n) {
    Veiculo(Item(n));
    // Overrides the kind of operation that Veiculo sets; this one has code 0 and must still be
    // written.
    Item(n).veicProd.tpOp = toOutros;
  };
  const auto importacao = [](TNotaFiscalEletronica &n) {
    TProduto &p = Item(n);
    p.CFOP = QStringLiteral("3102");
    n.Identificacao.tpNF = tnEntrada;
    TDI &di = p.DI;
    di.nDI = QStringLiteral("2501234567");
    di.dDI = di.dDesemb = EncodeDateTime(2025, 2, 20, 0, 0, 0, 0);
    // The ampersand does not reach the text: the writer puts "e" in its place, which gives "Porto
    // de Santos e Cia".
    di.xLocDesemb = QStringLiteral("Porto de Santos & Cia");
    di.UFDesemb = QStringLiteral("SP");
    di.tpViaTransp = QStringLiteral("1");
    // Goes out just when tpViaTransp is "1"; the row with another way of transport keeps the 12.5
    // in the model and expects no element.
    di.vAFRMM = 12.5;
    di.tpIntermedio = QStringLiteral("1");
    // Not the number that gets written: the text is expected to have the issuer's CNPJ and, beside
    // it, SP as UFTerceiro.
    di.CNPJ = QStringLiteral("99999999000191");
    di.cExportador = QStringLiteral("EXP-1");
    di.nAdicao = 1;
    di.nSeqAdic = 1;
    di.cFabricante = QStringLiteral("FAB-1");
    p.Imposto.II.vBC = 100;
    p.Imposto.II.vII = 10;
  };
  Executa(
      {
          {"três itens, sem código de barras",
           [](auto &n) {
             // The two mandatory codes are written as empty elements when there is no barcode, so
             // "" is expected and not the mark of absence.
             Item(n).cEAN.clear();
             Item(n).cEANTrib.clear();
             // Has a value but stays out, because GeraCBarra is off in the base invoice.
             Item(n).cBarra = QStringLiteral(" 789 ");
             for (int i = 0; i < 2; ++i) {
               // Built by hand because NovoItem would fill in SEM GTIN. These items also have no
               // PIS or COFINS code and no price, and the document must still be valid.
               TProduto &p = Novo(n.Produtos);
               p.SetcProd(QStringLiteral("P") + QString::number(i));
               p.SetxProd(QStringLiteral("Outra peca"));
               p.SetNCM(QStringLiteral("84212300"));
               p.CFOP = QStringLiteral("5102");
               p.uCom = p.uTrib = QStringLiteral("UN");
               p.indTot = 1;
               p.Imposto.ICMS.orig = QStringLiteral("0");
               p.Imposto.ICMS.SetCST(QStringLiteral("40"));
             }
           },
           {{"det[1]/prod/cEAN", ""}, {"det[1]/prod/cEANTrib", ""}, {"det[1]/prod/cBarra", kNada},
            {"det[3]/@nItem", "3"}, {"det[3]/prod/cEAN", ""}}},
          {"códigos de barras, CEST e benefício",
           [](auto &n) {
             n.GeraCBarra = true;
             TProduto &p = Item(n);
             // The blanks around the code are removed, and the code of blanks on the next line
             // counts as none.
             p.cBarra = QStringLiteral(" 7891234567895 ");
             p.cBarraTrib = QStringLiteral("   ");
             p.CEST = QStringLiteral("0100100");
             // False is written as "N", and then the maker's CNPJ goes out too. In the next row
             // the indicator keeps its initial value, "S" is written and the CNPJ set there is
             // left out.
             p.IndicadorEscala = false;
             p.CNPJFab = QStringLiteral("11222333000181");
             p.CodBeneficioFiscal = QStringLiteral("SP123456");
             p.CCredPresumido = QStringLiteral("SP000001");
             p.PCredPresumido = 1.5;
             p.EXTIPI = QStringLiteral("001");
             p.qCom = 1;
             p.vUnCom = 12.5;
             // Rounds to 0.00 and is left out, as is the negative insurance below: these optional
             // amounts are written just when positive at two decimals.
             p.vFrete = 0.004;
             p.vSeg = -3;
             p.indBemMovelUsado = QStringLiteral("1");
             p.SetxPed(QStringLiteral("PED-9"));
             p.nItemPed = QStringLiteral(" 7");
             p.SetinfAdProd(QStringLiteral("Garantia de 12 meses, 1.000 km"));
           },
           {{"prod/cBarra", "7891234567895"}, {"prod/cBarraTrib", kNada}, {"prod/indEscala", "N"},
            {"prod/CNPJFab", "11222333000181"}, {"gCred/pCredPresumido", "1.50"}, {"prod/EXTIPI", "001"},
            {"prod/qCom", "1.0000"}, {"prod/vUnCom", "12.5000000000"}, {"prod/vFrete", kNada}, {"prod/vSeg", kNada},
            {"prod/indBemMovelUsado", "1"}, {"prod/nItemPed", " 7"}, {"det/infAdProd", "Garantia de 12 meses, 1.000 km"}},
           false},  // nItemPed goes as the model holds it
          {"CEST em escala relevante",
           [](auto &n) {
             Item(n).CEST = QStringLiteral("0100100");
             Item(n).CNPJFab = QStringLiteral("11222333000181");
             // "0" counts as not used and writes nothing, while the "1" of the row above is
             // written.
             Item(n).indBemMovelUsado = QStringLiteral("0");
           },
           {{"prod/indEscala", "S"}, {"prod/CNPJFab", kNada}, {"prod/indBemMovelUsado", kNada}}},
          // A document read whose CEST came without the indicator: none is made up, its maker kept.
          {"CEST lido sem indicador de escala",
           [](auto &n) {
             Item(n).CEST = QStringLiteral("0100300");
             Item(n).EscalaComoLida = true;
             Item(n).CNPJFab = QStringLiteral("11222333000181");
           },
           {{"prod/CEST", "0100300"}, {"prod/indEscala", kNada}, {"prod/CNPJFab", "11222333000181"}}},
          {"CNPJ do fabricante sem CEST", [](auto &n) { Item(n).CNPJFab = QStringLiteral("11222333000181"); },
           {{"prod/CEST", kNada}, {"prod/indEscala", kNada}, {"prod/CNPJFab", kNada}}},
          {"veículo novo", veiculo,
           {{"veicProd/tpOp", "0"}, {"veicProd/cilin", "1998"}, {"veicProd/CMT", "1.8000"}, {"veicProd/anoMod", "2025"},
            {"veicProd/tpVeic", "6"}}},
          {"importação", importacao,
           {{"DI/xLocDesemb", "Porto de Santos e Cia"}, {"DI/vAFRMM", "12.50"}, {"DI/tpIntermedio", "1"},
            {"DI/CNPJ", "12345678000195"}, {"DI/UFTerceiro", "SP"}, {"adi/nAdicao", "1"}, {"adi/vDescDI", kNada},
            {"II/vII", "10.00"}, {"II/vIOF", "0.00"}}},
          // The way of import is the model's; one the schema does not know is made to order.
          {"importação por conta e ordem",
           [&](auto &n) {
             // Has to come first: importacao sets tpIntermedio to "1" and would undo the change
             // below.
             importacao(n);
             Item(n).DI.tpIntermedio = QStringLiteral("2");
           },
           {{"DI/tpIntermedio", "2"}}},
          {"importação sem forma de intermediação",
           [&](auto &n) {
             importacao(n);
             Item(n).DI.tpIntermedio.clear();
           },
           {{"DI/tpIntermedio", "3"}}},
          {"importação com forma de intermediação desconhecida",
           [&](auto &n) {
             importacao(n);
             Item(n).DI.tpIntermedio = QStringLiteral("4");
           },
           {{"DI/tpIntermedio", "3"}}},
          // An import declared by DUIMP numbers no additions: nAdicao is optional, and refused as 0.
          {"importação sem número de adição",
           [&](auto &n) {
             importacao(n);
             // The addition number drops out, but its group stays, with the sequence number and
             // the maker.
             Item(n).DI.nAdicao = 0;
           },
           {{"adi/nAdicao", kNada}, {"adi/nSeqAdic", "1"}}},
          {"importação por outra via",
           [&](auto &n) {
             importacao(n);
             Item(n).DI.tpViaTransp = QStringLiteral("4");
           },
           {{"DI/tpViaTransp", "4"}, {"DI/vAFRMM", kNada}}},
          {"declaração sem UF de desembaraço",
           [&](auto &n) {
             importacao(n);
             // This state is what the writer needs to produce a DI: without it the whole group is
             // left out, though all the other fields are filled.
             Item(n).DI.UFDesemb.clear();
           },
           {{"DI", kNada}}},
          {"combustível de fora do estado",
           [](auto &n) {
             Cst(n, "60");
             Item(n).CFOP = QStringLiteral("6102");
             Item(n).cProdANP = QStringLiteral("320101001");
             Item(n).descANP = QStringLiteral("GASOLINA C COMUM");
             // The state of consumption is the buyer's: RJ here, against the SP of the earlier
             // fuel rows. The item goes to ICMSST just as it does inside the state.
             n.Destinatario.enderDest.SetUF(QStringLiteral("RJ"));
           },
           {{"comb/UFCons", "RJ"}, {"ICMSST/CST", "60"}}},
          {"unidade de exportação sem tabela", [](auto &n) { Item(n).CFOP = QStringLiteral("7102"); },
           {{"prod/uTrib", "UN"}}, false},
          // A classification longer than the layout's 8 digits goes whole, for the schema to
          // refuse: cut, it would pass for another product's.
          {"NCM de 10 dígitos", [](auto &n) { Item(n).SetNCM(QStringLiteral("8703231090")); },
           {{"prod/NCM", "8703231090"}}, false, nullptr,
           [](const TNotaFiscalEletronica &, const QString &xml) {
             // The row is marked as not valid, which makes Executa skip the validation, so it is
             // done here to make sure that the refusal concerns the NCM and not something else.
             const QString erro = AssinaEValida(xml);
             EXPECT_TRUE(erro.contains(QStringLiteral("NCM"))) << erro.toStdString();
           }},
      },
      true);
}

// The IPI table exception goes as written when it has the layout's two or three digits ("001" is
// not "01"); one digit is padded to two; empty is none; anything else, blank included, stops the
// document, with no text, instead of going out as another exception.
TEST(EscritorItensNFe400, ExcecaoDaTIPI) {
  const struct {
    const char *texto;
    const char *escrito;  // nullptr: the document is refused
  } casos[] = {{"001", "001"}, {"010", "010"}, {"999", "999"}, {"01", "01"}, {"1", "01"},
               {" 001 ", "001"}, {"", "∅"}, {"   ", nullptr}, {"X1", nullptr}, {"-1", nullptr}, {"0001", nullptr},
               {"1234", nullptr}, {"$A", nullptr}, {"0 1", nullptr}, {"１", nullptr}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.texto);
    auto n = NotaBase();
    // Read as UTF-8 for the sake of the last row, whose character is a full-width 1: a digit to
    // Unicode, but not one of the ASCII digits the layout takes.
    Item(*n).EXTIPI = QString::fromUtf8(c.texto);
    const Escrito e = Escreve(*n, true);
    if (!c.escrito) {
      EXPECT_FALSE(e.ok);
      EXPECT_TRUE(e.erro.contains(QStringLiteral("EXTIPI"))) << e.erro.toStdString();
      // A refused exception leaves no text at all, so there is nothing to query and the loop goes
      // on to the next row.
      EXPECT_EQ(e.xml, QString());
      continue;
    }
    ASSERT_TRUE(e.ok) << e.erro.toStdString();
    EXPECT_EQ(Xp(e.xml)("prod/EXTIPI"), QString::fromUtf8(c.escrito));
    EXPECT_EQ(AssinaEValida(e.xml), QString());
  }
}

// A sale to an exempt buyer of another state whose item carries the destination state's share:
// the total's fund is the items' sum, not the 0.00 of a sale whose items carry none.
TEST(EscritorItensNFe400, FundoDaUFDeDestinoNosItensENoTotal) {
  for (const bool noItem : {true, false}) {
    SCOPED_TRACE(noItem ? "fundo no item" : "fundo só no total");
    auto n = NotaBase();
    NaoContribuinteDeFora(*n);
    n->Destinatario.indIEDest = QStringLiteral("2");
    if (noItem) ICMSUFDestDe(*n);
    // The model's total says 2 in both runs. When the item has no share, the text must still say
    // 0.00, which shows that the writer sums the items and does not copy this field.
    n->TotalICMS.vFCPUFDest = 2;
    const Escrito e = Escreve(*n, true);
    ASSERT_TRUE(e.ok) << e.erro.toStdString();
    const Xp xp(e.xml);
    EXPECT_EQ(xp("ICMSTot/vFCPUFDest"), noItem ? u"2.00" : u"0.00");
    EXPECT_EQ(xp("ICMSUFDest/vFCPUFDest"), noItem ? u"2.00" : u"∅");
    EXPECT_EQ(AssinaEValida(e.xml), QString());
  }
}

// Rates keep the third and fourth decimals that layout 4.00 takes, rounded at the fourth, and only
// there: the 2.00 writer, which shares the ICMS helpers, writes two, also after a 4.00 run that
// ended in an error.
TEST(EscritorItensNFe400, TaxasComQuatroCasasSoNoLeiaute400) {
  // Makes a new model on each call, because a run may change the one it is given. The COFINS
  // values agree at four decimals: 0.004 % of 1000 is 0.04.
  const auto comTaxas = [] {
    auto n = NotaBase();
    Cst(*n, "20");
    Valores(Icms(*n));
    // Tells the roundings apart: 41.6667 at four decimals and 41.67 at two. The ICMS rate below
    // does the same with 12.3456 and 12.35.
    Icms(*n).pRedBC = 41.666666;
    Icms(*n).pICMS = 12.3456;
    Item(*n).Imposto.Pis.CST = QStringLiteral("01");
    Item(*n).Imposto.Pis.vBC = 100;
    Item(*n).Imposto.Pis.pPIS = 1.65;
    Item(*n).Imposto.Pis.vPIS = 1.65;
    Item(*n).Imposto.Cofins.CST = QStringLiteral("01");
    Item(*n).Imposto.Cofins.vBC = 1000;
    // Disappears at two decimals: 0.004 under layout 4.00, 0.00 under 2.00.
    Item(*n).Imposto.Cofins.pCOFINS = 0.004;
    Item(*n).Imposto.Cofins.vCOFINS = 0.04;
    return n;
  };
  auto n = comTaxas();
  const Escrito e = Escreve(*n, true);
  ASSERT_TRUE(e.ok) << e.erro.toStdString();
  const Xp xp(e.xml);
  EXPECT_EQ(xp("ICMS20/pRedBC"), u"41.6667");
  EXPECT_EQ(xp("ICMS20/pICMS"), u"12.3456");
  EXPECT_EQ(xp("ICMS20/vBC"), u"100.00");
  EXPECT_EQ(xp("PISAliq/pPIS"), u"1.65");
  EXPECT_EQ(xp("COFINSAliq/pCOFINS"), u"0.004");
  EXPECT_EQ(AssinaEValida(e.xml), QString());

  const auto em200 = [&] {
    auto velha = comTaxas();
    velha->Versao = tv200;
    for (auto &p : velha->Produtos) p->cEAN = p->cEANTrib = QString();
    const Escrito e200 = Escreve(*velha, true);
    const Xp x(e200.xml);
    EXPECT_EQ(x("ICMS20/pRedBC"), u"41.67");
    EXPECT_EQ(x("ICMS20/pICMS"), u"12.35");
    EXPECT_EQ(x("COFINSAliq/pCOFINS"), u"0.00");
  };
  // The order of these steps is what is tested. The first 2.00 run follows a 4.00 run that ended
  // well, the second one that failed; a precision left over from either would show as 41.6667
  // instead of 41.67.
  em200();
  auto falha = comTaxas();
  // Makes the 4.00 run stop with an error raised by the item, after its rates have been given
  // other values than zero.
  Item(*falha).EXTIPI = QStringLiteral("X1");
  EXPECT_FALSE(Escreve(*falha, true).ok);
  em200();
}

// Barcodes read by a scanner: a GS1 code starts with GS (0x1D). The blank rule drops every
// character up to U+0020 at both ends; what stays inside the value and is no XML character makes
// the writer refuse the document instead of answering true over a text nobody can read.
TEST(EscritorItensNFe400, CaracteresDeControleNosCodigos) {
  const QChar gs(0x1D), del(0x7F);
  struct {
    // The expected values count just when ok is true; rows that are refused leave them empty and
    // are checked by their message instead.
    const char *nome;
    QString cBarra, cBarraTrib, nItemPed;
    bool ok;
    QString esperadoCBarra, esperadoCBarraTrib;
  } casos[] = {
      {"GS à frente do código", gs + QStringLiteral("0107891234567895"), QString(), QString(), true,
       QStringLiteral("0107891234567895"), QStringLiteral("∅")},
      {"GS e US em volta do código tributável", QString(), QStringLiteral(" ") + gs + QStringLiteral("789") + QChar(0x1F),
       QString(), true, QStringLiteral("∅"), QStringLiteral("789")},
      {"só caracteres de controle", gs + QStringLiteral("\t"), gs, QString(), true, QStringLiteral("∅"),
       QStringLiteral("∅")},
      // DEL is no blank and is a character of XML: kept, and the text still parses.
      {"DEL no fim", QStringLiteral("789") + del, QString(), QString(), true, QStringLiteral("789") + del,
       QStringLiteral("∅")},
      {"GS no meio do código", QStringLiteral("0107891234567895") + gs + QStringLiteral("10ABC"), QString(), QString(),
       false, QString(), QString()},
      // The order item goes untrimmed: a GS before it reaches the text.
      {"GS à frente do item do pedido", QString(), QString(), gs + QStringLiteral("7"), false, QString(), QString()},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    auto n = NotaBase();
    // Without this switch neither barcode would be written, and the rows about a control character
    // inside the code would have nothing to refuse.
    n->GeraCBarra = true;
    Item(*n).cBarra = c.cBarra;
    Item(*n).cBarraTrib = c.cBarraTrib;
    Item(*n).nItemPed = c.nItemPed;
    const Escrito e = Escreve(*n, true);
    EXPECT_EQ(e.ok, c.ok) << e.erro.toStdString();
    if (!c.ok) {
      EXPECT_TRUE(e.erro.contains(QStringLiteral("O XML gerado não é válido"))) << e.erro.toStdString();
      // The text is returned with the error, and loading it must fail: this confirms that the
      // refusal is about the document being unreadable and not about a rule on the code.
      EXPECT_THROW(fiscal::xml::LoadXMLText(e.xml), runtime::Exception);
      continue;
    }
    const Xp x(e.xml);
    EXPECT_EQ(x(QStringLiteral("prod/cBarra")), c.esperadoCBarra);
    EXPECT_EQ(x(QStringLiteral("prod/cBarraTrib")), c.esperadoCBarraTrib);
  }
}

TEST(EscritorItensNFe400, IPIIIPISCOFINSEDevolucao) {
  // Sets code and amount and nothing else, so base, rate and framing code keep their initial
  // values; this is why cEnq is expected as 999 in rows that do not touch it.
  const auto ipi = [](TNotaFiscalEletronica &n, const char *cst, double vIPI) {
    Item(n).Imposto.IPI.SetCST(QString::fromLatin1(cst));
    Item(n).Imposto.IPI.vIPI = vIPI;
  };
  // Gives PIS and COFINS the same code and base, since both choose their group by the same codes.
  // Rates and amounts are left to each row.
  const auto pis = [](TNotaFiscalEletronica &n, const char *cst, double vBC) {
    Item(n).Imposto.Pis.CST = Item(n).Imposto.Cofins.CST = QString::fromLatin1(cst);
    Item(n).Imposto.Pis.vBC = Item(n).Imposto.Cofins.vBC = vBC;
  };
  Executa(
      {
          {"IPI 50 sem valor", [&](auto &n) { ipi(n, "50", 0); },
           {{"IPI/cEnq", "999"}, {"IPITrib/CST", "50"}, {"IPITrib/vIPI", "0.00"}}},
          {"IPI 99 com valor",
           [&](auto &n) {
             ipi(n, "99", 12.34);
             Item(n).Imposto.IPI.cEnq = QStringLiteral("301");
             // Seals are counted in whole numbers: 2.6 is written as 3. The amount of 12.34 is
             // expected as 0.00 for this code, which has neither base nor rate here.
             Item(n).Imposto.IPI.qSelo = 2.6;
             Item(n).Imposto.IPI.cSelo = QStringLiteral("SELO1");
           },
           {{"IPI/cEnq", "301"}, {"IPI/qSelo", "3"}, {"IPITrib/vIPI", "0.00"}}},
          {"IPI 00 sem valor", [&](auto &n) { ipi(n, "00", 0); }, {{"IPI", kNada}}},
          // As a document read declared them: the taxed CST of no amount and 05 keep their group.
          {"IPI 49 sem valor de documento lido",
           [&](auto &n) {
             // An amount of zero and a code that says "taxed" would otherwise leave the item
             // without IPI, as the row above shows for 00.
             ipi(n, "49", 0);
             n.IPIComoLido = true;
           },
           {{"IPI/cEnq", "999"}, {"IPITrib/CST", "49"}, {"IPITrib/vBC", "0.00"}, {"IPITrib/vIPI", "0.00"}}},
          {"IPI 05 sem valor de documento lido",
           [&](auto &n) {
             ipi(n, "05", 0);
             n.IPIComoLido = true;
           },
           {{"IPINT/CST", "05"}}},
          {"documento lido sem IPI", [&](auto &n) { n.IPIComoLido = true; }, {{"IPI", kNada}}},
          {"IPI 50 por unidade",
           [&](auto &n) {
             ipi(n, "50", 1.49);
             // Chooses the pair of quantity and value per unit in place of base and rate; the two
             // pairs exclude each other in the group. The amount is 12.5 times 0.1192, which is
             // 1.49.
             Item(n).Imposto.IPI.PorUnidade = true;
             Item(n).Imposto.IPI.qUnid = 12.5;
             Item(n).Imposto.IPI.vUnid = 0.1192;
           },
           {{"IPITrib/qUnid", "12.5000"}, {"IPITrib/vUnid", "0.1192"}, {"IPITrib/vBC", kNada}, {"IPITrib/pIPI", kNada},
            {"IPITrib/vIPI", "1.49"}}},
          {"IPI 00 de importação",
           [&](auto &n) {
             // The same code and zero amount that give no IPI group in a sale give one in an
             // import, and the II group goes out with zeros although the model has none.
             ipi(n, "00", 0);
             Item(n).CFOP = QStringLiteral("3102");
             n.Identificacao.tpNF = tnEntrada;
           },
           {{"IPITrib/CST", "00"}, {"II/vBC", "0.00"}, {"II/vDespAdu", "0.00"}, {"II/vII", "0.00"}}},
          {"IPI 05", [&](auto &n) { ipi(n, "05", 1); }, {{"IPINT/CST", "05"}, {"IPITrib", kNada}}},
          {"IPI 53", [&](auto &n) { ipi(n, "53", 0); }, {{"IPINT/CST", "53"}}},
          {"importação sem CST de IPI",
           [&](auto &n) {
             // An import writes the II group even when the item has no IPI code, so II does not
             // depend on IPI being there.
             Item(n).CFOP = QStringLiteral("3102");
             n.Identificacao.tpNF = tnEntrada;
           },
           {{"IPI", kNada}, {"II/vII", "0.00"}}},
          {"PIS 01 sem base", [&](auto &n) { pis(n, "01", 0); },
           {{"PISAliq/vBC", "0.00"}, {"COFINSAliq/CST", "01"}}},
          {"PIS 01", [&](auto &n) {
             // The base goes to both contributions, but the rate and amount below are for PIS
             // alone; COFINS is written with its base all the same.
             pis(n, "01", 100);
             Item(n).Imposto.Pis.pPIS = 1.65;
             Item(n).Imposto.Pis.vPIS = 1.65;
           },
           {{"PISAliq/pPIS", "1.65"}, {"COFINSAliq/vBC", "100.00"}}},
          {"PIS 49", [&](auto &n) { pis(n, "49", 0); }, {{"PISOutr/CST", "49"}, {"COFINSOutr/vCOFINS", "0.00"}}},
          {"PIS 07", [&](auto &n) { pis(n, "07", 0); }, {{"PISNT/CST", "07"}}},
          // By quantity: 1,250.5 litres at 0.1196 and 0.5500 a litre.
          {"PIS 03",
           [&](auto &n) {
             pis(n, "03", 0);
             TImposto &t = Item(n).Imposto;
             // The amounts follow from this quantity: 1250.5 times 0.1196 is 149.5598, written as
             // 149.56, and 1250.5 times 0.55 is 687.775, written as 687.78.
             t.Pis.qBCProd = t.Cofins.qBCProd = 1250.5;
             t.Pis.vAliqProd = 0.1196;
             t.Pis.vPIS = 149.56;
             t.Cofins.vAliqProd = 0.55;
             t.Cofins.vCOFINS = 687.78;
           },
           {{"PISQtde/CST", "03"}, {"PISQtde/qBCProd", "1250.5000"}, {"PISQtde/vAliqProd", "0.1196"},
            {"PISQtde/vPIS", "149.56"}, {"PISNT", kNada}, {"COFINSQtde/CST", "03"},
            {"COFINSQtde/vAliqProd", "0.5500"}, {"COFINSQtde/vCOFINS", "687.78"}}},
          {"PIS em branco", [&](auto &n) { pis(n, " ", 0); }, {{"PIS", kNada}, {"COFINS", kNada}}},
          {"PIS ST quase zero",
           [&](auto &n) {
             // Under a thousandth there is no group at all, while exactly 0.001 on the next line
             // makes one whose amount is shown as 0.00.
             Item(n).Imposto.PisST.vPIS = 0.0005;
             Item(n).Imposto.CofinsST.vCOFINS = 0.001;
             // Has a value but is not written, because GeraIndSomaPISCOFINSST is off; the next row
             // turns it on.
             Item(n).Imposto.CofinsST.indSomaCOFINSST = QStringLiteral("1");
           },
           {{"PISST", kNada}, {"COFINSST/vCOFINS", "0.00"}, {"COFINSST/indSomaCOFINSST", kNada}}},
          {"PIS ST somado",
           [&](auto &n) {
             n.GeraIndSomaPISCOFINSST = true;
             Item(n).Imposto.PisST.vBC = 100;
             // With the switch on, "0" is written as it stands. The base alone is enough to make
             // the group, as vPIS is still zero.
             Item(n).Imposto.PisST.indSomaPISST = QStringLiteral("0");
           },
           {{"PISST/vBC", "100.00"}, {"PISST/indSomaPISST", "0"}}},
          {"partilha para não contribuinte",
           [](auto &n) {
             NaoContribuinteDeFora(n);
             // The helper gives no base for the fund, and the group is expected without
             // vBCFCPUFDest instead of one copied from the ICMS base.
             ICMSUFDestDe(n);
           },
           {{"ICMSUFDest/vBCFCPUFDest", kNada}, {"ICMSUFDest/pICMSUFDest", "18.00"}, {"ICMSUFDest/vICMSUFRemet", "0.00"}}},
          {"remetente sem partilha", [](auto &n) { Item(n).Imposto.ICMSUFDest.vICMSUFRemet = 5; },
           {{"ICMSUFDest", kNada}}},
          // A group read from a sale exempt at destination (its rates zero) is marked by its
          // interstate rate and comes back with its base and rates.
          {"partilha lida com alíquotas zero",
           [](auto &n) {
             NaoContribuinteDeFora(n);
             TICMSUFDest &u = Item(n).Imposto.ICMSUFDest;
             u.vBCUFDest = 1000;
             u.pICMSInter = 12;
             u.pICMSInterPart = 100;
           },
           {{"ICMSUFDest/vBCUFDest", "1000.00"}, {"ICMSUFDest/pICMSUFDest", "0.00"}, {"ICMSUFDest/pICMSInter", "12.00"},
            {"ICMSUFDest/pICMSInterPart", "100.00"}, {"ICMSUFDest/vICMSUFDest", "0.00"}}},
          {"devolução de fora do estado",
           [](auto &n) {
             n.Identificacao.tpNF = tnEntrada;
             n.Identificacao.finNFe = fnDevolucaoRetorno;
             n.Destinatario.enderDest.SetUF(QStringLiteral("RJ"));
             Item(n).CFOP = QStringLiteral("2202");
             // The sender's amount alone does not make the group in a sale inside the state, as an
             // earlier row checks. Here, in a return that comes from RJ, it does, with the
             // destination base still at zero.
             Item(n).Imposto.ICMSUFDest.vICMSUFRemet = 5;
             Item(n).Imposto.ICMSUFDest.pICMSInter = 12;
             Item(n).Imposto.ICMSUFDest.pICMSInterPart = 100;
             // The percentage decides whether the returned tax is written: the next row has an IPI
             // amount without it and gets no group.
             Item(n).ImpostoDevolvido.pDevol = 100;
             Item(n).ImpostoDevolvido.vIPIDevol = 10;
           },
           {{"ICMSUFDest/vICMSUFRemet", "5.00"}, {"impostoDevol/pDevol", "100.00"}, {"impostoDevol/IPI/vIPIDevol", "10.00"}}},
          {"sem percentual devolvido", [](auto &n) { Item(n).ImpostoDevolvido.vIPIDevol = 10; },
           {{"impostoDevol", kNada}}},
      },
      true);
}

TEST(EscritorItensNFe400, GruposDaReforma) {
  Executa(
      {
          {"sem a chave da reforma",
           [](auto &n) {
             Reforma(n);
             // Undone after the helper has filled everything, so all values and the other switches
             // are still there and the missing groups are due to this one.
             n.GeraTagsReforma = false;
             Item(n).vItem = 100;
             Item(n).Imposto.ISel.CClassTribIS = QStringLiteral("1");
           },
           {{"IBSCBS", kNada}, {"IS", kNada}, {"det/vItem", kNada}}},
          {"IBS e CBS",
           [](auto &n) {
             Reforma(n);
             Item(n).vItem = 100;
             // "0" means no donation and writes nothing.
             Item(n).Imposto.TribNFe.IndDoacao = QStringLiteral("0");
             // The referenced document is given without an item number, and the zero is not
             // written; a later row sets NItem to 2 and expects it.
             Item(n).DFeReferenciado.ChaveAcesso = QStringLiteral("35250212345678000195550010000009991123456789");
           },
           {{"IBSCBS/CST", "000"}, {"IBSCBS/indDoacao", kNada}, {"gIBSCBS/vBC", "100.00"}, {"gIBSUF/pIBSUF", "0.1000"},
            {"gIBSMun/pIBSMun", "0.1000"}, {"gIBSCBS/vIBS", "11.50"}, {"gCBS/pCBS", "0.9000"}, {"gDif", kNada},
            {"gRed", kNada}, {"det/vItem", "100.00"}, {"DFeReferenciado/nItem", kNada}}},
          {"IS, diferimento e órgão público",
           [](auto &n) {
             Reforma(n);
             // Adds a reduction group to each of the three taxes and the government purchase
             // group, with rates of zero where the model has none.
             n.EhOrgaoPublico = true;
             TImposto &t = Item(n).Imposto;
             // Allows the deferral group. The IBS and CBS row leaves it off and expects no gDif.
             t.IND_GDIF = 1;
             t.IBSCBS.CBS.Dif.PDifCBS = 10;
             // Filled by position, so the order of the struct's members matters: code,
             // classification, base, rate, rate by value, unit, quantity, amount. The short codes
             // are padded with zeros on the left, "0" to "000" and "10101" to "010101".
             t.ISel = {QStringLiteral("0"), QStringLiteral("10101"), 100, 1, 0, QStringLiteral("UN"), 1, 1};
             n.DeveGerarTotaisIS = true;
             Item(n).DFeReferenciado.ChaveAcesso = QStringLiteral("35250212345678000195550010000009991123456789");
             Item(n).DFeReferenciado.NItem = 2;
           },
           {{"IS/CSTIS", "000"}, {"IS/cClassTribIS", "010101"}, {"IS/pIS", "1.0000"}, {"gCBS/gDif/pDif", "10.0000"},
            {"gIBSUF/gRed/pRedAliq", "0.0000"}, {"gIBSMun/gRed/pAliqEfet", "0.0000"}, {"gCBS/gRed/pRedAliq", "0.0000"},
            {"gTribCompraGov/pAliqCBS", "0.0000"}, {"DFeReferenciado/nItem", "2"}},
           false},  // a government purchase needs ide/gCompraGov, which these tests leave out
          // The rate by value as read, and no unit when there is none: an empty uTrib is invalid.
          {"IS por valor sem unidade",
           [](auto &n) {
             Reforma(n);
             // A quantity of zero and an empty unit are both left out, while the rate by value of
             // 2.5 and the amount of 3.5 go out with four and two decimals.
             Item(n).Imposto.ISel = {QStringLiteral("0"), QStringLiteral("10101"), 100, 1, 2.5, QString(), 0, 3.5};
             n.DeveGerarTotaisIS = true;
           },
           {{"IS/pIS", "1.0000"}, {"IS/pISEspec", "2.5000"}, {"IS/uTrib", kNada}, {"IS/qTrib", kNada},
            {"IS/vIS", "3.50"}}},
          {"transferência de crédito",
           [](auto &n) {
             Reforma(n);
             // The indicators choose the group, not the amounts: with this one off and the next
             // one on, the same 11.50 and 0.90 move from gIBSCBS to gTransfCred.
             Item(n).Imposto.IND_GIBSCBS = 0;
             Item(n).Imposto.IND_GTRANSFCRED = 1;
           },
           {{"gTransfCred/vIBS", "11.50"}, {"gTransfCred/vCBS", "0.90"}, {"gIBSCBS", kNada}}},
          {"ajuste de competência e estorno",
           [](auto &n) {
             Reforma(n);
             Item(n).Imposto.IND_GIBSCBS = 0;
             Item(n).Imposto.IND_GAJUSTECOMPET = 1;
             Item(n).Imposto.competApur = QStringLiteral("2025-02");
             // The reversal stands beside the adjustment, directly under IBSCBS, and does not
             // replace it.
             Item(n).Imposto.IND_GESTORNOCRED = 1;
             Item(n).Imposto.IBSCBS.vCBSEstCred = 2;
           },
           {{"gAjusteCompet/competApur", "2025-02"}, {"gAjusteCompet/vIBS", "11.50"},
            {"IBSCBS/gEstornoCred/vCBSEstCred", "2.00"}}},
          {"crédito presumido e tributação regular",
           [](auto &n) {
             Reforma(n);
             TImposto &t = Item(n).Imposto;
             // Written with two digits, "05". A code other than zero is what makes the presumed
             // credit group appear, with the CBS part at zero when just the IBS part is filled.
             t.CredPresOper.cCredPres = 5;
             t.CredPresOper.vBCCredPres = 100;
             t.CredPresOper.IBSCredPres.pCredPres = 1;
             t.IND_G_TRIB_REGULAR = 1;
             // Both codes are padded on the left, to three and to six digits, giving "000" and
             // "000001".
             t.TribRegular.CSTReg = QStringLiteral("0");
             t.TribRegular.cClassTribReg = QStringLiteral("1");
           },
           {{"gCredPresOper/cCredPres", "05"}, {"gIBSCredPres/pCredPres", "1.0000"}, {"gCBSCredPres/vCredPres", "0.00"},
            {"gTribRegular/CSTReg", "000"}, {"gTribRegular/cClassTribReg", "000001"}}},
          // Rates of four decimals keep all four, the municipal and the presumed-credit ones too.
          {"alíquotas de quatro casas",
           [](auto &n) {
             Reforma(n);
             TImposto &t = Item(n).Imposto;
             t.IBSCBS.IBSMun.pIBSMun = 0.0125;
             t.CredPresOper.cCredPres = 1;
             t.CredPresOper.vBCCredPres = 45.90;
             t.CredPresOper.IBSCredPres.pCredPres = 0.125;
             // 0.125 % of 45.90 is 0.0574, written as 0.06, and for CBS 3.3333 % gives 1.53. With
             // two decimals the rates would read 0.13 and 3.33 and no longer explain the amounts.
             t.CredPresOper.IBSCredPres.vCredPres = 0.06;
             t.CredPresOper.CBSCredPres.pCredPres = 3.3333;
             t.CredPresOper.CBSCredPres.vCredPres = 1.53;
           },
           {{"gIBSMun/pIBSMun", "0.0125"}, {"gIBSCredPres/pCredPres", "0.1250"}, {"gIBSCredPres/vCredPres", "0.06"},
            {"gCBSCredPres/pCredPres", "3.3333"}, {"gCBSCredPres/vCredPres", "1.53"}}},
          {"sem crédito presumido", [](auto &n) { Reforma(n); }, {{"gCredPresOper", kNada}}},
          {"sem CST de IBS e CBS",
           [](auto &n) {
             Reforma(n);
             // Without the code the whole IBSCBS group is dropped, although classification, base
             // and amounts are filled.
             Item(n).Imposto.TribNFe.CST.clear();
           },
           {{"IBSCBS", kNada}}, false},
      },
      true);
}

namespace {

// An invoice of Itens items of every kind the item writer has a group for, in turn: a car, a
// fuel with its withheld ICMS, an import with its declaration and II, a service under ISSQN, an
// export item, a part with CEST, presumed credit, a returned tax and free text to escape, each
// with IBS and CBS (and the selective tax on the car) when Reforma.
std::unique_ptr<TNotaFiscalEletronica> NotaDeItens(int Itens, const char *CRT, bool ComReforma) {
  auto n = NotaBase();
  n->Emitente.CRT = QString::fromLatin1(CRT);
  n->GeraTagsReforma = n->DeveGerarTotaisCBSIBS = n->DeveGerarIBSeCBSNosTotais = ComReforma;
  // Removes the item of the base invoice, so that the count and the kinds depend on the loop
  // alone. References taken to that item before this line are no longer valid.
  n->Produtos.clear();
  for (int i = 0; i < Itens; ++i) {
    TProduto &p = NovoItem(*n);
    TImposto &t = p.Imposto;
    // The general code suits the regime; the fuel kind replaces it by 60 whatever the regime, so
    // success of the writer is not to be assumed for each invoice made here.
    t.ICMS.SetCST(QString::fromLatin1(n->Emitente.CRT == u"3" ? "00" : "102"));
    t.ICMS.modBC = miValorOperacao;
    t.ICMS.vBC = 100;
    t.ICMS.pICMS = 18;
    t.ICMS.vICMS = 18;
    t.Pis.CST = t.Cofins.CST = QStringLiteral("01");
    t.Pis.vBC = t.Cofins.vBC = 100;
    t.Pis.pPIS = 1.65;
    t.Pis.vPIS = 1.65;
    t.Cofins.pCOFINS = 7.6;
    t.Cofins.vCOFINS = 7.6;
    // Eight kinds take turns by index, so an invoice needs at least eight items to hold them all.
    switch (i % 8) {
      case 0:
        // Eleven fixed characters and the index padded to six digits give the 17 of a chassis
        // number, a different one for each car.
        Veiculo(p, QStringLiteral("9BWZZZ377VT%1").arg(i, 6, 10, QLatin1Char('0')));
        // Set whatever ComReforma says. Without GeraTagsReforma the writer leaves the selective
        // tax out, as GruposDaReforma checks.
        t.ISel.CClassTribIS = QStringLiteral("1");
        t.ISel.vBCIS = 100;
        break;
      case 1:
        t.ICMS.SetCST(QStringLiteral("60"));
        p.cProdANP = QStringLiteral("320101001");
        p.descANP = QStringLiteral("GASOLINA C COMUM");
        break;
      case 2:
        p.CFOP = QStringLiteral("3102");
        p.DI.nDI = QStringLiteral("2501234567");
        p.DI.dDI = p.DI.dDesemb = EncodeDateTime(2025, 2, 20, 0, 0, 0, 0);
        p.DI.xLocDesemb = QStringLiteral("Porto de Santos & Cia");
        p.DI.UFDesemb = QStringLiteral("SP");
        p.DI.tpViaTransp = QStringLiteral("1");
        p.DI.vAFRMM = 12.5;
        p.DI.cExportador = QStringLiteral("EXP-1");
        p.DI.nAdicao = p.DI.nSeqAdic = 1;
        p.DI.cFabricante = QStringLiteral("FAB-1");
        t.II.vBC = 100;
        t.II.vII = 10;
        break;
      case 3:
        t.ISSQN.vBC = 100;
        t.ISSQN.vAliq = 5;
        // 5 % of the base of 100. The filled ISSQN turns the item into a service, so the ICMS set
        // above the switch is not written.
        t.ISSQN.vISSQN = 5;
        t.ISSQN.cMunFG = 3550308;
        t.ISSQN.cListServ = QStringLiteral("14.01");
        break;
      case 4:
        p.CFOP = QStringLiteral("7102");
        break;
      case 5:
        p.CEST = QStringLiteral("0100100");
        p.CCredPresumido = QStringLiteral("SP000001");
        p.PCredPresumido = 1;
        p.VCredPresumido = 1;
        break;
      case 6:
        p.ImpostoDevolvido.pDevol = 100;
        p.ImpostoDevolvido.vIPIDevol = 10;
        break;
      case 7:
        // Tries three treatments at once: accents are dropped, the ampersand becomes "e", and the
        // angle brackets are escaped, which gives "Peca &lt;AeB&gt;" in the text.
        p.SetxProd(QStringLiteral("Peça <A&B> \"ação\" ’ 1/2"));
        p.SetinfAdProd(QStringLiteral("Garantia de 12 meses & 1.000 km, 5%"));
        break;
    }
    // Has to follow the switch, because Veiculo sets a product code of its own. The number in the
    // code is what lets the test find the last item.
    p.SetcProd(QStringLiteral("COD-%1").arg(i));
    if (ComReforma) {
      t.TribNFe.CST = QStringLiteral("000");
      t.TribNFe.cClassTrib = QStringLiteral("000001");
      t.TribNFe.GIBSCBS.vBC = 100;
      t.IND_GIBSCBS = 1;
      t.IBSCBS.IBSUF.pIBSUF = 0.1;
      t.IBSCBS.IBSUF.vIBSUF = 0.1;
      t.IBSCBS.vIBS = 0.1;
      t.IBSCBS.CBS.pCBS = 0.9;
      t.IBSCBS.CBS.vCBS = 0.9;
      p.vItem = 100;
    }
  }
  // Each item has a product value of 100, so the totals and the payment grow with the count;
  // NotaBase typed them in for a single item.
  n->TotalICMS.vProd = n->TotalICMS.vNF = 100.0 * Itens;
  n->Pag[0]->vPag = 100.0 * Itens;
  return n;
}

}  // namespace

TEST(EscritorItensNFe400, ItemPorItemComoOTodo) {
  // The dets written as they are built, freed at once, and put in their places by the dump at the
  // end: the text of the whole tree dumped at the end, byte for byte, from one item to far more
  // than an invoice may hold. The last item kind of each invoice matters as much as the first.
  const struct {
    // The last index decides the kind that closes each invoice: car for 1, text to escape for 8
    // and 5000, import for 99 (98 is 12 times 8 plus 2) and CEST with presumed credit for 990.
    int itens;
    const char *crt;
    bool reforma;
  } casos[] = {{1, "3", true}, {8, "1", false}, {99, "3", true}, {990, "1", true}, {5000, "3", true}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.itens);
    auto n = NotaDeItens(c.itens, c.crt, c.reforma);
    // Both runs use the same model, each with a new serializer, and the whole tree goes first. The
    // second run therefore starts from whatever the first one left in the model, and must still
    // give the same text.
    const auto escreve = [&](bool ItemPorItem) {
      TNFeSerializer s;
      s.Relogio = [] { return kAgora; };
      s.ItemPorItemV400 = ItemPorItem;
      Escrito e;
      e.ok = s.NotaToXML(*n, e.xml, e.erro);
      return e;
    };
    const Escrito todo = escreve(false), item = escreve(true);
    // Compared and not required to be true: an invoice may hold a code without a group for its
    // regime, and then both ways must report the same errors.
    EXPECT_EQ(item.ok, todo.ok);
    EXPECT_EQ(item.erro, todo.erro);
    // Stops at the first difference, as the checks below read just one of the two texts.
    ASSERT_EQ(item.xml, todo.xml);
    EXPECT_EQ(Xp(item.xml).Conta(QStringLiteral("det")), c.itens);
    // Item numbers start at 1 and product codes at 0, so the last of 5000 items is nItem 5000 with
    // COD-4999. Finding them together shows that the last det stands in its own place.
    EXPECT_TRUE(item.xml.contains(QStringLiteral("<det nItem=\"%1\"><prod><cProd>COD-%2<").arg(c.itens).arg(c.itens - 1)));
    // The item with text to escape is the eighth, so a shorter invoice does not have it.
    if (c.itens >= 8) EXPECT_TRUE(item.xml.contains(QStringLiteral("<xProd>Peca &lt;AeB&gt; \"acao\"")));
  }
}

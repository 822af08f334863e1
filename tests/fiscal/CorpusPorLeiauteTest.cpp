// A corpus of our own: one document per group the layouts define, made by the writer in every
// layout that has the group, each valid against its layout's schema and brought back by the
// whole round trip (read, write, sign, validate, read again) equal but for what the chain drops
// by design, model and text alike.
//
// What the writers have no place for is not in the corpus: medicines and weapons (the model keeps
// neither), ICMSPart and ICMSST in 2.00 and 3.10 (written there only as read: the hand-made
// documents carry them), payments in 2.00 and in a 3.10 NF-e.
#include <gtest/gtest.h>

#include <algorithm>

#include <QRegularExpression>
#include <QStringList>

#include "platform/runtime/DateTime.h"
#include "tests/fiscal/EscritaNFe400.h"
#include "tests/fiscal/PacoteEsquemas.h"
#include "tests/fiscal/IdaEVolta.h"
#include "tests/fiscal/DespejaNota.h"
#include "tests/fiscal/LeitorAberto.h"

using namespace escrita400;

namespace {

// One case of the corpus. The same entry runs once for each layout it lists, each time on a new
// base invoice, so its adjustment has to build everything from the invoice it is given.
struct Documento {
  // Shown in the trace of a failure, and also a lookup key: IPIDeCST99TotalEhASomaDosItens finds
  // its entry by the prefix "IPI de CST 99", so renaming that one breaks the test.
  const char *nome;
  const char *leiautes;  // blank-separated, among "4.00 3.10 2.00"
  // Called after NotaNoLeiaute has set Versao and cleared the barcodes. It may therefore branch on
  // n.Versao, but an item it adds itself has not been through that clearing.
  std::function<void(TNotaFiscalEletronica &)> ajusta;
};

// Anything other than "4.00" and "3.10" becomes tv200 without complaint, an empty string included.
// A doubled blank in Documento::leiautes would thus build a 2.00 invoice.
TVersao VersaoDe(const QString &l) { return l == u"4.00" ? tv400 : l == u"3.10" ? tv310 : tv200; }
// The base invoice in layout l, its items without barcodes before 4.00.
std::unique_ptr<TNotaFiscalEletronica> NotaNoLeiaute(const QString &l) {
  auto n = NotaBase();
  // Set before the caller's adjustment runs: Servico and the import case choose their values by
  // it.
  n->Versao = VersaoDe(l);
  if (n->Versao != tv400)
    for (auto &p : n->Produtos) p->cEAN = p->cEANTrib = QString();
  return n;
}

// The first item must exist. The reference is to the item the list points at, not to a slot of the
// list, so it does not depend on where the list keeps its pointers.
TProduto &Item(TNotaFiscalEletronica &n) { return *n.Produtos[0]; }

// The sale of the base invoice goes to Rio de Janeiro.
void Interestadual(TNotaFiscalEletronica &n) {
  // State, municipality code and name change together, since they describe one place. The receiver
  // also stops being a contributor: the state registration is emptied and indIEDest becomes "9",
  // two fields that have to agree. CFOP moves to the 6xxx range, that of sales to another state,
  // on every item present at the time of the call.
  n.Destinatario.enderDest.SetUF(QStringLiteral("RJ"));
  n.Destinatario.enderDest.cMun = 3304557;
  n.Destinatario.enderDest.SetxMun(QStringLiteral("Rio de Janeiro"));
  n.Destinatario.SetIE(QString());
  n.Destinatario.indIEDest = QStringLiteral("9");
  for (auto &p : n.Produtos) p->CFOP = QStringLiteral("6102");
}

// The item's ICMS of the normal regime with every value its group may carry; 45.90 / 3 and
// 100 / 3 make rates and amounts that do not divide evenly.
std::function<void(TNotaFiscalEletronica &)> ICMS(const char *cst) {
  // The lambda keeps the pointer, not a copy of the text, and runs long after ICMS() has returned.
  // The code must therefore be a string literal or something else that outlives the corpus.
  return [cst](TNotaFiscalEletronica &n) {
    TIcms &c = Item(n).Imposto.ICMS;
    const QString codigo = QString::fromLatin1(cst);
    c.SetCST(codigo);
    c.orig = QStringLiteral("0");
    c.modBC = miValorOperacao;
    // The codes listed here get no base or tax of their own. The others (00, 10, 20, 51, 70, 90)
    // start from 18% of 100 = 18, which the blocks for 20, 70 and 51 then overwrite, so this one
    // has to come first.
    if (codigo != u"30" && codigo != u"40" && codigo != u"41" && codigo != u"50" && codigo != u"60") {
      c.vBC = 100;
      c.pICMS = 18;
      c.vICMS = 18;
    }
    // A base of 100 reduced by 33.33% is 66.67, and 18% of that is 12.0006, kept as 12.
    if (codigo == u"20" || codigo == u"70") {
      c.pRedBC = 33.33;
      c.vBC = 66.67;
      c.vICMS = 12;
    }
    // Substitution on a 40% margin: 100 becomes 140, 18% of it is 25.20, and less the 18 of the
    // operation itself 7.20 remains.
    if (codigo == u"10" || codigo == u"30" || codigo == u"70" || codigo == u"90") {
      c.modBCST = msMargemValorAgregado;
      c.pMVAST = 40;
      c.vBCST = 140;
      c.pICMSST = 18;
      c.vICMSST = 7.2;
    }
    // Only these codes get a relief amount. 40 therefore carries one while 41 and 50 do not, which
    // tries the exempt codes both with the optional values and without them.
    if (codigo == u"20" || codigo == u"30" || codigo == u"40" || codigo == u"70") {
      c.vICMSDeson = 45.9 / 3;
      c.motDesICMS = QStringLiteral("9");
      c.indDeduzDeson = QStringLiteral("0");
    }
    // Full deferral: the operation's tax is 18, 100% of it is deferred, and 18 - 18 leaves vICMS
    // at 0. This replaces the 18 set by the general block above.
    if (codigo == u"51") {
      c.pRedBC = 0;
      c.vICMSOp = 18;
      c.pDif = 100;
      c.vICMSDif = 18;
      c.vICMS = 0;
    }
    // Tax withheld earlier in the chain: 22% of 250 is 55. The substitute's own tax, 33.333...,
    // has no exact two-decimal form, so the round trip also depends on how it is rounded.
    if (codigo == u"60") {
      c.vBCSTRet = 250;
      c.pST = 22;
      c.vICMSSubstituto = 100.0 / 3;
      c.vICMSSTRet = 55;
    }
  };
}

// A fuel's single-phase ICMS under CST 02, 15, 53 or 61 (layout 4.00 alone has the groups): 15.3
// litres of diesel at 1.0635 a litre, withheld at 1.2571, a third deferred; the totals to match.
std::function<void(TNotaFiscalEletronica &)> Monofasico(const char *cst) {
  return [cst](TNotaFiscalEletronica &n) {
    // Each amount goes to the item and to the invoice total in one chained assignment. That holds
    // because the base invoice has a single item; with a second fuel item the totals would have to
    // be summed.
    const QString codigo = QString::fromLatin1(cst);
    Item(n).cProdANP = QStringLiteral("820101004");
    Item(n).descANP = QStringLiteral("OLEO DIESEL B S10");
    TIcms &c = Item(n).Imposto.ICMS;
    TTotalICMS &t = n.TotalICMS;
    c.SetCST(codigo);
    c.orig = QStringLiteral("0");
    // CST 61 has only the tax collected before: 15.3 x 1.2571 = 19.23363, so 19.23. The early
    // return keeps the fields of the operation's own tax, set below for the other codes, out of
    // this one.
    if (codigo == u"61") {
      c.qBCMonoRet = t.qBCMonoRet = 15.3;
      c.adRemICMSRet = 1.2571;
      c.vICMSMonoRet = t.vICMSMonoRet = 19.23;
      return;
    }
    // The own tax, common to 02, 15 and 53: 15.3 x 1.0635 = 16.27155, so 16.27.
    c.qBCMono = t.qBCMono = 15.3;
    c.adRemICMS = 1.0635;
    c.vICMSMono = t.vICMSMono = 16.27;
    // CST 15 adds the withheld part to the own tax, on the same quantity: 15.3 x 1.2571 gives
    // 19.23 again. The rate reduction goes with its reason, motRedAdRem.
    if (codigo == u"15") {
      c.qBCMonoReten = t.qBCMonoReten = 15.3;
      c.adRemICMSReten = 1.2571;
      c.vICMSMonoReten = t.vICMSMonoReten = 19.23;
      c.pRedAdRem = 33.33;
      c.motRedAdRem = QStringLiteral("9");
    }
    // A third of 16.27 is 5.42, deferred, and 16.27 - 5.42 = 10.85 stays due. That replaces the
    // 16.27 written above in both item and total. The deferred quantity is 15.3 / 3 = 5.1 litres,
    // and 5.1 x 1.0635 gives the same 5.42.
    if (codigo == u"53") {
      c.vICMSMonoOp = 16.27;
      c.pDif = 100.0 / 3;
      c.vICMSMonoDif = 5.42;
      c.vICMSMono = t.vICMSMono = 10.85;
      c.qBCMonoDif = 5.1;
      c.adRemICMSDif = 1.0635;
    }
  };
}

// The item's ICMS of the simple national regime.
std::function<void(TNotaFiscalEletronica &)> ICMSSN(const char *csosn) {
  return [csosn](TNotaFiscalEletronica &n) {
    // The issuer's regime has to change with the code: CRT "1" is the simple national regime, to
    // which the CSOSN codes belong. The code itself still goes in through SetCST, as in the normal
    // regime.
    n.Emitente.CRT = QStringLiteral("1");
    TIcms &c = Item(n).Imposto.ICMS;
    const QString codigo = QString::fromLatin1(csosn);
    c.SetCST(codigo);
    c.orig = QStringLiteral("0");
    // The credit is 2.56% of 100, and it is set in both pairs of fields. Codes 102, 103, 300 and
    // 400 match no block of this function and keep just origin and code.
    if (codigo == u"101") {
      c.pCredSN = c.pICMS = 2.56;
      c.vCredICMSSN = c.vICMS = 2.56;
    }
    if (codigo == u"201" || codigo == u"202" || codigo == u"900") {
      c.modBC = miMargemValorAgregado;
      c.modBCST = msMargemValorAgregado;
      c.pMVAST = 40;
      c.pRedBCST = 33.33;
      c.vBCST = 140;
      c.pICMSST = 18;
      c.vICMSST = 7.2;
    }
    if (codigo == u"500") {
      c.vBCSTRet = 250;
      c.pST = 22;
      c.vICMSSubstituto = 100.0 / 3;
      c.vICMSSTRet = 55;
    }
    // Must follow the block above, which also runs for 900 and sets modBC to the margin modality;
    // the value that stays is miValorOperacao. The own tax is 2% of 100 = 2.
    if (codigo == u"900") {
      c.modBC = miValorOperacao;
      c.vBC = 100;
      c.pRedBC = 5;
      c.pICMS = 2;
      c.vICMS = 2;
    }
  };
}

// Gives PIS and COFINS the same code. With comBase the amounts are 1.65% and 7.6% of 100; without
// it the values stay as the base invoice has them, which suits the untaxed code 07 and the case
// that goes on to fill quantities instead.
std::function<void(TNotaFiscalEletronica &)> PisCofins(const char *cst, bool comBase) {
  return [cst, comBase](TNotaFiscalEletronica &n) {
    TImposto &t = Item(n).Imposto;
    t.Pis.CST = t.Cofins.CST = QString::fromLatin1(cst);
    if (comBase) {
      t.Pis.vBC = t.Cofins.vBC = 100;
      t.Pis.pPIS = 1.65;
      t.Pis.vPIS = 1.65;
      t.Cofins.pCOFINS = 7.6;
      t.Cofins.vCOFINS = 7.6;
    }
  };
}

// PIS and COFINS (or their ST) by quantity: three units at 0.2167 and at 15.30 a unit.
template <class P, class C>
void PorQuantidade(P &pis, double &vPIS, C &cofins, double &vCOFINS) {
  // 3 x 0.2167 = 0.6501, kept as 0.65, and 3 x 15.30 = 45.90. The amounts arrive as separate
  // references, though the callers pass fields of the same pis and cofins objects. The 0.2167
  // needs four decimals, so a rate cut to two would show up.
  pis.qBCProd = cofins.qBCProd = 3;
  pis.vAliqProd = 0.2167;
  vPIS = 0.65;
  cofins.vAliqProd = 15.3;
  vCOFINS = 45.9;
}

std::function<void(TNotaFiscalEletronica &)> Pagamento(int tPag, bool cartao = false) {
  return [tPag, cartao](TNotaFiscalEletronica &n) {
    // Changes the first payment, which must exist, and adds none. The amount of the base invoice
    // is kept except for 90, "no payment", which has to be zero.
    TTPag &p = *n.Pag.front();
    p.tPag = tPag;
    if (tPag == 90) p.vPag = 0;
    if (cartao) {
      p.card.CNPJ = QStringLiteral("01222333000181");
      p.card.tBand = 2;
      p.card.cAut = QStringLiteral("AUT0001");
    }
  };
}

void Servico(TNotaFiscalEletronica &n) {
  // Turns the single item into a service: 5% of 100 = 5. It reads n.Versao to choose how the
  // service code is spelled, so the layout must already be set.
  TProduto &p = Item(n);
  p.CFOP = QStringLiteral("5933");
  TISSQN &s = p.Imposto.ISSQN;
  s.vBC = 100;
  s.vAliq = 5;
  s.vISSQN = 5;
  s.cMunFG = 3550308;
  // 2.00 lists the services without the dot.
  s.cListServ = n.Versao == tv200 ? QStringLiteral("1401") : QStringLiteral("14.01");
  s.cSitTrib = QStringLiteral("N");
  s.indISS = 1;
  // The ISSQN totals repeat the item's figures by hand; a change to the item's values above has to
  // be made here too.
  n.TotalISSQN.vServ = 100;
  n.TotalISSQN.vBC = 100;
  n.TotalISSQN.vISS = 5;
}

void NFCe(TNotaFiscalEletronica &n) {
  // Model 65 is the consumer invoice: it is for a final consumer and here carries no exit time,
  // address or state registration. Document and name of the receiver are left for the caller to
  // fill or to empty afterwards.
  n.Identificacao.modNF = QStringLiteral("65");
  n.Identificacao.indFinal = QStringLiteral("1");
  n.Identificacao.dhSaiEnt = 0;
  n.Destinatario.enderDest.SetxLgr(QString());
  n.Destinatario.SetIE(QString());
}

// The list is built once, on the first call, and returned by reference. The two separate calls
// that give begin() and end() to std::find_if therefore refer to the same vector; returning a copy
// would break that search.
const std::vector<Documento> &Corpus() {
  static const std::vector<Documento> corpus = {
      {"ICMS00", "4.00 3.10 2.00", ICMS("00")},
      {"ICMS10", "4.00 3.10 2.00", ICMS("10")},
      {"ICMS20", "4.00 3.10 2.00", ICMS("20")},
      {"ICMS30", "4.00 3.10 2.00", ICMS("30")},
      {"ICMS40", "4.00 3.10 2.00", ICMS("40")},
      {"ICMS41", "4.00 3.10 2.00", ICMS("41")},
      {"ICMS50", "4.00 3.10 2.00", ICMS("50")},
      {"ICMS51", "4.00 3.10 2.00", ICMS("51")},
      {"ICMS60", "4.00 3.10 2.00", ICMS("60")},
      {"ICMS70", "4.00 3.10 2.00", ICMS("70")},
      {"ICMS90", "4.00 3.10 2.00", ICMS("90")},
      {"ICMSPart", "4.00",
       [](auto &n) {
         // ICMS("10") only builds the adjustment; the second pair of parentheses applies it to n.
         // Composed cases start this way and then change what differs, so the shared call comes
         // first.
         ICMS("10")(n);
         n.GeraICMSPART = true;
       }},
      {"ICMSST de combustível listado a outro estado", "4.00",
       [](auto &n) {
         // Three things make up this case: a receiver in another state, the withheld values of CST
         // 60, and a fuel's ANP code on the item.
         Interestadual(n);
         ICMS("60")(n);
         Item(n).cProdANP = QStringLiteral("210203001");
         Item(n).descANP = QStringLiteral("GASOLINA C COMUM");
       }},
      {"ICMSST de combustível em CST 41", "4.00",
       [](auto &n) {
         Interestadual(n);
         ICMS("60")(n);
         TIcms &c = Item(n).Imposto.ICMS;
         // The code is changed only after ICMS("60") has filled the withheld values. Calling
         // ICMS("41") instead would leave vBCSTRet and vICMSSTRet unset, and the group needs them
         // under this code.
         c.SetCST(QStringLiteral("41"));
         c.vBCSTDest = 300;
         c.vICMSSTDest = 45.9 / 3;
         Item(n).cProdANP = QStringLiteral("820101004");
         Item(n).descANP = QStringLiteral("OLEO DIESEL B S10");
       }},
      {"ICMSST de combustível com partilha do destino", "4.00",
       [](auto &n) {
         Interestadual(n);
         n.Identificacao.indFinal = QStringLiteral("1");
         ICMS("60")(n);
         TImposto &t = Item(n).Imposto;
         t.ICMS.vBCSTDest = 300;
         t.ICMS.vICMSSTDest = 45.9 / 3;
         // Share of the destination state: its 18% less the interstate 12% is 6%, so 6 on a base
         // of 100, all of it for the destination (pICMSInterPart = 100). The invoice total repeats
         // it.
         t.ICMSUFDest.vBCUFDest = 100;
         t.ICMSUFDest.pICMSUFDest = 18;
         t.ICMSUFDest.pICMSInter = 12;
         t.ICMSUFDest.pICMSInterPart = 100;
         t.ICMSUFDest.vICMSUFDest = 6;
         n.TotalICMS.vICMSUFDest = 6;
         Item(n).cProdANP = QStringLiteral("210203001");
         Item(n).descANP = QStringLiteral("GASOLINA C COMUM");
       }},
      {"ICMS02 monofásico próprio", "4.00", Monofasico("02")},
      {"ICMS15 monofásico com retenção e redução da taxa", "4.00", Monofasico("15")},
      {"ICMS53 monofásico diferido", "4.00", Monofasico("53")},
      {"ICMS61 monofásico cobrado antes", "4.00", Monofasico("61")},
      {"ICMSSN101", "4.00 3.10 2.00", ICMSSN("101")},
      {"ICMSSN102", "4.00 3.10 2.00", ICMSSN("102")},
      {"ICMSSN103", "4.00 3.10 2.00", ICMSSN("103")},
      {"ICMSSN201", "4.00 3.10 2.00", ICMSSN("201")},
      {"ICMSSN202", "4.00 3.10 2.00", ICMSSN("202")},
      {"ICMSSN300", "4.00 3.10 2.00", ICMSSN("300")},
      {"ICMSSN400", "4.00 3.10 2.00", ICMSSN("400")},
      {"ICMSSN500", "4.00 3.10 2.00", ICMSSN("500")},
      {"ICMSSN900", "4.00 3.10 2.00", ICMSSN("900")},
      {"IPI tributado", "4.00 3.10 2.00",
       [](auto &n) {
         TIPI &ipi = Item(n).Imposto.IPI;
         ipi.SetCST(QStringLiteral("50"));
         ipi.cEnq = QStringLiteral("001");
         ipi.vBC = 100;
         ipi.pIPI = 5;
         ipi.vIPI = 5;
         n.TotalICMS.vIPI = 5;
       }},
      {"IPI não tributado", "4.00 3.10 2.00",
       [](auto &n) {
         Item(n).Imposto.IPI.SetCST(QStringLiteral("53"));
         Item(n).Imposto.IPI.cEnq = QStringLiteral("999");
       }},
      {"importação com II e DI", "4.00 3.10 2.00",
       [](auto &n) {
         TProduto &p = Item(n);
         p.CFOP = QStringLiteral("3102");
         TDI &di = p.DI;
         // Kept as text: the leading zeros belong to the number and must come back.
         di.nDI = QStringLiteral("0012345678");
         di.dDI = di.dDesemb = runtime::EncodeDate(2025, 2, 1);
         di.xLocDesemb = QStringLiteral("Santos");
         di.UFDesemb = QStringLiteral("SP");
         di.tpViaTransp = QStringLiteral("1");
         // AFRMM is a surcharge on sea freight, so the amount goes with transport "1". The next
         // case uses "4" and sets none, which tries the declaration without the element.
         di.vAFRMM = 25;
         di.cExportador = QStringLiteral("EXP-1");
         di.nAdicao = 2;
         di.nSeqAdic = 1;
         di.cFabricante = QStringLiteral("FAB-1");
         di.vDescDI = 10;
         TII &ii = p.Imposto.II;
         ii.vBC = 100;
         ii.vDespAdu = 10;
         ii.vII = 100.0 / 3;
         ii.vIOF = 1;
         p.Imposto.IPI.SetCST(QStringLiteral("50"));
         p.Imposto.IPI.vBC = 100;
         p.Imposto.IPI.pIPI = 5;
         p.Imposto.IPI.vIPI = 5;
       }},
      {"importação com três DI, a primeira de duas adições", "4.00 3.10 2.00",
       [](auto &n) {
         TProduto &p = Item(n);
         p.CFOP = QStringLiteral("3102");
         // Fills a declaration together with its first addition, whose number also names the
         // exporter and the manufacturer, so that declarations swapped or merged on the way show
         // as differences.
         const auto declaracao = [](TDI &di, const char *numero, int adicao) {
           di.nDI = QString::fromLatin1(numero);
           di.dDI = di.dDesemb = runtime::EncodeDate(2025, 2, 1);
           di.xLocDesemb = QStringLiteral("Santos");
           di.UFDesemb = QStringLiteral("SP");
           di.tpViaTransp = QStringLiteral("4");
           di.cExportador = QStringLiteral("EXP-%1").arg(adicao);
           di.nAdicao = adicao;
           di.nSeqAdic = 1;
           di.cFabricante = QStringLiteral("FAB-%1").arg(adicao);
         };
         // The model keeps the first declaration in p.DI and the rest in p.OutrasDI, and inside
         // each one the first addition in the TDI itself and the rest in OutrasAdicoes. This case
         // puts something in all of these places, so their order in the document is tried as well.
         declaracao(p.DI, "0012345678", 1);
         p.DI.vDescDI = 45.9 / 3;
         TAdicao &a = p.DI.OutrasAdicoes.emplace_back();
         a.nAdicao = 2;
         a.nSeqAdic = 1;
         a.cFabricante = QStringLiteral("FAB-1B");
         a.vDescDI = 100.0 / 3;
         declaracao(p.OutrasDI.emplace_back(), "0012345679", 3);
         // Each new declaration is filled within the same statement that adds it, so no reference
         // to one is held while the list grows. In 3.10 and 4.00 this last one also gets a second
         // addition.
         declaracao(p.OutrasDI.emplace_back(), "0012345680", 4);
         // The drawback act of an addition, which 2.00 does not have.
         if (n.Versao != tv200)
           p.OutrasDI.back().OutrasAdicoes.push_back(
               TAdicao{5, 2, QStringLiteral("FAB-5"), 0, QStringLiteral("20250000001")});
         p.Imposto.IPI.SetCST(QStringLiteral("50"));
       }},
      {"três volumes, dois com lacres", "4.00 3.10 2.00",
       [](auto &n) {
         // The first volume lives in the fields of TFrete itself and the others in OutrosVolumes.
         // Each of the three leaves out different optional values: the first has no brand, the
         // second no seals, the third little more than a quantity and a seal.
         TFrete &f = n.Frete;
         f.qVol = 2;
         f.esp = QStringLiteral("CAIXA");
         f.pesoL = 45.9 / 3;
         f.pesoB = 16;
         f.Lacres = {QStringLiteral("L-1"), QStringLiteral("L-2")};
         TVolume &v = f.OutrosVolumes.emplace_back();
         v.qVol = 1;
         v.esp = QStringLiteral("PALETE");
         v.marca = QStringLiteral("ACME");
         v.nVol = QStringLiteral("3/3");
         v.pesoB = 100.0 / 3;
         // From here on v must not be used: adding w may move the volumes already in the list.
         TVolume &w = f.OutrosVolumes.emplace_back();
         w.qVol = 4;
         w.Lacres = {QStringLiteral("L-3")};
       }},
      {"IPI de CST 99 com valor ao lado de um de CST 50", "4.00 3.10 2.00",
       [](auto &n) {
         TIPI &a = Item(n).Imposto.IPI;
         a.SetCST(QStringLiteral("99"));
         a.cEnq = QStringLiteral("999");
         a.vBC = 100;
         a.pIPI = 15.3;
         a.vIPI = 15.3;
         TProduto &p = NovoItem(n);
         p.vUnCom = p.vUnTrib = p.vProd = 45.9;
         TIPI &b = p.Imposto.IPI;
         b.SetCST(QStringLiteral("50"));
         b.cEnq = QStringLiteral("999");
         b.vBC = 45.9;
         b.pIPI = 10;
         b.vIPI = 4.59;
         // NotaNoLeiaute cleared the barcodes before this item existed, so the same rule is
         // applied to it here.
         if (n.Versao != tv400) p.cEAN = p.cEANTrib = QString();
         // The model's total holds both amounts; the invoice writes the CST 99 one as 0.00.
         n.TotalICMS.vProd += 45.9;
         n.TotalICMS.vIPI = 19.89;
         // The invoice total grows by the new item and its IPI, 45.90 + 4.59 = 50.49. The 15.30 of
         // the CST 99 item stays out, since the document writes that tax as 0.00.
         n.TotalICMS.vNF += 45.9 + 4.59;
       }},
      {"observações de outros programas ao lado das opções", "4.00 3.10 2.00",
       [](auto &n) {
         TObsCont &opcao = Novo(n.ObsCont);
         opcao.xCampo = QStringLiteral("PDESC");
         opcao.xTexto = QStringLiteral("S");
         // Entries of other programs go to a list of their own, apart from the options in ObsCont,
         // though both end up as obsCont in the document. Reading must sort them back into the
         // right list.
         for (const char *campo : {"VENDEDOR", "PLACA", "KM"}) {
           TObsCont &o = Novo(n.ObsContDeOutros);
           o.xCampo = QString::fromLatin1(campo);
           o.xTexto = QStringLiteral("Texto de %1").arg(o.xCampo);
         }
         for (const char *campo : {"BENEFICIO", "REGIME"}) {
           TObsFisco &o = Novo(n.ObsFisco);
           o.xCampo = QString::fromLatin1(campo);
           o.xTexto = QStringLiteral("Fisco %1").arg(o.xCampo);
         }
       }},
      {"linhas de pagamento ao lado das opções", "4.00 3.10",
       [](auto &n) {
         TObsCont &opcao = Novo(n.ObsCont);
         opcao.xCampo = QStringLiteral("PDESC");
         opcao.xTexto = QStringLiteral("S");
         // Two entries share the name "PAG" and sit in the same list as an option. Both must come
         // back, in order, so entries cannot be keyed by xCampo alone.
         for (const char *texto : {"A vista 45,90", "Cartao 3x 15,30"}) {
           TObsCont &o = Novo(n.ObsCont);
           o.xCampo = QStringLiteral("PAG");
           o.xTexto = QString::fromLatin1(texto);
         }
       }},
      {"serviço com ISSQN", "4.00 3.10 2.00", Servico},
      {"serviço com ISS retido, descontos e códigos do município", "4.00 3.10",
       [](auto &n) {
         // Servico first, for the service and its base values; the lines below add the optional
         // ones, each amount going to the item and to the total at once.
         Servico(n);
         TISSQN &s = Item(n).Imposto.ISSQN;
         TTotalISSQN &t = n.TotalISSQN;
         s.vISSRet = t.vISSRet = 45.9 / 3;
         s.vOutro = t.vOutro = 1.5;
         s.vDescIncond = t.vDescIncond = 2;
         s.vDescCond = t.vDescCond = 0.75;
         s.cServico = QStringLiteral("1401");
         s.cMun = QStringLiteral("3509502");
         s.cPais = QStringLiteral("1058");
         s.nProcesso = QStringLiteral("PROC-2025-1");
         t.cRegTrib = QStringLiteral("6");
       }},
      {"PIS e COFINS por alíquota", "4.00 3.10 2.00", PisCofins("01", true)},
      {"PIS e COFINS não tributados", "4.00 3.10 2.00", PisCofins("07", false)},
      {"PIS e COFINS de outras operações", "4.00 3.10 2.00", PisCofins("99", true)},
      {"PIS e COFINS por substituição", "4.00 3.10 2.00",
       [](auto &n) {
         PisCofins("01", true)(n);
         TImposto &t = Item(n).Imposto;
         t.PisST.vBC = t.CofinsST.vBC = 100;
         t.PisST.pPIS = 0.65;
         t.PisST.vPIS = 0.65;
         t.CofinsST.pCOFINS = 3;
         t.CofinsST.vCOFINS = 3;
       }},
      {"PIS e COFINS de outras operações por quantidade", "4.00 3.10 2.00",
       [](auto &n) {
         // False, so that no percentage base is set beside the quantities: in the schema this
         // group takes either base and rate or quantity and amount per unit, not both.
         PisCofins("99", false)(n);
         TImposto &t = Item(n).Imposto;
         PorQuantidade(t.Pis, t.Pis.vPIS, t.Cofins, t.Cofins.vCOFINS);
       }},
      {"PIS e COFINS por substituição por quantidade", "4.00 3.10 2.00",
       [](auto &n) {
         PisCofins("01", true)(n);
         TImposto &t = Item(n).Imposto;
         // Only the substitution part goes by quantity; the item's own PIS and COFINS stay by
         // rate, so one item carries both forms.
         PorQuantidade(t.PisST, t.PisST.vPIS, t.CofinsST, t.CofinsST.vCOFINS);
       }},
      {"destinatário com e-mail", "4.00 3.10 2.00",
       [](auto &n) { n.Destinatario.SetEmail(QStringLiteral("compras@example.com")); }},
      {"valor unitário com dez decimais", "4.00 3.10 2.00",
       [](auto &n) {
         TProduto &p = Item(n);
         p.qCom = p.qTrib = 7;
         // 100 / 7 = 14.285714285714..., which fills all ten decimals. With fewer, seven units
         // would drift from the product's value of 100: 7 x 14.28 is 99.96.
         p.vUnCom = p.vUnTrib = 100.0 / 7;
       }},
      {"veículo novo", "4.00 3.10 2.00", [](auto &n) { Veiculo(Item(n)); }},
      {"combustível", "4.00 3.10 2.00",
       [](auto &n) {
         ICMS("60")(n);
         Item(n).cProdANP = QStringLiteral("110204001");
         Item(n).descANP = QStringLiteral("OLEO LUBRIFICANTE");
       }},
      {"exportação", "4.00 3.10 2.00",
       [](auto &n) {
         TDestinatario &d = n.Destinatario;
         d.enderDest.SetUF(QStringLiteral("EX"));
         d.enderDest.cMun = 9999999;
         d.enderDest.SetxMun(QStringLiteral("EXTERIOR"));
         d.enderDest.cPais = 1600;
         d.enderDest.SetxPais(QStringLiteral("CHINA"));
         d.idEstrangeiro = QStringLiteral("PASSAPORTE123");
         d.SetIE(QString());
         Item(n).CFOP = QStringLiteral("7102");
         n.Exporta.UFEmbarq = QStringLiteral("SP");
         n.Exporta.xLocEmbarq = QStringLiteral("Porto de Santos");
       }},
      {"NF-e referenciada", "4.00 3.10 2.00",
       [](auto &n) {
         // The cases of referenced documents each add one NFref and fill one kind in it, because
         // the schema makes the kinds a choice.
         Novo(n.Identificacao.NFref).refNFe = QStringLiteral("35250312345678000195550010000009991123456780");
       }},
      {"NF modelo 1 referenciada", "4.00 3.10 2.00",
       [](auto &n) {
         TRefNF &r = Novo(n.Identificacao.NFref).RefNF;
         r.cUF = 35;
         r.AAMM = QStringLiteral("2501");
         r.CNPJ = QStringLiteral("01234567000189");
         r.modelo = QStringLiteral("01");
         // Series 0 is a real value here, not an absent one: it must be written and come back.
         r.serie = 0;
         r.nNF = 7;
       }},
      {"NF de produtor referenciada", "4.00 3.10 2.00",
       [](auto &n) {
         TRefNFP &r = Novo(n.Identificacao.NFref).RefNFP;
         r.cUF = 35;
         r.AAMM = QStringLiteral("2501");
         r.CNPJCPF = QStringLiteral("01234567890");
         r.IE = QStringLiteral("ISENTO");
         r.modelo = QStringLiteral("04");
         r.serie = 1;
         r.nNF = 42;
       }},
      {"CT-e referenciado", "4.00 3.10 2.00",
       [](auto &n) {
         Novo(n.Identificacao.NFref).refCTe = QStringLiteral("35250312345678000195570010000000011000000015");
       }},
      {"cupom fiscal referenciado", "4.00 3.10 2.00",
       [](auto &n) {
         TRefECF &r = Novo(n.Identificacao.NFref).RefECF;
         r.modelo = QStringLiteral("2D");
         r.nECF = QStringLiteral("001");
         r.nCOO = QStringLiteral("000123");
       }},
      {"NFC-e com consumidor", "4.00 3.10",
       [](auto &n) {
         // Before the receiver is filled, since NFCe() empties part of it.
         NFCe(n);
         n.Destinatario.TipoPessoa = tpPessoaFisica;
         n.Destinatario.SetCNPJCPF(QStringLiteral("01234567890"));
         n.Destinatario.SetxNome(QStringLiteral("Consumidor Final"));
       }},
      {"NFC-e sem consumidor", "4.00 3.10",
       [](auto &n) {
         NFCe(n);
         // With these two and what NFCe() emptied, the receiver has no document, name, street or
         // registration left: the sale to an unnamed consumer.
         n.Destinatario.SetCNPJCPF(QString());
         n.Destinatario.SetxNome(QString());
       }},
      {"pagamento em dinheiro", "4.00", Pagamento(1)},
      {"pagamento em cheque", "4.00", Pagamento(2)},
      {"pagamento com cartão de crédito", "4.00", Pagamento(3, true)},
      {"pagamento com cartão de débito", "4.00", Pagamento(4, true)},
      {"pagamento com crédito loja", "4.00", Pagamento(5)},
      {"pagamento com vale alimentação", "4.00", Pagamento(10)},
      {"pagamento com vale refeição", "4.00", Pagamento(11)},
      {"pagamento com vale presente", "4.00", Pagamento(12)},
      {"pagamento com vale combustível", "4.00", Pagamento(13)},
      {"pagamento por boleto", "4.00", Pagamento(15)},
      {"pagamento por depósito", "4.00", Pagamento(16)},
      {"pagamento por PIX", "4.00", Pagamento(17)},
      {"pagamento por transferência", "4.00", Pagamento(18)},
      {"pagamento por fidelidade", "4.00", Pagamento(19)},
      {"sem pagamento", "4.00", Pagamento(90)},
      // Read back, the payments are written as they came: the receiver and terminal of a card,
      // the change, a date and payer, a description, each of three uneven parts in its place.
      {"cartão com recebedor e dinheiro com troco", "4.00",
       [](auto &n) {
         n.Vigencia_NT2023_004 = true;
         Pagamento(3, true)(n);
         TTPag &cartao = *n.Pag.front();
         // 60.00 by card and 45.90 in cash make 105.90 for an invoice of 100.00, so the change is
         // 5.90. Set after Pagamento(), which leaves the amount of the base invoice.
         cartao.vPag = 60;
         cartao.card.tpIntegra = 1;
         cartao.card.CNPJReceb = QStringLiteral("11222333000181");
         cartao.card.idTermPag = QStringLiteral("TERM-0042");
         TTPag &dinheiro = Novo(n.Pag);
         dinheiro.tPag = 1;
         dinheiro.vPag = 45.9;
       }},
      {"45,90 em três pagamentos", "4.00",
       [](auto &n) {
         n.Vigencia_NT2023_004 = true;
         // 100 - 45.90 = 54.10 stays on the first payment and three parts of 15.30 follow: 54.10 +
         // 3 x 15.30 = 100.00, so there is no change to give.
         n.Pag.front()->vPag = 100 - 45.9;
         for (int tPag : {17, 4, 99}) {
           TTPag &p = Novo(n.Pag);
           p.tPag = tPag;
           p.vPag = 45.9 / 3;
           // The card is filled by position, so a field inserted or moved in its struct would
           // shift these values without a compile error wherever the types still fit.
           if (tPag == 17) p.card = {QStringLiteral("18236120000158"), QStringLiteral("E2E-0001"), 0, 1, {}, {}};
           if (tPag == 4) {
             p.dPag = runtime::EncodeDate(2025, 3, 12);
             p.CNPJPag = QStringLiteral("11222333000181");
             p.UFPag = QStringLiteral("SP");
             p.card.tpIntegra = 2;
             p.card.tBand = 2;
           }
           if (tPag == 99) p.xPag = QStringLiteral("PERMUTA DE PECAS");
         }
       }},
      {"pagamento em NFC-e 3.10 com cartão", "3.10",
       [](auto &n) {
         // The model must be 65 for this case: in 3.10 the writer has a place for payments in an
         // NFC-e but not in an NF-e.
         NFCe(n);
         Pagamento(3, true)(n);
       }},
      {"pagamento em NFC-e 3.10 em dinheiro", "3.10",
       [](auto &n) {
         NFCe(n);
         Pagamento(1)(n);
       }},
  };
  return corpus;
}

// The base invoice written in layout l, a document to read back (empty, with a failure, when the
// writer refuses it).
QString BaseEscrita(const char *l) {
  auto n = NotaNoLeiaute(QString::fromLatin1(l));
  const Escrito e = Escreve(*n, true);
  // An EXPECT, because gtest's ASSERT macros work only in functions returning void. A refused
  // invoice is recorded as a failure and the caller still gets the text.
  EXPECT_TRUE(e.ok) << e.erro.toStdString();
  return e.xml;
}

// The whole round trip of Entrada, which must come back written, valid and equal, model and text,
// but for what the chain drops by design; false when the trip stopped before an output (v is the
// trip, for the caller's own checks).
bool VoltaIgual(const QString &Entrada, idaevolta::Volta &v) {
  v = idaevolta::Executa(Entrada, Cert().PFXModerno, Cert().Senha);
  EXPECT_EQ(v.Erro, QString());
  // Nothing after this point can be compared when the trip broke off, so the caller is told to
  // stop. The true at the end means only that the trip was completed: the expectations in between
  // may have failed and still return true.
  if (!v.Erro.isEmpty()) return false;
  EXPECT_TRUE(v.Escreveu) << v.ErroEscrita.toStdString();
  EXPECT_EQ(v.ErrosDeEsquema, QStringList()) << v.Escrito.toStdString();
  EXPECT_EQ(v.Fora, QStringList()) << v.Fora.join(u'\n').toStdString();
  // The differences are gathered as text so that a failure prints each of them, not just how many
  // there were.
  QStringList outras;
  for (const comparaxml::Diferenca &dif : v.Xml.Outras) outras << dif.Texto();
  EXPECT_EQ(outras, QStringList()) << Entrada.toStdString();
  return true;
}

TEST(CorpusPorLeiaute, CadaGrupoValidaEVoltaIgual) {
  if (!Cert().Erro.isEmpty()) GTEST_SKIP() << Cert().Erro.toStdString();
  for (const Documento &d : Corpus())
    for (const QString &leiaute : QString::fromLatin1(d.leiautes).split(u' ')) {
      SCOPED_TRACE(std::string(d.nome) + " / " + leiaute.toStdString());
      // The last branch takes every other name as 4.00, while VersaoDe takes it as 2.00. A layout
      // misspelt in the corpus would be built for one and checked against the other.
      const QString esquema = leiaute == u"2.00" ? QStringLiteral("nfe_v2.00.xsd")
                              : leiaute == u"3.10" ? QStringLiteral("nfe_v3.10.xsd")
                                                   : QStringLiteral("nfe_v4.00.xsd");
      // Returning here ends the whole test, not just this layout: the remaining documents are not
      // tried either.
      if (esquemas::PastaOuPula(esquema).isEmpty()) return;
      auto n = NotaNoLeiaute(leiaute);
      d.ajusta(*n);
      const Escrito e = Escreve(*n, true);
      // A document the writer refuses stops the test, while a schema error or a difference below
      // is only recorded and the loop goes on to the next document.
      ASSERT_TRUE(e.ok) << e.erro.toStdString();
      EXPECT_EQ(AssinaEValida(e.xml, nullptr, esquema), QString()) << e.xml.toStdString();

      idaevolta::Volta v;
      // The result is not used because nothing more is checked on v; the failures are already
      // recorded inside.
      VoltaIgual(e.xml, v);
    }
}

// The mixed invoice of the corpus, built here: the CST 99 item writes its IPI as 0.00, and the
// total is the items' sum, 4.59, not the model's 19.89 that counts the CST 99 amount (the
// authority refuses a total other than the items'). Read back and written again, the document
// keeps its values.
TEST(CorpusPorLeiaute, IPIDeCST99TotalEhASomaDosItens) {
  const auto misto = std::find_if(Corpus().begin(), Corpus().end(), [](const Documento &d) {
    return QString::fromUtf8(d.nome).startsWith(QStringLiteral("IPI de CST 99"));
  });
  // Must stop the test on failure: misto is dereferenced in the loop.
  ASSERT_NE(misto, Corpus().end());
  for (const char *leiaute : {"4.00", "3.10", "2.00"}) {
    SCOPED_TRACE(leiaute);
    auto n = NotaNoLeiaute(QString::fromLatin1(leiaute));
    misto->ajusta(*n);
    const Escrito e = Escreve(*n, true);
    ASSERT_TRUE(e.ok) << e.erro.toStdString();
    const Xp xp(e.xml);
    EXPECT_EQ(xp(QStringLiteral("det[1]/imposto/IPI/IPITrib/vIPI")), QStringLiteral("0.00"));
    EXPECT_EQ(xp(QStringLiteral("det[2]/imposto/IPI/IPITrib/vIPI")), QStringLiteral("4.59"));
    EXPECT_EQ(xp(QStringLiteral("total/ICMSTot/vIPI")), QStringLiteral("4.59"));
  }
}

// Unit values take 21 digits (11 whole, 10 decimal), more than a double holds: a document's
// come back in every layout as it wrote them, while a value the caller changes after reading is
// written from the number, as its shortest decimal.
TEST(CorpusPorLeiaute, ValoresUnitariosDeVinteEUmDigitosVoltamIguais) {
  if (!Cert().Erro.isEmpty()) GTEST_SKIP() << Cert().Erro.toStdString();
  for (const char *leiaute : {"4.00", "3.10", "2.00"}) {
    SCOPED_TRACE(leiaute);
    const QString esquema = QStringLiteral("nfe_v%1.xsd").arg(QLatin1String(leiaute));
    if (esquemas::PastaOuPula(esquema).isEmpty()) return;
    // The two families differ in padding: 2.00 writes unit values with at least five decimals,
    // 3.10 and 4.00 with ten.
    const bool v200 = VersaoDe(QString::fromLatin1(leiaute)) == tv200;
    static const QRegularExpression com(QStringLiteral("<vUnCom>[^<]*</vUnCom>")),
        trib(QStringLiteral("<vUnTrib>[^<]*</vUnTrib>"));
    QString entrada = BaseEscrita(leiaute);
    // The first value uses all 21 digits, the second only five decimals. The second shows that
    // padding on the way out does not count as a difference.
    entrada.replace(com, QStringLiteral("<vUnCom>99999999999.1234567891</vUnCom>"))
        .replace(trib, QStringLiteral("<vUnTrib>1234567.12345</vUnTrib>"));
    // The edited input is validated first, so that a schema error after the trip can be put down
    // to the trip and not to the replacement.
    EXPECT_EQ(AssinaEValida(entrada, nullptr, esquema), QString());

    idaevolta::Volta v;
    ASSERT_TRUE(VoltaIgual(entrada, v));
    const Xp xp(v.Escrito);
    EXPECT_EQ(xp(QStringLiteral("det/prod/vUnCom")), QStringLiteral("99999999999.1234567891"));
    EXPECT_EQ(xp(QStringLiteral("det/prod/vUnTrib")),
              v200 ? QStringLiteral("1234567.12345") : QStringLiteral("1234567.1234500000"));

    TNotaFiscalEletronica lida;
    QString erro;
    // A reading of its own, because this part needs a model it can change. The numbers set below
    // must win over whatever was kept of the document's digits.
    ASSERT_TRUE(idaevolta::LeNFe(entrada, lida, erro)) << erro.toStdString();
    idaevolta::Completa(lida, entrada);
    // Written from the number, the binary value's digits past the shortest decimal that gives it
    // back stay out: 1234567.12345 is held as 1234567.12345000006..., once written
    // 1234567.1234500001.
    lida.Produtos[0]->vUnCom = 1234567.12345;
    // 45.9 / 3 is computed in binary and need not be exactly the double nearest to 15.3; the text
    // must still be 15.3 padded with zeros.
    lida.Produtos[0]->vUnTrib = 45.9 / 3;
    const Escrito mudado = Escreve(lida, true);
    const Xp xm(mudado.xml);
    EXPECT_EQ(xm(QStringLiteral("det/prod/vUnCom")),
              v200 ? QStringLiteral("1234567.12345") : QStringLiteral("1234567.1234500000"));
    EXPECT_EQ(xm(QStringLiteral("det/prod/vUnTrib")),
              v200 ? QStringLiteral("15.30000") : QStringLiteral("15.3000000000"));
  }
}

// The IPI table's exception of a document comes back as read in every layout: "001" is another
// exception than "01", and the item read and written again keeps its three digits.
TEST(CorpusPorLeiaute, ExcecaoDaTIPIDeTresDigitosVoltaIgual) {
  if (!Cert().Erro.isEmpty()) GTEST_SKIP() << Cert().Erro.toStdString();
  for (const char *leiaute : {"4.00", "3.10", "2.00"}) {
    SCOPED_TRACE(leiaute);
    const QString esquema = QStringLiteral("nfe_v%1.xsd").arg(QLatin1String(leiaute));
    if (esquemas::PastaOuPula(esquema).isEmpty()) return;
    QString entrada = BaseEscrita(leiaute);
    // Placed just before CFOP because the schema fixes the order of the elements. The replacement
    // touches every CFOP, so each item gets an exception.
    entrada.replace(QStringLiteral("<CFOP>"), QStringLiteral("<EXTIPI>001</EXTIPI><CFOP>"));
    ASSERT_EQ(AssinaEValida(entrada, nullptr, esquema), QString());

    idaevolta::Volta v;
    ASSERT_TRUE(VoltaIgual(entrada, v));
    const Xp xp(v.Escrito);
    // Without this, a document with no items would pass the next comparison as 0 = 0.
    ASSERT_GT(xp.Conta(QStringLiteral("det")), 0);
    EXPECT_EQ(xp.Conta(QStringLiteral("det/prod/EXTIPI")), xp.Conta(QStringLiteral("det")));
    EXPECT_EQ(xp(QStringLiteral("det/prod/EXTIPI")), QStringLiteral("001"));
  }
}

// Ten obsCont and ten obsFisco at most: this system's options entry and ten entries of other
// programs leave the last of these out, and so does an eleventh fiscal observation. The document
// is an error that says how many were left out, and its text, with ten of each, is one the schema
// takes.
TEST(CorpusPorLeiaute, ObservacoesAlemDeDezSaoErro) {
  if (!Cert().Erro.isEmpty()) GTEST_SKIP() << Cert().Erro.toStdString();
  for (const char *leiaute : {"4.00", "3.10", "2.00"}) {
    SCOPED_TRACE(leiaute);
    const QString esquema = QStringLiteral("nfe_v%1.xsd").arg(QLatin1String(leiaute));
    if (esquemas::PastaOuPula(esquema).isEmpty()) return;
    auto n = NotaNoLeiaute(QString::fromLatin1(leiaute));
    TObsCont &opcao = Novo(n->ObsCont);
    opcao.xCampo = QStringLiteral("TDESC");
    opcao.xTexto = QStringLiteral("S");
    // Ten entries here and the options one above make eleven obsCont, one over the limit; the loop
    // below does the same for obsFisco with eleven entries.
    for (int i = 1; i <= 10; ++i) {
      TObsCont &o = Novo(n->ObsContDeOutros);
      o.xCampo = QStringLiteral("C%1").arg(i);
      o.xTexto = QStringLiteral("T%1").arg(i);
    }
    for (int i = 1; i <= 11; ++i) {
      TObsFisco &o = Novo(n->ObsFisco);
      o.xCampo = QStringLiteral("F%1").arg(i);
      o.xTexto = QStringLiteral("T%1").arg(i);
    }
    const Escrito e = Escreve(*n, true);
    EXPECT_FALSE(e.ok);
    // One message for each kind, obsCont first, each starting with its own line break. The
    // comparison is exact, so wording and order both count.
    EXPECT_EQ(e.erro, QStringLiteral("\n\r1 obsCont além das 10 do leiaute não escritos"
                                     "\n\r1 obsFisco além das 10 do leiaute não escritos"));
    // A refused invoice still gives a text, cut to the limit, and that text is valid. Escrito::ok
    // is what tells the two outcomes apart.
    EXPECT_EQ(AssinaEValida(e.xml, nullptr, esquema), QString());
    const Xp xp(e.xml);
    EXPECT_EQ(xp.Conta(QStringLiteral("infAdic/obsCont")), 10);
    EXPECT_EQ(xp(QStringLiteral("infAdic/obsCont[1]/@xCampo")), QStringLiteral("OBSZYN"));
    // The options entry takes the first place, so the others run from C1 at position 2 to C9 at
    // position 10, and C10 is the one left out. Among the fiscal ones F11 is.
    EXPECT_EQ(xp(QStringLiteral("infAdic/obsCont[10]/@xCampo")), QStringLiteral("C9"));
    EXPECT_EQ(xp.Conta(QStringLiteral("infAdic/obsFisco")), 10);
    EXPECT_EQ(xp(QStringLiteral("infAdic/obsFisco[10]/@xCampo")), QStringLiteral("F10"));
  }
}

}  // namespace

// An ICMS51 or ICMSSN900 that holds only its origin and its code goes back so in every layout:
// the writers filled it, as they do for an invoice built here, with the base modality, zero
// reduction and tax (ICMS51) or the ST modality "5", zero ST values and a zero credit
// (ICMSSN900), none of which the document had. Written bare, it still validates.
TEST(CorpusPorLeiaute, GrupoDeICMSSoComCodigoVoltaComoLido) {
  const struct {
    const char *fixture, *leiaute;
  } documentos[] = {{"fixtures/venda-veiculo-proc.xml", "4.00"},
                    {"fixtures/nfe310/venda-veiculo-proc.xml", "3.10"},
                    {"fixtures/nfe200/venda-veiculo-proc.xml", "2.00"}};
  // The regime goes with the group: CST 51 belongs to the normal regime, CRT 3, and CSOSN 900 to
  // the simple national one, CRT 1.
  const struct {
    const char *crt, *grupo;
  } grupos[] = {{"3", "<ICMS51><orig>0</orig><CST>51</CST></ICMS51>"},
                {"1", "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>"}};
  for (const auto &d : documentos)
    for (const auto &g : grupos) {
      SCOPED_TRACE(std::string(d.leiaute) + " " + g.grupo);
      QString xml = despejo::LeFixture(QLatin1String(d.fixture));
      ASSERT_FALSE(xml.isEmpty());
      // The shortest match, so that it ends at the first closing tag, with the dot also matching
      // line breaks in case the fixture's group spans several lines.
      const QRegularExpression icms(QStringLiteral("<ICMS>.*?</ICMS>"),
                                    QRegularExpression::DotMatchesEverythingOption);
      ASSERT_EQ(xml.count(icms), 1);  // one item
      xml.replace(icms, QStringLiteral("<ICMS>%1</ICMS>").arg(QLatin1String(g.grupo)));
      xml.replace(QRegularExpression(QStringLiteral("<CRT>\\d</CRT>")), QStringLiteral("<CRT>%1</CRT>").arg(QLatin1String(g.crt)));
      const idaevolta::Volta v = idaevolta::Executa(xml, Cert().PFXModerno, Cert().Senha);
      ASSERT_EQ(v.Erro, QString());
      EXPECT_TRUE(v.Escreveu) << v.ErroEscrita.toStdString();
      EXPECT_EQ(v.ErrosDeEsquema, QStringList());
      // The group is searched for as one unbroken text, so any element the writer adds inside it
      // makes this fail.
      EXPECT_TRUE(v.Escrito.contains(QLatin1String(g.grupo)))
          << v.Escrito.mid(v.Escrito.indexOf(QStringLiteral("<ICMS>")), 300).toStdString();
      QStringList acrescentados;
      // Only additions that mention ICMS matter here; others may come from different parts of the
      // chain and are not this test's concern.
      for (const comparaxml::Diferenca &dif : v.Xml.Acrescentados)
        if (dif.Texto().contains(QStringLiteral("ICMS"))) acrescentados << dif.Texto();
      EXPECT_EQ(acrescentados, QStringList());

      // A caller that gives the item read a tax of its own gets it written.
      TNotaFiscalEletronica n;
      // Read again from the same text, so that the change below starts from a model still holding
      // the bare group. The new tax is 12% of 100 = 12.
      ASSERT_EQ(leitor::LeTexto(xml, n), QString());
      TIcms &dado = n.Produtos[0]->Imposto.ICMS;
      dado.modBC = miValorOperacao;
      dado.vBC = 100;
      dado.pICMS = 12;
      dado.vICMS = 12;
      uNFeSerializer::TNFeSerializer s;
      QString escrito, erro;
      s.NotaToXML(n, escrito, erro);
      // The bare group must be gone: having been read without values may not hide the ones the
      // caller has since given. The return value of NotaToXML is not looked at; the text decides,
      // and erro is printed if the next check fails.
      EXPECT_FALSE(escrito.contains(QLatin1String(g.grupo)));
      EXPECT_TRUE(escrito.contains(QStringLiteral("<vICMS>12.00</vICMS>"))) << erro.toStdString();
    }
}

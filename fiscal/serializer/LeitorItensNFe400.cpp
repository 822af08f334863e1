// The layout 4.00 reader's items: one product per det whose cProd is not blank, with its product,
// import, credit, vehicle and fuel data, its ICMS, the other item taxes, the returned tax and the
// reform groups. Probing the groups of a choice creates them empty in the working document only.
#include <cmath>
#include <memory>

#include "fiscal/serializer/LeitorNFe400.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace uNFeSerializer {

using namespace procNFe_v400;
using namespace uNotaFiscalEletronicaObj;

namespace {

// The decimal element of the group g with the name of the model's property m.c.
#define DEC(c) m.c = LeDecimal(g.c())

TModDetBaseCalculoICMS ModBC(const QString &c) {
  if (c == u"0") return miMargemValorAgregado;
  if (c == u"1") return miPauta;
  if (c == u"2") return miPrecoTabelado;
  return miValorOperacao;
}

TModDetBaseCalculoICMSST ModBCSTAte4(const QString &c, TModDetBaseCalculoICMSST Outro) {
  if (c == u"0") return msPrecoTabelado;
  if (c == u"1") return msListaNegativa;
  if (c == u"2") return msListaPositiva;
  if (c == u"3") return msListaNeutra;
  if (c == u"4") return msMargemValorAgregado;
  return Outro;
}

// ICMS10, ICMSPart, ICMS30 and the Simples Nacional groups.
TModDetBaseCalculoICMSST ModBCST(const QString &c) {
  return c == u"5" ? msPauta : ModBCSTAte4(c, msValorOperacao);
}

// ICMS70 and ICMS90: "6" is the operation value, anything unknown the list price.
TModDetBaseCalculoICMSST ModBCST7090(const QString &c) {
  return c == u"6" ? msValorOperacao : ModBCSTAte4(c, msPauta);
}

// The code element first, the untrimmed text to the setter; false when the group is blank.
template <class G>
bool Codigo(const G &g, TIcms &m) {
  if constexpr (requires { g.CSOSN(); }) {
    if (!Preenchido(g.CSOSN())) return false;
    m.SetCST(g.CSOSN());
  } else {
    if (!Preenchido(g.CST())) return false;
    m.SetCST(g.CST());
  }
  m.orig = g.orig();
  return true;
}

// The normal base: modBC, vBC, pICMS and vICMS (pRedBC where the group has it).
template <class G>
void Proprio(const G &g, TIcms &m) {
  m.modBC = ModBC(g.modBC());
  if constexpr (requires { g.pRedBC(); }) DEC(pRedBC);
  DEC(vBC);
  DEC(pICMS);
  DEC(vICMS);
}

// The ST base after its modality: pMVAST to vFCPST.
template <class G>
void SubstituicaoTributaria(const G &g, TIcms &m) {
  DEC(pMVAST);
  DEC(pRedBCST);
  DEC(vBCST);
  DEC(pICMSST);
  DEC(vICMSST);
  DEC(vBCFCPST);
  DEC(pFCPST);
  DEC(vFCPST);
}

// ICMS20, ICMS30 and ICMS70: a relief is taken only when there is one.
template <class G>
void Desoneracao(const G &g, TIcms &m) {
  const double valor = LeDecimal(g.vICMSDeson());
  if (valor > 0) {
    m.vICMSDeson = valor;
    m.motDesICMS = g.motDesICMS();
  }
}

// The Simples Nacional ST groups: vBCST, pICMSST, vICMSST.
template <class G>
void SimplesST(const G &g, TIcms &m) {
  DEC(vBCST);
  DEC(pICMSST);
  DEC(vICMSST);
}

// ICMSSN201 and ICMSSN202 carry their ST modality in the model's modBC as well, which the
// writer writes back as their modBCST; modBCST keeps it whole (codes 4 and 5 included).
template <class G>
void ModalidadeSimples(const G &g, TIcms &m) {
  m.modBC = ModBC(g.modBCST());
  m.modBCST = ModBCST(g.modBCST());
}

template <class G>
void FCPSimples(const G &g, TIcms &m) {
  DEC(vBCFCPST);
  DEC(pFCPST);
  DEC(vFCPST);
}

// Every group is visited in a fixed order and read when its code is not blank, so in a document
// that holds (against the layout) two groups the later one's values win.
void LeICMS(const IXMLICMS &Icms, TIcms &m) {
  if (const IXMLICMS40 g = Icms.ICMS40(); Preenchido(g.CST())) {
    m.SetCST(g.CST());
    m.orig = g.orig();
  }
  if (const IXMLICMS00 g = Icms.ICMS00(); Codigo(g, m)) {
    m.modBC = ModBC(g.modBC());
    DEC(vBC);
    DEC(pICMS);
    DEC(vICMS);
    DEC(pFCP);
    DEC(vFCP);
  }
  if (const IXMLICMS10 g = Icms.ICMS10(); Codigo(g, m)) {
    Proprio(g, m);
    m.modBCST = ModBCST(g.modBCST());
    SubstituicaoTributaria(g, m);
    DEC(vBCFCP);
    DEC(pFCP);
    DEC(vFCP);
  }
  if (const IXMLICMSPart g = Icms.ICMSPart(); Codigo(g, m)) {
    Proprio(g, m);
    m.modBCST = ModBCST(g.modBCST());
    SubstituicaoTributaria(g, m);
    DEC(pBCOp);
    m.UFST = g.UFST();
  }
  if (const IXMLICMS20 g = Icms.ICMS20(); Codigo(g, m)) {
    Proprio(g, m);
    DEC(pFCP);
    DEC(vFCP);
    Desoneracao(g, m);
  }
  if (const IXMLICMS30 g = Icms.ICMS30(); Codigo(g, m)) {
    m.modBCST = ModBCST(g.modBCST());
    SubstituicaoTributaria(g, m);
    Desoneracao(g, m);
  }
  if (const IXMLICMS40 g = Icms.ICMS40(); Codigo(g, m)) {
    const double valor = LeDecimal(g.vICMSDeson());
    m.vICMSDeson = valor > 0 ? valor : 0;
    if (valor > 0) m.motDesICMS = g.motDesICMS();
  }
  if (const IXMLICMS51 g = Icms.ICMS51(); Codigo(g, m)) {
    Proprio(g, m);
    DEC(pDif);
    DEC(vICMSDif);
  }
  if (const IXMLICMS60 g = Icms.ICMS60(); Codigo(g, m)) {
    DEC(vBCSTRet);
    DEC(pST);
    DEC(vICMSSTRet);
    DEC(pRedBCEfet);
    DEC(vBCEfet);
    DEC(pICMSEfet);
    DEC(vICMSEfet);
    DEC(vICMSSubstituto);
  }
  if (const IXMLICMS70 g = Icms.ICMS70(); Codigo(g, m)) {
    Proprio(g, m);
    m.modBCST = ModBCST7090(g.modBCST());
    SubstituicaoTributaria(g, m);
    Desoneracao(g, m);
  }
  if (const IXMLICMS90 g = Icms.ICMS90(); Codigo(g, m)) {
    Proprio(g, m);
    m.modBCST = ModBCST7090(g.modBCST());
    SubstituicaoTributaria(g, m);
  }
  if (const IXMLICMSSN101 g = Icms.ICMSSN101(); Codigo(g, m)) {
    DEC(pCredSN);
    DEC(vCredICMSSN);
  }
  Codigo(Icms.ICMSSN102(), m);  // code and origin only
  if (const IXMLICMSSN201 g = Icms.ICMSSN201(); Codigo(g, m)) {
    SimplesST(g, m);
    DEC(pCredSN);
    DEC(vCredICMSSN);
    ModalidadeSimples(g, m);
    FCPSimples(g, m);
  }
  if (const IXMLICMSSN202 g = Icms.ICMSSN202(); Codigo(g, m)) {
    SimplesST(g, m);
    ModalidadeSimples(g, m);
    FCPSimples(g, m);
  }
  if (const IXMLICMSSN500 g = Icms.ICMSSN500(); Codigo(g, m)) {
    DEC(vBCSTRet);
    DEC(vICMSSTRet);
  }
  if (const IXMLICMSSN900 g = Icms.ICMSSN900(); Codigo(g, m)) {
    DEC(vBC);
    DEC(pICMS);
    DEC(vICMS);
    SimplesST(g, m);
    DEC(pCredSN);
    DEC(vCredICMSSN);
    // Its own base modality, and the ST one where it belongs: the writer writes both back so.
    m.modBC = ModBC(g.modBC());
    m.modBCST = ModBCST(g.modBCST());
    FCPSimples(g, m);
  }
  if (const IXMLICMSST g = Icms.ICMSST(); Codigo(g, m)) {
    DEC(vBCSTRet);
    DEC(pST);
    DEC(vICMSSTRet);
  }
}

// The aliquot groups of PIS and COFINS: CST kept as read, then base, rate and value.
template <class G, class M>
void PisCofins(const G &g, M &m, double M::*Aliquota, QString (G::*Percentual)() const,
               double M::*Valor, QString (G::*ValorXml)() const) {
  m.CST = g.CST();
  DEC(vBC);
  m.*Aliquota = LeDecimal((g.*Percentual)());
  m.*Valor = LeDecimal((g.*ValorXml)());
}

// II, IPI, PIS, COFINS and their ST groups, ISSQN and the returned tax. The groups of a choice
// are read when their CST is not blank; the others always (absent, they give zeros).
void LeTributos(const IXMLDet &Det, TProduto &Produto) {
  const IXMLImposto imposto = Det.imposto();
  TImposto &i = Produto.Imposto;
  {
    const IXMLII g = imposto.II();
    TII &m = i.II;
    DEC(vII);
    DEC(vDespAdu);
  }
  const IXMLTIpi ipi = imposto.IPI();
  if (const IXMLIPITrib g = ipi.IPITrib(); Preenchido(g.CST())) {
    TIPI &m = i.IPI;
    m.SetCST(g.CST());
    DEC(vBC);
    DEC(pIPI);
    DEC(vIPI);
  }
  if (const IXMLIPINT g = ipi.IPINT(); Preenchido(g.CST())) i.IPI.SetCST(g.CST());

  const IXMLPIS pis = imposto.PIS();
  if (const IXMLPISAliq g = pis.PISAliq(); Preenchido(g.CST()))
    PisCofins(g, i.Pis, &TPIS::pPIS, &IXMLPISAliq::pPIS, &TPIS::vPIS, &IXMLPISAliq::vPIS);
  if (const IXMLPISNT g = pis.PISNT(); Preenchido(g.CST())) i.Pis.CST = g.CST();
  if (const IXMLPISOutr g = pis.PISOutr(); Preenchido(g.CST()))
    PisCofins(g, i.Pis, &TPIS::pPIS, &IXMLPISOutr::pPIS, &TPIS::vPIS, &IXMLPISOutr::vPIS);
  {
    const IXMLPISST g = imposto.PISST();
    TPISST &m = i.PisST;
    DEC(vBC);
    DEC(pPIS);
    DEC(vPIS);
  }
  const IXMLCOFINS cofins = imposto.COFINS();
  if (const IXMLCOFINSAliq g = cofins.COFINSAliq(); Preenchido(g.CST()))
    PisCofins(g, i.Cofins, &TCOFINS::pCOFINS, &IXMLCOFINSAliq::pCOFINS, &TCOFINS::vCOFINS,
              &IXMLCOFINSAliq::vCOFINS);
  if (const IXMLCOFINSNT g = cofins.COFINSNT(); Preenchido(g.CST())) i.Cofins.CST = g.CST();
  if (const IXMLCOFINSOutr g = cofins.COFINSOutr(); Preenchido(g.CST()))
    PisCofins(g, i.Cofins, &TCOFINS::pCOFINS, &IXMLCOFINSOutr::pCOFINS, &TCOFINS::vCOFINS,
              &IXMLCOFINSOutr::vCOFINS);
  {
    const IXMLCOFINSST g = imposto.COFINSST();
    TCOFINSST &m = i.CofinsST;
    DEC(vBC);
    DEC(pCOFINS);
    DEC(vCOFINS);
  }
  {
    const IXMLISSQN g = imposto.ISSQN();
    TISSQN &m = i.ISSQN;
    DEC(vBC);
    DEC(vAliq);
    DEC(vISSQN);
    m.cMunFG = LeInteiro(g.cMunFG());
    m.cListServ = g.cListServ();
    DEC(vISSRet);
  }
  const IXMLImpostoDevol devol = Det.impostoDevol();
  Produto.ImpostoDevolvido.pDevol = LeDecimal(devol.pDevol());
  Produto.ImpostoDevolvido.vIPIDevol = LeDecimal(devol.IPI().vIPIDevol());
}

void LeTribRegular(const IXMLTTribRegular &g, TTribRegular &m) {
  m.CSTReg = g.CSTReg();
  m.cClassTribReg = g.cClassTribReg();
  DEC(pAliqEfetRegIBSUF);
  DEC(vTribRegIBSUF);
  DEC(pAliqEfetRegIBSMun);
  DEC(vTribRegIBSMun);
  DEC(pAliqEfetRegCBS);
  DEC(vTribRegCBS);
}

void LeTribCompraGov(const IXMLTTribCompraGov &g, TTribCompraGov &m) {
  DEC(pAliqIBSUF);
  DEC(vTribIBSUF);
  DEC(pAliqIBSMun);
  DEC(vTribIBSMun);
  DEC(pAliqCBS);
  DEC(vTribCBS);
}

// Reduction and deferral of one reform group, into the properties named for that group.
template <class G>
void RedDif(const G &Grupo, double &PRed, double &PEfet, double &PDif, double &VDif) {
  const IXMLTRed red = Grupo.gRed();
  PRed = LeDecimal(red.pRedAliq());
  PEfet = LeDecimal(red.pAliqEfet());
  const IXMLTDif dif = Grupo.gDif();
  PDif = LeDecimal(dif.pDif());
  VDif = LeDecimal(dif.vDif());
}

void LeReforma(const IXMLImposto &Imposto, TProduto &Produto) {
  TImposto &i = Produto.Imposto;
  const IXMLTIS is = Imposto.IS();
  if (!is.cClassTribIS().isEmpty()) {
    i.ISel.CSTIS = is.CSTIS();
    i.ISel.CClassTribIS = is.cClassTribIS();
    i.ISel.vBCIS = LeDecimal(is.vBCIS());
    i.ISel.pIS = LeDecimal(is.pIS());
    i.ISel.uTrib = is.uTrib();
    i.ISel.qTrib = LeDecimal(is.qTrib());
    i.ISel.vIS = LeDecimal(is.vIS());
  }

  const IXMLTTribNFe ibscbs = Imposto.IBSCBS();
  if (!Preenchido(ibscbs.CST())) return;
  const IXMLTCIBS g = ibscbs.gIBSCBS();
  i.IBSCBS.vBC = LeDecimal(g.vBC());
  i.IBSCBS.vIBS = LeDecimal(g.vIBS());
  TTribNFe &t = i.TribNFe;
  t.CST = ibscbs.CST();
  t.cClassTrib = ibscbs.cClassTrib();
  t.IndDoacao = ibscbs.indDoacao();
  t.vIBS = LeDecimal(g.vIBS());
  // No base means an exempt item: its whole value is the exempt value.
  t.vIsento = std::abs(i.IBSCBS.vBC) <= 0.001 ? Produto.vProd : 0;

  TIBSCBS &grupos = t.GIBSCBS;
  const IXMLGCBS cbs = g.gCBS();
  grupos.CBS.pCBS = LeDecimal(cbs.pCBS());
  grupos.CBS.vCBS = LeDecimal(cbs.vCBS());
  RedDif(cbs, grupos.CBS.Red.PRedAliqCBS, grupos.CBS.Red.PAliqEfetCBS, grupos.CBS.Dif.PDifCBS,
         grupos.CBS.Dif.VDifCBS);
  const IXMLGIBSUF uf = g.gIBSUF();
  grupos.IBSUF.pIBSUF = LeDecimal(uf.pIBSUF());
  grupos.IBSUF.vIBSUF = LeDecimal(uf.vIBSUF());
  RedDif(uf, grupos.IBSUF.Red.pRedAliqUF, grupos.IBSUF.Red.pAliqEfetUF,
         grupos.IBSUF.Dif.PDifIBSUF, grupos.IBSUF.Dif.VDifIBSUF);
  const IXMLGIBSMun mun = g.gIBSMun();
  grupos.IBSMun.pIBSMun = LeDecimal(mun.pIBSMun());
  grupos.IBSMun.vIBSMun = LeDecimal(mun.vIBSMun());
  RedDif(mun, grupos.IBSMun.Red.pRedAliqMun, grupos.IBSMun.Red.pAliqEfetMun,
         grupos.IBSMun.Dif.pDifIBSMun, grupos.IBSMun.Dif.vDifIBSMun);

  // The selective tax again, whatever its class (not its unit and quantity).
  i.ISel.CSTIS = is.CSTIS();
  i.ISel.CClassTribIS = is.cClassTribIS();
  i.ISel.vBCIS = LeDecimal(is.vBCIS());
  i.ISel.pIS = LeDecimal(is.pIS());
  i.ISel.vIS = LeDecimal(is.vIS());

  LeTribRegular(g.gTribRegular(), i.TribRegular);
  LeTribCompraGov(g.gTribCompraGov(), i.TribCompraGov);
}

void LeProduto(const IXMLProd &g, TProduto &m) {
  m.SetcProd(g.cProd());
  m.cEAN = g.cEAN();
  m.SetxProd(g.xProd());
  m.SetNCM(g.NCM());
  m.CEST = g.CEST();
  m.EXTIPI = g.EXTIPI();
  m.CFOP = g.CFOP();
  m.uCom = g.uCom();
  DEC(qCom);
  DEC(vUnCom);
  DEC(vProd);
  m.cEANTrib = g.cEANTrib();
  m.uTrib = g.uTrib();
  DEC(qTrib);
  DEC(vUnTrib);
  DEC(vFrete);
  DEC(vSeg);
  DEC(vDesc);
  DEC(vOutro);
  m.indTot = LeInteiro(g.indTot(), 1);
  m.indBemMovelUsado = g.indBemMovelUsado();
  m.SetxPed(g.xPed());
  m.nItemPed = g.nItemPed();
}

// Only the first DI and its first adi; a DI without adi fails the reading.
void LeImportacao(const IXMLDI &g, TDI &m) {
  m.nDI = g.nDI();
  m.dDI = LeData(g.dDI());
  m.xLocDesemb = g.xLocDesemb();
  m.UFDesemb = g.UFDesemb();
  m.dDesemb = LeData(g.dDesemb());
  m.cExportador = g.cExportador();
  const IXMLAdi adi = g.adi().Items(0);
  m.nAdicao = LeInteiro(adi.nAdicao());
  m.nSeqAdic = LeInteiro(adi.nSeqAdic());
  m.cFabricante = adi.cFabricante();
  m.vDescDI = LeDecimal(adi.vDescDI());
}

void LeVeiculo(const IXMLVeicProd &g, TVeiculos &m) {
  switch (LeInteiro(g.tpOp())) {
    case 0: m.tpOp = toOutros; break;
    case 1: m.tpOp = toVendaConcessionaria; break;
    case 2: m.tpOp = toFaturamentoDireto; break;
    case 3: m.tpOp = toVendaDireta; break;
    default: break;
  }
  m.chassi = g.chassi();
  m.cCor = g.cCor();
  m.SetxCor(g.xCor());
  m.pot = g.pot();
  m.CM3 = g.cilin();
  m.pesoL = g.pesoL();
  m.pesoB = g.pesoB();
  m.nSerie = g.nSerie();
  m.tpComb = g.tpComb();
  m.nMotor = g.nMotor();
  m.CMKG = g.CMT();
  m.dist = g.dist();
  m.anoMod = LeInteiro(g.anoMod());
  m.anoFab = LeInteiro(g.anoFab());
  m.tpPint = g.tpPint();
  m.tpVeic = LeInteiro(g.tpVeic());
  m.espVeic = LeInteiro(g.espVeic());
  m.VIN = g.VIN();
  m.condVeic = LeInteiro(g.condVeic());
  m.cMod = g.cMod();
  m.cCorDENATRAN = g.cCorDENATRAN();
  m.lota = LeInteiro(g.lota());
  m.tpRest = LeInteiro(g.tpRest());
}

#undef DEC

}  // namespace

void TLeitorNFe400::LeDet() {
  const IXMLDetList dets = InfNFe().det();
  for (int n = 0, total = dets.Count(); n < total; ++n) {
    const IXMLDet det = dets.Items(n);
    const IXMLProd prod = det.prod();
    if (!Preenchido(prod.cProd())) continue;
    // Until it is appended the product is ours: a failure below drops it.
    auto produto = std::make_unique<TProduto>();
    LeProduto(prod, *produto);
    if (prod.DI().Count() > 0) LeImportacao(prod.DI().Items(0), produto->DI);
    if (prod.gCred().Count() > 0) {
      const IXMLGCred cred = prod.gCred().Items(0);
      produto->CCredPresumido = cred.cCredPresumido();
      produto->PCredPresumido = LeDecimal(cred.pCredPresumido());
      produto->VCredPresumido = LeDecimal(cred.vCredPresumido());
    }
    produto->nFCI = prod.nFCI();
    LeVeiculo(prod.veicProd(), produto->veicProd);
    if (const QString anp = prod.comb().cProdANP(); !anp.isEmpty()) produto->cProdANP = anp;
    LeICMS(det.imposto().ICMS(), produto->Imposto.ICMS);
    LeTributos(det, *produto);
    // An infAdProd or vItem that holds elements costs only itself, not the item.
    try {
      produto->SetinfAdProd(det.infAdProd());
    } catch (const runtime::Exception &) {
      produto->SetinfAdProd(QString());
    }
    try {
      produto->vItem = LeDecimal(det.vItem());
    } catch (const runtime::Exception &) {
      produto->vItem = 0;
    }
    LeReforma(det.imposto(), *produto);
    Nota.Produtos.push_back(std::move(produto));
  }
}

}  // namespace uNFeSerializer

// The layout 4.00 reader's items: one product per det whose cProd is not blank, with its product,
// import, credit, vehicle and fuel data, its ICMS, the other item taxes, the returned tax and the
// reform groups. Probing the groups of a choice creates them empty in the working document only.
#include <QScopeGuard>
#include <libxml/tree.h>

#include <cmath>
#include <memory>

#include "fiscal/serializer/LeitorNFe400.h"
#include "fiscal/serializer/LeituraNFe.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace uNFeSerializer {

using namespace procNFe_v400;
using namespace uNotaFiscalEletronicaObj;
using namespace leitura;

namespace {

// The decimal element of the group g with the name of the model's property m.c.
#define DEC(c) m.c = LeDecimal(g.c())

// ICMS10, ICMSPart, ICMS30 and the Simples Nacional groups.
TModDetBaseCalculoICMSST ModBCST(const QString &c) {
  return c == u"5" ? msPauta : ModBCSTAte4(c, msValorOperacao);
}

// ICMS70 and ICMS90: "6" is the operation value, anything unknown the list price.
TModDetBaseCalculoICMSST ModBCST7090(const QString &c) {
  return c == u"6" ? msValorOperacao : ModBCSTAte4(c, msPauta);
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

// The own single-phase tax of ICMS02, ICMS15 and ICMS53.
template <class G>
void MonofasicoProprio(const G &g, TIcms &m) {
  DEC(qBCMono);
  DEC(adRemICMS);
  DEC(vICMSMono);
}

// The relief of the ST of ICMS10, ICMS70 and ICMS90, when the document gives its reason.
template <class G>
void DesoneracaoST(const G &g, TIcms &m) {
  if (!Preenchido(g.motDesICMSST())) return;
  DEC(vICMSSTDeson);
  m.motDesICMSST = g.motDesICMSST();
}

// The effective values of ICMS60, ICMSST and ICMSSN500, marked as read when the document has any.
template <class G>
void Efetivo(const G &g, TIcms &m) {
  DEC(pRedBCEfet);
  DEC(vBCEfet);
  DEC(pICMSEfet);
  DEC(vICMSEfet);
  m.EfetivoLido = Preenchido(g.pRedBCEfet()) || Preenchido(g.vBCEfet()) || Preenchido(g.pICMSEfet()) ||
                  Preenchido(g.vICMSEfet());
}

// The fund of the operation, marked as read when the group has it (ICMS00 has no base of its own).
template <class G>
void FCP(const G &g, TIcms &m) {
  if constexpr (requires { g.vBCFCP(); }) DEC(vBCFCP);
  DEC(pFCP);
  DEC(vFCP);
  m.FCPLido = Preenchido(g.vFCP());
}

// Whether the group has any element of a run the schema lets it leave out.
template <class G>
bool TemOperacao(const G &g) {
  return Preenchido(g.modBC()) || Preenchido(g.pRedBC()) || Preenchido(g.vBC()) || Preenchido(g.pICMS()) ||
         Preenchido(g.vICMS());
}
template <class G>
bool TemST(const G &g) {
  return Preenchido(g.modBCST()) || Preenchido(g.pMVAST()) || Preenchido(g.pRedBCST()) || Preenchido(g.vBCST()) ||
         Preenchido(g.pICMSST()) || Preenchido(g.vICMSST());
}
template <class G>
bool TemRetido(const G &g) {
  return Preenchido(g.vBCSTRet()) || Preenchido(g.pST()) || Preenchido(g.vICMSSubstituto()) ||
         Preenchido(g.vICMSSTRet());
}

// Every group is visited in a fixed order and read when its code is not blank, so in a document
// that holds (against the layout) two groups the later one's values win.
void LeICMS(const IXMLICMS &Icms, TProduto &Produto) {
  TIcms &m = Produto.Imposto.ICMS;
  if (const IXMLICMS40 g = Icms.ICMS40(); Preenchido(g.CST())) {
    m.SetCST(g.CST());
    m.orig = g.orig();
  }
  if (const IXMLICMS00 g = Icms.ICMS00(); CodigoICMS(g, m)) {
    m.modBC = ModBC(g.modBC());
    DEC(vBC);
    DEC(pICMS);
    DEC(vICMS);
    FCP(g, m);
  }
  if (const IXMLICMS10 g = Icms.ICMS10(); CodigoICMS(g, m)) {
    m.ForaDaPartilhaLido = true;
    Proprio(g, m);
    m.modBCST = ModBCST(g.modBCST());
    SubstituicaoTributaria(g, m);
    FCP(g, m);
    DesoneracaoST(g, m);
  }
  if (const IXMLICMSPart g = Icms.ICMSPart(); CodigoICMS(g, m)) {
    Proprio(g, m);
    m.modBCST = ModBCST(g.modBCST());
    SubstituicaoTributaria(g, m);
    DEC(pBCOp);
    m.UFST = g.UFST();
    m.PartilhaLida = true;
  }
  if (const IXMLICMS20 g = Icms.ICMS20(); CodigoICMS(g, m)) {
    Proprio(g, m);
    FCP(g, m);
    Desoneracao(g, m);
  }
  if (const IXMLICMS30 g = Icms.ICMS30(); CodigoICMS(g, m)) {
    m.modBCST = ModBCST(g.modBCST());
    SubstituicaoTributaria(g, m);
    Desoneracao(g, m);
  }
  if (const IXMLICMS40 g = Icms.ICMS40(); CodigoICMS(g, m)) DesoneracaoIsento(g, m);
  if (const IXMLICMS51 g = Icms.ICMS51(); CodigoICMS(g, m)) {
    Proprio(g, m);
    // The benefit code of the reduced base belongs to the item; the writer writes it back here.
    Produto.CodBenefFiscalRBC = g.cBenefRBC();
    // The operation's ICMS and the deferred fund: the writer writes them back from the model.
    DEC(vICMSOp);
    DEC(pDif);
    DEC(vICMSDif);
    FCP(g, m);
    DEC(pFCPDif);
    DEC(vFCPDif);
    DEC(vFCPEfet);
    m.FCPDiferidoLido = Preenchido(g.vFCPDif());
    m.FCPEfetivoLido = Preenchido(g.vFCPEfet());
    m.SemOperacaoLida = !TemOperacao(g);
    if (!m.SemOperacaoLida) {
      m.SemModBCLido = !Preenchido(g.modBC());
      m.SemPRedBCLido = !Preenchido(g.pRedBC());
      m.SemVICMSLido = !Preenchido(g.vICMS());
    }
  }
  if (const IXMLICMS60 g = Icms.ICMS60(); CodigoICMS(g, m)) {
    m.SemRetidoLido = !TemRetido(g);
    m.SemSubstitutoLido = !m.SemRetidoLido && !Preenchido(g.vICMSSubstituto());
    DEC(vBCSTRet);
    DEC(pST);
    DEC(vICMSSTRet);
    Efetivo(g, m);
    DEC(vICMSSubstituto);
    DEC(vBCFCPSTRet);
    DEC(pFCPSTRet);
    DEC(vFCPSTRet);
  }
  if (const IXMLICMS70 g = Icms.ICMS70(); CodigoICMS(g, m)) {
    Proprio(g, m);
    FCP(g, m);
    m.modBCST = ModBCST7090(g.modBCST());
    SubstituicaoTributaria(g, m);
    Desoneracao(g, m);
    DesoneracaoST(g, m);
  }
  if (const IXMLICMS90 g = Icms.ICMS90(); CodigoICMS(g, m)) {
    m.ForaDaPartilhaLido = true;
    m.SemOperacaoLida = !TemOperacao(g);
    m.SemSTLida = !TemST(g);
    Proprio(g, m);
    FCP(g, m);
    m.modBCST = ModBCST7090(g.modBCST());
    SubstituicaoTributaria(g, m);
    Desoneracao(g, m);
    DesoneracaoST(g, m);
  }
  if (const IXMLICMSSN101 g = Icms.ICMSSN101(); CodigoICMS(g, m)) {
    DEC(pCredSN);
    DEC(vCredICMSSN);
  }
  CodigoICMS(Icms.ICMSSN102(), m);  // code and origin only
  if (const IXMLICMSSN201 g = Icms.ICMSSN201(); CodigoICMS(g, m)) {
    SimplesST(g, m);
    DEC(pCredSN);
    DEC(vCredICMSSN);
    ModalidadeSimples(g, m);
    FCPSimples(g, m);
  }
  if (const IXMLICMSSN202 g = Icms.ICMSSN202(); CodigoICMS(g, m)) {
    SimplesST(g, m);
    ModalidadeSimples(g, m);
    FCPSimples(g, m);
  }
  if (const IXMLICMSSN500 g = Icms.ICMSSN500(); CodigoICMS(g, m)) {
    m.SemRetidoLido = !TemRetido(g);
    m.SemSubstitutoLido = !m.SemRetidoLido && !Preenchido(g.vICMSSubstituto());
    // All that the writer writes back: the retained values, their FCP and the effective ones.
    DEC(vBCSTRet);
    DEC(pST);
    DEC(vICMSSubstituto);
    DEC(vICMSSTRet);
    DEC(vBCFCPSTRet);
    DEC(pFCPSTRet);
    DEC(vFCPSTRet);
    Efetivo(g, m);
  }
  if (const IXMLICMSSN900 g = Icms.ICMSSN900(); CodigoICMS(g, m)) {
    m.SemSTLida = !TemST(g);
    m.CreditoLido = Preenchido(g.pCredSN()) || Preenchido(g.vCredICMSSN());
    m.SemCreditoLido = !m.CreditoLido;
    m.OperacaoLida = TemOperacao(g);
    m.STLida = TemST(g);
    DEC(vBC);
    DEC(pRedBC);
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
  // The single-phase groups of fuels.
  if (const IXMLICMS02 g = Icms.ICMS02(); CodigoICMS(g, m)) MonofasicoProprio(g, m);
  if (const IXMLICMS15 g = Icms.ICMS15(); CodigoICMS(g, m)) {
    MonofasicoProprio(g, m);
    DEC(qBCMonoReten);
    DEC(adRemICMSReten);
    DEC(vICMSMonoReten);
    DEC(pRedAdRem);
    m.motRedAdRem = g.motRedAdRem();
  }
  if (const IXMLICMS53 g = Icms.ICMS53(); CodigoICMS(g, m)) {
    MonofasicoProprio(g, m);
    DEC(vICMSMonoOp);
    DEC(pDif);
    DEC(vICMSMonoDif);
    DEC(qBCMonoDif);
    DEC(adRemICMSDif);
  }
  if (const IXMLICMS61 g = Icms.ICMS61(); CodigoICMS(g, m)) {
    DEC(qBCMonoRet);
    DEC(adRemICMSRet);
    DEC(vICMSMonoRet);
  }
  if (const IXMLICMSST g = Icms.ICMSST(); CodigoICMS(g, m)) {
    m.RepasseLido = true;
    DEC(vBCSTRet);
    DEC(pST);
    m.SemPSTLido = !Preenchido(g.pST());
    DEC(vICMSSubstituto);
    m.SemSubstitutoLido = !Preenchido(g.vICMSSubstituto());
    DEC(vICMSSTRet);
    // The writer takes the retained fund from the item's own FCP.
    m.vBCFCP = LeDecimal(g.vBCFCPSTRet());
    m.pFCP = LeDecimal(g.pFCPSTRet());
    m.vFCP = LeDecimal(g.vFCPSTRet());
    DEC(vBCSTDest);
    DEC(vICMSSTDest);
    Efetivo(g, m);
  }
}

// The destination state's share of an item (ICMSUFDest), which the writer writes back from the
// model; without that group, the destination values of a passed-on ST (ICMSST) as well, where
// the invoices built here keep them (the writer takes the ICMSST's own ones first).
void LeICMSUFDest(const IXMLImposto &Imposto, TImposto &i) {
  TICMSUFDest &m = i.ICMSUFDest;
  const IXMLICMSUFDest g = Imposto.ICMSUFDest();
  if (Preenchido(g.vBCUFDest()) || Preenchido(g.pICMSUFDest()) || Preenchido(g.vICMSUFDest()) ||
      Preenchido(g.vFCPUFDest())) {
    DEC(vBCUFDest);
    DEC(vBCFCPUFDest);
    DEC(pFCPUFDest);
    DEC(pICMSUFDest);
    DEC(pICMSInter);
    DEC(pICMSInterPart);
    DEC(vFCPUFDest);
    DEC(vICMSUFDest);
    DEC(vICMSUFRemet);
  } else {
    m.vBCUFDest = i.ICMS.vBCSTDest;
    m.vICMSUFDest = i.ICMS.vICMSSTDest;
  }
}

// II, the shared taxes and the returned tax.
void LeTributos(const IXMLDet &Det, TProduto &Produto) {
  const IXMLImposto imposto = Det.imposto();
  TImposto &i = Produto.Imposto;
  LeIPIPisCofinsISSQN(imposto, i);
  LeTributosEscritos(imposto, i);
  LeICMSUFDest(imposto, i);
  LeImpostoDevolvido(Det, Produto);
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

// The subgroups of IBSCBS beside the ordinary computation, each kept as read with a mark that
// it was read, so that the writer gives it back; a group is present when a required element of
// it has a value.
void LeSubgruposReforma(const IXMLTTribNFe &g, TReformaLida &m) {
  const IXMLTMonofasia mono = g.gIBSCBSMono();
  TMonofasiaLida &mo = m.Monofasia;
  const IXMLGMonoPadrao pad = mono.gMonoPadrao();
  mo.Padrao = Preenchido(pad.qBCMono()) || Preenchido(pad.vIBSMono()) || Preenchido(pad.vCBSMono());
  if (mo.Padrao) {
    mo.qBCMono = LeDecimal(pad.qBCMono());
    mo.adRemIBS = LeDecimal(pad.adRemIBS());
    mo.adRemCBS = LeDecimal(pad.adRemCBS());
    mo.vIBSMono = LeDecimal(pad.vIBSMono());
    mo.vCBSMono = LeDecimal(pad.vCBSMono());
  }
  const IXMLGMonoReten reten = mono.gMonoReten();
  mo.Reten = Preenchido(reten.qBCMonoReten()) || Preenchido(reten.vIBSMonoReten()) ||
             Preenchido(reten.vCBSMonoReten());
  if (mo.Reten) {
    mo.qBCMonoReten = LeDecimal(reten.qBCMonoReten());
    mo.adRemIBSReten = LeDecimal(reten.adRemIBSReten());
    mo.vIBSMonoReten = LeDecimal(reten.vIBSMonoReten());
    mo.adRemCBSReten = LeDecimal(reten.adRemCBSReten());
    mo.vCBSMonoReten = LeDecimal(reten.vCBSMonoReten());
  }
  const IXMLGMonoRet ret = mono.gMonoRet();
  mo.Ret = Preenchido(ret.qBCMonoRet()) || Preenchido(ret.vIBSMonoRet()) || Preenchido(ret.vCBSMonoRet());
  if (mo.Ret) {
    mo.qBCMonoRet = LeDecimal(ret.qBCMonoRet());
    mo.adRemIBSRet = LeDecimal(ret.adRemIBSRet());
    mo.vIBSMonoRet = LeDecimal(ret.vIBSMonoRet());
    mo.adRemCBSRet = LeDecimal(ret.adRemCBSRet());
    mo.vCBSMonoRet = LeDecimal(ret.vCBSMonoRet());
  }
  const IXMLGMonoDif dif = mono.gMonoDif();
  mo.Dif = Preenchido(dif.pDifIBS()) || Preenchido(dif.vIBSMonoDif()) || Preenchido(dif.pDifCBS()) ||
           Preenchido(dif.vCBSMonoDif());
  if (mo.Dif) {
    mo.pDifIBS = LeDecimal(dif.pDifIBS());
    mo.vIBSMonoDif = LeDecimal(dif.vIBSMonoDif());
    mo.pDifCBS = LeDecimal(dif.pDifCBS());
    mo.vCBSMonoDif = LeDecimal(dif.vCBSMonoDif());
  }
  mo.Lido = mo.Padrao || mo.Reten || mo.Ret || mo.Dif || Preenchido(mono.vTotIBSMonoItem()) ||
            Preenchido(mono.vTotCBSMonoItem());
  if (mo.Lido) {
    mo.vTotIBSMonoItem = LeDecimal(mono.vTotIBSMonoItem());
    mo.vTotCBSMonoItem = LeDecimal(mono.vTotCBSMonoItem());
  }

  const IXMLTCredPresOper cp = g.gCredPresOper();
  TCredPresOperLida &c = m.CredPresOper;
  const auto credPres = [](const IXMLTCredPres &x, TCredPresLido &l) {
    l.CondSus = Preenchido(x.vCredPresCondSus());
    l.Lido = Preenchido(x.pCredPres()) || Preenchido(x.vCredPres()) || l.CondSus;
    if (!l.Lido) return;
    l.pCredPres = LeDecimal(x.pCredPres());
    l.vCredPres = LeDecimal(l.CondSus ? x.vCredPresCondSus() : x.vCredPres());
  };
  credPres(cp.gIBSCredPres(), c.IBS);
  credPres(cp.gCBSCredPres(), c.CBS);
  c.Lido = Preenchido(cp.vBCCredPres()) || Preenchido(cp.cCredPres()) || c.IBS.Lido || c.CBS.Lido;
  if (c.Lido) {
    c.vBCCredPres = LeDecimal(cp.vBCCredPres());
    c.cCredPres = runtime::Trim(cp.cCredPres());
  }

  const IXMLTTransfCred tc = g.gTransfCred();
  m.TransfCred.Lido = Preenchido(tc.vIBS()) || Preenchido(tc.vCBS());
  if (m.TransfCred.Lido) {
    m.TransfCred.vIBS = LeDecimal(tc.vIBS());
    m.TransfCred.vCBS = LeDecimal(tc.vCBS());
  }

  const IXMLTEstornoCred ec = g.gEstornoCred();
  m.EstornoCred.Lido = Preenchido(ec.vIBSEstCred()) || Preenchido(ec.vCBSEstCred());
  if (m.EstornoCred.Lido) {
    m.EstornoCred.vIBSEstCred = LeDecimal(ec.vIBSEstCred());
    m.EstornoCred.vCBSEstCred = LeDecimal(ec.vCBSEstCred());
  }

  const IXMLTAjusteCompet aj = g.gAjusteCompet();
  m.AjusteCompet.Lido = Preenchido(aj.competApur()) || Preenchido(aj.vIBS()) || Preenchido(aj.vCBS());
  if (m.AjusteCompet.Lido) {
    m.AjusteCompet.competApur = runtime::Trim(aj.competApur());
    m.AjusteCompet.vIBS = LeDecimal(aj.vIBS());
    m.AjusteCompet.vCBS = LeDecimal(aj.vCBS());
  }

  const IXMLTCredPresIBSZFM zfm = g.gCredPresIBSZFM();
  TCredPresIBSZFMLido &z = m.CredPresIBSZFM;
  z.Lido = Preenchido(zfm.competApur()) || Preenchido(zfm.tpCredPresIBSZFM()) || Preenchido(zfm.vCredPresIBSZFM());
  if (z.Lido) {
    z.competApur = runtime::Trim(zfm.competApur());
    z.tpCredPresIBSZFM = runtime::Trim(zfm.tpCredPresIBSZFM());
    z.vCredPresIBSZFM = LeDecimal(zfm.vCredPresIBSZFM());
  }
}

void LeReforma(const IXMLImposto &Imposto, TProduto &Produto) {
  TImposto &i = Produto.Imposto;
  const IXMLTIS is = Imposto.IS();
  // The base, rate and amount are one optional run: an IS of its codes alone goes back so.
  i.Lida.ISSemValores = Preenchido(is.CSTIS()) && !Preenchido(is.vBCIS()) &&
                        !Preenchido(is.pIS()) && !Preenchido(is.vIS());
  if (!is.cClassTribIS().isEmpty()) {
    i.ISel.CSTIS = is.CSTIS();
    i.ISel.CClassTribIS = is.cClassTribIS();
    i.ISel.vBCIS = LeDecimal(is.vBCIS());
    i.ISel.pIS = LeDecimal(is.pIS());
    i.ISel.pISEspec = LeDecimal(is.pISEspec());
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
  // The tax returned of each part, kept apart with a mark that it was read.
  TDevTribLida &dev = i.Lida.DevTrib;
  const auto devolvido = [](const IXMLTDevTrib &d, bool &lido, double &valor) {
    lido = Preenchido(d.vDevTrib());
    valor = lido ? LeDecimal(d.vDevTrib()) : 0;
  };
  devolvido(uf.gDevTrib(), dev.IBSUF, dev.vDevTribIBSUF);
  devolvido(mun.gDevTrib(), dev.IBSMun, dev.vDevTribIBSMun);
  devolvido(cbs.gDevTrib(), dev.CBS, dev.vDevTribCBS);
  // Deferral and reduction each where it stood: the layout lets every part carry its own or none.
  TDifRedLida &dr = i.Lida.DifRed;
  dr.Lido = true;
  const auto temDif = [](const IXMLTDif &d) {
    return Preenchido(d.pDif()) || Preenchido(d.vDif());
  };
  const auto temRed = [](const IXMLTRed &r) {
    return Preenchido(r.pRedAliq()) || Preenchido(r.pAliqEfet());
  };
  dr.DifIBSUF = temDif(uf.gDif());
  dr.DifIBSMun = temDif(mun.gDif());
  dr.DifCBS = temDif(cbs.gDif());
  dr.RedIBSUF = temRed(uf.gRed());
  dr.RedIBSMun = temRed(mun.gRed());
  dr.RedCBS = temRed(cbs.gRed());
  LeSubgruposReforma(ibscbs, i.Lida);
}

#undef DEC

}  // namespace

std::unique_ptr<TProduto> TLeitorNFe400::LeItem(const IXMLDet &det) {
  const IXMLProd prod = det.prod();
  if (!Preenchido(prod.cProd())) return nullptr;
  // Until it is appended the product is ours: a failure below drops it.
  auto produto = std::make_unique<TProduto>();
  produto->Imposto.Lida.ItemLido = true;
  LeMercadoria(prod, *produto);
  // Every gCred: the first in the product's own fields, the others after it.
  for (int i = 0, total = prod.gCred().Count(); i < total; ++i) {
    const IXMLGCred cred = prod.gCred().Items(i);
    const TCredPresumido c{cred.cCredPresumido(), LeDecimal(cred.pCredPresumido()),
                           LeDecimal(cred.vCredPresumido())};
    if (i == 0) {
      produto->CCredPresumido = c.cCredPresumido;
      produto->PCredPresumido = c.pCredPresumido;
      produto->VCredPresumido = c.vCredPresumido;
    } else {
      produto->OutrosCred.push_back(c);
    }
  }
  LeICMS(det.imposto().ICMS(), *produto);
  LeTributos(det, *produto);
  // An infAdProd or vItem that holds elements costs only itself, not the item.
  LeInfAdProd(det, *produto);
  try {
    produto->vItem = LeDecimal(det.vItem());
  } catch (const runtime::Exception &) {
    produto->vItem = 0;
  }
  LeReforma(det.imposto(), *produto);
  const IXMLObsItem obs = det.obsItem();
  produto->ObsItem = {obs.obsCont().xCampo(), obs.obsCont().xTexto(), obs.obsFisco().xCampo(),
                      obs.obsFisco().xTexto()};
  if (const IXMLDFeReferenciado ref = det.DFeReferenciado(); Preenchido(ref.chaveAcesso())) {
    produto->DFeReferenciado.ChaveAcesso = ref.chaveAcesso();
    produto->DFeReferenciado.NItem = LeInteiro(ref.nItem());
    produto->DFeReferenciado.Lido = true;
  }
  return produto;
}

void TLeitorNFe400::LeDet() {
  const IXMLDetList dets = InfNFe().det();
  for (int n = 0, total = dets.Count(); n < total; ++n) {
    const IXMLDet det = dets.Items(n);
    // Each item's elements are freed as soon as it is read (nothing after reads them).
    const auto lido = qScopeGuard([&det] { det.OwnerDocument()->FreeContent(det.Element()); });
    if (auto produto = LeItem(det)) Nota.Produtos.push_back(std::move(produto));
  }
}

namespace {

const char *Href(const xmlNode *No) { return No->ns ? reinterpret_cast<const char *>(No->ns->href) : ""; }

// As the bindings find a child: by local name, in the holder's namespace (any, when it has none),
// namespaces compared without case.
bool Casa(const xmlNode *No, const char *Nome, const char *Ns) {
  return No->type == XML_ELEMENT_NODE && xmlStrEqual(No->name, BAD_CAST Nome) &&
         (!*Ns || xmlStrcasecmp(BAD_CAST Href(No), BAD_CAST Ns) == 0);
}

// No is the first child of its parent the bindings find by Nome.
bool Primeiro(const xmlNode *No, const char *Nome) {
  const char *ns = Href(No->parent);
  for (const xmlNode *c = No->parent->children; c; c = c->next)
    if (Casa(c, Nome, ns)) return c == No;
  return false;
}

bool Versao(const xmlNode *No, const char *Versao) {
  xmlChar *v = xmlGetProp(No, BAD_CAST "versao");
  const bool ok = v && xmlStrEqual(v, BAD_CAST Versao);
  xmlFree(v);
  return ok;
}

// The infNFe whose dets TLeitorNFe400::LeDet reads, when the document is read where it stands.
bool InfNFeDaNota(const xmlNode *Inf) {
  const xmlNode *nfe = Inf->parent;
  if (!xmlStrEqual(Inf->name, BAD_CAST "infNFe") || !nfe || nfe->type != XML_ELEMENT_NODE ||
      !Casa(Inf, "infNFe", Href(nfe)) || !Primeiro(Inf, "infNFe") || !Versao(Inf, "4.00"))
    return false;
  const xmlNode *acima = nfe->parent;
  if (!acima) return false;
  if (acima->type == XML_DOCUMENT_NODE)
    return xmlStrEqual(nfe->name, BAD_CAST "NFe") && xmlStrEqual(BAD_CAST Href(nfe), BAD_CAST kNamespace);
  return acima->type == XML_ELEMENT_NODE && acima->parent && acima->parent->type == XML_DOCUMENT_NODE &&
         xmlStrEqual(acima->name, BAD_CAST "nfeProc") && xmlStrEqual(BAD_CAST Href(acima), BAD_CAST kNamespace) &&
         Versao(acima, "4.00") && Casa(nfe, "NFe", Href(acima)) && Primeiro(nfe, "NFe");
}

struct TCarga {
  TItensLidos &Itens;
  fiscal::xml::DocumentPtr Leitura;  // gives the handles their reading rules; the nodes are the parser's
  const xmlNode *Inf = nullptr;      // the last parent of a det looked at
  bool DaNota = false;               // whether it is the invoice's infNFe
};

void AoFechar(xmlNode *No, void *Contexto) {
  auto &c = *static_cast<TCarga *>(Contexto);
  if (c.Itens.Falhou || !xmlStrEqual(No->name, BAD_CAST "det")) return;
  const xmlNode *inf = No->parent;
  if (!inf || inf->type != XML_ELEMENT_NODE) return;
  if (inf != c.Inf) {
    c.Inf = inf;
    c.DaNota = InfNFeDaNota(inf);
  }
  // An item of the det list: its namespace is the holder's.
  if (!c.DaNota || xmlStrcasecmp(BAD_CAST Href(No), BAD_CAST Href(inf)) != 0) return;
  try {
    if (auto produto = TLeitorNFe400::LeItem(IXMLDet(c.Leitura, No))) c.Itens.Produtos.push_back(std::move(produto));
  } catch (...) {
    c.Itens.Falhou = true;  // read again from the whole tree, where it fails as it always has
    return;
  }
  c.Itens.Lidos = true;
  xmlUnlinkNode(No);
  xmlFreeNode(No);
}

}  // namespace

fiscal::xml::DocumentPtr CarregaLendoItens(const QString &Texto, TItensLidos &Itens) {
  TCarga carga{Itens, fiscal::xml::Document::New()};
  carga.Leitura->AbsentReadsEmpty = true;
  return fiscal::xml::LoadXMLTextToRead(Texto, AoFechar, &carga);
}

}  // namespace uNFeSerializer

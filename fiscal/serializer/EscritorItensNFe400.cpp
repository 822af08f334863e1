// The item writer of the layout 4.00 writer: one det per item with its product group, the
// classic taxes (ISSQN or ICMS, IPI, II, PIS, COFINS, ICMSUFDest, impostoDevol) and the groups of
// the tax reform.
//
// The binding appends elements in the order they are first asked for, so each group is reached
// in the order of the published schema: for a service item IPI is decided and written before
// ISSQN, and ISSQN is written once, complete.
#include <QRegularExpression>

#include "common/zynutils/TextoXML.h"
#include "fiscal/serializer/EscritorNFe400.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"

namespace uNFeSerializer::escritor400 {

namespace {

// ANP products whose ICMS withheld earlier (CST 60) goes in ICMSST: fuels with the tax passed on
// between states.
const QString kCombustiveis = QStringLiteral(
    ",210203001,320101001,320101002,320102002,320102001,320102003,320102005,320201001,320103001,"
    "220102001,320301001,320103002,820101032,820101026,820101027,820101004,820101005,820101022,"
    "820101031,820101030,820101014,820101006,820101016,820101015,820101025,820101017,820101018,"
    "820101019,820101020,820101021,420105001,420101005,420101004,420102005,420102004,420104001,"
    "820101033,820101034,420106001,820101011,820101003,820101013,820101012,420106002,830101001,"
    "420301004,420202001,420301001,420301002,410103001,410101001,410102001,430101004,510101001,"
    "510101002,510102001,510102002,510201001,510201003,510301003,510103001,510301001,");

// PIS and COFINS CSTs of the groups for other operations.
const QString kCSTOutras =
    QStringLiteral("49,50,51,52,53,54,55,56,60,61,62,63,64,65,66,67,70,71,72,73,74,75,98,99");

QString CodigoModBCST(TModDetBaseCalculoICMSST m) { return Int(static_cast<int>(m)); }

// A code held as text, written through a number ("0" gives "000"; not a number gives 0).
QString CodigoNumerico(const QString &Texto, const char *Padrao) {
  return Num(Padrao, runtime::StrToFloatDef(Texto, 0, FormatoXML()));
}

// The IPI table exception, two or three digits kept as written: "001" and "01" are different
// exceptions. A single digit, as a caller may type it, is padded to two; anything else, blank
// included, is a conversion error that stops the document (written through a number, "001" lost
// a digit and "-1" went out as "-01").
QString ExcecaoTIPI(const QString &Texto) {
  static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,3}$"));
  const QString codigo = runtime::Trim(Texto);
  if (!digitos.match(codigo).hasMatch())
    throw runtime::EConvertError(
        QStringLiteral("EXTIPI [%1] inválido: a exceção da TIPI tem 2 ou 3 dígitos").arg(Texto));
  return codigo.size() == 1 ? u'0' + codigo : codigo;
}

bool EhCombustivelListado(const QString &cProdANP) {
  const QString codigo = cProdANP.trimmed();
  return !codigo.isEmpty() && kCombustiveis.contains(u',' + codigo + u',');
}

// The destination state's ST of a passed-on ICMSST: the item's own values, as read from a
// document; without them, the destination share (ICMSUFDest), where the invoices built here
// put them. An item carrying both groups kept only the share, written twice.
struct DestinoST {
  double vBC;
  double vICMS;
};
DestinoST DestinoDaST(const TImposto &t) {
  if (Difere(t.ICMS.vBCSTDest) || Difere(t.ICMS.vICMSSTDest)) return {t.ICMS.vBCSTDest, t.ICMS.vICMSSTDest};
  return {t.ICMSUFDest.vBCUFDest, t.ICMSUFDest.vICMSUFDest};
}

// The element runs the ICMS groups share (a group type has the members the run writes).
// The fund goes when there is one and the FCP test holds, or as a document read had it.
bool HaFCP(const TIcms &c, bool fcp) { return (c.vFCP > 0 && fcp) || c.FCPLido; }
// The runs a document read left out stay out unless the model has since been given values for
// them: a caller that fills in the ST of an item read without it gets it written.
bool EscreveOperacao(const TIcms &c) { return !c.SemOperacaoLida || Difere(c.vBC) || Difere(c.vICMS); }
bool EscreveST(const TIcms &c) { return !c.SemSTLida || Difere(c.vBCST) || Difere(c.vICMSST); }
bool EscreveRetido(const TIcms &c) { return !c.SemRetidoLido || Difere(c.vBCSTRet) || Difere(c.vICMSSTRet); }
bool EscreveSubstituto(const TIcms &c) { return !c.SemSubstitutoLido || Difere(c.vICMSSubstituto); }
bool EscreveCredito(const TIcms &c) { return !c.SemCreditoLido || Difere(c.vCredICMSSN); }
template <class G>
void RunFCP(const G &g, const TIcms &c, bool fcp) {
  if (HaFCP(c, fcp)) {
    g.SetvBCFCP(V2(c.vBCFCP));
    g.SetpFCP(Taxa(c.pFCP));
    g.SetvFCP(V2(c.vFCP));
  }
}
template <class G>
void RunST(const G &g, const TIcms &c) {
  g.SetmodBCST(CodigoModBCST(c.modBCST));
  escritor400::MVAEReducaoST(g, c);
  g.SetvBCST(V2(c.vBCST));
  g.SetpICMSST(Taxa(c.pICMSST));
  g.SetvICMSST(V2(c.vICMSST));
}
template <class G>
void RunFCPST(const G &g, const TIcms &c) {
  if (c.vFCPST > 0) {
    g.SetvBCFCPST(V2(c.vBCFCPST));
    g.SetpFCPST(Taxa(c.pFCPST));
    g.SetvFCPST(V2(c.vFCPST));
  }
}
template <class G>
void RunDesoneracaoComDeducao(const G &g, const TIcms &c) {
  if (RunDesoneracao(g, c) && !c.indDeduzDeson.isEmpty()) g.SetindDeduzDeson(c.indDeduzDeson);
}
// A quantity of the single-phase groups, which takes up to four decimals.
bool HaQuantidade(double q) { return V4(std::fabs(q)) != QLatin1String("0.0000"); }

// The own single-phase tax of ICMS02 and ICMS15: the quantity when given, the ad rem rate and
// the value, both required.
template <class G>
void MonofasicoProprio(const G &g, const TIcms &c) {
  if (HaQuantidade(c.qBCMono)) g.SetqBCMono(V4(c.qBCMono));
  g.SetadRemICMS(V4(c.adRemICMS));
  g.SetvICMSMono(V2(c.vICMSMono));
}

// ICMS53: every element is optional. The deferral pair goes together, and the tax due goes
// beside the operation's tax even when deferral leaves it at zero.
void MonofasicoDiferido(const IXMLICMS53 &g, const TIcms &c) {
  if (HaQuantidade(c.qBCMono)) g.SetqBCMono(V4(c.qBCMono));
  if (Difere(c.adRemICMS)) g.SetadRemICMS(V4(c.adRemICMS));
  if (Difere(c.vICMSMonoOp)) g.SetvICMSMonoOp(V2(c.vICMSMonoOp));
  if (Difere(c.pDif) || Difere(c.vICMSMonoDif)) {
    g.SetpDif(V4(c.pDif));
    g.SetvICMSMonoDif(V2(c.vICMSMonoDif));
  }
  if (Difere(c.vICMSMono) || Difere(c.vICMSMonoOp)) g.SetvICMSMono(V2(c.vICMSMono));
  if (HaQuantidade(c.qBCMonoDif)) g.SetqBCMonoDif(V4(c.qBCMonoDif));
  if (Difere(c.adRemICMSDif)) g.SetadRemICMSDif(V4(c.adRemICMSDif));
}

template <class G>
void Efetivo(const G &g, const TIcms &c) {
  g.SetpRedBCEfet(Taxa(c.pRedBCEfet));
  g.SetvBCEfet(V2(c.vBCEfet));
  g.SetpICMSEfet(Taxa(c.pICMSEfet));
  g.SetvICMSEfet(V2(c.vICMSEfet));
}

// The item's obsItem, each entry when it has a name.
void ObservacoesDoItem(const IXMLDet &det, const TObsItem &o) {
  if (o.ContCampo.isEmpty() && o.FiscoCampo.isEmpty()) return;
  const IXMLObsItem obs = det.obsItem();
  if (!o.ContCampo.isEmpty()) {
    const IXMLObsCont c = obs.obsCont();
    c.SetxCampo(o.ContCampo);
    c.SetxTexto(o.ContTexto);
  }
  if (!o.FiscoCampo.isEmpty()) {
    const IXMLObsFisco f = obs.obsFisco();
    f.SetxCampo(o.FiscoCampo);
    f.SetxTexto(o.FiscoTexto);
  }
}

// The relief of the ST of ICMS10, ICMS70 and ICMS90, where the model gives its reason.
template <class G>
void RunDesoneracaoST(const G &g, const TIcms &c) {
  if (c.motDesICMSST.isEmpty()) return;
  g.SetvICMSSTDeson(V2(c.vICMSSTDeson));
  g.SetmotDesICMSST(c.motDesICMSST);
}

}  // namespace

void Escritor::GeraItens() {
  // Each det is written as soon as it is built, while its nodes are in the cache, and its nodes
  // are freed for the next one's: the dump of the document at the end (Executa) puts the texts in
  // their places. Nothing after the items reads a det back (the totals come from the model); a
  // det that needs a declaration from outside the NFe is left in the tree for that dump.
  const fiscal::xml::Node nfe = proc.NFe();
  for (size_t i = 0; i < n.Produtos.size(); ++i) {
    IXMLDet det = inf.det().Add();
    det.SetnItem(Int(static_cast<int>(i) + 1));
    if (servicos.Item)
      servicos.Item(det, static_cast<int>(i));
    else
      GeraItem(det, *n.Produtos[i], static_cast<int>(i));
    if (servicos.ItemPorItem) det.TakeXMLAhead(nfe);
  }
}

void Escritor::GeraItem(const IXMLDet &det, const TProduto &p, int i) {
  GeraProduto(det.prod(), p);
  erro += ErrosDI(p, i, false);
  if (!(n.GeraTagsReforma && n.Modalidade == u"F")) {
    IXMLImposto imp = det.imposto();
    // The approximate total of taxes, when the item has one (a document read keeps its issuer's).
    if (EmCentavos(p.Imposto.vTotTrib)) imp.SetvTotTrib(V2(p.Imposto.vTotTrib));
    const TISSQN &iss = p.Imposto.ISSQN;
    const bool servico = Difere(iss.vBC) || Difere(iss.vISSQN) || !iss.cListServ.isEmpty() || !iss.cSitTrib.isEmpty();
    if (servico) {
      // The schema's service sequence is IPI then ISSQN, and has no II.
      GeraIPI(imp, p);
      GeraISSQN(imp, p);
    } else {
      // A credit or debit note of the reform goes without the item's ICMS, PIS and COFINS; one
      // read gives back those its items carried.
      const TImposto &t = p.Imposto;
      const bool icms = geraImpostosItem || (t.Lida.ItemLido && !runtime::Trim(t.ICMS.CST()).isEmpty());
      if (icms) {
        if (n.Emitente.CRT == u"3")
          GeraICMSNormal(imp, p, i);
        else
          GeraICMSSimples(imp, p, i);
      }
      // The IPI and the II of goods stand after the ICMS, which the layout requires beside them:
      // a note built without the ICMS goes without them too, as an invoice of the reform's
      // modality F goes without the whole block (written, the document was one the schema
      // refuses). An item read keeps what it carried.
      if (icms || t.Lida.ItemLido) {
        GeraIPI(imp, p);
        GeraII(imp, p);
      }
    }
    if (geraImpostosItem || (p.Imposto.Lida.ItemLido &&
                             (!p.Imposto.Pis.CST.isEmpty() || !p.Imposto.Cofins.CST.isEmpty()))) {
      GeraPISCOFINS(imp, p);
      GeraICMSUFDest(imp, p);
    }
    escritor400::ImpostoDevolvido(det, p);
  }
  if (n.GeraTagsReforma) GeraReforma(det.imposto(), p);
  if (!p.infAdProd().trimmed().isEmpty()) det.SetinfAdProd(TTX(p.infAdProd(), QStringLiteral(",.%")));
  ObservacoesDoItem(det, p.ObsItem);
  if ((n.GeraTagsReforma || p.Imposto.Lida.ItemLido) && p.vItem > 0) det.SetvItem(V2(p.vItem));
  // With the reform's groups, or as a document read had it.
  if ((n.GeraTagsReforma || p.DFeReferenciado.Lido) && !p.DFeReferenciado.ChaveAcesso.isEmpty()) {
    IXMLDFeReferenciado ref = det.DFeReferenciado();
    ref.SetchaveAcesso(p.DFeReferenciado.ChaveAcesso);
    if (p.DFeReferenciado.NItem > 0) ref.SetnItem(Int(p.DFeReferenciado.NItem));
  }
}

void Escritor::GeraProduto(const IXMLProd &prod, const TProduto &p) {
  prod.SetcProd(p.cProd());
  prod.SetcEAN(p.cEAN.isEmpty() ? QStringLiteral("-") : p.cEAN);
  // Trimmed by the blank rule (every character up to U+0020): QString::trimmed keeps the GS that
  // leads a GS1 barcode, and that byte makes the document text no XML at all.
  if (n.GeraCBarra && !runtime::Trim(p.cBarra).isEmpty()) prod.SetcBarra(runtime::Trim(p.cBarra));
  prod.SetxProd(p.xProd());
  prod.SetNCM(p.NCM());
  Nomenclaturas(prod, p);
  if (!p.CEST.isEmpty()) {
    prod.SetCEST(p.CEST);
    if (p.EscalaComoLida) {
      if (!p.indEscalaLido.isEmpty()) prod.SetindEscala(p.indEscalaLido);
      if (!p.CNPJFab.isEmpty()) prod.SetCNPJFab(p.CNPJFab);
    } else {
      prod.SetindEscala(p.IndicadorEscala ? QStringLiteral("S") : QStringLiteral("N"));
      if (!p.IndicadorEscala && !p.CNPJFab.isEmpty()) prod.SetCNPJFab(p.CNPJFab);
    }
  }
  if (!p.CodBeneficioFiscal.isEmpty()) prod.SetcBenef(p.CodBeneficioFiscal);
  if (!p.CCredPresumido.isEmpty()) {
    IXMLGCred cred = prod.gCred().Add();
    cred.SetcCredPresumido(p.CCredPresumido);
    cred.SetpCredPresumido(Taxa(p.PCredPresumido));
    cred.SetvCredPresumido(V2(p.VCredPresumido));
    for (const TCredPresumido &c : p.OutrosCred) {
      IXMLGCred outro = prod.gCred().Add();
      outro.SetcCredPresumido(c.cCredPresumido);
      outro.SetpCredPresumido(Taxa(c.pCredPresumido));
      outro.SetvCredPresumido(V2(c.vCredPresumido));
    }
  }
  if (!runtime::Trim(p.tpCredPresIBSZFM).isEmpty()) prod.SettpCredPresIBSZFM(runtime::Trim(p.tpCredPresIBSZFM));
  if (!p.EXTIPI.isEmpty()) prod.SetEXTIPI(ExcecaoTIPI(p.EXTIPI));
  prod.SetCFOP(p.CFOP);
  prod.SetuCom(p.uCom);
  prod.SetqCom(V4(p.qCom));
  prod.SetvUnCom(Unitario(p.vUnCom, p.vUnComLido, "0.0000000000"));
  prod.SetvProd(V2(p.vProd));
  prod.SetcEANTrib(p.cEANTrib.isEmpty() ? QStringLiteral("-") : p.cEANTrib);
  if (n.GeraCBarra && !runtime::Trim(p.cBarraTrib).isEmpty()) prod.SetcBarraTrib(runtime::Trim(p.cBarraTrib));
  prod.SetuTrib(servicos.UnidadeExportacao(p.CFOP, p.NCM(), p.uTrib));
  prod.SetqTrib(V4(p.qTrib));
  prod.SetvUnTrib(Unitario(p.vUnTrib, p.vUnTribLido, "0.0000000000"));
  if (EmCentavos(p.vFrete)) prod.SetvFrete(V2(p.vFrete));
  if (EmCentavos(p.vSeg)) prod.SetvSeg(V2(p.vSeg));
  if (EmCentavos(p.vDesc)) prod.SetvDesc(V2(p.vDesc));
  if (EmCentavos(p.vOutro)) prod.SetvOutro(V2(p.vOutro));
  prod.SetindTot(Int(p.indTot));
  if (p.indBemMovelUsado == u"1") prod.SetindBemMovelUsado(p.indBemMovelUsado);

  // emit's CNPJ as written; an issuer under a CPF has none to read (reading would make one).
  DeclaracoesImportacao(prod, p, EmitentePorCPF() ? n.Emitente.CNPJ() : inf.emit().CNPJ(),
                       inf.emit().enderEmit().UF());
  DetalhesDeExportacao(prod, p);
  if (!p.xPed().isEmpty()) prod.SetxPed(p.xPed());
  if (!runtime::Trim(p.nItemPed).isEmpty()) prod.SetnItemPed(p.nItemPed);
  if (!p.nFCI.isEmpty()) prod.SetnFCI(p.nFCI);

  LotesEEmbalagem(prod, p);
  if (!p.veicProd.chassi.isEmpty()) Veiculo(prod.veicProd(), p.veicProd);
  MedicamentoEArmas(prod, p);
  if (!p.cProdANP.isEmpty()) {
    IXMLComb comb = prod.comb();
    comb.SetcProdANP(p.cProdANP);
    comb.SetdescANP(p.descANP);
    Combustivel(comb, p.Combustivel, p.CFOP.startsWith(u'5') ? n.Emitente.enderEmit.UF() : UFDest());
  }
  if (!runtime::Trim(p.nRECOPI).isEmpty()) prod.SetnRECOPI(runtime::Trim(p.nRECOPI));
}

bool Escritor::DeveGerarFCP() const {
  // An interstate sale to a final consumer outside ICMS pays the fund to the destination state.
  return !(inf.ide().idDest() == u"2" && inf.ide().indFinal() == u"1" && IndIEDestEscrito() == u"9");
}

void Escritor::SemGrupoICMS(int i, const QString &CST) { erro += ErroSemGrupoICMS(i, CST); }

void Escritor::GeraISSQN(const IXMLImposto &imp, const TProduto &p) {
  const TISSQN &s = p.Imposto.ISSQN;
  IXMLISSQN iss = imp.ISSQN();
  iss.SetvBC(V2(s.vBC));
  iss.SetvAliq(Taxa(s.vAliq));
  iss.SetvISSQN(V2(s.vISSQN));
  iss.SetcMunFG(Num("0000000", s.cMunFG));
  iss.SetcListServ(s.cListServ);
  if ((Difere(s.vBC) || Difere(s.vISSQN)) && EmCentavos(s.vDeducao)) iss.SetvDeducao(V2(s.vDeducao));
  RetencoesEDescontosISS(iss, s);
  IndicadoresISS(iss, s, n.Emitente.CRT);
}

void Escritor::GeraICMSNormal(const IXMLImposto &imp, const TProduto &p, int i) {
  // ICMS is reached only once a group is chosen: a CST without one leaves no empty ICMS.
  const auto icms = [&imp] { return imp.ICMS(); };
  const TIcms &c = p.Imposto.ICMS;
  const QString cst = c.CST();
  const bool fcp = DeveGerarFCP();
  // ICMSST is the ST withheld earlier passed on to the state of destination, for a listed fuel:
  // under CST 60 one sold to another state or carrying the destination's values (sold inside the
  // state it is a plain ICMS60, as the schema describes the group: a fuel's ICMS60 read from
  // another issuer came back as ICMSST); under CST 41 one carrying the withheld or the
  // destination's values, which ICMS40 has no place for (without them it is a plain ICMS40).
  // An item read in ICMSST goes back there whatever its product: written as ICMS60 or ICMS40 it
  // lost the values passed on.
  const DestinoST destino = DestinoDaST(p.Imposto);
  const bool comDestino = Difere(destino.vBC) || Difere(destino.vICMS);
  const bool repasse =
      ((cst == u"60" || cst == u"41") && c.RepasseLido) ||
      (EhCombustivelListado(p.cProdANP) &&
       ((cst == u"60" && (inf.ide().idDest() == u"2" || comDestino)) ||
        (cst == u"41" && (comDestino || Difere(c.vBCSTRet) || Difere(c.vICMSSTRet)))));
  if (cst == u"00") {
    IXMLICMS00 g = icms().ICMS00();
    Cabecalho(g, c);
    Operacao<false>(g, c);
    if (HaFCP(c, fcp)) {
      g.SetpFCP(Taxa(c.pFCP));
      g.SetvFCP(V2(c.vFCP));
    }
  } else if (cst == u"02") {
    IXMLICMS02 g = icms().ICMS02();
    Cabecalho(g, c);
    MonofasicoProprio(g, c);
  } else if (cst == u"15") {
    IXMLICMS15 g = icms().ICMS15();
    Cabecalho(g, c);
    MonofasicoProprio(g, c);
    if (HaQuantidade(c.qBCMonoReten)) g.SetqBCMonoReten(V4(c.qBCMonoReten));
    g.SetadRemICMSReten(V4(c.adRemICMSReten));
    g.SetvICMSMonoReten(V2(c.vICMSMonoReten));
    // The reduction of the ad rem rate and its reason stand or fall together.
    if (Difere(c.pRedAdRem) || !c.motRedAdRem.isEmpty()) {
      g.SetpRedAdRem(V2(c.pRedAdRem));
      g.SetmotRedAdRem(c.motRedAdRem);
    }
  } else if (cst == u"53") {
    IXMLICMS53 g = icms().ICMS53();
    Cabecalho(g, c);
    MonofasicoDiferido(g, c);
  } else if (cst == u"61") {
    IXMLICMS61 g = icms().ICMS61();
    Cabecalho(g, c);
    if (HaQuantidade(c.qBCMonoRet)) g.SetqBCMonoRet(V4(c.qBCMonoRet));
    g.SetadRemICMSRet(V4(c.adRemICMSRet));
    g.SetvICMSMonoRet(V2(c.vICMSMonoRet));
  } else if ((cst == u"10" || cst == u"90") && ((n.GeraICMSPART && !c.ForaDaPartilhaLido) || c.PartilhaLida)) {
    // The installation's switch puts the invoices built here in ICMSPart; an item read in
    // ICMS10 or ICMS90 goes back to its group (it has no share or state of its own to write).
    IXMLICMSPart g = icms().ICMSPart();
    Cabecalho(g, c);
    OperacaoReducaoOpcional(g, c);
    RunST(g, c);
    RunFCPST(g, c);
    if (c.PartilhaLida) {
      // The share and the state as the issuer declared them: the share is a rate of the law
      // (up to four decimals), not the ratio of the two bases.
      const QString v4 = V4(c.pBCOp);
      g.SetpBCOp(v4.endsWith(QLatin1String("00")) ? V2(c.pBCOp) : v4);
      g.SetUFST(c.UFST.isEmpty() ? UFDest() : c.UFST);
    } else {
      g.SetpBCOp(V2(c.vBC > 0 && c.vBCST > 0 ? c.vBC / c.vBCST * 100 : 0));
      g.SetUFST(UFDest());
    }
  } else if (cst == u"10") {
    IXMLICMS10 g = icms().ICMS10();
    Cabecalho(g, c);
    Operacao<false>(g, c);
    RunFCP(g, c, fcp);
    RunST(g, c);
    RunFCPST(g, c);
    RunDesoneracaoST(g, c);
  } else if (cst == u"20") {
    IXMLICMS20 g = icms().ICMS20();
    Cabecalho(g, c);
    Operacao<true>(g, c);
    RunFCP(g, c, fcp);
    // The group has the deduction flag as the others do; left out, a relief deducted from vNF
    // would read as not deducted.
    RunDesoneracaoComDeducao(g, c);
  } else if (cst == u"30") {
    IXMLICMS30 g = icms().ICMS30();
    Cabecalho(g, c);
    RunST(g, c);
    RunFCPST(g, c);
    RunDesoneracaoComDeducao(g, c);
  } else if (repasse) {
    IXMLICMSST g = icms().ICMSST();
    Cabecalho(g, c);
    g.SetvBCSTRet(V2(c.vBCSTRet));
    if (!c.SemPSTLido || Difere(c.pST)) g.SetpST(Taxa(c.pST));
    if ((c.vICMSSubstituto > 0 || c.vICMSEfet > 0) && EscreveSubstituto(c))
      g.SetvICMSSubstituto(V2(c.vICMSSubstituto > 0 ? c.vICMSSubstituto : c.vICMSEfet));
    g.SetvICMSSTRet(V2(c.vICMSSTRet));
    if (c.vFCP > 0 && fcp) {
      g.SetvBCFCPSTRet(V2(c.vBCFCP));
      g.SetpFCPSTRet(Taxa(c.pFCP));
      g.SetvFCPSTRet(V2(c.vFCP));
    }
    g.SetvBCSTDest(V2(destino.vBC));
    g.SetvICMSSTDest(V2(destino.vICMS));
    if ((c.vICMSEfet > 0 && n.Identificacao.indFinal == u"1") || c.EfetivoLido) Efetivo(g, c);
  } else if (cst == u"40" || cst == u"41" || cst == u"50") {
    IXMLICMS40 g = icms().ICMS40();
    Cabecalho(g, c);
    RunDesoneracaoComDeducao(g, c);
  } else if (cst == u"51") {
    IXMLICMS51 g = icms().ICMS51();
    Cabecalho(g, c);
    // A document read without the group's own tax (a deferral given by its code alone) gets
    // none; an invoice built here always has its modality, reduction and tax due.
    if (EscreveOperacao(c)) {
      // Nor the modality, reduction or tax due of one read with the rest of its own tax only.
      if (!c.SemModBCLido) g.SetmodBC(CodigoModBC(c.modBC));
      if (!c.SemPRedBCLido || Difere(c.pRedBC)) g.SetpRedBC(Taxa(c.pRedBC));
    }
    if (!p.CodBenefFiscalRBC.isEmpty()) g.SetcBenefRBC(p.CodBenefFiscalRBC);
    if (c.vBC > 0) g.SetvBC(V2(c.vBC));
    if (c.pICMS > 0) g.SetpICMS(Taxa(c.pICMS));
    if (c.vICMSOp > 0) g.SetvICMSOp(V2(c.vICMSOp));
    if (c.pDif > 0) g.SetpDif(Taxa(c.pDif));
    if (c.vICMSDif > 0) g.SetvICMSDif(V2(c.vICMSDif));
    if (EscreveOperacao(c) && (!c.SemVICMSLido || Difere(c.vICMS))) g.SetvICMS(V2(c.vICMS));
    // The fund and its deferral are two runs of the schema, each optional: a document read
    // gives back each as it had it (a fund of zero beside a deferred one, a deferral without
    // the effective fund); an invoice built here writes the deferral inside its fund.
    RunFCP(g, c, fcp);
    if ((c.vFCP > 0 && fcp && c.pFCPDif > 0) || c.FCPDiferidoLido) {
      g.SetpFCPDif(Taxa(c.pFCPDif));
      g.SetvFCPDif(V2(c.vFCPDif));
      if (!c.FCPDiferidoLido || c.FCPEfetivoLido) g.SetvFCPEfet(V2(c.vFCPEfet));
    }
  } else if (cst == u"60") {
    IXMLICMS60 g = icms().ICMS60();
    Cabecalho(g, c);
    const bool efetivo = c.vICMSEfet > 0 && n.Identificacao.indFinal == u"1";
    if (!efetivo && EscreveRetido(c)) {
      g.SetvBCSTRet(V2(c.vBCSTRet));
      g.SetpST(Taxa(c.pST));
      if (EscreveSubstituto(c)) g.SetvICMSSubstituto(V2(c.vICMSSubstituto > 0 ? c.vICMSSubstituto : c.vICMSEfet));
      g.SetvICMSSTRet(V2(c.vICMSSTRet));
    }
    if (c.vFCPSTRet > 0 && fcp) {
      g.SetvBCFCPSTRet(V2(c.vBCFCPSTRet));
      g.SetpFCPSTRet(Taxa(c.pFCPSTRet));
      g.SetvFCPSTRet(V2(c.vFCPSTRet));
    } else if (c.vFCP > 0 && fcp) {
      g.SetvBCFCPSTRet(V2(c.vBCFCP));
      g.SetpFCPSTRet(Taxa(c.pFCP));
      g.SetvFCPSTRet(V2(c.vFCP));
    }
    // To a final consumer the effective values replace the retained ones; a document read keeps
    // the ones it had, whoever the buyer.
    if (efetivo || c.EfetivoLido) Efetivo(g, c);
  } else if (cst == u"70") {
    IXMLICMS70 g = icms().ICMS70();
    Cabecalho(g, c);
    Operacao<true>(g, c);
    RunFCP(g, c, fcp);
    RunST(g, c);
    RunFCPST(g, c);
    RunDesoneracaoComDeducao(g, c);
    RunDesoneracaoST(g, c);
  } else if (cst == u"90") {
    IXMLICMS90 g = icms().ICMS90();
    Cabecalho(g, c);
    // Each run as a document read had it: its own tax or the ST left out are not made up.
    if (EscreveOperacao(c)) {
      OperacaoReducaoOpcional(g, c);
      RunFCP(g, c, fcp);
    }
    if (EscreveST(c)) {
      RunST(g, c);
      RunFCPST(g, c);
    }
    // The relief of a CST 90 item has its place in the group; left out, it was lost.
    RunDesoneracaoComDeducao(g, c);
    RunDesoneracaoST(g, c);
  } else {
    SemGrupoICMS(i, cst);
  }
}

void Escritor::GeraICMSSimples(const IXMLImposto &imp, const TProduto &p, int i) {
  const auto icms = [&imp] { return imp.ICMS(); };
  const TIcms &c = p.Imposto.ICMS;
  const QString csosn = c.CST();
  const auto cabecalho = [&c](const auto &g) {
    g.Setorig(c.orig);
    g.SetCSOSN(c.CST());
  };
  // ICMSSN102 and ICMSSN900 may leave the origin out: a document read without it gets none,
  // where an empty one made the group invalid.
  const auto cabecalhoOrigemOpcional = [&c](const auto &g) {
    if (!c.orig.isEmpty()) g.Setorig(c.orig);
    g.SetCSOSN(c.CST());
  };
  const auto st201 = [&c](const auto &g) {
    g.SetmodBCST(CodigoModBCSTSimples(c, msValorOperacao));
    MVAEReducaoST(g, c);
    g.SetvBCST(V2(c.vBCST));
    g.SetpICMSST(Taxa(c.pICMSST));
    g.SetvICMSST(V2(c.vICMSST));
    RunFCPST(g, c);
  };
  if (csosn == u"101") {
    IXMLICMSSN101 g = icms().ICMSSN101();
    cabecalho(g);
    CreditoSimples101(g, c);
  } else if (csosn == u"102" || csosn == u"103" || csosn == u"300" || csosn == u"400") {
    cabecalhoOrigemOpcional(icms().ICMSSN102());
  } else if (csosn == u"201") {
    IXMLICMSSN201 g = icms().ICMSSN201();
    cabecalho(g);
    st201(g);
    CreditoSimples(g, c);
  } else if (CSOSNDoGrupo202(csosn)) {
    IXMLICMSSN202 g = icms().ICMSSN202();
    cabecalho(g);
    st201(g);
  } else if (csosn == u"500") {
    IXMLICMSSN500 g = icms().ICMSSN500();
    cabecalho(g);
    if (EscreveRetido(c)) {
      g.SetvBCSTRet(V2(c.vBCSTRet));
      g.SetpST(Taxa(c.pST));
      if (EscreveSubstituto(c)) g.SetvICMSSubstituto(V2(c.vICMSSubstituto != 0 ? c.vICMSSubstituto : c.vICMSEfet));
      g.SetvICMSSTRet(V2(c.vICMSSTRet));
    }
    if (c.vFCPSTRet > 0 && DeveGerarFCP()) {
      g.SetvBCFCPSTRet(V2(c.vBCFCPSTRet));
      g.SetpFCPSTRet(Taxa(c.pFCPSTRet));
      g.SetvFCPSTRet(V2(c.vFCPSTRet));
    }
    if ((c.vICMSEfet > 0 && n.Identificacao.indFinal == u"1") || c.EfetivoLido) Efetivo(g, c);
  } else if (csosn == u"900") {
    IXMLICMSSN900 g = icms().ICMSSN900();
    cabecalhoOrigemOpcional(g);
    const auto st = [&] {
      g.SetmodBCST(CodigoModBCST(c.modBCST));
      MVAEReducaoST(g, c);
      g.SetvBCST(V2(c.vBCST));
      g.SetpICMSST(Taxa(c.pICMSST));
      g.SetvICMSST(V2(c.vICMSST));
    };
    // A document read with its own tax or its ST at zero gets them back as read.
    if (c.vBC > 0 || c.OperacaoLida) {
      g.SetmodBC(CodigoModBC(c.modBC));
      g.SetvBC(V2(c.vBC));
      if (c.pRedBC > 0) g.SetpRedBC(Taxa(c.pRedBC));
      // The schema wants the rate and the value beside a base, zero as they may be: left out,
      // the group was refused.
      g.SetpICMS(Taxa(c.pICMS));
      g.SetvICMS(V2(c.vICMS));
      if (c.vBCST > 0 || c.STLida) {
        st();
        RunFCPST(g, c);
        if (EscreveCredito(c)) CreditoSimples(g, c);
      } else if (c.CreditoLido || (c.SemCreditoLido && Difere(c.vCredICMSSN))) {
        // The credit of a document read without ST: left out, it was lost.
        CreditoSimples(g, c);
      }
    } else {
      // Without a base of its own the poverty fund of the substitution is still written: left
      // out, an amount the item carries would be lost. A document read without the ST or the
      // credit gets neither made up.
      if (EscreveST(c)) {
        st();
        RunFCPST(g, c);
      }
      if (EscreveCredito(c)) CreditoSimples(g, c);
    }
  } else {
    SemGrupoICMS(i, csosn);
  }
}

void Escritor::GeraIPI(const IXMLImposto &imp, const TProduto &p) {
  const TIPI &ipi = p.Imposto.IPI;
  const QString cst = ipi.CST();
  static const QStringList tributados = {"00", "49", "50", "99"};
  // 05 is a non-taxed CST, as the schema has it.
  static const QStringList naoTributados = {"01", "02", "03", "04", "05", "51", "52", "53", "54", "55"};
  static const QStringList sempre = {"01", "02", "03", "04", "51", "52", "53", "54", "55", "50"};
  // A document read keeps the IPI group its issuer declared, also a taxed CST of no amount (an
  // entry under 49, a sale under 99 or 00 with nothing due), which the rule for the invoices
  // built here leaves out: read and written again, the item lost its IPI group.
  const bool escreve = (!cst.trimmed().isEmpty() && (ipi.vIPI != 0 || n.IPIComoLido)) ||
                       p.CFOP.startsWith(u'3') || sempre.contains(cst);
  // A group with its header alone is refused by the schema: a CST with no subgroup writes none.
  if (!escreve || !(tributados.contains(cst) || naoTributados.contains(cst))) return;
  IXMLTIpi g = imp.IPI();
  if (!ipi.CNPJProd.isEmpty()) g.SetCNPJProd(ipi.CNPJProd);
  if (!ipi.cSelo.isEmpty()) g.SetcSelo(ipi.cSelo);
  if (ipi.qSelo > 0) g.SetqSelo(Num("0", ipi.qSelo));
  g.SetcEnq(ipi.cEnq.isEmpty() ? QStringLiteral("999") : ipi.cEnq);
  if (tributados.contains(cst)) {
    IXMLIPITrib t = g.IPITrib();
    t.SetCST(cst);
    BaseDoIPI(t, ipi);
    t.SetvIPI(ValorIPI(ipi, n.IPIComoLido));
  } else {
    g.IPINT().SetCST(cst);
  }
}

void Escritor::GeraII(const IXMLImposto &imp, const TProduto &p) {
  const TII &ii = p.Imposto.II;
  if (ii.vII == 0 && !p.CFOP.startsWith(u'3')) return;
  IXMLII g = imp.II();
  g.SetvBC(V2(ii.vBC));
  g.SetvDespAdu(V2(ii.vDespAdu));
  g.SetvII(V2(ii.vII));
  g.SetvIOF(V2(ii.vIOF));
}

namespace {

// PIS and COFINS share their rules; their groups differ by name only.
enum class Subgrupo { Nenhum, Aliq, Qtde, NT, Outr, NT04 };

Subgrupo EscolhePISCOFINS(const QString &CST, double vBC) {
  if (CST.trimmed().isEmpty()) return Subgrupo::Nenhum;
  if (CST == u"03") return Subgrupo::Qtde;
  const bool aliq = CST == u"01" || CST == u"02";
  if (aliq && vBC > 0) return Subgrupo::Aliq;
  static const QStringList nt = {"04", "06", "07", "08", "09", "05"};
  if (nt.contains(CST)) return Subgrupo::NT;
  if (kCSTOutras.contains(CST)) return Subgrupo::Outr;
  if (aliq) return Subgrupo::Aliq;
  return Subgrupo::NT04;
}

template <class G>
using Setter = void (G::*)(const QString &) const;

// PISAliq, PISOutr, COFINSAliq and COFINSOutr: CST, base, rate, value.
template <class G>
void Tributado(const G &g, const QString &CST, double vBC, Setter<G> setP, double p, Setter<G> setV, double v) {
  g.SetCST(CST);
  g.SetvBC(V2(vBC));
  (g.*setP)(Taxa(p));
  (g.*setV)(V2(v));
}

// PISST and COFINSST (M is TPISST or TCOFINSST): the base, by value or by quantity, the amount,
// and the sum indicator only when asked for.
template <class G, class M>
void SubstituicaoTributaria(const std::function<G()> &grupo, const M &m, double p, double v, Setter<G> setInd,
                            const QString &ind, bool comInd) {
  if (!Difere(m.vBC) && !Difere(p) && !Difere(v) && !PorQuantidade(m)) return;
  const G g = grupo();
  BaseDaSubstituicao(g, m);
  if (comInd) (g.*setInd)(ind);
}

template <class Aliq, class Qtde, class NT, class Outr>
void PISCOFINS(const QString &CST, double vBC, const Aliq &aliq, const Qtde &qtde, const NT &nt, const Outr &outr) {
  switch (EscolhePISCOFINS(CST, vBC)) {
    case Subgrupo::Nenhum: break;
    case Subgrupo::Aliq: aliq(); break;
    case Subgrupo::Qtde: qtde(); break;
    case Subgrupo::NT: nt(CST); break;
    case Subgrupo::Outr: outr(); break;
    case Subgrupo::NT04: nt(QStringLiteral("04")); break;
  }
}

}  // namespace

void Escritor::GeraPISCOFINS(const IXMLImposto &imp, const TProduto &p) {
  const TPIS &pis = p.Imposto.Pis;
  PISCOFINS(
      pis.CST, pis.vBC,
      [&] {
        Tributado(imp.PIS().PISAliq(), pis.CST, pis.vBC, &IXMLPISAliq::SetpPIS, pis.pPIS, &IXMLPISAliq::SetvPIS,
                  pis.vPIS);
      },
      [&] { GrupoPorQuantidade(imp.PIS().PISQtde(), pis.CST, pis.qBCProd, pis.vAliqProd, pis.vPIS); },
      [&](const QString &cst) { imp.PIS().PISNT().SetCST(cst); },
      [&] {
        if (PorQuantidade(pis))
          GrupoPorQuantidade(imp.PIS().PISOutr(), pis.CST, pis.qBCProd, pis.vAliqProd, pis.vPIS);
        else
          Tributado(imp.PIS().PISOutr(), pis.CST, pis.vBC, &IXMLPISOutr::SetpPIS, pis.pPIS,
                    &IXMLPISOutr::SetvPIS, pis.vPIS);
      });
  const TPISST &pisST = p.Imposto.PisST;
  SubstituicaoTributaria<IXMLPISST>([&] { return imp.PISST(); }, pisST, pisST.pPIS, pisST.vPIS,
                                    &IXMLPISST::SetindSomaPISST, pisST.indSomaPISST, n.GeraIndSomaPISCOFINSST);

  const TCOFINS &cof = p.Imposto.Cofins;
  PISCOFINS(
      cof.CST, cof.vBC,
      [&] {
        Tributado(imp.COFINS().COFINSAliq(), cof.CST, cof.vBC, &IXMLCOFINSAliq::SetpCOFINS, cof.pCOFINS,
                  &IXMLCOFINSAliq::SetvCOFINS, cof.vCOFINS);
      },
      [&] { GrupoPorQuantidade(imp.COFINS().COFINSQtde(), cof.CST, cof.qBCProd, cof.vAliqProd, cof.vCOFINS); },
      [&](const QString &cst) { imp.COFINS().COFINSNT().SetCST(cst); },
      [&] {
        if (PorQuantidade(cof))
          GrupoPorQuantidade(imp.COFINS().COFINSOutr(), cof.CST, cof.qBCProd, cof.vAliqProd, cof.vCOFINS);
        else
          Tributado(imp.COFINS().COFINSOutr(), cof.CST, cof.vBC, &IXMLCOFINSOutr::SetpCOFINS, cof.pCOFINS,
                    &IXMLCOFINSOutr::SetvCOFINS, cof.vCOFINS);
      });
  const TCOFINSST &cofST = p.Imposto.CofinsST;
  SubstituicaoTributaria<IXMLCOFINSST>([&] { return imp.COFINSST(); }, cofST, cofST.pCOFINS, cofST.vCOFINS,
                                       &IXMLCOFINSST::SetindSomaCOFINSST, cofST.indSomaCOFINSST,
                                       n.GeraIndSomaPISCOFINSST);
}

void Escritor::GeraICMSUFDest(const IXMLImposto &imp, const TProduto &p) {
  const TICMSUFDest &u = p.Imposto.ICMSUFDest;
  const bool devolucaoDeFora = inf.ide().tpNF() == u"0" && inf.ide().finNFe() == u"4" &&
                               temDest && inf.dest().enderDest().UF() != inf.emit().enderEmit().UF() &&
                               Difere(u.vICMSUFRemet);
  // A group read comes back whatever its rates: its interstate rate (4, 7 or 12, which no
  // invoice built here sets) marks it, and dropped, a sale exempt at destination lost its base,
  // rates and the issuer state's share.
  if (!Difere(u.pICMSUFDest) && !Difere(u.vFCPUFDest) && !devolucaoDeFora && !Difere(u.pICMSInter)) return;
  IXMLICMSUFDest g = imp.ICMSUFDest();
  g.SetvBCUFDest(V2(u.vBCUFDest));
  if (u.vBCFCPUFDest > 0) g.SetvBCFCPUFDest(V2(u.vBCFCPUFDest));
  g.SetpFCPUFDest(Taxa(u.pFCPUFDest));
  g.SetpICMSUFDest(Taxa(u.pICMSUFDest));
  g.SetpICMSInter(V2(u.pICMSInter));
  g.SetpICMSInterPart(Taxa(u.pICMSInterPart));
  g.SetvFCPUFDest(V2(u.vFCPUFDest));
  if (Difere(u.vFCPUFDest)) fundoUFDestNosItens = true;
  g.SetvICMSUFDest(V2(u.vICMSUFDest));
  g.SetvICMSUFRemet(V2(u.vICMSUFRemet));
}

void Escritor::GeraReforma(const IXMLImposto &imp, const TProduto &p) {
  const TImposto &t = p.Imposto;
  if (!t.ISel.CClassTribIS.isEmpty()) {
    IXMLTIS is = imp.IS();
    is.SetCSTIS(CodigoNumerico(t.ISel.CSTIS, "000"));
    is.SetcClassTribIS(CodigoNumerico(t.ISel.CClassTribIS, "000000"));
    if (!t.Lida.ISSemValores) {
      is.SetvBCIS(V2(t.ISel.vBCIS));
      is.SetpIS(V4(t.ISel.pIS));
      // The rate by value and the unit with its quantity are optional: a rate of zero and a
      // missing unit are left out (an empty uTrib makes the document invalid).
      if (t.ISel.pISEspec > 0) is.SetpISEspec(V4(t.ISel.pISEspec));
      if (!runtime::Trim(t.ISel.uTrib).isEmpty()) {
        is.SetuTrib(t.ISel.uTrib);
        is.SetqTrib(V4(t.ISel.qTrib));
      }
      is.SetvIS(V2(t.ISel.vIS));
    }
  }

  const TIBSCBS &v = t.IBSCBS;
  if (!t.TribNFe.CST.isEmpty()) {
    IXMLTTribNFe g = imp.IBSCBS();
    g.SetCST(t.TribNFe.CST);
    g.SetcClassTrib(t.TribNFe.cClassTrib);
    if (t.TribNFe.IndDoacao == u"1") g.SetindDoacao(t.TribNFe.IndDoacao);
    if (t.IND_GIBSCBS == 1) {
      // Deferral and reduction are decided once for the state, the municipality and the CBS of
      // an invoice built here; a document read gives each back where it stood.
      // The tax returned of a document read goes back between them, where the layout puts it.
      const bool difDaNota = t.IND_GDIF == 1;
      const bool redDaNota = t.IND_GRED == 1 || n.EhOrgaoPublico;
      const TDifRedLida &lido = t.Lida.DifRed;
      const TDevTribLida &dev = t.Lida.DevTrib;
      const auto difRed = [difDaNota, redDaNota, &lido](const auto &parte, bool difLido,
                                                        bool redLido, double pDif, double vDif,
                                                        double pRedAliq, double pAliqEfet,
                                                        bool devLido, double vDevTrib) {
        const bool dif = lido.Lido ? difLido : difDaNota;
        const bool red = lido.Lido ? redLido : redDaNota;
        if (dif) {
          parte.gDif().SetpDif(V4(pDif));
          parte.gDif().SetvDif(V2(vDif));
        }
        if (devLido) parte.gDevTrib().SetvDevTrib(V2(vDevTrib));
        if (red) {
          parte.gRed().SetpRedAliq(V4(pRedAliq));
          parte.gRed().SetpAliqEfet(V4(pAliqEfet));
        }
      };
      IXMLTCIBS c = g.gIBSCBS();
      c.SetvBC(V2(t.TribNFe.GIBSCBS.vBC));
      IXMLGIBSUF uf = c.gIBSUF();
      uf.SetpIBSUF(V4(v.IBSUF.pIBSUF));
      difRed(uf, lido.DifIBSUF, lido.RedIBSUF, v.IBSUF.Dif.PDifIBSUF, v.IBSUF.Dif.VDifIBSUF,
             v.IBSUF.Red.pRedAliqUF, v.IBSUF.Red.pAliqEfetUF, dev.IBSUF, dev.vDevTribIBSUF);
      uf.SetvIBSUF(V2(v.IBSUF.vIBSUF));
      IXMLGIBSMun mun = c.gIBSMun();
      // A rate of the reform carries up to four decimals, the municipal one too: cut to two, a
      // rate of 0.0125 went out as 0.01 beside a value worked out on 0.0125.
      mun.SetpIBSMun(V4(v.IBSMun.pIBSMun));
      difRed(mun, lido.DifIBSMun, lido.RedIBSMun, v.IBSMun.Dif.pDifIBSMun, v.IBSMun.Dif.vDifIBSMun,
             v.IBSMun.Red.pRedAliqMun, v.IBSMun.Red.pAliqEfetMun, dev.IBSMun, dev.vDevTribIBSMun);
      mun.SetvIBSMun(V2(v.IBSMun.vIBSMun));
      c.SetvIBS(V2(v.vIBS));
      IXMLGCBS cbs = c.gCBS();
      cbs.SetpCBS(V4(v.CBS.pCBS));
      difRed(cbs, lido.DifCBS, lido.RedCBS, v.CBS.Dif.PDifCBS, v.CBS.Dif.VDifCBS,
             v.CBS.Red.PRedAliqCBS, v.CBS.Red.PAliqEfetCBS, dev.CBS, dev.vDevTribCBS);
      cbs.SetvCBS(V2(v.CBS.vCBS));
    }
  }
  if (t.IND_G_TRIB_REGULAR == 1) {
    const TTribRegular &r = t.TribRegular;
    IXMLTTribRegular g = imp.IBSCBS().gIBSCBS().gTribRegular();
    g.SetCSTReg(CodigoNumerico(r.CSTReg, "000"));
    g.SetcClassTribReg(CodigoNumerico(r.cClassTribReg, "000000"));
    g.SetpAliqEfetRegIBSUF(V4(r.pAliqEfetRegIBSUF));
    g.SetvTribRegIBSUF(V2(r.vTribRegIBSUF));
    g.SetpAliqEfetRegIBSMun(V4(r.pAliqEfetRegIBSMun));
    g.SetvTribRegIBSMun(V2(r.vTribRegIBSMun));
    g.SetpAliqEfetRegCBS(V4(r.pAliqEfetRegCBS));
    g.SetvTribRegCBS(V2(r.vTribRegCBS));
  }
  if (n.EhOrgaoPublico && t.IND_GIBSCBS == 1) {
    const TTribCompraGov &c = t.TribCompraGov;
    IXMLTTribCompraGov g = imp.IBSCBS().gIBSCBS().gTribCompraGov();
    g.SetpAliqIBSUF(V4(c.pAliqIBSUF));
    g.SetvTribIBSUF(V2(c.vTribIBSUF));
    g.SetpAliqIBSMun(V4(c.pAliqIBSMun));
    g.SetvTribIBSMun(V2(c.vTribIBSMun));
    g.SetpAliqCBS(V4(c.pAliqCBS));
    g.SetvTribCBS(V2(c.vTribCBS));
  }
  // The subgroups a document read carried go back as read, in the layout's order; the indicators
  // serve the invoices built here.
  const TReformaLida &lida = t.Lida;
  if (lida.Monofasia.Lido) {
    const TMonofasiaLida &m = lida.Monofasia;
    IXMLTMonofasia g = imp.IBSCBS().gIBSCBSMono();
    if (m.Padrao) {
      IXMLGMonoPadrao x = g.gMonoPadrao();
      x.SetqBCMono(V4(m.qBCMono));
      x.SetadRemIBS(V4(m.adRemIBS));
      x.SetadRemCBS(V4(m.adRemCBS));
      x.SetvIBSMono(V2(m.vIBSMono));
      x.SetvCBSMono(V2(m.vCBSMono));
    }
    if (m.Reten) {
      IXMLGMonoReten x = g.gMonoReten();
      x.SetqBCMonoReten(V4(m.qBCMonoReten));
      x.SetadRemIBSReten(V4(m.adRemIBSReten));
      x.SetvIBSMonoReten(V2(m.vIBSMonoReten));
      x.SetadRemCBSReten(V4(m.adRemCBSReten));
      x.SetvCBSMonoReten(V2(m.vCBSMonoReten));
    }
    if (m.Ret) {
      IXMLGMonoRet x = g.gMonoRet();
      x.SetqBCMonoRet(V4(m.qBCMonoRet));
      x.SetadRemIBSRet(V4(m.adRemIBSRet));
      x.SetvIBSMonoRet(V2(m.vIBSMonoRet));
      x.SetadRemCBSRet(V4(m.adRemCBSRet));
      x.SetvCBSMonoRet(V2(m.vCBSMonoRet));
    }
    if (m.Dif) {
      IXMLGMonoDif x = g.gMonoDif();
      x.SetpDifIBS(V4(m.pDifIBS));
      x.SetvIBSMonoDif(V2(m.vIBSMonoDif));
      x.SetpDifCBS(V4(m.pDifCBS));
      x.SetvCBSMonoDif(V2(m.vCBSMonoDif));
    }
    g.SetvTotIBSMonoItem(V2(m.vTotIBSMonoItem));
    g.SetvTotCBSMonoItem(V2(m.vTotCBSMonoItem));
  }
  const QString vIBS = V2(v.IBSMun.vIBSMun + v.IBSUF.vIBSUF), vCBS = V2(v.CBS.vCBS);
  if (lida.TransfCred.Lido) {
    IXMLTTransfCred g = imp.IBSCBS().gTransfCred();
    g.SetvIBS(V2(lida.TransfCred.vIBS));
    g.SetvCBS(V2(lida.TransfCred.vCBS));
  } else if (t.IND_GTRANSFCRED == 1) {
    IXMLTTransfCred g = imp.IBSCBS().gTransfCred();
    g.SetvIBS(vIBS);
    g.SetvCBS(vCBS);
  }
  if (lida.AjusteCompet.Lido) {
    IXMLTAjusteCompet g = imp.IBSCBS().gAjusteCompet();
    g.SetcompetApur(lida.AjusteCompet.competApur);
    g.SetvIBS(V2(lida.AjusteCompet.vIBS));
    g.SetvCBS(V2(lida.AjusteCompet.vCBS));
  } else if (t.IND_GAJUSTECOMPET == 1) {
    IXMLTAjusteCompet g = imp.IBSCBS().gAjusteCompet();
    g.SetcompetApur(t.competApur);
    g.SetvIBS(vIBS);
    g.SetvCBS(vCBS);
  }
  if (lida.EstornoCred.Lido) {
    IXMLTEstornoCred g = imp.IBSCBS().gEstornoCred();
    g.SetvIBSEstCred(V2(lida.EstornoCred.vIBSEstCred));
    g.SetvCBSEstCred(V2(lida.EstornoCred.vCBSEstCred));
  } else if (t.IND_GESTORNOCRED == 1) {
    IXMLTEstornoCred g = imp.IBSCBS().gEstornoCred();
    g.SetvIBSEstCred(V2(v.vIBSEstCred));
    g.SetvCBSEstCred(V2(v.vCBSEstCred));
  }
  const TCredPresOper &cp = t.CredPresOper;
  if (lida.CredPresOper.Lido) {
    const TCredPresOperLida &l = lida.CredPresOper;
    IXMLTCredPresOper g = imp.IBSCBS().gCredPresOper();
    g.SetvBCCredPres(V2(l.vBCCredPres));
    g.SetcCredPres(l.cCredPres);
    const auto credPres = [](const IXMLTCredPres &x, const TCredPresLido &c) {
      x.SetpCredPres(V4(c.pCredPres));
      if (c.CondSus)
        x.SetvCredPresCondSus(V2(c.vCredPres));
      else
        x.SetvCredPres(V2(c.vCredPres));
    };
    if (l.IBS.Lido) credPres(g.gIBSCredPres(), l.IBS);
    if (l.CBS.Lido) credPres(g.gCBSCredPres(), l.CBS);
  } else if (cp.cCredPres > 0) {
    IXMLTCredPresOper g = imp.IBSCBS().gCredPresOper();
    g.SetvBCCredPres(V2(cp.vBCCredPres));
    g.SetcCredPres(Num("00", cp.cCredPres));
    g.gIBSCredPres().SetpCredPres(V4(cp.IBSCredPres.pCredPres));
    g.gIBSCredPres().SetvCredPres(V2(cp.IBSCredPres.vCredPres));
    g.gCBSCredPres().SetpCredPres(V4(cp.CBSCredPres.pCredPres));
    g.gCBSCredPres().SetvCredPres(V2(cp.CBSCredPres.vCredPres));
  } else if (lida.CredPresIBSZFM.Lido) {
    const TCredPresIBSZFMLido &z = lida.CredPresIBSZFM;
    IXMLTCredPresIBSZFM g = imp.IBSCBS().gCredPresIBSZFM();
    g.SetcompetApur(z.competApur);
    g.SettpCredPresIBSZFM(z.tpCredPresIBSZFM);
    g.SetvCredPresIBSZFM(V2(z.vCredPresIBSZFM));
  }
}

}  // namespace uNFeSerializer::escritor400

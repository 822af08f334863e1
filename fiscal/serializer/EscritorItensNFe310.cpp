// The item writer of the layout 3.10 writer: one det per item with its product group and its
// taxes (ISSQN or ICMS, IPI, II, PIS, COFINS, their substitution groups and ICMSUFDest).
//
// Groups and elements are set in the order of the published schema, since the binding appends
// each one where it is first set; a tax group is reached only once it is known to be written.
#include "fiscal/serializer/EscritorNFe310.h"

namespace uNFeSerializer::escritor310 {

using escritor400::Cabecalho;
using escritor400::CodigoModBC;
using escritor400::Operacao;
using escritor400::OperacaoReducaoOpcional;
using escritor400::RunDesoneracao;
using escritor400::Taxa;
using escritor400::Unitario;

namespace {

bool Em(const QString &Valor, std::initializer_list<const char16_t *> Lista) {
  for (const char16_t *c : Lista)
    if (Valor == c) return true;
  return false;
}

// The substitution run; a base taken from the operation's value has no code of its own: ICMS10,
// which requires one, gets its margin code and the other groups leave the element out.
template <class G>
void SubstituicaoTributaria(const G &g, const TIcms &c, bool ICMS10 = false) {
  if (ICMS10)
    g.SetmodBCST(escritor400::CodigoModBCSTICMS10(c.modBCST));
  else if (c.modBCST != msValorOperacao)
    g.SetmodBCST(Int(static_cast<int>(c.modBCST)));
  escritor400::MVAEReducaoST(g, c);
  g.SetvBCST(V2(c.vBCST));
  g.SetpICMSST(Taxa(c.pICMSST));
  g.SetvICMSST(V2(c.vICMSST));
}
// Simples Nacional's substitution: no margin, no reduction.
template <class G>
void SubstituicaoSimples(const G &g, const TIcms &c, const QString &modBCST) {
  if (!modBCST.isEmpty()) g.SetmodBCST(modBCST);
  escritor400::MVAEReducaoST(g, c);
  g.SetvBCST(V2(c.vBCST));
  g.SetpICMSST(Taxa(c.pICMSST));
  g.SetvICMSST(V2(c.vICMSST));
}

// A rate the layout takes with two to four decimals (a share of the base, a deferral), as
// declared: four when the value has them (33.3333), two otherwise.
QString Percentual(double Valor) {
  const QString v4 = V4(Valor);
  return v4.endsWith(QLatin1String("00")) ? V2(Valor) : v4;
}

// A CST 41 item read in ICMSST, or that carries the withheld ST or the destination's.
bool RepasseST(const TIcms &c) {
  return c.RepasseLido || escritor400::Difere(c.vBCSTRet) || escritor400::Difere(c.vICMSSTRet) ||
         escritor400::Difere(c.vBCSTDest) || escritor400::Difere(c.vICMSSTDest);
}

}  // namespace

void Escritor::GeraItens() {
  for (size_t i = 0; i < n.Produtos.size(); ++i) {
    const TProduto &p = *n.Produtos[i];
    IXMLDet det = inf.det().Add();
    det.SetnItem(Int(static_cast<int>(i) + 1));
    GeraProduto(det.prod(), p);
    erro += escritor400::ErrosDI(p, static_cast<int>(i), true);
    GeraImpostos(det, p, static_cast<int>(i));
    escritor400::ImpostoDevolvido(det, p);
    if (!p.infAdProd().trimmed().isEmpty())
      det.SetinfAdProd(TTX(p.infAdProd(), QStringLiteral(",.%")));
  }
}

void Escritor::GeraProduto(const IXMLProd &prod, const TProduto &p) {
  prod.SetcProd(p.cProd());
  prod.SetcEAN(p.cEAN.isEmpty() ? QStringLiteral("-") : p.cEAN);
  prod.SetxProd(p.xProd());
  prod.SetNCM(p.NCM());
  escritor400::Nomenclaturas(prod, p);
  if (!p.CEST.isEmpty()) prod.SetCEST(p.CEST);
  if (!p.EXTIPI.isEmpty()) prod.SetEXTIPI(p.EXTIPI);
  prod.SetCFOP(p.CFOP);
  prod.SetuCom(p.uCom);
  prod.SetqCom(V4(p.qCom));
  prod.SetvUnCom(Unitario(p.vUnCom, p.vUnComLido, "0.0000000000"));
  prod.SetvProd(V2(p.vProd));
  prod.SetcEANTrib(p.cEANTrib.isEmpty() ? QStringLiteral("-") : p.cEANTrib);
  prod.SetuTrib(servicos.UnidadeExportacao(p.CFOP, p.NCM(), p.uTrib));
  prod.SetqTrib(V4(p.qTrib));
  prod.SetvUnTrib(Unitario(p.vUnTrib, p.vUnTribLido, "0.0000000000"));
  if (EmCentavos(p.vFrete)) prod.SetvFrete(V2(p.vFrete));
  if (EmCentavos(p.vSeg)) prod.SetvSeg(V2(p.vSeg));
  if (EmCentavos(p.vDesc)) prod.SetvDesc(V2(p.vDesc));
  if (EmCentavos(p.vOutro)) prod.SetvOutro(V2(p.vOutro));
  prod.SetindTot(Int(p.indTot));
  // An issuer known by its CPF has no emit/CNPJ to read back (reading would make an empty one).
  escritor400::DeclaracoesImportacao(prod, p,
                                     escritor400::EmitentePorCPF(n.Emitente) ? n.Emitente.CNPJ() : inf.emit().CNPJ(),
                                     inf.emit().enderEmit().UF());
  escritor400::DetalhesDeExportacao(prod, p);
  if (!p.xPed().isEmpty()) prod.SetxPed(p.xPed());
  if (!p.nItemPed.isEmpty()) prod.SetnItemPed(p.nItemPed);
  if (!p.nFCI.isEmpty()) prod.SetnFCI(p.nFCI);
  if (!p.veicProd.chassi.isEmpty()) escritor400::Veiculo(prod.veicProd(), p.veicProd);
  escritor400::MedicamentoEArmas(prod, p);
  if (!p.cProdANP.isEmpty()) {
    IXMLComb comb = prod.comb();
    comb.SetcProdANP(p.cProdANP);
    // Inside the state the fuel is consumed where the issuer is.
    escritor400::Combustivel(comb, p.Combustivel, p.CFOP.startsWith(u'5') ? n.Emitente.enderEmit.UF() : UFDest());
  }
  if (!runtime::Trim(p.nRECOPI).isEmpty()) prod.SetnRECOPI(runtime::Trim(p.nRECOPI));
}

void Escritor::GeraImpostos(const IXMLDet &det, const TProduto &p, int Indice) {
  const TImposto &t = p.Imposto;
  const TISSQN &s = t.ISSQN;
  const bool importacao = p.CFOP.startsWith(u'3');
  // The approximate total of taxes, when the item has one (a document read keeps its issuer's).
  if (EmCentavos(t.vTotTrib)) det.imposto().SetvTotTrib(V2(t.vTotTrib));
  const bool servico =
      NaoZero(s.vBC) || NaoZero(s.vISSQN) || !s.cListServ.isEmpty() || !s.cSitTrib.isEmpty();
  if (!servico) {
    const bool normal = n.Emitente.CRT == u"3";
    const bool escrito = normal ? GeraICMSNormal(det, t.ICMS) : GeraICMSSimples(det, t.ICMS);
    if (!escrito)
      erro += escritor400::ErroSemGrupoICMS(Indice, t.ICMS.CST());
    else if (escritor400::SubstituicaoSemCodigo(normal, t.ICMS))
      erro += escritor400::ErroSubstituicaoSemCodigo(Indice);
  }

  // A service may carry an IPI in this layout, not an II.
  escritor400::IPIeII([&det] { return det.imposto(); }, t, importacao, {Indice, servico, true, n.IPIComoLido}, erro);

  if (servico) {
    IXMLISSQN iss = det.imposto().ISSQN();
    iss.SetvBC(V2(s.vBC));
    iss.SetvAliq(Taxa(s.vAliq));
    iss.SetvISSQN(V2(s.vISSQN));
    iss.SetcMunFG(Num("0000000", s.cMunFG));
    iss.SetcListServ(s.cListServ);
    if (s.vDeducao > 0 && (NaoZero(s.vBC) || NaoZero(s.vISSQN))) iss.SetvDeducao(V2(s.vDeducao));
    escritor400::RetencoesEDescontosISS(iss, s);
    escritor400::IndicadoresISS(iss, s, n.Emitente.CRT);
  }

  escritor400::PisCofins([&det] { return det.imposto(); }, t);

  const TICMSUFDest &u = t.ICMSUFDest;
  // A group read comes back whatever its rates, marked by its interstate rate (as in 4.00).
  if (NaoZero(u.pICMSUFDest) || NaoZero(u.vFCPUFDest) || NaoZero(u.pICMSInter)) {
    IXMLICMSUFDest g = det.imposto().ICMSUFDest();
    g.SetvBCUFDest(V2(u.vBCUFDest));
    g.SetpFCPUFDest(Taxa(u.pFCPUFDest));
    g.SetpICMSUFDest(Taxa(u.pICMSUFDest));
    g.SetpICMSInter(V2(u.pICMSInter));
    g.SetpICMSInterPart(Taxa(u.pICMSInterPart));
    g.SetvFCPUFDest(V2(u.vFCPUFDest));
    g.SetvICMSUFDest(V2(u.vICMSUFDest));
    g.SetvICMSUFRemet(V2(u.vICMSUFRemet));
  }
}

bool Escritor::GeraICMSNormal(const IXMLDet &det, const TIcms &c) {
  // ICMS is reached only once a group is chosen: a CST without one leaves no empty ICMS.
  const auto icms = [&det] { return det.imposto().ICMS(); };
  const QString cst = c.CST();
  // An ICMS51 read bare (origin and code only) goes back bare.
  if (cst == u"51" && c.SoCodigo()) {
    Cabecalho(icms().ICMS51(), c);
    return true;
  }
  if ((cst == u"10" || cst == u"90") && c.PartilhaLida) {
    // An item read in ICMSPart goes back there, with the share of the operation and the state
    // its issuer declared: written as ICMS10 or ICMS90 it lost both.
    IXMLICMSPart g = icms().ICMSPart();
    Cabecalho(g, c);
    OperacaoReducaoOpcional(g, c);
    SubstituicaoTributaria(g, c, true);
    g.SetpBCOp(Percentual(c.pBCOp));
    g.SetUFST(c.UFST.isEmpty() ? UFDest() : c.UFST);
  } else if (cst == u"41" && RepasseST(c)) {
    // The ST withheld earlier and passed on to the state of destination (ICMSST), as read: ICMS40
    // has no place for its values, which were lost.
    IXMLICMSST g = icms().ICMSST();
    Cabecalho(g, c);
    g.SetvBCSTRet(V2(c.vBCSTRet));
    g.SetvICMSSTRet(V2(c.vICMSSTRet));
    g.SetvBCSTDest(V2(c.vBCSTDest));
    g.SetvICMSSTDest(V2(c.vICMSSTDest));
  } else if (cst == u"00") {
    IXMLICMS00 g = icms().ICMS00();
    Cabecalho(g, c);
    Operacao<false>(g, c);
  } else if (cst == u"10") {
    IXMLICMS10 g = icms().ICMS10();
    Cabecalho(g, c);
    Operacao<false>(g, c);
    SubstituicaoTributaria(g, c, true);
  } else if (cst == u"20") {
    IXMLICMS20 g = icms().ICMS20();
    Cabecalho(g, c);
    Operacao<true>(g, c);
    RunDesoneracao(g, c);
  } else if (cst == u"30") {
    IXMLICMS30 g = icms().ICMS30();
    Cabecalho(g, c);
    SubstituicaoTributaria(g, c);
    RunDesoneracao(g, c);
  } else if (cst == u"40" || cst == u"41" || cst == u"50") {
    IXMLICMS40 g = icms().ICMS40();
    Cabecalho(g, c);
    RunDesoneracao(g, c);
  } else if (cst == u"51") {
    IXMLICMS51 g = icms().ICMS51();
    Cabecalho(g, c);
    // A document read without its own tax, or without its modality, reduction or tax due, gets
    // none of them made up, unless the model has since been given a value (as in 4.00).
    const bool operacao = !c.SemOperacaoLida || escritor400::Difere(c.vBC) || escritor400::Difere(c.vICMS);
    if (operacao && !c.SemModBCLido) g.SetmodBC(CodigoModBC(c.modBC));
    // The reduction and the amount are written as the 4.00 writer writes them, zero as they may
    // be: a deferral in full has a vICMS of 0.00, and left out it was lost on the way back.
    if (operacao && (!c.SemPRedBCLido || escritor400::Difere(c.pRedBC))) g.SetpRedBC(Taxa(c.pRedBC));
    if (c.vBC > 0) g.SetvBC(V2(c.vBC));
    if (c.pICMS > 0) g.SetpICMS(Taxa(c.pICMS));
    // The operation's tax and its deferral, which the layout has as 4.00 does (left out, a
    // deferred sale read and written again lost what was deferred).
    if (c.vICMSOp > 0) g.SetvICMSOp(V2(c.vICMSOp));
    if (c.pDif > 0) g.SetpDif(Percentual(c.pDif));
    if (c.vICMSDif > 0) g.SetvICMSDif(V2(c.vICMSDif));
    if (operacao && (!c.SemVICMSLido || escritor400::Difere(c.vICMS))) g.SetvICMS(V2(c.vICMS));
  } else if (cst == u"60") {
    IXMLICMS60 g = icms().ICMS60();
    Cabecalho(g, c);
    // The ST withheld earlier, unless a document read left it out and the model has none.
    if (!c.SemRetidoLido || escritor400::Difere(c.vBCSTRet) || escritor400::Difere(c.vICMSSTRet)) {
      g.SetvBCSTRet(V2(c.vBCSTRet));
      g.SetvICMSSTRet(V2(c.vICMSSTRet));
    }
  } else if (cst == u"70") {
    IXMLICMS70 g = icms().ICMS70();
    Cabecalho(g, c);
    Operacao<true>(g, c);
    SubstituicaoTributaria(g, c);
    RunDesoneracao(g, c);
  } else if (cst == u"90") {
    IXMLICMS90 g = icms().ICMS90();
    Cabecalho(g, c);
    // Each run as a document read had it: its own tax or the ST left out are not made up.
    if (!c.SemOperacaoLida || escritor400::Difere(c.vBC) || escritor400::Difere(c.vICMS))
      OperacaoReducaoOpcional(g, c);
    if (!c.SemSTLida || escritor400::Difere(c.vBCST) || escritor400::Difere(c.vICMSST)) SubstituicaoTributaria(g, c);
    // The group has the relief as ICMS20, 30, 40 and 70 do: left out, it was lost.
    RunDesoneracao(g, c);
  } else {
    return false;
  }
  return true;
}

bool Escritor::GeraICMSSimples(const IXMLDet &det, const TIcms &c) {
  const auto icms = [&det] { return det.imposto().ICMS(); };
  const QString csosn = c.CST();
  const auto cabecalho = [&c](const auto &g) {
    g.Setorig(c.orig);
    g.SetCSOSN(c.CST());
  };
  // An ICMSSN900 read bare (origin and code only) goes back bare: no ST modality, values or credit.
  if (csosn == u"900" && c.SoCodigo()) {
    cabecalho(icms().ICMSSN900());
    return true;
  }
  if (csosn == u"101") {
    IXMLICMSSN101 g = icms().ICMSSN101();
    cabecalho(g);
    escritor400::CreditoSimples101(g, c);
  } else if (Em(csosn, {u"102", u"103", u"300", u"400"})) {
    cabecalho(icms().ICMSSN102());
  } else if (csosn == u"201") {
    IXMLICMSSN201 g = icms().ICMSSN201();
    cabecalho(g);
    // The layout has no code for the operation value here (its codes stop at 5).
    SubstituicaoSimples(g, c, escritor400::CodigoModBCSTSimples(c, msPauta));
    escritor400::CreditoSimples(g, c);
  } else if (escritor400::CSOSNDoGrupo202(csosn)) {
    IXMLICMSSN202 g = icms().ICMSSN202();
    cabecalho(g);
    SubstituicaoSimples(g, c, escritor400::CodigoModBCSTSimples(c, msPauta));
  } else if (csosn == u"500") {
    IXMLICMSSN500 g = icms().ICMSSN500();
    cabecalho(g);
    // The ST withheld earlier, unless a document read left it out and the model has none.
    if (!c.SemRetidoLido || escritor400::Difere(c.vBCSTRet) || escritor400::Difere(c.vICMSSTRet)) {
      g.SetvBCSTRet(V2(c.vBCSTRet));
      g.SetvICMSSTRet(V2(c.vICMSSTRet));
    }
  } else if (csosn == u"900") {
    IXMLICMSSN900 g = icms().ICMSSN900();
    cabecalho(g);
    // A document read keeps each run as its issuer wrote it (see TIcms::OperacaoLida, STLida,
    // CreditoLido); an invoice built here writes them by its base.
    const auto st = [&] {
      SubstituicaoSimples(g, c, c.modBCST == msValorOperacao ? QString() : Int(static_cast<int>(c.modBCST)));
    };
    const bool credito = !c.SemCreditoLido || escritor400::Difere(c.vCredICMSSN);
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
        if (credito) escritor400::CreditoSimples(g, c);
      } else if (c.CreditoLido || (c.SemCreditoLido && escritor400::Difere(c.vCredICMSSN))) {
        // The credit of a document read without ST: left out, it was lost.
        escritor400::CreditoSimples(g, c);
      }
    } else {
      if (!c.SemSTLida || escritor400::Difere(c.vBCST) || escritor400::Difere(c.vICMSST)) st();
      if (credito) escritor400::CreditoSimples(g, c);
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace uNFeSerializer::escritor310

// The layout 2.00 writer of TNFeSerializer: one NFe element of layout 2.00 from the invoice model.
//
// The 2.00 binding leaves out every element given a blank value, so a step simply sets what the
// model holds and an empty source gives no element; where the layout wants an element present
// but empty the step writes "-" and the text replacements at the end empty it. Elements stand in
// the order they are first set, so every group is written in the order of the published schema.
#include "common/zynutils/Textos.h"
#include "fiscal/binding/nfe200/nfe200.h"
#include "fiscal/serializer/EscritorNFe400.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"

namespace uNFeSerializer {
namespace escritor200 {

using namespace procNFe_v200;
using namespace uNotaFiscalEletronicaObj;
using escritor400::Cabecalho;
using escritor400::CodigoFrete;
using escritor400::CodigoModBC;
using escritor400::Operacao;
using escritor400::CorrigeTexto;
using escritor400::Data;
using escritor400::EmCentavos;
using escritor400::Endereco;
using escritor400::kJustificativaContingencia;
using escritor400::Int;
using escritor400::NaoZero;
using escritor400::Num;
using escritor400::TTX;
using escritor400::V2;
using escritor400::V4;

namespace {

const QString kNomeHomologacao =
    QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
const QString kCNPJHomologacao = QStringLiteral("99999999000191");
// Unit values: five decimals as ever, and up to the ten the layout takes when the value has more
// (a price of 0.1234567 written 0.12346 changed the item's value).
const char *const kUnitario = "0.00000#####";
// The contingency time carries no offset in this layout.
QString DataHora(TDateTime Valor) {
  return runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss"), Valor, FormatoXML());
}
inline bool Branco(const QString &Texto) { return Texto.trimmed().isEmpty(); }
inline bool Um(const QString &Valor, std::initializer_list<QStringView> Codigos) {
  for (QStringView c : Codigos)
    if (Valor == c) return true;
  return false;
}

// msValorOperacao has no code: nothing is written for it.
QString CodigoModBCST(TModDetBaseCalculoICMSST Mod) {
  return Mod == msValorOperacao ? QString() : Int(static_cast<int>(Mod));
}
class Escritor {
 public:
  Escritor(TNotaFiscalEletronica &Nota, QString &ErroXML, std::function<TDateTime()> Relogio)
      : n(Nota), erro(ErroXML), relogio(std::move(Relogio)) {}

  QString Executa();

 private:
  void GeraIde();
  void GeraNFref(const IXMLIde &ide);
  void GeraEmitente();
  void GeraDestinatario();
  void GeraLocais();
  void GeraItens();
  void GeraProduto(const IXMLProd &prod, const TProduto &p);
  // ISSQN for a service (the answer is then true), otherwise the ICMS group of the code.
  bool GeraICMS(const IXMLImposto &imp, const TProduto &p, int Indice);
  bool GeraICMSSimples(const IXMLImposto &imp, const TIcms &i);
  bool GeraICMSNormal(const IXMLImposto &imp, const TIcms &i);
  void GeraTotais();
  void GeraTransp();
  void GeraCobranca();
  void GeraInfAdic();
  bool Homologacao() const { return n.Identificacao.tpAmb == taHomologacao; }
  QString UFDest() const { return n.Destinatario.enderDest.UF(); }

  TNotaFiscalEletronica &n;
  QString &erro;
  std::function<TDateTime()> relogio;
  IXMLTNfeProc proc;
  IXMLInfNFe inf;
  QString dhCont;  // the contingency time the text replacements put in
};

QString Escritor::Executa() {
  proc = NewnfeProc();
  proc.Setversao(QStringLiteral("2.00"));
  n.Identificacao.modNF = QStringLiteral("55");  // the only model of this layout
  inf = proc.NFe().infNFe();
  inf.Setversao(QStringLiteral("2.00"));
  inf.SetId(QStringLiteral("NFe") + n.ChaveDeAcesso());

  GeraIde();
  GeraEmitente();
  GeraDestinatario();
  GeraLocais();
  GeraItens();
  GeraTotais();
  GeraTransp();
  GeraCobranca();
  GeraInfAdic();

  // Read back only when written: reading an absent tpEmis would add one.
  const QString tpEmis = n.Identificacao.tpEmis == feContingenciaNFCE ? QString() : inf.ide().tpEmis();
  return CorrigeTexto(proc.NFe().XML(), tpEmis, dhCont);
}

void Escritor::GeraIde() {
  const TIde &d = n.Identificacao;
  IXMLIde ide = inf.ide();
  ide.SetcUF(Num("00", d.cUF));
  ide.SetcNF(CodigoNumericoChave(d.cNF));
  ide.SetnatOp(d.natOp());
  ide.SetindPag(Int(static_cast<int>(d.indPag)));
  ide.Setmod(d.modNF);
  ide.Setserie(Num("0", d.serie));
  ide.SetnNF(Num("0", d.nNF));
  ide.SetdEmi(Data(d.dhEmi));
  if (d.dhSaiEnt != 0) {
    ide.SetdSaiEnt(Data(d.dhSaiEnt));
    // The time of exit has its own element here; a date alone still says no time, but a document
    // read with a time of midnight keeps it.
    const QString hora = runtime::FormatDateTime(QStringLiteral("hh:nn:ss"), d.dhSaiEnt, FormatoXML());
    if (hora != u"00:00:00" || d.HoraSaidaLida) ide.SethSaiEnt(hora);
  }
  ide.SettpNF(d.tpNF == tnSaida ? QStringLiteral("1") : QStringLiteral("0"));
  ide.SetcMunFG(Num("0", d.cMunFG));
  if (!d.NFref.empty()) GeraNFref(ide);
  // The layout's two print forms as the model holds them: a landscape DANFE read (2) was written
  // back as portrait (1). An invoice built here is portrait, as before.
  ide.SettpImp(d.tpImp == tiPaisagem ? QStringLiteral("2") : QStringLiteral("1"));
  // The code is taken from the model, not read back: reading an absent tpEmis would add one.
  // Both elements are required here, and this layout knows neither the NFC-e contingency nor a
  // purpose past the adjustment (return, credit, debit): such a document is an error, the text
  // still written, instead of a success the schema refuses.
  if (d.tpEmis != feContingenciaNFCE)
    ide.SettpEmis(CodigoEmissao(d.tpEmis));
  else
    erro += QStringLiteral("\n\rtpEmis %1 sem código neste leiaute").arg(CodigoEmissao(d.tpEmis));
  ide.SetcDV(Int(d.cDV));
  ide.SettpAmb(Homologacao() ? QStringLiteral("2") : QStringLiteral("1"));
  const QString finNFe = Int(static_cast<int>(d.finNFe) + 1);
  if (d.finNFe == fnNormal || d.finNFe == fnComplementar || d.finNFe == fnAjuste)
    ide.SetfinNFe(finNFe);
  else
    erro += QStringLiteral("\n\rfinNFe %1 sem código neste leiaute").arg(finNFe);
  ide.SetprocEmi(Int(static_cast<int>(d.procEmi)));
  ide.SetverProc(d.verProc);

  // Contingency: the model's own data for the forms that carry it, then the fixed reason for
  // those that need one; the time of that reason goes in with the text replacements.
  // The layout takes the time and the reason together or neither: the half the model lacks is
  // the writer's own (the clock, the fixed reason), written in the layout's order.
  if (d.tpEmis == feContingenciaOFF || d.tpEmis == feContingenciaSCAN || d.tpEmis == feDPEC ||
      d.tpEmis == feSVCAN || d.tpEmis == feSVCRS || d.tpEmis == feFSDA) {
    // A reason the layout does not take (under 15 characters, over 256) gives way to the fixed one.
    const qsizetype tamanho = d.xJust().trimmed().size();
    const bool justificada = tamanho >= 15 && tamanho <= 256;
    // The security form (FS-DA) always takes the pair, the writer's own when the model has none
    // (the text replacements put no time in for it).
    const bool fsda = d.tpEmis == feFSDA;
    if (d.dhCont != 0)
      ide.SetdhCont(DataHora(d.dhCont));
    else if (justificada || fsda)
      ide.SetdhCont(DataHora(relogio ? relogio() : runtime::Now()));
    if (justificada)
      ide.SetxJust(d.xJust());
    else if (d.dhCont != 0 || fsda)
      ide.SetxJust(kJustificativaContingencia);
  }
  if ((d.tpEmis == feContingenciaOFF || d.tpEmis == feDPEC || d.tpEmis == feSVCAN ||
       d.tpEmis == feSVCRS) &&
      Branco(ide.xJust())) {
    dhCont = DataHora(relogio ? relogio() : runtime::Now());
    ide.SetxJust(kJustificativaContingencia);
  }
}

void Escritor::GeraNFref(const IXMLIde &ide) {
  // One document an NFref, as in 4.00 (an entry with several was one NFref the schema refuses).
  for (const auto &r : n.Identificacao.NFref) escritor400::Referencias(ide.NFref(), *r);
}

void Escritor::GeraEmitente() {
  const TEmitente &e = n.Emitente;
  IXMLEmit emit = inf.emit();
  escritor400::IdentificaEmitente(emit, e);
  emit.SetxFant(TTX(e.xFant()));
  Endereco(emit.enderEmit(), e.enderEmit);
  emit.SetIE(e.IE);
  emit.SetIEST(e.IEST);
  escritor400::InscricaoMunicipal(emit, e, true);
  emit.SetCRT(e.CRT);
}

void Escritor::GeraDestinatario() {
  const TDestinatario &d = n.Destinatario;
  const bool ex = UFDest() == u"EX";
  IXMLDest dest = inf.dest();
  // "-" stands for an element present but empty (emptied by the text replacements).
  if (!Homologacao()) {
    if (ex)
      dest.SetCNPJ(QStringLiteral("-"));
    else if (d.CNPJCPF().size() <= 11)
      dest.SetCPF(d.CNPJCPF());
    else
      dest.SetCNPJ(d.CNPJCPF());
  } else {
    dest.SetCNPJ(!ex && d.CNPJCPF().size() > 11 ? kCNPJHomologacao : QStringLiteral("-"));
  }
  dest.SetxNome(Homologacao() ? kNomeHomologacao : d.xNome());
  // This layout has no NFC-e and no recipient without a name: a consumer left unidentified (or
  // any nameless recipient) makes a document the schema refuses, so it is an error, the text
  // still written.
  if (!Homologacao() && Branco(d.xNome()))
    erro += QStringLiteral("\n\rDestinatário sem nome (xNome), obrigatório neste leiaute");
  // A recipient without a postal code (one abroad, or as a document read had it) gets none.
  Endereco(dest.enderDest(), d.enderDest, true);
  const QString ie = ZynUtils::RetiraPontuacao(d.IE());
  dest.SetIE(Homologacao() || ie.isEmpty() ? QStringLiteral("-") : ie);
  dest.SetISUF(d.ISUF);
  if (!d.Email().isEmpty()) dest.Setemail(d.Email());
}

// ---- items

// The pickup and delivery places the model has (a document read keeps its own).
void Escritor::GeraLocais() {
  if (!n.LocalRetirada.CpfCnpj.isEmpty()) escritor400::Local(inf.retirada(), n.LocalRetirada);
  if (!n.LocalEntrega.CpfCnpj.isEmpty()) escritor400::Local(inf.entrega(), n.LocalEntrega);
}

void Escritor::GeraItens() {
  for (size_t i = 0; i < n.Produtos.size(); ++i) {
    const TProduto &p = *n.Produtos[i];
    IXMLDet det = inf.det().Add();
    det.SetnItem(Int(static_cast<int>(i) + 1));
    GeraProduto(det.prod(), p);
    erro += escritor400::ErrosDI(p, static_cast<int>(i), true);

    IXMLImposto imp = det.imposto();
    // The approximate total of taxes (from PL_006r on), when the item has one: a document read
    // keeps its issuer's; an invoice built here fills none.
    if (EmCentavos(p.Imposto.vTotTrib)) imp.SetvTotTrib(V2(p.Imposto.vTotTrib));
    const bool servico = GeraICMS(imp, p, static_cast<int>(i));
    // The layout's service branch has room for neither IPI nor II.
    escritor400::IPIeII([&imp] { return imp; }, p.Imposto, p.CFOP.startsWith(u'3'),
                        {static_cast<int>(i), servico, false, n.IPIComoLido}, erro);
    escritor400::PisCofins([&imp] { return imp; }, p.Imposto);
    // A service's second pass: the situation follows the tax amount, but for a tax withheld (R)
    // or paid by a substitute (S), which the amount does not tell (rewritten N, the retention
    // was lost).
    const TISSQN &s = p.Imposto.ISSQN;
    if (NaoZero(s.vBC) || NaoZero(s.vISSQN)) {
      IXMLISSQN iss = imp.ISSQN();
      iss.SetvBC(V2(s.vBC));
      iss.SetvAliq(V2(s.vAliq));
      iss.SetvISSQN(V2(s.vISSQN));
      iss.SetcMunFG(Num("0000000", s.cMunFG));
      iss.SetcListServ(s.cListServ);
      const bool retidoOuSubstituto = s.cSitTrib == u"R" || s.cSitTrib == u"S";
      iss.SetcSitTrib(retidoOuSubstituto ? s.cSitTrib : s.vISSQN != 0 ? QStringLiteral("N") : QStringLiteral("I"));
    }
    if (!Branco(p.infAdProd())) det.SetinfAdProd(TTX(p.infAdProd(), QStringLiteral(".,%")));
  }
}

void Escritor::GeraProduto(const IXMLProd &prod, const TProduto &p) {
  prod.SetcProd(p.cProd());
  prod.SetcEAN(p.cEAN.isEmpty() ? QStringLiteral("-") : p.cEAN);
  prod.SetxProd(p.xProd());
  prod.SetNCM(p.NCM());
  prod.SetEXTIPI(p.EXTIPI);
  prod.SetCFOP(p.CFOP);
  prod.SetuCom(p.uCom);
  prod.SetqCom(V4(p.qCom));
  prod.SetvUnCom(escritor400::Unitario(p.vUnCom, p.vUnComLido, kUnitario));
  prod.SetvProd(V2(p.vProd));
  prod.SetcEANTrib(p.cEANTrib.isEmpty() ? QStringLiteral("-") : p.cEANTrib);
  prod.SetuTrib(p.uTrib);
  prod.SetqTrib(V4(p.qTrib));
  prod.SetvUnTrib(escritor400::Unitario(p.vUnTrib, p.vUnTribLido, kUnitario));
  if (EmCentavos(p.vFrete)) prod.SetvFrete(V2(p.vFrete));
  if (EmCentavos(p.vSeg)) prod.SetvSeg(V2(p.vSeg));
  if (EmCentavos(p.vDesc)) prod.SetvDesc(V2(p.vDesc));
  if (EmCentavos(p.vOutro)) prod.SetvOutro(V2(p.vOutro));
  prod.SetindTot(Int(p.indTot));

  escritor400::DeclaracoesImportacao(prod, p);
  // The layout puts the FCI number after the order reference (the binding declares it before).
  prod.SetxPed(p.xPed());
  prod.SetnItemPed(p.nItemPed);
  prod.SetnFCI(p.nFCI);

  const TVeiculos &v = p.veicProd;
  if (!v.chassi.isEmpty()) {
    escritor400::Veiculo(prod.veicProd(), v);
  }
  escritor400::MedicamentoEArmas(prod, p);
  if (!p.cProdANP.isEmpty()) {
    IXMLComb comb = prod.comb();
    comb.SetcProdANP(p.cProdANP);
    escritor400::Combustivel(comb, p.Combustivel, UFDest());
  }
}

bool Escritor::GeraICMS(const IXMLImposto &imp, const TProduto &p, int Indice) {
  const TISSQN &s = p.Imposto.ISSQN;
  const bool servico = NaoZero(s.vBC) || NaoZero(s.vISSQN) || !s.cListServ.isEmpty() || !s.cSitTrib.isEmpty();
  if (servico) {
    IXMLISSQN iss = imp.ISSQN();
    iss.SetvBC(V2(s.vBC));
    iss.SetvAliq(V2(s.vAliq));
    iss.SetvISSQN(V2(s.vISSQN));
    iss.SetcMunFG(Num("0000000", s.cMunFG));
    iss.SetcListServ(s.cListServ);
    iss.SetcSitTrib(s.cSitTrib);
  } else {
    const bool normal = n.Emitente.CRT == u"3";
    const bool escrito = normal ? GeraICMSNormal(imp, p.Imposto.ICMS) : GeraICMSSimples(imp, p.Imposto.ICMS);
    if (!escrito)
      erro += escritor400::ErroSemGrupoICMS(Indice, p.Imposto.ICMS.CST());
    else if (escritor400::SubstituicaoSemCodigo(normal, p.Imposto.ICMS))
      erro += escritor400::ErroSubstituicaoSemCodigo(Indice);
  }
  return servico;
}

// ICMS is fetched only for a code of the table: an unknown code writes no ICMS element at all,
// and the answer is false.
bool Escritor::GeraICMSSimples(const IXMLImposto &imp, const TIcms &i) {
  const QString &c = i.CST();
  const auto st = [&i](const auto &g, const QString &modBCST) {
    g.SetmodBCST(modBCST);
    escritor400::MVAEReducaoST(g, i);
    g.SetvBCST(V2(i.vBCST));
    g.SetpICMSST(V2(i.pICMSST));
    g.SetvICMSST(V2(i.vICMSST));
  };
  // An ICMSSN900 read bare (origin and code only) goes back bare: no ST modality, values or credit.
  if (c == u"900" && i.SoCodigo()) {
    IXMLICMSSN900 g = imp.ICMS().ICMSSN900();
    g.Setorig(i.orig);
    g.SetCSOSN(c);
    return true;
  }
  if (c == u"101") {
    IXMLICMSSN101 g = imp.ICMS().ICMSSN101();
    g.Setorig(i.orig);
    g.SetCSOSN(c);
    escritor400::CreditoSimples101(g, i);
  } else if (Um(c, {u"102", u"103", u"300", u"400"})) {
    IXMLICMSSN102 g = imp.ICMS().ICMSSN102();
    g.Setorig(i.orig);
    g.SetCSOSN(c);
  } else if (c == u"201") {
    IXMLICMSSN201 g = imp.ICMS().ICMSSN201();
    g.Setorig(i.orig);
    g.SetCSOSN(c);
    st(g, escritor400::CodigoModBCSTSimples(i, msPauta));
    escritor400::CreditoSimples(g, i);
  } else if (escritor400::CSOSNDoGrupo202(c)) {
    IXMLICMSSN202 g = imp.ICMS().ICMSSN202();
    g.Setorig(i.orig);
    g.SetCSOSN(c);
    st(g, escritor400::CodigoModBCSTSimples(i, msPauta));
  } else if (c == u"500") {
    IXMLICMSSN500 g = imp.ICMS().ICMSSN500();
    g.Setorig(i.orig);
    g.SetCSOSN(c);
    // The ST withheld earlier, unless a document read left it out and the model has none.
    if (!i.SemRetidoLido || escritor400::Difere(i.vBCSTRet) || escritor400::Difere(i.vICMSSTRet)) {
      g.SetvBCSTRet(V2(i.vBCSTRet));
      g.SetvICMSSTRet(V2(i.vICMSSTRet));
    }
  } else if (c == u"900") {
    IXMLICMSSN900 g = imp.ICMS().ICMSSN900();
    g.Setorig(i.orig);
    g.SetCSOSN(c);
    // A document read keeps each run as its issuer wrote it (see TIcms::OperacaoLida, STLida,
    // CreditoLido); an invoice built here writes them by its base.
    const bool credito = !i.SemCreditoLido || escritor400::Difere(i.vCredICMSSN);
    if (i.vBC > 0 || i.OperacaoLida) {
      g.SetmodBC(CodigoModBC(i.modBC));
      g.SetvBC(V2(i.vBC));
      if (i.pRedBC > 0) g.SetpRedBC(V2(i.pRedBC));
      // The schema wants the rate and the value beside a base, zero as they may be: left out,
      // the group was refused.
      g.SetpICMS(V2(i.pICMS));
      g.SetvICMS(V2(i.vICMS));
      if (i.vBCST > 0 || i.STLida) {
        st(g, CodigoModBCST(i.modBCST));
        if (credito) escritor400::CreditoSimples(g, i);
      } else if (i.CreditoLido || (i.SemCreditoLido && escritor400::Difere(i.vCredICMSSN))) {
        // The credit of a document read without ST: left out, it was lost.
        escritor400::CreditoSimples(g, i);
      }
    } else {
      if (!i.SemSTLida || escritor400::Difere(i.vBCST) || escritor400::Difere(i.vICMSST))
        st(g, CodigoModBCST(i.modBCST));
      if (credito) escritor400::CreditoSimples(g, i);
    }
  } else {
    return false;
  }
  return true;
}

bool Escritor::GeraICMSNormal(const IXMLImposto &imp, const TIcms &i) {
  const QString &c = i.CST();
  // An ICMS51 read bare (origin and code only) goes back bare.
  if (c == u"51" && i.SoCodigo()) {
    Cabecalho(imp.ICMS().ICMS51(), i);
    return true;
  }
  // modBCST (placed by the caller) then the margin, the reduction and the amounts.
  const auto st = [&i](const auto &g) {
    escritor400::MVAEReducaoST(g, i);
    g.SetvBCST(V2(i.vBCST));
    g.SetpICMSST(V2(i.pICMSST));
    g.SetvICMSST(V2(i.vICMSST));
  };
  const QString modBCST = CodigoModBCST(i.modBCST);
  if ((c == u"10" || c == u"90") && i.PartilhaLida) {
    // An item read in ICMSPart goes back there, with the share of the operation and the state
    // its issuer declared: written as ICMS10 or ICMS90 it lost both.
    IXMLICMSPart g = imp.ICMS().ICMSPart();
    Cabecalho(g, i);
    escritor400::OperacaoReducaoOpcional(g, i);
    g.SetmodBCST(escritor400::CodigoModBCSTICMS10(i.modBCST));
    st(g);
    g.SetpBCOp(V2(i.pBCOp));
    g.SetUFST(i.UFST.isEmpty() ? UFDest() : i.UFST);
  } else if (c == u"41" &&
             (i.RepasseLido || escritor400::Difere(i.vBCSTRet) || escritor400::Difere(i.vICMSSTRet) ||
              escritor400::Difere(i.vBCSTDest) || escritor400::Difere(i.vICMSSTDest))) {
    // The ST withheld earlier and passed on to the state of destination (ICMSST), as read: ICMS40
    // has no place for its values, which were lost.
    IXMLICMSST g = imp.ICMS().ICMSST();
    Cabecalho(g, i);
    g.SetvBCSTRet(V2(i.vBCSTRet));
    g.SetvICMSSTRet(V2(i.vICMSSTRet));
    g.SetvBCSTDest(V2(i.vBCSTDest));
    g.SetvICMSSTDest(V2(i.vICMSSTDest));
  } else if (c == u"00") {
    IXMLICMS00 g = imp.ICMS().ICMS00();
    Cabecalho(g, i);
    Operacao<false>(g, i);
  } else if (c == u"10") {
    IXMLICMS10 g = imp.ICMS().ICMS10();
    Cabecalho(g, i);
    Operacao<false>(g, i);
    g.SetmodBCST(escritor400::CodigoModBCSTICMS10(i.modBCST));
    st(g);
  } else if (c == u"20") {
    IXMLICMS20 g = imp.ICMS().ICMS20();
    Cabecalho(g, i);
    Operacao<true>(g, i);
  } else if (c == u"30") {
    IXMLICMS30 g = imp.ICMS().ICMS30();
    Cabecalho(g, i);
    g.SetmodBCST(modBCST);
    st(g);
  } else if (Um(c, {u"40", u"41", u"50"})) {
    IXMLICMS40 g = imp.ICMS().ICMS40();
    Cabecalho(g, i);
    // A relief of zero goes back with its reason as a document read had it; an invoice built here
    // writes the pair only for a relieved amount.
    if (!i.motDesICMS.isEmpty() && (i.vICMSDeson > 0 || i.DesoneracaoZeroLida)) {
      g.SetvICMS(V2(i.vICMSDeson));
      g.SetmotDesICMS(i.motDesICMS);
    }
  } else if (c == u"51") {
    IXMLICMS51 g = imp.ICMS().ICMS51();
    Cabecalho(g, i);
    // A document read without its own tax, or without its modality, reduction or tax due, gets
    // none of them made up, unless the model has since been given a value (as in 3.10 and 4.00).
    const bool operacao = !i.SemOperacaoLida || escritor400::Difere(i.vBC) || escritor400::Difere(i.vICMS);
    if (operacao && !i.SemModBCLido) g.SetmodBC(CodigoModBC(i.modBC));
    // Zero as they may be, as the later layouts write them: a deferral in full has a vICMS of
    // 0.00, and left out it was lost on the way back.
    if (operacao && (!i.SemPRedBCLido || escritor400::Difere(i.pRedBC))) g.SetpRedBC(V2(i.pRedBC));
    if (i.vBC > 0) g.SetvBC(V2(i.vBC));
    if (i.pICMS > 0) g.SetpICMS(V2(i.pICMS));
    if (operacao && (!i.SemVICMSLido || escritor400::Difere(i.vICMS))) g.SetvICMS(V2(i.vICMS));
  } else if (c == u"60") {
    IXMLICMS60 g = imp.ICMS().ICMS60();
    Cabecalho(g, i);
    // The ST withheld earlier, unless a document read left it out and the model has none.
    if (!i.SemRetidoLido || escritor400::Difere(i.vBCSTRet) || escritor400::Difere(i.vICMSSTRet)) {
      g.SetvBCSTRet(V2(i.vBCSTRet));
      g.SetvICMSSTRet(V2(i.vICMSSTRet));
    }
  } else if (c == u"70") {
    IXMLICMS70 g = imp.ICMS().ICMS70();
    Cabecalho(g, i);
    Operacao<true>(g, i);
    g.SetmodBCST(modBCST);
    st(g);
  } else if (c == u"90") {
    IXMLICMS90 g = imp.ICMS().ICMS90();
    Cabecalho(g, i);
    // Each run as a document read had it: its own tax or the ST left out are not made up.
    if (!i.SemOperacaoLida || escritor400::Difere(i.vBC) || escritor400::Difere(i.vICMS))
      escritor400::OperacaoReducaoOpcional(g, i);
    if (!i.SemSTLida || escritor400::Difere(i.vBCST) || escritor400::Difere(i.vICMSST)) {
      g.SetmodBCST(modBCST);
      st(g);
    }
  } else {
    return false;
  }
  return true;
}

// ---- closing groups

void Escritor::GeraTotais() {
  escritor400::TotaisNFe([this] { return inf.total(); }, n);
}

void Escritor::GeraTransp() {
  const TFrete &f = n.Frete;
  IXMLTransp transp = inf.transp();
  const QString modFrete = CodigoFrete(f.modFrete);
  transp.SetmodFrete(modFrete);
  // Own transport (3, 4) came with later layouts: this one refuses it, so the document is an
  // error rather than a success nobody can send.
  if (f.modFrete == pcProprioRemetente || f.modFrete == pcProprioDestinataio)
    erro += QStringLiteral("\n\rmodFrete %1 sem código neste leiaute").arg(modFrete);
  if (f.modFrete == pcSemFrete) {
    // Without freight no carrier nor vehicle is named, but the goods keep their volumes (a buyer
    // who fetches them): a document read with its volumes lost them on the way back.
    if (f.qVol > 0 || !f.esp.isEmpty() || !f.marca.isEmpty() || !f.nVol.isEmpty() || f.pesoL > 0 ||
        f.pesoB > 0 || !f.Lacres.isEmpty() || !f.OutrosVolumes.empty())
      escritor400::Volume(transp.vol().Add(), f);
    for (const TVolume &v : f.OutrosVolumes) escritor400::Volume(transp.vol().Add(), v);
    return;
  }
  escritor400::Transportador(transp, f);
}

void Escritor::GeraCobranca() {
  escritor400::FaturaLida(inf, n.Fatura);
  escritor400::Duplicatas(inf, n);
}

void Escritor::GeraInfAdic() {
  try {
    // An export keeps its group, and a DPEC registration its infAdic, without any text.
    if (!n.infAdFisco().isEmpty() || !n.infCpl().isEmpty() || !n.ObsCont.empty() || !n.RegDpec.isEmpty() ||
        !n.ObsContDeOutros.empty() || !n.ObsFisco.empty() || !n.NProc.isEmpty() || !n.OutrosProcRef.empty()) {
      IXMLInfAdic adic = inf.infAdic();
      adic.SetinfAdFisco(TTX(n.infAdFisco()));
      adic.SetinfCpl(TTX(n.infCpl()));
      // This system's one obsCont: every entry, payments included, goes into the options; the
      // entries of other programs follow it.
      if (!n.ObsCont.empty()) {
        QString opcoes;
        for (const auto &o : n.ObsCont) opcoes += o->xCampo + u'=' + TTX(o->xTexto) + u';';
        opcoes.chop(1);
        IXMLObsCont obs = adic.obsCont().Add();
        obs.SetxCampo(QStringLiteral("OBSZYN"));
        obs.SetxTexto(opcoes);
      }
      escritor400::Observacoes(adic.obsCont(), n.ObsContDeOutros, adic.obsCont().Count(), QStringLiteral("obsCont"),
                               erro);
      if (!n.RegDpec.isEmpty()) {
        IXMLObsFisco obs = adic.obsFisco().Add();
        obs.SetxCampo(n.RegDpecCampo.isEmpty() ? QStringLiteral("REGDPEC") : n.RegDpecCampo);
        obs.SetxTexto(n.RegDpec);
      }
      escritor400::Observacoes(adic.obsFisco(), n.ObsFisco, adic.obsFisco().Count(), QStringLiteral("obsFisco"),
                               erro);
      escritor400::ProcessosReferenciados(adic, n);
    }
    if (!n.Exporta.UFEmbarq.isEmpty() || !n.Exporta.xLocEmbarq.isEmpty()) {
      IXMLExporta exp = inf.exporta();
      exp.SetUFEmbarq(n.Exporta.UFEmbarq);
      exp.SetxLocEmbarq(n.Exporta.xLocEmbarq);
    }
    // The purchase whole, as the later layouts write it (a document read lost it).
    const TCompra &c = n.Compra;
    const QString nEmp = n.xNEmp.isEmpty() ? c.xNEmp.trimmed() : n.xNEmp;
    if (!nEmp.isEmpty()) inf.compra().SetxNEmp(nEmp);
    if (!c.xPed().trimmed().isEmpty()) inf.compra().SetxPed(c.xPed().trimmed());
    if (!c.xCont.trimmed().isEmpty()) inf.compra().SetxCont(c.xCont.trimmed());
  } catch (const runtime::Exception &e) {
    erro += QStringLiteral("\n\r") + e.Message();
  }
}

}  // namespace

}  // namespace escritor200

bool TNFeSerializer::NotaToXMLV200() {
  return EscreveXML([&] { return escritor200::Escritor(*FNota, FErroXML, Relogio).Executa(); });
}

}  // namespace uNFeSerializer

#pragma once
// Group readers that every layout reader shares: the bindings of the layouts name these groups'
// elements alike, so one template reads any of them. Texts become numbers and dates under
// FormatoXML(); absent elements arrive as empty texts and take the conversion's default.

#include <memory>
#include <optional>

#include <libxml/tree.h>

#include "common/zynutils/TextoXML.h"
#include "fiscal/model/NotaFiscalEletronica.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace uNFeSerializer {

// Not empty once blanks and control characters around it are gone: the test of the codes and
// keys that decide whether a group, an item or an instalment is read.
inline bool Preenchido(const QString &Texto) { return !runtime::Trim(Texto).isEmpty(); }

namespace leitura {

using namespace uNotaFiscalEletronicaObj;

TTipoNota TipoNota(const QString &c);
TTipoImpressao TipoImpressao(const QString &c);
TTipoAmbiente TipoAmbiente(const QString &c);
TFormaPagamento FormaPagamento(const QString &c);
TProcessoEmissao ProcessoEmissao(const QString &c);
// "4" is a return, as the writers write fnDevolucaoRetorno; credit and debit notes exist only
// with the reform groups.
TFinalidade Finalidade(const QString &c, bool Reforma);
// The codes of every layout; "9" (an NFC-e offline) only where the layout has it. Codes outside
// the table leave the model's value.
TFormaEmissao FormaEmissao(const QString &c, TFormaEmissao Atual, bool NFCe);
// "0" and "1" to "2": base modality of the ICMS; any other code is the operation value.
TModDetBaseCalculoICMS ModBC(const QString &c);
// "0" to "4" of the ST base modality; any other code gives Outro.
TModDetBaseCalculoICMSST ModBCSTAte4(const QString &c, TModDetBaseCalculoICMSST Outro);
// One program option (key and value of the options entry) applied to Nota and kept in its
// ObsCont; false, and nothing done, for a key the program does not know.
bool AplicaOpcao(TNotaFiscalEletronica &Nota, const QString &Chave, const QString &Valor);

// The offset of the issue (dhEmi) in whole hours, the zone in which the writers give every
// date-time back (TimeZone); false for a text without one or an offset with minutes.
bool FusoDaEmissao(const QString &dhEmi, int &Horas);

// A date-time of the document (dhSaiEnt, dhCont) as the local time of the offset its issue (dhEmi)
// is written in, the one zone the model keeps; one without an offset, or in the issue's, as read.
TDateTime LeDataHoraNoFusoDaEmissao(const QString &Texto, const QString &dhEmi);
// Every ";" piece of an options text in turn: its key before the first "=", its value up to the
// next one; a piece without "=" is a key with an empty value. A key that repeats wins last.
// GuardaDesconhecidas (options of the entry named OBSZYN): a key it does not know, given with
// "=", is kept in ObsCont with its whole value, for the writers to give back in the entry; not one
// named as a payment line. A piece without "=" right after a key so kept is the rest of its value
// (a value that held a ";"). True when some key was known.
bool AplicaOpcoes(TNotaFiscalEletronica &Nota, const QString &Opcoes, bool GuardaDesconhecidas = false);
// AplicaOpcoes, for options taken from an entry of no known name that was kept in
// ObsContDeOutros at Indice (-1: none): when they give an option, the entry is this system's
// options under an older name, which the writers write as OBSZYN, and leaves the kept ones.
// DoObszyn: the options are those of the entry named OBSZYN (AplicaOpcoes' GuardaDesconhecidas).
void AplicaOpcoesDeEntrada(TNotaFiscalEletronica &Nota, const QString &Opcoes, qsizetype Indice,
                           bool DoObszyn = false);
// modFrete of 2.00 and 4.00: "0" to "4", anything else no freight.
TModalidadeFrete ModalidadeFrete(const QString &c);
// The text as the readers parse it: every CR LF + blank gone (wherever it stands), and
// "nfeProcB2B" in any case renamed, so that a B2B envelope no longer answers to nfeProc. A text
// with neither is given back as it came (the same data, not a copy).
QString PreparaTexto(const QString &Xml);
// The element the 2.00 and 3.10 readers read, as text, from a text already through
// PreparaTexto: the nfeProc element when the text holds "<nfeProc" (Proc true), else the NFe
// element, cut out of the text with what stands around it dropped. A text whose NF-e elements all
// carry a prefix (nfe:NFe) holds neither mark: it is parsed and the first nfeProc of the NF-e
// namespace, else its first NFe, is taken from the tree with the namespaces it uses. Raises
// runtime::Exception for such a text that does not parse.
QString RecortaDocumento(const QString &Texto, bool &Proc);
// dhRecbto (year-month-dayThh:mm:ss and an offset) as its local date and time; the offset is
// dropped. Padrao when the text is no such date-time.
TDateTime DataHoraRecebimento(const QString &dhRecbto, TDateTime Padrao);

// The decimal element of the group g with the name of the model's property m.c.
#define QLV_DEC(c) m.c = LeDecimal(g.c())

// An address of emit or dest: both types carry the same elements.
template <class E>
void LeEndereco(const E &Xml, TEndereco &End) {
  End.SetxLgr(Xml.xLgr());
  End.Setnro(Xml.nro());
  End.SetxCpl(Xml.xCpl());
  End.SetxBairro(Xml.xBairro());
  End.cMun = LeInteiro(Xml.cMun());
  End.SetxMun(Xml.xMun());
  End.SetUF(Xml.UF());
  End.CEP = LeInteiro(Xml.CEP());
  End.cPais = LeInteiro(Xml.cPais());
  End.SetxPais(Xml.xPais());
  End.fone = Xml.fone();
}

template <class G>
void LeEmitente(const G &emit, TEmitente &e) {
  e.SetCNPJ(emit.CNPJ());
  e.SetCPF(emit.CPF());
  e.SetxNome(emit.xNome());
  e.SetxFant(emit.xFant());
  LeEndereco(emit.enderEmit(), e.enderEmit);
  e.IE = emit.IE();
  e.IEST = emit.IEST();
  e.IM = emit.IM();
  e.CNAE = emit.CNAE();
  e.CRT = emit.CRT();
}

// The recipient; its address, IE, ISUF and e-mail only for an NF-e, or for a consumer invoice
// (model of the document already read) that names a street.
template <class G>
void LeDestinatario(const G &dest, TDestinatario &d, const QString &Modelo) {
  // The person type first: the setter pads CNPJCPF by it.
  if (const QString cnpj = dest.CNPJ(); !cnpj.isEmpty()) {
    d.TipoPessoa = tpPessoaJuridica;
    d.SetCNPJCPF(cnpj);
  } else {
    d.TipoPessoa = tpPessoaFisica;
    d.SetCNPJCPF(dest.CPF());
  }
  d.SetxNome(dest.xNome());
  if (Modelo != u"55" && Modelo != u"65" && Modelo != u"59") return;
  // The writers write these whether or not the consumer has a street: read only with the
  // address, a consumer invoice read and written again lost its e-mail.
  d.ISUF = dest.ISUF();
  d.SetEmail(dest.email());
  if (Modelo != u"55" && ZynUtils::TrataTextoXML(dest.enderDest().xLgr()).isEmpty()) return;
  LeEndereco(dest.enderDest(), d.enderDest);
  d.SetIE(dest.IE());
}

// The elements of ide that every layout has and reads alike; the codes whose tables differ, the
// contingency and the references are the layout's.
template <class G>
void LeIdentificacao(const G &ide, TIde &i) {
  i.cUF = LeInteiro(ide.cUF());
  i.cNF = LeDecimal(ide.cNF());
  i.SetnatOp(ide.natOp());
  i.modNF = ide.mod();
  i.serie = LeInteiro(ide.serie());
  i.nNF = LeDecimal(ide.nNF());
  i.tpNF = TipoNota(ide.tpNF());
  i.cMunFG = LeInteiro(ide.cMunFG());
  i.tpImp = TipoImpressao(ide.tpImp());
  i.cDV = LeInteiro(ide.cDV());
  i.tpAmb = TipoAmbiente(ide.tpAmb());
  i.procEmi = ProcessoEmissao(ide.procEmi());
  i.verProc = ide.verProc();
  i.SetxJust(ide.xJust());
}

// Every referenced document, all its alternatives read (the absent ones give "" and 0).
template <class L>
void LeReferencias(const L &refs, TIde &i) {
  for (int n = 0, total = refs.Count(); n < total; ++n) {
    const auto ref = refs.Items(n);
    auto r = std::make_unique<TNFref>();
    r->refNFe = ref.refNFe();
    r->refCTe = ref.refCTe();
    const auto nf = ref.refNF();
    r->RefNF.cUF = LeInteiro(nf.cUF());
    r->RefNF.AAMM = nf.AAMM();
    r->RefNF.CNPJ = nf.CNPJ();
    r->RefNF.modelo = nf.mod();
    r->RefNF.serie = LeInteiro(nf.serie());
    r->RefNF.nNF = LeInteiro(nf.nNF());
    const auto nfp = ref.refNFP();
    r->RefNFP.cUF = LeInteiro(nfp.cUF());
    r->RefNFP.AAMM = nfp.AAMM();
    r->RefNFP.CNPJCPF = nfp.CNPJ().isEmpty() ? nfp.CPF() : nfp.CNPJ();
    if (const QString ie = nfp.IE(); !ie.isEmpty()) r->RefNFP.IE = ie;
    r->RefNFP.modelo = nfp.mod();
    r->RefNFP.serie = LeInteiro(nfp.serie());
    r->RefNFP.nNF = LeInteiro(nfp.nNF());
    const auto ecf = ref.refECF();
    r->RefECF.modelo = ecf.mod();
    r->RefECF.nECF = ecf.nECF();
    r->RefECF.nCOO = ecf.nCOO();
    if constexpr (requires { ref.refNFeSig(); })
      if (const QString sig = ref.refNFeSig(); !sig.isEmpty()) r->RefNFeSig = sig;
    i.NFref.push_back(std::move(r));
  }
}

// ICMSTot: the elements the layout has (the relief since 3.10, the poverty fund and returned IPI
// since 4.00).
template <class G>
void LeTotalICMS(const G &icms, TTotalICMS &t) {
  t.vBC = LeDecimal(icms.vBC());
  t.vICMS = LeDecimal(icms.vICMS());
  if constexpr (requires { icms.vICMSDeson(); }) t.vICMSDeson = LeDecimal(icms.vICMSDeson());
  t.vBCST = LeDecimal(icms.vBCST());
  t.vST = LeDecimal(icms.vST());
  if constexpr (requires { icms.vFCPST(); }) t.vFCPST = LeDecimal(icms.vFCPST());
  t.vProd = LeDecimal(icms.vProd());
  if constexpr (requires { icms.vFCP(); }) t.vFCP = LeDecimal(icms.vFCP());
  t.vFrete = LeDecimal(icms.vFrete());
  t.vSeg = LeDecimal(icms.vSeg());
  t.vDesc = LeDecimal(icms.vDesc());
  t.vII = LeDecimal(icms.vII());
  t.vIPI = LeDecimal(icms.vIPI());
  if constexpr (requires { icms.vIPIDevol(); }) t.vIPIDevol = LeDecimal(icms.vIPIDevol());
  // The approximate total of taxes the issuer declared (3.10 and 4.00).
  if constexpr (requires { icms.vTotTrib(); }) t.vTotTrib = LeDecimal(icms.vTotTrib());
  t.vPIS = LeDecimal(icms.vPIS());
  t.vCOFINS = LeDecimal(icms.vCOFINS());
  t.vOutro = LeDecimal(icms.vOutro());
  t.vNF = LeDecimal(icms.vNF());
}

// The five values of ISSQNtot that every layout has.
template <class G>
void LeTotalISSQN(const G &iss, TTotalISSQN &s) {
  s.vServ = LeDecimal(iss.vServ());
  s.vBC = LeDecimal(iss.vBC());
  s.vISS = LeDecimal(iss.vISS());
  s.vPIS = LeDecimal(iss.vPIS());
  s.vCOFINS = LeDecimal(iss.vCOFINS());
  // The deduction, where the layout has it: the writers write it from the model.
  if constexpr (requires { iss.vDeducao(); }) s.vDeducao = LeDecimal(iss.vDeducao());
  // The retentions, the discounts and the special regime, where the layout has them (3.10 and
  // 4.00): the writers write them from the model.
  if constexpr (requires { iss.vISSRet(); }) {
    s.vOutro = LeDecimal(iss.vOutro());
    s.vDescIncond = LeDecimal(iss.vDescIncond());
    s.vDescCond = LeDecimal(iss.vDescCond());
    s.vISSRet = LeDecimal(iss.vISSRet());
    s.cRegTrib = iss.cRegTrib();
  }
}

template <class G>
void LeRetencoes(const G &ret, TTotalRetencaoTributos &r) {
  r.vRetPIS = LeDecimal(ret.vRetPIS());
  r.vRetCOFINS = LeDecimal(ret.vRetCOFINS());
  r.vRetCSLL = LeDecimal(ret.vRetCSLL());
  r.vBCIRRF = LeDecimal(ret.vBCIRRF());
  r.vIRRF = LeDecimal(ret.vIRRF());
  r.vBCRetPrev = LeDecimal(ret.vBCRetPrev());
  r.vRetPrev = LeDecimal(ret.vRetPrev());
}

// One vol into a TFrete (its first volume) or a TVolume, which name the same fields.
template <class G, class V>
void LeVolume(const G &vol, V &v) {
  v.qVol = LeInteiro(vol.qVol());
  v.esp = vol.esp();
  v.marca = vol.marca();
  v.nVol = vol.nVol();
  v.pesoL = LeDecimal(vol.pesoL());
  v.pesoB = LeDecimal(vol.pesoB());
  const auto lacres = vol.lacres();
  for (int i = 0, total = lacres.Count(); i < total; ++i) v.Lacres << lacres.Items(i).nLacre();
}

// A pickup or delivery place (retirada, entrega), with the name, postcode, country, phone,
// e-mail and IE where the layout has them.
template <class L>
void LeLocal(const L &Xml, TLocal &Local) {
  Local.CpfCnpj = Xml.CNPJ() + Xml.CPF();
  Local.SetLogradouro(Xml.xLgr());
  Local.Numero = Xml.nro();
  Local.SetComplemento(Xml.xCpl());
  Local.SetBairro(Xml.xBairro());
  Local.CodMunicipio = Xml.cMun();
  Local.SetNomeMunicipio(Xml.xMun());
  Local.UF = Xml.UF();
  if constexpr (requires { Xml.xNome(); }) {
    Local.SetNome(Xml.xNome());
    Local.CEP = Xml.CEP();
    Local.CodPais = Xml.cPais();
    Local.NomePais = Xml.xPais();
    Local.Telefone = Xml.fone();
    Local.Email = Xml.email();
    Local.IE = Xml.IE();
  }
}

// The tax returned on an item (impostoDevol).
template <class D>
void LeImpostoDevolvido(const D &Det, TProduto &Produto) {
  const auto devol = Det.impostoDevol();
  Produto.ImpostoDevolvido.pDevol = LeDecimal(devol.pDevol());
  Produto.ImpostoDevolvido.vIPIDevol = LeDecimal(devol.IPI().vIPIDevol());
}

// transp but its modFrete, whose codes differ between layouts.
template <class G>
void LeTransporte(const G &transp, TFrete &f) {
  const auto t = transp.transporta();
  f.SetxNome(t.xNome());
  f.SetxEnder(t.xEnder());
  f.SetxMun(t.xMun());
  f.UF = t.UF();
  f.SetIE(t.IE());
  // The person type follows the document the carrier has, so a CPF is padded as a CPF and
  // written back as one.
  const QString cnpj = t.CNPJ();
  const bool juridica = Preenchido(cnpj);
  const QString documento = juridica ? cnpj : t.CPF();
  if (Preenchido(documento)) f.TipoPessoa = juridica ? tpPessoaJuridica : tpPessoaFisica;
  f.SetCNPFCPF(documento);

  const auto ret = transp.retTransp();
  f.vServ = LeDecimal(ret.vServ());
  f.vBCRet = LeDecimal(ret.vBCRet());
  f.pICMSRet = LeDecimal(ret.pICMSRet());
  f.vICMSRet = LeDecimal(ret.vICMSRet());
  f.CFOP = ret.CFOP();
  f.cMunFG = LeInteiro(ret.cMunFG());

  const auto veic = transp.veicTransp();
  f.placa = veic.placa();
  f.UFPlaca = veic.UF();
  f.RNTC = veic.RNTC();
  const auto reboques = transp.reboque();
  for (int i = 0, total = reboques.Count(); i < total; ++i) {
    const auto r = reboques.Items(i);
    f.Reboques.push_back({r.placa(), r.UF(), r.RNTC()});
  }
  f.vagao = transp.vagao();
  f.balsa = transp.balsa();

  // The first volume in the transport's own fields, the others after it, each with its seals.
  const auto vols = transp.vol();
  for (int i = 0, total = vols.Count(); i < total; ++i) {
    if (i == 0) {
      LeVolume(vols.Items(i), f);
    } else {
      f.OutrosVolumes.emplace_back();
      LeVolume(vols.Items(i), f.OutrosVolumes.back());
    }
  }
}

// One title per dup, in document order, unless it has neither a number nor an amount; fat is
// not read. The schemas make nDup optional: an instalment the issuer did not number is still
// owed, and skipped it was lost from the invoice read.
template <class L>
void LeCobranca(const L &dups, TNotaFiscalEletronica &Nota) {
  for (int n = 0, total = dups.Count(); n < total; ++n) {
    const auto dup = dups.Items(n);
    const QString nDup = dup.nDup();
    const double vDup = LeDecimal(dup.vDup());
    if (!Preenchido(nDup) && vDup == 0) continue;
    auto t = std::make_unique<TTitulo>();
    t->nDup = nDup;
    t->dVenc = LeData(dup.dVenc());
    t->vDup = vDup;
    Nota.Titulos.push_back(std::move(t));
  }
}

// One payment (4.00's detPag, 3.10's pag) with every element its layout has, appended to Pag as
// read: the writers write a read payment group back as it came.
template <class G>
void LePagamento(const G &g, TNotaFiscalEletronica &Nota) {
  auto p = std::make_unique<TTPag>();
  p->tPag = LeInteiro(g.tPag());
  p->vPag = LeDecimal(g.vPag());
  if constexpr (requires { g.indPag(); }) {
    p->indPag = runtime::Trim(g.indPag());
    p->xPag = g.xPag();
    p->dPag = LeData(g.dPag());
    p->CNPJPag = g.CNPJPag();
    p->UFPag = g.UFPag();
  }
  const auto card = g.card();
  p->card.tpIntegra = LeInteiro(card.tpIntegra());
  p->card.CNPJ = card.CNPJ();
  p->card.tBand = LeInteiro(card.tBand());
  p->card.cAut = card.cAut();
  if constexpr (requires { card.CNPJReceb(); }) {
    p->card.CNPJReceb = card.CNPJReceb();
    p->card.idTermPag = card.idTermPag();
  }
  Nota.Pag.push_back(std::move(p));
  Nota.PagComoLido = true;
}

// infAdFisco and infCpl through their cleaning setters, and the program options back to their
// defaults before the options entry is read (NaoImpIPIItem and TranspBranco are not reset).
template <class G>
void IniciaInfAdic(const G &adic, TNotaFiscalEletronica &Nota) {
  Nota.SetinfAdFisco(adic.infAdFisco());
  Nota.SetinfCpl(adic.infCpl());
  Nota.ImpPerDesc = false;
  Nota.ImpValDesc = false;
  Nota.ImpTotDesc = false;
  Nota.ImpDtHrSaida = false;
  Nota.ImpCRT = QStringLiteral("N");
}

// Every procRef in order: the first in the document's own fields, the others after it. An
// indProc that is no integer fails the reading, as it always has.
template <class L>
void LeProcessos(const L &procs, TNotaFiscalEletronica &Nota) {
  for (int n = 0, total = procs.Count(); n < total; ++n) {
    const auto proc = procs.Items(n);
    TProcRef r;
    r.nProc = proc.nProc();
    if (const QString v = proc.indProc(); !v.isEmpty()) r.indProc = runtime::StrToInt(v);
    if constexpr (requires { proc.tpAto(); }) r.tpAto = proc.tpAto();
    if (n == 0) {
      Nota.NProc = r.nProc;
      Nota.IndProc = r.indProc;
      Nota.TpAto = r.tpAto;
    } else {
      Nota.OutrosProcRef.push_back(r);
    }
  }
}

// An entry of obsCont or obsFisco kept as read, in the list given.
template <class O>
void GuardaObservacao(TLista<O> &Lista, const QString &Campo, const QString &Texto) {
  auto o = std::make_unique<O>();
  o->xCampo = Campo;
  o->xTexto = Texto;
  Lista.push_back(std::move(o));
}

// ---- items

template <class G>
void LeProduto(const G &g, TProduto &m) {
  m.SetcProd(g.cProd());
  m.cEAN = g.cEAN();
  m.SetxProd(g.xProd());
  m.SetNCM(g.NCM());
  // The other bar codes (4.00) and the NVE codes (3.10 and 4.00), where the layout has them.
  if constexpr (requires { g.cBarra(); }) {
    m.cBarra = g.cBarra();
    m.cBarraTrib = g.cBarraTrib();
  }
  if constexpr (requires { g.NVE(); }) {
    const auto nves = g.NVE();
    for (int i = 0, total = nves.Count(); i < total; ++i) m.NVE << nves.Items(i);
  }
  if constexpr (requires { g.CEST(); }) m.CEST = g.CEST();
  // The scale of production, its maker and the benefit code (4.00), which the writer writes back
  // from the model: unread, a product made by another company at no relevant scale went back out
  // as made at scale, without its maker, and every item lost its tax benefit code.
  if constexpr (requires { g.indEscala(); }) {
    const QString escala = runtime::Trim(g.indEscala());
    m.IndicadorEscala = escala != u"N";
    // With a CEST the indicator goes back as it came ("S", "N" or none), with the maker it named.
    if (Preenchido(m.CEST)) {
      m.EscalaComoLida = true;
      m.indEscalaLido = escala;
    }
    m.CNPJFab = g.CNPJFab();
    m.CodBeneficioFiscal = g.cBenef();
    m.tpCredPresIBSZFM = g.tpCredPresIBSZFM();
  }
  if constexpr (requires { g.nRECOPI(); }) m.nRECOPI = g.nRECOPI();
  m.EXTIPI = g.EXTIPI();
  m.CFOP = g.CFOP();
  m.uCom = g.uCom();
  QLV_DEC(qCom);
  QLV_DEC(vUnCom);
  m.vUnComLido = g.vUnCom();
  QLV_DEC(vProd);
  m.cEANTrib = g.cEANTrib();
  m.uTrib = g.uTrib();
  QLV_DEC(qTrib);
  QLV_DEC(vUnTrib);
  m.vUnTribLido = g.vUnTrib();
  QLV_DEC(vFrete);
  QLV_DEC(vSeg);
  QLV_DEC(vDesc);
  QLV_DEC(vOutro);
  m.indTot = LeInteiro(g.indTot(), 1);
  if constexpr (requires { g.indBemMovelUsado(); }) m.indBemMovelUsado = g.indBemMovelUsado();
  m.SetxPed(g.xPed());
  m.nItemPed = g.nItemPed();
}

// One adi into a TDI (its first addition) or a TAdicao, which name the same fields.
template <class G, class A>
void LeAdicao(const G &adi, A &a) {
  a.nAdicao = LeInteiro(adi.nAdicao());
  a.nSeqAdic = LeInteiro(adi.nSeqAdic());
  a.cFabricante = adi.cFabricante();
  a.vDescDI = LeDecimal(adi.vDescDI());
  // The drawback act, where the layout has it (2.00 has none).
  if constexpr (requires { adi.nDraw(); }) a.nDraw = adi.nDraw();
}

// One DI with every adi in order; a DI without adi fails the reading.
template <class G>
void LeImportacao(const G &g, TDI &m) {
  m.nDI = g.nDI();
  m.dDI = LeData(g.dDI());
  m.xLocDesemb = g.xLocDesemb();
  m.UFDesemb = g.UFDesemb();
  m.dDesemb = LeData(g.dDesemb());
  m.cExportador = g.cExportador();
  // The way of transport and of import, the AFRMM and the acquirer (2.00 has none of them).
  if constexpr (requires { g.tpIntermedio(); }) {
    m.tpViaTransp = g.tpViaTransp();
    m.TemAFRMM = Preenchido(g.vAFRMM());
    m.vAFRMM = LeDecimal(g.vAFRMM());
    m.tpIntermedio = g.tpIntermedio();
    m.CNPJ = g.CNPJ();
    if constexpr (requires { g.CPF(); }) m.CPF = g.CPF();
    m.UFTerceiro = g.UFTerceiro();
    m.ComoLido = true;
  }
  const auto adis = g.adi();
  LeAdicao(adis.Items(0), m);
  for (int i = 1, total = adis.Count(); i < total; ++i) {
    m.OutrasAdicoes.emplace_back();
    LeAdicao(adis.Items(i), m.OutrasAdicoes.back());
  }
}

template <class G>
void LeVeiculo(const G &g, TVeiculos &m) {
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

// An optional decimal element: kept only when the document has it.
inline std::optional<double> LeOpcional(const QString &Texto) {
  return Preenchido(Texto) ? std::optional<double>(LeDecimal(Texto)) : std::nullopt;
}

// cobr/fat as read (every layout), each element only when the document has it: the writers
// write it back.
template <class F>
void LeFatura(const F &fat, TFatura &f) {
  f.nFat = fat.nFat();
  f.vOrig = LeOpcional(fat.vOrig());
  f.vDesc = LeOpcional(fat.vDesc());
  f.vLiq = LeOpcional(fat.vLiq());
  f.Lida = !f.nFat.isEmpty() || f.vOrig || f.vDesc || f.vLiq;
}

// What a comb carries beyond its code, each element where the layout has it.
template <class G>
void LeCombustivel(const G &comb, TCombustivel &m) {
  if constexpr (requires { comb.pGLP(); }) {
    m.pGLP = LeOpcional(comb.pGLP());
    m.pGNn = LeOpcional(comb.pGNn());
    m.pGNi = LeOpcional(comb.pGNi());
    m.vPart = LeOpcional(comb.vPart());
    m.pBio = LeOpcional(comb.pBio());
    const auto origens = comb.origComb();
    for (int i = 0, total = origens.Count(); i < total; ++i) {
      const auto o = origens.Items(i);
      m.origComb.push_back({o.indImport(), o.cUFOrig(), LeDecimal(o.pOrig())});
    }
  }
  if constexpr (requires { comb.pMixGN(); }) m.pMixGN = LeOpcional(comb.pMixGN());
  m.CODIF = comb.CODIF();
  m.qTemp = LeOpcional(comb.qTemp());
  m.UFCons = comb.UFCons();
  if (const auto cide = comb.CIDE(); Preenchido(cide.qBCProd()) || Preenchido(cide.vCIDE()))
    m.CIDE = TCIDE{LeDecimal(cide.qBCProd()), LeDecimal(cide.vAliqProd()), LeDecimal(cide.vCIDE())};
  if constexpr (requires { comb.encerrante(); }) {
    if (const auto e = comb.encerrante(); Preenchido(e.nBico()))
      m.encerrante = TEncerrante{e.nBico(), e.nBomba(), e.nTanque(), LeDecimal(e.vEncIni()), LeDecimal(e.vEncFin())};
  }
}

// The batches, the medicine, the weapons and the NFF data of a product. Layout 4.00 has the
// batches in rastro and one med; 2.00 and 3.10 a med per batch, with its price.
template <class G>
void LeGruposDoProduto(const G &prod, TProduto &Produto) {
  if constexpr (requires { prod.rastro(); }) {
    const auto lotes = prod.rastro();
    for (int i = 0, total = lotes.Count(); i < total; ++i) {
      const auto r = lotes.Items(i);
      Produto.Rastro.push_back({r.nLote(), LeDecimal(r.qLote()), LeData(r.dFab()), LeData(r.dVal()), r.cAgreg(), 0});
    }
    if (const auto med = prod.med(); Preenchido(med.cProdANVISA())) {
      Produto.Med.Informado = true;
      Produto.Med.cProdANVISA = med.cProdANVISA();
      Produto.Med.xMotivoIsencao = med.xMotivoIsencao();
      Produto.Med.vPMC = LeDecimal(med.vPMC());
    }
    const auto nff = prod.infProdNFF();
    Produto.infProdNFF = {nff.cProdFisco(), nff.cOperNFF()};
    if (const auto emb = prod.infProdEmb(); Preenchido(emb.xEmb()))
      Produto.infProdEmb = {emb.xEmb(), LeDecimal(emb.qVolEmb()), emb.uEmb()};
  } else {
    const auto meds = prod.med();
    for (int i = 0, total = meds.Count(); i < total; ++i) {
      const auto m = meds.Items(i);
      const double preco = LeDecimal(m.vPMC());
      Produto.Rastro.push_back({m.nLote(), LeDecimal(m.qLote()), LeData(m.dFab()), LeData(m.dVal()), QString(), preco});
      if (i == 0) Produto.Med.vPMC = preco;
      Produto.Med.Informado = true;
    }
  }
  const auto armas = prod.arma();
  for (int i = 0, total = armas.Count(); i < total; ++i) {
    const auto a = armas.Items(i);
    Produto.Armas.push_back({a.tpArma(), a.nSerie(), a.nCano(), a.descr()});
  }
}

// The goods of an item: prod, its import declarations, the vehicle (read whether or not
// the item has one: absent, tpOp becomes toOutros) and the fuel code when there is one.
template <class G>
void LeMercadoria(const G &prod, TProduto &Produto) {
  LeProduto(prod, Produto);
  const auto dis = prod.DI();
  for (int i = 0, total = dis.Count(); i < total; ++i) {
    if (i == 0) {
      LeImportacao(dis.Items(i), Produto.DI);
    } else {
      Produto.OutrasDI.emplace_back();
      LeImportacao(dis.Items(i), Produto.OutrasDI.back());
    }
  }
  // Every detExport in order, each part kept only when the document has it (3.10 and 4.00).
  if constexpr (requires { prod.detExport(); }) {
    const auto exps = prod.detExport();
    for (int i = 0, total = exps.Count(); i < total; ++i) {
      const auto e = exps.Items(i);
      TDetExport d;
      d.nDraw = e.nDraw();
      if (const auto ind = e.exportInd(); Preenchido(ind.nRE()) || Preenchido(ind.chNFe()))
        d.exportInd = TExportInd{ind.nRE(), ind.chNFe(), LeDecimal(ind.qExport())};
      Produto.DetExport.push_back(d);
    }
  }
  Produto.nFCI = prod.nFCI();
  LeVeiculo(prod.veicProd(), Produto.veicProd);
  if (const auto comb = prod.comb(); !comb.cProdANP().isEmpty()) {
    Produto.cProdANP = comb.cProdANP();
    // The product's description by the agency, where the layout has it: the writer writes it.
    if constexpr (requires { comb.descANP(); }) Produto.descANP = comb.descANP();
    LeCombustivel(comb, Produto.Combustivel);
  }
  LeGruposDoProduto(prod, Produto);
}

// An infAdProd that holds elements costs only itself, not the item.
template <class D>
void LeInfAdProd(const D &det, TProduto &Produto) {
  try {
    Produto.SetinfAdProd(det.infAdProd());
  } catch (const runtime::Exception &) {
    Produto.SetinfAdProd(QString());
  }
}

// The code element of an ICMS group first, the untrimmed text to the setter, then orig; false,
// and nothing written, when the code is blank.
template <class G>
bool CodigoICMS(const G &g, TIcms &m) {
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

// True when the group's element holds no element but its origin and its code (orig, CST or CSOSN).
inline bool SoOrigemECodigo(const fiscal::xml::Node &g) {
  for (xmlNode *e = g.Element() ? xmlFirstElementChild(g.Element()) : nullptr; e; e = xmlNextElementSibling(e))
    if (xmlStrcmp(e->name, BAD_CAST "orig") != 0 && xmlStrcmp(e->name, BAD_CAST "CST") != 0 &&
        xmlStrcmp(e->name, BAD_CAST "CSOSN") != 0)
      return false;
  return true;
}

// The normal base: modBC, vBC, pICMS and vICMS (pRedBC where the group has it).
template <class G>
void Proprio(const G &g, TIcms &m) {
  m.modBC = ModBC(g.modBC());
  if constexpr (requires { g.pRedBC(); }) QLV_DEC(pRedBC);
  QLV_DEC(vBC);
  QLV_DEC(pICMS);
  QLV_DEC(vICMS);
}

// The ST base after its modality: pMVAST to vICMSST, and the poverty fund's where the layout
// has it.
template <class G>
void SubstituicaoTributaria(const G &g, TIcms &m) {
  QLV_DEC(pMVAST);
  QLV_DEC(pRedBCST);
  QLV_DEC(vBCST);
  QLV_DEC(pICMSST);
  QLV_DEC(vICMSST);
  if constexpr (requires { g.vBCFCPST(); }) {
    QLV_DEC(vBCFCPST);
    QLV_DEC(pFCPST);
    QLV_DEC(vFCPST);
  }
}

// A relief is taken when there is one, with its deduction flag where the layout has one (the
// 4.00 writer writes it beside the relief); a relief of zero given with its reason is taken too,
// marked as read, so that the writer gives it back. A negative one is dropped, and a zero does not
// replace a relief read before it from another group.
template <class G>
void Desoneracao(const G &g, TIcms &m) {
  const double valor = LeDecimal(g.vICMSDeson());
  const bool zeroComMotivo =
      valor == 0 && !(m.vICMSDeson > 0) && Preenchido(g.vICMSDeson()) && Preenchido(g.motDesICMS());
  if (valor > 0 || zeroComMotivo) {
    m.vICMSDeson = valor > 0 ? valor : 0;
    m.motDesICMS = g.motDesICMS();
    m.DesoneracaoZeroLida = zeroComMotivo;
    if constexpr (requires { g.indDeduzDeson(); }) m.indDeduzDeson = g.indDeduzDeson();
  }
}

// ICMS40 (exempt, not taxed, suspended): its relief, or none at all.
template <class G>
void DesoneracaoIsento(const G &g, TIcms &m) {
  m.vICMSDeson = 0;
  Desoneracao(g, m);
}

// The Simples Nacional ST groups: the MVA and the reduction of the base, vBCST, pICMSST, vICMSST.
template <class G>
void SimplesST(const G &g, TIcms &m) {
  QLV_DEC(pMVAST);
  QLV_DEC(pRedBCST);
  QLV_DEC(vBCST);
  QLV_DEC(pICMSST);
  QLV_DEC(vICMSST);
}

// The aliquot groups of PIS and COFINS: CST kept as read, then base, rate and value; the
// other-operations group may carry a quantity and a value per unit in place of base and rate.
template <class G, class M>
void PisCofins(const G &g, M &m, double M::*Aliquota, QString (G::*Percentual)() const,
               double M::*Valor, QString (G::*ValorXml)() const) {
  m.CST = g.CST();
  QLV_DEC(vBC);
  m.*Aliquota = LeDecimal((g.*Percentual)());
  m.*Valor = LeDecimal((g.*ValorXml)());
  if constexpr (requires { g.qBCProd(); }) {
    QLV_DEC(qBCProd);
    QLV_DEC(vAliqProd);
  }
}

// The quantity groups of PIS and COFINS: CST kept as read, then quantity, value per unit and value.
template <class G, class M>
void PisCofinsQtde(const G &g, M &m, double M::*Valor, QString (G::*ValorXml)() const) {
  m.CST = g.CST();
  QLV_DEC(qBCProd);
  QLV_DEC(vAliqProd);
  m.*Valor = LeDecimal((g.*ValorXml)());
}

// IPI, PIS, COFINS and their ST groups, and ISSQN. The groups of a choice are read when their
// CST is not blank, every one of them in turn; the others always (absent, they give zeros).
template <class I>
void LeIPIPisCofinsISSQN(const I &imposto, TImposto &i) {
  const auto ipi = imposto.IPI();
  if (const auto g = ipi.IPITrib(); Preenchido(g.CST())) {
    TIPI &m = i.IPI;
    m.SetCST(g.CST());
    QLV_DEC(vBC);
    QLV_DEC(pIPI);
    QLV_DEC(vIPI);
    // The branch by the unit, which the writers write back in place of the base and the rate.
    if (Preenchido(g.qUnid()) || Preenchido(g.vUnid())) {
      m.PorUnidade = true;
      QLV_DEC(qUnid);
      QLV_DEC(vUnid);
    }
  }
  if (const auto g = ipi.IPINT(); Preenchido(g.CST())) i.IPI.SetCST(g.CST());

  using Pis = decltype(imposto.PIS());
  using PisAliq = decltype(std::declval<Pis>().PISAliq());
  using PisOutr = decltype(std::declval<Pis>().PISOutr());
  const Pis pis = imposto.PIS();
  if (const PisAliq g = pis.PISAliq(); Preenchido(g.CST()))
    PisCofins(g, i.Pis, &TPIS::pPIS, &PisAliq::pPIS, &TPIS::vPIS, &PisAliq::vPIS);
  using PisQtde = decltype(std::declval<Pis>().PISQtde());
  if (const PisQtde g = pis.PISQtde(); Preenchido(g.CST())) PisCofinsQtde(g, i.Pis, &TPIS::vPIS, &PisQtde::vPIS);
  if (const auto g = pis.PISNT(); Preenchido(g.CST())) i.Pis.CST = g.CST();
  if (const PisOutr g = pis.PISOutr(); Preenchido(g.CST()))
    PisCofins(g, i.Pis, &TPIS::pPIS, &PisOutr::pPIS, &TPIS::vPIS, &PisOutr::vPIS);
  // PISST and COFINSST by value or by quantity, whichever base the group carries.
  {
    const auto g = imposto.PISST();
    TPISST &m = i.PisST;
    QLV_DEC(vBC);
    QLV_DEC(pPIS);
    QLV_DEC(qBCProd);
    QLV_DEC(vAliqProd);
    QLV_DEC(vPIS);
  }
  using Cofins = decltype(imposto.COFINS());
  using CofinsAliq = decltype(std::declval<Cofins>().COFINSAliq());
  using CofinsOutr = decltype(std::declval<Cofins>().COFINSOutr());
  const Cofins cofins = imposto.COFINS();
  if (const CofinsAliq g = cofins.COFINSAliq(); Preenchido(g.CST()))
    PisCofins(g, i.Cofins, &TCOFINS::pCOFINS, &CofinsAliq::pCOFINS, &TCOFINS::vCOFINS,
              &CofinsAliq::vCOFINS);
  using CofinsQtde = decltype(std::declval<Cofins>().COFINSQtde());
  if (const CofinsQtde g = cofins.COFINSQtde(); Preenchido(g.CST()))
    PisCofinsQtde(g, i.Cofins, &TCOFINS::vCOFINS, &CofinsQtde::vCOFINS);
  if (const auto g = cofins.COFINSNT(); Preenchido(g.CST())) i.Cofins.CST = g.CST();
  if (const CofinsOutr g = cofins.COFINSOutr(); Preenchido(g.CST()))
    PisCofins(g, i.Cofins, &TCOFINS::pCOFINS, &CofinsOutr::pCOFINS, &TCOFINS::vCOFINS,
              &CofinsOutr::vCOFINS);
  {
    const auto g = imposto.COFINSST();
    TCOFINSST &m = i.CofinsST;
    QLV_DEC(vBC);
    QLV_DEC(pCOFINS);
    QLV_DEC(qBCProd);
    QLV_DEC(vAliqProd);
    QLV_DEC(vCOFINS);
  }
  {
    const auto g = imposto.ISSQN();
    TISSQN &m = i.ISSQN;
    QLV_DEC(vBC);
    QLV_DEC(vAliq);
    QLV_DEC(vISSQN);
    m.cMunFG = LeInteiro(g.cMunFG());
    m.cListServ = g.cListServ();
    if constexpr (requires { g.vISSRet(); }) QLV_DEC(vISSRet);
  }
}

// ---- layouts 2.00 and 3.10

// Any ST modality code past "4" is the price list.
inline TModDetBaseCalculoICMSST ModBCSTAnterior(const QString &c) { return ModBCSTAte4(c, msPauta); }

// ICMSSN201 and ICMSSN202: the ST modality in modBC, as the writers take it, and in modBCST.
template <class G>
void ModalidadeSimplesAnterior(const G &g, TIcms &m) {
  m.modBC = ModBC(g.modBCST());
  m.modBCST = ModBCSTAnterior(g.modBCST());
}

// The ICMS of 2.00 and 3.10: every group tested in a fixed order by its code and applied when
// the code is not blank, so in a document that holds (against the layout) two groups the later
// one's values win. 2.00 tests ICMS40 first and takes its relieved amount, which that layout
// keeps in vICMS, as the relief; 3.10 tests it after ICMS30 and takes the relief of ICMS20, 30,
// 40, 70 and 90. ICMSPart (the shared ICMS of CST 10 and 90) and ICMSST (the passed-on ST of CST 41)
// are tested after ICMS90: left unread, an item that carries one had no ICMS code at all, and
// the writers refused the document. ICMSSN201 and ICMSSN202 keep their ST modality in the
// model's modBC as well, where the 3.10 and 2.00 writers take it from, and whole in modBCST;
// ICMSSN900 has a modBC of its own and writes its ST modality from modBCST, so both are read
// where they belong, with its vICMS.
template <class I>
void LeICMSAnterior(const I &Icms, TIcms &m) {
  constexpr bool desonera = requires { Icms.ICMS40().vICMSDeson(); };
  if constexpr (!desonera) {
    // The 2.00 writer writes the relief there, from the model's vICMSDeson and motDesICMS.
    // A relief of zero given with its reason is taken too, marked as read, so that the writer
    // gives the reason back.
    if (const auto g = Icms.ICMS40(); CodigoICMS(g, m)) {
      const double valor = LeDecimal(g.vICMS());
      const bool zeroComMotivo = valor == 0 && Preenchido(g.vICMS()) && Preenchido(g.motDesICMS());
      if (valor > 0 || zeroComMotivo) {
        m.vICMSDeson = valor > 0 ? valor : 0;
        m.motDesICMS = g.motDesICMS();
        m.DesoneracaoZeroLida = zeroComMotivo;
      }
    }
  }
  if (const auto g = Icms.ICMS00(); CodigoICMS(g, m)) Proprio(g, m);
  if (const auto g = Icms.ICMS10(); CodigoICMS(g, m)) {
    Proprio(g, m);
    m.modBCST = ModBCSTAnterior(g.modBCST());
    SubstituicaoTributaria(g, m);
  }
  if (const auto g = Icms.ICMS20(); CodigoICMS(g, m)) {
    Proprio(g, m);
    if constexpr (desonera) Desoneracao(g, m);
  }
  if (const auto g = Icms.ICMS30(); CodigoICMS(g, m)) {
    m.modBCST = ModBCSTAnterior(g.modBCST());
    SubstituicaoTributaria(g, m);
    if constexpr (desonera) Desoneracao(g, m);
  }
  if constexpr (desonera)
    if (const auto g = Icms.ICMS40(); CodigoICMS(g, m)) DesoneracaoIsento(g, m);
  if (const auto g = Icms.ICMS51(); CodigoICMS(g, m)) {
    m.SoCodigoLido = SoOrigemECodigo(g);
    Proprio(g, m);
    // The runs and elements the group left out, where the layout lets it: written back left out.
    m.SemOperacaoLida = !Preenchido(g.modBC()) && !Preenchido(g.pRedBC()) && !Preenchido(g.vBC()) &&
                        !Preenchido(g.pICMS()) && !Preenchido(g.vICMS());
    if (!m.SemOperacaoLida) {
      m.SemModBCLido = !Preenchido(g.modBC());
      m.SemPRedBCLido = !Preenchido(g.pRedBC());
      m.SemVICMSLido = !Preenchido(g.vICMS());
    }
    // The operation's tax and its deferral (3.10), which the writer writes back.
    if constexpr (requires { g.vICMSDif(); }) {
      QLV_DEC(vICMSOp);
      QLV_DEC(pDif);
      QLV_DEC(vICMSDif);
    }
  }
  if (const auto g = Icms.ICMS60(); CodigoICMS(g, m)) {
    m.SemRetidoLido = !Preenchido(g.vBCSTRet()) && !Preenchido(g.vICMSSTRet());
    QLV_DEC(vBCSTRet);
    QLV_DEC(vICMSSTRet);
  }
  if (const auto g = Icms.ICMS70(); CodigoICMS(g, m)) {
    Proprio(g, m);
    m.modBCST = ModBCSTAnterior(g.modBCST());
    SubstituicaoTributaria(g, m);
    if constexpr (desonera) Desoneracao(g, m);
  }
  if (const auto g = Icms.ICMS90(); CodigoICMS(g, m)) {
    m.SemOperacaoLida = !Preenchido(g.modBC()) && !Preenchido(g.vBC()) && !Preenchido(g.pRedBC()) &&
                        !Preenchido(g.pICMS()) && !Preenchido(g.vICMS());
    m.SemSTLida = !Preenchido(g.modBCST()) && !Preenchido(g.pMVAST()) && !Preenchido(g.pRedBCST()) &&
                  !Preenchido(g.vBCST()) && !Preenchido(g.pICMSST()) && !Preenchido(g.vICMSST());
    Proprio(g, m);
    m.modBCST = ModBCSTAnterior(g.modBCST());
    SubstituicaoTributaria(g, m);
    if constexpr (desonera) Desoneracao(g, m);
  }
  if (const auto g = Icms.ICMSPart(); CodigoICMS(g, m)) {
    Proprio(g, m);
    m.modBCST = ModBCSTAnterior(g.modBCST());
    SubstituicaoTributaria(g, m);
    QLV_DEC(pBCOp);
    m.UFST = g.UFST();
    m.PartilhaLida = true;
  }
  if (const auto g = Icms.ICMSST(); CodigoICMS(g, m)) {
    // Written back in ICMSST, zeros as its values may be (as the 4.00 reading marks it).
    m.RepasseLido = true;
    QLV_DEC(vBCSTRet);
    QLV_DEC(vICMSSTRet);
    QLV_DEC(vBCSTDest);
    QLV_DEC(vICMSSTDest);
  }
  if (const auto g = Icms.ICMSSN101(); CodigoICMS(g, m)) {
    QLV_DEC(pCredSN);
    QLV_DEC(vCredICMSSN);
  }
  CodigoICMS(Icms.ICMSSN102(), m);  // code and origin only
  if (const auto g = Icms.ICMSSN201(); CodigoICMS(g, m)) {
    SimplesST(g, m);
    QLV_DEC(pCredSN);
    QLV_DEC(vCredICMSSN);
    ModalidadeSimplesAnterior(g, m);
  }
  if (const auto g = Icms.ICMSSN202(); CodigoICMS(g, m)) {
    SimplesST(g, m);
    ModalidadeSimplesAnterior(g, m);
  }
  if (const auto g = Icms.ICMSSN500(); CodigoICMS(g, m)) {
    m.SemRetidoLido = !Preenchido(g.vBCSTRet()) && !Preenchido(g.vICMSSTRet());
    QLV_DEC(vBCSTRet);
    QLV_DEC(vICMSSTRet);
  }
  if (const auto g = Icms.ICMSSN900(); CodigoICMS(g, m)) {
    m.SoCodigoLido = SoOrigemECodigo(g);
    // Each of its three runs as read, zeros as they may be, or left out (the 4.00 reading marks
    // the same): the writers give back what the issuer wrote, the credit beside a tax of its own
    // without ST too.
    m.OperacaoLida = Preenchido(g.modBC()) || Preenchido(g.vBC()) || Preenchido(g.pRedBC()) ||
                     Preenchido(g.pICMS()) || Preenchido(g.vICMS());
    m.STLida = Preenchido(g.modBCST()) || Preenchido(g.pMVAST()) || Preenchido(g.pRedBCST()) ||
               Preenchido(g.vBCST()) || Preenchido(g.pICMSST()) || Preenchido(g.vICMSST());
    m.SemSTLida = !m.STLida;
    m.CreditoLido = Preenchido(g.pCredSN()) || Preenchido(g.vCredICMSSN());
    m.SemCreditoLido = !m.CreditoLido;
    QLV_DEC(vBC);
    QLV_DEC(pRedBC);
    QLV_DEC(pICMS);
    QLV_DEC(vICMS);
    SimplesST(g, m);
    QLV_DEC(pCredSN);
    QLV_DEC(vCredICMSSN);
    m.modBC = ModBC(g.modBC());
    m.modBCST = ModBCSTAnterior(g.modBCST());
  }
}

// FormaEmissao with the security form (FS-DA, "5") of 2.00 and 3.10: left unchanged, a document
// issued on it was written back as a normal emission whose code no longer matched its key.
inline TFormaEmissao FormaEmissaoAnterior(const QString &c, TFormaEmissao Atual, bool NFCe) {
  return c == u"5" ? feFSDA : FormaEmissao(c, Atual, NFCe);
}

// ide of 2.00 and 3.10 but the dates of emission and exit and the purpose, whose elements and
// codes differ.
template <class G>
void LeIdentificacaoAnterior(const G &ide, TIde &i) {
  LeIdentificacao(ide, i);
  i.indPag = FormaPagamento(ide.indPag());
  i.tpEmis = FormaEmissaoAnterior(ide.tpEmis(), i.tpEmis, false);
  // The layouts' dhCont always carries a time: read as a date alone it would always be lost.
  i.dhCont = LeDataHora(ide.dhCont());
  LeReferencias(ide.NFref(), i);
}

// nProt and the authorisation time of infProt; a date that does not convert (no protocol)
// gives 0, as for a document read without one: the moment of reading would show a document
// nobody authorised as authorised then.
template <class P>
void LeProtocoloAnterior(const P &prot, TProtocolo &p) {
  p.nProt = prot.nProt();
  p.DtHrAutorizacao = DataHoraRecebimento(prot.dhRecbto(), 0);
}

// What of an item's IPI, II and ISSQN every writer writes back from the model besides what
// LeIPIPisCofinsISSQN takes: the IPI's framing class (2.00 and 3.10), producer, seal and framing
// code (a missing code is written 999), the import tax, and of the service tax the deduction and
// the indicators (3.10 and 4.00) or the situation (2.00, whose service group is refused without
// one). Left out, an import lost its II, every IPI came back framed 999, a tax-exempt service had
// no situation and a service taxed elsewhere came back as taxed here.
template <class I>
void LeTributosEscritos(const I &imposto, TImposto &i) {
  // The item's approximate total of taxes (3.10 and 4.00), written back when there is one.
  if constexpr (requires { imposto.vTotTrib(); }) i.vTotTrib = LeDecimal(imposto.vTotTrib());
  {
    const auto g = imposto.IPI();
    TIPI &m = i.IPI;
    if constexpr (requires { g.clEnq(); }) m.clEnq = g.clEnq();
    m.CNPJProd = g.CNPJProd();
    m.cSelo = g.cSelo();
    QLV_DEC(qSelo);
    m.cEnq = g.cEnq();
  }
  {
    const auto g = imposto.II();
    TII &m = i.II;
    QLV_DEC(vBC);
    QLV_DEC(vDespAdu);
    QLV_DEC(vII);
    QLV_DEC(vIOF);
  }
  const auto g = imposto.ISSQN();
  TISSQN &m = i.ISSQN;
  if constexpr (requires { g.vDeducao(); }) QLV_DEC(vDeducao);
  if constexpr (requires { g.indISS(); }) {
    m.indISS = LeInteiro(g.indISS());
    m.indIncentivo = LeInteiro(g.indIncentivo());
    QLV_DEC(vOutro);
    QLV_DEC(vDescIncond);
    QLV_DEC(vDescCond);
    m.cServico = g.cServico();
    m.cMun = g.cMun();
    m.cPais = g.cPais();
    m.nProcesso = g.nProcesso();
  }
  if constexpr (requires { g.cSitTrib(); }) m.cSitTrib = g.cSitTrib();
}

// One product per det whose cProd is not blank, in document order; a failure inside an item
// drops that item and ends the reading. Proprio(det, produto) reads what the layout alone has.
template <class L, class F = void (*)(const decltype(std::declval<L>().Items(0)) &, TProduto &)>
void LeItens(const L &dets, TNotaFiscalEletronica &Nota,
             F Proprio = [](const decltype(std::declval<L>().Items(0)) &, TProduto &) {}) {
  for (int n = 0, total = dets.Count(); n < total; ++n) {
    const auto det = dets.Items(n);
    const auto prod = det.prod();
    if (!Preenchido(prod.cProd())) continue;
    auto produto = std::make_unique<TProduto>();
    LeMercadoria(prod, *produto);
    LeICMSAnterior(det.imposto().ICMS(), produto->Imposto.ICMS);
    LeIPIPisCofinsISSQN(det.imposto(), produto->Imposto);
    LeTributosEscritos(det.imposto(), produto->Imposto);
    LeInfAdProd(det, *produto);
    Proprio(det, *produto);
    Nota.Produtos.push_back(std::move(produto));
  }
}

// ICMSTot, ISSQNtot (its five values of 2.00) and retTrib.
template <class T>
void LeTotaisAnteriores(const T &total, TNotaFiscalEletronica &Nota) {
  LeTotalICMS(total.ICMSTot(), Nota.TotalICMS);
  LeTotalISSQN(total.ISSQNtot(), Nota.TotalISSQN);
  LeRetencoes(total.retTrib(), Nota.TotalRetencaoTributos);
}

#undef QLV_DEC

}  // namespace leitura
}  // namespace uNFeSerializer

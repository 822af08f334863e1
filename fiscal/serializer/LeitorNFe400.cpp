// The layout 4.00 reader of TNFeSerializer: the main routine, the protocol, identification,
// parties, totals, transport, billing, additional information with the program's own options,
// purchase and places. The items are read by LeDet (LeitorItensNFe400.cpp).
#include "fiscal/serializer/LeitorNFe400.h"

#include <QHash>
#include <QScopeGuard>
#include <libxml/tree.h>
#include <memory>

#include "common/zynutils/TextoXML.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace uNFeSerializer {

using namespace procNFe_v400;
using namespace uNotaFiscalEletronicaObj;

namespace {

const QString kErroMontarNota = QStringLiteral("Erro ao montar Nota");

bool MesmoNome(const xmlNode *No, const char *Nome) {
  return No->type == XML_ELEMENT_NODE && xmlStrEqual(No->name, BAD_CAST Nome);
}

// The first element below (or at) No, in document order, that Aceita takes.
template <class F>
xmlNode *Procura(xmlNode *No, const F &Aceita) {
  for (; No; No = No->next) {
    if (No->type != XML_ELEMENT_NODE) continue;
    if (Aceita(No)) return No;
    if (xmlNode *achado = Procura(No->children, Aceita)) return achado;
  }
  return nullptr;
}

bool EhNfeProc400(const xmlNode *No) {
  if (!MesmoNome(No, "nfeProc") || !No->ns || !xmlStrEqual(No->ns->href, BAD_CAST kNamespace))
    return false;
  xmlChar *versao = xmlGetProp(No, BAD_CAST "versao");
  const bool ok = versao && xmlStrEqual(versao, BAD_CAST "4.00");
  xmlFree(versao);
  return ok;
}

// The document the groups are read from: the nfeProc 4.00 of the NF-e namespace wherever it
// stands in the text (a B2B wrapper included, whatever the order of its attributes), otherwise
// the first NFe of the text inside a new nfeProc 4.00. An NFe written without a namespace takes
// the wrapper's, as its text would.
fiscal::xml::DocumentPtr DocumentoNfeProc(const QString &Xml) {
  fiscal::xml::DocumentPtr doc = fiscal::xml::LoadXMLTextToRead(Xml);
  xmlNode *raiz = xmlDocGetRootElement(doc->Raw());
  if (xmlNode *proc = Procura(raiz, EhNfeProc400)) {
    if (proc == raiz) return doc;
    return fiscal::xml::LoadXMLTextToRead(fiscal::xml::Node(doc, proc).XML());
  }
  xmlNode *nfe = Procura(raiz, [](const xmlNode *No) { return MesmoNome(No, "NFe"); });
  if (!nfe) throw runtime::Exception(QStringLiteral("O texto não contém o elemento NFe."));
  // A bare NFe of the namespace is wrapped where it stands, the tree the text below would give
  // without writing the whole invoice out and reading it again: as the root it declares every
  // namespace its elements use.
  if (nfe == raiz && nfe->ns && xmlStrEqual(nfe->ns->href, BAD_CAST kNamespace)) {
    xmlNode *proc = xmlNewDocNode(doc->Raw(), nullptr, BAD_CAST "nfeProc", nullptr);
    xmlSetProp(proc, BAD_CAST "versao", BAD_CAST "4.00");
    proc->ns = xmlNewNs(proc, BAD_CAST kNamespace, nullptr);
    xmlDocSetRootElement(doc->Raw(), proc);
    xmlAddChild(proc, nfe);
    return doc;
  }
  return fiscal::xml::LoadXMLTextToRead(QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"%1\">%2</nfeProc>")
                                      .arg(QString::fromLatin1(kNamespace),
                                           fiscal::xml::Node(doc, nfe).XML()));
}

int Inteiro(const QString &Texto, int Padrao = 0) { return LeInteiro(Texto, Padrao); }
double Decimal(const QString &Texto) { return LeDecimal(Texto); }
TDateTime DataHora(const QString &Texto) { return LeDataHora(Texto); }

TTipoNota TipoNota(const QString &c) { return c == u"1" ? tnSaida : tnEntrada; }
TTipoImpressao TipoImpressao(const QString &c) { return c == u"1" ? tiRetrato : tiPaisagem; }
TTipoAmbiente TipoAmbiente(const QString &c) { return c == u"1" ? taProducao : taHomologacao; }

// "9" is what the writers write for an NFC-e in offline contingency; "5" and codes outside the
// layout leave the model's value.
TFormaEmissao FormaEmissao(const QString &c, TFormaEmissao Atual) {
  static const QHash<QString, TFormaEmissao> tabela = {
      {QStringLiteral("1"), feNormal},   {QStringLiteral("2"), feContingenciaOFF},
      {QStringLiteral("3"), feContingenciaSCAN}, {QStringLiteral("4"), feDPEC},
      {QStringLiteral("6"), feSVCAN},    {QStringLiteral("7"), feSVCRS},
      {QStringLiteral("9"), feContingenciaNFCE}};
  return tabela.value(c, Atual);
}

// "4" is a return, as the writers write fnDevolucaoRetorno; credit and debit notes exist only
// with the reform groups.
TFinalidade Finalidade(const QString &c, bool Reforma) {
  if (c == u"1") return fnNormal;
  if (c == u"2") return fnComplementar;
  if (c == u"4") return fnDevolucaoRetorno;
  if (Reforma && c == u"5") return fnCredito;
  if (Reforma && c == u"6") return fnDebito;
  return fnAjuste;
}

TProcessoEmissao ProcessoEmissao(const QString &c) {
  if (c == u"0") return peAplicativoContribuinte;
  if (c == u"1") return peAvusaFisco;
  if (c == u"2") return peAvulsaSiteFisco;
  return peAvulsaAplicativoFisco;
}

TModalidadeFrete ModalidadeFrete(const QString &c) {
  static const QHash<QString, TModalidadeFrete> tabela = {
      {QStringLiteral("0"), pcEmitente},         {QStringLiteral("1"), pcDestinatario},
      {QStringLiteral("2"), pcTerceito},         {QStringLiteral("3"), pcProprioRemetente},
      {QStringLiteral("4"), pcProprioDestinataio}};
  return tabela.value(c, pcSemFrete);
}

// vDif and vDevTrib of a totals group: gIBSUF, gIBSMun and gCBS carry both.
template <class G>
void DiferidoEDevolvido(const G &Grupo, double &vDif, double &vDevTrib) {
  vDif = Decimal(Grupo.vDif());
  vDevTrib = Decimal(Grupo.vDevTrib());
}

// An address of emit or dest: both types carry the same elements.
template <class E>
void LeEndereco(const E &Xml, TEndereco &End) {
  End.SetxLgr(Xml.xLgr());
  End.Setnro(Xml.nro());
  End.SetxCpl(Xml.xCpl());
  End.SetxBairro(Xml.xBairro());
  End.cMun = Inteiro(Xml.cMun());
  End.SetxMun(Xml.xMun());
  End.SetUF(Xml.UF());
  End.CEP = Inteiro(Xml.CEP());
  End.cPais = Inteiro(Xml.cPais());
  End.SetxPais(Xml.xPais());
  End.fone = Xml.fone();
}

}  // namespace

void TNFeSerializer::XMLToNotaV400(const QString &Xml) {
  FNota->Versao = tv400;
  // The working document goes whatever happens; the model keeps what was read.
  const auto descarta = qScopeGuard([this] { FXMLDoc = fiscal::xml::Document::New(); });
  try {
    QString texto = Xml;
    texto.remove(QStringLiteral("\r\n "));
    // A B2B wrapper root must no longer answer to the name nfeProc.
    texto.replace(QStringLiteral("nfeProcB2B"), QStringLiteral("XmlB2B"), Qt::CaseInsensitive);
    // Only read: the groups an invoice leaves out are not created in it to be asked for.
    FXMLDoc = DocumentoNfeProc(texto);
    TLeitorNFe400 leitor(GetnfeProc(FXMLDoc), *FNota);
    leitor.LeProtocolo();
    FNota->SetChaveDeAcesso(runtime::Copy(leitor.Chave(), 4, 44));
    leitor.LeIde();
    leitor.LeEmit();
    leitor.LeDest();
    leitor.LeDet();
    leitor.LeTotais();
    leitor.LeTotaisReforma();
    leitor.LeTransporte();
    leitor.LeCobranca();
    leitor.LeInfAdic();
    leitor.LeCompra();
    leitor.LeLocais();
  } catch (const runtime::Exception &) {
    FErroXML = kErroMontarNota;
  }
}

void TLeitorNFe400::LeProtocolo() {
  const IXMLInfProt prot = Proc.protNFe().infProt();
  TProtocolo &p = Nota.Protocolo;
  p.nProt = prot.nProt();
  p.CMsg = prot.cMsg();
  p.XMsg = prot.xMsg();
  // Day, month and year of dhRecbto with its clock time; the UTC offset is dropped. A protocol
  // without a date gives 0, not the moment of reading.
  const QString dh = prot.dhRecbto();
  runtime::FormatSettings formato = FormatoXML();
  formato.ShortDateFormat = QStringLiteral("dd-mm-yyyy");
  formato.DateSeparator = u'-';
  formato.TimeSeparator = u':';
  const QString texto = runtime::Copy(dh, 9, 2) + u'-' + runtime::Copy(dh, 6, 2) + u'-' +
                        runtime::Copy(dh, 1, 4) + u' ' + runtime::Copy(dh, 12, 8);
  p.DtHrAutorizacao = runtime::StrToDateTimeDef(texto, 0, formato);
}

QString TLeitorNFe400::Chave() const { return InfNFe().Id(); }

void TLeitorNFe400::LeIde() {
  const IXMLIde ide = InfNFe().ide();
  TIde &i = Nota.Identificacao;
  i.cUF = Inteiro(ide.cUF());
  i.cNF = Decimal(ide.cNF());
  i.SetnatOp(ide.natOp());
  i.modNF = ide.mod();
  i.serie = Inteiro(ide.serie());
  i.nNF = Decimal(ide.nNF());
  i.dhEmi = DataHora(ide.dhEmi());
  i.dhSaiEnt = DataHora(ide.dhSaiEnt());
  i.dtPrevEntrega = DataHora(ide.dPrevEntrega());
  i.tpNF = TipoNota(ide.tpNF());
  // Read so that a document read can be written again as it was.
  i.idDest = Inteiro(ide.idDest());
  i.cMunFG = Inteiro(ide.cMunFG());
  i.tpImp = TipoImpressao(ide.tpImp());
  i.tpEmis = FormaEmissao(ide.tpEmis(), i.tpEmis);
  i.cDV = Inteiro(ide.cDV());
  i.tpAmb = TipoAmbiente(ide.tpAmb());
  i.finNFe = Finalidade(ide.finNFe(), Nota.GeraTagsReforma);
  i.indFinal = ide.indFinal();
  i.indPres = ide.indPres();
  i.procEmi = ProcessoEmissao(ide.procEmi());
  i.verProc = ide.verProc();
  const IXMLTCompraGov gov = ide.gCompraGov();
  if (!gov.tpEnteGov().isEmpty()) {
    i.gCompraGov.tpEnteGov = Inteiro(gov.tpEnteGov());
    i.gCompraGov.pRedutor = Decimal(gov.pRedutor());
    i.gCompraGov.tpOperGov = Inteiro(gov.tpOperGov());
  }
  i.dhCont = DataHora(ide.dhCont());
  i.SetxJust(ide.xJust());
  // The intermediary indicator belongs to sales not made in person.
  if (const QString pres = ide.indPres(); !pres.isEmpty() && QStringLiteral("2349").contains(pres[0])) {
    const int intermed = Inteiro(ide.indIntermed());
    if (intermed != -1) i.indIntermed = intermed;
  }
  const IXMLNFrefList refs = ide.NFref();
  for (int n = 0, total = refs.Count(); n < total; ++n) {
    const IXMLNFref ref = refs.Items(n);
    auto r = std::make_unique<TNFref>();
    r->refNFe = ref.refNFe();
    r->refCTe = ref.refCTe();
    const IXMLRefNF nf = ref.refNF();
    r->RefNF.cUF = Inteiro(nf.cUF());
    r->RefNF.AAMM = nf.AAMM();
    r->RefNF.CNPJ = nf.CNPJ();
    r->RefNF.modelo = nf.mod();
    r->RefNF.serie = Inteiro(nf.serie());
    r->RefNF.nNF = Inteiro(nf.nNF());
    const IXMLRefNFP nfp = ref.refNFP();
    r->RefNFP.cUF = Inteiro(nfp.cUF());
    r->RefNFP.AAMM = nfp.AAMM();
    r->RefNFP.CNPJCPF = nfp.CNPJ().isEmpty() ? nfp.CPF() : nfp.CNPJ();
    if (const QString ie = nfp.IE(); !ie.isEmpty()) r->RefNFP.IE = ie;
    r->RefNFP.modelo = nfp.mod();
    r->RefNFP.serie = Inteiro(nfp.serie());
    r->RefNFP.nNF = Inteiro(nfp.nNF());
    const IXMLRefECF ecf = ref.refECF();
    r->RefECF.modelo = ecf.mod();
    r->RefECF.nECF = ecf.nECF();
    r->RefECF.nCOO = ecf.nCOO();
    if (const QString sig = ref.refNFeSig(); !sig.isEmpty()) r->RefNFeSig = sig;
    i.NFref.push_back(std::move(r));
  }
}

void TLeitorNFe400::LeEmit() {
  const IXMLEmit emit = InfNFe().emit();
  TEmitente &e = Nota.Emitente;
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

void TLeitorNFe400::LeDest() {
  const IXMLDest dest = InfNFe().dest();
  TDestinatario &d = Nota.Destinatario;
  // The person type first: the setter pads CNPJCPF by it.
  if (const QString cnpj = dest.CNPJ(); !cnpj.isEmpty()) {
    d.TipoPessoa = tpPessoaJuridica;
    d.SetCNPJCPF(cnpj);
  } else {
    d.TipoPessoa = tpPessoaFisica;
    d.SetCNPJCPF(dest.CPF());
  }
  d.SetxNome(dest.xNome());
  const QString &modelo = Nota.Identificacao.modNF;
  if (modelo == u"65" || modelo == u"59") {
    // A consumer invoice carries the recipient's address only when it names a street.
    if (ZynUtils::TrataTextoXML(dest.enderDest().xLgr()).isEmpty()) return;
  } else if (modelo != u"55") {
    return;
  }
  LeEndereco(dest.enderDest(), d.enderDest);
  d.SetIE(dest.IE());
  d.ISUF = dest.ISUF();
  d.SetEmail(dest.email());
}

void TLeitorNFe400::LeTotais() {
  const IXMLTotal total = InfNFe().total();
  const IXMLICMSTot icms = total.ICMSTot();
  TTotalICMS &t = Nota.TotalICMS;
  t.vBC = Decimal(icms.vBC());
  t.vICMS = Decimal(icms.vICMS());
  t.vICMSDeson = Decimal(icms.vICMSDeson());
  t.vBCST = Decimal(icms.vBCST());
  t.vST = Decimal(icms.vST());
  t.vFCPST = Decimal(icms.vFCPST());
  t.vProd = Decimal(icms.vProd());
  t.vFCP = Decimal(icms.vFCP());
  t.vFrete = Decimal(icms.vFrete());
  t.vSeg = Decimal(icms.vSeg());
  t.vDesc = Decimal(icms.vDesc());
  t.vII = Decimal(icms.vII());
  t.vIPI = Decimal(icms.vIPI());
  t.vIPIDevol = Decimal(icms.vIPIDevol());
  t.vPIS = Decimal(icms.vPIS());
  t.vCOFINS = Decimal(icms.vCOFINS());
  t.vOutro = Decimal(icms.vOutro());
  t.vNF = Decimal(icms.vNF());

  const IXMLISSQNtot iss = total.ISSQNtot();
  TTotalISSQN &s = Nota.TotalISSQN;
  s.vServ = Decimal(iss.vServ());
  s.vBC = Decimal(iss.vBC());
  s.vISS = Decimal(iss.vISS());
  s.vPIS = Decimal(iss.vPIS());
  s.vCOFINS = Decimal(iss.vCOFINS());
  s.vISSRet = Decimal(iss.vISSRet());

  const IXMLRetTrib ret = total.retTrib();
  TTotalRetencaoTributos &r = Nota.TotalRetencaoTributos;
  r.vRetPIS = Decimal(ret.vRetPIS());
  r.vRetCOFINS = Decimal(ret.vRetCOFINS());
  r.vRetCSLL = Decimal(ret.vRetCSLL());
  r.vBCIRRF = Decimal(ret.vBCIRRF());
  r.vIRRF = Decimal(ret.vIRRF());
  r.vBCRetPrev = Decimal(ret.vBCRetPrev());
  r.vRetPrev = Decimal(ret.vRetPrev());

  Nota.TotalISeletivo.vIS = Decimal(total.ISTot().vIS());
}

void TLeitorNFe400::LeTotaisReforma() {
  const IXMLTotal total = InfNFe().total();
  Nota.TotalISeletivo.vIS = Decimal(total.ISTot().vIS());
  const IXMLTIBSCBSMonoTot tot = total.IBSCBSTot();
  TTotalIBSCBSTot &t = Nota.TotalIBSCBSTot;
  t.vBCIBSCBS = Decimal(tot.vBCIBSCBS());
  const IXMLGIBS ibs = tot.gIBS();
  DiferidoEDevolvido(ibs.gIBSUF(), t.vDif_IBSUF, t.vDevTrib_IBSUF);
  t.vIBSUF = Decimal(ibs.gIBSUF().vIBSUF());
  DiferidoEDevolvido(ibs.gIBSMun(), t.vDif_IBSMun, t.vDevTrib_IBSMun);
  t.vIBSMun = Decimal(ibs.gIBSMun().vIBSMun());
  t.vIBS = Decimal(ibs.vIBS());
  DiferidoEDevolvido(tot.gCBS(), t.vDif_CBS, t.vDevTrib_CBS);
  t.vCBS = Decimal(tot.gCBS().vCBS());
  t.vNFTot = Decimal(total.vNFTot());
}

void TLeitorNFe400::LeTransporte() {
  const IXMLTransp transp = InfNFe().transp();
  TFrete &f = Nota.Frete;
  f.modFrete = ModalidadeFrete(transp.modFrete());
  const IXMLTransporta t = transp.transporta();
  f.SetxNome(t.xNome());
  f.SetxEnder(t.xEnder());
  f.SetxMun(t.xMun());
  f.UF = t.UF();
  f.SetIE(t.IE());
  // The person type follows the document the carrier has, so a CPF is padded as a CPF.
  const QString cnpj = t.CNPJ();
  const bool juridica = Preenchido(cnpj);
  const QString documento = juridica ? cnpj : t.CPF();
  if (Preenchido(documento)) f.TipoPessoa = juridica ? tpPessoaJuridica : tpPessoaFisica;
  f.SetCNPFCPF(documento);

  const IXMLRetTransp ret = transp.retTransp();
  f.vServ = Decimal(ret.vServ());
  f.vBCRet = Decimal(ret.vBCRet());
  f.pICMSRet = Decimal(ret.pICMSRet());
  f.vICMSRet = Decimal(ret.vICMSRet());
  f.CFOP = ret.CFOP();
  f.cMunFG = Inteiro(ret.cMunFG());

  const IXMLTVeiculo veic = transp.veicTransp();
  f.placa = veic.placa();
  f.UFPlaca = veic.UF();
  f.RNTC = veic.RNTC();

  const IXMLVolList vols = transp.vol();
  if (vols.Count() > 0) {
    const IXMLVol vol = vols.Items(0);
    f.qVol = Inteiro(vol.qVol());
    f.esp = vol.esp();
    f.marca = vol.marca();
    f.nVol = vol.nVol();
    f.pesoL = Decimal(vol.pesoL());
    f.pesoB = Decimal(vol.pesoB());
  }
}

void TLeitorNFe400::LeCobranca() {
  const IXMLDupList dups = InfNFe().cobr().dup();
  for (int n = 0, total = dups.Count(); n < total; ++n) {
    const IXMLDup dup = dups.Items(n);
    const QString nDup = dup.nDup();
    if (!Preenchido(nDup)) continue;
    auto t = std::make_unique<TTitulo>();
    t->nDup = nDup;
    t->dVenc = LeData(dup.dVenc());
    t->vDup = Decimal(dup.vDup());
    Nota.Titulos.push_back(std::move(t));
  }
}

void TLeitorNFe400::LeInfAdic() {
  const IXMLInfAdic adic = InfNFe().infAdic();
  Nota.SetinfAdFisco(adic.infAdFisco());
  Nota.SetinfCpl(adic.infCpl());

  const IXMLProcRefList procs = adic.procRef();
  for (int n = 0, total = procs.Count(); n < total; ++n) {
    const IXMLProcRef proc = procs.Items(n);
    if (const QString v = proc.nProc(); !v.isEmpty()) Nota.NProc = v;
    // Not an integer: the reading fails, as it always has.
    if (const QString v = proc.indProc(); !v.isEmpty()) Nota.IndProc = runtime::StrToInt(v);
    if (const QString v = proc.tpAto(); !v.isEmpty()) Nota.TpAto = v;
  }

  Nota.ImpPerDesc = false;
  Nota.ImpValDesc = false;
  Nota.ImpTotDesc = false;
  Nota.ImpDtHrSaida = false;
  Nota.ImpCRT = QStringLiteral("N");

  // The options travel in the entry named OBSZYN and the DPEC registration in REGDPEC; the
  // writer puts REGDPEC after OBSZYN, so it must not take the options' place. Documents written
  // before those names existed keep the positional rules: the last entry that is not a payment
  // text holds the options, the second entry the registration.
  QString opcoes;
  const IXMLObsContList obs = adic.obsCont();
  const int quantas = obs.Count();
  if (quantas > 0) {
    bool temObszyn = false, temRegdpec = false;
    QString ultima, regdpec;  // ultima: the last entry of no known name
    for (int n = 0; n < quantas; ++n) {
      const IXMLObsCont o = obs.Items(n);
      const QString campo = o.xCampo();
      if (campo == u"OBSZYN") {
        temObszyn = true;
        opcoes = o.xTexto();
      } else if (campo == u"REGDPEC") {
        temRegdpec = true;
        regdpec = o.xTexto();
      } else if (runtime::Copy(campo, 1, 3) == u"PAG") {
        auto entrada = std::make_unique<TObsCont>();
        entrada->xCampo = campo;
        entrada->xTexto = o.xTexto();
        Nota.ObsCont.push_back(std::move(entrada));
      } else {
        ultima = o.xTexto();
      }
    }
    if (!temObszyn) {
      opcoes = ultima;
      Nota.ImpTotDesc = true;
    }
    if (temRegdpec)
      Nota.RegDpec = regdpec;
    else if (adic.obsFisco().Count() >= 2 && quantas >= 2)
      Nota.RegDpec = obs.Items(1).xTexto();
  }

  if (opcoes.isEmpty()) return;
  for (const QString &campo : opcoes.split(u';')) {
    const qsizetype igual = campo.indexOf(u'=');
    if (igual < 0) continue;
    const QString chave = campo.left(igual);
    const QString valor = campo.mid(igual + 1).section(u'=', 0, 0);
    const bool sim = valor == u"S";
    if (chave == u"PDESC")
      Nota.ImpPerDesc = sim;
    else if (chave == u"VDESC")
      Nota.ImpValDesc = sim;
    else if (chave == u"TDESC")
      Nota.ImpTotDesc = sim;
    else if (chave == u"VTRANSP")
      Nota.TranspBranco = valor;
    else if (chave == u"SEMIPI")
      Nota.NaoImpIPIItem = sim;
    else if (chave == u"IDHSAIDA")
      Nota.ImpDtHrSaida = sim;
    else if (chave == u"IMPCRT")
      Nota.ImpCRT = valor;
    else
      continue;
    auto entrada = std::make_unique<TObsCont>();
    entrada->xCampo = chave;
    entrada->xTexto = valor;
    Nota.ObsCont.push_back(std::move(entrada));
  }
}

void TLeitorNFe400::LeCompra() {
  const IXMLCompra compra = InfNFe().compra();
  Nota.Compra.xNEmp = compra.xNEmp();
  Nota.Compra.SetxPed(compra.xPed());
  Nota.Compra.xCont = compra.xCont();
}

namespace {

void LeLocal(const IXMLTLocal &Xml, TLocal &Local) {
  Local.CpfCnpj = Xml.CNPJ() + Xml.CPF();
  Local.SetNome(Xml.xNome());
  Local.SetLogradouro(Xml.xLgr());
  Local.Numero = Xml.nro();
  Local.SetComplemento(Xml.xCpl());
  Local.SetBairro(Xml.xBairro());
  Local.CodMunicipio = Xml.cMun();
  Local.SetNomeMunicipio(Xml.xMun());
  Local.UF = Xml.UF();
  Local.CEP = Xml.CEP();
  Local.CodPais = Xml.cPais();
  Local.NomePais = Xml.xPais();
  Local.Telefone = Xml.fone();
  Local.Email = Xml.email();
  Local.IE = Xml.IE();
}

}  // namespace

void TLeitorNFe400::LeLocais() {
  LeLocal(InfNFe().retirada(), Nota.LocalRetirada);
  LeLocal(InfNFe().entrega(), Nota.LocalEntrega);
}

}  // namespace uNFeSerializer

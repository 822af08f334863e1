// The layout 4.00 reader of TNFeSerializer: the main routine, the protocol, identification,
// parties, totals, transport, billing, additional information with the program's own options,
// purchase and places. The items are read by LeDet (LeitorItensNFe400.cpp).
#include "fiscal/serializer/LeitorNFe400.h"

#include "fiscal/serializer/LeituraNFe.h"

#include <QHash>
#include <QScopeGuard>
#include <libxml/tree.h>
#include <libxml/dict.h>  // after tree.h, which gives it xmlChar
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
using namespace leitura;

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
fiscal::xml::DocumentPtr DocumentoNfeProc(fiscal::xml::DocumentPtr doc) {
  xmlNode *raiz = xmlDocGetRootElement(doc->Raw());
  // The parser interns every name it reads in the document's dictionary: without "nfeProc" there,
  // no element bears it, and the tree of a bare NFe is not walked to the end to learn so.
  const bool podeTerProc = !doc->Raw()->dict || xmlDictExists(doc->Raw()->dict, BAD_CAST "nfeProc", -1);
  if (xmlNode *proc = podeTerProc ? Procura(raiz, EhNfeProc400) : nullptr) {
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


// vDif and vDevTrib of a totals group: gIBSUF, gIBSMun and gCBS carry both.
template <class G>
void DiferidoEDevolvido(const G &Grupo, double &vDif, double &vDevTrib) {
  vDif = LeDecimal(Grupo.vDif());
  vDevTrib = LeDecimal(Grupo.vDevTrib());
}

}  // namespace

void TNFeSerializer::XMLToNotaV400(const QString &Xml) { XMLToNotaV400(Xml, nullptr); }

void TNFeSerializer::XMLToNotaV400(const QString &Xml, fiscal::xml::DocumentPtr Lido) {
  XMLToNotaV400(Xml, std::move(Lido), nullptr);
}

void TNFeSerializer::XMLToNotaV400(const QString &Xml, fiscal::xml::DocumentPtr Lido, TItensLidos *Itens) {
  FNota->Versao = tv400;
  FItensAoLer = false;
  // The working document goes whatever happens; the model keeps what was read.
  const auto descarta = qScopeGuard([this] { FXMLDoc = fiscal::xml::Document::New(); });
  try {
    const QString texto = leitura::PreparaTexto(Xml);
    // Only read: the groups an invoice leaves out are not created in it to be asked for.
    const bool comoVeio = texto.constData() == Xml.constData() && texto.size() == Xml.size();
    if (!comoVeio) Lido = nullptr;
    // Items read as parsed hold for the document they were read from, read where it stands; a
    // tree that lost some of its dets to an item that failed is parsed again and read whole.
    TItensLidos proprios;
    if (Itens && Itens->Lidos && Itens->Falhou) {
      Lido = nullptr;
      Itens = nullptr;
    } else if (Itens && !Lido) {
      Itens = &proprios;
      Lido = CarregaLendoItens(texto, proprios);
      if (proprios.Lidos && proprios.Falhou) {
        Lido = nullptr;
        Itens = nullptr;
      }
    }
    bool aoLer = Itens && Itens->Lidos;
    const fiscal::xml::Document *lido = Lido.get();
    FXMLDoc = DocumentoNfeProc(Lido ? std::move(Lido) : fiscal::xml::LoadXMLTextToRead(texto));
    if (aoLer && FXMLDoc.get() != lido) {
      aoLer = false;
      FXMLDoc = DocumentoNfeProc(fiscal::xml::LoadXMLTextToRead(texto));
    }
    TLeitorNFe400 leitor(GetnfeProc(FXMLDoc), *FNota);
    leitor.LeProtocolo();
    FNota->SetChaveDeAcesso(runtime::Copy(leitor.Chave(), 4, 44));
    leitor.LeIde();
    leitor.LeEmit();
    leitor.LeDest();
    if (aoLer) {
      FItensAoLer = true;
      for (auto &produto : Itens->Produtos) FNota->Produtos.push_back(std::move(produto));
      Itens->Produtos.clear();
    } else {
      leitor.LeDet();
    }
    leitor.LeTotais();
    leitor.LeTotaisReforma();
    leitor.LeTransporte();
    leitor.LeCobranca();
    leitor.LePagamento();
    leitor.LeInfAdic();
    leitor.LeCompra();
    leitor.LeCana();
    leitor.LeAvulsa();
    leitor.LeLocais();
    leitor.LeIntermediador();
    leitor.LeExportaERespTec();
    leitor.LeAutXML();
    leitor.LeSolicNFFEAgropecuario();
    leitor.LeInfNFeSupl();
  } catch (const runtime::Exception &) {
    FErroXML = kErroMontarNota;
  }
}

// The QR code of an NFC-e and the address of its query by key, which the writer writes back as read:
// it cannot make them again (they are the issuer's, the QR signed with its token), and left unread
// a consumer invoice read and written again lost them.
void TLeitorNFe400::LeInfNFeSupl() {
  const IXMLInfNFeSupl supl = NFe.infNFeSupl();
  Nota.QrCode = supl.qrCode();
  Nota.UrlChave = supl.urlChave();
}

void TLeitorNFe400::LeProtocolo() {
  const IXMLInfProt prot = Proc.protNFe().infProt();
  TProtocolo &p = Nota.Protocolo;
  p.nProt = prot.nProt();
  p.CMsg = prot.cMsg();
  p.XMsg = prot.xMsg();
  // A protocol without a date gives 0, not the moment of reading.
  p.DtHrAutorizacao = leitura::DataHoraRecebimento(prot.dhRecbto(), 0);
}

QString TLeitorNFe400::Chave() const { return InfNFe().Id(); }

void TLeitorNFe400::LeIde() {
  const IXMLIde ide = InfNFe().ide();
  TIde &i = Nota.Identificacao;
  LeIdentificacao(ide, i);
  i.dhEmi = LeDataHora(ide.dhEmi());
  // The model keeps one zone, the issue's: left as it was, a document read and written again
  // gave its times back in another offset, hours from the instants its issuer wrote.
  FusoDaEmissao(ide.dhEmi(), Nota.TimeZone);
  i.dhSaiEnt = LeDataHoraNoFusoDaEmissao(ide.dhSaiEnt(), ide.dhEmi());
  i.dtPrevEntrega = LeDataHora(ide.dPrevEntrega());
  Nota.PrevEntregaComoLida = true;
  // Read so that a document read can be written again as it was.
  i.idDest = LeInteiro(ide.idDest());
  // The security form (FS-DA, "5") is kept: left as it was, the document was written back as
  // a normal emission whose code no longer matched the digit of its key.
  i.tpEmis = ide.tpEmis() == u"5" ? feFSDA : FormaEmissao(ide.tpEmis(), i.tpEmis, true);
  i.finNFe = Finalidade(ide.finNFe(), true);
  i.indFinal = ide.indFinal();
  i.indPres = ide.indPres();
  // The writer writes the debit or credit note's type and the advance payment's invoice from
  // the model: unread, a note read and written again lost them. Every advance is kept, the first
  // in refNFe and the others after it.
  i.tpNFDebito = ide.tpNFDebito();
  i.cMunFGIBS = ide.cMunFGIBS();
  i.tpNFCredito = ide.tpNFCredito();
  const IXMLGPagAntecipado antecipado = ide.gPagAntecipado();
  for (int n = 0, total = antecipado.Count(); n < total; ++n)
    (n == 0 ? i.gPagAntecipado.refNFe : i.gPagAntecipado.Demais.emplace_back()) = antecipado.Items(n);
  const IXMLTCompraGov gov = ide.gCompraGov();
  if (!gov.tpEnteGov().isEmpty()) {
    i.gCompraGov.tpEnteGov = LeInteiro(gov.tpEnteGov());
    i.gCompraGov.pRedutor = LeDecimal(gov.pRedutor());
    i.gCompraGov.tpOperGov = LeInteiro(gov.tpOperGov());
  }
  i.dhCont = LeDataHoraNoFusoDaEmissao(ide.dhCont(), ide.dhEmi());
  // The intermediary indicator belongs to sales not made in person.
  if (const QString pres = ide.indPres(); !pres.isEmpty() && QStringLiteral("2349").contains(pres[0])) {
    const int intermed = LeInteiro(ide.indIntermed());
    if (intermed != -1) i.indIntermed = intermed;
  }
  leitura::LeReferencias(ide.NFref(), i);
}

void TLeitorNFe400::LeEmit() { leitura::LeEmitente(InfNFe().emit(), Nota.Emitente); }

void TLeitorNFe400::LeDest() {
  const IXMLDest dest = InfNFe().dest();
  leitura::LeDestinatario(dest, Nota.Destinatario, Nota.Identificacao.modNF);
  // Read whatever the model, as the writer writes them from the model: a foreign buyer keeps its
  // own identification, an exempt contributor or one buying for its own use its indicator (left
  // out, one guessed from the IE was written) and the municipal registration is not dropped.
  Nota.Destinatario.idEstrangeiro = dest.idEstrangeiro();
  Nota.Destinatario.indIEDest = dest.indIEDest();
  Nota.Destinatario.IM = dest.IM();
}

void TLeitorNFe400::LeTotais() {
  const IXMLTotal total = InfNFe().total();
  const IXMLICMSTot icms = total.ICMSTot();
  leitura::LeTotalICMS(icms, Nota.TotalICMS);
  // The writer writes these from the model: unread, a document read and written again lost the
  // destination state's shares of an interstate sale to a consumer and the retained ST fund.
  Nota.TotalICMS.vFCPUFDest = LeDecimal(icms.vFCPUFDest());
  Nota.TotalICMS.vICMSUFDest = LeDecimal(icms.vICMSUFDest());
  Nota.TotalICMS.vICMSUFRemet = LeDecimal(icms.vICMSUFRemet());
  Nota.TotalICMS.vFCPSTRet = LeDecimal(icms.vFCPSTRet());
  Nota.TotalICMS.qBCMono = LeDecimal(icms.qBCMono());
  Nota.TotalICMS.vICMSMono = LeDecimal(icms.vICMSMono());
  Nota.TotalICMS.qBCMonoReten = LeDecimal(icms.qBCMonoReten());
  Nota.TotalICMS.vICMSMonoReten = LeDecimal(icms.vICMSMonoReten());
  Nota.TotalICMS.qBCMonoRet = LeDecimal(icms.qBCMonoRet());
  Nota.TotalICMS.vICMSMonoRet = LeDecimal(icms.vICMSMonoRet());

  leitura::LeTotalISSQN(total.ISSQNtot(), Nota.TotalISSQN);
  // The date the services were rendered, which the writer writes back: left unread, a service
  // rendered on the 31st and invoiced on the 2nd went back out as rendered on the 2nd.
  Nota.TotalISSQN.dCompet = LeData(total.ISSQNtot().dCompet());

  leitura::LeRetencoes(total.retTrib(), Nota.TotalRetencaoTributos);

  Nota.TotalISeletivo.vIS = LeDecimal(total.ISTot().vIS());
}

void TLeitorNFe400::LeTotaisReforma() {
  const IXMLTotal total = InfNFe().total();
  Nota.TotalISeletivo.vIS = LeDecimal(total.ISTot().vIS());
  const IXMLTIBSCBSMonoTot tot = total.IBSCBSTot();
  TTotalIBSCBSTot &t = Nota.TotalIBSCBSTot;
  t.vBCIBSCBS = LeDecimal(tot.vBCIBSCBS());
  const IXMLGIBS ibs = tot.gIBS();
  DiferidoEDevolvido(ibs.gIBSUF(), t.vDif_IBSUF, t.vDevTrib_IBSUF);
  t.vIBSUF = LeDecimal(ibs.gIBSUF().vIBSUF());
  DiferidoEDevolvido(ibs.gIBSMun(), t.vDif_IBSMun, t.vDevTrib_IBSMun);
  t.vIBSMun = LeDecimal(ibs.gIBSMun().vIBSMun());
  t.vIBS = LeDecimal(ibs.vIBS());
  // The presumed credits, which the writer writes back from the same fields.
  t.vCredPresIBS = LeDecimal(ibs.vCredPres());
  t.vCredPresCondSusIBS = LeDecimal(ibs.vCredPresCondSus());
  DiferidoEDevolvido(tot.gCBS(), t.vDif_CBS, t.vDevTrib_CBS);
  t.vCBS = LeDecimal(tot.gCBS().vCBS());
  t.vCredPresCBS = LeDecimal(tot.gCBS().vCredPres());
  t.vCredPresCondSusCBS = LeDecimal(tot.gCBS().vCredPresCondSus());
  // The single-phase totals and the credit reversed, which the writer gives back.
  const IXMLGMono mono = tot.gMono();
  t.MonoLido = Preenchido(mono.vIBSMono()) || Preenchido(mono.vCBSMono()) || Preenchido(mono.vIBSMonoReten()) ||
               Preenchido(mono.vCBSMonoReten()) || Preenchido(mono.vIBSMonoRet()) || Preenchido(mono.vCBSMonoRet());
  t.vIBSMono = LeDecimal(mono.vIBSMono());
  t.vCBSMono = LeDecimal(mono.vCBSMono());
  t.vIBSMonoReten = LeDecimal(mono.vIBSMonoReten());
  t.vCBSMonoReten = LeDecimal(mono.vCBSMonoReten());
  t.vIBSMonoRet = LeDecimal(mono.vIBSMonoRet());
  t.vCBSMonoRet = LeDecimal(mono.vCBSMonoRet());
  t.vIBSEstCred = LeDecimal(tot.gEstornoCred().vIBSEstCred());
  t.vCBSEstCred = LeDecimal(tot.gEstornoCred().vCBSEstCred());
  t.vNFTot = LeDecimal(total.vNFTot());
  t.vNFTotLido = Preenchido(total.vNFTot());
}

void TLeitorNFe400::LeTransporte() {
  const IXMLTransp transp = InfNFe().transp();
  Nota.Frete.modFrete = ModalidadeFrete(transp.modFrete());
  leitura::LeTransporte(transp, Nota.Frete);
}

// The instalments and the invoice (fat) as read, which the writer writes back as they came: left
// to its rule, a document read and written again lost its invoice's number and discount (nFat
// became nNF, vDesc 0.00), and its whole billing when no payment was on credit (tPag 2, 14, 15).
void TLeitorNFe400::LeCobranca() {
  const IXMLCobr cobr = InfNFe().cobr();
  const size_t antes = Nota.Titulos.size();
  leitura::LeCobranca(cobr.dup(), Nota);
  leitura::LeFatura(cobr.fat(), Nota.Fatura);
  Nota.CobrComoLida = Nota.Fatura.Lida || Nota.Titulos.size() > antes;
}

void TLeitorNFe400::LePagamento() {
  // Read, the payments are written back as they came: rebuilt by the writer's rule, a card lost
  // its receiver and terminal, a payment its date, payer and indicator, and change under 1.00
  // was taken off the last payment.
  const IXMLPag pag = InfNFe().pag();
  const IXMLDetPagList pagamentos = pag.detPag();
  for (int i = 0, total = pagamentos.Count(); i < total; ++i) leitura::LePagamento(pagamentos.Items(i), Nota);
  if (Nota.PagComoLido) Nota.vTroco = LeDecimal(pag.vTroco());
}

void TLeitorNFe400::LeInfAdic() {
  const IXMLInfAdic adic = InfNFe().infAdic();
  IniciaInfAdic(adic, Nota);

  LeProcessos(adic.procRef(), Nota);

  // The options travel in the entry named OBSZYN and the DPEC registration in REGDPEC; the
  // writer puts REGDPEC after OBSZYN, so it must not take the options' place. Documents written
  // before those names existed keep the positional rules: the last entry that is not a payment
  // text holds the options, the second entry the registration (of a DPEC contingency only).
  // Written by the writer from ObsFisco: unread, they were lost on the way back.
  const IXMLObsFiscoList fisco = adic.obsFisco();
  for (int n = 0, total = fisco.Count(); n < total; ++n)
    leitura::GuardaObservacao(Nota.ObsFisco, fisco.Items(n).xCampo(), fisco.Items(n).xTexto());

  QString opcoes;
  bool temObszyn = false;  // the options came from the entry named OBSZYN
  qsizetype lugar = -1;    // where that entry goes in ObsContDeOutros if kept whole
  qsizetype origem = -1;  // where the entry the options came from was kept in ObsContDeOutros
  const IXMLObsContList obs = adic.obsCont();
  const int quantas = obs.Count();
  if (quantas > 0) {
    bool temRegdpec = false;
    QString ultima, regdpec;  // ultima: the last entry of no known name
    qsizetype indiceUltima = -1;  // where it was kept
    // The registration of an older document stands in its second entry, only in a DPEC
    // contingency and right after this system's options, where the writer puts it: elsewhere
    // that entry is another program's (or the options themselves, after a payment entry), kept
    // with the others. Taken by its place, it goes back under the name it came under.
    bool algumRegdpec = false;
    for (int n = 0; n < quantas; ++n) algumRegdpec = algumRegdpec || obs.Items(n).xCampo() == u"REGDPEC";
    const bool regdpecNaSegunda = !algumRegdpec && Nota.Identificacao.tpEmis == feDPEC &&
                                  adic.obsFisco().Count() >= 2 && quantas >= 2 &&
                                  obs.Items(0).xCampo() == u"OBSZYN" && obs.Items(1).xCampo() != u"OBSZYN" &&
                                  !EhLinhaDePagamento(obs.Items(1).xCampo());
    for (int n = 0; n < quantas; ++n) {
      const IXMLObsCont o = obs.Items(n);
      const QString campo = o.xCampo();
      if (campo == u"OBSZYN" && !temObszyn) {
        temObszyn = true;
        opcoes = o.xTexto();
        lugar = qsizetype(Nota.ObsContDeOutros.size());
      } else if (campo == u"OBSZYN") {
        // The options come from the first entry so named; another one is kept as read (the
        // last one read used to replace the others, which were lost).
        leitura::GuardaObservacao(Nota.ObsContDeOutros, campo, o.xTexto());
      } else if (campo == u"REGDPEC") {
        temRegdpec = true;
        regdpec = o.xTexto();
      } else if (EhLinhaDePagamento(campo)) {
        // Only the names the writer gives its payment texts: another program's "PAGAMENTO" is
        // kept as that program's, not moved into the options when the document is written.
        auto entrada = std::make_unique<TObsCont>();
        entrada->xCampo = campo;
        entrada->xTexto = o.xTexto();
        Nota.ObsCont.push_back(std::move(entrada));
      } else {
        ultima = o.xTexto();
        // Another program's entry: kept as read, whether or not its text gives the options of
        // an older document.
        indiceUltima = -1;
        if (n != 1 || !regdpecNaSegunda) {
          leitura::GuardaObservacao(Nota.ObsContDeOutros, campo, o.xTexto());
          indiceUltima = qsizetype(Nota.ObsContDeOutros.size()) - 1;
        }
      }
    }
    if (!temObszyn) {
      opcoes = ultima;
      origem = indiceUltima;
      Nota.ImpTotDesc = true;
    }
    if (temRegdpec) {
      Nota.RegDpec = regdpec;
      Nota.RegDpecCampo.clear();
    } else if (regdpecNaSegunda) {
      Nota.RegDpec = obs.Items(1).xTexto();
      Nota.RegDpecCampo = obs.Items(1).xCampo();
    }
  }

  if (opcoes.isEmpty()) return;
  const size_t antes = Nota.ObsCont.size();
  leitura::AplicaOpcoesDeEntrada(Nota, opcoes, origem, temObszyn);
  if (!temObszyn) return;
  // The writer joins the entries taken from the options with ";". When they do not give the
  // text back as read (a note with no key, a payment line's name, an option's value holding "=",
  // a blank piece), the entry is kept whole, in its place, and goes back as it came: its options
  // still apply to the note, but are not written a second time. Taken apart, those pieces were lost.
  QStringList dadas;
  for (size_t i = antes; i < Nota.ObsCont.size(); ++i)
    dadas << Nota.ObsCont[i]->xCampo + u'=' + Nota.ObsCont[i]->xTexto;
  if (dadas.join(u';') == opcoes) return;
  Nota.ObsCont.erase(Nota.ObsCont.begin() + qsizetype(antes), Nota.ObsCont.end());
  auto inteira = std::make_unique<TObsCont>();
  inteira->xCampo = QStringLiteral("OBSZYN");
  inteira->xTexto = opcoes;
  Nota.ObsContDeOutros.insert(Nota.ObsContDeOutros.begin() + lugar, std::move(inteira));
}

void TLeitorNFe400::LeCompra() {
  const IXMLCompra compra = InfNFe().compra();
  Nota.Compra.xNEmp = compra.xNEmp();
  Nota.Compra.SetxPed(compra.xPed());
  Nota.Compra.xCont = compra.xCont();
}

void TLeitorNFe400::LeIntermediador() {
  // The writer writes infIntermed from the model for a sale through an intermediary; unread, a
  // document read and written again lost the marketplace that made the sale.
  const IXMLInfIntermed g = InfNFe().infIntermed();
  if (g.CNPJ().isEmpty() && g.idCadIntTran().isEmpty()) return;
  auto i = std::make_unique<TInfIntermed>();
  i->CNPJ = g.CNPJ();
  i->idCadIntTran = g.idCadIntTran();
  Nota.InfIntermed.push_back(std::move(i));
}

// The persons authorised to obtain the XML, every one in order, which the writer writes back:
// left unread, a document read and written again lost them.
void TLeitorNFe400::LeAutXML() {
  const IXMLAutXMLList aut = InfNFe().autXML();
  for (int i = 0, total = aut.Count(); i < total; ++i) {
    const QString cnpj = aut.Items(i).CNPJ();
    Nota.AutXML.push_back(std::make_unique<TautXML>());
    Nota.AutXML.back()->SetCNPJCPF(cnpj.isEmpty() ? aut.Items(i).CPF() : cnpj);
  }
}

void TLeitorNFe400::LeExportaERespTec() {
  // Both written by the writer from the model: unread, an export invoice read and written again
  // lost its place of departure, and any document its technician (written with empty elements,
  // which the schema refuses).
  const IXMLExporta exp = InfNFe().exporta();
  Nota.Exporta.UFEmbarq = exp.UFSaidaPais();
  Nota.Exporta.xLocEmbarq = exp.xLocExporta();
  // The place of clearance as well: unread, an export invoice that named one lost it.
  Nota.Exporta.xLocDespacho = exp.xLocDespacho();
  const IXMLTInfRespTec resp = InfNFe().infRespTec();
  TRespTec &r = Nota.RespTecnico;
  r.CNPJ = resp.CNPJ();
  r.XContato = resp.xContato();
  r.Email = resp.email();
  r.Fone = resp.fone();
  r.IdCSRT = resp.idCSRT();
  r.CSRT = resp.hashCSRT();  // the writer writes hashCSRT from CSRT
}

void TLeitorNFe400::LeLocais() {
  LeLocal(InfNFe().retirada(), Nota.LocalRetirada);
  LeLocal(InfNFe().entrega(), Nota.LocalEntrega);
}

// The NFF request and the agricultural inputs, which the writer writes back: unread, a farm
// supplier's invoice read and written again lost its pesticide prescriptions or its transit guide.
void TLeitorNFe400::LeSolicNFFEAgropecuario() {
  Nota.xSolicNFF = InfNFe().infSolicNFF().xSolic();
  const IXMLAgropecuario agro = InfNFe().agropecuario();
  const IXMLDefensivoList defensivos = agro.defensivo();
  for (int i = 0, total = defensivos.Count(); i < total; ++i)
    Nota.Agropecuario.Defensivos.push_back({defensivos.Items(i).nReceituario(), defensivos.Items(i).CPFRespTec()});
  if (Nota.Agropecuario.Defensivos.empty()) {
    const IXMLGuiaTransito g = agro.guiaTransito();
    Nota.Agropecuario.Guia = {g.tpGuia(), g.UFGuia(), g.serieGuia(), g.nGuia()};
  }
}

// The sugar-cane acquisition, which the writer writes back: unread, an invoice of cane bought
// read and written again lost its daily supplies, deductions and values.
void TLeitorNFe400::LeCana() {
  const IXMLCana c = InfNFe().cana();
  TCana &m = Nota.Cana;
  m.safra = c.safra();
  m.ref = c.ref();
  const IXMLForDiaList dias = c.forDia();
  for (int i = 0, total = dias.Count(); i < total; ++i) m.ForDia.push_back({dias.Items(i).dia(), dias.Items(i).qtde()});
  m.qTotMes = c.qTotMes();
  m.qTotAnt = c.qTotAnt();
  m.qTotGer = c.qTotGer();
  const IXMLDeducList deducoes = c.deduc();
  for (int i = 0, total = deducoes.Count(); i < total; ++i)
    m.Deduc.push_back({deducoes.Items(i).xDed(), deducoes.Items(i).vDed()});
  m.vFor = c.vFor();
  m.vTotDed = c.vTotDed();
  m.vLiqFor = c.vLiqFor();
}

// The tax office that issued the invoice, which the writer writes back: unread, an invoice issued
// by the office (procEmi 1 to 3) read and written again lost its office, agent and collection.
void TLeitorNFe400::LeAvulsa() {
  const IXMLAvulsa a = InfNFe().avulsa();
  Nota.Avulsa = {a.CNPJ(), a.xOrgao(), a.matr(), a.xAgente(), a.fone(),   a.UF(),
                 a.nDAR(), a.dEmi(),   a.vDAR(), a.repEmi(),  a.dPag()};
}

}  // namespace uNFeSerializer

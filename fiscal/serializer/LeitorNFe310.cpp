// The layout 3.10 reader of TNFeSerializer: an nfeProc, a bare NFe or a B2B envelope around an
// nfeProc into the invoice model, group by group. The groups the layouts share are read by
// LeituraNFe.h; what is 3.10's own (its code tables, its ICMS groups, the positional options
// entry) is here.
#include <QScopeGuard>
#include <memory>

#include "common/zynutils/TextoXML.h"
#include "fiscal/binding/nfe310/nfe310.h"
#include "fiscal/serializer/LeituraNFe.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace uNFeSerializer {

using namespace procNFe_v310;
using namespace uNotaFiscalEletronicaObj;
using namespace leitura;

namespace {

// The layout's four codes: 0, 1, 2 (a third party pays) and 9. The sender's or recipient's own
// means (3 and 4) came with layout 4.00; with any other text they read as no freight.
TModalidadeFrete ModalidadeFrete310(const QString &c) {
  if (c == u"0") return pcEmitente;
  if (c == u"1") return pcDestinatario;
  if (c == u"2") return pcTerceito;
  return pcSemFrete;
}

class TLeitorNFe310 {
 public:
  TLeitorNFe310(const IXMLTNfeProc &Proc, TNotaFiscalEletronica &Nota)
      : Proc(Proc), NFe(Proc.NFe()), Nota(Nota) {}

  QString Chave() const { return InfNFe().Id(); }

  // No protocol, or a date that does not convert, gives 0: nobody authorised it then.
  void LeProtocolo() { LeProtocoloAnterior(Proc.protNFe().infProt(), Nota.Protocolo); }

  // idDest, indFinal and indPres are read so that the document is written back as it was: the
  // writer writes the last two as they stand, and the first from the model when it has one.
  void LeIde() {
    const IXMLIde ide = InfNFe().ide();
    TIde &i = Nota.Identificacao;
    LeIdentificacaoAnterior(ide, i);
    // 3.10 has the offline NFC-e contingency, which its writer writes as 9: read back, it must stay
    // a contingency, or the document would be sent again as a normal emission.
    i.tpEmis = FormaEmissaoAnterior(ide.tpEmis(), i.tpEmis, true);
    i.dhEmi = LeDataHora(ide.dhEmi());
    FusoDaEmissao(ide.dhEmi(), Nota.TimeZone);  // the zone the writers give every time back in
    // The exit and the entry into contingency in the offset, the instant kept: read as
    // written, an exit at 08:00-03:00 after an issue at 23:15-02:00 went back out an hour earlier.
    i.dhSaiEnt = LeDataHoraNoFusoDaEmissao(ide.dhSaiEnt(), ide.dhEmi());
    i.dhCont = LeDataHoraNoFusoDaEmissao(ide.dhCont(), ide.dhEmi());
    i.idDest = LeInteiro(ide.idDest());
    i.finNFe = Finalidade(ide.finNFe(), false);
    i.indFinal = ide.indFinal();
    i.indPres = ide.indPres();
  }

  void LeEmit() { LeEmitente(InfNFe().emit(), Nota.Emitente); }
  // The identification of a foreign buyer, the state-registration indicator and the municipal
  // registration are read as well, whatever the model: the writer writes them from the model, so
  // left out they came back as twenty zeros, as an indicator guessed from the IE, and not at all.
  void LeDest() {
    const IXMLDest dest = InfNFe().dest();
    TDestinatario &d = Nota.Destinatario;
    LeDestinatario(dest, d, Nota.Identificacao.modNF);
    d.idEstrangeiro = dest.idEstrangeiro();
    d.indIEDest = dest.indIEDest();
    d.IM = dest.IM();
  }

  // The destination state's share (ICMSUFDest) and the returned tax, which the shared items do
  // not carry and the writer writes back from the model.
  void LeDet() {
    LeItens(InfNFe().det(), Nota, [](const IXMLDet &det, TProduto &Produto) {
      LeImpostoDevolvido(det, Produto);
      if (const IXMLICMSUFDest g = det.imposto().ICMSUFDest(); Preenchido(g.vBCUFDest())) {
        TICMSUFDest &m = Produto.Imposto.ICMSUFDest;
        m.vBCUFDest = LeDecimal(g.vBCUFDest());
        m.pFCPUFDest = LeDecimal(g.pFCPUFDest());
        m.pICMSUFDest = LeDecimal(g.pICMSUFDest());
        m.pICMSInter = LeDecimal(g.pICMSInter());
        m.pICMSInterPart = LeDecimal(g.pICMSInterPart());
        m.vFCPUFDest = LeDecimal(g.vFCPUFDest());
        m.vICMSUFDest = LeDecimal(g.vICMSUFDest());
        m.vICMSUFRemet = LeDecimal(g.vICMSUFRemet());
      }
    });
  }

  // The destination state's shares as well: the writer writes them from the model beside the
  // items' ICMSUFDest, so left unread an interstate sale to a consumer came back with its items'
  // shares and totals of zero, which the authority refuses.
  void LeTotais() {
    const IXMLTotal total = InfNFe().total();
    LeTotaisAnteriores(total, Nota);
    // The date the services were rendered, which the writer writes back: left unread, a service
    // rendered on the 31st and invoiced on the 2nd went back out as rendered on the 2nd.
    Nota.TotalISSQN.dCompet = LeData(total.ISSQNtot().dCompet());
    const IXMLICMSTot icms = total.ICMSTot();
    Nota.TotalICMS.vFCPUFDest = LeDecimal(icms.vFCPUFDest());
    Nota.TotalICMS.vICMSUFDest = LeDecimal(icms.vICMSUFDest());
    Nota.TotalICMS.vICMSUFRemet = LeDecimal(icms.vICMSUFRemet());
  }

  // The persons authorised to obtain the XML, every one in order, which the writer writes back:
  // left unread, a document read and written again lost them.
  void LeAutXML() {
    const IXMLAutXMLList aut = InfNFe().autXML();
    for (int i = 0, total = aut.Count(); i < total; ++i) {
      const QString cnpj = aut.Items(i).CNPJ();
      Nota.AutXML.push_back(std::make_unique<TautXML>());
      Nota.AutXML.back()->SetCNPJCPF(cnpj.isEmpty() ? aut.Items(i).CPF() : cnpj);
    }
  }

  // The export's state and place of shipment and its place of dispatch, which the writer writes
  // back: left unread, an export invoice read and written again lost them.
  void LeExporta() {
    const IXMLExporta exporta = InfNFe().exporta();
    Nota.Exporta.UFEmbarq = exporta.UFSaidaPais();
    Nota.Exporta.xLocEmbarq = exporta.xLocExporta();
    Nota.Exporta.xLocDespacho = exporta.xLocDespacho();
  }

  // Read, the places are written back as they were, not rebuilt from the issuer's address: a
  // document without one stays without one.
  void LeLocais() {
    LeLocal(InfNFe().retirada(), Nota.LocalRetirada);
    LeLocal(InfNFe().entrega(), Nota.LocalEntrega);
    Nota.LocaisComoLidos = true;
  }

  void LeTransp() {
    const IXMLTransp transp = InfNFe().transp();
    Nota.Frete.modFrete = ModalidadeFrete310(transp.modFrete());
    LeTransporte(transp, Nota.Frete);
  }

  // The instalments, and the invoice (fat) as read, which the writer writes back: left unread, a
  // document read and written again lost its number and its original, discounted and net values.
  void LeCobr() {
    LeCobranca(InfNFe().cobr().dup(), Nota);
    LeFatura(InfNFe().cobr().fat(), Nota.Fatura);
  }

  // The QR code of an NFC-e, which the writer writes back as read: it cannot make it again (the
  // issuer's, hashed with its token), and left unread a consumer invoice lost it.
  void LeInfNFeSupl() { Nota.QrCode = NFe.infNFeSupl().qrCode(); }

  // The purchase (its commitment note, order and contract), which the writer writes back: left
  // unread, a document read and written again lost it.
  void LeCompra() {
    const IXMLCompra compra = InfNFe().compra();
    Nota.Compra.xNEmp = compra.xNEmp();
    Nota.Compra.SetxPed(compra.xPed());
    Nota.Compra.xCont = compra.xCont();
  }

  // Every pag in order, written back as it came (an NF-e's too, which the writer's own rule
  // leaves to NFC-e).
  void LePag() {
    const IXMLPagList pags = InfNFe().pag();
    for (int i = 0, total = pags.Count(); i < total; ++i) LePagamento(pags.Items(i), Nota);
  }

  void LeInfAdic() {
    const IXMLInfAdic adic = InfNFe().infAdic();
    IniciaInfAdic(adic, Nota);

    // The writer puts the options first (named OBSZYN), then its payment entries (PAG1, PAG2,
    // ...; PAG0... with the running text in older documents), then REGDPEC; without options or
    // payments REGDPEC is the only entry, so it is looked for from the first one on. Without
    // options a payment comes first: the document is the writer's, with no options to read.
    // Documents written elsewhere have their options first as well. Only PAG and PAG followed
    // by digits are the writer's payment names (another program's "PAGAMENTO" is its own
    // entry); they go back among the program's own entries, as the 4.00 reader keeps them:
    // left out, a document read and written again had lost its payment lines.
    QString opcoes;
    const IXMLObsContList obs = adic.obsCont();
    const int quantas = obs.Count();
    const size_t antes = Nota.ObsContDeOutros.size();
    bool obszynNaSegunda = false;  // this system's options second, after another entry
    if (quantas > 0) {
      const IXMLObsCont primeira = obs.Items(0);
      const bool pagamento = EhLinhaDePagamento(primeira.xCampo());
      if (!pagamento) opcoes = primeira.xTexto();
      bool marcada = pagamento || primeira.xCampo() == u"OBSZYN";
      bool temRegdpec = false;
      for (int n = 0; n < quantas && !temRegdpec; ++n) {
        const IXMLObsCont o = obs.Items(n);
        if (o.xCampo() == u"REGDPEC") {
          temRegdpec = true;
          Nota.RegDpec = o.xTexto();
        }
      }
      bool regdpecNaSegunda = false;
      if (quantas >= 2) {
        const IXMLObsCont segunda = obs.Items(1);
        const QString campo = segunda.xCampo();
        marcada = marcada || campo == u"OBSZYN";
        // A payment entry is never the DPEC registration, nor is another program's entry outside
        // a DPEC contingency, nor one that follows another program's first entry: the writer puts
        // the registration right after this system's options, so taken there it would come back
        // before the entries that stood ahead of it. Nor is the options entry: second after
        // another entry, it gives the options (taken for the registration, they were lost).
        regdpecNaSegunda = !temRegdpec && !EhLinhaDePagamento(campo) && campo != u"OBSZYN" &&
                           Nota.Identificacao.tpEmis == feDPEC && primeira.xCampo() == u"OBSZYN";
        obszynNaSegunda = campo == u"OBSZYN" && primeira.xCampo() != u"OBSZYN";
        if (obszynNaSegunda) opcoes = segunda.xTexto();
        if (regdpecNaSegunda) {
          Nota.RegDpec = segunda.xTexto();
          // Written back under the name it came under.
          Nota.RegDpecCampo = campo;
        }
      }
      if (!marcada) Nota.ImpTotDesc = true;
      // Every entry of another program kept as read; the first, unless its text gives options
      // (this system's own under an older name), is seen to below.
      for (int n = 0; n < quantas; ++n) {
        const IXMLObsCont o = obs.Items(n);
        const QString campo = o.xCampo();
        if (EhLinhaDePagamento(campo)) {
          GuardaObservacao(Nota.ObsCont, campo, o.xTexto());
          continue;
        }
        // Only the options entry read is left out: another entry so named is kept as read.
        const bool dasOpcoes = campo == u"OBSZYN" && (n == 0 || (n == 1 && obszynNaSegunda));
        if (dasOpcoes || campo == u"REGDPEC" || (n == 1 && regdpecNaSegunda)) continue;
        GuardaObservacao(Nota.ObsContDeOutros, campo, o.xTexto());
      }
    }
    const bool primeiraObszyn = quantas > 0 && obs.Items(0).xCampo() == u"OBSZYN";
    // The first entry kept, under an older name, is this system's options when they came from it.
    const bool primeiraGuardada = !obszynNaSegunda && !primeiraObszyn && Nota.ObsContDeOutros.size() > antes &&
                                  quantas > 0 && Nota.ObsContDeOutros[antes]->xCampo == obs.Items(0).xCampo();
    AplicaOpcoesDeEntrada(Nota, opcoes, primeiraGuardada ? qsizetype(antes) : -1, obszynNaSegunda || primeiraObszyn);
    const IXMLObsFiscoList fisco = adic.obsFisco();
    for (int n = 0, total = fisco.Count(); n < total; ++n)
      GuardaObservacao(Nota.ObsFisco, fisco.Items(n).xCampo(), fisco.Items(n).xTexto());
    LeProcessos(adic.procRef(), Nota);
  }

 private:
  IXMLInfNFe InfNFe() const { return NFe.infNFe(); }

  IXMLTNfeProc Proc;
  IXMLTNFe NFe;
  TNotaFiscalEletronica &Nota;
};

}  // namespace

void TNFeSerializer::XMLToNotaV310(const QString &Xml) {
  FNota->Versao = tv310;
  // The working document goes whatever happens; the model keeps what was read.
  const auto descarta = qScopeGuard([this] { FXMLDoc = fiscal::xml::Document::New(); });
  try {
    bool proc = false;
    const QString recorte = leitura::RecortaDocumento(leitura::PreparaTexto(Xml), proc);
    const QString documento = proc ? recorte
                                   : QStringLiteral("<nfeProc versao=\"3.10\" xmlns=\"%1\">%2</nfeProc>")
                                         .arg(QString::fromLatin1(kNamespace), recorte);
    // Only read: the groups an invoice leaves out are not created in it to be asked for.
    FXMLDoc = fiscal::xml::LoadXMLTextToRead(documento);
    TLeitorNFe310 leitor(GetnfeProc(FXMLDoc), *FNota);
    leitor.LeProtocolo();
    FNota->SetChaveDeAcesso(runtime::Copy(leitor.Chave(), 4, 44));
    leitor.LeIde();
    leitor.LeEmit();
    leitor.LeDest();
    leitor.LeLocais();
    leitor.LeAutXML();
    leitor.LeDet();
    leitor.LeTotais();
    leitor.LeTransp();
    leitor.LeCobr();
    leitor.LePag();
    leitor.LeInfAdic();
    leitor.LeExporta();
    leitor.LeCompra();
    leitor.LeInfNFeSupl();
  } catch (const runtime::Exception &) {
    FErroXML = QStringLiteral("Erro ao montar Nota");
  }
}

}  // namespace uNFeSerializer

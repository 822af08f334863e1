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

#define DEC(c) m.c = LeDecimal(g.c())

// The writers of 3.10 write 0, 1 and 9 only.
TModalidadeFrete ModalidadeFrete(const QString &c) {
  if (c == u"0") return pcEmitente;
  if (c == u"1") return pcDestinatario;
  return pcSemFrete;
}

// Any ST modality code past "4" is the price list.
TModDetBaseCalculoICMSST ModBCST(const QString &c) { return ModBCSTAte4(c, msPauta); }

// The Simples Nacional groups that carry an ST base keep its modality in the model's modBC,
// where the 3.10 and 2.00 writers take it from; modBCST is left alone.
template <class G>
void ModalidadeSimples(const G &g, TIcms &m) {
  m.modBC = ModBC(g.modBCST());
}

// Every group is tested in a fixed order by its code and applied when the code is not blank,
// so in a document that holds (against the layout) two groups the later one's values win.
// ICMSPart and ICMSST are not read.
void LeICMS(const IXMLICMS &Icms, TIcms &m) {
  if (const IXMLICMS00 g = Icms.ICMS00(); CodigoICMS(g, m)) Proprio(g, m);
  if (const IXMLICMS10 g = Icms.ICMS10(); CodigoICMS(g, m)) {
    Proprio(g, m);
    m.modBCST = ModBCST(g.modBCST());
    SubstituicaoTributaria(g, m);
  }
  if (const IXMLICMS20 g = Icms.ICMS20(); CodigoICMS(g, m)) {
    Proprio(g, m);
    Desoneracao(g, m);
  }
  if (const IXMLICMS30 g = Icms.ICMS30(); CodigoICMS(g, m)) {
    m.modBCST = ModBCST(g.modBCST());
    SubstituicaoTributaria(g, m);
    Desoneracao(g, m);
  }
  if (const IXMLICMS40 g = Icms.ICMS40(); CodigoICMS(g, m)) DesoneracaoIsento(g, m);
  if (const IXMLICMS51 g = Icms.ICMS51(); CodigoICMS(g, m)) Proprio(g, m);
  if (const IXMLICMS60 g = Icms.ICMS60(); CodigoICMS(g, m)) {
    DEC(vBCSTRet);
    DEC(vICMSSTRet);
  }
  if (const IXMLICMS70 g = Icms.ICMS70(); CodigoICMS(g, m)) {
    Proprio(g, m);
    m.modBCST = ModBCST(g.modBCST());
    SubstituicaoTributaria(g, m);
    Desoneracao(g, m);
  }
  if (const IXMLICMS90 g = Icms.ICMS90(); CodigoICMS(g, m)) {
    Proprio(g, m);
    m.modBCST = ModBCST(g.modBCST());
    SubstituicaoTributaria(g, m);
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
  }
  if (const IXMLICMSSN202 g = Icms.ICMSSN202(); CodigoICMS(g, m)) {
    SimplesST(g, m);
    ModalidadeSimples(g, m);
  }
  if (const IXMLICMSSN500 g = Icms.ICMSSN500(); CodigoICMS(g, m)) {
    DEC(vBCSTRet);
    DEC(vICMSSTRet);
  }
  if (const IXMLICMSSN900 g = Icms.ICMSSN900(); CodigoICMS(g, m)) {
    DEC(vBC);
    DEC(pICMS);
    SimplesST(g, m);
    DEC(pCredSN);
    DEC(vCredICMSSN);
    ModalidadeSimples(g, m);
  }
}

#undef DEC

class TLeitorNFe310 {
 public:
  TLeitorNFe310(const IXMLTNfeProc &Proc, TNotaFiscalEletronica &Nota)
      : Proc(Proc), NFe(Proc.NFe()), Nota(Nota) {}

  QString Chave() const { return InfNFe().Id(); }

  // No protocol, or a date that does not convert, gives the moment of reading.
  void LeProtocolo() {
    const IXMLInfProt prot = Proc.protNFe().infProt();
    Nota.Protocolo.nProt = prot.nProt();
    Nota.Protocolo.DtHrAutorizacao = DataHoraRecebimento(prot.dhRecbto(), runtime::Now());
  }

  // idDest, indFinal and indPres are not read.
  void LeIde() {
    const IXMLIde ide = InfNFe().ide();
    TIde &i = Nota.Identificacao;
    LeIdentificacao(ide, i);
    i.indPag = FormaPagamento(ide.indPag());
    i.dhEmi = LeDataHora(ide.dhEmi());
    i.dhSaiEnt = LeDataHora(ide.dhSaiEnt());
    i.tpEmis = FormaEmissao(ide.tpEmis(), i.tpEmis, false);
    i.finNFe = Finalidade(ide.finNFe(), false);
    // The layout's dhCont always carries a time: read as a date alone it would always be lost.
    i.dhCont = LeDataHora(ide.dhCont());
    LeReferencias(ide.NFref(), i);
  }

  void LeEmit() { LeEmitente(InfNFe().emit(), Nota.Emitente); }
  void LeDest() { LeDestinatario(InfNFe().dest(), Nota.Destinatario, Nota.Identificacao.modNF); }

  // One product per det whose cProd is not blank; a failure inside an item drops that item and
  // ends the reading.
  void LeDet() {
    const IXMLDetList dets = InfNFe().det();
    for (int n = 0, total = dets.Count(); n < total; ++n) {
      const IXMLDet det = dets.Items(n);
      const IXMLProd prod = det.prod();
      if (!Preenchido(prod.cProd())) continue;
      auto produto = std::make_unique<TProduto>();
      LeMercadoria(prod, *produto);
      LeICMS(det.imposto().ICMS(), produto->Imposto.ICMS);
      LeIPIPisCofinsISSQN(det.imposto(), produto->Imposto);
      LeInfAdProd(det, *produto);
      Nota.Produtos.push_back(std::move(produto));
    }
  }

  void LeTotais() {
    const IXMLTotal total = InfNFe().total();
    LeTotalICMS(total.ICMSTot(), Nota.TotalICMS);
    const IXMLISSQNtot iss = total.ISSQNtot();
    TTotalISSQN &s = Nota.TotalISSQN;
    s.vServ = LeDecimal(iss.vServ());
    s.vBC = LeDecimal(iss.vBC());
    s.vISS = LeDecimal(iss.vISS());
    s.vPIS = LeDecimal(iss.vPIS());
    s.vCOFINS = LeDecimal(iss.vCOFINS());
    LeRetencoes(total.retTrib(), Nota.TotalRetencaoTributos);
  }

  void LeTransp() {
    const IXMLTransp transp = InfNFe().transp();
    Nota.Frete.modFrete = ModalidadeFrete(transp.modFrete());
    LeTransporte(transp, Nota.Frete);
  }

  void LeCobr() { LeCobranca(InfNFe().cobr().dup(), Nota); }

  void LeInfAdic() {
    const IXMLInfAdic adic = InfNFe().infAdic();
    IniciaInfAdic(adic, Nota);

    // The writer puts the options first (named OBSZYN), then its payment entries (PAG0, PAG1,
    // ...), then REGDPEC. Documents written elsewhere have their options first as well.
    QString opcoes;
    const IXMLObsContList obs = adic.obsCont();
    const int quantas = obs.Count();
    if (quantas > 0) {
      const IXMLObsCont primeira = obs.Items(0);
      opcoes = primeira.xTexto();
      bool marcada = primeira.xCampo() == u"OBSZYN";
      bool temRegdpec = false;
      for (int n = 1; n < quantas && !temRegdpec; ++n) {
        const IXMLObsCont o = obs.Items(n);
        if (o.xCampo() == u"REGDPEC") {
          temRegdpec = true;
          Nota.RegDpec = o.xTexto();
        }
      }
      if (quantas >= 2) {
        const IXMLObsCont segunda = obs.Items(1);
        const QString campo = segunda.xCampo();
        marcada = marcada || campo == u"OBSZYN";
        // A payment entry is never the DPEC registration.
        if (!temRegdpec && !campo.startsWith(QStringLiteral("PAG"))) Nota.RegDpec = segunda.xTexto();
      }
      if (!marcada) Nota.ImpTotDesc = true;
    }
    // Every ";" piece: its key before the first "=", its value up to the next one; a piece
    // without "=" is a key with an empty value.
    for (const QString &campo : opcoes.split(u';'))
      AplicaOpcao(Nota, campo.section(u'=', 0, 0), campo.section(u'=', 1, 1));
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
    const QString texto = leitura::PreparaTexto(Xml);
    const QString documento =
        texto.contains(QStringLiteral("<nfeProc"))
            ? ZynUtils::RetornaTagXML(texto, QStringLiteral("nfeProc"), true)
            : QStringLiteral("<nfeProc versao=\"3.10\" xmlns=\"%1\">%2</nfeProc>")
                  .arg(QString::fromLatin1(kNamespace),
                       ZynUtils::RetornaTagXML(texto, QStringLiteral("NFe"), true));
    // Only read: the groups an invoice leaves out are not created in it to be asked for.
    FXMLDoc = fiscal::xml::LoadXMLTextToRead(documento);
    TLeitorNFe310 leitor(GetnfeProc(FXMLDoc), *FNota);
    leitor.LeProtocolo();
    FNota->SetChaveDeAcesso(runtime::Copy(leitor.Chave(), 4, 44));
    leitor.LeIde();
    leitor.LeEmit();
    leitor.LeDest();
    leitor.LeDet();
    leitor.LeTotais();
    leitor.LeTransp();
    leitor.LeCobr();
    leitor.LeInfAdic();
  } catch (const runtime::Exception &) {
    FErroXML = QStringLiteral("Erro ao montar Nota");
  }
}

}  // namespace uNFeSerializer

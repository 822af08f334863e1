// The layout 2.00 reader of TNFeSerializer, which reads 1.10 documents as well: an nfeProc, a
// bare NFe or a B2B envelope around an nfeProc into the invoice model, group by group. The
// groups the layouts share are read by LeituraNFe.h; what is 2.00's own (character-data
// sections, its code tables, the single observation groups) is here.
#include <QHash>
#include <QScopeGuard>
#include <memory>
#include <vector>

#include "common/zynutils/TextoXML.h"
#include "fiscal/binding/nfe200/nfe200.h"
#include "fiscal/serializer/LeituraNFe.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace uNFeSerializer {

using namespace procNFe_v200;
using namespace uNotaFiscalEletronicaObj;
using namespace leitura;

namespace {

// Each character-data section becomes plain escaped text: its marks (in any case) go and its
// "&", "<" and ">" are escaped. A section is where a sender puts text holding "&" ("Peças &
// Acessórios"); left as it was, it failed the parsing and the whole document with it. A
// section runs from a start mark (exact capitals) to the first end mark after it; every copy of
// a section in the text, compared in any case (its start mark in small letters too), becomes the
// replacement of the first section it equals. A start mark in small letters that copies no
// section, or a section without an end mark after it, is left for the parser to refuse.
//
// Two passes from left to right, each copy replaced where it stands: replacing every copy of
// each section across the whole text in turn took time in the square of the sections, and a
// document of a few hundred kilobytes of distinct sections held the reading for seconds.
QString AchataCDATA(const QString &Texto) {
  const QString inicio = QStringLiteral("<![CDATA["), fim = QStringLiteral("]]>");
  if (!Texto.contains(inicio)) return Texto;
  // The sections where they stand, each with the replacement of the first one it equals (by its
  // text folded to one case).
  struct TSecao {
    qsizetype ini, fim;
    QString troca;
  };
  std::vector<TSecao> secoes;
  QHash<QString, QString> trocas;
  for (qsizetype pos = 0, ini; (ini = Texto.indexOf(inicio, pos)) >= 0;) {
    const qsizetype final = Texto.indexOf(fim, ini);
    if (final < 0) break;
    pos = final + fim.size();
    const QString secao = Texto.mid(ini, pos - ini);
    const QString chave = secao.toCaseFolded();
    auto troca = trocas.constFind(chave);
    if (troca == trocas.cend()) {
      QString t = secao;
      t.remove(inicio, Qt::CaseInsensitive);
      t.remove(fim, Qt::CaseInsensitive);
      t.replace(u'&', QStringLiteral("&amp;"));
      t.replace(u'<', QStringLiteral("&lt;"));
      t.replace(u'>', QStringLiteral("&gt;"));
      troca = trocas.insert(chave, t);
    }
    secoes.push_back({ini, pos, *troca});
  }
  if (secoes.empty()) return Texto;
  // Every start mark in any case: a section of the first pass, or a copy of one.
  QString saida;
  saida.reserve(Texto.size());
  const QStringView texto(Texto);
  qsizetype pos = 0;
  std::size_t proxima = 0;  // the first section of the first pass not yet passed
  for (qsizetype ini = pos; (ini = Texto.indexOf(QLatin1String("<!["), ini)) >= 0;) {
    while (proxima < secoes.size() && secoes[proxima].ini < ini) ++proxima;
    if (proxima < secoes.size() && secoes[proxima].ini == ini) {
      saida += texto.mid(pos, ini - pos);
      saida += secoes[proxima].troca;
      pos = ini = secoes[proxima].fim;
      continue;
    }
    if (texto.mid(ini, inicio.size()).compare(inicio, Qt::CaseInsensitive) != 0) {
      ini += 3;
      continue;
    }
    const qsizetype final = Texto.indexOf(fim, ini);
    if (final < 0) break;
    const auto troca = trocas.constFind(texto.mid(ini, final + fim.size() - ini).toString().toCaseFolded());
    if (troca == trocas.cend()) {
      ini += inicio.size();
      continue;
    }
    saida += texto.mid(pos, ini - pos);
    saida += *troca;
    pos = ini = final + fim.size();
  }
  saida += texto.mid(pos);
  return saida;
}

// 2.00 knows normal, complementary and adjustment invoices only.
TFinalidade Finalidade200(const QString &c) {
  if (c == u"1") return fnNormal;
  if (c == u"2") return fnComplementar;
  return fnAjuste;
}

class TLeitorNFe200 {
 public:
  TLeitorNFe200(const IXMLTNFe &NFe, TNotaFiscalEletronica &Nota) : NFe(NFe), Nota(Nota) {}

  QString Chave() const { return InfNFe().Id(); }

  // Only for an nfeProc; a date that does not convert (no protocol in it) gives 0.
  void LeProtocolo(const IXMLTNfeProc &Proc) {
    LeProtocoloAnterior(Proc.protNFe().infProt(), Nota.Protocolo);
  }

  void LeIde() {
    const IXMLIde ide = InfNFe().ide();
    TIde &i = Nota.Identificacao;
    LeIdentificacaoAnterior(ide, i);
    i.dhEmi = LeDataHora(ide.dEmi());
    // The exit comes as a date and a time apart; left out, the time read back as midnight. A time
    // that does not read leaves the date alone.
    i.dhSaiEnt = LeDataHora(ide.dSaiEnt());
    if (i.dhSaiEnt != 0 && !ide.hSaiEnt().isEmpty())
      if (const TDateTime saida = LeDataHora(ide.dSaiEnt() + u'T' + ide.hSaiEnt()); saida != 0) {
        i.dhSaiEnt = saida;
        i.HoraSaidaLida = true;  // midnight too, written back as read
      }
    i.finNFe = Finalidade200(ide.finNFe());
  }

  void LeEmit() { LeEmitente(InfNFe().emit(), Nota.Emitente); }
  // 2.00 has no consumer invoice: the address is always read.
  void LeDest() { LeDestinatario(InfNFe().dest(), Nota.Destinatario, QStringLiteral("55")); }
  void LeDet() { LeItens(InfNFe().det(), Nota); }
  void LeTotais() { LeTotaisAnteriores(InfNFe().total(), Nota); }

  void LeTransp() {
    const IXMLTransp transp = InfNFe().transp();
    TFrete &f = Nota.Frete;
    f.modFrete = ModalidadeFrete(transp.modFrete());
    const IXMLTransporta t = transp.transporta();
    if (!Preenchido(t.CNPJ()) && !Preenchido(t.CPF())) f.TipoPessoa = tpPessoaFisica;
    LeTransporte(transp, f);
  }

  // The instalments, and the invoice (fat) as read, which the writer writes back: left unread, a
  // document read and written again lost its number and its original, discounted and net values.
  void LeCobr() {
    LeCobranca(InfNFe().cobr().dup(), Nota);
    LeFatura(InfNFe().cobr().fat(), Nota.Fatura);
  }

  // The place of shipment of an export, which the 2.00 writer writes back from the model: left
  // unread, an export invoice read and written again lost it.
  void LeExporta() {
    const IXMLExporta exporta = InfNFe().exporta();
    Nota.Exporta.UFEmbarq = exporta.UFEmbarq();
    Nota.Exporta.xLocEmbarq = exporta.xLocEmbarq();
  }

  // The purchase (its commitment note, order and contract), which the writer writes back: left
  // unread, a document read and written again lost it.
  void LeCompra() {
    const IXMLCompra compra = InfNFe().compra();
    Nota.Compra.xNEmp = compra.xNEmp();
    Nota.Compra.SetxPed(compra.xPed());
    Nota.Compra.xCont = compra.xCont();
  }

  // The first obsCont holds the options and the first obsFisco the DPEC registration, when it is
  // named so or the document is in DPEC contingency (older documents). Every other entry is
  // another program's, kept as read.
  void LeInfAdic() {
    const IXMLInfAdic adic = InfNFe().infAdic();
    IniciaInfAdic(adic, Nota);
    const IXMLObsContList obs = adic.obsCont();
    const QString campo = obs.Count() > 0 ? obs.Items(0).xCampo() : QString();
    if (campo != u"OBSZYN") Nota.ImpTotDesc = true;
    const QString opcoes = obs.Count() > 0 ? obs.Items(0).xTexto() : QString();
    const size_t antes = Nota.ObsContDeOutros.size();
    for (int n = 0, total = obs.Count(); n < total; ++n)
      if (n > 0 || campo != u"OBSZYN")
        GuardaObservacao(Nota.ObsContDeOutros, obs.Items(n).xCampo(), obs.Items(n).xTexto());
    const IXMLObsFiscoList fisco = adic.obsFisco();
    Nota.RegDpec.clear();
    Nota.RegDpecCampo.clear();
    // By its place only in a DPEC contingency without an entry so named, and then with the name it
    // came under, which the writer gives back.
    bool algumRegdpec = false;
    for (int n = 0, total = fisco.Count(); n < total; ++n) algumRegdpec = algumRegdpec || fisco.Items(n).xCampo() == u"REGDPEC";
    for (int n = 0, total = fisco.Count(); n < total; ++n) {
      const IXMLObsFisco o = fisco.Items(n);
      if (n == 0 && (o.xCampo() == u"REGDPEC" || (!algumRegdpec && Nota.Identificacao.tpEmis == feDPEC))) {
        Nota.RegDpec = o.xTexto();
        if (o.xCampo() != u"REGDPEC") Nota.RegDpecCampo = o.xCampo();
      } else
        GuardaObservacao(Nota.ObsFisco, o.xCampo(), o.xTexto());
    }
    AplicaOpcoesDeEntrada(Nota, opcoes, obs.Count() > 0 && campo != u"OBSZYN" ? qsizetype(antes) : -1,
                          campo == u"OBSZYN");
    LeProcessos(adic.procRef(), Nota);
  }

  void LeLocais() {
    LeLocal(InfNFe().retirada(), Nota.LocalRetirada);
    LeLocal(InfNFe().entrega(), Nota.LocalEntrega);
  }

 private:
  IXMLInfNFe InfNFe() const { return NFe.infNFe(); }

  IXMLTNFe NFe;
  TNotaFiscalEletronica &Nota;
};

}  // namespace

void TNFeSerializer::XMLToNotaV200(const QString &Xml) {
  FNota->Versao = tv200;
  // The working document goes whatever happens; the model keeps what was read.
  const auto descarta = qScopeGuard([this] { FXMLDoc = fiscal::xml::Document::New(); });
  try {
    bool proc = false;
    const QString documento = RecortaDocumento(PreparaTexto(AchataCDATA(Xml)), proc);
    // Only read: the groups an invoice leaves out are not created in it to be asked for.
    FXMLDoc = fiscal::xml::LoadXMLTextToRead(documento);
    std::unique_ptr<TLeitorNFe200> leitor;
    if (proc) {
      const IXMLTNfeProc nfeProc = GetnfeProc(FXMLDoc);
      leitor = std::make_unique<TLeitorNFe200>(nfeProc.NFe(), *FNota);
      leitor->LeProtocolo(nfeProc);
    } else {
      leitor = std::make_unique<TLeitorNFe200>(GetNFe(FXMLDoc), *FNota);
    }
    FNota->SetChaveDeAcesso(runtime::Copy(leitor->Chave(), 4, 44));
    leitor->LeIde();
    leitor->LeEmit();
    leitor->LeDest();
    leitor->LeLocais();
    leitor->LeDet();
    leitor->LeTotais();
    leitor->LeTransp();
    leitor->LeCobr();
    leitor->LeInfAdic();
    leitor->LeExporta();
    leitor->LeCompra();
  } catch (const runtime::Exception &) {
    FErroXML = QStringLiteral("Erro ao montar Nota");
  }
}

}  // namespace uNFeSerializer

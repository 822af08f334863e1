// The layout 3.10 writer of TNFeSerializer: the document, its header and parties, totals,
// transport, billing or payment and the closing groups. The items are written by
// EscritorItensNFe310.cpp.
//
// The binding keeps elements in the order they are first set, so every group below is reached in
// the order of the published 3.10 schema. Reading an absent element would leave an empty one in
// the document, so values "as written" are taken from what this writer set, never read back from
// elements that may not exist.
#include "fiscal/serializer/EscritorNFe310.h"
#include "common/zynutils/TextoXML.h"
#include "common/zynutils/Textos.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

namespace uNFeSerializer {
namespace escritor310 {

namespace {

const QString kNomeHomologacao =
    QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
const QString kCNPJHomologacao = QStringLiteral("99999999000191");

QString CodigoPagamento(TFormaPagamento Forma) {
  switch (Forma) {
    case fpAVista:
      return QStringLiteral("0");
    case fpAPrazo:
      return QStringLiteral("1");
    case fpOutros:
      return QStringLiteral("2");
  }
  return QStringLiteral("2");
}

// The layout has codes for the issuer, the recipient and a third party paying; the own means of
// sender or recipient (layout 4.00's 3 and 4, an error of the document) and no freight are "9".
QString CodigoFrete(TModalidadeFrete Modalidade) {
  if (Modalidade == pcEmitente) return QStringLiteral("0");
  if (Modalidade == pcDestinatario) return QStringLiteral("1");
  if (Modalidade == pcTerceito) return QStringLiteral("2");
  return QStringLiteral("9");
}

}  // namespace

QString Escritor::Executa() {
  if (n.Identificacao.modNF.isEmpty()) n.Identificacao.modNF = QStringLiteral("55");
  proc = NewnfeProc();
  proc.Setversao(QStringLiteral("3.10"));
  inf = proc.NFe().infNFe();
  inf.Setversao(QStringLiteral("3.10"));
  // Reading the key builds it (and cDV) when the model has none, before cDV is written.
  inf.SetId(QStringLiteral("NFe") + n.ChaveDeAcesso());

  GeraIde();
  GeraEmitente();
  // An NFC-e may leave its consumer unidentified: dest is optional in this layout, and written
  // it would be an invented CPF with an empty name, which the schema refuses.
  temDest = !escritor400::ConsumidorNaoIdentificado(n);
  if (temDest) {
    GeraDestinatario();
    GeraRetiradaEntrega();
  }
  if (!n.AutXML.empty()) GeraAutXML();
  GeraItens();
  GeraTotais();
  GeraTransp();
  GeraPagamentos();
  GeraInfAdic();
  GeraCompra();
  // The QR code of a document read, after infNFe as the schema has it; an invoice built here has none.
  // One read with its query address came from a 4.00 document, whose QR this layout's pattern
  // refuses: it is not carried into this one.
  if (!n.QrCode.isEmpty() && n.UrlChave.isEmpty()) proc.NFe().infNFeSupl().SetqrCode(n.QrCode);
  const TFormaEmissao forma = n.Identificacao.tpEmis;
  return escritor400::CorrigeTexto(proc.NFe().XML(), CodigoEmissao(forma), dhCont);
}

QString Escritor::RetornaIdDest() const {
  return n.Produtos.empty() ? QString() : n.Produtos.back()->CFOP.left(1);
}

void Escritor::GeraIde() {
  const TIde &d = n.Identificacao;
  IXMLIde ide = inf.ide();
  ide.SetcUF(Num("00", d.cUF));
  ide.SetcNF(CodigoNumericoChave(d.cNF));
  ide.SetnatOp(d.natOp());
  ide.SetindPag(CodigoPagamento(d.indPag));
  ide.Setmod(d.modNF);
  ide.Setserie(Num("0", d.serie));
  ide.SetnNF(Num("0", d.nNF));
  ide.SetdhEmi(servicos.DataHoraUTC(d.dhEmi));
  if (d.dhSaiEnt != 0 && !EhNFCe(d.modNF)) ide.SetdhSaiEnt(servicos.DataHoraUTC(d.dhSaiEnt));
  ide.SettpNF(d.tpNF == tnSaida ? QStringLiteral("1") : QStringLiteral("0"));

  if (d.idDest > 0) {
    ide.SetidDest(Int(d.idDest));
  } else {
    const QString destUF = UFDest();
    // A recipient without a state (an NFC-e consumer without an address) buys where it is.
    QString idDest = n.Emitente.enderEmit.UF() == destUF || destUF.isEmpty() ? QStringLiteral("1")
                                                                             : QStringLiteral("2");
    if (destUF == u"EX") {
      const QString cfop = RetornaIdDest();
      idDest = cfop == u"5" || cfop == u"1" ? QStringLiteral("1") : QStringLiteral("3");
    }
    ide.SetidDest(idDest);
  }

  ide.SetcMunFG(Num("0", d.cMunFG));
  ide.SettpImp(EhNFCe(d.modNF) ? QStringLiteral("4") : QStringLiteral("1"));
  // The layout requires the form of emission always; the offline NFC-e contingency is its "9".
  const QString tpEmis = CodigoEmissao(d.tpEmis);
  ide.SettpEmis(tpEmis);
  ide.SetcDV(Int(d.cDV));
  ide.SettpAmb(Homologacao() ? QStringLiteral("2") : QStringLiteral("1"));
  // The element is required and this layout has no code for a credit or debit note: such a
  // document is an error, the text still written, instead of a success the schema refuses.
  const QString finNFe = Int(static_cast<int>(d.finNFe) + 1);
  if (d.finNFe != fnCredito && d.finNFe != fnDebito)
    ide.SetfinNFe(finNFe);
  else
    erro += QStringLiteral("\n\rfinNFe %1 sem código neste leiaute").arg(finNFe);
  ide.SetindFinal(d.indFinal);
  ide.SetindPres(d.indPres);
  ide.SetprocEmi(Int(static_cast<int>(d.procEmi)));
  ide.SetverProc(d.verProc);

  // A document read keeps the time it entered contingency and its reason: rewritten with the
  // clock and the fixed reason, it said another time and why than its issuer did. What the model
  // lacks (an invoice built here holds neither) is the writer's own.
  if (tpEmis == u"2" || tpEmis == u"3" || tpEmis == u"4" || tpEmis == u"5" || tpEmis == u"6" || tpEmis == u"7") {
    ide.SetdhCont(servicos.DataHoraUTC(d.dhCont != 0 ? d.dhCont
                                                     : servicos.Relogio ? servicos.Relogio() : runtime::Now()));
    dhCont = ide.dhCont();
    // A reason the layout does not take (under 15 characters, over 256) gives way to the fixed one.
    const qsizetype tamanho = d.xJust().trimmed().size();
    ide.SetxJust(tamanho >= 15 && tamanho <= 256 ? d.xJust() : escritor400::kJustificativaContingencia);
  }
  if (!d.NFref.empty()) GeraNFref();
}

void Escritor::GeraNFref() {
  IXMLIde ide = inf.ide();
  // One document an NFref, as in 4.00 (an entry with several was one NFref the schema refuses).
  for (const auto &r : n.Identificacao.NFref) escritor400::Referencias(ide.NFref(), *r);
}

void Escritor::GeraEmitente() {
  const TEmitente &e = n.Emitente;
  IXMLEmit emit = inf.emit();
  escritor400::IdentificaEmitente(emit, e);
  // The schema takes xFant out or with text: an empty one would be refused.
  if (!TTX(e.xFant()).isEmpty()) emit.SetxFant(TTX(e.xFant()));
  escritor400::Endereco(emit.enderEmit(), e.enderEmit);
  if (!e.IE.trimmed().isEmpty()) emit.SetIE(e.IE);
  if (!e.IEST.trimmed().isEmpty()) emit.SetIEST(e.IEST);
  escritor400::InscricaoMunicipal(emit, e, false);
  if (!e.CRT.isEmpty()) emit.SetCRT(e.CRT);
}

void Escritor::GeraDestinatario() {
  TDestinatario &d = n.Destinatario;
  const QString &modelo = n.Identificacao.modNF;
  const bool ex = escritor400::DestinatarioEstrangeiro(d);
  IXMLDest dest = inf.dest();
  erro += escritor400::ErroDestinatarioSemDocumento(d, ex, Homologacao());
  if (!ex) {
    // A CPF is written as CNPJ in homologation: the rule below puts the test CNPJ there.
    if (d.CNPJCPF().size() >= 12 || Homologacao())
      dest.SetCNPJ(d.CNPJCPF());
    else
      dest.SetCPF(d.CNPJCPF());
  } else {
    dest.SetidEstrangeiro(escritor400::IdEstrangeiro(d.idEstrangeiro));
    erro += escritor400::ErroIdEstrangeiroLongo(d.idEstrangeiro);
  }
  // The name is optional, and refused empty.
  if (Homologacao())
    dest.SetxNome(kNomeHomologacao);
  else if (!d.xNome().isEmpty())
    dest.SetxNome(d.xNome());
  if (modelo == u"55" || (EhNFCe(modelo) && !TTX(d.enderDest.xLgr()).isEmpty()))
    // A recipient without a postal code (one abroad, or as a document read had it) gets none.
    escritor400::Endereco(dest.enderDest(), d.enderDest, true);

  dest.SetindIEDest(escritor400::IndicadorIEDest(d, modelo, ex, n.Identificacao.indFinal));

  if (!EhNFCe(modelo)) {
    const QString ie = ZynUtils::RetiraPontuacao(d.IE());
    if (!ie.isEmpty() && d.IE() != u"ISENTO" &&
        (!Homologacao() || (!ex && d.CNPJCPF().size() > 11)))
      dest.SetIE(ie);
  }
  if (!d.ISUF.isEmpty()) dest.SetISUF(d.ISUF);
  if (!d.IM.isEmpty()) dest.SetIM(d.IM);
  if (!d.Email().isEmpty()) dest.Setemail(d.Email());

  if (Homologacao()) {
    if (!ex && d.CNPJCPF().size() < 12) {
      dest.SetCNPJ(kCNPJHomologacao);
      dest.SetindIEDest(QStringLiteral("9"));
      d.SetIE(QString());
    } else if (ex) {
      dest.SetidEstrangeiro(escritor400::IdEstrangeiro(d.idEstrangeiro));
      d.SetIE(QString());
    }
  }
}

void Escritor::GeraRetiradaEntrega() {
  // A document read keeps the places it had: built from the issuer's address below, another
  // pickup place was lost and another delivery place replaced.
  if (!n.LocalRetirada.CpfCnpj.isEmpty() || !n.LocalEntrega.CpfCnpj.isEmpty()) {
    if (!n.LocalRetirada.CpfCnpj.isEmpty()) escritor400::Local(inf.retirada(), n.LocalRetirada);
    if (!n.LocalEntrega.CpfCnpj.isEmpty()) escritor400::Local(inf.entrega(), n.LocalEntrega);
    return;
  }
  // A document read had no place: one built here would name the recipient at the issuer's
  // address, a delivery place the document never declared.
  if (n.LocaisComoLidos) return;
  const TIde &d = n.Identificacao;
  const QString idDest = inf.ide().idDest();
  // The recipient's UF as written: no enderDest (an NFC-e without a street) means none.
  const bool temEnderDest =
      d.modNF == u"55" || (EhNFCe(d.modNF) && !TTX(n.Destinatario.enderDest.xLgr()).isEmpty());
  const QString ufDest = temEnderDest ? UFDest() : QString();
  const QString ufEmit = n.Emitente.enderEmit.UF();
  const bool presencial = d.indPres == u"1";

  IXMLTLocal local;
  if (d.tpNF == tnEntrada && presencial && idDest == u"1" && ufDest != u"EX") {
    local = inf.retirada();
  } else if (!EhNFCe(d.modNF) && presencial &&
             (idDest == u"2" || (idDest == u"1" && ufEmit != ufDest && ufDest != u"EX"))) {
    local = inf.entrega();
  } else {
    return;
  }
  // The recipient's number and the issuer's address, as written in enderEmit.
  escritor400::Documento(local, n.Destinatario.CNPJCPF());
  const TEndereco &e = n.Emitente.enderEmit;
  IXMLTEnderEmi ender = inf.emit().enderEmit();
  local.SetxLgr(ender.xLgr());
  local.Setnro(ender.nro());
  if (!TTX(e.xCpl()).isEmpty()) local.SetxCpl(TTX(e.xCpl()));
  local.SetxBairro(ender.xBairro());
  local.SetcMun(ender.cMun());
  local.SetxMun(ender.xMun());
  local.SetUF(ender.UF());
}

void Escritor::GeraAutXML() {
  for (const auto &a : n.AutXML) escritor400::Documento(inf.autXML().Add(), a->CNPJCPF());
}

void Escritor::GeraTotais() {
  escritor400::TotaisNFe([this] { return inf.total(); }, n);
}

void Escritor::GeraTransp() {
  IXMLTransp transp = inf.transp();
  if (EhNFCe(n.Identificacao.modNF)) {
    transp.SetmodFrete(QStringLiteral("9"));
    return;
  }
  transp.SetmodFrete(CodigoFrete(n.Frete.modFrete));
  // Own transport (4.00's 3 and 4) has no code here: its "9" would declare the goods sent without
  // freight, so the document is an error rather than a success that says so.
  if (n.Frete.modFrete == pcProprioRemetente || n.Frete.modFrete == pcProprioDestinataio)
    erro += QStringLiteral("\n\rmodFrete %1 sem código neste leiaute").arg(escritor400::CodigoFrete(n.Frete.modFrete));
  escritor400::Transportador(transp, n.Frete);
}

void Escritor::GeraPagamentos() {
  const bool nfce = EhNFCe(n.Identificacao.modNF);
  if (!nfce) escritor400::FaturaLida(inf, n.Fatura);
  if (!n.Titulos.empty() && !nfce) escritor400::Duplicatas(inf, n);
  // Payments read from a document go back as they came, an NF-e's as well as an NFC-e's.
  if (n.PagComoLido) {
    for (const auto &p : n.Pag) escritor400::PagamentoComoLido(inf.pag().Add(), *p);
    return;
  }
  if (!n.Pag.empty() && nfce) {
    for (const auto &p : n.Pag) {
      IXMLPag pag = inf.pag().Add();
      pag.SettPag(Num("00", p->tPag));
      pag.SetvPag(V2(p->vPag));
      if (!p->card.CNPJ.isEmpty()) {
        IXMLCard card = pag.card();
        card.SetCNPJ(uNotaFiscalEletronicaObj::CompletaComZeros(p->card.CNPJ, 14));
        card.SettBand(Num("00", p->card.tBand));
        card.SetcAut(p->card.cAut);
      }
    }
  }
}

void Escritor::GeraInfAdic() {
  try {
    // An export keeps its group, and a DPEC registration its infAdic, without any text.
    if (!n.infAdFisco().isEmpty() || !n.infCpl().isEmpty() || !n.ObsCont.empty() || !n.RegDpec.isEmpty() ||
        !n.ObsContDeOutros.empty() || !n.ObsFisco.empty() || !n.NProc.isEmpty() || !n.OutrosProcRef.empty())
      GeraObservacoes();
    // infAdic comes before exporta in the schema; the place of dispatch, last in it, as read.
    escritor400::Exportacao(inf, n);
    if (!n.Exporta.xLocDespacho.isEmpty() && (!n.Exporta.UFEmbarq.isEmpty() || !n.Exporta.xLocEmbarq.isEmpty()))
      inf.exporta().SetxLocDespacho(n.Exporta.xLocDespacho);
  } catch (const runtime::Exception &e) {
    erro += QStringLiteral("\n\r") + e.Message();
  }
}

void Escritor::GeraObservacoes() {
  IXMLInfAdic adic = inf.infAdic();
  if (!n.infAdFisco().isEmpty()) adic.SetinfAdFisco(TTX(n.infAdFisco()));
  if (!n.infCpl().isEmpty()) adic.SetinfCpl(TTX(n.infCpl()));
  if (!n.ObsCont.empty()) {
    // The print options travel as one OBSZYN entry, first, that the 3.10 reader takes apart
    // again. Without options there is none: the schema refuses an empty text.
    QString texto;
    for (const auto &o : n.ObsCont)
      if (!EhLinhaDePagamento(o->xCampo)) texto += o->xCampo + u'=' + TTX(o->xTexto) + u';';
    texto.chop(1);
    if (!texto.isEmpty()) {
      IXMLObsCont opcoes = adic.obsCont().Add();
      opcoes.SetxCampo(QStringLiteral("OBSZYN"));
      opcoes.SetxTexto(texto);
    }
    // Each payment line (named PAG by the program, PAG1, PAG2... by the readers) goes with its
    // own text, numbered PAG1, PAG2... as in the 4.00 writer;
    // the running text of the earlier ones ran together into one unreadable line. As many as
    // there: the layout takes ten obsCont, and an eleventh made a document it refuses.
    int pags = 0;
    for (const auto &o : n.ObsCont) {
      if (!EhLinhaDePagamento(o->xCampo) ||
          pags >= escritor400::LugaresDePagamento(o->xCampo, !texto.isEmpty(), !n.RegDpec.isEmpty()))
        continue;
      IXMLObsCont pag = adic.obsCont().Add();
      pag.SetxCampo(QStringLiteral("PAG") + Int(++pags));
      pag.SetxTexto(TTX(o->xTexto));
    }
  }
  if (!n.RegDpec.isEmpty()) {
    IXMLObsCont obs = adic.obsCont().Add();
    obs.SetxCampo(n.RegDpecCampo.isEmpty() ? QStringLiteral("REGDPEC") : n.RegDpecCampo);
    obs.SetxTexto(n.RegDpec);
  }
  escritor400::Observacoes(adic.obsCont(), n.ObsContDeOutros, adic.obsCont().Count(), QStringLiteral("obsCont"), erro);
  escritor400::Observacoes(adic.obsFisco(), n.ObsFisco, 0, QStringLiteral("obsFisco"), erro);
  escritor400::ProcessosReferenciados(adic, n);
}

// The purchase whole, as the 4.00 writer writes it (a document read lost its order and contract).
void Escritor::GeraCompra() {
  const TCompra &c = n.Compra;
  const QString nEmp = n.xNEmp.isEmpty() ? c.xNEmp.trimmed() : n.xNEmp;
  if (!nEmp.isEmpty()) inf.compra().SetxNEmp(nEmp);
  if (!c.xPed().trimmed().isEmpty()) inf.compra().SetxPed(c.xPed().trimmed());
  if (!c.xCont.trimmed().isEmpty()) inf.compra().SetxCont(c.xCont.trimmed());
}

}  // namespace escritor310

bool TNFeSerializer::NotaToXMLV310() {
  escritor400::TServicosEscritor servicos;
  servicos.Relogio = Relogio;
  servicos.DataHoraUTC = [this](TDateTime v) { return FormataDataHoraUTC(v); };
  servicos.UnidadeExportacao = [this](const QString &CFOP, const QString &NCM,
                                      const QString &Default) {
    return UnidadeExportacao(CFOP, NCM, Default);
  };
  // The item rates keep the four decimals the layout takes (TDec_0302a04), as in 4.00.
  return EscreveXML([&] {
    const escritor400::TaxasDoLeiaute400 taxas;
    return escritor310::Escritor(*FNota, FErroXML, servicos).Executa();
  });
}

}  // namespace uNFeSerializer

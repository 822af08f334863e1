// The layout 4.00 writer of TNFeSerializer: the document, its header and parties, totals,
// transport, billing and payment, references and the closing groups. The items are written by
// EscritorItensNFe400.cpp.
//
// The binding keeps elements in the order they are first asked for, so every group below is
// reached in the order of the published schema; values read back are read from elements that
// already exist.
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "common/zynutils/Numeros.h"
#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/TextoXML.h"
#include "common/zynutils/Textos.h"
#include "fiscal/serializer/EscritorNFe400.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"

namespace uNFeSerializer {
namespace escritor400 {

QString Num(const char *Padrao, double Valor) {
  return runtime::FormatFloat(QString::fromLatin1(Padrao), Valor, FormatoXML());
}
namespace {
thread_local bool tTaxasComQuatroCasas = false;
}  // namespace
QString Taxa(double Valor) {
  if (!tTaxasComQuatroCasas) return V2(Valor);
  return Num("0.00##", Valor);
}
QString Unitario(double Valor, const QString &Lido, const char *Padrao) {
  static const QRegularExpression decimal(QStringLiteral("^(?:0|[1-9][0-9]{0,10})(?:\\.([0-9]{1,10}))?$"));
  const std::string_view padrao(Padrao);
  const size_t ponto = padrao.find('.');
  if (ponto == std::string_view::npos) return Num(Padrao, Valor);
  const qsizetype minimas = qsizetype(std::count(padrao.begin() + ponto, padrao.end(), '0'));
  const qsizetype maximas = qsizetype(padrao.size() - ponto - 1);
  // The text read, else the shortest decimal that gives Valor back: the digits of the binary
  // value past it are no part of the amount (1234567.12345 is no 1234567.1234500001).
  const bool comoLido = decimal.match(Lido).hasMatch() && LeDecimal(Lido) == Valor;
  QString texto = comoLido ? Lido : QString::number(Valor, 'f', QLocale::FloatingPointShortest);
  const QRegularExpressionMatch m = decimal.match(texto);
  const qsizetype casas = m.capturedLength(1);
  if (!m.hasMatch() || casas > maximas) return Num(Padrao, Valor);
  if (casas < minimas) texto += (casas == 0 ? QStringLiteral(".") : QString()) + QString(minimas - casas, u'0');
  return texto;
}
TaxasDoLeiaute400::TaxasDoLeiaute400() : anterior_(tTaxasComQuatroCasas) { tTaxasComQuatroCasas = true; }
TaxasDoLeiaute400::~TaxasDoLeiaute400() { tTaxasComQuatroCasas = anterior_; }
QString Data(TDateTime Valor) {
  return runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), Valor, FormatoXML());
}
QString TTX(const QString &Texto, const QString &Extras) { return ZynUtils::TrataTextoXML(Texto, Extras); }

const QString kJustificativaContingencia =
    QStringLiteral("Contingencia em funcao de problemas tecnico de internet");

QString CorrigeTexto(QString texto, const QString &tpEmis, const QString &dhCont) {
  // The text is the dump of a tree the writer built: a "<" in it opens a tag (texts and
  // attribute values carry "&lt;"), and no element name differs from these but in case, so the
  // elements are found by their tags, case as written, in one pass from "<" to "<" (the five
  // patterns neither overlap nor make one another).
  static constexpr struct {
    std::u16string_view de, para;
  } trocas[] = {{u"<IE>-</IE>", u"<IE></IE>"},
                {u"<cEAN>-</cEAN>", u"<cEAN></cEAN>"},
                {u"<cEANTrib>-</cEANTrib>", u"<cEANTrib></cEANTrib>"},
                {u"<pMVAST>0.00</pMVAST>", u""},
                {u"<CNPJ>-</CNPJ>", u"<CNPJ></CNPJ>"}};
  const char16_t *const inicio = QStringView(texto).utf16(), *const fim = inicio + texto.size();
  const auto comeca = [fim](const char16_t *c, std::u16string_view de) {
    return fim - c >= qsizetype(de.size()) && std::equal(de.begin(), de.end(), c);
  };
  QString corrigido;
  const char16_t *copiado = inicio;  // what comes before is in corrigido
  for (const char16_t *c = std::find(inicio, fim, u'<'); c != fim; c = std::find(c + 1, fim, u'<')) {
    const auto t = std::find_if(std::begin(trocas), std::end(trocas), [&](const auto &r) { return comeca(c, r.de); });
    if (t == std::end(trocas)) continue;
    if (copiado == inicio) corrigido.reserve(texto.size());
    corrigido.append(QStringView(copiado, c)).append(QStringView(t->para));
    copiado = c + t->de.size();
    c = copiado - 1;
  }
  if (copiado != inicio) texto = corrigido.append(QStringView(copiado, fim));
  if ((tpEmis == u"2" || tpEmis == u"4" || tpEmis == u"6" || tpEmis == u"7") &&
      !texto.contains(QStringLiteral("<dhCont>"))) {
    // The justification is a text the model may hold in any case.
    const QString xJust = QStringLiteral("<xJust>") + kJustificativaContingencia + QStringLiteral("</xJust>");
    texto.replace(xJust, QStringLiteral("<dhCont>") + dhCont + QStringLiteral("</dhCont>") + xJust,
                  Qt::CaseInsensitive);
  }
  return texto;
}

GrupoPIS EscolhePIS(const QString &CST, double vBC, QString &Escrito) {
  // A CST counts as one of the other operations when it occurs in this text.
  static const QString outras =
      QStringLiteral("49,50,51,52,53,54,55,56,60,61,62,63,64,65,66,67,70,71,72,73,74,75,98,99");
  Escrito = CST;
  if (CST.trimmed().isEmpty()) return GrupoPIS::Nenhum;
  if (CST == u"03") return GrupoPIS::Qtde;
  const bool aliquota = CST == u"01" || CST == u"02";
  if (aliquota && vBC > 0) return GrupoPIS::Aliq;
  for (const char16_t *c : {u"04", u"05", u"06", u"07", u"08", u"09"})
    if (CST == c) return GrupoPIS::NT;
  if (outras.contains(CST)) return GrupoPIS::Outr;
  if (aliquota) return GrupoPIS::Aliq;
  Escrito = QStringLiteral("04");
  return GrupoPIS::NT;
}

QString CodigoFrete(TModalidadeFrete Modalidade) {
  switch (Modalidade) {
    case pcEmitente: return QStringLiteral("0");
    case pcDestinatario: return QStringLiteral("1");
    case pcTerceito: return QStringLiteral("2");
    case pcProprioRemetente: return QStringLiteral("3");
    case pcProprioDestinataio: return QStringLiteral("4");
    case pcSemFrete: return QStringLiteral("9");
  }
  return QStringLiteral("9");
}

namespace {

// Issuers under this CNPJ root are the system's own test companies: their documents always go to
// the homologation environment.
const QString kRaizCNPJHomologacao = QStringLiteral("30917465");
const QString kNomeHomologacao =
    QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
const QString kCNPJHomologacao = QStringLiteral("99999999000191");

// Padded to 14, never cut: a CNPJ with a digit too many goes as it is and the schema refuses it,
// where its first 14 would name another company.
QString CNPJ14(const QString &Texto) { return CompletaComZeros(Texto, 14); }

QString CodigoFinalidade(TFinalidade Fin) { return Int(static_cast<int>(Fin) + 1); }

}  // namespace

QString Escritor::Executa() {
  geraImpostosItem = !(n.GeraTagsReforma && (n.Identificacao.finNFe == fnCredito || n.Identificacao.finNFe == fnDebito));
  if (n.Identificacao.modNF.isEmpty()) n.Identificacao.modNF = QStringLiteral("55");
  proc = NewnfeProc();
  proc.Setversao(QStringLiteral("4.00"));
  inf = proc.NFe().infNFe();
  inf.Setversao(QStringLiteral("4.00"));
  inf.SetId(QStringLiteral("NFe") + n.ChaveDeAcesso());

  temDest = !SemDestinatario();
  GeraIde();
  GeraEmitente();
  GeraAvulsa();
  if (temDest) GeraIdentificacaoDestinatario();
  GeraRestoEmitente();
  if (temDest) GeraDestinatario();
  GeraLocais();
  if (!n.AutXML.empty()) GeraAutXML();
  GeraItens();
  GeraTotais();
  GeraTotaisReforma();
  GeraTransporte();
  GeraCobrancaPagamento();
  GeraInfIntermed();
  GeraInfAdic();
  GeraCompra();
  GeraCana();
  GeraRespTec();
  GeraSolicNFFEAgropecuario();
  // The QR code and the query address of a document read, after infNFe as the schema has them; an
  // invoice built here has none. The QR names the key and may carry the digest of infNFe, which the
  // new signature keeps when infNFe is written as it came.
  // The layout requires both: a QR without its address was read from a 3.10 document (whose QR
  // this layout's patterns may refuse), and is not carried into this one.
  if (!n.QrCode.isEmpty() && !n.UrlChave.isEmpty()) {
    IXMLInfNFeSupl supl = proc.NFe().infNFeSupl();
    supl.SetqrCode(n.QrCode);
    supl.SeturlChave(n.UrlChave);
  }

  // The tree goes with the text: written a piece at a time, each piece freed as it is written.
  const QString tpEmis = inf.ide().tpEmis();
  return CorrigeTexto(proc.NFe().TakeXML(), tpEmis, dhCont);
}

bool ConsumidorNaoIdentificado(const TNotaFiscalEletronica &n) {
  const TDestinatario &d = n.Destinatario;
  static const QRegularExpression soZeros(QStringLiteral("^0*$"));
  return EhNFCe(n.Identificacao.modNF) && soZeros.match(d.CNPJCPF().trimmed()).hasMatch() &&
         d.idEstrangeiro.trimmed().isEmpty() && TTX(d.xNome()).isEmpty();
}

bool EmitentePorCPF(const TEmitente &e) {
  static const QRegularExpression soZeros(QStringLiteral("^0*$"));
  return soZeros.match(e.CNPJ()).hasMatch() && !soZeros.match(e.CPF()).hasMatch();
}

bool DestinatarioEstrangeiro(const TDestinatario &d) {
  static const QRegularExpression soZeros(QStringLiteral("^0*$"));
  return d.enderDest.UF() == u"EX" ||
         (soZeros.match(d.CNPJCPF().trimmed()).hasMatch() && !d.idEstrangeiro.trimmed().isEmpty());
}

QString Escritor::IndIEDestEscrito() const { return temDest ? inf.dest().indIEDest() : QString(); }

QString Escritor::PrimeiroDigitoCFOP() const {
  return n.Produtos.empty() ? QString() : n.Produtos.back()->CFOP.left(1);
}

bool Escritor::DeveGerarDataPrevEntrega() const {
  const TIde &ide = n.Identificacao;
  const TModalidadeFrete mod = n.Frete.modFrete;
  // A document read keeps the forecast it has, whatever its freight: left to the rule, a sale whose
  // recipient fetches the goods lost the date they were to be ready.
  if (n.PrevEntregaComoLida) return ide.dtPrevEntrega != 0;
  return ide.dtPrevEntrega != 0 && ide.modNF == u"55" &&
         (ide.finNFe == fnNormal || ide.finNFe == fnDevolucaoRetorno) && mod != pcDestinatario &&
         mod != pcProprioDestinataio && mod != pcSemFrete;
}

void Escritor::GeraIde() {
  const TIde &d = n.Identificacao;
  IXMLIde ide = inf.ide();
  ide.SetcUF(Num("00", d.cUF));
  ide.SetcNF(CodigoNumericoChave(d.cNF));
  ide.SetnatOp(d.natOp());
  ide.Setmod(d.modNF);
  ide.Setserie(Num("0", d.serie));
  ide.SetnNF(Num("0", d.nNF));
  ide.SetdhEmi(servicos.DataHoraUTC(d.dhEmi));
  if (d.dhSaiEnt != 0 && !EhNFCe(d.modNF)) ide.SetdhSaiEnt(servicos.DataHoraUTC(d.dhSaiEnt));
  if (DeveGerarDataPrevEntrega()) ide.SetdPrevEntrega(Data(d.dtPrevEntrega));
  ide.SettpNF(d.tpNF == tnSaida ? QStringLiteral("1") : QStringLiteral("0"));

  if (d.idDest >= 1) {
    ide.SetidDest(Int(d.idDest));
  } else {
    const QString emitUF = n.Emitente.enderEmit.UF(), destUF = UFDest();
    // Without a destination state (a consumer known by the CPF alone, or not at all) nothing
    // leaves the state.
    QString idDest = emitUF == destUF || destUF.isEmpty() ? QStringLiteral("1") : QStringLiteral("2");
    if (destUF == u"EX") {
      const QString cfop = PrimeiroDigitoCFOP();
      idDest = cfop == u"5" || cfop == u"1" ? QStringLiteral("1") : QStringLiteral("3");
    }
    ide.SetidDest(idDest);
  }

  ide.SetcMunFG(Num("0", d.cMunFG));
  if (!runtime::Trim(d.cMunFGIBS).isEmpty()) ide.SetcMunFGIBS(runtime::Trim(d.cMunFGIBS));
  // The NFC-e's own form; an NF-e in the model's: a landscape DANFE read went back as portrait.
  ide.SettpImp(EhNFCe(d.modNF)           ? QStringLiteral("4")
               : d.tpImp == tiPaisagem ? QStringLiteral("2")
                                       : QStringLiteral("1"));
  ide.SettpEmis(CodigoEmissao(d.tpEmis));
  ide.SetcDV(Int(d.cDV));
  ide.SettpAmb(d.tpAmb == taProducao && n.Emitente.CNPJ().left(8) != kRaizCNPJHomologacao
                   ? QStringLiteral("1")
                   : QStringLiteral("2"));
  ide.SetfinNFe(CodigoFinalidade(d.finNFe));
  // A debit or credit note carries its type also where the switch is off (one read keeps it).
  if ((n.GeraTagsReforma || d.finNFe == fnDebito) && !d.tpNFDebito.isEmpty())
    ide.SettpNFDebito(d.tpNFDebito);
  if ((n.GeraTagsReforma || d.finNFe == fnCredito) && !d.tpNFCredito.isEmpty())
    ide.SettpNFCredito(d.tpNFCredito);
  ide.SetindFinal(d.indFinal);
  ide.SetindPres(d.indPres);
  const QChar pres = d.indPres.isEmpty() ? QChar() : d.indPres[0];
  if ((pres == u'2' || pres == u'3' || pres == u'4' || pres == u'9') && d.indIntermed != -1)
    ide.SetindIntermed(Int(d.indIntermed));
  ide.SetprocEmi(Int(static_cast<int>(d.procEmi)));
  ide.SetverProc(d.verProc);

  const QString tpEmis = ide.tpEmis();
  // A document read keeps the time it entered contingency and its reason: rewritten with the
  // clock and the fixed reason, it said another time and why than its issuer did. What the model
  // lacks (an invoice built here holds neither) is the writer's own. The security form (FS-DA)
  // takes the pair as the other contingencies do.
  if (tpEmis == u"2" || tpEmis == u"3" || tpEmis == u"4" || tpEmis == u"5" || tpEmis == u"6" ||
      tpEmis == u"7" || tpEmis == u"9") {
    ide.SetdhCont(servicos.DataHoraUTC(d.dhCont != 0 ? d.dhCont
                                                     : servicos.Relogio ? servicos.Relogio() : runtime::Now()));
    dhCont = ide.dhCont();
    // A reason the layout does not take (under 15 characters, over 256) gives way to the fixed one.
    const qsizetype tamanho = d.xJust().trimmed().size();
    ide.SetxJust(tamanho >= 15 && tamanho <= 256 ? d.xJust() : kJustificativaContingencia);
  }
  if (!d.NFref.empty()) GeraNFref();
  if (n.EhOrgaoPublico && d.gCompraGov.tpEnteGov != 0) {
    IXMLTCompraGov g = ide.gCompraGov();
    g.SettpEnteGov(Int(d.gCompraGov.tpEnteGov));
    g.SetpRedutor(V2(d.gCompraGov.pRedutor));
    g.SettpOperGov(Int(d.gCompraGov.tpOperGov));
  }
  GeraPagAntecipado();
}

void Escritor::GeraNFref() {
  IXMLIde ide = inf.ide();
  for (const auto &r : n.Identificacao.NFref) Referencias(ide.NFref(), *r);
}

void Escritor::GeraPagAntecipado() {
  const TGPagAntecipado &g = n.Identificacao.gPagAntecipado;
  if (g.refNFe.isEmpty()) return;
  IXMLGPagAntecipado antecipado = inf.ide().gPagAntecipado();
  antecipado.Add(g.refNFe);
  for (const QString &ref : g.Demais)
    if (!ref.isEmpty()) antecipado.Add(ref);
}

void Escritor::GeraEmitente() {
  IXMLEmit emit = inf.emit();
  IdentificaEmitente(emit, n.Emitente);
  // The schema takes xFant out or with text: an empty one would be refused.
  if (!TTX(n.Emitente.xFant()).isEmpty()) emit.SetxFant(TTX(n.Emitente.xFant()));
  Endereco(emit.enderEmit(), n.Emitente.enderEmit);
}

QString IndicadorIEDest(const TDestinatario &d, const QString &Modelo, bool Estrangeiro, const QString &indFinal) {
  if (EhNFCe(Modelo) || Estrangeiro) return QStringLiteral("9");
  if (!d.indIEDest.isEmpty()) return d.indIEDest;
  if (indFinal == u"1") return QStringLiteral("9");
  return d.IE() == u"ISENTO" ? QStringLiteral("2") : d.IE().isEmpty() ? QStringLiteral("9") : QStringLiteral("1");
}

QString IdEstrangeiro(const QString &Texto) {
  // A foreigner without a document is written with the element empty, as the schema allows:
  // twenty zeros would be a document nobody holds.
  if (runtime::Trim(Texto).isEmpty()) return QString();
  const QString id = Texto.left(20);
  return id.size() >= 5 ? id : ZynUtils::PreencheTexto(id, 20, true, u'0');
}

void Escritor::GeraIdentificacaoDestinatario() {
  const TDestinatario &d = n.Destinatario;
  IXMLDest dest = inf.dest();
  erro += ErroDestinatarioSemDocumento(d, Estrangeiro(), Homologacao());
  if (!Estrangeiro()) {
    if (d.CNPJCPF().size() >= 12 || Homologacao())
      dest.SetCNPJ(d.CNPJCPF());
    else
      dest.SetCPF(d.CNPJCPF());
  } else {
    dest.SetidEstrangeiro(IdEstrangeiro(d.idEstrangeiro));
    erro += ErroIdEstrangeiroLongo(d.idEstrangeiro);
  }
}

void Escritor::GeraRestoEmitente() {
  const TEmitente &e = n.Emitente;
  IXMLEmit emit = inf.emit();
  if (!e.IE.trimmed().isEmpty()) emit.SetIE(e.IE);
  if (!e.IEST.trimmed().isEmpty()) emit.SetIEST(e.IEST);
  InscricaoMunicipal(emit, e, false);
  if (!e.CRT.isEmpty()) emit.SetCRT(e.CRT);
}

void Escritor::GeraDestinatario() {
  TDestinatario &d = n.Destinatario;
  const QString &modelo = n.Identificacao.modNF;
  const bool ex = Estrangeiro();
  IXMLDest dest = inf.dest();
  // The name is optional, and refused empty.
  if (Homologacao())
    dest.SetxNome(kNomeHomologacao);
  else if (!d.xNome().isEmpty())
    dest.SetxNome(d.xNome());
  if (modelo == u"55" || (EhNFCe(modelo) && !TTX(d.enderDest.xLgr()).isEmpty()))
    // A recipient without a postal code (one abroad, or as a document read had it) gets none.
    Endereco(dest.enderDest(), d.enderDest, true);

  dest.SetindIEDest(IndicadorIEDest(d, modelo, ex, n.Identificacao.indFinal));

  if (!EhNFCe(modelo)) {
    const QString ie = ZynUtils::RetiraPontuacao(d.IE());
    const bool ieValida = !ie.isEmpty() && d.IE() != u"ISENTO";
    if (!Homologacao()) {
      if (ieValida) dest.SetIE(ie);
    } else if (!ex && d.CNPJCPF().size() > 11 && ieValida) {
      dest.SetIE(ie);
    } else if (d.TpFisProdRural && !d.IE().isEmpty()) {
      dest.SetIE(ie);
    }
  }
  if (!d.ISUF.isEmpty()) dest.SetISUF(d.ISUF);
  if (!d.IM.isEmpty()) dest.SetIM(d.IM);
  if (!d.Email().isEmpty()) dest.Setemail(d.Email());

  if (Homologacao()) {
    if (!ex && d.CNPJCPF().size() < 12) {
      dest.SetCNPJ(kCNPJHomologacao);
      d.SetIE(QString());
    } else if (ex) {
      dest.SetidEstrangeiro(IdEstrangeiro(d.idEstrangeiro));
      d.SetIE(QString());
    }
  }
}

void Escritor::GeraLocais() {
  if (!n.LocalRetirada.CpfCnpj.isEmpty()) Local(inf.retirada(), n.LocalRetirada);
  if (!n.LocalEntrega.CpfCnpj.isEmpty() && !EhNFCe(n.Identificacao.modNF))
    Local(inf.entrega(), n.LocalEntrega);
}

void Escritor::GeraAutXML() {
  for (const auto &a : n.AutXML) Documento(inf.autXML().Add(), a->CNPJCPF());
}

void Escritor::GeraTotais() {
  const TTotalICMS &t = n.TotalICMS;
  IXMLICMSTot tot = inf.total().ICMSTot();
  tot.SetvBC(V2(t.vBC));
  tot.SetvICMS(V2(t.vICMS));
  tot.SetvICMSDeson(V2(t.vICMSDeson));
  if (NaoZero(t.vFCPUFDest)) tot.SetvFCPUFDest(V2(t.vFCPUFDest));
  if (NaoZero(t.vICMSUFDest)) tot.SetvICMSUFDest(V2(t.vICMSUFDest));
  if (NaoZero(t.vICMSUFRemet)) tot.SetvICMSUFRemet(V2(t.vICMSUFRemet));
  // vFCPUFDest is the destination state's share of an interstate sale to a final
  // non-contributor; in any other sale the fund goes in vFCP. A document read whose items carried
  // their fund in ICMS has them written back there, and its total with them.
  if (inf.ide().idDest() == u"2" && inf.ide().indFinal() == u"1" && IndIEDestEscrito() == u"9") {
    const bool fundoLido = std::any_of(n.Produtos.begin(), n.Produtos.end(),
                                       [](const auto &p) { return p->Imposto.ICMS.FCPLido; });
    tot.SetvFCP(fundoLido ? V2(t.vFCP) : QStringLiteral("0.00"));
  } else {
    tot.SetvFCP(V2(t.vFCP));
    // Unless the items' own ICMSUFDest carry it (a sale to an exempt buyer of another state):
    // a total of 0.00 over items that add up to more is refused by the authority.
    if (NaoZero(t.vFCPUFDest) && !fundoUFDestNosItens) tot.SetvFCPUFDest(QStringLiteral("0.00"));
  }
  tot.SetvBCST(V2(t.vBCST));
  tot.SetvST(V2(t.vST));
  tot.SetvFCPST(V2(t.vFCPST));
  tot.SetvFCPSTRet(V2(t.vFCPSTRet));
  // The single-phase ICMS of fuels, each when some item has it.
  if (Difere(t.qBCMono)) tot.SetqBCMono(V2(t.qBCMono));
  if (Difere(t.vICMSMono)) tot.SetvICMSMono(V2(t.vICMSMono));
  if (Difere(t.qBCMonoReten)) tot.SetqBCMonoReten(V2(t.qBCMonoReten));
  if (Difere(t.vICMSMonoReten)) tot.SetvICMSMonoReten(V2(t.vICMSMonoReten));
  if (Difere(t.qBCMonoRet)) tot.SetqBCMonoRet(V2(t.qBCMonoRet));
  if (Difere(t.vICMSMonoRet)) tot.SetvICMSMonoRet(V2(t.vICMSMonoRet));
  tot.SetvProd(V2(t.vProd));
  tot.SetvFrete(V2(t.vFrete));
  tot.SetvSeg(V2(t.vSeg));
  tot.SetvDesc(V2(t.vDesc));
  tot.SetvII(V2(t.vII));
  tot.SetvIPI(TotalIPI(n));
  tot.SetvIPIDevol(V2(t.vIPIDevol));
  tot.SetvPIS(V2(t.vPIS));
  tot.SetvCOFINS(V2(t.vCOFINS));
  tot.SetvOutro(V2(t.vOutro));
  tot.SetvNF(V2(t.vNF));
  // The approximate total of taxes, when the document has one (a document read keeps its issuer's).
  if (EmCentavos(t.vTotTrib)) tot.SetvTotTrib(V2(t.vTotTrib));

  const TTotalISSQN &s = n.TotalISSQN;
  if (NaoZero(s.vServ)) {
    IXMLISSQNtot iss = inf.total().ISSQNtot();
    iss.SetvServ(V2(s.vServ));
    if (NaoZero(s.vBC)) iss.SetvBC(V2(s.vBC));
    if (NaoZero(s.vISS)) iss.SetvISS(V2(s.vISS));
    if (NaoZero(s.vPIS)) iss.SetvPIS(V2(s.vPIS));
    if (NaoZero(s.vCOFINS)) iss.SetvCOFINS(V2(s.vCOFINS));
    // The date of the services as the model holds it (a document read keeps its own), else the
    // date of issue.
    iss.SetdCompet(Data(s.dCompet != 0 ? s.dCompet : n.Identificacao.dhEmi));
    if (Positivo(s.vDeducao)) iss.SetvDeducao(V2(s.vDeducao));
    RetencoesEDescontosISSTot(iss, s);
  }

  RetencoesTributos([this] { return inf.total().retTrib(); }, n.TotalRetencaoTributos);
}

void Escritor::GeraTotaisReforma() {
  const TTotalIBSCBSTot &t = n.TotalIBSCBSTot;
  IXMLTotal total = inf.total();
  if (!n.GeraTagsReforma) {
    // A document read keeps its total with the reform's taxes whatever the switch.
    if (t.vNFTotLido && EmCentavos(t.vNFTot)) total.SetvNFTot(V2(t.vNFTot));
    return;
  }
  if (n.DeveGerarTotaisIS) total.ISTot().SetvIS(V2(n.TotalISeletivo.vIS));
  if (n.DeveGerarTotaisCBSIBS) {
    IXMLTIBSCBSMonoTot tot = total.IBSCBSTot();
    tot.SetvBCIBSCBS(V2(t.vBCIBSCBS));
    if (n.DeveGerarIBSeCBSNosTotais) {
      IXMLGIBS ibs = tot.gIBS();
      ibs.gIBSUF().SetvDif(V2(t.vDif_IBSUF));
      ibs.gIBSUF().SetvDevTrib(V2(t.vDevTrib_IBSUF));
      ibs.gIBSUF().SetvIBSUF(V2(t.vIBSUF));
      ibs.gIBSMun().SetvDif(V2(t.vDif_IBSMun));
      ibs.gIBSMun().SetvDevTrib(V2(t.vDevTrib_IBSMun));
      ibs.gIBSMun().SetvIBSMun(V2(t.vIBSMun));
      ibs.SetvIBS(V2(t.vIBS));
      ibs.SetvCredPres(V2(t.vCredPresIBS));
      ibs.SetvCredPresCondSus(V2(t.vCredPresCondSusIBS));
      IXMLGCBS cbs = tot.gCBS();
      cbs.SetvDif(V2(t.vDif_CBS));
      cbs.SetvDevTrib(V2(t.vDevTrib_CBS));
      cbs.SetvCBS(V2(t.vCBS));
      cbs.SetvCredPres(V2(t.vCredPresCBS));
      cbs.SetvCredPresCondSus(V2(t.vCredPresCondSusCBS));
    }
    if (t.MonoLido) {
      IXMLGMono mono = tot.gMono();
      mono.SetvIBSMono(V2(t.vIBSMono));
      mono.SetvCBSMono(V2(t.vCBSMono));
      mono.SetvIBSMonoReten(V2(t.vIBSMonoReten));
      mono.SetvCBSMonoReten(V2(t.vCBSMonoReten));
      mono.SetvIBSMonoRet(V2(t.vIBSMonoRet));
      mono.SetvCBSMonoRet(V2(t.vCBSMonoRet));
    }
  }
  if (n.DeveGerarTotaisEstCred) {
    // The group stands inside IBSCBSTot, whose base is required: without the CBS/IBS totals the
    // document is one the schema refuses, so it is an error, the text still written.
    if (!n.DeveGerarTotaisCBSIBS)
      erro += QStringLiteral("\n\rEstorno de crédito de IBS e CBS sem a base vBCIBSCBS nos totais");
    IXMLGEstornoCred est = total.IBSCBSTot().gEstornoCred();
    est.SetvIBSEstCred(V2(t.vIBSEstCred));
    est.SetvCBSEstCred(V2(t.vCBSEstCred));
  }
  if (EmCentavos(t.vNFTot)) total.SetvNFTot(V2(t.vNFTot));
}

void Escritor::GeraTransporte() {
  const TFrete &f = n.Frete;
  IXMLTransp transp = inf.transp();
  if (EhNFCe(n.Identificacao.modNF)) {
    transp.SetmodFrete(QStringLiteral("9"));
    return;
  }
  transp.SetmodFrete(CodigoFrete(f.modFrete));
  Transportador(transp, f);
}

void Escritor::GeraCobrancaPagamento() {
  const double vNF = n.TotalICMS.vNF;
  const QString finNFe = inf.ide().finNFe();
  const bool nfce = EhNFCe(n.Identificacao.modNF);
  const bool ajusteOuDevolucao = finNFe == u"3" || finNFe == u"4";
  const auto centavos = [](double v) { return ZynUtils::Arredonda(-2, v); };
  // A payment group read from a document is written as it came: its payments and its change
  // are neither corrected nor worked out again, whatever the document's purpose.
  const bool comoLido = n.PagComoLido && !n.Pag.empty();
  // So is a billing group read: its invoice and its instalments go back with their own numbers
  // and values, neither made to meet the total nor left out for want of a payment on credit.
  const bool cobrLida = n.CobrComoLida;

  // A: the amount on credit, the total paid, and a change under 1.00 taken off the last payment
  // (rounding left by the caller, not real change). A last payment smaller than that remainder
  // cannot carry it (a negative vPag is refused by the schema): it stays, and the remainder is
  // change.
  double vPrazo = 0, vTotPag = 0;
  const double vTrocoLido = n.vTroco;
  for (size_t i = 0; i < n.Pag.size(); ++i) {
    TTPag &p = *n.Pag[i];
    const bool aPrazo = (p.tPag == 2 || p.tPag == 14 || p.tPag == 15) && !n.Titulos.empty();
    if (aPrazo) vPrazo += p.vPag;
    vTotPag += p.vPag;
    if (!comoLido && i + 1 == n.Pag.size() && vTotPag > 0 && vTotPag > vNF) {
      n.vTroco = centavos(vTotPag - vNF);
      if (n.vTroco < 1 && centavos(p.vPag - n.vTroco) >= 0) {
        vTotPag = centavos(vTotPag - n.vTroco);
        // A payment on credit taken down is taken down in the amount on credit as well: the
        // bill (fat) otherwise carried the payment as it came, beside its corrected detPag.
        if (aPrazo) vPrazo = centavos(vPrazo - n.vTroco);
        p.vPag = centavos(p.vPag - n.vTroco);
      }
    }
    n.vTroco = 0;
  }

  // B: instalments that miss the total by less than 0.10 are made to meet it on the last one. A
  // last instalment smaller than a surplus cannot give it back (a negative vDup is refused by the
  // schema): the instalments then stay as they came.
  double vDup = 0;
  if (!cobrLida && !ajusteOuDevolucao && !n.Titulos.empty() && vPrazo > 0 && !nfce) {
    for (const auto &t : n.Titulos)
      if (t->vDup != 0) vDup += t->vDup;
    vDup = centavos(vDup);
    const double diff = centavos(vNF - vDup);
    TTitulo &ultimo = *n.Titulos.back();
    if (std::fabs(diff) < 0.1 && centavos(ultimo.vDup + diff) >= 0) {
      if (vNF > vDup)
        ultimo.vDup = centavos(ultimo.vDup + (vNF - vDup));
      else if (vDup > vNF)
        ultimo.vDup = centavos(ultimo.vDup - (vDup - vNF));
      // The invoice carries the instalments as corrected, so a second run writes the same.
      if (diff != 0) vDup = centavos(vNF);
    }
  }

  // C
  n.vTroco = 0;
  if (comoLido)
    n.vTroco = vTrocoLido;
  else if (vTotPag > 0 && vTotPag > vNF)
    n.vTroco = centavos(vTotPag - vNF);

  // D
  if (cobrLida) {
    // Its instalments here, before pag is asked for: a billing read without fat would otherwise
    // stand after the payments, where the schema refuses it.
    escritor400::FaturaLida(inf, n.Fatura, true);
    escritor400::Duplicatas(inf, n);
  } else if (vPrazo > 0) {
    IXMLFat fat = inf.cobr().fat();
    const double vOrig = vDup >= vNF || vDup > 0 ? vDup : vPrazo;
    fat.SetnFat(inf.ide().nNF());
    fat.SetvOrig(V2(vOrig));
    fat.SetvDesc(QStringLiteral("0.00"));
    fat.SetvLiq(V2(vOrig));
  }

  // E
  IXMLPag pag = inf.pag();
  const auto semPagamento = [&pag] {
    IXMLDetPag d = pag.detPag().Add();
    d.SettPag(QStringLiteral("90"));
    d.SetvPag(QStringLiteral("0"));
  };
  if (!cobrLida && !ajusteOuDevolucao) {
    if (!n.Titulos.empty() && vPrazo > 0 && !nfce) {
      int nDup = 0;
      for (const auto &t : n.Titulos) {
        if (t->vDup == 0) continue;
        IXMLDup dup = inf.cobr().dup().Add();
        dup.SetnDup(Num("000", ++nDup));
        // Optional: a date of 0 would be written 1899-12-30, which the schema refuses.
        if (t->dVenc != 0) dup.SetdVenc(Data(t->dVenc));
        dup.SetvDup(V2(t->vDup));
      }
    }
  }
  if (comoLido) {
    for (const auto &p : n.Pag) PagamentoComoLido(pag.detPag().Add(), *p);
  } else if (!ajusteOuDevolucao && !n.Pag.empty()) {
    for (const auto &p : n.Pag) GeraDetPag(*p);
  } else {
    semPagamento();
  }

  // F
  if (n.vTroco > 0) pag.SetvTroco(V2(n.vTroco));
}

void Escritor::GeraDetPag(const TTPag &p) {
  IXMLDetPag d = inf.pag().detPag().Add();
  d.SettPag(Num("00", p.tPag));
  if (p.tPag == 99 && !p.xPag.isEmpty() && (Homologacao() || n.PreencherXPag)) d.SetxPag(p.xPag);
  d.SetvPag(V2(p.vPag));
  const Tcard &c = p.card;
  if (n.Vigencia_NT2023_004) {
    if (p.dPag != 0) d.SetdPag(Data(p.dPag));
    if (!p.CNPJPag.isEmpty() &&
        (p.tPag == 3 || p.tPag == 4 || p.tPag == 15 || p.tPag == 17 || p.tPag == 99)) {
      d.SetCNPJPag(CNPJ14(p.CNPJPag));
      d.SetUFPag(p.UFPag);
    }
    if (p.tPag == 3 || p.tPag == 4) {
      IXMLCard card = d.card();
      if (!c.CNPJ.isEmpty() && c.tpIntegra > 0 && !c.cAut.isEmpty() && c.tBand > 0) {
        card.SettpIntegra(Int(c.tpIntegra));
        card.SetCNPJ(CNPJ14(c.CNPJ));
        card.SettBand(Num("00", c.tBand));
        card.SetcAut(c.cAut);
      } else {
        card.SettpIntegra(Int(c.tpIntegra));
        card.SettBand(Num("00", c.tBand));
      }
      if (!c.CNPJReceb.isEmpty()) {
        card.SetCNPJReceb(CNPJ14(c.CNPJReceb));
        card.SetidTermPag(c.idTermPag);
      }
    } else if (p.tPag == 17 && !c.CNPJ.isEmpty() && c.tpIntegra > 0 && !c.cAut.isEmpty()) {
      IXMLCard card = d.card();
      card.SettpIntegra(Int(c.tpIntegra));
      card.SetCNPJ(CNPJ14(c.CNPJ));
      card.SetcAut(c.cAut);
      if (!c.CNPJReceb.isEmpty()) {
        card.SetCNPJReceb(CNPJ14(c.CNPJReceb));
        card.SetidTermPag(c.idTermPag);
      }
    }
  } else if (!c.CNPJ.isEmpty()) {
    IXMLCard card = d.card();
    card.SettpIntegra(QStringLiteral("1"));
    card.SetCNPJ(CNPJ14(c.CNPJ));
    card.SettBand(Num("00", c.tBand));
    card.SetcAut(c.cAut);
  } else if (p.tPag == 3 || p.tPag == 4) {
    IXMLCard card = d.card();
    card.SettpIntegra(QStringLiteral("2"));
    card.SettBand(Num("00", c.tBand));
  }
}

void Escritor::GeraInfIntermed() {
  if (n.Identificacao.indIntermed != 1) return;
  for (const auto &i : n.InfIntermed) {
    IXMLInfIntermed g = inf.infIntermed();
    g.SetCNPJ(i->CNPJ);
    g.SetidCadIntTran(i->idCadIntTran);
  }
}

void Escritor::GeraInfAdic() {
  try {
    // An export invoice keeps its export group, and the fiscal observations and the DPEC
    // registration their infAdic, even without any additional text.
    if (!n.infAdFisco().isEmpty() || !n.infCpl().isEmpty() || !n.ObsCont.empty() || !n.NProc.isEmpty() ||
        !n.OutrosProcRef.empty() || !n.ObsFisco.empty() || !n.RegDpec.isEmpty() || !n.ObsContDeOutros.empty()) {
      IXMLInfAdic adic = inf.infAdic();
      if (!n.infAdFisco().isEmpty()) adic.SetinfAdFisco(ZynUtils::TrataTextoXML(n.infAdFisco(), QString(), true));
      if (!n.infCpl().isEmpty()) adic.SetinfCpl(TTX(n.infCpl()));
      int pags = 0;
      QString opcoes;
      // A payment line is named PAG by the program and PAG1, PAG2... by the reader: read and
      // written again, a numbered one went into the options, where no reader looks for it.
      const bool comOpcoes = std::any_of(n.ObsCont.begin(), n.ObsCont.end(),
                                         [](const auto &o) { return !EhLinhaDePagamento(o->xCampo); });
      for (const auto &o : n.ObsCont) {
        if (EhLinhaDePagamento(o->xCampo)) {
          if (pags < LugaresDePagamento(o->xCampo, comOpcoes, !n.RegDpec.isEmpty())) {
            IXMLObsCont obs = adic.obsCont().Add();
            obs.SetxCampo(QStringLiteral("PAG") + Int(++pags));
            obs.SetxTexto(TTX(o->xTexto));
          }
        } else {
          opcoes += o->xCampo + u'=' + TTX(o->xTexto) + u';';
        }
      }
      if (!opcoes.isEmpty()) {
        opcoes.chop(1);
        IXMLObsCont obs = adic.obsCont().Add();
        obs.SetxCampo(QStringLiteral("OBSZYN"));
        obs.SetxTexto(opcoes);
      }
      if (!n.RegDpec.isEmpty()) {
        IXMLObsCont obs = adic.obsCont().Add();
        obs.SetxCampo(n.RegDpecCampo.isEmpty() ? QStringLiteral("REGDPEC") : n.RegDpecCampo);
        obs.SetxTexto(n.RegDpec);
      }
      Observacoes(adic.obsCont(), n.ObsContDeOutros, adic.obsCont().Count(), QStringLiteral("obsCont"), erro);
      Observacoes(adic.obsFisco(), n.ObsFisco, 0, QStringLiteral("obsFisco"), erro);
      ProcessosReferenciados(adic, n);
    }
    // infAdic comes before exporta in the schema.
    Exportacao(inf, n);
  } catch (const runtime::Exception &e) {
    erro += QStringLiteral("\n\r") + e.Message();
  }
}

void Escritor::GeraCompra() {
  // The commitment note the caller sets wins; a document read keeps its own purchase group in
  // Compra, written back whole (its order and contract were lost on the way back).
  const TCompra &c = n.Compra;
  const QString nEmp = n.xNEmp.isEmpty() ? c.xNEmp.trimmed() : n.xNEmp;
  if (!nEmp.isEmpty()) inf.compra().SetxNEmp(nEmp);
  if (!c.xPed().trimmed().isEmpty()) inf.compra().SetxPed(c.xPed().trimmed());
  if (!c.xCont.trimmed().isEmpty()) inf.compra().SetxCont(c.xCont.trimmed());
}

// The issuing tax office of a document read, as it came, between emit and dest where the schema
// puts it (so before dest is first asked for); an invoice built here has none. Its optional
// elements go only when read.
void Escritor::GeraAvulsa() {
  const TAvulsa &a = n.Avulsa;
  if (a.xOrgao.trimmed().isEmpty()) return;
  IXMLAvulsa g = inf.avulsa();
  g.SetCNPJ(a.CNPJ);
  g.SetxOrgao(a.xOrgao);
  g.Setmatr(a.matr);
  g.SetxAgente(a.xAgente);
  if (!a.fone.isEmpty()) g.Setfone(a.fone);
  g.SetUF(a.UF);
  if (!a.nDAR.isEmpty()) g.SetnDAR(a.nDAR);
  if (!a.dEmi.isEmpty()) g.SetdEmi(a.dEmi);
  if (!a.vDAR.isEmpty()) g.SetvDAR(a.vDAR);
  g.SetrepEmi(a.repEmi);
  if (!a.dPag.isEmpty()) g.SetdPag(a.dPag);
}

// The sugar-cane group of a document read, as it came, between compra and infRespTec where the
// schema puts it; an invoice built here has none. The deductions are optional; the other
// elements are required and go as read.
void Escritor::GeraCana() {
  const TCana &c = n.Cana;
  if (c.safra.trimmed().isEmpty()) return;
  IXMLCana cana = inf.cana();
  cana.Setsafra(c.safra);
  cana.Setref(c.ref);
  for (const TForDia &d : c.ForDia) {
    IXMLForDia dia = cana.forDia().Add();
    dia.Setdia(d.dia);
    dia.Setqtde(d.qtde);
  }
  cana.SetqTotMes(c.qTotMes);
  cana.SetqTotAnt(c.qTotAnt);
  cana.SetqTotGer(c.qTotGer);
  for (const TDeduc &d : c.Deduc) {
    IXMLDeduc deduc = cana.deduc().Add();
    deduc.SetxDed(d.xDed);
    deduc.SetvDed(d.vDed);
  }
  cana.SetvFor(c.vFor);
  cana.SetvTotDed(c.vTotDed);
  cana.SetvLiqFor(c.vLiqFor);
}

void Escritor::GeraRespTec() {
  const TRespTec &r = n.RespTecnico;
  // Without any of the technician's data the group is left out, as the layout allows: its four
  // elements written empty made a document the schema refuses (a document read from before the
  // group existed went back so), with no word of it.
  if (r.CNPJ.trimmed().isEmpty() && r.XContato.trimmed().isEmpty() && r.Email.trimmed().isEmpty() &&
      r.Fone.trimmed().isEmpty() && r.IdCSRT.trimmed().isEmpty() && r.CSRT.trimmed().isEmpty())
    return;
  IXMLTInfRespTec resp = inf.infRespTec();
  resp.SetCNPJ(r.CNPJ);
  resp.SetxContato(r.XContato);
  resp.Setemail(r.Email);
  resp.Setfone(r.Fone);
  if (!r.IdCSRT.isEmpty()) {
    resp.SetidCSRT(r.IdCSRT);
    resp.SethashCSRT(r.CSRT);
  }
}

// The NFF request and the agricultural inputs as a document read had them, after the technician
// where the schema puts them: the pesticide prescriptions or, in their place (the schema's
// choice), the transit guide. An invoice built here has neither.
void Escritor::GeraSolicNFFEAgropecuario() {
  if (!n.xSolicNFF.trimmed().isEmpty()) inf.infSolicNFF().SetxSolic(n.xSolicNFF);
  const TAgropecuario &a = n.Agropecuario;
  if (!a.Defensivos.empty()) {
    IXMLAgropecuario agro = inf.agropecuario();
    for (const TDefensivo &d : a.Defensivos) {
      IXMLDefensivo def = agro.defensivo().Add();
      def.SetnReceituario(d.nReceituario);
      def.SetCPFRespTec(d.CPFRespTec);
    }
  } else if (!a.Guia.tpGuia.trimmed().isEmpty()) {
    IXMLGuiaTransito g = inf.agropecuario().guiaTransito();
    g.SettpGuia(a.Guia.tpGuia);
    g.SetUFGuia(a.Guia.UFGuia);
    if (!a.Guia.serieGuia.isEmpty()) g.SetserieGuia(a.Guia.serieGuia);
    g.SetnGuia(a.Guia.nGuia);
  }
}

}  // namespace escritor400

using namespace escritor400;

bool TNFeSerializer::NotaToXMLV400() {
  TServicosEscritor servicos;
  servicos.Relogio = Relogio;
  servicos.Item = EscritorItemV400;
  servicos.ItemPorItem = ItemPorItemV400;
  servicos.DataHoraUTC = [this](TDateTime v) { return FormataDataHoraUTC(v); };
  servicos.UnidadeExportacao = [this](const QString &CFOP, const QString &NCM, const QString &Default) {
    return UnidadeExportacao(CFOP, NCM, Default);
  };
  return EscreveXML([&] {
    const TaxasDoLeiaute400 taxas;
    return Escritor(*FNota, FErroXML, servicos).Executa();
  });
}

}  // namespace uNFeSerializer

/*
 * Walks an invoice model field by field and hands each value, with its dotted path, to a Destino.
 * PercorreNota wraps the destination in a Despejo, and the section functions between them choose
 * the order, the names and the groups left out when absent. Linhas turns the calls into text lines
 * for comparison with golden files, and ModeloJson into a JSON tree, so both outputs come from the
 * same walk. The order of the calls is the order of the text lines, so moving a field changes the
 * golden text even when its value is the same. The last functions find fixtures and golden files
 * under tests/fiscal.
 */
#include "tests/fiscal/DespejaNota.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <charconv>

#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "tests/support/Golden.h"

using namespace uNotaFiscalEletronicaObj;

namespace despejo {

namespace {

// The walk's own overloads, by the type of the model's field, onto the destination.
class Despejo {
 public:
  // Keeps only a reference, so the destination must outlive the walk; the callers below declare it
  // just before the Despejo.
  explicit Despejo(Destino &Saida) : saida(Saida) {}

  void C(const QString &Nome, const QString &Valor) { saida.Texto(Nome, Valor); }
  // Needed for literals such as "nulo": without it the pointer would convert to bool ahead of
  // QString, and the text would be written as true.
  void C(const QString &Nome, const char *Valor) { saida.Texto(Nome, QString::fromUtf8(Valor)); }
  void C(const QString &Nome, int Valor) { saida.Inteiro(Nome, Valor); }
  void C(const QString &Nome, bool Valor) { saida.Logico(Nome, Valor); }
  void C(const QString &Nome, double Valor) { saida.Decimal(Nome, Valor); }
  // Has a name of its own so that the caller picks the date form with DT, and overload resolution
  // has no say in it.
  void D(const QString &Nome, TDateTime Valor) { saida.DataHora(Nome, Valor); }
  // N comes from the table itself, so the bound check follows the table when a name is added.
  template <class Enum, size_t N>
  void E(const QString &Nome, Enum Valor, const char *const (&Nomes)[N]) {
    // The cast to an unsigned type turns a negative value into a very large one, so the single
    // test against N covers both ends.
    const auto i = static_cast<size_t>(Valor);
    // A value past the table is written with its number instead of reading out of bounds: 8 with
    // the eight names of kEmissao gives "?8".
    saida.Enumeracao(Nome, i < N ? QString::fromLatin1(Nomes[i]) : QStringLiteral("?%1").arg(i));
  }

 private:
  Destino &saida;
};

// The golden files' lines.
class Linhas : public Destino {
 public:
  // One entry per field, in the order of the calls; line breaks go in only when Junta joins them.
  QStringList Texto_;

  void Texto(const QString &Caminho, const QString &Valor) override {
    QString v = Valor;
    // The backslash must be escaped first, since the later replacements add backslashes of their
    // own. The text a"b becomes a\"b; with the quote done first, the added backslash would be
    // doubled as well.
    v.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    // Line breaks inside a value are written as escapes, so that a field takes exactly one line
    // and a comparison by line stays aligned.
    v.replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
    Texto_ << Caminho + QStringLiteral(" = \"") + v + u'"';
  }
  // Written without quotes, so a field that changes from text to number shows up in the output: 5
  // is not "5".
  void Inteiro(const QString &Caminho, qint64 Valor) override {
    Texto_ << Caminho + QStringLiteral(" = ") + QString::number(Valor);
  }
  void Logico(const QString &Caminho, bool Valor) override {
    Texto_ << Caminho + (Valor ? QStringLiteral(" = true") : QStringLiteral(" = false"));
  }
  // Uses the shortest exact form and no fixed number of places, so a difference in the last bit of
  // an amount changes the line.
  void Decimal(const QString &Caminho, double Valor) override {
    Texto_ << Caminho + QStringLiteral(" = ") + DecimalExato(Valor);
  }
  // A date of zero stands for one not set and is written as 0, not as the formatted day that zero
  // would give.
  void DataHora(const QString &Caminho, TDateTime Valor) override {
    Texto_ << Caminho + QStringLiteral(" = ") + (Valor == 0 ? QStringLiteral("0") : DataHoraTexto(Valor));
  }
  // The name goes out bare, which sets it apart from a text field holding the same letters.
  void Enumeracao(const QString &Caminho, const QString &Nome) override {
    Texto_ << Caminho + QStringLiteral(" = ") + Nome;
  }
  // Ends with a line break too, so a list with no fields still gives one empty line and not an
  // empty text.
  QString Junta() const { return Texto_.join(u'\n') + u'\n'; }
};

// In these tables a name's position is its enum value: kVersao[4], "tv400", is written for the
// value 4. A new enumerator in the middle needs its name at the same position, or the names after
// it shift. The spellings go into the output as they stand, so correcting one changes the golden
// lines and the JSON.
const char *const kTiposNota[] = {"tnEntrada", "tnSaida"};
const char *const kImpressao[] = {"tiRetrato", "tiPaisagem"};
const char *const kEmissao[] = {"feNormal", "feContingenciaOFF", "feContingenciaSCAN", "feDPEC",
                                "feSVCAN", "feSVCRS", "feContingenciaNFCE", "feFSDA"};
const char *const kAmbiente[] = {"taProducao", "taHomologacao"};
const char *const kFinalidade[] = {"fnNormal", "fnComplementar", "fnAjuste",
                                   "fnDevolucaoRetorno", "fnCredito", "fnDebito"};
const char *const kProcesso[] = {"peAplicativoContribuinte", "peAvusaFisco", "peAvulsaSiteFisco",
                                 "peAvulsaAplicativoFisco"};
const char *const kPagamento[] = {"fpAVista", "fpAPrazo", "fpOutros"};
const char *const kPessoa[] = {"tpPessoaJuridica", "tpPessoaFisica", "tpOutros"};
const char *const kFrete[] = {"pcEmitente", "pcDestinatario", "pcTerceito", "pcProprioRemetente",
                              "pcProprioDestinataio", "pcSemFrete"};
const char *const kVersao[] = {"tv110", "tv200", "tv300", "tv310", "tv400"};
const char *const kModBC[] = {"miMargemValorAgregado", "miPauta", "miPrecoTabelado",
                              "miValorOperacao"};
const char *const kModBCST[] = {"msPrecoTabelado", "msListaNegativa", "msListaPositiva",
                                "msListaNeutra", "msMargemValorAgregado", "msPauta",
                                "msValorOperacao"};
const char *const kOperacao[] = {"toVendaConcessionaria", "toFaturamentoDireto", "toVendaDireta",
                                 "toOutros"};

// Plain members and getters, named as in the model.
#define F(o, c) d.C(p + QStringLiteral(#c), o.c)
// The three macros use whatever d and p are in scope where they stand. The path is p followed by
// the member's spelling, without the call's parentheses, so turning a plain member into a getter
// leaves its line unchanged. With p as "Emitente.", G(e, xNome) calls e.xNome() and writes at
// "Emitente.xNome".
#define G(o, c) d.C(p + QStringLiteral(#c), o.c())
#define DT(o, c) d.D(p + QStringLiteral(#c), o.c)

// The caller passes the prefix with its final dot, which lets the issuer's and the recipient's
// addresses share this function.
void Endereco(Despejo &d, const QString &p, const TEndereco &e) {
  F(e, cMun); F(e, CEP); F(e, cPais); G(e, xLgr); G(e, nro); G(e, xCpl); G(e, xBairro);
  G(e, xMun); G(e, UF); G(e, xPais); F(e, fone);
}

void Ide(Despejo &d, const TIde &i) {
  const QString p = QStringLiteral("Identificacao.");
  F(i, cNF); F(i, cUF); G(i, natOp);
  d.E(p + "indPag", i.indPag, kPagamento);
  F(i, serie); F(i, modNF); F(i, nNF); DT(i, dhEmi); DT(i, dhSaiEnt); DT(i, dtPrevEntrega);
  d.E(p + "tpNF", i.tpNF, kTiposNota);
  F(i, cMunFG); F(i, cDV); F(i, verProc);
  // Written only when filled, unlike its neighbours, which are written even when empty.
  if (!i.cMunFGIBS.isEmpty()) F(i, cMunFGIBS);
  F(i, gCompraGov.tpEnteGov); F(i, gCompraGov.pRedutor); F(i, gCompraGov.tpOperGov);
  d.E(p + "finNFe", i.finNFe, kFinalidade);
  d.E(p + "tpEmis", i.tpEmis, kEmissao);
  d.E(p + "procEmi", i.procEmi, kProcesso);
  d.E(p + "tpAmb", i.tpAmb, kAmbiente);
  d.E(p + "tpImp", i.tpImp, kImpressao);
  G(i, xJust); DT(i, dhCont);
  F(i, idDest); F(i, indPres); F(i, indFinal); F(i, indIntermed); F(i, tpNFCredito);
  F(i, tpNFDebito); F(i, gPagAntecipado.refNFe);
  // Entries beyond refNFe have a numbering of their own that starts at 0; an empty list writes
  // nothing.
  for (qsizetype n = 0; n < i.gPagAntecipado.Demais.size(); ++n)
    d.C(p + QStringLiteral("gPagAntecipado.Demais[%1]").arg(n), i.gPagAntecipado.Demais[n]);
  for (size_t n = 0; n < i.NFref.size(); ++n) {
    // The entries are held by pointer and read without a test, so the list must not hold a null
    // one. The same goes for the other lists read through a pointer, such as Titulos, Pag and
    // Produtos.
    const TNFref &r = *i.NFref[n];
    // Hides the outer p on purpose, so the macros in the loop write under this entry, as in
    // "Identificacao.NFref[0].refNFe", and the outer prefix is untouched afterwards.
    const QString p = QStringLiteral("Identificacao.NFref[%1].").arg(n);
    F(r, refNFe); F(r, refCTe); F(r, RefNFeSig);
    // The fields of each kind of reference are written for every entry, whichever kind it is;
    // those not in use show their default values.
    F(r, RefNF.cUF); F(r, RefNF.AAMM); F(r, RefNF.CNPJ); F(r, RefNF.modelo); F(r, RefNF.serie);
    F(r, RefNF.nNF);
    F(r, RefNFP.cUF); F(r, RefNFP.AAMM); F(r, RefNFP.CNPJCPF); F(r, RefNFP.IE);
    F(r, RefNFP.modelo); F(r, RefNFP.serie); F(r, RefNFP.nNF);
    F(r, RefECF.modelo); F(r, RefECF.nECF); F(r, RefECF.nCOO);
  }
}

void Partes(Despejo &d, const TNotaFiscalEletronica &n) {
  {
    const TEmitente &e = n.Emitente;
    const QString p = QStringLiteral("Emitente.");
    G(e, xNome); G(e, xFant); G(e, CNPJ); G(e, CPF); F(e, IE); F(e, IM); F(e, IEST); F(e, CNAE);
    G(e, Email); F(e, CRT);
    Endereco(d, p + "enderEmit.", e.enderEmit);
  }
  {
    const TDestinatario &e = n.Destinatario;
    const QString p = QStringLiteral("Destinatario.");
    d.E(p + "TipoPessoa", e.TipoPessoa, kPessoa);
    G(e, CNPJCPF); G(e, IE); G(e, xNome); F(e, ISUF); G(e, Email); F(e, idEstrangeiro); F(e, IM);
    F(e, indIEDest); F(e, TpFisProdRural);
    Endereco(d, p + "enderDest.", e.enderDest);
  }
  // The pair deduces its first type as const char *, so two literals of different lengths still
  // make pairs of one type, which the braced list needs.
  for (const auto &[nome, l] : {std::pair{"LocalRetirada.", &n.LocalRetirada},
                                std::pair{"LocalEntrega.", &n.LocalEntrega}}) {
    const QString p = QString::fromLatin1(nome);
    // l is a pointer, and the macro pastes its argument before ".c": without the parentheses,
    // *l.UF would be read as *(l.UF).
    G((*l), Logradouro); F((*l), Email); G((*l), Bairro); F((*l), UF); F((*l), CodMunicipio);
    G((*l), NomeMunicipio); F((*l), CEP); F((*l), CpfCnpj); F((*l), IE); F((*l), Numero);
    F((*l), CodPais); G((*l), Complemento); F((*l), NomePais); G((*l), Nome); F((*l), Telefone);
  }
}

// Each block has its own t and p, so a group can be moved whole without its fields landing under a
// neighbour's prefix.
void Totais(Despejo &d, const TNotaFiscalEletronica &n) {
  {
    const TTotalICMS &t = n.TotalICMS;
    const QString p = QStringLiteral("TotalICMS.");
    F(t, vBC); F(t, vICMS); F(t, vICMSDeson); F(t, vBCST); F(t, vST); F(t, vFCPST); F(t, vProd);
    F(t, vFCP); F(t, vFrete); F(t, vSeg); F(t, vDesc); F(t, vII); F(t, vIPI); F(t, vIPIDevol);
    F(t, vPIS); F(t, vCOFINS); F(t, vOutro); F(t, vNF); F(t, vFCPUFDest); F(t, vICMSUFRemet);
    F(t, vICMSUFDest); F(t, vFCPSTRet); F(t, vBCFCPUFDest); F(t, qBCMono); F(t, vICMSMono);
    F(t, qBCMonoReten); F(t, vICMSMonoReten); F(t, qBCMonoRet); F(t, vICMSMonoRet); F(t, vTotTrib);
  }
  {
    const TTotalISSQN &t = n.TotalISSQN;
    const QString p = QStringLiteral("TotalISSQN.");
    F(t, vServ); F(t, vBC); F(t, vISS); F(t, vPIS); F(t, vCOFINS); F(t, vISSRet); DT(t, dCompet);
    F(t, vDescCond); F(t, vOutro); F(t, cRegTrib); F(t, vDescIncond); F(t, vDeducao);
  }
  {
    const TTotalRetencaoTributos &t = n.TotalRetencaoTributos;
    const QString p = QStringLiteral("TotalRetencaoTributos.");
    F(t, vRetPIS); F(t, vRetCOFINS); F(t, vRetCSLL); F(t, vBCIRRF); F(t, vIRRF); F(t, vBCRetPrev);
    F(t, vRetPrev);
  }
  {
    const QString p = QStringLiteral("TotalISeletivo.");
    F(n.TotalISeletivo, vIS);
  }
  {
    const TTotalIBSCBSTot &t = n.TotalIBSCBSTot;
    const QString p = QStringLiteral("TotalIBSCBSTot.");
    F(t, vIS); F(t, vBCIBSCBS); F(t, vNFTot); F(t, vDif_IBSUF); F(t, vDevTrib_IBSUF); F(t, vIBSUF);
    F(t, vDif_IBSMun); F(t, vDevTrib_IBSMun); F(t, vIBSMun); F(t, vIBS); F(t, vCredPresIBS);
    F(t, vCredPresCondSusIBS); F(t, vDif_CBS); F(t, vDevTrib_CBS); F(t, vCBS); F(t, vCredPresCBS);
    F(t, vCredPresCondSusCBS); F(t, vIBSEstCred); F(t, vCBSEstCred);
    // The single-phase totals only where a document had them: the others keep their lines.
    if (t.MonoLido) {
      F(t, vIBSMono); F(t, vCBSMono); F(t, vIBSMonoReten); F(t, vCBSMonoReten); F(t, vIBSMonoRet);
      F(t, vCBSMonoRet);
    }
  }
}

// Here nDraw is written even when empty, while Importacao leaves out its own empty one.
void Adicao(Despejo &d, const QString &p, const TAdicao &a) {
  F(a, nAdicao); F(a, nSeqAdic); F(a, cFabricante); F(a, vDescDI); F(a, nDraw);
}

// A declaration; its drawback act and further additions only when there are any.
void Importacao(Despejo &d, const QString &p, const TDI &i) {
  F(i, nDI); DT(i, dDI); F(i, xLocDesemb); F(i, UFDesemb); DT(i, dDesemb); F(i, cExportador);
  // These are the fields of the addition kept in the declaration itself, so OutrasAdicoes[0] is
  // the next one after it and not a copy.
  F(i, nAdicao); F(i, nSeqAdic); F(i, cFabricante); F(i, vDescDI); F(i, CNPJ); F(i, tpIntermedio);
  F(i, tpViaTransp); F(i, vAFRMM); F(i, UFTerceiro);
  if (!i.CPF.isEmpty()) F(i, CPF);
  if (!i.nDraw.isEmpty()) F(i, nDraw);
  for (size_t k = 0; k < i.OutrasAdicoes.size(); ++k)
    Adicao(d, p + QStringLiteral("OutrasAdicoes[%1].").arg(k), i.OutrasAdicoes[k]);
}

// The first volume's fields sit directly in the freight, and OutrosVolumes counts from 0 for those
// after it: the second volume is "Frete.OutrosVolumes[0].".
void Frete(Despejo &d, const TFrete &f) {
  const QString p = QStringLiteral("Frete.");
  d.E(p + "modFrete", f.modFrete, kFrete);
  d.E(p + "TipoPessoa", f.TipoPessoa, kPessoa);
  G(f, CNPFCPF); G(f, xNome); G(f, IE); G(f, xEnder); G(f, xMun); F(f, UF);
  F(f, vServ); F(f, vBCRet); F(f, pICMSRet); F(f, vICMSRet); F(f, CFOP); F(f, cMunFG);
  F(f, placa); F(f, UFPlaca); F(f, RNTC);
  F(f, qVol); F(f, esp); F(f, marca); F(f, nVol); F(f, pesoL); F(f, pesoB);
  // The seals and the further volumes only when there are any: the documents without them keep
  // their lines.
  for (qsizetype i = 0; i < f.Lacres.size(); ++i) d.C(p + QStringLiteral("Lacres[%1]").arg(i), f.Lacres[i]);
  for (size_t i = 0; i < f.OutrosVolumes.size(); ++i) {
    const TVolume &v = f.OutrosVolumes[i];
    const QString p = QStringLiteral("Frete.OutrosVolumes[%1].").arg(i);
    F(v, qVol); F(v, esp); F(v, marca); F(v, nVol); F(v, pesoL); F(v, pesoB);
    // The path nests both lists, as in "Frete.OutrosVolumes[0].Lacres[1]", which ModeloJson turns
    // into an array inside an array's entry.
    for (qsizetype j = 0; j < v.Lacres.size(); ++j) d.C(p + QStringLiteral("Lacres[%1]").arg(j), v.Lacres[j]);
  }
  for (size_t i = 0; i < f.Reboques.size(); ++i) {
    const TReboque &r = f.Reboques[i];
    const QString p = QStringLiteral("Frete.Reboques[%1].").arg(i);
    F(r, placa); F(r, UF); F(r, RNTC);
  }
  if (!f.vagao.isEmpty()) F(f, vagao);
  if (!f.balsa.isEmpty()) F(f, balsa);
}

void Fechamento(Despejo &d, TNotaFiscalEletronica &n) {
  // Stays empty, so the fields of the invoice itself are written under their bare names, as in
  // "infCpl". The loops and blocks below hide it with their own p, and it is in force again after
  // each of them.
  const QString p;
  for (size_t i = 0; i < n.Titulos.size(); ++i) {
    const TTitulo &t = *n.Titulos[i];
    const QString p = QStringLiteral("Titulos[%1].").arg(i);
    F(t, nDup); DT(t, dVenc); F(t, vDup);
  }
  G(n, infAdFisco); G(n, infCpl);
  for (size_t i = 0; i < n.ObsCont.size(); ++i) {
    const QString p = QStringLiteral("ObsCont[%1].").arg(i);
    F((*n.ObsCont[i]), xCampo); F((*n.ObsCont[i]), xTexto);
  }
  for (size_t i = 0; i < n.ObsContDeOutros.size(); ++i) {
    const QString p = QStringLiteral("ObsContDeOutros[%1].").arg(i);
    F((*n.ObsContDeOutros[i]), xCampo); F((*n.ObsContDeOutros[i]), xTexto);
  }
  for (size_t i = 0; i < n.ObsFisco.size(); ++i) {
    const QString p = QStringLiteral("ObsFisco[%1].").arg(i);
    F((*n.ObsFisco[i]), xCampo); F((*n.ObsFisco[i]), xTexto);
  }
  F(n, ImpValDesc); F(n, ImpTotDesc); F(n, ImpPerDesc); F(n, NaoImpIPIItem); F(n, PreencherXPag);
  F(n, TranspBranco); F(n, ImpDtHrSaida); F(n, ImpCRT); F(n, RegDpec);
  F(n, NProc); F(n, IndProc); F(n, TpAto);
  for (size_t i = 0; i < n.OutrosProcRef.size(); ++i) {
    const TProcRef &r = n.OutrosProcRef[i];
    const QString p = QStringLiteral("OutrosProcRef[%1].").arg(i);
    F(r, nProc); F(r, indProc); F(r, tpAto);
  }
  F(n, xNEmp); F(n, xPedEmp); F(n, xCont); F(n, vTroco); F(n, PagComoLido);
  // The dotted member becomes part of the path as it is spelled, so the group needs no prefix of
  // its own: "Compra.xPed".
  F(n, Compra.xNEmp); G(n, Compra.xPed); F(n, Compra.xCont);
  F(n, Exporta.UFEmbarq); F(n, Exporta.xLocEmbarq); F(n, Exporta.xLocDespacho);
  // The invoice of a document read, only when it had one: the others keep their lines.
  if (n.Fatura.Lida) {
    F(n, Fatura.nFat);
    // The test is on whether a value is held and not on the value itself: a vDesc of 0 that was
    // read gives the line "Fatura.vDesc = 0", and an absent one gives none.
    for (const auto &[nome, valor] : {std::pair{"vOrig", n.Fatura.vOrig}, std::pair{"vDesc", n.Fatura.vDesc},
                                      std::pair{"vLiq", n.Fatura.vLiq}})
      if (valor) d.C(p + QStringLiteral("Fatura.") + QLatin1String(nome), *valor);
  }
  // The NFF request and the agricultural inputs of a 4.00 document, only when it had them.
  if (!n.xSolicNFF.isEmpty()) F(n, xSolicNFF);
  for (size_t i = 0; i < n.Agropecuario.Defensivos.size(); ++i) {
    const TDefensivo &def = n.Agropecuario.Defensivos[i];
    const QString p = QStringLiteral("Agropecuario.Defensivos[%1].").arg(i);
    F(def, nReceituario); F(def, CPFRespTec);
  }
  // tpGuia decides for the whole group: with it empty, the other three are not written even if
  // they hold something.
  if (!n.Agropecuario.Guia.tpGuia.isEmpty()) {
    F(n, Agropecuario.Guia.tpGuia); F(n, Agropecuario.Guia.UFGuia); F(n, Agropecuario.Guia.serieGuia);
    F(n, Agropecuario.Guia.nGuia);
  }
  // The issuing tax office of a 4.00 document, only when it had one.
  if (!n.Avulsa.xOrgao.isEmpty()) {
    F(n, Avulsa.CNPJ); F(n, Avulsa.xOrgao); F(n, Avulsa.matr); F(n, Avulsa.xAgente); F(n, Avulsa.fone);
    F(n, Avulsa.UF); F(n, Avulsa.nDAR); F(n, Avulsa.dEmi); F(n, Avulsa.vDAR); F(n, Avulsa.repEmi);
    F(n, Avulsa.dPag);
  }
  // The sugar-cane group of a 4.00 document, only when it had one.
  if (!n.Cana.safra.isEmpty()) {
    // safra stands for the whole group, so the daily supplies and the deductions below are also
    // left out when it is empty.
    F(n, Cana.safra); F(n, Cana.ref); F(n, Cana.qTotMes); F(n, Cana.qTotAnt); F(n, Cana.qTotGer);
    F(n, Cana.vFor); F(n, Cana.vTotDed); F(n, Cana.vLiqFor);
    for (size_t i = 0; i < n.Cana.ForDia.size(); ++i) {
      const TForDia &dia = n.Cana.ForDia[i];
      const QString p = QStringLiteral("Cana.ForDia[%1].").arg(i);
      F(dia, dia); F(dia, qtde);
    }
    for (size_t i = 0; i < n.Cana.Deduc.size(); ++i) {
      const TDeduc &ded = n.Cana.Deduc[i];
      const QString p = QStringLiteral("Cana.Deduc[%1].").arg(i);
      F(ded, xDed); F(ded, vDed);
    }
  }
  for (size_t i = 0; i < n.AutXML.size(); ++i) {
    const QString p = QStringLiteral("AutXML[%1].").arg(i);
    G((*n.AutXML[i]), CNPJCPF);
  }
  for (size_t i = 0; i < n.Pag.size(); ++i) {
    const TTPag &g = *n.Pag[i];
    const QString p = QStringLiteral("Pag[%1].").arg(i);
    F(g, vPag); F(g, tPag); F(g, xPag); F(g, CNPJPag); F(g, UFPag); DT(g, dPag); F(g, indPag);
    F(g, card.CNPJ); F(g, card.cAut); F(g, card.tBand); F(g, card.tpIntegra); F(g, card.CNPJReceb);
    // The card's fields are written for every payment, whatever its tPag, so a payment without a
    // card shows them with their default values.
    F(g, card.idTermPag);
  }
  for (size_t i = 0; i < n.InfIntermed.size(); ++i) {
    const QString p = QStringLiteral("InfIntermed[%1].").arg(i);
    F((*n.InfIntermed[i]), CNPJ); F((*n.InfIntermed[i]), idCadIntTran);
  }
  {
    const TRespTec &r = n.RespTecnico;
    const QString p = QStringLiteral("RespTecnico.");
    F(r, Fone); F(r, IdCSRT); F(r, CNPJ); F(r, Email); F(r, XContato); F(r, CSRT);
  }
  {
    const TProtocolo &r = n.Protocolo;
    const QString p = QStringLiteral("Protocolo.");
    DT(r, DtHrAutorizacao); F(r, nProt); F(r, CMsg); F(r, XMsg);
  }
  F(n, TimeZone); F(n, GeraIndSomaPISCOFINSST); F(n, GeraCBarra); F(n, GeraICMSPART);
  F(n, Vigencia_NT2021_004); F(n, Vigencia_NT2019_001); F(n, Vigencia_NT2023_004);
  F(n, UsaQuorTef); F(n, MeioPOSConnect); F(n, GeraTagsReforma); F(n, Modalidade);
  F(n, DeveGerarTotaisCBSIBS); F(n, DeveGerarTotaisEstCred); F(n, DeveGerarTotaisIS);
  F(n, EhOrgaoPublico); F(n, DeveGerarIBSeCBSNosTotais);
  // Does not go through p; the path is the plain name, at the top level.
  d.E("Versao", n.Versao, kVersao);
}

// Writes the whole set whatever the CST is, so a value left in a field that the tax situation does
// not use can be seen. Only the few at the end depend on a test.
void Icms(Despejo &d, const QString &p, const TIcms &i) {
  G(i, CST); F(i, orig);
  d.E(p + "modBC", i.modBC, kModBC);
  d.E(p + "modBCST", i.modBCST, kModBCST);
  F(i, vBC); F(i, pRedBC); F(i, pICMS); F(i, vICMS); F(i, pMVAST); F(i, pRedBCST); F(i, vBCST);
  F(i, pICMSST); F(i, vICMSST); F(i, vBCFCP); F(i, pFCP); F(i, vFCP); F(i, vBCFCPST);
  F(i, pFCPST); F(i, vFCPST); F(i, pBCOp); F(i, UFST); F(i, vICMSDeson); F(i, motDesICMS);
  F(i, indDeduzDeson); F(i, pDif); F(i, vICMSDif); F(i, vICMSOp); F(i, vBCSTRet); F(i, pST);
  F(i, vICMSSTRet); F(i, pRedBCEfet); F(i, vBCEfet); F(i, pICMSEfet); F(i, vICMSEfet);
  F(i, vICMSSubstituto); F(i, pCredSN); F(i, vCredICMSSN); F(i, vICMSSTDest); F(i, vBCSTDest);
  F(i, pFCPDif); F(i, vFCPDif); F(i, vFCPEfet); F(i, vBCFCPSTRet); F(i, pFCPSTRet);
  F(i, vFCPSTRet); F(i, qBCMono); F(i, adRemICMS); F(i, vICMSMono); F(i, qBCMonoReten);
  F(i, adRemICMSReten); F(i, vICMSMonoReten); F(i, pRedAdRem); F(i, motRedAdRem);
  F(i, qBCMonoRet); F(i, adRemICMSRet); F(i, vICMSMonoRet); F(i, vICMSMonoOp);
  F(i, vICMSMonoDif); F(i, qBCMonoDif); F(i, adRemICMSDif);
  // The relief of the ST and the mark of effective values read only where there are any: the
  // documents without them keep their lines.
  if (!i.motDesICMSST.isEmpty()) {
    F(i, vICMSSTDeson); F(i, motDesICMSST);
  }
  // Written only when set, so there is no line saying false; the absence of the line means it.
  if (i.EfetivoLido) F(i, EfetivoLido);
  if (i.DesoneracaoZeroLida) F(i, DesoneracaoZeroLida);
}

// One structure serves the state, municipal and CBS parts, and its six fields are written under
// each of them. A path such as "IBSUF.Red.PAliqEfetCBS" is therefore expected.
void Reducao(Despejo &d, const QString &p, const TRed &r) {
  F(r, pRedAliqUF); F(r, pAliqEfetUF); F(r, pRedAliqMun); F(r, pAliqEfetMun); F(r, PRedAliqCBS);
  F(r, PAliqEfetCBS);
}

// Like Reducao, writes the fields of the three levels under whichever level owns the structure.
void Diferimento(Despejo &d, const QString &p, const TDif &r) {
  F(r, PDifIBSUF); F(r, VDifIBSUF); F(r, pDifIBSMun); F(r, vDifIBSMun); F(r, PDifCBS);
  F(r, VDifCBS);
}

// Called both from inside IbsCbs and straight from Imposto, as the model holds the group in both
// places; only the prefix tells them apart.
void Regular(Despejo &d, const QString &p, const TTribRegular &r) {
  F(r, CSTReg); F(r, cClassTribReg); F(r, pAliqEfetRegIBSUF); F(r, vTribRegIBSUF);
  F(r, pAliqEfetRegIBSMun); F(r, vTribRegIBSMun); F(r, pAliqEfetRegCBS); F(r, vTribRegCBS);
}

void CompraGov(Despejo &d, const QString &p, const TTribCompraGov &r) {
  F(r, pAliqIBSUF); F(r, vTribIBSUF); F(r, pAliqIBSMun); F(r, vTribIBSMun); F(r, pAliqCBS);
  F(r, vTribCBS);
}

// Writes the same structure for "TribNFe.GIBSCBS." and for "IBSCBS.", so a field added here
// appears twice per item.
void IbsCbs(Despejo &d, const QString &p, const TIBSCBS &g) {
  F(g, vBC); F(g, vIBS); F(g, vIBSEstCred); F(g, vCBSEstCred);
  F(g, IBSUF.pIBSUF); F(g, IBSUF.vIBSUF);
  Reducao(d, p + "IBSUF.Red.", g.IBSUF.Red);
  Diferimento(d, p + "IBSUF.Dif.", g.IBSUF.Dif);
  F(g, IBSMun.pIBSMun); F(g, IBSMun.vIBSMun);
  Reducao(d, p + "IBSMun.Red.", g.IBSMun.Red);
  Diferimento(d, p + "IBSMun.Dif.", g.IBSMun.Dif);
  F(g, CBS.pCBS); F(g, CBS.vCBS);
  Reducao(d, p + "CBS.Red.", g.CBS.Red);
  Diferimento(d, p + "CBS.Dif.", g.CBS.Dif);
  Regular(d, p + "TribRegular.", g.TribRegular);
  CompraGov(d, p + "TribCompraGov.", g.TribCompraGov);
}

// base stays the item's tax prefix, while p is set again before each group because the macros read
// its current value. A group moved without the assignment above it would be written under the
// previous group's path.
void Imposto(Despejo &d, const QString &base, const TImposto &m) {
  Icms(d, base + "ICMS.", m.ICMS);
  QString p = base + "IPI.";
  F(m.IPI, pIPI); F(m.IPI, vIPI); F(m.IPI, vBC); F(m.IPI, qSelo); F(m.IPI, clEnq); G(m.IPI, CST);
  F(m.IPI, CNPJProd); F(m.IPI, cEnq); F(m.IPI, cSelo);
  // The quantity and unit value appear only for an IPI charged by unit; PorUnidade itself is not
  // written, so their presence is what shows it.
  if (m.IPI.PorUnidade) {
    F(m.IPI, qUnid); F(m.IPI, vUnid);
  }
  p = base + "II.";
  F(m.II, vDespAdu); F(m.II, vII); F(m.II, vBC); F(m.II, vIOF);
  p = base + "Pis.";
  F(m.Pis, CST); F(m.Pis, vBC); F(m.Pis, pPIS); F(m.Pis, vPIS); F(m.Pis, qBCProd); F(m.Pis, vAliqProd);
  p = base + "PisST.";
  F(m.PisST, vBC); F(m.PisST, pPIS); F(m.PisST, vPIS); F(m.PisST, indSomaPISST);
  F(m.PisST, qBCProd); F(m.PisST, vAliqProd);
  p = base + "Cofins.";
  F(m.Cofins, CST); F(m.Cofins, vBC); F(m.Cofins, pCOFINS); F(m.Cofins, vCOFINS);
  F(m.Cofins, qBCProd); F(m.Cofins, vAliqProd);
  p = base + "CofinsST.";
  F(m.CofinsST, vBC); F(m.CofinsST, pCOFINS); F(m.CofinsST, vCOFINS);
  F(m.CofinsST, indSomaCOFINSST); F(m.CofinsST, qBCProd); F(m.CofinsST, vAliqProd);
  p = base + "ISSQN.";
  const TISSQN &s = m.ISSQN;
  F(s, vISSQN); F(s, vBC); F(s, vAliq); F(s, cListServ); F(s, cMunFG); F(s, cSitTrib);
  F(s, nProcesso); F(s, indISS); F(s, cPais); F(s, indISSRet); F(s, indIncentivo); F(s, cServico);
  F(s, cMun); F(s, vISSRet); F(s, vDescCond); F(s, vOutro); F(s, vDescIncond); F(s, vDeducao);
  p = base + "ICMSUFDest.";
  const TICMSUFDest &u = m.ICMSUFDest;
  F(u, vFCPUFDest); F(u, vICMSUFRemet); F(u, vBCUFDest); F(u, pICMSInter); F(u, pICMSUFDest);
  F(u, vICMSUFDest); F(u, pFCPUFDest); F(u, pICMSInterPart); F(u, vBCFCPUFDest);
  // Goes back to the item's own level, since these two fields belong to the tax as a whole and not
  // to ICMSUFDest.
  p = base;
  F(m, vTotTrib); F(m, competApur);
  p = base + "ISel.";
  F(m.ISel, CSTIS); F(m.ISel, CClassTribIS); F(m.ISel, vBCIS); F(m.ISel, pIS); F(m.ISel, pISEspec);
  F(m.ISel, uTrib); F(m.ISel, qTrib); F(m.ISel, vIS);
  p = base + "TribNFe.";
  F(m.TribNFe, CST); F(m.TribNFe, cClassTrib); F(m.TribNFe, IndDoacao); F(m.TribNFe, vIsento);
  F(m.TribNFe, vIBS);
  IbsCbs(d, p + "GIBSCBS.", m.TribNFe.GIBSCBS);
  IbsCbs(d, base + "IBSCBS.", m.IBSCBS);
  Regular(d, base + "TribRegular.", m.TribRegular);
  CompraGov(d, base + "TribCompraGov.", m.TribCompraGov);
  // An absent reduction leaves the text "nulo" at the path where its fields would otherwise hang.
  // The two branches exclude each other, so in the JSON "Red" is either a string or an object.
  if (m.Red)
    Reducao(d, base + "Red.", *m.Red);
  else
    d.C(base + "Red", "nulo");
  p = base + "CredPresOper.";
  const TCredPresOper &c = m.CredPresOper;
  F(c, vBCCredPres); F(c, cCredPres); F(c, IBSCredPres.pCredPres); F(c, IBSCredPres.vCredPres);
  F(c, IBSCredPres.vCredPresCondSus); F(c, CBSCredPres.pCredPres); F(c, CBSCredPres.vCredPres);
  F(c, CBSCredPres.vCredPresCondSus);
  p = base;
  F(m, IND_GCREDPRESIBSZFM); F(m, IND_GRED); F(m, IND_CRED_PRES); F(m, IND_GIBSCBSMONO);
  F(m, IND_G_TRIB_REGULAR); F(m, IND_GDIF); F(m, IND_GTRANSFCRED); F(m, IND_GESTORNOCRED);
  F(m, IND_GAJUSTECOMPET); F(m, IND_GIBSCBS);
  // The subgroups of IBSCBS a document carried, each only where it was read: the documents
  // without them keep their lines.
  const TReformaLida &l = m.Lida;
  // Each of the three returned amounts has its own mark, so one, two or none of them may be
  // written.
  p = base + "Lida.DevTrib.";
  if (l.DevTrib.IBSUF) F(l.DevTrib, vDevTribIBSUF);
  if (l.DevTrib.IBSMun) F(l.DevTrib, vDevTribIBSMun);
  if (l.DevTrib.CBS) F(l.DevTrib, vDevTribCBS);
  if (l.Monofasia.Lido) {
    p = base + "Lida.Monofasia.";
    const TMonofasiaLida &o = l.Monofasia;
    F(o, Padrao); F(o, qBCMono); F(o, adRemIBS); F(o, adRemCBS); F(o, vIBSMono); F(o, vCBSMono);
    F(o, Reten); F(o, qBCMonoReten); F(o, adRemIBSReten); F(o, vIBSMonoReten); F(o, adRemCBSReten);
    F(o, vCBSMonoReten); F(o, Ret); F(o, qBCMonoRet); F(o, adRemIBSRet); F(o, vIBSMonoRet); F(o, adRemCBSRet);
    F(o, vCBSMonoRet); F(o, Dif); F(o, pDifIBS); F(o, vIBSMonoDif); F(o, pDifCBS); F(o, vCBSMonoDif);
    F(o, vTotIBSMonoItem); F(o, vTotCBSMonoItem);
  }
  if (l.CredPresOper.Lido) {
    p = base + "Lida.CredPresOper.";
    const TCredPresOperLida &o = l.CredPresOper;
    F(o, vBCCredPres); F(o, cCredPres);
    // The inner marks are written as well, since the outer Lido does not tell which of the two
    // halves was read.
    F(o, IBS.Lido); F(o, IBS.pCredPres); F(o, IBS.CondSus); F(o, IBS.vCredPres);
    F(o, CBS.Lido); F(o, CBS.pCredPres); F(o, CBS.CondSus); F(o, CBS.vCredPres);
  }
  if (l.TransfCred.Lido) {
    p = base + "Lida.TransfCred.";
    F(l.TransfCred, vIBS); F(l.TransfCred, vCBS);
  }
  if (l.EstornoCred.Lido) {
    p = base + "Lida.EstornoCred.";
    F(l.EstornoCred, vIBSEstCred); F(l.EstornoCred, vCBSEstCred);
  }
  if (l.AjusteCompet.Lido) {
    p = base + "Lida.AjusteCompet.";
    F(l.AjusteCompet, competApur); F(l.AjusteCompet, vIBS); F(l.AjusteCompet, vCBS);
  }
  if (l.CredPresIBSZFM.Lido) {
    p = base + "Lida.CredPresIBSZFM.";
    F(l.CredPresIBSZFM, competApur); F(l.CredPresIBSZFM, tpCredPresIBSZFM); F(l.CredPresIBSZFM, vCredPresIBSZFM);
  }
}

// An optional member, only when it holds a value.
#define O(o, c) \
  if (o.c) d.C(p + QStringLiteral(#c), *o.c)

// The batches, medicine, weapons, NFF data, item observations and the fuel's further elements,
// each only where there is one: the documents without them keep their lines.
void GruposDoProduto(Despejo &d, const QString &base, const TProduto &r) {
  // Set again before each group and in each turn of the loops, as in Imposto, because the macros
  // take the prefix from it.
  QString p;
  for (size_t k = 0; k < r.Rastro.size(); ++k) {
    const TRastro &l = r.Rastro[k];
    p = base + QStringLiteral("Rastro[%1].").arg(k);
    F(l, nLote); F(l, qLote); DT(l, dFab); DT(l, dVal); F(l, cAgreg); F(l, vPMC);
  }
  p = base + "Med.";
  if (r.Med.Informado) {
    F(r.Med, Informado); F(r.Med, cProdANVISA); F(r.Med, xMotivoIsencao); F(r.Med, vPMC);
  }
  for (size_t k = 0; k < r.Armas.size(); ++k) {
    const TArma &a = r.Armas[k];
    p = base + QStringLiteral("Armas[%1].").arg(k);
    F(a, tpArma); F(a, nSerie); F(a, nCano); F(a, descr);
  }
  p = base;
  // One member stands for each of the next two groups: cProdFisco for the first, xEmb for the
  // second. If it is empty, its companions are left out.
  if (!r.infProdNFF.cProdFisco.isEmpty()) {
    F(r, infProdNFF.cProdFisco); F(r, infProdNFF.cOperNFF);
  }
  if (!r.infProdEmb.xEmb.isEmpty()) {
    F(r, infProdEmb.xEmb); F(r, infProdEmb.qVolEmb); F(r, infProdEmb.uEmb);
  }
  // Either name is enough to write the four fields, so an item with only one kind of observation
  // shows the other as empty.
  if (!r.ObsItem.ContCampo.isEmpty() || !r.ObsItem.FiscoCampo.isEmpty()) {
    F(r, ObsItem.ContCampo); F(r, ObsItem.ContTexto); F(r, ObsItem.FiscoCampo); F(r, ObsItem.FiscoTexto);
  }
  // The further presumed credits, the export details and the mark of a referenced item read.
  for (size_t k = 0; k < r.OutrosCred.size(); ++k) {
    const TCredPresumido &g = r.OutrosCred[k];
    p = base + QStringLiteral("OutrosCred[%1].").arg(k);
    F(g, cCredPresumido); F(g, pCredPresumido); F(g, vCredPresumido);
  }
  for (size_t k = 0; k < r.DetExport.size(); ++k) {
    const TDetExport &e = r.DetExport[k];
    p = base + QStringLiteral("DetExport[%1].").arg(k);
    F(e, nDraw);
    // The indirect export is optional inside the entry. Its object is passed to F already
    // dereferenced, so exportInd is not part of the path: the lines read "DetExport[0].nRE".
    if (e.exportInd) {
      F((*e.exportInd), nRE); F((*e.exportInd), chNFe); F((*e.exportInd), qExport);
    }
  }
  p = base;
  // Adds only the mark; the referenced key and item number are written by Produto for every item.
  if (r.DFeReferenciado.Lido) F(r, DFeReferenciado.Lido);
  const TCombustivel &c = r.Combustivel;
  p = base + "Combustivel.";
  // Each of these is its own test for a held value, so a percentage of 0 that was read is written
  // and an absent one is not.
  O(c, pGLP); O(c, pGNn); O(c, pGNi); O(c, vPart); O(c, pMixGN); O(c, qTemp); O(c, pBio);
  if (!c.CODIF.isEmpty()) F(c, CODIF);
  if (!c.UFCons.isEmpty()) F(c, UFCons);
  // As with exportInd, the level is missing from the path: the lines are "Combustivel.vCIDE" and,
  // further down, "Combustivel.nBico". A new fuel member with one of these names would share its
  // path.
  if (c.CIDE) {
    F((*c.CIDE), qBCProd); F((*c.CIDE), vAliqProd); F((*c.CIDE), vCIDE);
  }
  if (c.encerrante) {
    const TEncerrante &e = *c.encerrante;
    F(e, nBico); F(e, nBomba); F(e, nTanque); F(e, vEncIni); F(e, vEncFin);
  }
  for (size_t k = 0; k < c.origComb.size(); ++k) {
    const TOrigComb &o = c.origComb[k];
    p = base + QStringLiteral("Combustivel.origComb[%1].").arg(k);
    F(o, indImport); F(o, cUFOrig); F(o, pOrig);
  }
}

#undef O

// base is the item's prefix with its final dot. The groups nested in the item are given base and
// not p, because p moves on to the vehicle halfway through.
void Produto(Despejo &d, const QString &base, const TProduto &r) {
  QString p = base;
  G(r, cProd); F(r, cEAN); G(r, xProd); G(r, NCM); F(r, CEST); F(r, EXTIPI); F(r, CFOP);
  F(r, uCom); F(r, qCom); F(r, vUnCom); F(r, vProd); F(r, cEANTrib); F(r, uTrib); F(r, qTrib);
  F(r, vUnTrib); F(r, vFrete); F(r, vSeg); F(r, vDesc); F(r, vOutro); F(r, indTot);
  F(r, indBemMovelUsado); G(r, xPed); F(r, nItemPed); F(r, nFCI); F(r, cProdANP);
  G(r, infAdProd); F(r, vItem); F(r, genero); F(r, cBarra); F(r, cBarraTrib);
  // The list goes out as one text joined by commas, so it is a string in the JSON too; with no
  // entries the line is still there, empty.
  d.C(p + "NVE", r.NVE.join(u','));
  if (!r.tpCredPresIBSZFM.isEmpty()) F(r, tpCredPresIBSZFM);
  if (!r.nRECOPI.isEmpty()) F(r, nRECOPI);
  F(r, IndicadorEscala); F(r, CodBeneficioFiscal); F(r, CCredPresumido); F(r, PCredPresumido);
  F(r, VCredPresumido); F(r, CodBenefFiscalRBC); F(r, CNPJFab); F(r, descANP);
  // These four fuel amounts are written for every item, while GruposDoProduto adds the optional
  // ones under the same "Combustivel." prefix.
  F(r, Combustivel.vBCICMS); F(r, Combustivel.vICMSST); F(r, Combustivel.vICMS);
  F(r, Combustivel.vBCICMSST);
  F(r, ImpostoDevolvido.pDevol); F(r, ImpostoDevolvido.vIPIDevol);
  F(r, DFeReferenciado.ChaveAcesso); F(r, DFeReferenciado.NItem);
  GruposDoProduto(d, base, r);
  // The vehicle's fields are written for every item, including those that are not vehicles, with
  // the values the model starts them with.
  p = base + "veicProd.";
  const TVeiculos &v = r.veicProd;
  d.E(p + "tpOp", v.tpOp, kOperacao);
  F(v, chassi); F(v, cCor); G(v, xCor); F(v, pot); F(v, CM3); F(v, pesoL); F(v, pesoB);
  F(v, nSerie); F(v, tpComb); F(v, nMotor); F(v, CMKG); F(v, dist); F(v, anoMod); F(v, anoFab);
  F(v, tpPint); F(v, tpVeic); F(v, espVeic); F(v, VIN); F(v, condVeic); F(v, cMod);
  F(v, cCorDENATRAN); F(v, lota); F(v, tpRest); F(v, RENAVAM);
  Importacao(d, base + "DI.", r.DI);
  // The first declaration is under "DI." and is written even when blank; OutrasDI counts from 0
  // for the ones after it.
  for (size_t k = 0; k < r.OutrasDI.size(); ++k)
    Importacao(d, base + QStringLiteral("OutrasDI[%1].").arg(k), r.OutrasDI[k]);
  Imposto(d, base + "Imposto.", r.Imposto);
}

#undef F
#undef G
#undef DT

}  // namespace

// With no precision given, to_chars yields the fewest digits that read back as the same double,
// and the fixed format keeps exponents out. So 2.50 gives "2.5", 100.0 gives "100", and the sum
// 0.1 + 0.2 gives "0.30000000000000004".
QString DecimalExato(double Valor) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Valor, std::chars_format::fixed);
  // to_chars writes no final zero, so the length has to come from the end pointer.
  return QString::fromLatin1(buf, r.ptr - buf);
}

// In the pattern mm is the month and nn the minutes; swapping them would still give a plausible
// text. A zero date has no special case here: both destinations deal with it before calling.
QString DataHoraTexto(TDateTime Valor) {
  return runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), Valor);
}

// Items come after the parties and before the totals. A new section has to be called from here to
// reach either output, and its place among these calls sets where its lines go.
void PercorreNota(TNotaFiscalEletronica &Nota, Destino &Saida) {
  Despejo d(Saida);
  Ide(d, Nota.Identificacao);
  Partes(d, Nota);
  for (size_t i = 0; i < Nota.Produtos.size(); ++i)
    Produto(d, QStringLiteral("Produtos[%1].").arg(i), *Nota.Produtos[i]);
  Totais(d, Nota);
  Frete(d, Nota.Frete);
  Fechamento(d, Nota);
  // Last: reading a missing key builds it.
  try {
    d.C(QStringLiteral("ChaveDeAcesso"), Nota.ChaveDeAcesso());
  } catch (const runtime::Exception &e) {
    // A key that cannot be built is recorded as its error message in parentheses, so the dump
    // still ends normally and the failure becomes part of what is compared. Exceptions of other
    // types pass through.
    d.C(QStringLiteral("ChaveDeAcesso"), QStringLiteral("(") + e.Message() + u')');
  }
}

// Prefixo comes without the final dot, which is added here. With "Produtos[0]" the lines match
// those of the same item in a full dump.
QString DespejaProduto(const TProduto &Produto_, const QString &Prefixo) {
  Linhas l;
  Despejo d(l);
  Produto(d, Prefixo + u'.', Produto_);
  return l.Junta();
}

namespace {

// Each field at its path: members by name, "[n]" the n-th entry of a list.
class ModeloJson : public Destino {
 public:
  // Starts as an object, so a walk that writes nothing gives {} and not null.
  ZynUtils::Json Raiz = ZynUtils::Json::object();

  // Needs none of the escaping done in Linhas, as the value is stored and not printed. The numeric
  // and logical overloads keep their JSON types in the same way.
  void Texto(const QString &c, const QString &v) override { Lugar(c) = v.toStdString(); }
  void Inteiro(const QString &c, qint64 v) override { Lugar(c) = v; }
  void Logico(const QString &c, bool v) override { Lugar(c) = v; }
  void Decimal(const QString &c, double v) override { Lugar(c) = v; }
  void DataHora(const QString &c, TDateTime v) override {
    // A date not set becomes null here, where the text form has 0.
    if (v == 0) Lugar(c) = nullptr;
    else Lugar(c) = DataHoraTexto(v).toStdString();
  }
  void Enumeracao(const QString &c, const QString &Nome) override { Lugar(c) = Nome.toStdString(); }

 private:
  // Finds the place for a path, creating what is missing on the way. For
  // "Produtos[1].Imposto.ICMS.CST" it enters "Produtos", makes it an array of at least two
  // entries, takes entry 1 and goes down by name to "CST". The reference is meant to be assigned
  // to at once, since a later call may grow an array and move its entries.
  ZynUtils::Json &Lugar(const QString &Caminho) {
    ZynUtils::Json *j = &Raiz;
    for (const QString &parte : Caminho.split(u'.')) {
      const qsizetype abre = parte.indexOf(u'[');
      // With no bracket abre is -1, and left() with a negative length returns the whole part, so
      // the same line serves plain names and indexed ones.
      j = &(*j)[parte.left(abre).toStdString()];
      if (abre < 0) continue;
      // Takes the digits between the brackets: "Produtos[12]" has 12 characters and its bracket at
      // 8, so 12 - 8 - 2 = 2 characters are read from position 9, giving 12.
      const qsizetype i = parte.mid(abre + 1, parte.size() - abre - 2).toLongLong();
      // A member just created is not an array yet and becomes one here; the loop then fills it
      // with empty objects up to the index. For a list of plain values, such as Lacres, the
      // caller's assignment replaces the placeholder.
      if (!j->is_array()) *j = ZynUtils::Json::array();
      while (qsizetype(j->size()) <= i) j->push_back(ZynUtils::Json::object());
      // Taken only after the array has grown, as growing can move the entries.
      j = &(*j)[size_t(i)];
    }
    return *j;
  }
};

}  // namespace

ZynUtils::Json NotaEmJson(TNotaFiscalEletronica &Nota) {
  ModeloJson j;
  PercorreNota(Nota, j);
  // A member of a local object is not moved by a plain return, so without std::move the whole tree
  // would be copied.
  return std::move(j.Raiz);
}

QString DespejaNota(TNotaFiscalEletronica &Nota) {
  Linhas l;
  PercorreNota(Nota, l);
  return l.Junta();
}

// QELVADI_SOURCE_DIR must hold the root of the sources; if it is not set, the path starts at
// "/tests/fiscal/" in the root of the file system.
QString CaminhoFixture(const QString &Relativo) {
  return qEnvironmentVariable("QELVADI_SOURCE_DIR") + QStringLiteral("/tests/fiscal/") + Relativo;
}

// A file that cannot be opened gives an empty text, just like an empty file, so the caller has to
// check for that itself.
QString LeFixture(const QString &Relativo) {
  QFile f(CaminhoFixture(Relativo));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The qualified name matters: inside this namespace a bare ConfereGolden would be this same
// function calling itself. The path passed on is relative to the source root, without the variable
// that CaminhoFixture uses.
QString ConfereGolden(const QString &Texto, const QString &Arquivo) {
  return testsupport::ConfereGolden(Texto, QStringLiteral("tests/fiscal/") + Arquivo);
}

}  // namespace despejo

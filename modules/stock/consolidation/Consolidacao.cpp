/*
 * Drives the consolidation of an incoming invoice from its key to the posted header and items.
 * Executa loads header and settings, turns each item row into a record of itens_ while summing the
 * totals, checks those sums against the header, computes the items' taxes, and then handles the
 * retained-ICMS refund, the second pass, the average-cost test and the final totals. The phases
 * share state through members such as cfg_, itens_, somas_, totais_ and impostos_, so each relies
 * on the ones before it. A phase that returns false ends the run, and some rows are posted along
 * the way rather than at the end.
 */
#include "modules/stock/consolidation/Consolidacao.h"

#include <QScopeGuard>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/stock/consolidation/CamposNota.h"
#include "modules/stock/consolidation/Consulta.h"
#include "modules/stock/consolidation/ConsultasImpostosModulo.h"
#include "modules/stock/consolidation/Finalizacao.h"
#include "modules/tax/CodigosFiscais.h"
#include "platform/data/ClientDataSet.h"

namespace consolidacao {

namespace {

const QString kQuebra = QStringLiteral("\r\n");

}  // namespace

// Binds the dataset to the invoice but leaves it closed, so the caller must open it. Company and
// dealership come from the context; number, series, transaction type and counter come from the
// header row.
void AbreDaNota(const TContextoUnidade &Ctx, data::ClientDataSet &ds, const data::ClientDataSet &Nota) {
  ds.Close();
  ds.ParamByName(QStringLiteral("Empresa")).SetAsInteger(Ctx.Contexto().Empresa());
  ds.ParamByName(QStringLiteral("Revenda")).SetAsInteger(Ctx.Contexto().Revenda());
  ds.ParamByName(QStringLiteral("NumeroNota")).SetAsInteger(I(Nota, "NUMERO_NOTA_FISCAL"));
  ds.ParamByName(QStringLiteral("SerieNota")).SetAsString(S(Nota, "SERIE_NOTA_FISCAL"));
  ds.ParamByName(QStringLiteral("TipoTransacao")).SetAsString(S(Nota, "TIPO_TRANSACAO"));
  ds.ParamByName(QStringLiteral("Contador")).SetAsInteger(I(Nota, "CONTADOR"));
}

// Does no database work: everything is read when Executa runs.
TConsolidacao::TConsolidacao(const TContextoUnidade &Ctx, const TModuloConsolidacao &Modulo,
                             const TParametros &Parametros, bool &pNotaEntradaErro, TDBXCallback *cbPfMensagem)
    : ctx_(Ctx), s_(Modulo), p_(Parametros), erro_(pNotaEntradaErro), cb_(cbPfMensagem) {}

// Returns false so that a check can report, mark the invoice as failed and stop in a single return
// statement.
bool TConsolidacao::Para(const QString &Texto) {
  UEnviaCallback::Erro(cb_, Texto);
  erro_ = true;
  return false;
}

// The order is fixed by what each phase leaves behind: settings and header first, then the item
// list, then the sums checked against the header, then the taxes computed on the adjusted list.
// The first phase to return false ends the run.
bool TConsolidacao::Executa(const data::ClientDataSet &poNota, const data::ClientDataSet &poNCMsDaDI) {
  // What an earlier run kept may have changed since.
  guardadas_ = ConsultasGuardadas();
  // The code list is emptied with the caches so that ItensSemRelacao cannot name items of another
  // invoice.
  fcpARecolher_.clear();
  semRelacao_.clear();
  if (!CarregaCabecalho(poNota)) return false;
  // Printing skips this check because TotaisEAjuste then writes the items' totals into the header,
  // which may still be blank at this point.
  if (!p_.ImprimeNota && !VerificaCabecalho()) return false;
  // The flag says whether there are NCM rows of an import declaration; with them, the first pass
  // also totals the items by addition and NCM.
  if (!PrimeiraPassagem(!poNCMsDaDI.IsEmpty())) return false;
  // Asked only after the whole first pass, so that one message can name all the items without a
  // relation instead of the first one found.
  if (!ItensSemRelacao()) return false;
  if (!TotaisEAjuste()) return false;
  if (!ImpostosDosItens()) return false;
  // Works on the records as the tax pass left them, hence its place after ImpostosDosItens.
  RessarceRetido();
  // A private copy, because the argument is const and the later phases move through the rows. It
  // stays empty when no declaration was given.
  data::ClientDataSet di;
  if (poNCMsDaDI.Active()) di.CopyDataFrom(poNCMsDaDI);
  SegundaPassagem(di);
  if (!TesteCustoMedio(s_, int(F(s_.cdsNota, "CONTATO")), custos_, erro_, cb_)) return false;
  if (!TotaisFinais(di)) return false;
  data::ClientDataSet &it = s_.cdsItens;
  // Leaves the shared item dataset closed, without a filter and still bound to this invoice, so
  // that its next user does not inherit a filtered view.
  AbreDaNota(ctx_, it, s_.cdsNota);
  it.SetFilter(QString());
  it.SetFiltered(false);
  it.Close();
  return true;
}

// Finds the invoice by the packet's key and reads the settings from the row found. The packet is
// copied first because it is const and its cursor has to move.
bool TConsolidacao::CarregaCabecalho(const data::ClientDataSet &poNota) {
  // Only the packet's key counts: every value comes from the database row.
  data::ClientDataSet pacote;
  pacote.CopyDataFrom(poNota);
  pacote.First();
  data::ClientDataSet &nota = s_.cdsNota;
  nota.Close();
  nota.ParamByName(QStringLiteral("Empresa")).SetAsInteger(I(pacote, "EMPRESA"));
  nota.ParamByName(QStringLiteral("Revenda")).SetAsInteger(I(pacote, "REVENDA"));
  nota.ParamByName(QStringLiteral("NumeroNota")).SetAsInteger(I(pacote, "NUMERO_NOTA_FISCAL"));
  nota.ParamByName(QStringLiteral("SerieNota")).SetAsString(S(pacote, "SERIE_NOTA_FISCAL"));
  nota.ParamByName(QStringLiteral("TipoTransacao")).SetAsString(S(pacote, "TIPO_TRANSACAO"));
  nota.ParamByName(QStringLiteral("Contador")).SetAsInteger(I(pacote, "CONTADOR"));
  nota.Open();
  // Checked before the settings are read, since CarregaConfiguracao takes its values from the open
  // invoice row.
  if (nota.IsEmpty()) return Para(QStringLiteral("Nota fiscal não encontrada. Consolidação não será executada!"));
  cfg_ = CarregaConfiguracao(ctx_, s_, p_.EstPecas_ST);
  // Held apart from the header copy: TotaisEAjuste hands it to its checks and adjustments, and
  // ImpostosDosItens passes on what it holds after them.
  descontoCabecalho_ = cfg_.Cabecalho.Valor("VALDESCONTO");
  return true;
}

bool TConsolidacao::VerificaCabecalho() {
  const TValoresCabecalho &h = cfg_.Cabecalho;
  if (h.Valor("TOT_MERCADORIA") < 0.01)
    return Para(QStringLiteral("Não informado o valor total das mercadorias.") + kQuebra +
                QStringLiteral("Consolidação não será executada!"));
  const bool pedeIPI = h.Marcado("CALCULAR_IPI");
  if (h.Valor("TOT_IPI") < 0.01 && pedeIPI)
    return Para(QStringLiteral("Solicitou cálculo do IPI mas não informou valor total do IPI."));
  if (h.Valor("TOT_IPI") >= 0.01 && !pedeIPI)
    return Para(QStringLiteral("Informou valor total do IPI mas não solicitou cálculo do IPI."));
  return true;
}

// Rebuilds the shared in-memory table from nothing. Its old fields, definitions and indexes are
// removed before CreateDataSet, so the structure of an earlier use cannot clash with this one. An
// empty invoice number leaves the table as it was.
void TConsolidacao::MontaValorPorNCM(const QString &NumeroNota) {
  if (NumeroNota.isEmpty()) return;
  data::ClientDataSet &t = s_.cdsValorPorNCM;
  t.Close();
  t.ClearFields();
  t.FieldDefs().Clear();
  using data::FieldType;
  t.FieldDefs().Add(QStringLiteral("NUMERO_ADICAO"), FieldType::Integer);
  // The width of 8 matches the cut LeItem makes in the NCM, so the key searched for is the key
  // stored.
  t.FieldDefs().Add(QStringLiteral("POSICAO_FISCAL"), FieldType::String, 8);
  for (const char *c : {"VAL_BASE_PIS_COFINS", "PCT_PIS_IMPORTA", "PCT_COFINS_IMPORTA", "PCT_BASE_PIS_COFINS",
                        "BASE_PIS_COFINS_CALC", "VAL_PIS", "VAL_COFINS"})
    t.FieldDefs().Add(QLatin1String(c), FieldType::Float);
  t.FieldDefs().Add(QStringLiteral("ITEM_ESTOQUE_MAIOR_VLR"), FieldType::Integer);
  t.FieldDefs().Add(QStringLiteral("MAIOR_VALOR"), FieldType::Float);
  for (const QString &n : t.IndexNames()) t.DeleteIndex(n);
  // The unique index allows one row per addition and NCM, so whoever adds values must look for the
  // pair before appending.
  t.AddIndex(QStringLiteral("IDX_ADICAO_NCM"), QStringLiteral("NUMERO_ADICAO;POSICAO_FISCAL"),
             data::IxPrimary | data::IxUnique);
  t.CreateDataSet();
  t.SetIndexName(QStringLiteral("IDX_ADICAO_NCM"));
}

// Adds one item to the row of its addition and NCM. Only the base accumulates: items of 200 and
// 100 with a base percentage of 40 leave 80 + 40 = 120 in VAL_BASE_PIS_COFINS.
void TConsolidacao::SomaValorPorNCM(int Adicao, int Item, double PctBase, double PctCofins, double PctPis,
                                    double Valor, const QString &NCM) {
  data::ClientDataSet &t = s_.cdsValorPorNCM;
  // Either branch leaves the row in an editable state, so the assignments below serve both a new
  // pair and a known one.
  if (t.Locate(QStringLiteral("NUMERO_ADICAO;POSICAO_FISCAL"), QVariantList{Adicao, NCM}))
    t.Edit();
  else
    t.Append();
  t.SetFieldValues(QStringLiteral("NUMERO_ADICAO"), Adicao);
  t.SetFieldValues(QStringLiteral("POSICAO_FISCAL"), NCM);
  // Percentages outside 0 to 100 are held to the limits. A full base takes the value itself, with
  // no multiplication or rounding.
  const double parte = PctBase <= 0 ? 0 : PctBase >= 100 ? Valor : ZynUtils::Arredonda(-2, Valor * PctBase / 100);
  t.SetFieldValues(QStringLiteral("VAL_BASE_PIS_COFINS"), F(t, "VAL_BASE_PIS_COFINS") + parte);
  // The rates and the base percentage are overwritten, not summed, so the row ends with those of
  // the last item of its pair.
  t.SetFieldValues(QStringLiteral("PCT_PIS_IMPORTA"), PctPis);
  t.SetFieldValues(QStringLiteral("PCT_COFINS_IMPORTA"), PctCofins);
  t.SetFieldValues(QStringLiteral("PCT_BASE_PIS_COFINS"), PctBase);
  // Remembers the item of largest value among those with a PIS rate. The comparison is strict, so
  // a tie keeps the earlier item: for values 100, 250 and 250 the second one stays.
  if (Valor > F(t, "MAIOR_VALOR") && PctPis > 0) {
    t.SetFieldValues(QStringLiteral("MAIOR_VALOR"), Valor);
    t.SetFieldValues(QStringLiteral("ITEM_ESTOQUE_MAIOR_VLR"), Item);
  }
  t.Post();
}

// Takes the rebate rate from the group of the part and works on the current item row. LeItem calls
// it last, when a replaced part code is already stored in the row, so the rate is that of the
// replacement.
void TConsolidacao::CalculaRebateItem() {
  data::ClientDataSet &it = s_.cdsItens;
  const Consulta g(s_.sdsBAux,
                   QStringLiteral(" SELECT PG.PER_REBATE  FROM PEC_ITEM_ESTOQUE PIE  INNER JOIN PEC_GRUPO PG ON "
                                  "(PIE.EMPRESA = PG.EMPRESA AND PIE.GRUPO = PG.GRUPO AND PIE.MARCA = PG.MARCA)  WHERE "
                                  "PIE.EMPRESA = :EMPRESA AND PIE.ITEM_ESTOQUE = :ITEM"),
                   {{"EMPRESA", ctx_.Contexto().Empresa()}, {"ITEM", I(it, "ITEM_ESTOQUE")}});
  // A part without a group leaves the rebate columns as they were rather than setting them to
  // zero.
  if (!g.Existe()) return;
  const Rebate r = CalculaRebate(F(it, "VAL_TOTAL_NOTA_ITEM"), g.F("PER_REBATE"));
  // An edit already open belongs to the caller: the values are then added to it and the post is
  // left to the caller. Otherwise the row is edited and posted here.
  const bool editando = it.State() == data::DataSetState::Edit || it.State() == data::DataSetState::Insert;
  if (!editando) it.Edit();
  it.SetFieldValues(QStringLiteral("VAL_REBATE"), r.Valor);
  it.SetFieldValues(QStringLiteral("VAL_BASE_REBATE"), r.Base);
  it.SetFieldValues(QStringLiteral("VAL_PER_REBATE"), r.Pct);
  if (!editando) it.Post();
}

// Finds the tax row of one item by the invoice key plus the item's order number. The result runs
// on sdsConsultaLoc1, so it should be read before another query uses that dataset.
Consulta LinhaMovimentoImpostos(const TContextoUnidade &Ctx, const TModuloConsolidacao &s, int OrdemItem) {
  const data::ClientDataSet &nota = s.cdsNota;
  return Consulta(
      s.sdsConsultaLoc1,
      QStringLiteral("select * from FAT_MOVIMENTO_IMPOSTOS where EMPRESA = :Empresa and REVENDA = :Revenda "
                     "and NUMERO_NOTA_FISCAL = :NumeroNota and SERIE_NOTA_FISCAL = :SerieNota and "
                     "TIPO_TRANSACAO = :TipoTransacao and CONTADOR = :Contador and ORDEM_ITEM = :OrdemItem"),
      {{"Empresa", Ctx.Contexto().Empresa()},
       {"Revenda", Ctx.Contexto().Revenda()},
       {"NumeroNota", I(nota, "NUMERO_NOTA_FISCAL")},
       {"SerieNota", S(nota, "SERIE_NOTA_FISCAL")},
       {"TipoTransacao", S(nota, "TIPO_TRANSACAO")},
       {"Contador", I(nota, "CONTADOR")},
       {"OrdemItem", OrdemItem}});
}

// Without a tax row the record keeps the values it already has.
void TConsolidacao::LeMovimentoImpostos(RItemLista &Item) {
  const Consulta m = LinhaMovimentoImpostos(ctx_, s_, Item.OrdemItem);
  if (!m.Existe()) return;
  // Column names and record members are paired by position, so the two arrays must keep the same
  // order and at least 19 entries. TotaisEAjuste walks the header's values with the same index.
  for (int k = 0; k < 19; ++k) {
    const char *coluna = ColunasReforma[k].Coluna;
    // The item reference value is the row's own column; the header sums it as its invoice total.
    if (qstrcmp(coluna, "VAL_VNFTOT_REF_TRIB") == 0) coluna = "VAL_VITEM_REF_TRIB";
    Item.*CamposReforma[k] = m.F(coluna);
  }
}

// Walks the items twice: the first loop only sums quantities, the second builds the records and
// stops at the first item refused.
bool TConsolidacao::PrimeiraPassagem(bool TemNCMsDaDI) {
  data::ClientDataSet &it = s_.cdsItens;
  AbreDaNota(ctx_, it, s_.cdsNota);
  it.Open();
  // The table must exist before the second loop, in which LeItem adds each item's value to it.
  if (TemNCMsDaDI) MontaValorPorNCM(S(s_.cdsNota, "NUMERO_NOTA_FISCAL"));
  for (it.First(); !it.Eof(); it.Next()) somas_.Quantidades += F(it, "QUANTIDADE");
  for (it.First(); !it.Eof(); it.Next())
    if (!LeItem(TemNCMsDaDI)) return false;
  return true;
}

// Items whose part has no relation row get no values and no cost from the second pass. Recorded
// and posted to stock they would enter it at a cost never computed, so a run that finalises the
// invoice stops; any other run goes on and says which items it left as they were.
bool TConsolidacao::ItensSemRelacao() {
  // Decides on the codes LeItemEstoque collected; an empty list means every item with a part code
  // had its relation.
  if (semRelacao_.isEmpty()) return true;
  const QString itens = semRelacao_.join(QStringLiteral(", "));
  // Only a run that records data without printing is stopped. A printing run gets the warning
  // below even when GravarDados is set.
  if (p_.GravarDados && !p_.ImprimeNota)
    return Para(QStringLiteral("O(s) item(ns) [") + itens +
                QStringLiteral("] não pode(m) ser movimentado(s), pois não possui(em) relação com item de estoque "
                               "cadastrada.") +
                kQuebra + kQuebra + QStringLiteral("Consolidação não será executada!"));
  UEnviaCallback::Aviso(cb_, QStringLiteral("O(s) item(ns) [") + itens +
                                 QStringLiteral("] não possui(em) relação com item de estoque cadastrada: seus "
                                                "valores e custo não foram calculados."));
  return true;
}

// The attributes of the item's fiscal operation (CFOP), and the rates of its anticipated ICMS.
struct TConsolidacao::TOperacaoItem {
  RInfoItem Info;
  // Both stay 0 unless the item computes anticipated ICMS and its operation has both rates; see
  // the end of LeOperacaoFiscal.
  double AliqOrigemAntecipado = 0, AliqInternaAntecipado = 0;
};

// The stock item behind the item's public code and what the current item of that code gives.
struct TConsolidacao::TDadosItem {
  int ItemEstoque = 0;
  // ItemAtual comes from looking ItemEstoque up again as a public code, so the two can differ when
  // the part found was itself replaced.
  int ItemAtual = 0, CodigoE = 0;
  // The two base percentages stay 0 when the PIS/COFINS mode is "N"; the import rates are read in
  // every mode.
  double BasePis = 0, BaseCofins = 0, PisImporta = 0, CofinsImporta = 0;
  QString NCM, Publico;
};

// The tax-code attributes of the first item pass.
struct TConsolidacao::TCodigo {
  // True for OPERACAO_FISCAL "1" alone.
  bool Tributado = false;
  QString OperacaoFiscal, Substituicao, ReduzIPI;
  double PctBaseICMS = 0, PctBaseST = 0;
};

// Turns the current item row into a record of itens_. The lookups form a chain: the stock item
// leads to the current part, its entry code to the tax code, and the tax code to the attributes
// NovoItem copies.
bool TConsolidacao::LeItem(bool TemNCMsDaDI) {
  data::ClientDataSet &it = s_.cdsItens;
  if (!ConfereItem()) return false;
  const TOperacaoItem operacao = LeOperacaoFiscal();
  TDadosItem dados;
  // Comes before the other part lookups because it settles the part code and may store a
  // replacement in the row, which the NCM totals and the rebate then read.
  if (!LeItemEstoque(dados.ItemEstoque)) return false;
  LeItemAtual(dados);
  // Kept in a variable because LeCodigoTributacao may swap it; NovoItem must record the code in
  // force after the swap.
  int codigo = CodigoTributacaoDoItem(dados.CodigoE);
  if (TemNCMsDaDI)
    SomaValorPorNCM(I(it, "NFE_NUMERO_ADICAO"), I(it, "ITEM_ESTOQUE"), dados.BasePis, dados.CofinsImporta,
                    dados.PisImporta, F(it, "VAL_TOTAL_NOTA_ITEM"), dados.NCM.trimmed().left(8));
  TCodigo cod;
  if (!LeCodigoTributacao(codigo, cod)) return false;
  // Summed only for a returned invoice and used later by the checks of the totals.
  if (p_.Nota_Devolvida) somas_.DescontoDevolucao += DescontoDoItem(it);

  RItemLista r = NovoItem(operacao, dados, cod, codigo);
  // Must run before FretePFDoItem, which uses the rates and import marks set here. In mode "N" the
  // part's base percentages stay as NovoItem set them.
  if (cfg_.ModoPisCofins != u"N") AliquotasPisCofins(r, dados);
  // An operation that computes ST by tax burden forces the mark, even when the item itself does
  // not carry it.
  r.TemICMSRetARecolher = Sim(it, "TEM_ICMSRET_ARECOLHER") || r.CalculaSTCargaTrib;
  r.SomaICMSRetTotalNota = Sim(it, "SOMA_ICMSRET_TOTALNOTA") ? QStringLiteral("S") : QStringLiteral("N");
  FretePFDoItem(r, dados);
  // The list stores a copy, so whatever the record needs must be set above; later changes to r
  // would be lost.
  AcrescentaItem(r);

  if (p_.GravarDados) CalculaRebateItem();
  return true;
}

// Stops at an item already consolidated, without quantity or value, or without CFOP; sums the
// goods and IPI the item informs into the invoice's computed totals.
bool TConsolidacao::ConfereItem() {
  data::ClientDataSet &it = s_.cdsItens;
  // "F" marks an item of an invoice already consolidated. Items marked "S" pass, so a run can be
  // repeated; AuxOutrosInformados deals with what the earlier one left.
  if (S(it, "CALCULADO") == u"F")
    return Para(QStringLiteral("Atenção! Nota já possui itens consolidados. A totalização não será efetuada."));
  QString zerados;
  // The message names what is missing: "Quantidade", "Valor", or "Quantidade e Valor" when both
  // are zero.
  if (F(it, "QUANTIDADE") == 0) zerados = QStringLiteral("Quantidade");
  if (F(it, "VAL_TOTAL_NOTA_ITEM") == 0) zerados += zerados.isEmpty() ? QStringLiteral("Valor") : QStringLiteral(" e Valor");
  if (!zerados.isEmpty()) return Para(QStringLiteral("[Erro 2435] Existem peças com %1 igual a zeros!").arg(zerados));

  // Items with another INDTOT do not enter the goods and IPI totals, though they still become
  // records of the list.
  if (I(it, "INDTOT") == 1) {
    somas_.Mercadoria += F(it, "VAL_TOTAL_NOTA_ITEM");
    // Withheld taxes reduce the goods total: an item of 1000.00 with 15.00 of IRRF and 10.00 of
    // CSLL adds 975.00. Amounts up to 0.001 are treated as none.
    for (const char *c : {"VAL_DESCONTO_IRRF", "VAL_PIS_SUBTRIBUTARIA", "VAL_COFINS_SUBST_TRIBUTARIA", "VAL_CSLL"})
      if (F(it, c) > 0.001) somas_.Mercadoria -= F(it, c);
    somas_.IPI += F(it, "VAL_IPI");
  }
  if (I(it, "CODFISCAL_OPERACAO") < 1) return Para(QStringLiteral("Item da Nota sem Código Fiscal da Operação."));
  return true;
}

// Reads the item's fiscal-operation attributes: its ICMS, deferral and ST rates, its flags and
// whether it computes anticipated ICMS.
TConsolidacao::TOperacaoItem TConsolidacao::LeOperacaoFiscal() {
  data::ClientDataSet &it = s_.cdsItens;
  const int empresa = ctx_.Contexto().Empresa();
  const int revenda = ctx_.Contexto().Revenda();
  TOperacaoItem op;
  RInfoItem &info = op.Info;
  // Goes through guardadas_, which Executa empties at the start, so items that share a CFOP can
  // share the answer within one run and never across runs.
  const Consulta o(guardadas_, s_.sdsConsultaLoc,
                   QStringLiteral("select ALIQUOTA_ICMS, ARREDONDA_ICMS, SOMA_ICMS_RETIDO, ICMS_RETIDO, "
                                  "CALCULAICMS_NAOGRAVA_NANF, CALCULAR_ICMS_ST_BRUTO, ICMS_RETIDO_SUBST, "
                                  "CALC_ICMS_DIFER_NT201305, ALIQ_DIFERIMENTO_ICMS, ANTECIPACAO, GRAVAR_ICMS_OPER_PROP, "
                                  "PCT_FECOP, CALCULA_ICMS_ANTECIPADO, CALC_BC_ICMS_CARGATRIB, CALCULA_ST_CARGATRIB "
                                  "from FAT_CODFISCAL_OPERACAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                  "CODFISCAL_OPERACAO = :CFO"),
                   {{"EMPRESA", empresa}, {"REVENDA", revenda}, {"CFO", I(it, "CODFISCAL_OPERACAO")}});
  // Three sources in order of strength. With aux-outros rate 12, operation rate 17 and item rate
  // 18, the result is 12 if informed ICMS is considered; otherwise it is 17 when the source is "T"
  // and 18 when it is not.
  if (cfg_.ConsideraICMSInformado && F(it, "ALIQ_ICMS_AUX_OUTROS") > 0)
    info.AliqICMS = F(it, "ALIQ_ICMS_AUX_OUTROS");
  else
    info.AliqICMS = cfg_.FonteAliquotaICMS == u"T" ? o.F("ALIQUOTA_ICMS") : F(it, "ALIQUOTA_ICMS");
  // Informed ICMS brings the item's own deferral rate; otherwise the operation's rate counts only
  // if its deferral flag is on.
  if (cfg_.ConsideraICMSInformado)
    info.AliqICMSDiferimento = F(it, "ALIQUOTA_DIFERENCA_ICMS");
  else
    info.AliqICMSDiferimento = o.S("CALC_ICMS_DIFER_NT201305") == u"S" ? o.F("ALIQ_DIFERIMENTO_ICMS") : 0;
  info.AliqICMSRetido = o.F("ICMS_RETIDO");
  // A positive rate on the item wins; 0 falls back to the operation's rate.
  info.PctFECOP = F(it, "ALIQ_ICMS_COMB_POBRE") > 0 ? F(it, "ALIQ_ICMS_COMB_POBRE") : o.F("PCT_FECOP");
  info.CalcBCICMSCargaTrib = o.S("CALC_BC_ICMS_CARGATRIB") == u"S";
  info.CalculaSTCargaTrib = o.S("CALCULA_ST_CARGATRIB") == u"S";
  // Either flag is enough: substitution or anticipation.
  info.ICMSRet_por_Subst = o.S("ICMS_RETIDO_SUBST") == u"S" || o.S("ANTECIPACAO") == u"S";
  info.SomaICMSRet = o.S("SOMA_ICMS_RETIDO") == u"S";
  info.CalculaICMSNaogravaNaNF = o.S("CALCULAICMS_NAOGRAVA_NANF") == u"S";
  info.CalcularICMSSTBruto = o.S("CALCULAR_ICMS_ST_BRUTO") == u"S";
  info.GravarICMSOperProp = o.S("GRAVAR_ICMS_OPER_PROP") == u"S";
  info.ArredICMS = o.S("ARREDONDA_ICMS") == u"S" ? QStringLiteral("S") : QStringLiteral("N");
  // Raised by one item and not lowered by the next, because the header totals ask whether at least
  // one item has it.
  if (info.GravarICMSOperProp) icmsOperProp_ = true;
  // A value on the item decides, even an "N" against the operation's "S"; the operation is asked
  // only when the item's column is null.
  const bool antecipado = it.FieldByName(QStringLiteral("CALCULA_ICMS_ANTECIPADO")).IsNull()
                              ? o.S("CALCULA_ICMS_ANTECIPADO") == u"S"
                              : Sim(it, "CALCULA_ICMS_ANTECIPADO");
  info.Calcula_icms_antecipado = antecipado ? QStringLiteral("S") : QStringLiteral("N");
  // With one of the two rates missing, both stay 0 in the record while the anticipated flag
  // remains "S".
  if (antecipado && o.F("ALIQUOTA_ICMS") > 0 && o.F("ICMS_RETIDO") > 0) {
    op.AliqOrigemAntecipado = o.F("ALIQUOTA_ICMS");
    op.AliqInternaAntecipado = o.F("ICMS_RETIDO");
  }
  return op;
}

// Finds the stock item behind the item's public code and stops when a purchase or inventory
// block forbids its entry; a replaced code is stored in the item at once.
bool TConsolidacao::LeItemEstoque(int &ItemEstoque) {
  data::ClientDataSet &it = s_.cdsItens;
  const int empresa = ctx_.Contexto().Empresa();
  const int revenda = ctx_.Contexto().Revenda();
  // The item's code is searched as a public code, and the relation gives the part that now stands
  // behind it.
  const Consulta r(s_.sdsConsultaLoc,
                   QStringLiteral("select PIR.ITEM_ESTOQUE, PIR.ITEM_PUBLICO, PIE.ITEM_ESTOQUE_PUB, "
                                  "PIE.BLOQUEAR_COMPRA from PEC_ITEM_RELACAO PIR, PEC_ITEM_ESTOQUE PIE where "
                                  "PIR.EMPRESA = :EMPRESA and PIR.ITEM_PUBLICO = :ITEM and PIE.EMPRESA = :EMPRESA "
                                  "and PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE"),
                   {{"EMPRESA", empresa}, {"ITEM", I(it, "ITEM_ESTOQUE")}});
  ItemEstoque = r.I("ITEM_ESTOQUE");
  // Noted rather than refused here, so that ItensSemRelacao can list the codes together. An item
  // with code 0 is not noted.
  if (!r.Existe() && I(it, "ITEM_ESTOQUE") != 0) semRelacao_ << QString::number(I(it, "ITEM_ESTOQUE"));
  const QString publico = r.S("ITEM_ESTOQUE_PUB");
  if (r.S("BLOQUEAR_COMPRA") == u"S")
    return Para(QStringLiteral("O item [") + publico +
                QStringLiteral("] não pode ser movimentado, pois encontra-se em processo de Bloqueio para Entrada. ") +
                kQuebra + kQuebra +
                QStringLiteral("Conforme marcação do parâmetro em: [Peças - Cadastros - Itens - Aba Manutenção] o "
                               "campo [Bloqueado para Entrada]"));
  if (cfg_.BloqueiaInventario) {
    // An inventory blocks the part while its situation is neither "X" nor "F", and also at "F"
    // when a quantity adjustment remains.
    const Consulta inv(s_.sdsConsultaLoc1,
                       QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_INVENTARIO where EMPRESA = :EMPRESA and "
                                      "REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and SITUACAO not in ('X', 'F') "
                                      "union select ITEM_ESTOQUE from PEC_ITEM_INVENTARIO where EMPRESA = :EMPRESA "
                                      "and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and SITUACAO = 'F' and "
                                      "QTDE_AJUSTE <> 0"),
                       {{"EMPRESA", empresa}, {"REVENDA", revenda}, {"ITEM", ItemEstoque}});
    if (inv.Existe())
      return Para(QStringLiteral("O item [") + publico +
                  QStringLiteral("] não pode ser movimentado, pois encontra-se em processo de inventário no "
                                 "momento. ") +
                  kQuebra + kQuebra +
                  QStringLiteral("Conforme marcação do parâmetro em: [Peças - Parâmetros - Aba Peças] o campo "
                                 "[Bloquear a utilização de itens que estão com processo de inventário em "
                                 "andamento.]"));
  }
  // With public code 500 related to part 720, the item row becomes 720. Without a relation both
  // sides read 0, so they are equal and the item keeps the code it came with.
  if (ItemEstoque != r.I("ITEM_PUBLICO")) {
    // Stored at once: the replacement stays even when a later item stops the run.
    it.Edit();
    it.SetFieldValues(QStringLiteral("ITEM_ESTOQUE"), ItemEstoque);
    it.Post();
  }
  return true;
}

// Reads the current item of the stock item: its code, entry tax code, PIS/COFINS base
// percentages and import rates, NCM and public code.
void TConsolidacao::LeItemAtual(TDadosItem &d) {
  // Starts from the part LeItemEstoque found, not from the item row, and follows the relation one
  // step further. Without a row the codes and rates read as 0 and the texts as empty.
  const Consulta a(s_.sdsConsultaLoc,
                   QStringLiteral("select IE.ITEM_ESTOQUE, IE.CODIGO_TRIBUTACAO_E, IE.BASE_PIS, IE.BASE_COFINS, "
                                  "IE.PCT_PIS_IMPORTA, IE.PCT_COFINS_IMPORTA, IE.POSICAO_FISCAL, IE.ITEM_ESTOQUE_PUB "
                                  "from PEC_ITEM_RELACAO TBR, PEC_ITEM_ESTOQUE IE where TBR.EMPRESA = :EMPRESA and "
                                  "TBR.ITEM_PUBLICO = :ITEM and TBR.EMPRESA = IE.EMPRESA and TBR.ITEM_ESTOQUE = "
                                  "IE.ITEM_ESTOQUE"),
                   {{"EMPRESA", ctx_.Contexto().Empresa()}, {"ITEM", d.ItemEstoque}});
  d.ItemAtual = a.I("ITEM_ESTOQUE");
  d.CodigoE = a.I("CODIGO_TRIBUTACAO_E");
  // The import rates below are read outside this test because the totals by NCM need them in mode
  // "N" as well.
  if (cfg_.ModoPisCofins != u"N") {
    d.BasePis = a.F("BASE_PIS");
    d.BaseCofins = a.F("BASE_COFINS");
  }
  d.PisImporta = a.F("PCT_PIS_IMPORTA");
  d.CofinsImporta = a.F("PCT_COFINS_IMPORTA");
  d.NCM = a.S("POSICAO_FISCAL");
  d.Publico = a.S("ITEM_ESTOQUE_PUB");
}

// The item's own tax code, or the one the part's entry code gives for the transaction type.
int TConsolidacao::CodigoTributacaoDoItem(int CodigoE) {
  data::ClientDataSet &it = s_.cdsItens;
  // The test is for null, not for 0: a 0 stored in the item is taken as its code, and
  // LeCodigoTributacao then stops the run if no such code exists.
  return it.FieldByName(QStringLiteral("CODTRIBUTACAO_ITEM")).IsNull()
             ? TdmGeralFiscalServer(ctx_).RetornaCodTributacao(ctx_.Contexto().Empresa(), ctx_.Contexto().Revenda(),
                                                               S(s_.cdsNota, "TIPO_TRANSACAO"), CodigoE, 0, QString(),
                                                               0)
             : I(it, "CODTRIBUTACAO_ITEM");
}

// Takes the attributes of a tax-code row: taxed or not, base percentages, substitution, IPI
// reduction; the reduced-base split only from the item's own code.
void TConsolidacao::AtributosDoCodigo(const Consulta &t, bool ComDivisao, TCodigo &Cod) {
  data::ClientDataSet &it = s_.cdsItens;
  Cod.OperacaoFiscal = t.S("OPERACAO_FISCAL");
  Cod.Tributado = Cod.OperacaoFiscal == u"1";
  // This changes the run's settings, not just the item: the split of the last taxed item stays in
  // cfg_, and ContextoDaPassagem reads it when the pass is over.
  if (ComDivisao && Cod.Tributado) cfg_.DivisaoReduzida = t.S("BCRED_ISEN_OUT");
  // For a code that is not taxed, unless the rate source is "T", the ICMS base comes from the
  // reduction informed in the XML: a reduction of 30 leaves a base of 70, and no reduction leaves
  // 100.
  if (cfg_.FonteAliquotaICMS == u"T" || Cod.Tributado) {
    Cod.PctBaseICMS = t.F("BASE_ICM");
    Cod.PctBaseST = t.F("PCT_BASE_ICMS_RETIDO");
  } else {
    Cod.PctBaseICMS = 100 - F(it, "PCT_BASE_REDUZIDA_XML");
    Cod.PctBaseST = F(it, "PCT_BASE_REDUZIDA_ST_XML");
  }
  Cod.Substituicao = t.S("SUBSTITUICAO");
  Cod.ReduzIPI = t.S("REDUZ_IPI_COM_BASEICMSTST");
}

// Reads the tax code's attributes, stopping when the code does not exist; an invoice of reduced
// base swaps a code without substitution for the dealership's reduced-base code.
bool TConsolidacao::LeCodigoTributacao(int &Codigo, TCodigo &Cod) {
  const int empresa = ctx_.Contexto().Empresa();
  {
    const Consulta t(guardadas_, s_.sdsConsultaLoc,
                     QStringLiteral("select OPERACAO_FISCAL, BCRED_ISEN_OUT, BASE_ICM,        SUBSTITUICAO, "
                                    "PCT_BASE_ICMS_RETIDO, REDUZ_IPI_COM_BASEICMSTST  from GER_CODIGO_TRIBUTACAO where "
                                    "EMPRESA = :EMPRESA and   CODIGO_TRIBUTACAO = :CODIGO order by CODIGO_TRIBUTACAO"),
                     {{"EMPRESA", empresa}, {"CODIGO", Codigo}});
    // Stops the run because the base percentages and the substitution mark of the record come from
    // this row.
    if (!t.Existe()) return Para(QStringLiteral("Erro Código Tributação!"));
    AtributosDoCodigo(t, true, Cod);
  }
  // Without a reduced-base code of the dealership the item keeps its own code rather than none.
  if (cfg_.BaseReduzidaNota == u"S" && Cod.Substituicao == u"N" && cfg_.CodReduzido != 0) {
    // Changes the caller's variable, so the record is stored with the reduced-base code. The swap
    // needs an explicit "N" in the substitution column; an empty one keeps the item's code.
    Codigo = cfg_.CodReduzido;
    const Consulta t(guardadas_, s_.sdsConsultaLoc,
                     QStringLiteral("select OPERACAO_FISCAL, BASE_ICM, REDUZ_IPI_COM_BASEICMSTST,        SUBSTITUICAO, "
                                    "PCT_BASE_ICMS_RETIDO  from GER_CODIGO_TRIBUTACAO where EMPRESA = :EMPRESA and   "
                                    "CODIGO_TRIBUTACAO = :CODIGO order by CODIGO_TRIBUTACAO"),
                     {{"EMPRESA", empresa}, {"CODIGO", Codigo}});
    // The split is left alone because this query does not read BCRED_ISEN_OUT; asking for it would
    // need the column added to the select.
    if (t.Existe()) AtributosDoCodigo(t, false, Cod);
  }
  return true;
}

// Fills the item record from the item, its fiscal operation, its part and its tax code, in the
// order the later phases rely on.
RItemLista TConsolidacao::NovoItem(const TOperacaoItem &Operacao, const TDadosItem &d, const TCodigo &cod,
                                   int Codigo) {
  data::ClientDataSet &it = s_.cdsItens;
  const RInfoItem &info = Operacao.Info;
  // Fields not assigned below keep the record's defaults until a later phase fills them.
  RItemLista r;
  r.OrdemItem = I(it, "ORDEM");
  r.CodigoItem = d.ItemEstoque;
  r.CodigoItemAtual = d.ItemAtual;
  r.AliqICMS = info.AliqICMS;
  r.AliqICMSDiferimento = info.AliqICMSDiferimento;
  r.PctICMSRet = info.AliqICMSRetido;
  r.CalcBCICMSCargaTrib = info.CalcBCICMSCargaTrib;
  r.CalculaSTCargaTrib = info.CalculaSTCargaTrib;
  r.ICMSRet_por_Subst = info.ICMSRet_por_Subst;
  r.SomaICMSRet = info.SomaICMSRet;
  r.CalculaICMSNaogravaNaNF = info.CalculaICMSNaogravaNaNF;
  r.CalcularICMSSTBruto = info.CalcularICMSSTBruto;
  r.GravarICMSOperProp = info.GravarICMSOperProp;
  r.ArredICMS = info.ArredICMS;
  r.Val_BCFCPST = F(it, "VAL_BCFCP_ST");
  r.Aliq_FCPST = F(it, "ALIQ_FCP_ST");
  r.Vlr_FCPST = F(it, "VAL_FCP_ST");
  r.ValBCFCP = F(it, "VAL_BC_FCP");
  r.AliqICMSCombPobre = info.PctFECOP;
  r.ValICMSCombPobreza = F(it, "VAL_ICMS_COMB_POBREZA");
  r.Val_BCFCPSTARECOLHER = F(it, "VAL_BCFCP_ST_ARECOLHER");
  r.Vlr_FCPSTARECOLHER = F(it, "VAL_FCP_ST_ARECOLHER");
  r.ALIQ_FCPSTARECOLHER = F(it, "ALIQ_FCP_ST_ARECOLHER");
  r.Val_BCFCP_OUTROS = F(it, "VAL_BC_FCP_OUTROS");
  r.Val_FCP_OUTROS = F(it, "VAL_FCP_OUTROS");
  r.Calcula_icms_antecipado = info.Calcula_icms_antecipado;
  r.Base_icms_antecipado = F(it, "BASE_ICMS_ANTECIPADO");
  r.Aliq_icms_antecipado_nf_origem = Operacao.AliqOrigemAntecipado;
  r.Aliq_icms_antecipado_interna = Operacao.AliqInternaAntecipado;
  r.Val_icms_antecipado = F(it, "VAL_ICMS_ANTECIPADO");
  r.Imposto_importacao = F(it, "IMPOSTO_IMPORTACAO");
  r.Val_peso_liquido = F(it, "VAL_PESO_LIQUIDO");
  r.Val_txsiscomex = F(it, "VAL_TXSISCOMEX");
  r.Val_desp_aduaneira = F(it, "VAL_DESP_ADUANEIRA");
  r.Val_afrmm = F(it, "VAL_AFRMM");
  r.Val_majoracao_cofins = F(it, "VAL_MAJORACAO_COFINS");
  r.Val_Credito_ICMS_Simples_Nac = F(it, "VAL_CREDITO_ICMS_SIMPLES_NAC");
  // A percentage, unlike Vlr_Base_ICMS below, which is the amount informed in the item.
  r.BaseICMS = cod.PctBaseICMS;
  r.BasePIS = d.BasePis;
  r.BaseCOFINS = d.BaseCofins;
  r.Tributado = cod.Tributado;
  r.OperFiscal = cod.OperacaoFiscal.toInt();
  r.CodTributacao = Codigo;
  r.Substituicao = cod.Substituicao == u"S";
  r.PctDesc = F(it, "PER_DESCONTO");
  r.Vlr_IPI = F(it, "VAL_IPI");
  r.Qtde = F(it, "QUANTIDADE");
  r.Vlr_Total = F(it, "VAL_TOTAL_NOTA_ITEM");
  // The same value goes into two fields: one is the working value, the other remembers what the
  // invoice brought. ImpostosDosItens later asks the second whether the item came with an ST base.
  r.Vlr_Base_ICMS_RT = r.Vlr_Base_ICMS_RT_IMPORTADO_NFE = F(it, "VAL_BASE_ICM_RETIDO");
  r.Vlr_ICMS_RT = r.Vlr_ICMS_RT_IMPORTADO_NFE = F(it, "VAL_ICMS_RETIDO");
  r.Aliq_ICMS_RT = F(it, "ALIQ_ICMS_RETIDO");
  r.Vlr_Base_ICMS = F(it, "BASE_ICMS");
  r.Vlr_ICMS = F(it, "VAL_ICMS");
  r.Vlr_ICMSDiferido = F(it, "VAL_ICMS_DIFERIDO");
  r.Vlr_ICMS_Desonerado = F(it, "VAL_ICMS_COMO_DESCONTO");
  // Decides about informed values, so it must come after the ICMS and ST amounts above have been
  // copied into the record.
  MantemValoresInformados(r, cfg_.ConsideraICMSInformado, p_.PAjustarDiferencas, p_.Nota_Devolvida);
  // Both conditions are needed: in mode "N" without presumed profit the informed bases are still
  // copied. The XML-only mode clears LucroPresumido and so keeps them too.
  const bool semPisCofins = cfg_.ModoPisCofins == u"N" && cfg_.LucroPresumido;
  r.Vlr_Base_PIS = semPisCofins ? 0 : F(it, "BASE_PIS");
  r.Vlr_Base_COFINS = semPisCofins ? 0 : F(it, "BASE_COFINS");
  // PIS and COFINS amounts are taken as informed only in the XML-only mode or for a return; in
  // other runs they start at the record's default.
  if (cfg_.SomenteValoresXML || cfg_.Subtipo == u"D") {
    r.Vlr_PIS = F(it, "VAL_PIS");
    r.Vlr_COFINS = F(it, "VAL_COFINS");
  }
  r.ValICMSDiferidoFSEE = F(it, "VAL_ICMS_DIFERIDO_FSEE");
  r.ValDiferICMSReduzFSEE = F(it, "DIFER_ICMS_REDUZ_FSEE");
  r.PosicaoFiscal = d.NCM;
  r.PctBaseICMSRetido = cod.PctBaseST;
  r.ReduzIPICom_BaseICMSTST = cod.ReduzIPI;
  // The margin given for the whole run serves only items without a positive margin of their own.
  r.PctMargemLucroItem = F(it, "PCT_MARGEM_LUCRO_ITEM") > 0 ? F(it, "PCT_MARGEM_LUCRO_ITEM") : p_.Margem_Lucro;
  LeMovimentoImpostos(r);
  // When the run brings its own freight values to share out, the item's stored shares are not
  // read, so they cannot mix with the new ones.
  if (!p_.UsarEsteVlrFreteRateio) {
    r.Vlr_Frete = F(it, "VAL_FRETE");
    r.Vlr_Seguro = F(it, "VAL_SEGURO");
    r.Vlr_Encargos = F(it, "VAL_ENCARGOS_FINANCEIROS");
    r.Vlr_Embalagem = F(it, "VAL_EMBALAGEM");
  }
  r.Vlr_Desc = DescontoDoItem(it);
  r.CodigoPublico = d.Publico;
  // Kept at the end because it reads AliqICMS and CalculaICMSNaogravaNaNF, set above, and may
  // still change the rate.
  AuxOutrosInformados(r);
  return r;
}

// The tax pass adds to the item's aux-outros the ICMS it moves there (that of an item whose ICMS
// stays off the invoice, a substitution item's own ICMS and its freight and insurance shares), and
// the run writes the sums over them, the item's own rate cleared. Started from those sums, a
// second run added the same ICMS again and doubled the base. Each run keeps the aux-outros it
// started from beside them (the *_INF columns) and the next one starts from these, with the rate
// the earlier run computed the moved ICMS at when the item's own is gone.
void TConsolidacao::AuxOutrosInformados(RItemLista &r) {
  data::ClientDataSet &it = s_.cdsItens;
  // Null means that no run has yet saved the informed values of this item, whereas a saved 0 is a
  // real answer.
  const bool guardados = !it.FieldByName(QStringLiteral("BASE_ICMS_AUX_OUTROS_INF")).IsNull();
  r.Base_ICMS_Aux_Outros = r.VlrBase_ICMS_Aux_Outros = Guardado(it, "BASE_ICMS_AUX_OUTROS_INF", "BASE_ICMS_AUX_OUTROS");
  r.Valor_ICMS_Aux_Outros = Guardado(it, "VALOR_ICMS_AUX_OUTROS_INF", "VALOR_ICMS_AUX_OUTROS");
  r.Aliq_ICMS_Aux_Outros = Guardado(it, "ALIQ_ICMS_AUX_OUTROS_INF", "ALIQ_ICMS_AUX_OUTROS");
  if (guardados) {
    // A rate of 0 together with a stored amount that differs from the informed one shows that an
    // earlier run moved ICMS here. With informed 0, stored 180 and stored rate 18, the rate goes
    // back to 18; equal amounts leave it at 0.
    if (r.AliqICMS == 0 && F(it, "VALOR_ICMS_AUX_OUTROS") != r.Valor_ICMS_Aux_Outros)
      r.AliqICMS = F(it, "ALIQ_ICMS_AUX_OUTROS");
  } else {
    ICMSForaDaNotaDeOutraConsolidacao(r);
  }
  // Taken before the tax pass adds to the working fields, so these three still hold the starting
  // point when the item is written.
  r.Base_ICMS_Aux_Outros_Inf = r.VlrBase_ICMS_Aux_Outros;
  r.Valor_ICMS_Aux_Outros_Inf = r.Valor_ICMS_Aux_Outros;
  r.Aliq_ICMS_Aux_Outros_Inf = r.Aliq_ICMS_Aux_Outros;
}

// An item stored before its informed aux-outros were kept, whose ICMS stays off the invoice and
// which an adjusting run consolidated, holds in its aux-outros the ICMS that run moved there, its
// own rate cleared: it starts with none, and the rate back.
void TConsolidacao::ICMSForaDaNotaDeOutraConsolidacao(RItemLista &r) {
  data::ClientDataSet &it = s_.cdsItens;
  // Both marks are required: an item whose ICMS goes on the invoice, or one not yet consolidated,
  // keeps its aux-outros as informed.
  if (!r.CalculaICMSNaogravaNaNF || S(it, "CALCULADO") != u"S") return;
  // The rate has to be rescued before the next line clears the field it comes from.
  if (r.AliqICMS == 0) r.AliqICMS = r.Aliq_ICMS_Aux_Outros;
  r.Base_ICMS_Aux_Outros = r.VlrBase_ICMS_Aux_Outros = r.Valor_ICMS_Aux_Outros = r.Aliq_ICMS_Aux_Outros = 0;
}

// PIS and COFINS rates: the item's, the import rate, or the dealership's with the NCM reference.
void TConsolidacao::AliquotasPisCofins(RItemLista &r, const TDadosItem &d) {
  data::ClientDataSet &it = s_.cdsItens;
  const TValoresCabecalho &h = cfg_.Cabecalho;
  double refPis = 0, refCofins = 0, refBasePis = 0, refBaseCofins = 0;
  // The four references come back through the last arguments, found by the customer's state, the
  // transaction type, the customer, the part's entry code and its NCM.
  TdmGeralFiscalServer(ctx_).RetornaPctPisPctCofins(ctx_.Contexto().Empresa(), ctx_.Contexto().Revenda(),
                                                    h.Texto("UF_CLIENTE"), h.Texto("TIPO_TRANSACAO"),
                                                    int(h.Valor("CLIENTE")), d.CodigoE, QStringLiteral("P"), QString(),
                                                    d.NCM, refPis, refCofins, refBasePis, refBaseCofins);
  EntradaAliquota e;
  // These settings are common to both taxes and set once; the lambda below fills in the fields
  // that differ.
  e.ModoPisCofins = cfg_.ModoPisCofins;
  e.UsarBaseInformada = p_.UsarBasePisCofinsInformada;
  e.ConsideraInformado = cfg_.ConsideraPisCofinsInformado;
  e.PAjustarDiferencas = p_.PAjustarDiferencas;
  e.NotaImportada = h.Marcado("NOTA_PRODUTO_IMPORTADO");
  e.Subtipo = cfg_.Subtipo;
  // PIS and COFINS take the same rules, each with its own rates.
  auto aliquota = [&](double Item, double Importa, double Revenda, double Referencia, double BaseReferencia,
                      double BaseParte) {
    // Each call overwrites these five fields, so the COFINS call carries nothing over from the PIS
    // one. The base of the part travels as a separate argument.
    e.PctItem = Item;
    e.PctImporta = Importa;
    e.PctRevenda = Revenda;
    e.PctReferencia = Referencia;
    e.BaseReferencia = BaseReferencia;
    return AliquotaPisCofins(e, BaseParte);
  };
  const Aliquota pis = aliquota(F(it, "PCT_PIS"), d.PisImporta, cfg_.PctPisRevenda, refPis, refBasePis, d.BasePis);
  const Aliquota cofins =
      aliquota(F(it, "PCT_COFINS"), d.CofinsImporta, cfg_.PctCofinsRevenda, refCofins, refBaseCofins, d.BaseCofins);
  r.dLcPisImportado = pis.Importado;
  r.PctPISItem = pis.PctItem;
  // Replaces the part's base percentage that NovoItem had stored. FretePFDoItem still receives the
  // part's own percentage through d.
  r.BasePIS = pis.Base;
  r.dLcCofinsImportado = cofins.Importado;
  r.PctCOFINSItem = cofins.PctItem;
  r.BaseCOFINS = cofins.Base;
}

// The item's share of the goods, its part of the buyer-paid freight and of that freight's ICMS
// (in cents), and the PIS and COFINS of that freight.
void TConsolidacao::FretePFDoItem(RItemLista &r, const TDadosItem &d) {
  const TValoresCabecalho &h = cfg_.Cabecalho;
  // Pct_Item is also what ImpostosDosItens compares to find the largest item, the one that takes
  // the rounding remainders.
  r.Pct_Item = ParticipacaoItem(r.Vlr_Total, r.Vlr_Desc, h.Valor("TOT_MERCADORIA"), h.Valor("VALDESCONTO"));
  // Must precede the block below, which reads the item's share of the freight ICMS from the
  // record.
  RateiaFretePF(r, h.Valor("VAL_FRETE_PF"), h.Valor("VAL_ICMS_FRETE_PF"));

  EntradaFretePF fp;
  fp.ValorItem = r.Vlr_Total;
  fp.TotMercadoria = h.Valor("TOT_MERCADORIA");
  fp.FretePF = h.Valor("VAL_FRETE_PF");
  // Only an exact "S" turns the calculation on, so other modes reach PisCofinsFretePF as false.
  fp.CalculaPisCofins = cfg_.ModoPisCofins == u"S";
  fp.CalculaFretePF = cfg_.ModoPisCofinsFretePF == u"S";
  fp.ConsideraInformado = cfg_.ConsideraPisCofinsInformado;
  fp.RateiaTudo = h.Marcado("RATEIO_PIS_COFINS_FPF_TUDO");
  fp.ExcluiICMS = s_.bPvExcluirICMSBasePisCofins;
  fp.ICMSFretePF = r.Vlr_ICMS_FretePF;
  // Uses the part's own base percentage, d.BasePis, not the one AliquotasPisCofins may have put in
  // the record.
  const FretePFImposto pisFrete = PisCofinsFretePF(fp, r.Vlr_Base_PIS, r.dLcPisImportado, d.BasePis, r.PctPISItem);
  const FretePFImposto cofinsFrete =
      PisCofinsFretePF(fp, r.Vlr_Base_COFINS, r.dLcCofinsImportado, d.BaseCofins, r.PctCOFINSItem);
  r.Base_PIS_FPF = pisFrete.Base;
  r.VAL_PIS_FPF = pisFrete.Valor;
  r.Base_COFINS_FPF = cofinsFrete.Base;
  r.VAL_COFINS_FPF = cofinsFrete.Valor;
  // Applies to the freight the rule NovoItem applies to the goods: mode "N" with presumed profit
  // carries no PIS or COFINS base.
  if (cfg_.ModoPisCofins == u"N" && cfg_.LucroPresumido) r.Base_PIS_FPF = r.Base_COFINS_FPF = 0;
}

// Appends the record to the item list and adds it to the running totals of the first pass.
void TConsolidacao::AcrescentaItem(const RItemLista &r) {
  // The list follows the order of the item rows, and later phases address its records by position.
  itens_.push_back(r);
  OpcoesPrimeiraPassagem op;
  op.UsarEstesVlrsICMSRet = p_.UsarEstesVlrsICMSRet;
  op.UsarEstesVlrsICMSNormal = p_.UsarEstesVlrsICMSNormal;
  op.UsarEstesVlrsICMSOutros = p_.UsarEstesVlrsICMSOutros;
  op.UsarEstesVlrsICMSRetRecol = p_.UsarEstesVlrsICMSRetRecol;
  op.CreditoSimplesNacional = cfg_.Cabecalho.Valor("VAL_CREDITO_ICMS_SIMPLES_NAC") > 0;
  // Feeds the totals that ContextoDaPassagem and ImpostosDosItens read later, such as the ST sums
  // and the gross-ST mark.
  AcumulaItem(totaisItens_, op, r, F(s_.cdsItens, "VAL_IPI"));
}

// Gives the verifiers of TotaisEAjuste and ImpostosDosItens the same tolerance and the same way of
// treating a difference.
RegrasDiferenca TConsolidacao::Regras() const {
  RegrasDiferenca regras;
  regras.ToleraEntrada = cfg_.ToleraEntrada;
  regras.BloqueiaDiferenca = cfg_.BloqueiaDiferenca;
  regras.TrataDiferenca = cfg_.TrataDiferenca;
  return regras;
}

// Checks the sums of the first pass against the header, shares the header's values out among the
// items, then settles the differences that remain. Each step works on what the previous one left
// in cab, totais_, itens_ and descontoCabecalho_.
bool TConsolidacao::TotaisEAjuste() {
  TValoresCabecalho &h = cfg_.Cabecalho;
  VerificadorDiferencas v(Regras(), cb_, erro_);

  CabecalhoTotais cab;
  cab.TOT_MERCADORIA = h.Valor("TOT_MERCADORIA");
  cab.TOT_IPI = h.Valor("TOT_IPI");
  cab.TOT_QUANTIDADES = h.Valor("TOT_QUANTIDADES");
  cab.CALCULAR_IPI = h.Texto("CALCULAR_IPI");
  cab.VALDESCONTO = h.Valor("VALDESCONTO");
  cab.VAL_ICMS_COMO_DESCONTO = h.Valor("VAL_ICMS_COMO_DESCONTO");
  cab.VAL_FRETE = h.Valor("VAL_FRETE");
  cab.VAL_SEGURO = h.Valor("VAL_SEGURO");
  cab.VAL_EMBALAGEM = h.Valor("VAL_EMBALAGEM");
  cab.VAL_ENCARGOS_FINANCEIROS = h.Valor("VAL_ENCARGOS_FINANCEIROS");
  // Uses the same positions as LeMovimentoImpostos, so header and item values of one index belong
  // together. The header reads its own column even where the item reads a different one.
  for (int k = 0; k < 19; ++k) cab.Reforma[k] = h.Valor(ColunasReforma[k].Coluna);

  OpcoesTotais ot;
  ot.ImprimeNota = p_.ImprimeNota;
  ot.PAjustarDiferencas = p_.PAjustarDiferencas;
  ot.Nota_Devolvida = p_.Nota_Devolvida;
  ot.Tipo_Desconto = p_.Tipo_Desconto;
  ot.UsarEsteVlrFreteRateio = p_.UsarEsteVlrFreteRateio;
  ot.ConsideraICMSInformado = cfg_.ConsideraICMSInformado;
  ot.PctBaseFrete = cfg_.PctBaseFrete;
  ot.PctBaseSeguro = cfg_.PctBaseSeguro;
  ot.PctBaseEmbalagem = cfg_.PctBaseEmbalagem;
  ot.PctBaseEncargos = cfg_.PctBaseEncargos;
  // Must pass before the header is posted or the list changed, so a refusal here leaves both as
  // they were.
  if (!VerificaTotais(v, ot, somas_, cab, descontoCabecalho_)) return false;
  if (p_.ImprimeNota) {
    // Printing takes the items' totals as the header's, stored at once.
    data::ClientDataSet &nota = s_.cdsNota;
    nota.Edit();
    nota.SetFieldValues(QStringLiteral("TOT_IPI"), cab.TOT_IPI);
    nota.SetFieldValues(QStringLiteral("TOT_MERCADORIA"), cab.TOT_MERCADORIA);
    nota.Post();
    // The header copy does not follow the dataset. Without these two lines the tax pass would
    // still work with the totals from before printing replaced them.
    h.AlteraValor("TOT_IPI", cab.TOT_IPI);
    h.AlteraValor("TOT_MERCADORIA", cab.TOT_MERCADORIA);
  }
  // Runs over the records in memory, not over the item rows, and uses the discount as
  // VerificaTotais left it.
  totais_ = SegundaPassagemLista(ot, cab, descontoCabecalho_, itens_);
  // No result is tested here, so this comparison does not end the phase by itself.
  ComparaReforma(v, cab, totais_);

  CabecalhoDiferencas cd;
  cd.VAL_ICMS_COMO_DESCONTO = h.Valor("VAL_ICMS_COMO_DESCONTO");
  cd.VALDESCONTO = h.Valor("VALDESCONTO");
  cd.VAL_CREDITO_ICMS_SIMPLES_NAC = h.Valor("VAL_CREDITO_ICMS_SIMPLES_NAC");
  cd.CONSIDERA_ICMS_ST_XML = h.Marcado("CONSIDERA_ICMS_ST_XML");
  cd.VAL_FRETE = h.Valor("VAL_FRETE");
  cd.VAL_SEGURO = h.Valor("VAL_SEGURO");
  cd.VAL_EMBALAGEM = h.Valor("VAL_EMBALAGEM");
  cd.VAL_ENCARGOS_FINANCEIROS = h.Valor("VAL_ENCARGOS_FINANCEIROS");
  cd.VAL_FRETE_PF = h.Valor("VAL_FRETE_PF");
  cd.VAL_ICMS_FRETE_PF = h.Valor("VAL_ICMS_FRETE_PF");
  cd.RATEIO_PIS_COFINS_FPF_TUDO = h.Texto("RATEIO_PIS_COFINS_FPF_TUDO");
  OpcoesAjuste oa;
  oa.PAjustarDiferencas = p_.PAjustarDiferencas;
  oa.SomenteValoresXML = cfg_.SomenteValoresXML;
  oa.UsarEsteVlrFreteRateio = p_.UsarEsteVlrFreteRateio;
  oa.Tipo_Desconto = p_.Tipo_Desconto;
  // Its answer is the answer of the phase: false ends the run before any tax is computed.
  return AjustaDiferencasCabecalho(v, oa, cd, totais_, itens_, descontoCabecalho_);
}

// Collects what the item tax pass needs into one value. It must be called after the first pass and
// the adjustment, because it reads sums and settings those phases change.
ContextoImpostos TConsolidacao::ContextoDaPassagem() const {
  const TValoresCabecalho &h = cfg_.Cabecalho;
  ContextoImpostos c;
  // Wider than the header's flag of similar name: it is also true in the XML-only mode.
  c.ConsideraICMSSTXML = cfg_.ConsideraICMSInformado;
  c.SomaIPIBaseICMS = h.Marcado("SOMA_IPI_BASE_ICMS");
  c.CalcularIPI = h.Marcado("CALCULAR_IPI");
  c.BaseICMSRetidoBruto = h.Marcado("BASE_ICMS_RETIDO_BRUTO");
  c.BaseCalculoReduzida = cfg_.BaseReduzidaNota == u"S";
  c.NotaImportada = h.Marcado("NOTA_PRODUTO_IMPORTADO");
  c.ICMSDesoneradoDescontado = h.Marcado("ICMSDESONERADO_DESCONTADONOTA");
  c.CalcBaseICMSLeiMG = h.Marcado("CALC_BASE_ICMS_LEI_MG");
  c.FreteUsaCodTributItem = h.Marcado("FRETE_USA_CODTRBUT_ITEM");
  c.SomarICMSSTBasePisCofins = cfg_.SomarICMSSTBasePisCofins == u"S";
  c.ConsiderarPisCofinsXML = cfg_.ConsideraPisCofinsInformado;
  c.VAL_ICMS = h.Valor("VAL_ICMS");
  c.VAL_ICMS_RETIDO = h.Valor("VAL_ICMS_RETIDO");
  c.VAL_BASE_ICM_RETIDO = h.Valor("VAL_BASE_ICM_RETIDO");
  c.BASE_ICMSRET_ARECOLHER = h.Valor("BASE_ICMSRET_ARECOLHER");
  c.VALOR_ICMSRET_ARECOLHER = h.Valor("VALOR_ICMSRET_ARECOLHER");
  c.IMPOSTO_IMPORTACAO = h.Valor("IMPOSTO_IMPORTACAO");
  c.TOT_MERCADORIA = h.Valor("TOT_MERCADORIA");
  c.VAL_DESP_ADUANEIRA = h.Valor("VAL_DESP_ADUANEIRA");
  c.VAL_PESO_LIQUIDO = h.Valor("VAL_PESO_LIQUIDO");
  c.VAL_MAJORACAO_COFINS = h.Valor("VAL_MAJORACAO_COFINS");
  c.CFOP_ICMS_FRETE = int(h.Valor("CFOP_ICMS_FRETE"));
  c.Subtipo = cfg_.Subtipo;
  c.ModoPisCofins = cfg_.ModoPisCofins;
  // Reads the split after the first pass, which may have replaced the dealership's value with that
  // of a taxed item.
  c.DivisaoOutros = cfg_.DivisaoReduzida == u"O";
  c.SomenteValoresXML = cfg_.SomenteValoresXML;
  c.ImportaST = cfg_.RecalculaMVA;
  c.MarcaRENA = ctx_.Contexto().Marca() == u"RENA";
  c.TributaIPIPecas = ctx_.Contexto().Tributa_IPI_Pecas();
  c.NaoTiraICMSFretePF = cfg_.ICMSRetFretePFNaoTira;
  c.IPIBasePis = cfg_.IPIBasePis;
  // Taken from the module's switches rather than from the transaction type, because
  // CarregaConfiguracao turns them off for the XML-only mode.
  c.ExcluirICMSBasePisCofins = s_.bPvExcluirICMSBasePisCofins;
  c.ExcluirICMSDiferBasePisCofins = s_.bPvEclICMSDiferBasePisCofins;
  c.ExcluirFCPBasePisCofins = s_.bPvExcluirFCPBasePisCofins;
  // The order freight, insurance, charges, packaging is the same in the three arrays and is relied
  // on by position: ImpostosDosItens replaces index 0 as the freight.
  const int codigos[4] = {cfg_.CodFrete, cfg_.CodSeguro, cfg_.CodEncargos, cfg_.CodEmbalagem};
  const double pcts[4] = {cfg_.PctBaseFrete, cfg_.PctBaseSeguro, cfg_.PctBaseEncargos, cfg_.PctBaseEmbalagem};
  const double aliquotas[4] = {h.Valor("ALIQ_ICMS_FRETE"), h.Valor("ALIQ_ICMS_SEGURO"),
                               h.Valor("ALIQ_ICMS_ENC_FINANCEIRO"), h.Valor("ALIQ_ICMS_EMBALAGEM")};
  for (int k = 0; k < 4; ++k) {
    c.CodFSEE[k] = codigos[k];
    c.PctBaseFSEE[k] = pcts[k];
    c.AliqFSEE[k] = aliquotas[k];
  }
  // Sums of the whole list, known only once the first pass has gone through the last item.
  c.SomaItensST = totaisItens_.ItensST;
  c.SomaItensSTARecolher = totaisItens_.ItensSTARecolher;
  c.UsarEstesVlrsICMSOutros = p_.UsarEstesVlrsICMSOutros;
  c.EstPecas_ST = p_.EstPecas_ST;
  c.Nota_Devolvida = p_.Nota_Devolvida;
  c.PAjustarDiferencas = p_.PAjustarDiferencas;
  c.UsarEstesVlrsICMSRet = p_.UsarEstesVlrsICMSRet;
  c.UsarEstesVlrsICMSRetRecol = p_.UsarEstesVlrsICMSRetRecol;
  c.Soma_FretePF_ICMRet = p_.Soma_FretePF_ICMRet;
  c.UsarBasePisCofinsInformada = p_.UsarBasePisCofinsInformada;
  return c;
}

// Supplies the lookups as callable members, so the tax pass can ask for data without knowing the
// datasets.
ConsultasImpostos TConsolidacao::ConsultasDaPassagem() {
  const TValoresCabecalho &h = cfg_.Cabecalho;
  ConsultasImpostos q = ConsultasDoModulo(ctx_, s_, p_.EstPecas_ST, int(h.Valor("CLIENTE")), h.Texto("TIPO_TRANSACAO"),
                                          h.Texto("UF_CLIENTE"));
  // Captures this object, so the returned set must not be used after the consolidation object is
  // gone.
  q.ItemTributaIPI = [this](int Item) {
    return TdmGeralFiscalServer(ctx_).ItemTributaIPI(ctx_.Contexto().Empresa(), Item);
  };
  return q;
}

// Computes the items' taxes, checks retained ICMS and freight against the header, then derives the
// header totals. The header is posted only after both checks have passed.
bool TConsolidacao::ImpostosDosItens() {
  // An invoice without items has nothing to compute, and the code below indexes the list, which
  // must not be empty.
  if (itens_.empty()) return true;
  const TValoresCabecalho &h = cfg_.Cabecalho;
  const ContextoImpostos ci = ContextoDaPassagem();
  const ConsultasImpostos q = ConsultasDaPassagem();
  impostos_ = PassagemImpostos(ci, q, itens_);

  // A fresh verifier with the same rules as in TotaisEAjuste, shared by the two checks of this
  // phase.
  VerificadorDiferencas v(Regras(), cb_, erro_);
  ContextoConferenciaST cs;
  cs.PAjustarDiferencas = p_.PAjustarDiferencas;
  cs.SomenteValoresXML = cfg_.SomenteValoresXML;
  cs.ConsideraICMSSTXML = ci.ConsideraICMSSTXML;
  cs.UsarEstesVlrsICMSRet = p_.UsarEstesVlrsICMSRet;
  cs.UsarEstesVlrsICMSRetRecol = p_.UsarEstesVlrsICMSRetRecol;
  cs.ImportaST = ci.ImportaST;
  cs.VAL_BASE_ICM_RETIDO = h.Valor("VAL_BASE_ICM_RETIDO");
  cs.VAL_ICMS_RETIDO = h.Valor("VAL_ICMS_RETIDO");
  cs.FreteUsaCodTributItem = ci.FreteUsaCodTributItem;
  cs.BaseCalculoReduzida = ci.BaseCalculoReduzida;
  cs.VAL_FRETE = h.Valor("VAL_FRETE");
  cs.VAL_SEGURO = h.Valor("VAL_SEGURO");
  cs.VAL_EMBALAGEM = h.Valor("VAL_EMBALAGEM");
  for (int k = 0; k < 4; ++k) {
    cs.CodFSEE[k] = ci.CodFSEE[k];
    cs.AliqFSEE[k] = ci.AliqFSEE[k];
  }
  // When freight follows the items' tax codes, the configured freight code and the header's rate
  // stay in index 0.
  if (!ci.FreteUsaCodTributItem) {
    // The header's freight CFOP is the freight's code, as in the item tax pass.
    cs.CodFSEE[0] = ci.CFOP_ICMS_FRETE;
    // The rate is looked up for that CFOP and replaces the header's ALIQ_ICMS_FRETE, so that code
    // and rate match.
    cs.AliqFSEE[0] = q.AliquotaICMS(ci.CFOP_ICMS_FRETE);
  }
  cs.MaiorItem = IndiceMaiorItem(itens_, &RItemLista::Pct_Item);
  // For example, 12.00 of freight, 3.00 of insurance and nothing else give 15.00. The variable is
  // not const because the check below may replace it, and the header totals must receive the
  // replaced value.
  double somaComponentes = h.Valor("VAL_ICMS_FRETE") + h.Valor("VAL_ICMS_SEGURO") +
                           h.Valor("VAL_ICMS_ENC_FINANCEIRO") + h.Valor("VAL_ICMS_EMBALAGEM");
  if (!ConfereRetidoEFrete(v, cs, q, itens_, impostos_, somaComponentes)) return false;

  // Read only after the check above, which sets ItemAtual; taken earlier it could point to a
  // different item.
  const RItemLista &ultimo = itens_[impostos_.ItemAtual];
  ContextoTotaisCabecalho ct;
  ct.SomenteValoresXML = cfg_.SomenteValoresXML;
  ct.ImprimeNota = p_.ImprimeNota;
  ct.PAjustarDiferencas = p_.PAjustarDiferencas;
  ct.UsarEstesVlrsICMSNormal = p_.UsarEstesVlrsICMSNormal;
  ct.UsarEstesVlrsICMSOutros = p_.UsarEstesVlrsICMSOutros;
  ct.NotaImportada = ci.NotaImportada;
  ct.SomaIPIBaseICMS = ci.SomaIPIBaseICMS;
  ct.FreteUsaCodTributItem = ci.FreteUsaCodTributItem;
  ct.ICMSOperacaoPropria = icmsOperProp_;
  ct.ICMSSTBruto = totaisItens_.ICMSSTBruto;
  // Comes from the header copy, so in a printing run it is the total taken from the items.
  ct.TOT_IPI = h.Valor("TOT_IPI");
  ct.ICMSInformado = cfg_.ICMSInformado;
  ct.BaseICMSInformada = cfg_.BaseICMSInformada;
  ct.SomaICMSComponentes = somaComponentes;
  ct.VAL_FRETE = h.Valor("VAL_FRETE");
  ct.VAL_SEGURO = h.Valor("VAL_SEGURO");
  ct.VAL_EMBALAGEM = h.Valor("VAL_EMBALAGEM");
  ct.VAL_ENCARGOS_FINANCEIROS = h.Valor("VAL_ENCARGOS_FINANCEIROS");
  ct.DescontoCabecalho = descontoCabecalho_;
  // These two are read from the dataset as it stands now, while the other header amounts come from
  // the copy made at the start.
  ct.VAL_BASE_ICMS = F(s_.cdsNota, "VAL_BASE_ICMS");
  ct.VAL_ICMS = F(s_.cdsNota, "VAL_ICMS");
  ct.DIFERENCA_ICMS_REDUZIDO = h.Valor("DIFERENCA_ICMS_REDUZIDO");
  ct.BASE_ICMS_AUX_OUTROS = h.Valor("BASE_ICMS_AUX_OUTROS");
  ct.VALOR_ICMS_AUX_OUTROS = h.Valor("VALOR_ICMS_AUX_OUTROS");
  ct.VAL_ICM_FRETE_SEGURO = h.Valor("VAL_ICM_FRETE_SEGURO");
  ct.BASE_ICMS_FSEE = h.Valor("BASE_ICMS_FSEE");
  ct.VAL_OUTROS_FSEE = h.Valor("VAL_OUTROS_FSEE");
  ct.VAL_ISENTO_FSEE = h.Valor("VAL_ISENTO_FSEE");
  ct.DIFER_ICMS_REDUZ_FSEE = h.Valor("DIFER_ICMS_REDUZ_FSEE");
  ct.VAL_ICMS_DIFERIDO_FSEE = h.Valor("VAL_ICMS_DIFERIDO_FSEE");
  ct.UltimoTemICMSRetARecolher = ultimo.TemICMSRetARecolher;
  // Asks for the base the invoice brought, not the working base, which the tax pass may have
  // changed.
  ct.UltimoTemSTXML = ultimo.Vlr_Base_ICMS_RT_IMPORTADO_NFE > 0;
  ct.UltimoAntecipado = ultimo.Calcula_icms_antecipado == u"S";
  ct.ImportaST = ci.ImportaST;
  QVariantHash campos;
  // The columns are gathered in memory first, so a check that stops here leaves the header row
  // unwritten.
  if (!TotaisCabecalho(v, ct, itens_, impostos_, campos)) return false;
  GravaCabecalho(campos);
  return true;
}

// Writes the columns in a single edit and post. A hash has no fixed order, so no column may depend
// on another being set before it. The header copy in cfg_ is not updated, and later readers of it
// still see the earlier values.
void TConsolidacao::GravaCabecalho(const QVariantHash &Campos) {
  data::ClientDataSet &nota = s_.cdsNota;
  nota.Edit();
  for (auto c = Campos.cbegin(); c != Campos.cend(); ++c) nota.SetFieldValues(c.key(), c.value());
  nota.Post();
}

void TConsolidacao::RessarceRetido() {
  // Cleared before the options are tested, so that a run without the refund does not keep totals
  // from another one.
  ressarcimento_ = {};
  // Both options are required; with one of them off, the item rows are not even opened.
  if (!p_.UsarEstesVlrsICMSRet || !p_.CalculaICMSRetARessarcir) return;
  const TValoresCabecalho &h = cfg_.Cabecalho;
  ContextoRessarcimento c;
  // The header copy still holds the retained ICMS as informed, although GravaCabecalho may have
  // written new totals to the row.
  c.VAL_ICMS_RETIDO = h.Valor("VAL_ICMS_RETIDO");
  c.VAL_BASE_ICM_RETIDO = h.Valor("VAL_BASE_ICM_RETIDO");
  c.BaseICMSRetidoBruto = h.Marcado("BASE_ICMS_RETIDO_BRUTO");
  c.RegimeEspecialST = h.Marcado("REGIME_ESPECIAL_ST");
  c.NaoTiraICMSFretePF = cfg_.ICMSRetFretePFNaoTira;
  c.Soma_FretePF_ICMRet = p_.Soma_FretePF_ICMRet;
  data::ClientDataSet &it = s_.cdsItens;
  AbreDaNota(ctx_, it, s_.cdsNota);
  it.Open();
  for (it.First(); !it.Eof(); it.Next()) {
    // Rows are matched to records by order number and part code. A row without a record is skipped
    // and keeps its refund and ST columns.
    const RItemLista *item = BuscaItem(itens_, I(it, "ORDEM"), I(it, "ITEM_ESTOQUE"));
    if (!item) continue;
    LinhaRessarcimento l;
    // Only these three values go in from the row; the ST base, amount and rate written below are
    // filled in by RessarceItem.
    l.BASE_ICMSRET_ARESSARCIR = F(it, "BASE_ICMSRET_ARESSARCIR");
    l.VALOR_ICMSRET_ARESSARCIR = F(it, "VALOR_ICMSRET_ARESSARCIR");
    l.DESCONTO_ICMS_RETIDO = F(it, "DESCONTO_ICMS_RETIDO");
    // The record is passed as const, so the results land in the line and in the running total, and
    // the item list stays as the tax pass left it.
    RessarceItem(c, *item, l, ressarcimento_);
    // Posted row by row, so the second pass, which runs next, finds the new values already stored.
    it.Edit();
    it.SetFieldValues(QStringLiteral("BASE_ICMSRET_ARESSARCIR"), l.BASE_ICMSRET_ARESSARCIR);
    it.SetFieldValues(QStringLiteral("VALOR_ICMSRET_ARESSARCIR"), l.VALOR_ICMSRET_ARESSARCIR);
    it.SetFieldValues(QStringLiteral("VAL_BASE_ICM_RETIDO"), l.VAL_BASE_ICM_RETIDO);
    it.SetFieldValues(QStringLiteral("VAL_ICMS_RETIDO"), l.VAL_ICMS_RETIDO);
    it.SetFieldValues(QStringLiteral("ALIQ_ICMS_RETIDO"), l.ALIQ_ICMS_RETIDO);
    it.SetFieldValues(QStringLiteral("DESCONTO_ICMS_RETIDO"), l.DESCONTO_ICMS_RETIDO);
    it.Post();
  }
}

}  // namespace consolidacao

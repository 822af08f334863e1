/*
 * Gathers, before an item is read, what a consolidation run must know: tolerances, tax modes,
 * freight-group tax codes, XML-import choices and a copy of the header's columns.
 * CarregaConfiguracao runs a chain of short queries whose order matters, since later answers
 * depend on earlier ones: the reduced-base code replaces the freight-group codes before their base
 * percentages are looked up, and the XML-only mode is derived late because it switches earlier
 * answers off. Most results travel in the returned TConfiguracao, but the PIS/COFINS, Zona Franca,
 * presence and final-consumer switches are written into the shared module. Header columns are
 * served by name from two hashes, filled from the lists below.
 */
#include "modules/stock/consolidation/Configuracao.h"

#include <QScopeGuard>
#include <stdexcept>
#include <string>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/stock/consolidation/Consulta.h"
#include "modules/tax/CodigosFiscais.h"
#include "platform/data/ClientDataSet.h"

namespace consolidacao {

namespace {

// The header columns the later phases read by name.
const char *const kNumerosCabecalho[] = {
    "TOT_MERCADORIA", "VAL_BASE_IPI", "TOT_IPI", "VAL_FRETE", "VAL_SEGURO", "VAL_FRETE_PF", "VAL_ICMS_FRETE_PF",
    "VAL_ENCARGOS_FINANCEIROS", "VAL_EMBALAGEM", "VAL_ISENTO", "VAL_OUTROS_ICMS", "VAL_ICMS_RETIDO",
    "VAL_BASE_ICM_RETIDO", "VAL_ICMS_FRETE", "VAL_ICMS_SEGURO", "VAL_ICMS_ENC_FINANCEIRO", "VAL_ICMS_EMBALAGEM",
    "VALDESCONTO", "VAL_ICMS_COMO_DESCONTO", "VAL_ICMS", "BASE_ICMSRET_ARECOLHER", "VALOR_ICMSRET_ARECOLHER",
    "BASE_ICMS_ANTECIPADO", "VAL_ICMS_ANTECIPADO", "BASE_PIS_FPF", "VAL_PIS_FPF", "BASE_COFINS_FPF", "VAL_COFINS_FPF",
    "ALIQ_ICMS_FRETE", "ALIQ_ICMS_SEGURO", "ALIQ_ICMS_EMBALAGEM", "ALIQ_ICMS_ENC_FINANCEIRO", "BASE_ICMS_FRETE",
    "VAL_ICMS_ISENTO_FRETE", "VAL_ICMS_OUTROS_FRETE", "BASE_ICMS_SEGURO", "VAL_ICMS_ISENTO_SEGURO",
    "VAL_ICMS_OUTROS_SEGURO", "BASE_ICMS_ENC_FINANCEIRO", "VAL_ICMS_ISENTO_ENC_FINANCEIRO",
    "VAL_ICMS_OUTROS_ENC_FINANCEIRO", "BASE_ICMS_EMBALAGEM", "VAL_ICMS_ISENTO_EMBALAGEM", "VAL_ICMS_OUTROS_EMBALAGEM",
    "DIF_ICMS_RED_FRETE", "DIF_ICMS_RED_SEGURO", "DIF_ICMS_RED_ENC_FINANCEIRO", "DIF_ICMS_RED_EMBALAGEM",
    "VAL_BASE_ICMS", "BASE_ICMS_FSEE", "VAL_ICM_FRETE_SEGURO", "BASE_ICMS_AUX_OUTROS", "TOT_QUANTIDADES",
    "VAL_CREDITO_ICMS_SIMPLES_NAC", "CLIENTE", "CONTATO", "FATOPERACAO_ORIGINAL",
    "VAL_TRIBIBSUF_REG", "VAL_TRIBIBSMUN_REG", "VAL_TRIBCBS_REG", "VAL_TRIBIBSUF_GOV", "VAL_TRIBIBSMUN_GOV",
    "VAL_TRIBCBS_GOV", "VAL_IBS", "VAL_VNFTOT_REF_TRIB", "VDIFCBS", "VDIFIBSUF", "VDIFIBSMUN", "BASE_CBSIBS",
    "VAL_IBS_MUNICIPAL", "VAL_IBS_ESTADUAL", "VAL_CBS", "VAL_IBS_ISENTO", "VAL_CBS_ISENTO", "BASE_IS", "VAL_IS",
    "VAL_DESP_ADUANEIRA", "VAL_PESO_LIQUIDO", "IMPOSTO_IMPORTACAO", "CFOP_ICMS_FRETE", "DIFERENCA_ICMS_REDUZIDO",
    "VALOR_ICMS_AUX_OUTROS", "VAL_OUTROS_FSEE", "VAL_ISENTO_FSEE", "DIFER_ICMS_REDUZ_FSEE", "VAL_ICMS_DIFERIDO_FSEE",
    "TOT_SUFRAMA", "VAL_SERVICO_COMANDER", "VAL_AFRMM", "VAL_MAJORACAO_COFINS", "VAL_BASE_PIS", "VAL_PIS",
    "VAL_BASE_COFINS", "VAL_COFINS"};
// Columns served by Texto and Marcado, held apart from the numeric ones because Le stores the two
// kinds in different hashes. A column a later phase wants as text must be listed here first;
// asking Valor for one of these names raises, just as an unlisted name does.
const char *const kTextosCabecalho[] = {
    "SOMA_ICMS_RETIDO", "SOMA_ICMRET_CUSTO", "CALCULAR_IPI", "SOMA_IPI_BASE_ICMS", "CALC_BASE_ICMS_LEI_MG",
    "BASE_ICMS_RETIDO_BRUTO", "REGIME_ESPECIAL_ST", "CONSIDERA_ICMS_ST_XML", "CONSIDERAR_PISCOFINS_XML",
    "DEDUZ_ICMS_FPF_CUSTO_PECA", "SOMA_ICMS_NORMAL_CUSTO", "FRETE_USA_CODTRBUT_ITEM", "ICMSDESONERADO_DESCONTADONOTA",
    "SOMA_ICMS_ANTECIPADO_CUSTO", "BASE_CALCULO_REDUZIDA", "ENTRADA_INDUSTRIALIZACAO", "SOMAR_ICMSST_BASE_PISCOFINS",
    "RATEIO_PIS_COFINS_FPF_TUDO", "NOTA_PRODUTO_IMPORTADO", "UF_CLIENTE", "TIPO_TRANSACAO", "SERIE_NOTA_FISCAL",
    "STATUS", "SOMA_ICMS_NORMAL", "VAL_IPI_CUSTO", "SUBST_PISCOFINS_PECA", "SOMA_PIS_COFINS", "SOMAR_II_TOTAL_NF",
    "DIFERENCIAL_ICMS", "TIPO_DIFER_ICMS_MG_SP"};

}  // namespace

// A null number was stored as 0 by Le, so a name absent from the hash does not mean an empty
// column: either the name is not in the numeric list or Le has not run yet. Raising keeps a
// mistyped name from passing as a zero amount.
double TValoresCabecalho::Valor(const char *Coluna) const {
  const auto v = numeros_.constFind(QLatin1String(Coluna));
  if (v == numeros_.cend()) throw std::logic_error(std::string("coluna de cabeçalho não lida: ") + Coluna);
  return *v;
}

// Follows the same rule as Valor. Marcado goes through here, so testing a flag on an unlisted
// column raises instead of quietly answering false.
QString TValoresCabecalho::Texto(const char *Coluna) const {
  const auto v = textos_.constFind(QLatin1String(Coluna));
  if (v == textos_.cend()) throw std::logic_error(std::string("coluna de cabeçalho não lida: ") + Coluna);
  return *v;
}

// Takes a copy, not a link: edits made to the dataset afterwards do not show here, which is why a
// phase that changes a header total and needs the new value later must also call AlteraValor.
void TValoresCabecalho::Le(const data::ClientDataSet &n) {
  numeros_.clear();
  // Both hashes are emptied first, so a second reading drops the changes made through AlteraValor
  // as well as the old invoice's values.
  textos_.clear();
  for (const char *c : kNumerosCabecalho) {
    const data::Field &f = n.FieldByName(QLatin1String(c));
    numeros_.insert(QLatin1String(c), f.IsNull() ? 0 : f.AsFloat());
  }
  for (const char *c : kTextosCabecalho) {
    const data::Field &f = n.FieldByName(QLatin1String(c));
    // Trimming lets a flag padded with blanks, such as "S  ", still equal "S" in Marcado.
    textos_.insert(QLatin1String(c), f.IsNull() ? QString() : f.AsString().trimmed());
  }
}

// The sign carries a second answer beside the percentage. A code with base 60 and substitution "S"
// gives -60 when EstPecas_ST is false and 60 when it is true; without substitution it gives 60 in
// both cases.
double BuscaPctBaseICMS(const TContextoUnidade &Ctx, const TModuloConsolidacao &s, int Codigo, bool EstPecas_ST) {
  const Consulta l(
      s.sdsConsultaLoc1,
      QStringLiteral("SELECT BASE_ICM, SUBSTITUICAO,       OPERACAO_FISCAL  FROM GER_CODIGO_TRIBUTACAO WHERE "
                     "EMPRESA = :EMPRESA   AND CODIGO_TRIBUTACAO = :CODIGO"),
      {{"EMPRESA", Ctx.Contexto().Empresa()}, {"CODIGO", Codigo}});
  // A missing code and an exempt one both come back as 0, so a caller cannot tell them apart from
  // the result.
  if (!l.Existe() || l.S("OPERACAO_FISCAL") == u"2") return 0;
  const double base = l.F("BASE_ICM");
  // Negative bases end here too, so a negative result can only come from the substitution rule
  // below.
  if (base <= 0.000001) return 0;
  return l.S("SUBSTITUICAO") == u"S" && !EstPecas_ST ? -base : base;
}

// The order of the blocks is part of the logic: each may read fields of c or module switches set
// by the ones above. Queries on sdsConsultaLoc sit in their own scopes so that one is gone before
// the next uses the same dataset, and a lookup nested in another uses sdsConsultaLoc1.
TConfiguracao CarregaConfiguracao(const TContextoUnidade &Ctx, const TModuloConsolidacao &s, bool EstPecas_ST) {
  TConfiguracao c;
  const int empresa = Ctx.Contexto().Empresa();
  const int revenda = Ctx.Contexto().Revenda();
  const data::ClientDataSet &nota = s.cdsNota;
  // Needed because several texts are used before the header copy is filled further down; it
  // applies the same null and blank rules as that copy.
  auto textoNota = [&](const char *col) {
    const data::Field &f = nota.FieldByName(QLatin1String(col));
    return f.IsNull() ? QString() : f.AsString().trimmed();
  };
  const QString tipoTransacao = textoNota("TIPO_TRANSACAO");

  c.ToleraEntrada = Consulta(s.sdsConsultaLoc,
                          QStringLiteral("select TOLERA_ENTRADA from FAT_TOLERANCIA where EMPRESA = :EMPRESA   and "
                                         "REVENDA = :REVENDA"),
                          {{"EMPRESA", empresa}, {"REVENDA", revenda}})
                        .F("TOLERA_ENTRADA");

  {
    const Consulta t(s.sdsConsultaLoc,
                  QStringLiteral("select CALCULA_PIS_COFINS, TIPO, SUBTIPO_TRANSACAO, CALCULA_RETENCAO_PIS_COFINS, "
                                 "PCT_ACRESC_CUSTO_MED, APLICA_PCT_ACRESC_CUSTOMED, ENTRADA_INDUSTRIALIZACAO, "
                                 "EXCLUIR_FCP_BASE_PIS_COFINS, EXCLUIR_ICMS_BASE_PIS_COFINS, "
                                 "EXCL_ICM_DIFER_BASE_PISCOFINS, ISENTO_CALCULA_PIS_COFINS_ZFM, CALCULA_PIS_COFINS_FPF, "
                                 "MARCAR_ITENS_CONFERE from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :TIPO"),
                  {{"TIPO", tipoTransacao}});
    c.ModoPisCofins = t.S("CALCULA_PIS_COFINS");
    // Only the first character is kept, so the later comparisons with one-letter values such as
    // "D" hold even when the column is longer.
    c.Tipo = t.S("TIPO").left(1);
    c.Subtipo = t.S("SUBTIPO_TRANSACAO").left(1);
    c.RetencaoPisCofins = t.S("CALCULA_RETENCAO_PIS_COFINS") == u"S";
    c.PctAcrescCustoMed = t.F("PCT_ACRESC_CUSTO_MED");
    c.AplicaPctAcrescCustoMed = t.S("APLICA_PCT_ACRESC_CUSTOMED");
    if (c.AplicaPctAcrescCustoMed.isEmpty()) c.AplicaPctAcrescCustoMed = QStringLiteral("N");
    c.ModoPisCofinsFretePF = t.S("CALCULA_PIS_COFINS_FPF");
    c.MarcarItensConfere = t.S("MARCAR_ITENS_CONFERE");
    // Excluding ICMS from the PIS/COFINS base is the master switch. With it at "N", the FCP and
    // deferred-ICMS exclusions stay off even if their own columns say "S".
    const bool exclui = t.S("EXCLUIR_ICMS_BASE_PIS_COFINS") == u"S";
    s.bPvExcluirICMSBasePisCofins = exclui;
    s.bPvExcluirFCPBasePisCofins = exclui && t.S("EXCLUIR_FCP_BASE_PIS_COFINS") == u"S";
    s.bPvEclICMSDiferBasePisCofins = exclui && t.S("EXCL_ICM_DIFER_BASE_PISCOFINS") == u"S";
    s.bPvIsentoCalculaPisCofinsZFM = t.S("ISENTO_CALCULA_PIS_COFINS_ZFM") == u"S";
  }

  // The lookup leaves its answers alone for an invoice without a known contact: start from none,
  // so that no earlier consolidation's buyer decides this one.
  s.iPvIndicadorPresenca = 0;
  s.sPvConsumidorFinal.clear();
  s.bPvEhZonaFrancaManaus = false;
  const int contato = nota.FieldByName(QStringLiteral("CONTATO")).AsInteger();
  // The answers come back through the arguments, straight into the module's switches, and the
  // return rule that follows reads them.
  TdmGeralFiscalServer(Ctx).RetornaIndPresEConsFinal(empresa, revenda, contato, s.iPvIndicadorPresenca,
                                                     s.sPvConsumidorFinal, Ctx.Contexto().UFRevenda(),
                                                     s.bPvEhZonaFrancaManaus);

  // A return into the Zona Franca: whether the buyer was a final consumer decides, as told by the
  // returned invoice's contact or, without that invoice, by the customer being a person.
  if (c.Subtipo == u"D" && s.bPvEhZonaFrancaManaus && s.sPvConsumidorFinal == u"N") {
    // This branch is entered only with the answer "N", so it can turn the buyer into a final
    // consumer or confirm that he is not one, but never takes an "S" away.
    const Consulta original(s.sdsConsultaLoc,
                         QStringLiteral("select CONTATO from FAT_MOVIMENTO_CAPA  where EMPRESA = :EMPRESA   and "
                                        "REVENDA = :REVENDA   and FATOPERACAO = :FATOPERACAO"),
                         {{"EMPRESA", empresa},
                          {"REVENDA", revenda},
                          {"FATOPERACAO", nota.FieldByName(QStringLiteral("FATOPERACAO_ORIGINAL")).AsInteger()}});
    if (original.Existe()) {
      const int contatoOriginal = original.I("CONTATO");
      // The outer query still holds sdsConsultaLoc, so this one runs on the second dataset.
      // Without an additional-data row the text is empty and the answer is "N".
      const Consulta adicional(s.sdsConsultaLoc1,
                            QStringLiteral("select CONSUMIDOR_FINAL from FAT_DADO_ADICIONAL  where EMPRESA = :EMPRESA "
                                           "  and REVENDA = :REVENDA   and CONTATO = :CONTATO"),
                            {{"EMPRESA", empresa}, {"REVENDA", revenda}, {"CONTATO", contatoOriginal}});
      s.sPvConsumidorFinal = adicional.S("CONSUMIDOR_FINAL") == u"S" ? QStringLiteral("S") : QStringLiteral("N");
    } else {
      const Consulta cliente(s.sdsConsultaLoc1, QStringLiteral("select FISJUR from FAT_CLIENTE  where CLIENTE = :CLIENTE"),
                          {{"CLIENTE", nota.FieldByName(QStringLiteral("CLIENTE")).AsInteger()}});
      // An unknown customer counts as "N". A known one counts as a final consumer for every FISJUR
      // other than "J", an empty one included.
      s.sPvConsumidorFinal =
          cliente.Existe() && cliente.S("FISJUR") != u"J" ? QStringLiteral("S") : QStringLiteral("N");
    }
  }
  // Placed after the return rule because it must see the final-consumer answer that rule may have
  // changed. Mode "N" then makes the item phases leave the part's PIS and COFINS bases at 0 and
  // skip the rate selection.
  if (s.sPvConsumidorFinal == u"S" && s.bPvEhZonaFrancaManaus && s.bPvIsentoCalculaPisCofinsZFM && c.Subtipo == u"D")
    c.ModoPisCofins = QStringLiteral("N");

  {
    const Consulta r(s.sdsConsultaLoc,
                  QStringLiteral("SELECT TRIBUTA_FRETE, TRIBUTA_SEGURO,       TRIBUTA_ENCARGOS, COD_TRIBUT_BCRED,        "
                                 "NAOTIRA_ICMS_FRETEPF_ICMRET    FROM GER_REVENDA WHERE EMPRESA = :EMPRESA   AND "
                                 "REVENDA = :REVENDA"),
                  {{"EMPRESA", empresa}, {"REVENDA", revenda}});
    c.CodFrete = r.I("TRIBUTA_FRETE");
    c.CodSeguro = r.I("TRIBUTA_SEGURO");
    c.CodEncargos = c.CodEmbalagem = r.I("TRIBUTA_ENCARGOS");
    c.CodReduzido = r.I("COD_TRIBUT_BCRED");
    c.ICMSRetFretePFNaoTira = r.S("NAOTIRA_ICMS_FRETEPF_ICMRET") == u"S";
  }
  // With code 0 nothing is looked up, and the reduced percentage and split keep their defaults
  // unless the header rule below sets them.
  if (c.CodReduzido != 0) {
    const Consulta b(s.sdsConsultaLoc,
                  QStringLiteral("SELECT BASE_ICM, SUBSTITUICAO,       OPERACAO_FISCAL, BCRED_ISEN_OUT  FROM "
                                 "GER_CODIGO_TRIBUTACAO WHERE EMPRESA = :EMPRESA   AND CODIGO_TRIBUTACAO = :CODIGO"),
                  {{"EMPRESA", empresa}, {"CODIGO", c.CodReduzido}});
    if (b.Existe()) {
      c.PctBaseReduzida = b.F("BASE_ICM");
      c.DivisaoReduzida = b.S("BCRED_ISEN_OUT");
    }
  }
  const QString reduzida = textoNota("BASE_CALCULO_REDUZIDA");
  // The invoice has the last word over the dealership's setting. Clearing CodReduzido here matters
  // beyond this function: LeCodigoTributacao tests it before swapping an item's tax code.
  if (reduzida.isEmpty() || reduzida == u"N") {
    c.PctBaseReduzida = 0;
    c.DivisaoReduzida = QStringLiteral("O");
    c.BaseReduzidaNota = QStringLiteral("N");
    c.CodReduzido = 0;
  } else {
    // Values other than "N" are kept as they are, but only an exact "S" sets off the code swaps.
    c.BaseReduzidaNota = reduzida;
  }
  // For example, with reduced code 20 and own codes 5, 7 and 9 for freight, insurance and charges,
  // all four codes become 20. This must precede the percentage lookups below, which would
  // otherwise give the bases of codes no longer in use.
  if (c.BaseReduzidaNota == u"S" && c.CodReduzido != 0)
    c.CodFrete = c.CodSeguro = c.CodEncargos = c.CodEmbalagem = c.CodReduzido;

  {
    const Consulta p(s.sdsConsultaLoc,
                  QStringLiteral("select BLOQ_ENT_S_ICMS_OU_ICMSRETIDO,        DIFERENCA_INFORMADO_CALCULADO,         "
                                 "BLOQ_ITENS_INVENTARIADOS,        IMPORTAR_SOMENTE_VALOR_XML   from PEC_PARAMETRO  "
                                 "where EMPRESA = :EMPRESA   and REVENDA = :REVENDA"),
                  {{"EMPRESA", empresa}, {"REVENDA", revenda}});
    // Without a parameter row TrataDiferenca stays empty rather than becoming "I", and the
    // XML-only mode, which asks for "I", cannot come on.
    if (p.Existe()) {
      c.BloqueiaDiferenca = p.S("BLOQ_ENT_S_ICMS_OU_ICMSRETIDO");
      c.TrataDiferenca = p.S("DIFERENCA_INFORMADO_CALCULADO");
      if (c.TrataDiferenca.isEmpty()) c.TrataDiferenca = QStringLiteral("I");
      c.BloqueiaInventario = p.S("BLOQ_ITENS_INVENTARIADOS") == u"S";
      c.SomenteValorXMLPedido = p.S("IMPORTAR_SOMENTE_VALOR_XML") == u"S";
    }
  }

  // Looked up only now, when the codes are final. Each result may be negative, the mark of a
  // substitution code.
  c.PctBaseFrete = BuscaPctBaseICMS(Ctx, s, c.CodFrete, EstPecas_ST);
  c.PctBaseSeguro = BuscaPctBaseICMS(Ctx, s, c.CodSeguro, EstPecas_ST);
  c.PctBaseEncargos = BuscaPctBaseICMS(Ctx, s, c.CodEncargos, EstPecas_ST);
  c.PctBaseEmbalagem = BuscaPctBaseICMS(Ctx, s, c.CodEmbalagem, EstPecas_ST);

  // From here on h answers by column name; the lines below and the later phases read this copy.
  c.Cabecalho.Le(nota);
  const TValoresCabecalho &h = c.Cabecalho;
  c.EntradaIndustrializacao = h.Marcado("ENTRADA_INDUSTRIALIZACAO");
  c.SomarICMSSTBasePisCofins = h.Texto("SOMAR_ICMSST_BASE_PISCOFINS");

  {
    // The invoice's own key, not the context's company and dealership.
    const Consulta x(s.sdsConsultaLoc,
                  QStringLiteral("select coalesce(TOTAL_BASE_ICMS_XML,0) TOTAL_BASE_ICMS_XML, "
                                 "coalesce(TOTAL_VALOR_ICMS_XML,0) TOTAL_VALOR_ICMS_XML, TEM_BASE_ICMS_REDUZIDO, "
                                 "IMPORTA_MVA, IMPORTA_CST from FAT_PARAMETROS_IMPORTACAO_XML where EMPRESA = :EMPRESA "
                                 "and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO and SERIE_NOTA_FISCAL = "
                                 ":SERIE and TIPO_TRANSACAO = :TIPO and CONTADOR = :CONTADOR"),
                  {{"EMPRESA", nota.FieldByName(QStringLiteral("EMPRESA")).AsInteger()},
                   {"REVENDA", nota.FieldByName(QStringLiteral("REVENDA")).AsInteger()},
                   {"NUMERO", nota.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsInteger()},
                   {"SERIE", textoNota("SERIE_NOTA_FISCAL")},
                   {"TIPO", tipoTransacao},
                   {"CONTADOR", nota.FieldByName(QStringLiteral("CONTADOR")).AsInteger()}});
    // Without an import row both modes are empty, so neither the MVA recalculation nor the
    // XML-only mode below can be chosen.
    c.ModoMVA = x.S("IMPORTA_MVA");
    c.ModoCST = x.S("IMPORTA_CST");
    // The XML totals count only when they carry a base and the header has no aux-outros base. With
    // an XML base of 1000 and aux-outros 0, 1000 is the informed base; with aux-outros 200, the
    // header's own values are used instead.
    if (x.F("TOTAL_BASE_ICMS_XML") != 0 && h.Valor("BASE_ICMS_AUX_OUTROS") == 0) {
      c.BaseICMSInformada = x.F("TOTAL_BASE_ICMS_XML");
      c.ICMSInformado = x.F("TOTAL_VALOR_ICMS_XML");
      c.FonteAliquotaICMS = c.ModoCST;
    } else {
      // The freight group is kept in separate header columns, so it is added back to compare with
      // whole-invoice totals: 900 in VAL_BASE_ICMS and 100 in BASE_ICMS_FSEE give an informed base
      // of 1000.
      c.BaseICMSInformada = h.Valor("VAL_BASE_ICMS") + h.Valor("BASE_ICMS_FSEE");
      c.ICMSInformado = h.Valor("VAL_ICMS") + h.Valor("VAL_ICM_FRETE_SEGURO");
      // A reduced ICMS base forces "T", which sends LeOperacaoFiscal to the fiscal operation's
      // rate. ModoCST itself is untouched, so the two modes derived below do not see this change.
      c.FonteAliquotaICMS = x.S("TEM_BASE_ICMS_REDUZIDO") == u"S" ? QStringLiteral("T") : c.ModoCST;
    }
  }
  c.RecalculaMVA = c.ModoMVA == u"R" && c.ModoCST == u"T";
  // All four conditions must hold, so one different import choice is enough to bring the normal
  // calculation back.
  c.SomenteValoresXML =
      c.ModoMVA == u"X" && c.ModoCST == u"X" && c.TrataDiferenca == u"I" && c.SomenteValorXMLPedido;
  // The XML-only mode implies taking the informed ICMS, whatever the header's flag says.
  c.ConsideraICMSInformado = h.Marcado("CONSIDERA_ICMS_ST_XML") || c.SomenteValoresXML;
  c.ConsideraPisCofinsInformado = h.Marcado("CONSIDERAR_PISCOFINS_XML");

  {
    const Consulta r(s.sdsConsultaLoc,
                  QStringLiteral("select IPI_BASE_PIS, LUCRO_PRESUMIDO, PCT_PIS, PCT_COFINS from GER_REVENDA  where "
                                 "EMPRESA = :EMPRESA   and REVENDA = :REVENDA"),
                  {{"EMPRESA", empresa}, {"REVENDA", revenda}});
    // Depends on EntradaIndustrializacao, set from the header copy above: such an entry keeps IPI
    // out of the PIS base even when the dealership asks for it.
    c.IPIBasePis = r.S("IPI_BASE_PIS") == u"S" && !c.EntradaIndustrializacao;
    c.LucroPresumido = r.S("LUCRO_PRESUMIDO") == u"S";
    c.PctPisRevenda = r.F("PCT_PIS");
    c.PctCofinsRevenda = r.F("PCT_COFINS");
  }
  // Must stay last. These switches were set by the blocks above from the transaction type and the
  // dealership, and would come back on if this ran before them.
  if (c.SomenteValoresXML) {
    s.bPvExcluirICMSBasePisCofins = s.bPvExcluirFCPBasePisCofins = s.bPvEclICMSDiferBasePisCofins = false;
    c.IPIBasePis = c.LucroPresumido = false;
  }
  return c;
}

}  // namespace consolidacao

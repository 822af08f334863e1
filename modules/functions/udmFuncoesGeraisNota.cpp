// A sold vehicle's cost and profit as select-list expressions over its costing lines, and the
// statement that lists one invoice's lines of one kind in the column layout the tax movement reads.

#include <QStringList>

#include "common/zynutils/SqlBuilders.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "platform/runtime/Strings.h"

namespace {

// Aliases become part of the statement's text and cannot be bound as parameters, so one that is no
// valid column name raises ESQLValorInvalido before any SQL is built. The result refers to the
// argument itself, so it must not outlive the caller's string.
const QString &Apelido(const QString &a) {
  if (!ZynUtils::EhNomeColunaSQL(a)) throw ZynUtils::ESQLValorInvalido(a);
  return a;
}

// One costing expression: the "+" lines minus the "-" lines of the vehicle's current costing
// while the proposal's costing was never calculated, of the proposal's frozen costing after.
QString Custeio(const QString &P, const QString &V, const QString &Coluna, const QString &Mais, const QString &Menos,
                bool ComStatusEGrupo) {
  // The flag switches two things together: the restriction to formula lines with status 'A' and
  // the group by added below. Only the managerial profit goes without them.
  const QString status = ComStatusEGrupo ? QStringLiteral(" and FL.STATUS = 'A'") : QString();
  // Builds one subselect that adds up the costing lines matching the rule. The sign columns belong
  // to the formula line, so each costing line is joined to its own by company, formula and line
  // before the rule can be applied.
  auto soma = [&](bool historico, const QString &regra) {
    const QString t = historico ? QStringLiteral("VCH") : QStringLiteral("VC");
    QString s = QStringLiteral("coalesce((select sum(%1.%2) from %3 %1 join VEI_FORMULA_LINHA FL on FL.EMPRESA = %1.EMPRESA "
                               "and FL.FORMULA = %1.FORMULA and FL.LINHA_FORMULA = %1.LINHA_FORMULA where ")
                    .arg(t, Coluna,
                         historico ? QStringLiteral("VEI_VEICULO_CUSTEIO_HISTORICO")
                                   : QStringLiteral("VEI_VEICULO_CUSTEIO"));
    // The two sources have different keys. The frozen costing belongs to one proposal of one
    // dealership and takes its keys from the proposal's alias, including EMPRESA_VEICULO for the
    // company; the current costing belongs to the vehicle and needs only company and vehicle from
    // the other alias.
    s += historico ? QStringLiteral("VCH.EMPRESA = %1.EMPRESA_VEICULO and VCH.VEICULO = %1.VEICULO and VCH.REVENDA = "
                                    "%1.REVENDA and VCH.PROPOSTA = %1.PROPOSTA")
                         .arg(P)
                   : QStringLiteral("VC.EMPRESA = %1.EMPRESA and VC.VEICULO = %1.VEICULO").arg(V);
    s += QStringLiteral(" and ") + regra + status;
    // The where clause already fixes company and vehicle, so there is at most one group and the
    // subselect still yields a single value.
    if (ComStatusEGrupo) s += QStringLiteral(" group by %1.EMPRESA, %1.VEICULO").arg(t);
    // The coalesce surrounds the whole subselect, so it covers the grouped form that returns no
    // row as well as a null sum. Without it, a vehicle with no "-" lines would make the entire
    // difference null.
    return s + QStringLiteral("), 0)");
  };
  // Four subselects go into the text and the CASE picks one pair for each row. With "+" lines of
  // 100 and 50 and a "-" line of 30, the expression gives 120. It has no column name, so the
  // caller adds one if needed.
  return QStringLiteral(" (CASE WHEN %1.DTA_CALCULO_CUSTEIO IS NULL THEN ").arg(P) + soma(false, Mais) +
         QStringLiteral(" - ") + soma(false, Menos) + QStringLiteral(" ELSE ") + soma(true, Mais) +
         QStringLiteral(" - ") + soma(true, Menos) + QStringLiteral(" END) ");
}

// The outer parentheses matter: soma appends this rule after other conditions joined by "and", and
// a bare "or" would let in lines of other vehicles. Type 'B' lines with a parenthesis as incidence
// add to the cost even when their CUSTO_TOTAL is not '+'.
const QString kCustoMais =
    QStringLiteral("(FL.CUSTO_TOTAL = '+' or (FL.TIPO = 'B' and FL.INCIDENCIA in ('(', ')')))");
const QString kCustoMenos = QStringLiteral("FL.CUSTO_TOTAL = '-'");

// Every term of a sum is wrapped this way because in SQL a single null makes the whole sum null.
QString Z(const QString &Expr) { return QStringLiteral("coalesce(") + Expr + QStringLiteral(", 0)"); }
// {"VAL_II", "VAL_AFRMM"} with the alias FMI becomes "coalesce(FMI.VAL_II, 0) +
// coalesce(FMI.VAL_AFRMM, 0)". No parentheses are put round the result, so it may follow a plus
// sign as it is, but after a minus only its first term would be subtracted.
QString Soma(std::initializer_list<const char *> Termos, const QString &Alias) {
  QStringList t;
  for (const char *c : Termos) t << Z(Alias + u'.' + QString::fromLatin1(c));
  return t.join(QStringLiteral(" + "));
}

// What differs by kind in the common column layout; the rest is the same for every kind.
struct TLinhas {
  // The table, the alias its columns are read through, and the joins that belong to this kind
  // only. The joins are placed after the common ones, so they may refer to the aliases of both.
  QString tabela, alias, juncoes;
  // Linhas fills these by position, and all are strings, so a field moved or inserted here without
  // the same change in the four lists shifts SQL into the wrong column with no compile error. Each
  // holds an SQL expression, with a literal such as "0" where the kind has no matching column.
  QString itemEstoque, ordem, codigoItem, quantidade, valorItem, impostos, posicaoFiscal, valIpi, nbs,
      ordemDevolucao, icmsRetido, pisSt, cofinsSt, icmsComoDesconto, fcpSt, valIpi2, calculaIcms, auxOutros,
      itemImportados, impostosImportados, indTot;
};

// Takes the first of the two columns that is not null and does not add them: 5 and 3 give 5, null
// and 3 give 3, and a stored 0 in the first also hides the second.
QString Fcp(const QString &A) {
  return QStringLiteral("coalesce(%1.VAL_ICMS_COMB_POBREZA, %1.VAL_FCP_OUTROS, 0)").arg(A);
}

// The common column list reads CFO.CODIGO_LIVROFISCAL for every kind, so each kind's joins must
// include this one. Being a left join, it keeps a line whose operation code is not registered. The
// leading space lets it be appended directly to another join.
QString JuncaoCfo(const QString &A) {
  return QStringLiteral(" left join FAT_CODFISCAL_OPERACAO CFO on CFO.EMPRESA = %1.EMPRESA and CFO.REVENDA = %1.REVENDA "
                        "and CFO.CODFISCAL_OPERACAO = %1.CODFISCAL_OPERACAO")
      .arg(A);
}

// Fills l with the expressions of one kind of line: "P", "L", "S" or "V". Any other value returns
// false and leaves l as it was, which RetornaSQLItensDaNF turns into an empty statement.
bool Linhas(const QString &Tipo, TLinhas &l) {
  if (Tipo == u"P") {
    const QString a = QStringLiteral("FMI");
    // The line's value is the total less the discount plus the added charges: a total of 100, a
    // discount of 10 and freight of 5 give 95. The fiscal position comes from the stock item, and
    // since that join is a left one, a line without a registered item still appears. The stock
    // item serves both as ITEM_ESTOQUE and as the item code.
    l = {QStringLiteral("FAT_MOVIMENTO_ITEM"), a,
         QStringLiteral(" left join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = FMI.EMPRESA and PIE.ITEM_ESTOQUE = "
                        "FMI.ITEM_ESTOQUE") + JuncaoCfo(a),
         QStringLiteral("FMI.ITEM_ESTOQUE"), QStringLiteral("FMI.ORDEM"), QStringLiteral("FMI.ITEM_ESTOQUE"),
         QStringLiteral("FMI.QUANTIDADE"),
         Z(QStringLiteral("FMI.VAL_TOTAL")) + QStringLiteral(" - ") + Z(QStringLiteral("FMI.VAL_DESCONTO")) +
             QStringLiteral(" + ") + Soma({"VAL_FRETE", "VAL_SEGURO", "VAL_EMBALAGEM", "VAL_ENCARGOS_FINANCEIROS"}, a),
         Soma({"VAL_ICMS", "VAL_ICMS_FRETE_SEGURO", "VAL_PIS", "VAL_COFINS", "VAL_PIS_OUTROS", "VAL_COFINS_OUTROS"}, a) +
             QStringLiteral(" + ") + Fcp(a),
         QStringLiteral("PIE.POSICAO_FISCAL"), QStringLiteral("FMI.VAL_IPI"), QStringLiteral("0"),
         QStringLiteral("FMI.ORDEM_DEVOLUCAO"), Z(QStringLiteral("FMI.VAL_ICMS_RETIDO")),
         Z(QStringLiteral("FMI.VAL_PIS_ST")), Z(QStringLiteral("FMI.VAL_COFINS_ST")),
         QStringLiteral("FMI.VAL_ICMS_COMO_DESCONTO"), Z(QStringLiteral("FMI.VAL_FCP_ST")), Z(QStringLiteral("FMI.VAL_IPI")),
         QStringLiteral("CFO.CALCULAICMS_NAOGRAVA_NANF"), QStringLiteral("FMI.VALOR_ICMS_AUX_OUTROS"),
         Soma({"VAL_II", "VAL_TAXA_SISCOMEX", "VAL_AFRMM", "VAL_DESPESAS_ADUANEIRAS"}, a), QStringLiteral("FMI.VAL_IPI"),
         QStringLiteral("FMI.INDTOT")};
    return true;
  }
  if (Tipo == u"L") {
    const QString a = QStringLiteral("FMDL");
    // These lines carry a code of their own, so ITEM_ESTOQUE is 0 and the fiscal position comes
    // from the line itself. The NBS code is taken from the line, then from its service category,
    // then 0. ISSQN and the withheld ISS enter the taxes here, next to ICMS, because a line of
    // this kind can be goods or a service.
    l = {QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE"), a,
         // A public code may name several items of the company (one per make): the line joins one of
         // them, or it would be listed, and its taxes recorded, once per item.
         QStringLiteral(" left join PEC_ITEM_ESTOQUE PIE on PIE.EMPRESA = FMDL.EMPRESA and PIE.ITEM_ESTOQUE = (select "
                        "min(PIX.ITEM_ESTOQUE) from PEC_ITEM_ESTOQUE PIX where PIX.EMPRESA = FMDL.EMPRESA and "
                        "PIX.ITEM_ESTOQUE_PUB = FMDL.CODIGO_ITEM) left join OFI_CATEGORIA_SERVICO OCS on OCS.EMPRESA = "
                        "FMDL.EMPRESA and OCS.CATEGORIA = FMDL.CATEGORIA") + JuncaoCfo(a),
         QStringLiteral("0"), QStringLiteral("FMDL.ORDEM"), QStringLiteral("FMDL.CODIGO_ITEM"),
         QStringLiteral("FMDL.QUANTIDADE"),
         Z(QStringLiteral("FMDL.VAL_TOTAL")) + QStringLiteral(" - ") + Z(QStringLiteral("FMDL.VAL_DESCONTO")) +
             QStringLiteral(" + ") + Soma({"VAL_FRETE", "VAL_SEGURO", "VAL_EMBALAGEM", "VAL_ENCARGOS_FINANCEIROS"}, a),
         Soma({"VAL_ICMS", "VAL_ICMS_FRETE_SEGURO", "VAL_ISSQN", "VAL_ISS_RETIDO", "VAL_PIS", "VAL_COFINS"}, a) +
             QStringLiteral(" + ") + Fcp(a),
         QStringLiteral("FMDL.POSICAO_FISCAL"), QStringLiteral("FMDL.VAL_IPI"),
         QStringLiteral("coalesce(FMDL.COD_NBS, OCS.COD_NBS, 0)"), QStringLiteral("0"),
         Z(QStringLiteral("FMDL.VAL_ICMS_RETIDO")), Z(QStringLiteral("FMDL.VAL_PIS_ST")),
         Z(QStringLiteral("FMDL.VAL_COFINS_ST")), QStringLiteral("FMDL.VAL_ICMS_COMO_DESCONTO"),
         Z(QStringLiteral("FMDL.VAL_FCP_ST")), Z(QStringLiteral("FMDL.VAL_IPI")),
         QStringLiteral("CFO.CALCULAICMS_NAOGRAVA_NANF"), QStringLiteral("FMDL.VALOR_ICMS_AUX_OUTROS"),
         QStringLiteral("0"), Soma({"VAL_ISSQN", "VAL_IPI"}, a), QStringLiteral("FMDL.INDTOT")};
    return true;
  }
  if (Tipo == u"S") {
    const QString a = QStringLiteral("FMS");
    // The NBS code is reached in three steps, from the service to its labour and from there to the
    // category; all are left joins, so a gap on the way leaves the code null but keeps the line.
    // The value starts from VAL_NOTA_TOTAL and has no freight or other charges added. Columns that
    // do not apply get fixed values, such as 'N' for the ICMS calculation flag.
    l = {QStringLiteral("FAT_MOVIMENTO_SERVICO"), a,
         QStringLiteral(" left join OFI_SERVICO OSE on OSE.EMPRESA = FMS.EMPRESA and OSE.SERVICO = FMS.SERVICO left "
                        "join OFI_MAODEOBRA OMO on OMO.EMPRESA = OSE.EMPRESA and OMO.MAODEOBRA = OSE.MAODEOBRA left join "
                        "OFI_CATEGORIA_SERVICO OCS on OCS.EMPRESA = OMO.EMPRESA and OCS.CATEGORIA = OMO.CATEGORIA") +
             JuncaoCfo(a),
         QStringLiteral("0"), QStringLiteral("FMS.ORDEM"), QStringLiteral("FMS.SERVICO"), QStringLiteral("FMS.QUANTIDADE"),
         Z(QStringLiteral("FMS.VAL_NOTA_TOTAL")) + QStringLiteral(" - ") + Z(QStringLiteral("FMS.VAL_DESCONTO")),
         Soma({"VAL_ICMS", "VAL_ISSQN", "VAL_ISS_RETIDO", "VAL_PIS", "VAL_COFINS"}, a), QStringLiteral("0"),
         QStringLiteral("0"), QStringLiteral("OCS.COD_NBS"), QStringLiteral("0"), QStringLiteral("0"),
         QStringLiteral("FMS.VAL_PIS_ST"), QStringLiteral("FMS.VAL_COFINS_ST"), QStringLiteral("0"), QStringLiteral("0"),
         QStringLiteral("0"), QStringLiteral("'N'"), QStringLiteral("0"), QStringLiteral("0"), Z(QStringLiteral("FMS.VAL_ISSQN")),
         QStringLiteral("FMS.INDTOT")};
    return true;
  }
  if (Tipo == u"V") {
    const QString a = QStringLiteral("FMV");
    // The vehicle is joined with an inner join, so a line whose vehicle is not registered is left
    // out, unlike the item and service kinds. The quantity is always 1, the charges have no
    // packaging, and ICMS_DESONERADO supplies the column that the item kinds take from
    // VAL_ICMS_COMO_DESCONTO. The line's own order also goes out as ORDEM_DEVOLUCAO.
    l = {QStringLiteral("FAT_MOVIMENTO_VEICULO"), a,
         QStringLiteral(" join VEI_VEICULO VV on VV.EMPRESA = FMV.EMPRESA and VV.VEICULO = FMV.VEICULO") + JuncaoCfo(a),
         QStringLiteral("0"), QStringLiteral("FMV.ORDEM"), QStringLiteral("FMV.VEICULO"), QStringLiteral("1"),
         Z(QStringLiteral("FMV.VAL_TOTAL")) + QStringLiteral(" - ") + Z(QStringLiteral("FMV.VAL_DESCONTO")) +
             QStringLiteral(" + ") + Soma({"VAL_FRETE", "VAL_SEGURO", "VAL_ENCARGOS_FINANCEIROS"}, a),
         Soma({"VAL_ICMS", "VAL_ICMS_FRETE_SEGURO", "VAL_PIS", "VAL_COFINS", "VAL_PIS_OUTROS", "VAL_COFINS_OUTROS"}, a) +
             QStringLiteral(" + ") + Fcp(a),
         QStringLiteral("VV.POSICAO_FISCAL"), QStringLiteral("FMV.VAL_IPI"), QStringLiteral("0"), QStringLiteral("FMV.ORDEM"),
         QStringLiteral("FMV.VAL_ICMS_RETIDO"), QStringLiteral("FMV.VAL_PIS_ST"), QStringLiteral("FMV.VAL_COFINS_ST"),
         QStringLiteral("FMV.ICMS_DESONERADO"), QStringLiteral("FMV.VAL_FCP_ST"), QStringLiteral("FMV.VAL_IPI"),
         QStringLiteral("CFO.CALCULAICMS_NAOGRAVA_NANF"), QStringLiteral("FMV.VALOR_ICMS_AUX_OUTROS"),
         Soma({"VAL_II", "VAL_DESPESAS_ADUANEIRAS", "VAL_AFRMM"}, a), QStringLiteral("FMV.VAL_IPI"),
         QStringLiteral("FMV.INDTOT")};
    return true;
  }
  return false;
}

}  // namespace

// Cost at historical values. The arguments are the aliases that the caller's statement gives to
// the proposal and to the vehicle, and both must be present in it, since the expression refers to
// columns of each.
QString TdmFuncoesGerais::MontaSQLValorCustoHistorico(const QString &vcr_proposta, const QString &vcr_veiculo) {
  return Custeio(Apelido(vcr_proposta), Apelido(vcr_veiculo), QStringLiteral("VAL_HISTORICO"), kCustoMais, kCustoMenos,
                 true);
}

// Uses the same cost lines and signs as the historical cost but adds up VAL_PRESENTE, so the two
// results differ only by the value column.
QString TdmFuncoesGerais::MontaSQLValorCustoPresente(const QString &vcr_proposta, const QString &vcr_veiculo) {
  return Custeio(Apelido(vcr_proposta), Apelido(vcr_veiculo), QStringLiteral("VAL_PRESENTE"), kCustoMais, kCustoMenos,
                 true);
}

QString TdmFuncoesGerais::MontaSQLValorLucroBruto(const QString &vcr_proposta, const QString &vcr_veiculo) {
  // Here the sign comes from LUCRO_BRUTO and not from CUSTO_TOTAL, so a formula line can count in
  // the cost and be absent from the gross profit, or the reverse.
  return Custeio(Apelido(vcr_proposta), Apelido(vcr_veiculo), QStringLiteral("VAL_PRESENTE"),
                 QStringLiteral("FL.LUCRO_BRUTO = '+'"), QStringLiteral("FL.LUCRO_BRUTO = '-'"), true);
}

QString TdmFuncoesGerais::MontaSQLValorLucroGerencial(const QString &vcr_proposta, const QString &vcr_veiculo) {
  // Types 'B' and 'C' are left out on both sides, and formula lines of every status count, because
  // the last argument drops the status condition.
  return Custeio(Apelido(vcr_proposta), Apelido(vcr_veiculo), QStringLiteral("VAL_PRESENTE"),
                 QStringLiteral("FL.MARGEM_CONTRIBUICAO = '+' and FL.TIPO not in ('B', 'C')"),
                 QStringLiteral("FL.MARGEM_CONTRIBUICAO = '-' and FL.TIPO not in ('B', 'C')"), false);
}

QString TdmFuncoesGerais::MontaSQLValorPresenteVenda(const QString &vcr_proposta, const QString &vcr_veiculo) {
  // No costing lines are read: the proposal's sale value wins, the vehicle's is used when that one
  // is null, and 0 when both are. A stored 0 in the proposal is a value and stops the search.
  return QStringLiteral(" COALESCE(") + Apelido(vcr_proposta) + QStringLiteral(".VAL_PRESENTE_VENDA, ") +
         Apelido(vcr_veiculo) + QStringLiteral(".VAL_PRESENTE_VENDA, 0) ");
}

// Only builds the text; running it is up to the caller. All kinds give the same column names in
// the same order, so one reader can serve them all.
QString TdmFuncoesGerais::RetornaSQLItensDaNF(int PNumeroNota, const QString &PSerieNota,
                                              const QString &PTipoTransacao, const QString &PTipoItem,
                                              int PContadorNota, int iPfEmpresa, int iPfRevenda) {
  TLinhas l;
  // An unknown kind gives an empty string and no exception, so the caller must test for it before
  // opening a query.
  if (!Linhas(PTipoItem, l)) return QString();
  const QString &a = l.alias;
  auto col = [](const QString &expr, const char *nome) { return expr + u' ' + QString::fromLatin1(nome); };
  // The prefixes FMC, FTT and FC come from the common joins below and CFO from the kind's own
  // joins. Values made of several terms are put in parentheses before they get their name. A
  // reader that finds columns by name depends on these names, whatever the source column is
  // called.
  const QStringList colunas{
      col(a + QStringLiteral(".EMPRESA"), "EMPRESA"),
      col(a + QStringLiteral(".REVENDA"), "REVENDA"),
      col(l.itemEstoque, "ITEM_ESTOQUE"),
      col(l.ordem, "ORDEM"),
      col(l.codigoItem, "CODIGO_ITEM"),
      col(l.quantidade, "QUANTIDADE"),
      col(u'(' + l.valorItem + u')', "VALOR_ITEM"),
      col(u'(' + l.impostos + u')', "VAL_IMPOSTOS"),
      col(l.posicaoFiscal, "POSICAO_FISCAL"),
      col(l.valIpi, "VAL_IPI"),
      col(l.nbs, "NBS_SERVICO"),
      col(QStringLiteral("FMC.CLIENTE"), "CLIENTE"),
      col(QStringLiteral("FMC.DTA_ENTRADA_SAIDA"), "DTA_ENTRADA_SAIDA"),
      col(QStringLiteral("FMC.CONTADOR"), "CONTADOR"),
      col(QStringLiteral("FMC.NUMERO_NOTA_FISCAL"), "NUMERO_NOTA_FISCAL"),
      col(QStringLiteral("FMC.SERIE_NOTA_FISCAL"), "SERIE_NOTA_FISCAL"),
      col(l.ordemDevolucao, "ORDEM_DEVOLUCAO"),
      col(QStringLiteral("FMC.NFE_REFERENCIAL_CHAVE_ACESSO"), "NFE_REFERENCIAL_CHAVE_ACESSO"),
      col(QStringLiteral("FMC.NFE_CHAVE_ACESSO"), "NFE_CHAVE_ACESSO"),
      col(QStringLiteral("FMC.MODALIDADE"), "MODALIDADE"),
      col(QStringLiteral("FMC.TIPO_NF_CREDDEB"), "TIPO_NF_CREDDEB"),
      col(QStringLiteral("coalesce(FMC.SOMA_PIS_COFINS, 'N')"), "SOMA_PIS_COFINS"),
      col(QStringLiteral("coalesce(FMC.ICMSDESONERADO_DESCONTADONOTA, 'N')"), "ICMSDESONERADO_DESCONTADONOTA"),
      col(QStringLiteral("coalesce(FMC.TOT_SERVICOS, 0)"), "TOT_SERVICOS"),
      col(l.icmsRetido, "VAL_ICMS_RETIDO"),
      col(l.pisSt, "VAL_PIS_ST"),
      col(l.cofinsSt, "VAL_COFINS_ST"),
      col(l.icmsComoDesconto, "VAL_ICMS_COMO_DESCONTO"),
      col(l.fcpSt, "VAL_FCP_ST"),
      col(l.valIpi2, "VAL_IPI"),
      col(QStringLiteral("FTT.TIPO"), "TIPO"),
      col(QStringLiteral("FTT.SUBTIPO_TRANSACAO"), "SUBTIPO_TRANSACAO"),
      col(QStringLiteral("coalesce(FMC.NF_AJUSTE_ESTORNO, 'N')"), "NF_AJUSTE_ESTORNO"),
      col(QStringLiteral("FMC.TIPO_TRANSACAO"), "TIPO_TRANSACAO"),
      col(l.calculaIcms, "CALCULAICMS_NAOGRAVA_NANF"),
      col(l.auxOutros, "VALOR_ICMS_AUX_OUTROS"),
      col(u'(' + l.itemImportados + u')', "VAL_ITEM_IMPORTADOS"),
      col(u'(' + l.impostosImportados + u')', "VAL_IMPOSTOS_IMPORTADOS"),
      col(QStringLiteral("CFO.CODIGO_LIVROFISCAL"), "CODIGO_LIVROFISCAL"),
      col(l.indTot, "INDTOT"),
      col(QStringLiteral("FTT.UTILIZA_VEICULOS"), "UTILIZA_VEICULOS"),
      col(QStringLiteral("FTT.UTILIZA_VEICULOS_USADOS"), "UTILIZA_VEICULOS_USADOS"),
      col(QStringLiteral("FC.FISJUR"), "FISJUR"),
      col(QStringLiteral("FC.INDICADOR_IE"), "INDICADOR_IE"),
      col(QStringLiteral("FC.PRODUTOR_RURAL"), "PRODUTOR_RURAL"),
      col(QStringLiteral("FC.PRODUTOR_RURAL_OPT_FOLHAPAG"), "PRODUTOR_RURAL_OPT_FOLHAPAG"),
      col(QStringLiteral("FC.PRODUTOR_RURAL_SEM_CONTRA_NOTA"), "PRODUTOR_RURAL_SEM_CONTRA_NOTA"),
      col(QStringLiteral("FC.EH_MEI"), "EH_MEI"),
  };
  // Six keys tie a line to its invoice header, since a number and series alone may repeat across
  // transaction types and counters. The header and the transaction type are inner joins, so a line
  // without either is not listed, while a missing client only leaves its columns null. Each arg
  // call acts on the literal just before it, so the %1 of the joins and the %1 to %7 of the where
  // are filled separately.
  return QStringLiteral("select ") + colunas.join(QStringLiteral(", ")) + QStringLiteral(" from ") + l.tabela + u' ' + a +
         QStringLiteral(" join FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = %1.EMPRESA and FMC.REVENDA = %1.REVENDA and "
                        "FMC.NUMERO_NOTA_FISCAL = %1.NUMERO_NOTA_FISCAL and FMC.SERIE_NOTA_FISCAL = %1.SERIE_NOTA_FISCAL "
                        "and FMC.TIPO_TRANSACAO = %1.TIPO_TRANSACAO and FMC.CONTADOR = %1.CONTADOR left join FAT_CLIENTE "
                        "FC on FC.CLIENTE = FMC.CLIENTE join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = "
                        "FMC.TIPO_TRANSACAO")
             .arg(a) +
         l.juncoes +
         QStringLiteral(" where %1.EMPRESA = %2 and %1.REVENDA = %3 and %1.NUMERO_NOTA_FISCAL = %4 and "
                        "%1.SERIE_NOTA_FISCAL = %5 and %1.TIPO_TRANSACAO = %6 and %1.CONTADOR = %7")
             // One pass: a quote-holding series never meets another placeholder.
             .arg(a, QString::number(iPfEmpresa), QString::number(iPfRevenda), QString::number(PNumeroNota),
                  runtime::QuotedStr(PSerieNota), runtime::QuotedStr(PTipoTransacao), QString::number(PContadorNota));
}

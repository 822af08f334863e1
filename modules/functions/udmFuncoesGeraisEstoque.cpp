// Statement builders of the vehicle stock position (now, or on an inventory date from the last
// movements) and of the goods held by or for outside parties. Each returns the text of one
// SELECT in the dialect of Aplicacao->BancoDados(); the vehicle builders share their pieces
// through fields of the module.

#include <QStringList>
#include <cmath>

#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/functions/FichaSeguimento.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace {

using ZynUtils::ListaLiteraisSQL;

QString N(int v) { return QString::number(v); }

// A list text that is given must be literals only; an empty one adds nothing.
QString Lista(const QString &l) { return l.isEmpty() ? l : ListaLiteraisSQL(l); }

// Dates as sortable text and the concatenation of the dialect.
struct TDialeto {
  // The kind as BancoDados() gives it, compared exactly: only "ORACLE" and "INTERBASE" have
  // branches of their own, and whatever else arrives gets the SQL Server forms.
  QString banco;
  // The texts put year before month before day, so that a MAX over a key beginning with one of
  // them finds the latest date. Style 111 of SQL Server gives the same YYYY/MM/DD as the Oracle
  // mask.
  QString Data(const QString &c) const {
    if (banco == u"ORACLE") return QStringLiteral("TO_CHAR(%1,'YYYY/MM/DD')").arg(c);
    if (banco == u"INTERBASE") return QStringLiteral("CAST(%1 AS DATE)").arg(c);
    return QStringLiteral("convert(varchar, %1, 111)").arg(c);
  }
  QString Mais() const { return banco == u"ORACLE" || banco == u"INTERBASE" ? QStringLiteral("||") : QStringLiteral("+"); }
  // With + as the concatenation, SQL Server would try to add a number to the text before it, so
  // the number is cast first. The || of the other two kinds converts it by itself.
  QString Numero(const QString &c) const {
    return banco == u"ORACLE" || banco == u"INTERBASE" ? c : QStringLiteral("cast(%1 as varchar)").arg(c);
  }
};

// The invoice header of a vehicle line, by the six key columns.
QString JuncaoCapa(const QString &C, const QString &V) {
  // C is the alias of the header and V that of the line: ("C1", "V1") starts with C1.EMPRESA =
  // V1.EMPRESA. The columns go together; with one of them missing, a line could join the header of
  // another invoice and be counted twice in the sums built on this text.
  return QStringLiteral("%1.EMPRESA = %2.EMPRESA and %1.REVENDA = %2.REVENDA and %1.NUMERO_NOTA_FISCAL = "
                        "%2.NUMERO_NOTA_FISCAL and %1.SERIE_NOTA_FISCAL = %2.SERIE_NOTA_FISCAL and %1.TIPO_TRANSACAO = "
                        "%2.TIPO_TRANSACAO and %1.CONTADOR = %2.CONTADOR")
      .arg(C, V);
}

// The vehicle's entry invoice as named in VEI_VEICULO VV.
QString NotaEntrada(const QString &C) {
  // The text names VV directly, so it fits only inside a statement where VEI_VEICULO has that
  // alias. It does not tie the vehicle itself: used on a table of lines, as CfopEntrada does, it
  // needs the VEICULO condition added.
  return QStringLiteral("%1.EMPRESA = VV.EMPRESA_NFENTRADA and %1.REVENDA = VV.REVENDA_NFENTRADA and "
                        "%1.NUMERO_NOTA_FISCAL = VV.NUMERO_NOTA_NFENTRADA and %1.SERIE_NOTA_FISCAL = "
                        "VV.SERIE_NOTA_NFENTRADA and %1.TIPO_TRANSACAO = VV.TIPO_TRANSACAO_NFENTRADA and %1.CONTADOR = "
                        "VV.CONTADOR_NFENTRADA")
      .arg(C);
}

// A vehicle without a segment is looked up under segment 1. The max keeps the subselect to a
// single value when several rows match, and gives null when none does.
const QString kCest = QStringLiteral(
    "(select max(PCF.CEST) from PEC_CLASS_FISCAL PCF where PCF.POSICAO_FISCAL = VV.POSICAO_FISCAL and "
    "PCF.COD_SEGMENTO_NCM = coalesce(VV.COD_SEGMENTO_NCM, 1))");

// The day after a date literal, as a literal of the database kind. The movements' dates carry the
// time of day: "on or before the inventory date" reads "before the next day's midnight", or a
// movement written after 00:00 on the date itself would be left out (and a sale then taken for a
// later one). A literal that cannot be read keeps the comparison with the date itself.
QString AteODia(const QString &Data) {
  // The result starts with a blank and the operator, so it is appended straight to a column name.
  // The floor drops a time of day in the literal: 31 March, or 31 March 10:30, both give "<" with
  // the literal of 1 April.
  TDateTime d = 0;
  if (!ZynUtils::LeDataSQL(Data, d)) return QStringLiteral(" <= ") + Data;
  return QStringLiteral(" < ") + ZynUtils::DataPSql(udmGeral::Contexto().BancoDados(), std::floor(d) + 1);
}
// The exact complement of AteODia, with the boundary at the same midnight: for 31 March, a
// movement at 18:00 of that day belongs to AteODia and one at 00:00 of 1 April belongs here.
// Change the two together, or a movement could count on both sides or on neither.
QString DepoisDoDia(const QString &Data) {
  TDateTime d = 0;
  if (!ZynUtils::LeDataSQL(Data, d)) return QStringLiteral(" > ") + Data;
  return QStringLiteral(" >= ") + ZynUtils::DataPSql(udmGeral::Contexto().BancoDados(), std::floor(d) + 1);
}

// The accounting cost on a past date (Data, an SQL date literal), without later adjustments and
// internal services. Its dates go by the whole day, whatever the position's own comparison.
QString CustoPassado(const QString &Data, bool Despesas) {
  const QString ate = AteODia(Data);
  // Shared tail of the subselects below, left without its closing parenthesis so that each can add
  // conditions. The text must keep a single " where ", because entradas cuts it at that point to
  // put one more join in between.
  const QString finalizadas = QStringLiteral(
      "from FAT_MOVIMENTO_VEICULO V1 join FAT_MOVIMENTO_CAPA C1 on ") + JuncaoCapa(QStringLiteral("C1"), QStringLiteral("V1")) +
      QStringLiteral(" where V1.VEICULO = VV.VEICULO and C1.STATUS = 'F' and C1.SERIE_NOTA_FISCAL <> 'EV'");
  // Left open on purpose: the final expression uses it once closed as it is, and once with a date
  // condition added before the parenthesis.
  const QString vendida = QStringLiteral("exists (select 1 ") + finalizadas + QStringLiteral(" and C1.MODALIDADE = 'C'");
  // Sums the entry lines of the vehicle up to the date, within its company. A line without a cost
  // counts by its total: one with cost 0 and total 50,000 plus one with cost 48,000 and total
  // 50,000 give 98,000. The join to the transaction type has to stand before the where, hence the
  // cut of finalizadas in two.
  const QString entradas =
      QStringLiteral("(select coalesce(sum(case when V1.VAL_CUSTO = 0 then V1.VAL_TOTAL else V1.VAL_CUSTO end), 0) ") +
      finalizadas.left(finalizadas.indexOf(QStringLiteral(" where "))) +
      QStringLiteral(" join FAT_TIPO_TRANSACAO T1 on T1.TIPO_TRANSACAO = C1.TIPO_TRANSACAO") +
      finalizadas.mid(finalizadas.indexOf(QStringLiteral(" where "))) +
      QStringLiteral(" and V1.EMPRESA = VV.EMPRESA and T1.TIPO = 'E' and T1.SUBTIPO_TRANSACAO = 'N' and "
                     "C1.DTA_ENTRADA_SAIDA") + ate + u')';
  // The coalesce stands around the whole subselect because a sum over no rows is null, and a null
  // freight would turn the whole cost it is added to into null.
  const QString frete = QStringLiteral(
      "coalesce((select sum(NF.VAL_FRETE) from VEI_NOTA_FRETE NF where NF.EMPRESA = VV.EMPRESA and NF.REVENDA = "
      "VV.REVENDA_ORIGEM and NF.VEICULO = VV.VEICULO and NF.DTA_NOTA_FRETE") + ate + QStringLiteral("), 0)");
  // Reads the movement line MV of the enclosing statement: cost 0 and total 50,000 give 50,000,
  // while a cost of 48,000 is taken as it is.
  const QString semDespesas = QStringLiteral("case when MV.VAL_CUSTO = 0 then MV.VAL_TOTAL else MV.VAL_CUSTO end");
  // The expenses come on top of the movement's cost as the position without them takes it: a
  // movement without a cost counts by its total on both roads, or the vehicle would be worth only
  // its expenses once they are asked for.
  const QString comDespesas =
      u'(' + semDespesas +
      QStringLiteral(") + coalesce((select sum(case when DE.SINAL = '-' then DP.VAL_DESPESA when DE.SINAL "
                     "= '+' then -DP.VAL_DESPESA else 0 end) from VEI_DESPESA_VEICULO DP join VEI_DESPESA DE on "
                     "DE.EMPRESA = DP.EMPRESA and DE.DESPESA = DP.DESPESA where DP.EMPRESA = VV.EMPRESA and "
                     "DP.VEICULO = VV.VEICULO and DP.COMPOE_CUSTO_CONTABIL = 'S' and DP.DTA_DESPESA_VEICULO") +
      ate +
      QStringLiteral(" and exists (select 1 from VEI_VEICULO_CUSTEIO VC, VEI_FORMULA_LINHA FL where VC.EMPRESA = "
                     "VV.EMPRESA and VC.VEICULO = VV.VEICULO and FL.INCIDENCIA = 'O' and FL.CUSTO_CONTABIL = '+' and "
                     "FL.STATUS = 'A')), 0)");
  // The first case that holds decides. A recorded cost equal to the movement's cost is used as it
  // stands, with neither freight nor expenses. Otherwise, if the vehicle has a finished movement
  // of MODALIDADE 'C', the cost is the sum of the entries when such a movement is dated after the
  // day, or else the recorded cost, plus freight in both cases. The remaining vehicles take the
  // movement's cost, and only there does Despesas make a difference. The aliases VV and MV must
  // exist in the enclosing statement.
  return QStringLiteral("(case when VV.VAL_CUSTO_CONTABIL = MV.VAL_CUSTO then VV.VAL_CUSTO_CONTABIL when ") + vendida +
         QStringLiteral(") then (case when ") + vendida + QStringLiteral(" and C1.DTA_ENTRADA_SAIDA") + DepoisDoDia(Data) +
         QStringLiteral(") then ") + entradas + QStringLiteral(" else VV.VAL_CUSTO_CONTABIL end) + ") + frete +
         QStringLiteral(" else ") + (Despesas ? comDespesas : semDespesas) + QStringLiteral(" end)");
}

QString CfopEntrada() {
  // The max keeps this to one value even if the entry invoice has several lines for the vehicle,
  // and the vehicle condition keeps out the other vehicles of the same invoice. No entry invoice
  // gives null.
  QString s = QStringLiteral("(select max(MVE.CODFISCAL_OPERACAO) from FAT_MOVIMENTO_VEICULO MVE where ") +
              NotaEntrada(QStringLiteral("MVE")) + QStringLiteral(" and MVE.VEICULO = VV.VEICULO)");
  return s;
}

// The two-brand dealership's filter by the chosen brand; an unknown choice adds nothing.
QString BiMarca(const QString &Marca) {
  if (Marca == u"CITR") return QStringLiteral(" and VF.MARCA = 'CITR'");
  // The two choices ending in _OUTROS exclude the opposite brand instead of naming their own, so a
  // family of a third brand passes under both of them and under neither of the plain choices.
  if (Marca == u"CITR_OUTROS") return QStringLiteral(" and VF.MARCA <> 'PEUG'");
  if (Marca == u"PEUG") return QStringLiteral(" and VF.MARCA = 'PEUG'");
  if (Marca == u"PEUG_OUTROS") return QStringLiteral(" and VF.MARCA <> 'CITR'");
  return QString();
}

// An empty list adds no condition, since "in ()" is not valid SQL. The text is written unchecked,
// so callers pass lists that already went through the literal check; the parameter hides the
// function Lista, which therefore cannot be called in here. Em("VV.SITUACAO", "1,2") gives " and
// VV.SITUACAO in (1,2)". With Nao, a row whose column is null is left out too.
QString Em(const QString &Coluna, const QString &Lista, bool Nao = false) {
  return Lista.isEmpty() ? QString()
                         : QStringLiteral(" and ") + Coluna + (Nao ? QStringLiteral(" not in (") : QStringLiteral(" in (")) +
                               Lista + u')';
}

}  // namespace

// Form for a single dealership: its number becomes a list of one item and everything else is
// handed on unchanged, so both forms build the same statement.
QString TdmFuncoesGerais::MontaSQL(int iPfEmpresa, int iPfRevenda, int iPfSelecao, int iPfTipoVeiculo,
                                   bool bPfSituacaoPagar, bool bPfIdentificacao, bool bPfDatasPassadas,
                                   TDateTime tPfDataInventario, const QString &sPfTipoTransacao,
                                   const QString &sPfSituacoes, const QString &sPfCategoriaVeiculo,
                                   const QString &sPfModelos, bool bPfOrdenar, bool bPfSituacaoPagarReferencia,
                                   bool bPfConsideraDespesas, const QString &sPfCategoriaVeiculoDesconsiderar,
                                   const QString &sPfOutrasMarcas, const QString &sPfVeiculos, bool bPfRevendaBiMarca,
                                   const QString &sPfMarca, bool bCat42, bool bPfDesconsideraServicos,
                                   const QString &sPfComb, const QString &sPfFamilia) {
  // N() is what selects the overload with the list; passing the number itself would make this
  // method call itself without end. Many neighbouring arguments share a type, so a swapped pair
  // would still compile.
  return MontaSQL(iPfEmpresa, N(iPfRevenda), iPfSelecao, iPfTipoVeiculo, bPfSituacaoPagar, bPfIdentificacao,
                  bPfDatasPassadas, tPfDataInventario, sPfTipoTransacao, sPfSituacoes, sPfCategoriaVeiculo, sPfModelos,
                  bPfOrdenar, bPfSituacaoPagarReferencia, bPfConsideraDespesas, sPfCategoriaVeiculoDesconsiderar,
                  sPfOutrasMarcas, sPfVeiculos, bPfRevendaBiMarca, sPfMarca, bCat42, bPfDesconsideraServicos, sPfComb,
                  sPfFamilia);
}

// Assembles the statement from pieces and leaves several of them in fields of the module: the
// ordering, the key expressions, the cost columns and the expense choice. MontaSQLQtdVeicTerceiros
// reads those fields afterwards, so its result depends on the last call made here, and a change to
// a field's text has to be checked in both methods.
QString TdmFuncoesGerais::MontaSQL(int iPfEmpresa, const QString &sPfRevendas, int iPfSelecao, int iPfTipoVeiculo,
                                   bool bPfSituacaoPagar, bool bPfIdentificacao, bool bPfDatasPassadas,
                                   TDateTime tPfDataInventario, const QString &sPfTipoTransacao,
                                   const QString &sPfSituacoes, const QString &sPfCategoriaVeiculo,
                                   const QString &sPfModelos, bool bPfOrdenar, bool bPfSituacaoPagarReferencia,
                                   bool bPfConsideraDespesas, const QString &sPfCategoriaVeiculoDesconsiderar,
                                   const QString &sPfOutrasMarcas, const QString &sPfVeiculos, bool bPfRevendaBiMarca,
                                   const QString &sPfMarca, bool bCat42, bool bPfDesconsideraServicos,
                                   const QString &sPfComb, const QString &sPfFamilia) {
  // Every list goes into the statement as it stands: literals only.
  const QString revendas = ListaLiteraisSQL(sPfRevendas);
  // Here an empty list means no filter. The model list is not among these because the two
  // positions write it in different ways; each branch deals with it further down.
  const QString tipos = Lista(sPfTipoTransacao), situacoes = Lista(sPfSituacoes),
                categorias = Lista(sPfCategoriaVeiculo), semCategorias = Lista(sPfCategoriaVeiculoDesconsiderar),
                combustiveis = Lista(sPfComb), familias = Lista(sPfFamilia);
  const QString banco = udmGeral::Contexto().BancoDados();
  const TDialeto d{banco};
  const QString empresa = N(iPfEmpresa);
  // Needed in the current position as well: with bPfSituacaoPagarReferencia the payments and
  // returns are cut at this date in both branches.
  const QString data = ZynUtils::DataPSql(banco, tPfDataInventario);

  // Kept in a field because MontaSQLQtdVeicTerceiros has no such parameter and takes the choice of
  // the last build for its own cost.
  bPvConsideraDespesas = bPfConsideraDespesas;
  // This choice is not among the arguments of DesconsideraServicos, called further down, so the
  // assignment stays ahead of that call.
  bPvDesconsideraServicos = bPfDesconsideraServicos;

  // On a past date the vehicle belongs to the dealership of its movement; in the current position
  // it belongs to the one recorded on the vehicle.
  const QString quebra = bPfDatasPassadas ? QStringLiteral("MC.EMPRESA, MC.REVENDA, ")
                                          : QStringLiteral("VV.EMPRESA, VV.REVENDA_ORIGEM, ");
  // The same two columns under fixed names, so that whoever reads the result finds the break
  // columns alike in both positions, although the source is MC.REVENDA in one and
  // VV.REVENDA_ORIGEM in the other.
  const QString colunasQuebra = bPfDatasPassadas
                                    ? QStringLiteral(", MC.EMPRESA QUEBRA_EMPRESA, MC.REVENDA QUEBRA_REVENDA ")
                                    : QStringLiteral(", VV.EMPRESA QUEBRA_EMPRESA, VV.REVENDA_ORIGEM QUEBRA_REVENDA ");
  const QString entrada = bPfDatasPassadas ? QStringLiteral("MC.DTA_ENTRADA_SAIDA") : QStringLiteral("VV.DTA_ENTRADA");
  // The chosen text serves as select columns, as the GROUP BY of the past position and, without
  // its prefixes, as the ORDER BY. A column added to it must therefore be a plain column of MC or
  // VV, and its name must be unique once the prefix is gone.
  switch (iPfSelecao) {
    case 0:
      sPvOrdem = quebra + QStringLiteral("VV.NOVO_USADO, VV.VEICULO, VV.CHASSI, VV.POSICAO_FISCAL, VV.COD_SEGMENTO_NCM");
      break;
    case 1:
      sPvOrdem = quebra + QStringLiteral("VV.NOVO_USADO, VV.CHASSI, VV.VEICULO, VV.POSICAO_FISCAL, VV.COD_SEGMENTO_NCM");
      break;
    case 2:
      // The date becomes a column of the result and of the grouping too, under a different name in
      // each position: DTA_ENTRADA_SAIDA on a past date, DTA_ENTRADA now.
      sPvOrdem = quebra + QStringLiteral("VV.NOVO_USADO, ") + entrada +
                 QStringLiteral(", VV.CHASSI, VV.VEICULO, VV.POSICAO_FISCAL, VV.COD_SEGMENTO_NCM");
      break;
    case 3:
      // Only this ordering brings SITUACAO into the result.
      sPvOrdem = quebra + QStringLiteral("VV.SITUACAO, VV.NOVO_USADO, VV.VEICULO, VV.CHASSI, VV.POSICAO_FISCAL, "
                                         "VV.COD_SEGMENTO_NCM");
      break;
    default:
      // An ordering outside 0 to 3 keeps the last build's; with none before it the statement would
      // have no columns to order by, so it takes the vehicle ordering.
      if (sPvOrdem.isEmpty())
        sPvOrdem = quebra + QStringLiteral("VV.NOVO_USADO, VV.VEICULO, VV.CHASSI, VV.POSICAO_FISCAL, VV.COD_SEGMENTO_NCM");
  }
  // The ORDER BY goes by the names of the result columns: "MC.EMPRESA, MC.REVENDA, VV.NOVO_USADO"
  // becomes "EMPRESA, REVENDA, NOVO_USADO". A copy is stripped because sPvOrdem itself still needs
  // the prefixes in the select list, in the GROUP BY and in MontaSQLQtdVeicTerceiros.
  QString ordemOrderBy = sPvOrdem;
  ordemOrderBy.remove(QStringLiteral("MC.")).remove(QStringLiteral("VV."));

  const QString mais = d.Mais();
  sPvDtaEntr = d.Data(QStringLiteral("VV.DTA_ENTRADA"));
  sPvDtaEntrSai = d.Data(QStringLiteral("MC.DTA_ENTRADA_SAIDA"));
  // One sortable text of date, kind and invoice number: in Oracle an entry of 31 March 2024 with
  // invoice 123 reads "2024/03/31E123". TT.TIPO stands beside the MAX without an aggregate, so a
  // statement that uses this piece must group by it.
  sPvTipo = QStringLiteral("MAX(") + sPvDtaEntrSai + mais + QStringLiteral("TT.TIPO") + mais +
            d.Numero(QStringLiteral("MC.NUMERO_NOTA_FISCAL")) + QStringLiteral(") DADOS, TT.TIPO ");
  // Counterpart of sPvTipo for the current position, which joins no movement: the kind is the
  // constant 'E', the date and number come from the vehicle, and there is no MAX because that
  // statement has no grouping.
  sPvTipo1 = sPvDtaEntr + mais + QStringLiteral("'E'") + mais + d.Numero(QStringLiteral("VV.NUMERO_NOTA_NFENTRADA")) +
             QStringLiteral(" DADOS, 'E' TIPO");

  // Payment situation of the vehicle's entry invoice from its titles.
  QString situacaoPagar = QStringLiteral("cast('' as char(1))");
  // Compares the titles of the entry invoice with what was paid plus what was returned. No title
  // gives an empty text. Titles of 1,000 with 600 paid and 400 returned are not above 1,000 and
  // give 'Pago '; with 300 returned they exceed 900 and give 'Pend.'. 'Pago ' carries a trailing
  // blank, so both words have five characters.
  if (bPfSituacaoPagar) {
    // The titles are found through the OPERACAO of the entry header, which the vehicle does not
    // carry, hence the join to ENT. The tail stays open because both the exists and the sum of the
    // values use it.
    const QString titulos = QStringLiteral("from FIN_TITULO FI join FAT_MOVIMENTO_CAPA ENT on ") +
                            NotaEntrada(QStringLiteral("ENT")) +
                            QStringLiteral(" where FI.EMPRESA = ENT.EMPRESA and FI.REVENDA = ENT.REVENDA and "
                                           "FI.OPERACAO = ENT.OPERACAO");
    // Payments are tied to titles by the full title key and titles to the entry header by the
    // operation, so that only payments of this vehicle's entry invoice are summed. The coalesce
    // makes an unpaid invoice count as 0 instead of null.
    QString pagamentos =
        QStringLiteral("(select coalesce(sum(FP.VAL_PAGAMENTO), 0) from FIN_TITULO_PAGAMENTO FP join FIN_TITULO FI on "
                       "FI.EMPRESA = FP.EMPRESA and FI.REVENDA = FP.REVENDA and FI.TITULO = FP.TITULO and FI.DUPLICATA = "
                       "FP.DUPLICATA and FI.CLIENTE = FP.CLIENTE and FI.TIPO = FP.TIPO join FAT_MOVIMENTO_CAPA ENT on ") +
        NotaEntrada(QStringLiteral("ENT")) +
        QStringLiteral(" where FI.EMPRESA = ENT.EMPRESA and FI.REVENDA = ENT.REVENDA and FI.OPERACAO = ENT.OPERACAO");
    // With the reference flag only payments up to the end of the inventory date count: a title of
    // 1,000 paid in full on 5 April is still 'Pend.' for an inventory on 31 March.
    if (bPfSituacaoPagarReferencia) pagamentos += QStringLiteral(" and FP.DTA_PAGAMENTO") + AteODia(data);
    pagamentos += u')';
    // What a return devolved of the entry's titles is owed no more than what was paid of them.
    QString devolucoes =
        QStringLiteral("(select coalesce(sum(FD.VAL_DEVOLUCAO), 0) from FIN_DEVOLUCAO FD join FIN_TITULO FI on "
                       "FI.EMPRESA = FD.EMPRESA and FI.REVENDA = FD.REVENDA and FI.TITULO = FD.TITULO and FI.DUPLICATA = "
                       "FD.DUPLICATA and FI.CLIENTE = FD.CLIENTE and FI.TIPO = FD.TIPO join FAT_MOVIMENTO_CAPA ENT on ") +
        NotaEntrada(QStringLiteral("ENT")) +
        QStringLiteral(" where FI.EMPRESA = ENT.EMPRESA and FI.REVENDA = ENT.REVENDA and FI.OPERACAO = ENT.OPERACAO");
    // The same cut as for the payments; with different cuts the two sums added below would
    // describe different days.
    if (bPfSituacaoPagarReferencia) devolucoes += QStringLiteral(" and FD.DTA_DEVOLUCAO") + AteODia(data);
    // From here on the text holds payments plus returns. Each sum has its own coalesce, so a
    // missing one does not turn the other into null, and the addition needs no outer parentheses
    // because it binds tighter than the comparison it is placed in.
    pagamentos += QStringLiteral(" + ") + devolucoes + u')';
    situacaoPagar = QStringLiteral("(case when exists (select 1 ") + titulos +
                    QStringLiteral(") then (case when (select sum(FI.VAL_TITULO) ") + titulos + QStringLiteral(") > ") +
                    pagamentos +
                    QStringLiteral(" then cast('Pend.' as varchar(5)) else cast('Pago ' as varchar(5)) end) else "
                                   "cast('' as varchar(5)) end)");
  }
  // Without the request the column still exists, empty, so the result has the same columns either
  // way. The max reduces several cards of one chassis to a single value.
  const QString identificacao = bPfIdentificacao
                                    ? QStringLiteral("(select max(OFS.IDENTIFICACAO) from OFI_FICHA_SEGUIMENTO OFS where "
                                                     "OFS.CHASSI = VV.CHASSI and OFS.EMPRESA = ") +
                                          fichaseguimento::Empresa(QStringLiteral("VV")) +
                                          QStringLiteral(") IDENTIFICACAO")
                                    : QStringLiteral("cast('' as varchar(30)) IDENTIFICACAO");
  // An SQL expression over the columns of VV, not a value: it is subtracted from the cost in both
  // positions and worked out by the database for each vehicle.
  const QString servicos =
      DesconsideraServicos(QStringLiteral("VV.EMPRESA"), QStringLiteral("VV.REVENDA_ORIGEM"), QStringLiteral("VV.CHASSI"));
  // The flag is a field, not a parameter, so it has to be set before the call. The past position
  // tests it again for its GROUP BY; a change to one place needs the other.
  const QString marca = bPbMontaSQLMostraMarca ? QStringLiteral("VF.MARCA, ") : QString();
  // Up to the inventory date's last second; with bCat42 strictly before the date begins.
  const QString ateAData = bCat42 ? QStringLiteral(" < ") + data : AteODia(data);

  // Filters common to both positions, in the order they are written.
  auto filtroMarca = [&](const QString &MarcaRevenda) {
    // "N" keeps only the dealership's own brand, any other text keeps only the other brands, and
    // an empty one adds nothing. The operator follows the subselect each branch passes: the past
    // one names the single dealership of the movement, so = and <> will do, while the current one
    // covers the whole list of dealerships and needs in and not in.
    QString f;
    if (sPfOutrasMarcas == u"N")
      f += QStringLiteral(" and VF.MARCA ") + (bPfDatasPassadas ? QStringLiteral("= ") : QStringLiteral("in ")) +
           MarcaRevenda;
    else if (!sPfOutrasMarcas.isEmpty())
      f += QStringLiteral(" and VF.MARCA ") + (bPfDatasPassadas ? QStringLiteral("<> ") : QStringLiteral("not in ")) +
           MarcaRevenda;
    if (bPfRevendaBiMarca) f += BiMarca(sPfMarca);
    return f;
  };
  auto filtroTipoEVeiculos = [&] {
    QString f;
    // Values other than 0 and 1 add no condition, so new and used vehicles come together.
    if (iPfTipoVeiculo == 0) f += QStringLiteral(" and VV.NOVO_USADO = 'N'");
    if (iPfTipoVeiculo == 1) f += QStringLiteral(" and VV.NOVO_USADO = 'U'");
    if (!sPfVeiculos.isEmpty())
      f += QStringLiteral(" and ") + ZynUtils::MontaSQLInListas(QStringLiteral("VV.VEICULO"), sPfVeiculos, 900, true);
    return f;
  };

  QString sql;
  if (bPfDatasPassadas) {
    // Used both for the outer movement and for the search of the last one. The conditions must be
    // identical: if the search admitted a movement the outer filter refuses, the maximum could
    // fall on it and the vehicle would vanish from the position.
    auto capaValida = [&](const QString &C) {
      return C + QStringLiteral(".EMPRESA = ") + empresa + QStringLiteral(" and ") + C + QStringLiteral(".REVENDA in (") +
             revendas + QStringLiteral(") and ") + C + QStringLiteral(".SERIE_NOTA_FISCAL <> 'EV' and ") + C +
             QStringLiteral(".STATUS = 'F' and ") + C + QStringLiteral(".MODALIDADE <> 'C' and ") + C +
             QStringLiteral(".DTA_ENTRADA_SAIDA") + ateAData;
    };
    // The adjustments come from a left join, so a vehicle without any has null there; the coalesce
    // keeps its cost from becoming null.
    const QString custo = QStringLiteral("(") + CustoPassado(data, bPfConsideraDespesas) +
                          QStringLiteral(" + coalesce(AJST.VAL_AJUSTE_POSTERIOR, 0) - ") + servicos + u')';
    // The statement is grouped and the cost is not a grouping column, so it goes through MAX, and
    // so does the operation code.
    sPbSQLValCustoContabil = QStringLiteral("MAX(") + custo + QStringLiteral(") VAL_CUSTO_CONTABIL, MAX(") +
                             CfopEntrada() + QStringLiteral(") CFOP_ENTRADA");
    // MontaSQLQtdVeicTerceiros tests only whether this is empty. Clearing it marks the last build
    // as one of a past date; a text left from an earlier build would add the entry invoice columns
    // to that method's GROUP BY.
    sPvSQLValCustoContabilGoupBy.clear();
    // The last movement is the one with the highest operation number, not the latest date, and a
    // movement with an original operation counts under that one: operations 100, 105 and 110, the
    // last with original 100, compare as 100, 105 and 100, so 105 wins. Subtype 'A' is left out
    // here, so an adjustment is never taken as the last movement. The chosen transaction types
    // narrow the search itself.
    QString ultima = QStringLiteral(
        " and coalesce(MC.OPERACAO_ORIGINAL, MC.OPERACAO) = (select max(coalesce(MC2.OPERACAO_ORIGINAL, MC2.OPERACAO)) "
        "from FAT_MOVIMENTO_VEICULO MV2 join FAT_MOVIMENTO_CAPA MC2 on ") + JuncaoCapa(QStringLiteral("MC2"), QStringLiteral("MV2")) +
        QStringLiteral(" join FAT_TIPO_TRANSACAO TT2 on TT2.TIPO_TRANSACAO = MC2.TIPO_TRANSACAO where MV2.EMPRESA = "
                       "VV.EMPRESA and MV2.VEICULO = VV.VEICULO and ") + capaValida(QStringLiteral("MC2")) +
        QStringLiteral(" and TT2.SUBTIPO_TRANSACAO <> 'A'") + Em(QStringLiteral("MC2.TIPO_TRANSACAO"), tipos) + u')';
    // The adjustments after the movement, of any company and dealership.
    const QString ajustes =
        QStringLiteral(" left join (select V.VEICULO, sum(case when T.TIPO = 'S' then V.VAL_TOTAL else -V.VAL_TOTAL end) "
                       "VAL_AJUSTE_POSTERIOR from FAT_MOVIMENTO_VEICULO V join FAT_MOVIMENTO_CAPA C on ") +
        JuncaoCapa(QStringLiteral("C"), QStringLiteral("V")) +
        QStringLiteral(" join FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = C.TIPO_TRANSACAO where T.SUBTIPO_TRANSACAO = "
                       "'A' and C.SERIE_NOTA_FISCAL <> 'EV' and C.STATUS = 'F' and C.MODALIDADE <> 'C' and "
                       "C.DTA_ENTRADA_SAIDA") + ateAData +
        QStringLiteral(" group by V.VEICULO) AJST on AJST.VEICULO = VV.VEICULO");

    // A plain column added to this select list also has to enter the GROUP BY at the end.
    // VV.EMPRESA is grouped although the ordering already carries MC.EMPRESA, because the
    // subselects refer to it. When vehicles are named, the situation filter is dropped, so they
    // are found whatever their present situation.
    sql = QStringLiteral("select 0 INDICA_PROPRIEDADE, ") + sPvOrdem + colunasQuebra + QStringLiteral(", ") + kCest +
          QStringLiteral(" CEST, VV.CEST CEST_ITEM, ") + identificacao +
          QStringLiteral(", ") + ZynUtils::TextoCortadoSQL(banco, QStringLiteral("MO.DES_MODELO"), 50) +
          QStringLiteral(" DES_MODELO, VV.FORMULA, VV.CATEGORIA_VEICULO, MO.MODELO, ") + marca + QStringLiteral("MAX(") +
          situacaoPagar + QStringLiteral(") SITUACAO_PAGAR, ") +
          sPbSQLValCustoContabil + QStringLiteral(", ") + sPvTipo +
          QStringLiteral(" from VEI_VEICULO VV join FAT_MOVIMENTO_VEICULO MV on MV.EMPRESA = VV.EMPRESA and MV.VEICULO = "
                         "VV.VEICULO join FAT_MOVIMENTO_CAPA MC on ") + JuncaoCapa(QStringLiteral("MC"), QStringLiteral("MV")) +
          QStringLiteral(" join VEI_MODELO MO on MO.EMPRESA = VV.EMPRESA and MO.MODELO = VV.MODELO join VEI_FAMILIA VF on "
                         "VF.EMPRESA = MO.EMPRESA and VF.FAMILIA = MO.FAMILIA join FAT_TIPO_TRANSACAO TT on "
                         "TT.TIPO_TRANSACAO = MC.TIPO_TRANSACAO") + ajustes +
          QStringLiteral(" join ") + fichaseguimento::Juncao(QStringLiteral("OFI"), QStringLiteral("VV")) +
          QStringLiteral(" where ") +
          capaValida(QStringLiteral("MC")) + ultima + Em(QStringLiteral("OFI.COMBUSTIVEL"), combustiveis) +
          Em(QStringLiteral("VF.FAMILIA"), familias) + Em(QStringLiteral("MC.TIPO_TRANSACAO"), tipos) +
          (sPfVeiculos.isEmpty() ? Em(QStringLiteral("VV.SITUACAO"), situacoes) : QString()) +
          Em(QStringLiteral("VV.CATEGORIA_VEICULO"), categorias) +
          Em(QStringLiteral("VV.CATEGORIA_VEICULO"), semCategorias, true) +
          filtroMarca(QStringLiteral("(select GR2.MARCA from GER_REVENDA GR2 where GR2.EMPRESA = MC.EMPRESA and "
                                     "GR2.REVENDA = MC.REVENDA)")) +
          (sPfModelos.isEmpty()
               ? QString()
               : QStringLiteral(" and ") + ZynUtils::MontaSQLInListas(QStringLiteral("VV.MODELO"), sPfModelos, 995, true)) +
          filtroTipoEVeiculos() + QStringLiteral(" group by ") + sPvOrdem +
          QStringLiteral(", MO.DES_MODELO, VV.EMPRESA, VV.FORMULA, TT.TIPO, VV.CEST, VV.CATEGORIA_VEICULO, MO.MODELO") +
          (bPbMontaSQLMostraMarca ? QStringLiteral(", VF.MARCA") : QString());
  } else {
    // Checked here because this branch writes the list directly into an in (...), without the
    // MontaSQLInListas used by the past position.
    const QString modelos = Lista(sPfModelos);
    // The recorded cost less the services, with no MAX: this statement has no grouping and every
    // expression is worked out per vehicle.
    sPbSQLValCustoContabil = QStringLiteral("(VV.VAL_CUSTO_CONTABIL - ") + servicos +
                             QStringLiteral(") VAL_CUSTO_CONTABIL, ") + CfopEntrada() + QStringLiteral(" CFOP_ENTRADA");
    // Only the fact that it is not empty matters afterwards: MontaSQLQtdVeicTerceiros replaces the
    // content with its own column list.
    sPvSQLValCustoContabilGoupBy = sPbSQLValCustoContabil;
    // Key of the vehicle's entry. If the header of the entry invoice exists, it is built from the
    // vehicle's own date and number; otherwise from the greatest key among finished entries of
    // subtype 'T' in the dealership of origin, or null without one. The text must begin with the
    // parenthesis, since MontaSQLQtdVeicTerceiros puts MAX in front of it, and end with the comma,
    // since the next column is appended directly.
    sPvDados = QStringLiteral("(case when exists (select 1 from FAT_MOVIMENTO_CAPA ENT where ") +
               NotaEntrada(QStringLiteral("ENT")) + QStringLiteral(") then ") + sPvDtaEntr + mais + QStringLiteral("'E'") +
               mais + d.Numero(QStringLiteral("VV.NUMERO_NOTA_NFENTRADA")) + QStringLiteral(" else (select max(") +
               d.Data(QStringLiteral("C.DTA_ENTRADA_SAIDA")) + mais + QStringLiteral("'E'") + mais +
               d.Numero(QStringLiteral("C.NUMERO_NOTA_FISCAL")) +
               QStringLiteral(") from FAT_MOVIMENTO_VEICULO V join FAT_MOVIMENTO_CAPA C on ") +
               JuncaoCapa(QStringLiteral("C"), QStringLiteral("V")) +
               QStringLiteral(" join FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = C.TIPO_TRANSACAO where V.EMPRESA = "
                              "VV.EMPRESA and V.VEICULO = VV.VEICULO and C.REVENDA = VV.REVENDA_ORIGEM and C.STATUS = "
                              "'F' and T.TIPO = 'E' and T.SUBTIPO_TRANSACAO = 'T') end) DADOS, ");
    // Starts from the vehicles and not from their movements, so the dealership is REVENDA_ORIGEM
    // and the recorded situation is filtered even when vehicles are named. The joins to the model,
    // the family and the follow-up card are inner joins: a vehicle without a match in one of them
    // does not appear.
    sql = QStringLiteral("select 0 INDICA_PROPRIEDADE, ") + sPvOrdem + colunasQuebra + QStringLiteral(", ") + kCest +
          QStringLiteral(" CEST, VV.CEST CEST_ITEM, ") + identificacao +
          QStringLiteral(", ") + ZynUtils::TextoCortadoSQL(banco, QStringLiteral("MO.DES_MODELO"), 50) +
          QStringLiteral(" DES_MODELO, VV.FORMULA, VV.CATEGORIA_VEICULO, MO.MODELO, ") + marca + sPbSQLValCustoContabil +
          QStringLiteral(", ") + situacaoPagar +
          QStringLiteral(" SITUACAO_PAGAR, ") + sPvDados + sPvTipo1 +
          QStringLiteral(" from VEI_VEICULO VV join VEI_MODELO MO on MO.EMPRESA = VV.EMPRESA and MO.MODELO = VV.MODELO "
                         "join VEI_FAMILIA VF on VF.EMPRESA = MO.EMPRESA and VF.FAMILIA = MO.FAMILIA join ") +
          fichaseguimento::Juncao(QStringLiteral("OFI"), QStringLiteral("VV")) + QStringLiteral(" where VV.EMPRESA = ") +
          empresa +
          QStringLiteral(" and VV.REVENDA_ORIGEM in (") + revendas + u')' + Em(QStringLiteral("VV.SITUACAO"), situacoes) +
          Em(QStringLiteral("VV.CATEGORIA_VEICULO"), categorias) +
          Em(QStringLiteral("VV.CATEGORIA_VEICULO"), semCategorias, true) +
          Em(QStringLiteral("OFI.COMBUSTIVEL"), combustiveis) + Em(QStringLiteral("VF.FAMILIA"), familias) +
          filtroMarca(QStringLiteral("(select GR2.MARCA from GER_REVENDA GR2 where GR2.EMPRESA = ") + empresa +
                      QStringLiteral(" and GR2.REVENDA in (") + revendas + QStringLiteral("))")) +
          Em(QStringLiteral("VV.MODELO"), modelos) + filtroTipoEVeiculos();
  }
  // CEST, the alias given in both select lists, breaks ties after the chosen ordering. Without
  // bPfOrdenar the database promises no order of rows.
  if (bPfOrdenar) sql += QStringLiteral(" order by ") + ordemOrderBy + QStringLiteral(", CEST");
  return sql;
}

// Lists the vehicles whose last movement up to the date is of one of the given transactions. It
// reuses the ordering, key and expense fields of the last MontaSQL and rewrites some of them, so
// call MontaSQL first with the matching options. The parameters without a name have no effect.
QString TdmFuncoesGerais::MontaSQLQtdVeicTerceiros(int PEmpresa, const QString &PRevenda,
                                                   const QString &PTransaPoderTerceiros,
                                                   const QString &PDataInvVeiculo, const QString & /*PDataIniTerc*/,
                                                   const QString & /*PDataFimTerc*/,
                                                   const QString & /*PSQLValCustoContabil*/,
                                                   const QString &PIndicaPropriedade, const QString &sPfVeiculos) {
  // Dealerships and transactions are written into the statement unconditionally, so these two
  // lists do not go through Lista, which would let an empty one pass as "no filter".
  const QString revendas = ListaLiteraisSQL(PRevenda);
  const QString transacoes = ListaLiteraisSQL(PTransaPoderTerceiros);
  const QString data = ZynUtils::DataLiteralSQL(PDataInvVeiculo);
  // The value is written into the select list as it came, so it must be a literal, such as 1 or
  // '1'. The test stands before the first change of a field: a refused value leaves the state of
  // the last build as it was.
  if (!ZynUtils::EhLiteralSQL(PIndicaPropriedade.trimmed())) throw ZynUtils::ESQLValorInvalido(PIndicaPropriedade);
  const QString banco = udmGeral::Contexto().BancoDados();

  // Not empty means the last build was of the current position; the entry invoice columns then
  // join the GROUP BY. The list ends in a comma because the other columns follow it directly.
  // After a past-date build it stays empty and adds nothing. A second call writes the same list
  // again.
  if (!sPvSQLValCustoContabilGoupBy.isEmpty())
    sPvSQLValCustoContabilGoupBy = QStringLiteral(
        "VV.EMPRESA_NFENTRADA, VV.REVENDA_NFENTRADA, VV.NUMERO_NOTA_NFENTRADA, VV.TIPO_TRANSACAO_NFENTRADA, "
        "VV.SERIE_NOTA_NFENTRADA, VV.CONTADOR_NFENTRADA, VV.VAL_CUSTO_CONTABIL, ");

  // The movement key: its date (or time), kind and operation as one sortable text. The operation
  // goes in with ten digits: compared as text, operation 9 of a day would pass its 10.
  auto chave = [&](const QString &C, const QString &T) -> QString {
    if (banco == u"ORACLE") {
      // With this indicator the time of processing goes into the key ahead of the kind. With an
      // exit at 09:00 and an entry at 15:00 of the same day, the key by date alone picks the exit,
      // since 'S' sorts after 'E', while this one picks the entry.
      if (PIndicaPropriedade.trimmed() == u"1" || PIndicaPropriedade.trimmed() == u"'1'")
        return QStringLiteral("TO_CHAR(%1.DTA_PROCESSAMENTO,'YYYY/MM/DD HH24:MI')||%2.TIPO||LPAD(%1.OPERACAO,10,'0')")
            .arg(C, T);
      return QStringLiteral("TO_CHAR(%1.DTA_ENTRADA_SAIDA,'YYYY/MM/DD')||%2.TIPO||LPAD(%1.OPERACAO,10,'0')").arg(C, T);
    }
    if (banco == u"INTERBASE")
      return QStringLiteral("CAST(%1.DTA_ENTRADA_SAIDA AS DATE)||%2.TIPO||LPAD(%1.OPERACAO, 10, '0')").arg(C, T);
    // The padding is done by cutting: operation 42 becomes '000000000042', and its last ten
    // characters are '0000000042'. The cast is needed because + with a number would add instead of
    // concatenating.
    if (banco == u"SQLSERVER")
      return QStringLiteral("convert(varchar, %1.DTA_ENTRADA_SAIDA, 111)+%2.TIPO+right('0000000000'+cast(%1.OPERACAO as "
                            "varchar(10)), 10)")
          .arg(C, T);
    // An unlisted kind stops the build here, unlike in TDialeto, which treats it as SQL Server.
    throw runtime::Exception(
        QStringLiteral("Banco de dados [%1] não suportado na posição de veículos em poder de terceiros.").arg(banco));
  };
  // Both sides of the equality come from the same function and differ only in their aliases. A key
  // written differently on one side would match no movement and leave the result empty.
  const QString chaveMovimento = chave(QStringLiteral("MC"), QStringLiteral("TT"));
  const QString chaveSub = chave(QStringLiteral("FMC1"), QStringLiteral("TT1"));

  // For a call with no build before it. Company and dealership are not needed in this default, as
  // the statement selects and groups by those of MC anyway.
  if (sPvOrdem.isEmpty()) sPvOrdem = QStringLiteral("VV.NOVO_USADO, VV.VEICULO, VV.CHASSI, VV.POSICAO_FISCAL");
  // Both empty means that no MontaSQL has run yet; the result then has the kind but no DADOS
  // column from this piece.
  if (sPvTipo.isEmpty() && sPvTipo1.isEmpty()) sPvTipo = QStringLiteral(" TT.TIPO ");
  // The select is grouped, so the expression needs an aggregate. The test for the prefix keeps a
  // second call from wrapping it again: "(case ..." becomes " MAX(case ..." once and then stays as
  // it is.
  if (!sPvDados.isEmpty() && !sPvDados.startsWith(QStringLiteral(" MAX"))) sPvDados = QStringLiteral(" MAX") + sPvDados;

  // Uses the expense choice stored by the last MontaSQL. Unlike the past position there, neither
  // the adjustments nor the services enter this cost.
  sPbSQLValCustoContabil = QStringLiteral("MAX(") + CustoPassado(data, bPvConsideraDespesas) +
                           QStringLiteral(") VAL_CUSTO_CONTABIL, MAX(") + CfopEntrada() + QStringLiteral(") CFOP_ENTRADA");

  // Columns the tax code and the follow-up card bring, grouped as they stand.
  const QString planas = QStringLiteral(
      "MC.TIPO_TRANSACAO, MC.EMPRESA, MC.REVENDA, MC.CLIENTE, MC.OPERACAO, MV.VAL_BASE_ICMS_RETIDO, MV.VAL_ICMS_RETIDO, "
      "MV.BC_OPER_PROPRIA, VV.FORMULA, VV.CATEGORIA_VEICULO, MC.NUMERO_NOTA_FISCAL, GCT.ORIGEM, GCT.CODIGO_CST, "
      "GCT.OPERACAO_FISCAL, OFI.IDENTIFICACAO, VV.CEST, MO.DES_MODELO");
  // The transaction filter stands outside the search for the greatest key, and this decides who is
  // listed: a vehicle that left on 10 March under a listed transaction and moved again on 20 March
  // under another has the second as its last movement, and is left out. The search stays within
  // the company and dealership of the movement and uses the same date limit as the outer filter.
  // Tax code and follow-up card come by left join, so a vehicle without them still appears.
  QString sql =
      QStringLiteral("SELECT ") + PIndicaPropriedade + QStringLiteral(" INDICA_PROPRIEDADE, ") + sPvOrdem +
      QStringLiteral(", MC.DTA_ENTRADA_SAIDA, MC.TIPO_TRANSACAO, MC.EMPRESA, MC.REVENDA, MC.CLIENTE, MC.OPERACAO, "
                     "MV.VAL_BASE_ICMS_RETIDO, MV.VAL_ICMS_RETIDO, MV.BC_OPER_PROPRIA, VV.FORMULA, VV.CATEGORIA_VEICULO, "
                     "MC.NUMERO_NOTA_FISCAL, GCT.ORIGEM ORIGEM_CST, GCT.CODIGO_CST, GCT.OPERACAO_FISCAL, "
                     "OFI.IDENTIFICACAO IDENTIFICACAO, cast('' as char(1)) SITUACAO_PAGAR, VV.CEST CEST_ITEM, MAX(") +
      kCest + QStringLiteral(") CEST, ") + sPbSQLValCustoContabil + QStringLiteral(", ") + sPvDados +
      ZynUtils::TextoCortadoSQL(banco, QStringLiteral("MO.DES_MODELO"), 50) + QStringLiteral(" DES_MODELO, ") + sPvTipo +
      QStringLiteral(" FROM FAT_MOVIMENTO_VEICULO MV join FAT_MOVIMENTO_CAPA MC on ") +
      JuncaoCapa(QStringLiteral("MC"), QStringLiteral("MV")) +
      QStringLiteral(" join FAT_TIPO_TRANSACAO TT on TT.TIPO_TRANSACAO = MC.TIPO_TRANSACAO join VEI_VEICULO VV on "
                     "VV.EMPRESA = MV.EMPRESA and VV.VEICULO = MV.VEICULO join VEI_MODELO MO on MO.EMPRESA = VV.EMPRESA "
                     "and MO.MODELO = VV.MODELO left join GER_CODIGO_TRIBUTACAO GCT on GCT.EMPRESA = MV.EMPRESA and "
                     "GCT.CODIGO_TRIBUTACAO = MV.CODTRIBUTACAO_VEICULO left join ") +
      fichaseguimento::Juncao(QStringLiteral("OFI"), QStringLiteral("VV")) + QStringLiteral(" WHERE MC.EMPRESA = ") +
      N(PEmpresa) + QStringLiteral(" and MC.REVENDA in (") + revendas +
      QStringLiteral(") and MC.STATUS = 'F' and MC.DTA_ENTRADA_SAIDA") + AteODia(data) + QStringLiteral(" and ") +
      chaveMovimento + QStringLiteral(" = (select MAX(") + chaveSub +
      QStringLiteral(") from FAT_MOVIMENTO_VEICULO FMV1 join FAT_MOVIMENTO_CAPA FMC1 on ") +
      JuncaoCapa(QStringLiteral("FMC1"), QStringLiteral("FMV1")) +
      QStringLiteral(" join FAT_TIPO_TRANSACAO TT1 on TT1.TIPO_TRANSACAO = FMC1.TIPO_TRANSACAO where FMV1.EMPRESA = "
                     "MV.EMPRESA and FMV1.VEICULO = MV.VEICULO and FMC1.EMPRESA = MC.EMPRESA and FMC1.REVENDA = MC.REVENDA "
                     "and FMC1.STATUS = 'F' and FMC1.DTA_ENTRADA_SAIDA") + AteODia(data) +
      QStringLiteral(") and TT.TIPO_TRANSACAO in (") + transacoes + u')' +
      (sPfVeiculos.isEmpty()
           ? QString()
           : QStringLiteral(" and ") + ZynUtils::MontaSQLInListas(QStringLiteral("MV.VEICULO"), sPfVeiculos, 900, true)) +
      QStringLiteral(" GROUP BY ") + sPvOrdem + QStringLiteral(", MC.DTA_ENTRADA_SAIDA, TT.TIPO, ") +
      sPvSQLValCustoContabilGoupBy + planas + QStringLiteral(" ORDER BY ") + sPvOrdem;
  return sql;
}

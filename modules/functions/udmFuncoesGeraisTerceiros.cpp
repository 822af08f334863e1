// Statement builders of the parts inventory with outside parties: parts of others held here,
// parts of the dealership held by others (work-order remittances, transactions the stock ignores,
// transfers, storage with others) and the parts a fulfilment operation moved.

#include <QStringList>

#include <cmath>

#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/Strings.h"

namespace {

QString N(int v) { return QString::number(v); }

// What the three builders share: the dealerships, the item conditions, groups and brands, the
// item-by-dealership source and the dates, each checked once.
struct TFiltroPecas {
  QString revendas, grupos, marcas, tabela, condicaoTabela, pecas, dataInicial, dataFinal;
  // The day after the final date, as a literal of the database kind: "on or before the final day"
  // reads "before this", as the invoices' entry date carries the time of day and "<=" the final
  // date would lose that day's invoices written after midnight.
  QString depoisDoFinal;
  int item = 0, primeiro = 0, ultimo = 0;

  TFiltroPecas(const QString &Revendas, int Item, const QString &Grupos, const QString &Marcas, int Primeiro,
               int Ultimo, const QString &Tabela, const QString &CondicaoTabela, const QString &Pecas,
               const QString &DataInicial, const QString &DataFinal)
      : revendas(ZynUtils::ListaLiteraisSQL(Revendas)),
        grupos(Grupos.isEmpty() ? Grupos : ZynUtils::ListaLiteraisSQL(Grupos)),
        marcas(Marcas.isEmpty() ? Marcas : ZynUtils::ListaLiteraisSQL(Marcas)),
        // Without a source of its own the statement reads PEC_ITEM_REVENDA and drops the condition.
        tabela(Tabela.isEmpty() ? QStringLiteral(" PEC_ITEM_REVENDA PIR ") : Tabela),
        condicaoTabela(Tabela.isEmpty() ? QString() : CondicaoTabela),
        pecas(Pecas),
        dataInicial(DataInicial.isEmpty() ? DataInicial : ZynUtils::DataLiteralSQL(DataInicial)),
        dataFinal(DataFinal.isEmpty() ? DataFinal : ZynUtils::DataLiteralSQL(DataFinal)),
        depoisDoFinal(DiaSeguinte(dataFinal)),
        item(Item),
        primeiro(Primeiro),
        ultimo(Ultimo) {}

  bool ComDatas() const { return !dataInicial.isEmpty() && !dataFinal.isEmpty(); }
  static QString DiaSeguinte(const QString &Literal) {
    TDateTime d = 0;
    if (Literal.isEmpty() || !ZynUtils::LeDataSQL(Literal, d)) return {};
    return ZynUtils::DataPSql(udmGeral::Contexto().BancoDados(), std::floor(d) + 1);
  }
  QString Item(const QString &Coluna) const {
    QString s;
    if (item >= 1) s += QStringLiteral(" and ") + Coluna + QStringLiteral(" = ") + N(item);
    if (!pecas.isEmpty()) s += QStringLiteral(" and ") + ZynUtils::MontaSQLInListas(Coluna, pecas, 900, false);
    return s;
  }
  QString Faixa(const QString &Coluna) const {
    QString s;
    if (primeiro != 0) s += QStringLiteral(" and ") + Coluna + QStringLiteral(" >= ") + N(primeiro);
    if (ultimo != 0) s += QStringLiteral(" and ") + Coluna + QStringLiteral(" <= ") + N(ultimo);
    return s;
  }
  // Brands count only together with groups.
  QString GruposMarcas() const {
    if (grupos.isEmpty()) return QString();
    return QStringLiteral(" and PIE.GRUPO in (") + grupos + u')' +
           (marcas.isEmpty() ? QString() : QStringLiteral(" and PIE.MARCA in (") + marcas + u')');
  }
  // The item, its dealership row, fiscal class and tax code; Origem names the item's source row.
  QString JuncoesItem(const QString &Juncao, const QString &Empresa, const QString &Revenda) const {
    return QStringLiteral(" join PEC_ITEM_ESTOQUE PIE on ") + Juncao + QStringLiteral(" left join ") + tabela +
           QStringLiteral(" on PIR.EMPRESA = ") + Empresa + QStringLiteral(" and PIR.REVENDA = ") + Revenda +
           QStringLiteral(" and PIR.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE left join PEC_CLASS_FISCAL PCF on PCF.POSICAO_FISCAL "
                          "= PIE.POSICAO_FISCAL and PCF.COD_SEGMENTO_NCM = coalesce(PIE.COD_SEGMENTO_NCM, 1) left join "
                          "GER_CODIGO_TRIBUTACAO GCT on GCT.EMPRESA = PIE.EMPRESA and GCT.CODIGO_TRIBUTACAO = "
                          "PIE.CODIGO_TRIBUTACAO_S");
  }
};

const QString kColunasItem = QStringLiteral(
    "PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO, PIE.DES_ITEM_ESTOQUE, PIE.UNIDADE_MEDIDA, PIE.POSICAO_FISCAL, "
    "PIE.COD_EAN_GTIN, PIE.COD_EAN_TRIB_GTIN");

QString JuncaoCapa(const QString &L) {
  return QStringLiteral(" join FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = %1.EMPRESA and FMC.REVENDA = %1.REVENDA and "
                        "FMC.NUMERO_NOTA_FISCAL = %1.NUMERO_NOTA_FISCAL and FMC.SERIE_NOTA_FISCAL = %1.SERIE_NOTA_FISCAL "
                        "and FMC.TIPO_TRANSACAO = %1.TIPO_TRANSACAO and FMC.CONTADOR = %1.CONTADOR join "
                        "FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO")
      .arg(L);
}

// An invoice or free-description line (alias L) of the parts-of-others and fulfilment layouts.
// Tip is the TIP column of the fulfilment layout (empty: none, and SUBSTITUICAO instead).
QString SelecaoMovimento(const TFiltroPecas &F, bool DescLivre, const QString &Qtd1, const QString &Qtd2,
                         const QString &Pedido, const QString &Tip) {
  const QString L = DescLivre ? QStringLiteral("FMD") : QStringLiteral("FMI");
  QStringList c{QStringLiteral("FMC.DTA_ENTRADA_SAIDA")};
  if (!Tip.isEmpty()) c << Tip + QStringLiteral(" TIP");
  c << QStringLiteral("FMC.EMPRESA") << QStringLiteral("FMC.REVENDA") << QStringLiteral("FMC.NUMERO_NOTA_FISCAL")
    << QStringLiteral("FMC.TIPO_TRANSACAO") << QStringLiteral("FMC.DTA_DOCUMENTO") << Pedido + QStringLiteral(" PEDIDO")
    << Qtd1 + QStringLiteral(" QUANTIDADE") << QStringLiteral("FMC.SERIE_NOTA_FISCAL")
    << QStringLiteral("PIE.ITEM_ESTOQUE") << QStringLiteral("FMC.TIPO_TRANSACAO")
    << QStringLiteral("PIR.BASE_ICMS_RETIDO") << QStringLiteral("PIR.VAL_ICMS_RETIDO")
    << Qtd2 + QStringLiteral(" QUANTIDADE") << QStringLiteral("FTT.TIPO")
    << QStringLiteral("PIR.QTD_CONTABIL QUANTIDADE_TOTAL") << QStringLiteral("FC.NOME") << QStringLiteral("PIE.MARCA")
    << QStringLiteral("PIE.GRUPO") << QStringLiteral("PIE.UNIDADE_MEDIDA") << QStringLiteral("PG.DES_GRUPO")
    << QStringLiteral("FMC.NUMERO_NOTA_FISCAL") << QStringLiteral("FMC.CLIENTE") << kColunasItem
    << L + QStringLiteral(".VAL_TOTAL VAL_TOTAL_NOTA_ITEM") << QStringLiteral("0 CLIENTE_NF") << QStringLiteral("PCF.CEST")
    << QStringLiteral("PIE.CEST CEST_ITEM") << QStringLiteral("GCT.ORIGEM ORIGEM_CST") << QStringLiteral("GCT.CODIGO_CST");
  if (Tip.isEmpty()) c << QStringLiteral("GCT.SUBSTITUICAO");
  c << QStringLiteral("GCT.OPERACAO_FISCAL") << QStringLiteral("FMC.REVENDA");
  const QString juncaoItem = DescLivre ? QStringLiteral("PIE.EMPRESA = FMD.EMPRESA and PIE.ITEM_ESTOQUE_PUB = FMD.CODIGO_ITEM")
                                       : QStringLiteral("PIE.EMPRESA = FMI.EMPRESA and PIE.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE");
  return QStringLiteral("select ") + c.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
         (DescLivre ? QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE FMD") : QStringLiteral("FAT_MOVIMENTO_ITEM FMI")) +
         JuncaoCapa(L) + F.JuncoesItem(juncaoItem, QStringLiteral("FMC.EMPRESA"), QStringLiteral("FMC.REVENDA")) +
         QStringLiteral(" left join PEC_GRUPO PG on PG.MARCA = PIE.MARCA and PG.GRUPO = PIE.GRUPO left join FAT_CLIENTE "
                        "FC on FC.CLIENTE = FMC.CLIENTE left join FAT_CODFISCAL_OPERACAO CFO on CFO.EMPRESA = %1.EMPRESA "
                        "and CFO.REVENDA = %1.REVENDA and CFO.CODFISCAL_OPERACAO = %1.CODFISCAL_OPERACAO")
             .arg(L);
}

QString EmpresaRevendas(const QString &Alias, int Empresa, const TFiltroPecas &F) {
  return QStringLiteral(" where ") + Alias + QStringLiteral(".EMPRESA = ") + N(Empresa) + QStringLiteral(" and ") + Alias +
         QStringLiteral(".REVENDA in (") + F.revendas + u')';
}

// The 24 columns of a parts-with-others part, grouped by its plain ones.
struct TParteTerceiros {
  QString item, nroOs, transacao, quantidade, base, valor, cliente, data, nota, total, clienteNf;
  bool somar = true;
  QString Texto(const QString &De) const {
    auto s = [&](const QString &e) { return somar ? QStringLiteral("sum(") + e + u')' : e; };
    // Constants stay out of the grouping.
    QStringList planas;
    for (const QString &c : {item, nroOs, transacao, QStringLiteral("FC.NOME"), cliente, data, nota, kColunasItem,
                             clienteNf, QStringLiteral("PIE.GRUPO"), QStringLiteral("PIE.MARCA"),
                             QStringLiteral("GCT.SUBSTITUICAO"), QStringLiteral("PCF.CEST"), QStringLiteral("PIE.CEST")})
      if (c.contains(u'.')) planas << c;
    return QStringLiteral("select ") + item + QStringLiteral(" ITEM_ESTOQUE, ") + nroOs + QStringLiteral(" NRO_OS, ") +
           transacao + QStringLiteral(" TIPO_TRANSACAO, ") + s(quantidade) + QStringLiteral(" QUANTIDADE, ") + s(base) +
           QStringLiteral(" BASE_ICMS_RETIDO, ") + s(valor) + QStringLiteral(" VAL_ICMS_RETIDO, FC.NOME, ") + cliente +
           QStringLiteral(" CLIENTE, ") + data + QStringLiteral(" DTA_ENTRADA_SAIDA, ") + nota +
           QStringLiteral(" NUMERO_NOTA_FISCAL, ") + kColunasItem + QStringLiteral(", ") + s(total) +
           QStringLiteral(" VAL_TOTAL_NOTA_ITEM, ") + clienteNf +
           QStringLiteral(" CLIENTE_NF, PIE.GRUPO, PIE.MARCA, GCT.SUBSTITUICAO, PCF.CEST, PIE.CEST CEST_ITEM") + De +
           (somar ? QStringLiteral(" group by ") + planas.join(QStringLiteral(", ")) : QString());
  }
};

}  // namespace

QString TdmFuncoesGerais::MontaSQLQtdPecasPertenceTerceiros(int pEmpresa, const QString &pRevenda, int pItemEstoque,
                                                            const QString &pDataInicial, const QString &pDataFinal,
                                                            const QString &pMostrarPT, const QString &PGrupos,
                                                            const QString &PMarcas, int PPItem, int PUItem,
                                                            const QString &PTabela, const QString &PAnoeMesTabela,
                                                            const QString &sPfPecas, bool PBalcao) {
  const TFiltroPecas F(pRevenda, pItemEstoque, PGrupos, PMarcas, PPItem, PUItem, PTabela, PAnoeMesTabela, sPfPecas,
                       pDataInicial, pDataFinal);
  const bool pendentes = pMostrarPT == u"P";
  const QString subtipos = QStringLiteral(
      " and (FTT.SUBTIPO_TRANSACAO in ('P', 'R') or (FTT.SUBTIPO_TRANSACAO = 'N' and CFO.SIMPLES_REMESSA_FCA = 'S'))");
  const QString data = F.ComDatas() ? QStringLiteral(" and FMC.DTA_ENTRADA_SAIDA < ") + F.depoisDoFinal : QString();
  auto sinal = [](const QString &L) {
    return QStringLiteral("case when FTT.TIPO = 'S' then -%1.QUANTIDADE else %1.QUANTIDADE end").arg(L);
  };
  // What is still here of an entry: its quantity less what went back on notes that name it. The
  // notes name the entry, not its line: with the item on several lines of the entry, what went
  // back is taken from those lines in their order, once (from each line, 4 returned of two lines
  // of 5 left 1 and 1 here instead of 1 and 5). A line keeps what its lines up to it brought, less
  // all that went back, within its own quantity. Only the lines of the outside party's count: on a
  // plain entry a line of the item with a CFOP of no remittance is ours, and what went back taken
  // from it first left the remittance line showing all it brought.
  const QString devolvido = QStringLiteral(
      "coalesce((select sum(FMI2.QUANTIDADE) from FAT_MOVIMENTO_ITEM FMI2 join FAT_MOVIMENTO_CAPA FMC2 on "
      "FMC2.EMPRESA = FMI2.EMPRESA and FMC2.REVENDA = FMI2.REVENDA and FMC2.NUMERO_NOTA_FISCAL = "
      "FMI2.NUMERO_NOTA_FISCAL and FMC2.SERIE_NOTA_FISCAL = FMI2.SERIE_NOTA_FISCAL and FMC2.TIPO_TRANSACAO = "
      "FMI2.TIPO_TRANSACAO and FMC2.CONTADOR = FMI2.CONTADOR join FAT_TIPO_TRANSACAO FTT2 on FTT2.TIPO_TRANSACAO = "
      "FMC2.TIPO_TRANSACAO where FMI2.EMPRESA = FMI.EMPRESA and FMI2.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE and "
      "FMC2.STATUS = 'F' and FTT2.TIPO = 'S' and FTT2.SUBTIPO_TRANSACAO in ('P', 'R') and "
      "FMC2.FATOPERACAO_ORIGINAL_PT = FMC.FATOPERACAO), 0)");
  const QString ateALinha = QStringLiteral(
      "(select sum(FMI3.QUANTIDADE) from FAT_MOVIMENTO_ITEM FMI3 where FMI3.EMPRESA = FMI.EMPRESA and FMI3.REVENDA = "
      "FMI.REVENDA and FMI3.NUMERO_NOTA_FISCAL = FMI.NUMERO_NOTA_FISCAL and FMI3.SERIE_NOTA_FISCAL = "
      "FMI.SERIE_NOTA_FISCAL and FMI3.TIPO_TRANSACAO = FMI.TIPO_TRANSACAO and FMI3.CONTADOR = FMI.CONTADOR and "
      "FMI3.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE and FMI3.ORDEM <= FMI.ORDEM and (FTT.SUBTIPO_TRANSACAO in ('P', 'R') or "
      "exists (select 1 from FAT_CODFISCAL_OPERACAO CFO3 where CFO3.EMPRESA = FMI3.EMPRESA and CFO3.REVENDA = "
      "FMI3.REVENDA and CFO3.CODFISCAL_OPERACAO = FMI3.CODFISCAL_OPERACAO and CFO3.SIMPLES_REMESSA_FCA = 'S')))");
  const QString resta = QStringLiteral("(") + ateALinha + QStringLiteral(" - ") + devolvido + u')';
  const QString pendente = QStringLiteral("(case when %1 >= coalesce(FMI.QUANTIDADE, 0) then coalesce(FMI.QUANTIDADE, 0) "
                                          "when %1 <= 0 then 0 else %1 end)")
                               .arg(resta);
  QString sql = SelecaoMovimento(F, false, sinal(QStringLiteral("FMI")), pendentes ? pendente : sinal(QStringLiteral("FMI")),
                                 QStringLiteral("FMC.PEDIDO"), {}) +
                EmpresaRevendas(QStringLiteral("FMC"), pEmpresa, F) + QStringLiteral(" and FMC.STATUS = 'F'") +
                F.condicaoTabela + F.Item(QStringLiteral("FMI.ITEM_ESTOQUE")) + data +
                QStringLiteral(" and FMC.INTEGRACAO_LIVRO_FISCAL = 'S'") + subtipos;
  if (pendentes)
    sql += QStringLiteral(" and FTT.TIPO = 'E' and ") + pendente + QStringLiteral(" > 0") + F.GruposMarcas() +
           F.Faixa(QStringLiteral("FMI.ITEM_ESTOQUE"));
  if (PBalcao)
    sql += QStringLiteral(" union all ") +
           SelecaoMovimento(F, true, sinal(QStringLiteral("FMD")), sinal(QStringLiteral("FMD")),
                            QStringLiteral("cast(null as integer)"), {}) +
           EmpresaRevendas(QStringLiteral("FMC"), pEmpresa, F) + QStringLiteral(" and FMC.STATUS = 'F'") +
           F.condicaoTabela + F.Item(QStringLiteral("PIE.ITEM_ESTOQUE")) + data + QStringLiteral(" and FTT.TIPO = 'S'") +
           subtipos;
  return sql + QStringLiteral(" order by 1");
}

QString TdmFuncoesGerais::MontaSQLQtdPecasTerceiros(int pEmpresa, const QString &pRevenda, int pItemEstoque,
                                                    const QString &pDataInicial, const QString &pDataFinal,
                                                    const QString &PGrupos, const QString &PMarcas,
                                                    const QString &PTabela, const QString &PAnoeMesTabela, int PAno,
                                                    int PMes, bool PConsideraTransfTerceiros, int PPItem, int PUItem,
                                                    const QString &sPfPecas) {
  const TFiltroPecas F(pRevenda, pItemEstoque, PGrupos, PMarcas, PPItem, PUItem, PTabela, PAnoeMesTabela, sPfPecas,
                       pDataInicial, pDataFinal);
  if (pEmpresa != EmpresaA || pRevenda != RevendaA) {
    EmpresaA = pEmpresa;
    RevendaA = pRevenda;
    sPvTransacoes_Fora = ObtemTransacoesNaoConsiderar();
  }
  const QString banco = ContextoAplicacao().BancoDados();
  // The work order's number as text, whole: eleven characters hold any integer with its sign, so
  // no order number is cut to another order's number.
  const QString vazioOs = QStringLiteral("cast('' as varchar(11))");
  const QString filtros = F.GruposMarcas() + F.Faixa(QStringLiteral("PIE.ITEM_ESTOQUE"));

  // Work-order parts sent out; a remittance counts while it has not come back.
  TParteTerceiros os{QStringLiteral("POS.ITEM_ESTOQUE"),      QStringLiteral("cast(POS.NRO_OS as varchar(11))"),
                     QStringLiteral("FMC.TIPO_TRANSACAO"),    QStringLiteral("POS.QUANTIDADE"),
                     QStringLiteral("PIR.BASE_ICMS_RETIDO"),  QStringLiteral("PIR.VAL_ICMS_RETIDO"),
                     QStringLiteral("FC.CLIENTE"),            QStringLiteral("FMC.DTA_ENTRADA_SAIDA"),
                     QStringLiteral("FMC.NUMERO_NOTA_FISCAL"), QStringLiteral("POS.VAL_UNITARIO * POS.QUANTIDADE"),
                     QStringLiteral("FMC.CLIENTE")};
  const QString deOs =
      QStringLiteral(" from OFI_PECA_OS POS") +
      F.JuncoesItem(QStringLiteral("PIE.EMPRESA = POS.EMPRESA and PIE.ITEM_ESTOQUE = POS.ITEM_ESTOQUE"),
                    QStringLiteral("POS.EMPRESA"), QStringLiteral("POS.REVENDA")) +
      QStringLiteral(" join OFI_ORDEM_SERVICO OOS on OOS.EMPRESA = POS.EMPRESA and OOS.REVENDA = POS.REVENDA and "
                     "OOS.NRO_OS = POS.NRO_OS join OFI_ATENDIMENTO OA on OA.EMPRESA = OOS.EMPRESA and OA.REVENDA = "
                     "OOS.REVENDA and OA.CONTATO = OOS.CONTATO join CAC_CONTATO CC on CC.EMPRESA = OA.EMPRESA and "
                     "CC.REVENDA = OA.REVENDA and CC.CONTATO = OA.CONTATO left join FAT_CLIENTE FC on FC.CLIENTE = "
                     "CC.CLIENTE left join FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = POS.EMPRESA and FMC.REVENDA = "
                     "POS.REVENDA and FMC.CONTATO = POS.CONTATO_NF_REMESSA and FMC.INTEGRACAO_LIVRO_FISCAL = 'S'") +
      EmpresaRevendas(QStringLiteral("POS"), pEmpresa, F) + F.condicaoTabela + F.Item(QStringLiteral("POS.ITEM_ESTOQUE"));
  QString sql;
  if (F.ComDatas()) {
    // Back only with a finished return note up to the final day: a return contact whose note was
    // cancelled, or has none yet, brought nothing back, and the part is still with the party.
    const QString naoVoltou =
        QStringLiteral(" and not exists (select 1 from FAT_MOVIMENTO_CAPA FMR where FMR.EMPRESA = POS.EMPRESA and "
                       "FMR.REVENDA = POS.REVENDA and FMR.CONTATO = POS.CONTATO_NF_RETORNO and FMR.STATUS = 'F' and "
                       "FMR.DTA_ENTRADA_SAIDA < ") + F.depoisDoFinal + u')';
    sql = os.Texto(deOs + QStringLiteral(" and FMC.DTA_ENTRADA_SAIDA >= ") + F.dataInicial +
                   QStringLiteral(" and FMC.DTA_ENTRADA_SAIDA < ") + F.depoisDoFinal + naoVoltou + filtros) +
          QStringLiteral(" union ") +
          os.Texto(deOs + QStringLiteral(" and FMC.DTA_ENTRADA_SAIDA < ") + F.dataInicial + naoVoltou + filtros);
  } else {
    sql = os.Texto(deOs + QStringLiteral(" and POS.SITUACAO = 'T'") + filtros);
  }

  // Outgoing invoice items that are no work-order remittance and were not reversed. As of a final
  // date a note reversed after it was still with the party then, as a remittance returned later is.
  auto ateOFinal = [&](const char *Coluna) {
    return pDataFinal.isEmpty() ? QString()
                                : QStringLiteral(" and %1 < ").arg(QLatin1String(Coluna)) + F.depoisDoFinal;
  };
  TParteTerceiros nota{QStringLiteral("FMI.ITEM_ESTOQUE"),      vazioOs,
                       QStringLiteral("FMC.TIPO_TRANSACAO"),    QStringLiteral("FMI.QUANTIDADE"),
                       QStringLiteral("PIR.BASE_ICMS_RETIDO"),  QStringLiteral("PIR.VAL_ICMS_RETIDO"),
                       QStringLiteral("FC.CLIENTE"),            QStringLiteral("FMC.DTA_ENTRADA_SAIDA"),
                       QStringLiteral("FMC.NUMERO_NOTA_FISCAL"), QStringLiteral("FMI.VAL_TOTAL"),
                       QStringLiteral("0")};
  auto saidas = [&](const QString &Condicao) {
    return nota.Texto(
        QStringLiteral(" from FAT_MOVIMENTO_ITEM FMI") + JuncaoCapa(QStringLiteral("FMI")) +
        F.JuncoesItem(QStringLiteral("PIE.EMPRESA = FMI.EMPRESA and PIE.ITEM_ESTOQUE = FMI.ITEM_ESTOQUE"),
                      QStringLiteral("FMC.EMPRESA"), QStringLiteral("FMC.REVENDA")) +
        QStringLiteral(" left join FAT_CLIENTE FC on FC.CLIENTE = FMC.CLIENTE") +
        EmpresaRevendas(QStringLiteral("FMC"), pEmpresa, F) + F.condicaoTabela +
        QStringLiteral(" and FMC.STATUS = 'F' and FTT.TIPO = 'S' and FMC.INTEGRACAO_LIVRO_FISCAL = 'S'") + Condicao +
        // Sent on the final day is still with the party when the period closes.
        ateOFinal("FMC.DTA_ENTRADA_SAIDA") +
        QStringLiteral(" and not exists (select 1 from OFI_PECA_OS POS2 where POS2.EMPRESA = FMC.EMPRESA and "
                       "POS2.REVENDA = FMC.REVENDA and POS2.CONTATO_NF_REMESSA = FMC.CONTATO) and not exists (select 1 "
                       "from FAT_MOVIMENTO_CAPA FMX where FMX.FATOPERACAO_ORIGINAL = FMC.FATOPERACAO") +
        ateOFinal("FMX.DTA_ENTRADA_SAIDA") + u')' + F.Item(QStringLiteral("FMI.ITEM_ESTOQUE")) + filtros);
  };
  if (!sPvTransacoes_Fora.isEmpty())
    sql += QStringLiteral(" union ") +
           saidas(QStringLiteral(" and FMC.TIPO_TRANSACAO in (") + ZynUtils::ListaLiteraisSQL(sPvTransacoes_Fora) + u')');
  if (PConsideraTransfTerceiros) sql += QStringLiteral(" union ") + saidas(QStringLiteral(" and FTT.SUBTIPO_TRANSACAO = 'S'"));

  // Parts stored with others in the month.
  const bool ib = banco == u"INTERBASE";
  const QString dataArmazem =
      pDataFinal.isEmpty() ? (ib ? QStringLiteral("cast(null as timestamp)") : QStringLiteral("null"))
                           : (ib ? QStringLiteral("cast(") + F.dataFinal + QStringLiteral(" as timestamp)") : F.dataFinal);
  TParteTerceiros armazem{QStringLiteral("PIA.ITEM_ESTOQUE"), vazioOs, QStringLiteral("cast('' as varchar(5))"),
                          QStringLiteral("PIA.QUANTIDADE"),   QStringLiteral("PIR.BASE_ICMS_RETIDO"),
                          QStringLiteral("PIR.VAL_ICMS_RETIDO"), QStringLiteral("PIA.CLIENTE_ARMAZEM"), dataArmazem,
                          QStringLiteral("0"),                QStringLiteral("PIR.VAL_ESTOQUE"),
                          QStringLiteral("PIA.CLIENTE_ARMAZEM"), false};
  // Its rows are not summed and carry no dealership: two dealerships storing the same item with
  // the same party in the same quantity give equal rows, which a plain union would fold into one.
  // No other part can give such a row (note 0, no transaction), so nothing is counted twice.
  sql += QStringLiteral(" union all ") +
         armazem.Texto(QStringLiteral(" from PEC_ITEM_ARMAZEM PIA") +
                       F.JuncoesItem(QStringLiteral("PIE.EMPRESA = PIA.EMPRESA and PIE.ITEM_ESTOQUE = PIA.ITEM_ESTOQUE"),
                                     QStringLiteral("PIA.EMPRESA"), QStringLiteral("PIA.REVENDA")) +
                       QStringLiteral(" left join FAT_CLIENTE FC on FC.CLIENTE = PIA.CLIENTE_ARMAZEM") +
                       EmpresaRevendas(QStringLiteral("PIA"), pEmpresa, F) + F.condicaoTabela +
                       QStringLiteral(" and PIA.ANO = ") + N(PAno) + QStringLiteral(" and PIA.MES = ") + N(PMes) +
                       filtros);
  return sql + QStringLiteral(" order by 1");
}

QString TdmFuncoesGerais::MontaSQLQtdFulfillment(int pEmpresa, const QString &pRevenda, int pItemEstoque,
                                                 const QString &pDataInicial, const QString &pDataFinal,
                                                 const QString &pTipoFulfillment, const QString &pTabela,
                                                 const QString &sPfPecas, const QString &pAnoMesTabela, int /*pAno*/,
                                                 int /*pMes*/, int PPItem, int PUItem) {
  const TFiltroPecas F(pRevenda, pItemEstoque, {}, {}, PPItem, PUItem, pTabela, pAnoMesTabela, sPfPecas, pDataInicial,
                       pDataFinal);
  TAplicacao &apl = ContextoAplicacao();
  const QString tipoNota = udmConexao::Conexao().ExecutaSQLString(
      QStringLiteral("select TIPO_TRANSACAO_NFFULFILL from PEC_PARAMETRO where EMPRESA = ") + N(apl.Empresa()) +
      QStringLiteral(" and REVENDA = ") + N(apl.Revenda()));
  const QString data = F.ComDatas() ? QStringLiteral(" and FMC.DTA_ENTRADA_SAIDA < ") + F.depoisDoFinal : QString();
  // The item, or the range when no item is given.
  auto itens = [&](const QString &Coluna) {
    return (pItemEstoque >= 1 ? QString() : F.Faixa(Coluna)) + F.Item(Coluna);
  };
  auto parte = [&](bool DescLivre, const char *Tip, const QString &Condicao) {
    const QString L = DescLivre ? QStringLiteral("FMD.QUANTIDADE") : QStringLiteral("FMI.QUANTIDADE");
    return SelecaoMovimento(F, DescLivre, L, L, DescLivre ? QStringLiteral("cast(null as integer)") : QStringLiteral("FMC.PEDIDO"),
                            QString::fromLatin1(Tip)) +
           EmpresaRevendas(QStringLiteral("FMC"), pEmpresa, F) + QStringLiteral(" and FMC.STATUS = 'F'") + Condicao +
           itens(DescLivre ? QStringLiteral("PIE.ITEM_ESTOQUE") : QStringLiteral("FMI.ITEM_ESTOQUE")) + data;
  };
  const QString subtipo = QStringLiteral(" and FTT.SUBTIPO_TRANSACAO = ") + runtime::QuotedStr(pTipoFulfillment);
  return parte(false, "'X'", subtipo + QStringLiteral(" and FMC.INTEGRACAO_LIVRO_FISCAL = 'S'") + F.condicaoTabela) +
         QStringLiteral(" union all ") + parte(true, "'X'", subtipo) + QStringLiteral(" union all ") +
         parte(false, "'S'", QStringLiteral(" and FMC.TIPO_TRANSACAO = ") + runtime::QuotedStr(tipoNota));
}

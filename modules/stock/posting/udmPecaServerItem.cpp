// The stock posting's steps that follow an item's stock statement: sale prices and the last
// purchase of a normal entry, the secondary quantities (third parties, a customer's warehouse,
// litigation), entry and exit dates, the movement order on the invoice line and sales demand.
#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/stock/posting/udmPecaServerPostagem.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/FloatFormat.h"

namespace {

using postagem::Liga;
using postagem::Num;
using postagem::RevendaDoPedido;
using postagem::Valor;
using postagem::Txt;

// A margin as the price expression takes it: two decimals, a point, no thousands.
QString TextoMargem(double Margem) {
  runtime::FormatSettings fs;
  fs.DecimalSeparator = u'.';
  fs.ThousandSeparator = QChar();
  return runtime::FormatFloat(QStringLiteral("###0.00"), Margem, fs);
}

}  // namespace

void TdmPecaServer::FinalizaItem(TPostagem &P, const TLinha &Linha, int Item) {
  if (P.TipoLetra == u'E' && P.SubtipoLetra == u'N' && P.Operacao == u"N") PrecosUltimaCompra(P, Linha, Item);
  QuantidadesDatasDemanda(P, Linha, Item);
  if (P.TipoLetra != u'E') return;
  const double recebidoAntes = RecebePedido(P, Linha, Item);
  // Lines come ordered by part and order: the second line of one part and order was distributed
  // and notified with the first (the distribution sums the quantity of both). Order numbers are
  // each dealership's own: a line of another dealership's order of the same number is its own
  // order, distributed with its own lines, on a transfer as on any entry.
  const int itemLinha = Valor(Linha, "ITEM_ESTOQUE").toInt();
  const QString pedido = Valor(Linha, "PEDIDO").toString();
  TAtendidos atendidos;
  const bool transferencia = P.SubtipoLetra == u'T';
  atendidos.Coluna = transferencia ? QStringLiteral("REVENDA") : QStringLiteral("REVENDA_PEDIDO");
  atendidos.RevendaPedido = pedido.trimmed().isEmpty() ? P.Revenda : RevendaDoPedido(Linha);
  atendidos.Revenda = transferencia ? P.Revenda : atendidos.RevendaPedido;
  const bool repete = P.HaAnterior && P.ItemAnterior == itemLinha && P.PedidoAnterior == pedido &&
                      P.RevendaAnterior == atendidos.RevendaPedido;
  P.HaAnterior = true;
  P.ItemAnterior = itemLinha;
  P.PedidoAnterior = pedido;
  P.RevendaAnterior = atendidos.RevendaPedido;
  if (repete || P.Operacao != u"N") return;
  if (!pedido.trimmed().isEmpty()) {
    atendidos.Pedidos = Txt(pedido);
    DistribuiPendentes(P, Linha, Item, recebidoAntes, atendidos);
  }
  AvisaPendentes(P, Linha, Item, atendidos);
}

void TdmPecaServer::PrecosUltimaCompra(TPostagem &P, const TLinha &, int Item) {
  data::Connection &C = P.Con;
  const TLinha g = Consulta(C, sqlTrNF03_,
                            QStringLiteral("select PG.PRECO_AUTOMATICO, PG.CALCULO_PRECO_AUTOMATICO, PG.PCT_LUCRO, "
                                           "PG.PRECO_REVENDA, PIE.PCT_LUCRO_ITEM from PEC_ITEM_ESTOQUE PIE join "
                                           "PEC_GRUPO PG on PG.GRUPO = PIE.GRUPO and PG.MARCA = PIE.MARCA where "
                                           "PIE.EMPRESA = %1 and PIE.ITEM_ESTOQUE = :ITEM")
                                .arg(P.Empresa),
                            {{QStringLiteral("ITEM"), Item}});
  if (!g.empty() && Valor(g, "PRECO_AUTOMATICO").toString() == u"S") {
    const double margem = Valor(g, "PCT_LUCRO_ITEM").toDouble() > 0 ? Valor(g, "PCT_LUCRO_ITEM").toDouble()
                                                                     : Valor(g, "PCT_LUCRO").toDouble();
    const QString calculo = Valor(g, "CALCULO_PRECO_AUTOMATICO").toString();
    const QString base = calculo == u"C"                         ? P.CustoUnitario
                         : calculo == u"U" && P.ValorAquisicao ? P.AquisicaoUnitaria
                                                               : P.PrecoLiquidoUnitario;
    // The database works the price out, as it always did.
    const QString preco = base + QStringLiteral(" + (") + base + QStringLiteral(" * ") + TextoMargem(margem) +
                          QStringLiteral("/100)");
    if (ctx_.Contexto().Revenda() == 1 || Valor(g, "PRECO_REVENDA").toString() != u"S") {
      // A second line of the part (two orders) prices it again, but the previous price stays the
      // one before this invoice: shifted again, it became the price the first line had just set.
      const bool primeira = P.Repreciadas.insert(Item).second;
      Executa(C, sqlTrNF03_,
              QStringLiteral("update PEC_ITEM_ESTOQUE set %5DTA_PRECO_ATUAL = %1, PRECO_A_VISTA = %2, "
                             "PRECO_PUBLICO_ATUAL = %2 where EMPRESA = %3 and ITEM_ESTOQUE = %4")
                  .arg(P.SqlDataDocumento, preco, QString::number(P.Empresa), QString::number(Item),
                       primeira ? QStringLiteral("DTA_PRECO_ANTER = DTA_PRECO_ATUAL, PRECO_PUBLICO_ANTER = "
                                                 "PRECO_PUBLICO_ATUAL, ")
                                : QString()));
    } else {
      const int tabelas[] = {TabelaPrecoRevenda(P, QStringLiteral("PRECO_PUBLICO_ATUAL"), QStringLiteral("PRECO_PUBLICO_")),
                             TabelaPrecoRevenda(P, QStringLiteral("PRECO_A_VISTA"), QStringLiteral("PRECO_A_VISTA_"))};
      for (int tabela : tabelas) {
        const QString onde = QStringLiteral(" where EMPRESA = %1 and TABELA = %2 and ITEM_ESTOQUE = %3")
                                 .arg(P.Empresa)
                                 .arg(tabela)
                                 .arg(Item);
        if (Consulta(C, sqlTrNF03_, QStringLiteral("select PRECO from PEC_TABELA_PRECO_ITEM") + onde).empty())
          Executa(C, sqlTrNF03_,
                  QStringLiteral("insert into PEC_TABELA_PRECO_ITEM (EMPRESA, TABELA, ITEM_ESTOQUE, PRECO, "
                                 "DTA_PRECO_ATUAL) values (%1, %2, %3, %4, %5)")
                      .arg(QString::number(P.Empresa), QString::number(tabela), QString::number(Item), preco,
                           P.SqlDataDocumento));
        else
          Executa(C, sqlTrNF03_,
                  QStringLiteral("update PEC_TABELA_PRECO_ITEM set PRECO = %1, DTA_PRECO_ATUAL = %2")
                          .arg(preco, P.SqlDataDocumento) +
                      onde);
      }
    }
  }
  TParametros valores{{QStringLiteral("ITEM"), Item}};
  // Two lines of the part (two orders) make one purchase: its quantity and unit net price are the
  // invoice's, which the last of them writes.
  const QString qtd = Liga(valores, QStringLiteral("QTD"), Num(P.DaNota[Item].Quantidade));
  const QString custo = Liga(valores, QStringLiteral("CUSTO"), P.PrecoLiquidoUnitarioNota);
  Executa(C, sqlTrNF03_,
          QStringLiteral("update PEC_ITEM_REVENDA set DTA_ULT_COMPRA = %1, QTD_ULT_COMPRA = %2, CUS_ULT_COMPRA = %3")
                  .arg(P.SqlDataDocumento, qtd, custo) +
              P.EstoqueItem(),
          valores);
}

int TdmPecaServer::TabelaPrecoRevenda(TPostagem &P, const QString &Coluna, const QString &Prefixo) {
  data::Connection &C = P.Con;
  const int empresa = ctx_.Contexto().Empresa(), revenda = ctx_.Contexto().Revenda();
  const QString daRevenda = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2").arg(empresa).arg(revenda);
  const TLinha par = Consulta(C, sqlTrNF03_, QStringLiteral("select %1 from PEC_PARAMETRO").arg(Coluna) + daRevenda);
  const QVariant atual = Valor(par, Coluna.toLatin1().constData());
  if (!atual.isNull() && !atual.toString().isEmpty()) return atual.toInt();
  const QString descricao = Txt(Prefixo + QStringLiteral("%1.%2").arg(empresa).arg(revenda));
  // A dealership without a parts-parameters row has nowhere to keep the number: the table made
  // for it before, found by its name, serves again, or every item made two new tables.
  if (par.empty()) {
    const TLinha feita = Consulta(C, sqlTrNF03_,
                                  QStringLiteral("select max(TABELA) TABELA from PEC_TABELA_PRECO where EMPRESA = %1 "
                                                 "and DESCRICAO = %2")
                                      .arg(QString::number(empresa), descricao));
    const QVariant tabela = Valor(feita, "TABELA");
    if (!tabela.isNull()) return tabela.toInt();
  }
  // One counter per company hands out table numbers inside the posting's transaction, so two
  // postings never take the same one; it starts above the tables the company already has.
  qint64 tabela = NumeroTransacao(C, empresa, 0, QStringLiteral("PEC_TABELA_PRECO"), QStringLiteral("TABELA"));
  const TLinha mx = Consulta(C, sqlTrNF03_,
                             QStringLiteral("select coalesce(max(TABELA), 0) MAIOR from PEC_TABELA_PRECO where EMPRESA = %1")
                                 .arg(empresa));
  const qint64 maior = Valor(mx, "MAIOR").toLongLong();
  if (tabela <= maior) {
    NumeroTransacao(C, empresa, 0, QStringLiteral("PEC_TABELA_PRECO"), QStringLiteral("TABELA"), int(maior + 1 - tabela));
    tabela = maior + 1;
  }
  Executa(C, sqlTrNF03_,
          QStringLiteral("insert into PEC_TABELA_PRECO (EMPRESA, TABELA, DESCRICAO) values (%1, %2, %3)")
              .arg(QString::number(empresa), QString::number(tabela), descricao));
  Executa(C, sqlTrNF03_, QStringLiteral("update PEC_PARAMETRO set %1 = %2").arg(Coluna).arg(tabela) + daRevenda);
  return int(tabela);
}

void TdmPecaServer::LiberaNegociacaoBalcao(TPostagem &P, int Item, const QString &Literal) {
  const QString onde = P.EstoqueItem();
  TParametros doItem{{QStringLiteral("ITEM"), Item}};
  const QString quantidade = Liga(doItem, QStringLiteral("QTD"), Literal);
  for (const char *b : {"N", "S"}) {
    const QString col = *b == 'N' ? QStringLiteral("QTD_NEGOCIACAO") : QStringLiteral("QTD_NEGOCIACAO_BOUTIQUE");
    Executa(P.Con, sqlTrNF03_,
            QStringLiteral("UPDATE PEC_ITEM_REVENDA SET %1 = 0").arg(col) + onde +
                QStringLiteral(" and %1 <= %2").arg(col, quantidade) + P.BalcaoComprometido(QString::fromLatin1(b)),
            doItem);
  }
  for (const char *b : {"N", "S"}) {
    const QString col = *b == 'N' ? QStringLiteral("QTD_NEGOCIACAO") : QStringLiteral("QTD_NEGOCIACAO_BOUTIQUE");
    Executa(P.Con, sqlTrNF03_,
            QStringLiteral("UPDATE PEC_ITEM_REVENDA SET %1 = %1 - %2").arg(col, quantidade) + onde +
                QStringLiteral(" and %1 > %2").arg(col, quantidade) + P.BalcaoComprometido(QString::fromLatin1(b)),
            doItem);
  }
}

void TdmPecaServer::QuantidadesDatasDemanda(TPostagem &P, const TLinha &Linha, int Item) {
  data::Connection &C = P.Con;
  const QString literal = Num(Valor(Linha, "QUANTIDADE").toDouble());
  // Every statement here names the part as ":ITEM" and the quantity as ":QTD" (see Liga).
  const QString onde = P.EstoqueItem();
  const TParametros doItem{{QStringLiteral("ITEM"), Item}};
  TParametros comQtd = doItem;
  const QString q = Liga(comQtd, QStringLiteral("QTD"), literal);
  auto executa = [&](const QString &Sql) { Executa(C, sqlTrNF03_, Sql, doItem); };
  auto executaQtd = [&](const QString &Sql) { Executa(C, sqlTrNF03_, Sql, comQtd); };
  auto move = [&](const char *Coluna, const QString &Sinal) {
    executaQtd(QStringLiteral("UPDATE PEC_ITEM_REVENDA SET %1 = %1%2%3, ORDEM_TRANSACAO = ORDEM_TRANSACAO + 1")
                .arg(QString::fromLatin1(Coluna), Sinal, q) +
            onde);
  };
  // What falls below a hundredth is nothing.
  auto zeraResto = [&](const char *Tabela, const char *Coluna, const QString &Onde) {
    executa(QStringLiteral("UPDATE %1 SET %2 = 0").arg(QString::fromLatin1(Tabela), QString::fromLatin1(Coluna)) + Onde +
            QStringLiteral(" and %1 < 0.01").arg(QString::fromLatin1(Coluna)));
  };
  const QChar tipo = P.TipoLetra, sub = P.SubtipoLetra;

  // Return of parts that were sent to third parties.
  if (tipo == u'E' && sub == u'D' && P.TipoRef.startsWith(u'S') && P.SubtipoRef.startsWith(u'S'))
    move("QTD_TERCEIROS", P.Oposto);
  // Parts sent to third parties: the contact's committed counter-sale negotiation is released.
  if (sub == u'S') {
    LiberaNegociacaoBalcao(P, Item, literal);
    move("QTD_TERCEIROS", P.Oposto);
    zeraResto("PEC_ITEM_REVENDA", "QTD_TERCEIROS", onde);
  }
  // Parts that belong to third parties.
  if (sub == u'P' || sub == u'R') {
    P.TerceirosPossui = true;
    if (P.PertenceTerceiros) {
      const bool move = tipo == u'E' || (tipo == u'S' && P.Origem == u"ATENDIMENTOBALCAO");
      Executa(C, sqlTrNF03_,
              QStringLiteral("UPDATE PEC_ITEM_REVENDA SET ORDEM_TRANSACAO = ORDEM_TRANSACAO + 1, "
                             "QTD_PERTENCE_TERCEIROS = coalesce(QTD_PERTENCE_TERCEIROS, 0)") +
                  (move ? P.Sinal + q : QString()) + onde,
              move ? comQtd : doItem);
    }
    zeraResto("PEC_ITEM_REVENDA", "QTD_PERTENCE_TERCEIROS", onde);
  }
  // A customer's warehouse: its returns and exits move an existing row of the month; a warehouse
  // movement bringing parts in creates the row when the month has none. What goes back into the warehouse is never
  // dropped: a posted return is kept as the warehouse movement keeps it (the month's row, made when
  // missing), and undoing a sale gives its quantity back to the month's row even when the sale left
  // it at 0. Only what comes out needs a row holding something to come out of.
  const int clienteArmazem = Valor(Linha, "CLIENTE_ARMAZEM").toInt();
  const bool armazem = clienteArmazem > 0 && ((tipo != u'S' && sub == u'D') || (tipo == u'S' && (sub == u'N' || sub == u'D')));
  if (armazem || sub == u'Z') {
    const int cliente = clienteArmazem > 0 ? clienteArmazem : Valor(P.Capa, "CLIENTE").toInt();
    const QString linhaArmazem =
        QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and ITEM_ESTOQUE = :ITEM and CLIENTE_ARMAZEM = %3 and ANO = "
                       "%4 and MES = %5")
            .arg(P.Empresa)
            .arg(P.Revenda)
            .arg(cliente)
            .arg(ZynUtils::Ano(P.DataEntradaSaida))
            .arg(ZynUtils::Mes(P.DataEntradaSaida));
    const bool entra = P.Sinal.trimmed() == u"+";
    // A warehouse movement that takes parts out (an exit, or the undo of one that brought them in)
    // makes no row: one made with its quantity would hold the parts it took as if they had come in.
    const bool criaLinha = entra && P.Operacao == u"N";
    const QString positiva = sub == u'Z' || entra ? QString() : QStringLiteral(" and QUANTIDADE > 0");
    if (!Consulta(C, sqlTrNF03_, QStringLiteral("select QUANTIDADE from PEC_ITEM_ARMAZEM") + linhaArmazem + positiva,
                  doItem)
             .empty()) {
      executaQtd(QStringLiteral("UPDATE PEC_ITEM_ARMAZEM SET QUANTIDADE = coalesce(QUANTIDADE, 0)") + P.Sinal + q +
              linhaArmazem + positiva);
      zeraResto("PEC_ITEM_ARMAZEM", "QUANTIDADE", linhaArmazem);
    } else if (criaLinha) {
      executaQtd(QStringLiteral("insert into PEC_ITEM_ARMAZEM (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, CLIENTE_ARMAZEM, "
                             "QUANTIDADE) values (%1, %2, :ITEM, %3, %4, %5, %6)")
                  .arg(QString::number(P.Empresa), QString::number(P.Revenda), QString::number(ZynUtils::Ano(P.DataEntradaSaida)),
                       QString::number(ZynUtils::Mes(P.DataEntradaSaida)), QString::number(cliente), q));
    }
  }
  // Litigation.
  if (sub == u'L') {
    move("QTD_CONTABIL", P.Sinal);
    move("QTD_LITIGIO", P.Sinal);
    zeraResto("PEC_ITEM_REVENDA", "QTD_LITIGIO", onde);
  }
  // Entry and exit dates.
  // The last entry is the invoice's, as the last purchase is.
  if (tipo == u'E' && P.Operacao == u"N") {
    TParametros comCusto = doItem;
    const QString qtdNota = Liga(comCusto, QStringLiteral("QTD"), Num(P.DaNota[Item].Quantidade));
    const QString custo = Liga(comCusto, QStringLiteral("CUSTO"), P.CustoUnitarioNota);
    Executa(C, sqlTrNF03_,
            QStringLiteral("UPDATE PEC_ITEM_REVENDA SET DTA_ULT_ENTRADA = %1, QTD_ULT_ENTRADA = %2, "
                           "DTA_ESTOQUE_ALTERADO = %3, CUS_ULT_ENTRADA = %4")
                    .arg(P.SqlDataEntradaSaida, qtdNota, ZynUtils::DataHoraPSql(P.Banco, runtime::Now()), custo) +
                onde,
            comCusto);
  }
  if (tipo == u'E' && (sub == u'A' || sub == u'N' || sub == u'T'))
    executa(QStringLiteral("UPDATE PEC_ITEM_REVENDA SET DTA_PRIM_ENTRADA = %1").arg(P.SqlDataEntradaSaida) + onde +
            QStringLiteral(" and DTA_PRIM_ENTRADA = %1").arg(ZynUtils::DataPSql(P.Banco, runtime::EncodeDate(1900, 1, 1))));
  if (tipo == u'S')
    executa(QStringLiteral("UPDATE PEC_ITEM_REVENDA SET DTA_SAIDA = %1").arg(P.SqlDataEntradaSaida) +
            (ctx_.Contexto().Marca() == u"SCA" ? QStringLiteral(", DSM_ENVIO_CORRECAO = 'N'") : QString()) + onde);
  // The part's movement order and what is free of it, on the invoice's lines of the part.
  if (P.Operacao == u"N") {
    const TLinha e = Consulta(
        C, sqlTrNF03_,
        QStringLiteral("select ORDEM_TRANSACAO, (QTD_CONTABIL + QTD_PEDIDA) - (QTD_NEGOCIACAO + QTD_BOUTIQUE + "
                       "QTD_RES_OFICINA + QTD_ALOCADA + QTD_ORCADA + QTD_LITIGIO + QTD_TERCEIROS + QTD_CONFERENCIA + "
                       "COALESCE(QTD_FULFILLMENT,0) + COALESCE(QTD_NEGOCIACAO_FULFILLMEN,0) + QTD_COMPROMETIDA) "
                       "DISPONIVEL from PEC_ITEM_REVENDA") +
            onde,
        doItem);
    // The line's own part, which may differ from the related one moved here.
    if (!e.empty())
      Executa(C, sqlTrNF03_,
              QStringLiteral("UPDATE FAT_MOVIMENTO_ITEM SET ORDEM_TRANSACAO = :ORDEM, QTD_DISPONIVEL = QUANTIDADE + "
                             ":DISPONIVEL where ") +
                  P.Chave() + QStringLiteral(" and ITEM_ESTOQUE = :ITEM"),
              {{QStringLiteral("ORDEM"), Valor(e, "ORDEM_TRANSACAO").isNull()
                                             ? QVariant()
                                             : QVariant(Valor(e, "ORDEM_TRANSACAO").toLongLong())},
               {QStringLiteral("DISPONIVEL"), Valor(e, "DISPONIVEL").isNull()
                                                  ? QVariant()
                                                  : QVariant(Valor(e, "DISPONIVEL").toDouble())},
               {QStringLiteral("ITEM"), Valor(Linha, "ITEM_ESTOQUE").toInt()}});
  }
  // Sales demand of the current month. An exit of the same month of another year is not this
  // month's demand.
  const bool demanda = Valor(Linha, "ATUALIZA_DEMANDA").toString() == u"S" && tipo == u'S' &&
                       !(sub == u'T' && Valor(Linha, "ATUALIZA_DEMANDA_TRANSF").toString() != u"S");
  if (demanda) {
    const TDateTime hoje = Servicos().DataBanco();
    if (ZynUtils::Mes(P.DataEntradaSaida) == ZynUtils::Mes(hoje) && ZynUtils::Ano(P.DataEntradaSaida) == ZynUtils::Ano(hoje)) {
      executaQtd(QStringLiteral("UPDATE PEC_ITEM_REVENDA SET DEMANDA_MES = DEMANDA_MES%1%2, OCORRENCIA_VENDAS = "
                             "OCORRENCIA_VENDAS%1 1")
                  .arg(P.Oposto, q) +
              onde);
      const QString col = P.Identificacao == u"T"   ? QStringLiteral("DEMANDA_TELEMARK")
                          : P.Identificacao == u"O" ? QStringLiteral("DEMANDA_OFICINA")
                                                    : QStringLiteral("DEMANDA_BALCAO");
      executaQtd(QStringLiteral("UPDATE PEC_ITEM_REVENDA SET %1 = %1%2%3").arg(col, P.Oposto, q) + onde);
    }
  }
}

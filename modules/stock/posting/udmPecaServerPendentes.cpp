// The stock posting's order steps of an entry: the value divergence against the maker's price
// (Ford, GM), the receipt of the order line, the distribution of the received quantity over the
// pending parts of workshop and counter attendances, and the arrival notices. Messages are
// written with bound values: their texts come from descriptions, names and observations.
#include <QSet>
#include <cmath>

#include "common/zynutils/Numeros.h"
#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/stock/posting/udmPecaServerPostagem.h"
#include "platform/data/Connection.h"
#include "platform/runtime/FloatFormat.h"

namespace {

using postagem::Num;
using postagem::Valor;

// Two quantities closer than this are the same.
constexpr double kTolerancia = 0.001;
bool Menor(double a, double b) { return a < b - kTolerancia; }
bool MaiorOuIgual(double a, double b) { return !Menor(a, b); }

QString Lista(const QStringList &Itens) { return Itens.join(QLatin1Char(',')); }

}  // namespace

void TdmPecaServer::GravaMensagem(TPostagem &P, int Origem, int Destino, const QString &Assunto,
                                  const QString &Texto) {
  auto hora = [&P] { return P.DataHora - double(P.SegundosMensagem) / 86400.0; };
  for (;;) {
    ++P.SegundosMensagem;
    auto st = P.Con.Prepare(QStringLiteral("select 1 from GER_MENSAGEM where DTA_MENSAGEM = :DTA and USUARIO_ORIGEM = "
                                           ":ORIGEM and USUARIO_DESTINO = :DESTINO"));
    st->SetParam(QStringLiteral("DTA"), hora(), data::FieldType::DateTime);
    st->SetParam(QStringLiteral("ORIGEM"), Origem);
    st->SetParam(QStringLiteral("DESTINO"), Destino);
    st->Execute();
    const bool ocupada = st->Fetch();
    st->CloseCursor();
    if (!ocupada) break;
  }
  sqlTrNF03_ = QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, "
                              "MENSAGEM, SITUACAO) values (:DTA, :ORIGEM, :DESTINO, :ASSUNTO, :MENSAGEM, 'N')");
  auto st = P.Con.Prepare(sqlTrNF03_);
  st->SetParam(QStringLiteral("DTA"), hora(), data::FieldType::DateTime);
  st->SetParam(QStringLiteral("ORIGEM"), Origem);
  st->SetParam(QStringLiteral("DESTINO"), Destino);
  st->SetParam(QStringLiteral("ASSUNTO"), Assunto);
  st->SetParam(QStringLiteral("MENSAGEM"), Texto);
  st->Execute();
}

double TdmPecaServer::RecebePedido(TPostagem &P, const TLinha &Linha, int Item) {
  data::Connection &C = P.Con;
  const QString pedido = Valor(Linha, "PEDIDO").toString();
  if (pedido.trimmed().isEmpty()) return 0;
  const int revendaPedido = postagem::RevendaDoPedido(Linha);
  const int itemLinha = Valor(Linha, "ITEM_ESTOQUE").toInt();
  const double qtd = Valor(Linha, "QUANTIDADE").toDouble();
  const QString q = Num(qtd);
  const QString linhaPedido = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and PEDIDO = %3 and ITEM_ESTOQUE = %4")
                                  .arg(QString::number(P.Empresa), QString::number(revendaPedido), Txt(pedido),
                                       QString::number(Item));
  const QString marca = Valor(Consulta(C, sqlTrNF03_,
                                       QStringLiteral("select MARCA from GER_REVENDA where EMPRESA = %1 and REVENDA = %2")
                                           .arg(P.Empresa)
                                           .arg(P.Revenda)),
                              "MARCA")
                            .toString();

  // The maker's price rule: a dearer invoice beyond the tolerance leaves a message.
  if (marca == u"FORD" || marca == u"GM") {
    const bool ford = marca == u"FORD";
    const TLinha par = Consulta(
        C, sqlTrNF03_,
        (ford ? QStringLiteral("select TOLERANCIA_FP9 TOLERANCIA, USU_EMAIL_FP9 USUARIO from FOR_PARAMETRO")
              : QStringLiteral("select TOLERANCIA_NP TOLERANCIA, USU_EMAIL_NP USUARIO from GMC_PARAMETRO")) +
            QStringLiteral(" where EMPRESA = %1 and REVENDA = %2").arg(P.Empresa).arg(P.Revenda));
    const double tolerancia = Valor(par, "TOLERANCIA").toDouble();
    const int destino = Valor(par, "USUARIO").toInt();
    const TLinha linhaPed =
        Consulta(C, sqlTrNF03_, QStringLiteral("select PERC_DESC_LOTE_ECONOMICO from PEC_ITEM_PEDIDO") + linhaPedido);
    const double desconto = Valor(linhaPed, "PERC_DESC_LOTE_ECONOMICO").toDouble();
    double unitario;
    bool semReferencia = false;
    if (ford) {
      unitario = ZynUtils::ArredondaSimples(
          -2, Servicos().CustoFidelidade(P.Empresa, P.Revenda, itemLinha, desconto, false));
      // No loyalty cost (a part of another make, or one without a cash price) is no cost to compare.
      semReferencia = !(unitario > 0);
    } else {
      const TLinha pie = Consulta(C, sqlTrNF03_,
                                  QStringLiteral("select PRECO_ALTERNATIVO from PEC_ITEM_ESTOQUE where EMPRESA = %1 and "
                                                 "ITEM_ESTOQUE = %2")
                                      .arg(P.Empresa)
                                      .arg(itemLinha));
      unitario = ZynUtils::ArredondaSimples(-2, Valor(pie, "PRECO_ALTERNATIVO").toDouble());
      // A part without the maker's reference price (0, as the register keeps it until the price
      // list brings one) has nothing to be compared with: a "divergence" of its whole invoiced value
      // against 0,00 would be a false alarm.
      semReferencia = !(unitario > 0);
      if (!linhaPed.empty()) unitario = unitario - unitario * desconto / 100;
    }
    // The line's own quantity: 2.5 litres are expected at 2.5 times the unit, not at 2.
    const double esperado = ZynUtils::ArredondaSimples(-2, qtd * unitario);
    const double nota = Valor(Linha, "VAL_TOTAL_NOTA_ITEM").toDouble();
    const double diferenca = nota - esperado;
    if (!semReferencia && diferenca - tolerancia > 1e-9) {
      const TLinha pie = Consulta(C, sqlTrNF03_,
                                  QStringLiteral("select ITEM_EDICAO, DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where "
                                                 "EMPRESA = %1 and ITEM_ESTOQUE = %2")
                                      .arg(P.Empresa)
                                      .arg(Item));
      const QString lf2 = QStringLiteral("\n\n");
      const QString texto =
          QStringLiteral("DIVERGÊNCIA DE VALORES NA NOTA FISCAL ") + Num(P.Nota) + QStringLiteral(" - ") + P.Serie + lf2 +
          QStringLiteral("ITEM ") + Valor(pie, "ITEM_EDICAO").toString() + QStringLiteral(" - ") +
          Valor(pie, "DES_ITEM_ESTOQUE").toString() + lf2 + QStringLiteral("VALOR DA NOTA FISCAL ") +
          runtime::FormatFloat(QStringLiteral("###,###,##0.00"), nota) + lf2 +
          QStringLiteral("VALOR CALCULADO PELO SISTEMA ") + runtime::FormatFloat(QStringLiteral("###,###,##0.00"), esperado) +
          lf2 + QStringLiteral("VALOR DA DIFERENÇA ") + runtime::FormatFloat(QStringLiteral("#,###,##0.00"), diferenca) +
          lf2 + QStringLiteral("VALOR DE TOLERÂNCIA ") + runtime::FormatFloat(QStringLiteral("##0.00"), tolerancia);
      GravaMensagem(P, P.Usuario, destino,
                    ford ? QStringLiteral("DIVERGÊNCIA DE VALORES ENTR. PEÇAS FORD")
                         : QStringLiteral("DIVERGÊNCIA DE VALORES ENTR. PEÇAS GM"),
                    texto);
    }
  }

  // The order line's receipt. What the order received before is that of the order's own
  // dealership: another dealership's order of the same number received for other attendances.
  const TLinha antes = Consulta(C, sqlTrNF03_,
                                QStringLiteral("select coalesce(sum(QTDE_BAIXADA), 0) BAIXADA from PEC_ITEM_PEDIDO where "
                                               "EMPRESA = %1 and REVENDA = %2 and PEDIDO = %3 and ITEM_ESTOQUE = %4 and "
                                               "SITUACAO <> '9'")
                                    .arg(QString::number(P.Empresa), QString::number(revendaPedido), Txt(pedido),
                                         QString::number(Item)));
  const double recebidoAntes = Valor(antes, "BAIXADA").toDouble();
  const QString linhaNota =
      QStringLiteral(" where ") + P.Chave() + QStringLiteral(" and ORDEM = %1").arg(Valor(Linha, "ORDEM").toInt());
  auto baixadaDaLinha = [&] {
    return Valor(Consulta(C, sqlTrNF03_, QStringLiteral("select QTDE_BAIXADA from PEC_ITEM_PEDIDO") + linhaPedido),
                 "QTDE_BAIXADA")
        .toDouble();
  };
  if (P.Operacao == u"N") {
    // The receipt stops at what the line had open: what it took is kept on the invoice line, for
    // the undo to give back that and no more.
    const double baixadaAntes = baixadaDaLinha();
    Executa(C, sqlTrNF03_,
            QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = QTDE_PEDIDA, SITUACAO = '3', DTA_BAIXA = %1")
                    .arg(P.SqlDataEntradaSaida) +
                linhaPedido + QStringLiteral(" and QTDE_PEDIDA - QTDE_BAIXADA <= %1").arg(q));
    Executa(C, sqlTrNF03_,
            QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = QTDE_BAIXADA + %1, SITUACAO = '2', DTA_BAIXA = %2")
                    .arg(q, P.SqlDataEntradaSaida) +
                linhaPedido + QStringLiteral(" and QTDE_PEDIDA > QTDE_BAIXADA + %1").arg(q));
    const double recebida = ZynUtils::ArredondaSimples(-3, baixadaDaLinha() - baixadaAntes);
    Executa(C, sqlTrNF03_,
            QStringLiteral("update FAT_MOVIMENTO_ITEM set QTDE_BAIXADA_PEDIDO = %1").arg(Num(recebida)) + linhaNota);
    // A line whose kind took nothing from what is on order gives nothing back either.
    Executa(C, sqlTrNF03_,
            QStringLiteral("update FAT_MOVIMENTO_ITEM set QTD_PEDIDA_BAIXADA = 0") + linhaNota +
                QStringLiteral(" and QTD_PEDIDA_BAIXADA is null"));
  } else {
    // Undoing gives back what this invoice received only: what earlier invoices received stays.
    // A line posted before the amount was kept gives back its own quantity; one already given
    // back (undone before) leaves the order line as later invoices left it.
    const QVariant aplicada =
        Valor(Consulta(C, sqlTrNF03_, QStringLiteral("select QTDE_BAIXADA_PEDIDO from FAT_MOVIMENTO_ITEM") + linhaNota),
              "QTDE_BAIXADA_PEDIDO");
    if (aplicada.isNull() || std::abs(aplicada.toDouble()) >= kTolerancia) {
      const QString devolve = aplicada.isNull() ? q : Num(aplicada.toDouble());
      Executa(C, sqlTrNF03_,
              QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = case when QTDE_BAIXADA - %1 > 0 then "
                             "QTDE_BAIXADA - %1 else 0 end, SITUACAO = case when QTDE_BAIXADA - %1 > 0 then '2' else "
                             "'0' end, DTA_BAIXA = null")
                      .arg(devolve) +
                  linhaPedido);
      Executa(C, sqlTrNF03_, QStringLiteral("update FAT_MOVIMENTO_ITEM set QTDE_BAIXADA_PEDIDO = 0") + linhaNota);
    }
    // The part is on order again by what the posting took from what was on order: the whole
    // quantity could raise it above what it was, and a second undo would add it once more. A
    // line posted before what it took was kept puts back its quantity.
    const QVariant tirada =
        Valor(Consulta(C, sqlTrNF03_, QStringLiteral("select QTD_PEDIDA_BAIXADA from FAT_MOVIMENTO_ITEM") + linhaNota),
              "QTD_PEDIDA_BAIXADA");
    if (tirada.isNull() || std::abs(tirada.toDouble()) >= kTolerancia) {
      Executa(C, sqlTrNF03_,
              QStringLiteral("update PEC_ITEM_REVENDA set QTD_PEDIDA = QTD_PEDIDA + %1 where EMPRESA = %2 and "
                             "REVENDA = %3 and ITEM_ESTOQUE = %4")
                  .arg(tirada.isNull() ? q : Num(tirada.toDouble()), QString::number(P.Empresa),
                       QString::number(revendaPedido), QString::number(Item)));
      Executa(C, sqlTrNF03_, QStringLiteral("update FAT_MOVIMENTO_ITEM set QTD_PEDIDA_BAIXADA = 0") + linhaNota);
    }
  }
  return recebidoAntes;
}

void TdmPecaServer::DistribuiPendentes(TPostagem &P, const TLinha &Linha, int Item, double RecebidoAntes,
                                       TAtendidos &A) {
  data::Connection &C = P.Con;
  const QString pedido = Valor(Linha, "PEDIDO").toString();
  // The invoice's lines of this order only: a line of another dealership's order of the same
  // number is distributed with that order.
  const QString daRevendaDoPedido =
      QStringLiteral(" and coalesce(REVENDA_PEDIDO, REVENDA) = %1").arg(A.RevendaPedido);
  const TLinha soma = Consulta(C, sqlTrNF03_,
                               QStringLiteral("select coalesce(sum(QUANTIDADE), 0) QTD from FAT_MOVIMENTO_ITEM where ") +
                                   P.Chave() +
                                   QStringLiteral(" and ITEM_ESTOQUE = %1 and PEDIDO = %2")
                                       .arg(QString::number(Valor(Linha, "ITEM_ESTOQUE").toInt()), Txt(pedido)) +
                                   daRevendaDoPedido);
  const double nota = Valor(soma, "QTD").toDouble();
  const QString doPedido = QStringLiteral(" where EMPRESA = %1 and %2 and ITEM_ESTOQUE = %3 and PEDIDO in (%4)")
                               .arg(QString::number(P.Empresa), A.DaRevenda(), QString::number(Item), A.Pedidos);
  const QString esperando = QStringLiteral(
      " and (STATUS_PROVIDENCIA in ('0', '2', '3', '6') or (STATUS_PROVIDENCIA = '1' and REVENDA_PEDIDO <> REVENDA))");
  const QString abertos = QStringLiteral(" and STATUS_PROVIDENCIA in ('0', '2', '3', '6')");
  // What earlier receipts gave to pending parts: those received ('5') and those delivered on to
  // their attendance ('7'). A delivered part is gone from stock; counted as unused, its receipt
  // marked a later one's rows received for what never arrived. A part whose attendance had closed
  // ('8') went back to stock and is there as any receipt no pending part took; a part served in
  // part ('6') still waits for its whole quantity, and what it got stays with the earlier
  // receipts, which makes up for it.
  const TLinha qtds = Consulta(
      C, sqlTrNF03_,
      QStringLiteral("select coalesce(sum(case when STATUS_PROVIDENCIA in ('0', '2', '3', '6') or (STATUS_PROVIDENCIA = "
                     "'1' and REVENDA_PEDIDO <> REVENDA) then QUANTIDADE else 0 end), 0) PENDENTE, "
                     "coalesce(sum(case when STATUS_PROVIDENCIA in ('5', '7') then QUANTIDADE else 0 end), 0) RECEBIDO "
                     "from OFI_PECA_PENDENTE") +
          doPedido);
  const double pendente = Valor(qtds, "PENDENTE").toDouble(), recebido = Valor(qtds, "RECEBIDO").toDouble();
  if (!Menor(0, pendente)) return;

  const QString dataAlt = ZynUtils::DataPSql(P.Banco, std::floor(P.DataHora - double(P.SegundosMensagem) / 86400.0));
  // A part waiting at the ordering dealership for another dealership's request arrives there
  // first ('1'); the next receipt, or a part of the ordering dealership, is received ('5').
  // Each part served keeps the invoice that served it, for a deletion to give back that one.
  const QString estaNota = QStringLiteral(", ") + P.NotaDoPendente(QStringLiteral(", "));
  auto servidos = [&](const QString &Onde) {
    Executa(C, sqlTrNF03_,
            QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = case when REVENDA <> REVENDA_PEDIDO and "
                           "STATUS_PROVIDENCIA <> '1' then '1' else '5' end, DTA_ULT_ALT = %1")
                    .arg(dataAlt) +
                estaNota + Onde);
  };
  // A part first served in part starts the record of what it got, which its arrivals add to. One
  // already in '6' keeps its record; one stored in '6' before it was kept stays unknown (null).
  const QString entregue = QStringLiteral(
      ", QTDE_ENTREGUE = coalesce(QTDE_ENTREGUE, case when STATUS_PROVIDENCIA = '6' then null else 0 end)");
  auto contatos = [&](const QString &Onde) {
    QStringList r;
    auto st = C.Prepare(QStringLiteral("select CONTATO from OFI_PECA_PENDENTE") + Onde, false);
    st->Execute();
    while (st->Fetch()) r << QString::number(st->GetInt64(0));
    return r;
  };
  auto totais = [&](const QStringList &Contatos) {
    A.ContatosTotal << Contatos;
    for (int i = 0; i < Contatos.size(); ++i) A.PedidosTotal << A.Pedidos;
  };
  if (MaiorOuIgual(nota, pendente)) {
    totais(contatos(doPedido + esperando));
    servidos(doPedido + esperando);
    return;
  }
  // Receipts of the order that no pending part took cover what this invoice lacks.
  if (MaiorOuIgual(nota, pendente - (RecebidoAntes - recebido))) {
    totais(contatos(doPedido + abertos));
    servidos(doPedido + esperando);
    return;
  }
  // Not enough for everyone: oldest attendance first.
  struct TLinhaPendente {
    int Contato;
    double Quantidade;
  };
  std::vector<TLinhaPendente> linhas;
  {
    auto st = C.Prepare(QStringLiteral("select OPP.CONTATO, OPP.QUANTIDADE from OFI_PECA_PENDENTE OPP join CAC_CONTATO "
                                       "CC on CC.EMPRESA = OPP.EMPRESA and CC.REVENDA = OPP.REVENDA and CC.CONTATO = "
                                       "OPP.CONTATO where OPP.EMPRESA = %1 and %2 and OPP.ITEM_ESTOQUE = %3 and "
                                       "OPP.PEDIDO in (%4) and OPP.STATUS_PROVIDENCIA in ('0', '2', '3', '6') order by "
                                       "CC.DTA_CONTATO, OPP.CONTATO")
                            .arg(QString::number(P.Empresa), A.DaRevenda(QStringLiteral("OPP")),
                                 QString::number(Item), A.Pedidos),
                        false);
    st->Execute();
    while (st->Fetch()) linhas.push_back({st->GetInt32(0), st->IsNull(1) ? 0 : st->GetDouble(1)});
  }
  double restante = nota;
  // An attendance waiting on two rows comes back once per row, but each branch below settles all
  // of its waiting rows at once: its later rows must not take from what remains a second time.
  QSet<int> atendidos;
  for (const TLinhaPendente &l : linhas) {
    if (!Menor(0, restante)) break;
    if (atendidos.contains(l.Contato)) continue;
    atendidos.insert(l.Contato);
    const QString doContato = doPedido + QStringLiteral(" and CONTATO = %1").arg(l.Contato);
    auto parcial = [&] {
      A.ContatosParcial << QString::number(l.Contato);
      A.PedidosParcial << A.Pedidos;
      Executa(C, sqlTrNF03_,
              QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '6', DTA_ULT_ALT = %1").arg(dataAlt) +
                  estaNota + entregue + doContato + abertos);
    };
    auto total = [&] {
      A.ContatosTotal << QString::number(l.Contato);
      A.PedidosTotal << A.Pedidos;
    };
    if (Menor(restante, l.Quantidade) && Menor(restante, l.Quantidade - (RecebidoAntes - recebido))) {
      parcial();
      restante -= l.Quantidade;
    } else if (Menor(restante, l.Quantidade)) {
      RecebidoAntes -= l.Quantidade - restante;
      total();
      servidos(doContato + esperando);
      restante -= l.Quantidade;
    } else {
      struct TParte {
        int Contador;
        double Quantidade;
      };
      std::vector<TParte> partes;
      {
        auto st = C.Prepare(QStringLiteral("select CONTADOR, QUANTIDADE from OFI_PECA_PENDENTE") + doContato + esperando +
                                QStringLiteral(" order by CONTADOR"),
                            false);
        st->Execute();
        while (st->Fetch()) partes.push_back({st->GetInt32(0), st->IsNull(1) ? 0 : st->GetDouble(1)});
      }
      for (const TParte &p : partes) {
        if (!Menor(0, restante)) break;
        // The row's own quantity: a part sold by the litre waits as 1.5, and a whole-unit count
        // of it left a served attendance in part or handed the next one what never arrived.
        const double q = p.Quantidade;
        if (Menor(restante, q)) {
          parcial();
        } else {
          total();
          servidos(doContato + QStringLiteral(" and CONTADOR = %1").arg(p.Contador));
        }
        restante -= q;
      }
    }
  }
}

void TdmPecaServer::AvisaPendentes(TPostagem &P, const TLinha &Linha, int Item, const TAtendidos &A) {
  data::Connection &C = P.Con;
  const QString daRevenda = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2").arg(P.Empresa).arg(P.Revenda);
  // Who else hears of the arrival.
  QList<int> informados;
  if (!A.Pedidos.isEmpty()) {
    const TLinha par = Consulta(C, sqlTrNF03_,
                                QStringLiteral("select TIPO_AVISO_RECEBIMENTO, CONTROLE_RECEBIMENTO_COMPRA from "
                                               "PEC_PARAMETRO") +
                                    daRevenda);
    const QString tipo = Valor(par, "TIPO_AVISO_RECEBIMENTO").toString();
    const bool conferencia = Valor(par, "CONTROLE_RECEBIMENTO_COMPRA").toString() == u"S" &&
                             (tipo == u"1" || tipo == u"2") && Valor(Linha, "CONFERENCIA").toString() == u"N";
    QString sql;
    const QString usuarios = QStringLiteral("select GUR.USUARIO from GER_USUARIO_REVENDA GUR where GUR.EMPRESA = %1 and "
                                            "GUR.REVENDA = %2 and GUR.NOTIFICACAO_PECA = 'S'")
                                 .arg(P.Empresa)
                                 .arg(P.Revenda);
    if (conferencia) {
    } else if (tipo == u"T") {
      sql = usuarios;
    } else if (tipo == u"U") {
      // An order number is the dealership's own: the requesters are those of the pending parts
      // this posting serves, not of another dealership's order that bears the same number.
      sql = usuarios +
            QStringLiteral(" and GUR.USUARIO in (select PP.USUARIO from PEC_PEDIDO PP where PP.EMPRESA = %1 and "
                           "PP.REVENDA = %2 and PP.PEDIDO in (%3)) union select GUR.USUARIO from GER_USUARIO_REVENDA GUR "
                           "join OFI_PECA_PENDENTE OPP on OPP.USUARIO_SOLICITANTE = GUR.USUARIO and OPP.%4 = "
                           "GUR.REVENDA where GUR.EMPRESA = %1 and GUR.NOTIFICACAO_PECA = 'S' and OPP.EMPRESA = %1 and "
                           "%6 and OPP.ITEM_ESTOQUE = %5 and OPP.PEDIDO in (%3)")
                .arg(QString::number(P.Empresa), QString::number(A.Revenda), A.Pedidos, A.Coluna,
                     QString::number(Item), A.DaRevenda(QStringLiteral("OPP")));
    }
    if (!sql.isEmpty()) {
      auto st = C.Prepare(sql + QStringLiteral(" order by 1"), false);
      st->Execute();
      while (st->Fetch())
        if (!informados.contains(st->GetInt32(0))) informados << st->GetInt32(0);
    }
  }
  const TLinha semPedido = Consulta(C, sqlTrNF03_,
                                    QStringLiteral("select NOTIFICACAO_SEM_PEDIDO, USUARIO_NOTIFICACAO_SEM_PEDIDO from "
                                                   "PEC_PARAMETRO") +
                                        daRevenda);
  const QString notificaSemPedido = Valor(semPedido, "NOTIFICACAO_SEM_PEDIDO").toString();
  const QString usuarioSemPedido = Valor(semPedido, "USUARIO_NOTIFICACAO_SEM_PEDIDO").toString().trimmed();
  const TLinha parte = Consulta(C, sqlTrNF03_,
                                QStringLiteral("select ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where "
                                               "EMPRESA = %1 and ITEM_ESTOQUE = :ITEM")
                                    .arg(P.Empresa),
                                {{QStringLiteral("ITEM"), Item}});
  const QString descricao = Valor(parte, "DES_ITEM_ESTOQUE").toString();

  // The attendances to notify.
  // The part is bound (":ITEM"), so the notice keeps one statement text across the items.
  const QString pendentes = QStringLiteral(" from OFI_PECA_PENDENTE where EMPRESA = %1 and %2 and ITEM_ESTOQUE = :ITEM")
                                .arg(QString::number(P.Empresa), A.DaRevenda());
  auto de = [&](const char *Tipo, const QStringList &Contatos, const QStringList &Pedidos) {
    return QStringLiteral("select distinct CONTATO, '%1' TOTAL_PARCIAL, PEDIDO, OBSERVACAO")
               .arg(QString::fromLatin1(Tipo)) +
           pendentes + QStringLiteral(" and PEDIDO in (%1) and CONTATO in (%2)").arg(Lista(Pedidos), Lista(Contatos));
  };
  QString sql;
  const bool totais = !A.ContatosTotal.isEmpty(), parciais = !A.ContatosParcial.isEmpty();
  if (totais && parciais)
    sql = de("TOTAL", A.ContatosTotal, A.PedidosTotal) + QStringLiteral(" union ") +
          de("PARCIAL", A.ContatosParcial, A.PedidosParcial);
  else if (totais)
    sql = de("TOTAL", A.ContatosTotal, A.PedidosTotal);
  else if (parciais)
    sql = de("PARCIAL", A.ContatosParcial, A.PedidosParcial);
  else if (A.Pedidos.isEmpty() && notificaSemPedido != u"N")
    sql = QStringLiteral("select distinct CONTATO, 'TOTAL' TOTAL_PARCIAL, PEDIDO, OBSERVACAO") + pendentes +
          QStringLiteral(" and STATUS_PROVIDENCIA in ('0', '2', '3', '5')");
  if (sql.isEmpty()) return;
  struct TAviso {
    int Contato;
    bool Total;
    QString Pedido, Observacao;
  };
  std::vector<TAviso> avisos;
  {
    auto st = C.Prepare(sql + QStringLiteral(" order by 2 desc, 1"));
    st->SetParam(QStringLiteral("ITEM"), Item);
    st->Execute();
    while (st->Fetch())
      avisos.push_back({st->GetInt32(0), st->GetValue(1).toString().trimmed() == u"TOTAL",
                        st->IsNull(2) ? QString() : st->GetValue(2).toString(),
                        st->IsNull(3) ? QString() : st->GetValue(3).toString()});
  }

  const QString empRev = QStringLiteral("%1/%2").arg(P.Empresa).arg(P.Revenda);
  for (const TAviso &a : avisos) {
    QString dePedido = a.Pedido.isEmpty() ? QString() : QStringLiteral("] DO PEDIDO [") + a.Pedido;
    if (ctx_.Contexto().Marca() == u"CUMI") dePedido = QStringLiteral("] OBSERVACAO [") + a.Observacao;
    const TLinha cc = Consulta(C, sqlTrNF03_,
                               QStringLiteral("select CC.USUARIO_ABRIU, CC.CLIENTE, FC.NOME from CAC_CONTATO CC left "
                                              "join FAT_CLIENTE FC on FC.CLIENTE = CC.CLIENTE") +
                                   QStringLiteral(" where CC.EMPRESA = %1 and CC.REVENDA = %2 and CC.CONTATO = %3")
                                       .arg(P.Empresa)
                                       .arg(P.Revenda)
                                       .arg(a.Contato));
    int destino = Valor(cc, "USUARIO_ABRIU").toInt();
    if (notificaSemPedido == u"S" && !usuarioSemPedido.isEmpty()) destino = usuarioSemPedido.toInt();
    const int cliente = Valor(cc, "CLIENTE").toInt();
    const QString assunto = (a.Total ? QStringLiteral("CHEGADA DE ITEM PENDENTE EMP/REV: ")
                                     : QStringLiteral("CHEGADA PARCIAL DE ITEM PENDENTE EMP/REV: ")) +
                            empRev;
    const QString texto = QStringLiteral("ITEM [") + Valor(parte, "ITEM_ESTOQUE_PUB").toString() + QStringLiteral(" - ") +
                          QString(descricao).remove(QLatin1Char('\'')) + dePedido +
                          QStringLiteral("] PENDENTE CONFORME CONTATO [") + QString::number(a.Contato) +
                          QStringLiteral("] EMP/REV [") + empRev + QStringLiteral("]") + QStringLiteral(" CLIENTE [") +
                          Valor(cc, "NOME").toString() +
                          (a.Total ? QStringLiteral("] DEU ENTRADA NO ESTOQUE.")
                                   : QStringLiteral("] DEU ENTRADA PARCIAL NO ESTOQUE."));
    GravaMensagem(P, P.Usuario, destino, assunto, texto);
    if (a.Total && ctx_.Contexto().Marca() == u"TOYO")
      Executa(C, sqlTrNF03_,
              QStringLiteral("update PEC_PECA_BALCAO set DEMANDA_CRIADA = 'X'") + daRevenda +
                  QStringLiteral(" and ATENDE_BALCAO = %1 and ITEM_ESTOQUE = %2").arg(a.Contato).arg(Item));
    // The customer hears of it by SMS when the dealership sends them and has a number.
    Servicos().ContatoSMS(P.Empresa, P.Revenda, cliente, QStringLiteral("P"), descricao);
    for (int usuario : informados)
      if (usuario != destino) GravaMensagem(P, P.Usuario, usuario, assunto, texto);
  }
}

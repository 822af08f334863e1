// The end of a posting: the stock value floor of each item, then the invoice itself (posted,
// cancelled or deleted) and the counter-sale attendance a posted invoice concludes, and after it
// each part's reserved quantities recounted, its movement closed and its stock readjusted, and
// the arrival of received order lines at their pending parts.
#include <QScopedValueRollback>
#include <cmath>
#include <set>
#include <tuple>

#include "common/zynutils/Numeros.h"
#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "modules/stock/parts/MovimentoPecas.h"
#include "modules/stock/posting/udmPecaServerPostagem.h"
#include "modules/tax/MediaMovelPonderada.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/Current.h"
#include "platform/siblings/RERedez02.h"

using postagem::Valor;

void TdmPecaServer::PisoValorEstoque(TPostagem &P, const TLinha &Linha, int Item) {
  data::Connection &C = P.Con;
  const QString onde = P.EstoqueItem();
  const TParametros doItem{{QStringLiteral("ITEM"), Item}};
  const QString leitura = QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ITEM_REVENDA") + onde;
  const TLinha l = Consulta(C, sqlTrNF03_, leitura, doItem);
  if (l.empty()) return;
  const double qtd = Valor(l, "QTD_CONTABIL").toDouble();
  const double valor = Valor(l, "VAL_ESTOQUE").toDouble();
  bool acertou = true;
  if (qtd < 0.01) {
    Executa(C, sqlTrNF03_,
            QStringLiteral("update PEC_ITEM_REVENDA set VAL_ESTOQUE = 0, BASE_ICMS_RETIDO = 0, VAL_ICMS_RETIDO = 0, "
                           "VAL_ESTOQUE_SEM_ICMSRET = 0, QTD_BOUTIQUE = 0, QTD_CONTABIL = 0") +
                onde,
            doItem);
  } else if (valor < 0.01) {
    Executa(C, sqlTrNF03_,
            QStringLiteral("update PEC_ITEM_REVENDA set VAL_ESTOQUE = QTD_CONTABIL * 0.01, VAL_ESTOQUE_SEM_ICMSRET = "
                           "QTD_CONTABIL * 0.01") +
                onde,
            doItem);
  } else {
    acertou = false;
  }
  // The floor moves the stock beside the line: an exit beyond the stock takes out what was not
  // there. The line keeps what it moved, so the month replays to the stock row without guessing
  // (a line of a related part moved another part's row, and keeps nothing).
  if (P.Operacao != u"N" || Valor(Linha, "ITEM_ESTOQUE").toInt() != Item) return;
  double depoisQtd = qtd, depoisValor = valor;
  if (acertou) {
    const TLinha d = Consulta(C, sqlTrNF03_, leitura, doItem);
    depoisQtd = Valor(d, "QTD_CONTABIL").toDouble();
    depoisValor = Valor(d, "VAL_ESTOQUE").toDouble();
  }
  Executa(C, sqlTrNF03_,
          QStringLiteral("update FAT_MOVIMENTO_ITEM set QTD_ACERTO_PISO = :QTD, VAL_ACERTO_PISO = :VAL where ") +
              P.Chave() + QStringLiteral(" and ORDEM = :ORDEM"),
          {{QStringLiteral("QTD"), std::round((depoisQtd - qtd) * 1000) / 1000},
           {QStringLiteral("VAL"), std::round((depoisValor - valor) * 100) / 100},
           {QStringLiteral("ORDEM"), Valor(Linha, "ORDEM").toInt()}});
}

void TdmPecaServer::EncerraNota(TPostagem &P) {
  data::Connection &C = P.Con;
  const QString chave = QStringLiteral(" where ") + P.Chave();
  const QString data = ZynUtils::DataPSql(P.Banco, P.DataHora);
  Executa(C, sqlTrNF02_, QStringLiteral("update FAT_MOVIMENTO_ITEM set CALCULADO = 'F'") + chave);

  if (P.Operacao == u"N") {
    Executa(C, sqlTrNF02_,
            QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'F', TOT_CUSTO_MEDIO = %1, "
                           "TOT_CUSTO_MEDIO_SEM_ICMSRET = %2")
                    .arg(Num(P.CustoTotal), Num(P.CustoTotalSemST)) +
                chave);
  } else if (P.Operacao == u"C") {
    Executa(C, sqlTrNF02_,
            QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'C', DTA_CANCELAMENTO_NOTA = %1, "
                           "USUARIO_CANCELAMENTO = %2")
                    .arg(data)
                    .arg(ctx_.Contexto().Usuario()) +
                chave);
    // The entry a transfer exit produced at the receiving dealership goes with it while still open.
    const TLinha entrada = Consulta(
        C, sqlTrNF02_,
        QStringLiteral("select FMC.REVENDA, FMC.TIPO_TRANSACAO, FMC.CONTADOR from FAT_MOVIMENTO_CAPA FMC join "
                       "FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO where FMC.EMPRESA = %1 and "
                       "FMC.CLIENTE = %2 and FMC.NUMERO_NOTA_FISCAL = %3 and FMC.NF_ORIGINAL_TRANS = %3 and "
                       "FMC.SERIE_NOTA_FISCAL = %4 and FMC.STATUS = 'A' and FTT.TIPO = 'E' and "
                       "FTT.SUBTIPO_TRANSACAO = 'T'")
            .arg(QString::number(P.Empresa), QString::number(ctx_.Contexto().ClienteRevenda()), Num(P.Nota),
                 Txt(P.Serie)));
    if (!entrada.empty()) {
      const QString daEntrada =
          QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and NUMERO_NOTA_FISCAL = %3 and SERIE_NOTA_FISCAL = %4 "
                         "and TIPO_TRANSACAO = %5 and CONTADOR = %6")
              .arg(QString::number(P.Empresa), QString::number(Valor(entrada, "REVENDA").toInt()), Num(P.Nota),
                   Txt(P.Serie), Txt(Valor(entrada, "TIPO_TRANSACAO").toString()),
                   QString::number(Valor(entrada, "CONTADOR").toInt()));
      Executa(C, sqlTrNF02_, QStringLiteral("delete from FAT_MOVIMENTO_ITEM") + daEntrada);
      Executa(C, sqlTrNF02_, QStringLiteral("delete from FAT_MOVIMENTO_CAPA") + daEntrada);
    }
    Executa(C, sqlTrNF02_, QStringLiteral("delete from OFI_FICHA_MOVIMENTO") + chave);
  } else if (P.Operacao == u"E") {
    QStringList tabelas = {QStringLiteral("VWB_PEDIDO_RECEBIDO"),          QStringLiteral("VWB_PEDIDO"),
                           QStringLiteral("VWB_PEDIDO_TERCEIRO"),          QStringLiteral("VWB_VENDA_NORMAL_NF"),
                           QStringLiteral("FAT_NFE_EVENTO"),               QStringLiteral("FAT_MOVIMENTO_IMPOSTOS"),
                           QStringLiteral("FAT_MOVIMENTO_ITEM_DEVOLUCAO"), QStringLiteral("FAT_MOVIMENTO_ITEM"),
                           QStringLiteral("FAT_PARAMETROS_IMPORTACAO_XML")};
    if (P.TipoLetra == u'S') tabelas << QStringLiteral("FAT_MOVIMENTO_SERVICO") << QStringLiteral("FAT_NOTAS_VENDEDOR");
    for (const QString &t : tabelas) Executa(C, sqlTrNF02_, QStringLiteral("delete from ") + t + chave);
    // Every sheet row of the invoice goes, whatever its type: the header records of this very
    // run wrote one for an entry of an attendance, and a row may name another work order of the
    // attendance than the one that comes first now. Left, the vehicle's sheet lists an invoice
    // that no longer exists.
    Executa(C, sqlTrNF02_, QStringLiteral("delete from OFI_FICHA_MOVIMENTO") + chave);
    Executa(C, sqlTrNF02_, QStringLiteral("delete from FAT_MOVIMENTO_NFE") + chave);
    Executa(C, sqlTrNF02_, QStringLiteral("delete from FAT_MOVIMENTO_CAPA") + chave);
    if (!Consulta(C, sqlTrNF02_, QStringLiteral("select NUMERO_NOTA_FISCAL from FAT_MOVIMENTO_CAPA") + chave).empty())
      throw runtime::Exception(QStringLiteral("[Erro 2213] Erro na Exclusão da Capa da Nota Fiscal."));
  }

  if (P.Operacao == u"N" && (P.Origem == u"null" || P.Origem.isEmpty() || P.Origem == u"ST" ||
                             P.Origem == u"ATENDIMENTOBALCAO"))
    FechaAtendimentoBalcao(P);
}

void TdmPecaServer::FechaAtendimentoBalcao(TPostagem &P) {
  data::Connection &C = P.Con;
  const QString contato = QString::number(P.Contato);
  const QString doContato = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and CONTATO = %3 and ORIGEM = 'P'")
                                .arg(QString::number(P.Empresa), QString::number(P.Revenda), contato);
  // Under two taxations the counter lines stay: their batches are settled elsewhere.
  if (P.DuasTributacoes == u"N") {
    GravaPecaBalcaoNFEmitida(C, P.Empresa, P.Revenda, contato, -1);
    Executa(C, sqlTrNF02_,
            QStringLiteral("delete from PEC_PECA_BALCAO where EMPRESA = %1 and REVENDA = %2 and ATENDE_BALCAO = %3")
                .arg(QString::number(P.Empresa), QString::number(P.Revenda), contato));
  }
  const QString data = ZynUtils::DataPSql(P.Banco, P.DataHora);
  Executa(C, sqlTrNF02_,
          QStringLiteral("update CAC_CONTATO set SITUACAO = 'F', RESULTADO = 'R', DTA_FECHAMENTO = %1").arg(data) +
              doContato);
  Executa(C, sqlTrNF02_, QStringLiteral("update OFI_ATENDIMENTO set SITUACAO = 9") + doContato);
  const TLinha cc = Consulta(C, sqlTrNF02_, QStringLiteral("select USUARIO_ABRIU, FORMA_CONTATO from CAC_CONTATO") + doContato);
  const int abriu = Valor(cc, "USUARIO_ABRIU").toInt(), forma = Valor(cc, "FORMA_CONTATO").toInt();
  if (abriu <= 0 || forma <= 0) return;
  const TLinha mx = Consulta(C, sqlTrNF02_,
                             QStringLiteral("select coalesce(max(PROVIDENCIA), 0) + 1 PROXIMA from CAC_PROVIDENCIA where "
                                            "EMPRESA = %1 and REVENDA = %2 and CONTATO = %3")
                                 .arg(QString::number(P.Empresa), QString::number(P.Revenda), contato));
  Executa(C, sqlTrNF02_,
          QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, USUARIO, FORMA_CONTATO, "
                         "TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, DTA_PROVIDENCIA, DES_PROVIDENCIA, ATIVO_PASSIVO, "
                         "USUARIO_ENCAMINHADO) values (%1, %2, %3, %4, %5, %6, 'F', 'N', %7, 'VENDA EXECUTADA', 'P', %5)")
              .arg(QString::number(P.Empresa), QString::number(P.Revenda), contato,
                   QString::number(Valor(mx, "PROXIMA").toLongLong()), QString::number(abriu), QString::number(forma),
                   data));
}

// Whether the invoice as a whole is of stock that belongs to third parties: a subtype of parts held
// for them, or every line of it found so (the last line alone said so for all of them).
bool TdmPecaServer::TerceirosNotaInteira(const TPostagem &P, const std::vector<TLinha> &Itens) {
  if (P.TerceirosPossui) return true;
  if (P.LinhasTerceiros.empty()) return false;
  for (const TLinha &l : Itens)
    if (!P.LinhasTerceiros.count(Valor(l, "ORDEM").toInt())) return false;
  return true;
}

// Whether a part's stock is third parties' for the readjust after the items: the whole invoice is,
// or a line of the part was; another part of a mixed invoice is readjusted as its own stock.
bool TdmPecaServer::TerceirosPeca(const TPostagem &P, int Item) {
  return P.TerceirosPossui || P.PecasTerceiros.count(Item) > 0;
}

void TdmPecaServer::AposItens(TPostagem &P, const std::vector<TLinha> &Itens) {
  data::Connection &C = P.Con;
  const QString chave = QStringLiteral(" where ") + P.Chave();
  {
    std::vector<int> itens;
    auto st = C.Prepare(QStringLiteral("select ITEM_ESTOQUE from FAT_MOVIMENTO_ITEM") + chave, false);
    st->Execute();
    while (st->Fetch()) itens.push_back(int(st->GetInt64(0)));
    st->CloseCursor();
    for (int item : itens) {
      const int parte = ItemRelacionado(P, item);
      RecontaReservas(P, parte);
      EncerraItem(P, parte);
    }
  }
  if (TerceirosNotaInteira(P, Itens)) {
    Executa(C, sqlTrNF02_, QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_CUSTO_MEDIO = 0.00") + chave);
    if (!Consulta(C, sqlTrNF02_, QStringLiteral("select ITEM_ESTOQUE from FAT_MOVIMENTO_ITEM") + chave).empty())
      Executa(C, sqlTrNF02_, QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_CUSTO_MEDIO = 0.00") + chave);
  } else if (!P.LinhasTerceiros.empty()) {
    // An invoice that mixes third parties' stock with its own: only the third parties' lines lose
    // their cost, and the header its share. Decided by the last line alone, the costs of the
    // dealership's own lines were wiped when a third parties' line came last, and the third
    // parties' lines kept theirs when one of its own came last.
    QStringList ordens;
    for (int ordem : P.LinhasTerceiros) ordens << QString::number(ordem);
    const QString linhas = chave + QStringLiteral(" and ORDEM in (%1)").arg(ordens.join(QStringLiteral(", ")));
    const double custo = Valor(Consulta(C, sqlTrNF02_,
                                        QStringLiteral("select coalesce(sum(VAL_CUSTO_MEDIO), 0) CUSTO from "
                                                       "FAT_MOVIMENTO_ITEM") +
                                            linhas),
                               "CUSTO")
                             .toDouble();
    Executa(C, sqlTrNF02_, QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_CUSTO_MEDIO = 0.00") + linhas);
    Executa(C, sqlTrNF02_,
            QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_CUSTO_MEDIO = coalesce(TOT_CUSTO_MEDIO, 0) - %1")
                    .arg(Num(std::round(custo * 100) / 100)) +
                chave);
  }
  if (P.Operacao == u"E")
    for (const QString &item : P.ItensExclusao)
      AcertaEstoqueItem(P.Empresa, P.Revenda, item.toInt(), runtime::DateToStr(P.DataEntradaSaida), false);
  if (P.TipoLetra == u'E' && P.Operacao == u"N" && P.AtualizaPendente) ChegadaPendentes(P, Itens);

  if (ctx_.Contexto().Marca() == u"TOYO" && P.Operacao == u"C" && P.TipoLetra == u'S') {
    const TLinha tipo = Consulta(C, sqlTrNF02_, QStringLiteral("select ATUALIZA_DEMANDA from FAT_TIPO_TRANSACAO where "
                                                               "TIPO_TRANSACAO = ") + Txt(P.Tipo));
    if (Valor(tipo, "ATUALIZA_DEMANDA").toString() != u"S") return;
    const TLinha semana = Consulta(C, sqlTrNF02_,
                                   QStringLiteral("select SEMANA from TOY_DATA_SEMANA where DATA = ") +
                                       ZynUtils::DataPSql(P.Banco, P.DataEntradaSaida));
    // A date outside the sales calendar belongs to no week: the demand stays.
    if (semana.empty() || Valor(semana, "SEMANA").isNull() || Valor(semana, "SEMANA").toInt() < 0) return;
    const int anoSemana = ZynUtils::Ano(P.DataEntradaSaida) * 100 + Valor(semana, "SEMANA").toInt();
    std::vector<std::pair<int, double>> itens;
    {
      auto st = C.Prepare(QStringLiteral("select ITEM_ESTOQUE, QUANTIDADE from FAT_MOVIMENTO_ITEM") + chave +
                              QStringLiteral(" order by ITEM_ESTOQUE"),
                          false);
      st->Execute();
      while (st->Fetch()) itens.emplace_back(int(st->GetInt64(0)), st->IsNull(1) ? 0.0 : st->GetValue(1).toDouble());
    }
    // The quantity with the three decimals of the line and of the demand: with two, a sale of
    // 1.125 would take 1.13 out of the week.
    for (const auto &[item, quantidade] : itens)
      Executa(C, sqlTrNF02_,
              QStringLiteral("update TOY_DEMANDA_SEMANA set DEMANDA = DEMANDA - %1, FREQUENCIA = FREQUENCIA - 1 where "
                             "EMPRESA = %2 and REVENDA = %3 and ITEM_ESTOQUE = %4 and ANO_SEMANA = %5")
                  .arg(QString::number(quantidade, 'f', 3), QString::number(P.Empresa), QString::number(P.Revenda), QString::number(item),
                       QString::number(anoSemana)));
  }
}

void TdmPecaServer::RecontaReservas(TPostagem &P, int Item) {
  data::Connection &C = P.Con;
  const QString e = QString::number(P.Empresa), r = QString::number(P.Revenda), i = QString::number(Item);
  const TParametros doItem{{QStringLiteral("EMPRESA"), P.Empresa}, {QStringLiteral("REVENDA"), P.Revenda},
                           {QStringLiteral("ITEM"), Item}};
  auto soma = [&](const QString &Sql, TParametros Parametros = {}) {
    Parametros.insert(Parametros.begin(), doItem.begin(), doItem.end());
    const TLinha l = Consulta(C, sqlTrNF03_, Sql, Parametros);
    return l.empty() ? 0.0 : l.begin()->second.toDouble();
  };
  const QString semRecall = QStringLiteral(" join OFI_SOLICITACAO OSO on OSO.EMPRESA = X.EMPRESA and OSO.REVENDA = "
                                           "X.REVENDA and OSO.CONTATO = X.CONTATO and OSO.NRO_SOLICITACAO = "
                                           "X.NRO_SOLICITACAO where X.EMPRESA = :EMPRESA and X.REVENDA = :REVENDA and "
                                           "X.ITEM_ESTOQUE = :ITEM and coalesce(OSO.GAR_RECALL_FCA, 'N') = 'N'");
  const double solicitada =
      soma(QStringLiteral("select coalesce(sum(X.QTD_ALOCADA), 0) from OFI_PECA_SOLICITADA X") + semRecall +
           QStringLiteral(" and X.SITUACAO in (2, 4)"));
  QString tipoOS = Valor(P.Capa, "TIPO_OS").toString();
  if (ctx_.Contexto().Marca() == u"SCA") tipoOS = tipoOS.left(1);
  const QString naOS = QStringLiteral("select coalesce(sum(X.QUANTIDADE), 0) from OFI_PECA_OS X") + semRecall +
                       QStringLiteral(" and X.SITUACAO = 'R' and X.TIPO_LANCAMENTO in (1, 2)");
  const TParametros daOS{{QStringLiteral("CONTATO"), P.Contato}, {QStringLiteral("NRO_OS"), P.NroOS}};
  // The invoice's own work order counts only its requests of another service kind: the rest is
  // what this invoice delivers.
  double alocada =
      soma(naOS + QStringLiteral(" and X.CONTATO <> :CONTATO and X.NRO_OS <> :NRO_OS"), daOS) +
      soma(naOS + QStringLiteral(" and X.CONTATO = :CONTATO and X.NRO_OS = :NRO_OS and coalesce(OSO.TIPO_SERVICO_OS, "
                                 "'') <> :TIPO_OS"),
           {daOS[0], daOS[1], {QStringLiteral("TIPO_OS"), tipoOS}});
  if (alocada < 0) alocada = 0;
  Executa(C, sqlTrNF03_,
          QStringLiteral("update PEC_PECA_BALCAO set QTDE_COMPROMETIDA = 0 where EMPRESA = :EMPRESA and REVENDA = "
                         ":REVENDA and ITEM_ESTOQUE = :ITEM and COMPROMETIDO = 'S' and ATENDE_BALCAO = :CONTATO"),
          {doItem[0], doItem[1], doItem[2], {QStringLiteral("CONTATO"), P.Contato}});
  const QString balcao = QStringLiteral(" from PEC_PECA_BALCAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                        "ITEM_ESTOQUE = :ITEM and COMPROMETIDO = 'S'");
  const double negociada = soma(QStringLiteral("select coalesce(sum(QTDE_COMPROMETIDA), 0)") + balcao +
                                QStringLiteral(" and CONTATO_BOUTIQUE = 'N'"));
  const double boutique = soma(QStringLiteral("select coalesce(sum(QTDE_COMPROMETIDA), 0)") + balcao +
                               QStringLiteral(" and CONTATO_BOUTIQUE = 'S'"));
  bool orcada = true, alocadaMuda = true;
  if (P.NovaGarantia == u"S") {
    const TLinha ped = Consulta(C, sqlTrNF03_,
                                QStringLiteral("select TIPO from PEC_PEDIDO where EMPRESA = %1 and REVENDA = %2 and PEDIDO = %3")
                                    .arg(e, r, Txt(P.PedidoUltimo)));
    if (Valor(ped, "TIPO").toString() == u"G") {
      const TLinha sol = Consulta(
          C, sqlTrNF03_,
          QStringLiteral("select OPS.SEM_ESTOQUE from PEC_ITEM_PEDIDO PIP join OFI_PECA_SOLICITADA OPS on OPS.EMPRESA = "
                         "PIP.EMPRESA and OPS.REVENDA = PIP.REVENDA and OPS.CONTATO = PIP.CONTATO and OPS.ITEM_ESTOQUE = "
                         "PIP.ITEM_ESTOQUE where PIP.EMPRESA = %1 and PIP.REVENDA = %2 and PIP.PEDIDO = %3 and "
                         "PIP.ITEM_ESTOQUE = %4")
              .arg(e, r, Txt(P.PedidoUltimo), i));
      // A warranty part ordered without stock was never budgeted; one with stock was never allocated.
      if (Valor(sol, "SEM_ESTOQUE").toString() == u"S")
        orcada = false;
      else
        alocadaMuda = false;
    }
  }
  // The sums come from columns of the same kind, so binding them stores what the text did.
  QString set = QStringLiteral("update PEC_ITEM_REVENDA set ");
  TParametros valores{{QStringLiteral("ITEM"), Item}};
  if (orcada) {
    set += QStringLiteral("QTD_ORCADA = :ORCADA, ");
    valores.push_back({QStringLiteral("ORCADA"), solicitada});
  }
  if (alocadaMuda) {
    set += QStringLiteral("QTD_ALOCADA = :ALOCADA, ");
    valores.push_back({QStringLiteral("ALOCADA"), alocada});
  }
  set += QStringLiteral("QTD_NEGOCIACAO_BOUTIQUE = :BOUTIQUE, QTD_NEGOCIACAO = :NEGOCIADA");
  valores.push_back({QStringLiteral("BOUTIQUE"), boutique});
  valores.push_back({QStringLiteral("NEGOCIADA"), negociada});
  Executa(C, sqlTrNF03_, set + P.EstoqueItem(), valores);
}

void TdmPecaServer::EncerraItem(TPostagem &P, int Item) {
  TdmGeralPecas pecas(ctx_);
  if (!pecas.LancaEncerramentoItem(P.Empresa, P.Revenda, Item, P.DataEntradaSaida, false))
    throw runtime::Exception(ctx_.Modulo().GetMensagemErro());
  const QString data = runtime::DateToStr(P.DataEntradaSaida);
  if (!TerceirosPeca(P, Item) && Valor(P.Capa, "NF_FECHA_MOV_INT").toString() != u"S")
    AcertaEstoqueItem(P.Empresa, P.Revenda, Item, data, false);
  if (P.SubtipoLetra == u'P' || P.SubtipoLetra == u'R') AcertaEstoqueItem(P.Empresa, P.Revenda, Item, data, false);
}

void TdmPecaServer::AcertaEstoqueItem(int Empresa, int Revenda, int ItemEstoque, const QString &DataInicial,
                                      bool Encerramento) {
  const TDateTime data = runtime::StrToDateTime(DataInicial);
  siblings::RERedez02 &lib = siblings::CurrentRERedez02();
  lib.AtualizaTAplicacaoPecas02(ctx_.Aplicacao, &ctx_.Modulo().SQLConnection, siblings::ThreadSession());
  lib.AcertaEstoque(Empresa, Revenda, ItemEstoque, data, Encerramento, 0);
  MediaMovelPonderada::BuscaMediaImpostos(ctx_, conexao_, Empresa, Revenda, ItemEstoque, data, data, {});
}

void TdmPecaServer::ChegadaPendentes(TPostagem &P, const std::vector<TLinha> &Itens) {
  // One call per dealership, part and order: each call is given the total of all their lines,
  // so a second call would hand the same arrival out again. The total is of that dealership's
  // order alone: an order of another dealership under the same number is not this arrival.
  std::set<std::tuple<int, int, QString>> vistos;
  for (const TLinha &l : Itens) {
    const QVariant revendaPedido = Valor(l, "REVENDA_PEDIDO"), pedido = Valor(l, "PEDIDO");
    if (revendaPedido.isNull() || pedido.isNull() || pedido.toString().isEmpty()) continue;
    if (Valor(l, "CONFERENCIA").toString() != u"N") continue;
    const int item = Valor(l, "ITEM_ESTOQUE").toInt();
    if (!vistos.emplace(revendaPedido.toInt(), item, pedido.toString()).second) continue;
    const TLinha soma = Consulta(
        P.Con, sqlTrNF03_,
        QStringLiteral("select coalesce(sum(QUANTIDADE), 0) QTD from FAT_MOVIMENTO_ITEM where EMPRESA = %1 and REVENDA = "
                       "%2 and NUMERO_NOTA_FISCAL = %3 and SERIE_NOTA_FISCAL = %4 and TIPO_TRANSACAO = %5 and CONTADOR "
                       "= %6 and ITEM_ESTOQUE = %7 and PEDIDO = %8 and REVENDA_PEDIDO = %9")
            .arg(QString::number(P.Empresa), QString::number(Valor(l, "REVENDA").toInt()), Num(P.Nota), Txt(P.Serie),
                 Txt(P.Tipo), QString::number(P.Contador), QString::number(item), Txt(pedido.toString()),
                 QString::number(revendaPedido.toInt())));
    // What the arrival takes out of the commitment (delivered to the pending parts, or back to
    // stock for a closed attendance) is no longer the invoice lines' to take back when undone:
    // it leaves what they added (QTD_COMPROMETIDA_SOMADA), first line first.
    const QString daParte = P.Estoque(ItemRelacionado(P, item));
    const auto comprometida = [&] {
      return Valor(Consulta(P.Con, sqlTrNF03_, QStringLiteral("select QTD_COMPROMETIDA from PEC_ITEM_REVENDA") + daParte),
                   "QTD_COMPROMETIDA")
          .toDouble();
    };
    const double antes = comprometida();
    const auto descontaEntregue = [&] {
      double entregue = antes - comprometida();
      if (entregue < 0.0005) return;
      const QString linhas = QStringLiteral(" where ") + P.Chave() +
                             QStringLiteral(" and ITEM_ESTOQUE = %1 and PEDIDO = %2 and REVENDA_PEDIDO = %3")
                                 .arg(QString::number(item), Txt(pedido.toString()),
                                      QString::number(revendaPedido.toInt()));
      for (const TLinha &linha : ConsultaTodas(P.Con, sqlTrNF03_,
                                               QStringLiteral("select ORDEM, QTD_COMPROMETIDA_SOMADA from "
                                                              "FAT_MOVIMENTO_ITEM") +
                                                   linhas + QStringLiteral(" and QTD_COMPROMETIDA_SOMADA > 0 order by ORDEM"))) {
        if (entregue < 0.0005) break;
        const double somada = Valor(linha, "QTD_COMPROMETIDA_SOMADA").toDouble(), tira = std::min(somada, entregue);
        entregue -= tira;
        Executa(P.Con, sqlTrNF03_,
                QStringLiteral("update FAT_MOVIMENTO_ITEM set QTD_COMPROMETIDA_SOMADA = %1")
                        .arg(Num(ZynUtils::ArredondaSimples(-3, somada - tira))) +
                    linhas + QStringLiteral(" and ORDEM = %1").arg(Valor(linha, "ORDEM").toInt()));
      }
    };
    // The arrival takes off the commitment its lines made: a conference line later in the invoice
    // turns the setting off for the lines after it, not for what the lines before it committed,
    // which stayed committed beside what the attendances then took (reserved twice).
    const bool comprometeu =
        !P.ComprometePendente &&
        !Consulta(P.Con, sqlTrNF03_,
                  QStringLiteral("select ORDEM from FAT_MOVIMENTO_ITEM where ") + P.Chave() +
                      QStringLiteral(" and ITEM_ESTOQUE = %1 and PEDIDO = %2 and REVENDA_PEDIDO = %3 and "
                                     "QTD_COMPROMETIDA_SOMADA > 0")
                          .arg(QString::number(item), Txt(pedido.toString()), QString::number(revendaPedido.toInt())))
             .empty();
    const bool compromete = P.ComprometePendente || comprometeu;
    // What each part takes is kept against this invoice, for its deletion to give back that.
    const QScopedValueRollback<const TPostagem *> nota(notaChegada_, &P);
    // A transfer brings the order to the dealership that receives it, whose attendances the
    // receipt served (their parts matched by their own dealership): they take the arrival there,
    // with the stock it brought. Read at the ordering dealership, the parts it had just received
    // never reached their attendances.
    if (P.SubtipoLetra == u'T')
      AtualizaItemPendente(P.Empresa, P.Revenda, item, pedido.toString(), Valor(soma, "QTD").toDouble(), compromete,
                           revendaPedido.toInt());
    else
      AtualizaItemPendente(P.Empresa, revendaPedido.toInt(), item, pedido.toString(), Valor(soma, "QTD").toDouble(),
                           compromete);
    descontaEntregue();
  }
}

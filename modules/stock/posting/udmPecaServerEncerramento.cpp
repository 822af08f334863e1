// The end of a posting: the stock value floor of each item, then the invoice itself (posted,
// cancelled or deleted) and the counter-sale attendance a posted invoice concludes.
#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/stock/posting/udmPecaServerPostagem.h"
#include "platform/data/Connection.h"
#include "platform/runtime/Exceptions.h"

using postagem::Valor;

void TdmPecaServer::PisoValorEstoque(TPostagem &P, int Item) {
  data::Connection &C = P.Con;
  const QString onde = P.Estoque(Item);
  const TLinha l = Consulta(C, sqlTrNF03_, QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ITEM_REVENDA") + onde);
  if (l.empty()) return;
  const double qtd = Valor(l, "QTD_CONTABIL").toDouble();
  const double valor = Valor(l, "VAL_ESTOQUE").toDouble();
  if (qtd < 0.01) {
    Executa(C, sqlTrNF03_,
            QStringLiteral("update PEC_ITEM_REVENDA set VAL_ESTOQUE = 0, BASE_ICMS_RETIDO = 0, VAL_ICMS_RETIDO = 0, "
                           "VAL_ESTOQUE_SEM_ICMSRET = 0, QTD_BOUTIQUE = 0, QTD_CONTABIL = 0") +
                onde);
  } else if (valor < 0.01) {
    Executa(C, sqlTrNF03_,
            QStringLiteral("update PEC_ITEM_REVENDA set VAL_ESTOQUE = QTD_CONTABIL * 0.01, VAL_ESTOQUE_SEM_ICMSRET = "
                           "QTD_CONTABIL * 0.01") +
                onde);
  }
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
                    .arg(Aplicacao->Usuario()) +
                chave);
    // The entry a transfer exit produced at the receiving dealership goes with it while still open.
    const TLinha entrada = Consulta(
        C, sqlTrNF02_,
        QStringLiteral("select FMC.REVENDA, FMC.TIPO_TRANSACAO, FMC.CONTADOR from FAT_MOVIMENTO_CAPA FMC join "
                       "FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO where FMC.EMPRESA = %1 and "
                       "FMC.CLIENTE = %2 and FMC.NUMERO_NOTA_FISCAL = %3 and FMC.NF_ORIGINAL_TRANS = %3 and "
                       "FMC.SERIE_NOTA_FISCAL = %4 and FMC.STATUS = 'A' and FTT.TIPO = 'E' and "
                       "FTT.SUBTIPO_TRANSACAO = 'T'")
            .arg(QString::number(P.Empresa), QString::number(Aplicacao->ClienteRevenda()), Num(P.Nota),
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
    if (P.TipoLetra == u'S' && !P.ChassiOS.isEmpty())
      Executa(C, sqlTrNF02_,
              QStringLiteral("delete from OFI_FICHA_MOVIMENTO") + chave +
                  QStringLiteral(" and CHASSI = %1 and NRO_OS = %2").arg(Txt(P.ChassiOS)).arg(P.NroOS));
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

void TdmPecaServer::AposItens(TPostagem &P) {
  data::Connection &C = P.Con;
  const QString chave = QStringLiteral(" where ") + P.Chave();
  if (P.TerceirosItem || P.TerceirosPossui) {
    Executa(C, sqlTrNF02_, QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_CUSTO_MEDIO = 0.00") + chave);
    if (!Consulta(C, sqlTrNF02_, QStringLiteral("select first 1 ITEM_ESTOQUE from FAT_MOVIMENTO_ITEM") + chave).empty())
      Executa(C, sqlTrNF02_, QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_CUSTO_MEDIO = 0.00") + chave);
  }

  if (Aplicacao->Marca() == u"TOYO" && P.Operacao == u"C" && P.TipoLetra == u'S') {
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
    for (const auto &[item, quantidade] : itens)
      Executa(C, sqlTrNF02_,
              QStringLiteral("update TOY_DEMANDA_SEMANA set DEMANDA = DEMANDA - %1, FREQUENCIA = FREQUENCIA - 1 where "
                             "EMPRESA = %2 and REVENDA = %3 and ITEM_ESTOQUE = %4 and ANO_SEMANA = %5")
                  .arg(QString::number(quantidade, 'f', 2), QString::number(P.Empresa), QString::number(P.Revenda), QString::number(item),
                       QString::number(anoSemana)));
  }
}

// The stock posting of an invoice: its frame, settings, context and the item's stock statement.
// Statements are built as text with literal values (numbers through FloatSQL, texts through
// QuotedStr) so that the three working statements can be logged when a step fails.
#include <QDate>
#include <QStringList>
#include <cmath>

#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/stock/posting/udmPecaServer.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Strings.h"

namespace {

QString Num(double v) { return ZynUtils::FloatSQL(v); }
QString Txt(const QString &s) { return runtime::QuotedStr(s); }
QChar Letra(const QVariant &v) {
  const QString s = v.toString();
  return s.isEmpty() ? QLatin1Char(' ') : s.at(0);
}

}  // namespace

struct TdmPecaServer::TPostagem {
  TPostagem(data::Connection &C, int E, int R, double N, QString S, QString T, int Ct, QString B, QString O, bool PT)
      : Con(C), Empresa(E), Revenda(R), Nota(N), Serie(std::move(S)), Tipo(std::move(T)), Contador(Ct),
        Banco(std::move(B)), Operacao(std::move(O)), PertenceTerceiros(PT) {}
  data::Connection &Con;
  int Empresa, Revenda;
  double Nota;
  QString Serie, Tipo;
  int Contador;
  QString Banco, Operacao;
  bool PertenceTerceiros;
  TDateTime DataHora = 0, DataHoraApl = 0;
  bool RecompraGM = false, RecompraMBB = false, ProcessoCummins = false, PedidoCUM = false;
  QString TabelaCUM = QStringLiteral("CUM_PARTNET"), ColunaCUM = QStringLiteral("QTD_CONTROLE_SALDO_ITENS");
  QString ColunaConferencia = QStringLiteral("QTD_CONFERENCIA");
  bool ComprometePendente = false, AtualizaPendente = false, ContatoBoutique = false;
  QString OrigemContato;
  TLinha Capa;
  QChar TipoLetra = QLatin1Char(' '), SubtipoLetra = QLatin1Char(' ');
  QString Sinal, Oposto, TipoRef, SubtipoRef;
  double CustoTotal = 0, CustoTotalSemST = 0;
  QStringList ItensExclusao, ItensVistos;

  QString Chave(const QString &Alias = {}) const {
    const QString a = Alias.isEmpty() ? QString() : Alias + QLatin1Char('.');
    return QStringLiteral("%1EMPRESA = %2 and %1REVENDA = %3 and %1NUMERO_NOTA_FISCAL = %4 and %1SERIE_NOTA_FISCAL = %5 "
                          "and %1TIPO_TRANSACAO = %6 and %1CONTADOR = %7")
        .arg(a, QString::number(Empresa), QString::number(Revenda), Num(Nota), Txt(Serie), Txt(Tipo),
             QString::number(Contador));
  }
  QString ChaveSaida() const {
    return QStringLiteral("EMPRESA = %1 and REVENDA = %2 and NUMERO_NOTA_SAIDA = %3 and SERIE_NOTA_SAIDA = %4 and "
                          "TIPO_TRANSACAO_SAIDA = %5 and CONTADOR_SAIDA = %6")
        .arg(QString::number(Empresa), QString::number(Revenda), Num(Nota), Txt(Serie), Txt(Tipo),
             QString::number(Contador));
  }
  QString Estoque(int Item) const {
    return QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and ITEM_ESTOQUE = %3")
        .arg(Empresa)
        .arg(Revenda)
        .arg(Item);
  }
};

TdmPecaServer::TLinha TdmPecaServer::Consulta(data::Connection &Conexao, QString &Slot, const QString &Sql) {
  Slot = Sql;
  auto st = Conexao.Prepare(Sql, false);
  st->Execute();
  TLinha linha;
  if (st->Fetch())
    for (int i = 0; i < int(st->Columns().size()); ++i)
      linha[st->Columns()[i].name.toUpper()] = st->IsNull(i) ? QVariant() : st->GetValue(i);
  st->CloseCursor();
  return linha;
}

void TdmPecaServer::Executa(data::Connection &Conexao, QString &Slot, const QString &Sql) {
  Slot = Sql;
  auto st = Conexao.Prepare(Sql, false);
  st->Execute();
}

bool TdmPecaServer::ExisteQuantidadeNegativa(data::Connection &Conexao, int Empresa, int Revenda, int ItemEstoque) {
  QString aux;
  const TLinha l = Consulta(
      Conexao, aux,
      QStringLiteral("select QTD_NEGOCIACAO, QTD_ALOCADA, QTD_ORCADA, QTD_LITIGIO, QTD_TRANSITO, QTD_TERCEIROS, "
                     "QTD_PERTENCE_TERCEIROS, coalesce(QTD_ENTREGA_FUTURA, 0) QTD_ENTREGA_FUTURA, "
                     "coalesce(QTD_VENDA_FUTURA, 0) QTD_VENDA_FUTURA, coalesce(QTD_ORDEM, 0) QTD_ORDEM, QTD_BOUTIQUE, "
                     "QTD_NEGOCIACAO_BOUTIQUE, QTD_CONFERENCIA, QTD_COMPROMETIDA from PEC_ITEM_REVENDA where "
                     "EMPRESA = %1 and REVENDA = %2 and ITEM_ESTOQUE = %3")
          .arg(Empresa)
          .arg(Revenda)
          .arg(ItemEstoque));
  for (const auto &[coluna, valor] : l)
    if (valor.toDouble() < 0) return true;
  return false;
}

int TdmPecaServer::TransacionaNota(data::Connection &PConexao, int PEmpresa, int PRevenda, double PNumeroNota,
                                   const QString &PSerie, const QString &PTipoTransacao, int PContador,
                                   const QString &PBancoDados, const QString &POperacao, const QString &PDataHora,
                                   remote::Callback *, const QString &, bool PPertenceTerceiros) {
  MsgErroTransacao.clear();
  sqlTrNF01_.clear();
  sqlTrNF02_.clear();
  sqlTrNF03_.clear();
  TPostagem P(PConexao, PEmpresa, PRevenda, PNumeroNota, PSerie, PTipoTransacao, PContador, PBancoDados, POperacao,
              PPertenceTerceiros);
  try {
    P.DataHora = runtime::StrToDateTime(PDataHora);
    return Transaciona(P);
  } catch (const std::exception &e) {
    MsgErroTransacao = data::ErrorText(e);
    GravaLogIntegraPecas(QStringLiteral("cdsTrNF01: ") + sqlTrNF01_ + QStringLiteral("\r\nsdsTrNF02: ") + sqlTrNF02_ +
                         QStringLiteral("\r\nsdsTrNF03: ") + sqlTrNF03_);
    return 3;
  }
}

int TdmPecaServer::Transaciona(TPostagem &P) {
  data::Connection &C = P.Con;
  QString aux;
  P.DataHoraApl = Aplicacao->DataHora(false, true);

  // Settings and links.
  P.RecompraGM = !Consulta(C, aux, QStringLiteral("select NUMERO_ORDEM_RETORNO from GMC_RECOMPRA where ") + P.ChaveSaida()).empty();
  P.RecompraMBB = !Consulta(C, aux, QStringLiteral("select NUMERO_ORDEM_RETORNO from MBB_RECOMPRA where ") + P.ChaveSaida()).empty();
  const TLinha cummins = Consulta(
      C, aux,
      QStringLiteral("select PROCESSO_CUMMINS from FAT_MOVIMENTO_CAPA where EMPRESA = %1 and REVENDA = %2 and "
                     "NUMERO_NOTA_FISCAL = %3 and PROCESSO_CUMMINS = 'C'")
          .arg(QString::number(P.Empresa), QString::number(P.Revenda), Num(P.Nota)));
  P.ProcessoCummins = !cummins.empty() && cummins.at(QStringLiteral("PROCESSO_CUMMINS")).toString() == u"C";
  if (P.ProcessoCummins) {
    P.TabelaCUM = QStringLiteral("CUM_CUMPAS_PEDIDO_ITENS");
    P.ColunaCUM = QStringLiteral("QTD_CTRL_SALDO_ITENS_CUMPAS");
  }
  P.PedidoCUM = !Consulta(C, aux, QStringLiteral("select PEDIDO from ") + P.TabelaCUM + QStringLiteral(" where ") + P.ChaveSaida()).empty();
  if (!P.PedidoCUM) P.ProcessoCummins = false;
  if (P.PedidoCUM) {
    const TLinha l = Consulta(C, aux,
                              QStringLiteral("select %1 from CUM_PARAMETRO where EMPRESA = %2 and REVENDA = %3")
                                  .arg(P.ColunaCUM)
                                  .arg(Aplicacao->Empresa())
                                  .arg(Aplicacao->Revenda()));
    if (!l.empty() && l.begin()->second.toInt() == 1) P.ColunaConferencia = QStringLiteral("QTD_COMPROMETIDA");
  }
  const QString daRevenda = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2").arg(P.Empresa).arg(P.Revenda);
  const TLinha pec = Consulta(C, aux, QStringLiteral("select COMPROMETE_ITEM_PENDENTE from PEC_PARAMETRO") + daRevenda);
  P.ComprometePendente = !pec.empty() && pec.begin()->second.toString() == u"S";
  const TLinha ofi = Consulta(C, aux, QStringLiteral("select ATUALIZAR_ITEM_PENDENTE from OFI_PARAMETRO") + daRevenda);
  P.AtualizaPendente = !ofi.empty() && ofi.begin()->second.toString() == u"S";

  // Invoice context.
  P.Capa = Consulta(
      C, sqlTrNF01_,
      QStringLiteral("select FMC.USUARIO, FMC.FATOPERACAO_ORIGINAL, FMC.CONTATO, FMC.CLIENTE, "
                     "FMC.ENCOMENDA_ENTREGA_FUTURA, FMC.ENCOMENDA_VENDA_FUTURA, FTT.TIPO, FTT.SUBTIPO_TRANSACAO, "
                     "FTT.NOTA_ORDEM, FMC.EMPRESA_ORIGINAL_TRANS, FMC.REVENDA_ORIGINAL_TRANS, "
                     "FMC.OPERACAO_ORIGINAL_TRANS, (select max(GR.REVENDA) from GER_REVENDA GR where GR.EMPRESA = "
                     "FMC.EMPRESA and GR.CLIENTE = FMC.CLIENTE) REVENDA_DESTINO, FTT.NF_FECHA_MOV_INT from "
                     "FAT_MOVIMENTO_CAPA FMC left join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = "
                     "FMC.TIPO_TRANSACAO where ") +
          P.Chave(QStringLiteral("FMC")));
  auto capa = [&](const char *c) {
    auto it = P.Capa.find(QString::fromLatin1(c));
    return it == P.Capa.end() ? QVariant() : it->second;
  };
  P.TipoLetra = Letra(capa("TIPO"));
  P.SubtipoLetra = Letra(capa("SUBTIPO_TRANSACAO"));
  P.Sinal = P.TipoLetra == u'S' ? QStringLiteral(" - ") : QStringLiteral(" + ");
  P.Oposto = P.TipoLetra == u'S' ? QStringLiteral(" + ") : QStringLiteral(" - ");
  if (P.Operacao != u"N") std::swap(P.Sinal, P.Oposto);
  const int fatOriginal = capa("FATOPERACAO_ORIGINAL").toInt();
  const int contato = capa("CONTATO").toInt();
  if (fatOriginal != 0 && QStringLiteral("DPR").contains(P.SubtipoLetra)) {
    const TLinha ref = Consulta(C, sqlTrNF02_,
                                QStringLiteral("select FTT.TIPO, FTT.SUBTIPO_TRANSACAO from FAT_MOVIMENTO_CAPA FMC "
                                               "join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO "
                                               "where FMC.EMPRESA = %1 and FMC.REVENDA = %2 and FMC.FATOPERACAO = %3")
                                    .arg(P.Empresa)
                                    .arg(P.Revenda)
                                    .arg(fatOriginal));
    if (!ref.empty()) {
      P.TipoRef = ref.at(QStringLiteral("TIPO")).toString();
      P.SubtipoRef = ref.at(QStringLiteral("SUBTIPO_TRANSACAO")).toString();
    }
  }

  // Header-level records.
  const QString doContato = daRevenda + QStringLiteral(" and CONTATO = %1").arg(contato);
  const TLinha boutique = Consulta(C, sqlTrNF02_, QStringLiteral("select CONTATO_BOUTIQUE from OFI_ATENDIMENTO") + doContato);
  P.ContatoBoutique = !boutique.empty() && boutique.begin()->second.toString() == u"S";
  const TLinha origem = Consulta(C, sqlTrNF02_, QStringLiteral("select ORIGEM from CAC_CONTATO") + doContato);
  if (!origem.empty()) P.OrigemContato = origem.begin()->second.toString();
  if (P.SubtipoLetra == u'D') {
    Executa(C, sqlTrNF02_, QStringLiteral("delete from FAT_NOTAS_VENDEDOR where ") + P.Chave());
    if (P.Operacao != u"E")
      Executa(C, sqlTrNF02_,
              QStringLiteral("insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                             "TIPO_TRANSACAO, CONTADOR, VENDEDOR, TIPO_VENDEDOR) select distinct FNV.EMPRESA, "
                             "FNV.REVENDA, %1, %2, %3, %4, FNV.VENDEDOR, FNV.TIPO_VENDEDOR from FAT_NOTAS_VENDEDOR FNV "
                             "join FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = FNV.EMPRESA and FMC.REVENDA = FNV.REVENDA and "
                             "FMC.NUMERO_NOTA_FISCAL = FNV.NUMERO_NOTA_FISCAL and FMC.SERIE_NOTA_FISCAL = "
                             "FNV.SERIE_NOTA_FISCAL and FMC.TIPO_TRANSACAO = FNV.TIPO_TRANSACAO and FMC.CONTADOR = "
                             "FNV.CONTADOR where FMC.EMPRESA = %5 and FMC.REVENDA = %6 and FMC.FATOPERACAO = %7 and "
                             "FMC.TOT_MERCADORIA > 0")
                  .arg(Num(P.Nota), Txt(P.Serie), Txt(P.Tipo), QString::number(P.Contador),
                       QString::number(P.Empresa), QString::number(P.Revenda), QString::number(fatOriginal)));
  }

  // The working item set, copied so that the loop's statements run while it is walked.
  std::vector<TLinha> itens;
  {
    sqlTrNF02_ = QStringLiteral(
                     "select FMI.ORDEM, FMI.ITEM_ESTOQUE, FMI.ITEM_ESTOQUE_RECEB_TRANSF, FMI.PEDIDO, "
                     "FMI.REVENDA_PEDIDO, FMI.QUANTIDADE, FMI.CONFERENCIA, FMI.BASE_ICMS_RETIDO_UNITARIO_AUX, "
                     "FMI.VAL_ICMS_RETIDO_UNITARIO_AUX, FMI.VAL_BASE_ICM_RETIDO, FMI.VAL_ICMS_RETIDO, "
                     "FMI.VAL_CUSTO_MEDIO, FMI.VAL_CUSTO_MEDIO_SEM_ICMSRET, FMI.VAL_DESCONTO, FMI.VAL_TOTAL_NOTA_ITEM, "
                     "FMI.CODIGO_FCI, FMI.PRC_IMPORTACAO_CI, FMI.QTDE_CADA_FCI, FMI.REVENDA from FAT_MOVIMENTO_ITEM "
                     "FMI left join FAT_TIPO_TRANSACAO FF on FF.TIPO_TRANSACAO = FMI.TIPO_TRANSACAO where ") +
                 P.Chave(QStringLiteral("FMI")) + QStringLiteral(" order by FMI.ITEM_ESTOQUE, FMI.PEDIDO");
    auto st = C.Prepare(sqlTrNF02_, false);
    st->Execute();
    while (st->Fetch()) {
      TLinha l;
      for (int i = 0; i < int(st->Columns().size()); ++i)
        l[st->Columns()[i].name.toUpper()] = st->IsNull(i) ? QVariant() : st->GetValue(i);
      itens.push_back(std::move(l));
    }
  }

  const TDateTime hoje = Aplicacao->DataHora(true, false);
  for (const TLinha &linha : itens) {
    auto v = [&](const char *c) {
      auto it = linha.find(QString::fromLatin1(c));
      return it == linha.end() ? QVariant() : it->second;
    };
    const int itemLinha = v("ITEM_ESTOQUE").toInt();
    int item = itemLinha;
    if (P.Operacao == u"E") P.ItensExclusao << QString::number(itemLinha);
    const bool primeiraVez = !P.ItensVistos.contains(QString::number(itemLinha));
    // The demand of this month is reset only by an invoice of this month of this year: an old
    // invoice of the same month number would otherwise clear the current demand.
    if (primeiraVez && runtime::ToQDate(P.DataHora).month() == runtime::ToQDate(hoje).month() &&
        runtime::ToQDate(P.DataHora).year() == runtime::ToQDate(hoje).year()) {
      P.ItensVistos << QString::number(itemLinha);
      const QDate d = runtime::ToQDate(P.DataHora);
      const QDate ini(d.year(), d.month(), 1);
      const TLinha n = Consulta(
          C, sqlTrNF03_,
          QStringLiteral("select count(fmi.item_estoque) qtd from fat_movimento_item fmi join fat_movimento_capa fmc "
                         "on fmc.empresa = fmi.empresa and fmc.revenda = fmi.revenda and fmc.numero_nota_fiscal = "
                         "fmi.numero_nota_fiscal and fmc.serie_nota_fiscal = fmi.serie_nota_fiscal and "
                         "fmc.tipo_transacao = fmi.tipo_transacao and fmc.contador = fmi.contador where fmc.status = "
                         "'F' and fmc.empresa = %1 and fmc.revenda = %2 and fmi.item_estoque = %3 and "
                         "fmc.dta_entrada_saida between %4 and %5 and fmc.numero_nota_fiscal <> %6")
              .arg(QString::number(P.Empresa), QString::number(P.Revenda), QString::number(itemLinha),
                   ZynUtils::DataPSql(P.Banco, runtime::FromQDate(ini)),
                   ZynUtils::DataPSql(P.Banco, runtime::FromQDate(ini.addMonths(1).addDays(-1))), Num(P.Nota)));
      if (!n.empty() && n.begin()->second.toInt() == 0)
        Executa(C, sqlTrNF03_,
                QStringLiteral("UPDATE PEC_ITEM_REVENDA SET DEMANDA_BALCAO = 0, DEMANDA_OFICINA = 0, DEMANDA_TELEMARK "
                               "= 0, OCORRENCIA_VENDAS = 0, DEMANDA_MES = 0 where EMPRESA = %1 and REVENDA = %2 and "
                               "ITEM_ESTOQUE = %3")
                    .arg(Aplicacao->Empresa())
                    .arg(Aplicacao->Revenda())
                    .arg(itemLinha));
    }
    const TLinha rel = Consulta(C, sqlTrNF03_,
                                QStringLiteral("Select PIR.ITEM_ESTOQUE from PEC_ITEM_RELACAO PIR, PEC_ITEM_ESTOQUE PIE "
                                               "where PIR.EMPRESA = %1 and PIR.ITEM_PUBLICO = %2 and PIE.EMPRESA = %1 "
                                               "and PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE")
                                    .arg(P.Empresa)
                                    .arg(item));
    if (!rel.empty()) item = rel.begin()->second.toInt();

    const double qtd = v("QUANTIDADE").toDouble();
    double valorTodoEstoque = 0;
    if (P.TipoLetra == u'S' && P.Operacao == u"N") {
      const TLinha e = Consulta(C, sqlTrNF03_,
                                QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ITEM_REVENDA where EMPRESA = "
                                               "%1 and REVENDA = %2 and ITEM_ESTOQUE = %3")
                                    .arg(P.Empresa)
                                    .arg(v("REVENDA").toInt())
                                    .arg(itemLinha));
      if (!e.empty() && std::abs(qtd - e.at(QStringLiteral("QTD_CONTABIL")).toDouble()) <= 0.001) {
        valorTodoEstoque = e.at(QStringLiteral("VAL_ESTOQUE")).toDouble();
        Executa(C, sqlTrNF03_,
                QStringLiteral("UPDATE FAT_MOVIMENTO_ITEM SET VAL_CUSTO_MEDIO = %1 where %2 and ORDEM = %3")
                    .arg(Num(valorTodoEstoque), P.Chave(), QString::number(v("ORDEM").toInt())));
      }
    }
    const QString q = Num(qtd);
    double baseST = 0, valST = 0;
    if (v("VAL_BASE_ICM_RETIDO").toDouble() > 0 && v("VAL_ICMS_RETIDO").toDouble() > 0 && P.TipoLetra != u'S') {
      baseST = v("VAL_BASE_ICM_RETIDO").toDouble();
      valST = v("VAL_ICMS_RETIDO").toDouble();
    } else if (v("BASE_ICMS_RETIDO_UNITARIO_AUX").toDouble() > 0 && v("VAL_ICMS_RETIDO_UNITARIO_AUX").toDouble() > 0) {
      baseST = v("BASE_ICMS_RETIDO_UNITARIO_AUX").toDouble();
      valST = v("VAL_ICMS_RETIDO_UNITARIO_AUX").toDouble();
    }
    if (!v("CODIGO_FCI").toString().isEmpty()) {
      P.DataHoraApl += 60.0 / 86400.0;
      const QString cada = v("QTDE_CADA_FCI").toString();
      AtualizaFCIItem(C, P.Operacao, P.Empresa, P.Revenda, QString(P.TipoLetra), QString(P.SubtipoLetra), item,
                      v("CODIGO_FCI").toString(), v("PRC_IMPORTACAO_CI").toString(),
                      cada.isEmpty() ? QString::number(qtd, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(',')) : cada,
                      P.DataHoraApl);
    }
    double conferencia = 0;
    if (v("CONFERENCIA").toString() == u"S" && P.TipoLetra == u'E') {
      conferencia = qtd;
      P.ComprometePendente = false;
    }
    const double pendente = 0;  // pending workshop parts of the order line are not read yet
    const double custo = v("VAL_CUSTO_MEDIO").toDouble(), custoSemST = v("VAL_CUSTO_MEDIO_SEM_ICMSRET").toDouble();
    P.CustoTotal += valorTodoEstoque != 0 ? valorTodoEstoque : custo;
    P.CustoTotalSemST += custoSemST;
    // A cost of nothing still moves the stock value a cent, so the row keeps a value.
    const QString textoCusto = custo <= 0.001 ? QStringLiteral("0.01") : Num(valorTodoEstoque != 0 ? valorTodoEstoque : custo);
    const QString textoCustoSemST = custoSemST <= 0.001 ? QStringLiteral("0.01") : Num(custoSemST);

    auto futuro = [&](const char *coluna, const QString &sinal) {
      const QString col = QString::fromLatin1(coluna);
      QString s = QStringLiteral("UPDATE PEC_ITEM_REVENDA SET %1 = coalesce(%1, 0)%2%3").arg(col, sinal, q) + P.Estoque(item);
      if (sinal == u" - ") s += QStringLiteral(" and coalesce(%1, 0) >= %2").arg(col, q);
      Executa(C, sqlTrNF03_, s);
      Executa(C, sqlTrNF03_,
              QStringLiteral("UPDATE PEC_ITEM_REVENDA SET %1 = 0").arg(col) + P.Estoque(item) +
                  QStringLiteral(" and coalesce(%1, 0) < 0.01").arg(col));
    };
    if (capa("ENCOMENDA_ENTREGA_FUTURA").toString() == u"S" && P.TipoLetra == u'E') futuro("QTD_ENTREGA_FUTURA", P.Oposto);
    if (capa("ENCOMENDA_VENDA_FUTURA").toString() == u"S" && P.TipoLetra == u'S') futuro("QTD_VENDA_FUTURA", P.Sinal);

    if (!QStringLiteral("ADINT").contains(P.SubtipoLetra)) continue;

    // Ordered quantity: what arrives lowers what is on order, never below 0.
    if (P.Sinal == u" + " && !v("PEDIDO").toString().isEmpty()) {
      const int revPedido = P.TipoLetra == u'E' && !v("REVENDA_PEDIDO").toString().isEmpty()
                                ? v("REVENDA_PEDIDO").toInt()
                                : v("REVENDA").toInt();
      const QString onde = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and ITEM_ESTOQUE = %3")
                               .arg(P.Empresa)
                               .arg(revPedido)
                               .arg(item);
      Executa(C, sqlTrNF03_, QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_PEDIDA = 0") + onde + QStringLiteral(" and QTD_PEDIDA < ") + q);
      Executa(C, sqlTrNF03_,
              QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_PEDIDA = QTD_PEDIDA") + P.Oposto + q + onde +
                  QStringLiteral(" and QTD_PEDIDA >= ") + q);
    }
    // Stock checks.
    const bool ligado = P.RecompraGM || P.RecompraMBB || P.PedidoCUM || P.ProcessoCummins;
    if (P.Sinal == u" - " &&
        (P.Operacao != u"N" || (P.SubtipoLetra == u'D' && conferencia == 0 && !ligado))) {
      const TLinha d = Consulta(
          C, sqlTrNF03_,
          QStringLiteral("select PIR.QTD_CONTABIL - (coalesce(PIR.QTD_NEGOCIACAO, 0) + coalesce(PIR.QTD_BOUTIQUE, 0) + "
                         "coalesce(PIR.QTD_ALOCADA, 0) + coalesce(PIR.QTD_ORCADA, 0) + coalesce(PIR.QTD_LITIGIO, 0) + "
                         "coalesce(PIR.QTD_TERCEIROS, 0) + coalesce(PIR.QTD_CONFERENCIA, 0) + "
                         "coalesce(PIR.QTD_FULFILLMENT, 0) + coalesce(PIR.QTD_NEGOCIACAO_FULFILLMEN, 0) + "
                         "coalesce(PIR.QTD_COMPROMETIDA, 0)) + %1 QTDE_DISPONIVEL, PIE.ITEM_ESTOQUE_PUB from "
                         "PEC_ITEM_ESTOQUE PIE join PEC_ITEM_REVENDA PIR on PIR.EMPRESA = PIE.EMPRESA and "
                         "PIR.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE where PIR.EMPRESA = %2 and PIR.REVENDA = %3 and "
                         "PIR.ITEM_ESTOQUE = %4")
              .arg(Num(pendente), QString::number(P.Empresa), QString::number(P.Revenda), QString::number(item)));
      double disponivel = d.empty() ? 0 : d.at(QStringLiteral("QTDE_DISPONIVEL")).toDouble();
      const QString publico = d.empty() ? QString() : d.at(QStringLiteral("ITEM_ESTOQUE_PUB")).toString();
      // Without a workshop request the line's own quantity is what goes back.
      disponivel += qtd;
      if (qtd - disponivel > 0.001) {
        MsgErroTransacao =
            QStringLiteral("Quantidade em Estoque do Item [%1] não permite Cancelamento/Exclusão.").arg(publico);
        return 1;
      }
      if (ExisteQuantidadeNegativa(C, P.Empresa, P.Revenda, itemLinha)) {
        MsgErroTransacao = QStringLiteral("Item [%1] possui quantidade negativa. Verificar!").arg(publico);
        return 2;
      }
    }
    const bool retornoTerceiros = P.TipoLetra == u'E' && P.SubtipoLetra == u'D' && P.TipoRef.startsWith(u'S') &&
                                  P.SubtipoRef.startsWith(u'S');
    if (!retornoTerceiros) {
      const TLinha e = Consulta(C, sqlTrNF03_,
                                QStringLiteral("select QTD_COMPROMETIDA from PEC_ITEM_REVENDA") + P.Estoque(item));
      const double comprometida = e.empty() ? 0 : e.begin()->second.toDouble();
      QString s = QStringLiteral("UPDATE PEC_ITEM_REVENDA SET ");
      if (capa("NF_FECHA_MOV_INT").toString() == u"S")
        s += QStringLiteral("QTD_MOV_INTERNA = coalesce(QTD_MOV_INTERNA, 0)") + P.Oposto + q + QStringLiteral(", ");
      else
        s += QStringLiteral("QTD_CONTABIL = QTD_CONTABIL") + P.Sinal + q + QStringLiteral(", ");
      if (P.Serie == u"AJMI")
        s += QStringLiteral("QTD_MOV_INTERNA = coalesce(QTD_MOV_INTERNA, 0)") + P.Sinal + q + QStringLiteral(", ");
      if (P.ContatoBoutique) s += QStringLiteral("QTD_BOUTIQUE = QTD_BOUTIQUE") + P.Sinal + q + QStringLiteral(", ");
      s += QStringLiteral("VAL_ESTOQUE = VAL_ESTOQUE") + P.Sinal + textoCusto + QStringLiteral(", ");
      s += QStringLiteral("VAL_ESTOQUE_SEM_ICMSRET = coalesce(VAL_ESTOQUE_SEM_ICMSRET, 0)") + P.Sinal + textoCustoSemST +
           QStringLiteral(", ");
      s += QStringLiteral("QTD_CONFERENCIA = QTD_CONFERENCIA") + P.Sinal + Num(conferencia) + QStringLiteral(", ");
      s += QStringLiteral("QTD_COMPROMETIDA = ") + Num(comprometida) + QStringLiteral(", ");
      s += QStringLiteral("BASE_ICMS_RETIDO = BASE_ICMS_RETIDO") + P.Sinal + Num(baseST) + QStringLiteral(", ");
      s += QStringLiteral("VAL_ICMS_RETIDO = coalesce(VAL_ICMS_RETIDO, 0)") + P.Sinal + Num(valST) + QStringLiteral(", ");
      s += QStringLiteral("ORDEM_TRANSACAO = ORDEM_TRANSACAO + 1") + P.Estoque(item);
      Executa(C, sqlTrNF03_, s);
    }
    // Transit between the two dealerships of a transfer.
    const QString sinalTransito = P.Sinal == u" + " ? QStringLiteral(" - ") : QStringLiteral(" + ");
    if (P.SubtipoLetra == u'T') {
      const int destino = capa("REVENDA_DESTINO").toInt();
      auto transito = [&](int Revenda, int Item) {
        const QString onde = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and ITEM_ESTOQUE = %3")
                                 .arg(P.Empresa)
                                 .arg(Revenda)
                                 .arg(Item);
        Executa(C, sqlTrNF03_,
                QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_TRANSITO = QTD_TRANSITO") + sinalTransito + q + onde);
        Executa(C, sqlTrNF03_, QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_TRANSITO = 0") + onde +
                                   QStringLiteral(" and QTD_TRANSITO < 0"));
      };
      if (P.TipoLetra == u'S' && destino != 0) {
        int alvo = item;
        const TLinha cod = Consulta(C, aux,
                                    QStringLiteral("select COD_ITEM_TRANSFERENCIA from PEC_ITEM_REVENDA where EMPRESA "
                                                   "= %1 and REVENDA = %2 and ITEM_ESTOQUE = %3")
                                        .arg(P.Empresa)
                                        .arg(destino)
                                        .arg(item));
        if (!cod.empty() && cod.begin()->second.isValid()) {
          const TLinha outro = Consulta(C, aux,
                                        QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where EMPRESA = %1 "
                                                       "and ITEM_ESTOQUE_PUB = %2")
                                            .arg(QString::number(P.Empresa), Txt(cod.begin()->second.toString())));
          if (!outro.empty()) alvo = outro.begin()->second.toInt();
        }
        transito(destino, alvo);
      } else if (P.TipoLetra == u'E' && capa("OPERACAO_ORIGINAL_TRANS").toInt() != 0) {
        const TLinha envio = Consulta(C, aux,
                                      QStringLiteral("select STATUS from FAT_MOVIMENTO_CAPA where EMPRESA = %1 and "
                                                     "REVENDA = %2 and OPERACAO = %3")
                                          .arg(capa("EMPRESA_ORIGINAL_TRANS").toInt())
                                          .arg(capa("REVENDA_ORIGINAL_TRANS").toInt())
                                          .arg(capa("OPERACAO_ORIGINAL_TRANS").toInt()));
        if (envio.empty() || envio.begin()->second.toString() != u"C") {
          const int receb = v("ITEM_ESTOQUE_RECEB_TRANSF").toInt();
          transito(P.Revenda, receb > 0 ? receb : item);
        }
      }
    }
    // Goods back from a buy-back or a Cummins order move the conference column; a cancelled
    // exit gives its buy-back or order line back.
    const bool origemS = P.OrigemContato == u"S";
    if ((P.SubtipoLetra == u'D' && origemS && P.RecompraGM) || (origemS && P.RecompraMBB) || (origemS && P.PedidoCUM)) {
      const QString onde = P.Estoque(item);
      Executa(C, sqlTrNF03_,
              QStringLiteral("UPDATE PEC_ITEM_REVENDA SET %1 = %1").arg(P.ColunaConferencia) + P.Sinal + q + onde);
      Executa(C, sqlTrNF03_,
              QStringLiteral("UPDATE PEC_ITEM_REVENDA SET %1 = 0").arg(P.ColunaConferencia) + onde +
                  QStringLiteral(" and %1 < 0").arg(P.ColunaConferencia));
      if (P.Operacao == u"C") {
        if (P.RecompraGM || P.RecompraMBB) {
          const QString nulo = P.RecompraGM ? QStringLiteral("0") : QStringLiteral("null");
          Executa(C, sqlTrNF03_,
                  QStringLiteral("UPDATE %1 SET NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = '', TIPO_TRANSACAO_SAIDA "
                                 "= '', CONTADOR_SAIDA = %2, ORDEM_NOTA_SAIDA = %2, SITUACAO_ITEM = 'C' where %3")
                      .arg(P.RecompraGM ? QStringLiteral("GMC_RECOMPRA") : QStringLiteral("MBB_RECOMPRA"), nulo,
                           P.ChaveSaida()));
        } else {
          const QString daLinha = P.ChaveSaida() + QStringLiteral(" and coalesce(ITEM_SUBSTITUTO_CUMMINS, "
                                                                  "ITEM_ESTOQUE_CUMMINS) = %1").arg(item);
          const TLinha ped = Consulta(C, sqlTrNF03_,
                                      QStringLiteral("select QUANTIDADE_BO, QTD_ATENDIDA, SITUACAO_ITEM, PEDIDO from ") +
                                          P.TabelaCUM + QStringLiteral(" where ") + daLinha);
          auto pv = [&](const char *c) {
            auto it = ped.find(QString::fromLatin1(c));
            return it == ped.end() ? QVariant() : it->second;
          };
          const long long atendidaAntes = static_cast<long long>(pv("QTD_ATENDIDA").toDouble());
          const long long atendida = atendidaAntes - static_cast<long long>(std::floor(qtd + 0.5));
          QString sit = pv("QUANTIDADE_BO").toDouble() <= 0 ? QStringLiteral("SITUACAO_ITEM = 'S'")
                                                           : QStringLiteral("SITUACAO_ITEM = 'B'");
          if (pv("QUANTIDADE_BO").toDouble() > 0 && pv("SITUACAO_ITEM").toString() != u"N")
            sit += QStringLiteral(", QTD_SELECAO = coalesce(QTD_SELECAO, 0) + %1").arg(atendidaAntes);
          Executa(C, sqlTrNF03_,
                  QStringLiteral("UPDATE %1 SET NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = '', TIPO_TRANSACAO_SAIDA "
                                 "= '', CONTADOR_SAIDA = 0, ORDEM_NOTA_SAIDA = 0, QTD_ATENDIDA = %2, "
                                 "ROMANEIO_AUTO_GERADO = null, CONTATO_ROMANEIO = null, ROMANEIO = null, %3 where %4")
                      .arg(P.TabelaCUM, QString::number(atendida), sit, daLinha));
        }
      }
    }
    // Negotiation release and budgets of a normal posting.
    if (QStringLiteral("DINT").contains(P.SubtipoLetra) && P.Operacao == u"N") {
      const QString onde = P.Estoque(item);
      if (P.OrigemContato == u"O") {
        Executa(C, sqlTrNF03_, QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_ALOCADA = 0") + onde + QStringLiteral(" and QTD_ALOCADA <= ") + q);
        Executa(C, sqlTrNF03_, QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_ALOCADA = QTD_ALOCADA - ") + q + onde + QStringLiteral(" and QTD_ALOCADA > ") + q);
      } else {
        auto balcao = [&](const char *boutique) {
          return QStringLiteral(" and ITEM_ESTOQUE in (select ITEM_ESTOQUE from PEC_PECA_BALCAO where EMPRESA = %1 and "
                                "REVENDA = %2 and ATENDE_BALCAO = %3 and COMPROMETIDO = 'S' and CONTATO_BOUTIQUE = '%4')")
              .arg(P.Empresa)
              .arg(P.Revenda)
              .arg(contato)
              .arg(QString::fromLatin1(boutique));
        };
        Executa(C, sqlTrNF03_, QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_NEGOCIACAO = 0") + onde + QStringLiteral(" and QTD_NEGOCIACAO <= ") + q + balcao("N"));
        Executa(C, sqlTrNF03_, QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_NEGOCIACAO_BOUTIQUE = 0") + onde + QStringLiteral(" and QTD_NEGOCIACAO_BOUTIQUE <= ") + q + balcao("S"));
        Executa(C, sqlTrNF03_, QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_NEGOCIACAO = QTD_NEGOCIACAO - ") + q + onde + QStringLiteral(" and QTD_NEGOCIACAO > ") + q + balcao("N"));
        Executa(C, sqlTrNF03_, QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_NEGOCIACAO_BOUTIQUE = QTD_NEGOCIACAO_BOUTIQUE - ") + q + onde + QStringLiteral(" and QTD_NEGOCIACAO_BOUTIQUE > ") + q + balcao("S"));
      }
      Executa(C, sqlTrNF03_, QStringLiteral("UPDATE OFI_ORCAMENTO SET SITUACAO = 9") + doContato + QStringLiteral(" and SITUACAO <> 8"));
    }
  }
  return 0;
}

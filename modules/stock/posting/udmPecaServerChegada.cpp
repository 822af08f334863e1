// The arrival of received pending parts at the attendances that wait for them: the workshop
// request, work order and picking list or the counter sale line take the quantity, the part's
// reserved quantities follow, and the pending part is concluded. Every step goes to a text that
// is sent to the application log at the end.
#include <QDebug>
#include <QSet>
#include <cmath>

#include "common/zynutils/Numeros.h"
#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/Textos.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/stock/parts/MovimentoPecas.h"
#include "modules/stock/posting/udmPecaServerPostagem.h"
#include "platform/data/Connection.h"
#include "platform/runtime/FloatFormat.h"

using postagem::Valor;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr double kTolerancia = 0.002;

// The log text of one run.
struct TLogPendente {
  QString Texto;
  void Linha(const QString &s) { Texto += s + kCrLf; }
  void Titulo(const QString &s) { Texto += s + kCrLf + QString(56, u'=') + kCrLf; }
  void Valor(const QString &Rotulo, const QString &v) { Linha(Rotulo + v + QLatin1Char(']')); }
  void Sql(const QString &s) { Linha(QStringLiteral("SQL: ") + ZynUtils::RetiraEspacosDuplos(s, true)); }
};

QString Qtd(double v) { return runtime::FloatToStr(v); }

}  // namespace

// What one run of the arrival carries from row to row: the call's values, their statement texts
// and the log text.
struct TdmPecaServer::TChegada {
  TChegada(int Empresa, int Revenda, int ItemEstoque, const QString &Pedido, double Quantidade, bool Compromete,
           const QString &DataProcessamento)
      : PEmpresa(Empresa), PRevenda(Revenda), PItemEstoque(ItemEstoque), PPedido(Pedido), PQuantidade(Quantidade),
        PComprometeItemPendente(Compromete), Hoje(DataProcessamento) {}
  const int PEmpresa, PRevenda, PItemEstoque;
  const QString PPedido;
  const double PQuantidade;
  const bool PComprometeItemPendente;
  const QString E = QString::number(PEmpresa), R = QString::number(PRevenda), I = QString::number(PItemEstoque);
  const QString DaPeca = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and ITEM_ESTOQUE = %3").arg(E, R, I);
  const QString Hoje;  // the processing date as a date literal of the database kind
  TLogPendente Log;
  QString Slot;
};

// One pending row and the quantity it takes.
struct TdmPecaServer::TLinhaPendente {
  int Contato = 0, NroOS = 0, NroSolicitacao = 0, NroLancamento = 0, Contador = 0;
  QString Status;
  double Pendente = 0;
  double Nota = 0;    // what of the invoice is there for the row
  double Usada = 0;   // the smaller of the row's quantity and Nota
  QString U, C;       // Usada and Contato as statement text
  QString DoPendente, DoContato;
  QString DaParte;  // the row whatever its status
};

bool TdmPecaServer::AtualizaItemPendente(int PEmpresa, int PRevenda, int PItemEstoque, const QString &PPedido,
                                         double PQuantidade, bool PComprometeItemPendente, int PRevendaPedido) {
  TChegada Ch(PEmpresa, PRevenda, PItemEstoque, PPedido, PQuantidade, PComprometeItemPendente,
              ZynUtils::DataPSql(ctx_.Contexto().BancoDados(), ctx_.Contexto().DataProcessamento()));
  data::Connection &C = conexao_;
  QString &slot = Ch.Slot;
  TLogPendente &log = Ch.Log;
  const QString &e = Ch.E, &r = Ch.R, &i = Ch.I;
  log.Texto = QStringLiteral("INICIO AtualizaItemPendente DO ITEM: [") + i + QLatin1Char(']') + kCrLf +
              QString(42, u'=') + QLatin1Char(' ');

  const QString sqlPendentes =
      QStringLiteral("select CONTATO, NRO_OS, CONTADOR, NRO_SOLICITACAO, NRO_LANCAMENTO, STATUS_PROVIDENCIA, "
                     "QUANTIDADE from OFI_PECA_PENDENTE OPP where EMPRESA = %1 and REVENDA = %2 and PEDIDO = %3 and "
                     "ITEM_ESTOQUE = %4 %5and STATUS_PROVIDENCIA in ('5', '6') order by STATUS_PROVIDENCIA, (select "
                     "CC.DTA_CONTATO from CAC_CONTATO CC where CC.EMPRESA = OPP.EMPRESA and CC.REVENDA = OPP.REVENDA "
                     "and CC.CONTATO = OPP.CONTATO), CONTATO, CONTADOR")
          .arg(e, r, Txt(PPedido), i,
               PRevendaPedido > 0
                   ? QStringLiteral("and coalesce(REVENDA_PEDIDO, %1) = %1 ").arg(PRevendaPedido)
                   : QString());
  const std::vector<TLinha> pendentes = ConsultaTodas(C, slot, sqlPendentes);
  if (pendentes.empty()) return false;
  log.Linha(QStringLiteral("CONSULTA OFI_PECA_PENDENTE: "));
  log.Sql(sqlPendentes);

  // The receipt's distribution marked received ('5') only rows that this invoice, with earlier
  // receipts no pending part took, covers in full: each takes its own quantity up to the
  // invoice's. A row served in part ('6') gets what those rows left of the invoice, oldest
  // attendance first, as the distribution gave it out; it is not handed the whole invoice again.
  double restante = PQuantidade;
  // A maker order is the attendance's: the receipt reaches it once, however many of the
  // attendance's rows wait on this order and part.
  QSet<int> pedidoMontadora;
  for (const TLinha &p : pendentes) {
    const bool recebida = Valor(p, "STATUS_PROVIDENCIA").toString().trimmed() == u"5";
    const TLinhaPendente L = LePendente(Ch, p, recebida ? PQuantidade : std::max(restante, 0.0));
    restante -= L.Usada;
    if (ctx_.Contexto().Marca() == u"TOYO" && L.NroOS == 0 && AgendamentoToyota(Ch, L)) return false;
    if (L.Usada < kTolerancia) continue;  // nothing of this invoice is left for it
    // A part served in part keeps its status: what it got stays on it for the receipt that
    // completes it. A part that records nothing stays so (null), as it got what is unknown.
    if (!recebida)
      Executa(C, slot,
              QStringLiteral("update OFI_PECA_PENDENTE set QTDE_ENTREGUE = QTDE_ENTREGUE + ") + L.U + L.DaParte +
                  QStringLiteral(" and STATUS_PROVIDENCIA = '6'"));

    const TLinha cac = Consulta(C, slot, QStringLiteral("select SITUACAO, ORIGEM from CAC_CONTATO") + L.DoContato);
    const bool atendimentoFechado = Valor(cac, "SITUACAO").toString().trimmed() == u"F";
    const QString origem = Valor(cac, "ORIGEM").toString().trimmed();
    if (origem == u"O")
      ChegadaOficina(Ch, L, atendimentoFechado);
    else if (origem == u"P")
      ChegadaBalcao(Ch, L, atendimentoFechado);

    if (ctx_.Contexto().Marca() == u"CUMI" && !pedidoMontadora.contains(L.Contato)) {
      pedidoMontadora.insert(L.Contato);
      ChegadaPedidoCummins(PEmpresa, PRevenda, PItemEstoque, PPedido, L.Nota, L.Contato);
    }
  }

  log.Texto += QStringLiteral("FIM AtualizaItemPendente DO ITEM: [") + i + QLatin1Char(']');
  // The stock has moved by now: a log the web API does not take must not undo it.
  QString falha;
  if (!Servicos().GravaLog(PEmpresa, PRevenda, ctx_.Contexto().Usuario(), 7, 5, 6, log.Texto, falha)) {
    qWarning().noquote() << "AtualizaItemPendente: log da aplicação não gravado:" << falha;
    return false;
  }
  return true;
}

// The row's values, and its lines of the log.
TdmPecaServer::TLinhaPendente TdmPecaServer::LePendente(TChegada &Ch, const TLinha &p, double PQuantidade) {
  TLogPendente &log = Ch.Log;
  const QString &daPeca = Ch.DaPeca;
  const int contato = Valor(p, "CONTATO").toInt(), nroOS = Valor(p, "NRO_OS").toInt();
  const int nroSolicitacao = Valor(p, "NRO_SOLICITACAO").toInt(), nroLancamento = Valor(p, "NRO_LANCAMENTO").toInt();
  const QString status = Valor(p, "STATUS_PROVIDENCIA").toString().trimmed();
  const double pendente = Valor(p, "QUANTIDADE").toDouble();
  // A part served in part by earlier receipts lacks only what they did not deliver; the one that
  // completes it delivers that, not its whole quantity again. A part stored before this was kept
  // records nothing and takes its whole quantity.
  // Read apart from the rows: the logged statement is the one the log's readers know.
  const QString daParte = daPeca + QStringLiteral(" and PEDIDO = %1 and CONTATO = %2 and CONTADOR = %3")
                                       .arg(Txt(Ch.PPedido), QString::number(contato),
                                            QString::number(Valor(p, "CONTADOR").toInt()));
  const TLinha entregue =
      Consulta(conexao_, Ch.Slot, QStringLiteral("select QTDE_ENTREGUE from OFI_PECA_PENDENTE") + daParte);
  const double falta = std::max(pendente - Valor(entregue, "QTDE_ENTREGUE").toDouble(), 0.0);
  const double usada = falta > PQuantidade ? PQuantidade : falta;
  const QString u = Num(usada), c = QString::number(contato);
  const QString doPendente = daPeca + QStringLiteral(" and CONTATO = %1 and CONTADOR = %2 and STATUS_PROVIDENCIA = '5'")
                                          .arg(c, QString::number(Valor(p, "CONTADOR").toInt()));
  log.Titulo(QStringLiteral("CONSULTA OFI_PECA_PENDENTE RESULTADOS: "));
  log.Valor(QStringLiteral("CONTATO: ["), c);
  log.Valor(QStringLiteral("NRO_OS: ["), QString::number(nroOS));
  log.Valor(QStringLiteral("CONTADOR: ["), QString::number(Valor(p, "CONTADOR").toInt()));
  log.Valor(QStringLiteral("NRO_SOLICITACAO: ["), QString::number(nroSolicitacao));
  log.Valor(QStringLiteral("NRO_LANCAMENTO: ["), QString::number(nroLancamento));
  log.Valor(QStringLiteral("STATUS_PROVIDENCIA: ["), status);
  log.Valor(QStringLiteral("QUANTIDADE PEDIDA: ["), Qtd(pendente));
  log.Valor(QStringLiteral("QUANTIDADE DA NOTA: ["), Qtd(PQuantidade));
  log.Valor(QStringLiteral("QUANTIDADE PEDIDA É MAIOR QUE A QUANTIDADE DA NOTA ? ["),
            ZynUtils::BoolParaStr(pendente > PQuantidade));
  log.Linha(QStringLiteral("VERDADEIRO: A QUANTIDADE DA NOTA VAI SER USADA PARA ATUALIZAR AS TABELAS"));
  log.Linha(QStringLiteral("FALSO: A QUANTIDADE PEDIDA VAI SER USADA PARA ATUALIZAR AS TABELAS "));
  TLinhaPendente L;
  L.Contato = contato;
  L.NroOS = nroOS;
  L.NroSolicitacao = nroSolicitacao;
  L.NroLancamento = nroLancamento;
  L.Contador = Valor(p, "CONTADOR").toInt();
  L.Status = status;
  L.Pendente = pendente;
  L.Usada = usada;
  L.Nota = PQuantidade;
  L.U = u;
  L.C = c;
  L.DoPendente = doPendente;
  L.DaParte = daParte;
  L.DoContato = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and CONTATO = %3").arg(Ch.E, Ch.R, c);
  return L;
}

// Toyota: a part waited for by a scheduled appointment without a work order stops the run.
bool TdmPecaServer::AgendamentoToyota(TChegada &Ch, const TLinhaPendente &L) {
  const TLinha agendado = Consulta(
      conexao_, Ch.Slot,
      QStringLiteral("select CONTATO from OFI_ATENDIMENTO where EMPRESA = %1 and REVENDA = %2 and CONTATO = %3 and "
                     "ORIGEM = 'O' and DTA_AGENDAMENTO is not null and DTA_AGENDAMENTO > %4")
          .arg(QString::number(ctx_.Contexto().Empresa()), QString::number(ctx_.Contexto().Revenda()), L.C,
               ZynUtils::DataPSql(ctx_.Contexto().BancoDados(), runtime::EncodeDate(1899, 12, 31))));
  return !agendado.empty() && Valor(agendado, "CONTATO").toInt() > 0;
}

// A closed attendance takes nothing: the part goes back to stock, free of its commitment.
void TdmPecaServer::DevolveAoEstoque(TChegada &Ch, const TLinhaPendente &L) {
  data::Connection &C = conexao_;
  QString &slot = Ch.Slot;
  TLogPendente &log = Ch.Log;
  const QString &u = L.U, &daPeca = Ch.DaPeca;
  const bool PComprometeItemPendente = Ch.PComprometeItemPendente;
  if (!PComprometeItemPendente) return;
  const QString s =
      QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = QTD_COMPROMETIDA - %1").arg(u) + daPeca;
  log.Linha(QStringLiteral("DIMINUI A QUANTIDADE COMPROMETIDA, POIS O ITEM VOLTARÁ PARA O ESTOQUE"));
  log.Sql(s);
  Executa(C, slot, s);
}

// A workshop attendance: a closed work order or attendance concludes the row; an open one takes
// the quantity.
void TdmPecaServer::ChegadaOficina(TChegada &Ch, const TLinhaPendente &L, bool atendimentoFechado) {
  data::Connection &C = conexao_;
  QString &slot = Ch.Slot;
  TLogPendente &log = Ch.Log;
  const QString &e = Ch.E, &r = Ch.R, &c = L.C, &hoje = Ch.Hoje, &doPendente = L.DoPendente;
  const int nroOS = L.NroOS, nroSolicitacao = L.NroSolicitacao, nroLancamento = L.NroLancamento;
  log.Linha(QStringLiteral("É PEDIDO DE OFICINA? [S]"));
  const QString sqlSolicitada =
      QStringLiteral("select OPS.SEM_ESTOQUE, OPS.VAL_DESCONTO, OPS.PER_DESCONTO, OPS.VAL_UNITARIO, "
                     "OPS.TIPO_DESCONTO, OPS.QUANTIDADE, OPS.QTD_ALOCADA, coalesce(OPS.INDTOT, 1) INDTOT, "
                     "OPS.SITUACAO, OSO.TIPO_SERVICO, OSO.TIPO_SERVICO_OS, OA.VENDEDOR from OFI_PECA_SOLICITADA OPS "
                     "left join OFI_SOLICITACAO OSO on OSO.EMPRESA = OPS.EMPRESA and OSO.REVENDA = OPS.REVENDA and "
                     "OSO.CONTATO = OPS.CONTATO and OSO.NRO_SOLICITACAO = OPS.NRO_SOLICITACAO left join "
                     "OFI_ATENDIMENTO OA on OA.EMPRESA = OPS.EMPRESA and OA.REVENDA = OPS.REVENDA and OA.CONTATO = "
                     "OPS.CONTATO where OPS.EMPRESA = %1 and OPS.REVENDA = %2 and OPS.CONTATO = %3 and "
                     "OPS.NRO_SOLICITACAO = %4 and OPS.NRO_LANCAMENTO = %5")
          .arg(e, r, c, QString::number(nroSolicitacao), QString::number(nroLancamento));
  log.Linha(QStringLiteral("BUSCA QUANTIDADES NA O.S "));
  log.Sql(sqlSolicitada);
  const TLinha sol = Consulta(C, slot, sqlSolicitada);
  const double solicitada = Valor(sol, "QUANTIDADE").toDouble(), alocada = Valor(sol, "QTD_ALOCADA").toDouble();
  log.Titulo(QStringLiteral("CONSULTA QUANTIDADES NA O.S RESULTADOS: "));
  log.Valor(QStringLiteral("QUANTIDADE SOLICITADA: ["), Qtd(solicitada));
  log.Valor(QStringLiteral("QUANTIDADE ALOCADA: ["), Qtd(alocada));

  const TLinha os = Consulta(C, slot,
                             QStringLiteral("select SITUACAO_OS, SERVICO_EXTERNO, SERVICO_INTERNO, SERVICO_REVISAO, "
                                            "SERVICO_GARANTIA, SERVICO_PMS_SCANIA from OFI_ORDEM_SERVICO where "
                                            "EMPRESA = %1 and REVENDA = %2 and NRO_OS = %3")
                                 .arg(e, r, QString::number(nroOS)));
  bool osFechada = Valor(os, "SITUACAO_OS").toInt() > 1;
  if (!osFechada && !atendimentoFechado) {
    const QString tipo = Valor(sol, "TIPO_SERVICO_OS").toString().trimmed();
    const char *coluna = tipo == u"E"   ? "SERVICO_EXTERNO"
                         : tipo == u"I" ? "SERVICO_INTERNO"
                         : tipo == u"R" ? "SERVICO_REVISAO"
                         : tipo == u"G" ? "SERVICO_GARANTIA"
                         : tipo == u"C" && ctx_.Contexto().Marca() == u"SCA" ? "SERVICO_PMS_SCANIA"
                                                                        : nullptr;
    osFechada = coluna && Valor(os, coluna).toInt() > 1;
  }
  if (osFechada || atendimentoFechado) {
    log.Linha(QStringLiteral("O.S ESTÁ FECHADA? [S] "));
    DevolveAoEstoque(Ch, L);
    Executa(C, slot,
            QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '8', DTA_ULT_ALT = %1, "
                           "DTA_CONCLUSAO = %1")
                    .arg(hoje) +
                doPendente);
  } else {
    EntregaOficina(Ch, L, sol);
  }
}

// The open workshop request takes the quantity (in part or in full), with its work order and
// picking list; the part's reserved quantities follow and the row is concluded.
void TdmPecaServer::EntregaOficina(TChegada &Ch, const TLinhaPendente &L, const TLinha &sol) {
  data::Connection &C = conexao_;
  QString &slot = Ch.Slot;
  TLogPendente &log = Ch.Log;
  const QString &e = Ch.E, &r = Ch.R, &i = Ch.I, &c = L.C, &u = L.U, &hoje = Ch.Hoje, &daPeca = Ch.DaPeca;
  const QString &doContato = L.DoContato, &doPendente = L.DoPendente, &status = L.Status;
  const int nroOS = L.NroOS, nroSolicitacao = L.NroSolicitacao, nroLancamento = L.NroLancamento;
  const double pendente = L.Pendente, PQuantidade = L.Nota;
  const bool PComprometeItemPendente = Ch.PComprometeItemPendente;
  const double solicitada = Valor(sol, "QUANTIDADE").toDouble(), alocada = Valor(sol, "QTD_ALOCADA").toDouble();
  log.Valor(QStringLiteral("O.S ESTÁ FECHADA? ["), ZynUtils::BoolParaStr(false));
  const bool parcial = alocada > kTolerancia && alocada < solicitada - kTolerancia;
  const QString daSolicitada = doContato + QStringLiteral(" and ITEM_ESTOQUE = ") + i;
  if (parcial) {
    log.Linha(QStringLiteral("O.S JÁ POSSUI QUANTIDADE ALOCADA E A QUANTIDADE ALOCADA É MENOR QUE A QUANTIDADE "
                             "SOLICITADA, ENTÃO É ENTRADA PARCIAL! "));
    const QString s = QStringLiteral("update OFI_PECA_SOLICITADA set QTD_ALOCADA = QTD_ALOCADA + ") + u +
                      daSolicitada + QStringLiteral(" and SITUACAO in (2, 9)");
    log.Linha(QStringLiteral("ATUALIZA O ITEM NA OFI_PECA_SOLICITADA DE FORMA PARCIAL "));
    log.Sql(s);
    Executa(C, slot, s);
    if (nroOS > 0) {
      const QString daLinhaOS = daSolicitada + QStringLiteral(" and NRO_SOLICITACAO = %1 and NRO_LANCAMENTO_SOL = %2")
                                                   .arg(nroSolicitacao)
                                                   .arg(nroLancamento);
      log.Linha(QStringLiteral("ATUALIZA O ITEM NA OFI_PECA_OS DE FORMA PARCIAL "));
      Executa(C, slot, QStringLiteral("update OFI_PECA_OS set QUANTIDADE = QUANTIDADE + ") + u + daLinhaOS);
      const TLinha linhaOS = Consulta(C, slot, QStringLiteral("select NRO_LANCAMENTO from OFI_PECA_OS") +
                                                   daLinhaOS + QStringLiteral(" order by NRO_OS, NRO_LANCAMENTO"));
      const int lancamento = Valor(linhaOS, "NRO_LANCAMENTO").toInt();
      if (lancamento > 0) {
        log.Linha(QStringLiteral("ATUALIZA O ITEM NA PEC_ROMANEIO DE FORMA PARCIAL "));
        Executa(C, slot,
                QStringLiteral("update PEC_ROMANEIO set QUANTIDADE = QUANTIDADE + ") + u + daSolicitada +
                    QStringLiteral(" and NRO_LANCAMENTO = %1").arg(lancamento));
      }
    }
  } else {
    log.Linha(QStringLiteral("O.S NÃO POSSUI QUANTIDADE ALOCADA, ENTÃO É ENTRADA NORMAL! "));
    log.Linha(QStringLiteral("ATUALIZA O ITEM NA OFI_PECA_SOLICITADA DE FORMA NORMAL "));
    Executa(C, slot,
            QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 2, QTD_ALOCADA = QTD_ALOCADA + ") + u +
                daSolicitada + QStringLiteral(" and SITUACAO = 4"));
    if (nroOS > 0) {
      log.Linha(QStringLiteral("INSERE O ITEM NA OFI_PECA_OS "));
      const qint64 lancamento = NumeroTransacao(C, ctx_.Contexto().Empresa(), ctx_.Contexto().Revenda(),
                                                QStringLiteral("OFI_PECA_OS"), QString::number(nroOS));
      // The request's values as they read: a null or a missing request gives 0 and the empty
      // text, and INDTOT 1 (the statement already turns a null INDTOT into 1).
      const auto num = [&](const char *Coluna) { return Num(Valor(sol, Coluna).toDouble()); };
      const auto txt = [&](const char *Coluna) { return Txt(Valor(sol, Coluna).toString()); };
      const QString indTot = sol.empty() ? QStringLiteral("1") : num("INDTOT");
      Executa(C, slot,
              QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, "
                             "NRO_SOLICITACAO, NRO_LANCAMENTO_SOL, ITEM_ESTOQUE, VENDEDOR, TIPO_SERVICO, "
                             "QUANTIDADE, VAL_DESCONTO, PER_DESCONTO, VAL_UNITARIO, TIPO_LANCAMENTO, "
                             "TIPO_DESCONTO, SITUACAO, INDTOT) values (%1, %2, %3, %4, %5, %6, %7, %8, %9, ")
                      .arg(e, r, QString::number(nroOS), QString::number(lancamento), c,
                           QString::number(nroSolicitacao), QString::number(nroLancamento), i,
                           num("VENDEDOR")) +
                  QStringLiteral("%1, %2, %3, %4, %5, 1, %6, 'A', %7)")
                      .arg(txt("TIPO_SERVICO"), u, num("VAL_DESCONTO"), num("PER_DESCONTO"), num("VAL_UNITARIO"),
                           txt("TIPO_DESCONTO"), indTot));
    }
  }
  QStringList set;
  const double comSoma = ZynUtils::Arredonda(-2, alocada + PQuantidade);
  if (PComprometeItemPendente && (std::abs(comSoma - solicitada) <= kTolerancia ||
                                  (comSoma > solicitada + kTolerancia && status == u"5")))
    set << QStringLiteral("QTD_COMPROMETIDA = QTD_COMPROMETIDA - ") + Num(pendente);
  if (parcial) {
    log.Linha(QStringLiteral("É ENTRADA PARCIAL? [S]: ATUALIZA A QTD_ALOCADA DA PEC_ITEM_REVENDA "));
    set << QStringLiteral("QTD_ALOCADA = QTD_ALOCADA + ") + u;
  } else {
    log.Linha(QStringLiteral("É ENTRADA PARCIAL? [N]: ATUALIZA A QTD_ORCADA DA PEC_ITEM_REVENDA "));
    set << QStringLiteral("QTD_ORCADA = QTD_ORCADA + ") + u;
  }
  const QString s = QStringLiteral("update PEC_ITEM_REVENDA set ") + set.join(QStringLiteral(", ")) + daPeca;
  log.Linha(QStringLiteral("ATUALIZA O ITEM NA PEC_ITEM_REVENDA "));
  log.Sql(s);
  Executa(C, slot, s);
  Executa(C, slot,
          QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '7', DTA_ULT_ALT = %1, "
                         "DTA_CONCLUSAO = %1")
                  .arg(hoje) +
              doPendente);
  RegistraEntrega(Ch, L);
}

// A counter attendance: a closed one concludes the row; an open one commits the quantity to its
// counter sale line.
void TdmPecaServer::ChegadaBalcao(TChegada &Ch, const TLinhaPendente &L, bool atendimentoFechado) {
  data::Connection &C = conexao_;
  QString &slot = Ch.Slot;
  TLogPendente &log = Ch.Log;
  const QString &e = Ch.E, &r = Ch.R, &i = Ch.I, &c = L.C, &u = L.U, &hoje = Ch.Hoje, &daPeca = Ch.DaPeca;
  const QString &doPendente = L.DoPendente, &status = L.Status;
  const int nroLancamento = L.NroLancamento;
  const double pendente = L.Pendente, PQuantidade = L.Nota;
  const bool PComprometeItemPendente = Ch.PComprometeItemPendente;
  const int PEmpresa = Ch.PEmpresa, PRevenda = Ch.PRevenda, PItemEstoque = Ch.PItemEstoque;
  if (atendimentoFechado) {
    log.Linha(QStringLiteral("ATENDIMENTO BALCÃO ESTÁ FECHADO? [S] "));
    DevolveAoEstoque(Ch, L);
    // The part keeps the quantity its attendance asked for. The invoice's quantity there (all
    // its lines of the order, other attendances' parts among them) was a figure of nothing, and
    // a deletion of the invoice reopened the part waiting for it.
    Executa(C, slot,
            QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '8', DTA_ULT_ALT = %1, "
                           "DTA_CONCLUSAO = %1")
                    .arg(hoje) +
                doPendente);
    // Kept as what the invoice gave the part, for a deletion of the invoice to find it and
    // reopen it: without the row, the deletion of an invoice whose other parts it delivered
    // left this one concluded.
    RegistraEntrega(Ch, L);
  } else {
    log.Linha(QStringLiteral("ATENDIMENTO BALCÃO ESTÁ FECHADO? [N] "));
    log.Linha(QStringLiteral("É PEDIDO DE BALCÃO? [S]"));
    const QString daLinha = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and ATENDE_BALCAO = %3 and "
                                           "ITEM_ESTOQUE = %4 and ORDEM = %5")
                                .arg(e, r, c, i, QString::number(nroLancamento));
    const QString sqlBalcao = QStringLiteral("select QUANTIDADE, QTDE_COMPROMETIDA from PEC_PECA_BALCAO") + daLinha;
    log.Linha(QStringLiteral("BUSCA QUANTIDADES NO ATENDIMENTO "));
    log.Sql(sqlBalcao);
    const TLinha balcao = Consulta(C, slot, sqlBalcao);
    const double quantidade = Valor(balcao, "QUANTIDADE").toDouble();
    const double comSoma = ZynUtils::Arredonda(-2, Valor(balcao, "QTDE_COMPROMETIDA").toDouble() + PQuantidade);
    if (PComprometeItemPendente && (std::abs(comSoma - quantidade) <= kTolerancia ||
                                    (comSoma > quantidade + kTolerancia && status == u"5"))) {
      log.Linha(QStringLiteral("ATUALIZA QTD_COMPROMETIDA NA PEC_ITEM_REVENDA"));
      Executa(C, slot,
              QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = QTD_COMPROMETIDA - ") + Num(pendente) +
                  daPeca);
    }
    log.Linha(QStringLiteral("ATUALIZA QTDE_COMPROMETIDA NA PEC_PECA_BALCAO"));
    Executa(C, slot,
            QStringLiteral("update PEC_PECA_BALCAO set COMPROMETIDO = 'S', QTDE_COMPROMETIDA = "
                           "coalesce(QTDE_COMPROMETIDA, 0) + ") +
                u + daLinha);
    log.Linha(QStringLiteral("ATUALIZA QTDE_DISPONIVEL NA PEC_PECA_BALCAO"));
    TdmGeralPecas pecas(ctx_);
    const double disponivel =
        pecas.MovimentaItem(C, PEmpresa, PRevenda, PItemEstoque, QStringLiteral("DISPONIVEL"),
                            QStringLiteral("BALCAO"), 0, true);
    Executa(C, slot,
            QStringLiteral("update PEC_PECA_BALCAO set QTDE_DISPONIVEL = %1, VAL_TOTAL = VAL_UNITARIO * QUANTIDADE")
                    .arg(Num(disponivel)) +
                daLinha);
    Executa(C, slot,
            QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '7', QUANTIDADE = %2, "
                           "DTA_ULT_ALT = %1, DTA_CONCLUSAO = %1")
                    .arg(hoje, Num(pendente)) +
                doPendente);
    log.Linha(QStringLiteral("ATUALIZA QTD_NEGOCIACAO NA PEC_ITEM_REVENDA"));
    Executa(C, slot, QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = QTD_NEGOCIACAO + ") + u + daPeca);
    RegistraEntrega(Ch, L);
  }
}

void TdmPecaServer::RegistraEntrega(TChegada &Ch, const TLinhaPendente &L) {
  if (!notaChegada_) return;
  const TPostagem &nota = *notaChegada_;
  const QString contador = QString::number(L.Contador);
  const QString daEntrega = Ch.DaPeca + QStringLiteral(" and CONTATO = %1 and CONTADOR = %2").arg(L.C, contador) +
                            nota.NotaDaEntrega();
  // The same invoice posted again adds to what it delivered before.
  if (Executa(conexao_, Ch.Slot,
              QStringLiteral("update OFI_PECA_PENDENTE_ENTREGA set QUANTIDADE = QUANTIDADE + ") + L.U + daEntrega) > 0)
    return;
  Executa(conexao_, Ch.Slot,
          QStringLiteral("insert into OFI_PECA_PENDENTE_ENTREGA (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, ") +
              TPostagem::ColunasNotaDaEntrega() + QStringLiteral(", QUANTIDADE) values (%1, %2, %3, %4, %5, ")
                                                      .arg(Ch.E, Ch.R, Ch.I, L.C, contador) +
              nota.ValoresNotaDaEntrega() + QStringLiteral(", ") + L.U + QStringLiteral(")"));
}

void TdmPecaServer::ChegadaPedidoCummins(int PEmpresa, int PRevenda, int PItemEstoque, const QString &PPedido,
                                         double PQuantidade, int Contato) {
  data::Connection &C = conexao_;
  QString slot;
  const QString e = QString::number(PEmpresa), r = QString::number(PRevenda), i = QString::number(PItemEstoque);
  const QString c = QString::number(Contato), q = Num(PQuantidade);
  const QString doAtendimento = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and CONTATO = %3").arg(e, r, c);
  const TLinha oa = Consulta(C, slot, QStringLiteral("select PEDIDO_PARTNET, PEDIDO_CUMPAS from OFI_ATENDIMENTO") +
                                          doAtendimento);
  QString tabela, pedido;
  if (!Valor(oa, "PEDIDO_PARTNET").toString().trimmed().isEmpty()) {
    tabela = QStringLiteral("CUM_PARTNET");
    pedido = Valor(oa, "PEDIDO_PARTNET").toString().trimmed();
  }
  if (!Valor(oa, "PEDIDO_CUMPAS").toString().trimmed().isEmpty()) {
    tabela = QStringLiteral("CUM_CUMPAS_PEDIDO_ITENS");
    pedido = Valor(oa, "PEDIDO_CUMPAS").toString().trimmed();
  }
  if (tabela.isEmpty()) return;
  const QString daLinha = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and PEDIDO = %3 and "
                                         "ITEM_ESTOQUE_CUMMINS = %4")
                              .arg(e, r, Txt(pedido), i);
  const TLinha linha = Consulta(C, slot, QStringLiteral("select QUANTIDADE_BO from ") + tabela + daLinha);
  if (linha.empty()) return;
  const double restante = Valor(linha, "QUANTIDADE_BO").toDouble() - PQuantidade;
  const QString selecao =
      restante <= 0
          ? QStringLiteral("QTD_SELECAO = coalesce(QTD_SELECAO, 0) + coalesce(QUANTIDADE_BO, 0) - "
                           "coalesce(QTD_ATENDIDA, 0), QUANTIDADE_BO = 0, SITUACAO_ITEM = 'S'")
          : QStringLiteral("QTD_SELECAO = coalesce(QTD_SELECAO, 0) + %1 - coalesce(QTD_ATENDIDA, 0), QUANTIDADE_BO = "
                           "%2, SITUACAO_ITEM = 'B'")
                .arg(q, Num(restante));
  Executa(C, slot,
          QStringLiteral("update %1 set NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = null, TIPO_TRANSACAO_SAIDA = null, "
                         "CONTADOR_SAIDA = null, ORDEM_NOTA_SAIDA = null, ROMANEIO_AUTO_GERADO = null, "
                         "CONTATO_ROMANEIO = null, ROMANEIO = null, %2")
                  .arg(tabela, selecao) +
              daLinha);
  Executa(C, slot, QStringLiteral("update %1 set QTD_SELECAO = 0").arg(tabela) + daLinha + QStringLiteral(" and QTD_SELECAO < 0"));
  const QString daPeca = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and ITEM_ESTOQUE = %3").arg(e, r, i);
  Executa(C, slot, QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = QTD_NEGOCIACAO - ") + q + daPeca +
                       QStringLiteral(" and QTD_NEGOCIACAO > 0"));
  Executa(C, slot, QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 0") + daPeca + QStringLiteral(" and QTD_NEGOCIACAO < 0"));
  Executa(C, slot, QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = QTD_COMPROMETIDA + ") + q + daPeca);
  Executa(C, slot, QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = 0") + daPeca + QStringLiteral(" and QTD_COMPROMETIDA < 0"));
  GravaPecaBalcaoNFEmitida(C, PEmpresa, PRevenda, c, PItemEstoque);
  Executa(C, slot, QStringLiteral("delete from PEC_PECA_BALCAO where EMPRESA = %1 and REVENDA = %2 and ATENDE_BALCAO = %3 "
                                  "and ITEM_ESTOQUE = %4")
                       .arg(e, r, c, i));
  const TLinha aguardando = Consulta(
      C, slot,
      QStringLiteral("select count(*) QTD from PEC_ITEM_PEDIDO PIP join OFI_PECA_PENDENTE OPP on OPP.EMPRESA = PIP.EMPRESA "
                     "and OPP.REVENDA = PIP.REVENDA and OPP.PEDIDO = PIP.PEDIDO and OPP.ITEM_ESTOQUE = PIP.ITEM_ESTOQUE "
                     "where PIP.EMPRESA = %1 and PIP.REVENDA = %2 and PIP.PEDIDO = %3 and PIP.ITEM_ESTOQUE = %4 and "
                     "OPP.STATUS_PROVIDENCIA in ('0', '2', '3', '5')")
          .arg(e, r, Txt(PPedido), i));
  if (Valor(aguardando, "QTD").toInt() == 0)
    Executa(C, slot, QStringLiteral("update OFI_ATENDIMENTO set SITUACAO = 9") + doAtendimento);
}

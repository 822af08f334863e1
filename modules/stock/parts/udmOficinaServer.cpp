/*
 * Posts a field-service invoice, or undoes one, as a fixed sequence of SQL statements on the
 * connection the caller passes in. A local helper binds and runs the statements and keeps one flag
 * that turns false on a failed write; that flag is the answer. The contact and the invoice lines
 * are read first, because a removal later deletes the rows they come from. Stock counters then
 * move line by line, the invoice is changed or deleted, and the workshop part lines and their
 * requests follow. A send or return ends by storing cost totals and closing the contact.
 */
#include "modules/stock/parts/udmOficinaServer.h"

#include <QDate>
#include <QVariantMap>
#include <cmath>
#include <exception>
#include <vector>

#include "core/aplicacao/Aplicacao.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"

namespace {

// One posting's statements on the caller's connection: writes are guarded one by one (the run
// goes on and the answer turns false), reads raise.
class TRemessaRetorno {
 public:
  explicit TRemessaRetorno(data::Connection &Conexao) : c_(Conexao) {}

  // Starts true and is never set back to true, so one failure anywhere in the posting decides the
  // final answer even when every later write succeeds.
  bool Ok = true;

  // Preparing and binding happen inside the try as well, so a statement that cannot be prepared
  // counts as a failed write too. An update that matches no row raises nothing here and still
  // answers true.
  bool Grava(const QString &Sql, const QVariantMap &Valores) {
    try {
      Prepara(Sql, Valores)->Execute();
      return true;
    } catch (const std::exception &) {
      Ok = false;
      return false;
    }
  }

  // Every row, each as its columns in order; nulls stay null.
  std::vector<QVariantList> Le(const QString &Sql, const QVariantMap &Valores) {
    // All rows are copied out and the cursor is closed before returning, so the caller can run
    // other statements on the same connection while it loops over the result.
    auto st = Prepara(Sql, Valores);
    st->Execute();
    std::vector<QVariantList> linhas;
    while (st->Fetch()) {
      QVariantList linha;
      for (int i = 0; i < static_cast<int>(st->Columns().size()); ++i)
        linha << (st->IsNull(i) ? QVariant() : st->GetValue(i));
      linhas.push_back(std::move(linha));
    }
    st->CloseCursor();
    return linhas;
  }

  // The first column of the first row; null without a row.
  QVariant Primeiro(const QString &Sql, const QVariantMap &Valores) {
    // A missing row and a null column both come back as a null QVariant, which toInt turns into 0.
    // The callers rely on this to treat "not found" as 0.
    const auto linhas = Le(Sql, Valores);
    return linhas.empty() ? QVariant() : linhas.front().value(0);
  }

 private:
  // Binds by name and skips the names the statement does not use. One map can therefore serve
  // several statements, such as the item map, whose QTD is absent from most of the item updates.
  std::unique_ptr<data::Statement> Prepara(const QString &Sql, const QVariantMap &Valores) {
    auto st = c_.Prepare(Sql);
    for (auto it = Valores.begin(); it != Valores.end(); ++it)
      if (st->HasParam(it.key())) st->SetParam(it.key(), it.value());
    return st;
  }

  // Not owned. It is the connection given to the posting, not the module's own conexao_, so the
  // work stays inside the caller's transaction.
  data::Connection &c_;
};

// The six parameter names must match the keys of the map built in the posting, since a name
// missing from that map would be left unbound.
const QString kChaveNota = QStringLiteral(
    "EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO and SERIE_NOTA_FISCAL = :SERIE "
    "and TIPO_TRANSACAO = :TIPO and CONTADOR = :CONTADOR");

}  // namespace

// The order of the blocks matters: several of them select rows by values that a later block
// changes or deletes. A read that raises leaves at once, with the earlier writes still pending on
// the caller's connection.
bool TdmOficinaServer::TransacionaNotaRemessaRetorno(data::Connection &PConexao, int PEmpresa, int PRevenda,
                                                     int PContatoNF, double PNumeroNota, int PContador,
                                                     const QString &PSerie, const QString &PTipoTransacao,
                                                     const QString &POperacao, const QString & /*PBancoDados*/,
                                                     const QString &PDataHora, QString &PMensagem,
                                                     const QString &PTipoBalcao) {
  PMensagem.clear();
  TRemessaRetorno r(PConexao);
  // The codes are compared exactly, so a lowercase "s" is no send. Any other text leaves all four
  // flags false, and then the reads run but nothing is written.
  const bool envio = POperacao == u"S", retorno = POperacao == u"D";
  const bool cancela = POperacao == u"C", remove = POperacao == u"E";
  // Date literals of the posting are the day of PDataHora (its time is dropped).
  const auto data = [&PDataHora] { return runtime::ToQDate(std::trunc(runtime::StrToDateTime(PDataHora))); };

  QVariantMap chave{{QStringLiteral("EMPRESA"), PEmpresa},
                    {QStringLiteral("REVENDA"), PRevenda},
                    {QStringLiteral("NUMERO"), PNumeroNota},
                    {QStringLiteral("SERIE"), PSerie},
                    {QStringLiteral("TIPO"), PTipoTransacao},
                    {QStringLiteral("CONTADOR"), PContador}};
  // Adds the invoice key to a statement's extra values. The key is inserted last, so it wins if
  // both maps hold the same name.
  const auto comChave = [&chave](QVariantMap Mais) -> QVariantMap {
    for (auto it = chave.begin(); it != chave.end(); ++it) Mais.insert(it.key(), it.value());
    return Mais;
  };

  // The contact comes from the invoice header, not from PContatoNF. It is 0 when the header or its
  // transaction type is not found, and it has to be read before a removal deletes that header.
  const int contato =
      r.Primeiro(QStringLiteral("select FMC.CONTATO from FAT_MOVIMENTO_CAPA FMC, FAT_TIPO_TRANSACAO FTT "
                                "where FMC.TIPO_TRANSACAO = FTT.TIPO_TRANSACAO and FMC.EMPRESA = :EMPRESA "
                                "and FMC.REVENDA = :REVENDA and FMC.NUMERO_NOTA_FISCAL = :NUMERO "
                                "and FMC.SERIE_NOTA_FISCAL = :SERIE and FMC.TIPO_TRANSACAO = :TIPO "
                                "and FMC.CONTADOR = :CONTADOR"),
                 chave)
          .toInt();
  const QVariantMap doContato{{QStringLiteral("EMPRESA"), PEmpresa},
                              {QStringLiteral("REVENDA"), PRevenda},
                              {QStringLiteral("CONTATO"), contato}};
  // Only the return branch uses this. It is 0 when the contact has no attendance row or the column
  // is null.
  const int externo = r.Primeiro(QStringLiteral("select NRO_ATENDIMENTO_EXTERNO from OFI_ATENDIMENTO "
                                                "where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                                 doContato)
                          .toInt();
  // Selects which CAC_CONTATO row is closed further down: origin E for a return, P for a send. A
  // cancellation or removal leaves it null and never reaches that step.
  const QString origem = retorno ? QStringLiteral("E") : envio ? QStringLiteral("P") : QString();

  // Quantities move back from third parties on a return and out to them on a cancellation or a
  // removal; a send or return also stamps the part's movement order on the invoice line.
  double custo = 0, custoSemRetido = 0;
  // Read in full before anything changes, as a removal deletes these rows below. A part that
  // appears on two lines is handled twice, so quantities 2 and 3 move 5 in total.
  const auto itens = r.Le(QStringLiteral("select ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, VAL_CUSTO_MEDIO_SEM_ICMSRET "
                                         "from FAT_MOVIMENTO_ITEM where ") +
                              kChaveNota + QStringLiteral(" order by ORDEM"),
                          chave);
  for (const QVariantList &item : itens) {
    // A null quantity is bound as 0, because adding null in SQL would turn the stock counter
    // itself into null.
    const QVariantMap doItem{{QStringLiteral("EMPRESA"), PEmpresa},
                             {QStringLiteral("REVENDA"), PRevenda},
                             {QStringLiteral("ITEM"), item.value(0)},
                             {QStringLiteral("QTD"), item.value(1).isNull() ? QVariant(0.0) : item.value(1)}};
    const QString ondeItem =
        QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM");
    // The counter the quantity leaves is clamped as the stock posting clamps its counters (what
    // falls below a hundredth is nothing): more coming back than the part had out, or a send
    // cancelled after its allocation was released, drove it below zero.
    const auto zeraResto = [&](const char *Coluna) {
      // The column name goes into the text since an identifier cannot be bound; both calls pass
      // fixed names. With QTD_TERCEIROS at 2 and 3 coming back, the counter reaches -1 and is set
      // to 0, while a remainder of exactly 0.01 stays.
      r.Grava(QStringLiteral("update PEC_ITEM_REVENDA set %1 = 0").arg(QLatin1String(Coluna)) + ondeItem +
                  QStringLiteral(" and %1 < 0.01").arg(QLatin1String(Coluna)),
              doItem);
    };
    if (cancela || remove) {
      // Exact mirror of the return movement below. For a quantity of 3, QTD_TERCEIROS goes from 4
      // to 7 and QTD_ALOCADA from 5 to 2.
      r.Grava(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TERCEIROS = QTD_TERCEIROS + :QTD, "
                             "QTD_ALOCADA = QTD_ALOCADA - :QTD") +
                  ondeItem,
              doItem);
      zeraResto("QTD_ALOCADA");
    } else if (retorno) {
      r.Grava(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TERCEIROS = QTD_TERCEIROS - :QTD, "
                             "QTD_ALOCADA = QTD_ALOCADA + :QTD") +
                  ondeItem,
              doItem);
      zeraResto("QTD_TERCEIROS");
    }
    // The costs are added as stored on the line, with null counting as 0: lines of 10.50 and 4.00
    // give 14.50. This comes before the possible continue below, so a line that cannot be stamped
    // still counts in the totals.
    custo += item.value(2).toDouble();
    custoSemRetido += item.value(3).toDouble();
    if (envio || retorno) {
      // The counter is raised first and then read back on the same connection, so the number
      // stamped on the invoice line already includes this movement: 10 becomes 11, and 11 is
      // stamped. A null counter stays null after the addition.
      r.Grava(QStringLiteral("update PEC_ITEM_REVENDA set ORDEM_TRANSACAO = ORDEM_TRANSACAO + 1") + ondeItem, doItem);
      const QVariant ordem =
          r.Primeiro(QStringLiteral("select ORDEM_TRANSACAO from PEC_ITEM_REVENDA") + ondeItem, doItem);
      // Without a dealership row (or its counter) there is no order to stamp: the stamp fails, and
      // the invoice line keeps the order it had.
      if (ordem.isNull()) {
        r.Ok = false;
        continue;
      }
      r.Grava(QStringLiteral("update FAT_MOVIMENTO_ITEM set ORDEM_TRANSACAO = :ORDEM where ") + kChaveNota +
                  QStringLiteral(" and ITEM_ESTOQUE = :ITEM"),
              comChave(QVariantMap{{QStringLiteral("ORDEM"), ordem}, {QStringLiteral("ITEM"), item.value(0)}}));
    }
  }

  // A cancellation keeps the invoice and marks its header, while a removal deletes the lines first
  // and then the header they belong to. The contact and items needed afterwards are already in
  // memory.
  if (cancela) {
    r.Grava(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'C', DTA_CANCELAMENTO_NOTA = :DATA, "
                           "USUARIO_CANCELAMENTO = :USUARIO where ") +
                kChaveNota,
            comChave(QVariantMap{{QStringLiteral("DATA"), data()}, {QStringLiteral("USUARIO"), ctx_.Contexto().Usuario()}}));
  } else if (remove) {
    r.Grava(QStringLiteral("delete from FAT_MOVIMENTO_ITEM where ") + kChaveNota, chave);
    r.Grava(QStringLiteral("delete from FAT_MOVIMENTO_CAPA where ") + kChaveNota, chave);
  }

  if (cancela || remove) {
    // The return being undone gives its part lines back to the send, and their requests wait again.
    const auto linhas = r.Le(QStringLiteral("select EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO_SOL "
                                            "from OFI_PECA_OS where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                                            "and CONTATO_NF_RETORNO = :CONTATO"),
                             doContato);
    // This list was selected by CONTATO_NF_RETORNO, which the update after the loop clears, so the
    // requests have to be handled first. Undoing an invoice that no part line names as its return
    // gives an empty list.
    for (const QVariantList &l : linhas) {
      // The message is set only when the statement fails, not when it finds no request to change.
      // The loop goes on to the remaining lines either way.
      if (!r.Grava(QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 5 where EMPRESA = :EMPRESA "
                                  "and REVENDA = :REVENDA and CONTATO = :CONTATO and NRO_SOLICITACAO = :SOLICITACAO "
                                  "and NRO_LANCAMENTO = :LANCAMENTO"),
                   {{QStringLiteral("EMPRESA"), l.value(0)},
                    {QStringLiteral("REVENDA"), l.value(1)},
                    {QStringLiteral("CONTATO"), l.value(2)},
                    {QStringLiteral("SOLICITACAO"), l.value(3)},
                    {QStringLiteral("LANCAMENTO"), l.value(4)}}))
        PMensagem = QStringLiteral("Nota fiscal de atendimento de campo que foi feito a devolução de item na O.S.");
    }
    r.Grava(QStringLiteral("update OFI_PECA_OS set CONTATO_NF_RETORNO = null, SITUACAO = 'T' where EMPRESA = :EMPRESA "
                           "and REVENDA = :REVENDA and CONTATO_NF_RETORNO = :CONTATO"),
            {{QStringLiteral("EMPRESA"), ctx_.Contexto().Empresa()},
             {QStringLiteral("REVENDA"), ctx_.Contexto().Revenda()},
             {QStringLiteral("CONTATO"), contato}});
  }

  if (retorno) {
    const QVariantMap doExterno{{QStringLiteral("EMPRESA"), PEmpresa},
                                {QStringLiteral("REVENDA"), PRevenda},
                                {QStringLiteral("EXTERNO"), externo}};
    // Becomes 0 without a work order, which selects the first form of the filters below.
    const int os = r.Primeiro(QStringLiteral("select NRO_OS from OFI_ORDEM_SERVICO where EMPRESA = :EMPRESA "
                                             "and REVENDA = :REVENDA and CONTATO = :EXTERNO"),
                              doExterno)
                       .toInt();
    // Without a work order the lines are those sent by the attendance; with one, the order's lines
    // sent. Either way only lines still out at the customer: a line an earlier return already
    // brought back keeps that return (taken again, the earlier one lost it, and cancelling the
    // later one put back at the customer what had come back), and a cancelled line stays so.
    const QString linhasEnviadas =
        os < 1 ? QStringLiteral(" and CONTATO_NF_REMESSA = :EXTERNO and SITUACAO = 'T'")
               : QStringLiteral(" and CONTATO = :EXTERNO and CONTATO_NF_REMESSA is not null and SITUACAO = 'T'");
    // The subquery needs the invoice key and the outer update needs the external contact, so both
    // go into one map. An undo looks these lines up by the header's contact, so it finds them only
    // if PContatoNF is that same contact.
    QVariantMap valores = comChave(doExterno);
    valores.insert(QStringLiteral("CONTATO_NF"), PContatoNF);
    r.Grava(QStringLiteral("update OFI_PECA_OS set CONTATO_NF_RETORNO = :CONTATO_NF, SITUACAO = 'R' "
                           "where EMPRESA = :EMPRESA and REVENDA = :REVENDA") +
                linhasEnviadas +
                QStringLiteral(" and TIPO_LANCAMENTO = 1 and ITEM_ESTOQUE in (select ITEM_ESTOQUE from "
                               "FAT_MOVIMENTO_ITEM where ") +
                kChaveNota + QStringLiteral(")"),
            valores);
    // Same choice of lines as above but with SITUACAO 'R', the value the previous update has just
    // written. Run before that update, this filter would miss the lines returned now.
    const QString linhasDevolvidas =
        os < 1 ? QStringLiteral(" and CONTATO_NF_REMESSA = :EXTERNO and SITUACAO = 'R'")
               : QStringLiteral(" and CONTATO = :EXTERNO and CONTATO_NF_REMESSA is not null "
                                "and CONTATO_NF_RETORNO is not null and SITUACAO = 'R'");
    // Inside the subquery plain column names belong to OFI_PECA_OS, and the prefixed ones tie it
    // to the request being updated. Without the prefix each comparison would test a column against
    // itself and the tie would be lost.
    r.Grava(QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 9 where exists (select CONTATO from OFI_PECA_OS "
                           "where EMPRESA = :EMPRESA and REVENDA = :REVENDA") +
                linhasDevolvidas +
                QStringLiteral(" and TIPO_LANCAMENTO = 1 and NRO_LANCAMENTO_SOL is not null "
                               "and EMPRESA = OFI_PECA_SOLICITADA.EMPRESA and REVENDA = OFI_PECA_SOLICITADA.REVENDA "
                               "and CONTATO = OFI_PECA_SOLICITADA.CONTATO "
                               "and NRO_SOLICITACAO = OFI_PECA_SOLICITADA.NRO_SOLICITACAO "
                               "and NRO_LANCAMENTO_SOL = OFI_PECA_SOLICITADA.NRO_LANCAMENTO)"),
            doExterno);
  }

  if (envio || retorno) {
    r.Grava(QStringLiteral("update FAT_MOVIMENTO_ITEM set CALCULADO = 'F' where ") + kChaveNota, chave);
    // Has to follow the item loop, which builds both sums. An invoice without lines stores 0 in
    // both columns.
    r.Grava(QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_CUSTO_MEDIO = :CUSTO, "
                           "TOT_CUSTO_MEDIO_SEM_ICMSRET = :CUSTO_SEM where ") +
                kChaveNota,
            comChave(QVariantMap{{QStringLiteral("CUSTO"), custo}, {QStringLiteral("CUSTO_SEM"), custoSemRetido}}));

    if (PTipoBalcao.isEmpty() || PTipoBalcao == u"ST")
      r.Grava(QStringLiteral("delete from PEC_PECA_BALCAO where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                             "and ATENDE_BALCAO = :CONTATO"),
              doContato);
    // Shared by the statements that close the contact, read it back and record the follow-up; each
    // binds only the names it uses.
    QVariantMap doCRM = doContato;
    doCRM.insert(QStringLiteral("ORIGEM"), origem);
    doCRM.insert(QStringLiteral("DATA"), data());
    r.Grava(QStringLiteral("update CAC_CONTATO set SITUACAO = 'F', RESULTADO = 'R', DTA_FECHAMENTO = :DATA "
                           "where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO "
                           "and ORIGEM = :ORIGEM"),
            doCRM);
    r.Grava(QStringLiteral("update OFI_ATENDIMENTO set SITUACAO = 9 where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                           "and CONTATO = :CONTATO and ORIGEM = 'P'"),
            doContato);
    const auto crm = r.Le(QStringLiteral("select USUARIO_ABRIU, FORMA_CONTATO from CAC_CONTATO where EMPRESA = :EMPRESA "
                                         "and REVENDA = :REVENDA and CONTATO = :CONTATO and ORIGEM = :ORIGEM"),
                          doCRM);
    // No row, or a null in either column, gives 0, and the follow-up below is then skipped without
    // turning the answer false.
    const int abriu = crm.empty() ? 0 : crm.front().value(0).toInt();
    const int forma = crm.empty() ? 0 : crm.front().value(1).toInt();
    if (abriu > 0 && forma > 0) {
      // Numbers run per contact: a highest PROVIDENCIA of 4 gives 5, and a contact with none yet
      // gets 1, because the null maximum reads as 0.
      const int proxima = r.Primeiro(QStringLiteral("select max(PROVIDENCIA) from CAC_PROVIDENCIA where "
                                                    "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                                     doContato)
                              .toInt() +
                          1;
      // Starts from the contact's map, so company, dealership, contact and date are those of the
      // closing above. The user who opened the contact fills both USUARIO and USUARIO_ENCAMINHADO
      // through the same parameter.
      QVariantMap providencia = doCRM;
      providencia.insert(QStringLiteral("PROVIDENCIA"), proxima);
      providencia.insert(QStringLiteral("USUARIO"), abriu);
      providencia.insert(QStringLiteral("FORMA"), forma);
      r.Grava(QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, USUARIO, "
                             "FORMA_CONTATO, TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, DTA_PROVIDENCIA, DES_PROVIDENCIA, "
                             "ATIVO_PASSIVO, USUARIO_ENCAMINHADO) values (:EMPRESA, :REVENDA, :CONTATO, :PROVIDENCIA, "
                             ":USUARIO, :FORMA, 'F', 'N', :DATA, 'VENDA EXECUTADA', 'P', :USUARIO)"),
              providencia);
    }
  }
  // On false, the writes that did succeed are still pending, since nothing here commits or rolls
  // back; that decision belongs to the caller.
  return r.Ok;
}

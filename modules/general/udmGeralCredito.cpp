// Customer credit of the general module pair: the credit check in its two forms (the rule set of
// the integration module, and the open term exposure against the limit), the open receivables by
// month and the value of sales agreed but not yet invoiced.
#include <QGuiApplication>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

#include "common/zynutils/Numeros.h"
#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/Textos.h"
#include "core/conexao/TabelaParametro.h"
#include "modules/general/udmIntegracaoQuorDMSGeral.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Strings.h"

namespace {

using udmGeral::Abre;
using UConsultaValor::PrimeiroValor;
using udmIntegracaoQuorDMSGeral::AcimaDoLimite;

// Decimal text of an integer. Customer, group and contact keys come in as int and pass through
// here on their way into the SQL text, so what gets spliced in is digits, with a minus sign at
// most.
QString N(int v) { return QString::number(v); }

double Soma(TSQLDataSet &ds, const QString &sql) { return UConsultaValor::PrimeiroNumero(ds, sql); }

// A switch counts as on for exactly "S" after trimming. "N", empty text and a lower-case "s" all
// read as off.
bool Sim(data::ClientDataSet &d, const char *Coluna) {
  return d.FieldByName(QLatin1String(Coluna)).AsString().trimmed() == u"S";
}

// --- the exposure sums of the long credit check ---

// Whose titles, which kinds, and the dates of one pass.
struct TExposicao {
  int Cliente = 0;
  int Grupo = 0;       // above 0 with the group switch on
  QString ListaTipos;  // " IN ('CF', 'CP', ...)" or empty: no kind condition
  QString Banco;
  TDateTime Processamento = 0;
  bool Mensal = false;
  TDateTime Inicio = 0, Fim = 0;  // the month of a monthly pass

  // Customer condition on the given column. With a group it becomes a subquery over FAT_CLIENTE,
  // so the sums cover the customers of the group and Cliente itself is not looked at. Grupo
  // therefore has to be 0 for a single-customer check.
  QString Cliente_(const QString &Coluna) const {
    if (Grupo > 0)
      return Coluna + QStringLiteral(" in (select FCG.CLIENTE from FAT_CLIENTE FCG where FCG.GRUPO_CLIENTE = ") + N(Grupo) +
             u')';
    return Coluna + QStringLiteral(" = ") + N(Cliente);
  }
  // The date literal depends on the database in use, so Banco must be filled before any condition
  // is built.
  QString Data(TDateTime d) const { return ZynUtils::DataPSql(Banco, d); }
  // Reads Inicio and Fim at the moment of the call, so both must be set before a monthly sum is
  // built. The text goes straight behind the status condition and has to bring its own leading "
  // and ".
  QString NoMes() const {
    return udmIntegracaoQuorDMSGeral::VencimentoNosDias(QStringLiteral("FTI.DTA_VENCIMENTO"), Banco, Inicio, Fim);
  }
};

enum class TSituacao { Emitido, ParcialmentePago, Vencido };
// Selects what SQLExposicao adds up: face values, returns, payments or open balances, and whether
// vehicle sales are the ones taken or the ones left out. It combines freely with TSituacao, since
// the status condition names nothing but FTI.
enum class TLancamento { Titulos, TitulosVeiculo, Devolucoes, PagamentosVeiculo, SaldosSemVeiculo };

// The status and due-date conditions of one sum of the pass.
QString CondicaoSituacao(const TExposicao &e, TSituacao s) {
  switch (s) {
    case TSituacao::Emitido:
      // Due from today on (plain) or in the month. The returns take the same titles: a return of
      // an overdue title would come off a term exposure that never held it.
      return QStringLiteral(" and FTI.STATUS = 'EM'") +
             (e.Mensal ? e.NoMes() : QStringLiteral(" and FTI.DTA_VENCIMENTO >= ") + e.Data(e.Processamento));
    // A plain pass puts no due date on part-paid titles, so an overdue one still counts in the
    // term exposure. It does not count as overdue as well, because Vencido leaves status 'PP' out.
    case TSituacao::ParcialmentePago:
      return QStringLiteral(" and FTI.STATUS = 'PP'") + (e.Mensal ? e.NoMes() : QString());
    // Strictly before the processing date, while the plain Emitido starts on that date: a title
    // due today is term, not overdue. In a monthly pass the month's first day is the lower bound,
    // so a later month finds nothing: processing on 15 March with an April month asks for due
    // dates from 1 April and before 15 March.
    case TSituacao::Vencido:
      return QStringLiteral(" and FTI.STATUS in ('EM', 'CD')") +
             (e.Mensal ? QStringLiteral(" and FTI.DTA_VENCIMENTO >= ") + e.Data(e.Inicio) : QString()) +
             QStringLiteral(" and FTI.DTA_VENCIMENTO < ") + e.Data(e.Processamento);
  }
  return {};
}

// Builds one SUM over receivable titles: the select with its customer condition, then the
// conditions common to all sums, the type list and the status. Every branch must call the title
// table FTI, because the common tail refers to it by that alias. MesmoClienteNota matters to
// TitulosVeiculo alone.
QString SQLExposicao(const TExposicao &e, TLancamento l, TSituacao s, bool MesmoClienteNota = false) {
  // Full key between a title and its payments or returns. "X." is a placeholder for the other
  // table's alias; each use replaces it on a copy, as QString::replace changes the string in place
  // and this one is shared by all calls.
  static const QString chave = QStringLiteral(
      "X.EMPRESA = FTI.EMPRESA and X.REVENDA = FTI.REVENDA and X.TITULO = FTI.TITULO and X.DUPLICATA = FTI.DUPLICATA "
      "and X.CLIENTE = FTI.CLIENTE and X.TIPO = FTI.TIPO");
  // A title is a vehicle sale when an invoice of its operation belongs to a vehicle-sale contact
  // of the title's customer. Asked as "exists": an operation of two such invoices is still one
  // title, taken out of the exposure once.
  const auto veiculo = [](bool MesmoCliente) {
    // MesmoCliente also asks that the invoice itself be made out to the contact's customer.
    // Without it, an invoice to someone else in the same operation still marks the title as a
    // vehicle sale. The text starts at "exists", so callers can put "not" in front.
    return QStringLiteral(
               "exists (select 1 from FAT_MOVIMENTO_CAPA FMC inner join CAC_CONTATO CCO on CCO.EMPRESA = "
               "FMC.EMPRESA and CCO.REVENDA = FMC.REVENDA and CCO.CONTATO = FMC.CONTATO where FMC.EMPRESA = "
               "FTI.EMPRESA and FMC.REVENDA = FTI.REVENDA and FMC.OPERACAO = FTI.OPERACAO and CCO.ORIGEM = 'V' and "
               "CCO.CLIENTE = FTI.CLIENTE") +
           (MesmoCliente ? QStringLiteral(" and FMC.CLIENTE = CCO.CLIENTE)") : QStringLiteral(")"));
  };
  QString sql;
  switch (l) {
    case TLancamento::Titulos:
      sql = QStringLiteral("select SUM(FTI.VAL_TITULO) as TOT_CREDITO from FIN_TITULO FTI where ") +
            e.Cliente_(QStringLiteral("FTI.CLIENTE"));
      break;
    case TLancamento::TitulosVeiculo:
      // The contact's customer is the title's, so the customer condition stands on the title.
      sql = QStringLiteral("select SUM(FTI.VAL_TITULO) as TOT_ABATER from FIN_TITULO FTI where ") +
            e.Cliente_(QStringLiteral("FTI.CLIENTE")) + QStringLiteral(" and ") + veiculo(MesmoClienteNota);
      break;
    case TLancamento::Devolucoes:
      // One row per return, so a title with two returns takes off both. The vehicle test here has
      // to stay the same as the one aPrazo asks of TitulosVeiculo (invoice customer included):
      // otherwise a title could lose its returns and its whole value, or keep returns that should
      // come off.
      sql = QStringLiteral("select SUM(FD.VAL_DEVOLUCAO) as TOT_DEVOLUCAO from FIN_DEVOLUCAO FD inner join FIN_TITULO "
                           "FTI on ") +
            QString(chave).replace(QStringLiteral("X."), QStringLiteral("FD.")) + QStringLiteral(" where ") +
            e.Cliente_(QStringLiteral("FTI.CLIENTE")) +
            // A vehicle sale's title is out of the exposure already (as the vehicle-sale titles
            // sum takes it): its returns do not come off a second time.
            QStringLiteral(" and not ") + veiculo(true);
      break;
    // The coalesce around each subquery is needed because a SUM over no rows is NULL. For an
    // unpaid title, "VAL_TITULO > NULL" is not true, the case would fall to its else branch and
    // the whole balance would count as 0.
    case TLancamento::SaldosSemVeiculo: {
      // What each title still owes: payments beyond a title's value (interest, fines) leave it
      // with nothing open and pay nothing of another title. What a return devolved of it is owed
      // no more than what was paid (a title partly devolved is part-paid with nothing received).
      const QString pago =
          QStringLiteral("(coalesce((select SUM(FP.VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO FP where ") +
          QString(chave).replace(QStringLiteral("X."), QStringLiteral("FP.")) +
          QStringLiteral("), 0) + coalesce((select SUM(FD.VAL_DEVOLUCAO) from FIN_DEVOLUCAO FD where ") +
          QString(chave).replace(QStringLiteral("X."), QStringLiteral("FD.")) + QStringLiteral("), 0))");
      // The floor works title by title. A title of 100 with 120 paid gives 0, and one of 200 with
      // 50 paid and 30 returned gives 120, so the sum is 120. Netting the totals would give 300 -
      // 200 = 100.
      sql = QStringLiteral("select SUM(case when FTI.VAL_TITULO > ") + pago + QStringLiteral(" then FTI.VAL_TITULO - ") +
            pago + QStringLiteral(" else 0 end) as TOT_SALDO from FIN_TITULO FTI where ") +
            e.Cliente_(QStringLiteral("FTI.CLIENTE")) + QStringLiteral(" and not ") + veiculo(false);
      break;
    }
    // One row per payment, with no cap at the title's value. Titles without payments drop out of
    // the inner join, which is right for a sum that is subtracted from TitulosVeiculo; both use
    // the vehicle test without the invoice customer there.
    case TLancamento::PagamentosVeiculo:
      sql = QStringLiteral("select SUM(FP.VAL_PAGAMENTO) as TOT_ABATER from FIN_TITULO FTI inner join "
                           "FIN_TITULO_PAGAMENTO FP on ") +
            QString(chave).replace(QStringLiteral("X."), QStringLiteral("FP.")) + QStringLiteral(" where ") +
            e.Cliente_(QStringLiteral("FTI.CLIENTE")) + QStringLiteral(" and ") + veiculo(false);
      break;
  }
  // Common to all five sums: receivables alone, without types 'BC' and 'CX', and with positive
  // keys. These two types stay out even when no type list is set.
  sql += QStringLiteral(" and FTI.PAGAR_RECEBER = 'R' and FTI.TIPO <> 'BC' and FTI.TIPO <> 'CX' and FTI.EMPRESA > 0 "
                        "and FTI.REVENDA > 0 and FTI.TITULO > 0");
  // ListaTipos carries its own " IN (...)", so it follows the column name directly.
  if (!e.ListaTipos.isEmpty()) sql += QStringLiteral(" and FTI.TIPO") + e.ListaTipos;
  return sql + CondicaoSituacao(e, s);
}

// --- the unbilled sales ---

const QString kPositivos = QStringLiteral(" AND OA.EMPRESA > 0 AND OA.REVENDA > 0 AND OA.CONTATO > 0");

// True when the request's budget number exists as a budget of the same contact. A request with a
// null NRO_ORCAMENTO matches nothing and gives false, not unknown, so a NOT in front takes it in.
// arg() fills every %1 with the alias.
QString OrcamentoDaSolicitacao(const QString &Alias) {
  return QStringLiteral("EXISTS (SELECT 1 FROM OFI_ORCAMENTO OOR WHERE OOR.EMPRESA = %1.EMPRESA AND OOR.REVENDA = "
                        "%1.REVENDA AND OOR.CONTATO = %1.CONTATO AND OOR.NRO_ORCAMENTO = %1.NRO_ORCAMENTO)")
      .arg(Alias);
}
// Keeps an attendance with a workshop order out of the sums made directly from budgets. Such an
// attendance is covered by the sums that go through the order, and would count in both without
// this. Needs the attendance table under the alias OA.
const QString kSemOrdem = QStringLiteral(
    " AND NOT EXISTS (SELECT 1 FROM OFI_ORDEM_SERVICO OOX WHERE OOX.EMPRESA = OA.EMPRESA AND OOX.REVENDA = "
    "OA.REVENDA AND OOX.CONTATO = OA.CONTATO)");

// The payment forms of the attendances' workshop orders whose service type is live on the order,
// through the requests with a budget (ComOrcamento) or without one. A form belongs to the order
// and its service type, not to a request: when the workshop sum already took the types that have
// a request without budget (ForaDaOficina), the budget sum leaves them to it.
QString FormasDaOrdem(bool ComOrcamento, bool ForaDaOficina = false) {
  // DISTINCT brings the requests down to one row per service type before the payment forms are
  // joined. Three 'E' requests on an order with one 'E' form of 500 add 500, not 1500. A type is
  // live when its own column on the order is filled and not 9; types other than 'E', 'R' and 'F'
  // add nothing. ForaDaOficina has an effect only together with ComOrcamento.
  return QStringLiteral(
             "SELECT SUM(OFP.VALOR) FROM OFI_ATENDIMENTO OA "
             "INNER JOIN OFI_ORDEM_SERVICO OOS ON OOS.EMPRESA = OA.EMPRESA AND OOS.REVENDA = OA.REVENDA AND "
             "OOS.CONTATO = OA.CONTATO "
             "INNER JOIN (SELECT DISTINCT SOL.EMPRESA, SOL.REVENDA, SOL.CONTATO, SOL.TIPO_SERVICO_OS FROM "
             "OFI_SOLICITACAO SOL WHERE ") +
         (ComOrcamento ? OrcamentoDaSolicitacao(QStringLiteral("SOL")) +
                             (ForaDaOficina
                                  ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM OFI_SOLICITACAO SNO WHERE "
                                                   "SNO.EMPRESA = SOL.EMPRESA AND SNO.REVENDA = SOL.REVENDA AND "
                                                   "SNO.CONTATO = SOL.CONTATO AND SNO.TIPO_SERVICO_OS = "
                                                   "SOL.TIPO_SERVICO_OS AND SNO.NRO_ORCAMENTO IS NULL)")
                                  : QString())
                       : QStringLiteral("SOL.NRO_ORCAMENTO IS NULL")) +
         QStringLiteral(
             ") OS ON OS.EMPRESA = OA.EMPRESA AND OS.REVENDA = OA.REVENDA AND OS.CONTATO = OA.CONTATO "
             "INNER JOIN OFI_FORMA_PAGAMENTO_OS OFP ON OFP.EMPRESA = OOS.EMPRESA AND OFP.REVENDA = OOS.REVENDA AND "
             "OFP.NRO_OS = OOS.NRO_OS AND OFP.TIPO_SERVICO_OS = OS.TIPO_SERVICO_OS AND "
             "((OFP.TIPO_SERVICO_OS = 'E' AND OOS.SERVICO_EXTERNO IS NOT NULL AND OOS.SERVICO_EXTERNO <> 9) OR "
             "(OFP.TIPO_SERVICO_OS = 'R' AND OOS.SERVICO_REVISAO IS NOT NULL AND OOS.SERVICO_REVISAO <> 9) OR "
             "(OFP.TIPO_SERVICO_OS = 'F' AND OOS.SITUACAO_FRANQUIA IS NOT NULL AND OOS.SITUACAO_FRANQUIA <> 9)) "
             "INNER JOIN FAT_CONDICAO_PAGAMENTO FCP ON FCP.EMPRESA = OFP.EMPRESA AND FCP.CONDICAO = OFP.CONDICAO");
}
// Goes with FormasDaOrdem, whose joins supply the aliases OFP and FCP. Just the payment conditions
// marked BLOQUEIA_CREDITO = 'S' count towards the credit.
const QString kFixoFormasDaOrdem = QStringLiteral(
    " AND OA.ORIGEM = 'O' AND OFP.ORIGEM = 'P' AND OA.SITUACAO IN (0, 1) AND FCP.BLOQUEIA_CREDITO = 'S'");

// Parts and services of each request: quantity times unit price less the discount.
QString ValorSolicitado(const QString &Tabela, const QString &Alias) {
  // The items are summed per request before the join. Joined row by row, a request of two parts
  // and three services would give six rows, with every part counted three times and every service
  // twice. The LEFT JOIN keeps a request that has only one of the two kinds. The statement around
  // it must call the requests OS.
  return QStringLiteral(" LEFT JOIN (SELECT I.EMPRESA, I.REVENDA, I.CONTATO, I.NRO_SOLICITACAO, "
                        "SUM(COALESCE(I.VAL_UNITARIO, 0) * COALESCE(I.QUANTIDADE, 0) - COALESCE(I.VAL_DESCONTO, 0)) "
                        "AS VALOR FROM %1 I GROUP BY I.EMPRESA, I.REVENDA, I.CONTATO, I.NRO_SOLICITACAO) %2 ON "
                        "%2.EMPRESA = OS.EMPRESA AND %2.REVENDA = OS.REVENDA AND %2.CONTATO = OS.CONTATO AND "
                        "%2.NRO_SOLICITACAO = OS.NRO_SOLICITACAO")
      .arg(Tabela, Alias);
}
// Either side may be missing after the LEFT JOINs, and NULL plus a number is NULL, so each value
// gets its own coalesce. PECA and SERVICO are the aliases given in ValoresDasSolicitacoes.
const QString kPecasEServicos = QStringLiteral("SELECT SUM(COALESCE(PECA.VALOR, 0) + COALESCE(SERVICO.VALOR, 0)) "
                                               "FROM OFI_ATENDIMENTO OA ");
QString ValoresDasSolicitacoes() {
  return ValorSolicitado(QStringLiteral("OFI_PECA_SOLICITADA"), QStringLiteral("PECA")) +
         ValorSolicitado(QStringLiteral("OFI_SERVICO_SOLICITADO"), QStringLiteral("SERVICO"));
}
// The parts-and-services value of the requests of attendances that have an order. The requests
// belong to the attendance, not to an order: an attendance of two orders counts them once.
QString PecasEServicosDaOrdem() {
  return kPecasEServicos +
         QStringLiteral("INNER JOIN (SELECT DISTINCT EMPRESA, REVENDA, CONTATO FROM OFI_ORDEM_SERVICO) OOS ON "
                        "OOS.EMPRESA = OA.EMPRESA AND OOS.REVENDA = OA.REVENDA AND "
                        "OOS.CONTATO = OA.CONTATO INNER JOIN OFI_SOLICITACAO OS ON OS.EMPRESA = OA.EMPRESA AND "
                        "OS.REVENDA = OA.REVENDA AND OS.CONTATO = OA.CONTATO") +
         ValoresDasSolicitacoes();
}
// Splits the rows of PecasEServicosDaOrdem in two by the presence of a budget. The halves are
// exact opposites, so with the workshop and the budget switches both on a request is counted in
// one of them, not in both. Service type 'F' is in neither.
QString FixoPecasEServicosDaOrdem(bool ComOrcamento) {
  return QStringLiteral(" AND OA.ORIGEM = 'O' AND OA.SITUACAO IN (0, 1) AND OS.TIPO_SERVICO_OS IN ('E', 'R') AND ") +
         (ComOrcamento ? QString() : QStringLiteral("NOT ")) + OrcamentoDaSolicitacao(QStringLiteral("OS"));
}

}  // namespace

// --- server ---------------------------------------------------------------------------------

int TdmGeralServer::VerificaCreditoClienteA(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS,
                                            int Cliente, int Status, const QString &Tipo_Servico_OS,
                                            const QString &DataProcessamento, const QString &BancoDados_,
                                            const QString &pParcelas) {
  // The connection of sdsAux is handed by reference to the rule module below, so a missing one has
  // to stop here.
  if (!sdsAux.SQLConnection) throw data::DataError(QStringLiteral("O módulo geral não tem conexão."));
  // A fresh module for each call: it keeps nothing between two checks and is destroyed on return,
  // also when the check throws. Its result code goes back unchanged.
  const auto modulo = std::make_unique<TdmIntegracaoQuorDMSGeral>();
  return modulo->VerificaCreditoClienteA(*sdsAux.SQLConnection, Empresa, Revenda, Contato, Contador, Nro_OS, Cliente,
                                         Status, Tipo_Servico_OS, DataProcessamento, BancoDados_, pParcelas);
}

// Returns 0 when nothing objects, 14 when the term exposure is over the limit, or a code of the
// rule set in VerificaCreditoClienteA. It reads the switches, settles whose limit applies, adds up
// the exposure and only then asks the rules. Processing date and database come from the
// application context; the two parameters for them are ignored.
int TdmGeralServer::VerificaCreditoClienteB(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS,
                                            int Cliente, int Status, const QString &Tipo_Servico_OS,
                                            const QString & /*DataProcessamento*/, const QString & /*BancoDados*/,
                                            double &dPfTotPrazo, double &dPfTotVencido, const QString &pParcelas,
                                            bool pConsideraContatoAtual) {
  // The wait cursor goes again on every path, a database error included (a host without a
  // screen shows none).
  const bool comTela = qGuiApp != nullptr;
  if (comTela) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // Qt keeps override cursors on a stack, so one set needs exactly one restore. The guard uses the
  // same comTela as the set, which keeps the two paired.
  const auto cursor = qScopeGuard([comTela] {
    if (comTela) QGuiApplication::restoreOverrideCursor();
  });
  // One shared dataset serves all queries of this method, so each result must be read out before
  // the next query opens. BuscaValoresNaoFaturados works on sdsAux and can run in between without
  // disturbing it.
  TSQLDataSet &ds = sdsConsultaLoc1;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  const TAplicacao &apl = ContextoAplicacao();

  TExposicao e;
  e.Cliente = Cliente;
  e.Banco = apl.BancoDados();
  e.Processamento = apl.DataProcessamento();
  double limite = 0, valorVeiculos = 0;
  QString bloqueio;
  bool grupo = false, mensal = false, naoRealizadas = false;

  {
    data::ClientDataSet &p = UTabelaParametro::Abre(
        ds, QStringLiteral("FIN_PARAMETRO"),
        QStringLiteral("CONS_LIMITECRED_CARTAO, CONS_LIMITECRED_CHEQUE, CONS_LIMITECRED_CTARECEBER, "
                       "UTILIZAR_LIMITE_GRUPO, LIMITE_CREDITO_MENSAL, SOMAR_VENDAS_NAOREALIZADAS, "
                       "SOMAR_VENDAS_BALCAO, SOMAR_VENDAS_OFICINA, SOMAR_VENDAS_ORCAMENTOS, SOMAR_TODO_ATENDIMENTO, "
                       "CONS_AD_RECEB_COMPRA_PRAZO"),
        apl.Empresa(), apl.Revenda());
    // Without a parameter row all switches stay off: no type condition, the customer's own limit,
    // a plain pass and no unbilled sales.
    if (!p.IsEmpty()) {
      p.First();
      QString tipos;
      if (Sim(p, "CONS_LIMITECRED_CARTAO")) tipos += QStringLiteral("'CT',");
      if (Sim(p, "CONS_LIMITECRED_CHEQUE")) tipos += QStringLiteral("'CH',");
      if (Sim(p, "CONS_LIMITECRED_CTARECEBER")) tipos += QStringLiteral("'CR',");
      if (Sim(p, "CONS_AD_RECEB_COMPRA_PRAZO")) tipos += QStringLiteral("'AD',");
      // 'CF' and 'CP' come in with the first switch that is on; with none on, the list stays empty
      // and all types count. Card and cheque on give "'CT','CH',", and after the chop of the last
      // comma " IN ('CF', 'CP', 'CT','CH')".
      if (!tipos.isEmpty()) {
        tipos.chop(1);
        e.ListaTipos = QStringLiteral(" IN ('CF', 'CP', ") + tipos + u')';
      }
      grupo = Sim(p, "UTILIZAR_LIMITE_GRUPO");
      mensal = Sim(p, "LIMITE_CREDITO_MENSAL");
      naoRealizadas = Sim(p, "SOMAR_VENDAS_NAOREALIZADAS");
    }
    ds.Close();
  }
  if (grupo) {
    e.Grupo = PrimeiroValor(ds, QStringLiteral("SELECT GRUPO_CLIENTE, LIMITE_CREDITO FROM FAT_CLIENTE WHERE CLIENTE = ") +
                                    N(Cliente))
                  .toInt();
    // A customer without a group falls back to the single check with its own limit. The reset to 0
    // matters for a negative value: Cliente_ tests for above 0, but BuscaValoresNaoFaturados tests
    // for different from 0 and would look for a group.
    if (e.Grupo <= 0) {
      grupo = false;
      e.Grupo = 0;
    }
  }
  {
    // The limit must belong to whoever the exposure is summed for: the group's limit against the
    // group's titles, the customer's against its own. Both statements return the columns in the
    // same order, because they are read by position below.
    data::ClientDataSet &c =
        Abre(ds, grupo ? QStringLiteral("SELECT LIMITE_CREDITO, BLOQUEIO_CREDITO FROM FAT_GRUPO_CLIENTE WHERE "
                                        "GRUPO_CLIENTE = ") +
                             N(e.Grupo)
                       : QStringLiteral("SELECT LIMITE_CREDITO, BLOQUEIO_CREDITO FROM FAT_CLIENTE WHERE CLIENTE = ") +
                             N(Cliente));
    // With no row the limit stays 0 and bloqueio stays empty. Empty is not "0", so the limit test
    // further down still runs.
    if (!c.IsEmpty()) {
      c.First();
      limite = c.Fields(0).AsFloat();
      bloqueio = c.Fields(1).AsString().trimmed();
    }
    ds.Close();
  }

  // Holds e by reference: changing Mensal, Inicio or Fim changes the next sum. The monthly loop
  // and the tail rely on this.
  const auto soma = [&ds, &e](TLancamento l, TSituacao s, bool mesmoClienteNota = false) {
    return Soma(ds, SQLExposicao(e, l, s, mesmoClienteNota));
  };
  // The part-paid balance: titles less vehicle sales, less their payments, title by title. Taken
  // over all titles at once, one title's interest paid another's balance off.
  const auto parcialmentePago = [&](bool cauda) {
    // Only the tail collects the open part of the part-paid vehicle sales in valorVeiculos. If the
    // monthly passes did so too, their amounts would come on top of the tail's, which covers all
    // months.
    if (cauda)
      valorVeiculos += soma(TLancamento::TitulosVeiculo, TSituacao::ParcialmentePago) -
                       soma(TLancamento::PagamentosVeiculo, TSituacao::ParcialmentePago);
    return soma(TLancamento::SaldosSemVeiculo, TSituacao::ParcialmentePago);
  };
  double naoFaturado = 0;
  // A flag of its own, since 0 is a valid total and could not tell "not read yet" from "nothing
  // unbilled".
  bool naoFaturadoLido = false;
  // The unbilled sales do not depend on the month, so they are queried once and the same total
  // goes into each monthly pass.
  const auto somaNaoFaturado = [&] {
    if (!naoRealizadas) return 0.0;
    if (!naoFaturadoLido) {
      naoFaturado = BuscaValoresNaoFaturados(Cliente, e.Grupo, Contato, pConsideraContatoAtual);
      naoFaturadoLido = true;
    }
    return naoFaturado;
  };
  // Term exposure without the part-paid balances, which the callers add. Titles of 1000, unbilled
  // sales of 200, vehicle sales of 300 and returns of 50 give 1000 + 200 - 300 - 50 = 850.
  const auto aPrazo = [&] {
    return soma(TLancamento::Titulos, TSituacao::Emitido) + somaNaoFaturado() -
           soma(TLancamento::TitulosVeiculo, TSituacao::Emitido, true) - soma(TLancamento::Devolucoes, TSituacao::Emitido);
  };

  // The monthly pass needs the instalments to know its months. With a blank pParcelas the check is
  // the plain one even when the switch is on.
  if (mensal && !runtime::Trim(pParcelas).isEmpty()) {
    e.Mensal = true;
    double parcialDoMes = 0;
    // Each pass overwrites the totals instead of adding to them, so after the loop they belong to
    // the first month over the limit, or to the last one. With a limit of 1000 and months of 800,
    // 1200 and 500, it stops at 1200.
    for (const auto &parcela : udmIntegracaoQuorDMSGeral::LeParcelas(pParcelas, false)) {
      // The instalment's days run from the processing date, and its whole month is examined: 15
      // January plus 30 days is 14 February, so the pass covers 1 to 28 February in a common year.
      const TDateTime dia = runtime::IncDay(e.Processamento, parcela.Dias);
      e.Inicio = ZynUtils::PrimeiroDiaTdt(dia);
      e.Fim = ZynUtils::UltimoDiaTdt(dia);
      // Must come after Inicio and Fim are set. The value is kept outside the loop because it has
      // to be taken off again once the loop ends.
      parcialDoMes = parcialmentePago(false);
      dPfTotPrazo = aPrazo() + parcialDoMes;
      dPfTotVencido = soma(TLancamento::Titulos, TSituacao::Vencido) - soma(TLancamento::TitulosVeiculo, TSituacao::Vencido);
      if (AcimaDoLimite(dPfTotPrazo, limite)) break;
    }
    // Has to go off before the tail, or the sums there would still be held to the last month.
    e.Mensal = false;
    // The tail below adds every part-paid balance, the last month's among them, and its overdue
    // amount (with the vehicle sales taken out of it) replaces the month's: the month's own share
    // of either would otherwise count twice.
    dPfTotPrazo -= parcialDoMes;
  } else {
    dPfTotPrazo = aPrazo();
  }
  // Tail of both modes, over every title.
  dPfTotPrazo += parcialmentePago(true);
  // Read once and used in two ways: taken out of the overdue total, and kept in valorVeiculos in
  // case it has to go back in at the end.
  const double A4 = soma(TLancamento::TitulosVeiculo, TSituacao::Vencido);
  dPfTotVencido = soma(TLancamento::Titulos, TSituacao::Vencido) - A4;
  valorVeiculos += A4;

  // bloqueio "0" switches the limit test off for this customer or group; any other content, empty
  // included, leaves it on.
  int resultado = bloqueio != u"0" && AcimaDoLimite(dPfTotPrazo, limite) ? 14 : 0;
  // A 14 is final unless Status is 4, so in that case the rule set is not run at all.
  if (resultado != 14 || Status == 4) {
    const int regras = VerificaCreditoClienteA(Empresa, Revenda, Contato, Contador, Nro_OS, Cliente, Status,
                                               Tipo_Servico_OS, runtime::DateTimeToStr(e.Processamento),
                                               apl.BancoDados(), pParcelas);
    // With Status 4, a 4 from the rules replaces even a 14. Any other code only fills an empty
    // result: own 14 with rule 7 stays 14, own 0 with rule 7 becomes 7.
    if (Status == 4 && regras == 4)
      resultado = 4;
    else if (resultado == 0 && regras > 0)
      resultado = regras;
  }
  // Puts the vehicle sales back for this one outcome: the overdue ones and the open part of the
  // part-paid ones. Overdue titles of 500 with 200 of vehicle sales stood at 300; with a part-paid
  // vehicle balance of 100 they become 300 + 200 + 100 = 600.
  if (resultado == 4 && Status == 4) dPfTotVencido += valorVeiculos;
  return resultado;
}

// Fills pDatset with one row per month holding the open value and what it leaves of the limit. The
// titles are read by due date and added up until the month changes. Returns true when at least one
// month was written. A pGrupo below 1 means the single customer.
bool TdmGeralServer::ValorTitulosAbertoMensal(data::ClientDataSet &pDatset, int pCliente, int pGrupo) {
  data::ClientDataSet meses;
  meses.FieldDefs().Add(QStringLiteral("MES"), data::FieldType::String, 10);
  meses.FieldDefs().Add(QStringLiteral("VALOR"), data::FieldType::Float);
  meses.FieldDefs().Add(QStringLiteral("SALDO"), data::FieldType::Float);
  meses.CreateDataSet();
  bool resultado = false;
  // A failed query does not reach the caller as an error: it comes back as false with an empty
  // dataset.
  try {
    QString clientes;
    QString sqlLimite;
    if (pGrupo < 1) {
      clientes = N(pCliente);
      sqlLimite = QStringLiteral("Select LIMITE_CREDITO from FAT_CLIENTE where CLIENTE = ") + N(pCliente);
    } else {
      // A group without customers leaves the list empty, and the statement below fails.
      const auto fecha = qScopeGuard([this] { sdsAux.Close(); });
      // This reference looks into sdsAux, which the limit query below uses again. The guard closes
      // it at the end of this block, after the customer list has been copied to text.
      data::ClientDataSet &c =
          Abre(sdsAux, QStringLiteral("Select CLIENTE from FAT_CLIENTE where GRUPO_CLIENTE = ") + N(pGrupo));
      // Customers 12 and 15 give "12,15,", and the trailing comma is removed before the list goes
      // into the IN clause.
      for (c.First(); !c.Eof(); c.Next()) clientes += N(c.Fields(0).AsInteger()) + u',';
      clientes = ZynUtils::RetiraVirgulaInicioFim(clientes);
      sqlLimite = QStringLiteral("Select LIMITE_CREDITO from FAT_GRUPO_CLIENTE where GRUPO_CLIENTE = ") + N(pGrupo);
    }
    const double limite = PrimeiroValor(sdsAux, sqlLimite).toDouble();

    const auto fecha = qScopeGuard([this] { sdsAux.Close(); });
    // What a return devolved of a title is no more open than what was paid of it.
    data::ClientDataSet &t = Abre(
        sdsAux, QStringLiteral("select FTI.DTA_VENCIMENTO, FTI.VAL_TITULO - coalesce((select sum(FTP.VAL_PAGAMENTO) "
                               "from FIN_TITULO_PAGAMENTO FTP where FTP.EMPRESA = FTI.EMPRESA and FTP.REVENDA = "
                               "FTI.REVENDA and FTP.TITULO = FTI.TITULO and FTP.DUPLICATA = FTI.DUPLICATA and FTP.TIPO = "
                               "FTI.TIPO and FTP.CLIENTE = FTI.CLIENTE), 0) - coalesce((select sum(FTD.VAL_DEVOLUCAO) "
                               "from FIN_DEVOLUCAO FTD where FTD.EMPRESA = FTI.EMPRESA and FTD.REVENDA = FTI.REVENDA "
                               "and FTD.TITULO = FTI.TITULO and FTD.DUPLICATA = FTI.DUPLICATA and FTD.TIPO = FTI.TIPO "
                               "and FTD.CLIENTE = FTI.CLIENTE), 0) as VALOR from FIN_TITULO FTI where "
                               "FTI.CLIENTE in (") +
                    clientes +
                    QStringLiteral(") and FTI.TIPO = 'CR' and FTI.STATUS in ('EM', 'PP') and ") +
                    udmIntegracaoQuorDMSGeral::SemVendaVeiculo(QStringLiteral("FTI")) +
                    QStringLiteral(" order by FTI.DTA_VENCIMENTO desc"));
    // The loop recognises the last title by this count, and the last month is written only there,
    // so it must be the exact number of rows.
    const int n = t.RecordCount();
    // Month text of the title under the cursor, used as the break key and as the MES column. It
    // has to be read before Next moves on.
    const auto mes = [&t] {
      return ZynUtils::AmPMesAno(N(ZynUtils::DmaPAmd(runtime::DateToStr(t.Fields(0).AsDateTime()))));
    };
    // Each month goes in front of the one written before it: the list reads earliest first.
    const auto escreve = [&](const QString &m, double valor) {
      meses.Insert();
      meses.FieldByName(QStringLiteral("MES")).SetAsString(m);
      meses.FieldByName(QStringLiteral("VALOR")).SetAsFloat(valor);
      // Each month is set against the full limit, not against what earlier months left. With a
      // limit of 1000, months of 300 and 400 show 700 and 600. A month above the limit shows a
      // negative balance.
      meses.FieldByName(QStringLiteral("SALDO")).SetAsFloat(ZynUtils::Arredonda(-2, limite - valor));
      meses.Post();
      resultado = true;
    };
    if (n > 0) {
      t.First();
      QString M = mes();
      double S = 0;
      // Rows of March 100, March 50 and February 30: S grows to 100 and 150, then the third row is
      // the last and of another month, so March 150 is written and February 30 goes in front of
      // it. A month whose titles are all overpaid still gets a row, with value 0.
      for (int j = 1; !t.Eof(); t.Next(), ++j) {
        const QString R = mes();
        // What a title still owes: payments beyond its value (interest, fines) leave it with
        // nothing open and pay nothing of the month's other titles.
        const double valor = std::max(0.0, t.Fields(1).AsFloat());
        if (R == M && j < n) {
          S += valor;
        } else if (j == n) {
          // The last title either completes the running month or stands alone in a new one. In the
          // second case two rows are due, the finished month first, to keep the order of the
          // inserts.
          if (R == M) {
            escreve(M, S + valor);
          } else {
            escreve(M, S);
            escreve(R, valor);
          }
        } else {
          // The month changed before the last row: write the finished one and start the next with
          // this title's value.
          escreve(M, S);
          M = R;
          S = valor;
        }
      }
    }
  } catch (const std::exception &) {
    sdsAux.Close();
    // Drops the months already written, so the caller does not get a partial list.
    meses.EmptyDataSet();
    resultado = false;
  }
  // Outside the try, so the caller also receives the three columns after a failure.
  pDatset.CopyDataFrom(meses);
  return resultado;
}

// Adds up to three sources, each behind its switch: counter sales, workshop orders and budgets.
// SOMAR_TODO_ATENDIMENTO chooses the measure for all of them: off, the payment forms that block
// credit; on, the value of the parts and services themselves. Any pGrupo other than 0 replaces
// pCliente.
double TdmGeralServer::BuscaValoresNaoFaturados(int pCliente, int pGrupo, int pcontato, bool pConsideraContatoAtual) {
  const TAplicacao &apl = ContextoAplicacao();
  const auto fecha = qScopeGuard([this] { sdsAux.Close(); });
  bool balcao = false, oficina = false, orcamentos = false, todoAtendimento = true, autoBusca = false;
  {
    data::ClientDataSet &p = UTabelaParametro::Abre(
        sdsAux, QStringLiteral("FIN_PARAMETRO"),
        QStringLiteral("SOMAR_VENDAS_BALCAO, SOMAR_VENDAS_OFICINA, SOMAR_VENDAS_ORCAMENTOS, SOMAR_TODO_ATENDIMENTO"),
        apl.Empresa(), apl.Revenda());
    // A missing row or value reads "N" for every switch, SOMAR_TODO_ATENDIMENTO included.
    todoAtendimento = false;
    if (!p.IsEmpty()) {
      p.First();
      balcao = Sim(p, "SOMAR_VENDAS_BALCAO");
      oficina = Sim(p, "SOMAR_VENDAS_OFICINA");
      orcamentos = Sim(p, "SOMAR_VENDAS_ORCAMENTOS");
      // Looser than the other switches: any text other than "N" turns it on, not just "S".
      const QString todo = p.FieldByName(QStringLiteral("SOMAR_TODO_ATENDIMENTO")).AsString().trimmed();
      todoAtendimento = !todo.isEmpty() && todo != u"N";
    }
    sdsAux.Close();
  }
  // FOR_PARAMETRO is read for this one brand; for the others autoBusca stays false.
  if (apl.Marca() == u"FORD")
    autoBusca = UTabelaParametro::Le(sdsAux, QStringLiteral("FOR_PARAMETRO"), QStringLiteral("INTEGRA_AUTO_BUSCA"),
                                     apl.Empresa(), apl.Revenda())
                    .Texto()
                    .trimmed() == u"S";

  // This opens the WHERE clause. Joins therefore have to be placed before it, and all conditions
  // after it start with AND.
  const QString cliente =
      pGrupo != 0 ? QStringLiteral(" WHERE EXISTS ( Select CLIENTE from FAT_CLIENTE FCL  WHERE OA.CLIENTE_FATURAMENTO = "
                                   "FCL.CLIENTE AND FCL.GRUPO_CLIENTE = ") +
                        N(pGrupo) + u')'
                  : QStringLiteral(" WHERE OA.CLIENTE_FATURAMENTO = ") + N(pCliente);
  // Leaves the contact being checked out of the total unless the caller asks for it. With a
  // pcontato of 0 or less there is nothing to leave out.
  const QString contato = pcontato > 0 && !pConsideraContatoAtual ? QStringLiteral(" AND OA.CONTATO <> ") + N(pcontato)
                                                                  : QString();
  // A budget still counts on the last day of its validity. The text needs OFI_ORCAMENTO under the
  // alias OO, either joined or inside an EXISTS.
  const QString valido = QStringLiteral(" AND OO.DTA_VALIDADE >= ") +
                         ZynUtils::DataPSql(apl.BancoDados(), apl.DataProcessamento());
  // Assembles one sum from its pieces in the order SQL demands: select and joins, further joins,
  // the customer's WHERE, then the conditions. base must be free of an outer WHERE of its own.
  const auto parcial = [&](const QString &base, const QString &fixo, const QString &juncoes = {},
                           const QString &depois = {}) {
    return Soma(sdsAux, base + juncoes + cliente + fixo + kPositivos + depois + contato);
  };
  double total = 0;

  // autoBusca brings in the counter sales even when their own switch is off.
  if (balcao || autoBusca) {
    // LEFT JOINs, because most conditions below must still see attendances without such an order;
    // an inner join would drop them before the test on a null ORDER_ID could let them in.
    const QString juncoes =
        autoBusca ? QStringLiteral(" LEFT JOIN CAC_CONTATO CC ON CC.EMPRESA = OA.EMPRESA AND CC.REVENDA = OA.REVENDA AND "
                                   "CC.CONTATO = OA.CONTATO LEFT JOIN FOR_AUTO_BUSCA_PEDIDO FABP ON FABP.EMPRESA = "
                                   "CC.EMPRESA AND FABP.REVENDA = CC.REVENDA AND FABP.ORDER_ID = CC.ORDER_ID_AUTO_BUSCA")
                  : QString();
    // An attendance tied to an order counts only with one of the two payment codes, and one
    // without an order counts as before. The outer parentheses keep the OR from undoing the
    // customer and status conditions around it.
    const QString pedido =
        autoBusca ? QStringLiteral(" AND (((FABP.ORDER_ID > 0) AND (FABP.PAYMENT_CODE IN ('DEALERCREDIT', "
                                   "'DEALER_CREDIT')))\nOR (FABP.ORDER_ID IS NULL))")
                  : QString();
    // The two measures differ in scope as well: by payment forms the attendances of SITUACAO 0 and
    // 1 count, by parts only those of 0.
    if (!todoAtendimento)
      total += parcial(QStringLiteral("SELECT SUM(OFP.VALOR) FROM OFI_ATENDIMENTO OA INNER JOIN OFI_FORMA_PAGAMENTO OFP "
                                      "ON OFP.EMPRESA = OA.EMPRESA AND OFP.REVENDA = OA.REVENDA AND OFP.CONTATO = "
                                      "OA.CONTATO INNER JOIN FAT_CONDICAO_PAGAMENTO FCP ON FCP.EMPRESA = OFP.EMPRESA AND "
                                      "FCP.CONDICAO = OFP.CONDICAO"),
                       QStringLiteral(" AND FCP.BLOQUEIA_CREDITO = 'S' AND OA.ORIGEM = 'P' AND OA.SITUACAO IN (0, 1) "
                                      "AND OFP.ORIGEM = 'P'"),
                       juncoes, pedido);
    else
      total += parcial(QStringLiteral("SELECT SUM(PPB.VAL_TOTAL) FROM OFI_ATENDIMENTO OA INNER JOIN PEC_PECA_BALCAO PPB "
                                      "ON PPB.EMPRESA = OA.EMPRESA AND PPB.REVENDA = OA.REVENDA AND PPB.ATENDE_BALCAO = "
                                      "OA.CONTATO"),
                       QStringLiteral(" AND OA.ORIGEM = 'P' AND OA.SITUACAO IN (0)"), juncoes, pedido);
  }

  // The orders' side without budgets. Requests tied to a budget are left to the block below and
  // count only when its switch is on.
  if (oficina) {
    if (!todoAtendimento)
      total += parcial(FormasDaOrdem(false), kFixoFormasDaOrdem);
    else
      total += parcial(PecasEServicosDaOrdem(), FixoPecasEServicosDaOrdem(false));
  }

  if (orcamentos) {
    // Two sums under either measure: attendances with a valid budget and no order yet, then those
    // that have an order. The validity date is asked of the first group only.
    if (!todoAtendimento) {
      // The budget is tested with EXISTS and not joined: two valid budgets on one attendance would
      // otherwise double its payment forms.
      total += parcial(QStringLiteral("SELECT SUM(OFP.VALOR) FROM OFI_ATENDIMENTO OA INNER JOIN OFI_FORMA_PAGAMENTO OFP "
                                      "ON OFP.EMPRESA = OA.EMPRESA AND OFP.REVENDA = OA.REVENDA AND OFP.CONTATO = "
                                      "OA.CONTATO INNER JOIN FAT_CONDICAO_PAGAMENTO FCP ON FCP.EMPRESA = OFP.EMPRESA AND "
                                      "FCP.CONDICAO = OFP.CONDICAO"),
                       QStringLiteral(" AND FCP.BLOQUEIA_CREDITO = 'S' AND OFP.ORIGEM = 'P' AND OA.ORIGEM = 'O' AND "
                                      "EXISTS (SELECT 1 FROM OFI_ORCAMENTO OO WHERE OO.EMPRESA = OA.EMPRESA AND "
                                      "OO.REVENDA = OA.REVENDA AND OO.CONTATO = OA.CONTATO") +
                           valido + u')' + kSemOrdem);
      // oficina tells whether the workshop sum has run. If so, service types it already took are
      // skipped here, so an 'E' form of 500 reached by requests with and without a budget adds 500
      // once.
      total += parcial(FormasDaOrdem(true, oficina), kFixoFormasDaOrdem);
    } else {
      // The join on NRO_ORCAMENTO ties each request to its own budget, so an expired budget takes
      // out just its own requests and not those of another valid one on the same attendance.
      total += parcial(kPecasEServicos +
                           QStringLiteral("INNER JOIN OFI_ORCAMENTO OO ON OO.EMPRESA = OA.EMPRESA AND OO.REVENDA = "
                                          "OA.REVENDA AND OO.CONTATO = OA.CONTATO INNER JOIN OFI_SOLICITACAO OS ON "
                                          "OS.EMPRESA = OO.EMPRESA AND OS.REVENDA = OO.REVENDA AND OS.CONTATO = "
                                          "OO.CONTATO AND OS.NRO_ORCAMENTO = OO.NRO_ORCAMENTO") +
                           ValoresDasSolicitacoes(),
                       QStringLiteral(" AND OA.ORIGEM = 'O' AND OS.TIPO_SERVICO_OS IN ('E', 'R')") + kSemOrdem + valido);
      total += parcial(PecasEServicosDaOrdem(), FixoPecasEServicosDaOrdem(true));
    }
  }
  return total;
}

// --- client ---------------------------------------------------------------------------------

bool TdmGeral::ValorTitulosAbertoMensal(data::ClientDataSet *&pDatset, int pCliente, int pGrupo) {
  // Fetches the months from the server into a local dataset and hands the caller a copy that
  // outlives this call. Whatever pDatset pointed to before is replaced, not freed.
  data::ClientDataSet pacote;
  const bool resultado = Servidor().ValorTitulosAbertoMensal(pacote, pCliente, pGrupo);
  // titulosAbertos_ owns the datasets, so the caller must not delete the pointer it gets. Each
  // call adds one more, and earlier pointers stay valid: when the container grows it moves the
  // unique_ptrs, not the datasets behind them.
  titulosAbertos_.push_back(std::make_unique<data::ClientDataSet>());
  pDatset = titulosAbertos_.back().get();
  pDatset->CopyDataFrom(pacote);
  // Leaves the dataset open for reading even when the result is false and it has no rows.
  if (!pDatset->Active()) pDatset->Open();
  return resultado;
}


/*
 * Checks whether a customer's credit allows a sale and answers with a code, where 0 means no
 * restriction. VerificaCreditoClienteA goes through numbered steps over approvals, parameters,
 * credit block, balance, overdue titles and workshop activity; a later finding replaces an earlier
 * code, so the last one found is reported. The functions of the namespace write the SQL for it,
 * with a TFiltroCredito carrying the customer or group and the kinds of title that count. The
 * statements share the single dataset sdsAux, so values are copied out and a cursor closed before
 * the next statement is opened.
 */
#include "modules/functions/udmIntegracaoQuorDMSGeral.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>

#include "common/zynutils/QDUtils01.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Strings.h"

namespace udmIntegracaoQuorDMSGeral {

namespace {

QString N(int v) { return QString::number(v); }

// The six key columns of two title-like aliases.
QString MesmaChave(const QString &A, const QString &B) {
  // Leaving one of the columns out could pair a payment with several titles and add its value more
  // than once.
  return QStringLiteral("%1.EMPRESA = %2.EMPRESA and %1.REVENDA = %2.REVENDA and %1.TITULO = %2.TITULO and "
                        "%1.DUPLICATA = %2.DUPLICATA and %1.CLIENTE = %2.CLIENTE and %1.TIPO = %2.TIPO")
      .arg(A, B);
}

// Not a payment or return of a vehicle-sale title (matched on the six key columns).
QString ForaTitulosVendaVeiculo(const QString &Alias) {
  // Payments and returns are judged through their title, which is looked up here by key. One whose
  // title is not found is not excluded and still counts.
  return QStringLiteral(" and not exists (select 1 from FIN_TITULO FTV where ") +
         MesmaChave(QStringLiteral("FTV"), Alias) + QStringLiteral(" and ") + VendaVeiculo(QStringLiteral("FTV")) + u')';
}

// Stands in when no kind is switched on, since an empty IN () is not valid SQL. The filter then
// turns round: it takes the kinds that are not in this list.
const QString kListaVazia = QStringLiteral("NOT IN ('CR', 'CT', 'CH','AD','BC','CX','CP')");

QString ComoLista(QString Tipos) {
  if (runtime::Trim(Tipos).isEmpty()) return kListaVazia;
  // The caller ends each kind with a comma, so there is exactly one to drop: 'CT','CH', becomes IN
  // ( 'CT','CH').
  Tipos.chop(1);  // the last comma
  return QStringLiteral("IN ( ") + Tipos + u')';
}

// A missing row and a null column both read as empty text, so the comparisons with a code simply
// fail.
QString Texto(const QVariant &v) { return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString(); }

}  // namespace

// Expects one instalment per line, the days and the value parted by two bars, as in 30||500. Blank
// text gives no instalments, and without ComValor the value keeps the default of TParcela.
std::vector<TParcela> LeParcelas(const QString &pParcelas, bool ComValor) {
  std::vector<TParcela> parcelas;
  if (runtime::Trim(pParcelas).isEmpty()) return parcelas;
  // The two-character break comes first in the pattern; otherwise it would be split twice and
  // leave an empty line between instalments.
  QStringList linhas = pParcelas.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  // One empty line is dropped, at the end only. An empty line in the middle still goes to
  // StrToInt.
  if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();  // a closing line break
  for (const QString &linha : linhas) {
    // For 30||500 the bars are at position 2, so the days are the two characters before them and
    // the value starts at position 4. A line without bars is read whole as days.
    const qsizetype sep = linha.indexOf(QStringLiteral("||"));
    TParcela p;
    p.Dias = runtime::StrToInt(sep < 0 ? linha : linha.left(sep));
    if (ComValor) p.Valor = runtime::StrToFloat(sep < 0 ? QString() : linha.mid(sep + 2));
    parcelas.push_back(p);
  }
  return parcelas;
}

// A group above 0 takes precedence over the customer, so that a limit held by the group is
// compared with the titles of all its members. The alias lets the same condition serve titles,
// payments and returns.
QString TFiltroCredito::CondicaoCliente(const QString &Alias) const {
  if (Grupo > 0)
    return Alias + QStringLiteral(".CLIENTE in (select FCG.CLIENTE from FAT_CLIENTE FCG where FCG.GRUPO_CLIENTE = ") +
           N(Grupo) + u')';
  return Alias + QStringLiteral(".CLIENTE = ") + N(Cliente);
}

// The lists differ in cards only: Lista1 may hold 'CT', Lista2 never does. With just Cartao on,
// Lista1 is IN ( 'CT') while Lista2 falls back to the NOT IN list. Lista2 serves the cheque
// returns and the overdue checks, Lista1 the other sums.
void MontaListasTipos(TFiltroCredito &Filtro, bool Cartao, bool Cheque, bool ContaReceber) {
  QString l1, l2;
  if (Cartao) l1 += QStringLiteral("'CT',");
  if (Cheque) {
    l1 += QStringLiteral("'CH',");
    l2 += QStringLiteral("'CH',");
  }
  if (ContaReceber) {
    l1 += QStringLiteral("'CR',");
    l2 += QStringLiteral("'CR',");
  }
  Filtro.Lista1 = ComoLista(l1);
  Filtro.Lista2 = ComoLista(l2);
}

// Follows the title's operation to its movement and on to the contact, whose ORIGEM must be 'V'.
// As an exists test it adds no rows, so several movements of one operation do not multiply the
// title in a sum.
QString VendaVeiculo(const QString &Alias) {
  return QStringLiteral("exists (select 1 from FAT_MOVIMENTO_CAPA FMC inner join CAC_CONTATO CCO on "
                        "CCO.EMPRESA = FMC.EMPRESA and CCO.REVENDA = FMC.REVENDA and CCO.CONTATO = FMC.CONTATO "
                        "where FMC.EMPRESA = %1.EMPRESA and FMC.REVENDA = %1.REVENDA and FMC.OPERACAO = %1.OPERACAO "
                        "and CCO.ORIGEM = 'V')")
      .arg(Alias);
}

// Relies on VendaVeiculo starting with exists, so that the word in front makes it a single not
// exists condition.
QString SemVendaVeiculo(const QString &Alias) { return QStringLiteral("not ") + VendaVeiculo(Alias); }

// Writes the statement for one part of the balance, leaving out vehicle sales in each case. Inicio
// and Fim matter only when Mensal is set. A sum over no rows is null in SQL, which the caller has
// to read as 0.
QString SQLSomaCredito(TSomaCredito Soma, const TFiltroCredito &Filtro, const QString &BancoDados, bool Mensal,
                       TDateTime Inicio, TDateTime Fim) {
  // The month is that of the title's due date, not of the payment. That is why the monthly
  // payments and returns join FIN_TITULO as FTI: a payment made in May on a title due in June
  // belongs to June.
  const QString mes = Mensal ? QStringLiteral(" and FTI.DTA_VENCIMENTO between ") +
                                   ZynUtils::DataPSql(BancoDados, Inicio) + QStringLiteral(" and ") +
                                   ZynUtils::DataPSql(BancoDados, Fim)
                             : QString();
  const QString veiculo = QStringLiteral(" and ") + SemVendaVeiculo(QStringLiteral("FTI"));
  switch (Soma) {
    case TSomaCredito::Titulos:
      return QStringLiteral("select SUM(FTI.VAL_TITULO) from FIN_TITULO FTI where ") +
             Filtro.CondicaoCliente(QStringLiteral("FTI")) + mes + QStringLiteral(" and FTI.STATUS <> 'CA' and FTI.TIPO ") +
             Filtro.Lista1 + veiculo;
    case TSomaCredito::Pagamentos:
      // A month counts the check and receivable payments of the titles due in it whose kind the
      // limit counts, so that payments offset only titles the month's sum holds.
      if (Mensal)
        return QStringLiteral("select SUM(FTP.VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO FTP inner join FIN_TITULO FTI "
                              "on ") +
               MesmaChave(QStringLiteral("FTI"), QStringLiteral("FTP")) + QStringLiteral(" where ") +
               Filtro.CondicaoCliente(QStringLiteral("FTP")) + QStringLiteral(" and FTP.TIPO IN ( 'CH','CR')") + mes +
               QStringLiteral(" and FTI.TIPO ") + Filtro.Lista1 + veiculo;
      // Over all months there is no join to the title, so the kind tested is the payment's own and
      // vehicle sales are ruled out by looking the title up.
      return QStringLiteral("select SUM(FTP.VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO FTP where ") +
             Filtro.CondicaoCliente(QStringLiteral("FTP")) + QStringLiteral(" and FTP.TIPO ") + Filtro.Lista1 +
             ForaTitulosVendaVeiculo(QStringLiteral("FTP"));
    case TSomaCredito::Devolucoes:
    case TSomaCredito::DevolucoesCheque: {
      // Both sorts of return share one statement shape and differ in table, alias and kind list.
      // VerificaCreditoClienteA subtracts the plain ones from the debt and adds the cheque ones to
      // it, so the two must not be swapped.
      const bool cheque = Soma == TSomaCredito::DevolucoesCheque;
      const QString a = cheque ? QStringLiteral("FDC") : QStringLiteral("FDE");
      const QString inicio = QStringLiteral("select SUM(%1.VAL_DEVOLUCAO) from %2 %1")
                                 .arg(a, cheque ? QStringLiteral("FIN_DEVOLUCAO_CHEQUE") : QStringLiteral("FIN_DEVOLUCAO"));
      const QString tipo = QStringLiteral(" and %1.TIPO ").arg(a) + (cheque ? Filtro.Lista2 : Filtro.Lista1);
      if (Mensal)
        return inicio + QStringLiteral(" inner join FIN_TITULO FTI on ") + MesmaChave(QStringLiteral("FTI"), a) +
               QStringLiteral(" where ") + Filtro.CondicaoCliente(a) + mes + tipo + veiculo;
      return inicio + QStringLiteral(" where ") + Filtro.CondicaoCliente(a) + tipo + ForaTitulosVendaVeiculo(a);
    }
  }
  return {};
}

}  // namespace udmIntegracaoQuorDMSGeral

using namespace udmIntegracaoQuorDMSGeral;
using udmGeral::Abre;
using udmGeral::PrimeiroValor;

TdmIntegracaoQuorDMSGeral::TdmIntegracaoQuorDMSGeral(QObject *Owner)
    : TModuloServidor(Owner), sdsAux(CriaSQLDataSet(QStringLiteral("sdsAux"))),
      dspAux(CriaProvider(QStringLiteral("dspAux"), sdsAux)) {}

TdmIntegracaoQuorDMSGeral::~TdmIntegracaoQuorDMSGeral() = default;

// Codes by origin: 1 and 2 come from the credit situation, 3 from the limit, 4 and 8 from
// receivables, 9 from a workshop customer's inactivity, 10 to 13 from the block. For example,
// block "3" first gives 11, a payment on term in situation "0" makes it 1, and a balance over the
// limit makes it 3.
int TdmIntegracaoQuorDMSGeral::VerificaCreditoClienteA(data::Connection &Conexao, int Empresa, int Revenda,
                                                       int Contato, int Contador, int Nro_OS, int Cliente, int Status,
                                                       const QString &Tipo_Servico_OS,
                                                       const QString &DataProcessamento, const QString &BancoDados,
                                                       const QString &pParcelas) {
  // Bound again on each call, because the next one may bring another connection, database kind or
  // dealership.
  sPbBanco = BancoDados;
  iPbRevenda = Revenda;
  sdsAux.SQLConnection = &Conexao;
  dspAux.SetConnection(&Conexao);
  sdsAux.BeforeOpen = [this](TSQLDataSet &d) { sdsPadraoBeforeOpen(d); };
  // Covers the early return and exceptions. The explicit closes further down are still needed,
  // since the same dataset takes the next statement.
  const auto fecha = qScopeGuard([this] { sdsAux.Close(); });

  // The time of day is kept for comparing with due dates and counting days, while instalments are
  // counted from the bare date.
  const TDateTime dataHora = runtime::StrToDateTime(DataProcessamento);
  const TDateTime data = runtime::DateOf(dataHora);
  const QString ER = N(Empresa) + QStringLiteral(" and %1REVENDA = ") + N(Revenda);
  // ER still holds a %1 in front of REVENDA, filled here with the alias, which must bring its own
  // dot: O. gives O.EMPRESA and O.REVENDA, and an empty alias gives the bare columns.
  const auto er = [&ER](const QString &Alias) { return Alias + QStringLiteral("EMPRESA = ") + ER.arg(Alias); };
  // A sum over no rows is null and has to count as 0 for the balance to be worked out.
  const auto soma = [this](const QString &sql) {
    const QVariant v = PrimeiroValor(sdsAux, sql);
    return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
  };
  int resultado = 0;

  // 1. The attendance's department: "O" the workshop.
  const QString departamento = Texto(PrimeiroValor(
      sdsAux, QStringLiteral("select D.IDENTIFICACAO from GER_DEPARTAMENTO D inner join OFI_ATENDIMENTO O on "
                             "D.EMPRESA = O.EMPRESA and D.REVENDA = O.REVENDA and D.DEPARTAMENTO = O.DEPARTAMENTO "
                             "where ") +
                  er(QStringLiteral("O.")) + QStringLiteral(" and O.CONTATO = ") + N(Contato)));

  // 2. An approved latest approval lets the sale through.
  if (Status == 3) {
    // An order number of 1 or more decides whose approval is read: the contact is then taken from
    // the order, and the Contato argument is not used here.
    const QString contato = Nro_OS < 1 ? N(Contato)
                                       : QStringLiteral("(select OOS.CONTATO from OFI_ORDEM_SERVICO OOS where ") +
                                             er(QStringLiteral("OOS.")) + QStringLiteral(" and OOS.NRO_OS = ") +
                                             N(Nro_OS) + u')';
    const QString aprovado = Texto(PrimeiroValor(
        sdsAux, QStringLiteral("select GA.APROVADO from GER_APROVACAO GA where ") + er(QStringLiteral("GA.")) +
                    QStringLiteral(" and GA.CONTATO = ") + contato +
                    QStringLiteral(" and GA.APROVACAO = (select max(GA2.APROVACAO) from GER_APROVACAO GA2 where "
                                   "GA2.EMPRESA = GA.EMPRESA and GA2.REVENDA = GA.REVENDA and GA2.CONTATO = "
                                   "GA.CONTATO)")));
    // Leaves before the credit block, the limit, the overdue titles and the workshop rule are
    // looked at. Any other answer, or no approval at all, goes on to the full check.
    if (aprovado == u"S") return 0;
  }

  // 3. Financial parameters: the group, the monthly limit and the kind lists.
  TFiltroCredito filtro;
  filtro.Cliente = Cliente;
  bool mensal = false, haParametro = false;
  bool bloqueioBalcao = false, bloqueioOficina = false, temDiasBloqueio = false;
  int diasBloqueio = 0;
  {
    data::ClientDataSet &p = Abre(
        sdsAux, QStringLiteral("select UTILIZAR_LIMITE_GRUPO, LIMITE_CREDITO_MENSAL, CONS_LIMITECRED_CARTAO, "
                               "CONS_LIMITECRED_CHEQUE, CONS_LIMITECRED_CTARECEBER, DIAS_BLOQUEIO_CREDITO, "
                               "DIAS_BLOQUEIO_CREDITO_BALCAO, DIAS_BLOQUEIO_CREDITO_OFICINA from FIN_PARAMETRO where ") +
                    er(QString()));
    haParametro = !p.IsEmpty();
    const auto sim = [&p](const char *c) { return p.FieldByName(QLatin1String(c)).AsString().trimmed() == u"S"; };
    bool grupo = false;
    if (haParametro) {
      p.First();
      grupo = sim("UTILIZAR_LIMITE_GRUPO");
      mensal = sim("LIMITE_CREDITO_MENSAL");
      MontaListasTipos(filtro, sim("CONS_LIMITECRED_CARTAO"), sim("CONS_LIMITECRED_CHEQUE"),
                       sim("CONS_LIMITECRED_CTARECEBER"));
      const data::Field &dias = p.FieldByName(QStringLiteral("DIAS_BLOQUEIO_CREDITO"));
      // Null and 0 are not the same here: null switches the rule by days off, while 0 lets any
      // overdue title reach the threshold.
      temDiasBloqueio = !dias.IsNull();
      diasBloqueio = temDiasBloqueio ? dias.AsInteger() : 0;
      bloqueioBalcao = sim("DIAS_BLOQUEIO_CREDITO_BALCAO");
      bloqueioOficina = sim("DIAS_BLOQUEIO_CREDITO_OFICINA");
    } else {
      // The lists are needed even without a parameter row, because the statements paste them
      // straight after TIPO and would be incomplete without them.
      MontaListasTipos(filtro, false, false, false);
    }
    // The group flag has been copied out by now, so the cursor can be closed before the same
    // dataset looks the group up.
    sdsAux.Close();
    // A customer without a group reads as 0, and a negative number is raised to 0, so the check
    // falls back to the customer alone.
    if (grupo)
      filtro.Grupo = std::max(
          0, PrimeiroValor(sdsAux, QStringLiteral("select GRUPO_CLIENTE from FAT_CLIENTE where CLIENTE = ") + N(Cliente))
                 .toInt());
  }

  // 4. Credit data of the group or of the customer.
  QString situacao, bloqueio;
  double limite = 0;
  {
    // With a group, the situation, the block and the limit all come from the group's row, and the
    // customer's own are not consulted.
    data::ClientDataSet &c = Abre(
        sdsAux, filtro.Grupo > 0 ? QStringLiteral("select SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO from "
                                                  "FAT_GRUPO_CLIENTE where GRUPO_CLIENTE = ") +
                                       N(filtro.Grupo)
                                 : QStringLiteral("select SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO from "
                                                  "FAT_CLIENTE where CLIENTE = ") +
                                       N(Cliente));
    // Without a row the block stays empty, which skips steps 5 and 6 altogether.
    if (!c.IsEmpty()) {
      c.First();
      situacao = c.FieldByName(QStringLiteral("SITUACAO_CREDITO")).AsString().trimmed();
      bloqueio = c.FieldByName(QStringLiteral("BLOQUEIO_CREDITO")).AsString().trimmed();
      limite = c.FieldByName(QStringLiteral("LIMITE_CREDITO")).AsFloat();
    }
    sdsAux.Close();
  }

  // 5. A credit block other than "0".
  if (!bloqueio.isEmpty() && bloqueio != u"0") {
    // Only the first character counts: "2" to "5" give 10 to 13. Block "1" sets no code of its own
    // and leaves the result to the checks below.
    switch (bloqueio.at(0).unicode()) {
      case '2': resultado = 10; break;
      case '3': resultado = 11; break;
      case '4': resultado = 12; break;
      case '5': resultado = 13; break;
      default: break;
    }
    // Both payment tables are queried under the alias F, so this join and filter serve the two.
    // Only conditions of type P, F or N count as a payment on term.
    const QString aPrazo = QStringLiteral(" inner join FAT_CONDICAO_PAGAMENTO FCP on FCP.EMPRESA = F.EMPRESA and "
                                          "FCP.CONDICAO = F.CONDICAO where ") +
                           er(QStringLiteral("F.")) + QStringLiteral(" and FCP.TIPO_PAGTO in ('P', 'F', 'N')");
    // The order's payments are queried only when the contact's payments hold none on term.
    const bool prazo =
        PrimeiroValor(sdsAux, QStringLiteral("select count(*) from OFI_FORMA_PAGAMENTO F") + aPrazo +
                                  QStringLiteral(" and F.CONTATO = ") + N(Contato) + QStringLiteral(" and F.CONTADOR = ") +
                                  N(Contador))
                .toInt() > 0 ||
        PrimeiroValor(sdsAux, QStringLiteral("select count(*) from OFI_FORMA_PAGAMENTO_OS F") + aPrazo +
                                  QStringLiteral(" and F.NRO_OS = ") + N(Nro_OS) +
                                  QStringLiteral(" and F.TIPO_SERVICO_OS = ") + runtime::QuotedStr(Tipo_Servico_OS))
                .toInt() > 0;
    // These replace a code set by the block itself: block "3" with situation "1" goes from 11 to
    // 2. Block "1" with situation "1" sets nothing here and depends on the limit and the
    // receivables.
    if (prazo && situacao == u"0") resultado = 1;
    if (prazo && situacao == u"1" && bloqueio != u"1") resultado = 2;

    if (prazo) {
      // The monthly limit needs the instalments to know which months to test. Without them the
      // overall balance is used, even when the parameter asks for the monthly one.
      if (mensal && !runtime::Trim(pParcelas).isEmpty()) {
        for (const TParcela &parcela : LeParcelas(pParcelas, true)) {
          // The due day picks the month: 30 days from the processing date usually falls in the
          // next month, and that whole month is summed.
          const TDateTime dia = runtime::IncDay(data, parcela.Dias);
          const TDateTime ini = ZynUtils::PrimeiroDiaTdt(dia), fim = ZynUtils::UltimoDiaTdt(dia);
          const double T = soma(SQLSomaCredito(TSomaCredito::Titulos, filtro, BancoDados, true, ini, fim));
          const double P = soma(SQLSomaCredito(TSomaCredito::Pagamentos, filtro, BancoDados, true, ini, fim));
          const double D = soma(SQLSomaCredito(TSomaCredito::Devolucoes, filtro, BancoDados, true, ini, fim));
          const double C = soma(SQLSomaCredito(TSomaCredito::DevolucoesCheque, filtro, BancoDados, true, ini, fim));
          // Payments and returns lower the debt and cheque returns raise it again: titles 10000,
          // payments 6000, returns 500 and cheque returns 800 leave 4300. The first month above
          // the limit settles the code, so the others are not queried.
          if (T - (P + D) + C > limite) {
            resultado = 3;
            break;
          }
        }
      } else {
        const QVariant os = PrimeiroValor(
            sdsAux, QStringLiteral("select SUM(VALOR) from OFI_FORMA_PAGAMENTO_OS where ") + er(QString()) +
                        QStringLiteral(" and NRO_OS = ") + N(Nro_OS) + QStringLiteral(" and TIPO_SERVICO_OS = ") +
                        runtime::QuotedStr(Tipo_Servico_OS) + QStringLiteral(" and ORIGEM = 'G'"));
        // The contact's payment forms are used only when the order has no sum at all. An order sum
        // of 0 is not null and is kept.
        const double V = os.isValid() && !os.isNull()
                             ? os.toDouble()
                             : soma(QStringLiteral("select SUM(VALOR) from OFI_FORMA_PAGAMENTO where ") + er(QString()) +
                                    QStringLiteral(" and CONTATO = ") + N(Contato) +
                                    QStringLiteral(" and CONTADOR = ") + N(Contador) +
                                    QStringLiteral(" and ORIGEM = 'P'"));
        const double T = soma(SQLSomaCredito(TSomaCredito::Titulos, filtro, BancoDados, false));
        const double P = soma(SQLSomaCredito(TSomaCredito::Pagamentos, filtro, BancoDados, false));
        const double D = soma(SQLSomaCredito(TSomaCredito::Devolucoes, filtro, BancoDados, false));
        const double C = soma(SQLSomaCredito(TSomaCredito::DevolucoesCheque, filtro, BancoDados, false));
        // The value of the sale at hand is added to the open balance: 4300 open plus 700 makes
        // 5000, which a limit of 5000 still allows, as only a larger amount is refused.
        if (T - (P + D) + C + V > limite) resultado = 3;
      }
    }

    // 6. Overdue receivables.
    if (Status == 1 || Status == 4 || ((Status == 2 || Status == 3) && prazo)) {
      const bool oficina = departamento == u"O";
      // The rule by days needs a parameter row, a number of days and the switch for the
      // department. Any department other than O goes by the BALCAO switch, and so does an
      // attendance that was not found.
      const bool comDias = haParametro && temDiasBloqueio && (oficina ? bloqueioOficina : bloqueioBalcao);
      data::ClientDataSet &v = Abre(
          sdsAux, QStringLiteral("select FTI.DTA_VENCIMENTO from FIN_TITULO FTI where ") +
                      filtro.CondicaoCliente(QStringLiteral("FTI")) +
                      QStringLiteral(" and FTI.STATUS in ('EM', 'PP', 'CD') and FTI.TIPO ") + filtro.Lista2 +
                      QStringLiteral(" and FTI.DTA_VENCIMENTO < ") + ZynUtils::DataPSql(BancoDados, dataHora));
      if (!v.IsEmpty() && comDias) {
        // The title overdue the longest decides: with titles 3, 12 and 40 days late and a
        // threshold of 30, the 40 gives code 4. Reaching the threshold is enough, so exactly 30
        // days blocks too.
        qint64 maior = 0;
        for (v.First(); !v.Eof(); v.Next())
          maior = std::max(maior, runtime::DaysBetween(dataHora, v.Fields(0).AsDateTime()));
        if (maior >= diasBloqueio) resultado = 4;
      }
      sdsAux.Close();
      // A receivable in status 'CD' restricts the customer whatever its due date or the rule by
      // days. Code 4 is kept when already set; a code from the limit, the situation or the block
      // is replaced by 8.
      if (resultado != 4 &&
          PrimeiroValor(sdsAux, QStringLiteral("select count(*) from FIN_TITULO FTI where ") +
                                    filtro.CondicaoCliente(QStringLiteral("FTI")) +
                                    QStringLiteral(" and FTI.STATUS = 'CD' and FTI.TIPO ") + filtro.Lista2)
                  .toInt() > 0)
        resultado = 8;
    }
  }

  // 7. Workshop customers without movement.
  {
    // Stands outside the block check, so it also applies to customers without a credit block and
    // whatever the status.
    data::ClientDataSet &o = Abre(sdsAux, QStringLiteral("select BLOQUEAR_CLIENTE_SEM_CREDITO, BLOQUEAR_SEM_ORCAMENTO, "
                                                         "BLOQUEAR_PF_SEM_PASSAGEM, BLOQUEAR_PJ_SEM_PASSAGEM from "
                                                         "OFI_PARAMETRO where ") +
                                              er(QString()));
    bool bloqueia = false;
    int diasPF = 0, diasPJ = 0;
    if (!o.IsEmpty()) {
      o.First();
      // Either switch turns the rule on. The values are copied because the cursor is closed before
      // the customer is read.
      bloqueia = o.Fields(0).AsString().trimmed() == u"S" || o.Fields(1).AsString().trimmed() == u"S";
      diasPF = o.Fields(2).AsInteger();
      diasPJ = o.Fields(3).AsInteger();
    }
    sdsAux.Close();
    if (bloqueia && departamento == u"O") {
      data::ClientDataSet &c = Abre(
          sdsAux, QStringLiteral("select DTA_ULTIMO_MOVIMENTO, FISJUR from FAT_CLIENTE where CLIENTE = ") + N(Cliente));
      if (!c.IsEmpty()) {
        c.First();
        // No movement at all reads as the platform's day zero: a very long time ago.
        const data::Field &ultimo = c.Fields(0);
        const qint64 dias = runtime::DaysBetween(dataHora, ultimo.IsNull() ? 0.0 : ultimo.AsDateTime());
        const QString fisjur = c.Fields(1).AsString().trimmed();
        // Persons (F) and companies (J) have separate allowances, and 0 turns the rule off for
        // that kind. With an allowance of 180, 180 days without movement still pass and 181 give
        // code 9, which replaces any code found before.
        if ((fisjur == u"F" && diasPF > 0 && dias > diasPF) || (fisjur == u"J" && diasPJ > 0 && dias > diasPJ))
          resultado = 9;
      }
      sdsAux.Close();
    }
  }
  return resultado;
}

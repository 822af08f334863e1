/*
 * Decides whether a customer's sale or service order may go through on credit and answers with a
 * numeric code, 0 when no rule objects. VerificaCreditoClienteA points the module's dataset at the
 * caller's connection, then runs the steps of a TVerificacaoCredito, which pass their findings on
 * through its fields and may overwrite an earlier code. The free functions before it build the SQL
 * text for the sums, with TFiltroCredito carrying the customer or group and the lists of title
 * kinds. Every query goes through the one sdsAux, so steps that read rows copy what they need and
 * close it before going on.
 */
#include "modules/general/udmIntegracaoQuorDMSGeral.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

#include "common/zynutils/QDUtils01.h"
#include "core/conexao/TabelaParametro.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Strings.h"

namespace udmIntegracaoQuorDMSGeral {

namespace {

QString N(int v) { return QString::number(v); }

// The six key columns of two title-like aliases.
QString MesmaChave(const QString &A, const QString &B) {
  // Example: A = FTI and B = FTP give "FTI.EMPRESA = FTP.EMPRESA and ...". TIPO is part of the
  // key, so matched rows also share their kind.
  return QStringLiteral("%1.EMPRESA = %2.EMPRESA and %1.REVENDA = %2.REVENDA and %1.TITULO = %2.TITULO and "
                        "%1.DUPLICATA = %2.DUPLICATA and %1.CLIENTE = %2.CLIENTE and %1.TIPO = %2.TIPO")
      .arg(A, B);
}

// Not a payment or return of a vehicle-sale title (matched on the six key columns).
QString ForaTitulosVendaVeiculo(const QString &Alias) {
  // The text opens with " and ", so it must follow an existing condition. The outer alias must not
  // itself be FTV, or the inner table would hide it and the key would compare with itself. A row
  // that has no title at all passes too.
  return QStringLiteral(" and not exists (select 1 from FIN_TITULO FTV where ") +
         MesmaChave(QStringLiteral("FTV"), Alias) + QStringLiteral(" and ") + VendaVeiculo(QStringLiteral("FTV")) + u')';
}

// Stands in when no kind is switched on: the condition stays valid SQL and lets through only kinds
// outside these seven, where an empty "IN ( )" would not parse.
const QString kListaVazia = QStringLiteral("NOT IN ('CR', 'CT', 'CH','AD','BC','CX','CP')");

// Expects each kind to end in a comma. "'CT','CH'," becomes "IN ( 'CT','CH')"; without the final
// comma the chop would eat the closing quote.
QString ComoLista(QString Tipos) {
  if (runtime::Trim(Tipos).isEmpty()) return kListaVazia;
  Tipos.chop(1);  // the last comma
  return QStringLiteral("IN ( ") + Tipos + u')';
}

// Invalid and null values become an empty text, so later comparisons with "S" or "O" simply fail.
QString Texto(const QVariant &v) { return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString(); }

}  // namespace

// Reads one instalment per line, the days and the value parted by "||": "30||500" gives Dias 30
// and Valor 500. Without the separator the whole line is the days and the value is converted from
// an empty text. With ComValor false, Valor keeps the default of TParcela.
std::vector<TParcela> LeParcelas(const QString &pParcelas, bool ComValor) {
  std::vector<TParcela> parcelas;
  if (runtime::Trim(pParcelas).isEmpty()) return parcelas;
  // "\r\n" must come first among the alternatives, or each such break would split twice and leave
  // an empty line between two instalments.
  QStringList linhas = pParcelas.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  // Only one empty line is dropped, and only at the end; a blank line elsewhere still goes to
  // StrToInt as an instalment.
  if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();  // a closing line break
  for (const QString &linha : linhas) {
    const qsizetype sep = linha.indexOf(QStringLiteral("||"));
    TParcela p;
    p.Dias = runtime::StrToInt(sep < 0 ? linha : linha.left(sep));
    if (ComValor) p.Valor = runtime::StrToFloat(sep < 0 ? QString() : linha.mid(sep + 2));
    parcelas.push_back(p);
  }
  return parcelas;
}

// Rounding to millionths keeps floating-point residue from counting as excess: 0.1 + 0.2 against
// 0.3 rounds to 0 and is not above, while one cent over gives 10000 and is. Exposure equal to the
// limit passes.
bool AcimaDoLimite(double Exposicao, double Limite) { return std::round((Exposicao - Limite) * 1e6) > 0; }

// A positive Grupo takes precedence and widens the condition to all customers of that group;
// Cliente is then ignored. The alias comes without its dot, unlike in Er.
QString TFiltroCredito::CondicaoCliente(const QString &Alias) const {
  if (Grupo > 0)
    return Alias + QStringLiteral(".CLIENTE in (select FCG.CLIENTE from FAT_CLIENTE FCG where FCG.GRUPO_CLIENTE = ") +
           N(Grupo) + u')';
  return Alias + QStringLiteral(".CLIENTE = ") + N(Cliente);
}

// Lista1 serves titles, payments and returns; Lista2 serves check returns and overdue titles and
// never takes in 'CT'. With card and check on, Lista1 is "IN ( 'CT','CH')" and Lista2 "IN (
// 'CH')". With only card on, Lista2 falls back to kListaVazia.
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

// The alias must have an OPERACAO column, since the movement is found through it. Payments and
// returns are therefore tested through their title rather than directly.
QString VendaVeiculo(const QString &Alias) {
  return QStringLiteral("exists (select 1 from FAT_MOVIMENTO_CAPA FMC inner join CAC_CONTATO CCO on "
                        "CCO.EMPRESA = FMC.EMPRESA and CCO.REVENDA = FMC.REVENDA and CCO.CONTATO = FMC.CONTATO "
                        "where FMC.EMPRESA = %1.EMPRESA and FMC.REVENDA = %1.REVENDA and FMC.OPERACAO = %1.OPERACAO "
                        "and CCO.ORIGEM = 'V')")
      .arg(Alias);
}

// Titles with no matching movement, or with a null OPERACAO, count as not being vehicle sales and
// stay in the sums.
QString SemVendaVeiculo(const QString &Alias) { return QStringLiteral("not ") + VendaVeiculo(Alias); }

// For a month ending on 31 January the upper bound is "< 1 February", so a title due on the 31st
// at 15:00 is still counted. The floor drops any time of day in Fim before the day is added. The
// text opens with " and ".
QString VencimentoNosDias(const QString &Coluna, const QString &BancoDados, TDateTime Inicio, TDateTime Fim) {
  // Not "between" the two dates: the column holds a time of day, and the last date is its 00:00.
  return QStringLiteral(" and ") + Coluna + QStringLiteral(" >= ") + ZynUtils::DataPSql(BancoDados, Inicio) +
         QStringLiteral(" and ") + Coluna + QStringLiteral(" < ") +
         ZynUtils::DataPSql(BancoDados, runtime::IncDay(std::floor(Fim), 1));
}

// Builds one of the four sums behind the credit exposure, over everything or, with Mensal, over
// titles due from Inicio to Fim. The dates are read only when Mensal is true. Each form leaves out
// vehicle-sale titles.
QString SQLSomaCredito(TSomaCredito Soma, const TFiltroCredito &Filtro, const QString &BancoDados, bool Mensal,
                       TDateTime Inicio, TDateTime Fim) {
  // This fragment and the next name the alias FTI, so a query that uses them must have FIN_TITULO
  // under that alias. That is why the monthly payments and returns join it.
  const QString mes =
      Mensal ? VencimentoNosDias(QStringLiteral("FTI.DTA_VENCIMENTO"), BancoDados, Inicio, Fim) : QString();
  const QString veiculo = QStringLiteral(" and ") + SemVendaVeiculo(QStringLiteral("FTI"));
  switch (Soma) {
    // Titles enter at full value even when partly paid, because payments are subtracted as a
    // separate sum. A null STATUS fails the "<>" test and drops out.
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
      // Without a month there is no join to the title: the payment's own kind is tested, and
      // vehicle sales are shut out by a lookup on the key.
      return QStringLiteral("select SUM(FTP.VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO FTP where ") +
             Filtro.CondicaoCliente(QStringLiteral("FTP")) + QStringLiteral(" and FTP.TIPO ") + Filtro.Lista1 +
             ForaTitulosVendaVeiculo(QStringLiteral("FTP"));
    case TSomaCredito::Devolucoes:
    case TSomaCredito::DevolucoesCheque: {
      // Both kinds of return share one query shape; only the table, its alias and the kind list
      // differ.
      const bool cheque = Soma == TSomaCredito::DevolucoesCheque;
      const QString a = cheque ? QStringLiteral("FDC") : QStringLiteral("FDE");
      // %1 is both the column prefix and the table alias: "select SUM(FDC.VAL_DEVOLUCAO) from
      // FIN_DEVOLUCAO_CHEQUE FDC".
      const QString inicio = QStringLiteral("select SUM(%1.VAL_DEVOLUCAO) from %2 %1")
                                 .arg(a, cheque ? QStringLiteral("FIN_DEVOLUCAO_CHEQUE") : QStringLiteral("FIN_DEVOLUCAO"));
      const QString tipo = QStringLiteral(" and %1.TIPO ").arg(a) + (cheque ? Filtro.Lista2 : Filtro.Lista1);
      // The due date lives on the title, hence the join. It drops returns that have no title,
      // which the form without a month keeps.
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
using UConsultaValor::PrimeiroValor;

// dspAux is created from sdsAux, so sdsAux must stay declared before it in the class: members are
// initialised in declaration order.
TdmIntegracaoQuorDMSGeral::TdmIntegracaoQuorDMSGeral(QObject *Owner)
    : TModuloServidor(Owner), sdsAux(CriaSQLDataSet(QStringLiteral("sdsAux"))),
      dspAux(CriaProvider(QStringLiteral("dspAux"), sdsAux)) {}

TdmIntegracaoQuorDMSGeral::~TdmIntegracaoQuorDMSGeral() = default;

namespace {

// One credit check: the call, the customer's credit data and parameters, and the code so far.
// The rules run in the order of VerificaCreditoClienteA; each may replace the code.
struct TVerificacaoCredito {
  TVerificacaoCredito(TSQLDataSet &Ds, int E, int R, int Ct, int Cd, int Os, int Cl, const QString &TipoServico,
                      const QString &Banco, const QString &Parcelas, TDateTime Processamento)
      : sdsAux(Ds), Empresa(E), Revenda(R), Contato(Ct), Contador(Cd), Nro_OS(Os), Cliente(Cl),
        Tipo_Servico_OS(TipoServico), BancoDados(Banco), pParcelas(Parcelas), DataHora(Processamento),
        Data(runtime::DateOf(Processamento)) {}
  TSQLDataSet &sdsAux;
  const int Empresa, Revenda, Contato, Contador, Nro_OS, Cliente;
  // References, not copies: the caller's texts must outlive this object, so don't pass
  // temporaries.
  const QString &Tipo_Servico_OS, &BancoDados, &pParcelas;
  // DataHora keeps the time and serves the overdue and idle-day tests; Data is the day alone, from
  // which instalment due dates are counted.
  const TDateTime DataHora, Data;
  // Er completes this text with an alias that brings its own dot: for company 1 and branch 2, "O."
  // gives "O.EMPRESA = 1 and O.REVENDA = 2", and an empty alias gives bare column names. Empresa
  // and Revenda must stay declared above it, as it is built from them.
  const QString ER = N(Empresa) + QStringLiteral(" and %1REVENDA = ") + N(Revenda);
  // The last rule to write wins: a customer given 11 by the block code and then found over the
  // limit ends with 3.
  int Resultado = 0;
  QString Departamento;  // of the attendance: "O" the workshop
  TFiltroCredito Filtro;
  bool Mensal = false, HaParametro = false;
  // TemDiasBloqueio keeps a null day count apart from 0: null switches the day test off, while 0
  // makes any overdue title found block.
  bool BloqueioBalcao = false, BloqueioOficina = false, TemDiasBloqueio = false;
  int DiasBloqueio = 0;
  QString Situacao, Bloqueio;
  double Limite = 0;
  bool Prazo = false;  // the sale has a term payment condition

  QString Er(const QString &Alias) const { return Alias + QStringLiteral("EMPRESA = ") + ER.arg(Alias); }
  double Soma(const QString &sql) { return UConsultaValor::PrimeiroNumero(sdsAux, sql); }

  // 1. The attendance's department: "O" the workshop.
  void LeDepartamento() {
    // When no department is found the text stays empty, which later steps treat as not being the
    // workshop.
    Departamento = Texto(PrimeiroValor(
        sdsAux, QStringLiteral("select D.IDENTIFICACAO from GER_DEPARTAMENTO D inner join OFI_ATENDIMENTO O on "
                               "D.EMPRESA = O.EMPRESA and D.REVENDA = O.REVENDA and D.DEPARTAMENTO = O.DEPARTAMENTO "
                               "where ") +
                    Er(QStringLiteral("O.")) + QStringLiteral(" and O.CONTATO = ") + N(Contato)));
  }

  // 2. An approved latest approval lets the sale through.
  bool AprovacaoLibera() {
    // With a service order, the approval is looked up under the order's own contact instead of
    // Contato. The subquery is compared with "=", so it must yield at most one row.
    const QString contato = Nro_OS < 1 ? N(Contato)
                                       : QStringLiteral("(select OOS.CONTATO from OFI_ORDEM_SERVICO OOS where ") +
                                             Er(QStringLiteral("OOS.")) + QStringLiteral(" and OOS.NRO_OS = ") +
                                             N(Nro_OS) + u')';
    // Only the highest APROVACAO counts: if number 5 says "S" and number 6 says "N", the sale is
    // not approved. No approval at all also gives false.
    const QString aprovado = Texto(PrimeiroValor(
        sdsAux, QStringLiteral("select GA.APROVADO from GER_APROVACAO GA where ") + Er(QStringLiteral("GA.")) +
                    QStringLiteral(" and GA.CONTATO = ") + contato +
                    QStringLiteral(" and GA.APROVACAO = (select max(GA2.APROVACAO) from GER_APROVACAO GA2 where "
                                   "GA2.EMPRESA = GA.EMPRESA and GA2.REVENDA = GA.REVENDA and GA2.CONTATO = "
                                   "GA.CONTATO)")));
    return aprovado == u"S";
  }

  // 3. Financial parameters: the group, the monthly limit and the kind lists.
  void LeParametros() {
    // Must run before any step that builds a condition from Filtro.
    Filtro.Cliente = Cliente;
    data::ClientDataSet &p = UTabelaParametro::Abre(
        sdsAux, QStringLiteral("FIN_PARAMETRO"),
        QStringLiteral("UTILIZAR_LIMITE_GRUPO, LIMITE_CREDITO_MENSAL, CONS_LIMITECRED_CARTAO, CONS_LIMITECRED_CHEQUE, "
                       "CONS_LIMITECRED_CTARECEBER, DIAS_BLOQUEIO_CREDITO, DIAS_BLOQUEIO_CREDITO_BALCAO, "
                       "DIAS_BLOQUEIO_CREDITO_OFICINA"),
        Empresa, Revenda);
    HaParametro = !p.IsEmpty();
    // A flag is on only when its trimmed text is exactly "S"; blank and anything else read as off.
    const auto sim = [&p](const char *c) { return p.FieldByName(QLatin1String(c)).AsString().trimmed() == u"S"; };
    bool grupo = false;
    if (HaParametro) {
      p.First();
      grupo = sim("UTILIZAR_LIMITE_GRUPO");
      Mensal = sim("LIMITE_CREDITO_MENSAL");
      MontaListasTipos(Filtro, sim("CONS_LIMITECRED_CARTAO"), sim("CONS_LIMITECRED_CHEQUE"),
                       sim("CONS_LIMITECRED_CTARECEBER"));
      const data::Field &dias = p.FieldByName(QStringLiteral("DIAS_BLOQUEIO_CREDITO"));
      TemDiasBloqueio = !dias.IsNull();
      DiasBloqueio = TemDiasBloqueio ? dias.AsInteger() : 0;
      BloqueioBalcao = sim("DIAS_BLOQUEIO_CREDITO_BALCAO");
      BloqueioOficina = sim("DIAS_BLOQUEIO_CREDITO_OFICINA");
    } else {
      // Without a parameter row both lists still need a valid text, so they are built with every
      // kind off.
      MontaListasTipos(Filtro, false, false, false);
    }
    sdsAux.Close();
    // The group is fetched only if the parameter asks for it. A null, missing or negative group
    // becomes 0, which means the customer alone.
    if (grupo)
      Filtro.Grupo = std::max(
          0, PrimeiroValor(sdsAux, QStringLiteral("select GRUPO_CLIENTE from FAT_CLIENTE where CLIENTE = ") + N(Cliente))
                 .toInt());
  }

  // 4. Credit data of the group or of the customer.
  void LeDadosCredito() {
    // Both tables are asked for the same three columns, so the reading below serves either. A
    // group's limit is thus compared with the exposure of all its customers, as CondicaoCliente
    // selects them by the same Grupo.
    data::ClientDataSet &c = Abre(
        sdsAux, Filtro.Grupo > 0 ? QStringLiteral("select SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO from "
                                                  "FAT_GRUPO_CLIENTE where GRUPO_CLIENTE = ") +
                                       N(Filtro.Grupo)
                                 : QStringLiteral("select SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO from "
                                                  "FAT_CLIENTE where CLIENTE = ") +
                                       N(Cliente));
    // If there is no row, Bloqueio stays empty and the caller skips the block, limit and overdue
    // rules.
    if (!c.IsEmpty()) {
      c.First();
      Situacao = c.FieldByName(QStringLiteral("SITUACAO_CREDITO")).AsString().trimmed();
      Bloqueio = c.FieldByName(QStringLiteral("BLOQUEIO_CREDITO")).AsString().trimmed();
      Limite = c.FieldByName(QStringLiteral("LIMITE_CREDITO")).AsFloat();
    }
    sdsAux.Close();
  }

  // 5. A credit block other than "0": its code, then the term payment and the credit situation.
  void TestaBloqueio() {
    // at(0) needs a non-empty Bloqueio, which the caller checks first. "1" and unlisted codes set
    // no result here.
    switch (Bloqueio.at(0).unicode()) {
      case '2': Resultado = 10; break;
      case '3': Resultado = 11; break;
      case '4': Resultado = 12; break;
      case '5': Resultado = 13; break;
      default: break;
    }
    // Shared tail for both payment tables, each under the alias F; it already holds the "where",
    // so callers add only " and" conditions.
    const QString aPrazo = QStringLiteral(" inner join FAT_CONDICAO_PAGAMENTO FCP on FCP.EMPRESA = F.EMPRESA and "
                                          "FCP.CONDICAO = F.CONDICAO where ") +
                           Er(QStringLiteral("F.")) + QStringLiteral(" and FCP.TIPO_PAGTO in ('P', 'F', 'N')");
    // One term payment in either table is enough; the service-order table is queried only when the
    // first count is zero.
    Prazo =
        PrimeiroValor(sdsAux, QStringLiteral("select count(*) from OFI_FORMA_PAGAMENTO F") + aPrazo +
                                  QStringLiteral(" and F.CONTATO = ") + N(Contato) + QStringLiteral(" and F.CONTADOR = ") +
                                  N(Contador))
                .toInt() > 0 ||
        PrimeiroValor(sdsAux, QStringLiteral("select count(*) from OFI_FORMA_PAGAMENTO_OS F") + aPrazo +
                                  QStringLiteral(" and F.NRO_OS = ") + N(Nro_OS) +
                                  QStringLiteral(" and F.TIPO_SERVICO_OS = ") + runtime::QuotedStr(Tipo_Servico_OS))
                .toInt() > 0;
    // These overwrite the block's code: with block "3", a term payment and situation "0", 11
    // becomes 1. Block "1" with situation "1" is left as it was.
    if (Prazo && Situacao == u"0") Resultado = 1;
    if (Prazo && Situacao == u"1" && Bloqueio != u"1") Resultado = 2;
  }

  // The limit, only with a term payment: month by month over the instalments, or the whole sale.
  void TestaLimite() {
    // The monthly test needs both the parameter and an instalment list; without the list, the sale
    // is tested as a whole even when Mensal is on.
    if (Mensal && !runtime::Trim(pParcelas).isEmpty()) {
      const std::vector<TParcela> parcelas = LeParcelas(pParcelas, true);
      for (const TParcela &parcela : parcelas) {
        // The window is the whole calendar month of the due date: a sale on 20 January with 30
        // days falls due on 19 February and is tested against all of February.
        const TDateTime dia = runtime::IncDay(Data, parcela.Dias);
        const TDateTime ini = ZynUtils::PrimeiroDiaTdt(dia), fim = ZynUtils::UltimoDiaTdt(dia);
        // The sale under check is not a title yet: its instalments due in the month count with
        // the month's titles, as the whole sale does in the plain test, or any sale would pass.
        double V = 0;
        // Takes in the current instalment too. Two instalments in one month give the same total,
        // and the month is simply tested twice.
        for (const TParcela &outra : parcelas) {
          if (ZynUtils::PrimeiroDiaTdt(runtime::IncDay(Data, outra.Dias)) == ini) V += outra.Valor;
        }
        const double T = Soma(SQLSomaCredito(TSomaCredito::Titulos, Filtro, BancoDados, true, ini, fim));
        const double P = Soma(SQLSomaCredito(TSomaCredito::Pagamentos, Filtro, BancoDados, true, ini, fim));
        const double D = Soma(SQLSomaCredito(TSomaCredito::Devolucoes, Filtro, BancoDados, true, ini, fim));
        const double C = Soma(SQLSomaCredito(TSomaCredito::DevolucoesCheque, Filtro, BancoDados, true, ini, fim));
        // Payments and returns lower the exposure, check returns raise it again. T = 1000, P =
        // 300, D = 100, C = 50 and V = 400 give 1050, which against a limit of 1000 sets 3. One
        // month over is enough to stop.
        if (AcimaDoLimite(T - (P + D) + C + V, Limite)) {
          Resultado = 3;
          break;
        }
      }
    } else {
      // The service order's payments come first. The fallback to the contact's payments hangs on a
      // null sum, meaning no value found; a sum that is really 0 is kept.
      const QVariant os = PrimeiroValor(
          sdsAux, QStringLiteral("select SUM(VALOR) from OFI_FORMA_PAGAMENTO_OS where ") + Er(QString()) +
                      QStringLiteral(" and NRO_OS = ") + N(Nro_OS) + QStringLiteral(" and TIPO_SERVICO_OS = ") +
                      runtime::QuotedStr(Tipo_Servico_OS) + QStringLiteral(" and ORIGEM = 'G'"));
      const double V = os.isValid() && !os.isNull()
                           ? os.toDouble()
                           : Soma(QStringLiteral("select SUM(VALOR) from OFI_FORMA_PAGAMENTO where ") + Er(QString()) +
                                  QStringLiteral(" and CONTATO = ") + N(Contato) +
                                  QStringLiteral(" and CONTADOR = ") + N(Contador) +
                                  QStringLiteral(" and ORIGEM = 'P'"));
      // The same exposure as in the monthly test, but over titles of any due date.
      const double T = Soma(SQLSomaCredito(TSomaCredito::Titulos, Filtro, BancoDados, false));
      const double P = Soma(SQLSomaCredito(TSomaCredito::Pagamentos, Filtro, BancoDados, false));
      const double D = Soma(SQLSomaCredito(TSomaCredito::Devolucoes, Filtro, BancoDados, false));
      const double C = Soma(SQLSomaCredito(TSomaCredito::DevolucoesCheque, Filtro, BancoDados, false));
      if (AcimaDoLimite(T - (P + D) + C + V, Limite)) Resultado = 3;
    }
  }

  // 6. Overdue receivables.
  void TestaVencidos() {
    const bool oficina = Departamento == u"O";
    // The day test runs only if a day count is set and the flag for this department, workshop or
    // counter, is on.
    const bool comDias = HaParametro && TemDiasBloqueio && (oficina ? BloqueioOficina : BloqueioBalcao);
    data::ClientDataSet &v = Abre(
        sdsAux, QStringLiteral("select FTI.DTA_VENCIMENTO from FIN_TITULO FTI where ") +
                    Filtro.CondicaoCliente(QStringLiteral("FTI")) +
                    QStringLiteral(" and FTI.STATUS in ('EM', 'PP', 'CD') and FTI.TIPO ") + Filtro.Lista2 +
                    QStringLiteral(" and FTI.DTA_VENCIMENTO < ") + ZynUtils::DataPSql(BancoDados, DataHora));
    // The oldest title decides: with titles 3 and 7 days overdue and DiasBloqueio 5, maior is 7
    // and the code becomes 4.
    if (!v.IsEmpty() && comDias) {
      qint64 maior = 0;
      for (v.First(); !v.Eof(); v.Next())
        maior = std::max(maior, runtime::DaysBetween(DataHora, v.Fields(0).AsDateTime()));
      if (maior >= DiasBloqueio) Resultado = 4;
    }
    sdsAux.Close();
    // This test depends on neither the day parameters nor the due date. It gives way to 4 but
    // replaces any other earlier code.
    if (Resultado != 4 &&
        PrimeiroValor(sdsAux, QStringLiteral("select count(*) from FIN_TITULO FTI where ") +
                                  Filtro.CondicaoCliente(QStringLiteral("FTI")) +
                                  QStringLiteral(" and FTI.STATUS = 'CD' and FTI.TIPO ") + Filtro.Lista2)
                .toInt() > 0)
      Resultado = 8;
  }

  // 7. Workshop customers without movement.
  void TestaSemMovimento() {
    data::ClientDataSet &o = UTabelaParametro::Abre(
        sdsAux, QStringLiteral("OFI_PARAMETRO"),
        QStringLiteral("BLOQUEAR_CLIENTE_SEM_CREDITO, BLOQUEAR_SEM_ORCAMENTO, BLOQUEAR_PF_SEM_PASSAGEM, "
                       "BLOQUEAR_PJ_SEM_PASSAGEM"),
        Empresa, Revenda);
    bool bloqueia = false;
    int diasPF = 0, diasPJ = 0;
    if (!o.IsEmpty()) {
      o.First();
      // Fields are read by position, so these indexes must follow the column order in the call
      // above. Either of the first two flags turns the rule on.
      bloqueia = o.Fields(0).AsString().trimmed() == u"S" || o.Fields(1).AsString().trimmed() == u"S";
      diasPF = o.Fields(2).AsInteger();
      diasPJ = o.Fields(3).AsInteger();
    }
    sdsAux.Close();
    if (bloqueia && Departamento == u"O") {
      data::ClientDataSet &c = Abre(
          sdsAux, QStringLiteral("select DTA_ULTIMO_MOVIMENTO, FISJUR from FAT_CLIENTE where CLIENTE = ") + N(Cliente));
      if (!c.IsEmpty()) {
        c.First();
        // No movement at all reads as the platform's day zero: a very long time ago.
        const data::Field &ultimo = c.Fields(0);
        const qint64 dias = runtime::DaysBetween(DataHora, ultimo.IsNull() ? 0.0 : ultimo.AsDateTime());
        const QString fisjur = c.Fields(1).AsString().trimmed();
        // A limit of 0 or less turns the test off for that kind of person. The comparison is
        // strict: with a limit of 180, exactly 180 idle days pass and 181 set 9.
        if ((fisjur == u"F" && diasPF > 0 && dias > diasPF) || (fisjur == u"J" && diasPJ > 0 && dias > diasPJ))
          Resultado = 9;
      }
      sdsAux.Close();
    }
  }
};

}  // namespace

int TdmIntegracaoQuorDMSGeral::VerificaCreditoClienteA(data::Connection &Conexao, int Empresa, int Revenda,
                                                       int Contato, int Contador, int Nro_OS, int Cliente, int Status,
                                                       const QString &Tipo_Servico_OS,
                                                       const QString &DataProcessamento, const QString &BancoDados,
                                                       const QString &pParcelas) {
  sPbBanco = BancoDados;
  iPbRevenda = Revenda;
  sdsAux.SQLConnection = &Conexao;
  dspAux.SetConnection(&Conexao);
  sdsAux.BeforeOpen = [this](TSQLDataSet &d) { sdsPadraoBeforeOpen(d); };
  // Closes the dataset on every way out, including the early return and an exception thrown by a
  // step.
  const auto fecha = qScopeGuard([this] { sdsAux.Close(); });

  TVerificacaoCredito V(sdsAux, Empresa, Revenda, Contato, Contador, Nro_OS, Cliente, Tipo_Servico_OS, BancoDados,
                        pParcelas, runtime::StrToDateTime(DataProcessamento));
  V.LeDepartamento();
  // An approved sale skips all the rules, the idle-customer one included. Approval is consulted
  // only for status 3.
  if (Status == 3 && V.AprovacaoLibera()) return 0;
  // The order matters: the parameters settle the group, and the credit data is then read for that
  // group or for the customer.
  V.LeParametros();
  V.LeDadosCredito();
  // An empty code means no credit row or no value, and "0" no block: both skip the limit and
  // overdue tests but not the last rule. The empty check also protects the at(0) in TestaBloqueio.
  if (!V.Bloqueio.isEmpty() && V.Bloqueio != u"0") {
    V.TestaBloqueio();
    // Prazo is set by TestaBloqueio, so that step must come before both tests here.
    if (V.Prazo) V.TestaLimite();
    // Status 1 and 4 look at overdue titles whatever the payment; 2 and 3 only with a term
    // payment; other values never do.
    if (Status == 1 || Status == 4 || ((Status == 2 || Status == 3) && V.Prazo)) V.TestaVencidos();
  }
  // Runs last and regardless of the block code, so its 9 replaces whatever the earlier rules
  // found.
  V.TestaSemMovimento();
  return V.Resultado;
}

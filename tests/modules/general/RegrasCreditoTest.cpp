// The credit rule set of the integration module on a real database, without an application
// context: the table of result codes over seeded customers, titles, payments and returns (plain and
// monthly limits, group limits, vehicle sales left out, blocking days by department, movement
// days by person type), the instalment list, and two sums as SQL Server receives them.
#include <gtest/gtest.h>

#include "core/aplicacao/Aplicacao.h"
#include "modules/general/udmIntegracaoQuorDMSGeral.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "tests/support/SementeTitulos.h"
#include "tests/support/TestDatabase.h"

namespace {

using udmIntegracaoQuorDMSGeral::TFiltroCredito;
using udmIntegracaoQuorDMSGeral::TSomaCredito;

TDateTime D(int a, int m, int d) { return runtime::EncodeDate(a, m, d); }
// All day counts are measured from this date, given as day/month/year text. A title due on 14 June
// is one day overdue, and an instalment of 30 days falls due on 15 July.
const QString kHoje = QStringLiteral("15/06/2026");

// Each test starts from its own test database and seeds what it needs. The title helper writes
// under dealership 1/2, yet the checks also run for dealerships 3 to 6, so those results rely on a
// customer's titles counting whatever dealership they belong to.
class RegrasCredito : public ::testing::Test {
 protected:
  void SetUp() override { Aplicacao = nullptr; }  // the module must not need one
  void Executa(std::initializer_list<const char *> comandos) {
    for (const char *sql : comandos) db.Connection().ExecuteDirect(QString::fromUtf8(sql));
  }
  // A new module is built for each check, so no state passes from one call to the next. Company 1
  // is fixed; when the last two arguments are left out, the check runs on the reference day with
  // no instalment list.
  int Verifica(int Revenda, int Contato, int Contador, int NroOS, int Cliente, int Status, const QString &Tipo,
               const QString &Parcelas = {}, const QString &Data = kHoje) {
    TdmIntegracaoQuorDMSGeral m;
    return m.VerificaCreditoClienteA(db.Connection(), 1, Revenda, Contato, Contador, NroOS, Cliente, Status, Tipo,
                                     Data, QStringLiteral("INTERBASE"), Parcelas);
  }
  // The database must be declared before the title helper, whose initialiser already takes the
  // connection from it.
  testsupport::TestDatabase db;
  testsupport::SementeTitulos titulos{db.Connection(), 1, 2};
};

}  // namespace

TEST_F(RegrasCredito, TabelaDeCodigos) {
  // The tables work together by key: contact to payment form to payment condition decides whether
  // a sale is on term, contact to department decides workshop ('O') or counter ('B'), and the
  // dealership selects the parameters. A new case is easiest to add with unused contact and
  // customer numbers, since the existing ones are shared by several rows of the table below.
  Executa({
      "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 2, 10, 'O')",
      "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 2, 20, 'B')",
      "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 5, 10, 'O')",
      "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 5, 20, 'B')",
      "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO) values (1, 1, 'P')",
      "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO) values (1, 2, 'V')",
      // Dealership 2: checks and receivables count, no blocking days; workshop customers may go
      // 30 (person) or 60 (company) days without a visit.
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, CONS_LIMITECRED_CHEQUE, CONS_LIMITECRED_CTARECEBER) "
      "values (1, 2, 'S', 'S')",
      "insert into OFI_PARAMETRO (EMPRESA, REVENDA, BLOQUEAR_CLIENTE_SEM_CREDITO, BLOQUEAR_PF_SEM_PASSAGEM, "
      "BLOQUEAR_PJ_SEM_PASSAGEM) values (1, 2, 'S', 30, 60)",
      // Dealership 4: no kind switched on, 0 blocking days at the counter.
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, DIAS_BLOQUEIO_CREDITO, DIAS_BLOQUEIO_CREDITO_BALCAO) "
      "values (1, 4, 0, 'S')",
      // Dealership 5: 10 blocking days in the workshop only.
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, CONS_LIMITECRED_CTARECEBER, DIAS_BLOQUEIO_CREDITO, "
      "DIAS_BLOQUEIO_CREDITO_OFICINA) values (1, 5, 'S', 10, 'S')",
      // Dealership 6: the group's limit.
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, UTILIZAR_LIMITE_GRUPO, CONS_LIMITECRED_CTARECEBER) "
      "values (1, 6, 'S', 'S')",

      // Attendances: 110 has a term payment form, 111 only cash; 900 workshop, 901 counter.
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, "
      "VALOR) values (1, 2, 110, 1, 'P', 1, 30, 1, 100)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, "
      "VALOR) values (1, 2, 111, 1, 'P', 2, 0, 1, 100)",
      "insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, ORIGEM, CONDICAO, NRO_DIAS, "
      "VALOR) values (1, 2, 600, 'R', 'G', 1, 30, 250)",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, DEPARTAMENTO) values (1, 2, 900, 10)",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, DEPARTAMENTO) values (1, 2, 901, 20)",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, DEPARTAMENTO) values (1, 5, 550, 10)",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, DEPARTAMENTO) values (1, 5, 551, 20)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, "
      "VALOR) values (1, 5, 550, 1, 'P', 1, 30, 1, 10)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, "
      "VALOR) values (1, 6, 610, 1, 'P', 1, 30, 1, 10)",

      // Approvals: contact 100's latest says "S", 101's "N"; order 500 belongs to contact 100.
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, APROVADO) values (1, 2, 1, 100, 'N')",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, APROVADO) values (1, 2, 2, 100, 'S')",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, APROVADO) values (1, 2, 3, 101, 'S')",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, APROVADO) values (1, 2, 4, 101, 'N')",
      "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, 500, 100)",

      "insert into FAT_GRUPO_CLIENTE (GRUPO_CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) "
      "values (7, '9', '2', 1000)",
      "insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values "
      "(10, '9', '2', 100000)",
      "insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (11, '0', '2', 100000)",
      "insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (12, '1', '3', 100000)",
      "insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (13, '1', '1', 100000)",
      "insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (14, '9', '4', 100000)",
      "insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (15, '9', '2', 1000)",
      "insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (16, '9', '2', 1000)",
      "insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (17, '9', '5', 100000)",
      "insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (20, '9', '2', 100000)",
      "insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (21, '9', '0', 100000)",
      "insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (50, '9', '2', 100000)",
      "insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (51, '9', '2', 100000)",
      "insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (55, '9', '3', 100000)",
      "insert into FAT_CLIENTE (CLIENTE, GRUPO_CLIENTE, BLOQUEIO_CREDITO) values (70, 7, '0')",
      "insert into FAT_CLIENTE (CLIENTE, GRUPO_CLIENTE, BLOQUEIO_CREDITO) values (71, 7, '0')",
      "insert into FAT_CLIENTE (CLIENTE, GRUPO_CLIENTE, BLOQUEIO_CREDITO) values (72, 0, '0')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, BLOQUEIO_CREDITO, DTA_ULTIMO_MOVIMENTO) values "
      "(90, 'F', '0', '2026-05-06')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, BLOQUEIO_CREDITO, DTA_ULTIMO_MOVIMENTO) values "
      "(91, 'J', '0', '2026-05-06')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, BLOQUEIO_CREDITO, DTA_ULTIMO_MOVIMENTO) values "
      "(92, 'J', '0', '2026-04-06')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (93, 'F')",
  });
  // The date lies after the reference day, so titles due on it add to the limit without also being
  // overdue, which would bring code 4 into play.
  const TDateTime futuro = D(2026, 7, 1);
  // Customer 15: 700 + 200 of the counted kinds, 100 paid, a 150 check returned; a card title,
  // a cancelled one and a vehicle sale do not count. With the sale's 100: 1050 over 1000.
  // Customer 16 lacks the check return: 900, within the limit.
  for (int cliente : {15, 16}) {
    const int cr = titulos.Titulo(cliente, QStringLiteral("CR"), QStringLiteral("EM"), futuro, 700);
    titulos.Pagamento(cr, 100);
    const int ch = titulos.Titulo(cliente, QStringLiteral("CH"), QStringLiteral("EM"), futuro, 200);
    // The returned check is the one difference between the two customers. With it 15 reaches 700 +
    // 200 - 100 + 150 = 950, and the sale's 100 makes 1050; without it 16 stops at 900.
    if (cliente == 15) titulos.DevolucaoCheque(ch, 150);
    // Dealership 2 switches on checks and receivables but not cards, so this 5000 must stay out;
    // counted, it would put customer 16 over the limit too.
    titulos.Titulo(cliente, QStringLiteral("CT"), QStringLiteral("EM"), futuro, 5000);
    titulos.Titulo(cliente, QStringLiteral("CR"), QStringLiteral("CA"), futuro, 400);
    const int veiculo = titulos.TituloVendaVeiculo(cliente, QStringLiteral("CR"), QStringLiteral("EM"), futuro, 3000);
    // The payment of a vehicle sale has to be left out together with its title. If these 50 were
    // deducted, customer 15 would come down from 1050 to exactly 1000, which is not above the
    // limit, and code 3 would be lost.
    titulos.Pagamento(veiculo, 50);
  }
  // Both customers have the same title with status CD; they differ in their blocking code, '2' for
  // 20 and '0' for 21, which is what decides between code 8 and code 0 below.
  titulos.Titulo(20, QStringLiteral("CR"), QStringLiteral("CD"), futuro, 10);
  titulos.Titulo(21, QStringLiteral("CR"), QStringLiteral("CD"), futuro, 10);
  titulos.Titulo(50, QStringLiteral("NP"), QStringLiteral("EM"), D(2026, 6, 14), 10);  // a kind of none of the lists
  // The same due date as customer 50's title, but of kind CR. Dealership 4 has no kind switched
  // on, and then CR is one of the excluded kinds, so this overdue title must not give code 4.
  titulos.Titulo(51, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 6, 14), 10);
  // Twenty days overdue is beyond dealership 5's 10 days, but those days apply in the workshop
  // only. The same title therefore gives 4 for contact 550 and is passed over for the counter
  // contact 551.
  titulos.Titulo(55, QStringLiteral("CR"), QStringLiteral("PP"), D(2026, 5, 26), 10);  // 20 days overdue
  // This title belongs to customer 71, while the table checks customer 70 of the same group, who
  // has none: 1200 against the group's limit of 1000 must still refuse him.
  titulos.Titulo(71, QStringLiteral("CR"), QStringLiteral("EM"), futuro, 1200);

  struct Caso {
    const char *nome;
    int revenda, contato, contador, nroOS, cliente, status;
    const char *tipo;
    int esperado;
  };
  // Several customers meet more than one rule, so the rows also fix the order. An approval with
  // status 3 wins over everything. Situation, limit, CD titles and overdue titles are then
  // answered before the blocking code: customer 15 is blocked with '2' but gets 3, and 55 is
  // blocked with '3' but gets 4. When nothing else applies, blocking codes 2 to 5 give 10 to 13,
  // which is why a customer within his limit still returns 10.
  const Caso casos[] = {
      {"aprovada com status 3, mesmo bloqueado", 2, 100, 1, 0, 10, 3, "", 0},
      {"aprovada pela OS do contato", 2, 0, 1, 500, 10, 3, "", 0},
      {"última aprovação recusada", 2, 101, 1, 0, 10, 3, "", 10},
      {"aprovação só vale com status 3", 2, 100, 1, 0, 10, 1, "", 10},
      {"situação 0 a prazo", 2, 110, 1, 0, 11, 1, "", 1},
      {"situação 0 à vista fica no bloqueio", 2, 111, 1, 0, 11, 1, "", 10},
      {"situação 0 a prazo na OS", 2, 0, 0, 600, 11, 1, "R", 1},
      {"outro tipo de serviço da OS não é a prazo", 2, 0, 0, 600, 11, 1, "E", 10},
      {"situação 1 com bloqueio 3", 2, 110, 1, 0, 12, 1, "", 2},
      {"situação 1 com bloqueio 1", 2, 110, 1, 0, 13, 1, "", 0},
      {"bloqueio 3", 2, 111, 1, 0, 12, 1, "", 11},
      {"bloqueio 4", 2, 111, 1, 0, 14, 1, "", 12},
      {"bloqueio 5", 2, 111, 1, 0, 17, 1, "", 13},
      {"limite estourado", 2, 110, 1, 0, 15, 1, "", 3},
      {"dentro do limite, venda de veículo fora", 2, 110, 1, 0, 16, 1, "", 10},
      {"sem prazo não testa o limite", 2, 111, 1, 0, 15, 1, "", 10},
      {"título CD", 2, 111, 1, 0, 20, 1, "", 8},
      {"título CD sem bloqueio não conta", 2, 111, 1, 0, 21, 1, "", 0},
      {"0 dias de bloqueio no balcão, tipo fora das listas", 4, 0, 0, 0, 50, 1, "", 4},
      {"sem tipos ligados, CR não conta", 4, 0, 0, 0, 51, 1, "", 10},
      {"dias da oficina", 5, 550, 1, 0, 55, 1, "", 4},
      {"balcão sem dias", 5, 551, 1, 0, 55, 1, "", 11},
      {"status 2 sem prazo não vê atraso", 5, 551, 1, 0, 55, 2, "", 11},
      {"status 2 a prazo vê atraso", 5, 550, 1, 0, 55, 2, "", 4},
      {"limite do grupo", 6, 610, 1, 0, 70, 1, "", 3},
      {"sem grupo", 6, 610, 1, 0, 72, 1, "", 0},
      {"pessoa sem passagem há 40 dias", 2, 900, 1, 0, 90, 1, "", 9},
      {"empresa sem passagem há 40 dias", 2, 900, 1, 0, 91, 1, "", 0},
      {"empresa sem passagem há 70 dias", 2, 900, 1, 0, 92, 1, "", 9},
      {"nunca passou", 2, 900, 1, 0, 93, 1, "", 9},
      {"balcão nunca dá 9", 2, 901, 1, 0, 93, 1, "", 0},
      {"cliente sem cadastro", 2, 110, 1, 0, 99, 1, "", 0},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // No instalment list is passed, so the limit rows use the payment form's value: 100 for
    // contact 110 and 10 for contact 610.
    EXPECT_EQ(Verifica(c.revenda, c.contato, c.contador, c.nroOS, c.cliente, c.status, QString::fromUtf8(c.tipo)),
              c.esperado);
  }
}

TEST_F(RegrasCredito, LimiteMensalPorParcela) {
  // The payment form's value of 999999 is far above the limit on purpose. In monthly mode the
  // amounts must come from the instalment list; if the form's value were used, the checks below
  // that expect 10 would all give 3. The answer 10 itself is the customer's blocking code '2',
  // reached when no month is over the limit.
  Executa({
      "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO) values (1, 1, 'F')",
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, LIMITE_CREDITO_MENSAL, CONS_LIMITECRED_CTARECEBER) "
      "values (1, 3, 'S', 'S')",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, "
      "VALOR) values (1, 3, 300, 1, 'P', 1, 30, 1, 999999)",
      "insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (40, '9', '2', 1000)",
  });
  // July 800; August 1200 less 300 paid and 100 returned; September 950 plus a 100 check returned,
  // and a vehicle sale of 5000 that never counts. The sale's instalments enter the month they fall
  // due in: 100.50 in July is 900.50; 200.01 in July, or 100.00 and 100.01 both in July, are 0.01
  // over; 100.00 in July and 100.01 in August are not.
  titulos.Titulo(40, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 10), 800);
  // A partly paid title enters with what is left of it: 1200 - 300 - 100 = 800 for August, the
  // same as July's total, so both months have 200 to spare.
  const int agosto = titulos.Titulo(40, QStringLiteral("CR"), QStringLiteral("PP"), D(2026, 8, 10), 1200);
  titulos.Pagamento(agosto, 300);
  titulos.Devolucao(agosto, 100);
  // September is already over the limit without any sale, 950 + 100 = 1050, so whether an
  // instalment falls due in that month is enough to change the answer.
  const int setembro = titulos.Titulo(40, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 9, 10), 950);
  titulos.DevolucaoCheque(setembro, 100);
  // Falls in July, the month most checks below look at, so counting a vehicle sale by mistake
  // would turn the first check into 3.
  titulos.TituloVendaVeiculo(40, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 20), 5000);

  // Each line of the list is the number of days, two bars and the amount with a decimal comma.
  // Thirty days from 15 June is 15 July, so July becomes 800 + 100.50.
  EXPECT_EQ(Verifica(3, 300, 1, 0, 40, 1, {}, QStringLiteral("30||100,50")), 10);
  EXPECT_EQ(Verifica(3, 300, 1, 0, 40, 1, {}, QStringLiteral("30||200,01")), 3);
  // Thirty and 35 days fall on 15 and 20 July, so the two amounts must be added up within the
  // month: neither breaks the limit alone, together they reach 1000.01.
  EXPECT_EQ(Verifica(3, 300, 1, 0, 40, 1, {}, QStringLiteral("30||100\n35||100,01")), 3);
  // The same two amounts as above, but 60 days is 14 August: July stays at 900 and August at
  // 900.01, both within the limit.
  EXPECT_EQ(Verifica(3, 300, 1, 0, 40, 1, {}, QStringLiteral("30||100\n60||100,01")), 10);
  // Windows line ends are accepted, and the line break after the last instalment does not count as
  // another, malformed line.
  EXPECT_EQ(Verifica(3, 300, 1, 0, 40, 1, {}, QStringLiteral("30||1\r\n60||1\r\n")), 10);
  // Ninety days is 13 September, whose 1050 was no obstacle in the checks above because no
  // instalment fell there. Only months that receive an instalment are tested.
  EXPECT_EQ(Verifica(3, 300, 1, 0, 40, 1, {}, QStringLiteral("30||1\n60||1\n90||1")), 3);
  // Plain mode when the list is blank: everything together is over the limit.
  EXPECT_EQ(Verifica(3, 300, 1, 0, 40, 1, {}, QStringLiteral("  ")), 3);

  // A month runs to the end of its last day: a title due at 23:59:59 of July 31 is July's.
  Executa({"insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (41, '9', "
           "'2', 1000)"});
  // A title of 600 that is July's beyond doubt; with the instalment of 1 it leaves July within the
  // limit, so the result for July depends on the next title being counted as well.
  titulos.Titulo(41, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 31), 600);
  const int fimDoDia = titulos.Titulo(41, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 31), 500);
  // The helper is given a date without a time, so the last second of the day is written directly.
  // The pointer passed to Executa belongs to a temporary that lives until the end of this
  // statement, which is long enough because the command runs within the call.
  Executa({QStringLiteral("update FIN_TITULO set DTA_VENCIMENTO = '2026-07-31 23:59:59' where TITULO = %1")
               .arg(fimDoDia)
               .toUtf8()
               .constData()});
  titulos.Titulo(41, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 8, 1), 900);  // August's, at 00:00
  // If the month ended at 00:00 of its last day, the 500 due at 23:59:59 would be lost and July
  // would hold just 601, giving 10 instead of 3.
  EXPECT_EQ(Verifica(3, 300, 1, 0, 41, 1, {}, QStringLiteral("30||1")), 3);   // 1100 in July
  // August has the 900 due on its first day plus the instalment of 1, and none of July's late
  // title; with those 500 it would be over the limit.
  EXPECT_EQ(Verifica(3, 300, 1, 0, 41, 1, {}, QStringLiteral("60||1")), 10);  // 900 in August

  // Bad lines and dates raise.
  EXPECT_THROW(Verifica(3, 300, 1, 0, 40, 1, {}, QStringLiteral("30||abc")), runtime::EConvertError);
  // Both parts of a line are converted strictly: days written as a word raise, just as an amount
  // that is not a number does.
  EXPECT_THROW(Verifica(3, 300, 1, 0, 40, 1, {}, QStringLiteral("trinta||1")), runtime::EConvertError);
  // The date has the right form but is not in the calendar, and it raises even though no
  // instalment list is given.
  EXPECT_THROW(Verifica(3, 300, 1, 0, 40, 1, {}, {}, QStringLiteral("31/02/2026")), runtime::EConvertError);
}

// Amounts are decimals: three instalments of 45.90/3 = 15.30 and a returned check of 32.06 are
// exactly 77.96 in the month, which a sum of doubles holds a hair above; with the sale's 32.06 the
// whole is 110.02, in either mode (the sale's one instalment falls in that month). A customer
// exactly at the limit is not above it; one cent over is, and a limit of the titles alone is.
TEST_F(RegrasCredito, LimiteExatoNaoEUltrapassado) {
  // The payment form holds the same 32.06 as the instalment passed below, so plain and monthly
  // mode must reach the same total of 110.02 by different routes.
  Executa({
      "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO) values (1, 1, 'P')",
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, CONS_LIMITECRED_CTARECEBER) values (1, 2, 'S')",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, "
      "VALOR) values (1, 2, 700, 1, 'P', 1, 30, 1, 32.06)",
      "insert into FAT_CLIENTE (CLIENTE, SITUACAO_CREDITO, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (70, '9', '2', 0)",
  });
  int titulo = 0;
  // All three due dates lie in July, the month of the 30-day instalment, so monthly mode sees the
  // same titles as plain mode. The variable keeps the number of the last title, to which the
  // returned check is attached.
  for (int d : {10, 20, 30}) titulo = titulos.Titulo(70, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, d), 15.30);
  titulos.DevolucaoCheque(titulo, 32.06);
  struct Caso {
    const char *nome;
    bool mensal;
    double limite;
    int esperado;
  };
  // The customer is blocked with '2', so 10 means that the limit test was passed and 3 that it was
  // not. The pairs one cent apart catch a sum that drifts either way, since 110.02 against 110.02
  // must not count as over. In the last row the titles use up the whole 77.96, and the sale's
  // 32.06 takes the month over.
  const Caso casos[] = {
      {"plain, exactly at the limit", false, 110.02, 10},
      {"plain, one cent over", false, 110.01, 3},
      {"monthly, exactly at the limit", true, 110.02, 10},
      {"monthly, one cent over", true, 110.01, 3},
      {"monthly, the titles alone at the limit", true, 77.96, 3},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // The update needs no condition because the test inserts a single parameter row; it switches
    // the same customer and titles between the two modes.
    Executa({c.mensal ? "update FIN_PARAMETRO set LIMITE_CREDITO_MENSAL = 'S'"
                      : "update FIN_PARAMETRO set LIMITE_CREDITO_MENSAL = 'N'"});
    // The limit is written into the SQL with exactly two decimals and a point, so the database
    // receives 110.02 itself and not the longer expansion of the double.
    db.Connection().ExecuteDirect(
        QStringLiteral("update FAT_CLIENTE set LIMITE_CREDITO = %1 where CLIENTE = 70").arg(c.limite, 0, 'f', 2));
    EXPECT_EQ(Verifica(2, 700, 1, 0, 70, 2, {}, QStringLiteral("30||32,06")), c.esperado);
  }
}

// No database is opened here: the lists and the SQL are compared as text, so a change in spacing
// or in the order of the conditions also fails the test.
TEST(RegrasCreditoTexto, ListasDeTiposESomasNoSqlServer) {
  TFiltroCredito f;
  f.Cliente = 15;
  udmIntegracaoQuorDMSGeral::MontaListasTipos(f, true, true, true);
  // The first list takes each kind that is switched on, cards included. The second leaves cards
  // out and is the one used by the two sums below.
  EXPECT_EQ(f.Lista1, "IN ( 'CT','CH','CR')");
  EXPECT_EQ(f.Lista2, "IN ( 'CH','CR')");
  udmIntegracaoQuorDMSGeral::MontaListasTipos(f, true, false, false);
  EXPECT_EQ(f.Lista1, "IN ( 'CT')");
  // With neither checks nor receivables switched on, the second list turns into an exclusion of
  // known kinds. Any kind outside it is then accepted, which agrees with the table above, where an
  // NP title counts at dealership 4 and a CR title does not.
  EXPECT_EQ(f.Lista2, "NOT IN ('CR', 'CT', 'CH','AD','BC','CX','CP')");
  // Rebuilds the lists for the sums below; the second one becomes IN ( 'CH','CR') again.
  udmIntegracaoQuorDMSGeral::MontaListasTipos(f, false, true, true);

  // What SQL Server receives for the plain title and payment sums of customer 15 of dealership 4
  // (the rewriter puts each join condition in brackets).
  TdmIntegracaoQuorDMSGeral m;
  m.sPbBanco = QStringLiteral("SQLSERVER");
  // The dealership is set to 4, yet neither expected text filters by it: the sums run over the
  // customer's titles at all dealerships.
  m.iPbRevenda = 4;
  // Runs the dataset's before-open step by hand on the given SQL and returns the rewritten text,
  // so the translation can be checked without opening the query.
  const auto servidor = [&m](const QString &sql) {
    m.sdsAux.SetCommandText(sql);
    m.sdsPadraoBeforeOpen(m.sdsAux);
    return m.sdsAux.CommandText();
  };
  // A vehicle sale is recognised by following the title's operation to its invoice and that
  // invoice's contact, whose origin is 'V'. The condition is a "not exists", so a title without
  // any such invoice still counts.
  EXPECT_EQ(servidor(udmIntegracaoQuorDMSGeral::SQLSomaCredito(TSomaCredito::Titulos, f, m.sPbBanco, false)),
            "select SUM(FTI.VAL_TITULO) from FIN_TITULO FTI where FTI.CLIENTE = 15 and FTI.STATUS <> 'CA' and FTI.TIPO "
            "IN ( 'CH','CR') and not exists (select 1 from FAT_MOVIMENTO_CAPA FMC inner join CAC_CONTATO CCO on "
            "(CCO.EMPRESA = FMC.EMPRESA and CCO.REVENDA = FMC.REVENDA and CCO.CONTATO = FMC.CONTATO) where FMC.EMPRESA = "
            "FTI.EMPRESA and FMC.REVENDA = FTI.REVENDA and FMC.OPERACAO = FTI.OPERACAO and CCO.ORIGEM = 'V')");
  // The customer number 15 stays set in the filter; once a group is given, it takes the customer's
  // place, and the expected text holds a subquery over the group's customers with no mention of
  // 15.
  f.Grupo = 7;
  // The payment reaches its sale through its title, matched on company, dealership, title,
  // duplicate, customer and kind, and the title then leads to the invoice. This keeps payments in
  // step with the title sum: both sides of a vehicle sale are left out.
  EXPECT_EQ(servidor(udmIntegracaoQuorDMSGeral::SQLSomaCredito(TSomaCredito::Pagamentos, f, m.sPbBanco, false)),
            "select SUM(FTP.VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO FTP where FTP.CLIENTE in (select FCG.CLIENTE from "
            "FAT_CLIENTE FCG where FCG.GRUPO_CLIENTE = 7) and FTP.TIPO IN ( 'CH','CR') and not exists (select 1 from "
            "FIN_TITULO FTV where FTV.EMPRESA = FTP.EMPRESA and FTV.REVENDA = FTP.REVENDA and FTV.TITULO = FTP.TITULO "
            "and FTV.DUPLICATA = FTP.DUPLICATA and FTV.CLIENTE = FTP.CLIENTE and FTV.TIPO = FTP.TIPO and exists (select "
            "1 from FAT_MOVIMENTO_CAPA FMC inner join CAC_CONTATO CCO on (CCO.EMPRESA = FMC.EMPRESA and CCO.REVENDA = "
            "FMC.REVENDA and CCO.CONTATO = FMC.CONTATO) where FMC.EMPRESA = FTV.EMPRESA and FMC.REVENDA = FTV.REVENDA "
            "and FMC.OPERACAO = FTV.OPERACAO and CCO.ORIGEM = 'V'))");
}

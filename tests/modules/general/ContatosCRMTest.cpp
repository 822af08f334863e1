// CRM contacts of the general module pair on a real database: the campaign contact writer
// (refusals, dates, classification, quotas, optional columns), the distribution among salesmen
// (rotation, both destinations, skipped customers, quota dates), the telephone closing with its
// providence, the lead hours and the small lookups with the sibling-library doors.
#include <gtest/gtest.h>

#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/QDCRM01.h"
#include "platform/siblings/VODidad01.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/MensagensCallback.h"

namespace {

using Mensagens = testsupport::MensagensCallback;

// Gives midnight of the day as a TDateTime, where 1 is a whole day, so the tests add a time of day
// as a fraction: D(2025, 6, 6) + 14.0 / 24 is 14:00 of 6 June.
TDateTime D(int a, int m, int d) { return runtime::EncodeDate(a, m, d); }

// Fixture of the contact tests: a database with a June calendar and a few salesmen, a fixed date
// and clock, and a scripted dialog scope. The expected values of the tests rest on these rows, so
// a change in SetUp shifts users, departments and dates in many of them.
class ContatosCRM : public ConexaoBanco {
 protected:
  // The base SetUp has to come first, since the rows below are written through a connection opened
  // from db.
  void SetUp() override {
    ConexaoBanco::SetUp();
    // 2 June 2025 is a Monday, so a distribution that starts on this date starts on a working day.
    apl.SetDataProcessamento(D(2025, 6, 2));
    // The clock ignores its two flags and stands still: 10.5 / 24 is 10:30, the time expected in
    // stored contact and closing dates.
    apl.SetFonteDataHora([](bool, bool) { return D(2025, 6, 2) + 10.5 / 24; });  // 10:30
    // The base rows go in through a connection of their own, apart from the one the modules under
    // test use.
    auto outra = db.OpenAnother();
    // June 2025 by the week: weekdays "N", weekends off.
    for (TDateTime d = D(2025, 6, 1); d <= D(2025, 6, 30); d += 1) {
      // Day 1 is Sunday and day 7 is Saturday. 1 June is a Sunday and so gets "F", as do 7 and 8
      // June, while 9 June is the next "N" after Friday 6.
      const int dow = runtime::DayOfWeek(d);
      // The calendar has no row after 30 June. The quota test relies on this end to reach a state
      // where no later working day can be found.
      outra->ExecuteDirect(QStringLiteral("insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, "
                                          "TIPO_DA_DATA) values (1, 2, '%1', '%2')")
                               .arg(runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), d),
                                    dow == 1 || dow == 7 ? QStringLiteral("F") : QStringLiteral("N")));
    }
    // Salesmen 1..3 of users 101..103 in department 5; salesman 9 (user 109) has no department.
    for (int v : {1, 2, 3})
      outra->ExecuteDirect(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, "
                                          "DEPARTAMENTO, NRO_CONTATOS, FUNCAO, ATIVO) values (1, 2, %1, %2, 5, 0, "
                                          "'V', 'S')")
                               .arg(v)
                               .arg(100 + v));
    // DEPARTAMENTO and the quota stay out of the insert, which makes this salesman the case for
    // the refusal about a missing department.
    outra->ExecuteDirect(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO) values (1, 2, "
                                        "9, 109)"));
    // The login is needed because the refusal message for salesman 9 names the user by it.
    outra->ExecuteDirect(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN) values (109, 'JOANA')"));
  }

  // Customer 9, a person with phone 11/1234, and the telephony switch on; the call's dataset reads
  // his name and phone.
  void PreparaChamada(data::ClientDataSet &chamada) {
    // Must run before the dataset is opened: it writes the rows and sets the query, and the caller
    // then calls Open. The old phone 11/1234 differs from the 51/33334444 typed later, so a copy
    // that did or did not happen can be told apart.
    Executa(QStringLiteral("insert into FAT_PESSOA_FISICA (CLIENTE, DDD_COMERCIAL, TELEFONE_COMERCIAL) values (9, 11, "
                           "1234)"));
    // Without this switch set to 'S' the telephony integration has no parameter row for dealership
    // 1.2.
    Executa(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, INTEGRACAO_CENTRAL_TELEFONICA) values (1, 2, "
                           "'S')"));
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (9, 'Rui', 'F')"));
    // The phone columns come from the person table under the aliases DDD_PESSOA and FONE_PESSOA,
    // the names the tests edit. They do not belong to FAT_CLIENTE, so their way back to
    // FAT_PESSOA_FISICA is a step apart from writing the customer. The left join keeps the
    // customer even when he has no person row.
    chamada.SetCommandText(QStringLiteral(
        "select C.CLIENTE, C.FISJUR, C.NOME, F.DDD_COMERCIAL DDD_PESSOA, F.TELEFONE_COMERCIAL FONE_PESSOA from "
        "FAT_CLIENTE C left join FAT_PESSOA_FISICA F on F.CLIENTE = C.CLIENTE where C.CLIENTE = 9"));
  }

  // The writer with the arguments a screen passes most often.
  int Grava(TdmGeralServer &s, int Cliente, int Campanha, int Vendedor, const QString &Origem,
            const QString &Data = {}, int TipoRevisao = 0, const QString &Chassi = {}, int Forma = 0, int Tipo = -1,
            int Ano = 2025, int Mes = 7) {
    // Dealership 1.2 is fixed, and the questionnaire arguments are passed as 0 days and an empty
    // list, so that check stays out of the way. Type and subtype -1 and form 0 stand for "not
    // given", which lets the writer take the classification from the parameter table. Returns the
    // number of the new contact, which the tests hand to Linha.
    return s.GravaContatoCampanha(1, 2, Cliente, Campanha, Vendedor, &msgs, QStringLiteral("Contato"), Origem,
                                  TipoRevisao, Chassi, Tipo, -1, Ano, Mes, Forma, 0, 0, {}, Data, -1, -1, -1);
  }
  // Colunas is pasted in as an SQL expression, so several columns can be joined with || and
  // compared as one text. In SQL a null operand makes the whole joined text null, which arrives
  // here as an empty string; columns that may be null need coalesce or a separate check. Prefixing
  // '' || turns a date into text.
  QString Linha(int Contato, const char *Colunas) {
    return Le(QStringLiteral("select %1 from CAC_CONTATO where CONTATO = %2")
                  .arg(QString::fromLatin1(Colunas))
                  .arg(Contato))
        .toString();
  }
  // Onde goes straight after "where"; the default condition is true for each row and so counts the
  // whole table.
  int Quantos(const QString &Onde = QStringLiteral("1 = 1")) {
    return Le(QStringLiteral("select count(*) from CAC_CONTATO where ") + Onde).toInt();
  }
  // A contact already forwarded to the user on that day.
  void Aberto(int Contato, int Usuario, TDateTime Dia, const char *Origem = "V", int Cliente = 500) {
    // Writes the row directly, past the writer and its numbering, so the caller must choose a free
    // contact number. The contact stands at 09:00 with situation 'A'. Customer 500 is the default
    // so that counts for the customers under test are not disturbed.
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DTA_CONTATO, ORIGEM, SITUACAO, "
                           "USUARIO_ENCAMINHADO) values (1, 2, %1, %2, '%3 09:00', '%4', 'A', %5)")
                .arg(Contato)
                .arg(Cliente)
                .arg(runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), Dia), QString::fromLatin1(Origem))
                .arg(Usuario));
  }

  // The order of these fields matters: escopo holds on to roteiro, and members are destroyed in
  // reverse order, so the scope ends before the script it uses is gone.
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
  // Collects the messages as one text each, with the kind before the "#$#" mark, as in
  // "mtError#$#...". It is not emptied between the steps of a test, so some tests look at the last
  // text and others at the whole list.
  Mensagens msgs;
};

}  // namespace

// The classification is resolved from the dealership's parameters for origin "V", and the columns
// that were not given have to be stored as null rather than as 0 or an empty text.
TEST_F(ContatosCRM, GravaContatoComClassificacaoDaOrigemEColunasOpcionais) {
  // Four different values, so that a mix-up between form, type, subtype and traffic origin would
  // show.
  Executa(QStringLiteral("insert into VEI_PARAMETRO (EMPRESA, REVENDA, FORMA_CONTATO, TIPO_CONTATO, SUB_TIPO_CONTATO, "
                         "ORIGEM_TRAFEGO) values (1, 2, 4, 6, 8, 3)"));
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();
  // The date is passed as text at midnight; the writer must put the clock's 10:30 on it, since a
  // plain midnight would lose the time of day.
  const int v = Grava(s, 10, 0, 2, QStringLiteral("V"), runtime::DateTimeToStr(D(2025, 6, 4)));
  EXPECT_EQ(Linha(v, "FORMA_CONTATO || '/' || TIPO_CONTATO || '/' || SUB_TIPO_CONTATO || '/' || ORIGEM_TRAFEGO"),
            QStringLiteral("4/6/8/3"));
  // The given date with the current time of day; the salesman's user everywhere; scheduling
  // month zeroed for origin "V"; optional columns left null.
  EXPECT_EQ(Linha(v, "'' || DTA_CONTATO"), QStringLiteral("2025-06-04 10:30:00.0000"));
  // Salesman 2 is user 102 in department 5, hence 102 three times and then 5. "AAA" is situation,
  // active/passive and registration form side by side. Year and month come out as 0/0 although the
  // helper passed 2025 and 7.
  EXPECT_EQ(Linha(v, "USUARIO_ABRIU || '/' || USUARIO_ENCAMINHADO_ORIGINAL || '/' || USUARIO_ENCAMINHADO || '/' || "
                     "DEPARTAMENTO || '/' || SITUACAO || ATIVO_PASSIVO || FORMA_CADASTRO || '/' || ANO_AGENDAMENTO || "
                     "'/' || MES_AGENDAMENTO || '/' || ORIGEM || '/' || DES_CONTATO || '/' || CLIENTE"),
            QStringLiteral("102/102/102/5/AAA/0/0/V/Contato/10"));
  // Nulls cannot be seen in a joined text, so these columns are tested by a condition that counts
  // the one contact written so far.
  EXPECT_EQ(Quantos(QStringLiteral("CHASSI is null and CAMPANHA is null and TIPO_REVISAO_SERVICO is null and "
                                   "CONTATO_REPARO_PEND is null and EMPRESA_REPARO_PEND is null")),
            1);

  // An origin without parameter table keeps form 0 and type -1; "R" keeps the month, and the
  // optional columns are written when given.
  const int x = Grava(s, 10, 0, 2, QStringLiteral("X"));
  EXPECT_EQ(Linha(x, "FORMA_CONTATO || '/' || TIPO_CONTATO"), QStringLiteral("0/-1"));
  EXPECT_EQ(Linha(x, "'' || DTA_CONTATO"), QStringLiteral("2025-06-02 10:30:00.0000"));  // the processing date
  // The empty date argument falls back to the processing date; review type 3 and the chassis are
  // the two optional columns given here.
  const int r = Grava(s, 10, 0, 2, QStringLiteral("R"), {}, 3, QStringLiteral("9BW000"));
  EXPECT_EQ(Linha(r, "ANO_AGENDAMENTO || '/' || MES_AGENDAMENTO || '/' || TIPO_REVISAO_SERVICO || '/' || CHASSI"),
            QStringLiteral("2025/7/3/9BW000"));
  // Origin "P" loses the scheduling month just as "V" does. This contact is written after r, so it
  // does not disturb the check of consecutive numbers below.
  EXPECT_EQ(Linha(Grava(s, 10, 0, 2, QStringLiteral("P")), "ANO_AGENDAMENTO || '/' || MES_AGENDAMENTO"),
            QStringLiteral("0/0"));
  EXPECT_EQ(r, x + 1);  // numbered over GER_NUMERADOR
  EXPECT_TRUE(msgs.textos.isEmpty());
}

// A campaign overrides what the caller asked for, and its validity is checked on two sides: a
// contact before the start is moved, a campaign already over is refused.
TEST_F(ContatosCRM, CampanhaRecusaOuAdiaOContato) {
  Executa(QStringLiteral("insert into CAC_CAMPANHA (EMPRESA, CAMPANHA, DES_CAMPANHA, DTA_VALIDADE_INI, "
                         "DTA_VALIDADE_FIM, TIPO) values (1, 7, 'Revisão grátis', '2025-06-10', '2025-06-30', 'V')"));
  Executa(QStringLiteral("insert into CAC_CAMPANHA (EMPRESA, CAMPANHA, DES_CAMPANHA, DTA_VALIDADE_INI, "
                         "DTA_VALIDADE_FIM, TIPO) values (1, 8, 'Antiga', '2025-01-01', '2025-05-31', 'V')"));
  // Campaign 7 starts after the processing date and campaign 8 ended before it, which gives one
  // row for each outcome.
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();
  // The contact asks for 3 June, before the start on 10 June, and passes origin "P" and the
  // description "Contato".
  const int c = Grava(s, 10, 7, 1, QStringLiteral("P"), runtime::DateTimeToStr(D(2025, 6, 3)));
  // The date moves to the campaign's first day, and origin and description are replaced by the
  // campaign's TIPO and DES_CAMPANHA.
  EXPECT_EQ(Linha(c, "cast(DTA_CONTATO as date) || '/' || ORIGEM || '/' || DES_CONTATO || '/' || CAMPANHA"),
            QStringLiteral("2025-06-10/V/Revisão grátis/7"));

  // Over whatever the contact date: refused with the campaign's message, nothing written.
  EXPECT_THROW(Grava(s, 11, 8, 1, QStringLiteral("P"), runtime::DateTimeToStr(D(2025, 5, 1))), dialogs::SilentAbort);
  // The asked date, 1 May, lies within campaign 8's validity, yet it is refused: what counts is
  // the processing date, 2 June, which is past the end on 31 May.
  EXPECT_EQ(msgs.textos, QStringList{QStringLiteral("mtError#$#Data de processamento menor que a data final da "
                                                    "campanha. Não é possível gravar o contato.")});
  EXPECT_EQ(Quantos(QStringLiteral("CLIENTE = 11")), 0);
}

// Two kinds of refusal: a recently answered questionnaire raises its own exception and tells
// nothing, while a salesman without a department shows a message and ends in a silent abort.
TEST_F(ContatosCRM, RecusasSemMensagemEVendedorSemDepartamento) {
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();
  // Answered three days before the processing date, so a period of 5 days reaches back past it (28
  // May) and one of 2 days does not (31 May).
  Executa(QStringLiteral("insert into CAC_RESPOSTA (RESPOSTA, CLIENTE, QUESTIONARIO, DTA_RESPOSTA) values (1, 10, 4, "
                         "'2025-05-30')"));
  // Calls the writer directly because Grava fixes the days and the list of questionnaires; these
  // two are the only arguments varied here.
  auto comQuestionario = [&](const QString &Lista, int Dias) {
    return s.GravaContatoCampanha(1, 2, 10, 0, 1, &msgs, {}, QStringLiteral("V"), 0, {}, -1, -1, 0, 0, 0, 0, Dias,
                                  Lista, {}, -1, -1, -1);
  };
  // Questionnaire 4 is in the list and its answer falls in the 5 days, so both conditions for the
  // refusal hold. The next two calls each break one of them.
  EXPECT_THROW(comQuestionario(QStringLiteral("3, 4"), 5), udmGeral::EContatoRecusado);
  EXPECT_NO_THROW(comQuestionario(QStringLiteral("3"), 5));     // another questionnaire
  EXPECT_NO_THROW(comQuestionario(QStringLiteral("4"), 2));     // answered before the period
  // The list ends up in a statement, so an entry that is not a number has to raise an error before
  // that instead of changing the condition.
  EXPECT_THROW(comQuestionario(QStringLiteral("4) or (1=1"), 5), runtime::Exception);
  // The two accepted calls wrote one contact each; the two refused ones left nothing behind.
  EXPECT_EQ(Quantos(), 2);
  EXPECT_TRUE(msgs.textos.isEmpty());

  // A revision contact for a salesman whose user has no department here.
  EXPECT_THROW(Grava(s, 10, 0, 9, QStringLiteral("R"), {}, 3), dialogs::SilentAbort);
  // The message names the user by login and the dealership as company.dealership, here 1.2, so it
  // needs both the salesman's user and the GER_USUARIO row.
  EXPECT_EQ(msgs.textos, QStringList{QStringLiteral(
                             "mtError#$#O vendedor vinculado ao usuário JOANA não está cadastrado na revenda 1.2!\r"
                             "Inclua o cadastro de um vendedor para este usuário para continuar o encaminhamento.")});
  EXPECT_EQ(Quantos(), 2);
}

// The writer's own quota: a day with as many open contacts as NRO_CONTATOS is full, and the new
// contact moves to the next working day that has room.
TEST_F(ContatosCRM, CotaCheiaLevaAoProximoDiaUtil) {
  // The fixture's quota is 0, with which the other tests write without a limit; 3 makes it take
  // effect for salesman 1 alone.
  Executa(QStringLiteral("update FAT_VENDEDOR set NRO_CONTATOS = 3 where VENDEDOR = 1"));
  // Three open contacts of user 101 on Friday 6 June; a closed one on Monday 9 does not count.
  for (int c : {1, 2, 3}) Aberto(c, 101, D(2025, 6, 6));
  // The third was written in the day's last second.
  Executa(QStringLiteral("update CAC_CONTATO set DTA_CONTATO = '2025-06-06 23:59:59.5' where CONTATO = 3"));
  // Monday 9 June gets a contact that is closed in the next statement. Situation 'F' must not take
  // up a place, or the day would hold one contact too many in the count.
  Aberto(4, 101, D(2025, 6, 9));
  Executa(QStringLiteral("update CAC_CONTATO set SITUACAO = 'F' where CONTATO = 4"));
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();
  // The contacts above and below have hand-picked numbers, 1 to 4 and 10 to 12. Setting the
  // counter to 100 keeps the writer's numbers clear of them.
  Executa(QStringLiteral("insert into GER_NUMERADOR (EMPRESA, REVENDA, TABELA, NUMERADOR, PROXIMO_NUMERO) values (1, "
                         "2, 'CAC_CONTATO', 'CONTATO', 100)"));
  // Friday 6 June is full only if the contact at 23:59:59.5 is counted as well. The 14:00 in the
  // argument checks that the whole day is counted, not the part from the asked hour on.
  const int c = Grava(s, 10, 0, 1, QStringLiteral("V"), runtime::DateTimeToStr(D(2025, 6, 6) + 14.0 / 24));
  // 7 and 8 June are weekend days in the calendar, so the next candidate is Monday 9 June, which
  // holds no open contact.
  EXPECT_EQ(Linha(c, "'' || cast(DTA_CONTATO as date)"), QStringLiteral("2025-06-09"));

  // Full up to the calendar's end: stopped with the salesman and the date named.
  for (int i = 0; i < 3; ++i) Aberto(10 + i, 101, D(2025, 6, 30));
  // 30 June is the last day in the calendar, so there is no later day to move to and the writer
  // has to stop instead of searching on.
  EXPECT_THROW(Grava(s, 11, 0, 1, QStringLiteral("V"), runtime::DateTimeToStr(D(2025, 6, 30))), dialogs::SilentAbort);
  // An ASSERT, because the next line reads element 0 and must not run on an empty list.
  ASSERT_EQ(msgs.textos.size(), 1);
  // Compares the start of the message, which carries the salesman, the quota and the date.
  EXPECT_TRUE(msgs.textos.at(0).startsWith(QStringLiteral("mtError#$#O vendedor 1 já tem 3 contatos em 30/06/2025")))
      << msgs.textos.at(0).toStdString();
  EXPECT_EQ(Quantos(QStringLiteral("CLIENTE = 11")), 0);
}

// The parameter row is read at the time of the call: the same module object answers differently
// once the row is there, and a missing row means no.
TEST_F(ContatosCRM, ConfiguracoesDeCampanha) {
  TdmGeral geral;
  EXPECT_FALSE(geral.MostrarCampanhas());
  Executa(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, MOSTRAR_CAMPANHAS) values (1, 2, 'S')"));
  EXPECT_TRUE(geral.MostrarCampanhas());
  // The client module and the server module each keep a campaign number and type of their own. The
  // second call sets 3/"P" on the server and must leave 12/"V" of the client module as it was.
  geral.SetaNroCampanha(12, QStringLiteral("V"));
  geral.Servidor().SetaNroCampanha(3, QStringLiteral("P"));
  // Filled by both calls below as an output argument, so each check of the type has to follow its
  // own call.
  QString tipo;
  EXPECT_EQ(geral.BuscaNroCampanha(tipo), 12);
  EXPECT_EQ(tipo, QStringLiteral("V"));
  EXPECT_EQ(geral.Servidor().BuscaNroCampanha(tipo), 3);
  EXPECT_EQ(tipo, QStringLiteral("P"));
}

// --- distribution ---------------------------------------------------------------------------------

namespace {

// The three in-memory datasets a distribution takes: the customers to contact, the salesman each
// customer is registered for, and the vehicles.
struct Pacotes {
  data::ClientDataSet clientes{QStringLiteral("cdsClientes")}, venCliente{QStringLiteral("cdsVenCliente")},
      veiculos{QStringLiteral("cdsVeiculos")};
  // The braces list customer numbers, not a size: Pacotes{51} is one customer, number 51. With no
  // default constructor, Pacotes{} comes here with an empty list and gives empty datasets that
  // still have their fields.
  explicit Pacotes(std::initializer_list<int> Clientes) {
    clientes.FieldDefs().Add(QStringLiteral("CLIENTE"), data::FieldType::Integer);
    // The fields have to be defined before CreateDataSet, and records can be appended after it.
    clientes.CreateDataSet();
    for (int c : Clientes) clientes.AppendRecord({c});
    for (const char *f : {"EMPRESA", "REVENDA", "VENDEDOR", "CLIENTE"})
      venCliente.FieldDefs().Add(QString::fromLatin1(f), data::FieldType::Integer);
    // The order of these fields is the order of the values in AppendRecord: {1, 2, 3, 41} is
    // company 1, dealership 2, salesman 3, customer 41.
    venCliente.CreateDataSet();
    veiculos.FieldDefs().Add(QStringLiteral("CLIENTE"), data::FieldType::Integer);
    veiculos.FieldDefs().Add(QStringLiteral("CHASSI"), data::FieldType::String, 20);
    veiculos.CreateDataSet();
  }
};

// Base settings that the tests copy and then alter. Salesmen 1, 2 and 3 take turns in this order,
// and type 2 with subtype 1 is given outright, so the classification need not come from the
// parameter table.
udmGeral::TDistribuicao Rotacao() {
  udmGeral::TDistribuicao p;
  p.psLcOrigem = QStringLiteral("V");
  p.plstVendedorCampanha = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
  p.pDestino = QStringLiteral("A");
  p.pedtDescricaoContatoGerado = QStringLiteral("Retorno");
  p.piLcTipoContato = 2;
  p.piLcSubTipoContato = 1;
  return p;
}

}  // namespace

// Rotation over more customers than salesmen, then the destination that writes two contacts for a
// customer.
TEST_F(ContatosCRM, DistribuicaoEmRodizioEDestinoAmbos) {
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();
  Pacotes pk{21, 22, 23, 24, 25};
  // Only customer 23 has a vehicle, which shows that the chassis is found by customer and not by
  // position in the list.
  pk.veiculos.AppendRecord({23, QStringLiteral("CH23")});
  s.DistribuiContatos(pk.clientes, pk.venCliente, pk.veiculos, Rotacao(), &msgs);
  QStringList usuarios;
  for (int c : {21, 22, 23, 24, 25})
    usuarios << Le(QStringLiteral("select USUARIO_ENCAMINHADO from CAC_CONTATO where CLIENTE = %1").arg(c)).toString();
  // Five customers over three salesmen: the rotation goes 1, 2, 3 and starts again with 1, 2, that
  // is users 101, 102, 103, 101, 102.
  EXPECT_EQ(usuarios.join(u','), QStringLiteral("101,102,103,101,102"));
  EXPECT_EQ(Le(QStringLiteral("select CHASSI || '/' || DES_CONTATO from CAC_CONTATO where CLIENTE = 23")).toString(),
            QStringLiteral("CH23/Retorno"));
  // Looks at the last text, since the summary comes at the end of the distribution.
  EXPECT_EQ(msgs.textos.last(), QStringLiteral("mtInformation#$#Contatos gravados: 5. Clientes ignorados: 0."));

  // A campaign with destination "T": two contacts each, the rotation moving once per customer.
  Executa(QStringLiteral("insert into CAC_CAMPANHA (EMPRESA, CAMPANHA, DES_CAMPANHA, TIPO) values (1, 7, 'Camp', 'V')"));
  // The logged-in user is salesman 3, user 103, and gets the second contact of each customer under
  // destination "T".
  apl.SetVendedorUsuario(3);
  Pacotes dois{31, 32};
  udmGeral::TDistribuicao p = Rotacao();
  p.pedtSelCampanha = QStringLiteral("7");
  p.pCampanha = 7;
  p.pDestino = QStringLiteral("T");
  s.DistribuiContatos(dois.clientes, dois.venCliente, dois.veiculos, p, &msgs);
  // Customer 31 gives 101 and 103, customer 32 gives 102 and 103. Had the rotation moved once per
  // contact, 32 would not have come to salesman 2. The inner select orders by number so that the
  // list follows the order of writing.
  EXPECT_EQ(Le(QStringLiteral("select list(USUARIO_ENCAMINHADO, ',') from (select USUARIO_ENCAMINHADO from CAC_CONTATO "
                              "where CLIENTE in (31, 32) and CAMPANHA = 7 order by CONTATO)"))
                .toString(),
            QStringLiteral("101,103,102,103"));
}

// Combines the skipping of customers who have an open contact with the preference for the salesman
// a customer is registered for.
TEST_F(ContatosCRM, DistribuicaoPulaContatoAbertoEUsaVendedorDoCliente) {
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();
  // Customer 42 has an open contact of this origin and classification; 43's is closed.
  for (int c : {42, 43})
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, ORIGEM, SITUACAO, "
                           "TIPO_CONTATO, SUB_TIPO_CONTATO, FORMA_CONTATO, ORIGEM_TRAFEGO) values (1, 2, %1, %1, 'V', "
                           "'%2', 2, 1, 0, 0)")
                .arg(c)
                .arg(c == 42 ? QStringLiteral("A") : QStringLiteral("F")));
  // No further columns are needed: the open contact is found by customer, origin and
  // classification, and Rotacao's 2/1/0/0 equals what the two rows above hold.
  Pacotes pk{41, 42, 43};
  pk.venCliente.AppendRecord({1, 2, 3, 41});  // 41 belongs to salesman 3
  udmGeral::TDistribuicao p = Rotacao();
  p.pckbVerificarContatoAberto = true;
  // Keys have the form company.dealership.salesman and may come with or without quotes; both forms
  // must be understood. 1.2.3 has to be in the list for customer 41 to go to his own salesman.
  p.pedtSelVendedorCampanha = QStringLiteral("'1.2.3', 1.2.2");
  s.DistribuiContatos(pk.clientes, pk.venCliente, pk.veiculos, p, &msgs);
  // One contact, the one inserted above: the open one made the distribution pass over the
  // customer.
  EXPECT_EQ(Quantos(QStringLiteral("CLIENTE = 42")), 1);
  EXPECT_EQ(Le(QStringLiteral("select USUARIO_ENCAMINHADO from CAC_CONTATO where CLIENTE = 41")).toInt(), 103);
  // Customer 41 used up the turn of salesman 1 although salesman 3 served him, and the skipped
  // customer 42 used none, so 43 gets salesman 2. The max passes over the older contact, which has
  // no user.
  EXPECT_EQ(Le(QStringLiteral("select max(USUARIO_ENCAMINHADO) from CAC_CONTATO where CLIENTE = 43")).toInt(), 102);
  EXPECT_EQ(msgs.textos.last(), QStringLiteral("mtInformation#$#Contatos gravados: 2. Clientes ignorados: 1."));

  // Keys that are not numbers never reach a statement.
  p.pedtSelVendedorCampanha = QStringLiteral("1.2.3 or 1=1");
  // The text after the number makes the key invalid, and an error is raised instead of the
  // condition being widened.
  EXPECT_THROW(s.DistribuiContatos(pk.clientes, pk.venCliente, pk.veiculos, p, &msgs), runtime::Exception);
  // Emptied so that the next error can come from the department list alone.
  p.pedtSelVendedorCampanha.clear();
  p.ListaDepartamentos = QStringLiteral("1.2.x");
  EXPECT_THROW(s.DistribuiContatos(pk.clientes, pk.venCliente, pk.veiculos, p, &msgs), runtime::Exception);
}

// The check for an open contact must compare with the classification the new contact will really
// have, after the parameters have filled in what was not given.
TEST_F(ContatosCRM, ContatoAbertoComClassificacaoDosParametros) {
  // Type and subtype -1, form and traffic origin 0: the new contact would take 6/8/4/3 from the
  // parameters, so an open contact so classified is the same contact.
  Executa(QStringLiteral("insert into VEI_PARAMETRO (EMPRESA, REVENDA, FORMA_CONTATO, TIPO_CONTATO, SUB_TIPO_CONTATO, "
                         "ORIGEM_TRAFEGO) values (1, 2, 4, 6, 8, 3)"));
  struct Caso {
    int cliente;
    const char *classificacao;  // TIPO, SUB_TIPO, FORMA, ORIGEM_TRAFEGO of the open contact
  };
  // Customer 51 matches in all four values. Customer 52 differs in the subtype, 9 instead of 8.
  // Customer 53 holds the raw "not given" values -1, -1, 0, 0 and would match only if the
  // comparison were made before they are resolved.
  const Caso casos[] = {{51, "6, 8, 4, 3"}, {52, "6, 9, 4, 3"}, {53, "-1, -1, 0, 0"}};
  for (const Caso &c : casos)
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, ORIGEM, SITUACAO, "
                           "TIPO_CONTATO, SUB_TIPO_CONTATO, FORMA_CONTATO, ORIGEM_TRAFEGO) values (1, 2, %1, %1, 'V', "
                           "'A', %2)")
                .arg(c.cliente)
                .arg(QString::fromLatin1(c.classificacao)));
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();
  Pacotes pk{51, 52, 53};
  udmGeral::TDistribuicao p = Rotacao();
  // Overrides the 2/1 from Rotacao, so that type and subtype have to be looked up.
  p.piLcTipoContato = -1;
  p.piLcSubTipoContato = -1;
  p.pckbVerificarContatoAberto = true;
  s.DistribuiContatos(pk.clientes, pk.venCliente, pk.veiculos, p, &msgs);
  EXPECT_EQ(Quantos(QStringLiteral("CLIENTE = 51")), 1);
  EXPECT_EQ(Quantos(QStringLiteral("CLIENTE = 52")), 2);
  EXPECT_EQ(Quantos(QStringLiteral("CLIENTE = 53")), 2);
  // The rows inserted by hand have no description, while distributed ones carry "Retorno"; the
  // condition on DES_CONTATO picks the new contacts. Both hold the same values, so the order
  // inside the list does not matter.
  EXPECT_EQ(Le(QStringLiteral("select list(TIPO_CONTATO || '/' || SUB_TIPO_CONTATO || '/' || FORMA_CONTATO || '/' || "
                              "ORIGEM_TRAFEGO, ',') from CAC_CONTATO where CLIENTE in (52, 53) and DES_CONTATO is not null"))
                .toString(),
            QStringLiteral("6/8/4/3,6/8/4/3"));
  EXPECT_EQ(msgs.textos.last(), QStringLiteral("mtInformation#$#Contatos gravados: 2. Clientes ignorados: 1."));
}

// Chooses the user who was last given a contact of the customer, narrowed by role, by department
// and by the priority between that user and the customer's registered salesman.
TEST_F(ContatosCRM, DistribuicaoPeloUltimoUsuarioPorFuncaoDepartamentoEPrioridade) {
  // Salesman 4 (user 104) is an operator of department 6; salesman 5 (user 105) is inactive.
  Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO, NRO_CONTATOS, "
                         "FUNCAO, ATIVO) values (1, 2, 4, 104, 6, 0, 'O', 'S')"));
  Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO, NRO_CONTATOS, "
                         "FUNCAO, ATIVO) values (1, 2, 5, 105, 5, 0, 'V', 'N')"));
  // Past contacts (origin "P"), forwarded at first to: customer 61 -> 102 then 104 (latest);
  // 62 -> 101 then 105 (latest, inactive); 63 -> 102; the same user in another dealership
  // never counts.
  const struct {
    // For 61 the latest user differs in role and department from the one before; for 62 the latest
    // is inactive; for 63 the latest belongs to dealership 3. Each customer thus needs a different
    // rule to get past the newest row.
    int contato, cliente, usuario, revenda;
    const char *data;
  } passados[] = {
      {701, 61, 102, 2, "2025-05-02 08:00"}, {702, 61, 104, 2, "2025-05-20 23:59:59"},
      {703, 62, 101, 2, "2025-05-02 00:00"}, {704, 62, 105, 2, "2025-05-03 00:00"},
      {705, 63, 102, 2, "2025-05-02 10:00"}, {706, 63, 103, 3, "2025-05-30 10:00"},
  };
  for (const auto &c : passados)
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DTA_CONTATO, ORIGEM, SITUACAO, "
                           "USUARIO_ENCAMINHADO_ORIGINAL, USUARIO_ENCAMINHADO) values (1, %1, %2, %3, '%4', 'P', 'F', "
                           "%5, %5)")
                .arg(c.revenda)
                .arg(c.contato)
                .arg(c.cliente)
                .arg(QString::fromLatin1(c.data))
                .arg(c.usuario));
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();
  using Tipo = udmGeral::TTipoEncaminhamento;
  using Prioridade = udmGeral::TPrioridadeEncaminhamento;
  // One row for each combination of filters; all of them run on the same past contacts.
  const struct {
    Tipo tipo;
    Prioridade prioridade;
    const char *departamentos;
    const char *esperado;  // users of customers 61, 62, 63 (63 is registered for salesman 3)
  } casos[] = {
      {Tipo::Ambos, Prioridade::VendedorCadastroCliente, "", "104 101 103"},
      {Tipo::Ambos, Prioridade::UltimoUsuario, "", "104 101 102"},
      {Tipo::Vendedor, Prioridade::UltimoUsuario, "", "102 101 102"},
      {Tipo::Operador, Prioridade::UltimoUsuario, "", "104 101 103"},
      {Tipo::Ambos, Prioridade::UltimoUsuario, "1.2.5", "102 101 102"},
      {Tipo::Ambos, Prioridade::UltimoUsuario, "1.2.6, 1.3.5", "104 101 103"},
  };
  // Customer 61 goes to operator 104 unless the role or department 1.2.5 excludes him, and then to
  // 102. Customer 62 passes over inactive 105 and gets 101. Customer 63 gets 102 as last user, but
  // 103 when the registered salesman has priority or when 102 is filtered out, as with operators
  // only or with departments 1.2.6 and 1.3.5.
  for (const auto &c : casos) {
    Pacotes pk{61, 62, 63};
    // Registers customer 63 for salesman 3, the alternative to his last user 102.
    pk.venCliente.AppendRecord({1, 2, 3, 63});
    udmGeral::TDistribuicao p = Rotacao();
    // With salesman 1 alone in the rotation, a customer for whom neither a last user nor a
    // registered salesman is found goes to 101.
    p.plstVendedorCampanha = {QStringLiteral("1")};
    p.pedtSelVendedorCampanha = QStringLiteral("1.2.3");
    p.pckbEncaminharUltimoUsuario = true;
    p.pTipoEncaminhamento = c.tipo;
    p.pPrioridadeEncaminhamento = c.prioridade;
    p.ListaDepartamentos = QString::fromLatin1(c.departamentos);
    s.DistribuiContatos(pk.clientes, pk.venCliente, pk.veiculos, p, &msgs);
    QStringList usuarios;
    for (int cliente : {61, 62, 63})
      usuarios << Le(QStringLiteral("select USUARIO_ENCAMINHADO from CAC_CONTATO where ORIGEM = 'V' and CLIENTE = %1")
                         .arg(cliente))
                      .toString();
    EXPECT_EQ(usuarios.join(u' '), QString::fromLatin1(c.esperado)) << int(c.tipo) << ' ' << c.departamentos;
    // Removes what this round wrote, so that the next one finds a single "V" contact per customer.
    // The past contacts have origin "P" and stay.
    Executa(QStringLiteral("delete from CAC_CONTATO where ORIGEM = 'V'"));
  }
}

// A revision contact may be written in the dealership the customer's row came from, but only when
// the row has a revision type and the customer has no salesman registered here.
TEST_F(ContatosCRM, RevisaoDeOutraRevendaSoSemVendedorDoCliente) {
  // The description of the revision type is needed because it is appended to the contact's text,
  // giving "Retorno - 30 MIL KM".
  Executa(QStringLiteral("insert into OFI_REVISAO_SERVICO (TIPO_REVISAO_SERVICO, DES_REVISAO_SERVICO) values (3, "
                         "'30 MIL KM')"));
  // User 101 is also a salesman of dealership 4.8, where the revision contact may go.
  Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO, FUNCAO, ATIVO) "
                         "values (4, 8, 11, 101, 7, 'V', 'S')"));
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();
  // Built by hand because the dataset in Pacotes has the CLIENTE column alone and this case needs
  // the revision type and the dealership of origin.
  data::ClientDataSet clientes{QStringLiteral("cdsClientes")};
  for (const char *f : {"CLIENTE", "TIPO_REVISAO_SERVICO", "EMPRESA_ORIGEM", "REVENDA_ORIGEM"})
    clientes.FieldDefs().Add(QString::fromLatin1(f), data::FieldType::Integer);
  clientes.CreateDataSet();
  clientes.AppendRecord({71, 3, 4, 8});  // no salesman: goes to dealership 4.8
  clientes.AppendRecord({72, 3, 4, 8});  // registered for salesman 2: stays here
  clientes.AppendRecord({73, 0, 4, 8});  // no revision type: stays here
  // The rotation moves once per customer, also past one served by his own salesman: 1, -, 3.
  Pacotes pk{};
  // Salesman 2 in the registry, together with the key 1.2.2 set below, keeps customer 72 in
  // dealership 1.2.
  pk.venCliente.AppendRecord({1, 2, 2, 72});
  // Two vehicles of customer 71: the first one gives the chassis.
  pk.veiculos.AppendRecord({71, QStringLiteral("9BWZZZ377VT004251")});
  pk.veiculos.AppendRecord({71, QStringLiteral("9BWZZZ377VT004252")});
  udmGeral::TDistribuicao p = Rotacao();
  p.psLcOrigem = QStringLiteral("R");
  p.pedtSelVendedorCampanha = QStringLiteral("1.2.2");
  s.DistribuiContatos(clientes, pk.venCliente, pk.veiculos, p, &msgs);
  // Customer 71 goes to user 101, who is salesman 11 in 4.8. Customer 73 comes third in the
  // rotation and gets 103, and with type 0 nothing is appended to his text. The coalesce keeps a
  // missing chassis from turning the whole line into null.
  EXPECT_EQ(Le(QStringLiteral("select list(CLIENTE || ':' || EMPRESA || '.' || REVENDA || ':' || USUARIO_ENCAMINHADO || "
                              "':' || DES_CONTATO || ':' || coalesce(CHASSI, '-'), ' ') from (select * from CAC_CONTATO "
                              "order by CLIENTE)"))
                .toString(),
            QStringLiteral("71:4.8:101:Retorno - 30 MIL KM:9BWZZZ377VT004251 72:1.2:102:Retorno - 30 MIL KM:- "
                           "73:1.2:103:Retorno:-"));
}

// For revision contacts the earlier one is recognised by type and chassis, a missing chassis
// matching a stored null, and it blocks a new contact whatever its situation.
TEST_F(ContatosCRM, RevisaoAbertaSemChassiNaoSeRepete) {
  // Revision contacts of type 3 already made: 81 and 82 without a chassis (stored as null), 83
  // for chassis CH83, in another situation than open.
  for (const char *c : {"81, null, 'A'", "82, null, 'F'", "83, 'CH83', 'F'"})
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, CHASSI, SITUACAO, ORIGEM, "
                           "TIPO_REVISAO_SERVICO) values (1, 2, %1, %1, %2, 'R', 3)")
                .arg(QString::fromLatin1(c).section(u',', 0, 0))
                .arg(QString::fromLatin1(c).section(u',', 1)));
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();
  data::ClientDataSet clientes{QStringLiteral("cdsClientes")};
  for (const char *f : {"CLIENTE", "TIPO_REVISAO_SERVICO"})
    clientes.FieldDefs().Add(QString::fromLatin1(f), data::FieldType::Integer);
  clientes.CreateDataSet();
  // Each customer comes with revision type 3, the type of the contacts already there.
  for (int c : {81, 82, 83, 84}) clientes.AppendRecord({c, 3});
  Pacotes pk{};
  // Customer 83 matches by chassis; 81 and 82 have no vehicle here, so their missing chassis must
  // be matched with null. A plain "=" comparison in SQL does not find null and would write both
  // again.
  pk.veiculos.AppendRecord({83, QStringLiteral("CH83")});
  pk.veiculos.AppendRecord({84, QStringLiteral("CH84")});  // 84 has no contact yet
  udmGeral::TDistribuicao p = Rotacao();
  p.psLcOrigem = QStringLiteral("R");
  p.pckbVerificarContatoAberto = true;
  s.DistribuiContatos(clientes, pk.venCliente, pk.veiculos, p, &msgs);
  // The count is 1 for all four, for different reasons: 81 to 83 keep the contact they had, and 84
  // receives his first.
  for (auto [cliente, contatos] : {std::pair{81, 1}, {82, 1}, {83, 1}, {84, 1}})
    EXPECT_EQ(Quantos(QStringLiteral("CLIENTE = %1").arg(cliente)), contatos) << cliente;
  EXPECT_EQ(msgs.textos.last(), QStringLiteral("mtInformation#$#Contatos gravados: 1. Clientes ignorados: 3."));
}

// A contact made from a pending repair keeps a reference to it: contact number, company and
// dealership. The customer's own row is the first source and his first vehicle the second.
TEST_F(ContatosCRM, DistribuicaoLevaAReferenciaDoReparoPendente) {
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();
  const auto referencias = [this](std::initializer_list<int> Clientes) {
    QStringList r;
    for (int c : Clientes)
      r << Le(QStringLiteral("select CLIENTE || ':' || coalesce(CHASSI, '-') || ':' || coalesce(CONTATO_REPARO_PEND, "
                             "-1) || '@' || coalesce(EMPRESA_REPARO_PEND, -1) || '.' || coalesce(REVENDA_REPARO_PEND, "
                             "-1) from CAC_CONTATO where CLIENTE = %1")
                   .arg(c))
               .toString();
    return r.join(u' ');
  };
  // Rows that come from pending-repair contacts carry their own reference and chassis.
  data::ClientDataSet reparos{QStringLiteral("cdsClientes")};
  // The row's CONTATO, EMPRESA_ORIGEM and REVENDA_ORIGEM are what ends up in the three reference
  // columns of the new contact.
  for (const char *f : {"CLIENTE", "CONTATO", "EMPRESA_ORIGEM", "REVENDA_ORIGEM"})
    reparos.FieldDefs().Add(QString::fromLatin1(f), data::FieldType::Integer);
  reparos.FieldDefs().Add(QStringLiteral("CHASSI"), data::FieldType::String, 20);
  reparos.CreateDataSet();
  reparos.AppendRecord({81, 5001, 1, 3, QStringLiteral("9BD000001")});
  reparos.AppendRecord({82, 5002, 4, 8, QStringLiteral("9BD000002")});
  Pacotes pk{};
  pk.veiculos.AppendRecord({81, QStringLiteral("OUTRO")});  // the row's chassis wins
  // The origin is "V" here, so EMPRESA_ORIGEM and REVENDA_ORIGEM serve as a reference.
  s.DistribuiContatos(reparos, pk.venCliente, pk.veiculos, Rotacao(), &msgs);
  EXPECT_EQ(referencias({81, 82}), QStringLiteral("81:9BD000001:5001@1.3 82:9BD000002:5002@4.8"));

  // Otherwise the customer's first vehicle gives chassis and reference (when above 0).
  Pacotes comVeiculos{83, 84, 85};
  // Takes the place of the vehicles in comVeiculos, which lack the reference columns.
  data::ClientDataSet v{QStringLiteral("cdsVeiculos")};
  v.FieldDefs().Add(QStringLiteral("CLIENTE"), data::FieldType::Integer);
  v.FieldDefs().Add(QStringLiteral("CHASSI"), data::FieldType::String, 20);
  for (const char *f : {"CONTATO_REPARO_PEND", "EMPRESA", "REVENDA"})
    v.FieldDefs().Add(QString::fromLatin1(f), data::FieldType::Integer);
  v.CreateDataSet();
  // Reference 0 means none: the chassis is still taken, but company 1 and dealership 2 must not be
  // stored without a contact number.
  v.AppendRecord({83, QStringLiteral("9BD000083"), 0, 1, 2});
  v.AppendRecord({84, QStringLiteral("9BD000084"), 6001, 1, 3});
  // The second vehicle of customer 84 has to be ignored as a whole; mixing its 6002 or 1.4 with
  // the first chassis would show in the text.
  v.AppendRecord({84, QStringLiteral("9BD000840"), 6002, 1, 4});
  s.DistribuiContatos(comVeiculos.clientes, comVeiculos.venCliente, v, Rotacao(), &msgs);
  // Customer 85 has no vehicle at all, so chassis and reference stay null and appear as "-" and
  // -1.
  EXPECT_EQ(referencias({83, 84, 85}), QStringLiteral("83:9BD000083:-1@-1.-1 84:9BD000084:6001@1.3 85:-:-1@-1.-1"));
}

// With the quota switch on, the distribution itself looks for the first working day, from the
// start date on, on which the salesman still has room.
TEST_F(ContatosCRM, DistribuicaoComCotasDatasDisponiveis) {
  Executa(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, UTILIZAR_NRO_CONTATOS) values (1, 2, 'S')"));
  // A quota of 2 applies to all salesmen, so two open contacts fill a day.
  Executa(QStringLiteral("update FAT_VENDEDOR set NRO_CONTATOS = 2"));
  Aberto(901, 101, D(2025, 6, 2));
  Aberto(902, 101, D(2025, 6, 2));
  TdmGeral geral;
  Pacotes pk{51};
  udmGeral::TDistribuicao p = Rotacao();
  p.plstVendedorCampanha = {QStringLiteral("1")};
  // 2 June already holds contacts 901 and 902 of user 101, so customer 51 goes to 3 June.
  geral.DistribuiContatos(pk.clientes, pk.venCliente, pk.veiculos, p, D(2025, 6, 2));
  EXPECT_EQ(Le(QStringLiteral("select '' || cast(DTA_CONTATO as date) from CAC_CONTATO where CLIENTE = 51")).toString(),
            QStringLiteral("2025-06-03"));

  // A day that already holds fewer contacts than the quota does not pass over an earlier working day
  // that holds none; the first date's weekend is no working day.
  Aberto(903, 102, D(2025, 6, 2));
  Aberto(904, 102, D(2025, 6, 2));
  Aberto(905, 102, D(2025, 6, 16));
  // From here on user 103 is given a nearly full week: two contacts on 2, 3, 5 and 6 June, and one
  // on Wednesday 4 June, which leaves a single place.
  Aberto(906, 103, D(2025, 6, 2));
  Aberto(907, 103, D(2025, 6, 2));
  Aberto(908, 103, D(2025, 6, 3));
  Aberto(909, 103, D(2025, 6, 3));
  Aberto(910, 103, D(2025, 6, 4));
  Aberto(911, 103, D(2025, 6, 7));  // a Saturday, not in the working calendar
  // Numbers 912 and 913 go to 5 June, 914 and 915 to 6 June.
  for (int contato = 912; contato < 916; ++contato) Aberto(contato, 103, D(2025, 6, contato < 914 ? 5 : 6));
  const struct {
    int cliente;
    const char *vendedor, *data;
    // Start date for the rows that give none; the last case replaces it with an hour in the
    // afternoon.
    TDateTime inicio = D(2025, 6, 2);
  } casos[] = {
      {53, "2", "2025-06-03"},  // June 3 holds none, June 16 one
      {54, "3", "2025-06-04"},  // June 4 holds one: the grouped day itself
      // The week now full, the Saturday that holds one has room by the count but is a day off:
      // the next working day comes.
      {58, "3", "2025-06-09"},
      // From 14:00 of June 3, which holds one: the first date's day is a working day too.
      {59, "2", "2025-06-03", D(2025, 6, 3) + 14.0 / 24},
  };
  // The cases depend on their order, because each contact written takes up a place. Customer 54
  // fills 4 June, without which 58 would land there as well, and customer 53 leaves the one
  // contact on 3 June that 59 finds.
  for (const auto &c : casos) {
    // Adds the customer number to a failure message, since all cases share the same check.
    SCOPED_TRACE(c.cliente);
    Pacotes um{c.cliente};
    p.plstVendedorCampanha = {QString::fromLatin1(c.vendedor)};
    geral.DistribuiContatos(um.clientes, um.venCliente, um.veiculos, p, c.inicio);
    EXPECT_EQ(Le(QStringLiteral("select '' || cast(DTA_CONTATO as date) from CAC_CONTATO where CLIENTE = %1")
                     .arg(c.cliente))
                  .toString(),
              QString::fromLatin1(c.data));
  }
  p.plstVendedorCampanha = {QStringLiteral("1")};

  // With quotas and no first date the distribution stops before the first customer.
  Pacotes outro{52};
  // A start date of 0 is no date, and there is then no day from which to look for room.
  EXPECT_ANY_THROW(geral.DistribuiContatos(outro.clientes, outro.venCliente, outro.veiculos, p, 0));
  // Shows that the error came before anything was written.
  EXPECT_EQ(Quantos(QStringLiteral("CLIENTE = 52")), 0);
}

// The distribution's quota counts the whole day: contacts stamped in its first and its last
// minute fill it too. They are parts contacts, which the writer's own count of open contacts
// leaves out, so the date comes from the distribution alone.
TEST_F(ContatosCRM, CotaContaOPrimeiroEOUltimoMinutoDoDia) {
  // The switch makes the distribution count the contacts per day; the quota of 2 below equals the
  // number of contacts inserted.
  Executa(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, UTILIZAR_NRO_CONTATOS) values (1, 2, 'S')"));
  Executa(QStringLiteral("update FAT_VENDEDOR set NRO_CONTATOS = 2"));
  // The inner select numbers the contacts 901 and 902 without a counter. The two times lie at
  // either end of 2 June, where a wrong day boundary would lose one of them.
  for (const char *quando : {"2025-06-02 00:00:00", "2025-06-02 23:59:30"})
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DTA_CONTATO, ORIGEM, SITUACAO, "
                           "USUARIO_ENCAMINHADO) values (1, 2, (select coalesce(max(CONTATO), 900) + 1 from "
                           "CAC_CONTATO), 500, '%1', 'P', 'A', 101)")
                .arg(QLatin1String(quando)));
  TdmGeral geral;
  Pacotes pk{56};
  udmGeral::TDistribuicao p = Rotacao();
  p.plstVendedorCampanha = {QStringLiteral("1")};
  geral.DistribuiContatos(pk.clientes, pk.venCliente, pk.veiculos, p, D(2025, 6, 2));
  // Both contacts must be counted to reach the quota of 2. If either were left out, the count
  // would be 1 and customer 56 would stay on 2 June.
  EXPECT_EQ(Le(QStringLiteral("select '' || cast(DTA_CONTATO as date) from CAC_CONTATO where CLIENTE = 56")).toString(),
            QStringLiteral("2025-06-03"));
}

// --- telephone, lead status and lookups -------------------------------------------------------------

TEST_F(ContatosCRM, FechaContatoDaLigacaoComProvidencia) {
  // The contact to be closed: open, for customer 9, with the phone of the call. Its form 6 has to
  // reappear in the providence.
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, ORIGEM, SITUACAO, TELEFONE_1, "
                         "DDD_1, FORMA_CONTATO) values (1, 2, 70, 9, 'T', 'A', 33334444, 51, 6)"));
  // A providence numbered 1 is there already, so the one recorded at the closing must take the
  // next number, 2.
  Executa(QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA) values (1, 2, 70, 1)"));
  TdmGeral geral;
  geral.SetaLigacaoTelefonica(51, 33334444);
  // Switched on here so that the check after the closing can show that the closing switches it
  // off.
  geral.SetAtendeLigacao(true);
  EXPECT_EQ(geral.DDDLigacaoTelefonica(), 51);
  EXPECT_EQ(geral.NroLigacaoTelefonica(), 33334444);
  geral.FechaContatoLigacaoTel(1, 2, 9, 812, 0, 33334444, QStringLiteral("V"));  // DDD 0: the number alone
  EXPECT_FALSE(geral.AtendeLigacao());
  // The closing date is the fixture's date and clock, 2 June at 10:30.
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO || '/' || DTA_FECHAMENTO from CAC_CONTATO where CONTATO = 70")).toString(),
            QStringLiteral("F/2025-06-02 10:30:00.0000"));
  // Number 2 follows the existing 1, and form 6 is copied from the contact. The text names contact
  // 812, the new one given in the call, and "V" becomes "em veículos". The condition leaves out
  // the providence inserted above.
  EXPECT_EQ(Le(QStringLiteral("select PROVIDENCIA || '/' || USUARIO || '/' || FORMA_CONTATO || '/' || TIPO_PROVIDENCIA "
                              "|| SUB_TIPO_PROVIDENCIA || ATIVO_PASSIVO || '/' || DES_PROVIDENCIA || '/' || "
                              "USUARIO_ENCAMINHADO from CAC_PROVIDENCIA where PROVIDENCIA > 1"))
                .toString(),
            QStringLiteral("2/7/6/FRP/Aberto contato nro. 812 em veículos./7"));
  // Another area code finds no contact and records nothing.
  geral.FechaContatoLigacaoTel(1, 2, 9, 813, 11, 33334444, QStringLiteral("O"));
  // The two are the one inserted and the one from the first call; the second call added none.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from CAC_PROVIDENCIA")).toInt(), 2);
}

// The call and invoice-series values live in the server module: what a screen sets through the
// client module is what server code reads, and the other way round.
TEST_F(ContatosCRM, ValoresDaLigacaoEDaNotaFicamNoServidor) {
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();
  // The client module offers these values through methods, while the server has them as plain
  // fields. Checking the fields directly shows that the client module keeps no copy of its own.
  geral.SetDDDLigacaoTelefonica(51);
  geral.SetNroLigacaoTelefonica(33334444);
  geral.SetbPbFormularioEhNFe(true);
  geral.SetsPbSerieNFe(QStringLiteral("1"));
  geral.SetsPbSerieNFeContingencia(QStringLiteral("900"));
  geral.SetsPbDepartamentoPromocao(QStringLiteral("3"));
  EXPECT_EQ(s.DDDLigacaoTelefonica, 51);
  EXPECT_EQ(s.NroLigacaoTelefonica, 33334444);
  EXPECT_TRUE(s.bPbFormularioEhNFe);
  EXPECT_EQ(s.sPbSerieNFe, QStringLiteral("1"));
  EXPECT_EQ(s.sPbSerieNFeContingencia, QStringLiteral("900"));
  EXPECT_EQ(s.sPbDepartamentoPromocao, QStringLiteral("3"));

  // Now the other direction, with new values throughout, so that a value remembered from the first
  // half would be noticed.
  s.bPbFormularioEhNFe = false;
  s.sPbSerieNFe = QStringLiteral("2");
  s.sPbSerieNFeContingencia = QStringLiteral("890");
  s.sPbDepartamentoPromocao = QStringLiteral("4");
  EXPECT_FALSE(geral.bPbFormularioEhNFe());
  EXPECT_EQ(geral.sPbSerieNFe(), QStringLiteral("2"));
  EXPECT_EQ(geral.sPbSerieNFeContingencia(), QStringLiteral("890"));
  EXPECT_EQ(geral.sPbDepartamentoPromocao(), QStringLiteral("4"));
}

// The status of a lead grows worse with the working hours since the contact, measured against the
// two alert limits of the dealership.
TEST_F(ContatosCRM, StatusDoLeadPelasHorasUteis) {
  // Limits of 4 and 8 hours; the cases below lie under, between and above them.
  Executa(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, HORA_ALERTA_INI, HORA_ALERTA_FIM) values (1, 2, "
                         "4, 8)"));
  TdmGeral geral;
  // Moves the date and clock of the fixture to the Monday after, so that a weekend lies between a
  // Friday contact and now.
  apl.SetDataProcessamento(D(2025, 6, 9));
  apl.SetFonteDataHora([](bool, bool) { return D(2025, 6, 9) + 10.0 / 24; });  // Monday 10:00
  // Status before, time of the contact and status expected after.
  struct Caso {
    int status;
    TDateTime contato;
    int esperado;
  } casos[] = {
      {2, D(2025, 6, 9) + 5.0 / 24, 2},  // 5 hours
      {2, D(2025, 6, 9) + 1.0 / 24, 3},  // 9 hours
      {1, D(2025, 6, 9) + 7.0 / 24, 1},  // 3 hours
      {4, D(2025, 6, 9), 4},
      // Friday 22:00: the weekend's 48 hours do not count, 12 remain.
      {1, D(2025, 6, 6) + 22.0 / 24, 3},
  };
  // Nine hours are past the limit of 8 and turn 2 into 3, five hours leave 2 and three hours leave
  // 1. Status 4 stays although ten hours have gone by. From Friday 22:00 to Monday 10:00 is 60
  // hours; less the weekend's 48 it is 12, again past 8.
  for (const Caso &c : casos) EXPECT_EQ(geral.BuscaStatusLeads(c.status, c.contato), c.esperado) << c.contato;
}

// The lookups return an empty name or 0 when nothing is found, and the two library doors are tried
// in their default state and with a replacement.
TEST_F(ContatosCRM, BuscasDeClienteVendedorEBibliotecas) {
  // Ana's two addresses differ, so it can be seen which argument is compared with which column.
  Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, E_MAIL_CASA, E_MAIL_TRABALHO, DDD_CELULAR, CELULAR, "
                         "TIPO_DEPENDENTE) values (1, 'Ana', 'a@x', 'b@x', 51, 99990000, null)"));
  Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, E_MAIL_CASA, TIPO_DEPENDENTE) values (2, 'Dep', "
                         "'d@x', 'D')"));
  TdmGeral geral;
  // "a@x" is stored as her home address but is given here as the work one, and in the next line it
  // is the other way round: each argument is looked for in both columns. The last argument is the
  // customer to leave out.
  EXPECT_EQ(geral.Procura_Email({}, QStringLiteral("a@x"), 5), QStringLiteral("Ana"));  // work e-mail only
  EXPECT_EQ(geral.Procura_Email(QStringLiteral("b@x"), {}, 5), QStringLiteral("Ana"));
  EXPECT_EQ(geral.Procura_Email(QStringLiteral("a@x"), {}, 1), QString());  // the customer himself
  EXPECT_EQ(geral.Procura_Email(QStringLiteral("d@x"), {}, 5), QString());  // a dependant
  // The number given as the second pair is found in the cell phone columns, area code and number
  // together.
  EXPECT_EQ(geral.Procura_Telefones({}, {}, QStringLiteral("51"), QStringLiteral("99990000"), 5), QStringLiteral("Ana"));
  // An area code without a number is not enough for a search and finds nobody.
  EXPECT_EQ(geral.Procura_Telefones(QStringLiteral("51"), {}, {}, {}, 5), QString());
  // The number becomes part of a statement, so text that is not a number raises an error.
  EXPECT_THROW(geral.Procura_Telefones(QStringLiteral("51"), QStringLiteral("1 or 1=1"), {}, {}, 5),
               runtime::Exception);
  EXPECT_EQ(geral.BuscaNomeCliente(1), QStringLiteral("Ana"));
  EXPECT_EQ(geral.BuscaNomeCliente(3), QString());

  // Starts at -1 so that both results, the department found and the 0 for no salesman, are seen to
  // be written by the call.
  int departamento = -1;
  EXPECT_EQ(geral.BuscaVendedorPorUsuario(1, 2, 102, departamento), 2);
  EXPECT_EQ(departamento, 5);
  // An unknown user gives salesman 0 and also resets the department, so that the 5 from the
  // previous call does not linger.
  EXPECT_EQ(geral.BuscaVendedorPorUsuario(1, 2, 555, departamento), 0);
  EXPECT_EQ(departamento, 0);
  EXPECT_EQ(geral.BuscaUsuarioPorVendedor(1, 2, 3), 103);
  EXPECT_EQ(geral.BuscaUsuarioPorVendedor(1, 2, 4), 0);

  // The libraries: post-sale contacts are not there by default; no rescue user by default.
  try {
    geral.GravaContatoPosVenda(1, 2, 1, 70, 7, QStringLiteral("O"), QStringLiteral("INTERBASE"), {}, {}, {});
    // Reached only if no exception came, which has to count as a failure.
    ADD_FAILURE();
  } catch (const runtime::Exception &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Contato pós-venda não disponível nesta instalação."));
  }
  EXPECT_EQ(geral.BuscaUsuarioResgate(1, 2, 7), 0);
  // Replaces the library to show what reaches it: the connection is remembered, and the result is
  // built from the arguments.
  struct Resgate : siblings::QDCRM01 {
    void AtualizaTAplicacaoCRM01(QObject *, data::Connection *c, int) override { conexao = c; }
    // Each argument has its own decimal place, so 1, 2 and 7 give 127 and a swapped order would
    // give another number.
    int BuscaUsuarioResgateCRM01(int e, int r, int u, int) override { return e * 100 + r * 10 + u; }
    data::Connection *conexao = nullptr;
  };
  auto dupla = std::make_unique<Resgate>();
  // The plain pointer is kept because ownership is given away in the next line. It may be used
  // until the replacement is taken out at the end of the test.
  Resgate *r = dupla.get();
  siblings::SetQDCRM01(std::move(dupla));
  EXPECT_EQ(geral.BuscaUsuarioResgate(1, 2, 7), 127);
  EXPECT_EQ(r->conexao, &dm.SQLConnection);
  // Takes the replacement out again, after the last use of r, since the setting outlives this test
  // and would reach the ones that follow.
  siblings::SetQDCRM01(nullptr);
}

// The call names contact 80, but the one to close is the post-sale contact it points to, and only
// if the survey type fits.
TEST_F(ContatosCRM, FechaContatoPosVendaConformeOTipoDePesquisa) {
  // Agenda 4 has survey type 1, which decides between the two calls below.
  Executa(QStringLiteral("insert into CAC_AGENDA_PESQUISA (EMPRESA, REVENDA, AGENDA_PESQUISA, TIPO_PESQUISA) values "
                         "(1, 2, 4, 1)"));
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, AGENDA_PESQUISA) values (1, 2, "
                         "81, 'A', 4)"));
  // CONTATO_POSVENDA links contact 80 to 81, and 81 in turn carries the agenda with the type.
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, CONTATO_POSVENDA) values (1, "
                         "2, 80, 'A', 81)"));
  TdmGeral geral;
  // Type 2 does not match the agenda's 1, so 81 must stay open.
  geral.FechaContatoPosVenda(1, 2, 80, QStringLiteral("INTERBASE"), 2);  // survey of another type
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO from CAC_CONTATO where CONTATO = 81")).toString(), QStringLiteral("A"));
  geral.FechaContatoPosVenda(1, 2, 80, QStringLiteral("INTERBASE"), 1);
  // The iif tells whether a closing date was set without depending on its value.
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO || '/' || iif(DTA_FECHAMENTO is null, 'sem', 'com') from CAC_CONTATO "
                              "where CONTATO = 81"))
                .toString(),
            QStringLiteral("F/com"));
}

// The server's clock comes from GER_DBVERSAO: a database without its version row gives no date,
// and the contact is not closed on 30/12/1899 (the date 0) but stays open with the error told.
TEST_F(ContatosCRM, FechaContatoPosVendaSemDataDoServidorNaoFecha) {
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO) values (1, 2, 81, 'A')"));
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO, CONTATO_POSVENDA) values (1, "
                         "2, 80, 'A', 81)"));
  // Takes away the row from which the server date is read, so that the date query comes back
  // empty.
  Executa(QStringLiteral("delete from GER_DBVERSAO"));
  TdmGeral geral;
  EXPECT_THROW(geral.FechaContatoPosVenda(1, 2, 80, QStringLiteral("INTERBASE"), 0), std::exception);
  // Situation and closing date both have to be unchanged; a contact closed without a date would
  // show as "F/sem".
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO || '/' || iif(DTA_FECHAMENTO is null, 'sem', 'com') from CAC_CONTATO "
                              "where CONTATO = 81"))
                .toString(),
            QStringLiteral("A/sem"));
  // The date function itself raises the error, so its other callers do not get date 0 either.
  EXPECT_THROW(geral.DataBD(), std::exception);
}

// Posting the call's record writes the name to the customer and carries the phone over to the
// person table, in one step for the user.
TEST_F(ContatosCRM, ChamadaCopiaTelefoneParaAPessoa) {
  TdmGeral geral;
  // The module's own dataset is used, not a new one, because the copying of the phone is tied to
  // it.
  data::ClientDataSet &chamada = geral.cdsRealizaChamada;
  PreparaChamada(chamada);
  chamada.Open();
  chamada.Edit();
  chamada.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Rui B"));
  chamada.FieldByName(QStringLiteral("DDD_PESSOA")).SetAsInteger(51);
  chamada.FieldByName(QStringLiteral("FONE_PESSOA")).SetAsInteger(33334444);
  // No separate call to apply the changes follows: the database is read right after Post and must
  // already hold both the name and the phone.
  chamada.Post();
  EXPECT_EQ(Le(QStringLiteral("select NOME from FAT_CLIENTE")).toString(), QStringLiteral("Rui B"));
  EXPECT_EQ(Le(QStringLiteral("select DDD_COMERCIAL || '/' || TELEFONE_COMERCIAL from FAT_PESSOA_FISICA")).toString(),
            QStringLiteral("51/33334444"));

  chamada.Edit();
  chamada.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Rui C"));
  // A cleared area code has to arrive as null in the person table, not as 0 and not as the 51
  // written before.
  chamada.FieldByName(QStringLiteral("DDD_PESSOA")).Clear();
  chamada.Post();
  EXPECT_TRUE(Le(QStringLiteral("select DDD_COMERCIAL from FAT_PESSOA_FISICA")).isNull());
}

// The phone may be copied only after the customer's record was really written; otherwise the two
// tables would drift apart.
TEST_F(ContatosCRM, ChamadaQueNaoGravouNaoCopiaOTelefone) {
  TdmGeral geral;
  data::ClientDataSet &chamada = geral.cdsRealizaChamada;
  PreparaChamada(chamada);
  // Skip leaves the failed record unwritten and goes on, so Post returns here without an exception
  // and the state can be checked.
  chamada.OnReconcileError = [](data::ClientDataSet &, data::ReconcileError &, data::UpdateKind,
                                data::ReconcileAction &a) { a = data::ReconcileAction::Skip; };
  chamada.Open();
  // Someone else removes the customer meanwhile: the call's record cannot be written.
  Executa(QStringLiteral("delete from FAT_CLIENTE where CLIENTE = 9"));
  // The dataset still holds the row it read before the delete, so editing works and the failure
  // comes at Post.
  chamada.Edit();
  chamada.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Rui B"));
  chamada.FieldByName(QStringLiteral("DDD_PESSOA")).SetAsInteger(51);
  chamada.FieldByName(QStringLiteral("FONE_PESSOA")).SetAsInteger(33334444);
  chamada.Post();
  // The record goes back to editing, which keeps what the user typed on the screen.
  EXPECT_EQ(chamada.State(), data::DataSetState::Edit);
  // The person row was not deleted with the customer, so its old phone can still be read and must
  // be untouched.
  EXPECT_EQ(Le(QStringLiteral("select DDD_COMERCIAL || '/' || TELEFONE_COMERCIAL from FAT_PESSOA_FISICA")).toString(),
            QStringLiteral("11/1234"));
}

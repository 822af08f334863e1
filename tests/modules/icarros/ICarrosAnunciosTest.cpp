// The iCarros client's prices, plans, ads, pictures, leads and marketplace ads on a fresh embedded
// database with a stand-in service library: what is asked, what is stored and how the plan usage
// counters follow the ads.
#include <gtest/gtest.h>

#include "core/icarros/MensagensCatalogo.h"
#include "modules/icarros/ICarrosInterno.h"
#include "modules/icarros/ICarrosMetodos.h"
#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/modules/icarros/BibliotecaDupla.h"
#include "tests/support/Golden.h"

#include <QFile>
#include <QTemporaryDir>

using ICarros::TContadoresPlano;
using ICarros::TICarrosMetodosClass;

namespace {

// A TDateTime counts days, so the fraction 10.5 / 24 = 0.4375 is the time of day. The clients
// built by Cliente() read this fixed moment, which lets the tests compare stored dates, the start
// of a lead search and log lines as exact texts.
const TDateTime kAgora = runtime::EncodeDate(2026, 3, 15) + 10.5 / 24;  // 15/03/2026 10:30

// Fixture for the service calls. SetUp points the library factory at a recording double, the test
// queues answers in estado by service number, and a client from Cliente() runs against the
// embedded database. The checks then look at three places: the requests recorded in estado, the
// rows read back through Le or PrimeiraColuna, and the plan counters rendered by Contadores.
class AnunciosICarros : public ConexaoBanco {
 protected:
  // The base SetUp has to run first because the inserts below need the open database. The factory
  // must be in place before a test builds its client, since that is how the client comes to talk
  // to the double.
  void SetUp() override {
    ConexaoBanco::SetUp();
    estado = std::make_shared<EstadoDupla>();
    // The lambda keeps its own shared_ptr to the state and builds a new BibliotecaDupla at each
    // call. Clients created one after the other in a test therefore share one queue of answers and
    // one record of calls.
    ICarros::CriaBibliotecaICarros = [e = estado] { return std::make_unique<BibliotecaDupla>(e); };
    // 1/2 is iCarros dealer 555; 1/3 does not use iCarros.
    Executa(
        QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, UF, ID_NO_ICARROS) values "
                       "(1, 2, '11222333000181', 'SP', 555)"));
    // This dealership has a CNPJ and a UF but no ID_NO_ICARROS, and that missing id is what
    // switches iCarros off for it. Tests call services for 1/3 to check that nothing is asked and
    // nothing is written.
    Executa(
        QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, UF) values (1, 3, "
                       "'22333444000190', 'RJ')"));
  }
  // The factory is a variable of the ICarros namespace and outlives the fixture. Clearing it drops
  // the lambda's hold on this test's state and keeps a later test from reaching it.
  void TearDown() override {
    ICarros::CriaBibliotecaICarros = nullptr;
    ConexaoBanco::TearDown();
  }

  // The options come by value, so the caller's copy stays as it was. The clock is replaced
  // whatever the caller set, while a lead log path given by the caller is kept, as the test with
  // an unwritable log needs.
  std::unique_ptr<TICarrosMetodosClass> Cliente(ICarros::TOpcoesICarros o = {}) {
    o.Agora = [] { return kAgora; };
    // By default the lead log goes to the fixture's temporary folder, so each test starts with no
    // log and the file disappears with the folder. Tests that read the log look for this same
    // name.
    if (o.ArquivoLogLeads.isEmpty()) o.ArquivoLogLeads = dir.path() + QStringLiteral("/leads.txt");
    return std::make_unique<TICarrosMetodosClass>(false, o);
  }

  // Plan 7 (used vehicles) and 8 (new) of dealer 555, plan 9 of dealer 999.
  void SementePlanos() {
    // After this seed Contadores reads "0 0 4 0 0 0" for plan 7, "0 0 0 0 0 2" for plan 8 and "3 0
    // 0 0 0 0" for plan 9 of the other dealer. Those texts are the starting point of the expected
    // counters in the tests below, so a changed number here changes them too.
    for (const char *sql : {
             "insert into ICA_PLANO_REVENDA (ID_DEALER, ID_PLANO, NOVO_USADO, PRIORIDADE1, "
             "PRIORIDADE3_UTILIZADA) "
             "values (555, 7, 'U', 10, 4)",
             "insert into ICA_PLANO_REVENDA (ID_DEALER, ID_PLANO, NOVO_USADO, PRIORIDADE2, "
             "RECURSO1_UTILIZADO) "
             "values (555, 8, 'N', 5, 2)",
             "insert into ICA_PLANO_REVENDA (ID_DEALER, ID_PLANO, NOVO_USADO, "
             "PRIORIDADE1_UTILIZADA) "
             "values (999, 9, 'U', 3)",
         })
      Executa(QString::fromUtf8(sql));
  }

  // The six counters of a plan: "p1 p2 p3 p4 p5 r1", an unset one as 0.
  QString Contadores(int Dealer, int Plano) {
    // In SQL a null joined to a text gives null, so one unset counter would blank the whole result
    // without the coalesce. As a consequence this text cannot tell a null counter from a counter
    // at 0.
    return Le(QStringLiteral("select coalesce(PRIORIDADE1_UTILIZADA, 0) || ' ' || "
                             "coalesce(PRIORIDADE2_UTILIZADA, 0) "
                             "|| ' ' || coalesce(PRIORIDADE3_UTILIZADA, 0) || ' ' || "
                             "coalesce(PRIORIDADE4_UTILIZADA, 0) "
                             "|| ' ' || coalesce(PRIORIDADE5_UTILIZADA, 0) || ' ' || "
                             "coalesce(RECURSO1_UTILIZADO, 0) "
                             "from ICA_PLANO_REVENDA where ID_DEALER = %1 and ID_PLANO = %2")
                  .arg(Dealer)
                  .arg(Plano))
        .toString();
  }

  // Reads one ad back as a single text with bars between the columns, for comparison in one step.
  // There is no coalesce here, so one null column makes the whole text null and the helper suits
  // only fully filled rows. The text ends in priority, resource mark and type, such as "|2|N|MPL",
  // and some tests check that ending alone.
  QString Anuncio(const QString &Id) {
    return Le(QStringLiteral("select ID_VERSAO || '|' || ANO_FABRICACAO || '|' || ANO_MODELO || '|' || PORTAS "
                             "|| '|' || "
                             "ID_COR || '|' || KILOMETRAGEM || '|' || PRECO || '|' || PRECO_REVENDA || '|' || "
                             "ID_COMBUSTIVEL || '|' || PLACA || '|' || DESCRICAO || '|' || EMPRESA || '|' || "
                             "REVENDA "
                             "|| '|' || VEICULO || '|' || PRIORIDADE || '|' || RECURSO1 || '|' || TIPO from "
                             "ICA_ANUNCIO "
                             "where ID = '%1'")
                  .arg(Id))
        .toString();
  }

  // Service 13 (or 16 with pAnuncio) for vehicle "300" with the usual data.
  QString Cria(TICarrosMetodosClass &c, int Plano, int Prioridade, bool Recurso1,
               const QString &Opcionais = QStringLiteral("12,7,30")) {
    // The arguments are positional and many share a type, so the values are chosen to differ. Read
    // against the stored row, 5 is the colour, 4 the doors, 3 the fuel, 42000 the mileage, 2020
    // the model year and 2019 the year of manufacture. A swapped pair then shows in the row.
    // Changing a value also means changing the recorded request fixture and the expected row
    // texts.
    return c.ICarrosServico13(dm.SQLConnection, 1, 2, QStringLiteral("300"), 5, 4, 3, 42000, 2020, 2019, 4321, Plano,
                              Prioridade, 55990.9, 53000.25, QStringLiteral("ABC1D23"),
                              QStringLiteral("Único dono, revisões na concessionária D'Oro"), Opcionais, Recurso1);
  }
  // Sends the same vehicle with other mileage, prices and description and with no options, so a
  // row that was really rewritten can be told from the one Cria stored. Anuncio is the id being
  // changed, and the id iCarros answers may be another one.
  QString Altera(TICarrosMetodosClass &c, int Anuncio, int Plano, int Prioridade, bool Recurso1) {
    return c.ICarrosServico16(dm.SQLConnection, 1, 2, QStringLiteral("300"), 5, 4, 3, 43000, 2020, 2019, 4321, Anuncio,
                              Plano, Prioridade, 54990.5, 52000, QStringLiteral("ABC1D23"),
                              QStringLiteral("Baixou o preço"), {}, Recurso1);
  }

  // Shared by the fixture, the factory lambda and the library objects, so requests can still be
  // read after the client that made them is gone.
  std::shared_ptr<EstadoDupla> estado;
  // A new folder for each test, removed with its contents when the fixture is destroyed. The lead
  // log and the diagnostic files are written under it.
  QTemporaryDir dir;
};

// Builds a success answer, status code 0, with Retorno as a JSON text. The value goes in without
// escaping, so it suits ids and words like "true" but not a text with quotes or backslashes.
QString Resposta(const QString &Retorno) {
  return QStringLiteral("{\"Retorno\":\"%1\",\"Status\":{\"Codigo\":0}}").arg(Retorno);
}

// ---- the plan counter statement and the request pieces
// --------------------------------------------

TEST(ICarrosContadoresPlano, AtribuicoesNaOrdemComOsJuntadores) {
  // The coalesce is part of the expected statement because null + 1 is null in SQL: a counter that
  // was never set would otherwise stay null for good instead of going to 1.
  const QString p1 = QStringLiteral("PRIORIDADE1_UTILIZADA = coalesce(PRIORIDADE1_UTILIZADA, 0)");
  const QString p2 = QStringLiteral("PRIORIDADE2_UTILIZADA = coalesce(PRIORIDADE2_UTILIZADA, 0)");
  const QString r1 = QStringLiteral("RECURSO1_UTILIZADO = coalesce(RECURSO1_UTILIZADO, 0)");
  // Going down, a counter stops at 0.
  const auto desce = [](const char *c) {
    // QString::arg replaces each occurrence of %1, so one column name fills all three places. With
    // this statement a counter at 4 goes to 3, and one at 0 or null ends at 0 and never below.
    return QStringLiteral("%1 = case when coalesce(%1, 0) > 0 then coalesce(%1, 0) - 1 else 0 end")
        .arg(QLatin1String(c));
  };
  // The expected text is compared character by character, spaces included. An empty one means that
  // the moves cancel out to no assignment, and then Vazio() must also say so.
  struct Caso {
    const char *nome;
    std::function<void(TContadoresPlano &)> move;
    QString esperado;
  };
  // The cases fix both the order and the joiners. Assignments follow the order of the calls: a
  // second priority is joined by " , " and the resource by " ,  " with two blanks, or by " set  "
  // when it comes alone. Priority 0 stands for no priority, and 6 and -1 are ignored in the same
  // way, so they leave no assignment behind.
  const std::vector<Caso> casos = {
      {"prioridade 2 e recurso", [](TContadoresPlano &c) { c.Prioridade(2, +1), c.Recurso1(+1); },
       QStringLiteral(" set ") + p2 + QStringLiteral(" + 1 ,  ") + r1 + QStringLiteral(" + 1")},
      {"só o recurso", [](TContadoresPlano &c) { c.Prioridade(0, +1), c.Recurso1(+1); },
       QStringLiteral(" set  ") + r1 + QStringLiteral(" + 1")},
      {"nada", [](TContadoresPlano &c) { c.Prioridade(0, +1); }, QString()},
      {"fora de 1 a 5", [](TContadoresPlano &c) { c.Prioridade(6, +1), c.Prioridade(-1, -1); }, QString()},
      {"de 3 para 1", [](TContadoresPlano &c) { c.Prioridade(1, +1), c.Prioridade(3, -1); },
       QStringLiteral(" set ") + p1 + QStringLiteral(" + 1 , ") + desce("PRIORIDADE3_UTILIZADA")},
      {"de 3 para nenhuma", [](TContadoresPlano &c) { c.Prioridade(0, +1), c.Prioridade(3, -1); },
       QStringLiteral(" set ") + desce("PRIORIDADE3_UTILIZADA")},
      {"recurso que sai", [](TContadoresPlano &c) { c.Prioridade(1, -1), c.Recurso1(-1); },
       QStringLiteral(" set ") + desce("PRIORIDADE1_UTILIZADA") + QStringLiteral(" ,  ") +
           desce("RECURSO1_UTILIZADO")},
  };
  for (const Caso &k : casos) {
    TContadoresPlano c;
    k.move(c);
    EXPECT_EQ(c.Atribuicoes(), k.esperado) << k.nome;
    // Vazio() has to agree with the text, because an update with an empty set clause would not be
    // valid SQL. A caller can therefore rely on it to skip the statement.
    EXPECT_EQ(c.Vazio(), k.esperado.isEmpty()) << k.nome;
  }
  TContadoresPlano c;
  c.Prioridade(4, +1);
  // The comparison is literal, so even the irregular blanks around ID_PLANO count. The traces in
  // later tests also recognise counter statements by their beginning, "update ICA_PLANO_REVENDA".
  EXPECT_EQ(c.PorPlano(), QStringLiteral("update ICA_PLANO_REVENDA set PRIORIDADE4_UTILIZADA = "
                                         "coalesce(PRIORIDADE4_UTILIZADA, 0) + 1 where ID_DEALER = :ID_DEALER and   "
                                         "ID_PLANO  = :ID_PLANO"));
}

// Checks two static helpers that need neither a database nor a library: the parsing of the options
// text and the start moment sent when leads are asked for.
TEST(ICarrosContadoresPlano, OpcionaisEDataDeInicio) {
  using V = std::vector<qint32>;
  // The order of the text is kept, not sorted: "12,7,30" gives 12, 7, 30.
  EXPECT_EQ(TICarrosMetodosClass::ListaOpcionais(QStringLiteral("12,7,30")), (V{12, 7, 30}));
  EXPECT_EQ(TICarrosMetodosClass::ListaOpcionais(QString()), V{});
  // An empty text is a valid list with no options, but an empty item inside a list is an error, be
  // it first, in the middle or last. A single blank counts as an item that is no number, not as an
  // empty text.
  for (const char *ruim : {"1,,2", "1,2,", ",1", "1,x", " "})
    EXPECT_THROW(TICarrosMetodosClass::ListaOpcionais(QString::fromLatin1(ruim)), runtime::Exception) << ruim;
  // The moment is written as year, month, day, hour, minute and second with no separators and with
  // leading zeros, so 09:07:03 on 5 March becomes 20260305090703.
  EXPECT_EQ(TICarrosMetodosClass::DataInicioLeads(runtime::EncodeDateTime(2026, 3, 5, 9, 7, 3)),
            QStringLiteral("20260305090703"));
}

// Runs each listed service against a library that fails and checks that the failure comes out
// under the service's own title. The texts are compared exactly, so a reworded title has to be
// changed here as well.
TEST_F(AnunciosICarros, TextoDosErrosPorServico) {
  // With this set, the double records the call and then raises this text in place of an answer,
  // whatever the service number.
  estado->falha = QStringLiteral("sem rede");
  auto c = Cliente();
  double v = 0;
  TSQLConnection &con = dm.SQLConnection;
  // The arguments matter little, but each call must get as far as the library. That is why they
  // use dealership 1/2: for 1/3, which has no iCarros id, there would be no exchange and so no
  // error to wrap.
  const std::vector<std::pair<const char *, std::function<void()>>> casos = {
      {"Obtém Preços de um determinado modelo/ano/km",
       [&] { c->ICarrosServico10(con, 1, 2, 2020, 0, 1, v, v, v, v, v, v, v, v, v); }},
      {"Obtém Dealers", [&] { c->ICarrosServico11(con, 1, 2); }},
      {"Obtém Anúncios", [&] { c->ICarrosServico12(con, 1, 2); }},
      {"Envia Anúncio", [&] { Cria(*c, 7, 1, false); }},
      {"Exclui Anúncio", [&] { c->ICarrosServico14(con, 1, 2, 1); }},
      {"Informações Anúncio", [&] { c->ICarrosServico15(con, 1, 2, 1); }},
      {"Atualiza Anúncio", [&] { Altera(*c, 1, 7, 1, false); }},
      {"Envia Imagem Anúncio", [&] { c->ICarrosServico17(con, 1, 2, 1, QStringLiteral("x"), QStringLiteral("y")); }},
      {"Exclui Imagem de Anúncio", [&] { c->ICarrosServico18(con, 1, 2, 1, 2); }},
      {"Ordena Imagens", [&] { c->ICarrosServico19(con, 1, 2, QStringLiteral("1,2"), 1); }},
      {"Envia Anúncio Market Places",
       [&] {
         c->ICarrosServico70(con, 1, 2, {}, QStringLiteral("300"), 1, 4, 1, 0, 2020, 2020, 1, 7, 1, 1, 1, 0, 1, 1,
                             QStringLiteral("A"), QStringLiteral("T"), {}, QStringLiteral("SP"), QStringLiteral("C"),
                             false);
       }},
      {"Exclui Anúncio Market Places", [&] { c->ICarrosServico71(con, 1, 2, QStringLiteral("M1")); }},
      {"Obtém Anúncios Market Places", [&] { c->ICarrosServico72(con, 1, 2); }},
      {"Envia Imagem Anúncio Market Places",
       [&] { c->ICarrosServico73(con, 1, 2, QStringLiteral("M1"), QStringLiteral("x"), QStringLiteral("y"), 1); }},
      {"Exclui Imagem de Anúncio Market Places",
       [&] { c->ICarrosServico74(con, 1, 2, QStringLiteral("M1"), QStringLiteral("F1")); }},
  };
  for (const auto &[titulo, chamada] : casos) {
    const QString esperado = QStringLiteral("Erro ao processar serviço [%1]: sem rede").arg(QString::fromUtf8(titulo));
    try {
      chamada();
      ADD_FAILURE() << titulo;
    } catch (const runtime::Exception &e) {
      EXPECT_EQ(e.Message(), esperado);
    }
    // The error leaves by two ways, the exception and the JSON kept in Retorno(). Both have to
    // carry the same text, so a caller that reads only the JSON learns the same reason.
    ICarros::TErroProcessoClass erro;
    erro.AssignFromJSON(c->Retorno());
    EXPECT_EQ(erro.Erro, esperado) << titulo;
  }
}

// ---- prices and plans
// -------------------------------------------------------------------------------

TEST_F(AnunciosICarros, PrecosNacionaisEDoEstado) {
  // This block and the next are fragments without outer braces, because they are placed inside the
  // Precos object of the answers below. The figures differ between the blocks so that a value read
  // from the wrong one is noticed.
  const QString brasil = QStringLiteral(
      "\"cotacaoBrasil\":{\"precoFipe\":50000.5,\"precoMaximo\":60000,"
      "\"precoMinimo\":40000,\"precoMedio\":51000}");
  const QString uf = QStringLiteral(
      "\"cotacaoUF\":{\"precoFipe\":50100,\"precoMaximo\":59000,\"precoMinimo\":41000,"
      "\"precoMedio\":52000.75}");
  // The nine expected values follow the output parameters: the general FIPE price, then FIPE,
  // maximum, minimum and average for Brazil, then the same four for the state.
  struct Caso {
    const char *nome;
    QString resposta;
    std::vector<double> esperado;
  };
  // A block missing from the answer gives zeros for its own outputs and leaves the other block's
  // values intact. An answer with no prices and no error status counts as a valid answer of nine
  // zeros.
  const std::vector<Caso> casos = {
      {"os dois blocos",
       QStringLiteral("{\"Precos\":{\"precoFipe\":49999,%1,%2}}").arg(brasil, uf),
       {49999, 50000.5, 60000, 40000, 51000, 50100, 59000, 41000, 52000.75}},
      {"sem o bloco do estado",
       QStringLiteral("{\"Precos\":{\"precoFipe\":49999,%1}}").arg(brasil),
       {49999, 50000.5, 60000, 40000, 51000, 0, 0, 0, 0}},
      {"sem preços", QStringLiteral("{\"Status\":{\"Codigo\":0}}"), std::vector<double>(9, 0.0)},
      {"sem preços nem status", QStringLiteral("{}"), std::vector<double>(9, 0.0)},
  };
  auto c = Cliente();
  for (const Caso &k : casos) {
    // The queue is replaced, not appended to. The double keeps repeating its last answer, so an
    // answer added with Responde would come after the previous case's and this call would get the
    // old one.
    estado->respostas[10] = QStringList{k.resposta};
    // The outputs start at -1, a value no answer contains, so an expected 0 proves that the client
    // wrote it.
    std::vector<double> p(9, -1);
    c->ICarrosServico10(dm.SQLConnection, 1, 2, 2020, 35000, 4321, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7],
                        p[8]);
    EXPECT_EQ(p, k.esperado) << k.nome;
  }
  // The caller gave only the year, mileage and version. CNPJ and UF come from the dealership's row
  // in GER_REVENDA, which is why the fixture fills both.
  EXPECT_EQ(estado->Requisicoes(10).first(),
            QStringLiteral("{\"Ano\":2020,\"CNPJ\":\"11222333000181\",\"Km\":35000,\"UF\":\"SP\","
                           "\"VersaoID\":4321}"));

  // An error answer carries no prices: it fails with its status, and no price of 0 reaches the
  // caller as though iCarros had quoted it.
  estado->respostas[10] = QStringList{QStringLiteral("{\"Status\":{\"Codigo\":404,\"Descricao\":\"Versão inexistente\"}}")};
  std::vector<double> p(9, -1);
  try {
    c->ICarrosServico10(dm.SQLConnection, 1, 2, 2020, 35000, 4321, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7],
                        p[8]);
    ADD_FAILURE() << "status de erro";
  } catch (const runtime::Exception &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Erro ao processar serviço [Obtém Preços de um determinado modelo/ano/km]: "
                                          "Código=404 Descrição=Versão inexistente"));
  }
  // Still -1 and not 0: the status is checked before any output is touched, so the caller's
  // variables hold what they held before the call.
  EXPECT_EQ(p, std::vector<double>(9, -1));

  // Switched off: the outputs stay as they were.
  c->ICarrosServico10(dm.SQLConnection, 1, 3, 2020, 0, 1, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
  EXPECT_EQ(p, std::vector<double>(9, -1));
}

// One answer brings three plans for each of two dealers, with the same plan numbers 7, 8 and 9
// under both. A plan is thus identified by dealer and number together, and matching on the number
// alone would mix the rows.
TEST_F(AnunciosICarros, PlanosDosDealersAtualizadosOuInseridos) {
  // The stored row disagrees with the answer on condition and quota, so the update is visible: 'U'
  // becomes 'N' and the priority 1 quota goes from 1 to 10. Its usage of 3 must survive.
  Executa(
      QStringLiteral("insert into ICA_PLANO_REVENDA (ID_DEALER, ID_PLANO, NOVO_USADO, PRIORIDADE1, "
                     "PRIORIDADE1_UTILIZADA) values (555, 7, 'U', 1, 3)"));
  // One base number gives three different quotas: base for priority 1, base + 1 for priority 2 and
  // base + 2 for priority 5, so base 10 reads back as "10,11,12". The lone % at the end of one
  // literal joins the 4 that begins the next and forms %4, so the two pieces must stay next to
  // each other.
  const auto plano = [](int dealer, int id, bool zeroKm, int base) {
    return QStringLiteral(
               "{\"id\":%1,\"dealerId\":%2,\"publishProviderId\":9,\"zeroKm\":%3,\"priority1Qty\":%"
               "4,"
               "\"priority2Qty\":%5,\"priority3Qty\":0,\"priority4Qty\":0,\"priority5Qty\":%6,"
               "\"feature1Qty\":1,\"feature2Qty\":2,\"feature3Qty\":3}")
        .arg(id)
        .arg(dealer)
        .arg(zeroKm ? u"true" : u"false")
        .arg(base)
        .arg(base + 1)
        .arg(base + 2);
  };
  estado->Responde(11, QStringLiteral("{\"Dealers\":[{\"id\":555,\"name\":\"Loja\",\"dealerPublishPlans\":[%1,%2,%3]},"
                                      "{\"id\":556,\"dealerPublishPlans\":[%4,%5,%6]}],\"Status\":{\"Codigo\":0}}")
                           .arg(plano(555, 7, true, 10), plano(555, 8, false, 0), plano(555, 9, false, 0),
                                plano(556, 7, false, 1), plano(556, 8, false, 1), plano(556, 9, true, 1)));
  auto c = Cliente();
  c->ICarrosServico11(dm.SQLConnection, 1, 2);
  // In "555/7 9N 10,11,12 123" the 9 is the provider, N comes from zeroKm true (false gives U),
  // the next three numbers are quotas 1, 2 and 5, and 123 is the three resource quotas written
  // together.
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ID_DEALER || '/' || ID_PLANO || ' ' || ID_PROVEDOR || NOVO_USADO || "
                                          "' ' || PRIORIDADE1 || ',' || PRIORIDADE2 || ',' || PRIORIDADE5 || ' ' || "
                                          "RECURSO1 || RECURSO2 || RECURSO3 from ICA_PLANO_REVENDA order by 1")),
            (QStringList{QStringLiteral("555/7 9N 10,11,12 123"), QStringLiteral("555/8 9U 0,1,2 123"),
                         QStringLiteral("555/9 9U 0,1,2 123"), QStringLiteral("556/7 9U 1,2,3 123"),
                         QStringLiteral("556/8 9U 1,2,3 123"), QStringLiteral("556/9 9N 1,2,3 123")}));
  EXPECT_EQ(Contadores(555, 7),
            QStringLiteral("3 0 0 0 0 0"));  // the usage is not the plan's to change
  EXPECT_EQ(estado->Requisicoes(11).first(), QStringLiteral("{\"CNPJ\":\"11222333000181\"}"));

  // An error status, or no status at all, fails before anything is written.
  const std::pair<QString, QString> erros[] = {
      {QStringLiteral(",\"Status\":{\"Codigo\":5,\"Descricao\":\"Sem permissão\"}"),
       QStringLiteral("Código=5 Descrição=Sem permissão")},
      {QString(), QStringLiteral("Código= Descrição=")},
  };
  // Unlike the price service, which takes an answer without a status as one without prices, this
  // service demands a status. When it is missing, the message keeps its shape with both values
  // blank.
  for (const auto &[status, texto] : erros) {
    estado->respostas[11] =
        QStringList{QStringLiteral("{\"Dealers\":[{\"id\":557,\"dealerPublishPlans\":[%1]}]%2}")
                        .arg(plano(557, 1, false, 1), status)};
    // Dealer 557 appears only in these refused answers, so a count of 0 shows that the status was
    // checked before the first plan was written.
    try {
      c->ICarrosServico11(dm.SQLConnection, 1, 2);
      ADD_FAILURE() << texto.toStdString();
    } catch (const runtime::Exception &e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Erro ao processar serviço [Obtém Dealers]: ") + texto);
    }
    EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_PLANO_REVENDA where ID_DEALER = 557")).toInt(), 0);
  }
}

// Services 12 and 72 recount from the full list of ads instead of adjusting by one. The counters
// of the dealer's own plans are replaced, including those of plans the answer does not mention in
// a usable way, while another dealer's plan keeps its numbers.
TEST_F(AnunciosICarros, RecontagemReescreveTodosOsPlanosDoDealer) {
  SementePlanos();
  // Plan 7: priority 1, priority 3 with resource 1. Plan 9 is another dealer's, plan 50 unknown,
  // priority 6 and 2.5 are no priority.
  estado->Responde(12,
                   QStringLiteral("{\"Anuncios\":[{\"Id\":1,\"Publishes\":[{\"planId\":7,\"priority\":1,\"feature1\":"
                                  "false}]},"
                                  "{\"Id\":2,\"Publishes\":[{\"planId\":7,\"priority\":3,\"feature1\":true},"
                                  "{\"planId\":9,\"priority\":1,\"feature1\":true},{\"planId\":50,\"priority\":2}]},"
                                  "{\"Id\":3,\"Publishes\":[{\"planId\":8,\"priority\":6},{\"planId\":8,\"priority\":2."
                                  "5}]}]}"));
  // Queued behind the list of ads, so the first call gets the ads and the second one gets this
  // error.
  estado->Responde(12, QStringLiteral("{\"Status\":{\"Codigo\":500,\"Descricao\":\"Falha\"}}"));
  auto c = Cliente();
  c->ICarrosServico12(dm.SQLConnection, 1, 2);
  EXPECT_EQ(estado->Requisicoes(12).first(), QStringLiteral("{\"CNPJ\":\"11222333000181\",\"DealerID\":555}"));
  // Ad 1 gives priority 1, ad 2 gives priority 3 and the resource. The priority 3 counter goes
  // from the seeded 4 to 1, which shows that the count replaces the old value and is not added to
  // it.
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("1 0 1 0 0 1"));
  // The seeded resource count of 2 is gone: the two entries for plan 8 have priorities 6 and 2.5
  // and no resource mark, so they count nothing.
  EXPECT_EQ(Contadores(555, 8), QStringLiteral("0 0 0 0 0 0"));
  // Plan 9 is named in ad 2 but belongs to dealer 999, so its count stays at 3.
  EXPECT_EQ(Contadores(999, 9), QStringLiteral("3 0 0 0 0 0"));

  // An error answer lists no ads: it fails with its status and the counters stay as they were.
  try {
    c->ICarrosServico12(dm.SQLConnection, 1, 2);
    ADD_FAILURE() << "status de erro";
  } catch (const runtime::Exception &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Erro ao processar serviço [Obtém Anúncios]: Código=500 Descrição=Falha"));
  }
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("1 0 1 0 0 1"));
  EXPECT_EQ(Contadores(999, 9), QStringLiteral("3 0 0 0 0 0"));

  // A status 0 with no ads is a dealer with nothing published: every counter of the dealer goes to 0.
  estado->respostas[12] = QStringList{QStringLiteral("{\"Anuncios\":[],\"Status\":{\"Codigo\":0}}")};
  c->ICarrosServico12(dm.SQLConnection, 1, 2);
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 0 0 0 0"));
  EXPECT_EQ(Contadores(999, 9), QStringLiteral("3 0 0 0 0 0"));

  // The marketplace twin counts priorities given as the texts "1" to "5" only.
  estado->Responde(72,
                   QStringLiteral("{\"Retorno\":[{\"id\":\"A\",\"publishes\":{\"ICARROS\":{\"planId\":\"7\","
                                  "\"priorityId\":\"2\","
                                  "\"feature1\":true}}},{\"id\":\"B\",\"publishes\":{\"ICARROS\":{\"planId\":\"7\","
                                  "\"priorityId\":\"\",\"feature1\":true}}},{\"id\":\"C\",\"publishes\":{\"ICARROS\":{"
                                  "\"planId\":"
                                  "\"8\",\"priorityId\":\"02\"}}},{\"id\":\"D\",\"publishes\":{\"ICARROS\":{\"planId\":"
                                  "\"\","
                                  "\"priorityId\":\"1\"}}},{\"id\":\"E\",\"publishes\":null}]}"));
  c->ICarrosServico72(dm.SQLConnection, 1, 2);
  // Ad A gives priority 2 and the resource. Ad B has an empty priority but still holds the
  // resource, hence 1 and 2. Ad C's "02" is not a valid priority text, ad D names no plan and ad E
  // has no publication at all, so those three add nothing.
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 1 0 0 0 2"));
  EXPECT_EQ(Contadores(555, 8), QStringLiteral("0 0 0 0 0 0"));
  EXPECT_EQ(Contadores(999, 9), QStringLiteral("3 0 0 0 0 0"));

  // Nor does an error answer of the twin touch the counters.
  estado->respostas[72] = QStringList{QStringLiteral("{\"Status\":{\"Codigo\":9,\"Descricao\":\"Fora\"}}")};
  try {
    c->ICarrosServico72(dm.SQLConnection, 1, 2);
    ADD_FAILURE() << "status de erro do 72";
  } catch (const runtime::Exception &e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("Erro ao processar serviço [Obtém Anúncios Market Places]: Código=9 Descrição=Fora"));
  }
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 1 0 0 0 2"));
}

// ---- ads
// ------------------------------------------------------------------------------------------

TEST_F(AnunciosICarros, AnuncioCriadoAlteradoEExcluidoMoveOsContadores) {
  // The test follows one ad through creation, a change in place, a change that brings a new id,
  // and removal. The steps build on each other: each expected counter text starts from the
  // previous one, so a step cannot be moved or dropped alone.
  SementePlanos();
  Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, NOVO_USADO) values (1, 300, 'U')"));
  auto c = Cliente();

  // Create: the row and priority 2 with resource 1 on plan 7.
  estado->Responde(13, Resposta(QStringLiteral("880001")));
  EXPECT_EQ(Cria(*c, 7, 2, true), QStringLiteral("880001"));
  // ConfereGolden gives an empty text when the request matches the recorded file, so anything else
  // shows up in the failure message. A line break is added to the request before it is compared.
  EXPECT_EQ(testsupport::ConfereGolden(estado->Requisicoes(13).first() + u'\n',
                                       QStringLiteral("tests/modules/icarros/fixtures/envio13_anuncio.json")),
            QString());
  // The year of manufacture, 2019, is stored before the model year, 2020, the reverse of the order
  // in the call. Prices read back with two decimals, 55990.9 as 55990.90, and the apostrophe in
  // the description reaches the row unharmed.
  EXPECT_EQ(Anuncio(QStringLiteral("880001")),
            QStringLiteral("4321|2019|2020|4|5|42000|55990.90|53000.25|3|ABC1D23|Único dono, revisões na "
                           "concessionária D'Oro|1|2|300|2|S|ICA"));
  EXPECT_EQ(Le(QStringLiteral("select DTA_CRIACAO || '' from ICA_ANUNCIO where ID = '880001'")).toString(),
            QStringLiteral("2026-03-15 10:30:00.0000"));
  // From the seeded "0 0 4 0 0 0", priority 2 and the resource each go up by one. The 4 of
  // priority 3 belongs to the seed and must not move.
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 1 4 0 0 1"));

  // Change in place from priority 2 to 1, resource kept: one up, one down, the row rewritten.
  estado->Responde(16, Resposta(QStringLiteral("880001")));
  EXPECT_EQ(Altera(*c, 880001, 7, 1, true), QStringLiteral("880001"));
  EXPECT_EQ(testsupport::ConfereGolden(estado->Requisicoes(16).first() + u'\n',
                                       QStringLiteral("tests/modules/icarros/fixtures/envio16_anuncio.json")),
            QString());
  // Priority 1 goes up and priority 2 goes down. The resource was held and is asked for again, so
  // it stays at 1 and is not counted twice.
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("1 0 4 0 0 1"));
  EXPECT_EQ(Anuncio(QStringLiteral("880001")),
            QStringLiteral("4321|2019|2020|4|5|43000|54990.50|52000.00|3|ABC1D23|Baixou o preço|1|2|300|1|S|ICA"));
  EXPECT_EQ(Le(QStringLiteral("select DTA_ALTERACAO || '' from ICA_ANUNCIO where ID = '880001'")).toString(),
            QStringLiteral("2026-03-15 10:30:00.0000"));

  // iCarros gives it a new id: the old row and its pictures go, the new row comes, and the old
  // priority is the one released (priority 1 to 3, resource 1 dropped).
  Executa(QStringLiteral("insert into ICA_ANUNCIO_FOTO (ID_ANUNCIO, ID_FOTO) values ('880001', '1')"));
  // The creation date is moved back so that the expected 15/03/2026 10:30 can come only from a
  // newly inserted row. If the old row were merely given the new id, it would still show January.
  Executa(QStringLiteral("update ICA_ANUNCIO set DTA_CRIACAO = '2026-01-01' where ID = '880001'"));
  estado->respostas[16] = QStringList{Resposta(QStringLiteral("880002"))};
  EXPECT_EQ(Altera(*c, 880001, 7, 3, false), QStringLiteral("880002"));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ID || ' ' || PRIORIDADE || RECURSO1 || ' ' || DTA_CRIACAO from "
                                          "ICA_ANUNCIO")),
            QStringList{QStringLiteral("880002 3N 2026-03-15 10:30:00.0000")});
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO_FOTO")).toInt(), 0);
  // The change releases priority 1 (1 to 0) and the resource (1 to 0) and takes priority 3 (4 to
  // 5). The values to release come from the old row, so they must be read before that row is
  // deleted.
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 5 0 0 0"));

  // From priority 3 to none.
  estado->respostas[16] = QStringList{Resposta(QStringLiteral("880002"))};
  Altera(*c, 880002, 7, 0, false);
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 4 0 0 0"));

  // Delete: only "true" exactly; then the plans of the vehicle's condition (used: plan 7, not the
  // new-vehicle plan 8) release it, and the row and its pictures go.
  Executa(QStringLiteral("update ICA_ANUNCIO set PRIORIDADE = 5, RECURSO1 = 'S' where ID = '880002'"));
  Executa(QStringLiteral("insert into ICA_ANUNCIO_FOTO (ID_ANUNCIO, ID_FOTO) values ('880002', '1')"));
  estado->Responde(14, Resposta(QStringLiteral("TRUE")));
  estado->Responde(14, Resposta(QStringLiteral("true")));
  // The answer is handed back as it came, but the comparison is case sensitive: "TRUE" is not
  // taken as a removal and the row stays.
  EXPECT_EQ(c->ICarrosServico14(dm.SQLConnection, 1, 2, 880002), QStringLiteral("TRUE"));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO")).toInt(), 1);
  EXPECT_EQ(c->ICarrosServico14(dm.SQLConnection, 1, 2, 880002), QStringLiteral("true"));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO")).toInt(), 0);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO_FOTO")).toInt(), 0);
  // Plan 7 held neither priority 5 nor the resource: its counters stop at 0.
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 4 0 0 0"));
  // Plan 8 keeps its resource count of 2 although the removed row carried the resource mark, so
  // the release did not spread to the dealer's other plan.
  EXPECT_EQ(Contadores(555, 8), QStringLiteral("0 0 0 0 0 2"));
  EXPECT_EQ(estado->Requisicoes(14).first(),
            QStringLiteral("{\"AnuncioID\":880002,\"CNPJ\":\"11222333000181\",\"DealerID\":555}"));

  // Deleting an ad that is not stored here moves nothing.
  c->ICarrosServico14(dm.SQLConnection, 1, 2, 123);
  // The double repeats its last answer, so iCarros says "true" here as well. With no row for id
  // 123 there is no priority or resource to give back, and the counters stay.
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 4 0 0 0"));
}

// Only a stored "S" holds resource 1 of the plan: a change of an ad with no row here, or whose row
// has no resource mark, gives back no resource it never took.
TEST_F(AnunciosICarros, AlteracaoSoDevolveORecursoQueOAnuncioTinha) {
  // linha is a ready-made list of SQL values, or a null pointer when the base holds no row for the
  // ad. plano7 is the counter text expected after the change.
  struct Caso {
    const char *nome;
    const char *linha;  // the stored row, or none
    bool recurso;       // resource 1 asked by the change
    const char *plano7;
  };
  // Plan 7 starts as "0 0 4 0 0 0"; the change asks priority 1.
  const Caso casos[] = {
      {"sem linha, sem recurso", nullptr, false, "1 0 4 0 0 0"},
      {"sem linha, com recurso", nullptr, true, "1 0 4 0 0 1"},
      {"recurso sem marca, sem recurso", "(880001, 1, 2, '300', 3, null, 'ICA', 7)", false, "1 0 3 0 0 0"},
      {"recurso 'N', com recurso", "(880001, 1, 2, '300', 3, 'N', 'ICA', 7)", true, "1 0 3 0 0 1"},
      // The resource the row held goes back; the plan had none counted, so it stays at 0.
      {"recurso 'S', sem recurso", "(880001, 1, 2, '300', 3, 'S', 'ICA', 7)", false, "1 0 3 0 0 0"},
  };
  SementePlanos();
  auto c = Cliente();
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.nome);
    // The change in the previous round may have left a row behind. Without this the cases with no
    // stored row would find one and release its priority.
    Executa(QStringLiteral("delete from ICA_ANUNCIO"));
    // Sets plan 7 back before each case. Priority 1 and the resource start as null, not 0, so the
    // cases also cover counting up from and releasing on a counter that was never set.
    Executa(QStringLiteral("update ICA_PLANO_REVENDA set PRIORIDADE1_UTILIZADA = null, PRIORIDADE3_UTILIZADA = 4, "
                           "RECURSO1_UTILIZADO = null where ID_PLANO = 7"));
    if (k.linha)
      Executa(QStringLiteral("insert into ICA_ANUNCIO (ID, EMPRESA, REVENDA, VEICULO, PRIORIDADE, RECURSO1, TIPO, "
                             "ID_PLANO) values ") +
              QString::fromUtf8(k.linha));
    estado->respostas[16] = QStringList{Resposta(QStringLiteral("880001"))};
    EXPECT_EQ(Altera(*c, 880001, 7, 1, k.recurso), QStringLiteral("880001"));
    // With a stored row, priority 3 goes from 4 to 3 because the row held it. Without a row it
    // stays at 4, since nothing is known to have been taken. Priority 1, asked by the change, goes
    // from null to 1 in each case.
    EXPECT_EQ(Contadores(555, 7), QString::fromUtf8(k.plano7));
  }
}

// An ad may be stored and counted only once iCarros has given it an id, so the test goes through
// the ways of getting none: no id in the answer, options that fail before sending, and a
// dealership without iCarros.
TEST_F(AnunciosICarros, AnuncioSemIdOuComOpcionaisRuinsNaoGravaNada) {
  SementePlanos();
  auto c = Cliente();
  struct Caso {
    const char *retorno;
    bool falha;
  };
  // "0" and an empty text mean that no ad was created: the caller gets them back and there is no
  // error. "abc" is an error, because this service expects a numeric id, whereas the marketplace
  // service accepts text ids.
  for (const Caso &k : {Caso{"0", false}, Caso{"", false}, Caso{"abc", true}}) {
    estado->respostas[13] = QStringList{Resposta(QString::fromLatin1(k.retorno))};
    try {
      EXPECT_EQ(Cria(*c, 7, 1, true), QString::fromLatin1(k.retorno));
      // Reached only when the call did not raise, so it fails for a case that should have raised.
      // The check at the start of the catch block covers the opposite.
      EXPECT_FALSE(k.falha) << k.retorno;
    } catch (const runtime::Exception &e) {
      EXPECT_TRUE(k.falha) << k.retorno;
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro ao processar serviço [Envia Anúncio]: ")));
    }
  }
  // A trailing comma fails before anything is asked.
  estado->chamadas.clear();
  EXPECT_THROW(Cria(*c, 7, 1, true, QStringLiteral("12,7,")), runtime::Exception);
  // The options are parsed before the exchange. If that came later, iCarros could publish an ad
  // while the failure kept its row from being stored here.
  EXPECT_TRUE(estado->chamadas.empty());
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO")).toInt(), 0);
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 4 0 0 0"));

  // Priority 0 without resource: the ad is stored, no counter statement runs.
  int comandosPlano = 0;
  dm.SQLConnection.OnTrace = [&](const QString &sql) {
    if (sql.startsWith(QStringLiteral("update ICA_PLANO_REVENDA"))) ++comandosPlano;
  };
  estado->respostas[13] = QStringList{Resposta(QStringLiteral("5"))};
  Cria(*c, 7, 0, false, {});
  // Priority 0 and no resource leave the set of assignments empty, so the statement is skipped and
  // not sent without a set clause.
  EXPECT_EQ(comandosPlano, 0);
  // A null options text is sent as an empty list, so the field is still present in the request.
  EXPECT_TRUE(estado->Requisicoes(13).last().contains(QStringLiteral("\"equipmentsIds\":[]")));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO")).toInt(), 1);

  // A dealership without iCarros asks and writes nothing.
  estado->chamadas.clear();
  EXPECT_TRUE(c->ICarrosServico13(dm.SQLConnection, 1, 3, QStringLiteral("1"), 1, 1, 1, 1, 1, 1, 1, 7, 1, 1, 1, {}, {},
                                  {}, false)
                  .isEmpty());
  // Service 17 returns a number, so it answers -1 when iCarros is off, where service 13 above
  // returns an empty text.
  EXPECT_EQ(c->ICarrosServico17(dm.SQLConnection, 1, 3, 1, {}, {}), -1);
  EXPECT_TRUE(estado->chamadas.empty());
}

TEST_F(AnunciosICarros, ImagensDoAnuncio) {
  // Photo '1' exists under both ad 10 and ad 11, so a delete that matched the photo id alone would
  // also take the other ad's row.
  for (const char *sql : {"insert into ICA_ANUNCIO_FOTO (ID_ANUNCIO, ID_FOTO) values ('10', '1')",
                          "insert into ICA_ANUNCIO_FOTO (ID_ANUNCIO, ID_FOTO) values ('10', '2')",
                          "insert into ICA_ANUNCIO_FOTO (ID_ANUNCIO, ID_FOTO) values ('11', '1')"})
    Executa(QString::fromUtf8(sql));
  estado->Responde(17, QStringLiteral("{\"Retorno\":991,\"Status\":{\"Codigo\":0}}"));
  estado->Responde(18, Resposta(QStringLiteral("false")));
  estado->Responde(18, Resposta(QStringLiteral("true")));
  estado->Responde(19, Resposta(QStringLiteral("true")));
  auto c = Cliente();
  // Here Retorno is a bare number in the JSON and comes back as an integer. The call stores no row
  // itself: the count below is still the three rows inserted above.
  EXPECT_EQ(c->ICarrosServico17(dm.SQLConnection, 1, 2, 10, QStringLiteral("AAAA"), QStringLiteral("image/jpeg")), 991);
  EXPECT_EQ(estado->Requisicoes(17).first(),
            QStringLiteral("{\"AnuncioID\":10,\"CNPJ\":\"11222333000181\",\"DealerID\":555,\"Imagem\":{\"conteudo\":"
                           "\"AAAA\",\"mimetype\":\"image/jpeg\"}}"));
  // The queue answers "false" first and "true" next. The photo's row goes only on the second, so a
  // refusal leaves the table as it was.
  EXPECT_EQ(c->ICarrosServico18(dm.SQLConnection, 1, 2, 10, 1), QStringLiteral("false"));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO_FOTO")).toInt(), 3);
  EXPECT_EQ(c->ICarrosServico18(dm.SQLConnection, 1, 2, 10, 1), QStringLiteral("true"));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ID_ANUNCIO || '/' || ID_FOTO from ICA_ANUNCIO_FOTO order by 1")),
            (QStringList{QStringLiteral("10/2"), QStringLiteral("11/1")}));
  EXPECT_EQ(c->ICarrosServico19(dm.SQLConnection, 1, 2, QStringLiteral("[2,1]"), 10), QStringLiteral("true"));
  EXPECT_EQ(estado->Requisicoes(19).first(), QStringLiteral("{\"AnuncioID\":10,\"CNPJ\":\"11222333000181\","
                                                            "\"DealerID\":555,\"Ordem\":\"[2,1]\"}"));
}

// ---- leads
// ----------------------------------------------------------------------------------------

TEST_F(AnunciosICarros, BuscaDeLeadsPorRevendaComCota) {
  // 1/2 (dealer 555) was never polled; 1/4 (777) last brought leads on 14/03 at 10:30; 1/5 (888)
  // has plans with no priority quota; 1/6 has no plan.
  for (const char *sql : {
           "insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, ID_NO_ICARROS, "
           "DTA_ULT_BUSCA_ICARROS_CONT) values "
           "(1, 4, '33444555000110', 777, '2026-03-14 10:30:00')",
           "insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, ID_NO_ICARROS) values (1, 5, "
           "'44555666000100', 888)",
           "insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, ID_NO_ICARROS) values (1, 6, "
           "'55666777000100', 999)",
           "insert into ICA_PLANO_REVENDA (ID_DEALER, ID_PLANO, PRIORIDADE1) values (555, 1, 0)",
           "insert into ICA_PLANO_REVENDA (ID_DEALER, ID_PLANO, PRIORIDADE4) values (555, 2, 3)",
           "insert into ICA_PLANO_REVENDA (ID_DEALER, ID_PLANO, PRIORIDADE5) values (777, 3, 1)",
           "insert into ICA_PLANO_REVENDA (ID_DEALER, ID_PLANO, PRIORIDADE1, PRIORIDADE2) values "
           "(888, 4, 0, null)",
       })
    Executa(QString::fromUtf8(sql));
  // The answers are handed out in call order: the first dealership asked gets one lead, the second
  // gets an empty list.
  estado->Responde(21, QStringLiteral("{\"Leads\":[{\"nome\":\"Ana\",\"email\":\"ana@exemplo.com\"}],"
                                      "\"Status\":{\"Codigo\":0}}"));
  estado->Responde(21, QStringLiteral("{\"Leads\":[],\"Status\":{\"Codigo\":0}}"));
  int varreduras = 0;
  dm.SQLConnection.OnTrace = [&](const QString &sql) {
    // This fragment of SQL marks the sale transmission step that closes the job, and counting it
    // shows whether, and how often, the job got that far.
    if (sql.contains(QStringLiteral("FMV.ID_REQUISICAO_VENDA is null"))) ++varreduras;
  };
  auto c = Cliente();
  c->ICarrosServico21(dm.SQLConnection);
  // Dealer 555 was never polled, so its search starts at midnight of the current day. Dealer 777
  // starts one hour before its last poll, 09:30 for a poll at 10:30, so the two searches overlap.
  // Dealer 555 is asked once though it has two plans, one with a zero quota: a single quota above
  // zero is enough.
  EXPECT_EQ(estado->Requisicoes(21),
            (QStringList{QStringLiteral("{\"CNPJ\":\"11222333000181\",\"DataInicio\":\"20260315000000\","
                                        "\"DealerID\":555}"),
                         QStringLiteral("{\"CNPJ\":\"33444555000110\",\"DataInicio\":\"20260314093000\","
                                        "\"DealerID\":777}")}));
  // The poll moment moves to now only where leads came. 1/4 got an empty list and keeps 14/03 at
  // 10:30, so its next search starts from the same point.
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select REVENDA || ' ' || coalesce(DTA_ULT_BUSCA_ICARROS_CONT, '-') from "
                                          "GER_REVENDA where REVENDA in (2, 4) order by REVENDA")),
            (QStringList{QStringLiteral("2 2026-03-15 10:30:00.0000"), QStringLiteral("4 2026-03-14 10:30:00.0000")}));
  QFile log(dir.path() + QStringLiteral("/leads.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QList<QByteArray> linhas = log.readAll().split('\n');
  // Two lines give three pieces: each line ends in CR LF, so the split at LF leaves a CR on each
  // line and an empty piece after the last one. The empty answer is logged too.
  ASSERT_EQ(linhas.size(), 3);
  EXPECT_TRUE(linhas[0].startsWith("15-03-26 10:30:00.000 - {\"Leads\":[{\"nome\":\"Ana\""));
  EXPECT_EQ(linhas[1], QByteArray("15-03-26 10:30:00.000 - {\"Leads\":[],\"Status\":{\"Codigo\":0}}\r"));
  EXPECT_EQ(varreduras, 1);

  // A failing call ends the job: no further dealership, no sale transmission.
  estado->falha = QStringLiteral("fora do ar");
  estado->chamadas.clear();
  varreduras = 0;
  EXPECT_THROW(c->ICarrosServico21(dm.SQLConnection), runtime::Exception);
  // The double records a call before it raises, so the one entry is the failed call itself and the
  // second dealership was never asked.
  EXPECT_EQ(estado->chamadas.size(), 1u);
  EXPECT_EQ(varreduras, 0);
}

// The leads are kept in the log alone: a poll whose answer the log could not take leaves the poll
// moment where it was, so the next poll asks for the same leads again; the job still goes on.
TEST_F(AnunciosICarros, LeadsForaDoLogNaoMovemABusca) {
  for (const char *sql : {
           "insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, ID_NO_ICARROS, "
           "DTA_ULT_BUSCA_ICARROS_CONT) values "
           "(1, 4, '33444555000110', 777, '2026-03-14 10:30:00')",
           "insert into ICA_PLANO_REVENDA (ID_DEALER, ID_PLANO, PRIORIDADE4) values (555, 2, 3)",
           "insert into ICA_PLANO_REVENDA (ID_DEALER, ID_PLANO, PRIORIDADE5) values (777, 3, 1)",
       })
    Executa(QString::fromUtf8(sql));
  const QString comLeads = QStringLiteral(
      "{\"Leads\":[{\"nome\":\"Ana\"},{\"nome\":\"Bia\"}],\"Status\":{\"Codigo\":0}}");
  int varreduras = 0;
  dm.SQLConnection.OnTrace = [&](const QString &sql) {
    if (sql.contains(QStringLiteral("FMV.ID_REQUISICAO_VENDA is null"))) ++varreduras;
  };
  const QString momentos = QStringLiteral(
      "select REVENDA || ' ' || coalesce(DTA_ULT_BUSCA_ICARROS_CONT, '-') from GER_REVENDA where "
      "REVENDA in (2, 4) "
      "order by REVENDA");

  ICarros::TOpcoesICarros semLog;
  // The folder "sem/pasta" does not exist, so the log file cannot be opened for writing. Cliente()
  // keeps this path because it is not empty.
  semLog.ArquivoLogLeads = dir.path() + QStringLiteral("/sem/pasta/leads.txt");
  estado->Responde(21, comLeads);
  estado->Responde(21, comLeads);
  Cliente(semLog)->ICarrosServico21(dm.SQLConnection);
  // The failure to write the log for the first dealership does not stop the second from being
  // asked, and the transmission step still runs once.
  EXPECT_EQ(estado->Requisicoes(21).size(), 2);
  EXPECT_EQ(varreduras, 1);
  // The "-" stands for a null moment: 1/2 still counts as never polled, and 1/4 keeps its old
  // moment although both answers held leads.
  EXPECT_EQ(PrimeiraColuna(momentos),
            (QStringList{QStringLiteral("2 -"), QStringLiteral("4 2026-03-14 10:30:00.0000")}));

  // The log takes them: both moments move.
  estado->Responde(21, comLeads);
  estado->Responde(21, comLeads);
  Cliente()->ICarrosServico21(dm.SQLConnection);
  EXPECT_EQ(estado->Requisicoes(21).size(), 4);
  // Requests 0 and 2 are those of dealer 555 in the first and second runs. Equal texts mean the
  // same start moment, so the leads missing from the log are asked for again.
  EXPECT_EQ(estado->Requisicoes(21).at(2),
            estado->Requisicoes(21).at(0));  // the same leads asked again
  EXPECT_EQ(PrimeiraColuna(momentos), (QStringList{QStringLiteral("2 2026-03-15 10:30:00.0000"),
                                                   QStringLiteral("4 2026-03-15 10:30:00.0000")}));
}

// Service 20 works for dealership 1/1 alone and takes no dealership from the caller. Without an
// iCarros id there it makes no call.
TEST_F(AnunciosICarros, LeadsDaRevendaUm) {
  Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ) values (1, 1, '00111222000133')"));
  auto c = Cliente();
  c->ICarrosServico20(dm.SQLConnection);
  EXPECT_TRUE(estado->chamadas.empty());
  Executa(QStringLiteral("update GER_REVENDA set ID_NO_ICARROS = 100 where EMPRESA = 1 and REVENDA = 1"));
  estado->Responde(20, QStringLiteral("{\"Leads\":[{\"nome\":\"Bia\"}]}"));
  c->ICarrosServico20(dm.SQLConnection);
  // The whole list is compared, so the test also shows that 1/2, which has an iCarros id, is not
  // asked. Unlike service 21, the request carries no start moment.
  EXPECT_EQ(estado->Requisicoes(20), QStringList{QStringLiteral("{\"CNPJ\":\"00111222000133\",\"DealerID\":100}")});
  // This service stores nothing that the test can see; the caller takes the leads from Retorno(),
  // which holds the answer unchanged.
  EXPECT_EQ(c->Retorno(), QStringLiteral("{\"Leads\":[{\"nome\":\"Bia\"}]}"));
}

// ---- marketplace ads
// ------------------------------------------------------------------------------

class MarketPlaceICarros : public AnunciosICarros {
 protected:
  // An empty Anuncio creates an ad and a filled one changes that ad, both through service 70.
  // Plano defaults to 7, the seeded plan for used vehicles; tests that pass another number to a
  // change check that the ad stays on its own plan.
  QString Envia(TICarrosMetodosClass &c, const QString &Anuncio, int Prioridade, bool Recurso1, int Plano = 7) {
    return c.ICarrosServico70(dm.SQLConnection, 1, 2, Anuncio, QStringLiteral("300"), 5, 4, 3, 42000, 2020, 2019, 4321,
                              Plano, Prioridade, 21, 220, 11987654321.0, 55990.9, 53000, QStringLiteral("ABC1D23"),
                              QStringLiteral("Carro d'água"), QStringLiteral("1,2"), QStringLiteral("SP"),
                              QStringLiteral("CARRO"), Recurso1);
  }
};

TEST_F(MarketPlaceICarros, AnuncioCriadoAlteradoERetirado) {
  SementePlanos();
  Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, NOVO_USADO) values (1, 300, 'U')"));
  ICarros::TOpcoesICarros o;
  // The test does not create this folder, so the file expected after the call shows that the
  // client makes the folder as well as writing the answer in it.
  o.PastaDiagnostico = dir.path() + QStringLiteral("/diag");
  auto c = Cliente(o);

  // Create: the text id as given, priority 4 and resource 1 up in one statement.
  QStringList comandosPlano;
  dm.SQLConnection.OnTrace = [&](const QString &sql) {
    if (sql.startsWith(QStringLiteral("update ICA_PLANO_REVENDA"))) comandosPlano << sql;
  };
  // Retorno is a text that itself contains JSON, so its quotes are escaped once for that JSON text
  // and once more for C++. The client has to parse twice to reach the id.
  estado->Responde(70, QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":\"{\\\"id\\\":\\\"MPL-9f3\\\","
                                      "\\\"plate\\\":\\\"ABC1D23\\\"}\"}"));
  EXPECT_EQ(Envia(*c, {}, 4, true), QStringLiteral("MPL-9f3"));
  EXPECT_EQ(testsupport::ConfereGolden(estado->Requisicoes(70).first() + u'\n',
                                       QStringLiteral("tests/modules/icarros/fixtures/envio70_anuncio.json")),
            QString());
  EXPECT_TRUE(QFile::exists(o.PastaDiagnostico + QStringLiteral("/RetornoServico70.json")));
  EXPECT_EQ(Anuncio(QStringLiteral("MPL-9f3")),
            QStringLiteral("4321|2019|2020|4|5|42000|55990.90|53000.00|3|ABC1D23|Carro d'água|1|2|300|4|S|MPL"));
  EXPECT_EQ(comandosPlano.size(), 1);
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 4 1 0 1"));

  // Change from priority 4 with resource 1 to priority 2 without: the plan follows in one
  // statement, so that the removal below gives back what the ad holds.
  comandosPlano.clear();
  estado->Responde(70, QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":\"\"}"));
  // The answer to a change has an empty Retorno, so the id returned is the one the caller passed
  // in.
  EXPECT_EQ(Envia(*c, QStringLiteral("MPL-9f3"), 2, false), QStringLiteral("MPL-9f3"));
  EXPECT_TRUE(
      estado->Requisicoes(70).last().startsWith(QStringLiteral("{\"CNPJ\":\"11222333000181\",\"Anuncio\":"
                                                               "{\"id\":\"MPL-9f3\",")));
  EXPECT_EQ(comandosPlano.size(), 1);
  EXPECT_TRUE(Anuncio(QStringLiteral("MPL-9f3")).endsWith(QStringLiteral("|2|N|MPL")));
  // Priority 4 goes from 1 to 0, priority 2 from 0 to 1 and the resource from 1 to 0. The seeded 4
  // of priority 3 is untouched.
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 1 4 0 0 0"));
  // The same change again moves nothing.
  comandosPlano.clear();
  estado->Responde(70, QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":\"\"}"));
  EXPECT_EQ(Envia(*c, QStringLiteral("MPL-9f3"), 2, false), QStringLiteral("MPL-9f3"));
  // What the row holds and what the change asks are equal, so the moves are empty and no counter
  // statement runs. Repeating a change is therefore harmless to the counters.
  EXPECT_TRUE(comandosPlano.isEmpty());
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 1 4 0 0 0"));

  // Remove: anything but "true" or empty changes nothing; an empty answer removes it.
  Executa(QStringLiteral("insert into ICA_ANUNCIO_FOTO (ID_ANUNCIO, ID_FOTO) values ('MPL-9f3', 'F1')"));
  estado->Responde(71, QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":\"nao encontrado\"}"));
  estado->Responde(71, QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":\"\"}"));
  // A text other than "true" goes back to the caller as it came, and the row stays.
  EXPECT_EQ(c->ICarrosServico71(dm.SQLConnection, 1, 2, QStringLiteral("MPL-9f3")), QStringLiteral("nao encontrado"));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO")).toInt(), 1);
  // An empty Retorno with status 0 is turned into "true", so the caller sees one success value for
  // both forms of the answer.
  EXPECT_EQ(c->ICarrosServico71(dm.SQLConnection, 1, 2, QStringLiteral("MPL-9f3")), QStringLiteral("true"));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO")).toInt(), 0);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO_FOTO")).toInt(), 0);
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 4 0 0 0"));
  EXPECT_EQ(estado->Requisicoes(71).first(),
            QStringLiteral("{\"CNPJ\":\"11222333000181\",\"DealerID\":555,\"AnuncioID\":\"MPL-9f3\"}"));
}

// The answer's ad comes as JSON inside a text; the ad's own texts (its description echoed back
// with an apostrophe, the inch mark of its wheels, a brace) survive the unwrapping, and the ad is
// stored with its id.
TEST_F(MarketPlaceICarros, RespostaAninhadaComAspasEApostrofosNoTexto) {
  SementePlanos();
  Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, NOVO_USADO) values (1, 300, 'U')"));
  auto c = Cliente();
  // The inch mark is escaped for two levels. The outer parse turns its three backslashes and quote
  // into one backslash and quote, and the inner parse turns that into a plain quote. Stripping
  // backslashes or quotes by text replacement would end the description early and lose the id.
  estado->Responde(70, QString::fromUtf8(
      R"({"Status":{"Codigo":0},"Retorno":"{\"id\":\"MPL-7\",\"plate\":\"ABC1D23\",\"description\":\"Carro d'água, rodas 17\\\" {novas}\"}"})"));
  EXPECT_EQ(Envia(*c, {}, 4, true), QStringLiteral("MPL-7"));
  EXPECT_TRUE(Anuncio(QStringLiteral("MPL-7")).endsWith(QStringLiteral("|4|S|MPL")));
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 4 1 0 1"));
}

TEST_F(MarketPlaceICarros, CriacaoSemIdOuComErroNaoGrava) {
  SementePlanos();
  auto c = Cliente();
  struct Caso {
    const char *nome;
    QString resposta, resultado;
  };
  // Here Retorno comes as an object and not as a text, and both forms are read. The error status
  // case shows that the status wins over an id sent with it, and that this service answers an
  // empty text there and does not raise as the listing services do.
  const std::vector<Caso> casos = {
      {"id 0", QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":{\"id\":0}}"), QStringLiteral("0")},
      {"id vazio", QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":{\"id\":\"\"}}"), QString()},
      {"retorno vazio", QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":\"\"}"), QString()},
      {"status de erro", QStringLiteral("{\"Status\":{\"Codigo\":400},\"Retorno\":{\"id\":\"X\"}}"), QString()},
  };
  for (const Caso &k : casos) {
    estado->respostas[70] = QStringList{k.resposta};
    EXPECT_EQ(Envia(*c, {}, 1, true), k.resultado) << k.nome;
  }
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO")).toInt(), 0);
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 4 0 0 0"));
}

// A change carries the ad's priority and resource 1 to its counts on the plan it was created on
// (a marketplace change keeps its plan); an ad this base never stored was never counted, so its
// change moves nothing.
TEST_F(MarketPlaceICarros, AlteracaoLevaOsContadoresDoAnuncio) {
  SementePlanos();
  auto c = Cliente();
  const QString semRetorno = QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":\"\"}");
  estado->Responde(70, QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":{\"id\":\"MPL-1\"}}"));
  EXPECT_EQ(Envia(*c, {}, 4, true), QStringLiteral("MPL-1"));
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 4 1 0 1"));

  estado->Responde(70, semRetorno);
  // The change asks for plan 8, but the counters move on plan 7, where the ad was created:
  // priority 4 goes back, priority 1 is taken and the resource stays held. Plan 8 keeps its seeded
  // numbers.
  EXPECT_EQ(Envia(*c, QStringLiteral("MPL-1"), 1, true, 8), QStringLiteral("MPL-1"));
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("1 0 4 0 0 1"));
  EXPECT_EQ(Contadores(555, 8), QStringLiteral("0 0 0 0 0 2"));

  estado->Responde(70, semRetorno);
  // iCarros accepts the change of an id that has no row here. The id is returned, but no row is
  // inserted and no counter moves, since a later removal would have nothing to release it by.
  EXPECT_EQ(Envia(*c, QStringLiteral("MPL-alheio"), 5, true), QStringLiteral("MPL-alheio"));
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("1 0 4 0 0 1"));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO")).toInt(), 1);

  estado->Responde(71, QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":\"true\"}"));
  EXPECT_EQ(c->ICarrosServico71(dm.SQLConnection, 1, 2, QStringLiteral("MPL-1")), QStringLiteral("true"));
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 4 0 0 0"));
  EXPECT_EQ(Contadores(555, 8), QStringLiteral("0 0 0 0 0 2"));
}

// A row kept without its plan is counted on the plans of its vehicle's condition, where its
// removal releases it: a change moves the counters there by what it rewrites (priority 3 to 1, the
// resource taken), so that the removal gives back what is counted and the plans end as they began.
TEST_F(MarketPlaceICarros, AlteracaoDeAnuncioSemPlanoLevaOsContadoresDoVeiculo) {
  SementePlanos();
  Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, NOVO_USADO) values (1, 300, 'U')"));
  // ID_PLANO is left out, so the client has to find the plans through vehicle 300, which is used
  // ('U'). Of the seeded plans of dealer 555 that selects plan 7.
  Executa(QStringLiteral("insert into ICA_ANUNCIO (ID, EMPRESA, REVENDA, VEICULO, PRIORIDADE, RECURSO1, TIPO) values "
                         "('MPL-0', 1, 2, '300', 3, 'N', 'MPL')"));
  auto c = Cliente();
  estado->Responde(70, QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":\"\"}"));
  EXPECT_EQ(Envia(*c, QStringLiteral("MPL-0"), 1, true), QStringLiteral("MPL-0"));
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("1 0 3 0 0 1"));
  EXPECT_EQ(Contadores(555, 8), QStringLiteral("0 0 0 0 0 2"));  // a new-vehicle plan
  EXPECT_EQ(Contadores(999, 9), QStringLiteral("3 0 0 0 0 0"));  // another dealer's
  estado->Responde(71, QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":\"true\"}"));
  EXPECT_EQ(c->ICarrosServico71(dm.SQLConnection, 1, 2, QStringLiteral("MPL-0")), QStringLiteral("true"));
  // The removal gives back what the change wrote to the row, priority 1 and the resource. Priority
  // 3 ends at 3 and not at the seeded 4 because the change had already released the one the row
  // came with.
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 3 0 0 0"));
  EXPECT_EQ(Contadores(555, 8), QStringLiteral("0 0 0 0 0 2"));
}

// An ad stored without a vehicle code, or with a code that is no vehicle number, is still
// removed here once iCarros removed it; it held no vehicle, so no plan is released.
TEST_F(MarketPlaceICarros, AnuncioSemVeiculoNumericoERetirado) {
  SementePlanos();
  Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, NOVO_USADO) values (1, 300, 'U')"));
  struct Caso {
    const char *nome, *id, *veiculo;
    int servico;
  };
  auto c = Cliente();
  // Service 14 takes a numeric ad id, so the first two cases have numeric ids. "M-7" can only be
  // removed through service 71, which takes the id as text.
  for (const Caso &k : {Caso{"sem código", "1002", nullptr, 14}, Caso{"código vazio", "1003", "", 14},
                        Caso{"código que não é número", "M-7", "ABC", 71}}) {
    Executa(QStringLiteral("insert into ICA_ANUNCIO (ID, EMPRESA, REVENDA, VEICULO, PRIORIDADE, RECURSO1, TIPO) "
                           "values ('%1', 1, 2, %2, 3, 'S', 'ICA')")
                .arg(QString::fromLatin1(k.id),
                     k.veiculo ? QStringLiteral("'%1'").arg(QString::fromLatin1(k.veiculo)) : QStringLiteral("null")));
    // One photo per ad, to check that the photos are removed along with the row even when no
    // vehicle can be found.
    Executa(QStringLiteral("insert into ICA_ANUNCIO_FOTO (ID_ANUNCIO, ID_FOTO) values ('%1', 'F1')")
                .arg(QString::fromLatin1(k.id)));
    QString resultado;
    if (k.servico == 14) {
      estado->respostas[14] = QStringList{Resposta(QStringLiteral("true"))};
      // The result is assigned inside the macro but declared outside it, so it can still be
      // compared after the check that nothing was raised.
      EXPECT_NO_THROW(resultado = c->ICarrosServico14(dm.SQLConnection, 1, 2, QString::fromLatin1(k.id).toInt()))
          << k.nome;
    } else {
      estado->respostas[71] = QStringList{QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":\"true\"}")};
      EXPECT_NO_THROW(resultado = c->ICarrosServico71(dm.SQLConnection, 1, 2, QString::fromLatin1(k.id))) << k.nome;
    }
    EXPECT_EQ(resultado, QStringLiteral("true")) << k.nome;
    EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO")).toInt(), 0) << k.nome;
    EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO_FOTO")).toInt(), 0) << k.nome;
    // The row held priority 3 and the resource, yet nothing is released: it has no plan of its
    // own, and without a vehicle number there is no condition by which to choose plans.
    EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 4 0 0 0")) << k.nome;
    EXPECT_EQ(Contadores(555, 8), QStringLiteral("0 0 0 0 0 2")) << k.nome;
  }
}

// Plans 7 and 10 of dealer 555 are both for used vehicles: an ad removed gives back what it held
// on its own plan only. An ad stored before the plan was kept with it is released as it always
// was, on every plan of its vehicle's condition.
TEST_F(MarketPlaceICarros, RetiradaLiberaSoOPlanoDoAnuncio) {
  SementePlanos();
  // A second plan for used vehicles with 3 already counted in priority 1. A release by condition
  // would lower it together with plan 7, which is how the test tells the two kinds of release
  // apart.
  Executa(QStringLiteral("insert into ICA_PLANO_REVENDA (ID_DEALER, ID_PLANO, NOVO_USADO, PRIORIDADE1, "
                         "PRIORIDADE1_UTILIZADA) values (555, 10, 'U', 5, 3)"));
  Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, NOVO_USADO) values (1, 300, 'U')"));
  auto c = Cliente();
  const QString criado = QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":\"{\\\"id\\\":\\\"MPL-1\\\"}\"}");
  const QString alterado = QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":\"\"}");
  const QString retirado = QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":\"true\"}");

  // An iCarros ad on plan 7, a marketplace ad on plan 10 (changed once: it stays on plan 10).
  estado->respostas[13] = QStringList{Resposta(QStringLiteral("880001"))};
  ASSERT_EQ(Cria(*c, 7, 1, false), QStringLiteral("880001"));
  estado->respostas[70] = QStringList{criado, alterado};
  ASSERT_EQ(Envia(*c, {}, 1, true, 10), QStringLiteral("MPL-1"));
  // Plan 8 is passed on purpose: a marketplace change ignores it, and the list of stored plans
  // below still shows 10 for this ad.
  ASSERT_EQ(Envia(*c, QStringLiteral("MPL-1"), 1, true, 8), QStringLiteral("MPL-1"));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ID || ' ' || ID_PLANO from ICA_ANUNCIO order by ID")),
            (QStringList{QStringLiteral("880001 7"), QStringLiteral("MPL-1 10")}));
  // Plan 7 counts the iCarros ad, 0 to 1 in priority 1. Plan 10 counts the marketplace ad, 3 to 4,
  // and its resource.
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("1 0 4 0 0 0"));
  EXPECT_EQ(Contadores(555, 10), QStringLiteral("4 0 0 0 0 1"));

  estado->respostas[14] = QStringList{Resposta(QStringLiteral("true"))};
  EXPECT_EQ(c->ICarrosServico14(dm.SQLConnection, 1, 2, 880001), QStringLiteral("true"));
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 4 0 0 0"));
  // Both ads hold priority 1 for the same used vehicle, so plan 10 standing still at 4 shows that
  // the removal went by the stored plan and not by the vehicle's condition.
  EXPECT_EQ(Contadores(555, 10), QStringLiteral("4 0 0 0 0 1"));
  estado->respostas[71] = QStringList{retirado};
  EXPECT_EQ(c->ICarrosServico71(dm.SQLConnection, 1, 2, QStringLiteral("MPL-1")), QStringLiteral("true"));
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 4 0 0 0"));
  EXPECT_EQ(Contadores(555, 10), QStringLiteral("3 0 0 0 0 0"));

  // Moved from plan 7 to plan 10 by a change: plan 7 gives its priority 2 back, plan 10 counts
  // priority 3 and the resource, and the removal later releases plan 10 alone.
  estado->respostas[13] = QStringList{Resposta(QStringLiteral("880003"))};
  ASSERT_EQ(Cria(*c, 7, 2, false), QStringLiteral("880003"));
  estado->respostas[16] = QStringList{Resposta(QStringLiteral("880003"))};
  // Service 16 does move an ad to the plan it is given, unlike a marketplace change. The old plan
  // gives back the old priority and the new plan takes the new one, so two plans are updated by
  // one call.
  ASSERT_EQ(Altera(*c, 880003, 10, 3, true), QStringLiteral("880003"));
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 4 0 0 0"));
  EXPECT_EQ(Contadores(555, 10), QStringLiteral("3 0 1 0 0 1"));
  estado->respostas[14] = QStringList{Resposta(QStringLiteral("true"))};
  c->ICarrosServico14(dm.SQLConnection, 1, 2, 880003);
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 4 0 0 0"));
  EXPECT_EQ(Contadores(555, 10), QStringLiteral("3 0 0 0 0 0"));

  // A row kept without its plan: both used-vehicle plans release it, the new-vehicle plan not;
  // plan 10, which counted no priority 3, stays at 0.
  Executa(QStringLiteral("insert into ICA_ANUNCIO (ID, EMPRESA, REVENDA, VEICULO, PRIORIDADE, RECURSO1, TIPO) values "
                         "('MPL-0', 1, 2, '300', 3, 'N', 'MPL')"));
  estado->respostas[71] = QStringList{retirado};
  c->ICarrosServico71(dm.SQLConnection, 1, 2, QStringLiteral("MPL-0"));
  // Without a stored plan the release goes by condition: plan 7 drops from 4 to 3 in priority 3,
  // and plan 10 is included but already at 0.
  EXPECT_EQ(Contadores(555, 7), QStringLiteral("0 0 3 0 0 0"));
  EXPECT_EQ(Contadores(555, 10), QStringLiteral("3 0 0 0 0 0"));
  EXPECT_EQ(Contadores(555, 8), QStringLiteral("0 0 0 0 0 2"));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO")).toInt(), 0);
}

// iCarros tells a failure in the status and sends no Retorno with it: an empty Retorno means the
// ad is gone only when the status says the removal went through.
TEST_F(MarketPlaceICarros, RemocaoRecusadaNaoRetiraOAnuncio) {
  SementePlanos();
  Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, NOVO_USADO) values (1, 300, 'U')"));
  struct Caso {
    const char *nome, *resposta, *resultado;
    bool retirado;
  };
  auto c = Cliente();
  // The status decides first. An error code keeps the ad and returns an empty text, whether
  // Retorno is missing or empty. With code 0, or with no status at all, a missing or empty Retorno
  // counts as removed and returns "true".
  for (const Caso &k : {
           Caso{"status de erro sem retorno", "{\"Status\":{\"Codigo\":404,\"Descricao\":\"Nao encontrado\"}}", "",
                false},
           Caso{"status de erro com retorno vazio", "{\"Status\":{\"Codigo\":500},\"Retorno\":\"\"}", "", false},
           Caso{"status 0 sem retorno", "{\"Status\":{\"Codigo\":0}}", "true", true},
           Caso{"sem status, retorno vazio", "{\"Retorno\":\"\"}", "true", true},
       }) {
    Executa(QStringLiteral("delete from ICA_ANUNCIO"));
    Executa(QStringLiteral("delete from ICA_ANUNCIO_FOTO"));
    // The counters are reset for each case with the resource at 1, so that a release shows in both
    // values: 4 to 3 and 1 to 0. A refusal must leave "0 0 4 0 0 1".
    Executa(QStringLiteral("update ICA_PLANO_REVENDA set PRIORIDADE3_UTILIZADA = 4, RECURSO1_UTILIZADO = 1 "
                           "where ID_DEALER = 555 and ID_PLANO = 7"));
    // The row has no plan, so a release here goes through the vehicle's condition and reaches plan
    // 7.
    Executa(QStringLiteral("insert into ICA_ANUNCIO (ID, EMPRESA, REVENDA, VEICULO, PRIORIDADE, RECURSO1, TIPO) "
                           "values ('M-1', 1, 2, '300', 3, 'S', 'MPL')"));
    Executa(QStringLiteral("insert into ICA_ANUNCIO_FOTO (ID_ANUNCIO, ID_FOTO) values ('M-1', 'F1')"));
    estado->respostas[71] = QStringList{QString::fromUtf8(k.resposta)};
    EXPECT_EQ(c->ICarrosServico71(dm.SQLConnection, 1, 2, QStringLiteral("M-1")), QString::fromUtf8(k.resultado))
        << k.nome;
    // One row and one photo are inserted per case, so the same number is expected of both tables:
    // they go together or stay together.
    const int resta = k.retirado ? 0 : 1;
    EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO")).toInt(), resta) << k.nome;
    EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO_FOTO")).toInt(), resta) << k.nome;
    EXPECT_EQ(Contadores(555, 7), k.retirado ? QStringLiteral("0 0 3 0 0 0") : QStringLiteral("0 0 4 0 0 1"))
        << k.nome;
  }
}

TEST_F(MarketPlaceICarros, ImagensDoAnuncio) {
  for (const char *sql : {"insert into ICA_ANUNCIO_FOTO (ID_ANUNCIO, ID_FOTO) values ('M1', 'F1')",
                          "insert into ICA_ANUNCIO_FOTO (ID_ANUNCIO, ID_FOTO) values ('M1', 'F2')"})
    Executa(QString::fromUtf8(sql));
  estado->Responde(73, QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":\"F3\"}"));
  // This answer has an error status and still carries an id. The call must return an empty text,
  // so the caller does not take "F4" for a stored picture.
  estado->Responde(73, QStringLiteral("{\"Status\":{\"Codigo\":1},\"Retorno\":\"F4\"}"));
  estado->Responde(74, QStringLiteral("{\"Status\":{\"Codigo\":9}}"));
  estado->Responde(74, QStringLiteral("{\"Status\":{\"Codigo\":0}}"));
  auto c = Cliente();
  EXPECT_EQ(c->ICarrosServico73(dm.SQLConnection, 1, 2, QStringLiteral("M1"), QStringLiteral("AAAA"),
                                QStringLiteral("image/jpeg"), 3),
            QStringLiteral("F3"));
  // The last argument, 3, numbers the picture: joined to the ad id it gives the name "M1_3.jpg"
  // and, without the extension, "M1_3".
  EXPECT_EQ(estado->Requisicoes(73).first(),
            QStringLiteral("{\"CNPJ\":\"11222333000181\",\"DealerID\":555,\"AnuncioID\":\"M1\","
                           "\"Imagem\":{\"conteudo\":"
                           "\"AAAA\",\"mimetype\":\"image/"
                           "jpeg\",\"nome\":\"M1_3.jpg\",\"nomeSemExtensao\":\"M1_3\"}}"));
  EXPECT_TRUE(c->ICarrosServico73(dm.SQLConnection, 1, 2, QStringLiteral("M1"), {}, {}, 4).isEmpty());
  // Status 9 gives an empty text and keeps the photo's row. The count of 2 that follows also shows
  // that service 73 inserted no row for "F3".
  EXPECT_TRUE(c->ICarrosServico74(dm.SQLConnection, 1, 2, QStringLiteral("M1"), QStringLiteral("F1")).isEmpty());
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_ANUNCIO_FOTO")).toInt(), 2);
  // Success here is status 0 with no Retorno in the answer; the client returns "true" itself and
  // deletes the row of F1 alone.
  EXPECT_EQ(c->ICarrosServico74(dm.SQLConnection, 1, 2, QStringLiteral("M1"), QStringLiteral("F1")),
            QStringLiteral("true"));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ID_FOTO from ICA_ANUNCIO_FOTO")), QStringList{QStringLiteral("F2")});
}

}  // namespace

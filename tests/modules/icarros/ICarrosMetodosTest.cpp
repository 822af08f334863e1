// The iCarros client on a fresh embedded database with a stand-in service library: the frame
// (dealership data, switches, error wording, logs, dumps, code maps), the credit analyses, the
// Credline transaction, simulation and data, and the vehicle-sale transmission.
#include <gtest/gtest.h>

#include "core/icarros/MensagensCredito.h"
#include "modules/icarros/ICarrosInterno.h"
#include "modules/icarros/ICarrosMetodos.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/modules/icarros/BibliotecaDupla.h"
#include "tests/support/Golden.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using ICarros::TICarrosMetodosClass;

namespace {

// TDateTime counts days, so 10.5 / 24 = 0.4375 of a day is 10:30. Every date in the tests is
// chosen against this instant: the five-day reuse of a credit analysis, the one-month sales
// window, the days of employment, the model-year range and the timestamp in the moved log's name.
// Moving it shifts all those limits, and the seeded dates would have to move with it.
const TDateTime kAgora = runtime::EncodeDate(2026, 3, 15) + 10.5 / 24;  // 15/03/2026 10:30

// Each test gets its own database and its own `estado`. The test queues answers per service number
// in `estado`, drives a client made by `Cliente()`, then checks what the double recorded and what
// the tables hold. Answers of a service are used in order and the last one keeps being given, so
// one queued answer serves a sweep or a load that asks several times. Requests accumulate until
// `chamadas` is cleared.
class ClienteICarros : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    estado = std::make_shared<EstadoDupla>();
    // The factory is a global that the client calls when it needs its library. The lambda holds
    // its own reference to `estado`, and each library object it makes shares that same state, so
    // calls and counters can still be read after the client and its library are gone. That is how
    // the release on destruction gets counted.
    ICarros::CriaBibliotecaICarros = [e = estado] { return std::make_unique<BibliotecaDupla>(e); };
    // 1/2 uses both integrations; 1/3 neither; 1/4 is the bank's test dealership; 1/5 has no
    // authorised Credline document.
    Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, UF, ID_NO_ICARROS, "
                           "USA_INTEGRACAO_FINAN_ITAU, CPFCNPJ_AUTORIZADO_CREDLINE, ITAU_FINANCEIRA) values "
                           "(1, 2, '11222333000181', 'SP', 555, 'S', 11222333000181, 900)"));
    // ID_NO_ICARROS and the authorised document are left out here, so they are null, and the Itaú
    // switch is an explicit 'N'. Both integrations are therefore off for 1/3, by two different
    // routes.
    Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, UF, USA_INTEGRACAO_FINAN_ITAU) values "
                           "(1, 3, '22333444000190', 'RJ', 'N')"));
    Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, UF, ID_NO_ICARROS, "
                           "CPFCNPJ_AUTORIZADO_CREDLINE) values (1, 4, '33444555000110', 'MG', 777, 99999999000191)"));
    // The authorised document is 0 here rather than null, and both switches are on. A Credline
    // transaction for 1/5 thus gets past the switches and stops at the document check, which must
    // take 0 as not informed.
    Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, UF, ID_NO_ICARROS, "
                           "USA_INTEGRACAO_FINAN_ITAU, CPFCNPJ_AUTORIZADO_CREDLINE) values "
                           "(1, 5, '44555666000100', 'PR', 888, 'S', 0)"));
  }
  void TearDown() override {
    // The factory is global and outlives the fixture. Without this reset the next test in the same
    // process could get a library bound to this test's state, and tests that rely on there being
    // no factory would depend on the order of execution.
    ICarros::CriaBibliotecaICarros = nullptr;
    ConexaoBanco::TearDown();
  }

  // Builds a client tied to dealership 1/2 with the fixed clock. With `Utiliza` true the library
  // is needed at once, so a missing factory already throws here; with false the client waits until
  // a service whose switch is on asks for it. The options come by value, so a caller's own copy
  // keeps its clock.
  std::unique_ptr<TICarrosMetodosClass> Cliente(bool Utiliza = false, ICarros::TOpcoesICarros o = {}) {
    o.Agora = [] { return kAgora; };
    auto c = std::make_unique<TICarrosMetodosClass>(Utiliza, o);
    c->SetaConexao(dm.SQLConnection, 1, 2);
    return c;
  }

  // A customer with a CPF, for the credit and simulation services.
  void SementeCliente() {
    // This seed and SementeProposta both insert customer 10, so a test uses one or the other. The
    // CPF is a number with eleven digits and correct check digits, which the simulation demands
    // before it asks the bank.
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (10, 'Maria Souza', 'F')"));
    Executa(QStringLiteral("insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (10, 52998224725)"));
  }

  // Proposal 500 of 1/2 for customer 10 (married, RG, landline and mobile, delivery address) and
  // her spouse 11; a stock vehicle of model year 2026; the Itaú finance company 900.
  void SementeProposta() {
    // The values are picked to exercise the conversions: the RG has a leading blank and dots, the
    // issuer is spelt with blanks, and the CEP 01310-100 is numeric and has lost its zero. Both a
    // delivery and a billing address exist, so a wrong choice shows. The admission of 13/02/2026
    // lies 30 days before kAgora, within the 50 that RetornaTempoEmpresa counts. The vehicle's
    // years are reached through its chassis in OFI_FICHA_SEGUIMENTO. Proposal 501 of 1/5 has its
    // own contact 77 for the same customer.
    for (const char *sql : {
             "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, E_MAIL_CASA, PAIS_CELULAR, DDD_TELEFONE, TELEFONE, RAMAL,"
             " DDD_CELULAR, CELULAR, ENDERECO_MALA, CEP_ENTREGA, LOGRADOURO_ENTREGA, NUMERO_ENTREGA,"
             " COMPLEMENTO_ENTREGA, BAIRRO_ENTREGA, MUNICIPIO_ENTREGA, UF_ENTREGA, CEP_COBRANCA, LOGRADOURO_COBRANCA)"
             " values (10, 'Maria Souza', 'F', 'maria@exemplo.com', 55, 11, 33334444, 12, 11, 999998888, 1, 1310100,"
             " 'Av. Paulista', '1000', 'Apto 5', 'Bela Vista', 'São Paulo', 'SP', 20000000, 'Rua Cobrança')",
             "insert into FAT_PESSOA_FISICA (CLIENTE, CPF, NOME_MAE, NOME_PAI, DTA_NASCIMENTO, IDENTIDADE,"
             " ORGAO_EXPEDIDOR_ID, SEXO, NACIONALIDADE, FORMACAO_ACADEMICA, ESTADO_CIVIL, OCUPACAO, PROFISSAO,"
             " EMPREGO_ATUAL, DTA_ADMISSAO, VAL_RENDA_MENSAL) values (10, 52998224725, 'Ana Souza', 'José Souza',"
             " '1985-04-20', ' 12.345.678-9', 's s p', 'F', 'BRASILEIRA', 4, 2, '2', 7, 'Oficina Ltda',"
             " '2026-02-13', 8500.5)",
             "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, TIPO_DEPENDENTE, CLIENTE_TITULAR)"
             " values (11, 'João Souza', 'F', 'C', 10)",
             "insert into FAT_PESSOA_FISICA (CLIENTE, CPF, DTA_NASCIMENTO, VAL_RENDA_MENSAL, OCUPACAO, PROFISSAO,"
             " EMPREGO_ATUAL, DTA_ADMISSAO) values (11, 11144477735, '1983-01-02', 4000, '3', 8, 'Autônomo', null)",
             "insert into FAT_PROFISSAO (PROFISSAO, DES_PROFISSAO) values (7, 'Engenheiro')",
             "insert into FAT_PROFISSAO (PROFISSAO, DES_PROFISSAO) values (8, 'Astronauta')",
             "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 77, 10)",
             "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 5, 77, 10)",
             "insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, CONTATO, VEICULO, NEGOCIACAO_FINAL)"
             " values (1, 2, 500, 77, 300, 1)",
             "insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, CONTATO, VEICULO) values (1, 5, 501, 77, 300)",
             "insert into VEI_NEGOCIACAO (EMPRESA, REVENDA, PROPOSTA, NEGOCIACAO, QTD_PARCELAS, VAL_VEICULO,"
             " VAL_FINANCIADO, FINANCEIRA) values (1, 2, 500, 1, 0, 60000, 39999.5, 900)",
             "insert into VEI_VEICULO (EMPRESA, VEICULO, CHASSI, MODELO, NOVO_USADO, ID_VERSAO)"
             " values (1, 300, '9BWZZZ377VT004251', 'M1', 'N', 4321)",
             "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, ANO_FABRICACAO, ANO_MODELO)"
             " values (1, '9BWZZZ377VT004251', 2025, 2026)",
             "insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA, DES_MODELO, ID_ICARROS, MOLICAR, VERSAO_VEICULO)"
             " values (1, 'M1', 5, 'ONIX PLUS LTZ TURBO AUTOMATICO', 9001, 'MOL1', 'VERSAO PREMIER 1.0 TURBO AT')",
             "insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 5, 'CHE')",
             "insert into GER_MARCA (MARCA, NOME_MARCA) values ('CHE', 'CHEVROLET')",
             "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (900, 'Banco Financiador S.A.', 'J')",
             "insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (900, '60701190000104')",
             "insert into FAT_FINANCEIRA (CLIENTE, REGRA_RETORNO_TAC, TAC, VAL_RET_TAC, REGRA_PLUS, VAL_PLUS,"
             " REGRA_SEGURO, VAL_SEGURO, REGRA_OUTROS, VAL_OUTROS) values (900, 'P', 800, 10, 'P', 1, 'V', 250, 'X', 0.5)",
         })
      Executa(QString::fromUtf8(sql));
  }

  // The instalment-terms packet as the proposal screen defines it.
  static void DefinePrazos(data::ClientDataSet &cds) {
    // The caller owns the structure of this packet: the simulation fills fields that already
    // exist, so a field it writes must be listed here. PRAZO comes first, which makes it the field
    // that receives the 99 of the old row below.
    for (const char *f : {"PRAZO", "VAL_ENTRADA", "VAL_FINANCIADO", "VAL_PARCELA", "VAL_RETORNO", "FINANCEIRA", "TAC",
                          "VAL_RET_TAC", "VAL_PLUS", "VAL_SEGURO", "VAL_OUTROS", "TABELA_RETORNO", "PERCENTUAL_ENTRADA",
                          "FATOR_PRESTACOES"})
      cds.FieldDefs().Add(QLatin1StringView(f), data::FieldType::Float);
    cds.FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 100);
    cds.CreateDataSet();
    // The old row tells three outcomes apart by the record count: 1 when a refusal leaves the
    // packet alone, 0 when an answer without terms empties it, and the number of terms when new
    // rows replace it.
    cds.AppendRecord({99});  // a row of an earlier simulation
  }

  // Shared with each library object the factory makes, and created anew in SetUp, so answers,
  // failure text and counters do not pass from one test to the next.
  std::shared_ptr<EstadoDupla> estado;
};

// ---- frame ---------------------------------------------------------------------------------

TEST(ICarrosFrame, BancoDeDadosPeloDriver) {
  struct Caso {
    const char *driver, *banco;
  };
  // Several driver names fold into one database name. The empty driver gives SQLSERVER, the same
  // as the SQL Server driver, so a connection without a driver name is not an error but is handled
  // as that database.
  for (const Caso &c : {Caso{"Firebird", "INTERBASE"}, Caso{"Interbase", "INTERBASE"},
                        Caso{"DevartInterBase", "INTERBASE"}, Caso{"ORACLE", "ORACLE"}, Caso{"DevartOracle", "ORACLE"},
                        Caso{"DevartSQLServer", "SQLSERVER"}, Caso{"", "SQLSERVER"}})
    EXPECT_EQ(ICarros::BancoDadosDoDriver(QString::fromLatin1(c.driver)), QString::fromLatin1(c.banco)) << c.driver;
}

TEST_F(ClienteICarros, DadosDaRevendaLidosUmaVezPorRevenda) {
  int leituras = 0;
  // Counts the real reads by recognising the tail of the dealership statement, including its two
  // blanks before "from". If the statement's layout changes, the count stays 0 and the
  // expectations below fail although the caching may still work.
  dm.SQLConnection.OnTrace = [&](const QString &sql) {
    if (sql.contains(QStringLiteral("CPFCNPJ_AUTORIZADO_CREDLINE  from GER_REVENDA"))) ++leituras;
  };
  auto c = Cliente();
  EXPECT_EQ(c->BancoDados(), QStringLiteral("INTERBASE"));
  EXPECT_EQ(c->BuscaDadosRevenda(1, 2), QStringLiteral("11222333000181"));
  EXPECT_EQ(c->BuscaDadosRevenda(1, 2), QStringLiteral("11222333000181"));
  // The client remembers one dealership, the last one read. The second call for 1/2 costs nothing
  // (1 read), 1/3 replaces it (2), and going back to 1/2 reads again (3). A cache that held
  // several dealerships would stop at 2.
  EXPECT_EQ(leituras, 1);
  EXPECT_EQ(c->BuscaDadosRevenda(1, 3), QStringLiteral("22333444000190"));
  EXPECT_EQ(c->BuscaDadosRevenda(1, 2), QStringLiteral("11222333000181"));
  EXPECT_EQ(leituras, 3);

  // The bank's test dealership sends the dummy CNPJ; its state and dealer id are still read.
  EXPECT_EQ(c->BuscaDadosRevenda(1, 4), QStringLiteral("12345678000110"));
  // UF and DealerID have no dealership argument: they answer for the one read last, here 1/4. A
  // caller must therefore have looked up the dealership it means before using them.
  EXPECT_EQ(c->UF(), QStringLiteral("MG"));
  EXPECT_EQ(c->DealerID(), 777);

  // No row: nothing to send, and neither switch lets a service work.
  EXPECT_EQ(c->BuscaDadosRevenda(1, 9), QString());
  // The switches also follow the dealership set on the client, so it has to be pointed at the
  // missing 1/9 before they are asked.
  c->SetaConexao(dm.SQLConnection, 1, 9);
  EXPECT_FALSE(c->UsaICarros());
  EXPECT_FALSE(c->UsaItau());
  // The callback holds a reference to the local counter. It has to be removed before the test body
  // ends, because the connection belongs to the fixture and may still run statements during
  // teardown, when the counter no longer exists.
  dm.SQLConnection.OnTrace = nullptr;
}

TEST_F(ClienteICarros, ChavesDesligadasNaoChamamABiblioteca) {
  SementeCliente();
  {
    // All these calls are for 1/3, although the client was set to 1/2: the dealership given in the
    // call decides whether a service works, not the one given to SetaConexao. None of them raises
    // an error; a service that is switched off simply returns.
    auto c = Cliente();
    c->ICarrosServico50(dm.SQLConnection, 1, 3);
    c->ICarrosServico51(dm.SQLConnection, 1, 3, QStringLiteral("52998224725"), QStringLiteral("10"));
    c->ICarrosServico54(dm.SQLConnection, 1, 3, QStringLiteral("ITAU"), QStringLiteral("T"), QStringLiteral("L"));
    data::ClientDataSet prazos;
    // A text that no service would produce shows that the message parameter is not even cleared
    // when the simulation is switched off. The caller keeps whatever it had.
    QString msg = QStringLiteral("intocada");
    c->ICarrosSimulacao61(dm.SQLConnection, 1, 3, 10, 2025, 2026, 48, QStringLiteral("M1"), QStringLiteral("N"), 1, 0,
                          0, prazos, msg);
    EXPECT_EQ(msg, QStringLiteral("intocada"));
    double v = 0;
    int prazo = 0;
    bool contrato = false;
    QString t;
    // The same variable is passed for several output parameters, which is harmless here because a
    // switched-off query returns false without writing to them. Only the result matters.
    EXPECT_FALSE(c->ICarrosServico62(dm.SQLConnection, 1, 3, QStringLiteral("T"), v, v, v, v, v, prazo, contrato, t, t,
                                     t, msg));
  }
  // With the switches off the library is not even prepared, so there is nothing to finalise when
  // the client is freed. Preparing it in the constructor regardless of `Utiliza` would break these
  // counts.
  EXPECT_TRUE(estado->chamadas.empty());
  EXPECT_EQ(estado->inicializacoes, 0);
  EXPECT_EQ(estado->finalizacoes, 0);

  // The first switch that answers true prepares the library; the object releases it when freed.
  {
    // The inner block ends the client's life before the finalisation is checked. Two services run
    // in it, yet the library is initialised once, so preparing it happens per client and not per
    // call.
    auto c = Cliente();
    c->ICarrosServico50(dm.SQLConnection, 1, 2);
    c->ICarrosServico52(dm.SQLConnection, 1, 2, QStringLiteral("T-1"));
    EXPECT_EQ(estado->inicializacoes, 1);
  }
  // Checked after the block on purpose: the release happens in the client's destructor. The
  // requests can still be read because they are recorded in `estado` and not in the freed library
  // object.
  EXPECT_EQ(estado->finalizacoes, 1);
  EXPECT_EQ(estado->Requisicoes(50), QStringList{QStringLiteral("{\"CNPJ\":\"11222333000181\"}")});
  EXPECT_EQ(estado->Requisicoes(52),
            QStringList{QStringLiteral("{\"CNPJ\":\"11222333000181\",\"TransacaoID\":\"T-1\"}")});
}

TEST_F(ClienteICarros, SemBibliotecaOServicoFalhaComClareza) {
  ICarros::CriaBibliotecaICarros = nullptr;
  // A client told to use the library from the start cannot be built without it. One built with
  // false, as in the next line, comes into being and fails only at its first service, with the
  // service's own prefix in front of the reason.
  EXPECT_THROW(Cliente(true), runtime::Exception);
  auto c = Cliente();
  try {
    c->ICarrosServico50(dm.SQLConnection, 1, 2);
    FAIL();
  } catch (const runtime::Exception &e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("Erro ao processar serviço [Obtém transações]: Integração com o iCarros não disponível "
                             "nesta instalação."));
  }
}

TEST_F(ClienteICarros, TextoDosErrosPorServico) {
  SementeCliente();
  // Makes the double fail with this text, so each expected message shows how its service wraps a
  // library error. The Credline simulation is the exception: its message carries no reason.
  estado->falha = QStringLiteral("sem rede");
  ICarros::TOpcoesICarros comSenha;
  // Without a password the adhesion would stop before the library, and its case in the table would
  // show the refusal instead of the wrapped library error.
  comSenha.SenhaAdminAdesao = QStringLiteral("0123456789abcde");
  auto c = Cliente(false, comSenha);
  data::ClientDataSet prazos;
  QString msg, t;
  double v = 0;
  int prazo = 0;
  bool contrato = false;
  // `mantemRetorno` is left out of most rows and is then false. It marks the services that leave
  // the last answer alone when they fail: the sale (80) and its cancellation (81). The others
  // replace it with a JSON error object holding the same text as the exception.
  struct Caso {
    const char *texto;
    std::function<void()> chamada;
    bool mantemRetorno;
  };
  const std::vector<Caso> casos = {
      {"Erro ao processar serviço [Obtém transações]: sem rede", [&] { c->ICarrosServico50(dm.SQLConnection, 1, 2); }},
      {"Erro ao processar serviço [Cria transação]: sem rede",
       [&] { c->ICarrosServico51(dm.SQLConnection, 1, 2, QStringLiteral("52998224725"), QStringLiteral("10")); }},
      {"Erro ao processar serviço [Informações transaçã]: sem rede",
       [&] { c->ICarrosServico52(dm.SQLConnection, 1, 2, QStringLiteral("T")); }},
      {"Erro ao processar serviço [Atualiza transaçã]: sem rede", [&] { c->ICarrosServico53(dm.SQLConnection, 1, 2); }},
      {"Erro ao processar serviço [Obtém análise de crédito]: sem rede",
       [&] { c->ICarrosServico54(dm.SQLConnection, 1, 2, QStringLiteral("ITAU"), QStringLiteral("T"), {}); }},
      {"Erro ao processar serviçosem rede",
       [&] { c->ICarrosServico30(dm.SQLConnection, 1, 2, QStringLiteral("1"), {}, {}, true, true); }},
      {"Erro ao processar serviço [Simulação Transação Credline]. ",
       [&] {
         c->ICarrosSimulacao61(dm.SQLConnection, 1, 2, 10, 2025, 2026, 48, QStringLiteral("M1"), QStringLiteral("N"),
                               50000, 0, 10000, prazos, msg);
       }},
      {"Erro ao processar serviço [Consulta Dados Credline]: sem rede",
       [&] {
         c->ICarrosServico62(dm.SQLConnection, 1, 2, QStringLiteral("T"), v, v, v, v, v, prazo, contrato, t, t, t, msg);
       }},
      {"Erro ao processar serviço [Obtém Dados pela Placa]: sem rede",
       [&] { c->ICarrosServico76(dm.SQLConnection, 1, 2, QStringLiteral("ABC1D23")); }},
      {"Erro ao processar serviço [Envio de dados da venda (80)]: sem rede",
       [&] { c->ICarrosServico80(nullptr, 1, 2, 500, 1, QStringLiteral("1"), QStringLiteral("V21"), 1); }, true},
      {"Erro ao processar serviço [Cancelamento de Venda (81)]: sem rede",
       [&] { c->ICarrosServico81(nullptr, 1, 2, 5555, 1, QStringLiteral("1"), QStringLiteral("V21"), 1); }, true},
  };
  // The cases share one client, so each starts from a known last answer. Without the SetRetorno
  // below, an error object left by the previous service could be mistaken for one written by this
  // service.
  for (const Caso &k : casos) {
    const QString esperado = QString::fromUtf8(k.texto);
    c->SetRetorno(QStringLiteral("anterior"));
    try {
      k.chamada();
      // Records the missing exception and goes on, where FAIL would end the test and hide the
      // remaining services.
      ADD_FAILURE() << k.texto;
    } catch (const runtime::Exception &e) {
      EXPECT_EQ(e.Message(), esperado);
    }
    if (k.mantemRetorno) {
      EXPECT_EQ(c->Retorno(), QStringLiteral("anterior")) << k.texto;
    } else {
      ICarros::TErroProcessoClass erro;
      erro.AssignFromJSON(c->Retorno());
      EXPECT_EQ(erro.Erro, esperado);
    }
  }

  // The adhesion without the installation's password is refused before anything is sent.
  estado->chamadas.clear();
  // The failure text is still set in the double, so a call that reached the library would give
  // "sem rede". Getting the password message together with an empty call list shows that the check
  // comes first.
  auto semSenha = Cliente();
  try {
    semSenha->ICarrosServico30(dm.SQLConnection, 1, 2, QStringLiteral("1"), {}, {}, true, true);
    ADD_FAILURE();
  } catch (const runtime::Exception &e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro ao processar serviço: a senha do administrador")))
        << e.Message().toStdString();
  }
  EXPECT_TRUE(estado->chamadas.empty());
}

// The counter belongs to the object and starts at 0001. Its four digits with leading zeros make
// the text order the writing order, which the query below relies on when it sorts by CONTEUDO. The
// time comes from the client's clock, so all three lines carry kAgora.
TEST_F(ClienteICarros, LogInternoNumeraAsLinhasDoObjeto) {
  auto c = Cliente();
  for (const char *t : {"inicio", "meio", "fim"}) c->GravaLogInterno(QString::fromLatin1(t));
  EXPECT_EQ(Le(QStringLiteral("select list(CONTEUDO, '|') from (select CONTEUDO from LOG order by CONTEUDO)")).toString(),
            QStringLiteral("0001 - inicio|0002 - meio|0003 - fim"));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from LOG where DTA_HORA = '2026-03-15 10:30:00'")).toInt(), 3);
}

TEST(ICarrosFrame, LogDeLeadsMudaDeArquivoAcimaDe500000Bytes) {
  QTemporaryDir dir;
  const QString arquivo = dir.path() + QStringLiteral("/logLeadsiCarros.txt");
  ICarros::TOpcoesICarros o;
  o.Agora = [] { return kAgora; };
  // Writing the leads log needs no database and no library, so this client gets no connection,
  // only the clock that stamps the line and the moved file.
  TICarrosMetodosClass c(false, o);
  const QByteArray linha = "15-03-26 10:30:00.000 - lead\r\n";
  // After the line the file has 3906 and then 3907 whole blocks of 128 bytes.
  for (const auto &[tamanho, muda] : {std::pair{3906 * 128 + 127, false}, std::pair{3907 * 128, true}}) {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is filled to 30 bytes short of the target, the length of the line as it will be
    // written, CR LF included. The appended line then brings it to exactly `tamanho`; a change in
    // the line's format would shift both cases off the limit.
    f.write(QByteArray(tamanho - linha.size(), 'x'));
    f.close();
    EXPECT_TRUE(c.GravaLogLeads(QStringLiteral("lead"), arquivo));
    EXPECT_EQ(QFile::exists(arquivo), !muda) << tamanho;
    // The moved file keeps its folder and extension and gets the clock's date and time down to the
    // millisecond in between: 20260315, 103000 and 000.
    const QString movido = dir.path() + QStringLiteral("/logLeadsiCarros.20260315103000000.txt");
    EXPECT_EQ(QFile::exists(movido), muda) << tamanho;
    // When nothing is moved, the size proves that the line was appended to the old content and not
    // written over it.
    if (!muda) { EXPECT_EQ(QFileInfo(arquivo).size(), tamanho); }
  }
  // Not raised, but told.
  EXPECT_FALSE(
      c.GravaLogLeads(QStringLiteral("lead"), dir.path() + QStringLiteral("/sem/pasta/log.txt")));
}

TEST(ICarrosFrame, CodigosDoCredline) {
  using C = TICarrosMetodosClass;
  EXPECT_EQ(C::RetornaEstadoCivil(1), QVariant(QStringLiteral("SINGLE")));
  EXPECT_EQ(C::RetornaEstadoCivil(3), QVariant(QStringLiteral("MARRIED")));
  EXPECT_EQ(C::RetornaEstadoCivil(8), QVariant(QStringLiteral("DIVORCED")));
  // An unknown marital status gives an invalid variant, not a default text, so the caller can tell
  // that there is no value. The schooling codes below work the other way: one outside the known
  // range, such as 10, falls back to SEGUNDOGRAU.
  EXPECT_FALSE(C::RetornaEstadoCivil(0).isValid());
  for (const auto &[codigo, grau] : std::vector<std::pair<int, const char *>>{
           {0, "SEGUNDOGRAU"}, {1, "PRIMEIROGRAU"}, {9, "SEGUNDOGRAU"}, {4, "SUPERIOR"}, {8, "POSGRADUACAO"},
           {10, "SEGUNDOGRAU"}})
    EXPECT_EQ(C::RetornaGrauInstrucao(codigo), QLatin1StringView(grau)) << codigo;
  // The occupation code arrives as text. One that is not a number gives an invalid variant and
  // raises nothing.
  EXPECT_EQ(C::RetornaOcupacao(QStringLiteral("13")), QVariant(QStringLiteral("SALARIED")));
  EXPECT_EQ(C::RetornaOcupacao(QStringLiteral("16")), QVariant(QStringLiteral("NO_GAINFUL_EMPLOYMENT")));
  EXPECT_FALSE(C::RetornaOcupacao(QStringLiteral("x")).isValid());
  // The issuer is compared without its blanks and in capitals, so "d e t r a n" matches. Whatever
  // is not in the list becomes SSP, so this conversion always has a text to give.
  EXPECT_EQ(C::RetornaOrgaoExpedidor(QStringLiteral("d e t r a n")), QStringLiteral("DETRAN"));
  EXPECT_EQ(C::RetornaOrgaoExpedidor(QStringLiteral("XYZ")), QStringLiteral("SSP"));
  EXPECT_EQ(C::RetornaOrgaoExpedidor(QStringLiteral("SSP,X")), QStringLiteral("SSP"));
  // Two listed issuers with their comma are no issuer: the fallback, not both.
  EXPECT_EQ(C::RetornaOrgaoExpedidor(QStringLiteral("sds,seds")), QStringLiteral("SSP"));
  EXPECT_EQ(C::RetornaOrgaoExpedidor(QStringLiteral("outros")), QStringLiteral("OUTROS"));
  EXPECT_EQ(C::RetornaOrgaoExpedidor(QStringLiteral("IIDML")), QStringLiteral("IIDML"));
  // A listed word, first, last or inside the list, in any case and with blanks; anything else,
  // a piece of a word or of two across their comma included, is unassigned.
  for (const auto &[profissao, esperado] : std::vector<std::pair<const char *, const char *>>{
           {"Zoo tecnista", "ZOOTECNISTA"}, {"administrador", "ADMINISTRADOR"}, {"MEDICO", "MEDICO"},
           {"adm", nullptr}, {"VENDEDOR", nullptr}, {"ADVOGADO,AGENCIADORDEPROPAGANDA", nullptr},
           {"O,A", nullptr}, {",", nullptr}, {"Astronauta", nullptr}, {"", nullptr}}) {
    // A null expected value stands for no profession. The variant is then checked for being
    // invalid, because comparing with an empty text would not tell "unassigned" from "assigned but
    // empty".
    const QVariant v = C::RetornaProfissao(QString::fromUtf8(profissao));
    if (esperado) EXPECT_EQ(v, QVariant(QString::fromUtf8(esperado))) << profissao;
    else EXPECT_FALSE(v.isValid()) << profissao;
  }

  ICarros::TOpcoesICarros o;
  o.Agora = [] { return kAgora; };
  const TICarrosMetodosClass c(false, o);
  // Up to 50 days of employment are given as they are, and 51 gives 1. A future date and the zero
  // date of an empty field also give 1, so the result does not become zero or negative. A fraction
  // is dropped: 10.2 days count as 10.
  for (const auto &[data, dias] : std::vector<std::pair<TDateTime, int>>{
           {kAgora - 50, 50}, {kAgora - 51, 1}, {kAgora + 2, 1}, {0, 1}, {kAgora - 10.2, 10}})
    EXPECT_EQ(c.RetornaTempoEmpresa(data), dias) << data;
  QString msg;
  // With the clock in 2026 the accepted model years run from 2018, eight years back, to 2027, one
  // year ahead, both ends included. An accepted vehicle leaves the message empty; the first year
  // outside either end is refused.
  EXPECT_TRUE(c.VeiculoFinanciavel(2018, msg));
  EXPECT_TRUE(c.VeiculoFinanciavel(2027, msg));
  EXPECT_TRUE(msg.isEmpty());
  EXPECT_FALSE(c.VeiculoFinanciavel(2017, msg));
  EXPECT_EQ(msg, QStringLiteral("Este veículo não é financiável pelo Itaú."));
  EXPECT_FALSE(c.VeiculoFinanciavel(2028, msg));

  // The quotes round null are not escaped here, so the outer text is not valid JSON and a parser
  // alone could not read it. The cleaner must still open the nested object and turn the quoted
  // null into a real one.
  EXPECT_EQ(C::TrataJSONAninhado(QStringLiteral("{\"a\":\"{\\\"b\\\":\"null\"}\"}")),
            QStringLiteral("{\"a\":{\"b\":null}}"));
  // Valid JSON is unwrapped value by value: the texts keep their quote, apostrophe (made a double
  // quote by the cleaner, as before) and braces; accents go as before.
  EXPECT_EQ(C::TrataJSONAninhado(QString::fromUtf8(
                R"({"a":"{\"b\":\"Rodas 17\\\" d'água {x}\",\"c\":\"null\"}","n":1.5,"d":"}{"})")),
            QString::fromUtf8(R"({"a":{"b":"Rodas 17\" d\"agua {x}","c":null},"n":1.5,"d":"}{"})"));
  // Occurrences are counted without overlap: "aaaaa" holds "aa" at positions 0 and 2, and the last
  // letter is left over. Counting overlaps would give 4.
  EXPECT_EQ(C::ContaTrechos(QStringLiteral("aa"), QStringLiteral("aaaaa")), 2);
  EXPECT_EQ(C::ContaTrechos(QStringLiteral("x"), QStringLiteral("abc")), 0);
}

// ---- credit ---------------------------------------------------------------------------------

TEST_F(ClienteICarros, AnaliseDeCreditoPorCPF) {
  // `resultado` says whether an analysis was obtained and `aprovada` what it decided, so a denied
  // customer is true and false. `chamadas54` shows whether the second step ran: service 51 creates
  // the transaction, and only its id allows asking service 54 for the analysis.
  struct Caso {
    const char *r51, *r54;
    bool resultado, aprovada;
    QString mensagem;
    int chamadas54;
  };
  // When the answer has no usable content, the message quotes the whole answer. The expected text
  // is therefore built from the same fixture, trimmed, so an edit to the fixture does not break
  // the comparison.
  QFile semRetorno(QStringLiteral(QELVADI_FIXTURES_ICARROS "/51_sem_retorno.json"));
  ASSERT_TRUE(semRetorno.open(QIODevice::ReadOnly));
  // The first two cases stop after service 51, so their 54 fixture is queued but not asked for.
  // The third gets as far as 54 and still obtains no analysis, with an empty message. The last two
  // differ only in the decision.
  const std::vector<Caso> casos = {
      {"51_sem_retorno.json", "54_pre_aprovado.json", false, false,
       QStringLiteral("Erro de comunicação: \n") + QString::fromUtf8(semRetorno.readAll()).trimmed(), 0},
      {"51_sem_id.json", "54_pre_aprovado.json", false, false, QStringLiteral("CPF recusado pelo banco"), 0},
      {"51_ok.json", "54_ok_maiusculo.json", false, false, {}, 1},
      {"51_ok.json", "54_negado.json", true, false, {}, 1},
      {"51_ok.json", "54_pre_aprovado.json", true, true, {}, 1},
  };
  for (const Caso &k : casos) {
    // `estado` lives through all the cases. Without clearing both, an answer left from the
    // previous case would be served first and the count of 54 requests would add up.
    estado->respostas.clear();
    estado->chamadas.clear();
    estado->RespondeArquivo(51, QString::fromLatin1(k.r51));
    estado->RespondeArquivo(54, QString::fromLatin1(k.r54));
    auto c = Cliente(true);
    // Both outputs start with the wrong value, true and "x", so the method has to write them on
    // every path, including the ones that fail early.
    bool aprovada = true;
    QString msg = QStringLiteral("x");
    EXPECT_EQ(c->AnaliseCreditoCPF(1234567890, 1, 2, aprovada, msg, QStringLiteral("LOJA")), k.resultado) << k.r51;
    EXPECT_EQ(aprovada, k.aprovada) << k.r51 << k.r54;
    EXPECT_EQ(msg, k.mensagem) << k.r51;
    EXPECT_EQ(estado->Requisicoes(54).size(), k.chamadas54) << k.r51;
  }
  // A CPF beginning with 0 (its number has ten digits) goes with its eleven digits.
  EXPECT_EQ(estado->Requisicoes(51).last(),
            QStringLiteral("{\"CNPJ\":\"11222333000181\",\"Transacao\":{\"client\":{\"cpf\":\"01234567890\"}}}"));
  // The transaction id T-77 is the one service 51 returned, which ties the two steps together. The
  // shop name given by the caller goes as "Local".
  EXPECT_EQ(estado->Requisicoes(54).last(),
            QStringLiteral("{\"Banco\":\"ITAU\",\"CNPJ\":\"11222333000181\",\"TransacaoID\":\"T-77\",\"Local\":\"LOJA\"}"));
  // This method only asks. Storing the result is the work of AnaliseCreditoRealizada, which the
  // next tests cover.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FAT_CLIENTE_ANALISE_CREDITO")).toInt(), 0);
}

TEST_F(ClienteICarros, AnaliseRealizadaReusaCincoDiasEGuardaANova) {
  // Stored rows carry the id 'antiga', so a row written by a new analysis, which gets T-77, can be
  // told from a seeded one. The customer is 10 throughout; only the day, the CPF and the decision
  // vary.
  const auto guarda = [&](const char *data, qint64 cpf, const char *pre) {
    Executa(QStringLiteral("insert into FAT_CLIENTE_ANALISE_CREDITO (CLIENTE, DTA_ANALISE, VALOR_APROVADO, CPF, "
                           "PRE_APROVADO, TRANSACION_ID) values (10, '%1', 0, %2, '%3', 'antiga')")
                .arg(QLatin1StringView(data))
                .arg(cpf)
                .arg(QLatin1StringView(pre)));
  };
  estado->RespondeArquivo(51, QStringLiteral("51_ok.json"));
  estado->RespondeArquivo(54, QStringLiteral("54_negado.json"));
  bool aprovada = false;

  guarda("2026-03-10", 1234567890, "S");  // five days ago: still valid
  EXPECT_TRUE(Cliente(true)->AnaliseCreditoRealizada(1234567890, 10, 1, 2, aprovada, {}));
  EXPECT_TRUE(aprovada);
  EXPECT_TRUE(estado->chamadas.empty());

  // The newest row decides.
  guarda("2026-03-14", 1234567890, "N");
  // The rows of 10 March ('S') and 14 March ('N') are both within the five days. The later one
  // wins, so the approval given a moment ago turns into a denial without the library being called.
  EXPECT_TRUE(Cliente(true)->AnaliseCreditoRealizada(1234567890, 10, 1, 2, aprovada, {}));
  EXPECT_FALSE(aprovada);

  // Six days ago is too old: a new analysis, stored over the customer's row of today (made for
  // another CPF).
  guarda("2026-03-09", 52998224725, "S");
  // Customer 10 already has a row for today, made for another CPF. It does not count as a reusable
  // analysis for 52998224725, but it holds the customer's place for the day, so the new row must
  // replace it and not stand beside it.
  guarda("2026-03-15", 11144477735, "S");
  aprovada = true;
  EXPECT_TRUE(Cliente(true)->AnaliseCreditoRealizada(52998224725, 10, 1, 2, aprovada, {}));
  EXPECT_FALSE(aprovada);
  EXPECT_EQ(estado->Requisicoes(54).size(), 1);
  // The columns are joined without separators: CPF 52998224725, decision N, transaction T-77,
  // amount 0.00. A second row for today would add a comma and more text, so this also proves that
  // the old one is gone.
  EXPECT_EQ(Le(QStringLiteral("select list(CPF || PRE_APROVADO || TRANSACION_ID || VALOR_APROVADO) "
                              "from FAT_CLIENTE_ANALISE_CREDITO where DTA_ANALISE = '2026-03-15'"))
                .toString(),
            QStringLiteral("52998224725NT-770.00"));

  // Not obtained: nothing stored, false.
  estado->respostas[54] = QStringList{};
  estado->RespondeArquivo(54, QStringLiteral("54_ok_maiusculo.json"));
  EXPECT_FALSE(Cliente(true)->AnaliseCreditoRealizada(11144477735, 10, 1, 2, aprovada, {}));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FAT_CLIENTE_ANALISE_CREDITO where DTA_ANALISE = '2026-03-15'")).toInt(),
            1);

  // Numbers only: a value that is not a whole number never reaches a statement.
  EXPECT_THROW(Cliente(true)->AnaliseCreditoRealizada(1.5, 10, 1, 2, aprovada, {}), runtime::Exception);
}

// The new analysis is stored in place of today's row or not at all: when its insert fails (an id
// longer than the column), the row already there stays, in a transaction of its own and inside
// the caller's one that is then committed.
TEST_F(ClienteICarros, AnaliseNaoGravadaMantemALinhaDoDia) {
  Executa(QStringLiteral("insert into FAT_CLIENTE_ANALISE_CREDITO (CLIENTE, DTA_ANALISE, VALOR_APROVADO, CPF, "
                         "PRE_APROVADO, TRANSACION_ID) values (10, '2026-03-15', 0, 11144477735, 'S', 'antiga')"));
  // Service 51 returns this id, and it becomes the TRANSACION_ID to store, so the insert fails
  // only after the bank has been asked. The seeded row belongs to another CPF, which is what
  // forces a new analysis in the first place.
  const QString idLongo = QString(101, QLatin1Char('X'));
  // The row is not seeded again for the second round: it must have survived the first. The rounds
  // differ in who owns the transaction, the client itself or its caller.
  for (const bool daChamadora : {false, true}) {
    estado->respostas.clear();
    estado->Responde(51, QStringLiteral("{\"Status\":{\"Codigo\":200,\"Descricao\":\"Ok\",\"Versao\":\"1\"},"
                                        "\"Retorno\":{\"id\":\"%1\",\"status\":\"OK\",\"message\":\"\"}}")
                             .arg(idLongo));
    estado->RespondeArquivo(54, QStringLiteral("54_negado.json"));
    if (daChamadora) dm.SQLConnection.StartTransaction();
    bool aprovada = true;
    // The analysis was obtained: the caller still gets it.
    EXPECT_TRUE(Cliente(true)->AnaliseCreditoRealizada(52998224725, 10, 1, 2, aprovada, {})) << daChamadora;
    EXPECT_FALSE(aprovada) << daChamadora;
    if (daChamadora) {
      // The failed insert must undo its own delete without ending the caller's transaction. A full
      // rollback would discard the caller's other work, and doing nothing would let the commit
      // below make the deletion permanent.
      EXPECT_TRUE(dm.SQLConnection.InTransaction());
      dm.SQLConnection.Commit();
    }
    EXPECT_EQ(Le(QStringLiteral("select list(CPF || PRE_APROVADO || TRANSACION_ID) from FAT_CLIENTE_ANALISE_CREDITO"))
                  .toString(),
              QStringLiteral("11144477735Santiga"))
        << daChamadora;
  }
}

TEST_F(ClienteICarros, TransacaoAvulsaAceitaSoNumeros) {
  estado->RespondeArquivo(51, QStringLiteral("51_ok.json"));
  auto c = Cliente();
  // The customer code is passed as text, so it has to be checked for being a whole number before
  // anything else. The empty call list shows that the refusal comes before the bank is asked, so
  // no transaction is created that could not be recorded.
  EXPECT_THROW(c->ICarrosServico51(dm.SQLConnection, 1, 2, QStringLiteral("52998224725"), QStringLiteral("1 or 1=1")),
               runtime::Exception);
  EXPECT_TRUE(estado->chamadas.empty());
  // Called on its own, service 51 records the transaction it created, under the id from the answer
  // and the clock's date, without waiting for an analysis.
  c->ICarrosServico51(dm.SQLConnection, 1, 2, QStringLiteral("52998224725"), QStringLiteral("10"));
  EXPECT_EQ(Le(QStringLiteral("select CLIENTE || '/' || CPF || '/' || TRANSACION_ID || '/' || DTA_ANALISE "
                              "from FAT_CLIENTE_ANALISE_CREDITO"))
                .toString(),
            QStringLiteral("10/52998224725/T-77/2026-03-15"));
}

TEST_F(ClienteICarros, AdesaoLevaASenhaDaInstalacaoEOCNPJCom14Digitos) {
  estado->Responde(30, QStringLiteral("{\"resposta\":\"aceita\"}"));
  ICarros::TOpcoesICarros o;
  o.SenhaAdminAdesao = QStringLiteral("0123456789abcde");
  auto c = Cliente(true, o);
  // The answer is handed back unchanged. In the request the CNPJ 123 is filled with zeros to
  // fourteen digits, and the two flags become "S" and "N": the first goes as "Acesso", the second
  // as "Cross_Sell".
  EXPECT_EQ(c->ICarrosServico30(dm.SQLConnection, 1, 2, QStringLiteral("123"), QStringLiteral("DMS"),
                                QStringLiteral("I"), true, false),
            QStringLiteral("{\"resposta\":\"aceita\"}"));
  EXPECT_EQ(estado->Requisicoes(30).value(0),
            QStringLiteral("{\"Credencial_Admin\":{\"usuario\":\"quoricarros_adm\",\"senha\":\"0123456789abcde\"},"
                           "\"CNPJ\":\"00000000000123\",\"Operacao\":\"I\",\"Sistema\":\"DMS\",\"Acesso\":\"S\","
                           "\"Cross_Sell\":\"N\"}"));

  // A masked CNPJ goes with its fourteen digits, never cut to "11.222.333/000"; fifteen
  // significant digits are refused before anything is sent.
  const struct {
    const char *escrito, *enviado;
  } casos[] = {{"11.222.333/0001-81", "11222333000181"}, {"011222333000181", "11222333000181"}};
  // Only digits count, and leading zeros beyond the fourteenth are dropped: 011222333000181 has
  // fifteen characters but fourteen significant digits and is accepted. The same client serves
  // every case, so the calls are cleared before each one.
  for (const auto &k : casos) {
    estado->chamadas.clear();
    c->ICarrosServico30(dm.SQLConnection, 1, 2, QString::fromLatin1(k.escrito), QStringLiteral("DMS"),
                        QStringLiteral("I"), true, false);
    EXPECT_TRUE(estado->Requisicoes(30).value(0).contains(QStringLiteral("\"CNPJ\":\"%1\"").arg(QLatin1String(k.enviado))))
        << k.escrito << ": " << estado->Requisicoes(30).value(0).toStdString();
  }
  estado->chamadas.clear();
  try {
    // Here all fifteen digits are significant, so cutting would produce the CNPJ of someone else.
    // The message quotes the text as it was given.
    c->ICarrosServico30(dm.SQLConnection, 1, 2, QStringLiteral("112223330001810"), {}, {}, true, false);
    ADD_FAILURE();
  } catch (const runtime::Exception &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Erro ao processar serviço: CNPJ inválido: [112223330001810]"));
  }
  EXPECT_TRUE(estado->chamadas.empty());
}

TEST_F(ClienteICarros, AdesaoSemSenhaConfiguradaNaoChamaABiblioteca) {
  // A good answer is queued on purpose. If the missing password did not stop the call, the
  // adhesion would appear accepted and the test would reach its FAIL.
  estado->Responde(30, QStringLiteral("{\"resposta\":\"aceita\"}"));
  auto c = Cliente(true);
  try {
    c->ICarrosServico30(dm.SQLConnection, 1, 2, QStringLiteral("123"), QStringLiteral("DMS"), QStringLiteral("I"),
                        true, false);
    FAIL() << "a adesão sem senha não pode parecer aceita";
  } catch (const runtime::Exception &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Erro ao processar serviço: a senha do administrador da adesão ao Itaú não "
                                          "está configurada nesta instalação (SENHA_ADESAO_ITAU)."));
  }
  EXPECT_TRUE(estado->Requisicoes(30).isEmpty());
}

// ---- Credline ------------------------------------------------------------------------------

TEST_F(ClienteICarros, TransacaoCredlineDaProposta) {
  SementeProposta();
  estado->RespondeArquivo(60, QStringLiteral("60_ok.json"));
  auto c = Cliente();
  // The origin letter says which number counts: "P" reads the proposal 500, and "F" in the next
  // test reads the price formation, with the other number given as 0.
  c->ICarrosServico60(dm.SQLConnection, 1, 2, 500, 0, QStringLiteral("P"), 60000, 1500, 10000, 0);
  ASSERT_EQ(estado->Requisicoes(60).size(), 1);
  // ConfereGolden gives an empty text when the request matches the stored file, so comparing with
  // an empty string prints the difference when it does not. The file fixes all the conversions of
  // SementeProposta at once.
  EXPECT_EQ(testsupport::ConfereGolden(estado->Requisicoes(60).value(0),
                                       QStringLiteral("tests/modules/icarros/fixtures/envio60_proposta.json")),
            QString());
  // The id from the answer is written back to the proposal. That link is what later queries for
  // the same transaction need.
  EXPECT_EQ(Le(QStringLiteral("select ID_CREDLINE from VEI_PROPOSTA where PROPOSTA = 500")).toString(),
            QStringLiteral("CL-123"));

  // A dealership without its authorised document is told where to set it.
  try {
    c->ICarrosServico60(dm.SQLConnection, 1, 5, 501, 0, QStringLiteral("P"), 60000, 0, 10000, 0);
    ADD_FAILURE();
  } catch (const runtime::Exception &e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("Erro ao processar serviço [Informações transação]: \nO CNPJ Credenciado Credline não foi "
                             "informado na empresa [1.5].\nVerifique esta informação no cadastro de empresas e revendas "
                             "aba <iCarros/Itaú>.\nOrigem da requisição na empresa [1.5] - [Proposta]."));
  }
  // Still one request: the missing document is found before anything is sent for 1/5.
  EXPECT_EQ(estado->Requisicoes(60).size(), 1);
}

// A price formation for a customer married without a spouse row, with no birth date, RG or
// landline, billed at the billing address; and a proposal without a stock vehicle.
TEST_F(ClienteICarros, TransacaoCredlineDaFormacaoEDaPropostaSemVeiculo) {
  SementeProposta();
  // Several of these values stand for "not there": a phone of 0, an RG of blanks, an unknown sex
  // 'X'. ENDERECO_MALA 0 selects the billing address, where customer 10 has 1 for delivery. The
  // formation knows a model year but no year of manufacture, and has a PRAZO of 36 that differs
  // from the term asked for.
  for (const char *sql : {
           "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, TELEFONE, DDD_CELULAR, CELULAR, ENDERECO_MALA,"
           " CEP_COBRANCA, LOGRADOURO_COBRANCA, NUMERO_COBRANCA, MUNICIPIO_COBRANCA, UF_COBRANCA, CEP_ENTREGA,"
           " LOGRADOURO_ENTREGA) values (20, 'Pedro Lima', 'F', 0, 21, 988887777, 0, 20040002, 'Rua do Ouvidor',"
           " '50', 'Rio de Janeiro', 'RJ', 1310100, 'Av. Paulista')",
           "insert into FAT_PESSOA_FISICA (CLIENTE, CPF, ESTADO_CIVIL, IDENTIDADE, SEXO) values"
           " (20, 11144477735, 3, '   ', 'X')",
           "insert into VEI_FORMACAO (SEQUENCIA, EMPRESA, REVENDA, CLIENTE, MODELO, NOVO_USADO, ANO_MODELO, PRAZO)"
           " values (70, 1, 2, 20, 'M1', 'U', 2024, 36)",
           "insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, CONTATO) values (1, 2, 502, 77)",
           "insert into VEI_PROPOSTA_VEICULO (EMPRESA, REVENDA, PROPOSTA, MODELO, ANO_FABRICA, ANO_MODELO)"
           " values (1, 2, 502, 'M1', 2023, 2024)",
       })
    Executa(QString::fromUtf8(sql));
  estado->RespondeArquivo(60, QStringLiteral("60_ok.json"));
  auto c = Cliente();
  c->ICarrosServico60(dm.SQLConnection, 1, 2, 0, 70, QStringLiteral("F"), 30000, 0, 5000, 24);
  const ZynUtils::Json f = ZynUtils::Json::parse(estado->Requisicoes(60).value(0).toStdString());
  const ZynUtils::Json &cli = f["Transacao"]["client"];
  EXPECT_TRUE(cli["maritalPartner"].is_null());  // a missing record is written null
  EXPECT_EQ(cli["maritalStatus"], "MARRIED");
  EXPECT_EQ(cli["birthDate"], "");
  EXPECT_EQ(cli["gender"], "UNDEFINED");
  EXPECT_TRUE(cli["identityDocuments"].empty());
  // Asserted, not merely expected, because the next lines read element 0 of the list. The landline
  // number 0 must not appear as a phone, which leaves the mobile one alone.
  ASSERT_EQ(cli["personalPhones"].size(), 1u);
  EXPECT_EQ(cli["personalPhones"][0]["phoneType"], "MOBILE");
  EXPECT_EQ(cli["personalPhones"][0]["number"], 988887777);
  EXPECT_EQ(cli["residentialAddress"]["zipCode"], "20040002");
  EXPECT_EQ(cli["residentialAddress"]["address"], "Rua do Ouvidor");
  EXPECT_EQ(cli["residentialAddress"]["number"], "50");
  const ZynUtils::Json &op = f["Transacao"]["operationRequest"];
  // The term given in the call, 24, wins over the formation's own 36.
  EXPECT_EQ(op["installments"], 24);
  EXPECT_EQ(op["vehicleModelYear"], 2024);
  // Without a year of manufacture in the formation, the model year 2024 is sent for both.
  EXPECT_EQ(op["vehicleManufactureYear"], 2024);
  EXPECT_EQ(op["newVehicle"], false);
  EXPECT_EQ(op["vehicleModel"], "ONIX PLUS LTZ TURBO AUTOMATICO");
  EXPECT_EQ(Le(QStringLiteral("select ID_CREDLINE from VEI_FORMACAO where SEQUENCIA = 70")).toString(),
            QStringLiteral("CL-123"));

  // This proposal has no stock vehicle, so model and years come from VEI_PROPOSTA_VEICULO: 2023
  // and 2024, now different from each other. With no vehicle row to say new or used, it goes as
  // new.
  c->ICarrosServico60(dm.SQLConnection, 1, 2, 502, 0, QStringLiteral("P"), 30000, 0, 5000, 12);
  const ZynUtils::Json p = ZynUtils::Json::parse(estado->Requisicoes(60).value(1).toStdString());
  EXPECT_EQ(p["Transacao"]["operationRequest"]["vehicleManufactureYear"], 2023);
  EXPECT_EQ(p["Transacao"]["operationRequest"]["vehicleModelYear"], 2024);
  EXPECT_EQ(p["Transacao"]["operationRequest"]["newVehicle"], true);
  EXPECT_EQ(p["Transacao"]["operationRequest"]["vehicleModel"], "ONIX PLUS LTZ TURBO AUTOMATICO");

  // Without a number of its own the billing address goes with "0" and the delivery address
  // without one.
  Executa(QStringLiteral("update FAT_CLIENTE set NUMERO_COBRANCA = '  ' where CLIENTE = 20"));
  Executa(QStringLiteral("update FAT_CLIENTE set NUMERO_ENTREGA = null where CLIENTE = 10"));
  c->ICarrosServico60(dm.SQLConnection, 1, 2, 0, 70, QStringLiteral("F"), 30000, 0, 5000, 24);
  c->ICarrosServico60(dm.SQLConnection, 1, 2, 502, 0, QStringLiteral("P"), 30000, 0, 5000, 12);
  const QStringList envios = estado->Requisicoes(60);
  ASSERT_EQ(envios.size(), 4);
  // Requests are kept in the order sent: 0 and 2 are the formation, 1 and 3 the proposal.
  // Comparing 1 with 3 shows the effect of removing the delivery number, and 2 that of blanking
  // the billing number.
  const auto numero = [&](int i) {
    return ZynUtils::Json::parse(envios.value(i).toStdString())["Transacao"]["client"]["residentialAddress"]["number"];
  };
  EXPECT_EQ(numero(1), "1000");  // the delivery address of customer 10
  EXPECT_EQ(numero(2), "0");
  EXPECT_EQ(numero(3), "");
}

TEST_F(ClienteICarros, SimulacaoPreencheOsPrazosComAsRegrasDaFinanceira) {
  SementeProposta();
  estado->RespondeArquivo(61, QStringLiteral("61_prazos.json"));
  auto c = Cliente();
  data::ClientDataSet prazos;
  DefinePrazos(prazos);
  QString msg = QStringLiteral("x");
  // A price of 50000 with 10000 down leaves 40000 to finance, the base for the percentages checked
  // below. The negotiation's 0 instalments are not sent as a term: the request asks for 48.
  c->ICarrosServico61(dm.SQLConnection, 1, 2, 500, 0, QStringLiteral("P"), 50000, 0, 10000, prazos, msg);
  EXPECT_EQ(msg, QString());
  // Two rows for the two terms of the answer, so the earlier row with 99 is gone.
  ASSERT_EQ(prazos.RecordCount(), 2);
  EXPECT_TRUE(estado->Requisicoes(61).value(0).contains(QStringLiteral("\"installments\":48")));
  prazos.First();
  const auto v = [&](const char *f) { return prazos.FieldByName(QLatin1StringView(f)).AsFloat(); };
  EXPECT_EQ(v("PRAZO"), 24);
  EXPECT_EQ(v("VAL_ENTRADA"), 10000);
  EXPECT_EQ(v("VAL_FINANCIADO"), 40000);
  // The instalment is the sum of two amounts from the answer, 35.56 + 1900.5 = 1936.06. The factor
  // checked at the end is this instalment over the financed 40000, about 0.0484.
  EXPECT_DOUBLE_EQ(v("VAL_PARCELA"), 35.56 + 1900.5);
  EXPECT_DOUBLE_EQ(v("VAL_RETORNO"), 1200);
  EXPECT_EQ(v("FINANCEIRA"), 900);
  EXPECT_EQ(prazos.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Banco Financiador S.A."));
  // FAT_FINANCEIRA pairs each value with a rule letter. 'P' is a percentage and 'V' an amount; the
  // 'X' of VAL_OUTROS is taken as a percentage, so 0.5 gives 0.5% of 40000 = 200. The TAC return
  // is the odd one out: its 10% applies to the fee of 800, not to the financed amount.
  EXPECT_DOUBLE_EQ(v("VAL_RET_TAC"), 80);   // 10% of the fee
  EXPECT_DOUBLE_EQ(v("VAL_PLUS"), 400);     // 1% of the financed amount
  EXPECT_DOUBLE_EQ(v("VAL_SEGURO"), 250);   // a value
  EXPECT_DOUBLE_EQ(v("VAL_OUTROS"), 200);   // any other rule: a percentage
  EXPECT_DOUBLE_EQ(v("TABELA_RETORNO"), 2.5);
  // Share of the down payment in the price: 10000 of 50000.
  EXPECT_EQ(v("PERCENTUAL_ENTRADA"), 20);
  EXPECT_DOUBLE_EQ(v("FATOR_PRESTACOES"), (35.56 + 1900.5) / 40000);

  // Without an Itaú finance company only the terms and values are written.
  Executa(QStringLiteral("update GER_REVENDA set ITAU_FINANCEIRA = null where REVENDA = 2"));
  c->ICarrosServico61(dm.SQLConnection, 1, 2, 500, 0, QStringLiteral("P"), 50000, 0, 10000, prazos, msg);
  // Two again, not four: each simulation replaces the rows of the one before.
  ASSERT_EQ(prazos.RecordCount(), 2);
  prazos.First();
  EXPECT_EQ(v("VAL_FINANCIADO"), 40000);
  EXPECT_TRUE(prazos.FieldByName(QStringLiteral("FINANCEIRA")).IsNull());
  EXPECT_TRUE(prazos.FieldByName(QStringLiteral("PERCENTUAL_ENTRADA")).IsNull());
}

TEST_F(ClienteICarros, SimulacaoRecusadaExplicaPorque) {
  SementeCliente();
  Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (12, 'Sem CPF')"));
  // This customer has a number in CPF, but its check digits are wrong: 123456789 calls for 09, not
  // 00. The simulation answers as it does for a customer without a CPF.
  Executa(QStringLiteral("insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (12, 12345678900)"));
  auto c = Cliente();
  data::ClientDataSet prazos;
  DefinePrazos(prazos);
  QString msg;
  // Only the customer and the year vary; the same year serves as year of manufacture and model
  // year. The message variable is shared by the calls, so each one has to write its own text.
  const auto simula = [&](int cliente, int anoModelo) {
    c->ICarrosSimulacao61(dm.SQLConnection, 1, 2, cliente, anoModelo, anoModelo, 0, QStringLiteral("M1"),
                          QStringLiteral("U"), 50000, 0, 10000, prazos, msg);
  };
  simula(12, 2025);
  EXPECT_EQ(msg, QStringLiteral("Para realizar a simulação do Itaú é necessário informar o CPF do cliente."));
  simula(10, 2017);
  EXPECT_EQ(msg, QStringLiteral("Este veículo não é financiável pelo Itaú."));
  EXPECT_TRUE(estado->chamadas.empty());

  // A refusal gives its description and leaves the packet alone.
  estado->Responde(61, QStringLiteral("{\"Status\":{\"Codigo\":422,\"Descricao\":\"Erro de validação\"}}"));
  // 2018 is the oldest model year accepted with the clock in 2026, so this call passes the local
  // checks and reaches the bank, whose refusal is what gets tested.
  simula(10, 2018);
  EXPECT_EQ(msg, QStringLiteral("Erro de validação"));
  EXPECT_EQ(prazos.RecordCount(), 1);

  // An answer without terms: the bank's error list, one text per coded error, and no rows.
  estado->respostas.clear();
  estado->RespondeArquivo(61, QStringLiteral("61_erros.json"));
  simula(10, 2018);
  // Each error ends with a line break and the first starts with the blank it has in the answer:
  // the texts are joined as they come, without trimming.
  EXPECT_EQ(msg, QStringLiteral(" Valor de entrada abaixo do mínimo\nPrazo inválido\n"));
  // Unlike the refusal above, an accepted request without terms does empty the packet, so no row
  // of an earlier simulation can be taken for a result.
  EXPECT_EQ(prazos.RecordCount(), 0);
}

TEST_F(ClienteICarros, DadosCredlineDaTransacao) {
  // -1 is a value the service would not give. Finding it afterwards proves that an output was left
  // alone, which a 0 could not show.
  double veiculo = -1, acessorios = -1, entrada = -1, parcela = -1, retorno = -1;
  int prazo = -1;
  bool contrato = false;
  QString tabela, proposta, situacao, msg;
  // Each query uses a new client, so nothing remembered from the previous answer can help. Only
  // the outputs, which belong to the test, carry over.
  const auto consulta = [&] {
    return Cliente()->ICarrosServico62(dm.SQLConnection, 1, 2, QStringLiteral("X-1"), veiculo, acessorios, entrada,
                                       parcela, retorno, prazo, contrato, tabela, proposta, situacao, msg);
  };
  estado->RespondeArquivo(62, QStringLiteral("62_sem_analise.json"));
  // A transaction not yet analysed is no error: the result is false and the message stays empty.
  // Callers tell it from a failure by the message, which has text in the 404 case at the end.
  EXPECT_FALSE(consulta());
  EXPECT_EQ(msg, QString());
  EXPECT_EQ(veiculo, -1);

  estado->respostas.clear();
  estado->RespondeArquivo(62, QStringLiteral("62_analise.json"));
  EXPECT_TRUE(consulta());
  EXPECT_EQ(veiculo, 50000);
  EXPECT_EQ(acessorios, 0);
  EXPECT_EQ(entrada, 10000);
  EXPECT_EQ(prazo, 48);
  EXPECT_DOUBLE_EQ(parcela, 1120);
  EXPECT_DOUBLE_EQ(retorno, 800);
  // The return table comes as text with a decimal comma, ready for display, where the amounts come
  // as numbers.
  EXPECT_EQ(tabela, QStringLiteral("12,34"));
  EXPECT_EQ(proposta, QStringLiteral("556677"));
  EXPECT_TRUE(contrato);
  EXPECT_EQ(situacao, QStringLiteral("APPROVED"));

  // The outputs keep the values of the good query before this one, so after a false result a
  // caller must not read them.
  estado->respostas.clear();
  estado->Responde(62, QStringLiteral("{\"Status\":{\"Codigo\":404,\"Descricao\":\"Transação não encontrada\"}}"));
  EXPECT_FALSE(consulta());
  EXPECT_EQ(msg, QStringLiteral("404 - Transação não encontrada"));
}

// An analysis that names the bank's proposal but not the operation it was asked for has no values
// to give: the caller's stay, and the answer is the one for a transaction not yet analysed.
TEST_F(ClienteICarros, DadosCredlineDeAnaliseSemOperacaoSolicitada) {
  double veiculo = -1, acessorios = -1, entrada = -1, parcela = -1, retorno = -1;
  int prazo = -1;
  bool contrato = false;
  QString tabela, proposta, situacao, msg;
  estado->Responde(62, QStringLiteral("{\"Status\":{\"Codigo\":200,\"Descricao\":\"Ok\",\"Versao\":\"1\"},"
                                      "\"Retorno\":{\"transactionCreditAnalysis\":{\"id\":\"A\",\"creditAnalysisMap\":"
                                      "{\"ITAU\":{\"bankTransactionId\":556677,\"status\":\"IN_ANALYSIS\","
                                      "\"contractEmmitted\":false}}}}}"));
  // The bank's map has an entry for ITAU with its own proposal number and a status, but no
  // requested operation to take amounts from. Reading the amounts without checking would overwrite
  // the caller's values with zeros.
  EXPECT_FALSE(Cliente()->ICarrosServico62(dm.SQLConnection, 1, 2, QStringLiteral("X-1"), veiculo, acessorios,
                                           entrada, parcela, retorno, prazo, contrato, tabela, proposta, situacao,
                                           msg));
  EXPECT_EQ(msg, QString());
  for (double v : {veiculo, acessorios, entrada, parcela, retorno}) EXPECT_EQ(v, -1);
  EXPECT_EQ(prazo, -1);
  EXPECT_EQ(tabela, QString());
  // Not even the proposal number 556677, which the answer does contain, is handed over: either the
  // whole set is given or none of it.
  EXPECT_EQ(proposta, QString());
}

TEST_F(ClienteICarros, ArquivosDeDiagnosticoSoQuandoPedidos) {
  estado->RespondeArquivo(62, QStringLiteral("62_sem_analise.json"));
  double v = 0;
  int prazo = 0;
  bool contrato = false;
  QString t, msg;
  QTemporaryDir trabalho;
  const QString anterior = QDir::currentPath();
  // The working directory is moved into an empty folder so that a file written under a relative
  // path would be seen.
  QDir::setCurrent(trabalho.path());
  Cliente()->ICarrosServico62(dm.SQLConnection, 1, 2, QStringLiteral("X-1"), v, v, v, v, v, prazo, contrato, t, t, t,
                              msg);
  EXPECT_TRUE(QDir(trabalho.path()).entryList(QDir::Files).isEmpty());
  // The directory belongs to the whole process. It has to go back before the temporary folder is
  // deleted, and because other tests open their golden files by a path relative to it.
  QDir::setCurrent(anterior);

  // On demand: a folder and files of the owner only, the answer as it was read.
  ICarros::TOpcoesICarros o;
  // The folder does not exist yet: the client has to create it, with the restricted rights checked
  // below.
  o.PastaDiagnostico = trabalho.path() + QStringLiteral("/diagnostico");
  Cliente(false, o)->ICarrosServico62(dm.SQLConnection, 1, 2, QStringLiteral("X-1"), v, v, v, v, v, prazo, contrato,
                                      t, t, t, msg);
  // Returns the nine permission bits, or -1 when the path does not exist, so a missing file fails
  // the comparison with 0600 and is not passed over.
  const auto modo = [](const QString &caminho) {
    struct stat st {};
    return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
  };
  EXPECT_EQ(modo(o.PastaDiagnostico), 0700);
  for (const char *nome : {"EnvioServico62.json", "RetornoServico62.json"})
    EXPECT_EQ(modo(o.PastaDiagnostico + u'/' + QLatin1StringView(nome)), 0600) << nome;
  QFile retorno(o.PastaDiagnostico + QStringLiteral("/RetornoServico62.json"));
  ASSERT_TRUE(retorno.open(QIODevice::ReadOnly));
  EXPECT_FALSE(retorno.readAll().contains("transactionCreditAnalysis"));
  // The same QFile object is opened again after the next call rewrites the file, and opening an
  // already open QFile fails.
  retorno.close();

  // A credential in the service's answer goes into the file cut ("…" in Windows-1252).
  estado->respostas.clear();
  estado->Responde(62, QStringLiteral("{\"Status\":{\"Codigo\":404,\"Descricao\":\"x\"},\"accessToken\":\"abcdefgh1234\"}"));
  Cliente(false, o)->ICarrosServico62(dm.SQLConnection, 1, 2, QStringLiteral("X-1"), v, v, v, v, v, prazo, contrato,
                                      t, t, t, msg);
  ASSERT_TRUE(retorno.open(QIODevice::ReadOnly));
  const QByteArray cortado = retorno.readAll();
  // The first four characters are kept and the rest becomes one ellipsis, the byte 0x85 in
  // Windows-1252. The check is on bytes because that single byte is not valid UTF-8.
  EXPECT_TRUE(cortado.contains("\"accessToken\":\"abcd\x85\"")) << cortado.toStdString();
  EXPECT_FALSE(cortado.contains("abcdefgh1234"));
}

// ---- vehicle-sale transmission ----------------------------------------------------------------

TEST_F(ClienteICarros, VarreduraInformaVendasECancelamentos) {
  SementeProposta();
  Executa(QStringLiteral("update FAT_CLIENTE set NOME = '%1' where CLIENTE = 10").arg(QString(60, u'N')));
  for (const char *sql : {
           "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, UTILIZA_VEICULOS)"
           " values ('V21', 'S', 'N', 'S')",
           "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 2, 10, 'V')",
       })
    Executa(QString::fromUtf8(sql));
  // The id and the pending mark are inserted as raw SQL, so a null is passed as the word null and
  // a text needs its own quotes, as in "'N'". The two inserts share the whole invoice key, which
  // is how the sweep joins header and vehicle.
  const auto nota = [&](int numero, const char *data, const char *status, const char *id, const char *pendente) {
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, CONTATO, DEPARTAMENTO, DTA_ENTRADA_SAIDA, TOT_NOTA_FISCAL, "
                           "VALDESCONTO, STATUS) values (1, 2, %1, '1', 'V21', 1, 77, 10, '%2', 80000.5, null, '%3')")
                .arg(numero)
                .arg(QLatin1StringView(data), QLatin1StringView(status)));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ID_REQUISICAO_VENDA, PENDENTE_ICA) "
                           "values (1, 2, %1, '1', 'V21', 1, %2, %3)")
                .arg(numero)
                .arg(QLatin1StringView(id), QLatin1StringView(pendente)));
  };
  nota(1001, "2026-03-15 09:00:00", "F", "null", "null");  // today
  // The window starts at the beginning of the day one month back. It is 10:30 now, so counting
  // back from the exact time would already leave out this invoice of midnight. The next one, a
  // minute before that midnight, falls outside.
  nota(1002, "2026-02-15 00:00:00", "F", "null", "null");  // exactly one month back
  nota(1003, "2026-02-14 23:59:00", "F", "null", "null");  // before the window
  // A cancellation is sent whatever its age, as long as the sale was reported and the cancellation
  // not yet accepted. The -2 of the next invoice, a sale taken without an id, counts as reported;
  // the 'N' of the last one means it is done.
  nota(1004, "2026-01-10 00:00:00", "C", "5555", "null");  // cancelled, no window
  nota(1005, "2026-01-11 00:00:00", "C", "-2", "null");
  nota(1006, "2026-01-12 00:00:00", "C", "6666", "'N'");   // already reported
  estado->RespondeArquivo(80, QStringLiteral("80_sem_id.json"));
  estado->RespondeArquivo(81, QStringLiteral("81_maiusculo.json"));

  auto c = Cliente();
  c->BuscaNotasPendentesTransmissaoVendas();

  // Sorted because the order in which the sweep visits the invoices is not part of what is tested,
  // and the golden file needs a fixed one.
  QStringList vendas = estado->Requisicoes(80);
  vendas.sort();
  EXPECT_EQ(testsupport::ConfereGolden(vendas.join(u'\n') + u'\n',
                                       QStringLiteral("tests/modules/icarros/fixtures/envio80_varredura.json")),
            QString());
  // Read per invoice as number, id and pending mark. 1001 and 1002 were sent and, without an id in
  // the answer, became -2; 1003 was left alone. 1004 and 1005 were asked to be cancelled but not
  // accepted, so 'S' keeps them pending. 1006 is unchanged.
  EXPECT_EQ(Le(QStringLiteral("select list(NUMERO_NOTA_FISCAL || ':' || coalesce(ID_REQUISICAO_VENDA, 'null') || ':' "
                              "|| coalesce(PENDENTE_ICA, '-'), ' ') from (select * from FAT_MOVIMENTO_VEICULO "
                              "order by NUMERO_NOTA_FISCAL)"))
                .toString(),
            QStringLiteral("1001:-2:- 1002:-2:- 1003:null:- 1004:5555:S 1005:-2:S 1006:6666:N"));
  QStringList cancelamentos = estado->Requisicoes(81);
  cancelamentos.sort();
  EXPECT_EQ(cancelamentos, (QStringList{QStringLiteral("{\"CNPJ\":\"11222333000181\",\"OperacaoId\":-2}"),
                                        QStringLiteral("{\"CNPJ\":\"11222333000181\",\"OperacaoId\":5555}")}));
  // The sweep works through many invoices and leaves no last request or answer behind, so a caller
  // cannot take one invoice's texts for the result of the whole.
  EXPECT_TRUE(c->Envio().isEmpty());
  EXPECT_TRUE(c->Retorno().isEmpty());

  // An operation id marks the sale with it; "Ok" (exactly) accepts a cancellation.
  Executa(QStringLiteral("update FAT_MOVIMENTO_VEICULO set ID_REQUISICAO_VENDA = null, PENDENTE_ICA = null "
                         "where NUMERO_NOTA_FISCAL = 1001"));
  estado->respostas.clear();
  estado->RespondeArquivo(80, QStringLiteral("80_id.json"));
  estado->RespondeArquivo(81, QStringLiteral("81_ok.json"));
  // The answer's id 98765 replaces the null in the invoice. The next line cancels with that same
  // id and passes no connection: the client falls back on the one it already holds, since the row
  // still gets its 'N'.
  c->ICarrosServico80(&dm.SQLConnection, 1, 2, 500, 1001, QStringLiteral("1"), QStringLiteral("V21"), 1);
  c->ICarrosServico81(nullptr, 1, 2, 98765, 1001, QStringLiteral("1"), QStringLiteral("V21"), 1);
  EXPECT_EQ(Le(QStringLiteral("select ID_REQUISICAO_VENDA || PENDENTE_ICA from FAT_MOVIMENTO_VEICULO "
                              "where NUMERO_NOTA_FISCAL = 1001"))
                .toString(),
            QStringLiteral("98765N"));
}

// A contact with two proposals is one sale: each invoice is reported once, with the proposal of
// the invoice's own vehicle. An invoice whose vehicle is on none of them is not reported with the
// contact's first proposal (another vehicle's chassis): it waits, unmarked.
TEST_F(ClienteICarros, VarreduraInformaCadaNotaUmaVezComAPropostaDoVeiculo) {
  SementeProposta();
  for (const char *sql : {
           "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, UTILIZA_VEICULOS)"
           " values ('V21', 'S', 'N', 'S')",
           "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 2, 10, 'V')",
           // An earlier proposal of the same contact, for another vehicle.
           "insert into VEI_PROPOSTA (EMPRESA, REVENDA, PROPOSTA, CONTATO, VEICULO) values (1, 2, 499, 77, 301)",
           "insert into VEI_VEICULO (EMPRESA, VEICULO, CHASSI, MODELO, NOVO_USADO) values (1, 301, 'CHASSIOUTRO', 'M1', 'U')",
       })
    Executa(QString::fromUtf8(sql));
  // Both invoices share contact 77, and so reach the same two proposals, 499 and 500. Only the
  // vehicle differs, which makes it the one thing that can pick the right proposal.
  const auto nota = [&](int numero, int veiculo) {
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, CONTATO, DEPARTAMENTO, DTA_ENTRADA_SAIDA, TOT_NOTA_FISCAL, "
                           "VALDESCONTO, STATUS) values (1, 2, %1, '1', 'V21', 1, 77, 10, '2026-03-10', 45.90, 0, 'F')")
                .arg(numero));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, VEICULO) values (1, 2, %1, '1', 'V21', 1, %2)")
                .arg(numero)
                .arg(veiculo));
  };
  nota(2001, 300);  // the vehicle of proposal 500
  nota(2002, 302);  // a vehicle of no proposal
  estado->RespondeArquivo(80, QStringLiteral("80_sem_id.json"));

  Cliente()->BuscaNotasPendentesTransmissaoVendas();

  QStringList chassis;
  // Each request is cut down to "invoice=chassis" by taking the text after the field name up to
  // the next comma or quote. A second report of 2001, or one with CHASSIOUTRO, would show as an
  // extra or different entry.
  for (const QString &r : estado->Requisicoes(80)) {
    const QString nota = r.section(QStringLiteral("\"NumeroNota\":"), 1).section(u',', 0, 0);
    chassis << nota + u'=' + r.section(QStringLiteral("\"Chassi\":\""), 1).section(u'"', 0, 0);
  }
  chassis.sort();
  EXPECT_EQ(chassis, (QStringList{QStringLiteral("2001=9BWZZZ377VT004251")}));
  // 2001 carries the -2 of a sale taken without an id. 2002 stays null, so a later sweep can still
  // send it once its proposal exists.
  EXPECT_EQ(Le(QStringLiteral("select list(NUMERO_NOTA_FISCAL || ':' || coalesce(ID_REQUISICAO_VENDA, 'null'), ' ') "
                              "from (select * from FAT_MOVIMENTO_VEICULO order by NUMERO_NOTA_FISCAL)"))
                .toString(),
            QStringLiteral("2001:-2 2002:null"));
}

// A sale the bank refuses (a status other than "Ok" and no operation id) is not reported: it stays
// unmarked and goes again with the next sweep, which gets its id then. Marked -2, as a sale taken
// without an id is, it was never sent again. A sale taken without an id is still marked -2.
TEST_F(ClienteICarros, VendaRecusadaFicaPendente) {
  SementeProposta();
  for (const char *sql : {
           "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, UTILIZA_VEICULOS)"
           " values ('V21', 'S', 'N', 'S')",
           "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 2, 10, 'V')",
           "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, CONTATO, DEPARTAMENTO, DTA_ENTRADA_SAIDA, TOT_NOTA_FISCAL, VALDESCONTO, STATUS) values (1, 2, "
           "3001, '1', 'V21', 1, 77, 10, '2026-03-10', 45.90, 0, 'F')",
           "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, VEICULO) values (1, 2, 3001, '1', 'V21', 1, 300)",
       })
    Executa(QString::fromUtf8(sql));
  // Reads the mark afresh at each call, with a null shown as the word 'null' so it can be told
  // from an empty text.
  const auto marca = [this] {
    return Le(QStringLiteral("select coalesce(ID_REQUISICAO_VENDA, 'null') from FAT_MOVIMENTO_VEICULO where "
                             "NUMERO_NOTA_FISCAL = 3001"))
        .toString();
  };
  estado->Responde(80, QStringLiteral("{\"Status\":{\"Versao\":\"1\",\"Codigo\":400,\"Descricao\":\"CPF do "
                                      "cliente inválido\"},\"OperacaoId\":0}"));
  auto c = Cliente();
  c->BuscaNotasPendentesTransmissaoVendas();
  // The list of requests is not cleared in this test, so the 1 here and the 2 after the next sweep
  // prove that the refused invoice was really sent a second time by the same client.
  EXPECT_EQ(estado->Requisicoes(80).size(), 1);
  EXPECT_EQ(marca(), QStringLiteral("null"));

  estado->respostas.clear();
  estado->RespondeArquivo(80, QStringLiteral("80_id.json"));
  c->BuscaNotasPendentesTransmissaoVendas();
  EXPECT_EQ(estado->Requisicoes(80).size(), 2);
  EXPECT_EQ(marca(), QStringLiteral("98765"));

  // Puts the invoice back to unreported. Otherwise the id it just got would keep it out of the
  // third sweep.
  Executa(QStringLiteral("update FAT_MOVIMENTO_VEICULO set ID_REQUISICAO_VENDA = null"));
  estado->respostas.clear();
  estado->RespondeArquivo(80, QStringLiteral("80_sem_id.json"));
  c->BuscaNotasPendentesTransmissaoVendas();
  EXPECT_EQ(marca(), QStringLiteral("-2"));
}

// The buyer's and the financing company's documents go with all their digits. CPF and CGC are
// numeric columns, so a document that begins with 0 reads back short: a CPF 01234567890 went as
// 1234567890 and a CNPJ 00360305000104 as 360305000104. A buyer without a document sends none.
TEST_F(ClienteICarros, VendaInformaOsDocumentosComTodosOsDigitos) {
  SementeProposta();
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, CONTATO, DTA_ENTRADA_SAIDA, TOT_NOTA_FISCAL, VALDESCONTO, STATUS) "
                         "values (1, 2, 4001, '1', 'V21', 1, 77, '2026-03-10', 45.90, 0, 'F')"));
  Executa(QStringLiteral("update FAT_PESSOA_JURIDICA set CGC = 360305000104 where CLIENTE = 900"));
  // Customer 10 now has both a CPF row and a CGC row, so FISJUR must decide which one is sent. In
  // the last case the person has no CPF and the request must carry an empty document, not the 191
  // of the company row.
  Executa(QStringLiteral("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (10, 191)"));
  struct Caso {
    const char *nome, *fisjur, *cpf;
    QString cliente;
  } casos[] = {
      {"CPF com zero à esquerda", "F", "1234567890", QStringLiteral("\"CPFCNPJ\":\"01234567890\"")},
      {"CPF inteiro", "F", "52998224725", QStringLiteral("\"CPFCNPJ\":\"52998224725\"")},
      {"CNPJ com zeros à esquerda", "J", "null", QStringLiteral("\"CPFCNPJ\":\"00000000000191\"")},
      {"sem CPF", "F", "null", QStringLiteral("\"CPFCNPJ\":\"\"")},
  };
  estado->RespondeArquivo(80, QStringLiteral("80_id.json"));
  auto c = Cliente();
  int enviados = 0;
  // The expected count rises by one per case because the requests add up. This makes sure that
  // `last()` below is the request of this case and not one left from the case before.
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.nome);
    Executa(QStringLiteral("update FAT_CLIENTE set FISJUR = '%1' where CLIENTE = 10").arg(QLatin1StringView(k.fisjur)));
    Executa(QStringLiteral("update FAT_PESSOA_FISICA set CPF = %1 where CLIENTE = 10").arg(QLatin1StringView(k.cpf)));
    c->ICarrosServico80(&dm.SQLConnection, 1, 2, 500, 4001, QStringLiteral("1"), QStringLiteral("V21"), 1);
    const QStringList enviadas = estado->Requisicoes(80);
    ASSERT_EQ(enviadas.size(), ++enviados);
    EXPECT_TRUE(enviadas.last().contains(k.cliente)) << enviadas.last().toStdString();
    // The finance company's document has only twelve digits in the column and must be filled to
    // fourteen, whatever the buyer's document looks like.
    EXPECT_TRUE(enviadas.last().contains(QLatin1String("\"Financeira\":{\"CNPJ\":\"00360305000104\"")))
        << enviadas.last().toStdString();
  }
}

}  // namespace

// ---- marketplace -----------------------------------------------------------------------------

TEST_F(ClienteICarros, DadosPelaPlacaComOsCodigosLocais) {
  for (const char *sql : {
           "insert into VEI_COMBUSTIVEL (COMBUSTIVEL, DES_COMBUSTIVEL, ID_ICARROS) values ('F', 'FLEX', 3)",
           "insert into VEI_COR (EMPRESA, COR, DES_COR, ID_ICARROS) values (1, 'PRM', 'PRATA METALICO', 5)",
           "insert into VEI_COR (EMPRESA, COR, DES_COR, ID_ICARROS) values (2, 'AZL', 'AZUL', 8)",
           "insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, ID_ICARROS) values (1, 'ONIX10', 'ONIX 1.0 LT', 220)",
       })
    Executa(QString::fromUtf8(sql));
  // The answer is a template: %1 is the model id, %2 the fuel and %3 the colour. The colour sits
  // in quotes because it arrives as text, which is why it may be empty or not a number.
  const QString veiculo = QStringLiteral(
      "{\"Status\":{\"Codigo\":0,\"Descricao\":\"Ok\",\"Versao\":\"1.0\"},\"Retorno\":{\"id\":778899,"
      "\"placa\":\"ABC1D23\",\"marca\":\"CHEVROLET\",\"modelo\":\"ONIX\",\"anoFabricacao\":2019,\"anoModelo\":2020,"
      "\"combustivel\":\"FLEX\",\"cor\":\"PRATA\",\"codigoFipe\":\"004456-3\",\"opcionais\":[3,7],"
      "\"cambioAutomatico\":0,\"portas\":4,\"marcaId\":10,\"modeloId\":%1,\"combustivelId\":%2,\"corId\":\"%3\"}}");
  // Builds the tail the client adds. Each case chops the answer's closing brace and appends this,
  // so the test demands that the original text is passed on unchanged with "Local" as its last
  // member, not parsed and written anew.
  const auto local = [](const char *combustivel, const char *cor, const char *modelo) {
    return QStringLiteral(",\"Local\":{\"combustivelLocal\":\"%1\",\"corLocal\":\"%2\",\"modeloLocal\":\"%3\"}}")
        .arg(QLatin1StringView(combustivel), QLatin1StringView(cor), QLatin1StringView(modelo));
  };
  struct Caso {
    const char *nome;
    QString resposta, esperado;
  };
  const QString todos = veiculo.arg(220).arg(3).arg(QStringLiteral("5"));
  const QString semCombustivel = veiculo.arg(220).arg(0).arg(QStringLiteral("5"));
  // The colour 8 is another company's; a colour id that is not a number (here one that would
  // widen the statement if pasted into it) finds nothing.
  const QString corAlheia = veiculo.arg(0).arg(3).arg(QStringLiteral("8"));
  const QString corInvalida = veiculo.arg(999).arg(7).arg(QStringLiteral("5 or 1=1"));
  const QString semCor = veiculo.arg(220).arg(3).arg(QString());
  // A code that finds nothing gives an empty local code and leaves the others working. The last
  // five cases give no result at all: without a vehicle id, with a status other than 0 or with no
  // status, there is no vehicle to describe.
  const std::vector<Caso> casos = {
      {"todos os códigos", todos, todos.chopped(1) + local("F", "PRM", "ONIX10")},
      {"combustível 0", semCombustivel, semCombustivel.chopped(1) + local("", "PRM", "ONIX10")},
      {"cor de outra empresa", corAlheia, corAlheia.chopped(1) + local("F", "", "")},
      {"cor que não é número", corInvalida, corInvalida.chopped(1) + local("", "", "")},
      {"sem cor", semCor, semCor.chopped(1) + local("F", "", "ONIX10")},
      {"veículo sem id",
       QStringLiteral("{\"Status\":{\"Codigo\":0,\"Descricao\":\"Ok\"},\"Retorno\":{\"placa\":\"ABC1D23\",\"modeloId\":220}}"),
       {}},
      {"id nulo", QStringLiteral("{\"Status\":{\"Codigo\":0},\"Retorno\":{\"id\":null,\"modeloId\":220}}"), {}},
      {"status de erro",
       QStringLiteral("{\"Status\":{\"Codigo\":3,\"Descricao\":\"Placa não encontrada\"},\"Retorno\":{\"id\":1}}"), {}},
      {"sem status", QStringLiteral("{\"Retorno\":{\"id\":1}}"), {}},
      {"resposta vazia", QString(), {}},
  };
  auto c = Cliente();
  for (const Caso &k : casos) {
    // Assigned, not added, so the answer of the previous case cannot be given again. The raw
    // answer stays available in Retorno even when the result is empty, so a caller can still see
    // why.
    estado->respostas[76] = QStringList{k.resposta};
    EXPECT_EQ(c->ICarrosServico76(dm.SQLConnection, 1, 2, QStringLiteral("ABC1D23")), k.esperado) << k.nome;
    EXPECT_EQ(c->Retorno(), k.resposta) << k.nome;
  }
  EXPECT_EQ(estado->Requisicoes(76).first(), QStringLiteral("{\"CNPJ\":\"11222333000181\",\"Placa\":\"ABC1D23\"}"));

  // A dealership without iCarros asks nothing.
  estado->chamadas.clear();
  EXPECT_TRUE(c->ICarrosServico76(dm.SQLConnection, 1, 3, QStringLiteral("ABC1D23")).isEmpty());
  EXPECT_TRUE(estado->chamadas.empty());
}

// Models are kept per company: an iCarros model that two companies map to codes of their own is
// answered in the asking company's code, whichever row the table holds first; a model only another
// company maps is still answered in that code, as before.
TEST_F(ClienteICarros, DadosPelaPlacaModeloDaPropriaEmpresa) {
  // Fuel 0 and an empty colour have no local code, which keeps the model as the only thing that
  // differs between the cases.
  const QString resposta = QStringLiteral(
      "{\"Status\":{\"Codigo\":0},\"Retorno\":{\"id\":1,\"modeloId\":%1,\"combustivelId\":0,\"corId\":\"\"}}");
  struct {
    const char *nome;
    std::vector<const char *> modelos;  // EMPRESA, MODELO, in the order inserted
    int modeloId;
    const char *esperado;
  } casos[] = {
      {"outra empresa primeiro", {"2:OUTRO", "1:ONIX10"}, 220, "ONIX10"},
      {"a própria primeiro", {"1:ONIX10", "2:OUTRO"}, 220, "ONIX10"},
      {"só outra empresa", {"2:OUTRO"}, 220, "OUTRO"},
      {"nenhuma", {"2:OUTRO"}, 221, ""},
  };
  auto c = Cliente();
  for (const auto &k : casos) {
    // Starting from an empty table makes the insertion order the order of the rows, and that is
    // what the first two cases compare.
    Executa(QStringLiteral("delete from VEI_MODELO"));
    for (const char *m : k.modelos) {
      const QStringList par = QString::fromLatin1(m).split(u':');
      Executa(QStringLiteral("insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO, ID_ICARROS) values (%1, '%2', "
                             "'ONIX', 220)")
                  .arg(par[0], par[1]));
    }
    estado->respostas[76] = QStringList{resposta.arg(k.modeloId)};
    const QString resultado = c->ICarrosServico76(dm.SQLConnection, 1, 2, QStringLiteral("ABC1D23"));
    EXPECT_EQ(resultado.section(QStringLiteral("\"Local\":"), 1),
              QStringLiteral("{\"combustivelLocal\":\"\",\"corLocal\":\"\",\"modeloLocal\":\"%1\"}}")
                  .arg(QLatin1StringView(k.esperado)))
        << k.nome;
  }
}

// ---- reference catalogue -----------------------------------------------------------------------

TEST_F(ClienteICarros, CatalogoAtualizaOuInserePorIdEGuardaApostrofos) {
  // Colour 1 and model 7 are already there, so the loads must update these and insert the others.
  // Model 7 starts with another name and another brand, to show that both columns are rewritten.
  Executa(QStringLiteral("insert into ICA_COR (ID, NOME) values (1, 'AZUL')"));
  Executa(QStringLiteral("insert into ICA_MODELO (ID, NOME, ID_MARCA) values (7, 'VELHO', 1)"));
  estado->Responde(2, QStringLiteral("{\"Cores\":[{\"id\":1,\"nome\":\"AZUL\"},{\"id\":2,\"nome\":\"D'OURO\"}]}"));
  estado->Responde(3, QStringLiteral("{\"Acessorios\":[{\"id\":5,\"nome\":\"AR\",\"disponivelCatalogo\":true},"
                                     "{\"id\":6,\"nome\":\"TETO\",\"disponivelCatalogo\":false}]}"));
  estado->Responde(4, QStringLiteral("{\"Combustiveis\":[],\"Status\":{\"Codigo\":0}}"));
  // Two answers for two loads, one per segment, both with brand 3. The stored name gets the
  // segment as a suffix, so the second load renames the row from "HONDA - CARRO" to "HONDA -
  // MOTO".
  estado->Responde(5, QStringLiteral("{\"Marcas\":[{\"id\":3,\"nome\":\"HONDA\"}]}"));
  estado->Responde(5, QStringLiteral("{\"Marcas\":[{\"id\":3,\"nome\":\"HONDA\"}]}"));
  // 40 characters, the 30th a blank.
  estado->Responde(6, QStringLiteral("{\"Modelos\":[{\"id\":7,\"nome\":\"CIVIC SEDAN EXL 2.0 FLEX AUTO ABCDEFGHIJ\","
                                     "\"marcaId\":3}]}"));
  // An answer without any list is treated like the empty fuel list above: nothing is written and
  // nothing raised.
  estado->Responde(7, QStringLiteral("{\"Status\":{\"Codigo\":0}}"));
  auto c = Cliente();
  c->ICarrosServico2(dm.SQLConnection, 1, 2);
  c->ICarrosServico3(dm.SQLConnection, 1, 2, QStringLiteral("CARRO"));
  c->ICarrosServico4(dm.SQLConnection, 1, 2);
  c->ICarrosServico5(dm.SQLConnection, 1, 2, QStringLiteral("CARRO"));
  c->ICarrosServico5(dm.SQLConnection, 1, 2, QStringLiteral("MOTO"));
  c->ICarrosServico6(dm.SQLConnection, 1, 2, QStringLiteral("CARRO"));
  c->ICarrosServico7(dm.SQLConnection, 1, 2);

  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ID || '=' || NOME from ICA_COR order by ID")),
            (QStringList{QStringLiteral("1=AZUL"), QStringLiteral("2=D'OURO")}));
  // The catalogue flag is stored as a letter: "ARS" is AR with S for true, "TETON" is TETO with N
  // for false.
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select NOME || DISPONIVEL_CATALOGO from ICA_ACESSORIO order by ID")),
            (QStringList{QStringLiteral("ARS"), QStringLiteral("TETON")}));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_COMBUSTIVEL")).toInt(), 0);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from ICA_TRANSMISSAO")).toInt(), 0);
  // One brand row, named for the segment loaded last.
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select NOME from ICA_MARCA")), QStringList{QStringLiteral("HONDA - MOTO")});
  // The name is cut to 30 characters and then trimmed. The 30th is a blank, so 29 remain; without
  // the trim the text would end in a blank before the bar.
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select NOME || '|' || ID_MARCA from ICA_MODELO")),
            QStringList{QStringLiteral("CIVIC SEDAN EXL 2.0 FLEX AUTO|3")});
  EXPECT_EQ(estado->Requisicoes(5).last(), QStringLiteral("{\"CNPJ\":\"11222333000181\",\"Segmento\":\"MOTO\"}"));

  // A dealership without iCarros asks nothing and writes nothing.
  estado->chamadas.clear();
  c->ICarrosServico2(dm.SQLConnection, 1, 3);
  EXPECT_TRUE(c->ICarrosServico1(dm.SQLConnection, 1, 3, QStringLiteral("p"), QStringLiteral("u"), {}, {}).isEmpty());
  EXPECT_TRUE(estado->chamadas.empty());
}

// An answer that lists an id twice leaves one row, the last listing's: the second is an update of
// the row the first inserted, not a second insert that fails on the key.
TEST_F(ClienteICarros, CatalogoComIdRepetidoNaRespostaGuardaUmaLinha) {
  Executa(QStringLiteral("insert into ICA_COR (ID, NOME) values (1, 'AZUL')"));
  // Id 2 is new to the table and comes twice, with a known id in between. Deciding between insert
  // and update from the rows that existed before the load would try to insert it twice.
  estado->Responde(2, QStringLiteral("{\"Cores\":[{\"id\":2,\"nome\":\"PRATA\"},{\"id\":1,\"nome\":\"AZUL\"},"
                                     "{\"id\":2,\"nome\":\"PRATA METALICO\"}]}"));
  estado->Responde(8, QStringLiteral("{\"Versoes\":[{\"Id\":40,\"MarcaId\":3,\"ModeloId\":7,\"Nome\":\"EX\","
                                     "\"AnoInicial\":2019,\"AnoFinal\":2020},{\"Id\":40,\"MarcaId\":3,"
                                     "\"ModeloId\":7,\"Nome\":\"EXL\",\"AnoInicial\":2019,\"AnoFinal\":2021}]}"));
  // Versions are asked brand by brand, so service 8 needs at least one stored brand. With exactly
  // one, the repeated id comes from a single answer.
  Executa(QStringLiteral("insert into ICA_MARCA (ID, NOME) values (3, 'HONDA - CARRO')"));
  auto c = Cliente();
  EXPECT_NO_THROW(c->ICarrosServico2(dm.SQLConnection, 1, 2));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ID || '=' || NOME from ICA_COR order by ID")),
            (QStringList{QStringLiteral("1=AZUL"), QStringLiteral("2=PRATA METALICO")}));
  EXPECT_NO_THROW(c->ICarrosServico8(dm.SQLConnection, 1, 2));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ID || '=' || NOME || '|' || ANO_FINAL from ICA_VERSAO")),
            QStringList{QStringLiteral("40=EXL|2021")});
}

TEST_F(ClienteICarros, ProxyCredenciaisEProvedores) {
  estado->Responde(1, QStringLiteral("{\"Status\":{\"Codigo\":0,\"Descricao\":\"Credenciais aceitas\"}}"));
  estado->Responde(9, QStringLiteral("{\"Provedores\":[{\"Id\":1,\"Name\":\"iCarros\"}]}"));
  auto c = Cliente();
  // The proxy request carries the address alone, without the dealership's CNPJ that the other
  // services send.
  c->ICarrosServico0(dm.SQLConnection, 1, 2, QStringLiteral("http://proxy:3128"));
  // The password comes before the user name in each pair of arguments, as the expected request
  // shows: "s1" is a password and "u1" a user. What is returned is the description from the
  // answer's status.
  EXPECT_EQ(c->ICarrosServico1(dm.SQLConnection, 1, 2, QStringLiteral("s1"), QStringLiteral("u1"), QStringLiteral("s2"),
                               QStringLiteral("u2")),
            QStringLiteral("Credenciais aceitas"));
  c->ICarrosServico9(dm.SQLConnection, 1, 2);
  // The list of providers is not stored or returned; it is available only as the last answer.
  EXPECT_EQ(c->Retorno(), QStringLiteral("{\"Provedores\":[{\"Id\":1,\"Name\":\"iCarros\"}]}"));
  EXPECT_EQ(estado->Requisicoes(0), QStringList{QStringLiteral("{\"NovoEndereco\":\"http://proxy:3128\"}")});
  EXPECT_EQ(estado->Requisicoes(1),
            QStringList{QStringLiteral("{\"Credenciais\":{\"CNPJ\":\"11222333000181\",\"Password\":\"s1\","
                                       "\"Username\":\"u1\",\"PasswordF\":\"s2\",\"UsernameF\":\"u2\"}}")});
  EXPECT_EQ(estado->Requisicoes(9), QStringList{QStringLiteral("{\"CNPJ\":\"11222333000181\"}")});
}

// The segment a brand's versions are asked in is the word the brands load wrote after the last
// " - "; only a name without one of the three words there is searched, case-sensitive, MOTO first.
TEST(ICarrosFrame, SegmentoDaMarcaPeloSufixoGravado) {
  // In "JAC MOTORS - CARRO" the suffix wins, where searching the whole name would find MOTO in
  // MOTORS. "HONDA - MOTO - CARRO" takes the last suffix. "MOTO GUZZI - moto" has no valid suffix
  // because of its small letters, so the name is searched and gives MOTO. A name in which nothing
  // is found, such as "SCANIA" or an empty one, is CAMINHAO.
  const struct {
    const char *nome, *segmento;
  } casos[] = {
      {"HONDA - MOTO", "MOTO"},
      {"FIAT - CARRO", "CARRO"},
      {"VOLVO - CAMINHAO", "CAMINHAO"},
      {"JAC MOTORS - CARRO", "CARRO"},
      {"MOTOCAR - CAMINHAO", "CAMINHAO"},
      {"CARRO FORTE - CAMINHAO", "CAMINHAO"},
      {"ROYAL - ENFIELD - MOTO", "MOTO"},
      {"HONDA - MOTO - CARRO", "CARRO"},
      {"VOLVO - caminhao", "CAMINHAO"},
      {"MOTO GUZZI - moto", "MOTO"},
      {"SCANIA", "CAMINHAO"},
      {"CARRO - ", "CARRO"},
      {"", "CAMINHAO"},
  };
  for (const auto &c : casos)
    EXPECT_EQ(TICarrosMetodosClass::SegmentoDaMarca(QString::fromUtf8(c.nome)), QString::fromUtf8(c.segmento))
        << c.nome;
}

TEST_F(ClienteICarros, VersoesMarcaAMarca) {
  auto c = Cliente();
  const QString semMarcas = QStringLiteral(
      "Erro ao processar serviço [Obtém Versões]: É necessário realizar primeiro a carga das Marcas do iCarros. "
      "Faça isso no cadastro de Famílias.");
  try {
    c->ICarrosServico8(dm.SQLConnection, 1, 2);
    ADD_FAILURE();
  } catch (const runtime::Exception &e) {
    // The exception also carries the last statement built, here the one that found no brands. The
    // error object in Retorno, checked below, has the message without it.
    EXPECT_EQ(e.Message(), semMarcas + QStringLiteral(" - select ID, NOME from ICA_MARCA"));
  }
  EXPECT_TRUE(estado->chamadas.empty());
  ICarros::TErroProcessoClass erro;
  erro.AssignFromJSON(c->Retorno());
  EXPECT_EQ(erro.Erro, semMarcas);

  // The segment comes back from the stored name's suffix; a car brand named MOTORS stays a car.
  for (const char *sql : {"insert into ICA_MARCA (ID, NOME) values (10, 'HONDA - MOTO')",
                          "insert into ICA_MARCA (ID, NOME) values (20, 'FIAT - CARRO')",
                          "insert into ICA_MARCA (ID, NOME) values (30, 'MOTORS - CARRO')",
                          "insert into ICA_MARCA (ID, NOME) values (40, 'VOLVO - caminhao')",
                          "insert into ICA_VERSAO (ID, NOME) values (100, 'ANTIGA')"})
    Executa(QString::fromUtf8(sql));
  const QString nome60 = QStringLiteral("CG 160 FAN ESDI FLEX ONE 2026 EDICAO ESPECIAL DE LANCA MENTO XX");
  // The three answers go to brands 10, 20 and 30 in turn. Version 100 appears under both of the
  // first two, and the third answer is not JSON, which makes the load fail part of the way
  // through.
  estado->Responde(8, QStringLiteral("{\"Versoes\":[{\"Id\":100,\"MarcaId\":10,\"ModeloId\":1,\"Nome\":\"CG 160 "
                                     "D'ANGELO\",\"AnoInicial\":2020,\"AnoFinal\":2026},{\"Id\":101,\"MarcaId\":10,"
                                     "\"ModeloId\":1,\"Nome\":\"%1\",\"AnoInicial\":2021,\"AnoFinal\":2022}]}")
                          .arg(nome60));
  estado->Responde(8, QStringLiteral("{\"Versoes\":[{\"Id\":100,\"MarcaId\":20,\"ModeloId\":2,\"Nome\":\"UNO\","
                                     "\"AnoInicial\":2010,\"AnoFinal\":2014}]}"));
  estado->Responde(8, QStringLiteral("FALHA"));
  try {
    c->ICarrosServico8(dm.SQLConnection, 1, 2);
    ADD_FAILURE();
  } catch (const runtime::Exception &e) {
    // The last statement built, with the values of the row it wrote.
    EXPECT_EQ(e.Message(), QStringLiteral("Erro ao processar serviço [Obtém Versões]: Falha ao buscar versões de "
                                          "veículos. - update ICA_VERSAO  set NOME = 'UNO', ID_MARCA = 20, "
                                          "ID_MODELO = 2, ANO_INICIAL = 2010, ANO_FINAL = 2014 where ID = 100"));
  }
  // The two brands before the failure stay written; the second rewrote version 100 it had seen.
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ID || '|' || ID_MARCA || '|' || NOME || '|' || ANO_INICIAL || '-' || "
                                          "ANO_FINAL from ICA_VERSAO order by ID")),
            (QStringList{QStringLiteral("100|20|UNO|2010-2014"),
                         QStringLiteral("101|10|") + nome60.left(50).trimmed() + QStringLiteral("|2021-2022")}));
  QStringList pedidos;
  for (const QString &r : estado->Requisicoes(8)) pedidos << r;
  // Brand 40 is missing because the load stops at the first failure. Running it again starts over
  // from brand 10, as the next part shows.
  EXPECT_EQ(pedidos, (QStringList{
                         QStringLiteral("{\"CNPJ\":\"11222333000181\",\"Segmento\":\"MOTO\",\"MarcaID\":10}"),
                         QStringLiteral("{\"CNPJ\":\"11222333000181\",\"Segmento\":\"CARRO\",\"MarcaID\":20}"),
                         QStringLiteral("{\"CNPJ\":\"11222333000181\",\"Segmento\":\"CARRO\",\"MarcaID\":30}"),
                     }));

  // The remaining brands: the case-sensitive search falls to CAMINHAO; an apostrophe is a blank.
  estado->respostas[8] = QStringList{QStringLiteral(
      "{\"Versoes\":[{\"Id\":102,\"MarcaId\":30,\"ModeloId\":3,\"Nome\":\" D'ANGELO \",\"AnoInicial\":1,\"AnoFinal\":2}]}")};
  estado->chamadas.clear();
  c->ICarrosServico8(dm.SQLConnection, 1, 2);
  EXPECT_TRUE(estado->Requisicoes(8).last().contains(QStringLiteral("\"Segmento\":\"CAMINHAO\",\"MarcaID\":40")));
  // The apostrophe becomes a blank and the outer blanks are removed. Colours keep their
  // apostrophe, so the two loads treat names differently.
  EXPECT_EQ(Le(QStringLiteral("select NOME from ICA_VERSAO where ID = 102")).toString(), QStringLiteral("D ANGELO"));

  // A new version last: the insert with its values.
  estado->respostas[8] = QStringList{
      QStringLiteral("{\"Versoes\":[{\"Id\":103,\"MarcaId\":10,\"ModeloId\":1,\"Nome\":\"POP'110\","
                     "\"AnoInicial\":2024,\"AnoFinal\":2025}]}"),
      QStringLiteral("FALHA")};
  try {
    c->ICarrosServico8(dm.SQLConnection, 1, 2);
    ADD_FAILURE();
  } catch (const runtime::Exception &e) {
    EXPECT_TRUE(e.Message().endsWith(QStringLiteral(
        " - insert into ICA_VERSAO (ID, NOME, ID_MARCA, ID_MODELO, ANO_INICIAL, ANO_FINAL) values (103, 'POP 110', "
        "10, 1, 2024, 2025)")))
        << e.Message().toStdString();
  }
}

// The payroll client against a loopback web API: the authenticated import and deletion routes of
// the current company and dealership, the request body (member order, dates, defaults and nulls,
// CPFs from the record, FAT_VENDEDOR or GER_USUARIO), every answer shape turned into error lines,
// error statuses, and a user that is not a number refused before anything is sent.
#include <gtest/gtest.h>

#include <QDate>

#include "common/json/Json.h"
#include "modules/functions/PavrenoAPI.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/ServidorHTTPSLocal.h"

using Resposta = ServidorHTTPLocal::Resposta;
using Pedido = ServidorHTTPLocal::Pedido;
using PavrenoAPI::TPavrenoAPI;

namespace {

class Pavreno : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    apl.SetAPIQuorDMS(QString::fromStdString(api.url()) + QStringLiteral("/api"));
    apl.SetLoginUsuario(QStringLiteral("ANA"));
    apl.SetsPbSenhaUsuario(QStringLiteral("sênha"));
    Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, CPF) values (1, 2, 1, 9, 22233344455)"));
    Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO) values (1, 2, 2, 10)"));
    Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, CPF) values (10, 'BIA', 55566677788)"));

    using data::FieldType;
    mov.FieldDefs().Add(QStringLiteral("USUARIO"), FieldType::String, 20);
    mov.FieldDefs().Add(QStringLiteral("COD_PGTO"), FieldType::Integer);
    mov.FieldDefs().Add(QStringLiteral("COMPETENCIA"), FieldType::String, 6);
    mov.FieldDefs().Add(QStringLiteral("VERBA"), FieldType::Integer);
    mov.FieldDefs().Add(QStringLiteral("DT_LANCAMENTO"), FieldType::Date);
    mov.FieldDefs().Add(QStringLiteral("CP_REFERENCIA"), FieldType::Float);
    mov.FieldDefs().Add(QStringLiteral("VALOR_COMISSAO"), FieldType::Float);
    mov.FieldDefs().Add(QStringLiteral("CPF"), FieldType::String, 14);
    mov.CreateDataSet();
    const double data = runtime::EncodeDate(2025, 3, 12);
    mov.AppendRecord({QStringLiteral("9"), 1, QStringLiteral("202503"), 101, data, 2.5, 1234.5, QStringLiteral("111")});
    mov.AppendRecord({QStringLiteral("9"), 1, QStringLiteral("202503"), 102, data, QVariant(), 10.0, QStringLiteral("000 00")});
    mov.AppendRecord({QStringLiteral("10"), 1, QStringLiteral("202503"), 103, data, 1.0, 0.5, QVariant()});
  }

  Resposta Atende(const Pedido &p) {
    Resposta r;
    if (p.caminho == "/api/token") {
      r.corpo = R"({"access_token":"tk","expires_in":60,"token_type":"Bearer"})";
      return r;
    }
    if (p.cabecalho("authorization") != "Bearer tk" || p.cabecalho("coduser") != "7") {
      r.status = 401;
      return r;
    }
    r = resposta;
    return r;
  }
  std::vector<Pedido> Chamadas() {
    std::vector<Pedido> r;
    for (const Pedido &p : api.pedidos())
      if (p.caminho != "/api/token") r.push_back(p);
    return r;
  }
  static Resposta Corpo(const std::string &corpo, int status = 200) {
    Resposta r;
    r.status = status;
    r.motivo = status == 200 ? "OK" : "Erro";
    r.corpo = corpo;
    return r;
  }

  Resposta resposta = Corpo(R"({"naoImportados":[]})");
  ServidorHTTPSLocal api{[this](const Pedido &p) { return Atende(p); }};
  data::ClientDataSet mov{QStringLiteral("cdsMovimento")};
};

}  // namespace

TEST_F(Pavreno, ImportacaoEnviaOLoteComDefaultsNulosECPFs) {
  TPavrenoAPI cliente;
  cliente.AddValorDefault(QStringLiteral("COD_LOTACAO"), QStringLiteral("L01"))
      .AddValorDefault(QStringLiteral("COD_LOTACAO"), QStringLiteral("outra"))  // the first one stays
      .AddValorDefault(QStringLiteral("CP_REFERENCIA"), 1.23456)
      .AddValorDefault(QStringLiteral("COD_CENTRO_CUSTO_X"), QDate(2025, 3, 1));
  EXPECT_TRUE(cliente.ImportarMovimento(QStringLiteral("LOTE1"), &mov));
  EXPECT_TRUE(cliente.Erros().isEmpty());
  EXPECT_EQ(cliente.NomeArq(), "LOTE1.txt");
  EXPECT_TRUE(mov.Eof());

  const auto chamadas = Chamadas();
  ASSERT_EQ(chamadas.size(), 1u);
  EXPECT_EQ(chamadas[0].metodo, "POST");
  EXPECT_EQ(chamadas[0].caminho, "/api/Pavreno/ImportarMovimento/1/2");
  EXPECT_EQ(chamadas[0].cabecalho("content-type").rfind("application/json", 0), 0u);
  const char *esperado = R"({"identificacaoProcesso":"LOTE1","itensMovimento":[
    {"codigoFolha":1,"competencia":"202503","rubrica":101,"dataLancamento":"12/03/2025","lotacao":"L01",
     "centroCusto":null,"referencia":2.5,"valor":1234.5,"cpf":"111"},
    {"codigoFolha":1,"competencia":"202503","rubrica":102,"dataLancamento":"12/03/2025","lotacao":"L01",
     "centroCusto":null,"referencia":1.2346,"valor":10.0,"cpf":"22233344455"},
    {"codigoFolha":1,"competencia":"202503","rubrica":103,"dataLancamento":"12/03/2025","lotacao":"L01",
     "centroCusto":null,"referencia":1.0,"valor":0.5,"cpf":"55566677788"}],"continuaProcesso":true})";
  EXPECT_EQ(ZynUtils::Json::parse(chamadas[0].corpo).dump(), ZynUtils::Json::parse(esperado).dump());
}

TEST_F(Pavreno, CadaFormaDeRespostaDaSuasLinhasDeErro) {
  struct Caso {
    const char *nome;
    Resposta resposta;
    QStringList linhas;
  };
  const Caso casos[] = {
      {"naoImportados vazio", Corpo(R"({"naoImportados":[]})"), {}},
      {"resposta vazia", Corpo(""), {}},
      {"naoImportados", Corpo(R"({"naoImportados":[{"cpf":"123","menssagem":"Rubrica inexistente"},7]})"),
       {QStringLiteral("CPF \"123\": Rubrica inexistente"), QStringLiteral("7")}},
      // An item named otherwise than as an object was not imported either: no success.
      {"naoImportados sem objeto", Corpo(R"({"naoImportados":["CPF 111 sem cadastro",null]})"),
       {QStringLiteral("CPF 111 sem cadastro"), QStringLiteral("null")}},
      {"errors com e sem item do lote",
       Corpo(R"({"errors":{"itensMovimento[0].cpf":["CPF inválido"],"itensMovimento[9].valor":["fora"],)"
             R"("itensMovimento[0].valor":["antes","Valor inválido"],"geral":"sem item"}})"),
       {QStringLiteral("CPF: 111: \"CPF inválido\", \"antes\", \"Valor inválido\""), QStringLiteral("\"fora\""),
        QStringLiteral("\"sem item\"")}},
      {"error texto", Corpo(R"({"error":"Lote inexistente"})"), {QStringLiteral("Lote inexistente")}},
      {"error objeto", Corpo(R"({"error":{"codigo":5}})"), {QStringLiteral("{\"codigo\":5}")}},
      {"documento dentro de uma string", Corpo(R"("{\"error\":\"dentro\"}")"), {QStringLiteral("dentro")}},
      {"texto puro", Corpo("falhou no servidor"), {QStringLiteral("falhou no servidor")}},
      {"objeto sem membro conhecido", Corpo(R"({"ok":true})"), {QStringLiteral("{\"ok\":true}")}},
      {"500 ignora o corpo", Corpo(R"({"naoImportados":[]})", 500), {QStringLiteral("HTTP/1.1 500 Erro")}},
  };
  for (const Caso &c : casos) {
    resposta = c.resposta;
    TPavrenoAPI cliente;
    EXPECT_EQ(cliente.ImportarMovimento(QStringLiteral("LOTE1"), &mov), c.linhas.isEmpty()) << c.nome;
    EXPECT_EQ(cliente.Erros(), c.linhas) << c.nome;
  }
}

TEST_F(Pavreno, StatusForaDe2xxSemRespostaViraErroComOStatus) {
  EXPECT_NO_THROW(TPavrenoAPI::ConfereStatus(204, QString()));
  const std::pair<int, QString> casos[] = {{-1, QString()}, {-1, QStringLiteral("  ")}, {0, QStringLiteral("corpo")}};
  const QString esperado[] = {QStringLiteral("Erro -1"), QStringLiteral("Erro -1"), QStringLiteral("corpo")};
  for (size_t i = 0; i < std::size(casos); ++i) {
    try {
      TPavrenoAPI::ConfereStatus(casos[i].first, casos[i].second);
      ADD_FAILURE() << i;
    } catch (const runtime::Exception &e) {
      EXPECT_EQ(e.Message(), esperado[i]);
    }
  }
  // A reply whose status line cannot be read fails the call with one line.
  Resposta ilegivel = Corpo("{}");
  ilegivel.status = 0;
  ilegivel.motivo = "???";
  resposta = ilegivel;
  TPavrenoAPI cliente;
  EXPECT_FALSE(cliente.ImportarMovimento(QStringLiteral("LOTE1"), &mov));
  ASSERT_EQ(cliente.Erros().size(), 1);
  EXPECT_TRUE(cliente.Erros()[0].startsWith(QStringLiteral("Falha na comunicação com ["))) << cliente.Erros()[0].toStdString();
}

TEST_F(Pavreno, ExclusaoLevaOLoteNoCorpoEAbreAsLinhasDeErro) {
  TPavrenoAPI cliente;
  resposta = Corpo("");
  EXPECT_TRUE(cliente.ExcluirMovimento(QStringLiteral("LOTE1")));
  EXPECT_TRUE(cliente.Erros().isEmpty());
  auto chamadas = Chamadas();
  ASSERT_EQ(chamadas.size(), 1u);
  EXPECT_EQ(chamadas[0].metodo, "DELETE");
  EXPECT_EQ(chamadas[0].caminho, "/api/Pavreno/ExcluirMovimento/1/2");
  EXPECT_EQ(chamadas[0].corpo, R"({"identificacaoProcesso":"LOTE1"})");

  resposta = Corpo(R"({"error":"Lote em uso"})");
  EXPECT_FALSE(cliente.ExcluirMovimento(QStringLiteral("LOTE1")));
  EXPECT_EQ(cliente.Erros(), (QStringList{QStringLiteral("Ocorreram erros na execução:\r"), QStringLiteral("Lote em uso")}));

  resposta = Corpo("", 500);
  EXPECT_FALSE(cliente.ExcluirMovimento(QStringLiteral("LOTE1")));
  EXPECT_EQ(cliente.Erros(), (QStringList{QStringLiteral("Ocorreram erros na execução:\r"), QStringLiteral("HTTP/1.1 500 Erro")}));
}

TEST_F(Pavreno, SemRegistrosOuUsuarioQueNaoENumeroNadaEEnviado) {
  TPavrenoAPI cliente;
  EXPECT_FALSE(cliente.ImportarMovimento(QStringLiteral("L"), nullptr));
  EXPECT_EQ(cliente.Erros(), QStringList{QStringLiteral("Registros não informados.")});
  EXPECT_TRUE(cliente.NomeArq().isEmpty());

  data::ClientDataSet vazio;
  vazio.FieldDefs().Add(QStringLiteral("USUARIO"), data::FieldType::Integer);
  vazio.CreateDataSet();
  EXPECT_FALSE(cliente.ImportarMovimento(QStringLiteral("L"), &vazio));
  EXPECT_TRUE(cliente.Erros().isEmpty());
  EXPECT_EQ(cliente.NomeArq(), "L.txt");

  mov.Last();
  mov.Edit();
  mov.FieldByName(QStringLiteral("USUARIO")).SetAsString(QStringLiteral("10 or 1=1"));
  mov.Post();
  EXPECT_FALSE(cliente.ImportarMovimento(QStringLiteral("L"), &mov));
  EXPECT_EQ(cliente.Erros(), QStringList{QStringLiteral("Usuário inválido no movimento: [10 or 1=1]")});
  EXPECT_TRUE(Chamadas().empty());
}

// Amounts worked out by the caller that do not divide evenly go as the decimals they stand for,
// whatever the field's numeric kind.
TEST_F(Pavreno, ValoresQueNaoDividemExatoVaoPeloDecimal) {
  data::ClientDataSet m(QStringLiteral("cdsValores"));
  m.FieldDefs().Add(QStringLiteral("CPF"), data::FieldType::String, 14);
  m.FieldDefs().Add(QStringLiteral("CP_REFERENCIA"), data::FieldType::Float);
  m.FieldDefs().Add(QStringLiteral("VALOR_COMISSAO"), data::FieldType::Currency);
  m.CreateDataSet();
  const struct {
    double referencia, valor;
    const char *esperado;
  } casos[] = {
      {45.90 / 3, 100.0 / 3, R"("referencia":15.3,"valor":33.3333333333333,)"},
      {0.1 + 0.2, -45.90 / 3, R"("referencia":0.3,"valor":-15.3,)"},
      {2.5, 1234.5, R"("referencia":2.5,"valor":1234.5,)"},
  };
  TPavrenoAPI cliente;
  for (const auto &c : casos) {
    m.AppendRecord({QStringLiteral("111"), c.referencia, c.valor});
    const QString item = ZynUtils::TextoJSON(cliente.ItemMovimento(m));
    EXPECT_TRUE(item.contains(QString::fromLatin1(c.esperado))) << item.toStdString();
  }
}

// A default of any numeric kind goes as a JSON number, whatever integer type the caller holds it in.
TEST_F(Pavreno, DefaultNumericoDeQualquerTipoVaiComoNumero) {
  data::ClientDataSet m(QStringLiteral("cdsSoCPF"));
  m.FieldDefs().Add(QStringLiteral("CPF"), data::FieldType::String, 14);
  m.CreateDataSet();
  m.AppendRecord({QStringLiteral("111")});
  const struct {
    const char *nome;
    QVariant valor;
    const char *esperado;
  } casos[] = {
      {"int", QVariant(int(-42)), "-42"},
      {"long", QVariant::fromValue<long>(-42L), "-42"},
      {"unsigned long", QVariant::fromValue<unsigned long>(42UL), "42"},
      {"qint8", QVariant::fromValue<qint8>(-7), "-7"},
      {"quint8", QVariant::fromValue<quint8>(7), "7"},
      {"float", QVariant(1.5f), "1.5"},
      {"texto", QVariant(QStringLiteral("7")), "\"7\""},
  };
  for (const auto &c : casos) {
    TPavrenoAPI cliente;
    cliente.AddValorDefault(QStringLiteral("COD_PGTO"), c.valor);
    const QString item = ZynUtils::TextoJSON(cliente.ItemMovimento(m));
    EXPECT_TRUE(item.contains(QStringLiteral("\"codigoFolha\":") + QString::fromLatin1(c.esperado)))
        << c.nome << ": " << item.toStdString();
  }
}

// The user number of a record is any whole number of the column: a negative one is looked up as
// the others are.
TEST_F(Pavreno, UsuarioNegativoTemOCPFProcuradoComoOsOutros) {
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, CPF) values (-3, 'SISTEMA', 99988877766)"));
  data::ClientDataSet m(QStringLiteral("cdsUsuarios"));
  m.FieldDefs().Add(QStringLiteral("USUARIO"), data::FieldType::String, 20);
  m.CreateDataSet();
  const std::pair<const char *, const char *> casos[] = {{"-3", "99988877766"}, {" -3 ", "99988877766"}, {"-4", ""}};
  for (const auto &[usuario, cpf] : casos) {
    m.AppendRecord({QString::fromLatin1(usuario)});
    EXPECT_EQ(TPavrenoAPI::CPFRegistro(m), QString::fromLatin1(cpf)) << usuario;
  }
  m.AppendRecord({QStringLiteral("-2147483649")});  // outside the column's range: refused
  EXPECT_THROW(TPavrenoAPI::CPFRegistro(m), runtime::Exception);
}

// The CPF columns are numbers: a CPF starting with zeros comes back shorter and goes to payroll
// with its 11 digits again; none stored (0) goes as before.
TEST_F(Pavreno, CPFLidoComoNumeroVoltaAosOnzeDigitos) {
  for (const char *c : {"insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, CPF) values (1, 2, 3, 20, 1234567890)",
                        "insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO) values (1, 2, 4, 21)",
                        "insert into GER_USUARIO (USUARIO, LOGIN, CPF) values (21, 'CAIO', 987654321)",
                        "insert into GER_USUARIO (USUARIO, LOGIN) values (22, 'DORA')"})
    Executa(QString::fromLatin1(c));
  data::ClientDataSet m(QStringLiteral("cdsUsuarios"));
  m.FieldDefs().Add(QStringLiteral("USUARIO"), data::FieldType::String, 20);
  m.CreateDataSet();
  const std::pair<const char *, const char *> casos[] = {
      {"20", "01234567890"}, {"21", "00987654321"}, {"22", "0"}, {"9", "22233344455"}};
  for (const auto &[usuario, cpf] : casos) {
    m.AppendRecord({QString::fromLatin1(usuario)});
    EXPECT_EQ(TPavrenoAPI::CPFRegistro(m), QString::fromLatin1(cpf)) << usuario;
  }

  // The movement's own CPF read from the same numeric columns goes with its 11 digits too; a text
  // CPF goes as typed.
  data::ClientDataSet n(QStringLiteral("cdsCPFNumero"));
  n.FieldDefs().Add(QStringLiteral("USUARIO"), data::FieldType::String, 20);
  n.FieldDefs().Add(QStringLiteral("CPF"), data::FieldType::LargeInt);
  n.CreateDataSet();
  const std::pair<qint64, const char *> numeros[] = {{1234567890LL, "01234567890"}, {98765432100LL, "98765432100"}};
  for (const auto &[numero, cpf] : numeros) {
    n.AppendRecord({QString(), QVariant(numero)});
    EXPECT_EQ(TPavrenoAPI::CPFRegistro(n), QString::fromLatin1(cpf)) << numero;
  }
  data::ClientDataSet t(QStringLiteral("cdsCPFTexto"));
  t.FieldDefs().Add(QStringLiteral("CPF"), data::FieldType::String, 14);
  t.CreateDataSet();
  t.AppendRecord({QStringLiteral("1234567890")});
  EXPECT_EQ(TPavrenoAPI::CPFRegistro(t), QStringLiteral("1234567890"));
}

// Validation messages go to the line of their own item's CPF only: not to the line of a CPF that
// merely begins with it, and an item with no CPF does not spill onto every other line.
TEST_F(Pavreno, ErrosDeCadaItemFicamNaLinhaDoSeuCPF) {
  data::ClientDataSet m(QStringLiteral("cdsLote"));
  m.FieldDefs().Add(QStringLiteral("USUARIO"), data::FieldType::String, 20);
  m.FieldDefs().Add(QStringLiteral("CPF"), data::FieldType::String, 14);
  m.CreateDataSet();
  for (const char *cpf : {"1112", "111", "", "111"}) m.AppendRecord({QString(), QString::fromLatin1(cpf)});
  resposta = Corpo(R"({"errors":{"itensMovimento[0].cpf":["A"],"itensMovimento[1].valor":["B"],)"
                   R"("itensMovimento[2].cpf":["C"],"itensMovimento[0].valor":["D"],"itensMovimento[3].verba":["E"]}})");
  TPavrenoAPI cliente;
  EXPECT_FALSE(cliente.ImportarMovimento(QStringLiteral("LOTE1"), &m));
  const QStringList esperado = {QStringLiteral("CPF: 1112: \"A\", \"D\""), QStringLiteral("CPF: 111: \"B\", \"E\""),
                                QStringLiteral("CPF: : \"C\"")};
  EXPECT_EQ(cliente.Erros(), esperado);
}

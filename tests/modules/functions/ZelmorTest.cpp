// The payment hub client and the payment-link e-mail on a real database: loopback HTTPS peers
// (their test certificate given as the CA bundle) act as the token endpoint, checking the Basic
// credentials and the form, and as the hub, checking path, Bearer header and body; a peer whose
// certificate is outside the bundle is refused; sha256sum judges the cancel's signature; the daily
// log keeps every line with the secrets cut short; the loopback SMTP server receives the mails.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "common/http/RequisicaoHTTP.h"
#include "common/json/Json.h"
#include "core/configuracao/Instalacao.h"
#include "modules/general/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateFormat.h"
#include "tests/modules/FuncoesGeraisFixture.h"
#include "tests/support/CertificadoTeste.h"
#include "tests/support/Golden.h"
#include "tests/support/ServidorHTTPLocal.h"
#include "tests/support/ServidorSMTPLocal.h"

namespace {

using Resposta = ServidorHTTPLocal::Resposta;
using Pedido = ServidorHTTPLocal::Pedido;
using ZynUtils::Json;

// HubCorreto both hands out this token and demands it back. The log expectations depend on its
// first four characters: a secret is cut to those plus an ellipsis, so this one must appear as
// "tok-…".
const char *const kToken = "tok-abcdef123456";

// Seeds the customers, orders and in-memory sets, but no settings row for dealership 1.2. A test
// that needs the hub calls Hub(), which inserts that row. EmailZelmor inserts its own row for the
// same dealership, so its tests must not call Hub() as well.
class Zelmor : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    // Log() looks for the daily log in this temporary folder. Without the redirection the log
    // would not be found there, and runs would share files.
    Configuracao::DefineDiretorioExecutavel(pasta.path());
    apl.SetLoginUsuario(QStringLiteral("ANA"));
    apl.SetNomeFantasia(QStringLiteral("Auto Sul"));
    // The certificate carries both names because the peers are reached differently: Hub() uses the
    // localhost address, while the mail settings use 127.0.0.1. A name outside this list would
    // fail TLS host checking.
    tls = ServidorHTTPLocal::CertificadoAutoassinado("DNS:localhost,IP:127.0.0.1");
    // Being self-signed, the certificate is its own authority, so the same file can serve as the
    // CA bundle and, together with c.key, as the mail server's certificate.
    Grava(pasta.filePath(QStringLiteral("ca.pem")), QByteArray::fromStdString(tls.certificadoPem));
    Grava(pasta.filePath(QStringLiteral("c.key")), QByteArray::fromStdString(tls.chavePem));
    // This is process-wide state, and TearDown puts it back to its defaults.
    // CertificadoForaDoPacoteRecusado replaces it after the set-up to make the same hub untrusted.
    ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA = pasta.filePath(QStringLiteral("ca.pem"));
    qputenv("QELVADI_URL_LOJA_ZELMOR", "https://loja.example/carrinho");
    geral = std::make_unique<TdmGeral>();
    // The rows hold awkward values on purpose. Joana's name has quotes, a backslash and outer
    // spaces; her CPF and billing CEP are numbers that have lost a leading zero. Frota's CGC has
    // 12 digits where the order must show 14. ENDERECO_COBRANCA is 2 for Joana and 1 for Frota, so
    // the two customers exercise different address choices.
    ExecutaVarios({
        "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, DTA_CADASTRO, DDD_CELULAR, CELULAR, DDD_TELEFONE, TELEFONE, "
        "ENDERECO_COBRANCA, CEP_COBRANCA, LOGRADOURO_COBRANCA, MUNICIPIO_COBRANCA, UF_COBRANCA, CEP_ENTREGA, "
        "LOGRADOURO_ENTREGA, MUNICIPIO_ENTREGA, UF_ENTREGA) values (300, ' Joana \"Jô\" Silva\\ ', 'F', "
        "'2020-03-04 10:00:00', ' 51 ', ' 99887766 ', '51', '32221100', 2, 1310100, ' Av. Paulista, 1000 ', "
        "'São Paulo', 'SP', 90010000, 'Rua da Entrega', 'Porto Alegre', 'RS')",
        "insert into FAT_PESSOA_FISICA (CLIENTE, CPF, DTA_NASCIMENTO) values (300, 1234567890, '1990-07-08')",
        "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, DTA_CADASTRO, ENDERECO_COBRANCA, CEP_ENTREGA, "
        "LOGRADOURO_ENTREGA, MUNICIPIO_ENTREGA, UF_ENTREGA) values (400, 'Frota Ltda', 'J', '2019-01-02', 1, "
        "90010000, 'Rua da Entrega', 'Porto Alegre', 'RS')",
        "insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC, DTA_FUNDACAO) values (400, 998877000166, '2001-02-03')",
        "insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME) values (1, 2, 15, 'Carlos')",
        // Workshop order 77 of contact 5 (Joana); counter sale contact 6 (Frota).
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 5, 300)",
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 6, 400)",
        "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, 77, 5)",
        "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR) values (1, 2, 5, 15)",
        "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR) values (1, 2, 6, 15)",
    });
    // The fields must all be added before CreateDataSet builds the set, and AppendRecord gives its
    // values in this same order.
    itens.AddField(QStringLiteral("COD_ITEM"), data::FieldType::String, 20);
    itens.AddField(QStringLiteral("DES_ITEM"), data::FieldType::String, 60);
    itens.AddField(QStringLiteral("QTDE"), data::FieldType::Float);
    itens.AddField(QStringLiteral("VAL_UNITARIO"), data::FieldType::Float);
    itens.AddField(QStringLiteral("VAL_TOTAL"), data::FieldType::Float);
    itens.AddField(QStringLiteral("VAL_DESCONTO"), data::FieldType::Float);
    itens.CreateDataSet();
    // The amounts agree with what PreCheckout() passes: 2 x 10 = 20 and 1.5 x 180 = 270 make 290,
    // less the 10.5 discount gives 279.5. The instalments below, 140 + 139.5, add up to the same.
    // Change one figure and the others must follow.
    itens.AppendRecord({QStringLiteral("FO-100"), QStringLiteral("Filtro \"premium\" de óleo"), 2.0, 10.0, 20.0, 0.0});
    itens.AppendRecord({QStringLiteral("REV10"), QStringLiteral("Revisão"), 1.5, 180.0, 270.0, 10.5});
    pagamentos.AddField(QStringLiteral("PARCELA"), data::FieldType::Integer);
    pagamentos.AddField(QStringLiteral("VALOR"), data::FieldType::Float);
    pagamentos.CreateDataSet();
    pagamentos.AppendRecord({1, 140.0});
    pagamentos.AppendRecord({2, 139.5});
  }
  // Undoes the process-wide changes (HTTP configuration, environment variable, executable folder)
  // so that later tests in the same process start clean. The base class goes last, after the
  // objects made on top of it are released.
  void TearDown() override {
    hub.reset();
    f.reset();
    geral.reset();
    ZynUtils::ConfiguracaoHTTP = {};
    qunsetenv("QELVADI_URL_LOJA_ZELMOR");
    Configuracao::DefineDiretorioExecutavel({});
    FuncoesBanco::TearDown();
  }
  // ASSERT_TRUE needs a void function and leaves just this one: a file that cannot be opened marks
  // the test as failed, but the caller carries on. The file is closed when a goes out of scope, so
  // the content is on disk by the time a caller passes the path on.
  static void Grava(const QString &arquivo, const QByteArray &conteudo) {
    QFile a(arquivo);
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write(conteudo);
  }
  // The hub on loopback HTTPS, its addresses stored for dealership 1.2 (use switched on).
  void Hub(ServidorHTTPLocal::Tratador t) {
    // The server receives a pointer to tls, so tls has to live longer than hub. TearDown resets
    // hub first, and the declaration order of the members guarantees the same.
    hub = std::make_unique<ServidorHTTPLocal>(std::move(t), &tls);
    // The host name has to be one of those in the certificate, or the client would refuse the
    // connection for the name alone.
    const QString base = QString::fromStdString(hub->url("localhost"));
    // The secret contains a colon and a space to show that the Basic credentials are joined as
    // they stand. No column holds an address for cancelling, yet the cancel is expected on this
    // same host under /v1/sales/cancel. Each %1 in the text is replaced by the one arg call.
    Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, USA_ZELMOR, USR_ZELMOR, "
                           "PWD_ZELMOR, URL_CREDENCIAL_ZELMOR, URL_ENVIO_PAGTO_ZELMOR, URL_BUSCA_PAGTO_ZELMOR) values "
                           "(1, 2, 'Auto Sul', 'S', 'cliente-id', 'segredo:do cliente', '%1/oauth/token', "
                           "'%1/v1/orders', '%1/v1/orders/checkout')")
                .arg(base));
  }
  // The defaults describe workshop order 77. Passing "B" makes NroOs a contact number instead, as
  // in PreCheckoutDeBalcao. The e-mail has outer spaces on purpose, and each call takes a new
  // sequence number, so the order of calls within a test decides the merchantOrderId expected.
  QString PreCheckout(int NroOs = 77, const QString &Tipo = QStringLiteral("O")) {
    return f->PreCheckoutZelmor(1, 2, NroOs, QString::fromLatin1(kToken), QStringLiteral(" joana@x.com "), 279.5,
                                10.5, pagamentos, itens, Tipo);
  }
  // Gives the whole text of the first log by name, or an empty string when none was written. The
  // name pattern covers any day, so callers need not know the date in it.
  QString Log() {
    QDir d(pasta.path());
    const QStringList logs = d.entryList({QStringLiteral("QuorZelmor_*.log")});
    if (logs.isEmpty()) return {};
    QFile l(d.filePath(logs.first()));
    l.open(QIODevice::ReadOnly);
    return QString::fromUtf8(l.readAll());
  }

  // Holds the certificates, the key, the log and the mail attachment. QTemporaryDir deletes the
  // folder when the fixture is destroyed, which is after TearDown, so the servers are already gone
  // by then.
  QTemporaryDir pasta;
  // Declared before hub because the server keeps a pointer to it: members are destroyed in reverse
  // order.
  ServidorHTTPLocal::Tls tls;
  std::unique_ptr<ServidorHTTPLocal> hub;
  std::unique_ptr<TdmGeral> geral;
  // Members rather than locals so that a test can change them between two calls of PreCheckout(),
  // as PreCheckoutRecusadoAntesDoEnvio does with a blank item.
  data::ClientDataSet itens, pagamentos;
};

// A hub that behaves: the token for the right Basic credentials and form, the order for the
// Bearer token.
Resposta HubCorreto(const Pedido &p) {
  if (p.caminho == "/oauth/token") {
    // In Basic credentials the user ends at the first colon, so the rest, "segredo:do cliente", is
    // the secret with its own colon kept.
    const std::string basico = "Basic " + QByteArray("cliente-id:segredo:do cliente").toBase64().toStdString();
    // A wrong detail answers 401 with plain text. The client hands that text back as its result,
    // so the caller's JSON check fails and prints "credenciais" rather than failing somewhere
    // further on.
    if (p.metodo != "POST" || p.cabecalho("authorization") != basico || p.corpo != "grant_type=client_credentials" ||
        p.cabecalho("content-type") != "application/x-www-form-urlencoded")
      return Resposta{.status = 401, .motivo = "Unauthorized", .corpo = "credenciais"};
    // Spacing and member order matter here: TokenPreCheckoutConsultaECancelamento looks for this
    // very text in the log, with the two token values cut short.
    return Resposta{.corpo = std::string("{\"access_token\":\"") + kToken + "\",\"token_type\":\"bearer\",\"expires_in\":3600}"};
  }
  // Placed after the token route and ahead of the others, so the order, the query and the cancel
  // cannot succeed without the right token.
  if (p.cabecalho("authorization") != std::string("Bearer ") + kToken)
    return Resposta{.status = 401, .motivo = "Unauthorized", .corpo = "token"};
  if (p.metodo == "POST" && p.caminho == "/v1/orders")
    return Resposta{.corpo = "{\"requestId\":\"req-1\",\"url\":\"https://pag.example/x\"}"};
  // The path is compared as it arrives, still encoded. The order code "ORD/1?x" must come as
  // ORD%2F1%3Fx; unencoded, the slash would add a path segment and the question mark would start a
  // query string.
  if (p.metodo == "GET" && p.caminho == "/v1/orders/checkout/ORD%2F1%3Fx")
    return Resposta{.corpo = "{\"status\":\"PAID\"}"};
  if (p.metodo == "POST" && p.caminho == "/v1/sales/cancel") return Resposta{.corpo = "{\"cancelled\":true}"};
  // The method and path go into the body because the client answers with the body of an error. A
  // request to a wrong address then shows up in the failed comparison.
  return Resposta{.status = 404, .motivo = "Not Found", .corpo = "sem rota " + p.metodo + " " + p.caminho};
}

}  // namespace

// UtilizaZelmor needs the switch and all five settings; UtilizaPagarme is then the switch with a
// user; the parameterless forms ask for the context's company and dealership.
TEST_F(Zelmor, Chaves) {
  // The dealerships 3 to 7 all belong to company 1. A null urlBusca stands for a SQL null, so that
  // a missing setting and an empty one are tried separately.
  struct Caso {
    int revenda;
    const char *usa, *usuario, *urlBusca;
    bool zelmor, pagarme;
  } casos[] = {
      {3, "S", "u", "https://h/b", true, false},
      {4, "S", "u", "", false, true},       // one setting empty
      {5, "S", "u", nullptr, false, true},  // one setting null
      {6, "S", "", "https://h/b", false, false},
      {7, "N", "u", "https://h/b", false, false},
  };
  // The quotes are added together with the value, so that a null pointer becomes the SQL word null
  // and not the text 'null'.
  for (const Caso &c : casos)
    Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, USA_ZELMOR, USR_ZELMOR, PWD_ZELMOR, "
                           "URL_CREDENCIAL_ZELMOR, URL_ENVIO_PAGTO_ZELMOR, URL_BUSCA_PAGTO_ZELMOR) values (1, %1, "
                           "'%2', '%3', 'p', 'https://h/t', 'https://h/e', %4)")
                .arg(c.revenda)
                .arg(QLatin1String(c.usa), QLatin1String(c.usuario),
                     c.urlBusca ? u'\'' + QLatin1String(c.urlBusca) + u'\'' : QStringLiteral("null")));
  // The questions start after all rows are in, so an answer taken from another dealership's row
  // would show: neighbouring cases expect different results.
  for (const Caso &c : casos) {
    EXPECT_EQ(f->UtilizaZelmor(1, c.revenda), c.zelmor) << c.revenda;
    EXPECT_EQ(f->UtilizaPagarme(1, c.revenda), c.pagarme) << c.revenda;
  }
  EXPECT_FALSE(f->UtilizaZelmor(1, 99));  // no row
  EXPECT_FALSE(f->UtilizaPagarme(1, 99));
  // Dealerships 4 and 3 are picked because they give opposite answers for UtilizaZelmor. A
  // parameterless form that ignored the context's dealership could not satisfy both.
  apl.SetRevenda(4);
  EXPECT_FALSE(f->UtilizaZelmor());
  EXPECT_TRUE(f->UtilizaPagarme());
  apl.SetRevenda(3);
  EXPECT_TRUE(f->UtilizaZelmor());
}

// Walks through a whole payment in the order a caller would: token, order, query, cancel. The log
// is read last because it is checked for the traces of all four steps.
TEST_F(Zelmor, TokenPreCheckoutConsultaECancelamento) {
  Hub(HubCorreto);
  const QString token = f->AutenticacaoZelmor(9, 9);  // the context's dealership, not these
  Json t;
  // The method returns the hub's JSON text as it came, not the bare token, so it is the caller who
  // has to parse it.
  ASSERT_TRUE(ZynUtils::ParseJSON(token, t)) << token.toStdString();
  EXPECT_EQ(t["access_token"], kToken);

  // The order: merchantOrderId ahead of the hub's requestId; the body as golden text (today's
  // date replaced), and a valid JSON document although a name holds a quote and a backslash.
  const QString resposta = PreCheckout();
  // The code joins company 1, dealership 2, order 77 and sequence number 1 with underscores. The
  // hub's own answer follows with its members unchanged.
  EXPECT_EQ(resposta,
            QStringLiteral("{\"merchantOrderId\":\"1_2_77_1\",\"requestId\":\"req-1\",\"url\":\"https://pag.example/x\"}"));
  const std::vector<Pedido> pedidos = hub->pedidos();
  // Two requests are expected so far, the token at index 0 and the order at index 1. The assertion
  // stops the test before index 1 is read when the second never arrived.
  ASSERT_EQ(pedidos.size(), 2u);
  QString corpo = QString::fromStdString(pedidos[1].corpo);
  Json j;
  ASSERT_TRUE(ZynUtils::ParseJSON(corpo, j)) << corpo.toStdString();
  // Parsing removes the JSON escapes, so this compares the real characters: the outer spaces are
  // trimmed, while the inner quotes and the final backslash survive.
  EXPECT_EQ(j["customer"]["name"], "Joana \"Jô\" Silva\\");
  // In item descriptions a quote is not escaped but turned into a space. Each of the two quotes
  // around "premium" sits beside a space already there, hence the double spaces.
  EXPECT_EQ(j["order"]["itemsOrder"][0]["description"], "Filtro  premium  de óleo");
  // Done after the checks on the parsed body and before the golden comparison; otherwise the
  // stored text would match on one day alone.
  corpo.replace(runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), runtime::Date()), QStringLiteral("HOJE"));
  // ConfereGolden's empty result means that the texts agree.
  EXPECT_EQ(testsupport::ConfereGolden(corpo, QStringLiteral("tests/modules/functions/fixtures/zelmor/precheckout_os.json")),
            QString());
  EXPECT_EQ(pedidos[1].cabecalho("content-type"), "application/json");

  // The sequence is the installation's: the next order takes the next number.
  EXPECT_TRUE(PreCheckout().startsWith(u"{\"merchantOrderId\":\"1_2_77_2\""));

  EXPECT_EQ(f->BuscaPagamentoZelMor(1, 2, 0, QString::fromLatin1(kToken), QStringLiteral("ORD/1?x")),
            QStringLiteral("{\"status\":\"PAID\"}"));

  EXPECT_EQ(f->EnviaCancelZelMor(1, 2, QString::fromLatin1(kToken), QStringLiteral("chave-secreta"),
                                 QStringLiteral("1_2_77_1"), QStringLiteral("req-1")),
            QStringLiteral("{\"cancelled\":true}"));
  // The cancel was the latest request, so it is the last in the list.
  const Pedido cancel = hub->pedidos().back();
  EXPECT_EQ(cancel.caminho, "/v1/sales/cancel");
  // The signed text is the merchantOrderId, the transaction type and the key with nothing between
  // them: 1_2_77_1, then 6, then chave-secreta. The requestId is not part of it. printf adds no
  // newline, which would change the hash, and left(64) keeps the hex digits and drops the file
  // mark sha256sum prints after them.
  const QString assinatura =
      QString::fromLatin1(testsupport::ExecutaShell(QStringLiteral("printf '%s' '1_2_77_16chave-secreta' | sha256sum"))
                              .left(64));
  // The body is compared as text, so the order of its members is fixed too, and transactionType
  // must be the number 6, the same one that went into the signature.
  EXPECT_EQ(QString::fromStdString(cancel.corpo),
            QStringLiteral("{\"signature\":\"%1\",\"requestId\":\"req-1\",\"merchantOrderId\":\"1_2_77_1\","
                           "\"transactionType\":6}")
                .arg(assinatura));
  EXPECT_EQ(cancel.cabecalho("accept"), "*/*");

  // Every line is there, the secrets are not.
  const QString log = Log();
  // Each needle starts after the time stamp, which changes from run to run, and those ending in a
  // newline also prove that nothing follows on the line. The space before some closing brackets is
  // part of the pre-checkout's own format; the query and the cancel write none.
  for (const char *linha : {"]-> ===== Autenticação Zelmor =====\n", "]-> Envio: grant_type=client_credentials\n",
                            "]-> Retorno: {\"access_token\":\"tok-…\",\"token_type\":\"bear…\",\"expires_in\":3600}\n",
                            "]-> ===== Fim Autenticação Zelmor =====\n", "]-> ===== Inicio Pré-Checkout Zelmor====\n",
                            "]-> NroOS: [1_2_77 ]\n", "]-> Token: [tok-… ]\n",
                            "]-> Resposta: [{\"merchantOrderId\":\"1_2_77_1\",\"requestId\":\"req-1\"",
                            "]-> Token: [tok-…]\n", "]-> Order: [ORD/1?x]\n", "]-> ===== Fim Get-Order Zelmor =====\n",
                            "]-> Token          : [tok-…]\n", "]-> MerchantOrderID: [1_2_77_1]\n",
                            "]-> ===== Fim Cancel Zelmor =====\n"})
    EXPECT_TRUE(log.contains(QString::fromUtf8(linha))) << linha;
  // The signature is cut like the tokens, with four characters left to recognise it by.
  EXPECT_TRUE(log.contains(QStringLiteral("]-> Signature      : [") + assinatura.left(4) + QStringLiteral("…]\n")));
  EXPECT_FALSE(log.contains(QString::fromLatin1(kToken)));
  EXPECT_FALSE(log.contains(assinatura));
  EXPECT_FALSE(log.contains(u"segredo:do cliente"));
  EXPECT_FALSE(log.contains(u"Basic"));
  // An entry opens with an empty line and then the login name set in SetUp.
  EXPECT_TRUE(log.startsWith(u"\n[ANA "));
}

// A counter sale ("B") reads customer and seller by contact: a company's document in 14 digits,
// the delivery address (ENDERECO_COBRANCA not 2).
TEST_F(Zelmor, PreCheckoutDeBalcao) {
  Hub(HubCorreto);
  // With "B" the number 6 is a contact, and it takes the place of the order number in the
  // merchantOrderId.
  EXPECT_TRUE(PreCheckout(6, QStringLiteral("B")).startsWith(u"{\"merchantOrderId\":\"1_2_6_1\""));
  Json j;
  ASSERT_TRUE(ZynUtils::ParseJSON(QString::fromStdString(hub->pedidos().back().corpo), j));
  // The stored number 998877000166 has 12 digits, so two zeros are put in front to reach 14.
  EXPECT_EQ(j["customer"]["cpfCnpj"], "00998877000166");
  EXPECT_EQ(j["customer"]["birthday"], "2001-02-03");
  // The CEP is stored as the number 90010000 and sent with a hyphen before its last three digits.
  EXPECT_EQ(j["address"][0]["zipCode"], "90010-000");
  EXPECT_EQ(j["address"][0]["city"], "Porto Alegre");
  EXPECT_EQ(j["seller"]["idSeller"], 15);
  EXPECT_TRUE(Log().contains(u"]-> Atendimento: [1_2_6 ]\n"));
}

// What is found wrong before sending answers an "Erro: ..." text, sends nothing and still takes
// its number of the sequence.
TEST_F(Zelmor, PreCheckoutRecusadoAntesDoEnvio) {
  Hub(HubCorreto);
  // Order 78 points to contact 404, which does not exist, so no customer is found. Contact 7 has a
  // customer but no OFI_ATENDIMENTO row, so the search gets past the customer and stops at the
  // seller.
  ExecutaVarios({"insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, 78, 404)",
                 "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 7, 300)"});
  EXPECT_EQ(PreCheckout(78), QStringLiteral("Erro: Cliente da OS 78 não encontrado."));
  EXPECT_EQ(PreCheckout(7, QStringLiteral("B")), QStringLiteral("Erro: Vendedor do atendimento 7 não encontrado."));
  ExecutaVarios({"insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, 79, 5)",
                 "update OFI_ORDEM_SERVICO set CONTATO = 5 where NRO_OS = 78"});
  // A description made of spaces must count as missing. Post is needed for the new record to enter
  // the set that PreCheckout() passes.
  itens.Append();
  itens.FieldByName(QStringLiteral("DES_ITEM")).SetAsString(QStringLiteral("   "));
  itens.Post();
  EXPECT_EQ(PreCheckout(), QStringLiteral("Erro: Peça/Serviço sem descrição informada"));
  EXPECT_TRUE(hub->pedidos().empty());
  const QString log = Log();
  // The opening line belongs to the sending itself. An order refused earlier leaves no such line,
  // but its answer is still logged.
  EXPECT_FALSE(log.contains(u"Inicio Pré-Checkout"));
  EXPECT_TRUE(log.contains(u"]-> Resposta: [Erro: Peça/Serviço sem descrição informada ]\n"));
  itens.Last();
  itens.Delete();
  // With the blank item removed the same order goes through. The three refusals took numbers 1, 2
  // and 3, so this one gets 4.
  EXPECT_TRUE(PreCheckout().startsWith(u"{\"merchantOrderId\":\"1_2_77_4\""));
}

// Error statuses answer their text: a body when there is one, else the status line's message; the
// pre-checkout's empty 400 is "Erro desconhecido".
TEST_F(Zelmor, StatusDeErro) {
  // The routes are tried from top to bottom: after the token and the order, a GET is the query and
  // whatever is left is the cancel. The two empty bodies have to produce different texts, one
  // fixed and one taken from the status line.
  Hub([](const Pedido &p) {
    if (p.caminho == "/oauth/token") return Resposta{.status = 401, .motivo = "Unauthorized", .corpo = "cliente inválido"};
    if (p.caminho == "/v1/orders") return Resposta{.status = 400, .motivo = "Bad Request", .corpo = ""};
    if (p.metodo == "GET") return Resposta{.status = 500, .motivo = "Internal Server Error", .corpo = ""};
    return Resposta{.status = 422, .motivo = "Unprocessable", .corpo = "{\"erro\":\"assinatura\"}"};
  });
  // An error status comes back as the return value and raises no exception, unlike a failed
  // connection, which throws EErroHTTP.
  EXPECT_EQ(f->AutenticacaoZelmor(1, 2), QStringLiteral("cliente inválido"));
  EXPECT_EQ(PreCheckout(), QStringLiteral("Erro desconhecido"));
  // This hub checks no token, so any short value will do. With an empty body the answer is the
  // reason given after the 500.
  EXPECT_EQ(f->BuscaPagamentoZelMor(1, 2, 0, QStringLiteral("t"), QStringLiteral("1")),
            QStringLiteral("Internal Server Error"));
  EXPECT_EQ(f->EnviaCancelZelMor(1, 2, QStringLiteral("t"), QStringLiteral("k"), QStringLiteral("m"), QStringLiteral("r")),
            QStringLiteral("{\"erro\":\"assinatura\"}"));
  const QString log = Log();
  // The log repeats the text the caller received, under a wording of its own for each operation.
  EXPECT_TRUE(log.contains(u"]-> Erro ao Solicitar Autenticação Zelmor [cliente inválido]\n"));
  EXPECT_TRUE(log.contains(u"]-> Erro ao Solicitar Pré-Checkout Zelmor [Erro desconhecido]\n"));
  EXPECT_TRUE(log.contains(u"]-> Erro ao Solicitar Get-Order Zelmor [Internal Server Error]\n"));
  EXPECT_TRUE(log.contains(u"]-> Erro ao Solicitar Cancel Zelmor [{\"erro\":\"assinatura\"}]\n"));
}

// A dealership without its settings row asks nothing with what the last load left: the
// credentials and addresses of the dealership asked before are another customer's.
TEST_F(Zelmor, RevendaSemConfiguracaoNaoUsaADaAnterior) {
  Hub(HubCorreto);
  const QString token = QString::fromLatin1(kToken);
  // The three calls are wrapped in functions so that the same preparation can be repeated ahead of
  // each.
  struct Caso {
    const char *nome;
    std::function<QString(TdmFuncoesGerais &)> chamada;
  } casos[] = {
      {"token", [](TdmFuncoesGerais &g) { return g.AutenticacaoZelmor(1, 9); }},
      {"consulta", [&](TdmFuncoesGerais &g) { return g.BuscaPagamentoZelMor(1, 9, 0, token, QStringLiteral("1")); }},
      {"cancelamento",
       [&](TdmFuncoesGerais &g) {
         return g.EnviaCancelZelMor(1, 9, token, QStringLiteral("k"), QStringLiteral("1_9_77_1"), QStringLiteral("r"));
       }},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // Loading dealership 2 again in each round matters: the call under test must find another
    // dealership's settings still in memory, or it would prove nothing.
    apl.SetRevenda(2);
    ASSERT_TRUE(f->AutenticacaoZelmor(1, 2).contains(u"access_token"));  // dealership 2's settings loaded
    const size_t pedidos = hub->pedidos().size();
    // The token request goes by the context and not by its arguments, so the context has to move
    // to dealership 9 as well.
    apl.SetRevenda(9);
    // The call has to fail by exception. The request count then shows that it failed before
    // reaching dealership 2's hub and not because of an answer from it.
    EXPECT_ANY_THROW(c.chamada(*f));
    EXPECT_EQ(hub->pedidos().size(), pedidos);
  }
}

// A hub whose certificate the bundle does not hold is refused before anything is sent; the
// failure reaches the caller after the log's closing lines.
TEST_F(Zelmor, CertificadoForaDoPacoteRecusado) {
  Hub(HubCorreto);
  // The second certificate bears the same names as the first, so the refusal can come from trust
  // alone and not from a host name that differs.
  const auto outro = ServidorHTTPLocal::CertificadoAutoassinado("DNS:localhost,IP:127.0.0.1");
  Grava(pasta.filePath(QStringLiteral("outro.pem")), QByteArray::fromStdString(outro.certificadoPem));
  ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA = pasta.filePath(QStringLiteral("outro.pem"));
  EXPECT_THROW(f->AutenticacaoZelmor(1, 2), ZynUtils::EErroHTTP);
  // The client gives up during the TLS handshake, before it would send the request with the
  // credentials.
  EXPECT_TRUE(hub->pedidos().empty());
  // The closing line has to be written even when the call leaves by exception, and to be the last
  // thing in the log.
  EXPECT_TRUE(Log().endsWith(u"]-> ===== Fim Autenticação Zelmor =====\n\n"));
}

// The Mundipagg order comes through the web API as the current user; any failure answers its
// message.
TEST_F(Zelmor, PedidoMundipaggPelaAPI) {
  // This user number must come back in the coduser header, and the password below in the body of
  // the token request.
  apl.SetUsuario(7);
  apl.SetsPbSenhaUsuario(QStringLiteral("senha-ana"));
  Hub([](const Pedido &p) {
    if (p.caminho == "/token")
      return p.corpo.find("senha-ana") == std::string::npos
                 ? Resposta{.status = 401, .motivo = "Unauthorized", .corpo = "senha"}
                 : Resposta{.corpo = "{\"access_token\":\"t1\",\"token_type\":\"bearer\"}"};
    // The double slashes are part of the path the client builds and are compared as they are. The
    // order code or_1/2 has its slash encoded so that it stays one segment, and the scheme is
    // expected in lower case, as in the token's token_type.
    if (p.caminho == "//MundiPagg/ObterPedidoMundipagg//1/2/or_1%2F2" && p.cabecalho("authorization") == "bearer t1" &&
        p.cabecalho("coduser") == "7")
      return Resposta{.corpo = "{\"status\":\"paid\"}"};
    return Resposta{.status = 404, .motivo = "Not Found", .corpo = p.caminho};
  });
  apl.SetAPIQuorDMS(QString::fromStdString(hub->url("localhost")));
  EXPECT_EQ(f->BuscaPagamentoMundipagg(QStringLiteral("or_1/2")), QStringLiteral("{\"status\":\"paid\"}"));
  apl.SetsPbSenhaUsuario(QStringLiteral("errada"));
  EXPECT_FALSE(f->BuscaPagamentoMundipagg(QStringLiteral("or_1/2")).isEmpty());

  // A web API in clear is refused before the password goes out.
  ServidorHTTPLocal claro([](const Pedido &) { return Resposta{.corpo = "{\"status\":\"paid\"}"}; });
  // A server made without a certificate answers plain HTTP. It would gladly return a paid order,
  // so an answer naming HTTPS shows that the client refused by itself.
  apl.SetAPIQuorDMS(QString::fromStdString(claro.url()));
  EXPECT_TRUE(f->BuscaPagamentoMundipagg(QStringLiteral("or_1/2")).contains(u"HTTPS"));
  EXPECT_TRUE(claro.pedidos().empty());
}

// --- payment-link e-mail --------------------------------------------------------------------------

namespace {

// Adds a loopback mail server and the dealership row with its mail settings to the base fixture.
// The certificate, the key and the temporary folder come from Zelmor, so its SetUp has to run
// first.
class EmailZelmor : public Zelmor {
 protected:
  void SetUp() override {
    Zelmor::SetUp();
    smtp = std::make_unique<ServidorSMTPLocal>("plain", pasta.filePath(QStringLiteral("ca.pem")),
                                               pasta.filePath(QStringLiteral("c.key")));
    // A port of zero means the server did not start. A fatal failure in SetUp keeps the test body
    // from running against it.
    ASSERT_GT(smtp->porta(), 0);
    // The port is known only once the server is up, hence the insert at this point.
    // USUARIO_RETORNO is the user who gets an internal message when a send fails.
    Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, HOST_EMAIL, PORT_EMAIL, "
                           "EMAIL_AGENDA, READTIMEOUT, USUARIO_RETORNO) values (1, 2, 'Auto Sul', '127.0.0.1', %1, "
                           "'agenda@autosul.com.br', 0, 7)")
                .arg(smtp->porta()));
    anexo = pasta.filePath(QStringLiteral("os.pdf"));
    Grava(anexo, "%PDF ordem 77");
  }
  void TearDown() override {
    // The server goes before the base class undoes the rest.
    smtp.reset();
    Zelmor::TearDown();
  }
  // The server reports part contents in base64, so the raw bytes reach the test and their
  // character encoding can be checked.
  static QByteArray Conteudo(const Json &parte) {
    return QByteArray::fromBase64(QByteArray::fromStdString(parte["conteudo"].get<std::string>()));
  }
  std::unique_ptr<ServidorSMTPLocal> smtp;
  QString anexo;
};

}  // namespace

TEST_F(EmailZelmor, TresTiposDeMensagem) {
  // Taken before the mails are sent, since the expected texts carry today's date.
  const QString hoje = runtime::FormatDateTime(QStringLiteral("dd/mm/yyyy"), runtime::Date());
  // The lines are kept without their ends and joined with CRLF when compared; an empty string is a
  // blank line in the mail.
  struct Caso {
    const char *tipo, *assunto;
    QStringList linhas;
  } casos[] = {
      {"R", "Auto Sul - Consulta Pagamento",
       {"Prezado(a) cliente,", "", "O pagamento, do atentimento de número 77 realizado em nossa concessionária, na "
        "data de " + hoje + ",", "", "Pagamento aprovado", "", "https://pag.example/x", "", "Auto Sul"}},
      {"B", "Auto Sul - Link para pagamento de peças",
       {"Prezado(a) cliente,", "", "Segue em anexo link para pagamento do atentimento de número 77 referente a(s) "
        "peça(s) orçados por nossa concessionária na data de " + hoje + ".", "",
        "Para sua conferência, relacionamos o(s) item(ns) solicitado(s) na página que será aberta no link.", "",
        "Para conferência e proceder com o pagamento, clique no link abaixo : ", "https://pag.example/x", "",
        "Auto Sul"}},
      {"O", "Auto Sul - Link para pagamento de serviços",
       {"Prezado(a) cliente,", "", "Segue em anexo link para pagamento da Ordem de Serviço de número 77 referente a "
        "serviços prestados por nossa concessionária na data de " + hoje + ".", "",
        "Para sua conferência, enviamos a OS em anexo neste e-mail.", "",
        "Para proceder com o pagamento, clique no link abaixo : ", "https://pag.example/x", "", "Auto Sul"}},
  };
  // The attachment goes with type "O" alone. An empty answer means the mail was sent.
  for (const Caso &c : casos)
    EXPECT_EQ(f->EnviaEmailZelmor(QStringLiteral("joana@x.com, ana@y.com"), QStringLiteral("https://pag.example/x"),
                                  c.tipo[0] == 'O' ? anexo : QString(), QStringLiteral("77"),
                                  QString::fromLatin1(c.tipo), QStringLiteral("Pagamento aprovado")),
              QString())
        << c.tipo;
  const auto m = smtp->mensagens();
  // The messages are matched to the cases by position, so the count has to be right before any is
  // read.
  ASSERT_EQ(m.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const Caso &c = casos[i];
    // One string with a comma and a space must become two recipients, with the space trimmed.
    EXPECT_EQ(m[i]["para"], Json::parse(R"(["joana@x.com","ana@y.com"])")) << c.tipo;
    EXPECT_EQ(m[i]["cabecalhos"]["Subject"], c.assunto) << c.tipo;
    const Json &texto = m[i]["partes"][0];
    EXPECT_EQ(texto["tipo"], "text/plain") << c.tipo;
    EXPECT_EQ(texto["charset"], "iso-8859-1") << c.tipo;
    // Decoding as Latin-1 also tests the encoding: had the body gone out as UTF-8, each accented
    // letter would turn into two characters and the texts would differ.
    EXPECT_EQ(QString::fromLatin1(Conteudo(texto)), c.linhas.join(QStringLiteral("\r\n"))) << c.tipo;
    // The text is the first part and the PDF, if any, the second. The message stays
    // multipart/mixed even when the text is alone.
    EXPECT_EQ(m[i]["partes"].size(), c.tipo[0] == 'O' ? 2u : 1u) << c.tipo;
    EXPECT_TRUE(m[i]["cabecalhos"]["Content-Type"].get<std::string>().starts_with("multipart/mixed")) << c.tipo;
  }
  EXPECT_EQ(Conteudo(m[2]["partes"][1]), QByteArray("%PDF ordem 77"));
  // The client's private copy of the attachment is gone.
  EXPECT_TRUE(QDir(QCoreApplication::applicationDirPath()).entryList({QStringLiteral("OSTemp*.pdf")}).isEmpty());
  // The working folder may not be the program's folder, so both are searched for a leftover copy.
  EXPECT_TRUE(QDir::current().entryList({QStringLiteral("OSTemp*.pdf")}).isEmpty());
}

// Two mails in a row: the second carries nothing of the first's attachment; a file that is not
// there is left out.
TEST_F(EmailZelmor, CadaEnvioComSuaPropriaMensagem) {
  // The three sends go through the same server object one after another, so anything left over
  // from the first would turn up in the next two.
  auto envia = [&](const QString &Anexo) {
    return f->Servidor().EnviaEmailZelmor(QStringLiteral("a@x.com"), QStringLiteral("https://p"), Anexo,
                                          QStringLiteral("1"), {}, QStringLiteral("O"), {});
  };
  EXPECT_EQ(envia(anexo), QString());
  EXPECT_EQ(envia({}), QString());
  // A missing file is no error: the mail still goes out, with the text part alone.
  EXPECT_EQ(envia(pasta.filePath(QStringLiteral("nao-existe.pdf"))), QString());
  const auto m = smtp->mensagens();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0]["partes"].size(), 2u);
  EXPECT_EQ(m[1]["partes"].size(), 1u);
  EXPECT_EQ(m[2]["partes"].size(), 1u);
}

// A refused send answers its error and leaves the return user an internal message without
// apostrophes; without a return user there is no message.
TEST_F(EmailZelmor, EnvioRecusadoAvisaOUsuarioDeRetorno) {
  // The port is moved away from the loopback server so that the send fails. The doubled apostrophe
  // is SQL's way of storing one, which gives the sender an apostrophe that must not reach the
  // message.
  Executa(QStringLiteral("update GER_REVENDA set PORT_EMAIL = 1, EMAIL_AGENDA = 'o''neil@x.com'"));
  const QString erro = f->EnviaEmailZelmor(QStringLiteral("a@x.com"), QStringLiteral("https://p"), {},
                                           QStringLiteral("1"), QStringLiteral("R"), {});
  EXPECT_FALSE(erro.isEmpty());
  // The count is checked first so that the following selects read one known row.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_MENSAGEM")).toInt(), 1);
  const QString texto = Le(QStringLiteral("select MENSAGEM from GER_MENSAGEM")).toString();
  EXPECT_TRUE(texto.startsWith(u"Ocorreu um erro ao enviar o relatório agendado \nAbaixo seguem maiores detalhes "
                               u"sobre o ocorrido:\n"))
      << texto.toStdString();
  EXPECT_FALSE(texto.contains(u'\''));
  EXPECT_EQ(Le(QStringLiteral("select ASSUNTO from GER_MENSAGEM")).toString(),
            QStringLiteral("Erro ao enviar e-mail de Pagamento via Link de Pagamento."));

  Executa(QStringLiteral("update GER_REVENDA set USUARIO_RETORNO = null"));
  EXPECT_FALSE(f->EnviaEmailZelmor(QStringLiteral("a@x.com"), QStringLiteral("https://p"), {}, QStringLiteral("1"),
                                   QStringLiteral("R"), {})
                   .isEmpty());
  // Still the one message from the first failure; the second send answered its error but added
  // none.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_MENSAGEM")).toInt(), 1);
}

// Every token is cut from the log wherever the hub put it (an error answer, a nested member, a
// camel-cased name, a form parameter), and the log is readable by its owner only. An http
// address of the hub is refused before anything is sent.
TEST_F(Zelmor, TokensCortadosEmQualquerLugarLogSoDoDonoEHubSoPorHTTPS) {
  // The value begins with "zz-s", which is what must remain of it in the log wherever it is cut.
  const std::string segredo = "zz-segredo-0123456789";
  // The handler refers to segredo by reference while hub lives on until TearDown, so the requests
  // must be over before the test body ends.
  Hub([&](const Pedido &p) {
    if (p.caminho == "/oauth/token")
      return Resposta{.status = 400, .motivo = "Bad Request",
                      .corpo = "{\"error\":{\"detail\":\"expirado\",\"refresh_token\":\"" + segredo +
                               "\",\"sessao\":{\"accessToken\":\"" + segredo + "\"}},\"id_token\" : \"" + segredo +
                               "\"}"};
    // Here the body is not JSON. The cut must stop at the ampersand, leaving "&x=1" readable, and
    // must also catch the value that follows the word Bearer.
    if (p.metodo == "GET")
      return Resposta{.status = 500, .motivo = "Erro", .corpo = "falhou access_token=" + segredo + "&x=1 Bearer " + segredo};
    return Resposta{.corpo = "{\"data\":[{\"token\":\"" + segredo + "\",\"token_type\":\"bearer\"}]}"};
  });
  // The answers are ignored because the log is what counts: the three calls bring the three kinds
  // of body into it.
  f->AutenticacaoZelmor(1, 2);
  f->BuscaPagamentoZelMor(1, 2, 0, QString::fromLatin1(kToken), QStringLiteral("1"));
  f->EnviaCancelZelMor(1, 2, QString::fromLatin1(kToken), QStringLiteral("k"), QStringLiteral("m"), QStringLiteral("r"));
  const QString log = Log();
  EXPECT_FALSE(log.contains(QString::fromStdString(segredo))) << log.toStdString();
  EXPECT_TRUE(log.contains(u"\"refresh_token\":\"zz-s…\"")) << log.toStdString();
  EXPECT_TRUE(log.contains(u"\"accessToken\":\"zz-s…\""));
  // The spaces around the colon must survive, which shows that the text is cut in place and not
  // written anew from parsed JSON.
  EXPECT_TRUE(log.contains(u"\"id_token\" : \"zz-s…\""));
  EXPECT_TRUE(log.contains(u"access_token=zz-s…&x=1 Bearer zz-s…"));
  // Every member whose name holds "token" is cut, its type as well.
  EXPECT_TRUE(log.contains(u"\"token\":\"zz-s…\",\"token_type\":\"bear…\""));
  const QStringList logs = QDir(pasta.path()).entryList({QStringLiteral("QuorZelmor_*.log")});
  ASSERT_EQ(logs.size(), 1);
  // The comparison is exact, so a permission for the group or for others would fail it. The user
  // flags are there because Qt reports them beside the owner's when the owner is the one asking.
  EXPECT_EQ(QFile::permissions(QDir(pasta.path()).filePath(logs.first())),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

  // Counted after the three calls above, so that the last check concerns the refused request
  // alone.
  const size_t pedidos = hub->pedidos().size();
  Executa(QStringLiteral("update GER_REVENDA set URL_CREDENCIAL_ZELMOR = 'http://127.0.0.1:9/oauth/token'"));
  // A try block is used in place of EXPECT_THROW because the message matters: a plain connection
  // failure could raise the same type, and the text tells the refusal of http from it.
  try {
    f->AutenticacaoZelmor(1, 2);
    ADD_FAILURE() << "an http address was asked";
  } catch (const ZynUtils::EErroHTTP &e) {
    EXPECT_TRUE(e.Message().contains(u"só é acessado por HTTPS")) << e.Message().toStdString();
  }
  EXPECT_EQ(hub->pedidos().size(), pedidos);
}

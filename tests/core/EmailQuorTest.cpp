/*
 * Sends one e-mail by SMTP and through a web API to servers run inside the test, then compares
 * what those servers recorded with what was asked for. The fixture writes the certificate, the key
 * and two attachments to a temporary directory, fills the message and points the process-wide CA
 * setting at that certificate. Each test then starts the servers it needs, which take the
 * certificate paths or answer through a handler, and calls Enviar or Enviar365. Return values
 * alone are not enough: the tests also read the recorded messages or requests and the text left in
 * MensagemErro. The CA setting outlives a test, so it is saved before the change and put back
 * afterwards.
 */
#include "core/email/EmailQuor.h"
#include "common/http/RequisicaoHTTP.h"
#include "tests/support/ServidorHTTPSLocal.h"
#include "tests/support/ServidorSMTPLocal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace EmailQuor;
using ZynUtils::Json;

namespace {

// Google Test builds a new fixture for each test, so a test may change msg freely, as the last one
// does with its recipient lists. The attachments are real files in dir and last as long as the
// fixture, which covers every send.
class EmailQuorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The certificate of the local HTTPS server too: the web API and the SMTP server are both
    // verified against the one bundle.
    const auto &tls = testsupport::TlsLocal();
    certificado = dir.filePath("servidor.pem");
    chave = dir.filePath("servidor.key");
    Grava(certificado, tls.certificadoPem);
    Grava(chave, tls.chavePem);
    // Must be read before the next line overwrites it. Without the restore in TearDown, later
    // tests in the same process would be left with a path into a deleted directory.
    caAnterior = ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA;
    ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA = certificado;

    anexo1 = dir.filePath("vendas.csv");
    Grava(anexo1, "EMPRESA;REVENDA\n1;2\n");
    anexo2 = dir.filePath("nota.pdf");
    std::string binario;
    // Every byte value once, zero, CR, LF and those above 127 included, so any text conversion of
    // an attachment on its way would show.
    for (int i = 0; i < 256; ++i) binario += char(i);
    Grava(anexo2, binario);

    msg.From = {"nfe@revenda.com.br", "Revenda Modelo"};
    // One recipient with an accented name and one without a name, to cover both forms of address
    // in the To header.
    msg.Recipients = {{"cliente@exemplo.com.br", "João da Silva"}, {"outro@exemplo.com.br", ""}};
    msg.CCList = {{"copia@exemplo.com.br", ""}};
    msg.BccList = {{"oculto@exemplo.com.br", ""}};
    msg.ReplyTo = {{"resposta@revenda.com.br", ""}};
    msg.Subject = "Relatório de vendas";
    msg.ContentType = "text/html";
    msg.Body = {"<p>Olá,</p>", "<p>segue o relatório.</p>"};
    msg.AdicionaAnexo(anexo1);
    // The second argument is the name the recipient sees: the file nota.pdf arrives as "NF
    // 123.pdf", while the first attachment keeps its file name.
    msg.AdicionaAnexo(anexo2, "NF 123.pdf");
  }
  void TearDown() override { ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA = caAnterior; }
  // ASSERT_TRUE returns from this function only, so after a failed open the caller still goes on,
  // with the test already marked as failed. The file is opened without text mode and written by
  // size, which keeps line feeds and zero bytes as they are.
  static void Grava(const QString &arquivo, const std::string &conteudo) {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo.data(), qint64(conteudo.size()));
  }

  QTemporaryDir dir;
  QString certificado, chave, caAnterior, anexo1, anexo2;
  TMensagemEmail msg;
};

// The server reports the content of each part in Base64, so expected values are encoded the same
// way before comparing.
std::string Base64(const std::string &s) { return QByteArray::fromStdString(s).toBase64().toStdString(); }

}  // namespace

TEST_F(EmailQuorTest, MensagemComAnexosChegaInteiraSemTLSESemAutenticacao) {
  ServidorSMTPLocal smtp("plain", certificado, chave);
  ASSERT_GT(smtp.porta(), 0);
  TEmailQuorObject email;
  ASSERT_TRUE(email.Enviar("127.0.0.1", "  ", "segredo", smtp.porta(), false, msg, 30, false)) << email.MensagemErro.toStdString();
  EXPECT_FALSE(email.SMTP.Autentica);  // a blank user sends without authentication
  // The timeout is given to Enviar in seconds and kept in milliseconds: 30 becomes 30000.
  EXPECT_EQ(email.SMTP.ReadTimeout, 30000);

  const auto recebidas = smtp.mensagens();
  ASSERT_EQ(recebidas.size(), 1u);
  const Json &m = recebidas[0];
  EXPECT_EQ(m["de"], "nfe@revenda.com.br");
  // The envelope lists To, Cc and Bcc in that order, 2 + 1 + 1 = 4 addresses. The blind copy has
  // to be here to be delivered, and must be missing from the headers checked below.
  EXPECT_EQ(m["para"], Json::parse(R"(["cliente@exemplo.com.br","outro@exemplo.com.br","copia@exemplo.com.br",
                                        "oculto@exemplo.com.br"])"));
  EXPECT_EQ(m["tls"], false);
  EXPECT_TRUE(m["usuario"].is_null());
  const Json &h = m["cabecalhos"];
  EXPECT_EQ(h["Subject"], "Relatório de vendas");
  EXPECT_EQ(h["From"], "Revenda Modelo <nfe@revenda.com.br>");
  EXPECT_EQ(h["To"], "João da Silva <cliente@exemplo.com.br>, outro@exemplo.com.br");
  EXPECT_EQ(h["Cc"], "copia@exemplo.com.br");
  EXPECT_EQ(h["Reply-To"], "resposta@revenda.com.br");
  EXPECT_FALSE(h.contains("Bcc"));
  EXPECT_TRUE(h.contains("Date") && h.contains("Message-ID"));

  const Json &p = m["partes"];
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0]["tipo"], "text/html");
  // The two Body entries are joined by one CRLF, with none after the last. The attachment checked
  // next keeps its bare line feeds.
  EXPECT_EQ(p[0]["conteudo"], Base64("<p>Olá,</p>\r\n<p>segue o relatório.</p>"));
  EXPECT_EQ(p[1]["nome"], "vendas.csv");
  EXPECT_EQ(p[1]["conteudo"], Base64("EMPRESA;REVENDA\n1;2\n"));
  EXPECT_EQ(p[2]["nome"], "NF 123.pdf");
  EXPECT_EQ(p[2]["tipo"], "application/pdf");
  std::string binario;
  for (int i = 0; i < 256; ++i) binario += char(i);
  EXPECT_EQ(p[2]["conteudo"], Base64(binario));
}

// The same call is made twice and only PermiteAutenticacaoSemTLS changes in between, so the
// different outcome comes from that flag.
TEST_F(EmailQuorTest, CredenciaisNuncaPassamSemTLSSalvoPermissaoExplicita) {
  ServidorSMTPLocal smtp("plain", certificado, chave, "usuario", "segredo");
  ASSERT_GT(smtp.porta(), 0);
  TEmailQuorObject email;
  EXPECT_FALSE(email.Enviar("127.0.0.1", "usuario", "segredo", smtp.porta(), false, msg, 30, false));
  EXPECT_TRUE(email.MensagemErro.startsWith("Erro ao enviar e-mail: ")) << email.MensagemErro.toStdString();
  EXPECT_TRUE(smtp.mensagens().empty());

  // The failure's text stays after a later success.
  const QString falha = email.MensagemErro;
  email.PermiteAutenticacaoSemTLS = true;
  ASSERT_TRUE(email.Enviar("127.0.0.1", "usuario", "segredo", smtp.porta(), false, msg, 30, false)) << email.MensagemErro.toStdString();
  // MensagemErro is therefore no sign of success or failure by itself; callers have to go by the
  // return value.
  EXPECT_EQ(email.MensagemErro, falha);
  ASSERT_EQ(smtp.mensagens().size(), 1u);
  EXPECT_EQ(smtp.mensagens()[0]["usuario"], "usuario");
}

TEST_F(EmailQuorTest, StartTLSEImplicitoComCertificadoVerificado) {
  ServidorSMTPLocal starttls("starttls", certificado, chave, "usuario", "segredo");
  ServidorSMTPLocal implicito("implicit", certificado, chave, "usuario", "segredo");
  ASSERT_GT(starttls.porta(), 0);
  ASSERT_GT(implicito.porta(), 0);

  TEmailQuorObject email;
  // The last argument picks STARTTLS: true for this server, false for the one that speaks TLS from
  // the start. Both calls ask for SSL in the fifth argument.
  ASSERT_TRUE(email.Enviar("127.0.0.1", "usuario", "segredo", starttls.porta(), true, msg, 30, true)) << email.MensagemErro.toStdString();
  // Without SSL asked for, STARTTLS is still used when the server offers it.
  TEmailQuorObject semSSL;
  ASSERT_TRUE(semSSL.Enviar("localhost", "", "", starttls.porta(), false, msg, 30, false)) << semSSL.MensagemErro.toStdString();
  ASSERT_TRUE(email.Enviar("127.0.0.1", "usuario", "segredo", implicito.porta(), true, msg, 30, false)) << email.MensagemErro.toStdString();

  const auto viaStartTls = starttls.mensagens();
  ASSERT_EQ(viaStartTls.size(), 2u);
  EXPECT_EQ(viaStartTls[0]["tls"], true);
  EXPECT_EQ(viaStartTls[0]["usuario"], "usuario");
  EXPECT_EQ(viaStartTls[1]["tls"], true);
  // An empty user skips authentication here too, even though this server was given credentials.
  EXPECT_TRUE(viaStartTls[1]["usuario"].is_null());
  const auto viaImplicito = implicito.mensagens();
  ASSERT_EQ(viaImplicito.size(), 1u);
  EXPECT_EQ(viaImplicito[0]["tls"], true);
  EXPECT_EQ(viaImplicito[0]["partes"].size(), 3u);

  // A server whose certificate is not trusted gets nothing.
  ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA = dir.filePath("nenhum.pem");
  // A self-signed certificate unrelated to the one the server shows: the bundle can be read, yet
  // verification fails. TearDown replaces this setting as well.
  Grava(dir.filePath("nenhum.pem"), ServidorHTTPLocal::CertificadoAutoassinado("DNS:outro").certificadoPem);
  TEmailQuorObject desconfiado;
  EXPECT_FALSE(desconfiado.Enviar("127.0.0.1", "usuario", "segredo", implicito.porta(), true, msg, 30, false));
  EXPECT_TRUE(desconfiado.MensagemErro.startsWith("Erro ao enviar e-mail: "));
  // Still the one message from the earlier send.
  EXPECT_EQ(implicito.mensagens().size(), 1u);
}

TEST_F(EmailQuorTest, Enviar365PelaAPIQuandoARevendaUsaOAuth2SenaoPorSMTP) {
  // The handler captures this and statusEnvio by reference, so later assignments change what the
  // running server answers.
  std::string respostaOAuth = "{\"resultado\":true}";
  int statusEnvio = 200;
  ServidorHTTPSLocal api([&](const ServidorHTTPLocal::Pedido &p) {
    ServidorHTTPLocal::Resposta r;
    if (p.caminho == "/Geral/EmailNFeOAuth2/NFeUsaMicrosoftOAuth2") {
      r.corpo = respostaOAuth;
    } else {
      // Only the send route takes this status; the OAuth2 question keeps its own answer when sends
      // are made to fail.
      r.status = statusEnvio;
      r.motivo = statusEnvio == 200 ? "OK" : "Erro";
    }
    return r;
  });
  const QString base = QString::fromStdString(api.url());
  ServidorSMTPLocal smtp("starttls", certificado, chave, "usuario", "segredo");
  ASSERT_GT(smtp.porta(), 0);

  TEmailQuorObject email;
  ASSERT_TRUE(email.Enviar365("127.0.0.1", "usuario", "segredo", smtp.porta(), msg, 30, 1, 2, base)) << email.MensagemErro.toStdString();
  auto pedidos = api.pedidos();
  // The question, the message to the recipients and the copy, then the blind copy on its own.
  ASSERT_EQ(pedidos.size(), 3u);
  EXPECT_EQ(Json::parse(pedidos[0].corpo), Json::parse(R"({"Empresa":1,"Revenda":2})"));
  EXPECT_EQ(pedidos[1].caminho, "/Geral/EmailNFeOAuth2/EnviarEmail");
  // The part both requests share. Attachments travel as file paths, not contents, and the display
  // name "NF 123.pdf" is not passed on.
  const std::string resto = R"(,"Assunto":"Relatório de vendas",
                           "Mensagem":["<p>Olá,</p>","<p>segue o relatório.</p>"],"Anexos":[")" + anexo1.toStdString() +
                            R"(",")" + anexo2.toStdString() + R"("],"Empresa":1,"Revenda":2})";
  // To and Cc become one string separated by ", ". Comparing parsed JSON leaves key order and
  // spacing out of the test.
  EXPECT_EQ(Json::parse(pedidos[1].corpo),
            Json::parse(R"({"Destinatario":"cliente@exemplo.com.br, outro@exemplo.com.br, copia@exemplo.com.br")" + resto));
  EXPECT_EQ(pedidos[2].caminho, "/Geral/EmailNFeOAuth2/EnviarEmail");
  EXPECT_EQ(Json::parse(pedidos[2].corpo), Json::parse(R"({"Destinatario":"oculto@exemplo.com.br")" + resto));
  EXPECT_TRUE(smtp.mensagens().empty());

  // "True" is not "true": the dealership mails by SMTP, with its credentials, over TLS.
  respostaOAuth = "True";
  ASSERT_TRUE(email.Enviar365("127.0.0.1", "usuario", "segredo", smtp.porta(), msg, 30, 1, 2, base)) << email.MensagemErro.toStdString();
  // No company or no web API: straight to SMTP, the API is never asked.
  ASSERT_TRUE(email.Enviar365("127.0.0.1", "usuario", "segredo", smtp.porta(), msg, 30, 0, 2, base)) << email.MensagemErro.toStdString();
  ASSERT_TRUE(email.Enviar365("127.0.0.1", "usuario", "segredo", smtp.porta(), msg, 30, 1, 2, "")) << email.MensagemErro.toStdString();
  // Three requests from the first send plus the one question answered "True"; the last two sends
  // add none.
  EXPECT_EQ(api.pedidos().size(), 4u);
  const auto recebidas = smtp.mensagens();
  ASSERT_EQ(recebidas.size(), 3u);
  for (const Json &m : recebidas) {
    EXPECT_EQ(m["tls"], true);
    EXPECT_EQ(m["usuario"], "usuario");
  }
  EXPECT_EQ(email.SMTP.Host, "");  // the object's own client is left alone

  // An error status of the web API is a failed send.
  respostaOAuth = "true";
  statusEnvio = 500;
  // The answer has to be "true" again first, otherwise the message would go by SMTP and never meet
  // the 500.
  EXPECT_FALSE(email.Enviar365("127.0.0.1", "usuario", "segredo", smtp.porta(), msg, 30, 1, 2, base));
  EXPECT_TRUE(email.MensagemErro.startsWith("Erro ao enviar e-mail: ")) << email.MensagemErro.toStdString();

  // An unreachable web API is a "no" with its reason kept.
  TEmailQuorObject semApi;
  EXPECT_FALSE(semApi.RevendaUsaMicrosoftOAuth2(1, 2, "https://127.0.0.1:1"));
  EXPECT_TRUE(semApi.MensagemErro.startsWith("Erro ao buscar parâmetro: ")) << semApi.MensagemErro.toStdString();
}

// Through the web API every copy arrives: a blind copy the API refuses is a failed send whose text
// says the message itself went, and the other blind copies still go; a message of blind copies
// only goes to each of them.
TEST_F(EmailQuorTest, Enviar365PelaAPILevaAsCopiasEAsOcultasUmaAUma) {
  ServidorHTTPSLocal api([&](const ServidorHTTPLocal::Pedido &p) {
    ServidorHTTPLocal::Resposta r;
    if (p.caminho == "/Geral/EmailNFeOAuth2/NFeUsaMicrosoftOAuth2") r.corpo = "true";
    else if (Json::parse(p.corpo)["Destinatario"] == "recusado@exemplo.com.br") {
      r.status = 500;
      r.motivo = "Erro";
    }
    return r;
  });
  const QString base = QString::fromStdString(api.url());
  // Lists the recipients of the send requests from index desde on. The index counts the OAuth2
  // questions too, although they are left out of the result.
  auto destinatarios = [&api](size_t desde) {
    std::vector<std::string> r;
    const auto pedidos = api.pedidos();
    for (size_t i = desde; i < pedidos.size(); ++i)
      if (pedidos[i].caminho == "/Geral/EmailNFeOAuth2/EnviarEmail")
        r.push_back(Json::parse(pedidos[i].corpo)["Destinatario"].get<std::string>());
    return r;
  };

  // The refused address comes first, so the second one arriving proves that the loop goes on after
  // a failure.
  msg.BccList = {{"recusado@exemplo.com.br", ""}, {"oculto@exemplo.com.br", ""}};
  TEmailQuorObject email;
  // No SMTP server runs in this test and port 1 only fills the parameter; a message sent that way
  // would be missing from the API's list.
  EXPECT_FALSE(email.Enviar365("127.0.0.1", "usuario", "segredo", 1, msg, 30, 1, 2, base));
  EXPECT_TRUE(email.MensagemErro.startsWith("Mensagem enviada aos destinatários; cópia oculta para recusado@exemplo.com.br: "
                                            "Erro ao enviar e-mail: "))
      << email.MensagemErro.toStdString();
  EXPECT_EQ(destinatarios(0), (std::vector<std::string>{"cliente@exemplo.com.br, outro@exemplo.com.br, copia@exemplo.com.br",
                                                        "recusado@exemplo.com.br", "oculto@exemplo.com.br"}));

  // The API keeps earlier requests, here one question and three sends, so the next check starts
  // after them.
  const size_t antes = api.pedidos().size();
  msg.Recipients.clear();
  msg.CCList.clear();
  msg.BccList = {{"oculto@exemplo.com.br", ""}, {"arquivo@revenda.com.br", ""}};
  EXPECT_TRUE(email.Enviar365("127.0.0.1", "usuario", "segredo", 1, msg, 30, 1, 2, base)) << email.MensagemErro.toStdString();
  // With To and Cc empty, no request with an empty recipient comes before the blind copies.
  EXPECT_EQ(destinatarios(antes), (std::vector<std::string>{"oculto@exemplo.com.br", "arquivo@revenda.com.br"}));

  msg.BccList.clear();
  EXPECT_FALSE(email.Enviar365("127.0.0.1", "usuario", "segredo", 1, msg, 30, 1, 2, base));
  EXPECT_EQ(email.MensagemErro, "Erro ao enviar e-mail: nenhum destinatário informado.");
}

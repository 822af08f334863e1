#include "common/http/RequisicaoHTTP.h"
#include "tests/support/ServidorHTTPLocal.h"

#include <atomic>
#include <mutex>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace ZynUtils;
using Resposta = ServidorHTTPLocal::Resposta;
using Pedido = ServidorHTTPLocal::Pedido;

namespace {

QString Q(const std::string &s) { return QString::fromStdString(s); }

Resposta Json200(const std::string &corpo) {
  Resposta r;
  r.corpo = corpo;
  return r;
}

// The part of a multipart body that carries the named field: its headers and value.
std::string ParteDoFormulario(const std::string &corpo, const std::string &campo) {
  const std::size_t i = corpo.find("name=\"" + campo + "\"");
  if (i == std::string::npos) return {};
  const std::size_t fim = corpo.find("\r\n--", i);
  return corpo.substr(i, fim - i);
}

class RequisicaoHTTPTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    salva_ = ConfiguracaoHTTP;
    UltimoStatusHTTP = 0;
  }
  void TearDown() override { ConfiguracaoHTTP = salva_; }
  TConfiguracaoHTTP salva_;
};

// The web API as the system meets it: a token route and an authenticated route.
Resposta ApiDaRevenda(const Pedido &p) {
  if (p.caminho == "/token") {
    const bool credenciais = ParteDoFormulario(p.corpo, "username").find("\r\n\r\nmaria") != std::string::npos &&
                             ParteDoFormulario(p.corpo, "password").find("\r\n\r\nsênha\"1") != std::string::npos &&
                             ParteDoFormulario(p.corpo, "grant_type").find("client_credentials") != std::string::npos;
    if (!credenciais) {
      Resposta r;
      r.status = 401;
      r.motivo = "Unauthorized";
      return r;
    }
    return Json200(R"({"access_token":"x","expires_in":3600,"token_type":"Bearer"})");
  }
  if (p.cabecalho("authorization") != "Bearer x") {
    Resposta r;
    r.status = 401;
    r.motivo = "Unauthorized";
    return r;
  }
  if (p.caminho == "/falha") {
    Resposta r;
    r.status = 500;
    r.motivo = "Internal Server Error";
    r.corpo = R"({"erro":"quebrou"})";
    return r;
  }
  return Json200(R"({"usuario":")" + p.cabecalho("coduser") + R"(","recebido":)" + p.corpo + "}");
}

}  // namespace

TEST_F(RequisicaoHTTPTeste, TokenThenAuthenticatedCallCarriesTheHeaders) {
  ServidorHTTPLocal api(ApiDaRevenda);
  const QString base = Q(api.url());
  const QString r = RequisicaoAPIAutenticada(base, QStringLiteral("GerLogLgpd/Gravar"), QStringLiteral("POST"),
                                             QStringLiteral(R"({"nome":"João"})"), QStringLiteral("maria"),
                                             QStringLiteral("sênha\"1"), 42);
  EXPECT_EQ(r, QStringLiteral(R"({"usuario":"42","recebido":{"nome":"João"}})"));
  EXPECT_EQ(UltimoStatusHTTP, 200);

  const auto pedidos = api.pedidos();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].metodo, "POST");
  EXPECT_EQ(pedidos[0].caminho, "/token");
  EXPECT_NE(pedidos[0].cabecalho("content-type").find("multipart/form-data"), std::string::npos);
  const std::string senha = ParteDoFormulario(pedidos[0].corpo, "password");
  EXPECT_NE(senha.find("Content-Type: application/json; charset=utf-8"), std::string::npos) << senha;
  EXPECT_NE(senha.find("Content-Transfer-Encoding: 8bit"), std::string::npos) << senha;
  // The fields travel in the order username, password, grant_type.
  EXPECT_LT(pedidos[0].corpo.find("\"username\""), pedidos[0].corpo.find("\"password\""));
  EXPECT_LT(pedidos[0].corpo.find("\"password\""), pedidos[0].corpo.find("\"grant_type\""));
  EXPECT_EQ(pedidos[1].caminho, "/GerLogLgpd/Gravar");
  EXPECT_EQ(pedidos[1].cabecalho("authorization"), "Bearer x");
  EXPECT_EQ(pedidos[1].cabecalho("coduser"), "42");
  EXPECT_EQ(pedidos[1].cabecalho("content-type"), "application/json");
  EXPECT_EQ(pedidos[1].cabecalho("accept"), "application/json");
  EXPECT_EQ(pedidos[1].corpo, "{\"nome\":\"Jo\xC3\xA3o\"}");
}

TEST_F(RequisicaoHTTPTeste, FailedAuthenticatedCallRaisesWithTheAnswer) {
  ServidorHTTPLocal api(ApiDaRevenda);
  UltimoStatusHTTP = 7;
  try {
    RequisicaoAPIAutenticada(Q(api.url()), QStringLiteral("falha"), QStringLiteral("GET"), {},
                             QStringLiteral("maria"), QStringLiteral("sênha\"1"), 1);
    FAIL() << "deveria falhar";
  } catch (const EErroHTTP &e) {
    EXPECT_EQ(e.Status(), 500);
    EXPECT_EQ(e.Message(), QStringLiteral("HTTP/1.1 500 Internal Server Error"));
    EXPECT_EQ(e.Corpo(), QByteArray(R"({"erro":"quebrou"})"));
  }
  EXPECT_EQ(UltimoStatusHTTP, 7);
  // Wrong password: the token route refuses, nothing else is called.
  EXPECT_THROW(RequisicaoAPIAutenticada(Q(api.url()), QStringLiteral("x"), QStringLiteral("GET"), {},
                                        QStringLiteral("maria"), QStringLiteral("errada"), 1),
               EErroHTTP);
  EXPECT_EQ(api.pedidos().size(), 3u);
}

TEST_F(RequisicaoHTTPTeste, APlainRequestOfAnotherThreadNeverCarriesTheTokenOfACallInFlight) {
  std::thread outra;
  std::string url;
  ServidorHTTPLocal api([&](const Pedido &p) {
    if (p.caminho == "/lento") {
      // While the authenticated call waits for this answer, another thread sends a plain request.
      outra = std::thread([&url] {
        try {
          RequisicaoHTTP(Q(url) + QStringLiteral("/simples"), QStringLiteral("GET"), {},
                         QStringLiteral("application/json"));
        } catch (const EErroHTTP &) {  // refused without a token, as it should be
        }
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return ApiDaRevenda(p);
  });
  url = api.url();
  RequisicaoAPIAutenticada(Q(url), QStringLiteral("lento"), QStringLiteral("GET"), {}, QStringLiteral("maria"),
                           QStringLiteral("sênha\"1"), 42);
  outra.join();
  const auto pedidos = api.pedidos();
  ASSERT_EQ(pedidos.size(), 3u);
  EXPECT_EQ(pedidos[1].cabecalho("authorization"), "Bearer x");
  EXPECT_EQ(pedidos[2].caminho, "/simples");
  EXPECT_EQ(pedidos[2].cabecalho("authorization"), "");
  EXPECT_EQ(pedidos[2].cabecalho("coduser"), "");
}

TEST_F(RequisicaoHTTPTeste, EachMethodSendsAndReturnsAsDescribed) {
  ServidorHTTPLocal eco([](const Pedido &p) { return Json200(p.metodo + ":" + p.corpo); });
  const QString url = Q(eco.url()) + QStringLiteral("/recurso");
  const QString json = QStringLiteral("application/json");
  EXPECT_EQ(RequisicaoHTTP(url, QStringLiteral("GET"), {}, json), QStringLiteral("GET:"));
  EXPECT_EQ(RequisicaoHTTP(url, QStringLiteral("POST"), QStringLiteral("{\"a\":1}"), json),
            QStringLiteral("POST:{\"a\":1}"));
  EXPECT_EQ(RequisicaoHTTP(url, QStringLiteral("PUT"), QStringLiteral("[2]"), json), QStringLiteral("PUT:[2]"));
  EXPECT_EQ(RequisicaoHTTP(url, QStringLiteral("DELETE"), QStringLiteral("ignorado"), json), QString());

  QBuffer stream;
  stream.open(QIODevice::WriteOnly);
  EXPECT_EQ(RequisicaoHTTP(url, QStringLiteral("GET"), {}, json, &stream), QString());
  EXPECT_EQ(stream.data(), QByteArray("GET:"));
  stream.buffer().clear();
  stream.seek(0);
  EXPECT_EQ(RequisicaoHTTP(url, QStringLiteral("POST"), QStringLiteral("b"), json, &stream), QString());
  EXPECT_EQ(stream.data(), QByteArray("POST:b"));

  const std::size_t antes = eco.pedidos().size();
  EXPECT_EQ(RequisicaoHTTP(url, QStringLiteral("get"), {}, json), QString());  // not a method: nothing sent
  EXPECT_EQ(eco.pedidos().size(), antes);
  EXPECT_EQ(eco.pedidos()[3].metodo, "DELETE");
  EXPECT_TRUE(eco.pedidos()[3].corpo.empty());
  EXPECT_EQ(UltimoStatusHTTP, 200);

  // Without UTF8 the text travels in Windows-1252 both ways.
  EXPECT_EQ(RequisicaoHTTP(url, QStringLiteral("POST"), QStringLiteral("ação"), json, nullptr, false),
            QStringLiteral("POST:ação"));
  EXPECT_EQ(eco.pedidos().back().corpo, "a\xE7\xE3o");
}

TEST_F(RequisicaoHTTPTeste, ErrorStatusRaisesAndKeepsTheLastStatus) {
  ServidorHTTPLocal nada([](const Pedido &) {
    Resposta r;
    r.status = 404;
    r.motivo = "Not Found";
    return r;
  });
  UltimoStatusHTTP = 201;
  try {
    RequisicaoHTTP(Q(nada.url()) + QStringLiteral("/x"), QStringLiteral("GET"), {}, QStringLiteral("application/json"));
    FAIL() << "deveria falhar";
  } catch (const EErroHTTP &e) {
    EXPECT_EQ(e.Status(), 404);
    EXPECT_EQ(e.Message(), QStringLiteral("HTTP/1.1 404 Not Found"));
  }
  EXPECT_EQ(UltimoStatusHTTP, 201);
}

TEST_F(RequisicaoHTTPTeste, BadServersGiveAClearErrorNeverAnEndlessWait) {
  ConfiguracaoHTTP.TempoSemDadosS = 1;
  ConfiguracaoHTTP.TamanhoMaximoResposta = 1024 * 1024;
  struct Caso {
    Resposta::Modo modo;
    const char *trecho;
  } casos[] = {
      {Resposta::Modo::Pendura, "Tempo esgotado aguardando a resposta de ["},
      {Resposta::Modo::FechaAntes, "Resposta incompleta de ["},
      {Resposta::Modo::Enorme, "excede o limite de 1048576 bytes"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.trecho);
    ServidorHTTPLocal ruim([&](const Pedido &) {
      Resposta r;
      r.corpo = "{\"a\":";
      r.modo = c.modo;
      r.tamanho = 8 * 1024 * 1024;
      return r;
    });
    try {
      RequisicaoHTTP(Q(ruim.url()), QStringLiteral("GET"), {}, QStringLiteral("application/json"));
      FAIL() << "deveria falhar";
    } catch (const EErroHTTP &e) {
      EXPECT_EQ(e.Status(), 0);
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.trecho))) << e.Message().toStdString();
    }
  }

  int porta;
  {
    ServidorHTTPLocal fechado([](const Pedido &) { return Resposta(); });
    porta = fechado.porta();
  }
  try {
    RequisicaoHTTP(QStringLiteral("http://127.0.0.1:%1/").arg(porta), QStringLiteral("GET"), {}, {});
    FAIL() << "deveria falhar";
  } catch (const EErroHTTP &e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Falha na comunicação com [http://127.0.0.1:%1/]").arg(porta)))
        << e.Message().toStdString();
  }
}

TEST_F(RequisicaoHTTPTeste, TokenAnswerWithoutATokenIsAnError) {
  for (const char *corpo : {"<html>erro</html>", "{}", "[]", R"({"access_token":{}})", R"({"token_type":"Bearer"})"}) {
    SCOPED_TRACE(corpo);
    ServidorHTTPLocal api([&](const Pedido &) { return Json200(corpo); });
    try {
      ObtemTokenAcesso(Q(api.url()), QStringLiteral("u"), QStringLiteral("segredo"));
      FAIL() << "deveria falhar";
    } catch (const EErroHTTP &e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Resposta inválida do serviço de autenticação")));
      EXPECT_FALSE(e.Message().contains(QStringLiteral("segredo")));
    }
  }
}

TEST_F(RequisicaoHTTPTeste, TlsVerifiesThePeerAgainstTheConfiguredBundle) {
  QTemporaryDir dir;
  auto grava = [&](const char *nome, const std::string &pem) {
    QFile f(dir.filePath(QString::fromUtf8(nome)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pem.data(), static_cast<qint64>(pem.size()));
    return f.fileName();
  };
  const auto certo = ServidorHTTPLocal::CertificadoAutoassinado("DNS:localhost,IP:127.0.0.1");
  const auto outroNome = ServidorHTTPLocal::CertificadoAutoassinado("DNS:outro.exemplo");
  ServidorHTTPLocal seguro([](const Pedido &) { return Json200("{\"ok\":true}"); }, &certo);
  ServidorHTTPLocal trocado([](const Pedido &) { return Json200("{\"ok\":true}"); }, &outroNome);
  const QString json = QStringLiteral("application/json");

  // Not in the system's store: refused.
  EXPECT_THROW(RequisicaoHTTP(Q(seguro.url()), QStringLiteral("GET"), {}, json), EErroHTTP);
  ConfiguracaoHTTP.ArquivoCertificadosCA = grava("ca.pem", certo.certificadoPem);
  EXPECT_EQ(RequisicaoHTTP(Q(seguro.url()), QStringLiteral("GET"), {}, json), QStringLiteral("{\"ok\":true}"));
  EXPECT_EQ(RequisicaoHTTP(Q(seguro.url("localhost")), QStringLiteral("GET"), {}, json), QStringLiteral("{\"ok\":true}"));

  // Trusted, but issued for another host name: refused.
  ConfiguracaoHTTP.ArquivoCertificadosCA = grava("outro.pem", outroNome.certificadoPem);
  try {
    RequisicaoHTTP(Q(trocado.url()), QStringLiteral("GET"), {}, json);
    FAIL() << "deveria falhar";
  } catch (const EErroHTTP &e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Conexão segura com ["))) << e.Message().toStdString();
  }
}

TEST_F(RequisicaoHTTPTeste, RedirectsOnlyToHttpsOnTheSameHostAndNeverForTheToken) {
  QTemporaryDir dir;
  const auto cert = ServidorHTTPLocal::CertificadoAutoassinado("DNS:localhost,IP:127.0.0.1");
  QFile ca(dir.filePath(QStringLiteral("ca.pem")));
  ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
  ca.write(cert.certificadoPem.data(), static_cast<qint64>(cert.certificadoPem.size()));
  ca.close();
  ConfiguracaoHTTP.ArquivoCertificadosCA = ca.fileName();

  ServidorHTTPLocal destino([](const Pedido &p) { return Json200(R"({"metodo":")" + p.metodo + R"(","corpo":")" + p.corpo + "\"}"); },
                            &cert);
  ServidorHTTPLocal claro([](const Pedido &) { return Json200("{}"); });
  std::atomic<int> status{302};
  std::mutex trava;
  std::string alvo;
  ServidorHTTPLocal origem(
      [&](const Pedido &) {
        Resposta r;
        r.status = status;
        r.motivo = "Redirect";
        r.corpo = "movido";
        std::lock_guard<std::mutex> l(trava);
        r.cabecalhos = {{"Location", alvo}};
        return r;
      },
      &cert);
  auto redireciona = [&](int s, const std::string &para) {
    status = s;
    std::lock_guard<std::mutex> l(trava);
    alvo = para;
  };
  const QString json = QStringLiteral("application/json");

  // Followed: https on the same host; a 307 keeps the method and the body, a 303 asks with GET.
  redireciona(302, destino.url() + "/outro");
  EXPECT_EQ(RequisicaoHTTP(Q(origem.url()), QStringLiteral("GET"), {}, json), R"({"metodo":"GET","corpo":""})");
  redireciona(307, destino.url());
  EXPECT_EQ(RequisicaoHTTP(Q(origem.url()), QStringLiteral("POST"), QStringLiteral("x"), json),
            R"({"metodo":"POST","corpo":"x"})");
  redireciona(303, destino.url());
  EXPECT_EQ(RequisicaoHTTP(Q(origem.url()), QStringLiteral("POST"), QStringLiteral("x"), json),
            R"({"metodo":"GET","corpo":""})");
  EXPECT_EQ(destino.pedidos().size(), 3u);

  // Refused: plain http, another host name, and any redirect of the token request.
  for (const std::string &para : {claro.url() + "/token", destino.url("localhost")}) {
    SCOPED_TRACE(para);
    redireciona(307, para);
    EXPECT_THROW(RequisicaoHTTP(Q(origem.url()), QStringLiteral("POST"), QStringLiteral("x"), json), EErroHTTP);
  }
  redireciona(307, destino.url() + "/token");
  try {
    ObtemTokenAcesso(Q(origem.url()), QStringLiteral("u"), QStringLiteral("segredo"));
    FAIL() << "deveria falhar";
  } catch (const EErroHTTP &e) {
    EXPECT_EQ(e.Status(), 307);
    EXPECT_FALSE(e.Message().contains(QStringLiteral("segredo")));
  }
  EXPECT_TRUE(claro.pedidos().empty());
  EXPECT_EQ(destino.pedidos().size(), 3u);
}

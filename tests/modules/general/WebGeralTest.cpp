// The general module and the web: requests to the web API (token, then the call; the SQL monitor
// lines; the stored password read once), the application log, the released web menus (one request
// per company, dealership and user), the web-only menus, the browser's start (a private page that
// carries the external-login token and urlParams, never the command line), the areas switched to
// the web and the front end's build age.
// The web API is a loopback server; the browser is a recording launcher.
#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QTemporaryDir>

#include "common/http/RequisicaoHTTP.h"
#include "common/json/DataSetJSON.h"
#include "common/zynutils/QDUtils01.h"
#include "core/configuracao/Instalacao.h"
#include "core/email/EmailQuor.h"
#include "modules/functions/PavrenoAPI.h"
#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/os/Launcher.h"
#include "platform/siblings/QDUtils01.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/PaginaPrivada.h"
#include "tests/support/ServidorHTTPSLocal.h"

using Resposta = ServidorHTTPLocal::Resposta;
using Pedido = ServidorHTTPLocal::Pedido;

namespace {

Resposta Json(int status, const std::string &corpo) {
  Resposta r;
  r.status = status;
  r.motivo = status == 200 ? "OK" : "Erro";
  r.corpo = corpo;
  return r;
}

class Web : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    siblings::SetQDUtils01CipherSecret("segredo-de-teste");
    apl.SetAPIQuorDMS(QString::fromStdString(api.url()) + QStringLiteral("/api"));
    apl.SetURLQuorDMS(QStringLiteral("http://web.local/QuorDMSPrincipal"));
    apl.SetLoginUsuario(QStringLiteral("ANA"));
    Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, SENHA) values (7, 'ANA', '%1')")
                .arg(ZynUtils::Cript(QStringLiteral("sênha"))));
  }
  void TearDown() override {
    os::RemovePrivatePages();
    siblings::SetQDUtils01CipherSecret({});
    ConexaoBanco::TearDown();
  }

  // The web API: the token for ANA's password, then the routes the test answers.
  Resposta Atende(const Pedido &p) {
    if (p.caminho == "/api/token") {
      if (p.corpo.find("\r\n\r\nsênha\r\n") == std::string::npos) return Json(401, "{}");
      return Json(200, R"({"access_token":"tk","expires_in":60,"token_type":"Bearer"})");
    }
    if (p.cabecalho("authorization") != "Bearer tk" || p.cabecalho("coduser") != "7") return Json(401, "{}");
    auto r = rotas.find(p.caminho.substr(0, p.caminho.find('?')));
    return r == rotas.end() ? Json(404, "{}") : r->second(p);
  }
  std::vector<Pedido> Chamadas(const std::string &caminho) {
    std::vector<Pedido> r;
    for (const Pedido &p : api.pedidos())
      if (p.caminho.rfind(caminho, 0) == 0) r.push_back(p);
    return r;
  }
  static QString Decodifica(const QString &base64) {
    return QString::fromUtf8(ZynUtils::DecodificaBase64(base64.toLatin1()));
  }

  std::map<std::string, std::function<Resposta(const Pedido &)>> rotas;
  ServidorHTTPSLocal api{[this](const Pedido &p) { return Atende(p); }};
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
  os::RecordingLauncher navegador;
  os::ScopedLauncher escopoNavegador{navegador};
};

}  // namespace

TEST_F(Web, RetornoDaApiLimpo) {
  TdmGeral geral;
  struct Caso {
    const char *entrada, *saida;
  };
  for (const Caso &c : {Caso{"\"ok\"", "ok"}, Caso{"\"ok", "\"ok"}, Caso{"linha\\r\\noutra", "linha\r\noutra"},
                        Caso{"\"a\\r\\nb\"", "a\r\nb"}, Caso{"", ""}, Caso{"\"", ""}, Caso{"a\\nb", "a\\nb"},
                        // A JSON string is read whole: its quotes, backslashes, line breaks and
                        // letters written by their code come back as the characters they stand for.
                        Caso{"\"N\\u00e3o foi poss\\u00edvel: cliente \\\"X\\\" bloqueado\"",
                             "Não foi possível: cliente \"X\" bloqueado"},
                        Caso{"\"C:\\\\temp\\tfim\\nlinha\"", "C:\\temp\tfim\nlinha"},
                        // Quoted but no JSON string: only the quotes and the escaped line breaks.
                        Caso{"\"a\"b\\r\\n\"", "a\"b\r\n"}}) {
    SCOPED_TRACE(c.entrada);
    EXPECT_EQ(geral.TrataRetornoQuorDMS(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.saida));
    EXPECT_EQ(geral.Servidor().TrataRetornoQuorDMS(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.saida));
  }
}

TEST_F(Web, TokenDepoisAChamadaComOMonitorESemSegredosNele) {
  rotas["/api/Geral/Eco"] = [](const Pedido &p) { return Json(200, "\"" + p.metodo + "\""); };
  rotas["/api/Geral/Vazio"] = [](const Pedido &) { return Json(200, ""); };
  QTemporaryDir pasta;
  dm.ArquivoMonitor = pasta.filePath(QStringLiteral("monitor.txt"));
  TdmGeral geral;
  EXPECT_FALSE(geral.MonitorAtivo());
  const QString url = apl.APIQuorDMS() + QStringLiteral("/Geral/Eco");
  EXPECT_EQ(geral.RequisicaoJSON(url, QStringLiteral("GET"), {}, true, true), QStringLiteral("\"GET\""));
  EXPECT_TRUE(dm.TraceList().isEmpty());  // the monitor is off: nothing registered

  // The first authenticated call read and deciphered the password; later ones reuse it.
  EXPECT_EQ(apl.sPbSenhaUsuario(), QStringLiteral("sênha"));
  Executa(QStringLiteral("update GER_USUARIO set SENHA = 'outra'"));
  dm.HabilitaMonitor(true);
  EXPECT_TRUE(geral.MonitorAtivo());
  EXPECT_EQ(geral.RequisicaoJSON(url, QStringLiteral("POST"), QStringLiteral("{\"a\":1}"), true, true),
            QStringLiteral("\"POST\""));
  const auto eco = Chamadas("/api/Geral/Eco");
  ASSERT_EQ(eco.size(), 2u);
  EXPECT_EQ(eco[1].corpo, "{\"a\":1}");
  EXPECT_EQ(eco[1].cabecalho("content-type"), "application/json");
  ASSERT_EQ(api.pedidos().size(), 4u);
  EXPECT_EQ(api.pedidos()[2].caminho, "/api/token");

  // An empty answer registers only the request lines; the server module registers too.
  geral.RequisicaoJSON(apl.APIQuorDMS() + QStringLiteral("/Geral/Vazio"), QStringLiteral("GET"), {}, true, true);
  geral.RegistraMonitor(QStringLiteral("linha do chamador"));
  const QString trace = dm.TraceList().join(u'\n');
  EXPECT_TRUE(trace.contains(QStringLiteral("POST - ") + url)) << qPrintable(trace);
  EXPECT_TRUE(trace.contains(QStringLiteral("Request: {\"a\":1}")));
  EXPECT_TRUE(trace.contains(QStringLiteral("Response: \"POST\"")));
  EXPECT_TRUE(trace.contains(QStringLiteral("GET - ") + apl.APIQuorDMS() + QStringLiteral("/Geral/Vazio")));
  EXPECT_EQ(trace.count(QStringLiteral("Response:")), 1);
  EXPECT_TRUE(trace.endsWith(QStringLiteral("linha do chamador")));
  for (const char *segredo : {"sênha", "Bearer", "tk\"", "Authorization"})
    EXPECT_FALSE(trace.contains(QString::fromUtf8(segredo))) << segredo;
  // A credential in an answer reaches the caller whole and the monitor cut.
  rotas["/api/Geral/Sessao"] = [](const Pedido &) { return Json(200, R"({"sessionToken":"abcdefgh1234"})"); };
  EXPECT_EQ(geral.RequisicaoJSON(apl.APIQuorDMS() + QStringLiteral("/Geral/Sessao"), QStringLiteral("GET"), {}, true, true),
            QStringLiteral("{\"sessionToken\":\"abcdefgh1234\"}"));
  EXPECT_TRUE(dm.TraceList().join(u'\n').contains(QStringLiteral("Response: {\"sessionToken\":\"abcd\u2026\"}")))
      << qPrintable(dm.TraceList().join(u'\n'));
  EXPECT_FALSE(dm.TraceList().join(u'\n').contains(QStringLiteral("abcdefgh1234")));
  dm.HabilitaMonitor(false);
  geral.RegistraMonitor(QStringLiteral("fora"));
  EXPECT_TRUE(dm.TraceList().isEmpty());

  // A plain request goes to the address as given, without the token (and is refused here).
  EXPECT_THROW(geral.RequisicaoJSON(url, QStringLiteral("GET"), {}, false, false), ZynUtils::EErroHTTP);
  EXPECT_EQ(api.pedidos().back().caminho, "/api/Geral/Eco");
  EXPECT_EQ(api.pedidos().back().cabecalho("authorization"), "");
}

// With the monitor on, the personal-data log reaches the API whole, and its trace keeps the call
// but not the names, addresses and phones it carries.
TEST_F(Web, MonitorNaoGuardaOsDadosPessoaisDoLog) {
  std::string corpo;
  rotas["/api/GerLogLgpd/Gravar"] = [&corpo](const Pedido &p) {
    corpo = p.corpo;
    return Json(200, "");
  };
  QTemporaryDir pasta;  // the queue of unsent records lives beside the executable
  Configuracao::DefineDiretorioExecutavel(pasta.path());
  const auto restaura = qScopeGuard([] { Configuracao::DefineDiretorioExecutavel({}); });
  dm.ArquivoMonitor = pasta.filePath(QStringLiteral("monitor.txt"));
  dm.HabilitaMonitor(true);
  TdmGeral geral;
  geral.CriaLogLgpd(5);
  geral.AdicionaLogLgpd(5, 1, 2, 7, 55, QStringLiteral("Financiamento"), QStringLiteral("Cadastro"),
                        QStringLiteral("Banco"), QStringLiteral("00.000.000/0001-91"),
                        geral.MontaDadosEnviadosLgpd(QStringLiteral("Joana Prado"), QStringLiteral("Rua das Acácias 12"),
                                                     QStringLiteral("Recife"), QStringLiteral("Boa Vista"),
                                                     QStringLiteral("PE"), QStringLiteral("50050-000"),
                                                     QStringLiteral("81 99876-5432")));
  EXPECT_TRUE(geral.EnviaLogLgpd(5));
  EXPECT_NE(corpo.find("Joana Prado"), std::string::npos);
  const QString trace = dm.TraceList().join(u'\n');
  dm.HabilitaMonitor(false);
  EXPECT_TRUE(trace.contains(QStringLiteral("POST - ") + apl.APIQuorDMS() + QStringLiteral("/GerLogLgpd/Gravar")))
      << qPrintable(trace);
  EXPECT_TRUE(trace.contains(QStringLiteral("Request: <dados pessoais omitidos>"))) << qPrintable(trace);
  for (const char *dado : {"Joana", "Acácias", "Boa Vista", "50050-000", "99876-5432"})
    EXPECT_FALSE(trace.contains(QString::fromUtf8(dado))) << dado;
}

TEST_F(Web, RegistroDoLogDaAplicacao) {
  std::string corpo;
  rotas["/api/SisLog/GravarLogAplicacaoAsync/3"] = [&corpo](const Pedido &p) {
    corpo = p.corpo;
    return Json(200, "");
  };
  TdmGeral geral;
  apl.SetsPbSenhaUsuario(QStringLiteral("sênha"));
  geral.GravaSisLogAsync(1, 2, 7, 40, 5, 3, QStringLiteral("Nota \"1\" emitida"));
  EXPECT_EQ(corpo, R"({"Empresa":1,"Revenda":2,"Usuario":7,"Processo":40,"Operacao":5,"Descricao":"Nota \"1\" emitida"})");
  EXPECT_THROW(geral.GravaSisLogAsync(1, 2, 7, 40, 5, 4, {}), ZynUtils::EErroHTTP);  // errors reach the caller
}

// The service answers the menus of the parent asked for, or all of them without one.
static Resposta MenusLiberados(const Pedido &p) {
  static const std::pair<const char *, const char *> menus[] = {
      {"41", R"({"menu":"4100","menuPai":"41","desMenu":"Ordens","rota":"os","aplicacao":"QuorDMSOficina"})"},
      {"42", R"({"menu":"4200","menuPai":"42","desMenu":"Peças","rota":"pc","aplicacao":"QuorDMSPrincipal"})"}};
  const auto pai = p.caminho.find("&menupai=");
  std::string lista;
  for (const auto &[menuPai, menu] : menus)
    if (pai == std::string::npos || p.caminho.substr(pai + 9) == menuPai) lista += (lista.empty() ? "" : ",") + std::string(menu);
  return Json(200, "[" + lista + "]");
}

TEST_F(Web, MenusLiberadosUmPedidoPorEmpresaRevendaEUsuario) {
  rotas["/api/Geral/Cadastros/Usuarios/MenusLiberadosWEB/"] = MenusLiberados;
  TdmGeral geral;
  EXPECT_TRUE(geral.MenuDisponivelWEB(4100, 41));
  EXPECT_EQ(geral.sPvAplicacaoWeb, QStringLiteral("QuorDMSOficina"));
  EXPECT_TRUE(geral.MenuDisponivelWEB(4100, 41));  // the same parent: the list already read
  // Another parent: a list read for 41 does not hold it, and must not say it is not released.
  EXPECT_TRUE(geral.MenuDisponivelWEB(4200, 42));
  EXPECT_FALSE(geral.MenuDisponivelWEB(4300, 0));
  EXPECT_TRUE(geral.sPvAplicacaoWeb.isEmpty());
  // The whole list, read without a parent, answers for every parent.
  EXPECT_TRUE(geral.MenuDisponivelWEB(4100, 41));
  EXPECT_TRUE(geral.MenuDisponivelWEB(4200, 42));
  auto pedidos = Chamadas("/api/Geral/Cadastros/Usuarios/MenusLiberadosWEB/");
  ASSERT_EQ(pedidos.size(), 3u);
  EXPECT_EQ(pedidos[0].metodo, "GET");
  EXPECT_EQ(pedidos[0].caminho, "/api/Geral/Cadastros/Usuarios/MenusLiberadosWEB/?empresa=1&revenda=2&usuario=7&menupai=41");
  EXPECT_EQ(pedidos[1].caminho, "/api/Geral/Cadastros/Usuarios/MenusLiberadosWEB/?empresa=1&revenda=2&usuario=7&menupai=42");
  EXPECT_EQ(pedidos[2].caminho, "/api/Geral/Cadastros/Usuarios/MenusLiberadosWEB/?empresa=1&revenda=2&usuario=7");

  apl.SetRevenda(3);
  EXPECT_TRUE(geral.MenuDisponivelWEB(4100, 0));
  pedidos = Chamadas("/api/Geral/Cadastros/Usuarios/MenusLiberadosWEB/");
  ASSERT_EQ(pedidos.size(), 4u);
  EXPECT_EQ(pedidos[3].caminho, "/api/Geral/Cadastros/Usuarios/MenusLiberadosWEB/?empresa=1&revenda=3&usuario=7");

  // A list that cannot be read says so once and stays empty for this company.
  rotas["/api/Geral/Cadastros/Usuarios/MenusLiberadosWEB/"] = [](const Pedido &) { return Json(500, "{}"); };
  apl.SetRevenda(4);
  EXPECT_FALSE(geral.MenuDisponivelWEB(4100, 0));
  EXPECT_FALSE(geral.MenuDisponivelWEB(4100, 0));
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_TRUE(roteiro.Last().text.startsWith(QStringLiteral("Falha ao carregar os menus Web.HTTP/1.1 500")))
      << qPrintable(roteiro.Last().text);
  EXPECT_EQ(Chamadas("/api/Geral/Cadastros/Usuarios/MenusLiberadosWEB/").size(), 5u);
}

TEST_F(Web, MenusSoDaWebEPrivilegioLiberado) {
  Executa(QStringLiteral("insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU, PRIVILEGIO) values (7, 1, 2, "
                         "5000, 'L')"));
  Executa(QStringLiteral("insert into GER_USUARIO_MENU (USUARIO, EMPRESA, REVENDA, MENU, PRIVILEGIO) values (7, 1, 2, "
                         "5001, 'N')"));
  rotas["/api/Geral/Cadastros/Usuarios/MenusLiberadosWEB/"] = [](const Pedido &) { return Json(200, "[]"); };
  const QString kSoWeb = QStringLiteral(
      "Este menu só pode ser acessado através do Quor DMS (Web).\r\nContate o administrador do sistema solicitando a "
      "instalação/atualização.");
  TdmGeral geral;
  EXPECT_TRUE(geral.VerificaMenuWebEAbreNavegador(15020, true, 0));  // web only, not released
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Error);
  EXPECT_EQ(roteiro.Last().text, kSoWeb);
  EXPECT_FALSE(geral.VerificaMenuWebEAbreNavegador(15021, true, 0));
  EXPECT_TRUE(geral.VerificaMenuWebEAbreNavegador(113020, false, 0));  // the last of the list
  EXPECT_TRUE(navegador.Started().isEmpty());

  // Privilege "L" here: the desktop leaves it to the browser.
  EXPECT_TRUE(geral.VerificaMenuWebEAbreNavegador(5000, true, 0));
  ASSERT_EQ(navegador.Started().size(), 1);
  EXPECT_FALSE(geral.VerificaMenuWebEAbreNavegador(5001, true, 0));
  apl.SetUsuario(8);  // another user holds none
  EXPECT_FALSE(geral.ForcarAberturaMenuWEB(5000));

  // Without the front end's address nothing is web-available; web-only menus still refuse.
  apl.SetUsuario(7);
  apl.SetURLQuorDMS({});
  const size_t pedidos = api.pedidos().size();
  EXPECT_FALSE(geral.MenuDisponivelWEB(5000, 0));
  EXPECT_FALSE(geral.VerificaMenuWebEAbreNavegador(5000, true, 0));
  EXPECT_TRUE(geral.VerificaMenuWebEAbreNavegador(15020, true, 0));
  EXPECT_EQ(roteiro.Last().text, kSoWeb);
  EXPECT_EQ(api.pedidos().size(), pedidos);
  EXPECT_EQ(navegador.Started().size(), 1);
}

// The token carries the user's password: the browser's command line names only an owner-only
// page, which sends the browser on to the front end with the same token and urlParams.
TEST_F(Web, NavegadorSemSenhaNaLinhaDeComandoETokenNaPaginaPrivada) {
  TdmGeral geral;
  apl.SetsPbSenhaUsuario(QStringLiteral("sênha"));
  const QString prefixo = QStringLiteral("http://web.local/QuorDMSOficina/#/externallogin?token=");
  // What one start of the browser hands over: the command line, then token and urlParams of the
  // address the private page leads to.
  auto partes = [&](const os::RecordingLauncher::StartedProgram &s, QString &token, QString &params,
                    const QString &inicio) {
    ASSERT_EQ(s.arguments.size(), 1);
    const QString &linha = s.arguments[0];
    ASSERT_TRUE(linha.startsWith(QStringLiteral("--app=file://"))) << qPrintable(linha);
    EXPECT_FALSE(linha.contains(QStringLiteral("token"))) << qPrintable(linha);
    const testsupport::TPaginaPrivada pagina = testsupport::PaginaPrivada(linha, QStringLiteral("--app="));
    EXPECT_TRUE(pagina.SoDono);
    ASSERT_TRUE(pagina.Destino.startsWith(inicio)) << qPrintable(pagina.Destino);
    const QString resto = pagina.Destino.mid(inicio.size());
    const qsizetype p = resto.indexOf(QStringLiteral("&urlParams="));
    token = resto.left(p);
    params = p < 0 ? QString() : resto.mid(p + 11);
    EXPECT_FALSE(linha.contains(token.left(20)));
    EXPECT_FALSE(Decodifica(linha.mid(6)).contains(QStringLiteral("sênha")));
  };

  geral.sPvAplicacaoWeb = QStringLiteral("QuorDMSOficina");
  geral.AbreMenuWeb(QStringLiteral("4100"), {QStringLiteral("abc")});
  geral.AbreMenuWeb(QStringLiteral("4100"), {QStringLiteral("a"), {}, QStringLiteral("c")});
  geral.AbreMenuWeb(QStringLiteral("4100"), {});
  ASSERT_EQ(navegador.Started().size(), 3);
  EXPECT_EQ(navegador.Started()[0].program, QStringLiteral("chromium"));
  QString token, params;
  partes(navegador.Started()[0], token, params, prefixo);
  // The front end still gets the token it logs in with.
  EXPECT_EQ(Decodifica(token), QStringLiteral(R"({"empresa":1,"revenda":2,"user":{"login":"ANA","senha":"sênha"},)"
                                              R"("pathFrontend":"4100","data":{}})"));
  // The platform's Base64: CR LF after every 76 characters.
  const QStringList linhas = token.split(QStringLiteral("\r\n"));
  ASSERT_GT(linhas.size(), 1);
  EXPECT_EQ(linhas[0].size(), 76);
  EXPECT_EQ(Decodifica(params), QStringLiteral("[abc]"));
  partes(navegador.Started()[1], token, params, prefixo);
  EXPECT_EQ(Decodifica(params), QStringLiteral(R"(["a","c"])"));
  partes(navegador.Started()[2], token, params, prefixo);
  EXPECT_TRUE(params.isEmpty());

  // The configured browser, for menus only; the factory application's token has the same shape.
  apl.SetNavegadorPadrao(QStringLiteral("/opt/navegador/firefox"));
  geral.sPvAplicacaoWeb = QStringLiteral("QuorDMSFabrica");
  geral.AbreMenuWeb(QStringLiteral("menu-fabrica"), {});
  EXPECT_EQ(navegador.Started()[3].program, QStringLiteral("/opt/navegador/firefox"));
  partes(navegador.Started()[3], token, params, QStringLiteral("http://web.local/QuorDMSFabrica/#/externallogin?token="));
  EXPECT_TRUE(Decodifica(token).contains(QStringLiteral(R"("pathFrontend":"menu-fabrica")")));
  // A plain address, without a token, goes on the command line as given.
  geral.AbrirNavegador(QStringLiteral("http://pagamento.local/qr"), QStringLiteral("?id=9"));
  EXPECT_EQ(navegador.Started()[4].program, QStringLiteral("chromium"));
  EXPECT_EQ(navegador.Started()[4].arguments, QStringList{QStringLiteral("--app=http://pagamento.local/qr?id=9")});
  geral.ConfiguracaoMicrosoftOAuth2();
  EXPECT_EQ(navegador.Started()[5].program, QStringLiteral("chromium"));
  partes(navegador.Started()[5], token, params, QStringLiteral("http://web.local/QuorDMSPrincipal/#/externallogin?token="));
  EXPECT_TRUE(Decodifica(token).contains(QStringLiteral(R"("pathFrontend":"mnt-email-microsoft-oauth2")")));
  EXPECT_TRUE(Decodifica(token).contains(QStringLiteral(R"("senha":"sênha")")));
}

TEST_F(Web, AreasLigadasAWebPorEmpresaERevenda) {
  Executa(QStringLiteral("insert into GER_CONTROLE_MENU (MENU, EMPRESA, REVENDA) values (70000, 1, 2)"));
  Executa(QStringLiteral("insert into GER_CONTROLE_MENU (MENU, EMPRESA, REVENDA) values (80000, 1, 3)"));
  TdmGeral geral;
  struct Caso {
    const char *sistema;
    int revenda;
    bool esperado;
    const char *aplicacao;
  };
  for (const Caso &c : {Caso{"FO", 2, true, "QuorDMSOficina"}, Caso{"VEP", 2, false, ""},
                        Caso{"VEP", 3, true, "QuorDMSVendasPecas"}, Caso{"FAA", 2, false, ""}, Caso{"NFE", 2, false, ""}}) {
    SCOPED_TRACE(c.sistema);
    apl.SetSistema(QString::fromLatin1(c.sistema));
    apl.SetRevenda(c.revenda);
    const qsizetype antes = navegador.Started().size();
    EXPECT_EQ(geral.AbrirWebControleMenus(), c.esperado);
    EXPECT_EQ(navegador.Started().size(), antes + (c.esperado ? 1 : 0));
    if (c.esperado) {
      EXPECT_TRUE(testsupport::PaginaPrivada(navegador.Started().back().arguments[0], QStringLiteral("--app="))
                      .Destino.startsWith(QStringLiteral("http://web.local/") + QString::fromLatin1(c.aplicacao) +
                                          QStringLiteral("/#/")));
    }
  }
}

TEST_F(Web, FrontEndDesatualizadoDepoisDeDezDias) {
  rotas["/api/Geral/InfoAplicacao/Obter"] = [](const Pedido &) {
    return Json(200, R"({"versaoBuildAplicacao":"20250301.4512"})");
  };
  TdmGeral geral;
  struct Caso {
    int dia;
    bool esperado;
  };
  for (const Caso &c : {Caso{2, false}, Caso{11, false}, Caso{12, true}, Caso{30, true}}) {
    SCOPED_TRACE(c.dia);
    apl.SetDataProcessamento(runtime::EncodeDate(2025, 3, c.dia));
    EXPECT_EQ(geral.QuorDMSWebDesatualizado(), c.esperado);
  }
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_LOG_ERRO")).toInt(), 0);

  // An answer that cannot be read: not outdated, and the error-log row says why.
  rotas["/api/Geral/InfoAplicacao/Obter"] = [](const Pedido &) {
    return Json(200, R"({"versaoBuildAplicacao":"versao"})");
  };
  EXPECT_FALSE(geral.QuorDMSWebDesatualizado());
  EXPECT_EQ(Le(QStringLiteral("select USUARIO || '/' || FORMULARIO || '/' || EMPRESA || '/' || REVENDA || '/' || "
                              "QUOR_DMS from GER_LOG_ERRO"))
                .toString(),
            QStringLiteral("7/udmGeral/1/2/N"));
  EXPECT_EQ(Le(QStringLiteral("select MENSAGEM from GER_LOG_ERRO")).toString(),
            QStringLiteral("Não foi possível verificar a versão do Quor DMS Web na abertura do programa."));
  EXPECT_TRUE(roteiro.Shown().isEmpty());
}

// Every caller of the web API refuses an address in clear before anything is sent: the token
// request would carry the user's password, the calls customers' and employees' data. The same
// server over TLS answers them (the other tests of this file).
// The customer number of a CPF is asked as the logged user even when it is the session's first
// call to the web API: the password is read from the user's row then, as for every authenticated
// request; without it the token was refused and a known customer came back as none.
TEST_F(Web, CodigoDoClientePeloCPFNaPrimeiraChamadaDaSessao) {
  rotas["/api/GerLogLgpd/BuscaCodCliente/123.456.789-09"] = [](const Pedido &) { return Json(200, "42"); };
  ASSERT_TRUE(apl.sPbSenhaUsuario().isEmpty());
  TdmGeral geral;
  EXPECT_EQ(geral.BuscaCodCliente(QStringLiteral("123.456.789-09")), 42);
  EXPECT_EQ(apl.sPbSenhaUsuario(), QStringLiteral("sênha"));
  const auto chamadas = Chamadas("/api/GerLogLgpd/BuscaCodCliente/");
  ASSERT_EQ(chamadas.size(), 1u);
  EXPECT_EQ(chamadas[0].metodo, "GET");
}

TEST_F(Web, APIEmClaroRecusadaAntesDeEnviar) {
  rotas["/api/Geral/Eco"] = [](const Pedido &p) { return Json(200, "\"" + p.metodo + "\""); };
  ServidorHTTPLocal claro([this](const Pedido &p) { return Atende(p); });
  const QString base = QString::fromStdString(claro.url()) + QStringLiteral("/api");
  apl.SetAPIQuorDMS(base);
  apl.SetUsuario(7);
  TdmGeral geral;
  const QString eco = base + QStringLiteral("/Geral/Eco");
  struct Caso {
    const char *nome;
    std::function<void()> chama;
  } casos[] = {
      {"RequisicaoJSON autenticada", [&] { geral.RequisicaoJSON(eco, QStringLiteral("GET"), {}, true, true); }},
      {"RequisicaoJSON simples", [&] { geral.RequisicaoJSON(eco, QStringLiteral("POST"), QStringLiteral("{}"), true, false); }},
      {"RequisicaoJSON do servidor",
       [&] { geral.Servidor().RequisicaoJSON(eco, QStringLiteral("GET"), {}, true, true); }},
      // An https route under a plain base would still send the password to the base.
      {"rota https, base em claro",
       [&] { geral.RequisicaoJSON(QStringLiteral("https://127.0.0.1:1/api/Geral/Eco"), QStringLiteral("GET"), {}, true, true); }},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    try {
      c.chama();
      ADD_FAILURE() << "enviado em claro";
    } catch (const ZynUtils::EErroHTTP &e) {
      EXPECT_EQ(e.Status(), 0);
      EXPECT_TRUE(e.Message().contains(QStringLiteral("só é acessado por HTTPS"))) << e.Message().toStdString();
    }
  }
  // The callers that answer a failure instead of raising it.
  EXPECT_EQ(geral.BuscaCodCliente(QStringLiteral("12345678909")), 0);
  PavrenoAPI::TPavrenoAPI pavreno;
  EXPECT_FALSE(pavreno.ExcluirMovimento(QStringLiteral("LOTE1")));
  ASSERT_FALSE(pavreno.Erros().isEmpty());
  EXPECT_TRUE(pavreno.Erros().join(u' ').contains(QLatin1String("HTTPS"))) << pavreno.Erros().join(u' ').toStdString();
  EmailQuor::TEmailQuorObject email;
  EXPECT_FALSE(email.RevendaUsaMicrosoftOAuth2(1, 2, base));
  EXPECT_TRUE(email.MensagemErro.contains(QLatin1String("HTTPS"))) << email.MensagemErro.toStdString();
  EXPECT_FALSE(email.EnviarMicrosoftOAuth2(1, 2, QStringLiteral("ana@example.com"), QStringLiteral("Assunto"), {},
                                           {QStringLiteral("linha")}, base));
  EXPECT_TRUE(email.MensagemErro.contains(QLatin1String("HTTPS"))) << email.MensagemErro.toStdString();
  EXPECT_TRUE(claro.pedidos().empty());
  // Over TLS the same calls go.
  apl.SetAPIQuorDMS(QString::fromStdString(api.url()) + QStringLiteral("/api"));
  EXPECT_EQ(geral.RequisicaoJSON(apl.APIQuorDMS() + QStringLiteral("/Geral/Eco"), QStringLiteral("GET"), {}, true, true),
            QStringLiteral("\"GET\""));
}

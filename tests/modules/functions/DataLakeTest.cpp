// The data-lake feed on a real database and a loopback registry: the form a send posts (fields in
// order, empty ones left out, the test installation's company), the outbox (retries after a 500,
// a 404 and a refused connection, a refused record kept as failed, a shutdown against a hanging
// registry within its deadline, marks and send committed or rolled back together), the daily log,
// and the records of the sold items and the master rows against golden texts.
#include <gtest/gtest.h>

#include <atomic>
#include <string_view>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include "common/http/RequisicaoHTTP.h"
#include "common/json/Json.h"
#include "core/configuracao/Instalacao.h"
#include "modules/functions/RelogioDataLake.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"
#include "platform/siblings/QuorDmsDlkNFePdt.h"
#include "tests/modules/FuncoesGeraisFixture.h"
#include "tests/support/Golden.h"
#include "tests/support/ServidorHTTPLocal.h"

namespace {

using Resposta = ServidorHTTPLocal::Resposta;

// The fields of a posted form, in order.
std::vector<std::pair<QString, QString>> Campos(const ServidorHTTPLocal::Pedido &p) {
  std::vector<std::pair<QString, QString>> r;
  for (const QByteArray &par : QByteArray::fromStdString(p.corpo).split('&')) {
    const qsizetype i = par.indexOf('=');
    r.emplace_back(QString::fromUtf8(par.left(i)), QString::fromUtf8(QByteArray::fromPercentEncoding(par.mid(i + 1))));
  }
  return r;
}
QStringList Nomes(const std::vector<std::pair<QString, QString>> &c) {
  QStringList r;
  for (const auto &[n, v] : c) r << n;
  return r;
}
QString Valor(const std::vector<std::pair<QString, QString>> &c, const QString &Nome) {
  for (const auto &[n, v] : c)
    if (n == Nome) return v;
  return {};
}

// Waits (bounded) until Condicao holds.
template <class F>
bool Aguarda(F Condicao, int ms = 15000) {
  QElapsedTimer t;
  t.start();
  while (!Condicao()) {
    if (t.elapsed() > ms) return false;
    QThread::msleep(20);
  }
  return true;
}

class DataLake : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    Configuracao::DefineDiretorioExecutavel(pasta.path());
    qunsetenv("QELVADI_URL_REGISTRO_DATALAKE");
    apl.SetCNPJ(QStringLiteral("11222333000181"));
    apl.SetMarca(QStringLiteral("VW"));
    apl.SetUsuario(7);
    apl.SetLoginUsuario(QStringLiteral("ANA"));
    apl.SetRazaoSocial(QStringLiteral("Auto Sul Veículos Ltda"));
    TdmFuncoesGeraisServer &s = f->Servidor();
    s.ConfiguracaoFilaDataLake = {.Trabalhadores = 2,
                                  .MaximoTentativas = 4,
                                  .EsperaInicialMs = 50,
                                  .EsperaMaximaMs = 200,
                                  .ConsultaMs = 50,
                                  .ReservaMs = 60000};
    s.iPvPrazoParadaDataLakeMs = 5000;
    ExecutaVarios({
        "insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Grupo')",
        "insert into FAT_CEP (CEP, COD_MUNICIPIO) values (90010000, '4314902')",
        "insert into FAT_CEP (CEP, COD_MUNICIPIO) values (1310100, '3550308')",
        "insert into GER_TIPOVIA (TIPOVIA, DES_TIPOVIA) values ('AV', 'Avenida')",
        "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, CEP_ENTREGA, TELEFONE, DDD_TELEFONE, CELULAR, DDD_CELULAR, "
        "E_MAIL_TRABALHO, E_MAIL_CASA) values (100, 'Auto Sul', 'J', 90010000, '32221100', '51', null, null, "
        "'loja@autosul.com.br', '')",
        "insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, CLIENTE, MARCA, UF, CIDADE, "
        "TIPOVIA, ENDERECO, NRO_ENDERECO, CEP, COMPLEMENTO, BAIRRO, INSC_ESTADUAL, INSC_MUNICIPAL, COD_CNAE_FISCAL, "
        "ENVIADO_DATALAKE) "
        "values (1, 2, 'Auto Sul Veículos Ltda', 'Auto Sul \"Centro\"', '11222333000181', 100, 'VW', 'RS', "
        "'Porto Alegre', 'AV', 'Ipiranga', '1000', 90010000, 'Loja 2', 'Centro', '0960001234', '12345', '4511101', 'N')",
        "insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, CLIENTE, MARCA, "
        "ENVIADO_DATALAKE) values (1, 3, 'Auto Norte Ltda', 'Auto Norte', '44555666000199', 100, 'VW', 'N')",
        // No mark (null): never sent, so the unsent selection takes it.
        "insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, CNPJ, CLIENTE) values (1, 4, 'Sem Marca', "
        "'77888999000100', 100)",
    });
  }
  void TearDown() override {
    f.reset();  // stops the workers before the registry goes
    servidor.reset();
    qunsetenv("QELVADI_URL_REGISTRO_DATALAKE");
    Configuracao::DefineDiretorioExecutavel({});
    ZynUtils::ConfiguracaoHTTP = {};
    FuncoesBanco::TearDown();
  }
  // The registry on loopback HTTPS (the registry takes nothing in clear), its certificate trusted
  // unless another is given.
  void Registro(ServidorHTTPLocal::Tratador t, const ServidorHTTPLocal::Tls *tls = nullptr) {
    if (!tls) {
      tls = &TlsRegistro();
      ConfiaNoRegistro();
    }
    servidor = std::make_unique<ServidorHTTPLocal>(std::move(t), tls);
    qputenv("QELVADI_URL_REGISTRO_DATALAKE", QByteArray::fromStdString(servidor->url()));
  }
  static const ServidorHTTPLocal::Tls &TlsRegistro() {
    static const ServidorHTTPLocal::Tls tls = ServidorHTTPLocal::CertificadoAutoassinado("DNS:localhost,IP:127.0.0.1");
    return tls;
  }
  void ConfiaNoRegistro() {
    QFile ca(pasta.filePath(QStringLiteral("registro-ca.pem")));
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.write(QByteArray::fromStdString(TlsRegistro().certificadoPem));
    ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA = ca.fileName();
  }
  int Fila(const char *Condicao = "1 = 1") {
    return Le(QStringLiteral("select count(*) from GER_FILA_DATALAKE where ") + QString::fromLatin1(Condicao)).toInt();
  }
  void CriaCfg() {
    QFile c(pasta.filePath(QStringLiteral("QuorDmsDlkNfe.cfg")));
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
  }
  QStringList LinhasLog() {
    QDir d(pasta.path());
    const QStringList logs = d.entryList({QStringLiteral("QuorDmsDlkNfe_*.log")});
    if (logs.isEmpty()) return {};
    QFile l(d.filePath(logs.first()));
    l.open(QIODevice::ReadOnly | QIODevice::Text);
    QStringList r = QString::fromUtf8(l.readAll()).split(u'\n');
    if (!r.isEmpty() && r.last().isEmpty()) r.removeLast();
    // "[ANA hh:nn:ss]-> " varies with the clock.
    for (QString &s : r) s.replace(QRegularExpression(QStringLiteral("^\\[ANA \\d\\d:\\d\\d:\\d\\d\\]-> ")), QStringLiteral("> "));
    return r;
  }

  QTemporaryDir pasta;
  std::unique_ptr<ServidorHTTPLocal> servidor;
};

TEST_F(DataLake, FormularioDeUmaInstalacaoDeTreinamento) {
  ExecutaVarios({"update GER_REVENDA set NOME_FANTASIA = 'Auto Sul TreiNAmento' where REVENDA = 2"});
  apl.SetRazaoSocial({});  // an empty corporate name leaves "razao" out
  Registro([](const auto &) { return Resposta{.corpo = "{\"ok\":true}"}; });
  CriaCfg();
  f->EnviaStoresDataLake(1, 2);
  ASSERT_TRUE(Aguarda([&] { return Fila() == 0; }));
  ASSERT_EQ(servidor->pedidos().size(), 1u);
  const auto p = servidor->pedidos().front();
  EXPECT_EQ(p.metodo, "POST");
  EXPECT_EQ(p.caminho, "/datalake/restregistra.php");
  EXPECT_EQ(p.cabecalho("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(p.cabecalho("content-encoding"), "raw");
  EXPECT_EQ(p.cabecalho("accept-charset"), "UTF-8");
  const auto c = Campos(p);
  EXPECT_EQ(Nomes(c).join(u' '), QStringLiteral("operacao company ibge versao CNPJ referenceDate dateTime bodyJson"));
  EXPECT_EQ(Valor(c, QStringLiteral("operacao")), QStringLiteral("stores"));
  EXPECT_EQ(Valor(c, QStringLiteral("company")), QStringLiteral("Demonstracao"));
  EXPECT_EQ(Valor(c, QStringLiteral("ibge")), QStringLiteral("4314902"));
  EXPECT_EQ(Valor(c, QStringLiteral("versao")), QStringLiteral("5.19"));
  EXPECT_EQ(Valor(c, QStringLiteral("CNPJ")), QStringLiteral("11222333000181"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$")).match(Valor(c, QStringLiteral("referenceDate"))).hasMatch());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                  .match(Valor(c, QStringLiteral("dateTime")))
                  .hasMatch());
  ZynUtils::Json corpo;
  ASSERT_TRUE(ZynUtils::ParseJSON(Valor(c, QStringLiteral("bodyJson")), corpo));
  EXPECT_EQ(corpo[0]["tradingName"], "Auto Sul TreiNAmento");

  EXPECT_EQ(LinhasLog(), (QStringList{
                             QString(),
                             QStringLiteral("> ===== Inicio Envio Quor DLK ====="),
                             QStringLiteral("> Empresa: [Demonstracao]"),
                             QStringLiteral("> Operacao: [stores]"),
                             QStringLiteral("> Envio: ") + Valor(c, QStringLiteral("bodyJson")),
                             QStringLiteral("> Retorno: {\"ok\":true}"),
                             QStringLiteral("> ===== Fim Envio Quor DLK ====="),
                             QString(),
                         }));

  // A credential in the registry's answer goes into the log cut.
  Registro([](const auto &) { return Resposta{.corpo = "{\"ok\":true,\"sessionToken\":\"abcdefgh1234\"}"}; });
  f->EnviaStoresDataLake(1, 2);
  ASSERT_TRUE(Aguarda([&] { return Fila() == 0 && LinhasLog().join(u'\n').contains(QStringLiteral("sessionToken")); }));
  const QString log = LinhasLog().join(u'\n');
  EXPECT_TRUE(log.contains(QStringLiteral("> Retorno: {\"ok\":true,\"sessionToken\":\"abcd\u2026\"}"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("abcdefgh1234")));
}

// A send whose clock turns midnight between two readings: the date and the time come from one
// reading, 23:59:59.999 of the 31st, never the 1st's date with the 31st's time.
TEST_F(DataLake, DataEHoraDoEnvioDeUmaSoLeituraDoRelogio) {
  auto &relogio = FilaDataLake::RelogioEnvio();
  const auto anterior = relogio;
  std::atomic<int> leituras{0};
  relogio = [&leituras] {
    return leituras++ == 0 ? runtime::EncodeDateTime(2025, 3, 31, 23, 59, 59, 999) : runtime::EncodeDate(2025, 4, 1);
  };
  const auto volta = qScopeGuard([&] { FilaDataLake::RelogioEnvio() = anterior; });
  Registro([](const auto &) { return Resposta{.corpo = "{\"ok\":true}"}; });
  f->EnviaStoresDataLake(1, 2);
  ASSERT_TRUE(Aguarda([&] { return Fila() == 0; }));
  ASSERT_EQ(servidor->pedidos().size(), 1u);
  EXPECT_EQ(Valor(Campos(servidor->pedidos().front()), QStringLiteral("dateTime")),
            QStringLiteral("2025-03-31T23:59:59.999"));
  EXPECT_EQ(leituras.load(), 1);
}

// A 500, a 404 and a refused connection keep the send; it arrives on a later attempt.
TEST_F(DataLake, FalhasPassageirasSaoRepetidas) {
  // However many refused attempts a loaded machine fits in before the registry comes up, the send
  // must still be pending for the three answers below.
  f->Servidor().ConfiguracaoFilaDataLake.MaximoTentativas = 1000;
  // Nobody listens on this port: the first attempts are refused connections.
  { ServidorHTTPLocal fechado([](const auto &) { return Resposta{}; }, &TlsRegistro());
    qputenv("QELVADI_URL_REGISTRO_DATALAKE", QByteArray::fromStdString(fechado.url())); }
  f->EnviaStoresDataLake(1, 2);
  ASSERT_TRUE(Aguarda([&] { return Fila("TENTATIVAS >= 1 and SITUACAO = 'P'") == 1; }));
  EXPECT_TRUE(Le(QStringLiteral("select ULTIMO_ERRO from GER_FILA_DATALAKE")).toString().contains(u"127.0.0.1"));

  std::atomic<int> n{0};
  Registro([&](const auto &) {
    switch (n++) {
      case 0: return Resposta{.status = 500, .motivo = "Internal Server Error", .corpo = ""};
      case 1: return Resposta{.status = 404, .motivo = "Not Found", .corpo = "sem rota"};
      default: return Resposta{.corpo = "ok"};
    }
  });
  ASSERT_TRUE(Aguarda([&] { return Fila() == 0; }));
  EXPECT_EQ(servidor->pedidos().size(), 3u);
}

TEST_F(DataLake, RegistroRecusadoFicaMarcadoComoFalhaSemNovaTentativa) {
  CriaCfg();
  Registro([](const auto &) { return Resposta{.status = 422, .motivo = "Unprocessable", .corpo = "CNPJ invalido"}; });
  f->EnviaStoresDataLake(1, 2);
  ASSERT_TRUE(Aguarda([&] { return Fila("SITUACAO = 'F'") == 1; }));
  EXPECT_EQ(Le(QStringLiteral("select ULTIMO_ERRO from GER_FILA_DATALAKE")).toString(), QStringLiteral("HTTP/1.1 422 Unprocessable: CNPJ invalido"));
  QThread::msleep(300);  // several back-off periods: nothing more is posted
  EXPECT_EQ(servidor->pedidos().size(), 1u);
  const QStringList log = LinhasLog();
  ASSERT_EQ(log.size(), 8);
  EXPECT_EQ(log[5], QStringLiteral("> Erro ao enviar Quor DLK: [CNPJ invalido]"));
  EXPECT_EQ(log[6], QStringLiteral("> ===== Fim Envio Quor DLK ====="));
}

// The log goes unwritable while the registry answers (its file replaced by a folder of the same
// name): the record the registry took, or the one it refused, keeps that outcome. Counted as a
// failure, a taken record stayed in the outbox to be posted again, and a refused one was tried
// again as if the network had failed.
TEST_F(DataLake, LogQueFalhaDepoisDaRespostaNaoMudaOResultado) {
  CriaCfg();
  for (const int status : {200, 422}) {
    SCOPED_TRACE(status);
    ExecutaVarios({"delete from GER_FILA_DATALAKE"});
    Registro([&](const auto &) {
      QDir d(pasta.path());
      for (const QString &log : d.entryList({QStringLiteral("QuorDmsDlkNfe_*.log")}, QDir::Files)) {
        d.remove(log);
        d.mkdir(log);
      }
      return status == 200 ? Resposta{.corpo = "ok"}
                           : Resposta{.status = 422, .motivo = "Unprocessable", .corpo = "CNPJ invalido"};
    });
    f->EnviaStoresDataLake(1, 2);
    if (status == 200) EXPECT_TRUE(Aguarda([&] { return Fila() == 0; }));
    else EXPECT_TRUE(Aguarda([&] { return Fila("SITUACAO = 'F' and TENTATIVAS = 1") == 1; }));
    QThread::msleep(300);  // several back-off periods: nothing more is posted
    EXPECT_EQ(servidor->pedidos().size(), 1u);
    f->Servidor().ParaFilaDataLake();
    QDir d(pasta.path());
    for (const QString &log : d.entryList({QStringLiteral("QuorDmsDlkNfe_*.log")}, QDir::Dirs)) d.rmdir(log);
  }
}

TEST_F(DataLake, ParadaComRegistroPenduradoTerminaNoPrazoEMantemOEnvio) {
  Registro([](const auto &) { return Resposta{.modo = Resposta::Modo::Pendura}; });
  f->Servidor().iPvPrazoParadaDataLakeMs = 4000;
  f->EnviaStoresDataLake(1, 2);
  ASSERT_TRUE(Aguarda([&] { return servidor->pedidos().size() == 1; }));
  EXPECT_TRUE(f->Servidor().ParaFilaDataLake());  // every worker ended within the deadline
  EXPECT_EQ(Fila("SITUACAO = 'P' and TENTATIVAS = 0"), 1);
}

// Sends left queued by an earlier run leave when the module starts with a registry named.
TEST_F(DataLake, EnviosDeUmaExecucaoAnteriorPartemNaCriacao) {
  ExecutaVarios({"insert into GER_FILA_DATALAKE (ID, OPERACAO, CORPO, CNPJ, DTA_REFERENCIA, PROXIMA_TENTATIVA) "
                 "values (1, 'stores', '[{}]', '11222333000181', '2026-06-01', '2026-06-01')"});
  Registro([](const auto &) { return Resposta{.corpo = "ok"}; });
  f.reset();
  f = std::make_unique<TdmFuncoesGerais>();
  ASSERT_TRUE(Aguarda([&] { return Fila() == 0; }));
  ASSERT_EQ(servidor->pedidos().size(), 1u);
  EXPECT_EQ(Valor(Campos(servidor->pedidos().front()), QStringLiteral("referenceDate")), QStringLiteral("2026-06-01"));
}

// The attempt count and the pauses are installation values; what is not a positive whole number
// keeps the default.
TEST(FilaDataLakeInstalacao, TentativasEPausas) {
  struct Caso {
    const char *tentativas, *inicial, *maxima;
    int esperadoTentativas, esperadoInicialMs, esperadoMaximaMs;
  } casos[] = {
      {nullptr, nullptr, nullptr, 8, 30000, 3600000},
      {"3", "5", "60", 3, 5000, 60000},
      {"zero", "-1", "", 8, 30000, 3600000},
      {"2", "120", "10", 2, 120000, 120000},  // the largest pause is never below the first
  };
  for (const Caso &c : casos) {
    auto define = [](const char *Nome, const char *Valor) {
      if (Valor)
        qputenv(Nome, Valor);
      else
        qunsetenv(Nome);
    };
    define("QELVADI_DATALAKE_MAXIMO_TENTATIVAS", c.tentativas);
    define("QELVADI_DATALAKE_ESPERA_INICIAL", c.inicial);
    define("QELVADI_DATALAKE_ESPERA_MAXIMA", c.maxima);
    const FilaDataLake::TConfiguracaoFila r = FilaDataLake::ConfiguracaoInstalacao();
    EXPECT_EQ(r.MaximoTentativas, c.esperadoTentativas) << (c.tentativas ? c.tentativas : "-");
    EXPECT_EQ(r.EsperaInicialMs, c.esperadoInicialMs) << (c.inicial ? c.inicial : "-");
    EXPECT_EQ(r.EsperaMaximaMs, c.esperadoMaximaMs) << (c.maxima ? c.maxima : "-");
  }
  for (const char *n : {"QELVADI_DATALAKE_MAXIMO_TENTATIVAS", "QELVADI_DATALAKE_ESPERA_INICIAL",
                        "QELVADI_DATALAKE_ESPERA_MAXIMA"})
    qunsetenv(n);
}

// The outbox's statements in each kind's own words: neither Firebird's FIRST nor RDB$DATABASE
// reaches SQL Server or Oracle, whose row limit keeps the oldest due send (Oracle's ROWNUM is
// taken from the sorted selection). Firebird runs its own in the fixtures above.
TEST(FilaDataLakeBancos, ComandosDeCadaTipoDeBanco) {
  struct Caso {
    const char *banco;
    data::SqlDialect dialeto;
    const char *id, *limite;
  } casos[] = {
      {"INTERBASE", data::SqlDialect::Firebird, "from RDB$DATABASE", "select first 1 "},
      {"SQLSERVER", data::SqlDialect::SqlServer, "select next value for GEN_GER_FILA_DATALAKE", "select top 1 "},
      {" oracle ", data::SqlDialect::Oracle, "GEN_GER_FILA_DATALAKE.NEXTVAL from DUAL", ") where ROWNUM <= 1"},
  };
  for (const Caso &c : casos) {
    const FilaDataLake::TComandosFila k = FilaDataLake::ComandosFila(QString::fromLatin1(c.banco));
    SCOPED_TRACE(c.banco);
    EXPECT_TRUE(k.ProximoId.contains(QString::fromLatin1(c.id))) << k.ProximoId.toStdString();
    EXPECT_TRUE(k.ProximoEnvio.contains(QString::fromLatin1(c.limite))) << k.ProximoEnvio.toStdString();
    if (c.dialeto != data::SqlDialect::Firebird) {
      for (const QString &t : {k.ProximoId, k.ProximoEnvio}) {
        EXPECT_FALSE(t.contains(u"RDB$", Qt::CaseInsensitive)) << t.toStdString();
        EXPECT_FALSE(t.contains(QStringLiteral("first "), Qt::CaseInsensitive)) << t.toStdString();
      }
    }
    // The oldest due send first, and its due time the one parameter.
    EXPECT_LT(k.ProximoEnvio.indexOf(u"order by PROXIMA_TENTATIVA, ID"), k.ProximoEnvio.size());
    EXPECT_GE(k.ProximoEnvio.indexOf(u"order by PROXIMA_TENTATIVA, ID"), 0);
    const data::ParsedSql p = data::ParseNamedParams(k.ProximoEnvio, c.dialeto);
    EXPECT_EQ(p.names, std::vector<QString>{QStringLiteral("AGORA")});
  }
}

TEST_F(DataLake, CadaRevendaEnviaComSeuProprioCNPJ) {
  Registro([](const auto &) { return Resposta{.corpo = "ok"}; });
  f->EnviaStoresDataLake(1, 2);
  f->EnviaStoresDataLake(1, 3);
  ASSERT_TRUE(Aguarda([&] { return servidor->pedidos().size() == 2 && Fila() == 0; }));
  QStringList pares;
  for (const auto &p : servidor->pedidos()) {
    const auto c = Campos(p);
    ZynUtils::Json corpo;
    ASSERT_TRUE(ZynUtils::ParseJSON(Valor(c, QStringLiteral("bodyJson")), corpo));
    pares << Valor(c, QStringLiteral("CNPJ")) + u'=' + QString::fromStdString(corpo[0]["cnpj"].get<std::string>());
  }
  pares.sort();
  EXPECT_EQ(pares, (QStringList{QStringLiteral("11222333000181=11222333000181"),
                                QStringLiteral("44555666000199=44555666000199")}));
}

// A dealership whose linked customer has no delivery postal code in FAT_CEP (5), or no linked
// customer (6), sent after another one: its form carries its own CNPJ and trade name, without
// "ibge", not those of the dealership loaded before it.
TEST_F(DataLake, RevendaSemMunicipioEnviaSeusProprioDados) {
  ExecutaVarios({
      "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, CEP_ENTREGA) values (101, 'Auto Leste', 'J', 99999999)",
      "insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, CLIENTE, MARCA) "
      "values (1, 5, 'Auto Leste Ltda', 'Auto Leste', '12121212000112', 101, 'FORD')",
      "insert into GER_REVENDA (EMPRESA, REVENDA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, CLIENTE, MARCA) "
      "values (1, 6, 'Auto Oeste Ltda', 'Auto Oeste', '34343434000134', null, 'FORD')",
  });
  Registro([](const auto &) { return Resposta{.corpo = "ok"}; });
  for (const auto &[revenda, cnpj, fantasia] :
       {std::tuple{5, "12121212000112", "Auto Leste"}, std::tuple{6, "34343434000134", "Auto Oeste"}}) {
    SCOPED_TRACE(revenda);
    const size_t antes = servidor->pedidos().size();
    f->EnviaStoresDataLake(1, 2);
    f->EnviaStoresDataLake(1, revenda);
    ASSERT_TRUE(Aguarda([&] { return servidor->pedidos().size() == antes + 2 && Fila() == 0; }));
    bool achou = false;
    for (size_t i = antes; i < servidor->pedidos().size(); ++i) {
      const auto c = Campos(servidor->pedidos()[i]);
      if (Valor(c, QStringLiteral("CNPJ")) == u"11222333000181") continue;
      achou = true;
      EXPECT_EQ(Valor(c, QStringLiteral("CNPJ")), QLatin1String(cnpj));
      EXPECT_EQ(Valor(c, QStringLiteral("company")), QLatin1String(fantasia));
      EXPECT_EQ(Nomes(c).join(u' '), QStringLiteral("operacao company razao versao CNPJ referenceDate dateTime bodyJson"));
    }
    EXPECT_TRUE(achou) << "both sends went with the CNPJ of dealership 2";
  }
}

TEST_F(DataLake, RegistroHttpsVerificaOCertificado) {
  const auto tls = ServidorHTTPLocal::CertificadoAutoassinado("DNS:localhost,IP:127.0.0.1");
  Registro([](const auto &) { return Resposta{.corpo = "ok"}; }, &tls);
  QFile ca(pasta.filePath(QStringLiteral("ca.pem")));
  ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
  ca.write(QByteArray::fromStdString(tls.certificadoPem));
  ca.close();
  // Untrusted certificate: the send waits in the outbox.
  f->EnviaStoresDataLake(1, 2);
  ASSERT_TRUE(Aguarda([&] { return Fila("TENTATIVAS >= 1") == 1; }));
  EXPECT_TRUE(servidor->pedidos().empty());
  ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA = ca.fileName();
  ASSERT_TRUE(Aguarda([&] { return Fila() == 0; }));
  EXPECT_EQ(servidor->pedidos().size(), 1u);
}

TEST_F(DataLake, SemRegistroConfiguradoOEnvioFicaNaFila) {
  f->EnviaStoresDataLake(1, 2);  // no .cfg: no log file at all
  EXPECT_TRUE(QDir(pasta.path()).entryList({QStringLiteral("*.log")}).isEmpty());
  CriaCfg();
  f->EnviaStoresDataLake(1, 2);
  EXPECT_EQ(Fila("SITUACAO = 'P' and TENTATIVAS = 0"), 2);
  const QStringList log = LinhasLog();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(u"mantido na fila")) << log[0].toStdString();
  // Once a registry is named, the workers post what waited; withdrawn again while they run, a new
  // send waits without an attempt counted.
  Registro([](const auto &) { return Resposta{.corpo = "ok"}; });
  f->EnviaStoresDataLake(1, 2);
  ASSERT_TRUE(Aguarda([&] { return Fila() == 0; }));
  EXPECT_EQ(servidor->pedidos().size(), 3u);
  qunsetenv("QELVADI_URL_REGISTRO_DATALAKE");
  f->EnviaStoresDataLake(1, 2);
  const auto linhas = [&] {
    return Lista(QStringLiteral("select ID || ':' || SITUACAO || ':' || TENTATIVAS || ':' || PROXIMA_TENTATIVA || ':' || "
                                "coalesce(ULTIMO_ERRO, '-') from GER_FILA_DATALAKE"))
        .toStdString();
  };
  // Looked at in one reading: the row, its error and its attempts together.
  ASSERT_TRUE(Aguarda([&] { return Fila("ULTIMO_ERRO is not null and SITUACAO = 'P' and TENTATIVAS = 0") == 1; },
                      5000))
      << linhas();
  EXPECT_EQ(Fila(), 1) << linhas();
  EXPECT_EQ(servidor->pedidos().size(), 3u);
}

// Customers' data go to the registry only over TLS: an http address keeps the send waiting in
// the outbox, no attempt counted and nothing posted, until the address is corrected.
TEST_F(DataLake, RegistroSemHttpsNaoRecebeNada) {
  CriaCfg();
  ServidorHTTPLocal claro([](const auto &) { return Resposta{.corpo = "ok"}; });
  qputenv("QELVADI_URL_REGISTRO_DATALAKE", QByteArray::fromStdString(claro.url()));
  f->EnviaStoresDataLake(1, 2);
  ASSERT_TRUE(Aguarda([&] { return Fila("ULTIMO_ERRO is not null") == 1; }, 3000));
  EXPECT_EQ(Fila("SITUACAO = 'P' and TENTATIVAS = 0"), 1);
  EXPECT_TRUE(Le(QStringLiteral("select ULTIMO_ERRO from GER_FILA_DATALAKE")).toString().contains(u"sem HTTPS"));
  QThread::msleep(200);
  EXPECT_TRUE(claro.pedidos().empty());

  Registro([](const auto &) { return Resposta{.corpo = "ok"}; });
  ASSERT_TRUE(Aguarda([&] { return Fila() == 0; }));
  EXPECT_EQ(servidor->pedidos().size(), 1u);
}

// The marks and the send are one: a caller that rolls back keeps neither.
TEST_F(DataLake, MarcasEEnvioNaTransacaoDoChamador) {
  data::Connection &c = *f->Servidor().sdsAuxiliar.SQLConnection;
  c.StartTransaction();
  f->EnviaStoresDataLake(1, 0);
  c.Rollback();
  EXPECT_EQ(Fila(), 0);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_REVENDA where ENVIADO_DATALAKE = 'S'")).toInt(), 0);

  c.StartTransaction();
  f->EnviaStoresDataLake(1, 0);
  c.Commit();
  EXPECT_EQ(Fila(), 1);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_REVENDA where ENVIADO_DATALAKE = 'S'")).toInt(), 3);
}

TEST_F(DataLake, BibliotecasIrmasAusentesRecusam) {
  EXPECT_TRUE(f->UtilizaDataLake(99));
  for (auto chamada : std::initializer_list<std::function<void()>>{
           [&] { f->EnviaVeiculoDataLake(1, 2, QStringLiteral("10")); },
           [&] { f->EnviaMaoDeObraDataLake(1, 2, 5); },
           [&] { f->BuscaClienteDataLake("1", "2", "3", "4"); }}) {
    try {
      chamada();
      ADD_FAILURE() << "sem exceção";
    } catch (const runtime::Exception &e) {
      EXPECT_TRUE(e.Message().endsWith(u"não disponível nesta instalação.")) << e.Message().toStdString();
    }
  }
}

// --- records ------------------------------------------------------------------------------------

class RegistrosDataLake : public DataLake {
 protected:
  // The text the builder stored in the outbox (the last send), re-indented for the golden file.
  QString UltimoCorpo() {
    const QString corpo =
        Le(QStringLiteral("select first 1 CORPO from GER_FILA_DATALAKE order by ID desc")).toString();
    ZynUtils::Json j;
    EXPECT_TRUE(ZynUtils::ParseJSON(corpo, j)) << corpo.toStdString();
    return QString::fromStdString(j.dump(2, ' ', false)) + u'\n';
  }
  // The one record of the last send, in r; fails when the last send is not a list of one.
  ::testing::AssertionResult UnicoRegistro(ZynUtils::Json &r) {
    ZynUtils::Json j;
    const QString corpo = Le(QStringLiteral("select first 1 CORPO from GER_FILA_DATALAKE order by ID desc")).toString();
    if (!ZynUtils::ParseJSON(corpo, j) || !j.is_array() || j.size() != 1)
      return ::testing::AssertionFailure() << corpo.toStdString();
    r = j[0];
    return ::testing::AssertionSuccess();
  }
  // The phone columns made text, as some databases keep them, so that punctuation reaches the
  // builders.
  void FonesEmTexto() {
    ExecutaVarios({"alter table FAT_CLIENTE alter DDD_TELEFONE type varchar(11)",
                   "alter table FAT_CLIENTE alter TELEFONE type varchar(20)",
                   "alter table FAT_CLIENTE alter DDD_CELULAR type varchar(11)",
                   "alter table FAT_CLIENTE alter CELULAR type varchar(20)"});
  }
  // The phones of a record, joined by " ".
  static QString Fones(const ZynUtils::Json &r) {
    QStringList fones;
    if (r.contains("phones"))
      for (const auto &t : r["phones"]) fones << QString::fromStdString(t.get<std::string>());
    return fones.join(u' ');
  }
  QString UltimoDlk() { return Le(QStringLiteral("select first 1 DLKAUTO from GER_FILA_DATALAKE order by ID desc")).toString(); }
};

TEST_F(RegistrosDataLake, Lojas) {
  f->EnviaStoresDataLake(1, 0);
  EXPECT_EQ(testsupport::ConfereGolden(UltimoCorpo(), QStringLiteral("tests/modules/functions/fixtures/datalake/lojas.json")), QString());
  // Every store was marked by the first call: the second sends nothing.
  f->EnviaStoresDataLake(1, 0);
  EXPECT_EQ(Fila(), 1);
}

TEST_F(RegistrosDataLake, Clientes) {
  ExecutaVarios({
      // A company whose CNPJ begins with zeros stays a company; a nine-digit mobile keeps nine.
      "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, CEP_ENTREGA, TIPOVIA_ENTREGA, LOGRADOURO_ENTREGA, "
      "NUMERO_ENTREGA, BAIRRO_ENTREGA, MUNICIPIO_ENTREGA, UF_ENTREGA, ESTADO_CIVIL, FORMACAO_ACADEMICA, "
      "E_MAIL_TRABALHO, E_MAIL_CASA, DDD_CELULAR, CELULAR, ENVIADO_DATALAKE) values (200, 'Transportes Zero', 'J', "
      "1310100, 'AV', 'Paulista', '900', 'Bela Vista', 'São Paulo', 'SP', null, 4, ' sem-arroba ', "
      "'frota@zero.com.br', '11', '987654321', 'N')",
      "insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC, DTA_FUNDACAO) values (200, '00012345000195', '1999-03-04')",
      "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, SEXO, ESTADO_CIVIL, CARGO, IDENTIDADE, CARTEIRA_HABILITACAO, "
      "DDD_TELEFONE, TELEFONE, ENVIADO_DATALAKE) values (201, 'Maria \"Mary\" Souza', 'F', 'F', 0, 'Gerente', "
      "'1234567', '04512345678', 51, 33334444, 'N')",
      "insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (201, '01234567890')",
      // No mark (null): never sent, so it goes and is marked.
      "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (202, 'Nunca', 'F')",
  });
  ExecutaVarios({"update FAT_CLIENTE set ENVIADO_DATALAKE = 'S' where CLIENTE = 100"});
  f->EnviaCustomersDataLake(1, 2, 0);
  EXPECT_EQ(testsupport::ConfereGolden(UltimoCorpo(), QStringLiteral("tests/modules/functions/fixtures/datalake/clientes.json")), QString());
  EXPECT_EQ(Lista(QStringLiteral("select CLIENTE from FAT_CLIENTE where ENVIADO_DATALAKE = 'S' order by 1")),
            QStringLiteral("100 200 201 202"));
}

// The telephone and the mobile as "+55", the area code with two digits at least and the number
// with eight at least, neither cut: a nine-digit mobile keeps its last digit. The columns are made
// text here, as some databases keep them, so that punctuation reaches the builder; a number of
// fewer than eight digits or without an area code is not sent.
TEST_F(RegistrosDataLake, TelefonesComOitoOuNoveDigitosInteiros) {
  FonesEmTexto();
  struct Caso {
    const char *dddFone, *fone, *dddCelular, *celular, *esperado;
  } casos[] = {
      {"11", "33334444", "11", "987654321", "+551133334444 +5511987654321"},
      {nullptr, nullptr, "21", "987654321", "+5521987654321"},
      {"51", "33334444", nullptr, nullptr, "+555133334444"},
      {"51", "3333-4444", "(11)", "98765-4321", "+555133334444 +5511987654321"},
      {"051", "3333 4444", "011", "9 8765 4321", "+555133334444 +5511987654321"},
      {"1", "87654321", "1", "987654321", "+550187654321 +5501987654321"},
      {nullptr, "33334444", "", "987654321", ""},      // without an area code
      {"11", "", "11", "  ", ""},                      // blank numbers
      {"11", "3333-444", "11", "(987) 654", ""},       // seven digits
  };
  int cliente = 600;
  for (const Caso &c : casos) {
    const auto v = [](const char *t) { return t ? runtime::QuotedStr(QString::fromUtf8(t)) : QStringLiteral("null"); };
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, DDD_TELEFONE, TELEFONE, DDD_CELULAR, "
                           "CELULAR, ENVIADO_DATALAKE) values (%1, 'Cliente', 'F', %2, %3, %4, %5, 'N')")
                .arg(++cliente)
                .arg(v(c.dddFone), v(c.fone), v(c.dddCelular), v(c.celular)));
    f->EnviaCustomersDataLake(1, 2, cliente);
    ZynUtils::Json r;
    ASSERT_TRUE(UnicoRegistro(r));
    EXPECT_EQ(Fones(r), QString::fromUtf8(c.esperado)) << cliente;
  }
}

// A store's phones are its customer row's, by the customer's rule: "+55", the area code and every
// digit of the number, the punctuation of text columns left out; a number without an area code
// or of fewer than eight digits is not sent (it was sent as "+55" and the number alone).
TEST_F(RegistrosDataLake, TelefonesDaLojaComoOsDoCliente) {
  FonesEmTexto();
  struct Caso {
    const char *dddFone, *fone, *dddCelular, *celular, *esperado;
  } casos[] = {
      {"51", "32221100", "11", "987654321", "+555132221100 +5511987654321"},
      {"(51)", "3222-1100", "011", "9 8765-4321", "+555132221100 +5511987654321"},
      {nullptr, "32221100", "", "987654321", ""},  // without an area code
      {"51", "3222-110", "11", "98765-432", "+551198765432"},  // seven digits, eight
  };
  for (const Caso &c : casos) {
    const auto v = [](const char *t) { return t ? runtime::QuotedStr(QString::fromUtf8(t)) : QStringLiteral("null"); };
    Executa(QStringLiteral("update FAT_CLIENTE set DDD_TELEFONE = %1, TELEFONE = %2, DDD_CELULAR = %3, CELULAR = %4 "
                           "where CLIENTE = 100")
                .arg(v(c.dddFone), v(c.fone), v(c.dddCelular), v(c.celular)));
    f->EnviaStoresDataLake(1, 2);
    ZynUtils::Json r;
    ASSERT_TRUE(UnicoRegistro(r));
    EXPECT_EQ(Fones(r), QString::fromUtf8(c.esperado)) << c.fone;
  }
}

// The delivery postal code is a text column: typed with its hyphen it keeps its digits in the nine
// positions of "zipcode" (it went as zeros).
TEST_F(RegistrosDataLake, CepDigitadoComHifenGuardaOsDigitos) {
  struct Caso {
    const char *cep, *esperado;
  } casos[] = {
      {"01310-100", "001310100"}, {"01310100", "001310100"}, {"1310100", "001310100"},
      {"90010-000", "090010000"}, {"", "000000000"},
  };
  int cliente = 800;
  for (const Caso &c : casos) {
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, CEP_ENTREGA, ENVIADO_DATALAKE) values (%1, "
                           "'Cliente', 'F', %2, 'N')")
                .arg(++cliente)
                .arg(runtime::QuotedStr(QString::fromLatin1(c.cep))));
    f->EnviaCustomersDataLake(1, 2, cliente);
    ZynUtils::Json r;
    ASSERT_TRUE(UnicoRegistro(r));
    EXPECT_EQ(r["addresses"][0]["zipcode"], std::string(c.esperado)) << c.cep;
  }
}

// The person's kind "F" or "J", in any case of letters, chooses its document; any other kind
// (null, blank, "X") goes by the number the person has: the CNPJ when there is one (even one
// that reads back with fewer digits, its leading zeros lost in the numeric column), else the
// CPF. The birth or foundation date follows the same choice.
TEST_F(RegistrosDataLake, DocumentoPeloTipoDePessoaOuPeloNumero) {
  struct Caso {
    const char *fisjur;
    bool juridica;  // a row of FAT_PESSOA_JURIDICA, else of FAT_PESSOA_FISICA
    const char *numero, *membro, *esperado, *data;
  } casos[] = {
      {"F", false, "12345678909", "cpf", "12345678909", "1980-01-02"},
      {"f", false, "12345678909", "cpf", "12345678909", "1980-01-02"},
      {nullptr, false, "12345678909", "cpf", "12345678909", "1980-01-02"},
      {"X", false, "1234567890", "cpf", "01234567890", "1980-01-02"},
      {"J", true, "11222333000181", "cnpj", "11222333000181", "1999-03-04"},
      {"j", true, "11222333000181", "cnpj", "11222333000181", "1999-03-04"},
      {" ", true, "11222333000181", "cnpj", "11222333000181", "1999-03-04"},
      {nullptr, true, "11222333000181", "cnpj", "11222333000181", "1999-03-04"},
      {"X", true, "11222333000181", "cnpj", "11222333000181", "1999-03-04"},
      {"", true, "00012345000195", "cnpj", "00012345000195", "1999-03-04"},
      {nullptr, true, "00012345000195", "cnpj", "00012345000195", "1999-03-04"},
  };
  int cliente = 700;
  for (const Caso &c : casos) {
    ++cliente;
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, ENVIADO_DATALAKE) values (%1, 'Pessoa', "
                           "%2, 'N')")
                .arg(cliente)
                .arg(c.fisjur ? runtime::QuotedStr(QString::fromLatin1(c.fisjur)) : QStringLiteral("null")));
    Executa(c.juridica ? QStringLiteral("insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC, DTA_FUNDACAO) values (%1, "
                                        "%2, '1999-03-04')")
                             .arg(cliente)
                             .arg(QString::fromLatin1(c.numero))
                       : QStringLiteral("insert into FAT_PESSOA_FISICA (CLIENTE, CPF, DTA_NASCIMENTO) values (%1, %2, "
                                        "'1980-01-02')")
                             .arg(cliente)
                             .arg(QString::fromLatin1(c.numero)));
    f->EnviaCustomersDataLake(1, 2, cliente);
    ZynUtils::Json r;
    ASSERT_TRUE(UnicoRegistro(r));
    const char *outro = std::string_view(c.membro) == "cpf" ? "cnpj" : "cpf";
    EXPECT_EQ(r.value(c.membro, std::string("<ausente>")), c.esperado) << cliente;
    EXPECT_FALSE(r.contains(outro)) << cliente;
    EXPECT_EQ(r["birthDate"], std::string(c.data) + "T00:00:00Z") << cliente;
  }
}

// A customer whose birth or foundation date is missing (no person row, or the row without the
// date) is sent without "birthDate", not as born on 30/12/1899; a date present is sent.
TEST_F(RegistrosDataLake, DataDeNascimentoAusenteNaoEEnviada) {
  struct Caso {
    const char *fisjur, *pessoa, *esperado;  // esperado null: no member
  } casos[] = {
      {"F", nullptr, nullptr},
      {"F", "insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (%1, 12345678909)", nullptr},
      {"F", "insert into FAT_PESSOA_FISICA (CLIENTE, CPF, DTA_NASCIMENTO) values (%1, 12345678909, '1980-01-02')",
       "1980-01-02T00:00:00Z"},
      {"J", "insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (%1, 11222333000181)", nullptr},
      {"J", "insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC, DTA_FUNDACAO) values (%1, 11222333000181, '1999-03-04')",
       "1999-03-04T00:00:00Z"},
  };
  int cliente = 800;
  for (const Caso &c : casos) {
    ++cliente;
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, ENVIADO_DATALAKE) values (%1, 'Pessoa', "
                           "'%2', 'N')")
                .arg(cliente)
                .arg(QString::fromLatin1(c.fisjur)));
    if (c.pessoa) Executa(QString::fromLatin1(c.pessoa).arg(cliente));
    f->EnviaCustomersDataLake(1, 2, cliente);
    ZynUtils::Json r;
    ASSERT_TRUE(UnicoRegistro(r));
    EXPECT_EQ(r.value("birthDate", std::string("<ausente>")), c.esperado ? c.esperado : "<ausente>") << cliente;
  }
}

// A street type longer than 30 characters and a delivery street longer than 70 are sent cut to
// those widths: the store and the customer are still built and marked.
TEST_F(RegistrosDataLake, RuaETipoDeViaLongosSaoCortados) {
  ExecutaVarios({
      "insert into GER_TIPOVIA (TIPOVIA, DES_TIPOVIA) values ('VM', 'Via Municipal de Acesso Secundario Rural')",
      "update GER_REVENDA set TIPOVIA = 'VM', ENDERECO = 'dos Vinhedos' where EMPRESA = 1 and REVENDA = 3",
      "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, TIPOVIA_ENTREGA, LOGRADOURO_ENTREGA, ENVIADO_DATALAKE) values "
      "(203, 'Sitio Bela Vista', 'F', 'VM', "
      "'Estrada Velha do Vale dos Vinhedos entre Garibaldi e Bento Goncalves sentido norte km 12', 'N')",
  });
  const auto rua = [&] {
    ZynUtils::Json j;
    const QString corpo =
        Le(QStringLiteral("select first 1 CORPO from GER_FILA_DATALAKE order by ID desc")).toString();
    if (!ZynUtils::ParseJSON(corpo, j) || !j.is_array() || j.size() != 1) return QStringLiteral("?: ") + corpo;
    return QString::fromStdString(j[0]["addresses"][0]["street"].get<std::string>());
  };
  f->EnviaStoresDataLake(1, 3);
  EXPECT_EQ(rua(), QStringLiteral("Via Municipal de Acesso Secund dos Vinhedos"));
  f->EnviaCustomersDataLake(1, 2, 203);
  EXPECT_EQ(rua(), QStringLiteral("Via Municipal de Acesso Secund "
                                  "Estrada Velha do Vale dos Vinhedos entre Garibaldi e Bento Goncalves s"));
  EXPECT_EQ(Lista(QStringLiteral("select CLIENTE from FAT_CLIENTE where ENVIADO_DATALAKE = 'S' order by 1")),
            QStringLiteral("203"));
}

TEST_F(RegistrosDataLake, ProdutosEEstoques) {
  ExecutaVarios({
      "insert into PEC_CATEGORIA (EMPRESA, CATEGORIA, DES_CATEGORIA) values (1, 'A', 'Filtros')",
      "insert into PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) values (1, 1, 10, 'Motor')",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, UNIDADE_MEDIDA, "
      "POSICAO_FISCAL, COD_EAN_GTIN, MARCA, CATEGORIA, GRUPO, PRECO_PUBLICO_ATUAL, ENVIADO_DATALAKE) values "
      "(1, 1, 'FO-100', 'Filtro de óleo', 'PC', '84212300', '7891234567895', 7, 'A', 10, 45.9, 'N')",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, UNIDADE_MEDIDA, "
      "POSICAO_FISCAL, COD_EAN_GTIN, MARCA, CATEGORIA, GRUPO, PRECO_PUBLICO_ATUAL, ENVIADO_DATALAKE) values "
      "(1, 2, 'JT-7', 'Junta', 'UN', '99', 'SEM GTIN', 8, 'A', 10, 12, 'N')",
      // No mark (null): never sent, so it goes too.
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, UNIDADE_MEDIDA, "
      "POSICAO_FISCAL, MARCA, CATEGORIA, GRUPO) values (1, 3, 'VL-2', 'Vela', 'PC', '85111000', 7, 'A', 10)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, QTD_ALOCADA) values (1, 2, 1, 10, 3)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, QTD_COMPROMETIDA) values (1, 2, 2, 1, 4)",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V01', 'S', 'N')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, STATUS, CANCELAR, DTA_ENTRADA_SAIDA) values (1, 2, 50, '1', 'V01', 1, 'F', 'C', '2026-06-10 14:30:00')",
      "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE) values (1, 2, 50, '1', 'V01', 1, 1, 1, 1)",
      "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE) values (1, 2, 50, '1', 'V01', 1, 2, 2, 1)",
  });
  f->EnviaItemEstoqueDataLake(1, 2, 0);
  EXPECT_EQ(testsupport::ConfereGolden(UltimoCorpo(), QStringLiteral("tests/modules/functions/fixtures/datalake/produtos.json")), QString());
  EXPECT_EQ(Lista(QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where ENVIADO_DATALAKE = 'S' order by 1")),
            QStringLiteral("1 2 3"));

  const TDateTime fim = runtime::EncodeDate(2026, 6, 30);
  f->EnviaProductInventoriesDataLake(1, 2, runtime::EncodeDate(2026, 6, 1), fim);
  EXPECT_EQ(testsupport::ConfereGolden(UltimoCorpo(), QStringLiteral("tests/modules/functions/fixtures/datalake/estoques.json")), QString());
  // Marked with the end of the range, and the send's reference date is that day too.
  EXPECT_EQ(Lista(QStringLiteral("select cast(cast(DTA_ENVIADO_DATALAKE as date) as varchar(10)) from PEC_ITEM_REVENDA order by ITEM_ESTOQUE")),
            QStringLiteral("2026-06-30 2026-06-30"));
  EXPECT_EQ(Le(QStringLiteral("select first 1 cast(cast(DTA_REFERENCIA as date) as varchar(10)) from GER_FILA_DATALAKE order by ID desc")).toString(),
            QStringLiteral("2026-06-30"));
}

// A group code that several makers share is one group row per maker: the product is still one
// record, whether sent in bulk or by itself.
TEST_F(RegistrosDataLake, ProdutoDeGrupoComCodigoRepetidoEntreMarcasEhUmRegistro) {
  ExecutaVarios({
      "insert into PEC_CATEGORIA (EMPRESA, CATEGORIA, DES_CATEGORIA) values (1, 'A', 'Filtros')",
      "insert into PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) values (1, 1, 10, 'Motor')",
      "insert into PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) values (1, 7, 10, 'Motor diesel')",
      "insert into PEC_GRUPO (EMPRESA, MARCA, GRUPO, DES_GRUPO) values (1, 8, 10, 'Motor flex')",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, DES_ITEM_ESTOQUE, UNIDADE_MEDIDA, "
      "POSICAO_FISCAL, COD_EAN_GTIN, MARCA, CATEGORIA, GRUPO, PRECO_PUBLICO_ATUAL, ENVIADO_DATALAKE) values "
      "(1, 1, 'FO-100', 'Filtro de óleo', 'PC', '84212300', '7891234567895', 7, 'A', 10, 45.9, 'N')",
  });
  for (int item : {0, 1}) {
    f->EnviaItemEstoqueDataLake(1, 2, item);
    ZynUtils::Json j;
    const QString corpo =
        Le(QStringLiteral("select first 1 CORPO from GER_FILA_DATALAKE order by ID desc")).toString();
    ASSERT_TRUE(ZynUtils::ParseJSON(corpo, j)) << corpo.toStdString();
    ASSERT_TRUE(j.is_array()) << item;
    EXPECT_EQ(j.size(), 1u) << "item " << item << ": " << corpo.toStdString();
    ExecutaVarios({"update PEC_ITEM_ESTOQUE set ENVIADO_DATALAKE = 'N'"});
  }
}

// Three invoices of dealership 1.2 (parts, vehicle, services) with what their records read.
class NotasDataLake : public RegistrosDataLake {
 protected:
  void SetUp() override {
    RegistrosDataLake::SetUp();
    ExecutaVarios({
        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V01', 'S', 'N')",
        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E01', 'E', 'N')",
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, CODIGO_LIVROFISCAL) "
        "values (1, 2, 1, 5405)",
        "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, CEP_COBRANCA, CEP_ENTREGA, E_MAIL_CASA, E_MAIL_TRABALHO) "
        "values (300, 'Joana', 'F', null, 1310100, 'sem arroba', 'joana@x.com')",
        "insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (300, '1234567890')",
        "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR, CEP_COBRANCA) values (400, 'Distribuidora', 'J', 90010000)",
        "insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (400, '00998877000166')",
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, ITEM_EDICAO, DES_ITEM_ESTOQUE, "
        "DES_ITEM_ESTOQUE_ANP, UNIDADE_MEDIDA, POSICAO_FISCAL, COD_EAN_GTIN) values (1, 1, 'FO-100', 'FO 100', "
        "'Filtro; de óleo', null, 'PC', '84212300', '7891234567895')",
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, ITEM_EDICAO, DES_ITEM_ESTOQUE, "
        "DES_ITEM_ESTOQUE_ANP, UNIDADE_MEDIDA, POSICAO_FISCAL, COD_EAN_GTIN) values (1, 2, 'OL-5', '', 'Óleo', "
        "'Óleo lubrificante ANP', 'LT', '271019', 'SEM GTIN')",
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_ULT_COMPRA, CUS_ULT_COMPRA, DTA_ULT_COMPRA) "
        "values (1, 2, 1, 0, 0, null)",
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_ULT_COMPRA, CUS_ULT_COMPRA, DTA_ULT_COMPRA) "
        "values (1, 2, 2, 12, 18.5, '2026-01-20')",
        // The latest purchase of item 1 (an older one before it).
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, STATUS, CLIENTE, DTA_ENTRADA_SAIDA) values (1, 2, 900, '1', 'E01', 1, 'F', 400, '2026-05-02')",
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, VAL_DESCONTO) values "
        "(1, 2, 900, '1', 'E01', 1, 1, 1, 20, 500, 10)",
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, STATUS, CLIENTE, DTA_ENTRADA_SAIDA) values (1, 2, 800, '1', 'E01', 1, 'F', 400, '2025-05-02')",
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, VAL_DESCONTO) values "
        "(1, 2, 800, '1', 'E01', 1, 1, 1, 5, 100, 0)",
        // 1: parts, an NF-e with its key, sold to a final consumer.
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 1, 'P')",
        "insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, CONSUMIDOR_FINAL) values (1, 2, 1, 'P', 'S')",
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, CONTATO, CLIENTE, STATUS, CANCELAR, ENVIADO_DATALAKE, DTA_PROCESSAMENTO, DTA_ENTRADA_SAIDA, TIPO_NF, "
        "NFE_CHAVE_ACESSO, COD_MODELO_NF_USOFISCAL, VALDESCONTO, VALDESCONTO_MO, TOT_NOTA_FISCAL) values (1, 2, 1, '1', "
        "'V01', 1, 1, 300, 'F', 'C', 'N', '2026-06-12 09:15:30', '2026-06-12', 'E', "
        "'43260611222333000181550010000000011000000010', '55', 5, null, 215)",
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, ORDEM, ITEM_ESTOQUE, CODFISCAL_OPERACAO, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, VAL_DESCONTO, "
        "VAL_UNITARIO_ITEM_4CASAS) values (1, 2, 1, '1', 'V01', 1, 1, 1, 1, 2, 100, 5, 50.12345)",
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, ORDEM, ITEM_ESTOQUE, CODFISCAL_OPERACAO, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, VAL_DESCONTO, "
        "VAL_UNITARIO_ITEM_4CASAS) values (1, 2, 1, '1', 'V01', 1, 2, 2, 1, 3, 120, null, 0)",
        // 2: a vehicle, a paper invoice (orderId from the year and number).
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 2, 'V')",
        "insert into VEI_MODELO (EMPRESA, MODELO, DES_MODELO) values (1, 'GOL', 'Gol 1.0')",
        "insert into VEI_VEICULO (EMPRESA, VEICULO, MODELO, CHASSI, NOVO_USADO, POSICAO_FISCAL, COD_EAN_GTIN, "
        "EMPRESA_NFENTRADA, REVENDA_NFENTRADA, NUMERO_NOTA_NFENTRADA, SERIE_NOTA_NFENTRADA, TIPO_TRANSACAO_NFENTRADA, "
        "CONTADOR_NFENTRADA) values (1, 10, 'GOL', '9BWZZZ377VT004251', 'N', '87032100', null, 1, 2, 900, '1', 'E01', 1)",
        "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, PLACA) values (1, '9BWZZZ377VT004251', 'ABC1D23')",
        "update FAT_MOVIMENTO_CAPA set TOT_NOTA_FISCAL = 60000 where NUMERO_NOTA_FISCAL = 900",
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, CONTATO, CLIENTE, STATUS, CANCELAR, ENVIADO_DATALAKE, DTA_PROCESSAMENTO, DTA_ENTRADA_SAIDA, TIPO_NF, "
        "COD_MODELO_NF_USOFISCAL, TOT_NOTA_FISCAL) values (1, 2, 2, '1', 'V01', 1, 2, 300, 'F', 'C', null, "
        "'2026-06-13 10:00:00', '2026-06-13', 'P', '01', 72000)",
        "insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, ORDEM, VEICULO, CODFISCAL_OPERACAO, VAL_TOTAL, VAL_DESCONTO, ICMS_DESONERADO) values "
        "(1, 2, 2, '1', 'V01', 1, 1, 10, 1, 72000, 1000, 250)",
        // 3: a workshop invoice without part lines: its labour lines.
        "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM, CHASSI, NRO_OS) values (1, 2, 3, 'O', "
        "'9BWZZZ377VT004251', 77)",
        "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS) values (1, 2, 77)",
        "insert into OFI_MAODEOBRA (EMPRESA, MAODEOBRA, DES_RESUMIDA) values (1, 'REV10', 'Revisão; 10 mil')",
        "insert into OFI_SERVICO (EMPRESA, SERVICO, MAODEOBRA) values (1, 5, 'REV10')",
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, CONTATO, CLIENTE, STATUS, CANCELAR, ENVIADO_DATALAKE, DTA_PROCESSAMENTO, DTA_ENTRADA_SAIDA, TIPO_NF) "
        "values (1, 2, 3, '1', 'V01', 1, 3, 400, 'F', 'C', 'S', '2026-06-14 11:00:00', '2026-06-14', 'E')",
        "insert into FAT_MOVIMENTO_SERVICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, ORDEM, SERVICO, CODFISCAL_OPERACAO, DESCRICAO, QUANTIDADE, VAL_NOTA_UNITARIO, VAL_NOTA_TOTAL, "
        "VAL_DESCONTO) values (1, 2, 3, '1', 'V01', 1, 1, 5, 1, 'Revisão dos 10 mil', 1.5, 180, 270, 0)",
    });
  }
  // The invoice's record and DLK-auto list as one text for its golden file.
  QString Nota(int N) {
    f->EnviaSoldItemsDataLake(1, 2, N, QStringLiteral("1"), QStringLiteral("V01"), N, 1);
    const QString dlk = UltimoDlk();
    const qsizetype barra = dlk.indexOf(u'|');
    ZynUtils::Json vendas;
    EXPECT_TRUE(ZynUtils::ParseJSON(dlk.left(barra), vendas)) << dlk.toStdString();
    return UltimoCorpo() + QString::fromStdString(vendas.dump(2, ' ', false)) + u'\n' + dlk.mid(barra) + u'\n';
  }
};

TEST_F(NotasDataLake, PecasVeiculoEServicos) {
  const char *const arquivos[] = {"pecas", "veiculo", "servicos"};
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(testsupport::ConfereGolden(Nota(n), QStringLiteral("tests/modules/functions/fixtures/datalake/nota_%1.txt")
                                                      .arg(QLatin1String(arquivos[n - 1]))),
              QString())
        << arquivos[n - 1];
}

// Company 3 follows the workshop invoice's chassis too, under another plate: the labour line is
// sent once, with the plate of the card of the attendance's company (1).
TEST_F(NotasDataLake, ServicosDeVeiculoSeguidoPorDuasEmpresas) {
  Executa(QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, PLACA) values (3, '9BWZZZ377VT004251', "
                         "'XYZ9Z99')"));
  EXPECT_EQ(testsupport::ConfereGolden(Nota(3), QStringLiteral("tests/modules/functions/fixtures/datalake/nota_servicos.txt")),
            QString());
}

// The vehicle's list takes the plate of the card of the vehicle's own company, whichever card the
// database returns first.
TEST_F(NotasDataLake, VeiculoSeguidoPorDuasEmpresasLevaAPlacaDaSuaEmpresa) {
  ExecutaVarios({"delete from OFI_FICHA_SEGUIMENTO",
                 "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, PLACA) values (3, '9BWZZZ377VT004251', 'XYZ9Z99')",
                 "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, PLACA) values (1, '9BWZZZ377VT004251', 'ABC1D23')"});
  EXPECT_EQ(testsupport::ConfereGolden(Nota(2), QStringLiteral("tests/modules/functions/fixtures/datalake/nota_veiculo.txt")),
            QString());
}

// The supplier of the latest purchase is named by the same rule as the customer: its kind "J" in
// any case of letters, or, with another kind, the number it has.
TEST_F(NotasDataLake, FornecedorPeloTipoDePessoaOuPeloNumero) {
  struct Caso {
    int cliente;
    const char *fisjur, *esperado;
  } casos[] = {
      {400, "J", "00998877000166"}, {400, "j", "00998877000166"}, {400, " ", "00998877000166"},
      {400, nullptr, "00998877000166"}, {400, "X", "00998877000166"}, {300, "F", "01234567890"},
      {300, nullptr, "01234567890"},    {300, "x", "01234567890"},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update FAT_CLIENTE set FISJUR = %1 where CLIENTE = %2")
                .arg(c.fisjur ? runtime::QuotedStr(QString::fromLatin1(c.fisjur)) : QStringLiteral("null"))
                .arg(c.cliente));
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CLIENTE = %1 where NUMERO_NOTA_FISCAL = 900").arg(c.cliente));
    Executa(QStringLiteral("delete from GER_FILA_DATALAKE"));
    f->EnviaSoldItemsDataLake(1, 2, 1, QStringLiteral("1"), QStringLiteral("V01"), 1, 1);
    const QString dlk = UltimoDlk();
    ZynUtils::Json vendas;
    ASSERT_TRUE(ZynUtils::ParseJSON(dlk.left(dlk.indexOf(u'|')), vendas)) << dlk.toStdString();
    EXPECT_EQ(vendas["vendas"][0]["Fornecedor"], c.esperado) << c.cliente << ' ' << (c.fisjur ? c.fisjur : "null");
  }
}

// The latest purchase's quantity and unit value reach the parts list with two decimals, as the
// item's own last-purchase figures and the sale's do: no centavo of the cost is rounded away.
TEST_F(NotasDataLake, UltimaCompraComDuasCasas) {
  struct Caso {
    const char *quantidade, *total, *desconto, *esperado;
  } casos[] = {
      {"3", "45.95", "0", "\"QtEntrada\": 3.00, \"ValUntEnt\": 15.32"},
      {"0.25", "10", "0.20", "\"QtEntrada\": 0.25, \"ValUntEnt\": 39.20"},
      {"20", "500", "10", "\"QtEntrada\": 20.00, \"ValUntEnt\": 24.50"},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = %1, VAL_TOTAL_NOTA_ITEM = %2, VAL_DESCONTO = %3 "
                           "where NUMERO_NOTA_FISCAL = 900")
                .arg(QString::fromLatin1(c.quantidade), QString::fromLatin1(c.total), QString::fromLatin1(c.desconto)));
    f->EnviaSoldItemsDataLake(1, 2, 1, QStringLiteral("1"), QStringLiteral("V01"), 1, 1);
    const QString dlk = UltimoDlk();
    EXPECT_TRUE(dlk.contains(QString::fromUtf8(c.esperado))) << c.quantidade << ' ' << dlk.toStdString();
  }
}

// A date the sale lists have not got goes as an empty text, not as 30/12/1899: the purchase date
// of a part never bought (no purchase line and no last-purchase date) and the entry date of a
// vehicle without its entry invoice.
TEST_F(NotasDataLake, DataAusenteNasListasVaiVazia) {
  ExecutaVarios({"update PEC_ITEM_REVENDA set DTA_ULT_COMPRA = null where ITEM_ESTOQUE = 2",
                 "update VEI_VEICULO set NUMERO_NOTA_NFENTRADA = null where VEICULO = 10"});
  f->EnviaSoldItemsDataLake(1, 2, 1, QStringLiteral("1"), QStringLiteral("V01"), 1, 1);
  QString dlk = UltimoDlk();
  EXPECT_TRUE(dlk.contains(QLatin1String("\"DataCompra\": \"2026-05-02\"}, {"))) << dlk.toStdString();
  EXPECT_TRUE(dlk.endsWith(QLatin1String("\"DataCompra\": \"\"}]}|||P"))) << dlk.toStdString();
  f->EnviaSoldItemsDataLake(1, 2, 2, QStringLiteral("1"), QStringLiteral("V01"), 2, 1);
  dlk = UltimoDlk();
  EXPECT_TRUE(dlk.contains(QLatin1String("\"DataEntrada\": \"\", \"ValorCompra\": 0.00"))) << dlk.toStdString();
}

TEST_F(NotasDataLake, MarcaFordCodigoPeloItemPublicado) {
  apl.SetMarca(QStringLiteral("FORD"));
  f->EnviaSoldItemsDataLake(1, 2, 1, QStringLiteral("1"), QStringLiteral("V01"), 1, 1);
  ZynUtils::Json j;
  ASSERT_TRUE(ZynUtils::ParseJSON(Le(QStringLiteral("select CORPO from GER_FILA_DATALAKE")).toString(), j));
  EXPECT_EQ(j[0]["productCode"], "FO-100");
  EXPECT_EQ(j[1]["productCode"], "OL-5");
}

// The parts list leaves plate and chassis empty: the form carries dlkauto and origem only.
TEST_F(NotasDataLake, FormularioDaNotaDePecas) {
  Registro([](const auto &) { return Resposta{.corpo = "ok"}; });
  f->EnviaSoldItemsDataLake(1, 2, 1, QStringLiteral("1"), QStringLiteral("V01"), 1, 1);
  ASSERT_TRUE(Aguarda([&] { return Fila() == 0; }));
  const auto c = Campos(servidor->pedidos().front());
  EXPECT_EQ(Nomes(c).join(u' '), QStringLiteral("operacao company razao ibge dlkauto origem versao CNPJ referenceDate "
                                                "dateTime bodyJson"));
  EXPECT_EQ(Valor(c, QStringLiteral("origem")), QStringLiteral("P"));
  EXPECT_TRUE(Valor(c, QStringLiteral("dlkauto")).startsWith(u"{\"vendas\": [{\"Item\": \"7891234567895\""));
  EXPECT_EQ(Valor(c, QStringLiteral("company")), QStringLiteral("Auto Sul \"Centro\""));
}

// A description with "|" goes into the sale list as it is: the list stays whole in "dlkauto" and
// plate, chassis and origin are still the last three fields (parts and services).
TEST_F(NotasDataLake, BarraNaDescricaoNaoPartaALista) {
  ExecutaVarios({"update PEC_ITEM_ESTOQUE set DES_ITEM_ESTOQUE = 'Filtro | de óleo' where ITEM_ESTOQUE = 1",
                 "update OFI_MAODEOBRA set DES_RESUMIDA = 'Revisão | 10 mil || geral' where MAODEOBRA = 'REV10'"});
  Registro([](const auto &) { return Resposta{.corpo = "ok"}; });
  struct Caso {
    int nota;
    const char *nomes, *placa, *chassi, *origem, *descricao;
  } casos[] = {
      {1, "operacao company razao ibge dlkauto origem versao CNPJ referenceDate dateTime bodyJson", "", "", "P",
       "Filtro | de óleo"},
      {3, "operacao company razao ibge dlkauto placa chassi origem versao CNPJ referenceDate dateTime bodyJson",
       "ABC1D23", "9BWZZZ377VT004251", "S", "Revisão | 10 mil || geral"},
  };
  for (const Caso &c : casos) {
    const size_t antes = servidor->pedidos().size();
    f->EnviaSoldItemsDataLake(1, 2, c.nota, QStringLiteral("1"), QStringLiteral("V01"), c.nota, 1);
    ASSERT_TRUE(Aguarda([&] { return Fila() == 0 && servidor->pedidos().size() == antes + 1; })) << c.nota;
    const auto campos = Campos(servidor->pedidos().back());
    EXPECT_EQ(Nomes(campos).join(u' '), QString::fromLatin1(c.nomes)) << c.nota;
    EXPECT_EQ(Valor(campos, QStringLiteral("placa")), QString::fromLatin1(c.placa)) << c.nota;
    EXPECT_EQ(Valor(campos, QStringLiteral("chassi")), QString::fromLatin1(c.chassi)) << c.nota;
    EXPECT_EQ(Valor(campos, QStringLiteral("origem")), QString::fromLatin1(c.origem)) << c.nota;
    ZynUtils::Json vendas;
    ASSERT_TRUE(ZynUtils::ParseJSON(Valor(campos, QStringLiteral("dlkauto")), vendas)) << c.nota;
    EXPECT_EQ(vendas["vendas"][0]["Descricao"], c.descricao) << c.nota;
  }
}

// The unit price of a part line is kept to four decimals; a free-description line's is its total
// over its quantity as it divides. Each case is an invoice of its own, one line, read alone and
// within the date range.
TEST_F(NotasDataLake, PrecoUnitarioComQuatroCasasSoNasPecas) {
  struct Caso {
    bool livre;
    const char *total, *quantidade;
    double unitario;
  } casos[] = {
      {false, "100", "3", 33.3333}, {false, "45.90", "3", 15.3}, {false, "10", "6", 1.6667},
      {true, "100", "3", 100.0 / 3}, {true, "45.90", "3", 45.90 / 3}, {true, "10", "6", 10.0 / 6},
  };
  int numero = 20;
  for (const Caso &c : casos) {
    const QString n = QString::number(numero++);
    for (const QString &comando : QStringList{
        QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, %1, 'P')").arg(n),
        QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                       "TIPO_TRANSACAO, CONTADOR, CONTATO, CLIENTE, STATUS, CANCELAR, ENVIADO_DATALAKE, "
                       "DTA_PROCESSAMENTO, DTA_ENTRADA_SAIDA, TIPO_NF) values (1, 2, %1, '1', 'V01', 1, %1, 400, 'F', "
                       "'C', 'N', '2026-07-10 08:00:00', '2026-07-10', 'P')")
            .arg(n),
        c.livre ? QStringLiteral("insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                                 "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, TIPO, CODIGO_ITEM, DESCRICAO, "
                                 "CODFISCAL_OPERACAO, QUANTIDADE, VAL_TOTAL_NOTA_ITEM) values (1, 2, %1, '1', 'V01', 1, "
                                 "1, 'S', 'LAV', 'Lavagem', 1, %2, %3)")
                      .arg(n, QLatin1String(c.quantidade), QLatin1String(c.total))
                : QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                                 "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, CODFISCAL_OPERACAO, "
                                 "QUANTIDADE, VAL_TOTAL_NOTA_ITEM, VAL_UNITARIO_ITEM_4CASAS) values (1, 2, %1, '1', "
                                 "'V01', 1, 1, 1, 1, %2, %3, 0)")
                      .arg(n, QLatin1String(c.quantidade), QLatin1String(c.total)),
         })
      Executa(comando);
  }
  QString intervalo;
  f->Servidor().MontaSoldItemsFullDataLake(1, 2, runtime::EncodeDate(2026, 7, 1), runtime::EncodeDate(2026, 7, 31),
                                           intervalo);
  ZynUtils::Json todas;
  ASSERT_TRUE(ZynUtils::ParseJSON(intervalo, todas)) << intervalo.toStdString();
  ASSERT_EQ(todas.size(), std::size(casos));
  numero = 20;
  for (size_t i = 0; i < std::size(casos); ++i) {
    const Caso &c = casos[i];
    SCOPED_TRACE(std::string(c.livre ? "livre " : "peca ") + c.total + "/" + c.quantidade);
    QString dlk, r;
    f->Servidor().MontaSoldItemsDataLake(1, 2, numero, QStringLiteral("1"), QStringLiteral("V01"), numero, 1, dlk, r);
    ++numero;
    ZynUtils::Json j;
    ASSERT_TRUE(ZynUtils::ParseJSON(r, j)) << r.toStdString();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_DOUBLE_EQ(j[0]["unitPrice"].get<double>(), c.unitario);
    EXPECT_DOUBLE_EQ(todas[i]["unitPrice"].get<double>(), c.unitario);
  }
}

// A sale without its processing moment is dated by its entry, alone and in a range. Read as it
// stood, it reached the lake as made on 30/12/1899 ("datetime" 1899-12-30T00:00:00Z and an
// orderId of 1899 and its number).
TEST_F(NotasDataLake, NotaSemDataDeProcessamentoDatadaPelaEntrada) {
  ExecutaVarios({"update FAT_MOVIMENTO_CAPA set DTA_PROCESSAMENTO = null, ENVIADO_DATALAKE = 'N', "
                 "DTA_ENTRADA_SAIDA = '2026-06-13 08:05:00' where NUMERO_NOTA_FISCAL = 2"});
  f->EnviaSoldItemsDataLake(1, 2, 2, QStringLiteral("1"), QStringLiteral("V01"), 2, 1);
  ZynUtils::Json r;
  ASSERT_TRUE(UnicoRegistro(r));
  EXPECT_EQ(r["datetime"].get<std::string>(), "2026-06-13T08:05:00Z");
  EXPECT_EQ(r["orderId"].get<std::string>(), "202600000000002");

  QString texto;
  f->Servidor().MontaSoldItemsFullDataLake(1, 2, runtime::EncodeDate(2026, 6, 1), runtime::EncodeDate(2026, 6, 30),
                                           texto);
  ZynUtils::Json todas;
  ASSERT_TRUE(ZynUtils::ParseJSON(texto, todas)) << texto.toStdString();
  int achadas = 0;
  for (const auto &e : todas) {
    if (e["documentNumber"].get<std::string>() != "2") continue;
    ++achadas;
    EXPECT_EQ(e["datetime"].get<std::string>(), "2026-06-13T08:05:00Z");
    EXPECT_EQ(e["orderId"].get<std::string>(), "202600000000002");
  }
  EXPECT_EQ(achadas, 1);
}

// The range takes issued, uncancelled sales not marked as sent: a null mark is not selected.
TEST_F(NotasDataLake, IntervaloDeDatas) {
  f->EnviaSoldItemsFullDataLake(1, 2, runtime::EncodeDate(2026, 6, 1), runtime::EncodeDate(2026, 6, 30));
  ZynUtils::Json j;
  ASSERT_TRUE(ZynUtils::ParseJSON(Le(QStringLiteral("select CORPO from GER_FILA_DATALAKE")).toString(), j));
  QStringList notas;
  for (const auto &e : j) notas << QString::fromStdString(e["documentNumber"].get<std::string>());
  EXPECT_EQ(notas.join(u' '), QStringLiteral("1 1"));
  EXPECT_EQ(Le(QStringLiteral("select DLKAUTO from GER_FILA_DATALAKE")).toString(), QString());
}

// The range holds its last day to 23:59:59 and its first from midnight: the entry date carries the
// time of day. Range 01/06/2026 to 30/06/2026; invoice 1 (two part lines) moved to each edge.
TEST_F(NotasDataLake, IntervaloAteOUltimoSegundoDoUltimoDia) {
  struct Caso {
    const char *data;
    const char *notas;
  } casos[] = {
      {"2026-06-30 23:59:59", "1 1"}, {"2026-06-30 00:00:00", "1 1"}, {"2026-06-01 00:00:00", "1 1"},
      {"2026-07-01 00:00:00", ""},    {"2026-05-31 23:59:59", ""},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '%1' where NUMERO_NOTA_FISCAL = 1")
                .arg(QString::fromLatin1(c.data)));
    QString r;
    f->Servidor().MontaSoldItemsFullDataLake(1, 2, runtime::EncodeDate(2026, 6, 1), runtime::EncodeDate(2026, 6, 30), r);
    QStringList notas;
    ZynUtils::Json j;
    if (!r.isEmpty()) {
      ASSERT_TRUE(ZynUtils::ParseJSON(r, j)) << r.toStdString();
      for (const auto &e : j) notas << QString::fromStdString(e["documentNumber"].get<std::string>());
    }
    EXPECT_EQ(notas.join(u' '), QString::fromLatin1(c.notas)) << c.data;
  }
}

// The range reads every invoice's lines at once; its records are those of the invoices one by one:
// parts, vehicle, workshop, free lines, a header whose customer is missing, and an origin without
// lines of its own ("E").
TEST_F(NotasDataLake, IntervaloIgualAsNotasUmaAUma) {
  ExecutaVarios({
      "update FAT_MOVIMENTO_CAPA set ENVIADO_DATALAKE = 'N' where NUMERO_NOTA_FISCAL in (2, 3)",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 4, 'P')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, CONTATO, CLIENTE, STATUS, CANCELAR, ENVIADO_DATALAKE, DTA_PROCESSAMENTO, DTA_ENTRADA_SAIDA, TIPO_NF) "
      "values (1, 2, 4, '1', 'V01', 1, 4, 400, 'F', 'C', 'N', '2026-06-15 08:00:00', '2026-06-15', 'E')",
      "insert into FAT_MOVIMENTO_DESC_LIVRE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, TIPO, CODIGO_ITEM, DESCRICAO, CODFISCAL_OPERACAO, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, "
      "PREF_COD_MUNICIPAL) values (1, 2, 4, '1', 'V01', 1, 1, 'S', '', 'Lavagem', 1, 2, 90, '1401')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, CONTATO, CLIENTE, STATUS, CANCELAR, ENVIADO_DATALAKE, DTA_PROCESSAMENTO, DTA_ENTRADA_SAIDA) "
      "values (1, 2, 5, '2', 'V01', 1, 99, 999, 'F', 'C', 'N', '2026-06-16 08:00:00', '2026-06-16')",
      "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, ITEM_ESTOQUE, CODFISCAL_OPERACAO, QUANTIDADE, VAL_TOTAL_NOTA_ITEM) values "
      "(1, 2, 5, '2', 'V01', 1, 1, 2, 1, 1, 30)",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 6, 'E')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, CONTATO, CLIENTE, STATUS, CANCELAR, ENVIADO_DATALAKE, DTA_PROCESSAMENTO, DTA_ENTRADA_SAIDA) "
      "values (1, 2, 6, '1', 'V01', 1, 6, 300, 'F', 'C', 'N', '2026-06-17 08:00:00', '2026-06-17')",
  });
  struct Nota {
    int numero;
    const char *serie;
  };
  QStringList umaAUma;
  for (const Nota n : {Nota{1, "1"}, Nota{2, "1"}, Nota{3, "1"}, Nota{4, "1"}, Nota{5, "2"}, Nota{6, "1"}}) {
    QString dlk, r;
    f->Servidor().MontaSoldItemsDataLake(1, 2, n.numero, QString::fromLatin1(n.serie), QStringLiteral("V01"), n.numero,
                                         1, dlk, r);
    if (!r.isEmpty()) umaAUma << r.mid(1, r.size() - 2);
  }
  ASSERT_EQ(umaAUma.size(), 5);  // the "E" invoice sends nothing
  QString intervalo;
  f->Servidor().MontaSoldItemsFullDataLake(1, 2, runtime::EncodeDate(2026, 6, 1), runtime::EncodeDate(2026, 6, 30),
                                           intervalo);
  EXPECT_EQ(intervalo, u'[' + umaAUma.join(u',') + u']');
}

}  // namespace

#include "core/lgpd/GerLogLgpd.h"
#include "common/http/RequisicaoHTTP.h"
#include "tests/support/ServidorHTTPSLocal.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

using namespace uGerLogLgpdClasses;
using ZynUtils::Json;

namespace {

QStringList LinhasDe(const QString &arquivo) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The web API: unavailable (503) while `fora` holds, then accepting every document.
ServidorHTTPLocal::Tratador ApiForaDoArEnquanto(const std::atomic<bool> &fora) {
  return [&fora](const ServidorHTTPLocal::Pedido &) {
    ServidorHTTPLocal::Resposta r;
    if (fora) {
      r.status = 503;
      r.motivo = "Service Unavailable";
    } else {
      r.corpo = "true";
    }
    return r;
  };
}

// A plain POST: the queue does not care how the general module authenticates its calls.
void Posta(const QString &Url, const QString &Documento) {
  ZynUtils::RequisicaoHTTP(Url, QStringLiteral("POST"), Documento, QStringLiteral("application/json"));
}

// One entry for the customer, with the personal data a log line must never repeat.
TGerLogLgpdContainer Documento(int Cliente, const QString &Processo) {
  TColecaoLogLgpd colecao;
  colecao.CriaLogLgpd(1);
  colecao.AdicionaLogLgpd(1, 1, 1, 9, Cliente, Processo, "Cadastro", "Birô", "1",
                          TColecaoLogLgpd::MontaDadosEnviadosLgpd("Maria Sigilosa", "Rua Oculta, 7", "Itu", "Centro",
                                                                  "SP", "13300-000", "(11) 5555-0101"));
  TGerLogLgpdContainer c;
  c.AdicionaLog(std::move(colecao.Documento(1)->Filtro));
  return c;
}

// The web API has no patience for a sender that never answers: a send that cannot go through.
void ForaDoAr(const QString &, const QString &) { throw runtime::Exception("sem rede"); }

int ClienteDe(const QString &Documento) {
  return Json::parse(Documento.toStdString())["Filtro"][0]["Capa"]["Cliente"].get<int>();
}

// The documents waiting beside the queue in their own files.
QStringList AParte(const QString &Fila) {
  const QFileInfo f(Fila);
  return f.absoluteDir().entryList({f.fileName() + ".*.espera"}, QDir::Files, QDir::Name);
}

// The child's exit code; -1 when it is still running after Segundos (it is killed then).
int EsperaFilho(pid_t Filho, int Segundos = 10) {
  int estado = 0;
  for (int i = 0; i < Segundos * 20; ++i) {
    const pid_t fim = waitpid(Filho, &estado, WNOHANG);
    if (fim == Filho) return WIFEXITED(estado) ? WEXITSTATUS(estado) : -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(Filho, SIGKILL);
  waitpid(Filho, &estado, 0);
  return -1;
}

}  // namespace

TEST(LogLgpd, DocumentoComEntradasEmOrdemEBlocosVazios) {
  TGerLogLgpdContainer vazio;
  EXPECT_EQ(vazio.ToJsonTexto(), R"({"Filtro":[]})");

  TColecaoLogLgpd colecao;
  colecao.AdicionaLogLgpd(1, 1, 1, 1, 1, "P", "T", "I", "C", "");
  EXPECT_FALSE(colecao.TemDicionario());  // nothing is collected before CriaLogLgpd

  colecao.CriaLogLgpd(7);
  const QString dados = TColecaoLogLgpd::MontaDadosEnviadosLgpd("José", "Rua A, 1", "Itu", "Centro", "SP",
                                                                "13300-000", "(11) 5555-0000");
  EXPECT_EQ(dados, R"({"Nome":"José","Endereco":"Rua A, 1","Cidade":"Itu","Bairro":"Centro","UF":"SP",)"
                   R"("Cep":"13300-000","Telefone":"(11) 5555-0000"})");
  colecao.AdicionaLogLgpd(7, 2, 3, 45, 1001, "Consulta de crédito", "Cadastro", "Birô", "00.000.000/0001-91", dados);
  colecao.AdicionaLogLgpd(7, 2, 3, 45, 1002, "Financiamento", "Renda", "Banco", "11.111.111/0001-11", "não é JSON");

  Json doc = colecao.Documento(7)->ToJson();
  ASSERT_EQ(doc["Filtro"].size(), 2u);
  const std::string data = doc["Filtro"][0]["Capa"]["DataEnvio"];
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(QString::fromStdString(data)).hasMatch());
  doc["Filtro"][0]["Capa"]["DataEnvio"] = "D";
  doc["Filtro"][1]["Capa"]["DataEnvio"] = "D";
  EXPECT_EQ(doc, Json::parse(R"({"Filtro":[
    {"Capa":{"Sequencia":0,"Empresa":2,"Revenda":3,"Usuario":45,"DataEnvio":"D","Cliente":1001,"Processo":"Consulta de crédito"},
     "Item":{"DadosEnviados":[{"Nome":"José","Endereco":"Rua A, 1","Cidade":"Itu","Bairro":"Centro","UF":"SP",
                               "Cep":"13300-000","Telefone":"(11) 5555-0000"}],
             "Instituicao":"Birô","Cnpj":"00.000.000/0001-91","TipoDeInformacao":"Cadastro"}},
    {"Capa":{"Sequencia":0,"Empresa":2,"Revenda":3,"Usuario":45,"DataEnvio":"D","Cliente":1002,"Processo":"Financiamento"},
     "Item":{"DadosEnviados":[],"Instituicao":"Banco","Cnpj":"11.111.111/0001-11","TipoDeInformacao":"Renda"}}]})"));

  // Entries handed over whole or in a list keep their parts and their order.
  TGerLogLgpdContainer c;
  std::vector<std::unique_ptr<TGerLogLgpd>> lista;
  for (int cliente : {1, 2}) {
    lista.push_back(std::make_unique<TGerLogLgpd>());
    lista.back()->Capa->Cliente = cliente;
  }
  c.AdicionaLog(std::move(lista));
  c.AdicionaLog(std::make_unique<TGerLogLgpdCapaModel>(), std::make_unique<TGerLogInformacaoModel>());
  ASSERT_EQ(c.Filtro.size(), 3u);
  EXPECT_EQ(c.Filtro[1]->Capa->Cliente, 2);
}

TEST(LogLgpd, RegistroNaoEnviadoFicaNaFilaESegueNoProximoEnvio) {
  std::atomic<bool> fora{true};
  ServidorHTTPSLocal api(ApiForaDoArEnquanto(fora));
  QTemporaryDir dir;
  const QString fila = dir.filePath("fila/LogLgpdPendente.txt");
  const QString base = QString::fromStdString(api.url());

  TColecaoLogLgpd colecao;
  colecao.CriaLogLgpd(1);
  colecao.AdicionaLogLgpd(1, 1, 1, 9, 500, "Primeiro", "Cadastro", "Birô", "1", "");
  const QString primeiro = colecao.Documento(1)->ToJsonTexto();
  EXPECT_FALSE(colecao.EnviaLogLgpd(1, base, Posta, fila));
  EXPECT_FALSE(colecao.TemDicionario());  // released whatever the outcome
  EXPECT_EQ(LinhasDe(fila), QStringList{primeiro});
  EXPECT_FALSE(QFile::permissions(fila) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));

  // Still down: the new record joins the queue behind the first.
  colecao.CriaLogLgpd(2);
  colecao.AdicionaLogLgpd(2, 1, 1, 9, 501, "Segundo", "Cadastro", "Birô", "1", "");
  const QString segundo = colecao.Documento(2)->ToJsonTexto();
  EXPECT_FALSE(colecao.EnviaLogLgpd(2, base, Posta, fila));
  EXPECT_EQ(LinhasDe(fila), (QStringList{primeiro, segundo}));

  fora = false;
  colecao.CriaLogLgpd(3);
  colecao.AdicionaLogLgpd(3, 1, 1, 9, 502, "Terceiro", "Cadastro", "Birô", "1", "");
  const QString terceiro = colecao.Documento(3)->ToJsonTexto();
  EXPECT_TRUE(colecao.EnviaLogLgpd(3, base, Posta, fila));
  EXPECT_FALSE(QFile::exists(fila));

  const auto pedidos = api.pedidos();
  // Refused: the first; then the first again (the second waits behind it). Accepted: both queued
  // ones in their order, then the new one.
  ASSERT_EQ(pedidos.size(), 5u);
  for (const auto &p : pedidos) {
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.caminho, "/GerLogLgpd/Gravar");
    EXPECT_EQ(p.cabecalho("content-type").rfind("application/json", 0), 0u);
  }
  EXPECT_EQ(QString::fromStdString(pedidos[1].corpo), primeiro);
  EXPECT_EQ(QString::fromStdString(pedidos[2].corpo), primeiro);
  EXPECT_EQ(QString::fromStdString(pedidos[3].corpo), segundo);
  EXPECT_EQ(QString::fromStdString(pedidos[4].corpo), terceiro);
}

// A queue that can be neither read nor rewritten (its name taken by a folder here) keeps what it
// held, and the document goes to a file of its own beside it instead of nowhere: the next send, on
// a queue that can be written, sends it first.
TEST(LogLgpd, FilaQueNaoSeRegravaNaoPerdeODocumento) {
  std::atomic<bool> fora{true};
  ServidorHTTPSLocal api(ApiForaDoArEnquanto(fora));
  QTemporaryDir dir;
  const QString fila = dir.filePath("LogLgpdPendente.txt");
  ASSERT_TRUE(QDir().mkpath(fila));
  const QString base = QString::fromStdString(api.url());
  QStringList linhas;
  const auto registra = [&linhas](const QString &l) { linhas << l; };
  const TGerLogLgpdContainer esperou = Documento(700, "Primeiro");
  EXPECT_FALSE(EnviaLogLgpd(esperou, base, Posta, fila, registra));
  ASSERT_EQ(AParte(fila).size(), 1) << linhas.join(u'\n').toStdString();
  EXPECT_EQ(LinhasDe(dir.filePath(AParte(fila)[0])), QStringList{esperou.ToJsonTexto()});
  ASSERT_EQ(linhas.size(), 1);
  EXPECT_TRUE(linhas[0].contains(QStringLiteral(": o documento espera o próximo envio (cliente 700")))
      << linhas[0].toStdString();
  EXPECT_FALSE(linhas[0].contains(QStringLiteral("Sigilosa")));

  ASSERT_TRUE(QDir(fila).removeRecursively());
  fora = false;
  const TGerLogLgpdContainer depois = Documento(701, "Segundo");
  EXPECT_TRUE(EnviaLogLgpd(depois, base, Posta, fila, registra));
  EXPECT_TRUE(AParte(fila).isEmpty());
  EXPECT_FALSE(QFile::exists(fila));
  const auto pedidos = api.pedidos();
  ASSERT_EQ(pedidos.size(), 2u);  // nothing went out while the queue could not be read
  EXPECT_EQ(QString::fromStdString(pedidos[pedidos.size() - 2].corpo), esperou.ToJsonTexto());
  EXPECT_EQ(QString::fromStdString(pedidos.back().corpo), depois.ToJsonTexto());
}

// A queue that is there but cannot be read whole is no empty queue: rewritten from what was read,
// it would lose the documents it holds. With the API up, nothing is sent, the queue stays byte for
// byte and the new document waits beside it, told with the reason. Its last line cut short and
// bytes that are no UTF-8 text are what a reader sees of a damaged file; a folder cannot be opened.
TEST(LogLgpd, FilaIlegivelFicaComoEstavaEODocumentoEspera) {
  const QByteArray doisDocs = (Documento(800, "Fila").ToJsonTexto() + u'\n' +
                               Documento(801, "Fila").ToJsonTexto() + u'\n').toUtf8();
  struct Caso {
    const char *nome;
    QByteArray conteudo;  // empty: a folder in the queue's place
    const char *motivo;
  } casos[] = {{"cortada", doisDocs + R"({"Filtro":[{"Capa":{"Cliente":80)", "última linha incompleta"},
               {"não UTF-8", QByteArray(doisDocs).replace("Fila", "Fil\xe1"), "não é UTF-8"},
               {"pasta", {}, "não lida ("}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    QTemporaryDir dir;
    const QString fila = dir.filePath("LogLgpdPendente.txt");
    if (c.conteudo.isEmpty()) {
      ASSERT_TRUE(QDir().mkpath(fila));
    } else {
      QFile f(fila);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.conteudo);
    }
    QStringList linhas;
    QList<int> enviados;
    const TGerLogLgpdContainer novo = Documento(802, "Novo");
    EXPECT_FALSE(EnviaLogLgpd(novo, "https://127.0.0.1:1",
                              [&](const QString &, const QString &d) { enviados << ClienteDe(d); }, fila,
                              [&linhas](const QString &l) { linhas << l; }));
    EXPECT_TRUE(enviados.isEmpty());
    if (c.conteudo.isEmpty()) {
      EXPECT_TRUE(QFileInfo(fila).isDir());
    } else {
      QFile f(fila);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), c.conteudo);
    }
    ASSERT_EQ(AParte(fila).size(), 1);
    EXPECT_EQ(LinhasDe(dir.filePath(AParte(fila)[0])), QStringList{novo.ToJsonTexto()});
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Fila do log LGPD %1 não lida (").arg(fila)))
        << linhas[0].toStdString();
    EXPECT_TRUE(linhas[0].contains(QString::fromUtf8(c.motivo))) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[0].endsWith(QStringLiteral("o documento espera o próximo envio (cliente 802, Novo, %1).")
                                       .arg(novo.Filtro[0]->Capa->DataEnvio)))
        << linhas[0].toStdString();
  }
}

// A waiting document's file cut short stays where it is, told, and is not removed with the others;
// the queue's own documents and the new one go.
TEST(LogLgpd, ArquivoAParteIlegivelFicaParaDepois) {
  QTemporaryDir dir;
  const QString fila = dir.filePath("LogLgpdPendente.txt");
  EXPECT_FALSE(EnviaLogLgpd(Documento(900, "Fila"), "https://127.0.0.1:1", ForaDoAr, fila, [](const QString &) {}));
  const QString cortado = fila + ".20261218000000000-1-0-00000000.espera";
  const QByteArray conteudo = Documento(901, "Cortado").ToJsonTexto().left(40).toUtf8();
  {
    QFile f(cortado);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
  }
  QStringList linhas;
  QList<int> enviados;
  EXPECT_TRUE(EnviaLogLgpd(Documento(902, "Novo"), "https://127.0.0.1:1",
                           [&](const QString &, const QString &d) { enviados << ClienteDe(d); }, fila,
                           [&linhas](const QString &l) { linhas << l; }));
  EXPECT_EQ(enviados, (QList<int>{900, 902}));
  EXPECT_FALSE(QFile::exists(fila));
  QFile f(cortado);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), conteudo);
  ASSERT_EQ(linhas.size(), 1);
  EXPECT_EQ(linhas[0], QStringLiteral("Documento à parte da fila do log LGPD %1 não lido (última linha incompleta): "
                                      "fica para o próximo envio.")
                           .arg(cortado));
}

TEST(LogLgpd, DocumentoVazioOuChaveAusenteNaoEnviaNada) {
  ServidorHTTPSLocal api([](const ServidorHTTPLocal::Pedido &) { return ServidorHTTPLocal::Resposta{}; });
  QTemporaryDir dir;
  TColecaoLogLgpd colecao;
  EXPECT_FALSE(colecao.EnviaLogLgpd(1, QString::fromStdString(api.url()), Posta, dir.filePath("f")));
  colecao.CriaLogLgpd(1);
  colecao.CriaLogLgpd(2);
  EXPECT_FALSE(colecao.EnviaLogLgpd(1, QString::fromStdString(api.url()), Posta, dir.filePath("f")));
  EXPECT_EQ(colecao.Documento(1), nullptr);
  EXPECT_NE(colecao.Documento(2), nullptr);  // other keys stay
  EXPECT_TRUE(api.pedidos().empty());
}

// A document the API refuses for good leaves the queue with a line that names it without its
// personal data, the API's reply left out, and the next one goes; a refusal that speaks of the sender, the route, the load
// or the server keeps it waiting with the ones behind it. A token the API refuses is the sender's
// trouble as well.
TEST(LogLgpd, RecusaDefinitivaSaiDaFilaEPassageiraAguarda) {
  struct Caso {
    int status;
    bool noToken;  // refused by the token request instead of the route
    bool definitiva;
  } casos[] = {{400, false, true}, {422, false, true},  {409, false, true},  {401, false, false},
               {403, false, false}, {404, false, false}, {408, false, false}, {429, false, false},
               {500, false, false}, {503, false, false}, {400, true, false}, {401, true, false}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(::testing::Message() << c.status << (c.noToken ? " no token" : " na rota"));
    std::atomic<bool> foraDoAr{true};
    ServidorHTTPSLocal api([&](const ServidorHTTPLocal::Pedido &p) {
      ServidorHTTPLocal::Resposta r;
      if (p.caminho == "/token") {
        r.corpo = R"({"access_token":"t","token_type":"Bearer","expires_in":60})";
        if (c.noToken && p.corpo.find("usuario-recusado") != std::string::npos) {
          r.status = c.status;
          r.motivo = "Recusado";
          r.corpo = R"({"error":"invalid_grant"})";
        }
      } else if (foraDoAr) {
        r.status = 503;
        r.motivo = "Service Unavailable";
      } else if (p.corpo.find("Recusavel") != std::string::npos) {
        r.status = c.status;
        r.motivo = "Recusado";
        // A reply that echoes the document's personal values back.
        r.corpo = "\"Processo inválido para Maria, Rua Oculta\"";
      }
      return r;
    });
    const QString base = QString::fromStdString(api.url());
    QString usuario = QStringLiteral("usuario-aceito");
    const TPostaDocumento autenticado = [&](const QString &Url, const QString &Doc) {
      ZynUtils::RequisicaoAPIAutenticada(base, QString(Url).remove(base + u'/'), "POST", Doc, usuario, "x", 7);
    };
    QTemporaryDir dir;
    const QString fila = dir.filePath("LogLgpdPendente.txt");
    QStringList linhas;
    const TRegistraFalhaLgpd registra = [&linhas](const QString &l) { linhas << l; };

    // The API is down when the first document is made: it waits, the second behind it.
    const TGerLogLgpdContainer recusavel = Documento(500, "Recusavel"), segundo = Documento(501, "Seguinte");
    EXPECT_FALSE(EnviaLogLgpd(recusavel, base, autenticado, fila, registra));
    EXPECT_FALSE(EnviaLogLgpd(segundo, base, autenticado, fila, registra));
    EXPECT_EQ(LinhasDe(fila), (QStringList{recusavel.ToJsonTexto(), segundo.ToJsonTexto()}));

    // Back up, and refusing the first (or its sender's token).
    foraDoAr = false;
    if (c.noToken) usuario = QStringLiteral("usuario-recusado");
    const TGerLogLgpdContainer terceiro = Documento(502, "Terceiro");
    EXPECT_EQ(EnviaLogLgpd(terceiro, base, autenticado, fila, registra), c.definitiva);
    if (c.definitiva) {
      EXPECT_FALSE(QFile::exists(fila));
      ASSERT_EQ(linhas.size(), 1);
      EXPECT_TRUE(linhas[0].contains(QStringLiteral("cliente 500, Recusavel"))) << linhas[0].toStdString();
      EXPECT_TRUE(linhas[0].contains(QStringLiteral("HTTP %1").arg(c.status))) << linhas[0].toStdString();
      // Only the status: the reply's text could give back any of the document's values, escaped
      // or reformatted past any removal of them.
      EXPECT_FALSE(linhas[0].contains(QStringLiteral("Processo inválido"))) << linhas[0].toStdString();
      for (const char *pessoal : {"Maria", "Oculta", "5555"}) EXPECT_FALSE(linhas[0].contains(pessoal)) << pessoal;
      // Nothing waits any longer: the next document goes straight out.
      EXPECT_TRUE(EnviaLogLgpd(Documento(503, "Quarto"), base, autenticado, fila, registra));
    } else {
      EXPECT_TRUE(linhas.isEmpty());
      EXPECT_EQ(LinhasDe(fila),
                (QStringList{recusavel.ToJsonTexto(), segundo.ToJsonTexto(), terceiro.ToJsonTexto()}));
    }
  }
}

// Past its bound the queue drops its oldest documents, one log line each; the bound is the
// installation's LIMITE_FILA_LGPD when the caller gives none, its default when that is no number.
TEST(LogLgpd, FilaLimitadaDescartaOsMaisAntigos) {
  struct Caso {
    int limite;
    const char *instalacao;  // nullptr: unset
    int guardados;
  } casos[] = {{3, nullptr, 3}, {0, "2", 2}, {0, " 4 ", 4}, {0, "muitos", 6}, {0, "-1", 6}, {0, nullptr, 6}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(::testing::Message() << c.limite << " / " << (c.instalacao ? c.instalacao : "-"));
    if (c.instalacao)
      qputenv("QELVADI_LIMITE_FILA_LGPD", c.instalacao);
    else
      qunsetenv("QELVADI_LIMITE_FILA_LGPD");
    QTemporaryDir dir;
    const QString fila = dir.filePath("LogLgpdPendente.txt");
    QStringList linhas, docs;
    for (int i = 0; i < 6; ++i) {
      const TGerLogLgpdContainer d = Documento(600 + i, "Limite");
      docs << d.ToJsonTexto();
      EXPECT_FALSE(EnviaLogLgpd(d, "https://127.0.0.1:1", ForaDoAr, fila, [&linhas](const QString &l) { linhas << l; },
                                c.limite));
    }
    EXPECT_EQ(LinhasDe(fila), docs.mid(6 - c.guardados));
    ASSERT_EQ(linhas.size(), 6 - c.guardados);
    for (int i = 0; i < linhas.size(); ++i) {
      EXPECT_TRUE(linhas[i].contains(QStringLiteral("cliente %1,").arg(600 + i))) << linhas[i].toStdString();
      EXPECT_FALSE(linhas[i].contains("Maria"));
    }
  }
  qunsetenv("QELVADI_LIMITE_FILA_LGPD");
}

// Two programs of one installation queueing at once: each rewrite keeps the other's documents.
TEST(LogLgpd, DoisProgramasNaMesmaFilaNaoPerdemDocumentos) {
  QTemporaryDir dir;
  const QString fila = dir.filePath("LogLgpdPendente.txt");
  constexpr int kPorPrograma = 25;
  // A slow failure keeps each program between reading and rewriting the queue for a while.
  const TPostaDocumento lento = [](const QString &, const QString &) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    throw runtime::Exception("sem rede");
  };
  const auto enfileira = [&](int primeiro) {
    for (int i = 0; i < kPorPrograma; ++i)
      EnviaLogLgpd(Documento(primeiro + i, "Concorrente"), "https://127.0.0.1:1", lento, fila,
                   [](const QString &) {});
  };
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    enfileira(1000);
    _exit(0);
  }
  enfileira(2000);
  int estado = 0;
  ASSERT_EQ(waitpid(filho, &estado, 0), filho);
  ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);

  QSet<int> clientes;
  for (const QString &linha : LinhasDe(fila)) {
    Json doc = Json::parse(linha.toStdString());
    clientes.insert(doc["Filtro"][0]["Capa"]["Cliente"].get<int>());
  }
  QSet<int> esperados;
  for (int i = 0; i < kPorPrograma; ++i) esperados << 1000 + i << 2000 + i;
  EXPECT_EQ(clientes, esperados);
  EXPECT_EQ(LinhasDe(fila).size(), 2 * kPorPrograma);
  EXPECT_FALSE(QFile::permissions(fila) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

// The queue's lock left by a program that died on another machine of the installation: no check
// of its process clears it here. A recent one is waited for a bounded time: the sender sends
// nothing, leaves the queue alone and its document waits beside it; once the lock is old it is
// taken over, and the document that waited is queued before the new one. The send runs in a
// child, so a sender that hangs fails the test.
TEST(LogLgpd, TravaDeOutraMaquinaNaoPrendeOEnvio) {
  QTemporaryDir dir;
  const QString fila = dir.filePath("LogLgpdPendente.txt");
  const QString trava = fila + ".lock";
  struct Caso {
    const char *nome;
    int minutosDeIdade;
    QList<int> naFila, aParte;  // customers of the documents in the queue and beside it afterwards
    bool registra;              // a line tells that the document waits
  } casos[] = {{"trava recente", 0, {}, {3000}, true}, {"trava velha", 31, {3000, 3001}, {}, false}};
  int cliente = 3000;
  for (const Caso &c : casos) {
    {
      QFile f(trava);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write("1\nqelvadi\noutra-maquina-da-revenda\n");
    }
    if (c.minutosDeIdade > 0) {
      QFile f(trava);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * c.minutosDeIdade),
                                QFileDevice::FileModificationTime));
    }
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
      QStringList registradas;
      const bool enviado = EnviaLogLgpd(Documento(cliente, "Trava"), "https://127.0.0.1:1", ForaDoAr, fila,
                                        [&](const QString &l) { registradas << l; }, 0,
                                        std::chrono::milliseconds(300));
      const bool disse = registradas.size() == 1 && registradas[0].contains("em uso por outro programa") &&
                         registradas[0].contains(QStringLiteral("cliente %1,").arg(cliente)) &&
                         !registradas[0].contains("Maria");
      _exit(enviado ? 3 : (c.registra ? (disse ? 0 : 5) : (registradas.isEmpty() ? 0 : 4)));
    }
    EXPECT_EQ(EsperaFilho(filho), 0) << c.nome;
    QList<int> naFila, aParte;
    for (const QString &l : LinhasDe(fila)) naFila << ClienteDe(l);
    for (const QString &a : AParte(fila))
      for (const QString &l : LinhasDe(dir.filePath(a))) aParte << ClienteDe(l);
    EXPECT_EQ(naFila, c.naFila) << c.nome;
    EXPECT_EQ(aParte, c.aParte) << c.nome;
    for (const QString &a : AParte(fila))
      EXPECT_FALSE(QFile::permissions(dir.filePath(a)) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ++cliente;
  }
}

// A program holds the queue's lock past another's wait: the other sends nothing, leaves the queue
// byte for byte as it was, and its document is sent by the next send, after the queue's own and
// before the new one; nothing is left beside the queue then.
TEST(LogLgpd, TravaVivaDeixaAFilaIntactaEODocumentoParaDepois) {
  QTemporaryDir dir;
  const QString fila = dir.filePath("LogLgpdPendente.txt");
  for (int c : {4000, 4001}) EXPECT_FALSE(EnviaLogLgpd(Documento(c, "Fila"), "https://127.0.0.1:1", ForaDoAr, fila, {}));
  QFile f(fila);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray antes = f.readAll();
  f.close();
  const QDateTime quando = QFileInfo(fila).lastModified();

  QLockFile trava(fila + ".lock");
  ASSERT_TRUE(trava.tryLock(std::chrono::milliseconds(0)));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a rewrite would show in the time
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    bool postou = false;
    const bool enviado = EnviaLogLgpd(
        Documento(4002, "Espera"), "https://127.0.0.1:1", [&](const QString &, const QString &) { postou = true; }, fila,
        [](const QString &) {}, 0, std::chrono::milliseconds(200));
    _exit(enviado ? 3 : postou ? 4 : 0);
  }
  EXPECT_EQ(EsperaFilho(filho), 0);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), antes);
  f.close();
  EXPECT_EQ(QFileInfo(fila).lastModified(), quando);
  EXPECT_EQ(AParte(fila).size(), 1);

  trava.unlock();
  QList<int> enviados;
  EXPECT_TRUE(EnviaLogLgpd(Documento(4003, "Depois"), "https://127.0.0.1:1",
                           [&](const QString &, const QString &d) { enviados << ClienteDe(d); }, fila, {}));
  EXPECT_EQ(enviados, (QList<int>{4000, 4001, 4002, 4003}));
  EXPECT_FALSE(QFile::exists(fila));
  EXPECT_TRUE(AParte(fila).isEmpty());
}

// Two programs sending at once with a lock wait far shorter than the other's hold: many sends
// find the lock taken. Each program's API takes two tries in three and lets the third wait;
// a last send takes all that is left. Every document
// reaches the API once: none lost, none twice.
TEST(LogLgpd, DoisProgramasComEsperaCurtaNaoPerdemNemRepetem) {
  QTemporaryDir dir;
  const QString fila = dir.filePath("LogLgpdPendente.txt");
  constexpr int kPorPrograma = 40;
  const auto programa = [&](int primeiro) {
    QFile aceitos(dir.filePath(QStringLiteral("aceitos-%1").arg(primeiro)));
    if (!aceitos.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
    int tentativas = 0;
    const TPostaDocumento api = [&](const QString &, const QString &d) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (++tentativas % 3 == 0) throw runtime::Exception("sem rede");
      aceitos.write(QByteArray::number(ClienteDe(d)) + '\n');
    };
    for (int i = 0; i < kPorPrograma; ++i)
      EnviaLogLgpd(Documento(primeiro + i, "Concorrente"), "https://127.0.0.1:1", api, fila, [](const QString &) {},
                   0, std::chrono::milliseconds(1));
    return true;
  };
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) _exit(programa(1000) ? 0 : 1);
  ASSERT_TRUE(programa(2000));
  ASSERT_EQ(EsperaFilho(filho, 60), 0);

  QList<int> enviados;
  for (const char *a : {"aceitos-1000", "aceitos-2000"})
    for (const QString &l : LinhasDe(dir.filePath(a))) enviados << l.toInt();
  const int antesDoUltimo = enviados.size();
  EnviaLogLgpd(Documento(9999, "Ultimo"), "https://127.0.0.1:1",
               [&](const QString &, const QString &d) { enviados << ClienteDe(d); }, fila, {});
  EXPECT_GT(antesDoUltimo, 0);
  std::sort(enviados.begin(), enviados.end());
  QList<int> esperados;
  for (int base : {1000, 2000})
    for (int i = 0; i < kPorPrograma; ++i) esperados << base + i;
  esperados << 9999;
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(enviados, esperados);
  EXPECT_FALSE(QFile::exists(fila));
  EXPECT_TRUE(AParte(fila).isEmpty());
}

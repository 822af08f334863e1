// Eight desktops on one server at once: four run the main form's query over a table of 100,000
// rows again and again (the exporta driver), four write through the provider to records of their
// own and to records they share (cliente-carga). Loops bounded by QELVADI_CARGA_SEGUNDOS (5 by
// default; 60 to measure). The figures are printed, not checked: what is checked is that nothing
// was lost, every conflict reached its client, no client crashed and no query saw a row that was
// never committed.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "tests/servidor/InstalacaoServidor.h"

namespace {

constexpr int kLinhas = 100000;
constexpr int kConsultores = 4;
constexpr int kEscritores = 4;

int Segundos() {
  bool ok = false;
  const int s = qEnvironmentVariableIntValue("QELVADI_CARGA_SEGUNDOS", &ok);
  return ok && s > 0 ? s : 5;
}

struct Consultor {
  QProcess processo;
  QString csv;
  int execucoes = 0;
  QStringList falhas;
};

struct Escritor {
  QProcess processo;
  QString log;
};

// What the writers' logs say, summed over all of them.
struct Logs {
  QMap<int, int> commits;  // id -> committed writes ("D" and "S" lines)
  long long proprios = 0, compartilhados = 0, conflitos = 0, fins = 0;
  QStringList problemas;   // "E" lines, a FIM that does not add up, a missing FIM

  void Le(const QString &arquivo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
      problemas << arquivo + QStringLiteral(": sem log");
      return;
    }
    long long d = 0, s = 0, c = 0;
    bool fim = false;
    for (const QByteArray &linha : f.readAll().split('\n')) {
      const QList<QByteArray> p = linha.split(' ');
      if (linha.startsWith("D ")) ++d, ++commits[p[1].toInt()];
      else if (linha.startsWith("S ")) ++s, ++commits[p[1].toInt()];
      else if (linha.startsWith("C ")) ++c;
      else if (linha.startsWith("E ")) problemas << QString::fromUtf8(linha);
      else if (linha.startsWith("FIM ")) {
        fim = true;
        // tentativas commits conflitos erros sujos: every attempt committed or reported
        if (p.size() != 6 || p[1].toLongLong() != p[2].toLongLong() + p[3].toLongLong() + p[4].toLongLong() ||
            p[2].toLongLong() != d + s || p[3].toLongLong() != c)
          problemas << arquivo + QStringLiteral(": ") + QString::fromUtf8(linha);
      }
    }
    if (!fim) problemas << arquivo + QStringLiteral(": sem FIM");
    proprios += d;
    compartilhados += s;
    conflitos += c;
    fins += fim;
  }
};

// A query run's CSV: the header and exactly the committed rows, in ID order, none of them dirty. A
// fault names the first line that is not what it should be, so a rare one can be read from the log.
QString ConfereCsv(const QString &arquivo) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("sem CSV");
  const QByteArray dados = f.readAll();
  if (dados.contains("SUJO")) return QStringLiteral("viu uma linha não confirmada");
  const QList<QByteArray> linhas = dados.split('\n');
  const auto Id = [&](qsizetype i) { return QByteArray(linhas[i].split(';').value(0)).replace('"', "").toLongLong(); };
  const auto Falha = [&](qsizetype i, const char *o_que) {
    return QStringLiteral("%1 bytes, %2 linhas; linha %3 %4: [%5]")
        .arg(dados.size())
        .arg(dados.count("\r\n"))
        .arg(i + 1)
        .arg(QString::fromUtf8(o_que))
        .arg(QString::fromUtf8(i < linhas.size() ? linhas[i].left(200) : QByteArray()));
  };
  if (linhas.size() != kLinhas + 2 || !linhas.last().isEmpty()) {
    // Which line broke the count: the first whose ID is not the next one.
    for (qsizetype i = 1; i < linhas.size(); ++i)
      if (Id(i) != i) return Falha(i, "fora da sequência");
    return Falha(0, "contagem");
  }
  for (qsizetype i = 1; i <= kLinhas; ++i)
    if (!linhas[i].endsWith('\r') || Id(i) != i)
      return Falha(i, "fora da sequência");
  return {};
}

TEST(CargaServidor, OitoClientesConsultandoEGravando) {
  testsupport::InstalacaoServidor inst;
  inst.Conecta()->ExecuteDirect(QStringLiteral(
      "execute block as declare i integer = 1; begin "
      "while (i <= %1) do begin insert into MOV_TESTE values (:i, 1, 1, 'Item ' || :i, 0); i = i + 1; end end")
                                    .arg(kLinhas));
  inst.Grava(QStringLiteral("consulta.sql"),
             "[ALIAS_EMP_REV]=M\r\nselect M.ID, M.DESCRICAO, M.VALOR from MOV_TESTE M where (#EMPRESA/REVENDA) order by M.ID\r\n");
  const int segundos = Segundos();
  const QDeadlineTimer prazo(segundos * 1000);
  QElapsedTimer relogio;
  relogio.start();
  QEventLoop laco;
  int vivos = kConsultores + kEscritores;
  const auto Terminou = [&] {
    if (--vivos == 0) laco.quit();
  };

  std::vector<std::unique_ptr<Escritor>> escritores;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert(QStringLiteral("QELVADI_CARGA_SENHA"), inst.servidor.Senha());
  for (int k = 1; k <= kEscritores; ++k) {
    auto &e = *escritores.emplace_back(std::make_unique<Escritor>());
    e.log = inst.pasta.filePath(QStringLiteral("escritor%1.log").arg(k));
    e.processo.setProcessEnvironment(ambiente);
    e.processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&e.processo, &QProcess::finished, Terminou);
    e.processo.start(QStringLiteral(CLIENTE_CARGA),
                     {inst.servidor.Endereco(inst.banco), QString::number(k), QString::number(segundos), e.log});
  }
  std::vector<std::unique_ptr<Consultor>> consultores;
  for (int k = 1; k <= kConsultores; ++k) {
    auto &c = *consultores.emplace_back(std::make_unique<Consultor>());
    c.csv = inst.pasta.filePath(QStringLiteral("consulta%1.csv").arg(k));
    const auto Roda = [&inst, &c] {
      c.processo.start(QStringLiteral(EXPORTA_DRIVER),
                       {"--app-dir", inst.pasta.path(), "--file", inst.pasta.filePath(QStringLiteral("consulta.sql")),
                        "--pairs", "1.1", "--csv", c.csv});
    };
    QObject::connect(&c.processo, &QProcess::finished, [&, Roda](int codigo, QProcess::ExitStatus status) {
      ++c.execucoes;
      QString falha = status != QProcess::NormalExit ? QStringLiteral("caiu")
                      : codigo != 0                  ? QStringLiteral("código %1: %2").arg(codigo).arg(
                                          QString::fromUtf8(c.processo.readAllStandardOutput()))
                                                     : ConfereCsv(c.csv);
      if (!falha.isEmpty()) c.falhas << falha;
      if (prazo.hasExpired()) return Terminou();
      Roda();
    });
    Roda();
  }
  // A client that hangs ends the run instead of the test's time-out.
  QTimer::singleShot(segundos * 1000 + 180000, &laco, [&] {
    ADD_FAILURE() << "clientes não terminaram";
    for (auto &e : escritores) e->processo.kill();
    for (auto &c : consultores) c->processo.kill();
    laco.quit();
  });
  laco.exec();
  const double duracao = relogio.elapsed() / 1000.0;

  Logs logs;
  for (auto &e : escritores) {
    EXPECT_EQ(e->processo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(e->processo.exitCode(), 0);
    logs.Le(e->log);
  }
  EXPECT_EQ(logs.fins, kEscritores);
  EXPECT_TRUE(logs.problemas.isEmpty()) << logs.problemas.join('\n').toStdString();
  // Every committed write is in the database, and only those: each added 1 to VALOR, so a write
  // that overwrote another without a conflict would leave a shared record short.
  for (int id : {1, 2, 3, 4, 5, 101, 105, 110, 201, 310, 401, 410})
    EXPECT_EQ(inst.Valor(id), logs.commits.value(id)) << "ID " << id;
  EXPECT_EQ(inst.Numero(QStringLiteral("select sum(VALOR) from MOV_TESTE")), logs.proprios + logs.compartilhados);
  EXPECT_EQ(inst.Numero(QStringLiteral("select count(*) from MOV_TESTE")), kLinhas);
  EXPECT_GT(logs.proprios, 0);

  int consultas = 0;
  for (auto &c : consultores) {
    consultas += c->execucoes;
    EXPECT_TRUE(c->falhas.isEmpty()) << c->falhas.join('\n').toStdString();
  }
  EXPECT_GE(consultas, kConsultores);

  QFile carga(QStringLiteral("/proc/loadavg"));
  carga.open(QIODevice::ReadOnly);
  std::printf("carga: %.1f s, %d consultas de %d linhas (%.2f/s), %lld gravações (%.1f/s: %lld próprias, %lld "
              "compartilhadas), %lld conflitos; loadavg %s",
              duracao, consultas, kLinhas, consultas / duracao, logs.proprios + logs.compartilhados,
              (logs.proprios + logs.compartilhados) / duracao, logs.proprios, logs.compartilhados, logs.conflitos,
              carga.readAll().constData());
}

}  // namespace

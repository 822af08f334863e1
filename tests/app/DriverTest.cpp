// The demo installation and the driver together, as separate processes: demo-db builds the
// database and its configuration files, exporta-driver runs the example queries through the real
// form, reporting each message it met and whether the CSV was written.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "app/PartidaExporta.h"
#include "app/ProgramaExporta.h"
#include "app/frmExporta.h"
#include "common/UVariaveis.h"
#include "components/grade/cxDBGridZyn.h"
#include "components/painel/cxDBGridPanelZyn.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/configuracao/Instalacao.h"
#include "modules/general/udmGeralBD.h"
#include "platform/data/FirebirdConnection.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "tests/support/ExecucaoInterrompida.h"

#include <sys/resource.h>

namespace {

struct Execucao {
  int codigo = -1;
  QStringList mensagens;
};

Execucao Roda(const QString &Programa, const QStringList &Argumentos) {
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(Programa, Argumentos);
  EXPECT_TRUE(p.waitForFinished(120000)) << Programa.toStdString();
  Execucao r;
  r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.mensagens = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return r;
}

// The export's message, its two lines printed as two lines (the dialog breaks them at each CR).
bool ConcluiuExportacao(const Execucao &r) {
  return r.mensagens.size() == 2 && r.mensagens[0] == QString::fromUtf8("mtInformation: Exportação concluída!") &&
         r.mensagens[1].startsWith("Arquivo [") && r.mensagens[1].endsWith("/saida.csv] gerado.") &&
         !r.mensagens.join(QString()).contains(QLatin1Char('\r'));
}

class Driver : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pasta_ = new QTemporaryDir;
    const Execucao demo = Roda(QStringLiteral(DEMO_DB), {pasta_->path()});
    ASSERT_EQ(demo.codigo, 0);
    ASSERT_TRUE(QFile::exists(pasta_->path() + "/veltra.ini"));
    ASSERT_TRUE(QFile::exists(pasta_->path() + "/conexao.dat"));
  }
  static void TearDownTestSuite() {
    delete pasta_;
    pasta_ = nullptr;
  }
  static QString Exemplo(const char *nome) {
    return qEnvironmentVariable("QELVADI_SOURCE_DIR") + "/examples/" + QString::fromLatin1(nome);
  }
  Execucao Exporta(const QString &Arquivo, const QString &Pares, const QStringList &Datas = {}) {
    QFile::remove(csv());
    return Roda(QStringLiteral(EXPORTA_DRIVER), QStringList{"--app-dir", pasta_->path(), "--file", Arquivo, "--pairs",
                                                            Pares, "--csv", csv()} + Datas);
  }
  static QString csv() { return pasta_->path() + "/saida.csv"; }
  static QStringList LinhasCSV() {
    QFile f(csv());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts)
                                       : QStringList();
  }
  static inline QTemporaryDir *pasta_ = nullptr;
};

TEST_F(Driver, ExemplosNoBancoDeDemonstracao) {
  // Without dates: one line per chosen dealership, only those.
  Execucao r = Exporta(Exemplo("totais_por_revenda.sql"), "1.1, 1.2, 2.1");
  EXPECT_EQ(r.codigo, 0);
  EXPECT_TRUE(ConcluiuExportacao(r)) << r.mensagens.join('\n').toStdString();
  QStringList linhas = LinhasCSV();
  ASSERT_EQ(linhas.size(), 4) << linhas.join('\n').toStdString();
  EXPECT_EQ(linhas[0], "\"EMPRESA\";\"REVENDA\";\"NOME_FANTASIA\";\"QTDE\";\"TOTAL\"");
  EXPECT_TRUE(linhas[1].startsWith("\"1\";\"1\";") && linhas[2].startsWith("\"1\";\"2\";") &&
              linhas[3].startsWith("\"2\";\"1\";"));

  // With dates: every row inside the range and of the chosen pairs.
  r = Exporta(Exemplo("vendas_por_periodo.sql"), "1.1, 1.2", {"--from", "01/03/2025", "--to", "31/03/2025"});
  EXPECT_EQ(r.codigo, 0);
  EXPECT_TRUE(ConcluiuExportacao(r)) << r.mensagens.join('\n').toStdString();
  linhas = LinhasCSV();
  ASSERT_GT(linhas.size(), 2);
  for (int i = 1; i < linhas.size(); ++i) {
    const QStringList v = linhas[i].split(';');
    ASSERT_GE(v.size(), 5);
    EXPECT_TRUE(v[0] == "\"1\"" && (v[1] == "\"1\"" || v[1] == "\"2\"")) << linhas[i].toStdString();
    EXPECT_TRUE(v[4].endsWith("/03/2025\"")) << linhas[i].toStdString();
  }
}

// A folder without veltra.ini: the start would ask for the server's folder in a form nobody
// answers here. The run ends, exporting nothing, instead of waiting for ever.
TEST_F(Driver, PastaSemConfiguracaoTerminaSemExportar) {
  QTemporaryDir vazia;
  ASSERT_TRUE(vazia.isValid());
  const QString saida = vazia.filePath("saida.csv");
  const Execucao r = Roda(QStringLiteral(EXPORTA_DRIVER), {"--app-dir", vazia.path(), "--file",
                                                           Exemplo("totais_por_revenda.sql"), "--pairs", "1.1",
                                                           "--csv", saida});
  EXPECT_EQ(r.codigo, 1) << r.mensagens.join('\n').toStdString();
  EXPECT_FALSE(QFile::exists(saida));
  EXPECT_FALSE(QFile::exists(vazia.filePath("veltra.ini")));
}

TEST_F(Driver, MensagensESemArquivoQuandoNadaExporta) {
  // A dated file without dates: the run is refused, and that is all (no export of nothing).
  Execucao r = Exporta(Exemplo("vendas_por_periodo.sql"), "1.1");
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(r.mensagens,
            QStringList({QString::fromUtf8("mtError: [Erro 2385] É necessário preencher o(s) campo(s) [Período de Datas].")}));
  EXPECT_FALSE(QFile::exists(csv()));

  // A range with no sales gives an empty result: nothing to export.
  r = Exporta(Exemplo("vendas_por_periodo.sql"), "1.1", {"--from", "01/01/2000", "--to", "31/01/2000"});
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(r.mensagens, QStringList(QString::fromUtf8("mtInformation: Nenhum dado encontrado para exportação.")));
}

// What the driver is given and the form cannot take: dates the field cannot hold or that do not
// exist, a pair that is no dealership. Each is refused naming the field or the pair, nothing
// runs and nothing is exported.
TEST_F(Driver, DatasEParesRecusadosPeloNome) {
  struct Caso {
    const char *pares;
    QStringList datas;
    const char *mensagem;
  };
  const Caso casos[] = {
      {"1.1", {"--from", "31/12/99999", "--to", "31/12/2026"}, "mtError: Data inválida no campo [De]: 31/12/99999"},
      {"1.1", {"--from", "01/01/2025", "--to", "-1/-1/-2025"}, "mtError: Data inválida no campo [até]: -1/-1/-2025"},
      {"1.1", {"--from", "31/02/2026", "--to", "31/03/2026"}, "mtError: Data inválida no campo [De]: 31/02/2026"},
      {"1.1", {"--from", "01/03/2025", "--to", "31/02/2025"}, "mtError: Data inválida no campo [até]: 31/02/2025"},
      {"1.1, 9.9", {"--from", "01/03/2025", "--to", "31/03/2025"}, "mtError: Empresa/Revenda não encontrada: 9.9."},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.mensagem);
    const Execucao r = Exporta(Exemplo("vendas_por_periodo.sql"), c.pares, c.datas);
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(r.mensagens, QStringList(QString::fromUtf8(c.mensagem)));
    EXPECT_FALSE(QFile::exists(csv()));
  }
}

// An output name without ".csv" takes it, as the form's export writes it, and the run says it
// wrote the file (exit 0); the standard error carries nothing of the offscreen platform's.
TEST_F(Driver, SaidaSemExtensaoEErroPadraoLimpo) {
  const QString base = pasta_->path() + "/sem_extensao";
  QFile::remove(base + ".csv");
  QProcess p;
  p.start(QStringLiteral(EXPORTA_DRIVER), {"--app-dir", pasta_->path(), "--file", Exemplo("totais_por_revenda.sql"),
                                           "--pairs", "1.1", "--csv", base});
  ASSERT_TRUE(p.waitForFinished(120000));
  const QString saida = QString::fromUtf8(p.readAllStandardOutput());
  const QString erro = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 0) << saida.toStdString();
  EXPECT_TRUE(QFile::exists(base + ".csv"));
  EXPECT_FALSE(QFile::exists(base));
  EXPECT_TRUE(saida.contains(QStringLiteral("Arquivo [%1.csv] gerado.").arg(base))) << saida.toStdString();
  EXPECT_FALSE(erro.contains("propagateSizeHints")) << erro.toStdString();
  QFile::remove(base + ".csv");
}

// An earlier CSV of the same name is replaced only by a whole new one: a run that exports
// nothing (a failing query, a statement past the bounds) leaves it as it was and ends with 1.
TEST_F(Driver, ArquivoAnteriorSoESubstituidoPorUmInteiro) {
  const auto Grava = [](const QString &nome, const QByteArray &conteudo) {
    QFile f(nome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
  };
  const QString consulta = pasta_->path() + "/consulta.sql";
  const auto Roda1 = [&](const QByteArray &sql) {
    Grava(consulta, "[USA_DATA]=N\r\n" + sql + "\r\n");
    return Roda(QStringLiteral(EXPORTA_DRIVER),
                {"--app-dir", pasta_->path(), "--file", consulta, "--pairs", "1.1", "--csv", csv()});
  };
  Grava(csv(), "anterior\r\n");
  Execucao r = Roda1("select NAO_EXISTE from GER_REVENDA");
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(LinhasCSV(), QStringList("anterior"));
  r = Roda1("select 1 as UM from RDB$DATABASE where " + QByteArray("1 = 1 and ").repeated(40000) + "1 = 1");
  EXPECT_EQ(r.codigo, 1);
  ASSERT_FALSE(r.mensagens.isEmpty());
  EXPECT_TRUE(r.mensagens[0].startsWith(QString::fromUtf8("mtError: O comando sql não foi executado: "))) << r.mensagens[0].toStdString();
  EXPECT_EQ(LinhasCSV(), QStringList("anterior"));
  {
    // A result past the installation's bound on the memory it holds (1 MB; some 60,000 pairs of
    // names hold three) is not exported in part.
    qputenv("QELVADI_LIMITE_RESULTADO_MB", "1");
    const auto volta = qScopeGuard([] { qunsetenv("QELVADI_LIMITE_RESULTADO_MB"); });
    r = Roda1("select a.RDB$TYPE_NAME as A, b.RDB$TYPE_NAME as B from RDB$TYPES a cross join RDB$TYPES b");
  }
  EXPECT_EQ(r.codigo, 1);
  ASSERT_EQ(r.mensagens.size(), 1) << r.mensagens.join('\n').toStdString();
  EXPECT_TRUE(r.mensagens[0].startsWith(QString::fromUtf8("mtError: O resultado da consulta não foi carregado: na linha ")))
      << r.mensagens[0].toStdString();
  EXPECT_TRUE(r.mensagens[0].contains("passa de 1 MB na memória, o limite do resultado (LIMITE_RESULTADO_MB"))
      << r.mensagens[0].toStdString();
  EXPECT_EQ(LinhasCSV(), QStringList("anterior"));
  r = Roda1("select 1 as UM from RDB$DATABASE");
  EXPECT_EQ(r.codigo, 0) << r.mensagens.join('\n').toStdString();
  EXPECT_EQ(LinhasCSV(), QStringList({QString::fromUtf8("\uFEFF\"UM\""), "\"1\""}));

  // Past the system's file-size limit (2 MB here, a CSV of about 6 MB) the export ends with a
  // message that names the file and the cause, not with the program killed by the signal; the
  // earlier file stays.
  Grava(csv(), "anterior\r\n");
  Grava(consulta, "[USA_DATA]=N\r\nselect a.RDB$TYPE_NAME as A, b.RDB$TYPE_NAME as B, rpad('', 40, 'x') as C "
                  "from RDB$TYPES a cross join RDB$TYPES b\r\n");
  QProcess p;
  p.setChildProcessModifier([] {
    const rlimit limite{2 << 20, 2 << 20};
    setrlimit(RLIMIT_FSIZE, &limite);
  });
  p.start(QStringLiteral(EXPORTA_DRIVER), {"--app-dir", pasta_->path(), "--file", consulta, "--pairs", "1.1", "--csv", csv()});
  ASSERT_TRUE(p.waitForFinished(120000));
  const QString saida = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << saida.toStdString();
  EXPECT_EQ(p.exitCode(), 1) << saida.toStdString();
  EXPECT_TRUE(saida.contains(QStringLiteral("Não foi possível gravar o arquivo [%1]: o arquivo passou do tamanho máximo "
                                            "permitido pelo sistema").arg(csv())))
      << saida.toStdString();
  EXPECT_EQ(LinhasCSV(), QStringList("anterior"));
  QFile::remove(consulta);
}

// A new user's first file choice starts on the example queries: the demo points the dealerships'
// file folder at them. The form runs in this process and is gone before the next test starts
// the program on the same database.
TEST_F(Driver, AberturaDoArquivoComecaNosExemplos) {
  dialogs::ScriptedDialogs dlg;
  dialogs::ScopedDialogs escopo{dlg};
  Configuracao::DefineDiretorioExecutavel(pasta_->path());
  QString inicial;
  {
    TfrmExporta form;
    ASSERT_TRUE(form.Conectado());
    form.AbreArquivo = [&](const QString &pasta, QString &arquivo) {
      inicial = pasta;
      arquivo = Exemplo("totais_por_revenda.sql");
      return true;
    };
    dialogs::Guarded([&] { form.btnExploraClick(); });
  }
  Configuracao::DefineDiretorioExecutavel({});
  EXPECT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_EQ(QDir(inicial).canonicalPath(), QDir(qEnvironmentVariable("QELVADI_SOURCE_DIR") + "/examples").canonicalPath())
      << inicial.toStdString();
}

// The start does not read the parts module's structures: the first of its datasets to open does,
// and finds the fields the start used to build (the statement's and the calculated ones).
TEST_F(Driver, CamposDePecasLidosNaPrimeiraAbertura) {
  dialogs::ScriptedDialogs dlg;
  dialogs::ScopedDialogs escopo{dlg};
  Configuracao::DefineDiretorioExecutavel(pasta_->path());
  {
    TfrmExporta form;
    ASSERT_TRUE(form.Conectado());
    ASSERT_NE(udmGeralBD::dmGeralBD, nullptr);
    TdmGeralBD &bd = *udmGeralBD::dmGeralBD;
    EXPECT_FALSE(bd.dtsspreparados);
    EXPECT_EQ(bd.cdsSelPeca.FieldCount(), 0);
    bd.cdsSelPeca.SetCommandText(udmGeralBD::ComandoSelPeca(QStringLiteral("where PIE.ITEM_ESTOQUE = -1")));
    bd.cdsSelPeca.Open();
    EXPECT_TRUE(bd.dtsspreparados);
    EXPECT_EQ(bd.cdsSelPeca.FieldCount(), 56 + 5);
    EXPECT_TRUE(bd.cdsSelPeca.FieldByName(QStringLiteral("PRECO_REAL")).IsCalculated());
    EXPECT_EQ(bd.cdsAlternativa.FieldCount(), 9);
    EXPECT_NE(bd.cdsMensagemRec.FindField(QStringLiteral("LIDA")), nullptr);
    bd.cdsSelPeca.Close();
  }
  Configuracao::DefineDiretorioExecutavel({});
  EXPECT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
}

// True once the process holds the demo's database file: the embedded engine keeps an exclusive
// lock on the file it opened (the lock a second start runs into), listed in /proc/locks with the
// holder's pid and the file's device and inode. The library is then connected and has put its
// handlers in place, and the start-up goes on with the general modules.
bool BancoAberto(qint64 pid, const QString &banco) {
  struct stat st {};
  if (::stat(QFile::encodeName(banco).constData(), &st) != 0) return false;
  const QString arquivo =
      QStringLiteral("%1:%2:%3").arg(major(st.st_dev), 2, 16, QChar(u'0')).arg(minor(st.st_dev), 2, 16, QChar(u'0')).arg(st.st_ino);
  QFile travas(QStringLiteral("/proc/locks"));
  if (!travas.open(QIODevice::ReadOnly)) return false;
  // "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10953352 0 EOF"
  for (const QByteArray &linha : travas.readAll().split('\n')) {
    const QList<QByteArray> c = linha.simplified().split(' ');
    if (c.size() >= 6 && c[3] == "WRITE" && c[4].toLongLong() == pid && QString::fromLatin1(c[5]) == arquivo) return true;
  }
  return false;
}

// Waits, without a fixed sleep, until the process holds the database or ends.
bool EsperaBancoAberto(QProcess &p, const QString &banco) {
  QElapsedTimer t;
  t.start();
  while (!BancoAberto(p.processId(), banco)) {
    if (p.state() == QProcess::NotRunning || t.elapsed() > 120000) return false;
    p.waitForFinished(20);  // returns at once when it ends; the events of the process are read
  }
  return true;
}

// The program itself on the demo installation: a termination request ends it through its own
// exit path, whether it comes once the program is up or while the start-up is still going on
// past its first connection (the database library has handlers of its own on the signal).
TEST_F(Driver, ProgramaTerminaAoPedidoDoSistema) {
  for (const bool partindo : {true, false}) {
    SCOPED_TRACE(partindo ? "during start-up" : "once up");
    QProcess p;
    p.start(QStringLiteral(QELVADI), {"--dir-executavel", pasta_->path()});
    ASSERT_TRUE(p.waitForStarted());
    if (partindo) {
      ASSERT_TRUE(EsperaBancoAberto(p, pasta_->path() + "/demo.fdb")) << p.readAllStandardError().toStdString();
    } else {
      // Up when it has gone quiet after connecting.
      EXPECT_FALSE(p.waitForFinished(3000)) << p.readAllStandardError().toStdString();
    }
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 0);
  }
}

// A termination request while the form waits for a query that would run for hours: the server
// stops the query and the program ends through its exit path, showing nothing. On a loaded
// machine the request may come before the statement has reached the engine, which then drops it:
// the request is made again until the query ends.
TEST_F(Driver, TerminoParaAConsultaEmExecucao) {
  const QString arquivo = pasta_->path() + "/longa.sql";
  {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("select count(*) as N from RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, RDB$TYPES D\r\n");
  }
  {
    // An earlier file of that name: a run that is stopped leaves it as it was.
    QFile anterior(csv());
    ASSERT_TRUE(anterior.open(QIODevice::WriteOnly | QIODevice::Truncate));
    anterior.write("anterior\r\n");
  }
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.setReadChannel(QProcess::StandardError);
  p.start(QStringLiteral(EXPORTA_DRIVER), {"--app-dir", pasta_->path(), "--file", arquivo, "--pairs", "1.1", "--csv", csv()});
  ASSERT_TRUE(p.waitForStarted());
  QByteArray erros;
  QElapsedTimer t;
  t.start();
  while (!erros.contains("executando") && p.state() == QProcess::Running && t.elapsed() < 60000) {
    p.waitForReadyRead(1000);
    erros += p.readAllStandardError();
  }
  ASSERT_TRUE(erros.contains("executando")) << erros.toStdString();
  p.terminate();
  const bool terminou = p.waitForFinished(120000);
  if (!terminou) p.kill();
  ASSERT_TRUE(terminou) << "the query kept the program waiting";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 1) << "nothing exported";
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QString()) << "no message on the way out";
  EXPECT_EQ(LinhasCSV(), QStringList("anterior"));
  QFile::remove(csv());
}

// A query the engine does not stop when asked (a SIMILAR TO match that looks for no request while
// it backtracks). A termination request still ends the program within seconds, with its own code
// and a message that the database may still be working; the earlier file stays, and the database
// serves the next run.
TEST_F(Driver, ConsultaQueNaoParaEncerraOProgramaSemExportar) {
  const QString arquivo = pasta_->path() + "/sem_fim.sql";
  {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[USA_DATA]=N\r\n" + testsupport::kConsultaSemFim + "\r\n");
  }
  // The guard lets the pattern through for this test only.
  const QString conf = pasta_->path() + "/qelvadi.conf";
  QByteArray original;
  {
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    original = f.readAll();
    f.write(testsupport::kConfConsultaSemFim);
  }
  const auto devolve = qScopeGuard([&] {
    QFile f(conf);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(original);
  });
  {
    QFile anterior(csv());
    ASSERT_TRUE(anterior.open(QIODevice::WriteOnly | QIODevice::Truncate));
    anterior.write("anterior\r\n");
  }
  const testsupport::ExecucaoInterrompida r = testsupport::RodaEInterrompe(
      QStringLiteral(EXPORTA_DRIVER), {"--app-dir", pasta_->path(), "--file", arquivo, "--pairs", "1.1", "--csv", csv()},
      1000, 30000);
  ASSERT_TRUE(r.executou) << r.erros.toStdString();
  ASSERT_TRUE(r.terminou) << "the query kept the program running";
  EXPECT_EQ(r.codigo, TfrmExporta::kSaidaConsultaNaoParou) << r.erros.toStdString() << r.saida.toStdString();
  EXPECT_EQ(r.saida, QString()) << "nobody reads a window on the way out";
  EXPECT_TRUE(r.erros.contains(QString::fromUtf8("A consulta não parou quando pedido e o programa foi encerrado sem "
                                                 "exportar nada. O banco de dados pode continuar trabalhando nela")))
      << r.erros.toStdString();
  EXPECT_EQ(LinhasCSV(), QStringList("anterior"));
  QFile::remove(csv());
  const Execucao depois = Exporta(Exemplo("totais_por_revenda.sql"), "1.1");
  EXPECT_TRUE(ConcluiuExportacao(depois)) << depois.mensagens.join('\n').toStdString();
}

// The error log keeps a failed statement as it was run, literals and all: the form still writes
// it (through the desktop's own connection) when the query user's statement fails, and the query
// user reads no log table, so no query file reads back what another statement carried.
TEST_F(Driver, UsuarioDeConsultaNaoLeOsLogs) {
  const QString arquivo = pasta_->path() + "/logs.sql";
  const auto Roda1 = [&](const QByteArray &sql) {
    QFile f(arquivo);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[USA_DATA]=N\r\n" + sql + "\r\n");
    f.close();
    return Exporta(arquivo, "1.1");
  };
  // A failed run says only its failure (no "Nenhum dado ..." after it).
  const QStringList erro{QString::fromUtf8("mtError: Erro ao executar o comando sql!")};
  Execucao r = Roda1("select NAO_EXISTE from GER_REVENDA where NOME_FANTASIA <> 'senha-do-cofre'");
  EXPECT_EQ(r.mensagens, erro);
  r = Roda1("select SQL from GER_LOG_ERRO where SQL containing 'senha-do-cofre'");
  EXPECT_EQ(r.mensagens, erro) << "the query user read the error log";
  EXPECT_FALSE(QFile::exists(csv()));
  QFile::remove(arquivo);

  data::ConnectionParams p;
  p.database = pasta_->path() + "/demo.fdb";
  data::FirebirdConnection dono(p);
  dono.Open();
  auto st = dono.Prepare(QStringLiteral("select count(*) from GER_LOG_ERRO where SQL containing 'senha-do-cofre'"));
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  EXPECT_EQ(st->GetInt64(0), 2) << "each failure logged";
  st.reset();
  QStringList logs;
  st = dono.Prepare(QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where RDB$RELATION_NAME "
                                   "starting with 'GER_LOG_' order by 1"));
  st->Execute();
  while (st->Fetch()) logs << st->GetValue(0).toString();
  st.reset();
  dono.Close();
  EXPECT_TRUE(logs.contains(QStringLiteral("GER_LOG_ERRO")) && logs.size() >= 4) << logs.join(' ').toStdString();
  p.user = QStringLiteral("QELVADI_CONSULTA");
  data::FirebirdConnection consulta(p);
  consulta.Open();
  for (const QString &tabela : logs) {
    SCOPED_TRACE(tabela.toStdString());
    EXPECT_THROW(consulta.ExecuteDirect(QStringLiteral("select count(*) from ") + tabela), data::DatabaseError);
  }
  consulta.ExecuteDirect(QStringLiteral("select count(*) from GER_REVENDA_CONSULTA"));
}

// The demo's own user (the tool runs without a login, as user 0) may do what the README shows on
// the result page: the grid's spreadsheet export ("X") and its printing ("P"). On a desktop with
// no program for a spreadsheet the file opens in nothing, and the form says where it is.
TEST_F(Driver, DemoExportaParaPlanilhaEImprime) {
  dialogs::ScriptedDialogs dlg;
  dialogs::ScopedDialogs escopo{dlg};
  Configuracao::DefineDiretorioExecutavel(pasta_->path());
  QStringList abertos;
  bool abre = true;
  bool imprimiu = false;
  {
    TfrmExporta form;
    ASSERT_TRUE(form.Conectado());
    EXPECT_EQ(UAplicacao::Aplicacao->Usuario(), 0);
    form.AbreArquivo = [](const QString &, QString &arquivo) {
      arquivo = Exemplo("totais_por_revenda.sql");
      return true;
    };
    dialogs::Guarded([&] { form.btnExploraClick(); });
    form.edtEmpresaRevenda->setText("1.1, 1.2");
    dialogs::Guarded([&] { form.btnExecutarClick(); });
    ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
    cxDBGridPanelZyn::TAmbientePainel a = cxDBGridPanelZyn::Ambiente();
    a.AbreArquivo = [&](const QString &f) {
      abertos << f;
      return abre;
    };
    a.Visualiza = [&](QPrinter &p, const std::function<void(QPrinter &)> &desenha) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(pasta_->path() + "/impressao.pdf");
      desenha(p);
      imprimiu = true;
    };
    cxDBGridPanelZyn::AmbienteTemporario ambiente(a);
    UVariaveis::Variaveis().DirExportacao = pasta_->path();
    const auto limpa = qScopeGuard([] { UVariaveis::Variaveis().DirExportacao.clear(); });
    form.cxdbgrdpnlzynResultado->fBtnExcel->click();
    form.cxdbgrdpnlzynResultado->fBtnImprimir->click();
    EXPECT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_TRUE(QFileInfo(abertos.first()).size() > 0);
    EXPECT_TRUE(imprimiu);

    abre = false;
    form.cxdbgrdpnlzynResultado->fBtnExcel->click();
    ASSERT_EQ(abertos.size(), 2);
    ASSERT_EQ(dlg.Shown().size(), 1);
    EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Information);
    EXPECT_EQ(dlg.Last().text, QString::fromUtf8("Arquivo [%1] gerado com sucesso!").arg(abertos[1]));
    EXPECT_EQ(QFileInfo(abertos[1]).absolutePath(), QFileInfo(pasta_->path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(abertos[1]).size() > 0);
  }
  Configuracao::DefineDiretorioExecutavel({});
}

// A second start while the tool is open on the embedded demo: the database file is the first
// one's, and the message says so in words, under the numbered one. Once the first has ended, a
// start connects.
TEST_F(Driver, SegundaPartidaDizQueOBancoEstaAberto) {
  QProcess primeiro;
  primeiro.start(QStringLiteral(QELVADI), {"--dir-executavel", pasta_->path()});
  ASSERT_TRUE(primeiro.waitForStarted());
  ASSERT_TRUE(EsperaBancoAberto(primeiro, pasta_->path() + "/demo.fdb"))
      << primeiro.readAllStandardError().toStdString();
  const auto encerra = qScopeGuard([&] {
    primeiro.terminate();
    if (!primeiro.waitForFinished(120000)) primeiro.kill();
  });

  dialogs::ScriptedDialogs dlg;
  dialogs::ScopedDialogs escopo{dlg};
  Configuracao::DefineDiretorioExecutavel(pasta_->path());
  const auto semPasta = qScopeGuard([] { Configuracao::DefineDiretorioExecutavel({}); });
  // The form that brings the framework up itself, and the program's own start, which makes the
  // form while the engine attaches: the failure met on the way is said alike, and the program's
  // start ends without showing the form.
  // What the program logs of it (on the terminal, ahead of the message) is the same words, not
  // the engine's own English text.
  static QStringList avisos;
  avisos.clear();
  const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
    if (m.startsWith(QLatin1String("Falha ao conectar"))) avisos << m;
  });
  const auto devolve = qScopeGuard([anterior] { qInstallMessageHandler(anterior); });
  for (const bool programa : {false, true}) {
    SCOPED_TRACE(programa ? "IniciaPrograma" : "TfrmExporta");
    dlg.Clear();
    avisos.clear();
    if (programa) {
      TProgramaExporta p;
      EXPECT_EQ(IniciaPrograma(*qApp, p), std::optional<int>(1));
      ASSERT_TRUE(p.Partida && p.Form);
      EXPECT_FALSE(p.Partida->Conectado());
      EXPECT_FALSE(p.Form->isVisible());
    } else {
      TfrmExporta form;
      EXPECT_FALSE(form.Conectado());
      EXPECT_TRUE(form.Terminar());
    }
    ASSERT_EQ(dlg.Shown().size(), 1);
    EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
    EXPECT_EQ(dlg.Last().text,
              QString::fromUtf8("[Erro 2004] Não consegui conectar com o banco de dados.\r\nO arquivo do banco de dados "
                                "[%1] está aberto por outro programa (o Qelvadi já está aberto nesta máquina?). "
                                "Feche-o e abra o Qelvadi novamente.")
                  .arg(pasta_->path() + "/demo.fdb"));
    ASSERT_FALSE(avisos.isEmpty());
    for (const QString &a : avisos)
      EXPECT_TRUE(a.endsWith(QString::fromUtf8("está aberto por outro programa (o Qelvadi já está aberto nesta máquina?). "
                                               "Feche-o e abra o Qelvadi novamente.")))
          << a.toStdString();
  }

  primeiro.terminate();
  ASSERT_TRUE(primeiro.waitForFinished(120000));
  dlg.Clear();
  TfrmExporta depois;
  EXPECT_TRUE(depois.Conectado());
  EXPECT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
}

}  // namespace

// The demo installation on a database of a Firebird server (demo-db --servidor, as scripts/run.sh
// passes it): conexao.dat names the server and is kept by later runs, the query user becomes a
// login of the server, and the main form reads the demo data through the server as that user.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/data/FirebirdConnection.h"
#include "tests/support/ServidorFirebird.h"

namespace {

// Runs the demo installer and the export driver as separate processes and judges them by exit
// code, output, the files left in the installation folder and what the database then holds.
// AmbienteDemo builds the environment the child processes get, Roda runs one and waits for it, and
// Le reads back a file it wrote. The steps inside each test depend on their order, since every run
// works on the folder and the database as the run before left them.
struct Execucao {
  int codigo = -1;
  QString saida;
};

Execucao Roda(const QString &programa, const QStringList &argumentos, const QProcessEnvironment &ambiente) {
  QProcess p;
  p.setProcessEnvironment(ambiente);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(programa, argumentos);
  // Waits up to five minutes. ASSERT_TRUE needs a void function, so a timeout or a failed start is
  // recorded with EXPECT_TRUE and the function still returns.
  EXPECT_TRUE(p.waitForFinished(300000)) << programa.toStdString();
  // A crash becomes -1, so it cannot pass for the exit codes 0 or 1 that the tests expect.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike to
// the caller.
QByteArray Le(const QString &arquivo) {
  QFile f(arquivo);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Starts from the system environment so that the child keeps its paths; the offscreen platform
// lets Qt run without a display.
QProcessEnvironment AmbienteDemo(const testsupport::ServidorFirebird &servidor) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QELVADI_SENHA_FIREBIRD_PADRAO"), servidor.Senha());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return env;
}

TEST(DemoServidor, DemonstracaoPeloServidorComUsuarioDeConsulta) {
  testsupport::ServidorFirebird servidor;
  const QString endereco = servidor.Endereco(servidor.CriaBanco(QStringLiteral("demo"), true));
  const QProcessEnvironment env = AmbienteDemo(servidor);
  QTemporaryDir pasta;

  Execucao r = Roda(QStringLiteral(DEMO_DB), {pasta.path(), QStringLiteral("--servidor"), endereco}, env);
  ASSERT_EQ(r.codigo, 0) << r.saida.toStdString();
  EXPECT_TRUE(r.saida.contains(QStringLiteral("mantido"))) << r.saida.toStdString();
  const QByteArray conexao = Le(pasta.filePath(QStringLiteral("conexao.dat")));
  // The line break is part of the match, so a value that merely begins with the address fails.
  EXPECT_TRUE(conexao.contains("[DATABASE]=" + endereco.toUtf8() + "\r\n")) << conexao.constData();
  const QString senhaConsulta = QSettings(pasta.filePath(QStringLiteral("qelvadi.conf")), QSettings::IniFormat)
                                    .value(QStringLiteral("Instalacao/SENHA_CONSULTA"))
                                    .toString();
  // A missing key would give an empty string, and the comparison after the second run would then
  // hold for two absent passwords.
  EXPECT_EQ(senhaConsulta.size(), 64);

  // Run again as scripts/run.sh does, without the option: the server stays, and so does the
  // query user's password.
  r = Roda(QStringLiteral(DEMO_DB), {pasta.path()}, env);
  ASSERT_EQ(r.codigo, 0) << r.saida.toStdString();
  EXPECT_EQ(Le(pasta.filePath(QStringLiteral("conexao.dat"))), conexao);
  EXPECT_EQ(QSettings(pasta.filePath(QStringLiteral("qelvadi.conf")), QSettings::IniFormat)
                .value(QStringLiteral("Instalacao/SENHA_CONSULTA"))
                .toString(),
            senhaConsulta);

  QFile consulta(pasta.filePath(QStringLiteral("consulta.sql")));
  ASSERT_TRUE(consulta.open(QIODevice::WriteOnly));
  // The engine itself reports who is connected and over which protocol, so the exported row proves
  // both the login and the road through the server.
  consulta.write("[ALIAS_EMP_REV]=R\r\nselect R.REVENDA, current_user as USUARIO, (select A.MON$REMOTE_PROTOCOL "
                 "from MON$ATTACHMENTS A where A.MON$ATTACHMENT_ID = current_connection) as PROTOCOLO\r\n"
                 "  from GER_REVENDA R where (#EMPRESA/REVENDA)\r\n");
  // Closing flushes the text to disk before the driver, another process, reads it.
  consulta.close();
  const QString csv = pasta.filePath(QStringLiteral("saida.csv"));
  r = Roda(QStringLiteral(EXPORTA_DRIVER),
           {"--app-dir", pasta.path(), "--file", consulta.fileName(), "--pairs", "1.1", "--csv", csv}, env);
  EXPECT_EQ(r.codigo, 0) << r.saida.toStdString();
  // The byte order mark is dropped, and so is the empty piece after the last line break: a header
  // and one row give 2.
  const QStringList linhas = QString::fromUtf8(Le(csv)).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(linhas.size(), 2) << r.saida.toStdString();
  EXPECT_EQ(linhas[1], QStringLiteral("\"1\";\"QELVADI_CONSULTA\";\"TCPv4\""));
}

// A database that is not on the server yet is built there; one whose build fails is removed, so
// that the next run does not take it as made.
TEST(DemoServidor, CriaOBancoNoServidorOuNaoDeixaNada) {
  testsupport::ServidorFirebird servidor;
  const QString banco = QDir(servidor.Pasta()).filePath(QStringLiteral("db/novo.fdb"));
  QTemporaryDir scripts, pasta;
  QDir(scripts.path()).mkpath(QStringLiteral("schema"));
  QDir(scripts.path()).mkpath(QStringLiteral("seed"));
  // The assertion leaves only the lambda, not the test. Opening with WriteOnly truncates, so a
  // second call with the same name replaces the script.
  const auto Script = [&](const QString &nome, const QByteArray &texto) {
    QFile f(scripts.filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
  };
  Script(QStringLiteral("schema/001_revenda.sql"),
         "create table GER_REVENDA (EMPRESA integer, REVENDA integer, DIR_ARQUIVOS varchar(200));\n"
         "create table GER_FUNCAO_USUARIO (USUARIO integer, FUNCAO integer);\n");
  // The first statement is valid and the second is not, so the build fails when there is already
  // something to remove.
  Script(QStringLiteral("seed/001_revenda.sql"), "insert into GER_REVENDA values (1, 1, null);\nisto não é SQL;\n");
  QProcessEnvironment env = AmbienteDemo(servidor);
  env.insert(QStringLiteral("QELVADI_DB_DIR"), scripts.path());
  // Both runs share these arguments; only the seed script differs between them.
  const QStringList argumentos{pasta.path(), QStringLiteral("/exemplos"), QStringLiteral("--servidor"),
                               servidor.Endereco(banco)};

  Execucao r = Roda(QStringLiteral(DEMO_DB), argumentos, env);
  EXPECT_EQ(r.codigo, 1) << r.saida.toStdString();
  EXPECT_FALSE(QFile::exists(banco));
  EXPECT_FALSE(QFile::exists(pasta.filePath(QStringLiteral("conexao.dat"))));

  // The schema script creates its tables unconditionally, so this run could not succeed on a
  // database left over from the failed one.
  Script(QStringLiteral("seed/001_revenda.sql"), "insert into GER_REVENDA values (1, 1, null);\n");
  r = Roda(QStringLiteral(DEMO_DB), argumentos, env);
  ASSERT_EQ(r.codigo, 0) << r.saida.toStdString();
  EXPECT_TRUE(r.saida.contains(QStringLiteral("criado"))) << r.saida.toStdString();
  auto c = servidor.Conecta(banco);
  auto st = c->Prepare(QStringLiteral("select DIR_ARQUIVOS from GER_REVENDA"));
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  // The seed inserts null here, so the value can only come from the folder argument.
  EXPECT_EQ(st->GetValue(0).toString(), QStringLiteral("/exemplos"));
  st->CloseCursor();
}

}  // namespace

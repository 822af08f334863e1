// The tool reaching the database through the dealership's server, configured the way an
// installation writes it: conexao.dat with host/port:path.
#include <gtest/gtest.h>

#include <QProcess>

#include "tests/servidor/InstalacaoServidor.h"

namespace {

struct Execucao {
  int codigo = -1;
  QString saida;
};

Execucao Roda(const QString &Programa, const QStringList &Argumentos, int Limite = 120000) {
  QProcess p;
  p.start(Programa, Argumentos);
  EXPECT_TRUE(p.waitForFinished(Limite)) << Programa.toStdString();
  Execucao r;
  r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.saida = QString::fromUtf8(p.readAllStandardOutput());
  return r;
}

// The main form end to end through the server: start-up from veltra.ini and conexao.dat, the
// dealership choice, the query and the CSV; the query itself reports that it came over TCP.
TEST(ConexaoServidor, FormularioPrincipalPeloServidor) {
  testsupport::InstalacaoServidor inst;
  {
    auto c = inst.Conecta();
    c->ExecuteDirect(QStringLiteral("insert into MOV_TESTE values (1, 1, 1, 'Pneu', 10)"));
    c->ExecuteDirect(QStringLiteral("insert into MOV_TESTE values (2, 1, 2, 'Óleo', 20)"));
  }
  inst.Grava(QStringLiteral("consulta.sql"),
             "[ALIAS_EMP_REV]=M\r\n"
             "select M.ID, M.DESCRICAO, (select A.MON$REMOTE_PROTOCOL from MON$ATTACHMENTS A\r\n"
             "  where A.MON$ATTACHMENT_ID = current_connection) as PROTOCOLO\r\n"
             "  from MOV_TESTE M where (#EMPRESA/REVENDA) order by M.ID\r\n");
  const QString csv = inst.pasta.filePath(QStringLiteral("saida.csv"));
  const Execucao r = Roda(QStringLiteral(EXPORTA_DRIVER),
                          {"--app-dir", inst.pasta.path(), "--file", inst.pasta.filePath(QStringLiteral("consulta.sql")),
                           "--pairs", "1.2", "--csv", csv});
  EXPECT_EQ(r.codigo, 0) << r.saida.toStdString();
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << r.saida.toStdString();
  const QStringList linhas = QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(linhas.size(), 2) << linhas.join('\n').toStdString();
  EXPECT_EQ(linhas[1], QString::fromUtf8("\"2\";\"Óleo\";\"TCPv4\""));
}

}  // namespace

// The server lost: killed in the middle of an apply, or not running when the tool starts.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <thread>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "tests/servidor/InstalacaoServidor.h"

namespace {

QString RodaDriver(const testsupport::InstalacaoServidor &inst, int &codigo, qint64 &ms) {
  inst.Grava(QStringLiteral("consulta.sql"), "[ALIAS_EMP_REV]=M\r\nselect count(*) as QTDE from MOV_TESTE M where (#EMPRESA/REVENDA)\r\n");
  QProcess p;
  QElapsedTimer relogio;
  relogio.start();
  p.start(QStringLiteral(EXPORTA_DRIVER),
          {"--app-dir", inst.pasta.path(), "--file", inst.pasta.filePath(QStringLiteral("consulta.sql")), "--pairs",
           "1.1", "--csv", inst.pasta.filePath(QStringLiteral("saida.csv"))});
  EXPECT_TRUE(p.waitForFinished(120000));
  ms = relogio.elapsed();
  codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Killed while one apply of many records runs: the client gets the connection error (no crash,
// no hang, the change log kept), the server rolls the transaction back when it comes back, and
// the tool starts again as before.
TEST(QuedaServidor, MortoNoMeioDeUmaGravacaoNadaFicaPelaMetade) {
  testsupport::InstalacaoServidor inst;
  const int total = 20000;
  auto conexao = inst.Conecta();
  data::Provider provedor(conexao.get(), QStringLiteral("dspMov"));
  data::ClientDataSet cds(QStringLiteral("cdsMov"));
  cds.SetProvider(&provedor);
  cds.SetCommandText(QStringLiteral("select ID, EMPRESA, REVENDA, DESCRICAO, VALOR from MOV_TESTE"));
  cds.Open();
  cds.FieldByName(QStringLiteral("ID")).ProviderFlags |= data::InKey;
  for (int i = 1; i <= total; ++i) {
    cds.Append();
    cds.FieldByName(QStringLiteral("ID")).SetAsInteger(i);
    cds.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    cds.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(1);
    cds.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("Item %1").arg(i));
    cds.Post();
  }
  // The kill comes once the server has written part of the records, seen from another attachment.
  std::atomic<bool> morto{false};
  std::thread matador([&] {
    auto monitor = inst.Conecta();
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < 60000) {
      auto st = monitor->Prepare(QStringLiteral(
          "select coalesce(max(S.MON$RECORD_INSERTS), 0) from MON$TRANSACTIONS T "
          "join MON$RECORD_STATS S on S.MON$STAT_ID = T.MON$STAT_ID "
          "where T.MON$ATTACHMENT_ID <> current_connection"));
      st->Execute();
      const long long feitos = st->Fetch() ? st->GetInt64(0) : 0;
      st->CloseCursor();
      if (feitos >= 500) break;
      QThread::msleep(5);
    }
    monitor.reset();
    inst.servidor.Mata();
    morto = true;
  });
  QString erro;
  try {
    cds.ApplyUpdates(-1);
  } catch (const data::DatabaseError &e) {
    erro = e.ServerMessage();
  }
  matador.join();
  ASSERT_TRUE(morto);
  EXPECT_FALSE(erro.isEmpty()) << "the lost server is reported";
  EXPECT_EQ(cds.ChangeCount(), total) << "nothing taken as written";

  inst.servidor.Inicia();
  EXPECT_EQ(inst.Numero(QStringLiteral("select count(*) from MOV_TESTE")), 0);
  int codigo = -1;
  qint64 ms = 0;
  const QString saida = RodaDriver(inst, codigo, ms);
  EXPECT_EQ(codigo, 0) << saida.toStdString();
}

// No server at the address of conexao.dat: start-up says so within a bounded time.
TEST(QuedaServidor, ServidorParadoNaPartida) {
  testsupport::InstalacaoServidor inst;
  inst.servidor.Mata();
  int codigo = -1;
  qint64 ms = 0;
  const QString saida = RodaDriver(inst, codigo, ms);
  EXPECT_NE(codigo, 0);
  EXPECT_TRUE(saida.contains(QString::fromUtf8("mtError: [Erro 2004] Não consegui conectar com o banco de dados.")))
      << saida.toStdString();
  EXPECT_LT(ms, 30000);
}

}  // namespace

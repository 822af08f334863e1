// Stopping the main form's query on a shared server when the engine does not honour the request,
// and the query's connection lost under it. The desktop ends its side within seconds either way
// and says what happened; the server serves the next query.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QProcess>
#include <QThread>
#include <QElapsedTimer>
#include <atomic>
#include <thread>

#include "app/frmExporta.h"
#include "components/grade/cxDBGridZyn.h"
#include "core/configuracao/Instalacao.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DatabaseScripts.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "tests/servidor/InstalacaoServidor.h"
#include "tests/support/ExecucaoInterrompida.h"

namespace {

QStringList Argumentos(const testsupport::InstalacaoServidor &inst, const QByteArray &sql) {
  inst.Grava(QStringLiteral("consulta.sql"), "[USA_DATA]=N\r\n" + sql + "\r\n");
  return {"--app-dir", inst.pasta.path(), "--file", inst.pasta.filePath(QStringLiteral("consulta.sql")), "--pairs",
          "1.1",       "--csv",          inst.pasta.filePath(QStringLiteral("saida.csv"))};
}

QStringList LinhasCSV(const testsupport::InstalacaoServidor &inst) {
  QFile f(inst.pasta.filePath(QStringLiteral("saida.csv")));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts) : QStringList();
}

// A SIMILAR TO match that backtracks: the server looks for no request meanwhile. A termination
// request still ends exporta-driver within seconds: the query's link to the server is cut and the
// message says the server may go on with it; the earlier file stays, and the server answers the
// next query. Run as the desktop's own user and as the installation's query user.
TEST(ParadaServidor, ConsultaQueNaoParaTemALigacaoCortada) {
  for (const bool usuarioConsulta : {false, true}) {
    SCOPED_TRACE(usuarioConsulta ? "query user" : "desktop's own user");
    testsupport::InstalacaoServidor inst;
    if (usuarioConsulta) inst.ComUsuarioDeConsulta();
    {
      // The guard lets the pattern through here.
      QFile conf(inst.pasta.filePath(QStringLiteral("qelvadi.conf")));
      ASSERT_TRUE(conf.open(QIODevice::Append));
      conf.write(testsupport::kConfConsultaSemFim);
    }
    inst.Grava(QStringLiteral("saida.csv"), "anterior\r\n");
    const testsupport::ExecucaoInterrompida r = testsupport::RodaEInterrompe(
        QStringLiteral(EXPORTA_DRIVER), Argumentos(inst, testsupport::kConsultaSemFim), 1000, 30000);
    ASSERT_TRUE(r.executou) << r.erros.toStdString() << r.saida.toStdString();
    ASSERT_TRUE(r.terminou) << "the query kept the program waiting";
    EXPECT_EQ(r.codigo, 1) << r.erros.toStdString() << r.saida.toStdString();
    EXPECT_EQ(r.saida, QString()) << "nobody reads a window on the way out";
    EXPECT_TRUE(r.erros.contains(QString::fromUtf8("A consulta não parou quando pedido e a conexão dela com o servidor "
                                                   "de banco de dados foi encerrada: nada foi exportado. O servidor "
                                                   "pode continuar trabalhando nela")))
        << r.erros.toStdString();
    EXPECT_EQ(LinhasCSV(inst), QStringList("anterior"));
    EXPECT_EQ(inst.Numero(QStringLiteral("select 7 from RDB$DATABASE")), 7);
  }
}

// The query's connection lost while the server runs it: the server killed (the error log is out
// of reach too: the failure goes to the program's standard error), or the query's attachment
// ended by whoever looks after the server (the log is reached through the desktop's own
// connection). The user reads that the connection was lost, not a failed statement, nor the
// failure to log it (the log's own time is read from the server that is gone).
TEST(ParadaServidor, ConexaoPerdidaEDitaComoTal) {
  const QString perdida = QString::fromUtf8(
      "mtError: Conexão com o servidor de banco de dados perdida! Verifique se o servidor está no ar e execute a "
      "consulta novamente.");
  for (const bool servidorMorto : {true, false}) {
    SCOPED_TRACE(servidorMorto ? "server killed" : "attachment ended");
    testsupport::InstalacaoServidor inst;
    inst.ComUsuarioDeConsulta();
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setReadChannel(QProcess::StandardError);
    p.start(QStringLiteral(EXPORTA_DRIVER),
            Argumentos(inst, "select count(*) as N from RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, RDB$TYPES D"));
    ASSERT_TRUE(p.waitForStarted());
    QByteArray erros;
    while (!erros.contains("executando") && p.waitForReadyRead(30000)) erros += p.readAllStandardError();
    ASSERT_TRUE(erros.contains("executando")) << erros.toStdString();
    QThread::msleep(500);
    if (servidorMorto) {
      inst.servidor.Mata();
    } else {
      auto c = inst.Conecta();
      c->ExecuteDirect(QStringLiteral("delete from MON$ATTACHMENTS where MON$USER = 'QELVADI_CONSULTA'"));
    }
    const bool terminou = p.waitForFinished(60000);
    if (!terminou) p.kill();
    ASSERT_TRUE(terminou);
    const QString saida = QString::fromUtf8(p.readAllStandardOutput());
    erros += p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(saida.startsWith(perdida + QLatin1Char('\n'))) << saida.toStdString();
    if (servidorMorto) {
      EXPECT_TRUE(erros.contains("Erro ao executar o comando sql: ")) << erros.toStdString();
      inst.servidor.Inicia();
    } else {
      EXPECT_EQ(inst.Numero(QStringLiteral("select count(*) from GER_LOG_ERRO where SQL containing 'RDB$TYPES D'")), 1);
    }
    EXPECT_EQ(inst.Numero(QStringLiteral("select 7 from RDB$DATABASE")), 7);
  }
}

// The query's connection already gone when a run starts (ended by whoever looks after the server
// since the last run): its first call, the transaction's start, fails. The user reads that the
// connection was lost, the failure is logged when the log can be reached, and the next run opens
// the connection again and runs. On the query user's connection and on the desktop's own, which
// the log shares.
TEST(ParadaServidor, ConexaoPerdidaAntesDaConsultaEReabertaNaSeguinte) {
  const QString perdida = QString::fromUtf8(
      "Conexão com o servidor de banco de dados perdida! Verifique se o servidor está no ar e execute a consulta "
      "novamente.");
  for (const bool usuarioConsulta : {true, false}) {
    SCOPED_TRACE(usuarioConsulta ? "query user" : "desktop's own user");
    testsupport::InstalacaoServidor inst;
    if (usuarioConsulta) inst.ComUsuarioDeConsulta();
    inst.Grava(QStringLiteral("consulta.sql"),
               "[USA_DATA]=N\r\nselect NOME_FANTASIA from GER_REVENDA order by REVENDA\r\n");
    dialogs::ScriptedDialogs dlg;
    dialogs::ScopedDialogs escopo{dlg};
    Configuracao::DefineDiretorioExecutavel(inst.pasta.path());
    const auto semPasta = qScopeGuard([] { Configuracao::DefineDiretorioExecutavel({}); });
    TfrmExporta form;
    ASSERT_TRUE(form.Conectado());
    form.AbreArquivo = [&](const QString &, QString &arquivo) {
      arquivo = inst.pasta.filePath(QStringLiteral("consulta.sql"));
      return true;
    };
    dialogs::Guarded([&] { form.btnExploraClick(); });
    form.edtEmpresaRevenda->setText(QStringLiteral("1.1"));
    const auto Executa = [&] {
      dlg.Clear();
      form.pgcGeral->setCurrentWidget(form.tstArquivo);
      dialogs::Guarded([&] { form.btnExecutarClick(); });
    };
    const auto Linhas = [&] {
      const data::ClientDataSet *cds = form.cxdbgrdResultado->DataSet();
      return cds && cds->Active() ? cds->RecordCount() : -1;
    };
    Executa();
    ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
    ASSERT_EQ(Linhas(), 2);

    // The attachment the query ran on, ended from elsewhere.
    long long id = -1;
    {
      auto st = udmConexao::Conexao().ConexaoConsulta().Prepare(QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE"));
      st->Execute();
      ASSERT_TRUE(st->Fetch());
      id = st->GetInt64(0);
    }
    inst.Conecta()->ExecuteDirect(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = %1").arg(id));
    ASSERT_EQ(inst.Numero(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID = %1").arg(id)), 0);

    Executa();
    ASSERT_EQ(dlg.Shown().size(), 1) << dlg.Last().text.toStdString();
    EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
    EXPECT_EQ(dlg.Last().text, perdida);
    EXPECT_NE(form.pgcGeral->currentWidget(), form.tstResultado);
    // The log is written through the desktop's own connection: reached only while that one lives.
    EXPECT_EQ(inst.Numero(QStringLiteral("select count(*) from GER_LOG_ERRO where SQL containing 'GER_REVENDA'")),
              usuarioConsulta ? 1 : 0);

    Executa();
    EXPECT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
    EXPECT_EQ(form.pgcGeral->currentWidget(), form.tstResultado);
    EXPECT_EQ(Linhas(), 2);
  }
}


// The shared connection, its link cut to end a run, opened again as the run ends: when that fails
// (the server out of reach, or on SQL Server a session that refuses the Brazilian language, the
// road taken here on this server) it is left closed, and the next run opens it again and runs,
// instead of failing on a closed connection until the program restarts.
TEST(ParadaServidor, CompartilhadaNaoReabertaAposOCorteReabreNaSeguinte) {
  testsupport::InstalacaoServidor inst;
  dialogs::ScriptedDialogs dlg;
  dialogs::ScopedDialogs escopo{dlg};
  Configuracao::DefineDiretorioExecutavel(inst.pasta.path());
  const auto semPasta = qScopeGuard([] { Configuracao::DefineDiretorioExecutavel({}); });
  TfrmExporta form;
  ASSERT_TRUE(form.Conectado());
  TdmConexao &dm = udmConexao::Conexao();
  ASSERT_EQ(&dm.ConexaoConsulta(), &dm.SQLConnection);
  ASSERT_NE(UAplicacao::Aplicacao, nullptr);
  const QString banco = UAplicacao::Aplicacao->BancoDados();
  const auto voltaBanco = qScopeGuard([&] { UAplicacao::Aplicacao->SetBancoDados(banco); });

  // Seconds of work at the server: the link is cut while it runs, with the kind already switched
  // so that the reopen as the run ends fails.
  dm.cdsAux.SetCommandText(
      QStringLiteral("select count(*) as N from RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, RDB$TYPES D"));
  std::atomic<bool> cortou = false, fim = false;
  dm.PreparaCancelamento();
  std::thread corta([&] {
    QThread::msleep(300);
    UAplicacao::Aplicacao->SetBancoDados(QStringLiteral("SQLSERVER"));
    QElapsedTimer t;
    t.start();
    while (!fim && !(cortou = dm.AbandonaConsulta()) && t.elapsed() < 30000) QThread::msleep(50);
  });
  EXPECT_ANY_THROW(dm.AbreSomenteLeitura(dm.cdsAux));
  fim = true;
  corta.join();
  ASSERT_TRUE(cortou);
  EXPECT_FALSE(dm.SQLConnection.IsOpen());

  // The kind back (the server answering the session again): the next run opens it and runs.
  UAplicacao::Aplicacao->SetBancoDados(banco);
  dm.cdsAux.Close();
  dm.cdsAux.SetCommandText(QStringLiteral("select 7 as N from RDB$DATABASE"));
  ASSERT_NO_THROW(dm.AbreSomenteLeitura(dm.cdsAux));
  EXPECT_EQ(dm.cdsAux.FieldByName(QStringLiteral("N")).AsInteger(), 7);
  EXPECT_TRUE(dm.SQLConnection.IsOpen());
}

}  // namespace

// A DISTINCT over a cross join of wide rows: the server writes its sort to its temporary files, a
// few hundred MB a second, and looks for no request while it does. The files are the server's,
// on its machine, beyond what the desktop can measure; what the desktop does reach is the link,
// and once it is cut the server drops the sort and its files. Two GB at most if nothing stopped it.
TEST(ParadaServidor, OrdenacaoNoTemporarioDoServidorLiberadaQuandoALigacaoECortada) {
  testsupport::InstalacaoServidor inst;
  inst.Grava(QStringLiteral("saida.csv"), "anterior\r\n");
  const QByteArray sql =
      "select count(*) as N from (select distinct A.RDB$TYPE_NAME || cast(lpad('', 4000, 'x') as varchar(4000)) || "
      "B.RDB$TYPE_NAME || C.RDB$TYPE_NAME as W from RDB$TYPES A cross join RDB$TYPES B cross join (select first 8 "
      "RDB$TYPE_NAME from RDB$TYPES) C)";
  std::atomic<bool> rodando{true};
  std::atomic<qint64> maior{0};
  std::thread vigia([&] {
    while (rodando) {
      maior = std::max<qint64>(maior, inst.servidor.TemporarioBytes());
      QThread::msleep(100);
    }
  });
  const testsupport::ExecucaoInterrompida r =
      testsupport::RodaEInterrompe(QStringLiteral(EXPORTA_DRIVER), Argumentos(inst, sql), 1500, 30000);
  rodando = false;
  vigia.join();
  ASSERT_TRUE(r.executou) << r.erros.toStdString() << r.saida.toStdString();
  ASSERT_TRUE(r.terminou) << "the query kept the program waiting";
  EXPECT_EQ(r.codigo, 1) << r.erros.toStdString() << r.saida.toStdString();
  EXPECT_EQ(LinhasCSV(inst), QStringList("anterior"));
  EXPECT_GT(maior, 50LL * 1024 * 1024) << "the sort never reached the server's temporary files";
  QElapsedTimer relogio;
  relogio.start();
  while (inst.servidor.TemporarioBytes() > 0 && relogio.elapsed() < 10000) QThread::msleep(100);
  EXPECT_EQ(inst.servidor.TemporarioBytes(), 0) << "the server kept the sort after the link was cut";
  EXPECT_EQ(inst.Numero(QStringLiteral("select 7 from RDB$DATABASE")), 7);
}

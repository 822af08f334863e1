// The connection module: driver settings per database kind, opening and its failures, the SQL
// trace, the memory trim, the server-method proxy and the SQL client dataset.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/conexao/AberturaAntecipada.h"
#include "core/conexao/AposConectar.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/prxVeltra.h"
#include "platform/data/DatabaseScripts.h"
#include "tests/core/ConexaoFixture.h"

namespace {

struct Contexto {
  Contexto() { Aplicacao = &apl; }
  ~Contexto() { Aplicacao = nullptr; }
  TAplicacao apl;
};

}  // namespace

// A dataset's parameters are the markers of its text as the kind of its connection reads it (a
// bracketed name is a name on SQL Server), read again before it runs when the connection was set
// after the text.
TEST(SQLDataSetParametros, LidosComoOTipoDaConexaoLe) {
  const QString sql = QStringLiteral("select [a:b], X from T where Y = :d");
  const auto nomes = [](const TSQLDataSet &ds) {
    QStringList out;
    for (const data::Param &p : ds.Params()) out << p.Name().toUpper();
    return out;
  };
  data::ConnectionParams cp;
  cp.kind = QStringLiteral("SQLSERVER");
  cp.database = QStringLiteral("nenhum");
  const auto sqlServer = data::CreateConnection(cp);
  TSQLDataSet antes(QStringLiteral("antes"));
  antes.SQLConnection = sqlServer.get();
  antes.SetCommandText(sql);
  EXPECT_EQ(nomes(antes), QStringList{"D"});
  TSQLDataSet depois(QStringLiteral("depois"));
  depois.SetCommandText(sql);
  EXPECT_EQ(nomes(depois), (QStringList{"B", "D"})) << "Firebird's reading while there is no connection";
  depois.Params().ParamByName(QStringLiteral("D")).SetValue(7);
  depois.SQLConnection = sqlServer.get();
  EXPECT_ANY_THROW(depois.Open());  // no server behind it
  EXPECT_EQ(nomes(depois), QStringList{"D"});
  EXPECT_EQ(depois.Params().ParamByName(QStringLiteral("D")).Value().toInt(), 7);
}

TEST(ConexaoParametros, DriverEParametrosPorTipoDeBanco) {
  struct Caso {
    const char *banco, *driverBanco, *database, *espelhado;
    const char *driverName, *connectionName, *libraryName;
    QStringList params;
  };
  const Caso casos[] = {
      {"ORACLE", "dbexpoda40.dll", "ORCL", "", "DevartOracle", "Devart Oracle", "dbexpoda40.dll",
       {"EnableBCD=False", "BlobSize=-1", "Oracle TransIsolation=ReadCommited", "DataBase=ORCL", "User_Name=ZYN",
        "Password=segredo", "UseUnicode=True", "CharLength=1", "TrimFixedChar=True"}},
      {"ORACLE", "dbxora30.dll", "ORCL", "", "ORACLE", "ORACLE", "dbxora.dll", {}},
      {"INTERBASE", "dbxint30.dll", "/dados/banco.fdb", "", "Firebird", "FBConnection", "dbxfb.dll",
       {"EnableBCD=False", "BlobSize=-1", "CommitRetain=False", "LocaleCode=0000", "RoleName=RoleName",
        "IsolationLevel=ReadCommited", "WaitOnLocks=True", "SQLDialect=3", "VendorLib=fbclient.dll",
        "DataBase=/dados/banco.fdb", "User_Name=sysdba", "Password=kribun"}},
      {"DB2", "", "DBX", "", "DB2", "DB2", "dbexpdb2.dll",
       {"EnableBCD=False", "BlobSize=-1", "LocaleCode=0000", "DB2 TransIsolation=ReadCommited", "DataBase=DBX",
        "User_Name=ZYN", "Password=segredo"}},
      {" SQLSERVER ", "dbexpsda40.dll", "srv:base", "", "DevartSQLServer", "Devart SQL Server", "dbexpsda40.dll",
       {"EnableBCD=False", "BlobSize=-1", "HostName=srv", "DataBase=base", "User_Name=ZYN", "Password=segredo",
        "ErrorResourceFile=", "LocaleCode=0000", "MSSQL TransIsolation=ReadCommited", "OS Authentication=False"}},
      {"SQLSERVER", "dbxmss30.dll", "srv:base", "espelho", "MSSQL", "MSSQLConnection", "dbxmss.dll",
       {"EnableBCD=False", "BlobSize=-1", "HostName=srv", "DataBase=base", "Custom String=FailoverPartner=espelho",
        "User_Name=ZYN", "Password=segredo", "ErrorResourceFile=", "LocaleCode=0000",
        "MSSQL TransIsolation=ReadCommited", "OS Authentication=False"}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::string(c.banco) + " " + c.driverBanco);
    Contexto ctx;
    ctx.apl.SetBancoDados(QString::fromLatin1(c.banco));
    ctx.apl.SetDriverBanco(QString::fromLatin1(c.driverBanco));
    ctx.apl.SetDataBase(QString::fromLatin1(c.database));
    ctx.apl.SetEspelhado(QString::fromLatin1(c.espelhado));
    ctx.apl.SetSenhadoBanco(QStringLiteral("segredo"));
    TdmConexao dm;
    dm.AtribuiConexao();
    EXPECT_EQ(ctx.apl.BancoDados(), QString::fromLatin1(c.banco).trimmed());
    EXPECT_EQ(dm.SQLConnection.DriverName, QString::fromLatin1(c.driverName));
    EXPECT_EQ(dm.SQLConnection.ConnectionName, QString::fromLatin1(c.connectionName));
    EXPECT_EQ(dm.SQLConnection.LibraryName, QString::fromLatin1(c.libraryName));
    if (!c.params.isEmpty()) {
      EXPECT_EQ(dm.SQLConnection.DriverParams, c.params);
    }
    EXPECT_EQ(dm.QuantidadeServidores(), 1);
  }
}

// The installation's SQL Server driver (FreeTDS through ODBC) has no mirror failover: the mirror
// stays in the parameters and the log says once that it is not used.
TEST(ConexaoParametros, EspelhoDoSqlServerDitoUmaVezNoLog) {
  static QStringList avisos;
  avisos.clear();
  const QtMessageHandler anterior = qInstallMessageHandler(
      [](QtMsgType t, const QMessageLogContext &, const QString &m) {
        if (t == QtWarningMsg) avisos << m;
      });
  for (int i = 0; i < 2; ++i) {
    Contexto ctx;
    ctx.apl.SetBancoDados(QStringLiteral("SQLSERVER"));
    ctx.apl.SetDataBase(QStringLiteral("srv:base"));
    ctx.apl.SetEspelhado(QStringLiteral("espelho-unico-deste-teste"));
    TdmConexao dm;
    dm.AtribuiConexao();
    EXPECT_EQ(dm.SQLConnection.ParamValue(QStringLiteral("Custom String")),
              QStringLiteral("FailoverPartner=espelho-unico-deste-teste"));
  }
  qInstallMessageHandler(anterior);
  ASSERT_EQ(avisos.filter(QStringLiteral("espelho-unico-deste-teste")).size(), 1) << avisos.join(u'\n').toStdString();
  EXPECT_TRUE(avisos.filter(QStringLiteral("espelho-unico-deste-teste")).first().contains(QStringLiteral("não usado")));
}

TEST(ConexaoParametros, HostDoSqlServerSeparadoNoPrimeiroDoisPontos) {
  const std::pair<const char *, QStringList> casos[] = {
      {"srv:base", {"HostName=srv", "DataBase=base"}},
      {"base", {"HostName=", "DataBase=base"}},
      {"srv:base:2", {"HostName=srv", "DataBase=base:2"}},
  };
  for (const auto &[database, esperado] : casos) {
    Contexto ctx;
    ctx.apl.SetBancoDados(QStringLiteral("SQLSERVER"));
    ctx.apl.SetDataBase(QString::fromLatin1(database));
    TdmConexao dm;
    dm.AtribuiConexao();
    EXPECT_EQ(dm.SQLConnection.DriverParams.mid(2, 2), esperado) << database;
  }
}

TEST(ConexaoParametros, SenhaPadraoDoFirebirdQuandoPedida) {
  Contexto ctx;
  ctx.apl.SetBancoDados(QStringLiteral("INTERBASE"));
  ctx.apl.SetUsuarioPadraoFirebird(true);
  TdmConexao dm;
  dm.AtribuiConexao();
  EXPECT_EQ(dm.SQLConnection.ParamValue(QStringLiteral("Password")), "pendrakos");
}

TEST(ConexaoParametros, TipoDesconhecidoNaoDefineDriverMasCriaServidor) {
  Contexto ctx;
  ctx.apl.SetBancoDados(QStringLiteral("POSTGRES"));
  TdmConexao dm;
  dm.AtribuiConexao();
  EXPECT_TRUE(dm.SQLConnection.DriverName.isEmpty());
  EXPECT_EQ(dm.QuantidadeServidores(), 1);
  EXPECT_THROW(dm.Conecta(), EErroConexao);
}

TEST(ConexaoFalhas, ConexaoQueNaoAbreDaOErroNumerado) {
  QTemporaryDir dir;
  struct Caso {
    const char *banco;
    QString database;
  };
  const Caso casos[] = {
      {"INTERBASE", dir.filePath(QStringLiteral("nao-existe.fdb"))},
      {"DB2", QStringLiteral("DBX")},
      // FreeTDS to a loopback port where nothing listens.
      {"SQLSERVER", QStringLiteral("127.0.0.1,1:banco")},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.banco);
    Contexto ctx;
    ctx.apl.SetBancoDados(QString::fromLatin1(c.banco));
    ctx.apl.SetDataBase(c.database);
    TdmConexao dm;
    dm.AtribuiConexao();
    try {
      dm.Conecta();
      ADD_FAILURE() << "abriu";
    } catch (const EErroConexao &e) {
      EXPECT_EQ(e.Message(), "[Erro 2004] Não consegui conectar com o banco de dados.");
      EXPECT_FALSE(e.Detalhe().isEmpty());
    }
    EXPECT_FALSE(dm.SQLConnection.Connected());
  }
}

// The start-up's connection opened ahead on a thread of its own: the connection module's Open
// takes it for the very same parameters only, once; with other parameters it opens its own, and
// the one opened ahead is closed when its owner goes.
TEST(ConexaoAntecipada, TomadaSoPelosMesmosParametros) {
  testsupport::TestDatabase db;
  Contexto ctx;
  ctx.apl.SetBancoDados(QStringLiteral("INTERBASE"));
  ctx.apl.SetDataBase(db.Path());
  TdmConexao dm;
  dm.AtribuiConexao();
  const data::ConnectionParams params = dm.SQLConnection.ParametrosMotor();
  // The user attachments to the file, seen from one more of them.
  const auto anexos = [&] {
    auto c = db.OpenAnother();
    auto st = c->Prepare(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0"));
    st->Execute();
    return st->Fetch() ? st->GetValue(0).toInt() : -1;
  };
  for (const bool mesmos : {true, false}) {
    SCOPED_TRACE(mesmos ? "the same parameters" : "another user");
    data::ConnectionParams antes = params;
    if (!mesmos) antes.user = QStringLiteral("OUTRO");
    // Counted before and after the one opened ahead lives: while it lives, its thread may still
    // be attaching when another user asked.
    const int semConexao = anexos();
    {
      TAberturaAntecipada abertura(antes);
      ASSERT_TRUE(abertura.Iniciada());
      dm.Conecta();
      EXPECT_EQ(dm.ExecutaSQLInteger(QStringLiteral("select count(*) from DUAL")), 1);
      EXPECT_EQ(dm.ExecutaSQLString(QStringLiteral("select CURRENT_USER from RDB$DATABASE")).trimmed(), "SYSDBA");
      if (mesmos) EXPECT_EQ(TAberturaAntecipada::Toma(antes), nullptr) << "handed out twice";
    }
    // The module's connection is left, whether it was the one opened ahead or its own.
    EXPECT_EQ(anexos(), semConexao + 1);
    EXPECT_TRUE(dm.SQLConnection.Connected());
    dm.SQLConnection.Close();
  }
}

// A failure met ahead is the one the connection module's own opening meets, raised on the
// thread that asked; the next opening tries again by itself.
TEST(ConexaoAntecipada, FalhaDaAberturaEAMesmaDaConexao) {
  QTemporaryDir dir;
  Contexto ctx;
  ctx.apl.SetBancoDados(QStringLiteral("INTERBASE"));
  ctx.apl.SetDataBase(dir.filePath(QStringLiteral("nao-existe.fdb")));
  TdmConexao dm;
  dm.AtribuiConexao();
  const auto falha = [&dm] {
    try {
      dm.Conecta();
    } catch (const EErroConexao &e) {
      return QStringList{e.Message(), e.Detalhe(), e.Motivo()};
    }
    return QStringList{};
  };
  const QStringList semAbertura = falha();
  ASSERT_EQ(semAbertura.size(), 3);
  EXPECT_EQ(semAbertura[2], QStringLiteral("O arquivo do banco de dados [%1] não existe.")
                                .arg(dir.filePath(QStringLiteral("nao-existe.fdb"))));
  TAberturaAntecipada abertura(dm.SQLConnection.ParametrosMotor());
  ASSERT_TRUE(abertura.Iniciada());
  EXPECT_EQ(falha(), semAbertura);
  EXPECT_EQ(falha(), semAbertura);
  EXPECT_FALSE(dm.SQLConnection.Connected());
}

// Nothing is started for a connection bound to the thread that opens it, nor while another
// one is waiting to be taken.
TEST(ConexaoAntecipada, SoParaOClienteDoMotorEUmaDeCadaVez) {
  data::ConnectionParams sqlServer;
  sqlServer.kind = QStringLiteral("SQLSERVER");
  sqlServer.hostName = QStringLiteral("127.0.0.1,1");
  sqlServer.database = QStringLiteral("banco");
  EXPECT_FALSE(TAberturaAntecipada(sqlServer).Iniciada());
  QTemporaryDir dir;
  data::ConnectionParams firebird;
  firebird.database = dir.filePath(QStringLiteral("nao-existe.fdb"));
  TAberturaAntecipada primeira(firebird);
  EXPECT_TRUE(primeira.Iniciada());
  EXPECT_FALSE(TAberturaAntecipada(firebird).Iniciada());
  EXPECT_THROW(TAberturaAntecipada::Toma(firebird), data::DatabaseError);
  EXPECT_EQ(TAberturaAntecipada::Toma(firebird), nullptr);
}

TEST_F(ConexaoBanco, AbreOArquivoLocalEAtribuirDeNovoNaoMudaNada) {
  EXPECT_TRUE(dm.SQLConnection.Connected());
  EXPECT_EQ(dm.ExecutaSQLInteger(QStringLiteral("select count(*) from DUAL")), 1);
  TdmConexaoServer *servidor = &dm.Servidor();
  dm.AtribuiConexao();
  EXPECT_EQ(dm.QuantidadeServidores(), 1);
  EXPECT_EQ(&dm.Servidor(), servidor);
}

TEST_F(ConexaoBanco, NovoServidorATodaAtribuicaoComConexaoFechada) {
  TdmConexaoServer *primeiro = &dm.Servidor();
  dm.SQLConnection.Close();
  dm.AtribuiConexao();
  dm.Conecta();
  EXPECT_EQ(dm.QuantidadeServidores(), 2);
  EXPECT_NE(&dm.Servidor(), primeiro);
  // Client datasets open through the newest server module.
  dm.cdsAux.Open();
  EXPECT_EQ(dm.cdsAux.GetProvider(), dm.Servidor().FindProvider(QStringLiteral("dspAux")));
}

TEST_F(ConexaoBanco, MonitorGuardaOsComandosEmMonitorTxt) {
  QTemporaryDir dir;
  dm.ArquivoMonitor = dir.filePath(QStringLiteral("monitor.txt"));
  dm.HabilitaMonitor(true);
  dm.ExecutaSQLString(QStringLiteral("select   DUMMY   from DUAL"));
  dm.SQLMonitor1LogTrace(QStringLiteral("OCI - linha do driver"));
  dm.SQLMonitor1LogTrace(QStringLiteral("  INTERBASE - isc_dsql_execute"));
  dm.HabilitaMonitor(false);
  dm.ExecutaSQLString(QStringLiteral("select 2 from DUAL"));  // no longer traced

  QFile f(dm.ArquivoMonitor);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(linhas.size(), 1);
  EXPECT_TRUE(linhas[0].endsWith(QStringLiteral(" -  select DUMMY from DUAL"))) << linhas[0].toStdString();
  EXPECT_FALSE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
  EXPECT_TRUE(dm.TraceList().isEmpty());
}

TEST(ConexaoMemoria, LiberaSoAcimaDoLimite) {
  TdmConexao dm;
  int liberacoes = 0;
  int usada = 0;
  dm.MemoriaUsada = [&] { return usada; };
  dm.LiberaMemoria = [&] { ++liberacoes; };
  usada = 120000;
  dm.tmrMemoriaTimer();
  EXPECT_EQ(liberacoes, 0);
  usada = 120001;
  dm.tmrMemoriaTimer();
  EXPECT_EQ(liberacoes, 1);
  EXPECT_TRUE(dm.tmrMemoria.isActive());
  EXPECT_EQ(dm.tmrMemoria.interval(), 150000);
}

TEST_F(ConexaoBanco, ProxyPreparaCadaComandoUmaVezEEncaminhaAoServidor) {
  {
    TdmConexaoServerClient nuncaUsado(&dm.SQLConnection);
  }
  TdmConexaoServerClient proxy(&dm.SQLConnection);
  EXPECT_TRUE(proxy.ExecutaDML(QStringLiteral("update GER_EMPRESA set NOME = 'x' where EMPRESA = -1"), false));
  EXPECT_FALSE(proxy.ExecutaDML(QStringLiteral("update TABELA_QUE_NAO_EXISTE set A = 1"), false));
  EXPECT_FALSE(proxy.GetMensagemErro().isEmpty());
  EXPECT_EQ(proxy.GetMensagemErro(), dm.GetMensagemErro());
  const auto *cmd = proxy.Comando(27);
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->Texto, "TdmConexaoServer.ExecutaDML");
  EXPECT_EQ(cmd->Execucoes, 2);
  EXPECT_EQ(proxy.Comando(29), nullptr);
  TSQLDataSet *nenhum = nullptr;
  EXPECT_FALSE(proxy.ExecutaDMLParam(nenhum));
  EXPECT_EQ(nenhum, nullptr);
  EXPECT_THROW(proxy.AS_GetProviderNames(), runtime::Exception);
}

TEST_F(ConexaoBanco, SQLDataSetQuorExecutaNasDuasTecnologias) {
  TSQLDataSetQuor novo;
  EXPECT_EQ(novo.Tecnologia, TTecnologia::tClientServer);

  TSQLDataSetQuor &sds = dm.sdsTransacao;
  EXPECT_EQ(sds.GetProvider(), dm.Servidor().FindProvider(QStringLiteral("dspTransacao")));
  sds.SetCommandText(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (50, 'Cinquenta')"));
  EXPECT_TRUE(sds.ExecSQL());
  EXPECT_EQ(Le(QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = 50")).toString(), "Cinquenta");
  sds.SetCommandText(QStringLiteral("insert into NAO_EXISTE values (1)"));
  EXPECT_THROW(sds.ExecSQL(), data::DatabaseError);

  sds.Tecnologia = TTecnologia::tDataSnap;
  sds.SetCommandText(QStringLiteral("insert into NAO_EXISTE values (1)"));
  try {
    sds.ExecSQL();
    ADD_FAILURE() << "executou";
  } catch (const runtime::Exception &e) {
    EXPECT_EQ(e.Message(), dm.GetMensagemErro());
  }
  sds.SetCommandText(QStringLiteral("delete from GER_EMPRESA where EMPRESA = 50"));
  EXPECT_TRUE(sds.ExecSQL());
  EXPECT_FALSE(Le(QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = 50")).isValid());
}

TEST_F(ConexaoBanco, DepoisDeConectarNoSqlServerAjustaOIdioma) {
  QTemporaryDir dir;
  dm.ArquivoMonitor = dir.filePath(QStringLiteral("monitor.txt"));
  dm.HabilitaMonitor(true);
  dm.SQLConnectionAfterConnect();  // Firebird: nothing to run
  EXPECT_TRUE(dm.TraceList().isEmpty());
  apl.SetBancoDados(QStringLiteral("SQLSERVER"));
  // Refused here, on Firebird: a session left in the server's language would read dd/mm/yyyy
  // month first, so the refusal is raised with the server's message.
  try {
    dm.SQLConnectionAfterConnect();
    ADD_FAILURE() << "a sessão sem o idioma foi aceita";
  } catch (const runtime::Exception &e) {
    EXPECT_FALSE(dm.GetMensagemErro().isEmpty());
    EXPECT_EQ(e.Message(), dm.GetMensagemErro());
  }
  ASSERT_FALSE(dm.TraceList().isEmpty());
  EXPECT_TRUE(dm.TraceList().first().endsWith(QStringLiteral(" -  SET LANGUAGE 'Brazilian'")));
}

// The shared connection opened again (after a link cut or lost) runs the language as its first
// open did; refused, the reopen fails and leaves the connection closed instead of open in a
// session that reads the form's dates month first. The SQL Server road is followed on this
// Firebird database, which refuses the command; back on Firebird it opens again.
TEST_F(ConexaoBanco, ReaberturaNoSqlServerSemOIdiomaDaSessaoFicaFechada) {
  QTemporaryDir dir;
  dm.ArquivoMonitor = dir.filePath(QStringLiteral("monitor.txt"));
  dm.HabilitaMonitor(true);
  apl.SetBancoDados(QStringLiteral("SQLSERVER"));
  dm.SQLConnection.Close();
  EXPECT_THROW(dm.SQLConnection.Open(), runtime::Exception);
  EXPECT_FALSE(dm.SQLConnection.IsOpen());
  EXPECT_EQ(dm.TraceList().filter(QStringLiteral("SET LANGUAGE 'Brazilian'")).size(), 1);

  apl.SetBancoDados(QStringLiteral("INTERBASE"));
  EXPECT_NO_THROW(dm.SQLConnection.Open());
  EXPECT_TRUE(dm.SQLConnection.IsOpen());
  EXPECT_EQ(dm.ExecutaSQLInteger(QStringLiteral("select count(*) from RDB$DATABASE")), 1);
}

// The query user's connection runs what the shared one runs once connected: on SQL Server the
// language that reads the form's day-first dates. Firebird runs nothing there and opens as the
// query user; the SQL Server road is followed to the statement the new connection sends (on this
// Firebird database it is refused, which the connection raises rather than read dates wrongly).
TEST_F(ConexaoBanco, ConexaoDoUsuarioDeConsultaFazOQueAPrincipalFazAoConectar) {
  {
    auto c = db.OpenAnother();
    data::RunScriptFile(*c, data::DatabaseDirectory() + "/seed/090_usuario_consulta.sql");
  }
  EXPECT_TRUE(udmConexao::ComandosAposConectar(QStringLiteral("INTERBASE")).isEmpty());
  EXPECT_TRUE(udmConexao::ComandosAposConectar(QStringLiteral("ORACLE")).isEmpty());
  EXPECT_EQ(udmConexao::ComandosAposConectar(QStringLiteral("SQLSERVER")),
            QStringList{QStringLiteral("SET LANGUAGE 'Brazilian'")});

  QTemporaryDir dir;
  dm.ArquivoMonitor = dir.filePath(QStringLiteral("monitor.txt"));
  dm.HabilitaMonitor(true);
  dm.UsuarioConsulta = QStringLiteral("QELVADI_CONSULTA");
  TSQLConnection &consulta = dm.ConexaoConsulta();
  EXPECT_NE(&consulta, &dm.SQLConnection);
  dm.cdsAux.SetCommandText(QStringLiteral("select CURRENT_USER as U from RDB$DATABASE"));
  dm.AbreSomenteLeitura(dm.cdsAux);
  EXPECT_EQ(dm.cdsAux.FieldByName(QStringLiteral("U")).AsString().trimmed(), "QELVADI_CONSULTA");
  for (const QString &linha : dm.TraceList()) EXPECT_FALSE(linha.contains(QStringLiteral("SET LANGUAGE")));

  // A statement run on a session of its own (a clone) on Firebird: nothing before it.
  EXPECT_TRUE(dm.ExecutaDML(QStringLiteral("update GER_EMPRESA set NOME = NOME where EMPRESA = -1"), true))
      << dm.GetMensagemErro().toStdString();
  for (const QString &linha : dm.TraceList()) EXPECT_FALSE(linha.contains(QStringLiteral("SET LANGUAGE")));

  consulta.Close();
  apl.SetBancoDados(QStringLiteral("SQLSERVER"));
  EXPECT_ANY_THROW(dm.ConexaoConsulta());
  ASSERT_FALSE(dm.TraceList().isEmpty());
  EXPECT_TRUE(dm.TraceList().last().endsWith(QStringLiteral(" -  SET LANGUAGE 'Brazilian'")));
  // The clone sends it too, before the statement (refused here, so the statement never runs).
  const int antes = int(dm.TraceList().size());
  EXPECT_FALSE(dm.ExecutaDML(QStringLiteral("update GER_EMPRESA set NOME = NOME where EMPRESA = -1"), true));
  EXPECT_TRUE(dm.GetMensagemErro().startsWith(QStringLiteral("Erro ao buscar/clonar a conexão - ")))
      << dm.GetMensagemErro().toStdString();
  ASSERT_EQ(int(dm.TraceList().size()), antes + 1);
  EXPECT_TRUE(dm.TraceList().last().endsWith(QStringLiteral(" -  SET LANGUAGE 'Brazilian'")));
}

TEST_F(ConexaoBanco, RefreshDoSQLDataSetQuorPorTecnologia) {
  Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Matriz')"));
  TSQLDataSetQuor &sds = dm.sdsTransacao;
  sds.SetCommandText(QStringLiteral("select EMPRESA, NOME from GER_EMPRESA"));
  sds.Open();
  sds.Edit();
  sds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Pendente"));
  sds.Post();
  // Refused while changes wait, in either technology: reopening would lose them unsaved.
  for (TTecnologia t : {TTecnologia::tClientServer, TTecnologia::tDataSnap}) {
    sds.Tecnologia = t;
    EXPECT_THROW(sds.Refresh(), data::DataError);
    EXPECT_EQ(sds.ChangeCount(), 1);
    EXPECT_EQ(sds.FieldByName(QStringLiteral("NOME")).AsString(), "Pendente");
  }
  // A record still in edit is posted first, and then refused the same way.
  sds.Edit();
  sds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Em edição"));
  EXPECT_THROW(sds.Refresh(), data::DataError);
  EXPECT_EQ(sds.FieldByName(QStringLiteral("NOME")).AsString(), "Em edição");

  // Once applied, DataSnap reopens and reads what the database holds.
  EXPECT_EQ(sds.ApplyUpdates(0), 0);
  Executa(QStringLiteral("update GER_EMPRESA set NOME = 'Outra' where EMPRESA = 1"));
  sds.Refresh();
  EXPECT_EQ(sds.ChangeCount(), 0);
  EXPECT_EQ(sds.FieldByName(QStringLiteral("NOME")).AsString(), "Outra");
  // Closed, a refresh in DataSnap technology just opens it.
  sds.Close();
  sds.Refresh();
  EXPECT_TRUE(sds.Active());
}

TEST_F(ConexaoBanco, SomenteLeituraRecusaEscrita) {
  Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Matriz')"));
  dm.cdsAux.SetCommandText(QStringLiteral("update GER_EMPRESA set NOME = 'Alterada'"));
  EXPECT_THROW(dm.AbreSomenteLeitura(dm.cdsAux), data::DataError);
  EXPECT_FALSE(dm.SQLConnection.InTransaction());
  EXPECT_EQ(Le(QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = 1")).toString(), "Matriz");

  dm.cdsAux.SetCommandText(QStringLiteral("select NOME from GER_EMPRESA"));
  dm.AbreSomenteLeitura(dm.cdsAux);
  EXPECT_EQ(dm.cdsAux.FieldByName(QStringLiteral("NOME")).AsString(), "Matriz");
  EXPECT_FALSE(dm.SQLConnection.InTransaction());
}

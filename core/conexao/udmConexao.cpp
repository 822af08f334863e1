#include "core/conexao/udmConexao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "common/zynutils/Processo.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/configuracao/Instalacao.h"
#include "core/conexao/AposConectar.h"
#include "core/conexao/GravaBanco.h"
#include "core/conexao/LimitesComando.h"
#include "platform/data/FirebirdConnection.h"
#include "platform/data/RecordWalk.h"
#include "platform/data/SqlText.h"
#include "platform/data/ValueText.h"
#include "platform/runtime/Strings.h"
#include "platform/siblings/VODidad01.h"
#include "platform/os/WholeFile.h"
#include "platform/data/ExactValue.h"

using runtime::Copy;
using runtime::Pos;

namespace {

// The SQL Server mirror (ESPELHADO) stays in the parameter list, but the installation's driver
// does not switch to it: said once in the log per mirror a process is given, not at every
// connection.
void AvisaEspelhoSemUso(const QString &Espelho) {
  static std::mutex trava;
  static QStringList avisados;
  const std::lock_guard guarda(trava);
  if (avisados.contains(Espelho)) return;
  avisados << Espelho;
  qWarning("Servidor espelho [ESPELHADO] %s não usado: o driver ODBC do SQL Server desta instalação (FreeTDS) "
           "não troca para o servidor espelho; se o principal cair, aponte o DataBase para o espelho.",
           qUtf8Printable(Espelho));
}

using UAplicacao::Contexto;

constexpr int kIntervaloMemoria = 150000;  // ms
constexpr int kLimiteMemoriaKB = 120000;

}  // namespace

TdmConexao &udmConexao::Conexao() {
  if (!dmConexao) throw data::DataError(QStringLiteral("Módulo de conexão não criado"));
  return *dmConexao;
}

EErroConexao::EErroConexao(const QString &Detalhe, const QString &Motivo)
    : runtime::Exception(QStringLiteral("[Erro 2004] Não consegui conectar com o banco de dados.")),
      detalhe_(Detalhe),
      motivo_(Motivo) {}

QString TdmConexao::SenhaFirebirdPadraoInstalacao() {
  return Configuracao::ValorInstalacao(QStringLiteral("SENHA_FIREBIRD_PADRAO"), QStringLiteral("pendrakos"));
}

TdmConexao::TdmConexao(QObject *Owner)
    : TModuloCliente(Owner),
      cdsAux(CriaClientDataSet(QStringLiteral("cdsAux"))),
      cdsConsulta(CriaClientDataSet(QStringLiteral("cdsConsulta"))),
      sdsTransacao(CriaSQLDataSetQuor(QStringLiteral("sdsTransacao"))),
      cdsTransacao(CriaClientDataSet(QStringLiteral("cdsTransacao"))),
      SenhaFirebirdPadrao(SenhaFirebirdPadraoInstalacao()),
      SenhaFirebird(Configuracao::ValorInstalacao(QStringLiteral("SENHA_FIREBIRD"), QStringLiteral("kribun"))),
      UsuarioConsulta(Configuracao::ValorInstalacao(QStringLiteral("USUARIO_CONSULTA"), {})),
      SenhaConsulta(Configuracao::ValorInstalacao(QStringLiteral("SENHA_CONSULTA"), {})),
      ArquivoMonitor(QDir(Configuracao::DiretorioExecutavel()).filePath(QStringLiteral("monitor.txt"))) {
  SQLConnection.LoginPrompt = false;
  SQLConnection.AfterConnect = [this](TSQLConnection &) { SQLConnectionAfterConnect(); };
  MemoriaUsada = [] { return ZynUtils::RetornaMemoriaUsada(); };
  LiberaMemoria = [] { ZynUtils::LiberaMemoria(); };
  tmrMemoria.setInterval(kIntervaloMemoria);
  QObject::connect(&tmrMemoria, &QTimer::timeout, this, [this] { tmrMemoriaTimer(); });
  tmrMemoria.start();
  udmConexao::dmConexao = this;
}

TdmConexao::~TdmConexao() {
  if (udmConexao::dmConexao == this) udmConexao::dmConexao = nullptr;
  tmrMemoria.stop();
  SQLConnection.ServidorMetodos = nullptr;
  conexaoConsulta_.reset();
  // The server modules use the connection while they go (session removal).
  LiberaComponentes();
}

// --- connection ---------------------------------------------------------------------------

void TdmConexao::AtribuiConexao() {
  if (SQLConnection.Connected()) return;
  TAplicacao &apl = Contexto();
  SQLConnection.LoadParamsOnConnect = false;
  SQLConnection.LoginPrompt = false;
  const QString banco = runtime::Trim(apl.BancoDados());
  apl.SetBancoDados(banco);
  const QString driver = apl.DriverBanco();
  const QString database = apl.DataBase();
  auto define = [this](const char *nome, const char *conexao, const char *funcao, const char *biblioteca,
                       const char *vendor) {
    SQLConnection.DriverName = QLatin1String(nome);
    SQLConnection.ConnectionName = QLatin1String(conexao);
    SQLConnection.GetDriverFunc = QLatin1String(funcao);
    SQLConnection.LibraryName = QLatin1String(biblioteca);
    SQLConnection.VendorLib = QLatin1String(vendor);
    SQLConnection.DriverParams.clear();
  };
  QStringList &p = SQLConnection.DriverParams;
  if (banco == u"ORACLE") {
    if (driver == u"dbexpoda40.dll")
      define("DevartOracle", "Devart Oracle", "getSQLDriverORA", "dbexpoda40.dll", "oci.dll");
    else
      define("ORACLE", "ORACLE", "getSQLDriverORACLE", "dbxora.dll", "OCI.DLL");
    p << QStringLiteral("EnableBCD=False") << QStringLiteral("BlobSize=-1")
      << QStringLiteral("Oracle TransIsolation=ReadCommited") << QStringLiteral("DataBase=") + database
      << QStringLiteral("User_Name=") + apl.UsuarioOracle() << QStringLiteral("Password=") + apl.SenhadoBanco()
      << QStringLiteral("UseUnicode=True") << QStringLiteral("CharLength=1") << QStringLiteral("TrimFixedChar=True");
  }
  if (banco == u"INTERBASE") {
    define("Firebird", "FBConnection", "getSQLDriverINTERBASE", "dbxfb.dll", "fbclient.dll");
    p << QStringLiteral("EnableBCD=False") << QStringLiteral("BlobSize=-1") << QStringLiteral("CommitRetain=False")
      << QStringLiteral("LocaleCode=0000") << QStringLiteral("RoleName=RoleName")
      << QStringLiteral("IsolationLevel=ReadCommited") << QStringLiteral("WaitOnLocks=True")
      << QStringLiteral("SQLDialect=3") << QStringLiteral("VendorLib=fbclient.dll")
      << QStringLiteral("DataBase=") + database << QStringLiteral("User_Name=sysdba")
      << QStringLiteral("Password=") + (apl.UsuarioPadraoFirebird() ? SenhaFirebirdPadrao : SenhaFirebird);
  }
  if (banco == u"DB2") {
    define("DB2", "DB2", "getSQLDriverDB2", "dbexpdb2.dll", "db2cli.DLL");
    p << QStringLiteral("EnableBCD=False") << QStringLiteral("BlobSize=-1") << QStringLiteral("LocaleCode=0000")
      << QStringLiteral("DB2 TransIsolation=ReadCommited") << QStringLiteral("DataBase=") + database
      << QStringLiteral("User_Name=ZYN") << QStringLiteral("Password=") + apl.SenhadoBanco();
  }
  if (banco == u"SQLSERVER") {
    if (driver == u"dbexpsda40.dll")
      define("DevartSQLServer", "Devart SQL Server", "getSQLDriverSQLServer", "dbexpsda40.dll", "sqloledb.dll");
    else
      define("MSSQL", "MSSQLConnection", "getSQLDriverMSSQL", "dbxmss.dll", "sqlncli10.dll");
    const qsizetype dois = Pos(QStringLiteral(":"), database);
    p << QStringLiteral("EnableBCD=False") << QStringLiteral("BlobSize=-1")
      << QStringLiteral("HostName=") + Copy(database, 1, dois - 1)
      << QStringLiteral("DataBase=") + Copy(database, dois + 1, database.size());
    if (!apl.Espelhado().isEmpty()) {
      p << QStringLiteral("Custom String=FailoverPartner=") + apl.Espelhado();
      AvisaEspelhoSemUso(apl.Espelhado());
    }
    p << QStringLiteral("User_Name=ZYN") << QStringLiteral("Password=") + apl.SenhadoBanco()
      << QStringLiteral("ErrorResourceFile=") << QStringLiteral("LocaleCode=0000")
      << QStringLiteral("MSSQL TransIsolation=ReadCommited") << QStringLiteral("OS Authentication=False");
  }
  const auto relogio = [](bool DataBanco, bool FusoHorario) {
    return udmConexao::Conexao().DataHora(DataBanco, FusoHorario);
  };
  apl.SetFonteDataHora(relogio);
  siblings::SetDatabaseClock(relogio);  // the general library's clock is this one
  CriaServidor();
}

void TdmConexao::CriaServidor() {
  TdmConexaoServer &s = InstalaServidor(std::make_unique<TdmConexaoServer>(), SQLConnection);
  SQLConnection.ServidorMetodos = &s;
  sdsTransacao.Tecnologia = TTecnologia::tClientServer;
}

TdmConexaoServer &TdmConexao::Servidor() const {
  auto *s = static_cast<TdmConexaoServer *>(ServidorAtual());
  if (!s) throw data::DataError(QStringLiteral("Conexão com o banco de dados não atribuída"));
  return *s;
}

void TdmConexao::Conecta() {
  try {
    SQLConnection.Open();
  } catch (const std::exception &e) {
    const QString detalhe = data::ErrorText(e);
    const QString banco = SQLConnection.ParamValue(QStringLiteral("DataBase"));
    // The two causes a user meets on a desktop and can mend himself are named in his words: the
    // database file held by another program (a second start of the tool on an embedded database),
    // and an embedded database's file not there.
    QString motivo;
    if (data::IsFileInUse(e))
      motivo = QStringLiteral("O arquivo do banco de dados [%1] está aberto por outro programa (o Qelvadi já "
                              "está aberto nesta máquina?). Feche-o e abra o Qelvadi novamente.").arg(banco);
    else if (SQLConnection.DriverName == u"Firebird" && !banco.isEmpty() && !data::IsServerDatabase(banco) &&
             !QFileInfo::exists(banco))
      motivo = QStringLiteral("O arquivo do banco de dados [%1] não existe.").arg(banco);
    // The reason goes to the log (never the password); the user sees the numbered message. A
    // cause named in the user's words is logged in them too: the engine's own text (English,
    // for a file held by another program) would stand on the terminal before the message.
    qWarning("Falha ao conectar (%s, %s): %s", qUtf8Printable(SQLConnection.DriverName), qUtf8Printable(banco),
             qUtf8Printable(motivo.isEmpty() ? detalhe : motivo));
    throw EErroConexao(detalhe, motivo);
  }
}

QStringList udmConexao::ComandosAposConectar(const QString &BancoDados) {
  // Dates written as text (the main form's #DATA_INI/#DATA_FIM among them) are day first.
  if (BancoDados == u"SQLSERVER") return {QStringLiteral("SET LANGUAGE 'Brazilian'")};
  return {};
}

void TdmConexao::AjustaSessao() {
  if (!Aplicacao) return;
  // ExecutaDML answers false instead of raising.
  for (const QString &c : udmConexao::ComandosAposConectar(Aplicacao->BancoDados()))
    if (!ExecutaDML(c, false)) {
      const QString erro = GetMensagemErro();
      throw runtime::Exception(erro.isEmpty() ? QStringLiteral("Comando recusado ao conectar: ") + c : erro);
    }
}

void TdmConexao::SQLConnectionAfterConnect() {
  try {
    if (LiberaMemoria) LiberaMemoria();
  } catch (...) {
  }
  AjustaSessao();
}

// --- SQL monitor --------------------------------------------------------------------------

void TdmConexao::HabilitaMonitor(bool pAtivar) {
  monitorAtivo_ = pAtivar;
  if (pAtivar)
    SQLConnection.OnTrace = [this](const QString &sql) { SQLMonitor1LogTrace(sql); };
  else
    SQLConnection.OnTrace = nullptr;
  traceList_.clear();
}

void TdmConexao::SQLMonitor1LogTrace(const QString &Linha) {
  if (!monitorAtivo_) return;
  traceList_ << Linha;
  QString ultima = traceList_.last();
  while (ultima.contains(QStringLiteral("  "))) ultima.replace(QStringLiteral("  "), QStringLiteral(" "));
  ultima = runtime::Trim(ultima);
  const QString tres = ultima.left(3), cinco = ultima.left(5);
  if (tres == u"OCI" || cinco == u"INTER" || cinco == u"OLEDB" || cinco == u"DB2 -") {
    traceList_.removeLast();  // driver-level lines are not kept
    return;
  }
  traceList_.last() = data::valuetext::DateTimeToStr(runtime::Now()) + QStringLiteral(" -  ") + ultima;
  QSaveFile arquivo(ArquivoMonitor);
  if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Text)) return;
  // The statements carry customers' data: the trace is readable by its owner only.
  if (!arquivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return;
  arquivo.write(traceList_.join(u'\n').toUtf8());
  arquivo.write("\n");
  os::CommitWhole(arquivo);
}

// --- memory -------------------------------------------------------------------------------

void TdmConexao::tmrMemoriaTimer() {
  tmrMemoria.stop();  // the trim processes events: no second tick inside this one
  try {
    if (MemoriaUsada() > kLimiteMemoriaKB) LiberaMemoria();
  } catch (...) {
  }
  tmrMemoria.start();
}

// --- forwards -----------------------------------------------------------------------------

bool TdmConexao::ExecutaDML(const QString &c, bool clona) { return Servidor().ExecutaDML(c, clona); }
bool TdmConexao::ExecutaDMLParam(TSQLDataSet *ds) { return Servidor().ExecutaDMLParam(ds); }
QString TdmConexao::ExecutaSQLString(const QString &c) { return Servidor().ExecutaSQLString(c); }
int TdmConexao::ExecutaSQLInteger(const QString &c) { return Servidor().ExecutaSQLInteger(c); }
double TdmConexao::ExecutaSQLFloat(const QString &c) { return Servidor().ExecutaSQLFloat(c); }
bool TdmConexao::ExecutaDireto(const QString &c) { return Servidor().ExecutaDireto(c); }
bool TdmConexao::IniciaTransacao() { return Servidor().IniciaTransacao(); }
bool TdmConexao::ComitaTransacao() { return Servidor().ComitaTransacao(); }
bool TdmConexao::RollbackTransacao() { return Servidor().RollbackTransacao(); }
bool TdmConexao::EmTransacao() const { return SQLConnection.InTransaction(); }
QString TdmConexao::GetMensagemErro() const { return Servidor().GetMensagemErro(); }
void TdmConexao::SetMensagemErro(const QString &m) { Servidor().SetMensagemErro(m); }
void TdmConexao::FechaSds(const QString &n) { Servidor().FechaSds(n); }
void TdmConexao::GravaBanco(const QString &pJson) { Servidor().GravaBanco(pJson); }
void TdmConexao::IncluiSessaoUsuario(int Usuario) {
  Servidor().IncluiSessaoUsuario(Usuario, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}
void TdmConexao::RemoveSessaoAtiva() { Servidor().RemoveSessaoAtiva(); }
double TdmConexao::RetornaIDSessaoUsuario() const { return Servidor().RetornaIDSessaoUsuario(); }

void TdmConexao::TratarTransacao(const QString &PTipo, bool PEmTransacao) {
  if (PEmTransacao) return;  // the caller's transaction is the caller's to end
  if (PTipo == u"I")
    IniciaTransacao();
  else if (PTipo == u"C")
    ComitaTransacao();
  else if (PTipo == u"R")
    RollbackTransacao();
}

// --- datasets -----------------------------------------------------------------------------

bool TdmConexao::RetornaDataset(std::unique_ptr<data::ClientDataSet> &PfcdsTemp, const QString &sPfComando,
                                const QString &pTabela, const QString &pChave) {
  auto abre = [&] {
    if (!pChave.isEmpty()) Servidor().SetChaveSdsConsulta(pChave);
    cdsConsulta.Close();
    cdsConsulta.SetCommandText(sPfComando);
    cdsConsulta.Open();
    auto novo = std::make_unique<data::ClientDataSet>();
    novo->OnReconcileError = UModuloDados::cdsPadraoReconcileError;
    novo->AfterCancel = UModuloDados::cdsPadraoAfterCancel;
    if (!pTabela.isEmpty()) {
      // The dataset carries its table and key list in its own hooks.
      novo->AfterPost = [this, pTabela, pChave](data::ClientDataSet &ds) {
        if (!ApplyUpdatesMem(ds, pTabela, 0, pChave)) ds.Edit();
      };
      novo->AfterDelete = [this, pTabela, pChave](data::ClientDataSet &ds) {
        if (!ApplyUpdatesMem(ds, pTabela, 0, pChave)) ds.CancelUpdates();
      };
    }
    novo->CopyDataFrom(cdsConsulta);
    cdsConsulta.Close();
    PfcdsTemp = std::move(novo);
  };
  try {
    abre();
    return true;
  } catch (const std::exception &e) {
    QString mensagem = data::ErrorText(e);
    if (mensagem.toUpper().contains(QStringLiteral("OPEN DATASET"))) {
      try {
        if (!pChave.isEmpty()) Servidor().SetChaveSdsConsulta(pChave);
        FechaSds(QStringLiteral("sdsConsulta"));
        cdsConsulta.Close();
        abre();
        return true;
      } catch (const std::exception &e2) {
        mensagem = data::ErrorText(e2);
      }
    }
    try {
      cdsConsulta.Close();
      SetMensagemErro(mensagem);
    } catch (...) {
    }
    return false;
  }
}

bool TdmConexao::ApplyUpdatesMem(data::ClientDataSet &pCds, const QString &pTabela, int pMaxErro,
                                 const QString &pChave) {
  if (pCds.ChangeCount() == 0) return true;
  const bool ok = Servidor().ApplyUpdatesMem(pCds, pTabela, pMaxErro, pChave);
  if (ok) pCds.MergeChangeLog();
  return ok;
}

bool TdmConexao::PovoaColunaDataset(data::ClientDataSet &pCds, const QString &pColuna, const QString &pSQL,
                                    const QString &pSeparador) {
  try {
    data::ClientDataSet temp(QStringLiteral("cdsPovoaColuna"));
    temp.SetCommandText(pSQL);
    // The caller's view may be sorted or filtered on the column being filled.
    data::ForEachRecord(pCds, [&] {
      temp.SetProvider(Servidor().FindProvider(QStringLiteral("dspExecutaDMLParamDS")));
      for (data::Param &prm : temp.Params())
        if (const data::Field *f = pCds.FindField(prm.Name())) {
          data::AssignParam(prm, *f);
        }
      temp.Open();
      QStringList valores;
      for (temp.First(); !temp.Eof(); temp.Next()) valores << temp.Fields(0).AsString();
      pCds.Edit();
      pCds.FieldByName(pColuna).SetAsString(valores.join(pSeparador));
      pCds.Post();
      temp.Close();
    });
    return true;
  } catch (const std::exception &e) {
    SetMensagemErro(data::ErrorText(e));
    return false;
  }
}

TSQLConnection &TdmConexao::ConexaoConsulta() {
  if (UsuarioConsulta.isEmpty()) return SQLConnection;
  if (!conexaoConsulta_ || !conexaoConsulta_->IsOpen()) {
    // The shared connection's settings, with the query user's name and password in place of its own.
    auto c = std::make_unique<TSQLConnection>();
    c->DriverName = SQLConnection.DriverName;
    c->ConnectionName = SQLConnection.ConnectionName;
    c->GetDriverFunc = SQLConnection.GetDriverFunc;
    c->LibraryName = SQLConnection.LibraryName;
    c->VendorLib = SQLConnection.VendorLib;
    for (const QString &p : SQLConnection.DriverParams) {
      if (p.startsWith(QStringLiteral("User_Name="), Qt::CaseInsensitive))
        c->DriverParams << QStringLiteral("User_Name=") + UsuarioConsulta;
      else if (p.startsWith(QStringLiteral("Password="), Qt::CaseInsensitive))
        c->DriverParams << QStringLiteral("Password=") + SenhaConsulta;
      else
        c->DriverParams << p;
    }
    // What the shared connection runs once connected, this one runs too: its statements read the
    // same date texts. Here a failure is raised, as a query would misread its period otherwise.
    const QStringList aposConectar = udmConexao::ComandosAposConectar(Aplicacao ? Aplicacao->BancoDados() : QString());
    c->AfterConnect = [aposConectar](TSQLConnection &con) {
      for (const QString &comando : aposConectar) con.ExecuteDirect(comando);
    };
    // The SQL monitor sees this connection's statements as it sees the shared one's.
    c->OnTrace = [this](const QString &sql) {
      if (SQLConnection.OnTrace) SQLConnection.OnTrace(sql);
    };
    c->Open();
    conexaoConsulta_ = std::move(c);
  }
  return *conexaoConsulta_;
}

namespace {

// The tables that hold stored secrets, and their views without the secret columns
// (db/schema/990_visoes_consulta.sql). The query user has no right on these tables: a query file
// written for them reads the views in their place, so it keeps working for the ordinary columns
// and a secret column is simply not there.
const std::vector<std::pair<QString, QString>> &VisoesSemSegredos() {
  static const std::vector<std::pair<QString, QString>> visoes = {
      {QStringLiteral("GER_USUARIO"), QStringLiteral("GER_USUARIO_CONSULTA")},
      {QStringLiteral("GER_USUARIO_HISTORICO"), QStringLiteral("GER_USUARIO_HISTORICO_CONSULTA")},
      {QStringLiteral("GER_REVENDA"), QStringLiteral("GER_REVENDA_CONSULTA")},
      {QStringLiteral("GER_EMPRESA"), QStringLiteral("GER_EMPRESA_CONSULTA")},
  };
  return visoes;
}

}  // namespace

namespace {

// The growth of the database cannot be read: the query runs on unwatched, and the log says why.
void AvisaSemVigia(const std::exception &e) {
  qWarning("Crescimento do banco de dados não vigiado durante a consulta: %s", qPrintable(data::ErrorText(e)));
}

// The watcher threads left in a call to the engine when their statement ended (see
// VigiaCrescimento). The process's exit waits for them before the database client's own exit
// handlers take its state from under them: a thread still inside the client then crashed the exit
// (SIGSEGV after the CSV was written). One not out of the engine kEsperaSaida on is abandoned with
// the process, which ends at once with the status it was ending with, its output flushed; the
// server lets go of that attachment when it finds the link gone.
class FiosSoltos {
 public:
  static constexpr auto kEsperaSaida = std::chrono::seconds(2);

  // Made once and never destroyed: the exit handler runs among the static objects' destructors.
  static FiosSoltos &Registro() {
    static FiosSoltos *const registro = new FiosSoltos;
    return *registro;
  }
  // Fio goes on in the engine; it calls Acabou once it is out of it for good (its last call made,
  // its attachment let go), and before that it is never joined.
  void Solta(std::thread Fio, std::shared_ptr<bool> Saiu) {
    std::call_once(naSaida_, [] { ::on_exit(&FiosSoltos::NaSaida, nullptr); });
    std::vector<std::thread> prontos;
    {
      const std::lock_guard trava(trava_);
      for (auto f = fios_.begin(); f != fios_.end();) {
        if (*f->saiu) {
          prontos.push_back(std::move(f->fio));
          f = fios_.erase(f);
        } else {
          ++f;
        }
      }
      fios_.push_back({std::move(Fio), std::move(Saiu)});
    }
    for (std::thread &f : prontos) f.join();
  }
  void Acabou(bool &Saiu) {
    const std::lock_guard trava(trava_);
    Saiu = true;
    saiu_.notify_all();
  }

 private:
  struct Fio {
    std::thread fio;
    std::shared_ptr<bool> saiu;  // under trava_
  };
  static void NaSaida(int Status, void *) {
    FiosSoltos &r = Registro();
    std::vector<std::thread> fios;
    {
      std::unique_lock trava(r.trava_);
      const auto fora = [&r] {
        return std::all_of(r.fios_.begin(), r.fios_.end(), [](const Fio &f) { return *f.saiu; });
      };
      if (!r.saiu_.wait_for(trava, kEsperaSaida, fora)) {
        std::fflush(nullptr);
        std::_Exit(Status);
      }
      for (Fio &f : r.fios_) fios.push_back(std::move(f.fio));
      r.fios_.clear();
    }
    // Out of the engine: what is left of each is its end (the client's state of the thread).
    for (std::thread &f : fios) f.join();
  }

  std::once_flag naSaida_;
  std::mutex trava_;
  std::condition_variable saiu_;
  std::vector<Fio> fios_;
};

// While a query file's statement runs, the database's allocated size, read from an attachment of
// its own, and the bytes of the embedded engine's temporary files: a statement that has grown
// either past its bound (LimiteBytes, LimiteTemporario; 0 leaves it unwatched) since it started
// (Inicio, InicioTemporario) is stopped through Para, as Esc stops it, told which grew (true for
// the temporary files); with true as its first argument, its link is cut as well, two seconds on.
// The first look comes a second in, so that the short queries a user runs all day open no
// second attachment and wake no thread. The statement's end waits for no call of the watcher to
// the engine: an attachment slow to open (a server busy, a trigger on connect) or a slow read of
// the size is left to finish on its own thread, which then lets its attachment go and stops
// nothing; Para is never called once the watcher is gone, and the process's exit waits for it
// (FiosSoltos).
class VigiaCrescimento {
 public:
  static constexpr auto kPrimeiraOlhada = std::chrono::seconds(1);
  static constexpr auto kIntervalo = std::chrono::milliseconds(250);
  static constexpr auto kInsiste = std::chrono::milliseconds(100);
  static constexpr auto kEsperaParada = std::chrono::seconds(2);

  VigiaCrescimento(data::ConnectionParams Params, qint64 Inicio, qint64 LimiteBytes, qint64 InicioTemporario,
                   qint64 LimiteTemporario, std::function<bool(bool, bool)> Para)
      : estado_(std::make_shared<Estado>(std::move(Params), Inicio, LimiteBytes, InicioTemporario, LimiteTemporario,
                                         std::move(Para))),
        saiu_(std::make_shared<bool>(false)), fio_([e = estado_, saiu = saiu_] {
          Vigia(*e);
          FiosSoltos::Registro().Acabou(*saiu);
        }) {}
  ~VigiaCrescimento() {
    bool noMotor = false;
    {
      const std::lock_guard trava(estado_->trava);
      estado_->fim = true;
      noMotor = estado_->noMotor;
    }
    estado_->acorda.notify_all();
    if (noMotor) FiosSoltos::Registro().Solta(std::move(fio_), saiu_);
    else fio_.join();
  }

 private:
  // What the thread shares with the watcher, kept by the thread as long as it runs.
  struct Estado {
    Estado(data::ConnectionParams Params, qint64 Inicio, qint64 LimiteBytes, qint64 InicioTemporario,
           qint64 LimiteTemporario, std::function<bool(bool, bool)> Para)
        : params(std::move(Params)), inicio(Inicio), limite(LimiteBytes), inicioTemporario(InicioTemporario),
          limiteTemporario(LimiteTemporario), para(std::move(Para)) {}
    const data::ConnectionParams params;
    const qint64 inicio, limite, inicioTemporario, limiteTemporario;
    const std::function<bool(bool, bool)> para;
    std::mutex trava;
    std::condition_variable acorda;
    bool fim = false;      // the statement has ended: Para is no longer called
    bool noMotor = false;  // the thread is in a call to the engine: the watcher's end does not wait for it
  };

  // False when the statement ended first.
  static bool Espera(Estado &E, std::chrono::milliseconds Tempo) {
    std::unique_lock trava(E.trava);
    return !E.acorda.wait_for(trava, Tempo, [&E] { return E.fim; });
  }
  // Chamada, a call to the engine, made unless the statement has ended (false then), and when
  // Sempre even so (letting the attachment go).
  template <typename F>
  static bool NoMotor(Estado &E, F &&Chamada, bool Sempre = false) {
    {
      const std::lock_guard trava(E.trava);
      if (E.fim && !Sempre) return false;
      E.noMotor = true;
    }
    const auto sai = qScopeGuard([&E] {
      const std::lock_guard trava(E.trava);
      E.noMotor = false;
    });
    Chamada();
    return true;
  }
  // Para while the statement runs; false when it has ended or Para finds nothing to stop.
  static bool Para(Estado &E, bool Corta, bool Temporario) {
    const std::lock_guard trava(E.trava);
    return !E.fim && E.para(Corta, Temporario);
  }
  static void Vigia(Estado &E) {
    std::unique_ptr<data::Connection> con;
    const auto solta = qScopeGuard([&] {
      if (con) NoMotor(E, [&] { con.reset(); }, true);
    });
    if (!Espera(E, kPrimeiraOlhada)) return;
    if (E.limite > 0) {
      try {
        if (!NoMotor(E, [&] {
              con = data::CreateConnection(E.params);
              con->Open();
            }))
          return;
      } catch (const std::exception &e) {
        // The temporary files are still watched, when they are; an attachment that failed after
        // the statement ended watched nothing the log need tell of.
        NoMotor(E, [&] { con.reset(); }, true);
        if (!Espera(E, std::chrono::milliseconds(0))) return;
        AvisaSemVigia(e);
        if (E.limiteTemporario <= 0) return;
      }
    }
    bool temporario = false;
    for (;;) {
      if (E.limiteTemporario > 0 &&
          data::EmbeddedTempBytes().value_or(E.inicioTemporario) - E.inicioTemporario > E.limiteTemporario) {
        temporario = true;
        break;
      }
      try {
        bool cresceu = false;
        if (con && !NoMotor(E, [&] { cresceu = con->AllocatedBytes().value_or(E.inicio) - E.inicio > E.limite; }))
          return;
        if (cresceu) break;
      } catch (const std::exception &e) {
        AvisaSemVigia(e);
        NoMotor(E, [&] { con.reset(); }, true);
        if (E.limiteTemporario <= 0) return;
      }
      if (!Espera(E, kIntervalo)) return;
    }
    NoMotor(E, [&] { con.reset(); }, true);
    // The engine looks for the request only at some points of its work: it is made again until
    // the statement ends, and past the wait its link to a server is cut.
    const auto pedido = std::chrono::steady_clock::now();
    bool cortada = false;
    while (Para(E, false, temporario)) {
      if (!cortada && std::chrono::steady_clock::now() - pedido >= kEsperaParada) {
        Para(E, true, temporario);
        cortada = true;
      }
      if (!Espera(E, kInsiste)) return;
    }
  }

  const std::shared_ptr<Estado> estado_;
  const std::shared_ptr<bool> saiu_;  // the thread is out of the engine for good (see FiosSoltos)
  std::thread fio_;  // last: it starts once the rest is in place
};

}  // namespace

bool TdmConexao::ParaPorCrescimento(bool CortaLigacao, bool Temporario) {
  const std::lock_guard trava(cancelamento_);
  if (!emExecucao_) return false;
  cresceuDemais_ = cancelamentoPedido_ = true;
  temporarioDemais_ = Temporario;
  if (CortaLigacao) {
    if (emExecucao_->DropServerLink()) ligacaoCortada_ = true;
  } else {
    emExecucao_->CancelOperation();
  }
  return true;
}

void TdmConexao::AbreSomenteLeitura(data::ClientDataSet &DataSet) {
  // However the run ends, a request to stop it ends with it.
  const auto encerra = qScopeGuard([this] {
    const std::lock_guard trava(cancelamento_);
    consultaCancelada_ = cancelamentoPedido_;
    cancelavel_ = cancelamentoPedido_ = cresceuDemais_ = temporarioDemais_ = false;
  });
  const int crescimento = LimitesComando::LimiteCrescimentoMB();
  const int temporario = LimitesComando::LimiteTemporarioMB();
  // One query and nothing after it: the statement goes to the server as it is, and some servers
  // run every statement of a batch. Read, here and by the bounds, as the engine that runs it
  // reads it.
  const data::SqlDialect dialeto = data::DialectOf(Aplicacao ? Aplicacao->BancoDados() : QStringLiteral("INTERBASE"));
  const std::optional<QString> consulta = data::SingleQuery(DataSet.CommandText(), dialeto);
  if (!consulta) throw data::DataError(QStringLiteral("O comando não é uma única consulta"));
  TSQLConnection &con = ConexaoConsulta();
  // A link cut to end a run that would not stop, or lost with the server, leaves the connection
  // of no use: the query user's is dropped, so that the next run opens a new one; the shared
  // one, cut here, is opened again (lost, at the next run: the server may not be back yet).
  bool perdida = false;
  const auto descarta = qScopeGuard([this, &con, &perdida] {
    bool cortada = false;
    {
      const std::lock_guard trava(cancelamento_);
      std::swap(cortada, ligacaoCortada_);
    }
    if (!cortada && !perdida) return;
    if (&con == conexaoConsulta_.get()) {
      conexaoConsulta_.reset();
    } else if (cortada) {
      try {
        con.Close();
        con.Open();
      } catch (const std::exception &e) {
        // Left closed: the next run tries again, as after a connection lost.
        compartilhadaPerdida_ = true;
        qWarning("Conexão com o banco de dados não reaberta: %s", qPrintable(data::ErrorText(e)));
      }
    } else {
      compartilhadaPerdida_ = true;
    }
  });
  // The connection lost shows at its first call, which may be the transaction's start as well as
  // the statement's.
  try {
    // The shared connection, lost in an earlier run, is opened again before it serves this one; a
    // server still out of reach fails here as lost again.
    if (&con == &SQLConnection && compartilhadaPerdida_ && !SQLConnection.InTransaction()) {
      con.Close();
      con.Open();
      compartilhadaPerdida_ = false;
    }
    // Inside someone else's transaction the statement would see and keep its writes; it is never
    // run there.
    if (SQLConnection.InTransaction() || con.InTransaction())
      throw data::DataError(QStringLiteral("A consulta não é executada dentro de outra transação"));
    // Firebird grants SELECT per table: the query user reads the secret-holding tables through
    // their views (on SQL Server and Oracle column grants keep the secret columns away).
    const bool visoes = !UsuarioConsulta.isEmpty() && Aplicacao && Aplicacao->BancoDados() == u"INTERBASE";
    DataSet.SetCommandText(visoes ? data::ReplaceNames(*consulta, VisoesSemSegredos(), dialeto) : *consulta);
    // Measured as the engine will get it: past these bounds preparing it alone can take the
    // engine down, and the engine does not stop a prepare when asked.
    LimitesComando::Verifica(DataSet.CommandText(), dialeto);
    if (DataSet.BeforeOpen) DataSet.BeforeOpen(DataSet);  // binds the provider that will run it
    data::Provider *provedor = DataSet.GetProvider();
    data::Connection *anterior = provedor ? provedor->GetConnection() : nullptr;
    // The provider's SQL dataset may still rewrite the statement (a stock item's price columns
    // become sub-selects of the price tables, each with a join and its comparisons; other kinds
    // get their own forms): what it hands the engine is measured as well, as it goes.
    const std::function<void(QString &, data::Params &)> comoAntes = provedor ? provedor->BeforeExecute : nullptr;
    if (provedor) {
      provedor->SetConnection(&con);
      provedor->BeforeExecute = [&comoAntes, dialeto](QString &sql, data::Params &params) {
        if (comoAntes) comoAntes(sql, params);
        LimitesComando::Verifica(sql, dialeto);
      };
    }
    const auto volta = qScopeGuard([&] {
      if (!provedor) return;
      provedor->SetConnection(anterior);
      provedor->BeforeExecute = comoAntes;
    });
    con.StartTransaction(data::TransactionMode::ReadOnly);
    // Never committed: whatever the statement did, if anything, is undone.
    const auto desfaz = qScopeGuard([&] {
      try {
        con.Rollback();
      } catch (...) {
      }
    });
    {
      const std::lock_guard trava(cancelamento_);
      if (cancelamentoPedido_) throw data::DataError(QStringLiteral("Consulta cancelada"));
      emExecucao_ = &con;
    }
    // Before the rollback: a late request must not stop that.
    const auto executou = qScopeGuard([this] {
      const std::lock_guard trava(cancelamento_);
      emExecucao_ = nullptr;
    });
    // A result may be larger than the memory there is: past the installation's bounds it is
    // refused. Its other users load what the program asks, unbounded as before.
    const auto limites = DataSet.GetLoadLimits();
    DataSet.SetLoadLimits(LimitesComando::LimitesResultado());
    const auto soltaLimites = qScopeGuard([&] { DataSet.SetLoadLimits(limites); });
    // Stopped before the rollback, so that the rollback is not what it stops.
    std::optional<VigiaCrescimento> vigia;
    // The sizes as the statement starts: the database's from its own attachment (a call that
    // costs no more than a short query can see), the temporary files' from this process.
    std::optional<std::int64_t> inicio, inicioTemporario;
    if (crescimento > 0) {
      try {
        inicio = con.AllocatedBytes();
      } catch (const std::exception &e) {
        AvisaSemVigia(e);
      }
    }
    const data::ConnectionParams motor = con.ParametrosMotor();
    if (temporario > 0 && motor.kind == u"INTERBASE" && !data::IsServerDatabase(motor.database))
      inicioTemporario = data::EmbeddedTempBytes();
    if (inicio || inicioTemporario)
      vigia.emplace(motor, inicio.value_or(0), inicio ? qint64(crescimento) * 1024 * 1024 : 0,
                    inicioTemporario.value_or(0), inicioTemporario ? qint64(temporario) * 1024 * 1024 : 0,
                    [this](bool Corta, bool Temporario) { return ParaPorCrescimento(Corta, Temporario); });
    DataSet.Open();
  } catch (const data::LoadLimitError &e) {
    throw LimitesComando::EResultadoExcedeLimite(LimitesComando::MensagemResultado(e));
  } catch (const std::exception &e) {
    perdida = data::IsConnectionLost(e);
    if (ConsultaCresceuDemais()) {
      const std::lock_guard trava(cancelamento_);
      throw LimitesComando::EComandoExcedeLimite(temporarioDemais_ ? LimitesComando::MensagemTemporario(temporario)
                                                                   : LimitesComando::MensagemCrescimento(crescimento));
    }
    throw;
  }
}

void TdmConexao::PreparaCancelamento() {
  const std::lock_guard trava(cancelamento_);
  cancelavel_ = true;
  cancelamentoPedido_ = false;
}

void TdmConexao::CancelaConsulta() {
  const std::lock_guard trava(cancelamento_);
  if (!cancelavel_) return;
  cancelamentoPedido_ = true;
  if (emExecucao_) emExecucao_->CancelOperation();
}

void TdmConexao::InsisteCancelamento() {
  const std::lock_guard trava(cancelamento_);
  if (cancelamentoPedido_ && emExecucao_) emExecucao_->CancelOperation();
}

bool TdmConexao::AbandonaConsulta() {
  const std::lock_guard trava(cancelamento_);
  if (!cancelavel_ || !emExecucao_ || !emExecucao_->DropServerLink()) return false;
  ligacaoCortada_ = true;
  return true;
}

bool TdmConexao::ConsultaCresceuDemais() const {
  const std::lock_guard trava(cancelamento_);
  return cresceuDemais_;
}

bool TdmConexao::ConsultaCancelada() const {
  const std::lock_guard trava(cancelamento_);
  return consultaCancelada_;
}

QString TdmConexao::RetornaChavePrimaria(const QString &Tabela) { return Servidor().RetornaChavePrimaria(Tabela); }

// --- the database clock -------------------------------------------------------------------

TDateTime TdmConexao::DataHora(bool DataBanco, bool FusoHorario) {
  TAplicacao &apl = Contexto();
  const QString banco = apl.BancoDados();
  cdsConsulta.Close();
  if (banco == u"ORACLE")
    cdsConsulta.SetCommandText(QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') from DUAL"));
  else if (banco == u"SQLSERVER")
    cdsConsulta.SetCommandText(QStringLiteral("SELECT convert(varchar, CURRENT_TIMESTAMP, 103) + ' ' + convert(varchar, "
                                              "CURRENT_TIMESTAMP, 108) Campo1 from GER_DBVERSAO where VERSAO is not null"));
  else
    cdsConsulta.SetCommandText(
        QStringLiteral("SELECT CURRENT_TIMESTAMP Campo1 from GER_DBVERSAO where VERSAO is not null"));
  cdsConsulta.Open();
  TDateTime valor = 0;
  try {
    if (cdsConsulta.IsEmpty()) throw data::DataError(QStringLiteral("GER_DBVERSAO sem versão: data e hora do servidor indisponíveis"));
    cdsConsulta.First();
    const data::Field &campo = cdsConsulta.Fields(0);
    if (banco == u"ORACLE" || banco == u"SQLSERVER") {
      const auto lido = data::valuetext::StrToDateTime(campo.AsString().trimmed());
      if (!lido) throw runtime::EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(campo.AsString()));
      valor = *lido;
    } else {
      valor = campo.AsDateTime();
    }
  } catch (...) {
    cdsConsulta.Close();
    throw;
  }
  if (FusoHorario) valor += apl.QtdHorasDifServidor() * 60.0 / (24 * 60);
  if (!DataBanco) valor = std::floor(apl.DataProcessamento()) + (valor - std::floor(valor));
  cdsConsulta.Close();
  return valor;
}

TDateTime TdmConexao::DataServidor() {
  TAplicacao &apl = Contexto();
  const bool oracle = apl.BancoDados() == u"ORACLE";
  cdsAux.Close();
  cdsAux.SetCommandText(oracle ? QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/RRRR') from DUAL")
                               : QStringLiteral("SELECT cast(CURRENT_TIMESTAMP as date) Campo1 from GER_DBVERSAO where "
                                                "VERSAO is not null"));
  cdsAux.Open();
  TDateTime valor = 0;
  try {
    if (cdsAux.IsEmpty()) throw data::DataError(QStringLiteral("GER_DBVERSAO sem versão: data do servidor indisponível"));
    cdsAux.First();
    if (oracle) {
      const auto lido = data::valuetext::StrToDateTime(cdsAux.Fields(0).AsString().trimmed());
      if (!lido) throw runtime::EConvertError(QStringLiteral("'%1' não é uma data válida").arg(cdsAux.Fields(0).AsString()));
      valor = *lido;
    } else {
      valor = cdsAux.Fields(0).AsDateTime();
    }
  } catch (...) {
    cdsAux.Close();
    throw;
  }
  cdsAux.Close();
  return std::floor(valor);
}

void TdmConexao::GravaBanco(const QString &pJson, data::ClientDataSet &pDataset) {
  const UGravaBanco::TRequisicao r = UGravaBanco::LeRequisicao(pJson);
  UGravaBanco::TOpcoesGravacao opcoes;
  opcoes.CriaParametros = true;
  opcoes.CopiaPorPosicao = true;
  UGravaBanco::Grava(r, pDataset, SQLConnection, Contexto().BancoDados(),
                     [this](const QString &t) { return RetornaChavePrimaria(t); }, opcoes);
}

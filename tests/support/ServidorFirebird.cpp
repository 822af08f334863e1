/*
 * Runs a private Firebird server for the tests, with its configuration, security database, locks,
 * temporary files and databases in one temporary folder. The constructor sweeps old folders,
 * writes the configuration, creates the security database and only then starts the server. Inicia
 * and Mata can afterwards restart and kill it on the same port and folder. Tests copy a database
 * with CriaBanco and pass the resulting path to Conecta or Parametros, which add the port and the
 * generated password. Setup failures are thrown as runtime_error.
 */
#include "tests/support/ServidorFirebird.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TestDatabase.h"

namespace testsupport {

namespace {

const char *const kServidor = "/usr/sbin/firebird";
const char *const kIsql = "/usr/bin/isql-fb";
const char *const kConfPacote = "/etc/firebird/3.0";
const char *const kPrefixo = "qfb-";

[[noreturn]] void Falha(const QString &texto) { throw std::runtime_error(texto.toStdString()); }

// A port the kernel has just handed out on loopback; the server binds it a moment later.
int PortaLivre() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) Falha(QStringLiteral("socket() falhou"));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int porta = 0;
  // The port in the zeroed address is 0, which asks the kernel to choose; getsockname then tells
  // which one it chose.
  if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) == 0)
    porta = ntohs(a.sin_port);
  ::close(s);
  if (porta == 0) Falha(QStringLiteral("Nenhuma porta livre em 127.0.0.1"));
  return porta;
}

// A completed TCP connect is the test for a listening server; it is closed at once and no login is
// tried.
bool Aceita(int porta) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(porta));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// Folders left by test processes that died before their destructor ran.
void VarreRestos() {
  const QDir tmp = QDir::temp();
  for (const QString &nome : tmp.entryList({QString::fromLatin1(kPrefixo) + '*'}, QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile dono(tmp.filePath(nome) + QStringLiteral("/dono"));
    // A folder without a readable owner file is left alone: another process may have just created
    // it and not yet written its number.
    if (!dono.open(QIODevice::ReadOnly)) continue;
    const pid_t pid = dono.readAll().trimmed().toInt();
    dono.close();
    // Signal 0 only checks existence. ESRCH means the owner is gone; a refusal for lack of
    // permission means it still runs, so its folder stays. Unreadable text parses as 0 and is
    // excluded, since kill with 0 would address the caller's own process group.
    if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) QDir(tmp.filePath(nome)).removeRecursively();
  }
}

QString SenhaAleatoria() {
  // Lookalikes such as l, I, O, 0 and 1 are left out. Having only letters and digits, the password
  // needs no escaping inside the quoted SQL of CriaSeguranca.
  static const char alfabeto[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  QString s;
  for (int i = 0; i < 16; ++i) s += QLatin1Char(alfabeto[QRandomGenerator::system()->bounded(int(sizeof alfabeto - 1))]);
  return s;
}

void Grava(const QString &arquivo, const QByteArray &conteudo) {
  QFile f(arquivo);
  // A short write counts as a failure too, so no truncated configuration is used.
  if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
    Falha(QStringLiteral("Não foi possível gravar %1").arg(arquivo));
}

}  // namespace

ServidorFirebird::ServidorFirebird() {
  VarreRestos();
  pasta_ = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QString::fromLatin1(kPrefixo) + "XXXXXX"));
  if (!pasta_->isValid()) Falha(QStringLiteral("Pasta temporária do servidor não criada"));
  for (const char *sub : {"lock", "tmp", "db"}) QDir(pasta_->path()).mkdir(QLatin1String(sub));
  // Marks the folder as owned by this live process, which keeps the sweep of other test processes
  // away from it.
  Grava(pasta_->filePath(QStringLiteral("dono")), QByteArray::number(::getpid()));
  senha_ = SenhaAleatoria();
  porta_ = PortaLivre();
  EscreveConfiguracao();
  // Needs the configuration already on disk, because isql runs with this folder as its Firebird
  // root. It is done once: a retry below changes only the port.
  CriaSeguranca();
  // Another process may take the port between asking and binding: try a few.
  for (int tentativa = 0;; ++tentativa) {
    if (tentativa > 0) {
      porta_ = PortaLivre();
      EscreveConfiguracao();
    }
    try {
      Inicia();
      return;
    } catch (const std::runtime_error &) {
      // Tries 0 to 3 make four starts in all; the last failure reaches the caller.
      if (tentativa == 3) throw;
    }
  }
}

ServidorFirebird::~ServidorFirebird() {
  // The server is stopped here, in the body, because members are destroyed after it and pasta_
  // then removes the folder the server has been using. It gets five seconds to end by itself
  // before being killed.
  if (processo_ && processo_->state() != QProcess::NotRunning) {
    processo_->terminate();
    if (!processo_->waitForFinished(5000)) {
      processo_->kill();
      processo_->waitForFinished(5000);
    }
  }
  processo_.reset();
}

QString ServidorFirebird::Pasta() const { return pasta_->path(); }

namespace {
QProcessEnvironment AmbienteServidor(const QString &pasta) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("FIREBIRD"), pasta);
  env.insert(QStringLiteral("FIREBIRD_LOCK"), pasta + QStringLiteral("/lock"));
  env.insert(QStringLiteral("FIREBIRD_TMP"), pasta + QStringLiteral("/tmp"));
  // Credentials from the developer's shell must not stand in for the ones a test gives.
  env.remove(QStringLiteral("ISC_USER"));
  env.remove(QStringLiteral("ISC_PASSWORD"));
  return env;
}
}  // namespace

void ServidorFirebird::EscreveConfiguracao() {
  const QString p = pasta_->path();
  QByteArray conf;
  conf += "RemoteServicePort = " + QByteArray::number(porta_) + "\n";
  conf += "RemoteBindAddress = 127.0.0.1\n";
  conf += "SecurityDatabase = " + p.toUtf8() + "/security3.fdb\n";
  conf += "AuthServer = Srp\nUserManager = Srp\nServerMode = Super\n";
  conf += "UdfAccess = None\n";
  Grava(p + QStringLiteral("/firebird.conf"), conf);
  Grava(p + QStringLiteral("/databases.conf"),
        "security.db = " + p.toUtf8() + "/security3.fdb\n{\n  RemoteAccess = false\n}\n");
  for (const char *nome : {"plugins.conf", "fbintl.conf"}) {
    const QString destino = p + '/' + QLatin1String(nome);
    // QFile::copy refuses to overwrite, and this function runs again for each new port.
    QFile::remove(destino);
    if (!QFile::copy(QString::fromLatin1(kConfPacote) + '/' + QLatin1String(nome), destino))
      Falha(QStringLiteral("%1 do pacote do servidor não encontrado em %2").arg(QLatin1String(nome), QLatin1String(kConfPacote)));
  }
}

// The security database is made by isql in embedded mode under the server's own configuration,
// so the SYSDBA of this server is the one created here and nobody else's.
void ServidorFirebird::CriaSeguranca() {
  const QString p = pasta_->path();
  const QString seg = p + QStringLiteral("/security3.fdb");
  auto isql = [&](const QStringList &args, const QByteArray &entrada) {
    QProcess q;
    q.setProcessEnvironment(AmbienteServidor(p));
    q.setProcessChannelMode(QProcess::MergedChannels);
    q.start(QString::fromLatin1(kIsql), QStringList{QStringLiteral("-q")} + args);
    if (!q.waitForStarted(10000)) Falha(QStringLiteral("isql-fb não iniciou"));
    q.write(entrada);
    // End of input is what makes isql finish; without it the wait below would run to its limit.
    q.closeWriteChannel();
    if (!q.waitForFinished(120000) || q.exitCode() != 0)
      Falha(QStringLiteral("isql-fb falhou: %1").arg(QString::fromUtf8(q.readAll())));
    const QByteArray saida = q.readAll();
    // The output is searched as well as the exit code, so a statement reported as failed stops the
    // setup here. Merged channels bring the error text into the same buffer.
    if (saida.contains("Statement failed") || saida.contains("error"))
      Falha(QStringLiteral("isql-fb falhou: %1").arg(QString::fromUtf8(saida)));
  };
  isql({}, "create database '" + seg.toUtf8() + "';\n");
  // The path has no host part, so isql opens the file in embedded mode, where no password is
  // needed to create the first user.
  isql({QStringLiteral("-user"), QStringLiteral("SYSDBA"), seg},
       "create user SYSDBA password '" + senha_.toUtf8() + "' using plugin Srp;\ncommit;\n");
}

void ServidorFirebird::Inicia() {
  if (processo_ && processo_->state() != QProcess::NotRunning) {
    // Calling Inicia on a server that already answers does nothing.
    if (Aceita(porta_)) return;
    processo_->waitForFinished(10000);  // killed by Mata: let QProcess reap it here, on its thread
  }
  processo_ = std::make_unique<QProcess>();
  processo_->setProcessEnvironment(AmbienteServidor(pasta_->path()));
  processo_->setProcessChannelMode(QProcess::MergedChannels);
  processo_->setStandardOutputFile(pasta_->filePath(QStringLiteral("servidor.log")), QIODevice::Append);
  // The server goes with the test process, however that ends (a crash, a time-out's kill).
  processo_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  // Linux ties the parent-death signal to the thread that starts the child, so the thread calling
  // Inicia must live as long as the server is needed.
  processo_->start(QString::fromLatin1(kServidor), {});
  if (!processo_->waitForStarted(10000)) Falha(QStringLiteral("%1 não iniciou").arg(QLatin1String(kServidor)));
  QElapsedTimer relogio;
  relogio.start();
  while (!Aceita(porta_)) {
    // An early exit, for example because the port was taken, ends the wait at once; otherwise the
    // limit is 15 seconds. The log goes into the exception, since the folder may soon be gone.
    if (processo_->state() == QProcess::NotRunning || relogio.elapsed() > 15000) {
      processo_->kill();
      processo_->waitForFinished(5000);
      QFile log(pasta_->filePath(QStringLiteral("servidor.log")));
      log.open(QIODevice::ReadOnly);
      Falha(QStringLiteral("O servidor não atendeu na porta %1: %2").arg(porta_).arg(QString::fromUtf8(log.readAll())));
    }
    QThread::msleep(20);
  }
}


// A plain signal, so that a test may kill the server from a thread of its own while the main
// thread waits on the server.
void ServidorFirebird::Mata() {
  // Only the signal is sent here; processo_ is left as it is for Inicia to reap and replace.
  if (!processo_) return;
  if (const qint64 pid = processo_->processId(); pid > 0) ::kill(pid_t(pid), SIGKILL);
  // The port is free again only once the kernel has let the listening socket go.
  QElapsedTimer relogio;
  relogio.start();
  while (Aceita(porta_) && relogio.elapsed() < 5000) QThread::msleep(20);
}

qint64 ServidorFirebird::TemporarioBytes() const {
  if (!processo_ || processo_->processId() <= 0) return 0;
  const QString fds = QStringLiteral("/proc/%1/fd").arg(processo_->processId());
  const QString tmp = pasta_->filePath(QStringLiteral("tmp")) + '/';
  qint64 total = 0;
  // Open descriptors are examined instead of the folder's listing, so a temporary file already
  // unlinked but still held open is counted. The link target still begins with the folder's path,
  // and stat follows the link to the open file.
  for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    const QString link = fds + '/' + fd;
    struct stat st {};
    if (QFile::symLinkTarget(link).startsWith(tmp) && ::stat(QFile::encodeName(link).constData(), &st) == 0)
      total += st.st_size;
  }
  return total;
}

QString ServidorFirebird::CriaBanco(const QString &Nome, bool Semente) {
  const QString caminho = pasta_->filePath(QStringLiteral("db/") + Nome + QStringLiteral(".fdb"));
  // The copy must start from a free name; an earlier database of the same name is discarded.
  QFile::remove(caminho);
  if (!CopiaModelo(Semente, caminho))
    Falha(QStringLiteral("Não foi possível copiar o banco de teste para '%1'").arg(caminho));
  return caminho;
}

QString ServidorFirebird::Endereco(const QString &Caminho) const {
  // The port is filled in before the path, so a percent sign in the path is not read as a
  // placeholder. Port 40001 and path /tmp/x.fdb end the string with /40001:/tmp/x.fdb.
  return QStringLiteral("127.0.0.1/%1:%2").arg(porta_).arg(Caminho);
}

data::ConnectionParams ServidorFirebird::Parametros(const QString &Caminho) const {
  data::ConnectionParams params;
  // Only the database and password are set; the other fields keep the defaults of
  // ConnectionParams.
  params.database = Endereco(Caminho);
  params.password = senha_;
  return params;
}

std::unique_ptr<data::Connection> ServidorFirebird::Conecta(const QString &Caminho) const {
  // Each call makes and opens a new connection, owned by the caller.
  auto c = data::CreateConnection(Parametros(Caminho));
  c->Open();
  return c;
}

}  // namespace testsupport

#pragma once
// A Firebird server of the test's own, as a dealership's shared database server on loopback: the
// packaged server binary run as a child process with its own configuration folder (firebird.conf
// with a free port bound to 127.0.0.1 only, its own security database and SYSDBA password made at
// start, its own lock and temp folders), never the system's service. The object stops the server
// and removes the folder; a test process that dies takes the server with it, and the folder it
// left is swept by the next start.
#include <QString>
#include <memory>

#include "platform/data/Connection.h"

class QProcess;
class QTemporaryDir;

namespace testsupport {

class ServidorFirebird {
 public:
  ServidorFirebird();  // started; raises std::runtime_error when the server cannot start
  ~ServidorFirebird();
  ServidorFirebird(const ServidorFirebird &) = delete;
  ServidorFirebird &operator=(const ServidorFirebird &) = delete;

  int Porta() const { return porta_; }
  const QString &Senha() const { return senha_; }  // SYSDBA's password on this server
  QString Pasta() const;  // the server's own folder (a short path)

  // A fresh database on the server (a copy of the test template, under the server's folder), and
  // its address the way conexao.dat writes it: "127.0.0.1/PORT:PATH".
  QString CriaBanco(const QString &Nome, bool Semente = false);
  QString Endereco(const QString &Caminho) const;
  // How to reach a database of this server as SYSDBA, and such a connection, opened.
  data::ConnectionParams Parametros(const QString &Caminho) const;
  std::unique_ptr<data::Connection> Conecta(const QString &Caminho) const;

  // What the server's temporary files (sorts, DISTINCT, UNION, window functions) hold now: they
  // are unlinked as soon as they are made, so they are read through the server's open files.
  qint64 TemporarioBytes() const;

  void Mata();     // SIGKILL, as a server lost in the middle of the work (from any thread)
  void Inicia();   // (again) on the same port and folder

 private:
  void EscreveConfiguracao();
  void CriaSeguranca();

  std::unique_ptr<QTemporaryDir> pasta_;
  std::unique_ptr<QProcess> processo_;
  int porta_ = 0;
  QString senha_;
};

}  // namespace testsupport

#pragma once
// TSQLConnection: the one database connection as the modules see it. Driver settings and a
// "name=value" parameter list are given before opening (the connection module fills them per
// database kind); Open builds the engine connection from them, and every statement prepared on it
// can be traced. Datasets and providers hold it as their data::Connection: it stays the same object
// across Close and Open, so nothing needs re-binding. Statements must not outlive it.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/data/Connection.h"

class TdmConexaoServer;

class TSQLConnection : public data::Connection {
 public:
  TSQLConnection();
  ~TSQLConnection() override;

  // Driver settings, by the names the configuration gives them.
  QString DriverName;
  QString ConnectionName;
  QString GetDriverFunc;
  QString LibraryName;
  QString VendorLib;
  QStringList DriverParams;  // "name=value" entries, in the order given
  bool LoginPrompt = false;
  bool LoadParamsOnConnect = false;

  // The value of the first "name=" entry (name compared ignoring case); empty when absent.
  QString ParamValue(const QString &Nome) const;

  // The engine connection the settings stand for. Raises data::DataError when no driver of this
  // system serves them (DB2, or no driver set at all).
  data::ConnectionParams ParametrosMotor() const;

  // The server module that answers server-method calls made on this connection (the proxy's
  // peer); not owned, set by the connection module.
  TdmConexaoServer *ServidorMetodos = nullptr;

  std::function<void(TSQLConnection &)> AfterConnect;  // after every successful Open
  std::function<void(const QString &)> OnTrace;        // each statement as it is prepared

  void Open() override;
  void Close() override;
  bool IsOpen() const override;
  bool Connected() const { return IsOpen(); }

  void StartTransaction(data::TransactionMode mode = data::TransactionMode::ReadWrite) override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override;

  std::unique_ptr<data::Statement> Prepare(const QString &sql, bool namedParams = true) override;
  void BeginStatementReuse() override;
  void EndStatementReuse() override;
  void CancelOperation() override;
  bool CanCancel() const override;
  bool DropServerLink() override;
  std::optional<std::int64_t> AllocatedBytes() override;

  // A separate session with the same settings and trace (outside this one's transaction), opened
  // and given the kind's after-connect statements. Raises like Open, or when one of those fails.
  std::unique_ptr<TSQLConnection> Clona() const;

 private:
  data::Connection &Motor() const;  // raises when closed
  std::unique_ptr<data::Connection> motor_;
};

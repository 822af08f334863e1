#pragma once
// SQL Server (ODBC through FreeTDS) and Oracle (OCI) through QtSql, behind the same Connection
// interface. Each connection registers its own uniquely named QSqlDatabase and removes it when
// destroyed; statements must not outlive their connection object.

#include <QStringList>

#include "platform/data/Connection.h"

namespace data {

class QtSqlConnection : public Connection {
 public:
  explicit QtSqlConnection(ConnectionParams params);
  ~QtSqlConnection() override;

  void Open() override;
  void Close() override;
  bool IsOpen() const override;

  void StartTransaction(TransactionMode mode = TransactionMode::ReadWrite) override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return inTransaction_; }

  std::unique_ptr<Statement> Prepare(const QString &sql, bool namedParams = true) override;

  // The driver's connection settings for params (ODBC connection string, OCI database name).
  static QString DriverName(const ConnectionParams &params);
  static QString DatabaseName(const ConnectionParams &params);
  // What StartTransaction sends right after the transaction begins, for params' kind and mode.
  static QStringList TransactionStartStatements(const ConnectionParams &params, TransactionMode mode);

 private:
  QString name_;  // QSqlDatabase connection name
  bool inTransaction_ = false;
};

}  // namespace data

#pragma once
// The provider between a client dataset and a connection: fills the dataset from a statement
// (parameters bound by name) and applies its change log as INSERT, UPDATE and DELETE statements
// in one transaction, reporting refused records through the dataset's reconcile handler.
// The connection is not owned and must outlive the provider.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/data/Params.h"

namespace data {

struct ApplyResult {
  int errorCount = 0;  // records the database refused
  int applied = 0;     // records written (and merged into the dataset's base data)
  bool committed = false;
};

// Where one record goes when the records of a dataset come from different tables (the halves of a
// union): the table, and each field written there with its column. Only the fields named here
// are written or find the row; those in keyFields are its key there, whatever their flags say.
struct RowTarget {
  QString table;
  std::vector<std::pair<QString, QString>> columns;  // field name, column
  std::vector<QString> keyFields;
};

class Provider {
 public:
  explicit Provider(Connection *connection = nullptr, QString name = {})
      : Name(std::move(name)), connection_(connection) {}

  QString Name;  // component name (dspClientes)
  Connection *GetConnection() const { return connection_; }
  void SetConnection(Connection *c) { connection_ = c; }

  UpdateMode Mode = UpdateMode::WhereAll;
  QString TableName;  // table the changes go to; empty: the first table after FROM

  // The statement and parameters about to run (the place for dialect rewriting).
  std::function<void(QString &sql, Params &params)> BeforeExecute;
  // The dataset right after its fields were made and filled (the place to set provider flags).
  std::function<void(ClientDataSet &)> AfterOpen;
  // Asked when the table name is empty.
  std::function<void(QString &tableName)> OnGetTableName;
  // Asked for each changed record, with a reader of its values by field name (the original ones
  // for a deletion): where the record goes. No answer: the provider's table, as for every record
  // when this is not set.
  std::function<std::optional<RowTarget>(const std::function<QVariant(const QString &field)> &value)> OnGetRowTarget;

  // Runs sql and loads its rows into ds (opening it). On failure ds stays closed.
  void Fill(ClientDataSet &ds, const QString &sql, const Params &params);
  // Runs a statement that returns no rows; returns the rows it touched.
  long long Execute(const QString &sql, const Params &params);

  // Applies ds's change log. The provider starts and ends its own transaction unless the
  // connection is already in one (then the caller commits or rolls back). When more than
  // maxErrors records fail (maxErrors -1: no limit), everything is rolled back and the change
  // log stays as it was; otherwise the written records leave the change log and the refused
  // ones go to ds.OnReconcileError. Returns the failures; raises only when the transaction
  // itself cannot be started or committed (the change log then stays as it was).
  ApplyResult ApplyUpdates(ClientDataSet &ds, int maxErrors);

  // The table a statement reads first ("select ... from TABLE ..."), empty when none is found.
  static QString TableFromSql(const QString &sql);

 private:
  Connection *RequireConnection() const;
  Connection *connection_;
};

}  // namespace data

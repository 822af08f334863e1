#pragma once
// A database connection and its prepared statements, whatever the server behind them.
// The connection owns the attachment and at most one explicit transaction; statements keep a
// shared handle on the attachment, so a statement outlives a closed connection safely (every
// call on it then raises DatabaseError instead of touching freed handles).
// Statements without an explicit transaction run in one of their own (autocommit): DML commits
// when it ends, a query when its cursor is closed.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/data/FieldType.h"
#include "platform/data/SqlText.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

namespace data {

struct RowBuffer;

// Any failure of the data layer: a wrong field name, a dataset in the wrong state, ...
class DataError : public runtime::Exception {
 public:
  using runtime::Exception::Exception;
};

// A failure reported by the database: the server's text, and the statement that caused it.
class DatabaseError : public DataError {
 public:
  // engineCodes: every code the engine gave, in its order; left empty, the one engineCode.
  DatabaseError(const QString &serverMessage, const QString &sql = {}, int sqlCode = 0,
                long long engineCode = 0, std::vector<long long> engineCodes = {});
  QString ServerMessage() const { return serverMessage_; }
  QString Sql() const { return sql_; }
  int SqlCode() const { return sqlCode_; }              // SQLCODE, 0 when unknown
  long long EngineCode() const { return engineCode_; }  // e.g. Firebird's gds code
  // Firebird's status vector holds a chain of codes, the most general first: a link lost while a
  // statement ran comes as its error with the network's code after it.
  const std::vector<long long> &EngineCodes() const { return engineCodes_; }

 private:
  QString serverMessage_;
  QString sql_;
  int sqlCode_;
  long long engineCode_;
  std::vector<long long> engineCodes_;
};

// A load that passed a bound its caller set on the memory a result may hold (ClientDataSet::
// LoadLimits): nothing of the result is kept. Row counts from 1; 0 and an empty column where the
// bound is not about one value or the one who found it does not know them.
class LoadLimitError : public DataError {
 public:
  enum class Bound { Result, Cell };  // every value held, one value
  LoadLimitError(Bound bound, std::size_t limit, long long row = 0, const QString &column = {});
  Bound Which() const { return bound_; }
  std::size_t Limit() const { return limit_; }  // bytes
  long long Row() const { return row_; }
  const QString &Column() const { return column_; }

 private:
  Bound bound_;
  std::size_t limit_;
  long long row_;
  QString column_;
};

// The text to show for a failure: the server's own words for a database error (without the
// statement), the message of the platform's exceptions, what() of anything else.
QString ErrorText(const std::exception &e);

// Whether the failure is the link to the database server lost (the server stopped or killed, the
// network gone, the connection cut) rather than something the statement itself did.
bool IsConnectionLost(const std::exception &e);

enum class TransactionMode { ReadWrite, ReadOnly };

// How to reach a database. Kind is the configuration's text: "INTERBASE" (Firebird), "SQLSERVER",
// "ORACLE". For Firebird, a local path opens the file in process; "host:path" or
// "host/port:path" goes to a server.
struct ConnectionParams {
  QString kind = QStringLiteral("INTERBASE");
  QString database;
  QString user = QStringLiteral("SYSDBA");
  QString password;
  QString hostName;  // SQL Server / Oracle only
  QString role;
  // Seconds a statement waits for a record that another transaction holds before it fails (a
  // desktop must not hang behind another one's open transaction); -1 waits for ever, 0 not at all.
  int lockTimeout = 30;

  bool operator==(const ConnectionParams &) const = default;
};

// Column of a result set.
struct ColumnInfo {
  QString name;          // alias as the statement returns it
  QString originTable;   // base table, empty for expressions
  QString originColumn;  // base column, empty for expressions
  FieldType type = FieldType::Unknown;
  int size = 0;   // characters for text types
  int scale = 0;  // decimals for BCD
  int precision = 0;
  bool nullable = true;
  // The statement hands the column's texts over as well-formed UTF-8 (the engine refuses or
  // transliterates any other bytes, or the driver reads them as what they were written in), so
  // they need no check of their own when written out.
  bool utf8 = false;
};

class Statement {
 public:
  virtual ~Statement() = default;
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  const QString &Sql() const { return sql_; }  // as the caller wrote it
  // Named parameters (":NAME") in order of first appearance, upper-cased.
  const std::vector<QString> &ParamNames() const { return paramNames_; }
  bool HasParam(const QString &name) const;
  // Binds every occurrence of the named parameter; an unknown name raises DatabaseError.
  void SetParam(const QString &name, const QVariant &value, FieldType type = FieldType::Unknown);
  void ClearParams();

  // Runs the statement. A query opens its cursor; read it with Fetch.
  virtual void Execute() = 0;
  virtual bool IsQuery() const = 0;  // returns rows; known before Execute
  virtual long long RowsAffected() const = 0;  // INSERT/UPDATE/DELETE, after Execute

  virtual const std::vector<ColumnInfo> &Columns() const = 0;
  // Moves to the next row; false at the end (the cursor then closes itself).
  virtual bool Fetch() = 0;
  virtual void CloseCursor() = 0;

  // Values of the current row. Text comes as UTF-8 without copying where the server allows;
  // the view is valid until the next Fetch. CHAR(n) text has exactly n characters.
  virtual bool IsNull(int col) const = 0;
  virtual std::int32_t GetInt32(int col) const = 0;
  virtual std::int64_t GetInt64(int col) const = 0;  // BCD: the scaled integer
  virtual double GetDouble(int col) const = 0;
  virtual TDateTime GetDateTime(int col) const = 0;  // DATE, TIME, TIMESTAMP
  virtual bool GetBool(int col) const = 0;
  virtual std::string_view GetText(int col) const = 0;
  virtual QByteArray GetBytes(int col) const = 0;  // BLOBs (and text, as UTF-8)
  // A value longer than this many bytes (0: any) raises LoadLimitError where the driver can tell
  // while it reads it (a BLOB read in pieces), before it is held whole.
  void SetCellLimit(std::size_t bytes) { cellLimit_ = bytes; }
  QVariant GetValue(int col) const;                // generic, slow path
  // The current row as the driver holds it, for a reader of many rows that decodes the values
  // itself (RowBuffer.h); null where the driver keeps no such buffer. Valid from Execute until
  // the statement goes; a Fetch rewrites the bytes, never moves them.
  virtual const RowBuffer *Buffer() const { return nullptr; }

 protected:
  // The statement's text is read as the engine of `dialect` reads it: a ":NAME" inside one of its
  // literals, quoted names or comments is no parameter.
  Statement(const QString &sql, bool namedParams, SqlDialect dialect = SqlDialect::Firebird);
  // Positional parameter i (0-based, in text order) maps to name index paramOrder_[i].
  std::vector<int> paramOrder_;
  std::vector<QString> paramNames_;
  struct BoundParam {
    QVariant value;
    FieldType type = FieldType::Unknown;
    bool set = false;
  };
  std::vector<BoundParam> paramValues_;  // per name
  QString sql_;
  QString positionalSql_;  // ":NAME" replaced by "?"
  std::size_t cellLimit_ = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  const ConnectionParams &Params() const { return params_; }
  QString Kind() const { return params_.kind; }

  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  virtual void StartTransaction(TransactionMode mode = TransactionMode::ReadWrite) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;

  // Prepares a statement. With namedParams false the text goes to the server as written (PSQL
  // bodies use ":variable" themselves).
  virtual std::unique_ptr<Statement> Prepare(const QString &sql, bool namedParams = true) = 0;
  // Runs a statement as written, without parameters or result; returns the rows it touched.
  long long ExecuteDirect(const QString &sql);

  // See StatementReuse. Nothing happens where the driver keeps no preparations.
  virtual void BeginStatementReuse() {}
  virtual void EndStatementReuse() {}

  // Asks the server to stop the statement this connection is running: callable from any thread
  // while another one waits in Execute or Fetch, which then raises DatabaseError. The caller sees
  // to it that a statement is running (a request made between two calls may stop the next one).
  // Nothing happens where the driver cannot cancel.
  virtual void CancelOperation() {}
  // True when CancelOperation works, and so when a statement may run on another thread while the
  // one that opened the connection waits (the Qt SQL drivers are bound to their own thread).
  virtual bool CanCancel() const { return false; }
  // For a statement that does not stop when asked (the engine checks for a request only at some
  // points of its work): cuts this side's link to the server, from any thread, so that the call
  // waiting in Execute or Fetch raises DatabaseError at once; the connection is then of no further
  // use and is closed by its owner. The server may go on with the statement. False, doing nothing,
  // where there is no such link (an engine inside this process).
  virtual bool DropServerLink() { return false; }
  // The bytes the database holds allocated (its pages in use and free), as the engine counts them;
  // none where the driver cannot tell. A call of its own to the engine, answered while another
  // attachment runs a statement.
  virtual std::optional<std::int64_t> AllocatedBytes() { return std::nullopt; }

 protected:
  explicit Connection(ConnectionParams params) : params_(std::move(params)) {}
  ConnectionParams params_;
};

// While one lives, a statement of the connection that ends leaves its preparation to the next
// statement of the same text: for work that runs the same few statements once per row of a
// document. Outside every such scope each statement is prepared afresh, and so sees a schema
// change made meanwhile by another session (a kept preparation would not). Scopes nest.
class StatementReuse {
 public:
  explicit StatementReuse(Connection &c) : c_(c) { c_.BeginStatementReuse(); }
  ~StatementReuse() { c_.EndStatementReuse(); }
  StatementReuse(const StatementReuse &) = delete;
  StatementReuse &operator=(const StatementReuse &) = delete;

 private:
  Connection &c_;
};

// Builds the connection for params.kind (not opened). An unknown kind raises DataError.
std::unique_ptr<Connection> CreateConnection(const ConnectionParams &params);

// Splits a statement's named parameters out of its text, skipping literals, quoted names and
// comments as the engine of `dialect` reads them (a q-literal on Firebird and Oracle, a [name] on
// SQL Server): ":NAME" becomes "?", names are upper-cased and listed once in order.
struct ParsedSql {
  QString positional;
  std::vector<QString> names;  // distinct, in order of first appearance
  std::vector<int> order;      // per "?" in text order: index into names
};
ParsedSql ParseNamedParams(const QString &sql, SqlDialect dialect = SqlDialect::Firebird);

}  // namespace data

/*
 * Runs statements and transactions on SQL Server or Oracle through QtSql, turning driver errors
 * into DatabaseError. The connection object keeps only a registered name and a transaction flag,
 * and looks the QSqlDatabase up by that name whenever it needs it, so Open must succeed before
 * Prepare or StartTransaction. A statement is prepared on construction; Execute binds its values,
 * runs it and describes its columns, then Fetch moves to a row that the getters read.
 */
#include "platform/data/QtSqlConnection.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "platform/data/SqlText.h"

namespace data {

namespace {

// A native code that is empty or not a number becomes 0.
[[noreturn]] void ThrowSql(const QSqlError &e, const QString &sql) {
  QString msg = e.text().trimmed();
  if (msg.isEmpty()) msg = QStringLiteral("Erro do banco de dados");
  throw DatabaseError(msg, sql, 0, e.nativeErrorCode().toLongLong());
}

// A type not listed is reported as String, which GetText can serve through QVariant's own text
// conversion.
FieldType TypeOf(const QSqlField &f) {
  switch (f.metaType().id()) {
    case QMetaType::Short: case QMetaType::UShort: return FieldType::SmallInt;
    case QMetaType::Int: case QMetaType::UInt: return FieldType::Integer;
    case QMetaType::LongLong: case QMetaType::ULongLong: return FieldType::LargeInt;
    case QMetaType::Double: case QMetaType::Float: return FieldType::Float;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QTime: return FieldType::Time;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::QByteArray: return FieldType::Blob;
    default: return FieldType::String;
  }
}

class QtSqlStatement final : public Statement {
 public:
  QtSqlStatement(QSqlDatabase db, const QString &sql, bool namedParams, SqlDialect dialect)
      : Statement(sql, namedParams, dialect), query_(db), dialect_(dialect) {
    // Must come before prepare. The driver need not cache rows already read, so they can only be
    // visited once, in order.
    query_.setForwardOnly(true);
    if (!query_.prepare(positionalSql_)) ThrowSql(query_.lastError(), sql_);
  }
  void Execute() override {
    // paramOrder_ gives, for each placeholder, the index of its value: an order of 0, 1, 0 binds
    // value 0 at positions 0 and 2.
    for (size_t i = 0; i < paramOrder_.size(); ++i) {
      const BoundParam &p = paramValues_[size_t(paramOrder_[i])];
      if (!p.set)
        throw DatabaseError(
            QStringLiteral("Nenhum valor para o parâmetro '%1'").arg(paramNames_[size_t(paramOrder_[i])]), sql_);
      query_.bindValue(int(i), p.value);
    }
    if (!query_.exec()) ThrowSql(query_.lastError(), sql_);
    // From here IsQuery answers from the driver instead of from the text, which is why
    // Provider::Fill asks it both before and after running.
    executed_ = true;
    // A statement may run many times, so the columns of the last run are dropped first.
    columns_.clear();
    const QSqlRecord rec = query_.record();
    for (int i = 0; i < rec.count(); ++i) {
      ColumnInfo c;
      c.name = rec.fieldName(i);
      c.type = TypeOf(rec.field(i));
      // QtSql gives a negative length when the size is unknown; it is stored as 0.
      c.size = std::max(0, rec.field(i).length());
      columns_.push_back(c);
    }
  }
  // These drivers say what a statement was only once it has run, and SQL Server runs a whole batch
  // ("select 1; drop table X") as one: before running, only a single query counts as one.
  bool IsQuery() const override { return executed_ ? query_.isSelect() : SingleQuery(sql_, dialect_).has_value(); }
  // QtSql returns -1 when the driver cannot tell the number.
  long long RowsAffected() const override { return query_.numRowsAffected(); }
  const std::vector<ColumnInfo> &Columns() const override { return columns_; }
  bool Fetch() override { return query_.next(); }
  void CloseCursor() override { query_.finish(); }
  bool IsNull(int col) const override { return query_.isNull(col); }
  std::int32_t GetInt32(int col) const override { return query_.value(col).toInt(); }
  std::int64_t GetInt64(int col) const override { return query_.value(col).toLongLong(); }
  double GetDouble(int col) const override { return query_.value(col).toDouble(); }
  TDateTime GetDateTime(int col) const override {
    return runtime::FromQDateTime(query_.value(col).toDateTime());
  }
  bool GetBool(int col) const override { return query_.value(col).toBool(); }
  // The view points into text_, which the next GetText on this statement replaces, whatever the
  // column: copy the text before reading another.
  std::string_view GetText(int col) const override {
    text_ = query_.value(col).toString().toUtf8();
    return {text_.constData(), size_t(text_.size())};
  }
  QByteArray GetBytes(int col) const override { return query_.value(col).toByteArray(); }

 private:
  QSqlQuery query_;
  SqlDialect dialect_;
  std::vector<ColumnInfo> columns_;
  mutable QByteArray text_;
  bool executed_ = false;
};

}  // namespace

QtSqlConnection::QtSqlConnection(ConnectionParams params) : Connection(std::move(params)) {
  // Shared by all connections and atomic, so two built at once on different threads still get
  // different names; only uniqueness matters, hence the relaxed order.
  static QAtomicInteger<int> counter;
  name_ = QStringLiteral("qelvadi-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Close keeps the registration, so it is removed here, once Close's own QSqlDatabase handle is
// gone. A connection never opened has none.
QtSqlConnection::~QtSqlConnection() {
  Close();
  if (QSqlDatabase::contains(name_)) QSqlDatabase::removeDatabase(name_);
}

QString QtSqlConnection::DriverName(const ConnectionParams &params) {
  return params.kind.trimmed().toUpper() == u"ORACLE" ? QStringLiteral("QOCI") : QStringLiteral("QODBC");
}

QString QtSqlConnection::DatabaseName(const ConnectionParams &params) {
  if (DriverName(params) == u"QOCI") return params.database;
  // SQL Server through FreeTDS: the host may come apart ("host:database") or in hostName.
  QString host = params.hostName, database = params.database;
  // With no hostName, "srv:sales" becomes server "srv" and database "sales"; with one, the
  // database text is kept whole.
  const qsizetype colon = database.indexOf(u':');
  if (host.isEmpty() && colon >= 0) {
    host = database.left(colon);
    database = database.mid(colon + 1);
  }
  return QStringLiteral("DRIVER={FreeTDS};SERVER=%1;DATABASE=%2;TDS_Version=7.4;ClientCharset=UTF-8")
      .arg(host, database);
}

void QtSqlConnection::Open() {
  if (IsOpen()) return;
  const QString driver = DriverName(params_);
  if (!QSqlDatabase::isDriverAvailable(driver))
    throw DatabaseError(QStringLiteral("Driver %1 não disponível nesta instalação").arg(driver));
  // A registration left by an earlier Close or a failed open is reused, since adding the name
  // again would replace it. The false keeps the lookup from opening it before the settings below
  // are in place.
  QSqlDatabase db = QSqlDatabase::contains(name_) ? QSqlDatabase::database(name_, false)
                                                  : QSqlDatabase::addDatabase(driver, name_);
  db.setDatabaseName(DatabaseName(params_));
  db.setUserName(params_.user);
  db.setPassword(params_.password);
  if (driver == u"QODBC") db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10"));
  if (!db.open()) {
    const QSqlError e = db.lastError();
    ThrowSql(e, {});
  }
}

void QtSqlConnection::Close() {
  if (!QSqlDatabase::contains(name_)) return;
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (db.isOpen()) {
    // Uncommitted work is undone explicitly, and the result is ignored so that closing goes on.
    if (inTransaction_) db.rollback();
    db.close();
  }
  inTransaction_ = false;
}

bool QtSqlConnection::IsOpen() const {
  return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

QStringList QtSqlConnection::TransactionStartStatements(const ConnectionParams &params, TransactionMode mode) {
  // Oracle holds a read-only transaction to it, DDL included, when told so first thing. SQL
  // Server has no such mode: its callers never commit what they opened read-only.
  if (mode == TransactionMode::ReadOnly && DriverName(params) == u"QOCI")
    return {QStringLiteral("SET TRANSACTION READ ONLY")};
  return {};
}

void QtSqlConnection::StartTransaction(TransactionMode mode) {
  if (!IsOpen()) throw DatabaseError(QStringLiteral("A conexão com o banco de dados está fechada"));
  if (inTransaction_) throw DataError(QStringLiteral("Já existe uma transação ativa"));
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (!db.transaction()) ThrowSql(db.lastError(), {});
  // Set before the start statements run, because Rollback below throws when no transaction is
  // marked active.
  inTransaction_ = true;
  for (const QString &sql : TransactionStartStatements(params_, mode)) {
    QSqlQuery q(db);
    if (!q.exec(sql)) {
      // Copied before the rollback, so the caller gets the error of the start statement.
      const QSqlError e = q.lastError();
      Rollback();
      ThrowSql(e, sql);
    }
  }
}

void QtSqlConnection::Commit() {
  if (!inTransaction_) throw DataError(QStringLiteral("Nenhuma transação ativa"));
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (!db.commit()) ThrowSql(db.lastError(), {});
  // Reached only on success: after a failed commit the transaction still counts as active, and
  // UpdateExecutor's destructor can roll it back.
  inTransaction_ = false;
}

void QtSqlConnection::Rollback() {
  if (!inTransaction_) throw DataError(QStringLiteral("Nenhuma transação ativa"));
  // Cleared first, so even a failed rollback leaves the connection out of the transaction state.
  inTransaction_ = false;
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (!db.rollback()) ThrowSql(db.lastError(), {});
}

std::unique_ptr<Statement> QtSqlConnection::Prepare(const QString &sql, bool namedParams) {
  if (!IsOpen())
    throw DatabaseError(QStringLiteral("A conexão com o banco de dados está fechada"), sql);
  return std::make_unique<QtSqlStatement>(QSqlDatabase::database(name_, false), sql, namedParams, DialectOf(params_.kind));
}

}  // namespace data

/*
 * Holds the parts of the data layer that do not depend on the server: grouping of field types,
 * error texts, named parameters and the choice of driver. A statement's text is split once, in the
 * Statement constructor, into a text with "?" marks, a list of distinct names and an order that
 * ties each mark to a name. SetParam then fills one slot per name, and GetValue turns the driver's
 * typed getters into a QVariant. Split results are shared between statements through a cache that
 * each thread has for itself, so it needs no lock.
 */
#include "platform/data/Connection.h"

#include <QLocale>
#include <unordered_map>

#include "platform/data/FirebirdConnection.h"
#include "platform/data/QtSqlConnection.h"
#include "platform/data/SqlText.h"
#include "platform/data/ValueText.h"

namespace data {

// Memo counts as text here, while Blob belongs to none of these groups and is read as bytes.
bool IsTextType(FieldType t) {
  return t == FieldType::String || t == FieldType::WideString || t == FieldType::FixedChar ||
         t == FieldType::Memo;
}
bool IsIntegerType(FieldType t) {
  return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::LargeInt;
}
bool IsNumericType(FieldType t) {
  return IsIntegerType(t) || t == FieldType::Float || t == FieldType::Currency ||
         t == FieldType::BCD;
}
bool IsDateType(FieldType t) {
  return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime;
}
const char *FieldTypeName(FieldType t) {
  switch (t) {
    case FieldType::Unknown: return "Unknown";
    case FieldType::String: return "String";
    case FieldType::WideString: return "WideString";
    case FieldType::FixedChar: return "FixedChar";
    case FieldType::SmallInt: return "SmallInt";
    case FieldType::Integer: return "Integer";
    case FieldType::LargeInt: return "LargeInt";
    case FieldType::Float: return "Float";
    case FieldType::Currency: return "Currency";
    case FieldType::BCD: return "BCD";
    case FieldType::Date: return "Date";
    case FieldType::Time: return "Time";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Boolean: return "Boolean";
    case FieldType::Memo: return "Memo";
    case FieldType::Blob: return "Blob";
    case FieldType::DataSet: return "DataSet";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "Unknown";
}

static QString WithSql(const QString &message, const QString &sql) {
  if (sql.isEmpty()) return message;
  return message + QStringLiteral("\nSQL: ") + sql;
}

DatabaseError::DatabaseError(const QString &serverMessage, const QString &sql, int sqlCode,
                             long long engineCode, std::vector<long long> engineCodes)
    : DataError(WithSql(serverMessage, sql)),
      serverMessage_(serverMessage),
      sql_(sql),
      sqlCode_(sqlCode),
      engineCode_(engineCode),
      engineCodes_(std::move(engineCodes)) {
  // Tests the members, because the engineCodes parameter has already been moved from. An
  // engineCode of 5 with no list gives {5}; with 0 the list stays empty.
  if (engineCodes_.empty() && engineCode_ != 0) engineCodes_.push_back(engineCode_);
}

namespace {
// Row and column are named only when known. For a cell limit of 1048576, column FOTO and row 3,
// the text reads "Um valor da coluna FOTO na linha 3 passa do limite de 1.048.576 bytes".
QString LimitText(LoadLimitError::Bound bound, std::size_t limit, long long row, const QString &column) {
  const QString bytes = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(qulonglong(limit));
  if (bound == LoadLimitError::Bound::Result)
    return QStringLiteral("O resultado passa do limite de %1 bytes na memória").arg(bytes);
  QString where = column.isEmpty() ? QString() : QStringLiteral(" da coluna %1").arg(column);
  if (row > 0) where += QStringLiteral(" na linha %1").arg(row);
  // Both texts go in with a single arg call, so a "%2" inside a column name is not taken for a
  // placeholder.
  return QStringLiteral("Um valor%1 passa do limite de %2 bytes").arg(where, bytes);
}
}  // namespace

LoadLimitError::LoadLimitError(Bound bound, std::size_t limit, long long row, const QString &column)
    : DataError(LimitText(bound, limit, row, column)), bound_(bound), limit_(limit), row_(row), column_(column) {}

QString ErrorText(const std::exception &e) {
  // The most derived type has to be tested first: a DatabaseError is also a runtime::Exception,
  // and the next test would catch it and miss the server's bare text.
  if (const auto *db = dynamic_cast<const DatabaseError *>(&e)) return db->ServerMessage();
  if (const auto *re = dynamic_cast<const runtime::Exception *>(&e)) return re->Message();
  return QString::fromUtf8(e.what());
}

// --- named parameters ---------------------------------------------------------------------

static bool IsNameStart(QChar c) { return c.isLetter() || c == u'_'; }
static bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Copies the text and replaces each parameter by "?". For "a=:x and b=:Y or c=:X" it gives "a=?
// and b=? or c=?", names {X, Y} and order {0, 1, 0}.
static ParsedSql Parse(const QString &sql, SqlDialect dialect) {
  ParsedSql out;
  // The result is never longer than the input, since a colon and at least one name character
  // shrink to one "?".
  out.positional.reserve(sql.size());
  for (const SqlPiece &piece : SplitSql(sql, dialect)) {
    if (piece.kind != SqlPieceKind::Code) {  // literals, quoted names and comments: copied whole
      out.positional += QStringView(sql).sliced(piece.start, piece.end - piece.start);
      continue;
    }
    qsizetype i = piece.start;
    while (i < piece.end) {
      const QChar c = sql[i];
      // A colon starts a parameter only before a letter or underscore, so ":=" and ":1" stay as
      // written. The look back keeps "a::b" whole: its first colon is followed by a colon, its
      // second preceded by one.
      if (c == u':' && i + 1 < piece.end && IsNameStart(sql[i + 1]) && !(i > 0 && sql[i - 1] == u':')) {
        qsizetype j = i + 1;
        while (j < piece.end && IsNameChar(sql[j])) ++j;
        const QString name = sql.mid(i + 1, j - i - 1).toUpper();
        auto it = std::find(out.names.begin(), out.names.end(), name);
        int idx;
        if (it == out.names.end()) {
          idx = int(out.names.size());
          out.names.push_back(name);
        } else {
          idx = int(it - out.names.begin());
        }
        out.order.push_back(idx);
        out.positional += u'?';
        i = j;
      } else {
        out.positional += c;
        ++i;
      }
    }
  }
  return out;
}

ParsedSql ParseNamedParams(const QString &sql, SqlDialect dialect) {
  // Work that runs the same statements once per row of a document prepares the same few texts
  // again and again (an applied record's update names every changed column): the results of the
  // latest texts are kept, per thread and dialect, and forgotten all at once when there are too many.
  constexpr size_t kKept = 256;
  // Indexed by the dialect's value, so Oracle must remain the highest enumerator or the index
  // would run past the array.
  thread_local std::unordered_map<QString, ParsedSql> keptOf[int(SqlDialect::Oracle) + 1];
  auto &kept = keptOf[int(dialect)];
  // Returned by value, so the caller's copy survives a later clear of the cache.
  if (const auto it = kept.find(sql); it != kept.end()) return it->second;
  ParsedSql out = Parse(sql, dialect);
  if (kept.size() >= kKept) kept.clear();
  kept.emplace(sql, out);
  return out;
}

// --- Statement ----------------------------------------------------------------------------

Statement::Statement(const QString &sql, bool namedParams, SqlDialect dialect) : sql_(sql) {
  if (namedParams) {
    ParsedSql p = ParseNamedParams(sql, dialect);
    positionalSql_ = std::move(p.positional);
    paramNames_ = std::move(p.names);
    paramOrder_ = std::move(p.order);
  } else {
    // No names are collected on this path, so HasParam is false and SetParam raises for every
    // name.
    positionalSql_ = sql;
  }
  // Slot i belongs to paramNames_[i]; SetParam relies on both vectors having the same length and
  // order.
  paramValues_.resize(paramNames_.size());
}

bool Statement::HasParam(const QString &name) const {
  const QString up = name.toUpper();
  return std::find(paramNames_.begin(), paramNames_.end(), up) != paramNames_.end();
}

void Statement::SetParam(const QString &name, const QVariant &value, FieldType type) {
  const QString up = name.toUpper();
  auto it = std::find(paramNames_.begin(), paramNames_.end(), up);
  if (it == paramNames_.end())
    throw DatabaseError(QStringLiteral("Parâmetro '%1' não encontrado").arg(name), sql_);
  BoundParam &p = paramValues_[size_t(it - paramNames_.begin())];
  p.value = value;
  p.type = type;
  p.set = true;
}

void Statement::ClearParams() {
  // Resets the slots in place and keeps their number, so the names can be bound again.
  for (auto &p : paramValues_) p = BoundParam{};
}

QVariant Statement::GetValue(int col) const {
  // A null of whatever type becomes an invalid QVariant.
  if (IsNull(col)) return {};
  const ColumnInfo &ci = Columns().at(size_t(col));
  switch (ci.type) {
    case FieldType::SmallInt:
    case FieldType::Integer: return GetInt32(col);
    // The cast picks QVariant's 64-bit constructor where std::int64_t is a long, which would
    // otherwise be ambiguous.
    case FieldType::LargeInt: return qlonglong(GetInt64(col));
    // One division, as the client dataset reads its cells: dividing by ten scale times rounds
    // at each step, and 3334 at scale 2 would read 33.339999999999996 instead of 33.34.
    case FieldType::BCD: return double(GetInt64(col)) / double(valuetext::Pow10(ci.scale));
    case FieldType::Float:
    case FieldType::Currency: return GetDouble(col);
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: return GetDateTime(col);
    case FieldType::Boolean: return GetBool(col);
    case FieldType::Blob: return GetBytes(col);
    // Text types, and types without a case of their own, are read as UTF-8. The QString is a copy,
    // so it stays valid after the next Fetch, unlike the view.
    default: {
      std::string_view t = GetText(col);
      return QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
  }
}

// --- Connection ---------------------------------------------------------------------------

long long Connection::ExecuteDirect(const QString &sql) {
  // Passing false leaves every ":name" in the text for the server.
  auto st = Prepare(sql, false);
  st->Execute();
  // A query reports 0, and its cursor is closed below without a row being fetched.
  long long n = st->IsQuery() ? 0 : st->RowsAffected();
  st->CloseCursor();
  return n;
}

std::unique_ptr<Connection> CreateConnection(const ConnectionParams &params) {
  // Only the comparison uses the trimmed, upper-cased text, so " Firebird " is accepted; the
  // connection receives params unchanged.
  const QString kind = params.kind.trimmed().toUpper();
  if (kind == u"INTERBASE" || kind == u"FIREBIRD")
    return std::make_unique<FirebirdConnection>(params);
  if (kind == u"SQLSERVER" || kind == u"ORACLE") return std::make_unique<QtSqlConnection>(params);
  throw DataError(QStringLiteral("Tipo de banco de dados não suportado: '%1'").arg(params.kind));
}

}  // namespace data

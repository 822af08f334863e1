#include "platform/data/FirebirdConnection.h"

#include <ibase.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <list>
#include <mutex>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "platform/data/ValueText.h"

namespace data {

// A statement the engine has prepared, with what its description gave, kept for the next
// statement of the same text: preparing costs far more than running a short statement, and the
// same few texts come back once per row of a document.
struct PreparedHandle {
  QByteArray text;  // as sent to the server
  isc_stmt_handle stmt = 0;
  XSQLDA *out = nullptr;
  XSQLDA *in = nullptr;
  std::vector<char> outBuf;  // out's values point into it
  std::vector<XSQLVAR> inDescribed;
  std::vector<ColumnInfo> columns;
  int stmtType = 0;
  bool hasCursor = false;
};

// The attachment as the connection and its statements see it. Statements running in a
// transaction of their own register its handle here so that closing the connection can end it
// (Firebird refuses to detach with open transactions).
struct FirebirdAttachment {
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;        // explicit transaction of the connection
  unsigned long long generation = 0;  // bumped on every close: statements of older ones are dead
  int lockTimeout = -1;               // ConnectionParams::lockTimeout
  std::vector<isc_tr_handle *> ownTransactions;
  // Prepared statements put aside by statements that ended, newest first, kept only while a
  // StatementReuse scope lives (reuseDepth > 0). A preparation keeps the metadata it was made
  // with and holds its tables in use, so the pool is also emptied whenever a transaction of the
  // connection ends, before a schema change and on close; and it keeps only so many.
  int reuseDepth = 0;
  std::list<PreparedHandle> pool;
  std::mutex poolMutex;
};

namespace {

constexpr int kDialect = SQL_DIALECT_V6;
constexpr int kIscDateOffset = 15018;         // ISC_DATE of 30/12/1899 (day 0 of TDateTime)
constexpr double kIscTimeUnitsPerDay = 864000000.0;  // ISC_TIME counts 1/10000 s
constexpr double kPrimeiroDiaIsc = -693593.0;  // 01/01/0001 as a TDateTime
constexpr double kUltimoDiaIsc = 2958465.0;    // 31/12/9999 as a TDateTime

[[noreturn]] void ThrowStatus(const ISC_STATUS *status, const QString &sql = {}) {
  QString msg;
  char buf[1024];
  const ISC_STATUS *pv = status;
  while (fb_interpret(buf, sizeof buf, &pv)) {
    if (!msg.isEmpty()) msg += u'\n';
    msg += QString::fromUtf8(buf);
  }
  if (msg.isEmpty()) msg = QStringLiteral("Erro do banco de dados");
  throw DatabaseError(msg, sql, int(isc_sqlcode(status)), (long long)status[1]);
}

bool Failed(const ISC_STATUS *status) { return status[0] == 1 && status[1] != 0; }

void Check(const ISC_STATUS *status, const QString &sql = {}) {
  if (Failed(status)) ThrowStatus(status, sql);
}

// One item of the connect block: its length is a single byte, so a longer value would wrap it and
// turn the rest of the value into items of its own. Such a value is refused instead.
void AddDpb(std::string &dpb, char tag, const QByteArray &value) {
  if (value.size() > 255) {
    const char *what = tag == isc_dpb_user_name  ? "usuário"
                       : tag == isc_dpb_password ? "senha"
                       : tag == isc_dpb_sql_role_name ? "papel (role)"
                                                      : "parâmetro";
    throw DataError(QStringLiteral("O valor de %1 da conexão tem %2 bytes: o Firebird aceita no máximo 255.")
                        .arg(QString::fromUtf8(what))
                        .arg(value.size()));
  }
  dpb += tag;
  dpb += char(value.size());
  dpb.append(value.constData(), size_t(value.size()));
}

std::string Tpb(TransactionMode mode, int lockTimeout) {
  std::string t;
  t += char(isc_tpb_version3);
  t += char(mode == TransactionMode::ReadOnly ? isc_tpb_read : isc_tpb_write);
  t += char(isc_tpb_read_committed);
  t += char(isc_tpb_rec_version);
  t += char(lockTimeout == 0 ? isc_tpb_nowait : isc_tpb_wait);
  if (lockTimeout > 0) {
    t += char(isc_tpb_lock_timeout);
    t += char(4);
    for (int i = 0; i < 4; ++i) t += char((lockTimeout >> (8 * i)) & 0xFF);  // little-endian, as the engine reads it
  }
  return t;
}

void StartTr(FirebirdAttachment &att, isc_tr_handle *tr, TransactionMode mode) {
  ISC_STATUS_ARRAY st;
  const std::string tpb = Tpb(mode, att.lockTimeout);
  isc_start_transaction(st, tr, 1, &att.db, (unsigned short)tpb.size(), tpb.data());
  Check(st);
}

int BytesPerChar(int charset) {
  switch (charset) {
    case 3: return 3;  // UNICODE_FSS
    case 4: return 4;  // UTF8
    case 5: case 6: case 44: case 56: case 57: case 64: case 67: case 68: return 2;
    case 69: return 4;  // GB18030
    default: return 1;
  }
}

// Number of characters in UTF-8 text (continuation bytes do not start a character).
size_t Utf8Chars(const char *p, size_t n) {
  size_t c = 0;
  for (size_t i = 0; i < n; ++i) c += (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80;
  return c;
}

TDateTime ToTDateTime(const QVariant &v) {
  switch (v.typeId()) {
    case QMetaType::QDate: return runtime::FromQDate(v.toDate());
    case QMetaType::QTime: return runtime::FromQTime(v.toTime());
    case QMetaType::QDateTime: return runtime::FromQDateTime(v.toDateTime());
    default: return v.toDouble();
  }
}

XSQLDA *AllocDa(int n) {
  auto *da = static_cast<XSQLDA *>(calloc(1, XSQLDA_LENGTH(n < 1 ? 1 : n)));
  da->version = SQLDA_VERSION1;
  da->sqln = short(n < 1 ? 1 : n);
  return da;
}

constexpr size_t kPoolSize = 128;

void FreeHandle(FirebirdAttachment &att, PreparedHandle &h) {
  if (h.stmt && att.db) {
    ISC_STATUS_ARRAY st;
    isc_dsql_free_statement(st, &h.stmt, DSQL_drop);
  }
  h.stmt = 0;
  free(h.out);
  free(h.in);
  h.out = h.in = nullptr;
}

void EmptyPool(FirebirdAttachment &att) {
  std::list<PreparedHandle> pool;
  {
    std::lock_guard lock(att.poolMutex);
    pool.swap(att.pool);
  }
  for (PreparedHandle &h : pool) FreeHandle(att, h);
}

std::optional<PreparedHandle> TakeFromPool(FirebirdAttachment &att, const QByteArray &text) {
  std::lock_guard lock(att.poolMutex);
  for (auto it = att.pool.begin(); it != att.pool.end(); ++it)
    if (it->text == text) {
      PreparedHandle h = std::move(*it);
      att.pool.erase(it);
      return h;
    }
  return std::nullopt;
}

void GiveToPool(FirebirdAttachment &att, PreparedHandle &&h) {
  std::optional<PreparedHandle> oldest;
  {
    std::lock_guard lock(att.poolMutex);
    att.pool.push_front(std::move(h));
    if (att.pool.size() > kPoolSize) {
      oldest = std::move(att.pool.back());
      att.pool.pop_back();
    }
  }
  if (oldest) FreeHandle(att, *oldest);
}

class FirebirdStatement final : public Statement {
 public:
  FirebirdStatement(std::shared_ptr<FirebirdAttachment> att, const QString &sql, bool namedParams)
      : Statement(sql, namedParams), att_(std::move(att)), gen_(att_->generation) {
    try {
      Prepare();
    } catch (...) {
      Release();
      throw;
    }
  }
  ~FirebirdStatement() override { Release(); }

  void Execute() override;
  bool IsQuery() const override { return hasCursor_; }
  long long RowsAffected() const override { return rowsAffected_; }
  const std::vector<ColumnInfo> &Columns() const override { return columns_; }
  bool Fetch() override;
  void CloseCursor() override;

  bool IsNull(int col) const override {
    const XSQLVAR &v = out_->sqlvar[col];
    return (v.sqltype & 1) && *v.sqlind == -1;
  }
  std::int32_t GetInt32(int col) const override { return std::int32_t(GetInt64(col)); }
  std::int64_t GetInt64(int col) const override {
    const XSQLVAR &v = out_->sqlvar[col];
    switch (v.sqltype & ~1) {
      case SQL_SHORT: return *reinterpret_cast<const short *>(v.sqldata);
      case SQL_LONG: return *reinterpret_cast<const ISC_LONG *>(v.sqldata);
      case SQL_INT64: return *reinterpret_cast<const ISC_INT64 *>(v.sqldata);
      case SQL_BOOLEAN: return *reinterpret_cast<const unsigned char *>(v.sqldata);
      case SQL_FLOAT: return std::llround(*reinterpret_cast<const float *>(v.sqldata));
      case SQL_DOUBLE: return std::llround(*reinterpret_cast<const double *>(v.sqldata));
      default: return 0;
    }
  }
  double GetDouble(int col) const override {
    const XSQLVAR &v = out_->sqlvar[col];
    switch (v.sqltype & ~1) {
      case SQL_FLOAT: return *reinterpret_cast<const float *>(v.sqldata);
      case SQL_DOUBLE: return *reinterpret_cast<const double *>(v.sqldata);
      case SQL_SHORT: case SQL_LONG: case SQL_INT64:
        return double(GetInt64(col)) / double(valuetext::Pow10(-v.sqlscale));
      case SQL_TYPE_DATE: case SQL_TYPE_TIME: case SQL_TIMESTAMP: return GetDateTime(col);
      default: return 0;
    }
  }
  TDateTime GetDateTime(int col) const override {
    const XSQLVAR &v = out_->sqlvar[col];
    switch (v.sqltype & ~1) {
      case SQL_TYPE_DATE: return double(*reinterpret_cast<const ISC_DATE *>(v.sqldata) - kIscDateOffset);
      case SQL_TYPE_TIME: return *reinterpret_cast<const ISC_TIME *>(v.sqldata) / kIscTimeUnitsPerDay;
      case SQL_TIMESTAMP: {
        const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(v.sqldata);
        return double(ts->timestamp_date - kIscDateOffset) + ts->timestamp_time / kIscTimeUnitsPerDay;
      }
      default: return GetDouble(col);
    }
  }
  bool GetBool(int col) const override { return GetInt64(col) != 0; }
  std::string_view GetText(int col) const override {
    const XSQLVAR &v = out_->sqlvar[col];
    switch (v.sqltype & ~1) {
      case SQL_VARYING: {
        const auto len = *reinterpret_cast<const unsigned short *>(v.sqldata);
        return {v.sqldata + 2, len};
      }
      case SQL_TEXT: {
        // The server pads CHAR(n) to n times the character set's widest character; keep n.
        size_t len = size_t(v.sqllen);
        const size_t want = size_t(columns_[size_t(col)].size);
        size_t chars = Utf8Chars(v.sqldata, len);
        while (len > 0 && chars > want && v.sqldata[len - 1] == ' ') {
          --len;
          --chars;
        }
        return {v.sqldata, len};
      }
      case SQL_BLOB: {
        blobCache_ = GetBytes(col);
        return {blobCache_.constData(), size_t(blobCache_.size())};
      }
      default: return {};
    }
  }
  QByteArray GetBytes(int col) const override;

 private:
  bool Alive() const { return att_->db != 0 && att_->generation == gen_; }
  void Release() {
    if (Alive()) {
      ISC_STATUS_ARRAY st;
      bool ended = true;
      if (stmt_ && cursorOpen_) {
        isc_dsql_free_statement(st, &stmt_, DSQL_close);
        ended = !Failed(st);
      }
      cursorOpen_ = false;
      try {
        EndOwnTransaction(false);
      } catch (...) {
        ended = false;
      }
      // Only a statement that prepared, described and last ran cleanly is worth keeping.
      if (stmt_ && poolable_ && ended && att_->reuseDepth > 0) {
        PreparedHandle h;
        h.text = text_;
        h.stmt = stmt_;
        h.out = out_;
        h.in = in_;
        h.outBuf = std::move(outBuf_);
        h.inDescribed = std::move(inDescribed_);
        h.columns = std::move(columns_);
        h.stmtType = stmtType_;
        h.hasCursor = hasCursor_;
        stmt_ = 0;
        out_ = in_ = nullptr;
        GiveToPool(*att_, std::move(h));
        return;
      }
      if (stmt_) isc_dsql_free_statement(st, &stmt_, DSQL_drop);
    }
    stmt_ = 0;
    free(out_);
    free(in_);
    out_ = in_ = nullptr;
  }
  void CheckAlive() const {
    if (!Alive())
      throw DatabaseError(QStringLiteral("A conexão com o banco de dados está fechada"), sql_);
  }
  isc_tr_handle *Tr() { return att_->tr ? &att_->tr : &ownTr_; }
  void Prepare();
  void CheckParamCount();
  void BindInput(std::vector<std::string> &storage);
  void StartOwnTransaction() {
    StartTr(*att_, &ownTr_, TransactionMode::ReadWrite);
    att_->ownTransactions.push_back(&ownTr_);
  }
  void EndOwnTransaction(bool commit) {
    if (!ownTr_) return;
    ISC_STATUS_ARRAY st;
    auto &v = att_->ownTransactions;
    v.erase(std::remove(v.begin(), v.end(), &ownTr_), v.end());
    if (commit) {
      isc_commit_transaction(st, &ownTr_);
      if (Failed(st)) {
        ISC_STATUS_ARRAY st2;
        isc_rollback_transaction(st2, &ownTr_);
        ownTr_ = 0;
        ThrowStatus(st, sql_);
      }
    } else {
      isc_rollback_transaction(st, &ownTr_);
    }
    ownTr_ = 0;
  }

  std::shared_ptr<FirebirdAttachment> att_;
  unsigned long long gen_;
  QByteArray text_;  // positional text as the server gets it
  bool poolable_ = false;
  std::vector<XSQLVAR> inDescribed_;  // the parameters as described: binding rewrites in_
  isc_stmt_handle stmt_ = 0;
  isc_tr_handle ownTr_ = 0;
  XSQLDA *out_ = nullptr;
  XSQLDA *in_ = nullptr;
  std::vector<char> outBuf_;
  std::vector<ColumnInfo> columns_;
  int stmtType_ = 0;
  bool hasCursor_ = false;
  bool cursorOpen_ = false;
  bool pendingRow_ = false;  // EXECUTE PROCEDURE returns its one row at execute time
  bool hasDeliveredProcRow_ = false;
  long long rowsAffected_ = 0;
  mutable QByteArray blobCache_;
};

void FirebirdStatement::Prepare() {
  CheckAlive();
  text_ = positionalSql_.toUtf8();
  if (auto h = TakeFromPool(*att_, text_)) {
    stmt_ = h->stmt;
    out_ = h->out;
    in_ = h->in;
    outBuf_ = std::move(h->outBuf);
    inDescribed_ = std::move(h->inDescribed);
    columns_ = std::move(h->columns);
    stmtType_ = h->stmtType;
    hasCursor_ = h->hasCursor;
    poolable_ = true;
    CheckParamCount();
    return;
  }
  ISC_STATUS_ARRAY st;
  isc_dsql_allocate_statement(st, &att_->db, &stmt_);
  Check(st, sql_);
  // Preparing needs a transaction; a short one of our own when the connection has none.
  isc_tr_handle prepTr = att_->tr;
  bool own = false;
  if (!prepTr) {
    StartTr(*att_, &prepTr, TransactionMode::ReadOnly);
    own = true;
  }
  out_ = AllocDa(1);
  isc_dsql_prepare(st, &prepTr, &stmt_, 0, text_.constData(), kDialect, out_);
  if (!Failed(st)) {
    char item = isc_info_sql_stmt_type;
    char res[16];
    ISC_STATUS_ARRAY st2;
    isc_dsql_sql_info(st2, &stmt_, 1, &item, sizeof res, res);
    if (!Failed(st2) && res[0] == isc_info_sql_stmt_type)
      stmtType_ = int(isc_vax_integer(res + 3, short(isc_vax_integer(res + 1, 2))));
  }
  if (own) {
    ISC_STATUS_ARRAY st2;
    isc_commit_transaction(st2, &prepTr);
  }
  if (Failed(st)) {
    ISC_STATUS_ARRAY st2;
    isc_dsql_free_statement(st2, &stmt_, DSQL_drop);
    stmt_ = 0;
    free(out_);
    out_ = nullptr;
    ThrowStatus(st, sql_);
  }
  if (out_->sqld > out_->sqln) {
    const int n = out_->sqld;
    free(out_);
    out_ = AllocDa(n);
    isc_dsql_describe(st, &stmt_, kDialect, out_);
    Check(st, sql_);
  }
  hasCursor_ = stmtType_ == isc_info_sql_stmt_select || stmtType_ == isc_info_sql_stmt_select_for_upd ||
               (stmtType_ == isc_info_sql_stmt_exec_procedure && out_->sqld > 0);

  // One buffer for every output value and null flag, aligned per value.
  size_t total = 0;
  std::vector<size_t> offs(size_t(out_->sqld));
  for (int i = 0; i < out_->sqld; ++i) {
    XSQLVAR &v = out_->sqlvar[i];
    size_t len = size_t(v.sqllen) + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0);
    total = (total + 7) & ~size_t(7);
    offs[size_t(i)] = total;
    total += len + sizeof(short);
  }
  outBuf_.assign(total + 8, 0);
  columns_.resize(size_t(out_->sqld));
  for (int i = 0; i < out_->sqld; ++i) {
    XSQLVAR &v = out_->sqlvar[i];
    size_t len = size_t(v.sqllen) + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0);
    v.sqldata = outBuf_.data() + offs[size_t(i)];
    v.sqlind = reinterpret_cast<short *>(outBuf_.data() + offs[size_t(i)] + len);
    ColumnInfo &c = columns_[size_t(i)];
    c.name = QString::fromUtf8(v.aliasname, v.aliasname_length);
    c.originTable = QString::fromUtf8(v.relname, v.relname_length);
    c.originColumn = QString::fromUtf8(v.sqlname, v.sqlname_length);
    c.nullable = (v.sqltype & 1) != 0;
    c.scale = -v.sqlscale;
    switch (v.sqltype & ~1) {
      case SQL_TEXT:
        c.type = FieldType::FixedChar;
        c.size = v.sqllen / BytesPerChar(v.sqlsubtype & 0xFF);
        break;
      case SQL_VARYING:
        c.type = FieldType::String;
        c.size = v.sqllen / BytesPerChar(v.sqlsubtype & 0xFF);
        break;
      case SQL_SHORT: c.type = v.sqlscale ? FieldType::BCD : FieldType::SmallInt; c.precision = 4; break;
      case SQL_LONG: c.type = v.sqlscale ? FieldType::BCD : FieldType::Integer; c.precision = 9; break;
      case SQL_INT64: c.type = v.sqlscale ? FieldType::BCD : FieldType::LargeInt; c.precision = 18; break;
      case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT: c.type = FieldType::Float; break;
      case SQL_TYPE_DATE: c.type = FieldType::Date; break;
      case SQL_TYPE_TIME: c.type = FieldType::Time; break;
      case SQL_TIMESTAMP: c.type = FieldType::DateTime; break;
      case SQL_BOOLEAN: c.type = FieldType::Boolean; break;
      case SQL_BLOB: c.type = v.sqlsubtype == 1 ? FieldType::Memo : FieldType::Blob; break;
      default: c.type = FieldType::Unknown; break;
    }
    if (c.type != FieldType::BCD) c.scale = 0;
  }

  // Input parameters.
  in_ = AllocDa(1);
  isc_dsql_describe_bind(st, &stmt_, kDialect, in_);
  Check(st, sql_);
  if (in_->sqld > in_->sqln) {
    const int n = in_->sqld;
    free(in_);
    in_ = AllocDa(n);
    isc_dsql_describe_bind(st, &stmt_, kDialect, in_);
    Check(st, sql_);
  }
  inDescribed_.assign(in_->sqlvar, in_->sqlvar + in_->sqld);
  // A schema change must not find the tables it alters in use by statements put aside.
  if (stmtType_ == isc_info_sql_stmt_ddl) EmptyPool(*att_);
  poolable_ = stmtType_ != isc_info_sql_stmt_ddl;
  CheckParamCount();
}

void FirebirdStatement::CheckParamCount() {
  if (size_t(in_->sqld) != paramOrder_.size())
    throw DatabaseError(QStringLiteral("O comando tem %1 parâmetro(s) e o servidor espera %2")
                            .arg(paramOrder_.size())
                            .arg(in_->sqld),
                        sql_);
}

void FirebirdStatement::BindInput(std::vector<std::string> &storage) {
  storage.assign(size_t(in_->sqld), std::string());
  static short nullInd = -1, notNull = 0;
  for (int i = 0; i < in_->sqld; ++i) {
    XSQLVAR &v = in_->sqlvar[i];
    // Every run binds against the description, whatever the last one's values made of it.
    const XSQLVAR &d = inDescribed_[size_t(i)];
    v.sqltype = d.sqltype;
    v.sqlsubtype = d.sqlsubtype;
    v.sqllen = d.sqllen;
    v.sqlscale = d.sqlscale;
    const int nameIdx = paramOrder_[size_t(i)];
    const BoundParam &p = paramValues_[size_t(nameIdx)];
    if (!p.set)
      throw DatabaseError(
          QStringLiteral("Nenhum valor para o parâmetro '%1'").arg(paramNames_[size_t(nameIdx)]), sql_);
    const int described = v.sqltype & ~1;
    std::string &buf = storage[size_t(i)];
    if (p.value.isNull() || !p.value.isValid()) {
      v.sqltype = short(described | 1);
      v.sqlind = &nullInd;
      buf.assign(size_t(std::max<short>(v.sqllen, 8)) + 2, '\0');
      v.sqldata = buf.data();
      continue;
    }
    v.sqlind = &notNull;
    auto putText = [&](const QByteArray &bytes) {
      // The length travels in 16 signed bits: a longer text would arrive cut, so it is refused.
      if (bytes.size() > std::numeric_limits<short>::max())
        throw DatabaseError(QStringLiteral("Texto de %1 bytes excede o limite de %2 bytes do parâmetro '%3'")
                                .arg(bytes.size())
                                .arg(std::numeric_limits<short>::max())
                                .arg(paramNames_[size_t(nameIdx)]),
                            sql_);
      buf.assign(bytes.constData(), size_t(bytes.size()));
      if (buf.empty()) buf.push_back('\0');  // a valid pointer for an empty text
      v.sqltype = SQL_TEXT | 1;
      v.sqlsubtype = 4;  // UTF8
      v.sqllen = short(bytes.size());
      v.sqldata = buf.data();
    };
    const QVariant &val = p.value;
    const bool isTextValue = val.typeId() == QMetaType::QString;
    switch (described) {
      case SQL_SHORT: case SQL_LONG: case SQL_INT64: {
        const int scale = -v.sqlscale;
        std::optional<long long> scaled;
        bool foraDaFaixa = true;
        if (isTextValue) {
          // "12,5" and "12.5" alike, whatever the format settings say.
          scaled = valuetext::StrToScaled(QString(val.toString()).replace(u',', u'.'), scale, &foraDaFaixa);
          if (!scaled && !foraDaFaixa)
            throw DatabaseError(QStringLiteral("'%1' não é um valor numérico válido para o parâmetro '%2'")
                                    .arg(val.toString(), paramNames_[size_t(nameIdx)]), sql_);
        } else if (val.typeId() == QMetaType::Double || val.typeId() == QMetaType::Float) {
          scaled = valuetext::ScaleDouble(val.toDouble(), scale);
        } else {
          scaled = valuetext::ScaleInt(val.typeId() == QMetaType::Bool ? (val.toBool() ? 1 : 0) : val.toLongLong(), scale);
        }
        if (!scaled)
          throw DatabaseError(QStringLiteral("Valor '%1' fora da faixa do parâmetro '%2'")
                                  .arg(val.toString(), paramNames_[size_t(nameIdx)]), sql_);
        buf.assign(sizeof(ISC_INT64), '\0');
        std::memcpy(buf.data(), &*scaled, sizeof(ISC_INT64));
        v.sqltype = SQL_INT64 | 1;
        v.sqllen = sizeof(ISC_INT64);
        v.sqldata = buf.data();
        break;
      }
      case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT: {
        double d = isTextValue ? QString(val.toString()).replace(u',', u'.').toDouble() : val.toDouble();
        buf.assign(sizeof(double), '\0');
        std::memcpy(buf.data(), &d, sizeof d);
        v.sqltype = SQL_DOUBLE | 1;
        v.sqllen = sizeof(double);
        v.sqldata = buf.data();
        break;
      }
      case SQL_TYPE_DATE: case SQL_TYPE_TIME: case SQL_TIMESTAMP: {
        if (isTextValue) {  // the server reads its own date texts
          putText(val.toString().toUtf8());
          break;
        }
        const TDateTime t = ToTDateTime(val);
        // The server keeps days from 01/01/0001 to 31/12/9999; anything else (or no number at
        // all) would wrap in the conversion to its day count.
        if (!std::isfinite(t) || t < kPrimeiroDiaIsc || t >= kUltimoDiaIsc + 1)
          throw DatabaseError(QStringLiteral("Data '%1' fora da faixa do parâmetro '%2'")
                                  .arg(val.toString(), paramNames_[size_t(nameIdx)]), sql_);
        const double days = std::floor(t);
        long long ticks = std::llround((t - days) * kIscTimeUnitsPerDay);
        ISC_TIMESTAMP ts;
        ts.timestamp_date = ISC_DATE(days) + kIscDateOffset;
        if (ticks >= (long long)kIscTimeUnitsPerDay) {
          ts.timestamp_date += 1;
          ticks -= (long long)kIscTimeUnitsPerDay;
        }
        ts.timestamp_time = ISC_TIME(ticks);
        buf.assign(sizeof ts, '\0');
        std::memcpy(buf.data(), &ts, sizeof ts);
        v.sqltype = SQL_TIMESTAMP | 1;
        v.sqllen = sizeof ts;
        v.sqldata = buf.data();
        break;
      }
      case SQL_BOOLEAN: {
        bool b = isTextValue ? (val.toString().compare(u"true", Qt::CaseInsensitive) == 0 ||
                                val.toString() == u"1" || val.toString().toUpper() == u"S")
                             : val.toBool();
        buf.assign(1, b ? 1 : 0);
        v.sqltype = SQL_BOOLEAN | 1;
        v.sqllen = 1;
        v.sqldata = buf.data();
        break;
      }
      case SQL_BLOB: {
        const QByteArray bytes =
            val.typeId() == QMetaType::QByteArray ? val.toByteArray() : val.toString().toUtf8();
        ISC_QUAD id{};
        isc_blob_handle bh = 0;
        ISC_STATUS_ARRAY st;
        isc_create_blob2(st, &att_->db, Tr(), &bh, &id, 0, nullptr);
        Check(st, sql_);
        for (qsizetype off = 0; off < bytes.size();) {
          const auto len = (unsigned short)std::min<qsizetype>(32767, bytes.size() - off);
          isc_put_segment(st, &bh, len, bytes.constData() + off);
          if (Failed(st)) {
            ISC_STATUS_ARRAY st2;
            isc_cancel_blob(st2, &bh);
            ThrowStatus(st, sql_);
          }
          off += len;
        }
        isc_close_blob(st, &bh);
        Check(st, sql_);
        buf.assign(sizeof id, '\0');
        std::memcpy(buf.data(), &id, sizeof id);
        v.sqltype = SQL_BLOB | 1;
        v.sqllen = sizeof id;
        v.sqldata = buf.data();
        break;
      }
      default: {
        QString s;
        if (val.typeId() == QMetaType::Double) s = QString::number(val.toDouble(), 'g', 17);
        else if (val.typeId() == QMetaType::Bool) s = val.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        else s = val.toString();
        putText(s.toUtf8());
        break;
      }
    }
  }
}

void FirebirdStatement::Execute() {
  CheckAlive();
  CloseCursor();
  ISC_STATUS_ARRAY st;
  std::vector<std::string> storage;
  rowsAffected_ = 0;
  if (!att_->tr) StartOwnTransaction();
  try {
    BindInput(storage);
    XSQLDA *in = in_->sqld > 0 ? in_ : nullptr;
    if (stmtType_ == isc_info_sql_stmt_exec_procedure && out_->sqld > 0) {
      isc_dsql_execute2(st, Tr(), &stmt_, kDialect, in, out_);
      Check(st, sql_);
      pendingRow_ = true;
      cursorOpen_ = false;
      return;  // own transaction ends when the row has been read
    }
    isc_dsql_execute(st, Tr(), &stmt_, kDialect, in);
    Check(st, sql_);
  } catch (...) {
    poolable_ = false;  // whatever failed, the next user of the text prepares afresh
    EndOwnTransaction(false);
    throw;
  }
  if (hasCursor_) {
    cursorOpen_ = true;
    return;
  }
  char item = isc_info_sql_records;
  char res[64];
  isc_dsql_sql_info(st, &stmt_, 1, &item, sizeof res, res);
  if (!Failed(st) && res[0] == isc_info_sql_records) {
    const char *p = res + 3;
    while (*p != isc_info_end && p < res + sizeof res - 7) {
      const char code = *p++;
      const short len = short(isc_vax_integer(p, 2));
      p += 2;
      const long n = isc_vax_integer(p, len);
      p += len;
      if (code == isc_info_req_insert_count || code == isc_info_req_update_count ||
          code == isc_info_req_delete_count)
        rowsAffected_ += n;
    }
  }
  EndOwnTransaction(true);
}

bool FirebirdStatement::Fetch() {
  if (pendingRow_) {
    pendingRow_ = false;
    hasDeliveredProcRow_ = true;
    return true;
  }
  if (hasDeliveredProcRow_) {
    hasDeliveredProcRow_ = false;
    EndOwnTransaction(true);
    return false;
  }
  if (!cursorOpen_) return false;
  CheckAlive();
  ISC_STATUS_ARRAY st;
  const ISC_STATUS rc = isc_dsql_fetch(st, &stmt_, kDialect, out_);
  if (rc == 100) {
    CloseCursor();
    return false;
  }
  if (Failed(st)) {
    const QString sql = sql_;
    ISC_STATUS_ARRAY copy;
    std::memcpy(copy, st, sizeof st);
    CloseCursor();
    ThrowStatus(copy, sql);
  }
  return true;
}

void FirebirdStatement::CloseCursor() {
  pendingRow_ = false;
  hasDeliveredProcRow_ = false;
  if (!Alive()) {
    cursorOpen_ = false;
    ownTr_ = 0;
    return;
  }
  if (cursorOpen_) {
    ISC_STATUS_ARRAY st;
    isc_dsql_free_statement(st, &stmt_, DSQL_close);
    cursorOpen_ = false;
  }
  EndOwnTransaction(true);
}

QByteArray FirebirdStatement::GetBytes(int col) const {
  const XSQLVAR &v = out_->sqlvar[col];
  if (IsNull(col)) return {};
  if ((v.sqltype & ~1) != SQL_BLOB) {
    std::string_view t = GetText(col);
    return QByteArray(t.data(), qsizetype(t.size()));
  }
  CheckAlive();
  auto *self = const_cast<FirebirdStatement *>(this);
  ISC_STATUS_ARRAY st;
  isc_blob_handle bh = 0;
  ISC_QUAD id;
  std::memcpy(&id, v.sqldata, sizeof id);
  isc_open_blob2(st, &att_->db, self->Tr(), &bh, &id, 0, nullptr);
  Check(st, sql_);
  QByteArray out;
  char seg[32768];
  for (;;) {
    unsigned short got = 0;
    const ISC_STATUS rc = isc_get_segment(st, &bh, &got, sizeof seg, seg);
    if (rc == 0 || rc == isc_segment) {
      out.append(seg, got);
      continue;
    }
    if (rc == isc_segstr_eof) break;
    ISC_STATUS_ARRAY st2;
    isc_close_blob(st2, &bh);
    ThrowStatus(st, sql_);
  }
  isc_close_blob(st, &bh);
  return out;
}

}  // namespace

// --- FirebirdConnection -------------------------------------------------------------------

FirebirdConnection::FirebirdConnection(ConnectionParams params)
    : Connection(std::move(params)), att_(std::make_shared<FirebirdAttachment>()) {}

FirebirdConnection::~FirebirdConnection() {
  try {
    Close();
  } catch (...) {
  }
}

void FirebirdConnection::Open() {
  if (IsOpen()) return;
  std::string dpb;
  dpb += char(isc_dpb_version1);
  AddDpb(dpb, isc_dpb_user_name, params_.user.toUtf8());
  if (!params_.password.isEmpty()) AddDpb(dpb, isc_dpb_password, params_.password.toUtf8());
  if (!params_.role.isEmpty()) AddDpb(dpb, isc_dpb_sql_role_name, params_.role.toUtf8());
  AddDpb(dpb, isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
  dpb += char(isc_dpb_sql_dialect);
  dpb += char(4);
  dpb.append("\x03\x00\x00\x00", 4);
  const QByteArray path = params_.database.toUtf8();
  ISC_STATUS_ARRAY st;
  isc_db_handle db = 0;
  isc_attach_database(st, short(path.size()), path.constData(), &db, short(dpb.size()), dpb.data());
  if (Failed(st)) ThrowStatus(st, {});
  att_->db = db;
  att_->lockTimeout = params_.lockTimeout;
}

void FirebirdConnection::CancelOperation() {
  if (!att_ || !att_->db) return;
  isc_db_handle db = att_->db;
  ISC_STATUS_ARRAY st;
  // Fails harmlessly when nothing runs; the running call raises "operation was cancelled".
  fb_cancel_operation(st, &db, fb_cancel_raise);
}

void FirebirdConnection::CreateDatabase(bool forcedWrites) {
  if (IsOpen()) Close();
  QString path = params_.database;
  path.replace(u'\'', QStringLiteral("''"));
  QString sql = QStringLiteral("CREATE DATABASE '%1' USER '%2'").arg(path, QString(params_.user).replace(u'\'', QStringLiteral("''")));
  if (!params_.password.isEmpty())
    sql += QStringLiteral(" PASSWORD '%1'").arg(QString(params_.password).replace(u'\'', QStringLiteral("''")));
  sql += QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8");
  const QByteArray text = sql.toUtf8();
  ISC_STATUS_ARRAY st;
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  isc_dsql_execute_immediate(st, &db, &tr, 0, text.constData(), kDialect, nullptr);
  if (Failed(st)) ThrowStatus(st, QStringLiteral("CREATE DATABASE '%1'").arg(params_.database));
  isc_detach_database(st, &db);
  if (!forcedWrites) {
    // A scratch database (tests, the demo) need not wait for the disk on every commit.
    std::string dpb;
    dpb += char(isc_dpb_version1);
    AddDpb(dpb, isc_dpb_user_name, params_.user.toUtf8());
    if (!params_.password.isEmpty()) AddDpb(dpb, isc_dpb_password, params_.password.toUtf8());
    dpb += char(isc_dpb_force_write);
    dpb += char(1);
    dpb += char(0);
    const QByteArray p = params_.database.toUtf8();
    isc_attach_database(st, short(p.size()), p.constData(), &db, short(dpb.size()), dpb.data());
    if (Failed(st)) ThrowStatus(st);
    isc_detach_database(st, &db);
  }
  Open();  // attach again with the connection's own settings (character set, role)
}

void FirebirdConnection::DropDatabase() {
  Close();  // whatever transactions were open go first
  Open();
  ISC_STATUS_ARRAY st;
  isc_drop_database(st, &att_->db);
  if (Failed(st)) ThrowStatus(st, QStringLiteral("DROP DATABASE '%1'").arg(params_.database));
  att_->db = 0;
  ++att_->generation;
}

void FirebirdConnection::Close() {
  if (!att_->db) return;
  EmptyPool(*att_);
  ISC_STATUS_ARRAY st;
  for (isc_tr_handle *h : att_->ownTransactions) {
    if (*h) isc_rollback_transaction(st, h);
    *h = 0;
  }
  att_->ownTransactions.clear();
  if (att_->tr) {
    isc_rollback_transaction(st, &att_->tr);
    att_->tr = 0;
  }
  isc_detach_database(st, &att_->db);
  att_->db = 0;
  ++att_->generation;
}

bool FirebirdConnection::IsOpen() const { return att_->db != 0; }

void FirebirdConnection::StartTransaction(TransactionMode mode) {
  if (!IsOpen()) throw DatabaseError(QStringLiteral("A conexão com o banco de dados está fechada"));
  if (att_->tr) throw DataError(QStringLiteral("Já existe uma transação ativa"));
  StartTr(*att_, &att_->tr, mode);
}

void FirebirdConnection::Commit() {
  if (!att_->tr) throw DataError(QStringLiteral("Nenhuma transação ativa"));
  EmptyPool(*att_);
  ISC_STATUS_ARRAY st;
  isc_commit_transaction(st, &att_->tr);
  if (Failed(st)) ThrowStatus(st);  // the transaction stays open: the caller rolls it back
}

void FirebirdConnection::Rollback() {
  if (!att_->tr) throw DataError(QStringLiteral("Nenhuma transação ativa"));
  EmptyPool(*att_);
  ISC_STATUS_ARRAY st;
  isc_rollback_transaction(st, &att_->tr);
  att_->tr = 0;  // a failed rollback still leaves nothing usable behind
  if (Failed(st)) ThrowStatus(st);
}

bool FirebirdConnection::InTransaction() const { return att_->tr != 0; }

std::unique_ptr<Statement> FirebirdConnection::Prepare(const QString &sql, bool namedParams) {
  if (!IsOpen())
    throw DatabaseError(QStringLiteral("A conexão com o banco de dados está fechada"), sql);
  return std::make_unique<FirebirdStatement>(att_, sql, namedParams);
}

void FirebirdConnection::BeginStatementReuse() { ++att_->reuseDepth; }

void FirebirdConnection::EndStatementReuse() {
  if (att_->reuseDepth > 0 && --att_->reuseDepth == 0) EmptyPool(*att_);
}

bool IsServerDatabase(const QString &database) {
  const QString d = database.trimmed();
  for (const char *protocolo : {"inet://", "inet4://", "inet6://", "wnet://", "xnet://"})
    if (d.startsWith(QLatin1String(protocolo), Qt::CaseInsensitive)) return true;
  const qsizetype dois = d.indexOf(u':');
  // "C:\dados\x.fdb" is a drive letter, "/dados/a:b.fdb" a local path with a colon in it.
  return dois > 1 && !d.startsWith(u'/');
}

bool IsFileError(const DatabaseError &e) { return e.EngineCode() == isc_io_error; }

}  // namespace data

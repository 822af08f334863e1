#include "platform/data/FirebirdConnection.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#ifdef __linux__
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/data/RowBuffer.h"
#include "platform/data/ValueText.h"
#include "platform/encoding/AnsiText.h"
#include "platform/runtime/Utf8.h"

namespace data {

namespace {

using Firebird::CheckStatusWrapper;
using Firebird::IAttachment;
using Firebird::IBlob;
using Firebird::IMaster;
using Firebird::IMessageMetadata;
using Firebird::IProvider;
using Firebird::IResultSet;
using Firebird::IStatement;
using Firebird::IStatus;
using Firebird::ITransaction;

IMaster *Master() {
  static IMaster *const master = Firebird::fb_get_master_interface();
  return master;
}

// The client's entry to every database, embedded or on a server; kept for the process.
IProvider *Dispatcher() {
  static IProvider *const provider = Master()->getDispatcher();
  return provider;
}

// One status per thread, reused by every call made on it (the wrapper clears it on entry). A
// failure is turned into a DatabaseError before the next call reuses it.
CheckStatusWrapper &Status() {
  thread_local bool ended = false;  // trivially destructible: still readable after holder's end
  struct Holder {
    IStatus *status = Master()->getStatus();
    CheckStatusWrapper wrapper{status};
    ~Holder() {
      status->dispose();
      ended = true;
    }
  };
  thread_local Holder holder;
  if (!ended) return holder.wrapper;
  // A statement let go of while the thread ends (static objects at exit): one more, kept.
  thread_local CheckStatusWrapper *late = new CheckStatusWrapper(Master()->getStatus());
  return *late;
}

bool Failed(const CheckStatusWrapper &st) { return (st.getState() & IStatus::STATE_ERRORS) != 0; }

// Copies a status vector into at most space slots the way the client's classic calls did, cutting
// it before an argument that would not fit; returns the slots written, without the end mark.
unsigned CopyStatus(ISC_STATUS *to, unsigned space, const ISC_STATUS *from) {
  unsigned copied = 0;
  for (unsigned i = 0; from[i] != isc_arg_end;) {
    i += from[i] == isc_arg_cstring ? 3 : 2;
    if (i > space - 1) break;
    copied = i;
  }
  std::memcpy(to, from, copied * sizeof *to);
  to[copied] = isc_arg_end;
  return copied;
}

// The error of a failed call: errors and then warnings in one vector of ISC_STATUS_LENGTH slots (so
// that long chains read as they always have), its text as the client words it, its SQLCODE and
// the engine's code.
DatabaseError MakeError(const CheckStatusWrapper &st, const QString &sql) {
  ISC_STATUS_ARRAY v;
  v[0] = isc_arg_gds;
  v[1] = 0;
  v[2] = isc_arg_end;
  unsigned used = 0;
  const unsigned state = st.getState();
  if (state & IStatus::STATE_ERRORS) used = CopyStatus(v, ISC_STATUS_LENGTH, st.getErrors());
  if (state & IStatus::STATE_WARNINGS) {
    if (used == 0) used = 2;
    used += CopyStatus(v + used, ISC_STATUS_LENGTH - used, st.getWarnings());
  }
  return StatusError(v, sql);
}

void Check(const CheckStatusWrapper &st, const QString &sql = {}) {
  if (Failed(st)) throw MakeError(st, sql);
}

// The engine of another process holds the file: the error an embedded open gets while another
// program (a second start of the same tool, say) has the database open.
class FileInUseError final : public DatabaseError {
 public:
  explicit FileInUseError(DatabaseError e) : DatabaseError(std::move(e)) {}
};

bool HasCode(const ISC_STATUS *v, ISC_STATUS code) {
  for (unsigned i = 0; v[i] != isc_arg_end; i += v[i] == isc_arg_cstring ? 3 : 2)
    if (v[i] == isc_arg_gds && v[i + 1] == code) return true;
  return false;
}

// Ends a transaction that is being given up: a rollback that fails still lets go of it.
void RollbackAndForget(ITransaction *&tr) {
  if (!tr) return;
  CheckStatusWrapper &st = Status();
  tr->rollback(&st);  // lets go of the interface when it succeeds
  if (Failed(st)) tr->release();
  tr = nullptr;
}

struct Releaser {
  template <class T>
  void operator()(T *p) const {
    p->release();
  }
};
using MetadataPtr = std::unique_ptr<IMessageMetadata, Releaser>;

struct StatementFreer {
  void operator()(IStatement *s) const {
    CheckStatusWrapper &st = Status();
    s->free(&st);  // lets go of the interface when it succeeds
    if (Failed(st)) s->release();
  }
};
using StatementPtr = std::unique_ptr<IStatement, StatementFreer>;

}  // namespace

// Where a value of the output message lies: its type (without the null bit), its place and its
// null flag's place in the buffer.
struct OutColumn {
  unsigned type = 0;
  unsigned offset = 0;
  unsigned nullOffset = 0;
  unsigned length = 0;
  int scale = 0;
  RowBuffer::Value value;  // the same place, as the decoders of RowBuffer read it
  bool none = false;       // text of CHARACTER SET NONE: its bytes as they were stored (AsTextOfNone)
};

// How a parameter travels: described by the server, or as a run's value made it.
struct ParamShape {
  unsigned type = 0;
  unsigned length = 0;
  unsigned charSet = 0;
  int subType = 0;
  int scale = 0;
  bool operator==(const ParamShape &) const = default;
};

namespace {

// The input message of a run: each parameter in the shape its value travels in (a text of its own
// length, a scaled integer, ...), which the engine converts to the type it described. Cheaper
// than the client's metadata builder, which copies the whole description on every change; runs
// whose values have the same shapes share one.
class InMessage final : public Firebird::IMessageMetadataImpl<InMessage, CheckStatusWrapper> {
 public:
  explicit InMessage(std::vector<ParamShape> shapes) : shapes_(std::move(shapes)), offsets_(shapes_.size() * 2) {}
  // Places the values and null flags where the engine expects them for these shapes.
  void Layout(const QString &sql) {
    struct Offsets final : Firebird::IOffsetsCallbackImpl<Offsets, CheckStatusWrapper> {
      std::vector<unsigned> &to;
      explicit Offsets(std::vector<unsigned> &v) : to(v) {}
      void setOffset(CheckStatusWrapper *, unsigned i, unsigned offset, unsigned nullOffset) override {
        to[2 * size_t(i)] = offset;
        to[2 * size_t(i) + 1] = nullOffset;
      }
    } callback(offsets_);
    CheckStatusWrapper &st = Status();
    length_ = Master()->getUtilInterface()->setOffsets(&st, this, &callback);
    Check(st, sql);
  }
  const std::vector<ParamShape> &Shapes() const { return shapes_; }
  unsigned Offset(size_t i) const { return offsets_[2 * i]; }
  unsigned NullOffset(size_t i) const { return offsets_[2 * i + 1]; }
  unsigned Length() const { return length_; }

  void addRef() override { ++refs_; }
  int release() override {
    if (--refs_ != 0) return 1;
    delete this;
    return 0;
  }
  unsigned getCount(CheckStatusWrapper *) override { return unsigned(shapes_.size()); }
  const char *getField(CheckStatusWrapper *, unsigned) override { return ""; }
  const char *getRelation(CheckStatusWrapper *, unsigned) override { return ""; }
  const char *getOwner(CheckStatusWrapper *, unsigned) override { return ""; }
  const char *getAlias(CheckStatusWrapper *, unsigned) override { return ""; }
  unsigned getType(CheckStatusWrapper *, unsigned i) override { return shapes_[i].type; }
  FB_BOOLEAN isNullable(CheckStatusWrapper *, unsigned) override { return FB_TRUE; }
  int getSubType(CheckStatusWrapper *, unsigned i) override { return shapes_[i].subType; }
  unsigned getLength(CheckStatusWrapper *, unsigned i) override { return shapes_[i].length; }
  int getScale(CheckStatusWrapper *, unsigned i) override { return shapes_[i].scale; }
  unsigned getCharSet(CheckStatusWrapper *, unsigned i) override { return shapes_[i].charSet; }
  unsigned getOffset(CheckStatusWrapper *, unsigned i) override { return Offset(i); }
  unsigned getNullOffset(CheckStatusWrapper *, unsigned i) override { return NullOffset(i); }
  Firebird::IMetadataBuilder *getBuilder(CheckStatusWrapper *status) override {
    const ISC_STATUS unsupported[] = {isc_arg_gds, isc_wish_list, isc_arg_end};
    status->setErrors(unsupported);
    return nullptr;
  }
  unsigned getMessageLength(CheckStatusWrapper *) override { return length_; }

 private:
  std::atomic<int> refs_{1};
  std::vector<ParamShape> shapes_;
  std::vector<unsigned> offsets_;  // value and null flag of each parameter
  unsigned length_ = 0;
};

}  // namespace

// A statement the engine has prepared, with what its description gave, kept for the next
// statement of the same text: preparing costs far more than running a short statement, and the
// same few texts come back once per row of a document.
struct PreparedHandle {
  QByteArray text;  // as sent to the server
  StatementPtr stmt;
  MetadataPtr outMeta;
  MetadataPtr inMeta;  // the parameters as described: each run binds against it
  std::vector<OutColumn> out;
  std::vector<char> outBuf;  // the output message: fetches write into it, the readers read it
  std::vector<ParamShape> inDescribed;
  std::vector<ColumnInfo> columns;
  // The input message as the last run shaped it, kept while the next run's values have the same
  // shapes.
  std::unique_ptr<InMessage, Releaser> inSent;
  int stmtType = 0;
  bool hasCursor = false;
};

// The attachment as the connection and its statements see it. Statements running in a
// transaction of their own register it here so that closing the connection can end it
// (Firebird refuses to detach with open transactions).
struct FirebirdAttachment {
  IAttachment *att = nullptr;
  ITransaction *tr = nullptr;         // explicit transaction of the connection
  unsigned long long generation = 0;  // bumped on every close: statements of older ones are dead
  int lockTimeout = -1;               // ConnectionParams::lockTimeout
  std::vector<ITransaction **> ownTransactions;
  // Prepared statements put aside by statements that ended, newest first, kept only while a
  // StatementReuse scope lives (reuseDepth > 0). A preparation keeps the metadata it was made
  // with and holds its tables in use, so the pool is also emptied whenever a transaction of the
  // connection ends, before a schema change and on close; and it keeps only so many.
  int reuseDepth = 0;
  std::list<PreparedHandle> pool;
  std::mutex poolMutex;
  // CancelOperation comes from another thread: it takes its own reference on the attachment
  // under this lock, and closing lets go of the attachment under it.
  std::mutex attMutex;
};

namespace {

constexpr unsigned kDialect = SQL_DIALECT_V6;
constexpr int kIscDateOffset = RowBuffer::kDateOffset;              // ISC_DATE of 30/12/1899
constexpr double kIscTimeUnitsPerDay = RowBuffer::kTimeUnitsPerDay;  // ISC_TIME counts 1/10000 s
static_assert(sizeof(ISC_DATE) == 4 && sizeof(ISC_TIME) == 4 && offsetof(ISC_TIMESTAMP, timestamp_time) == 4,
              "RowBuffer reads dates and times as the message lays them out");
constexpr double kPrimeiroDiaIsc = -693593.0;  // 01/01/0001 as a TDateTime
constexpr double kUltimoDiaIsc = 2958465.0;    // 31/12/9999 as a TDateTime
constexpr unsigned kUtf8 = 4;                  // character set of text parameters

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

ITransaction *StartTr(FirebirdAttachment &att, TransactionMode mode) {
  CheckStatusWrapper &st = Status();
  const std::string tpb = Tpb(mode, att.lockTimeout);
  ITransaction *tr =
      att.att->startTransaction(&st, unsigned(tpb.size()), reinterpret_cast<const unsigned char *>(tpb.data()));
  Check(st);
  return tr;
}

constexpr unsigned kCharSetNone = 0;
constexpr unsigned kCharSetOctets = 1;

int BytesPerChar(unsigned charset) {
  switch (charset) {
    case 3: return 3;  // UNICODE_FSS
    case 4: return 4;  // UTF8
    case 5: case 6: case 44: case 56: case 57: case 64: case 67: case 68: return 2;
    case 69: return 4;  // GB18030
    default: return 1;
  }
}

// How the output message writes a value of the type; a BLOB's id and the types nothing reads
// (D_FLOAT) are read by the statement itself.
RowBuffer::Kind KindOf(unsigned sqlType) {
  using K = RowBuffer::Kind;
  switch (sqlType) {
    case SQL_SHORT: return K::Int16;
    case SQL_LONG: return K::Int32;
    case SQL_INT64: return K::Int64;
    case SQL_FLOAT: return K::Float32;
    case SQL_DOUBLE: return K::Float64;
    case SQL_BOOLEAN: return K::Boolean;
    case SQL_TYPE_DATE: return K::Date;
    case SQL_TYPE_TIME: return K::Time;
    case SQL_TIMESTAMP: return K::Timestamp;
    case SQL_VARYING: return K::Varying;
    case SQL_TEXT: return K::Fixed;
    default: return K::None;
  }
}

TDateTime ToTDateTime(const QVariant &v) {
  switch (v.typeId()) {
    case QMetaType::QDate: return runtime::FromQDate(v.toDate());
    case QMetaType::QTime: return runtime::FromQTime(v.toTime());
    case QMetaType::QDateTime: return runtime::FromQDateTime(v.toDateTime());
    default: return v.toDouble();
  }
}

constexpr size_t kPoolSize = 128;

void EmptyPool(FirebirdAttachment &att) {
  std::list<PreparedHandle> pool;
  {
    std::lock_guard lock(att.poolMutex);
    pool.swap(att.pool);
  }
}  // the preparations are freed here, outside the lock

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
  bool IsQuery() const override { return p_.hasCursor; }
  long long RowsAffected() const override { return rowsAffected_; }
  const std::vector<ColumnInfo> &Columns() const override { return p_.columns; }
  bool Fetch() override;
  void CloseCursor() override;

  bool IsNull(int col) const override {
    return *reinterpret_cast<const short *>(p_.outBuf.data() + p_.out[size_t(col)].nullOffset) != 0;
  }
  std::int32_t GetInt32(int col) const override { return std::int32_t(GetInt64(col)); }
  std::int64_t GetInt64(int col) const override { return RowBuffer::Int(p_.outBuf.data(), p_.out[size_t(col)].value); }
  double GetDouble(int col) const override { return RowBuffer::Float(p_.outBuf.data(), p_.out[size_t(col)].value); }
  TDateTime GetDateTime(int col) const override {
    return RowBuffer::DateTime(p_.outBuf.data(), p_.out[size_t(col)].value);
  }
  bool GetBool(int col) const override { return GetInt64(col) != 0; }
  std::string_view GetText(int col) const override {
    const OutColumn &c = p_.out[size_t(col)];
    std::string_view t;
    if (c.type == SQL_BLOB) {
      blobCache_ = GetBytes(col);
      t = {blobCache_.constData(), size_t(blobCache_.size())};
    } else {
      t = RowBuffer::Text(p_.outBuf.data(), c.value);
    }
    return c.none ? AsTextOfNone(t) : t;
  }
  const RowBuffer *Buffer() const override {
    rows_.data = p_.outBuf.data();
    rows_.length = p_.outBuf.size();
    rows_.values.clear();
    for (const OutColumn &c : p_.out) {
      // A text of NONE is read through GetText, which makes it UTF-8.
      RowBuffer::Value v = c.value;
      if (c.none) v.kind = RowBuffer::Kind::None;
      rows_.values.push_back(v);
    }
    return &rows_;
  }
  QByteArray GetBytes(int col) const override;

 private:
  // The bytes of a NONE column, which the engine passes on as they were stored, as UTF-8. Valid
  // UTF-8 stays as it is: this program attaches as UTF8, so what it wrote there is UTF-8. Other
  // bytes were written by a client in the installations' Windows code page: Windows-1252, the
  // default character set of the databases that are not UTF8 (in a UTF8 one only such a client
  // leaves bytes that are not UTF-8). Each byte is a character there: none is lost.
  std::string_view AsTextOfNone(std::string_view t) const {
    if (runtime::IsUtf8(t)) return t;
    noneCache_ = encoding::FromWindows1252(QByteArray::fromRawData(t.data(), qsizetype(t.size()))).toUtf8();
    return {noneCache_.constData(), size_t(noneCache_.size())};
  }
  bool Alive() const { return att_->att != nullptr && att_->generation == gen_; }
  void Release() {
    if (Alive()) {
      bool ended = !rs_ || CloseResultSet();
      try {
        EndOwnTransaction(false);
      } catch (...) {
        ended = false;
      }
      // Only a statement that prepared, described and last ran cleanly is worth keeping.
      if (p_.stmt && poolable_ && ended && att_->reuseDepth > 0) {
        p_.text = text_;
        GiveToPool(*att_, std::move(p_));
        p_ = PreparedHandle{};
        return;
      }
    } else {
      // The attachment is gone, and with it what these stood for: only our references remain.
      if (rs_) rs_->release();
      rs_ = nullptr;
      if (ownTr_) ownTr_->release();
      ownTr_ = nullptr;
    }
    p_ = PreparedHandle{};
  }
  // Closes the open cursor; false when the server refused (the cursor is let go of all the same).
  bool CloseResultSet() {
    CheckStatusWrapper &st = Status();
    rs_->close(&st);  // lets go of the interface when it succeeds
    const bool ok = !Failed(st);
    if (!ok) rs_->release();
    rs_ = nullptr;
    return ok;
  }
  void CheckAlive() const {
    if (!Alive())
      throw DatabaseError(QStringLiteral("A conexão com o banco de dados está fechada"), sql_);
  }
  ITransaction *Tr() const { return att_->tr ? att_->tr : ownTr_; }
  // What a run left of its transaction: a COMMIT or ROLLBACK statement ends it (the client lets go
  // of it) and the connection, or the statement, is then without one.
  void Ran(ITransaction *after) {
    ITransaction *&tr = att_->tr ? att_->tr : ownTr_;
    if (tr && after != tr) tr = after;
  }
  void Prepare();
  void Describe();
  void CheckParamCount();
  void BindInput();
  void StartOwnTransaction() {
    ownTr_ = StartTr(*att_, TransactionMode::ReadWrite);
    att_->ownTransactions.push_back(&ownTr_);
  }
  void EndOwnTransaction(bool commit) {
    auto &v = att_->ownTransactions;
    v.erase(std::remove(v.begin(), v.end(), &ownTr_), v.end());
    if (!ownTr_) return;
    if (commit) {
      CheckStatusWrapper &st = Status();
      ownTr_->commit(&st);  // lets go of the interface when it succeeds
      if (Failed(st)) {
        DatabaseError e = MakeError(st, sql_);
        RollbackAndForget(ownTr_);
        throw e;
      }
      ownTr_ = nullptr;
    } else {
      RollbackAndForget(ownTr_);
    }
  }

  std::shared_ptr<FirebirdAttachment> att_;
  unsigned long long gen_;
  QByteArray text_;  // positional text as the server gets it
  bool poolable_ = false;
  PreparedHandle p_;
  ITransaction *ownTr_ = nullptr;
  IResultSet *rs_ = nullptr;  // the open cursor
  std::vector<char> inBuf_;   // the input message of a run
  bool pendingRow_ = false;  // EXECUTE PROCEDURE returns its one row at execute time
  bool hasDeliveredProcRow_ = false;
  long long rowsAffected_ = 0;
  mutable QByteArray blobCache_;
  mutable QByteArray noneCache_;
  mutable RowBuffer rows_;  // Buffer()'s answer
};

void FirebirdStatement::Prepare() {
  CheckAlive();
  text_ = positionalSql_.toUtf8();
  if (auto h = TakeFromPool(*att_, text_)) {
    p_ = std::move(*h);
    poolable_ = true;
    CheckParamCount();
    return;
  }
  CheckStatusWrapper &st = Status();
  // Preparing needs a transaction; a short one of our own when the connection has none.
  ITransaction *prepTr = att_->tr;
  ITransaction *own = nullptr;
  if (!prepTr) prepTr = own = StartTr(*att_, TransactionMode::ReadOnly);
  p_.stmt.reset(att_->att->prepare(&st, prepTr, unsigned(text_.size()), text_.constData(), kDialect,
                                   IStatement::PREPARE_PREFETCH_METADATA));
  std::optional<DatabaseError> error;
  if (Failed(st)) {
    error = MakeError(st, sql_);
  } else {
    const unsigned type = p_.stmt->getType(&st);
    if (!Failed(st)) p_.stmtType = int(type);
  }
  if (own) {
    own->commit(&st);  // lets go of the interface when it succeeds
    if (Failed(st)) RollbackAndForget(own);
  }
  if (error) throw *error;
  Describe();
  // A schema change must not find the tables it alters in use by statements put aside.
  if (p_.stmtType == isc_info_sql_stmt_ddl) EmptyPool(*att_);
  poolable_ = p_.stmtType != isc_info_sql_stmt_ddl;
  CheckParamCount();
}

void FirebirdStatement::Describe() {
  CheckStatusWrapper &st = Status();
  p_.outMeta.reset(p_.stmt->getOutputMetadata(&st));
  Check(st, sql_);
  IMessageMetadata *m = p_.outMeta.get();
  const unsigned n = m->getCount(&st);
  Check(st, sql_);
  p_.hasCursor = p_.stmtType == isc_info_sql_stmt_select || p_.stmtType == isc_info_sql_stmt_select_for_upd ||
                 (p_.stmtType == isc_info_sql_stmt_exec_procedure && n > 0);
  const unsigned length = m->getMessageLength(&st);
  Check(st, sql_);
  p_.outBuf.assign(length + 8, 0);
  p_.out.resize(n);
  p_.columns.resize(n);
  for (unsigned i = 0; i < n; ++i) {
    OutColumn &o = p_.out[i];
    o.type = m->getType(&st, i) & ~1u;
    o.offset = m->getOffset(&st, i);
    o.nullOffset = m->getNullOffset(&st, i);
    o.length = m->getLength(&st, i);
    o.scale = m->getScale(&st, i);
    const int subType = m->getSubType(&st, i);
    const unsigned charSet = m->getCharSet(&st, i) & 0xFF;
    ColumnInfo &c = p_.columns[i];
    c.name = QString::fromUtf8(m->getAlias(&st, i));
    c.originTable = QString::fromUtf8(m->getRelation(&st, i));
    c.originColumn = QString::fromUtf8(m->getField(&st, i));
    c.nullable = m->isNullable(&st, i);
    Check(st, sql_);
    c.scale = -o.scale;
    // OCTETS holds bytes, not characters (GEN_UUID(), a key's bytes, x'FF00'): a binary value.
    switch (o.type) {
      case SQL_TEXT:
        c.type = charSet == kCharSetOctets ? FieldType::Blob : FieldType::FixedChar;
        c.size = int(o.length) / BytesPerChar(charSet);
        break;
      case SQL_VARYING:
        c.type = charSet == kCharSetOctets ? FieldType::Blob : FieldType::String;
        c.size = int(o.length) / BytesPerChar(charSet);
        break;
      case SQL_SHORT: c.type = o.scale ? FieldType::BCD : FieldType::SmallInt; c.precision = 4; break;
      case SQL_LONG: c.type = o.scale ? FieldType::BCD : FieldType::Integer; c.precision = 9; break;
      case SQL_INT64: c.type = o.scale ? FieldType::BCD : FieldType::LargeInt; c.precision = 18; break;
      case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT: c.type = FieldType::Float; break;
      case SQL_TYPE_DATE: c.type = FieldType::Date; break;
      case SQL_TYPE_TIME: c.type = FieldType::Time; break;
      case SQL_TIMESTAMP: c.type = FieldType::DateTime; break;
      case SQL_BOOLEAN: c.type = FieldType::Boolean; break;
      case SQL_BLOB: c.type = subType == 1 ? FieldType::Memo : FieldType::Blob; break;
      default: c.type = FieldType::Unknown; break;
    }
    if (c.type != FieldType::BCD) c.scale = 0;
    // Over the UTF8 connection every character set but NONE and OCTETS reaches the client as UTF-8:
    // a UTF8 column refuses malformed bytes as they are stored, another set is transliterated (and
    // refused where it cannot be) as it is fetched. NONE and OCTETS pass their bytes through as they
    // are: NONE's are made UTF-8 here (AsTextOfNone), OCTETS' are a binary value.
    const bool text = o.type == SQL_TEXT || o.type == SQL_VARYING || (o.type == SQL_BLOB && subType == 1);
    o.none = text && charSet == kCharSetNone;
    c.utf8 = text && charSet != kCharSetOctets;
    o.value = {KindOf(o.type), o.offset, o.nullOffset, o.length, unsigned(std::max(c.size, 0)), o.scale};
  }

  // Input parameters.
  p_.inMeta.reset(p_.stmt->getInputMetadata(&st));
  Check(st, sql_);
  IMessageMetadata *in = p_.inMeta.get();
  const unsigned params = in->getCount(&st);
  Check(st, sql_);
  p_.inDescribed.resize(params);
  for (unsigned i = 0; i < params; ++i) {
    ParamShape &s = p_.inDescribed[i];
    s.type = in->getType(&st, i) & ~1u;
    s.length = in->getLength(&st, i);
    s.charSet = in->getCharSet(&st, i);
    s.subType = in->getSubType(&st, i);
    s.scale = in->getScale(&st, i);
    Check(st, sql_);
  }
}

void FirebirdStatement::CheckParamCount() {
  if (p_.inDescribed.size() != paramOrder_.size())
    throw DatabaseError(QStringLiteral("O comando tem %1 parâmetro(s) e o servidor espera %2")
                            .arg(paramOrder_.size())
                            .arg(p_.inDescribed.size()),
                        sql_);
}

void FirebirdStatement::BindInput() {
  const size_t n = p_.inDescribed.size();
  if (n == 0) return;
  // Every run binds against the description, whatever the last one's values made of it: each
  // value first takes the shape it travels in (a text of its own length, a scaled integer, ...)
  // and its bytes, and the message is laid out for those shapes.
  struct Value {
    bool null = false;
    std::string bytes;
  };
  std::vector<Value> values(n);
  std::vector<ParamShape> shape(p_.inDescribed);
  for (size_t i = 0; i < n; ++i) {
    const ParamShape &d = p_.inDescribed[i];
    ParamShape &s = shape[i];
    const int nameIdx = paramOrder_[i];
    const BoundParam &p = paramValues_[size_t(nameIdx)];
    if (!p.set)
      throw DatabaseError(
          QStringLiteral("Nenhum valor para o parâmetro '%1'").arg(paramNames_[size_t(nameIdx)]), sql_);
    const unsigned described = d.type;
    std::string &buf = values[i].bytes;
    if (p.value.isNull() || !p.value.isValid()) {
      values[i].null = true;
      continue;
    }
    auto putText = [&](const QByteArray &bytes) {
      // The length travels in 16 signed bits: a longer text would arrive cut, so it is refused.
      if (bytes.size() > std::numeric_limits<short>::max())
        throw DatabaseError(QStringLiteral("Texto de %1 bytes excede o limite de %2 bytes do parâmetro '%3'")
                                .arg(bytes.size())
                                .arg(std::numeric_limits<short>::max())
                                .arg(paramNames_[size_t(nameIdx)]),
                            sql_);
      buf.assign(bytes.constData(), size_t(bytes.size()));
      s = {SQL_TEXT, unsigned(bytes.size()), kUtf8, 0, d.scale};
    };
    const QVariant &val = p.value;
    const bool isTextValue = val.typeId() == QMetaType::QString;
    switch (described) {
      case SQL_SHORT: case SQL_LONG: case SQL_INT64: {
        const int scale = -d.scale;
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
        const ISC_INT64 v = *scaled;
        buf.assign(reinterpret_cast<const char *>(&v), sizeof v);
        s = {SQL_INT64, sizeof v, d.charSet, d.subType, d.scale};
        break;
      }
      case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT: {
        double v = isTextValue ? QString(val.toString()).replace(u',', u'.').toDouble() : val.toDouble();
        buf.assign(reinterpret_cast<const char *>(&v), sizeof v);
        s = {SQL_DOUBLE, sizeof v, d.charSet, d.subType, d.scale};
        break;
      }
      case SQL_TYPE_DATE: case SQL_TYPE_TIME: case SQL_TIMESTAMP: {
        if (isTextValue) {  // the server reads its own date texts
          putText(val.toString().toUtf8());
          break;
        }
        const TDateTime t = ToTDateTime(val);
        // The server keeps days from 01/01/0001 to 31/12/9999; anything else (or no number at
        // all) would wrap in the conversion to its day count. The day is the whole part and the
        // time of day the fraction's size, on either side of day zero (-1.25 is 29/12/1899 06:00).
        if (!std::isfinite(t) || t <= kPrimeiroDiaIsc - 1 || t >= kUltimoDiaIsc + 1)
          throw DatabaseError(QStringLiteral("Data '%1' fora da faixa do parâmetro '%2'")
                                  .arg(val.toString(), paramNames_[size_t(nameIdx)]), sql_);
        const double days = std::trunc(t);
        long long ticks = std::llround(std::fabs(t - days) * kIscTimeUnitsPerDay);
        ISC_TIMESTAMP ts;
        ts.timestamp_date = ISC_DATE(days) + kIscDateOffset;
        if (ticks >= (long long)kIscTimeUnitsPerDay) {
          ts.timestamp_date += 1;
          ticks -= (long long)kIscTimeUnitsPerDay;
        }
        ts.timestamp_time = ISC_TIME(ticks);
        buf.assign(reinterpret_cast<const char *>(&ts), sizeof ts);
        s = {SQL_TIMESTAMP, sizeof ts, d.charSet, d.subType, d.scale};
        break;
      }
      case SQL_BOOLEAN: {
        bool b = isTextValue ? (val.toString().compare(u"true", Qt::CaseInsensitive) == 0 ||
                                val.toString() == u"1" || val.toString().toUpper() == u"S")
                             : val.toBool();
        buf.assign(1, b ? 1 : 0);
        s = {SQL_BOOLEAN, 1, d.charSet, d.subType, d.scale};
        break;
      }
      case SQL_BLOB: {
        const QByteArray bytes =
            val.typeId() == QMetaType::QByteArray ? val.toByteArray() : val.toString().toUtf8();
        ISC_QUAD id{};
        CheckStatusWrapper &st = Status();
        IBlob *blob = att_->att->createBlob(&st, Tr(), &id, 0, nullptr);
        Check(st, sql_);
        for (qsizetype off = 0; off < bytes.size();) {
          const auto len = unsigned(std::min<qsizetype>(32767, bytes.size() - off));
          blob->putSegment(&st, len, bytes.constData() + off);
          if (Failed(st)) {
            DatabaseError e = MakeError(st, sql_);
            blob->cancel(&st);  // lets go of the interface when it succeeds
            if (Failed(st)) blob->release();
            throw e;
          }
          off += len;
        }
        blob->close(&st);  // lets go of the interface when it succeeds
        if (Failed(st)) {
          DatabaseError e = MakeError(st, sql_);
          blob->release();
          throw e;
        }
        buf.assign(reinterpret_cast<const char *>(&id), sizeof id);
        s = {SQL_BLOB, sizeof id, d.charSet, d.subType, d.scale};
        break;
      }
      default: {
        QString str;
        if (val.typeId() == QMetaType::Double) str = QString::number(val.toDouble(), 'g', 17);
        else if (val.typeId() == QMetaType::Bool) str = val.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        else str = val.toString();
        putText(str.toUtf8());
        break;
      }
    }
  }

  if (!p_.inSent || shape != p_.inSent->Shapes()) {
    p_.inSent.reset(new InMessage(std::move(shape)));
    p_.inSent->Layout(sql_);
  }
  const InMessage &m = *p_.inSent;
  inBuf_.assign(m.Length(), 0);
  for (size_t i = 0; i < n; ++i) {
    const short flag = values[i].null ? -1 : 0;
    std::memcpy(inBuf_.data() + m.NullOffset(i), &flag, sizeof flag);
    const std::string &bytes = values[i].bytes;
    if (!bytes.empty()) std::memcpy(inBuf_.data() + m.Offset(i), bytes.data(), bytes.size());
  }
}

void FirebirdStatement::Execute() {
  CheckAlive();
  CloseCursor();
  rowsAffected_ = 0;
  if (!att_->tr) StartOwnTransaction();
  CheckStatusWrapper &st = Status();
  try {
    BindInput();
    IMessageMetadata *in = p_.inDescribed.empty() ? nullptr : p_.inSent.get();
    void *inBuf = in ? inBuf_.data() : nullptr;
    if (p_.stmtType == isc_info_sql_stmt_exec_procedure && !p_.out.empty()) {
      Ran(p_.stmt->execute(&st, Tr(), in, inBuf, p_.outMeta.get(), p_.outBuf.data()));
      Check(st, sql_);
      pendingRow_ = true;
      return;  // own transaction ends when the row has been read
    }
    if (p_.hasCursor) {
      rs_ = p_.stmt->openCursor(&st, Tr(), in, inBuf, p_.outMeta.get(), 0);
      Check(st, sql_);
    } else {
      Ran(p_.stmt->execute(&st, Tr(), in, inBuf, nullptr, nullptr));
      Check(st, sql_);
    }
  } catch (...) {
    poolable_ = false;  // whatever failed, the next user of the text prepares afresh
    EndOwnTransaction(false);
    throw;
  }
  if (p_.hasCursor) return;
  const unsigned char item = isc_info_sql_records;
  unsigned char res[64];
  p_.stmt->getInfo(&st, 1, &item, sizeof res, res);
  if (!Failed(st) && res[0] == isc_info_sql_records) {
    const char *const r = reinterpret_cast<const char *>(res);
    const char *p = r + 3;
    while (*p != isc_info_end && p < r + sizeof res - 7) {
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
  if (!rs_) return false;
  CheckAlive();
  CheckStatusWrapper &st = Status();
  // The client compares the caller's floating-point environment with its default one on every
  // call and, where they differ, saves it, sets the default and puts the caller's back around the
  // call. The engine's own arithmetic (an inexact conversion) leaves a sticky exception flag
  // raised when it returns, so from the second row on every fetch would take that longer road;
  // with the flags cleared it takes the short one (a fifteenth of a large fetch's time). The flags
  // only record what happened; nothing in the program reads them.
  if (std::fetestexcept(FE_ALL_EXCEPT)) std::feclearexcept(FE_ALL_EXCEPT);
  const int rc = rs_->fetchNext(&st, p_.outBuf.data());
  if (rc == IStatus::RESULT_OK) return true;
  if (rc == IStatus::RESULT_NO_DATA) {
    CloseCursor();
    return false;
  }
  DatabaseError e = MakeError(st, sql_);
  CloseCursor();
  throw e;
}

void FirebirdStatement::CloseCursor() {
  pendingRow_ = false;
  hasDeliveredProcRow_ = false;
  if (!Alive()) {
    if (rs_) rs_->release();
    rs_ = nullptr;
    if (ownTr_) ownTr_->release();
    ownTr_ = nullptr;
    return;
  }
  if (rs_) CloseResultSet();
  EndOwnTransaction(true);
}

QByteArray FirebirdStatement::GetBytes(int col) const {
  const OutColumn &c = p_.out[size_t(col)];
  if (IsNull(col)) return {};
  if (c.type != SQL_BLOB) {
    std::string_view t = GetText(col);
    return QByteArray(t.data(), qsizetype(t.size()));
  }
  CheckAlive();
  ISC_QUAD id;
  std::memcpy(&id, p_.outBuf.data() + c.offset, sizeof id);
  CheckStatusWrapper &st = Status();
  IBlob *blob = att_->att->openBlob(&st, Tr(), &id, 0, nullptr);
  Check(st, sql_);
  QByteArray out;
  char seg[32768];
  for (;;) {
    unsigned got = 0;
    const int rc = blob->getSegment(&st, sizeof seg, seg, &got);
    if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) {
      if (cellLimit_ && size_t(out.size()) + got > cellLimit_) {
        // Refused before the rest is read: a value of gigabytes would be held whole first.
        blob->close(&st);
        if (Failed(st)) blob->release();
        throw LoadLimitError(LoadLimitError::Bound::Cell, cellLimit_, 0, p_.columns[size_t(col)].name);
      }
      out.append(seg, got);
      continue;
    }
    if (rc == IStatus::RESULT_NO_DATA) break;
    DatabaseError e = MakeError(st, sql_);
    blob->close(&st);  // lets go of the interface when it succeeds
    if (Failed(st)) blob->release();
    throw e;
  }
  blob->close(&st);
  if (Failed(st)) blob->release();
  return out;
}

// Detaches, or at least lets go of the attachment when the server refuses.
void Detach(IAttachment *a) {
  CheckStatusWrapper &st = Status();
  a->detach(&st);  // lets go of the interface when it succeeds
  if (Failed(st)) a->release();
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
  CheckStatusWrapper &st = Status();
  IAttachment *a = Dispatcher()->attachDatabase(&st, path.constData(), unsigned(dpb.size()),
                                                 reinterpret_cast<const unsigned char *>(dpb.data()));
  if (Failed(st) && (st.getState() & IStatus::STATE_ERRORS) && HasCode(st.getErrors(), isc_already_opened))
    throw FileInUseError(MakeError(st, {}));
  Check(st);
  {
    std::lock_guard lock(att_->attMutex);
    att_->att = a;
  }
  att_->lockTimeout = params_.lockTimeout;
}

void FirebirdConnection::CancelOperation() {
  if (!att_) return;
  IAttachment *a = nullptr;
  {
    std::lock_guard lock(att_->attMutex);
    a = att_->att;
    if (a) a->addRef();
  }
  if (!a) return;
  CheckStatusWrapper &st = Status();
  // Fails harmlessly when nothing runs; the running call raises "operation was cancelled".
  a->cancelOperation(&st, fb_cancel_raise);
  a->release();
}

bool FirebirdConnection::DropServerLink() {
  if (!att_ || !IsServerDatabase(params_.database)) return false;
  IAttachment *a = nullptr;
  {
    std::lock_guard lock(att_->attMutex);
    a = att_->att;
    if (a) a->addRef();
  }
  if (!a) return false;
  CheckStatusWrapper &st = Status();
  // The client library closes its socket: the call waiting on it fails now, whatever the server
  // is doing, and the server ends the attachment when it next looks at it.
  a->cancelOperation(&st, fb_cancel_abort);
  a->release();
  return true;
}

std::optional<std::int64_t> FirebirdConnection::AllocatedBytes() {
  if (!att_) return std::nullopt;
  IAttachment *a = nullptr;
  {
    std::lock_guard lock(att_->attMutex);
    a = att_->att;
    if (a) a->addRef();
  }
  if (!a) return std::nullopt;
  const unsigned char items[] = {isc_info_allocation, isc_info_page_size, isc_info_end};
  unsigned char res[64] = {};
  CheckStatusWrapper &st = Status();
  a->getInfo(&st, sizeof items, items, sizeof res, res);
  a->release();
  if (Failed(st)) throw MakeError(st, {});
  // Each answer: its item, a two-byte length and a little-endian integer of that length.
  std::int64_t paginas = -1, tamanho = -1;
  for (const unsigned char *p = res; p + 3 <= res + sizeof res && *p != isc_info_end;) {
    const unsigned char item = *p;
    const int n = p[1] | (p[2] << 8);
    p += 3;
    if (n > 8 || p + n > res + sizeof res) break;
    std::int64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    if (item == isc_info_allocation) paginas = v;
    else if (item == isc_info_page_size) tamanho = v;
    p += n;
  }
  if (paginas < 0 || tamanho <= 0) return std::nullopt;
  return paginas * tamanho;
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
  CheckStatusWrapper &st = Status();
  FB_BOOLEAN isCreate = FB_FALSE;
  IAttachment *created =
      Master()->getUtilInterface()->executeCreateDatabase(&st, unsigned(text.size()), text.constData(), kDialect, &isCreate);
  Check(st, QStringLiteral("CREATE DATABASE '%1'").arg(params_.database));
  Detach(created);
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
    IAttachment *a = Dispatcher()->attachDatabase(&st, p.constData(), unsigned(dpb.size()),
                                                   reinterpret_cast<const unsigned char *>(dpb.data()));
    Check(st);
    Detach(a);
  }
  Open();  // attach again with the connection's own settings (character set, role)
}

void FirebirdConnection::DropDatabase() {
  Close();  // whatever transactions were open go first
  Open();
  CheckStatusWrapper &st = Status();
  att_->att->dropDatabase(&st);  // lets go of the interface when it succeeds
  Check(st, QStringLiteral("DROP DATABASE '%1'").arg(params_.database));
  {
    std::lock_guard lock(att_->attMutex);
    att_->att = nullptr;
  }
  ++att_->generation;
}

void FirebirdConnection::Close() {
  if (!att_->att) return;
  EmptyPool(*att_);
  for (ITransaction **h : att_->ownTransactions) RollbackAndForget(*h);
  att_->ownTransactions.clear();
  RollbackAndForget(att_->tr);
  IAttachment *a = nullptr;
  {
    std::lock_guard lock(att_->attMutex);
    a = att_->att;
    att_->att = nullptr;
  }
  Detach(a);
  ++att_->generation;
}

bool FirebirdConnection::IsOpen() const { return att_->att != nullptr; }

void FirebirdConnection::StartTransaction(TransactionMode mode) {
  if (!IsOpen()) throw DatabaseError(QStringLiteral("A conexão com o banco de dados está fechada"));
  if (att_->tr) throw DataError(QStringLiteral("Já existe uma transação ativa"));
  att_->tr = StartTr(*att_, mode);
}

void FirebirdConnection::Commit() {
  if (!att_->tr) throw DataError(QStringLiteral("Nenhuma transação ativa"));
  EmptyPool(*att_);
  CheckStatusWrapper &st = Status();
  att_->tr->commit(&st);  // lets go of the interface when it succeeds
  Check(st);              // the transaction stays open: the caller rolls it back
  att_->tr = nullptr;
}

void FirebirdConnection::Rollback() {
  if (!att_->tr) throw DataError(QStringLiteral("Nenhuma transação ativa"));
  EmptyPool(*att_);
  CheckStatusWrapper &st = Status();
  att_->tr->rollback(&st);  // lets go of the interface when it succeeds
  std::optional<DatabaseError> error;
  if (Failed(st)) {
    error = MakeError(st, {});
    att_->tr->release();  // a failed rollback still leaves nothing usable behind
  }
  att_->tr = nullptr;
  if (error) throw *error;
}

bool FirebirdConnection::InTransaction() const { return att_->tr != nullptr; }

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

std::optional<std::int64_t> EmbeddedTempBytes() {
#ifdef __linux__
  DIR *pasta = opendir("/proc/self/fd");
  if (!pasta) return std::nullopt;
  std::int64_t total = 0;
  static constexpr char kRemovido[] = " (deleted)";
  while (const dirent *e = readdir(pasta)) {
    if (e->d_name[0] == '.') continue;
    const std::string caminho = std::string("/proc/self/fd/") + e->d_name;
    char alvo[4096];
    const ssize_t n = readlink(caminho.c_str(), alvo, sizeof alvo - 1);
    if (n <= 0) continue;
    const std::string_view nome(alvo, size_t(n));
    const size_t barra = nome.rfind('/');
    const std::string_view base = barra == std::string_view::npos ? nome : nome.substr(barra + 1);
    if (!base.starts_with("fb_") || !base.ends_with(kRemovido)) continue;
    struct stat s {};
    if (stat(caminho.c_str(), &s) == 0 && S_ISREG(s.st_mode)) total += std::int64_t(s.st_blocks) * 512;
  }
  closedir(pasta);
  return total;
#else
  return std::nullopt;
#endif
}

DatabaseError StatusError(const ISC_STATUS *v, const QString &sql) {
  QString msg;
  char buf[1024];
  const ISC_STATUS *pv = v;
  while (fb_interpret(buf, sizeof buf, &pv)) {
    if (!msg.isEmpty()) msg += u'\n';
    msg += QString::fromUtf8(buf);
  }
  if (msg.isEmpty()) msg = QStringLiteral("Erro do banco de dados");
  std::vector<long long> codes;
  for (unsigned i = 0; v[i] != isc_arg_end; i += v[i] == isc_arg_cstring ? 3 : 2)
    if (v[i] == isc_arg_gds && v[i + 1] != 0) codes.push_back((long long)v[i + 1]);
  return DatabaseError(msg, sql, int(isc_sqlcode(v)), (long long)v[1], std::move(codes));
}

bool IsConnectionLost(const std::exception &e) {
  const auto *db = dynamic_cast<const DatabaseError *>(&e);
  if (!db) return false;
  // Firebird's codes, anywhere in the chain; the drivers of the other kinds do not tell a lost
  // link from other failures.
  return std::any_of(db->EngineCodes().begin(), db->EngineCodes().end(), [](long long code) {
    switch (code) {
      case isc_conn_lost:
      case isc_network_error:
      case isc_net_read_err:
      case isc_net_write_err:
      case isc_lost_db_connection:
      case isc_att_shutdown: return true;
      default: return false;
    }
  });
}

bool IsFileInUse(const std::exception &e) { return dynamic_cast<const FileInUseError *>(&e) != nullptr; }

}  // namespace data

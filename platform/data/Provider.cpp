#include "platform/data/Provider.h"

#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <optional>

#include "platform/data/ApplyAccess.h"
#include "platform/data/LoadAccess.h"
#include "platform/data/UpdateStatements.h"

namespace data {

namespace {

using detail::ApplyAccess;
using detail::LoadAccess;

// A field of the dataset that the apply writes, the column of the table it came from, and the
// provider flags it is written with there.
struct Target {
  Field *field;
  QString column;
  unsigned flags;
};

// The table an apply writes and the dataset's fields that belong to it.
struct ApplyTable {
  QString sql;  // the name as it goes into statements
  std::vector<Target> targets;
};

// A record the database (or the statement building) refused.
struct Failure {
  const ApplyTable *table;
  ApplyAccess::Change change;
  QString message;
  QString sql;
  int code;
};

// The columns of one changed record as the statement builders take them, for the statement of its
// kind in `mode`, or for the refetch of its current values (no mode). Only the values that
// statement reads are taken from the dataset: the apply of many records spends its time here.
std::vector<UpdateColumn> ColumnsOf(const ApplyAccess &access, const ApplyTable &table, const ApplyAccess::Change &ch,
                                    std::optional<UpdateMode> mode) {
  std::vector<UpdateColumn> cols(table.targets.size());
  for (size_t i = 0; i < cols.size(); ++i) {
    const Target &t = table.targets[i];
    UpdateColumn &c = cols[i];
    c.column = t.column;
    c.flags = t.flags;
    c.type = t.field->DataType();
    if (ch.kind == UpdateKind::Insert) {
      if (c.flags & InUpdate) c.newValue = access.ExactValue(*t.field, ch.row);
    } else if (ch.kind == UpdateKind::Modify) {
      c.changed = !access.Same(*t.field, ch.original, ch.row);
      if (c.changed && (c.flags & InUpdate)) c.newValue = access.ExactValue(*t.field, ch.row);
    }
  }
  if (ch.kind == UpdateKind::Insert) return cols;
  const bool anyKey = std::any_of(cols.begin(), cols.end(), [](const UpdateColumn &c) { return c.flags & InKey; });
  const UpdateMode finding = mode ? *mode : RefetchMode(anyKey);
  const bool isDelete = !mode || ch.kind == UpdateKind::Delete;
  for (size_t i = 0; i < cols.size(); ++i)
    if (UpdateFindsRow(cols[i], finding, isDelete, anyKey))
      cols[i].oldValue = access.ExactValue(*table.targets[i].field, ch.original);
  return cols;
}

UpdateStatement StatementFor(const ApplyTable &table, const std::vector<UpdateColumn> &cols, UpdateKind kind, UpdateMode mode) {
  switch (kind) {
    case UpdateKind::Insert: return InsertStatement(table.sql, cols);
    case UpdateKind::Modify: return ModifyStatement(table.sql, cols, mode);
    case UpdateKind::Delete: return DeleteStatement(table.sql, cols, mode);
  }
  return {};
}

// The table the changes go to: the provider's, the one its handler names, or the first one the
// statement reads.
ApplyTable TargetTable(const Provider &provider, ClientDataSet &ds) {
  QString table = provider.TableName;
  if (table.isEmpty() && provider.OnGetTableName) provider.OnGetTableName(table);
  if (table.isEmpty()) table = Provider::TableFromSql(ds.CommandText());
  if (table.isEmpty()) throw DataError(QStringLiteral("Não foi possível determinar a tabela a atualizar"));
  if (table.startsWith(u'"')) table = table.mid(1, table.size() - 2);
  ApplyTable out{UpdateTableSql(table), {}};
  const QString tableBase = table.section(u'.', -1);
  // Fields that belong to the table: expressions and columns of joined tables stay out.
  for (int i = 0; i < ds.FieldCount(); ++i) {
    Field &f = ds.Fields(i);
    // A nested dataset is no column of the table.
    if (f.Kind() != FieldKind::Data || f.DataType() == FieldType::DataSet) continue;
    if (!f.OriginTable.isEmpty() && f.OriginTable.compare(tableBase, Qt::CaseInsensitive) != 0) continue;
    if (f.OriginTable.isEmpty() && !f.OriginColumn.isEmpty()) continue;
    out.targets.push_back({&f, f.OriginColumn.isEmpty() ? f.FieldName() : f.OriginColumn, f.ProviderFlags});
  }
  return out;
}

// The table of a record that names its own, with the fields it names.
ApplyTable RowTargetTable(ClientDataSet &ds, const RowTarget &target) {
  ApplyTable out{UpdateTableSql(target.table), {}};
  for (const auto &[name, column] : target.columns) {
    Field &f = ds.FieldByName(name);
    const bool key = std::find(target.keyFields.begin(), target.keyFields.end(), name) != target.keyFields.end();
    const unsigned flags = key ? f.ProviderFlags | InKey | InWhere : f.ProviderFlags & ~unsigned(InKey);
    out.targets.push_back({&f, column, flags});
  }
  return out;
}

void Bind(Statement &st, const Params &params) {
  // The statement's names come in the order the statement's parameters were added: found at the
  // same position, a name needs no search.
  const std::vector<QString> &names = st.ParamNames();
  for (size_t i = 0; i < names.size(); ++i) {
    const QString &name = names[i];
    const bool same = int(i) < params.Count() && params[int(i)].Name().compare(name, Qt::CaseInsensitive) == 0;
    const Param &p = same ? params[int(i)] : params.ParamByName(name);
    st.SetParam(name, p.Value(), p.DataType());
  }
}

// Runs the statements of one apply in one transaction: its own, unless the connection is already
// in one (then the caller commits or rolls back). Records changed alike share one statement, so
// each distinct text is prepared once. An own transaction still open when the executor goes
// (an exception on the way) is rolled back.
class UpdateExecutor {
 public:
  explicit UpdateExecutor(Connection &conn) : conn_(conn), own_(!conn.InTransaction()) {
    if (own_) conn_.StartTransaction(TransactionMode::ReadWrite);
  }
  ~UpdateExecutor() {
    if (!own_ || !conn_.InTransaction()) return;
    try {
      conn_.Rollback();
    } catch (...) {
      // the exception that brought us here is the one to report
    }
  }
  UpdateExecutor(const UpdateExecutor &) = delete;
  UpdateExecutor &operator=(const UpdateExecutor &) = delete;

  // A modify or delete must find exactly its one row; raises DatabaseError otherwise.
  void Run(const UpdateStatement &s, UpdateKind kind) {
    auto &cached = prepared_[s.sql];
    if (!cached) cached = conn_.Prepare(s.sql);
    Bind(*cached, s.params);
    cached->Execute();
    const long long n = cached->RowsAffected();
    if (kind != UpdateKind::Insert && n == 0)
      throw DatabaseError(QStringLiteral("Registro não encontrado ou alterado por outro usuário"), s.sql);
    if (kind != UpdateKind::Insert && n > 1)
      throw DatabaseError(QStringLiteral("Mais de um registro encontrado para a alteração"), s.sql);
  }
  // True when it committed a transaction of its own.
  bool Commit() {
    if (!own_) return false;
    conn_.Commit();
    return true;
  }
  void Rollback() {
    if (own_) conn_.Rollback();
  }

 private:
  Connection &conn_;
  const bool own_;
  std::map<QString, std::unique_ptr<Statement>> prepared_;
};

// What the database holds now for a refused record, found by its key (or by every original
// value); false when the row is gone. Unknown values stay unknown when the read itself fails.
bool ReadCurrentValues(Connection &conn, const ApplyAccess &access, const ApplyTable &table,
                       const ApplyAccess::Change &ch, ReconcileError &err) {
  try {
    const UpdateStatement s = RefetchStatement(table.sql, ColumnsOf(access, table, ch, std::nullopt));
    auto st = conn.Prepare(s.sql);
    Bind(*st, s.params);
    st->Execute();
    bool found = false;
    if (st->Fetch()) {
      found = true;
      for (size_t i = 0; i < table.targets.size(); ++i)
        // A null read from the row is a value the database holds (a null variant), not an
        // unknown one (an invalid variant): emptied by someone else, it is a conflict.
        if (ReconcileFieldValue *v = err.Find(table.targets[i].field->FieldName()))
          v->curValue = st->IsNull(int(i)) ? QVariant::fromValue(nullptr) : st->GetValue(int(i));
    }
    st->CloseCursor();
    return found;
  } catch (const DataError &) {
    return false;
  }
}

// The refused records, one by one, to the dataset's reconcile handler, each settled by the
// action it chose; Abort leaves the rest as they are.
void Reconcile(ApplyAccess &access, Connection &conn, const std::vector<Failure> &failures) {
  ClientDataSet &ds = access.DataSet();
  for (const Failure &fl : failures) {
    const ApplyAccess::Change &ch = fl.change;
    ReconcileError err(fl.message, fl.sql, fl.code, ch.kind);
    for (int i = 0; i < ds.FieldCount(); ++i) {
      const Field &f = ds.Fields(i);
      if (f.Kind() != FieldKind::Data) continue;
      ReconcileFieldValue v;
      v.fieldName = f.FieldName();
      v.newValue = ch.kind == UpdateKind::Delete ? QVariant() : access.Value(f, ch.row);
      v.oldValue = ch.kind == UpdateKind::Insert ? QVariant() : access.Value(f, ch.original);
      v.changed = ch.kind == UpdateKind::Insert   ? v.newValue.isValid()
                  : ch.kind == UpdateKind::Modify ? !access.Same(f, ch.original, ch.row)
                                                  : false;
      err.Values().push_back(v);
    }
    const bool rowFound =
        ch.kind != UpdateKind::Insert && conn.IsOpen() && ReadCurrentValues(conn, access, *fl.table, ch, err);

    ReconcileAction action = ReconcileAction::Skip;
    if (ds.OnReconcileError) ds.OnReconcileError(ds, err, ch.kind, action);
    switch (action) {
      case ReconcileAction::Skip: break;
      case ReconcileAction::Abort: return;
      case ReconcileAction::Merge: access.Accept(ch.row); break;
      case ReconcileAction::Cancel: access.Revert(ch.row); break;
      case ReconcileAction::Correct: {
        if (ch.kind == UpdateKind::Delete) break;
        ApplyAccess::RowWrite w(access, ch.row);
        for (const ReconcileFieldValue &v : err.Values()) w.Set(ds.FieldByName(v.fieldName), v.newValue);
        break;
      }
      case ReconcileAction::Refresh: {
        access.Revert(ch.row);
        if (ch.kind == UpdateKind::Insert) break;
        if (!rowFound) {  // gone from the database: gone from the dataset
          access.Drop(ch.row);
          break;
        }
        ApplyAccess::RowWrite w(access, ch.row);
        for (const ReconcileFieldValue &v : err.Values())
          if (Field *f = ds.FindField(v.fieldName)) w.Set(*f, v.curValue);
        break;
      }
    }
  }
}

}  // namespace

QString Provider::TableFromSql(const QString &sql) {
  static const QRegularExpression re(QStringLiteral(R"(\bfrom\s+("[^"]+"|[A-Za-z_][A-Za-z0-9_$.]*))"),
                                     QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(sql);
  return m.hasMatch() ? m.captured(1) : QString();
}

Connection *Provider::RequireConnection() const {
  if (!connection_) throw DataError(QStringLiteral("%1: provedor sem conexão").arg(Name.isEmpty() ? QStringLiteral("Provider") : Name));
  return connection_;
}

void Provider::Fill(ClientDataSet &ds, const QString &sql, const Params &params) {
  Connection *conn = RequireConnection();
  QString text = sql;
  Params p = params;
  if (BeforeExecute) BeforeExecute(text, p);
  if (text.trimmed().isEmpty()) throw DataError(QStringLiteral("Nenhum comando SQL disponível"));
  LoadAccess load(ds);
  auto st = conn->Prepare(text);
  for (const QString &name : st->ParamNames())
    if (const Param *prm = p.FindParam(name); prm && prm->IsAssigned())
      st->SetParam(name, prm->Value(), prm->DataType());
  // Checked before running too: a statement that is no query must never run from here.
  if (!st->IsQuery()) throw DatabaseError(QStringLiteral("O comando não retorna um conjunto de registros"), text);
  st->Execute();
  if (!st->IsQuery()) throw DatabaseError(QStringLiteral("O comando não retorna um conjunto de registros"), text);
  load.Load(*st);
  st->CloseCursor();
  load.Finish();
  if (AfterOpen) AfterOpen(ds);
}

long long Provider::Execute(const QString &sql, const Params &params) {
  Connection *conn = RequireConnection();
  QString text = sql;
  Params p = params;
  if (BeforeExecute) BeforeExecute(text, p);
  auto st = conn->Prepare(text);
  for (const QString &name : st->ParamNames())
    if (const Param *prm = p.FindParam(name); prm && prm->IsAssigned())
      st->SetParam(name, prm->Value(), prm->DataType());
  st->Execute();
  const long long n = st->IsQuery() ? 0 : st->RowsAffected();
  st->CloseCursor();
  return n;
}

ApplyResult Provider::ApplyUpdates(ClientDataSet &ds, int maxErrors) {
  ApplyResult result;
  ApplyAccess access(ds);
  access.CheckActive();
  ds.CheckBrowseMode();
  const std::vector<ApplyAccess::Change> changes = access.Changes();
  if (changes.empty()) return result;
  Connection *conn = RequireConnection();
  // The provider's table is settled only when some record goes there.
  std::optional<ApplyTable> ownTable;
  if (!OnGetRowTarget) ownTable = TargetTable(*this, ds);
  std::map<QString, ApplyTable> rowTables;  // by table name: references stay valid while it grows
  auto tableOf = [&](const ApplyAccess::Change &ch) -> const ApplyTable & {
    if (OnGetRowTarget) {
      const std::uint32_t row = ch.kind == UpdateKind::Delete ? ch.original : ch.row;
      const std::optional<RowTarget> target =
          OnGetRowTarget([&](const QString &field) { return access.Value(ds.FieldByName(field), row); });
      if (target) {
        auto found = rowTables.find(target->table.toUpper());
        if (found == rowTables.end())
          found = rowTables.emplace(target->table.toUpper(), RowTargetTable(ds, *target)).first;
        return found->second;
      }
    }
    if (!ownTable) ownTable = TargetTable(*this, ds);
    return *ownTable;
  };

  std::vector<Failure> failures;
  std::vector<std::uint32_t> applied;
  {
    UpdateExecutor executor(*conn);
    for (const ApplyAccess::Change &ch : changes) {
      if (maxErrors >= 0 && int(failures.size()) > maxErrors) break;
      const ApplyTable &table = tableOf(ch);
      UpdateStatement s;
      try {
        s = StatementFor(table, ColumnsOf(access, table, ch, Mode), ch.kind, Mode);
        if (!s.sql.isEmpty()) executor.Run(s, ch.kind);  // empty: nothing the table holds changed
        applied.push_back(ch.row);
      } catch (const DatabaseError &e) {
        failures.push_back({&table, ch, e.ServerMessage(), e.Sql().isEmpty() ? s.sql : e.Sql(), e.SqlCode()});
      } catch (const DataError &e) {
        failures.push_back({&table, ch, e.Message(), s.sql, 0});
      }
    }
    result.errorCount = int(failures.size());
    if (maxErrors >= 0 && result.errorCount > maxErrors) {
      executor.Rollback();
      applied.clear();
    } else {
      result.committed = executor.Commit();
    }
  }

  for (std::uint32_t row : applied) access.Accept(row);
  result.applied = int(applied.size());
  Reconcile(access, *conn, failures);
  access.Finish();
  return result;
}

}  // namespace data

#include "platform/data/Provider.h"

#include <QRegularExpression>
#include <map>

#include "platform/data/ColumnStore.h"
#include "platform/data/ValueText.h"

namespace data {

namespace {

bool IsPlainIdentifier(const QString &s) {
  static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_$]*$)"));
  return re.match(s).hasMatch();
}

// Column names come from the database catalogue or from the caller's fields; anything that is
// not a plain name is quoted so that it can only ever name a column.
QString QuoteIdent(const QString &name) {
  if (IsPlainIdentifier(name)) return name;
  return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString CheckedTable(const QString &table) {
  static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_$]*(\.[A-Za-z_][A-Za-z0-9_$]*)?$)"));
  if (!re.match(table).hasMatch()) throw DataError(QStringLiteral("Nome de tabela inválido: '%1'").arg(table));
  return table;
}

struct Target {
  Field *field;
  QString column;  // base column name
};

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
  const bool wasActive = ds.Active();
  try {
    auto st = conn->Prepare(text);
    for (const QString &name : st->ParamNames())
      if (const Param *prm = p.FindParam(name); prm && prm->IsAssigned())
        st->SetParam(name, prm->Value(), prm->DataType());
    st->Execute();
    if (!st->IsQuery()) throw DatabaseError(QStringLiteral("O comando não retorna um conjunto de registros"), text);
    if (!wasActive) ds.state_ = DataSetState::Browse;  // loading needs an open dataset
    ds.LoadFromStatement(*st);
    st->CloseCursor();
  } catch (...) {
    if (!wasActive) {
      ds.state_ = DataSetState::Browse;
      ds.Close();
    }
    throw;
  }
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
  ds.CheckActive();
  ds.CheckBrowseMode();
  const auto changes = ds.PendingChanges();
  if (changes.empty()) return result;
  Connection *conn = RequireConnection();

  QString table = TableName;
  if (table.isEmpty() && OnGetTableName) OnGetTableName(table);
  if (table.isEmpty()) table = TableFromSql(ds.CommandText());
  if (table.isEmpty()) throw DataError(QStringLiteral("Não foi possível determinar a tabela a atualizar"));
  if (table.startsWith(u'"')) table = table.mid(1, table.size() - 2);
  const QString tableSql = table.contains(u'"') ? QuoteIdent(table) : CheckedTable(table);
  const QString tableBase = table.section(u'.', -1);

  // Fields that belong to the table: expressions and columns of joined tables stay out.
  std::vector<Target> targets;
  for (int i = 0; i < ds.FieldCount(); ++i) {
    Field &f = ds.Fields(i);
    if (f.Kind() != FieldKind::Data) continue;
    if (!f.OriginTable.isEmpty() && f.OriginTable.compare(tableBase, Qt::CaseInsensitive) != 0) continue;
    if (f.OriginTable.isEmpty() && !f.OriginColumn.isEmpty()) continue;
    targets.push_back({&f, f.OriginColumn.isEmpty() ? f.FieldName() : f.OriginColumn});
  }

  auto cell = [&](const Field &f, std::uint32_t row) -> QVariant {
    if (f.DataType() == FieldType::BCD && !ds.CellNull(f, row)) return ds.CellString(f, row);  // exact
    return ds.CellValue(f, row);
  };
  auto sameCell = [&](const Field &f, std::uint32_t a, std::uint32_t b) {
    const detail::Column &c = *ds.columns_[size_t(f.column_)];
    const bool na = c.IsNull(a), nb = c.IsNull(b);
    if (na || nb) return na == nb;
    switch (c.storage()) {
      case detail::Storage::F64: return c.Float(a) == c.Float(b);
      case detail::Storage::Text: return c.Text(a) == c.Text(b);
      default: return c.Int(a) == c.Int(b);
    }
  };
  auto whereUsable = [](const Field &f) { return f.DataType() != FieldType::Memo && f.DataType() != FieldType::Blob; };

  struct Failure {
    ClientDataSet::Change change;
    UpdateKind kind;
    QString message;
    QString sql;
    int code;
  };
  std::vector<Failure> failures;
  std::vector<std::uint32_t> applied;

  // WHERE of an update or delete: the original values of the row.
  auto buildWhere = [&](std::uint32_t orig, std::uint32_t row, bool isDelete, QString &sql, Params &p) {
    std::vector<const Target *> use;
    const bool anyKey = std::any_of(targets.begin(), targets.end(), [](const Target &t) { return t.field->ProviderFlags & InKey; });
    for (const Target &t : targets) {
      const unsigned fl = t.field->ProviderFlags;
      bool in = false;
      switch (Mode) {
        case UpdateMode::WhereKeyOnly: in = fl & InKey; break;
        case UpdateMode::WhereChanged:
          in = (fl & InKey) || (!isDelete && !sameCell(*t.field, orig, row) && (fl & InWhere));
          if (isDelete && !anyKey) in = fl & InWhere;
          break;
        case UpdateMode::WhereAll: in = (fl & InWhere) || (fl & InKey); break;
      }
      if (in && whereUsable(*t.field)) use.push_back(&t);
    }
    if (use.empty()) throw DataError(QStringLiteral("Não foi possível localizar o registro: nenhuma chave especificada"));
    QStringList parts;
    int n = 0;
    for (const Target *t : use) {
      const QVariant v = cell(*t->field, orig);
      if (!v.isValid()) {
        parts << QuoteIdent(t->column) + QStringLiteral(" is null");
      } else {
        const QString name = QStringLiteral("OLD_%1").arg(++n);
        parts << QuoteIdent(t->column) + QStringLiteral(" = :") + name;
        Param &prm = p.Add(name);
        prm.SetValue(v);
        prm.SetDataType(t->field->DataType());
      }
    }
    sql += QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
  };

  std::map<QString, std::unique_ptr<Statement>> prepared;
  const bool ownTx = !conn->InTransaction();
  if (ownTx) conn->StartTransaction(TransactionMode::ReadWrite);
  try {
    for (const ClientDataSet::Change &ch : changes) {
      if (maxErrors >= 0 && int(failures.size()) > maxErrors) break;
      const std::uint8_t status = ds.RowStatusOf(ch.row);
      UpdateKind kind = status == ClientDataSet::kInserted ? UpdateKind::Insert
                        : status == ClientDataSet::kDeleted ? UpdateKind::Delete
                                                            : UpdateKind::Modify;
      QString sql;
      Params p;
      try {
        if (kind == UpdateKind::Insert) {
          QStringList cols, vals;
          int n = 0;
          for (const Target &t : targets) {
            if (!(t.field->ProviderFlags & InUpdate) || ds.CellNull(*t.field, ch.row)) continue;
            const QString name = QStringLiteral("NEW_%1").arg(++n);
            cols << QuoteIdent(t.column);
            vals << u':' + name;
            Param &prm = p.Add(name);
            prm.SetValue(cell(*t.field, ch.row));
            prm.SetDataType(t.field->DataType());
          }
          sql = cols.isEmpty() ? QStringLiteral("insert into %1 default values").arg(tableSql)
                               : QStringLiteral("insert into %1 (%2) values (%3)")
                                     .arg(tableSql, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
        } else if (kind == UpdateKind::Modify) {
          const std::uint32_t orig = ch.original ? ch.original : ch.row;
          QStringList sets;
          int n = 0;
          for (const Target &t : targets) {
            if (!(t.field->ProviderFlags & InUpdate) || sameCell(*t.field, orig, ch.row)) continue;
            const QString name = QStringLiteral("NEW_%1").arg(++n);
            sets << QuoteIdent(t.column) + QStringLiteral(" = :") + name;
            Param &prm = p.Add(name);
            prm.SetValue(cell(*t.field, ch.row));
            prm.SetDataType(t.field->DataType());
          }
          if (sets.isEmpty()) {  // nothing the table holds changed
            applied.push_back(ch.row);
            continue;
          }
          sql = QStringLiteral("update %1 set %2").arg(tableSql, sets.join(QStringLiteral(", ")));
          buildWhere(orig, ch.row, false, sql, p);
        } else {
          const std::uint32_t orig = ch.original ? ch.original : ch.row;
          sql = QStringLiteral("delete from %1").arg(tableSql);
          buildWhere(orig, ch.row, true, sql, p);
        }
        // Records changed alike share one statement: prepare it once per apply.
        auto &cached = prepared[sql];
        if (!cached) cached = conn->Prepare(sql);
        Statement *st = cached.get();
        for (const QString &name : st->ParamNames()) {
          const Param &prm = p.ParamByName(name);
          st->SetParam(name, prm.Value(), prm.DataType());
        }
        st->Execute();
        const long long n = st->RowsAffected();
        if (kind != UpdateKind::Insert && n == 0)
          throw DatabaseError(QStringLiteral("Registro não encontrado ou alterado por outro usuário"), sql);
        if (kind != UpdateKind::Insert && n > 1)
          throw DatabaseError(QStringLiteral("Mais de um registro encontrado para a alteração"), sql);
        applied.push_back(ch.row);
      } catch (const DatabaseError &e) {
        failures.push_back({ch, kind, e.ServerMessage(), e.Sql().isEmpty() ? sql : e.Sql(), e.SqlCode()});
      } catch (const DataError &e) {
        failures.push_back({ch, kind, e.Message(), sql, 0});
      }
    }
    result.errorCount = int(failures.size());
    if (maxErrors >= 0 && result.errorCount > maxErrors) {
      if (ownTx) conn->Rollback();
      applied.clear();
    } else if (ownTx) {
      try {
        conn->Commit();
      } catch (...) {
        try {
          conn->Rollback();
        } catch (...) {
        }
        throw;
      }
      result.committed = true;
    }
  } catch (...) {
    if (ownTx && conn->InTransaction()) {
      try {
        conn->Rollback();
      } catch (...) {
      }
    }
    throw;
  }

  for (std::uint32_t row : applied) ds.AcceptChange(row);
  result.applied = int(applied.size());

  // The refused records, one by one, to the dataset's handler.
  bool aborted = false;
  for (const Failure &fl : failures) {
    if (aborted) break;
    ReconcileError err;
    err.message_ = fl.message;
    err.sql_ = fl.sql;
    err.errorCode_ = fl.code;
    err.kind_ = fl.kind;
    err.row_ = fl.change.row;
    const std::uint32_t orig = fl.change.original ? fl.change.original : fl.change.row;
    for (int i = 0; i < ds.FieldCount(); ++i) {
      Field &f = ds.Fields(i);
      if (f.Kind() != FieldKind::Data) continue;
      ReconcileFieldValue v;
      v.fieldName = f.FieldName();
      v.newValue = fl.kind == UpdateKind::Delete ? QVariant() : ds.CellValue(f, fl.change.row);
      v.oldValue = fl.kind == UpdateKind::Insert ? QVariant() : ds.CellValue(f, orig);
      v.changed = fl.kind == UpdateKind::Insert ? v.newValue.isValid()
                  : fl.kind == UpdateKind::Modify ? !sameCell(f, orig, fl.change.row) : false;
      err.values_.push_back(v);
    }
    // What the database holds now, found by the key (or all original values).
    bool rowFound = false;
    if (fl.kind != UpdateKind::Insert && conn->IsOpen()) {
      try {
        QStringList cols;
        for (const Target &t : targets) cols << QuoteIdent(t.column);
        QString sql = QStringLiteral("select %1 from %2").arg(cols.join(QStringLiteral(", ")), tableSql);
        Params p;
        const UpdateMode saved = Mode;
        const bool anyKey = std::any_of(targets.begin(), targets.end(), [](const Target &t) { return t.field->ProviderFlags & InKey; });
        Mode = anyKey ? UpdateMode::WhereKeyOnly : UpdateMode::WhereAll;
        try {
          buildWhere(orig, fl.change.row, true, sql, p);
        } catch (...) {
          Mode = saved;
          throw;
        }
        Mode = saved;
        auto st = conn->Prepare(sql);
        for (const QString &name : st->ParamNames()) st->SetParam(name, p.ParamByName(name).Value(), p.ParamByName(name).DataType());
        st->Execute();
        if (st->Fetch()) {
          rowFound = true;
          for (size_t i = 0; i < targets.size(); ++i)
            if (ReconcileFieldValue *v = err.Find(targets[i].field->FieldName())) v->curValue = st->GetValue(int(i));
        }
        st->CloseCursor();
      } catch (const DataError &) {
        // the current values stay unknown
      }
    }
    ReconcileAction action = ReconcileAction::Skip;
    if (ds.OnReconcileError) ds.OnReconcileError(ds, err, fl.kind, action);
    switch (action) {
      case ReconcileAction::Skip: break;
      case ReconcileAction::Abort: aborted = true; break;
      case ReconcileAction::Merge: ds.AcceptChange(fl.change.row); break;
      case ReconcileAction::Cancel: ds.RevertRow(fl.change.row); break;
      case ReconcileAction::Correct: {
        if (fl.kind == UpdateKind::Delete) break;
        const DataSetState saved = ds.state_;
        ds.state_ = DataSetState::CalcFields;
        ds.readRow_ = fl.change.row;
        try {
          for (const ReconcileFieldValue &v : err.values_) ds.SetCell(ds.FieldByName(v.fieldName), v.newValue);
        } catch (...) {
          ds.state_ = saved;
          ds.readRow_ = ClientDataSet::kNoRow;
          throw;
        }
        ds.state_ = saved;
        ds.readRow_ = ClientDataSet::kNoRow;
        break;
      }
      case ReconcileAction::Refresh: {
        ds.RevertRow(fl.change.row);
        if (fl.kind == UpdateKind::Insert) break;
        if (!rowFound) {  // gone from the database: gone from the dataset
          ds.DropRow(fl.change.row);
          break;
        }
        const DataSetState saved = ds.state_;
        ds.state_ = DataSetState::CalcFields;
        ds.readRow_ = fl.change.row;
        for (const ReconcileFieldValue &v : err.values_)
          if (ds.FindField(v.fieldName)) ds.SetCell(ds.FieldByName(v.fieldName), v.curValue);
        ds.state_ = saved;
        ds.readRow_ = ClientDataSet::kNoRow;
        break;
      }
    }
  }

  const int at = ds.cursor_;
  ds.RebuildView();
  ds.lastCalcRow_ = ClientDataSet::kNoRow;
  ds.NotifyReset();
  ds.SetCursor(at);
  return result;
}

}  // namespace data

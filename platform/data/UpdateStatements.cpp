#include "platform/data/UpdateStatements.h"

#include <QRegularExpression>
#include <algorithm>

namespace data {

namespace {

// Column names come from the database catalogue or from the caller's fields; anything that is
// not a plain name is quoted so that it can only ever name a column.
// A plain name: a letter or "_", then letters, digits, "_" or "$" (ASCII only). Tested by hand:
// every changed column of every applied record passes here.
bool PlainIdent(const QString &name) {
  if (name.isEmpty()) return false;
  const auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
  if (!letter(name.front().unicode())) return false;
  for (QChar ch : name) {
    const char16_t c = ch.unicode();
    if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'$') return false;
  }
  return true;
}

QString QuoteIdent(const QString &name) {
  if (PlainIdent(name)) return name;
  return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

bool AnyKey(const std::vector<UpdateColumn> &cols) {
  return std::any_of(cols.begin(), cols.end(), [](const UpdateColumn &c) { return c.flags & InKey; });
}

// " where ..." on the original values, as OLD_n parameters (a null original is "is null").
void AppendWhere(UpdateStatement &s, const std::vector<UpdateColumn> &cols, UpdateMode mode, bool isDelete) {
  const bool anyKey = AnyKey(cols);
  QStringList parts;
  int n = 0;
  for (const UpdateColumn &c : cols) {
    if (!UpdateFindsRow(c, mode, isDelete, anyKey)) continue;
    if (!c.oldValue.isValid()) {
      parts << QuoteIdent(c.column) + QStringLiteral(" is null");
      continue;
    }
    const QString name = QStringLiteral("OLD_%1").arg(++n);
    parts << QuoteIdent(c.column) + QStringLiteral(" = :") + name;
    Param &p = s.params.AddNew(name);
    p.SetValue(c.oldValue);
    p.SetDataType(c.type);
  }
  if (parts.isEmpty()) throw DataError(QStringLiteral("Não foi possível localizar o registro: nenhuma chave especificada"));
  s.sql += QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
}

QString AddNew(UpdateStatement &s, const UpdateColumn &c, int &n) {
  const QString name = QStringLiteral("NEW_%1").arg(++n);
  Param &p = s.params.AddNew(name);
  p.SetValue(c.newValue);
  p.SetDataType(c.type);
  return name;
}

}  // namespace

// A delete has no changed columns; without a key it is found by every where column even in the
// changed-only mode.
bool UpdateFindsRow(const UpdateColumn &c, UpdateMode mode, bool isDelete, bool anyKey) {
  if (c.type == FieldType::Memo || c.type == FieldType::Blob) return false;
  switch (mode) {
    case UpdateMode::WhereKeyOnly: return c.flags & InKey;
    case UpdateMode::WhereChanged:
      if (isDelete && !anyKey) return c.flags & InWhere;
      return (c.flags & InKey) || (!isDelete && c.changed && (c.flags & InWhere));
    case UpdateMode::WhereAll: return c.flags & (InWhere | InKey);
  }
  return false;
}

UpdateMode RefetchMode(bool anyKey) { return anyKey ? UpdateMode::WhereKeyOnly : UpdateMode::WhereAll; }

QString UpdateTableSql(const QString &table) {
  if (table.contains(u'"')) return QuoteIdent(table);
  static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_$]*(\.[A-Za-z_][A-Za-z0-9_$]*)?$)"));
  if (!re.match(table).hasMatch()) throw DataError(QStringLiteral("Nome de tabela inválido: '%1'").arg(table));
  return table;
}

UpdateStatement InsertStatement(const QString &tableSql, const std::vector<UpdateColumn> &cols) {
  UpdateStatement s;
  QStringList names, values;
  int n = 0;
  for (const UpdateColumn &c : cols) {
    if (!(c.flags & InUpdate) || !c.newValue.isValid()) continue;
    names << QuoteIdent(c.column);
    values << u':' + AddNew(s, c, n);
  }
  s.sql = names.isEmpty() ? QStringLiteral("insert into %1 default values").arg(tableSql)
                          : QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(tableSql, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
  return s;
}

UpdateStatement ModifyStatement(const QString &tableSql, const std::vector<UpdateColumn> &cols, UpdateMode mode) {
  UpdateStatement s;
  QStringList sets;
  int n = 0;
  for (const UpdateColumn &c : cols) {
    if (!(c.flags & InUpdate) || !c.changed) continue;
    sets << QuoteIdent(c.column) + QStringLiteral(" = :") + AddNew(s, c, n);
  }
  if (sets.isEmpty()) return {};  // nothing the table holds changed
  s.sql = QStringLiteral("update %1 set %2").arg(tableSql, sets.join(QStringLiteral(", ")));
  AppendWhere(s, cols, mode, false);
  return s;
}

UpdateStatement DeleteStatement(const QString &tableSql, const std::vector<UpdateColumn> &cols, UpdateMode mode) {
  UpdateStatement s;
  s.sql = QStringLiteral("delete from %1").arg(tableSql);
  AppendWhere(s, cols, mode, true);
  return s;
}

UpdateStatement RefetchStatement(const QString &tableSql, const std::vector<UpdateColumn> &cols) {
  UpdateStatement s;
  QStringList names;
  for (const UpdateColumn &c : cols) names << QuoteIdent(c.column);
  s.sql = QStringLiteral("select %1 from %2").arg(names.join(QStringLiteral(", ")), tableSql);
  AppendWhere(s, cols, RefetchMode(AnyKey(cols)), true);
  return s;
}

}  // namespace data

#pragma once
// The statements that write one changed record back to its table, built from plain values: no
// dataset and no connection, so each kind and update mode can be checked as text. Values travel
// as named parameters (NEW_n for what is written, OLD_n for what finds the row); only names of
// the table and its columns are part of the text, quoted where they are not plain.

#include <QString>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Params.h"

namespace data {

// One column of the target table as the statements of one record see it. A statement reads
// newValue only of the columns it writes and oldValue only of those that find the row
// (UpdateFindsRow), so a caller may leave the others unset.
struct UpdateColumn {
  QString column;                       // base column name
  unsigned flags = InUpdate | InWhere;  // the field's ProviderFlags
  FieldType type = FieldType::String;
  QVariant newValue;     // as the record holds it now (invalid: null); BCD as its exact text
  QVariant oldValue;     // before the change (invalid: null)
  bool changed = false;  // newValue differs from oldValue
};

// Whether the column is part of the where clause of a modify or delete in this mode (anyKey: some
// column of the record is marked key). Memos and blobs never are: they cannot be compared.
bool UpdateFindsRow(const UpdateColumn &c, UpdateMode mode, bool isDelete, bool anyKey);
// The mode a refetch finds the row by: the key when there is one, otherwise every where column.
UpdateMode RefetchMode(bool anyKey);

struct UpdateStatement {
  QString sql;  // empty: nothing to write
  Params params;
};

// The table name as it goes into a statement: a quoted name stays quoted, anything else must be
// a plain (optionally schema-qualified) name. Raises DataError otherwise.
QString UpdateTableSql(const QString &table);

// insert into T (cols) values (:NEW_n ...), or "default values" when every column is null.
UpdateStatement InsertStatement(const QString &tableSql, const std::vector<UpdateColumn> &cols);
// update T set changed = :NEW_n ... where ...; empty sql when no written column changed.
UpdateStatement ModifyStatement(const QString &tableSql, const std::vector<UpdateColumn> &cols, UpdateMode mode);
// delete from T where ...
UpdateStatement DeleteStatement(const QString &tableSql, const std::vector<UpdateColumn> &cols, UpdateMode mode);
// select every column from T, finding the row as it was before the change: by its key when a
// column is marked key, otherwise by every where column (what the database holds now).
UpdateStatement RefetchStatement(const QString &tableSql, const std::vector<UpdateColumn> &cols);

}  // namespace data

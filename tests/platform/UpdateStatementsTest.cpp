// The statements that write one record back, checked as text: every update kind in every mode,
// which columns find the row, nulls, unquotable names, and the refusals.

#include <gtest/gtest.h>

#include "platform/data/UpdateStatements.h"

using namespace data;

namespace {

// A record of CLIENTE (EMPRESA and CODIGO the key) whose NOME changed and whose OBS (a memo) did
// not; UF was null before.
std::vector<UpdateColumn> Cliente(bool withKey = true) {
  // Without InKey the two columns stay writable and usable in a where clause, so the same record
  // also serves the tests where no key is known.
  const unsigned key = withKey ? InUpdate | InWhere | InKey : InUpdate | InWhere;
  return {
      {QStringLiteral("EMPRESA"), key, FieldType::Integer, 1, 1, false},
      {QStringLiteral("CODIGO"), key, FieldType::Integer, 7, 7, false},
      {QStringLiteral("NOME"), InUpdate | InWhere, FieldType::String, QStringLiteral("Novo"), QStringLiteral("Velho"), true},
      {QStringLiteral("UF"), InUpdate | InWhere, FieldType::FixedChar, QVariant(), QVariant(), false},
      {QStringLiteral("OBS"), InUpdate | InWhere, FieldType::Memo, QStringLiteral("texto"), QStringLiteral("texto"), false},
  };
}

// Joins name and value in the order the parameters were added, so a single comparison catches a
// wrong name, value, order or count. A null value prints as nothing after the "=".
QString Values(const Params &ps) {
  QStringList out;
  for (const Param &p : ps) out << p.Name() + u'=' + p.Value().toString();
  return out.join(u',');
}

// NEW_ and OLD_ are numbered separately, counting only the columns that bind a value. With
// WhereAll, EMPRESA, CODIGO and NOME take OLD_1 to OLD_3; UF becomes "is null" with no parameter,
// and the memo OBS is left out of the where clause.
TEST(UpdateStatements, EachKindInEachMode) {
  const struct {
    UpdateKind kind;
    UpdateMode mode;
    bool withKey;
    const char *sql;
    const char *params;
  } cases[] = {
      {UpdateKind::Modify, UpdateMode::WhereAll, true,
       "update CLIENTE set NOME = :NEW_1 where EMPRESA = :OLD_1 and CODIGO = :OLD_2 and NOME = :OLD_3 and UF is null",
       "NEW_1=Novo,OLD_1=1,OLD_2=7,OLD_3=Velho"},
      {UpdateKind::Modify, UpdateMode::WhereChanged, true,
       "update CLIENTE set NOME = :NEW_1 where EMPRESA = :OLD_1 and CODIGO = :OLD_2 and NOME = :OLD_3",
       "NEW_1=Novo,OLD_1=1,OLD_2=7,OLD_3=Velho"},
      {UpdateKind::Modify, UpdateMode::WhereKeyOnly, true,
       "update CLIENTE set NOME = :NEW_1 where EMPRESA = :OLD_1 and CODIGO = :OLD_2", "NEW_1=Novo,OLD_1=1,OLD_2=7"},
      {UpdateKind::Delete, UpdateMode::WhereAll, true,
       "delete from CLIENTE where EMPRESA = :OLD_1 and CODIGO = :OLD_2 and NOME = :OLD_3 and UF is null",
       "OLD_1=1,OLD_2=7,OLD_3=Velho"},
      {UpdateKind::Delete, UpdateMode::WhereChanged, true, "delete from CLIENTE where EMPRESA = :OLD_1 and CODIGO = :OLD_2",
       "OLD_1=1,OLD_2=7"},
      // Without a key a delete in the changed-only mode is found by every where column.
      {UpdateKind::Delete, UpdateMode::WhereChanged, false,
       "delete from CLIENTE where EMPRESA = :OLD_1 and CODIGO = :OLD_2 and NOME = :OLD_3 and UF is null",
       "OLD_1=1,OLD_2=7,OLD_3=Velho"},
      {UpdateKind::Delete, UpdateMode::WhereKeyOnly, true, "delete from CLIENTE where EMPRESA = :OLD_1 and CODIGO = :OLD_2",
       "OLD_1=1,OLD_2=7"},
  };
  for (const auto &c : cases) {
    // All cases fail on the same two lines, so the trace shows which one by its expected SQL.
    SCOPED_TRACE(c.sql);
    const auto cols = Cliente(c.withKey);
    // Any kind other than Modify is built as a delete, so an insert case cannot simply be added to
    // this table.
    const UpdateStatement s = c.kind == UpdateKind::Modify ? ModifyStatement(QStringLiteral("CLIENTE"), cols, c.mode)
                                                           : DeleteStatement(QStringLiteral("CLIENTE"), cols, c.mode);
    EXPECT_EQ(s.sql, QString::fromUtf8(c.sql));
    EXPECT_EQ(Values(s.params), QString::fromUtf8(c.params));
  }
}

// An insert numbers only what it writes: CODIGO drops out by its flag and UF by its null, so NOME
// gets NEW_2 and OBS NEW_3. The changed mark plays no part, as EMPRESA and OBS are written though
// unchanged.
TEST(UpdateStatements, InsertSkipsNullsAndColumnsOutsideTheUpdate) {
  auto cols = Cliente();
  cols[1].flags = InWhere;  // CODIGO: filled by the database
  const UpdateStatement s = InsertStatement(QStringLiteral("CLIENTE"), cols);
  EXPECT_EQ(s.sql, QStringLiteral("insert into CLIENTE (EMPRESA, NOME, OBS) values (:NEW_1, :NEW_2, :NEW_3)"));
  EXPECT_EQ(Values(s.params), QStringLiteral("NEW_1=1,NEW_2=Novo,NEW_3=texto"));
  // The value is an ordinary string, so the memo type has to come from the column, not from the
  // value.
  EXPECT_EQ(s.params.ParamByName(QStringLiteral("NEW_3")).DataType(), FieldType::Memo);

  // With every value null there is no column left to list, and the statement takes the "default
  // values" form instead of empty parentheses.
  for (UpdateColumn &c : cols) c.newValue = QVariant();
  EXPECT_EQ(InsertStatement(QStringLiteral("CLIENTE"), cols).sql, QStringLiteral("insert into CLIENTE default values"));
}

// Having nothing to set is no error: the result is empty SQL, unlike the exception for a row that
// cannot be found.
TEST(UpdateStatements, ModifyWithNothingWrittenIsEmpty) {
  auto cols = Cliente();
  cols[2].flags = InWhere;  // the one changed column is not written
  EXPECT_TRUE(ModifyStatement(QStringLiteral("CLIENTE"), cols, UpdateMode::WhereAll).sql.isEmpty());
}

TEST(UpdateStatements, RefetchFindsTheRowByItsKeyOrByEveryOriginalValue) {
  // The key alone finds the row, yet all five columns are read back, the memo included.
  EXPECT_EQ(RefetchStatement(QStringLiteral("CLIENTE"), Cliente()).sql,
            QStringLiteral("select EMPRESA, CODIGO, NOME, UF, OBS from CLIENTE where EMPRESA = :OLD_1 and CODIGO = :OLD_2"));
  // Without a key the original values take over: the null UF is tested with "is null", and OBS is
  // still selected but not compared.
  EXPECT_EQ(RefetchStatement(QStringLiteral("CLIENTE"), Cliente(false)).sql,
            QStringLiteral("select EMPRESA, CODIGO, NOME, UF, OBS from CLIENTE "
                           "where EMPRESA = :OLD_1 and CODIGO = :OLD_2 and NOME = :OLD_3 and UF is null"));
}

TEST(UpdateStatements, NamesThatAreNotPlainCanOnlyNameAColumnOrATable) {
  // The second name carries quotes and a condition. Doubling its inner quotes keeps it all one
  // identifier, so it cannot add to the statement.
  std::vector<UpdateColumn> cols{
      {QStringLiteral("ID"), InUpdate | InWhere | InKey, FieldType::Integer, 1, 1, false},
      {QStringLiteral("NOME\" = 1 or \"X"), InUpdate | InWhere, FieldType::String, QStringLiteral("a"), QStringLiteral("b"), true},
  };
  // The column names go in raw and ModifyStatement quotes them; the table name passes through
  // UpdateTableSql first, which keeps the dot of a qualified name unquoted.
  EXPECT_EQ(ModifyStatement(UpdateTableSql(QStringLiteral("VENDAS.PEDIDO")), cols, UpdateMode::WhereKeyOnly).sql,
            QStringLiteral("update VENDAS.PEDIDO set \"NOME\"\" = 1 or \"\"X\" = :NEW_1 where ID = :OLD_1"));
  EXPECT_EQ(UpdateTableSql(QStringLiteral("A\"B")), QStringLiteral("\"A\"\"B\""));
  // This table text is refused outright, not quoted.
  EXPECT_THROW(UpdateTableSql(QStringLiteral("CLIENTE; drop table X")), DataError);

  // Only ASCII letters, digits, "_" and "$" after a letter or "_" stay unquoted.
  const std::pair<const char *, const char *> nomes[] = {
      {"_A$1", "_A$1"}, {"a_b", "a_b"}, {"1A", "\"1A\""}, {"$A", "\"$A\""}, {"A B", "\"A B\""},
      {"AÇÃO", "\"AÇÃO\""}, {"A-B", "\"A-B\""},
  };
  for (const auto &[nome, escrito] : nomes) {
    // The name under test is the only changed column, so it lands in the set clause, while ID
    // finds the row.
    const std::vector<UpdateColumn> um{{QStringLiteral("ID"), InUpdate | InWhere | InKey, FieldType::Integer, 1, 1, false},
                                       {QString::fromUtf8(nome), InUpdate, FieldType::Integer, 1, 2, true}};
    EXPECT_EQ(ModifyStatement(QStringLiteral("T"), um, UpdateMode::WhereKeyOnly).sql,
              QStringLiteral("update T set %1 = :NEW_1 where ID = :OLD_1").arg(QString::fromUtf8(escrito)))
        << nome;
  }
}

TEST(UpdateStatements, ARowThatCannotBeFoundIsRefused) {
  // Key-only mode with no key column would leave no where clause, and the statement would reach
  // every row of the table.
  auto cols = Cliente(false);
  EXPECT_THROW(ModifyStatement(QStringLiteral("CLIENTE"), cols, UpdateMode::WhereKeyOnly), DataError);
  EXPECT_THROW(DeleteStatement(QStringLiteral("CLIENTE"), cols, UpdateMode::WhereKeyOnly), DataError);
  // Only a memo left to find the row by: not comparable, so no where clause at all.
  std::vector<UpdateColumn> memo{{QStringLiteral("OBS"), InUpdate | InWhere, FieldType::Memo, QStringLiteral("a"), QStringLiteral("b"), true}};
  // The mode is the widest and the original value is not null, so only the column's type causes
  // this refusal.
  EXPECT_THROW(ModifyStatement(QStringLiteral("NOTA"), memo, UpdateMode::WhereAll), DataError);
}

}  // namespace

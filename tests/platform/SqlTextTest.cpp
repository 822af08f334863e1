// A statement's text read as a server reads it: what is a single query, and what hides in literals
// and comments.

#include <gtest/gtest.h>

#include "platform/data/QtSqlConnection.h"
#include "platform/data/SqlText.h"

using namespace data;

TEST(SqlText, SingleQueryAcceptsOneQueryAndDropsOnlyItsFinalSemicolon) {
  struct Case {
    const char *sql;
    const char *expected;  // nullptr: refused
  };
  const Case cases[] = {
      {"select 1 from DUAL", "select 1 from DUAL"},
      {"  -- totals\r\n/* by dealer */ SELECT A FROM T", "  -- totals\r\n/* by dealer */ SELECT A FROM T"},
      {"with X as (select 1 A from DUAL) select A from X", "with X as (select 1 A from DUAL) select A from X"},
      {"select 1 from DUAL;", "select 1 from DUAL"},
      {"select 1 from DUAL ;  -- the end\r\n /* really */ \r\n", "select 1 from DUAL   -- the end\r\n /* really */ \r\n"},
      {"select ';' A, \"x;y\" from T -- a; b\r\nwhere B = 'it''s; fine'",
       "select ';' A, \"x;y\" from T -- a; b\r\nwhere B = 'it''s; fine'"},
      {"select 1; drop table X; commit", nullptr},
      {"select 1 from DUAL;;", nullptr},
      {"select 1 from DUAL; -- x\r\nselect 2 from DUAL", nullptr},
      {"select 1 from DUAL -- x\r; delete from T", nullptr},  // a carriage return alone ends the comment
      {"select 1 from DUAL; 'x'", nullptr},
      {"update T set A = 1", nullptr},
      {"execute procedure P", nullptr},
      {"selected from T", nullptr},
      {"(select 1 from DUAL)", nullptr},
      {"'select' from T", nullptr},
      {"", nullptr},
      {"  -- only a comment\r\n", nullptr},
      {"select 'open literal from T", nullptr},
      {"select 1 from DUAL /* open comment", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sql);
    const std::optional<QString> r = SingleQuery(QString::fromUtf8(c.sql));
    if (!c.expected) {
      EXPECT_FALSE(r.has_value()) << r->toStdString();
    } else {
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(*r, QString::fromUtf8(c.expected));
    }
  }
  // A NUL ends the statement for some client libraries: nothing after it would be seen.
  EXPECT_FALSE(SingleQuery(QStringLiteral("select * from T where 1 = 1 ") + QChar(0) + QStringLiteral(" and 1 = 0")));
}

TEST(SqlText, SplitSqlCoversTheTextAndMarksOpenPieces) {
  const QString sql = QStringLiteral("a 'b''c' \"d\" -- e\nf /* g */ 'h");
  const std::vector<SqlPiece> pieces = SplitSql(sql);
  QString joined;
  QStringList kinds;
  for (const SqlPiece &p : pieces) {
    joined += sql.mid(p.start, p.end - p.start);
    kinds << QString::number(int(p.kind)) + (p.closed ? QString() : QStringLiteral("!"));
  }
  EXPECT_EQ(joined, sql);
  // code, literal, code, name, code, comment, code, comment, code, open literal
  EXPECT_EQ(kinds.join(u','), "0,1,0,2,0,3,0,3,0,1!");
}

TEST(SqlText, OracleReadOnlyTransactionsAreDeclaredFirstThing) {
  ConnectionParams oracle, sqlServer;
  oracle.kind = QStringLiteral("ORACLE");
  sqlServer.kind = QStringLiteral("SQLSERVER");
  EXPECT_EQ(QtSqlConnection::TransactionStartStatements(oracle, TransactionMode::ReadOnly),
            QStringList{QStringLiteral("SET TRANSACTION READ ONLY")});
  EXPECT_TRUE(QtSqlConnection::TransactionStartStatements(oracle, TransactionMode::ReadWrite).isEmpty());
  EXPECT_TRUE(QtSqlConnection::TransactionStartStatements(sqlServer, TransactionMode::ReadOnly).isEmpty());
}

TEST(SqlText, ReplaceNamesOnlyWhereTheyStandAsNames) {
  const std::vector<std::pair<QString, QString>> nomes = {{QStringLiteral("GER_USUARIO"), QStringLiteral("GER_USUARIO_V")},
                                                          {QStringLiteral("GER_REVENDA"), QStringLiteral("GER_REVENDA_V")}};
  const struct {
    const char *sql, *esperado;
  } casos[] = {
      {"select LOGIN from GER_USUARIO", "select LOGIN from GER_USUARIO_V"},
      {"select u.LOGIN from ger_usuario u join Ger_Revenda r on 1=1", "select u.LOGIN from GER_USUARIO_V u join GER_REVENDA_V r on 1=1"},
      {"select GER_USUARIO.LOGIN from GER_USUARIO", "select GER_USUARIO_V.LOGIN from GER_USUARIO_V"},
      {"select * from \"GER_USUARIO\"", "select * from \"GER_USUARIO_V\""},
      {"select * from \"ger_usuario\"", "select * from \"ger_usuario\""},  // another name, quoted
      {"select * from GER_USUARIO_MENU, XGER_USUARIO, GER_USUARIO$", "select * from GER_USUARIO_MENU, XGER_USUARIO, GER_USUARIO$"},
      {"select 'GER_USUARIO' from DUAL -- GER_USUARIO\n/* GER_REVENDA */",
       "select 'GER_USUARIO' from DUAL -- GER_USUARIO\n/* GER_REVENDA */"},
      {"select 1 from(GER_REVENDA)where 1=1", "select 1 from(GER_REVENDA_V)where 1=1"},
      {"select 1E5 from GER_REVENDA", "select 1E5 from GER_REVENDA_V"},
  };
  for (const auto &c : casos)
    EXPECT_EQ(data::ReplaceNames(QString::fromUtf8(c.sql), nomes), QString::fromUtf8(c.esperado)) << c.sql;
}

// What the engine would build a node or a level for is counted in the code only: a literal, a
// quoted name or a comment that looks like an operator or a bracket counts nothing.
TEST(SqlText, MeasureSqlCountsTermsAndNestingInTheCodeOnly) {
  struct Case {
    const char *sql;
    int terms, depth, subqueries;
  } cases[] = {
      {"select 1 from T", 0, 0, 0},
      {"select a from T where a = 1 AND b = 2 or not c = 3", 3, 0, 0},
      {"select a+b-c*d/e || f from T", 5, 0, 0},
      {"select count(*) from T", 1, 1, 0},
      {"select 'a and b || (c' from T where x = '--' -- and ( or\n and y = 1", 1, 0, 0},
      {"select \"AND\", \"(\" from T /* or ((( */ where ANDROID = 1 and ORDEM = 2", 1, 0, 0},
      {"select ((1)), (2) from T", 0, 2, 0},
      {"select case when a = 1 then case b when 2 then 3 end end from T", 0, 2, 0},
      {"select (case when (a) = 1 then 2 end) from T", 0, 3, 0},
      {"select (select (select 1 from A) from B) from C", 0, 2, 2},
      {"select 1 from A where exists (select 1 from B where x in (select y from C)) "
       "and exists (select 1 from D)", 1, 2, 2},
      {"with Q as (select 1 as X from A) select X from Q", 0, 1, 1},
      {"select (((1) from T", 0, 3, 0},  // unbalanced: measured as far as it goes
      {"select 1)) from T", 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sql);
    const QString sql = QString::fromUtf8(c.sql);
    const SqlShape s = MeasureSql(sql);
    EXPECT_EQ(s.length, sql.size());
    EXPECT_EQ(s.terms, c.terms);
    EXPECT_EQ(s.depth, c.depth);
    EXPECT_EQ(s.subqueries, c.subqueries);
  }
}

// A statement's text read as a server reads it: what is a single query, and what hides in literals
// and comments.

#include <gtest/gtest.h>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Params.h"
#include "platform/data/Provider.h"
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
      {"select 'a' collate UNICODE Collate UNICODE_CI from T order by 1 collate UNICODE", 3, 0, 0},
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

// Each engine's own reading: where a literal, a name or a comment starts and ends, and where a
// number ends and a word begins. Tokens are written "kind:text" (b blank, w word, n number,
// s symbol, l literal, q quoted name, c comment; "!" marks one the engine would not read).
TEST(SqlText, LexSqlReadsEachDialectAsItsEngine) {
  using D = SqlDialect;
  struct Case {
    D dialect;
    const char *sql;
    const char *tokens;
  } cases[] = {
      {D::Firebird, "1=1and 1=1or 1e5and .5and 1.e2or 0x1For", "n:1 s:= n:1 w:and b n:1 s:= n:1 w:or b n:1e5 w:and b n:.5 w:and b n:1.e2 w:or b n:0x1F w:or"},
      {D::Firebird, "1eand 1e+or", "n:1 w:eand b n:1 w:e s:+ w:or"},
      {D::Firebird, "x'41'and n'a''b'", "l:x'41' w:and b l:n'a''b'"},
      {D::Firebird, "q'{'}'<>'x'", "l:q'{'}' s:< s:> l:'x'"},
      {D::Firebird, "Q'(a)b)')'", "l:Q'(a)b)' s:) l!:'"},  // the first ")'" closes; the last quote is open
      {D::Firebird, "q'[a']'q'<'>'", "l:q'[a']' l:q'<'>'"},
      {D::Firebird, "q'!it's!' q' a ' q'aba'", "l:q'!it's!' b l:q' a ' b l:q'aba'"},
      {D::Firebird, "q'{never", "l!:q'{never"},
      {D::Firebird, "q'", "l!:q'"},
      {D::Firebird, "abq'x' [a'b]", "w:abq l:'x' b s:[ w:a l!:'b]"},
      {D::Firebird, "\"a\"\"b\"\"\" \"open", "q:\"a\"\"b\"\"\" b q!:\"open"},
      {D::Firebird, "a--x\rb--y\r\nc", "w:a c:--x b w:b c:--y\r b w:c"},
      {D::Firebird, "/* /* */*/", "c:/* /* */ s:* s:/"},
      {D::Firebird, "/* open", "c!:/* open"},
      {D::Firebird, "a||b|c", "w:a s:|| w:b s:| w:c"},
      // Braces are letters to Firebird: "{q'x'" is a name and a plain literal.
      {D::Firebird, "X{ {q'x' }and{", "w:X{ b w:{q l:'x' b w:}and{"},
      // Past 16 hexadecimal digits "0x..." is the number 0 and a name from the "x" on.
      {D::Firebird, "0xAAAAAAAAAAAAAAAAAcase 0xFFFFFFFFFFFFFFFFor", "n:0 w:xAAAAAAAAAAAAAAAAAcase b n:0xFFFFFFFFFFFFFFFF w:or"},
      {D::SqlServer, "X{ 0xAAAAAAAAAAAAAAAAAcase", "w:X s:{ b n:0xAAAAAAAAAAAAAAAAAca w:se"},
      {D::SqlServer, "[a'b];[x]]y]N'z'", "q:[a'b] s:; q:[x]]y] l:N'z'"},
      {D::SqlServer, "[open", "q!:[open"},
      {D::SqlServer, "/* a /* b */ c */d", "c:/* a /* b */ c */ w:d"},
      {D::SqlServer, "/* a /* b */ c", "c!:/* a /* b */ c"},
      {D::SqlServer, "@p1 #t q'x'", "w:@p1 b w:#t b w:q l:'x'"},
      {D::Oracle, "q'[a']'nq'<b'>'NQ'!c!'", "l:q'[a']' l:nq'<b'>' l:NQ'!c!'"},
      {D::Oracle, "q' a '", "l!:q' a '"},  // a blank is no delimiter here
      {D::Oracle, "[a'b]", "s:[ w:a l!:'b]"},
      {D::Standard, "q'{'}' [a'b]", "w:q l:'{' s:} l:' [a' w:b s:]"},
  };
  const char *kinds = "bwnslqc";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sql);
    const QString sql = QString::fromUtf8(c.sql);
    QStringList got;
    qsizetype at = 0;
    for (const SqlToken &t : LexSql(sql, c.dialect)) {
      EXPECT_EQ(t.start, at);
      at = t.end;
      const QString text = sql.mid(t.start, t.end - t.start);
      got << QString(QChar(kinds[int(t.kind)])) + (t.closed ? QString() : QStringLiteral("!")) +
                 (t.kind == SqlTokenKind::Blank ? QString() : u':' + text);
    }
    EXPECT_EQ(at, sql.size());
    EXPECT_EQ(got.join(u' '), QString::fromUtf8(c.tokens));
  }
}

TEST(SqlText, LiteralValueTakesOffQuotesAndDelimiters) {
  const struct {
    SqlDialect dialect;
    const char *sql;
    const char *value;  // nullptr: none
  } cases[] = {
      {SqlDialect::Firebird, "'it''s'", "it's"},
      {SqlDialect::Firebird, "q'{it's}'", "it's"},
      {SqlDialect::Firebird, "Q'!a''b!'", "a''b"},
      {SqlDialect::Firebird, "n'a'", "a"},
      {SqlDialect::Firebird, "x'41'", nullptr},
      {SqlDialect::Oracle, "nq'[x]'", "x"},
      {SqlDialect::Firebird, "'open", nullptr},
  };
  for (const auto &c : cases) {
    const QString sql = QString::fromUtf8(c.sql);
    const std::vector<SqlToken> t = LexSql(sql, c.dialect);
    ASSERT_EQ(t.size(), 1u) << c.sql;
    const std::optional<QString> v = LiteralValue(sql, t[0]);
    if (c.value) EXPECT_EQ(v.value_or(QStringLiteral("(none)")), QString::fromUtf8(c.value)) << c.sql;
    else EXPECT_FALSE(v.has_value()) << c.sql;
  }
}

// The one-query check reads the statement as the engine that will run it: a quote inside a
// q-literal or inside a bracketed name neither opens a literal nor hides what follows.
TEST(SqlText, SingleQueryReadsTheDialect) {
  const struct {
    SqlDialect dialect;
    const char *sql;
    bool one;
  } cases[] = {
      {SqlDialect::Firebird, "select 1 as A from RDB$DATABASE where q'{'}' <> 'x' and 1=1", true},
      {SqlDialect::Firebird, "select q'{;}' from RDB$DATABASE where q'(')' = ''''", true},
      {SqlDialect::Firebird, "select q'{'}' from T; delete from T where 'x' = 'x'", false},
      {SqlDialect::Firebird, "select q'{x from T", false},
      {SqlDialect::SqlServer, "select [a'b] from T; delete from T where 'x' = 'x' --'", false},
      {SqlDialect::SqlServer, "select [a;b], N'c;d' from T /* /* */ ; */", true},
      {SqlDialect::SqlServer, "select 1 from T /* /* */ ; delete from T */", true},
      {SqlDialect::SqlServer, "select 1 from T /* /* */ */; delete from T", false},
      {SqlDialect::Oracle, "select nq'[it's]' from DUAL; drop table T --'", false},
      {SqlDialect::Oracle, "select q'[it's;]' from DUAL", true},
      // SQL Server runs a second statement written without ";" as well.
      {SqlDialect::SqlServer, "select 1 select 2", false},
      {SqlDialect::SqlServer, "select 1 delete from X", false},
      {SqlDialect::SqlServer, "select 1 as A from T exec('drop table T')", false},
      {SqlDialect::SqlServer, "select 1 as A from T\r\nWAITFOR DELAY '00:10'", false},
      {SqlDialect::SqlServer, "with A as (select 1 X) select X from A select 2", false},
      {SqlDialect::SqlServer, "select 1 union select 2 insert into T values (1)", false},
      {SqlDialect::SqlServer, "select [a'b] from T delete from T where 'x' = 'x' --'", false},
      {SqlDialect::SqlServer, "select 1 from T /* */update T set A = 1", false},
      {SqlDialect::SqlServer, "select 1 as A declare @x int", false},
      {SqlDialect::SqlServer, "select (1) select 2", false},
      {SqlDialect::SqlServer, "select 1 (select 2)", false},
      {SqlDialect::SqlServer, "select 'a' as A from T where X = 'b' ((select 2))", false},
      {SqlDialect::SqlServer, "select count(*) from T where X in (1, 2) (select name from sys.tables)", false},
      {SqlDialect::SqlServer, "select N'x' (select 2)", false},
      {SqlDialect::SqlServer, "with A as (select 1 X) (select X from A)", true},
      {SqlDialect::SqlServer, "with A as (select 1 X) (select X from A) (select 2)", false},
      {SqlDialect::SqlServer, "select 1 union (select 2) union all (select 3)", true},
      {SqlDialect::SqlServer, "select count (*), cast(X as decimal(10, 2)) from [dbo].[T] (nolock) where X in (1)", true},
      {SqlDialect::SqlServer, "select V.a from (values (1, 2)) as V(a, b) cross apply f(1) T(c) order by (select null)", true},
      {SqlDialect::SqlServer, "with A as (select 1 X), B (Y) as (select 2) select X from A union all select Y from B", true},
      {SqlDialect::SqlServer, "select A from T union select B from U except select C from V intersect select D from W", true},
      {SqlDialect::SqlServer,
       "select * from (select 1 A) T where exists (select 1 from U) order by 1 offset 0 rows fetch next 5 rows only "
       "option (maxdop 1)",
       true},
      {SqlDialect::SqlServer, "select 'delete from T', [update], \"insert\" from T -- drop table T", true},
      {SqlDialect::SqlServer, "select 1 as [select], 2 as disable, T.[open] from T with (nolock)", true},
      {SqlDialect::SqlServer, "with xmlnamespaces('urn:x' as n) select 1 as A", true},
      {SqlDialect::SqlServer, "select case when 1 = 1 then 'x' end as A from T for xml path", true},
  };
  for (const auto &c : cases) EXPECT_EQ(SingleQuery(QString::fromUtf8(c.sql), c.dialect).has_value(), c.one) << c.sql;
  EXPECT_EQ(DialectOf(u"INTERBASE"), SqlDialect::Firebird);
  EXPECT_EQ(DialectOf(u" sqlserver"), SqlDialect::SqlServer);
  EXPECT_EQ(DialectOf(u"ORACLE"), SqlDialect::Oracle);
  EXPECT_EQ(DialectOf(u"DB2"), SqlDialect::Standard);
}

// The figures the statement bounds add: common table expressions, UNIONs, the tables one query
// joins (its derived tables' and common table expressions' included), blob builders, and what a
// SIMILAR TO pattern costs.
TEST(SqlText, MeasureSqlCountsQueriesTablesAndPatterns) {
  struct Case {
    const char *sql;
    int ctes, unions, tables, blobs;
  } cases[] = {
      {"select 1 from A, B join C on C.X = B.X left join D on 1 = 1 where E = 1", 0, 0, 4, 0},
      {"select 1 from A where X in (select Y from B, C) and Z is distinct from W, E", 0, 0, 2, 0},
      {"select 1 from A, (select X from B join C on 1 = 1) D, E", 0, 0, 5, 0},
      {"select 1 from A union all select 2 from B, C union select 3 from D", 0, 2, 2, 0},
      {"select extract(year from D), substring(S from 1 for 2) from A, B group by 1, 2", 0, 0, 2, 0},
      {"with X as (select 1 from A join B on 1 = 1), Y (N) as ((select 1 from C)) select 1 from X, Y", 2, 0, 5, 0},
      // Each read of a common table expression after the first joins its tables again.
      {"with X as (select 1 from A join B on 1 = 1) select 1 from X, X Z", 1, 0, 6, 0},
      {"with X as (select 1 from A join B on 1 = 1) select 1 from X union select 1 from X", 1, 1, 3, 0},
      {"select list(A), list (B, ','), blob_append(C, 'x'), LIST from T", 0, 0, 1, 3},
      {"select 1 as (x) from T", 0, 0, 1, 0},
      // Words Firebird has no clause nor operator for are names there: an alias named so leaves
      // the FROM list open and starts no query of its own.
      {"select 1 from A intersect join B on 1 = 1, C except join D minus on 1 = 1 where 1 = 1", 0, 0, 4, 0},
      {"select 1 from A Limit, B option, (select 1 from C, D) window", 0, 0, 5, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sql);
    const SqlShape s = MeasureSql(QString::fromUtf8(c.sql), SqlDialect::Firebird);
    EXPECT_EQ(s.ctes, c.ctes);
    EXPECT_EQ(s.unions, c.unions);
    EXPECT_EQ(s.tables, c.tables);
    EXPECT_EQ(s.blobBuilders, c.blobs);
  }
  EXPECT_EQ(MeasureSql(u"select 1 from A minus select 1 from B", SqlDialect::Oracle).unions, 1);
  EXPECT_EQ(MeasureSql(u"select MINUS from B", SqlDialect::Firebird).unions, 0);
  EXPECT_EQ(MeasureSql(u"select 1 from A intersect select 1 from B except select 1 from C", SqlDialect::Standard).unions, 2);

  struct Padrao {
    const char *sql;
    int depth, length, repeats;
    bool backtracks, notLiteral;
  } padroes[] = {
      {"where X similar to '((a)|b)c'", 2, 8, 0, false, false},
      {"where X not similar to q'{(a|a)*b}'", 1, 7, 1, true, false},
      {"where X similar to '(a*)+'", 1, 5, 2, true, false},
      {"where X similar to '(%b)*'", 1, 5, 2, true, false},
      {"where X similar to '((a|b)c)?'", 2, 9, 1, true, false},
      {"where X similar to '(ab)*[(|*]{3}x{2,}'", 1, 18, 2, false, false},
      {"where X similar to '\\(a|b\\)*' escape '\\'", 0, 8, 1, false, false},
      {"where X similar to 'a' || '(b|b)*'", 0, 0, 0, false, true},
      {"where X similar to Y", 0, 0, 0, false, true},
      {"where X similar to '%' escape Y", 0, 0, 0, false, true},
      {"where X similar to 'a' escape 'ab'", 0, 0, 0, false, true},
      {"select substring(X similar 'a#\"(b|b)*#\"c' escape '#') from T", 1, 12, 1, true, false},
      {"where X similar to 'a' and Y similar to '(((b)))'", 3, 7, 0, false, false},
      {"where 'similar to' = X and \"SIMILAR\" = 1", 0, 0, 0, false, false},
      // A count with a top tries each optional copy with and without it, as "a?a?a?" does.
      {"where X similar to 'a{0,30}b'", 0, 8, 30, false, false},
      {"where X similar to 'a{2,2}b{1,3}c{4}'", 0, 16, 2, false, false},
      {"where X similar to 'a{ 1 , 4 }'", 0, 10, 3, false, false},
      {"where X similar to 'a{0,99999999999999999999}'", 0, 25, 2147483647, false, false},
      {"where X similar to 'a{5,1}b{x,y}'", 0, 12, 2, false, false},
      {"where X similar to 'a\\{0,30}' escape '\\'", 0, 8, 0, false, false},
      // A literal after its character set's introducer is the literal; an escape built with ||
      // is not the one the literal says.
      {"where X similar to _UTF8 /**/ '(a|a)*b' escape _UTF8'#'", 1, 7, 1, true, false},
      {"select substring(X similar '%#\"a#\"b' escape '' || '#') from T", 0, 0, 0, false, true},
  };
  for (const Padrao &c : padroes) {
    SCOPED_TRACE(c.sql);
    const SqlShape s = MeasureSql(QString::fromUtf8(c.sql), SqlDialect::Firebird);
    EXPECT_EQ(s.patternDepth, c.depth);
    EXPECT_EQ(s.patternLength, c.length);
    EXPECT_EQ(s.patternRepeats, c.repeats);
    EXPECT_EQ(s.patternBacktracks, c.backtracks);
    EXPECT_EQ(s.patternNotLiteral, c.notLiteral);
  }
  // Terms glued to a number count as the engine reads them; text the engine would not read is
  // where it starts.
  EXPECT_EQ(MeasureSql(u"where 1=1and 1=1or 1e5and .5and 2>1", SqlDialect::Firebird).terms, 4);
  EXPECT_EQ(MeasureSql(u"where q'{'}' = 'x' and (1 = 1)", SqlDialect::Firebird).terms, 1);
  EXPECT_EQ(MeasureSql(u"where q'{'}' = 'x' and (1 = 1)", SqlDialect::Firebird).depth, 1);
  EXPECT_EQ(MeasureSql(u"where q'{'}' = 'x' and (1 = 1)", SqlDialect::Firebird).unreadableAt, -1);
  EXPECT_EQ(MeasureSql(u"select 'a' from T where \"x = 1", SqlDialect::Firebird).unreadableAt, 24);
}

// SUBSTRING ... SIMILAR's repetitions without a top before the pattern's first marker (the
// escape and a double quote); a predicate's pattern has no markers.
TEST(SqlText, MeasureSqlCountsRepeatsBeforeSubstringsFirstMarker) {
  const struct {
    const char *sql;
    int lead;
  } cases[] = {
      {"select substring(X similar '%#\"a#\"b' escape '#') from T", 1},
      {"select substring(X similar 'a{2,}b+c*%#\"a#\"b' escape '#') from T", 4},
      {"select substring(X similar '#\"a%#\"%b*' escape '#') from T", 0},
      {"select substring(X similar 'a?b{0,3}c{2}#\"a#\"' escape '#') from T", 0},
      {"select substring(X similar '#%[%*+]\\#\"a#\"b' escape '#') from T", 0},
      {"select substring(X similar '(a%)#\"a#\"b' escape '#') from T", 1},
      {"select substring(X similar '%a' escape '#') from T", 0},
      {"where X similar to '%#\"a#\"b' escape '#'", 0},
      {"select substring(X SIMILAR _UTF8 q'{%#\"a#\"b}' ESCAPE _UTF8 '#') from T", 1},
      {"select substring(X similar '%%#\"a#\"' escape '#'), substring(X similar '%#\"a#\"' escape '#') from T", 2},
      {"select '%#\"' from T where X = 'substring(X similar ''%#\"a#\"'' escape ''#'')' -- similar '%#\"'", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(MeasureSql(QString::fromUtf8(c.sql), SqlDialect::Firebird).patternLeadRepeats, c.lead);
  }
}

// The items of one list: the engine keeps a node per item, and chains the branches of a searched
// CASE one inside the other, so the CASE blocks around a CASE add their branches to its own.
TEST(SqlText, MeasureSqlCountsTheItemsOfOneList) {
  const struct {
    const char *sql;
    int items;
  } cases[] = {
      {"select A, B, C from T", 3},
      {"select A, B from T, U, V order by 1, 2, 3, 4", 4},
      {"select A from T group by A, B, C, D, E having count(*) > 1", 5},
      {"select f(1, 2, 3, 4, 5) from T", 5},
      {"select 1 from T where X in (1, 2, 3, 4, 5, 6)", 6},
      {"select A, (select B, C from U), D from T", 3},
      {"select A, B, C from T union select D, E, F, G from U", 4},
      {"select 'a,b,c,d', A /* ,,,, */, \"x,y\" from T -- ,,,,\n", 3},
      {"with X as (select 1 A, 2 B from T), Y as (select 1 C from T) select A, B from X, Y", 2},
      {"select case when A = 1 then 1 when A = 2 then 2 when A = 3 then 3 end from T", 3},
      {"select case A when 1 then 1 when 2 then 2 end from T", 2},
      {"select case when A = 1 then 1 end, case when B = 1 then 1 when B = 2 then 2 end from T", 2},
      {"select case when A = 1 then case when B = 1 then 1 when B = 2 then 2 end end from T", 3},
      {"select case when A = 1 then 0 else (case when B = 1 then 1 when B = 2 then 2 end) end from T", 3},
  };
  for (const auto &c : cases) EXPECT_EQ(MeasureSql(QString::fromUtf8(c.sql), SqlDialect::Firebird).items, c.items) << c.sql;
}

// The engine sorts once for each window and prepares them in a time that grows faster than the
// items of their PARTITION BY and ORDER BY lists: those items count in the whole statement,
// however spelled, and the commas of a call inside an item or of the select list do not.
TEST(SqlText, MeasureSqlCountsTheItemsOfEveryWindow) {
  const struct {
    const char *sql;
    int items;
  } cases[] = {
      {"select A, B, C from T order by A, B, C", 0},
      {"select row_number() over () from T", 0},
      {"select count(*) over (order by A) from T", 1},
      {"select sum(X) over (partition by A, B order by C desc nulls last, D) from T", 4},
      {"select rank() OVER(Partition By A, coalesce(B, C, D) Order By E) from T", 3},
      {"select count(*) over /* ( */ (partition by A, B) as W1, max(X) over\n(order by C, D, E) as W2 from T", 5},
      {"select count(*) over (partition by A) from (select A, count(*) over (order by A, B) from T) D", 3},
      {"select A from T where X in (select sum(Y) over (partition by A, B) from U) group by A, B", 2},
      {"select \"OVER\"(A, B), f(A, B) over_ from T order by A, B", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MeasureSql(QString::fromUtf8(c.sql), SqlDialect::Firebird).windowItems, c.items) << c.sql;
}

// Comparisons chain as AND does; NULLIF's first argument and the value before an IN list are
// copied by the engine, and the copies of copies multiply.
TEST(SqlText, MeasureSqlCountsComparisonsAndTheCopiesTheEngineMakes) {
  const struct {
    const char *sql;
    int comparisons;
    qint64 copies;
  } cases[] = {
      {"select 1 from T where A = 1 and B <> 2 and C >= 3 and D is null and E is not distinct from F and G !< 4", 6, 0},
      {"select 'a = b', \"<\" from T /* = */ where X ^= 1 -- >\n", 1, 0},
      {"select 1 from T where true = true = true", 2, 0},
      // The predicates written as words chain as well; a word in a literal or quoted is none.
      {"select 1 from T where A like 'a%' and B not LIKE 'b' and C containing 'c' and D Starting With 'd'", 4, 0},
      {"select 1 from T where 'a' like 'a' like 'TRUE' containing 'T' starting 'T' similar to 'T'", 5, 0},
      {"select \"LIKE\", 'x containing y' from T where A similar to 'a' and B not in (select B from U)", 2, 0},
      {"select nullif(A, 0) from T", 0, 1},
      {"select nullif(A + B, 0) from T", 0, 3},
      {"select nullif(0, A + B) from T", 0, 1},
      // The inner call is 5 tokens and its copy 1: the outer one copies "nullif ( A , 0 )" and that.
      {"select nullif(nullif(A, 0), 0) from T", 0, 8},
      {"select 1 from T where A in (1, 2, 3)", 1, 2},
      {"select 1 from T where X = 1 and A + B not in (1, 2)", 2, 3},
      {"select 1 from T where A in (select B from U)", 1, 0},
      {"select nullif('a,b', 'in (1, 2)') /* nullif(A, */ from T", 0, 1},
      // The inner IN copies A once; the outer one copies "iif ( A in (1, 2) , 1 , 0 )", 14 tokens
      // and that copy.
      {"select iif(iif(A in (1, 2), 1, 0) in (1, 2), 1, 0) from T", 2, 16},
      // A common table expression is copied at each read after the first: "( select X from T )"
      // is 5 tokens; B reads A twice and is itself "( select X from A union all select X from A )"
      // and the two of A, 21; C reads B twice.
      {"with A as (select X from T) select X from A", 0, 0},
      {"with A as (select X from T) select 1 from A, A", 0, 5},
      {"with A as (select X from T), B as (select X from A union all select X from A) select X from B", 0, 5},
      {"with A as (select X from T), B as (select X from A union all select X from A), "
       "C as (select X from B union all select X from B) select X from C",
       0, 26},
      {"with A as (select X from T) select A.X, T.A from A, T", 0, 0},
      {"with a (Y) as (select X from T) select 1 from A join a B on 1 = 1 where 'a' = 'A' /* a */", 2, 5},
      {"with \"a\" as (select X from T) select 1 from \"a\", \"a\" where A = A", 1, 5},
      {"with recursive R as (select 1 N from T union all select N + 1 from R where N < 3) select N from R", 1, 0},
  };
  for (const auto &c : cases) {
    const SqlShape s = MeasureSql(QString::fromUtf8(c.sql), SqlDialect::Firebird);
    EXPECT_EQ(s.comparisons, c.comparisons) << c.sql;
    EXPECT_EQ(s.copies, c.copies) << c.sql;
  }
  // A join's USING list: a comparison for each column, and the ANDs between them, as after ON.
  const SqlShape usando = MeasureSql(u"select 1 from A join B using (X, Y, Z) left join C Using /* x */ (\"W\") "
                                     u"where 'using (A, B)' <> ''",
                                     SqlDialect::Firebird);
  EXPECT_EQ(usando.comparisons, 5);
  EXPECT_EQ(usando.terms, 2);
  const QString cemNullif = QStringLiteral("select ") + QStringLiteral("nullif(").repeated(100) + u'1' +
                            QStringLiteral(", 2)").repeated(100) + QStringLiteral(" from T");
  EXPECT_EQ(MeasureSql(cemNullif, SqlDialect::Firebird).copies, qint64(1) << 50);
}

// The engine puts a copy of the expression of a derived table's or common table expression's
// column at each place that reads it: each read after the first counts, by name, through "*", a
// list of names after the table or before AS, and multiplied when the column is itself made of
// reads. A sub-select that reads a column of the query around it gets no copy, nor does a list of
// names. The copy chains its CASE branches to those around the read.
TEST(SqlText, MeasureSqlCountsWhatTheEngineCopiesOfDerivedColumns) {
  const struct {
    const char *sql;
    qint64 copies;
  } cases[] = {
      // "A + B", 3 tokens, read twice.
      {"select X + X from (select A + B as X from T)", 3},
      {"select X from (select A + B as X from T)", 0},
      {"select 1 from (select A + B as X from T) where X > 0 order by X", 3},
      {"select nullif(X, 0) from (select A + B as X from T)", 3},
      // A bare new name is taken for a read: "A + B X" is 4 tokens, read three times.
      {"select D.X, D.X X from (select A + B X from T) D", 8},
      {"select X + X from (select * from (select A + B as X from T) E) D", 3},
      // "*" and "D.*" read every column they reach, as a name does.
      {"select D.*, D.* from (select A + B as X from T) D", 3},
      {"select X, D.* from (select A + B as X, C * 2 as Y from T) D", 3},
      {"select * from (select A + B as X from T) D", 0},
      {"with C as (select A + B as X from T) select C.*, C.*, C.* from C", 6},
      {"select X + X from (U cross join (select A + B as X from T) D)", 3},
      {"with C as ((select A + B as X from T)) select X + X from C", 3},
      {"select A + A from (select B + C from T) as D (A)", 3},
      {"with C (A) as (select B + C from T) select A + A from C", 3},
      {"select X from (select cast(A as varchar(10)) as X from T) as D (X)", 0},
      // Lists of values are no lists of names, however they are spelled.
      {"select 1, coalesce (X, X, X) as C from (select A + B as X from T)", 6},
      {"select 1 from (select A + B as X from T) where (1) in (X, X, X)", 12},
      {"select (select D.X + D.X from U) from (select A + B as X from T) D", 0},
      {"select X from (select A + B as X from T) union all select X from (select A + B as X from T)", 0},
      // A table named as a clause of another kind of database before the derived table.
      {"select X + X from T limit cross join (select A + B as X from T) D", 3},
      {"select X + X from T Intersect, (select A + B as X from T) D", 3},
      // Each level "X + X" of the one inside: 1, then 4 ("X + X" with a copy for the second read)
      // and 10.
      {"select X + X from (select X + X as X from (select X + X as X from (select 1 as X from T)))", 15},
  };
  for (const auto &c : cases) EXPECT_EQ(MeasureSql(QString::fromUtf8(c.sql), SqlDialect::Firebird).copies, c.copies) << c.sql;
  // ORDER BY and GROUP BY copy a column of the select list they name by its place or new name
  // ("A + B" 3 tokens, "count(*)" 4), not an expression that holds the name, nor a window's
  // ORDER BY, nor a place the list does not have.
  const struct {
    const char *sql;
    qint64 copies;
  } lugares[] = {
      {"select A + B as S, C from T order by 1", 3},
      {"select A + B as S, C from T order by 1, 1 desc, S nulls first, 2", 10},
      {"select A + B, count(*) from T group by 1 order by 2", 7},
      {"select A + B as S from T order by S + 1", 0},
      {"select A + B as S from T order by 3", 0},
      {"select sum(V) over (order by 1) from T", 0},
      {"select M.EMPRESA, sum(M.VALOR) as TOTAL from M group by M.EMPRESA order by M.EMPRESA", 0},
  };
  for (const auto &c : lugares) EXPECT_EQ(MeasureSql(QString::fromUtf8(c.sql), SqlDialect::Firebird).copies, c.copies) << c.sql;
  // The WHEN branches a column's expression chains go on in the branch that reads it.
  const struct {
    const char *sql;
    int items;
  } ramos[] = {
      {"select case when A = 1 then 0 when A = 2 then 1 else X end from (select case when B = 1 then 1 when B = 2 "
       "then 2 end as X from T)",
       4},
      {"select case when A = 1 then X end, case when A = 2 then 0 end from (select case when B = 1 then 1 when B = 2 "
       "then 2 end as X from T)",
       3},
      {"select X from (select case when B = 1 then 1 when B = 2 then 2 end as X from T)", 2},
  };
  for (const auto &c : ramos) EXPECT_EQ(MeasureSql(QString::fromUtf8(c.sql), SqlDialect::Firebird).items, c.items) << c.sql;
  // Twenty-two levels of "X + X" double 22 times; a thousand levels are more than the readings
  // follow, and are counted as past any bound.
  QString dobradas = QStringLiteral("select 1 as X from T"), mil = dobradas;
  for (int i = 0; i < 22; ++i) dobradas = QStringLiteral("select X + X as X from (%1)").arg(dobradas);
  for (int i = 0; i < 1000; ++i) mil = QStringLiteral("select X + 1 as X from (%1)").arg(mil);
  EXPECT_GT(MeasureSql(dobradas, SqlDialect::Firebird).copies, qint64(1) << 22);
  EXPECT_EQ(MeasureSql(mil, SqlDialect::Firebird).copies, qint64(1) << 50);
}

// A dataset's parameter list is read as its database kind reads the text: a bracketed name hides
// a marker on SQL Server only, and a q-literal holding an apostrophe is one literal on Firebird and
// Oracle only (elsewhere the rest of the text is a literal that does not end).
TEST(SqlText, ParamsListReadsTheTextAsItsKind) {
  const QString sql = QStringLiteral("select [a:b], q'{'}', :d from T");
  const struct {
    SqlDialect dialect;
    const char *kind;
    std::vector<QString> names;
  } cases[] = {
      {SqlDialect::Firebird, "INTERBASE", {"B", "D"}},
      {SqlDialect::Oracle, "ORACLE", {"B", "D"}},
      {SqlDialect::SqlServer, "SQLSERVER", {}},
      {SqlDialect::Standard, nullptr, {"B"}},
  };
  const auto names = [](const Params &p) {
    std::vector<QString> out;
    for (const Param &x : p) out.push_back(x.Name().toUpper());
    return out;
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.dialect));
    Params p;
    p.ParseSql(sql, c.dialect);
    EXPECT_EQ(names(p), c.names);
    if (!c.kind) continue;  // no connection of that kind
    // A dataset reads its command as the kind of its provider's connection, whichever is set first.
    ConnectionParams cp;
    cp.kind = QString::fromLatin1(c.kind);
    cp.database = QStringLiteral("nenhum");
    const auto con = CreateConnection(cp);
    Provider prov(con.get());
    ClientDataSet antes, depois;
    antes.SetProvider(&prov);
    antes.SetCommandText(sql);
    EXPECT_EQ(names(antes.Params()), c.names);
    depois.SetCommandText(sql);
    depois.SetProvider(&prov);
    EXPECT_EQ(names(depois.Params()), c.names);
  }
  Params p;
  p.ParseSql(sql);
  EXPECT_EQ(names(p), (std::vector<QString>{"B", "D"})) << "Firebird's reading by default";
}

// A named parameter is a ":NAME" in the code as the engine of the statement's kind reads it: not
// one inside a q-literal, a quoted or bracketed name or a comment, whatever quotes they hold.
TEST(SqlText, NamedParametersOnlyInTheCodeOfEachDialect) {
  const struct {
    SqlDialect dialect;
    const char *sql;
    std::vector<QString> names;
    const char *positional;
  } cases[] = {
      {SqlDialect::Firebird, "select q'{:a}' from T where X = :b", {"B"}, "select q'{:a}' from T where X = ?"},
      {SqlDialect::Firebird, "select q'{it's :a}', :b from T where 'x' = :c", {"B", "C"},
       "select q'{it's :a}', ? from T where 'x' = ?"},
      {SqlDialect::Firebird, "select \":a\", 'it''s :e' from T -- :c\nwhere X = :b /* :d */ and Y = :B", {"B"},
       "select \":a\", 'it''s :e' from T -- :c\nwhere X = ? /* :d */ and Y = ?"},
      {SqlDialect::SqlServer, "select [a:b], [it's] from T where X = :c and Y = 'z'", {"C"},
       "select [a:b], [it's] from T where X = ? and Y = 'z'"},
      {SqlDialect::SqlServer, "select [x]]:y] from T /* /* */ :a */ where X = :c", {"C"},
       "select [x]]:y] from T /* /* */ :a */ where X = ?"},
      {SqlDialect::Oracle, "select nq'[it's :a]', q'!it's :b!', :c from DUAL where 'x' = :d", {"C", "D"},
       "select nq'[it's :a]', q'!it's :b!', ? from DUAL where 'x' = ?"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sql);
    const ParsedSql p = ParseNamedParams(QString::fromUtf8(c.sql), c.dialect);
    EXPECT_EQ(p.names, c.names);
    EXPECT_EQ(p.positional, QString::fromUtf8(c.positional));
  }
  // The same text read by two kinds, one after the other: each keeps its own reading.
  const QString colchetes = QStringLiteral("select [a:b] from T");
  EXPECT_EQ(ParseNamedParams(colchetes, SqlDialect::SqlServer).names, std::vector<QString>{});
  EXPECT_EQ(ParseNamedParams(colchetes, SqlDialect::Firebird).names, std::vector<QString>{QStringLiteral("B")});
  EXPECT_EQ(ParseNamedParams(colchetes, SqlDialect::SqlServer).names, std::vector<QString>{});
}

#pragma once
// Reading a statement's text the way a server does before it parses it: literals ('...', with ''
// inside), quoted names ("...", with "" inside) and comments (-- to the end of the line, /* ... */)
// apart from the code around them, with the rules each database kind adds to these (its other
// literal and name forms, numbers and words that touch). Everything here is text only; no
// connection is involved.

#include <QString>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

namespace data {

// The lexical rules of a database kind, as its own documentation gives them:
// - Firebird: q'<c>...<c>' literals, where <c> is any character and (, [, { and < close with
//   their pair; x'..' and n'..' literals; a number ends where a letter that cannot continue it
//   starts ("1and" is 1 and AND, "1e5or" is 1e5 and OR), and "0x" takes at most 16 hexadecimal
//   digits (past them it is the number 0 and a name from the "x" on); "{" and "}" are letters of
//   a name ("X{" is one name, "{q'x'" a name and a plain literal).
// - SqlServer: [bracketed names] with "]]" inside, N'..' literals, /* comments */ that nest, and
//   @, # and $ inside words.
// - Oracle: q'<c>...<c>' and nq'..' literals, <c> not a blank; n'..' literals.
// - Standard (other kinds): quotes, double quotes and the two comment forms alone.
enum class SqlDialect { Standard, Firebird, SqlServer, Oracle };

// The dialect of a database kind as the installation names it (INTERBASE, SQLSERVER, ORACLE).
SqlDialect DialectOf(QStringView databaseKind);

enum class SqlTokenKind { Blank, Word, Number, Symbol, Literal, QuotedName, Comment };

struct SqlToken {
  SqlTokenKind kind;
  qsizetype start;  // index of the first character
  qsizetype end;    // index just past the last one
  bool closed;      // false: a literal, name or comment the engine would not read as one (it runs
                    // to the end of the text, or its delimiter is one the engine refuses)
};

// The text cut into the consecutive tokens the engine reads; they cover it whole. A Symbol is
// one character, or "||".
std::vector<SqlToken> LexSql(QStringView sql, SqlDialect dialect);

// A Literal token's value: its quotes, prefix and delimiters off, doubled quotes single. Nothing
// for a binary literal (x'..'), whose text is not its value.
std::optional<QString> LiteralValue(QStringView sql, const SqlToken &literal);

enum class SqlPieceKind { Code, Literal, QuotedName, Comment };

struct SqlPiece {
  SqlPieceKind kind;
  qsizetype start;  // index of the first character
  qsizetype end;    // index just past the last one
  bool closed;      // false: a literal, name or /* comment that runs to the end of the text
};

// The text cut into consecutive pieces that cover it whole: the tokens of LexSql, with runs of
// code tokens as one piece.
std::vector<SqlPiece> SplitSql(QStringView sql, SqlDialect dialect = SqlDialect::Standard);

// The statement as one query, or nothing when it is not one: it must begin (after blanks and
// comments) with SELECT or WITH, hold no NUL character and no unterminated literal, name or
// comment, and hold no ";" outside literals and comments except a single one at its end, followed
// only by blanks and comments. That one is dropped from the text returned.
std::optional<QString> SingleQuery(QStringView sql, SqlDialect dialect = SqlDialect::Standard);

// The statement with each name of `names` (keys in upper case) replaced by its value wherever it
// stands as a name: a word of the code in any letter case (not inside a longer name), or a quoted
// name written exactly so. Literals and comments are left as they are.
QString ReplaceNames(QStringView sql, const std::vector<std::pair<QString, QString>> &names,
                     SqlDialect dialect = SqlDialect::Standard);

// What makes a statement costly for a server to parse before it runs a single row: the engine
// builds one tree node per operator and recurses over that tree, so long operator chains and deep
// nesting exhaust its stack or its memory while the statement is only being prepared; its join
// order search grows steeply with the tables one query joins; and a SIMILAR TO pattern is
// compiled by recursion and matched by backtracking. Counted in the code only (literals, quoted
// names and comments do not count), as the engine of `dialect` reads the text.
struct SqlShape {
  qsizetype length = 0;  // characters of the whole text
  // AND, OR, NOT and COLLATE words and the operators + - * / || (each one node), and the ANDs the
  // engine puts between the columns of a join's USING list
  int terms = 0;
  int depth = 0;         // deepest nesting of parentheses and CASE ... END blocks
  int subqueries = 0;    // deepest nesting of SELECTs inside parentheses (the outer query is 0)
  int ctes = 0;          // common table expressions ("name AS (SELECT ...)") in the whole text
  int unions = 0;        // UNION, INTERSECT and EXCEPT (MINUS on Oracle) in the whole text
  // Table references: each FROM of a query, each JOIN, each "," of a FROM list, and a common
  // table expression's own again at each read after the first (the engine joins them anew there).
  int tables = 0;
  // Most items of one list: the columns of a select, the arguments of a call, the values of an IN
  // list (each "," of one parenthesis or clause, plus one), and the WHEN branches of a CASE with
  // those of the CASE blocks around it (the engine chains the branches one inside the other), and
  // with those of a derived table's column a branch reads (the engine puts the column's expression
  // in its place).
  int items = 0;
  int blobBuilders = 0;  // LIST(...) and BLOB_APPEND(...) calls
  // The items of the PARTITION BY and ORDER BY lists of every window ("OVER (...)") in the whole
  // text, a window written again counted again: the engine's prepare grows faster than these items
  // (200 windows of 200 columns each took a server 67 s, as long when all had the same columns and
  // shared one sort; 100 of 100 7 s; 1,000 items in all about a second).
  int windowItems = 0;
  // Comparisons: the operators = <> != ^= ~= < <= > >= !< !> ^< ^> ~< ~> and each IS (IS NULL, IS
  // DISTINCT FROM, IS TRUE), LIKE, CONTAINING, STARTING [WITH], SIMILAR TO and IN, and each
  // column a join's USING list names (the engine compares it with its namesake). The engine
  // chains "a = b = c", "x IS NULL IS NULL" and "x LIKE 'a' LIKE 'TRUE'" one inside the other as
  // it chains AND.
  int comparisons = 0;
  // The code tokens the engine adds by copying operands: NULLIF(a, b) compares a and returns it,
  // so a is read twice; "v IN (x1, ..., xk)" compares v with each value, k times in all. Nested
  // in each other the copies multiply (NULLIF inside NULLIF's first argument doubles again). A
  // common table expression is copied whole at each place that reads it after the first, so one
  // that reads the one before twice doubles them; so is the expression of a derived table's or
  // common table expression's column at each read of the column by the query around it after the
  // first (a bare new name, "X + X X", is read as a read; "*" and "D.*" read each column they
  // reach), and a select column at each ORDER BY or GROUP BY item that names it by place or new
  // name. A figure past 2^50 stays at 2^50, and so does that of a statement nested too deep to
  // follow (see MeasureSql).
  qint64 copies = 0;
  int patternDepth = 0;  // deepest nesting of groups in a SIMILAR TO pattern
  int patternLength = 0; // characters of the longest SIMILAR TO pattern
  // Most repetitions in one SIMILAR TO pattern ("%", "*", "+", "?" and "{m,}" one each, "{m,n}"
  // n - m, "{n}" none): with k of them a text of n characters is tried in about n^k ways.
  int patternRepeats = 0;
  // Most repetitions without a top ("%", "*", "+", "{m,}") before the first marker (the escape
  // and a double quote) of a SUBSTRING ... SIMILAR pattern: the engine tries each start of the
  // match against the rest of the text, and one of them over 5,000 characters takes it 15 s,
  // over 6,000 more than a minute. After the marker, or counted with a top ("?", "{m,n}"), they
  // cost it no more than elsewhere.
  int patternLeadRepeats = 0;
  // A SIMILAR TO pattern that is not one literal (a column, a parameter, a concatenation).
  bool patternNotLiteral = false;
  // A SIMILAR TO pattern with a repeated group that holds an alternative or another repetition
  // ("(a|a)*", "(a*)+", "(%b)*"): backtracking over it takes time exponential in the text's size.
  bool patternBacktracks = false;
  // Where the first token the engine would not read starts (an unterminated literal, name or
  // comment, a q-literal with a refused delimiter); -1 when there is none.
  qsizetype unreadableAt = -1;
};
SqlShape MeasureSql(QStringView sql, SqlDialect dialect = SqlDialect::Standard);

}  // namespace data

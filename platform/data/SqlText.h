#pragma once
// Reading a statement's text the way a server does before it parses it: literals ('...', with ''
// inside), quoted names ("...", with "" inside) and comments (-- to the end of the line, /* ... */)
// apart from the code around them. Everything here is text only; no connection is involved.

#include <QString>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

namespace data {

enum class SqlPieceKind { Code, Literal, QuotedName, Comment };

struct SqlPiece {
  SqlPieceKind kind;
  qsizetype start;  // index of the first character
  qsizetype end;    // index just past the last one
  bool closed;      // false: a literal, name or /* comment that runs to the end of the text
};

// The text cut into consecutive pieces that cover it whole.
std::vector<SqlPiece> SplitSql(QStringView sql);

// The statement as one query, or nothing when it is not one: it must begin (after blanks and
// comments) with SELECT or WITH, hold no NUL character and no unterminated literal, name or
// comment, and hold no ";" outside literals and comments except a single one at its end, followed
// only by blanks and comments. That one is dropped from the text returned.
std::optional<QString> SingleQuery(QStringView sql);

// The statement with each name of `names` (keys in upper case) replaced by its value wherever it
// stands as a name: a word of the code in any letter case (not inside a longer name), or a quoted
// name written exactly so. Literals and comments are left as they are.
QString ReplaceNames(QStringView sql, const std::vector<std::pair<QString, QString>> &names);

// What makes a statement costly for a server to parse before it runs a single row: the engine
// builds one tree node per operator and recurses over that tree, so long operator chains and deep
// nesting exhaust its stack or its memory while the statement is only being prepared. Counted in
// the code only (literals, quoted names and comments do not count).
struct SqlShape {
  qsizetype length = 0;  // characters of the whole text
  int terms = 0;         // AND, OR and NOT words and the operators + - * / || (each one node)
  int depth = 0;         // deepest nesting of parentheses and CASE ... END blocks
  int subqueries = 0;    // deepest nesting of SELECTs inside parentheses (the outer query is 0)
};
SqlShape MeasureSql(QStringView sql);

}  // namespace data

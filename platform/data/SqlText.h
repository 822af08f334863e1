#pragma once
// Reading a statement's text the way a server does before it parses it: literals ('...', with ''
// inside), quoted names ("...", with "" inside) and comments (-- to the end of the line, /* ... */)
// apart from the code around them. Everything here is text only; no connection is involved.

#include <QString>
#include <QStringView>
#include <optional>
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

}  // namespace data

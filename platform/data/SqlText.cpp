#include "platform/data/SqlText.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace data {

SqlDialect DialectOf(QStringView databaseKind) {
  const QString k = databaseKind.trimmed().toString().toUpper();
  if (k == u"INTERBASE" || k == u"FIREBIRD") return SqlDialect::Firebird;
  if (k == u"SQLSERVER") return SqlDialect::SqlServer;
  if (k == u"ORACLE") return SqlDialect::Oracle;
  return SqlDialect::Standard;
}

namespace {

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool IsHexDigit(QChar c) { return IsAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Firebird takes "{" and "}" for letters: "X{" is a name of its own, and "{Q'x'" a name and a
// plain literal, not a q-literal.
bool IsFirebirdBrace(QChar c, SqlDialect d) { return d == SqlDialect::Firebird && (c == u'{' || c == u'}'); }

bool IsWordStart(QChar c, SqlDialect d) {
  return c.isLetter() || c == u'_' || (d == SqlDialect::SqlServer && (c == u'@' || c == u'#')) || IsFirebirdBrace(c, d);
}

bool IsWordChar(QChar c, SqlDialect d) {
  return c.isLetterOrNumber() || c == u'_' || c == u'$' || (d == SqlDialect::SqlServer && (c == u'@' || c == u'#')) ||
         IsFirebirdBrace(c, d);
}

// The end of a quoted run opened at `open` by `quote`, a doubled quote standing for one; n when
// it runs to the end.
qsizetype QuotedEnd(QStringView sql, qsizetype open, QChar quote, bool *closed) {
  const qsizetype n = sql.size();
  for (qsizetype j = open + 1; j < n; ++j) {
    if (sql[j] != quote) continue;
    if (j + 1 < n && sql[j + 1] == quote) {
      ++j;
      continue;
    }
    *closed = true;
    return j + 1;
  }
  *closed = false;
  return n;
}

// The length of the prefix of a literal that starts at i ("q'", "nq'", "x'", "n'"), the quote
// included; 0 when none starts there. *alternative: the q form, which takes a delimiter.
qsizetype LiteralPrefix(QStringView sql, qsizetype i, SqlDialect d, bool *alternative) {
  const auto at = [&](qsizetype k, char16_t lower) {
    return i + k < sql.size() && sql[i + k].toLower() == QChar(lower);
  };
  const auto quote = [&](qsizetype k) { return i + k < sql.size() && sql[i + k] == u'\''; };
  *alternative = false;
  const bool q = d == SqlDialect::Firebird || d == SqlDialect::Oracle;
  if (q && at(0, u'q') && quote(1)) return *alternative = true, 2;
  if (d == SqlDialect::Oracle && at(0, u'n') && at(1, u'q') && quote(2)) return *alternative = true, 3;
  if (d != SqlDialect::Standard && at(0, u'n') && quote(1)) return 2;
  if (d == SqlDialect::Firebird && at(0, u'x') && quote(1)) return 2;
  return 0;
}

QChar ClosingDelimiter(QChar open) {
  switch (open.unicode()) {
    case u'(': return u')';
    case u'[': return u']';
    case u'{': return u'}';
    case u'<': return u'>';
    default: return open;
  }
}

// A number as the engines read one: digits with one optional point and an exponent only when a
// digit follows its "e" (and sign), or 0x and hexadecimal digits. What follows, a letter
// included, starts the next token. Firebird reads at most 16 hexadecimal digits as one number:
// past them "0x..." is the number 0 and a name that starts at the "x" and takes every letter
// after it ("select 0xAAAAAAAAAAAAAAAAAcase" is a column 0 named XAAAAAAAAAAAAAAAAACASE).
qsizetype NumberEnd(QStringView sql, qsizetype i, SqlDialect d) {
  const qsizetype n = sql.size();
  if (sql[i] == u'0' && i + 2 < n && (sql[i + 1] == u'x' || sql[i + 1] == u'X') && IsHexDigit(sql[i + 2])) {
    qsizetype j = i + 2;
    while (j < n && IsHexDigit(sql[j])) ++j;
    if (d != SqlDialect::Firebird || j - i - 2 <= 16) return j;
    return i + 1;
  }
  qsizetype j = i;
  while (j < n && IsAsciiDigit(sql[j])) ++j;
  if (j < n && sql[j] == u'.') {
    ++j;
    while (j < n && IsAsciiDigit(sql[j])) ++j;
  }
  if (j < n && (sql[j] == u'e' || sql[j] == u'E')) {
    qsizetype k = j + 1;
    if (k < n && (sql[k] == u'+' || sql[k] == u'-')) ++k;
    if (k < n && IsAsciiDigit(sql[k])) {
      while (k < n && IsAsciiDigit(sql[k])) ++k;
      j = k;
    }
  }
  return j;
}

}  // namespace

std::vector<SqlToken> LexSql(QStringView sql, SqlDialect d) {
  std::vector<SqlToken> out;
  const qsizetype n = sql.size();
  qsizetype i = 0;
  const auto push = [&](SqlTokenKind kind, qsizetype end, bool closed = true) {
    out.push_back({kind, i, end, closed});
    i = end;
  };
  while (i < n) {
    const QChar c = sql[i];
    const QChar next = i + 1 < n ? sql[i + 1] : QChar();
    bool closed = true;
    if (c.unicode() <= 32) {
      qsizetype j = i + 1;
      while (j < n && sql[j].unicode() <= 32) ++j;
      push(SqlTokenKind::Blank, j);
    } else if (c == u'-' && next == u'-') {
      // The line ends at a line feed, or at a carriage return that no line feed follows: the
      // server ends the comment there too, and on SQL Server the before-open hook leaves the
      // lines of a CR LF statement ending so.
      qsizetype j = i + 2;
      while (j < n && sql[j] != u'\n' && !(sql[j] == u'\r' && (j + 1 == n || sql[j + 1] != u'\n'))) ++j;
      push(SqlTokenKind::Comment, j);
    } else if (c == u'/' && next == u'*') {
      // SQL Server nests these comments: each "/*" inside needs its own "*/".
      const bool nests = d == SqlDialect::SqlServer;
      int open = 1;
      qsizetype j = i + 2;
      while (j < n && open > 0) {
        if (sql[j] == u'*' && j + 1 < n && sql[j + 1] == u'/') {
          --open;
          j += 2;
        } else if (nests && sql[j] == u'/' && j + 1 < n && sql[j + 1] == u'*') {
          ++open;
          j += 2;
        } else {
          ++j;
        }
      }
      push(SqlTokenKind::Comment, j, open == 0);
    } else if (c == u'\'') {
      const qsizetype j = QuotedEnd(sql, i, c, &closed);
      push(SqlTokenKind::Literal, j, closed);
    } else if (c == u'"') {
      const qsizetype j = QuotedEnd(sql, i, c, &closed);
      push(SqlTokenKind::QuotedName, j, closed);
    } else if (c == u'[' && d == SqlDialect::SqlServer) {
      const qsizetype j = QuotedEnd(sql, i, u']', &closed);
      push(SqlTokenKind::QuotedName, j, closed);
    } else if (IsWordStart(c, d)) {
      bool alternative = false;
      const qsizetype prefix = LiteralPrefix(sql, i, d, &alternative);
      if (prefix > 0 && !alternative) {
        const qsizetype j = QuotedEnd(sql, i + prefix - 1, u'\'', &closed);
        push(SqlTokenKind::Literal, j, closed);
      } else if (alternative) {
        // q'<c> ... <c>': the text runs to the closing delimiter followed by a quote, quotes
        // inside standing for themselves. Oracle refuses a blank for the delimiter.
        const qsizetype at = i + prefix;
        if (at >= n || (d == SqlDialect::Oracle && sql[at].unicode() <= 32)) {
          push(SqlTokenKind::Literal, n, false);
        } else {
          const QChar close = ClosingDelimiter(sql[at]);
          qsizetype j = at + 1;
          while (j + 1 < n && !(sql[j] == close && sql[j + 1] == u'\'')) ++j;
          if (j + 1 < n) push(SqlTokenKind::Literal, j + 2);
          else push(SqlTokenKind::Literal, n, false);
        }
      } else {
        qsizetype j = i + 1;
        while (j < n && IsWordChar(sql[j], d)) ++j;
        push(SqlTokenKind::Word, j);
      }
    } else if (IsAsciiDigit(c) || (c == u'.' && IsAsciiDigit(next))) {
      push(SqlTokenKind::Number, NumberEnd(sql, i, d));
    } else {
      push(SqlTokenKind::Symbol, c == u'|' && next == u'|' ? i + 2 : i + 1);
    }
  }
  return out;
}

std::optional<QString> LiteralValue(QStringView sql, const SqlToken &t) {
  if (t.kind != SqlTokenKind::Literal || !t.closed) return std::nullopt;
  const QStringView text = sql.sliced(t.start, t.end - t.start);
  const qsizetype quote = text.indexOf(u'\'');
  const QStringView prefix = text.first(quote);
  if (prefix.compare(u"x", Qt::CaseInsensitive) == 0) return std::nullopt;
  if (prefix.endsWith(u'q', Qt::CaseInsensitive)) return text.sliced(quote + 2, text.size() - quote - 4).toString();
  return text.sliced(quote + 1, text.size() - quote - 2).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
}

std::vector<SqlPiece> SplitSql(QStringView sql, SqlDialect dialect) {
  std::vector<SqlPiece> out;
  for (const SqlToken &t : LexSql(sql, dialect)) {
    SqlPieceKind kind = SqlPieceKind::Code;
    switch (t.kind) {
      case SqlTokenKind::Literal: kind = SqlPieceKind::Literal; break;
      case SqlTokenKind::QuotedName: kind = SqlPieceKind::QuotedName; break;
      case SqlTokenKind::Comment: kind = SqlPieceKind::Comment; break;
      default: break;
    }
    if (kind == SqlPieceKind::Code && !out.empty() && out.back().kind == SqlPieceKind::Code)
      out.back().end = t.end;
    else
      out.push_back({kind, t.start, t.end, t.closed});
  }
  return out;
}

namespace {

bool IsBlank(QChar c) { return c.unicode() <= 32; }

bool StartsWithWord(QStringView code, QStringView word) {
  if (code.size() < word.size() || !code.first(word.size()).startsWith(word, Qt::CaseInsensitive)) return false;
  if (code.size() == word.size()) return true;
  const QChar next = code[word.size()];
  return !(next.isLetterOrNumber() || next == u'_' || next == u'$');
}

bool IsCode(const SqlToken &t) { return t.kind != SqlTokenKind::Blank && t.kind != SqlTokenKind::Comment; }

// SQL Server ends a statement where the next one starts, with no ";" needed, and runs every
// statement of the text it is sent: a word that starts a statement, outside parentheses, starts a
// second one. A SELECT there is the query's own only first, after UNION, EXCEPT or INTERSECT
// [ALL], or right after the list of a WITH. A word after AS or "." is a name.
bool StartsSecondStatement(QStringView sql) {
  static const QLatin1String kStatements[] = {
      QLatin1String("INSERT"),   QLatin1String("UPDATE"),     QLatin1String("DELETE"),    QLatin1String("MERGE"),
      QLatin1String("EXEC"),     QLatin1String("EXECUTE"),    QLatin1String("DROP"),      QLatin1String("CREATE"),
      QLatin1String("ALTER"),    QLatin1String("TRUNCATE"),   QLatin1String("GRANT"),     QLatin1String("REVOKE"),
      QLatin1String("DENY"),     QLatin1String("DECLARE"),    QLatin1String("WAITFOR"),   QLatin1String("USE"),
      QLatin1String("SET"),      QLatin1String("BEGIN"),      QLatin1String("COMMIT"),    QLatin1String("ROLLBACK"),
      QLatin1String("SAVE"),     QLatin1String("PRINT"),      QLatin1String("RAISERROR"), QLatin1String("THROW"),
      QLatin1String("IF"),       QLatin1String("WHILE"),      QLatin1String("GOTO"),      QLatin1String("RETURN"),
      QLatin1String("BACKUP"),   QLatin1String("RESTORE"),    QLatin1String("DBCC"),      QLatin1String("KILL"),
      QLatin1String("SHUTDOWN"), QLatin1String("RECONFIGURE"), QLatin1String("BULK"),     QLatin1String("OPEN"),
      QLatin1String("CLOSE"),    QLatin1String("DEALLOCATE"), QLatin1String("CHECKPOINT"), QLatin1String("SETUSER"),
      QLatin1String("REVERT"),   QLatin1String("ENABLE"),     QLatin1String("DISABLE"),   QLatin1String("READTEXT"),
      QLatin1String("WRITETEXT"), QLatin1String("UPDATETEXT")};
  std::vector<SqlToken> tokens;
  for (const SqlToken &t : LexSql(sql, SqlDialect::SqlServer))
    if (IsCode(t)) tokens.push_back(t);
  const auto text = [&](size_t k) { return sql.sliced(tokens[k].start, tokens[k].end - tokens[k].start); };
  const auto isWord = [&](size_t k, QLatin1String w) {
    return tokens[k].kind == SqlTokenKind::Word && text(k).compare(w, Qt::CaseInsensitive) == 0;
  };
  const auto isSymbol = [&](size_t k, char16_t c) {
    return tokens[k].kind == SqlTokenKind::Symbol && text(k).size() == 1 && text(k)[0] == QChar(c);
  };
  const auto isSetOperator = [&](size_t k) {
    return isWord(k, QLatin1String("UNION")) || isWord(k, QLatin1String("EXCEPT")) ||
           isWord(k, QLatin1String("INTERSECT"));
  };
  bool withList = !tokens.empty() && isWord(0, QLatin1String("WITH"));
  int depth = 0;
  for (size_t k = 0; k < tokens.size(); ++k) {
    // A statement may start with "(" too ("(select 2)"): one that follows a number, a literal or
    // a ")" at the top level opens no call, hint nor column list; only right after the list of a
    // WITH is it the query's own.
    if (depth == 0 && k > 0 && isSymbol(k, u'(') &&
        (tokens[k - 1].kind == SqlTokenKind::Number || tokens[k - 1].kind == SqlTokenKind::Literal ||
         isSymbol(k - 1, u')'))) {
      if (!(withList && isSymbol(k - 1, u')'))) return true;
      withList = false;
    }
    if (isSymbol(k, u'(')) ++depth;
    else if (isSymbol(k, u')')) depth = std::max(0, depth - 1);
    if (depth > 0 || tokens[k].kind != SqlTokenKind::Word || k == 0) continue;
    if (isWord(k - 1, QLatin1String("AS")) || isSymbol(k - 1, u'.')) continue;
    if (isWord(k, QLatin1String("SELECT"))) {
      const bool afterSet =
          isSetOperator(k - 1) || (isWord(k - 1, QLatin1String("ALL")) && k >= 2 && isSetOperator(k - 2));
      const bool afterWith = withList && isSymbol(k - 1, u')');
      withList = false;
      if (!afterSet && !afterWith) return true;
      continue;
    }
    for (QLatin1String w : kStatements)
      if (isWord(k, w)) return true;
  }
  return false;
}

}  // namespace

std::optional<QString> SingleQuery(QStringView sql, SqlDialect dialect) {
  if (sql.contains(QChar(0))) return std::nullopt;
  const std::vector<SqlPiece> pieces = SplitSql(sql, dialect);
  bool first = true;
  qsizetype semicolon = -1;
  for (const SqlPiece &p : pieces) {
    if (!p.closed) return std::nullopt;
    if (p.kind == SqlPieceKind::Comment) continue;
    const QStringView text = sql.sliced(p.start, p.end - p.start);
    if (semicolon >= 0) {
      // Only blanks and comments may follow the one ";".
      if (p.kind != SqlPieceKind::Code) return std::nullopt;
      for (QChar c : text)
        if (!IsBlank(c)) return std::nullopt;
      continue;
    }
    if (first) {
      qsizetype k = 0;
      while (k < text.size() && IsBlank(text[k])) ++k;
      if (k == text.size()) continue;  // only blanks so far
      if (p.kind != SqlPieceKind::Code) return std::nullopt;
      const QStringView code = text.sliced(k);
      if (!StartsWithWord(code, u"SELECT") && !StartsWithWord(code, u"WITH")) return std::nullopt;
      first = false;
    }
    if (p.kind != SqlPieceKind::Code) continue;
    const qsizetype at = text.indexOf(u';');
    if (at < 0) continue;
    semicolon = p.start + at;
    for (QChar c : text.sliced(at + 1))
      if (!IsBlank(c)) return std::nullopt;
  }
  if (first) return std::nullopt;  // nothing but blanks and comments
  if (dialect == SqlDialect::SqlServer && StartsSecondStatement(sql)) return std::nullopt;
  QString out = sql.toString();
  if (semicolon >= 0) out.remove(semicolon, 1);
  return out;
}

QString ReplaceNames(QStringView sql, const std::vector<std::pair<QString, QString>> &names, SqlDialect dialect) {
  auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
  auto replacement = [&](QStringView name) -> const QString * {
    for (const auto &[from, to] : names)
      if (name.compare(from, Qt::CaseInsensitive) == 0) return &to;
    return nullptr;
  };
  QString out;
  out.reserve(sql.size());
  for (const SqlPiece &p : SplitSql(sql, dialect)) {
    const QStringView text = sql.sliced(p.start, p.end - p.start);
    if (p.kind == SqlPieceKind::QuotedName && p.closed) {
      const QStringView inner = text.sliced(1, text.size() - 2);
      const auto it = std::find_if(names.begin(), names.end(), [&](const auto &n) { return inner == n.first; });
      out += it == names.end() ? text.toString() : u'"' + it->second + u'"';
      continue;
    }
    if (p.kind != SqlPieceKind::Code) {
      out += text;
      continue;
    }
    for (qsizetype i = 0; i < text.size();) {
      if (!isNameChar(text[i])) {
        out += text[i++];
        continue;
      }
      qsizetype j = i;
      while (j < text.size() && isNameChar(text[j])) ++j;
      const QStringView word = text.sliced(i, j - i);
      // Names start with a letter: a run that starts with a digit is a number (1E5).
      const QString *to = word[0].isLetter() ? replacement(word) : nullptr;
      out += to ? QStringView(*to) : word;
      i = j;
    }
  }
  return out;
}

namespace {

// The repetitions a count "{m}", "{m,}" or "{m,n}" (its text between the braces) stands for:
// none for "{m}"; one for "{m,}", which reads as m copies and a "*"; n - m for "{m,n}", which the
// engine matches as m copies and n - m optional ones, each tried with and without, as "a?a?a?"
// is: 'a{0,30}b' over 100 letters took a server 36 s, 'a{0,100}b' more than minutes. A count
// the engine would not read is one.
int CountRepeats(QStringView count) {
  // Digits only, saturated: a count of twenty digits is a very large one, not a misreading.
  const auto number = [](QStringView t) -> std::optional<qint64> {
    t = t.trimmed();
    if (t.isEmpty()) return std::nullopt;
    qint64 v = 0;
    for (QChar c : t) {
      if (!IsAsciiDigit(c)) return std::nullopt;
      v = std::min<qint64>(v * 10 + (c.unicode() - u'0'), std::numeric_limits<int>::max());
    }
    return v;
  };
  const qsizetype comma = count.indexOf(u',');
  if (comma < 0) return 0;
  const std::optional<qint64> min = number(count.first(comma));
  if (count.sliced(comma + 1).trimmed().isEmpty()) return 1;
  const std::optional<qint64> max = number(count.sliced(comma + 1));
  if (!min || !max || *max < *min) return 1;
  return int(*max - *min);
}

// What a SIMILAR TO pattern costs the engine: the nesting of its groups (compiled by recursion)
// and whether a repeated group holds an alternative or a repetition of its own, which a
// backtracking matcher tries in a number of ways exponential in the text's length. `escape`
// (when not null) makes the character after it an ordinary one. `substring`: SUBSTRING's form,
// whose markers (the escape and a double quote) split the pattern in three parts.
void MeasurePattern(QStringView p, QChar escape, bool substring, SqlShape &shape) {
  struct Group {
    bool alternative = false;  // a "|" inside, at any depth
    bool repeats = false;      // a quantifier or "%" inside, at any depth
  };
  std::vector<Group> groups(1);
  const qsizetype n = p.size();
  const auto isQuantifier = [&](qsizetype k) {
    return k < n && (p[k] == u'*' || p[k] == u'+' || p[k] == u'?' || p[k] == u'{');
  };
  shape.patternLength = std::max(shape.patternLength, int(std::min<qsizetype>(n, std::numeric_limits<int>::max())));
  int repeats = 0;
  // Those without a top before the first marker; a pattern with none the engine refuses.
  int lead = 0;
  bool marked = !substring;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = p[i];
    if (!escape.isNull() && c == escape) {
      if (!marked && i + 1 < n && p[i + 1] == u'"') {
        marked = true;
        shape.patternLeadRepeats = std::max(shape.patternLeadRepeats, lead);
      }
      ++i;
    } else if (c == u'[') {
      // A class is one character, whatever it lists.
      ++i;
      while (i < n && p[i] != u']') i += !escape.isNull() && p[i] == escape ? 2 : 1;
    } else if (c == u'(') {
      groups.emplace_back();
      shape.patternDepth = std::max(shape.patternDepth, int(groups.size()) - 1);
    } else if (c == u')' && groups.size() > 1) {
      const Group g = groups.back();
      groups.pop_back();
      const bool repeated = isQuantifier(i + 1);
      if (repeated && (g.alternative || g.repeats)) shape.patternBacktracks = true;
      groups.back().alternative |= g.alternative;
      groups.back().repeats |= g.repeats || repeated;
    } else if (c == u'|') {
      groups.back().alternative = true;
    } else if (c == u'%' || isQuantifier(i)) {
      groups.back().repeats = true;
      int times = 1;
      bool topless = c != u'?';
      if (c == u'{') {
        const qsizetype close = p.indexOf(u'}', i);
        const qsizetype end = close < 0 ? n : close;
        const QStringView count = p.sliced(i + 1, std::max<qsizetype>(0, end - i - 1));
        times = CountRepeats(count);
        const qsizetype comma = count.indexOf(u',');
        topless = comma >= 0 && count.sliced(comma + 1).trimmed().isEmpty();
        i = end;
      }
      if (!marked && topless) ++lead;
      repeats = int(std::min<qint64>(qint64(repeats) + times, std::numeric_limits<int>::max()));
    }
  }
  shape.patternRepeats = std::max(shape.patternRepeats, repeats);
}

// A name as the engine keeps it: a word in capitals, a quoted name as written, its doubled quotes
// single; empty for any other token.
QString NameKey(QStringView sql, const SqlToken &t) {
  const QStringView text = sql.sliced(t.start, t.end - t.start);
  if (t.kind == SqlTokenKind::Word) return text.toString().toUpper();
  if (t.kind == SqlTokenKind::QuotedName && t.closed && text.size() >= 2) {
    const QString inner = text.sliced(1, text.size() - 2).toString();
    // SQL Server's [bracketed] names are no more case-sensitive than its words.
    if (text[0] == u'[') return QString(inner).replace(QStringLiteral("]]"), QStringLiteral("]")).toUpper();
    return QString(inner).replace(QStringLiteral("\"\""), QStringLiteral("\""));
  }
  return {};
}

// Saturated: NULLIFs nested a hundred deep make 2^100 copies.
constexpr qint64 kMaxCopies = qint64(1) << 50;

// What a column of a derived table or common table expression stands for where it is read: the
// tokens of its expression, copies inside included, and the WHEN branches that expression chains.
struct DerivedColumn {
  qint64 size = 0;
  int chain = 0;
  bool operator==(const DerivedColumn &) const = default;
  void Merge(const DerivedColumn &o) {
    size = std::max(size, o.size);
    chain = std::max(chain, o.chain);
  }
};

// The columns of the derived tables and common table expressions each query reads, by the index
// of the query's parenthesis among the code tokens (-1 for the statement's own), and by name. An
// unnamed column (one the query can reach only through "*" or a list of column names) is kept
// under the empty name.
using DerivedColumns = std::map<qsizetype, std::map<QString, DerivedColumn>>;

// One reading of the code tokens of sql into shape. The expression of a derived table's or common
// table expression's column is copied by the engine at each place that reads the column, but the
// select list that reads it comes before the FROM that names the table: `known` holds the columns
// an earlier reading found (none at first), and `found` gets those this one finds.
void MeasurePass(QStringView sql, SqlDialect dialect, const std::vector<SqlToken> &tokens,
                 const std::vector<QString> &keys, const DerivedColumns &known, DerivedColumns &found,
                 SqlShape &shape) {
  const auto text = [&](size_t k) { return sql.sliced(tokens[k].start, tokens[k].end - tokens[k].start); };
  const auto isWord = [&](size_t k, QLatin1String w) {
    return k < tokens.size() && tokens[k].kind == SqlTokenKind::Word && text(k).compare(w, Qt::CaseInsensitive) == 0;
  };
  const auto isSymbol = [&](size_t k, QStringView s) {
    return k < tokens.size() && tokens[k].kind == SqlTokenKind::Symbol && text(k) == s;
  };
  // One frame per open parenthesis or CASE, under one for the statement itself; a frame that a
  // SELECT opened in is a query, whose FROM list names tables up to its next clause. The engine
  // orders the joins of a query together with those of the derived tables and common table
  // expressions it reads, so their tables count in the query that holds them; each branch of a
  // UNION is a query of its own, as is a sub-select elsewhere (the select list, WHERE).
  struct Frame {
    bool isCase;
    bool hasSelect;
    bool isCte = false;
    bool inFrom = false;
    int tables = 0;
    int commas = 0;  // of the list this frame reads now
    int whens = 0;   // a CASE's branches
    // The code tokens read in the frame, each copy the engine makes counted (see SqlShape::copies),
    // and that count where the operand now read started (after a comma, AND, a comparison, ...).
    qint64 size = 0;
    qint64 operandStart = 0;
    bool nullifFirst = false;  // NULLIF's parenthesis, before the comma that ends its first argument
    qint64 inOperand = -1;     // an IN list's parenthesis: the size of the value compared with each item
    int inItems = 1;
    QString cteName;           // a common table expression's, as NameKey gives it
    std::vector<QString> cteColumnNames;  // and the names of its list of columns, when it has one
    qsizetype id = -1;         // the parenthesis's index among the code tokens (-1: the statement)
    bool derived = false;      // opened in a FROM list: a derived table (or a join in parentheses)
    bool isNames = false;      // the list of names of a table's columns: "C (A, B) AS (", ") AS D (A, B)"
    // A query's select list: whether it is read now, where the column now read started, its place,
    // and the columns of the first branch, each with the most tokens any branch gives its place.
    bool inSelect = false;
    qint64 columnStart = 0;
    size_t column = 0;
    std::vector<std::pair<QString, DerivedColumn>> columns;
    bool star = false;              // a column was "*" or "X.*"
    std::set<QString> columnsRead;  // of its derived tables, in this branch
    // The WHEN branches open as the column now read started, and the most chained in it since.
    int chainStart = 0, chainPeak = 0;
    size_t query = 0;  // the index in the stack of the query the frame belongs to
    bool inOrder = false;  // a query's ORDER BY or GROUP BY list is read now
    bool window = false;   // the parenthesis of a window: "OVER ("
  };
  std::vector<Frame> stack{{false, true}};
  int selects = 0;
  // The WHEN branches of the CASE blocks open now: the engine makes each branch of a searched CASE
  // the parent of the next, so a CASE inside another's branch goes deeper by all of its own.
  int whenChain = 0;
  const auto addCopies = [&](Frame &f, qint64 n) {
    f.size = std::min(kMaxCopies, f.size + n);
    shape.copies = std::min(kMaxCopies, shape.copies + n);
  };
  const auto addTables = [&](Frame &f, int n) {
    f.tables += n;
    shape.tables = std::max(shape.tables, f.tables);
  };
  // The common table expressions read so far, by name, with their size (copies inside included):
  // the engine copies the whole of one at each place that reads it, so one read twice by the next,
  // and that one twice by the next, doubles at each step (20 of them took a server past a minute
  // and 2.9 GB). Each read after the first adds a copy.
  std::map<QString, qint64> cteSizes;
  std::set<QString> ctesRead;
  // And the tables each joins: the engine joins them again at each read, in the query that reads
  // it. The first read's count where the expression is.
  std::map<QString, int> cteTables;
  // The columns of the common table expressions read so far, by the expression's name.
  std::map<QString, std::vector<std::pair<QString, DerivedColumn>>> cteColumns;
  // The query the frame `from` of the stack belongs to: the nearest that a SELECT opened.
  const auto queryOf = [&](size_t from) -> Frame & { return stack[stack[from].query]; };
  const DerivedColumns &sofar = found;
  const auto addColumn = [&](Frame &q, const QString &name, const DerivedColumn &c) { found[q.id][name].Merge(c); };
  // A chain of n WHEN branches where the top frame is.
  const auto chained = [&](int n) {
    shape.items = std::max(shape.items, n);
    Frame &q = queryOf(stack.size() - 1);
    q.chainPeak = std::max(q.chainPeak, n);
  };
  // A column of a query's select list ends at token k (a comma or FROM): its name is its last
  // token, a name; "*" and "X.*" stand for every column the query reads from its derived tables.
  const auto endColumn = [&](Frame &q, size_t k) {
    const auto put = [&](const QString &name, const DerivedColumn &c) {
      if (q.column < q.columns.size()) q.columns[q.column].second.Merge(c);
      else q.columns.emplace_back(name, c);
      ++q.column;
    };
    const qint64 n = q.size - 1 - q.columnStart;
    if (k > 0 && isSymbol(k - 1, u"*") && (n == 1 || isSymbol(k - 2, u"."))) {
      q.star = true;
      std::map<QString, DerivedColumn> all;
      for (const DerivedColumns *m : {&known, &sofar})
        if (const auto it = m->find(q.id); it != m->end())
          for (const auto &[name, c] : it->second) all[name].Merge(c);
      // Each column it reaches is read there, as a name is: a copy of its expression after the
      // first read in the branch (fifty of "D.*" over a column of 30,000 tokens took the engine
      // 130 MB, as fifty of "D.X" do, and two hundred 460 MB). Every derived table's columns are
      // taken, whatever table the qualifier names.
      for (const auto &[name, c] : all) {
        put(name, c);
        if (c.size > 0 && q.columnsRead.insert(name).second)
          q.size = std::min(kMaxCopies, q.size + c.size - 1);
        else if (c.size > 0)
          addCopies(q, c.size);
      }
    } else {
      const bool named =
          k > 0 && (tokens[k - 1].kind == SqlTokenKind::Word || tokens[k - 1].kind == SqlTokenKind::QuotedName);
      // "expression AS X": the engine copies the expression, not its new name.
      const bool renamed = named && k > 1 && isWord(k - 2, QLatin1String("AS"));
      put(named ? keys[k - 1] : QString(), {n - (renamed ? 2 : 0), q.chainPeak - q.chainStart});
    }
    q.columnStart = q.size;
    q.chainStart = q.chainPeak = whenChain;
  };
  // A query's columns under the names of a list given after it ("(select ...) as D (A, B)"): by
  // place when the list names each; otherwise (a "*" among them) each name may be any of them.
  const auto renamed = [](const Frame &q, const std::vector<QString> &names) {
    if (names.empty()) return q.columns;
    std::vector<std::pair<QString, DerivedColumn>> out;
    DerivedColumn most;
    for (const auto &c : q.columns) most.Merge(c.second);
    for (size_t i = 0; i < names.size(); ++i)
      out.emplace_back(names[i], !q.star && names.size() == q.columns.size() ? q.columns[i].second : most);
    return out;
  };
  // The names of a list of columns whose "(" is token k: names separated by commas up to ")".
  const auto columnList = [&](size_t k) {
    std::vector<QString> names;
    if (!isSymbol(k, u"(")) return names;
    for (size_t j = k + 1; j < tokens.size(); j += 2) {
      if (tokens[j].kind != SqlTokenKind::Word && tokens[j].kind != SqlTokenKind::QuotedName) break;
      names.push_back(keys[j]);
      if (isSymbol(j + 1, u")")) return names;
      if (!isSymbol(j + 1, u",")) break;
    }
    return std::vector<QString>();
  };
  const auto pop = [&](bool isCase) -> std::optional<Frame> {
    // Unbalanced: the server says so.
    if (stack.size() < 2 || stack.back().isCase != isCase) return std::nullopt;
    const Frame f = stack.back();
    if (f.isCte && !f.cteName.isEmpty()) {
      cteSizes[f.cteName] = f.size;
      cteTables[f.cteName] = f.tables;
    }
    if (f.hasSelect) --selects;
    whenChain -= f.whens;
    stack.pop_back();
    stack.back().size = std::min(kMaxCopies, stack.back().size + f.size);
    if (f.inOperand >= 0)
      addCopies(stack.back(), f.inOperand > kMaxCopies / f.inItems ? kMaxCopies : f.inOperand * (f.inItems - 1));
    // A parenthesis or CASE that is no query passes what it holds to the frame around it.
    if (f.isCte || stack.back().inFrom || !stack.back().hasSelect) addTables(stack.back(), f.tables);
    if (f.isCte && !f.cteName.isEmpty() && !f.columns.empty()) cteColumns[f.cteName] = renamed(f, f.cteColumnNames);
    // A sub-select's chains are in the column of the query around it that holds it.
    if (f.hasSelect) {
      Frame &q = queryOf(stack.size() - 1);
      q.chainPeak = std::max(q.chainPeak, f.chainPeak);
    }
    return f;
  };
  // The words that end a FROM list.
  static const QLatin1String kClauses[] = {
      QLatin1String("WHERE"), QLatin1String("GROUP"), QLatin1String("HAVING"), QLatin1String("ORDER"),
      QLatin1String("UNION"), QLatin1String("INTERSECT"), QLatin1String("EXCEPT"), QLatin1String("MINUS"),
      QLatin1String("PLAN"), QLatin1String("ROWS"), QLatin1String("FETCH"), QLatin1String("OFFSET"),
      QLatin1String("WINDOW"), QLatin1String("FOR"), QLatin1String("SELECT"), QLatin1String("LIMIT"),
      QLatin1String("START"), QLatin1String("CONNECT"), QLatin1String("OPTION")};
  // Of those, the words Firebird has no clause nor operator for: there they are names, a table's
  // alias among them ("from A intersect join B ..."), and a FROM list goes on past one.
  static const QLatin1String kFirebirdNames[] = {QLatin1String("INTERSECT"), QLatin1String("EXCEPT"),
                                                 QLatin1String("MINUS"), QLatin1String("LIMIT"),
                                                 QLatin1String("OPTION"), QLatin1String("WINDOW")};
  const auto isClause = [&](size_t k) {
    const auto word = [&](QLatin1String w) { return isWord(k, w); };
    return std::any_of(std::begin(kClauses), std::end(kClauses), word) &&
           !(dialect == SqlDialect::Firebird && std::any_of(std::begin(kFirebirdNames), std::end(kFirebirdNames), word));
  };
  // The statement's own SELECT seen (the WITH list is over), and where the last derived table ends.
  bool mainSelect = false;
  size_t derivedEnd = size_t(-1);
  // The operand an IN list about to open compares with each of its items; -1 when none opens.
  qint64 inOperand = -1;
  bool nullifOpens = false;
  const auto startOperand = [&] { stack.back().operandStart = stack.back().size; };
  for (size_t k = 0; k < tokens.size(); ++k) {
    const SqlToken &t = tokens[k];
    stack.back().size = std::min(kMaxCopies, stack.back().size + 1);
    // A name that is no qualifier nor qualified (X.COLUMN, SCHEMA.X) and names an expression read
    // before: a read of it.
    if (!cteSizes.empty() && !isSymbol(k + 1, u".") && !(k > 0 && isSymbol(k - 1, u"."))) {
      const auto it = cteSizes.find(keys[k]);
      if (it != cteSizes.end()) {
        if (ctesRead.insert(it->first).second) {
          stack.back().size = std::min(kMaxCopies, stack.back().size + it->second);
        } else {
          addCopies(stack.back(), it->second);
          addTables(stack.back(), cteTables[it->first]);
        }
        if (const auto c = cteColumns.find(it->first); c != cteColumns.end())
          for (const auto &[name, column] : c->second) addColumn(queryOf(stack.size() - 1), name, column);
      }
    }
    // A column of a derived table or common table expression that the query reads, by a name that
    // is no qualifier, call nor new name ("AS X"): the engine puts a copy of the column's expression
    // in its place, so that columns each reading the one before twice double at each step (twenty
    // derived tables, each "select X + X as X" of the one inside it, took a server 8 s and 630 MB,
    // and two more four times that). The first read of a name in a branch of the query is the
    // expression itself, in the name's place. A sub-select that reads a column of the query around
    // it gets no copy (twenty of them, "(select D.X + D.X from ...)", took the engine 0.4 s), nor
    // does a list of names given to a table's columns.
    if ((t.kind == SqlTokenKind::Word || t.kind == SqlTokenKind::QuotedName) && !isSymbol(k + 1, u".") &&
        !isSymbol(k + 1, u"(") && !(k > 0 && isWord(k - 1, QLatin1String("AS"))) && !stack.back().isNames &&
        (!known.empty() || !sofar.empty())) {
      const QString &name = keys[k];
      Frame &q = queryOf(stack.size() - 1);
      DerivedColumn c;
      for (const DerivedColumns *m : {&known, &sofar})
        if (const auto a = m->find(q.id); a != m->end())
          if (const auto b = a->second.find(name); b != a->second.end()) c.Merge(b->second);
      if (c.size > 0 && q.columnsRead.insert(name).second)
        stack.back().size = std::min(kMaxCopies, stack.back().size + c.size - 1);
      else if (c.size > 0)
        addCopies(stack.back(), c.size);
      // Its chain of WHEN branches goes on in the branch that reads it: twenty derived tables, each
      // a CASE of 990 branches whose ELSE reads the column of the one inside it, crashed the engine.
      if (c.chain > 0) chained(whenChain + c.chain);
    }
    // ORDER BY and GROUP BY name a column of the select list by its place or its new name, and the
    // engine puts a copy of the column's expression there: 250 of "order by 1" over a column of
    // 32,000 tokens took it 9 s and 1.2 GB, as many of "group by 1" 19 s.
    if (stack.back().inOrder && k > 0 && (isWord(k - 1, QLatin1String("BY")) || isSymbol(k - 1, u","))) {
      Frame &q = stack.back();
      static const QLatin1String kAfterItem[] = {QLatin1String("ASC"),   QLatin1String("ASCENDING"),
                                                 QLatin1String("DESC"),  QLatin1String("DESCENDING"),
                                                 QLatin1String("NULLS"), QLatin1String("COLLATE")};
      const auto next = [&](QLatin1String w) { return isWord(k + 1, w); };
      const bool alone = k + 1 >= tokens.size() || isSymbol(k + 1, u",") || isSymbol(k + 1, u")") ||
                         std::any_of(std::begin(kAfterItem), std::end(kAfterItem), next) ||
                         isClause(k + 1);
      const DerivedColumn *column = nullptr;
      if (alone && t.kind == SqlTokenKind::Number) {
        bool ok = false;
        const qsizetype place = text(k).toLongLong(&ok);
        if (ok && place >= 1 && place <= qsizetype(q.columns.size())) column = &q.columns[place - 1].second;
      } else if (alone && (t.kind == SqlTokenKind::Word || t.kind == SqlTokenKind::QuotedName)) {
        const auto it =
            std::find_if(q.columns.begin(), q.columns.end(), [&](const auto &c) { return c.first == keys[k]; });
        if (it != q.columns.end()) column = &it->second;
      }
      if (column) addCopies(q, column->size);
    }
    if (t.kind == SqlTokenKind::Word) {
      const auto is = [&](QLatin1String w) { return isWord(k, w); };
      // The predicates written as words chain as the comparisons do: 15,000 of "like 'TRUE'" (or of
      // CONTAINING, STARTING WITH) after one another took a server down, and the desktop with an
      // embedded engine; 10,000 ran in a second.
      static const QLatin1String kPredicates[] = {QLatin1String("IS"),       QLatin1String("LIKE"),
                                                  QLatin1String("CONTAINING"), QLatin1String("STARTING"),
                                                  QLatin1String("SIMILAR"),  QLatin1String("IN")};
      if (std::any_of(std::begin(kPredicates), std::end(kPredicates), is)) ++shape.comparisons;
      // "JOIN T USING (A, B)": the engine compares each column named with its namesake on the
      // other side and joins the comparisons by AND, as "ON L.A = T.A AND L.B = T.B" written out
      // would (a chain of 64 tables each joined on 32 columns took a server 31 s to prepare).
      if (is(QLatin1String("USING")))
        if (const std::vector<QString> names = columnList(k + 1); !names.empty()) {
          shape.comparisons += int(names.size());
          shape.terms += int(names.size()) - 1;
        }
      if (is(QLatin1String("IN")) && isSymbol(k + 1, u"(") && !isWord(k + 2, QLatin1String("SELECT")) &&
          !isWord(k + 2, QLatin1String("WITH")))
        inOperand = stack.back().size - 1 - stack.back().operandStart - (isWord(k - 1, QLatin1String("NOT")) ? 1 : 0);
      nullifOpens = is(QLatin1String("NULLIF")) && isSymbol(k + 1, u"(");
      // Where an operand starts: after a word that joins conditions or starts a clause or branch
      // ("x NOT IN (...)" copies x, so NOT before IN is part of the operand).
      static const QLatin1String kOperandStarts[] = {
          QLatin1String("AND"),  QLatin1String("OR"),    QLatin1String("WHEN"), QLatin1String("THEN"),
          QLatin1String("ELSE"), QLatin1String("WHERE"), QLatin1String("ON"),   QLatin1String("HAVING"),
          QLatin1String("FROM"), QLatin1String("BY"),    QLatin1String("SELECT"), QLatin1String("CASE")};
      if (std::any_of(std::begin(kOperandStarts), std::end(kOperandStarts), is) ||
          isClause(k) ||
          (is(QLatin1String("NOT")) && !isWord(k + 1, QLatin1String("IN"))))
        startOperand();
      // A clause starts a list of its own: the select list, the FROM list, GROUP BY's, ORDER BY's.
      const bool clause = is(QLatin1String("FROM")) || is(QLatin1String("BY")) ||
                          isClause(k);
      if (clause) stack.back().commas = 0;
      if (clause)
        stack.back().inOrder = is(QLatin1String("BY")) && !stack.back().isCase && stack.back().hasSelect &&
                               (isWord(k - 1, QLatin1String("ORDER")) || isWord(k - 1, QLatin1String("GROUP")));
      if (is(QLatin1String("SELECT")) && !stack.back().isCase) {
        mainSelect |= stack.size() == 1;
        Frame &q = stack.back();
        q.inSelect = true;
        q.column = 0;
        q.columnStart = q.size;
        q.chainStart = q.chainPeak = whenChain;
        q.columnsRead.clear();
      }
      // The first item of a window's PARTITION BY or ORDER BY list; each comma there adds one.
      if (is(QLatin1String("BY")) && stack.back().window) ++shape.windowItems;
      // COLLATE wraps the value before it in a node of its own, as an operator does: a chain of
      // 22,000 "collate UNICODE" overflowed the engine's stack as a chain of AND does.
      if (is(QLatin1String("AND")) || is(QLatin1String("OR")) || is(QLatin1String("NOT")) ||
          is(QLatin1String("COLLATE"))) {
        ++shape.terms;
      } else if (is(QLatin1String("CASE"))) {
        stack.push_back({true, false});
        stack.back().query = stack[stack.size() - 2].query;
        shape.depth = std::max(shape.depth, int(stack.size()) - 1);
      } else if (is(QLatin1String("END"))) {
        pop(true);
      } else if (is(QLatin1String("WHEN")) && stack.back().isCase) {
        ++stack.back().whens;
        chained(++whenChain);
      } else if (is(QLatin1String("SELECT")) && stack.size() > 1 && !stack.back().isCase && !stack.back().hasSelect) {
        stack.back().hasSelect = true;
        stack.back().query = stack.size() - 1;
        shape.subqueries = std::max(shape.subqueries, ++selects);
      } else if (is(QLatin1String("FROM")) && stack.back().hasSelect && !(k > 0 && isWord(k - 1, QLatin1String("DISTINCT")))) {
        if (std::exchange(stack.back().inSelect, false)) endColumn(stack.back(), k);
        addTables(stack.back(), 1);
        stack.back().inFrom = true;
        continue;
      } else if (is(QLatin1String("JOIN"))) {
        addTables(stack.back(), 1);
      } else if (is(QLatin1String("UNION")) ||
                 ((is(QLatin1String("INTERSECT")) || is(QLatin1String("EXCEPT"))) && dialect != SqlDialect::Firebird) ||
                 (dialect == SqlDialect::Oracle && is(QLatin1String("MINUS")))) {
        ++shape.unions;
        stack.back().tables = 0;
      } else if ((is(QLatin1String("LIST")) || is(QLatin1String("BLOB_APPEND"))) && isSymbol(k + 1, u"(")) {
        ++shape.blobBuilders;
      } else if (is(QLatin1String("SIMILAR"))) {
        // "x [NOT] SIMILAR TO 'pattern' [ESCAPE 'c']", and SUBSTRING's "x SIMILAR 'pattern' ESCAPE 'c'".
        // A literal may follow its character set's introducer ("_UTF8 '...'"), as the engine reads it.
        const auto literal = [&](size_t &at) -> std::optional<QString> {
          if (at + 1 < tokens.size() && tokens[at].kind == SqlTokenKind::Word && text(at).startsWith(u'_') &&
              tokens[at + 1].kind == SqlTokenKind::Literal)
            ++at;
          return at < tokens.size() ? LiteralValue(sql, tokens[at]) : std::nullopt;
        };
        size_t at = k + 1;
        const bool substring = !isWord(at, QLatin1String("TO"));
        if (!substring) ++at;
        const std::optional<QString> pattern = literal(at);
        std::optional<QString> escape = QString();
        if (isWord(at + 1, QLatin1String("ESCAPE"))) {
          // "ESCAPE '' || '#'" is the escape '#' to the engine.
          size_t escapeAt = at + 2;
          escape = literal(escapeAt);
          if (isSymbol(escapeAt + 1, u"||")) escape.reset();
        }
        if (!pattern || isSymbol(at + 1, u"||") || !escape || escape->size() > 1)
          shape.patternNotLiteral = true;
        else
          MeasurePattern(*pattern, escape->isEmpty() ? QChar() : escape->at(0), substring, shape);
      }
      if (clause && !is(QLatin1String("FROM")) && !is(QLatin1String("BY"))) stack.back().inFrom = false;
      continue;
    }
    if (t.kind != SqlTokenKind::Symbol) continue;
    const QChar c = sql[t.start];
    if (c == u'(') {
      // "name AS (SELECT ...)" and "name AS ((...": a common table expression.
      const bool cte =
          k > 0 && isWord(k - 1, QLatin1String("AS")) &&
          (isWord(k + 1, QLatin1String("SELECT")) || isWord(k + 1, QLatin1String("WITH")) || isSymbol(k + 1, u"("));
      shape.ctes += cte;
      // In a FROM list, or in a join there in parentheses ("from (A join (select ...) D on ...)").
      const bool derived =
          stack.back().inFrom || (stack.back().derived && !stack.back().hasSelect && !stack.back().isNames);
      stack.push_back({false, false, cte});
      stack.back().query = stack[stack.size() - 2].query;
      stack.back().id = qsizetype(k);
      stack.back().derived = derived;
      stack.back().window = k > 0 && isWord(k - 1, QLatin1String("OVER"));
      // After the name of a common table expression in the WITH list (the list then followed by
      // AS), or of a derived table (after the table's ")" and maybe AS).
      if (const std::vector<QString> names = k > 1 ? columnList(k) : std::vector<QString>(); !names.empty()) {
        const size_t after = k + 2 * names.size() + 1;
        const size_t alias = k - 1, before = isWord(alias - 1, QLatin1String("AS")) ? alias - 2 : alias - 1;
        const bool name = tokens[alias].kind == SqlTokenKind::Word || tokens[alias].kind == SqlTokenKind::QuotedName;
        const bool withList = stack.size() == 2 && !mainSelect && isWord(after, QLatin1String("AS"));
        stack.back().isNames = name && (withList || (before < k && before == derivedEnd));
      }
      if (cte) {
        // The name before AS, or before its list of columns: "C (A, B) AS (".
        size_t name = k - 1;
        if (name > 0 && isSymbol(name - 1, u")")) {
          for (int open = 0; name > 0;) {
            --name;
            open += isSymbol(name, u")") - isSymbol(name, u"(");
            if (open == 0) break;
          }
        }
        if (name > 0) stack.back().cteName = keys[name - 1];
        if (name + 1 < k - 1) stack.back().cteColumnNames = columnList(name);
      }
      stack.back().nullifFirst = std::exchange(nullifOpens, false);
      stack.back().inOperand = std::exchange(inOperand, -1);
      shape.depth = std::max(shape.depth, int(stack.size()) - 1);
    } else if (c == u')') {
      const std::optional<Frame> f = pop(false);
      // A query in parentheses of their own ("as ((select ...))", "from ((select ...) D)") gives
      // its columns to them.
      if (f && f->hasSelect && stack.size() > 1 && !stack.back().hasSelect &&
          (stack.back().isCte || stack.back().derived)) {
        stack.back().columns = f->columns;
        stack.back().star = f->star;
      }
      // A derived table's columns, under the names of the list after its name when it has one.
      if (f && f->derived && !f->columns.empty()) {
        derivedEnd = k;
        size_t at = k + 1;
        if (isWord(at, QLatin1String("AS"))) ++at;
        const bool alias = at < tokens.size() && (tokens[at].kind == SqlTokenKind::Word ||
                                                  tokens[at].kind == SqlTokenKind::QuotedName);
        for (const auto &[name, column] : renamed(*f, alias ? columnList(at + 1) : std::vector<QString>()))
          addColumn(queryOf(stack.size() - 1), name, column);
      }
    } else if (c == u',') {
      Frame &f = stack.back();
      if (f.inSelect) endColumn(f, k);
      shape.items = std::max(shape.items, ++f.commas + 1);
      if (f.window) ++shape.windowItems;
      if (f.inFrom) addTables(f, 1);
      ++f.inItems;
      // NULLIF's first argument, all that was read in its parenthesis but this comma, read again.
      if (std::exchange(f.nullifFirst, false)) addCopies(f, f.size - 1);
      startOperand();
    } else if (c == u'+' || c == u'-' || c == u'*' || c == u'/' || t.end - t.start == 2) {
      ++shape.terms;  // "||" is the only two-character symbol
    } else if (c == u'=' || c == u'<' || c == u'>' || c == u'!' || c == u'^' || c == u'~') {
      // One comparison for "<>", "<=", "!=", "^<": the second character is glued to the first.
      const bool second = k > 0 && tokens[k - 1].end == t.start && tokens[k - 1].kind == SqlTokenKind::Symbol &&
                          QStringView(u"<>!^~").contains(sql[tokens[k - 1].start]);
      shape.comparisons += !second;
      startOperand();
    }
  }
}

}  // namespace

SqlShape MeasureSql(QStringView sql, SqlDialect dialect) {
  SqlShape shape;
  shape.length = sql.size();
  const std::vector<SqlToken> all = LexSql(sql, dialect);
  // Blanks and comments separate tokens and nothing more.
  std::vector<SqlToken> tokens;
  tokens.reserve(all.size());
  for (const SqlToken &t : all) {
    if (!t.closed && shape.unreadableAt < 0) shape.unreadableAt = t.start;
    if (IsCode(t)) tokens.push_back(t);
  }
  // Read again while a reading finds columns of derived tables the one before did not know, or
  // knew smaller: each reading takes the sizes one level further out, so a statement with no
  // derived table or common table expression is read once, and one whose select lists read them
  // nested d deep d + 1 times. The readings stop at kReadTokens tokens in all (a 1 MB statement
  // of 60 derived tables nested, each of 1,000 columns, took 13 s to follow to its end, a reading
  // a level): a statement they could not follow is taken as copying past any bound.
  constexpr qint64 kReadTokens = 1'000'000;
  // Each token's name as NameKey gives it, once for every reading.
  std::vector<QString> keys;
  keys.reserve(tokens.size());
  for (const SqlToken &t : tokens) keys.push_back(NameKey(sql, t));
  DerivedColumns known;
  for (qint64 read = qint64(tokens.size());; read += qint64(tokens.size())) {
    SqlShape s = shape;
    DerivedColumns found;
    MeasurePass(sql, dialect, tokens, keys, known, found, s);
    if (found == known) return s;
    if (read + qint64(tokens.size()) > kReadTokens) {
      s.copies = kMaxCopies;
      return s;
    }
    known = std::move(found);
  }
}

}  // namespace data

#include "platform/data/SqlText.h"

#include <algorithm>

namespace data {

std::vector<SqlPiece> SplitSql(QStringView sql) {
  std::vector<SqlPiece> out;
  const qsizetype n = sql.size();
  qsizetype codeStart = 0, i = 0;
  auto push = [&](SqlPieceKind kind, qsizetype start, qsizetype end, bool closed) {
    if (codeStart < start) out.push_back({SqlPieceKind::Code, codeStart, start, true});
    out.push_back({kind, start, end, closed});
    codeStart = end;
  };
  while (i < n) {
    const QChar c = sql[i];
    if (c == u'\'' || c == u'"') {
      qsizetype j = i + 1;
      bool closed = false;
      while (j < n) {
        if (sql[j] == c) {
          if (j + 1 < n && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        ++j;
      }
      push(c == u'\'' ? SqlPieceKind::Literal : SqlPieceKind::QuotedName, i, j, closed);
      i = j;
    } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
      // The line ends at a line feed, or at a carriage return that no line feed follows: the
      // server ends the comment there too, and on SQL Server the before-open hook leaves the
      // lines of a CR LF statement ending so.
      qsizetype j = i + 2;
      while (j < n && sql[j] != u'\n' && !(sql[j] == u'\r' && (j + 1 == n || sql[j + 1] != u'\n'))) ++j;
      push(SqlPieceKind::Comment, i, j, true);
      i = j;
    } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
      qsizetype j = sql.indexOf(u"*/", i + 2);
      const bool closed = j >= 0;
      j = closed ? j + 2 : n;
      push(SqlPieceKind::Comment, i, j, closed);
      i = j;
    } else {
      ++i;
    }
  }
  if (codeStart < n) out.push_back({SqlPieceKind::Code, codeStart, n, true});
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

}  // namespace

std::optional<QString> SingleQuery(QStringView sql) {
  if (sql.contains(QChar(0))) return std::nullopt;
  const std::vector<SqlPiece> pieces = SplitSql(sql);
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
  QString out = sql.toString();
  if (semicolon >= 0) out.remove(semicolon, 1);
  return out;
}

QString ReplaceNames(QStringView sql, const std::vector<std::pair<QString, QString>> &names) {
  auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
  auto replacement = [&](QStringView name) -> const QString * {
    for (const auto &[from, to] : names)
      if (name.compare(from, Qt::CaseInsensitive) == 0) return &to;
    return nullptr;
  };
  QString out;
  out.reserve(sql.size());
  for (const SqlPiece &p : SplitSql(sql)) {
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

SqlShape MeasureSql(QStringView sql) {
  SqlShape shape;
  shape.length = sql.size();
  // One frame per open parenthesis or CASE; a parenthesis frame remembers whether a SELECT opened
  // in it, so that the SELECTs on the stack are the nesting of sub-selects.
  struct Frame {
    bool isCase;
    bool hasSelect;
  };
  std::vector<Frame> stack;
  int selects = 0;
  const auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
  const auto pop = [&](bool isCase) {
    if (stack.empty() || stack.back().isCase != isCase) return;  // unbalanced: the server says so
    if (stack.back().hasSelect) --selects;
    stack.pop_back();
  };
  for (const SqlPiece &p : SplitSql(sql)) {
    if (p.kind != SqlPieceKind::Code) continue;
    qsizetype i = p.start;
    while (i < p.end) {
      const QChar c = sql[i];
      if (isWordChar(c)) {
        qsizetype j = i + 1;
        while (j < p.end && isWordChar(sql[j])) ++j;
        const QStringView w = sql.mid(i, j - i);
        const auto is = [&](QLatin1String k) { return w.compare(k, Qt::CaseInsensitive) == 0; };
        if (is(QLatin1String("AND")) || is(QLatin1String("OR")) || is(QLatin1String("NOT"))) {
          ++shape.terms;
        } else if (is(QLatin1String("CASE"))) {
          stack.push_back({true, false});
        } else if (is(QLatin1String("END"))) {
          pop(true);
        } else if (is(QLatin1String("SELECT")) && !stack.empty() && !stack.back().isCase &&
                   !stack.back().hasSelect) {
          stack.back().hasSelect = true;
          shape.subqueries = std::max(shape.subqueries, ++selects);
        }
        i = j;
        continue;
      }
      if (c == u'(') {
        stack.push_back({false, false});
      } else if (c == u')') {
        pop(false);
      } else if (c == u'+' || c == u'-' || c == u'*' || c == u'/') {
        ++shape.terms;
      } else if (c == u'|' && i + 1 < p.end && sql[i + 1] == u'|') {
        ++shape.terms;
        ++i;
      }
      shape.depth = std::max(shape.depth, int(stack.size()));
      ++i;
    }
  }
  return shape;
}

}  // namespace data

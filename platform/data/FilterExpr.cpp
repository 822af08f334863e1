/*
 * Parses a filter text into a tree of nodes and evaluates it against a dataset's fields. Parser
 * descends from OR through AND, NOT, comparison, sums and products to single operands, each level
 * building nodes from the one below. Evaluation runs from the root down, and field nodes read
 * their value at that moment, so one parsed tree serves record after record. Options are copied
 * into the nodes while parsing, so other options need a new parse.
 */
#include "platform/data/FilterExpr.h"

#include <QRegularExpression>
#include <cmath>

#include "platform/data/ClientDataSet.h"
#include "platform/data/ValueText.h"

namespace data::detail {

namespace {

// Eval computes the value afresh on each call. Type tells a comparison how to convert text on its
// other side; Unknown asks for no conversion.
struct Node {
  virtual ~Node() = default;
  virtual QVariant Eval() const = 0;
  virtual FieldType Type() const { return FieldType::Unknown; }
};
using NodePtr = std::unique_ptr<Node>;

struct Literal : Node {
  QVariant value;
  // Set for quoted text, the kind of operand whose trailing * can mean a prefix.
  bool isText = false;
  explicit Literal(QVariant v, bool text = false) : value(std::move(v)), isText(text) {}
  QVariant Eval() const override { return value; }
};

struct FieldRef : Node {
  // Not owned: the field must live as long as the parsed filter.
  const Field *field;
  explicit FieldRef(const Field *f) : field(f) {}
  QVariant Eval() const override { return field->Value(); }
  FieldType Type() const override { return field->DataType(); }
};

bool IsNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Brings a value to the type of the other side of a comparison (a date field against '01/02/2024').
QVariant Coerce(const QVariant &v, FieldType other) {
  // Only text is converted. Text that does not parse as the wanted type comes back unchanged and
  // is then compared as text.
  if (IsNull(v) || v.typeId() != QMetaType::QString) return v;
  if (IsDateType(other)) {
    if (auto t = valuetext::StrToDateTime(v.toString())) return *t;
  } else if (IsNumericType(other)) {
    if (auto d = valuetext::StrToFloat(v.toString())) return *d;
  } else if (other == FieldType::Boolean) {
    const QString s = v.toString().toUpper();
    // Any other text is false, so 'S' matches a true field and 'N' a false one.
    return s == u"TRUE" || s == u"T" || s == u"S" || s == u"1";
  }
  return v;
}

bool IsNumberLike(const QVariant &v) {
  switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Bool: return true;
    default: return false;
  }
}

struct Compare : Node {
  enum Op { Eq, Ne, Lt, Gt, Le, Ge } op;
  NodePtr a, b;
  unsigned options;
  Compare(Op o, NodePtr x, NodePtr y, unsigned opt) : op(o), a(std::move(x)), b(std::move(y)), options(opt) {}
  QVariant Eval() const override {
    // Each side is converted by the other's type. A numeric field holding 10 compared with '9' is
    // thus greater, where as text "10" would sort before "9".
    QVariant x = Coerce(a->Eval(), b->Type()), y = Coerce(b->Eval(), a->Type());
    // Null on either side makes the comparison false, for <> as well. Negating it with NOT
    // therefore gives true.
    if (IsNull(x) || IsNull(y)) return false;
    int r;
    if (IsNumberLike(x) && IsNumberLike(y)) {
      const double dx = x.toDouble(), dy = y.toDouble();
      r = dx < dy ? -1 : dx > dy ? 1 : 0;
    } else {
      QString sx = x.toString(), sy = y.toString();
      const Qt::CaseSensitivity cs = (options & FilterCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
      // 'abc*' compares by prefix unless the caller turned partial compares off.
      auto *lit = dynamic_cast<const Literal *>(b.get());
      // Only a quoted literal on the right of = or <> is a prefix: 'abc*' is cut to 'abc', so
      // 'abcdef' passes = and fails <>. With < or > the star is an ordinary character.
      if ((op == Eq || op == Ne) && lit && lit->isText && !(options & FilterNoPartialCompare) && sy.endsWith(u'*')) {
        sy.chop(1);
        const bool m = sx.startsWith(sy, cs);
        return op == Eq ? m : !m;
      }
      r = QString::compare(sx, sy, cs);
      r = r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    switch (op) {
      case Eq: return r == 0;
      case Ne: return r != 0;
      case Lt: return r < 0;
      case Gt: return r > 0;
      case Le: return r <= 0;
      case Ge: return r >= 0;
    }
    return false;
  }
};

struct Logic : Node {
  bool isAnd;
  NodePtr a, b;
  Logic(bool andOp, NodePtr x, NodePtr y) : isAnd(andOp), a(std::move(x)), b(std::move(y)) {}
  QVariant Eval() const override {
    const bool x = a->Eval().toBool();
    // The right side is evaluated only when the left has not settled the result.
    if (isAnd && !x) return false;
    if (!isAnd && x) return true;
    return b->Eval().toBool();
  }
};

struct Not : Node {
  NodePtr a;
  explicit Not(NodePtr x) : a(std::move(x)) {}
  QVariant Eval() const override { return !a->Eval().toBool(); }
};

struct IsNullNode : Node {
  NodePtr a;
  bool negate;
  IsNullNode(NodePtr x, bool n) : a(std::move(x)), negate(n) {}
  QVariant Eval() const override {
    const QVariant v = a->Eval();
    // Empty text counts as null here, so IS NULL also matches a field holding ''.
    const bool n = IsNull(v) || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    return negate ? !n : n;
  }
};

struct Like : Node {
  NodePtr a, pattern;
  unsigned options;
  Like(NodePtr x, NodePtr p, unsigned opt) : a(std::move(x)), pattern(std::move(p)), options(opt) {}
  QVariant Eval() const override {
    const QVariant v = a->Eval(), p = pattern->Eval();
    if (IsNull(v) || IsNull(p)) return false;
    QString rx;
    // Both wildcard styles work, % or * for a run and _ or ? for one character; the rest is
    // escaped so that a dot or bracket stands for itself. 'A_C%' becomes \A(?:A.C.*)\z, and the
    // anchors make the whole value match, not a part of it.
    for (QChar c : p.toString()) {
      if (c == u'%' || c == u'*') rx += QStringLiteral(".*");
      else if (c == u'_' || c == u'?') rx += u'.';
      else rx += QRegularExpression::escape(QString(c));
    }
    QRegularExpression re(QStringLiteral("\\A(?:") + rx + QStringLiteral(")\\z"),
                          (options & FilterCaseInsensitive) ? QRegularExpression::CaseInsensitiveOption
                                                            : QRegularExpression::NoPatternOption);
    return re.match(v.toString()).hasMatch();
  }
};

struct In : Node {
  NodePtr a;
  std::vector<NodePtr> list;
  unsigned options;
  QVariant Eval() const override {
    for (const NodePtr &n : list) {
      // Each item goes through Compare, so it gets the same conversions and null handling as =.
      // Partial compare is switched off, so 'abc*' in a list is plain text.
      Compare c(Compare::Eq, nullptr, nullptr, options | FilterNoPartialCompare);
      // Compare owns its operands, while these belong to the tree and are needed for the next
      // record. Ref lends them without handing over ownership.
      struct Ref : Node {
        const Node *n;
        explicit Ref(const Node *x) : n(x) {}
        QVariant Eval() const override { return n->Eval(); }
        FieldType Type() const override { return n->Type(); }
      };
      c.a = std::make_unique<Ref>(a.get());
      c.b = std::make_unique<Ref>(n.get());
      if (c.Eval().toBool()) return true;
    }
    return false;
  }
};

struct Func : Node {
  QString name;
  std::vector<NodePtr> args;
  QVariant Eval() const override {
    const QVariant v = args.empty() ? QVariant() : args[0]->Eval();
    // A null first argument gives a null result, which in turn fails a comparison.
    if (IsNull(v)) return {};
    if (name == u"UPPER") return v.toString().toUpper();
    if (name == u"LOWER") return v.toString().toLower();
    if (name == u"TRIM") return v.toString().trimmed();
    if (name == u"SUBSTRING") {
      const QString s = v.toString();
      const int from = args.size() > 1 ? args[1]->Eval().toInt() : 1;
      const int len = args.size() > 2 ? args[2]->Eval().toInt() : int(s.size());
      // Positions count from 1: SUBSTRING('ABCDE' FROM 2 FOR 3) becomes mid(1, 3), "BCD". A start
      // below 1 is taken as 1, a negative length as 0, and without a length the rest is returned.
      return s.mid(std::max(from, 1) - 1, std::max(len, 0));
    }
    return {};
  }
  FieldType Type() const override { return FieldType::String; }
};

struct Arith : Node {
  QChar op;
  NodePtr a, b;
  QVariant Eval() const override {
    const QVariant x = a->Eval(), y = b->Eval();
    if (IsNull(x) || IsNull(y)) return {};
    // One text operand is enough to make + join instead of add: 1 + 'A' gives "1A". The ||
    // operator, kept as a single |, joins whatever the types.
    if (op == u'+' && (x.typeId() == QMetaType::QString || y.typeId() == QMetaType::QString))
      return x.toString() + y.toString();
    if (op == u'|') return x.toString() + y.toString();
    const double dx = x.toDouble(), dy = y.toDouble();
    switch (op.unicode()) {
      case '+': return dx + dy;
      case '-': return dx - dy;
      case '*': return dx * dy;
      // Division by zero gives null rather than an infinity, so a comparison using it is false.
      case '/': return dy == 0 ? QVariant() : QVariant(dx / dy);
    }
    return {};
  }
  FieldType Type() const override {
    return (op == u'|' || a->Type() == FieldType::String) ? FieldType::String : FieldType::Float;
  }
};

class Parser {
 public:
  Parser(const QString &text, ClientDataSet &ds, unsigned options) : s_(text), ds_(ds), options_(options) {}

  NodePtr Parse() {
    NodePtr n = ParseOr();
    SkipBlanks();
    // Text left after a complete expression is an error, as in "A = 1 B".
    if (pos_ < s_.size()) Fail();
    return n;
  }

 private:
  [[noreturn]] void Fail() const {
    throw DataError(QStringLiteral("Expressão de filtro inválida: '%1' (posição %2)").arg(s_).arg(pos_ + 1));
  }
  void SkipBlanks() {
    while (pos_ < s_.size() && s_[pos_].isSpace()) ++pos_;
  }
  // Matches in any case and moves on only when the whole word matches. The check of the next
  // character keeps a field named ORDEM from being read as OR.
  bool Keyword(const char *kw) {
    SkipBlanks();
    const QString k = QString::fromLatin1(kw);
    if (s_.mid(pos_, k.size()).compare(k, Qt::CaseInsensitive) != 0) return false;
    const qsizetype end = pos_ + k.size();
    if (end < s_.size() && (s_[end].isLetterOrNumber() || s_[end] == u'_')) return false;
    pos_ = end;
    return true;
  }
  // Compares just the next characters, so callers must try a longer symbol before its own prefix.
  bool Symbol(const char *sym) {
    SkipBlanks();
    const QString k = QString::fromLatin1(sym);
    if (s_.mid(pos_, k.size()) != k) return false;
    pos_ += k.size();
    return true;
  }

  NodePtr ParseOr() {
    // Operands of OR come from ParseAnd, which makes AND bind tighter: A OR B AND C is A OR (B AND
    // C).
    NodePtr n = ParseAnd();
    while (Keyword("OR")) n = std::make_unique<Logic>(false, std::move(n), ParseAnd());
    return n;
  }
  NodePtr ParseAnd() {
    NodePtr n = ParseNot();
    while (Keyword("AND")) n = std::make_unique<Logic>(true, std::move(n), ParseNot());
    return n;
  }
  NodePtr ParseNot() {
    // NOT takes the whole comparison after it, so NOT A = 1 means NOT (A = 1). The recursion
    // allows it to be repeated.
    if (Keyword("NOT")) return std::make_unique<Not>(ParseNot());
    return ParseCompare();
  }
  NodePtr ParseCompare() {
    NodePtr a = ParseAdd();
    if (Keyword("IS")) {
      const bool neg = Keyword("NOT");
      if (!Keyword("NULL")) Fail();
      return std::make_unique<IsNullNode>(std::move(a), neg);
    }
    // A NOT here must lead to LIKE or IN. If it does not, the position goes back so that the error
    // points at the NOT: "A NOT = 1" reports position 3.
    const qsizetype save = pos_;
    const bool neg = Keyword("NOT");
    if (Keyword("LIKE")) {
      NodePtr n = std::make_unique<Like>(std::move(a), ParseAdd(), options_);
      return neg ? std::make_unique<Not>(std::move(n)) : std::move(n);
    }
    if (Keyword("IN")) {
      auto in = std::make_unique<In>();
      in->a = std::move(a);
      in->options = options_;
      if (!Symbol("(")) Fail();
      // At least one item is needed, since ParsePrimary fails on the closing bracket of an empty
      // list.
      do in->list.push_back(ParseAdd());
      while (Symbol(","));
      if (!Symbol(")")) Fail();
      return neg ? std::make_unique<Not>(std::move(in)) : NodePtr(std::move(in));
    }
    if (neg) {
      pos_ = save;
      Fail();
    }
    // Two-character operators stand first; otherwise <= would be taken as < and leave the =
    // behind.
    static const std::pair<const char *, Compare::Op> ops[] = {
        {"<>", Compare::Ne}, {"!=", Compare::Ne}, {"<=", Compare::Le}, {">=", Compare::Ge},
        {"=", Compare::Eq},  {"<", Compare::Lt},  {">", Compare::Gt}};
    for (const auto &[sym, op] : ops)
      if (Symbol(sym)) return std::make_unique<Compare>(op, std::move(a), ParseAdd(), options_);
    // With no operator the operand stands alone, so a Boolean field can be a condition by itself.
    return a;
  }
  NodePtr ParseAdd() {
    NodePtr n = ParseMul();
    for (;;) {
      QChar op;
      if (Symbol("||")) op = u'|';
      else if (Symbol("+")) op = u'+';
      else if (Symbol("-")) op = u'-';
      else return n;
      auto a = std::make_unique<Arith>();
      a->op = op;
      // The tree so far becomes the left operand, giving left-to-right order: 10 - 3 - 2 is (10 -
      // 3) - 2, which is 5.
      a->a = std::move(n);
      a->b = ParseMul();
      n = std::move(a);
    }
  }
  NodePtr ParseMul() {
    NodePtr n = ParsePrimary();
    for (;;) {
      QChar op;
      if (Symbol("*")) op = u'*';
      else if (Symbol("/")) op = u'/';
      else return n;
      auto a = std::make_unique<Arith>();
      a->op = op;
      a->a = std::move(n);
      a->b = ParsePrimary();
      n = std::move(a);
    }
  }
  NodePtr ParsePrimary() {
    SkipBlanks();
    if (pos_ >= s_.size()) Fail();
    const QChar c = s_[pos_];
    if (c == u'(') {
      ++pos_;
      // Starts again at the lowest level, so brackets can hold conditions as well as arithmetic.
      NodePtr n = ParseOr();
      if (!Symbol(")")) Fail();
      return n;
    }
    if (c == u'\'') {
      QString v;
      ++pos_;
      for (;;) {
        if (pos_ >= s_.size()) Fail();
        if (s_[pos_] == u'\'') {
          // Two quotes in a row stand for one, so 'D''Avila' reads as D'Avila. Reaching the end
          // without a closing quote is an error.
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] == u'\'') {
            v += u'\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        v += s_[pos_++];
      }
      return std::make_unique<Literal>(v, true);
    }
    // A minus belongs to the number only where an operand is expected. In 5-3 the scan stops after
    // 5 and ParseAdd takes the minus as subtraction.
    if (c.isDigit() || ((c == u'-' || c == u'.') && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit())) {
      const qsizetype start = pos_++;
      while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == u'.')) ++pos_;
      const QString num = s_.mid(start, pos_ - start);
      bool ok = false;
      // A dot makes the number a double, without one it is a 64-bit integer. Text such as 1.2.3,
      // or an integer too large for 64 bits, is an error.
      if (num.contains(u'.')) {
        const double d = num.toDouble(&ok);
        if (!ok) Fail();
        return std::make_unique<Literal>(d);
      }
      const qlonglong n = num.toLongLong(&ok);
      if (!ok) Fail();
      return std::make_unique<Literal>(n);
    }
    // The delimited form accepts names with blanks and those that would otherwise read as
    // keywords, such as [NULL].
    if (c == u'[' || c == u'"') {
      const QChar close = c == u'[' ? u']' : u'"';
      const qsizetype end = s_.indexOf(close, pos_ + 1);
      if (end < 0) Fail();
      const QString name = s_.mid(pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
      return FieldNode(name);
    }
    if (c.isLetter() || c == u'_') {
      const qsizetype start = pos_;
      while (pos_ < s_.size() && (s_[pos_].isLetterOrNumber() || s_[pos_] == u'_' || s_[pos_] == u'$')) ++pos_;
      const QString word = s_.mid(start, pos_ - start);
      const QString up = word.toUpper();
      if (up == u"NULL") return std::make_unique<Literal>(QVariant());
      if (up == u"TRUE") return std::make_unique<Literal>(true);
      if (up == u"FALSE") return std::make_unique<Literal>(false);
      SkipBlanks();
      // These names are functions only when a bracket follows; without it, LOWER is looked up as a
      // field.
      if (pos_ < s_.size() && s_[pos_] == u'(' &&
          (up == u"UPPER" || up == u"LOWER" || up == u"TRIM" || up == u"SUBSTRING")) {
        ++pos_;
        auto f = std::make_unique<Func>();
        f->name = up;
        // Commas, FROM and FOR are interchangeable separators, so SUBSTRING(A, 2, 3) and
        // SUBSTRING(A FROM 2 FOR 3) build the same node.
        if (!Symbol(")")) {
          do f->args.push_back(ParseAdd());
          while (Symbol(",") || Keyword("FROM") || Keyword("FOR"));
          if (!Symbol(")")) Fail();
        }
        return f;
      }
      return FieldNode(word);
    }
    Fail();
  }
  NodePtr FieldNode(const QString &name) {
    // Names are resolved while parsing, so an unknown field fails once here and not at each
    // record.
    const Field *f = ds_.FindField(name);
    if (!f) throw DataError(QStringLiteral("Campo '%1' não encontrado").arg(name));
    return std::make_unique<FieldRef>(f);
  }

  QString s_;
  ClientDataSet &ds_;
  unsigned options_;
  qsizetype pos_ = 0;
};

class ParsedFilter final : public FilterExpr {
 public:
  explicit ParsedFilter(NodePtr root) : root_(std::move(root)) {}
  // A null result converts to false, so the record does not match.
  bool Matches() const override { return root_->Eval().toBool(); }

 private:
  NodePtr root_;
};

}  // namespace

std::shared_ptr<FilterExpr> FilterExpr::Parse(const QString &text, ClientDataSet &ds, unsigned options) {
  Parser p(text, ds, options);
  // The tree holds what it needs, so the parser can go once this returns.
  return std::make_shared<ParsedFilter>(p.Parse());
}

}  // namespace data::detail

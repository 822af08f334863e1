#pragma once
// Filter expressions of client datasets, in the platform's syntax: comparisons (= <> < > <= >=)
// of fields and literals, AND, OR, NOT, parentheses, IS [NOT] NULL, LIKE, IN (...), UPPER(),
// LOWER(), TRIM(), SUBSTRING(); 'text' literals (quotes doubled inside), numbers, field names
// bare or in [brackets]. Without the no-partial-compare option a text literal ending in "*"
// matches by prefix. The expression is bound to the dataset's fields when parsed and reads the
// record that the dataset presents to it.

#include <QString>
#include <memory>

namespace data {
class ClientDataSet;
}

namespace data::detail {

class FilterExpr {
 public:
  virtual ~FilterExpr() = default;
  // Raises DataError on a malformed expression or an unknown field.
  static std::shared_ptr<FilterExpr> Parse(const QString &text, ClientDataSet &ds, unsigned options);
  virtual bool Matches() const = 0;  // on the dataset's current (presented) record
};

}  // namespace data::detail

#pragma once
// Named statement parameters of a client dataset or a provider call. A parameter is a name, a
// value and, optionally, the type the caller meant (a date, say, where the value is a number).

#include <QString>
#include <QVariant>
#include <vector>

#include "platform/data/FieldType.h"
#include "platform/data/SqlText.h"
#include "platform/runtime/DateTime.h"

namespace data {

class Param {
 public:
  explicit Param(QString name = {}) : name_(std::move(name)) {}
  const QString &Name() const { return name_; }
  FieldType DataType() const { return type_; }
  void SetDataType(FieldType t) { type_ = t; }

  bool IsNull() const { return value_.isNull() || !value_.isValid(); }
  const QVariant &Value() const { return value_; }
  QString AsString() const { return value_.toString(); }
  int AsInteger() const { return value_.toInt(); }
  double AsFloat() const { return value_.toDouble(); }

  // A parameter nobody gave a value (not even null) makes the statement fail.
  bool IsAssigned() const { return assigned_; }

  void SetValue(const QVariant &v) { Set(v, type_); }
  void SetAsString(const QString &v) { Set(v, FieldType::String); }
  void SetAsInteger(int v) { Set(v, FieldType::Integer); }
  void SetAsLargeInt(qint64 v) { Set(qlonglong(v), FieldType::LargeInt); }
  void SetAsFloat(double v) { Set(v, FieldType::Float); }
  void SetAsDateTime(TDateTime v) { Set(v, FieldType::DateTime); }
  void SetAsDate(TDateTime v) { Set(v, FieldType::Date); }
  void SetAsBoolean(bool v) { Set(v, FieldType::Boolean); }
  void Clear() { Set(QVariant(), type_); }  // null, which is a value

 private:
  void Set(const QVariant &v, FieldType t) {
    value_ = v;
    type_ = t;
    assigned_ = true;
  }
  QString name_;
  QVariant value_;
  FieldType type_ = FieldType::Unknown;
  bool assigned_ = false;
};

class Params {
 public:
  int Count() const { return int(items_.size()); }
  Param &operator[](int i) { return items_.at(size_t(i)); }
  const Param &operator[](int i) const { return items_.at(size_t(i)); }
  Param *FindParam(const QString &name);
  const Param *FindParam(const QString &name) const;
  Param &ParamByName(const QString &name);  // raises DataError when missing
  const Param &ParamByName(const QString &name) const;
  Param &Add(const QString &name);
  // Adds a parameter of a name the caller knows is not in the list yet (no search).
  Param &AddNew(const QString &name) { return items_.emplace_back(name); }
  void Clear() { items_.clear(); }
  // Rebuilds the list from the ":NAME" markers of sql, read as the engine of dialect reads it (a
  // marker inside one of its literals, names or comments is none), keeping the values of names
  // that stay.
  void ParseSql(const QString &sql, SqlDialect dialect = SqlDialect::Firebird);

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<Param> items_;
};

}  // namespace data

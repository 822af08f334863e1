#pragma once
// The display texts of one column's cells written a run at a time (exports write millions): the
// field's type, mask and settings are resolved once into one writer for the run, which then loops
// over the stored values, writing digits straight into the output with room taken once. The texts
// are those of the cell-by-cell road (ClientDataSet::AppendDisplayTextAt); a value outside what
// a writer here handles goes through that road's own functions.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "platform/data/ColumnStore.h"
#include "platform/data/FieldType.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Utf8.h"

namespace data::detail {

// A timestamp as its text shows it: taken to the whole millisecond below (Firebird keeps the
// ten-thousandth of a second, and 23:59:59.9995 must not read as the next day's midnight).
double AoMilissegundo(double v);

class RunText {
 public:
  // What the writer reads: integers (any integer storage), doubles, or texts.
  enum class Input : std::uint8_t { Int, Float, Text };

  // The writer of a field's display texts, or nothing where its cells go one by one (a mask of a
  // double, money, booleans, dates written with names). `mask` is the field's number mask read,
  // for a decimal with a display format.
  static std::optional<RunText> For(FieldType type, int scale, const QString &format, const runtime::FloatPattern *mask);

  Input Takes() const { return input_; }
  // n cells from the values; nulls (when given) marks the cells left empty. starts[i] receives
  // where cell i begins in the writer's array.
  void Write(runtime::ByteWriter &w, const std::int64_t *v, const std::uint8_t *nulls, int n, qsizetype *starts) const;
  // Integers and dates stored in 32 bits, read as they are stored.
  void Write(runtime::ByteWriter &w, const std::int32_t *v, const std::uint8_t *nulls, int n, qsizetype *starts) const;
  void Write(runtime::ByteWriter &w, const double *v, const std::uint8_t *nulls, int n, qsizetype *starts) const;
  void Write(runtime::ByteWriter &w, const Column &c, const TextArena::Ref *v, const std::uint8_t *nulls, int n,
             qsizetype *starts) const;

 private:
  enum class Kind : std::uint8_t { Integer, Scaled, Masked, Day, Stamp, Float, Text };
  void WriteMasked(runtime::ByteWriter &w, const std::int64_t *v, const std::uint8_t *nulls, int n,
                   qsizetype *starts) const;
  template <class I>
  void WriteIntegers(runtime::ByteWriter &w, const I *v, const std::uint8_t *nulls, int n, qsizetype *starts) const;
  template <class I>
  void WriteDays(runtime::ByteWriter &w, const I *v, const std::uint8_t *nulls, int n,
                 qsizetype *starts) const;
  void WriteStamps(runtime::ByteWriter &w, const double *v, const std::uint8_t *nulls, int n,
                   qsizetype *starts) const;

  Kind kind_ = Kind::Integer;
  Input input_ = Input::Int;
  int scale_ = 0;
  char decimal_[4] = {};
  int decimalBytes_ = 1;
  const runtime::FloatPattern *mask_ = nullptr;
  std::optional<runtime::FloatPattern::PlainScaled> plain_[3];  // above zero, below, zero
  int maskRoom_ = 0;
  // Per section: a magnitude from which the mask's own road writes the value (its integer digits
  // and the mask's decimals pass fifteen), and whether the mask's zeros cover every decimal.
  std::uint64_t maskLimit_[3] = {};
  bool maskAllDecimals_[3] = {};
  std::optional<runtime::DateTimePattern> date_;
  runtime::DateTimePattern::Line line_;
  std::optional<runtime::FloatToStrWriter> float_;
};

}  // namespace data::detail

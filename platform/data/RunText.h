#pragma once
// The display texts of one column's cells written a run at a time (exports write millions): the
// field's type, mask and settings are resolved once into one writer for the run, which then loops
// over the stored values, writing digits straight into the output with room taken once. The texts
// are those of the cell-by-cell road (ClientDataSet::AppendDisplayTextAt); a value outside what
// a writer here handles goes through that road's own functions.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/data/ColumnStore.h"
#include "platform/data/FieldType.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Utf8.h"

namespace data {

// The bytes the texts of a row are laid between (a CSV's quotes, separators and line end): before
// the first, between two, after the last. With doubleQuotes every '"' a text holds goes out twice.
struct RowLayout {
  QByteArray first, between, last;
  bool doubleQuotes = false;
};

}  // namespace data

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

  // One column of rows written row by row: its writer (null where its texts come from Prepare) and
  // its stored cells. Prepare(out, row, n, starts) appends the texts of the stored rows row ..
  // row + n - 1 as AppendDisplayTexts does, for a field no writer here serves.
  struct RowColumn {
    const RunText *run = nullptr;
    const Column *column = nullptr;
    std::function<void(QByteArray &out, std::uint32_t row, int n, qsizetype *starts)> prepare;
  };
  // The stored rows firstRow .. firstRow + n - 1, each a line of its columns' texts laid out as
  // `layout` says, written straight into w: each cell by its column's writer, which keeps what it
  // repeats (digits, a date's line) from one row to the next, with no run of cells between.
  // Nothing without columns.
  static void WriteRows(runtime::ByteWriter &w, const std::vector<RowColumn> &columns, std::uint32_t firstRow, int n,
                        const RowLayout &layout);

 private:
  enum class Kind : std::uint8_t { Integer, Scaled, Masked, Day, Stamp, Float, Text };
  // What the writer of each kind keeps between its cells, and how it writes one cell.
  struct IntegerCells;
  struct ScaledCells;
  struct MaskedCells;
  struct DayCells;
  struct StampCells;
  struct RowCursor;
  char *ScaledCell(char *p, std::int64_t x) const;
  template <class Cells, class V>
  void WriteCells(runtime::ByteWriter &w, Cells &cells, qsizetype perCell, const V *v, const std::uint8_t *nulls, int n,
                  qsizetype *starts) const;
  // A value that the writers' cells give back (null): the text through the field's own road.
  void Slow(runtime::ByteWriter &w, std::int64_t x) const;
  void Slow(runtime::ByteWriter &w, double x) const;
  // Whether a text written by a cell above can hold a '"' (a separator or a pattern's literal).
  bool CellsMayHoldQuote() const;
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

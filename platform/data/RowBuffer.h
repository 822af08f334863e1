#pragma once
// A fetched row as a driver holds it: one buffer that every Fetch overwrites, and where each value
// lies in it and how it is written there. A reader of many rows (a dataset's load) decodes the
// values itself, one Fetch per row instead of two virtual calls per value; the statement's own
// getters decode with the same functions, so both read every value alike.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/data/ValueText.h"
#include "platform/runtime/DateTime.h"

namespace data {

struct RowBuffer {
  // How a value is written in the buffer. None: nothing here reads it (a BLOB's id, a type the
  // statement reads its own way); the statement's getters do.
  enum class Kind : std::uint8_t {
    None,
    Int16,      // integers, scaled by 10^-scale for NUMERIC/DECIMAL
    Int32,
    Int64,
    Float32,
    Float64,
    Boolean,    // one byte
    Date,       // days since 17/11/1858
    Time,       // 1/10000 s since midnight
    Timestamp,  // a Date and a Time
    Varying,    // 2-byte length, then the UTF-8 bytes
    Fixed,      // CHAR(n): `length` bytes, padded with spaces past n characters
  };
  struct Value {
    Kind kind = Kind::None;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned length = 0;  // bytes (Fixed)
    unsigned chars = 0;   // characters the column holds (Fixed)
    int scale = 0;        // the engine's: 0 or negative
  };

  const char *data = nullptr;
  size_t length = 0;  // bytes of the row, all values in them; 0 where the driver does not say
  std::vector<Value> values;

  static constexpr int kDateOffset = 15018;                // a Date of 30/12/1899 (day 0 of TDateTime)
  static constexpr double kTimeUnitsPerDay = 864000000.0;  // a Time counts 1/10000 s

  template <class T>
  static T At(const char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }

  static bool IsNull(const char *row, const Value &v) { return At<short>(row + v.nullOffset) != 0; }

  // Integers as stored (the scaled integer of a NUMERIC), a float rounded, a boolean 0 or 1.
  static std::int64_t Int(const char *row, const Value &v) {
    const char *d = row + v.offset;
    switch (v.kind) {
      case Kind::Int16: return At<std::int16_t>(d);
      case Kind::Int32: return At<std::int32_t>(d);
      case Kind::Int64: return At<std::int64_t>(d);
      case Kind::Boolean: return At<unsigned char>(d);
      case Kind::Float32: return std::llround(At<float>(d));
      case Kind::Float64: return std::llround(At<double>(d));
      default: return 0;
    }
  }

  static double Float(const char *row, const Value &v) {
    const char *d = row + v.offset;
    switch (v.kind) {
      case Kind::Float32: return At<float>(d);
      case Kind::Float64: return At<double>(d);
      case Kind::Int16: case Kind::Int32: case Kind::Int64:
        return double(Int(row, v)) / double(valuetext::Pow10(-v.scale));
      case Kind::Date: case Kind::Time: case Kind::Timestamp: return DateTime(row, v);
      default: return 0;
    }
  }

  static TDateTime DateTime(const char *row, const Value &v) {
    const char *d = row + v.offset;
    switch (v.kind) {
      case Kind::Date: return double(At<std::int32_t>(d) - kDateOffset);
      case Kind::Time: return At<std::uint32_t>(d) / kTimeUnitsPerDay;
      case Kind::Timestamp: {
        // Before day zero the time of day counts away from zero, as in every TDateTime.
        const double day = double(At<std::int32_t>(d) - kDateOffset);
        const double time = At<std::uint32_t>(d + 4) / kTimeUnitsPerDay;
        return day < 0 ? day - time : day + time;
      }
      default: return Float(row, v);
    }
  }

  // Text as UTF-8, without copying: valid until the next Fetch. CHAR(n) keeps n characters.
  static std::string_view Text(const char *row, const Value &v) {
    const char *d = row + v.offset;
    switch (v.kind) {
      case Kind::Varying: return {d + 2, At<std::uint16_t>(d)};
      case Kind::Fixed: {
        // The server pads CHAR(n) to n times the character set's widest character; keep n.
        size_t len = v.length;
        size_t chars = Utf8Chars(d, len);
        while (len > 0 && chars > v.chars && d[len - 1] == ' ') {
          --len;
          --chars;
        }
        return {d, len};
      }
      default: return {};
    }
  }

  // Characters in UTF-8 text (continuation bytes start none).
  static size_t Utf8Chars(const char *p, size_t n) {
    size_t c = 0;
    for (size_t i = 0; i < n; ++i) c += (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80;
    return c;
  }
};

}  // namespace data

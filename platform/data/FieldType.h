#pragma once
// Field data types of the data layer, as the business code names them, and the few questions
// every layer asks of a type (is it text, is it numeric, is it a date).

#include <cstdint>

class QString;

namespace data {

enum class FieldType : std::uint8_t {
  Unknown,
  String,      // VARCHAR
  WideString,  // in-memory text fields that the business code declares as wide
  FixedChar,   // CHAR(n): always n characters
  SmallInt,
  Integer,
  LargeInt,
  Float,
  Currency,  // money as a float, shown with two decimals by default
  BCD,       // NUMERIC/DECIMAL: exact, stored scaled in 64 bits
  Date,
  Time,
  DateTime,
  Boolean,
  Memo,  // text BLOB
  Blob,  // binary BLOB
  DataSet,  // a nested dataset of detail rows per record (never stored in the record itself)
};

bool IsTextType(FieldType t);     // String, WideString, FixedChar, Memo
bool IsIntegerType(FieldType t);  // SmallInt, Integer, LargeInt
bool IsNumericType(FieldType t);  // integers, Float, Currency, BCD
bool IsDateType(FieldType t);     // Date, Time, DateTime
const char *FieldTypeName(FieldType t);

}  // namespace data

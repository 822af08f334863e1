#pragma once
// A field's value for a path that stores, logs, compares or sends it: a decimal (BCD) field as its
// exact text, every digit of its scaled value with the settings' decimal separator (an 18-digit
// NUMERIC(18,4) and a half cent kept), where Value()'s double keeps 15 significant digits; any
// other type as Value() and OldValue() give it. Invalid when null.

#include <QVariant>

namespace data {

class Field;

QVariant ExactValue(const Field &Campo);
QVariant ExactOldValue(const Field &Campo);  // before the change log, as OldValue()

}  // namespace data

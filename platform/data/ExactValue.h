#pragma once
// A field's value for a path that stores, logs, compares or sends it: a decimal (BCD) field as its
// exact text, every digit of its scaled value with the settings' decimal separator (an 18-digit
// NUMERIC(18,4) and a half cent kept), where Value()'s double keeps 15 significant digits; any
// other type as Value() and OldValue() give it. Invalid when null.

#include <QVariant>

namespace data {

class Field;
class Param;

QVariant ExactValue(const Field &Campo);
QVariant ExactOldValue(const Field &Campo);  // before the change log, as OldValue()

// A copy from one field to another: a decimal into a decimal by its exact text; any other pair as
// Value() gives it, so what a text or whole-number field receives stays as it was.
void CopyValue(Field &Destino, const Field &Origem);
// A parameter filled from a field, with the field's type: a decimal by its exact text.
void AssignParam(Param &Destino, const Field &Origem);

}  // namespace data

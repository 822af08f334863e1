#pragma once
// Recovery of a clear text (the database password of senhabd.dat) from the system's scrambled
// form. Only this direction exists in the system; the scrambled form is fixed by the constants in
// Descriptografia.cpp, so a text scrambled by another installation's program will not decode.
#include <QString>

namespace ZynUtils {

// The clear text hidden in Texto. Texto's last character gives the clear length; an unknown
// length character, or an empty Texto, gives the empty text. Positions beyond the end of a short
// Texto, and characters outside the substitution alphabet, contribute nothing.
QString DescriptografaTexto(const QString &Texto);

}  // namespace ZynUtils

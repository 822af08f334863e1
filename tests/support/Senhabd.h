#pragma once
// Test-only scrambler for senhabd.dat: the inverse of ZynUtils::DescriptografaTexto with the same
// constants, so fixtures can hold any password. The program itself only ever decodes.
#include <QString>

namespace testsupport {

// The 255-character scrambled form of Clara (at most 40 printable ASCII characters, no blank).
QString EmbaralhaSenha(const QString &Clara);

}  // namespace testsupport

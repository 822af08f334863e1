#pragma once
// The installation's own cipher key, required before a new secret is stored: under the program's
// built-in key (whose secret is in the source) a stored secret is as good as stored in clear.
// Defined with the other doors to QDUtils01 (QDUtils01.cpp).

#include <QString>

namespace ZynUtils {

// Whether the installation enciphers under the program's built-in key (the start-up says so when
// it hands the key to QDUtils01). False until told.
void DefineChaveCifraPadrao(bool Padrao);
bool ChaveCifraPadrao();

// What refuses a new secret while the installation enciphers under the program's built-in key.
extern const QString kMensagemChaveCifraPadrao;
// Raises runtime::Exception(kMensagemChaveCifraPadrao) while the built-in key is in use: a secret
// stored under it is as good as stored in clear, since the key is in the source. Reading what is
// stored (DeCript) keeps working.
void ExigeChaveCifraPropria();
// Cript of a secret that is about to be stored (a password, a certificate's password): refused
// as ExigeChaveCifraPropria says.
QString CriptSegredo(const QString &Texto);

}  // namespace ZynUtils

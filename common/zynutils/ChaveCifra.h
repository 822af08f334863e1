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

// Whether the installation's own key is shorter than kTamanhoMinimoChaveCifra characters: a
// short key ("1", a word) is found by trying, and a secret stored under it is no safer than under
// the built-in one. False until told.
inline constexpr qsizetype kTamanhoMinimoChaveCifra = 32;
void DefineChaveCifraCurta(bool Curta);
bool ChaveCifraCurta();

// What refuses a new secret while the installation enciphers under the program's built-in key,
// and under a key of its own that is too short; both say how to make a good one.
extern const QString kMensagemChaveCifraPadrao;
extern const QString kMensagemChaveCifraCurta;
// Raises runtime::Exception(kMensagemChaveCifraPadrao) while the built-in key is in use, and
// kMensagemChaveCifraCurta while a short one is: a secret stored under either is as good as
// stored in clear. Reading what is stored (DeCript) keeps working.
void ExigeChaveCifraPropria();
// Cript of a secret that is about to be stored (a password, a certificate's password): refused
// as ExigeChaveCifraPropria says.
QString CriptSegredo(const QString &Texto);

}  // namespace ZynUtils

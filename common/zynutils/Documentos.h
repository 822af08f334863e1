#pragma once
// Masks and the check digits of Brazilian document numbers (CNPJ, numeric and alphanumeric,
// and CPF). Masks only ever write inside the mask; validators answer false for anything that
// cannot be a document number.

#include <QString>

namespace ZynUtils {

// Mascara with "#" (filled from the left), else "9" (blank positions filled from the right),
// else "0" (Valor as an integer, zero-padded from the right, "-" first when negative; a number
// with more digits than the mask has zeros, its sign counted, is written whole).
QString AplicaMascara(const QString &Valor, const QString &Mascara);
// "#" positions filled from the right with the trimmed Valor; extra leading characters dropped.
QString AplicaMascaraDireita(const QString &Valor, const QString &Mascara);
QString FormataCNPJ(const QString &CNPJ);
QString FormataCPF(const QString &CPF);
QString RetiraPontuacaoCNPJ(const QString &Texto);  // without . - /
QString NormalizaCNPJ(const QString &Texto);        // and left-padded with "0" to 14
// A document number written longer than 14 characters without its mask (. - / and blanks) and
// without its leading zeros beyond 14; a text of 14 or fewer comes back as it is. The result is
// still longer when the number itself is.
QString ReduzA14(const QString &Texto);
// A CNPJ for a field of exactly 14 characters: a shorter text is left-padded with "0"; a longer
// one drops its mask (. - / and blanks) and leading zeros beyond 14, never a character of the
// number (cut, it named another company). Raises runtime::Exception when it is still longer.
QString CNPJCom14(const QString &Texto);

// Characters count as their code minus that of "0", so the letters of an alphanumeric CNPJ
// (A = 17 ...) weigh as the rule requires. Shorter texts are left-padded with "0".
bool ValidaCNPJ(const QString &CNPJ);
// Mask punctuation (. - / and blanks) is ignored; any other non-digit makes the CPF invalid.
// "00000000000" is valid unless RejeitaZeros.
bool ValidaCPF(const QString &CPF, bool RejeitaZeros);

// Who prints an NF-e's DANFE for the installation: the integration kinds the fiscal services
// answer as 0 and 1.
enum class TTipoIntegracaoNFe { tiVeltra, tiTarvido };

}  // namespace ZynUtils

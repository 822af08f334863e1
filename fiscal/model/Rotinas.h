#pragma once
// Unit routines of the invoice model: the modulo-11 check digit of access keys and the padding of
// CNPJ and CPF that the setters use; and the text cleaning that "cleaned" setters apply.

#include <QString>

#include "fiscal/model/Tipos.h"
#include "platform/runtime/FormatSettings.h"

namespace uNotaFiscalEletronicaObj {

// Weights 2..PesoMaximo from the right, restarting at 2; remainder 0 or 1 gives "0", otherwise
// 11 - remainder, or the remainder itself with Resto set. Every character must be a digit: any
// other raises runtime::EConvertError, as the integer conversion of the platform does.
QString CalculaDVModulo11(const QString &Texto, int PesoMaximo, bool Resto);

// Left-padded with "0" to Tamanho characters; a text as long or longer is kept whole.
QString CompletaComZeros(const QString &Texto, int Tamanho);
// Left-padded with "0" to 14 (CNPJ) or 11 (CPF) characters; a longer text is kept whole.
QString CompletaCNPJ(const QString &Texto);
QString CompletaCPF(const QString &Texto);
// A CNPJ-or-CPF field padded by the person type it belongs to: a legal person's as a CNPJ, any
// other as a CPF.
QString CompletaPorPessoa(const QString &Texto, TTipoPessoa Tipo);

// The ide/tpEmis code of an emission form: "1" to "7" ("5" the security form), "9" for the NFC-e
// offline contingency;
// the access key carries it at position 35.
QString CodigoEmissao(TFormaEmissao Forma);

// The numeric code (cNF) of layouts 2.00 and later as the access key and ide/cNF both carry it:
// eight digits, the code's last eight when it is longer (a layout 1.10 code has nine). Written
// whole, a nine-digit code made ide/cNF disagree with the key and the schema refuse the document.
QString CodigoNumericoChave(double cNF);

// An obsCont entry holding one of the program's payment texts: named "PAG" by the caller and
// "PAG1" to "PAG9" in a written document. Another name that only begins so ("PAGAMENTO") is
// another program's entry.
bool EhLinhaDePagamento(const QString &xCampo);

// The settings of numbers and dates in fiscal XML and in the access key: "." decimals, "-" between
// date parts, "yyyy/mm/dd" as the short date. Passed explicitly: nothing process-wide changes.
const runtime::FormatSettings &FormatoXML();

// What a cleaned property stores: fit for a fiscal XML field, with no extra characters and
// "&" written as "e".
QString TextoLimpo(const QString &Texto);

}  // namespace uNotaFiscalEletronicaObj

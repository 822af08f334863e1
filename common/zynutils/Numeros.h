#pragma once
// Number parsing, rounding and the percentage/installment routines of the utility unit. Pure
// functions; the ones that read text back use the process settings unless given others, and
// raise runtime::EConvertError where the text is not a number.

#include <QString>

#include "platform/runtime/FormatSettings.h"

namespace ZynUtils {

// 0 for an empty text; thousands separators (the separator that is not the decimal one) dropped.
double TextoParaFloat(const QString &Texto,
                      const runtime::FormatSettings &fs = runtime::DefaultFormatSettings());

// Round to 10^Expoente, exact halves (and values a millionth of a cent below) upwards.
double Arredonda(int Expoente, double Valor);
// The platform's two roundings to 10^Expoente (Expoente <= 0): halves away from zero, read on the
// value's 15 significant digits (its decimal meaning, not its binary noise), and halves to the even digit (the quotient by 10^Expoente rounded
// as the processor does).
double ArredondaSimples(int Expoente, double Valor);
double ArredondaParaPar(int Expoente, double Valor);
// Round to Casas decimals, halves to the even digit unless digits beyond the half exceed
// Tolerancia.
double ArredondaPar(int Casas, double Valor, double Tolerancia);
// Cut to Casas decimals after rounding at decimal Casas+1.
double TruncaDecimais(int Casas, double Valor,
                      const runtime::FormatSettings &fs = runtime::DefaultFormatSettings());
double TruncaCasasDecimais(int Casas, double Valor,
                           const runtime::FormatSettings &fs = runtime::DefaultFormatSettings());
// Cut to Casas decimals by text, without rounding. The Boolean is not read.
double CortaDecimais(int Casas, double Valor, bool Arredondar = false,
                     const runtime::FormatSettings &fs = runtime::DefaultFormatSettings());

// Modo "A": ArredondaPar to cents; "P": Arredonda to cents; any other: CortaDecimais to cents.
double CalculaPercentual(const QString &Modo, double Valor, double Percentual);
double CalculaValorParcela(int Parcelas, const QString &Modo, double Total);
double CalculaDiferencaParcela(int Parcelas, const QString &Modo, double Total, double Parcela);

}  // namespace ZynUtils

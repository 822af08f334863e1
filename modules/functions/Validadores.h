#pragma once
// The validators and formatters of the general functions facade that depend on nothing but their
// arguments: the facade's operations of the same names pass the brand and brand type of the
// context and add the dialogs. Positions in the comments count from 1.

#include <QString>

namespace Validadores {

// 0 accepted, 2 not 17 characters, 3 a forbidden character; brand types "Q" and "T" take any text.
int ChassiValido(const QString &chassi, const QString &TipoMarca);

// An eight-digit postal code (as a number) inside the ranges of the state; "EX" takes any code
// above 1,000,000, an unknown state none.
bool ChecaCEP(int pfCep, const QString &pfEstado);
// The ranges of the state as text; empty for "EX", "Intervalo não definido" for an unknown state.
QString FaixaCEPValidos(const QString &pfEstado);

// The faults of a dealer code for the brand sMarca, each one a line feed, its text and sMsg;
// empty when valid.
QString ValidarNumeroDN(const QString &sNumeroDN, const QString &sDigitoDN, const QString &sMarca,
                        const QString &sMsg);
// Left-padded with "0" to 6 under the networks whose codes have six digits (MarcaRevenda: the
// dealership's brand), when bFormata.
QString FormataNumeroDN(const QString &sPvNumeroDN, bool bFormata, const QString &MarcaRevenda);
// A non-numeric code raises runtime::EConvertError.
QString ExtraiDigito7DoNumeroDN(const QString &sPfNumeroDN);
QString IncluiDigito7NoNumeroDN(const QString &sPfNumeroDN, const QString &sPfTabela);

// "999.999.999-99", or the 15-digit form "999.999.999/9999-99" for a text above 11 characters.
QString FormataCNPJCPF(const QString &sPfCNPJCPF);
// Empty when valid (character 5 is "-"), else the fault.
QString ValidarFormatoAnoMes(const QString &sPfAnoMes);
// The brand is one of the dealer-code networks or VW.
bool ValidaMarca(const QString &Marca);

// RetiraZeros keeps the last character however many zeros lead.
QString RetiraZeros(const QString &Codigo);
QString RetiraBarras(const QString &Codigo);
QString RetiraEspacos(const QString &Codigo);
QString RetiraPontos(const QString &Codigo);
QString Retiratraco(const QString &Codigo);

}  // namespace Validadores

#pragma once
// Masking of a customer's personal data for users who may not see it in full. Pure functions of
// their arguments: the brand code and brand type are those of the current dealership, which the
// general functions facade passes from the context.

#include <QString>

enum TTipoCampoAnonimizacao { tcaEndereco, tcaNomes, tcaCPF, tcaFoneCelular, tcaPlacaVeiculo, tcaChassi };

namespace AnonimizacaoLGPD {

QString RetornaAnonimizado(const QString &sPbInformacao, TTipoCampoAnonimizacao iPbTipo, const QString &Marca,
                           const QString &TipoMarca);
// The first name; AUDI keeps three masked characters of the rest, MBB adds the last name's initial.
QString AjustaNomeClienteLGPD(const QString &pNome, const QString &sLcMarca);
// Every character but the last four masked; four or fewer come back unchanged.
QString AjustaPlacaLGPD(const QString &Placa);

}  // namespace AnonimizacaoLGPD

#pragma once
// The vehicle and workshop side of a simulated month, drawn from the same seed as the parts side:
// families and models, the dealerships' vehicle parameters (inventory date by emission 'E', by
// closing 'N' or unset), service kinds that are internal at one dealership and external at
// another, expense kinds of each sign, costing formula lines. EscreveVeiculos puts these
// reference rows in after Escreve (values bound).

#include <QString>
#include <QVector>
#include <map>
#include <utility>

#include "tests/simulacao/nucleo/Gerador.h"

namespace data {
class Connection;
}

namespace simulacao {

struct ModeloVeiculo {
  int Empresa = 0;
  QString Modelo;     // code, some with a leading zero
  QString Descricao;  // accents, apostrophes
  int Familia = 0;
};

// A service kind of one dealership: the same code may be internal here and external there.
struct TipoServico {
  int Empresa = 0, Revenda = 0, Codigo = 0;
  QString TipoOS;  // 'I' internal, 'E' external, 'G' warranty, 'R' revision
};

struct TipoDespesa {
  int Empresa = 0, Codigo = 0;
  QString Sinal;  // '-' adds to the cost, '+' takes from it, anything else counts nothing
};

struct CenarioVeiculos {
  QVector<ModeloVeiculo> Modelos;
  QVector<TipoServico> TiposServico;
  QVector<TipoDespesa> Despesas;
  // Inventory-date choice of each dealership's vehicle parameters: 'E', 'N' or empty (no row).
  std::map<std::pair<int, int>, QString> DataInventario;
  const TipoServico *Tipo(int Empresa, int Revenda, int Codigo) const;
  const TipoDespesa *Despesa(int Empresa, int Codigo) const;
};

// Draws the vehicle side for the dealerships of C (their inventory-date choice comes from
// Revenda::DataInventario, and now and then a dealership has no vehicle parameters at all).
CenarioVeiculos GeraVeiculos(Sorte &S, const Cenario &C);
// Writes its reference rows (committed) through Conexao: families, models, fiscal class, vehicle
// parameters, service kinds, expense kinds, the vehicle transaction types and the formula lines.
void EscreveVeiculos(const Cenario &C, const CenarioVeiculos &V, data::Connection &Conexao);

// A 17-character chassis number from a serial, with leading zeros in its serial part.
QString Chassi(int Serial);

}  // namespace simulacao

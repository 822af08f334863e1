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
  // Each dealership's cash register (1) is open every day of March but one, on which it has no
  // balance row, and another, which it has closed; 0 for none.
  std::map<std::pair<int, int>, int> DiaSemCaixa, DiaCaixaEncerrado;
  // Calendar days after the sale of a new vehicle that its purchase's payable falls due, by the
  // dealership's financial parameters; 0 keeps the purchase's own due dates.
  std::map<std::pair<int, int>, int> DiasVencimentoVeiculo;
  const TipoServico *Tipo(int Empresa, int Revenda, int Codigo) const;
  const TipoDespesa *Despesa(int Empresa, int Codigo) const;
};

// Draws the vehicle side for the dealerships of C (their inventory-date choice comes from
// Revenda::DataInventario, and now and then a dealership has no vehicle parameters at all).
CenarioVeiculos GeraVeiculos(Sorte &S, const Cenario &C);
// Writes its reference rows (committed) through Conexao: families, models, fiscal class, vehicle
// parameters, service kinds, expense kinds, the vehicle transaction types and the formula lines,
// the cash condition (kCondicaoCaixa) with the registers and their days, and the payables' due
// days of sold vehicles.
void EscreveVeiculos(const Cenario &C, const CenarioVeiculos &V, data::Connection &Conexao);

// Paid in cash at the dealership's register 1.
constexpr int kCondicaoCaixa = 48;

// A 17-character chassis number from a serial, with leading zeros in its serial part.
QString Chassi(int Serial);

}  // namespace simulacao

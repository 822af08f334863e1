#pragma once
// The vehicles and the workshop of a simulated month: vehicles entered, given expenses, served in
// the workshop (several orders per attendance, some before the vehicle came in, some closed at
// midnight or at the last second of a day), sold, returned by the customer and entered again as
// used, at any dealership of either company. After every step the stock position the reports
// build (now, and on inventory dates from the movements) is run, and each vehicle's cost must be
// what it was bought for plus its expenses less its internal services, each counted once.
// Purchases and sales are paid in three or seven instalments, at thirty days, or with a down
// payment at the dealership's register, and integrated into financial titles through the real
// integration in the invoice's own transaction: the titles add up to the invoice to the cent, a
// new vehicle's sale re-dates its purchase's payable, and an integration refused (the register
// closed that day) leaves no row of the invoice behind.

#include <cstdint>

#include "tests/simulacao/nucleo/SimulacaoMes.h"

namespace simulacao {

struct OpcoesVeiculos {
  int Dias = 6;             // business days of the month that are run
  int OperacoesPorDia = 6;  // vehicle and workshop operations drawn per day
};

// Runs the vehicle month of Semente on a fresh database. Needs a QApplication and
// QELVADI_SOURCE_DIR, as SimulaMes.
Resultado SimulaVeiculos(std::uint64_t Semente, const OpcoesVeiculos &O = {});

}  // namespace simulacao

#pragma once
// Customers' advances over a simulated month: sales paid with more than their value leave the
// change as an advance, later sales of the same customer (at any dealership of the company) use
// part of it, all of it, or more than is left, each integrated into titles as the closing of a
// sale does. After every step each advance and its uses must add up to the advance, to the cent,
// and its status follow its balance; a use beyond the balance is refused and writes nothing.

#include <cstdint>

#include "tests/simulacao/nucleo/SimulacaoMes.h"

namespace simulacao {

struct OpcoesFinanceiro {
  int Dias = 5;
  int OperacoesPorDia = 5;
};

Resultado SimulaFinanceiro(std::uint64_t Semente, const OpcoesFinanceiro &O = {});

}  // namespace simulacao

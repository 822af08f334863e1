// Customers' advances over a month on a few fixed seeds: left by one sale, used in part, in full
// or beyond what is left by later ones, with every advance and its uses adding up to the advance
// after every step. tools/simula-mes --financeiro runs many more seeds.
#include <gtest/gtest.h>

#include "tests/simulacao/nucleo/SimulacaoFinanceiro.h"

namespace {

class FinanceiroSimulado : public ::testing::TestWithParam<int> {};

TEST_P(FinanceiroSimulado, AdiantamentoEUsosSomamOAdiantamento) {
  const simulacao::Resultado r = simulacao::SimulaFinanceiro(std::uint64_t(GetParam()));
  EXPECT_TRUE(r.Falhas.isEmpty()) << r.Relatorio().toStdString();
  EXPECT_GT(r.Operacoes.count(QStringLiteral("adiantamento deixado")), 0u) << "semente " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Sementes, FinanceiroSimulado, ::testing::Values(1, 2, 3, 20261215));

}  // namespace

// The vehicles and the workshop of a month on a few fixed seeds: entries, expenses, attendances
// with several orders, sales, returns and entries again, with the stock position and its cost
// checked after every step; the purchases and sales paid in instalments or with a down payment at
// the register, integrated into titles that add up to each invoice. tools/simula-mes --veiculos runs many more seeds.
#include <gtest/gtest.h>

#include "tests/simulacao/nucleo/GeradorVeiculos.h"
#include "tests/simulacao/nucleo/SimulacaoVeiculos.h"

namespace {

TEST(GeradorVeiculos, ChassiComZerosAEsquerda) {
  EXPECT_EQ(simulacao::Chassi(42), QStringLiteral("9BW0ZZZ0000000042"));
  EXPECT_EQ(simulacao::Chassi(42).size(), 17);
}

class VeiculosSimulados : public ::testing::TestWithParam<int> {};

TEST_P(VeiculosSimulados, CustoDoEstoqueAposCadaPasso) {
  const simulacao::Resultado r = simulacao::SimulaVeiculos(std::uint64_t(GetParam()));
  EXPECT_TRUE(r.Falhas.isEmpty()) << r.Relatorio().toStdString();
  EXPECT_GT(r.Operacoes.count(QStringLiteral("atendimento de oficina")), 0u) << "semente " << GetParam();
  EXPECT_GT(r.Operacoes.count(QStringLiteral("venda integrada")), 0u) << "semente " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Sementes, VeiculosSimulados, ::testing::Values(1, 2, 3, 20261215));

}  // namespace

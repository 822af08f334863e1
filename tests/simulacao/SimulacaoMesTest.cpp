// A dealership's month on a few fixed seeds: purchases consolidated and posted (some from
// suppliers under Simples Nacional), sales closed with their receivables (NF-e of layouts 4.00,
// 3.10 and 2.00), parts sold before their entry, attendances of several sales, workshop invoices
// of services, instalments by bank slip, customers' returns through the return plan, returns to
// suppliers (some beyond the stock) and cancellations, with the books checked after every step;
// the month's close rebuilds the ICMS moving averages. tools/simula-mes runs many more seeds.
#include <gtest/gtest.h>

#include "tests/simulacao/nucleo/Gerador.h"
#include "tests/simulacao/nucleo/SimulacaoMes.h"

namespace {

TEST(GeradorSimulacao, DocumentosComDigitosValidosEZerosAEsquerda) {
  // Worked by hand: CPF 000.000.001-91 and CNPJ 00.000.000/0001-91.
  EXPECT_EQ(simulacao::ComDigitosCPF(QStringLiteral("000000001")), QStringLiteral("00000000191"));
  EXPECT_EQ(simulacao::ComDigitosCNPJ(QStringLiteral("000000000001")), QStringLiteral("00000000000191"));
  EXPECT_EQ(simulacao::ComDigitosCNPJ(QStringLiteral("112223330001")), QStringLiteral("11222333000181"));
}

TEST(GeradorSimulacao, AMesmaSementeDaOMesmoCenario) {
  simulacao::Sorte a(7), b(7);
  const simulacao::Cenario x = simulacao::Gera(a), y = simulacao::Gera(b);
  ASSERT_EQ(x.Pecas.size(), y.Pecas.size());
  for (int i = 0; i < x.Pecas.size(); ++i) EXPECT_EQ(x.Pecas[i].CustoBase, y.Pecas[i].CustoBase);
  EXPECT_EQ(x.Clientes[0].Documento, y.Clientes[0].Documento);
}

// A customer's CPF is drawn with leading zeros, but never all of them: 000.000.000-00 names no
// one, and the NF-e writers refuse a recipient named by it.
TEST(GeradorSimulacao, NenhumDocumentoSoDeZeros) {
  for (std::uint64_t semente = 1; semente <= 3000; ++semente) {
    simulacao::Sorte s(semente);
    const simulacao::Cenario c = simulacao::Gera(s);
    for (const simulacao::Pessoa &p : c.Clientes + c.Fornecedores)
      EXPECT_NE(p.Documento.count(u'0'), p.Documento.size()) << "semente " << semente << " " << p.Nome.toStdString();
  }
}

class MesSimulado : public ::testing::TestWithParam<int> {};

// Every seed runs its month at full size (eight days of five operations) with every road open:
// price groups of the three kinds, purchases typed and read from the supplier's NF-e, dealerships
// under Simples Nacional and the normal regime.
TEST_P(MesSimulado, LivrosFechamAposCadaPasso) {
  const simulacao::Opcoes o;
  const simulacao::Resultado r = simulacao::SimulaMes(std::uint64_t(GetParam()), o);
  EXPECT_TRUE(r.Falhas.isEmpty()) << r.Relatorio().toStdString();
  int operacoes = 0;
  for (const auto &[k, n] : r.Operacoes) operacoes += n;
  EXPECT_GT(operacoes, 10) << "semente " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Sementes, MesSimulado, ::testing::Values(1, 2, 3, 20261215));

}  // namespace

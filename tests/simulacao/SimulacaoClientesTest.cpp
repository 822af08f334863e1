// Customers as they are typed, on a few fixed seeds: every data-lake customer and store record,
// LGPD log entry, SMS contact and NF-e recipient built from them by the real modules equals, field
// by field, the columns it came from after only its layout's formatting. tools/simula-mes
// --clientes runs many more seeds.
#include <gtest/gtest.h>

#include "tests/simulacao/nucleo/GeradorClientes.h"
#include "tests/simulacao/nucleo/SimulacaoClientes.h"

namespace {

TEST(GeradorClientes, MesmaSementeMesmosClientesComAsFormasDigitadas) {
  simulacao::Sorte a(11), b(11);
  simulacao::CenarioClientes x = simulacao::GeraCenarioClientes(a), y = simulacao::GeraCenarioClientes(b);
  const QVector<simulacao::ClienteDigitado> cx = simulacao::GeraClientes(a, x, 40), cy = simulacao::GeraClientes(b, y, 40);
  ASSERT_EQ(cx.size(), cy.size());
  bool nove = false, semDDD = false, zeros = false, longo = false, estrangeiro = false, nulo = false, minusculo = false;
  for (int i = 0; i < cx.size(); ++i) {
    EXPECT_EQ(cx[i].Nome, cy[i].Nome);
    EXPECT_EQ(cx[i].Celular, cy[i].Celular);
    nove = nove || simulacao::SoDigitos(cx[i].Celular).size() == 9;
    semDDD = semDDD || (!cx[i].Celular.isEmpty() && simulacao::SoDigitos(cx[i].DDDCelular).isEmpty());
    zeros = zeros || cx[i].Documento.startsWith(QStringLiteral("000"));
    longo = longo || cx[i].Nome.size() > 60;
    estrangeiro = estrangeiro || cx[i].Estrangeiro;
    nulo = nulo || cx[i].FisjurNulo;
    minusculo = minusculo || cx[i].Fisjur == u"f" || cx[i].Fisjur == u"j";
  }
  EXPECT_TRUE(nove && semDDD && zeros && longo && estrangeiro && nulo && minusculo);
}

class ClientesSimulados : public ::testing::TestWithParam<int> {};

TEST_P(ClientesSimulados, RegistrosEnviadosIguaisAsLinhas) {
  const simulacao::Resultado r = simulacao::SimulaClientes(std::uint64_t(GetParam()));
  EXPECT_TRUE(r.Falhas.isEmpty()) << r.Relatorio().toStdString();
  EXPECT_GT(r.Operacoes.count(QStringLiteral("registros de cliente conferidos")), 0u) << "semente " << GetParam();
  EXPECT_GT(r.Operacoes.count(QStringLiteral("destinatários NF-e conferidos")), 0u) << "semente " << GetParam();
}

// Seeds 1 and 2 draw phone columns of text and of integers.
INSTANTIATE_TEST_SUITE_P(Sementes, ClientesSimulados, ::testing::Values(1, 2, 3, 20261215));

}  // namespace

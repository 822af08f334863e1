// Customer credit of the general module pair on a real database: open receivables by month, the
// unbilled value per switch (and a FORD dealership's marketplace), and the long credit check's
// exposure, code 14 and its merge with the rule set.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "modules/general/udmGeral.h"
#include "platform/runtime/DateFormat.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/SementeTitulos.h"

namespace {

TDateTime D(int a, int m, int d) { return runtime::EncodeDate(a, m, d); }

class CreditoGeral : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    apl.SetDataProcessamento(D(2026, 6, 15));
  }
  void Executa(std::initializer_list<const char *> comandos) {
    for (const char *sql : comandos) ConexaoBanco::Executa(QString::fromUtf8(sql));
  }
  std::unique_ptr<data::Connection> outra = db.OpenAnother();
  testsupport::SementeTitulos titulos{*outra, 1, 2};
};

struct Mes {
  const char *mes;
  double valor, saldo;
};

}  // namespace

TEST_F(CreditoGeral, TitulosAbertosPorMes) {
  Executa({
      "insert into FAT_CLIENTE (CLIENTE, LIMITE_CREDITO) values (1, 1000)",
      "insert into FAT_CLIENTE (CLIENTE, LIMITE_CREDITO) values (2, 1000)",
      "insert into FAT_CLIENTE (CLIENTE, LIMITE_CREDITO) values (3, 500.5)",
      "insert into FAT_CLIENTE (CLIENTE, LIMITE_CREDITO) values (6, 1000)",
      "insert into FAT_CLIENTE (CLIENTE, LIMITE_CREDITO) values (7, 1000)",
      "insert into FAT_CLIENTE (CLIENTE, GRUPO_CLIENTE) values (4, 5)",
      "insert into FAT_CLIENTE (CLIENTE, GRUPO_CLIENTE) values (5, 5)",
      "insert into FAT_GRUPO_CLIENTE (GRUPO_CLIENTE, LIMITE_CREDITO) values (5, 2000)",
      "insert into FAT_GRUPO_CLIENTE (GRUPO_CLIENTE, LIMITE_CREDITO) values (6, 2000)",
  });
  titulos.Titulo(1, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 10), 300);
  // A title of 137.70 with 45.90 paid and 45.90 returned: 45.90 open.
  const int devolvido = titulos.Titulo(1, QStringLiteral("CR"), QStringLiteral("PP"), D(2026, 8, 10), 137.70);
  titulos.Pagamento(devolvido, 45.90);
  titulos.Devolucao(devolvido, 45.90);
  // Customer 2: July 200 and 100 less 50 paid; August fully paid (still listed); nothing else counts.
  titulos.Titulo(2, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 1), 200);
  titulos.Pagamento(titulos.Titulo(2, QStringLiteral("CR"), QStringLiteral("PP"), D(2026, 7, 31), 100), 50);
  titulos.Pagamento(titulos.Titulo(2, QStringLiteral("CR"), QStringLiteral("PP"), D(2026, 8, 5), 100), 100);
  titulos.Titulo(2, QStringLiteral("CH"), QStringLiteral("EM"), D(2026, 7, 1), 1000);
  titulos.Titulo(2, QStringLiteral("CR"), QStringLiteral("CA"), D(2026, 7, 1), 1000);
  titulos.Titulo(2, QStringLiteral("CR"), QStringLiteral("CD"), D(2026, 7, 1), 1000);
  titulos.TituloVendaVeiculo(2, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 1), 1000);
  // Customer 3: three months, overdue ones included.
  titulos.Titulo(3, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 9, 1), 30);
  titulos.Titulo(3, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 5, 1), 10.25);
  titulos.Titulo(3, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 6, 1), 20);
  // Customer 7: July 45.90 open, and 100.00 paid with 15.30 of interest, which pays nothing of it.
  titulos.Titulo(7, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 5), 45.90);
  titulos.Pagamento(titulos.Titulo(7, QStringLiteral("CR"), QStringLiteral("PP"), D(2026, 7, 20), 100), 115.30);
  // Group 5: customers 4 and 5 in the same month.
  titulos.Titulo(4, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 1), 400);
  titulos.Titulo(5, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 2), 600);

  struct Caso {
    int cliente, grupo;
    bool resultado;
    std::vector<Mes> meses;
  };
  const Caso casos[] = {
      {1, 0, true, {{"07/2026", 300, 700}, {"08/2026", 45.90, 954.10}}},
      {2, 0, true, {{"07/2026", 250, 750}, {"08/2026", 0, 1000}}},
      {3, 0, true, {{"05/2026", 10.25, 490.25}, {"06/2026", 20, 480.5}, {"09/2026", 30, 470.5}}},
      {6, 0, false, {}},   // no open titles
      {7, 0, true, {{"07/2026", 45.90, 954.10}}},
      {0, 5, true, {{"07/2026", 1000, 1000}}},
      {0, 6, false, {}},   // a group without customers
  };
  TdmGeral geral;
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.cliente << "/" << c.grupo);
    data::ClientDataSet *ds = nullptr;
    EXPECT_EQ(geral.ValorTitulosAbertoMensal(ds, c.cliente, c.grupo), c.resultado);
    ASSERT_NE(ds, nullptr);
    ASSERT_TRUE(ds->Active());
    ASSERT_EQ(ds->RecordCount(), int(c.meses.size()));
    EXPECT_EQ(ds->FieldNames(), QStringList({"MES", "VALOR", "SALDO"}));
    ds->First();
    for (const Mes &m : c.meses) {
      EXPECT_EQ(ds->FieldByName(QStringLiteral("MES")).AsString(), m.mes);
      EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("VALOR")).AsFloat(), m.valor);
      EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("SALDO")).AsFloat(), m.saldo);
      ds->Next();
    }
  }
}

TEST_F(CreditoGeral, ValoresNaoFaturadosPorChave) {
  Executa({
      "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO, BLOQUEIA_CREDITO) values (1, 5, 'P', 'S')",
      "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO, BLOQUEIA_CREDITO) values (1, 6, 'V', 'N')",
      "insert into FAT_CLIENTE (CLIENTE, GRUPO_CLIENTE) values (10, 9)",
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA) values (1, 2)",
      "insert into FOR_PARAMETRO (EMPRESA, REVENDA, INTEGRA_AUTO_BUSCA) values (1, 2, 'S')",
      // Counter: 100 open (300 blocking, 50 not; parts 400), 101 in progress (20; parts 70 do not
      // count), 102 closed; 103 a marketplace order paid by PIX, 104 one paid by dealer credit.
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CLIENTE_FATURAMENTO, ORIGEM, SITUACAO) values "
      "(1, 2, 100, 10, 'P', 0)",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CLIENTE_FATURAMENTO, ORIGEM, SITUACAO) values "
      "(1, 2, 101, 10, 'P', 1)",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CLIENTE_FATURAMENTO, ORIGEM, SITUACAO) values "
      "(1, 2, 102, 10, 'P', 2)",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CLIENTE_FATURAMENTO, ORIGEM, SITUACAO) values "
      "(1, 2, 103, 10, 'P', 0)",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CLIENTE_FATURAMENTO, ORIGEM, SITUACAO) values "
      "(1, 2, 104, 10, 'P', 0)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 100, 1, 'P', 5, 30, 1, 300)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 100, 1, 'P', 6, 0, 2, 50)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 101, 1, 'P', 5, 30, 1, 20)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 102, 1, 'P', 5, 30, 1, 1000)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 103, 1, 'P', 5, 30, 1, 500)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 104, 1, 'P', 5, 30, 1, 7)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, VAL_TOTAL) values (1, 2, 100, 400)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, VAL_TOTAL) values (1, 2, 101, 70)",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORDER_ID_AUTO_BUSCA) values (1, 2, 103, 77)",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORDER_ID_AUTO_BUSCA) values (1, 2, 104, 78)",
      "insert into FOR_AUTO_BUSCA_PEDIDO (EMPRESA, REVENDA, ORDER_ID, PAYMENT_CODE) values (1, 2, 77, 'PIX')",
      "insert into FOR_AUTO_BUSCA_PEDIDO (EMPRESA, REVENDA, ORDER_ID, PAYMENT_CODE) values (1, 2, 78, 'DEALER_CREDIT')",
      // Workshop order 2000 of attendance 200, a revision request without budget: parts
      // 2 x 50 - 10 and a 100 service (190); its live revision forms 150, a closed external one 999.
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CLIENTE_FATURAMENTO, ORIGEM, SITUACAO) values "
      "(1, 2, 200, 10, 'O', 0)",
      "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SERVICO_REVISAO, SERVICO_EXTERNO) values "
      "(1, 2, 2000, 200, 1, 9)",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) values (1, 2, 200, 1, 'R')",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) values (1, 2, 200, 2, 'E')",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM, QUANTIDADE, VAL_UNITARIO, "
      "VAL_DESCONTO) values (1, 2, 200, 1, 1, 2, 50, 10)",
      "insert into OFI_SERVICO_SOLICITADO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM, QUANTIDADE, VAL_UNITARIO) "
      "values (1, 2, 200, 1, 1, 1, 100)",
      "insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, ORIGEM, CONDICAO, NRO_DIAS, VALOR) "
      "values (1, 2, 2000, 'R', 'P', 5, 30, 150)",
      "insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, ORIGEM, CONDICAO, NRO_DIAS, VALOR) "
      "values (1, 2, 2000, 'E', 'P', 5, 30, 999)",
      // Budgets: attendance 300's is valid until 30/06 (an external request of 80, forms of 60);
      // 301's expired on 01/06.
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CLIENTE_FATURAMENTO, ORIGEM, SITUACAO) values "
      "(1, 2, 300, 10, 'O', 0)",
      "insert into OFI_ORCAMENTO (EMPRESA, REVENDA, CONTATO, NRO_ORCAMENTO, DTA_VALIDADE) values (1, 2, 300, 1, "
      "'2026-06-30')",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS, NRO_ORCAMENTO) values "
      "(1, 2, 300, 1, 'E', 1)",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM, QUANTIDADE, VAL_UNITARIO) "
      "values (1, 2, 300, 1, 1, 1, 80)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 300, 1, 'P', 5, 30, 1, 60)",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CLIENTE_FATURAMENTO, ORIGEM, SITUACAO) values "
      "(1, 2, 301, 10, 'O', 0)",
      "insert into OFI_ORCAMENTO (EMPRESA, REVENDA, CONTATO, NRO_ORCAMENTO, DTA_VALIDADE) values (1, 2, 301, 1, "
      "'2026-06-01')",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS, NRO_ORCAMENTO) values "
      "(1, 2, 301, 1, 'E', 1)",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM, QUANTIDADE, VAL_UNITARIO) "
      "values (1, 2, 301, 1, 1, 1, 5000)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 301, 1, 'P', 5, 30, 1, 5000)",
  });
  struct Caso {
    const char *balcao, *oficina, *orcamentos, *todo, *marca;
    int cliente, grupo, contato;
    bool atual;
    double esperado;
  };
  const Caso casos[] = {
      {"N", "N", "N", "N", "", 10, 0, 0, false, 0},
      {"S", "N", "N", "N", "", 10, 0, 0, false, 827},
      {"S", "N", "N", "S", "", 10, 0, 0, false, 400},
      {"S", "N", "N", "N", "", 10, 0, 100, false, 527},  // the contact in progress left out
      {"S", "N", "N", "N", "", 10, 0, 100, true, 827},
      {"S", "N", "N", "N", "", 11, 0, 0, false, 0},
      {"S", "N", "N", "N", "", 0, 9, 0, false, 827},
      {"N", "S", "N", "N", "", 10, 0, 0, false, 150},
      {"N", "S", "N", "S", "", 10, 0, 0, false, 190},
      {"N", "N", "S", "N", "", 10, 0, 0, false, 60},
      {"N", "N", "S", "S", "", 10, 0, 0, false, 80},
      {"S", "S", "S", "N", "", 10, 0, 0, false, 1037},
      // FORD with the marketplace on: counter sales without an order or paid by dealer credit.
      {"N", "N", "N", "N", "FORD", 10, 0, 0, false, 327},
      {"S", "N", "N", "N", "FORD", 10, 0, 0, false, 327},
      {"N", "N", "N", "N", "VW", 10, 0, 0, false, 0},
  };
  TdmGeral geral;
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.balcao << c.oficina << c.orcamentos << c.todo << " " << c.marca << " "
                                    << c.cliente << "/" << c.grupo << "/" << c.contato);
    ConexaoBanco::Executa(QStringLiteral("update FIN_PARAMETRO set SOMAR_VENDAS_BALCAO = '%1', SOMAR_VENDAS_OFICINA = "
                                         "'%2', SOMAR_VENDAS_ORCAMENTOS = '%3', SOMAR_TODO_ATENDIMENTO = '%4'")
                              .arg(QLatin1String(c.balcao), QLatin1String(c.oficina), QLatin1String(c.orcamentos),
                                   QLatin1String(c.todo)));
    apl.SetMarca(QString::fromLatin1(c.marca));
    EXPECT_DOUBLE_EQ(geral.BuscaValoresNaoFaturados(c.cliente, c.grupo, c.contato, c.atual), c.esperado);
  }
}

// One workshop attendance with two service orders: the attendance's requests are its own, not
// each order's. Its one revision request (3 x 15.30 = 45.90) counts once; the orders' payment
// forms (100.33 and 33.34) each once, by the order they belong to: 133.67.
TEST_F(CreditoGeral, DuasOrdensNoMesmoAtendimentoContamUmaVez) {
  Executa({
      "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO, BLOQUEIA_CREDITO) values (1, 5, 'P', 'S')",
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, SOMAR_VENDAS_BALCAO, SOMAR_VENDAS_OFICINA, "
      "SOMAR_VENDAS_ORCAMENTOS) values (1, 2, 'N', 'S', 'N')",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CLIENTE_FATURAMENTO, ORIGEM, SITUACAO) values "
      "(1, 2, 210, 10, 'O', 0)",
      "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SERVICO_REVISAO) values (1, 2, 2100, 210, 1)",
      "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SERVICO_REVISAO) values (1, 2, 2101, 210, 1)",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) values (1, 2, 210, 1, 'R')",
      "insert into OFI_SERVICO_SOLICITADO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM, QUANTIDADE, VAL_UNITARIO) "
      "values (1, 2, 210, 1, 1, 3, 15.30)",
      "insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, ORIGEM, CONDICAO, NRO_DIAS, VALOR) "
      "values (1, 2, 2100, 'R', 'P', 5, 30, 100.33)",
      "insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, ORIGEM, CONDICAO, NRO_DIAS, VALOR) "
      "values (1, 2, 2101, 'R', 'P', 5, 30, 33.34)",
  });
  TdmGeral geral;
  for (const auto &[todo, esperado] : {std::pair{"S", 45.90}, std::pair{"N", 133.67}}) {
    SCOPED_TRACE(todo);
    ConexaoBanco::Executa(QStringLiteral("update FIN_PARAMETRO set SOMAR_TODO_ATENDIMENTO = '%1'").arg(QLatin1String(todo)));
    EXPECT_NEAR(geral.BuscaValoresNaoFaturados(10, 0, 0, false), esperado, 0.0001);
  }
}

// One order whose revision requests are one typed in (3 x 15.30 = 45.90) and one from a budget
// (10.00): its revision payment form (45.90) is the order's, whichever request it pays. The
// workshop sum and the budget sum together count it once; the requests' own values go each to
// its sum.
TEST_F(CreditoGeral, FormaDaOrdemComESemOrcamentoContaUmaVez) {
  Executa({
      "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO, BLOQUEIA_CREDITO) values (1, 5, 'P', 'S')",
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA) values (1, 2)",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CLIENTE_FATURAMENTO, ORIGEM, SITUACAO) values "
      "(1, 2, 220, 10, 'O', 0)",
      "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SERVICO_REVISAO) values (1, 2, 2200, 220, 1)",
      "insert into OFI_ORCAMENTO (EMPRESA, REVENDA, CONTATO, NRO_ORCAMENTO, DTA_VALIDADE) values (1, 2, 220, 1, "
      "'2026-06-30')",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) values (1, 2, 220, 1, 'R')",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS, NRO_ORCAMENTO) values "
      "(1, 2, 220, 2, 'R', 1)",
      "insert into OFI_SERVICO_SOLICITADO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM, QUANTIDADE, VAL_UNITARIO) "
      "values (1, 2, 220, 1, 1, 3, 15.30)",
      "insert into OFI_SERVICO_SOLICITADO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM, QUANTIDADE, VAL_UNITARIO) "
      "values (1, 2, 220, 2, 1, 1, 10)",
      "insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, ORIGEM, CONDICAO, NRO_DIAS, VALOR) "
      "values (1, 2, 2200, 'R', 'P', 5, 30, 45.90)",
  });
  const struct {
    const char *oficina, *orcamentos, *todo;
    double esperado;
  } casos[] = {
      {"S", "S", "N", 45.90}, {"S", "N", "N", 45.90}, {"N", "S", "N", 45.90},
      {"S", "S", "S", 55.90}, {"S", "N", "S", 45.90}, {"N", "S", "S", 10.00},
  };
  TdmGeral geral;
  for (const auto &c : casos) {
    SCOPED_TRACE(testing::Message() << c.oficina << c.orcamentos << c.todo);
    ConexaoBanco::Executa(QStringLiteral("update FIN_PARAMETRO set SOMAR_VENDAS_OFICINA = '%1', "
                                         "SOMAR_VENDAS_ORCAMENTOS = '%2', SOMAR_TODO_ATENDIMENTO = '%3'")
                              .arg(QLatin1String(c.oficina), QLatin1String(c.orcamentos), QLatin1String(c.todo)));
    EXPECT_NEAR(geral.BuscaValoresNaoFaturados(10, 0, 0, false), c.esperado, 0.0001);
  }
}

TEST_F(CreditoGeral, ExposicaoECodigo14) {
  Executa({
      // Receivables and checks count; no blocking days at the counter.
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, CONS_LIMITECRED_CTARECEBER, DIAS_BLOQUEIO_CREDITO, "
      "DIAS_BLOQUEIO_CREDITO_BALCAO) values (1, 2, 'S', 0, 'S')",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (20, '2', 1000)",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (21, '3', 100)",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (22, '0', 0)",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (24, '5', 1000)",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (25, '2', 600.30)",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (26, '2', 50)",
  });
  const TDateTime futuro = D(2026, 7, 1);
  // Customer 20: 800 due later less a 100 return, a 5000 vehicle sale; 600 part-paid with 200 paid;
  // 300 overdue and a 250 overdue vehicle sale. Exposure 700 + 400 = 1100; overdue 300.
  titulos.Devolucao(titulos.Titulo(20, QStringLiteral("CR"), QStringLiteral("EM"), futuro, 800), 100);
  titulos.TituloVendaVeiculo(20, QStringLiteral("CR"), QStringLiteral("EM"), futuro, 5000);
  titulos.Pagamento(titulos.Titulo(20, QStringLiteral("CR"), QStringLiteral("PP"), D(2026, 8, 1), 600), 200);
  titulos.Titulo(20, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 6, 10), 300);
  titulos.TituloVendaVeiculo(20, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 6, 1), 250);
  titulos.Titulo(20, QStringLiteral("CH"), QStringLiteral("EM"), futuro, 10000);  // a kind not switched on
  titulos.Titulo(21, QStringLiteral("CR"), QStringLiteral("EM"), futuro, 500);
  titulos.Titulo(22, QStringLiteral("CR"), QStringLiteral("EM"), futuro, 500);
  titulos.Titulo(23, QStringLiteral("CR"), QStringLiteral("EM"), futuro, 10);
  // A part-paid title of 100 with 150 paid (interest included) leaves nothing open.
  titulos.Pagamento(titulos.Titulo(24, QStringLiteral("CR"), QStringLiteral("PP"), futuro, 100), 150);
  // Customer 25: 600.10 due later and 100.20 part-paid with 100.00 paid: 600.30, the limit itself.
  titulos.Titulo(25, QStringLiteral("CR"), QStringLiteral("EM"), futuro, 600.10);
  titulos.Pagamento(titulos.Titulo(25, QStringLiteral("CR"), QStringLiteral("PP"), futuro, 100.20), 100);
  // Customer 26: 100.00 part-paid with 145.90 paid (interest included) and 137.70 with 45.90
  // paid: the first owes nothing and the second 91.80; the first one's interest pays none of it.
  titulos.Pagamento(titulos.Titulo(26, QStringLiteral("CR"), QStringLiteral("PP"), futuro, 100), 145.90);
  titulos.Pagamento(titulos.Titulo(26, QStringLiteral("CR"), QStringLiteral("PP"), futuro, 137.70), 45.90);

  struct Caso {
    int cliente, status, codigo;
    double prazo, vencido;
  };
  const Caso casos[] = {
      {20, 1, 14, 1100, 300},  // the rule set is not asked
      {20, 4, 4, 1100, 550},   // it answers 4: the vehicle sale joins the overdue amount
      {21, 4, 14, 500, 0},     // it answers 11: 14 stays
      {22, 1, 0, 500, 0},      // block "0": never 14
      {23, 1, 14, 10, 0},      // no customer row: limit 0 and a block that is not "0"
      {24, 1, 13, 0, 0},       // within the limit: the rule set's code
      {25, 1, 10, 600.30, 0},  // exactly at the limit is not above it
      {26, 1, 14, 91.80, 0},   // each part-paid title's own balance
  };
  TdmGeral geral;
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.cliente << " status " << c.status);
    double prazo = -1, vencido = -1;
    EXPECT_EQ(geral.VerificaCreditoCliente(1, 2, 0, 0, 0, c.cliente, c.status, QString(), D(2000, 1, 1),
                                           QStringLiteral("ORACLE"), prazo, vencido, QString(), false),
              c.codigo);
    EXPECT_DOUBLE_EQ(prazo, c.prazo);
    EXPECT_DOUBLE_EQ(vencido, c.vencido);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
  // The short form is the rule set alone.
  EXPECT_EQ(geral.VerificaCreditoCliente(1, 2, 0, 0, 0, 20, 1, QString(), D(2026, 6, 15), QStringLiteral("INTERBASE"),
                                         QString()),
            4);
}

// A vehicle sale whose operation has two invoices of its contact is still one title: it comes off
// the exposure once. Each customer has an ordinary 800 due later and one vehicle-sale title, due
// later (500), part-paid (300 with 100 paid) or overdue (250): the exposure is the 800, above the
// 700 limit, and nothing is overdue but the vehicle sale.
TEST_F(CreditoGeral, VendaDeVeiculoComDuasNotasSaiUmaVez) {
  Executa({
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, CONS_LIMITECRED_CTARECEBER) values (1, 2, 'S')",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (70, '2', 700)",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (71, '2', 700)",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (72, '2', 700)",
  });
  // The second invoice of the title's operation (the builder numbers operation, contact and first
  // invoice 900000 + title).
  const auto segundaNota = [this](int titulo, int cliente) {
    ConexaoBanco::Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                                         "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, CLIENTE, CONTATO, OPERACAO) "
                                         "values (1, 2, %1, '1', 'V21', 1, %2, %3, %3)")
                              .arg(800000 + titulo)
                              .arg(cliente)
                              .arg(900000 + titulo));
  };
  const TDateTime futuro = D(2026, 7, 1);
  for (int cliente : {70, 71, 72}) titulos.Titulo(cliente, QStringLiteral("CR"), QStringLiteral("EM"), futuro, 800);
  segundaNota(titulos.TituloVendaVeiculo(70, QStringLiteral("CR"), QStringLiteral("EM"), futuro, 500), 70);
  const int parcial = titulos.TituloVendaVeiculo(71, QStringLiteral("CR"), QStringLiteral("PP"), futuro, 300);
  titulos.Pagamento(parcial, 100);
  segundaNota(parcial, 71);
  segundaNota(titulos.TituloVendaVeiculo(72, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 6, 1), 250), 72);

  TdmGeral geral;
  for (int cliente : {70, 71, 72}) {
    SCOPED_TRACE(cliente);
    double prazo = -1, vencido = -1;
    EXPECT_EQ(geral.VerificaCreditoCliente(1, 2, 0, 0, 0, cliente, 1, QString(), D(2026, 6, 15),
                                           QStringLiteral("INTERBASE"), prazo, vencido, QString(), false),
              14);
    EXPECT_DOUBLE_EQ(prazo, 800);
    EXPECT_DOUBLE_EQ(vencido, 0);
  }
}

// A return comes off the exposure only with the title it returns: a vehicle sale's title is out
// of it already, and an overdue one was never in it. Each customer has a limit of 770.00.
TEST_F(CreditoGeral, DevolucaoSaiComSeuTitulo) {
  Executa({
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, CONS_LIMITECRED_CTARECEBER) values (1, 2, 'S')",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (80, '2', 770)",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (81, '2', 770)",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (82, '2', 770)",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (83, '2', 770)",
  });
  const TDateTime futuro = D(2026, 7, 1);
  const QString CR = QStringLiteral("CR"), EM = QStringLiteral("EM");
  for (int cliente : {80, 81}) titulos.Titulo(cliente, CR, EM, futuro, 800);
  // 80: a vehicle sale of 137.70 due later with 45.90 returned twice.
  const int veiculo = titulos.TituloVendaVeiculo(80, CR, EM, futuro, 137.70);
  titulos.Devolucao(veiculo, 45.90);
  titulos.Devolucao(veiculo, 45.90);
  // 81: an overdue 137.70 with 45.90 returned twice; the overdue amount is the title's.
  const int vencido = titulos.Titulo(81, CR, EM, D(2026, 6, 1), 137.70);
  titulos.Devolucao(vencido, 45.90);
  titulos.Devolucao(vencido, 45.90);
  // 82: the returns of a title due later still come off it: 800.00 - 2 x 45.90 = 708.20.
  const int comum = titulos.Titulo(82, CR, EM, futuro, 800);
  titulos.Devolucao(comum, 45.90);
  titulos.Devolucao(comum, 45.90);
  // 83: so do those of a part-paid title, as its payments do: 800.00 - 45.90 paid - 45.90
  // returned = 708.20; and a part-paid 100.00 returned whole and paid 45.90 owes nothing.
  const int parcial = titulos.Titulo(83, CR, QStringLiteral("PP"), futuro, 800);
  titulos.Pagamento(parcial, 45.90);
  titulos.Devolucao(parcial, 45.90);
  const int devolvido = titulos.Titulo(83, CR, QStringLiteral("PP"), futuro, 100);
  titulos.Pagamento(devolvido, 45.90);
  titulos.Devolucao(devolvido, 100);

  struct Caso {
    int cliente, codigo;
    double prazo, vencido;
  };
  const Caso casos[] = {
      {80, 14, 800, 0},
      {81, 14, 800, 137.70},
      {82, 10, 708.20, 0},
      {83, 10, 708.20, 0},
  };
  TdmGeral geral;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.cliente);
    double prazo = -1, vencido = -1;
    EXPECT_EQ(geral.VerificaCreditoCliente(1, 2, 0, 0, 0, c.cliente, 1, QString(), D(2026, 6, 15),
                                           QStringLiteral("INTERBASE"), prazo, vencido, QString(), false),
              c.codigo);
    EXPECT_NEAR(prazo, c.prazo, 1e-9);
    EXPECT_NEAR(vencido, c.vencido, 1e-9);
  }
}

TEST_F(CreditoGeral, GrupoMensalENaoFaturado) {
  Executa({
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, UTILIZAR_LIMITE_GRUPO, CONS_LIMITECRED_CTARECEBER) "
      "values (1, 3, 'S', 'S')",
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, LIMITE_CREDITO_MENSAL, CONS_LIMITECRED_CTARECEBER) "
      "values (1, 4, 'S', 'S')",
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, CONS_LIMITECRED_CTARECEBER, SOMAR_VENDAS_NAOREALIZADAS, "
      "SOMAR_VENDAS_BALCAO, SOMAR_TODO_ATENDIMENTO) values (1, 5, 'S', 'S', 'S', 'S')",
      "insert into FAT_GRUPO_CLIENTE (GRUPO_CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (8, '2', 1000)",
      "insert into FAT_CLIENTE (CLIENTE, GRUPO_CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (30, 8, '0', 99999)",
      "insert into FAT_CLIENTE (CLIENTE, GRUPO_CLIENTE) values (31, 8)",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (40, '2', 1000)",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (50, '2', 1000)",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CLIENTE_FATURAMENTO, ORIGEM, SITUACAO) values "
      "(1, 5, 500, 50, 'P', 0)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, VAL_TOTAL) values (1, 5, 500, 600)",
  });
  titulos.Titulo(31, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 1), 1500);
  // Customer 40: July 700, August 1200, a September part-paid 500 with 100 paid.
  titulos.Titulo(40, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 10), 700);
  titulos.Titulo(40, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 8, 10), 1200);
  titulos.Pagamento(titulos.Titulo(40, QStringLiteral("CR"), QStringLiteral("PP"), D(2026, 9, 10), 500), 100);
  titulos.Titulo(50, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 10), 500);
  Executa({"insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (41, '2', 1000)"});
  titulos.Titulo(41, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 31), 600);
  const int fimDoDia = titulos.Titulo(41, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 31), 500);
  ConexaoBanco::Executa(
      QStringLiteral("update FIN_TITULO set DTA_VENCIMENTO = '2026-07-31 23:59:59' where TITULO = %1").arg(fimDoDia));
  titulos.Titulo(41, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 8, 1), 900);

  struct Caso {
    int revenda, cliente, contato;
    const char *parcelas;
    int codigo;
    double prazo;
  };
  const Caso casos[] = {
      {3, 30, 0, "", 14, 1500},  // the group's titles against the group's limit
      // July alone: 700, then every part-paid title (400): 1100.
      {4, 40, 0, "30||1", 14, 1100},
      // The loop stops at August (1200) before September; the tail adds 400.
      {4, 40, 0, "30||1\n60||1\n90||1", 14, 1600},
      // September alone: its 400 part-paid balance, counted once although the tail adds every one.
      {4, 40, 0, "90||1", 10, 400},
      // A month runs to the end of its last day: July 600 at 00:00 and 500 at 23:59:59 of the
      // 31st; August 900 from 00:00 of the 1st.
      {4, 41, 0, "30||1", 14, 1100},
      {4, 41, 0, "60||1", 10, 900},
      {5, 50, 0, "", 14, 1100},   // the unbilled 600 counts
      {5, 50, 500, "", 10, 500},  // ... but not the contact in progress
  };
  TdmGeral geral;
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.revenda << "/" << c.cliente << " " << c.parcelas);
    apl.SetRevenda(c.revenda);
    double prazo = -1, vencido = -1;
    EXPECT_EQ(geral.VerificaCreditoCliente(1, c.revenda, c.contato, 0, 0, c.cliente, 1, QString(), D(2026, 6, 15),
                                           QStringLiteral("INTERBASE"), prazo, vencido,
                                           QString::fromLatin1(c.parcelas), false),
              c.codigo);
    EXPECT_DOUBLE_EQ(prazo, c.prazo);
  }
}

// Monthly mode: the tail's part-paid balance and overdue amount stand in for the last month's, so
// a part-paid title due in an instalment's month, and a vehicle sale overdue in the processing
// month, count once. Customer 60: July 100 and a part-paid 45.90 with 15.30 paid (30.60); June
// 300 overdue and a 250 overdue vehicle sale.
TEST_F(CreditoGeral, MensalContaParcialmentePagoEVeiculoUmaVez) {
  Executa({
      "insert into FIN_PARAMETRO (EMPRESA, REVENDA, CONS_LIMITECRED_CTARECEBER, LIMITE_CREDITO_MENSAL, "
      "DIAS_BLOQUEIO_CREDITO, DIAS_BLOQUEIO_CREDITO_BALCAO) values (1, 2, 'S', 'S', 0, 'S')",
      "insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (60, '2', 1000)",
  });
  titulos.Titulo(60, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 7, 5), 100);
  titulos.Pagamento(titulos.Titulo(60, QStringLiteral("CR"), QStringLiteral("PP"), D(2026, 7, 10), 45.90), 15.30);
  titulos.Titulo(60, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 6, 10), 300);
  titulos.TituloVendaVeiculo(60, QStringLiteral("CR"), QStringLiteral("EM"), D(2026, 6, 1), 250);

  struct Caso {
    int status;
    const char *parcelas;
    int codigo;
    double prazo, vencido;
  };
  const Caso casos[] = {
      {1, "30||1", 4, 130.60, 300},           // July: 100 + 30.60
      {4, "0||1\n30||1", 4, 130.60, 550},    // the vehicle sale joins the overdue amount once
  };
  TdmGeral geral;
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.status << " " << c.parcelas);
    double prazo = -1, vencido = -1;
    EXPECT_EQ(geral.VerificaCreditoCliente(1, 2, 0, 0, 0, 60, c.status, QString(), D(2026, 6, 15),
                                           QStringLiteral("INTERBASE"), prazo, vencido,
                                           QString::fromLatin1(c.parcelas), false),
              c.codigo);
    EXPECT_NEAR(prazo, c.prazo, 1e-9);
    EXPECT_NEAR(vencido, c.vencido, 1e-9);
  }
}

TEST_F(CreditoGeral, ErroDoBancoDevolveOCursor) {
  Executa({"insert into FAT_CLIENTE (CLIENTE, BLOQUEIO_CREDITO, LIMITE_CREDITO) values (20, '2', 1000)"});
  apl.SetBancoDados(QStringLiteral("DB2"));  // date literals this database does not read
  TdmGeral geral;
  double prazo = 0, vencido = 0;
  EXPECT_THROW(geral.VerificaCreditoCliente(1, 2, 0, 0, 0, 20, 1, QString(), D(2026, 6, 15), QStringLiteral("DB2"),
                                            prazo, vencido, QString(), false),
               data::DataError);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The loyalty cost of Ford parts on the embedded database, one part at a time and from the bulk
// cache, and the price simulation that fills a dataset with it.
#include <gtest/gtest.h>

#include "modules/general/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "tests/core/ConexaoFixture.h"

namespace {

class CustoFidelidade : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    geral = std::make_unique<TdmGeral>();
    // Part 10: list 100, group A (30 %, single-phase 20 %), IPI 10 %, Ford; 11 the same with no
    // PIS base (COFINS only); 12 single-phase; 13 of another brand.
    Executa(QStringLiteral("insert into PEC_GRUPO_DESCONTO (EMPRESA, GRUPO_DESCONTO, PCT_DESCONTO, PCT_DESC_MONOFASICAS) "
                           "values (1, 'A', 30, 20)"));
    for (const char *p : {"10, 'FORD', 1, 1", "11, 'FORD', 0, 1", "12, 'FORD', 0, 0", "13, 'GM', 1, 1"})
      Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, MARCA, BASE_PIS, BASE_COFINS, "
                             "GRUPO_DESCONTO, PRECO_A_VISTA, ALIQUOTA_IPI) values (1, %1, 'A', 100, 10)")
                  .arg(QString::fromLatin1(p)));
    Executa(QStringLiteral("insert into FOR_PARAMETRO (EMPRESA, REVENDA, PERC_FIDELIDADE, FAT_AJUSTE_BA, FAT_AJUSTE_SP, "
                           "OPC_CALC_REPOS) values (1, 2, 2, 0.95, 0.9, 'B')"));
    Executa(QStringLiteral("insert into FOR_PARAMETRO (EMPRESA, REVENDA, PERC_FIDELIDADE, FAT_AJUSTE_BA, FAT_AJUSTE_SP, "
                           "OPC_CALC_REPOS) values (1, 3, 0, 1, 1, 'S')"));
  }
  void TearDown() override {
    geral.reset();
    ConexaoBanco::TearDown();
  }
  std::unique_ptr<TdmGeral> geral;
};

TEST_F(CustoFidelidade, FormulaNosDoisModos) {
  struct Caso {
    int item;
    double lote, custo;
  } casos[] = {
      {10, 0, 100 * 0.70 * 0.95 * 0.98 / 1.10},        // 59.245...
      {10, 5, 100 * 0.70 * 0.95 * 0.98 * 0.95 / 1.10},  // the batch percentage comes last
      {11, 0, 100 * 0.70 * 0.95 * 0.98 / 1.10},        // one base at 0 keeps the group discount
      {12, 0, 100 * 0.80 * 0.95 * 0.98 / 1.10},        // both at 0: the single-phase discount
      {13, 0, 0},                                      // not Ford
      {99, 0, 0},                                      // no such part
  };
  for (const Caso &c : casos)
    for (bool geralModo : {false, true})
      EXPECT_NEAR(geral->CalculaCustoFidelidade(1, 2, c.item, c.lote, geralModo), c.custo, 1e-9)
          << c.item << " " << c.lote << " " << geralModo;
  EXPECT_NEAR(geral->CalculaCustoFidelidade(1, 2, 10, 0, true), 59.2454545454, 1e-9);
}

TEST_F(CustoFidelidade, CacheRecarregaSoNaTrocaDeRevenda) {
  const double r2 = 100 * 0.70 * 0.95 * 0.98 / 1.10, r3 = 100 * 0.70 / 1.10;
  EXPECT_NEAR(geral->CalculaCustoFidelidade(1, 2, 10, 0, true), r2, 1e-9);
  // A price changed meanwhile is not seen by the cache of the same dealership ...
  Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set PRECO_A_VISTA = 200 where ITEM_ESTOQUE = 10"));
  EXPECT_NEAR(geral->CalculaCustoFidelidade(1, 2, 10, 0, true), r2, 1e-9);
  EXPECT_NEAR(geral->CalculaCustoFidelidade(1, 2, 10, 0, false), 2 * r2, 1e-9);
  // ... but another dealership reloads it, with its own parameters.
  EXPECT_NEAR(geral->CalculaCustoFidelidade(1, 3, 10, 0, true), 2 * r3, 1e-9);
  EXPECT_NEAR(geral->CalculaCustoFidelidade(1, 2, 10, 0, true), 2 * r2, 1e-9);
}

TEST_F(CustoFidelidade, SimulacaoArredondaECalculaUnitarioSoNaFord) {
  data::ClientDataSet cds;
  cds.FieldDefs().Add(QStringLiteral("ITEM_ESTOQUE"), data::FieldType::Integer);
  for (const char *c : {"DESCONTO_1", "DESCONTO_2", "DESCONTO_3", "DESCONTO_4", "DESCONTO_5", "VAL_UNITARIO",
                        "CUSTO_MEDIO_CALC", "CUSTO_TOTAL", "PUBLICO", "CUSTO_REPOSICAO", "LUCRO"})
    cds.FieldDefs().Add(QString::fromLatin1(c), data::FieldType::Float);
  cds.CreateDataSet();
  cds.AppendRecord({10, 0, 5, 10, 0, 0, -1});
  cds.AppendRecord({13, 0, 0, 0, 0, 0, -1});
  cds.MergeChangeLog();
  auto linha = [&](int r) {
    cds.SetRecNo(r);
    QStringList v;
    for (const char *c : {"VAL_UNITARIO", "CUSTO_MEDIO_CALC", "CUSTO_TOTAL", "PUBLICO", "LUCRO"})
      v << QString::number(cds.FieldByName(QString::fromLatin1(c)).AsFloat());
    return v.join(QLatin1Char(' '));
  };
  geral->CalculaCustoFidelidadeDataset(cds);
  // Another brand leaves the unit value alone.
  EXPECT_EQ(linha(1), "-1 59.25 56.28 53.32 59.25");
  EXPECT_EQ(linha(2), "-1 0 0 0 0");
  apl.SetMarca(QStringLiteral("FORD"));
  geral->CalculaCustoFidelidadeDataset(cds);
  EXPECT_EQ(linha(1), "59.25 59.25 56.28 53.32 59.25");
  EXPECT_EQ(cds.ChangeCount(), 0);
}

// The screen may sort the simulation by a column it computes, so every post moves its line; each
// line is still computed.
TEST_F(CustoFidelidade, SimulacaoOrdenadaPorUmaColunaCalculadaChegaATodasAsLinhas) {
  data::ClientDataSet cds;
  cds.FieldDefs().Add(QStringLiteral("ITEM_ESTOQUE"), data::FieldType::Integer);
  for (const char *c : {"DESCONTO_1", "DESCONTO_2", "DESCONTO_3", "DESCONTO_4", "DESCONTO_5", "VAL_UNITARIO",
                        "CUSTO_MEDIO_CALC", "CUSTO_TOTAL", "PUBLICO", "CUSTO_REPOSICAO", "LUCRO"})
    cds.FieldDefs().Add(QString::fromLatin1(c), data::FieldType::Float);
  cds.CreateDataSet();
  cds.AppendRecord({10, 0, 0, 0, 0, 0, 0, 7});  // 7: the value of an earlier simulation
  cds.AppendRecord({13, 0, 0, 0, 0, 0, 0, 7});
  cds.SetIndexFieldNames(QStringLiteral("CUSTO_MEDIO_CALC"));
  geral->CalculaCustoFidelidadeDataset(cds);
  QStringList custos;
  for (cds.First(); !cds.Eof(); cds.Next())
    custos << QStringLiteral("%1=%2").arg(cds.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsInteger())
                  .arg(cds.FieldByName(QStringLiteral("CUSTO_MEDIO_CALC")).AsFloat());
  EXPECT_EQ(custos, QStringList({"13=0", "10=59.25"}));
}

}  // namespace

// The lookups of the item tax pass on a real database, and the ICMS of freight under a stored
// tax code through them.

#include <gtest/gtest.h>

#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralConsolidacao.h"
#include "modules/general/udmGeralInterno.h"
#include "modules/stock/consolidation/ConsultasImpostosModulo.h"
#include "modules/stock/consolidation/Consulta.h"
#include "tests/core/ConexaoFixture.h"

using namespace consolidacao;

namespace {

class ConsultasImpostosModulo : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    geral = std::make_unique<TdmGeral>();
    Executa("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, BASE_ICM, OPERACAO_FISCAL, "
            "SUBSTITUICAO, BCRED_ISEN_OUT) values (1, '9060', 60, '1', 'N', 'O')");
    Executa("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS, "
            "CALC_ICMS_DIFER_NT201305, ALIQ_DIFERIMENTO_ICMS) values (1, 2, 9353, 12, 'S', 33.33)");
    Executa("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS, "
            "CALC_ICMS_DIFER_NT201305, ALIQ_DIFERIMENTO_ICMS) values (1, 2, 9354, 18, 'N', 50)");
    Executa("insert into FAT_CLIENTE (CLIENTE, NOME, CATEGORIA) values (90010, 'A', 3)");
    Executa("insert into FAT_CLIENTE (CLIENTE, NOME, CATEGORIA, UF_ENTREGA) values (90011, 'B', 3, 'MG')");
    Executa("insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, TIPO_TRANSACAO, UF, CATEGORIA, "
            "CODIGO_TRIBUTACAO, PCT_ACRES_CARGATRIB) values (1, 2, 'E01', 'SP', 3, 9060, 5)");
  }
  void TearDown() override {
    geral.reset();
    ConexaoBanco::TearDown();
  }
  std::unique_ptr<TdmGeral> geral;
};

}  // namespace

TEST_F(ConsultasImpostosModulo, RatesCodesAndSurcharge) {
  TdmGeralServer &s = geral->Servidor();
  const TModuloConsolidacao m = udmGeral::ModuloConsolidacao(s);
  const TContextoUnidade ctx = Unidade();
  double aliquota = -1, diferimento = -1;
  BuscaAliquotaICMSDiferimento(m, 9353, 1, 2, aliquota, diferimento);
  EXPECT_DOUBLE_EQ(aliquota, 12);
  EXPECT_DOUBLE_EQ(diferimento, 33.33);
  BuscaAliquotaICMSDiferimento(m, 9354, 1, 2, aliquota, diferimento);
  EXPECT_DOUBLE_EQ(aliquota, 18);
  EXPECT_DOUBLE_EQ(diferimento, 0);  // no deferral by the technical note
  BuscaAliquotaICMSDiferimento(m, 1, 1, 2, aliquota, diferimento);
  EXPECT_EQ(aliquota + diferimento, 0);

  // The state of the invoice stands in for a customer without a delivery state.
  EXPECT_DOUBLE_EQ(BuscaPctAcrescimoCargaTributaria(m, 1, 2, 90010, 9060, "E01", "SP"), 5);
  EXPECT_DOUBLE_EQ(BuscaPctAcrescimoCargaTributaria(m, 1, 2, 90011, 9060, "E01", "SP"), 0);
  EXPECT_DOUBLE_EQ(BuscaPctAcrescimoCargaTributaria(m, 1, 2, 1, 9060, "E01", "SP"), 0);
  // Outside input stays data: a quote in the transaction type finds nothing and breaks nothing.
  EXPECT_DOUBLE_EQ(BuscaPctAcrescimoCargaTributaria(m, 1, 2, 90010, 9060, "E'--", "SP"), 0);

  // The module's own operation, by the stored code: without and with the reduced base.
  double isento = -1, outros = -1, base = -1, reduzido = -1;
  bool substituicao = true;
  EXPECT_DOUBLE_EQ(s.CalculaICMSFSEE("S", "N", 100, 12, 9060, isento, outros, base, reduzido, substituicao), 7.20);
  EXPECT_EQ((std::vector<double>{isento, outros, base, reduzido}), (std::vector<double>{40, 0, 60, 0}));
  EXPECT_FALSE(substituicao);
  EXPECT_DOUBLE_EQ(s.CalculaICMSFSEE("S", "S", 100, 12, 9060, isento, outros, base, reduzido, substituicao), 7.20);
  EXPECT_EQ(base, 100);
  EXPECT_EQ(isento + outros, 0);
  EXPECT_NEAR(reduzido, 4.80, 1e-9);
  // No code row: everything 0.
  EXPECT_EQ(s.CalculaICMSFSEE("S", "N", 100, 12, 1, isento, outros, base, reduzido, substituicao), 0);
  EXPECT_EQ(isento + outros + base + reduzido, 0);
  EXPECT_FALSE(BuscaCodigoTributacao(ctx, m, 1).has_value());
  EXPECT_DOUBLE_EQ(s.ArredondaUmValor("S", 10.005), 10.01);
  EXPECT_DOUBLE_EQ(s.ArredondaUmValor("N", 10.009), 10.00);

  const ConsultasImpostos q = ConsultasDoModulo(ctx, m, true, 90010, "E01", "SP");
  EXPECT_DOUBLE_EQ(q.AliquotaICMS(9353), 12);
  EXPECT_DOUBLE_EQ(q.PctBaseICMS(9060), 60);
  EXPECT_DOUBLE_EQ(q.PctAcrescimoCargaTributaria(9060), 5);
}

// The ICMS base percentage of a code: none for an exempt code or a base too small to count; a
// substitution code's goes negative unless the parts stock works with substitution.
TEST_F(ConsultasImpostosModulo, PctBaseDoCodigo) {
  Executa("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, BASE_ICM, OPERACAO_FISCAL, SUBSTITUICAO) "
          "values (1, '9061', 0.0000005, '1', 'N')");
  Executa("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, BASE_ICM, OPERACAO_FISCAL, SUBSTITUICAO) "
          "values (1, '9062', 70, '1', 'S')");
  Executa("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, BASE_ICM, OPERACAO_FISCAL, SUBSTITUICAO) "
          "values (1, '9063', 100, '2', 'N')");
  const TModuloConsolidacao m = udmGeral::ModuloConsolidacao(geral->Servidor());
  const struct {
    int codigo;
    double semST, comST;
  } casos[] = {{9060, 60, 60}, {9061, 0, 0}, {9062, -70, 70}, {9063, 0, 0}, {1, 0, 0}};
  for (const auto &c : casos) {
    EXPECT_DOUBLE_EQ(ConsultasDoModulo(Unidade(), m, false, 90010, "E01", "SP").PctBaseICMS(c.codigo), c.semST)
        << c.codigo;
    EXPECT_DOUBLE_EQ(ConsultasDoModulo(Unidade(), m, true, 90010, "E01", "SP").PctBaseICMS(c.codigo), c.comST)
        << c.codigo;
  }
}

// A lookup reads its row straight from the statement: every column must read as the scratch
// dataset's field would (numbers of each kind, text, dates, nulls), a missing column must raise
// while a row exists, and no row reads as empty.
TEST_F(ConsultasImpostosModulo, ConsultaLeComoOConjunto) {
  TdmGeralServer &s = geral->Servidor();
  const QString sql = QStringLiteral(
      "select ALIQUOTA_ICMS, ALIQ_DIFERIMENTO_ICMS, CALC_ICMS_DIFER_NT201305, PCT_FECOP, CODFISCAL_OPERACAO, "
      "cast(1.5 as double precision) DUPLO, cast(123456789012 as bigint) GRANDE, cast(-7.125 as numeric(18,3)) "
      "ESCALADO, cast('2026-01-10' as date) DIA, cast('2026-01-10 08:30:00' as timestamp) MOMENTO, "
      "cast(' 12 ' as varchar(10)) TEXTO from FAT_CODFISCAL_OPERACAO where EMPRESA = :EMPRESA and REVENDA = "
      ":REVENDA and CODFISCAL_OPERACAO = :CFOP");
  const Consulta c(s.sdsConsultaLoc1, sql, {{"EMPRESA", 1}, {"REVENDA", 2}, {"CFOP", 9353}});
  ASSERT_TRUE(c.Existe());
  data::ClientDataSet &d = udmGeral::Abre(s.sdsAux, sql, {{"EMPRESA", 1}, {"REVENDA", 2}, {"CFOP", 9353}});
  d.First();
  for (int i = 0; i < d.FieldCount(); ++i) {
    const data::Field &f = d.Fields(i);
    const QByteArray nome = f.FieldName().toLatin1();
    EXPECT_EQ(c.S(nome.constData()), udmGeral::TextoCampo(f)) << nome.constData();
    if (nome != "CALC_ICMS_DIFER_NT201305") {
      EXPECT_EQ(c.F(nome.constData()), udmGeral::NumeroCampo(f)) << nome.constData();
    }
  }
  s.sdsAux.Close();
  EXPECT_EQ(c.S("PCT_FECOP"), QString());  // null
  EXPECT_EQ(c.F("TEXTO"), 12);
  EXPECT_THROW(c.F("CALC_ICMS_DIFER_NT201305"), data::DataError);  // "S" is no number
  EXPECT_THROW(c.S("NAO_HA"), data::DataError);

  const Consulta vazia(s.sdsConsultaLoc1, sql, {{"EMPRESA", 1}, {"REVENDA", 2}, {"CFOP", 1}});
  EXPECT_FALSE(vazia.Existe());
  EXPECT_EQ(vazia.S("NAO_HA"), QString());
  EXPECT_EQ(vazia.F("ALIQUOTA_ICMS"), 0);
}

// What the ICMS substitution takes from the general functions module, on a real database: the
// margin's precedence (CFOP reference, NCM reference, parallel part, national NCM table; 0 or
// null never replaces), the FCP-ST rate of the customer's state and the state's DIFAL switches.
#include <gtest/gtest.h>

#include "platform/runtime/Exceptions.h"
#include "tests/modules/FuncoesGeraisFixture.h"

namespace {

class SubstituicaoTributaria : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    ExecutaVarios({
        "insert into FAT_CLIENTE (CLIENTE, UF_ENTREGA, CATEGORIA) values (10, 'MG', 4)",
        "insert into FAT_CLIENTE (CLIENTE, UF_ENTREGA, CATEGORIA) values (11, '', null)",
        // Two references of the same origin code: the first one counts, not the larger.
        "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, TIPO_TRANSACAO, UF, CATEGORIA, CODIGO_TRIBUTACAO, "
        "CODIGO_TRIBUTACAO_ORI, PCT_MARGEM_LUCRO_CFOP) values (1, 2, 'V21', 'MG', 4, 60, 60, 30)",
        "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, TIPO_TRANSACAO, UF, CATEGORIA, CODIGO_TRIBUTACAO, "
        "CODIGO_TRIBUTACAO_ORI, PCT_MARGEM_LUCRO_CFOP) values (1, 2, 'V21', 'MG', 4, 61, 60, 45)",
        "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, TIPO_TRANSACAO, UF, CATEGORIA, CODIGO_TRIBUTACAO, "
        "CODIGO_TRIBUTACAO_ORI, PCT_MARGEM_LUCRO_CFOP) values (1, 2, 'V21', 'GO', 0, 60, 60, 25)",
        "insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, CATEGORIA, "
        "COD_TRIBUTACAO_ORI, PCT_MARGEM_LUCRO_NCM, PCT_MARGEM_LUCRO_NCM_PARALELO) "
        "values (1, 2, '87080000', '87089999', 'V21', 'MG', 4, 60, 0, null)",
        "insert into FAT_IMPOSTO_NCM_NBS (UF, TABELA_NCM_NBS, CODIGO_NCM_NBS, PCT_MARGEM_LUCRO_NCM) "
        "values ('MG', 0, '40111000', 35)",
        "insert into FAT_IMPOSTO_NCM_NBS (UF, TABELA_NCM_NBS, CODIGO_NCM_NBS, PCT_MARGEM_LUCRO_NCM) "
        "values ('MG', 1, '40112000', 99)",
        // The national table's key is text: a leading zero and a code kept with its dots.
        "insert into FAT_IMPOSTO_NCM_NBS (UF, TABELA_NCM_NBS, CODIGO_NCM_NBS, PCT_MARGEM_LUCRO_NCM) "
        "values ('MG', 0, '04090000', 42)",
        "insert into FAT_IMPOSTO_NCM_NBS (UF, TABELA_NCM_NBS, CODIGO_NCM_NBS, PCT_MARGEM_LUCRO_NCM) "
        "values ('MG', 0, '8714.10.00', 48)",
    });
  }
  double Margem(int cliente, const char *ncm, const char *original = "S", const char *uf = "SP") {
    return f->BuscaPercMargemLucro(1, 2, cliente, 60, "V21", uf, ncm, original);
  }
  void NCM(const char *margem, const char *paralelo) {
    Executa(QStringLiteral("update FAT_REF_NCM_COD_TRIB set PCT_MARGEM_LUCRO_NCM = %1, "
                           "PCT_MARGEM_LUCRO_NCM_PARALELO = %2")
                .arg(QLatin1String(margem), QLatin1String(paralelo)));
  }
};

TEST_F(SubstituicaoTributaria, MargemPorPrecedencia) {
  EXPECT_DOUBLE_EQ(Margem(10, ""), 30);           // the first reference row, not the larger one
  EXPECT_DOUBLE_EQ(Margem(10, "87082999"), 30);   // NCM margin 0 keeps it
  NCM("40", "null");
  EXPECT_DOUBLE_EQ(Margem(10, "8708.29.99"), 40);
  NCM("40", "55");
  EXPECT_DOUBLE_EQ(Margem(10, "87082999", "N"), 55);  // parallel part
  EXPECT_DOUBLE_EQ(Margem(10, "87082999", "S"), 40);  // genuine part
  EXPECT_DOUBLE_EQ(Margem(10, ""), 30);               // no NCM: the NCM tables are not read
  NCM("null", "0");
  EXPECT_DOUBLE_EQ(Margem(10, "87082999", "N"), 30);
  EXPECT_DOUBLE_EQ(Margem(10, "40111000"), 35);  // no NCM reference: the national table
  EXPECT_DOUBLE_EQ(Margem(10, "40112000"), 30);  // only table 0 counts
  EXPECT_DOUBLE_EQ(Margem(10, "04090000"), 42);    // leading zero kept
  EXPECT_DOUBLE_EQ(Margem(10, "8714.10.00"), 48);  // matched with its dots
  EXPECT_DOUBLE_EQ(Margem(10, "87141000"), 30);    // the text as given, not the digits
  EXPECT_DOUBLE_EQ(Margem(11, "", "S", "GO"), 25);  // empty delivery state: the state given, category 0
  EXPECT_DOUBLE_EQ(Margem(99, "40111000", "S", "MG"), 0);  // unknown customer: no state at all
  EXPECT_THROW(Margem(10, "4011' or '1'='1"), runtime::Exception);
}

TEST_F(SubstituicaoTributaria, FCPSTEChavesDoEstado) {
  ExecutaVarios({
      "insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_FCP_ST) values (1, 2, 6403, 'MG', 2)",
      "insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_FCP_ST) values (1, 2, 6403, 'SP', 1)",
      "insert into GER_ESTADO (UF, ICMSST_PELA_DIFAL, ICMSST_DIFAL_VEI_NOVO, FCP_COMPOE_ICMSST_DIFAL) "
      "values ('MG', 'S', 'S', 'S')",
      "insert into GER_ESTADO (UF, ICMSST_PELA_DIFAL, ICMSST_DIFAL_VEI_NOVO, FCP_COMPOE_ICMSST_DIFAL) "
      "values ('GO', 'N', 'S', 's')",
      "insert into GER_ESTADO (UF, ICMSST_PELA_DIFAL, ICMSST_DIFAL_VEI_NOVO) values ('BA', 'S', null)",
  });
  EXPECT_DOUBLE_EQ(f->RetornaAliqFCPST(1, 2, 6403, 10, "SP"), 2);
  EXPECT_DOUBLE_EQ(f->RetornaAliqFCPST(1, 2, 6403, 11, "SP"), 1);  // empty delivery state: the dealership's
  EXPECT_DOUBLE_EQ(f->RetornaAliqFCPST(1, 2, 6403, 99, "SP"), 0);
  EXPECT_DOUBLE_EQ(f->RetornaAliqFCPST(1, 2, 5102, 10, "SP"), 0);

  struct Caso {
    const char *uf;
    bool difal, veiculoNovo, fcp;
  } casos[] = {
      {"MG", true, true, true}, {"GO", false, false, false}, {"BA", true, false, false}, {"XX", false, false, false}};
  for (const Caso &c : casos) {
    EXPECT_EQ(f->RetornaICMSSTPelaDIFAL(c.uf), c.difal) << c.uf;
    EXPECT_EQ(f->CalculaStVeiculoNovoPorDIFAL(c.uf), c.veiculoNovo) << c.uf;
    EXPECT_EQ(f->RetornaFCPCompoeICMSSTDIFAL(c.uf), c.fcp) << c.uf;
  }
}

// The FCP-ST out value is only written when the routine computes one (a poverty-fund rate on the
// general road); every other road leaves what the caller passed in it.
TEST_F(SubstituicaoTributaria, FCPDoRetidoSoQuandoCalculado) {
  struct Caso {
    const char *nome, *tipo, *ufCliente;
    double margem, pctFecop, fcp;
  } casos[] = {
      {"base da revenda sem fundo", "B", "", 0, 0, 3.5},
      {"base da revenda com fundo de 2 %", "B", "", 0, 2, 0.60},  // 2 % of 3 x 10
      {"valor agregado sem fundo", "V", "", 40, 0, 3.5},
      {"diferenca de aliquotas", "V", "MG", 0, 0, 3.5},
  };
  for (const Caso &c : casos) {
    double base = 0, retido = 0, propria = 0, fcp = 3.5;
    f->CalculaValorICMSRetido(c.tipo, 3, 0, c.margem, 10, 100, 12, 18, 12, base, retido, propria, fcp, {}, 100, 0,
                              false, "N", 0, c.ufCliente, c.pctFecop, 0, false, "N", false, 0, 0, "S");
    EXPECT_DOUBLE_EQ(fcp, c.fcp) << c.nome;
    EXPECT_GT(retido, 0) << c.nome;
  }
}

}  // namespace

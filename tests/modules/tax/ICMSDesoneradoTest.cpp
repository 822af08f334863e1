// Relieved ICMS of a part, a vehicle and a free-description line on a real database, with the
// fiscal rules of the general library reading seeded references: the state's formula switch, the
// full formulas by CST (FCP only for a dealership in RJ), the simple formula with its base, the
// SUFRAMA gate and PIS/COFINS add-back, and error 2081 when no operation code is found.
#include <gtest/gtest.h>

#include "modules/tax/RegrasFiscais.h"
#include "platform/siblings/Current.h"
#include "tests/modules/FuncoesGeraisFixture.h"

namespace {

class ICMSDesonerado : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    apl.SetUFRevenda(QStringLiteral("SP"));
    apl.SetCodigo_do_Cliente(10);
    siblings::SetVODidad01(std::make_unique<TVODidad01Fiscal>());
    ExecutaVarios({
        "insert into GER_REVENDA (EMPRESA, REVENDA, UF, PCT_PIS, PCT_COFINS, UTILIZA_SUFRAMA_NORDESTE, "
        "EXCL_PIS_COFINS_SUFRAMA_NORDT) values (1, 2, 'SP', 1.65, 7.6, 'N', 'N')",
        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, CALCULA_PIS_COFINS, ISENTO_CALCULA_PIS_COFINS_ZFM) "
        "values ('V21', 'S', 'S', 'S')",
        "insert into FAT_CLIENTE (CLIENTE, ENDERECO_MALA, UF_ENTREGA, CATEGORIA, EH_ZONA_FRANCA_MANAUS) "
        "values (10, 1, 'AM', 4, 'S')",
        "insert into GER_ESTADO (UF, ICMSDESONERADO_NOVAFORMULA) values ('AM', 'D')",
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, SUBSTITUICAO, "
        "CODIGO_CST) values (1, '40', '1', 100, 'N', ' 40 ')",
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, PERC_RED_BASE_ICM, "
        "SUBSTITUICAO, CODIGO_CST) values (1, '20', '1', 30, 0, 'N', '20')",
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, SUBSTITUICAO, "
        "CODIGO_CST) values (1, '1', '1', 100, 'N', '00')",
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, SUBSTITUICAO, "
        "CODIGO_CST) values (1, '70', '1', 70, 'N', '90')",
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, SUBSTITUICAO, "
        "CODIGO_CST) values (1, '60', '1', 100, 'S', '60')",
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS) values (1, 2, 6102, 18)",
        "insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_ICMS_COMB_POBRE) "
        "values (1, 2, 6102, 'RJ', 2)",
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CODIGO_TRIBUTACAO_S, BASE_PIS, BASE_COFINS, "
        "POSICAO_FISCAL) values (1, 500, '40', 100, 100, '87082999')",
        "insert into VEI_VEICULO (EMPRESA, VEICULO, TRIBUTA_VEICULO, PCT_BASE_PIS, PCT_BASE_COFINS) "
        "values (1, 900, 70, 100, 100)",
    });
    for (int codigo : {40, 20, 1, 70, 60})
      Executa(QStringLiteral("insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, TIPO_TRANSACAO, UF, CATEGORIA, "
                             "CODIGO_TRIBUTACAO, CODFISCAL_OPERACAO) values (1, 2, 'V21', 'AM', 4, %1, 6102)")
                  .arg(codigo));
  }
  void TearDown() override {
    siblings::SetVODidad01(nullptr);
    FuncoesBanco::TearDown();
  }
  void Codigo(const char *c) { Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set CODIGO_TRIBUTACAO_S = '%1'").arg(c)); }
  void Formula(const char *f) {
    Executa(f ? QStringLiteral("update GER_ESTADO set ICMSDESONERADO_NOVAFORMULA = '%1'").arg(f)
              : QStringLiteral("update GER_ESTADO set ICMSDESONERADO_NOVAFORMULA = null"));
  }
  double Item(bool consumidorFinal = false, int empresa = -1) {
    return s().CalculaICMSItem(500, 0, "V21", 1000, &cb, empresa, -1, 0, consumidorFinal);
  }
  TdmFuncoesGeraisServer &s() { return f->Servidor(); }
};

TEST_F(ICMSDesonerado, FormulaCompletaPorCSTEFCPSoNoRJ) {
  struct Caso {
    const char *codigo, *ufRevenda;
    double esperado;
  } casos[] = {
      {"40", "SP", 219.51},  // 0.18 x 1000 / 0.82
      {"20", "SP", 65.85},   // 1000 x (1 - 0.7 x 0.18) / 0.82 - 1000
      {"1", "SP", 0},        // CST 00 is in neither list
      {"40", "RJ", 250.00},  // FCP 2 %: a = 0.20
  };
  for (const Caso &c : casos) {
    Codigo(c.codigo);
    apl.SetUFRevenda(QString::fromUtf8(c.ufRevenda));
    EXPECT_DOUBLE_EQ(Item(), c.esperado) << c.codigo << " " << c.ufRevenda;
  }
  EXPECT_TRUE(cb.textos.isEmpty());
}

// A line of another dealership of the company takes the FCP rate of that dealership's own
// operation code, like its ICMS rate, not the one of the dealership the user is logged into.
TEST_F(ICMSDesonerado, FCPDaRevendaDaLinha) {
  ExecutaVarios({
      "insert into GER_REVENDA (EMPRESA, REVENDA, UF, UTILIZA_SUFRAMA_NORDESTE, EXCL_PIS_COFINS_SUFRAMA_NORDT) "
      "values (1, 3, 'RJ', 'N', 'N')",
      "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS) "
      "values (1, 3, 6102, 18)",
      "insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_ICMS_COMB_POBRE) "
      "values (1, 3, 6102, 'RJ', 4)",
      "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, TIPO_TRANSACAO, UF, CATEGORIA, CODIGO_TRIBUTACAO, "
      "CODFISCAL_OPERACAO) values (1, 3, 'V21', 'AM', 4, 40, 6102)",
  });
  Codigo("40");
  // Logged into dealership 2 (SP, whose RJ row says 2 %); the line is dealership 3's, in RJ.
  EXPECT_DOUBLE_EQ(s().CalculaICMSItem(500, 0, "V21", 1000, &cb, 1, 3, 0, false), 282.05);  // a = 0.22
  EXPECT_DOUBLE_EQ(s().CalculaICMSItem(500, 0, "V21", 1000, &cb, 1, 2, 0, false), 219.51);  // SP: no FCP
  EXPECT_TRUE(cb.textos.isEmpty());
}

TEST_F(ICMSDesonerado, ChaveDoEstadoEFormulaSimples) {
  EXPECT_EQ(f->RetornaICMSDESONERADO_NOVAFORMULA(10), QStringLiteral("D"));
  EXPECT_EQ(f->RetornaICMSDESONERADO_NOVAFORMULA(99), QStringLiteral("S"));  // no customer
  Formula(nullptr);
  EXPECT_EQ(f->RetornaICMSDESONERADO_NOVAFORMULA(10), QStringLiteral("S"));
  EXPECT_DOUBLE_EQ(Item(), 180);  // simple: 18 % of 100 % of the value
  apl.SetUFRevenda(QStringLiteral("RJ"));
  EXPECT_DOUBLE_EQ(Item(), 180);  // the FCP plays no part in the simple formula
  Formula("N");
  EXPECT_DOUBLE_EQ(Item(), 0);

  // A vehicle's base in the simple formula is the part of the value not taxed.
  Formula("S");
  const auto veiculo = [&] { return s().CalculaICMSDesoneradoVeiculo("900", 10, "V21", 0, 1000, &cb, -1, -1, 0, false); };
  EXPECT_DOUBLE_EQ(veiculo(), 54);  // BASE_ICM 70: on 30 %
  Executa(QStringLiteral("update GER_CODIGO_TRIBUTACAO set BASE_ICM = 100 where CODIGO_TRIBUTACAO = '70'"));
  EXPECT_DOUBLE_EQ(veiculo(), 180);
  Executa(QStringLiteral("update GER_CODIGO_TRIBUTACAO set BASE_ICM = 0 where CODIGO_TRIBUTACAO = '70'"));
  EXPECT_DOUBLE_EQ(veiculo(), 0);
  EXPECT_DOUBLE_EQ(s().CalculaICMSDesoneradoVeiculo("900", 10, "V21", 40, 1000, &cb, -1, -1, 0, false), 180);
  EXPECT_THROW(s().CalculaICMSDesoneradoVeiculo("900 or 1=1", 10, "V21", 0, 1000, &cb, -1, -1, 0, false),
               runtime::Exception);
}

TEST_F(ICMSDesonerado, SuframaEPisCofinsSomados) {
  Formula("S");
  // Without SUFRAMA a substituted code gives 0 before the operation code is looked for.
  Codigo("60");
  Executa(QStringLiteral("delete from FAT_REF_CODIGO_FISCAL where CODIGO_TRIBUTACAO = 60"));
  EXPECT_DOUBLE_EQ(Item(), 0);
  EXPECT_TRUE(cb.textos.isEmpty());

  Codigo("40");
  Executa(QStringLiteral("update GER_REVENDA set UTILIZA_SUFRAMA_NORDESTE = 'S', EXCL_PIS_COFINS_SUFRAMA_NORDT = 'S'"));
  EXPECT_DOUBLE_EQ(Item(false), 180 + 16.5 + 76);  // PIS 1.65 % and COFINS 7.6 % added back
  EXPECT_DOUBLE_EQ(Item(true), 180);               // free-zone final consumer, exempt transaction
  Executa(QStringLiteral("update FAT_TIPO_TRANSACAO set ISENTO_CALCULA_PIS_COFINS_ZFM = 'N'"));
  EXPECT_DOUBLE_EQ(Item(true), 272.5);

  // The free-description line adds the caller's PIS plus COFINS.
  EXPECT_DOUBLE_EQ(s().CalculaICMSDesoneradoDescLivre(10, "V21", 40, 6102, 1000, &cb, -1, -1, 0, 12.34), 192.34);
  Executa(QStringLiteral("update GER_REVENDA set EXCL_PIS_COFINS_SUFRAMA_NORDT = 'N'"));
  EXPECT_DOUBLE_EQ(s().CalculaICMSDesoneradoDescLivre(10, "V21", 40, 6102, 1000, &cb, -1, -1, 0, 12.34), 180);

  // An anticipated operation code relieves nothing without SUFRAMA.
  Executa(QStringLiteral("update GER_REVENDA set UTILIZA_SUFRAMA_NORDESTE = 'N'"));
  Executa(QStringLiteral("update FAT_CODFISCAL_OPERACAO set ANTECIPACAO = 'S'"));
  EXPECT_DOUBLE_EQ(Item(), 0);
}

TEST_F(ICMSDesonerado, SemOperacaoFiscalAvisaErro2081) {
  const QString aviso = QStringLiteral(
      "mtWarning#$#[Erro 2081] Não foram encontradas operações fiscais para esta situação. \r\n\r\n"
      "A referência deve ser cadastrada em [Faturamento - Cadastros - Referência Código Fiscal Operação] ou "
      "[Faturamento - Cadastros - Ref. NCM x Cód. Trib x CFOP].Não irá calcular o valor do ICMS!");
  Executa(QStringLiteral("delete from FAT_REF_CODIGO_FISCAL"));
  EXPECT_DOUBLE_EQ(Item(), 0);
  EXPECT_DOUBLE_EQ(s().CalculaICMSDesoneradoDescLivre(10, "V21", 40, -1, 1000, &cb, -1, -1, 0, 0), 0);
  EXPECT_EQ(cb.textos, QStringList({aviso, aviso}));
}

}  // namespace

// Fiscal lookups of the general module on seeded rows: PIS/COFINS of an NCM rule kept or zeroed,
// the NCM refused unless digits, the ICMS rate of the context's dealership, the presence
// indicator and final-consumer rules behind a contact, ISSQN rounding and the mapped type.
#include <gtest/gtest.h>

#include "modules/tax/CodigosFiscais.h"
#include "platform/runtime/Exceptions.h"
#include "tests/core/ConexaoFixture.h"

namespace {

class CodigosFiscais : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    for (const char *s : {
             "insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, CONSUMIDOR_FINAL) values (4, 'S')",
             "insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, CONSUMIDOR_FINAL) values (5, 'N')",
             "insert into FAT_CLIENTE (CLIENTE, FISJUR, UF_ENTREGA, CATEGORIA, EH_ZONA_FRANCA_MANAUS) "
             "values (10, 'F', 'RJ', 4, 'S')",
             "insert into FAT_CLIENTE (CLIENTE, FISJUR, UF_ENTREGA, CATEGORIA) values (11, 'F', 'SP', 5)",
             "insert into FAT_CLIENTE (CLIENTE, FISJUR, CATEGORIA) values (12, 'J', 4)",
             "insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, "
             "CATEGORIA, COD_TRIBUTACAO_ORI, PCT_PIS, PCT_COFINS, PCT_BASE_PIS, PCT_BASE_COFINS) "
             "values (1, 2, '87080000', '87089999', 'V21', 'RJ', 4, 60, 1.65, 7.6, 100, 90)",
             "insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, "
             "CATEGORIA, COD_TRIBUTACAO_ORI, PCT_PIS, PCT_COFINS, PCT_BASE_PIS, PCT_BASE_COFINS) "
             "values (1, 2, '40110000', '40119999', 'V21', 'MG', 4, 60, 2, 9.6, 80, 70)",
         })
      Executa(QString::fromUtf8(s));
  }
  TdmGeralFiscalServer f{Unidade()};
};

TEST_F(CodigosFiscais, PisCofinsDoNCMMantidosOuZerados) {
  struct Caso {
    const char *nome;
    int cliente;
    const char *tipoItem, *ufFora, *ncm;
    double esperado[4];
  } casos[] = {
      {"regra da faixa, UF de entrega", 10, "P", "", "8708.29.99", {1.65, 7.6, 100, 90}},
      {"UF fora do município vence a de entrega", 10, "P", "MG", "40111000", {2, 9.6, 80, 70}},
      {"sem regra: tudo zero", 10, "P", "", "99999999", {0, 0, 0, 0}},
      {"cliente inexistente mantém", 99, "P", "", "87082999", {-1, -2, -3, -4}},
      {"serviço mantém", 10, "S", "", "87082999", {-1, -2, -3, -4}},
      {"NCM vazio mantém", 10, "P", "", "", {-1, -2, -3, -4}},
      {"sem UF de entrega usa a UF dada", 12, "P", "", "87082999", {1.65, 7.6, 100, 90}},
  };
  for (const Caso &c : casos) {
    double v[4] = {-1, -2, -3, -4};
    f.RetornaPctPisPctCofins(1, 2, QStringLiteral("RJ"), QStringLiteral("V21"), c.cliente, 60,
                             QString::fromUtf8(c.tipoItem), QString::fromUtf8(c.ufFora), QString::fromUtf8(c.ncm),
                             v[0], v[1], v[2], v[3]);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(v[i], c.esperado[i]) << c.nome << " #" << i;
  }
}

TEST_F(CodigosFiscais, NCMForaDeDigitosRecusado) {
  for (const char *ncm : {"8708 OR 1=1", "87a08", "-1", "..."}) {
    double v[4] = {-1, -2, -3, -4};
    EXPECT_THROW(f.RetornaPctPisPctCofins(1, 2, QStringLiteral("RJ"), QStringLiteral("V21"), 10, 60,
                                          QStringLiteral("P"), {}, QString::fromUtf8(ncm), v[0], v[1], v[2], v[3]),
                 runtime::Exception)
        << ncm;
    EXPECT_EQ(v[0], -1) << ncm;
  }
}

TEST_F(CodigosFiscais, CodigoTributacaoIPIAliquotaEMapa) {
  Executa(QStringLiteral("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, CODIGO_CST, SUBSTITUICAO) "
                         "values (1, '60', '060', 'S')"));
  Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, IPI_VENDA) values (1, 5, 'S')"));
  Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, IPI_VENDA) values (1, 6, 'N')"));
  Executa(QStringLiteral("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS) "
                         "values (1, 2, 5102, 18)"));
  Executa(QStringLiteral("insert into FAT_MAPA_TIPO_TRANSACAO (EMPRESA, REVENDA, REVENDA_ORIGEM, "
                         "TIPO_TRANSACAO_ORIGEM, TIPO_TRANSACAO_DESTINO) values (1, 3, 2, 'T''1', 'E21')"));
  EXPECT_EQ(f.RetornaCodigoCST(1, 60), QStringLiteral("060"));
  EXPECT_EQ(f.RetornaSubstituicao(1, 60), QStringLiteral("S"));
  EXPECT_EQ(f.RetornaCodigoCST(1, 61), QString());
  EXPECT_TRUE(f.ItemTributaIPI(1, 5));
  EXPECT_FALSE(f.ItemTributaIPI(1, 6));
  EXPECT_FALSE(f.ItemTributaIPI(1, 7));
  EXPECT_DOUBLE_EQ(f.BuscaAliquotaICMS(5102, -1, -1), 18);
  EXPECT_DOUBLE_EQ(f.BuscaAliquotaICMS(5102, 1, 3), 0);
  EXPECT_DOUBLE_EQ(f.BuscaAliquotaICMS(6102, -1, -1), 0);
  EXPECT_TRUE(f.UtilizaNovaRefCTCFOP());
  // The destination dealership is REVENDA; the origin type is quoted, apostrophe and all.
  EXPECT_EQ(RetornaTipoTransacao(Unidade(), 1, 2, 3, QStringLiteral("T'1")), QStringLiteral("E21"));
  EXPECT_EQ(RetornaTipoTransacao(Unidade(), 1, 3, 2, QStringLiteral("T'1")), QString());
}

TEST_F(CodigosFiscais, ArredondamentoISSQN) {
  struct {
    const char *modo;
    double base, aliquota, esperado;
  } casos[] = {{"X", 100.005, 5, 5.00}, {"S", 100.005, 5, 5.00}, {"S", 100.1, 5, 5.01}, {"S", 0.5, 1, 0.01},
               {"C", 0.5, 1, 0.00},     {"C", 1.5, 1, 0.02},      {"X", 1.99, 1, 0.01}};
  for (const auto &c : casos)
    EXPECT_DOUBLE_EQ(f.ArredondamentoISSQN(QString::fromUtf8(c.modo), c.base, c.aliquota), c.esperado)
        << c.modo << ' ' << c.base;
}

// Contacts of the workshop: 1 with additional data (indicator empty), 2 without; 3 is unknown.
class IndicadorPresenca : public CodigosFiscais {
 protected:
  void SetUp() override {
    CodigosFiscais::SetUp();
    for (const char *s : {
             "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 2, 8, 'O')",
             "insert into CAC_FORMA_CONTATO (EMPRESA, FORMA_CONTATO, INDICADOR_PRESENCA) values (1, 30, 2)",
             "insert into CAC_FORMA_CONTATO (EMPRESA, FORMA_CONTATO) values (1, 31)",
             "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DEPARTAMENTO, FORMA_CONTATO) "
             "values (1, 2, 1, 10, 8, 31)",
             "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DEPARTAMENTO, FORMA_CONTATO) "
             "values (1, 2, 2, 11, 8, 31)",
             "insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 1, 'P')",
             // An unknown contact's department counts as parts.
             "insert into PEC_PARAMETRO (EMPRESA, REVENDA, FORMA_CONTATO) values (1, 2, 30)",
         })
      Executa(QString::fromUtf8(s));
  }
  void Partilha(bool on) {
    Executa(QStringLiteral("update or insert into GER_REVENDA (EMPRESA, REVENDA, USAR_PER_ACRESCIMO_PARTILHA) "
                           "values (1, 2, '%1') matching (EMPRESA, REVENDA)")
                .arg(on ? QStringLiteral("S") : QStringLiteral("N")));
  }
  void FormaPadrao(int forma) {
    Executa(QStringLiteral("update or insert into OFI_PARAMETRO (EMPRESA, REVENDA, FORMA_CONTATO) values (1, 2, %1) "
                           "matching (EMPRESA, REVENDA)")
                .arg(forma));
  }
  struct Saida {
    int ind = -7;
    QString cons = QStringLiteral("?");
    bool zfm = false;
  };
  Saida Chama(int contato, const char *ufRevenda = "RJ") {
    Saida s;
    f.RetornaIndPresEConsFinal(1, 2, contato, s.ind, s.cons, QString::fromUtf8(ufRevenda), s.zfm);
    return s;
  }
};

TEST_F(IndicadorPresenca, RegraDoIndicador) {
  struct {
    const char *nome;
    bool partilha;
    int forma;  // default contact form of the workshop parameters; 31 has no indicator
    int contato;
    const char *ufRevenda;
    int esperado;
  } casos[] = {
      {"partilha, UF diferente", true, 30, 1, "SP", 3},
      {"partilha, mesma UF", true, 30, 1, "RJ", 1},
      {"sem partilha, padrão 2", false, 30, 1, "SP", 2},
      {"sem partilha, sem padrão", false, 31, 1, "SP", 1},
      {"sem dados adicionais, padrão 2", false, 30, 2, "RJ", 2},
      {"sem dados adicionais, partilha e UF diferente", true, 30, 2, "RJ", 3},
      {"contato desconhecido, padrão 2", false, 30, 3, "RJ", 2},
      {"contato desconhecido com partilha não muda", true, 30, 3, "RJ", -7},
  };
  for (const auto &c : casos) {
    Partilha(c.partilha);
    FormaPadrao(c.forma);
    EXPECT_EQ(Chama(c.contato, c.ufRevenda).ind, c.esperado) << c.nome;
    EXPECT_EQ(f.bPvUsarPctAcrescPartilha, c.partilha) << c.nome;
  }
}

TEST_F(IndicadorPresenca, IndicadorProprioConsumidorFinalEZonaFranca) {
  Executa(QStringLiteral("update FAT_DADO_ADICIONAL set INDICADOR_PRESENCA = 4, CONSUMIDOR_FINAL = 'N' where CONTATO = 1"));
  Saida s = Chama(1);
  EXPECT_EQ(s.ind, 4);
  EXPECT_TRUE(s.zfm);
  // Natural person, category says final consumer: "N" of the additional data turns into "S".
  EXPECT_EQ(s.cons, QStringLiteral("S"));
  EXPECT_TRUE(f.ExisteIndicadorPresenca(1, 2, 1));
  EXPECT_FALSE(f.ExisteIndicadorPresenca(1, 2, 2));

  // Without additional data the category's "N" stays, natural person or not.
  s = Chama(2);
  EXPECT_EQ(s.cons, QStringLiteral("N"));
  EXPECT_FALSE(s.zfm);

  s = Chama(0);
  EXPECT_EQ(s.ind, -7);
  EXPECT_EQ(s.cons, QStringLiteral("?"));
}

// A customer without a category, or with one the category table lacks, or a contact without a
// form of contact, still answers with what the contact's additional data and record say; only the
// missing row's own answer is missing.
TEST_F(IndicadorPresenca, ClienteSemCategoriaMantemOsDadosDoContato) {
  for (const char *s : {
           "insert into FAT_CLIENTE (CLIENTE, FISJUR, UF_ENTREGA, EH_ZONA_FRANCA_MANAUS) values (20, 'F', 'AM', 'S')",
           "insert into FAT_CLIENTE (CLIENTE, FISJUR, UF_ENTREGA, CATEGORIA, EH_ZONA_FRANCA_MANAUS) "
           "values (21, 'F', 'AM', 99, 'S')",
           "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DEPARTAMENTO, FORMA_CONTATO) "
           "values (1, 2, 5, 20, 8, 31)",
           "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DEPARTAMENTO, FORMA_CONTATO) "
           "values (1, 2, 6, 21, 8, 30)",
           "insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, INDICADOR_PRESENCA, CONSUMIDOR_FINAL) "
           "values (1, 2, 5, 'P', 4, 'S')",
       })
    Executa(QString::fromUtf8(s));
  Partilha(false);
  FormaPadrao(31);
  // Additional data: its own indicator and final-consumer answer, and the customer's Zona Franca.
  Saida s = Chama(5);
  EXPECT_EQ(s.ind, 4);
  EXPECT_EQ(s.cons, QStringLiteral("S"));
  EXPECT_TRUE(s.zfm);
  // No additional data: the contact's form of contact gives the indicator (2); the final-consumer
  // answer is left as it was, with no category to give one.
  s = Chama(6);
  EXPECT_EQ(s.ind, 2);
  EXPECT_EQ(s.cons, QStringLiteral("?"));
  EXPECT_TRUE(s.zfm);
  // No additional data and no form of contact: the customer's Zona Franca flag and category answer,
  // and the indicator by the rule (no default, no partilha: 1).
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DEPARTAMENTO) "
                         "values (1, 2, 7, 10, 8)"));
  s = Chama(7);
  EXPECT_EQ(s.ind, 1);
  EXPECT_EQ(s.cons, QStringLiteral("S"));
  EXPECT_TRUE(s.zfm);
}

}  // namespace

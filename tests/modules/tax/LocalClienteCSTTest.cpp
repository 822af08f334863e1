// The tax reform's lookups on a real database: the customer's place by delivery data, numbered
// address, cash front and record; the GER_CST identifiers and CST reference of a supplier's
// codes; the checks of the bases each CST requires; the customer of a contact.
#include <gtest/gtest.h>

#include "tests/modules/FuncoesGeraisFixture.h"

namespace {

class LocalCST : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    ExecutaVarios({
        "insert into FAT_CEP (CEP, COD_MUNICIPIO, UF) values ('30100000', '3106200', 'MG')",
        "insert into FAT_CEP (CEP, COD_MUNICIPIO, UF) values ('01000000', '3550308', 'SP')",
        "insert into FAT_CEP (CEP, COD_MUNICIPIO, UF) values ('20000000', '3304557', 'RJ')",
        "insert into FAT_CEP (CEP, COD_MUNICIPIO, UF) values ('80000000', '4106902', 'PR')",
        "insert into FAT_CEP (CEP, COD_MUNICIPIO, UF) values ('69000000', '1302603', 'AM')",
        // 500: the invoice's customer, mailing address = billing (2); 600: a delivery customer.
        "insert into FAT_CLIENTE (CLIENTE, CATEGORIA, ENDERECO_MALA, UF_COBRANCA, CEP_COBRANCA, UF_ENTREGA, "
        "CEP_ENTREGA) values (500, 4, 2, 'PR', '80000000', 'AM', '69000000')",
        "insert into FAT_CLIENTE (CLIENTE, CATEGORIA, ENDERECO_MALA, UF_COBRANCA, CEP_COBRANCA, UF_ENTREGA, "
        "CEP_ENTREGA) values (600, 3, 1, 'PR', '80000000', 'MG', '30100000')",
        "insert into FAT_CLIENTE_ENDERECO (CLIENTE, NRO_ENDERECO, CEP) values (600, 2, '01000000')",
        "insert into FAT_CLIENTE_ENDERECO (CLIENTE, NRO_ENDERECO, CEP) values (500, 2, '69000000')",
        "insert into FAT_CLIENTE_ENDERECO (CLIENTE, NRO_ENDERECO, CEP) values (500, 3, '20000000')",
    });
  }
  struct Local {
    QString uf, municipio;
    int categoria = -1, entrega = -1;
  };
  Local Place(int Cliente, int Contato, int Empresa = 1, int Revenda = 2) {
    Local l;
    f->RetornaUfMunicipioCategoriaCliente(Cliente, Empresa, Revenda, Contato, l.uf, l.municipio, l.categoria, l.entrega);
    return l;
  }
};

struct CasoLugar {
  int cliente, contato;
  const char *uf, *municipio;
  int categoria, entrega;
};

// The module reads in one snapshot: whether the dealership lets the invoice change the address is
// set before the first lookup of each test.
class LugarCliente : public LocalCST, public ::testing::WithParamInterface<bool> {
 protected:
  void Confere(std::initializer_list<CasoLugar> casos) {
    ExecutaVarios({
        "insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, COD_LOCAL_ENTREGA) values (1, 2, 10, 'P', '600')",
        "insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, COD_LOCAL_ENTREGA, NRO_ENDERECO_CLI_ENTREGA) "
        "values (1, 2, 11, 'P', '600', 2)",
        "insert into FAT_FRENTE_CAIXA (EMPRESA, REVENDA, CAIXA, CONTATO, CLIENTE_EMISSAO_NF, END_CLIENTE_EMISSAO_NF_PEC) "
        "values (1, 2, 1, 12, 500, 3)",
        // Contact 13 of another dealership and of another company, each with a delivery customer.
        "insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, COD_LOCAL_ENTREGA) values (1, 3, 13, 'P', '600')",
        "insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, COD_LOCAL_ENTREGA) values (2, 2, 13, 'P', '600')",
    });
    Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, PERMITE_ALTERAR_ENDERECO_NF) values (1, 2, '%1')")
                .arg(GetParam() ? QStringLiteral("S") : QStringLiteral("N")));
    for (const CasoLugar &c : casos) {
      SCOPED_TRACE(c.contato);
      const Local l = Place(c.cliente, c.contato);
      EXPECT_EQ(l.uf, QString::fromLatin1(c.uf));
      EXPECT_EQ(l.municipio, QString::fromLatin1(c.municipio));
      EXPECT_EQ(l.categoria, c.categoria);
      EXPECT_EQ(l.entrega, c.entrega);
    }
  }
};

TEST_P(LugarCliente, PorEntregaEnderecoNumeradoCaixaECadastro) {
  const bool permite = GetParam();
  Confere({
      // The delivery customer's own record (delivery address: ENDERECO_MALA 1), either way.
      {500, 10, "MG", "3106200", 3, 600},
      // The number is one of the delivery customer's addresses, not the invoice customer's.
      {500, 11, "SP", "3550308", 3, 600},
      // Allowed: the cash front's parts address of the contact; else the record, whose mailing
      // address is the billing one (ENDERECO_MALA 2).
      permite ? CasoLugar{500, 12, "RJ", "3304557", 4, 500} : CasoLugar{500, 12, "PR", "4106902", 4, 500},
      // No cash front row: the record; the delivery customer of contact 13 of another dealership
      // or company is not this contact's.
      {500, 13, "PR", "4106902", 4, 500},
      {999, 13, "", "", 0, 999},
  });
  // A company and dealership of 0 are the current ones (1 and 2): the contact's own delivery
  // customer still answers.
  const Local l = Place(500, 10, 0, 0);
  EXPECT_EQ(l.uf, QStringLiteral("MG"));
  EXPECT_EQ(l.entrega, 600);
}

INSTANTIATE_TEST_SUITE_P(AlteraEndereco, LugarCliente, ::testing::Bool());

TEST_F(LocalCST, IdentificadoresDaGerCstEReferenciaDoFornecedor) {
  ExecutaVarios({
      "insert into GER_CST (ID_CST, IMPOSTO, COD_CST, COD_CLASSIF_TRIB, IND_G_TRIB_REGULAR) values (1, 'CI', '000', '000001', 0)",
      "insert into GER_CST (ID_CST, IMPOSTO, COD_CST, COD_CLASSIF_TRIB, IND_G_TRIB_REGULAR) values (2, 'CI', '550', '550001', 1)",
      "insert into GER_CST (ID_CST, IMPOSTO, COD_CST, COD_CLASSIF_TRIB) values (3, 'IS', '000', '000001')",
      "insert into FAT_REF_CST (ID_REFERENCIA_CST) values (7)",
      "insert into FAT_REF_CST_TIPO_TRANSACAO (ID_REFERENCIA_CST, TIPO_TRANSACAO) values (7, 'E21')",
      "insert into FAT_REF_CST_CATEGORIA (ID_REFERENCIA_CST, CATEGORIA) values (7, 3)",
      "insert into FAT_REF_CST_UF (ID_REFERENCIA_CST, UF) values (7, 'MG')",
      // Transaction type and category match, the state does not.
      "insert into FAT_REF_CST (ID_REFERENCIA_CST) values (8)",
      "insert into FAT_REF_CST_TIPO_TRANSACAO (ID_REFERENCIA_CST, TIPO_TRANSACAO) values (8, 'E21')",
      "insert into FAT_REF_CST_CATEGORIA (ID_REFERENCIA_CST, CATEGORIA) values (8, 3)",
      "insert into FAT_REF_CST_UF (ID_REFERENCIA_CST, UF) values (8, 'SP')",
  });
  int is = -5, ci = -5, reg = -5;
  QString ref = QStringLiteral("x");
  f->RetornaIdTabelaGerCst(is, ci, reg, ref, "E21", "600", "000001", "000001", "550001");
  EXPECT_EQ(ref, QStringLiteral("7"));
  EXPECT_EQ(ci, 1);
  EXPECT_EQ(is, 3);
  EXPECT_EQ(reg, 2);

  // A classification that is not regular gives no regular row; another transaction type no reference.
  f->RetornaIdTabelaGerCst(is, ci, reg, ref, "E99", "600", {}, {}, "000001");
  EXPECT_EQ(ref, QString());
  EXPECT_EQ(reg, 0);

  // Without a supplier, or without any classification: only the reference is emptied.
  for (const auto &[fornecedor, classif] : {std::pair{"", "000001"}, std::pair{"600", ""}}) {
    is = ci = reg = -5;
    ref = QStringLiteral("x");
    f->RetornaIdTabelaGerCst(is, ci, reg, ref, "E21", fornecedor, classif, classif, classif);
    EXPECT_EQ(ref, QString());
    EXPECT_EQ(is, -5);
    EXPECT_EQ(ci, -5);
    EXPECT_EQ(reg, -5);
  }
  // A supplier code that is no number matches no reference, and fails nothing.
  f->RetornaIdTabelaGerCst(is, ci, reg, ref, "E21", "6'00", {}, "000001", {});
  EXPECT_EQ(ref, QString());
  EXPECT_EQ(ci, 1);
}

TEST_F(LocalCST, BasesExigidasOuRecusadasPorCST) {
  ExecutaVarios({
      "insert into GER_CST (ID_CST, IMPOSTO, COD_CST, IND_GIBSCBS) values (1, 'CI', '000', '1')",
      "insert into GER_CST (ID_CST, IMPOSTO, COD_CST, IND_GIBSCBS) values (2, 'CI', '410', '0')",
      "insert into GER_CST (ID_CST, IMPOSTO, COD_CST, VBC_IS) values (3, 'IS', '000', 'sim')",
      "insert into GER_CST (ID_CST, IMPOSTO, COD_CST, VBC_IS) values (4, 'IS', '010', 'NAO')",
  });
  struct Caso {
    double base, baseIs, cbsReg, munReg, ufReg;
    const char *cstCbsIbs, *cstIs, *cstReg;
    const char *esperado;
  } casos[] = {
      {0, 0, 0, 0, 0, "000", "", "", "O CST [000] exige o valor da base de CBSIBS"},
      // A negative amount is never the amount a CST asks for, nor one it may take.
      {-0.01, 0, 0, 0, 0, "000", "", "", "O CST [000] exige o valor da base de CBSIBS"},
      {-15.30, 0, 0, 0, 0, "410", "", "", "O CST [410] não permite informar valor da base de CBSIBS"},
      {15.30, 0, -15.30, 0, 1, "", "", "000", "O CST [000] exige o valor de tributação regular"},
      {15.30, 0, 15.30, 0, -0.01, "", "", "000", "O CST [000] exige o valor de tributação estadual regular"},
      {0, 0, 0, 0, -15.30, "", "", "410", "O CST [410] não permite informar valor de tributação estadual regular"},
      {0, -45.90, 0, 0, 0, "", "000", "", "O CST [000] exige o valor da base de IS"},
      {0, -45.90, 0, 0, 0, "", "010", "", "O CST [010] não permite informar valor da base de IS"},
      {10, 0, 0, 0, 0, "410", "", "", "O CST [410] não permite informar valor da base de CBSIBS"},
      {0, 0, 1, 0, 1, "", "", "000", "O CST [000] exige o valor da base de CBSIBS regular"},
      {10, 0, 0, 0, 1, "", "", "000", "O CST [000] exige o valor de tributação regular"},
      {10, 0, 1, 5, 0, "", "", "000", "O CST [000] exige o valor de tributação estadual regular"},
      {10, 0, 1, 0, 1, "", "", "000", ""},
      {10, 0, 0, 0, 0, "", "", "410", "O CST [410] não permite informar valor da base de CBSIBS regular"},
      {0, 0, 3, 0, 0, "", "", "410", "O CST [410] não permite informar valor de tributação regular"},
      {0, 0, 0, 0, 5, "", "", "410", "O CST [410] não permite informar valor de tributação estadual regular"},
      {0, 0, 0, 9, 0, "", "", "410", ""},  // the municipal value takes part in no check
      {0, 0, 0, 0, 0, "", "000", "", "O CST [000] exige o valor da base de IS"},
      {0, 5, 0, 0, 0, "", "000", "", ""},
      {0, 5, 0, 0, 0, "", "010", "", "O CST [010] não permite informar valor da base de IS"},
      {0, 0, 0, 0, 0, "000", "000", "", "O CST [000] exige o valor da base de CBSIBS"},  // the first check wins
      {0, 9, 9, 9, 9, "999", "999", "999", ""},  // unknown CSTs pass
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.esperado);
    EXPECT_EQ(f->ConsisteBaseECodCSTReforma(c.base, c.baseIs, c.cbsReg, c.munReg, c.ufReg, c.cstCbsIbs, c.cstIs,
                                            c.cstReg),
              QString::fromUtf8(c.esperado));
  }
}

TEST_F(LocalCST, ClienteTomadorDoContatoNaRevendaAtual) {
  ExecutaVarios({
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 10, 500)",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 3, 11, 600)",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO) values (1, 2, 12)",
  });
  EXPECT_EQ(f->BuscaClienteTomador(10), 500);
  EXPECT_EQ(f->BuscaClienteTomador(11), 0);
  EXPECT_EQ(f->BuscaClienteTomador(12), 0);
}

}  // namespace

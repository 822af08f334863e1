// The individual discount check as a table of cases over seeded parts, the markup switch by
// department and function 566, and promotions with their department filter and cache.
#include <gtest/gtest.h>

#include "modules/stock/parts/DescontoPecas.h"
#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/PromocoesDoDia.h"

namespace {

// Item 1: list 100, group maximum 20 %, average cost 90. Item 2: the same without stock row
// (cost 0). Items 3, 4, 5: policies "N", "D", "A" with cost 90. Customer 10 allows 5 %,
// customer 11 is in a segment allowing 5 %, customer 12 in the segment with no own limit.
class DescontoPecas : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    apl.SetPct_Usuario(15);
    apl.SetDepartamentoUsuario(5);
    apl.SetDataProcessamento(runtime::EncodeDate(2026, 3, 10));
    for (const char *s : {
             "insert into PEC_PARAMETRO (EMPRESA, REVENDA, CONSISTE_DESC_LOTE) values (1, 2, 'N')",
             "insert into PEC_GRUPO_DESCONTO (EMPRESA, GRUPO_DESCONTO, PCT_DESCONTO_VENDA) values (1, 'G1', 20)",
             "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, PRECO_MARKUP, GRUPO_DESCONTO) "
             "values (1, 1, 100, 150, 'G1')",
             "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, GRUPO_DESCONTO, LOTE_ECONOMICO) "
             "values (1, 2, 100, 'G1', 3)",
             "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, GRUPO_DESCONTO, "
             "ACRESCIMO_DESCONTO) values (1, 3, 100, 'G1', 'N')",
             "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, GRUPO_DESCONTO, "
             "ACRESCIMO_DESCONTO) values (1, 4, 100, 'G1', 'D')",
             "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, GRUPO_DESCONTO, "
             "ACRESCIMO_DESCONTO) values (1, 5, 100, 'G1', 'A')",
             "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) "
             "values (1, 2, 1, 900, 10)",
             "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) "
             "values (1, 2, 3, 900, 10)",
             "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) "
             "values (1, 2, 4, 900, 10)",
             "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) "
             "values (1, 2, 5, 900, 10)",
             "insert into FAT_SEGMENTO (SEGMENTO, PCTO_DESC_PERMITIDO) values (1, 5)",
             "insert into FAT_CLIENTE (CLIENTE, FISJUR, PCT_DESCONTO, SEGMENTO_PADRAO) values (10, 'F', 5, 1)",
             "insert into FAT_CLIENTE (CLIENTE, FISJUR, SEGMENTO_PADRAO) values (11, 'F', 1)",
             "insert into PEC_LOTE_ECONOMICO (EMPRESA, COD_LOTE, DESCONTO_MAXIMO) values (1, 3, 30)",
         })
      Executa(QString::fromUtf8(s));
  }
  TdmGeralDescontoServer s{Unidade()};
};

TEST_F(DescontoPecas, CodigosDoDescontoIndividual) {
  struct {
    const char *nome;
    int item;
    double pct, valor;
    bool verifica;
    int cliente, politica;
    const char *origem;
    int esperado;
  } casos[] = {
      {"item inválido", 0, 5, 0, false, 0, 0, "", 4},
      {"permitido", 1, 5, 0, false, 0, 0, "", 0},
      {"acima do limite do usuário", 2, 18, 0, false, 0, 0, "", 2},
      {"acima do máximo do item", 2, 25, 0, false, 0, 0, "", 1},
      {"custo substitui 2", 1, 18, 0, false, 0, 0, "", 3},
      {"custo substitui 1", 1, 25, 0, false, 0, 0, "", 3},
      {"custo com valor informado", 1, 0, 80, false, 0, 0, "", 3},
      {"110 % sem verificar", 2, 110, 0, false, 0, 0, "", 4},
      {"110 % sem política", 2, 110, 0, true, 0, 0, "", 0},
      {"110 % acima do custo", 1, 110, 0, true, 0, 0, "", 0},
      {"N substitui 3", 3, 18, 0, true, 0, 0, "", 5},
      {"D acima da lista", 4, 0, 120, true, 0, 0, "", 6},
      {"D abaixo da lista, custo", 4, 15, 0, true, 0, 0, "", 3},
      {"A abaixo da lista substitui 3", 5, 12, 0, true, 0, 0, "", 7},
      {"A com política: compara ao valor", 5, 0, 95, true, 0, 1, "", 0},
      {"desconto do cliente", 2, 10, 0, true, 10, 0, "P", 8},
      {"cliente só com verificação", 2, 10, 0, false, 10, 0, "O", 0},
      {"segmento só para P", 2, 10, 0, false, 11, 0, "P", 9},
      {"segmento não para O", 2, 10, 0, true, 11, 0, "O", 0},
      {"segmento depois do custo", 1, 12, 0, false, 11, 0, "P", 9},
  };
  for (const auto &c : casos)
    EXPECT_EQ(s.Desconto_Individual(c.item, c.pct, c.valor, c.verifica, c.cliente, c.politica,
                                    QString::fromUtf8(c.origem)),
              c.esperado)
        << c.nome;

  // A maximum of 0 means no item limit: only the user's.
  Executa(QStringLiteral("update PEC_GRUPO_DESCONTO set PCT_DESCONTO_VENDA = 0"));
  EXPECT_EQ(s.Desconto_Individual(2, 50, 0, false, 0, 0, {}), 2);
  // The economic batch's maximum (30) replaces the group's.
  Executa(QStringLiteral("update PEC_PARAMETRO set CONSISTE_DESC_LOTE = 'S'"));
  EXPECT_EQ(s.Desconto_Individual(2, 35, 0, false, 0, 0, {}), 1);
  EXPECT_EQ(s.Desconto_Individual(2, 25, 0, false, 0, 0, {}), 2);
}

// The average cost bounds the price whichever table gives the maximum discount: the economic
// batch, or the discount group when the batch switch is on and the part has no batch. Cost
// 45.90 / 3 = 15.30 a unit, list price 17.
TEST_F(DescontoPecas, CustoMedioComLoteOuSoGrupo) {
  for (const char *s : {
           "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, GRUPO_DESCONTO, LOTE_ECONOMICO) "
           "values (1, 6, 17, 'G1', 3)",
           "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, GRUPO_DESCONTO) "
           "values (1, 7, 17, 'G1')",
           "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) "
           "values (1, 2, 6, 45.90, 3)",
           "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) "
           "values (1, 2, 7, 45.90, 3)",
           "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) "
           "values (1, 3, 2, 45.90, 3)",  // another dealership's stock of a part with none here
       })
    Executa(QString::fromUtf8(s));
  struct {
    const char *lote;
    int item;
    double pct;
    int esperado;
  } casos[] = {
      {"N", 6, 10, 0},  // 15.30 of 17: at cost
      {"N", 6, 11, 3},  // 15.13
      {"S", 6, 10, 0},  // the batch's maximum
      {"S", 6, 11, 3},
      {"S", 7, 10, 0},  // no batch: the group's
      {"S", 7, 11, 3},
      {"S", 2, 11, 0},  // no stock at this dealership: no cost
      {"S", 2, 25, 2},
  };
  for (const auto &c : casos) {
    Executa(QStringLiteral("update PEC_PARAMETRO set CONSISTE_DESC_LOTE = '%1'").arg(QLatin1String(c.lote)));
    EXPECT_EQ(s.Desconto_Individual(c.item, c.pct, 0, false, 0, 0, {}), c.esperado)
        << c.lote << " " << c.item << " " << c.pct;
  }
}

TEST_F(DescontoPecas, PrecoMarkupPorDepartamentoOuFuncao) {
  s.DefinirUtilizaPrecoMarkup(5);
  EXPECT_FALSE(s.bpvUsaPrecoMarkUp);
  Executa(QStringLiteral("update PEC_PARAMETRO set USA_PRECO_MARKUP = 'S'"));
  s.DefinirUtilizaPrecoMarkup(5);
  EXPECT_TRUE(s.bpvUsaPrecoMarkUp);  // no list: every department
  Executa(QStringLiteral("update PEC_PARAMETRO set DEPTOS_USAM_PRECO_MARCKUP = '4, 5'"));
  Executa(QStringLiteral("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO) values (1, 2, 5)"));
  Executa(QStringLiteral("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO) values (1, 2, 6)"));
  s.DefinirUtilizaPrecoMarkup(5);
  EXPECT_TRUE(s.bpvUsaPrecoMarkUp);
  s.DefinirUtilizaPrecoMarkup(6);
  EXPECT_FALSE(s.bpvUsaPrecoMarkUp);
  Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 566)"));
  s.DefinirUtilizaPrecoMarkup(6);
  EXPECT_TRUE(s.bpvUsaPrecoMarkUp);
  // The markup price (150) is the reference: 30 % off is 105, above the cost.
  EXPECT_EQ(s.Desconto_Individual(1, 12, 0, false, 0, 0, {}), 0);
}

TEST_F(DescontoPecas, PromocoesPorDepartamentoComCache) {
  for (const char *sql : {
           "insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, DTA_INICIO, DTA_FIM, DEPARTAMENTOS_VALIDADE) "
           "values (1, 2, 10, '2026-03-01', '2026-03-10', '1, 2')",
           "insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, DTA_INICIO, DTA_FIM, DEPARTAMENTOS_VALIDADE) "
           "values (1, 2, 11, '2026-03-01', '2026-03-31', '2, 3')",
           "insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, PRECO_PROMOCAO) "
           "values (1, 2, 10, 1, 80)",
           "insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, PRECO_PROMOCAO) "
           "values (1, 2, 11, 1, 70)",
       })
    Executa(QString::fromUtf8(sql));
  TdmGeralDesconto cliente{Unidade()};
  TdmGeralDescontoServer &p = cliente.Servidor();
  double preco = -1;
  EXPECT_EQ(cliente.ItemEmPromocao(1, 2, 1, preco), 10);  // the processing date; the first promotion wins
  EXPECT_DOUBLE_EQ(preco, 80);
  p.sPbDepartamentoPromocao = QStringLiteral("3");
  EXPECT_EQ(cliente.ItemEmPromocao(1, 2, 1, preco), 11);  // 10 is not valid for department 3
  EXPECT_DOUBLE_EQ(preco, 70);
  p.sPbDepartamentoPromocao = QStringLiteral("2");
  EXPECT_EQ(cliente.ItemEmPromocao(1, 2, 1, preco), 10);
  preco = -1;
  EXPECT_EQ(cliente.ItemEmPromocao(1, 2, 9, preco), 0);
  EXPECT_DOUBLE_EQ(preco, -1);  // unchanged
  EXPECT_EQ(cliente.ItemEmPromocao(1, 2, 1, preco, runtime::EncodeDate(2026, 3, 11)), 11);  // 10 has ended

  // The list is kept for the same keys: a promotion created meanwhile shows after a change only.
  Executa(QStringLiteral("insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, DTA_INICIO, DTA_FIM, "
                         "DEPARTAMENTOS_VALIDADE) values (1, 2, 9, '2026-03-01', '2026-03-31', '2')"));
  Executa(QStringLiteral("insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, PRECO_PROMOCAO) "
                         "values (1, 2, 9, 1, 60)"));
  EXPECT_EQ(cliente.ItemEmPromocao(1, 2, 1, preco, runtime::EncodeDate(2026, 3, 11)), 11);
  EXPECT_EQ(cliente.ItemEmPromocao(1, 2, 1, preco, runtime::EncodeDate(2026, 3, 12)), 9);
  EXPECT_DOUBLE_EQ(preco, 60);

  QString r;
  EXPECT_EQ(p.ValidaDepartamentoPromocao(QStringLiteral("'1','22'"), QStringLiteral("22"), r), QStringLiteral("S"));
  EXPECT_EQ(r, QStringLiteral("S"));
  EXPECT_EQ(p.ValidaDepartamentoPromocao(QStringLiteral("'1', '22'"), QStringLiteral("2"), r), QStringLiteral("N"));
  EXPECT_EQ(r, QStringLiteral("N"));
}

// A promotion is in force on every day from the one DTA_INICIO falls on to the one DTA_FIM falls
// on, whatever their time of day or the processing date's; the parts lookup agrees.
TEST_F(DescontoPecas, PromocaoQueComecaMaisTardeNoDia) {
  namespace p = promocoes_do_dia;
  for (const p::Promocao &c : p::Casos()) {
    Executa(p::Insere(c, 1, 2, QStringLiteral("3")));
    Executa(QStringLiteral("insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, PRECO_PROMOCAO) "
                           "values (1, 2, %1, %1, 9)")
                .arg(c.codigo));
  }
  TdmGeralDesconto cliente{Unidade()};
  for (const int hora : {0, 8, 23}) {
    const TDateTime dia = runtime::EncodeDateTime(p::kAno, p::kMes, p::kDia, hora, 0, 0);
    for (const p::Promocao &c : p::Casos()) {
      double preco = -1;
      EXPECT_EQ(cliente.ItemEmPromocao(1, 2, c.codigo, preco, dia), c.vigente ? c.codigo : 0)
          << c.inicio << " a " << c.fim << ", às " << hora << "h";
    }
  }
}

}  // namespace

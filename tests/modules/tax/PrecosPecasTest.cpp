// Part prices of the general functions module on a real database: price by valuation and markup,
// the economic-batch discount, the daily price history and the two dealership switches.
#include <gtest/gtest.h>

#include "tests/modules/FuncoesGeraisFixture.h"

namespace {

// Company 1 has a fully priced item (100) and a sparse one (101), while item 102 exists for
// company 2 only. The prices of item 100 all differ, so a result tells which column it came from.
// The tests call through f, steer the context through apl and read the recorded messages in
// cb.textos, all inherited from the base fixture.
class PrecosPecas : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    // DESCONTO_n is seeded as n + 0.5, which the discount test relies on. Item 101 points at batch
    // 8, for which no row is inserted.
    ExecutaVarios({
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, PRECO_GARANTIA, PRECO_CUSTO, "
        "PRECO_MARKUP, LOTE_ECONOMICO) values (1, 100, 50.00, 40.00, 30.1234, 60.00, 7)",
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, PRECO_MARKUP, LOTE_ECONOMICO) "
        "values (1, 101, 80.00, 0, 8)",
        // Another company's row of the same item: never read.
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_PUBLICO_ATUAL, LOTE_ECONOMICO) "
        "values (2, 102, 99.00, 7)",
        "insert into PEC_LOTE_ECONOMICO (EMPRESA, COD_LOTE, DESCONTO_1, DESCONTO_2, DESCONTO_3, DESCONTO_4, "
        "DESCONTO_5, DESCONTO_MAXIMO) values (1, 7, 1.5, 2.5, 3.5, 4.5, 5.5, 9)",
        "insert into PEC_LOTE_ECONOMICO (EMPRESA, COD_LOTE, DESCONTO_1, DESCONTO_MAXIMO) values (2, 7, 70, 70)",
    });
  }
  TdmFuncoesGeraisServer &s() { return f->Servidor(); }
};

TEST_F(PrecosPecas, PrecoPorValorizacao) {
  // "P" yields the markup price only if the flag is set and that price is not zero: item 100 gives
  // 60, item 101 falls back to 80. A missing item and a null price both come back as 0, so a
  // caller cannot tell them apart.
  struct Caso {
    const char *valorizacao;
    bool markup;
    int item;
    double preco;
  } casos[] = {
      {"G", false, 100, 40.00},   {"M", false, 100, 30.1234}, {"R", true, 100, 30.1234},  // cost even with markup
      {"P", false, 100, 50.00},   {"P", true, 100, 60.00},    {"", true, 101, 80.00},      // markup 0: public
      {"G", false, 101, 0},                                                                 // null price
      {"P", false, 999, 0},       {"P", false, 102, 0},                                     // unknown here
  };
  for (const auto &c : casos)
    EXPECT_DOUBLE_EQ(f->RetornaPrecoPublico(QString::fromLatin1(c.valorizacao), c.markup, c.item), c.preco)
        << c.valorizacao << " " << c.markup << " " << c.item;
}

TEST_F(PrecosPecas, DescontoDoLoteEconomico) {
  for (int n = 1; n <= 5; ++n) EXPECT_DOUBLE_EQ(f->DescontoLoteEconomico(100, n), n + 0.5) << n;
  // An index outside 1 to 5 gives 0; 6 does not run on into DESCONTO_MAXIMO, which is 9 here.
  for (int n : {0, 6, -1}) EXPECT_DOUBLE_EQ(f->DescontoLoteEconomico(100, n), 0) << n;
  EXPECT_DOUBLE_EQ(f->DescontoLoteEconomico(101, 1), 0);  // its batch does not exist
  EXPECT_DOUBLE_EQ(f->DescontoLoteEconomico(102, 1), 0);  // the other company's item
  EXPECT_DOUBLE_EQ(f->DescontoLoteEconomico(999, 1), 0);
}

TEST_F(PrecosPecas, HistoricoDoDiaAtualizadoEDoDiaSeguinteInserido) {
  ASSERT_TRUE(s().GravaPrecoHistorico(1, 100, 1234.5, &cb, false));
  // The processing day has not changed, so this call overwrites the row of the first one; a second
  // row would show as another value in the list below.
  ASSERT_TRUE(s().GravaPrecoHistorico(1, 100, 1300.25, &cb, false));
  EXPECT_EQ(Lista(QStringLiteral("select '' || PRECO_PUBLICO from PEC_PRECO_HISTORICO")), "1300.2500");
  // 0.75 of a day is 18:00. The new day adds a row beside that of the 15th, and repeating the call
  // must not add a third.
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 6, 16) + 0.75);  // the time of day plays no part
  ASSERT_TRUE(s().GravaPrecoHistorico(1, 100, 1234.5, &cb, false));
  ASSERT_TRUE(s().GravaPrecoHistorico(1, 100, 1234.5, &cb, false));
  EXPECT_EQ(Lista(QStringLiteral("select extract(day from DTA_PRECO) || '=' || PRECO_PUBLICO from "
                                 "PEC_PRECO_HISTORICO order by DTA_PRECO")),
            "15=1300.2500 16=1234.5000");
  EXPECT_TRUE(cb.textos.isEmpty());
}

TEST_F(PrecosPecas, FalhaDoHistoricoAvisaSoForaDaAgenda) {
  const double grandeDemais = 1e20;  // beyond the column's precision
  // The last argument silences the message; the failure is still returned as false.
  EXPECT_FALSE(s().GravaPrecoHistorico(1, 100, grandeDemais, &cb, true));
  EXPECT_TRUE(cb.textos.isEmpty());
  EXPECT_FALSE(s().GravaPrecoHistorico(1, 100, grandeDemais, &cb, false));
  // ASSERT rather than EXPECT, because the next check indexes the first message.
  ASSERT_EQ(cb.textos.size(), 1);
  EXPECT_TRUE(cb.textos[0].startsWith(
      QStringLiteral("mtError#$#[Erro 2442] Erro ao agendar as visitas da sistemática!\n")))
      << cb.textos[0].toStdString();
  // Neither failed call may leave a row behind.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from PEC_PRECO_HISTORICO")).toInt(), 0);
  // The module's dataset is usable again after the failure.
  EXPECT_TRUE(s().GravaPrecoHistorico(1, 100, 10, &cb, true));
}

TEST_F(PrecosPecas, ChavesDeMarkupEQuatroDecimais) {
  ExecutaVarios({
      "insert into PEC_PARAMETRO (EMPRESA, REVENDA, USA_PRECO_MARKUP) values (1, 2, 'S')",
      "insert into PEC_PARAMETRO (EMPRESA, REVENDA, USA_PRECO_MARKUP) values (1, 3, 'N')",
      "insert into GER_REVENDA (EMPRESA, REVENDA, USAR_4DECIMAIS_PECAS) values (1, 2, 'S')",
      "insert into GER_REVENDA (EMPRESA, REVENDA, USAR_4DECIMAIS_PECAS) values (1, 3, 's')",
  });
  EXPECT_TRUE(f->UsaPrecoMarkUp(1, 2));
  EXPECT_FALSE(f->UsaPrecoMarkUp(1, 3));
  EXPECT_FALSE(f->UsaPrecoMarkUp(1, 4));  // no row

  EXPECT_FALSE(s().bPvUtiliza4DecimaisPecas);
  f->PovoaUsa4CasasDecimais();
  EXPECT_TRUE(s().bPvUtiliza4DecimaisPecas);
  // The flag is true at this point, so the next call has to clear it and not merely leave it
  // unset.
  apl.SetRevenda(3);  // only "S" counts
  f->PovoaUsa4CasasDecimais();
  EXPECT_FALSE(s().bPvUtiliza4DecimaisPecas);
}

}  // namespace

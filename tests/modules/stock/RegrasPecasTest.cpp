// Parts rules on seeded rows of company 1, dealership 2: cost price by the database's CAST and the
// transaction's increases rounded to the even cent, the surcharge, the e-commerce stamp, stored
// sales still to deliver, the report block, substitutes and the packing-list printer.
#include <gtest/gtest.h>

#include <cstring>

#include "modules/ModulosServidor.h"
#include "modules/stock/parts/RegrasPecas.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/VODidad01.h"
#include "tests/core/ConexaoFixture.h"

namespace {

// The library answers the source tax code unchanged and a fixed database clock.
struct GeralFixa : siblings::DefaultVODidad01 {
  // The code comes back as passed and the reference argument is left untouched, so the tax code
  // seeded on the item alone decides which GER_CODIGO_TRIBUTACAO row the cost rules meet.
  int RetornaCodTributacao(int, int, const QString &, int cod, QString &, int, const QString &, int, int) override {
    return cod;
  }
  // TDateTime counts in days, so the time of day is added as a fraction: 10:20:30 is 37230 s, and
  // 37230 / 86400.0 is about 0.4309. The divisor must stay a floating value; an integer one would
  // cut the fraction to 0 and leave midnight.
  double DataHoraBD(bool, bool, int) override { return runtime::EncodeDate(2026, 3, 4) + (10 * 3600 + 20 * 60 + 30) / 86400.0; }
};

// Fixture of the parts rules: a connected test database with the fixed library and the server
// modules set up on top of it. Tests reach the rules through r or directly through its server part
// s.
class RegrasPecas : public ConexaoBanco {
 protected:
  // The order matters: the base fixture goes first, then the fixed library is put in place, and
  // the modules are created last on the connection. TearDown undoes the same steps backwards.
  void SetUp() override {
    ConexaoBanco::SetUp();
    siblings::SetVODidad01(std::make_unique<GeralFixa>());
    ModulosServidor::Cria(dm.SQLConnection);
  }
  void TearDown() override {
    ModulosServidor::Libera();
    // The library is set through a free function and not held by the fixture, so it has to be
    // taken out here or the fixed answers would outlive the test.
    siblings::SetVODidad01(nullptr);
    ConexaoBanco::TearDown();
  }
  // Runs the statements in the order given. Neighbouring literals without a comma between them are
  // joined by the compiler into one statement, so a comma belongs after each complete insert and
  // nowhere inside one.
  void Seed(std::initializer_list<const char *> sqls) {
    for (const char *s : sqls) Executa(QString::fromUtf8(s));
  }
  // Built together with the fixture, before SetUp runs, so at that moment neither the fixed
  // library nor the server modules exist yet.
  TdmGeralRegrasPecas r{Unidade()};
  // Bound to the server part of r; members are initialised in the order of declaration, so r must
  // stay above it.
  TdmGeralRegrasPecasServer &s = r.Servidor();
};

TEST_F(RegrasPecas, PrecoDeCustoPelaTransacao) {
  // The cost is VAL_ESTOQUE / QTD_CONTABIL. Items 2 and 3 carry exit code 60, whose fiscal
  // operation is 1; item 1 has no PEC_ITEM_ESTOQUE row and falls to code 0 with operation 2. Both
  // clients are in the free zone and differ only in FISJUR, which isolates the natural person's
  // exemption.
  Seed({
      // Average costs: 0.125 (CAST gives 0.13), 0.10, 0.30; item 4 without accounting quantity.
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) values (1, 2, 1, 1, 8)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) values (1, 2, 2, 1, 10)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) values (1, 2, 3, 3, 10)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) values (1, 2, 4, 5, 0)",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CODIGO_TRIBUTACAO_S, BASE_PIS, BASE_COFINS) "
      "values (1, 2, 60, 100, 100)",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CODIGO_TRIBUTACAO_S, BASE_PIS, BASE_COFINS) "
      "values (1, 3, 60, 100, 0)",
      "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL) values (1, '60', '1')",
      "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL) values (1, '0', '2')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, EH_ZONA_FRANCA_MANAUS) values (10, 'F', 'S')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, EH_ZONA_FRANCA_MANAUS) values (11, 'J', 'S')",
      // M25: 25 % on cost; P10: PIS/COFINS 10 % only; N25: not valued at average cost.
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, VALORIZACAO, PCT_ACRESC_CUSTO_MED, "
      "APLICA_PCT_ACRESC_CUSTOMED) values ('M25', 'S', 'M', 25, 'S')",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, VALORIZACAO, PCT_ACRE_CUSMED_PISCOF, "
      "APLICA_ACRESC_CUSTMED_PISCOF, CALCULA_PIS_COFINS, ISENTO_CALCULA_PIS_COFINS_ZFM) "
      "values ('P10', 'S', 'M', 10, 'S', 'S', 'S')",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, VALORIZACAO, PCT_ACRESC_CUSTO_MED, "
      "APLICA_PCT_ACRESC_CUSTOMED, USA_PCT_ACRESC_DESC_TRAN) values ('N25', 'S', 'N', 25, 'S', 'S')",
  });
  // Two roundings are told apart here. The database takes 0.125 to 0.13, while the increase takes
  // 0.10 x 1.25 = 0.125 to 0.12 and 0.30 x 1.25 = 0.375 to 0.38. Rounding halves up would fail on
  // item 2, cutting would fail on item 3. With P10 the 10 % of 0.10 adds 0.01, giving 0.11; item 3
  // would reach 0.33 if its zero COFINS base did not stop the increase.
  struct {
    int item;
    const char *tipo;
    int cliente;
    double esperado;
  } casos[] = {
      {1, "", 0, 0.13},      // the database's CAST rounds 0.125 up
      {4, "", 0, 0},         // no accounting quantity
      {2, "M25", 0, 0.12},   // 0.125 to the even cent
      {3, "M25", 0, 0.38},   // 0.375 to the even cent
      {2, "N25", 0, 0.10},   // not valued at average cost
      {2, "P10", 11, 0.11},  // legal person in the free zone: the increase stands
      {2, "P10", 10, 0.10},  // natural person, exempt
      {3, "P10", 11, 0.30},  // the part has no COFINS base
  };
  // All cases go through the same server object, whose flags are read after the loop, so the order
  // of the table is part of the test.
  for (const auto &c : casos)
    EXPECT_DOUBLE_EQ(s.CalculaPrecoCusto(1, 2, c.item, QString::fromUtf8(c.tipo), c.cliente), c.esperado)
        << c.item << ' ' << c.tipo << ' ' << c.cliente;
  // Both flags are members that outlive the call. The last case, P10 for client 11, has 'S' in the
  // client's free zone column and in the transaction's exemption column; a new case put at the end
  // of the table could change what is seen here.
  EXPECT_TRUE(s.bPvEhZonaFrancaManaus);
  EXPECT_TRUE(s.bPvIsentoCalculaPisCofinsZFM);
  // A tax code whose fiscal operation is not "1" takes no increase (item 1 has no source code: 0).
  EXPECT_DOUBLE_EQ(s.CalculaPrecoCusto(1, 2, 1, QStringLiteral("M25"), 0), 0.13);

  // The test database is not Oracle or SQL Server, so these two statements are compared as text
  // instead of being run. The rounding to 2 places must enclose the whole quotient, not one of its
  // parts.
  EXPECT_TRUE(SQLPrecoCusto(QStringLiteral("ORACLE"))
                  .startsWith(QStringLiteral("Select ROUND((VAL_ESTOQUE / QTD_CONTABIL), 2) PRECO_CUSTO from "
                                             "PEC_ITEM_REVENDA")));
  EXPECT_TRUE(SQLPrecoCusto(QStringLiteral("SQLSERVER")).contains(QStringLiteral("ROUND(")));

  // The surcharge picks the opposite transaction from the cost price. Both rows carry 25 %, but
  // only N25 has USA_PCT_ACRESC_DESC_TRAN, and its VALORIZACAO is 'N': 10 x 1.25 = 12.5. M25,
  // which raises the cost above, leaves the price at 10.
  EXPECT_DOUBLE_EQ(s.CalculaPrecoAcrescimo(0, 0, 0, QStringLiteral("N25"), 10), 12.5);
  EXPECT_DOUBLE_EQ(s.CalculaPrecoAcrescimo(0, 0, 0, QStringLiteral("M25"), 10), 10);
  // Without a transaction there is no percentage to look up, and the price passed in is returned
  // as it came.
  EXPECT_DOUBLE_EQ(s.CalculaPrecoAcrescimo(0, 0, 0, QString(), 10), 10);
}

TEST_F(RegrasPecas, PrecoDeCustoComOsDoisAcrescimosELadoDaTransacao) {
  // Some rows are there only to be passed over. Dealership 3 would give item 5 a cost of 300.00,
  // and company 2 gives code 61 the fiscal operation 1; a lookup that ignored the company could
  // let E10 take the 10 % and answer 54.74 instead of 50.15.
  Seed({
      // Average costs 137.70 / 3 = 45.90 and 100 / 3 = 33.33 (the database rounds).
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) values (1, 2, 5, 137.70, 3)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) values (1, 2, 6, 100, 3)",
      // Another dealership's cost of item 5 is never read.
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, VAL_ESTOQUE, QTD_CONTABIL) values (1, 3, 5, 900, 3)",
      // Entries take code 061 (fiscal operation 2), exits code 060 (fiscal operation 1).
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S, BASE_PIS, "
      "BASE_COFINS) values (1, 5, 61, 60, 100, 100)",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S, BASE_PIS, "
      "BASE_COFINS) values (1, 6, 61, 60, 100, 100)",
      "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL) values (1, '60', '1')",
      "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL) values (1, '61', '2')",
      "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL) values (2, '61', '1')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, EH_ZONA_FRANCA_MANAUS) values (20, 'J', 'N')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, EH_ZONA_FRANCA_MANAUS) values (21, 'F', 'N')",
      // 10 % on cost and 9.25 % of PIS/COFINS, as an exit and as an entry.
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, VALORIZACAO, PCT_ACRESC_CUSTO_MED, "
      "APLICA_PCT_ACRESC_CUSTOMED, PCT_ACRE_CUSMED_PISCOF, APLICA_ACRESC_CUSTMED_PISCOF, CALCULA_PIS_COFINS) "
      "values ('S10', 'S', 'M', 10, 'S', 9.25, 'S', 'S')",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, VALORIZACAO, PCT_ACRESC_CUSTO_MED, "
      "APLICA_PCT_ACRESC_CUSTOMED, PCT_ACRE_CUSMED_PISCOF, APLICA_ACRESC_CUSTMED_PISCOF, CALCULA_PIS_COFINS) "
      "values ('E10', 'E', 'M', 10, 'S', 9.25, 'S', 'S')",
  });
  // Item 6 shows that the PIS/COFINS part is rounded to the cent before it is added. Adding it
  // unrounded, 36.663 + 3.083025 = 39.746025, would end at 39.75 rather than 39.74.
  struct {
    int item;
    const char *tipo;
    int cliente;
    double esperado;
  } casos[] = {
      // 45.90 x 1.10 = 50.49, plus 45.90 x 9.25 % = 4.24575 -> 4.25 on the plain cost: 54.74.
      {5, "S10", 20, 54.74},
      // A natural person outside the free zone takes both increases as well.
      {5, "S10", 21, 54.74},
      // The entry's code (fiscal operation 2) takes no cost increase; PIS/COFINS stays: 45.90 + 4.25.
      {5, "E10", 20, 50.15},
      // 33.33 x 1.10 = 36.663, plus 33.33 x 9.25 % = 3.083025 -> 3.08: 39.743 -> 39.74.
      {6, "S10", 20, 39.74},
      {6, "E10", 20, 36.41},
  };
  // The tolerance only absorbs the binary noise of the sums; it is far below a cent, so a wrong
  // rounding still fails.
  for (const auto &c : casos)
    EXPECT_NEAR(s.CalculaPrecoCusto(1, 2, c.item, QString::fromUtf8(c.tipo), c.cliente), c.esperado, 1e-9)
        << c.item << ' ' << c.tipo << ' ' << c.cliente;
}

// Being marked as integrated is not enough to be stamped: an item that already has
// INDICE_QUORCOMMERCE, an inactive kit and another dealership's group are left alone.
TEST_F(RegrasPecas, CarimboEcommerceSoNosIntegrados) {
  // One row of each kind qualifies and its neighbour misses by a single condition: item 2 by its
  // index of 1.5, item 3 by INTEGRADO 'N', kit 8 by KIT_ATIVO 'N' and the second group row by
  // belonging to dealership 3.
  Seed({
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE) values (1, 1)",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, INDICE_QUORCOMMERCE) values (1, 2, 1.5)",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE) values (1, 3)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 2, 1)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 2, 2)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 2, 3)",
      "insert into PEC_ITENS_INTEGRADOS (EMPRESA, REVENDA, ITEM_ESTOQUE, INTEGRADO) values (1, 2, 1, 'S')",
      "insert into PEC_ITENS_INTEGRADOS (EMPRESA, REVENDA, ITEM_ESTOQUE, INTEGRADO) values (1, 2, 2, 'S')",
      "insert into PEC_ITENS_INTEGRADOS (EMPRESA, REVENDA, ITEM_ESTOQUE, INTEGRADO) values (1, 2, 3, 'N')",
      "insert into PEC_KIT (EMPRESA, KIT, KIT_ATIVO) values (1, 7, 'S')",
      "insert into PEC_KIT (EMPRESA, KIT, KIT_ATIVO) values (1, 8, 'N')",
      "insert into PEC_KITS_INTEGRADOS (EMPRESA, REVENDA, KIT, INTEGRADO) values (1, 2, 7, 'S')",
      "insert into PEC_KITS_INTEGRADOS (EMPRESA, REVENDA, KIT, INTEGRADO) values (1, 2, 8, 'S')",
      "insert into PEC_GRUPOS_INTEGRADOS (EMPRESA, REVENDA, GRUPO) values (1, 2, 1)",
      "insert into PEC_GRUPOS_INTEGRADOS (EMPRESA, REVENDA, GRUPO) values (1, 3, 1)",
  });
  r.AtualizaDataAlteracaoEcommerce();
  // The stamp is compared to the second with the fixed library clock, which shows that it comes
  // from DataHoraBD and not from the machine's time.
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where "
                                          "DTA_ALTER_PRECO_ECOMMERCE = '2026-03-04 10:20:30'")),
            QStringList{QStringLiteral("1")});
  // Kit 8 is integrated as well, so its missing date is due to the kit being inactive.
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select KIT from PEC_KIT where DTA_ULTIMA_ALTERACAO is not null")),
            QStringList{QStringLiteral("7")});
  // Group 1 exists in dealerships 2 and 3; only the row of the dealership the rules run for gets
  // the date.
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select REVENDA from PEC_GRUPOS_INTEGRADOS where DTA_ALTERACAO is not null")),
            QStringList{QStringLiteral("2")});
}

// A stored sale is listed while part of it is undelivered. Deliveries point back to it by company,
// dealership, invoice, series, transaction and counter, and the three tables of counter parts,
// invoice items and workshop parts all hold such references.
TEST_F(RegrasPecas, ArmazenagemComSaldoAEntregar) {
  // The rows that refer to sale 1 add up to 6: 1 at the counter, 2 and 1 on invoices with STATUS
  // 'F' and 'A', 1 and 1 on workshop lines with SITUACAO 'R' and 'A'. With 1.00 expected out of 5
  // sold, only 4 of them may count, so these states decide the balance. Sale 2 proves the counter
  // row counts, since it is its only delivery.
  Seed({
      "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (10, 'F')",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, ARMAZENAGEM) values ('A01', 'S', 'S')",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, ARMAZENAGEM) values ('S01', 'S', 'N')",
      // Sale 1: 5 sold, 1 at the counter, 2 invoiced (closed), 1 invoiced (open), 1 in the workshop: 1 left.
      "insert into PEC_ARMAZENAGEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ITEM_ESTOQUE, CLIENTE, DTA_VENDA, QTDE_VENDIDA) values (1, 2, 100, '1', 'A01', 1, 50, 10, "
      "'2026-01-10', 5)",
      // Sale 2: everything delivered. Sale 3: sold 0.005. Sale 4: not a storing transaction.
      "insert into PEC_ARMAZENAGEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ITEM_ESTOQUE, CLIENTE, DTA_VENDA, QTDE_VENDIDA) values (1, 2, 101, '1', 'A01', 1, 50, 10, "
      "'2026-01-11', 1)",
      "insert into PEC_ARMAZENAGEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ITEM_ESTOQUE, CLIENTE, DTA_VENDA, QTDE_VENDIDA) values (1, 2, 102, '1', 'A01', 1, 50, 10, "
      "'2026-01-12', 0.005)",
      "insert into PEC_ARMAZENAGEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ITEM_ESTOQUE, CLIENTE, DTA_VENDA, QTDE_VENDIDA) values (1, 2, 103, '1', 'S01', 1, 50, 10, "
      "'2026-01-13', 3)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, QUANTIDADE, "
      "EMPRESA_REFERENCIAL_ARMAZ, REVENDA_REFERENCIAL_ARMAZ, NOTA_FISCAL_REFERENCIAL_ARMAZ, SERIE_REFERENCIAL_ARMAZ, "
      "TRANSACAO_REFERENCIAL_ARMAZ, CONTADOR_REFERENCIAL_ARMAZ) values (1, 2, 1, 50, 1, 1, 2, 100, '1', 'A01', 1)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, QUANTIDADE, "
      "EMPRESA_REFERENCIAL_ARMAZ, REVENDA_REFERENCIAL_ARMAZ, NOTA_FISCAL_REFERENCIAL_ARMAZ, SERIE_REFERENCIAL_ARMAZ, "
      "TRANSACAO_REFERENCIAL_ARMAZ, CONTADOR_REFERENCIAL_ARMAZ) values (1, 2, 2, 50, 1, 1, 2, 101, '1', 'A01', 1)",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, STATUS) values (1, 2, 200, '1', 'S01', 1, 'F')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, STATUS) values (1, 2, 201, '1', 'S01', 1, 'A')",
      "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, EMPRESA_REFERENCIAL_ARMAZ, REVENDA_REFERENCIAL_ARMAZ, "
      "NOTA_FISCAL_REFERENCIAL_ARMAZ, SERIE_REFERENCIAL_ARMAZ, TRANSACAO_REFERENCIAL_ARMAZ, "
      "CONTADOR_REFERENCIAL_ARMAZ) values (1, 2, 200, '1', 'S01', 1, 1, 50, 2, 1, 2, 100, '1', 'A01', 1)",
      "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, EMPRESA_REFERENCIAL_ARMAZ, REVENDA_REFERENCIAL_ARMAZ, "
      "NOTA_FISCAL_REFERENCIAL_ARMAZ, SERIE_REFERENCIAL_ARMAZ, TRANSACAO_REFERENCIAL_ARMAZ, "
      "CONTADOR_REFERENCIAL_ARMAZ) values (1, 2, 201, '1', 'S01', 1, 1, 50, 1, 1, 2, 100, '1', 'A01', 1)",
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, ITEM_ESTOQUE, QUANTIDADE, TIPO_LANCAMENTO, "
      "SITUACAO, EMPRESA_REFERENCIAL_ARMAZ, REVENDA_REFERENCIAL_ARMAZ, NOTA_FISCAL_REFERENCIAL_ARMAZ, "
      "SERIE_REFERENCIAL_ARMAZ, TRANSACAO_REFERENCIAL_ARMAZ, CONTADOR_REFERENCIAL_ARMAZ) "
      "values (1, 2, 1, 1, 50, 1, 1, 'R', 1, 2, 100, '1', 'A01', 1)",
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, ITEM_ESTOQUE, QUANTIDADE, TIPO_LANCAMENTO, "
      "SITUACAO, EMPRESA_REFERENCIAL_ARMAZ, REVENDA_REFERENCIAL_ARMAZ, NOTA_FISCAL_REFERENCIAL_ARMAZ, "
      "SERIE_REFERENCIAL_ARMAZ, TRANSACAO_REFERENCIAL_ARMAZ, CONTADOR_REFERENCIAL_ARMAZ) "
      "values (1, 2, 1, 2, 50, 1, 1, 'A', 1, 2, 100, '1', 'A01', 1)",
  });
  // The method answers the text of a query, not its rows. The text must therefore work as a
  // subselect: it is wrapped in parentheses below, with its columns read by name.
  const QString sql = r.VerificaArmazem(0, 50, QString());
  // The cast fixes the quantity at two decimals so that it can be compared as text. The single row
  // expected also proves that the sale of 0.005, the delivered one and the one under S01 are
  // filtered out by the query itself.
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select NUMERO_NOTA_FISCAL || ':' || CAST(QUANTIDADE_DISP AS NUMERIC(9,2)) "
                                          "from (") +
                           sql + u')'),
            QStringList{QStringLiteral("100:1.00")});
  // No sale was stored for item 51, so the query is still valid but returns nothing.
  EXPECT_TRUE(PrimeiraColuna(r.VerificaArmazem(0, 51, QString())).isEmpty());
}

// A dealership blocks the report when its DATA_ENCERRAMENTO lies in an earlier month than the
// report's end, or is null. The answer is the message for the user, and an empty text means the
// report may run.
TEST_F(RegrasPecas, BloqueioDoRelatorioPelaClassificacao) {
  Seed({
      "insert into PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO) values (3, 1, '2026-03-01')",
      "insert into PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO) values (3, 2, '2026-02-28')",
      "insert into PEC_PARAMETRO (EMPRESA, REVENDA, DATA_ENCERRAMENTO) values (3, 3, '2025-12-31')",
      "insert into PEC_PARAMETRO (EMPRESA, REVENDA) values (4, 1)",
  });
  // A bare number in the list means a dealership of the current company, so "2" is answered as
  // 3.2. The company is taken at the time of the call, since r was built before this line.
  apl.SetEmpresa(3);
  const TDateTime marco = runtime::EncodeDate(2026, 3, 15);
  // The message is compared whole, with only the dealerships between the two pieces, set apart by
  // a comma without a blank.
  const QString inicio =
      QStringLiteral("A classificação de itens referente ao período informado não foi realizada na(s) revenda(s) [");
  const QString fim = QStringLiteral("]. Esse processo deve ser realizado em Peças > Gerenciamento do Estoque > "
                                     "Planejamento > Classificação por Freqüencia e Valor.");
  // Blanks around the numbers are accepted. Dealership 1 closed on 1 March and passes for an end
  // of 15 March: the month counts, not the day. Dealership 2 stopped at 28 February.
  EXPECT_EQ(r.BloqueiaRelPecas(marco, QStringLiteral(" 1, 2"), QStringLiteral("N")), inicio + QStringLiteral("3.2") + fim);
  EXPECT_EQ(r.BloqueiaRelPecas(marco, QStringLiteral("1"), QStringLiteral("N")), QString());
  // The dotted form names the company itself and so reaches beyond the current one; 4.1 has no
  // closing date and counts as never classified.
  EXPECT_EQ(r.BloqueiaRelPecas(marco, QStringLiteral("3.1,4.1"), QStringLiteral("N")), inicio + QStringLiteral("4.1") + fim);
  // With "A" the list is not used, as no dealership 9 exists: all of the current company are
  // checked, and 4.1 stays out although it would be blocked.
  EXPECT_EQ(r.BloqueiaRelPecas(marco, QStringLiteral("9"), QStringLiteral("A")), inicio + QStringLiteral("3.2,3.3") + fim);
  // Year and month must be compared together. By month alone, December (12) would count as later
  // than January (1) and 3.3 would pass.
  EXPECT_EQ(r.BloqueiaRelPecas(runtime::EncodeDate(2026, 1, 20), QStringLiteral("3"), QStringLiteral("N")),
            inicio + QStringLiteral("3.3") + fim);  // December before a January end
  // With "B" the month after the report's end is required, so 3.1, good enough for March under
  // "N", is blocked and the message gains the period 4/2026.
  EXPECT_EQ(r.BloqueiaRelPecas(marco, QStringLiteral("1"), QStringLiteral("B")),
            inicio + QStringLiteral("3.1") + fim + QStringLiteral(" É necessário a classificação do período 4/2026."));
  EXPECT_EQ(r.BloqueiaRelPecas(marco, QStringLiteral("  "), QStringLiteral("N")), QString());
  // Anything but numbers or company.dealership pairs between commas must throw. An empty answer
  // would be read as permission to run the report.
  for (const char *ruim : {"1) or (1=1", "1.2.3", "a", "1,,2", "3.", "-1"})
    EXPECT_THROW(r.BloqueiaRelPecas(marco, QString::fromUtf8(ruim), QStringLiteral("N")), runtime::Exception) << ruim;
}

TEST_F(RegrasPecas, SubstitutoEImpressoraDoRomaneio) {
  // Item 5 lies at zone B, shelf C, street 3, number 4, bookcase 5. Configurations 1 and 2 have
  // the same ranges and both cover it with different printers, so the choice between them is
  // visible; configuration 3 differs only in its bookcases, 6 to 9.
  Seed({
      "insert into PEC_ITEM_RELACAO (EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE) values (1, 10, 11)",
      "insert into PEC_ITEM_RELACAO (EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE) values (1, 12, 12)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, LOCACAO_ZONA, LOCACAO_PRATELEIRA, LOCACAO_RUA, "
      "LOCACAO_NUMERO, LOCACAO_ESTANTE) values (1, 2, 5, 'B', 'C', 3, 4, 5)",
      "insert into PEC_CONFIG_IMP (EMPRESA, REVENDA, CONFIGURACAO, ZONA_INI, ZONA_FIM, PRATELEIRA_INI, PRATELEIRA_FIM, "
      "RUA_INI, RUA_FIM, NUMERO_INI, NUMERO_FIM, ESTANTE_INI, ESTANTE_FIM, IMPRESSORA) values "
      "(1, 2, 1, 'A', 'C', 'A', 'Z', 1, 9, 1, 9, 1, 9, 70)",
      "insert into PEC_CONFIG_IMP (EMPRESA, REVENDA, CONFIGURACAO, ZONA_INI, ZONA_FIM, PRATELEIRA_INI, PRATELEIRA_FIM, "
      "RUA_INI, RUA_FIM, NUMERO_INI, NUMERO_FIM, ESTANTE_INI, ESTANTE_FIM, IMPRESSORA) values "
      "(1, 2, 2, 'A', 'C', 'A', 'Z', 1, 9, 1, 9, 1, 9, 71)",
      "insert into PEC_CONFIG_IMP (EMPRESA, REVENDA, CONFIGURACAO, ZONA_INI, ZONA_FIM, PRATELEIRA_INI, PRATELEIRA_FIM, "
      "RUA_INI, RUA_FIM, NUMERO_INI, NUMERO_FIM, ESTANTE_INI, ESTANTE_FIM, IMPRESSORA) values "
      "(1, 2, 3, 'A', 'C', 'A', 'Z', 1, 9, 1, 9, 6, 9, 72)",  // the bookcase is out of range
  });
  // Street, number and bookcase of a location are numbers, compared with the ranges as numbers; the
  // zone and the shelf are texts.
  for (const char *coluna : {"LOCACAO_RUA", "LOCACAO_NUMERO", "LOCACAO_ESTANTE", "LOCACAO_ZONA", "LOCACAO_PRATELEIRA"})
    EXPECT_EQ(Le(QStringLiteral("select f.RDB$FIELD_TYPE from RDB$RELATION_FIELDS rf join RDB$FIELDS f on "
                                "f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = 'PEC_ITEM_REVENDA' "
                                "and rf.RDB$FIELD_NAME = '%1'")
                     .arg(QLatin1String(coluna)))
                  .toInt(),
              std::strcmp(coluna, "LOCACAO_ZONA") == 0 || std::strcmp(coluna, "LOCACAO_PRATELEIRA") == 0 ? 37 : 8)
        << coluna;
  // The answer is the related item, and 0 stands for no substitute, whether the only relation
  // leads back to the item itself or there is none at all.
  EXPECT_EQ(s.ItemSubstituido(1, 10), 11);
  EXPECT_EQ(s.ItemSubstituido(1, 12), 0);  // related to itself
  EXPECT_EQ(s.ItemSubstituido(1, 13), 0);

  // 99 belongs to no configuration, so it can only come back when no location matches.
  apl.SetImpressoraUsuarioRomaneio(99);
  EXPECT_EQ(s.ImpressoraRomaneio(5), 71);  // the last match
  // Printer 70 is that of configuration 1. Without the preference for the user's printer, the
  // later match would again give 71.
  apl.SetImpressoraUsuarioRomaneio(70);
  EXPECT_EQ(s.ImpressoraRomaneio(5), 70);  // the user's printer wins at once
  // Back to 99, so that the fallback cannot be mistaken for a configured printer.
  apl.SetImpressoraUsuarioRomaneio(99);
  EXPECT_EQ(s.ImpressoraRomaneio(6), 99);  // no location
  // The dealership is read at the time of the call, so s follows this change.
  apl.SetRevenda(3);
  // The new row has no location columns, and no printer ranges exist for dealership 3. Item 5 is
  // thus known there, unlike item 6 above, and still falls back to the user's printer.
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE) values (1, 3, 5)"));
  EXPECT_EQ(s.ImpressoraRomaneio(5), 99);  // no configuration
}

}  // namespace

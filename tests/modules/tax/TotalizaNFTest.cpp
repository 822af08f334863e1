// Invoice header totals recomputed from the item lines on a real database: the unit alone, with
// a context on the test's connection (no module pair built).
#include <gtest/gtest.h>

#include "modules/tax/TotalizaNF.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"
#include "tests/core/ConexaoFixture.h"

namespace {

// Fixture for the header totals: each test seeds header and item rows, builds a header packet in
// memory, runs the unit on it and reads the stored header back as text. The packet only says which
// invoice to total. The expected results are checked in FAT_MOVIMENTO_CAPA, so a test must insert
// the header row as well as the packet.
class TotalizaNF : public ConexaoBanco {
 protected:
  // Seeds go through a second connection, in the order given, and not through the context that
  // Unidade() hands to the code under test.
  void ExecutaVarios(std::initializer_list<const char *> Comandos) {
    auto outra = db.OpenAnother();
    for (const char *c : Comandos) outra->ExecuteDirect(QString::fromUtf8(c));
  }
  // The leading :: is needed: inside this class the plain name TotalizaNF finds the fixture
  // itself, not the unit's namespace.
  void Totaliza(data::ClientDataSet &Capa) { ::TotalizaNF::Totaliza(Unidade(), Capa); }
  // A header packet of two records: only the first names the invoice.
  void Capa(data::ClientDataSet &cds, int Numero) {
    // The packet has no CONTADOR field, so the tests that use it also cover the fallback to
    // counter 0.
    cds.AddField(QStringLiteral("EMPRESA"), data::FieldType::Integer);
    cds.AddField(QStringLiteral("REVENDA"), data::FieldType::Integer);
    cds.AddField(QStringLiteral("NUMERO_NOTA_FISCAL"), data::FieldType::Integer);
    cds.AddField(QStringLiteral("SERIE_NOTA_FISCAL"), data::FieldType::String, 5);
    cds.AddField(QStringLiteral("TIPO_TRANSACAO"), data::FieldType::String, 5);
    cds.CreateDataSet();
    // No test seeds an invoice 999. A total taken from the second record would leave the expected
    // header unchanged and fail the comparison.
    for (int n : {Numero, 999}) {
      cds.Append();
      cds.SetFieldValues(QStringLiteral("EMPRESA"), 1);
      cds.SetFieldValues(QStringLiteral("REVENDA"), 2);
      cds.SetFieldValues(QStringLiteral("NUMERO_NOTA_FISCAL"), n);
      cds.SetFieldValues(QStringLiteral("SERIE_NOTA_FISCAL"), QStringLiteral("1"));
      cds.SetFieldValues(QStringLiteral("TIPO_TRANSACAO"), QStringLiteral("S01"));
      cds.Post();
    }
  }
  // The database turns the columns into text, so the comparison sees the stored decimals and their
  // scale (1234.50), not a double. Company, series and transaction type are not in the filter, so
  // a number and counter pair must stay unique within a test.
  QString Totais(int Numero, int Contador) {
    return Le(QStringLiteral("select TOT_MERCADORIA || '|' || VAL_BASE_ICMS || '|' || VAL_ICMS || '|' || "
                             "VAL_BASE_ICM_RETIDO || '|' || VAL_ICMS_RETIDO || '|' || TOT_IPI || '|' || CALCULAR_IPI "
                             "from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = %1 and CONTADOR = %2")
                  .arg(Numero)
                  .arg(Contador))
        .toString();
  }
};

TEST_F(TotalizaNF, SomasDasLinhasNaCapaDoContadorZero) {
  // Both headers start with IPI 77 and flag S, which shows whether a row was rewritten. The second
  // line's null amounts must count as zero: merchandise is 1000.25 + 234.25 = 1234.50, while the
  // ICMS base stays 1000.25.
  ExecutaVarios({
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, TOT_IPI, CALCULAR_IPI) values (1, 2, 10, '1', 'S01', 0, 77, 'S')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, TOT_IPI, CALCULAR_IPI) values (1, 2, 10, '1', 'S01', 1, 77, 'S')",
      "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, VAL_TOTAL_REAL_ITEM, BASE_ICMS, VAL_ICMS, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, VAL_IPI) "
      "values (1, 2, 10, '1', 'S01', 0, 1, 1000.25, 1000.25, 180.05, 1200, 36, 0.0006)",
      "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, VAL_TOTAL_REAL_ITEM, BASE_ICMS, VAL_ICMS, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, VAL_IPI) "
      "values (1, 2, 10, '1', 'S01', 0, 2, 234.25, null, null, null, null, 0.0004)",
      // Another counter's line is never summed.
      "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, VAL_TOTAL_REAL_ITEM, VAL_IPI) values (1, 2, 10, '1', 'S01', 1, 1, 5000, 50)",
  });
  data::ClientDataSet capa;
  Capa(capa, 10);
  // Moves to the 999 record on purpose: the invoice must come from the first record whatever the
  // current one is.
  capa.Last();
  Totaliza(capa);
  EXPECT_EQ(capa.RecNo(), 2);  // the caller's record stays current
  // IPI 0.001 is not above the threshold; the other counter's header keeps its values.
  EXPECT_EQ(Totais(10, 0), "1234.50|1000.25|180.05|1200.00|36.00|0.00|N");
  EXPECT_EQ(Le(QStringLiteral("select TOT_IPI || CALCULAR_IPI from FAT_MOVIMENTO_CAPA where CONTADOR = 1")).toString(),
            "77.00S");

  // 0.0006 + 0.0005 = 0.0011 passes the threshold, yet the total is still stored as 0.00. The flag
  // therefore has to be decided on the unrounded sum.
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_IPI = 0.0005 where ORDEM = 2 and CONTADOR = 0"));
  Totaliza(capa);  // 0.0011
  EXPECT_EQ(Totais(10, 0), "1234.50|1000.25|180.05|1200.00|36.00|0.00|S");
}

// A header packet that carries its counter totals that invoice: the lines and the header of its
// own counter; the counter-0 invoice of the same number keeps its values. A null counter is 0.
TEST_F(TotalizaNF, CapaComContadorTotalizaASuaNota) {
  // The counter-0 header holds 7 although its only line is worth 100, so an unwanted recalculation
  // of it would show. Counter 1 adds up to 15.30 + 30.60 = 45.90, with IPI 1.53 + 3.06 = 4.59.
  ExecutaVarios({
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, TOT_MERCADORIA, TOT_IPI, CALCULAR_IPI) values (1, 2, 12, '1', 'S01', 0, 7, 0, 'N')",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, TOT_MERCADORIA, TOT_IPI, CALCULAR_IPI) values (1, 2, 12, '1', 'S01', 1, 0, 0, 'N')",
      "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, VAL_TOTAL_REAL_ITEM, VAL_IPI) values (1, 2, 12, '1', 'S01', 0, 1, 100, 0)",
      "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, VAL_TOTAL_REAL_ITEM, VAL_IPI) values (1, 2, 12, '1', 'S01', 1, 1, 15.30, 1.53)",
      "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, VAL_TOTAL_REAL_ITEM, VAL_IPI) values (1, 2, 12, '1', 'S01', 1, 2, 30.60, 3.06)",
  });
  data::ClientDataSet capa;
  capa.AddField(QStringLiteral("EMPRESA"), data::FieldType::Integer);
  capa.AddField(QStringLiteral("REVENDA"), data::FieldType::Integer);
  capa.AddField(QStringLiteral("NUMERO_NOTA_FISCAL"), data::FieldType::Integer);
  capa.AddField(QStringLiteral("SERIE_NOTA_FISCAL"), data::FieldType::String, 5);
  capa.AddField(QStringLiteral("TIPO_TRANSACAO"), data::FieldType::String, 5);
  capa.AddField(QStringLiteral("CONTADOR"), data::FieldType::Integer);
  capa.CreateDataSet();
  // Values follow the order in which the fields were added; the last one is the counter.
  capa.AppendRecord({1, 2, 12, QStringLiteral("1"), QStringLiteral("S01"), 1});
  Totaliza(capa);
  EXPECT_EQ(Totais(12, 1), "45.90|0.00|0.00|0.00|0.00|4.59|S");
  EXPECT_EQ(Le(QStringLiteral("select TOT_MERCADORIA || '|' || TOT_IPI || CALCULAR_IPI from FAT_MOVIMENTO_CAPA "
                              "where NUMERO_NOTA_FISCAL = 12 and CONTADOR = 0"))
                .toString(),
            "7.00|0.00N");

  // Same packet with the counter now null: the run moves to counter 0, whose 7 becomes 100, and
  // counter 1 keeps its earlier result.
  capa.Edit();
  capa.FieldByName(QStringLiteral("CONTADOR")).Clear();
  capa.Post();
  Totaliza(capa);
  EXPECT_EQ(Totais(12, 0), "100.00|0.00|0.00|0.00|0.00|0.00|N");
  EXPECT_EQ(Totais(12, 1), "45.90|0.00|0.00|0.00|0.00|4.59|S");
}

TEST_F(TotalizaNF, MeioCentavoDoIPIArredondaComoODecimal) {
  // The item IPI keeps four decimals; the header's two take the decimal sum rounded half away
  // from zero (1.0050 is 1.01), not the nearest binary double (1.00499...) rounded down.
  struct Caso {
    const char *nome;
    // Kept as text so that the four decimals reach the SQL exactly as written, without passing
    // through a double.
    const char *ipi[3];
    // Merchandise, IPI and flag. The 1.0049 case catches rounding in two steps, which would go
    // through 1.005 to 1.01. Rounding each line first would also fail: three times 0.34 is 1.02,
    // not 1.01.
    const char *totais;
  } casos[] = {
      {"45,90 em três linhas e IPI de 0,3350 cada", {"0.3350", "0.3350", "0.3350"}, "45.90|1.01|S"},
      {"soma 2,6750", {"0.8917", "0.8917", "0.8916"}, "45.90|2.68|S"},
      {"soma 0,0050", {"0.0025", "0.0025", "0"}, "45.90|0.01|S"},
      {"soma 1,0049", {"0.3350", "0.3350", "0.3349"}, "45.90|1.00|S"},
  };
  // Rows of earlier cases stay in the tables and the final query filters by number alone, so each
  // case needs its own.
  int numero = 20;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR) values (1, 2, %1, '1', 'S01', 0)")
                .arg(numero));
    for (int ordem = 0; ordem < 3; ++ordem)
      Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                             "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, VAL_TOTAL_REAL_ITEM, VAL_IPI) "
                             "values (1, 2, %1, '1', 'S01', 0, %2, 15.30, %3)")
                  .arg(numero)
                  .arg(ordem + 1)
                  .arg(QString::fromLatin1(c.ipi[ordem])));
    // A new packet for each case, since Capa defines the fields and creates the dataset each time.
    data::ClientDataSet capa;
    Capa(capa, numero);
    Totaliza(capa);
    EXPECT_EQ(Le(QStringLiteral("select TOT_MERCADORIA || '|' || TOT_IPI || '|' || CALCULAR_IPI from "
                                "FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = %1")
                     .arg(numero))
                  .toString(),
              QString::fromLatin1(c.totais));
    ++numero;
  }
}

TEST_F(TotalizaNF, NotaSemLinhasZeraECapaVaziaRecusada) {
  // The old total 9 and flag S must be overwritten: an invoice without lines gets zeros and N, not
  // its previous values.
  ExecutaVarios({"insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                 "TIPO_TRANSACAO, CONTADOR, TOT_MERCADORIA, CALCULAR_IPI) values (1, 2, 11, '1', 'S01', 0, 9, 'S')"});
  data::ClientDataSet capa;
  Capa(capa, 11);
  Totaliza(capa);
  EXPECT_EQ(Totais(11, 0), "0.00|0.00|0.00|0.00|0.00|0.00|N");

  // With no record there is no invoice to name, and the call must throw instead of returning
  // quietly.
  data::ClientDataSet vazia;
  vazia.AddField(QStringLiteral("EMPRESA"), data::FieldType::Integer);
  vazia.CreateDataSet();
  EXPECT_THROW(Totaliza(vazia), runtime::Exception);
}

}  // namespace

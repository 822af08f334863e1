// The moving weighted average of ICMS per part and day on the embedded database: the replay of a
// month's invoices, the kept averages of adjustments and returns, whole months, rows not worth
// storing, the state switch, one transaction for the old and new rows, the opening rebuilt from
// earlier entries, and the three logs against golden files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "modules/general/RegrasImpostos.h"
#include "modules/tax/MediaMovelPonderada.h"
#include "modules/RegrasFiscaisInstaladas.h"
#include "modules/tax/RegrasFiscais.h"
#include "platform/siblings/VODidad01.h"
#include "platform/encoding/AnsiText.h"
#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/modules/GoldenSQL.h"
#include "tests/support/Golden.h"

namespace {

class MediaMovel : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    apl.SetUFRevenda(QStringLiteral("SP"));
    Executa(QStringLiteral("insert into GER_ESTADO (UF, USA_MEDIA_MOVEL_PONDERADA) values ('SP', 'S')"));
    for (const char *t : {"('E01', 'E', 'N')", "('E0A', 'E', 'A')", "('E0D', 'E', 'D')", "('S01', 'S', 'N')"})
      Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ") +
              QString::fromLatin1(t));
    for (int item : {10, 11})
      Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, %1, "
                             "'P-%1')")
                  .arg(item));
  }
  // One finished invoice line: totals of own ICMS, ICMS-ST and its base, FCP-ST.
  void Nota(int Numero, const char *Tipo, const char *Data, int Item, double Qtd, double Icms = 0, double St = 0,
            double Base = 0, double Fcp = 0, const char *Status = "F") {
    const QString chave = QStringLiteral("1, 2, %1, 'U', '%2', 1").arg(Numero).arg(QString::fromLatin1(Tipo));
    if (Le(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = %1").arg(Numero)).toInt() == 0)
      Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                             "TIPO_TRANSACAO, CONTADOR, STATUS, DTA_ENTRADA_SAIDA) values (%1, '%2', '%3')")
                  .arg(chave, QString::fromLatin1(Status), QString::fromLatin1(Data)));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_ICMS, VAL_ICMS_RETIDO, "
                           "VAL_BASE_ICM_RETIDO, VAL_FCP_ST, ORDEM_TRANSACAO) values (%1, %2, %3, %4, %5, %6, %7, %8, %9)")
                .arg(chave)
                .arg(Item * 100 + Numero)
                .arg(Item)
                .arg(Qtd)
                .arg(Icms)
                .arg(St)
                .arg(Base)
                .arg(Fcp)
                .arg(Numero));
  }
  // Invoice Devolucao returns invoice Compra (through operation number Operacao).
  void Devolve(int Compra, int Devolucao, int Operacao) {
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO = %1 where NUMERO_NOTA_FISCAL = %2")
                .arg(Operacao)
                .arg(Compra));
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO_ORIGINAL = %1 where NUMERO_NOTA_FISCAL = %2")
                .arg(Operacao)
                .arg(Devolucao));
  }
  void Abertura(int Item, int Ano, int Mes, double Qtd) {
    Executa(QStringLiteral("insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, QTD_CONTABIL) "
                           "values (1, 2, %1, %2, %3, %4)")
                .arg(Item)
                .arg(Ano)
                .arg(Mes)
                .arg(Qtd));
  }
  void Guardada(int Item, const char *Dia, double Op, double St = 0, const char *Historico = "antiga") {
    Executa(QStringLiteral("insert into EFD_MEDIA_MOVEL_PONDERADA (EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_OPERACAO, "
                           "VL_UNIT_ICMS_OP_ESTOQUE, VL_UNIT_ICMS_ST_ESTOQUE, VL_BASE_ICMS_ST_ESTOQUE, "
                           "VL_UNIT_FCP_ICMS_ST_ESTOQUE, HISTORICO) values (1, 2, %1, '%2', %3, %4, 0, 0, '%5')")
                .arg(Item)
                .arg(QString::fromLatin1(Dia))
                .arg(Op)
                .arg(St)
                .arg(QString::fromLatin1(Historico)));
  }
  void Calcula(int Item, TDateTime Inicio, TDateTime Fim, const QString &Pasta = {}) {
    MediaMovelPonderada::BuscaMediaImpostos(Unidade(), dm.SQLConnection, 1, 2, Item, Inicio, Fim, Pasta);
  }
  // "item day: own st base fcp" of each stored row, by item and day.
  QStringList Linhas() {
    return PrimeiraColuna(QStringLiteral(
        "select ITEM_ESTOQUE || ' ' || extract(day from DTA_OPERACAO) || '/' || extract(month from DTA_OPERACAO) || "
        "': ' || VL_UNIT_ICMS_OP_ESTOQUE || ' ' || VL_UNIT_ICMS_ST_ESTOQUE || ' ' || VL_BASE_ICMS_ST_ESTOQUE || ' ' || "
        "VL_UNIT_FCP_ICMS_ST_ESTOQUE from EFD_MEDIA_MOVEL_PONDERADA order by ITEM_ESTOQUE, DTA_OPERACAO"));
  }
  const TDateTime marco = runtime::EncodeDate(2026, 3, 15), abril = runtime::EncodeDate(2026, 4, 10);
};

TEST(MediaPonderada, ArredondadaEZeroSemQuantidade) {
  EXPECT_DOUBLE_EQ(MediaMovelPonderada::Media(10, 1, 30, 2), 1.75);
  EXPECT_DOUBLE_EQ(MediaMovelPonderada::Media(1, 0, 2, 0.01), 0.01);  // 0.00666... to cents
  EXPECT_DOUBLE_EQ(MediaMovelPonderada::Media(5, 3, -5, 9), 0);
}

// An average lies between its inputs: a balance below 0 leaves no stock to weigh the earlier
// average by, so the entry's own unit value is the new average.
TEST(MediaPonderada, SaldoNegativoNaoPesaAMediaAnterior) {
  struct Caso {
    double a, m, q, u, esperado;
  } casos[] = {
      {-5, 2, 6, 3, 3.00},               // not (-10 + 18) / 1 = 8.00
      {-5, 2, 6, 0, 0.00},               // not -10.00
      {-1, 0, 5, 4, 4.00},               // not 20 / 4 = 5.00
      {-5, 2, 6, 10.0 / 3, 3.33},        // an uneven unit value
      {0, 2, 6, 3, 3.00},                // nothing before: the entry alone
      {4, 2.5, 6, 10.0 / 3, 3.00},       // (10 + 20) / 10
  };
  for (const Caso &c : casos)
    EXPECT_DOUBLE_EQ(MediaMovelPonderada::Media(c.a, c.m, c.q, c.u), c.esperado) << c.a << ' ' << c.m << ' ' << c.q;
}

// The day of "returned on the same day" on each database kind: Oracle's DATE keeps the time, so
// the day comes from trunc there; the others cast to a date.
TEST(MediaPonderada, DiaDaDevolucaoEmCadaBanco) {
  struct Caso {
    const char *banco, *dia;
  } casos[] = {{"ORACLE", "trunc(%1.DTA_ENTRADA_SAIDA) = trunc(FMC.DTA_ENTRADA_SAIDA)"},
               {"SQLSERVER", "cast(%1.DTA_ENTRADA_SAIDA as date) = cast(FMC.DTA_ENTRADA_SAIDA as date)"},
               {"INTERBASE", "cast(%1.DTA_ENTRADA_SAIDA as date) = cast(FMC.DTA_ENTRADA_SAIDA as date)"}};
  for (const Caso &c : casos) {
    const QString banco = QString::fromLatin1(c.banco);
    for (bool umItem : {false, true}) {
      const QString sql = MediaMovelPonderada::ConsultaMovimento(umItem, banco);
      for (const char *alias : {"DV", "CO"})
        EXPECT_TRUE(sql.contains(QString::fromLatin1(c.dia).arg(QString::fromLatin1(alias)))) << c.banco << ' ' << alias;
      EXPECT_EQ(sql.contains(QStringLiteral("as date")), banco != u"ORACLE") << c.banco;
    }
    const QString arquivo = QStringLiteral("media_movel.%1.sql").arg(banco.toLower());
    const QString sql = MediaMovelPonderada::ConsultaMovimento(true, banco);
    EXPECT_EQ(sql, Golden(arquivo, sql)) << arquivo.toStdString();
  }
}

TEST_F(MediaMovel, ReplayDoMesComAjustesSaidasEDiasInteiros) {
  // Balance 10 at 1.00 (the last stored average before March), then in March: 30 at 2.00 with
  // ST; a sale; an adjustment and a return that keep the averages; two invoices on one day.
  Abertura(10, 2026, 3, 10);
  Guardada(10, "2026-02-27", 1);
  Guardada(10, "2026-03-31", 9, 9, "a refazer");
  Guardada(10, "2026-05-05", 7);
  Nota(1, "E01", "2026-03-02 10:00", 10, 30, 60, 30, 300);
  Nota(2, "S01", "2026-03-05 09:00", 10, 5);
  Nota(3, "E0A", "2026-03-06", 10, 5, 500);
  Nota(4, "E0D", "2026-03-07", 10, 5, 500);
  Nota(5, "E01", "2026-04-30 18:00", 10, 5, 0, 0, 0, 1);
  Nota(6, "S01", "2026-04-30 19:00", 10, 1);
  Nota(7, "E01", "2026-05-01", 10, 1, 99);  // after the range
  Nota(8, "E01", "2026-03-20", 10, 1, 99, 0, 0, 0, "C");  // not finished
  // Item 11: what comes in goes out the same day and carries no tax: nothing worth storing.
  Nota(9, "E01", "2026-03-03", 11, 2);
  Nota(10, "S01", "2026-03-03", 11, 2);
  Calcula(0, marco, abril);
  EXPECT_EQ(Linhas(), QStringList({"10 27/2: 1.00 0.00 0.00 0.00", "10 2/3: 1.75 0.75 7.50 0.00",
                                   "10 5/3: 1.75 0.75 7.50 0.00", "10 6/3: 1.75 0.75 7.50 0.00",
                                   "10 7/3: 1.75 0.75 7.50 0.00", "10 30/4: 1.58 0.68 6.75 0.02",
                                   "10 5/5: 7.00 0.00 0.00 0.00"}));
  EXPECT_EQ(Le(QStringLiteral("select HISTORICO from EFD_MEDIA_MOVEL_PONDERADA where DTA_OPERACAO = '2026-04-30'"))
                .toString(),
            " 5(E01 +5 Sld:50) 6(S01 -1 Sld:49)");
  // A second run over the same months gives the same rows.
  const QStringList antes = Linhas();
  Calcula(10, marco, abril);
  EXPECT_EQ(Linhas(), antes);
}

// A day whose trail outgrows the column keeps its first movements and ends in a mark, so the
// stored text says it is not the whole day; the day's figures still count every movement.
TEST_F(MediaMovel, HistoricoLongoDoDiaTerminaComMarca) {
  for (int n = 1; n <= 40; ++n) Nota(100 + n, "E01", "2026-03-05", 10, 1, 1);
  Calcula(10, marco, marco);
  const QString historico =
      Le(QStringLiteral("select HISTORICO from EFD_MEDIA_MOVEL_PONDERADA where DTA_OPERACAO = '2026-03-05'")).toString();
  EXPECT_EQ(historico.size(), 400);
  EXPECT_TRUE(historico.startsWith(QStringLiteral(" 101(E01 +1 Sld:1) 102(E01 +1 Sld:2)"))) << qPrintable(historico);
  EXPECT_TRUE(historico.endsWith(QStringLiteral("..."))) << qPrintable(historico);
  EXPECT_EQ(Linhas(), QStringList({"10 5/3: 1.00 0.00 0.00 0.00"}));
}

TEST_F(MediaMovel, SaidaAlemDoSaldoODeixaEmZero) {
  // No opening: the first sale finds no stock and leaves the balance at 0, as the posting leaves
  // the part (its day holds nothing worth storing). The 3 units bought next are the whole stock, at
  // their own 30.00 / 3 = 10.00, not kept at 0.00 under a balance of -1; the next entry weighs them
  // as the 3 they are: (3 x 10.00 + 20.00) / 8 = 6.25, not its own 4.00.
  Guardada(10, "2026-02-27", 5);  // not read: the month opens with no stock
  Nota(1, "S01", "2026-03-02", 10, 4);
  Nota(2, "E01", "2026-03-03", 10, 3, 30);
  Nota(3, "E01", "2026-03-04", 10, 5, 20);
  Calcula(10, marco, marco);
  EXPECT_EQ(Linhas(), QStringList({"10 27/2: 5.00 0.00 0.00 0.00", "10 3/3: 10.00 0.00 0.00 0.00",
                                   "10 4/3: 6.25 0.00 0.00 0.00"}));
}

// A purchase returned in full on its own date leaves no trace, nor does its return; one returned
// on another day counts both ways.
TEST_F(MediaMovel, DevolucaoNoMesmoDiaNaoConta) {
  Nota(20, "E01", "2026-03-05 09:00", 10, 4, 400);
  Nota(21, "S01", "2026-03-05 17:00", 10, 4);
  Nota(22, "E01", "2026-03-05 10:00", 10, 2, 4);
  Nota(23, "S01", "2026-03-06", 10, 2);
  Devolve(20, 21, 500);
  Devolve(22, 23, 501);
  Calcula(10, marco, marco);
  EXPECT_EQ(Linhas(), QStringList({"10 5/3: 2.00 0.00 0.00 0.00", "10 6/3: 2.00 0.00 0.00 0.00"}));
}

// The edges of a day: a purchase at 00:00:00 returned in full at 23:59:59 leaves no trace; one at
// 23:59:59 returned at 00:00:00 of the next day counts both ways.
TEST_F(MediaMovel, DevolucaoNasPontasDoDia) {
  Nota(30, "E01", "2026-03-05 00:00:00", 10, 4, 400);
  Nota(31, "S01", "2026-03-05 23:59:59", 10, 4);
  Nota(32, "E01", "2026-03-05 23:59:59", 11, 2, 5);
  Nota(33, "S01", "2026-03-06 00:00:00", 11, 2);
  Devolve(30, 31, 600);
  Devolve(32, 33, 601);
  Calcula(0, marco, marco);
  EXPECT_EQ(Linhas(), QStringList({"11 5/3: 2.50 0.00 0.00 0.00", "11 6/3: 2.50 0.00 0.00 0.00"}));
}

// Two parts open March with 10 units at 2.00 and sell 15: the balance stops at 0, an entry of 6
// then makes it 6, and the new average is the entry's own (part 10: 3.00 of own ICMS, not 8.00;
// part 11, without own ICMS but with ST 7.00 over a base of 70.00: own 0.00, not -10.00, ST
// 7 / 6 = 1.17 and base 11.67, not 7.00 and 70.00). Part 10's next entry, 3 units for 10.00,
// averages with the 6 in stock: (6 x 3.00 + 10.00) / 9 = 3.11, not (1 x 3.00 + 10.00) / 4.
TEST_F(MediaMovel, EntradaAposSaldoNegativoFicaEntreSuasEntradas) {
  for (int item : {10, 11}) {
    Abertura(item, 2026, 3, 10);
    Guardada(item, "2026-02-27", 2);
  }
  Nota(1, "S01", "2026-03-02", 10, 15);
  Nota(1, "S01", "2026-03-02", 11, 15);
  Nota(2, "E01", "2026-03-03", 10, 6, 18);
  Nota(2, "E01", "2026-03-03", 11, 6, 0, 7, 70);
  Nota(3, "E01", "2026-03-04", 10, 3, 10);
  Calcula(0, marco, marco);
  EXPECT_EQ(Linhas(), QStringList({"10 27/2: 2.00 0.00 0.00 0.00", "10 2/3: 2.00 0.00 0.00 0.00",
                                   "10 3/3: 3.00 0.00 0.00 0.00", "10 4/3: 3.11 0.00 0.00 0.00",
                                   "11 27/2: 2.00 0.00 0.00 0.00", "11 2/3: 2.00 0.00 0.00 0.00",
                                   "11 3/3: 0.00 1.17 11.67 0.00"}));
}

// A day that a sale beyond the stock ends at a balance of 0 keeps the averages it carried (part
// 10: own ICMS 2.00; part 11: own 0.50 and ST 1.50), and is stored. Part 11's 2 units bought
// without tax next are its whole stock, at no tax: their day is stored at 0.00, its balance
// being 2.
TEST_F(MediaMovel, DiaQueASaidaAlemDoSaldoZeraEhGravado) {
  Abertura(10, 2026, 3, 10);
  Guardada(10, "2026-02-27", 2);
  Abertura(11, 2026, 3, 4);
  Guardada(11, "2026-02-27", 0.5, 1.5);
  Nota(1, "S01", "2026-03-03", 10, 12);
  Nota(1, "S01", "2026-03-03", 11, 6);
  Nota(2, "E01", "2026-03-04", 11, 2);
  Calcula(0, marco, marco);
  EXPECT_EQ(Linhas(), QStringList({"10 27/2: 2.00 0.00 0.00 0.00", "10 3/3: 2.00 0.00 0.00 0.00",
                                   "11 27/2: 0.50 1.50 0.00 0.00", "11 3/3: 0.50 1.50 0.00 0.00",
                                   "11 4/3: 0.00 0.00 0.00 0.00"}));
}

// The opening rebuilt with the marker replaces the row of the day before the range only for the
// parts it rebuilds: part 11, not moved in March, keeps its row of 28 February, whether all parts
// or part 11 alone are rebuilt; its rows inside the range still go. Part 10 opens with 10 units:
// 8 of invoice 2 at 3.00, then 2 of invoice 1 at 2.50, (8 x 3.00 + 2 x 2.50) / 10 = 2.90; the
// entry of 5 at 3.20 makes (10 x 2.90 + 16.00) / 15 = 3.00.
TEST_F(MediaMovel, AberturaRefeitaGuardaOUltimoDiaDasPecasSemMovimento) {
  Abertura(10, 2026, 3, 10);
  Nota(1, "E01", "2026-02-10", 10, 4, 10);
  Nota(2, "E01", "2026-02-20", 10, 8, 24);
  Nota(3, "E01", "2026-03-05", 10, 5, 16);
  Guardada(10, "2026-02-28", 9.99);
  Guardada(11, "2026-02-28", 1.23, 0, "fevereiro");
  Guardada(11, "2026-03-15", 4.44);
  const QStringList esperadas{"10 28/2: 2.90 0.00 0.00 0.00", "10 5/3: 3.00 0.00 0.00 0.00",
                              "11 28/2: 1.23 0.00 0.00 0.00"};
  Calcula(0, marco, marco, QStringLiteral("/* RECALCULO */"));
  EXPECT_EQ(Linhas(), esperadas);
  EXPECT_EQ(Le(QStringLiteral("select HISTORICO from EFD_MEDIA_MOVEL_PONDERADA where ITEM_ESTOQUE = 10 and "
                              "DTA_OPERACAO = '2026-02-28'"))
                .toString(),
            "RECALCULO (10 NF:2=8 NF:1=2)");
  Calcula(11, marco, marco, QStringLiteral("/* RECALCULO */"));
  EXPECT_EQ(Linhas(), esperadas);
  EXPECT_EQ(Le(QStringLiteral("select HISTORICO from EFD_MEDIA_MOVEL_PONDERADA where ITEM_ESTOQUE = 11")).toString(),
            "fevereiro");
}

TEST_F(MediaMovel, EstadoSemMediaNaoMexe) {
  Guardada(10, "2026-03-10", 3);
  Nota(1, "E01", "2026-03-02", 10, 30, 60);
  for (const char *usa : {"N", "s"}) {
    Executa(QStringLiteral("update GER_ESTADO set USA_MEDIA_MOVEL_PONDERADA = '%1'").arg(QString::fromLatin1(usa)));
    Calcula(0, marco, marco);
    EXPECT_EQ(Linhas(), QStringList({"10 10/3: 3.00 0.00 0.00 0.00"})) << usa;
  }
  apl.SetUFRevenda(QStringLiteral("RJ"));
  Executa(QStringLiteral("update GER_ESTADO set USA_MEDIA_MOVEL_PONDERADA = 'S'"));
  Calcula(0, marco, marco);
  EXPECT_EQ(Linhas(), QStringList({"10 10/3: 3.00 0.00 0.00 0.00"}));
}

// The general modules reach it through the tax rules the start-up installs, on the connection
// module's connection.
TEST_F(MediaMovel, PelasRegrasDeImpostos) {
  RegrasFiscais::Instala();
  const auto desinstala = qScopeGuard([] {
    RegrasImpostos::Instala(nullptr);
    siblings::SetVODidad01(nullptr);
  });
  Nota(1, "E01", "2026-03-02", 10, 30, 60);
  RegrasImpostos::Regras().BuscaMediaImpostos(1, 2, 10, marco, marco, {});
  EXPECT_EQ(Linhas(), QStringList({"10 2/3: 2.00 0.00 0.00 0.00"}));
}

TEST_F(MediaMovel, InsercaoQueFalhaDesfazTudo) {
  Guardada(10, "2026-03-10", 3);
  Nota(1, "E01", "2026-03-02", 10, 30, 60);
  Nota(2, "E01", "2026-03-02", 11, 30, 60);
  Executa(QStringLiteral("alter table EFD_MEDIA_MOVEL_PONDERADA add constraint CK_TESTE_MEDIA check (ITEM_ESTOQUE <> 11)"));
  // The logs of an earlier run stay as they were: a run that fails writes none of its own.
  QTemporaryDir pasta;
  const QStringList logs{"Log_MediaMovelPonderada_PorNota12.csv", "Log_MediaMovelPonderada12.csv",
                         "Log_MediaMovelPonderada_SaldoInic12.csv"};
  for (const QString &nome : logs) {
    QFile f(QDir(pasta.path()).filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("anterior\r\n");
  }
  EXPECT_ANY_THROW(Calcula(0, marco, marco, pasta.path() + QLatin1Char('/')));
  EXPECT_EQ(Linhas(), QStringList({"10 10/3: 3.00 0.00 0.00 0.00"}));
  EXPECT_FALSE(dm.SQLConnection.InTransaction());
  QStringList presentes = QDir(pasta.path()).entryList(QDir::Files), esperados = logs;
  presentes.sort();
  esperados.sort();
  EXPECT_EQ(presentes, esperados);
  for (const QString &nome : logs) {
    QFile f(QDir(pasta.path()).filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "anterior\r\n") << nome.toStdString();
  }
}

TEST_F(MediaMovel, AberturaRefeitaEOsTresLogs) {
  // The month opens with 10 units: the newest earlier entries cover them (5 of invoice 2 at
  // 3.00, then 5 of invoice 1's 20 at 1.00); a return to the supplier does not count.
  Abertura(10, 2026, 3, 10);
  Nota(1, "E01", "2026-02-01", 10, 20, 20, 0, 0, 2);
  Nota(2, "E01", "2026-02-20", 10, 5, 15, 5, 50);
  Nota(3, "E0A", "2026-02-21", 10, 50, 500);
  Nota(4, "E01", "2026-03-02", 10, 30, 60);
  Nota(5, "S01", "2026-03-09", 10, 8);
  QTemporaryDir pasta;
  Calcula(10, marco, marco, QStringLiteral("/* RECALCULO */ ") + pasta.path() + QLatin1Char('/'));
  EXPECT_EQ(Linhas(), QStringList({"10 28/2: 2.00 0.50 5.00 0.05", "10 2/3: 2.00 0.13 1.25 0.01",
                                   "10 9/3: 2.00 0.13 1.25 0.01"}));
  EXPECT_EQ(Le(QStringLiteral("select HISTORICO from EFD_MEDIA_MOVEL_PONDERADA where DTA_OPERACAO = '2026-02-28'"))
                .toString(),
            "RECALCULO (10 NF:2=5 NF:1=5)");
  for (const char *nome : {"Log_MediaMovelPonderada_PorNota12.csv", "Log_MediaMovelPonderada12.csv",
                           "Log_MediaMovelPonderada_SaldoInic12.csv"}) {
    QFile f(QDir(pasta.path()).filePath(QString::fromLatin1(nome)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    const QString texto = encoding::FromWindows1252(f.readAll());
    EXPECT_EQ(testsupport::ConfereGolden(texto, QStringLiteral("tests/modules/tax/fixtures/media_movel/") +
                                                    QString::fromLatin1(nome)),
              QString())
        << nome;
  }
}

}  // namespace

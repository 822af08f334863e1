// Stock operations of the general module on the parts library: the default's free stock,
// budgeted quantity and refusals, its transaction joined or its own, the monthly openings of a
// part rebuilt from its movements, the replacement cost; and, through a recording library, that
// each call follows the hand-over of the context with the thread's session and the fixed 0.
#include <gtest/gtest.h>

#include <QDate>
#include <vector>

#include "modules/stock/parts/MovimentoPecas.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/Current.h"
#include "platform/siblings/DOVodir01.h"
#include "platform/siblings/RERedez02.h"
#include "platform/siblings/VODidad01.h"
#include "tests/core/ConexaoFixture.h"

namespace {

// The first day of the month `meses` months from the current one, as an SQL date literal.
QString Mes(int meses) {
  const QDate d = runtime::ToQDate(runtime::IncMonth(runtime::StartOfTheMonth(runtime::Date()), meses));
  return QStringLiteral("'%1'").arg(d.toString(Qt::ISODate));
}

class MovimentoPecas : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    siblings::SetDOVodir01(nullptr);
    siblings::SetVODidad01(nullptr);
    Executa(QStringLiteral(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, QTD_NEGOCIACAO, "
        "QTD_BOUTIQUE, QTD_ALOCADA, QTD_ORCADA, QTD_LITIGIO, QTD_TERCEIROS, QTD_CONFERENCIA, QTD_FULFILLMENT, "
        "QTD_NEGOCIACAO_FULFILLMEN, QTD_COMPROMETIDA) values (1, 2, 50, 100, 1000, 1, 2, 3, 4, 5, 6, 7, null, 8, 9)"));
  }
  void TearDown() override {
    siblings::SetDOVodir01(nullptr);
    siblings::SetVODidad01(nullptr);
    siblings::BindThreadSession(0);
    ConexaoBanco::TearDown();
  }
  double Orcada() { return Le(QStringLiteral("select QTD_ORCADA from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 50")).toDouble(); }

  TdmGeralPecas pecas{Unidade()};
};

TEST_F(MovimentoPecas, DisponivelOrcadaERecusas) {
  // 100 less 1+2+3+4+5+6+7+8+9 (the null fulfilment counts 0), either channel, nothing changes.
  EXPECT_DOUBLE_EQ(pecas.MovimentaItem(1, 2, 50, QStringLiteral("DISPONIVEL"), QStringLiteral("BALCAO"), 0), 55);
  EXPECT_DOUBLE_EQ(pecas.MovimentaItem(1, 2, 50, QStringLiteral("DISPONIVEL"), QStringLiteral("OFICINA"), 0), 55);
  EXPECT_DOUBLE_EQ(pecas.MovimentaItem(1, 2, 51, QStringLiteral("DISPONIVEL"), QStringLiteral("BALCAO"), 0), 0);
  EXPECT_DOUBLE_EQ(Orcada(), 4);

  EXPECT_DOUBLE_EQ(pecas.MovimentaItem(1, 2, 50, QStringLiteral("ORCADA"), QStringLiteral("OFICINA"), 2.5), 6.5);
  EXPECT_DOUBLE_EQ(Orcada(), 6.5);
  EXPECT_DOUBLE_EQ(pecas.MovimentaItem(1, 2, 50, QStringLiteral("DISPONIVEL"), QStringLiteral("BALCAO"), 0), 52.5);

  struct Recusa {
    const char *campo, *opcao;
    int item;
    double quantidade;
  } recusas[] = {{"ORCADA", "BALCAO", 50, 1}, {"DISPONIVEL", "BALCAO", 50, 1}, {"CONTABIL", "OFICINA", 50, 0},
                 {"ORCADA", "OFICINA", 51, 1}};
  for (const Recusa &r : recusas) {
    dm.SetMensagemErro({});
    EXPECT_EQ(pecas.MovimentaItem(1, 2, r.item, QString::fromUtf8(r.campo), QString::fromUtf8(r.opcao), r.quantidade),
              -1)
        << r.campo << ' ' << r.opcao;
    EXPECT_FALSE(dm.GetMensagemErro().isEmpty()) << r.campo << ' ' << r.opcao;
  }
  EXPECT_DOUBLE_EQ(Orcada(), 6.5);

  // A part one short answers -1 as its free stock and keeps the last error as it was.
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, QTD_ALOCADA) "
                         "values (1, 2, 52, 0, 1)"));
  dm.SetMensagemErro(QStringLiteral("anterior"));
  EXPECT_EQ(pecas.MovimentaItem(1, 2, 52, QStringLiteral("DISPONIVEL"), QStringLiteral("BALCAO"), 0), -1);
  EXPECT_EQ(dm.GetMensagemErro(), QStringLiteral("anterior"));
}

TEST_F(MovimentoPecas, DentroDaTransacaoAbertaNaoComita) {
  data::Connection &c = dm.SQLConnection;
  c.StartTransaction();
  EXPECT_DOUBLE_EQ(pecas.MovimentaItem(1, 2, 50, QStringLiteral("ORCADA"), QStringLiteral("OFICINA"), 3), 7);
  EXPECT_TRUE(c.InTransaction());
  c.Rollback();
  EXPECT_DOUBLE_EQ(Orcada(), 4);
  // Without one open, its own, committed.
  pecas.MovimentaItem(1, 2, 50, QStringLiteral("ORCADA"), QStringLiteral("OFICINA"), 3);
  EXPECT_FALSE(c.InTransaction());
  EXPECT_DOUBLE_EQ(Orcada(), 7);
}

TEST_F(MovimentoPecas, AberturasMensaisDesdeAData) {
  for (const char *s : {"insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E1', 'E', 'N')",
                        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S1', 'S', 'N')",
                        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S2', 'S', 'P')",
                        "insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, QTD_CONTABIL, "
                        "VAL_ESTOQUE) values (1, 2, 50, 1999, 1, 77, 770)"})
    Executa(QString::fromUtf8(s));
  // Invoice number, type, status, month from now, quantity, cost.
  struct Nota {
    int numero;
    const char *tipo, *status;
    int mes;
    double quantidade, custo;
  } notas[] = {
      {1, "E1", "F", 0, 4, 40},    // entry this month
      {2, "S1", "F", -1, 3, 30},   // exit last month
      {3, "E1", "A", -1, 5, 50},   // not finished: no movement
      {4, "S2", "F", -1, 9, 90},   // subtype outside the stock movements
      {5, "E1", "F", -3, 8, 80},   // before the first month asked
      {6, "E1", "F", -2, 2, 20},   // in the first month asked, before the date: its opening undoes it
  };
  for (const Nota &n : notas) {
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, STATUS, DTA_ENTRADA_SAIDA) values (1, 2, %1, '1', '%2', 1, '%3', %4)")
                .arg(n.numero)
                .arg(QString::fromUtf8(n.tipo), QString::fromUtf8(n.status), Mes(n.mes)));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO) "
                           "values (1, 2, %1, '1', '%2', 1, 1, 50, %3, %4)")
                .arg(n.numero)
                .arg(QString::fromUtf8(n.tipo))
                .arg(n.quantidade)
                .arg(n.custo));
  }
  const TDateTime desde = runtime::IncDay(runtime::IncMonth(runtime::StartOfTheMonth(runtime::Date()), -2), 12);
  ASSERT_TRUE(pecas.LancaEncerramentoItem(1, 2, 50, desde, false)) << dm.GetMensagemErro().toStdString();

  // Stock 100 / 1000 now; this month's entry of 4 / 40, last month's exit of 3 / 30 and the entry
  // of 2 / 20 on the first day of the month asked undone (the readjustment adds back every
  // movement from the month's first day).
  struct Abertura {
    int mes;
    double quantidade, valor;
  } aberturas[] = {{0, 96, 960}, {-1, 99, 990}, {-2, 97, 970}};
  for (const Abertura &a : aberturas) {
    const TDateTime m = runtime::IncMonth(runtime::Date(), a.mes);
    const QString chave = QStringLiteral(" from PEC_ESTOQUEINICIAL where EMPRESA = 1 and REVENDA = 2 and "
                                         "ITEM_ESTOQUE = 50 and ANO = %1 and MES = %2")
                              .arg(runtime::YearOf(m))
                              .arg(runtime::MonthOf(m));
    EXPECT_DOUBLE_EQ(Le(QStringLiteral("select QTD_CONTABIL") + chave).toDouble(), a.quantidade) << a.mes;
    EXPECT_DOUBLE_EQ(Le(QStringLiteral("select VAL_ESTOQUE") + chave).toDouble(), a.valor) << a.mes;
  }
  EXPECT_EQ(Le(QStringLiteral("select count(*) from PEC_ESTOQUEINICIAL")).toInt(), 4);
  EXPECT_EQ(Le(QStringLiteral("select QTD_CONTABIL from PEC_ESTOQUEINICIAL where ANO = 1999")).toDouble(), 77);

  // Run again over the same months: rewritten, not doubled.
  ASSERT_TRUE(pecas.LancaEncerramentoItem(1, 2, 50, desde, false));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from PEC_ESTOQUEINICIAL")).toInt(), 4);
}

TEST_F(MovimentoPecas, DataVaziaComecaNoPrimeiroMovimento) {
  // An empty date (30/12/1899) walks from the part's first movement, not from 1899.
  Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E1', 'E', 'N')"));
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, STATUS, DTA_ENTRADA_SAIDA) values (1, 2, 1, '1', 'E1', 1, 'F', %1)")
              .arg(Mes(-2)));
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO) values (1, 2, 1, "
                         "'1', 'E1', 1, 1, 50, 4, 40)"));
  ASSERT_TRUE(pecas.LancaEncerramentoItem(1, 2, 50, 0, false)) << dm.GetMensagemErro().toStdString();
  EXPECT_EQ(Le(QStringLiteral("select count(*) || ' ' || min(QTD_CONTABIL) || ' ' || max(QTD_CONTABIL) from "
                              "PEC_ESTOQUEINICIAL")).toString(),
            "3 96.000 100.000");
  // An older opening row is kept in step too.
  Executa(QStringLiteral("insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, QTD_CONTABIL) "
                         "values (1, 2, 50, %1, %2, 1)")
              .arg(runtime::YearOf(runtime::Date()) - 1)
              .arg(runtime::MonthOf(runtime::Date())));
  ASSERT_TRUE(pecas.LancaEncerramentoItem(1, 2, 50, 0, false));
  EXPECT_EQ(Le(QStringLiteral("select count(*) || ' ' || min(QTD_CONTABIL) from PEC_ESTOQUEINICIAL")).toString(),
            "13 96.000");
}

// The built-in readjustment: the month's opening plus the movements since its first day, at the
// current unit cost; without an opening (or a connection) it changes nothing.
TEST_F(MovimentoPecas, ReajusteDaAberturaMaisOsMovimentos) {
  siblings::RERedez02 &lib = siblings::CurrentRERedez02();
  const TDateTime mesPassado = runtime::IncDay(runtime::IncMonth(runtime::StartOfTheMonth(runtime::Date()), -1), 9);
  lib.AtualizaTAplicacaoPecas02(nullptr, nullptr, 0);
  EXPECT_ANY_THROW(lib.AcertaEstoque(1, 2, 50, mesPassado, false, 0));
  lib.AtualizaTAplicacaoPecas02(nullptr, &dm.SQLConnection, 0);
  const auto estoque = [&] {
    return Le(QStringLiteral("select QTD_CONTABIL || ' ' || VAL_ESTOQUE from PEC_ITEM_REVENDA where ITEM_ESTOQUE = "
                             "50")).toString();
  };
  lib.AcertaEstoque(1, 2, 50, mesPassado, false, 0);
  EXPECT_EQ(estoque(), "100.00 1000.00");

  for (const char *s : {"insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E1', 'E', 'N')",
                        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S1', 'S', 'N')"})
    Executa(QString::fromUtf8(s));
  // Last month opened with 90; an entry of 4 that month and an exit of 3 this month.
  Executa(QStringLiteral("insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, QTD_CONTABIL) "
                         "values (1, 2, 50, %1, %2, 90)")
              .arg(runtime::YearOf(mesPassado))
              .arg(runtime::MonthOf(mesPassado)));
  struct {
    int numero;
    const char *tipo;
    int mes;
    double quantidade;
  } notas[] = {{1, "E1", -1, 4}, {2, "S1", 0, 3}};
  for (const auto &n : notas) {
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, STATUS, DTA_ENTRADA_SAIDA) values (1, 2, %1, '1', '%2', 1, 'F', %3)")
                .arg(n.numero)
                .arg(QString::fromUtf8(n.tipo), Mes(n.mes)));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE) values (1, 2, %1, '1', '%2', 1, "
                           "1, 50, %3)")
                .arg(n.numero)
                .arg(QString::fromUtf8(n.tipo))
                .arg(n.quantidade));
  }
  lib.AcertaEstoque(1, 2, 50, mesPassado, true, 0);
  EXPECT_EQ(estoque(), "91.00 910.00");
  siblings::SetRERedez02(nullptr);
}

// The posting empties a part that a sale takes beyond its stock: what was sold beyond it never
// was stock, so no month opens with it (it would enter the ICMS moving average at no tax), and
// the readjustment after the closing leaves the stock as the posting left it. An opening stored
// before is kept while the movements bring it to the stock; stock set outside the movements
// still opens as the stock less the movements. Lines that kept what the floor did after them
// replay exactly: stock set by hand, then sold beyond, opens with what was set, at its value.
TEST_F(MovimentoPecas, VendaAlemDoEstoqueNaoViraAbertura) {
  for (const char *s : {"insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E1', 'E', 'N')",
                        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S1', 'S', 'N')",
                        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('L1', 'S', 'L')",
                        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('L2', 'E', 'L')"})
    Executa(QString::fromUtf8(s));
  struct Movimento {
    const char *tipo;
    int mes;  // from the current one
    double quantidade, custo;
    bool guardouPiso = false;  // the line kept what the floor did after it (null otherwise)
    double pisoQtd = 0, pisoValor = 0;
  };
  struct Caso {
    const char *nome;
    double guardada;  // the opening stored for last month; -1: none
    std::vector<Movimento> movimentos;  // in the order they were posted
    double estoque, valor;              // the stock row the posting left
    double abertura[2];                 // expected openings: last month, this month
    double valorAbertura = -1;          // expected value of last month's opening; -1: not checked
  } casos[] = {
      {"vendida sem estoque", -1, {{"S1", -1, 3, 0}}, 0, 0, {0, 0}},
      {"vendida sem estoque e comprada depois", -1, {{"S1", -1, 3, 0}, {"E1", 0, 5, 55}}, 5, 55, {0, 0}},
      {"vendida sem estoque e comprada no mesmo mês", -1, {{"S1", 0, 3, 0}, {"E1", 0, 5, 55}}, 5, 55, {0, 0}},
      {"vendida além da abertura guardada", 2, {{"S1", -1, 5, 20}}, 0, 0, {2, 0}},
      {"abertura guardada vendida toda e comprada", 4, {{"S1", -1, 4, 40}, {"E1", 0, 5, 55}}, 5, 55, {4, 0}},
      {"estoque lançado fora dos movimentos", -1, {{"S1", -1, 3, 30}}, 7, 70, {10, 7}},
      // 0.11 - 0.1 in doubles falls a hair below the 0.01 the column holds: not emptied.
      {"fracionada que fica com um centésimo", 0.11, {{"S1", -1, 0.1, 1}}, 0.01, 0.1, {0.11, 0.01}},
      // 3 set by hand at 15.30 (45.90), no opening stored; a sale of 5 at 15.30 empties the part
      // (the floor puts back 2 and 76.50 - 45.90), then 2 bought at 15.30. The month opened with
      // the 3 set by hand, at 45.90: 30.60 - (-76.50 + 30.60 + 30.60).
      {"posta à mão sem abertura e vendida além dela", -1,
       {{"S1", -1, 5, 76.5, true, 2, 30.6}, {"E1", -1, 2, 30.6, true, 0, 0}}, 2, 30.6, {3, 2}, 45.9},
      // The same lines posted before the floor was kept: the replay from none reaches the stock.
      {"as mesmas linhas de antes do piso guardado", -1, {{"S1", -1, 5, 76.5}, {"E1", -1, 2, 30.6}}, 2, 30.6, {0, 2}},
      // 2 stored, 5 sold (the floor puts back 3 and 30 of value), then 4 set by hand at 40: the 4
      // open last month beside the 2 (6), and the 3 sold beyond them never were stock.
      {"posta à mão depois de vendida além da abertura guardada", 2, {{"S1", -1, 5, 50, true, 3, 30}}, 4, 40, {6, 4},
       60},
      // 1 stored at 10.00 and sold at it; a second sale of no cost finds nothing: the posting moves the
      // value a cent for it, which its floor puts back. The month opened with the 10.00, not 9.99.
      {"vendida sem custo além do estoque", 1, {{"S1", -1, 1, 10, true, 0, 0}, {"S1", -1, 1, 0, true, 1, 0.01}}, 0, 0,
       {1, 0}, 10},
      // Litigation moves the quantity alone, whatever cost its line carries: 3 stored at 30.00, one
      // unit of 10.00 out to litigation leaves 2 at 30.00, and one of no cost in leaves 4 at 30.00.
      // The month still opened at 30.00 (not 40.00, nor 29.99 for the cent of a line of no cost).
      {"saída para litígio com custo na linha", 3, {{"L1", -1, 1, 10, true, 0, 0}}, 2, 30, {3, 2}, 30},
      {"entrada de litígio sem custo", 3, {{"L2", -1, 1, 0, true, 0, 0}}, 4, 30, {3, 4}, 30},
  };
  const TDateTime mesPassado = runtime::IncMonth(runtime::StartOfTheMonth(runtime::Date()), -1);
  siblings::RERedez02 &lib = siblings::CurrentRERedez02();
  lib.AtualizaTAplicacaoPecas02(nullptr, &dm.SQLConnection, 0);
  int item = 60, numero = 1000;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    ++item;
    Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) "
                           "values (1, 2, %1, %2, %3)")
                .arg(item)
                .arg(c.estoque)
                .arg(c.valor));
    if (c.guardada >= 0)
      Executa(QStringLiteral("insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, QTD_CONTABIL, "
                             "VAL_ESTOQUE) values (1, 2, %1, %2, %3, %4, %5)")
                  .arg(item)
                  .arg(runtime::YearOf(mesPassado))
                  .arg(runtime::MonthOf(mesPassado))
                  .arg(c.guardada)
                  .arg(c.guardada * 10));
    // Both on the month's first day: the part's movement order tells which came first.
    int ordem = 0;
    for (const Movimento &m : c.movimentos) {
      --numero;  // falling as the order rises: the order is the posting's, not the invoice number's
      Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                             "TIPO_TRANSACAO, CONTADOR, STATUS, DTA_ENTRADA_SAIDA) values (1, 2, %1, '1', '%2', 1, 'F', "
                             "%3)")
                  .arg(numero)
                  .arg(QString::fromUtf8(m.tipo), Mes(m.mes)));
      Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                             "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, "
                             "ORDEM_TRANSACAO, QTD_ACERTO_PISO, VAL_ACERTO_PISO) values (1, 2, %1, '1', '%2', 1, 1, "
                             "%3, %4, %5, %6, %7, %8)")
                  .arg(numero)
                  .arg(QString::fromUtf8(m.tipo))
                  .arg(item)
                  .arg(m.quantidade)
                  .arg(m.custo)
                  .arg(++ordem)
                  .arg(m.guardouPiso ? QString::number(m.pisoQtd) : QStringLiteral("null"),
                       m.guardouPiso ? QString::number(m.pisoValor) : QStringLiteral("null")));
    }
    ASSERT_TRUE(pecas.LancaEncerramentoItem(1, 2, item, mesPassado, false)) << dm.GetMensagemErro().toStdString();
    // A column of the opening `i` months after last month's.
    const auto abertura = [&](const char *coluna, int i) {
      const TDateTime m = runtime::IncMonth(mesPassado, i);
      return Le(QStringLiteral("select %1 from PEC_ESTOQUEINICIAL where ITEM_ESTOQUE = %2 and ANO = %3 and MES = %4")
                    .arg(QString::fromLatin1(coluna))
                    .arg(item)
                    .arg(runtime::YearOf(m))
                    .arg(runtime::MonthOf(m)))
          .toDouble();
    };
    for (int i = 0; i < 2; ++i) EXPECT_DOUBLE_EQ(abertura("QTD_CONTABIL", i), c.abertura[i]) << "mês " << i - 1;
    if (c.valorAbertura >= 0) {
      EXPECT_DOUBLE_EQ(abertura("VAL_ESTOQUE", 0), c.valorAbertura);
    }
    lib.AcertaEstoque(1, 2, item, mesPassado, false, 0);
    EXPECT_DOUBLE_EQ(Le(QStringLiteral("select QTD_CONTABIL from PEC_ITEM_REVENDA where ITEM_ESTOQUE = %1").arg(item))
                         .toDouble(),
                     c.estoque);
  }
  siblings::SetRERedez02(nullptr);
}

TEST_F(MovimentoPecas, FalhaDoBancoRespondeFalsoComOTexto) {
  Executa(QStringLiteral("drop table PEC_ESTOQUEINICIAL"));
  dm.SetMensagemErro({});
  EXPECT_FALSE(pecas.LancaEncerramentoItem(1, 2, 50, runtime::Date(), false));
  EXPECT_TRUE(dm.GetMensagemErro().contains(QStringLiteral("PEC_ESTOQUEINICIAL"))) << dm.GetMensagemErro().toStdString();
  EXPECT_FALSE(dm.SQLConnection.InTransaction());
}

TEST_F(MovimentoPecas, CustoDeReposicao) {
  for (const char *s : {"insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_CUSTO) values (1, 50, 12.5)",
                        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, PRECO_CUSTO) values (1, 51, 0)",
                        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) "
                        "values (1, 2, 51, 4, 30)",
                        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE) values (1, 52)",
                        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) "
                        "values (1, 2, 52, 0, 30)"})
    Executa(QString::fromUtf8(s));
  struct Caso {
    int item;
    double custo;
  } casos[] = {{50, 12.5}, {51, 7.5}, {52, 0}, {53, 0}};
  for (const Caso &c : casos) EXPECT_DOUBLE_EQ(pecas.CalculaCustoReposicao(1, 2, c.item), c.custo) << c.item;
}

// Records each call with its arguments; answers as told.
struct PecasGravadas : siblings::DefaultDOVodir01 {
  QStringList *chamadas;
  TDateTime *data;
  explicit PecasGravadas(QStringList *c, TDateTime *d) : chamadas(c), data(d) {}
  void AtualizaTAplicacaoPecas01(QObject *contexto, data::Connection *conexao, int sessao) override {
    *chamadas << QStringLiteral("contexto %1 %2 %3")
                     .arg(contexto == Aplicacao)
                     .arg(conexao == &udmConexao::Conexao().SQLConnection)
                     .arg(sessao);
  }
  double MovimentaItemCon(data::Connection &conexao, int e, int r, int item, const QString &campo,
                          const QString &opcao, double q, bool usa, int fixo) override {
    *chamadas << QStringLiteral("movimenta %1 %2 %3 %4 %5 %6 %7 %8 %9")
                     .arg(&conexao == &udmConexao::Conexao().SQLConnection)
                     .arg(e)
                     .arg(r)
                     .arg(item)
                     .arg(campo, opcao)
                     .arg(q)
                     .arg(usa)
                     .arg(fixo);
    return 42;
  }
  bool LancaEncerramentoItem(int e, int r, int item, TDateTime d, int fixo, bool encerramento) override {
    *chamadas << QStringLiteral("encerra %1 %2 %3 %4 %5").arg(e).arg(r).arg(item).arg(fixo).arg(encerramento);
    *data = d;
    mensagemErro_ = QStringLiteral("mês fechado");
    return false;
  }
};

TEST_F(MovimentoPecas, CadaChamadaVemDepoisDoContextoComASessaoDaThread) {
  QStringList chamadas;
  TDateTime recebida = 0;
  siblings::SetDOVodir01(std::make_unique<PecasGravadas>(&chamadas, &recebida));
  siblings::BindThreadSession(9);

  EXPECT_EQ(pecas.MovimentaItem(1, 2, 50, QStringLiteral("DISPONIVEL"), QStringLiteral("BALCAO"), 0), 42);
  pecas.MovimentaItem(1, 2, 50, QStringLiteral("ORCADA"), QStringLiteral("OFICINA"), 2, false);
  EXPECT_FALSE(pecas.LancaEncerramentoItem(1, 2, 50, runtime::EncodeDateTime(2026, 3, 4, 10, 20, 30, 456), true));
  EXPECT_EQ(chamadas, QStringList({"contexto 1 1 9", "movimenta 1 1 2 50 DISPONIVEL BALCAO 0 1 0",
                                   "contexto 1 1 9", "movimenta 1 1 2 50 ORCADA OFICINA 2 0 0", "contexto 1 1 9",
                                   "encerra 1 2 50 0 1"}));
  // The time of day to the second; the library's reason is the connection module's last error.
  EXPECT_EQ(recebida, runtime::EncodeDateTime(2026, 3, 4, 10, 20, 30));
  EXPECT_EQ(dm.GetMensagemErro(), QStringLiteral("mês fechado"));

  // At midnight the date alone goes as text, and comes back the same day.
  pecas.LancaEncerramentoItem(1, 2, 50, runtime::EncodeDate(2026, 3, 4), false);
  EXPECT_EQ(recebida, runtime::EncodeDate(2026, 3, 4));
  EXPECT_EQ(runtime::DateTimeToStr(runtime::EncodeDate(2026, 3, 4)), QStringLiteral("04/03/2026"));

  // A text the settings cannot read raises before the library is called.
  chamadas.clear();
  TdmGeralPecasServer servidor{Unidade()};
  EXPECT_ANY_THROW(servidor.LancaEncerramentoItem(1, 2, 50, QStringLiteral("31/02/2026"), false));
  EXPECT_TRUE(chamadas.isEmpty());
}

}  // namespace

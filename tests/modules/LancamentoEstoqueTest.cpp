// The parts server module: its one instance in the composition root, the import-content (FCI)
// quantities of a part by code on the embedded database, and the parts integration log.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/configuracao/Instalacao.h"
#include "modules/ModulosServidor.h"
#include "modules/stock/posting/udmPecaServer.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "tests/core/ConexaoFixture.h"

namespace {

// Fixture for the parts module. Each test starts on the database ConexaoBanco prepares, with the
// module built by the composition root on dm.SQLConnection, so calls made through peca() and
// checks made through Linhas run on different connections.
class PecaServer : public ConexaoBanco {
 protected:
  void SetUp() override {
    // The base class comes first because Cria is handed dm.SQLConnection; TearDown goes the other
    // way round, releasing the modules before the base class takes down what they were built on.
    ConexaoBanco::SetUp();
    ModulosServidor::Cria(dm.SQLConnection);
  }
  void TearDown() override {
    // Libera has to accept being called twice: the composition root test has already released the
    // modules itself when this runs.
    ModulosServidor::Libera();
    ConexaoBanco::TearDown();
  }
  // The module is looked up at each call instead of being kept in a field, so a double installed
  // in the middle of a test is the one the next call reaches.
  TdmPecaServer &peca() { return ModulosServidor::Peca(); }
  // "codigo:entrada/saida" of each row of the part, by entry date-time then code.
  QString Linhas(int Item = 10) {
    // Reading through another connection means that a row shows up here only once the module's
    // change is committed, so the expected strings check the commit as well as the values.
    auto outra = db.OpenAnother();
    // The import percentage is printed after the "@". Sorting by entry date and then code keeps
    // the text stable when two codes share a date-time: A and B of the first day come before the A
    // of the second.
    auto st = outra->Prepare(QStringLiteral("select CODIGO_FCI, QTD_ENTRADA, QTD_SAIDA, PRC_IMPORTACAO_CI from "
                                            "PEC_ITEM_REVENDA_FCI where ITEM_ESTOQUE = %1 order by DTA_ENTRADA, "
                                            "CODIGO_FCI")
                                 .arg(Item));
    st->Execute();
    QStringList r;
    while (st->Fetch())
      r << QStringLiteral("%1:%2/%3@%4")
               .arg(st->GetValue(0).toString())
               .arg(st->GetValue(1).toDouble())
               .arg(st->GetValue(2).toDouble())
               .arg(st->GetValue(3).toDouble());
    return r.join(QLatin1Char(' '));
  }
  // Runs one operation on part 10 of company 1, dealership 2. Codes are separated by commas, but
  // percentages and quantities by semicolons, because their numbers are written with a decimal
  // comma ("40,5;10" is 40.5 and 10). The operation is N for a new line, C for a cancelled one and
  // E for a deleted one; the type is E for entry or S for exit, and subtype D marks a return.
  void Fci(const char *Operacao, const char *Tipo, const char *Subtipo, const char *Codigos, const char *Percentuais,
           const char *Quantidades, TDateTime Quando) {
    peca().AtualizaFCIItem(dm.SQLConnection, QString::fromUtf8(Operacao), 1, 2, QString::fromUtf8(Tipo),
                           QString::fromUtf8(Subtipo), 10, QString::fromUtf8(Codigos), QString::fromUtf8(Percentuais),
                           QString::fromUtf8(Quantidades), Quando);
  }
  // Day number plus a fraction of a day: 10.0 / 24 is ten in the morning, and it must stay a
  // floating-point division, as 10 / 24 would give 0. The two moments are one day apart, enough to
  // give a code separate rows.
  const TDateTime dia1 = 46000 + 10.0 / 24, dia2 = 46001 + 10.0 / 24;
};

// Checks that the root hands out the same module each time, that an installed double takes its
// place, and that asking after the release raises instead of returning a module that is gone.
TEST_F(PecaServer, RaizCriaUmModuloETrocaPorDuble) {
  TdmPecaServer *primeiro = &peca();
  EXPECT_EQ(&peca(), primeiro);
  struct Duble : TdmPecaServer {
    using TdmPecaServer::TdmPecaServer;
  };
  auto duble = std::make_unique<Duble>(dm.SQLConnection);
  // The plain pointer is taken before the move, since the unique_ptr is empty afterwards and there
  // would be nothing left to compare with.
  Duble *d = duble.get();
  ModulosServidor::InstalaPeca(std::move(duble));
  EXPECT_EQ(&peca(), d);
  ModulosServidor::Libera();
  EXPECT_THROW(peca(), runtime::Exception);
}

// One running story: each step starts from the rows the previous one left, so adding or moving a
// call changes all the expected strings after it.
TEST_F(PecaServer, FCIEntradaSaidaECancelamentos) {
  // Two codes of one line share its date-time, each with its own percentage and quantity.
  Fci("N", "E", "N", "A,B", "40,5;10", "2;3", dia1);
  EXPECT_EQ(Linhas(), "A:2/0@40.5 B:3/0@10");
  // The same line again adds to its rows; another entry of A gets a row of its own.
  Fci("N", "E", "N", "A", "40,5", "1", dia1);
  // The dot groups thousands and the comma is the decimal mark, so this text is 1000.5. The later
  // date-time is what opens a second row for A instead of adding to the first, which already went
  // from 2 to 3.
  Fci("N", "E", "N", "A", "40,5", "1.000,5", dia2);
  EXPECT_EQ(Linhas(), "A:3/0@40.5 B:3/0@10 A:1000.5/0@40.5");
  // A sale counts out on every row of its code; cancelling it never leaves a row below 0.
  Fci("N", "S", "N", "A", "", "1", dia2);
  EXPECT_EQ(Linhas(), "A:3/1@40.5 B:3/0@10 A:1000.5/1@40.5");
  // Only 1 is out on each row of A, so taking back 5 stops at 0 on both instead of reaching -4.
  Fci("C", "S", "N", "A", "", "5", dia2);
  EXPECT_EQ(Linhas(), "A:3/0@40.5 B:3/0@10 A:1000.5/0@40.5");
  // Returns: a customer's return counts in, a return to the supplier out.
  Fci("N", "E", "D", "B", "", "1", dia2);
  Fci("N", "S", "D", "B", "", "0,5", dia2);
  // Both returns end up in the entry quantity of B: 3 + 1 - 0.5 = 3.5. The return to the supplier
  // is an exit by type, yet the exit quantity stays 0.
  EXPECT_EQ(Linhas(), "A:3/0@40.5 B:3.5/0@10 A:1000.5/0@40.5");
  Fci("C", "E", "D", "B", "", "1", dia2);
  // Cancelling the customer's return moves both quantities of B: entry 3.5 - 1 = 2.5 and exit 0 +
  // 1 = 1. The rows of A are untouched because only the listed code is changed.
  EXPECT_EQ(Linhas(), "A:3/0@40.5 B:2.5/1@10 A:1000.5/0@40.5");

  // Cancelling the second entry of A takes back its 1000,5 from the newest row only; the first
  // invoice's row of A stays. Deleting 4 more empties the rest of A, oldest row last.
  Fci("C", "E", "N", "A", "40,5", "1.000,5", dia2);
  // The second row of A fell to 1000.5 - 1000.5 = 0 and is gone from the table, not kept as an
  // empty row.
  EXPECT_EQ(Linhas(), "A:3/0@40.5 B:2.5/1@10");
  // Deleting takes quantity back as cancelling does: 3 - 1 = 2 here. The next call asks for 4 of
  // the remaining 2, and the row disappears instead of going to -2.
  Fci("E", "E", "N", "A", "40,5", "1", dia1);
  EXPECT_EQ(Linhas(), "A:2/0@40.5 B:2.5/1@10");
  Fci("E", "E", "N", "A", "40,5", "4", dia1);
  EXPECT_EQ(Linhas(), "B:2.5/1@10");
}

TEST_F(PecaServer, FCIPercentuaisAMaisZeramEQuantidadeInvalidaRecusa) {
  // Three percentages cannot be paired with two codes, so both rows get 0 instead of 1 and 2. The
  // quantities do match the codes and are stored as given.
  Fci("N", "E", "N", "A,B", "1;2;3", "2;3", dia1);
  EXPECT_EQ(Linhas(), "A:2/0@0 B:3/0@0");
  // A quantity that is no number never reaches the statement.
  EXPECT_THROW(Fci("N", "E", "N", "C", "1", "2 or 1=1", dia1), runtime::Exception);
  // The refused call left no row for C and changed neither of the others, so the check happens
  // before anything is written.
  EXPECT_EQ(Linhas(), "A:2/0@0 B:3/0@0");
}

TEST_F(PecaServer, LogIntegraPecasSubstituiEEngoleFalha) {
  QTemporaryDir pasta;
  // The log is written to the folder set here, which is why the test points it at a temporary one.
  Configuracao::DefineDiretorioExecutavel(pasta.path());
  peca().GravaLogIntegraPecas(QStringLiteral("primeiro"));
  peca().GravaLogIntegraPecas(QStringLiteral("cdsTrNF01: ação\r\nsdsTrNF02: \r\nsdsTrNF03: "));
  QFile f(pasta.filePath(QStringLiteral("integrapecas.txt")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Only the second text is in the file, so each call replaces the log instead of appending to it.
  // The accented letters are one byte each (e7 and e3), not UTF-8, and a line break is added after
  // the text.
  EXPECT_EQ(f.readAll(), QByteArray("cdsTrNF01: a\xe7\xe3o\r\nsdsTrNF02: \r\nsdsTrNF03: \r\n"));
  f.close();
  // A folder that cannot be written to: the failure is traced, not raised.
  Configuracao::DefineDiretorioExecutavel(pasta.filePath(QStringLiteral("nao/existe")));
  EXPECT_NO_THROW(peca().GravaLogIntegraPecas(QStringLiteral("x")));
  // The folder is a setting shared by the whole process; left as it is, later tests would inherit
  // a path inside a deleted temporary folder.
  Configuracao::DefineDiretorioExecutavel({});
}

TEST_F(PecaServer, PoliticaDeOrigemSoComSMaiusculo) {
  // Lower-case "s" counts as switched off. When the policy is on, only origin "I" takes the
  // imported percentage of 12.5; "N" and an empty origin both take the national 4.
  struct Caso {
    const char *utiliza, *origem;
    bool usa;
    double percentual;
  } casos[] = {{"s", "I", false, 0}, {"N", "I", false, 0}, {"S", "I", true, 12.5}, {"S", "N", true, 4},
               {"S", "", true, 4}};
  for (const Caso &c : casos) {
    Executa(QStringLiteral("delete from PEC_PARAMETRO"));
    Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, UTILIZA_POLITICA_ORIGEM_PC_IT, "
                           "PER_ORIGEM_NACIONAL_PC_IT, PER_ORIGEM_IMPORTADO_PC_IT) values (1, 2, '%1', 4, 12.5)")
                .arg(QString::fromLatin1(c.utiliza)));
    // Starting from -1, a value the method cannot produce from these rows, shows that it sets the
    // percentage even when it answers false: the expected 0 must have been written by it.
    double percentual = -1;
    EXPECT_EQ(peca().BuscaPoliticaOrigemPecas(1, 2, percentual, QString::fromLatin1(c.origem)), c.usa) << c.utiliza;
    EXPECT_EQ(percentual, c.percentual) << c.utiliza << c.origem;
  }
  double percentual = -1;
  // Dealership 9 has no parameter row, which gives the same answer as a policy that is off: false
  // and 0.
  EXPECT_FALSE(peca().BuscaPoliticaOrigemPecas(1, 9, percentual, QStringLiteral("I")));
  EXPECT_EQ(percentual, 0);
}

TEST_F(PecaServer, DocumentoDaBoutique) {
  // The header is expected to carry this processing date, not the date of the machine's clock.
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 10));
  peca().InsereBoutiqueCapa(dm.SQLConnection, QStringLiteral("VENDA DA BOUTIQUE - CONTATO: 5"), QStringLiteral("12"),
                            QStringLiteral("S"));
  // The quantity arrives as text with a space on each side of the minus sign and must still be
  // stored as -2.
  peca().InsereBoutiqueItem(dm.SQLConnection, QStringLiteral("12"), QStringLiteral("10"), QStringLiteral(" - 2"),
                            QStringLiteral("3"));
  EXPECT_EQ(Le(QStringLiteral("select EMPRESA || '/' || REVENDA || ' ' || DOCUMENTO || ' ' || DATA_EMISSAO || ' ' || "
                              "USUARIO || ' ' || TIPO || ENTRADA_SAIDA || ' ' || OBSERVACAO from PEC_BOUTIQUE_CAPA"))
                .toString(),
            "1/2 12 2026-12-10 7 AS VENDA DA BOUTIQUE - CONTATO: 5");
  EXPECT_EQ(Le(QStringLiteral("select DOCUMENTO || ' ' || SEQUENCIA || ' ' || ITEM_ESTOQUE || ' ' || cast(QUANTIDADE "
                              "as integer) from PEC_BOUTIQUE_ITEM"))
                .toString(),
            "12 3 10 -2");
  // The texts are pasted into the statement only when they are numbers.
  EXPECT_THROW(peca().InsereBoutiqueItem(dm.SQLConnection, QStringLiteral("12"), QStringLiteral("10"),
                                         QStringLiteral("1); delete from PEC_BOUTIQUE_CAPA; --"), QStringLiteral("4")),
               runtime::Exception);
}

// Checks both halves of the call: copying the counter lines of an attendance into the history, and
// purging old invoiced attendances from it. The purge limit lies between 1439 and 1441 days before
// the processing date.
TEST_F(PecaServer, HistoricoDaVendaDeBalcaoFaturada) {
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 10));
  Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, CANCEL_NF_RET_PECAS_E_CONTATO) values (1, 2, 'N')"));
  // Attendance 50 has two parts; 60, 61 and 62 are already in the history, invoiced 1441 and 1439
  // days ago and cancelled.
  for (const char *l : {"(1, 2, 50, 10, 1, 3, 'S')", "(1, 2, 50, 11, 2, 1, 'N')", "(1, 2, 51, 10, 1, 9, 'N')"})
    Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, "
                           "QUANTIDADE, COMPROMETIDO) values ") +
            QString::fromLatin1(l));
  for (int a : {60, 61, 62})
    Executa(QStringLiteral("insert into PEC_PECA_BALCAO_NFEMITIDA (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE) "
                           "values (1, 2, %1, 10)")
                .arg(a));
  const TDateTime hoje = runtime::EncodeDate(2026, 12, 10);
  // Only attendance 60 meets both conditions for the purge. 61 is invoiced but 1439 days old, and
  // 62 is old enough at 2000 days but has status C, so both must survive to the end.
  struct {
    int contato;
    double dias;
    const char *status;
  } notas[] = {{60, 1441, "F"}, {61, 1439, "F"}, {62, 2000, "C"}};
  int numero = 1;
  for (const auto &n : notas)
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, CONTATO, STATUS, DTA_DOCUMENTO) values (1, 2, %1, 'U', 'S01', 1, "
                           "%2, '%3', '%4')")
                .arg(numero++)
                .arg(n.contato)
                .arg(QString::fromLatin1(n.status), runtime::ToQDate(hoje - n.dias).toString(Qt::ISODate)));
  // Lists the history as "attendance:part:quantity and committed flag". The rows inserted above
  // have no quantity, and coalesce turns that null into an empty text; without it the whole row
  // would drop out of the list.
  auto historico = [&] {
    return Le(QStringLiteral("select list(ATENDE_BALCAO || ':' || ITEM_ESTOQUE || ':' || coalesce(cast(QUANTIDADE as "
                             "integer) || COMPROMETIDO, ''), ' ') from (select * from PEC_PECA_BALCAO_NFEMITIDA order by "
                             "ATENDE_BALCAO, ITEM_ESTOQUE)"))
        .toString();
  };
  // Without the setting nothing is copied and nothing purged.
  peca().GravaPecaBalcaoNFEmitida(dm.SQLConnection, 1, 2, QStringLiteral("50"), -1);
  EXPECT_EQ(historico(), "60:10: 61:10: 62:10:");
  Executa(QStringLiteral("update PEC_PARAMETRO set CANCEL_NF_RET_PECAS_E_CONTATO = 'S'"));
  // A part number limits the copy to that part: attendance 50 also has part 10, which is not
  // copied. The same call purges 60. With -1, as in the next call, every part of the attendance is
  // taken.
  peca().GravaPecaBalcaoNFEmitida(dm.SQLConnection, 1, 2, QStringLiteral("50"), 11);
  EXPECT_EQ(historico(), "50:11:1N 61:10: 62:10:");
  peca().GravaPecaBalcaoNFEmitida(dm.SQLConnection, 1, 2, QStringLiteral("51"), -1);
  EXPECT_EQ(historico(), "50:11:1N 51:10:9N 61:10: 62:10:");
  // An attendance without lines, or no number at all, copies nothing.
  peca().GravaPecaBalcaoNFEmitida(dm.SQLConnection, 1, 2, QStringLiteral("x"), -1);
  EXPECT_EQ(historico(), "50:11:1N 51:10:9N 61:10: 62:10:");
}

// A posting fixture: one part with hand-written stock, an entry and an exit of it.
class Lancamento : public PecaServer {
 protected:
  void SetUp() override {
    PecaServer::SetUp();
    // The clock is fixed at noon of 14/12/2026, whatever the two flags ask for, so a posting does
    // not depend on when the test runs.
    apl.SetFonteDataHora([](bool, bool) { return runtime::EncodeDate(2026, 12, 14) + 0.5; });
    Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 10, 'P-10')"));
    // These numbers are the starting point of every expected stock below: 4 units worth 400 (380
    // without the retained tax), tax base 20, retained tax 3, nothing in conference, 1 committed
    // and transaction order 7.
    Executa(QStringLiteral(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
        "VAL_ESTOQUE_SEM_ICMSRET, BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, QTD_CONFERENCIA, QTD_COMPROMETIDA, "
        "QTD_NEGOCIACAO, QTD_BOUTIQUE, QTD_ALOCADA, QTD_ORCADA, QTD_LITIGIO, QTD_TERCEIROS, QTD_TRANSITO, "
        "QTD_PERTENCE_TERCEIROS, QTD_NEGOCIACAO_BOUTIQUE, ORDEM_TRANSACAO) values (1, 2, 10, 4, 400, 380, 20, 3, 0, 1, 0, "
        "0, 0, 0, 0, 0, 0, 0, 0, 7)"));
    for (const char *t : {"('E01', 'E', 'N')", "('S01', 'S', 'N')"})
      Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ") +
              QString::fromLatin1(t));
    Nota(100, "E01", 5, 150, 140, 1);
  }
  // Writes an invoice header and its single line for part 10, both under the same key text. The
  // retained tax base of 50 and tax of 6 are fixed. Nothing is posted yet: stock moves only when
  // Posta is called.
  void Nota(int Numero, const char *Tipo, double Qtd, double Custo, double CustoSemST, int Conferencia) {
    const QString chave = QStringLiteral("1, 2, %1, 'U', '%2', 1").arg(Numero).arg(QString::fromLatin1(Tipo));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR) values (") + chave + QStringLiteral(")"));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, "
                           "VAL_CUSTO_MEDIO_SEM_ICMSRET, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, CONFERENCIA) values (") +
            chave + QStringLiteral(", 1, 10, %1, %2, %3, 50, 6, '%4')").arg(Qtd).arg(Custo).arg(CustoSemST).arg(Conferencia ? 'S' : 'N'));
  }
  // Posts (N) or cancels (C) an invoice written by Nota. The tests expect 0 for success, 1 when
  // the stock cannot cover a cancellation, 2 when the part has a negative quantity and 3 when a
  // statement fails; for the last three the reason is left in MsgErroTransacao.
  int Posta(int Numero, const char *Tipo, const char *Operacao) {
    return peca().TransacionaNota(dm.SQLConnection, 1, 2, Numero, QStringLiteral("U"), QString::fromLatin1(Tipo), 1,
                                  QStringLiteral("INTERBASE"), QString::fromLatin1(Operacao),
                                  QStringLiteral("14/12/2026 10:00:00"), nullptr, QStringLiteral("null"), true);
  }
  QString Estoque() {
    auto outra = db.OpenAnother();
    auto st = outra->Prepare(QStringLiteral(
        "select QTD_CONTABIL, VAL_ESTOQUE, VAL_ESTOQUE_SEM_ICMSRET, BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, "
        "QTD_CONFERENCIA, QTD_COMPROMETIDA, ORDEM_TRANSACAO from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 10"));
    st->Execute();
    QStringList r;
    // The bound of 8 must follow the number of columns selected above, and the order of the
    // numbers is that of the select. Without a stock row the result is an empty text.
    if (st->Fetch())
      for (int i = 0; i < 8; ++i) r << QString::number(st->GetValue(i).toDouble());
    return r.join(QLatin1Char(' '));
  }
};

TEST_F(Lancamento, EntradaMoveEColunasVoltamNoCancelamento) {
  const QString antes = Estoque();
  EXPECT_EQ(antes, "4 400 380 20 3 0 1 7");
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  // The line is added column by column: 4 + 5 units, 400 + 150, 380 + 140, 20 + 50 and 3 + 6. Its
  // 5 units also enter conference, because the invoice was written with that flag, and the order
  // goes from 7 to 8.
  EXPECT_EQ(Estoque(), "9 550 520 70 9 5 1 8");
  // 9 less 5 in conference and 1 committed leaves 3 free; the line's own 5 count as free too.
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  // Everything returns to its earlier value except the transaction order, which moves on to 9: a
  // cancellation is a transaction of its own.
  EXPECT_EQ(Estoque(), "4 400 380 20 3 0 1 9");
  EXPECT_TRUE(peca().MsgErroTransacao.isEmpty());
}

TEST_F(Lancamento, CancelamentoSemEstoqueOuComNegativoRecusa) {
  ASSERT_EQ(Posta(100, "E01", "N"), 0);
  // 3 units less 5 in conference and 1 committed, plus the line's own 5: 2 cannot give 5 back.
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 3 where ITEM_ESTOQUE = 10"));
  EXPECT_EQ(Posta(100, "E01", "C"), 1);
  EXPECT_EQ(peca().MsgErroTransacao, QStringLiteral("Quantidade em Estoque do Item [P-10] não permite Cancelamento/Exclusão."));
  // With 20 units the stock covers the cancellation, so the quantity of -1 in litigation is the
  // only thing left to refuse, and the answer changes from 1 to 2.
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20, QTD_LITIGIO = -1 where ITEM_ESTOQUE = 10"));
  EXPECT_EQ(Posta(100, "E01", "C"), 2);
  EXPECT_EQ(peca().MsgErroTransacao, QStringLiteral("Item [P-10] possui quantidade negativa. Verificar!"));
}

TEST_F(Lancamento, FalhaResponde3ComAsTresInstrucoesNoLog) {
  QTemporaryDir pasta;
  Configuracao::DefineDiretorioExecutavel(pasta.path());
  // Dropping a column that the stock update needs makes the posting fail at its third statement,
  // after the two selects have run, so all three texts are there to be logged.
  Executa(QStringLiteral("alter table PEC_ITEM_REVENDA drop ORDEM_TRANSACAO"));
  EXPECT_EQ(Posta(100, "E01", "N"), 3);
  EXPECT_FALSE(peca().MsgErroTransacao.isEmpty());
  QFile f(pasta.filePath(QStringLiteral("integrapecas.txt")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList linhas = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
  // Stops the test here if lines are missing, since the checks below index the list directly.
  ASSERT_GE(linhas.size(), 3);
  EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("cdsTrNF01: select FMC.USUARIO")));
  EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("sdsTrNF02: select FMI.ORDEM")));
  EXPECT_TRUE(linhas[2].startsWith(QStringLiteral("sdsTrNF03: UPDATE PEC_ITEM_REVENDA SET QTD_CONTABIL")));
  Configuracao::DefineDiretorioExecutavel({});
}

// The invoice's client 77 is the client number of dealership 3, which makes that dealership the
// receiver. Its row for part 10 names P-11 as the transfer code, so the 3 units go into transit on
// part 11 (1 + 3 = 4), part 10 there stays at 0, and the sender keeps 4 - 3 = 1.
TEST_F(Lancamento, TransferenciaLevaOTransitoAoCodigoDaRevendaQueRecebe) {
  Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S02', 'S', 'T')"));
  Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, CLIENTE) values (1, 3, 77)"));
  Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 11, 'P-11')"));
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, COD_ITEM_TRANSFERENCIA, "
                         "QTD_TRANSITO) values (1, 3, 10, 'P-11', 0)"));
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_TRANSITO) values (1, 3, 11, 1)"));
  Nota(200, "S02", 3, 300, 300, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CLIENTE = 77 where NUMERO_NOTA_FISCAL = 200"));
  ASSERT_EQ(Posta(200, "S02", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(QStringLiteral("select QTD_TRANSITO from PEC_ITEM_REVENDA where REVENDA = 3 and ITEM_ESTOQUE = 11")).toDouble(), 4);
  EXPECT_EQ(Le(QStringLiteral("select QTD_TRANSITO from PEC_ITEM_REVENDA where REVENDA = 3 and ITEM_ESTOQUE = 10")).toDouble(), 0);
  EXPECT_EQ(Le(QStringLiteral("select QTD_CONTABIL from PEC_ITEM_REVENDA where REVENDA = 2 and ITEM_ESTOQUE = 10")).toDouble(), 1);
  // Cancelling the exit takes the transit back, never below 0.
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TRANSITO = 2 where REVENDA = 3 and ITEM_ESTOQUE = 11"));
  // Only 2 are in transit now, so taking back 3 must stop at 0 instead of -1.
  ASSERT_EQ(Posta(200, "S02", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(QStringLiteral("select QTD_TRANSITO from PEC_ITEM_REVENDA where REVENDA = 3 and ITEM_ESTOQUE = 11")).toDouble(), 0);
}

TEST_F(Lancamento, CancelamentoLiberaALinhaDoPedidoCummins) {
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 5 where NUMERO_NOTA_FISCAL = 100"));
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 5, 'S')"));
  Nota(300, "S01", 2.6, 100, 100, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 5 where NUMERO_NOTA_FISCAL = 300"));
  // The order line is tied to invoice 300 by its outgoing number, series, type and counter. It
  // starts with 1 back-ordered, 5 attended, 1 in selection and situation A.
  Executa(QStringLiteral("insert into CUM_PARTNET (EMPRESA, REVENDA, PEDIDO, ITEM, ITEM_ESTOQUE_CUMMINS, QUANTIDADE_BO, "
                         "QTD_ATENDIDA, QTD_SELECAO, SITUACAO_ITEM, NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, "
                         "TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA) values (1, 2, 9, 10, 10, 1, 5, 1, 'A', 300, 'U', 'S01', 1)"));
  ASSERT_EQ(Posta(300, "S01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  // 5 attended less 2.6 rounded to 3; back-ordered, so the old 5 return to the selection.
  EXPECT_EQ(Le(QStringLiteral("select QTD_ATENDIDA from CUM_PARTNET where PEDIDO = 9")).toDouble(), 2);
  // The selection gets all 5 that were attended before the cancellation, not the 3 taken off: 1 +
  // 5 = 6.
  EXPECT_EQ(Le(QStringLiteral("select QTD_SELECAO from CUM_PARTNET where PEDIDO = 9")).toDouble(), 6);
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO_ITEM from CUM_PARTNET where PEDIDO = 9")).toString(), "B");
  // The link to the cancelled invoice is cleared to null, so the order line no longer points to
  // it.
  EXPECT_TRUE(Le(QStringLiteral("select NUMERO_NOTA_SAIDA from CUM_PARTNET where PEDIDO = 9")).isNull());
}

}  // namespace

// The parts server module: its one instance in the composition root, the import-content (FCI)
// quantities of a part by code on the embedded database, and the parts integration log.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cmath>
#include <random>
#include <vector>

#include "core/aplicacao/CacheParametros.h"
#include "core/configuracao/Instalacao.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/ModulosServidor.h"
#include "modules/stock/posting/udmPecaServer.h"
#include "modules/stock/posting/udmPecaServerPostagem.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/DOVodir01.h"
#include "platform/siblings/RERedez02.h"
#include "tests/core/ConexaoFixture.h"

namespace {

class PecaServer : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    ModulosServidor::Cria(dm.SQLConnection);
  }
  void TearDown() override {
    ModulosServidor::Libera();
    ConexaoBanco::TearDown();
  }
  TdmPecaServer &peca() { return ModulosServidor::Peca(); }
  // "codigo:entrada/saida" of each row of the part, by entry date-time then code.
  QString Linhas(int Item = 10) {
    auto outra = db.OpenAnother();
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
  void Fci(const char *Operacao, const char *Tipo, const char *Subtipo, const char *Codigos, const char *Percentuais,
           const char *Quantidades, TDateTime Quando) {
    peca().AtualizaFCIItem(dm.SQLConnection, QString::fromUtf8(Operacao), 1, 2, QString::fromUtf8(Tipo),
                           QString::fromUtf8(Subtipo), 10, QString::fromUtf8(Codigos), QString::fromUtf8(Percentuais),
                           QString::fromUtf8(Quantidades), Quando);
  }
  const TDateTime dia1 = 46000 + 10.0 / 24, dia2 = 46001 + 10.0 / 24;
};

TEST_F(PecaServer, RaizCriaUmModuloETrocaPorDuble) {
  TdmPecaServer *primeiro = &peca();
  EXPECT_EQ(&peca(), primeiro);
  struct Duble : TdmPecaServer {
    using TdmPecaServer::TdmPecaServer;
  };
  auto duble = std::make_unique<Duble>(dm.SQLConnection);
  Duble *d = duble.get();
  ModulosServidor::InstalaPeca(std::move(duble));
  EXPECT_EQ(&peca(), d);
  ModulosServidor::Libera();
  EXPECT_THROW(peca(), runtime::Exception);
}

// A number bound in place of its literal is the literal's very number to the server (leading
// zeros, many decimals, a sign); one the server would not keep exact stays in the text.
TEST_F(PecaServer, NumeroLigadoEOProprioLiteral) {
  auto c = db.OpenAnother();
  for (const char *l : {"0", "5", "-0.5", "0.005", "21.428571428571427", "0.000000000000000001", "123456789012345678",
                        "-99999999999999.9999"}) {
    const QString literal = QString::fromLatin1(l);
    std::vector<std::pair<QString, QVariant>> p;
    const QString ligado = postagem::Liga(p, QStringLiteral("V"), literal);
    ASSERT_EQ(p.size(), 1u) << l;
    auto st = c->Prepare(QStringLiteral("select count(*) from RDB$DATABASE where %1 = %2").arg(ligado, literal));
    st->SetParam(QStringLiteral("V"), p[0].second);
    st->Execute();
    ASSERT_TRUE(st->Fetch());
    EXPECT_EQ(st->GetValue(0).toInt(), 1) << l;
  }
  for (const char *l : {"1234567890123456789", "0.0000000000000000001", "null", "", "-", "1.", ".5", "1.2.3", "1e5"}) {
    std::vector<std::pair<QString, QVariant>> p;
    EXPECT_EQ(postagem::Liga(p, QStringLiteral("V"), QString::fromLatin1(l)), QString::fromLatin1(l));
    EXPECT_TRUE(p.empty()) << l;
  }
}

TEST_F(PecaServer, FCIEntradaSaidaECancelamentos) {
  // Two codes of one line share its date-time, each with its own percentage and quantity.
  Fci("N", "E", "N", "A,B", "40,5;10", "2;3", dia1);
  EXPECT_EQ(Linhas(), "A:2/0@40.5 B:3/0@10");
  // The same line again adds to its rows; another entry of A gets a row of its own.
  Fci("N", "E", "N", "A", "40,5", "1", dia1);
  Fci("N", "E", "N", "A", "40,5", "1.000,5", dia2);
  EXPECT_EQ(Linhas(), "A:3/0@40.5 B:3/0@10 A:1000.5/0@40.5");
  // A sale counts out once, on the code's oldest row; cancelling more than it never leaves a
  // row below 0.
  Fci("N", "S", "N", "A", "", "1", dia2);
  EXPECT_EQ(Linhas(), "A:3/1@40.5 B:3/0@10 A:1000.5/0@40.5");
  Fci("C", "S", "N", "A", "", "5", dia2);
  EXPECT_EQ(Linhas(), "A:3/0@40.5 B:3/0@10 A:1000.5/0@40.5");
  // Returns: a customer's return counts in, a return to the supplier out.
  Fci("N", "E", "D", "B", "", "1", dia2);
  Fci("N", "S", "D", "B", "", "0,5", dia2);
  EXPECT_EQ(Linhas(), "A:3/0@40.5 B:3.5/0@10 A:1000.5/0@40.5");
  Fci("C", "E", "D", "B", "", "1", dia2);  // 3 in, less the 0,5 sent back: nothing counted out
  EXPECT_EQ(Linhas(), "A:3/0@40.5 B:2.5/0@10 A:1000.5/0@40.5");

  // Cancelling the second entry of A takes back its 1000,5 from the newest row only; the first
  // invoice's row of A stays. Deleting 4 more empties the rest of A, oldest row last.
  Fci("C", "E", "N", "A", "40,5", "1.000,5", dia2);
  EXPECT_EQ(Linhas(), "A:3/0@40.5 B:2.5/0@10");
  Fci("E", "E", "N", "A", "40,5", "1", dia1);
  EXPECT_EQ(Linhas(), "A:2/0@40.5 B:2.5/0@10");
  Fci("E", "E", "N", "A", "40,5", "4", dia1);
  EXPECT_EQ(Linhas(), "B:2.5/0@10");
}

// A newer row the returns to the supplier already brought to 0 entries still counts its sales:
// cancelling an older entry walks past it instead of deleting it.
TEST_F(PecaServer, FCICancelamentoNaoApagaLinhaQueNaoEsvaziou) {
  Fci("N", "E", "N", "A", "40,5", "3", dia1);
  Fci("N", "E", "N", "A", "40,5", "1", dia2);
  Fci("N", "S", "D", "A", "", "1", dia2);
  // A sale of 4 fills the older row and leaves 1 on the newer.
  Fci("N", "S", "N", "A", "", "4", dia2);
  EXPECT_EQ(Linhas(), "A:3/3@40.5 A:0/1@40.5");
  Fci("C", "E", "N", "A", "40,5", "3", dia1);
  EXPECT_EQ(Linhas(), "A:0/1@40.5");
}

// Three entries of code A: each sale draws from the oldest rows first, up to what each has left,
// and what none has left stays on the newest; the exits of the code add up to what was sold.
// Cancelling a sale takes its exits back from the newest rows first.
TEST_F(PecaServer, FCIVendaSaiUmaVezDasEntradasMaisAntigas) {
  const TDateTime dia3 = dia2 + 1;
  Fci("N", "E", "N", "A", "40,5", "2", dia1);
  Fci("N", "E", "N", "A,B", "40,5;10", "3;7", dia2);
  Fci("N", "E", "N", "A", "40,5", "4", dia3);
  auto saidasDeA = [&] {
    auto outra = db.OpenAnother();
    auto st = outra->Prepare(QStringLiteral("select sum(QTD_SAIDA) from PEC_ITEM_REVENDA_FCI where CODIGO_FCI = 'A'"));
    st->Execute();
    return st->Fetch() ? st->GetValue(0).toDouble() : -1;
  };
  struct Passo {
    const char *operacao, *quantidade, *linhas;
    double saidas;
  } passos[] = {
      {"N", "4", "A:2/2@40.5 A:3/2@40.5 B:7/0@10 A:4/0@40.5", 4},
      {"N", "1,5", "A:2/2@40.5 A:3/3@40.5 B:7/0@10 A:4/0.5@40.5", 5.5},
      {"N", "5", "A:2/2@40.5 A:3/3@40.5 B:7/0@10 A:4/5.5@40.5", 10.5},  // 1.5 more than entered
      {"C", "5", "A:2/2@40.5 A:3/3@40.5 B:7/0@10 A:4/0.5@40.5", 5.5},
      {"E", "2", "A:2/2@40.5 A:3/1.5@40.5 B:7/0@10 A:4/0@40.5", 3.5},
      {"C", "9", "A:2/0@40.5 A:3/0@40.5 B:7/0@10 A:4/0@40.5", 0},
  };
  for (const Passo &p : passos) {
    Fci(p.operacao, "S", "N", "A", "", p.quantidade, dia3);
    EXPECT_EQ(Linhas(), QString::fromLatin1(p.linhas)) << p.operacao << " " << p.quantidade;
    EXPECT_DOUBLE_EQ(saidasDeA(), p.saidas) << p.operacao << " " << p.quantidade;
  }
}

// Two entries of code A (2 and 3): a return moves its quantity once over the code, never once per
// row. A customer's return of 1 lands on the newest row (6 in, not 7); a return of 4 to the
// supplier takes the newest row's 3 and 1 of the older (1 left, not 0). Cancelling them walks the
// newest rows the same way; what no row had to give back still comes in once, on the newest.
TEST_F(PecaServer, FCIDevolucaoContaUmaVezNoCodigo) {
  Fci("N", "E", "N", "A", "40,5", "2", dia1);
  Fci("N", "E", "N", "A", "40,5", "3", dia2);
  Fci("N", "S", "N", "A", "", "1", dia2);  // a sale: its exit stays through the returns below
  // Cancelling a return undoes that return alone: the customer's return cancelled takes its
  // units off the entries again without also counting them out, and a return to the supplier
  // cancelled gives its units back without wiping the sale's exit.
  struct Passo {
    const char *operacao, *tipo, *quantidade, *linhas;
  } passos[] = {
      {"N", "E", "1", "A:2/1@40.5 A:4/0@40.5"},
      {"C", "E", "1", "A:2/1@40.5 A:3/0@40.5"},
      {"N", "S", "4", "A:1/1@40.5 A:0/0@40.5"},
      {"C", "S", "1,5", "A:1/1@40.5 A:1.5/0@40.5"},
  };
  for (const Passo &p : passos) {
    Fci(p.operacao, p.tipo, "D", "A", "", p.quantidade, dia2);
    EXPECT_EQ(Linhas(), QString::fromLatin1(p.linhas)) << p.operacao << p.tipo << " " << p.quantidade;
  }
}

TEST_F(PecaServer, FCIPercentuaisAMaisZeramEQuantidadeInvalidaRecusa) {
  Fci("N", "E", "N", "A,B", "1;2;3", "2;3", dia1);
  EXPECT_EQ(Linhas(), "A:2/0@0 B:3/0@0");
  // A quantity that is no number never reaches the statement.
  EXPECT_THROW(Fci("N", "E", "N", "C", "1", "2 or 1=1", dia1), runtime::Exception);
  EXPECT_EQ(Linhas(), "A:2/0@0 B:3/0@0");
}

TEST_F(PecaServer, LogIntegraPecasSubstituiEEngoleFalha) {
  QTemporaryDir pasta;
  Configuracao::DefineDiretorioExecutavel(pasta.path());
  peca().GravaLogIntegraPecas(QStringLiteral("primeiro"));
  peca().GravaLogIntegraPecas(QStringLiteral("cdsTrNF01: ação\r\nsdsTrNF02: \r\nsdsTrNF03: "));
  QFile f(pasta.filePath(QStringLiteral("integrapecas.txt")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("cdsTrNF01: a\xe7\xe3o\r\nsdsTrNF02: \r\nsdsTrNF03: \r\n"));
  f.close();
  // A folder that cannot be written to: the failure is traced, not raised.
  Configuracao::DefineDiretorioExecutavel(pasta.filePath(QStringLiteral("nao/existe")));
  EXPECT_NO_THROW(peca().GravaLogIntegraPecas(QStringLiteral("x")));
  Configuracao::DefineDiretorioExecutavel({});
}

TEST_F(PecaServer, PoliticaDeOrigemSoComSMaiusculo) {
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
    double percentual = -1;
    EXPECT_EQ(peca().BuscaPoliticaOrigemPecas(1, 2, percentual, QString::fromLatin1(c.origem)), c.usa) << c.utiliza;
    EXPECT_EQ(percentual, c.percentual) << c.utiliza << c.origem;
  }
  double percentual = -1;
  EXPECT_FALSE(peca().BuscaPoliticaOrigemPecas(1, 9, percentual, QStringLiteral("I")));
  EXPECT_EQ(percentual, 0);
}

TEST_F(PecaServer, DocumentoDaBoutique) {
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 10));
  peca().InsereBoutiqueCapa(dm.SQLConnection, QStringLiteral("VENDA DA BOUTIQUE - CONTATO: 5"), QStringLiteral("12"),
                            QStringLiteral("S"));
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
    UAplicacao::CacheParametros::Limpa();
    apl.SetFonteDataHora([](bool, bool) { return runtime::EncodeDate(2026, 12, 14) + 0.5; });
    Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 10, 'P-10')"));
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
  // Updating pending parts on, and a counter sale (contact 60, open) whose line 1 of 4 units holds 2 committed.
  void BalcaoComDoisComprometidos() {
    Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')"));
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO) values (1, 2, 60, 'A')"));
    Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, "
                           "QTDE_COMPROMETIDA, COMPROMETIDO) values (1, 2, 60, 10, 1, 4, 2, 'S')"));
  }
  // An outside-service order 900 of contact 80 whose request 1 asks 5 units of the part, Alocada of them allocated.
  void SolicitacaoExterna(int Alocada) {
    Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SITUACAO_OS, SERVICO_EXTERNO) "
                           "values (1, 2, 900, 80, 1, 1)"));
    Executa(QStringLiteral("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) "
                           "values (1, 2, 80, 1, 'E')"));
    Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO) values (1, 2, 80)"));
    Executa(QStringLiteral("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
                           "ITEM_ESTOQUE, QUANTIDADE, QTD_ALOCADA, SITUACAO) values (1, 2, 80, 1, 1, 10, 5, %1, 2)")
                .arg(Alocada));
  }
  void Nota(int Numero, const char *Tipo, double Qtd, double Custo, double CustoSemST, int Conferencia,
            int Revenda = 2) {
    const QString chave =
        QStringLiteral("1, %3, %1, 'U', '%2', 1").arg(Numero).arg(QString::fromLatin1(Tipo)).arg(Revenda);
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR) values (") + chave + QStringLiteral(")"));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, "
                           "VAL_CUSTO_MEDIO_SEM_ICMSRET, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, CONFERENCIA) values (") +
            chave + QStringLiteral(", 1, 10, %1, %2, %3, 50, 6, '%4')").arg(Qtd).arg(Custo).arg(CustoSemST).arg(Conferencia ? 'S' : 'N'));
  }
  // A sale S01 of Qtd of item 10 on 11/12/2026, in week 50 of the sales calendar, whose demand
  // holds 12 in 3 sales; the brand is Toyota.
  void VendaNaSemanaToyota(int Numero, double Qtd) {
    Executa(QStringLiteral("update FAT_TIPO_TRANSACAO set ATUALIZA_DEMANDA = 'S' where TIPO_TRANSACAO = 'S01'"));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 50, VAL_ESTOQUE = 5000"));
    Nota(Numero, "S01", Qtd, 10, 10, 0);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2026-12-11' where NUMERO_NOTA_FISCAL = %1")
                .arg(Numero));
    Executa(QStringLiteral("insert into TOY_DATA_SEMANA (DATA, SEMANA) values ('2026-12-11', 50)"));
    Executa(QStringLiteral("insert into TOY_DEMANDA_SEMANA (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO_SEMANA, DEMANDA, "
                           "FREQUENCIA) values (1, 2, 10, 202650, 12, 3)"));
    apl.SetMarca(QStringLiteral("TOYO"));
  }
  int Posta(int Numero, const char *Tipo, const char *Operacao, bool PertenceTerceiros = true, int Revenda = 2,
            remote::Callback *Retorno = nullptr, const char *Origem = "null") {
    return peca().TransacionaNota(dm.SQLConnection, 1, Revenda, Numero, QStringLiteral("U"), QString::fromLatin1(Tipo),
                                  1, QStringLiteral("INTERBASE"), QString::fromLatin1(Operacao),
                                  QStringLiteral("14/12/2026 10:00:00"), Retorno, QString::fromLatin1(Origem),
                                  PertenceTerceiros);
  }
  // Undoes invoice Numero as posted: the cases of a table take the same posted invoice back again,
  // and an invoice cancelled already moves nothing more.
  int CancelaPostada(int Numero, const char *Tipo) {
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'F' where NUMERO_NOTA_FISCAL = %1").arg(Numero));
    return Posta(Numero, Tipo, "C");
  }
  // The named columns of a stock row, as numbers separated by blanks.
  QString Colunas(const QString &Lista, int Item = 10, int Revenda = 2) {
    auto outra = db.OpenAnother();
    auto st = outra->Prepare(QStringLiteral("select %1 from PEC_ITEM_REVENDA where EMPRESA = 1 and REVENDA = %2 and "
                                            "ITEM_ESTOQUE = %3")
                                 .arg(Lista)
                                 .arg(Revenda)
                                 .arg(Item));
    st->Execute();
    QStringList r;
    if (st->Fetch())
      for (int i = 0; i < int(st->Columns().size()); ++i) r << QString::number(st->GetValue(i).toDouble());
    return r.join(QLatin1Char(' '));
  }
  static QString SqlDia(TDateTime Dia) { return QStringLiteral("'%1'").arg(runtime::ToQDate(Dia).toString(Qt::ISODate)); }
  // Invoice Numero of one line of the part (Nota) moving on Dia.
  void NotaNoDia(int Numero, const char *Tipo, double Qtd, double Custo, TDateTime Dia) {
    Nota(Numero, Tipo, Qtd, Custo, Custo, 0);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = %1 where NUMERO_NOTA_FISCAL = %2")
                .arg(SqlDia(Dia))
                .arg(Numero));
  }
  // A month of the part under the ICMS moving average (state SP keeps it): no invoices, openings
  // or averages but the stock row's Qtd at Valor and the own-ICMS average Media of the day before
  // Inicio.
  void MesComMedia(TDateTime Inicio, double Qtd, double Valor, double Media) {
    apl.SetUFRevenda(QStringLiteral("SP"));
    Executa(QStringLiteral("update or insert into GER_ESTADO (UF, USA_MEDIA_MOVEL_PONDERADA) values ('SP', 'S') "
                           "matching (UF)"));
    for (const char *t : {"FAT_MOVIMENTO_ITEM", "FAT_MOVIMENTO_CAPA", "PEC_ESTOQUEINICIAL", "EFD_MEDIA_MOVEL_PONDERADA"})
      Executa(QStringLiteral("delete from ") + QString::fromLatin1(t));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = %1, VAL_ESTOQUE = %2, VAL_ESTOQUE_SEM_ICMSRET = "
                           "%2, BASE_ICMS_RETIDO = 0, VAL_ICMS_RETIDO = 0, QTD_CONFERENCIA = 0, QTD_COMPROMETIDA = 0 "
                           "where ITEM_ESTOQUE = 10")
                .arg(Qtd)
                .arg(Valor));
    Executa(QStringLiteral("insert into EFD_MEDIA_MOVEL_PONDERADA (EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_OPERACAO, "
                           "VL_UNIT_ICMS_OP_ESTOQUE) values (1, 2, 10, %1, %2)")
                .arg(SqlDia(Inicio - 1))
                .arg(Media));
  }
  // A column of the part's opening of Dia's month (0 without one).
  double Abertura(const char *Coluna, TDateTime Dia) {
    return Le(QStringLiteral("select %1 from PEC_ESTOQUEINICIAL where ITEM_ESTOQUE = 10 and ANO = %2 and MES = %3")
                  .arg(QString::fromLatin1(Coluna))
                  .arg(runtime::YearOf(Dia))
                  .arg(runtime::MonthOf(Dia)))
        .toDouble();
  }
  // The part's own-ICMS average stored for Dia (0 without a row).
  double MediaDoDia(TDateTime Dia) {
    return Le(QStringLiteral("select VL_UNIT_ICMS_OP_ESTOQUE from EFD_MEDIA_MOVEL_PONDERADA where DTA_OPERACAO = %1")
                  .arg(SqlDia(Dia)))
        .toDouble();
  }
  // Makes the line of invoice Numero serve a Renault warranty order: the request of contact 70
  // (request 1, line 1, work order 900) for TipoRenault, with or without stock.
  void Garantia(int Numero, int TipoRenault, const char *SemEstoque) {
    apl.SetMarca(QStringLiteral("RENA"));
    Executa(QStringLiteral("insert into REN_PARAMETRO (EMPRESA, REVENDA, NOVA_GARANTIA) values (1, 2, 'S')"));
    Executa(QStringLiteral("insert into PEC_PEDIDO (EMPRESA, REVENDA, PEDIDO, TIPO) values (1, 2, 'G1', 'G')"));
    Executa(QStringLiteral("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, CONTATO, NRO_OS) "
                           "values (1, 2, 'G1', 10, 70, 900)"));
    Executa(QStringLiteral("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM, "
                           "NRO_LANCAMENTO, ITEM_ESTOQUE, QUANTIDADE, VAL_UNITARIO, VAL_DESCONTO, PER_DESCONTO, "
                           "TIPO_DESCONTO, TIPO_PEDIDO_RENAULT, SEM_ESTOQUE, SITUACAO, QTD_ALOCADA) values (1, 2, 70, "
                           "1, 1, 1, 10, 5, 12.5, 1, 2, 'V', %1, '%2', 4, 0)")
                .arg(TipoRenault)
                .arg(QString::fromLatin1(SemEstoque)));
    Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR) values (1, 2, 70, 33)"));
    Executa(QStringLiteral("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO) "
                           "values (1, 2, 70, 1, 'GR')"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'G1', REVENDA_PEDIDO = 2 where NUMERO_NOTA_FISCAL = %1")
                .arg(Numero));
  }
  // Under the commit-pending setting, contact 40 waits for 5 units of order 77 of this dealership,
  // the order of invoice 100's line.
  void PendentesDoPedido77() {
    Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, COMPROMETE_ITEM_PENDENTE) values (1, 2, 'S')"));
    Executa(QStringLiteral("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE) values (1, 2, '77', 10)"));
    Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, PEDIDO, "
                           "STATUS_PROVIDENCIA, QUANTIDADE) values (1, 2, 10, 40, 1, '77', '2', 5)"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = '77' where NUMERO_NOTA_FISCAL = 100"));
  }
  QString Estoque() {
    auto outra = db.OpenAnother();
    auto st = outra->Prepare(QStringLiteral(
        "select QTD_CONTABIL, VAL_ESTOQUE, VAL_ESTOQUE_SEM_ICMSRET, BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, "
        "QTD_CONFERENCIA, QTD_COMPROMETIDA, ORDEM_TRANSACAO from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 10"));
    st->Execute();
    QStringList r;
    if (st->Fetch())
      for (int i = 0; i < 8; ++i) r << QString::number(st->GetValue(i).toDouble());
    return r.join(QLatin1Char(' '));
  }
};

TEST_F(Lancamento, EntradaMoveEColunasVoltamNoCancelamento) {
  const QString antes = Estoque();
  EXPECT_EQ(antes, "4 400 380 20 3 0 1 7");
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Estoque(), "9 550 520 70 9 5 1 8");
  // 9 less 5 in conference and 1 committed leaves 3 free; the line's own 5 count as free too.
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Estoque(), "4 400 380 20 3 0 1 9");
  EXPECT_TRUE(peca().MsgErroTransacao.isEmpty());
  // A second cancellation of the cancelled invoice moves nothing again (it took the 5 units, their
  // value and conference out once more) and keeps the first one's date and user.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_CANCELAMENTO_NOTA = '2026-12-01', USUARIO_CANCELAMENTO = "
                         "77 where NUMERO_NOTA_FISCAL = 100"));
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Estoque(), "4 400 380 20 3 0 1 9");
  EXPECT_EQ(Le(QStringLiteral("select extract(day from DTA_CANCELAMENTO_NOTA) * 1000 + USUARIO_CANCELAMENTO from "
                              "FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 100"))
                .toInt(),
            1077);
}

TEST_F(Lancamento, CancelamentoSemEstoqueOuComNegativoRecusa) {
  ASSERT_EQ(Posta(100, "E01", "N"), 0);
  // 3 units less 5 in conference and 1 committed, plus the line's own 5: 2 cannot give 5 back.
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 3 where ITEM_ESTOQUE = 10"));
  EXPECT_EQ(Posta(100, "E01", "C"), 1);
  EXPECT_EQ(peca().MsgErroTransacao, QStringLiteral("Quantidade em Estoque do Item [P-10] não permite Cancelamento/Exclusão."));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20, QTD_LITIGIO = -1 where ITEM_ESTOQUE = 10"));
  EXPECT_EQ(Posta(100, "E01", "C"), 2);
  EXPECT_EQ(peca().MsgErroTransacao, QStringLiteral("Item [P-10] possui quantidade negativa. Verificar!"));
}

// The posting empties a part a sale takes beyond its stock, so its cancellation gives back what
// the sale took (the stock before it), not the whole line: sell 5 with 2 in stock and cancel, and
// the stock is 2 again, at its own cost. Where a later sale took what this one left, the stock is
// what the month's movements replay to without the cancelled one. The sale's line keeps what the
// floor put back, so stock set by hand, before the sale with no opening stored or after it, stays
// as set and gets back what the sale took. Lines posted before the floor was kept replay by the
// floor, and stock they do not explain gets the whole line back, as before.
TEST_F(Lancamento, CancelamentoDeVendaAlemDoEstoqueDevolveSoOQueHavia) {
  struct Caso {
    const char *nome;
    double estoque;                  // the month's opening and the stock before the sales, at 10 a unit
    std::vector<double> vendas;      // posted in this order, each at 10 a unit
    int cancelada;                   // which of them is cancelled
    double aMao;                     // the stock set by hand after the sales; -1: none
    double quantidade, valor;        // expected stock row after the cancellation
    bool semAbertura = false;        // no opening stored for the month
    bool antigas = false;            // the sales' lines posted before the floor was kept
  } casos[] = {
      {"vendida além do estoque", 2, {5}, 0, -1, 2, 20},
      {"vendida dentro do estoque", 8, {5}, 0, -1, 8, 80},
      {"duas vendas, cancelada a segunda que levou o resto", 2, {1, 3}, 1, -1, 1, 10},
      {"duas vendas, cancelada a primeira: a segunda leva o que ela devolve", 2, {3, 1}, 0, -1, 1, 10},
      {"duas vendas dentro do estoque, cancelada a primeira", 9, {3, 1}, 0, -1, 8, 80},
      {"fracionada que deixa um centésimo", 0.11, {0.1}, 0, -1, 0.11, 1.1},
      {"fracionada além do estoque", 0.1, {0.11}, 0, -1, 0.1, 1},
      {"estoque mexido fora dos movimentos", 2, {5}, 0, 7, 9, 90},
      {"estoque posto à mão sem abertura guardada", 3, {5}, 0, -1, 3, 30, true},
      {"duas vendas, cancelada a primeira, linhas de antes do piso", 2, {3, 1}, 0, -1, 1, 10, false, true},
      {"estoque mexido fora dos movimentos, linhas de antes do piso", 2, {5}, 0, 7, 12, 120, false, true},
  };
  const TDateTime dia = runtime::StartOfTheMonth(runtime::Date()) + 2;
  const QString sqlDia = QStringLiteral("'%1'").arg(runtime::ToQDate(dia).toString(Qt::ISODate));
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    for (const char *t : {"FAT_MOVIMENTO_ITEM", "FAT_MOVIMENTO_CAPA", "PEC_ESTOQUEINICIAL"})
      Executa(QStringLiteral("delete from ") + QString::fromLatin1(t));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = %1, VAL_ESTOQUE = %2, VAL_ESTOQUE_SEM_ICMSRET = "
                           "%2, BASE_ICMS_RETIDO = 0, VAL_ICMS_RETIDO = 0, QTD_CONFERENCIA = 0, QTD_COMPROMETIDA = 0 "
                           "where ITEM_ESTOQUE = 10")
                .arg(c.estoque)
                .arg(c.estoque * 10));
    if (!c.semAbertura)
      Executa(QStringLiteral("insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, QTD_CONTABIL, "
                             "VAL_ESTOQUE) values (1, 2, 10, %1, %2, %3, %4)")
                  .arg(runtime::YearOf(dia))
                  .arg(runtime::MonthOf(dia))
                  .arg(c.estoque)
                  .arg(c.estoque * 10));
    int numero = 300;
    for (double v : c.vendas) {
      Nota(++numero, "S01", v, v * 10, v * 10, 0);
      Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = %1 where NUMERO_NOTA_FISCAL = %2")
                  .arg(sqlDia)
                  .arg(numero));
      ASSERT_EQ(Posta(numero, "S01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    }
    if (c.antigas) Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QTD_ACERTO_PISO = null, VAL_ACERTO_PISO = null"));
    if (c.aMao >= 0)
      Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = %1, VAL_ESTOQUE = %2 where ITEM_ESTOQUE = 10")
                  .arg(c.aMao)
                  .arg(c.aMao * 10));
    ASSERT_EQ(Posta(301 + c.cancelada, "S01", "C"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, VAL_ESTOQUE")),
              QStringLiteral("%1 %2").arg(c.quantidade).arg(c.valor));
  }
}

// An exit of the whole stock takes the stock's value with it, whatever cost its line carries (none
// included): the line and the invoice's total get the 45.90 and the part is left with nothing.
TEST_F(Lancamento, SaidaDeTodoEstoqueLevaOValorDoEstoque) {
  struct Caso {
    const char *nome;
    double custo;         // the exit line's VAL_CUSTO_MEDIO
    const char *estoque;  // QTD_CONTABIL VAL_ESTOQUE after the exit
  } casos[] = {
      {"linha com o custo do estoque", 45.9, "0 0"},
      {"linha com outro custo", 30.6, "0 0"},
      {"linha sem custo", 0, "0 0"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    for (const char *t : {"FAT_MOVIMENTO_ITEM", "FAT_MOVIMENTO_CAPA"})
      Executa(QStringLiteral("delete from ") + QString::fromLatin1(t));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 3, VAL_ESTOQUE = 45.9, VAL_ESTOQUE_SEM_ICMSRET = "
                           "45.9, BASE_ICMS_RETIDO = 0, VAL_ICMS_RETIDO = 0, QTD_CONFERENCIA = 0, QTD_COMPROMETIDA = 0 "
                           "where ITEM_ESTOQUE = 10"));
    Nota(300, "S01", 3, c.custo, c.custo, 0);
    ASSERT_EQ(Posta(300, "S01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, VAL_ESTOQUE")), QString::fromLatin1(c.estoque));
    EXPECT_DOUBLE_EQ(Le(QStringLiteral("select VAL_CUSTO_MEDIO from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 300")).toDouble(), 45.9);
    EXPECT_DOUBLE_EQ(Le(QStringLiteral("select TOT_CUSTO_MEDIO from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 300")).toDouble(), 45.9);
  }
}

// A return to the supplier leaves like a sale: one beyond the stock is emptied by the floor. Its
// cancellation or deletion gives back what the month replays to without it, at the value the
// replay leaves: 3 at 45.90, 2 returned at 30.60 and 1 sold at 15.30 empty the part, and taking the
// return away leaves the 2 the sale did not take, at 30.60; a return of 5 that emptied the 3 gives
// back the 3 at 45.90, not 5 at 76.50.
TEST_F(Lancamento, DevolucaoAoFornecedorDesfeitaDevolveOQueOMesExplica) {
  Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S02', 'S', 'D')"));
  struct Caso {
    const char *nome, *operacao;
    double devolvida, devolvidaValor, vendida, vendidaValor;  // vendida 0: no sale
    const char *depois;                                       // QTD_CONTABIL VAL_ESTOQUE
  } casos[] = {
      {"devolvida 2, vendida 1, cancelada", "C", 2, 30.6, 1, 15.3, "2 30.6"},
      {"devolvida 2, vendida 1, excluída", "E", 2, 30.6, 1, 15.3, "2 30.6"},
      {"devolvida além do estoque, cancelada", "C", 5, 76.5, 0, 0, "3 45.9"},
      {"devolvida 2, cancelada", "C", 2, 30.6, 0, 0, "3 45.9"},
  };
  const TDateTime dia = runtime::StartOfTheMonth(runtime::Date()) + 2;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    for (const char *t : {"FAT_MOVIMENTO_ITEM", "FAT_MOVIMENTO_CAPA", "PEC_ESTOQUEINICIAL"})
      Executa(QStringLiteral("delete from ") + QString::fromLatin1(t));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 3, VAL_ESTOQUE = 45.9, VAL_ESTOQUE_SEM_ICMSRET = "
                           "45.9, BASE_ICMS_RETIDO = 0, VAL_ICMS_RETIDO = 0, QTD_CONFERENCIA = 0, QTD_COMPROMETIDA = 0 "
                           "where ITEM_ESTOQUE = 10"));
    Executa(QStringLiteral("insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, QTD_CONTABIL, "
                           "VAL_ESTOQUE) values (1, 2, 10, %1, %2, 3, 45.9)")
                .arg(runtime::YearOf(dia))
                .arg(runtime::MonthOf(dia)));
    NotaNoDia(400, "S02", c.devolvida, c.devolvidaValor, dia);
    ASSERT_EQ(Posta(400, "S02", "N"), 0) << peca().MsgErroTransacao.toStdString();
    if (c.vendida > 0) {
      NotaNoDia(401, "S01", c.vendida, c.vendidaValor, dia);
      ASSERT_EQ(Posta(401, "S01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    }
    ASSERT_EQ(Posta(400, "S02", c.operacao), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, VAL_ESTOQUE")), QString::fromLatin1(c.depois));
  }
}

// Stock set by hand, with no opening stored for the month, then sold beyond: the floor empties
// the part, and the sale's line keeps what it put back, so the month's closing opens with the 3
// set by hand at their 45.90, not with none, and the month's ICMS moving average starts from
// them at the average of the month before (1.84 a unit). Bought first (2 at 15.30, own ICMS 5.50):
// (3 x 1.84 + 2 x 2.75) / 5 = 2.204, 2.20; sold first: the sale empties the balance as it empties
// the part, and the 2 that come in are the whole stock, at their own 2.75.
TEST_F(Lancamento, EstoquePostoAMaoEVendidoAlemDeleAbreOMes) {
  struct Passo {
    const char *tipo;
    double quantidade;  // at 15.30 a unit
  };
  struct Caso {
    const char *nome;
    std::vector<Passo> notas;  // posted in this order, on the same day
    double quantidade, valor;  // expected stock row after them
    double media;              // expected own-ICMS average of the day
  } casos[] = {
      {"vendida além do estoque e comprada depois", {{"S01", 5}, {"E01", 2}}, 2, 30.6, 2.75},
      {"comprada e vendida além do estoque", {{"E01", 2}, {"S01", 7}}, 0, 0, 2.2},
  };
  const TDateTime inicio = runtime::StartOfTheMonth(runtime::Date()), dia = inicio + 2;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    MesComMedia(inicio, 3, 45.9, 1.84);
    int numero = 400;
    for (const Passo &n : c.notas) {
      NotaNoDia(++numero, n.tipo, n.quantidade, std::round(n.quantidade * 1530) / 100, dia);
      if (n.tipo[0] == 'E')
        Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_ICMS = 5.50 where NUMERO_NOTA_FISCAL = %1").arg(numero));
      ASSERT_EQ(Posta(numero, n.tipo, "N"), 0) << peca().MsgErroTransacao.toStdString();
    }
    EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, VAL_ESTOQUE")), QStringLiteral("%1 %2").arg(c.quantidade).arg(c.valor));
    EXPECT_DOUBLE_EQ(Abertura("QTD_CONTABIL", dia), 3);
    EXPECT_DOUBLE_EQ(Abertura("VAL_ESTOQUE", dia), 45.9);
    EXPECT_DOUBLE_EQ(MediaDoDia(dia), c.media);
  }
}

// A sale cancelled after a later sale went beyond the stock: the later sale took from stock the
// cancelled one no longer holds, so the floor put back less on its line, and the month still opens
// with its 5 at 50.00 (10 a unit). Without that, the month opened short by what the cancelled sale
// had taken, and the ICMS moving average, replayed from that opening, fell to or below 0 when the
// 2 bought the next day (own ICMS 5.50, 2.75 a unit) came in. The day before the month keeps 1.84;
// a balance below 0 weighs nothing:
//   sold 1 and 6, the 1 cancelled: 5 - 6 = -1, then 2 in: 2.75;
//   sold 3 and 4, the 3 cancelled: 5 - 4 = 1, then 2 in: (1 x 1.84 + 2 x 2.75) / 3 = 2.4467, 2.45;
//   sold 1 and 6, the 6 cancelled: 5 - 1 = 4, then 2 in: (4 x 1.84 + 2 x 2.75) / 6 = 2.1433, 2.14.
TEST_F(Lancamento, CancelamentoAntesDeVendaAlemDoEstoqueMantemAberturaEMedia) {
  struct Caso {
    const char *nome;
    double vendas[2];          // posted in this order on the 2nd, at 10 a unit
    int cancelada;             // which of them is cancelled before the purchase
    double quantidade, valor;  // expected stock row after the purchase
    double media;              // expected own-ICMS average of the purchase's day
  } casos[] = {
      {"cancelada a primeira, que a segunda levou além do estoque", {1, 6}, 0, 2, 30.6, 2.75},
      {"cancelada a primeira, maior que o que a segunda levou além", {3, 4}, 0, 3, 40.6, 2.45},
      {"cancelada a segunda, a que foi além do estoque", {1, 6}, 1, 6, 70.6, 2.14},
  };
  const TDateTime inicio = runtime::StartOfTheMonth(runtime::Date()), dia = inicio + 1;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    MesComMedia(inicio, 5, 50, 1.84);
    Executa(QStringLiteral("insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, QTD_CONTABIL, "
                           "VAL_ESTOQUE) values (1, 2, 10, %1, %2, 5, 50)")
                .arg(runtime::YearOf(dia))
                .arg(runtime::MonthOf(dia)));
    for (int i = 0; i < 2; ++i) {
      NotaNoDia(501 + i, "S01", c.vendas[i], c.vendas[i] * 10, dia);
      ASSERT_EQ(Posta(501 + i, "S01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    }
    ASSERT_EQ(Posta(501 + c.cancelada, "S01", "C"), 0) << peca().MsgErroTransacao.toStdString();
    NotaNoDia(510, "E01", 2, 30.6, dia + 1);
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_ICMS = 5.50 where NUMERO_NOTA_FISCAL = 510"));
    ASSERT_EQ(Posta(510, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, VAL_ESTOQUE")), QStringLiteral("%1 %2").arg(c.quantidade).arg(c.valor));
    EXPECT_DOUBLE_EQ(Abertura("QTD_CONTABIL", dia), 5);
    EXPECT_DOUBLE_EQ(Abertura("VAL_ESTOQUE", dia), 50);
    EXPECT_DOUBLE_EQ(MediaDoDia(dia + 1), c.media);
  }
}

// Taking a finished invoice away, by its cancellation or its deletion, moves the part by what the
// month's lines replay to without it, and a later line the floor emptied keeps the floor it has
// without it, so the month opens as it did and the readjustment after the closing leaves the stock
// as the removal left it. The month opens with Abertura (stored); the invoices are posted in order
// on the 3rd, and one of them is taken away:
// - 20 at 10 a unit, sold 2, 3 and 18: the 18 emptied 3 (30.00). Without the 2 it empties 1 (10.00)
//   and the part stays empty; giving the whole 2 back left 2 in stock that no line explains.
// - 3 at 45.90 (15.30 a unit), bought 2 at 30.60, sold 6 at 91.80: the sale emptied 1 (15.30). The
//   2 bought were sold: the stock (0) cannot give them back, so taking the purchase away is refused
//   and nothing moves; the month opens with 3 at 45.90, not 5 at 76.50.
// - none, bought 5 at 50.00, sold 3 at 30.00, bought 10 at 100.00: without the first purchase the
//   sale went beyond the stock and the floor wrote off its 3, as it would have when posted, so the
//   10 bought after stay.
// - 3 at 45.90, sold 2 at 30.60 and 2 at 31.00, the second emptying 1 (15.70): without the first the
//   second leaves 1 at 45.90 - 31.00 = 14.90, the value the month's lines give, where the first
//   sale's share of its cost (15.30) opened the month with 46.30.
TEST_F(Lancamento, NotaTiradaDoMesRefazOPisoDasLinhasSeguintes) {
  struct Linha {
    const char *tipo;
    double quantidade, custo;
  };
  struct Caso {
    const char *nome;
    double abertura[2];            // quantity and value the month opens with, the stock before the invoices
    std::vector<Linha> notas;      // posted in this order
    int tirada;                    // which of them is taken away
    double quantidade, valor;      // expected stock row after it
    int seguinte;                  // a later invoice and what the floor did after its line
    double piso[2];
    bool recusada = false;         // the stock cannot give the invoice's lines back
  } casos[] = {
      {"venda antes de uma venda além do estoque", {20, 200}, {{"S01", 2, 20}, {"S01", 3, 30}, {"S01", 18, 180}}, 0,
       0, 0, 2, {1, 10}},
      {"compra antes de uma venda além do estoque", {3, 45.9}, {{"E01", 2, 30.6}, {"S01", 6, 91.8}}, 0, 0, 0, 1,
       {1, 15.3}, true},
      {"compra antes de uma venda que sem ela vai além do estoque", {0, 0},
       {{"E01", 5, 50}, {"S01", 3, 30}, {"E01", 10, 100}}, 0, 10, 100, 1, {3, 30}},
      {"venda antes de uma venda de outro custo além do estoque", {3, 45.9}, {{"S01", 2, 30.6}, {"S01", 2, 31}}, 0, 1,
       14.9, 1, {0, 0}},
  };
  const TDateTime dia = runtime::StartOfTheMonth(runtime::Date()) + 2;
  for (const Caso &c : casos)
    for (const char *como : {"C", "E"}) {
      SCOPED_TRACE(std::string(c.nome) + (*como == 'C' ? ", cancelada" : ", excluída"));
      for (const char *t : {"FAT_MOVIMENTO_ITEM", "FAT_MOVIMENTO_CAPA", "PEC_ESTOQUEINICIAL"})
        Executa(QStringLiteral("delete from ") + QString::fromLatin1(t));
      Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = %1, VAL_ESTOQUE = %2, VAL_ESTOQUE_SEM_ICMSRET "
                             "= %2, BASE_ICMS_RETIDO = 0, VAL_ICMS_RETIDO = 0, QTD_CONFERENCIA = 0, QTD_COMPROMETIDA "
                             "= 0 where ITEM_ESTOQUE = 10")
                  .arg(c.abertura[0])
                  .arg(c.abertura[1]));
      Executa(QStringLiteral("insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, QTD_CONTABIL, "
                             "VAL_ESTOQUE) values (1, 2, 10, %1, %2, %3, %4)")
                  .arg(runtime::YearOf(dia))
                  .arg(runtime::MonthOf(dia))
                  .arg(c.abertura[0])
                  .arg(c.abertura[1]));
      for (std::size_t i = 0; i < c.notas.size(); ++i) {
        NotaNoDia(601 + int(i), c.notas[i].tipo, c.notas[i].quantidade, c.notas[i].custo, dia);
        ASSERT_EQ(Posta(601 + int(i), c.notas[i].tipo, "N"), 0) << peca().MsgErroTransacao.toStdString();
      }
      const int resposta = Posta(601 + c.tirada, c.notas[std::size_t(c.tirada)].tipo, como);
      if (c.recusada) {
        EXPECT_NE(resposta, 0);
        EXPECT_TRUE(peca().MsgErroTransacao.contains(QStringLiteral("não permite Cancelamento/Exclusão")))
            << peca().MsgErroTransacao.toStdString();
      } else {
        ASSERT_EQ(resposta, 0) << peca().MsgErroTransacao.toStdString();
      }
      // The lines carry no retained ICMS: the value without it goes along.
      EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, VAL_ESTOQUE, VAL_ESTOQUE_SEM_ICMSRET")),
                QStringLiteral("%1 %2 %2").arg(c.quantidade).arg(c.valor));
      EXPECT_EQ(Le(QStringLiteral("select QTD_ACERTO_PISO || ' ' || VAL_ACERTO_PISO from FAT_MOVIMENTO_ITEM where "
                                  "NUMERO_NOTA_FISCAL = %1")
                       .arg(601 + c.seguinte))
                    .toString(),
                QStringLiteral("%1 %2")
                    .arg(QString::number(c.piso[0], 'f', 3), QString::number(c.piso[1], 'f', 2)));
      EXPECT_DOUBLE_EQ(Abertura("QTD_CONTABIL", dia), c.abertura[0]);
      EXPECT_DOUBLE_EQ(Abertura("VAL_ESTOQUE", dia), c.abertura[1]);
    }
}

TEST_F(Lancamento, FalhaResponde3ComAsTresInstrucoesNoLog) {
  QTemporaryDir pasta;
  Configuracao::DefineDiretorioExecutavel(pasta.path());
  Executa(QStringLiteral("alter table PEC_ITEM_REVENDA drop ORDEM_TRANSACAO"));
  EXPECT_EQ(Posta(100, "E01", "N"), 3);
  EXPECT_FALSE(peca().MsgErroTransacao.isEmpty());
  QFile f(pasta.filePath(QStringLiteral("integrapecas.txt")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList linhas = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
  ASSERT_GE(linhas.size(), 3);
  EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("cdsTrNF01: select FMC.USUARIO")));
  EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("sdsTrNF02: select FMI.ORDEM")));
  EXPECT_TRUE(linhas[2].startsWith(QStringLiteral("sdsTrNF03: UPDATE PEC_ITEM_REVENDA SET QTD_CONTABIL")));
  Configuracao::DefineDiretorioExecutavel({});
}

// A line of a part that has no stock row at the dealership is not posted as done: the entry and
// the sale of an invoice whose second line is such a part answer 3 naming the part, and the log
// keeps the statement that found no row.
TEST_F(Lancamento, PecaSemEstoqueNaRevendaNaoPassaPorPostada) {
  QTemporaryDir pasta;
  Configuracao::DefineDiretorioExecutavel(pasta.path());
  const auto volta = qScopeGuard([] { Configuracao::DefineDiretorioExecutavel({}); });
  Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 11, 'P-11')"));
  Nota(101, "S01", 2, 90, 90, 0);
  for (int nota : {100, 101})
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, "
                           "VAL_CUSTO_MEDIO_SEM_ICMSRET, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, CONFERENCIA) select "
                           "EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, 2, 11, "
                           "3, 45.9, 45.9, 0, 0, 'N' from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = %1")
                .arg(nota));
  for (const auto &[nota, tipo] : {std::pair{100, "E01"}, std::pair{101, "S01"}}) {
    SCOPED_TRACE(tipo);
    EXPECT_EQ(Posta(nota, tipo, "N"), 3);
    EXPECT_EQ(peca().MsgErroTransacao, QStringLiteral("Item [P-11] não possui estoque cadastrado na revenda [2]."));
    QFile f(pasta.filePath(QStringLiteral("integrapecas.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GE(linhas.size(), 3);
    EXPECT_TRUE(linhas[2].startsWith(QStringLiteral("sdsTrNF03: UPDATE PEC_ITEM_REVENDA SET QTD_CONTABIL")));
  }
  // With its row the same invoice posts.
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
                         "ORDEM_TRANSACAO) values (1, 2, 11, 0, 0, 0)"));
  EXPECT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, VAL_ESTOQUE"), 11), "3 45.9");
}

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
  ASSERT_EQ(Posta(200, "S02", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(QStringLiteral("select QTD_TRANSITO from PEC_ITEM_REVENDA where REVENDA = 3 and ITEM_ESTOQUE = 11")).toDouble(), 0);
}

// An entry for a workshop contact releases the part's allocation by its quantity (the recount
// after the items then sets it from the work orders) and closes the contact's open budgets.
TEST_F(Lancamento, EntradaDoContatoDaOficinaFechaOrcamentos) {
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 5 where NUMERO_NOTA_FISCAL = 100"));
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 5, 'O')"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ALOCADA = 8"));
  for (const char *o : {"1, 1", "2, 8"})
    Executa(QStringLiteral("insert into OFI_ORCAMENTO (EMPRESA, REVENDA, CONTATO, NRO_ORCAMENTO, SITUACAO) values "
                           "(1, 2, 5, %1)")
                .arg(QString::fromLatin1(o)));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select SITUACAO from OFI_ORCAMENTO order by NRO_ORCAMENTO")),
            QStringList({"9", "8"}));
  EXPECT_EQ(Colunas(QStringLiteral("QTD_ALOCADA")), "0");
}

TEST_F(Lancamento, CancelamentoLiberaALinhaDoPedidoCummins) {
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 5 where NUMERO_NOTA_FISCAL = 100"));
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 5, 'S')"));
  Nota(300, "S01", 2.6, 100, 100, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 5 where NUMERO_NOTA_FISCAL = 300"));
  Executa(QStringLiteral("insert into CUM_PARTNET (EMPRESA, REVENDA, PEDIDO, ITEM, ITEM_ESTOQUE_CUMMINS, QUANTIDADE_BO, "
                         "QTD_ATENDIDA, QTD_SELECAO, SITUACAO_ITEM, NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, "
                         "TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA) values (1, 2, 9, 10, 10, 1, 5, 1, 'A', 300, 'U', 'S01', 1)"));
  ASSERT_EQ(Posta(300, "S01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  // 5 attended less 2.6 rounded to 3; back-ordered, so the old 5 return to the selection.
  EXPECT_EQ(Le(QStringLiteral("select QTD_ATENDIDA from CUM_PARTNET where PEDIDO = 9")).toDouble(), 2);
  EXPECT_EQ(Le(QStringLiteral("select QTD_SELECAO from CUM_PARTNET where PEDIDO = 9")).toDouble(), 6);
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO_ITEM from CUM_PARTNET where PEDIDO = 9")).toString(), "B");
  EXPECT_TRUE(Le(QStringLiteral("select NUMERO_NOTA_SAIDA from CUM_PARTNET where PEDIDO = 9")).isNull());
}

// Another invoice of the same number in a Cummins process (a supplier's entry, another series)
// says nothing of this one: its PartNet order line is still found and released.
TEST_F(Lancamento, CancelamentoCumminsPeloProcessoDaPropriaNota) {
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 5, 'S')"));
  Nota(300, "S01", 2.6, 100, 100, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 5 where NUMERO_NOTA_FISCAL = 300"));
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, PROCESSO_CUMMINS) values (1, 2, 300, 'X', 'E01', 1, 'C')"));
  Executa(QStringLiteral("insert into CUM_PARTNET (EMPRESA, REVENDA, PEDIDO, ITEM, ITEM_ESTOQUE_CUMMINS, QUANTIDADE_BO, "
                         "QTD_ATENDIDA, QTD_SELECAO, SITUACAO_ITEM, NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, "
                         "TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA) values (1, 2, 9, 10, 10, 1, 5, 1, 'A', 300, 'U', 'S01', 1)"));
  ASSERT_EQ(Posta(300, "S01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(QStringLiteral("select QTD_ATENDIDA from CUM_PARTNET where PEDIDO = 9")).toDouble(), 2);
  EXPECT_EQ(Le(QStringLiteral("select QTD_SELECAO from CUM_PARTNET where PEDIDO = 9")).toDouble(), 6);
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO_ITEM from CUM_PARTNET where PEDIDO = 9")).toString(), "B");
  EXPECT_TRUE(Le(QStringLiteral("select NUMERO_NOTA_SAIDA from CUM_PARTNET where PEDIDO = 9")).isNull());
}

// The order line's attended quantity, a whole number, gives back the cancelled exit's units
// rounded to whole ones and never goes below none: the line may record fewer units than the exit
// took (an exit of 2.6 against 2 attended), or a fraction read as none (0.5 of 0.5).
TEST_F(Lancamento, CancelamentoCumminsNaoDeixaAtendidaNegativa) {
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 5, 'S')"));
  struct Caso {
    double atendida, quantidade, depois;
  } casos[] = {{5, 2.6, 2}, {3, 2.6, 0}, {2, 2.6, 0}, {0.5, 0.5, 0}, {1.5, 0.4, 1}};
  int nota = 300;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.atendida);
    ++nota;
    Nota(nota, "S01", c.quantidade, 100, 100, 0);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 5 where NUMERO_NOTA_FISCAL = %1").arg(nota));
    Executa(QStringLiteral("insert into CUM_PARTNET (EMPRESA, REVENDA, PEDIDO, ITEM, ITEM_ESTOQUE_CUMMINS, QUANTIDADE_BO, "
                           "QTD_ATENDIDA, QTD_SELECAO, SITUACAO_ITEM, NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, "
                           "TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA) values (1, 2, %1, 10, 10, 0, %2, 0, 'A', %1, 'U', "
                           "'S01', 1)")
                .arg(nota)
                .arg(c.atendida));
    ASSERT_EQ(Posta(nota, "S01", "C"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Le(QStringLiteral("select QTD_ATENDIDA from CUM_PARTNET where PEDIDO = %1").arg(nota)).toDouble(), c.depois);
  }
}

// An exit may carry the item on two lines, or one line served by two order lines. Cancelled, each
// order line comes back with its own attended quantity and selection: the one that records the
// invoice line it served, else as many of the item's order lines, in order, as the invoice line's
// quantity covers. Every order line is back-ordered (1) and held 0 or 1 in selection before.
TEST_F(Lancamento, CancelamentoCumminsDevolveCadaLinhaDoPedido) {
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 5, 'S')"));
  struct Linha {
    int pedido, ordemNota;  // ordemNota 0: the order line records no invoice line
    double atendida, selecao;
  };
  struct Caso {
    const char *nome;
    std::vector<double> linhasNota;  // quantity of invoice lines 1, 2, ...
    std::vector<Linha> pedido;
    const char *depois;              // PEDIDO ATENDIDA SELECAO SITUACAO of each order line
  } casos[] = {
      {"each order line records its invoice line", {2, 3}, {{9, 2, 3, 0}, {12, 1, 2, 1}}, "9 0 3 B|12 0 3 B"},
      {"one invoice line from two order lines", {5}, {{9, 0, 2, 0}, {12, 0, 3, 1}}, "9 0 2 B|12 0 4 B"},
      {"two invoice lines, order lines unrecorded", {2, 3}, {{9, 0, 2, 0}, {12, 0, 3, 1}}, "9 0 2 B|12 0 4 B"},
  };
  int nota = 400;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    ++nota;
    Executa(QStringLiteral("delete from CUM_PARTNET"));
    Nota(nota, "S01", c.linhasNota[0], 100, 100, 0);
    for (size_t i = 1; i < c.linhasNota.size(); ++i)
      Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                             "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, "
                             "VAL_CUSTO_MEDIO_SEM_ICMSRET, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, CONFERENCIA) values "
                             "(1, 2, %1, 'U', 'S01', 1, %2, 10, %3, 100, 100, 50, 6, 'N')")
                  .arg(nota)
                  .arg(i + 1)
                  .arg(c.linhasNota[i]));
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 5 where NUMERO_NOTA_FISCAL = %1").arg(nota));
    for (const Linha &l : c.pedido)
      Executa(QStringLiteral("insert into CUM_PARTNET (EMPRESA, REVENDA, PEDIDO, ITEM, ITEM_ESTOQUE_CUMMINS, "
                             "QUANTIDADE_BO, QTD_ATENDIDA, QTD_SELECAO, SITUACAO_ITEM, NUMERO_NOTA_SAIDA, "
                             "SERIE_NOTA_SAIDA, TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA, ORDEM_NOTA_SAIDA) values (1, 2, "
                             "%1, 1, 10, 1, %2, %3, 'A', %4, 'U', 'S01', 1, %5)")
                  .arg(l.pedido)
                  .arg(l.atendida)
                  .arg(l.selecao)
                  .arg(nota)
                  .arg(l.ordemNota ? QString::number(l.ordemNota) : QStringLiteral("null")));
    ASSERT_EQ(Posta(nota, "S01", "C"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select PEDIDO || ' ' || cast(QTD_ATENDIDA as integer) || ' ' || "
                                            "cast(QTD_SELECAO as integer) || ' ' || SITUACAO_ITEM from CUM_PARTNET "
                                            "order by PEDIDO"))
                  .join(u'|'),
              QString::fromLatin1(c.depois));
    EXPECT_EQ(Le(QStringLiteral("select count(*) from CUM_PARTNET where NUMERO_NOTA_SAIDA is not null")).toInt(), 0);
  }
}

// A cancelled return of buy-back goods gives its buy-back line back and moves the conference
// column by its quantity: the GM line keeps 0 in its exit counter and order, the MBB line clears
// them. A return whose contact is not of origin "S" releases nothing. A deleted return, whose
// conference quantity comes back the same way, gives its line back too: the line named an invoice
// that no longer exists.
TEST_F(Lancamento, CancelamentoDaDevolucaoLiberaARecompra) {
  Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S03', 'S', 'D')"));
  for (const char *c : {"(1, 2, 5, 'S')", "(1, 2, 6, 'O')"})
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values ") + QString::fromLatin1(c));
  struct Caso {
    int numero;
    const char *tabela;
    int contato;
    const char *linha;  // exit invoice, series, type, counter, order and situation of the line
    int conferencia;
    const char *operacao = "C";
  } casos[] = {
      {400, "GMC_RECOMPRA", 5, "-|||0|0|C", 2},
      {401, "MBB_RECOMPRA", 5, "-|||-|-|C", 2},
      {402, "GMC_RECOMPRA", 6, "402|U|S03|1|1|A", 0},
      {403, "GMC_RECOMPRA", 5, "-|||0|0|C", 2, "E"},
      {404, "MBB_RECOMPRA", 5, "-|||-|-|C", 2, "E"},
  };
  for (const Caso &c : casos) {
    const QString tabela = QString::fromLatin1(c.tabela);
    Nota(c.numero, "S03", 2, 100, 100, 0);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = %1 where NUMERO_NOTA_FISCAL = %2")
                .arg(c.contato)
                .arg(c.numero));
    Executa(QStringLiteral("insert into %1 (EMPRESA, REVENDA, PEDIDO, ITEM, NUMERO_ORDEM_RETORNO, NUMERO_NOTA_SAIDA, "
                           "SERIE_NOTA_SAIDA, TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA, ORDEM_NOTA_SAIDA, SITUACAO_ITEM) "
                           "values (1, 2, 1, 1, 7, %2, 'U', 'S03', 1, 1, 'A')")
                .arg(tabela)
                .arg(c.numero));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONFERENCIA = 0, QTD_CONTABIL = 20"));
    ASSERT_EQ(Posta(c.numero, "S03", c.operacao), 0) << c.tabela << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Le(QStringLiteral("select coalesce(cast(NUMERO_NOTA_SAIDA as varchar(10)), '-') || '|' || "
                                "SERIE_NOTA_SAIDA || '|' || TIPO_TRANSACAO_SAIDA || '|' || "
                                "coalesce(cast(CONTADOR_SAIDA as varchar(10)), '-') || '|' || "
                                "coalesce(cast(ORDEM_NOTA_SAIDA as varchar(10)), '-') || '|' || SITUACAO_ITEM from %1")
                     .arg(tabela))
                  .toString(),
              QString::fromLatin1(c.linha))
        << c.numero;
    EXPECT_EQ(Colunas(QStringLiteral("QTD_CONFERENCIA")), QString::number(c.conferencia)) << c.numero;
    Executa(QStringLiteral("delete from %1").arg(tabela));
  }
}

TEST_F(Lancamento, CompromissoDosPendentesNuncaPassaDoPendente) {
  // Contact 40 waits for 5 units of order 77; contact 41 for units of order 78 that may already
  // be committed from stock.
  PendentesDoPedido77();
  Executa(QStringLiteral("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE) values (1, 2, '78', 10)"));
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, PEDIDO, "
                         "STATUS_PROVIDENCIA, QUANTIDADE) values (1, 2, 10, 41, 1, '78', '5', 0)"));
  struct Caso {
    double comprometida, pedido77, pedido78;
    const char *conferencia, *status;
    double depois;
  } casos[] = {
      {2, 5, 2, "N", "2", 7},  // 2 committed to order 78 stay beside the 5 that came for order 77
      {2, 5, 0, "N", "2", 5},  // nothing else waits: what the part's pending parts wait for
      {0, 5, 2, "N", "2", 5},  // nothing committed yet: 0 + 5
      {3, 5, 0, "N", "2", 5},  // 3 of order 77 came earlier: only the 2 it still waits for
      {2, 3, 2, "N", "2", 5},  // 5 came for 3: the rest is free stock
      {4, 3, 2, "N", "2", 5},  // 4 committed to what waits for 5 in all: never beyond it
      {2.5, 5, 2.5, "N", "0", 7.5},
      {2, 5, 2, "S", "2", 2},  // a conference entry commits nothing
      {2, 5, 2, "N", "7", 2},  // a part already delivered waits for nothing
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = %1, QTD_CONFERENCIA = 0").arg(c.comprometida));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CONFERENCIA = '%1'").arg(QString::fromLatin1(c.conferencia)));
    Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '%1', QUANTIDADE = %2 where PEDIDO = '77'")
                .arg(QString::fromLatin1(c.status))
                .arg(c.pedido77));
    Executa(QStringLiteral("update OFI_PECA_PENDENTE set QUANTIDADE = %1 where PEDIDO = '78'").arg(c.pedido78));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(QStringLiteral("QTD_COMPROMETIDA")), QString::number(c.depois))
        << c.comprometida << ' ' << c.pedido77 << ' ' << c.pedido78 << c.conferencia << c.status;
  }
}

TEST_F(Lancamento, EntradaDesfeitaDevolveOCompromissoDosPendentes) {
  // The entry of 5 units brought in what contact 40 waits for and committed it.
  PendentesDoPedido77();
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CONFERENCIA = 'N' where NUMERO_NOTA_FISCAL = 100"));
  struct Caso {
    const char *operacao;
    double comprometida, depois;
  } casos[] = {
      {"C", 5, 0},  // what the entry committed goes with its units
      {"C", 7, 2},  // another 2 committed before the entry stay
      {"C", 3, 0},  // 2 of the 5 already released: never below nothing
      {"C", 0, 0},  // all released meanwhile
      {"E", 7, 2},  // a deletion as a cancellation
  };
  for (const Caso &c : casos) {
    // Each case undoes the posted entry (a deletion after a cancellation moves nothing).
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'F'"));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20, QTD_CONFERENCIA = 0, QTD_COMPROMETIDA = %1")
                .arg(c.comprometida));
    ASSERT_EQ(Posta(100, "E01", c.operacao), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, QTD_COMPROMETIDA")), QStringLiteral("15 %1").arg(c.depois))
        << c.operacao << ' ' << c.comprometida;
  }
}

TEST_F(Lancamento, TesteDeEstoqueComToleranciaEPedidosRenault) {
  ASSERT_EQ(Posta(100, "E01", "N"), 0);
  // Taking back 8.001 units without conference, 1 committed: within 0.001 of what is free it
  // goes on.
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 8.001, CONFERENCIA = 'N' where NUMERO_NOTA_FISCAL = 100"));
  for (const auto &[contabil, codigo] : {std::pair{9.01, 0}, {9.0, 0}, {8.99, 1}}) {
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONFERENCIA = 0, QTD_CONTABIL = %1").arg(contabil));
    EXPECT_EQ(CancelaPostada(100, "E01"), codigo) << contabil << ' ' << peca().MsgErroTransacao.toStdString();
  }

  // A line serving a workshop request counts its own quantity as free only when the invoice's
  // contact has counter-sale lines.
  Garantia(100, 0, "N");
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 4"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 5"));
  EXPECT_EQ(CancelaPostada(100, "E01"), 1);
  EXPECT_EQ(peca().MsgErroTransacao, QStringLiteral("Quantidade em Estoque do Item [P-10] não permite Cancelamento/Exclusão."));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 55 where NUMERO_NOTA_FISCAL = 100"));
  Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE) values (1, 2, 55, 99)"));
  EXPECT_EQ(CancelaPostada(100, "E01"), 0) << peca().MsgErroTransacao.toStdString();
  Executa(QStringLiteral("delete from PEC_PECA_BALCAO"));

  // Renault orders 450, 480 and 490 skip the free-stock test, never the negative one.
  for (int tipo : {450, 480, 490, 451}) {
    Executa(QStringLiteral("update OFI_PECA_SOLICITADA set TIPO_PEDIDO_RENAULT = %1").arg(tipo));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 1, QTD_LITIGIO = 0, QTD_FABRICACAO = 0"));
    EXPECT_EQ(CancelaPostada(100, "E01"), tipo == 451 ? 1 : 0) << tipo;
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 1, QTD_LITIGIO = -1"));
    EXPECT_EQ(CancelaPostada(100, "E01"), tipo == 451 ? 1 : 2) << tipo;
  }
}

// The units of a cancelled entry are in the stock its free quantity is read from: the line
// counts as free only for what its own reduction releases (the negotiation of the invoice's
// counter attendance, its conference quantity). An entry of 5 whose units were sold since down to
// 3 cannot be taken back whole.
TEST_F(Lancamento, CancelamentoDeEntradaNaoContaALinhaDuasVezes) {
  struct Caso {
    const char *nome;
    double contabil;    // QTD_CONTABIL after the entry of 5
    double negociacao;  // QTD_NEGOCIACAO of the part
    bool conferencia;   // the line came in under conference (QTD_CONFERENCIA holds its 5)
    bool balcao;        // the invoice's contact has counter-sale lines
    int codigo;
    const char *depois;  // QTD_CONTABIL QTD_CONFERENCIA after the cancellation
  } casos[] = {
      // 3 less 1 committed: 2 free against 5.
      {"sold down to 3", 3, 0, false, false, 1, "3 0"},
      // 6 less 1 committed: exactly 5 free.
      {"all 5 still free", 6, 0, false, false, 0, "1 0"},
      // 8 less 1 committed less 3 negotiated: 4 free against 5.
      {"negotiated elsewhere", 8, 3, false, false, 1, "8 0"},
      // The invoice's counter attendance holds them: 4 free plus the line's 5.
      {"negotiated for the attendance", 8, 3, false, true, 0, "3 0"},
      // 9 less 1 committed less 5 in conference: 3 free, plus the 5 the conference releases.
      {"under conference", 9, 0, true, false, 0, "4 0"},
      // 5 less 1 committed less 5 in conference: -1 free, plus 5: 4 against 5.
      {"under conference, sold since", 5, 0, true, false, 1, "5 5"},
  };
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 55 where NUMERO_NOTA_FISCAL = 100"));
  for (const Caso &c : casos) {
    Executa(QStringLiteral("delete from PEC_PECA_BALCAO"));
    if (c.balcao)
      Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE) values (1, 2, "
                             "55, 99)"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CONFERENCIA = '%1' where NUMERO_NOTA_FISCAL = 100")
                .arg(QLatin1Char(c.conferencia ? 'S' : 'N')));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = %1, QTD_NEGOCIACAO = %2, QTD_CONFERENCIA = %3, "
                           "QTD_COMPROMETIDA = 1 where ITEM_ESTOQUE = 10")
                .arg(c.contabil)
                .arg(c.negociacao)
                .arg(c.conferencia ? 5 : 0));
    EXPECT_EQ(CancelaPostada(100, "E01"), c.codigo) << c.nome << ' ' << peca().MsgErroTransacao.toStdString();
    if (c.codigo == 1) {
      EXPECT_EQ(peca().MsgErroTransacao,
                QStringLiteral("Quantidade em Estoque do Item [P-10] não permite Cancelamento/Exclusão."))
          << c.nome;
    }
    // A refusal leaves the rest to the caller's rollback; here nothing of the part moved before it.
    EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, QTD_CONFERENCIA")), QString::fromLatin1(c.depois)) << c.nome;
  }
  // A return to the supplier is an exit: beyond the stock it still goes and the floor empties the
  // part, as for a sale.
  Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S02', 'S', 'D')"));
  Nota(101, "S02", 5, 150, 140, 0);
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 3, QTD_NEGOCIACAO = 0, QTD_CONFERENCIA = 0 where "
                         "ITEM_ESTOQUE = 10"));
  EXPECT_EQ(Posta(101, "S02", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL")), "0");
}

TEST_F(Lancamento, GarantiaSemEstoqueAlocaARequisicaoEFabricacao480) {
  TdmGeral geral;  // numbers the work-order lines
  Garantia(100, 0, "S");
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CONFERENCIA = 'N'"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ORCADA = 1"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  // The part arrives for the request: stock and budget move together, the request is allocated
  // and its work order gets line 1.
  EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, QTD_ORCADA, QTD_COMPROMETIDA")), "9 6 1");
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO || ' ' || cast(QTD_ALOCADA as integer) from OFI_PECA_SOLICITADA")).toString(), "2 5");
  EXPECT_EQ(Le(QStringLiteral("select NRO_OS || ' ' || NRO_LANCAMENTO || ' ' || CONTATO || ' ' || NRO_SOLICITACAO || ' ' "
                              "|| NRO_LANCAMENTO_SOL || ' ' || ITEM_ESTOQUE || ' ' || VENDEDOR || ' ' || TIPO_SERVICO "
                              "|| ' ' || cast(QUANTIDADE as numeric(9,2)) || ' ' || cast(VAL_UNITARIO as numeric(9,2)) || "
                              "' ' || TIPO_LANCAMENTO || TIPO_DESCONTO || SITUACAO || INDTOT from OFI_PECA_OS"))
                .toString(),
            "900 1 70 1 1 10 33 GR 5.00 12.50 1VA1");
  // Only a typed Renault order is written back to the invoice line.
  EXPECT_TRUE(Le(QStringLiteral("select TIPO_PEDIDO_RENAULT from FAT_MOVIMENTO_ITEM")).isNull());
  // The next line of the same work order is 2.
  Executa(QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 4"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0);
  EXPECT_EQ(Le(QStringLiteral("select max(NRO_LANCAMENTO) from OFI_PECA_OS")).toInt(), 2);
  EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, QTD_ORCADA")), "14 11");
  // Cancelling gives the allocation and the work-order line back.
  Executa(QStringLiteral("update OFI_PECA_SOLICITADA set QTD_ALOCADA = 5"));
  Executa(QStringLiteral("delete from OFI_PECA_OS where NRO_LANCAMENTO = 2"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20"));
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, QTD_ORCADA")), "15 6");
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO || ' ' || cast(QTD_ALOCADA as integer) from OFI_PECA_SOLICITADA")).toString(), "4 0");
  EXPECT_EQ(Le(QStringLiteral("select count(*) from OFI_PECA_OS")).toInt(), 0);

  // A part made for a 480 order lowers what is being made, not the stock, never below nothing;
  // with nothing being made it counts as made. Undone, the line moves it back by what it moved:
  // 2 being made and an entry of 5 leave 0 and, cancelled, 2 again; one counted as made (0 to 5)
  // goes back to 0. A deletion after the cancellation moves nothing more.
  Executa(QStringLiteral("update OFI_PECA_SOLICITADA set SEM_ESTOQUE = 'N', TIPO_PEDIDO_RENAULT = 480"));
  struct Caso {
    double antes, postada, desfeita;
  } casos[] = {{2, 0, 2}, {7, 2, 7}, {5, 0, 5}, {0, 5, 0}, {-1, 4, -1}};
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 15, QTD_FABRICACAO = %1").arg(c.antes));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, QTD_FABRICACAO")), QStringLiteral("15 %1").arg(c.postada)) << c.antes;
    EXPECT_EQ(Le(QStringLiteral("select TIPO_PEDIDO_RENAULT || SEM_ESTOQUE from FAT_MOVIMENTO_ITEM")).toString(), "480N");
    ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(QStringLiteral("QTD_FABRICACAO")), QString::number(c.desfeita)) << c.antes;
  }
  ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(QStringLiteral("QTD_FABRICACAO")), "-1");
  // A line posted before the movement was kept is undone by its sign (a cancelled entry adds its
  // quantity), once.
  Nota(100, "E01", 5, 150, 140, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'G1', REVENDA_PEDIDO = 2"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 15, QTD_FABRICACAO = 3"));
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(QStringLiteral("QTD_FABRICACAO")), "8");
  ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(QStringLiteral("QTD_FABRICACAO")), "8");
}

// A warranty part without stock budgets what arrives and its cancellation takes it back, while
// the recount of the part leaves the budget of such an order as it stands: a budget lowered
// meanwhile (2 left of an entry of 5) stops at 0, as the part's other counters do. Below 0 every
// later cancellation or deletion of the part was refused for a negative quantity.
TEST_F(Lancamento, GarantiaSemEstoqueCanceladaNaoDeixaOrcadaNegativa) {
  TdmGeral geral;  // numbers the work-order lines
  Garantia(100, 0, "S");
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CONFERENCIA = 'N'"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ORCADA = 0"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, QTD_ORCADA")), "9 5");
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20, QTD_ORCADA = 2"));
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, QTD_ORCADA")), "15 0");
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO || ' ' || cast(QTD_ALOCADA as integer) from OFI_PECA_SOLICITADA")).toString(), "4 0");
}

// The attendance of the warranty order also asks for the part on request 2 (line 1 too): the
// arrival allocates only the request the order names, and undoing it gives back only that one,
// with its own work-order line; request 2, allocated from stock meanwhile, keeps its 3 and its
// line.
TEST_F(Lancamento, GarantiaSemEstoqueMexeSoNaRequisicaoDoPedido) {
  TdmGeral geral;  // numbers the work-order lines
  Garantia(100, 0, "S");
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CONFERENCIA = 'N'"));
  Executa(QStringLiteral("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO) "
                         "values (1, 2, 70, 2, 'GR')"));
  Executa(QStringLiteral("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM, "
                         "NRO_LANCAMENTO, ITEM_ESTOQUE, QUANTIDADE, SEM_ESTOQUE, SITUACAO, QTD_ALOCADA) values (1, 2, 70, "
                         "2, 1, 1, 10, 3, 'S', 4, 0)"));
  auto solicitadas = [&] {
    return Le(QStringLiteral("select list(NRO_SOLICITACAO || ':' || SITUACAO || ' ' || cast(QTD_ALOCADA as integer), "
                             "', ') from (select * from OFI_PECA_SOLICITADA order by NRO_SOLICITACAO)"))
        .toString();
  };
  auto linhasOS = [&] {
    return Le(QStringLiteral("select list(NRO_SOLICITACAO || ':' || NRO_LANCAMENTO, ', ') from (select * from "
                             "OFI_PECA_OS order by NRO_SOLICITACAO)"))
        .toString();
  };
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(solicitadas(), "1:2 5, 2:4 0");
  EXPECT_EQ(linhasOS(), "1:1");
  Executa(QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 2, QTD_ALOCADA = 3 where NRO_SOLICITACAO = 2"));
  Executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
                         "NRO_LANCAMENTO_SOL, ITEM_ESTOQUE) values (1, 2, 900, 7, 70, 2, 1, 10)"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20"));
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(solicitadas(), "1:4 0, 2:2 3");
  EXPECT_EQ(linhasOS(), "2:7");
}

TEST_F(Lancamento, EstoqueDeTerceirosMoveSoOValorSemOParametro) {
  // Warranty goods of third parties: the recall transaction of the dealership.
  Executa(QStringLiteral("insert into GER_PROJETOS (PROJETO, ATIVO, TIPO, SITUACAO) values ('P639', 'S', 'P', 'L')"));
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_GAR_RECALL) values (1, 2, 'S')"));
  Executa(QStringLiteral("insert into FCA_PARAMETRO (EMPRESA, REVENDA, TIPO_TRANSACAO_RECALL) values (1, 2, 'S01')"));
  Nota(300, "S01", 2, 100, 90, 0);
  const QString colunas = QStringLiteral("QTD_CONTABIL, QTD_PERTENCE_TERCEIROS, VAL_ESTOQUE, ORDEM_TRANSACAO");
  ASSERT_EQ(Posta(300, "S01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(colunas), "4 -2 300 8");
  // A posting of third parties' stock leaves its lines without cost: each repeat gets it back.
  auto custo = [&](int Numero, int Valor) {
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_CUSTO_MEDIO = %1 where NUMERO_NOTA_FISCAL = %2").arg(Valor).arg(Numero));
  };
  custo(300, 100);
  ASSERT_EQ(Posta(300, "S01", "N", false), 0);
  EXPECT_EQ(Colunas(colunas), "4 -2 200 9");
  // An entry of a simple-shipment fiscal code is third parties' too; another is not.
  Executa(QStringLiteral("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, SIMPLES_REMESSA_FCA) "
                         "values (1, 2, 5949, 'S')"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CODFISCAL_OPERACAO = 5949 where NUMERO_NOTA_FISCAL = 100"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0);
  EXPECT_EQ(Colunas(colunas), "4 3 350 10");
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CODFISCAL_OPERACAO = 1102 where NUMERO_NOTA_FISCAL = 100"));
  custo(100, 150);
  ASSERT_EQ(Posta(100, "E01", "N"), 0);
  EXPECT_EQ(Colunas(colunas), "9 3 500 11");
}

TEST_F(Lancamento, ExclusaoDevolveOsCompromissosDosPendentes) {
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = '77', REVENDA_PEDIDO = 2, CONFERENCIA = 'N'"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20, QTD_NEGOCIACAO = 4, QTD_ORCADA = 5"));
  // A counter sale (contact 60, open) whose line 1 of 4 units holds 2 committed, served in part.
  // The pending part asked for 3 of the invoice's 5.
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO) values (1, 2, 60, 'A')"));
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, PEDIDO, "
                         "NRO_OS, NRO_LANCAMENTO, QUANTIDADE, STATUS_PROVIDENCIA, DTA_CONCLUSAO) values (1, 2, 10, 60, "
                         "1, '77', 0, 1, 3, '6', '2026-12-01')"));
  Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, "
                         "QTDE_COMPROMETIDA, COMPROMETIDO) values (1, 2, 60, 10, 1, 4, 2, 'S')"));
  // A deletion takes the invoice away: each round deletes a fresh copy of it.
  auto posta = [&] {
    if (Le(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 100")).toInt() == 0) {
      Nota(100, "E01", 5, 150, 140, 0);
      Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = '77', REVENDA_PEDIDO = 2"));
    }
    ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  };
  posta();
  EXPECT_EQ(Le(QStringLiteral("select COMPROMETIDO || ' ' || cast(QTDE_COMPROMETIDA as integer) || ' ' || "
                              "cast(QTDE_DISPONIVEL as integer) from PEC_PECA_BALCAO"))
                .toString(),
            "N 0 10");  // read before the stock moves: 20 less 4 negotiated, 5 budgeted and 1 committed
  EXPECT_EQ(Le(QStringLiteral("select STATUS_PROVIDENCIA || coalesce(DTA_CONCLUSAO, '-') from OFI_PECA_PENDENTE")).toString(), "3-");
  EXPECT_EQ(Colunas(QStringLiteral("QTD_NEGOCIACAO")), "2");

  // A workshop request (work order 900 not started, external service not started) allocated 5;
  // the pending part asked for 3: those 3 are given back and its work-order line goes. The same
  // attendance's other order 899, whose external service has moved on, is not the part's order.
  Executa(QStringLiteral("delete from OFI_PECA_PENDENTE"));
  Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SITUACAO_OS, SERVICO_EXTERNO) "
                         "values (1, 2, 899, 80, 1, 2)"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20"));
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, PEDIDO, "
                         "NRO_OS, NRO_SOLICITACAO, NRO_LANCAMENTO, QUANTIDADE, STATUS_PROVIDENCIA) values (1, 2, 10, 80, "
                         "2, '77', 900, 1, 1, 3, '7')"));
  SolicitacaoExterna(5);
  Executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
                         "NRO_LANCAMENTO_SOL, ITEM_ESTOQUE) values (1, 2, 900, 1, 80, 1, 1, 10)"));
  posta();
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO || ' ' || cast(QTD_ALOCADA as integer) from OFI_PECA_SOLICITADA")).toString(), "4 2");
  EXPECT_EQ(Le(QStringLiteral("select count(*) from OFI_PECA_OS")).toInt(), 0);
  EXPECT_EQ(Colunas(QStringLiteral("QTD_ORCADA")), "2");
  EXPECT_EQ(Le(QStringLiteral("select STATUS_PROVIDENCIA from OFI_PECA_PENDENTE")).toString(), "3");

  // Given back already (nothing in situation 2): the work order, the budget and the pending part
  // stay as they are.
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '7'"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20"));
  Executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
                         "NRO_LANCAMENTO_SOL, ITEM_ESTOQUE) values (1, 2, 900, 1, 80, 1, 1, 10)"));
  posta();
  EXPECT_EQ(Le(QStringLiteral("select count(*) from OFI_PECA_OS")).toInt(), 1);
  EXPECT_EQ(Colunas(QStringLiteral("QTD_ORCADA")), "2");
  EXPECT_EQ(Le(QStringLiteral("select STATUS_PROVIDENCIA from OFI_PECA_PENDENTE")).toString(), "7");

  // A work order that has started only reopens a concluded pending part.
  Executa(QStringLiteral("update OFI_ORDEM_SERVICO set SITUACAO_OS = 2"));
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '8'"));
  Executa(QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 2"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20"));
  posta();
  EXPECT_EQ(Le(QStringLiteral("select STATUS_PROVIDENCIA from OFI_PECA_PENDENTE")).toString(), "3");
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO from OFI_PECA_SOLICITADA")).toInt(), 2);

  // Without the setting, or on a cancellation, nothing of this runs.
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '8'"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20"));
  ASSERT_EQ(Posta(100, "E01", "C"), 0);
  Executa(QStringLiteral("update OFI_PARAMETRO set ATUALIZAR_ITEM_PENDENTE = 'N'"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20"));
  posta();
  EXPECT_EQ(Le(QStringLiteral("select STATUS_PROVIDENCIA from OFI_PECA_PENDENTE")).toString(), "8");
}

// One attendance with two requests for the same part, each allocated from its own arrival: the
// deleted invoice gives back only the line its pending part names; the other request keeps its
// allocation and its work-order line.
TEST_F(Lancamento, ExclusaoDevolveSoALinhaDoPendente) {
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = '77', REVENDA_PEDIDO = 2, CONFERENCIA = 'N'"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20, QTD_ORCADA = 9"));
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, PEDIDO, "
                         "NRO_OS, NRO_SOLICITACAO, NRO_LANCAMENTO, QUANTIDADE, STATUS_PROVIDENCIA) values (1, 2, 10, 80, "
                         "2, '77', 900, 1, 1, 3, '7')"));
  Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SITUACAO_OS, SERVICO_EXTERNO) "
                         "values (1, 2, 900, 80, 1, 1)"));
  for (int solicitacao : {1, 2}) {
    Executa(QStringLiteral("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) "
                           "values (1, 2, 80, %1, 'E')")
                .arg(solicitacao));
    Executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, "
                           "NRO_SOLICITACAO, NRO_LANCAMENTO_SOL, ITEM_ESTOQUE) values (1, 2, 900, %1, 80, %1, 1, 10)")
                .arg(solicitacao));
  }
  Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO) values (1, 2, 80)"));
  Executa(QStringLiteral("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
                         "ITEM_ESTOQUE, QUANTIDADE, QTD_ALOCADA, SITUACAO) values (1, 2, 80, 1, 1, 10, 5, 5, 2)"));
  Executa(QStringLiteral("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
                         "ITEM_ESTOQUE, QUANTIDADE, QTD_ALOCADA, SITUACAO) values (1, 2, 80, 2, 1, 10, 4, 4, 2)"));
  ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(QStringLiteral("select list(NRO_SOLICITACAO || ':' || SITUACAO || ' ' || cast(QTD_ALOCADA as integer), "
                              "', ') from (select * from OFI_PECA_SOLICITADA order by NRO_SOLICITACAO)"))
                .toString(),
            "1:4 2, 2:2 4");
  EXPECT_EQ(Le(QStringLiteral("select list(NRO_SOLICITACAO) from OFI_PECA_OS")).toString(), "2");
  EXPECT_EQ(Colunas(QStringLiteral("QTD_ORCADA")), "6");
  EXPECT_EQ(Le(QStringLiteral("select STATUS_PROVIDENCIA from OFI_PECA_PENDENTE")).toString(), "3");
}

// The deletion takes the invoice's lines away before the part's reserves would be counted again,
// so what it gives back is the counter's last word: a counter that already held less than the
// pending part gives back (a counter sale's 2 against 1 negotiated, a request's 3 against 1
// budgeted) stops at 0, as the other postings leave it. Below 0 the deletion was refused for a
// negative quantity of the part.
TEST_F(Lancamento, ExclusaoNaoDeixaNegociadaNemOrcadaNegativas) {
  BalcaoComDoisComprometidos();
  SolicitacaoExterna(5);
  struct Caso {
    const char *pendente;  // the pending part the invoice served
    const char *antes;     // QTD_NEGOCIACAO, QTD_ORCADA before the deletion
    const char *depois;
  } casos[] = {
      {"60, 1, '77', 0, 0, 1, 3, '6'", "1 9", "0 9"},
      {"80, 2, '77', 900, 1, 1, 3, '7'", "9 1", "9 0"},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("delete from OFI_PECA_PENDENTE"));
    Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, PEDIDO, "
                           "NRO_OS, NRO_SOLICITACAO, NRO_LANCAMENTO, QUANTIDADE, STATUS_PROVIDENCIA) values (1, 2, 10, %1)")
                .arg(QString::fromLatin1(c.pendente)));
    const QStringList antes = QString::fromLatin1(c.antes).split(QLatin1Char(' '));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20, QTD_NEGOCIACAO = %1, QTD_ORCADA = %2")
                .arg(antes[0], antes[1]));
    if (Le(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 100")).toInt() == 0)
      Nota(100, "E01", 5, 150, 140, 0);
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = '77', REVENDA_PEDIDO = 2, CONFERENCIA = 'N'"));
    ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(QStringLiteral("QTD_NEGOCIACAO, QTD_ORCADA")), QString::fromLatin1(c.depois)) << c.pendente;
  }
  // Both were given back: the counter line and the request.
  EXPECT_EQ(Le(QStringLiteral("select cast(QTDE_COMPROMETIDA as integer) from PEC_PECA_BALCAO")).toInt(), 0);
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO || ' ' || cast(QTD_ALOCADA as integer) from OFI_PECA_SOLICITADA")).toString(), "4 2");
}

// A counter line of 4 that holds 2 committed while its pending part, delivered whole, gives back
// its 3: the line keeps nothing committed, not -1 that its next commitment would start from.
TEST_F(Lancamento, ExclusaoNaoDeixaLinhaDoBalcaoNemRequisicaoNegativas) {
  BalcaoComDoisComprometidos();
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, PEDIDO, "
                         "NRO_OS, NRO_LANCAMENTO, QUANTIDADE, STATUS_PROVIDENCIA) values (1, 2, 10, 60, 1, '77', 0, 1, "
                         "3, '7')"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20, QTD_NEGOCIACAO = 9"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = '77', REVENDA_PEDIDO = 2, CONFERENCIA = 'N'"));
  ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(QStringLiteral("select COMPROMETIDO || ' ' || cast(QTDE_COMPROMETIDA as integer) from PEC_PECA_BALCAO"))
                .toString(),
            "N 0");
  EXPECT_EQ(Colunas(QStringLiteral("QTD_NEGOCIACAO")), "6");

  // The same for a workshop request of 5 that holds 2 allocated: it keeps none, not -1.
  Nota(100, "E01", 5, 150, 140, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = '77', REVENDA_PEDIDO = 2"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20, QTD_ORCADA = 9"));
  Executa(QStringLiteral("delete from OFI_PECA_PENDENTE"));
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, PEDIDO, "
                         "NRO_OS, NRO_SOLICITACAO, NRO_LANCAMENTO, QUANTIDADE, STATUS_PROVIDENCIA) values (1, 2, 10, 80, "
                         "2, '77', 900, 1, 1, 3, '7')"));
  SolicitacaoExterna(2);
  ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO || ' ' || cast(QTD_ALOCADA as integer) from OFI_PECA_SOLICITADA")).toString(), "4 0");
  EXPECT_EQ(Colunas(QStringLiteral("QTD_ORCADA")), "6");
}

// An entry of two lines of the part for the same order (3 and 3) served a counter sale of 6,
// committed whole. Its deletion gives back both lines' units: the first line reopened the pending
// part, and the second, no longer finding it, gave back nothing of its 3.
TEST_F(Lancamento, ExclusaoDeDuasLinhasDoPedidoDevolveAsDuas) {
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')"));
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, SITUACAO) values (1, 2, 60, 'A')"));
  Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, "
                         "QTDE_COMPROMETIDA, COMPROMETIDO) values (1, 2, 60, 10, 1, 6, 6, 'S')"));
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, PEDIDO, "
                         "NRO_OS, NRO_LANCAMENTO, QUANTIDADE, STATUS_PROVIDENCIA) values (1, 2, 10, 60, 1, '77', 0, 1, "
                         "6, '7')"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20, QTD_NEGOCIACAO = 6"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 3"));
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, "
                         "VAL_CUSTO_MEDIO_SEM_ICMSRET, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, CONFERENCIA) values (1, 2, "
                         "100, 'U', 'E01', 1, 2, 10, 3, 90, 84, 30, 4, 'N')"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = '77', REVENDA_PEDIDO = 2, CONFERENCIA = 'N'"));
  ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(QStringLiteral("select COMPROMETIDO || ' ' || cast(QTDE_COMPROMETIDA as integer) from PEC_PECA_BALCAO"))
                .toString(),
            "N 0");
  EXPECT_EQ(Colunas(QStringLiteral("QTD_NEGOCIACAO")), "0");
  EXPECT_EQ(Le(QStringLiteral("select STATUS_PROVIDENCIA from OFI_PECA_PENDENTE")).toString(), "3");
}

// A revision invoice billed to the maker for the attendances of two vehicles (their work orders
// name its contact 90): each vehicle's sheet lists it once, under one of its work orders (AAA has
// two); only the first row of all was written, and BBB's sheet never listed it. A deletion takes
// every row away.
TEST_F(Lancamento, FichaDeCadaVeiculoDaNotaDeRevisao) {
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 90"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CONFERENCIA = 'N'"));
  for (const char *a : {"80, 'AAA'", "81, 'BBB'"})
    Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, %1)")
                .arg(QString::fromLatin1(a)));
  for (const char *os : {"801, 80", "802, 80", "811, 81"})
    Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, CONTATO_NFREVISAO_HONDA) "
                           "values (1, 2, %1, 90)")
                .arg(QString::fromLatin1(os)));
  const QString ficha = QStringLiteral("select count(*) || ' ' || coalesce(list(CHASSI || ':' || NRO_OS, ' '), '-') from "
                                       "(select * from OFI_FICHA_MOVIMENTO order by CHASSI)");
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  const QString escrita = Le(ficha).toString();
  EXPECT_TRUE(escrita == u"2 AAA:801 BBB:811" || escrita == u"2 AAA:802 BBB:811") << escrita.toStdString();
  // Posted again, nothing is listed twice.
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(ficha).toString(), escrita);
  ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(ficha).toString(), "0 -");
}

TEST_F(Lancamento, FichaDoVeiculoBoutiqueEVendedoresDaDevolucao) {
  TdmGeral geral;
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 14));
  // Contact 5 is a boutique attendance of vehicle ABC with work orders 900 and 901.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 5"));
  Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CHASSI, CONTATO_BOUTIQUE) values (1, 2, "
                         "5, 'ABC', 'S')"));
  for (int os : {900, 901})
    Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, %1, 5)").arg(os));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_BOUTIQUE = 0, QTD_CONTABIL = 20"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CONFERENCIA = 'N'"));
  const QString ficha =
      QStringLiteral("select count(*) || ' ' || coalesce(min(CHASSI) || ' ' || min(NRO_OS), '-') from OFI_FICHA_MOVIMENTO");
  // One sheet row, for the first work order only.
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(ficha).toString(), "1 ABC 900");
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  // The cancelled and then deleted invoice leaves none.
  EXPECT_EQ(Le(ficha).toString(), "0 -");
  // One boutique document per posting, numbered from 1; the cancellation, which undoes the
  // posting, brings the goods back, and the deletion that follows brings back nothing more.
  EXPECT_EQ(Le(QStringLiteral("select list(DOCUMENTO || ENTRADA_SAIDA || ':' || OBSERVACAO, '|') from (select * from "
                              "PEC_BOUTIQUE_CAPA order by DOCUMENTO)"))
                .toString(),
            "1S:VENDA DA BOUTIQUE - CONTATO: 5|2E:CANCELAMENTO DE NOTA BOUTIQUE - CONTATO: 5");
  EXPECT_EQ(Le(QStringLiteral("select list(DOCUMENTO || ':' || SEQUENCIA || ':' || ITEM_ESTOQUE || ':' || cast(QUANTIDADE "
                              "as integer), ' ') from (select * from PEC_BOUTIQUE_ITEM order by DOCUMENTO)"))
                .toString(),
            "1:1:10:5 2:1:10:-5");
  EXPECT_EQ(Colunas(QStringLiteral("QTD_BOUTIQUE")), "0");

  // A return: the sellers of the sale it refers to, rebuilt on each posting; a deletion leaves
  // none.
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_BOUTIQUE = 0, QTD_CONTABIL = 10"));
  Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E04', 'E', 'D')"));
  Nota(400, "E04", 1, 10, 10, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO_ORIGINAL = 4242 where NUMERO_NOTA_FISCAL = 400"));
  Nota(401, "S01", 1, 10, 10, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO = 4242, TOT_MERCADORIA = 10 where NUMERO_NOTA_FISCAL = 401"));
  for (int v : {3, 4})
    Executa(QStringLiteral("insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, VENDEDOR, TIPO_VENDEDOR) values (1, 2, 401, 'U', 'S01', 1, %1, 'V')")
                .arg(v));
  const QString vendedores = QStringLiteral("select list(VENDEDOR, ',') from (select VENDEDOR from FAT_NOTAS_VENDEDOR "
                                            "where NUMERO_NOTA_FISCAL = 400 order by VENDEDOR)");
  ASSERT_EQ(Posta(400, "E04", "N"), 0) << peca().MsgErroTransacao.toStdString();
  ASSERT_EQ(Posta(400, "E04", "N"), 0);
  EXPECT_EQ(Le(vendedores).toString(), "3,4");
  ASSERT_EQ(Posta(400, "E04", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_TRUE(Le(vendedores).isNull());

  // The sale's operation has a second invoice where seller 3 stands under another kind: the return
  // still has one row per seller (the seller is the key of the return's rows).
  Nota(400, "E04", 1, 10, 10, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO_ORIGINAL = 4242 where NUMERO_NOTA_FISCAL = 400"));
  Nota(402, "S01", 1, 10, 10, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO = 4242, TOT_MERCADORIA = 10 where NUMERO_NOTA_FISCAL = 402"));
  for (const char *v : {"3, 'O'", "5, null"})
    Executa(QStringLiteral("insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, VENDEDOR, TIPO_VENDEDOR) values (1, 2, 402, 'U', 'S01', 1, %1)")
                .arg(QLatin1String(v)));
  ASSERT_EQ(Posta(400, "E04", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(vendedores).toString(), "3,4,5");

  // A return that refers to no sale keeps the sellers it was written with and takes none of the
  // invoices whose operation number is 0.
  Nota(403, "S01", 1, 10, 10, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO = 0, TOT_MERCADORIA = 10 where NUMERO_NOTA_FISCAL = 403"));
  Nota(404, "E04", 1, 10, 10, 0);
  for (const char *nv : {"403, 'S01', 1, 8", "404, 'E04', 1, 7"})
    Executa(QStringLiteral("insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, VENDEDOR, TIPO_VENDEDOR) values (1, 2, %1, 'V')")
                .arg(QString::fromLatin1(nv).replace(QStringLiteral(", '"), QStringLiteral(", 'U', '"))));
  ASSERT_EQ(Posta(404, "E04", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(QStringLiteral("select list(VENDEDOR, ',') from (select VENDEDOR from FAT_NOTAS_VENDEDOR where "
                              "NUMERO_NOTA_FISCAL = 404 order by VENDEDOR)"))
                .toString(),
            "7");
}

TEST_F(Lancamento, RetornoNuncaChamado) {
  struct Contador : remote::Callback {
    int chamadas = 0;
    nlohmann::ordered_json Execute(const nlohmann::ordered_json &) override {
      ++chamadas;
      return {};
    }
  } retorno;
  EXPECT_EQ(Posta(100, "E01", "N", true, 2, &retorno), 0);
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 0"));
  EXPECT_EQ(Posta(100, "E01", "C", true, 2, &retorno), 1);
  Executa(QStringLiteral("alter table PEC_ITEM_REVENDA drop ORDEM_TRANSACAO"));
  EXPECT_EQ(Posta(100, "E01", "N", true, 2, &retorno), 3);
  EXPECT_EQ(retorno.chamadas, 0);
}

TEST_F(Lancamento, CancelamentoCumminsCarimbaOPedido) {
  // The order line of a Cummins process: the released order gets the application's date-time.
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, 5, 'S')"));
  Nota(300, "S01", 1, 100, 100, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 5, PROCESSO_CUMMINS = 'C' where NUMERO_NOTA_FISCAL = 300"));
  Executa(QStringLiteral("insert into CUM_CUMPAS_PEDIDO_ITENS (EMPRESA, REVENDA, PEDIDO, ITEM, ITEM_SUBSTITUTO_CUMMINS, "
                         "QUANTIDADE_BO, QTD_ATENDIDA, SITUACAO_ITEM, NUMERO_NOTA_SAIDA, SERIE_NOTA_SAIDA, "
                         "TIPO_TRANSACAO_SAIDA, CONTADOR_SAIDA) values (1, 2, 7, 1, 10, 0, 1, 'A', 300, 'U', 'S01', 1)"));
  Executa(QStringLiteral("insert into CUM_CUMPAS_ORDER (EMPRESA, REVENDA, ID) values (1, 2, '7')"));
  Executa(QStringLiteral("insert into CUM_PARAMETRO (EMPRESA, REVENDA, QTD_CTRL_SALDO_ITENS_CUMPAS) values (1, 2, 1)"));
  ASSERT_EQ(Posta(300, "S01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO_ITEM || ' ' || cast(QTD_ATENDIDA as integer) from CUM_CUMPAS_PEDIDO_ITENS")).toString(), "S 0");
  EXPECT_DOUBLE_EQ(Le(QStringLiteral("select DTA_ATUALIZACAO_ERP from CUM_CUMPAS_ORDER")).toDouble(),
                   runtime::EncodeDate(2026, 12, 14) + 0.5);
  // The setting 1 moved the committed column, not the conference one, by the returned unit.
  EXPECT_EQ(Colunas(QStringLiteral("QTD_CONFERENCIA, QTD_COMPROMETIDA")), "0 2");
}

// A month of one part at two dealerships, posted invoice by invoice against hand-written stock
// rows: an entry in conference, a sale, a transfer and its receipt, a customer's return, a
// boutique sale and a Renault warranty order without stock.
TEST_F(Lancamento, UmMesDeNotasContraOEstoqueEscritoAMao) {
  TdmGeral geral;
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 14));
  for (const char *t : {"('S02', 'S', 'T')", "('E03', 'E', 'T')", "('E04', 'E', 'D')"})
    Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ") +
            QString::fromLatin1(t));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_BOUTIQUE = 1"));
  Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, CLIENTE) values (1, 3, 77)"));
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
                         "VAL_ESTOQUE_SEM_ICMSRET, BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, QTD_CONFERENCIA, QTD_COMPROMETIDA, "
                         "QTD_TRANSITO, ORDEM_TRANSACAO) values (1, 3, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0)"));
  // 101: a sale; 102 sends 3 to dealership 3, which receives them as 103; 104 brings one unit
  // of 101 back; 105 is a boutique sale of contact 5; 106 enters 2 for a warranty request.
  Nota(101, "S01", 2, 80, 76, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO = 9101 where NUMERO_NOTA_FISCAL = 101"));
  Nota(102, "S02", 3, 90, 90, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CLIENTE = 77, OPERACAO = 5102 where NUMERO_NOTA_FISCAL = 102"));
  Nota(103, "E03", 3, 90, 90, 0, 3);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set EMPRESA_ORIGINAL_TRANS = 1, REVENDA_ORIGINAL_TRANS = 2, "
                         "OPERACAO_ORIGINAL_TRANS = 5102 where NUMERO_NOTA_FISCAL = 103"));
  Nota(104, "E04", 1, 40, 38, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO_ORIGINAL = 9101 where NUMERO_NOTA_FISCAL = 104"));
  Nota(105, "S01", 1, 30, 30, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 5 where NUMERO_NOTA_FISCAL = 105"));
  Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CONTATO_BOUTIQUE) values (1, 2, 5, 'S')"));
  Nota(106, "E01", 2, 100, 100, 0);
  Garantia(106, 0, "S");

  const QString loja = QStringLiteral(
      "QTD_CONTABIL, VAL_ESTOQUE, VAL_ESTOQUE_SEM_ICMSRET, BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, QTD_CONFERENCIA, "
      "QTD_COMPROMETIDA, QTD_BOUTIQUE, QTD_ORCADA, ORDEM_TRANSACAO");
  const QString filial = QStringLiteral("QTD_CONTABIL, VAL_ESTOQUE, BASE_ICMS_RETIDO, QTD_TRANSITO, ORDEM_TRANSACAO");
  EXPECT_EQ(Colunas(loja), "4 400 380 20 3 0 1 1 0 7");
  EXPECT_EQ(Colunas(filial, 10, 3), "0 0 0 0 0");
  struct Passo {
    int nota;
    const char *tipo;
    int revenda;
    const char *loja, *filial;
  } passos[] = {
      // Entry of 5 in conference: cost, ST base and value of the line, conference 5.
      {100, "E01", 2, "9 550 520 70 9 5 1 1 0 8", "0 0 0 0 0"},
      // A sale moves cost only (its line's ST amounts are an exit's): 2 at 80.
      {101, "S01", 2, "7 470 444 70 9 5 1 1 0 9", "0 0 0 0 0"},
      // The transfer leaves here and waits in transit there ...
      {102, "S02", 2, "4 380 354 70 9 5 1 1 0 10", "0 0 0 3 0"},
      // ... until dealership 3 receives it.
      {103, "E03", 3, "4 380 354 70 9 5 1 1 0 10", "3 90 50 0 1"},
      // The customer's return enters with its own cost and ST.
      {104, "E04", 2, "5 420 392 120 15 5 1 1 0 11", "3 90 50 0 1"},
      // The boutique sale takes the unit out of the boutique too.
      {105, "S01", 2, "4 390 362 120 15 5 1 0 0 12", "3 90 50 0 1"},
      // The warranty part without stock enters budgeted for its request.
      {106, "E01", 2, "6 490 462 170 21 5 1 0 2 13", "3 90 50 0 1"},
  };
  for (const Passo &p : passos) {
    ASSERT_EQ(Posta(p.nota, p.tipo, "N", true, p.revenda), 0) << p.nota << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(loja), QString::fromLatin1(p.loja)) << p.nota;
    EXPECT_EQ(Colunas(filial, 10, 3), QString::fromLatin1(p.filial)) << p.nota;
  }
  EXPECT_EQ(Le(QStringLiteral("select count(*) from PEC_BOUTIQUE_ITEM")).toInt(), 1);
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO from OFI_PECA_SOLICITADA")).toInt(), 2);

  // With 5 in conference, 1 committed and 2 budgeted, the returned unit cannot go back out.
  EXPECT_EQ(Posta(104, "E04", "C"), 1);
  // Once the conference is closed, cancelling the return and then the sale takes their
  // quantities and values back out and in.
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONFERENCIA = 0 where REVENDA = 2"));
  ASSERT_EQ(Posta(104, "E04", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(loja), "5 450 424 120 15 0 1 0 2 14");
  ASSERT_EQ(Posta(101, "S01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(loja), "7 530 500 120 15 0 1 0 2 15");
}

TEST_F(Lancamento, EncomendasEOrdensDoDistribuidorComLimiteInferior) {
  apl.SetMarca(QStringLiteral("CUMI"));
  Executa(QStringLiteral("update FAT_TIPO_TRANSACAO set NOTA_ORDEM = 'S'"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set ENCOMENDA_ENTREGA_FUTURA = 'S', CONTATO = 8"));
  Nota(300, "S01", 2, 100, 100, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set ENCOMENDA_VENDA_FUTURA = 'S', CONTATO = 8 where NUMERO_NOTA_FISCAL = 300"));
  Executa(QStringLiteral("insert into CUM_NF_ORDEM_ITEM (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, STATUS) values (1, 2, 8, 10, 'A')"));
  const QString colunas = QStringLiteral("QTD_ENTREGA_FUTURA, QTD_VENDA_FUTURA, QTD_ORDEM");
  struct Passo {
    int nota;
    const char *tipo, *operacao, *antes, *depois;
  } passos[] = {
      // The entry of 5 for future delivery lowers what is awaited only when 5 are awaited, and
      // its cancellation gives back only what it took: nothing here (4 stay 4, not 9).
      {100, "E01", "N", "4 0 0", "4 0 0"},
      {100, "E01", "C", "4 0 0", "4 0 0"},
      {100, "E01", "N", "7 0 0", "2 0 0"},
      // Its cancellation puts them back.
      {100, "E01", "C", "1 0 0", "6 0 0"},
      // A future sale of 2 by a distributor lowers the future sale and the order quantity alike,
      // each only when it holds 2 (the order quantity of 1 stays).
      {300, "S01", "N", "0 3 1", "0 1 1"},
      // Its cancellation gives the future sale back and marks its order lines cancelled.
      {300, "S01", "C", "0 1 1", "0 3 1"},
      // Posted again, its deletion gives the order quantity back only what it took: nothing.
      {300, "S01", "N", "0 3 1", "0 1 1"},
      {300, "S01", "E", "0 1 1", "0 3 1"},
  };
  for (const Passo &p : passos) {
    const QStringList antes = QString::fromLatin1(p.antes).split(QLatin1Char(' '));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20, QTD_ENTREGA_FUTURA = %1, QTD_VENDA_FUTURA = "
                           "%2, QTD_ORDEM = %3")
                .arg(antes[0], antes[1], antes[2]));
    ASSERT_EQ(Posta(p.nota, p.tipo, p.operacao), 0) << p.nota << p.operacao << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(colunas), QString::fromLatin1(p.depois)) << p.nota << p.operacao << p.antes;
  }
  EXPECT_EQ(Le(QStringLiteral("select STATUS from CUM_NF_ORDEM_ITEM")).toString(), "C");
}

TEST_F(Lancamento, PedidoDoConcessionarioVolvoVinculaPendentesMaisAntigos) {
  apl.SetMarca(QStringLiteral("VOLV"));
  apl.SetTipoMarca(QStringLiteral("Q"));
  // Contacts 41, 42 and 43 wait for 3 units each, oldest first; 44 waits without a purchase
  // order row and 45 is already ordered.
  struct {
    int contato, dia;
    const char *pedido;
  } pendentes[] = {{43, 3, nullptr}, {41, 1, nullptr}, {42, 2, nullptr}, {44, 0, nullptr}, {45, 0, "'P0'"}};
  for (const auto &p : pendentes) {
    Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, QUANTIDADE, "
                           "STATUS_PROVIDENCIA, DTA_INCLUSAO, PEDIDO) values (1, 2, 10, %1, 1, 3, '3', '2026-12-0%2', %3)")
                .arg(p.contato)
                .arg(p.dia + 1)
                .arg(p.pedido ? QString::fromLatin1(p.pedido) : QStringLiteral("null")));
    if (p.contato != 44)
      Executa(QStringLiteral("insert into PEC_PECA_ORDEM_COMPRA (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE) values (1, 2, "
                             "%1, 10)")
                  .arg(p.contato));
  }
  // Contact 41 also has the part on an earlier order (P0, on order) and a unit already received
  // under R1: neither is this order's to take.
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, QUANTIDADE, "
                         "STATUS_PROVIDENCIA, DTA_INCLUSAO, PEDIDO, REVENDA_PEDIDO) values (1, 2, 10, 41, 2, 1, '2', "
                         "'2026-11-30', 'P0', 3)"));
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, QUANTIDADE, "
                         "STATUS_PROVIDENCIA, DTA_INCLUSAO, PEDIDO, REVENDA_PEDIDO) values (1, 2, 10, 41, 3, 1, '5', "
                         "'2026-11-29', 'R1', 3)"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'P9', CONFERENCIA = 'N'"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  // 5 units: 3 + 3 tie the two oldest, and the third is left.
  EXPECT_EQ(Le(QStringLiteral("select list(CONTATO || ':' || coalesce(PEDIDO, '-') || ':' || coalesce(REVENDA_PEDIDO, 0), "
                              "' ') from (select * from OFI_PECA_PENDENTE where CONTADOR = 1 order by CONTATO)"))
                .toString(),
            "41:P9:2 42:P9:2 43:-:0 44:-:0 45:P0:0");
  EXPECT_EQ(Le(QStringLiteral("select list(CONTADOR || ':' || PEDIDO || ':' || REVENDA_PEDIDO, ' ') from (select * "
                              "from OFI_PECA_PENDENTE where CONTATO = 41 and CONTADOR > 1 order by CONTADOR)"))
                .toString(),
            "2:P0:3 3:R1:3");
  // A tie that the database refuses stops the posting instead of passing unnoticed.
  Executa(QStringLiteral("alter table FAT_MOVIMENTO_ITEM alter PEDIDO type varchar(30)"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'P123456789012345678901234'"));
  EXPECT_EQ(Posta(100, "E01", "N"), 3);
  EXPECT_FALSE(peca().MsgErroTransacao.isEmpty());
  EXPECT_EQ(Le(QStringLiteral("select count(*) from OFI_PECA_PENDENTE where PEDIDO starting with 'P1'")).toInt(), 0);
}

// Sale prices of a normal entry: 5 units of part 10 at 110 less 10 of discount (net unit 20),
// average cost 150 (unit 30), IPI 15 (acquisition unit 23), dated 10/12/2026.
class Precos : public Lancamento {
 protected:
  void SetUp() override {
    Lancamento::SetUp();
    Executa(QStringLiteral("insert into PEC_GRUPO (MARCA, GRUPO, PRECO_AUTOMATICO, CALCULO_PRECO_AUTOMATICO, PCT_LUCRO, "
                           "PRECO_REVENDA) values ('VW', 1, 'S', 'C', 20, 'N')"));
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set MARCA = 'VW', GRUPO = 1, PCT_LUCRO_ITEM = 0, PRECO_PUBLICO_ATUAL = "
                           "50, PRECO_A_VISTA = 45, DTA_PRECO_ATUAL = '2026-01-01'"));
    Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, CON_TEL_CON_VAL_ULT_AQUISICAO) values (1, 2, 'N')"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_TOTAL_NOTA_ITEM = 110, VAL_DESCONTO = 10, VAL_IPI = 15"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_DOCUMENTO = '2026-12-10', DTA_ENTRADA_SAIDA = '2026-12-11'"));
  }
  QString Peca(int Item = 10) {
    return Le(QStringLiteral("select PRECO_A_VISTA || ' ' || PRECO_PUBLICO_ATUAL || ' ' || coalesce(PRECO_PUBLICO_ANTER, "
                             "'-') || ' ' || coalesce(cast(DTA_PRECO_ATUAL as date), '-') || ' ' || "
                             "coalesce(cast(DTA_PRECO_ANTER as date), '-') from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = %1")
                  .arg(Item))
        .toString();
  }
  QString UltimaCompra() {
    return Le(QStringLiteral("select coalesce(cast(DTA_ULT_COMPRA as date), '-') || ' ' || coalesce(cast(QTD_ULT_COMPRA as "
                             "integer), 0) || ' ' || coalesce(CUS_ULT_COMPRA, 0) from PEC_ITEM_REVENDA where REVENDA = 2 "
                             "and ITEM_ESTOQUE = 10"))
        .toString();
  }
};

TEST_F(Precos, MargemEBaseDoGrupo) {
  struct Caso {
    const char *automatico, *calculo, *aquisicao;
    double margemItem, margemGrupo, quantidade;
    const char *peca;
  } casos[] = {
      // Average cost plus the group's margin: the part's 0 gives way.
      {"S", "C", "N", 0, 20, 5, "36.00 36.00 50.00 2026-12-10 2026-01-01"},
      // A negative part margin gives way too; a margin of 0 is the base itself.
      {"S", "C", "N", -5, 0, 5, "30.00 30.00 50.00 2026-12-10 2026-01-01"},
      // The part's own margin over the net unit price.
      {"S", "L", "N", 10, 20, 5, "22.00 22.00 50.00 2026-12-10 2026-01-01"},
      // Last acquisition only under its setting; without it the net unit price.
      {"S", "U", "N", 10, 20, 5, "22.00 22.00 50.00 2026-12-10 2026-01-01"},
      {"S", "U", "S", 0, 20, 5, "27.60 27.60 50.00 2026-12-10 2026-01-01"},
      // Nothing is divided when no quantity came: the whole average cost.
      {"S", "C", "N", 0, 20, 0, "180.00 180.00 50.00 2026-12-10 2026-01-01"},
      // Without automatic prices the part keeps its own.
      {"N", "C", "N", 0, 20, 5, "45.00 50.00 - 2026-01-01 -"},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update PEC_GRUPO set PRECO_AUTOMATICO = '%1', CALCULO_PRECO_AUTOMATICO = '%2', PCT_LUCRO = %3")
                .arg(QString::fromLatin1(c.automatico), QString::fromLatin1(c.calculo))
                .arg(c.margemGrupo));
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set PCT_LUCRO_ITEM = %1, PRECO_PUBLICO_ATUAL = 50, PRECO_A_VISTA = "
                           "45, PRECO_PUBLICO_ANTER = null, DTA_PRECO_ATUAL = '2026-01-01', DTA_PRECO_ANTER = null")
                .arg(c.margemItem));
    Executa(QStringLiteral("update PEC_PARAMETRO set CON_TEL_CON_VAL_ULT_AQUISICAO = '%1'").arg(QString::fromLatin1(c.aquisicao)));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = %1").arg(c.quantidade));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set DTA_ULT_COMPRA = null, QTD_ULT_COMPRA = null, CUS_ULT_COMPRA = null"));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Peca(), QString::fromLatin1(c.peca)) << c.calculo << c.margemItem << c.quantidade;
    // The last purchase is written whatever the pricing.
    EXPECT_EQ(UltimaCompra(), c.quantidade ? "2026-12-10 5 20.0000" : "2026-12-10 0 100.0000") << c.automatico;
  }
}

// Two lines of the part in one entry (two orders) are one purchase: the last purchase and the
// last entry hold the invoice's quantity and its unit values over both lines, whichever line comes
// last, not the last line's alone.
TEST_F(Precos, UltimaCompraEUltimaEntradaSaoDaNotaInteira) {
  Executa(QStringLiteral("update PEC_GRUPO set PRECO_AUTOMATICO = 'N'"));
  // The first line: 5 units, 110 less 10 of discount, cost 150. The second: 3 units at 45.90, cost
  // 45.90.
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, "
                         "VAL_CUSTO_MEDIO_SEM_ICMSRET, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, CONFERENCIA, "
                         "VAL_TOTAL_NOTA_ITEM, VAL_DESCONTO, PEDIDO) values (1, 2, 100, 'U', 'E01', 1, 2, 10, 3, 45.90, "
                         "45.90, 0, 0, 'N', 45.90, 0, 'B')"));
  for (const char *primeiro : {"A", "C"}) {
    // Either line may come last.
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = '%1' where ORDEM = 1").arg(QString::fromLatin1(primeiro)));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ULT_COMPRA = null, CUS_ULT_COMPRA = null, QTD_ULT_ENTRADA = "
                           "null, CUS_ULT_ENTRADA = null"));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    // 8 units; net 100 + 45.90 = 145.90, 18.2375 a unit -> 18.24.
    EXPECT_EQ(UltimaCompra(), "2026-12-10 8 18.2400") << primeiro;
    // Cost 150 + 45.90 = 195.90, 24.4875 a unit.
    EXPECT_EQ(Colunas(QStringLiteral("QTD_ULT_ENTRADA, CUS_ULT_ENTRADA")), "8 24.4875") << primeiro;
    ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  }
}

// Two lines of the part in one entry each price it, the last line's price standing; the previous
// price stays the one the part had before the invoice, not the price the first line had just set.
TEST_F(Precos, DuasLinhasDaPecaGuardamOPrecoAnteriorANota) {
  // The first line: 5 units, cost 150 (30.00 a unit, 36.00 with 20 %). The second: 3 units at
  // 45.90, cost 45.90 (15.30 a unit, 18.36 with 20 %).
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, "
                         "VAL_CUSTO_MEDIO_SEM_ICMSRET, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, CONFERENCIA, "
                         "VAL_TOTAL_NOTA_ITEM, VAL_DESCONTO, PEDIDO) values (1, 2, 100, 'U', 'E01', 1, 2, 10, 3, 45.90, "
                         "45.90, 0, 0, 'N', 45.90, 0, 'B')"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'A' where ORDEM = 1"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Peca(), "18.36 18.36 50.00 2026-12-10 2026-01-01");
  // A later entry of one line shifts this invoice's price to the previous one, as always.
  Executa(QStringLiteral("delete from FAT_MOVIMENTO_ITEM where ORDEM = 2"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_DOCUMENTO = '2026-12-20'"));
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Peca(), "36.00 36.00 18.36 2026-12-20 2026-12-10");
}

// The unit net price is rounded to the cent with halves away from zero on the decimal quotient:
// 0.58 / 4 and 2.90 / 4 are halves whose doubles lie just below (0.14499999999999999), and went
// down a cent into the last purchase and the price.
TEST_F(Precos, PrecoLiquidoUnitarioArredondaAMetadeDoDecimal) {
  struct Caso {
    const char *total, *desconto;
    int qtd;
    const char *margem, *ultimaCompra, *preco;
  } casos[] = {
      {"0.58", "0", 4, "0", "0.1500", "0.15"},     // 0.145
      {"2.90", "0", 4, "0", "0.7300", "0.73"},     // 0.725
      {"3.19", "0.29", 4, "0", "0.7300", "0.73"},  // 2.90 net
      {"1.35", "0.29", 4, "0", "0.2700", "0.27"},  // 0.265, whose double lies above
      {"1.00", "0", 3, "0", "0.3300", "0.33"},     // 0.3333
      {"0.05", "0", 6, "0", "0.0100", "0.01"},     // 0.008333
      // A whole net price keeps four decimals in the expression: 1421 x 1.2727 = 1808.5067.
      {"1421", "0", 1, "27.27", "1421.0000", "1808.51"},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update PEC_GRUPO set CALCULO_PRECO_AUTOMATICO = 'L', PCT_LUCRO = %1").arg(QString::fromLatin1(c.margem)));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = %1, VAL_TOTAL_NOTA_ITEM = %2, VAL_DESCONTO = %3")
                .arg(c.qtd)
                .arg(QString::fromLatin1(c.total), QString::fromLatin1(c.desconto)));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << c.total << ": " << peca().MsgErroTransacao.toStdString();
    // In ten-thousandths: the fixture's columns are floating.
    const auto dezMilesimos = [](double v) { return std::llround(v * 10000); };
    EXPECT_EQ(dezMilesimos(Le(QStringLiteral("select CUS_ULT_COMPRA from PEC_ITEM_REVENDA where REVENDA = 2 and "
                                             "ITEM_ESTOQUE = 10"))
                               .toDouble()),
              dezMilesimos(QString::fromLatin1(c.ultimaCompra).toDouble()))
        << c.total << " - " << c.desconto << " / " << c.qtd;
    EXPECT_EQ(dezMilesimos(Le(QStringLiteral("select PRECO_A_VISTA from PEC_ITEM_ESTOQUE where ITEM_ESTOQUE = 10")).toDouble()),
              dezMilesimos(QString::fromLatin1(c.preco).toDouble()))
        << c.total << " - " << c.desconto << " / " << c.qtd;
  }
}

// Unit values that do not divide evenly reach the price expression as the unit-cost columns'
// four decimals. Pasted with a double's 17 digits (45.90 / 3 as 15.299999999999999) the server
// read an exact number of 15 decimals, its product by the margin overflowed 64 bits ("Integer
// overflow") and the whole posting rolled back. Prices by hand: base rounded to 4 decimals, times
// 1 + margin / 100, to the cent with halves up; last entry cost is the 4-decimal base.
TEST_F(Precos, CustoUnitarioQueNaoDivideExatoChegaAoPrecoComQuatroCasas) {
  Executa(QStringLiteral("update PEC_PARAMETRO set CON_TEL_CON_VAL_ULT_AQUISICAO = 'S'"));
  struct Caso {
    const char *calculo;        // 'C' average cost, 'U' last acquisition
    const char *custo, *total;  // VAL_CUSTO_MEDIO, VAL_TOTAL_NOTA_ITEM
    const char *ipi;
    int qtd;
    const char *margem;
    const char *preco, *ultEntrada;
  } casos[] = {
      {"C", "45.90", "1", "0", 3, "35", "20.66", "15.3000"},               // 15.3 x 1.35 = 20.655
      {"C", "100", "1", "0", 3, "35", "45.00", "33.3333"},                 // 44.999955
      {"C", "100", "1", "0", 3, "500", "200.00", "33.3333"},               // 199.9998
      {"C", "200", "1", "0", 3, "12.5", "75.00", "66.6667"},               // 75.0000375
      {"C", "10000000", "1", "0", 7, "35", "1928571.43", "1428571.4286"},  // 1928571.42861
      {"C", "0.01", "1", "0", 12, "35", "0.00", "0.0008"},                 // 0.00108
      {"C", "45.91", "1", "0", 12, "99.99", "7.65", "3.8258"},              // 7.65121742
      // A whole base keeps its four decimals in the expression: 1421 x 27.27 / 100 is 387.5067,
      // not 387.50 (the server cuts a quotient to its dividend's decimals).
      {"C", "1421", "1", "0", 1, "27.27", "1808.51", "1421.0000"},
      // Acquisition: total plus IPI (0.1 + 0.2 as doubles is 0.30000000000000004).
      {"U", "1", "0.10", "0.20", 1, "35", "0.41", "1.0000"},               // 0.3 x 1.35 = 0.405
      {"U", "1", "45.80", "0.10", 3, "35", "20.66", "0.3333"},
      {"U", "1", "100", "0", 7, "500", "85.71", "0.1429"},                 // 14.2857 x 6 = 85.7142
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update PEC_GRUPO set PRECO_AUTOMATICO = 'S', CALCULO_PRECO_AUTOMATICO = '%1', PCT_LUCRO = %2")
                .arg(QString::fromLatin1(c.calculo), QString::fromLatin1(c.margem)));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = %1, VAL_CUSTO_MEDIO = %2, VAL_TOTAL_NOTA_ITEM = %3, "
                           "VAL_IPI = %4, VAL_DESCONTO = 0")
                .arg(QString::number(c.qtd), QString::fromLatin1(c.custo), QString::fromLatin1(c.total),
                     QString::fromLatin1(c.ipi)));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << c.custo << "/" << c.qtd << ": " << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Le(QStringLiteral("select PRECO_A_VISTA || ' ' || PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE where "
                                "ITEM_ESTOQUE = 10"))
                  .toString(),
              QStringLiteral("%1 %1").arg(QString::fromLatin1(c.preco)))
        << c.calculo << " " << c.custo << "/" << c.qtd;
    EXPECT_EQ(Le(QStringLiteral("select cast(CUS_ULT_ENTRADA as varchar(20)) from PEC_ITEM_REVENDA where REVENDA = 2 and ITEM_ESTOQUE = 10"))
                  .toString(),
              QString::fromLatin1(c.ultEntrada))
        << c.custo << "/" << c.qtd;
  }
  // Every cent cost of a sample over quantities 1 to 12 posts, by cost and by acquisition; the
  // price checked against the same hand rule in whole units of 10^-6.
  for (const char *calculo : {"C", "U"}) {
    Executa(QStringLiteral("update PEC_GRUPO set CALCULO_PRECO_AUTOMATICO = '%1', PCT_LUCRO = 35")
                .arg(QString::fromLatin1(calculo)));
    for (qint64 centavos : {4590, 10000, 30, 1000000000, 1234, 9999, 101, 7}) {
      for (int qtd = 1; qtd <= 12; ++qtd) {
        const QString valor = QStringLiteral("%1.%2").arg(centavos / 100).arg(centavos % 100, 2, 10, QLatin1Char('0'));
        Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = %1, VAL_CUSTO_MEDIO = %2, VAL_TOTAL_NOTA_ITEM "
                               "= %2, VAL_IPI = 0, VAL_DESCONTO = 0")
                    .arg(qtd)
                    .arg(valor));
        ASSERT_EQ(Posta(100, "E01", "N"), 0) << calculo << " " << valor.toStdString() << "/" << qtd << ": "
                                             << peca().MsgErroTransacao.toStdString();
        const qint64 base = (2 * centavos * 100 + qtd) / (2 * qtd);  // 10^-4, halves up
        const qint64 preco = (base * 135 + 5000) / 10000;             // 10^-6 to cents
        EXPECT_EQ(Le(QStringLiteral("select cast(PRECO_A_VISTA * 100 as bigint) from PEC_ITEM_ESTOQUE where "
                                    "ITEM_ESTOQUE = 10"))
                      .toLongLong(),
                  preco)
            << calculo << " " << valor.toStdString() << "/" << qtd;
      }
    }
  }
}

TEST_F(Precos, TabelasDaRevendaCriadasUmaVezEReusadas) {
  TdmGeral geral;
  Executa(QStringLiteral("update PEC_GRUPO set PRECO_REVENDA = 'S'"));
  Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, MARCA, GRUPO, PCT_LUCRO_ITEM) values (1, 11, "
                         "'VW', 1, 50)"));
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
                         "VAL_ESTOQUE_SEM_ICMSRET, BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, QTD_CONFERENCIA, QTD_COMPROMETIDA, "
                         "ORDEM_TRANSACAO) values (1, 2, 11, 0, 0, 0, 0, 0, 0, 0, 0)"));
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, CONFERENCIA) values "
                         "(1, 2, 100, 'U', 'E01', 1, 2, 11, 2, 20, 'N')"));
  // The company has tables 1 to 4: the dealership's are 5 and 6.
  for (int t = 1; t <= 4; ++t)
    Executa(QStringLiteral("insert into PEC_TABELA_PRECO (EMPRESA, TABELA, DESCRICAO) values (1, %1, 'T%1')").arg(t));
  auto tabelas = [&] {
    return Le(QStringLiteral("select list(TABELA || ':' || DESCRICAO, ' ') from (select * from PEC_TABELA_PRECO where "
                             "TABELA > 4 order by TABELA)"))
        .toString();
  };
  auto itens = [&] {
    return Le(QStringLiteral("select list(TABELA || '/' || ITEM_ESTOQUE || '=' || PRECO || '@' || cast(DTA_PRECO_ATUAL as "
                             "date), ' ') from (select * from PEC_TABELA_PRECO_ITEM order by TABELA, ITEM_ESTOQUE)"))
        .toString();
  };
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(tabelas(), "5:PRECO_PUBLICO_1.2 6:PRECO_A_VISTA_1.2");
  EXPECT_EQ(Le(QStringLiteral("select PRECO_PUBLICO_ATUAL || '/' || PRECO_A_VISTA from PEC_PARAMETRO")).toString(), "5/6");
  // Part 10 at 30 + 20 %, part 11 at 10 + 50 %; the parts keep their own prices.
  EXPECT_EQ(itens(), "5/10=36.00@2026-12-10 5/11=15.00@2026-12-10 6/10=36.00@2026-12-10 6/11=15.00@2026-12-10");
  EXPECT_EQ(Peca(), "45.00 50.00 - 2026-01-01 -");
  // The next entry reuses the tables and updates its rows.
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_CUSTO_MEDIO = 200 where ITEM_ESTOQUE = 10"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_DOCUMENTO = '2026-12-12'"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(tabelas(), "5:PRECO_PUBLICO_1.2 6:PRECO_A_VISTA_1.2");
  EXPECT_EQ(itens(), "5/10=48.00@2026-12-12 5/11=15.00@2026-12-12 6/10=48.00@2026-12-12 6/11=15.00@2026-12-12");
  // Another dealership of the company takes the numbers after them, from the same counter.
  apl.SetRevenda(3);
  Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA) values (1, 3)"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(tabelas(), "5:PRECO_PUBLICO_1.2 6:PRECO_A_VISTA_1.2 7:PRECO_PUBLICO_1.3 8:PRECO_A_VISTA_1.3");
  // A dealership without a parameters row makes its two tables once and finds them again by name,
  // for the invoice's next part and its next posting alike.
  apl.SetRevenda(4);
  for (int vez = 1; vez <= 2; ++vez) {
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(tabelas(), "5:PRECO_PUBLICO_1.2 6:PRECO_A_VISTA_1.2 7:PRECO_PUBLICO_1.3 8:PRECO_A_VISTA_1.3 "
                         "9:PRECO_PUBLICO_1.4 10:PRECO_A_VISTA_1.4")
        << vez;
    EXPECT_EQ(Le(QStringLiteral("select list(TABELA || '/' || ITEM_ESTOQUE, ' ') from (select * from "
                                "PEC_TABELA_PRECO_ITEM where TABELA > 8 order by TABELA, ITEM_ESTOQUE)"))
                  .toString(),
              "9/10 9/11 10/10 10/11")
        << vez;
  }
  EXPECT_EQ(Le(QStringLiteral("select count(*) from PEC_PARAMETRO where REVENDA = 4")).toInt(), 0);
  // At dealership 1 the parts' own prices change even when the group prices per dealership.
  apl.SetRevenda(1);
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Peca(), "48.00 48.00 50.00 2026-12-12 2026-01-01");
}

TEST_F(Precos, DevolucaoTransferenciaSaidaECancelamentoNaoMexem) {
  for (const char *t : {"('E02', 'E', 'D')", "('E03', 'E', 'T')"})
    Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ") +
            QString::fromLatin1(t));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 50"));
  Nota(200, "E02", 1, 10, 10, 0);
  Nota(201, "E03", 1, 10, 10, 0);
  Nota(202, "S01", 1, 10, 10, 0);
  ASSERT_EQ(Posta(200, "E02", "N"), 0) << peca().MsgErroTransacao.toStdString();
  ASSERT_EQ(Posta(201, "E03", "N"), 0) << peca().MsgErroTransacao.toStdString();
  ASSERT_EQ(Posta(202, "S01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONFERENCIA = 0"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CONFERENCIA = 'N' where NUMERO_NOTA_FISCAL = 100"));
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Peca(), "45.00 50.00 - 2026-01-01 -");
  EXPECT_EQ(UltimaCompra(), "- 0 0.0000");
}

// Secondary quantities of one part by the invoice's subtype: each case posts 5 units against the
// stock row as written, then reads the accounting, third-party, litigation, owned-by-others and
// negotiation quantities and the movement counter.
TEST_F(Lancamento, QuantidadesSecundariasPorSubtipoComLimite) {
  for (const char *t : {"('E05', 'E', 'L')", "('S05', 'S', 'S')", "('E06', 'E', 'P')", "('S06', 'S', 'P')",
                        "('E07', 'E', 'D')", "('S08', 'S', 'S')"})
    Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ") +
            QString::fromLatin1(t));
  // Contact 8 has committed the part on a counter sale.
  Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, COMPROMETIDO, "
                         "CONTATO_BOUTIQUE) values (1, 2, 8, 10, 1, 'S', 'N')"));
  // 700 sent 5 to third parties; 701 brings them back.
  Nota(700, "S08", 5, 50, 50, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO = 7700 where NUMERO_NOTA_FISCAL = 700"));
  Nota(701, "E07", 5, 50, 50, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO_ORIGINAL = 7700 where NUMERO_NOTA_FISCAL = 701"));
  const QString colunas =
      QStringLiteral("QTD_CONTABIL, QTD_TERCEIROS, QTD_LITIGIO, QTD_PERTENCE_TERCEIROS, QTD_NEGOCIACAO, ORDEM_TRANSACAO");
  struct Caso {
    const char *tipo, *operacao;
    bool pertence;
    const char *origem, *antes, *depois;
  } casos[] = {
      // Litigation moves the accounting quantity too; undoing it never leaves litigation below 0,
      // and the value floor stops the accounting quantity at 0.
      {"E05", "N", true, "null", "4 0 0 0 0 7", "9 0 5 0 0 9"},
      {"E05", "C", true, "null", "4 0 2 0 0 7", "0 0 0 0 0 9"},
      // Parts sent to third parties release the contact's negotiation, and come back to 0, not
      // below, when the sending is undone; the recount after the items then leaves the
      // negotiation to what other counter sales commit (none here).
      {"S05", "N", true, "null", "20 0 0 0 5 7", "20 5 0 0 0 8"},
      {"S05", "N", true, "null", "20 0 0 0 7 7", "20 5 0 0 0 8"},
      {"S05", "C", true, "null", "20 3 0 0 0 7", "20 0 0 0 0 8"},
      // Parts owned by others: an entry adds them; without the setting only a quantity below a
      // hundredth is cleared.
      {"E06", "N", true, "null", "4 0 0 0 0 7", "4 0 0 5 0 8"},
      {"E06", "N", false, "null", "4 0 0 -0.5 0 7", "4 0 0 0 0 7"},
      // Their exit lowers them only from the counter attendance; elsewhere it counts the movement.
      {"S06", "N", true, "ATENDIMENTOBALCAO", "4 0 0 10 0 7", "4 0 0 5 0 8"},
      {"S06", "N", true, "null", "4 0 0 10 0 7", "4 0 0 10 0 8"},
      // Goods sent to third parties come back out of that quantity; they never left the stock.
      {"E07", "N", true, "null", "4 5 0 0 0 7", "4 0 0 0 0 8"},
  };
  int numero = 710;
  for (const Caso &c : casos) {
    const QStringList a = QString::fromLatin1(c.antes).split(QLatin1Char(' '));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = %1, QTD_TERCEIROS = %2, QTD_LITIGIO = %3, "
                           "QTD_PERTENCE_TERCEIROS = %4, QTD_NEGOCIACAO = %5, ORDEM_TRANSACAO = %6, QTD_CONFERENCIA = 0, "
                           "QTD_COMPROMETIDA = 0")
                .arg(a[0], a[1], a[2], a[3], a[4], a[5]));
    const bool retorno = QString::fromLatin1(c.tipo) == u"E07";
    const int n = retorno ? 701 : numero++;
    if (!retorno) {
      Nota(n, c.tipo, 5, 50, 50, 0);
      Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 8 where NUMERO_NOTA_FISCAL = %1").arg(n));
    }
    ASSERT_EQ(Posta(n, c.tipo, c.operacao, c.pertence, 2, nullptr, c.origem), 0)
        << c.tipo << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(colunas), QString::fromLatin1(c.depois)) << c.tipo << c.operacao << c.antes << c.origem;
  }
}

TEST_F(Lancamento, ArmazemDoClienteGuardaOQueVoltaESoTiraDoQueHa) {
  for (const char *t : {"('E09', 'E', 'Z')", "('E10', 'E', 'D')"})
    Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ") +
            QString::fromLatin1(t));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 20"));
  auto armazem = [&] {
    return Le(QStringLiteral("select list(CLIENTE_ARMAZEM || '@' || ANO || '/' || MES || '=' || cast(QUANTIDADE as "
                             "numeric(9,1)), ' ') from (select * from PEC_ITEM_ARMAZEM order by CLIENTE_ARMAZEM, ANO, MES)"))
        .toString();
  };
  struct Caso {
    int nota;
    const char *tipo;
    double qtd;
    int clienteArmazem;
    const char *data, *depois;
  } casos[] = {
      // A warehouse movement of the invoice's customer (90) creates its row of the month, then adds.
      {800, "E09", 3, 0, "2026-12-11", "90@2026/12=3.0"},
      {801, "E09", 2, 0, "2026-12-20", "90@2026/12=5.0"},
      // A return into the line's warehouse customer 91 without a row of that month makes the row,
      // as a warehouse movement would: the returned parts are not dropped.
      {802, "E10", 1, 91, "2026-12-11", "90@2026/12=5.0 91@2026/12=1.0"},
      // A sale from customer 90's warehouse lowers its row, never below 0.
      {803, "S01", 4, 90, "2026-12-11", "90@2026/12=1.0 91@2026/12=1.0"},
      {804, "S01", 4, 90, "2026-12-11", "90@2026/12=0.0 91@2026/12=1.0"},
      // A sale with nothing in the month's warehouse row takes nothing (there is no row for 92).
      {806, "S01", 2, 92, "2026-12-11", "90@2026/12=0.0 91@2026/12=1.0"},
      // A return into a row the sales left at 0 is added to it.
      {807, "E10", 2, 90, "2026-12-12", "90@2026/12=2.0 91@2026/12=1.0"},
      // Another month is another row.
      {805, "E09", 1, 0, "2027-01-02", "90@2026/12=2.0 90@2027/1=1.0 91@2026/12=1.0"},
  };
  for (const Caso &c : casos) {
    Nota(c.nota, c.tipo, c.qtd, 10, 10, 0);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CLIENTE = 90, DTA_ENTRADA_SAIDA = '%1' where NUMERO_NOTA_FISCAL "
                           "= %2")
                .arg(QString::fromLatin1(c.data))
                .arg(c.nota));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CLIENTE_ARMAZEM = %1 where NUMERO_NOTA_FISCAL = %2")
                .arg(c.clienteArmazem)
                .arg(c.nota));
    ASSERT_EQ(Posta(c.nota, c.tipo, "N"), 0) << c.nota << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(armazem(), QString::fromLatin1(c.depois)) << c.nota;
  }
  // Undoing what the postings did: cancelling the sale that emptied customer 90's December row gives
  // its 4 back, though the row holds 2 by now; cancelling the sale that found no row for 92 makes none.
  ASSERT_EQ(Posta(804, "S01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(armazem(), QStringLiteral("90@2026/12=6.0 90@2027/1=1.0 91@2026/12=1.0"));
  ASSERT_EQ(Posta(806, "S01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(armazem(), QStringLiteral("90@2026/12=6.0 90@2027/1=1.0 91@2026/12=1.0"));
  // Cancelling the return 807 takes its 2 out again.
  ASSERT_EQ(Posta(807, "E10", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(armazem(), QStringLiteral("90@2026/12=4.0 90@2027/1=1.0 91@2026/12=1.0"));

  // A warehouse movement that takes parts out lowers the month's row; in a month without a row it
  // takes nothing and makes no row holding what it took, nor does its cancellation.
  Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S09', 'S', 'Z')"));
  for (const auto &[nota, data] : {std::pair{808, "2026-12-11"}, std::pair{809, "2026-11-05"}}) {
    Nota(nota, "S09", nota - 807, 10, 10, 0);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CLIENTE = 90, DTA_ENTRADA_SAIDA = '%1' where "
                           "NUMERO_NOTA_FISCAL = %2")
                .arg(QString::fromLatin1(data))
                .arg(nota));
    ASSERT_EQ(Posta(nota, "S09", "N"), 0) << nota << peca().MsgErroTransacao.toStdString();
  }
  EXPECT_EQ(armazem(), QStringLiteral("90@2026/12=3.0 90@2027/1=1.0 91@2026/12=1.0"));
  ASSERT_EQ(Posta(809, "S09", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(armazem(), QStringLiteral("90@2026/12=3.0 90@2027/1=1.0 91@2026/12=1.0"));
  ASSERT_EQ(Posta(808, "S09", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(armazem(), QStringLiteral("90@2026/12=4.0 90@2027/1=1.0 91@2026/12=1.0"));
}

TEST_F(Lancamento, DatasOrdemEDisponivelNaLinhaDaNota) {
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set DTA_PRIM_ENTRADA = '1900-01-01', QTD_PEDIDA = 2, QTD_NEGOCIACAO = 1, "
                         "QTD_RES_OFICINA = 0"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2026-12-11'"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CONFERENCIA = 'N'"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  auto datas = [&] {
    return Le(QStringLiteral("select coalesce(cast(DTA_ULT_ENTRADA as date), '-') || ' ' || coalesce(QTD_ULT_ENTRADA, 0) || "
                             "' ' || coalesce(CUS_ULT_ENTRADA, 0) || ' ' || coalesce(cast(DTA_PRIM_ENTRADA as date), '-') "
                             "|| ' ' || coalesce(cast(DTA_SAIDA as date), '-') || ' ' || coalesce(DSM_ENVIO_CORRECAO, '-') "
                             "|| ' ' || iif(DTA_ESTOQUE_ALTERADO is null, 'n', 's') from PEC_ITEM_REVENDA where "
                             "ITEM_ESTOQUE = 10"))
        .toString();
  };
  // The first entry replaces the placeholder date; the unit cost is 150 / 5.
  EXPECT_EQ(datas(), "2026-12-11 5.000 30.0000 2026-12-11 - - s");
  // Stock 9 and 2 on order, less 1 negotiated and 1 committed: 9 free, plus the line's 5.
  EXPECT_EQ(Le(QStringLiteral("select ORDEM_TRANSACAO || ' ' || QTD_DISPONIVEL from FAT_MOVIMENTO_ITEM where "
                              "NUMERO_NOTA_FISCAL = 100"))
                .toString(),
            "8 14.000");
  // A later entry keeps the first entry date; a null first entry stays null.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2026-12-12'"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(datas(), "2026-12-12 5.000 30.0000 2026-12-11 - - s");
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set DTA_PRIM_ENTRADA = null"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(datas(), "2026-12-12 5.000 30.0000 - - - s");
  // An exit dates the last exit; a Scania dealer's also asks for the correction to be sent.
  apl.SetMarca(QStringLiteral("SCA"));
  Nota(101, "S01", 1, 10, 10, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2026-12-13' where NUMERO_NOTA_FISCAL = 101"));
  ASSERT_EQ(Posta(101, "S01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(datas(), "2026-12-12 5.000 30.0000 - 2026-12-13 N s");
}

TEST_F(Lancamento, DemandaDoMesPorDepartamentoSoNoMesEAnoCorrentes) {
  TdmGeral geral;
  const QDate hoje = QDate::currentDate();
  for (const char *t : {"('S02', 'S', 'T')"})
    Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ") +
            QString::fromLatin1(t));
  Executa(QStringLiteral("update FAT_TIPO_TRANSACAO set ATUALIZA_DEMANDA = 'S'"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 50, DEMANDA_MES = 0, OCORRENCIA_VENDAS = 0, "
                         "DEMANDA_BALCAO = 0, DEMANDA_OFICINA = 0, DEMANDA_TELEMARK = 0"));
  Executa(QStringLiteral("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 2, 3, "
                         "'O')"));
  const QString colunas =
      QStringLiteral("DEMANDA_MES, OCORRENCIA_VENDAS, DEMANDA_BALCAO, DEMANDA_OFICINA, DEMANDA_TELEMARK");
  struct Caso {
    int nota;
    const char *tipo, *operacao;
    int anos, departamento;
    const char *transf, *depois;
  } casos[] = {
      // A workshop sale of this month counts for the month and the workshop; its cancellation
      // takes it back.
      {900, "S01", "N", 0, 3, "N", "2 1 0 2 0"},
      {900, "S01", "C", 0, 3, "N", "0 0 0 0 0"},
      // The same month of last year is not this month's demand.
      {901, "S01", "N", 1, 3, "N", "0 0 0 0 0"},
      // A transfer counts only when its type says so, at the counter without a department.
      {902, "S02", "N", 0, 0, "N", "0 0 0 0 0"},
      {903, "S02", "N", 0, 0, "S", "2 1 2 0 0"},
  };
  for (const Caso &c : casos) {
    if (QString::fromLatin1(c.operacao) == u"N") {
      Nota(c.nota, c.tipo, 2, 10, 10, 0);
      Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '%1', DEPARTAMENTO = %2 where "
                             "NUMERO_NOTA_FISCAL = %3")
                  .arg(hoje.addYears(-c.anos).toString(Qt::ISODate))
                  .arg(c.departamento ? QString::number(c.departamento) : QStringLiteral("null"))
                  .arg(c.nota));
    }
    Executa(QStringLiteral("update FAT_TIPO_TRANSACAO set ATUALIZA_DEMANDA_TRANSF = '%1'").arg(QString::fromLatin1(c.transf)));
    // Another invoice of the month keeps the month's demand from being started over.
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'F', DTA_ENTRADA_SAIDA = '2026-12-01' where "
                           "NUMERO_NOTA_FISCAL = 100"));
    ASSERT_EQ(Posta(c.nota, c.tipo, c.operacao), 0) << c.nota << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(colunas), QString::fromLatin1(c.depois)) << c.nota << c.operacao;
  }
}

// The month's demand survives while another finalised invoice of the part lies in the month,
// whatever its time of day: the entry date is a timestamp, and the last day runs to 23:59:59.
TEST_F(Lancamento, DemandaDoMesContaOUltimoDiaAteAMeiaNoite) {
  Nota(300, "S01", 1, 10, 10, 0);
  struct Caso {
    const char *data;
    const char *demanda;  // DEMANDA_MES after the posting: 5 kept, 0 started over
  } casos[] = {
      {"2026-12-31 23:59:59", "5"}, {"2026-12-31 10:30:00", "5"}, {"2026-12-01 00:00:00", "5"},
      {"2026-11-30 23:59:59", "0"}, {"2027-01-01 00:00:00", "0"},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'F', DTA_ENTRADA_SAIDA = '%1' where NUMERO_NOTA_FISCAL "
                           "= 300")
                .arg(QString::fromLatin1(c.data)));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set DEMANDA_MES = 5"));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(QStringLiteral("DEMANDA_MES")), QString::fromLatin1(c.demanda)) << c.data;
  }
}

// Only the posted invoice is left out of the month's count: a finalised sale of the part that
// happens to carry the same number (another type, another series) still keeps the demand, and so
// do two of them; the posted invoice alone, or a sale of another month, starts it over.
TEST_F(Lancamento, DemandaDoMesSoDeixaDeForaANotaLancada) {
  const QString outras = QStringLiteral(" where not (TIPO_TRANSACAO = 'E01' and SERIE_NOTA_FISCAL = 'U')");
  struct Caso {
    QStringList notas;  // "type series date" of the other finalised invoices numbered 100
    const char *demanda;  // DEMANDA_MES after the posting: 5 kept, 0 started over
  } casos[] = {
      {{"S01 U 2026-12-05"}, "5"},
      {{"E01 2 2026-12-05"}, "5"},
      {{"S01 U 2026-12-05", "S01 2 2026-12-09"}, "5"},
      {{"S01 U 2026-11-05"}, "0"},
      {{}, "0"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.notas.join(u',').toStdString());
    Executa(QStringLiteral("delete from FAT_MOVIMENTO_ITEM") + outras);
    Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA") + outras);
    for (const QString &n : c.notas) {
      const QStringList p = n.split(u' ');
      const QString chave = QStringLiteral("1, 2, 100, '%1', '%2', 1").arg(p[1], p[0]);
      Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                             "TIPO_TRANSACAO, CONTADOR, STATUS, DTA_ENTRADA_SAIDA) values (%1, 'F', '%2')")
                  .arg(chave, p[2]));
      Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                             "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE) values (%1, 1, 10, 1)")
                  .arg(chave));
    }
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set DEMANDA_MES = 5"));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(QStringLiteral("DEMANDA_MES")), QString::fromLatin1(c.demanda));
  }
}

// An entry that receives order P1 of dealership 2: the posting's clock starts at 14/12/2026 10:00
// and the invoice was keyed by user 7.
class Pedidos : public Lancamento {
 protected:
  void SetUp() override {
    Lancamento::SetUp();
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 50, QTD_PEDIDA = 20"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set USUARIO = 7, DTA_ENTRADA_SAIDA = '2026-12-11'"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'P1', REVENDA_PEDIDO = 2, CONFERENCIA = 'N'"));
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set ITEM_EDICAO = '10-A', DES_ITEM_ESTOQUE = 'O''RING', "
                           "ITEM_ESTOQUE_PUB = 'P-10'"));
  }
  // "time from>to subject" of every message, oldest last.
  QStringList Mensagens() {
    auto outra = db.OpenAnother();
    auto st = outra->Prepare(QStringLiteral("select substring(cast(cast(DTA_MENSAGEM as time) as varchar(13)) from 1 for "
                                            "8), USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO from GER_MENSAGEM order by "
                                            "DTA_MENSAGEM desc, USUARIO_DESTINO"));
    st->Execute();
    QStringList r;
    while (st->Fetch())
      r << QStringLiteral("%1 %2>%3 %4")
               .arg(st->GetValue(0).toString())
               .arg(st->GetValue(1).toInt())
               .arg(st->GetValue(2).toInt())
               .arg(st->GetValue(3).toString());
    return r;
  }
  QString Linha() {
    return Le(QStringLiteral("select cast(QTDE_BAIXADA as integer) || ' ' || SITUACAO || ' ' || coalesce(cast(DTA_BAIXA "
                             "as date), '-') from PEC_ITEM_PEDIDO where PEDIDO = 'P1'"))
        .toString();
  }
};

TEST_F(Pedidos, DivergenciaFordEGMSoAcimaDaTolerancia) {
  TdmGeral geral;
  Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, MARCA) values (1, 2, 'FORD')"));
  // A loyalty cost of 100 x 0.30004 = 30.004, taken as 30.00.
  Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set MARCA = 'FORD', PRECO_A_VISTA = 100, ALIQUOTA_IPI = 0, BASE_PIS = 1, "
                         "BASE_COFINS = 1, PRECO_ALTERNATIVO = 0"));
  Executa(QStringLiteral("insert into FOR_PARAMETRO (EMPRESA, REVENDA, PERC_FIDELIDADE, FAT_AJUSTE_SP, OPC_CALC_REPOS, "
                         "TOLERANCIA_FP9, USU_EMAIL_FP9) values (1, 2, 0, 0.30004, 'S', 10, 55)"));
  Executa(QStringLiteral("insert into GMC_PARAMETRO (EMPRESA, REVENDA, TOLERANCIA_NP, USU_EMAIL_NP) values (1, 2, 10, 66)"));
  struct Caso {
    const char *marca;
    double qtd, valor, descontoLinha;  // a negative discount: no order line
    bool mensagem;
    double precoGM;  // the part's maker reference price
  } casos[] = {
      {"FORD", 3, 100.00, -1, false, 0},  // 90.00 expected: 10.00 is the tolerance itself
      {"FORD", 3, 100.01, -1, true, 0},
      {"FORD", 3, 80.00, -1, false, 0},   // a cheaper invoice never triggers
      {"FORD", 2.5, 85.00, -1, false, 0},  // 2.5 x 30.00 = 75.00 expected, not 2 or 3 units
      {"FORD", 2.5, 85.01, -1, true, 0},
      {"FORD", 3.5, 115.00, -1, false, 0},  // 105.00 expected
      {"FORD", 3.5, 115.01, -1, true, 0},
      {"FORD", 3, 91.00, 10, false, 0},   // the batch discount of the line: 27.00 a unit
      {"FORD", 3, 91.01, 10, true, 0},
      {"VW", 3, 500, -1, false, 0},
      {"GM", 3, 500.00, -1, false, 0},  // no reference price: nothing to compare with
      {"GM", 3, 16.00, -1, false, 2},   // 6.00 expected: 10.00 is the tolerance itself
      {"GM", 3, 16.01, -1, true, 2},
      {"GM", 3, 15.01, 50, true, 2},    // the line's discount: 1.00 a unit
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("delete from GER_MENSAGEM"));
    Executa(QStringLiteral("delete from PEC_ITEM_PEDIDO"));
    if (c.descontoLinha >= 0)
      Executa(QStringLiteral("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA, "
                             "QTDE_BAIXADA, SITUACAO, PERC_DESC_LOTE_ECONOMICO) values (1, 2, 'P1', 10, 100, 0, '0', %1)")
                  .arg(c.descontoLinha));
    Executa(QStringLiteral("update GER_REVENDA set MARCA = '%1'").arg(QString::fromLatin1(c.marca)));
    Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set PRECO_ALTERNATIVO = %1").arg(c.precoGM));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = %1, VAL_TOTAL_NOTA_ITEM = %2").arg(c.qtd).arg(c.valor));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_MENSAGEM")).toInt(), c.mensagem ? 1 : 0)
        << c.marca << " " << c.qtd << " " << c.valor;
  }
  // The last GM message, from the invoice's user to the GM recipient, with the apostrophe kept.
  EXPECT_EQ(Mensagens(), QStringList{QStringLiteral("09:59:59 7>66 DIVERGÊNCIA DE VALORES ENTR. PEÇAS GM")});
  EXPECT_EQ(Le(QStringLiteral("select MENSAGEM from GER_MENSAGEM")).toString(),
            QStringLiteral("DIVERGÊNCIA DE VALORES NA NOTA FISCAL 100 - U\n\nITEM 10-A - O'RING\n\nVALOR DA NOTA FISCAL "
                           "15,01\n\nVALOR CALCULADO PELO SISTEMA 3,00\n\nVALOR DA DIFERENÇA 12,01\n\nVALOR DE TOLERÂNCIA "
                           "10,00"));
  // A Ford part with no loyalty cost (no cash price) has nothing to be compared with either.
  Executa(QStringLiteral("delete from GER_MENSAGEM"));
  Executa(QStringLiteral("delete from PEC_ITEM_PEDIDO"));
  Executa(QStringLiteral("update GER_REVENDA set MARCA = 'FORD'"));
  Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set PRECO_A_VISTA = 0"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 3, VAL_TOTAL_NOTA_ITEM = 500"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_MENSAGEM")).toInt(), 0);
}

TEST_F(Pedidos, UmRelogioPorPostagemRecuaAteOSegundoLivre) {
  TdmGeral geral;
  Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, MARCA) values (1, 2, 'GM')"));
  Executa(QStringLiteral("insert into GMC_PARAMETRO (EMPRESA, REVENDA, TOLERANCIA_NP, USU_EMAIL_NP) values (1, 2, 0, 66)"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_TOTAL_NOTA_ITEM = 10"));
  Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 11, 'P-11')"));
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
                         "VAL_ESTOQUE_SEM_ICMSRET, BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, QTD_CONFERENCIA, QTD_COMPROMETIDA, "
                         "ORDEM_TRANSACAO) values (1, 2, 11, 0, 0, 0, 0, 0, 0, 0, 0)"));
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, CONFERENCIA, PEDIDO, "
                         "VAL_TOTAL_NOTA_ITEM) values (1, 2, 100, 'U', 'E01', 1, 2, 11, 1, 5, 'N', 'P1', 10)"));
  Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set PRECO_ALTERNATIVO = 1"));
  // An older message holds 09:59:59 for the same sender and recipient; another recipient's does not count.
  Executa(QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO) values "
                         "('2026-12-14 09:59:59', 7, 66, 'antiga')"));
  Executa(QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO) values "
                         "('2026-12-14 09:59:58', 7, 67, 'outra')"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Mensagens(), (QStringList{QStringLiteral("09:59:59 7>66 antiga"), QStringLiteral("09:59:58 7>66 DIVERGÊNCIA DE VALORES ENTR. PEÇAS GM"),
                                      QStringLiteral("09:59:58 7>67 outra"), QStringLiteral("09:59:57 7>66 DIVERGÊNCIA DE VALORES ENTR. PEÇAS GM")}));
}

TEST_F(Pedidos, LinhaDoPedidoBaixadaEReabertaPelaQuantidadeDaNota) {
  Executa(QStringLiteral("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA, QTDE_BAIXADA, "
                         "SITUACAO) values (1, 2, 'P1', 10, 10, 4, '2')"));
  struct Caso {
    double qtd;
    const char *operacao;
    int baixadaAntes;
    const char *depois;
  } casos[] = {
      {6, "N", 4, "10 3 2026-12-11"},
      {5, "N", 4, "9 2 2026-12-11"},
      {8, "N", 4, "10 3 2026-12-11"},
      // Undoing gives back the invoice's quantity, not what earlier invoices received ...
      {5, "C", 9, "4 2 -"},
      // ... and reopens the line when nothing is left received.
      {10, "C", 10, "0 0 -"},
      {10, "E", 6, "0 0 -"},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = %1, SITUACAO = '2', DTA_BAIXA = null").arg(c.baixadaAntes));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = %1").arg(c.qtd));
    // The undoings are of posted lines from before what each received was kept on them (a
    // deletion after a cancellation moves nothing).
    if (QString::fromLatin1(c.operacao) != u"N") {
      Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QTDE_BAIXADA_PEDIDO = null, QTD_PEDIDA_BAIXADA = null"));
      Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'F' where NUMERO_NOTA_FISCAL = 100"));
    }
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 50, QTD_PEDIDA = 20, QTD_CONFERENCIA = 0"));
    ASSERT_EQ(Posta(100, "E01", c.operacao), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Linha(), QString::fromLatin1(c.depois)) << c.qtd << c.operacao << c.baixadaAntes;
    // What arrives is no longer on order; what goes back is on order again.
    EXPECT_EQ(Colunas(QStringLiteral("QTD_PEDIDA")), QString::number(QString::fromLatin1(c.operacao) == u"N" ? 20 - c.qtd : 20 + c.qtd));
  }
  // An order of another dealership gets its quantity on order back there (the invoice deleted
  // above is entered again).
  Nota(100, "E01", 10, 150, 140, 0);
  Executa(QStringLiteral("update PEC_ITEM_PEDIDO set REVENDA = 3, QTDE_BAIXADA = 10"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'P1', REVENDA_PEDIDO = 3"));
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_PEDIDA) values (1, 3, 10, 0)"));
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(QStringLiteral("QTD_PEDIDA"), 10, 3), "10");
  EXPECT_EQ(Linha(), "0 0 -");
}

// A receipt stops at what the order line had open, and undoing the invoice gives back what it
// received there, not its quantity: 10 ordered and 4 received, an invoice of 8 receives 6 and,
// undone, leaves the 4. Each invoice on one line gives back its own part, once.
TEST_F(Pedidos, DesfazerDevolveSoOQueANotaBaixou) {
  Executa(QStringLiteral("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA, QTDE_BAIXADA, "
                         "SITUACAO) values (1, 2, 'P1', 10, 10, 4, '2')"));
  auto baixou = [&](int Nota) {
    return Le(QStringLiteral("select QTDE_BAIXADA_PEDIDO from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = %1")
                  .arg(Nota))
        .toDouble();
  };
  struct Caso {
    double qtd;
    const char *desfaz;
    double baixou;
    const char *postada;
  } casos[] = {
      {8, "C", 6, "10 3 2026-12-11"},
      {8, "E", 6, "10 3 2026-12-11"},
      {5, "C", 5, "9 2 2026-12-11"},
      {6, "E", 6, "10 3 2026-12-11"},
      {2.25, "C", 2.25, "6 2 2026-12-11"},
  };
  // A new invoice like the fixture's, on order P1.
  auto nota = [&](int Numero, double Qtd) {
    Nota(Numero, "E01", Qtd, 150, 140, 0);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set USUARIO = 7, DTA_ENTRADA_SAIDA = '2026-12-11' where "
                           "NUMERO_NOTA_FISCAL = %1")
                .arg(Numero));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'P1', REVENDA_PEDIDO = 2 where "
                           "NUMERO_NOTA_FISCAL = %1")
                .arg(Numero));
  };
  int numero = 200;
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = 4, SITUACAO = '2', DTA_BAIXA = null"));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 50, QTD_PEDIDA = 20, QTD_CONFERENCIA = 0"));
    nota(++numero, c.qtd);
    ASSERT_EQ(Posta(numero, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Linha(), QString::fromLatin1(c.postada)) << c.qtd;
    EXPECT_DOUBLE_EQ(baixou(numero), c.baixou) << c.qtd;
    ASSERT_EQ(Posta(numero, "E01", c.desfaz), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Linha(), "4 2 -") << c.qtd << c.desfaz;
    EXPECT_EQ(baixou(numero), 0) << c.qtd;
  }

  // One invoice receives 3 (4 to 7), the next the 3 left of its 8. Undone, each gives back its
  // own. Deleted after its cancellation, an invoice gives back nothing more: the line stays as a
  // later invoice closed it.
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 50, QTD_PEDIDA = 20, QTD_CONFERENCIA = 0"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 3 where NUMERO_NOTA_FISCAL = 100"));
  nota(101, 8);
  nota(102, 6);
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  ASSERT_EQ(Posta(101, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Linha(), "10 3 2026-12-11");
  EXPECT_EQ(baixou(100), 3);
  EXPECT_EQ(baixou(101), 3);
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Linha(), "7 2 -");
  ASSERT_EQ(Posta(101, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Linha(), "4 2 -");
  ASSERT_EQ(Posta(102, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Linha(), "10 3 2026-12-11");
  ASSERT_EQ(Posta(101, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Linha(), "10 3 2026-12-11");
}

// What is on order stops at nothing when an entry arrives, and undoing the entry puts back what
// it took, not its quantity: 3 on order, an entry of 5 leaves 0 and, undone, 3 (not 5). A
// deletion after the cancellation puts back nothing more. Lines posted before what they took was
// kept put back their quantity.
TEST_F(Pedidos, DesfazerDevolveAoPedidoSoOQueAEntradaTirou) {
  auto tirou = [&](int Nota) {
    return Le(QStringLiteral("select QTD_PEDIDA_BAIXADA from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = %1")
                  .arg(Nota))
        .toDouble();
  };
  struct Caso {
    double pedida, qtd;
    const char *desfaz;
    double tirou, postada, desfeita, excluida;  // QTD_PEDIDA after each step
  } casos[] = {
      {3, 5, "C", 3, 0, 3, 3},
      {3, 5, "E", 3, 0, 3, 3},
      {20, 5, "C", 5, 15, 20, 20},
      {2.5, 2.25, "C", 2.25, 0.25, 2.5, 2.5},
      {0, 4, "C", 0, 0, 0, 0},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 50, QTD_PEDIDA = %1, QTD_CONFERENCIA = 0").arg(c.pedida));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = %1, QTD_PEDIDA_BAIXADA = null").arg(c.qtd));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(QStringLiteral("QTD_PEDIDA")), QString::number(c.postada)) << c.pedida << " " << c.qtd;
    EXPECT_DOUBLE_EQ(tirou(100), c.tirou) << c.pedida << " " << c.qtd;
    ASSERT_EQ(Posta(100, "E01", c.desfaz), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(QStringLiteral("QTD_PEDIDA")), QString::number(c.desfeita)) << c.pedida << " " << c.qtd;
    if (QString::fromLatin1(c.desfaz) == u"C") {
      ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
      EXPECT_EQ(Colunas(QStringLiteral("QTD_PEDIDA")), QString::number(c.excluida)) << c.pedida << " " << c.qtd;
    }
    // The deleted invoice is entered again for the next case.
    Nota(100, "E01", c.qtd, 150, 140, 0);
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'P1', REVENDA_PEDIDO = 2, CONFERENCIA = 'N'"));
  }
  // A line posted before the amount was kept: its quantity goes back, once.
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_PEDIDA = 1"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 4, QTD_PEDIDA_BAIXADA = null"));
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(QStringLiteral("QTD_PEDIDA")), "5");
  ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(QStringLiteral("QTD_PEDIDA")), "5");
}

// Pending parts of order P1: attendances 41, 42 and 43 (oldest first) wait for 4, 3 and 3.
class Pendentes : public Pedidos {
 protected:
  void SetUp() override {
    Pedidos::SetUp();
    geral = std::make_unique<TdmGeral>();
    funcoes = std::make_unique<TdmFuncoesGerais>();
    Executa(QStringLiteral("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA, QTDE_BAIXADA, "
                           "SITUACAO) values (1, 2, 'P1', 10, 30, 0, '0')"));
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (500, 'D''AVILA')"));
    struct {
      int contato, dia, abriu;
      double qtd;
    } pendentes[] = {{43, 3, 20, 3}, {41, 1, 30, 4}, {42, 2, 31, 3}};
    for (const auto &p : pendentes) {
      Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, QUANTIDADE, "
                             "STATUS_PROVIDENCIA, PEDIDO, REVENDA_PEDIDO, USUARIO_SOLICITANTE) values (1, 2, 10, %1, 1, "
                             "%2, '3', 'P1', 2, 40)")
                  .arg(p.contato)
                  .arg(p.qtd));
      Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, USUARIO_ABRIU, CLIENTE) "
                             "values (1, 2, %1, '2026-11-0%2', %3, 500)")
                  .arg(p.contato)
                  .arg(p.dia)
                  .arg(p.abriu));
    }
  }
  void TearDown() override {
    funcoes.reset();
    geral.reset();
    Pedidos::TearDown();
  }
  QString Status() {
    return Le(QStringLiteral("select list(trim(CONTATO || ':' || trim(STATUS_PROVIDENCIA) || iif(DTA_ULT_ALT is null or "
                             "DTA_ULT_ALT = '2026-12-14', '', '?')), ' ') from (select * from OFI_PECA_PENDENTE order by CONTATO, "
                             "REVENDA)"))
        .toString();
  }
  // Counter attendances 41 and 42 (43 left out) wait on order P1, their counter lines of Linha41
  // and Linha42 units committing nothing; invoices 100 and 101 of the order, of Nota100 and
  // Nota101 units, are then posted in turn.
  void DuasNotasParaDoisBalcoes(double Linha41, double Linha42, double Nota100, double Nota101) {
    apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 14));
    Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')"));
    Executa(QStringLiteral("delete from OFI_PECA_PENDENTE where CONTATO = 43"));
    Executa(QStringLiteral("update CAC_CONTATO set ORIGEM = 'P', SITUACAO = 'A'"));
    for (int contato : {41, 42})
      Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, "
                             "QUANTIDADE, QTDE_COMPROMETIDA, COMPROMETIDO) values (1, 2, %1, 10, 0, %2, 0, 'N')")
                  .arg(contato)
                  .arg(contato == 41 ? Linha41 : Linha42));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = %1").arg(Nota100));
    Nota(101, "E01", Nota101, 150, 140, 0);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set USUARIO = 7, DTA_ENTRADA_SAIDA = '2026-12-11'"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'P1', REVENDA_PEDIDO = 2, CONFERENCIA = 'N'"));
    for (int nota : {100, 101}) ASSERT_EQ(Posta(nota, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  }
  std::unique_ptr<TdmGeral> geral;
  std::unique_ptr<TdmFuncoesGerais> funcoes;
};

// A counter attendance closed before its part arrived takes nothing: the part is concluded ('8')
// with the quantity it asked for, and deleting the invoice reopens it waiting for that quantity,
// not for the invoice's.
// An entry whose line for order P1 commits the 4 units counter attendance 41 waits for, and whose
// later line of another part is a conference one (which commits nothing from there on): the
// arrival at the attendance takes the commitment off as it moves the units into the counter sale.
// It was handed the setting as the conference line left it, so the 4 stayed committed beside the
// 4 negotiated, twice reserved.
TEST_F(Pendentes, LinhaDeConferenciaDepoisNaoDeixaOCompromissoDaChegada) {
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 14));
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')"));
  Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, COMPROMETE_ITEM_PENDENTE) values (1, 2, 'S')"));
  Executa(QStringLiteral("delete from OFI_PECA_PENDENTE where CONTATO <> 41"));
  Executa(QStringLiteral("update CAC_CONTATO set ORIGEM = 'P', SITUACAO = 'A'"));
  Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, "
                         "QTDE_COMPROMETIDA, COMPROMETIDO) values (1, 2, 41, 10, 0, 4, 0, 'N')"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = 0, QTD_NEGOCIACAO = 0"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 4"));
  Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 11, 'P-11')"));
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
                         "VAL_ESTOQUE_SEM_ICMSRET, BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, QTD_CONFERENCIA, QTD_COMPROMETIDA, "
                         "QTD_NEGOCIACAO, QTD_BOUTIQUE, QTD_ALOCADA, QTD_ORCADA, QTD_LITIGIO, QTD_TERCEIROS, "
                         "QTD_TRANSITO, QTD_PERTENCE_TERCEIROS, QTD_NEGOCIACAO_BOUTIQUE, ORDEM_TRANSACAO) values (1, 2, "
                         "11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"));
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, "
                         "VAL_CUSTO_MEDIO_SEM_ICMSRET, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, CONFERENCIA) values (1, 2, "
                         "100, 'U', 'E01', 1, 2, 11, 1, 10, 10, 0, 0, 'S')"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Status(), "41:7");
  EXPECT_EQ(Le(QStringLiteral("select COMPROMETIDO || ' ' || cast(QTDE_COMPROMETIDA as integer) from PEC_PECA_BALCAO"))
                .toString(),
            "S 4");
  EXPECT_EQ(Colunas(QStringLiteral("QTD_COMPROMETIDA, QTD_NEGOCIACAO")), "0 4");
}

TEST_F(Pendentes, BalcaoFechadoGuardaSuaQuantidade) {
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 14));
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')"));
  Executa(QStringLiteral("update CAC_CONTATO set ORIGEM = 'P', SITUACAO = iif(CONTATO = 41, 'F', 'A')"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 10"));
  const QString quantidades = QStringLiteral("select list(CONTATO || ':' || trim(STATUS_PROVIDENCIA) || ':' || "
                                             "cast(QUANTIDADE as integer), ' ') from (select * from OFI_PECA_PENDENTE "
                                             "order by CONTATO)");
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(quantidades).toString(), "41:8:4 42:7:3 43:7:3");
  ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(quantidades).toString(), "41:3:4 42:3:3 43:3:3");
}

// Dealership 3 ordered part 10 for counter attendance 41 of dealership 2 and received it there
// ('1'); a transfer brings it to dealership 2. The receipt serves the part ('5') by its own
// dealership, and the arrival takes it there to its attendance ('7', its counter line committed):
// read at the ordering dealership, the part stayed received and never reached the counter line.
// Deleting the transfer gives it back.
TEST_F(Pendentes, TransferenciaChegaAoAtendimentoDaRevendaQueRecebe) {
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 14));
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')"));
  Executa(QStringLiteral("delete from OFI_PECA_PENDENTE where CONTATO <> 41"));
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set REVENDA_PEDIDO = 3, STATUS_PROVIDENCIA = '1'"));
  Executa(QStringLiteral("update CAC_CONTATO set ORIGEM = 'P', SITUACAO = 'A'"));
  Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, "
                         "QTDE_COMPROMETIDA, COMPROMETIDO) values (1, 2, 41, 10, 0, 4, 0, 'N')"));
  Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E03', 'E', 'T')"));
  Nota(103, "E03", 4, 10, 10, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'P1', REVENDA_PEDIDO = 3 where NUMERO_NOTA_FISCAL = 103"));
  const QString estado = QStringLiteral(
      "select OPP.CONTATO || ':' || trim(OPP.STATUS_PROVIDENCIA) || ' ' || B.COMPROMETIDO || cast(B.QTDE_COMPROMETIDA "
      "as integer) from OFI_PECA_PENDENTE OPP join PEC_PECA_BALCAO B on B.ATENDE_BALCAO = OPP.CONTATO");
  ASSERT_EQ(Posta(103, "E03", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(estado).toString(), "41:7 S4");
  ASSERT_EQ(Posta(103, "E03", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(estado).toString(), "41:3 N0");
}

// A cancellation leaves the parts delivered (their counter lines keep what they took), and with
// them the rows of what the invoice gave each: they are what a deletion reads to give the parts
// back (ExclusaoDevolveACadaPendenteOQueANotaLheEntregou and the PendenteEmPartes deletions).
TEST_F(Pendentes, CancelamentoGuardaAsEntregasParaAExclusao) {
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 14));
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')"));
  Executa(QStringLiteral("update CAC_CONTATO set ORIGEM = 'P', SITUACAO = 'A'"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 10"));
  const QString estado = QStringLiteral(
      "select list(CONTATO || ':' || trim(STATUS_PROVIDENCIA) || ':' || (select coalesce(sum(E.QUANTIDADE), 0) from "
      "OFI_PECA_PENDENTE_ENTREGA E where E.CONTATO = P.CONTATO), ' ') from (select * from OFI_PECA_PENDENTE order by "
      "CONTATO) P");
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(estado).toString(), "41:7:4.000 42:7:3.000 43:7:3.000");
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(estado).toString(), "41:7:4.000 42:7:3.000 43:7:3.000");
}

// An entry of 7 of order P1 for counter attendances 41 (4) and 42 (3), under the commit-pending
// setting, while 2 are committed to attendance 44 waiting on order P2. The cancellation undoes
// the entry (the parts it delivered stay delivered); a deletion that follows gives those parts
// back and moves stock, its value, what is on order and what is committed no more: they were back
// already. Without the arrival of parts nothing is delivered and the entry's 7 stay committed
// until undone.
TEST_F(Pendentes, ExclusaoDeNotaCanceladaNaoDesfazDeNovo) {
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 14));
  Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, COMPROMETE_ITEM_PENDENTE) values (1, 2, 'S')"));
  Executa(QStringLiteral("update CAC_CONTATO set ORIGEM = 'P', SITUACAO = 'A'"));
  Executa(QStringLiteral("delete from OFI_PECA_PENDENTE where CONTATO = 43"));
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, QUANTIDADE, "
                         "STATUS_PROVIDENCIA, PEDIDO, REVENDA_PEDIDO, USUARIO_SOLICITANTE) values (1, 2, 10, 44, 1, 2, "
                         "'3', 'P2', 2, 40)"));
  for (int contato : {41, 42})
    Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, "
                           "QUANTIDADE, QTDE_COMPROMETIDA, COMPROMETIDO, CONTATO_BOUTIQUE) values (1, 2, %1, 10, 0, %2, "
                           "0, 'N', 'N')")
                .arg(contato)
                .arg(contato == 41 ? 4 : 3));
  const QString colunas =
      QStringLiteral("QTD_CONTABIL, QTD_PEDIDA, QTD_COMPROMETIDA, QTD_NEGOCIACAO, VAL_ESTOQUE, BASE_ICMS_RETIDO");
  const QString balcao = QStringLiteral("select list(ATENDE_BALCAO || ':' || cast(QTDE_COMPROMETIDA as integer), ' ') "
                                        "from (select * from PEC_PECA_BALCAO order by ATENDE_BALCAO)");
  struct Caso {
    bool chegada;  // the workshop parameter that delivers arriving parts
    // stock, on order, committed, negotiated, stock value and ICMS-ST base
    const char *postada, *cancelada, *excluida;
    const char *balcaoCancelada;
    const char *status;  // of the pending parts after the deletion
  } casos[] = {
      // Received ('5') and not delivered: the deletion gives back only what was delivered.
      {false, "57 13 9 0 550 70", "50 20 2 0 400 20", "50 20 2 0 400 20", "41:0 42:0", "41:5 42:5 44:3"},
      {true, "57 13 2 7 550 70", "50 20 2 7 400 20", "50 20 2 0 400 20", "41:4 42:3", "41:3 42:3 44:3"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.chegada);
    Executa(QStringLiteral("delete from OFI_PARAMETRO"));
    Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3'"));
    if (c.chegada)
      Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')"));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 50, QTD_PEDIDA = 20, QTD_COMPROMETIDA = 2, "
                           "QTD_NEGOCIACAO = 0, VAL_ESTOQUE = 400, BASE_ICMS_RETIDO = 20"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 7"));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(colunas), QString::fromLatin1(c.postada));
    ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(colunas), QString::fromLatin1(c.cancelada));
    EXPECT_EQ(Le(balcao).toString(), QString::fromLatin1(c.balcaoCancelada));
    ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(colunas), QString::fromLatin1(c.excluida));
    EXPECT_EQ(Le(balcao).toString(), "41:0 42:0");
    EXPECT_EQ(Status(), QString::fromLatin1(c.status));
    EXPECT_EQ(Le(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 100")).toInt(), 0);
    // The deleted invoice is entered again for the next case.
    Nota(100, "E01", 7, 150, 140, 0);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set USUARIO = 7, DTA_ENTRADA_SAIDA = '2026-12-11'"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'P1', REVENDA_PEDIDO = 2, CONFERENCIA = 'N'"));
  }
}

// Attendances 41 (4) and 42 (3) wait on order P1 and 44 (2) on order P2, whose 2 are committed;
// under the commit-pending setting an entry of P1 commits on top, never beyond the 9 waited for
// in all. Undone, it takes back what it committed, not its quantity: an entry of 10 committed 7,
// and its undo leaves P2's 2 (taking back 10 left none). A deletion after the cancellation takes
// back nothing more. A line posted before what it committed was kept takes back its quantity.
TEST_F(Pendentes, DesfazerTiraDoComprometidoSoOQueAEntradaComprometeu) {
  Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, COMPROMETE_ITEM_PENDENTE) values (1, 2, 'S')"));
  Executa(QStringLiteral("delete from OFI_PECA_PENDENTE where CONTATO = 43"));
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, QUANTIDADE, "
                         "STATUS_PROVIDENCIA, PEDIDO, REVENDA_PEDIDO, USUARIO_SOLICITANTE) values (1, 2, 10, 44, 1, 2, "
                         "'3', 'P2', 2, 40)"));
  const auto somada = [&] {
    return Le(QStringLiteral("select QTD_COMPROMETIDA_SOMADA from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 100"));
  };
  struct Caso {
    double qtd;
    const char *desfaz;
    bool semRegistro;  // posted before what the line committed was kept
    double somada, postada, desfeita;  // committed by the line; QTD_COMPROMETIDA after each step
  } casos[] = {
      {10, "C", false, 7, 9, 2},  {10, "E", false, 7, 9, 2}, {7, "C", false, 7, 9, 2},
      {2.5, "C", false, 2.5, 4.5, 2}, {10, "C", true, 7, 9, 0},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.qtd << c.desfaz << c.semRegistro);
    Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3'"));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 50, QTD_COMPROMETIDA = 2"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = %1").arg(c.qtd));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(QStringLiteral("QTD_COMPROMETIDA")), QString::number(c.postada));
    EXPECT_DOUBLE_EQ(somada().toDouble(), c.somada);
    if (c.semRegistro) Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QTD_COMPROMETIDA_SOMADA = null"));
    ASSERT_EQ(Posta(100, "E01", c.desfaz), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(QStringLiteral("QTD_COMPROMETIDA")), QString::number(c.desfeita));
    if (QString::fromLatin1(c.desfaz) == u"C") {
      EXPECT_DOUBLE_EQ(somada().toDouble(), 0);
      ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
      EXPECT_EQ(Colunas(QStringLiteral("QTD_COMPROMETIDA")), QString::number(c.desfeita));
    }
    // The deleted invoice is entered again for the next case.
    Nota(100, "E01", c.qtd, 150, 140, 0);
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'P1', REVENDA_PEDIDO = 2, CONFERENCIA = 'N'"));
  }
  // An entry that found nobody waiting committed nothing: parts that wait when it is undone were
  // not served by it, and what is committed to them stays.
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '9'"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = 0"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(QStringLiteral("QTD_COMPROMETIDA")), "0");
  EXPECT_DOUBLE_EQ(somada().toDouble(), 0);
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3'"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = 2"));
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Colunas(QStringLiteral("QTD_COMPROMETIDA")), "2");
}

TEST_F(Pendentes, DistribuicaoPeloAtendimentoMaisAntigo) {
  struct Caso {
    double qtd, baixadaAntes;
    const char *status;
    double espera41 = 4;  // what the oldest attendance waits for
  } casos[] = {
      // 5 serve 41 in full and 42 in part; nothing is left for 43.
      {5, 0, "41:5 42:6 43:3"},
      // Everything waiting is served at once.
      {10, 0, "41:5 42:5 43:5"},
      // 4 received earlier that no pending part took make up what 6 lack.
      {6, 4, "41:5 42:5 43:5"},
      // Earlier receipts also complete an attendance the remainder reaches only in part.
      {5, 2, "41:5 42:5 43:3"},
      // A part sold by the litre: the row takes its own quantity, not a whole-unit count of it.
      // Counted as 2, exactly 1.5 left 41 served in part, and 2.5 served it and still handed 0.5
      // that never arrived to 42 as a partial receipt.
      {1.5, 0, "41:5 42:3 43:3", 1.5},
      {2.5, 0, "41:5 42:3 43:3", 2.5},
      {3.5, 0, "41:5 42:6 43:3", 2.5},
      {1.25, 0, "41:6 42:3 43:3", 1.5},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3', DTA_ULT_ALT = null"));
    Executa(QStringLiteral("update OFI_PECA_PENDENTE set QUANTIDADE = %1 where CONTATO = 41").arg(c.espera41));
    Executa(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = %1, SITUACAO = '2'").arg(c.baixadaAntes));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = %1").arg(c.qtd));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Status(), QString::fromLatin1(c.status)) << c.qtd << " " << c.baixadaAntes << " " << c.espera41;
  }
}

// An order of 10 received 4 before, which the oldest attendance (41, 4) took. What became of that
// part decides whether those 4 still stand for anyone: delivered on to its attendance ('7') they
// are gone, and a receipt of 3 serves 3 (42), not 42 and 43; a receipt of 2 serves 42 in part.
// Returned to stock because the attendance closed ('8') they are there, and make up what 43 lacks.
TEST_F(Pendentes, RecebimentoJaEntregueNaoServeOutraVez) {
  struct Caso {
    const char *status41;
    double qtd;
    const char *status;
  } casos[] = {
      {"5", 3, "41:5 42:5 43:3"},
      {"7", 3, "41:7 42:5 43:3"},
      {"7", 2, "41:7 42:6 43:3"},
      {"8", 3, "41:8 42:5 43:5"},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3', DTA_ULT_ALT = null"));
    Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '%1' where CONTATO = 41")
                .arg(QString::fromLatin1(c.status41)));
    Executa(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_PEDIDA = 10, QTDE_BAIXADA = 4, SITUACAO = '2'"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = %1").arg(c.qtd));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Status(), QString::fromLatin1(c.status)) << c.status41 << " " << c.qtd;
  }
}

// Attendance 41 waits on two rows of 2 (its 4 split in two). 5 received serve both rows (4) and
// leave 1 for 42, which is served in part: 41 is reckoned once against what remains, not once per
// row, so its second row does not eat the unit that belongs to 42.
TEST_F(Pendentes, AtendimentoComDuasLinhasContaUmaVez) {
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set QUANTIDADE = 2 where CONTATO = 41"));
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, QUANTIDADE, "
                         "STATUS_PROVIDENCIA, PEDIDO, REVENDA_PEDIDO, USUARIO_SOLICITANTE) values (1, 2, 10, 41, 2, 2, "
                         "'3', 'P1', 2, 40)"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 5"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Status(), "41:5 41:5 42:6 43:3");
}

TEST_F(Pendentes, DuasLinhasDoMesmoPedidoDistribuemUmaVez) {
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 2"));
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, CONFERENCIA, PEDIDO, "
                         "REVENDA_PEDIDO) values (1, 2, 100, 'U', 'E01', 1, 2, 10, 3, 5, 'N', 'P1', 2)"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Status(), "41:5 42:6 43:3");
  // One notice per attendance, not one per line.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_MENSAGEM")).toInt(), 2);
}

// Two lines of the same part and order reach their pending parts once, with both lines'
// quantity: of the 5 received, 41 takes its 4 and the row served in part (42) the 1 left,
// once.
TEST_F(Pendentes, ChegadaUmaVezPorRevendaPecaEPedido) {
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 14));
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')"));
  Executa(QStringLiteral("update CAC_CONTATO set ORIGEM = 'P', SITUACAO = 'A'"));
  for (int contato : {41, 42})
    Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, "
                           "QTDE_COMPROMETIDA, COMPROMETIDO) values (1, 2, %1, 10, 0, 9, 0, 'N')")
                .arg(contato));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 2"));
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, CONFERENCIA, PEDIDO, "
                         "REVENDA_PEDIDO) values (1, 2, 100, 'U', 'E01', 1, 2, 10, 3, 5, 'N', 'P1', 2)"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Status(), "41:7 42:6 43:3");
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ATENDE_BALCAO || ' ' || cast(QTDE_COMPROMETIDA as integer) from "
                                          "PEC_PECA_BALCAO order by ATENDE_BALCAO")),
            QStringList({"41 4", "42 1"}));
}

// Dealerships 2 and 3 each ordered part 10 under the number P1, and one invoice brings both
// orders: counter attendance 41 of dealership 2 waits on its order, attendance 45 of dealership 3
// on the other. Each order is distributed, counted against what it received before and handed to
// its attendance with its own line only; the other order's line is not that order's arrival.
TEST_F(Pendentes, PedidosDeMesmoNumeroDeDuasRevendasNaMesmaNota) {
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 14));
  Executa(QStringLiteral("delete from OFI_PECA_PENDENTE where CONTATO in (42, 43)"));
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, QUANTIDADE, "
                         "STATUS_PROVIDENCIA, PEDIDO, REVENDA_PEDIDO) values (1, 3, 10, 45, 1, 4, '3', 'P1', 3)"));
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, CLIENTE) values (1, 3, 45, "
                         "'2026-11-01', 500)"));
  Executa(QStringLiteral("update CAC_CONTATO set ORIGEM = 'P', SITUACAO = 'A'"));
  Executa(QStringLiteral("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA, QTDE_BAIXADA, "
                         "SITUACAO) values (1, 3, 'P1', 10, 30, 0, '0')"));
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, QTD_COMPROMETIDA, "
                         "QTD_NEGOCIACAO) values (1, 3, 10, 0, 0, 0)"));
  for (const char *r : {"1, 2", "1, 3"})
    Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (%1, 'S')")
                .arg(QString::fromLatin1(r)));
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, CONFERENCIA, PEDIDO, "
                         "REVENDA_PEDIDO) values (1, 2, 100, 'U', 'E01', 1, 2, 10, 0, 5, 'N', 'P1', 3)"));
  struct Caso {
    double nota2, espera41, recebido2, nota3, espera45;
    const char *status;
    QStringList comprometido;
  } casos[] = {
      // 4 serve 41 in full. Dealership 2's order had received 3 before, no concern of 45: its 2
      // serve it in part and reach it as 2.
      {4, 4, 3, 2, 4, "41:7 45:6", {"41 4", "45 2"}},
      // 2 serve 41 in part, delivered as 2 of its 4; 4 serve 45's 2 in full.
      {2, 4, 0, 4, 2, "41:6 45:7", {"41 2", "45 2"}},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3', DTA_ULT_ALT = null, QTDE_ENTREGUE = "
                           "null, QUANTIDADE = iif(CONTATO = 41, %1, %2)")
                .arg(c.espera41)
                .arg(c.espera45));
    Executa(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = iif(REVENDA = 2, %1, 0), SITUACAO = '0'")
                .arg(c.recebido2));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = iif(REVENDA_PEDIDO = 2, %1, %2)")
                .arg(c.nota2)
                .arg(c.nota3));
    Executa(QStringLiteral("delete from PEC_PECA_BALCAO"));
    for (const char *linha : {"2, 41", "3, 45"})
      Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, "
                             "QUANTIDADE, QTDE_COMPROMETIDA, COMPROMETIDO) values (1, %1, 10, 0, 9, 0, 'N')")
                  .arg(QString::fromLatin1(linha)));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Status(), QString::fromLatin1(c.status)) << c.nota2 << " " << c.nota3;
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ATENDE_BALCAO || ' ' || cast(QTDE_COMPROMETIDA as integer) from "
                                            "PEC_PECA_BALCAO order by ATENDE_BALCAO")),
              c.comprometido)
        << c.nota2 << " " << c.nota3;
  }
}

// Invoice 100 (4) serves counter attendance 41, invoice 101 (3) serves 42, both of order P1.
// Deleting 101 gives back 42, the part it served, not 41, the first of the order and part. A
// part that records no invoice (served before they were kept) is found as before: the first one.
TEST_F(Pendentes, ExclusaoDevolveOPendenteQueANotaAtendeu) {
  DuasNotasParaDoisBalcoes(9, 9, 4, 3);
  auto pendentes = [&] {
    return Le(QStringLiteral("select list(CONTATO || ':' || trim(STATUS_PROVIDENCIA) || ' ' || "
                             "coalesce(NUMERO_NOTA_ENTRADA, '-'), ', ') from (select * from OFI_PECA_PENDENTE order by "
                             "CONTATO)"))
        .toString();
  };
  auto balcao = [&] {
    return PrimeiraColuna(QStringLiteral("select ATENDE_BALCAO || ' ' || cast(QTDE_COMPROMETIDA as integer) from "
                                         "PEC_PECA_BALCAO order by ATENDE_BALCAO"));
  };
  EXPECT_EQ(pendentes(), "41:7 100, 42:7 101");
  EXPECT_EQ(balcao(), QStringList({"41 4", "42 3"}));
  ASSERT_EQ(Posta(101, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(pendentes(), "41:7 100, 42:3 -");
  EXPECT_EQ(balcao(), QStringList({"41 4", "42 0"}));
  // Stored before the invoice or its deliveries were kept: 41 is the first of the order and part.
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set NUMERO_NOTA_ENTRADA = null"));
  Executa(QStringLiteral("delete from OFI_PECA_PENDENTE_ENTREGA"));
  // What 41's counter line holds is under negotiation (the recount of the deletion reads none).
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 4"));
  ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(pendentes(), "41:3 -, 42:3 -");
  EXPECT_EQ(balcao(), QStringList({"41 0", "42 0"}));
}

// Invoice 100 served 41 in part (2 of its 4) and invoice 101 completed it, so 41 keeps 101's key;
// 42 still waits for its 3, with no invoice recorded and nothing committed. Deleting 100 finds no
// part with its key, and 42 got nothing from it: its counter line and its wait stay as they were,
// and the negotiation is not lowered for it.
TEST_F(Pendentes, ExclusaoNaoDevolveOPendenteQueNadaRecebeu) {
  DuasNotasParaDoisBalcoes(4, 3, 2, 2);
  const auto de42 = [&] {
    return Le(QStringLiteral("select trim(OPP.STATUS_PROVIDENCIA) || ' ' || cast(PPB.QTDE_COMPROMETIDA as integer) || "
                             "' ' || coalesce(OPP.NUMERO_NOTA_ENTRADA, '-') from OFI_PECA_PENDENTE OPP join "
                             "PEC_PECA_BALCAO PPB on PPB.ATENDE_BALCAO = OPP.CONTATO where OPP.CONTATO = 42"))
        .toString();
  };
  ASSERT_EQ(de42(), "3 0 -");
  ASSERT_EQ(Le(QStringLiteral("select NUMERO_NOTA_ENTRADA from OFI_PECA_PENDENTE where CONTATO = 41")).toInt(), 101);
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 4"));
  ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(de42(), "3 0 -");
}

// Invoice 100 (4) serves counter attendance 41 in full (2.6 litres) and 42 in part (1.4 of its 3);
// invoice 101 (5) completes 42 with the 1.6 it lacks. Deleting 100 gives back to each part what
// it delivered there: 41 waits again with nothing, 42 keeps 101's 1.6 and waits served in part.
// The last parts 101 delivered go with it.
TEST_F(Pendentes, ExclusaoDevolveACadaPendenteOQueANotaLheEntregou) {
  apl.SetMarca(QStringLiteral("CUMI"));
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set QUANTIDADE = 2.6 where CONTATO = 41"));
  DuasNotasParaDoisBalcoes(2.6, 3, 4, 5);
  // "contact:status committed record" of each part, and what is under negotiation.
  const auto partes = [&] {
    return PrimeiraColuna(QStringLiteral("select OPP.CONTATO || ':' || trim(OPP.STATUS_PROVIDENCIA) || ' ' || "
                                         "cast(PPB.QTDE_COMPROMETIDA as numeric(15, 2)) || ' ' || "
                                         "coalesce(cast(OPP.QTDE_ENTREGUE as numeric(15, 2)), '-') from "
                                         "OFI_PECA_PENDENTE OPP join PEC_PECA_BALCAO PPB on PPB.ATENDE_BALCAO = "
                                         "OPP.CONTATO order by OPP.CONTATO"));
  };
  ASSERT_EQ(partes(), QStringList({"41:7 2.60 -", "42:7 3.00 1.40"}));
  // What the counter lines hold is under negotiation (the recount of a deletion reads none).
  const auto negociacao = [&] {
    return Le(QStringLiteral("select QTD_NEGOCIACAO from PEC_ITEM_REVENDA where REVENDA = 2")).toDouble();
  };
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 5.6"));
  ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(partes(), QStringList({"41:3 0.00 -", "42:6 1.60 1.60"}));
  EXPECT_DOUBLE_EQ(negociacao(), 1.6);
  ASSERT_EQ(Posta(101, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(partes(), QStringList({"41:3 0.00 -", "42:3 0.00 0.00"}));
  EXPECT_DOUBLE_EQ(negociacao(), 0);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from OFI_PECA_PENDENTE_ENTREGA")).toInt(), 0);
}

// Dealerships 3 and 4 each ordered part 10 under the number P1 for attendances of dealership 2,
// and one transfer brings both orders to it: 41 waits on dealership 3's order for 4, the older 46
// on dealership 4's for 2. Each order is distributed with its own line, as on any entry: the
// other order's units are not this one's.
TEST_F(Pendentes, TransferenciaComPedidosDeMesmoNumeroDeDuasRevendas) {
  Executa(QStringLiteral("delete from OFI_PECA_PENDENTE where CONTATO in (42, 43)"));
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set REVENDA_PEDIDO = 3"));
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, QUANTIDADE, "
                         "STATUS_PROVIDENCIA, PEDIDO, REVENDA_PEDIDO) values (1, 2, 10, 46, 1, 2, '3', 'P1', 4)"));
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, CLIENTE) values (1, 2, 46, "
                         "'2026-10-01', 500)"));
  Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E03', 'E', 'T')"));
  Nota(103, "E03", 0, 10, 10, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'P1', REVENDA_PEDIDO = 3 where NUMERO_NOTA_FISCAL = 103"));
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, CONFERENCIA, PEDIDO, "
                         "REVENDA_PEDIDO) values (1, 2, 103, 'U', 'E03', 1, 2, 10, 0, 10, 'N', 'P1', 4)"));
  struct Caso {
    double nota3, nota4;
    const char *status;
  } casos[] = {
      // 2 of dealership 3's order serve 41 in part; 4 of dealership 4's arrive for 46 ('1': the
      // part was ordered by another dealership).
      {2, 4, "41:6 46:1"},
      // 4 arrive for 41; the 1 of dealership 4's order serves the older 46 in part.
      {4, 1, "41:1 46:6"},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3', DTA_ULT_ALT = null"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = iif(REVENDA_PEDIDO = 3, %1, %2) where "
                           "NUMERO_NOTA_FISCAL = 103")
                .arg(c.nota3)
                .arg(c.nota4));
    ASSERT_EQ(Posta(103, "E03", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Status(), QString::fromLatin1(c.status)) << c.nota3 << " " << c.nota4;
  }
}

// Counter attendance 41 waits on 4 units of order P1, its line committing nothing yet. Receipts
// of the order are posted in turn; each completes or serves in part the one part, and its counter
// line ends with what arrived up to the 4 it asked, never more: an earlier share is not delivered
// again by the receipt that completes the part. The record of what the part got (QTDE_ENTREGUE)
// follows its shares while it is served in part.
class PendenteEmPartes : public Pendentes {
 protected:
  void SetUp() override {
    Pendentes::SetUp();
    apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 14));
    Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, ATUALIZAR_ITEM_PENDENTE) values (1, 2, 'S')"));
    Executa(QStringLiteral("delete from OFI_PECA_PENDENTE where CONTATO <> 41"));
    Executa(QStringLiteral("update CAC_CONTATO set ORIGEM = 'P', SITUACAO = 'A'"));
    Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, "
                           "QTDE_COMPROMETIDA, COMPROMETIDO) values (1, 2, 41, 10, 0, 4, 0, 'N')"));
  }
  // Invoices 100, 101, ... of the given quantities, each of order P1, posted in turn.
  void Recebe(const std::vector<double> &Qtds) {
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = %1").arg(Qtds.at(0)));
    for (size_t n = 1; n < Qtds.size(); ++n) Nota(100 + int(n), "E01", Qtds[n], 150, 140, 0);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set USUARIO = 7, DTA_ENTRADA_SAIDA = '2026-12-11'"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'P1', REVENDA_PEDIDO = 2, CONFERENCIA = 'N'"));
    for (size_t n = 0; n < Qtds.size(); ++n)
      ASSERT_EQ(Posta(100 + int(n), "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  }
  // Back to the start: 41 waits for its 4 with nothing delivered, committed or kept, the order
  // line received nothing, and the invoices after 100 are gone. A case that deleted invoice 100
  // too has it made again (Refaz100).
  void Recomeca(bool Refaz100 = false) {
    const char *depois = Refaz100 ? ">=" : ">";
    Executa(QStringLiteral("delete from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL %1 100").arg(QLatin1String(depois)));
    Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL %1 100").arg(QLatin1String(depois)));
    if (Refaz100) Nota(100, "E01", 2, 150, 140, 0);
    Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3', QTDE_ENTREGUE = null, "
                           "DTA_CONCLUSAO = null"));
    Executa(QStringLiteral("update PEC_PECA_BALCAO set QTDE_COMPROMETIDA = 0, COMPROMETIDO = 'N'"));
    Executa(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = 0, SITUACAO = '0'"));
    Executa(QStringLiteral("delete from OFI_PECA_PENDENTE_ENTREGA"));
  }
  // "status committed record" of 41.
  QString Parte() {
    return Le(QStringLiteral("select trim(OPP.STATUS_PROVIDENCIA) || ' ' || cast(PPB.QTDE_COMPROMETIDA as integer) || "
                             "' ' || coalesce(cast(OPP.QTDE_ENTREGUE as integer), '-') from OFI_PECA_PENDENTE OPP join "
                             "PEC_PECA_BALCAO PPB on PPB.ATENDE_BALCAO = OPP.CONTATO"))
        .toString();
  }
};

TEST_F(PendenteEmPartes, ReceberOQueFaltaNaoOTodo) {
  struct Caso {
    std::vector<double> qtds;
    const char *parte;
  } casos[] = {
      {{2}, "6 2 2"},        // served in part: it got 2 and lacks 2
      {{2, 5}, "7 4 2"},     // the 5 complete it with the 2 it lacks, not 4 more
      {{2, 1}, "6 3 3"},     // a second share adds to the first
      {{2, 1, 5}, "7 4 3"},  // three receipts: the last one brings the 1 left
      {{5}, "7 4 -"},        // served in full at once: no record needed
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.parte);
    Recomeca();
    Recebe(c.qtds);
    EXPECT_EQ(Parte(), QString::fromLatin1(c.parte));
  }
}

// A part stored served in part before its record was kept (null) got what is unknown: the
// receipt that completes it delivers its whole quantity up to the invoice's, as it always did.
TEST_F(PendenteEmPartes, SemRegistroRecebeOTodoComoAntes) {
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '6'"));
  Executa(QStringLiteral("update PEC_PECA_BALCAO set QTDE_COMPROMETIDA = 2, COMPROMETIDO = 'S'"));
  Executa(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = 2, SITUACAO = '2'"));
  Recebe({5});
  EXPECT_EQ(Parte(), "7 6 -");
}

// Invoice 100 served 41 in part (2), invoice 101 completed it (2 of its 5). Deleting 101 gives
// back the 2 it delivered: 41 waits again holding the 2 of invoice 100, served in part, which the
// next receipt (102, of 5) completes again with the 2 it lacks. Delivered before each invoice's
// deliveries were kept, 41 is given back as it always was: it waits again ('3') with the 2.
TEST_F(PendenteEmPartes, ExclusaoDevolveSoOQueANotaEntregou) {
  for (const bool guardadas : {true, false}) {
    SCOPED_TRACE(guardadas);
    Recomeca();
    Recebe({2, 5});
    ASSERT_EQ(Parte(), "7 4 2");
    if (!guardadas) Executa(QStringLiteral("delete from OFI_PECA_PENDENTE_ENTREGA"));
    ASSERT_EQ(Posta(101, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Parte(), guardadas ? "6 2 2" : "3 2 2");
    Nota(102, "E01", 5, 150, 140, 0);
    Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'P1', REVENDA_PEDIDO = 2, CONFERENCIA = 'N' where "
                           "NUMERO_NOTA_FISCAL = 102"));
    ASSERT_EQ(Posta(102, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Parte(), "7 4 2");
  }
}

// Invoice 101 served 41 in part a second time (1 after 100's 2). Its deletion gives back the 1 it
// delivered: 41 keeps 100's 2, served in part. Delivered before the deliveries were kept, what
// each invoice gave is unknown and the deletion gives back what the counter line holds, as a part
// served in part always did: nothing is held, and the record follows.
TEST_F(PendenteEmPartes, ExclusaoDeUmaParteDevolveSoASua) {
  struct Caso {
    bool guardadas;
    const char *depois;
  } casos[] = {{true, "6 2 2"}, {false, "3 0 0"}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.guardadas);
    Recomeca();
    Recebe({2, 1});
    ASSERT_EQ(Parte(), "6 3 3");
    if (!c.guardadas) Executa(QStringLiteral("delete from OFI_PECA_PENDENTE_ENTREGA"));
    // What 41's counter line holds is under negotiation (the recount of the deletion reads none).
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 3"));
    ASSERT_EQ(Posta(101, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Parte(), QString::fromLatin1(c.depois));
  }
}

// Invoice 100 served 41 in part (2) and invoice 101 completed it (2 of its 5). Deleting 100, the
// first, gives back its 2: 41 keeps the 2 of 101 and waits served in part for the rest, its
// counter line committing them. The one deleted first leaves 41 as if the other had served it
// alone; the second deleted leaves it waiting with nothing.
TEST_F(PendenteEmPartes, ExclusaoDeQualquerNotaDevolveSuaParte) {
  struct Caso {
    int primeira, segunda;
  } casos[] = {{100, 101}, {101, 100}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.primeira);
    Recomeca(true);  // both invoices were deleted by the case before
    Recebe({2, 5});
    ASSERT_EQ(Parte(), "7 4 2");
    // What 41's counter line holds is under negotiation (the recount of a deletion reads none).
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 4"));
    ASSERT_EQ(Posta(c.primeira, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Parte(), "6 2 2");
    EXPECT_EQ(Le(QStringLiteral("select COMPROMETIDO || ' ' || cast(QTD_NEGOCIACAO as integer) from PEC_PECA_BALCAO "
                                "join PEC_ITEM_REVENDA on PEC_ITEM_REVENDA.REVENDA = 2"))
                  .toString(),
              "S 2");
    ASSERT_EQ(Posta(c.segunda, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Parte(), "3 0 0");
    EXPECT_EQ(Le(QStringLiteral("select COMPROMETIDO || ' ' || cast(QTD_NEGOCIACAO as integer) from PEC_PECA_BALCAO "
                                "join PEC_ITEM_REVENDA on PEC_ITEM_REVENDA.REVENDA = 2"))
                  .toString(),
              "N 0");
    EXPECT_EQ(Le(QStringLiteral("select count(*) from OFI_PECA_PENDENTE_ENTREGA")).toInt(), 0);
  }
}

// The same for a workshop attendance: 41's request of 4 on work order 900 is allocated 2 by
// invoice 100 (its work-order line made with 2) and 2 more by invoice 101. The invoice deleted
// first takes its 2 off the allocation and the work-order line, which stay with the other's 2;
// the second leaves the request waiting for stock again, without its line.
TEST_F(PendenteEmPartes, OficinaDevolveSoAParteDaNota) {
  Executa(QStringLiteral("update CAC_CONTATO set ORIGEM = 'O'"));
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set NRO_OS = 900, NRO_SOLICITACAO = 1, NRO_LANCAMENTO = 1"));
  Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SITUACAO_OS, SERVICO_EXTERNO) "
                         "values (1, 2, 900, 41, 1, 1)"));
  Executa(QStringLiteral("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) "
                         "values (1, 2, 41, 1, 'E')"));
  Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO) values (1, 2, 41)"));
  Executa(QStringLiteral("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
                         "ITEM_ESTOQUE, QUANTIDADE, QTD_ALOCADA, SITUACAO) values (1, 2, 41, 1, 1, 10, 4, 0, 4)"));
  // "request situation, allocated, work-order line, pending status, record".
  const auto oficina = [&] {
    return Le(QStringLiteral("select OPS.SITUACAO || ' ' || cast(OPS.QTD_ALOCADA as integer) || ' ' || coalesce((select "
                             "cast(sum(QUANTIDADE) as integer) from OFI_PECA_OS), '-') || ' ' || "
                             "trim(OPP.STATUS_PROVIDENCIA) || ' ' || coalesce(cast(OPP.QTDE_ENTREGUE as integer), '-') "
                             "from OFI_PECA_SOLICITADA OPS cross join OFI_PECA_PENDENTE OPP"))
        .toString();
  };
  struct Caso {
    int primeira, segunda;
  } casos[] = {{100, 101}, {101, 100}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.primeira);
    Recomeca(true);  // both invoices were deleted by the case before
    Executa(QStringLiteral("update OFI_PECA_SOLICITADA set QTD_ALOCADA = 0, SITUACAO = 4"));
    Executa(QStringLiteral("delete from OFI_PECA_OS"));
    Recebe({2, 5});
    ASSERT_EQ(oficina(), "2 4 4 7 2");
    // The request's 4 are budgeted (the recount of a deletion reads none).
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ORCADA = 4"));
    ASSERT_EQ(Posta(c.primeira, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(oficina(), "2 2 2 6 2");
    EXPECT_EQ(Colunas(QStringLiteral("QTD_ORCADA")), "2");
    ASSERT_EQ(Posta(c.segunda, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(oficina(), "4 0 - 3 0");
    EXPECT_EQ(Colunas(QStringLiteral("QTD_ORCADA")), "0");
  }
}

TEST_F(Pendentes, OutraRevendaChegaPrimeiroAQuemPediu) {
  // Attendance 44 of dealership 3 asked dealership 2 to order the part.
  Executa(QStringLiteral("delete from OFI_PECA_PENDENTE"));
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, QUANTIDADE, "
                         "STATUS_PROVIDENCIA, PEDIDO, REVENDA_PEDIDO) values (1, 3, 10, 44, 1, 2, '3', 'P1', 2)"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 2"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Status(), "44:1");
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Status(), "44:5");
  // A transfer entry matches pending parts by their own dealership, not the ordering one.
  Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E03', 'E', 'T')"));
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3', REVENDA = 2, REVENDA_PEDIDO = 3"));
  Nota(103, "E03", 2, 10, 10, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = 'P1', REVENDA_PEDIDO = 3 where NUMERO_NOTA_FISCAL = 103"));
  ASSERT_EQ(Posta(103, "E03", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Status(), "44:1");
}

// Recipients in the order the clock gave them, each with "T" (arrived) or "P" (arrived in part).
QString Destinos(testsupport::TestDatabase &Db) {
  auto outra = Db.OpenAnother();
  auto st = outra->Prepare(QStringLiteral("select USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO from GER_MENSAGEM order by "
                                          "DTA_MENSAGEM desc"));
  st->Execute();
  QStringList r;
  while (st->Fetch())
    r << QStringLiteral("%1%2").arg(st->GetValue(1).toInt()).arg(st->GetValue(2).toString().contains(u"PARCIAL") ? QStringLiteral("P") : QStringLiteral("T"));
  return r.join(QLatin1Char(' '));
}

TEST_F(Pendentes, AvisosAosQueAbriramEAosInformados) {
  // 8 units serve 41 and 42 in full and 43 in part. Users 20, 21 and 40 want part notices, 22 not;
  // 21 placed the order and 40 asked for the part.
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 8"));
  for (const char *u : {"20, 'S'", "21, 'S'", "22, 'N'", "40, 'S'"})
    Executa(QStringLiteral("insert into GER_USUARIO_REVENDA (USUARIO, NOTIFICACAO_PECA, EMPRESA, REVENDA) values (%1, 1, 2)")
                .arg(QString::fromLatin1(u)));
  Executa(QStringLiteral("insert into PEC_PEDIDO (EMPRESA, REVENDA, PEDIDO, USUARIO) values (1, 2, 'P1', 21)"));
  Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA) values (1, 2)"));
  struct Caso {
    const char *aviso, *controle, *semPedido, *usuarioSemPedido, *destinos;
  } casos[] = {
      // Every informed user gets a copy of each notice; the opener of 43 (20) gets one, not two.
      {"T", "N", "N", "", "30T 20T 21T 40T 31T 20T 21T 40T 20P 21P 40P"},
      // Only the order's buyer and the part's requester.
      {"U", "N", "N", "", "30T 21T 40T 31T 21T 40T 20P 21P 40P"},
      // Receipts go through conference and this line did not: the openers alone.
      {"1", "S", "N", "", "30T 31T 20P"},
      {"X", "N", "N", "", "30T 31T 20P"},
      // The user for notices without an order takes the openers' place.
      {"T", "N", "S", "99", "99T 20T 21T 40T 99T 20T 21T 40T 99P 20P 21P 40P"},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("delete from GER_MENSAGEM"));
    Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3'"));
    Executa(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = 0"));
    Executa(QStringLiteral("update PEC_PARAMETRO set TIPO_AVISO_RECEBIMENTO = '%1', CONTROLE_RECEBIMENTO_COMPRA = '%2', "
                           "NOTIFICACAO_SEM_PEDIDO = '%3', USUARIO_NOTIFICACAO_SEM_PEDIDO = '%4'")
                .arg(QString::fromLatin1(c.aviso), QString::fromLatin1(c.controle), QString::fromLatin1(c.semPedido),
                     QString::fromLatin1(c.usuarioSemPedido)));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Status(), "41:5 42:5 43:6") << c.aviso;
    EXPECT_EQ(Destinos(db), QString::fromLatin1(c.destinos)) << c.aviso << c.controle << c.semPedido;
  }
  // The texts: apostrophes leave the description, not the customer's name.
  EXPECT_EQ(Le(QStringLiteral("select list(ASSUNTO || ' | ' || MENSAGEM, ' || ') from (select distinct ASSUNTO, MENSAGEM "
                              "from GER_MENSAGEM order by 2)"))
                .toString(),
            QStringLiteral("CHEGADA DE ITEM PENDENTE EMP/REV: 1/2 | ITEM [P-10 - ORING] DO PEDIDO [P1] PENDENTE CONFORME "
                           "CONTATO [41] EMP/REV [1/2] CLIENTE [D'AVILA] DEU ENTRADA NO ESTOQUE. || CHEGADA DE ITEM "
                           "PENDENTE EMP/REV: 1/2 | ITEM [P-10 - ORING] DO PEDIDO [P1] PENDENTE CONFORME CONTATO [42] "
                           "EMP/REV [1/2] CLIENTE [D'AVILA] DEU ENTRADA NO ESTOQUE. || CHEGADA PARCIAL DE ITEM PENDENTE "
                           "EMP/REV: 1/2 | ITEM [P-10 - ORING] DO PEDIDO [P1] PENDENTE CONFORME CONTATO [43] EMP/REV "
                           "[1/2] CLIENTE [D'AVILA] DEU ENTRADA PARCIAL NO ESTOQUE."));
}

// Order numbers are the dealership's own: dealership 3 of the company also has an order P1 with a
// pending part of this item, asked for by its user 50, who wants part notices there. The arrival
// at dealership 2 is none of 50's business, and with notices to the users concerned 50 got a
// copy of each one.
TEST_F(Pendentes, AvisoAosInteressadosSoDosPedidosDaRevenda) {
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 8"));
  for (const char *u : {"21, 'S', 1, 2", "40, 'S', 1, 2", "50, 'S', 1, 3"})
    Executa(QStringLiteral("insert into GER_USUARIO_REVENDA (USUARIO, NOTIFICACAO_PECA, EMPRESA, REVENDA) values (%1)")
                .arg(QString::fromLatin1(u)));
  Executa(QStringLiteral("insert into PEC_PEDIDO (EMPRESA, REVENDA, PEDIDO, USUARIO) values (1, 2, 'P1', 21)"));
  Executa(QStringLiteral("insert into PEC_PEDIDO (EMPRESA, REVENDA, PEDIDO, USUARIO) values (1, 3, 'P1', 50)"));
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, QUANTIDADE, "
                         "STATUS_PROVIDENCIA, PEDIDO, REVENDA_PEDIDO, USUARIO_SOLICITANTE) values (1, 3, 10, 60, 1, 2, "
                         "'3', 'P1', 3, 50)"));
  Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, TIPO_AVISO_RECEBIMENTO) values (1, 2, 'U')"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Status(), "41:5 42:5 43:6 60:3");
  EXPECT_EQ(Destinos(db), "30T 21T 40T 31T 21T 40T 20P 21P 40P");
}

TEST_F(Pendentes, EntradaSemPedidoAvisaTodosQueEsperamAPeca) {
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PEDIDO = null"));
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set PEDIDO = null"));
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '7' where CONTATO = 43"));
  // Without the parameters row the notices go out.
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Destinos(db), "30T 31T");
  EXPECT_EQ(Status(), "41:3 42:3 43:7");
  EXPECT_EQ(Le(QStringLiteral("select first 1 MENSAGEM from GER_MENSAGEM")).toString(),
            QStringLiteral("ITEM [P-10 - ORING] PENDENTE CONFORME CONTATO [41] EMP/REV [1/2] CLIENTE [D'AVILA] DEU "
                           "ENTRADA NO ESTOQUE."));
  Executa(QStringLiteral("delete from GER_MENSAGEM"));
  Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, NOTIFICACAO_SEM_PEDIDO) values (1, 2, 'N')"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Destinos(db), "");
}

TEST_F(Pendentes, ToyotaMarcaADemandaESMSAoCliente) {
  apl.SetMarca(QStringLiteral("TOYO"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 5"));
  for (int c : {41, 42})
    Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM) values (1, "
                           "2, %1, 10, 1)")
                .arg(c));
  Executa(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, ENVIAR_MENSAGEM_SMS, SMS_PECA_REQ, "
                         "SMS_PECA_REQ_CARTA, PAIS_CELULAR_PADRAO) values (1, 2, 'S', 'S', 1, 55)"));
  Executa(QStringLiteral("insert into CAC_TEXTO_CARTA (EMPRESA, TEXTO_CARTA, TEXTO) values (1, 1, 'Chegou <DES ITEM "
                         "ESTOQUE>')"));
  Executa(QStringLiteral("update FAT_CLIENTE set ACEITA_SMS = 'S', DDD_CELULAR = 51, CELULAR = 999887766"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Status(), "41:5 42:6 43:3");
  // Only the attendance served in full has its demand created.
  EXPECT_EQ(Le(QStringLiteral("select list(ATENDE_BALCAO || ':' || coalesce(DEMANDA_CRIADA, '-'), ' ') from (select * "
                              "from PEC_PECA_BALCAO order by ATENDE_BALCAO)"))
                .toString(),
            "41:X 42:-");
  // Each notice has its SMS to the customer's mobile.
  EXPECT_EQ(Le(QStringLiteral("select list(DES_CONTATO, '|') from CAC_CONTATO where TIPO_SMS = 'P' and CELULAR_SMS = "
                              "999887766 and CLIENTE = 500"))
                .toString(),
            "Chegou O'RING|Chegou O'RING");
  // A Cummins distributor reads the pending part's observation where the order was.
  apl.SetMarca(QStringLiteral("CUMI"));
  Executa(QStringLiteral("delete from GER_MENSAGEM"));
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '3', OBSERVACAO = 'URGENTE D''AGUA'"));
  Executa(QStringLiteral("update PEC_ITEM_PEDIDO set QTDE_BAIXADA = 0"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set QUANTIDADE = 10"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(QStringLiteral("select first 1 MENSAGEM from GER_MENSAGEM order by DTA_MENSAGEM desc")).toString(),
            QStringLiteral("ITEM [P-10 - ORING] OBSERVACAO [URGENTE D'AGUA] PENDENTE CONFORME CONTATO [41] EMP/REV [1/2] "
                           "CLIENTE [D'AVILA] DEU ENTRADA NO ESTOQUE."));
}


// The value floor after each item: nothing left is worth nothing, a quantity without value is worth
// a cent a unit.
TEST_F(Lancamento, PisoDoValorDoEstoque) {
  const QString colunas = QStringLiteral("QTD_CONTABIL, VAL_ESTOQUE, VAL_ESTOQUE_SEM_ICMSRET, BASE_ICMS_RETIDO, "
                                         "VAL_ICMS_RETIDO, QTD_BOUTIQUE");
  // QTD_CONTABIL, VAL_ESTOQUE and VAL_ESTOQUE_SEM_ICMSRET before the entry of 5 units at 150/140.
  struct {
    double qtd, valor, semST;
    const char *depois;
  } casos[] = {
      {-4.996, 10, 10, "0 0 0 0 0 0"},           // 0.004 units: every value and the boutique go
      {-2, -150, -140, "3 0.03 0.03 70 9 2"},    // 3 units worth 0: a cent each, the ICMS-ST untouched
      {-2, -149.99, -140, "3 0.01 0 70 9 2"},    // a cent of value is value
  };
  for (const auto &c : casos) {
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_BOUTIQUE = 2, BASE_ICMS_RETIDO = 20, VAL_ICMS_RETIDO = 3, "
                           "QTD_CONTABIL = %1, VAL_ESTOQUE = %2, VAL_ESTOQUE_SEM_ICMSRET = %3")
                .arg(c.qtd)
                .arg(c.valor)
                .arg(c.semST));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(colunas), QString::fromLatin1(c.depois)) << c.qtd;
  }
}


// Posting and cancelling stamp the header; cancelling a transfer exit takes the receiving side's
// entry with it while that entry is still open.
TEST_F(Lancamento, CapaPostadaECanceladaComAEntradaDaTransferencia) {
  apl.SetUsuario(31);
  apl.SetClienteRevenda(777);
  auto capa = [&](int Revenda = 2) {
    return Le(QStringLiteral("select STATUS || ':' || coalesce(TOT_CUSTO_MEDIO, '-') || ':' || "
                             "coalesce(TOT_CUSTO_MEDIO_SEM_ICMSRET, '-') || ':' || coalesce(cast(DTA_CANCELAMENTO_NOTA as "
                             "date), '-') || ':' || coalesce(USUARIO_CANCELAMENTO, '-') from FAT_MOVIMENTO_CAPA where "
                             "NUMERO_NOTA_FISCAL = 100 and REVENDA = %1")
                  .arg(Revenda))
        .toString();
  };
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'A'"));
  Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E09', 'E', 'T')"));
  // The entries of invoice 100 at dealerships 3 (still open) and 4 (already posted).
  for (int r : {3, 4}) {
    Nota(100, "E09", 5, 150, 140, 1, r);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CLIENTE = 777, NF_ORIGINAL_TRANS = 100, STATUS = '%1' where "
                           "REVENDA = %2")
                .arg(r == 3 ? 'A' : 'F')
                .arg(r));
  }
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(capa(), "F:150.00:140.00:-:-");
  EXPECT_EQ(Le(QStringLiteral("select list(distinct trim(CALCULADO)) from FAT_MOVIMENTO_ITEM where REVENDA = 2")).toString(), "F");
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where REVENDA in (3, 4)")).toInt(), 2);
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(capa(), "C:150.00:140.00:2026-12-14:31");
  EXPECT_EQ(Le(QStringLiteral("select list(REVENDA) from FAT_MOVIMENTO_CAPA where REVENDA in (3, 4)")).toString(), "4");
  EXPECT_EQ(Le(QStringLiteral("select list(REVENDA) from FAT_MOVIMENTO_ITEM where REVENDA in (3, 4)")).toString(), "4");
}

// Deleting an invoice clears it from every table it lives in; an exit takes its work-order sheet
// rows; a header that survives fails the posting.
TEST_F(Lancamento, ExclusaoApagaANotaDeTodasAsTabelas) {
  const char *tabelas[] = {"VWB_PEDIDO_RECEBIDO", "VWB_PEDIDO", "VWB_PEDIDO_TERCEIRO", "VWB_VENDA_NORMAL_NF",
                           "FAT_NFE_EVENTO", "FAT_MOVIMENTO_IMPOSTOS", "FAT_MOVIMENTO_ITEM_DEVOLUCAO",
                           "FAT_PARAMETROS_IMPORTACAO_XML", "FAT_MOVIMENTO_SERVICO", "FAT_NOTAS_VENDEDOR",
                           "FAT_MOVIMENTO_NFE"};
  auto semeia = [&](int Numero, const char *Tipo) {
    for (const char *t : tabelas) {
      const QString tabela = QString::fromLatin1(t);
      QString coluna, valor;
      if (tabela == u"FAT_NOTAS_VENDEDOR") coluna = QStringLiteral(", VENDEDOR"), valor = QStringLiteral(", 3");
      if (tabela == u"FAT_MOVIMENTO_IMPOSTOS") coluna = QStringLiteral(", ID_MOV_IMP"), valor = QStringLiteral(", %1").arg(Numero);
      Executa(QStringLiteral("insert into %1 (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
                             "CONTADOR%2) values (1, 2, %3, 'U', '%4', 1%5)")
                  .arg(tabela, coluna)
                  .arg(Numero)
                  .arg(QString::fromLatin1(Tipo), valor));
    }
  };
  auto restam = [&](int Numero) {
    QStringList r;
    for (const char *t : {"FAT_MOVIMENTO_CAPA", "FAT_MOVIMENTO_ITEM", "OFI_FICHA_MOVIMENTO"})
      if (Le(QStringLiteral("select count(*) from %1 where NUMERO_NOTA_FISCAL = %2").arg(QString::fromLatin1(t)).arg(Numero)).toInt())
        r << QString::fromLatin1(t);
    for (const char *t : tabelas)
      if (Le(QStringLiteral("select count(*) from %1 where NUMERO_NOTA_FISCAL = %2").arg(QString::fromLatin1(t)).arg(Numero)).toInt())
        r << QString::fromLatin1(t);
    return r.join(QLatin1Char(' '));
  };
  // An entry keeps its service and seller rows (only exits have them to lose).
  semeia(100, "E01");
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  ASSERT_EQ(Posta(100, "E01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(restam(100), "FAT_MOVIMENTO_SERVICO FAT_NOTAS_VENDEDOR");

  // An exit of attendance 5 (vehicle ABC, work order 900); another invoice's sheet row stays.
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 50, VAL_ESTOQUE = 5000"));
  Nota(200, "S01", 1, 10, 10, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 5 where NUMERO_NOTA_FISCAL = 200"));
  Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, 5, 'ABC')"));
  Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, 900, 5)"));
  Executa(QStringLiteral("insert into OFI_FICHA_MOVIMENTO (CHASSI, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                         "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, NRO_OS) values ('ABC', 1, 2, 201, 'U', 'S01', 1, 900)"));
  semeia(200, "S01");
  ASSERT_EQ(Posta(200, "S01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(QStringLiteral("select count(*) from OFI_FICHA_MOVIMENTO where NUMERO_NOTA_FISCAL = 200")).toInt(), 1);
  ASSERT_EQ(Posta(200, "S01", "E"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(restam(200), "");
  EXPECT_EQ(restam(201), "OFI_FICHA_MOVIMENTO");

  // A header the database keeps (here a trigger puts it back) is an error, not a deletion.
  Nota(300, "E01", 1, 10, 10, 0);
  Executa(QStringLiteral("create trigger TG_VOLTA_CAPA for FAT_MOVIMENTO_CAPA after delete as begin insert into "
                         "FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
                         "CONTADOR) values (old.EMPRESA, old.REVENDA, old.NUMERO_NOTA_FISCAL, old.SERIE_NOTA_FISCAL, "
                         "old.TIPO_TRANSACAO, old.CONTADOR); end"));
  EXPECT_EQ(Posta(300, "E01", "E"), 3);
  EXPECT_EQ(peca().MsgErroTransacao, QStringLiteral("[Erro 2213] Erro na Exclusão da Capa da Nota Fiscal."));
}

// A deleted invoice leaves no row on the vehicle's sheet, whatever its type and whichever work
// order of the attendance the row names: the deletion itself writes the sheet row of an entry
// (the posting's header records run first) and the sheet then listed an invoice that is gone.
// Another invoice's row of the same vehicle and work order stays.
TEST_F(Lancamento, ExclusaoNaoDeixaANotaNaFichaDoVeiculo) {
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 50, VAL_ESTOQUE = 5000"));
  Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CHASSI) values (1, 2, 5, 'ABC')"));
  for (int os : {900, 901})
    Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, %1, 5)").arg(os));
  Executa(QStringLiteral("insert into OFI_FICHA_MOVIMENTO (CHASSI, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                         "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, NRO_OS) values ('ABC', 1, 2, 299, 'U', 'S01', 1, 900)"));
  Nota(200, "S01", 1, 10, 10, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 5"));
  auto ficha = [&](int Numero) {
    return Le(QStringLiteral("select count(*) || ':' || coalesce(list(NRO_OS), '') from OFI_FICHA_MOVIMENTO where "
                             "NUMERO_NOTA_FISCAL = %1")
                  .arg(Numero))
        .toString();
  };
  struct {
    int numero;
    const char *tipo;
    bool segundaOS;  // a row of the attendance's other work order, written when that one came first
  } casos[] = {{100, "E01", false}, {200, "S01", true}};
  for (const auto &c : casos) {
    const QString tipo = QString::fromLatin1(c.tipo);
    ASSERT_EQ(Posta(c.numero, c.tipo, "N"), 0) << peca().MsgErroTransacao.toStdString();
    if (c.segundaOS)
      Executa(QStringLiteral("insert into OFI_FICHA_MOVIMENTO (CHASSI, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                             "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, NRO_OS) values ('ABC', 1, 2, %1, 'U', '%2', "
                             "1, 901)")
                  .arg(c.numero)
                  .arg(tipo));
    EXPECT_EQ(ficha(c.numero), c.segundaOS ? QStringLiteral("2:900,901") : QStringLiteral("1:900")) << c.tipo;
    ASSERT_EQ(Posta(c.numero, c.tipo, "E"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Le(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = %1").arg(c.numero))
                  .toInt(),
              0)
        << c.tipo;
    EXPECT_EQ(ficha(c.numero), QStringLiteral("0:")) << c.tipo;
  }
  EXPECT_EQ(ficha(299), QStringLiteral("1:900"));
}

// A posted invoice closes its counter-sale attendance as a sale, for the origins that stand for a
// counter sale only.
TEST_F(Lancamento, PostagemFechaOAtendimentoDeBalcao) {
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 14));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 5"));
  Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, PECA_MAIS_DE_UMA_TRIBUTACAO, "
                         "CANCEL_NF_RET_PECAS_E_CONTATO) values (1, 2, 'N', 'S')"));
  Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, ORIGEM, SITUACAO) values (1, 2, 5, 'P', 1)"));
  Executa(QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA) values (1, 2, 5, 3)"));
  auto prepara = [&](const char *DuasTributacoes, int Abriu) {
    Executa(QStringLiteral("delete from CAC_CONTATO"));
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM, SITUACAO, USUARIO_ABRIU, "
                           "FORMA_CONTATO) values (1, 2, 5, 'P', 'A', %1, 2)")
                .arg(Abriu));
    Executa(QStringLiteral("update OFI_ATENDIMENTO set SITUACAO = 1"));
    Executa(QStringLiteral("update PEC_PARAMETRO set PECA_MAIS_DE_UMA_TRIBUTACAO = '%1'").arg(QString::fromLatin1(DuasTributacoes)));
    Executa(QStringLiteral("delete from PEC_PECA_BALCAO"));
    Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE) "
                           "values (1, 2, 5, 10, 1, 5)"));
  };
  auto estado = [&] {
    return Le(QStringLiteral("select CC.SITUACAO || coalesce(CC.RESULTADO, '-') || ':' || coalesce(cast(CC.DTA_FECHAMENTO "
                             "as date), '-') || ':' || OA.SITUACAO || ':' || (select count(*) from PEC_PECA_BALCAO) || ':' "
                             "|| (select count(*) from PEC_PECA_BALCAO_NFEMITIDA) || ':' || coalesce((select list(PROVIDENCIA || "
                             "USUARIO || FORMA_CONTATO || TIPO_PROVIDENCIA || SUB_TIPO_PROVIDENCIA || ATIVO_PASSIVO || "
                             "USUARIO_ENCAMINHADO || ' ' || DES_PROVIDENCIA || ' ' || cast(DTA_PROVIDENCIA as date)) from "
                             "CAC_PROVIDENCIA where PROVIDENCIA > 3), '') from CAC_CONTATO CC join OFI_ATENDIMENTO OA on "
                             "OA.CONTATO = CC.CONTATO"))
        .toString();
  };
  prepara("N", 7);
  ASSERT_EQ(Posta(100, "E01", "N", true, 2, nullptr, "OUTRA"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(estado(), "A-:-:1:1:0:");
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(estado(), "FR:2026-12-14:9:0:1:472FNP7 VENDA EXECUTADA 2026-12-14");
  // Parts under two taxations keep their counter lines; an attendance nobody opened gets no
  // providence.
  Executa(QStringLiteral("delete from CAC_PROVIDENCIA where PROVIDENCIA > 3"));
  Executa(QStringLiteral("delete from PEC_PECA_BALCAO_NFEMITIDA"));
  prepara("S", 0);
  ASSERT_EQ(Posta(100, "E01", "N", true, 2, nullptr, "ATENDIMENTOBALCAO"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(estado(), "FR:2026-12-14:9:1:0:");
  // A cancellation closes nothing.
  prepara("N", 7);
  ASSERT_EQ(Posta(100, "E01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(estado(), "A-:-:1:1:0:");
}


// An invoice of stock owned by others costs nothing, line and header.
TEST_F(Lancamento, NotaDeEstoqueDeTerceirosSemCusto) {
  Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E06', 'E', 'P')"));
  Nota(600, "E06", 5, 150, 140, 0);
  auto custos = [&](int Numero) {
    return Le(QStringLiteral("select FMI.VAL_CUSTO_MEDIO || ' ' || FMC.TOT_CUSTO_MEDIO from FAT_MOVIMENTO_ITEM FMI join "
                             "FAT_MOVIMENTO_CAPA FMC on FMC.NUMERO_NOTA_FISCAL = FMI.NUMERO_NOTA_FISCAL and "
                             "FMC.TIPO_TRANSACAO = FMI.TIPO_TRANSACAO where FMI.NUMERO_NOTA_FISCAL = %1")
                  .arg(Numero))
        .toString();
  };
  ASSERT_EQ(Posta(600, "E06", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(custos(600), "0.00 0.00");
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(custos(100), "150.00 150.00");
}

// A cancelled Toyota sale leaves its week's demand; a date outside the sales calendar, a posting
// or another brand leave the demand alone.
TEST_F(Lancamento, VendaToyotaCanceladaSaiDaDemandaDaSemana) {
  TdmGeral geral;
  VendaNaSemanaToyota(200, 2.5);
  auto demanda = [&] {
    return Le(QStringLiteral("select DEMANDA || ' ' || FREQUENCIA from TOY_DEMANDA_SEMANA")).toString();
  };
  ASSERT_EQ(Posta(200, "S01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(demanda(), "12.000 3");
  ASSERT_EQ(Posta(200, "S01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(demanda(), "9.500 2");
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2026-12-12' where NUMERO_NOTA_FISCAL = 200"));
  ASSERT_EQ(Posta(200, "S01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(demanda(), "9.500 2");
  apl.SetMarca(QStringLiteral("FORD"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2026-12-11' where NUMERO_NOTA_FISCAL = 200"));
  ASSERT_EQ(Posta(200, "S01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(demanda(), "9.500 2");
}


// The demand and the line carry three decimals: a cancelled sale takes out its quantity whole.
TEST_F(Lancamento, VendaToyotaCanceladaComTresDecimais) {
  TdmGeral geral;
  VendaNaSemanaToyota(201, 1.125);
  ASSERT_EQ(Posta(201, "S01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  ASSERT_EQ(Posta(201, "S01", "C"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(Le(QStringLiteral("select DEMANDA || ' ' || FREQUENCIA from TOY_DEMANDA_SEMANA")).toString(), "10.875 2");
}

// After the items the part's reserved quantities are counted again from the open requests, work
// orders and counter sales; recall requests never count, nor does the invoice's own counter sale.
TEST_F(Lancamento, RecontaDasReservasDaPeca) {
  // Invoice 100 belongs to attendance 70, work order 900, external service.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 70, TIPO_OS = 'E'"));
  Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO) values (1, 2, 70)"));
  Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, 900, 70)"));
  // Requests: 70/1 (allocated 2), 71/1 (budgeted 1.5) and 72/1, a recall (6).
  for (const char *l : {"(1, 2, 70, 1, NULL)", "(1, 2, 71, 1, 'N')", "(1, 2, 72, 1, 'S')"})
    Executa(QStringLiteral("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, GAR_RECALL_FCA) "
                           "values ") + QString::fromLatin1(l));
  Executa(QStringLiteral("update OFI_SOLICITACAO set TIPO_SERVICO_OS = 'E'"));
  for (const char *l : {"(1, 2, 70, 1, 1, 1, 10, 2, 2)", "(1, 2, 71, 1, 1, 1, 10, 1.5, 4)", "(1, 2, 72, 1, 1, 1, 10, 6, 2)"})
    Executa(QStringLiteral("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM, "
                           "NRO_LANCAMENTO, ITEM_ESTOQUE, QTD_ALOCADA, SITUACAO) values ") + QString::fromLatin1(l));
  // Work-order lines: 3 in attendance 71's order, 2 in the invoice's own, 7 of the recall, and 9
  // not yet reserved.
  for (const char *l : {"(1, 2, 901, 1, 71, 1, 10, 3, 'R', 1)", "(1, 2, 900, 1, 70, 1, 10, 2, 'R', 2)",
                        "(1, 2, 902, 1, 72, 1, 10, 7, 'R', 1)", "(1, 2, 901, 2, 71, 1, 10, 9, 'A', 1)"})
    Executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
                           "ITEM_ESTOQUE, QUANTIDADE, SITUACAO, TIPO_LANCAMENTO) values ") + QString::fromLatin1(l));
  // Counter sales: the invoice's own (4), another's (2.5), a boutique one (1), one not committed.
  for (const char *l : {"(1, 2, 70, 10, 1, 4, 'S', 'N')", "(1, 2, 80, 10, 1, 2.5, 'S', 'N')",
                        "(1, 2, 81, 10, 1, 1, 'S', 'S')", "(1, 2, 82, 10, 1, 9, 'N', 'N')"})
    Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, "
                           "QTDE_COMPROMETIDA, COMPROMETIDO, CONTATO_BOUTIQUE) values ") + QString::fromLatin1(l));
  const QString colunas = QStringLiteral("QTD_ORCADA, QTD_ALOCADA, QTD_NEGOCIACAO, QTD_NEGOCIACAO_BOUTIQUE");
  // The own work order's line counts only under another service kind than the invoice's.
  struct {
    const char *servico, *depois;
  } casos[] = {{"E", "3.5 3 2.5 1"}, {"I", "3.5 5 2.5 1"}};
  for (const auto &c : casos) {
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ORCADA = 99, QTD_ALOCADA = 99, QTD_NEGOCIACAO = 99, "
                           "QTD_NEGOCIACAO_BOUTIQUE = 99"));
    Executa(QStringLiteral("update OFI_SOLICITACAO set TIPO_SERVICO_OS = '%1' where CONTATO = 70").arg(QString::fromLatin1(c.servico)));
    ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(Colunas(colunas), QString::fromLatin1(c.depois)) << c.servico;
  }
  EXPECT_EQ(Le(QStringLiteral("select cast(QTDE_COMPROMETIDA as integer) from PEC_PECA_BALCAO where ATENDE_BALCAO = 70")).toInt(), 0);
}

// The stock-readjustment library as the posting calls it: every readjustment after its context.
class ReajusteGravado : public siblings::RERedez02 {
 public:
  explicit ReajusteGravado(QStringList *Chamadas) : chamadas_(Chamadas) {}
  void AtualizaTAplicacaoPecas02(QObject *contexto, data::Connection *conexao, int sessao) override {
    *chamadas_ << QStringLiteral("contexto %1 %2 %3").arg(contexto != nullptr).arg(conexao != nullptr).arg(sessao);
  }
  void AcertaEstoque(int e, int r, int item, TDateTime data, bool encerramento, int fixo) override {
    *chamadas_ << QStringLiteral("acerta %1 %2 %3 %4 %5 %6")
                      .arg(e)
                      .arg(r)
                      .arg(item)
                      .arg(runtime::DateTimeToStr(data))
                      .arg(encerramento)
                      .arg(fixo);
  }

 private:
  QStringList *chamadas_;
};

// Each part is closed and readjusted from the invoice's date: not where the invoice closes an
// internal movement or the stock is owned by others (but always for subtypes P and R); a deletion
// readjusts the parts it held.
TEST_F(Lancamento, EncerramentoEReajusteDeCadaPeca) {
  QStringList chamadas;
  siblings::SetRERedez02(std::make_unique<ReajusteGravado>(&chamadas));
  const auto desinstala = qScopeGuard([] { siblings::SetRERedez02(nullptr); });
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2026-12-10'"));
  Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E06', 'E', 'P')"));
  Nota(600, "E06", 5, 150, 140, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2026-12-12' where NUMERO_NOTA_FISCAL = 600"));
  const QString acerta10 = QStringLiteral("acerta 1 2 10 10/12/2026 0 0"), acerta12 = QStringLiteral("acerta 1 2 10 12/12/2026 0 0");
  struct Caso {
    int nota;
    const char *tipo, *operacao, *fechaMovInt;
    QStringList esperadas;
  } casos[] = {
      {100, "E01", "N", "N", {"contexto 1 1 0", acerta10}},
      {100, "E01", "C", "S", {}},                                  // closes an internal movement
      {600, "E06", "N", "N", {"contexto 1 1 0", acerta12}},        // owned by others, but subtype P
      {600, "E06", "E", "N", {"contexto 1 1 0", acerta12}},        // the deleted invoice's part
  };
  for (const Caso &c : casos) {
    chamadas.clear();
    Executa(QStringLiteral("update FAT_TIPO_TRANSACAO set NF_FECHA_MOV_INT = '%1'").arg(QString::fromLatin1(c.fechaMovInt)));
    ASSERT_EQ(Posta(c.nota, c.tipo, c.operacao), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(chamadas, c.esperadas) << c.nota << c.operacao;
  }
  // The closing posted the openings of December from the invoice's date.
  EXPECT_GT(Le(QStringLiteral("select count(*) from PEC_ESTOQUEINICIAL where ITEM_ESTOQUE = 10 and ANO = 2026 and "
                              "MES = 12")).toInt(), 0);
}

// An entry that mixes a simple-shipment line (third parties' stock) with a line of the dealership's
// own stock: whichever comes last, only the third parties' line loses its cost and the header its
// share, and only the own part is readjusted.
TEST_F(Lancamento, NotaMistaDeTerceirosTiraSoOCustoDasSuasLinhas) {
  QStringList chamadas;
  siblings::SetRERedez02(std::make_unique<ReajusteGravado>(&chamadas));
  const auto desinstala = qScopeGuard([] { siblings::SetRERedez02(nullptr); });
  Executa(QStringLiteral("insert into GER_PROJETOS (PROJETO, ATIVO, TIPO, SITUACAO) values ('P639', 'S', 'P', 'L')"));
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_GAR_RECALL) values (1, 2, 'S')"));
  Executa(QStringLiteral("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, SIMPLES_REMESSA_FCA) "
                         "values (1, 2, 5949, 'S')"));
  Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 11, 'P-11')"));
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
                         "VAL_ESTOQUE_SEM_ICMSRET, BASE_ICMS_RETIDO, VAL_ICMS_RETIDO, QTD_CONFERENCIA, QTD_COMPROMETIDA, "
                         "QTD_NEGOCIACAO, QTD_BOUTIQUE, QTD_ALOCADA, QTD_ORCADA, QTD_LITIGIO, QTD_TERCEIROS, "
                         "QTD_TRANSITO, QTD_PERTENCE_TERCEIROS, QTD_NEGOCIACAO_BOUTIQUE, ORDEM_TRANSACAO) values (1, 2, "
                         "11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2026-12-10'"));
  Nota(101, "E01", 5, 150, 140, 0);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DTA_ENTRADA_SAIDA = '2026-12-10', TOT_CUSTO_MEDIO = null"));
  for (int nota : {100, 101})
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, "
                           "VAL_CUSTO_MEDIO_SEM_ICMSRET, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, CONFERENCIA) select "
                           "EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, 2, 11, "
                           "3, 45.9, 45.9, 0, 0, 'N' from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = %1")
                .arg(nota));
  // Invoice 100: the third parties' line first; 101: last.
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CODFISCAL_OPERACAO = case when (NUMERO_NOTA_FISCAL = 100) = "
                         "(ORDEM = 1) then 5949 else 1102 end"));
  auto custos = [&](int Numero) {
    return Le(QStringLiteral("select (select list(ORDEM || ':' || VAL_CUSTO_MEDIO, ' ') from (select * from "
                             "FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = %1 order by ORDEM)) || ' = ' || "
                             "TOT_CUSTO_MEDIO from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = %1")
                  .arg(Numero))
        .toString();
  };
  const struct {
    int nota;
    const char *custos;
    int propria;
  } casos[] = {{100, "1:0.00 2:45.90 = 45.90", 11}, {101, "1:150.00 2:0.00 = 150.00", 10}};
  for (const auto &c : casos) {
    chamadas.clear();
    ASSERT_EQ(Posta(c.nota, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
    EXPECT_EQ(custos(c.nota), QString::fromLatin1(c.custos));
    EXPECT_EQ(chamadas, QStringList({"contexto 1 1 0", QStringLiteral("acerta 1 2 %1 10/12/2026 0 0").arg(c.propria)}))
        << c.nota;
  }
  // An invoice all of whose lines are third parties' costs nothing, and readjusts no part.
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CODFISCAL_OPERACAO = 5949, VAL_CUSTO_MEDIO = 45.9 where "
                         "NUMERO_NOTA_FISCAL = 101"));
  chamadas.clear();
  ASSERT_EQ(Posta(101, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(custos(101), QStringLiteral("1:0.00 2:0.00 = 0.00"));
  EXPECT_TRUE(chamadas.isEmpty()) << chamadas.join(QLatin1Char('|')).toStdString();
}

TEST_F(Lancamento, NumeroPublicoEncerradoNaPecaDeEstoque) {
  QStringList chamadas;
  siblings::SetRERedez02(std::make_unique<ReajusteGravado>(&chamadas));
  const auto desinstala = qScopeGuard([] { siblings::SetRERedez02(nullptr); });
  Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 12, 'P-12')"));
  Executa(QStringLiteral("insert into PEC_ITEM_RELACAO (EMPRESA, ITEM_ESTOQUE, ITEM_PUBLICO) values (1, 12, 10)"));
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
                         "ORDEM_TRANSACAO) values (1, 2, 12, 0, 0, 0)"));
  ASSERT_EQ(Posta(100, "E01", "N"), 0) << peca().MsgErroTransacao.toStdString();
  EXPECT_EQ(chamadas, QStringList({"contexto 1 1 0", "acerta 1 2 12 30/12/1899 0 0"}));
  EXPECT_EQ(Colunas(QStringLiteral("QTD_CONTABIL, VAL_ESTOQUE"), 12), "5 150");
}

TEST_F(Lancamento, EncerramentoRecusadoFalhaComOTextoDaBiblioteca) {
  struct Recusa : siblings::DOVodir01 {
    bool InicializaPecas01(const QString &, int) override { return true; }
    QString VersaoPecas01() override { return {}; }
    void FinalizaPecas01(int) override {}
    void AtualizaTAplicacaoPecas01(QObject *, data::Connection *, int) override {}
    bool LancaEncerramentoItem(int, int, int, TDateTime, int, bool) override {
      mensagemErro_ = QStringLiteral("Mês de estoque encerrado.");
      return false;
    }
  };
  siblings::SetDOVodir01(std::make_unique<Recusa>());
  const auto desinstala = qScopeGuard([] { siblings::SetDOVodir01(nullptr); });
  EXPECT_EQ(Posta(100, "E01", "N"), 3);
  EXPECT_EQ(peca().MsgErroTransacao, QStringLiteral("Mês de estoque encerrado."));
}

// The readjustment hands the library its context first, reads the date with its time, and
// rebuilds the month's averages (twice over, with the same rows).
TEST_F(Lancamento, AcertoDoEstoqueDoItemEAMediaDoMes) {
  QStringList chamadas;
  siblings::SetRERedez02(std::make_unique<ReajusteGravado>(&chamadas));
  const auto desinstala = qScopeGuard([] { siblings::SetRERedez02(nullptr); });
  apl.SetUFRevenda(QStringLiteral("SP"));
  Executa(QStringLiteral("insert into GER_ESTADO (UF, USA_MEDIA_MOVEL_PONDERADA) values ('SP', 'S')"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'F', DTA_ENTRADA_SAIDA = '2026-11-03'"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_ICMS = 10"));
  Executa(QStringLiteral("insert into EFD_MEDIA_MOVEL_PONDERADA (EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_OPERACAO, "
                         "VL_UNIT_ICMS_OP_ESTOQUE) values (1, 2, 10, '2026-11-30', 9)"));
  const auto medias = [&] {
    return PrimeiraColuna(QStringLiteral("select DTA_OPERACAO || ' ' || VL_UNIT_ICMS_OP_ESTOQUE from "
                                         "EFD_MEDIA_MOVEL_PONDERADA order by DTA_OPERACAO"));
  };
  for (int vez = 0; vez < 2; ++vez) {
    chamadas.clear();
    peca().AcertaEstoqueItem(1, 2, 10, QStringLiteral("20/11/2026 10:30:00"), false);
    EXPECT_EQ(chamadas, QStringList({"contexto 1 1 0", "acerta 1 2 10 20/11/2026 10:30:00 0 0"}));
    EXPECT_EQ(medias(), QStringList({"2026-11-03 2.00"})) << vez;
  }
  chamadas.clear();
  EXPECT_ANY_THROW(peca().AcertaEstoqueItem(1, 2, 10, QStringLiteral("31/11/2026"), false));
  EXPECT_TRUE(chamadas.isEmpty());
}

// Property over random invoices of the posting dealership (entries in conference or not, with or
// without its order; sales; transfers to dealership 3; import-content codes on any), far from any
// clamp or floor and without the commit-pending setting: "N" then "C" gives back what the item
// statement moves by sign, the transit at the receiving dealership, the import-content rows and
// the order line; "N" then "E" leaves no row of the invoice in the tables a deletion clears.
TEST_F(Lancamento, PostarECancelarOuExcluirDevolveTudo) {
  Executa(QStringLiteral("delete from FAT_MOVIMENTO_ITEM"));
  Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_CONTABIL = 1000, VAL_ESTOQUE = 100000, VAL_ESTOQUE_SEM_ICMSRET = "
                         "90000, BASE_ICMS_RETIDO = 5000, VAL_ICMS_RETIDO = 900, QTD_CONFERENCIA = 300, QTD_PEDIDA = 5000"));
  Executa(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S02', 'S', 'T')"));
  Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, CLIENTE) values (1, 3, 77)"));
  Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 11, 'P-11')"));
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, COD_ITEM_TRANSFERENCIA, "
                         "QTD_TRANSITO) values (1, 3, 10, 'P-11', 0)"));
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_TRANSITO) values (1, 3, 11, 40)"));
  Executa(QStringLiteral("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE, QTDE_PEDIDA, QTDE_BAIXADA, "
                         "SITUACAO) values (1, 2, 'P1', 10, 5000, 100, '2')"));
  Fci("N", "E", "N", "A", "40,5", "200", dia1);
  const auto estado = [&] {
    return QStringList{Colunas(QStringLiteral("QTD_CONTABIL, VAL_ESTOQUE, VAL_ESTOQUE_SEM_ICMSRET, QTD_CONFERENCIA, "
                                              "BASE_ICMS_RETIDO, VAL_ICMS_RETIDO")),
                       Colunas(QStringLiteral("QTD_TRANSITO"), 11, 3), Linhas(),
                       Le(QStringLiteral("select QTDE_BAIXADA || ' ' || SITUACAO from PEC_ITEM_PEDIDO")).toString()};
  };
  const QStringList sempre = {"VWB_PEDIDO_RECEBIDO", "VWB_PEDIDO", "VWB_PEDIDO_TERCEIRO", "VWB_VENDA_NORMAL_NF",
                              "FAT_NFE_EVENTO", "FAT_MOVIMENTO_IMPOSTOS", "FAT_MOVIMENTO_ITEM_DEVOLUCAO",
                              "FAT_PARAMETROS_IMPORTACAO_XML", "FAT_MOVIMENTO_NFE"};
  std::mt19937 sorte(20261214);
  const auto entre = [&](int De, int Ate) { return std::uniform_int_distribution<int>(De, Ate)(sorte); };
  const char *tipos[] = {"E01", "S01", "S02"};
  for (int n = 1000; n < 1024; ++n) {
    const QString tipo = QString::fromLatin1(tipos[entre(0, 2)]);
    const bool entrada = tipo.startsWith(u'E');
    const double qtd = entre(1, 30) / 2.0;
    const bool conferencia = entrada && entre(0, 1), pedido = entrada && entre(0, 1), fci = entre(0, 1);
    const QString chave = QStringLiteral("1, 2, %1, 'U', '%2', 1").arg(n).arg(tipo);
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, CLIENTE, DTA_ENTRADA_SAIDA) values (%1, %2, '2026-12-11')")
                .arg(chave)
                .arg(tipo == u"S02" ? 77 : 500));
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, "
                           "VAL_CUSTO_MEDIO_SEM_ICMSRET, VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, CONFERENCIA, PEDIDO, "
                           "REVENDA_PEDIDO, CODIGO_FCI, PRC_IMPORTACAO_CI, QTDE_CADA_FCI) values (%1, 1, 10, %2, %3, %4, "
                           "%5, %6, '%7', %8, %9)")
                .arg(chave)
                .arg(qtd)
                .arg(entre(100, 9000) / 10.0)
                .arg(entre(50, 4000) / 10.0)
                .arg(entre(0, 500) / 10.0)
                .arg(entre(0, 90) / 10.0)
                .arg(QLatin1Char(conferencia ? 'S' : 'N'))
                .arg(pedido ? QStringLiteral("'P1', 2") : QStringLiteral("null, null"))
                .arg(fci ? QStringLiteral("'%1', '12,5', '%2'")
                                   .arg(QLatin1Char(entrada ? 'B' : 'A'))
                                   .arg(QString::number(qtd).replace(u'.', u','))
                         : QStringLiteral("null, null, null")));
    for (const QString &t : sempre)
      Executa(QStringLiteral("insert into %1 (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
                             "CONTADOR%2) values (%3%4)")
                  .arg(t, t == u"FAT_MOVIMENTO_IMPOSTOS" ? QStringLiteral(", ID_MOV_IMP") : QString(), chave,
                       t == u"FAT_MOVIMENTO_IMPOSTOS" ? QStringLiteral(", %1").arg(n) : QString()));
    SCOPED_TRACE(QStringLiteral("%1 %2 %3 conferência %4 pedido %5 FCI %6")
                     .arg(n)
                     .arg(tipo)
                     .arg(qtd)
                     .arg(conferencia)
                     .arg(pedido)
                     .arg(fci)
                     .toStdString());
    const QStringList antes = estado();
    ASSERT_EQ(Posta(n, tipo.toLatin1().constData(), "N"), 0) << peca().MsgErroTransacao.toStdString();
    ASSERT_NE(estado(), antes);
    // Every other invoice is cancelled; the rest are deleted.
    if (n % 2 == 0) {
      ASSERT_EQ(Posta(n, tipo.toLatin1().constData(), "C"), 0) << peca().MsgErroTransacao.toStdString();
      EXPECT_EQ(estado(), antes);
    } else {
      ASSERT_EQ(Posta(n, tipo.toLatin1().constData(), "E"), 0) << peca().MsgErroTransacao.toStdString();
      QStringList restam;
      for (const QString &t : sempre + QStringList{"FAT_MOVIMENTO_CAPA", "FAT_MOVIMENTO_ITEM"})
        if (Le(QStringLiteral("select count(*) from %1 where NUMERO_NOTA_FISCAL = %2").arg(t).arg(n)).toInt()) restam << t;
      EXPECT_EQ(restam, QStringList());
    }
  }
}

}  // namespace

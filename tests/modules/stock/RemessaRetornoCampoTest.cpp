// Field-service send and return invoices posted by the workshop module on the embedded database,
// the modules of the composition root, and the parts client's origin policy.
#include <gtest/gtest.h>

#include "modules/ModulosServidor.h"
#include "modules/finance/IntegracaoFinanceira.h"
#include "modules/stock/parts/udmOficinaServer.h"
#include "modules/stock/posting/udmPecaServer.h"
#include "platform/runtime/Exceptions.h"
#include "tests/core/ConexaoFixture.h"

namespace {

// Return invoice 500 of contact 300, whose attendance serves the external attendance 200: part 10
// (2 units) and part 11 (2.5 units). Attendance 200 sent part 10 (line 1, request 1) and part 99
// (line 2, request 2, not on the invoice); line 3 is part 11 of another launch kind.
class RemessaRetorno : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    ModulosServidor::Cria(dm.SQLConnection);
    for (const char *sql : {
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO) values ('E7')",
             "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, CONTATO, STATUS) values (1, 2, 500, '1', 'E7', 1, 300, 'N')",
             "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, VAL_CUSTO_MEDIO_SEM_ICMSRET) values "
             "(1, 2, 500, '1', 'E7', 1, 1, 10, 2, 50.25, 45)",
             "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
             "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, VAL_CUSTO_MEDIO_SEM_ICMSRET) values "
             "(1, 2, 500, '1', 'E7', 1, 2, 11, 2.5, 30, 30)",
             "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_TERCEIROS, QTD_ALOCADA, "
             "ORDEM_TRANSACAO) values (1, 2, 10, 5, 1, 7)",
             "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_TERCEIROS, QTD_ALOCADA, "
             "ORDEM_TRANSACAO) values (1, 2, 11, 4, 0.5, 0)",
             "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, NRO_ATENDIMENTO_EXTERNO, ORIGEM, SITUACAO) "
             "values (1, 2, 300, 200, 'P', 1)",
             "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, ITEM_ESTOQUE, CONTATO, CONTATO_NF_REMESSA, "
             "SITUACAO, TIPO_LANCAMENTO, NRO_SOLICITACAO, NRO_LANCAMENTO_SOL) values (1, 2, 77, 1, 10, 200, 200, 'T', "
             "1, 1, 1)",
             "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, ITEM_ESTOQUE, CONTATO, CONTATO_NF_REMESSA, "
             "SITUACAO, TIPO_LANCAMENTO, NRO_SOLICITACAO, NRO_LANCAMENTO_SOL) values (1, 2, 77, 2, 99, 200, 200, 'T', "
             "1, 1, 2)",
             "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, ITEM_ESTOQUE, CONTATO, CONTATO_NF_REMESSA, "
             "SITUACAO, TIPO_LANCAMENTO) values (1, 2, 77, 3, 11, 200, 200, 'T', 2)",
             "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, SITUACAO) "
             "values (1, 2, 200, 1, 1, 3)",
             "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, SITUACAO) "
             "values (1, 2, 200, 1, 2, 3)",
             "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM, SITUACAO, USUARIO_ABRIU, FORMA_CONTATO) "
             "values (1, 2, 300, 'E', 'A', 5, 2)",
             "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO) values (1, 2, 300)",
         })
      Executa(QString::fromUtf8(sql));
  }
  void TearDown() override {
    ModulosServidor::Libera();
    ConexaoBanco::TearDown();
  }

  // Posts invoice 500 in a committed transaction.
  bool Posta(const char *Operacao, const QString &TipoBalcao = {}) {
    dm.SQLConnection.StartTransaction();
    const bool ok = ModulosServidor::Oficina().TransacionaNotaRemessaRetorno(
        dm.SQLConnection, 1, 2, 300, 500, 1, QStringLiteral("1"), QStringLiteral("E7"), QString::fromLatin1(Operacao),
        QStringLiteral("INTERBASE"), QStringLiteral("15/03/2026 14:30:00"), mensagem, TipoBalcao);
    dm.SQLConnection.Commit();
    return ok;
  }
  QString Quantidades() {
    return PrimeiraColuna(QStringLiteral("select ITEM_ESTOQUE || ':' || QTD_TERCEIROS || '/' || QTD_ALOCADA || '#' || "
                                         "ORDEM_TRANSACAO from PEC_ITEM_REVENDA order by ITEM_ESTOQUE"))
        .join(u' ');
  }
  QString Linhas() {
    return PrimeiraColuna(QStringLiteral("select LANCAMENTO || SITUACAO || ':' || coalesce(CONTATO_NF_RETORNO, '-') "
                                         "from OFI_PECA_OS order by LANCAMENTO"))
        .join(u' ');
  }
  QString Solicitacoes() {
    return PrimeiraColuna(QStringLiteral("select SITUACAO from OFI_PECA_SOLICITADA order by NRO_LANCAMENTO")).join(u' ');
  }
  QString mensagem = QStringLiteral("anterior");
};

TEST_F(RemessaRetorno, RetornoSemOrdemDepoisCancelamentoDevolveQuantidadesELinhas) {
  EXPECT_TRUE(Posta("D"));
  EXPECT_TRUE(mensagem.isEmpty());
  // Back from third parties; the movement counter moves on and is stamped on the invoice line.
  EXPECT_EQ(Quantidades(), "10:3.000/3.000#8 11:1.500/3.000#1");
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ORDEM_TRANSACAO || CALCULADO from FAT_MOVIMENTO_ITEM order by ORDEM")),
            QStringList({"8F", "1F"}));
  EXPECT_EQ(Le(QStringLiteral("select TOT_CUSTO_MEDIO || '/' || TOT_CUSTO_MEDIO_SEM_ICMSRET from FAT_MOVIMENTO_CAPA"))
                .toString(),
            "80.25/75.00");
  // Only lines of the invoice's parts and of launch kind 1; only their requests are served.
  EXPECT_EQ(Linhas(), "1R:300 2T:- 3T:-");
  EXPECT_EQ(Solicitacoes(), "9 3");
  // The attendance closes: counter reservation gone, CRM contact closed with its providence.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from PEC_PECA_BALCAO")).toInt(), 0);
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO from OFI_ATENDIMENTO")).toInt(), 9);
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO || RESULTADO || ' ' || DTA_FECHAMENTO from CAC_CONTATO")).toString(),
            "FR 2026-03-15 00:00:00.0000");
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select PROVIDENCIA || ' ' || USUARIO || FORMA_CONTATO || TIPO_PROVIDENCIA || "
                                          "SUB_TIPO_PROVIDENCIA || ATIVO_PASSIVO || USUARIO_ENCAMINHADO || ' ' || "
                                          "DES_PROVIDENCIA from CAC_PROVIDENCIA")),
            QStringList({"1 52FNP5 VENDA EXECUTADA"}));

  EXPECT_TRUE(Posta("C"));
  EXPECT_EQ(Quantidades(), "10:5.000/1.000#8 11:4.000/0.500#1");
  EXPECT_EQ(Linhas(), "1T:- 2T:- 3T:-");
  EXPECT_EQ(Solicitacoes(), "5 3");
  EXPECT_EQ(Le(QStringLiteral("select STATUS || USUARIO_CANCELAMENTO || ' ' || DTA_CANCELAMENTO_NOTA from "
                              "FAT_MOVIMENTO_CAPA"))
                .toString(),
            "C7 2026-03-15 00:00:00.0000");
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FAT_MOVIMENTO_ITEM")).toInt(), 2);
}

TEST_F(RemessaRetorno, RetornoComOrdemLigaAsLinhasDaOrdemAindaForaEExclusaoApagaANota) {
  Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, 77, 200)"));
  // Sent on another attendance's invoice but of this order; a line of the order already back; a
  // line sent by this attendance for another order.
  Executa(QStringLiteral("update OFI_PECA_OS set CONTATO_NF_REMESSA = 250 where LANCAMENTO = 1"));
  Executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, ITEM_ESTOQUE, CONTATO, "
                         "CONTATO_NF_REMESSA, SITUACAO, TIPO_LANCAMENTO) values (1, 2, 77, 4, 10, 200, 200, 'X', 1)"));
  Executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, ITEM_ESTOQUE, CONTATO, "
                         "CONTATO_NF_REMESSA, SITUACAO, TIPO_LANCAMENTO) values (1, 2, 88, 5, 10, 201, 200, 'T', 1)"));
  EXPECT_TRUE(Posta("D"));
  EXPECT_EQ(Linhas(), "1R:300 2T:- 3T:- 4X:- 5T:-");
  EXPECT_EQ(Solicitacoes(), "9 3");

  EXPECT_TRUE(Posta("E"));
  EXPECT_EQ(Quantidades(), "10:5.000/1.000#8 11:4.000/0.500#1");
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FAT_MOVIMENTO_ITEM")).toInt(), 0);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA")).toInt(), 0);
  EXPECT_EQ(Linhas(), "1T:- 2T:- 3T:- 4X:- 5T:-");
}

// Two returns of one attendance without a work order (part 10 comes back on the first, part 10
// again on the second), beside a cancelled line of the attendance: each line keeps the return
// that brought it back, so cancelling the first puts back its own line and no other.
TEST_F(RemessaRetorno, SegundoRetornoSemOrdemNaoTomaAsLinhasDoPrimeiro) {
  for (const char *sql : {
           "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, CONTATO, STATUS) values (1, 2, 501, '1', 'E7', 1, 301, 'N')",
           "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE) values (1, 2, 501, '1', 'E7', 1, 1, 10, 1)",
           "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, NRO_ATENDIMENTO_EXTERNO, ORIGEM, SITUACAO) "
           "values (1, 2, 301, 200, 'P', 1)",
           "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, ITEM_ESTOQUE, CONTATO, CONTATO_NF_REMESSA, "
           "SITUACAO, TIPO_LANCAMENTO) values (1, 2, 77, 4, 10, 200, 200, 'B', 1)",
       })
    Executa(QString::fromUtf8(sql));
  const auto segundo = [this](const char *Operacao) {
    dm.SQLConnection.StartTransaction();
    const bool ok = ModulosServidor::Oficina().TransacionaNotaRemessaRetorno(
        dm.SQLConnection, 1, 2, 301, 501, 1, QStringLiteral("1"), QStringLiteral("E7"), QString::fromLatin1(Operacao),
        QStringLiteral("INTERBASE"), QStringLiteral("16/03/2026 09:00:00"), mensagem, QString());
    dm.SQLConnection.Commit();
    return ok;
  };

  EXPECT_TRUE(Posta("D"));
  EXPECT_EQ(Linhas(), "1R:300 2T:- 3T:- 4B:-");
  EXPECT_TRUE(segundo("D"));
  EXPECT_EQ(Linhas(), "1R:300 2T:- 3T:- 4B:-");
  EXPECT_EQ(Solicitacoes(), "9 3");

  // The first return cancelled: its line goes back out and its request waits again.
  EXPECT_TRUE(Posta("C"));
  EXPECT_EQ(Linhas(), "1T:- 2T:- 3T:- 4B:-");
  EXPECT_EQ(Solicitacoes(), "5 3");
  // Out again, the line comes back on the second return.
  EXPECT_TRUE(segundo("D"));
  EXPECT_EQ(Linhas(), "1R:301 2T:- 3T:- 4B:-");
}

TEST_F(RemessaRetorno, ProvidenciaSoComUsuarioEFormaEContinuaANumeracao) {
  struct Caso {
    const char *usuario, *forma, *esperado;
  } casos[] = {{"5", "2", "4 5"}, {"0", "2", "4"}, {"5", "null", "4"}};
  for (const Caso &c : casos) {
    Executa(QStringLiteral("delete from CAC_PROVIDENCIA"));
    Executa(QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA) values (1, 2, 300, 4)"));
    Executa(QStringLiteral("update CAC_CONTATO set ORIGEM = 'P', USUARIO_ABRIU = %1, FORMA_CONTATO = %2")
                .arg(QString::fromLatin1(c.usuario), QString::fromLatin1(c.forma)));
    EXPECT_TRUE(Posta("S", QStringLiteral("OF")));
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select PROVIDENCIA from CAC_PROVIDENCIA order by 1")).join(u' '),
              c.esperado)
        << c.usuario << "/" << c.forma;
  }
  // A send moves no quantity and keeps the counter reservations of another counter kind.
  EXPECT_EQ(Quantidades(), "10:5.000/1.000#10 11:4.000/0.500#3");
  EXPECT_EQ(Le(QStringLiteral("select count(*) from PEC_PECA_BALCAO")).toInt(), 1);
}

TEST_F(RemessaRetorno, FalhaDeUmaEscritaDaFalsoEOsDemaisPassosSeguem) {
  Executa(QStringLiteral("alter table PEC_ITEM_REVENDA add constraint CK_TESTE_TERCEIROS check (QTD_TERCEIROS >= 2)"));
  EXPECT_FALSE(Posta("D"));
  EXPECT_TRUE(mensagem.isEmpty());
  // Part 11 cannot go below 2 held by third parties; part 10 still moved and the rest ran.
  EXPECT_EQ(Quantidades(), "10:3.000/3.000#8 11:4.000/0.500#1");
  EXPECT_EQ(Linhas(), "1R:300 2T:- 3T:-");
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO from OFI_ATENDIMENTO")).toInt(), 9);

  Executa(QStringLiteral("alter table OFI_PECA_SOLICITADA add constraint CK_TESTE_SOLICITADA check (SITUACAO <> 5)"));
  EXPECT_FALSE(Posta("C"));
  EXPECT_EQ(mensagem, QStringLiteral("Nota fiscal de atendimento de campo que foi feito a devolução de item na O.S."));
  EXPECT_EQ(Linhas(), "1T:- 2T:- 3T:-");
  EXPECT_EQ(Solicitacoes(), "9 3");
}

// The counter a quantity leaves stops at zero, as the stock posting's counters do: a return of
// 2 units of a part with 1 held by third parties, and a cancellation taking 2.5 and 2 units off
// allocations of 0.5 and 1 (a part with no counter keeps none).
TEST_F(RemessaRetorno, QuantidadeQueSaiNaoFicaNegativa) {
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_TERCEIROS = 1 where ITEM_ESTOQUE = 10"));
  EXPECT_TRUE(Posta("D"));
  EXPECT_EQ(Quantidades(), "10:0.000/3.000#8 11:1.500/3.000#1");

  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ALOCADA = 1 where ITEM_ESTOQUE = 10"));
  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ALOCADA = 0.5 where ITEM_ESTOQUE = 11"));
  EXPECT_TRUE(Posta("C"));
  EXPECT_EQ(Quantidades(), "10:2.000/0.000#8 11:4.000/0.000#1");

  Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ALOCADA = null where ITEM_ESTOQUE = 11"));
  EXPECT_TRUE(Posta("E"));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select coalesce(QTD_ALOCADA, -1) || '' from PEC_ITEM_REVENDA order by "
                                          "ITEM_ESTOQUE")),
            QStringList({"0.000", "-1.000"}));
}

// A part with no dealership row has no movement order to stamp: the line keeps the one it had,
// the answer turns false, and the other items and steps still post.
TEST_F(RemessaRetorno, PecaSemLinhaNaRevendaNaoApagaAOrdemDaNotaEDaFalso) {
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set ORDEM_TRANSACAO = 42"));
  Executa(QStringLiteral("delete from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 11"));
  EXPECT_FALSE(Posta("S"));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select coalesce(ORDEM_TRANSACAO, -1) || CALCULADO from FAT_MOVIMENTO_ITEM "
                                          "order by ORDEM")),
            QStringList({"8F", "42F"}));
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO from OFI_ATENDIMENTO")).toInt(), 9);
}

TEST_F(RemessaRetorno, RaizDeComposicaoTemOficinaEIntegracaoFinanceira) {
  EXPECT_NO_THROW(ModulosServidor::Oficina());
  EXPECT_NO_THROW(ModulosServidor::IntegracaoFinanceira());
  struct Duble : IIntegracaoFinanceira {
    bool IntegraFinanceiro(data::Connection &, int, int, int, const QString &, const QString &, const QString &,
                           const QString &, TDBXCallback *, int, const QString &, const QString &, int) override {
      return false;
    }
  };
  auto duble = std::make_unique<Duble>();
  IIntegracaoFinanceira *d = duble.get();
  ModulosServidor::InstalaIntegracaoFinanceira(std::move(duble));
  EXPECT_EQ(&ModulosServidor::IntegracaoFinanceira(), d);
  ModulosServidor::Libera();
  EXPECT_THROW(ModulosServidor::Oficina(), runtime::Exception);
  EXPECT_THROW(ModulosServidor::IntegracaoFinanceira(), runtime::Exception);
}

TEST_F(RemessaRetorno, PoliticaDeOrigemPeloClienteDePecas) {
  Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, UTILIZA_POLITICA_ORIGEM_PC_IT, "
                         "PER_ORIGEM_NACIONAL_PC_IT, PER_ORIGEM_IMPORTADO_PC_IT) values (1, 2, 'S', 3, 7.5)"));
  TdmPeca peca;
  double percentual = -1;
  EXPECT_TRUE(peca.BuscaPoliticaOrigemPecas(1, 2, percentual, QStringLiteral("I")));
  EXPECT_DOUBLE_EQ(percentual, 7.5);
  EXPECT_FALSE(peca.BuscaPoliticaOrigemPecas(1, 9, percentual, QStringLiteral("N")));
}

}  // namespace

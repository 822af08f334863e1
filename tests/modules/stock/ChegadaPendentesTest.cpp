// The arrival of received pending parts at their attendances (TdmPecaServer::AtualizaItemPendente)
// on the embedded database: workshop requests normal and partial, closed work orders and
// attendances, counter sales, the Toyota stop, Cummins back-orders, and the log that reaches the
// web API (a loopback server).
#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "core/aplicacao/CacheParametros.h"
#include "modules/ModulosServidor.h"
#include "modules/general/udmGeral.h"
#include "modules/stock/posting/ServicosPostagem.h"
#include "modules/stock/posting/udmPecaServer.h"
#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/ServidorHTTPSLocal.h"

namespace {

using Pedido = ServidorHTTPLocal::Pedido;
using Resposta = ServidorHTTPLocal::Resposta;

class Chegada : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    UAplicacao::CacheParametros::Limpa();
    ModulosServidor::Cria(dm.SQLConnection);
    geral = std::make_unique<TdmGeral>();
    apl.SetAPIQuorDMS(QString::fromStdString(api.url()) + QStringLiteral("/api"));
    apl.SetLoginUsuario(QStringLiteral("ANA"));
    apl.SetsPbSenhaUsuario(QStringLiteral("senha"));
    apl.SetDataProcessamento(runtime::EncodeDate(2026, 12, 14));
    Executa(QStringLiteral(
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, QTD_COMPROMETIDA, QTD_ALOCADA, "
        "QTD_ORCADA, QTD_NEGOCIACAO) values (1, 2, 10, 50, 40, 0, 0, 2)"));
  }
  void TearDown() override {
    geral.reset();
    ModulosServidor::Libera();
    ConexaoBanco::TearDown();
  }
  // A pending part of order P1 and its attendance (ORIGEM 'O' workshop, 'P' counter).
  void Pendente(int Contato, int OS, double Quantidade, const char *Origem, const char *Situacao = "A",
                const char *Status = "5") {
    Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, NRO_OS, "
                           "NRO_SOLICITACAO, NRO_LANCAMENTO, QUANTIDADE, STATUS_PROVIDENCIA, PEDIDO, REVENDA_PEDIDO) "
                           "values (1, 2, 10, %1, 1, %2, 1, 1, %3, '%4', 'P1', 2)")
                .arg(Contato)
                .arg(OS)
                .arg(Quantidade)
                .arg(QString::fromLatin1(Status)));
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM, SITUACAO) values (1, 2, %1, "
                           "'%2', '%3')")
                .arg(Contato)
                .arg(QString::fromLatin1(Origem), QString::fromLatin1(Situacao)));
  }
  // A workshop request (request 1, line 1) of the attendance, under service kind E.
  void Solicitacao(int Contato, double Quantidade, double Alocada, int Situacao) {
    Executa(QStringLiteral("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM, "
                           "NRO_LANCAMENTO, ITEM_ESTOQUE, QUANTIDADE, QTD_ALOCADA, SITUACAO, VAL_UNITARIO, TIPO_DESCONTO) "
                           "values (1, 2, %1, 1, 1, 1, 10, %2, %3, %4, 12.5, 'V')")
                .arg(Contato)
                .arg(Quantidade)
                .arg(Alocada)
                .arg(Situacao));
    Executa(QStringLiteral("insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO, "
                           "TIPO_SERVICO_OS) values (1, 2, %1, 1, 'MEC', 'E')")
                .arg(Contato));
    Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR) values (1, 2, %1, 33)")
                .arg(Contato));
  }
  void Ordem(int OS, int Contato, int Situacao, int Externo = 0) {
    Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SITUACAO_OS, "
                           "SERVICO_EXTERNO) values (1, 2, %1, %2, %3, %4)")
                .arg(OS)
                .arg(Contato)
                .arg(Situacao)
                .arg(Externo));
  }
  bool Chega(double Quantidade, bool Compromete = true) {
    return ModulosServidor::Peca().AtualizaItemPendente(1, 2, 10, QStringLiteral("P1"), Quantidade, Compromete);
  }
  QString Estoque() {
    return Le(QStringLiteral("select QTD_COMPROMETIDA || ' ' || QTD_ALOCADA || ' ' || QTD_ORCADA || ' ' || "
                             "QTD_NEGOCIACAO from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 10"))
        .toString();
  }
  QStringList Status() {
    return PrimeiraColuna(QStringLiteral("select trim(CONTATO || ':' || trim(STATUS_PROVIDENCIA) || ':' || QUANTIDADE "
                                         "|| iif(DTA_CONCLUSAO = '2026-12-14', '', '?')) from OFI_PECA_PENDENTE order "
                                         "by CONTATO"));
  }
  std::vector<Pedido> Logs() {
    std::vector<Pedido> r;
    for (const Pedido &p : api.pedidos())
      if (p.caminho.rfind("/api/SisLog/", 0) == 0) r.push_back(p);
    return r;
  }

  ServidorHTTPSLocal api{[](const Pedido &p) {
    Resposta r;
    if (p.caminho == "/api/token") r.corpo = R"({"access_token":"tk","expires_in":60,"token_type":"Bearer"})";
    return r;
  }};
  std::unique_ptr<TdmGeral> geral;
};

// Each row takes the smaller of its own quantity and the whole invoice's (3 and 4 of 5): a
// request with nothing allocated gets a new work-order line, one allocated in part grows with
// its work-order line and picking list, and a closed work order sends the part back to stock.
TEST_F(Chegada, OficinaNormalParcialEFechada) {
  Pendente(41, 900, 3, "O");
  Solicitacao(41, 3, 0, 4);
  Ordem(900, 41, 1);
  Pendente(42, 901, 4, "O");
  Solicitacao(42, 6, 2, 2);
  Ordem(901, 42, 1);
  Executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
                         "NRO_LANCAMENTO_SOL, ITEM_ESTOQUE, QUANTIDADE) values (1, 2, 901, 7, 42, 1, 1, 10, 2)"));
  Executa(QStringLiteral("insert into PEC_ROMANEIO (EMPRESA, REVENDA, CONTATO, ITEM_ESTOQUE, NRO_LANCAMENTO, QUANTIDADE) "
                         "values (1, 2, 42, 10, 7, 2)"));
  Pendente(43, 902, 2, "O");
  Solicitacao(43, 2, 0, 4);
  Ordem(902, 43, 2);  // closed
  Pendente(44, 903, 1, "O");
  Solicitacao(44, 1, 0, 4);
  Ordem(903, 44, 1, 2);  // its request's service kind (E) is closed on the work order

  ASSERT_TRUE(Chega(5));
  EXPECT_EQ(Status(), QStringList({"41:7:3.00", "42:7:4.00", "43:8:2.00", "44:8:1.00"}));
  // Committed 40 less 3 and 4 (each sum reaches its request) and the 2 + 1 gone back to stock.
  EXPECT_EQ(Estoque(), "30.000 4.000 3.000 2.000");
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select CONTATO || ':' || SITUACAO || ':' || QTD_ALOCADA from "
                                          "OFI_PECA_SOLICITADA order by CONTATO")),
            QStringList({"41:2:3.0000", "42:2:6.0000", "43:4:0.0000", "44:4:0.0000"}));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select NRO_OS || '/' || NRO_LANCAMENTO || ' ' || CONTATO || ' ' || "
                                          "NRO_LANCAMENTO_SOL || ' ' || QUANTIDADE || ' ' || coalesce(VENDEDOR, '') || "
                                          "' ' || coalesce(TIPO_SERVICO, '') || ' ' || coalesce(VAL_UNITARIO, '') || ' ' "
                                          "|| coalesce(TIPO_LANCAMENTO, '') || ' ' || coalesce(SITUACAO, '') || ' ' || "
                                          "coalesce(INDTOT, '') from OFI_PECA_OS order by NRO_OS")),
            QStringList({"900/1 41 1 3.0000 33 MEC 12.5000 1 A 1", "901/7 42 1 6.0000       "}));
  EXPECT_EQ(Le(QStringLiteral("select QUANTIDADE from PEC_ROMANEIO")).toDouble(), 6);
  // Without the commitment setting the committed quantity stays.
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '5', QUANTIDADE = 1 where CONTATO = 43"));
  ASSERT_TRUE(Chega(5, false));
  EXPECT_EQ(Estoque(), "30.000 4.000 3.000 2.000");
}

// The new work-order line takes the request's values as they read: a request without discounts
// gives zero discounts, and a pending part whose request is gone gives zeros, empty texts and
// INDTOT 1, never nulls (a null discount or price leaves the line out of the work order's sums).
TEST_F(Chegada, LinhaDaOSDeSolicitacaoSemValores) {
  Pendente(45, 904, 2, "O");
  Solicitacao(45, 2, 0, 4);
  Ordem(904, 45, 1);
  Pendente(46, 905, 1, "O");  // no request
  Ordem(905, 46, 1);
  ASSERT_TRUE(Chega(5));
  EXPECT_EQ(Status(), QStringList({"45:7:2.00", "46:7:1.00"}));
  const QString nulo = QStringLiteral("'nulo'");
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select NRO_OS || ' ' || QUANTIDADE || ' ' || coalesce(VENDEDOR, %1) || ' [' "
                                          "|| coalesce(TIPO_SERVICO, %1) || '] ' || coalesce(VAL_DESCONTO, %1) || ' ' || "
                                          "coalesce(PER_DESCONTO, %1) || ' ' || coalesce(VAL_UNITARIO, %1) || ' [' || "
                                          "coalesce(TIPO_DESCONTO, %1) || '] ' || coalesce(INDTOT, %1) from OFI_PECA_OS "
                                          "order by NRO_OS")
                               .arg(nulo)),
            QStringList({"904 2.0000 33 [MEC] 0.00 0.0000 12.5000 [V] 1", "905 1.0000 0 [] 0.00 0.0000 0.0000 [] 1"}));
}

// A counter line takes the quantity used (4 of the row's 10) while the commitment taken off the
// part is the row's own 10; a closed counter attendance concludes its row at the invoice's
// quantity; a row served in part keeps its status, and gets nothing when the received rows took
// the whole invoice.
TEST_F(Chegada, BalcaoAbertoFechadoEServidoEmParte) {
  Pendente(51, 0, 10, "P");
  Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, "
                         "QTDE_COMPROMETIDA, COMPROMETIDO, VAL_UNITARIO, VAL_TOTAL) values (1, 2, 51, 10, 1, 10, 6, 'N', "
                         "2.5, 0)"));
  Pendente(52, 0, 3, "P", "F");
  Pendente(53, 0, 2, "P", "A", "6");
  Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, QUANTIDADE, "
                         "QTDE_COMPROMETIDA, COMPROMETIDO) values (1, 2, 53, 10, 1, 9, 0, 'N')"));
  ASSERT_TRUE(Chega(4));
  // The closed attendance's part keeps the 3 it asked for, not the invoice's 4.
  EXPECT_EQ(Status(), QStringList({"51:7:10.00", "52:8:3.00", "53:6:2.00?"}));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ATENDE_BALCAO || ' ' || COMPROMETIDO || ' ' || QTDE_COMPROMETIDA || "
                                          "' ' || coalesce(VAL_TOTAL, '') from PEC_PECA_BALCAO order by ATENDE_BALCAO")),
            QStringList({"51 S 10.0000 25.00", "53 N 0.0000 "}));
  // 40 less the row's 10 and the closed attendance's 3; negotiation 2 plus 4.
  EXPECT_EQ(Estoque(), "27.000 0.000 0.000 6.000");
  // The available quantity the line shows is the part's free stock after the arrival.
  EXPECT_EQ(Le(QStringLiteral("select QTDE_DISPONIVEL from PEC_PECA_BALCAO where ATENDE_BALCAO = 51")).toDouble(),
            50 - 30 - 2);
}

// The invoice is used up from row to row: received rows ('5') first, each up to the invoice,
// then rows served in part ('6'), oldest attendance first, with what is left of the invoice.
// Received rows beyond the invoice were covered by earlier receipts (the distribution's call).
TEST_F(Chegada, NotaGastaLinhaALinha) {
  struct Linha {
    int contato;
    double quantidade;
    const char *status;
    const char *data;  // of the attendance
    double comprometida;  // on the counter line before the arrival
  };
  struct Caso {
    const char *nome;
    double nota;
    std::vector<Linha> linhas;
    QStringList balcao;  // counter line: contact, committed quantity
    const char *estoque;
  } casos[] = {
      {"3 recebida e 4 em parte de 5", 5, {{41, 3, "5", "2026-12-01", 0}, {42, 4, "6", "2026-12-02", 0}},
       {"41 3.0000", "42 2.0000"}, "37.000 0.000 0.000 7.000"},
      {"a mais antiga em parte leva a sobra", 5,
       {{41, 3, "5", "2026-12-03", 0}, {42, 4, "6", "2026-12-02", 0}, {43, 4, "6", "2026-12-01", 0}},
       {"41 3.0000", "42 0.0000", "43 2.0000"}, "37.000 0.000 0.000 7.000"},
      {"recebidas além da nota por recebimentos anteriores", 5,
       {{41, 3, "5", "2026-12-01", 0}, {42, 4, "5", "2026-12-02", 0}, {43, 4, "6", "2026-12-03", 0}},
       {"41 3.0000", "42 4.0000", "43 0.0000"}, "33.000 0.000 0.000 9.000"},
      // By the litre (45.90 / 3 = 15.30 tenths): the row in part gets the 3.06 left, which
      // completes its counter line, and only then is the commitment of the pending part released.
      {"litros", 4.59, {{41, 1.53, "5", "2026-12-01", 0}, {42, 10, "6", "2026-12-02", 6.94}},
       {"41 1.5300", "42 10.0000"}, "28.470 0.000 0.000 6.590"},
  };
  for (const Caso &c : casos) {
    Executa(QStringLiteral("delete from OFI_PECA_PENDENTE"));
    Executa(QStringLiteral("delete from CAC_CONTATO"));
    Executa(QStringLiteral("delete from PEC_PECA_BALCAO"));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = 40, QTD_NEGOCIACAO = 2"));
    for (const Linha &l : c.linhas) {
      Pendente(l.contato, 0, l.quantidade, "P", "A", l.status);
      Executa(QStringLiteral("update CAC_CONTATO set DTA_CONTATO = '%1' where CONTATO = %2")
                  .arg(QString::fromLatin1(l.data))
                  .arg(l.contato));
      Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, "
                             "QUANTIDADE, QTDE_COMPROMETIDA, COMPROMETIDO) values (1, 2, %1, 10, 1, %2, %3, 'N')")
                  .arg(l.contato)
                  .arg(l.quantidade)
                  .arg(l.comprometida));
    }
    ASSERT_TRUE(Chega(c.nota)) << c.nome;
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ATENDE_BALCAO || ' ' || QTDE_COMPROMETIDA from PEC_PECA_BALCAO "
                                            "order by ATENDE_BALCAO")),
              c.balcao)
        << c.nome;
    EXPECT_EQ(Estoque(), QString::fromLatin1(c.estoque)) << c.nome;
  }
}

TEST_F(Chegada, SemPendenteNadaNemLog) {
  Pendente(61, 0, 3, "P", "A", "3");  // still on order
  EXPECT_FALSE(Chega(5));
  EXPECT_TRUE(Logs().empty());
}

// A part waited for by a scheduled Toyota appointment without a work order stops the run: rows
// before it keep their changes, the rest stay, and no log is sent.
TEST_F(Chegada, ToyotaParaNoAgendamento) {
  apl.SetMarca(QStringLiteral("TOYO"));
  Pendente(71, 0, 2, "P", "F");
  Pendente(72, 0, 2, "P", "F");
  Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, ORIGEM, DTA_AGENDAMENTO) values "
                         "(1, 2, 72, 'O', '2026-12-20')"));
  Pendente(73, 0, 2, "P", "F");
  EXPECT_FALSE(Chega(5));
  EXPECT_EQ(Status(), QStringList({"71:8:2.00", "72:5:2.00?", "73:5:2.00?"}));
  EXPECT_TRUE(Logs().empty());
  // An appointment never scheduled (the empty date) does not stop it.
  Executa(QStringLiteral("update OFI_ATENDIMENTO set DTA_AGENDAMENTO = '1899-12-30'"));
  EXPECT_TRUE(Chega(5));
  EXPECT_EQ(Status(), QStringList({"71:8:2.00", "72:8:2.00", "73:8:2.00"}));
}

// A Cummins back-order of 3 with an invoice of 5 is served ('S'); one of 8 keeps 3 ('B'). The
// attendance's counter sale of the part goes, and the attendance closes when nothing waits.
TEST_F(Chegada, CumminsBackOrder) {
  apl.SetMarca(QStringLiteral("CUMI"));
  struct Caso {
    double backOrder;
    const char *linha;
  } casos[] = {{3, "0.000 2.000 S"}, {8, "3.000 4.000 B"}};
  for (const Caso &c : casos) {
    Executa(QStringLiteral("delete from OFI_PECA_PENDENTE"));
    Executa(QStringLiteral("delete from CAC_CONTATO"));
    Executa(QStringLiteral("delete from OFI_ATENDIMENTO"));
    Executa(QStringLiteral("delete from CUM_PARTNET"));
    Executa(QStringLiteral("delete from PEC_ITEM_PEDIDO"));
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set QTD_NEGOCIACAO = 2, QTD_COMPROMETIDA = 40"));
    Pendente(81, 0, 3, "P", "F");
    Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, PEDIDO_PARTNET, SITUACAO) values "
                           "(1, 2, 81, '77', 1)"));
    Executa(QStringLiteral("insert into CUM_PARTNET (EMPRESA, REVENDA, PEDIDO, ITEM, ITEM_ESTOQUE_CUMMINS, QUANTIDADE_BO, "
                           "QTD_ATENDIDA, QTD_SELECAO, NUMERO_NOTA_SAIDA, ROMANEIO) values (1, 2, 77, 1, 10, %1, 1, 0, "
                           "55, 9)")
                .arg(c.backOrder));
    Executa(QStringLiteral("insert into PEC_ITEM_PEDIDO (EMPRESA, REVENDA, PEDIDO, ITEM_ESTOQUE) values (1, 2, 'P1', 10)"));
    Executa(QStringLiteral("insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, "
                           "QUANTIDADE) values (1, 2, 81, 10, 1, 3)"));
    ASSERT_TRUE(Chega(5));
    EXPECT_EQ(Le(QStringLiteral("select QUANTIDADE_BO || ' ' || QTD_SELECAO || ' ' || SITUACAO_ITEM || "
                                "coalesce(NUMERO_NOTA_SAIDA, '') || coalesce(ROMANEIO, '') from CUM_PARTNET"))
                  .toString(),
              QString::fromLatin1(c.linha));
    // Negotiation 2 less 5 stops at 0; committed 40 less the closed row's 3, plus 5.
    EXPECT_EQ(Estoque(), "42.000 0.000 0.000 0.000") << c.backOrder;
    EXPECT_EQ(Le(QStringLiteral("select count(*) from PEC_PECA_BALCAO")).toInt(), 0);
    EXPECT_EQ(Le(QStringLiteral("select SITUACAO from OFI_ATENDIMENTO")).toInt(), 9);
  }
}

// Two rows of one attendance (two requests of the part) wait on the order: its maker order's
// back-order of 8 takes the invoice of 5 once, and the part's commitment grows by 5 once.
TEST_F(Chegada, CumminsDuasLinhasDoAtendimentoUmaVez) {
  apl.SetMarca(QStringLiteral("CUMI"));
  Pendente(81, 0, 3, "P", "F");
  Executa(QStringLiteral("insert into OFI_PECA_PENDENTE (EMPRESA, REVENDA, ITEM_ESTOQUE, CONTATO, CONTADOR, NRO_OS, "
                         "NRO_SOLICITACAO, NRO_LANCAMENTO, QUANTIDADE, STATUS_PROVIDENCIA, PEDIDO, REVENDA_PEDIDO) "
                         "values (1, 2, 10, 81, 2, 0, 1, 2, 2, '5', 'P1', 2)"));
  Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, PEDIDO_PARTNET, SITUACAO) values "
                         "(1, 2, 81, '77', 1)"));
  Executa(QStringLiteral("insert into CUM_PARTNET (EMPRESA, REVENDA, PEDIDO, ITEM, ITEM_ESTOQUE_CUMMINS, QUANTIDADE_BO, "
                         "QTD_ATENDIDA, QTD_SELECAO) values (1, 2, 77, 1, 10, 8, 1, 0)"));
  ASSERT_TRUE(Chega(5));
  EXPECT_EQ(Le(QStringLiteral("select QUANTIDADE_BO || ' ' || QTD_SELECAO || ' ' || SITUACAO_ITEM from CUM_PARTNET"))
                .toString(),
            QStringLiteral("3.000 4.000 B"));
  // Committed 40 less the closed attendance's rows (3 and 2), plus 5; negotiation 2 less 5 stops at 0.
  EXPECT_EQ(Estoque(), "40.000 0.000 0.000 0.000");
}

// The log goes to the web API once, at the end, as process 7, operation 5, severity 6.
TEST_F(Chegada, LogDaChegadaNaAPI) {
  Pendente(91, 0, 2, "P", "F");
  ASSERT_TRUE(Chega(5));
  const std::vector<Pedido> logs = Logs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].metodo, "POST");
  EXPECT_EQ(logs[0].caminho, "/api/SisLog/GravarLogAplicacaoAsync/6");
  EXPECT_EQ(QString::fromStdString(logs[0].corpo),
            QStringLiteral(
                R"({"Empresa":1,"Revenda":2,"Usuario":7,"Processo":7,"Operacao":5,"Descricao":"INICIO )"
                R"(AtualizaItemPendente DO ITEM: [10]\r\n========================================== CONSULTA )"
                R"(OFI_PECA_PENDENTE: \r\nSQL: select CONTATO, NRO_OS, CONTADOR, NRO_SOLICITACAO, NRO_LANCAMENTO, )"
                R"(STATUS_PROVIDENCIA, QUANTIDADE from OFI_PECA_PENDENTE OPP where EMPRESA = 1 and REVENDA = 2 and )"
                R"(PEDIDO = 'P1' and ITEM_ESTOQUE = 10 and STATUS_PROVIDENCIA in ('5', '6') order by )"
                R"(STATUS_PROVIDENCIA, (select CC.DTA_CONTATO from CAC_CONTATO CC where CC.EMPRESA = OPP.EMPRESA )"
                R"(and CC.REVENDA = OPP.REVENDA and CC.CONTATO = OPP.CONTATO), CONTATO, CONTADOR\r\n)"
                R"(CONSULTA OFI_PECA_PENDENTE RESULTADOS: \r\n)"
                R"(========================================================\r\nCONTATO: [91]\r\nNRO_OS: [0]\r\n)"
                R"(CONTADOR: [1]\r\nNRO_SOLICITACAO: [1]\r\nNRO_LANCAMENTO: [1]\r\nSTATUS_PROVIDENCIA: [5]\r\n)"
                R"(QUANTIDADE PEDIDA: [2]\r\nQUANTIDADE DA NOTA: [5]\r\nQUANTIDADE PEDIDA É MAIOR QUE A QUANTIDADE )"
                R"(DA NOTA ? [False]\r\nVERDADEIRO: A QUANTIDADE DA NOTA VAI SER USADA PARA ATUALIZAR AS TABELAS\r\n)"
                R"(FALSO: A QUANTIDADE PEDIDA VAI SER USADA PARA ATUALIZAR AS TABELAS \r\nATENDIMENTO BALCÃO ESTÁ )"
                R"(FECHADO? [S] \r\nDIMINUI A QUANTIDADE COMPROMETIDA, POIS O ITEM VOLTARÁ PARA O ESTOQUE\r\nSQL: )"
                R"(update PEC_ITEM_REVENDA set QTD_COMPROMETIDA = QTD_COMPROMETIDA - 2 where EMPRESA = 1 and REVENDA = )"
                R"(2 and ITEM_ESTOQUE = 10\r\nFIM AtualizaItemPendente DO ITEM: [10]"})"));
  // A log the web API refuses does not undo the arrival: the run answers false.
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '5'"));
  apl.SetAPIQuorDMS(QStringLiteral("https://127.0.0.1:1/api"));
  EXPECT_FALSE(Chega(5));
  EXPECT_EQ(Status(), QStringList({"91:8:2.00"}));
}

// The module asks the pairs above the stock floor only through the services it was handed: the
// log goes to them with the context's user, and their refusal makes the run answer false after
// the arrival is done. A module handed none refuses at that step.
TEST_F(Chegada, LogPelosServicosEntregues) {
  struct Servicos : IServicosPostagem {
    std::vector<QString> logs;
    QString recusa;
    qint64 ProximoNumero(data::Connection &, int, int, const QString &, const QString &, int) override { return 0; }
    TDateTime DataBanco() override { return 0; }
    bool GravaLog(int Empresa, int Revenda, int Usuario, int Processo, int Operacao, int Severidade,
                  const QString &Texto, QString &Falha) override {
      logs.push_back(QStringLiteral("%1/%2 %3 %4.%5.%6 ")
                         .arg(Empresa)
                         .arg(Revenda)
                         .arg(Usuario)
                         .arg(Processo)
                         .arg(Operacao)
                         .arg(Severidade) +
                     Texto.section(QStringLiteral("\r\n"), -1));
      Falha = recusa;
      return recusa.isEmpty();
    }
    double CustoFidelidade(int, int, int, double, bool) override { return 0; }
    bool ContatoSMS(int, int, int, const QString &, const QString &) override { return false; }
  } servicos;
  ModulosServidor::InstalaPeca(std::make_unique<TdmPecaServer>(dm.SQLConnection, Unidade(), &servicos));
  Pendente(91, 0, 2, "P", "F");
  ASSERT_TRUE(Chega(5));
  servicos.recusa = QStringLiteral("recusado");
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '5'"));
  EXPECT_FALSE(Chega(5));
  EXPECT_EQ(Status(), QStringList({"91:8:2.00"}));
  ASSERT_EQ(servicos.logs.size(), 2u);
  EXPECT_EQ(servicos.logs[0], QStringLiteral("1/2 7 7.5.6 FIM AtualizaItemPendente DO ITEM: [10]"));
  EXPECT_EQ(servicos.logs[1], servicos.logs[0]);
  EXPECT_TRUE(Logs().empty());  // nothing reached the general module's web API

  ModulosServidor::InstalaPeca(std::make_unique<TdmPecaServer>(dm.SQLConnection, Unidade()));
  Executa(QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = '5'"));
  EXPECT_THROW(Chega(5), data::DataError);
}

}  // namespace

// Workshop-order rules on seeded rows of company 1, dealership 2: a requested part moved into an
// order (KIT below 1 stored as null, budgeted quantity raised), expired attendances, internal
// orders of a chassis, the warranty completion check and the recon days.
#include <gtest/gtest.h>

#include <QScopeGuard>

#include "modules/general/udmGeral.h"
#include "modules/stock/parts/RegrasOficina.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/MensagensCallback.h"

namespace {

class RegrasOficina : public ConexaoBanco {
 protected:
  void Seed(std::initializer_list<const char *> sqls) {
    for (const char *s : sqls) Executa(QString::fromUtf8(s));
  }
  TdmGeralOficina o{Unidade()};
  TdmGeralOficinaServer &s = o.Servidor();
};

TEST_F(RegrasOficina, PecaSolicitadaVaiParaAOS) {
  Seed({
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR) values (1, 2, 50, 8)",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO) values (1, 2, 50, 1, 'GAR')",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, KIT, ITEM_ESTOQUE, "
      "QUANTIDADE, VAL_DESCONTO, PER_DESCONTO, VAL_UNITARIO, TIPO_DESCONTO) values (1, 2, 50, 1, 1, 0, 7, 2.5, 1.25, "
      "5.5, 12.75, 'P')",
      // A line of a request without header.
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, ITEM_ESTOQUE, "
      "QUANTIDADE) values (1, 2, 50, 2, 1, 7, 1)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_ORCADA) values (1, 2, 7, 1)",
  });
  testsupport::MensagensCallback cb;
  EXPECT_TRUE(s.GravaPecaPendenteOS(1, 2, 50, 1, 1, 900, &cb));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from OFI_PECA_OS where KIT is null and NRO_OS = 900 and VENDEDOR = 8 "
                              "and TIPO_SERVICO = 'GAR' and QUANTIDADE = 2.5 and VAL_UNITARIO = 12.75 and PER_DESCONTO "
                              "= 5.5 and VAL_DESCONTO = 1.25 and INDTOT = 1 and SITUACAO = 'A' and TIPO_LANCAMENTO = "
                              "1 and NRO_LANCAMENTO_SOL = 1 and TIPO_DESCONTO = 'P'"))
                .toInt(),
            1);
  EXPECT_DOUBLE_EQ(Le(QStringLiteral("select QTD_ORCADA from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 7")).toDouble(), 3.5);
  EXPECT_FALSE(s.GravaPecaPendenteOS(1, 2, 50, 2, 1, 900, &cb));
  EXPECT_FALSE(s.GravaPecaPendenteOS(1, 2, 50, 1, 9, 900, &cb));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from OFI_PECA_OS")).toInt(), 1);
}

// The order line and the budgeted quantity go together: a part the dealership does not stock
// has nothing to budget, and its line must not stay in the order of a call that answered false
// (the screen asks again and the order would get the part twice).
TEST_F(RegrasOficina, PecaSemEstoqueNaoFicaNaOS) {
  Seed({
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR) values (1, 2, 50, 8)",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO) values (1, 2, 50, 1, 'GAR')",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, ITEM_ESTOQUE, "
      "QUANTIDADE, VAL_UNITARIO) values (1, 2, 50, 1, 1, 7, 2, 45.90)",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, ITEM_ESTOQUE, "
      "QUANTIDADE, VAL_UNITARIO) values (1, 2, 50, 1, 2, 8, 3, 15.30)",
      "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_ORCADA) values (1, 2, 7, 0)",
  });
  testsupport::MensagensCallback cb;
  EXPECT_FALSE(s.GravaPecaPendenteOS(1, 2, 50, 1, 2, 900, &cb));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from OFI_PECA_OS")).toInt(), 0);
  EXPECT_TRUE(s.GravaPecaPendenteOS(1, 2, 50, 1, 1, 900, &cb));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ITEM_ESTOQUE from OFI_PECA_OS")), QStringList{QStringLiteral("7")});
  EXPECT_DOUBLE_EQ(Le(QStringLiteral("select QTD_ORCADA from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 7")).toDouble(), 2);

  // Inside a caller's transaction only the refused part's own line goes back: what the caller and
  // an accepted part wrote before it stays for the caller to commit.
  dm.SQLConnection.StartTransaction();
  EXPECT_TRUE(s.GravaPecaPendenteOS(1, 2, 50, 1, 1, 901, &cb));
  EXPECT_FALSE(s.GravaPecaPendenteOS(1, 2, 50, 1, 2, 901, &cb));
  EXPECT_TRUE(dm.SQLConnection.InTransaction());
  dm.SQLConnection.Commit();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select NRO_OS || '-' || ITEM_ESTOQUE from OFI_PECA_OS order by NRO_OS")),
            (QStringList{QStringLiteral("900-7"), QStringLiteral("901-7")}));
  EXPECT_DOUBLE_EQ(Le(QStringLiteral("select QTD_ORCADA from PEC_ITEM_REVENDA where ITEM_ESTOQUE = 7")).toDouble(), 4);
}

TEST_F(RegrasOficina, AtendimentosVencidosEOSInternas) {
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 3, 10));
  Seed({
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR, ORIGEM, SITUACAO, CLIENTE_EMISSAO_NF, "
      "DTA_VALIDADE, CHASSI) values (1, 2, 1, 8, 'O', 0, 100, '2026-03-09', 'CH1')",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR, ORIGEM, SITUACAO, CLIENTE_EMISSAO_NF, "
      "DTA_VALIDADE) values (1, 2, 2, 8, 'O', 1, 101, '2026-03-01')",
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR, ORIGEM, SITUACAO, DTA_VALIDADE) "
      "values (1, 2, 3, 8, 'O', 1, '2026-03-10')",  // not yet expired
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR, ORIGEM, SITUACAO, DTA_VALIDADE) "
      "values (1, 2, 4, 8, 'O', 2, '2026-03-01')",  // closed
      "insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, VENDEDOR, ORIGEM, SITUACAO, DTA_VALIDADE, CHASSI) "
      "values (1, 2, 5, 8, 'O', 0, '2026-03-01', 'CH1')",  // has an order
      "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SITUACAO_OS, SERVICO_INTERNO) "
      "values (1, 2, 70, 5, 1, 8)",
      "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SITUACAO_OS, SERVICO_INTERNO) "
      "values (1, 2, 71, 5, 2, 1)",
      "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, SITUACAO_OS, SERVICO_INTERNO) "
      "values (1, 2, 72, 5, 0, 2)",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, BLOQUEAR_TRAN_OS_INT_ABERTA) values ('V01', 'S', 'S')",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('V02', 'S')",
  });
  QString contatos = QStringLiteral("9, ");
  EXPECT_TRUE(s.PossuiAtendimentoAberto(1, 2, 8, QStringLiteral("O"), contatos, 0));
  EXPECT_EQ(contatos, QStringLiteral("9, 1, 2"));  // appended to
  contatos.clear();
  EXPECT_TRUE(s.PossuiAtendimentoAberto(1, 2, 8, QStringLiteral("O"), contatos, 101));
  EXPECT_EQ(contatos, QStringLiteral("2"));
  EXPECT_FALSE(s.PossuiAtendimentoAberto(1, 2, 9, QStringLiteral("O"), contatos, 0));
  EXPECT_EQ(contatos, QStringLiteral("2"));  // nothing found: the list stays

  // The list a call leaves ends without a comma; a later call goes on from it, each contact still
  // set apart ("2" and then 1 and 2 made "21, 2").
  const struct {
    const char *antes;
    const char *depois;
  } listas[] = {{"", "1, 2"}, {"9, ", "9, 1, 2"}, {"9", "9, 1, 2"}, {" 9 ", "9, 1, 2"}, {",9,", "9, 1, 2"}};
  for (const auto &l : listas) {
    QString lista = QString::fromUtf8(l.antes);
    EXPECT_TRUE(s.PossuiAtendimentoAberto(1, 2, 8, QStringLiteral("O"), lista, 0)) << l.antes;
    EXPECT_EQ(lista, QString::fromUtf8(l.depois)) << l.antes;
  }
  QString encadeada;
  EXPECT_TRUE(s.PossuiAtendimentoAberto(1, 2, 8, QStringLiteral("O"), encadeada, 101));
  EXPECT_TRUE(s.PossuiAtendimentoAberto(1, 2, 8, QStringLiteral("O"), encadeada, 100));
  EXPECT_EQ(encadeada, QStringLiteral("2, 1"));

  QString msg = QStringLiteral("x");
  EXPECT_TRUE(s.VeiculoPossuiOSInternaAberta(QStringLiteral("V01"), QStringLiteral("CH1"), msg));
  EXPECT_EQ(msg, QStringLiteral("\r\rEmp.Rev. | O.S.\r1.2 | 70"));
  EXPECT_FALSE(s.VeiculoPossuiOSInternaAberta(QStringLiteral("V02"), QStringLiteral("CH1"), msg));
  EXPECT_TRUE(msg.isEmpty());
  EXPECT_FALSE(s.VeiculoPossuiOSInternaAberta(QStringLiteral("V01"), QStringLiteral("  "), msg));
  EXPECT_FALSE(s.VeiculoPossuiOSInternaAberta(QStringLiteral("V01"), QStringLiteral("CH9"), msg));

  EXPECT_FALSE(s.EncerrarOSPorSolicitacaoScania());
  Seed({"insert into OFI_PARAMETRO (EMPRESA, REVENDA, ENCERRAR_OS_POR_SOLICITACAO) values (1, 2, 'S')"});
  EXPECT_FALSE(s.EncerrarOSPorSolicitacaoScania());
  apl.SetMarca(QStringLiteral("SCA"));
  EXPECT_TRUE(s.EncerrarOSPorSolicitacaoScania());
  // The general module's own answer, which the re-opening of orders asks, is the same; a failure
  // on its way (here no connection module) is a "no", never an error for the caller.
  EXPECT_TRUE(TdmGeralServer::EncerrarOSPorSolicitacaoScania());
  TdmConexao *conexao = udmConexao::dmConexao;
  udmConexao::dmConexao = nullptr;
  const auto volta = qScopeGuard([conexao] { udmConexao::dmConexao = conexao; });
  bool encerra = true;
  EXPECT_NO_THROW(encerra = TdmGeralServer::EncerrarOSPorSolicitacaoScania());
  EXPECT_FALSE(encerra);
}

TEST_F(RegrasOficina, TempoDeGarantiaERecon) {
  Seed({
      "insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 1, 'G')",
      "insert into OFI_TIPO_SERVICO (EMPRESA, REVENDA, TIPO_SERVICO, TIPO_SERVICO_OS) values (1, 2, 2, 'C')",
      "insert into OFI_PARAMETRO_CDT (EMPRESA, REVENDA, PERC_MIN_TRAB_OS_GAR) values (1, 2, 80)",
      "insert into OFI_CDT (EMPRESA, REVENDA, NRO_OS, SERVICO, LANCAMENTO, HORA_REAL) values (1, 2, 5, 1, 1, 3)",
      "insert into OFI_CDT (EMPRESA, REVENDA, NRO_OS, SERVICO, LANCAMENTO, HORA_REAL) values (1, 2, 5, 1, 2, 3)",
  });
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
  // 6 h recorded of 10: 60 % against 80 %, both written as the program writes numbers to the user.
  const QString esperado = QStringLiteral("Percentual mínimo de conclusão do serviço em garantia não foi atingido. "
                                          "Parametrizado [80,00] - Concluído [60,00].\r\nApontamento não pode ser "
                                          "encerrado.");
  EXPECT_EQ(o.VerificaTempoServicoGarantia(1, 2, 5, 1, 10, 0, QStringLiteral("1"), true, QStringLiteral("FH"),
                                           QStringLiteral("MO1")),
            esperado);
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Warning);
  EXPECT_TRUE(roteiro.Last().text.startsWith(QStringLiteral("Modelo [FH] Mão-de-obra [MO1]\r\n\r\nPercentual")));
  EXPECT_EQ(o.VerificaTempoServicoGarantia(1, 2, 5, 1, 10, 2, QStringLiteral("1"), true, {}, {}), QString());  // 80 %
  EXPECT_TRUE(o.VerificaTempoServicoGarantia(1, 2, 5, 1, 10, 1.255, QStringLiteral("1"), false, {}, {})
                  .contains(QStringLiteral("Concluído [72,55].")));
  EXPECT_EQ(o.VerificaTempoServicoGarantia(1, 2, 5, 1, 10, 0, QStringLiteral("2"), true, {}, {}), QString());
  apl.SetMarca(QStringLiteral("SCA"));
  EXPECT_EQ(o.VerificaTempoServicoGarantia(1, 2, 5, 1, 10, 0, QStringLiteral("2"), false, {}, {}), esperado);
  EXPECT_EQ(roteiro.Shown().size(), 1);
  // A service without standard time measures no completion, so it is never below the minimum:
  // with hours recorded (service 1) or with none yet (service 3) alike.
  for (const int servico : {1, 3})
    EXPECT_EQ(o.VerificaTempoServicoGarantia(1, 2, 5, servico, 0, 0, QStringLiteral("1"), true, {}, {}), QString())
        << servico;
  EXPECT_EQ(roteiro.Shown().size(), 1);

  Seed({
      "insert into PEC_PARAMETRO (EMPRESA, REVENDA, DIASFAT_RECON, DIASAVISO_RECON) values (1, 2, 30, 20)",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, DIASFAT_RECON) values (10, 'J', 45)",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (11, 'J')",
      "insert into CUM_PARTNET (EMPRESA, REVENDA, PEDIDO, ITEM, ITEM_ESTOQUE_CUMMINS, ITEM_RECON) "
      "values (1, 2, 77, 1, 1, 'S')",
      "insert into CUM_CUMPAS_PEDIDO_ITENS (EMPRESA, REVENDA, PEDIDO, ITEM, ITEM_ESTOQUE_CUMMINS, ITEM_RECON) "
      "values (1, 2, 77, 1, 1, 'N')",
  });
  struct {
    int cliente, contato;
    const char *tipo;
    int esperado;
  } casos[] = {{10, 77, "P", 45}, {11, 77, "P", 30}, {11, 77, "C", 999}, {11, 78, "P", 999}, {11, 1, "B", 999},
               {11, 1, "O", 999}, {11, 0, "X", 30}, {10, 0, "X", 45},  {11, 0, "A", 20},  {11, 0, "F", 30}};
  for (const auto &c : casos)
    EXPECT_EQ(o.VerificaRecon(1, 2, c.cliente, c.contato, QString::fromUtf8(c.tipo)), c.esperado)
        << c.tipo << ' ' << c.cliente << ' ' << c.contato;
}

}  // namespace

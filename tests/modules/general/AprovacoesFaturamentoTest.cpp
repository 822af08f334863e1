// Approvals, billing and payment-condition rules and user limits of the general module pair on a
// real database: approval status codes, the tolerance of an approved request, the billing codes,
// the terminal and card sums of attendances and workshop orders with their QR payments, and the
// small lookups of users and dealerships.
#include <gtest/gtest.h>

#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FormatSettings.h"
#include "tests/core/ConexaoFixture.h"

namespace {

// Fixture on the real database with scripted dialogs, so that a test can check which messages were
// shown. Its Executa takes a list of statements and hides the base one of the same name, which is
// why tests that build a statement as a QString call ConexaoBanco::Executa by its full name.
class RegrasVenda : public ConexaoBanco {
 protected:
  void Executa(std::initializer_list<const char *> comandos) {
    for (const char *sql : comandos) ConexaoBanco::Executa(QString::fromUtf8(sql));
  }
  dialogs::ScriptedDialogs roteiro;
  // Declared after roteiro, which it refers to, so that the scope ends before the script is
  // destroyed.
  dialogs::ScopedDialogs escopo{roteiro};
};

}  // namespace

TEST_F(RegrasVenda, SituacaoDaUltimaAprovacao) {
  Executa({
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, CONDICAO, APROVADO, VAL_SOLICITADO) "
      "values (1, 2, 1, 50, 10, 1, 'S', 12.5)",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, CONDICAO, APROVADO, VAL_SOLICITADO) "
      "values (1, 2, 2, 50, 10, 2, 'B', 7)",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, CONDICAO, APROVADO) "
      "values (1, 2, 3, 51, 10, 0, 'N')",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, APROVADO) "
      "values (1, 2, 4, 52, 10, null)",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, APROVADO) "
      "values (1, 2, 5, 53, 10, 'X')",
      // A third of 100.00 asked for: the column keeps it to four decimals.
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, CONDICAO, APROVADO, VAL_SOLICITADO) "
      "values (1, 2, 6, 55, 10, 1, 'S', 33.3333)",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, CONDICAO, APROVADO, VAL_SOLICITADO) "
      "values (1, 2, 7, 56, 10, 1, 'N', 15.3)",
  });
  TdmGeral geral;
  struct Caso {
    int contato, condicao;
    double valor;
    int situacao, aprovacao;
  };
  // Situation 3 stands for "S" or "B", 2 for "N", 1 for a null answer, and 0 for no match or an
  // unknown letter such as "X". With 0 the approval number is 0 too. Condition -1 and amount 0
  // switch their filters off.
  const Caso casos[] = {
      {50, -1, 0, 3, 2},     // the latest request, "B" counts as approved
      {50, 1, 0, 3, 1},      // the latest of condition 1
      {50, 0, 0, 0, 0},      // condition 0 is asked for, and there is none
      {50, 1, 12.5, 3, 1},   // the amount is written with a point
      {50, -1, 12.5, 0, 0},  // the latest request asked for another amount
      {51, 0, 0, 2, 3},      {52, -1, 0, 1, 4}, {53, -1, 0, 0, 0}, {54, -1, 0, 0, 0},
      // The amount asked for is the one the request stored, as the column holds it.
      {55, 1, 100.0 / 3, 3, 6},
      {55, 1, 33.33, 0, 0},
      {56, 1, 45.90 / 3, 2, 7},
  };
  ASSERT_EQ(runtime::DefaultFormatSettings().DecimalSeparator, u',');  // 12.5 must still reach SQL as 12.5
  // The condition narrows the search before the latest request is taken, but the amount is checked
  // afterwards. Contact 50 with condition 1 finds request 1 although request 2 is newer. With
  // condition -1 and 12.5 the latest is request 2, which asked for 7, so the result is 0 even
  // though request 1 did ask for 12.5.
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.contato << " " << c.condicao << " " << c.valor);
    // The odd starting value shows that the call writes the number even when nothing matches,
    // since those cases expect 0.
    int aprovacao = -7;
    EXPECT_EQ(geral.BuscaSituacaoAprovacao(1, 2, c.contato, 10, aprovacao, c.condicao, c.valor), c.situacao);
    EXPECT_EQ(aprovacao, c.aprovacao);
  }
}

TEST_F(RegrasVenda, SolicitacaoAprovadaComToleranciaEEspera) {
  // Contact 60 has a refused request followed by an approved one, so the refusal must not hide the
  // approval. Contact 62 has a request with no answer yet, assigned to approver 9, whose name the
  // waiting message needs.
  Executa({
      "insert into GER_USUARIO (USUARIO, NOME, TIPO_TELA_SOLICITACAO) values (7, 'Ana', 'L')",
      "insert into GER_USUARIO (USUARIO, NOME, TIPO_TELA_SOLICITACAO) values (8, 'Bia', 'M')",
      "insert into GER_USUARIO (USUARIO, NOME) values (9, 'Carla Aprovadora')",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, APROVADO, PER_SOLICITADO) "
      "values (1, 2, 1, 60, 20, 'N', 10)",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, APROVADO, PER_SOLICITADO, "
      "VAL_SOLICITADO_MO) values (1, 2, 2, 60, 20, 'S', 10.0005, 300)",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, APROVADO, PER_SOLICITADO) "
      "values (1, 2, 4, 61, 20, 'B', 10)",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, USUARIO_APROV) "
      "values (1, 2, 3, 62, 20, 9)",
  });
  TdmGeral geral;
  struct Caso {
    int contato, usuario;
    double vlrMO, per;
    bool verifica, esperado;
  };
  // A labour amount of 0 is not compared: the first case passes 0 although the approved request
  // stored 300, while 301 fails. The percentage may differ by up to 0.001: 10.0005 against 10.0 is
  // 0.0005 apart and passes, against 10.01 it is 0.0095 apart and fails.
  const Caso casos[] = {
      {60, 7, 0, 10.0, false, true},     // 10.0005 approved: within 0.001
      {60, 7, 300, 10.0, true, true},    // screen "L" goes on
      {60, 7, 0, 10.01, false, false},   // beyond the tolerance
      {60, 7, 301, 0, false, false},     // another labour amount
      {60, 8, 0, 10.0, true, false},     // screen "M": not read at all
      {61, 7, 0, 10.0, false, false},    // "B" is not "S"
      {62, 7, 0, 0, false, false},       // waiting, not verified: no message
      {63, 7, 0, 0, false, false},       // no request
      {63, 7, 0, 5, false, false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.contato << " " << c.per);
    // Starts as true so that the check below proves the call clears the flag, also for contact 63,
    // which has no request at all.
    bool aguardando = true;
    EXPECT_EQ(geral.SolicitacaoAprovada(1, 2, c.contato, 20, c.usuario, aguardando, 0, c.vlrMO, c.per, 0, c.verifica),
              c.esperado);
    EXPECT_FALSE(aguardando);
  }
  // The two cases that pass verifica as true are included here: neither the approved request nor
  // the user with screen "M" brings up a message.
  EXPECT_TRUE(roteiro.Shown().isEmpty());

  // Contact 62 again, now with verifica as true. The flag starts as false, so the true below has
  // to come from the call, together with one warning that names the approver from GER_USUARIO.
  bool aguardando = false;
  EXPECT_FALSE(geral.SolicitacaoAprovada(1, 2, 62, 20, 7, aguardando, 0, 0, 0, 0, true));
  EXPECT_TRUE(aguardando);
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Warning);
  EXPECT_EQ(roteiro.Last().text,
            QStringLiteral("Solicitação já enviada para o usuário:\r\n[Carla Aprovadora].\r\nAguarde aprovação."));
}

TEST_F(RegrasVenda, NovaSolicitacaoTomaAChaveDosParametros) {
  TdmGeral geral;
  geral.cdsAprovacao.Params().ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
  geral.cdsAprovacao.Params().ParamByName(QStringLiteral("Revenda")).SetAsInteger(2);
  geral.cdsAprovacao.Params().ParamByName(QStringLiteral("Aprovacao")).SetAsInteger(77);
  // The three parameters must be set before this, because they are both the key that is looked up
  // and the source of the new row's key. The test fills in CONTATO only, yet the stored row is
  // found under company 1, dealership 2 and approval 77.
  geral.cdsAprovacao.Open();
  geral.cdsAprovacao.Append();
  geral.cdsAprovacao.FieldByName(QStringLiteral("CONTATO")).SetAsInteger(5);
  // Post is the last step the test takes, and the separate query below already finds the row, so
  // the caller needs no further call to store it.
  geral.cdsAprovacao.Post();
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_APROVACAO where EMPRESA = 1 and REVENDA = 2 and APROVACAO = 77 "
                              "and CONTATO = 5 and DTA_INCLUSAO is not null"))
                .toInt(),
            1);

  // The second dataset takes its key from the parameters in the same way but leaves DTA_INCLUSAO
  // null, whereas cdsAprovacao fills it in. The two checks keep that difference.
  geral.cdsMntAprovacao.Params().ParamByName(QStringLiteral("Empresa")).SetAsInteger(1);
  geral.cdsMntAprovacao.Params().ParamByName(QStringLiteral("Revenda")).SetAsInteger(2);
  geral.cdsMntAprovacao.Params().ParamByName(QStringLiteral("Aprovacao")).SetAsInteger(78);
  geral.cdsMntAprovacao.Open();
  geral.cdsMntAprovacao.Append();
  geral.cdsMntAprovacao.Post();
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_APROVACAO where APROVACAO = 78 and DTA_INCLUSAO is null")).toInt(),
            1);
}

TEST_F(RegrasVenda, ClienteDeFaturamento) {
  // The customer of contact 100 comes from the counter sale and that of contact 200 from
  // CAC_CONTATO. Condition 1 has type "A", payment in advance, and condition 2 does not. The
  // service type holds an apostrophe, doubled here for SQL but passed plainly to the method, so a
  // value pasted into a statement unescaped would break the lookup.
  Executa({
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, CLIENTE_ATENDIMENTO) values (1, 2, 100, 500)",
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 200, 600)",
      "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO) values (1, 1, 'A')",
      "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, TIPO_PAGTO) values (1, 2, 'P')",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 100, 1, 'P', 1, 0, 1, 50)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 101, 1, 'P', 2, 0, 1, 50)",
      "insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, ORIGEM, CONDICAO, NRO_DIAS, VALOR) "
      "values (1, 2, 900, 'X''Y', 'G', 1, 0, 80)",
  });
  TdmGeral geral;
  // The second argument is a piece of SQL with its own quotes, so that null can be written as well
  // as a letter. The requests carry condition 9 while the order is paid with condition 1: the
  // lookup goes by contact and function and does not need the conditions to agree.
  auto resposta = [](int aprovacao, const char *aprovado) {
    return QStringLiteral("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, CONDICAO, APROVADO) "
                          "values (1, 2, %1, 200, 368, 9, %2)")
        .arg(aprovacao)
        .arg(QString::fromLatin1(aprovado));
  };
  EXPECT_EQ(geral.ValidaClienteFaturamento(1, 2, 100, 0, 500, {}), 0);   // the sale's own customer
  EXPECT_EQ(geral.ValidaClienteFaturamento(1, 2, 101, 0, 501, {}), 0);   // no advance condition
  EXPECT_EQ(geral.ValidaClienteFaturamento(1, 2, 100, 0, 501, {}), 1);   // advance, no request (another contact)
  // The billed customer 600 is the contact's own, which gives 0 although order 900 has an advance
  // payment. The next call changes the customer but asks about a service type without payments,
  // and gives 0 as well.
  EXPECT_EQ(geral.ValidaClienteFaturamento(1, 2, 200, 900, 600, "X'Y"), 0);
  EXPECT_EQ(geral.ValidaClienteFaturamento(1, 2, 200, 900, 601, "Z"), 0);  // another service type
  // Codes for another customer on an advance payment: 2 while the request waits, 3 when refused, 4
  // when approved. An unknown letter such as "Q" gives 1, the same as no request.
  const std::pair<const char *, int> respostas[] = {{"null", 2}, {"'N'", 3}, {"'C'", 3}, {"'S'", 4}, {"'B'", 4}, {"'Q'", 1}};
  int n = 0;
  for (const auto &[aprovado, codigo] : respostas) {
    // Earlier requests stay in the table and each new one takes the next number, so every expected
    // code also proves that the latest request decides.
    ConexaoBanco::Executa(resposta(++n, aprovado));
    EXPECT_EQ(geral.ValidaClienteFaturamento(1, 2, 200, 900, 601, "X'Y"), codigo) << aprovado;
  }
}

TEST_F(RegrasVenda, CondicaoZeradaBloqueiaDevolucao) {
  Executa({
      "update or insert into OFI_PARAMETRO (EMPRESA, REVENDA, BLOQUEAR_OS_ZERADA) values (1, 2, 'N')",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('D1', 'E', 'D')",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V1', 'S', 'V')",
      // Contact 10 returned invoice 1, which a discount zeroes; contact 11 returned invoice 2 (not zero).
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, FATOPERACAO, TOT_NOTA_FISCAL, VALDESCONTO) values (1, 2, 1, '1', 'V1', 0, 1, 100, 100)",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, FATOPERACAO, TOT_NOTA_FISCAL, VALDESCONTO) values (1, 2, 2, '1', 'V1', 0, 2, 100, 0)",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, CONTATO, FATOPERACAO_ORIGINAL) values (1, 2, 3, '1', 'D1', 0, 10, 1)",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, CONTATO, FATOPERACAO_ORIGINAL) values (1, 2, 4, '1', 'D1', 0, 11, 2)",
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, CONTATO, FATOPERACAO_ORIGINAL) values (1, 2, 5, '1', 'D1', 0, 12, 99)",
  });
  TdmGeral geral;
  // False is the blocking answer here and true means not blocked. Contact 10 returned invoice 1,
  // whose total of 100 less a discount of 100 leaves 0; invoice 2 of contact 11 leaves 100.
  EXPECT_FALSE(geral.BloqueiaCondicaoZerada(10));
  EXPECT_TRUE(geral.BloqueiaCondicaoZerada(11));
  EXPECT_TRUE(geral.BloqueiaCondicaoZerada(12));  // no original invoice: not blocked
  // Contact 13 has no invoice at all. Like the missing original of contact 12, absent data does
  // not block.
  EXPECT_TRUE(geral.BloqueiaCondicaoZerada(13));
}

TEST_F(RegrasVenda, SomasDeTerminalECartaoEPagamentoQRCompleto) {
  // For dealership 2, condition 11 is the credit terminal and 12 the debit terminal, while 13
  // counts as a card only through FIN_REF_PAGTO_CARTAO. Condition 1 is in none of these places and
  // so counts as cash.
  Executa({
      "update or insert into GER_REVENDA (EMPRESA, REVENDA, USA_POSCONECT, CONDICAO_PAGCRE_POSCONECT, "
      "CONDICAO_PAGDEB_POSCONECT) values (1, 2, 'S', 11, 12)",
      "update or insert into GER_REVENDA (EMPRESA, REVENDA, USA_POSCONECT) values (1, 3, 'S')",
      "insert into FIN_REF_PAGTO_CARTAO (EMPRESA, REVENDA, CONDICAO) values (1, 2, 13)",
      // Attendance 70: credit terminal 100, card reference 40, cash 25.
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 70, 1, 'P', 11, 0, 1, 100)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 70, 2, 'P', 13, 30, 2, 40)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 70, 3, 'P', 1, 0, 3, 25)",
      // Attendance 72 in a dealership whose terminal conditions are null: everything is "not terminal".
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 3, 72, 1, 'P', 1, 0, 1, 60)",
      // Contact 80 has two workshop orders; order 801 is paid by debit terminal 30 and cash 20.
      "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, 800, 80)",
      "insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO) values (1, 2, 801, 80)",
      "insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, ORIGEM, CONDICAO, NRO_DIAS, VALOR) "
      "values (1, 2, 801, 'C', 'G', 12, 0, 30)",
      "insert into OFI_FORMA_PAGAMENTO_OS (EMPRESA, REVENDA, NRO_OS, TIPO_SERVICO_OS, ORIGEM, CONDICAO, NRO_DIAS, VALOR) "
      "values (1, 2, 801, 'C', 'G', 1, 0, 20)",
  });
  TdmGeral geral;
  // The terminal sum takes in the card reference too: 100 + 40 = 140, without the 25 in cash. The
  // fourth argument, 999, is an amount that must not come back when the kind of sale is known.
  EXPECT_DOUBLE_EQ(geral.ValorCondicoesPosConnect(1, 2, 70, 999, QStringLiteral("Balcão"), 0, {}), 140);
  EXPECT_DOUBLE_EQ(geral.ValorCondicoesPosConnect(1, 2, 80, 999, QStringLiteral("OS"), 801, QStringLiteral("C")), 30);
  // An unknown kind of sale sums nothing and hands back the amount passed in, 999.
  EXPECT_DOUBLE_EQ(geral.ValorCondicoesPosConnect(1, 2, 80, 999, QStringLiteral("X"), 801, QStringLiteral("C")), 999);
  EXPECT_DOUBLE_EQ(geral.ValorCondicoesNaoSaoCondicoesConnect(1, 2, 70, QStringLiteral("B"), {}), 25);
  // In SQL a comparison with null is neither true nor false, so a plain "different from the
  // terminal condition" would drop this row and give 0 instead of 60.
  EXPECT_DOUBLE_EQ(geral.ValorCondicoesNaoSaoCondicoesConnect(1, 3, 72, QStringLiteral("B"), {}), 60);
  // No order number is passed here: the orders are found through contact 80. Order 800 has no
  // payments and adds nothing, and the debit terminal's 30 on order 801 is left out.
  EXPECT_DOUBLE_EQ(geral.ValorCondicoesNaoSaoCondicoesConnect(1, 2, 80, QStringLiteral("O"), QStringLiteral("C")), 20);
  EXPECT_DOUBLE_EQ(geral.ValorCondicoesNaoSaoCondicoesConnect(1, 2, 70, QStringLiteral(""), {}), 0);
  EXPECT_TRUE(geral.CondicaoReferenciaPagtoCartao(1, 2, 13));
  // Condition 11 is a terminal condition of the dealership, but this lookup answers for the
  // reference table alone.
  EXPECT_FALSE(geral.CondicaoReferenciaPagtoCartao(1, 2, 11));

  // The terminal forms complete one by one; a form without a QR item is not complete.
  EXPECT_TRUE(geral.CondicoesPosConnectPagamentoCompleto(1, 3, 72, QStringLiteral("B"), {}));  // none to pay
  EXPECT_FALSE(geral.CondicoesPosConnectPagamentoCompleto(1, 2, 70, QStringLiteral("B"), {}));
  // Each title row ties one payment form to one QR item, with the sale's number, the condition and
  // the days all part of the link. Form 1 gets item 1 with status 3, and form 2 gets item 2 with
  // status 1.
  Executa({
      "insert into FAT_PAGTO_QRQUOR_ITEM (EMPRESA, REVENDA, CONTATO, SEQUENCIA, STATUS) values (1, 2, 70, 1, 3)",
      "insert into FAT_PAGTO_QRQUOR_ITEM (EMPRESA, REVENDA, CONTATO, SEQUENCIA, STATUS) values (1, 2, 70, 2, 1)",
      "insert into FAT_MEIOSPAGAMENTO_TITULO (ID, EMP_FORMPAG, REV_FORMPAG, CONTATO_FORMPAG, CONTADOR_FORMPAG, "
      "CONDICAO_FORMPAG, NRO_DIAS_FORMPAG, EMP_QRQUOR, REV_QRQUOR, CONTATO_QRQUOR, SEQUENCIA_QRQUOR) "
      "values (1, 1, 2, 70, 1, 11, 0, 1, 2, 70, 1)",
      "insert into FAT_MEIOSPAGAMENTO_TITULO (ID, EMP_FORMPAG, REV_FORMPAG, CONTATO_FORMPAG, CONTADOR_FORMPAG, "
      "CONDICAO_FORMPAG, NRO_DIAS_FORMPAG, EMP_QRQUOR, REV_QRQUOR, CONTATO_QRQUOR, SEQUENCIA_QRQUOR) "
      "values (2, 1, 2, 70, 2, 13, 30, 1, 2, 70, 2)",
  });
  EXPECT_FALSE(geral.CondicoesPosConnectPagamentoCompleto(1, 2, 70, QStringLiteral("B"), {}));  // item 2 pending
  // Status 5 completes a form just as status 3 does, while 1 leaves it pending. One pending form
  // is enough to make the whole attendance incomplete.
  Executa({"update FAT_PAGTO_QRQUOR_ITEM set STATUS = 5 where SEQUENCIA = 2"});
  EXPECT_TRUE(geral.CondicoesPosConnectPagamentoCompleto(1, 2, 70, QStringLiteral("B"), {}));

  EXPECT_FALSE(geral.CondicoesPosConnectPagamentoCompleto(1, 2, 80, QStringLiteral("O"), QStringLiteral("C")));
  // Workshop forms are tied through their own columns: order, service type, condition, origin and
  // days. The QR item itself is still kept under contact 80.
  Executa({
      "insert into FAT_PAGTO_QRQUOR_ITEM (EMPRESA, REVENDA, CONTATO, SEQUENCIA, STATUS) values (1, 2, 80, 1, 3)",
      "insert into FAT_MEIOSPAGAMENTO_TITULO (ID, EMP_FORMPAG_OS, REV_FORMPAG_OS, NRO_OS, TIPO_SERVICO_OS, "
      "CONDICAO_FORMPAG_OS, ORIGEM_OS, NRO_DIAS_FORMPAG_OS, EMP_QRQUOR, REV_QRQUOR, CONTATO_QRQUOR, SEQUENCIA_QRQUOR) "
      "values (3, 1, 2, 801, 'C', 12, 'G', 0, 1, 2, 80, 1)",
  });
  // Order 801 also has 20 in cash with no QR item. It is complete all the same, because cash forms
  // are not waited for.
  EXPECT_TRUE(geral.CondicoesPosConnectPagamentoCompleto(1, 2, 80, QStringLiteral("O"), QStringLiteral("C")));
  // The same paid order under an unknown kind gives false, so a wrong kind is not taken for a
  // finished payment.
  EXPECT_FALSE(geral.CondicoesPosConnectPagamentoCompleto(1, 2, 80, QStringLiteral("Z"), QStringLiteral("C")));
}

// One attendance of three sales (CONTADOR 1 to 3): the first two pay 100,00 each on the same
// credit-terminal condition and the third 25,00 on a card condition, and the first two pay 15,30
// each in cash. Forms that differ only by their sale are two payments: 100 + 100 + 25 = 225,00 by
// terminal or card, 15,30 + 15,30 = 30,60 otherwise; every card form waits for its own QR item.
TEST_F(RegrasVenda, PagamentosIguaisDeVendasDoMesmoAtendimentoContamCadaUm) {
  // Sales 1 and 2 agree in condition, days, order and value, and only CONTADOR tells them apart. A
  // query that dropped equal rows without looking at CONTADOR would give 100 + 25 = 125 and 15.30
  // instead of 225 and 30.60.
  Executa({
      "update or insert into GER_REVENDA (EMPRESA, REVENDA, USA_POSCONECT, CONDICAO_PAGCRE_POSCONECT, "
      "CONDICAO_PAGDEB_POSCONECT) values (1, 2, 'S', 11, 12)",
      "insert into FIN_REF_PAGTO_CARTAO (EMPRESA, REVENDA, CONDICAO) values (1, 2, 13)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 74, 1, 'P', 11, 0, 1, 100)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 74, 2, 'P', 11, 0, 1, 100)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 74, 3, 'P', 13, 0, 1, 25)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 74, 1, 'P', 1, 0, 2, 15.30)",
      "insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, NRO_DIAS, ORDEM, VALOR) "
      "values (1, 2, 74, 2, 'P', 1, 0, 2, 15.30)",
  });
  TdmGeral geral;
  EXPECT_DOUBLE_EQ(geral.ValorCondicoesPosConnect(1, 2, 74, 999, QStringLiteral("B"), 0, {}), 225.00);
  EXPECT_DOUBLE_EQ(geral.ValorCondicoesNaoSaoCondicoesConnect(1, 2, 74, QStringLiteral("B"), {}), 30.60);

  // The QR items of sales 1 and 3 complete; sale 2's equal form still waits for its own.
  for (const char *s : {"1, 3", "2, 1", "3, 5"})
    ConexaoBanco::Executa(QStringLiteral("insert into FAT_PAGTO_QRQUOR_ITEM (EMPRESA, REVENDA, CONTATO, SEQUENCIA, "
                                         "STATUS) values (1, 2, 74, %1)")
                              .arg(QString::fromLatin1(s)));
  // The text fills the first four columns: ID, sale, condition and QR item. "2, 3, 13, 3" is title
  // 2, which ties the form of sale 3 on condition 13 to item 3. Sale 2 gets no title yet.
  for (const char *s : {"1, 1, 11, 1", "2, 3, 13, 3"})
    ConexaoBanco::Executa(QStringLiteral("insert into FAT_MEIOSPAGAMENTO_TITULO (ID, CONTADOR_FORMPAG, CONDICAO_FORMPAG, "
                                         "SEQUENCIA_QRQUOR, EMP_FORMPAG, REV_FORMPAG, CONTATO_FORMPAG, "
                                         "NRO_DIAS_FORMPAG, EMP_QRQUOR, REV_QRQUOR, CONTATO_QRQUOR) values (%1, 1, 2, "
                                         "74, 0, 1, 2, 74)")
                              .arg(QString::fromLatin1(s)));
  // A link that matched by condition alone would take the title of sale 1 for the equal form of
  // sale 2 and wrongly answer true.
  EXPECT_FALSE(geral.CondicoesPosConnectPagamentoCompleto(1, 2, 74, QStringLiteral("B"), {}));
  // Sale 2 needs both statements: the title that ties its form to item 2, and a status of 3 on
  // that item, which was stored as pending.
  Executa({"insert into FAT_MEIOSPAGAMENTO_TITULO (ID, CONTADOR_FORMPAG, CONDICAO_FORMPAG, SEQUENCIA_QRQUOR, "
           "EMP_FORMPAG, REV_FORMPAG, CONTATO_FORMPAG, NRO_DIAS_FORMPAG, EMP_QRQUOR, REV_QRQUOR, CONTATO_QRQUOR) "
           "values (3, 2, 11, 2, 1, 2, 74, 0, 1, 2, 74)",
           "update FAT_PAGTO_QRQUOR_ITEM set STATUS = 3 where CONTATO = 74 and SEQUENCIA = 2"});
  EXPECT_TRUE(geral.CondicoesPosConnectPagamentoCompleto(1, 2, 74, QStringLiteral("B"), {}));
}

TEST_F(RegrasVenda, ClienteBloqueadoParaDesconto) {
  Executa({"insert into FAT_CLIENTE (CLIENTE, BLOQUEADO_PARA_DESCONTO) values (5, 'S')",
           "insert into FAT_CLIENTE (CLIENTE, BLOQUEADO_PARA_DESCONTO) values (6, 'N')"});
  TdmGeral geral;
  EXPECT_TRUE(geral.ValidaClienteBloqueadoParaDesconto(5));
  EXPECT_FALSE(geral.ValidaClienteBloqueadoParaDesconto(6));
  // This variant returns nothing to check, so the dialogs are the evidence: none for customer 6,
  // one warning for customer 5.
  geral.ValidaClienteBloqueadoParaDescontoAviso(6);
  EXPECT_TRUE(roteiro.Shown().isEmpty());
  geral.ValidaClienteBloqueadoParaDescontoAviso(5);
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Warning);
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("Cliente Bloqueado Para Desconto!\rFaturamento > Manutenção de "
                                                "Clientes > Cadastro de Clientes, aba Crédito"));
  // Customer 0 runs no statement: without the connection module it still answers.
  TdmConexao *conexao = udmConexao::dmConexao;
  udmConexao::dmConexao = nullptr;
  EXPECT_FALSE(geral.ValidaClienteBloqueadoParaDesconto(0));
  // The pointer is global and has to be put back for the code that runs after this. The check
  // above is an EXPECT, which lets the test go on to this line even when it fails.
  udmConexao::dmConexao = conexao;
}

TEST_F(RegrasVenda, LimitesDoUsuarioEConsultasDeAprovacao) {
  // User 7 has a wholesale margin of 0 and a retail margin of 5, so the two cannot be confused.
  // Department 1 has mode "A", which selects wholesale, and department 2 has "V", which selects
  // retail. User 8 leaves everything null.
  Executa({
      "insert into GER_USUARIO (USUARIO, GERENTE, PER_MARGEM_MIN_RENT_ATACADO, PER_MARGEM_MIN_RENT_VAREJO) "
      "values (7, 3, 0, 5)",
      "insert into GER_USUARIO (USUARIO) values (8)",
      "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, MODALIDADE) values (1, 2, 1, 'A')",
      "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, MODALIDADE) values (1, 2, 2, 'V')",
      "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO) values (1, 4, '30 dias')",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, CONDICAO, VAL_APROVADO, USUARIO_APROV) "
      "values (1, 2, 9, 90, 30, 4, 150.5, 12)",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, CONDICAO, VAL_APROVADO, USUARIO_APROV) "
      "values (1, 2, 11, 91, 30, 4, 45.9, 12)",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, CONDICAO, VAL_APROVADO, USUARIO_APROV) "
      "values (1, 2, 12, 92, 30, 4, 33.3333, 12)",
      "insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, CONTATO, FUNCAO, VAL_APROVADO, USUARIO_APROV) "
      "values (1, 2, 13, 93, 30, 100, 12)",
      "update or insert into VEI_PARAMETRO (EMPRESA, REVENDA, SN_UTILIZA_SERVICO_CONECTADO) values (1, 2, 'S')",
  });
  TdmGeral geral;
  // A stored margin of 0 is a real limit and is returned as it is, not replaced by the retail 5.
  EXPECT_DOUBLE_EQ(geral.RentabilidadeMinUsuarioDepartamento(7, 1), 0);
  EXPECT_DOUBLE_EQ(geral.RentabilidadeMinUsuarioDepartamento(7, 2), 5);
  EXPECT_DOUBLE_EQ(geral.RentabilidadeMinUsuarioDepartamento(7, 99), 5);  // no department row: retail
  // Starting at -1 shows that null margins are written as 0 and that the arguments are not just
  // left untouched.
  double atacado = -1, varejo = -1;
  geral.RentabilidadeMinAtacVarejPorUsuario(8, atacado, varejo);  // nulls
  EXPECT_EQ(atacado, 0);
  EXPECT_EQ(varejo, 0);
  EXPECT_EQ(geral.BuscaGerenteUsuario(7), 3);
  // A user without a manager and a user who does not exist give the same 0, so the caller cannot
  // tell them apart by this result.
  EXPECT_EQ(geral.BuscaGerenteUsuario(8), 0);
  EXPECT_EQ(geral.BuscaGerenteUsuario(99), 0);
  EXPECT_EQ(geral.BuscaUsuarioAprovacao(1, 2, 90, 30, 9), 12);
  // No approval row: the empty text does not convert, and the lookup fails instead of naming user 0.
  EXPECT_THROW(geral.BuscaUsuarioAprovacao(1, 2, 90, 30, 10), runtime::Exception);

  // Asking for exactly the approved amount is allowed and shows no message; only a larger one is
  // refused.
  EXPECT_TRUE(geral.AutorizacaoLiberada(1, 2, 9, 4, 150.5));
  EXPECT_TRUE(roteiro.Shown().isEmpty());
  // Three instalments of 15.30 make 45.90, one binary digit above the stored 45.90: not more.
  EXPECT_TRUE(geral.AutorizacaoLiberada(1, 2, 11, 4, 15.3 * 3));
  EXPECT_TRUE(roteiro.Shown().isEmpty());
  // A third of 100.00 approved as the column keeps it, to four decimals: the same value asked for
  // again with its full fraction is not more; a ten-thousandth more is.
  EXPECT_TRUE(geral.AutorizacaoLiberada(1, 2, 12, 4, 100.0 / 3));
  EXPECT_TRUE(roteiro.Shown().isEmpty());
  // 33.3334 is 0.0001 above the stored 33.3333, the smallest step four decimals can show, and it
  // is already refused.
  EXPECT_FALSE(geral.AutorizacaoLiberada(1, 2, 12, 4, 33.3334));
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_FALSE(geral.AutorizacaoLiberada(1, 2, 9, 4, 150.51));
  ASSERT_EQ(roteiro.Shown().size(), 2);
  // The amounts are written with a decimal comma and no padding zeros, so 150.5 reads "150,5". The
  // condition's name comes from FAT_CONDICAO_PAGAMENTO.
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("Valor selecionado [150,51] é maior que o último valor aprovado "
                                                "[150,5] para a condição [4 - 30 dias]."));
  // The value approved for one condition does not release another (condition 0 included), not
  // even a smaller value; an approval that names no condition releases any, and -1 asks about none.
  EXPECT_FALSE(geral.AutorizacaoLiberada(1, 2, 9, 5, 100));
  // The amount of 100 is well under the approved 150.5, so this refusal can only come from the
  // condition.
  ASSERT_EQ(roteiro.Shown().size(), 3);
  // Condition 5 has no row in FAT_CONDICAO_PAGAMENTO, so the message shows its bare number, while
  // the approved condition 4 appears with its description.
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("A aprovação foi dada para a condição [4 - 30 dias], não para a "
                                                "condição selecionada [5]."));
  EXPECT_FALSE(geral.AutorizacaoLiberada(1, 2, 9, 0, 100));
  ASSERT_EQ(roteiro.Shown().size(), 4);
  // With -1 the condition is not compared, but the amount still is: 150.5 passes and 150.51 on the
  // next line is refused.
  EXPECT_TRUE(geral.AutorizacaoLiberada(1, 2, 9, -1, 150.5));
  EXPECT_FALSE(geral.AutorizacaoLiberada(1, 2, 9, -1, 150.51));
  ASSERT_EQ(roteiro.Shown().size(), 5);
  // Approval 13 was stored without a condition, so conditions 5 and 4 are both released for 100.
  // Its amount remains a limit, and 100.01 is refused.
  EXPECT_TRUE(geral.AutorizacaoLiberada(1, 2, 13, 5, 100));
  EXPECT_TRUE(geral.AutorizacaoLiberada(1, 2, 13, 4, 100));
  EXPECT_FALSE(geral.AutorizacaoLiberada(1, 2, 13, 4, 100.01));
  // Every refusal above added exactly one message and no release added any, which makes six.
  EXPECT_EQ(roteiro.Shown().size(), 6);

  // The number comes back with its punctuation, exactly as it was set.
  apl.SetCNPJ(QStringLiteral("12.345.678/0001-90"));
  EXPECT_EQ(geral.RetornaCNPJAPlicacao(), QStringLiteral("12.345.678/0001-90"));
  // The switch of dealership 2 is on throughout, so the change from false to true comes from the
  // brand alone. The last two calls take away one condition each: first the final argument, then
  // the dealership's parameter row.
  apl.SetMarca(QStringLiteral("FIAT"));
  EXPECT_FALSE(geral.UtilizaServicoAutomatico(1, 2, true));
  apl.SetMarca(QStringLiteral("RENA"));
  EXPECT_TRUE(geral.UtilizaServicoAutomatico(1, 2, true));
  EXPECT_FALSE(geral.UtilizaServicoAutomatico(1, 2, false));
  EXPECT_FALSE(geral.UtilizaServicoAutomatico(1, 3, true));
}

// The user's minimum margins cannot be read: the failure reaches the caller instead of margins of
// 0, which would let the user sell at any profitability.
TEST_F(RegrasVenda, LimitesDoUsuarioIlegiveisNaoViramZero) {
  // The view goes first because a database does not let a column be dropped while a view still
  // uses it. The user's row is stored beforehand with margins 3 and 5, so the failure comes from
  // the missing column and not from a missing user.
  Executa({
      "insert into GER_USUARIO (USUARIO, PER_MARGEM_MIN_RENT_ATACADO, PER_MARGEM_MIN_RENT_VAREJO) values (7, 3, 5)",
      "drop view GER_USUARIO_CONSULTA",
      "alter table GER_USUARIO drop PER_MARGEM_MIN_RENT_ATACADO",
  });
  TdmGeral geral;
  double atacado = -1, varejo = -1;
  EXPECT_THROW(geral.RentabilidadeMinAtacVarejPorUsuario(7, atacado, varejo), runtime::Exception);
  // Department 1 has no row in this test, which elsewhere means retail, and the retail column
  // still exists. The call must fail all the same, so even a retail answer depends on both margins
  // being readable.
  EXPECT_THROW(geral.RentabilidadeMinUsuarioDepartamento(7, 1), runtime::Exception);
}

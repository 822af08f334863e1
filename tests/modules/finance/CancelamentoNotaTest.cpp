// Cancellation of an invoice's financial side on the embedded database: each title undone by its
// kind, the refund of what a title absorbed, the reversals on a cancelled return's source invoice,
// the re-opening of advances and the alert of a refund.
#include <gtest/gtest.h>

#include <QDate>

#include "modules/general/udmGeral.h"
#include "platform/runtime/DateTime.h"
#include "tests/modules/finance/BancadaFinanceira.h"

class CancelamentoNota : public BancadaFinanceira {
 protected:
  void SetUp() override {
    BancadaFinanceira::SetUp();
    geral = std::make_unique<TdmGeral>();
    UsaContabilidadeDupla();
    bancada::Semente &s = *semente;
    s.Linha(QStringLiteral("FAT_TIPO_TRANSACAO"), {{"TIPO_TRANSACAO", "S1"}, {"TIPO", "S"}, {"SUBTIPO_TRANSACAO", "N"}},
            false);
    s.Linha(QStringLiteral("FAT_TIPO_TRANSACAO"), {{"TIPO_TRANSACAO", "D1"}, {"TIPO", "E"}, {"SUBTIPO_TRANSACAO", "D"}},
            false);
    s.Linha(QStringLiteral("GER_DEPARTAMENTO"), {{"DEPARTAMENTO", 3}, {"IDENTIFICACAO", "P"}});
    s.Linha(QStringLiteral("FAT_CLIENTE"), {{"CLIENTE", 40}, {"NOME", "Cliente d'Ávila"}, {"FISJUR", "F"}}, false);
    s.Parametro({{"DEVOLUCAO_AUTOMATICA", "S"}});
    s.Condicao(10, QStringLiteral("F"), {{30, 50}, {60, 50}});
    s.Condicao(50, QStringLiteral("P"), {});
    s.Condicao(51, QStringLiteral("H"), {});
    s.Condicao(52, QStringLiteral("T"), {});
    s.Condicao(53, QStringLiteral("D"), {});
    s.Condicao(54, QStringLiteral("A"), {});
    // The messages' clock moves only when the module pauses.
    relogio = runtime::EncodeDateTime(2026, 3, 12, 9, 15, 0);
    fin->Relogio = [this] { return relogio; };
    fin->Pausa = [this](int ms) { relogio = runtime::IncMilliSecond(relogio, ms); };
  }
  void TearDown() override {
    geral.reset();
    BancadaFinanceira::TearDown();
  }

  void Capa(int FatOperacao, int Numero, const char *Transacao, QVariant Original = {}, double Total = 100) {
    semente->Linha(QStringLiteral("FAT_MOVIMENTO_CAPA"),
                   {{"NUMERO_NOTA_FISCAL", Numero}, {"SERIE_NOTA_FISCAL", "1"}, {"TIPO_TRANSACAO", Transacao},
                    {"CONTADOR", 1}, {"CLIENTE", 40}, {"DEPARTAMENTO", 3}, {"OPERACAO", FatOperacao + 1000},
                    {"FATOPERACAO", FatOperacao}, {"TOT_NOTA_FISCAL", Total}, {"CONTATO", 900}, {"USUARIO", 7},
                    {"STATUS", "F"}, {"MODALIDADE", "U"}, {"FATOPERACAO_ORIGINAL", Original},
                    {"DTA_ENTRADA_SAIDA", QDateTime(QDate(2026, 3, 9), QTime())}});
  }
  void CondicaoNota(int FatOperacao, int Contador, int Condicao, double Valor, QVariant Cheque = {}) {
    semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
                   {{"OPERACAO", FatOperacao}, {"CONTADOR", Contador}, {"CONDICAO", Condicao},
                    {"VAL_OPERACAO_CONDICAO", Valor}, {"NUMERO_CHEQUE", Cheque}});
  }
  void Titulo(int Numero, const char *Duplicata, const char *Tipo, double Valor, int Condicao, int Operacao = 1200,
              const char *Status = "EM", const char *PagarReceber = "R") {
    semente->Linha(QStringLiteral("FIN_TITULO"),
                   {{"TITULO", Numero}, {"DUPLICATA", Duplicata}, {"CLIENTE", 40}, {"TIPO", Tipo}, {"STATUS", Status},
                    {"VAL_TITULO", Valor}, {"OPERACAO", Operacao}, {"FATOPERACAO", Operacao - 1000},
                    {"CONDICAO", Condicao}, {"PAGAR_RECEBER", PagarReceber}, {"DEPARTAMENTO", 3},
                    {"EXCLUI_TITULO_NA_DEVOLUCAO", "S"}, {"DTA_EMISSAO", QDateTime(QDate(2026, 3, 9), QTime())},
                    {"DTA_VENCIMENTO", QDateTime(QDate(2026, 4, 8), QTime())}});
  }
  void Pagamento(int Numero, const char *Duplicata, const char *Tipo, int Nro, double Valor, int Operacao = 0,
                 const char *Cobranca = "P") {
    semente->Linha(QStringLiteral("FIN_TITULO_PAGAMENTO"),
                   {{"TITULO", Numero}, {"DUPLICATA", Duplicata}, {"CLIENTE", 40}, {"TIPO", Tipo},
                    {"NRO_PAGAMENTO", Nro}, {"VAL_PAGAMENTO", Valor}, {"TIPO_COBRANCA", Cobranca},
                    {"OPERACAO", Operacao == 0 ? QVariant() : QVariant(Operacao)}, {"REVENDA_PAGAMENTO", 2},
                    {"DTA_PAGAMENTO", QDateTime(QDate(2026, 3, 9), QTime())}});
  }
  void Devolucao(int Numero, const char *Duplicata, int Nro, double Valor, int Operacao) {
    semente->Linha(QStringLiteral("FIN_DEVOLUCAO"),
                   {{"TITULO", Numero}, {"DUPLICATA", Duplicata}, {"CLIENTE", 40}, {"TIPO", "CR"},
                    {"NRO_DEVOLUCAO", Nro}, {"VAL_DEVOLUCAO", Valor}, {"OPERACAO", Operacao}});
  }
  // The proposal 5 of the invoice's contact (900) and a payment of 1,000.00 of its final
  // negotiation, linked to the receivable Titulo-Duplicata.
  void PropostaDoContato() {
    semente->Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 5}, {"CONTATO", 900}, {"NEGOCIACAO_FINAL", 1}});
  }
  void PagamentoProposta(int Contador, int NumeroPagamento, int Titulo, const char *Duplicata) {
    semente->Linha(QStringLiteral("VEI_PAGAMENTO"),
                   {{"PROPOSTA", 5}, {"CONTADOR", Contador}, {"NEGOCIACAO", 1}, {"NUMERO_PAGAMENTO", NumeroPagamento},
                    {"VAL_PAGAMENTO", 1000.0}, {"TITULO", Titulo}, {"DUPLICATA", Duplicata}, {"CLIENTE", 40},
                    {"TIPO", "CR"}, {"REVENDA_TITULO", 2}, {"DTA_VENCIMENTO", QDateTime(QDate(2026, 4, 8), QTime())}});
  }
  // The sale 200 in two open receivables of 1,000.00; its operation absorbed 400.00 of an earlier one.
  void VendaQueAbsorveu() {
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 2000);
  Titulo(501, "01", "CR", 1000, 10);
  Titulo(501, "02", "CR", 1000, 10);
  semente->Linha(QStringLiteral("FIN_TITULO_ORIGEM"), {{"FATOPERACAO", 200}, {"OPERACAO", 1200}, {"TITULO", 400},
                                                       {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"},
                                                       {"VAL_TITULO", 400.0}});
  }
  // The sale 200 of 91.80 alone in the tables it touches: two receivables of 45.90, the second
  // partly paid, the first with StatusPrimeira.
  void VendaDeDuasParcelas(const char *StatusPrimeira) {
    for (const char *t : {"FIN_DEVOLUCAO", "FIN_TITULO_PAGAMENTO", "FIN_TITULO", "FAT_MOVIMENTO_CAPA",
                          "FAT_OPERACAO_CONDICAO"})
      Executa(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    Capa(200, 501, "S1", {}, 91.80);
    CondicaoNota(200, 1, 10, 91.80);
    Titulo(501, "01", "CR", 45.90, 10, 1200, StatusPrimeira);
    Titulo(501, "02", "CR", 45.90, 10, 1200, "PP");
  }
  // The cancellation as its caller runs it: its own transaction, committed on true.
  bool Cancela(int FatOperacao) {
    data::Connection &c = *fin->Conexao();
    c.StartTransaction();
    const bool ok = fin->IntegraFinanceiro(c, 1, 2, FatOperacao, QStringLiteral("INTERBASE"), QStringLiteral("S"),
                                           QStringLiteral("C"), QStringLiteral("10/03/2026 08:00:00"), &callback, 7,
                                           QString(), QString(), -1);
    if (ok)
      c.Commit();
    else
      c.Rollback();
    return ok;
  }
  // The refund of Valor over the loaded invoice FatOperacao, in its own transaction.
  void Reembolsa(int FatOperacao, double Valor) {
    fin->ValorDevolucao = Valor;
    fin->DataDevolucao = runtime::EncodeDate(2026, 3, 9);
    fin->NotaDevolucao = 501;
    fin->NotaFiscalFatura = u'S';
    fin->Conexao()->StartTransaction();
    fin->DevolveTitulosOperacao(1, 2, FatOperacao, QStringLiteral("INTERBASE"), QStringLiteral("C"), &callback);
    fin->Conexao()->Commit();
  }
  QString Dump() {
    return bancada::DespejaTabelas(*fin->Conexao(), {QStringLiteral("FIN_TITULO"), QStringLiteral("FIN_TITULO_PAGAMENTO"),
                                                     QStringLiteral("FIN_DEVOLUCAO"), QStringLiteral("FIN_HISTORICO_TITULO"),
                                                     QStringLiteral("GER_OPERACAO"), QStringLiteral("GER_PORTARIA"),
                                                     QStringLiteral("VEI_PAGAMENTO")});
  }

  std::unique_ptr<TdmGeral> geral;
  TDateTime relogio = 0;
};

// A sale of instalments, a check, a proposal check, a card, cash and a settled advance, cancelled:
// the instalments and the card cancelled, the check deleted with its history and gate pass, the
// proposal check moved to a new operation and posted, the cash booked back, the advance re-opened
// and the proposal payment unlinked.
TEST_F(CancelamentoNota, VendaCanceladaTituloATitulo) {
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 2000);
  CondicaoNota(200, 2, 50, 100, 3001);
  CondicaoNota(200, 3, 51, 200);
  CondicaoNota(200, 4, 52, 300);
  CondicaoNota(200, 5, 53, 50);
  CondicaoNota(200, 6, 54, 150);
  Titulo(501, "01", "CR", 1000, 10);
  Titulo(501, "02", "CR", 1000, 10);
  Titulo(3001, "01", "CH", 100, 50);
  Titulo(4001, "01", "CH", 200, 51);
  Titulo(7, "01", "CT", 300, 52);
  Titulo(9, "00", "CX", 50, 53, 1200, "PT");
  Titulo(12, "00", "AD", 150, 54, 800, "PT", "P");
  Pagamento(12, "00", "AD", 1, 150, 1200);
  semente->Linha(QStringLiteral("FIN_HISTORICO_TITULO"),
                 {{"EMPRESA_HISTORICO", 1}, {"REVENDA_HISTORICO", 2}, {"TITULO_HISTORICO", 3001},
                  {"DUPLICATA_HISTORICO", "01"}, {"CLIENTE_HISTORICO", 40}, {"TIPO_HISTORICO", "CH"},
                  {"SEQUENCIA", 1}, {"HISTORICO", "cheque recebido"}},
                 false);
  semente->Linha(QStringLiteral("GER_PORTARIA"), {{"OPERACAO", 200}, {"CONTADOR", 1}, {"TITULO", 3001},
                                                  {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CH"}});
  semente->Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 5}, {"CONTATO", 900}, {"NEGOCIACAO_FINAL", 1}});
  semente->Linha(QStringLiteral("VEI_PAGAMENTO"),
                 {{"PROPOSTA", 5}, {"CONTADOR", 1}, {"NEGOCIACAO", 1}, {"NUMERO_PAGAMENTO", 1}, {"VAL_PAGAMENTO", 1000.0},
                  {"TITULO", 501}, {"DUPLICATA", "02"}, {"CLIENTE", 40}, {"TIPO", "CR"}, {"REVENDA_TITULO", 2},
                  {"DTA_VENCIMENTO", QDateTime(QDate(2026, 4, 8), QTime())}});
  ASSERT_TRUE(Cancela(200)) << callback.Mensagens.join(u'\n').toStdString();
  bancada::ComparaGolden(QStringLiteral("venda_cancelada"), Dump());
  EXPECT_EQ(contabil->Rotinas().filter(QStringLiteral("LancaContabilidade")).size(), 1);
}

// A sale of two instalments on proposal payment 1 and a proposal check on payment 2, cancelled: the
// check is walked before the instalments and leaves its condition current, yet each instalment
// releases its own proposal payment, found through the instalment's own condition (the check's
// payment number found none and left the payment linked to a cancelled title).
TEST_F(CancelamentoNota, ParcelaCanceladaSoltaOPagamentoDaPropostaDepoisDoCheque) {
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 2000);
  CondicaoNota(200, 2, 51, 200);
  Executa(QStringLiteral("update FAT_OPERACAO_CONDICAO set NUMERO_PAGAMENTO = CONTADOR where OPERACAO = 200"));
  Titulo(501, "01", "CR", 1000, 10);
  Titulo(501, "02", "CR", 1000, 10);
  Titulo(4001, "01", "CH", 200, 51);
  PropostaDoContato();
  PagamentoProposta(1, 1, 501, "01");
  PagamentoProposta(2, 1, 501, "02");
  ASSERT_TRUE(Cancela(200)) << callback.Mensagens.join(u'\n').toStdString();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select CONTADOR || ' ' || coalesce(TITULO || '-' || DUPLICATA, 'livre') "
                                          "from VEI_PAGAMENTO order by CONTADOR")),
            (QStringList{"1 livre", "2 livre"}));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TIPO || ' ' || STATUS from FIN_TITULO where TIPO = 'CR'")),
            (QStringList{"CR CA", "CR CA"}));
}

// Two instalments of one condition (10) on two proposal payments (1 and 2, each of 1,000.00),
// cancelled: the second line of the condition is the second instalment's, so each releases its own
// payment. The condition's first line stood for both, and the second payment stayed linked to a
// cancelled title.
TEST_F(CancelamentoNota, ParcelasDeUmaCondicaoSoltamCadaUmaSeuPagamento) {
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 1000);
  CondicaoNota(200, 2, 10, 1000);
  Executa(QStringLiteral("update FAT_OPERACAO_CONDICAO set NUMERO_PAGAMENTO = CONTADOR where OPERACAO = 200"));
  Titulo(501, "01", "CR", 1000, 10);
  Titulo(502, "01", "CR", 1000, 10);
  PropostaDoContato();
  PagamentoProposta(1, 1, 501, "01");
  PagamentoProposta(2, 2, 502, "01");
  ASSERT_TRUE(Cancela(200)) << callback.Mensagens.join(u'\n').toStdString();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select CONTADOR || ' ' || coalesce(TITULO || '-' || DUPLICATA, 'livre') "
                                          "from VEI_PAGAMENTO order by CONTADOR")),
            (QStringList{"1 livre", "2 livre"}));
}

// A title with any payment, even a fraction of a unit, stops the cancellation; the caller's
// rollback keeps every title as it was.
TEST_F(CancelamentoNota, TituloComPagamentoImpedeCancelamento) {
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 2000);
  Titulo(501, "01", "CR", 1000, 10);
  Titulo(501, "02", "CR", 1000, 10);
  Pagamento(501, "02", "CR", 1, 0.30);
  const QString antes = Dump();
  EXPECT_FALSE(Cancela(200));
  EXPECT_EQ(Dump(), antes);
}

// A receivable that absorbed earlier titles for part of its value stays, and what it absorbed is
// refunded as devolutions on the operation's open titles; one that absorbed its whole value is
// cancelled.
TEST_F(CancelamentoNota, TitulosAbsorvidosDevolvidos) {
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 2000);
  Titulo(501, "01", "CR", 1000, 10);
  Titulo(501, "02", "CR", 300, 10);
  Pagamento(501, "02", "CR", 1, 100);
  Executa(QStringLiteral("update FIN_TITULO set STATUS = 'PP' where DUPLICATA = '02'"));
  semente->Linha(QStringLiteral("FIN_TITULO_ORIGEM"), {{"FATOPERACAO", 200}, {"OPERACAO", 1200}, {"TITULO", 400},
                                                       {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CR"},
                                                       {"VAL_TITULO", 400.0}});
  Carrega(200);
  fin->Conexao()->StartTransaction();
  ASSERT_TRUE(fin->CarregaTitulosLancados(1, 2, 1200, 501, QStringLiteral("01"), QStringLiteral("CR"), QStringLiteral("C")));
  fin->ValorDevolucao = 400;
  fin->DataDevolucao = runtime::EncodeDate(2026, 3, 9);
  fin->NotaDevolucao = 501;
  fin->DevolveTitulosOperacao(1, 2, 200, QStringLiteral("INTERBASE"), QStringLiteral("C"), &callback);
  fin->Conexao()->Commit();
  EXPECT_FALSE(fin->Erro);
  // 01 is open for its whole 1,000.00 and takes all 400.00; 02 (200.00 open) takes nothing.
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || '=' || VAL_DEVOLUCAO || ' ' || HISTORICO from "
                                          "FIN_DEVOLUCAO order by DUPLICATA")),
            QStringList{"01=400.00 VALOR REFERENTE DEVOLUCAO CONF NF: 501"});
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO_ORIGEM")).toInt(), 0);
}

// Cancelled return of the sale: the devolutions it made on the source title are taken back up to
// its total, the first whole and the next lowered, later ones untouched, and the title re-opened.
// The devolutions met the total: a payment on account of the title is no part of it and stays.
TEST_F(CancelamentoNota, DevolucaoCanceladaDesfazDevolucoesDaOrigem) {
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 1000);
  Titulo(501, "01", "CR", 1000, 10, 1200, "PP");
  Devolucao(501, "01", 1, 100, 1300);
  Devolucao(501, "01", 2, 50, 1300);
  Devolucao(501, "01", 3, 70, 1300);
  Pagamento(501, "01", "CR", 1, 15);  // a payment on account, beyond what the return wrote
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S' where CONDICAO = 10"));
  Capa(300, 901, "D1", 200, 120);
  semente->Condicao(30, QStringLiteral("N"), {{0, 100}});
  CondicaoNota(300, 1, 30, 120);
  ASSERT_TRUE(Cancela(300)) << callback.Mensagens.join(u'\n').toStdString();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select NRO_DEVOLUCAO || '=' || VAL_DEVOLUCAO from FIN_DEVOLUCAO order by "
                                          "NRO_DEVOLUCAO")),
            (QStringList{"2=30.00", "3=70.00"}));
  EXPECT_EQ(Le(QStringLiteral("select STATUS from FIN_TITULO where TITULO = 501")).toString(), u"PP");
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO_PAGAMENTO")).toInt(), 1);
}

// Two returns of the same sale (two instalments of 45.90, partly paid), both on 09/03: the first
// (invoice 9010, 25.30) devolved 15.30 of instalment 02 and paid 10.00 of it on account; the
// second (invoice 901, 30.60) devolved 15.30 and paid 15.30 on account. Cancelling the second
// takes back its own devolution only (tied to it by its operation, or, written without one, by
// its history naming the invoice and by its date) and payments on account up to what it wrote in
// all kinds together, the latest first: the first return's devolution and payment stay, the
// instalment it touched keeps its status.
TEST_F(CancelamentoNota, DevolucaoCanceladaNaoDesfazOutraDevolucao) {
  struct Caso {
    const char *nome;
    bool comOperacao;         // the devolutions carry their return's operation (else null)
    const char *duplicataPagamento;  // instalment the second return paid on account
    QStringList devolucoes, pagamentos, status;
  } casos[] = {
      {"pagamento na primeira parcela", true, "01", {"02:1=15.30"}, {"02:1=10.00"}, {"01 PP", "02 PP"}},
      {"pagamento depois do da primeira", true, "02", {"02:1=15.30"}, {"02:1=10.00"}, {"01 PP", "02 PP"}},
      {"devoluções sem operação", false, "02", {"02:1=15.30"}, {"02:1=10.00"}, {"01 PP", "02 PP"}},
  };
  semente->Condicao(30, QStringLiteral("N"), {{0, 100}});
  const QDateTime dia(QDate(2026, 3, 9), QTime());
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.nome);
    VendaDeDuasParcelas("PP");
    Pagamento(501, "01", "CR", 1, 5.00, 0, "N");  // received before the returns
    Pagamento(501, "02", "CR", 1, 10.00);          // the first return's, on account
    if (QLatin1String(k.duplicataPagamento) == u"02")
      Pagamento(501, "02", "CR", 2, 15.30);
    else
      Pagamento(501, "01", "CR", 2, 15.30);
    const auto devolucao = [&](const char *Duplicata, int Nota, int Operacao) {
      semente->Linha(QStringLiteral("FIN_DEVOLUCAO"),
                     {{"TITULO", 501}, {"DUPLICATA", Duplicata}, {"CLIENTE", 40}, {"TIPO", "CR"},
                      {"NRO_DEVOLUCAO", 1}, {"VAL_DEVOLUCAO", 15.30}, {"USUARIO", 7}, {"DTA_DEVOLUCAO", dia},
                      {"OPERACAO", k.comOperacao ? QVariant(Operacao) : QVariant()},
                      {"HISTORICO", QStringLiteral("Nota Fiscal Devolução: %1\r\nDevolução de mercadoria").arg(Nota)}});
    };
    devolucao("02", 9010, 1250);
    devolucao("01", 901, 1300);
    Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S' where CONDICAO = 10"));
    Capa(250, 9010, "D1", 200, 25.30);
    CondicaoNota(250, 1, 30, 25.30);
    Capa(300, 901, "D1", 200, 30.60);
    CondicaoNota(300, 1, 30, 30.60);
    ASSERT_TRUE(Cancela(300)) << callback.Mensagens.join(u'\n').toStdString();
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ':' || NRO_DEVOLUCAO || '=' || VAL_DEVOLUCAO from "
                                            "FIN_DEVOLUCAO order by DUPLICATA, NRO_DEVOLUCAO")),
              k.devolucoes);
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ':' || NRO_PAGAMENTO || '=' || VAL_PAGAMENTO from "
                                            "FIN_TITULO_PAGAMENTO where TIPO_COBRANCA = 'P' order by DUPLICATA, "
                                            "NRO_PAGAMENTO")),
              k.pagamentos);
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ' ' || STATUS from FIN_TITULO order by DUPLICATA")),
              k.status);
  }
}

// Two returns of the same sale on the same day wrote payments on account on its instalment 02:
// the first (invoice 9010, 25.00) devolved 20.00 and paid 5.00, the second (invoice 901) paid 3.00
// after it. Cancelling the first takes back its own 5.00, found by the return each payment names,
// and leaves the second's 3.00, though that one is the latest and fits what is left of the target.
// A payment written before payments named their return (no mark) is still told by its date.
TEST_F(CancelamentoNota, DevolucaoCanceladaSoLevaOsPagamentosQueEscreveu) {
  const QDateTime dia9(QDate(2026, 3, 9), QTime()), dia10(QDate(2026, 3, 10), QTime());
  struct Caso {
    const char *nome;
    QVariant marcaPrimeira, marcaSegunda;
    QDateTime dataPrimeira, dataSegunda;
  } casos[] = {
      {"cada um com a sua devolução", 250, 300, dia9, dia9},
      {"a desta devolução noutro dia", 250, 300, dia10, dia9},
      {"sem marca: pela data", {}, {}, dia9, dia10},
  };
  semente->Condicao(30, QStringLiteral("N"), {{0, 100}});
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.nome);
    VendaDeDuasParcelas("EM");
    const auto pagamento = [&](int Nro, double Valor, const QVariant &Marca, const QDateTime &Data) {
      semente->Linha(QStringLiteral("FIN_TITULO_PAGAMENTO"),
                     {{"TITULO", 501}, {"DUPLICATA", "02"}, {"CLIENTE", 40}, {"TIPO", "CR"}, {"NRO_PAGAMENTO", Nro},
                      {"VAL_PAGAMENTO", Valor}, {"TIPO_COBRANCA", "P"}, {"REVENDA_PAGAMENTO", 2},
                      {"DTA_PAGAMENTO", Data}, {"FATOPERACAO_DEVOLUCAO", Marca}});
    };
    pagamento(1, 5.00, k.marcaPrimeira, k.dataPrimeira);
    pagamento(2, 3.00, k.marcaSegunda, k.dataSegunda);
    Devolucao(501, "02", 1, 20.00, 1250);
    Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S' where CONDICAO = 10"));
    Capa(250, 9010, "D1", 200, 25.00);
    CondicaoNota(250, 1, 30, 25.00);
    Capa(300, 901, "D1", 200, 3.00);
    CondicaoNota(300, 1, 30, 3.00);
    ASSERT_TRUE(Cancela(250)) << callback.Mensagens.join(u'\n').toStdString();
    EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_DEVOLUCAO")).toInt(), 0);
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ':' || NRO_PAGAMENTO || '=' || VAL_PAGAMENTO from "
                                            "FIN_TITULO_PAGAMENTO order by DUPLICATA, NRO_PAGAMENTO")),
              (QStringList{"02:2=3.00"}));
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ' ' || STATUS from FIN_TITULO order by DUPLICATA")),
              (QStringList{"01 EM", "02 PP"}));
  }
}

// Cancelled return of 10.00 that the return had applied as a payment on account of the source
// sale's second instalment (45.90 in three of 15.30). A payment on account too large for the target
// stays whole and counts for nothing: the first instalment, settled on account by 15.30 before
// the return, keeps its payment and its status; the return's 10.00 goes, also when a larger
// payment on account comes before it on the same instalment.
TEST_F(CancelamentoNota, PagamentoPorContaQueNaoCabeNaoContaNoEstorno) {
  struct Caso {
    const char *nome;
    std::vector<double> segunda;  // payments on account of instalment 02, in their order
    QStringList pagamentos, status;
  } casos[] = {
      {"o da devolução sozinho na segunda", {10.00}, {"01:1=15.30"}, {"01 PT", "02 EM", "03 EM"}},
      {"um maior antes do da devolução", {12.00, 10.00}, {"01:1=15.30", "02:1=12.00"}, {"01 PT", "02 PP", "03 EM"}},
  };
  semente->Condicao(30, QStringLiteral("N"), {{0, 100}});
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.nome);
    for (const char *t : {"FIN_TITULO_PAGAMENTO", "FIN_TITULO", "FAT_MOVIMENTO_CAPA", "FAT_OPERACAO_CONDICAO"})
      Executa(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    Capa(200, 501, "S1", {}, 45.90);
    CondicaoNota(200, 1, 10, 45.90);
    Titulo(501, "01", "CR", 15.30, 10, 1200, "PT");
    Titulo(501, "02", "CR", 15.30, 10, 1200, "PP");
    Titulo(501, "03", "CR", 15.30, 10);
    Pagamento(501, "01", "CR", 1, 15.30);
    int nro = 0;
    for (double v : k.segunda) Pagamento(501, "02", "CR", ++nro, v);
    Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S' where CONDICAO = 10"));
    Capa(300, 901, "D1", 200, 10.00);
    CondicaoNota(300, 1, 30, 10.00);
    ASSERT_TRUE(Cancela(300)) << callback.Mensagens.join(u'\n').toStdString();
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ':' || NRO_PAGAMENTO || '=' || VAL_PAGAMENTO from "
                                            "FIN_TITULO_PAGAMENTO order by DUPLICATA, NRO_PAGAMENTO")),
              k.pagamentos);
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ' ' || STATUS from FIN_TITULO order by DUPLICATA")),
              k.status);
  }
}

// The target of a cancelled return met to the cent by devolutions whose floating-point sum falls a
// hair short of it (0.70 + 0.10) or past it (0.01 + 16.26): the devolutions that fit go whole,
// none is left behind at 0.00, and the source invoice's other titles are not touched (a title
// settled by devolution keeps its status 'DE' and its devolution).
TEST_F(CancelamentoNota, DevolucoesNoCentavoDoAlvo) {
  struct Caso {
    double alvo, primeira, segunda;
  } casos[] = {{0.80, 0.70, 0.10}, {16.27, 0.01, 16.26}, {0.30, 0.10, 0.20}};
  semente->Condicao(30, QStringLiteral("N"), {{0, 100}});
  for (const Caso &k : casos) {
    SCOPED_TRACE(testing::Message() << k.alvo);
    for (const char *t : {"FIN_DEVOLUCAO", "FIN_TITULO", "FAT_MOVIMENTO_CAPA", "FAT_OPERACAO_CONDICAO"})
      Executa(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    Capa(200, 501, "S1");
    CondicaoNota(200, 1, 10, 1000);
    Titulo(501, "01", "CR", 1000, 10, 1200, "PP");
    Titulo(501, "02", "CR", 50, 10, 1200, "DE");
    Devolucao(501, "01", 1, k.primeira, 1300);
    Devolucao(501, "01", 2, k.segunda, 1300);
    Devolucao(501, "02", 1, 50, 1250);
    Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S' where CONDICAO = 10"));
    Capa(300, 901, "D1", 200, k.alvo);
    CondicaoNota(300, 1, 30, k.alvo);
    ASSERT_TRUE(Cancela(300)) << callback.Mensagens.join(u'\n').toStdString();
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ':' || NRO_DEVOLUCAO || '=' || VAL_DEVOLUCAO from "
                                            "FIN_DEVOLUCAO order by DUPLICATA, NRO_DEVOLUCAO")),
              QStringList{"02:1=50.00"});
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ' ' || STATUS from FIN_TITULO order by DUPLICATA")),
              (QStringList{"01 EM", "02 DE"}));
  }
}

// A return of 45.90 net that gave back 91.80 of the sale's receivable and lowered its advance to pay
// (what the dealership owed the customer) by 45.90; the receivable also keeps 45.90 devolved by an
// earlier return. Cancelled, the advance's devolution counts against the target: the receivable
// gets back 91.80 and keeps the earlier 45.90, whether the return had lowered the advance whole
// (45.90) or for half of it (91.80); counting the advance's whole value twice took the earlier
// return's 45.90 back too. The earlier return's row is the one that stays.
TEST_F(CancelamentoNota, DevolucaoDeAdiantamentoAPagarContaContraOAlvo) {
  semente->Condicao(30, QStringLiteral("N"), {{0, 100}});
  for (const double adiantamento : {45.90, 91.80}) {
    SCOPED_TRACE(adiantamento);
    for (const char *t : {"FIN_DEVOLUCAO", "FIN_TITULO", "FAT_MOVIMENTO_CAPA", "FAT_OPERACAO_CONDICAO"})
      Executa(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    Capa(200, 501, "S1", {}, 137.70 - adiantamento);
    CondicaoNota(200, 1, 10, 137.70);
    CondicaoNota(200, 2, 54, -adiantamento);
    Titulo(501, "01", "CR", 137.70, 10);
    Titulo(12, "00", "AD", adiantamento, 54, 1200, "EM", "P");
    Devolucao(501, "01", 1, 45.90, 1250);
    Devolucao(501, "01", 2, 91.80, 1300);
    semente->Linha(QStringLiteral("FIN_DEVOLUCAO"), {{"TITULO", 12}, {"DUPLICATA", "00"}, {"CLIENTE", 40},
                                                     {"TIPO", "AD"}, {"NRO_DEVOLUCAO", 1}, {"VAL_DEVOLUCAO", 45.90},
                                                     {"OPERACAO", 1300}});
    Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S' where CONDICAO in (10, 54)"));
    Capa(300, 901, "D1", 200, 45.90);
    CondicaoNota(300, 1, 30, 45.90);
    ASSERT_TRUE(Cancela(300)) << callback.Mensagens.join(u'\n').toStdString();
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TIPO || ':' || NRO_DEVOLUCAO || '=' || VAL_DEVOLUCAO from "
                                            "FIN_DEVOLUCAO order by TIPO, NRO_DEVOLUCAO")),
              QStringList{"CR:1=45.90"});
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TIPO || ' ' || STATUS from FIN_TITULO order by TIPO")),
              (QStringList{"AD EM", "CR EM"}));
  }
}

// The advances a vehicle invoice's "B" conditions consumed re-open under a new operation, their
// history and accounting entry cut before the invoice reference.
TEST_F(CancelamentoNota, AdiantamentosConsumidosReabertos) {
  semente->Condicao(60, QStringLiteral("B"), {});
  CondicaoNota(200, 1, 60, 250);
  Titulo(12, "00", "AD", 250, 60, 800, "PT", "P");
  Executa(QStringLiteral("update FIN_TITULO set HISTORICO = 'Adto 12 nf: 501 Nova Operacao: 1200' where TITULO = 12"));
  Pagamento(12, "00", "AD", 1, 250, 1200);
  semente->Linha(QStringLiteral("FIN_RECIBO"), {{"TITULO", 12}, {"DUPLICATA", "00"}, {"CLIENTE", 40}, {"TIPO", "AD"},
                                                {"RECIBO", 1}, {"NRO_PAGAMENTO", 1}});
  semente->Linha(QStringLiteral("CTB_LANCAMENTO"), {{"LANCAMENTO", 1}, {"REVENDA_OPERACAO", 2}, {"OPERACAO", 1200},
                                                    {"DOCUMENTO", 12}, {"ORIGEM", "T"}, {"VAL_LANCAMENTO", 250.0},
                                                    {"HIS_COMPLEMENTAR", "Adto cliente nf: 501"}});
  fin->Conexao()->StartTransaction();
  EXPECT_TRUE(fin->VerificaADCR(*fin->Conexao(), 1, 2, 200, 1200));
  fin->Conexao()->Commit();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select STATUS || '/' || OPERACAO || '/' || HISTORICO from FIN_TITULO")),
            QStringList{"EM/1/Adto 12"});
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO_PAGAMENTO")).toInt() +
                Le(QStringLiteral("select count(*) from FIN_RECIBO")).toInt(),
            0);
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select OPERACAO || '/' || HIS_COMPLEMENTAR from CTB_LANCAMENTO")),
            QStringList{"1/Adto cliente"});
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select OPERACAO from GER_OPERACAO")), QStringList{"1"});
}

// The debit and the credit of one advance are two accounting entries, each with its own history:
// both follow the advance to the new operation, and each keeps its own text cut before the invoice
// reference (one without a reference, or without text, stays as it was).
TEST_F(CancelamentoNota, LancamentosDoAdiantamentoGuardamCadaUmSeuHistorico) {
  semente->Condicao(60, QStringLiteral("B"), {});
  CondicaoNota(200, 1, 60, 45.90);
  Titulo(12, "00", "AD", 45.90, 60, 800, "PT", "P");
  Pagamento(12, "00", "AD", 1, 45.90, 1200);
  const struct {
    int lancamento;
    QVariant historico;
  } lancamentos[] = {{1, QStringLiteral("Adto cliente nf: 501")},
                     {2, QStringLiteral("Baixa adto nf: 501")},
                     {3, QStringLiteral("Estorno manual")},
                     {4, QVariant()}};
  for (const auto &l : lancamentos)
    semente->Linha(QStringLiteral("CTB_LANCAMENTO"), {{"LANCAMENTO", l.lancamento}, {"REVENDA_OPERACAO", 2},
                                                      {"OPERACAO", 1200}, {"DOCUMENTO", 12}, {"ORIGEM", "T"},
                                                      {"VAL_LANCAMENTO", 45.90}, {"HIS_COMPLEMENTAR", l.historico}});
  fin->Conexao()->StartTransaction();
  EXPECT_TRUE(fin->VerificaADCR(*fin->Conexao(), 1, 2, 200, 1200));
  fin->Conexao()->Commit();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select LANCAMENTO || '/' || OPERACAO || '/' || coalesce(HIS_COMPLEMENTAR, "
                                          "'(nulo)') from CTB_LANCAMENTO order by LANCAMENTO")),
            (QStringList{"1/1/Adto cliente", "2/1/Baixa adto", "3/1/Estorno manual", "4/1/(nulo)"}));
}

// Two payments of the same value on the same advance condition consumed two advances: both come
// back, each under an operation of its own (the counter is part of the condition row's key).
TEST_F(CancelamentoNota, DuasCondicoesIguaisReabremDoisAdiantamentos) {
  semente->Condicao(60, QStringLiteral("B"), {});
  CondicaoNota(200, 1, 60, 250);
  CondicaoNota(200, 2, 60, 250);
  for (int titulo : {12, 13}) {
    Titulo(titulo, "00", "AD", 250, 60, 800, "PT", "P");
    Pagamento(titulo, "00", "AD", 1, 250, 1200);
  }
  fin->Conexao()->StartTransaction();
  EXPECT_TRUE(fin->VerificaADCR(*fin->Conexao(), 1, 2, 200, 1200));
  fin->Conexao()->Commit();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || ' ' || STATUS from FIN_TITULO order by TITULO")),
            (QStringList{"12 EM", "13 EM"}));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO_PAGAMENTO")).toInt(), 0);
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select count(distinct OPERACAO) from FIN_TITULO")), QStringList{"2"});
}

// Advance 12 (137.70) was consumed by two invoices, 45.90 by another one and 91.80 by the cancelled
// sale; advance 13 (45.90) by the cancelled sale alone. Each gives back the sale's payment: 12
// stays partly paid by the other invoice, 13 is open again.
TEST_F(CancelamentoNota, AdiantamentoReabertoComPagamentoDeOutraNotaFicaParcial) {
  semente->Condicao(60, QStringLiteral("B"), {});
  CondicaoNota(200, 1, 60, 91.80);
  CondicaoNota(200, 2, 60, 45.90);
  Titulo(12, "00", "AD", 137.70, 60, 800, "PT", "P");
  Pagamento(12, "00", "AD", 1, 45.90, 1300);
  Pagamento(12, "00", "AD", 2, 91.80, 1200);
  Titulo(13, "00", "AD", 45.90, 60, 800, "PT", "P");
  Pagamento(13, "00", "AD", 1, 45.90, 1200);
  fin->Conexao()->StartTransaction();
  EXPECT_TRUE(fin->VerificaADCR(*fin->Conexao(), 1, 2, 200, 1200));
  fin->Conexao()->Commit();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || ' ' || STATUS from FIN_TITULO order by TITULO")),
            (QStringList{"12 PP", "13 EM"}));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || '/' || NRO_PAGAMENTO || '/' || OPERACAO from "
                                          "FIN_TITULO_PAGAMENTO")),
            QStringList{"12/1/1300"});
}

// A "B" condition whose advance payment cannot be found leaves a consumed advance that was not
// re-opened: the answer is false, so that the cancellation is rolled back, whether it stands alone
// or beside a condition that was re-opened. An invoice without "B" conditions answers true.
TEST_F(CancelamentoNota, CondicaoDeAdiantamentoSemPagamentoFalha) {
  semente->Condicao(60, QStringLiteral("B"), {});
  Titulo(12, "00", "AD", 250, 60, 800, "PT", "P");
  Pagamento(12, "00", "AD", 1, 250, 1200);
  struct Caso {
    int fatOperacao;
    std::vector<std::pair<int, double>> condicoes;
    bool resposta;
  };
  const Caso casos[] = {{300, {{10, 100}}, true}, {301, {{60, 999}}, false}, {302, {{10, 100}, {60, 999}}, false}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.fatOperacao);
    int contador = 0;
    for (const auto &[condicao, valor] : c.condicoes) CondicaoNota(c.fatOperacao, ++contador, condicao, valor);
    fin->Conexao()->StartTransaction();
    EXPECT_EQ(fin->VerificaADCR(*fin->Conexao(), 1, 2, c.fatOperacao, 1200), c.resposta);
    fin->Conexao()->Rollback();
  }
}

// An advance of 1,000.00 settled twice on the same day by 150.00, by the cancelled sale and by
// another invoice: only the sale's payment goes, with its receipt; the other invoice's payment
// keeps its receipt, and the advance stays partly paid.
TEST_F(CancelamentoNota, AdiantamentoReabertoSoPerdeOPagamentoDaNota) {
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 54, 150);
  Titulo(12, "00", "AD", 1000, 54, 800, "PP", "P");
  Pagamento(12, "00", "AD", 1, 150, 1200);
  Pagamento(12, "00", "AD", 2, 150, 1300);
  for (int nro : {1, 2})
    semente->Linha(QStringLiteral("FIN_RECIBO"), {{"TITULO", 12}, {"DUPLICATA", "00"}, {"CLIENTE", 40},
                                                  {"TIPO", "AD"}, {"RECIBO", nro}, {"NRO_PAGAMENTO", nro}});
  ASSERT_TRUE(Cancela(200)) << callback.Mensagens.join(u'\n').toStdString();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select NRO_PAGAMENTO || '/' || OPERACAO from FIN_TITULO_PAGAMENTO")),
            QStringList{"2/1300"});
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select RECIBO || '/' || NRO_PAGAMENTO from FIN_RECIBO")),
            QStringList{"2/2"});
  EXPECT_EQ(Le(QStringLiteral("select STATUS from FIN_TITULO where TITULO = 12")).toString(), u"PP");
}

// A sale of two advance conditions of 45.90 whose first advance (12) held only 45.89: the cent
// went to the second condition, so the sale paid 45.89 on advance 12 and 45.91 on advance 13 (of
// 100.00). Cancelled, both payments go and both advances are open again; advance 14, paid 45.90
// the same day by another invoice, keeps its payment. Matched by the conditions' values alone,
// neither payment was found and both advances stayed consumed.
TEST_F(CancelamentoNota, AdiantamentosComSobraPassadaAdianteReabertos) {
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 54, 45.90);
  CondicaoNota(200, 2, 54, 45.90);
  Titulo(12, "00", "AD", 45.89, 54, 800, "PT", "P");
  Pagamento(12, "00", "AD", 1, 45.89, 1200);
  Titulo(13, "00", "AD", 100, 54, 800, "PP", "P");
  Pagamento(13, "00", "AD", 1, 45.91, 1200);
  Titulo(14, "00", "AD", 45.90, 54, 800, "PT", "P");
  Pagamento(14, "00", "AD", 1, 45.90, 1300);
  ASSERT_TRUE(Cancela(200)) << callback.Mensagens.join(u'\n').toStdString();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || '/' || OPERACAO from FIN_TITULO_PAGAMENTO")),
            QStringList{"14/1300"});
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || ' ' || STATUS from FIN_TITULO where TIPO = 'AD' order by "
                                          "TITULO")),
            (QStringList{"12 EM", "13 EM", "14 PT"}));

  // Payments that do not add up to the conditions left without one are not the invoice's to take.
  Capa(210, 511, "S1");
  CondicaoNota(210, 1, 54, 45.90);
  Titulo(15, "00", "AD", 100, 54, 800, "PP", "P");
  Pagamento(15, "00", "AD", 1, 30, 1210);
  ASSERT_TRUE(Cancela(210)) << callback.Mensagens.join(u'\n').toStdString();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || '/' || OPERACAO from FIN_TITULO_PAGAMENTO order by TITULO")),
            (QStringList{"14/1300", "15/1210"}));
}

// The refund alert goes to the listed users that exist; the list is read as user codes only and
// the customer's name goes in as it stands.
TEST_F(CancelamentoNota, AvisoDeCredito) {
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN) values (7, 'ANA')"));
  Executa(QStringLiteral("update FIN_PARAMETRO set USU_ALERTA_DEVOLUCAO = '7, 99) or (1=1, x'"));
  fin->DataAtual = runtime::EncodeDate(2026, 3, 10);
  fin->Conexao()->StartTransaction();
  fin->AvisaCreditoDevolucao(1, 2, QStringLiteral("FOI LANÇADO UM ADIANTAMENTO PARA O CLIENTE: Cliente d'Ávila"),
                             QStringLiteral("INTERBASE"));
  fin->Conexao()->Commit();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select USUARIO_DESTINO || '|' || ASSUNTO || '|' || MENSAGEM from "
                                          "GER_MENSAGEM")),
            QStringList{"7|AVISO CRÉDITO REF. DEVOLUÇÃO|FOI LANÇADO UM ADIANTAMENTO PARA O CLIENTE: Cliente d'Ávila"});
  Executa(QStringLiteral("update FIN_PARAMETRO set USU_ALERTA_DEVOLUCAO = null"));
  fin->Conexao()->StartTransaction();
  fin->AvisaCreditoDevolucao(1, 2, QStringLiteral("X"), QStringLiteral("INTERBASE"));
  fin->Conexao()->Commit();
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_MENSAGEM")).toInt(), 1);
}

// Two refunds announced to the same users within one second: each notice is a second after the
// one before (the message's key holds the time to the second), on the processing day at the
// clock's time, so the second refund's notices do not clash with the first's.
TEST_F(CancelamentoNota, AvisosDeCreditoUmSegundoAparte) {
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN) values (7, 'ANA')"));
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN) values (8, 'BIA')"));
  Executa(QStringLiteral("update FIN_PARAMETRO set USU_ALERTA_DEVOLUCAO = '8,7'"));
  fin->DataAtual = runtime::EncodeDateTime(2026, 3, 10, 8, 0, 0);
  fin->Conexao()->StartTransaction();
  for (const char *m : {"A", "B"}) fin->AvisaCreditoDevolucao(1, 2, QString::fromLatin1(m), QStringLiteral("INTERBASE"));
  fin->Conexao()->Commit();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select MENSAGEM || ' ' || USUARIO_DESTINO || ' ' || DTA_MENSAGEM from "
                                          "GER_MENSAGEM order by DTA_MENSAGEM")),
            (QStringList{"A 7 2026-03-10 09:15:00.0000", "A 8 2026-03-10 09:15:01.0000",
                         "B 7 2026-03-10 09:15:02.0000", "B 8 2026-03-10 09:15:03.0000"}));
}

// A payable is deleted with its history and links, and with its devolutions and approvals whether
// open or already cancelled: none is left for the same invoice entered again to find as its own.
TEST_F(CancelamentoNota, ExclusaoDoTituloPorStatus) {
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 100);
  struct Caso {
    int titulo;
    const char *status;
    int restantes;  // devolutions and approvals left
  } casos[] = {{61, "EM", 0}, {62, "CA", 0}};
  Carrega(200);
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.status);
    Titulo(k.titulo, "01", "CP", 80, 10, 1200, k.status, "P");
    semente->Linha(QStringLiteral("FIN_DEVOLUCAO"), {{"TITULO", k.titulo}, {"DUPLICATA", "01"}, {"CLIENTE", 40},
                                                     {"TIPO", "CP"}, {"NRO_DEVOLUCAO", 1}, {"VAL_DEVOLUCAO", 5.0}});
    semente->Linha(QStringLiteral("FIN_TITULO_APROVACAO"), {{"TITULO", k.titulo}, {"DUPLICATA", "01"},
                                                            {"CLIENTE", 40}, {"TIPO", "CP"}, {"NRO_APROVACAO", 1}});
    semente->Linha(QStringLiteral("FIN_RECIBO"), {{"TITULO", k.titulo}, {"DUPLICATA", "01"}, {"CLIENTE", 40},
                                                  {"TIPO", "CP"}, {"RECIBO", 1}});
    fin->Conexao()->StartTransaction();
    ASSERT_TRUE(fin->CarregaTitulosLancados(1, 2, 1200, k.titulo, QStringLiteral("01"), QStringLiteral("CP"),
                                            QStringLiteral("C")));
    fin->ExcluiTitulo(1, 2, QStringLiteral("INTERBASE"));
    fin->Conexao()->Commit();
    EXPECT_FALSE(fin->Erro);
    const QString onde = QStringLiteral(" where TITULO = %1").arg(k.titulo);
    EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO") + onde).toInt() +
                  Le(QStringLiteral("select count(*) from FIN_RECIBO") + onde).toInt(),
              0);
    EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_DEVOLUCAO") + onde).toInt() +
                  Le(QStringLiteral("select count(*) from FIN_TITULO_APROVACAO") + onde).toInt(),
              k.restantes);
  }
}

// What the open titles cannot take becomes a new title: a receivable on a sale; on an entry
// invoice under TIPO_DEVOLUCAO_AUTOMATICA 2 an advance of the rest, announced to the listed users.
TEST_F(CancelamentoNota, RestoDaDevolucaoViraTitulo) {
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 300);
  Titulo(501, "01", "CR", 300, 10, 1200, "PP");
  Pagamento(501, "01", "CR", 1, 100);
  Carrega(200);
  Reembolsa(200, 400);
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || '-' || DUPLICATA || ' ' || STATUS || ' ' || VAL_TITULO || "
                                          "' ' || coalesce((select sum(D.VAL_DEVOLUCAO) from FIN_DEVOLUCAO D where "
                                          "D.TITULO = T.TITULO and D.DUPLICATA = T.DUPLICATA), 0) from FIN_TITULO T "
                                          "order by DUPLICATA")),
            (QStringList{"501-01 DE 300.00 200.00", "501-02 EM 200.00 0.00"}));

  semente->Linha(QStringLiteral("FAT_TIPO_TRANSACAO"),
                 {{"TIPO_TRANSACAO", "E1"}, {"TIPO", "E"}, {"SUBTIPO_TRANSACAO", "N"}}, false);
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN) values (7, 'ANA')"));
  Executa(QStringLiteral("update FIN_PARAMETRO set TIPO_DEVOLUCAO_AUTOMATICA = 2, USU_ALERTA_DEVOLUCAO = '7'"));
  Capa(210, 601, "E1");
  CondicaoNota(210, 1, 10, 900);
  Carrega(210);
  fin->ValorDevolucao = 150;
  fin->Conexao()->StartTransaction();
  fin->DevolveTitulosOperacao(1, 2, 210, QStringLiteral("INTERBASE"), QStringLiteral("C"), &callback);
  fin->Conexao()->Commit();
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select PAGAR_RECEBER || ' ' || VAL_TITULO from FIN_TITULO where TIPO = 'AD'")),
            QStringList{"P 150.00"});
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select MENSAGEM from GER_MENSAGEM")),
            QStringList{"FOI LANÇADO UM ADIANTAMENTO PARA O CLIENTE: Cliente d'Ávila"});

  // Refunds as payables: one payable of the rest.
  Executa(QStringLiteral("delete from GER_MENSAGEM"));
  Executa(QStringLiteral("update FIN_PARAMETRO set TIPO_DEVOLUCAO_AUTOMATICA = 1"));
  Capa(220, 602, "E1");
  CondicaoNota(220, 1, 10, 900);
  Carrega(220);
  fin->ValorDevolucao = 70;
  fin->Conexao()->StartTransaction();
  fin->DevolveTitulosOperacao(1, 2, 220, QStringLiteral("INTERBASE"), QStringLiteral("C"), &callback);
  fin->Conexao()->Commit();
  EXPECT_FALSE(fin->Erro) << callback.Mensagens.join(u'\n').toStdString();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select VAL_TITULO from FIN_TITULO where TIPO = 'CP' and FATOPERACAO = 220")),
            QStringList{"70"});
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select MENSAGEM from GER_MENSAGEM")),
            QStringList{"FOI LANÇADO UM TÍTULO A PAGAR PARA O CLIENTE: Cliente d'Ávila"});
}

// The advance of the rest is made of the first condition, given the rest's value for it; the
// conditions stay as the invoice has them for what the cancellation does after the refund: the
// invoice's advance condition of 45.90 still finds its payment of 45.90 and re-opens the advance.
TEST_F(CancelamentoNota, AdiantamentoDoRestoDeixaAsCondicoesDaNota) {
  semente->Linha(QStringLiteral("FAT_TIPO_TRANSACAO"),
                 {{"TIPO_TRANSACAO", "E1"}, {"TIPO", "E"}, {"SUBTIPO_TRANSACAO", "N"}}, false);
  Executa(QStringLiteral("update FIN_PARAMETRO set TIPO_DEVOLUCAO_AUTOMATICA = 2"));
  semente->Condicao(5, QStringLiteral("A"), {});  // the advance comes first among the conditions
  Capa(210, 601, "E1");
  CondicaoNota(210, 1, 5, 45.90);
  CondicaoNota(210, 2, 10, 91.80);
  Titulo(12, "00", "AD", 45.90, 5, 1100, "PT");
  Pagamento(12, "00", "AD", 1, 45.90, 1210);
  Carrega(210);
  fin->ValorDevolucao = 15.30;  // 45.90 / 3
  fin->Erro = false;
  fin->Conexao()->StartTransaction();
  fin->DevolveTitulosOperacao(1, 2, 210, QStringLiteral("INTERBASE"), QStringLiteral("C"), &callback);
  ASSERT_FALSE(fin->Erro) << callback.Mensagens.join(u'\n').toStdString();
  fin->EstornaBaixaAdiantamentos(1, 2, QStringLiteral("INTERBASE"), 1210);
  fin->Conexao()->Commit();
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || ' ' || PAGAR_RECEBER || ' ' || STATUS || ' ' || VAL_TITULO "
                                          "from FIN_TITULO where TIPO = 'AD' order by TITULO")),
            (QStringList{"12 R EM 45.90", "13 P EM 15.30"}));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO_PAGAMENTO where TITULO = 12")).toInt(), 0);
  data::ClientDataSet &c = fin->cdsCondicoesNota;
  QStringList valores;
  for (c.First(); !c.Eof(); c.Next())
    valores << QString::number(c.FieldValues(QStringLiteral("VAL_OPERACAO_CONDICAO")).toDouble(), 'f', 2);
  EXPECT_EQ(valores, (QStringList{"45.90", "91.80"}));
}

// A cancelled return that refunded in cash: the cash is booked back and the devolutions it made on
// the source invoice stay.
TEST_F(CancelamentoNota, DevolucaoEmDinheiroSoEstornaOCaixa) {
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 1000);
  Titulo(501, "01", "CR", 1000, 10, 1200, "PP");
  Devolucao(501, "01", 1, 120, 1300);
  Capa(300, 901, "D1", 200, 120);
  CondicaoNota(300, 1, 53, 120);
  Titulo(9, "00", "CX", 120, 53, 1300, "PT", "P");
  ASSERT_TRUE(Cancela(300)) << callback.Mensagens.join(u'\n').toStdString();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select VAL_DEVOLUCAO from FIN_DEVOLUCAO")), QStringList{"120"});
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || ' ' || PAGAR_RECEBER || ' ' || VAL_TITULO from FIN_TITULO "
                                          "where TIPO = 'CX' order by TITULO")),
            (QStringList{"1 R 120.00", "9 P 120.00"}));
}

// A cancelled return of 1,000.00 refunded partly in cash and partly as a devolution on the source
// sale's first receivable (700.00 in cash and 300.00 devolved, or the other way round): the cash is
// booked back and the devolution taken back too, the receivable open again; the second receivable
// keeps the 45.90 an earlier return devolved, which the return's whole total as target would have
// taken back as well.
TEST_F(CancelamentoNota, DevolucaoEmParteEmDinheiroDesfazCadaParte) {
  semente->Condicao(30, QStringLiteral("N"), {{0, 100}});
  for (const double dinheiro : {700.0, 300.0}) {
    SCOPED_TRACE(dinheiro);
    for (const char *t : {"FIN_DEVOLUCAO", "FIN_TITULO", "FAT_MOVIMENTO_CAPA", "FAT_OPERACAO_CONDICAO"})
      Executa(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    Capa(200, 501, "S1", {}, 2000);
    CondicaoNota(200, 1, 10, 2000);
    Titulo(501, "01", "CR", 1000, 10, 1200, "PP");
    Titulo(501, "02", "CR", 1000, 10, 1200, "PP");
    Devolucao(501, "01", 1, 1000 - dinheiro, 1300);
    Devolucao(501, "02", 1, 45.90, 1250);
    Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S' where CONDICAO = 10"));
    Capa(300, 901, "D1", 200, 1000);
    CondicaoNota(300, 1, 30, 1000 - dinheiro);
    CondicaoNota(300, 2, 53, dinheiro);
    Titulo(9, "00", "CX", dinheiro, 53, 1300, "PT", "P");
    ASSERT_TRUE(Cancela(300)) << callback.Mensagens.join(u'\n').toStdString();
    const QString caixa = QString::number(dinheiro, 'f', 2);
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select PAGAR_RECEBER || ' ' || VAL_TITULO from FIN_TITULO where TIPO = "
                                            "'CX' order by PAGAR_RECEBER")),
              (QStringList{"P " + caixa, "R " + caixa}));
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ':' || NRO_DEVOLUCAO || '=' || VAL_DEVOLUCAO from "
                                            "FIN_DEVOLUCAO order by DUPLICATA, NRO_DEVOLUCAO")),
              QStringList{"02:1=45.90"});
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ' ' || STATUS from FIN_TITULO where TIPO = 'CR' "
                                            "order by DUPLICATA")),
              (QStringList{"01 EM", "02 PP"}));
  }
}

// Each cash title is booked back on its own condition's register: a sale paid in cash on two
// registers (50.00 on register 4, 30.00 on register 5) and a return refunded partly in cash (its
// cash condition, register 6, after its devolution condition). The first cash condition, or
// whichever condition stood current, put every counter-entry on one register, or on none.
TEST_F(CancelamentoNota, CaixaEstornadoNoCaixaDaPropriaCondicao) {
  semente->Condicao(30, QStringLiteral("N"), {{0, 100}});
  semente->Condicao(55, QStringLiteral("D"), {});
  const auto caixa = [this](int FatOperacao, int Contador, int Caixa) {
    Executa(QStringLiteral("update FAT_OPERACAO_CONDICAO set CAIXA = %1 where OPERACAO = %2 and CONTADOR = %3")
                .arg(Caixa)
                .arg(FatOperacao)
                .arg(Contador));
  };
  // The sale 200.
  Capa(200, 501, "S1", {}, 80);
  CondicaoNota(200, 1, 53, 50);
  CondicaoNota(200, 2, 55, 30);
  caixa(200, 1, 4);
  caixa(200, 2, 5);
  Titulo(9, "00", "CX", 50, 53, 1200, "PT");
  Titulo(10, "00", "CX", 30, 55, 1200, "PT");
  // The return 300 of another sale, 400 (100.00: 70.00 devolved, 30.00 in cash).
  Capa(400, 601, "S1", {}, 1000);
  CondicaoNota(400, 1, 10, 1000);
  Titulo(601, "01", "CR", 1000, 10, 1400, "PP");
  Devolucao(601, "01", 1, 70, 1300);
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S' where CONDICAO = 10"));
  Capa(300, 901, "D1", 400, 100);
  CondicaoNota(300, 1, 30, 70);
  CondicaoNota(300, 2, 53, 30);
  caixa(300, 2, 6);
  Titulo(11, "00", "CX", 30, 53, 1300, "PT", "P");
  ASSERT_TRUE(Cancela(200)) << callback.Mensagens.join(u'\n').toStdString();
  ASSERT_TRUE(Cancela(300)) << callback.Mensagens.join(u'\n').toStdString();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select OPERACAO || ' ' || PAGAR_RECEBER || ' ' || VAL_TITULO || ' cond ' || "
                                          "CONDICAO || ' caixa ' || coalesce(CAIXA, 0) from FIN_TITULO where TIPO = "
                                          "'CX' and TITULO not in (9, 10, 11) order by OPERACAO, VAL_TITULO desc")),
            (QStringList{"1200 P 50.00 cond 53 caixa 4", "1200 P 30.00 cond 55 caixa 5",
                         "1300 R 30.00 cond 53 caixa 6"}));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select count(*) from FIN_DEVOLUCAO")), QStringList{"0"});
}

// A sale paid in cash under one condition (53) on two registers, 50.00 on register 4 and 30.00 on
// register 5: each counter-entry goes on the register its title was booked on. The condition's
// first line put both on register 4.
TEST_F(CancelamentoNota, CaixaDeUmaCondicaoEmDoisCaixas) {
  Capa(200, 501, "S1", {}, 80);
  CondicaoNota(200, 1, 53, 50);
  CondicaoNota(200, 2, 53, 30);
  Executa(QStringLiteral("update FAT_OPERACAO_CONDICAO set CAIXA = CONTADOR + 3 where OPERACAO = 200"));
  Titulo(9, "00", "CX", 50, 53, 1200, "PT");
  Titulo(10, "00", "CX", 30, 53, 1200, "PT");
  Executa(QStringLiteral("update FIN_TITULO set CAIXA = TITULO - 5 where TIPO = 'CX'"));
  ASSERT_TRUE(Cancela(200)) << callback.Mensagens.join(u'\n').toStdString();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select PAGAR_RECEBER || ' ' || VAL_TITULO || ' caixa ' || coalesce(CAIXA, 0) "
                                          "from FIN_TITULO where TIPO = 'CX' and TITULO not in (9, 10) order by "
                                          "VAL_TITULO desc")),
            (QStringList{"P 50.00 caixa 4", "P 30.00 caixa 5"}));
}

// Under withholding on a cash basis, the titles whose base counted the cancelled invoice lose
// the mark (the receivables write the invoice's contact, 900, there); a mark of another contact
// stays, even one whose number is the invoice's operation (1200). Otherwise only the cancelled
// title's own mark goes.
TEST_F(CancelamentoNota, MarcaDaBasePCC) {
  for (const char *regime : {"N", "S"}) {
    SCOPED_TRACE(regime);
    Executa(QStringLiteral("delete from FIN_TITULO"));
    Executa(QStringLiteral("delete from FAT_MOVIMENTO_CAPA"));
    Executa(QStringLiteral("delete from FAT_OPERACAO_CONDICAO"));
    Executa(QStringLiteral("update or insert into GER_REVENDA (EMPRESA, REVENDA, PCC_REGIME_CAIXA) values (1, 2, '%1') "
                           "matching (EMPRESA, REVENDA)")
                .arg(QLatin1String(regime)));
    Capa(200, 501, "S1");
    CondicaoNota(200, 1, 10, 1000);
    Titulo(501, "01", "CR", 1000, 10);
    Titulo(480, "01", "CR", 50, 10, 1100);
    Titulo(481, "01", "CR", 60, 10, 1100);
    Executa(QStringLiteral("update FIN_TITULO set CONTATO_SERVIU_BASE_PCC = 900 where TITULO <> 481"));
    Executa(QStringLiteral("update FIN_TITULO set CONTATO_SERVIU_BASE_PCC = 1200 where TITULO = 481"));
    ASSERT_TRUE(Cancela(200));
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || ' ' || coalesce(CONTATO_SERVIU_BASE_PCC, 0) from "
                                            "FIN_TITULO order by TITULO")),
              (QStringList{QStringLiteral("480 %1").arg(*regime == 'S' ? 0 : 900), "481 1200", "501 0"}));
  }
}

// The contact's attendance billed in two invoices, parts (200) and services (201), both marking
// with contact 900: cancelling one leaves the marks while the other stands (its own title's and
// those its base summed); cancelling the other then releases them.
TEST_F(CancelamentoNota, MarcaDaBasePCCComDuasNotasDoContato) {
  Executa(QStringLiteral("update or insert into GER_REVENDA (EMPRESA, REVENDA, PCC_REGIME_CAIXA) values (1, 2, 'S') "
                         "matching (EMPRESA, REVENDA)"));
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 1000);
  Titulo(501, "01", "CR", 1000, 10);
  Capa(201, 502, "S1");
  CondicaoNota(201, 1, 10, 400);
  Titulo(502, "01", "CR", 400, 10, 1201);
  Titulo(480, "01", "CR", 50, 10, 1100);
  Executa(QStringLiteral("update FIN_TITULO set CONTATO_SERVIU_BASE_PCC = 900"));
  const QString marcas = QStringLiteral("select TITULO || ' ' || coalesce(CONTATO_SERVIU_BASE_PCC, 0) from FIN_TITULO "
                                        "order by TITULO");
  ASSERT_TRUE(Cancela(200));
  EXPECT_EQ(PrimeiraColuna(marcas), (QStringList{"480 900", "501 0", "502 900"}));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'C' where FATOPERACAO = 200"));
  ASSERT_TRUE(Cancela(201));
  EXPECT_EQ(PrimeiraColuna(marcas), (QStringList{"480 0", "501 0", "502 0"}));
}

// The cancellation clears the failure flag when it starts: a vehicle invoice whose consumed
// advance could not be re-opened still fails, and its caller rolls everything back.
TEST_F(CancelamentoNota, FalhaAoReabrirAdiantamentoFalhaAIntegracao) {
  semente->Condicao(60, QStringLiteral("B"), {});
  Capa(200, 501, "S1");
  semente->Linha(QStringLiteral("VEI_VEICULO"), {{"EMPRESA", 1}, {"VEICULO", 5}, {"CHASSI", "9BWZZZ"}}, false);
  semente->Linha(QStringLiteral("FAT_MOVIMENTO_VEICULO"), {{"NUMERO_NOTA_FISCAL", 501}, {"SERIE_NOTA_FISCAL", "1"},
                                                          {"TIPO_TRANSACAO", "S1"}, {"CONTADOR", 1}, {"VEICULO", 5}});
  CondicaoNota(200, 1, 60, 250);
  Titulo(12, "00", "AD", 250, 60, 800, "PT", "P");
  Pagamento(12, "00", "AD", 1, 250, 1200);
  semente->Linha(QStringLiteral("CTB_LANCAMENTO"), {{"LANCAMENTO", 1}, {"REVENDA_OPERACAO", 2}, {"OPERACAO", 1200},
                                                    {"DOCUMENTO", 12}, {"ORIGEM", "T"}, {"VAL_LANCAMENTO", 250.0}});
  Executa(QStringLiteral("create exception E_CONTABIL_FECHADA 'periodo fechado'"));
  Executa(QStringLiteral("create trigger T_CONTABIL_FECHADA for CTB_LANCAMENTO before update as begin exception "
                         "E_CONTABIL_FECHADA; end"));
  const QString antes = Dump();
  EXPECT_FALSE(Cancela(200));
  EXPECT_EQ(Dump(), antes);

  // Re-opened when the accounting takes the move.
  Executa(QStringLiteral("drop trigger T_CONTABIL_FECHADA"));
  ASSERT_TRUE(Cancela(200));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select STATUS from FIN_TITULO where TITULO = 12")), QStringList{"EM"});
}

// In the walk: the receivable that absorbed 400.00 of an earlier operation is refunded instead of
// cancelled, and the walk goes on over its own titles after the refund loaded others.
TEST_F(CancelamentoNota, ReembolsoNoMeioDaCaminhada) {
  VendaQueAbsorveu();
  ASSERT_TRUE(Cancela(200)) << callback.Mensagens.join(u'\n').toStdString();
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || ' ' || STATUS || ' ' || coalesce((select "
                                          "sum(D.VAL_DEVOLUCAO) from FIN_DEVOLUCAO D where D.TITULO = T.TITULO and "
                                          "D.DUPLICATA = T.DUPLICATA), 0) from FIN_TITULO T order by DUPLICATA")),
            (QStringList{"01 EM 400.00", "02 CA 0.00"}));
}

// The working set of an operation: a paid advance stands for its proposal's receivable; a return
// without titles of its own is read through its payments.
TEST_F(CancelamentoNota, TitulosLancadosDaOperacao) {
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 54, 150);
  Titulo(12, "00", "AD", 150, 54, 1200, "PT", "P");
  Titulo(12, "00", "CR", 150, 54, 1100);
  Executa(QStringLiteral("update FIN_TITULO set PROPOSTA = 5, TIPO_COBRANCA = 'C'"));
  Carrega(200);
  ASSERT_TRUE(fin->CarregaTitulosLancados(1, 2, 1200, -1, QString(), QString(), QStringLiteral("C")));
  EXPECT_EQ(fin->cdsTitulosLancados.FieldValues(QStringLiteral("TIPO")).toString(), u"CR");
  EXPECT_EQ(fin->cdsTitulosLancados.FieldValues(QStringLiteral("OPERACAO")).toInt(), 1100);

  Pagamento(12, "00", "CR", 1, 40, 1500);
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S' where CONDICAO = 54"));
  Carrega(200);
  EXPECT_FALSE(fin->CarregaTitulosLancados(1, 2, 1500, -1, QString(), QString(), QStringLiteral("C")));
  ASSERT_TRUE(fin->CarregaTitulosLancados(1, 2, 1500, -1, QString(), QString(), QStringLiteral("D")));
  EXPECT_EQ(fin->cdsTitulosLancados.RecordCount(), 1);
  EXPECT_EQ(fin->cdsTitulosLancados.FieldValues(QStringLiteral("VAL_TITULO")).toDouble(), 40);
  EXPECT_EQ(fin->cdsTitulosLancados.FieldValues(QStringLiteral("EXCLUI_TITULO_NA_DEVOLUCAO")).toString(), u"N");
}

// The contact's vehicle proposal: its first payment an advance 12-00 (settled, so it stands for
// the proposal's open receivable 12-00 of 500.00), both of an earlier operation.
class ReembolsoComProposta : public CancelamentoNota {
 protected:
  void SetUp() override {
    CancelamentoNota::SetUp();
    semente->Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 5}, {"CONTATO", 900}, {"NEGOCIACAO_FINAL", 1}});
    semente->Linha(QStringLiteral("VEI_PAGAMENTO"),
                   {{"PROPOSTA", 5}, {"CONTADOR", 1}, {"NEGOCIACAO", 1}, {"NUMERO_PAGAMENTO", 1},
                    {"VAL_PAGAMENTO", 500.0}, {"TITULO", 12}, {"DUPLICATA", "00"}, {"CLIENTE", 40}, {"TIPO", "AD"},
                    {"REVENDA_TITULO", 2}, {"DTA_VENCIMENTO", QDateTime(QDate(2026, 4, 8), QTime())}});
    Titulo(12, "00", "AD", 500, 54, 800, "PT", "P");
    Titulo(12, "00", "CR", 500, 10, 1100);
    Executa(QStringLiteral("update FIN_TITULO set PROPOSTA = 5 where TITULO = 12"));
  }
  // Each title with its status and what was devolved of it.
  QStringList Titulos() {
    return PrimeiraColuna(QStringLiteral(
        "select TITULO || '-' || DUPLICATA || ' ' || TIPO || ' ' || STATUS || ' ' || VAL_TITULO || ' ' || "
        "coalesce((select sum(D.VAL_DEVOLUCAO) from FIN_DEVOLUCAO D where D.TITULO = T.TITULO and D.DUPLICATA = "
        "T.DUPLICATA and D.TIPO = T.TIPO), 0) from FIN_TITULO T order by TITULO, DUPLICATA, TIPO"));
  }
};

// The refund walks the proposal's titles again after the operation's own, but the first walk
// always leaves nothing to refund (it took the whole amount, or wrote the rest as a new title):
// the proposal's open receivable keeps its value and no second rest title is written. The walk
// left the proposal's titles loaded.
TEST_F(ReembolsoComProposta, SegundaPassagemNadaDevolve) {
  struct Caso {
    double valor;
    QStringList esperado;
  } casos[] = {
      // 400.00 against 200.00 open: 200.00 devolved (DE) and a receivable of the other 200.00.
      {400, {"12-00 AD PT 500.00 0.00", "12-00 CR EM 500.00 0.00", "501-01 CR DE 300.00 200.00", "501-02 CR EM 200.00 0.00"}},
      // 150.00 fits in the open 200.00: the title stays partly paid, nothing else is written.
      {150, {"12-00 AD PT 500.00 0.00", "12-00 CR EM 500.00 0.00", "501-01 CR PP 300.00 150.00"}},
  };
  Capa(200, 501, "S1");
  CondicaoNota(200, 1, 10, 300);
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.valor);
    Executa(QStringLiteral("delete from FIN_DEVOLUCAO"));
    Executa(QStringLiteral("delete from FIN_TITULO_PAGAMENTO"));
    Executa(QStringLiteral("delete from FIN_TITULO where TITULO = 501"));
    Titulo(501, "01", "CR", 300, 10, 1200, "PP");
    Pagamento(501, "01", "CR", 1, 100);
    Carrega(200);
    Reembolsa(200, k.valor);
    EXPECT_FALSE(fin->Erro) << callback.Mensagens.join(u'\n').toStdString();
    EXPECT_EQ(Titulos(), k.esperado);
    EXPECT_DOUBLE_EQ(fin->TotalDevolvido, k.valor);
    ASSERT_EQ(fin->cdsTitulosLancados.RecordCount(), 1);
    EXPECT_EQ(fin->cdsTitulosLancados.FieldValues(QStringLiteral("TITULO")).toInt(), 12);
    EXPECT_EQ(fin->cdsTitulosLancados.FieldValues(QStringLiteral("TIPO")).toString(), u"CR");
  }
}

// In the cancellation: after the refund left the proposal's titles loaded, the walk goes on over
// the invoice's own titles (02 is cancelled) and never over the proposal's receivable.
TEST_F(ReembolsoComProposta, CaminhadaSegueNosTitulosDaNota) {
  VendaQueAbsorveu();
  ASSERT_TRUE(Cancela(200)) << callback.Mensagens.join(u'\n').toStdString();
  EXPECT_EQ(Titulos(), (QStringList{"12-00 AD PT 500.00 0.00", "12-00 CR EM 500.00 0.00", "501-01 CR EM 1000.00 400.00",
                                    "501-02 CR CA 1000.00 0.00"}));
}

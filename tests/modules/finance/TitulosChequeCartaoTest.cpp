// Working days of the dealership's calendar, and the post-dated check and card receivables on the
// embedded database: duplicates, due dates, fees, the QR payment item and the gate passes; the
// due date of a bank-guarantee payable.
#include <gtest/gtest.h>

#include <QDate>

#include "modules/general/udmGeral.h"
#include "platform/runtime/DateFormat.h"
#include "tests/modules/finance/BancadaFinanceira.h"

namespace {

TDateTime Dia(int a, int m, int d) { return runtime::EncodeDate(a, m, d); }
QString Iso(TDateTime d) { return runtime::ToQDateTime(d).date().toString(Qt::ISODate); }

}  // namespace

class TitulosChequeCartao : public BancadaFinanceira {
 protected:
  void SetUp() override {
    BancadaFinanceira::SetUp();
    geral = std::make_unique<TdmGeral>();
    bancada::Semente &s = *semente;
    s.Basica();
    s.Condicao(30, QStringLiteral("P"), {{0, 100}});
    s.Condicao(31, QStringLiteral("Q"), {{0, 100}});
  }
  void TearDown() override {
    geral.reset();
    BancadaFinanceira::TearDown();
  }

  void Nota(int FatOperacao, int Numero, QDate Data, int Contato = 900) {
    semente->Linha(QStringLiteral("FAT_MOVIMENTO_CAPA"),
                   {{"NUMERO_NOTA_FISCAL", Numero}, {"SERIE_NOTA_FISCAL", "1"}, {"TIPO_TRANSACAO", "S1"},
                    {"CONTADOR", 1}, {"CLIENTE", 40}, {"DEPARTAMENTO", 3}, {"OPERACAO", FatOperacao + 1000},
                    {"FATOPERACAO", FatOperacao}, {"TOT_NOTA_FISCAL", 300.0}, {"CONTATO", Contato}, {"USUARIO", 7},
                    {"DTA_ENTRADA_SAIDA", QDateTime(Data, QTime())}});
  }
  void Cheque(int FatOperacao, int Contador, QVariant Banco, int Numero, double Valor) {
    semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
                   {{"OPERACAO", FatOperacao}, {"CONTADOR", Contador}, {"CONDICAO", 30},
                    {"VAL_OPERACAO_CONDICAO", Valor}, {"BANCO", Banco}, {"NUMERO_CHEQUE", Numero},
                    {"DTA_VENCIMENTO_CHEQUE", QDateTime(QDate(2026, 4, 15), QTime())}, {"NRO_BANCO_CHEQUE", 0},
                    {"AGENCIA_CHEQUE", 1234}, {"CONTA_CORRENTE_CHEQUE", ""}, {"CODIGO_CMC7_CHEQUE", "<0010>"},
                    {"UF_COMPENSACAO", "RS"}});
  }
  void Cartao(int FatOperacao, double Valor, int Parcelas) {
    semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
                   {{"OPERACAO", FatOperacao}, {"CONTADOR", 1}, {"CONDICAO", 31}, {"VAL_OPERACAO_CONDICAO", Valor},
                    {"BANCO", 341}, {"NUMERO_PARCELAS_CARTAO", Parcelas}, {"NUMERO_LOTE_CARTAO", "L7"},
                    {"NUMERO_NSU", "NSU9"}, {"NUMERO_AUTORIZACAO_CARTAO", "A1"}});
  }
  QString Dump(const QStringList &Tabelas) { return bancada::DespejaTabelas(*fin->Conexao(), Tabelas); }

  std::unique_ptr<TdmGeral> geral;
};

TEST_F(TitulosChequeCartao, DiaUtilEContagemDeDiasUteis) {
  semente->Calendario(Dia(2026, 3, 21), QStringLiteral("N"));  // Saturday worked
  semente->Calendario(Dia(2026, 3, 25), QStringLiteral("2"));  // Wednesday
  semente->Calendario(Dia(2026, 3, 26), QStringLiteral("1"));  // Thursday
  semente->Calendario(Dia(2026, 3, 27), QStringLiteral("N"));  // Friday
  const struct {
    TDateTime dia;
    bool util;
  } dias[] = {{Dia(2026, 3, 14), false}, {Dia(2026, 3, 15), false}, {Dia(2026, 3, 21), true},
              {Dia(2026, 3, 25), false}, {Dia(2026, 3, 26), false}, {Dia(2026, 3, 27), true},
              {Dia(2026, 3, 24), true}};
  for (const auto &k : dias) {
    SCOPED_TRACE(Iso(k.dia).toStdString());
    EXPECT_EQ(fin->DiaUtilCalendario(1, 2, QStringLiteral("INTERBASE"), k.dia), k.util);
  }

  const struct {
    TDateTime inicio;
    int dias;
    const char *esperado;
  } contagens[] = {
      {Dia(2026, 3, 6), 10, "2026-03-20"},  // Friday, no rows on the way: the second Friday
      {Dia(2026, 3, 6), 0, "2026-03-06"},
      {Dia(2026, 3, 20), 4, "2026-03-27"},  // Sat worked, Mon, Tue, then Wed and Thu off, Fri
  };
  for (const auto &k : contagens) {
    SCOPED_TRACE(k.esperado);
    TDateTime d = k.inicio;
    EXPECT_TRUE(fin->SomaDiasUteis(1, 2, QStringLiteral("INTERBASE"), d, k.dias, &callback));
    EXPECT_EQ(Iso(d), QString::fromLatin1(k.esperado));
  }
  EXPECT_FALSE(fin->Erro);
}

// A calendar that marks every day of more than a year as a holiday ends the search with an error.
TEST_F(TitulosChequeCartao, CalendarioSemDiaUtilNaoPrendeOLaco) {
  Executa(QStringLiteral("execute block as declare variable i integer = 0; begin while (i < 400) do begin "
                         "insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) values (1, 2, "
                         "dateadd(:i day to timestamp '2026-03-01'), '1'); i = i + 1; end end"));
  TDateTime d = Dia(2026, 3, 2);
  EXPECT_FALSE(fin->SomaDiasUteis(1, 2, QStringLiteral("INTERBASE"), d, 1, &callback));
  EXPECT_TRUE(fin->Erro);
  ASSERT_EQ(callback.Mensagens.size(), 1);
  EXPECT_TRUE(callback.Mensagens[0].startsWith(QStringLiteral("mtError#$#"))) << callback.Mensagens[0].toStdString();
}

// Two check conditions with the same check number for the same customer: "00" then "01", zeros
// and empty texts written as null, a gate pass for each. A condition without bank is refused.
TEST_F(TitulosChequeCartao, ChequesPreDatados) {
  Nota(200, 601, QDate(2026, 3, 9));
  Cheque(200, 1, 341, 777, 100);
  Cheque(200, 2, 341, 777, 200);
  ASSERT_TRUE(Integra(200));
  EXPECT_TRUE(callback.Mensagens.isEmpty()) << callback.Mensagens.join(u'|').toStdString();
  bancada::ComparaGolden(QStringLiteral("cheques_pre"), Dump({QStringLiteral("FIN_TITULO"), QStringLiteral("GER_PORTARIA")}));

  Nota(201, 602, QDate(2026, 3, 9));
  Cheque(201, 1, QVariant(), 778, 50);
  EXPECT_FALSE(Integra(201));
  ASSERT_EQ(callback.Mensagens.size(), 1);
  EXPECT_TRUE(callback.Mensagens[0].startsWith(QStringLiteral("mtError#$#")));
  EXPECT_TRUE(callback.Mensagens[0].contains(QStringLiteral("778")));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO where TITULO = 778")).toInt(), 0);
}

// A check condition without its due date writes a title without due date, not one due in 1899.
TEST_F(TitulosChequeCartao, ChequeSemVencimento) {
  Nota(202, 603, QDate(2026, 3, 9));
  Cheque(202, 1, 341, 779, 80);
  Executa(QStringLiteral("update FAT_OPERACAO_CONDICAO set DTA_VENCIMENTO_CHEQUE = null where OPERACAO = 202"));
  ASSERT_TRUE(Integra(202));
  EXPECT_TRUE(Le(QStringLiteral("select DTA_VENCIMENTO from FIN_TITULO where TITULO = 779")).isNull());
}

// The PCC base of a check title is its share of the invoice's PIS (else COFINS) ST base, in
// cents; a customer without withholding gets none, and an invoice without total gives no share
// (the title is still written).
TEST_F(TitulosChequeCartao, BasePCCDoChequeNaProporcaoDaNota) {
  const struct {
    const char *nome;
    double total, basePis, baseCofins;
    const char *incide, *esperada;
  } casos[] = {
      {"base do PIS", 137.70, 100, 90, "S", "33.33"},     // 45.90 / 137.70 x 100
      {"base da COFINS", 137.70, 0, 90, "S", "30.00"},    // 45.90 / 137.70 x 90
      {"sem retencao", 137.70, 100, 90, "N", "0.00"},
      {"nota sem total", 0, 100, 90, "S", "0.00"},
  };
  int operacao = 240;
  for (const auto &k : casos) {
    SCOPED_TRACE(k.nome);
    ++operacao;
    Nota(operacao, operacao + 100, QDate(2026, 3, 9), operacao);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_NOTA_FISCAL = %1, VAL_BASE_PIS_SUBTRIBUTA = %2, "
                           "VAL_BASE_COFINS_SUBTRIBUTA = %3 where FATOPERACAO = %4")
                .arg(k.total)
                .arg(k.basePis)
                .arg(k.baseCofins)
                .arg(operacao));
    Cheque(operacao, 1, 341, operacao + 500, 45.90);
    Carrega(operacao);
    fin->incide_pis_st = QString::fromLatin1(k.incide);
    fin->incide_cofins_st = fin->incide_csll = QStringLiteral("N");
    fin->ParcelasProcessadasChequePre = 0;
    NaTransacao([&] { fin->GeraTitulosChequePre(1, 2, operacao, QStringLiteral("INTERBASE"), &callback); });
    EXPECT_FALSE(fin->Erro);
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select cast(BASE_PCC as varchar(20)) || ' ' || cast(VAL_TITULO as "
                                            "varchar(20)) from FIN_TITULO where FATOPERACAO = %1")
                                 .arg(operacao)),
              QStringList{QString::fromLatin1(k.esperada) + QStringLiteral(" 45.90")});
  }
}

// A sale of 91.80 on a PIS base of 10.00: a card of 45.90 in three instalments of 15.30 and a check
// of 45.90. The titles' bases add up to the invoice's (1.67, 1.66, 1.67 and 5.00); each rounded on
// its own, the instalments bore 1.67 each and the titles 10.01. A second sale alike, integrated
// after it by the same module, shares its own base anew.
TEST_F(TitulosChequeCartao, BasePCCDosTitulosSomaADaNota) {
  semente->Linha(QStringLiteral("FAT_PESSOA_JURIDICA"), {{"CLIENTE", 40}, {"INCIDE_PIS_ST", "S"}}, false);
  Executa(QStringLiteral("update FAT_CLIENTE set FISJUR = 'J' where CLIENTE = 40"));
  for (int operacao : {260, 261}) {
    SCOPED_TRACE(operacao);
    Nota(operacao, operacao + 500, QDate(2026, 3, 9), operacao + 640);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_NOTA_FISCAL = 91.80, VAL_BASE_PIS_SUBTRIBUTA = 10 where "
                           "FATOPERACAO = %1")
                .arg(operacao));
    Cartao(operacao, 45.90, 3);
    Cheque(operacao, 2, 341, operacao + 4800, 45.90);
    ASSERT_TRUE(Integra(operacao)) << callback.Mensagens.join(u'|').toStdString();
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TIPO || ' ' || VAL_TITULO || ' ' || BASE_PCC from FIN_TITULO where "
                                            "FATOPERACAO = %1 order by TIPO desc, DUPLICATA")
                                 .arg(operacao)),
              (QStringList{"CT 15.30 1.67", "CT 15.30 1.66", "CT 15.30 1.67", "CH 45.90 5.00"}));
  }
}

// Card due dates: fixed days by month arithmetic (a shorter month moves to the next day, then to
// a working day), or steps of the bank's days, 0 counting as 30, weekends kept.
TEST_F(TitulosChequeCartao, VencimentosDoCartao) {
  const struct {
    const char *nome;
    QDate emissao;
    const char *fixo;
    int diasCartao;
    QStringList esperados;
  } casos[] = {
      {"31 de janeiro, dia fixo", {2026, 1, 31}, "S", 30,
       {"2026-03-02", "2026-03-31", "2026-05-01"}},  // 1 March is a Sunday; 1 May has no row
      {"10 de junho, 30 dias", {2026, 6, 10}, "N", 0, {"2026-07-10", "2026-08-09", "2026-09-08"}},
      {"15 dias", {2026, 6, 10}, "N", 15, {"2026-06-25", "2026-07-10", "2026-07-25"}},
  };
  int operacao = 300;
  for (const auto &k : casos) {
    SCOPED_TRACE(k.nome);
    ++operacao;
    Nota(operacao, operacao + 100, k.emissao, operacao);
    Cartao(operacao, 300, 3);
    Carrega(operacao);
    fin->sPvVencFixo = QString::fromLatin1(k.fixo);
    fin->NumeroDiasCartao = k.diasCartao;
    fin->dPvValorParcela = 100;
    NaTransacao([&] {
      for (int p = 1; p <= 3; ++p) {
        fin->ParcelasProcessadasCartao = p;
        fin->GeraTitulosCartao(1, 2, operacao, QStringLiteral("INTERBASE"), &callback);
      }
    });
    EXPECT_FALSE(fin->Erro);
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select cast(cast(DTA_VENCIMENTO as date) as varchar(10)) from FIN_TITULO "
                                            "where FATOPERACAO = %1 order by DUPLICATA")
                                 .arg(operacao)),
              k.esperados);
  }
}

// A card condition of 1,000.00 gets as many titles as it has instalments, at least one, adding up
// to its value: 3 are 333.34 + 333.33 + 333.33, and 257 are 3.89 each with 0.27 more on the first.
TEST_F(TitulosChequeCartao, NumeroDeParcelasDoCartao) {
  const struct {
    QVariant parcelas;
    int titulos;
    const char *primeira;
  } casos[] = {{QVariant(), 1, "1000.00"}, {0, 1, "1000.00"}, {-1, 1, "1000.00"}, {3, 3, "333.34"}, {257, 257, "4.16"}};
  int operacao = 420;
  for (const auto &k : casos) {
    SCOPED_TRACE(k.parcelas.toString().toStdString());
    ++operacao;
    Nota(operacao, operacao + 300, QDate(2026, 3, 9), operacao);
    Cartao(operacao, 1000, 1);
    Executa(QStringLiteral("update FAT_OPERACAO_CONDICAO set NUMERO_PARCELAS_CARTAO = %1 where OPERACAO = %2")
                .arg(k.parcelas.isNull() ? QStringLiteral("null") : k.parcelas.toString())
                .arg(operacao));
    ASSERT_TRUE(Integra(operacao)) << callback.Mensagens.join(u'|').toStdString();
    EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO where FATOPERACAO = %1 and TIPO = 'CT'").arg(operacao))
                  .toInt(),
              k.titulos);
    EXPECT_NEAR(Le(QStringLiteral("select sum(VAL_TITULO) from FIN_TITULO where FATOPERACAO = %1").arg(operacao))
                    .toDouble(),
                1000.0, 0.001);
    EXPECT_EQ(Le(QStringLiteral("select cast(VAL_TITULO as varchar(20)) from FIN_TITULO where FATOPERACAO = %1 and "
                                "DUPLICATA = '01'")
                     .arg(operacao))
                  .toString(),
              QString::fromLatin1(k.primeira));
  }
}

// A card sale through the condition loop: the number follows the customer's highest card title,
// the QR payment item's fee of 2.5 replaces the bank's 4 on the titles and on the condition, and
// the instalments are worked out with it (100.00 less 2.50 in three: 32.50 each, fees 0.84, 0.83
// and 0.83 with the remainder on the first); a fee of 0 is written as null.
TEST_F(TitulosChequeCartao, CartaoComPagamentoQR) {
  semente->Banco(341, {{"TAXA_ADMINISTRADORA", 4.0}, {"NUMERO_DIAS_CARTAO", 30}, {"VENCIMENTO_FIXO", "N"},
                       {"AREDONDAR_NA_PRIMEIRA_PARCELA", "S"}});
  semente->Linha(QStringLiteral("FIN_TITULO"),
                 {{"TITULO", 41}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CT"}, {"STATUS", "PT"},
                  {"VAL_TITULO", 1.0}});
  Nota(400, 701, QDate(2026, 3, 9));
  Cartao(400, 100, 3);
  semente->Linha(QStringLiteral("FAT_PAGTO_QRQUOR_ITEM"), {{"CONTATO", 900}, {"SEQUENCIA", 1}, {"VALOR", 100.0},
                                                           {"BANCO", 237}, {"CONDICAO", 31},
                                                           {"TAXA_ADMINISTRADORA", 2.5}});
  ASSERT_TRUE(Integra(400));
  EXPECT_TRUE(callback.Mensagens.isEmpty()) << callback.Mensagens.join(u'|').toStdString();
  EXPECT_EQ(Le(QStringLiteral("select cast(TAXA_ADMINISTRADORA as varchar(20)) from FAT_OPERACAO_CONDICAO where "
                              "OPERACAO = 400"))
                .toString(),
            QStringLiteral("2.5000"));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select DUPLICATA || '=' || VAL_TITULO || '/' || VAL_TAXA_ADMINISTRATIVA || '/' || "
                                  "TAXA_ADMINISTRADORA from FIN_TITULO where FATOPERACAO = 400 order by DUPLICATA")),
            (QStringList{"01=32.50/0.84/2.5000", "02=32.50/0.83/2.5000", "03=32.50/0.83/2.5000"}));
  bancada::ComparaGolden(QStringLiteral("cartao_qr"),
                         Dump({QStringLiteral("FIN_TITULO"), QStringLiteral("GER_PORTARIA")}));

  // The fee of an instalment that rounds to nothing is no fee.
  Nota(401, 702, QDate(2026, 3, 9), 901);
  Cartao(401, 90, 1);
  Carrega(401);
  fin->NumeroDiasCartao = 30;
  fin->ParcelasProcessadasCartao = 1;
  fin->dPvValorParcela = 90;
  fin->dPvParcelaTaxaAdm = 0;
  fin->iPvParcelaResto = 0;
  fin->Erro = false;
  fin->Conexao()->StartTransaction();
  fin->GeraTitulosCartao(1, 2, 401, QStringLiteral("INTERBASE"), &callback);
  fin->Conexao()->Commit();
  EXPECT_FALSE(fin->Erro);
  EXPECT_TRUE(Le(QStringLiteral("select VAL_TAXA_ADMINISTRATIVA from FIN_TITULO where FATOPERACAO = 401")).isNull());
}

// Two card conditions of 45.90 paid through QR items of the contact, after an attempt of that
// value that did not complete (status 4): each condition takes a completed item of its own, its
// bank, condition and fee, on its titles and on itself, never the failed attempt's nor the other's.
// A third card condition of that value finds no item left (the attempt paid nothing): the
// condition's own bank, with no fee, as the bank has no row.
TEST_F(TitulosChequeCartao, DoisCartoesPorQRDoMesmoValor) {
  Nota(410, 710, QDate(2026, 3, 9), 910);
  for (int contador : {1, 2, 3})
    semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
                   {{"OPERACAO", 410}, {"CONTADOR", contador}, {"CONDICAO", 31}, {"VAL_OPERACAO_CONDICAO", 45.90},
                    {"BANCO", 341}, {"NUMERO_PARCELAS_CARTAO", 1}, {"TAXA_ADMINISTRADORA", 0.0}});
  const struct {
    int sequencia, status, banco, condicao;
    double taxa;
  } itens[] = {{1, 4, 104, 34, 9.0}, {2, 3, 237, 35, 2.5}, {3, 5, 33, 36, 3.0}};
  for (const auto &i : itens)
    semente->Linha(QStringLiteral("FAT_PAGTO_QRQUOR_ITEM"),
                   {{"CONTATO", 910}, {"SEQUENCIA", i.sequencia}, {"STATUS", i.status}, {"VALOR", 45.90},
                    {"BANCO", i.banco}, {"CONDICAO", i.condicao}, {"TAXA_ADMINISTRADORA", i.taxa}});
  ASSERT_TRUE(Integra(410));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select BANCO || '/' || coalesce(CONDICAO_PAGAMENTO, 0) || '/' || "
                                          "TAXA_ADMINISTRADORA from FIN_TITULO where FATOPERACAO = 410 and TIPO = "
                                          "'CT' order by TITULO")),
            (QStringList{"237/35/2.5000", "33/36/3.0000", "341/0/0.0000"}));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select CONTADOR || '=' || TAXA_ADMINISTRADORA from FAT_OPERACAO_CONDICAO "
                                          "where OPERACAO = 410 order by CONTADOR")),
            (QStringList{"1=2.5000", "2=3.0000", "3=0.0000"}));
}

// The proposal's payments of the invoice's value whose condition is a check ("H...") or a card
// ("R...") by its first letter, with their open title of that kind: each kind finds only its own.
TEST_F(TitulosChequeCartao, PagamentosDaPropostaPelaLetraDaCondicao) {
  semente->Condicao(32, QStringLiteral("H"), {{0, 100}});
  semente->Condicao(33, QStringLiteral("R"), {{0, 100}});
  Nota(600, 9600, QDate(2026, 3, 9));
  Cheque(600, 1, 341, 77, 250);
  Carrega(600);
  semente->Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 5}, {"CONTATO", 900}, {"NEGOCIACAO_FINAL", 1}});
  const struct {
    int contador, condicao, titulo;
    const char *tipo;
  } pagamentos[] = {{1, 32, 701, "CH"}, {2, 33, 702, "CT"}, {3, 30, 703, "CH"}, {4, 31, 704, "CT"}};
  for (const auto &p : pagamentos) {
    semente->Linha(QStringLiteral("VEI_PAGAMENTO"),
                   {{"PROPOSTA", 5}, {"CONTADOR", p.contador}, {"NEGOCIACAO", 1}, {"CONDICAO", p.condicao},
                    {"VAL_PAGAMENTO", 250.0}, {"TITULO", p.titulo}, {"DUPLICATA", "01"}, {"CLIENTE", 40},
                    {"TIPO", p.tipo}, {"REVENDA_TITULO", 2}});
    semente->Linha(QStringLiteral("FIN_TITULO"),
                   {{"TITULO", p.titulo}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", p.tipo}, {"STATUS", "EM"},
                    {"VAL_TITULO", 250.0}, {"PAGAR_RECEBER", "R"}, {"DEPARTAMENTO", 3},
                    {"DTA_EMISSAO", QDateTime(QDate(2026, 3, 1), QTime())},
                    {"DTA_VENCIMENTO", QDateTime(QDate(2026, 4, 1), QTime())}});
  }
  for (const auto &[tipo, esperado] : {std::pair{1, 701}, {0, 702}}) {
    SCOPED_TRACE(tipo);
    ASSERT_TRUE(fin->CarregaTitulosPagamentoProposta(1, 2, 900, tipo));
    data::ClientDataSet &d = fin->cdsFormaPagamento;
    QList<int> titulos;
    for (d.First(); !d.Eof(); d.Next()) titulos << d.FieldValues(QStringLiteral("TITULO")).toInt();
    EXPECT_EQ(titulos, QList<int>{esperado});
  }
}

// A QR payment item that names no bank still gives its condition and fee; the title's bank falls
// back to the card condition's.
TEST_F(TitulosChequeCartao, CartaoComPagamentoQRSemBanco) {
  Nota(402, 703, QDate(2026, 3, 9), 902);
  Cartao(402, 45.90, 1);
  semente->Linha(QStringLiteral("FAT_PAGTO_QRQUOR_ITEM"), {{"CONTATO", 902}, {"SEQUENCIA", 1}, {"VALOR", 45.90},
                                                           {"BANCO", QVariant()}, {"CONDICAO", 31},
                                                           {"TAXA_ADMINISTRADORA", 2.5}});
  Carrega(402);
  fin->NumeroDiasCartao = 30;
  fin->ParcelasProcessadasCartao = 1;
  fin->dPvValorParcela = 45.90;
  fin->dPvParcelaTaxaAdm = 1.15;
  fin->iPvParcelaResto = 0;
  fin->Erro = false;
  fin->Conexao()->StartTransaction();
  fin->GeraTitulosCartao(1, 2, 402, QStringLiteral("INTERBASE"), &callback);
  fin->Conexao()->Commit();
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(Le(QStringLiteral("select BANCO from FIN_TITULO where FATOPERACAO = 402")).toInt(), 341);
  EXPECT_EQ(Le(QStringLiteral("select CONDICAO_PAGAMENTO from FIN_TITULO where FATOPERACAO = 402")).toInt(), 31);
}

// The guarantee payable of the used vehicle of the contact's proposal falls due the parameter's
// working days after the invoice; a new vehicle's payable stays as it was.
TEST_F(TitulosChequeCartao, VencimentoDaGarantiaBancaria) {
  Executa(QStringLiteral("update FIN_PARAMETRO set DIAS_VENCTO_VEICULO_GARANTIA = 5"));
  bancada::Semente &s = *semente;
  s.Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 8}, {"CONTATO", 900}, {"VEICULO", 55}});
  s.Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 9}, {"CONTATO", 900}, {"VEICULO", 56}});
  s.Linha(QStringLiteral("VEI_VEICULO"), {{"EMPRESA", 1}, {"VEICULO", 55}, {"NOVO_USADO", "U"}}, false);
  s.Linha(QStringLiteral("VEI_VEICULO"), {{"EMPRESA", 1}, {"VEICULO", 56}, {"NOVO_USADO", "N"}}, false);
  for (int veiculo : {55, 56}) {
    s.Linha(QStringLiteral("VEI_GARANTIA_BANCARIA"), {{"VEICULO", veiculo}, {"OPERACAO", veiculo + 5000}});
    s.Linha(QStringLiteral("FIN_TITULO"),
            {{"TITULO", veiculo}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CP"}, {"STATUS", "EM"},
             {"OPERACAO", veiculo + 5000}, {"DTA_VENCIMENTO", QDateTime(QDate(2026, 1, 1), QTime())}});
  }
  Nota(500, 801, QDate(2026, 3, 6));  // a Friday
  Cheque(500, 1, 341, 5, 300);
  ASSERT_TRUE(Integra(500));
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select cast(cast(DTA_VENCIMENTO as date) as varchar(10)) from FIN_TITULO "
                                          "where TIPO = 'CP' order by TITULO")),
            (QStringList{QStringLiteral("2026-03-13"), QStringLiteral("2026-01-01")}));
}

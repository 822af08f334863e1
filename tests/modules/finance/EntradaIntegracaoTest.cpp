// The integration's entry with the test as its caller (commit on true, rollback on false): the
// invoice and condition loaders, the routing of returns, the order of the title families and the
// customer's purchase statistics.
#include <gtest/gtest.h>

#include <QDate>

#include "tests/modules/finance/BancadaFinanceira.h"

namespace {

// Records what the entry asks of the families, in order.
class IntegracaoGravada : public TdmIntegracaoFinanceiraServer {
 public:
  QStringList Chamadas;
  bool ErroNasCondicoes = false;
  void ProcessaCondicoesPagamento(int, int, int, const QString &, const QString &TipoIntegracao, TDBXCallback *,
                                  const QString &, const QString &, int) override {
    Chamadas << QStringLiteral("ProcessaCondicoesPagamento ") + TipoIntegracao;
    if (ErroNasCondicoes) Erro = true;
  }
  void FamiliaTitulos(const QString &Nome, int, int, int, const QString &, TDBXCallback *) override {
    Chamadas << Nome + QStringLiteral(" parcela=%1").arg(ParcelasProcessadas);
  }
};

}  // namespace

class EntradaIntegracao : public BancadaFinanceira {
 protected:
  void SetUp() override {
    BancadaFinanceira::SetUp();
    auto g = std::make_unique<IntegracaoGravada>();
    gravada = g.get();
    fin = std::move(g);
    semente->Linha(QStringLiteral("FAT_TIPO_TRANSACAO"),
                   {{"TIPO_TRANSACAO", "S1"}, {"TIPO", "S"}, {"SUBTIPO_TRANSACAO", "N"}}, false);
    semente->Linha(QStringLiteral("FAT_TIPO_TRANSACAO"),
                   {{"TIPO_TRANSACAO", "E1"}, {"TIPO", "E"}, {"SUBTIPO_TRANSACAO", "N"}}, false);
    semente->Linha(QStringLiteral("FAT_TIPO_TRANSACAO"),
                   {{"TIPO_TRANSACAO", "D1"}, {"TIPO", "E"}, {"SUBTIPO_TRANSACAO", "D"}}, false);
    semente->Linha(QStringLiteral("GER_DEPARTAMENTO"), {{"DEPARTAMENTO", 3}, {"IDENTIFICACAO", "O"}});
    semente->Linha(QStringLiteral("FAT_CLIENTE"), {{"CLIENTE", 40}, {"NOME", "Cliente"}, {"FISJUR", "F"}}, false);
    semente->Parametro({{"TITULO_PECA_SERVICO_SEPARADO", "N"}});
    semente->Condicao(10, QStringLiteral("F"), {{30, 100}});
    semente->Condicao(11, QStringLiteral("AD"), {{0, 100}});
  }

  void Nota(int FatOperacao, int Numero, const char *TipoTransacao, QVariant Original = {}, int Cliente = 40) {
    semente->Linha(QStringLiteral("FAT_MOVIMENTO_CAPA"),
                   {{"NUMERO_NOTA_FISCAL", Numero}, {"SERIE_NOTA_FISCAL", "1"}, {"TIPO_TRANSACAO", TipoTransacao},
                    {"CONTADOR", 1}, {"CLIENTE", Cliente}, {"DEPARTAMENTO", 3}, {"OPERACAO", FatOperacao + 1000},
                    {"FATOPERACAO", FatOperacao}, {"FATOPERACAO_ORIGINAL", Original},
                    {"TOT_NOTA_FISCAL", 500.0}, {"VALDESCONTO", 20.0},
                    {"DTA_ENTRADA_SAIDA", QDateTime(QDate(2026, 3, 9), QTime())}});
  }
  void Condicao(int FatOperacao, int Contador, int Condicao, double Valor, QVariant TipoOperacao = {}) {
    semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
                   {{"OPERACAO", FatOperacao}, {"CONTADOR", Contador}, {"CONDICAO", Condicao},
                    {"VAL_OPERACAO_CONDICAO", Valor}, {"VAL_ISS_RETIDO", 1.0}, {"TIPO_OPERACAO", TipoOperacao}});
  }

  // The caller: its own transaction, committed on true and rolled back on false.
  bool Integra(int FatOperacao, const QString &TipoIntegracao, const QString &Tipo = {}) {
    data::Connection &c = *fin->Conexao();
    c.StartTransaction();
    const bool ok = fin->IntegraFinanceiro(c, 1, 2, FatOperacao, QStringLiteral("INTERBASE"), QStringLiteral("S"),
                                           TipoIntegracao, QStringLiteral("10/03/2026 08:00:00"), &callback, -1, Tipo,
                                           QString(), -1);
    if (ok)
      c.Commit();
    else
      c.Rollback();
    return ok;
  }

  IntegracaoGravada *gravada = nullptr;
};

TEST_F(EntradaIntegracao, SemNotaNaoEscreveNadaENaoHerdaErroAnterior) {
  fin->Erro = true;  // what an earlier integration on this instance left
  EXPECT_TRUE(Integra(77, QStringLiteral("N")));
  EXPECT_TRUE(gravada->Chamadas.isEmpty());
  // A note whose lines the Tipo filter excludes is no note.
  Nota(78, 1, "S1");
  Condicao(78, 1, 10, 100);
  EXPECT_TRUE(Integra(78, QStringLiteral("N"), QStringLiteral("S")));
  EXPECT_TRUE(gravada->Chamadas.isEmpty());
  // Conditions missing: nothing past the loaders.
  Nota(79, 2, "S1");
  EXPECT_TRUE(Integra(79, QStringLiteral("N")));
  EXPECT_TRUE(gravada->Chamadas.isEmpty());
}

TEST_F(EntradaIntegracao, RoteiaDevolucaoEChamaAsFamiliasNaOrdem) {
  Nota(80, 10, "S1");
  Condicao(80, 1, 10, 100);
  Nota(81, 11, "D1", 80);
  Condicao(81, 1, 10, 100);
  Nota(82, 12, "D1");
  Condicao(82, 1, 10, 100);

  EXPECT_TRUE(Integra(80, QStringLiteral("N")));
  EXPECT_EQ(gravada->Chamadas,
            (QStringList{"ProcessaCondicoesPagamento N", "AtualizaVencimentoTituloVeiculo parcela=0",
                         "AtualizaVencimentoGarantiaBancaria parcela=0", "GeraTitulosFormulaCusteio parcela=0",
                         "GeraTituloICMSST parcela=0", "GeraTituloDIFAL parcela=1", "GeraTituloFCP parcela=1",
                         "GeraTituloICMSAntecipado parcela=1", "GeraTituloICMSRetidoRecolher parcela=1",
                         "GeraTituloFunrural parcela=1"}));

  struct Caso {
    int operacao;
    const char *tipo;
    QStringList esperado;
  } casos[] = {
      {81, "N", {"ProcessaCondicoesPagamento D", "LancaDevolucaoNota parcela=0"}},
      {82, "N", {"ProcessaCondicoesPagamento N", "AtualizaVencimentoGarantiaBancaria parcela=0",
                 "GeraTitulosFormulaCusteio parcela=0", "GeraTituloICMSST parcela=0"}},
      {81, "C", {"CancelaIntegracaoNota parcela=0"}},
      {80, "X", {}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.operacao);
    gravada->Chamadas.clear();
    gravada->ParcelasProcessadas = 0;
    EXPECT_TRUE(Integra(c.operacao, QString::fromLatin1(c.tipo)));
    EXPECT_EQ(gravada->Chamadas, c.esperado);
  }
  EXPECT_EQ(fin->NotaDevolucao, 11);

  // An error of the conditions does not stop the later families; the entry answers false.
  gravada->Chamadas.clear();
  gravada->ErroNasCondicoes = true;
  EXPECT_FALSE(Integra(80, QStringLiteral("N")));
  EXPECT_EQ(gravada->Chamadas.size(), 10);
}

TEST_F(EntradaIntegracao, NotaCarregadaComValoresCalculadosERetencoes) {
  Nota(90, 20, "S1");
  semente->Linha(QStringLiteral("FAT_MOVIMENTO_SERVICO"), {{"NUMERO_NOTA_FISCAL", 20}, {"SERIE_NOTA_FISCAL", "1"},
                                                          {"TIPO_TRANSACAO", "S1"}, {"CONTADOR", 1}});
  ASSERT_TRUE(fin->CarregaInformacaoNota(1, 2, 90, QString()));
  const auto v = [&](const char *c) { return fin->cdsInformacaoNota.FieldValues(QString::fromLatin1(c)); };
  EXPECT_DOUBLE_EQ(v("TOT_NOTA_FISCAL").toDouble(), 480.0);
  EXPECT_EQ(v("NOTA_PECAS").toString(), "N");
  EXPECT_EQ(v("NOTA_SERVICOS").toString(), "S");
  EXPECT_EQ(v("NOTA_VEICULO").toString(), "N");
  EXPECT_TRUE(fin->CarregaInformacaoNota(1, 2, 90, QStringLiteral("S")));
  EXPECT_FALSE(fin->CarregaInformacaoNota(1, 2, 90, QStringLiteral("P")));

  // Withholding flags: only a legal person with its row gives its own.
  semente->Linha(QStringLiteral("FAT_CLIENTE"), {{"CLIENTE", 41}, {"FISJUR", "J"}}, false);
  semente->Linha(QStringLiteral("FAT_CLIENTE"), {{"CLIENTE", 42}, {"FISJUR", "J"}}, false);
  semente->Linha(QStringLiteral("FAT_PESSOA_JURIDICA"),
                 {{"CLIENTE", 41}, {"INCIDE_PIS_ST", "S"}, {"INCIDE_COFINS_ST", "N"}, {"INCIDE_CSLL", "S"}}, false);
  Nota(91, 21, "S1", {}, 41);
  Nota(92, 22, "S1", {}, 42);
  struct Caso {
    int operacao;
    const char *pis, *cofins, *csll;
  } casos[] = {{90, "N", "N", "N"}, {91, "S", "N", "S"}, {92, "N", "N", "N"}};
  for (const Caso &c : casos) {
    ASSERT_TRUE(fin->CarregaInformacaoNota(1, 2, c.operacao, QString()));
    EXPECT_EQ(fin->incide_pis_st, c.pis) << c.operacao;
    EXPECT_EQ(fin->incide_cofins_st, c.cofins) << c.operacao;
    EXPECT_EQ(fin->incide_csll, c.csll) << c.operacao;
  }
}

TEST_F(EntradaIntegracao, CondicoesAgrupadasOuUmaAUma) {
  Nota(95, 30, "S1");
  Condicao(95, 1, 10, 100, "P");
  Condicao(95, 2, 10, 50, "S");
  Condicao(95, 3, 11, 30, "P");
  Condicao(95, 4, 11, 20, "S");
  ASSERT_TRUE(fin->CarregaInformacaoNota(1, 2, 95, QString()));
  ASSERT_TRUE(fin->CarregaCondicoesNota(1, 2, 95, QString()));
  data::ClientDataSet &cds = fin->cdsCondicoesNota;
  EXPECT_EQ(fin->sPvTituloSeparado, "N");
  // Grouped: the two "F" rows summed under the smallest counter; advances one by one.
  ASSERT_EQ(cds.RecordCount(), 3);
  double somaAD = 0;
  int linhasAD = 0;
  for (cds.First(); !cds.Eof(); cds.Next()) {
    EXPECT_EQ(cds.FieldValues(QStringLiteral("REINTEGRACAO_SEPARADA")).toString(), "S");
    if (cds.FieldValues(QStringLiteral("CONDICAO")).toInt() == 10) {
      EXPECT_DOUBLE_EQ(cds.FieldValues(QStringLiteral("VAL_OPERACAO_CONDICAO")).toDouble(), 150.0);
      EXPECT_DOUBLE_EQ(cds.FieldValues(QStringLiteral("VAL_ISS_RETIDO")).toDouble(), 2.0);
      EXPECT_EQ(cds.FieldValues(QStringLiteral("CONTADOR")).toInt(), 1);
    } else {
      ++linhasAD;
      somaAD += cds.FieldValues(QStringLiteral("VAL_OPERACAO_CONDICAO")).toDouble();
      EXPECT_TRUE(cds.FieldValues(QStringLiteral("CONTADOR")).isNull());
    }
  }
  EXPECT_EQ(linhasAD, 2);
  EXPECT_DOUBLE_EQ(somaAD, 50.0);

  // The customer asks for separate titles: plain rows in counter order.
  Executa(QStringLiteral("update FAT_CLIENTE set SEPARA_TITULO = 'S' where CLIENTE = 40"));
  ASSERT_TRUE(fin->CarregaCondicoesNota(1, 2, 95, QString()));
  EXPECT_EQ(fin->sPvTituloSeparado, "S");
  ASSERT_EQ(cds.RecordCount(), 4);
  cds.First();
  EXPECT_EQ(cds.FieldValues(QStringLiteral("REINTEGRACAO_SEPARADA")).toString(), "N");
  // A Tipo takes only its own type's rows.
  ASSERT_TRUE(fin->CarregaCondicoesNota(1, 2, 95, QStringLiteral("S")));
  EXPECT_EQ(cds.RecordCount(), 2);
}

TEST_F(EntradaIntegracao, EstatisticasDoCliente) {
  Nota(96, 40, "S1");
  ASSERT_TRUE(fin->CarregaInformacaoNota(1, 2, 96, QString()));
  struct Caso {
    double primeira, maior;
    bool trocaPrimeira, trocaMaior;
  } casos[] = {{0.0005, 300, true, false}, {0.002, 100, false, true}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.primeira);
    Executa(QStringLiteral("update FAT_CLIENTE set VAL_PRIMEIRA_FATURA = %1, VAL_MAIOR_FATURA = %2, "
                           "DTA_PRIMEIRA_FATURA = null, DTA_MAIOR_FATURA = null where CLIENTE = 40")
                .arg(c.primeira)
                .arg(c.maior));
    fin->ValorTotalFaturado = 200;
    fin->ValorTotalNota = 250;
    fin->Conexao()->StartTransaction();
    fin->AtualizaEstatisticaCliente(40, QStringLiteral("INTERBASE"), runtime::EncodeDate(2026, 3, 10));
    fin->Conexao()->Commit();
    EXPECT_DOUBLE_EQ(Le(QStringLiteral("select VAL_ULTIMA_FATURA from FAT_CLIENTE where CLIENTE = 40")).toDouble(),
                     200);
    EXPECT_DOUBLE_EQ(Le(QStringLiteral("select VAL_ULTIMA_COMPRA from FAT_CLIENTE where CLIENTE = 40")).toDouble(),
                     250);
    EXPECT_DOUBLE_EQ(
        Le(QStringLiteral("select VAL_PRIMEIRA_FATURA from FAT_CLIENTE where CLIENTE = 40")).toDouble(),
        c.trocaPrimeira ? 200 : c.primeira);
    EXPECT_EQ(Le(QStringLiteral("select DTA_PRIMEIRA_FATURA from FAT_CLIENTE where CLIENTE = 40")).isNull(),
              !c.trocaPrimeira);
    EXPECT_DOUBLE_EQ(Le(QStringLiteral("select VAL_MAIOR_FATURA from FAT_CLIENTE where CLIENTE = 40")).toDouble(),
                     c.trocaMaior ? 200 : c.maior);
  }
}

// 100.00 in 3 with a 2.5 % fee: the fee's and the titles' instalments and their remainders, and
// the instalment that takes them, by the bank's rounding.
TEST_F(EntradaIntegracao, ValoresDoCartao) {
  Nota(97, 50, "S1");
  semente->Banco(5, {{"TIPO_ARREDONDAMENTO", "P"}, {"AREDONDAR_NA_PRIMEIRA_PARCELA", "N"}});
  semente->Banco(6, {{"TIPO_ARREDONDAMENTO", "P"}, {"AREDONDAR_NA_PRIMEIRA_PARCELA", "S"}});
  semente->Banco(7, {{"TIPO_ARREDONDAMENTO", "X"}, {"AREDONDAR_NA_PRIMEIRA_PARCELA", "N"}});
  struct Caso {
    int banco;
    double taxa;
    int resto;
    double parcelaTaxa, ajusteTaxa, parcela, ajuste;
  } casos[] = {
      {5, 2.5, 3, 0.83, 0.01, 32.50, 0.00},
      {6, 2.5, 1, 0.83, 0.01, 32.50, 0.00},
      {99, 2.5, 1, 0.83, 0.01, 32.50, 0.00},  // no bank row: first instalment, halves up
      {7, 1.0, 3, 0.33, 0.01, 33.0, 0.0},     // other modes cut
  };
  int contador = 1;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.banco);
    semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
                   {{"OPERACAO", 97}, {"CONTADOR", contador}, {"CONDICAO", 10}, {"VAL_OPERACAO_CONDICAO", 100.0},
                    {"BANCO", c.banco}});
    ASSERT_TRUE(fin->CarregaInformacaoNota(1, 2, 97, QString()));
    ASSERT_TRUE(fin->CarregaCondicoesNota(1, 2, 97, QString()));
    data::ClientDataSet &cds = fin->cdsCondicoesNota;
    for (cds.First(); cds.FieldValues(QStringLiteral("CONTADOR")).toInt() != contador; cds.Next()) {
    }
    ++contador;
    fin->Taxa = c.taxa;
    fin->ParcelasCartao = 3;
    fin->CalculaParcelasCartao();
    EXPECT_DOUBLE_EQ(fin->dPvTotalTaxaAdm, c.taxa);
    EXPECT_NEAR(fin->dPvParcelaTaxaAdm, c.parcelaTaxa, 1e-9);
    EXPECT_NEAR(fin->dPvAjusteTaxaAdm, c.ajusteTaxa, 1e-9);
    EXPECT_NEAR(fin->dPvValorParcela, c.parcela, 1e-9);
    EXPECT_NEAR(fin->dPvAjusteValorTitulo, c.ajuste, 1e-9);
    EXPECT_EQ(fin->iPvParcelaResto, c.resto);
  }
}

TEST_F(EntradaIntegracao, PortariaSoParaOficinaEVeiculosNumeradaPorOperacao) {
  semente->Linha(QStringLiteral("GER_DEPARTAMENTO"), {{"DEPARTAMENTO", 4}, {"IDENTIFICACAO", "V"}});
  semente->Linha(QStringLiteral("GER_DEPARTAMENTO"), {{"DEPARTAMENTO", 5}, {"IDENTIFICACAO", "P"}});
  data::Connection &c = *fin->Conexao();
  c.StartTransaction();
  fin->GravaPortaria(1, 2, 900, 1097, 40, 3, QStringLiteral("00"), QStringLiteral("null"), QStringLiteral("AD"),
                     QStringLiteral("N"), -150.0, 0);
  fin->GravaPortaria(1, 2, 901, 1097, 40, 4, QStringLiteral("01"), QStringLiteral("null"), QStringLiteral("CH"),
                     QStringLiteral("N"), 20.0, 3);
  fin->GravaPortaria(1, 2, 902, 1097, 40, 5, QStringLiteral("02"), QStringLiteral("null"), QStringLiteral("CT"),
                     QStringLiteral("N"), 30.0, 0);
  c.Commit();
  EXPECT_EQ(bancada::DespejaTabelas(c, {QStringLiteral("GER_PORTARIA")}).toStdString(),
            "GER_PORTARIA\n"
            "  EMPRESA=1; REVENDA=2; OPERACAO=1097; CONTADOR=1; SITUACAO=N; TITULO=900; DUPLICATA=00; CLIENTE=40; TIPO=AD; "
            "VAL_PAGAMENTO=150.00; REVENDA_TITULO=2\n"
            "  EMPRESA=1; REVENDA=2; OPERACAO=1097; CONTADOR=2; SITUACAO=N; TITULO=901; DUPLICATA=01; CLIENTE=40; TIPO=CH; "
            "VAL_PAGAMENTO=20.00; REVENDA_TITULO=3\n");
}

// The module's own condition loop: each payment type reaches its writer ("E" writes nothing, "V"
// only on an entry invoice), a card of 0 instalments gives one title.
TEST_F(EntradaIntegracao, CadaTipoDePagamentoChegaAoSeuEscritor) {
  semente->Condicao(20, QStringLiteral("D"), {{0, 100}});
  semente->Condicao(21, QStringLiteral("N"), {{0, 100}});
  semente->Condicao(22, QStringLiteral("P"), {{0, 100}});
  semente->Condicao(23, QStringLiteral("T"), {{0, 100}});
  semente->Condicao(24, QStringLiteral("E"), {{0, 100}});
  semente->Condicao(25, QStringLiteral("V"), {{0, 100}});
  semente->Condicao(26, QStringLiteral("F"), {{30, 50}, {60, 50}});
  Nota(98, 60, "S1");
  int contador = 1;
  for (int c : {20, 21, 22, 23, 24, 25, 26})
    semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
                   {{"OPERACAO", 98}, {"CONTADOR", contador++}, {"CONDICAO", c}, {"VAL_OPERACAO_CONDICAO", 10.0},
                    {"FAT_NUMCONDICAO", contador}, {"NUMERO_PARCELAS_CARTAO", 0}});
  ASSERT_TRUE(fin->CarregaInformacaoNota(1, 2, 98, QString()));
  ASSERT_TRUE(fin->CarregaCondicoesNota(1, 2, 98, QString()));
  gravada->TdmIntegracaoFinanceiraServer::ProcessaCondicoesPagamento(1, 2, 98, QStringLiteral("INTERBASE"),
                                                                     QStringLiteral("N"), &callback, QString(),
                                                                     QString(), -1);
  EXPECT_EQ(gravada->Chamadas,
            (QStringList{"GeraTituloCaixa parcela=0", "GeraTitulosReceber parcela=1", "GeraTitulosChequePre parcela=1",
                         "GeraTitulosCartao parcela=1", "GeraTitulosReceber parcela=2",
                         "GeraTitulosReceber parcela=3"}));
  EXPECT_DOUBLE_EQ(fin->ValorTotalNota, 70.0);
  EXPECT_DOUBLE_EQ(fin->ValorTotalFaturado, 10.0);
}

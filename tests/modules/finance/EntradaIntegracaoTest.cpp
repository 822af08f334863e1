// The integration's entry with the test as its caller (commit on true, rollback on false): the
// invoice and condition loaders, the routing of returns, the order of the title families and the
// customer's purchase statistics.
#include <gtest/gtest.h>

#include <functional>

#include <QDate>
#include <cmath>
#include <string>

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
  void FamiliaTitulos(const QString &Nome, int, int, int, const QString &, TDBXCallback *,
                      bool IntegraContabil) override {
    Chamadas << Nome + QStringLiteral(" parcela=%1").arg(ParcelasProcessadas) +
                    (IntegraContabil ? QStringLiteral(" contabil") : QString());
  }
  void GeraTituloCaixa(int, int, int, const QString &, QChar, TDBXCallback *, bool IntegraContabil,
                       const QString &) override {
    FamiliaTitulos(QStringLiteral("GeraTituloCaixa"), 0, 0, 0, QString(), nullptr, IntegraContabil);
  }
  // A new advance gets number 900 + the calls so far; a settlement records the advance and value.
  void GeraAdiantamentoCliente(int, int, int, const QString &, double &Titulo, QString &Duplicata,
                               const QString &PagarReceber, TDBXCallback *, bool IntegraContabil) override {
    Titulo = 900 + Chamadas.size();
    Duplicata = QStringLiteral("00");
    Chamadas << QStringLiteral("GeraAdiantamentoCliente %1 %2 %3%4")
                    .arg(Titulo)
                    .arg(PagarReceber)
                    .arg(cdsCondicoesNota.FieldValues(QStringLiteral("VAL_OPERACAO_CONDICAO")).toDouble())
                    .arg(IntegraContabil ? QStringLiteral(" contabil") : QString());
  }
  void BaixaAdiantamento(int, int, int Operacao, const QString &, TDBXCallback *, int RevendaTitulo,
                         int CondicaoPagamento, bool) override {
    Chamadas << QStringLiteral("BaixaAdiantamento titulo=%1 revenda=%2 cliente=%3 valor=%4 operacao=%5 condicao=%6")
                    .arg(cdsFormaPagamento.FieldValues(QStringLiteral("TITULO")).toInt())
                    .arg(RevendaTitulo)
                    .arg(cdsFormaPagamento.FieldValues(QStringLiteral("CLIENTE")).toInt())
                    .arg(cdsCondicoesNota.FieldValues(QStringLiteral("VAL_OPERACAO_CONDICAO")).toDouble())
                    .arg(Operacao)
                    .arg(CondicaoPagamento);
  }
  bool PlanoFalha = false;
  void MontaTitulosDevolucao(const QString &Tipo, int FatOperacao, TDBXCallback *) override {
    Chamadas << QStringLiteral("MontaTitulosDevolucao %1 origem=%2").arg(Tipo).arg(FatOperacao);
    if (PlanoFalha) throw data::DataError(QStringLiteral("plano"));
  }
};

}  // namespace

class EntradaIntegracao : public BancadaFinanceira {
 protected:
  // One card condition of operation Operacao (row Contador, Valor through bank Banco) loaded and
  // made current, Antes applied to it, and its instalments worked out for Taxa in Parcelas.
  void CalculaCartao(int Operacao, int Contador, int Banco, double Valor, double Taxa, int Parcelas,
                     const std::function<void(data::ClientDataSet &)> &Antes = {}) {
    semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"), {{"OPERACAO", Operacao},
                                                            {"CONTADOR", Contador},
                                                            {"CONDICAO", 10},
                                                            {"VAL_OPERACAO_CONDICAO", Valor},
                                                            {"BANCO", Banco}});
    ASSERT_TRUE(fin->CarregaInformacaoNota(1, 2, Operacao, QString()));
    ASSERT_TRUE(fin->CarregaCondicoesNota(1, 2, Operacao, QString()));
    data::ClientDataSet &cds = fin->cdsCondicoesNota;
    for (cds.First(); cds.FieldValues(QStringLiteral("CONTADOR")).toInt() != Contador; cds.Next()) {
    }
    if (Antes) Antes(cds);
    fin->Taxa = Taxa;
    fin->ParcelasCartao = Parcelas;
    fin->CalculaParcelasCartao();
  }
  // The fee's instalment and remainder, the titles' instalment and remainder, and the instalment
  // that takes the remainders.
  void ConfereCartao(double ParcelaTaxa, double AjusteTaxa, double Parcela, double Ajuste, int Resto) {
    EXPECT_NEAR(fin->dPvParcelaTaxaAdm, ParcelaTaxa, 1e-9);
    EXPECT_NEAR(fin->dPvAjusteTaxaAdm, AjusteTaxa, 1e-9);
    EXPECT_NEAR(fin->dPvValorParcela, Parcela, 1e-9);
    EXPECT_NEAR(fin->dPvAjusteValorTitulo, Ajuste, 1e-9);
    EXPECT_EQ(fin->iPvParcelaResto, Resto);
  }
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

  // The condition loop of a sale over the invoice and conditions as seeded, inside a transaction
  // committed after it; false when the invoice or its conditions do not load.
  bool ProcessaCondicoes(int FatOperacao, const QString &Tipo = {}, int Anterior = -1) {
    if (!fin->CarregaInformacaoNota(1, 2, FatOperacao, QString()) ||
        !fin->CarregaCondicoesNota(1, 2, FatOperacao, QString()))
      return false;
    data::Connection &c = *fin->Conexao();
    c.StartTransaction();
    gravada->TdmIntegracaoFinanceiraServer::ProcessaCondicoesPagamento(1, 2, FatOperacao, QStringLiteral("INTERBASE"),
                                                                       QStringLiteral("N"), &callback, Tipo, QString(),
                                                                       Anterior);
    c.Commit();
    return true;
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
  // The billed total is the sum of the instalment conditions: three of 15.30 add up to a hair
  // above 45.90 in floating point, which is no larger invoice than a stored 45.90.
  const double tresDe1530 = 15.30 + 15.30 + 15.30;
  struct Caso {
    double faturado, primeira, maior;
    bool trocaPrimeira, trocaMaior;
  } casos[] = {{200, 0.0005, 300, true, false},
               {200, 0.002, 100, false, true},
               {tresDe1530, 0.002, 45.90, false, false},
               {tresDe1530, 0.002, 45.89, false, true}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.faturado << " " << c.primeira << " " << c.maior);
    Executa(QStringLiteral("update FAT_CLIENTE set VAL_PRIMEIRA_FATURA = %1, VAL_MAIOR_FATURA = %2, "
                           "DTA_PRIMEIRA_FATURA = null, DTA_MAIOR_FATURA = null where CLIENTE = 40")
                .arg(c.primeira)
                .arg(c.maior));
    fin->ValorTotalFaturado = c.faturado;
    fin->ValorTotalNota = 250;
    fin->Conexao()->StartTransaction();
    fin->AtualizaEstatisticaCliente(40, QStringLiteral("INTERBASE"), runtime::EncodeDate(2026, 3, 10));
    fin->Conexao()->Commit();
    const double faturado = std::round(c.faturado * 100) / 100;
    EXPECT_DOUBLE_EQ(Le(QStringLiteral("select VAL_ULTIMA_FATURA from FAT_CLIENTE where CLIENTE = 40")).toDouble(),
                     faturado);
    EXPECT_DOUBLE_EQ(Le(QStringLiteral("select VAL_ULTIMA_COMPRA from FAT_CLIENTE where CLIENTE = 40")).toDouble(),
                     250);
    EXPECT_DOUBLE_EQ(
        Le(QStringLiteral("select VAL_PRIMEIRA_FATURA from FAT_CLIENTE where CLIENTE = 40")).toDouble(),
        c.trocaPrimeira ? faturado : c.primeira);
    EXPECT_EQ(Le(QStringLiteral("select DTA_PRIMEIRA_FATURA from FAT_CLIENTE where CLIENTE = 40")).isNull(),
              !c.trocaPrimeira);
    EXPECT_DOUBLE_EQ(Le(QStringLiteral("select VAL_MAIOR_FATURA from FAT_CLIENTE where CLIENTE = 40")).toDouble(),
                     c.trocaMaior ? faturado : c.maior);
    EXPECT_EQ(Le(QStringLiteral("select DTA_MAIOR_FATURA from FAT_CLIENTE where CLIENTE = 40")).isNull(),
              !c.trocaMaior);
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
    CalculaCartao(97, contador++, c.banco, 100.0, c.taxa, 3);
    EXPECT_DOUBLE_EQ(fin->dPvTotalTaxaAdm, c.taxa);
    ConfereCartao(c.parcelaTaxa, c.ajusteTaxa, c.parcela, c.ajuste, c.resto);
  }
}

// Mode "A" rounds a half cent to the even digit by the digits of the amount, not by its binary
// value: 2.355 (47.10 x 5 %) and 2.675 (5.35 / 2) lie a hair below the half in floating point and
// still go up to the even 2.36 and 2.68; 2.345 stays at 2.34.
TEST_F(EntradaIntegracao, CartaoAoParArredondaAMetadeDoCentavo) {
  Nota(94, 53, "S1");
  semente->Banco(11, {{"TIPO_ARREDONDAMENTO", "A"}, {"AREDONDAR_NA_PRIMEIRA_PARCELA", "S"}});
  struct Caso {
    double valor, taxa;
    int parcelas;
    double totalTaxa, parcelaTaxa, ajusteTaxa, parcela, ajuste;
  } casos[] = {
      {47.10, 5.0, 3, 2.36, 0.79, -0.01, 14.91, 0.01},
      {5.35, 0, 2, 0, 0, 0, 2.68, -0.01},
      {4.69, 0, 2, 0, 0, 0, 2.34, 0.01},
  };
  int contador = 1;
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.valor << " taxa " << c.taxa << " em " << c.parcelas);
    CalculaCartao(94, contador++, 11, c.valor, c.taxa, c.parcelas);
    EXPECT_NEAR(fin->dPvTotalTaxaAdm, c.totalTaxa, 1e-9);
    ConfereCartao(c.parcelaTaxa, c.ajusteTaxa, c.parcela, c.ajuste, 1);
  }
}

// Every rounding mode, on amounts that do not divide evenly: the instalments and their remainder
// add up to the titles' value and to the fee, to the cent. Cutting a floating-point remainder
// (1000.00 - 3 x 333.33 = 0.00999...) used to lose that cent, and a fee smaller than one cent per
// instalment (0.02 in 3) must go whole to the remainder.
TEST_F(EntradaIntegracao, ParcelasDoCartaoSomamOValorEmTodoModo) {
  Nota(96, 51, "S1");
  semente->Banco(11, {{"TIPO_ARREDONDAMENTO", "A"}, {"AREDONDAR_NA_PRIMEIRA_PARCELA", "S"}});
  semente->Banco(12, {{"TIPO_ARREDONDAMENTO", "P"}, {"AREDONDAR_NA_PRIMEIRA_PARCELA", "S"}});
  semente->Banco(13, {{"TIPO_ARREDONDAMENTO", "C"}, {"AREDONDAR_NA_PRIMEIRA_PARCELA", "S"}});
  struct Caso {
    double valor, taxa;
    int parcelas;
    const char *desconta;
  } casos[] = {
      {1000.00, 0, 3, "N"}, {10.00, 0, 3, "N"},    {100.00, 0, 6, "N"},   {1.00, 2.0, 3, "S"},
      {1.00, 2.0, 3, "N"},  {1000.00, 1.0, 3, "N"}, {100.00, 2.5, 3, "N"}, {33.33, 2.97, 4, "N"},
      {0.01, 0, 2, "N"},    {2000.00, 3.33, 7, "S"}, {999.99, 0.29, 12, "N"},
  };
  const auto centavos = [](double v) { return std::llround(v * 100.0); };
  int contador = 1;
  for (int banco : {11, 12, 13})
    for (const Caso &c : casos) {
      SCOPED_TRACE(testing::Message() << "banco " << banco << " valor " << c.valor << " taxa " << c.taxa << " em "
                                      << c.parcelas << " desconta " << c.desconta);
      CalculaCartao(96, contador++, banco, c.valor, c.taxa, c.parcelas, [&c](data::ClientDataSet &cds) {
        cds.Edit();
        cds.SetFieldValues(QStringLiteral("DESCONTAR_TAXA_ADMIN_PAGTO"), QString::fromLatin1(c.desconta));
        cds.Post();
      });
      const qint64 taxa = centavos(fin->dPvTotalTaxaAdm);
      const qint64 liquido = centavos(c.valor) - (std::string(c.desconta) == "S" ? 0 : taxa);
      EXPECT_EQ(centavos(fin->dPvParcelaTaxaAdm) * c.parcelas + centavos(fin->dPvAjusteTaxaAdm), taxa);
      EXPECT_EQ(centavos(fin->dPvValorParcela) * c.parcelas + centavos(fin->dPvAjusteValorTitulo), liquido);
      if (banco == 13) {  // cutting: no instalment above its share, the remainder never negative
        EXPECT_GE(fin->dPvAjusteTaxaAdm, 0);
        EXPECT_GE(fin->dPvAjusteValorTitulo, 0);
        EXPECT_LE(centavos(fin->dPvTotalTaxaAdm), std::llround(c.valor * c.taxa));
      }
    }
}

// The cut amounts of the cases above, one by one.
TEST_F(EntradaIntegracao, CartaoCortadoGuardaOCentavoNoResto) {
  Nota(95, 52, "S1");
  semente->Banco(13, {{"TIPO_ARREDONDAMENTO", "C"}, {"AREDONDAR_NA_PRIMEIRA_PARCELA", "N"}});
  struct Caso {
    double valor, taxa;
    int parcelas;
    double totalTaxa, parcelaTaxa, ajusteTaxa, parcela, ajuste;
  } casos[] = {
      {1000.00, 0, 3, 0, 0, 0, 333.33, 0.01},
      {10.00, 0, 3, 0, 0, 0, 3.33, 0.01},
      {100.00, 0, 6, 0, 0, 0, 16.66, 0.04},
      {1.00, 2.0, 3, 0.02, 0, 0.02, 0.32, 0.02},
      {1000.00, 1.0, 3, 10.00, 3.33, 0.01, 330.00, 0},
      {100.00, 0.29, 1, 0.29, 0.29, 0, 99.71, 0},
  };
  int contador = 1;
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << c.valor << " taxa " << c.taxa << " em " << c.parcelas);
    CalculaCartao(95, contador++, 13, c.valor, c.taxa, c.parcelas);
    EXPECT_NEAR(fin->dPvTotalTaxaAdm, c.totalTaxa, 1e-9);
    ConfereCartao(c.parcelaTaxa, c.ajusteTaxa, c.parcela, c.ajuste, c.parcelas);
  }
}

// A small amount in many instalments: a share rounded up would leave the instalment that takes
// the remainder below zero (0.16 in 10 at 0.02 each gives -0.02), so the share is cut and that
// instalment takes the rest. Where the rounded share leaves it at 0 or above, nothing changes.
TEST_F(EntradaIntegracao, CartaoNaoDeixaParcelaNegativa) {
  Nota(93, 54, "S1");
  semente->Banco(11, {{"TIPO_ARREDONDAMENTO", "A"}, {"AREDONDAR_NA_PRIMEIRA_PARCELA", "S"}});
  semente->Banco(12, {{"TIPO_ARREDONDAMENTO", "P"}, {"AREDONDAR_NA_PRIMEIRA_PARCELA", "S"}});
  semente->Banco(14, {{"TIPO_ARREDONDAMENTO", "P"}, {"AREDONDAR_NA_PRIMEIRA_PARCELA", "N"}});
  struct Caso {
    int banco;
    double valor, taxa;
    int parcelas;
    double totalTaxa, parcelaTaxa, ajusteTaxa, parcela, ajuste;
  } casos[] = {
      // Fee 0.0057 -> 0.01; 0.16 / 10 = 0.016 would go to 0.02: 0.07 and nine of 0.01.
      {12, 0.17, 3.33, 10, 0.01, 0, 0.01, 0.01, 0.06},
      {14, 0.17, 3.33, 10, 0.01, 0, 0.01, 0.01, 0.06},
      // 0.035 goes to the even 0.04, and 9 x 0.04 is more than 0.35.
      {11, 0.35, 0, 10, 0, 0, 0, 0.03, 0.05},
      {12, 0.35, 0, 10, 0, 0, 0, 0.03, 0.05},
      // The fee alone: 0.1665 -> 0.17, whose tenth would go to 0.02; the titles 4.83 -> 0.48.
      {12, 5.00, 3.33, 10, 0.17, 0.01, 0.07, 0.48, 0.03},
      // 101.00 / 200 = 0.505 -> 0.51, and 199 x 0.51 = 101.49; 2.00 / 255 -> 0.01, 254 x 0.01 = 2.54.
      {12, 101.00, 0, 200, 0, 0, 0, 0.50, 1.00},
      {12, 2.00, 0, 255, 0, 0, 0, 0, 2.00},
      // Unchanged: 0.019 -> 0.02 leaves 0.01 to the remainder's instalment, 0.018 leaves it 0.00;
      // 45.90 / 3 is even, and 1000.00 in 7 rounds down.
      {12, 0.19, 0, 10, 0, 0, 0, 0.02, -0.01},
      {12, 0.18, 0, 10, 0, 0, 0, 0.02, -0.02},
      {12, 45.90, 0, 3, 0, 0, 0, 15.30, 0},
      {11, 1000.00, 0, 7, 0, 0, 0, 142.86, -0.02},
  };
  int contador = 1;
  for (const Caso &c : casos) {
    SCOPED_TRACE(testing::Message() << "banco " << c.banco << " valor " << c.valor << " taxa " << c.taxa << " em "
                                    << c.parcelas);
    CalculaCartao(93, contador++, c.banco, c.valor, c.taxa, c.parcelas);
    EXPECT_NEAR(fin->dPvTotalTaxaAdm, c.totalTaxa, 1e-9);
    ConfereCartao(c.parcelaTaxa, c.ajusteTaxa, c.parcela, c.ajuste, c.banco == 14 ? c.parcelas : 1);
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

// An instalment condition without instalment days writes nothing for its value: on a purchase
// the payable of 45.90 would be lost while the integration passed. It stops with a message instead
// (the next condition does not start); one of value 0 has nothing to lose and passes.
TEST_F(EntradaIntegracao, CondicaoParceladaSemDiasNaoPassaCalada) {
  semente->Condicao(27, QStringLiteral("F"), {});
  semente->Condicao(26, QStringLiteral("F"), {{30, 50}, {60, 50}});
  const struct {
    const char *transacao;
    double valor;
    bool erro;
    QStringList chamadas;
  } casos[] = {
      {"E1", 45.90, true, {}},
      {"S1", 45.90, true, {}},
      {"E1", 0, false, {"GeraTitulosPagar parcela=1", "GeraTitulosPagar parcela=2"}},
  };
  int operacao = 110;
  for (const auto &c : casos) {
    SCOPED_TRACE(testing::Message() << c.transacao << " " << c.valor);
    ++operacao;
    Nota(operacao, operacao, c.transacao);
    int contador = 1;
    for (int cond : {27, 26})
      semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
                     {{"OPERACAO", operacao}, {"CONTADOR", contador++}, {"CONDICAO", cond},
                      {"VAL_OPERACAO_CONDICAO", cond == 27 ? c.valor : 10.0}, {"FAT_NUMCONDICAO", contador}});
    ASSERT_TRUE(fin->CarregaInformacaoNota(1, 2, operacao, QString()));
    ASSERT_TRUE(fin->CarregaCondicoesNota(1, 2, operacao, QString()));
    gravada->Chamadas.clear();
    callback.Mensagens.clear();
    gravada->TdmIntegracaoFinanceiraServer::ProcessaCondicoesPagamento(1, 2, operacao, QStringLiteral("INTERBASE"),
                                                                       QStringLiteral("N"), &callback, QString(),
                                                                       QString(), -1);
    EXPECT_EQ(fin->Erro, c.erro);
    EXPECT_EQ(gravada->Chamadas, c.chamadas);
    EXPECT_EQ(callback.Mensagens.join(u'|').contains(
                  QStringLiteral("Condição de pagamento 27 sem parcelas cadastradas: os títulos da nota não foram "
                                 "gerados.")),
              c.erro);
  }
}

// A card condition of an operation that follows an earlier one takes the earlier operation's
// titles: operation, no earlier operation, and the orders and vehicle added to the history (an
// apostrophe in the stored history kept); the bank's fee is not looked up then.
TEST_F(EntradaIntegracao, CartaoLevaOsTitulosDaOperacaoAnterior) {
  semente->Condicao(23, QStringLiteral("T"), {{0, 100}});
  semente->Banco(5, {{"TAXA_ADMINISTRADORA", 3.0}});
  Nota(99, 70, "S1");
  Nota(99, 71, "S1");
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = NUMERO_NOTA_FISCAL + 251 where FATOPERACAO = 99"));
  semente->Linha(QStringLiteral("VEI_VEICULO"), {{"EMPRESA", 1}, {"VEICULO", 5}, {"CHASSI", "9BWZZZ"}}, false);
  semente->Linha(QStringLiteral("FAT_MOVIMENTO_VEICULO"), {{"NUMERO_NOTA_FISCAL", 70}, {"SERIE_NOTA_FISCAL", "1"},
                                                          {"TIPO_TRANSACAO", "S1"}, {"CONTADOR", 1}, {"VEICULO", 5}});
  semente->Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"), {{"OPERACAO", 99}, {"CONTADOR", 1}, {"CONDICAO", 23},
                                                          {"VAL_OPERACAO_CONDICAO", 100.0}, {"BANCO", 5}});
  for (const auto &[titulo, anterior, historico] :
       {std::tuple{1, 555, QVariant(QStringLiteral("Cartão d'Oeste"))}, std::tuple{2, 555, QVariant()},
        std::tuple{3, 556, QVariant(QStringLiteral("outra"))}})
    semente->Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", titulo}, {"DUPLICATA", "01"}, {"CLIENTE", 40},
                                                 {"TIPO", "CT"}, {"OPERACAO", 77}, {"OPERACAO_ANT", anterior},
                                                 {"HISTORICO", historico}});
  ASSERT_TRUE(ProcessaCondicoes(99, {}, 555));
  EXPECT_DOUBLE_EQ(fin->Taxa, 0);
  EXPECT_DOUBLE_EQ(fin->dPvTotalTaxaAdm, 0);
  EXPECT_EQ(gravada->Chamadas, QStringList{"GeraTitulosCartao parcela=0"});
  const QString nova = QStringLiteral("\r\nLANCAMENTO REF. PEDIDO(S) : 321 322 OPERACAO FIN: 1099  COD. VEICULO: 5  "
                                      "CHASSI: 9BWZZZ");
  const auto titulo = [&](int t, const char *coluna) {
    return Le(QStringLiteral("select %1 from FIN_TITULO where TITULO = %2").arg(QLatin1String(coluna)).arg(t));
  };
  EXPECT_EQ(titulo(1, "HISTORICO").toString(), QStringLiteral("Cartão d'Oeste") + nova);
  EXPECT_EQ(titulo(2, "HISTORICO").toString(), nova);
  EXPECT_EQ(titulo(3, "HISTORICO").toString(), "outra");
  for (int t : {1, 2}) {
    EXPECT_EQ(titulo(t, "OPERACAO").toInt(), 1099) << t;
    EXPECT_TRUE(titulo(t, "OPERACAO_ANT").isNull()) << t;
  }
  EXPECT_EQ(titulo(3, "OPERACAO").toInt(), 77);

  // The same statement for the other database kinds.
  EXPECT_EQ(TdmIntegracaoFinanceiraServer::ComandoMoveOperacaoAnterior(QStringLiteral("ORACLE"), 1, 2, 1099, 555,
                                                                        QStringLiteral("A'B")),
            "UPDATE FIN_TITULO SET OPERACAO = 1099, OPERACAO_ANT = NULL, HISTORICO = NVL(HISTORICO, '') || CHR(13) || "
            "CHR(10) || 'A''B' WHERE EMPRESA = 1 AND REVENDA = 2 AND OPERACAO_ANT = 555");
  EXPECT_EQ(TdmIntegracaoFinanceiraServer::ComandoMoveOperacaoAnterior(QStringLiteral("SQLSERVER"), 1, 2, 1099, 555,
                                                                        QStringLiteral("A'B")),
            "UPDATE FIN_TITULO SET OPERACAO = 1099, OPERACAO_ANT = NULL, HISTORICO = ISNULL(HISTORICO, '') + CHAR(13) + "
            "CHAR(10) + 'A''B' WHERE EMPRESA = 1 AND REVENDA = 2 AND OPERACAO_ANT = 555");
}

// A return with its source operation: the plan takes the source's advances and costing titles
// (and its cards when the first condition refunds both), each automatically refunded condition
// its own kind and no writer (a card-refunding one too when no card title was met, and one of a
// kind the plan has no titles for its whole value as a difference); the others reach their writer
// with the posting flag of the dealership. A plan that fails stops the loop before any condition.
TEST_F(EntradaIntegracao, DevolucaoMontaOPlanoEPassaOFlagContabil) {
  semente->Condicao(50, QStringLiteral("F"), {{30, 100}});
  semente->Condicao(51, QStringLiteral("N"), {{0, 100}});
  semente->Condicao(52, QStringLiteral("D"), {{0, 100}});
  semente->Condicao(53, QStringLiteral("A"), {});
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S', DEVOLUCAO_AUTOMATICA_CARTAO = "
                         "'S' where CONDICAO = 50"));
  Executa(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = 'S', DEVOLUCAO_AUTOMATICA_CARTAO = "
                         "'N' where CONDICAO in (51, 52, 53)"));
  Executa(QStringLiteral("update FIN_PARAMETRO set INT_CONTABIL_DEV = 'T'"));
  Nota(110, 80, "S1");
  Nota(111, 81, "D1", 110);
  int contador = 1;
  for (int c : {50, 51, 52, 53}) Condicao(111, contador++, c, 10);
  ASSERT_TRUE(fin->CarregaInformacaoNota(1, 2, 111, QString()));
  ASSERT_TRUE(fin->CarregaCondicoesNota(1, 2, 111, QString()));
  const auto loop = [&](const char *tipoIntegracao) {
    gravada->Chamadas.clear();
    gravada->TdmIntegracaoFinanceiraServer::ProcessaCondicoesPagamento(1, 2, 111, QStringLiteral("INTERBASE"),
                                                                       QString::fromLatin1(tipoIntegracao), &callback,
                                                                       QString(), QString(), -1);
    return gravada->Chamadas;
  };
  EXPECT_EQ(loop("D"), (QStringList{"MontaTitulosDevolucao ADT origem=110", "MontaTitulosDevolucao FC origem=110",
                                    "MontaTitulosDevolucao T origem=110", "MontaTitulosDevolucao F origem=110",
                                    "MontaTitulosDevolucao N origem=110",
                                    "GeraTituloCaixa parcela=0 contabil", "MontaTitulosDevolucao DIF origem=110"}));
  EXPECT_FALSE(fin->Erro);
  // Not a return with source: every condition to its writer, no posting flag.
  EXPECT_EQ(loop("N"), (QStringList{"GeraTitulosPagar parcela=1", "GeraTitulosPagar parcela=2",
                                    "GeraTituloCaixa parcela=2"}));
  gravada->PlanoFalha = true;
  EXPECT_EQ(loop("D"), QStringList{"MontaTitulosDevolucao ADT origem=110"});
  EXPECT_TRUE(fin->Erro);
}

// A statistics update that fails does not stop the integration and leaves its row in the error
// log with the statement; the update that worked stays.
TEST_F(EntradaIntegracao, EstatisticaQueFalhaFicaNoLogDeErros) {
  Nota(96, 40, "S1");
  ASSERT_TRUE(fin->CarregaInformacaoNota(1, 2, 96, QString()));
  fin->ValorTotalFaturado = 200;
  fin->ValorTotalNota = 1e20;  // beyond the column: the database refuses it
  data::Connection &c = *fin->Conexao();
  c.StartTransaction();
  fin->AtualizaEstatisticaCliente(40, QStringLiteral("INTERBASE"), runtime::EncodeDate(2026, 3, 10));
  c.Commit();
  EXPECT_DOUBLE_EQ(Le(QStringLiteral("select VAL_ULTIMA_FATURA from FAT_CLIENTE where CLIENTE = 40")).toDouble(), 200);
  EXPECT_TRUE(Le(QStringLiteral("select VAL_ULTIMA_COMPRA from FAT_CLIENTE where CLIENTE = 40")).isNull());
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_LOG_ERRO")).toInt(), 1);
  EXPECT_EQ(Le(QStringLiteral("select FORMULARIO from GER_LOG_ERRO")).toString(), "udmIntegracaoFinanceira");
  EXPECT_TRUE(Le(QStringLiteral("select SQL from GER_LOG_ERRO")).toString().contains(u"VAL_ULTIMA_COMPRA"));
  EXPECT_EQ(Le(QStringLiteral("select QUOR_DMS from GER_LOG_ERRO")).toString(), "N");  // this system's origin
}

namespace {

// Rows of a table that carries the company but no dealership, or a dealership of its own.
void LinhaEm(bancada::Semente &s, const char *Tabela, bancada::Semente::Colunas Valores) {
  s.Linha(QString::fromLatin1(Tabela), Valores, false);
}

}  // namespace

// The advance a condition settles: the first of the five searches that finds one wins; a
// proposal advance with less left than its payment is an error with its message.
TEST_F(EntradaIntegracao, AdiantamentoDaCondicaoPelasCincoBuscas) {
  semente->Condicao(30, QStringLiteral("A"), {{0, 100}});
  Nota(120, 90, "S1");
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set TIPO_OS = 'P' where FATOPERACAO = 120"));
  Condicao(120, 1, 30, 100);
  bancada::Semente &s = *semente;
  const auto adiantamento = [&](int titulo, int revenda, int cliente, double valor) {
    LinhaEm(s, "FIN_TITULO", {{"EMPRESA", 1}, {"REVENDA", revenda}, {"TITULO", titulo}, {"DUPLICATA", "00"},
                              {"CLIENTE", cliente}, {"TIPO", "AD"}, {"STATUS", "EM"}, {"VAL_TITULO", valor}});
  };
  const auto pagamento = [&](int titulo, double valor) {
    s.Linha(QStringLiteral("FIN_TITULO_PAGAMENTO"), {{"TITULO", titulo}, {"DUPLICATA", "00"}, {"CLIENTE", 40},
                                                     {"TIPO", "AD"}, {"NRO_PAGAMENTO", 1}, {"VAL_PAGAMENTO", valor}});
  };
  const auto proposta = [&](int numero, int contato, int titulo) {
    s.Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", numero}, {"CONTATO", contato}, {"NEGOCIACAO_FINAL", 1}});
    s.Linha(QStringLiteral("VEI_PAGAMENTO"),
            {{"PROPOSTA", numero}, {"CONTADOR", 1}, {"NEGOCIACAO", 1}, {"NUMERO_PAGAMENTO", -1}, {"CONDICAO", 30},
             {"VAL_PAGAMENTO", 100.0}, {"TITULO", titulo}, {"DUPLICATA", "00"}, {"CLIENTE", 40}, {"TIPO", "AD"},
             {"REVENDA_TITULO", 2}});
  };
  // 1. The work order's payment form of the invoice's kind of order, its title open.
  s.Linha(QStringLiteral("OFI_ORDEM_SERVICO"), {{"NRO_OS", 501}, {"CONTATO", 501}});
  s.Linha(QStringLiteral("OFI_ATENDIMENTO"), {{"CONTATO", 501}});
  s.Linha(QStringLiteral("OFI_FORMA_PAGAMENTO_OS"),
          {{"NRO_OS", 501}, {"TIPO_SERVICO_OS", "P"}, {"ORIGEM", "G"}, {"CONDICAO", 30}, {"NRO_DIAS", 1},
           {"VALOR", 100.0}, {"TITULO", 11}, {"DUPLICATA", "00"}, {"REVENDA_TITULO", 3}, {"CLIENTE_TITULO", 41}});
  adiantamento(11, 3, 41, 100);
  // 2. The contact's own payment form; the customer of its service desk bills.
  s.Linha(QStringLiteral("CAC_CONTATO"), {{"CONTATO", 502}, {"CLIENTE", 40}});
  s.Linha(QStringLiteral("OFI_ATENDIMENTO"), {{"CONTATO", 502}, {"CLIENTE_FATURAMENTO", 43}});
  s.Linha(QStringLiteral("OFI_FORMA_PAGAMENTO"),
          {{"CONTATO", 502}, {"CONTADOR", 1}, {"ORIGEM", "P"}, {"CONDICAO", 30}, {"NRO_DIAS", 1}, {"ORDEM", 1},
           {"TITULO", 12}, {"DUPLICATA", "00"}, {"REVENDA_TITULO", 2}});
  // 3. The proposal's advance payment: 150 less 40 paid and 10 refunded covers 100; 150 less 45
  // paid and 10 refunded does not (a refund settles the advance as a payment does).
  proposta(3, 503, 13);
  adiantamento(13, 2, 40, 150);
  pagamento(13, 40);
  s.Linha(QStringLiteral("FIN_DEVOLUCAO"), {{"TITULO", 13}, {"DUPLICATA", "00"}, {"CLIENTE", 40}, {"TIPO", "AD"},
                                            {"NRO_DEVOLUCAO", 1}, {"VAL_DEVOLUCAO", 10.0}});
  proposta(4, 504, 14);
  adiantamento(14, 2, 40, 150);
  pagamento(14, 45);
  s.Linha(QStringLiteral("FIN_DEVOLUCAO"), {{"TITULO", 14}, {"DUPLICATA", "00"}, {"CLIENTE", 40}, {"TIPO", "AD"},
                                            {"NRO_DEVOLUCAO", 1}, {"VAL_DEVOLUCAO", 10.0}});
  // 4. The contact's payment form through its work order's, whose advance covers the value.
  s.Linha(QStringLiteral("OFI_FORMA_PAGAMENTO"), {{"CONTATO", 505}, {"CONTADOR", 2}, {"ORIGEM", "P"},
                                                  {"CONDICAO", 30}, {"NRO_DIAS", 1}, {"ORDEM", 1}, {"VALOR", 100.0}});
  s.Linha(QStringLiteral("OFI_ORDEM_SERVICO"), {{"NRO_OS", 505}, {"CONTATO", 505}});
  s.Linha(QStringLiteral("OFI_FORMA_PAGAMENTO_OS"),
          {{"NRO_OS", 505}, {"TIPO_SERVICO_OS", "X"}, {"ORIGEM", "P"}, {"CONDICAO", 30}, {"NRO_DIAS", 1},
           {"TITULO", 15}, {"DUPLICATA", "00"}, {"REVENDA_TITULO", 2}, {"CLIENTE_TITULO", 44}});
  adiantamento(15, 2, 44, 100);
  // 5. The contact's payment form naming an advance of the contact's customer.
  s.Linha(QStringLiteral("CAC_CONTATO"), {{"CONTATO", 506}, {"CLIENTE", 40}});
  s.Linha(QStringLiteral("OFI_FORMA_PAGAMENTO"),
          {{"CONTATO", 506}, {"CONTADOR", 3}, {"ORIGEM", "P"}, {"CONDICAO", 30}, {"NRO_DIAS", 7}, {"ORDEM", 1},
           {"VALOR", 100.0}, {"TITULO", 16}, {"DUPLICATA", "00"}});
  adiantamento(16, 2, 40, 100);

  ASSERT_TRUE(fin->CarregaInformacaoNota(1, 2, 120, QString()));
  ASSERT_TRUE(fin->CarregaCondicoesNota(1, 2, 120, QString()));
  const QString erro2639 =
      QStringLiteral("mtError#$#[Erro 2639] Adiantamento possui saldo menor que o valor do pagamento.");
  struct Caso {
    int contato;
    bool achou;
    int titulo, cliente, revenda;
    bool erro;
  } casos[] = {
      {501, true, 11, 41, 3, false}, {502, true, 12, 43, 2, false}, {503, true, 13, 40, 2, false},
      {504, false, 0, 0, 0, true},   {505, true, 15, 44, 2, false}, {506, true, 16, 40, 2, false},
      {507, false, 0, 0, 0, false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.contato);
    fin->Erro = false;
    callback.Mensagens.clear();
    EXPECT_EQ(fin->ProcessaAdiantamentosOS(1, 2, c.contato, 30, 1, &callback), c.achou);
    EXPECT_EQ(fin->Erro, c.erro);
    EXPECT_EQ(callback.Mensagens, c.erro ? QStringList{erro2639} : QStringList{});
    if (!c.achou) continue;
    const auto fp = [&](const char *n) { return fin->cdsFormaPagamento.FieldValues(QString::fromLatin1(n)).toInt(); };
    EXPECT_EQ(fp("TITULO"), c.titulo);
    EXPECT_EQ(fp("CLIENTE"), c.cliente);
    EXPECT_EQ(fp("REVENDA_TITULO"), c.revenda);
    // The balance of the advance found is the one the search measured: 100 of 503's advance.
    if (c.contato == 503) EXPECT_DOUBLE_EQ(fin->retornaSaldoAd(1, 2, c.revenda), 100);
  }
}

// Advance conditions in the loop: change left becomes a new advance whose gate pass names the
// finance company of a vehicle under lien; the value one advance cannot cover goes, when another
// advance of the contact has it as its balance, to the next advance condition once; with no such
// advance the condition still settles and the loop stops.
TEST_F(EntradaIntegracao, AdiantamentosNoLacoComSobraEPortarias) {
  semente->Condicao(31, QStringLiteral("A"), {{0, 100}});
  semente->Condicao(32, QStringLiteral("D"), {{0, 100}});
  Nota(130, 95, "S1");
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 600, TOT_SERVICOS = 300 where FATOPERACAO = 130"));
  bancada::Semente &s = *semente;
  s.Linha(QStringLiteral("CAC_CONTATO"), {{"CONTATO", 600}, {"CLIENTE", 40}});
  s.Linha(QStringLiteral("VEI_PARAMETRO"), {{"FATURAMENTO_LEASING", "F"}, {"CONDICAO_FINANCIAMENTO", 31}});
  s.Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 6}, {"CONTATO", 600}, {"NEGOCIACAO_FINAL", 2}});
  s.Linha(QStringLiteral("VEI_NEGOCIACAO"), {{"PROPOSTA", 6}, {"NEGOCIACAO", 2}, {"ALIENACAO", "S"}, {"FINANCEIRA", 77}});
  for (const auto &[dias, titulo, valor] : {std::tuple{1, 21, 60.0}, std::tuple{2, 22, 100.0}, std::tuple{3, 23, 20.0}}) {
    s.Linha(QStringLiteral("OFI_FORMA_PAGAMENTO"),
            {{"CONTATO", 600}, {"CONTADOR", 1}, {"ORIGEM", "P"}, {"CONDICAO", 31}, {"NRO_DIAS", dias}, {"ORDEM", 1},
             {"TITULO", titulo}, {"DUPLICATA", "00"}, {"REVENDA_TITULO", 2}});
    s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", titulo}, {"DUPLICATA", "00"}, {"CLIENTE", 40}, {"TIPO", "AD"},
                                           {"STATUS", "EM"}, {"VAL_TITULO", valor}});
  }
  int contador = 1;
  for (const auto &[valor, identificacao] :
       {std::pair{-150.0, "9"}, std::pair{100.0, "1"}, std::pair{60.0, "2"}, std::pair{50.0, "3"}})
    s.Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
            {{"OPERACAO", 130}, {"CONTADOR", contador++}, {"CONDICAO", 31}, {"VAL_OPERACAO_CONDICAO", valor},
             {"IDENTIFICACAO", identificacao}});
  Condicao(130, contador, 32, 10);
  // A Tipo makes the loop weigh each advance's balance.
  ASSERT_TRUE(ProcessaCondicoes(130, QStringLiteral("O")));
  EXPECT_TRUE(fin->Erro);
  EXPECT_EQ(gravada->Chamadas,
            (QStringList{"GeraAdiantamentoCliente 900 P -150",
                         "BaixaAdiantamento titulo=21 revenda=2 cliente=40 valor=60 operacao=1130 condicao=31",
                         "BaixaAdiantamento titulo=22 revenda=2 cliente=40 valor=100 operacao=1130 condicao=31",
                         "BaixaAdiantamento titulo=23 revenda=2 cliente=40 valor=50 operacao=1130 condicao=31"}));
  EXPECT_EQ(bancada::DespejaTabelas(*fin->Conexao(), {QStringLiteral("GER_PORTARIA")}).toStdString(),
            "GER_PORTARIA\n"
            "  EMPRESA=1; REVENDA=2; OPERACAO=130; CONTADOR=1; SITUACAO=N; TITULO=900; DUPLICATA=00; CLIENTE=77; "
            "TIPO=AD; VAL_PAGAMENTO=150.00; REVENDA_TITULO=2\n"
            "  EMPRESA=1; REVENDA=2; OPERACAO=130; CONTADOR=2; SITUACAO=N; TITULO=21; DUPLICATA=00; CLIENTE=40; "
            "TIPO=AD; VAL_PAGAMENTO=60.00; REVENDA_TITULO=2\n"
            "  EMPRESA=1; REVENDA=2; OPERACAO=130; CONTADOR=3; SITUACAO=N; TITULO=22; DUPLICATA=00; CLIENTE=40; "
            "TIPO=AD; VAL_PAGAMENTO=100.00; REVENDA_TITULO=2\n"
            "  EMPRESA=1; REVENDA=2; OPERACAO=130; CONTADOR=4; SITUACAO=N; TITULO=23; DUPLICATA=00; CLIENTE=40; "
            "TIPO=AD; VAL_PAGAMENTO=50.00; REVENDA_TITULO=2\n");

  // The customer of a vehicle under lien, by the leasing parameters (the current condition 31).
  fin->cdsCondicoesNota.First();
  struct Caso {
    const char *leasing;
    int condicaoFinanciamento;
    QVariant faturamentoProposta;
    const char *alienacao;
    int cliente;
  } casos[] = {{"F", 31, {}, "S", 77}, {"F", 99, {}, "S", 40}, {"C", 31, {}, "S", 0},
               {"C", 31, "C", "S", 40}, {"F", 31, {}, "N", 0}};
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.cliente);
    Executa(QStringLiteral("update VEI_PARAMETRO set FATURAMENTO_LEASING = '%1', CONDICAO_FINANCIAMENTO = %2")
                .arg(QLatin1String(k.leasing))
                .arg(k.condicaoFinanciamento));
    Executa(QStringLiteral("update VEI_PROPOSTA set FATURAMENTO_LEASING = %1 where PROPOSTA = 6")
                .arg(k.faturamentoProposta.isNull() ? QStringLiteral("null") : QStringLiteral("'C'")));
    Executa(QStringLiteral("update VEI_NEGOCIACAO set ALIENACAO = '%1'").arg(QLatin1String(k.alienacao)));
    EXPECT_EQ(fin->BuscaClienteAlienacao(1, 2, 600), k.cliente);
  }
  Executa(QStringLiteral("delete from VEI_PARAMETRO"));
  EXPECT_EQ(fin->BuscaClienteAlienacao(1, 2, 600), 0);
}

// A cent that one advance cannot cover: 10.00 against a balance of 9.99 leaves 0.01 for the next
// advance condition. The difference is 0.00999... in floating point and cutting it lost the cent:
// the first advance was settled for 10.00 and the next condition kept its 9.99.
TEST_F(EntradaIntegracao, SobraDeUmCentavoVaiAoProximoAdiantamento) {
  semente->Condicao(31, QStringLiteral("A"), {{0, 100}});
  Nota(131, 97, "S1");
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 601, TOT_SERVICOS = 300 where FATOPERACAO = 131"));
  bancada::Semente &s = *semente;
  s.Linha(QStringLiteral("CAC_CONTATO"), {{"CONTATO", 601}, {"CLIENTE", 40}});
  for (const auto &[dias, titulo, valor] : {std::tuple{1, 24, 9.99}, std::tuple{2, 25, 10.0}}) {
    s.Linha(QStringLiteral("OFI_FORMA_PAGAMENTO"),
            {{"CONTATO", 601}, {"CONTADOR", 1}, {"ORIGEM", "P"}, {"CONDICAO", 31}, {"NRO_DIAS", dias}, {"ORDEM", 1},
             {"TITULO", titulo}, {"DUPLICATA", "00"}, {"REVENDA_TITULO", 2}});
    s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", titulo}, {"DUPLICATA", "00"}, {"CLIENTE", 40}, {"TIPO", "AD"},
                                           {"STATUS", "EM"}, {"VAL_TITULO", valor}});
  }
  int contador = 1;
  for (const auto &[valor, identificacao] : {std::pair{10.0, "1"}, std::pair{9.99, "2"}})
    s.Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
            {{"OPERACAO", 131}, {"CONTADOR", contador++}, {"CONDICAO", 31}, {"VAL_OPERACAO_CONDICAO", valor},
             {"IDENTIFICACAO", identificacao}});
  ASSERT_TRUE(ProcessaCondicoes(131, QStringLiteral("O")));
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(gravada->Chamadas,
            (QStringList{"BaixaAdiantamento titulo=24 revenda=2 cliente=40 valor=9.99 operacao=1131 condicao=31",
                         "BaixaAdiantamento titulo=25 revenda=2 cliente=40 valor=10 operacao=1131 condicao=31"}));
}

// The same cent with no advance condition after it to take it: the first advance is settled for
// what it holds and the operation stops, saying what was left; the cent was dropped while the
// loop reported no error.
TEST_F(EntradaIntegracao, SobraSemOutraCondicaoDeAdiantamentoPara) {
  semente->Condicao(31, QStringLiteral("A"), {{0, 100}});
  Nota(132, 98, "S1");
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 602, TOT_SERVICOS = 300 where FATOPERACAO = 132"));
  bancada::Semente &s = *semente;
  s.Linha(QStringLiteral("CAC_CONTATO"), {{"CONTATO", 602}, {"CLIENTE", 40}});
  for (const auto &[dias, titulo, valor] : {std::tuple{1, 26, 45.89}, std::tuple{2, 27, 45.90}}) {
    s.Linha(QStringLiteral("OFI_FORMA_PAGAMENTO"),
            {{"CONTATO", 602}, {"CONTADOR", 1}, {"ORIGEM", "P"}, {"CONDICAO", 31}, {"NRO_DIAS", dias}, {"ORDEM", 1},
             {"TITULO", titulo}, {"DUPLICATA", "00"}, {"REVENDA_TITULO", 2}});
    s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", titulo}, {"DUPLICATA", "00"}, {"CLIENTE", 40}, {"TIPO", "AD"},
                                           {"STATUS", "EM"}, {"VAL_TITULO", valor}});
  }
  s.Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"), {{"OPERACAO", 132}, {"CONTADOR", 1}, {"CONDICAO", 31},
                                                    {"VAL_OPERACAO_CONDICAO", 45.90}, {"IDENTIFICACAO", "1"}});
  ASSERT_TRUE(ProcessaCondicoes(132, QStringLiteral("O")));
  EXPECT_TRUE(fin->Erro);
  EXPECT_EQ(gravada->Chamadas,
            QStringList{"BaixaAdiantamento titulo=26 revenda=2 cliente=40 valor=45.89 operacao=1132 condicao=31"});
  EXPECT_TRUE(callback.Mensagens.contains(
      QStringLiteral("mtError#$#Os adiantamentos das condições de pagamento não cobrem 0,01 do valor pago com "
                     "adiantamento: não há outra condição de adiantamento que o baixe.")))
      << callback.Mensagens.join(u'|').toStdString();
}

// Change of -150.00 (and a condition of 0.00) whose contact's payment form names an open advance
// of 100.00 (the search looks by condition and days, not by value): the change becomes the new
// advance with its gate pass, and the advance found is not settled at all, on either road of the
// search. It took a payment of -150.00, which opened it by the change once more, and a gate pass.
TEST_F(EntradaIntegracao, TrocoNaoBaixaOAdiantamentoAchado) {
  semente->Condicao(31, QStringLiteral("A"), {{0, 100}});
  Nota(133, 99, "S1");
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 603, TOT_SERVICOS = 300 where FATOPERACAO = 133"));
  bancada::Semente &s = *semente;
  s.Linha(QStringLiteral("CAC_CONTATO"), {{"CONTATO", 603}, {"CLIENTE", 40}});
  s.Linha(QStringLiteral("OFI_FORMA_PAGAMENTO"),
          {{"CONTATO", 603}, {"CONTADOR", 1}, {"ORIGEM", "P"}, {"CONDICAO", 31}, {"NRO_DIAS", 1}, {"ORDEM", 1},
           {"TITULO", 28}, {"DUPLICATA", "00"}, {"REVENDA_TITULO", 2}});
  s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 28}, {"DUPLICATA", "00"}, {"CLIENTE", 40}, {"TIPO", "AD"},
                                         {"STATUS", "EM"}, {"VAL_TITULO", 100.0}});
  s.Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"), {{"OPERACAO", 133}, {"CONTADOR", 1}, {"CONDICAO", 31},
                                                    {"VAL_OPERACAO_CONDICAO", -150.0}, {"IDENTIFICACAO", "1"}});
  const struct {
    const char *tipo;
    double valor;
    QStringList chamadas;
    const char *portaria;
  } casos[] = {
      {"", -150, {"GeraAdiantamentoCliente 900 P -150"}, "900/150.00"},
      {"O", -150, {"GeraAdiantamentoCliente 900 P -150"}, "900/150.00"},
      {"", 0, {}, ""},
      {"O", 0, {}, ""},
  };
  for (const auto &k : casos) {
    SCOPED_TRACE(std::string(k.tipo) + " " + std::to_string(k.valor));
    Executa(QStringLiteral("delete from GER_PORTARIA"));
    Executa(QStringLiteral("update FAT_OPERACAO_CONDICAO set VAL_OPERACAO_CONDICAO = %1 where OPERACAO = 133")
                .arg(k.valor));
    gravada->Chamadas.clear();
    ASSERT_TRUE(ProcessaCondicoes(133, QString::fromLatin1(k.tipo)));
    EXPECT_FALSE(fin->Erro);
    EXPECT_EQ(gravada->Chamadas, k.chamadas);
    EXPECT_EQ(Le(QStringLiteral("select list(TITULO || '/' || VAL_PAGAMENTO) from GER_PORTARIA")).toString(),
              QString::fromLatin1(k.portaria));
  }
}

// The proposal's checks and cards move with every "H" and "R" condition: their titles and
// accounting entries join the invoice's operation with the invoice in their history, and each
// gets its gate pass. Each condition finds only its own payment, so a second check condition left
// to do nothing kept its check on the proposal's operation and out of the gate passes. A "B"
// condition whose proposal advance is paid stops the loop with [Erro 2605].
TEST_F(EntradaIntegracao, ChequesECartoesDaPropostaMudamDeOperacao) {
  const auto Descricao = [](const char *d) { return d ? QVariant(QString::fromLatin1(d)) : QVariant(); };
  semente->Condicao(40, QStringLiteral("H"), {{0, 100}});
  semente->Condicao(41, QStringLiteral("R"), {{0, 100}});
  semente->Condicao(42, QStringLiteral("B"), {{0, 100}});
  semente->Condicao(43, QStringLiteral("D"), {{0, 100}});
  Nota(140, 96, "S1");
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 700 where FATOPERACAO = 140"));
  bancada::Semente &s = *semente;
  s.Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 7}, {"CONTATO", 700}, {"NEGOCIACAO_FINAL", 1}});
  struct Pagamento {
    int condicao;
    double valor;
    const char *descricao, *tipo, *duplicata;
    int operacao;
    const char *status;
  } pagamentos[] = {// A payment without description (the second card, the advance) is found as the others.
                    {40, 50, "CHEQUE", "CH", "01", 9000, "EM"}, {40, 70, "CHEQUE", "CH", "01", 9000, "EM"},
                    {41, 30, "CARTAO", "CT", "01", 9001, "EM"}, {41, 40, nullptr, "CT", "01", 9001, "EM"},
                    {42, 80, nullptr, "AD", "00", 9002, "PT"}, {43, 10, "CAIXA", "CX", "00", 9003, "EM"}};
  int n = 1;
  for (const Pagamento &p : pagamentos) {
    s.Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
            {{"OPERACAO", 140}, {"CONTADOR", n}, {"CONDICAO", p.condicao}, {"VAL_OPERACAO_CONDICAO", p.valor},
             {"NUMERO_PAGAMENTO", n}, {"DES_PAGAMENTO", Descricao(p.descricao)}});
    s.Linha(QStringLiteral("VEI_PAGAMENTO"),
            {{"PROPOSTA", 7}, {"CONTADOR", n}, {"NEGOCIACAO", 1}, {"NUMERO_PAGAMENTO", n}, {"CONDICAO", p.condicao},
             {"VAL_PAGAMENTO", p.valor}, {"DES_PAGAMENTO", Descricao(p.descricao)}, {"TITULO", 30 + n},
             {"DUPLICATA", p.duplicata}, {"CLIENTE", 40}, {"TIPO", p.tipo}});
    s.Linha(QStringLiteral("FIN_TITULO"),
            {{"TITULO", 30 + n}, {"DUPLICATA", p.duplicata}, {"CLIENTE", 40}, {"TIPO", p.tipo}, {"STATUS", p.status},
             {"VAL_TITULO", p.valor}, {"OPERACAO", p.operacao},
             {"HISTORICO", n == 1 ? QVariant(QStringLiteral("Cheque d'Ávila")) : QVariant()}});
    ++n;
  }
  s.Linha(QStringLiteral("CTB_LANCAMENTO"),
          {{"LANCAMENTO", 1}, {"REVENDA_OPERACAO", 2}, {"OPERACAO", 9000}, {"HIS_COMPLEMENTAR", "Venda d'Ouro"}});
  s.Linha(QStringLiteral("CTB_LANCAMENTO"),
          {{"LANCAMENTO", 2}, {"REVENDA_OPERACAO", 2}, {"OPERACAO", 9000}, {"HIS_COMPLEMENTAR", "ja nf: 96 antes"}});
  // Noted with invoice 961, not 96: it moves too (the number is matched whole, not as a prefix).
  s.Linha(QStringLiteral("CTB_LANCAMENTO"),
          {{"LANCAMENTO", 3}, {"REVENDA_OPERACAO", 2}, {"OPERACAO", 9000}, {"HIS_COMPLEMENTAR", "Troca nf: 961"}});
  ASSERT_TRUE(ProcessaCondicoes(140));
  EXPECT_TRUE(fin->Erro);
  EXPECT_EQ(callback.Mensagens,
            QStringList{"mtError#$#[Erro 2605] A proposta possui adiantamento de contas a receber com pagamentos.\r\n"
                        "É preciso estornar os pagamentos antes de emitir a nota fiscal."});
  EXPECT_TRUE(gravada->Chamadas.isEmpty());  // the cash condition after the error never ran
  const auto titulo = [&](int t) {
    return Le(QStringLiteral("select OPERACAO || ' ' || coalesce(HISTORICO, '-') from FIN_TITULO where TITULO = %1")
                  .arg(t))
        .toString();
  };
  EXPECT_EQ(titulo(31), "1140 Cheque d'Ávila nf: 96 Nova Operacao: 1140");
  EXPECT_EQ(titulo(32), "1140  nf: 96 Nova Operacao: 1140");
  EXPECT_EQ(titulo(33), "1140  nf: 96 Nova Operacao: 1140");
  EXPECT_EQ(titulo(34), "1140  nf: 96 Nova Operacao: 1140");
  EXPECT_EQ(titulo(35), "1140  nf: 96 Nova Operacao: 1140");
  EXPECT_EQ(titulo(36), "9003 -");
  EXPECT_EQ(bancada::DespejaTabelas(*fin->Conexao(), {QStringLiteral("CTB_LANCAMENTO"), QStringLiteral("GER_PORTARIA")})
                .toStdString(),
            "CTB_LANCAMENTO\n"
            "  EMPRESA=1; REVENDA=2; LANCAMENTO=1; REVENDA_OPERACAO=2; OPERACAO=1140; HIS_COMPLEMENTAR=Venda d'Ouro nf: 96\n"
            "  EMPRESA=1; REVENDA=2; LANCAMENTO=2; REVENDA_OPERACAO=2; OPERACAO=9000; HIS_COMPLEMENTAR=ja nf: 96 antes\n"
            "  EMPRESA=1; REVENDA=2; LANCAMENTO=3; REVENDA_OPERACAO=2; OPERACAO=1140; HIS_COMPLEMENTAR=Troca nf: 961 nf: 96\n"
            "GER_PORTARIA\n"
            "  EMPRESA=1; REVENDA=2; OPERACAO=140; CONTADOR=1; SITUACAO=N; TITULO=31; DUPLICATA=01; CLIENTE=40; "
            "TIPO=CH; VAL_PAGAMENTO=50.00; REVENDA_TITULO=2\n"
            "  EMPRESA=1; REVENDA=2; OPERACAO=140; CONTADOR=2; SITUACAO=N; TITULO=32; DUPLICATA=01; CLIENTE=40; "
            "TIPO=CH; VAL_PAGAMENTO=70.00; REVENDA_TITULO=2\n"
            "  EMPRESA=1; REVENDA=2; OPERACAO=140; CONTADOR=3; SITUACAO=N; TITULO=33; DUPLICATA=01; CLIENTE=40; "
            "TIPO=CT; VAL_PAGAMENTO=30.00; REVENDA_TITULO=2\n"
            "  EMPRESA=1; REVENDA=2; OPERACAO=140; CONTADOR=4; SITUACAO=N; TITULO=34; DUPLICATA=01; CLIENTE=40; "
            "TIPO=CT; VAL_PAGAMENTO=40.00; REVENDA_TITULO=2\n");
}

// Two proposal cards of the same amount, paid with two card conditions of that amount: each
// condition's gate pass names its own card. Looked up by amount alone, both named the first card
// and the second never reached the gate.
TEST_F(EntradaIntegracao, CartoesDeMesmoValorTemCadaUmSuaPortaria) {
  semente->Condicao(41, QStringLiteral("R"), {{0, 100}});
  Nota(141, 97, "S1");
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 701 where FATOPERACAO = 141"));
  bancada::Semente &s = *semente;
  s.Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 8}, {"CONTATO", 701}, {"NEGOCIACAO_FINAL", 1}});
  for (int n = 1; n <= 3; ++n) {
    const double valor = n < 3 ? 45.90 : 15.30;
    s.Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
            {{"OPERACAO", 141}, {"CONTADOR", n}, {"CONDICAO", 41}, {"VAL_OPERACAO_CONDICAO", valor},
             {"NUMERO_PAGAMENTO", n}, {"DES_PAGAMENTO", "CARTAO"}});
    s.Linha(QStringLiteral("VEI_PAGAMENTO"),
            {{"PROPOSTA", 8}, {"CONTADOR", n}, {"NEGOCIACAO", 1}, {"NUMERO_PAGAMENTO", n}, {"CONDICAO", 41},
             {"VAL_PAGAMENTO", valor}, {"DES_PAGAMENTO", "CARTAO"}, {"TITULO", 60 + n}, {"DUPLICATA", "01"},
             {"CLIENTE", 40}, {"TIPO", "CT"}});
    s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 60 + n}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CT"},
                                           {"STATUS", "EM"}, {"VAL_TITULO", valor}, {"OPERACAO", 9001}});
  }
  ASSERT_TRUE(ProcessaCondicoes(141));
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO from GER_PORTARIA where OPERACAO = 141 order by CONTADOR")),
            (QStringList{QStringLiteral("61"), QStringLiteral("62"), QStringLiteral("63")}));
  EXPECT_NEAR(Le(QStringLiteral("select sum(VAL_PAGAMENTO) from GER_PORTARIA where OPERACAO = 141")).toDouble(), 107.10,
              0.001);
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select distinct OPERACAO from FIN_TITULO where TITULO in (61, 62, 63)")),
            QStringList{QStringLiteral("1141")});
}

namespace {

// Sql as Oracle reads it: there an empty text literal is null. Quotes doubled inside a literal
// stay as they are.
QString VazioComoNulo(const QString &Sql) {
  QString r;
  for (qsizetype i = 0; i < Sql.size(); ++i) {
    if (Sql[i] != u'\'') {
      r += Sql[i];
      continue;
    }
    qsizetype f = i + 1;  // the closing quote
    while (f < Sql.size() && (Sql[f] != u'\'' || (f + 1 < Sql.size() && Sql[f + 1] == u'\'')))
      f += Sql[f] == u'\'' ? 2 : 1;
    r += f == i + 1 ? QStringLiteral("null") : Sql.mid(i, f - i + 1);
    i = f;
  }
  return r;
}

}  // namespace

// An accounting entry of the proposal's operation without complementary history moves with its
// title on every database kind: the entries to move are chosen the same way when an empty text
// is null, as on Oracle.
TEST_F(EntradaIntegracao, LancamentoSemHistoricoMudaComOTituloDaProposta) {
  EXPECT_EQ(VazioComoNulo(QStringLiteral("a = '' and b = 'd''A' and c = ''''")),
            "a = null and b = 'd''A' and c = ''''");
  semente->Condicao(40, QStringLiteral("H"), {{0, 100}});
  Nota(142, 98, "S1");
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 702 where FATOPERACAO = 142"));
  bancada::Semente &s = *semente;
  s.Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 9}, {"CONTATO", 702}, {"NEGOCIACAO_FINAL", 1}});
  s.Linha(QStringLiteral("FAT_OPERACAO_CONDICAO"),
          {{"OPERACAO", 142}, {"CONTADOR", 1}, {"CONDICAO", 40}, {"VAL_OPERACAO_CONDICAO", 50.0},
           {"NUMERO_PAGAMENTO", 1}, {"DES_PAGAMENTO", "CHEQUE"}});
  s.Linha(QStringLiteral("VEI_PAGAMENTO"),
          {{"PROPOSTA", 9}, {"CONTADOR", 1}, {"NEGOCIACAO", 1}, {"NUMERO_PAGAMENTO", 1}, {"CONDICAO", 40},
           {"VAL_PAGAMENTO", 50.0}, {"DES_PAGAMENTO", "CHEQUE"}, {"TITULO", 61}, {"DUPLICATA", "01"},
           {"CLIENTE", 40}, {"TIPO", "CH"}});
  s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 61}, {"DUPLICATA", "01"}, {"CLIENTE", 40}, {"TIPO", "CH"},
                                         {"STATUS", "EM"}, {"VAL_TITULO", 50.0}, {"OPERACAO", 9100}});
  s.Linha(QStringLiteral("CTB_LANCAMENTO"),
          {{"LANCAMENTO", 3}, {"REVENDA_OPERACAO", 2}, {"OPERACAO", 9100}, {"HIS_COMPLEMENTAR", QVariant()}});
  QStringList escolhas;  // the statements that chose the entries to move, as written
  for (const auto &ds : fin->SQLDataSets())
    ds->BeforeOpen = [&escolhas, antes = ds->BeforeOpen](TSQLDataSet &d) {
      if (d.ComandoEscrito().contains(QStringLiteral("from CTB_LANCAMENTO"))) escolhas << d.ComandoEscrito();
      if (antes) antes(d);
    };
  ASSERT_TRUE(ProcessaCondicoes(142));
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(Le(QStringLiteral("select OPERACAO || '/' || HIS_COMPLEMENTAR from CTB_LANCAMENTO where LANCAMENTO = 3"))
                .toString(),
            "1142/ nf: 98");

  // The same choice as Oracle makes it, on the entry as it stood before.
  Executa(QStringLiteral("update CTB_LANCAMENTO set OPERACAO = 9100, HIS_COMPLEMENTAR = null where LANCAMENTO = 3"));
  ASSERT_EQ(escolhas.size(), 1);
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select LANCAMENTO from (") + VazioComoNulo(escolhas[0]) +
                           QStringLiteral(") X")),
            QStringList{"3"});
}

// The titles of the operation that paid a proposal's advance: the advance itself, or the
// receivable of the same proposal and title once the advance is paid; nothing without an advance
// as the proposal's first payment.
TEST_F(EntradaIntegracao, TitulosDoAdiantamentoDaProposta) {
  bancada::Semente &s = *semente;
  s.Linha(QStringLiteral("VEI_PROPOSTA"), {{"PROPOSTA", 8}, {"CONTATO", 800}, {"NEGOCIACAO_FINAL", 1}});
  s.Linha(QStringLiteral("VEI_PAGAMENTO"), {{"PROPOSTA", 8}, {"CONTADOR", 1}, {"TITULO", 50}, {"DUPLICATA", "00"},
                                            {"CLIENTE", 40}, {"TIPO", "AD"}, {"REVENDA_TITULO", 2}});
  s.Linha(QStringLiteral("VEI_PAGAMENTO"), {{"PROPOSTA", 8}, {"CONTADOR", 2}, {"TITULO", 51}, {"DUPLICATA", "00"},
                                            {"CLIENTE", 40}, {"TIPO", "CH"}, {"REVENDA_TITULO", 2}});
  s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 50}, {"DUPLICATA", "00"}, {"CLIENTE", 40}, {"TIPO", "AD"},
                                         {"STATUS", "EM"}, {"VAL_TITULO", 300.0}, {"OPERACAO", 8000}});
  s.Linha(QStringLiteral("FIN_TITULO"), {{"TITULO", 50}, {"DUPLICATA", "00"}, {"CLIENTE", 40}, {"TIPO", "CR"},
                                         {"STATUS", "EM"}, {"VAL_TITULO", 500.0}, {"OPERACAO", 8001}, {"PROPOSTA", 8}});
  const auto carrega = [&] {
    QStringList linhas;
    if (!fin->CarregaTitulosAdiantamentoProposta(1, 2, 800)) return linhas;
    data::ClientDataSet &t = fin->cdsTitulosLancados;
    for (t.First(); !t.Eof(); t.Next())
      linhas << QStringLiteral("%1 %2 %3 %4")
                    .arg(t.FieldValues(QStringLiteral("TIPO")).toString(),
                         t.FieldValues(QStringLiteral("STATUS")).toString())
                    .arg(t.FieldValues(QStringLiteral("VAL_TITULO")).toDouble())
                    .arg(t.FieldValues(QStringLiteral("DEVOLUCAO_AUTOMATICA")).toString());
    return linhas;
  };
  EXPECT_EQ(carrega(), QStringList{"AD EM 300 S"});
  Executa(QStringLiteral("update FIN_TITULO set STATUS = 'PT' where TIPO = 'AD'"));
  EXPECT_EQ(carrega(), QStringList{"CR EM 500 S"});
  Executa(QStringLiteral("update VEI_PAGAMENTO set CONTADOR = 3 where TIPO = 'AD'"));
  EXPECT_TRUE(carrega().isEmpty());
}

// Totals of an incoming invoice after its first item pass: the three stops, the printing mode,
// the pass that puts discounts and freight in cents, and the tax-reform warnings. Expected values
// are worked out by hand.

#include <gtest/gtest.h>

#include <vector>

#include "modules/stock/consolidation/TotaisNota.h"
#include "tests/support/MensagensCallback.h"

using namespace consolidacao;

TEST(TotaisNota, TotalsCheckStops) {
  const QString nao = QStringLiteral("\r\nConsolidação não será executada!");
  struct Caso {
    const char *nome;
    double mercadoria, ipi, quantidades;  // computed
    double totMercadoria, totIpi, totQuantidades;
    QString calcularIpi;
    bool imprime;
    QString mensagem;  // empty: goes on
  } casos[] = {
      {"goods within 0.009", 1000.00, 0, 0, 1000.009, 0, 0, "S", false, ""},
      {"goods off by a cent, informed first", 1000.00, 0, 0, 1000.01, 0, 0, "S", false,
       "mtError#$#Atenção! Total de Mercadorias Informado: [1.000,01].\r\nTotal de Mercadorias Calculado: [1.000,00]." +
           nao},
      {"IPI not computed", 10, 5, 0, 10, 7, 0, "N", false, ""},
      {"IPI computed", 10, 5, 0, 10, 1234567.5, 0, "S", false,
       "mtError#$#Atenção! Total de IPI Informado: [1.234.567,50].\r\nTotal de IPI Calculado: [5,00]." + nao},
      {"quantities of 0.01 are not checked", 10, 0, 3, 10, 0, 0.01, "N", false, ""},
      {"quantities differ", 10, 0, 1234, 10, 0, 1235, "N", false,
       "mtError#$#Foram informadas [1.235] quantidades e totalizadas [1.234]!" + nao},
      {"quantities equal to the cent", 10, 0, 2.004, 10, 0, 2.001, "N", false, ""},
      {"printing compares nothing", 10, 5, 3, 99, 77, 8, "S", true, ""},
  };
  for (const Caso &c : casos) {
    testsupport::MensagensCallback cb;
    bool erro = false;
    VerificadorDiferencas v({0.05, "N", "I"}, &cb, erro);
    OpcoesTotais op;
    op.PAjustarDiferencas = true;
    op.ImprimeNota = c.imprime;
    CabecalhoTotais cab;
    cab.TOT_MERCADORIA = c.totMercadoria;
    cab.TOT_IPI = c.totIpi;
    cab.TOT_QUANTIDADES = c.totQuantidades;
    cab.CALCULAR_IPI = c.calcularIpi;
    double desconto = 0;
    const bool segue = VerificaTotais(v, op, {c.mercadoria, c.ipi, c.quantidades, 0}, cab, desconto);
    EXPECT_EQ(segue, c.mensagem.isEmpty()) << c.nome;
    EXPECT_EQ(erro, !segue) << c.nome;
    EXPECT_EQ(cb.textos, c.mensagem.isEmpty() ? QStringList{} : QStringList{c.mensagem}) << c.nome;
    if (c.imprime) {
      EXPECT_DOUBLE_EQ(cab.TOT_MERCADORIA, c.mercadoria);
      EXPECT_DOUBLE_EQ(cab.TOT_IPI, c.ipi);
    }
  }
}

TEST(TotaisNota, ReturnedInvoiceDiscount) {
  testsupport::MensagensCallback cb;
  bool erro = false;
  VerificadorDiferencas v({0.05, "N", "I"}, &cb, erro);
  OpcoesTotais op;
  op.Nota_Devolvida = true;
  CabecalhoTotais cab;
  cab.VALDESCONTO = 7;
  double desconto = 7;
  EXPECT_TRUE(VerificaTotais(v, op, {0, 0, 0, 12.5}, cab, desconto));
  EXPECT_DOUBLE_EQ(desconto, 12.5);
  EXPECT_TRUE(VerificaTotais(v, op, {0, 0, 0, 0}, cab, desconto));
  EXPECT_DOUBLE_EQ(desconto, 7);
}

TEST(TotaisNota, SecondPassPutsDiscountsAndFreightInCents) {
  struct Caso {
    const char *nome;
    int tipoDesconto;
    double descontoCabecalho, totMercadoria, total, pctDesc, frete;
    bool rateio;
    double esperadoDesconto, esperadoFrete;  // cents
  } casos[] = {
      {"header discount prorated", 0, 50, 1000, 100, 0, 0, false, 500, 0},
      {"percentage to the cent", 1, 50, 1000, 99.99, 10, 0, false, 1000, 0},
      {"own freight unrounded", 0, 0, 1000, 100, 0, 12.345, false, 0, 1234.5},
      {"header freight by share", 0, 0, 1000, 100, 0, 99, true, 0, 333},  // 10.00 × 1/3
      {"nothing to prorate over when printing", -1, 50, 0, 100, 0, 0, false, 0, 0},
  };
  for (const Caso &c : casos) {
    RItemLista i;
    i.Vlr_Total = c.total;
    i.PctDesc = c.pctDesc;
    i.Vlr_Frete = c.frete;
    i.Pct_Item = 1.0 / 3;
    ListaItens itens{i};
    OpcoesTotais op;
    op.Tipo_Desconto = c.tipoDesconto;
    op.UsarEsteVlrFreteRateio = c.rateio;
    op.PctBaseFrete = 50;
    CabecalhoTotais cab;
    cab.TOT_MERCADORIA = c.totMercadoria;
    cab.VAL_FRETE = 10;
    const TotaisLista t = SegundaPassagemLista(op, cab, c.descontoCabecalho, itens);
    EXPECT_DOUBLE_EQ(itens[0].Vlr_Desc, c.esperadoDesconto) << c.nome;
    EXPECT_DOUBLE_EQ(t.DescontoCentavos, c.esperadoDesconto) << c.nome;
    EXPECT_DOUBLE_EQ(t.Desconto, c.esperadoDesconto / 100) << c.nome;
    EXPECT_DOUBLE_EQ(itens[0].Vlr_Frete, c.esperadoFrete) << c.nome;
    EXPECT_DOUBLE_EQ(itens[0].Vlr_FSE, c.esperadoFrete / 2) << c.nome;
  }
}

// Items of 100.00 each, with `Campo` set to the given values.
static ListaItens ItensDeCem(double RItemLista::*Campo, const std::vector<double> &Valores) {
  ListaItens itens;
  for (double v : Valores) {
    RItemLista i;
    i.Vlr_Total = 100;
    i.*Campo = v;
    itens.push_back(i);
  }
  return itens;
}

// The header discount prorated over the items adds up to it: the last item without a discount
// of its own takes what the earlier shares left (10.00 over three equal items: 3.33, 3.33, 3.34;
// beside an item with its own discount, the two without take 6.67 of it, their two thirds).
TEST(TotaisNota, HeaderDiscountProratedWithTheRemainderOnTheLastItem) {
  struct Caso {
    std::vector<double> proprios;  // the items' own discounts (0: prorated)
    std::vector<double> esperados;  // cents
  } casos[] = {
      {{0, 0, 0}, {333, 333, 334}},
      {{5, 0, 0}, {500, 333, 334}},
      {{0, 0, 5}, {333, 334, 500}},
  };
  for (const Caso &c : casos) {
    ListaItens itens = ItensDeCem(&RItemLista::Vlr_Desc, c.proprios);
    OpcoesTotais op;
    CabecalhoTotais cab;
    cab.TOT_MERCADORIA = 300;
    const TotaisLista t = SegundaPassagemLista(op, cab, 10, itens);
    for (std::size_t k = 0; k < itens.size(); ++k) EXPECT_DOUBLE_EQ(itens[k].Vlr_Desc, c.esperados[k]) << k;
    double soma = 0;
    for (double e : c.esperados) soma += e;
    EXPECT_DOUBLE_EQ(t.DescontoCentavos, soma);
  }
}

TEST(TotaisNota, RelievedIcmsProratedOrInformed) {
  RItemLista a, b;
  a.Vlr_Total = 300;
  b.Vlr_Total = 700;
  b.Vlr_ICMS_Desonerado = 4;
  CabecalhoTotais cab;
  cab.TOT_MERCADORIA = 1000;
  cab.VAL_ICMS_COMO_DESCONTO = 10.01;
  OpcoesTotais op;
  ListaItens itens{a, b};
  TotaisLista t = SegundaPassagemLista(op, cab, 0, itens);
  EXPECT_DOUBLE_EQ(itens[0].Vlr_ICMS_Desonerado, 3.00);  // 3.003
  EXPECT_DOUBLE_EQ(itens[1].Vlr_ICMS_Desonerado, 4);     // informed, not adjusting
  EXPECT_DOUBLE_EQ(t.ICMSDesonerado, 7);
  op.PAjustarDiferencas = true;
  itens = {a, b};
  t = SegundaPassagemLista(op, cab, 0, itens);
  EXPECT_DOUBLE_EQ(itens[1].Vlr_ICMS_Desonerado, 7.01);  // 7.007
  cab.VAL_ICMS_COMO_DESCONTO = 0;
  itens = {a, b};
  t = SegundaPassagemLista(op, cab, 0, itens);
  EXPECT_DOUBLE_EQ(itens[1].Vlr_ICMS_Desonerado, 0);
}

// The header's relieved ICMS prorated over the items adds up to it, rounding up or down: the last
// item prorated takes what the earlier shares left (0.05 over two equal items is 0.03 and 0.02,
// not 0.03 twice; 10.00 over three is 3.33, 3.33, 3.34); an item keeping its informed value takes
// no part of the remainder.
TEST(TotaisNota, RelievedIcmsProratedWithTheRemainderOnTheLastItem) {
  struct Caso {
    double cabecalho;
    bool ajusta;
    std::vector<double> informados;
    std::vector<double> esperados;
  } casos[] = {
      {0.05, true, {0, 0}, {0.03, 0.02}},
      {10.00, true, {0, 0, 0}, {3.33, 3.33, 3.34}},
      {10.00, true, {2, 0, 0}, {3.33, 3.33, 3.34}},
      {10.00, false, {0, 0, 2}, {3.33, 3.34, 2}},
  };
  for (const Caso &c : casos) {
    ListaItens itens = ItensDeCem(&RItemLista::Vlr_ICMS_Desonerado, c.informados);
    OpcoesTotais op;
    op.PAjustarDiferencas = c.ajusta;
    CabecalhoTotais cab;
    cab.TOT_MERCADORIA = 100.0 * itens.size();
    cab.VAL_ICMS_COMO_DESCONTO = c.cabecalho;
    const TotaisLista t = SegundaPassagemLista(op, cab, 0, itens);
    double soma = 0;
    for (std::size_t k = 0; k < itens.size(); ++k) {
      EXPECT_NEAR(itens[k].Vlr_ICMS_Desonerado, c.esperados[k], 1e-9) << c.cabecalho << " " << k;
      soma += c.esperados[k];
    }
    EXPECT_NEAR(t.ICMSDesonerado, soma, 1e-9) << c.cabecalho;
  }
}

TEST(TotaisNota, TaxReformWarningsByTolerance) {
  RItemLista i;
  i.ValCBS = 99.95;
  i.ValsIS = 3;
  i.ValVItemRefTrib = 10;
  ListaItens itens{i};
  CabecalhoTotais cab;
  cab.Reforma[14] = 100.00;  // VAL_CBS
  cab.Reforma[7] = 10.00;    // VAL_VNFTOT_REF_TRIB, equal
  const TotaisLista t = SegundaPassagemLista(OpcoesTotais{}, cab, 0, itens);
  for (const auto &[tolerancia, avisos] : {std::pair{0.10, 0}, std::pair{0.01, 1}}) {
    testsupport::MensagensCallback cb;
    bool erro = false;
    VerificadorDiferencas v({tolerancia, "S", "I"}, &cb, erro);
    ComparaReforma(v, cab, t);
    ASSERT_EQ(cb.textos.size(), avisos) << tolerancia;
    if (avisos) {
      EXPECT_EQ(cb.textos[0], QStringLiteral("mtWarning#$#Existe Diferença entre o valor informado [100,00] e o valor "
                                             "somado [99,95] do campo [Valor da Valor do CBS]. Será considerado o "
                                             "valor da soma dos itens!"));
    }
    EXPECT_FALSE(erro);  // a warning never stops, whatever blocks
  }
  EXPECT_STREQ(ColunasReforma[7].Legenda, "Valor VNFTOT ");
  EXPECT_STREQ(ColunasReforma[14].Coluna, "VAL_CBS");
}

// Many shares rounded up leave the last item prorated no negative remainder: 0.26 over ten items of
// 1.00 and one of 0.01 (0.02597 each, rounded to 0.03) gave 0.03 ten times and -0.04; every share
// keeps within what the items up to it make rounded, and they still add up to the header.
TEST(TotaisNota, RelievedIcmsRemainderNeverNegative) {
  ListaItens itens;
  for (int k = 0; k < 11; ++k) {
    RItemLista i;
    i.Vlr_Total = k < 10 ? 1.0 : 0.01;
    itens.push_back(i);
  }
  OpcoesTotais op;
  op.PAjustarDiferencas = true;
  CabecalhoTotais cab;
  cab.TOT_MERCADORIA = 10.01;
  cab.VAL_ICMS_COMO_DESCONTO = 0.26;
  const TotaisLista t = SegundaPassagemLista(op, cab, 0, itens);
  double soma = 0;
  for (const RItemLista &i : itens) {
    EXPECT_GE(i.Vlr_ICMS_Desonerado, 0);
    EXPECT_LE(i.Vlr_ICMS_Desonerado, 0.03 + 1e-9);
    soma += i.Vlr_ICMS_Desonerado;
  }
  EXPECT_NEAR(soma, 0.26, 1e-9);
  EXPECT_NEAR(t.ICMSDesonerado, 0.26, 1e-9);
}

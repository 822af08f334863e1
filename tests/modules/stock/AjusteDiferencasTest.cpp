// Header totals against the items of an incoming invoice: the difference and negative checks and
// the placing of each difference on one item. Expected values are worked out by hand.

#include <gtest/gtest.h>

#include "modules/stock/consolidation/AjusteDiferencas.h"
#include "tests/support/MensagensCallback.h"

using namespace consolidacao;

namespace {

const QString kBloqueio = QStringLiteral(
    "mtWarning#$#A Diferença entre o valor informado [100,00] e o valor calculado [99,97] do campo [Valor do "
    "Desconto] é maior que o permitido.\r\n\r\nConsolidação não será executada!");

RItemLista Item(double pct, double descontoCentavos) {
  RItemLista i;
  i.Pct_Item = pct;
  i.Vlr_Desc = descontoCentavos;
  return i;
}

struct Execucao {
  testsupport::MensagensCallback cb;
  bool erro = false;
  double descontoCabecalho = -1;
  bool resultado = false;
};

// Two items whose discounts (60.00 and 39.97) miss the informed 100.00 by 0.03.
void Roda(Execucao &e, const RegrasDiferenca &regras, ListaItens &itens, double informado = 100.00,
          int tipoDesconto = 0) {
  VerificadorDiferencas v(regras, &e.cb, e.erro);
  CabecalhoDiferencas cab;
  cab.VALDESCONTO = informado;
  TotaisLista totais;
  for (const RItemLista &i : itens) totais.DescontoCentavos += i.Vlr_Desc;
  totais.Desconto = totais.DescontoCentavos / 100;
  OpcoesAjuste op;
  op.PAjustarDiferencas = true;
  op.Tipo_Desconto = tipoDesconto;
  e.resultado = AjustaDiferencasCabecalho(v, op, cab, totais, itens, e.descontoCabecalho);
}

}  // namespace

TEST(AjusteDiferencas, DiscountDifferenceWithinToleranceByTheTwoSwitches) {
  struct Caso {
    const char *nome;
    QString bloqueia, trata;
    int tipoDesconto;
    bool resultado, erro;
    double descontoMaior;  // cents on the largest-discount item afterwards
    QStringList mensagens;
  } casos[] = {
      {"informed kept, silently", "N", "I", 0, true, false, 6003, {}},
      {"null treatment means informed", "", "", 0, true, false, 6003, {}},
      {"computed kept", "N", "C", 0, true, false, 6000, {}},
      {"computed kept, yet discount type 1 places it", "N", "C", 1, true, false, 6003, {}},
      {"blocking switch stops", "S", "I", 0, false, true, 6000, {kBloqueio}},
  };
  for (const Caso &c : casos) {
    ListaItens itens{Item(50, 3997), Item(50, 6000)};
    Execucao e;
    Roda(e, {0.05, c.bloqueia, c.trata}, itens, 100.00, c.tipoDesconto);
    EXPECT_EQ(e.resultado, c.resultado) << c.nome;
    EXPECT_EQ(e.erro, c.erro) << c.nome;
    EXPECT_DOUBLE_EQ(itens[1].Vlr_Desc, c.descontoMaior) << c.nome;
    EXPECT_DOUBLE_EQ(itens[0].Vlr_Desc, 3997) << c.nome;
    EXPECT_EQ(e.cb.textos, c.mensagens) << c.nome;
  }
}

TEST(AjusteDiferencas, HeaderDiscountIsTheItemsSumWithThePlacedDifference) {
  struct Caso {
    const char *trata;
    double informado;
    int tipoDesconto;
    double cabecalho, itens;  // header discount and the items' discounts afterwards
  } casos[] = {
      {"I", 100.00, 0, 100.00, 100.00},   // 0.03 placed within the tolerance
      {"C", 100.00, 0, 99.97, 99.97},     // computed kept: nothing placed
      {"C", 100.00, 1, 100.00, 100.00},   // discount type 1 places it all the same
      {"I", 1100.00, 0, 1100.00, 1100.00},  // beyond the tolerance, the informed value kept
      {"I", 99.90, 0, 99.90, 99.90},      // a negative difference lowers both
  };
  for (const Caso &c : casos) {
    ListaItens itens{Item(50, 3997), Item(50, 6000)};
    Execucao e;
    Roda(e, {0.05, "N", c.trata}, itens, c.informado, c.tipoDesconto);
    ASSERT_TRUE(e.resultado) << c.trata << c.informado;
    EXPECT_DOUBLE_EQ(e.descontoCabecalho, c.cabecalho) << c.trata << c.informado;
    EXPECT_DOUBLE_EQ((itens[0].Vlr_Desc + itens[1].Vlr_Desc) / 100, c.itens) << c.trata << c.informado;
  }
}

TEST(AjusteDiferencas, HeaderDiscountIsTheItemsSumEvenWhenNothingIsAdjusted) {
  ListaItens itens{Item(50, 3997), Item(50, 6000)};

  testsupport::MensagensCallback cb;
  bool erro = false;
  VerificadorDiferencas v({0.05, "S", "I"}, &cb, erro);
  CabecalhoDiferencas cab;
  cab.VALDESCONTO = 500;
  TotaisLista totais{0.13, 12.5, 0, 0};
  double desconto = 0;
  EXPECT_TRUE(AjustaDiferencasCabecalho(v, OpcoesAjuste{}, cab, totais, itens, desconto));
  EXPECT_DOUBLE_EQ(desconto, 0.13);  // half a cent away from zero
  EXPECT_TRUE(cb.textos.isEmpty());
  EXPECT_FALSE(erro);
}

TEST(AjusteDiferencas, BeyondToleranceWarnsWithTheValueKept) {
  for (const auto &[trata, considerado] : {std::pair{"I", "Informado"}, std::pair{"C", "Calculado"}}) {
    ListaItens itens{Item(100, 9997)};
    Execucao e;
    Roda(e, {0.01, "N", trata}, itens, 1100.00);
    ASSERT_EQ(e.cb.textos.size(), 1);
    EXPECT_EQ(e.cb.textos[0],
              QStringLiteral("mtWarning#$#A Diferença entre o valor informado [1.100,00] e o valor calculado [99,97] do "
                             "campo [Valor do Desconto] é maior que o permitido.\r\nSerá considerado o valor [%1], "
                             "conforme parâmetro [Tratar diferenças de valores na entrada de peças pelo valor:] em "
                             "Peças - Parâmetros, aba [Compras].")
                  .arg(considerado));
    EXPECT_DOUBLE_EQ(itens[0].Vlr_Desc, QString(trata) == "I" ? 110000 : 9997);
    EXPECT_TRUE(e.resultado);
    EXPECT_FALSE(e.erro);
  }
}

TEST(AjusteDiferencas, AdjustmentLeavingTheDiscountNegativeStops) {
  ListaItens itens{Item(50, 3997), Item(50, 6000)};
  Execucao e;
  Roda(e, {100, "N", "I"}, itens, 10.00);  // -89.97 on 60.00
  EXPECT_FALSE(e.resultado);
  EXPECT_TRUE(e.erro);
  EXPECT_DOUBLE_EQ(itens[1].Vlr_Desc, -2997);
  EXPECT_EQ(e.cb.textos, QStringList{QStringLiteral(
                             "mtWarning#$#O Valor da diferença [-89,97] ajustado no campo [Valor do Desconto], deixou "
                             "o mesmo negativo [-29,97].\r\nConsolidação não será executada!")});
}

TEST(AjusteDiferencas, DifferenceCheckWithoutMessagesStillReportsTheDifference) {
  testsupport::MensagensCallback cb;
  bool erro = false;
  VerificadorDiferencas v({0.05, "N", "I"}, &cb, erro);
  double d = -1;
  EXPECT_TRUE(v.VerificaDiferencaValor("ICMS", "N", d, 10.00, 12.345));
  EXPECT_DOUBLE_EQ(d, 2.35);  // the utility rounding: the half goes up
  EXPECT_FALSE(v.VerificaDiferencaValor("ICMS", "S", d, 10.00, 10.00));
  EXPECT_DOUBLE_EQ(d, 0);
  EXPECT_TRUE(cb.textos.isEmpty());
  EXPECT_FALSE(erro);
  EXPECT_FALSE(v.VerificaValorNegativo("ICMS", 0, 1));
}

// A comparison made without messages (the retained ICMS when its values are to be used) still
// stops when differences block: the stop says why, beyond the tolerance as within it, and the
// error flag is raised by the reaction that stops.
TEST(AjusteDiferencas, BlockedDifferenceWithoutMessagesStillSaysWhy) {
  const QString bloqueio = QStringLiteral(
      "mtWarning#$#A Diferença entre o valor informado [%1] e o valor calculado [45,90] do campo [Valor de ICMS "
      "Retido] é maior que o permitido.\r\n\r\nConsolidação não será executada!");
  struct Caso {
    const char *nome;
    QString bloqueia;
    double informado;
    QStringList mensagens;
  } casos[] = {
      {"within the tolerance, blocking", "S", 45.93, {bloqueio.arg("45,93")}},
      {"beyond the tolerance, blocking", "S", 47.90, {bloqueio.arg("47,90")}},
      {"within the tolerance, not blocking", "N", 45.93, {}},
      {"beyond the tolerance, not blocking", "N", 47.90, {}},
  };
  for (const Caso &c : casos) {
    testsupport::MensagensCallback cb;
    bool erro = false;
    VerificadorDiferencas v({0.05, c.bloqueia, "I"}, &cb, erro);
    double item = 15.30;  // one of three equal thirds of 45.90
    const bool segue = ReacaoPadrao(v, QStringLiteral("Valor de ICMS Retido"), QStringLiteral("N"), 45.90,
                                    c.informado, true, [&](double d) { return item += d; });
    EXPECT_EQ(segue, c.bloqueia != "S") << c.nome;
    EXPECT_EQ(erro, c.bloqueia == "S") << c.nome;
    EXPECT_DOUBLE_EQ(item, c.bloqueia == "S" ? 15.30 : 15.30 + c.informado - 45.90) << c.nome;
    EXPECT_EQ(cb.textos, c.mensagens) << c.nome;
  }
}

TEST(AjusteDiferencas, ProratedHeaderAmountsAddUpToTheCent) {
  // Freight 10.00 over three equal shares: 333 each, the first of equals takes the cent.
  ListaItens itens(3);
  for (RItemLista &i : itens) {
    i.Pct_Item = 1.0 / 3;
    i.Vlr_Frete = 333;
    i.Vlr_Seguro = 0;
  }
  itens[2].Vlr_Desc = 0;
  testsupport::MensagensCallback cb;
  bool erro = false;
  VerificadorDiferencas v({0.05, "N", "I"}, &cb, erro);
  CabecalhoDiferencas cab;
  cab.VAL_FRETE = 10.00;
  cab.VAL_SEGURO = 0.07;
  cab.VALDESCONTO = 0.50;  // no item has a discount: the first item takes it
  TotaisLista totais;
  OpcoesAjuste op;
  op.PAjustarDiferencas = true;
  op.UsarEsteVlrFreteRateio = true;
  double desconto = 0;
  EXPECT_TRUE(AjustaDiferencasCabecalho(v, op, cab, totais, itens, desconto));
  EXPECT_DOUBLE_EQ(itens[0].Vlr_Frete, 334);
  EXPECT_DOUBLE_EQ(itens[1].Vlr_Frete, 333);
  EXPECT_DOUBLE_EQ(itens[2].Vlr_Frete, 333);
  EXPECT_DOUBLE_EQ(itens[0].Vlr_Seguro, 7);
  EXPECT_DOUBLE_EQ(itens[0].Vlr_Desc, 50);
  EXPECT_EQ(cb.textos.size(), 1);  // 0.50 is beyond the tolerance

  // With the header's ST values taken from the XML the prorated amounts stay as they are.
  for (RItemLista &i : itens) i.Vlr_Frete = 333;
  cab.CONSIDERA_ICMS_ST_XML = true;
  cab.VALDESCONTO = 0.50;
  EXPECT_TRUE(AjustaDiferencasCabecalho(v, op, cab, totais, itens, desconto));
  EXPECT_DOUBLE_EQ(itens[0].Vlr_Frete, 333);
}

// The buyer-paid freight is prorated from the header whatever the rest of the freight group does,
// so its cents reach the items on every road: 10.00 over three equal shares is 333 each and its
// ICMS of 5.51 is 183 each (183.67 cut); the first of equals takes 334 and 185. The ordinary
// freight (the items' own 3.33 each against a header of 10.00) is placed only when the header's
// freight is prorated and its ICMS not taken from the XML.
TEST(AjusteDiferencas, BuyerPaidFreightAddsUpToTheHeaderOnEveryRoad) {
  const struct {
    bool rateio, stXML;
    double frete;  // the first item's freight afterwards, hundredths
  } casos[] = {{true, false, 334}, {false, false, 333}, {true, true, 333}, {false, true, 333}};
  for (const auto &c : casos) {
    SCOPED_TRACE(testing::Message() << "rateio " << c.rateio << " XML " << c.stXML);
    ListaItens itens(3);
    for (RItemLista &i : itens) {
      i.Pct_Item = 1.0 / 3;
      i.Vlr_Frete = 333;
      i.Vlr_FretePF = 333;
      i.Vlr_ICMS_FretePF = 183;
    }
    testsupport::MensagensCallback cb;
    bool erro = false;
    VerificadorDiferencas v({0.05, "N", "I"}, &cb, erro);
    CabecalhoDiferencas cab;
    cab.VAL_FRETE = 10.00;
    cab.VAL_FRETE_PF = 10.00;
    cab.VAL_ICMS_FRETE_PF = 5.51;
    cab.CONSIDERA_ICMS_ST_XML = c.stXML;
    TotaisLista totais;
    OpcoesAjuste op;
    op.PAjustarDiferencas = true;
    op.UsarEsteVlrFreteRateio = c.rateio;
    double desconto = 0;
    EXPECT_TRUE(AjustaDiferencasCabecalho(v, op, cab, totais, itens, desconto));
    EXPECT_DOUBLE_EQ(itens[0].Vlr_Frete, c.frete);
    EXPECT_DOUBLE_EQ(itens[0].Vlr_FretePF, 334);
    EXPECT_DOUBLE_EQ(itens[0].Vlr_ICMS_FretePF, 185);
    for (std::size_t k = 1; k < 3; ++k) {
      EXPECT_DOUBLE_EQ(itens[k].Vlr_FretePF, 333);
      EXPECT_DOUBLE_EQ(itens[k].Vlr_ICMS_FretePF, 183);
    }
    EXPECT_TRUE(cb.textos.isEmpty());
  }

  // No net goods give no item a share (nor a part of the freight): the first item takes the whole
  // freight and its ICMS; a header without buyer-paid freight leaves the items as they are.
  for (const double frete : {10.00, 0.0}) {
    SCOPED_TRACE(frete);
    ListaItens itens(2);
    testsupport::MensagensCallback cb;
    bool erro = false;
    VerificadorDiferencas v({0.05, "N", "I"}, &cb, erro);
    CabecalhoDiferencas cab;
    cab.VAL_FRETE_PF = frete;
    cab.VAL_ICMS_FRETE_PF = frete == 0 ? 0 : 5.51;
    TotaisLista totais;
    OpcoesAjuste op;
    op.PAjustarDiferencas = true;
    double desconto = 0;
    EXPECT_TRUE(AjustaDiferencasCabecalho(v, op, cab, totais, itens, desconto));
    EXPECT_DOUBLE_EQ(itens[0].Vlr_FretePF, frete * 100);
    EXPECT_DOUBLE_EQ(itens[0].Vlr_ICMS_FretePF, frete == 0 ? 0 : 551);
    EXPECT_DOUBLE_EQ(itens[1].Vlr_FretePF + itens[1].Vlr_ICMS_FretePF, 0);
  }
}

// The cents of the header's freight group and buyer-paid freight split over the items are the
// split's own: they reach the items whether or not differences are adjusted (10.00 over three
// equal shares: the first of equals takes 334), but not in the XML-values-only mode, where
// nothing of the header is placed.
TEST(AjusteDiferencas, ProratedFreightCentsPlacedWithoutAdjustingDifferences) {
  for (const bool somenteXML : {false, true}) {
    SCOPED_TRACE(somenteXML);
    ListaItens itens(3);
    for (RItemLista &i : itens) {
      i.Pct_Item = 1.0 / 3;
      i.Vlr_Frete = i.Vlr_FretePF = 333;
    }
    testsupport::MensagensCallback cb;
    bool erro = false;
    VerificadorDiferencas v({0.05, "S", "I"}, &cb, erro);
    CabecalhoDiferencas cab;
    cab.VAL_FRETE = cab.VAL_FRETE_PF = 10.00;
    cab.VALDESCONTO = 0.50;  // no check runs: nothing of it is placed, nothing stops
    TotaisLista totais;
    OpcoesAjuste op;
    op.UsarEsteVlrFreteRateio = true;
    op.SomenteValoresXML = somenteXML;
    double desconto = 0;
    EXPECT_TRUE(AjustaDiferencasCabecalho(v, op, cab, totais, itens, desconto));
    EXPECT_DOUBLE_EQ(itens[0].Vlr_Frete, somenteXML ? 333 : 334);
    EXPECT_DOUBLE_EQ(itens[0].Vlr_FretePF, somenteXML ? 333 : 334);
    EXPECT_DOUBLE_EQ(itens[1].Vlr_Frete + itens[2].Vlr_Frete, 666);
    EXPECT_DOUBLE_EQ(itens[0].Vlr_Desc, 0);
    EXPECT_TRUE(cb.textos.isEmpty());
    EXPECT_FALSE(erro);
  }
}

TEST(AjusteDiferencas, BuyerPaidFreightPisCofinsAndRelievedIcms) {
  ListaItens itens(2);
  itens[0].Pct_Item = 40;
  itens[1].Pct_Item = 60;
  itens[0].Base_PIS_FPF = 40;
  itens[1].Base_PIS_FPF = 59.99;
  itens[1].Base_COFINS_FPF = 59.99;
  itens[1].PctPISItem = 1.65;
  itens[1].PctCOFINSItem = 7.6;
  itens[0].Vlr_ICMS_Desonerado = 5;
  testsupport::MensagensCallback cb;
  bool erro = false;
  VerificadorDiferencas v({0.05, "N", "I"}, &cb, erro);
  CabecalhoDiferencas cab;
  cab.VAL_FRETE_PF = 100;
  cab.RATEIO_PIS_COFINS_FPF_TUDO = "S";
  cab.VAL_ICMS_COMO_DESCONTO = 12.345;
  TotaisLista totais;
  OpcoesAjuste op;
  op.PAjustarDiferencas = true;
  double desconto = 0;
  EXPECT_TRUE(AjustaDiferencasCabecalho(v, op, cab, totais, itens, desconto));
  EXPECT_DOUBLE_EQ(itens[1].Base_PIS_FPF, 60);
  EXPECT_DOUBLE_EQ(itens[1].VAL_PIS_FPF, 0.99);
  EXPECT_DOUBLE_EQ(itens[1].Base_COFINS_FPF, 60);
  EXPECT_DOUBLE_EQ(itens[1].VAL_COFINS_FPF, 4.56);
  EXPECT_DOUBLE_EQ(itens[1].Vlr_ICMS_Desonerado, 7.35);  // 12.345 - 5, the half up
  EXPECT_DOUBLE_EQ(itens[0].Vlr_ICMS_Desonerado, 5);
}

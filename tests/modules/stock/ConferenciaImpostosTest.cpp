// The retained ICMS and the freight group's ICMS of an incoming invoice's items against its header,
// and the header totals written after the item tax pass. Amounts worked out by hand.

#include <gtest/gtest.h>

#include "modules/stock/consolidation/ConferenciaImpostos.h"
#include "tests/support/MensagensCallback.h"

using namespace consolidacao;

namespace {

RegrasDiferenca Informado(const char *bloqueia = "N") {
  RegrasDiferenca r;
  r.BloqueiaDiferenca = bloqueia;
  r.TrataDiferenca = "I";
  return r;
}

RItemLista ItemST(double base, double valor) {
  RItemLista i;
  i.Vlr_Base_ICMS_RT = base;
  i.Vlr_ICMS_RT = valor;
  return i;
}

}  // namespace

TEST(ConferenciaImpostos, RetainedICMSDifferenceGoesToTheLargestSTItem) {
  struct Caso {
    bool usarRetido;  // the invoice's retained values: no message
    std::size_t mensagens;
  } casos[] = {{true, 0}, {false, 1}};
  for (const Caso &c : casos) {
    testsupport::MensagensCallback cb;
    bool erro = false;
    VerificadorDiferencas v(Informado(), &cb, erro);
    ContextoConferenciaST C;
    C.PAjustarDiferencas = true;
    C.UsarEstesVlrsICMSRet = c.usarRetido;
    C.ImportaST = true;
    C.VAL_BASE_ICM_RETIDO = 300;
    C.VAL_ICMS_RETIDO = 32;
    ListaItens itens{ItemST(100, 10), ItemST(200, 20)};
    itens[1].TemICMSRetARecolher = true;
    itens[1].vlr_base_ICMSRET_ARecol = 5;
    itens[1].vlr_ICMSRET_ARecol = 1;
    TotaisImpostos t;
    t.BaseST = 300;
    t.ValorST = 30;
    t.MaiorBaseST = 1;
    double soma = 0;
    ASSERT_TRUE(ConfereRetidoEFrete(v, C, {}, itens, t, soma));
    EXPECT_DOUBLE_EQ(itens[1].Vlr_ICMS_RT, 22);
    EXPECT_DOUBLE_EQ(t.ValorST, 32);
    EXPECT_DOUBLE_EQ(itens[1].vlr_ICMSRET_ARecol, 3);
    EXPECT_DOUBLE_EQ(t.STARecolher, 3);
    EXPECT_EQ(cb.textos.size(), c.mensagens);
    EXPECT_FALSE(erro);
  }
  // A base adjustment below the to-collect base: that becomes 0, the retained base keeps its value.
  testsupport::MensagensCallback cb;
  bool erro = false;
  VerificadorDiferencas v(Informado(), &cb, erro);
  ContextoConferenciaST C;
  C.PAjustarDiferencas = C.ImportaST = true;
  C.VAL_BASE_ICM_RETIDO = 190;
  C.VAL_ICMS_RETIDO = 20;
  ListaItens itens{ItemST(200, 20)};
  itens[0].TemICMSRetARecolher = true;
  itens[0].vlr_base_ICMSRET_ARecol = 5;
  itens[0].vlr_ICMSRET_ARecol = 1;
  TotaisImpostos t;
  t.BaseST = 200;
  t.ValorST = 20;
  double soma = 0;
  ASSERT_TRUE(ConfereRetidoEFrete(v, C, {}, itens, t, soma));
  EXPECT_DOUBLE_EQ(itens[0].Vlr_Base_ICMS_RT, 190);
  EXPECT_DOUBLE_EQ(itens[0].vlr_base_ICMSRET_ARecol, 0);
  EXPECT_DOUBLE_EQ(itens[0].vlr_ICMSRET_ARecol, 0);

  // Blocking differences stop the consolidation.
  bool erroB = false;
  VerificadorDiferencas b(Informado("S"), &cb, erroB);
  ListaItens outros{ItemST(200, 20)};
  TotaisImpostos u;
  u.BaseST = 200;
  u.ValorST = 20;
  EXPECT_FALSE(ConfereRetidoEFrete(b, C, {}, outros, u, soma));
  EXPECT_TRUE(erroB);
}

TEST(ConferenciaImpostos, FreightICMSBroughtInLineWithTheHeader) {
  // Header freight 100.00 on a code taxing 12 %: 12.00, the items carry 11.99. Under a substitution
  // code the item pass leaves the freight's ICMS out of the items, and the header leaves it out too.
  const struct {
    bool freteDoItem, substituicao;
    double itens, fica;
  } casos[] = {{false, false, 1199, 1200}, {true, false, 1199, 1199}, {false, true, 0, 0}};
  for (const auto &c : casos) {
    SCOPED_TRACE(testing::Message() << "freteDoItem " << c.freteDoItem << " substituicao " << c.substituicao);
    testsupport::MensagensCallback cb;
    bool erro = false;
    VerificadorDiferencas v(Informado(), &cb, erro);
    ContextoConferenciaST C;
    C.FreteUsaCodTributItem = c.freteDoItem;
    C.VAL_FRETE = 100;
    C.CodFSEE[0] = 5353;
    C.AliqFSEE[0] = 12;
    ConsultasImpostos Q;
    Q.CodigoTributacao = [&c](int) {
      return std::optional<RCodigoTributacao>(RCodigoTributacao{100, "1", c.substituicao, ""});
    };
    RItemLista i;
    i.ArredICMS = "S";
    i.Vlr_ICMFreteSeg = c.itens;
    ListaItens itens{i};
    TotaisImpostos t;
    t.ICMSNaoST[0] = c.itens;
    t.ICMSFSEE = 1.005;
    double soma = 0;  // the header holds no component ICMS: the items' sum stands in
    ASSERT_TRUE(ConfereRetidoEFrete(v, C, Q, itens, t, soma));
    EXPECT_DOUBLE_EQ(itens[0].Vlr_ICMFreteSeg, c.fica);
    EXPECT_DOUBLE_EQ(t.ICMSNaoST[0], c.fica);
    EXPECT_DOUBLE_EQ(soma, c.fica / 100);
    EXPECT_DOUBLE_EQ(t.ICMSFSEE, 1.00);
  }
}

// The header freight's ICMS is rounded as the item the consolidation worked on last: the last of
// the list, or the largest-ST-base item once a retained difference was put on it.
TEST(ConferenciaImpostos, FreightICMSRoundedAsTheItemWorkedOnLast) {
  // Freight 100.07 at 12 %: 12.0084, cut to 12.00 or rounded to 12.01.
  struct Caso {
    double retidoInformado;  // the items' retained ICMS is 30.00
    std::size_t atual;
    double freteDoMaior;
  } casos[] = {{30, 1, 1201}, {32, 0, 1200}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.retidoInformado);
    testsupport::MensagensCallback cb;
    bool erro = false;
    VerificadorDiferencas v(Informado(), &cb, erro);
    ContextoConferenciaST C;
    C.PAjustarDiferencas = true;
    C.VAL_BASE_ICM_RETIDO = 300;
    C.VAL_ICMS_RETIDO = c.retidoInformado;
    C.VAL_FRETE = 100.07;
    C.CodFSEE[0] = 5353;
    C.AliqFSEE[0] = 12;
    C.MaiorItem = 1;
    ConsultasImpostos Q;
    Q.CodigoTributacao = [](int) { return std::optional<RCodigoTributacao>(RCodigoTributacao{100, "1", false, ""}); };
    ListaItens itens{ItemST(200, 20), ItemST(100, 10)};
    itens[0].ArredICMS = "N";
    itens[1].ArredICMS = "S";
    TotaisImpostos t;
    t.BaseST = 300;
    t.ValorST = 30;
    t.MaiorBaseST = 0;
    double soma = 0;
    ASSERT_TRUE(ConfereRetidoEFrete(v, C, Q, itens, t, soma));
    EXPECT_EQ(t.ItemAtual, c.atual);
    EXPECT_DOUBLE_EQ(itens[1].Vlr_ICMFreteSeg, c.freteDoMaior);
    EXPECT_DOUBLE_EQ(t.ICMSNaoST[0], c.freteDoMaior);
  }
}

namespace {

struct Totais {
  testsupport::MensagensCallback cb;
  bool erro = false;
  QVariantHash campos;
  bool resultado = false;
  ListaItens itens;
  TotaisImpostos t;
  void Roda(const ContextoTotaisCabecalho &C) {
    VerificadorDiferencas v(Informado(), &cb, erro);
    resultado = TotaisCabecalho(v, C, itens, t, campos);
  }
  double Campo(const char *c) const { return campos.value(QString::fromLatin1(c)).toDouble(); }
};

}  // namespace

TEST(ConferenciaImpostos, HeaderTotalsInDirectAndNormalModes) {
  // Printing: no check, the header takes the item totals.
  Totais d;
  d.itens = {RItemLista{}};
  d.itens[0].ValCBS = 0.9;
  d.t.BaseICMS = 1000.004;
  d.t.ICMS = 120.0051;
  d.t.Isento = 10;
  d.t.PISOutros = 0.22;
  ContextoTotaisCabecalho C;
  C.ImprimeNota = C.PAjustarDiferencas = true;
  C.ICMSInformado = 99;  // would differ
  C.DescontoCabecalho = 12.5;
  d.Roda(C);
  ASSERT_TRUE(d.resultado);
  EXPECT_TRUE(d.cb.textos.isEmpty());
  EXPECT_DOUBLE_EQ(d.Campo("VAL_BASE_ICMS"), 1000);
  EXPECT_DOUBLE_EQ(d.Campo("VAL_ICMS"), 120.01);
  EXPECT_DOUBLE_EQ(d.Campo("VAL_ISENTO"), 10);
  EXPECT_DOUBLE_EQ(d.Campo("PIS_OUTROS"), 0.22);
  EXPECT_DOUBLE_EQ(d.Campo("VAL_CBS"), 0.9);
  EXPECT_DOUBLE_EQ(d.Campo("VALDESCONTO"), 12.5);
  EXPECT_EQ(d.campos.value("CALCULAR_ICMS_ST_BRUTO").toString(), "N");

  // An imported invoice that keeps its own ICMS: with an item writing the operation's own ICMS, the
  // aux-outros totals are added to the header's values, not put in their place.
  for (bool importada : {true, false}) {
    SCOPED_TRACE(importada);
    Totais k;
    k.itens = {RItemLista{}};
    k.t.BaseICMS = 300;
    k.t.ICMS = 36;
    k.t.AuxOutrosBase = 100;
    k.t.AuxOutrosICMS = 12.004;
    k.t.Outros = 150;
    ContextoTotaisCabecalho I;
    I.UsarEstesVlrsICMSNormal = true;
    I.NotaImportada = importada;
    I.ICMSOperacaoPropria = true;
    I.VAL_BASE_ICMS = 1000;
    I.VAL_ICMS = 180.5;
    k.Roda(I);
    ASSERT_TRUE(k.resultado);
    EXPECT_DOUBLE_EQ(k.Campo("VAL_BASE_ICMS"), importada ? 1100 : 400);
    EXPECT_DOUBLE_EQ(k.Campo("VAL_ICMS"), importada ? 192.5 : 48);
    EXPECT_DOUBLE_EQ(k.Campo("VAL_OUTROS_ICMS"), 50);
    EXPECT_FALSE(k.campos.contains("BASE_ICMS_AUX_OUTROS"));
  }

  // Normal mode: items with an aux-outros base and an empty header take it without a message; the
  // informed ICMS is checked only when adjusting, the totals are written either way.
  for (bool ajusta : {false, true}) {
    Totais n;
    n.itens = {RItemLista{}, RItemLista{}};
    n.itens[1].Vlr_ICMS = 1200;
    n.t.MaiorICMS = 1;
    n.t.AuxOutrosBase = 100;
    n.t.AuxOutrosICMS = 12;
    n.t.BaseICMS = 100;
    n.t.ICMS = 12;
    ContextoTotaisCabecalho N;
    N.PAjustarDiferencas = ajusta;
    N.ICMSInformado = 12.03;
    N.BaseICMSInformada = 100;
    n.Roda(N);
    ASSERT_TRUE(n.resultado);
    EXPECT_DOUBLE_EQ(n.Campo("BASE_ICMS_AUX_OUTROS"), 100);
    EXPECT_DOUBLE_EQ(n.Campo("VALOR_ICMS_AUX_OUTROS"), 12);
    EXPECT_EQ(n.cb.textos.size(), ajusta ? 1 : 0);
    EXPECT_DOUBLE_EQ(n.itens[1].Vlr_ICMS, ajusta ? 1203 : 1200);
    EXPECT_DOUBLE_EQ(n.Campo("VAL_ICMS"), ajusta ? 12.03 : 12);
  }
}

// An invoice with an ordinary taxed item beside one that records the own operation's ICMS: the
// header holds both ICMS, whether printed (no check), checked and adjusted, or checked without
// adjusting the ICMS (the header then takes the item totals as it does without such an item).
TEST(ConferenciaImpostos, OwnOperationICMSJoinsTheOrdinaryItemsInBothModes) {
  const struct {
    const char *caso;
    bool imprime, ajusta;
  } casos[] = {{"impressa", true, true}, {"conferida", false, true}, {"conferida sem ajuste", false, false}};
  for (const auto &[caso, imprime, ajusta] : casos) {
    SCOPED_TRACE(caso);
    Totais k;
    k.itens = {RItemLista{}, RItemLista{}};
    k.itens[0].Vlr_ICMS = 3673;  // hundredths
    k.itens[0].Vlr_Base_ICMS = 306.1;
    k.itens[1].Valor_ICMS_Aux_Outros = 5.508;
    k.itens[1].VlrBase_ICMS_Aux_Outros = 45.9;
    k.t.MaiorICMS = 0;
    k.t.MaiorAuxOutros = 1;
    k.t.BaseICMS = 306.1;
    k.t.ICMS = 36.73;
    k.t.AuxOutrosBase = 45.9;
    k.t.AuxOutrosICMS = 5.508;
    k.t.Outros = 150;
    ContextoTotaisCabecalho C;
    C.ImprimeNota = imprime;
    C.PAjustarDiferencas = ajusta;
    C.ICMSOperacaoPropria = true;
    // Without adjusting, the informed values are not checked: ones that differ change nothing.
    C.ICMSInformado = ajusta ? 36.73 : 20;
    C.BaseICMSInformada = ajusta ? 306.1 : 200;
    C.BASE_ICMS_AUX_OUTROS = 45.9;
    C.VALOR_ICMS_AUX_OUTROS = 5.508;
    k.Roda(C);
    ASSERT_TRUE(k.resultado);
    EXPECT_TRUE(k.cb.textos.isEmpty());
    EXPECT_DOUBLE_EQ(k.Campo("VAL_BASE_ICMS"), 352.0);  // 306.10 + 45.90
    EXPECT_DOUBLE_EQ(k.Campo("VAL_ICMS"), 42.24);       // 36.73 + 5.51
    EXPECT_DOUBLE_EQ(k.Campo("VAL_OUTROS_ICMS"), 104.1);
  }
}

TEST(ConferenciaImpostos, FreightGroupHeaderFields) {
  // The item's code for freight and nothing of the four on the header: a stale FSEE base goes.
  Totais s;
  s.itens = {RItemLista{}};
  ContextoTotaisCabecalho C;
  C.ImprimeNota = C.FreteUsaCodTributItem = true;
  C.BASE_ICMS_FSEE = 10;
  s.Roda(C);
  EXPECT_TRUE(s.campos.contains("BASE_ICMS_FSEE"));
  EXPECT_DOUBLE_EQ(s.Campo("BASE_ICMS_FSEE"), 0);
  EXPECT_FALSE(s.campos.contains("VAL_OUTROS_FSEE"));

  // Nothing of the four, no FSEE totals, and a header that held no FSEE ICMS or deferred value
  // before this pass: the component ICMS sum and the items' deferred FSEE the pass has just put
  // there are what the header holds when the stale values are cleared, so they go too.
  for (bool normal : {false, true}) {
    SCOPED_TRACE(normal);
    Totais z;
    z.itens = {RItemLista{}};
    z.t.DiferidoFSEEItens = 2.5;
    ContextoTotaisCabecalho Z;
    Z.ImprimeNota = !normal;
    Z.FreteUsaCodTributItem = true;
    Z.SomaICMSComponentes = 5;  // stale VAL_ICMS_FRETE on the header
    z.Roda(Z);
    ASSERT_TRUE(z.resultado);
    EXPECT_TRUE(z.campos.contains("VAL_ICM_FRETE_SEGURO"));
    EXPECT_DOUBLE_EQ(z.Campo("VAL_ICM_FRETE_SEGURO"), 0);
    if (!normal) {
      EXPECT_DOUBLE_EQ(z.Campo("VAL_ICMS_DIFERIDO_FSEE"), 0);
    }
    // With an FSEE ICMS total the component sum stays.
    z.t.ICMSFSEE = 3;
    z.Roda(Z);
    EXPECT_DOUBLE_EQ(z.Campo("VAL_ICM_FRETE_SEGURO"), 5);
  }

  // With freight: the FSEE totals, and the component fields cleared.
  Totais f;
  f.itens = {RItemLista{}};
  f.t.BaseFSEE = 50;
  f.t.ICMSFSEE = 6;
  C.VAL_FRETE = 50;
  f.Roda(C);
  EXPECT_DOUBLE_EQ(f.Campo("BASE_ICMS_FSEE"), 50);
  EXPECT_DOUBLE_EQ(f.Campo("VAL_ICM_FRETE_SEGURO"), 6);
  EXPECT_TRUE(f.campos.contains("DIF_ICMS_RED_ENC_FINANCEIRO"));

  // Freight on the header's own codes: the group is cleared and the freight base total kept.
  Totais h;
  h.itens = {RItemLista{}};
  h.t.BaseFrete = 83.37;
  C.FreteUsaCodTributItem = false;
  h.Roda(C);
  EXPECT_DOUBLE_EQ(h.Campo("VAL_ICM_FRETE_SEGURO"), 0);
  EXPECT_DOUBLE_EQ(h.Campo("VAL_ICMS_OUTROS_FRETE"), 83.37);
}

// The item tax pass and the retained-ICMS refund of an incoming invoice, on hand-worked figures.
// Vlr_ICMS, Vlr_PIS and the PIS outros value are in hundredths after the pass; the freight
// group's shares are in hundredths throughout.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "common/zynutils/Numeros.h"
#include "modules/stock/consolidation/PassagemImpostos.h"
#include "modules/stock/consolidation/RessarcimentoST.h"

using namespace consolidacao;

namespace {

RItemLista Tributado(double Total, double Aliq) {
  RItemLista i;
  i.OperFiscal = 1;
  i.Tributado = true;
  i.Vlr_Total = Total;
  i.AliqICMS = Aliq;
  i.BaseICMS = 100;
  i.ArredICMS = QStringLiteral("S");
  return i;
}

void ICMSProprio(const ContextoImpostos &C, ListaItens &Itens) {
  TotaisImpostos t = IniciaTotais(C);
  for (std::size_t i = 0; i < Itens.size(); ++i) BlocoICMSProprio(C, {}, Itens, i, t);
}

}  // namespace

TEST(PassagemImpostos, LastItemTakesTheInformedRemainderWithinFiveCents) {
  struct Caso {
    double valICMS;
    bool ultimoTributado;
    double esperado;  // hundredths
  } casos[] = {{36.01, true, 1201}, {36.10, true, 1200}, {35.99, true, 1199}, {0, true, 1200}, {36.01, false, 0}};
  for (const Caso &c : casos) {
    ContextoImpostos C;
    C.VAL_ICMS = c.valICMS;
    ListaItens itens{Tributado(100, 12), Tributado(100, 12), Tributado(100, 12)};
    if (!c.ultimoTributado) itens[2].OperFiscal = 2;
    ICMSProprio(C, itens);
    EXPECT_DOUBLE_EQ(itens[0].Vlr_ICMS, 1200) << c.valICMS;
    EXPECT_DOUBLE_EQ(itens[2].Vlr_ICMS, c.esperado) << c.valICMS;
  }
  // The last item that computes its ICMS takes the cent, wherever exempt goods stand: the same
  // invoice ending in an exempt part (or in a part of the tax-burden ST shortcut) gives 36.01 too.
  for (bool cargaST : {false, true}) {
    ContextoImpostos C;
    C.VAL_ICMS = 36.01;
    C.EstPecas_ST = true;
    ListaItens itens{Tributado(100, 12), Tributado(50, 0), Tributado(100, 12), Tributado(100, 12), Tributado(45.90, 12)};
    itens[1].OperFiscal = 2;
    if (cargaST)
      itens[4].CalculaSTCargaTrib = itens[4].TemICMSRetARecolher = true;
    else
      itens[4].OperFiscal = 2;
    ICMSProprio(C, itens);
    EXPECT_DOUBLE_EQ(itens[2].Vlr_ICMS, 1200) << cargaST;
    EXPECT_DOUBLE_EQ(itens[3].Vlr_ICMS, 1201) << cargaST;
  }
}

// The deferral is a share of the ICMS the item (or its freight group) carries, whatever part of
// the value formed that ICMS's base: a full deferral leaves nothing due on a reduced base too.
TEST(PassagemImpostos, DeferralTakesItsShareOfTheComputedICMS) {
  struct Caso {
    double total, baseICMS, diferimento;
    double diferido, icms;  // icms in hundredths
  } casos[] = {
      {100, 100, 100, 12, 0},
      {100, 60, 100, 7.20, 0},         // ICMS 7.20 on a 60 % base, all of it deferred
      {45.90, 60, 33.33, 1.10, 220},   // 27.54 x 12 % = 3.30; a third of it is 1.10
      {45.90, 100, 0, 0, 551},         // no deferral: 5.508 -> 5.51
  };
  for (const Caso &c : casos) {
    ContextoImpostos C;
    ListaItens itens{Tributado(c.total, 12)};
    itens[0].BaseICMS = c.baseICMS;
    itens[0].AliqICMSDiferimento = c.diferimento;
    ICMSProprio(C, itens);
    EXPECT_NEAR(itens[0].Vlr_ICMSDiferido, c.diferido, 1e-9) << c.baseICMS << ' ' << c.diferimento;
    EXPECT_NEAR(itens[0].Vlr_ICMS, c.icms, 1e-9) << c.baseICMS << ' ' << c.diferimento;
  }

  // The freight group's ICMS under the item's tax code (60 % base): 100.00 of freight carries
  // 7.20, and a full deferral takes all of it.
  ContextoImpostos C;
  C.FreteUsaCodTributItem = true;
  ConsultasImpostos Q;
  Q.CodigoTributacao = [](int) -> std::optional<RCodigoTributacao> { return RCodigoTributacao{60, "1", false, ""}; };
  ListaItens itens{Tributado(100, 12)};
  itens[0].BaseICMS = 60;
  itens[0].AliqICMSDiferimento = 100;
  itens[0].Vlr_Frete = 10000;
  TotaisImpostos t = IniciaTotais(C);
  BlocoICMSFSEE(C, Q, itens, 0, t);
  EXPECT_NEAR(itens[0].ValICMSDiferidoFSEE, 7.20, 1e-9);
  EXPECT_NEAR(itens[0].ValICMSFSEE, 0, 1e-9);
  EXPECT_NEAR(t.DiferidoFSEE, 7.20, 1e-9);
}

// An item that skips the own-ICMS computation keeps the ICMS its row brought; it leaves the
// block in hundredths like every other item's, so 12.34 is not written back as 0.12.
TEST(PassagemImpostos, ShortcutItemsKeepTheirICMSInHundredths) {
  struct Caso {
    const char *nome;
    std::function<void(ContextoImpostos &, RItemLista &)> prepara;
  } casos[] = {
      {"ST charge, informed ICMS",
       [](ContextoImpostos &C, RItemLista &i) {
         C.ConsideraICMSSTXML = C.EstPecas_ST = true;
         i.CalculaSTCargaTrib = i.TemICMSRetARecolher = true;
       }},
      {"ST charge, tax-burden base",
       [](ContextoImpostos &C, RItemLista &i) {
         C.EstPecas_ST = true;
         i.CalculaSTCargaTrib = i.TemICMSRetARecolher = i.CalcBCICMSCargaTrib = true;
       }},
      {"imported goods, informed ICMS",
       [](ContextoImpostos &C, RItemLista &) {
         C.ConsideraICMSSTXML = C.UsarEstesVlrsICMSOutros = C.NotaImportada = true;
       }},
      {"no shortcut, informed ICMS", [](ContextoImpostos &C, RItemLista &) { C.ConsideraICMSSTXML = true; }},
  };
  for (const Caso &c : casos) {
    ContextoImpostos C;
    RItemLista item = Tributado(45.90, 12);
    item.Vlr_ICMS = 12.34;
    c.prepara(C, item);
    ListaItens itens{item, item};
    ICMSProprio(C, itens);
    EXPECT_NEAR(itens[0].Vlr_ICMS, 1234, 1e-9) << c.nome;
    EXPECT_NEAR(itens[1].Vlr_ICMS, 1234, 1e-9) << c.nome;
  }
}

TEST(PassagemImpostos, ReducedBaseAndExemptOrOtherValues) {
  // Base 60 % of 100.00 at 12 %: ICMS 7.20; 40.00 left out of the base.
  for (bool outros : {false, true}) {
    ContextoImpostos C;
    C.DivisaoOutros = outros;
    ListaItens itens{Tributado(100, 12)};
    itens[0].BaseICMS = 60;
    ICMSProprio(C, itens);
    EXPECT_DOUBLE_EQ(itens[0].Vlr_ICMS, 720);
    EXPECT_DOUBLE_EQ(outros ? itens[0].Vlr_Outros : itens[0].Vlr_Isento, 40);
    EXPECT_DOUBLE_EQ(outros ? itens[0].Vlr_Isento : itens[0].Vlr_Outros, 0);
  }
  // A reduced-base invoice records what the full base would have carried in excess.
  ContextoImpostos C;
  C.BaseCalculoReduzida = true;
  ListaItens itens{Tributado(100, 12), Tributado(50, 12)};
  for (auto &i : itens) i.BaseICMS = 60;
  TotaisImpostos t = IniciaTotais(C);
  for (std::size_t i = 0; i < 2; ++i) BlocoICMSProprio(C, {}, itens, i, t);
  EXPECT_DOUBLE_EQ(itens[0].Vlr_Isento + itens[0].Vlr_Outros, 0);
  EXPECT_DOUBLE_EQ(itens[0].Diferenca_ICMS_Reduzido, 4.80);
  EXPECT_DOUBLE_EQ(itens[1].Diferenca_ICMS_Reduzido, 2.40);
  EXPECT_NEAR(t.DiferencaReduzido, 7.20, 1e-9);
  EXPECT_EQ(t.MaiorReduzido, 0u);
}

// An item on the ST charge shortcut holds its value once, in the column of its own operation: an
// exempt one as exempt, an other one as other, a taxed one as other. An exempt item kept it as
// other too, so the invoice's exempt and other totals carried it twice.
TEST(PassagemImpostos, ItemOnTheChargeShortcutHoldsItsValueOnce) {
  struct Caso {
    int operacao;
    double isento, outros;  // of the two items: 30.60 (45.90 less a third) and 90.00
  } casos[] = {{2, 120.60, 0}, {3, 0, 120.60}, {1, 0, 120.60}};
  for (const Caso &c : casos) {
    ContextoImpostos C;
    C.EstPecas_ST = true;
    ListaItens itens{Tributado(45.90, 12), Tributado(100, 12)};
    itens[0].Vlr_Desc = 1530;  // 15.30
    itens[1].Vlr_Desc = 1000;  // 10.00
    for (RItemLista &i : itens) {
      i.OperFiscal = c.operacao;
      i.Tributado = c.operacao == 1;
      i.CalculaSTCargaTrib = i.TemICMSRetARecolher = true;
    }
    TotaisImpostos t = IniciaTotais(C);
    for (std::size_t i = 0; i < itens.size(); ++i) {
      BlocoICMSProprio(C, {}, itens, i, t);
      BlocoBaseICMS(C, itens, i, t);
    }
    EXPECT_NEAR(itens[0].Vlr_Isento + itens[0].Vlr_Outros, 30.60, 1e-9) << c.operacao;
    EXPECT_NEAR(itens[1].Vlr_Isento + itens[1].Vlr_Outros, 90, 1e-9) << c.operacao;
    EXPECT_NEAR(t.Isento, c.isento, 1e-9) << c.operacao;
    EXPECT_NEAR(t.Outros, c.outros, 1e-9) << c.operacao;
  }
}

TEST(PassagemImpostos, RoundedOrCutByTheItemsSwitch) {
  EXPECT_DOUBLE_EQ(ArredondaUmValor("S", 17.0051), 17.01);
  EXPECT_DOUBLE_EQ(ArredondaUmValor("N", 17.0051), 17.00);
  EXPECT_DOUBLE_EQ(ArredondaUmValor("", 17.0051), 17.00);

  // Anticipated ICMS of 100.03: 17 % inside (17.0051) less 7 % of origin (7.0021).
  struct Caso {
    const char *arred;
    double antecipado, auxOutros;
  } casos[] = {{"S", 10.01, 17.01}, {"N", 10.00, 17.00}, {"", 10.00, 17.01}};
  for (const Caso &c : casos) {
    ContextoImpostos C;
    RItemLista i = Tributado(100.03, 17);
    i.ArredICMS = c.arred;
    i.Calcula_icms_antecipado = "S";
    i.Aliq_icms_antecipado_interna = 17;
    i.Aliq_icms_antecipado_nf_origem = 7;
    ListaItens itens{i};
    ICMSProprio(C, itens);
    EXPECT_NEAR(itens[0].Val_icms_antecipado, c.antecipado, 1e-9) << c.arred;

    double base = 0, valor = 0;
    CalculaBaseValorICMS(c.arred, -2, base, valor, 17, 100, 100.03);
    EXPECT_DOUBLE_EQ(base, 100.03);
    EXPECT_DOUBLE_EQ(valor, c.auxOutros) << c.arred;
  }
}

TEST(PassagemImpostos, ICMSOfFreightAndTheLike) {
  const RCodigoTributacao base60{60, "1", false, "I"};
  struct Caso {
    const char *reduz;
    RCodigoTributacao codigo;
    double icms, base, isento, outros, reduzido;
  } casos[] = {
      {"N", base60, 7.20, 60, 40, 0, 0},
      {"S", base60, 7.20, 100, 0, 0, 4.80},
      {"S", {60, "1", false, "O"}, 7.20, 100, 0, 0, 4.80},
      {"N", {100, "3", true, ""}, 0, 0, 0, 100, 0},
      {"N", {100, "2", false, ""}, 0, 0, 100, 0, 0},
  };
  for (const Caso &c : casos) {
    const ResultadoICMSFSEE r = CalculaICMSFSEE("S", c.reduz, 100, 12, c.codigo);
    EXPECT_DOUBLE_EQ(r.ICMS, c.icms) << c.reduz << c.codigo.OPERACAO_FISCAL.toStdString();
    EXPECT_DOUBLE_EQ(r.Base, c.base);
    EXPECT_DOUBLE_EQ(r.Isento, c.isento);
    EXPECT_DOUBLE_EQ(r.Outros, c.outros);
    EXPECT_NEAR(r.ICMSReduzido, c.reduzido, 1e-9);
    EXPECT_EQ(r.Substituicao, c.codigo.SUBSTITUICAO);
  }
  const ResultadoICMSFSEE nada = CalculaICMSFSEE("S", "N", 100, 12, std::nullopt);
  EXPECT_EQ(nada.ICMS + nada.Base + nada.Isento + nada.Outros, 0);
}

TEST(PassagemImpostos, ComponentICMSAndFreightTotalsOnTheHeadersCode) {
  // Freight 33.37 at 18 % on the header's freight code: 6.0066 -> 6.01 (601 hundredths);
  // insurance 10.25 at 18 % on a substitution code stays off the item's freight ICMS.
  ContextoImpostos C;
  C.CFOP_ICMS_FRETE = 5353;
  C.CodFSEE[1] = 60;
  C.AliqFSEE[1] = 18;
  ConsultasImpostos Q;
  Q.AliquotaICMS = [](int cfop) { return cfop == 5353 ? 18.0 : 0.0; };
  Q.CodigoTributacao = [](int cod) -> std::optional<RCodigoTributacao> {
    if (cod == 5353) return RCodigoTributacao{100, "1", false, ""};
    if (cod == 60) return RCodigoTributacao{100, "1", true, ""};
    return std::nullopt;
  };
  ListaItens itens{Tributado(100, 12)};
  itens[0].Vlr_Frete = 3337;
  itens[0].Vlr_Seguro = 1025;
  TotaisImpostos t = IniciaTotais(C);
  BlocoICMSFSEE(C, Q, itens, 0, t);
  EXPECT_DOUBLE_EQ(itens[0].Vlr_ICMFreteSeg, 601);
  EXPECT_DOUBLE_EQ(itens[0].Base_ICMS_FSE, 33.37);
  EXPECT_DOUBLE_EQ(t.ICMSNaoST[0], 601);
  EXPECT_DOUBLE_EQ(t.ICMSNaoST[1], 0);
  EXPECT_DOUBLE_EQ(t.BaseFrete, 33.37);
}

TEST(PassagemImpostos, ICMSBaseOffInvoiceAndPisOutros) {
  ContextoImpostos C;
  C.ModoPisCofins = "S";
  C.ExcluirICMSBasePisCofins = true;
  RItemLista i = Tributado(100, 12);
  i.Vlr_ICMS = 1200;
  i.Vlr_Frete = 1000;
  i.Vlr_Seguro = 500;
  i.Vlr_ICMFreteSeg = 180;
  i.BasePIS = i.BaseCOFINS = 100;
  i.PctPISItem = 1.65;
  i.PctCOFINSItem = 7.6;
  i.CalculaICMSNaogravaNaNF = true;
  ListaItens itens{i};
  TotaisImpostos t = IniciaTotais(C);
  BlocoBaseICMS(C, itens, 0, t);
  const RItemLista &r = itens[0];
  EXPECT_DOUBLE_EQ(r.Base_PISOutros, 13.20);
  EXPECT_DOUBLE_EQ(r.Vlr_PISOutros, 22);
  EXPECT_DOUBLE_EQ(r.Vlr_COFINSOutros, 100);  // 13.20 x 7.6 % = 1.0032
  EXPECT_DOUBLE_EQ(t.PISOutros, 0.22);
  // ICMS kept off the invoice moves into the aux-outros values.
  EXPECT_DOUBLE_EQ(r.VlrBase_ICMS_Aux_Outros, 100);
  EXPECT_DOUBLE_EQ(r.Valor_ICMS_Aux_Outros, 12);
  EXPECT_DOUBLE_EQ(r.Vlr_Outros, 100);
  EXPECT_DOUBLE_EQ(r.Aliq_ICMS_Aux_Outros, 12);
  EXPECT_EQ(r.Vlr_Base_ICMS + r.Vlr_ICMS + r.AliqICMS, 0);
  EXPECT_TRUE(t.ICMSForaDaNota);
  EXPECT_DOUBLE_EQ(t.AuxOutrosICMS, 12);

  // Imported goods: nothing of ICMS base or PIS outros here.
  C.NotaImportada = true;
  itens = {Tributado(100, 12)};
  itens[0].Vlr_ICMS = 1200;
  itens[0].Vlr_Frete = 1000;
  itens[0].BasePIS = 100;
  itens[0].PctPISItem = 1.65;
  t = IniciaTotais(C);
  BlocoBaseICMS(C, itens, 0, t);
  EXPECT_EQ(itens[0].Vlr_Base_ICMS + itens[0].Vlr_ICMS + itens[0].Vlr_PISOutros, 0);
}

// The remainder goes to the last item that shares, wherever goods without substitution stand
// (first, or last of the list): 33.33 + 33.33 + 33.34 add up to the header's 100.00, of the
// retained value and of its base.
TEST(PassagemImpostos, HeaderRetainedICMSSpreadWithTheRemainderOnTheLastItem) {
  for (bool primeiroSemST : {false, true})
    for (bool ultimoSemST : {false, true}) {
      ContextoImpostos C;
      C.PAjustarDiferencas = C.UsarEstesVlrsICMSRet = true;
      C.VAL_ICMS_RETIDO = 100;
      C.VAL_BASE_ICM_RETIDO = 100;
      C.SomaItensST = 300;
      ListaItens itens;
      if (primeiroSemST) itens.push_back(Tributado(50, 12));
      for (int k = 0; k < 3; ++k) {
        itens.push_back(Tributado(100, 12));
        itens.back().ICMSRet_por_Subst = true;
      }
      if (ultimoSemST) itens.push_back(Tributado(45.90, 12));
      TotaisImpostos t = IniciaTotais(C);
      for (std::size_t i = 0; i < itens.size(); ++i) BlocoICMSRetido(C, {}, itens, i, t);
      const std::size_t p = primeiroSemST ? 1 : 0;
      // The base as the value: 33.33, 33.33 and 33.34, or the header rewritten from the items
      // would say 99.99.
      EXPECT_NEAR(itens[p].Vlr_Base_ICMS_RT + itens[p + 1].Vlr_Base_ICMS_RT + itens[p + 2].Vlr_Base_ICMS_RT,
                  C.VAL_BASE_ICM_RETIDO, 1e-9)
          << primeiroSemST << ultimoSemST;
      EXPECT_DOUBLE_EQ(itens[p].Vlr_Base_ICMS_RT, 33.33);
      EXPECT_DOUBLE_EQ(itens[p].Vlr_ICMS_RT, 33.33);
      EXPECT_DOUBLE_EQ(itens[p + 1].Vlr_ICMS_RT, 33.33);
      EXPECT_NEAR(itens[p + 2].Vlr_ICMS_RT, 33.34, 1e-9) << primeiroSemST << ultimoSemST;
      if (primeiroSemST) EXPECT_DOUBLE_EQ(itens[0].Vlr_ICMS_RT, 0);
      if (ultimoSemST) EXPECT_DOUBLE_EQ(itens.back().Vlr_ICMS_RT, 0);
    }
  // An item the first pass sums (substitution to collect with the supplier's ST base) but that
  // takes no share without the import switch: the base goes out whole, as the value does
  // (45.90 over 100.00 that shares and 100.00 that does not: 45.90 of both to the first).
  {
    ContextoImpostos C;
    C.PAjustarDiferencas = C.UsarEstesVlrsICMSRet = true;
    C.VAL_ICMS_RETIDO = C.VAL_BASE_ICM_RETIDO = 45.90;
    C.SomaItensST = 200;
    ListaItens itens{Tributado(100, 12), Tributado(100, 12)};
    for (RItemLista &i : itens) i.ICMSRet_por_Subst = true;
    itens[1].TemICMSRetARecolher = true;
    itens[1].Vlr_Base_ICMS_RT_IMPORTADO_NFE = 80;
    TotaisImpostos t = IniciaTotais(C);
    for (std::size_t i = 0; i < itens.size(); ++i) BlocoICMSRetido(C, {}, itens, i, t);
    EXPECT_NEAR(itens[0].Vlr_ICMS_RT, 45.90, 1e-9);
    EXPECT_NEAR(itens[0].Vlr_Base_ICMS_RT, 45.90, 1e-9);
  }
  // A printed invoice without substitution goods to prorate by: no share, no division by zero.
  ContextoImpostos C;
  C.PAjustarDiferencas = C.UsarEstesVlrsICMSRet = true;
  C.VAL_BASE_ICM_RETIDO = 100;
  ListaItens itens{Tributado(100, 12)};
  itens[0].ICMSRet_por_Subst = true;
  TotaisImpostos t = IniciaTotais(C);
  BlocoICMSRetido(C, {}, itens, 0, t);
  EXPECT_DOUBLE_EQ(itens[0].Vlr_Base_ICMS_RT, 0);
}

TEST(PassagemImpostos, ComputedSTAgainstTheSuppliersXML) {
  EXPECT_DOUBLE_EQ(EscolheValorImportado(150.01, 150.00), 150.01);
  EXPECT_DOUBLE_EQ(EscolheValorImportado(149.99, 150.00), 149.99);
  EXPECT_DOUBLE_EQ(EscolheValorImportado(149.98, 150.00), 150.00);
  EXPECT_DOUBLE_EQ(EscolheValorImportado(150.50, 150.00), 150.50);  // one-sided

  // 100.00 with 50 % margin: ST base 150.00; 18 % of it less own ICMS 12.00 = 15.00.
  for (double xml : {150.01, 149.98}) {
    ContextoImpostos C;
    C.PAjustarDiferencas = C.EstPecas_ST = true;
    ListaItens itens{Tributado(100, 12)};
    itens[0].PctICMSRet = 18;
    itens[0].PctMargemLucroItem = 50;
    itens[0].Valor_ICMS_Aux_Outros = 12;
    itens[0].Vlr_Base_ICMS_RT_IMPORTADO_NFE = xml;
    TotaisImpostos t = IniciaTotais(C);
    BlocoICMSRetido(C, {}, itens, 0, t);
    const double base = xml > 150 ? 150.01 : 150.00;
    EXPECT_DOUBLE_EQ(itens[0].Vlr_Base_ICMS_RT, base) << xml;
    EXPECT_DOUBLE_EQ(itens[0].Vlr_ICMS_RT, 15.00) << xml;
    EXPECT_DOUBLE_EQ(t.BaseST, base);
  }
}

TEST(PassagemImpostos, TaxBurdenSTToCollectAndPovertyFund) {
  ContextoImpostos C;
  C.PAjustarDiferencas = C.EstPecas_ST = true;
  ConsultasImpostos Q;
  Q.PctAcrescimoCargaTributaria = [](int cod) { return cod == 7 ? 5.0 : 0.0; };
  ListaItens itens{Tributado(200, 12)};
  itens[0].CodTributacao = 7;
  itens[0].CalculaSTCargaTrib = true;
  TotaisImpostos t = IniciaTotais(C);
  BlocoICMSRetido(C, Q, itens, 0, t);
  EXPECT_DOUBLE_EQ(itens[0].vlr_base_ICMSRET_ARecol, 200);
  EXPECT_DOUBLE_EQ(itens[0].vlr_ICMSRET_ARecol, 10);

  // The poverty fund: 2 % of the ST base 100.00 comes off the retained ICMS, except on a return
  // or a transfer, where the item's fund value stands and is not deducted.
  struct Caso {
    const char *subtipo;
    double fundo, retido;
  } casos[] = {{"N", 2, 16}, {"D", 0.5, 18}, {"T", 0.5, 18}};
  for (const Caso &c : casos) {
    ContextoImpostos D;
    D.PAjustarDiferencas = D.EstPecas_ST = true;
    D.Subtipo = c.subtipo;
    ListaItens st{Tributado(100, 12)};
    st[0].PctICMSRet = 18;
    st[0].AliqICMSCombPobre = 2;
    st[0].ValICMSCombPobreza = 0.5;
    TotaisImpostos u = IniciaTotais(D);
    BlocoICMSRetido(D, {}, st, 0, u);
    EXPECT_DOUBLE_EQ(st[0].ValICMSCombPobreza, c.fundo) << c.subtipo;
    EXPECT_DOUBLE_EQ(st[0].Vlr_ICMS_RT, c.retido) << c.subtipo;
  }
}

TEST(PassagemImpostos, PisCofinsBaseNeverBelowZero) {
  struct Caso {
    const char *nome;
    double icms;  // hundredths
    double credito;
    double pis;   // hundredths
  } casos[] = {
      {"ICMS out of the base", 1200, 0, 145},   // (100 - 12) x 1.65 % = 1.452
      {"ICMS above the value", 15000, 0, 0},
      {"Simples credit above the value", 0, 150, 0},
  };
  for (const Caso &c : casos) {
    ContextoImpostos C;
    C.ModoPisCofins = "S";
    C.PAjustarDiferencas = C.ExcluirICMSBasePisCofins = true;
    ListaItens itens{Tributado(100, 12)};
    itens[0].Vlr_ICMS = c.icms;
    itens[0].Val_Credito_ICMS_Simples_Nac = c.credito;
    itens[0].BasePIS = 100;
    itens[0].PctPISItem = 1.65;
    TotaisImpostos t = IniciaTotais(C);
    BlocoPisCofinsImportados(C, itens, 0, t);
    EXPECT_DOUBLE_EQ(itens[0].Vlr_PIS, c.pis) << c.nome;
    EXPECT_GE(itens[0].Vlr_Base_PIS, 0) << c.nome;
  }
  // No PIS/COFINS for the transaction (a return included: a Zona Franca return of a final consumer
  // turns the switch off for returns only); a return that calculates them keeps what the first
  // pass read, in cents like every other item's (the cost takes them as cents).
  struct Retorno {
    const char *modo;
    const char *subtipo;
    double pis, base;
  } retornos[] = {
      {"N", "N", 0, 0},
      {"S", "D", 1530, 100},
      {"N", "D", 0, 0},
  };
  for (const Retorno &r : retornos) {
    ContextoImpostos C;
    C.PAjustarDiferencas = true;
    C.ModoPisCofins = r.modo;
    C.Subtipo = r.subtipo;
    ListaItens itens{Tributado(100, 12)};
    itens[0].Vlr_PIS = 15.30;  // a third of 45.90
    itens[0].Vlr_Base_PIS = 100;
    itens[0].BasePIS = 100;
    itens[0].PctPISItem = 1.65;
    itens[0].Vlr_COFINS = 7.6;
    itens[0].Vlr_Base_COFINS = 100;
    TotaisImpostos t = IniciaTotais(C);
    BlocoPisCofinsImportados(C, itens, 0, t);
    EXPECT_DOUBLE_EQ(itens[0].Vlr_PIS, r.pis) << r.modo << r.subtipo;
    EXPECT_DOUBLE_EQ(itens[0].Vlr_Base_PIS, r.base) << r.modo << r.subtipo;
    EXPECT_DOUBLE_EQ(itens[0].Vlr_COFINS, r.pis == 0 ? 0 : 760) << r.modo << r.subtipo;
    EXPECT_DOUBLE_EQ(itens[0].Vlr_Base_COFINS, r.base) << r.modo << r.subtipo;
  }
}

TEST(PassagemImpostos, ImportedGoodsICMSOnTheCustomsValue) {
  EXPECT_DOUBLE_EQ(CalculaBasePorDentro(2, 18, 820), 1000);

  // 700.00 goods + 120.00 customs expenses (the whole header's) = 820.00 customs value.
  for (double totMercadoria : {700.0, 0.0}) {
    ContextoImpostos C;
    C.NotaImportada = true;
    C.ModoPisCofins = "N";
    C.TOT_MERCADORIA = totMercadoria;
    C.VAL_DESP_ADUANEIRA = 120;
    C.EstPecas_ST = true;
    ListaItens itens{Tributado(700, 18)};
    itens[0].PctICMSRet = 20;
    TotaisImpostos t = IniciaTotais(C);
    BlocoPisCofinsImportados(C, itens, 0, t);
    if (totMercadoria == 0) {  // printing without a goods total: no customs share, no NaN
      EXPECT_DOUBLE_EQ(itens[0].Vlr_Base_ICMS, CalculaBasePorDentro(2, 18, 700));
      continue;
    }
    EXPECT_DOUBLE_EQ(itens[0].Vlr_Base_ICMS, 1000);
    EXPECT_DOUBLE_EQ(itens[0].Vlr_ICMS, 18000);
    EXPECT_DOUBLE_EQ(t.ICMS, 180);
    EXPECT_DOUBLE_EQ(itens[0].Vlr_Base_ICMS_RT, 820);
    EXPECT_DOUBLE_EQ(itens[0].Vlr_ICMS_RT, -16);  // 164.00 - 180.00
  }
}

// The header's customs expenses and COFINS increase split over three equal items add up to the
// header's: 100.00 in thirds is 33.33, 33.33 and 33.34, not a cent short.
TEST(PassagemImpostos, ImportedGoodsCustomsSharesAddUpToTheHeader) {
  for (bool goodsMatch : {true, false}) {
    ContextoImpostos C;
    C.NotaImportada = true;
    C.ModoPisCofins = "N";
    C.TOT_MERCADORIA = goodsMatch ? 300 : 400;  // a header goods total above the items': shares stay by proportion
    C.VAL_DESP_ADUANEIRA = 100;
    C.VAL_MAJORACAO_COFINS = 45.90;
    C.EstPecas_ST = true;
    ListaItens itens{Tributado(100, 0), Tributado(100, 0), Tributado(100, 0)};
    for (RItemLista &it : itens) it.PctICMSRet = 10;
    TotaisImpostos t = IniciaTotais(C);
    for (std::size_t i = 0; i < itens.size(); ++i) BlocoPisCofinsImportados(C, itens, i, t);
    if (goodsMatch) {
      EXPECT_NEAR(itens[0].Vlr_Base_ICMS_RT, 100 + 33.33 + 15.30, 1e-9);
      EXPECT_NEAR(itens[2].Vlr_Base_ICMS_RT, 100 + 33.34 + 15.30, 1e-9);
      EXPECT_NEAR(t.BaseST, 300 + 100 + 45.90, 1e-9);
    } else {
      EXPECT_NEAR(itens[0].Vlr_Base_ICMS_RT, 100 + 25 + ZynUtils::ArredondaParaPar(-2, 45.90 * 0.25), 1e-9);
      EXPECT_DOUBLE_EQ(itens[2].Vlr_Base_ICMS_RT, itens[0].Vlr_Base_ICMS_RT);
    }
  }
}

TEST(RessarcimentoST, RefundBaseAndValuePerRow) {
  ContextoRessarcimento C;
  C.VAL_ICMS_RETIDO = 100;
  C.VAL_BASE_ICM_RETIDO = 500;
  C.RegimeEspecialST = true;
  RItemLista i = Tributado(1000, 12);
  i.Vlr_IPI = 50;
  i.PctMargemLucroItem = 40;
  i.PctICMSRet = 18;
  i.Vlr_ICMS = 12000;
  LinhaRessarcimento l{0, 0, 500, 90, 18, 0};
  TotaisRessarcimento t;
  RessarceItem(C, i, l, t);
  EXPECT_DOUBLE_EQ(l.BASE_ICMSRET_ARESSARCIR, 1470);
  EXPECT_DOUBLE_EQ(l.VALOR_ICMSRET_ARESSARCIR, 144.60);
  EXPECT_DOUBLE_EQ(l.DESCONTO_ICMS_RETIDO, 144.60);
  EXPECT_EQ(l.VAL_BASE_ICM_RETIDO + l.VAL_ICMS_RETIDO + l.ALIQ_ICMS_RETIDO, 0);
  EXPECT_DOUBLE_EQ(t.Base, 1470);

  // Not taxed: the retained values still go, no refund is written, and a refund an earlier run
  // wrote while the item was taxed goes too (the totals count none for it).
  i.Tributado = false;
  for (const LinhaRessarcimento &antes : {LinhaRessarcimento{0, 0, 500, 90, 18, 0},
                                          LinhaRessarcimento{1470, 144.60, 500, 90, 18, 144.60}}) {
    LinhaRessarcimento n = antes;
    TotaisRessarcimento nada;
    RessarceItem(C, i, n, nada);
    EXPECT_EQ(n.BASE_ICMSRET_ARESSARCIR + n.VALOR_ICMSRET_ARESSARCIR + n.VAL_ICMS_RETIDO + n.ALIQ_ICMS_RETIDO, 0)
        << antes.BASE_ICMSRET_ARESSARCIR;
    EXPECT_DOUBLE_EQ(n.DESCONTO_ICMS_RETIDO, 0) << antes.BASE_ICMSRET_ARESSARCIR;
    EXPECT_EQ(nada.Base + nada.Valor, 0);
  }

  // No header retained value: nothing was retained, so nothing is refunded, whatever base or
  // value the row holds from an earlier run (the value came from that base: 1000.00 gave 60.00,
  // and a row without one took the item's own ICMS off nothing, -120.00).
  C.VAL_ICMS_RETIDO = 0;
  i.Tributado = true;
  for (const LinhaRessarcimento &antes : {LinhaRessarcimento{1000, 0, 0, 0, 0, 0},
                                          LinhaRessarcimento{0, 0, 0, 0, 0, 0},
                                          LinhaRessarcimento{1470, 144.60, 500, 90, 18, 144.60}}) {
    LinhaRessarcimento b = antes;
    TotaisRessarcimento nada;
    RessarceItem(C, i, b, nada);
    EXPECT_EQ(b.BASE_ICMSRET_ARESSARCIR, 0) << antes.BASE_ICMSRET_ARESSARCIR;
    EXPECT_EQ(b.VALOR_ICMSRET_ARESSARCIR, 0) << antes.BASE_ICMSRET_ARESSARCIR;
    EXPECT_EQ(b.DESCONTO_ICMS_RETIDO, 0) << antes.BASE_ICMSRET_ARESSARCIR;
    EXPECT_EQ(nada.Base + nada.Valor, 0);
  }

  // A retained value without a retained base: the base is refunded, and no value is left from an
  // earlier run beside it.
  C.VAL_ICMS_RETIDO = 100;
  C.VAL_BASE_ICM_RETIDO = 0;
  LinhaRessarcimento v{1470, 144.60, 500, 90, 18, 144.60};
  TotaisRessarcimento so;
  RessarceItem(C, i, v, so);
  EXPECT_DOUBLE_EQ(v.BASE_ICMSRET_ARESSARCIR, 1470);
  EXPECT_EQ(v.VALOR_ICMSRET_ARESSARCIR, 0);
  EXPECT_DOUBLE_EQ(so.Base, 1470);
  EXPECT_EQ(so.Valor, 0);
}

// Retained ICMS of one item under the settings that shape its base: the reduced ST base with or

// The buyer-paid freight enters the refund base as the freight itself, the way it enters the
// retained ICMS; its ICMS only comes off the value. The item's share of a freight of 45.90 and of
// its ICMS of 5.51 over three equal items: 15.30 and 1.83 (1.8366 cut). Item 100.00, own ICMS
// 12.00, ST 18 %: without the freight 18.00 - 12.00 = 6.00; with it the base is 115.30 and the
// value 20.75 - 12.00 = 8.75, less the freight's 1.83 when the dealership keeps that ICMS apart.
TEST(RessarcimentoST, BuyerPaidFreightEntersTheBaseAsFreight) {
  const struct {
    bool soma, naoTira;
    double base, valor;
  } casos[] = {{false, false, 100, 6}, {false, true, 100, 6}, {true, false, 115.30, 8.75}, {true, true, 115.30, 6.92}};
  for (const auto &c : casos) {
    SCOPED_TRACE(testing::Message() << "soma " << c.soma << " naoTira " << c.naoTira);
    ContextoRessarcimento C;
    C.VAL_ICMS_RETIDO = 30;
    C.VAL_BASE_ICM_RETIDO = 200;
    C.Soma_FretePF_ICMRet = c.soma;
    C.NaoTiraICMSFretePF = c.naoTira;
    RItemLista i = Tributado(100, 12);
    i.PctICMSRet = 18;
    i.Vlr_ICMS = 1200;
    i.Vlr_FretePF = 1530;
    i.Vlr_ICMS_FretePF = 183;
    LinhaRessarcimento l;
    TotaisRessarcimento t;
    RessarceItem(C, i, l, t);
    EXPECT_NEAR(l.BASE_ICMSRET_ARESSARCIR, c.base, 1e-9);
    EXPECT_NEAR(l.VALOR_ICMSRET_ARESSARCIR, c.valor, 1e-9);
    EXPECT_NEAR(t.Base, c.base, 1e-9);
  }
}

// An item of 45.90 whose own ICMS has half its base (2.75 at 12 %) and whose ST base is a third,
// margin 40 %, ST 18 %. The retained ICMS the supplier charged is reduced once, by the ST base
// percentage: 45.90 x 33.3333 % = 15.30, with the margin 21.42, value 3.86 - 2.75 = 1.11. Without an
// ST base percentage the own-ICMS one reduces it: 22.95, 32.13, 5.78 - 2.75 = 3.03. Both together
// gave 7.65, 10.71 with the margin, and a refund of -0.82.
TEST(RessarcimentoST, BaseIsReducedOnceByTheSTPercentage) {
  const struct {
    double pctST, base, valor;
  } casos[] = {{33.3333, 21.42, 1.11}, {0, 32.13, 3.03}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.pctST);
    ContextoRessarcimento C;
    C.VAL_ICMS_RETIDO = 10;
    C.VAL_BASE_ICM_RETIDO = 50;
    RItemLista i = Tributado(45.90, 12);
    i.BaseICMS = 50;
    i.PctBaseICMSRetido = c.pctST;
    i.PctMargemLucroItem = 40;
    i.PctICMSRet = 18;
    i.Vlr_ICMS = 275;
    LinhaRessarcimento l;
    TotaisRessarcimento t;
    RessarceItem(C, i, l, t);
    EXPECT_NEAR(l.BASE_ICMSRET_ARESSARCIR, c.base, 1e-9);
    EXPECT_NEAR(l.VALOR_ICMSRET_ARESSARCIR, c.valor, 1e-9);
    EXPECT_NEAR(t.Valor, c.valor, 1e-9);
  }
}

// A reduced base of 55.5555 % over 100.00 goes through the row's two-decimal column step by step:
// the base the row holds is 55.56, the refund value is taken from it (17 % = 9.4452, 9.45, not
// 9.44 from 55.5555), and the totals add what the rows hold, so three rows give 166.68.
TEST(RessarcimentoST, StepsGoThroughTheRowsCentColumn) {
  ContextoRessarcimento C;
  C.VAL_ICMS_RETIDO = 100;
  C.VAL_BASE_ICM_RETIDO = 500;
  RItemLista i = Tributado(100, 12);
  i.BaseICMS = 55.5555;
  i.PctICMSRet = 17;
  TotaisRessarcimento t;
  for (int n = 0; n < 3; ++n) {
    LinhaRessarcimento l;
    RessarceItem(C, i, l, t);
    EXPECT_DOUBLE_EQ(l.BASE_ICMSRET_ARESSARCIR, 55.56);
    EXPECT_DOUBLE_EQ(l.VALOR_ICMSRET_ARESSARCIR, 9.45);
  }
  EXPECT_NEAR(t.Base, 166.68, 1e-9);
  EXPECT_NEAR(t.Valor, 28.35, 1e-9);
}
// without the IPI inside, the gross base, relieved ICMS taken off, and the ST to collect with the
// buyer-paid freight and its ICMS.
TEST(PassagemImpostos, RetainedICMSBaseBySettingsAndSTToCollectWithBuyerPaidFreight) {
  const auto Item = [] {
    RItemLista i = Tributado(100, 12);
    i.Vlr_Desc = 1000;  // 10.00
    i.Vlr_ICMS_Desonerado = 2;
    i.Vlr_Frete = 500;  // 5.00
    i.Vlr_FretePF = 300;
    i.Vlr_ICMS_FretePF = 36;
    i.Vlr_ICMFreteSeg = 60;
    i.Vlr_IPI = 10;
    i.PctMargemLucroItem = 40;
    i.PctICMSRet = 18;
    return i;
  };
  struct Caso {
    const char *nome;
    bool bruto;
    double pctBaseST;
    const char *reduzIPI;
    double base, valor;
  } casos[] = {
      // 100 - 10 - 2 + 5 = 93; + IPI 10 = 103; + 40 % = 144.20; 18 % = 25.96 - 0.60 - 2 = 23.36
      {"net, full base", false, 0, "N", 144.20, 23.36},
      // 93 x 50 % = 46.50 + 10 = 56.50; + 40 % = 79.10; 14.238 -> 14.24 - 2.60 = 11.64
      {"net, half base, IPI outside", false, 50, "N", 79.10, 11.64},
      // (93 + 10) x 50 % = 51.50; + 40 % = 72.10; 12.978 -> 12.98 - 2.60 = 10.38
      {"net, half base, IPI inside", false, 50, "S", 72.10, 10.38},
      // 100 + 5 = 105 + 10 = 115; + 40 % = 161.00; 28.98 - 2.60 = 26.38
      {"gross", true, 0, "N", 161.00, 26.38},
  };
  for (const Caso &c : casos) {
    ContextoImpostos C;
    C.PAjustarDiferencas = C.EstPecas_ST = true;
    C.ICMSDesoneradoDescontado = true;
    C.Soma_FretePF_ICMRet = C.NaoTiraICMSFretePF = true;
    ListaItens itens{Item()};
    itens[0].CalcularICMSSTBruto = c.bruto;
    itens[0].PctBaseICMSRetido = c.pctBaseST;
    itens[0].ReduzIPICom_BaseICMSTST = c.reduzIPI;
    TotaisImpostos t = IniciaTotais(C);
    BlocoICMSRetido(C, {}, itens, 0, t);
    EXPECT_NEAR(itens[0].Vlr_Base_ICMS_RT, c.base, 1e-9) << c.nome;
    EXPECT_NEAR(itens[0].Vlr_ICMS_RT, c.valor, 1e-9) << c.nome;
    EXPECT_NEAR(t.ValorST, c.valor, 1e-9) << c.nome;
  }

  // To collect: the base takes the buyer-paid freight (93 + 3 = 96 + 10 = 106; + 40 % = 148.40),
  // the value loses its ICMS too (26.71 - 0.60 - 2 - 0.36 = 23.75); the retained values go to 0.
  ContextoImpostos C;
  C.PAjustarDiferencas = C.EstPecas_ST = true;
  C.ICMSDesoneradoDescontado = true;
  C.Soma_FretePF_ICMRet = C.NaoTiraICMSFretePF = true;
  C.ImportaST = true;
  ListaItens itens{Item()};
  itens[0].TemICMSRetARecolher = true;
  TotaisImpostos t = IniciaTotais(C);
  BlocoICMSRetido(C, {}, itens, 0, t);
  EXPECT_NEAR(itens[0].vlr_base_ICMSRET_ARecol, 148.40, 1e-9);
  EXPECT_NEAR(itens[0].vlr_ICMSRET_ARecol, 23.75, 1e-9);
  EXPECT_NEAR(t.STARecolher, 23.75, 1e-9);
  EXPECT_EQ(itens[0].Vlr_Base_ICMS_RT + itens[0].Vlr_ICMS_RT, 0);
  EXPECT_EQ(t.BaseST + t.ValorST, 0);

  // The header's to-collect values spread by item value (45.90 and 100.00 over three items of
  // 100 each: 15.30 and 33.33 apiece, ties to even, the last taking the cent the others left:
  // 33.34), the retained ones cleared.
  C.UsarEstesVlrsICMSRetRecol = true;
  C.BASE_ICMSRET_ARECOLHER = 45.90;
  C.VALOR_ICMSRET_ARECOLHER = 100;
  C.SomaItensSTARecolher = 300;
  itens = {Item(), Item(), Item()};
  for (RItemLista &i : itens) {
    i.Vlr_Total = 100;
    i.TemICMSRetARecolher = true;
  }
  t = IniciaTotais(C);
  for (std::size_t i = 0; i < itens.size(); ++i) BlocoICMSRetido(C, {}, itens, i, t);
  for (std::size_t k = 0; k < itens.size(); ++k) {
    EXPECT_NEAR(itens[k].vlr_base_ICMSRET_ARecol, 15.30, 1e-9);
    EXPECT_NEAR(itens[k].vlr_ICMSRET_ARecol, k < 2 ? 33.33 : 33.34, 1e-9);
    EXPECT_EQ(itens[k].Vlr_Base_ICMS_RT + itens[k].Vlr_ICMS_RT, 0);
  }

  // The header's to-collect figures are the supplier's whole: under the setting the first pass
  // sums every item, yet only the items that collect share them, so the shares are taken of those
  // items alone and the last of them takes what the others left. Items that do not collect stand
  // first, between and last; the header kept whole is what the items' sums rewrite it with.
  struct ARecolher {
    std::vector<std::pair<double, bool>> itens;  // value, collects
    double base, valor;
    std::vector<double> bases, valores;  // of the items that collect, in order
  };
  const std::vector<ARecolher> aRecolher = {
      {{{100, true}, {100, false}}, 100, 100, {100}, {100}},
      {{{100, true}, {100, true}, {100, true}, {150, false}}, 45.90, 100, {15.30, 15.30, 15.30}, {33.33, 33.33, 33.34}},
      {{{100, false}, {100, true}, {50, false}, {200, true}}, 100, 45.90, {33.33, 66.67}, {15.30, 30.60}},
  };
  for (const ARecolher &c : aRecolher) {
    itens.clear();
    C.SomaItensSTARecolher = 0;
    for (const auto &[valor, recolhe] : c.itens) {
      itens.push_back(Item());
      itens.back().Vlr_Total = valor;
      itens.back().TemICMSRetARecolher = recolhe;
      C.SomaItensSTARecolher += valor;  // every item, as the first pass sums them under the setting
    }
    C.BASE_ICMSRET_ARECOLHER = c.base;
    C.VALOR_ICMSRET_ARECOLHER = c.valor;
    t = IniciaTotais(C);
    for (std::size_t i = 0; i < itens.size(); ++i) BlocoICMSRetido(C, {}, itens, i, t);
    std::vector<double> bases, valores;
    double somaBase = 0, somaValor = 0;
    for (const RItemLista &it : itens) {
      somaBase += it.vlr_base_ICMSRET_ARecol;
      somaValor += it.vlr_ICMSRET_ARecol;
      if (it.TemICMSRetARecolher) {
        bases.push_back(it.vlr_base_ICMSRET_ARecol);
        valores.push_back(it.vlr_ICMSRET_ARecol);
      } else {
        EXPECT_EQ(it.vlr_base_ICMSRET_ARecol + it.vlr_ICMSRET_ARecol, 0);
      }
    }
    ASSERT_EQ(bases.size(), c.bases.size());
    for (std::size_t k = 0; k < bases.size(); ++k) {
      EXPECT_NEAR(bases[k], c.bases[k], 1e-9) << c.itens.size() << " " << k;
      EXPECT_NEAR(valores[k], c.valores[k], 1e-9) << c.itens.size() << " " << k;
    }
    EXPECT_NEAR(somaBase, c.base, 1e-9);
    EXPECT_NEAR(somaValor, c.valor, 1e-9);
  }
}

TEST(PassagemImpostos, ICMSBaseSettledBySettings) {
  struct Caso {
    const char *nome;
    std::function<void(ContextoImpostos &, RItemLista &)> prepara;
    double base, totalBase;
  } casos[] = {
      {"net value", [](ContextoImpostos &, RItemLista &) {}, 54, 54},
      {"IPI in the base", [](ContextoImpostos &C, RItemLista &) { C.SomaIPIBaseICMS = true; }, 60, 60},
      {"IPI kept out for anticipated ICMS",
       [](ContextoImpostos &C, RItemLista &i) {
         C.SomaIPIBaseICMS = true;
         i.Calcula_icms_antecipado = "S";
       },
       54, 54},
      {"Minas Gerais import rule",
       [](ContextoImpostos &C, RItemLista &) {
         C.CalcBaseICMSLeiMG = true;
         C.IMPOSTO_IMPORTACAO = 33.33;  // x 60 % = 19.998
       },
       20, 20},
      {"reduced-base invoice: the full base",
       [](ContextoImpostos &C, RItemLista &) {
         C.BaseCalculoReduzida = true;
         C.SomaIPIBaseICMS = true;
       },
       100, 100},
      {"tax-burden base kept", [](ContextoImpostos &, RItemLista &i) { i.CalcBCICMSCargaTrib = true; }, 7.78, 7.78},
      {"informed ICMS kept", [](ContextoImpostos &C, RItemLista &) { C.ConsideraICMSSTXML = true; }, 7.78, 7.78},
      {"ST-charge item untouched",
       [](ContextoImpostos &C, RItemLista &i) {
         C.EstPecas_ST = true;
         i.CalculaSTCargaTrib = i.TemICMSRetARecolher = true;
       },
       7.777, 7.777},
      {"imported goods", [](ContextoImpostos &C, RItemLista &) { C.NotaImportada = true; }, 0, 0},
      {"Simples Nacional: out of the totals",
       [](ContextoImpostos &, RItemLista &i) { i.Val_Credito_ICMS_Simples_Nac = 1; }, 0, 0},
  };
  for (const Caso &c : casos) {
    ContextoImpostos C;
    RItemLista i = Tributado(100, 12);
    i.Vlr_Desc = 1000;
    i.Vlr_IPI = 10;
    i.BaseICMS = 60;
    i.Vlr_Base_ICMS = 7.777;
    c.prepara(C, i);
    ListaItens itens{i};
    TotaisImpostos t = IniciaTotais(C);
    BlocoBaseICMS(C, itens, 0, t);
    EXPECT_NEAR(itens[0].Vlr_Base_ICMS, c.base, 1e-9) << c.nome;
    EXPECT_NEAR(t.BaseICMS, c.totalBase, 1e-9) << c.nome;
  }
}

// The Minas Gerais import rule on an invoice of three items: the header's duty of 45.90 is the
// whole invoice's, so the items' bases (40 % of their share by goods value) add up to 40 % of
// it once, not once per item.
TEST(PassagemImpostos, MinasGeraisImportBaseSharesTheHeaderDuty) {
  ContextoImpostos C;
  C.CalcBaseICMSLeiMG = true;
  C.IMPOSTO_IMPORTACAO = 45.90;
  ListaItens itens{Tributado(100, 12), Tributado(100, 12), Tributado(200, 12)};
  for (RItemLista &i : itens) i.BaseICMS = 40;
  TotaisImpostos t = IniciaTotais(C);
  for (std::size_t i = 0; i < itens.size(); ++i) BlocoBaseICMS(C, itens, i, t);
  // 45.90 x 1/4 x 40 % = 4.59; 45.90 x 1/2 x 40 % = 9.18
  EXPECT_NEAR(itens[0].Vlr_Base_ICMS, 4.59, 1e-9);
  EXPECT_NEAR(itens[1].Vlr_Base_ICMS, 4.59, 1e-9);
  EXPECT_NEAR(itens[2].Vlr_Base_ICMS, 9.18, 1e-9);
  EXPECT_NEAR(t.BaseICMS, 18.36, 1e-9);
}

// The duty's shares add up to the header's: 100.00 over three items of the same value is 33.33,
// 33.33 and 33.34 of duty, so the bases at 40 % add up to 40.00, not 39.99. An item on the
// informed-others shortcut takes no share, and the last item that does takes none of its share.
TEST(PassagemImpostos, MinasGeraisImportDutySharesAddUpToTheHeader) {
  for (bool atalho : {false, true}) {
    ContextoImpostos C;
    C.CalcBaseICMSLeiMG = true;
    C.IMPOSTO_IMPORTACAO = 100;
    C.EstPecas_ST = true;
    ListaItens itens{Tributado(100, 12), Tributado(100, 12), Tributado(100, 12), Tributado(100, 12)};
    for (RItemLista &i : itens) i.BaseICMS = 40;
    if (atalho) {  // the fourth on the tax-burden ST shortcut, which keeps its own base
      itens[3].CalculaSTCargaTrib = itens[3].TemICMSRetARecolher = true;
    } else {
      itens.pop_back();
    }
    TotaisImpostos t = IniciaTotais(C);
    for (std::size_t i = 0; i < itens.size(); ++i) BlocoBaseICMS(C, itens, i, t);
    const double parte = atalho ? 25 * 0.4 : 100.0 / 3 * 0.4;  // 10.00 each, or 13.33 and 13.34 last
    EXPECT_NEAR(itens[0].Vlr_Base_ICMS, ZynUtils::ArredondaSimples(-2, parte), 1e-9) << atalho;
    EXPECT_NEAR(t.BaseICMS, atalho ? 30 : 40, 1e-9) << atalho;
  }
}

// PIS and COFINS outros on the item's 18.00 of freight, insurance, charges and packaging: the
// ICMS of the shares taken out (the item's own FSEE ICMS when it has one, else the shares'),
// the deferred FSEE ICMS too, the imported goods' rates, and the cases where none is due.
TEST(PassagemImpostos, PisCofinsOutrosOfTheShares) {
  struct Caso {
    const char *nome;
    std::function<void(ContextoImpostos &, RItemLista &)> prepara;
    double base, pis, cofins;  // PIS and COFINS in hundredths
  } casos[] = {
      {"whole shares", [](ContextoImpostos &, RItemLista &) {}, 18, 30, 137},
      {"ICMS of the shares out",
       [](ContextoImpostos &C, RItemLista &) { C.ExcluirICMSBasePisCofins = true; }, 15.84, 26, 120},
      {"the item's FSEE ICMS out instead",
       [](ContextoImpostos &C, RItemLista &i) {
         C.ExcluirICMSBasePisCofins = true;
         i.ValICMSFSEE = 2;
       },
       16, 26, 122},
      {"and its deferred ICMS",
       [](ContextoImpostos &C, RItemLista &i) {
         C.ExcluirICMSBasePisCofins = C.ExcluirICMSDiferBasePisCofins = true;
         i.ValICMSFSEE = 2;
         i.ValICMSDiferidoFSEE = 1;
       },
       15, 25, 114},
      {"deferred alone is not taken out",
       [](ContextoImpostos &C, RItemLista &i) {
         C.ExcluirICMSDiferBasePisCofins = true;
         i.ValICMSDiferidoFSEE = 1;
       },
       18, 30, 137},
      {"imported goods' rates",
       [](ContextoImpostos &, RItemLista &i) {
         i.dLcPisImportado = 2.1;
         i.dLcCofinsImportado = 9.65;
       },
       18, 38, 174},
      {"transaction without PIS/COFINS", [](ContextoImpostos &C, RItemLista &) { C.ModoPisCofins = "N"; }, 0, 0, 0},
      {"XML values only", [](ContextoImpostos &C, RItemLista &) { C.SomenteValoresXML = true; }, 0, 0, 0},
  };
  for (const Caso &c : casos) {
    ContextoImpostos C;
    C.ModoPisCofins = "S";
    RItemLista i = Tributado(100, 12);
    i.Vlr_Frete = 1000;
    i.Vlr_Seguro = 500;
    i.Vlr_Encargos = 200;
    i.Vlr_Embalagem = 100;
    i.Vlr_ICMFreteSeg = 216;
    i.BasePIS = i.BaseCOFINS = 100;
    i.PctPISItem = 1.65;
    i.PctCOFINSItem = 7.6;
    c.prepara(C, i);
    ListaItens itens{i};
    TotaisImpostos t = IniciaTotais(C);
    BlocoBaseICMS(C, itens, 0, t);
    const RItemLista &r = itens[0];
    EXPECT_NEAR(r.Base_PISOutros, c.base, 1e-9) << c.nome;
    EXPECT_NEAR(r.Base_COFINSOutros, c.base, 1e-9) << c.nome;
    EXPECT_NEAR(r.Vlr_PISOutros, c.pis, 1e-9) << c.nome;
    EXPECT_NEAR(r.Vlr_COFINSOutros, c.cofins, 1e-9) << c.nome;
    EXPECT_NEAR(t.PISOutros, c.pis / 100, 1e-9) << c.nome;
    EXPECT_NEAR(t.BaseCOFINSOutros, c.base, 1e-9) << c.nome;
  }
  // No PIS base percentage: no PIS outros, the COFINS outros still due.
  ContextoImpostos C;
  C.ModoPisCofins = "S";
  RItemLista i = Tributado(100, 12);
  i.Vlr_Frete = 1800;
  i.BaseCOFINS = 100;
  i.PctPISItem = 1.65;
  i.PctCOFINSItem = 7.6;
  ListaItens itens{i};
  TotaisImpostos t = IniciaTotais(C);
  BlocoBaseICMS(C, itens, 0, t);
  EXPECT_EQ(itens[0].Base_PISOutros + itens[0].Vlr_PISOutros, 0);
  EXPECT_NEAR(itens[0].Vlr_COFINSOutros, 137, 1e-9);
}

// An imported item that kept the ICMS it came with (the informed-others shortcut with the XML's
// values, or a tax-burden base) enters the totals once, with the customs value's ICMS: 820.00 of
// goods at 18 % gives a base of 1000.00 and an ICMS of 180.00, not those plus the 147.60 it held.
TEST(PassagemImpostos, ImportedItemCountsItsCustomsICMSOnce) {
  for (bool xml : {true, false}) {
    ContextoImpostos C;
    C.NotaImportada = true;
    C.UsarEstesVlrsICMSOutros = true;
    C.ConsideraICMSSTXML = xml;
    C.ModoPisCofins = "N";
    C.TOT_MERCADORIA = 1640;
    ListaItens itens{Tributado(820, 18), Tributado(820, 18)};
    for (RItemLista &it : itens) {
      it.CalcBCICMSCargaTrib = !xml;
      it.Vlr_ICMS = 147.60;
      it.Vlr_Base_ICMS = 820;
    }
    itens[1].Val_Credito_ICMS_Simples_Nac = 5;  // a Simples Nacional supplier's item counts nothing
    const TotaisImpostos t = PassagemImpostos(C, {}, itens);
    EXPECT_DOUBLE_EQ(itens[0].Vlr_ICMS, 18000) << xml;
    EXPECT_DOUBLE_EQ(itens[1].Vlr_ICMS, 0) << xml;
    EXPECT_NEAR(t.ICMS, 180, 1e-9) << xml;
    EXPECT_NEAR(t.BaseICMS, 1000, 1e-9) << xml;
  }
}

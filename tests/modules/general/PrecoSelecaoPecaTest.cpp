// The real price of a part selection on a real database: the price policies (warranty and
// counter mark-ups rounded to the cent, origin and department/ABC policies), promotions, the average stock cost,
// class, turnover and delivery time, availability and cost through the stock hooks, and the
// whole row calculation of the selection dataset with the interstate ICMS sharing surcharge
// found through a scripted tax-rules double.
#include <gtest/gtest.h>

#include "modules/general/RegrasImpostos.h"
#include "modules/general/udmGeralBD.h"
#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/PromocoesDoDia.h"

namespace {

// Replaces the stock and cost calculations with hooks that give predictable numbers, so a test can
// tell from a value which item and dealership were asked for. The hooks are shared beyond a single
// test and must be removed in TearDown.
class PrecoSelecao : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    // The average cost is the stock value divided by the quantity: item 10 gives 50 / 4 = 12.5 and
    // item 13 gives 6 / 0.4 = 15, while item 11 has quantity 0 and so no average. Items 11 and 13
    // also have no ABC class, which keeps them out of the department policy.
    for (const char *sql : {
             "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, PRECO_PUBLICO_ATUAL, ORIGEM_PECA, "
             "CODIGO_TRIBUTACAO_S) values (1, 10, 'A-10', 100, 'I', '060')",
             "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, CLASS_ABC, "
             "CLASS_XYZ) values (1, 2, 10, 4, 50, 'A', 'X')",
             "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) "
             "values (1, 2, 11, 0, 30)",
             // Less than one unit of a part sold by the litre.
             "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) "
             "values (1, 2, 13, 0.4, 6)",
             "insert into PEC_MODELO_REPOSICAO (EMPRESA, CLASS_ABC, CLASS_XYZ, GIRO_IDEAL, PRAZO_ENTREGA) "
             "values (1, 'A', 'X', 2.5, 7)",
             "insert into PEC_POLT_DEPTO_ABC (EMPRESA, REVENDA, DEPTO, CURVA, VALORIZACAO, POLITICA) "
             "values (1, 2, 5, 'A', 'G', 10)",
             "insert into PEC_POLT_DEPTO_ABC (EMPRESA, REVENDA, DEPTO, CURVA, VALORIZACAO, POLITICA) "
             "values (1, 2, 5, 'A', 'B', 20)",
             "insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, PRECO_PROMOCAO) "
             "values (1, 2, 1, 10, 8)",
             "insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, PRECO_PROMOCAO) "
             "values (1, 2, 2, 10, 5)",
             "insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, PRECO_PROMOCAO) "
             "values (1, 2, 3, 99, 1)",
             // A promotion that holds the item without a price.
             "insert into PEC_ITEM_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, ITEM_ESTOQUE, PRECO_PROMOCAO) "
             "values (1, 2, 4, 10, null)",
         })
      Executa(QString::fromUtf8(sql));
    apl.SetUsa_Politica_Preco(true);
    // Policy 2 is the current one with a fraction of 0.1, that is, 10% at the counter. The
    // warranty percentages are separate arguments given as whole percentages, such as 7.5.
    apl.SetPolitica_Atual(2);
    apl.SetPolitica_2(0.1);
    // Each call is recorded with its stock option before the answer is chosen. The result is the
    // item number plus 0.5, and -99 for any dealership but 1/2, so a wrong argument shows up as a
    // wrong availability.
    udmGeralBD::Disponivel = [this](int e, int r, int item, const QString &opcao) {
      opcoes << opcao;
      return e == 1 && r == 2 ? item + 0.5 : -99.0;
    };
    // The cost is a quarter of the item number, 2.5 for item 10, provided type and customer arrive
    // empty; otherwise -99 gives the wrong argument away.
    udmGeralBD::CalculaPrecoCusto = [](int e, int r, int item, const QString &tipo, int cliente) {
      return e == 1 && r == 2 && tipo.isEmpty() && cliente == 0 ? item * 0.25 : -99.0;
    };
  }
  void TearDown() override {
    // The availability hook captures this fixture, so it must not outlive it: a later call would
    // write into a destroyed list. The hooks and the installed tax rules are dropped before the
    // base tears down.
    udmGeralBD::Disponivel = nullptr;
    udmGeralBD::CalculaPrecoCusto = nullptr;
    RegrasImpostos::Instala(nullptr);
    ConexaoBanco::TearDown();
  }
  QStringList opcoes;
};

// The starting values of -1 and "?" are ones no expected result uses, so an output still holding
// them was not written by the call.
struct Linha {
  double giro = -1, preco = -1, custo = -1, disponivel = -1;
  int prazo = -1;
  QString abc = QStringLiteral("?"), promocao = QStringLiteral("?");
};

}  // namespace

TEST_F(PrecoSelecao, TabelaDePrecos) {
  TdmGeralBD bd;
  // In origem, -1 means that no origin policy is given, while 0 is a real policy of 0%. The
  // promocoes text holds promotion numbers separated by line breaks, in the order they are tried.
  struct Caso {
    const char *nome;
    int item;
    QString valorizacao;
    double pctGar2;
    bool politicaItem;
    int depto;
    double origem;
    QString promocoes;
    double preco;
    double esperado;
    const char *temPromocao;
  };
  // The mark-up is rounded to the cent and then added. Origin 5% on 10.03 is 0.5015, so 0.50,
  // giving 10.53; the current 10% on 45.95 is 4.595, so 4.60, giving 50.55; the department's 20%
  // on 10.03 is 2.006, so 2.01, giving 12.04. With the list "3\n1\n2", promotion 3 does not hold
  // item 10 and promotion 1 answers 8, so the cheaper 5 of promotion 2 is not reached.
  const Caso casos[] = {
      {"garantia sem percentual da política atual: só o preço arredondado", 10, "G", 0, false, 0, -1, "", 100.005,
       100.01, "N"},
      {"balcão com a mesma política: a fração do contexto", 10, "B", 0, false, 0, -1, "", 100, 110, "N"},
      {"garantia com percentual da política atual", 10, "G", 7.5, false, 0, -1, "", 100, 107.5, "N"},
      {"origem 0 é válida e encerra a busca (garantia)", 10, "G", 7.5, false, 5, 0, "", 100, 100, "N"},
      {"origem 0 é válida e encerra a busca (balcão)", 10, "B", 0, true, 5, 0, "", 100, 100, "N"},
      {"origem na garantia: acréscimo arredondado", 10, "G", 0, false, 0, 5, "", 10.03, 10.53, "N"},
      {"origem no balcão: acréscimo arredondado ao centavo", 10, "B", 0, false, 0, 5, "", 10.03, 10.53, "N"},
      {"balcão: a fração da política atual arredondada ao centavo", 10, "B", 0, false, 0, -1, "", 45.95, 50.55,
       "N"},
      {"política departamento/ABC no balcão, acréscimo arredondado", 10, "B", 0, true, 5, -1, "", 10.03, 12.04, "N"},
      {"política departamento/ABC na garantia", 10, "G", 7.5, true, 5, -1, "", 100, 110, "N"},
      {"política departamento/ABC no balcão", 10, "B", 0, true, 5, -1, "", 100, 120, "N"},
      {"departamento sem política: a política atual", 10, "B", 0, true, 6, -1, "", 100, 110, "N"},
      {"item sem curva ABC: sem política de departamento", 11, "B", 0, true, 5, -1, "", 100, 110, "N"},
      {"a primeira promoção com o item vence, mesmo mais cara", 10, "B", 0, false, 0, -1, "3\n1\n2", 100, 8, "S"},
      {"promoção com o item sem preço vence com zero, que vira o custo médio", 10, "B", 0, false, 0, -1, "4\n1", 100,
       12.5, "S"},
      {"preço zero: custo médio do estoque", 10, "B", 0, false, 0, -1, "", 0, 12.5, "N"},
      {"preço zero sem estoque: continua zero", 11, "B", 0, false, 0, -1, "", 0, 0, "N"},
      {"preço zero com menos de uma unidade em estoque: custo médio dela", 13, "B", 0, false, 0, -1, "", 0, 15, "N"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // A fresh row for each case, so that no output of the case before can pass for a result of
    // this one.
    Linha l;
    // The case's percentage goes into the second of the four policy slots, which matches the
    // current policy 2 set in the fixture; the other slots stay 0.
    bd.AtualizaSelPeca(l.giro, l.preco, l.custo, l.disponivel, l.prazo, l.abc, l.promocao, c.item, 0, false,
                       c.valorizacao, c.promocoes, 0, c.pctGar2, 0, 0, c.preco, c.politicaItem, c.depto, c.origem);
    // Sums of cents are not exact in a double, so a tiny tolerance is allowed, far below one cent.
    EXPECT_NEAR(l.preco, c.esperado, 1e-9);
    EXPECT_EQ(l.promocao, QString::fromLatin1(c.temPromocao));
    EXPECT_DOUBLE_EQ(l.disponivel, c.item + 0.5);
    EXPECT_DOUBLE_EQ(l.custo, c.item * 0.25);
  }
}

TEST_F(PrecoSelecao, PoliticaLigadaPeloParametroDepartamentoABCEMenusDeCustoMedio) {
  TdmGeralBD bd;
  // With the price policies off and no PEC_PARAMETRO row, the department's 20% must not apply even
  // though the call asks for the item policy with department 5.
  apl.SetUsa_Politica_Preco(false);
  Linha l;
  bd.AtualizaSelPeca(l.giro, l.preco, l.custo, l.disponivel, l.prazo, l.abc, l.promocao, 10, 0, false, "B", {}, 0, 0,
                     0, 0, 100, true, 5, -1);
  EXPECT_DOUBLE_EQ(l.preco, 100);  // policies off
  // The parameter alone switches the department policy on: the same call on the same object goes
  // from 100 to 100 + 20% = 120 while the general price policies stay off.
  Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, UTILIZA_POLT_DEPTO_ABC) values (1, 2, 'S')"));
  bd.AtualizaSelPeca(l.giro, l.preco, l.custo, l.disponivel, l.prazo, l.abc, l.promocao, 10, 0, false, "B", {}, 0, 0,
                     0, 0, 100, true, 5, -1);
  EXPECT_DOUBLE_EQ(l.preco, 120);

  // Menus 83100 and 81000 keep a zero price; the workshop menus ask the workshop's stock.
  for (int menu : {83100, 81000, 70730}) {
    apl.SetUltimoMenuChamado(menu);
    bd.AtualizaSelPeca(l.giro, l.preco, l.custo, l.disponivel, l.prazo, l.abc, l.promocao, 10, 0, false, "B", {}, 0,
                       0, 0, 0, 0, false, 0, -1);
    EXPECT_DOUBLE_EQ(l.preco, menu == 70730 ? 12.5 : 0) << menu;
  }
  // One entry for each of the five calls in this test, in order: the two priced calls, the two
  // menus that keep zero, and 70730, the one that asks for the workshop's stock.
  EXPECT_EQ(opcoes, (QStringList{"BALCAO", "BALCAO", "BALCAO", "BALCAO", "OFICINA"}));
}

TEST_F(PrecoSelecao, ClasseGiroEPrazoSemPreco) {
  TdmGeralBD bd;
  // Item 12 carries class A/X, for which the fixture has a replenishment model, while item 11 has
  // no class. Any class found for item 11 below must therefore come from its substitute.
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, CLASS_ABC, CLASS_XYZ) "
                         "values (1, 2, 12, 'A', 'X')"));
  Linha l;
  // The substitute's class is the one shown; without a price nothing else is touched.
  bd.AtualizaSelPeca(l.giro, l.preco, l.custo, l.disponivel, l.prazo, l.abc, l.promocao, 11, 12, true, "B", "1", 0, 0,
                     0, 0, 100, false, 0, -1);
  // The two class columns are joined into "AX", and the same pair selects the model row with
  // turnover 2.5 and 7 days of delivery.
  EXPECT_EQ(l.abc, QStringLiteral("AX"));
  EXPECT_DOUBLE_EQ(l.giro, 2.5);
  EXPECT_EQ(l.prazo, 7);
  // The promotion flag is the exception among the price outputs: it is set to "N" even when no
  // price is worked out, while price, cost and availability keep their -1.
  EXPECT_EQ(l.promocao, QStringLiteral("N"));
  EXPECT_DOUBLE_EQ(l.preco, -1);
  EXPECT_DOUBLE_EQ(l.custo, -1);
  EXPECT_DOUBLE_EQ(l.disponivel, -1);
  // The availability hook was not called at all, so the mode without a price also avoids that
  // stock lookup.
  EXPECT_TRUE(opcoes.isEmpty());
  // An item without class: empty class, turnover and delivery time 0.
  bd.AtualizaSelPeca(l.giro, l.preco, l.custo, l.disponivel, l.prazo, l.abc, l.promocao, 11, 0, true, "B", {}, 0, 0,
                     0, 0, 100, false, 0, -1);
  // The row object is reused from the call above, so the old "AX", 2.5 and 7 have to be
  // overwritten with empty and zero values, not merely left alone.
  EXPECT_EQ(l.abc, QString());
  EXPECT_DOUBLE_EQ(l.giro, 0);
  EXPECT_EQ(l.prazo, 0);
}

TEST_F(PrecoSelecao, PoliticaDeOrigem) {
  // Starting at -1 shows that the percentage is written, as 0, even when the function answers
  // false.
  double pct = -1;
  EXPECT_FALSE(udmGeralBD::BuscaPoliticaOrigemPecas(1, 2, pct, QStringLiteral("I")));  // no parameter row
  EXPECT_DOUBLE_EQ(pct, 0);
  // The two percentages differ so that the choice is visible: origin "I" takes the imported 15 and
  // origin "0" the national 3.
  Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, UTILIZA_POLITICA_ORIGEM_PC_IT, "
                         "PER_ORIGEM_IMPORTADO_PC_IT, PER_ORIGEM_NACIONAL_PC_IT) values (1, 2, 'S', 15, 3)"));
  EXPECT_TRUE(udmGeralBD::BuscaPoliticaOrigemPecas(1, 2, pct, QStringLiteral("I")));
  EXPECT_DOUBLE_EQ(pct, 15);
  EXPECT_TRUE(udmGeralBD::BuscaPoliticaOrigemPecas(1, 2, pct, QStringLiteral("0")));
  EXPECT_DOUBLE_EQ(pct, 3);
}

namespace {
// Tax rules that find code 6102 for sales to São Paulo.
class RegrasInterestaduais : public RegrasImpostos::TRegrasImpostos {
 public:
  // The double ignores the unnamed parameters and records the others, so the test can check what
  // the price calculation passed to the tax rules.
  int RetornaCFO(int Empresa, int Revenda, const QString &UF, const QString &TipoTransacao, int Cliente,
                 const QString &Tributacao, const QString &TipoItem, const QString &, const QString &, int,
                 double) override {
    chamadas << QStringLiteral("%1/%2 %3 %4 %5 %6 %7")
                    .arg(Empresa)
                    .arg(Revenda)
                    .arg(UF, TipoTransacao)
                    .arg(Cliente)
                    .arg(Tributacao, TipoItem);
    // Code -1 stands for no rule found; it is returned for every state but SP.
    return UF == u"SP" ? 6102 : -1;
  }
  QStringList chamadas;
};
}  // namespace

TEST_F(PrecoSelecao, LinhaDaSelecaoComPromocaoDoDepartamentoEAcrescimoDePartilha) {
  // Each group of rows has a decoy. The surcharge is 9 for MG and 4 for SP, so the customer's
  // state must choose the row. Of the promotions, 2 is in date and lists department 7, 1 is in
  // date for department 9 alone, and 4 lists department 7 but ended in 2025.
  for (const char *sql : {
           "update or insert into GER_REVENDA (EMPRESA, REVENDA, USAR_PER_ACRESCIMO_PARTILHA) values (1, 2, 'S')",
           "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, IDENT_DESTINO) "
           "values (1, 2, 6102, '2')",
           "insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_ICMS_UF_DESTINO, "
           "ALIQ_ICMS_UF_ENVOLVI, PER_ACRESCIMO_PARTILHA) values (1, 2, 6102, 'MG', 18, 12, 9)",
           "insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_ICMS_UF_DESTINO, "
           "ALIQ_ICMS_UF_ENVOLVI, PER_ACRESCIMO_PARTILHA) values (1, 2, 6102, 'SP', 18, 12, 4)",
           "insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, DTA_INICIO, DTA_FIM, DEPARTAMENTOS_VALIDADE) "
           "values (1, 2, 2, '2026-01-01', '2026-12-31', '4, 7')",
           "insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, DTA_INICIO, DTA_FIM, DEPARTAMENTOS_VALIDADE) "
           "values (1, 2, 1, '2026-01-01', '2026-12-31', '9')",
           "insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, DTA_INICIO, DTA_FIM, DEPARTAMENTOS_VALIDADE) "
           "values (1, 2, 4, '2025-01-01', '2025-12-31', '7')",
       })
    Executa(QString::fromUtf8(sql));
  auto regras = std::make_unique<RegrasInterestaduais>();
  // The reference is taken before ownership moves to Instala. Moving the pointer does not move the
  // object, so the recorded calls can still be read through it until the rules are replaced or
  // removed.
  RegrasInterestaduais &r = *regras;
  RegrasImpostos::Instala(std::move(regras));
  // The policies are off so that the public price stays at 100 and the results below come from the
  // promotion and the surcharge alone.
  apl.SetUsa_Politica_Preco(false);
  // The dealership is in RS and the customer in SP: the difference is what makes the sale
  // interstate and brings the surcharge in.
  apl.SetUFRevenda(QStringLiteral("RS"));
  apl.SetCodigo_do_Cliente(33);
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 6, 1));

  TdmGeralBD bd;
  // The department must be found as an entry of the promotion's list "4, 7", where a blank follows
  // the comma.
  bd.sPbDeptoPromo = QStringLiteral("7");
  bd.sPbValorizacao = QStringLiteral("B");
  bd.sPbUFCLiente = QStringLiteral("SP");
  bd.sPbTipoTransacao = QStringLiteral("V21");
  bd.iPbIndicadorPresenca = 2;
  // The fields are prepared once, before the first opening; the later Close and Open on the same
  // dataset work without preparing them again.
  bd.PreparaCampos();
  bd.cdsSelPeca.SetCommandText(udmGeralBD::ComandoSelPeca(QStringLiteral("where PIE.EMPRESA = 1 and PIRJ.REVENDA = 2")));
  bd.cdsSelPeca.Open();
  EXPECT_EQ(bd.Promocoes, QStringList{QStringLiteral("2")});  // valid today and for department 7
  // One mark for each of the two promotions in date, "S" for the one valid for department 7 and
  // "N" for the other; the expired promotion adds none.
  EXPECT_EQ(bd.Validades, (QStringList{"S", "N"}));
  ASSERT_FALSE(bd.cdsSelPeca.IsEmpty());
  // The dataset is captured by reference, so the same helper also reads the row found after the
  // reopening below.
  auto valor = [&bd](const char *campo) { return bd.cdsSelPeca.FieldValues(QString::fromLatin1(campo)); };
  // The row is computed when a calculated column is read; it also fills the selected columns.
  EXPECT_DOUBLE_EQ(valor("PRECO_REAL").toDouble(), 5);  // promotion 2 holds the item
  // The surcharge is worked out on the public price, not on the promotion's 5: 100 plus SP's 4% is
  // 104.
  EXPECT_DOUBLE_EQ(valor("PRECO_ACRESCIMO_PARTILHA").toDouble(), 104);
  EXPECT_EQ(valor("TEM_PROMOCAO").toString(), QStringLiteral("S"));
  EXPECT_EQ(valor("CL_ABC123").toString(), QStringLiteral("AX"));
  EXPECT_DOUBLE_EQ(valor("PRC_CUSTO").toDouble(), 2.5);
  EXPECT_DOUBLE_EQ(valor("DISPONIVEL").toDouble(), 10.5);
  ASSERT_FALSE(r.chamadas.isEmpty());
  // The code "060" is the taxation stored with item 10, so the rules receive the part's own
  // taxation along with the customer, state and transaction set above.
  EXPECT_EQ(r.chamadas.first(), QStringLiteral("1/2 SP V21 33 060 P"));

  // The same state as the dealership's: no surcharge, no code asked for.
  r.chamadas.clear();
  // The dataset is closed before the inputs change and opened again afterwards, so that promotions
  // and row values are worked out from the new state and department.
  bd.cdsSelPeca.Close();
  bd.sPbUFCLiente = QStringLiteral("RS");
  // Department 1 is in no promotion's list, so the real price falls back to the public 100 and the
  // promotion flag to "N".
  bd.sPbDeptoPromo = QStringLiteral("1");
  bd.cdsSelPeca.Open();
  EXPECT_TRUE(r.chamadas.isEmpty());
  EXPECT_DOUBLE_EQ(valor("PRECO_REAL").toDouble(), 100);
  EXPECT_EQ(valor("TEM_PROMOCAO").toString(), QStringLiteral("N"));
}

// The promotions of the selection are those in force on the processing day, a promotion that
// starts later on it included, whatever the processing date's time of day: the parts discount
// reads them the same way.
TEST_F(PrecoSelecao, PromocaoQueComecaMaisTardeNoDia) {
  namespace p = promocoes_do_dia;
  // The promotions come from a shared set of cases, stored here for department 7, the one selected
  // below, so that the dates alone decide which of them are read.
  for (const p::Promocao &c : p::Casos()) Executa(p::Insere(c, 1, 2, QStringLiteral("7")));
  TdmGeralBD bd;
  bd.sPbDeptoPromo = QStringLiteral("7");
  bd.PreparaCampos();
  bd.cdsSelPeca.SetCommandText(udmGeralBD::ComandoSelPeca(QStringLiteral("where PIE.EMPRESA = 1 and PIRJ.REVENDA = 2")));
  // Midnight, morning and the last hour must all give the same list: comparing a promotion's start
  // with the time of day would drop, at 0 or 8 hours, one that begins later that day.
  for (const int hora : {0, 8, 23}) {
    apl.SetDataProcessamento(runtime::EncodeDateTime(p::kAno, p::kMes, p::kDia, hora, 0, 0));
    bd.cdsSelPeca.Close();
    bd.cdsSelPeca.Open();
    // A copy is sorted because the order of reading is not under test here; the module's own list
    // keeps its order.
    QStringList lidas = bd.Promocoes;
    lidas.sort();
    EXPECT_EQ(lidas, p::Vigentes()) << "às " << hora << "h";
  }
}

// The fiscal rules of the general sibling library on seeded rules: the operation code by NCM, by
// the operation-code reference or none, with the state of the line; the tax code mapped or kept
// with its benefit code; a part's tax code; the taxes of an adjustment line; the general
// modules' operation code once installed; and, through a recording library, that every call
// follows the hand-over of the context with the thread's session passed last.
#include <gtest/gtest.h>

#include "modules/general/RegrasImpostos.h"
#include "modules/tax/CodigosFiscais.h"
#include "modules/RegrasFiscaisInstaladas.h"
#include "modules/tax/RegrasFiscais.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/Current.h"
#include "platform/siblings/VODidad01.h"
#include "tests/core/ConexaoFixture.h"

namespace {

// Runs the fiscal module against a library held in a global slot. SetUp fills that slot with the
// rules that read the seeded tables, and one test swaps in a recorder. The slot, the installed
// general rules and the thread's session outlive a single test, so TearDown has to reset them.
class RegrasFiscaisPadrao : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    apl.SetUFRevenda(QStringLiteral("SP"));
    // The slot takes ownership of the library, and it must be filled before a test makes its first
    // call through fiscal.
    siblings::SetVODidad01(std::make_unique<TVODidad01Fiscal>());
    // The reference rules for tax code 60 give 6102 for RJ, 6108 for MG and 5102 for SP, so the
    // operation code reveals the state that was used. Only the NCM rule gives 6403 and maps the
    // tax code to 10. Address choice 0 leads to the billing state here, unlike in
    // RetornaUFCliente, which answers with the dealership's state.
    for (const char *s : {
             // 10 reached at its delivery address (RJ), 11 at its billing one (MG), 12 without a state.
             "insert into FAT_CLIENTE (CLIENTE, ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA, CATEGORIA) "
             "values (10, 1, 'RJ', 'MG', 4)",
             "insert into FAT_CLIENTE (CLIENTE, ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA, CATEGORIA) "
             "values (11, 0, 'RJ', 'MG', 4)",
             "insert into FAT_CLIENTE (CLIENTE, CATEGORIA) values (12, 4)",
             "insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, "
             "CATEGORIA, COD_TRIBUTACAO_ORI, CODFISCAL_OPERACAO, COD_TRIBUTACAO_DEST, COD_BENEF_FISCAL) "
             "values (1, 2, '87080000', '87089999', 'V21', 'RJ', 4, 60, 6403, 10, 'RJ850001')",
             // A PIS/COFINS-only rule decides neither the operation code nor the tax code.
             "insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, "
             "CATEGORIA, COD_TRIBUTACAO_ORI, PCT_PIS) values (1, 2, '40110000', '40119999', 'V21', 'RJ', 4, 60, 1.65)",
             "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, TIPO_TRANSACAO, UF, CATEGORIA, CODIGO_TRIBUTACAO, "
             "CODFISCAL_OPERACAO, COD_BENEF_FISCAL) values (1, 2, 'V21', 'RJ', 4, 60, 6102, 'RJ000002')",
             "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, TIPO_TRANSACAO, UF, CATEGORIA, CODIGO_TRIBUTACAO, "
             "CODFISCAL_OPERACAO) values (1, 2, 'V21', 'MG', 4, 60, 6108)",
             "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, TIPO_TRANSACAO, UF, CATEGORIA, CODIGO_TRIBUTACAO, "
             "CODFISCAL_OPERACAO) values (1, 2, 'V21', 'SP', 4, 60, 5102)",
         })
      Executa(QString::fromUtf8(s));
  }
  // The globals are cleared before the base fixture is torn down. Left in place, they would carry
  // this test's library, rules or session into the next test.
  void TearDown() override {
    siblings::SetVODidad01(nullptr);
    RegrasImpostos::Instala(nullptr);
    siblings::BindThreadSession(0);
    ConexaoBanco::TearDown();
  }
  // Built together with the fixture, before SetUp installs the library. It finds the library at
  // the time of each call, which is why the last test can replace it under an existing object.
  TdmGeralFiscal fiscal{Unidade()};
};

TEST_F(RegrasFiscaisPadrao, CFOPPorNCMPorReferenciaOuNenhum) {
  // The NCM rule is tried first, then the operation-code reference, and -1 means that neither
  // matched. The line's state is the one outside the town if given, else the customer's, else the
  // state passed in; presence 1 goes straight to the state passed in. For 87082999 with MG as the
  // outside state, the RJ rule of the NCM no longer fits and the MG reference gives 6108. Customer
  // 99 has no category, so even the SP reference of category 4 fails.
  struct Caso {
    const char *nome;
    int cliente, tributacao;
    const char *uf, *ufFora, *ncm;
    int presenca, esperado;
  } casos[] = {
      {"NCM na faixa", 10, 60, "SP", "", "8708.29.99", 0, 6403},
      {"NCM sem regra: a referência", 10, 60, "SP", "", "99999999", 0, 6102},
      {"regra do NCM sem CFOP: a referência", 10, 60, "SP", "", "40111000", 0, 6102},
      {"sem NCM: a referência", 10, 60, "SP", "", "", 0, 6102},
      {"endereço de cobrança", 11, 60, "SP", "", "", 0, 6108},
      {"UF fora do município vence", 10, 60, "SP", "MG", "87082999", 0, 6108},
      {"presença 1: a UF dada", 10, 60, "SP", "", "87082999", 1, 5102},
      {"cliente sem UF: a UF dada", 12, 60, "SP", "", "", 0, 5102},
      {"cliente inexistente: a UF dada, sem categoria", 99, 60, "SP", "", "", 0, -1},
      {"tributação sem regra", 10, 20, "SP", "", "87082999", 0, -1},
  };
  for (const Caso &c : casos)
    EXPECT_EQ(fiscal.RetornaCFO(1, 2, QString::fromUtf8(c.uf), QStringLiteral("V21"), c.cliente, c.tributacao, u'P',
                                QString::fromUtf8(c.ufFora), QString::fromUtf8(c.ncm), c.presenca, 0),
              c.esperado)
        << c.nome;
  // An NCM that is not a number raises an exception and does not count as merely unmatched, which
  // would give the reference's code.
  EXPECT_THROW(fiscal.RetornaCFO(1, 2, QStringLiteral("SP"), QStringLiteral("V21"), 10, 60, u'P', {},
                                 QStringLiteral("8708' or '1'='1"), 0, 0),
               runtime::Exception);

  // The general modules' operation code once the rules are installed.
  EXPECT_EQ(RegrasImpostos::Regras().RetornaCFO(1, 2, "SP", "V21", 10, "060", "P", {}, {}, 0, 0), -1);
  // The same call gave -1 just before. The tax code arrives as the text "060" and has to match the
  // rule stored under 60; with no NCM, the RJ reference answers.
  RegrasFiscais::Instala();
  EXPECT_EQ(RegrasImpostos::Regras().RetornaCFO(1, 2, "SP", "V21", 10, "060", "P", {}, {}, 0, 0), 6102);
}

TEST_F(RegrasFiscaisPadrao, CodigoDeTributacaoMapeadoOuMantido) {
  // The NCM rule can change the code (60 becomes 10), while a match in the reference keeps it and
  // supplies only the benefit code. At presence 1 the state is SP, which has no NCM rule and a
  // reference without benefit, so 60 comes back with an empty text. No state is passed in; SP
  // comes from the context.
  struct Caso {
    const char *nome;
    int cliente, codigo;
    const char *ncm;
    int presenca, esperado;
    const char *beneficio;
  } casos[] = {
      {"NCM na faixa", 10, 60, "87082999", 0, 10, "RJ850001"},
      {"referência", 10, 60, "", 0, 60, "RJ000002"},
      {"regra sem benefício", 11, 60, "", 0, 60, ""},
      {"presença 1: a UF da revenda", 10, 60, "87082999", 1, 60, ""},
      {"sem regra: o código dado", 10, 30, "87082999", 0, 30, ""},
  };
  for (const Caso &c : casos) {
    // Starts with old text, because the benefit must be emptied when the rule has none or no rule
    // matches.
    QString beneficio = QStringLiteral("antigo");
    EXPECT_EQ(fiscal.RetornaCodTributacao(1, 2, QStringLiteral("V21"), c.codigo, beneficio, c.cliente,
                                          QString::fromUtf8(c.ncm), c.presenca),
              c.esperado)
        << c.nome;
    EXPECT_EQ(beneficio, QString::fromUtf8(c.beneficio)) << c.nome;
    // The overload without the benefit must reach the same code as the full one.
    EXPECT_EQ(fiscal.RetornaCodTributacao(1, 2, QStringLiteral("V21"), c.codigo, c.cliente, QString::fromUtf8(c.ncm),
                                          c.presenca),
              c.esperado)
        << c.nome;
  }
}

TEST_F(RegrasFiscaisPadrao, CodigoDaPeca) {
  // The codes are stored as text with a leading zero and returned as numbers, "090" as 90.
  // Different codes for E and S show which column was read.
  Executa(QStringLiteral("insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CODIGO_TRIBUTACAO_E, "
                         "CODIGO_TRIBUTACAO_S, BASE_PIS, BASE_COFINS) values (1, 50, '090', '060', 100, 90)"));
  struct Caso {
    const char *item, *es;
    int codigo;
    double pis, cofins;
  } casos[] = {{"50", "E", 90, 100, 90}, {"50", "S", 60, 100, 90}, {"51", "S", 0, -1, -1}, {"5x", "S", 0, -1, -1}};
  // An unknown part and a key that is not a number behave alike: the code is 0 and both bases keep
  // the caller's values. "5x" raises nothing here, unlike a malformed NCM.
  for (const Caso &c : casos) {
    double pis = -1, cofins = -1;
    EXPECT_EQ(fiscal.PegaCodTributacaoPeca(QString::fromUtf8(c.item), QString::fromUtf8(c.es), pis, cofins), c.codigo)
        << c.item << c.es;
    EXPECT_DOUBLE_EQ(pis, c.pis) << c.item << c.es;
    EXPECT_DOUBLE_EQ(cofins, c.cofins) << c.item << c.es;
  }
}

TEST_F(RegrasFiscaisPadrao, ImpostosDaNotaDeAjuste) {
  // OPERACAO_FISCAL splits the value: 1 is taxed on BASE_ICM percent, 2 is exempt, 3 goes to
  // other. For a taxed code, BCRED_ISEN_OUT sends the remainder to exempt (I) or other (O). The
  // rate of 18 belongs to the operation code, not to the tax code.
  for (const char *s : {
           "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, BCRED_ISEN_OUT, "
           "SUBSTITUICAO) values (1, '20', '1', 80, 'I', 'N')",
           "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, BCRED_ISEN_OUT, "
           "SUBSTITUICAO) values (1, '21', '1', 80, 'O', 'N')",
           "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, SUBSTITUICAO) "
           "values (1, '40', '2', 'N')",
           "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, SUBSTITUICAO) "
           "values (1, '60', '3', 'S')",
           "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS) "
           "values (1, 2, 5102, 18)",
       })
    Executa(QString::fromUtf8(s));
  // Outputs: ICMS base, rate, value, exempt, other, ST base, ST value, PIS base and value, COFINS
  // base and value (the "other" ICMS stays 0).
  struct Caso {
    // Each amount is rounded to cents before the next step uses it. 80 % of 100.02 is 80.016, so
    // the base is 80.02, the tax at 18 % is 14.40 and the remainder is 20.00. ST needs both the
    // request and SUBSTITUICAO "S": code 40 asks for it and still gets 0. Rounding only at the end
    // would make the ST value 7.20 and not 7.21. The COFINS base is 90 % of 100.02, or 90.02, and
    // 7.6 % of it is 6.84.
    const char *nome;
    int codigo;
    bool st;
    const char *pisCofins;
    double esperado[11];
  } casos[] = {
      {"tributado, resto isento", 20, false, "N", {80.02, 18, 14.4, 20, 0, 0, 0, 0, 0, 0, 0}},
      {"tributado, resto outros", 21, false, "N", {80.02, 18, 14.4, 0, 20, 0, 0, 0, 0, 0, 0}},
      {"isento", 40, true, "N", {0, 0, 0, 100.02, 0, 0, 0, 0, 0, 0, 0}},
      // ST at 40 %: 140.03 x 18 % - 100.02 x 18 % = 25.21 - 18.00.
      {"outros com ST", 60, true, "N", {0, 0, 0, 0, 100.02, 140.03, 7.21, 0, 0, 0, 0}},
      {"ST só quando pedida", 60, false, "N", {0, 0, 0, 0, 100.02, 0, 0, 0, 0, 0, 0}},
      {"PIS e COFINS", 40, false, "S", {0, 0, 0, 100.02, 0, 0, 0, 100.02, 1.65, 90.02, 6.84}},
      {"código sem linha", 99, true, "N", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Caso &c : casos) {
    // All fourteen outputs start at -1, so one that is not written fails even where 0 is expected,
    // as for the code without a row.
    double v[14];
    std::fill(std::begin(v), std::end(v), -1.0);
    fiscal.CalculaImpostoNFAjuste(c.codigo, 5102, 40, 100.02, c.st, QStringLiteral("S"), QString::fromUtf8(c.pisCofins),
                                  1.65, 7.6, 100, 90, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                                  v[10], v[11], v[12], v[13]);
    // Outputs 7 to 9 are left out here and checked in the loop after this one, so the index in a
    // failure message counts within these eleven and not within v.
    const double obtido[11] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[10], v[11], v[12], v[13]};
    for (int i = 0; i < 11; ++i) EXPECT_NEAR(obtido[i], c.esperado[i], 1e-9) << c.nome << " #" << i;
    for (int i = 7; i < 10; ++i) EXPECT_EQ(v[i], 0) << c.nome << " outros #" << i;
  }
}

// Records each call with its session; answers fixed values.
struct GeralGravada : siblings::DefaultVODidad01 {
  // Not owned: the list belongs to the test body, while the recorder stays installed until
  // TearDown. No call may reach it once the test body has ended.
  QStringList *chamadas;
  explicit GeralGravada(QStringList *c) : chamadas(c) {}
  // Logs 1 for the context and 1 for the connection if they are the very objects the application
  // uses, compared by address; a copy would log 0.
  void AtualizaTAplicacaoGeral01(QObject *contexto, data::Connection *conexao, int sessao) override {
    *chamadas << QStringLiteral("contexto %1 %2 %3")
                     .arg(contexto == Aplicacao)
                     .arg(conexao == &udmConexao::Conexao().SQLConnection)
                     .arg(sessao);
  }
  // The + binds tighter than <<, so both halves form a single entry. Passing two or three texts to
  // one arg call fills the next two or three placeholders at once.
  int RetornaCFO(int e, int r, const QString &uf, const QString &tipo, int cliente, int trib, const QString &item,
                 const QString &fora, const QString &ncm, int pres, double end, int sessao) override {
    *chamadas << QStringLiteral("cfo %1 %2 %3 %4 %5 %6 %7 %8 %9")
                     .arg(e)
                     .arg(r)
                     .arg(uf, tipo)
                     .arg(cliente)
                     .arg(trib)
                     .arg(item, fora, ncm) +
                     QStringLiteral(" %1 %2 %3").arg(pres).arg(end).arg(sessao);
    // No seeded rule holds 5405, so a test that sees it knows the recorder answered.
    return 5405;
  }
  // The incoming benefit is logged before it is replaced, which shows that the value travels in
  // both directions. Returning the code plus one tells the library's answer from a code that was
  // merely kept.
  int RetornaCodTributacao(int, int, const QString &, int cod, QString &beneficio, int, const QString &, int,
                           int sessao) override {
    *chamadas << QStringLiteral("tributacao %1 %2 %3").arg(cod).arg(beneficio).arg(sessao);
    beneficio = QStringLiteral("SP000001");
    return cod + 1;
  }
  int PegaCodTributacaoPeca(const QString &item, const QString &es, double &pis, double &cofins,
                            int sessao) override {
    *chamadas << QStringLiteral("peca %1 %2 %3").arg(item, es).arg(sessao);
    pis = 100;
    cofins = 90;
    return 60;
  }
  // Only the first and the last output are set, enough to show that the long list of references
  // arrives unshifted at both ends.
  void CalculaImpostoNFAjuste(int cod, int cfop, double, double valor, bool, const QString &, const QString &, double,
                              double, double, double, double &base, double &, double &, double &, double &, double &,
                              double &, double &, double &, double &, double &, double &, double &,
                              double &valorCofins, int sessao) override {
    *chamadas << QStringLiteral("ajuste %1 %2 %3 %4").arg(cod).arg(cfop).arg(valor).arg(sessao);
    base = 1;
    valorCofins = 2;
  }
};

TEST_F(RegrasFiscaisPadrao, CadaChamadaVemDepoisDoContextoComASessaoNoFim) {
  QStringList chamadas;
  // Replaces the library installed by SetUp; from here on the seeded rules play no part in the
  // results.
  siblings::SetVODidad01(std::make_unique<GeralGravada>(&chamadas));
  // The session is bound to the thread and no call below passes it, so each 5 at the end of an
  // entry was added by the module.
  siblings::BindThreadSession(5);

  EXPECT_EQ(fiscal.RetornaCFO(1, 2, QStringLiteral("SP"), QStringLiteral("V21"), 10, 60, u'S', QStringLiteral("RJ"),
                              QStringLiteral("87082999"), 1, 2.5),
            5405);
  QString beneficio = QStringLiteral("x");
  EXPECT_EQ(fiscal.RetornaCodTributacao(1, 2, QStringLiteral("V21"), 60, beneficio, 10, {}, 0), 61);
  EXPECT_EQ(beneficio, QStringLiteral("SP000001"));
  // This overload has no benefit to pass and hands the library an empty text, hence the two blanks
  // in "tributacao 70  5".
  EXPECT_EQ(fiscal.RetornaCodTributacao(1, 2, QStringLiteral("V21"), 70, 10, {}, 0), 71);
  double pis = 0, cofins = 0;
  EXPECT_EQ(fiscal.PegaCodTributacaoPeca(QStringLiteral("50"), QStringLiteral("E"), pis, cofins), 60);
  EXPECT_EQ(pis, 100);
  double v[14] = {};
  fiscal.CalculaImpostoNFAjuste(20, 5102, 0, 10, false, QStringLiteral("S"), QStringLiteral("N"), 0, 0, 0, 0, v[0],
                                v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13]);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[13], 2);
  // The whole list is compared, so order and number count as well: five calls make ten entries,
  // each preceded by its own hand-over of the context. A hand-over done once and then reused would
  // fail here.
  EXPECT_EQ(chamadas, QStringList({"contexto 1 1 5", "cfo 1 2 SP V21 10 60 S RJ 87082999 1 2.5 5", "contexto 1 1 5",
                                   "tributacao 60 x 5", "contexto 1 1 5", "tributacao 70  5", "contexto 1 1 5",
                                   "peca 50 E 5", "contexto 1 1 5", "ajuste 20 5102 10 5"}));
}

}  // namespace

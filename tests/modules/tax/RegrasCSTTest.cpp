// CST, PIS/COFINS, IPI and income-tax lookups of the general functions module on a real
// database: the reference CSTs with their fallbacks, the fixed incoming rule, the NCM bases, the
// IPI framing, the IR rate of a customer, the presence and total indicators and the customer's
// state; keys that come as text are refused unless they are what they name.
#include <gtest/gtest.h>

#include "modules/tax/CodigosFiscais.h"
#include "platform/runtime/Exceptions.h"
#include "tests/modules/FuncoesGeraisFixture.h"

namespace {

// The dealership's income-tax rates (1.2, 1.5 and 4.8) differ, so a result shows which one was
// chosen. The IPI rules cover person F for one NCM range and person J for the whole range; the
// PIS/COFINS rule exists for F alone. The sharing surcharge starts switched off, and the test of
// the NCM bases turns it on halfway.
class RegrasCST : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    // The context gets the same state as the GER_REVENDA row below, so both sources agree.
    apl.SetUFRevenda(QStringLiteral("SP"));
    ExecutaVarios({
        "insert into GER_REVENDA (EMPRESA, REVENDA, UF, PCT_IR_PECAS, PCT_IR, PCT_IR_SERVICOS_GOVERNO, "
        "USAR_PER_ACRESCIMO_PARTILHA) values (1, 2, 'SP', 1.2, 1.5, 4.8, 'N')",
        "insert into FAT_CST_IPI (EMPRESA, REVENDA, TIPO_TRANSACAO, CODFISCAL_OPERACAO, PESSOA_FISICA_JURIDICA, "
        "COM_SEM_VALOR_IPI, COM_SEM_BASE_IPI, POSICAO_FISCAL1, POSICAO_FISCAL2, CST_IPI) "
        "values (1, 2, 'V21', 5102, 'F', 'C', 'C', 87000000, 87999999, '2')",
        "insert into FAT_CST_IPI (EMPRESA, REVENDA, TIPO_TRANSACAO, CODFISCAL_OPERACAO, PESSOA_FISICA_JURIDICA, "
        "COM_SEM_VALOR_IPI, COM_SEM_BASE_IPI, POSICAO_FISCAL1, POSICAO_FISCAL2, CST_IPI) "
        "values (1, 2, 'V21', 5102, 'J', 'C', 'C', 0, 99999999, '50')",
        "insert into FAT_CST_PIS_COFINS (EMPRESA, REVENDA, TIPO_TRANSACAO, CODFISCAL_OPERACAO, PESSOA_FISICA_JURIDICA, "
        "COM_SEM_VALOR_PIS_COFINS, COM_SEM_BASE_PIS_COFINS, POSICAO_FISCAL1, POSICAO_FISCAL2, CST_PIS_COFINS, NAT_REC, "
        "NAT_BC_CRED) values (1, 2, 'V21', 5102, 'F', 'C', 'S', 40000000, 40999999, '4', '101', '03')",
    });
  }
  TdmFuncoesGeraisServer &s() { return f->Servidor(); }
};

TEST_F(RegrasCST, CSTDeIPIEPisCofinsDaReferencia) {
  // The dots of the NCM are dropped before the range check: 8708.29.99 becomes 87082999, which
  // lies between 87000000 and 87999999, and the stored "2" is returned as "02". An empty NCM
  // counts as 0 and so can match only a range that starts at 0, like the one of person J.
  struct Caso {
    const char *nome, *pessoa, *ncm, *esperado;
  } casos[] = {
      {"um dígito ganha o zero", "F", "8708.29.99", "02"},
      {"tipo O sem linha própria: a de F", "O", "87082999", "02"},
      {"NCM fora da faixa", "F", "40111000", ""},
      {"NCM vazio vale 0", "J", "", "50"},
      {"dois dígitos ficam", "J", "87082999", "50"},
  };
  for (const Caso &c : casos)
    EXPECT_EQ(f->RetornaCSTIPI("1", "2", "V21", "5102", c.pessoa, "C", c.ncm, "C"), QString::fromUtf8(c.esperado))
        << c.nome;
  // The leading blank in the company is tolerated and raises nothing; the empty result comes from
  // the "S", since the seeded rules are all with value.
  EXPECT_EQ(f->RetornaCSTIPI(" 1", "2", "V21", "5102", "F", "S", "87082999", "C"), QString());  // without value: no row

  // Both outputs start with old text, so the checks show that the call overwrites them.
  QString nat = QStringLiteral("velho"), natRec = QStringLiteral("velho");
  // Person O has no rule of its own here either and takes that of F. The first output receives
  // NAT_BC_CRED and the second NAT_REC.
  EXPECT_EQ(f->RetornaCSTPisCofins("1", "2", "V21", "5102", "O", "C", "40111000", nat, "S", natRec), QStringLiteral("04"));
  EXPECT_EQ(nat, QStringLiteral("03"));
  EXPECT_EQ(natRec, QStringLiteral("101"));
  // 87082999 lies outside 40000000 to 40999999, so no rule matches.
  EXPECT_EQ(f->RetornaCSTPisCofins("1", "2", "V21", "5102", "F", "C", "87082999", nat, "S", natRec), QString());
  EXPECT_EQ(nat, QString());  // emptied even without a row
  EXPECT_EQ(natRec, QString());
}

TEST_F(RegrasCST, ChavesEmTextoSoComoNumeros) {
  // Each tuple spoils one key and keeps the others valid, so the exception can be traced to that
  // key. An empty company is refused, although an empty NCM is accepted as 0. Naming std::tuple on
  // the first element fixes the type from which the other braces are built.
  for (const auto &[empresa, cfop, ncm] : {std::tuple{"1 or 1=1", "5102", "87082999"}, {"1", "5102'--", "87082999"},
                                           {"1", "5102", "8708' or '1'='1"}, {"", "5102", "87082999"}}) {
    EXPECT_THROW(f->RetornaCSTIPI(empresa, "2", "V21", cfop, "F", "C", ncm, "C"), runtime::Exception) << empresa << cfop;
    QString nat, natRec;
    EXPECT_THROW(f->RetornaCSTPisCofins(empresa, "2", "V21", cfop, "F", "C", ncm, nat, "S", natRec), runtime::Exception);
  }
}

// The rule is a static method that works from its arguments alone, so this test needs neither the
// fixture nor a database.
TEST(RegrasCSTPorRegra, CSTDasEntradas) {
  // A base of zero or less gives 73 whatever the rest says: 1102 with person J is 50 at base 100
  // and 73 at base 0. The operation code must have its four digits, so "110" also ends in 73. For
  // 1102, either subtype D or person J turns 98 into 50.
  struct Caso {
    double base;
    const char *cfop, *subtipo, *pessoa, *esperado;
  } casos[] = {
      {100, "1102", "N", "F", "98"}, {100, "1102", "D", "F", "50"}, {100, "1353", "N", "F", "60"},
      {100, "1303", "N", "F", "98"}, {100, "1949", "N", "J", "70"}, {100, "1102", "N", "J", "50"},
      {100, "1360", "N", "F", "60"}, {100, "2932", "D", "F", "60"}, {100, "1949", "D", "F", "73"},
      {0, "1102", "N", "J", "73"},   {-5, "1353", "N", "F", "73"},  {100, "110", "N", "F", "73"},
  };
  for (const Caso &c : casos)
    EXPECT_EQ(TdmFuncoesGeraisServer::RetornaCSTPisCofinsPorRegra(c.base, c.cfop, c.subtipo, c.pessoa),
              QString::fromUtf8(c.esperado))
        << c.base << " " << c.cfop << " " << c.subtipo << " " << c.pessoa;
}

TEST_F(RegrasCST, BasesPisCofinsDaReferenciaNCM) {
  // Customer 10 is reached at its delivery address, RJ. The two V21 rules share NCM range,
  // category and tax code and differ in state, so a PIS base of 90 means RJ was used and 70 means
  // SP. The RJ rule leaves PCT_COFINS null on purpose of the first check.
  ExecutaVarios({
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('V21', 'S')",
      "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('E10', 'E')",
      "insert into FAT_CLIENTE (CLIENTE, ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA, CATEGORIA) values (10, 1, 'RJ', 'MG', 4)",
      "insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, CATEGORIA, "
      "COD_TRIBUTACAO_ORI, PCT_BASE_PIS, PCT_BASE_COFINS, PCT_PIS) values (1, 2, '87080000', '87089999', 'V21', 'RJ', "
      "4, 60, 90, 80, 1.65)",
      "insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, CATEGORIA, "
      "COD_TRIBUTACAO_ORI, PCT_BASE_PIS, PCT_BASE_COFINS, PCT_PIS, PCT_COFINS) values (1, 2, '87080000', '87089999', "
      "'V21', 'SP', 4, 60, 70, 60, 2, 9)",
  });
  // The rates and bases start at -1, a value no rule holds, so an output still at -1 was not
  // written.
  struct Saida {
    double basePis = -1, baseCofins = -1, pis = -1, cofins = -1;
  };
  // Fixes the company, the dealership, its state and tax code 60, and starts each search from
  // fresh outputs, so nothing carries over from the search before.
  const auto busca = [&](int cliente, const char *tipo, const char *ufFora, const char *ncm, int presenca) {
    Saida o;
    f->RetornaBasePisCofinsRefNCM(1, 2, "SP", tipo, cliente, 60, "P", ufFora, ncm, presenca, o.basePis, o.baseCofins,
                                  o.pis, o.cofins);
    return o;
  };
  Saida o = busca(10, "V21", "", "8708.29.99", 0);
  EXPECT_EQ(std::tuple(o.basePis, o.baseCofins, o.pis, o.cofins), std::tuple(90.0, 80.0, 1.65, -1.0));  // null kept
  o = busca(10, "V21", "SP", "87082999", 0);  // the state outside the town replaces the customer's
  EXPECT_EQ(std::tuple(o.basePis, o.baseCofins, o.pis, o.cofins), std::tuple(70.0, 60.0, 2.0, 9.0));
  o = busca(10, "V21", "", "", 0);  // no NCM: bases 0, rates kept
  EXPECT_EQ(std::tuple(o.basePis, o.baseCofins, o.pis, o.cofins), std::tuple(0.0, 0.0, -1.0, -1.0));
  o = busca(99, "V21", "", "87082999", 0);  // unknown customer: nothing touched
  EXPECT_EQ(std::tuple(o.basePis, o.baseCofins, o.pis, o.cofins), std::tuple(-1.0, -1.0, -1.0, -1.0));

  // With the sharing surcharge an exit at presence 0 uses the dealership's state; an entry does not.
  Executa(QStringLiteral("update GER_REVENDA set USAR_PER_ACRESCIMO_PARTILHA = 'S'"));
  // Customer 10 is still in RJ, yet the SP rule with base 70 must answer now.
  o = busca(10, "V21", "", "87082999", 0);
  EXPECT_DOUBLE_EQ(o.basePis, 70);
  // A known customer without a matching rule gets base 0, whereas the unknown customer above left
  // the -1 in place.
  o = busca(10, "E10", "", "87082999", 0);
  EXPECT_DOUBLE_EQ(o.basePis, 0);  // RJ, but the RJ rule is of V21
  // Presence 2 brings back the customer's own state even with the surcharge on.
  o = busca(10, "V21", "", "87082999", 2);
  EXPECT_DOUBLE_EQ(o.basePis, 90);
  EXPECT_THROW(busca(10, "V21", "", "8708 or 1=1", 0), runtime::Exception);
}

// The NCM bounds are text: the range compares them as numbers, with a cast that Oracle, SQL
// Server and Firebird all accept (Oracle has no BIGINT and refuses the statement).
TEST_F(RegrasCST, FaixaNCMComparadaComoNumeroEmTodosOsBancos) {
  // The text of the condition is examined because a run on one database cannot show what another
  // would refuse.
  EXPECT_FALSE(kCondicaoFaixaNCM.contains(QStringLiteral("BIGINT"), Qt::CaseInsensitive))
      << kCondicaoFaixaNCM.toStdString();

  // 10000000 lies between 9000000 and 99999999 as numbers, not as texts.
  ExecutaVarios({
      "insert into FAT_CLIENTE (CLIENTE, ENDERECO_MALA, UF_ENTREGA, CATEGORIA) values (10, 1, 'SP', 0)",
      "insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, CATEGORIA, "
      "COD_TRIBUTACAO_ORI, PCT_BASE_PIS, PCT_BASE_COFINS) values (1, 2, '9000000', '99999999', 'V21', 'SP', 0, 60, "
      "55, 45)",
  });
  // Compared as texts, "10000000" sorts before "9000000" because "1" comes before "9"; the lower
  // bound would fail and the rule would not be found.
  double basePis = -1, baseCofins = -1, pis = -1, cofins = -1;
  f->RetornaBasePisCofinsRefNCM(1, 2, "SP", "V21", 10, 60, "P", "", "10000000", 0, basePis, baseCofins, pis, cofins);
  EXPECT_DOUBLE_EQ(basePis, 55);
  EXPECT_DOUBLE_EQ(baseCofins, 45);
}

TEST_F(RegrasCST, EnquadramentoIPIPorClienteOuGeral) {
  // A rule with customer 0 holds for any customer, so tax code 60 accepts customer 77. The rule
  // for code 61 names customer 5 and must not serve customer 6.
  ExecutaVarios({
      "insert into FAT_ENQUADRAMENTO_IPI (EMPRESA, REVENDA, TIPO_TRANSACAO, CODIGO_TRIBUTACAO, CLIENTE, "
      "ENQUADRAMENTO_IPI) values (1, 2, 'V21', 60, 0, '999')",
      "insert into FAT_ENQUADRAMENTO_IPI (EMPRESA, REVENDA, TIPO_TRANSACAO, CODIGO_TRIBUTACAO, CLIENTE, "
      "ENQUADRAMENTO_IPI) values (1, 2, 'V21', 61, 5, '999')",
  });
  EXPECT_TRUE(f->EnquadramentoIPI(1, 2, "V21", 60, 77));
  EXPECT_TRUE(f->EnquadramentoIPI(1, 2, "V21", 61, 5));
  EXPECT_FALSE(f->EnquadramentoIPI(1, 2, "V21", 61, 6));
  EXPECT_FALSE(f->EnquadramentoIPI(1, 2, "V22", 60, 77));
}

TEST_F(RegrasCST, AliquotaIRDoClienteOuDaRevenda) {
  // Both customers are public bodies. Customer 20 withholds and its address choice 2 selects the
  // billing state, RJ; customer 21 does not withhold and is in SP like the dealership.
  ExecutaVarios({
      "insert into FAT_CLIENTE (CLIENTE, RETER_IR, PCT_IR_PECA, PCT_IR_SERVICO, PCT_IR_VEICULO, ENDERECO_MALA, "
      "UF_ENTREGA, UF_COBRANCA) values (20, 'S', 2.5, 0, null, 2, 'SP', 'RJ')",
      "insert into FAT_CLIENTE (CLIENTE, RETER_IR, PCT_IR_PECA, ENDERECO_MALA, UF_COBRANCA) "
      "values (21, 'N', 3, 2, 'SP')",
      "insert into FAT_PESSOA_JURIDICA (CLIENTE, EH_ORGAO_PUBLICO) values (20, 'S')",
      "insert into FAT_PESSOA_JURIDICA (CLIENTE, EH_ORGAO_PUBLICO) values (21, 'S')",
  });
  // The customer's own rate wins only if the customer withholds and the rate is neither null nor
  // 0. Customer 20 has 0 for services, so "S" goes on to the dealership's rates and, being a
  // public body outside SP, gets 4.8. Customer 21 has 3 for parts but does not withhold, so "P"
  // gives 1.2.
  struct Caso {
    int cliente;
    const char *tipo;
    double esperado;
  } casos[] = {
      {20, "P", 2.5},   // its own rate
      {20, "Peça", 2.5},
      {20, "V", 1.2},   // null own rate: the dealership's parts rate
      {20, "X", 1.2},   // unknown kind reads 0
      {20, "", 1.2},
      {20, "S", 4.8},   // public body of another state (RJ): the government rate
      {21, "S", 1.5},   // public body of the dealership's own state: the plain rate
      {21, "P", 1.2},   // does not withhold
      {99, "S", 1.5},   // unknown customer
  };
  for (const Caso &c : casos)
    EXPECT_DOUBLE_EQ(f->BuscaAliquotaIR(c.cliente, QString::fromUtf8(c.tipo)), c.esperado) << c.cliente << c.tipo;
  // The dealership comes from the context, not from an argument, so changing it here is enough to
  // lose the fallback rates.
  apl.SetRevenda(3);  // no dealership row: 0
  EXPECT_DOUBLE_EQ(f->BuscaAliquotaIR(21, "S"), 0);
}

TEST_F(RegrasCST, IndicadoresEUFDoCliente) {
  ExecutaVarios({
      "insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, CONSUMIDOR_FINAL, INDICADOR_PRESENCA) "
      "values (1, 2, 300, 'B', 'N', 1)",
      "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, INDTOT) values (1, 2, 5102, 0)",
      "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, INDTOT) values (1, 2, 5405, null)",
      "insert into FAT_CLIENTE (CLIENTE, ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA) values (30, 1, 'RJ', 'MG')",
      "insert into FAT_CLIENTE (CLIENTE, ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA) values (31, 2, 'RJ', 'MG')",
      "insert into FAT_CLIENTE (CLIENTE, ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA) values (32, 0, 'RJ', 'MG')",
      "insert into FAT_CLIENTE (CLIENTE, ENDERECO_MALA, UF_ENTREGA) values (33, 1, '')",
  });
  int presenca = -1;
  bool final = false;
  f->RetornaIndicadorPresencaConsumidorFinal(1, 2, 300, "B", presenca, final);
  EXPECT_EQ(presenca, 1);
  EXPECT_FALSE(final);
  // The only row has origin B. Without a row the defaults are presence 0 and final consumer true,
  // and they must replace the values left by the first call.
  f->RetornaIndicadorPresencaConsumidorFinal(1, 2, 300, "O", presenca, final);
  EXPECT_EQ(presenca, 0);
  EXPECT_TRUE(final);

  // A stored 0 is a real answer and must survive; a null INDTOT (5405) and a missing row (6102)
  // both become 1.
  EXPECT_EQ(f->RetornaIndTotCFOP(1, 2, 5102), 0);
  EXPECT_EQ(f->RetornaIndTotCFOP(1, 2, 5405), 1);
  EXPECT_EQ(f->RetornaIndTotCFOP(1, 2, 6102), 1);

  // ENDERECO_MALA 1 selects the delivery state and 2 the billing state. With 0, or with an empty
  // state at the chosen address, the dealership's SP is returned; an unknown customer gives an
  // empty text instead.
  EXPECT_EQ(f->RetornaUFCliente(1, 2, 30), QStringLiteral("RJ"));
  EXPECT_EQ(f->RetornaUFCliente(1, 2, 31), QStringLiteral("MG"));
  EXPECT_EQ(f->RetornaUFCliente(1, 2, 32), QStringLiteral("SP"));
  EXPECT_EQ(f->RetornaUFCliente(1, 2, 33), QStringLiteral("SP"));
  EXPECT_EQ(f->RetornaUFCliente(1, 2, 99), QString());
}

}  // namespace

// Interstate ICMS sharing and IR/PCC withholding of the general functions module on a real
// database: the eight calculation forms with the poverty fund and its deferral, the share by the
// returned invoice's year, the decision (non-contributor, final consumer, the RJ rule, forms S and
// P), a rate of 100 that would divide by zero, the caller's FCP base; the service IR and PCC with
// the last item's correction, the part IR by category and the IR over a document's parts.
#include <gtest/gtest.h>

#include <cmath>

#include "common/zynutils/Numeros.h"
#include "core/conexao/ContextoUnidade.h"
#include "modules/tax/PartilhaICMS.h"

#include "platform/runtime/Exceptions.h"
#include "tests/modules/FuncoesGeraisFixture.h"

namespace {

struct Partilha {
  QString uf = QStringLiteral("?");
  bool calcula = true;
  double pct = -1, aliqDest = -1, aliqEnv = -1, aliqFCP = -1, rem = -1, dest = -1, fcp = -1, base = -1, baseFCP = 0,
         pctDiferido = -1, diferido = -1, efetivo = -1, normal = -1;
};

class PartilhaICMS : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    apl.SetUFRevenda(QStringLiteral("SP"));
    ExecutaVarios({
        "insert into GER_REVENDA (EMPRESA, REVENDA, UF, PCT_PARTILHA_ICMS_INTER) values (1, 2, 'SP', 50)",
        "insert into GER_ESTADO (UF) values ('MG')",
        "insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, CONSUMIDOR_FINAL) values (1, 'S')",
        "insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, CONSUMIDOR_FINAL) values (2, 'N')",
        // a person in MG, final consumer; a company in MG with its registration, not final
        "insert into FAT_CLIENTE (CLIENTE, FISJUR, ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA, CATEGORIA) "
        "values (10, 'F', 1, 'MG', 'SP', 1)",
        "insert into FAT_CLIENTE (CLIENTE, FISJUR, ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA, CATEGORIA, INDICADOR_IE) "
        "values (20, 'J', 2, 'SP', 'MG', 2, '1')",
        "insert into FAT_PESSOA_JURIDICA (CLIENTE, INSCRICAO_ESTADUAL) values (20, '123456')",
        "insert into FAT_CLIENTE (CLIENTE, FISJUR, ENDERECO_MALA, UF_ENTREGA, CATEGORIA) values (30, 'F', 1, 'SP', 1)",
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQ_DIFERIMENTO_ICMS) "
        "values (1, 2, 6108, 50)",
        "insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_ICMS_UF_DESTINO, "
        "ALIQ_ICMS_UF_ENVOLVI, ALIQ_ICMS_COMB_POBRE) values (1, 2, 6108, 'MG', 18, 12, 2)",
        "insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_ICMS_UF_DESTINO, "
        "ALIQ_ICMS_UF_ENVOLVI, ALIQ_ICMS_COMB_POBRE) values (1, 2, 6108, 'SP', 18, 18, 2)",
    });
  }
  // Form F, share 100 %, and customer 11, a final consumer in BA with the CFOP's rates there.
  void ClienteDeEntregaNaBahia() {
    Forma("F");
    f->iPvAnoDevolucao = 2020;
    ExecutaVarios({
        "insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_ICMS_UF_DESTINO, "
        "ALIQ_ICMS_UF_ENVOLVI) values (1, 2, 6108, 'BA', 20, 12)",
        "insert into FAT_CLIENTE (CLIENTE, FISJUR, ENDERECO_MALA, UF_ENTREGA, CATEGORIA) values (11, 'F', 1, 'BA', 1)",
    });
  }
  void Forma(const char *letra) {
    Executa(QStringLiteral("update GER_ESTADO set FORMA_CALC_IMPOSTOS_NT2015_03 = '%1' where UF = 'MG'")
                .arg(QLatin1String(letra)));
  }
  // 900.00 net and 100.00 IPI: a value of 1000.00.
  Partilha Calcula(const char *cliente, double baseFCP = 0) {
    Partilha p;
    p.baseFCP = baseFCP;
    f->VeSeCalcICMSOperInter(QString::fromLatin1(cliente), QStringLiteral("6108"), QStringLiteral("O"), 5, 900, 100,
                             p.uf, p.calcula, p.pct, p.aliqDest, p.aliqEnv, p.aliqFCP, p.rem, p.dest, p.fcp, p.base,
                             p.baseFCP, p.pctDiferido, p.diferido, p.efetivo, p.normal);
    return p;
  }
};

TEST_F(PartilhaICMS, FormasDeCalculo) {
  f->iPvAnoDevolucao = 2020;  // the destination takes it all
  struct Caso {
    const char *forma;
    double base, dest, fcp, baseFCP;
  } casos[] = {
      {"F", 1000, 60, 20, 1000},
      {"D", 1219.51, 83.15, 24.39, 1219.51},   // D over 0.82, O over 0.88
      {"U", 1219.51, 73.17, 24.39, 1219.51},   // both over 0.82
      {"S", 1000, 60, 20, 1000},               // D already less O
      {"M", 1250, 75, 25, 1250},               // over 0.80 with the FCP, which then leaves the DIFAL
      {"B", 1219.51, 73.17, 24.39, 1219.51},   // (aD - aO) over the base
      {"N", 1073.17, 73.17, 21.46, 1073.17},   // 880.00 without the origin ICMS, over 0.82
      {"P", 1219.51, 73.17, 24.39, 1219.51},   // destination less the normal ICMS
  };
  for (const Caso &c : casos) {
    Forma(c.forma);
    const Partilha p = Calcula("10");
    SCOPED_TRACE(c.forma);
    EXPECT_TRUE(p.calcula);
    EXPECT_EQ(p.uf, QStringLiteral("MG"));
    EXPECT_NEAR(p.base, c.base, 1e-9);
    EXPECT_NEAR(p.dest, c.dest, 1e-9);
    EXPECT_NEAR(p.rem, 0, 1e-9);
    EXPECT_NEAR(p.fcp, c.fcp, 1e-9);
    EXPECT_NEAR(p.baseFCP, c.baseFCP, 1e-9);
    EXPECT_DOUBLE_EQ(p.pctDiferido, 50);
    EXPECT_NEAR(p.diferido, ZynUtils::Arredonda(-2, c.fcp / 2), 1e-9);
    EXPECT_NEAR(p.efetivo, c.fcp - p.diferido, 1e-9);
    EXPECT_EQ(f->sPvFormaCalcImpostosNT201503, QString::fromLatin1(c.forma) == u"P" ? QStringLiteral("P") : QString());
    EXPECT_NEAR(f->dPvValICMSInterUFEnv, QString::fromLatin1(c.forma) == u"P" ? 146.34 : 0, 1e-9);
    EXPECT_NEAR(p.normal, QString::fromLatin1(c.forma) == u"P" ? 146.34 : 0, 1e-9);
  }
}

TEST_F(PartilhaICMS, PartilhaPeloAnoDaDevolucao) {
  Forma("F");  // DIFAL 60.00
  struct Caso {
    int ano;
    double pct, dest, rem;
  } casos[] = {{0, 50, 30, 30}, {2016, 40, 24, 36}, {2017, 60, 36, 24}, {2018, 80, 48, 12}, {2019, 100, 60, 0},
               {2025, 100, 60, 0}};
  for (const Caso &c : casos) {
    f->iPvAnoDevolucao = c.ano;
    const Partilha p = Calcula("10");
    EXPECT_DOUBLE_EQ(p.pct, c.pct) << c.ano;
    EXPECT_NEAR(p.dest, c.dest, 1e-9) << c.ano;
    EXPECT_NEAR(p.rem, c.rem, 1e-9) << c.ano;
  }
}

TEST_F(PartilhaICMS, QuandoAPartilhaSeAplica) {
  // A contributor who is not a final consumer: not under form F, nor under S; the state still comes back.
  Forma("F");
  Partilha p = Calcula("20");
  EXPECT_FALSE(p.calcula);
  EXPECT_EQ(p.uf, QStringLiteral("MG"));  // ENDERECO_MALA 2: the billing state
  EXPECT_DOUBLE_EQ(p.dest + p.base + p.aliqDest + p.pct, 0);
  Forma("S");
  EXPECT_FALSE(Calcula("20").calcula);

  // Form P asks a non-contributor final consumer not served in person.
  Forma("P");
  EXPECT_TRUE(Calcula("10").calcula);
  Executa(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, INDICADOR_PRESENCA) "
                         "values (1, 2, 5, 'O', 1)"));
  EXPECT_FALSE(Calcula("10").calcula);

  // A final consumer in the dealership's own state is flagged; with no rates for it every share is 0.
  Executa(QStringLiteral("delete from FAT_CFOP_UF where UF = 'SP'"));
  p = Calcula("30");
  EXPECT_TRUE(p.calcula);
  EXPECT_EQ(p.uf, QStringLiteral("SP"));
  EXPECT_DOUBLE_EQ(p.base + p.dest + p.rem + p.pct + p.fcp, 0);

  // Dealership and contributor both in RJ: the RJ rule.
  apl.SetUFRevenda(QStringLiteral("RJ"));
  ExecutaVarios({"update GER_REVENDA set UF = 'RJ'", "update FAT_CLIENTE set UF_COBRANCA = 'RJ' where CLIENTE = 20"});
  EXPECT_TRUE(Calcula("20").calcula);
  apl.SetUFRevenda(QStringLiteral("SP"));
  EXPECT_FALSE(Calcula("20").calcula);

  EXPECT_EQ(Calcula("99").uf, QString());  // unknown customer: nothing
  EXPECT_FALSE(Calcula("99").calcula);
  EXPECT_THROW(Calcula("10 or 1=1"), runtime::Exception);
  Partilha q;
  EXPECT_THROW(f->VeSeCalcICMSOperInter("10", "6108'--", "O", 5, 1, 0, q.uf, q.calcula, q.pct, q.aliqDest, q.aliqEnv,
                                        q.aliqFCP, q.rem, q.dest, q.fcp, q.base, q.baseFCP, q.pctDiferido, q.diferido,
                                        q.efetivo, q.normal),
               runtime::Exception);
}

TEST_F(PartilhaICMS, FormasSemValores) {
  f->iPvAnoDevolucao = 2020;
  // An unknown letter flags the sharing with every value 0.
  Forma("Z");
  Partilha p = Calcula("10");
  EXPECT_TRUE(p.calcula);
  EXPECT_DOUBLE_EQ(p.base + p.dest + p.rem + p.pct + p.fcp + p.diferido + p.efetivo, 0);

  // Form P with no destination rate clears both rates.
  Executa(QStringLiteral("update FAT_CFOP_UF set ALIQ_ICMS_UF_DESTINO = 0 where UF = 'MG'"));
  Forma("P");
  p = Calcula("10");
  EXPECT_TRUE(p.calcula);
  EXPECT_DOUBLE_EQ(p.aliqDest, 0);
  EXPECT_DOUBLE_EQ(p.aliqEnv, 0);
  EXPECT_DOUBLE_EQ(p.base + p.dest + p.fcp + p.normal + f->dPvValICMSInterUFEnv, 0);

  // A destination rate of 100 would divide by zero: the form computes nothing.
  Executa(QStringLiteral("update FAT_CFOP_UF set ALIQ_ICMS_UF_DESTINO = 100 where UF = 'MG'"));
  for (const char *forma : {"D", "U", "B", "N", "P"}) {
    Forma(forma);
    p = Calcula("10");
    EXPECT_TRUE(p.calcula) << forma;
    EXPECT_DOUBLE_EQ(p.base + p.dest + p.rem + p.fcp, 0) << forma;
    EXPECT_TRUE(std::isfinite(p.base) && std::isfinite(p.dest) && std::isfinite(p.rem)) << forma;
  }
}

TEST_F(PartilhaICMS, DestinoComAliquotaAbaixoDaInterestadual) {
  // A reduced internal rate of 7 in MG against the interstate 12: the destination's ICMS is below
  // the origin's and no form leaves it a difference to share; the poverty fund stays its own.
  f->iPvAnoDevolucao = 2020;
  Executa(QStringLiteral("update FAT_CFOP_UF set ALIQ_ICMS_UF_DESTINO = 7 where UF = 'MG'"));
  for (const char *forma : {"F", "D", "U", "S", "M", "B", "N", "P"}) {
    Forma(forma);
    const Partilha p = Calcula("10");
    SCOPED_TRACE(forma);
    EXPECT_TRUE(p.calcula);
    EXPECT_DOUBLE_EQ(p.dest, 0);
    EXPECT_DOUBLE_EQ(p.rem, 0);
    EXPECT_GT(p.fcp, 0);
  }
}

TEST_F(PartilhaICMS, BaseDoFCPDoChamador) {
  Forma("F");
  f->iPvAnoDevolucao = 2020;
  EXPECT_NEAR(Calcula("10", 500).fcp, 20, 1e-9);  // another state: the form's base replaces it
  const Partilha p = Calcula("30", 500);         // own state: kept
  EXPECT_DOUBLE_EQ(p.baseFCP, 500);
  EXPECT_NEAR(p.fcp, 10, 1e-9);
}

TEST_F(PartilhaICMS, EstadoDoClienteDeEntrega) {
  ClienteDeEntregaNaBahia();
  Executa(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, COD_LOCAL_ENTREGA, "
                         "UF_ENTREGA, CONSUMIDOR_FINAL) values (1, 2, 5, 'O', ' 11 ', 'BA', 'S')"));
  QString uf = QStringLiteral("x"), cf, ie = QStringLiteral("x"), pres;
  f->ConfereEnderecoEntrega(QStringLiteral("11"), QStringLiteral("O"), 5, uf, cf, ie, pres);
  EXPECT_EQ(std::tuple(uf, cf, ie, pres), std::tuple(QStringLiteral("BA"), QStringLiteral("S"), QString(), QString()));
  QString nada = QStringLiteral("mantido");
  f->ConfereEnderecoEntrega(QStringLiteral("98"), QStringLiteral("O"), 5, nada, nada, nada, nada);
  EXPECT_EQ(nada, QStringLiteral("mantido"));

  const Partilha p = Calcula("10");  // the customer is in MG, the goods go to BA
  EXPECT_EQ(p.uf, QStringLiteral("BA"));
  EXPECT_DOUBLE_EQ(p.aliqDest, 20);
  EXPECT_NEAR(p.dest, 80, 1e-9);
}

// Contact numbers repeat across companies and dealerships, and one contact has a row per origin:
// the delivery customer of another one's row never moves this item's goods.
TEST_F(PartilhaICMS, ClienteDeEntregaSoDoProprioContatoEOrigem) {
  ClienteDeEntregaNaBahia();
  const struct {
    const char *linha;  // the one FAT_DADO_ADICIONAL row of contact 5 that names customer 11
    const char *uf;
    double dest;
  } casos[] = {
      {"1, 3, 5, 'O'", "MG", 60},  // another dealership's contact 5
      {"7, 2, 5, 'O'", "MG", 60},  // another company's
      {"1, 2, 5, 'P'", "MG", 60},  // this contact, another origin
      {"1, 2, 5, 'O'", "BA", 80},  // this contact and origin: the goods go to BA
  };
  for (const auto &c : casos) {
    Executa(QStringLiteral("delete from FAT_DADO_ADICIONAL"));
    Executa(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, COD_LOCAL_ENTREGA, "
                           "UF_ENTREGA, CONSUMIDOR_FINAL) values (%1, '11', 'BA', 'S')")
                .arg(QLatin1String(c.linha)));
    const Partilha p = Calcula("10");  // customer 10 is in MG: 1000.00 at 18 % against 12 %
    EXPECT_EQ(p.uf, QLatin1String(c.uf)) << c.linha;
    EXPECT_NEAR(p.dest, c.dest, 1e-9) << c.linha;
  }
}

// A delivery customer whose row names no state moves nothing: the goods keep the customer's state,
// rather than an empty one that found no rates and read as a customer not found.
TEST_F(PartilhaICMS, ClienteDeEntregaSemEstadoMantemOEstadoDoCliente) {
  ClienteDeEntregaNaBahia();
  const struct {
    const char *ufEntrega;
    const char *uf;
    double dest;
  } casos[] = {
      {"null", "MG", 60},  // customer 10 is in MG: 1000.00 at 18 % against 12 %
      {"'  '", "MG", 60},
      {"'BA'", "BA", 80},
  };
  for (const auto &c : casos) {
    Executa(QStringLiteral("delete from FAT_DADO_ADICIONAL"));
    Executa(QStringLiteral("insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, COD_LOCAL_ENTREGA, "
                           "UF_ENTREGA, CONSUMIDOR_FINAL) values (1, 2, 5, 'O', '11', %1, 'S')")
                .arg(QLatin1String(c.ufEntrega)));
    const Partilha p = Calcula("10");
    EXPECT_TRUE(p.calcula) << c.ufEntrega;
    EXPECT_EQ(p.uf, QLatin1String(c.uf)) << c.ufEntrega;
    EXPECT_NEAR(p.dest, c.dest, 1e-9) << c.ufEntrega;
  }
}

// The unit alone, with a context on the test's connection: the module state it reads and writes
// travels in its state value (here a returned invoice of 2017 and form P's leftovers), and the
// calling module is left alone.
TEST_F(PartilhaICMS, UnidadeComSeuContexto) {
  Forma("P");
  const QString tipoOS;
  QString forma = QStringLiteral("velha");
  double origemP = -1;
  f->sPvFormaCalcImpostosNT201503 = QStringLiteral("do módulo");
  const TContextoUnidade ctx = Unidade();
  Partilha p;
  // one sale of 900 + 100 of IPI to customer 10, under the form set before each call
  const auto Calcula = [&] {
    ::PartilhaICMS::VeSeCalcICMSOperInter(
        ctx, {tipoOS, 2017, forma, origemP},
        {QStringLiteral("10"), QStringLiteral("6108"), QStringLiteral("O"), 5, 900, 100, p.uf, p.calcula, p.pct,
         p.aliqDest, p.aliqEnv, p.aliqFCP, p.rem, p.dest, p.fcp, p.base, p.baseFCP, p.pctDiferido, p.diferido,
         p.efetivo, p.normal});
  };
  Calcula();
  EXPECT_TRUE(p.calcula);
  EXPECT_DOUBLE_EQ(p.pct, 60);
  EXPECT_NEAR(p.dest, 73.17, 1e-9);
  EXPECT_EQ(forma, QStringLiteral("P"));
  EXPECT_NEAR(origemP, 146.34, 1e-9);
  EXPECT_EQ(f->sPvFormaCalcImpostosNT201503, QStringLiteral("do módulo"));

  // Any other form empties what form P left.
  Forma("F");
  Calcula();
  EXPECT_EQ(forma, QString());
  EXPECT_DOUBLE_EQ(origemP, 0);
  EXPECT_NEAR(p.dest, 36, 1e-9);  // 60 % of the DIFAL of 60.00
}

// --- IR and PCC -------------------------------------------------------------------------------

class Retencoes : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    apl.SetUFRevenda(QStringLiteral("SP"));
    ExecutaVarios({
        "insert into GER_REVENDA (EMPRESA, REVENDA, UF, PCT_IR_PECAS, PCT_IR) values (1, 2, 'SP', 1.2, 1.5)",
        "insert into FAT_CLIENTE (CLIENTE, RETER_IR, PCT_IR_SERVICO, PCT_IR_LUBRIFICANTES, PCT_IR_PECA) "
        "values (10, 'S', 1.5, 2, 1)",
        "insert into FAT_CLIENTE (CLIENTE, RETER_IR, PCT_IR_SERVICO) values (11, 'S', 1)",
        "insert into PEC_CATEGORIA (EMPRESA, CATEGORIA, IDENTIFICACAO) values (1, '3', 'PC')",
        "insert into PEC_CATEGORIA (EMPRESA, CATEGORIA, IDENTIFICACAO) values (1, '4', 'L')",
        // The fiscal class is found by its classification; its own key is written another way, and a
        // class whose key (not classification) equals a part's NCM is not that part's.
        "insert into PEC_CLASS_FISCAL (POSICAO_FISCAL, COD_SEGMENTO_NCM, CLASSIFICACAO, TIPO_CATEGORIA) "
        "values ('2710.19.32', 1, '27101932', 'L')",
        "insert into PEC_CLASS_FISCAL (POSICAO_FISCAL, COD_SEGMENTO_NCM, CLASSIFICACAO, TIPO_CATEGORIA) "
        "values ('87089990', 1, '87089999', 'A')",
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CATEGORIA, POSICAO_FISCAL, COD_SEGMENTO_NCM) "
        "values (1, 100, '3', '87089990', 1)",
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CATEGORIA, POSICAO_FISCAL, COD_SEGMENTO_NCM) "
        "values (1, 200, '3', '27101932', 1)",
    });
  }
  // The items of one invoice in order; answers each item's IR.
  std::vector<double> Servicos(int cliente, const std::vector<double> &valores, const char *tipo, const char *modo,
                               double *totalItem = nullptr) {
    double base = 0, item = 0, totalItens = 0, soma = 0, aliq = 0;
    std::vector<double> r;
    for (std::size_t i = 0; i < valores.size(); ++i) {
      f->CalculaIrServico(cliente, int(i + 1), int(valores.size()), tipo, valores[i], base, item, totalItens, soma,
                          aliq, modo);
      r.push_back(item);
    }
    if (totalItem) *totalItem = totalItens;
    return r;
  }
  std::vector<double> PCC(const std::vector<double> &valores, double aliquota, const char *tipo, const char *modo) {
    double base = 0, acumulado = 0, item = 0, diferenca = 0;
    std::vector<double> r;
    for (std::size_t i = 0; i < valores.size(); ++i) {
      f->CalculaPCCServico(int(i + 1), int(valores.size()), tipo, modo, valores[i], aliquota, base, acumulado, item,
                           diferenca);
      r.push_back(item);
    }
    return r;
  }
  static void Perto(const std::vector<double> &obtido, const std::vector<double> &esperado, const char *nome) {
    ASSERT_EQ(obtido.size(), esperado.size()) << nome;
    for (std::size_t i = 0; i < obtido.size(); ++i) EXPECT_NEAR(obtido[i], esperado[i], 1e-9) << nome << " item " << i;
  }
};

TEST_F(Retencoes, IrEPCCDeServicosComCorrecaoNoUltimo) {
  Perto(Servicos(10, {100, 100, 100}, "T", "A"), {1.5, 1.5, 1.5}, "4.50 sem correção");
  Perto(Servicos(11, {0.5, 0.5}, "T", "A"), {0.01, 0.0}, "0.01 corrigido para 0.00");
  Perto(Servicos(11, {0.5, 0.5}, "T", "C"), {0, 0.01}, "truncado: o total de 0.01 vai ao último");
  Perto(Servicos(11, {1.50, 1.50, 1.50}, "T", "C"), {0.01, 0.01, 0.02}, "truncado, falta no último");
  double totalItem = 0;
  Perto(Servicos(11, {0.5, 0.5}, "I", "A", &totalItem), {0.01, 0.01}, "por item: sem correção");
  EXPECT_NEAR(totalItem, 0.02, 1e-9);  // the sum of the items

  Perto(PCC({0.5, 0.5}, 1, "T", "A"), {0.01, 0.0}, "PCC corrigido");
  Perto(PCC({100, 100, 100}, 4.65, "T", "A"), {4.65, 4.65, 4.65}, "PCC sem diferença");
  Perto(PCC({1.5, 1.5, 1.5}, 1, "T", "C"), {0.01, 0.01, 0.02}, "PCC truncado");
  Perto(PCC({0.5, 0.5}, 1, "N", "A"), {0.01, 0.01}, "PCC por item");
}

TEST_F(Retencoes, IrDePecaPorCategoria) {
  struct Caso {
    int produto;
    const char *somaRetido, *orgao;
    const char *categoria, *descricao;
    double aliquota, base, valor;
  } casos[] = {
      {200, "N", "N", "L", "LUBRIFICANTES", 0.02, 100, 2},  // the fiscal class decides
      {100, "N", "N", "PC", "PEÇAS", 0.01, 100, 1},         // else the part category
      {999, "N", "N", "P", "PEÇAS", 0.01, 100, 1},          // unknown part
      {200, "S", "S", "L", "LUBRIFICANTES", 0.02, 120, 2.4},  // public body: retained ICMS in the base
      {200, "S", "N", "L", "LUBRIFICANTES", 0.02, 100, 2},
  };
  for (const Caso &c : casos) {
    QString categoria, descricao = QStringLiteral("velha");
    double base = 0, total = 5, valor = 0, soma = 0, aliquota = 0;
    f->CalcularIrPecas_PorItem("1", "X", c.somaRetido, c.orgao, c.produto, 10, 100, 20, categoria, descricao, base,
                               total, valor, soma, aliquota);
    SCOPED_TRACE(c.produto);
    EXPECT_EQ(categoria, QString::fromLatin1(c.categoria));
    EXPECT_EQ(descricao, QString::fromUtf8(c.descricao));
    EXPECT_NEAR(aliquota, c.aliquota, 1e-12);
    EXPECT_NEAR(base, c.base, 1e-9);
    EXPECT_NEAR(valor, c.valor, 1e-9);
    EXPECT_NEAR(total, 5 + c.base, 1e-9);
  }
  QString categoria, descricao;
  double a = 0, b = 0, c = 0, d = 0, e = 0;
  EXPECT_THROW(f->CalcularIrPecas_PorItem("1 or 1=1", "", "N", "N", 100, 10, 1, 0, categoria, descricao, a, b, c, d, e),
               runtime::Exception);
}

TEST_F(Retencoes, IrSobreAsPecasDoDocumento) {
  ExecutaVarios({
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CATEGORIA) values (1, 50, '4')",  // L, before 100
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) "
      "values (1, 2, 77, 1, 'E')",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) "
      "values (1, 2, 77, 2, 'I')",
      // request lines by item: 50 (L), 100 (PC), 200 (L): L is split around PC
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "VAL_UNITARIO) values (1, 2, 77, 1, 200, 1, 100)",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "VAL_UNITARIO) values (1, 2, 77, 1, 100, 2, 50)",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "VAL_UNITARIO) values (1, 2, 77, 1, 50, 1, 100)",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "VAL_UNITARIO) values (1, 2, 77, 2, 50, 1, 999)",
      // order 300: L 100.00, then PC 0 (a zero last group)
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, "
      "QUANTIDADE, VAL_UNITARIO, SITUACAO, VALOR_ICMS_RETIDO) values (1, 2, 300, 1, 77, 1, 200, 1, 100, 'A', 10)",
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, "
      "QUANTIDADE, VAL_UNITARIO, SITUACAO) values (1, 2, 300, 2, 77, 1, 100, 0, 50, 'A')",
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, "
      "QUANTIDADE, VAL_UNITARIO, SITUACAO) values (1, 2, 300, 3, 77, 1, 100, 1, 500, 'B')",
  });
  const auto ir = [&](const char *tipo, int id, const char *soma = "N", const char *orgao = "N") {
    double v = -1;
    f->CalcularIrPecas_PorTotal("1", tipo, "E", soma, orgao, id, 10, v);
    return v;
  };
  // Request: L 100 x 2% + PC 100 x 1% + L 100 x 2%, the same as grouped.
  EXPECT_NEAR(ir("R", 77), 5, 1e-9);
  // Order: L 100 at 2%, then a PC group of 0; the earlier group is not dropped.
  EXPECT_NEAR(ir("O", 300), 2, 1e-9);
  EXPECT_NEAR(ir("O", 300, "S", "S"), 2.2, 1e-9);  // the retained ICMS of a public body
  EXPECT_DOUBLE_EQ(ir("O", 301), 0);               // no lines
  EXPECT_DOUBLE_EQ(ir("X", 300), 0);               // an unknown kind runs no statement
  double v = -1;
  f->CalcularIrPecas_PorTotal("1", "R", "E'--", "N", "N", 77, 10, v);  // bound: matches nothing
  EXPECT_DOUBLE_EQ(v, 0);
}

// The classification is no key: a second class of the same classification, its own key written
// otherwise, leaves every part line counted once (and the category as before).
TEST_F(Retencoes, IrDasPecasComDuasClassesDaMesmaClassificacao) {
  ExecutaVarios({
      "insert into PEC_CLASS_FISCAL (POSICAO_FISCAL, COD_SEGMENTO_NCM, CLASSIFICACAO, TIPO_CATEGORIA) "
      "values ('271019.32', 1, '27101932', 'L')",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) "
      "values (1, 2, 78, 1, 'E')",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "VAL_UNITARIO) values (1, 2, 78, 1, 200, 3, 15.30)",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "VAL_UNITARIO) values (1, 2, 78, 1, 100, 1, 100)",
  });
  double v = -1;
  f->CalcularIrPecas_PorTotal("1", "R", "E", "N", "N", 78, 10, v);
  EXPECT_NEAR(v, 45.90 * 0.02 + 100 * 0.01, 1e-9);  // L at 2 %, PC at 1 %
}

// Two classes of one classification, the first without category: the part is still of the
// class's category, per item as over the document's parts.
TEST_F(Retencoes, IrDaPecaComClasseSemCategoriaAntesDaOutra) {
  ExecutaVarios({
      "insert into PEC_CLASS_FISCAL (POSICAO_FISCAL, COD_SEGMENTO_NCM, CLASSIFICACAO, TIPO_CATEGORIA) "
      "values ('3403.19.00', 1, '34031900', null)",
      "insert into PEC_CLASS_FISCAL (POSICAO_FISCAL, COD_SEGMENTO_NCM, CLASSIFICACAO, TIPO_CATEGORIA) "
      "values ('340319.00', 1, '34031900', 'L')",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CATEGORIA, POSICAO_FISCAL, COD_SEGMENTO_NCM) "
      "values (1, 300, '3', '34031900', 1)",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) "
      "values (1, 2, 79, 1, 'E')",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "VAL_UNITARIO) values (1, 2, 79, 1, 300, 3, 15.30)",
  });
  QString categoria, descricao;
  double base = 0, total = 0, valor = 0, soma = 0, aliquota = 0;
  f->CalcularIrPecas_PorItem("1", "X", "N", "N", 300, 10, 45.90, 0, categoria, descricao, base, total, valor, soma,
                             aliquota);
  EXPECT_EQ(categoria, QStringLiteral("L"));
  EXPECT_EQ(descricao, QStringLiteral("LUBRIFICANTES"));
  EXPECT_NEAR(valor, 45.90 * 0.02, 1e-9);
  double v = -1;
  f->CalcularIrPecas_PorTotal("1", "R", "E", "N", "N", 79, 10, v);
  EXPECT_NEAR(v, valor, 1e-9);
}

// A part without a part category (none given, or one the table lacks) is of its fiscal class's
// category, per item as over the document's parts; with no class either it counts as a part.
TEST_F(Retencoes, IrDaPecaSemCategoriaPelaClasseFiscal) {
  ExecutaVarios({
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CATEGORIA, POSICAO_FISCAL, COD_SEGMENTO_NCM) "
      "values (1, 301, null, '27101932', 1)",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CATEGORIA, POSICAO_FISCAL, COD_SEGMENTO_NCM) "
      "values (1, 302, '9', '27101932', 1)",
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, CATEGORIA, POSICAO_FISCAL, COD_SEGMENTO_NCM) "
      "values (1, 303, null, '99999999', 1)",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) "
      "values (1, 2, 80, 1, 'E')",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) "
      "values (1, 2, 81, 1, 'E')",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) "
      "values (1, 2, 82, 1, 'E')",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "VAL_UNITARIO) values (1, 2, 80, 1, 301, 3, 15.30)",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, QUANTIDADE, "
      "VAL_UNITARIO) values (1, 2, 81, 1, 302, 3, 15.30)",
  });
  const struct {
    int produto, documento;
    const char *categoria, *descricao;
    double valor;
  } casos[] = {
      {301, 80, "L", "LUBRIFICANTES", 45.90 * 0.02},  // no category: the class's
      {302, 81, "L", "LUBRIFICANTES", 45.90 * 0.02},  // a category the table lacks: the class's
      {303, 0, "P", "PEÇAS", 45.90 * 0.01},           // neither: a part, as before
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.produto);
    QString categoria, descricao;
    double base = 0, total = 0, valor = 0, soma = 0, aliquota = 0;
    f->CalcularIrPecas_PorItem("1", "X", "N", "N", c.produto, 10, 45.90, 0, categoria, descricao, base, total, valor,
                               soma, aliquota);
    EXPECT_EQ(categoria, QString::fromLatin1(c.categoria));
    EXPECT_EQ(descricao, QString::fromUtf8(c.descricao));
    EXPECT_NEAR(valor, c.valor, 1e-9);
    if (c.documento == 0) continue;
    double v = -1;
    f->CalcularIrPecas_PorTotal("1", "R", "E", "N", "N", c.documento, 10, v);
    EXPECT_NEAR(v, valor, 1e-9);
  }
}

// A counter sale: each line's total with its IPI and freight, less the ICMS given as discount, and
// its retained ICMS for a public body; another dealership's sale of the same number is not read.
TEST_F(Retencoes, IrSobreAsPecasDaVendaBalcao) {
  ExecutaVarios({
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, VAL_TOTAL, VAL_IPI, "
      "VAL_FRETE, VAL_ICMS_COMO_DESCONTO) values (1, 2, 55, 200, 1, 45.90, 4.59, 1, 0.50)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, VAL_TOTAL, VALOR_ICMS_RETIDO) "
      "values (1, 2, 55, 200, 2, 33.33, 5)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, VAL_TOTAL) "
      "values (1, 2, 55, 100, 3, 100)",
      "insert into PEC_PECA_BALCAO (EMPRESA, REVENDA, ATENDE_BALCAO, ITEM_ESTOQUE, ORDEM, VAL_TOTAL) "
      "values (1, 3, 55, 100, 3, 1000)",
  });
  double v = -1;
  f->CalcularIrPecas_PorTotal("1", "B", "E", "N", "N", 55, 10, v);
  EXPECT_NEAR(v, (50.99 + 33.33) * 0.02 + 100 * 0.01, 1e-9);  // L at 2 %, PC at 1 %
  f->CalcularIrPecas_PorTotal("1", "B", "E", "S", "S", 55, 10, v);
  EXPECT_NEAR(v, (50.99 + 33.33 + 5) * 0.02 + 100 * 0.01, 1e-9);
}

// A workshop order's line: its quantity times unit value with every charge added and both
// discounts taken off; a line of the order's other request, of another service type, is not read.
TEST_F(Retencoes, IrSobreAsPecasDaOrdemComEncargosEDescontos) {
  ExecutaVarios({
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) "
      "values (1, 2, 88, 1, 'E')",
      "insert into OFI_SOLICITACAO (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, TIPO_SERVICO_OS) "
      "values (1, 2, 88, 2, 'I')",
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, "
      "QUANTIDADE, VAL_UNITARIO, SITUACAO, VAL_FRETE, VAL_SEGURO, VAL_EMBALAGEM, VAL_ENCARGOS_FINANCEIROS, VAL_IPI, "
      "VAL_ICMS_COMO_DESCONTO, VAL_DESCONTO) values (1, 2, 400, 1, 88, 1, 200, 3, 15.30, 'A', 1, 2, 0.5, 0.25, 4.59, "
      "0.8, 10)",
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, "
      "QUANTIDADE, VAL_UNITARIO, SITUACAO) values (1, 2, 400, 2, 88, 1, 200, 1, 33.33, 'A')",
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, "
      "QUANTIDADE, VAL_UNITARIO, SITUACAO) values (1, 2, 400, 3, 88, 2, 200, 1, 999, 'A')",
  });
  double v = -1;
  f->CalcularIrPecas_PorTotal("1", "O", "E", "N", "N", 400, 10, v);
  // 45.90 + 1 + 2 + 0.50 + 0.25 + 4.59 - 0.80 - 10 = 43.44, and 33.33: L at 2 %
  EXPECT_NEAR(v, (43.44 + 33.33) * 0.02, 1e-9);
}

}  // namespace

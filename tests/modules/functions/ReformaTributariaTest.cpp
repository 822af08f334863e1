// Tax-reform and fiscal-document rules of the general functions facade on a real database: the
// reform switch by environment and regime, the movement-tax API of one item (a loopback server
// behind the tax-rules seam), the reform's classification codes picked in the selection window,
// relief motives per CST, the DIFAL test, the EFD blocks and SPED models, and the forwards to the
// tax rules.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScopeGuard>

#include "common/zynutils/Calculos.h"
#include "common/zynutils/QDUtils01.h"
#include "components/buscaumregistro/BuscaUmRegistro.h"
#include "modules/general/RegrasImpostos.h"
#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/QDUtils01.h"
#include "tests/modules/FuncoesGeraisFixture.h"
#include "tests/support/ServidorHTTPSLocal.h"

#include <nlohmann/json.hpp>

namespace {

using Reforma = FuncoesBanco;
using BuscaUmRegistro::TfrmBuscaUmRegistro;

// Walks the two start dates through both environments for company 1, dealership 2. Most steps
// change one row or the processing date and ask again, so a step relies on the rows left by those
// before it.
TEST_F(Reforma, InicioPorAmbienteEFacultativoAntesDoObrigatorio) {
  // No dealership row: homologation, base-level mandatory date only.
  ExecutaVarios({"insert into GER_PARAM_CORINGA (PARAMETRO, NIVEL, VALOR) values ('REFORMA_HOM_OBRIGATORIO', 'B', '15/06/2026')"});
  // Holds because the fixture's own processing date already falls on or after 15/06/2026.
  EXPECT_TRUE(f->ConsiderarReformaTributaria2025());
  // One day before the mandatory date the answer must turn to no, so the date is compared with the
  // processing date and not just found.
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 6, 14));
  EXPECT_FALSE(f->ConsiderarReformaTributaria2025());
  // The mandatory day itself counts, even at 18:30. This processing date stays for the rest of the
  // test, so the dates below are past or future against 15/06/2026.
  apl.SetDataProcessamento(runtime::EncodeDateTime(2026, 6, 15, 18, 30, 0, 0));
  EXPECT_TRUE(f->ConsiderarReformaTributaria2025());

  // A production dealership outside the Simples does not read the homologation date.
  ExecutaVarios({"insert into GER_REVENDA (EMPRESA, REVENDA, NFE_AMBIENTE, LUCRO_PRESUMIDO) values (1, 2, 1, 'S')"});
  // The homologation date has come by now, yet the answer is no: no production date is stored, and
  // a missing date does not start the reform.
  EXPECT_FALSE(f->ConsiderarReformaTributaria2025());
  ExecutaVarios({"insert into GER_PARAM_CORINGA (PARAMETRO, NIVEL, VALOR) values ('REFORMA_PROD_OBRIGATORIO', 'B', '01/01/2026')"});
  EXPECT_TRUE(f->ConsiderarReformaTributaria2025());

  // The dealership's optional date starts the reform before the mandatory one; another
  // dealership's does not count. An optional date later than the mandatory one does not hold the
  // reform back once the mandatory date has come.
  ExecutaVarios({
      "insert into GER_PARAM_CORINGA (PARAMETRO, NIVEL, EMPRESA, REVENDA, VALOR) values ('REFORMA_PROD_FACULTATIVO', 'R', 1, 3, '01/01/2020')",
      "insert into GER_PARAM_CORINGA (PARAMETRO, NIVEL, EMPRESA, REVENDA, VALOR) values ('REFORMA_PROD_FACULTATIVO', 'R', 1, 2, '01/12/2026')",
  });
  // Dealership 2's optional date, 01/12/2026, is still ahead, but the mandatory 01/01/2026 has
  // passed and is enough.
  EXPECT_TRUE(f->ConsiderarReformaTributaria2025());
  // With the mandatory date moved ahead, the past date 01/01/2020 of dealership 3 is the one row
  // that could still say yes, so a no proves it is not read.
  Executa(QStringLiteral("update GER_PARAM_CORINGA set VALOR = '01/09/2026' where PARAMETRO = 'REFORMA_PROD_OBRIGATORIO'"));
  EXPECT_FALSE(f->ConsiderarReformaTributaria2025());  // neither date has come
  Executa(QStringLiteral("update GER_PARAM_CORINGA set VALOR = '15/06/2026' where PARAMETRO = 'REFORMA_PROD_FACULTATIVO' "
                         "and REVENDA = 2"));
  EXPECT_TRUE(f->ConsiderarReformaTributaria2025());  // the optional date, before the mandatory one
  Executa(QStringLiteral("update GER_PARAM_CORINGA set VALOR = '01/01/2026' where PARAMETRO = 'REFORMA_PROD_OBRIGATORIO'"));
  // A text that is no date must not raise; it counts as no optional date.
  Executa(QStringLiteral("update GER_PARAM_CORINGA set VALOR = 'logo' where PARAMETRO = 'REFORMA_PROD_FACULTATIVO'"));
  EXPECT_TRUE(f->ConsiderarReformaTributaria2025());  // not a date: the mandatory one decides

  // Any other environment value is homologation.
  Executa(QStringLiteral("update GER_REVENDA set NFE_AMBIENTE = 2"));
  EXPECT_TRUE(f->ConsiderarReformaTributaria2025());
  // The production date 01/01/2026 is still stored and past, so the no that follows shows that
  // homologation does not fall back on it.
  Executa(QStringLiteral("delete from GER_PARAM_CORINGA where PARAMETRO = 'REFORMA_HOM_OBRIGATORIO'"));
  EXPECT_FALSE(f->ConsiderarReformaTributaria2025());
}

// A dealership counts as being in the Simples while three values agree: its client flagged 'S',
// regime code 1 and LUCRO_PRESUMIDO 'N'. For such a dealership the mandatory date alone starts
// nothing.
TEST_F(Reforma, SimplesSoComOParametroDaRevenda) {
  ExecutaVarios({
      "insert into FAT_CLIENTE (CLIENTE, ENQUADRADO_NO_SIMPLES) values (50, 'S')",
      "insert into GER_REVENDA (EMPRESA, REVENDA, CLIENTE, NFE_AMBIENTE, LUCRO_PRESUMIDO, COD_REGIME_TRIBUTARIO) values (1, 2, 50, 1, 'N', 1)",
      "insert into GER_PARAM_CORINGA (PARAMETRO, NIVEL, VALOR) values ('REFORMA_PROD_OBRIGATORIO', 'B', '01/01/2026')",
  });
  EXPECT_FALSE(f->ConsiderarReformaTributaria2025());
  ExecutaVarios({"insert into GER_PARAM_CORINGA (PARAMETRO, NIVEL, EMPRESA, REVENDA, VALOR) values ('ENVIA_CBSIBSIS_SIMPLES_NACIONA', 'R', 1, 2, 'S')"});
  EXPECT_TRUE(f->ConsiderarReformaTributaria2025());
  // Removed so that the loop below gets its yes from the change of regime and not from the
  // parameter.
  Executa(QStringLiteral("delete from GER_PARAM_CORINGA where PARAMETRO = 'ENVIA_CBSIBSIS_SIMPLES_NACIONA'"));
  // Outside the Simples by any one of the three values.
  for (const char *mudanca : {"update FAT_CLIENTE set ENQUADRADO_NO_SIMPLES = 'N'",
                              "update GER_REVENDA set COD_REGIME_TRIBUTARIO = 3",
                              "update GER_REVENDA set LUCRO_PRESUMIDO = 'S'"}) {
    // Both updates put the three values back to the Simples, so each pass leaves it through one
    // change alone and not through the sum of the earlier ones.
    Executa(QStringLiteral("update FAT_CLIENTE set ENQUADRADO_NO_SIMPLES = 'S'"));
    Executa(QStringLiteral("update GER_REVENDA set COD_REGIME_TRIBUTARIO = 1, LUCRO_PRESUMIDO = 'N'"));
    Executa(QString::fromUtf8(mudanca));
    EXPECT_TRUE(f->ConsiderarReformaTributaria2025()) << mudanca;
  }
}

// Fixture for the movement-tax call over HTTP: it points the application at a loopback server that
// gives out a token and then answers the tax request with whatever status and body the test has
// set. Error dialogs are recorded instead of shown.
class ApiImpostos : public FuncoesBanco {
 protected:
  void SetUp() override {
    // The base fixture goes first, because the lines below write to its application settings and
    // its database.
    FuncoesBanco::SetUp();
    // This is a setting of the whole process, not of the fixture, so TearDown has to reset it or
    // later tests would run with it.
    siblings::SetQDUtils01CipherSecret("segredo-de-teste");
    apl.SetAPIQuorDMS(QString::fromStdString(api.url()));
    apl.SetLoginUsuario(QStringLiteral("ANA"));
    apl.SetDirArquivos(QStringLiteral("/srv/revenda"));
    // The login must match the user set on the application above, and the password is stored in
    // the form Cript gives it, not as plain text.
    Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, SENHA) values (7, 'ANA', '%1')")
                .arg(ZynUtils::Cript(QStringLiteral("senha"))));
    geral = std::make_unique<TdmGeral>();
  }
  void TearDown() override {
    // Goes before the base fixture is taken down, the reverse of the order in SetUp.
    geral.reset();
    siblings::SetQDUtils01CipherSecret({});
    FuncoesBanco::TearDown();
  }
  // The arguments are mostly distinct numbers so that the JSON checks can tell them apart: 500
  // must arrive as the client, 3001 as the stock item and 13 as NroLancamentoSol.
  QString Chama() {
    return f->ChamaAPICalculoMovimentoImpostos(1, 2, "V21", "P", "S", 10, 500, "V", 3001, 2, "87032310", 1500.5, 7, 8, 9,
                                               11, 12, 13, 0, 2, "SP", "3550308", 4);
  }

  // The server's handler reads status and corpo at each tax request, so a test changes the answer
  // by assigning them before the next call. They are declared before the server, which makes them
  // outlive it.
  int status = 200;
  std::string corpo = R"({"ValorCBS":1.5})";
  // Only the tax route uses the test's status, so a 500 set there leaves the token request
  // working. A path other than these two gets 404, which makes a wrong address fail the test.
  ServidorHTTPSLocal api{[this](const ServidorHTTPLocal::Pedido &p) {
    ServidorHTTPLocal::Resposta r;
    if (p.caminho == "/token") {
      r.corpo = R"({"access_token":"tk","expires_in":60,"token_type":"Bearer"})";
    } else if (p.metodo == "POST" && p.caminho == "/api/fiscal/tributacao") {
      r.status = status;
      r.corpo = corpo;
    } else {
      r.status = 404;
    }
    return r;
  }};
  std::unique_ptr<TdmGeral> geral;
  // Declared before the scope object that refers to it, so that the scope ends first when the
  // fixture is destroyed.
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs usa{roteiro};
};

TEST_F(ApiImpostos, RespostaDaApiOuErroComOArquivoDeLog) {
  // The body comes back exactly as the server sent it, and a success opens no dialog.
  EXPECT_EQ(Chama(), QStringLiteral(R"({"ValorCBS":1.5})"));
  EXPECT_TRUE(roteiro.Shown().empty());
  // The tax request is the last one recorded, as the token has to be fetched before it; that is
  // why the checks read the back of the list.
  const auto pedidos = api.pedidos();
  ASSERT_FALSE(pedidos.empty());
  const auto j = nlohmann::ordered_json::parse(pedidos.back().corpo);
  EXPECT_EQ(j["Empresa"], 1);
  EXPECT_EQ(j["TipoTransacao"], "V21");
  EXPECT_EQ(j["OrigemDaTabelaImpostos"], "P");
  EXPECT_EQ(j["CodigoCliente"], 500);
  EXPECT_EQ(j["UFCliente"], "SP");
  EXPECT_EQ(j["CodMunicipioCliente"], "3550308");
  EXPECT_EQ(j["CategoriaCliente"], 4);
  EXPECT_EQ(j["OrdemItem"], 2);
  EXPECT_EQ(j["ItemEstoque"], 3001);
  EXPECT_EQ(j["NCM"], "87032310");
  EXPECT_DOUBLE_EQ(j["BaseCalculo"].get<double>(), 1500.5);
  EXPECT_EQ(j["NroLancamentoSol"], 13);
  EXPECT_DOUBLE_EQ(j["Quantidade"].get<double>(), 2);
  // No date is passed in the call: the request carries the current day with the time fixed at
  // midnight.
  EXPECT_EQ(QString::fromStdString(j["DataMovimentacao"].get<std::string>()),
            runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), runtime::Date()) + QStringLiteral("T00:00:00.000"));

  const QString log = RegrasImpostos::RetornaFileLogImpostos();
  const QString erro3801 = QStringLiteral(
      "[Erro 3801] Problemas no recebimento da resposta do retorno do Cálculo  dos impostos CBS / IBS/ IS! Para mais "
      "detalhes, veja no arquivo de log: ");
  // The server still sends the JSON body along with the 500, so the empty result shows that the
  // body of a failed answer is not handed on.
  status = 500;
  EXPECT_EQ(Chama(), QString());
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Error);
  EXPECT_EQ(roteiro.Last().buttons, dialogs::Buttons(dialogs::Button::Ok));
  // One dialog joins two layers: the failure text of the tax rules first, then the facade's own
  // error 3801 ending in the log path.
  EXPECT_EQ(roteiro.Last().text, RegrasImpostos::FalhaMovimentoImpostos(log) + erro3801 + log);
}

// Rules the tax subsystem answers: the web API gives nothing.
class RegrasDuplo : public RegrasImpostos::TRegrasImpostos {
 public:
  QString BuscaMovimentoImpostos(const QString &, const QString &) override { return {}; }
};

// Covers the facade when the rules give an empty answer without failing, and when no rules are
// installed.
TEST_F(Reforma, ApiSemRespostaEEncaminhamentosAsRegras) {
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs usa{roteiro};
  RegrasImpostos::Instala(std::make_unique<RegrasDuplo>());
  // The installed rules are shared by the whole process; the guard removes them even if an ASSERT
  // leaves the test early.
  const auto desinstala = qScopeGuard([] { RegrasImpostos::Instala(nullptr); });

  EXPECT_EQ(f->ChamaAPICalculoMovimentoImpostos(1, 2, "V21", "P", "S", 0, 0, {}, 0, 0, {}, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                {}, {}, 0),
            QString());
  ASSERT_EQ(roteiro.Shown().size(), 1);
  // The text begins straight at error 3801: the double reported no failure, so nothing is put
  // before it as in the HTTP 500 case.
  EXPECT_TRUE(roteiro.Last().text.startsWith(QStringLiteral("[Erro 3801] ")));

  RegrasImpostos::Instala(nullptr);
  // Caught by hand rather than with EXPECT_THROW because the message is compared too. With no
  // rules installed a forward raises instead of returning an average of zero.
  try {
    f->BuscaMediaImpostos(1, 2, 5, 0, 0, {});
    ADD_FAILURE() << "sem exceção";
  } catch (const runtime::Exception &e) {
    EXPECT_EQ(e.Message(), RegrasImpostos::kNaoDisponivel);
  }
}

// Compares the facade with the library function it wraps. The dealership's state is not an
// argument of the facade, which takes it from the application, so it is set there and given
// explicitly in the library's input.
TEST_F(Reforma, IcmsRetidoComOEstadoDaRevenda) {
  apl.SetUFRevenda(QStringLiteral("SP"));
  double base = 0, retido = 0, propria = 0, fcp = 0;
  f->CalculaValorICMSRetido("V", 2, 10, 40, 0, 1000, 12, 18, 12, base, retido, propria, fcp, {}, 1000, 0, false, "N",
                            0, "SP", 0, 0, false, "N", false, 0, 0, "S");
  // The fields filled here mirror the positional arguments above; the remaining ones keep the
  // structure's defaults.
  ZynUtils::TEntradaICMSRetido e;
  e.PPara_ICMS_Retido = QStringLiteral("V");
  e.Quantidade = 2;
  e.Valor_IPI = 10;
  e.Pct_Margem_Lucro = 40;
  e.Valor_Total_Item = 1000;
  e.Aliquota_ICMS = 12;
  e.Aliq_ICMS_Retido = 18;
  e.ICMS_Interestadual = 12;
  e.UFRevenda = QStringLiteral("SP");
  e.ValorTotalItemICMSNormal = 1000;
  e.PSomaIPIICMSCalcST = QStringLiteral("N");
  e.PUFCliente = QStringLiteral("SP");
  const ZynUtils::TResultadoICMSRetido r = ZynUtils::CalculaValorICMSRetido(e);
  EXPECT_DOUBLE_EQ(base, r.BaseF_ICMS_Retido);
  EXPECT_DOUBLE_EQ(retido, r.Valor_ICMS_Retido);
  EXPECT_DOUBLE_EQ(propria, r.Valor_ICMS_Operacao_Propria);
  // Without this the comparisons would also pass if both sides returned zero.
  EXPECT_GT(retido, 0);
}

// Of the three rows one survives: the filter drops CST 000 of the CBS, and the tax itself drops
// the IS row.
TEST_F(Reforma, ClassificacaoTributariaEscolhidaNaJanela) {
  ExecutaVarios({
      "insert into GER_CST (ID_CST, IMPOSTO, COD_CST, DESCRICAO_CST, COD_CLASSIF_TRIB, DESCRICAO_CLASSIF_TRIB) values (1, 'CBS', '000', 'Integral', '000001', 'Tributadas integralmente')",
      "insert into GER_CST (ID_CST, IMPOSTO, COD_CST, DESCRICAO_CST, COD_CLASSIF_TRIB, DESCRICAO_CLASSIF_TRIB) values (2, 'CBS', '200', 'Reduzida', '200003', 'Redução de 60%')",
      "insert into GER_CST (ID_CST, IMPOSTO, COD_CST, DESCRICAO_CST, COD_CLASSIF_TRIB, DESCRICAO_CLASSIF_TRIB) values (3, 'IS', '000', 'Seletivo', '000009', 'Seletivo')",
  });
  // Registers what to do with the next dialog, so it has to run before each call that opens the
  // window; the call returns once the handler has clicked a button.
  const auto escolhe = [](const char *codigo) {
    AoAbrirDialogo([codigo](QWidget *w) {
      auto *form = qobject_cast<TfrmBuscaUmRegistro *>(w);
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->windowTitle(), QStringLiteral("Seleção de CST e Cód.Classf.Tributária"));
      EXPECT_FALSE(form->SelecaoMultipla);
      EXPECT_EQ(form->cdsConsRegistro.RecordCount(), 1);  // the CBS rows the caller's condition leaves
      ASSERT_TRUE(form->cdsConsRegistro.Locate(QStringLiteral("Classif.Trib"), QString::fromUtf8(codigo)));
      form->btnOk->click();
    });
  };
  // Starts with "and" because it is appended to a condition the query already has.
  const QString filtro = QStringLiteral("and COD_CST <> '000'");
  escolhe("200003");
  // The result holds the flag "S" for a new choice, the classification code, the CST, and a fourth
  // place that stays blank here.
  EXPECT_EQ(f->BuscaCOD_CLASSIF_CBSIBS("CBS", {}, filtro),
            (TdmFuncoesGerais::TResultArray{"S", "200003", "200", {}}));
  escolhe("200003");
  // Picking the code that was already current gives "N", the same flag as cancelling: nothing
  // changed for the caller.
  EXPECT_EQ(f->BuscaCOD_CLASSIF_CBSIBS("CBS", "200003", filtro)[0], QStringLiteral("N"));
  AoAbrirDialogo([](QWidget *w) { static_cast<TfrmBuscaUmRegistro *>(w)->btnCancel->click(); });
  EXPECT_EQ(f->BuscaCOD_CLASSIF_CBSIBS("CBS", {}, filtro), (TdmFuncoesGerais::TResultArray{"N", {}, {}, {}}));

  EXPECT_EQ(f->BuscaStringNaGer_CST("CBS", "200003", "DESCRICAO_CLASSIF_TRIB"), QStringLiteral("Redução de 60%"));
  // The column name is accepted in lower case as well.
  EXPECT_EQ(f->BuscaStringNaGer_CST("CBS", "200003", "descricao_cst"), QStringLiteral("Reduzida"));
  EXPECT_EQ(f->BuscaStringNaGer_CST("CBS", "", "COD_CST"), QString());
  // A quote in the code is taken as data, so the text matches no row.
  EXPECT_EQ(f->BuscaStringNaGer_CST("CBS", "2' or '1'='1", "COD_CST"), QString());
  EXPECT_EQ(f->BuscaStringNaGer_CST("IS", "000009", "COD_CST"), QStringLiteral("000"));
  // An unknown column raises rather than reading as blank, and so does a column name followed by
  // more SQL.
  EXPECT_THROW(f->BuscaStringNaGer_CST("CBS", "200003", "NADA"), runtime::Exception);
  EXPECT_THROW(f->BuscaStringNaGer_CST("CBS", "200003", "COD_CST from GER_CST --"), runtime::Exception);
}

TEST(MotivosDesoneracao, AceitosPorCSTEMensagem) {
  // A list has a comma at both ends, so a code can be sought whole as ",9,". Several CSTs give
  // what they have in common: 20 accepts 3, 9, 12 and 40 accepts 3 and 9 but not 12, so "20/40"
  // leaves ",3,9,".
  const std::pair<const char *, const char *> aceitos[] = {
      {"020", ",3,9,12,"},   {"20", ",3,9,12,"},  {"30", ",6,7,9,"}, {"040", ",1,3,4,5,6,7,8,9,10,11,"},
      {"70", ",3,9,12,"},    {"20/40", ",3,9,"},  {"30,70", ",9,"},  {"00", ""}, {"", ""},
  };
  for (const auto &[cst, lista] : aceitos)
    EXPECT_EQ(TdmFuncoesGerais::MotivosDesoneracaoAceitos(QString::fromUtf8(cst)), QString::fromUtf8(lista)) << cst;

  // Starts with a text so that the check below sees a successful call clear it.
  QString erro = QStringLiteral("antes");
  EXPECT_TRUE(TdmFuncoesGerais::VerificaMotivoDesoneracaoPorCST("020", "9", erro));
  EXPECT_EQ(erro, QString());
  // Motive 4 passes with CST 060, which shows that a CST without a list of its own restricts
  // nothing.
  EXPECT_TRUE(TdmFuncoesGerais::VerificaMotivoDesoneracaoPorCST("060", "4", erro));
  EXPECT_FALSE(TdmFuncoesGerais::VerificaMotivoDesoneracaoPorCST("020", "4", erro));
  EXPECT_EQ(erro, QStringLiteral("Motivo da Desoneração informada \"4=Frotista/Locadora\" Incorreta.\r\r"
                                 "Informe os seguintes motivos aceitos para esta(s) CST(s) \"020\":\r"
                                 "3=Produtor Agropecuário\r9=Outros\r12=Órgão de fomento e desenvolvimento agropecuário"));
  // CST 40 accepts 9 but not 90: codes are compared whole, not by their beginning.
  EXPECT_FALSE(TdmFuncoesGerais::VerificaMotivoDesoneracaoPorCST("40", "90", erro));
  EXPECT_TRUE(erro.startsWith(QStringLiteral("Motivo da Desoneração informada \"90-Solicitado Pelo Fisco\" Incorreta.")));
  // The repeated 1 is described once, and 2, which has no description, is skipped without leaving
  // an empty line.
  EXPECT_EQ(TdmFuncoesGerais::DescricaoMotivosDesoneracao("1,2,1,90"), QStringLiteral("1=Táxi\r90-Solicitado Pelo Fisco"));
}

TEST_F(Reforma, ClienteAptoParaDifal) {
  ExecutaVarios({
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, PRODUTOR_RURAL, INDICADOR_IE) values (1, 'F', 'S', '2')",
      "insert into FAT_PESSOA_FISICA (CLIENTE, IE_PRODUTOR) values (1, '123')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, PRODUTOR_RURAL, INDICADOR_IE) values (2, 'F', 'S', '9')",
      "insert into FAT_PESSOA_FISICA (CLIENTE, IE_PRODUTOR) values (2, '123')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, INDICADOR_IE) values (3, 'J', '2')",
      "insert into FAT_PESSOA_JURIDICA (CLIENTE, IE_JURIDICO) values (3, '456')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, INDICADOR_IE) values (4, 'J', '2')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, INDICADOR_IE) values (5, 'J', '1')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, INDICADOR_IE) values (6, 'F', '2')",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, INDICADOR_IE) values (7, 'F', null)",
      "insert into FAT_CLIENTE (CLIENTE, FISJUR, INDICADOR_IE) values (8, 'J', '9')",
      "insert into FAT_PESSOA_JURIDICA (CLIENTE, IE_JURIDICO) values (8, '456')",
  });
  // Indicator 1 is enough (client 5) and 9 rules the client out even with a state registration (2
  // and 8). With indicator 2 a company needs its registration (3 against 4), while a person who is
  // no rural producer does not (6). A null indicator or an unknown client gives no.
  const std::pair<int, bool> casos[] = {{1, true}, {2, false}, {3, true},  {4, false}, {5, true},
                                        {6, true}, {7, false}, {8, false}, {99, false}};
  for (const auto &[cliente, apto] : casos) EXPECT_EQ(f->ClienteAptoParaDifal(cliente), apto) << cliente;
}

TEST(DocumentosFiscais, BlocosNaturezaEModelos) {
  // A known model decides before the CFOP: "55" with 1252 is C100. For model 99 the CFOP decides,
  // as 2253 gives C500 and 1303 gives D500, and what neither settles falls to "F".
  const std::tuple<const char *, const char *, const char *> blocos[] = {
      {"SERVICO", "5933", "A100"}, {"55", "1252", "C100"}, {"65", "", "C100"}, {"1B", "5102", "C100"},
      {"06", "5102", "C500"},      {"99", "2253", "C500"}, {"57", "5102", "D100"}, {"8B", "", "D100"},
      {"99", "1303", "D500"},      {"99", "5102", "F"},    {"", "", "F"},
  };
  for (const auto &[modelo, cfop, bloco] : blocos)
    EXPECT_EQ(TdmFuncoesGerais::RetornaBlocoPisCofins(QString::fromUtf8(modelo), QString::fromUtf8(cfop)),
              QString::fromUtf8(bloco))
        << modelo << "/" << cfop;

  // The pairs 50 and 56, 60 and 66 test the ends of two ranges that give "03"; 57 lies just past
  // the first and gives nothing.
  const std::pair<const char *, const char *> naturezas[] = {{"70", "13"}, {"50", "03"}, {"56", "03"}, {"57", ""},
                                                             {"60", "03"}, {"66", "03"}, {"01", ""}};
  for (const auto &[cst, nat] : naturezas)
    EXPECT_EQ(TdmFuncoesGerais::RetornaNatBCCreditoPISCOFINSPorRegra(QString::fromUtf8(cst)), QString::fromUtf8(nat)) << cst;
  // The CST is read as a number, so a text with a letter raises.
  EXPECT_THROW(TdmFuncoesGerais::RetornaNatBCCreditoPISCOFINSPorRegra("7A"), runtime::EConvertError);

  struct Caso {
    const char *serie, *modelo, *nfe, *nfse, *cfop;
    // A service value above zero is enough to make the note "SERVICO", even with no
    // service-invoice key.
    double servicos;
    // The caller and the layout version change the answer: model 57 with a key stays 57 in general
    // but becomes 55 for "SpedFiscal", and model 62 is kept there from version 17 on.
    const char *chamadoDe, *versao, *esperado;
  } modelos[] = {
      {"ECF", "55", "", "", "", 0, "", "", "2D"},
      {"1", "65", "chave", "", "", 0, "", "", "65"},
      {"1", "21", "chave", "", "", 0, "SpedFiscal", "", "21"},
      {"1", "62", "chave", "", "", 0, "SpedFiscal", "17", "62"},
      {"1", "62", "chave", "", "", 0, "SpedFiscal", "16", "55"},
      // The version by its number, leading zeros and all.
      {"1", "62", "chave", "", "", 0, "SpedFiscal", "017", "62"},
      {"1", "62", "chave", "", "", 0, "SpedFiscal", "019", "62"},
      {"1", "62", "chave", "", "", 0, "SpedFiscal", "016", "55"},
      {"1", "62", "chave", "", "", 0, "SpedFiscal", "9", "55"},
      {"1", "62", "chave", "", "", 0, "SpedFiscal", "100", "62"},
      {"1", "28", "", "", "", 0, "SpedFiscal", "", "28"},
      {"1", "57", "chave", "", "", 0, "SpedFiscal", "", "55"},
      {"1", "57", "chave", "", "", 0, "", "", "57"},
      {"1", "", "", "", "1301", 0, "", "", ""},
      {"1", "01", "chave", "", "5102", 0, "", "", "55"},
      {"1", "", "", "", "5102", 0, "SpedContribuicoes", "", "01"},
      {"1", "", "", "nfse", "5933", 0, "", "", "SERVICO"},
      {"1", "", "", "", "5933", 10, "", "", "SERVICO"},
      {"1", "", "", "", "5102", 0, "", "", "01"},
  };
  for (const Caso &c : modelos)
    EXPECT_EQ(TdmFuncoesGerais::fRetornaModeloNF(c.serie, c.modelo, c.nfe, c.nfse, c.cfop, c.servicos, c.chamadoDe,
                                                 c.versao),
              QString::fromUtf8(c.esperado))
        << c.modelo << "/" << c.chamadoDe << "/" << c.versao;
}

}  // namespace

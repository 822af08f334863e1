// The consolidation of incoming invoices on a real database: the five golden invoices of
// fixtures/notas_entrada (figures worked by hand in calculo.md there), each stop with its exact
// text, and the client entry that sends the header and takes it back.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "common/callback/DlgFrontend.h"
#include "components/controles/DataSource.h"
#include "modules/general/udmGeral.h"
#include "modules/stock/consolidation/Consolidacao.h"
#include "platform/data/ClientDataSet.h"
#include "modules/general/RegrasImpostos.h"
#include "modules/tax/RegrasFiscais.h"
#include "platform/data/DatabaseScripts.h"
#include "platform/siblings/VODidad01.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/MensagensCallback.h"

namespace {

using consolidacao::TConsolidacao;
using consolidacao::TParametros;

class ConsolidacaoEntrada : public ConexaoBanco {
 protected:
  // The invoices are loaded over a separate connection before the module is created. The two flags
  // set here are what a test gets unless it changes them: differences are adjusted, and the
  // freight given is the one spread over the items.
  void SetUp() override {
    ConexaoBanco::SetUp();
    apl.SetUFRevenda(QStringLiteral("SP"));
    auto outra = db.OpenAnother();
    data::RunScriptFile(*outra, qEnvironmentVariable("QELVADI_SOURCE_DIR") +
                                    QStringLiteral("/tests/modules/fixtures/notas_entrada/notas.sql"));
    geral = std::make_unique<TdmGeral>();
    p.PAjustarDiferencas = true;
    p.UsarEsteVlrFreteRateio = true;
  }
  void TearDown() override {
    // The module is released before the base class takes the database down, so it never outlives
    // the connection it works on.
    geral.reset();
    ConexaoBanco::TearDown();
  }
  // The header packet of an invoice: only its key.
  static void Pacote(data::ClientDataSet &c, int Numero, const QString &Tipo) {
    c.FieldDefs().Add(QStringLiteral("EMPRESA"), data::FieldType::Integer);
    c.FieldDefs().Add(QStringLiteral("REVENDA"), data::FieldType::Integer);
    c.FieldDefs().Add(QStringLiteral("NUMERO_NOTA_FISCAL"), data::FieldType::Integer);
    c.FieldDefs().Add(QStringLiteral("SERIE_NOTA_FISCAL"), data::FieldType::String, 5);
    c.FieldDefs().Add(QStringLiteral("TIPO_TRANSACAO"), data::FieldType::String, 5);
    c.FieldDefs().Add(QStringLiteral("CONTADOR"), data::FieldType::Integer);
    c.FieldDefs().Add(QStringLiteral("TOT_MERCADORIA"), data::FieldType::Float);
    c.CreateDataSet();
    // The goods total is deliberately not that of any invoice used here. The run has to take the
    // figures from the database row found by the key, and a later test checks whether this odd
    // value was replaced.
    c.AppendRecord({1, 2, Numero, QStringLiteral("1"), Tipo, 0, 123456.78});
  }
  // Runs the phases on one invoice; the run stays for the test to read.
  bool Roda(int Numero, const QString &Tipo = QStringLiteral("E01"), const data::ClientDataSet *NCMs = nullptr) {
    data::ClientDataSet nota, vazio;
    Pacote(nota, Numero, Tipo);
    // Each call builds a new run and destroys the previous one, so a reference or pointer taken
    // from an earlier run is no longer valid. The server module stays the same, and so does
    // whatever it keeps between runs.
    run = std::make_unique<TConsolidacao>(geral->Servidor(), p, erro, &cb);
    return run->Executa(nota, NCMs ? *NCMs : vazio);
  }
  // Returns one column of the items, in their order, so that a test can compare a whole
  // apportionment with one list. The comparison is exact, without a tolerance.
  std::vector<double> Campo(double consolidacao::RItemLista::*c) const {
    std::vector<double> r;
    for (const auto &i : run->Itens()) r.push_back(i.*c);
    return r;
  }

  std::unique_ptr<TdmGeral> geral;
  std::unique_ptr<TConsolidacao> run;
  TParametros p;
  bool erro = false;
  testsupport::MensagensCallback cb;
};

using V = std::vector<double>;
// Templates for changing invoice 1001 only: the assignments go in place of %1. The second one
// reaches just item 3.
const QString kCapa = QStringLiteral("update FAT_MOVIMENTO_CAPA set %1 where NUMERO_NOTA_FISCAL = 1001");
const QString kItem3 = QStringLiteral("update FAT_MOVIMENTO_ITEM set %1 where NUMERO_NOTA_FISCAL = 1001 and ORDEM = 3");
using consolidacao::RItemLista;

TEST_F(ConsolidacaoEntrada, CompraComFreteEDescontoDoCabecalho) {
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_FALSE(erro);
  EXPECT_TRUE(cb.textos.isEmpty());
  const auto &i = run->Itens();
  ASSERT_EQ(i.size(), 3u);
  // These amounts are in cents. The items are worth 100, 400 and 500, so the header's discount of
  // 50.00 splits into 10 %, 40 % and 50 % of 5000.
  EXPECT_EQ(Campo(&RItemLista::Vlr_Desc), (V{500, 2000, 2500}));
  // The shares are taken over 1000 - 50 = 950: of 1000 cents, item 1 gets 105.26, item 2 421.05
  // and item 3 526.32, rounded to 105, 421 and 526. They add up to 1052, and the last item gives
  // the excess back: 526 - 52 = 474.
  EXPECT_EQ(Campo(&RItemLista::Vlr_Frete), (V{105, 421, 474}));  // 52 cents over the header go to item 3
  // The same rounded shares before any correction, so item 3 still has 526 here.
  EXPECT_EQ(Campo(&RItemLista::Vlr_FSE), (V{105, 421, 526}));
  EXPECT_NEAR(i[2].Pct_Item, 500.0 / 950, 1e-12);
  EXPECT_DOUBLE_EQ(run->DescontoCabecalho(), 50);
  // The public code 107 became stock item 103, stored at once.
  EXPECT_EQ(i[2].CodigoItem, 103);
  EXPECT_EQ(i[2].CodigoPublico, "P103");
  // Read from the table and not from the run: the replacement of the code is stored even though
  // this run does not record.
  EXPECT_EQ(Le(QStringLiteral("select ITEM_ESTOQUE from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 1001 and "
                              "ORDEM = 3")).toInt(),
            103);
  EXPECT_DOUBLE_EQ(i[0].PctPISItem, 1.65);
  EXPECT_DOUBLE_EQ(i[0].PctCOFINSItem, 7.6);
  EXPECT_DOUBLE_EQ(run->Configuracao().PctBaseFrete, 100);
  EXPECT_DOUBLE_EQ(run->Configuracao().PctBaseEncargos, 0);  // exempt code
  // No rebate outside record mode.
  EXPECT_TRUE(Le(QStringLiteral("select VAL_REBATE from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 1001 and "
                                "ORDEM = 1")).isNull());
}

TEST_F(ConsolidacaoEntrada, CompraComSTInformadaNoCabecalho) {
  p.UsarEstesVlrsICMSRet = true;
  p.Tipo_Desconto = 1;
  ASSERT_TRUE(Roda(1002)) << cb.textos.join(u'\n').toStdString();
  const auto &i = run->Itens();
  EXPECT_EQ(Campo(&RItemLista::Vlr_Desc), (V{0, 0, 1000}));  // 10 % of 99.99 is 9.999, 10.00 to the cent
  EXPECT_DOUBLE_EQ(run->TotaisItens().ItensST, 600);
  EXPECT_TRUE(i[0].ICMSRet_por_Subst && i[0].Substituicao);
  EXPECT_EQ(i[0].Vlr_ICMS_RT, 0);  // computed later in adjust mode
  // The values that came with the invoice are kept apart from the calculated ones, so the 0 above
  // does not lose the 36 informed.
  EXPECT_DOUBLE_EQ(i[0].Vlr_ICMS_RT_IMPORTADO_NFE, 36);
  EXPECT_DOUBLE_EQ(i[0].Vlr_Base_ICMS_RT_IMPORTADO_NFE, 200);
  EXPECT_DOUBLE_EQ(i[0].PctBaseICMSRetido, 100);
  EXPECT_DOUBLE_EQ(run->DescontoCabecalho(), 10);
  EXPECT_TRUE(cb.textos.isEmpty());
}

TEST_F(ConsolidacaoEntrada, ImportacaoComDuasAdicoes) {
  // The declaration rows, one per addition, go in as the second data set. The result does not come
  // back in it but in the server's cdsValorPorNCM, ordered here by addition.
  data::ClientDataSet ncms;
  ncms.FieldDefs().Add(QStringLiteral("NUMERO_ADICAO"), data::FieldType::Integer);
  ncms.FieldDefs().Add(QStringLiteral("POSICAO_FISCAL"), data::FieldType::String, 8);
  ncms.CreateDataSet();
  ncms.AppendRecord({1, QStringLiteral("87083090")});
  ncms.AppendRecord({2, QStringLiteral("40169990")});
  ASSERT_TRUE(Roda(1003, QStringLiteral("E03"), &ncms)) << cb.textos.join(u'\n').toStdString();
  data::ClientDataSet &t = geral->Servidor().cdsValorPorNCM;
  ASSERT_EQ(t.RecordCount(), 2);
  t.First();
  EXPECT_EQ(t.FieldValues(QStringLiteral("POSICAO_FISCAL")).toString(), "87083090");
  EXPECT_DOUBLE_EQ(t.FieldValues(QStringLiteral("VAL_BASE_PIS_COFINS")).toDouble(), 800);
  // Next to the sums, each row names the item with the largest value in its addition: 105 in the
  // first, 106 in the second.
  EXPECT_EQ(t.FieldValues(QStringLiteral("ITEM_ESTOQUE_MAIOR_VLR")).toInt(), 105);
  t.Next();
  EXPECT_DOUBLE_EQ(t.FieldValues(QStringLiteral("VAL_BASE_PIS_COFINS")).toDouble(), 100);  // half of 200
  EXPECT_EQ(t.FieldValues(QStringLiteral("ITEM_ESTOQUE_MAIOR_VLR")).toInt(), 106);
  EXPECT_EQ(Campo(&RItemLista::PctPISItem), (V{2.1, 2.1, 2.1}));
  EXPECT_EQ(Campo(&RItemLista::dLcCofinsImportado), (V{9.65, 9.65, 9.65}));
  EXPECT_EQ(Campo(&RItemLista::BasePIS), (V{100, 100, 50}));
}

TEST_F(ConsolidacaoEntrada, ItemForaDoTotalENotaSemDeclaracao) {
  // The import's table stays as it was when the next invoice has no declaration rows.
  data::ClientDataSet ncms;
  // This time the set has only the addition number and a single row, and the run still succeeds.
  // The table ends up with two rows all the same, so they do not come one for one from this set.
  ncms.FieldDefs().Add(QStringLiteral("NUMERO_ADICAO"), data::FieldType::Integer);
  ncms.CreateDataSet();
  ncms.AppendRecord({1});
  ASSERT_TRUE(Roda(1003, QStringLiteral("E03"), &ncms));
  // An item outside the invoice total (INDTOT 0) is not summed, yet has its record.
  Executa(kItem3.arg("INDTOT = 0"));
  // Without item 3 the goods are 100 + 400 = 500, and the header must say the same or the run
  // would stop on the difference in totals.
  Executa(kCapa.arg("TOT_MERCADORIA = 500, VALDESCONTO = 0"));
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(run->Itens().size(), 3u);
  EXPECT_TRUE(cb.textos.isEmpty());
  // The server module outlives the runs, and these are still the two rows of invoice 1003. Code
  // reading this table must know which run filled it.
  EXPECT_EQ(geral->Servidor().cdsValorPorNCM.RecordCount(), 2);
}

TEST_F(ConsolidacaoEntrada, DevolucaoDeVenda) {
  p.Nota_Devolvida = true;
  ASSERT_TRUE(Roda(1004, QStringLiteral("E02"))) << cb.textos.join(u'\n').toStdString();
  const auto &i = run->Itens();
  EXPECT_EQ(Campo(&RItemLista::Pct_Item), (V{0.625, 0.375}));
  // The header's 8.00 split by the shares above: 0.625 of 800 cents is 500 and 0.375 is 300.
  EXPECT_EQ(Campo(&RItemLista::Vlr_Desc), (V{500, 300}));
  // A return keeps the item's own rate over the part's import rate, for COFINS too (0 there).
  EXPECT_EQ(Campo(&RItemLista::PctPISItem), (V{1.65, 1.65}));
  EXPECT_EQ(Campo(&RItemLista::dLcPisImportado), (V{1.65, 0}));
  EXPECT_EQ(Campo(&RItemLista::PctCOFINSItem), (V{0, 7.6}));
  EXPECT_EQ(Campo(&RItemLista::Vlr_PIS), (V{1.57, 0.94}));
  EXPECT_DOUBLE_EQ(run->DescontoCabecalho(), 8);
  EXPECT_TRUE(cb.textos.isEmpty());
}

TEST_F(ConsolidacaoEntrada, SimplesNacionalComCreditoEFretePagoPeloComprador) {
  ASSERT_TRUE(Roda(1005)) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Campo(&RItemLista::Vlr_FretePF), (V{833, 2500}));
  EXPECT_EQ(Campo(&RItemLista::Vlr_ICMS_FretePF), (V{99, 300}));  // 99.75 and 299.25 cut; the cent left to item 2
  // The items' credits are 6.00 and 3.97, together 9.97, against 10.00 in the header. The missing
  // 0.03 is added to the first item, which makes 6.03.
  EXPECT_EQ(Campo(&RItemLista::Val_Credito_ICMS_Simples_Nac), (V{6.03, 3.97}));  // 0.03 within the tolerance
  EXPECT_DOUBLE_EQ(run->TotaisItens().ItensICMSProprio, 1000);
  EXPECT_TRUE(cb.textos.isEmpty());
  EXPECT_FALSE(erro);

  // Keeping the computed value leaves the credit as the items had it.
  Executa(QStringLiteral("update PEC_PARAMETRO set DIFERENCA_INFORMADO_CALCULADO = 'C'"));
  ASSERT_TRUE(Roda(1005));
  // The sum stays at 9.97 although the header says 10.00: with 'C' the difference is accepted and
  // not moved to an item.
  EXPECT_EQ(Campo(&RItemLista::Val_Credito_ICMS_Simples_Nac), (V{6, 3.97}));
}

// Each stop: its exact message, the error flag, result false.
struct Parada {
  // One row per stop: the invoice to use, the statements that spoil it and the one message
  // expected. The name becomes part of the test's name, so it must be unique and made of letters
  // and digits.
  const char *nome;
  int nota;
  QStringList preparo;
  QString mensagem;
};
class Paradas : public ConsolidacaoEntrada, public ::testing::WithParamInterface<Parada> {};

// The statements run after SetUp has loaded fresh data, so the cases do not affect each other. The
// whole list of messages is compared: a stop must give its own text and nothing before or after
// it.
TEST_P(Paradas, MensagemExataErroEResultadoFalso) {
  for (const QString &sql : GetParam().preparo) Executa(sql);
  p.GravarDados = true;
  EXPECT_FALSE(Roda(GetParam().nota));
  EXPECT_TRUE(erro);
  EXPECT_EQ(cb.textos, QStringList{GetParam().mensagem});
}

// The ending shared by three of the messages. The last case writes its own in full, because it has
// an empty line before this sentence.
const QString kFim = QStringLiteral("\r\nConsolidação não será executada!");

// Each case changes just what its check looks at, and the margins are narrow: a goods total of
// 1000.01 against 1000.00 is enough to stop. The part before "#$#" is the kind of message. The
// last case is only a warning by kind, yet it sets the error flag and returns false like the
// others.
INSTANTIATE_TEST_SUITE_P(
    Consolidacao, Paradas,
    ::testing::Values(
        Parada{"TotalMercadoriasAusente", 1001, {kCapa.arg("TOT_MERCADORIA = 0")},
               "mtError#$#Não informado o valor total das mercadorias." + kFim},
        Parada{"IPIPedidoNaoInformado", 1001, {kCapa.arg("TOT_IPI = 0, CALCULAR_IPI = 'S'")},
               "mtError#$#Solicitou cálculo do IPI mas não informou valor total do IPI."},
        Parada{"IPIInformadoNaoPedido", 1001, {kCapa.arg("TOT_IPI = 0.01")},
               "mtError#$#Informou valor total do IPI mas não solicitou cálculo do IPI."},
        Parada{"ItemConsolidado", 1001, {kItem3.arg("CALCULADO = 'F'")},
               "mtError#$#Atenção! Nota já possui itens consolidados. A totalização não será efetuada."},
        Parada{"QuantidadeEValorZero", 1001, {kItem3.arg("QUANTIDADE = 0, VAL_TOTAL_NOTA_ITEM = 0")},
               "mtError#$#[Erro 2435] Existem peças com Quantidade e Valor igual a zeros!"},
        Parada{"ValorZero", 1001, {kItem3.arg("VAL_TOTAL_NOTA_ITEM = 0")},
               "mtError#$#[Erro 2435] Existem peças com Valor igual a zeros!"},
        Parada{"SemCFOP", 1001, {kItem3.arg("CODFISCAL_OPERACAO = 0")},
               "mtError#$#Item da Nota sem Código Fiscal da Operação."},
        Parada{"BloqueioCompra", 1001, {"update PEC_ITEM_ESTOQUE set BLOQUEAR_COMPRA = 'S' where ITEM_ESTOQUE = 103"},
               "mtError#$#O item [P103] não pode ser movimentado, pois encontra-se em processo de Bloqueio para "
               "Entrada. \r\n\r\nConforme marcação do parâmetro em: [Peças - Cadastros - Itens - Aba Manutenção] o "
               "campo [Bloqueado para Entrada]"},
        Parada{"Inventario",
               1001,
               {"update PEC_PARAMETRO set BLOQ_ITENS_INVENTARIADOS = 'S'",
                "insert into PEC_ITEM_INVENTARIO (EMPRESA, REVENDA, INVENTARIO, ITEM_ESTOQUE, SITUACAO, QTDE_AJUSTE) "
                "values (1, 2, 1, 103, 'F', 2)"},
               "mtError#$#O item [P103] não pode ser movimentado, pois encontra-se em processo de inventário no "
               "momento. \r\n\r\nConforme marcação do parâmetro em: [Peças - Parâmetros - Aba Peças] o campo "
               "[Bloquear a utilização de itens que estão com processo de inventário em andamento.]"},
        Parada{"CodigoTributacao", 1001, {kItem3.arg("CODTRIBUTACAO_ITEM = 99")}, "mtError#$#Erro Código Tributação!"},
        Parada{"TotalMercadoriasDifere", 1001, {kCapa.arg("TOT_MERCADORIA = 1000.01")},
               "mtError#$#Atenção! Total de Mercadorias Informado: [1.000,01].\r\nTotal de Mercadorias Calculado: "
               "[1.000,00]." + kFim},
        Parada{"QuantidadesDiferem", 1001, {kCapa.arg("TOT_QUANTIDADES = 1234")},
               "mtError#$#Foram informadas [1.234] quantidades e totalizadas [6]!" + kFim},
        Parada{"DiferencaBloqueada", 1005, {"update PEC_PARAMETRO set BLOQ_ENT_S_ICMS_OU_ICMSRETIDO = 'S'"},
               "mtWarning#$#A Diferença entre o valor informado [10,00] e o valor calculado [9,97] do campo "
               "[Diferença Simples Nacional] é maior que o permitido.\r\n\r\nConsolidação não será executada!"}),
    [](const ::testing::TestParamInfo<Parada> &i) { return std::string(i.param.nome); });

TEST_F(ConsolidacaoEntrada, ParadaDepoisDeItensLidosMantemOQueFoiGravado) {
  // Item 3 stops after items 1 and 2 were read in record mode, and after its own stock item was
  // replaced: the rebates and the replacement stay stored.
  Executa(kItem3.arg("CODTRIBUTACAO_ITEM = 99"));
  p.GravarDados = true;
  EXPECT_FALSE(Roda(1001));
  // The rebate of item 1 by its numbers: 1.5 % of a base of 100 is 1.50. These columns stay null
  // when the run is not recording.
  for (const auto &[coluna, valor] :
       {std::pair{"VAL_REBATE", 1.5}, std::pair{"VAL_BASE_REBATE", 100.0}, std::pair{"VAL_PER_REBATE", 1.5}})
    EXPECT_DOUBLE_EQ(Le(QStringLiteral("select %1 from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 1001 and "
                                       "ORDEM = 1")
                            .arg(QLatin1String(coluna)))
                         .toDouble(),
                     valor);
  EXPECT_EQ(Le(QStringLiteral("select ITEM_ESTOQUE from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 1001 and "
                              "ORDEM = 3")).toInt(),
            103);
}

TEST_F(ConsolidacaoEntrada, BaseReduzidaDaNotaTrocaOsCodigos) {
  // Code 5 is the reduced-base code, with 41.67 % of the value as its base. It has no effect until
  // the dealership points to it further down.
  Executa(QStringLiteral("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, "
                         "SUBSTITUICAO, BCRED_ISEN_OUT) values (1, 5, '1', 41.67, 'N', 'O')"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set BASE_CALCULO_REDUZIDA = 'S' where NUMERO_NOTA_FISCAL = 1001"));
  // Without the dealership's reduced-base code every code stays its own.
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  // Points into the current run. The second call to Roda replaces that run, which is why the
  // pointer is taken again after it.
  const consolidacao::TConfiguracao *c = &run->Configuracao();
  EXPECT_EQ((std::vector<int>{c->CodFrete, c->CodSeguro, c->CodEncargos, c->CodEmbalagem}),
            (std::vector<int>{10, 10, 30, 30}));
  EXPECT_EQ(run->Itens()[0].CodTributacao, 10);

  // From here both conditions hold, the invoice's flag and the dealership's code, and code 5
  // replaces the header's four codes and the items' own.
  Executa(QStringLiteral("update GER_REVENDA set COD_TRIBUT_BCRED = 5"));
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  c = &run->Configuracao();
  EXPECT_EQ((std::vector<int>{c->CodFrete, c->CodSeguro, c->CodEncargos, c->CodEmbalagem}),
            (std::vector<int>{5, 5, 5, 5}));
  EXPECT_DOUBLE_EQ(c->PctBaseEmbalagem, 41.67);
  EXPECT_EQ(c->DivisaoReduzida, "I");  // the items' taxed code 10 gave its split
  EXPECT_EQ(run->Itens()[0].CodTributacao, 5);
  EXPECT_DOUBLE_EQ(run->Itens()[0].BaseICMS, 41.67);
  // The rounded shares of the first test reduced to 41.67 %: 105 becomes about 43.75 and is not
  // rounded again. The products are written out because the comparison of doubles is exact.
  EXPECT_EQ(Campo(&RItemLista::Vlr_FSE), (V{105 * 0.4167, 421 * 0.4167, 526 * 0.4167}));
}

TEST_F(ConsolidacaoEntrada, SomenteValoresDoXMLNaoAjustaNada) {
  // The mode needs more than the general parameter set below: this row belongs to invoice 1005
  // alone, through the same key the packet carries.
  Executa(QStringLiteral("insert into FAT_PARAMETROS_IMPORTACAO_XML (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                         "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, IMPORTA_MVA, IMPORTA_CST) values (1, 2, 1005, "
                         "'1', 'E01', 0, 'X', 'X')"));
  Executa(QStringLiteral("update PEC_PARAMETRO set IMPORTAR_SOMENTE_VALOR_XML = 'S', DIFERENCA_INFORMADO_CALCULADO = "
                         "null"));
  ASSERT_TRUE(Roda(1005)) << cb.textos.join(u'\n').toStdString();
  EXPECT_TRUE(run->Configuracao().SomenteValoresXML);
  EXPECT_TRUE(run->Configuracao().ConsideraICMSInformado);
  EXPECT_EQ(Campo(&RItemLista::Val_Credito_ICMS_Simples_Nac), (V{6, 3.97}));  // no adjustment
  // 299.25 is cut to 299 and stays so. In the normal mode the cent left over goes to item 2, which
  // then has 300.
  EXPECT_EQ(Campo(&RItemLista::Vlr_ICMS_FretePF), (V{99, 299}));

  // Without the parts parameters the mode never holds.
  Executa(QStringLiteral("delete from PEC_PARAMETRO"));
  // The row for the invoice is still there, so it is the absence of the general parameters alone
  // that turns the mode off.
  ASSERT_TRUE(Roda(1005));
  EXPECT_FALSE(run->Configuracao().SomenteValoresXML);
}

TEST_F(ConsolidacaoEntrada, DevolucaoParaAZonaFrancaDeConsumidorFinalSemPisCofins) {
  // Two buyers are set up. Contact 500 leads to client 77, in the Zona Franca and not a final
  // consumer, and contact 600 is a final consumer. The return 1004 gets contact 500 and points to
  // sale 900, made to contact 600.
  for (const char *sql : {
           "insert into FAT_CATEGORIA_CLIENTE (CATEGORIA, CONSUMIDOR_FINAL) values (1, 'N')",
           "insert into FAT_CLIENTE (CLIENTE, FISJUR, CATEGORIA, EH_ZONA_FRANCA_MANAUS) values (77, 'J', 1, 'S')",
           "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE) values (1, 2, 500, 77)",
           "insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, CONSUMIDOR_FINAL) values (1, 2, 500, 'P', "
           "'N')",
           // The returned sale, whose buyer was a final consumer.
           "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, FATOPERACAO, CONTATO) values (1, 2, 900, '1', 'S01', 0, 900, 600)",
           "insert into FAT_DADO_ADICIONAL (EMPRESA, REVENDA, CONTATO, ORIGEM, CONSUMIDOR_FINAL) values (1, 2, 600, 'P', "
           "'S')",
           "update FAT_MOVIMENTO_CAPA set CONTATO = 500, FATOPERACAO_ORIGINAL = 900 where NUMERO_NOTA_FISCAL = 1004",
       })
    Executa(QString::fromUtf8(sql));
  p.Nota_Devolvida = true;
  // A transaction type that does not exempt the Zona Franca keeps PIS/COFINS.
  ASSERT_TRUE(Roda(1004, QStringLiteral("E02"))) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(run->Configuracao().ModoPisCofins, "S");
  // The current buyer is marked 'N', so this 'S' can only come from the original sale. For a
  // return, the sale decides who counts as the final consumer.
  EXPECT_EQ(geral->Servidor().sPvConsumidorFinal, "S");

  Executa(QStringLiteral("update FAT_TIPO_TRANSACAO set ISENTO_CALCULA_PIS_COFINS_ZFM = 'S' where TIPO_TRANSACAO = "
                         "'E02'"));
  ASSERT_TRUE(Roda(1004, QStringLiteral("E02")));
  EXPECT_EQ(run->Configuracao().ModoPisCofins, "N");
  // Mode "N" shows in the items as well: the rate that was 1.65 in the other test of this invoice
  // becomes 0.
  EXPECT_EQ(Campo(&RItemLista::PctPISItem), (V{0, 0}));

  // The next invoice, without a contact, does not inherit this buyer.
  ASSERT_TRUE(Roda(1001));
  // Both fields belong to the server module, which is reused from run to run. They have to be
  // reset for each invoice, otherwise the exemption would pass on to the next one.
  EXPECT_FALSE(geral->Servidor().bPvEhZonaFrancaManaus);
  EXPECT_EQ(geral->Servidor().sPvConsumidorFinal, "");
}

TEST_F(ConsolidacaoEntrada, ReformaTributariaAvisaAlemDaTolerancia) {
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set VAL_CBS = 100 where NUMERO_NOTA_FISCAL = 1001"));
  // Only items 1 and 2 get a tax row: 40 + 59.95 = 99.95 against 100 in the header, a difference
  // of 0.05. In the statement %1 stands twice and one arg() fills both, the row's id and the
  // item's order.
  for (const auto &[ordem, cbs] : {std::pair{1, 40.0}, std::pair{2, 59.95}})
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORIGEM_DA_TABELA_IMPOSTOS, ORDEM_ITEM, "
                           "VAL_CBS) values (%1, 1, 2, 1001, '1', 'E01', 0, 'P', %1, %2)")
                .arg(ordem)
                .arg(cbs));
  // The same 0.05 with two tolerances: within 0.10 it passes in silence, above 0.01 it gives one
  // warning. It is only a warning, so the run succeeds and the error flag stays false in both
  // rounds.
  for (const auto &[tolerancia, avisos] : {std::pair{0.10, 0}, std::pair{0.01, 1}}) {
    Executa(QStringLiteral("update FAT_TOLERANCIA set TOLERA_ENTRADA = %1").arg(tolerancia));
    // The callback gathers messages across runs, so it is emptied to count those of this round
    // alone.
    cb.textos.clear();
    ASSERT_TRUE(Roda(1001));
    EXPECT_FALSE(erro);
    EXPECT_EQ(Campo(&RItemLista::ValCBS), (V{40, 59.95, 0}));  // item 3 has no row
    ASSERT_EQ(cb.textos.size(), avisos) << tolerancia;
  }
  EXPECT_EQ(cb.textos[0], "mtWarning#$#Existe Diferença entre o valor informado [100,00] e o valor somado [99,95] do "
                          "campo [Valor da Valor do CBS]. Será considerado o valor da soma dos itens!");
}

TEST_F(ConsolidacaoEntrada, CodigoDaPecaQuandoOItemNaoTemCodigo) {
  // The part has its own entry code, 20, and the invoice's item has none. The run must fall back
  // to the part's code and take the substitution flag from it too.
  Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set CODIGO_TRIBUTACAO_E = 20 where ITEM_ESTOQUE = 102"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CODTRIBUTACAO_ITEM = null where NUMERO_NOTA_FISCAL = 1001 "
                         "and ORDEM = 2"));
  // Installs the fiscal rules in hooks shared by the whole process. The guard removes them at the
  // end, even on a failed ASSERT, because the next test counts on their absence.
  RegrasFiscais::Instala();
  const auto desfaz = qScopeGuard([] {
    siblings::SetVODidad01(nullptr);
    RegrasImpostos::Instala(nullptr);
  });
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(run->Itens()[1].CodTributacao, 20);
  EXPECT_TRUE(run->Itens()[1].Substituicao);
}

TEST_F(ConsolidacaoEntrada, SaidaComumDesfazATransacaoAbertaEmParadaOuExcecao) {
  TdmConexao &c = dm;
  // Calls the server's entry point instead of the run itself, since closing the transaction is the
  // server's part and Roda would go around it.
  auto roda = [&] {
    data::ClientDataSet nota, vazio;
    Pacote(nota, 1001, QStringLiteral("E01"));
    return geral->Servidor().ValidaItensNotaEntrada(nota, vazio, false, false, false, false, false, 0, 0, false,
                                                    false, 0, false, false, false, false, true, false, false, false,
                                                    erro, &cb, false, true, 0);
  };
  Executa(kItem3.arg("CODTRIBUTACAO_ITEM = 99"));
  // The transaction is opened by the test after the invoice has been spoiled, so the stop happens
  // inside it. When the call returns false, none may be left open.
  ASSERT_TRUE(c.IniciaTransacao());
  EXPECT_FALSE(roda());
  EXPECT_FALSE(c.EmTransacao());

  // The tax code of an item without one is the fiscal library's, which this test leaves out: the
  // run raises, and the transaction goes all the same.
  Executa(kItem3.arg("CODTRIBUTACAO_ITEM = null"));
  ASSERT_TRUE(c.IniciaTransacao());
  EXPECT_ANY_THROW(roda());
  EXPECT_FALSE(c.EmTransacao());
}

TEST_F(ConsolidacaoEntrada, CabecalhoZeradoSoNaImpressao) {
  // Printing takes the items' totals into the header, stored at once, and skips the header checks.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_MERCADORIA = 0, VALDESCONTO = 0 where "
                         "NUMERO_NOTA_FISCAL = 1001"));
  p.ImprimeNota = true;
  // With a goods total of 0 this invoice would normally stop at the first check, as the case
  // TotalMercadoriasAusente shows. Printing lets it through.
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  // 100 + 400 + 500 from the items, read back from the table to show that the header was updated
  // there and not only in memory.
  EXPECT_DOUBLE_EQ(
      Le(QStringLiteral("select TOT_MERCADORIA from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 1001")).toDouble(),
      1000);
  // The shares were taken against a goods total of 0: none, so the first item takes the freight.
  EXPECT_EQ(Campo(&RItemLista::Pct_Item), (V{0, 0, 0}));
  EXPECT_EQ(Campo(&RItemLista::Vlr_Frete), (V{1000, 0, 0}));
}

TEST_F(ConsolidacaoEntrada, ServidorDevolveACapaSoAoFimEGravacaoRecusada) {
  TdmGeralServer &s = geral->Servidor();
  // The packet is passed by reference because it is both input and output: on success the server
  // replaces its contents with the invoice's row.
  auto roda = [&](bool Gravar, data::ClientDataSet &nota) {
    data::ClientDataSet vazio;
    return s.ValidaItensNotaEntrada(nota, vazio, Gravar, false, false, false, false, 0, 0, false, false, 0, false,
                                    false, false, false, true, false, false, false, erro, &cb, false, true, 0);
  };
  data::ClientDataSet nota;
  Pacote(nota, 1001, QStringLiteral("E01"));
  ASSERT_TRUE(roda(false, nota)) << cb.textos.join(u'\n').toStdString();
  // The packet is now the database row: its goods total is the header's, not what was sent.
  nota.First();
  EXPECT_DOUBLE_EQ(nota.FieldValues(QStringLiteral("TOT_MERCADORIA")).toDouble(), 1000);
  // The packet was built without a freight field, so finding one proves that the whole row came
  // back and not just new values for the fields sent.
  EXPECT_DOUBLE_EQ(nota.FieldValues(QStringLiteral("VAL_FRETE")).toDouble(), 10);

  // Recording needs phases this installation lacks: refused, nothing marked consolidated.
  data::ClientDataSet outra;
  // A new packet, as the first now holds the database row and could no longer show whether a
  // refused run leaves its input alone.
  Pacote(outra, 1001, QStringLiteral("E01"));
  EXPECT_FALSE(roda(true, outra));
  EXPECT_TRUE(erro);
  ASSERT_EQ(cb.textos.size(), 1);
  EXPECT_TRUE(cb.textos[0].startsWith(u"mtError#$#A consolidação com gravação não está disponível"));
  outra.First();
  EXPECT_DOUBLE_EQ(outra.FieldValues(QStringLiteral("TOT_MERCADORIA")).toDouble(), 123456.78);  // left as it came
  // The invoice is still open in the table, so the refusal came before the status was changed.
  EXPECT_EQ(Le(QStringLiteral("select STATUS from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 1001")).toString(),
            "A");
}

TEST_F(ConsolidacaoEntrada, ClienteNuncaSobrescreveAChave) {
  geral->Servidor().cdsNota.Close();
  // The screen's header: the invoice's row, with its key fields changed on screen only.
  data::ClientDataSet tela;
  {
    // The row is loaded through a connection of its own and copied into the screen's data set,
    // which goes on being used after the statement and the connection are gone.
    auto outra = db.OpenAnother();
    auto st = outra->Prepare(QStringLiteral("select * from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 1001"));
    st->Execute();
    tela.LoadFromStatement(*st);
  }
  tela.First();
  tela.Edit();
  tela.SetFieldValues(QStringLiteral("TOT_MERCADORIA"), 5);
  // The same invoice to the database (trailing blanks do not count there), another text here: the
  // answer's series must not replace the screen's.
  tela.SetFieldValues(QStringLiteral("SERIE_NOTA_FISCAL"), QStringLiteral("1  "));
  tela.Post();
  int postados = 0;
  // Hooked up only after the edits above, so the count starts at 0 and any increase comes from the
  // call under test.
  tela.AfterPost = [&](data::ClientDataSet &) { ++postados; };
  // Only the header's source has a data set. The other two are left without one, so the call has
  // to cope with missing items and declaration rows.
  Controles::TDataSource dtsNota(QStringLiteral("dtsNota"), nullptr, &tela), dtsItens(QStringLiteral("dtsItens")),
      dtsNCMs(QStringLiteral("dtsNCMs"));
  ZynUtils::TDlgFrontend front;
  geral->bPbNotaEntradaERRO = true;  // an earlier run's error
  const bool ok = geral->ValidaItensNotaEntrada(dtsNota, dtsItens, dtsNCMs, false, false, false, false, false, 0, 0,
                                                false, false, 0, false, false, false, false, true, false, false,
                                                false, false, true, 0, front);
  EXPECT_TRUE(ok) << (front.TemMensagem() ? front.BuscarMensagem(0).toStdString() : std::string());
  EXPECT_FALSE(geral->bPbNotaEntradaERRO);
  // The 5 typed on the screen is replaced by the database's 1000, while the key fields, series
  // included, keep the screen's text.
  EXPECT_DOUBLE_EQ(tela.FieldValues(QStringLiteral("TOT_MERCADORIA")).toDouble(), 1000);
  EXPECT_EQ(tela.FieldValues(QStringLiteral("NUMERO_NOTA_FISCAL")).toInt(), 1001);
  EXPECT_EQ(tela.FieldValues(QStringLiteral("SERIE_NOTA_FISCAL")).toString(), "1  ");
  EXPECT_EQ(postados, 0);  // the copy back runs without the screen's event...
  tela.Edit();
  tela.Post();
  EXPECT_EQ(postados, 1);  // ...which is back afterwards

  // A refused run still copies the packet back: the screen gets the values it sent.
  tela.Edit();
  // Sets a value unlike the stored 1000 again, so the check after the refusal can tell the packet
  // sent from the database row.
  tela.SetFieldValues(QStringLiteral("TOT_MERCADORIA"), 5);
  tela.Post();
  ZynUtils::TDlgFrontend recusa;
  // The first flag is now true and asks for recording, which the server refuses, as the earlier
  // test on the server shows.
  EXPECT_FALSE(geral->ValidaItensNotaEntrada(dtsNota, dtsItens, dtsNCMs, true, false, false, false, false, 0, 0,
                                             false, false, 0, false, false, false, false, true, false, false, false,
                                             false, true, 0, recusa));
  EXPECT_TRUE(geral->bPbNotaEntradaERRO);
  EXPECT_FALSE(recusa.TemMensagem());  // the server's message went through the module's callback
  EXPECT_DOUBLE_EQ(tela.FieldValues(QStringLiteral("TOT_MERCADORIA")).toDouble(), 5);

  // A consolidated or cancelled header never reaches the server.
  for (const char *status : {"F", "C"}) {
    tela.Edit();
    tela.SetFieldValues(QStringLiteral("STATUS"), QString::fromLatin1(status));
    tela.Post();
    ZynUtils::TDlgFrontend f;
    EXPECT_FALSE(geral->ValidaItensNotaEntrada(dtsNota, dtsItens, dtsNCMs, false, false, false, false, false, 0, 0,
                                               false, false, 0, false, false, false, false, true, false, false,
                                               false, false, true, 0, f));
    ASSERT_EQ(f.TotalMsgs(), 1);
    EXPECT_EQ(f.BuscarMensagem(0), "NF já consolidada, não permite alteração!");
  }
}

}  // namespace

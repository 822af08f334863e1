// The consolidation of incoming invoices on a real database: the five golden invoices of
// fixtures/notas_entrada (figures worked by hand in calculo.md there), each stop with its exact
// text, and the client entry that sends the header and takes it back.
#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>
#include <cmath>
#include <functional>
#include <utility>

#include "common/callback/DlgFrontend.h"
#include "common/zynutils/QDUtils01.h"
#include "components/controles/DataSource.h"
#include "modules/ModulosServidor.h"
#include "modules/RegrasFiscaisInstaladas.h"
#include "modules/general/RegrasImpostos.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralConsolidacao.h"
#include "modules/stock/consolidation/Consolidacao.h"
#include "modules/tax/RegrasFiscais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DatabaseScripts.h"
#include "platform/siblings/VODidad01.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/modules/stock/NotasEntradaFixture.h"
#include "tests/support/MensagensCallback.h"

namespace {

using consolidacao::TConsolidacao;
using consolidacao::TParametros;

class ConsolidacaoEntrada : public NotasEntrada {
 protected:
  void SetUp() override {
    NotasEntrada::SetUp();
    ParametrosIniciais();
  }
  // What every run of a golden invoice starts from: differences adjusted, the freight proration
  // kept, no message of an earlier run.
  void ParametrosIniciais() {
    p = TParametros();
    p.PAjustarDiferencas = true;
    p.UsarEsteVlrFreteRateio = true;
    cb.textos.clear();
  }
  // Runs the phases on one invoice; the run stays for the test to read.
  bool Roda(int Numero, const QString &Tipo = QStringLiteral("E01"), const data::ClientDataSet *NCMs = nullptr) {
    data::ClientDataSet nota, vazio;
    Pacote(nota, Numero, Tipo);
    run = std::make_unique<TConsolidacao>(Unidade(), udmGeral::ModuloConsolidacao(geral->Servidor()), p,
                                          erro, &cb);
    return run->Executa(nota, NCMs ? *NCMs : vazio);
  }
  // Invoice 1001 under an operation that computes the ICMS without writing it on the invoice, with
  // 45.90 of header discount and no ICMS informed.
  void ICMSForaDaNotaComDesconto() {
    Executa(QStringLiteral("update FAT_CODFISCAL_OPERACAO set CALCULAICMS_NAOGRAVA_NANF = 'S' where "
                           "CODFISCAL_OPERACAO = 1102"));
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set VALDESCONTO = 45.90, VAL_BASE_ICMS = 0, VAL_ICMS = 0 where "
                           "NUMERO_NOTA_FISCAL = 1001"));
  }
  double Capa(int Numero, const char *Coluna) {
    return Le(QStringLiteral("select %1 from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = %2")
                  .arg(QLatin1String(Coluna))
                  .arg(Numero))
        .toDouble();
  }
  std::vector<double> Itens(int Numero, const char *Coluna) {
    std::vector<double> r;
    auto outra = db.OpenAnother();
    auto st = outra->Prepare(QStringLiteral("select %1 from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = %2 order "
                                            "by ORDEM")
                                 .arg(QLatin1String(Coluna))
                                 .arg(Numero));
    st->Execute();
    while (st->Fetch()) r.push_back(st->IsNull(0) ? 0 : st->GetDouble(0));
    return r;
  }
  // A declaration with one addition and no NCM rows of its own.
  static void DeclaracaoDeUmaAdicao(data::ClientDataSet &d) {
    d.FieldDefs().Add(QStringLiteral("NUMERO_ADICAO"), data::FieldType::Integer);
    d.CreateDataSet();
    d.AppendRecord({1});
  }
  // A declaration with the informed values of each addition and NCM (rows appended by the test).
  static void DeclaracaoInformada(data::ClientDataSet &d) {
    d.FieldDefs().Add(QStringLiteral("NUMERO_ADICAO"), data::FieldType::Integer);
    d.FieldDefs().Add(QStringLiteral("POSICAO_FISCAL"), data::FieldType::String, 8);
    for (const char *c : {"VAL_BASE_PIS_COFINS", "VAL_PIS", "VAL_COFINS"})
      d.FieldDefs().Add(QLatin1String(c), data::FieldType::Float);
    d.CreateDataSet();
  }
  // The stored items' values of each column, in item order.
  struct ColunaItens {
    const char *nome;
    std::vector<double> valores;
  };
  void ConfereItens(int Numero, const std::vector<ColunaItens> &Colunas) {
    for (const ColunaItens &c : Colunas) {
      const std::vector<double> lidos = Itens(Numero, c.nome);
      ASSERT_EQ(lidos.size(), c.valores.size()) << c.nome;
      for (std::size_t k = 0; k < lidos.size(); ++k) EXPECT_NEAR(lidos[k], c.valores[k], 1e-9) << c.nome << " " << k;
    }
  }
  std::vector<double> Campo(double consolidacao::RItemLista::*c) const {
    std::vector<double> r;
    for (const auto &i : run->Itens()) r.push_back(i.*c);
    return r;
  }

  std::unique_ptr<TConsolidacao> run;
  TParametros p;
  bool erro = false;
  testsupport::MensagensCallback cb;
};

using V = std::vector<double>;
const QString kCapa = QStringLiteral("update FAT_MOVIMENTO_CAPA set %1 where NUMERO_NOTA_FISCAL = 1001");
const QString kItem3 = QStringLiteral("update FAT_MOVIMENTO_ITEM set %1 where NUMERO_NOTA_FISCAL = 1001 and ORDEM = 3");
using consolidacao::RItemLista;

TEST_F(ConsolidacaoEntrada, CompraComFreteEDescontoDoCabecalho) {
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_FALSE(erro);
  EXPECT_TRUE(cb.textos.isEmpty());
  const auto &i = run->Itens();
  ASSERT_EQ(i.size(), 3u);
  EXPECT_EQ(Campo(&RItemLista::Vlr_Desc), (V{500, 2000, 2500}));
  EXPECT_EQ(Campo(&RItemLista::Vlr_Frete), (V{105, 421, 474}));  // 52 cents over the header go to item 3
  EXPECT_EQ(Campo(&RItemLista::Vlr_FSE), (V{105, 421, 526}));
  EXPECT_NEAR(i[2].Pct_Item, 500.0 / 950, 1e-12);
  EXPECT_DOUBLE_EQ(run->DescontoCabecalho(), 50);
  // The public code 107 became stock item 103, stored at once.
  EXPECT_EQ(i[2].CodigoItem, 103);
  EXPECT_EQ(i[2].CodigoPublico, "P103");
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

// Items whose discounts miss the header's 50.00 by 0.03: the informed value is kept and the
// difference goes to the largest discount, so the header discount written is that sum too.
TEST_F(ConsolidacaoEntrada, DescontoColocadoNoItemEntraNoDescontoDoCabecalho) {
  Executa(kItem3.arg("VAL_DESCONTO = 24.97"));
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_FALSE(erro);
  EXPECT_EQ(Campo(&RItemLista::Vlr_Desc), (V{500, 2000, 2500}));
  EXPECT_DOUBLE_EQ(run->DescontoCabecalho(), 50);
}

TEST_F(ConsolidacaoEntrada, CompraComSTInformadaNoCabecalho) {
  p.UsarEstesVlrsICMSRet = true;
  p.Tipo_Desconto = 1;
  ASSERT_TRUE(Roda(1002)) << cb.textos.join(u'\n').toStdString();
  const auto &i = run->Itens();
  EXPECT_EQ(Campo(&RItemLista::Vlr_Desc), (V{0, 0, 1000}));  // 10 % of 99.99 is 9.999, 10.00 to the cent
  EXPECT_DOUBLE_EQ(run->TotaisItens().ItensST, 600);
  EXPECT_TRUE(i[0].ICMSRet_por_Subst && i[0].Substituicao);
  // The item's informed ST gave way to the header's 54.00 spread over the ST items by value.
  EXPECT_EQ(Campo(&RItemLista::Vlr_ICMS_RT), (V{36, 18, 0}));
  EXPECT_DOUBLE_EQ(i[0].Vlr_ICMS_RT_IMPORTADO_NFE, 36);
  EXPECT_DOUBLE_EQ(i[0].Vlr_Base_ICMS_RT_IMPORTADO_NFE, 200);
  EXPECT_DOUBLE_EQ(i[0].PctBaseICMSRetido, 100);
  EXPECT_DOUBLE_EQ(run->DescontoCabecalho(), 10);
  EXPECT_TRUE(cb.textos.isEmpty());
}

TEST_F(ConsolidacaoEntrada, ImportacaoComDuasAdicoes) {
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
  DeclaracaoDeUmaAdicao(ncms);
  ASSERT_TRUE(Roda(1003, QStringLiteral("E03"), &ncms));
  // An item outside the invoice total (INDTOT 0) is not summed, yet has its record.
  Executa(kItem3.arg("INDTOT = 0"));
  Executa(kCapa.arg("TOT_MERCADORIA = 500, VALDESCONTO = 0, VAL_BASE_ICMS = 1000, VAL_ICMS = 180"));
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(run->Itens().size(), 3u);
  EXPECT_TRUE(cb.textos.isEmpty());
  EXPECT_EQ(geral->Servidor().cdsValorPorNCM.RecordCount(), 2);
}

TEST_F(ConsolidacaoEntrada, DevolucaoDeVenda) {
  p.Nota_Devolvida = true;
  ASSERT_TRUE(Roda(1004, QStringLiteral("E02"))) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Campo(&RItemLista::Pct_Item), (V{0.625, 0.375}));
  EXPECT_EQ(Campo(&RItemLista::Vlr_Desc), (V{500, 300}));
  // A return keeps the item's own rate over the part's import rate, for COFINS too (0 there).
  EXPECT_EQ(Campo(&RItemLista::PctPISItem), (V{1.65, 1.65}));
  EXPECT_EQ(Campo(&RItemLista::dLcPisImportado), (V{1.65, 0}));
  EXPECT_EQ(Campo(&RItemLista::PctCOFINSItem), (V{0, 7.6}));
  EXPECT_EQ(Campo(&RItemLista::Vlr_PIS), (V{157, 94}));  // the informed PIS, in cents as every item's
  EXPECT_DOUBLE_EQ(run->DescontoCabecalho(), 8);
  EXPECT_TRUE(cb.textos.isEmpty());
}

// ICMS computed but kept off the invoice goes to the aux-outros. Recording the invoice again runs
// the consolidation over what an earlier run wrote (one that records or not), and must give the
// same figures: the items' bases 95.41, 381.64, 477.05 after the 45.90 of header discount (4.59,
// 18.36, 22.95 by their share of the goods), 18 % of each kept off the invoice.
TEST_F(ConsolidacaoEntrada, ICMSForaDaNotaConsolidadoDeNovo) {
  ICMSForaDaNotaComDesconto();
  const std::vector<ColunaItens> esperados = {
      {"BASE_ICMS_AUX_OUTROS", {95.41, 381.64, 477.05}}, {"VALOR_ICMS_AUX_OUTROS", {17.17, 68.70, 85.87}},
      {"ALIQ_ICMS_AUX_OUTROS", {18, 18, 18}},           {"BASE_ICMS", {0, 0, 0}},
      {"VAL_ICMS", {0, 0, 0}},                           {"VAL_OUTROS", {95.41, 381.64, 477.05}}};
  for (const bool gravar : {true, true, false, true}) {
    SCOPED_TRACE(gravar);
    ParametrosIniciais();
    p.GravarDados = gravar;
    ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
    ConfereItens(1001, esperados);
    EXPECT_NEAR(Capa(1001, "BASE_ICMS_AUX_OUTROS"), 954.10, 1e-9);
    EXPECT_NEAR(Capa(1001, "VALOR_ICMS_AUX_OUTROS"), 171.74, 1e-9);
  }
}

// Runs of one invoice one after another on the same stored items, each adjusting the differences
// (true) or not (false). Only an adjusting run marks its items consolidated (CALCULADO), so what
// the aux-outros of an earlier run hold is told by the informed values each run keeps beside them.
struct AjustesSeguidos {
  const char *nome;
  std::vector<bool> ajustar;
};
void PrintTo(const AjustesSeguidos &a, std::ostream *os) { *os << a.nome; }
class AuxOutrosDeNovo : public ConsolidacaoEntrada, public ::testing::WithParamInterface<AjustesSeguidos> {
 protected:
  // Every run of the sequence gives the items' figures and the header's aux-outros totals.
  void ConfereSeguidas(const std::vector<ColunaItens> &Esperados, double Base, double Valor) {
    for (const bool ajustar : GetParam().ajustar) {
      SCOPED_TRACE(ajustar ? "ajustando" : "sem ajustar");
      ParametrosIniciais();
      p.PAjustarDiferencas = ajustar;
      p.EstPecas_ST = estPecasST;
      ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
      ConfereItens(1001, Esperados);
      EXPECT_NEAR(Capa(1001, "BASE_ICMS_AUX_OUTROS"), Base, 1e-9);
      EXPECT_NEAR(Capa(1001, "VALOR_ICMS_AUX_OUTROS"), Valor, 1e-9);
    }
  }
  bool estPecasST = false;
};

// The ICMS kept off the invoice of ICMSForaDaNotaConsolidadoDeNovo, whatever runs came before.
TEST_P(AuxOutrosDeNovo, ICMSForaDaNota) {
  ICMSForaDaNotaComDesconto();
  ConfereSeguidas({{"BASE_ICMS_AUX_OUTROS", {95.41, 381.64, 477.05}},
                   {"VALOR_ICMS_AUX_OUTROS", {17.17, 68.70, 85.87}},
                   {"ALIQ_ICMS_AUX_OUTROS", {18, 18, 18}},
                   {"BASE_ICMS", {0, 0, 0}},
                   {"VAL_ICMS", {0, 0, 0}},
                   {"VAL_OUTROS", {95.41, 381.64, 477.05}},
                   {"BASE_ICMS_AUX_OUTROS_INF", {0, 0, 0}},
                   {"VALOR_ICMS_AUX_OUTROS_INF", {0, 0, 0}}},
                  954.10, 171.74);
}

// Substitution items (other operation, ST code) of the parts' state: their own 18 % ICMS goes to
// the aux-outros, and so does that of their freight and insurance shares, each 45.90 spread by the
// goods (100.00, 400.00, 500.00) as 4.59, 18.36 and 22.95, its ICMS cut to the cent (0.82, 3.30,
// 4.13). Bases 100.00 + 9.18, 400.00 + 36.72, 500.00 + 45.90; ICMS 18.00 + 1.64, 72.00 + 6.60,
// 90.00 + 8.26.
TEST_P(AuxOutrosDeNovo, SubstituicaoComFreteESeguro) {
  // The retained ICMS itself is already paid (no ST rate): only the own ICMS is moved.
  Executa(QStringLiteral("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, "
                         "SUBSTITUICAO) values (1, 40, '3', 100, 'S')"));
  Executa(QStringLiteral("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS, "
                         "ICMS_RETIDO_SUBST) values (1, 2, 1404, 18, 'S')"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CODFISCAL_OPERACAO = 1404, CODTRIBUTACAO_ITEM = 40 where "
                         "NUMERO_NOTA_FISCAL = 1001"));
  Executa(kCapa.arg("VALDESCONTO = 0, VAL_FRETE = 45.90, VAL_SEGURO = 45.90, FRETE_USA_CODTRBUT_ITEM = 'S', "
                    "VAL_BASE_ICMS = 0, VAL_ICMS = 0"));
  estPecasST = true;
  ConfereSeguidas({{"BASE_ICMS_AUX_OUTROS", {109.18, 436.72, 545.90}},
                   {"VALOR_ICMS_AUX_OUTROS", {19.64, 78.60, 98.26}},
                   {"ALIQ_ICMS_AUX_OUTROS", {18, 18, 18}},
                   {"BASE_ICMS", {0, 0, 0}},
                   {"VAL_ICMS", {0, 0, 0}},
                   {"BASE_ICMS_AUX_OUTROS_INF", {0, 0, 0}},
                   {"VALOR_ICMS_AUX_OUTROS_INF", {0, 0, 0}}},
                  1091.80, 196.50);
}

INSTANTIATE_TEST_SUITE_P(ConsolidacaoEntrada, AuxOutrosDeNovo,
                         ::testing::Values(AjustesSeguidos{"SemAjusteDepoisComAjuste", {false, true}},
                                           AjustesSeguidos{"ComAjusteDepoisSemAjuste", {true, false}},
                                           AjustesSeguidos{"DuasVezesSemAjuste", {false, false}},
                                           AjustesSeguidos{"DuasVezesComAjuste", {true, true}}),
                         [](const ::testing::TestParamInfo<AjustesSeguidos> &i) { return std::string(i.param.nome); });

// Items stored before the informed aux-outros were kept beside them read their aux-outros as
// before: as informed, unless an adjusting run consolidated an item whose ICMS stays off the
// invoice. Such an invoice run again gives the same figures, and keeps the informed values.
TEST_F(ConsolidacaoEntrada, AuxOutrosDeItensGravadosAntesDaMarca) {
  ICMSForaDaNotaComDesconto();
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set BASE_ICMS_AUX_OUTROS_INF = null, VALOR_ICMS_AUX_OUTROS_INF = "
                         "null, ALIQ_ICMS_AUX_OUTROS_INF = null where NUMERO_NOTA_FISCAL = 1001"));
  for (const bool ajustar : {true, false}) {
    SCOPED_TRACE(ajustar);
    ParametrosIniciais();
    p.PAjustarDiferencas = ajustar;
    ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
    ConfereItens(1001, {{"BASE_ICMS_AUX_OUTROS", {95.41, 381.64, 477.05}},
                        {"VALOR_ICMS_AUX_OUTROS", {17.17, 68.70, 85.87}},
                        {"BASE_ICMS_AUX_OUTROS_INF", {0, 0, 0}},
                        {"VALOR_ICMS_AUX_OUTROS_INF", {0, 0, 0}}});
    EXPECT_NEAR(Capa(1001, "BASE_ICMS_AUX_OUTROS"), 954.10, 1e-9);
  }
}

// Aux-outros typed on an item whose ICMS stays off the invoice (10.00 at 18 %, 1.80) are informed:
// each run adds the ICMS it moves there on top of them, never on top of an earlier run's sum.
TEST_F(ConsolidacaoEntrada, AuxOutrosInformadosSomadosUmaVez) {
  ICMSForaDaNotaComDesconto();
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set BASE_ICMS_AUX_OUTROS = 10, VALOR_ICMS_AUX_OUTROS = 1.80, "
                         "ALIQ_ICMS_AUX_OUTROS = 18 where NUMERO_NOTA_FISCAL = 1001 and ORDEM = 1"));
  for (const bool ajustar : {false, true, false}) {
    SCOPED_TRACE(ajustar);
    ParametrosIniciais();
    p.PAjustarDiferencas = ajustar;
    ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
    ConfereItens(1001, {{"BASE_ICMS_AUX_OUTROS", {105.41, 381.64, 477.05}},
                        {"VALOR_ICMS_AUX_OUTROS", {18.97, 68.70, 85.87}},
                        {"BASE_ICMS_AUX_OUTROS_INF", {10, 0, 0}},
                        {"VALOR_ICMS_AUX_OUTROS_INF", {1.80, 0, 0}},
                        {"ALIQ_ICMS_AUX_OUTROS_INF", {18, 0, 0}}});
    EXPECT_NEAR(Capa(1001, "BASE_ICMS_AUX_OUTROS"), 964.10, 1e-9);
    EXPECT_NEAR(Capa(1001, "VALOR_ICMS_AUX_OUTROS"), 173.54, 1e-9);
  }
}

TEST_F(ConsolidacaoEntrada, SimplesNacionalComCreditoEFretePagoPeloComprador) {
  ASSERT_TRUE(Roda(1005)) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Campo(&RItemLista::Vlr_FretePF), (V{833, 2500}));
  EXPECT_EQ(Campo(&RItemLista::Vlr_ICMS_FretePF), (V{99, 300}));  // 99.75 and 299.25 cut; the cent left to item 2
  EXPECT_EQ(Campo(&RItemLista::Val_Credito_ICMS_Simples_Nac), (V{6.03, 3.97}));  // 0.03 within the tolerance
  EXPECT_DOUBLE_EQ(run->TotaisItens().ItensICMSProprio, 1000);
  EXPECT_TRUE(cb.textos.isEmpty());
  EXPECT_FALSE(erro);

  // Keeping the computed value leaves the credit as the items had it (the run stored 6.03).
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_CREDITO_ICMS_SIMPLES_NAC = 6 where NUMERO_NOTA_FISCAL = "
                         "1005 and ORDEM = 1"));
  Executa(QStringLiteral("update PEC_PARAMETRO set DIFERENCA_INFORMADO_CALCULADO = 'C'"));
  ASSERT_TRUE(Roda(1005));
  EXPECT_EQ(Campo(&RItemLista::Val_Credito_ICMS_Simples_Nac), (V{6, 3.97}));
}

// Each stop: its exact message, the error flag, result false.
struct Parada {
  const char *nome;
  int nota;
  QStringList preparo;
  QString mensagem;
};
class Paradas : public ConsolidacaoEntrada, public ::testing::WithParamInterface<Parada> {};

TEST_P(Paradas, MensagemExataErroEResultadoFalso) {
  for (const QString &sql : GetParam().preparo) Executa(sql);
  p.GravarDados = true;
  EXPECT_FALSE(Roda(GetParam().nota));
  EXPECT_TRUE(erro);
  EXPECT_EQ(cb.textos, QStringList{GetParam().mensagem});
}

const QString kFim = QStringLiteral("\r\nConsolidação não será executada!");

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
  Executa(QStringLiteral("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, "
                         "SUBSTITUICAO, BCRED_ISEN_OUT) values (1, 5, '1', 41.67, 'N', 'O')"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set BASE_CALCULO_REDUZIDA = 'S' where NUMERO_NOTA_FISCAL = 1001"));
  // Without the dealership's reduced-base code every code stays its own.
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  const consolidacao::TConfiguracao *c = &run->Configuracao();
  EXPECT_EQ((std::vector<int>{c->CodFrete, c->CodSeguro, c->CodEncargos, c->CodEmbalagem}),
            (std::vector<int>{10, 10, 30, 30}));
  EXPECT_EQ(run->Itens()[0].CodTributacao, 10);

  // Under the 41.67 % base the invoice informs the ICMS of the reduced base and the difference to
  // the full one: 7.13 + 28.50 + 35.63 = 71.26 against 171.00.
  Executa(QStringLiteral("update GER_REVENDA set COD_TRIBUT_BCRED = 5"));
  Executa(kCapa.arg("VAL_ICMS = 71.26, DIFERENCA_ICMS_REDUZIDO = 99.74"));
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_TRUE(cb.textos.isEmpty()) << cb.textos.join(u'\n').toStdString();
  c = &run->Configuracao();
  EXPECT_EQ((std::vector<int>{c->CodFrete, c->CodSeguro, c->CodEncargos, c->CodEmbalagem}),
            (std::vector<int>{5, 5, 5, 5}));
  EXPECT_DOUBLE_EQ(c->PctBaseEmbalagem, 41.67);
  EXPECT_EQ(c->DivisaoReduzida, "I");  // the items' taxed code 10 gave its split
  EXPECT_EQ(run->Itens()[0].CodTributacao, 5);
  EXPECT_DOUBLE_EQ(run->Itens()[0].BaseICMS, 41.67);
  // The first run stored the items' discounts, so the shares are now of the net items.
  EXPECT_EQ(Campo(&RItemLista::Vlr_FSE), (V{100 * 0.4167, 400 * 0.4167, 500 * 0.4167}));
}

// The buyer-paid freight is the header's to share out even when the items keep their own freight:
// its ICMS of 3.99 over shares of 1/4 and 3/4 is 0.99 and 2.99 cut, and the largest item takes
// the cent, on the list and on the stored items.
TEST_F(ConsolidacaoEntrada, FretePagoPeloCompradorFechaComACapaSemRateioDoFrete) {
  p.UsarEsteVlrFreteRateio = false;
  ASSERT_TRUE(Roda(1005)) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Campo(&RItemLista::Vlr_FretePF), (V{833, 2500}));
  EXPECT_EQ(Campo(&RItemLista::Vlr_ICMS_FretePF), (V{99, 300}));
  ConfereItens(1005, {{"VAL_FRETE_PF", {8.33, 25}}, {"VAL_ICMS_FRETE_PF", {0.99, 3}}});
}

TEST_F(ConsolidacaoEntrada, SomenteValoresDoXMLNaoAjustaNada) {
  Executa(QStringLiteral("insert into FAT_PARAMETROS_IMPORTACAO_XML (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                         "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, IMPORTA_MVA, IMPORTA_CST) values (1, 2, 1005, "
                         "'1', 'E01', 0, 'X', 'X')"));
  Executa(QStringLiteral("update PEC_PARAMETRO set IMPORTAR_SOMENTE_VALOR_XML = 'S', DIFERENCA_INFORMADO_CALCULADO = "
                         "null"));
  ASSERT_TRUE(Roda(1005)) << cb.textos.join(u'\n').toStdString();
  EXPECT_TRUE(run->Configuracao().SomenteValoresXML);
  EXPECT_TRUE(run->Configuracao().ConsideraICMSInformado);
  EXPECT_EQ(Campo(&RItemLista::Val_Credito_ICMS_Simples_Nac), (V{6, 3.97}));  // no adjustment
  EXPECT_EQ(Campo(&RItemLista::Vlr_ICMS_FretePF), (V{99, 299}));

  // Without the parts parameters the mode never holds.
  Executa(QStringLiteral("delete from PEC_PARAMETRO"));
  ASSERT_TRUE(Roda(1005));
  EXPECT_FALSE(run->Configuracao().SomenteValoresXML);
}

TEST_F(ConsolidacaoEntrada, DevolucaoParaAZonaFrancaDeConsumidorFinalSemPisCofins) {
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
  EXPECT_EQ(geral->Servidor().sPvConsumidorFinal, "S");

  Executa(QStringLiteral("update FAT_TIPO_TRANSACAO set ISENTO_CALCULA_PIS_COFINS_ZFM = 'S' where TIPO_TRANSACAO = "
                         "'E02'"));
  ASSERT_TRUE(Roda(1004, QStringLiteral("E02")));
  EXPECT_EQ(run->Configuracao().ModoPisCofins, "N");
  EXPECT_EQ(Campo(&RItemLista::PctPISItem), (V{0, 0}));

  // The next invoice, without a contact, does not inherit this buyer.
  ASSERT_TRUE(Roda(1001));
  EXPECT_FALSE(geral->Servidor().bPvEhZonaFrancaManaus);
  EXPECT_EQ(geral->Servidor().sPvConsumidorFinal, "");
}

TEST_F(ConsolidacaoEntrada, ReformaTributariaAvisaAlemDaTolerancia) {
  for (const auto &[ordem, cbs] : {std::pair{1, 40.0}, std::pair{2, 59.95}})
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                           "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORIGEM_DA_TABELA_IMPOSTOS, ORDEM_ITEM, "
                           "VAL_CBS) values (%1, 1, 2, 1001, '1', 'E01', 0, 'P', %1, %2)")
                .arg(ordem)
                .arg(cbs));
  for (const auto &[tolerancia, avisos] : {std::pair{0.10, 0}, std::pair{0.01, 1}}) {
    // The run writes the items' sum into the header: each round informs 100.00 again.
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set VAL_CBS = 100 where NUMERO_NOTA_FISCAL = 1001"));
    Executa(QStringLiteral("update FAT_TOLERANCIA set TOLERA_ENTRADA = %1").arg(tolerancia));
    cb.textos.clear();
    ASSERT_TRUE(Roda(1001));
    EXPECT_FALSE(erro);
    EXPECT_EQ(Campo(&RItemLista::ValCBS), (V{40, 59.95, 0}));  // item 3 has no row
    ASSERT_EQ(cb.textos.size(), avisos) << tolerancia;
    EXPECT_DOUBLE_EQ(Capa(1001, "VAL_CBS"), 99.95);
  }
  EXPECT_EQ(cb.textos[0], "mtWarning#$#Existe Diferença entre o valor informado [100,00] e o valor somado [99,95] do "
                          "campo [Valor da Valor do CBS]. Será considerado o valor da soma dos itens!");
}

TEST_F(ConsolidacaoEntrada, CodigoDaPecaQuandoOItemNaoTemCodigo) {
  Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set CODIGO_TRIBUTACAO_E = 20 where ITEM_ESTOQUE = 102"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CODTRIBUTACAO_ITEM = null where NUMERO_NOTA_FISCAL = 1001 "
                         "and ORDEM = 2"));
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
  auto roda = [&] {
    data::ClientDataSet nota, vazio;
    Pacote(nota, 1001, QStringLiteral("E01"));
    return geral->Servidor().ValidaItensNotaEntrada(nota, vazio, false, false, false, false, false, 0, 0, false,
                                                    false, 0, false, false, false, false, true, false, false, false,
                                                    erro, &cb, false, true, 0);
  };
  Executa(kItem3.arg("CODTRIBUTACAO_ITEM = 99"));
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
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_DOUBLE_EQ(
      Le(QStringLiteral("select TOT_MERCADORIA from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 1001")).toDouble(),
      1000);
  // The shares were taken against a goods total of 0: none, so the first item takes the freight.
  EXPECT_EQ(Campo(&RItemLista::Pct_Item), (V{0, 0, 0}));
  EXPECT_EQ(Campo(&RItemLista::Vlr_Frete), (V{1000, 0, 0}));
}

TEST_F(ConsolidacaoEntrada, ServidorDevolveACapaSoAoFim) {
  TdmGeralServer &s = geral->Servidor();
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
  EXPECT_DOUBLE_EQ(nota.FieldValues(QStringLiteral("VAL_FRETE")).toDouble(), 10);
  EXPECT_DOUBLE_EQ(nota.FieldValues(QStringLiteral("TOT_NOTA_FISCAL")).toDouble(), 960);

  // Recording runs to the end: posted through the composition root onto the parts' stock rows, the
  // invoice is consolidated.
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
                         "ORDEM_TRANSACAO) select EMPRESA, 2, ITEM_ESTOQUE, 0, 0, 0 from PEC_ITEM_ESTOQUE"));
  ModulosServidor::Cria(dm.SQLConnection);
  const auto libera = qScopeGuard([] { ModulosServidor::Libera(); });
  data::ClientDataSet outra;
  Pacote(outra, 1001, QStringLiteral("E01"));
  EXPECT_TRUE(roda(true, outra)) << cb.textos.join(u'\n').toStdString();
  EXPECT_FALSE(erro);
  EXPECT_EQ(Le(QStringLiteral("select STATUS from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 1001")).toString(),
            "F");
  EXPECT_EQ(Itens(1001, "VAL_REBATE"), (V{1.5, 6, 7.5}));
  // A stop still leaves the packet as it came.
  Executa(kItem3.arg("CODTRIBUTACAO_ITEM = 99"));
  data::ClientDataSet terceira;
  Pacote(terceira, 1001, QStringLiteral("E01"));
  EXPECT_FALSE(roda(false, terceira));
  terceira.First();
  EXPECT_DOUBLE_EQ(terceira.FieldValues(QStringLiteral("TOT_MERCADORIA")).toDouble(), 123456.78);
}

TEST_F(ConsolidacaoEntrada, ClienteNuncaSobrescreveAChave) {
  geral->Servidor().cdsNota.Close();
  // The screen's header: the invoice's row, with its key fields changed on screen only.
  data::ClientDataSet tela;
  {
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
  tela.AfterPost = [&](data::ClientDataSet &) { ++postados; };
  Controles::TDataSource dtsNota(QStringLiteral("dtsNota"), nullptr, &tela), dtsItens(QStringLiteral("dtsItens")),
      dtsNCMs(QStringLiteral("dtsNCMs"));
  ZynUtils::TDlgFrontend front;
  geral->bPbNotaEntradaERRO = true;  // an earlier run's error
  const bool ok = geral->ValidaItensNotaEntrada(dtsNota, dtsItens, dtsNCMs, false, false, false, false, false, 0, 0,
                                                false, false, 0, false, false, false, false, true, false, false,
                                                false, false, true, 0, front);
  EXPECT_TRUE(ok) << (front.TemMensagem() ? front.BuscarMensagem(0).toStdString() : std::string());
  // The client entry does not clear the flag: an earlier run's error is still there after a clean run.
  EXPECT_TRUE(geral->bPbNotaEntradaERRO);
  geral->bPbNotaEntradaERRO = false;
  EXPECT_DOUBLE_EQ(tela.FieldValues(QStringLiteral("TOT_MERCADORIA")).toDouble(), 1000);
  EXPECT_EQ(tela.FieldValues(QStringLiteral("NUMERO_NOTA_FISCAL")).toInt(), 1001);
  EXPECT_EQ(tela.FieldValues(QStringLiteral("SERIE_NOTA_FISCAL")).toString(), "1  ");
  EXPECT_EQ(postados, 0);  // the copy back runs without the screen's event...
  tela.Edit();
  tela.Post();
  EXPECT_EQ(postados, 1);  // ...which is back afterwards

  // A refused run still copies the packet back: the screen gets the values it sent.
  Executa(kItem3.arg("CODTRIBUTACAO_ITEM = 99"));
  tela.Edit();
  tela.SetFieldValues(QStringLiteral("TOT_MERCADORIA"), 5);
  tela.Post();
  ZynUtils::TDlgFrontend recusa;
  EXPECT_FALSE(geral->ValidaItensNotaEntrada(dtsNota, dtsItens, dtsNCMs, false, false, false, false, false, 0, 0,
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

namespace {

// The five invoices after the item tax pass: the header holds the items' totals (calculo.md). In
// adjust mode every invoice informs the ICMS its items carry, so no check speaks.
TEST_F(ConsolidacaoEntrada, CabecalhoDosCincoModelosDepoisDosImpostos) {
  data::ClientDataSet ncms;
  DeclaracaoDeUmaAdicao(ncms);
  struct Modelo {
    int nota;
    const char *tipo;
    std::function<void(TParametros &)> preparo;
    const data::ClientDataSet *ncms;
    double base, icms, desconto, basePisOutros, pisOutros, cofinsOutros;
    V icmsItens;  // hundredths
  };
  const Modelo modelos[] = {
      {1001, "E01", [](TParametros &) {}, nullptr, 950, 171, 50, 10, 0.17, 0.76, {1710, 6840, 8550}},
      {1002, "E01", [](TParametros &q) { q.UsarEstesVlrsICMSRet = true, q.Tipo_Desconto = 1; }, nullptr, 689.99,
       124.20, 10, 0, 0, 0, {7200, 3600, 1620}},
      {1003, "E03", [](TParametros &) {}, &ncms, 1151.82, 46.07, 0, 0, 0, 0, {1397, 2328, 882}},
      {1004, "E02", [](TParametros &q) { q.Nota_Devolvida = true; }, nullptr, 152, 27.36, 8, 0, 0, 0, {1710, 1026}},
      // The Simples Nacional supplier's items keep no ICMS.
      {1005, "E01", [](TParametros &) {}, nullptr, 0, 0, 0, 0, 0, 0, {0, 0}},
  };
  for (const Modelo &m : modelos) {
    SCOPED_TRACE(m.nota);
    ParametrosIniciais();
    m.preparo(p);
    ASSERT_TRUE(Roda(m.nota, QString::fromLatin1(m.tipo), m.ncms)) << cb.textos.join(u'\n').toStdString();
    EXPECT_TRUE(cb.textos.isEmpty()) << cb.textos.join(u'\n').toStdString();
    EXPECT_EQ(Campo(&RItemLista::Vlr_ICMS), m.icmsItens);
    EXPECT_DOUBLE_EQ(Capa(m.nota, "VAL_BASE_ICMS"), m.base);
    EXPECT_DOUBLE_EQ(Capa(m.nota, "VAL_ICMS"), m.icms);
    EXPECT_DOUBLE_EQ(Capa(m.nota, "VALDESCONTO"), m.desconto);
    EXPECT_DOUBLE_EQ(Capa(m.nota, "BASE_PIS_OUTROS"), m.basePisOutros);
    EXPECT_DOUBLE_EQ(Capa(m.nota, "BASE_COFINS_OUTROS"), m.basePisOutros);
    EXPECT_DOUBLE_EQ(Capa(m.nota, "PIS_OUTROS"), m.pisOutros);
    EXPECT_DOUBLE_EQ(Capa(m.nota, "COFINS_OUTROS"), m.cofinsOutros);
    for (const char *zero : {"VAL_ISENTO", "VAL_OUTROS_ICMS", "VAL_ICMS_DIFERIDO", "VAL_ICM_FRETE_SEGURO",
                             "VAL_ICMS_OUTROS_FRETE", "VAL_ICMS_DIFERIDO_FSEE"})
      EXPECT_EQ(Capa(m.nota, zero), 0) << zero;
    EXPECT_EQ(Le(QStringLiteral("select CALCULAR_ICMS_ST_BRUTO from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = %1")
                     .arg(m.nota))
                  .toString(),
              "N");
  }
}

TEST_F(ConsolidacaoEntrada, ICMSDoCabecalhoNoModoNormal) {
  // The header informs 170.00 against 171.00. Kept as informed, the largest-ICMS item (3) gives
  // up the 1.00 and the header keeps 170.00.
  Executa(kCapa.arg("VAL_ICMS = 170"));
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  ASSERT_EQ(cb.textos.size(), 1);
  EXPECT_EQ(cb.textos[0],
            "mtWarning#$#A Diferença entre o valor informado [170,00] e o valor calculado [171,00] do campo [Valor do "
            "ICMS] é maior que o permitido.\r\nSerá considerado o valor [Informado], conforme parâmetro [Tratar "
            "diferenças de valores na entrada de peças pelo valor:] em Peças - Parâmetros, aba [Compras].");
  EXPECT_EQ(Campo(&RItemLista::Vlr_ICMS), (V{1710, 6840, 8450}));
  EXPECT_DOUBLE_EQ(Capa(1001, "VAL_ICMS"), 170);

  // A difference that leaves the item negative stops, the header unwritten.
  Executa(kCapa.arg("VAL_ICMS = 10"));
  EXPECT_FALSE(Roda(1001));
  EXPECT_TRUE(erro);
  EXPECT_TRUE(cb.textos.last().startsWith(u"mtWarning#$#O Valor da diferença [-161,00] ajustado no campo [Valor do "
                                          u"ICMS], deixou o mesmo negativo [-75,50]."));
  EXPECT_DOUBLE_EQ(Capa(1001, "VAL_ICMS"), 10);

  // Keeping the computed value: nothing moves and the header takes 171.00.
  Executa(kCapa.arg("VAL_ICMS = 170"));
  Executa(QStringLiteral("update PEC_PARAMETRO set DIFERENCA_INFORMADO_CALCULADO = 'C'"));
  ASSERT_TRUE(Roda(1001));
  EXPECT_EQ(Campo(&RItemLista::Vlr_ICMS), (V{1710, 6840, 8550}));
  EXPECT_DOUBLE_EQ(Capa(1001, "VAL_ICMS"), 171);
}

TEST_F(ConsolidacaoEntrada, ModoDiretoSoEscreveOsTotais) {
  // Printing: no check, the header simply takes the items' totals; stale freight-group values go.
  Executa(kCapa.arg("VAL_ICMS = 0, VAL_BASE_ICMS = 0, BASE_ICMS_FSEE = 10, VAL_ICM_FRETE_SEGURO = 1.8, "
                    "DIFERENCA_ICMS_REDUZIDO = 3"));
  p.ImprimeNota = true;
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_TRUE(cb.textos.isEmpty()) << cb.textos.join(u'\n').toStdString();
  EXPECT_DOUBLE_EQ(Capa(1001, "VAL_BASE_ICMS"), 950);
  EXPECT_DOUBLE_EQ(Capa(1001, "VAL_ICMS"), 171);
  for (const char *zero : {"BASE_ICMS_FSEE", "VAL_ICM_FRETE_SEGURO", "DIFERENCA_ICMS_REDUZIDO", "BASE_ICMS_AUX_OUTROS"})
    EXPECT_EQ(Capa(1001, zero), 0) << zero;
}

TEST_F(ConsolidacaoEntrada, FreteComOCodigoDoItem) {
  // Freight taxed by each item's code (10, 18 %): 1.05, 4.21 and 4.74 give 0.19, 0.76 and 0.85. The
  // header informs 1.80 of freight ICMS on a base of 10.00, beside the items' own ICMS.
  Executa(kCapa.arg("FRETE_USA_CODTRBUT_ITEM = 'S', VAL_ICM_FRETE_SEGURO = 1.8, BASE_ICMS_FSEE = 10, "
                    "VAL_ICMS_FRETE = 5, ALIQ_ICMS_FRETE = 12"));
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_TRUE(cb.textos.isEmpty()) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Campo(&RItemLista::ValICMSFSEE), (V{0.19, 0.76, 0.85}));
  EXPECT_EQ(Campo(&RItemLista::Vlr_ICMFreteSeg), (V{19, 76, 85}));
  EXPECT_DOUBLE_EQ(Capa(1001, "VAL_ICM_FRETE_SEGURO"), 1.80);
  EXPECT_DOUBLE_EQ(Capa(1001, "BASE_ICMS_FSEE"), 10);
  EXPECT_DOUBLE_EQ(Capa(1001, "VAL_ICMS"), 171);
  // The component fields leave the header.
  EXPECT_EQ(Capa(1001, "VAL_ICMS_FRETE"), 0);
  EXPECT_EQ(Capa(1001, "ALIQ_ICMS_FRETE"), 0);
}

// Freight on the header's own code 1353 (its CFOP too): the shares 1.05, 4.21 and 4.74 make the
// freight's 10.00, whatever the header already holds for it from the typing or from the last run.
// A taxed code gives a base of 10.00, an "other" code 10.00 of other; both alike on every run.
TEST_F(ConsolidacaoEntrada, FreteDoCodigoDaNotaContaUmaVezEmCadaRodada) {
  Executa(QStringLiteral("insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS) "
                         "values (1, 2, 1353, 12)"));
  Executa(QStringLiteral("insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, "
                         "SUBSTITUICAO, BCRED_ISEN_OUT) values (1, 1353, '1', 100, 'N', 'I')"));
  const struct {
    const char *operacao, *capa;
  } casos[] = {{"1", "BASE_ICMS_FRETE = 10, VAL_ICMS_OUTROS_FRETE = 0"},
               {"3", "BASE_ICMS_FRETE = 0, VAL_ICMS_OUTROS_FRETE = 10"}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.operacao);
    Executa(QStringLiteral("update GER_CODIGO_TRIBUTACAO set OPERACAO_FISCAL = '%1' where CODIGO_TRIBUTACAO = 1353")
                .arg(QLatin1String(c.operacao)));
    Executa(kCapa.arg(QStringLiteral("FRETE_USA_CODTRBUT_ITEM = 'N', CFOP_ICMS_FRETE = 1353, ") +
                      QLatin1String(c.capa)));
    for (int rodada = 1; rodada <= 3; ++rodada) {
      ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
      EXPECT_NEAR(Capa(1001, "VAL_ICMS_OUTROS_FRETE"), 10, 1e-9) << rodada;
      EXPECT_EQ(Capa(1001, "BASE_ICMS_FRETE"), 0) << rodada;
    }
  }
}

TEST_F(ConsolidacaoEntrada, RetidoARessarcirPorLinhaDeItem) {
  // 1002 with margin 40: item 1 400.00 -> 560.00, 18 % = 100.80 - 72.00 = 28.80; item 2 280.00,
  // 50.40 - 36.00 = 14.40; item 3 (taxed, no ST rate) 89.99 -> 125.99, 0 - 16.20.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set REGIME_ESPECIAL_ST = 'S' where NUMERO_NOTA_FISCAL = 1002"));
  p.UsarEstesVlrsICMSRet = true;
  p.Tipo_Desconto = 1;
  p.Margem_Lucro = 40;
  // Without the refund asked for, nothing is to refund.
  ASSERT_TRUE(Roda(1002)) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Itens(1002, "VALOR_ICMSRET_ARESSARCIR"), (V{0, 0, 0}));
  EXPECT_EQ(run->Ressarcimento().Base + run->Ressarcimento().Valor, 0);

  p.CalculaICMSRetARessarcir = true;
  ASSERT_TRUE(Roda(1002)) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Itens(1002, "BASE_ICMSRET_ARESSARCIR"), (V{560, 280, 125.99}));
  EXPECT_EQ(Itens(1002, "VALOR_ICMSRET_ARESSARCIR"), (V{28.80, 14.40, -16.20}));
  EXPECT_NEAR(run->Ressarcimento().Base, 965.99, 1e-9);
  EXPECT_NEAR(run->Ressarcimento().Valor, 27.00, 1e-9);
  EXPECT_NEAR(Capa(1002, "BASE_ICMSRET_ARESSARCIR"), 965.99, 1e-9);
  EXPECT_NEAR(Capa(1002, "VALOR_ICMSRET_ARESSARCIR"), 27.00, 1e-9);
  // The second item pass writes the items' retained values again from the item list, and the
  // special regime's discount with them.
  EXPECT_EQ(Itens(1002, "VAL_ICMS_RETIDO"), (V{36, 18, 0}));
  EXPECT_EQ(Itens(1002, "DESCONTO_ICMS_RETIDO"), (V{36, 18, 0}));
}

}  // namespace

namespace {

// The second item pass writes the settled values into the stored items, and the header is summed
// from them (calculo.md, 1001 after the second pass).
TEST_F(ConsolidacaoEntrada, SegundaPassagemGravaItensECabecalho) {
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_TRUE(cb.textos.isEmpty()) << cb.textos.join(u'\n').toStdString();
  const struct {
    const char *coluna;
    V valores;
  } itens[] = {
      {"VAL_ICMS", {17.10, 68.40, 85.50}},      {"BASE_ICMS", {95, 380, 475}},
      {"ALIQUOTA_ICMS", {18, 18, 18}},          {"VAL_DESCONTO", {5, 20, 25}},
      {"VAL_FRETE", {1.05, 4.21, 4.74}},        {"BASE_PIS", {95, 380, 475}},
      {"VAL_PIS", {1.57, 6.27, 7.84}},          {"VAL_COFINS", {7.22, 28.88, 36.10}},
      {"PCT_COFINS", {7.6, 7.6, 7.6}},          {"VAL_PIS_OUTROS", {0.02, 0.07, 0.08}},
      {"BASE_PIS_OUTROS", {1.05, 4.21, 4.74}},  {"VAL_COFINS_OUTROS", {0.08, 0.32, 0.36}},
      {"VAL_CUSTO_MEDIO", {87.16, 348.67, 435.36}}, {"VAL_CUSTO_MEDIO_SEM_ICMSRET", {87.16, 348.67, 435.36}},
      {"VAL_BASE_IPI", {0, 0, 0}},
  };
  for (const auto &c : itens) {
    const V lidos = Itens(1001, c.coluna);
    ASSERT_EQ(lidos.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(lidos[k], c.valores[k], 1e-9) << c.coluna << " " << k;
  }
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select CALCULADO || CONFERENCIA from FAT_MOVIMENTO_ITEM where "
                                          "NUMERO_NOTA_FISCAL = 1001 order by ORDEM")),
            (QStringList{"SN", "SN", "SN"}));
  const struct {
    const char *coluna;
    double valor;
  } capa[] = {{"VAL_BASE_PIS", 950},    {"VAL_PIS", 15.68},        {"VAL_BASE_COFINS", 950},
              {"VAL_COFINS", 72.20},    {"TOT_CUSTO_MEDIO", 871.19}, {"TOT_NOTA_FISCAL", 960},
              {"VAL_BASE_ICMS", 950},   {"VAL_ICMS", 171},         {"VAL_BASE_IPI", 0}};
  for (const auto &c : capa) EXPECT_NEAR(Capa(1001, c.coluna), c.valor, 1e-9) << c.coluna;
  EXPECT_NEAR(run->UltimoCusto().C, 43536, 1e-6);  // the last item's, for the cost test
}

TEST_F(ConsolidacaoEntrada, SobrasDoCabecalhoNoPrimeiroItem) {
  // Three items of 300.00 with IPI 10.00 each; the header's customs 100.00, IPI base 899.99 and
  // PIS under substitution 10.00 do not divide into cents.
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_TOTAL_NOTA_ITEM = 300, VAL_IPI = 10 where "
                         "NUMERO_NOTA_FISCAL = 1001"));
  Executa(kCapa.arg("TOT_MERCADORIA = 900, VALDESCONTO = 0, VAL_FRETE = 0, TOT_IPI = 30, CALCULAR_IPI = 'S', "
                    "VAL_BASE_ICMS = 900, VAL_ICMS = 162, VAL_DESP_ADUANEIRA = 100, VAL_BASE_IPI = 899.99, "
                    "SOMA_PIS_COFINS = 'S', VAL_PIS_SUBST_TRIBUTARIA = 10, VAL_BASE_PIS_SUBTRIBUTA = 900, "
                    "TOT_SUFRAMA = 10"));
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_TRUE(cb.textos.isEmpty()) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Itens(1001, "VAL_DESP_ADUANEIRA"), (V{33.34, 33.33, 33.33}));
  EXPECT_EQ(Itens(1001, "VAL_SUFRAMA"), (V{3.34, 3.33, 3.33}));
  const V custo = Itens(1001, "VAL_CUSTO_MEDIO");
  // The cents of customs and of SUFRAMA enter the first item's cost, as their shares do.
  EXPECT_NEAR(custo[0] - custo[1], 0.02, 1e-9);
  EXPECT_NEAR(custo[1], custo[2], 1e-9);
  EXPECT_NEAR(Itens(1001, "VAL_BASE_IPI")[0], 299.99, 1e-9);  // the -0.01 of the IPI base
  EXPECT_EQ(Itens(1001, "VAL_BASE_IPI")[1], 300);
  EXPECT_EQ(Itens(1001, "VAL_PIS_SUBTRIBUTARIA"), (V{3.34, 3.33, 3.33}));
  EXPECT_EQ(Itens(1001, "VAL_BASE_PIS_ST"), (V{300, 300, 300}));
  EXPECT_DOUBLE_EQ(Capa(1001, "VAL_BASE_IPI"), 899.99);  // the header's own stays
  EXPECT_NEAR(Capa(1001, "TOT_NOTA_FISCAL"), 900 + 30 + 10, 1e-9);
}

// An import's items carry their customs expenses in their cost, so the cent the first item gives
// back leaves its cost too: 100.03 over 300.00, 500.00 and 200.00 is 30.01, 50.02 and 20.01, and the
// first item gives back the cent over the header.
TEST_F(ConsolidacaoEntrada, SobraDaDespesaAduaneiraNoCustoDaImportacao) {
  data::ClientDataSet ncms;
  DeclaracaoDeUmaAdicao(ncms);
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set VAL_DESP_ADUANEIRA = 100.03 where NUMERO_NOTA_FISCAL = 1003"));
  ASSERT_TRUE(Roda(1003, QStringLiteral("E03"), &ncms)) << cb.textos.join(u'\n').toStdString();
  const V despesa = Itens(1003, "VAL_DESP_ADUANEIRA"), custo = Itens(1003, "VAL_CUSTO_MEDIO");
  ASSERT_EQ(despesa, (V{30, 50.02, 20.01}));
  EXPECT_NEAR(custo[0], 300 + 30.00, 1e-9);
  EXPECT_NEAR(custo[1], 500 + 50.02, 1e-9);
  EXPECT_NEAR(custo[2], 200 + 20.01, 1e-9);
}

TEST_F(ConsolidacaoEntrada, PisCofinsSTInformadosSemBase) {
  // PIS and COFINS under substitution informed by value alone (a rate per unit has no base):
  // 10.00 and 46.00 over three items of 300.00 leave a cent each, which the first item takes.
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_TOTAL_NOTA_ITEM = 300, VAL_IPI = 10 where "
                         "NUMERO_NOTA_FISCAL = 1001"));
  Executa(kCapa.arg("TOT_MERCADORIA = 900, VALDESCONTO = 0, VAL_FRETE = 0, TOT_IPI = 30, CALCULAR_IPI = 'S', "
                    "VAL_BASE_ICMS = 900, VAL_ICMS = 162, SOMA_PIS_COFINS = 'S', VAL_PIS_SUBST_TRIBUTARIA = 10, "
                    "VAL_BASE_PIS_SUBTRIBUTA = 0, VAL_COFINS_SUBST_TRIBUTA = 46, VAL_BASE_COFINS_SUBTRIBUTA = 0"));
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Itens(1001, "VAL_PIS_SUBTRIBUTARIA"), (V{3.34, 3.33, 3.33}));
  EXPECT_EQ(Itens(1001, "VAL_COFINS_SUBST_TRIBUTARIA"), (V{15.34, 15.33, 15.33}));
  EXPECT_EQ(Itens(1001, "VAL_BASE_PIS_ST"), (V{0, 0, 0}));
  EXPECT_EQ(Itens(1001, "VAL_BASE_COFINS_ST"), (V{0, 0, 0}));
  EXPECT_NEAR(Capa(1001, "TOT_NOTA_FISCAL"), 900 + 30 + 10 + 46, 1e-9);
}

TEST_F(ConsolidacaoEntrada, DiferencialDeICMSDosItens) {
  // Dealership in SP, supplier in PR at 12 %, dealership rate 18: 6 % of 250.00 and 750.00.
  Executa(QStringLiteral("insert into GER_ESTADO (UF, PCT_ICMS_ESTADUAL, PCT_ICMS_ITEM_NACIONAL) values ('PR', "
                         "19, 12)"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set DIFERENCIAL_ICMS = 'S', UF_CLIENTE = 'PR' where "
                         "NUMERO_NOTA_FISCAL = 1005"));
  p.AliqICMSDiferRev = 18;
  ASSERT_TRUE(Roda(1005)) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Itens(1005, "ALIQUOTA_DIFERENCA_ICMS"), (V{12, 12}));
  EXPECT_EQ(Itens(1005, "DIFERENCA_ICMS_REDUZIDO"), (V{15, 45}));
  EXPECT_DOUBLE_EQ(Capa(1005, "DIFERENCA_ICMS_REDUZIDO"), 60);

  // The supplier's state corrected to the dealership's: no item owes a difference, and the header
  // no longer holds the 60.00 of the run before.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set UF_CLIENTE = 'SP' where NUMERO_NOTA_FISCAL = 1005"));
  ParametrosIniciais();
  p.AliqICMSDiferRev = 18;
  ASSERT_TRUE(Roda(1005)) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Itens(1005, "DIFERENCA_ICMS_REDUZIDO"), (V{0, 0}));
  EXPECT_DOUBLE_EQ(Capa(1005, "DIFERENCA_ICMS_REDUZIDO"), 0);

  TdmGeralServer &s = geral->Servidor();
  EXPECT_EQ(s.RetornaAliqICMSEstadual(QStringLiteral("PR"), 0), "12,00");
  EXPECT_EQ(s.RetornaAliqICMSEstadual(QStringLiteral("PR"), 1), "19,00");  // no imported rate: the state's
  EXPECT_EQ(s.RetornaAliqICMSEstadual(QStringLiteral("XX"), 0), "0,00");
  const struct {
    const char *uf, *mgsp;
    double retido, esperado;
  } casos[] = {{"MG", "N", 0, 73.17}, {"SP", "N", 0, 60},      {"MG", "S", 0, 60}, {"SP", "N", 10, 49.40},
               {"SP", "N", 56.5, 0.11},   {"SP", "N", 56.6, 0}, {"SP", "N", 100, 0}};  // the retained covers it
  for (const auto &c : casos) {
    apl.SetUFRevenda(QString::fromLatin1(c.uf));
    EXPECT_NEAR(s.CalculaDiferICMSReduzido(1000, 12, 18, 0, c.retido, QString::fromLatin1(c.mgsp)), c.esperado, 1e-9)
        << c.uf << c.mgsp << c.retido;
  }
  EXPECT_EQ(s.CalculaDiferICMSReduzido(1000, 18, 12, 0, 0, QStringLiteral("N")), 0);  // no difference to pay
}

// An import prorates no IPI base: each item's base is its own (goods plus import duty), and the
// header's is their sum. The header's informed base is no sum of prorated cents, so no part of it
// goes onto an item: item 2 kept 500.00, not 500.00 + 499.99.
TEST_F(ConsolidacaoEntrada, ImportacaoNaoSomaABaseDeIPIDoCabecalhoNumItem) {
  Executa(QStringLiteral("update FAT_TIPO_TRANSACAO set CALCULA_PIS_COFINS = 'N' where TIPO_TRANSACAO = 'E03'"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set VAL_ICMS = 41.66, VAL_BASE_ICMS = 1041.66, TOT_IPI = 30, "
                         "CALCULAR_IPI = 'S', VAL_BASE_IPI = 499.99 where NUMERO_NOTA_FISCAL = 1003"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_IPI = 10 * ORDEM where NUMERO_NOTA_FISCAL = 1003 and "
                         "ORDEM < 3"));
  ASSERT_TRUE(Roda(1003, QStringLiteral("E03"))) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Itens(1003, "VAL_BASE_IPI"), (V{300, 500, 0}));
  EXPECT_DOUBLE_EQ(Capa(1003, "VAL_BASE_IPI"), 800);
}

TEST_F(ConsolidacaoEntrada, ICMSRetidoDoFretePagoPeloCompradorNaImportacao) {
  // Without PIS/COFINS the import's customs values are the items: ICMS 4 % grossed up, 41.66 on
  // 1041.66, and the running total N is the goods' 1000.00: base 1300.00, value 156.00.
  Executa(QStringLiteral("update FAT_TIPO_TRANSACAO set CALCULA_PIS_COFINS = 'N' where TIPO_TRANSACAO = 'E03'"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set VAL_ICMS = 41.66, VAL_BASE_ICMS = 1041.66, "
                         "PCT_MVA_ICMSRET_PF = 30, PCT_ALIQICMS_ICMSRET_PF = 12 where NUMERO_NOTA_FISCAL = 1003"));
  ASSERT_TRUE(Roda(1003, QStringLiteral("E03"))) << cb.textos.join(u'\n').toStdString();
  EXPECT_TRUE(cb.textos.isEmpty()) << cb.textos.join(u'\n').toStdString();
  EXPECT_DOUBLE_EQ(Capa(1003, "BASE_ICMS_RETIDO_PF"), 1300);
  EXPECT_DOUBLE_EQ(Capa(1003, "VAL_ICMS_RETIDO_PF"), 156);
  EXPECT_EQ(Itens(1003, "BASE_ICMS_RETIDO_PF"), (V{390, 650, 260}));
  EXPECT_EQ(Itens(1003, "VAL_ICMS_RETIDO_PF"), (V{46.80, 78, 31.20}));
  EXPECT_EQ(Itens(1003, "VAL_ICMS"), (V{12.50, 20.83, 8.33}));
  EXPECT_DOUBLE_EQ(Capa(1003, "TOT_NOTA_FISCAL"), 1000);
}

TEST_F(ConsolidacaoEntrada, PisCofinsDaDeclaracaoDeImportacao) {
  // Addition 1 (87083090) informs a base of 1600.00 against the items' 800.00: 300.00 -> 600.00,
  // 500.00 -> 1000.00. Its PIS is 0.02 above the calculated 33.60 (within tolerance, applied to the
  // item of the largest value); addition 2's COFINS is 0.10 above 9.65 and asks.
  data::ClientDataSet di;
  DeclaracaoInformada(di);
  di.AppendRecord({1, QStringLiteral("87083090"), 1600, 33.62, 154.40});
  di.AppendRecord({2, QStringLiteral("40169990"), 100, 2.10, 9.75});
  const QString pergunta =
      "mtConfirmation#$#Valores de Base e/ou Valor do PIS/COFINS informados desta Adição [2] e deste NCM [40169990] "
      "\r\nBase PIS/COFINS [100,00]: \r\nValor PIS [2,10]: \r\nValor COFINS [9,75]: \r\nDiferem dos valores de Base "
      "e/ou Valor do PIS/COFINS calculados: \r\nBase PIS/COFINS [100,00]: \r\nValor PIS [2,10]: \r\nValor COFINS "
      "[9,65]: \r\n Aceitar o valor informado? ";

  cb.Confirmacoes = {false};
  EXPECT_FALSE(Roda(1003, QStringLiteral("E03"), &di));
  EXPECT_TRUE(erro);
  EXPECT_EQ(cb.textos, QStringList{pergunta});
  EXPECT_EQ(Itens(1003, "BASE_PIS"), (V{600, 1000, 100}));
  EXPECT_EQ(Itens(1003, "VAL_PIS"), (V{12.60, 21.02, 2.10}));  // the first addition went through
  EXPECT_EQ(Itens(1003, "VAL_COFINS"), (V{57.90, 96.50, 9.65}));  // the refused one did not

  erro = false;
  cb.textos.clear();
  cb.Confirmacoes = {true};
  ASSERT_TRUE(Roda(1003, QStringLiteral("E03"), &di));
  EXPECT_EQ(cb.textos, QStringList{pergunta});
  EXPECT_EQ(Itens(1003, "VAL_COFINS"), (V{57.90, 96.50, 9.75}));
  EXPECT_NEAR(Capa(1003, "VAL_PIS"), 35.72, 1e-9);
}

// The declaration's PIS difference accepted on the largest item moves its cost as the import's PIS
// does by SUBST_PISCOFINS_PECA: out of it ("D"), into it ("S"), not at all (empty). Item 2 (500.00)
// computes PIS 21.00 and COFINS 96.50 and takes addition 1's 0.02 of PIS.
TEST_F(ConsolidacaoEntrada, DiferencaDaDeclaracaoSegueOPisNoCusto) {
  const struct {
    const char *subst;
    double custo;
  } casos[] = {{"null", 500}, {"'D'", 500 - 21.00 - 96.50 - 0.02}, {"'S'", 500 + 21.00 + 96.50 + 0.02}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.subst);
    ParametrosIniciais();
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set SUBST_PISCOFINS_PECA = %1 where NUMERO_NOTA_FISCAL = 1003")
                .arg(QLatin1String(c.subst)));
    data::ClientDataSet di;
    DeclaracaoInformada(di);
    di.AppendRecord({1, QStringLiteral("87083090"), 1600, 33.62, 154.40});
    ASSERT_TRUE(Roda(1003, QStringLiteral("E03"), &di)) << cb.textos.join(u'\n').toStdString();
    EXPECT_NEAR(Itens(1003, "VAL_PIS")[1], 21.02, 1e-9);
    EXPECT_NEAR(Itens(1003, "VAL_CUSTO_MEDIO")[1], c.custo, 1e-9);
  }
}

// An addition without informed values listed first does not keep the next one's items from the
// declaration: addition 2's item takes its 100.00 base once, and the check finds nothing to ask,
// where it used to find the whole base missing and add it again on top of the item's own.
TEST_F(ConsolidacaoEntrada, AdicaoSemValoresNaoDesligaAsSeguintes) {
  data::ClientDataSet di;
  DeclaracaoInformada(di);
  di.AppendRecord({1, QStringLiteral("87083090"), 0, 0, 0});
  di.AppendRecord({2, QStringLiteral("40169990"), 100, 2.10, 9.65});
  cb.Confirmacoes = {true};
  ASSERT_TRUE(Roda(1003, QStringLiteral("E03"), &di)) << cb.textos.join(u'\n').toStdString();
  EXPECT_TRUE(cb.textos.isEmpty()) << cb.textos.join(u'\n').toStdString();
  EXPECT_DOUBLE_EQ(Itens(1003, "BASE_PIS")[2], 100);
  EXPECT_DOUBLE_EQ(Itens(1003, "VAL_PIS")[2], 2.10);
  EXPECT_DOUBLE_EQ(Itens(1003, "BASE_COFINS")[2], 100);
  EXPECT_DOUBLE_EQ(Itens(1003, "VAL_COFINS")[2], 9.65);
}

// A declaration row whose addition and NCM the invoice has no items of has nothing to compare: it
// asks nothing, where it used to ask again about what the row before could not apply. Addition 2's
// item pays no PIS, so its informed 2.10 is asked about once and stays off the item.
TEST_F(ConsolidacaoEntrada, AdicaoSemItensNaoRepeteADiferencaDaAnterior) {
  Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set PCT_PIS_IMPORTA = 0 where POSICAO_FISCAL = '40169990'"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set PCT_PIS = 0 where NUMERO_NOTA_FISCAL = 1003 and ORDEM = 3"));
  data::ClientDataSet di;
  DeclaracaoInformada(di);
  di.AppendRecord({2, QStringLiteral("40169990"), 100, 2.10, 9.65});
  di.AppendRecord({3, QStringLiteral("73181500"), 50, 1.05, 4.83});
  cb.Confirmacoes = {true, true};
  ASSERT_TRUE(Roda(1003, QStringLiteral("E03"), &di)) << cb.textos.join(u'\n').toStdString();
  const QStringList perguntas = cb.textos.filter(QStringLiteral("mtConfirmation#$#"));
  ASSERT_EQ(perguntas.size(), 1) << perguntas.join(u'\n').toStdString();
  EXPECT_TRUE(perguntas[0].contains(QStringLiteral("Adição [2] e deste NCM [40169990]")));
  EXPECT_DOUBLE_EQ(Itens(1003, "VAL_PIS")[2], 0);
}

// The question names the addition's NCM as the declaration gives it, the leading zero of the
// chapters 01 to 09 included.
TEST_F(ConsolidacaoEntrada, PerguntaDaDeclaracaoMostraONCMInteiro) {
  Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set POSICAO_FISCAL = '04021010' where POSICAO_FISCAL = '40169990'"));
  data::ClientDataSet di;
  DeclaracaoInformada(di);
  di.AppendRecord({1, QStringLiteral("87083090"), 1600, 33.62, 154.40});
  di.AppendRecord({2, QStringLiteral("04021010"), 100, 2.10, 9.75});
  cb.Confirmacoes = {false};
  EXPECT_FALSE(Roda(1003, QStringLiteral("E03"), &di));
  ASSERT_EQ(cb.textos.size(), 1);
  EXPECT_TRUE(cb.textos[0].startsWith(
      "mtConfirmation#$#Valores de Base e/ou Valor do PIS/COFINS informados desta Adição [2] e deste NCM [04021010] "))
      << cb.textos[0].toStdString();
  EXPECT_EQ(Itens(1003, "VAL_COFINS"), (V{57.90, 96.50, 9.65}));
}

}  // namespace

namespace {

// What the second item pass writes beside the taxes: FCP-ST to collect, the PIS/COFINS retention by
// fiscal classification, the conference mark, the part's stored retained ICMS per unit and the
// header's SUFRAMA, on 1001.
TEST_F(ConsolidacaoEntrada, ValoresFinaisDosItens) {
  for (const char *sql : {
           // ST to collect informed on the header (1000.00 / 100.00) over items that collect it; the
           // supplier's state charges 2 % of FCP-ST on CFOP 1102.
           "update FAT_MOVIMENTO_ITEM set TEM_ICMSRET_ARECOLHER = 'S' where NUMERO_NOTA_FISCAL = 1001",
           "update FAT_MOVIMENTO_CAPA set UF_CLIENTE = 'SP', BASE_ICMSRET_ARECOLHER = 1000, VALOR_ICMSRET_ARECOLHER = "
           "100, TOT_SUFRAMA = 10 where NUMERO_NOTA_FISCAL = 1001",
           "insert into FAT_CFOP_UF (EMPRESA, REVENDA, CODFISCAL_OPERACAO, UF, ALIQ_FCP_ST) values (1, 2, 1102, 'SP', 2)",
           // Retention 0.65 % / 3 % for NCM 87083090 (items 1 and 2); item 3's NCM is not digits only.
           "update FAT_TIPO_TRANSACAO set CALCULA_RETENCAO_PIS_COFINS = 'S', MARCAR_ITENS_CONFERE = 'S' where "
           "TIPO_TRANSACAO = 'E01'",
           "insert into PEC_CLASS_FISCAL (POSICAO_FISCAL, COD_SEGMENTO_NCM, CLASSIFICACAO, PCT_RETENCAO_PIS, "
           "PCT_RETENCAO_COFINS) values ('87083090', 1, '87083090', 0.65, 3)",
           "update PEC_ITEM_ESTOQUE set POSICAO_FISCAL = '8708'' or' where ITEM_ESTOQUE = 103",
           // A simple shipment is never conferred, unless it comes from a purchase order under receipt
           // control.
           "update FAT_CODFISCAL_OPERACAO set SIMPLES_REMESSA_FCA = 'S' where CODFISCAL_OPERACAO = 1102",
           "update FAT_MOVIMENTO_ITEM set PEDIDO = '77' where NUMERO_NOTA_FISCAL = 1001 and ORDEM = 2",
           "update PEC_PARAMETRO set CONTROLE_RECEBIMENTO_COMPRA = 'S'",
           // Part 101 holds 10.00 of retained ICMS on a base of 60.00 over 4 units.
           "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ICMS_RETIDO, "
           "BASE_ICMS_RETIDO) values (1, 2, 101, 4, 10, 60)",
       })
    Executa(QString::fromUtf8(sql));
  p.UsarEstesVlrsICMSRetRecol = true;
  p.Conferencia = true;
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Itens(1001, "BASE_ICMSRET_ARECOLHER"), (V{100, 400, 500}));
  EXPECT_EQ(Itens(1001, "ALIQ_FCP_ST_ARECOLHER"), (V{2, 2, 2}));
  EXPECT_EQ(Itens(1001, "VAL_BCFCP_ST_ARECOLHER"), (V{100, 400, 500}));
  EXPECT_EQ(Itens(1001, "VAL_FCP_ST_ARECOLHER"), (V{2, 8, 10}));
  EXPECT_DOUBLE_EQ(Capa(1001, "VAL_FCP_ST_ARECOLHER"), 20);
  EXPECT_EQ(Itens(1001, "VAL_RETENCAO_PIS"), (V{0.62, 2.47, 0}));
  EXPECT_EQ(Itens(1001, "VAL_RETENCAO_COFINS"), (V{2.85, 11.40, 0}));
  EXPECT_DOUBLE_EQ(Capa(1001, "VAL_RETENCAO_PIS"), 3.09);
  EXPECT_DOUBLE_EQ(Capa(1001, "VAL_RETENCAO_COFINS"), 14.25);
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select CONFERENCIA from FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = "
                                          "1001 order by ORDEM")),
            (QStringList{"N", "S", "N"}));
  EXPECT_EQ(Itens(1001, "VAL_ICMS_RETIDO_UNITARIO_AUX"), (V{2.50, 0, 0}));
  EXPECT_EQ(Itens(1001, "BASE_ICMS_RETIDO_UNITARIO_AUX"), (V{15, 0, 0}));
  EXPECT_EQ(Itens(1001, "VAL_SUFRAMA"), (V{1, 4, 5}));
}

// An invoice consolidated again: record-mode runs (true) and runs that do not record (false) one
// after another on the same stored items; with or without relieved ICMS taken as discount, and with
// the cost computed by the run or kept as the items bring it.
struct Consolidacoes {
  const char *nome;
  std::vector<bool> gravar;
  bool desonerado;
  bool custoMantido;
};
class ConsolidadaDeNovo : public ConsolidacaoEntrada, public ::testing::WithParamInterface<Consolidacoes> {};

TEST_P(ConsolidadaDeNovo, ValoresInformadosNaoSaoContadosDuasVezes) {
  const Consolidacoes &c = GetParam();
  // 1002: ST of 300.00 / 54.00 spread as 200.00 / 36.00 and 100.00 / 18.00; item 3 has none and
  // informs nothing. The buyer-paid freight's retained ICMS of 45.90 spreads by the goods (699.99)
  // into the cost: 26.2289 -> 26.23, 13.1145 -> 13.11, 6.5565 -> 6.56; the relieved ICMS taken as
  // discount, 45.90 as well, spreads the same way. Item 3's own discount is 10 % of 99.99.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set PCT_MVA_ICMSRET_PF = 30, PCT_ALIQICMS_ICMSRET_PF = 12, "
                         "BASE_ICMS_RETIDO_PF = 382.50, VAL_ICMS_RETIDO_PF = 45.90 where NUMERO_NOTA_FISCAL = 1002"));
  if (c.desonerado)
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set ICMSDESONERADO_DESCONTADONOTA = 'S', VAL_ICMS_COMO_DESCONTO "
                           "= 45.90 where NUMERO_NOTA_FISCAL = 1002"));
  // Item 1 informs 15.30 / 2.75 (45.90 / 3 and a value to match); item 2's informed base is its
  // whole retained base, so both of its results are 0. The items bring costs 100.00, 50.00, none.
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set BASEST_NAO_DESTACADO = 15.30, VALORST_NAO_DESTACADO = 2.75, "
                         "VAL_CUSTO_MEDIO = 100 where NUMERO_NOTA_FISCAL = 1002 and ORDEM = 1"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set BASEST_NAO_DESTACADO = 100, VALORST_NAO_DESTACADO = 5.51, "
                         "VAL_CUSTO_MEDIO = 50 where NUMERO_NOTA_FISCAL = 1002 and ORDEM = 2"));
  const V desonerado = c.desonerado ? V{26.23, 13.11, 6.56} : V{0, 0, 0};
  const std::vector<ColunaItens> gravados = {
      {"VAL_BASE_ICM_RETIDO", {200, 100, 0}},
      {"VAL_ICMS_RETIDO", {36, 18, 0}},
      {"BASEST_NAO_DESTACADO", {184.70, 0, 0}},  // 200.00 - 15.30
      {"VALORST_NAO_DESTACADO", {33.25, 0, 0}},  // 36.00 - 2.75
      {"BASEST_NAO_DESTACADO_INF", {15.30, 100, 0}},
      {"VALORST_NAO_DESTACADO_INF", {2.75, 5.51, 0}},
      {"VAL_ICMS_COMO_DESCONTO", desonerado},
      {"VAL_DESCONTO", {desonerado[0], desonerado[1], 10 + desonerado[2]}},
      {"VAL_DESCONTO_SEM_DESONERADO", c.desonerado ? V{0, 0, 10} : V{0, 0, 0}},
  };
  double totalNota = 0;
  std::vector<double> custos;
  for (const bool gravar : c.gravar) {
    ParametrosIniciais();
    p.UsarEstesVlrsICMSRet = true;
    p.Tipo_Desconto = 1;
    p.UsarCustoMedio = c.custoMantido;
    p.GravarDados = gravar;
    ASSERT_TRUE(Roda(1002)) << cb.textos.join(u'\n').toStdString();
    EXPECT_EQ(Campo(&RItemLista::Vlr_Desc), (V{0, 0, 1000}));
    EXPECT_DOUBLE_EQ(Capa(1002, "VALDESCONTO"), 10);
    ConfereItens(1002, {{"VAL_ICMS_RETIDO_PF", {26.23, 13.11, 6.56}}});
    if (c.custoMantido) {
      // The brought cost plus the freight's retained ICMS, whatever ran before.
      ConfereItens(1002,
                   {{"VAL_CUSTO_MEDIO", {126.23, 63.11, 6.56}}, {"VAL_CUSTO_MEDIO_ANTES_RATEIO", {100, 50, 0}}});
    } else {
      // The computed cost, the same at every run, plus the freight's retained ICMS.
      const std::vector<double> custo = Itens(1002, "VAL_CUSTO_MEDIO");
      const std::vector<double> antes = Itens(1002, "VAL_CUSTO_MEDIO_ANTES_RATEIO");
      if (custos.empty()) custos = custo;
      EXPECT_EQ(custo, custos);
      for (std::size_t k = 0; k < custo.size(); ++k) EXPECT_NEAR(custo[k] - antes[k], (V{26.23, 13.11, 6.56})[k], 1e-9);
    }
    if (!gravar) {
      // Without recording the discount is the item's own again, with nothing kept beside it.
      ConfereItens(1002, {{"VAL_DESCONTO", {0, 0, 10}}});
      EXPECT_TRUE(Le(QStringLiteral("select max(VAL_DESCONTO_SEM_DESONERADO) from FAT_MOVIMENTO_ITEM where "
                                    "NUMERO_NOTA_FISCAL = 1002")).isNull());
      continue;
    }
    ConfereItens(1002, gravados);
    EXPECT_NEAR(Capa(1002, "BASEST_NAO_DESTACADO"), 184.70, 1e-9);
    EXPECT_NEAR(Capa(1002, "VALORST_NAO_DESTACADO"), 33.25, 1e-9);
    if (totalNota == 0) totalNota = Capa(1002, "TOT_NOTA_FISCAL");
    EXPECT_DOUBLE_EQ(Capa(1002, "TOT_NOTA_FISCAL"), totalNota);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Consolidacao, ConsolidadaDeNovo,
    ::testing::Values(Consolidacoes{"DuasVezes", {true, true}, true, false},
                      Consolidacoes{"DuasVezesSemDesoneradoComCustoMantido", {true, true}, false, true},
                      Consolidacoes{"TresVezesComCustoMantido", {true, true, true}, true, true},
                      Consolidacoes{"SemGravarNoMeio", {true, false, true}, true, false},
                      Consolidacoes{"SemGravarAntesComCustoMantido", {false, false, true, true}, false, true}),
    [](const ::testing::TestParamInfo<Consolidacoes> &i) { return std::string(i.param.nome); });

TEST_F(ConsolidacaoEntrada, PisCofinsInformadosNoCabecalho) {
  // The header's 10.01 of PIS over the goods: 1.00, 4.00, 5.00, and the cent left goes to the first
  // item with PIS, out of its cost.
  Executa(kCapa.arg("VAL_BASE_PIS = 1000, VAL_PIS = 10.01"));
  p.UsarEstesVlrsPisCofins = true;
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Itens(1001, "BASE_PIS"), (V{100, 400, 500}));
  EXPECT_EQ(Itens(1001, "VAL_PIS"), (V{1.01, 4, 5}));
  EXPECT_NEAR(Capa(1001, "VAL_PIS"), 10.01, 1e-9);
  EXPECT_NEAR(Itens(1001, "VAL_COFINS")[0], 7.22, 1e-9);  // no informed COFINS: the item's own
  // The item's cost lost its PIS of 1.00 and the cent: 95.00 + 1.05 - 1.00 - 0.02 - 7.22 - 0.08 - 0.01.
  EXPECT_NEAR(Itens(1001, "VAL_CUSTO_MEDIO")[0], 87.72, 1e-9);
}

// Under presumed profit the cost keeps the item's PIS and COFINS, so the header's cent of PIS that
// the first item takes stays in its cost too: 95.00 + 1.05, not a cent less.
TEST_F(ConsolidacaoEntrada, SobraDePisNoLucroPresumidoFicaNoCusto) {
  Executa(QStringLiteral("update GER_REVENDA set LUCRO_PRESUMIDO = 'S'"));
  Executa(kCapa.arg("VAL_BASE_PIS = 1000, VAL_PIS = 10.01"));
  p.UsarEstesVlrsPisCofins = true;
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Itens(1001, "VAL_PIS"), (V{1.01, 4, 5}));
  EXPECT_NEAR(Itens(1001, "VAL_CUSTO_MEDIO")[0], 96.05, 1e-9);
}

}  // namespace

namespace {

// The other four invoices after the whole run: the item rows and header columns the second pass
// and the header totals write (calculo.md).
TEST_F(ConsolidacaoEntrada, ItensECabecalhoDosOutrosModelos) {
  data::ClientDataSet ncms;
  DeclaracaoDeUmaAdicao(ncms);
  struct Modelo {
    int nota;
    const char *tipo;
    std::function<void(TParametros &)> preparo;
    const data::ClientDataSet *ncms;
    std::vector<ColunaItens> itens;
    std::vector<std::pair<const char *, double>> capa;
  };
  const Modelo modelos[] = {
      {1002,
       "E01",
       [](TParametros &q) { q.UsarEstesVlrsICMSRet = true, q.Tipo_Desconto = 1; },
       nullptr,
       {{"VAL_ICMS", {72, 36, 16.20}},
        {"VAL_ICMS_RETIDO", {36, 18, 0}},
        {"VAL_BASE_ICM_RETIDO", {200, 100, 0}},
        {"VAL_DESCONTO", {0, 0, 10}},
        {"BASE_PIS", {400, 200, 89.99}},
        {"VAL_PIS", {6.60, 3.30, 1.48}},
        {"VAL_COFINS", {30.40, 15.20, 6.84}},
        {"VAL_CUSTO_MEDIO", {363, 181.50, 81.67}}},
       {{"VAL_ICMS_RETIDO", 54}, {"VAL_BASE_ICM_RETIDO", 300}, {"VAL_PIS", 11.38}, {"VAL_COFINS", 52.44},
        {"TOT_CUSTO_MEDIO", 626.17}, {"TOT_NOTA_FISCAL", 689.99}}},
      // The import's PIS/COFINS: the base percentage reduces the base once, and the rate applies to
      // that base (item 3: 2.1 % of 100.00, as the item tax pass has it, not of half of it).
      {1003,
       "E03",
       [](TParametros &) {},
       &ncms,
       {{"VAL_ICMS", {13.97, 23.28, 8.82}},
        {"BASE_ICMS", {349.22, 582.03, 220.57}},
        {"ALIQUOTA_ICMS", {4, 4, 4}},
        {"BASE_PIS", {300, 500, 100}},
        {"VAL_PIS", {6.30, 10.50, 2.10}},
        {"VAL_COFINS", {28.95, 48.25, 9.65}},
        {"VAL_CUSTO_MEDIO", {300, 500, 200}}},
       {{"VAL_PIS", 18.90}, {"VAL_COFINS", 86.85}, {"TOT_CUSTO_MEDIO", 1000}, {"TOT_NOTA_FISCAL", 1105.75}}},
      // A return keeps the PIS it was entered with; with no base the rate goes. Its items carry no
      // cost of their own, so theirs is worked out, the recoverable PIS out of it.
      {1004,
       "E02",
       [](TParametros &q) { q.Nota_Devolvida = true; },
       nullptr,
       {{"VAL_ICMS", {17.10, 10.26}},
        {"VAL_PIS", {1.57, 0.94}},
        {"PCT_PIS", {0, 0}},
        {"VAL_DESCONTO", {5, 3}},
        {"VAL_CUSTO_MEDIO", {93.43, 56.06}}},
       {{"VAL_PIS", 2.51}, {"TOT_NOTA_FISCAL", 152}}},
      // The Simples Nacional credit leaves the cost; the buyer-paid freight enters it.
      {1005,
       "E01",
       [](TParametros &) {},
       nullptr,
       {{"VAL_ICMS", {0, 0}},
        {"VAL_CREDITO_ICMS_SIMPLES_NAC", {6.03, 3.97}},
        {"VAL_FRETE_PF", {8.33, 25}},
        {"VAL_ICMS_FRETE_PF", {0.99, 3}},
        {"VAL_PIS", {4.13, 12.38}},
        {"VAL_COFINS", {19, 57}},
        {"VAL_CUSTO_MEDIO", {229.17, 701.65}}},
       {{"VAL_ICMS", 0}, {"VAL_BASE_ICMS", 0}, {"TOT_CUSTO_MEDIO", 930.82}, {"TOT_NOTA_FISCAL", 1000}}},
  };
  for (const Modelo &m : modelos) {
    SCOPED_TRACE(m.nota);
    ParametrosIniciais();
    m.preparo(p);
    ASSERT_TRUE(Roda(m.nota, QString::fromLatin1(m.tipo), m.ncms)) << cb.textos.join(u'\n').toStdString();
    EXPECT_TRUE(cb.textos.isEmpty()) << cb.textos.join(u'\n').toStdString();
    ConfereItens(m.nota, m.itens);
    for (const auto &[coluna, valor] : m.capa) EXPECT_NEAR(Capa(m.nota, coluna), valor, 1e-9) << coluna;
  }
}

}  // namespace

namespace {

TEST_F(ConsolidacaoEntrada, RetornoDeFornecedorDoSimplesSemRetidoUnitario) {
  // Part 104 holds 4.00 of retained ICMS on 20.00 over 2 units: the returned unit carries 2.00 on
  // 10.00, unless the return (CST 900) comes from a Simples Nacional customer.
  Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, "
                         "VAL_ICMS_RETIDO, BASE_ICMS_RETIDO) values (1, 2, 104, 2, 4, 20)"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set CST_NF_ENTRADA = '900' where NUMERO_NOTA_FISCAL = 1004"));
  Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, ENQUADRADO_NO_SIMPLES) values (77, 'S', 'N')"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CLIENTE = 77 where NUMERO_NOTA_FISCAL = 1004"));
  p.Nota_Devolvida = true;
  ASSERT_TRUE(Roda(1004, QStringLiteral("E02"))) << cb.textos.join(u'\n').toStdString();
  EXPECT_EQ(Itens(1004, "VAL_ICMS_RETIDO_UNITARIO_AUX"), (V{2, 0}));
  EXPECT_EQ(Itens(1004, "BASE_ICMS_RETIDO_UNITARIO_AUX"), (V{10, 0}));

  Executa(QStringLiteral("update FAT_CLIENTE set ENQUADRADO_NO_SIMPLES = 'S' where CLIENTE = 77"));
  ASSERT_TRUE(Roda(1004, QStringLiteral("E02")));
  EXPECT_EQ(Itens(1004, "VAL_ICMS_RETIDO_UNITARIO_AUX"), (V{0, 0}));
  EXPECT_EQ(Itens(1004, "BASE_ICMS_RETIDO_UNITARIO_AUX"), (V{0, 0}));
}

}  // namespace

namespace {

// 1005 with the credit on the header alone (10.00; the items carry none), differences kept as
// computed, so the first pass leaves the items' credit at 0 and both items get their ICMS:
//   tax pass: 18 % of 250.00 and 750.00 = 45.00 and 135.00, base 1000.00.
//   second pass: credit 10.00 prorated by the own-ICMS items (1000.00): 2.50 and 7.50; each item's
//   ICMS base goes to VAL_OUTROS (250.00, 750.00), base and ICMS to 0.
//   cost (cents): 25000 + buyer-paid freight 833 - PIS 413 - COFINS 1900 - credit 250 = 232.70;
//   75000 + 2500 - 1238 - 5700 - 750 = 698.12.
//   header: ICMS base 1000.00 - 250.00 - 750.00 = 0, ICMS 180.00 - 45.00 - 135.00 = 0, other ICMS
//   0 + 1000.00; the credit's remainder 10.00 - (2.50 + 7.50) = 0.
TEST_F(ConsolidacaoEntrada, CreditoDoSimplesSoNoCabecalhoRateadoPelosItens) {
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_CREDITO_ICMS_SIMPLES_NAC = 0 where NUMERO_NOTA_FISCAL "
                         "= 1005"));
  Executa(QStringLiteral("update PEC_PARAMETRO set DIFERENCA_INFORMADO_CALCULADO = 'C'"));
  ASSERT_TRUE(Roda(1005)) << cb.textos.join(u'\n').toStdString();
  EXPECT_FALSE(erro);
  // The header informs neither the items' credit nor their ICMS: three warnings, nothing applied.
  ASSERT_EQ(cb.textos.size(), 3) << cb.textos.join(u'\n').toStdString();
  const char *campos[] = {"[Diferença Simples Nacional]", "[Valor do ICMS]", "[Base do ICMS]"};
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(cb.textos[k].contains(QString::fromUtf8(campos[k]))) << k;
  ConfereItens(1005, {{"VAL_CREDITO_ICMS_SIMPLES_NAC", {2.50, 7.50}},
                      {"BASE_ICMS", {0, 0}},
                      {"VAL_ICMS", {0, 0}},
                      {"VAL_OUTROS", {250, 750}},
                      {"VAL_PIS", {4.13, 12.38}},
                      {"VAL_CUSTO_MEDIO", {232.70, 698.12}}});
  const struct {
    const char *coluna;
    double valor;
  } capa[] = {{"VAL_CREDITO_ICMS_SIMPLES_NAC", 10}, {"VAL_BASE_ICMS", 0}, {"VAL_ICMS", 0}, {"VAL_OUTROS_ICMS", 1000},
              {"TOT_CUSTO_MEDIO", 930.82}};
  for (const auto &c : capa) EXPECT_NEAR(Capa(1005, c.coluna), c.valor, 1e-9) << c.coluna;
}

// The same credit on items of a 60 % base whose excluded part is "other": 250.00 and 750.00 give
// ICMS bases 150.00 and 450.00 and other values 100.00 and 300.00 in the tax pass. The credit
// moves each base to other, beside what other already held: 250.00 and 750.00, as the header's
// 1000.00 of other ICMS counts them.
TEST_F(ConsolidacaoEntrada, CreditoDoSimplesSomaABaseAosOutrosDoItem) {
  Executa(QStringLiteral("update GER_CODIGO_TRIBUTACAO set BASE_ICM = 60, BCRED_ISEN_OUT = 'O' where "
                         "CODIGO_TRIBUTACAO = 10"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_ITEM set VAL_CREDITO_ICMS_SIMPLES_NAC = 0 where NUMERO_NOTA_FISCAL "
                         "= 1005"));
  Executa(QStringLiteral("update PEC_PARAMETRO set DIFERENCA_INFORMADO_CALCULADO = 'C'"));
  ASSERT_TRUE(Roda(1005)) << cb.textos.join(u'\n').toStdString();
  EXPECT_FALSE(erro);
  ConfereItens(1005, {{"VAL_CREDITO_ICMS_SIMPLES_NAC", {2.50, 7.50}},
                      {"BASE_ICMS", {0, 0}},
                      {"VAL_ICMS", {0, 0}},
                      {"VAL_ISENTO", {0, 0}},
                      {"VAL_OUTROS", {250, 750}}});
  EXPECT_NEAR(Capa(1005, "VAL_OUTROS_ICMS"), 1000, 1e-9);
  EXPECT_NEAR(Capa(1005, "VAL_BASE_ICMS"), 0, 1e-9);
}

}  // namespace

namespace {

// The ICMS an import's header informs, spread over the taxed items (300.00, 500.00, 200.00; own-ICMS
// items total 1000.00) at 0.3, 0.5 and 0.2, to the even cent; what is left goes to the first item
// afterwards.
// - Normal: base 1151.82 -> 345.546, 575.91, 230.364 -> 345.55, 575.91, 230.36 (1151.82); ICMS
//   46.07 -> 13.821, 23.035, 9.214 -> 13.82, 23.04, 9.21 (46.07). With the ICMS in the cost ("S")
//   the import's cost is the goods plus that ICMS: 313.82, 523.04, 209.21.
// - Other: aux-outros base 1000.00 -> 300, 500, 200; value 40.01 -> 12.003, 20.005, 8.002 -> 12.00,
//   20.00, 8.00 (40.00), the 0.01 left to item 1: 12.01; the rate is the item's 4 %; the own ICMS,
//   its base and the exempt value are cleared; the cost stays the goods. The header check still
//   finds the items' computed aux-outros ICMS (none) apart from the header and says so, twice.
TEST_F(ConsolidacaoEntrada, ICMSInformadoDaImportacaoRateadoPelosItens) {
  data::ClientDataSet ncms;
  DeclaracaoDeUmaAdicao(ncms);
  const struct {
    const char *nome;
    bool normal;
    const char *capa;
    int avisos;
    std::vector<ColunaItens> itens;
    std::vector<std::pair<const char *, double>> totais;
  } casos[] = {
      {"normal",
       true,
       "SOMA_ICMS_NORMAL_CUSTO = 'S'",
       0,
       {{"BASE_ICMS", {345.55, 575.91, 230.36}},
        {"VAL_ICMS", {13.82, 23.04, 9.21}},
        {"VAL_OUTROS", {0, 0, 0}},
        {"VALOR_ICMS_AUX_OUTROS", {0, 0, 0}},
        {"VAL_CUSTO_MEDIO", {313.82, 523.04, 209.21}}},
       {{"VAL_BASE_ICMS", 1151.82}, {"VAL_ICMS", 46.07}, {"TOT_CUSTO_MEDIO", 1046.07}}},
      {"other",
       false,
       "SOMA_ICMS_NORMAL_CUSTO = null, BASE_ICMS_AUX_OUTROS = 1000, VALOR_ICMS_AUX_OUTROS = 40.01",
       2,
       {{"BASE_ICMS_AUX_OUTROS", {300, 500, 200}},
        {"VALOR_ICMS_AUX_OUTROS", {12.01, 20, 8}},
        {"ALIQ_ICMS_AUX_OUTROS", {4, 4, 4}},
        {"BASE_ICMS", {0, 0, 0}},
        {"VAL_ICMS", {0, 0, 0}},
        {"VAL_ISENTO", {0, 0, 0}},
        {"VAL_CUSTO_MEDIO", {300, 500, 200}}},
       {{"BASE_ICMS_AUX_OUTROS", 1000}, {"VALOR_ICMS_AUX_OUTROS", 40.01}}},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set %1 where NUMERO_NOTA_FISCAL = 1003")
                .arg(QLatin1String(c.capa)));
    ParametrosIniciais();
    (c.normal ? p.UsarEstesVlrsICMSNormal : p.UsarEstesVlrsICMSOutros) = true;
    ASSERT_TRUE(Roda(1003, QStringLiteral("E03"), &ncms)) << cb.textos.join(u'\n').toStdString();
    EXPECT_EQ(cb.textos.size(), c.avisos) << cb.textos.join(u'\n').toStdString();
    EXPECT_FALSE(erro);
    ConfereItens(1003, c.itens);
    for (const auto &[coluna, valor] : c.totais) EXPECT_NEAR(Capa(1003, coluna), valor, 1e-9) << coluna;
  }
}

// The import's informed ICMS of 46.01 over 300.00, 500.00 and 200.00 prorates to 13.80, 23.00 and
// 9.20, a cent under the header that the first item takes; with the ICMS in the cost ("S") its cost
// takes it too, out of it ("D") the cost gives it up, and without the code the cost stays.
TEST_F(ConsolidacaoEntrada, SobraDoICMSDaImportacaoSegueOICMSNoCusto) {
  data::ClientDataSet ncms;
  DeclaracaoDeUmaAdicao(ncms);
  const struct {
    const char *codigo;
    double custo;
  } casos[] = {{"'S'", 300 + 13.81}, {"'D'", 300 - 13.81}, {"null", 300}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.codigo);
    Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set SOMA_ICMS_NORMAL_CUSTO = %1, VAL_ICMS = 46.01 where "
                           "NUMERO_NOTA_FISCAL = 1003")
                .arg(QLatin1String(c.codigo)));
    ParametrosIniciais();
    p.UsarEstesVlrsICMSNormal = true;
    ASSERT_TRUE(Roda(1003, QStringLiteral("E03"), &ncms)) << cb.textos.join(u'\n').toStdString();
    const V icms = Itens(1003, "VAL_ICMS");
    ASSERT_EQ(icms.size(), 3u);
    EXPECT_NEAR(icms[0], 13.81, 1e-9);
    EXPECT_NEAR(icms[0] + icms[1] + icms[2], 46.01, 1e-9);
    EXPECT_NEAR(Itens(1003, "VAL_CUSTO_MEDIO")[0], c.custo, 1e-9);
  }
}

}  // namespace

namespace {

// 1001 in record mode with movement-tax rows for items 1 and 2 (item 3 has none) and a row of
// invoice 1002 under the same item order. The run reads the nineteen reform values of each item's
// own row (the reference value from the row's VAL_VITEM_REF_TRIB), the header (informing none, so
// nothing is compared) receives their sums, and the second pass writes the values back into the
// same rows: an empty reform column comes back as 0, the other columns stay as they were.
//   sums: BASE_CBSIBS 95.00 + 380.00 = 475.00; VAL_CBS 0.86 + 3.42 = 4.28; VAL_IBS 0.10 + 0.38 = 0.48;
//   reference 95.00 + 380.00 = 475.00 (into the header's VAL_VNFTOT_REF_TRIB); VAL_TRIBCBS_REG 1.50
//   + none = 1.50; VDIFCBS 0.20; VAL_IS none = 0.
TEST_F(ConsolidacaoEntrada, MovimentoImpostosLidoSomadoNaCapaEGravadoDeVolta) {
  const QString insere = QStringLiteral(
      "insert into FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORIGEM_DA_TABELA_IMPOSTOS, ORDEM_ITEM, ALIQCBS_REG, BASE_CBSIBS, VAL_CBS, VAL_IBS, "
      "VAL_VITEM_REF_TRIB, VAL_TRIBCBS_REG, VDIFCBS, VAL_IS) values (%1, 1, 2, %2, '1', '%3', 0, 'P', %4, 0.9, %5)");
  Executa(insere.arg(1).arg(1001).arg("E01").arg(1).arg("95, 0.86, 0.10, 95, 1.50, 0.20, null"));
  Executa(insere.arg(2).arg(1001).arg("E01").arg(2).arg("380, 3.42, 0.38, 380, null, null, null"));
  Executa(insere.arg(3).arg(1002).arg("E01").arg(1).arg("99, 99, 99, 99, 99, 99, null"));
  p.GravarDados = true;
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_TRUE(cb.textos.isEmpty()) << cb.textos.join(u'\n').toStdString();

  EXPECT_EQ(Campo(&RItemLista::BaseCBSIBS), (V{95, 380, 0}));
  EXPECT_EQ(Campo(&RItemLista::ValCBS), (V{0.86, 3.42, 0}));
  EXPECT_EQ(Campo(&RItemLista::ValIBS), (V{0.10, 0.38, 0}));
  EXPECT_EQ(Campo(&RItemLista::ValVItemRefTrib), (V{95, 380, 0}));
  EXPECT_EQ(Campo(&RItemLista::ValTribCbsReg), (V{1.50, 0, 0}));
  EXPECT_EQ(Campo(&RItemLista::ValDifCBS), (V{0.20, 0, 0}));

  const std::pair<const char *, double> capa[] = {{"BASE_CBSIBS", 475}, {"VAL_CBS", 4.28},
                                                  {"VAL_IBS", 0.48},    {"VAL_VNFTOT_REF_TRIB", 475},
                                                  {"VAL_TRIBCBS_REG", 1.50}, {"VDIFCBS", 0.20},
                                                  {"VAL_IS", 0}};
  for (const auto &[coluna, valor] : capa) EXPECT_NEAR(Capa(1001, coluna), valor, 1e-9) << coluna;

  const auto linha = [&](int Id) {
    return Le(QStringLiteral("select coalesce(cast(VAL_IS as varchar(20)), 'null') || ' ' || VAL_CBS || ' ' || "
                             "coalesce(cast(VAL_TRIBCBS_REG as varchar(20)), 'null') || ' ' || VAL_VITEM_REF_TRIB || "
                             "' ' || ALIQCBS_REG || ' ' || ORIGEM_DA_TABELA_IMPOSTOS from FAT_MOVIMENTO_IMPOSTOS "
                             "where ID_MOV_IMP = %1")
                  .arg(Id))
        .toString();
  };
  EXPECT_EQ(linha(1), "0.00 0.86 1.50 95.00 0.9000 P");
  EXPECT_EQ(linha(2), "0.00 3.42 0.00 380.00 0.9000 P");
  EXPECT_EQ(linha(3), "null 99.00 99.00 99.00 0.9000 P");  // another invoice's row is neither read nor written
}

}  // namespace

namespace {

// Stores a fourth item into 1001 when the run sends its first message: the ICMS check of the header,
// after the first pass has listed the three items and before the second pass reads them again.
class InsereItemNaPrimeiraMensagem : public testsupport::MensagensCallback {
 public:
  explicit InsereItemNaPrimeiraMensagem(std::function<void()> Insere) : insere_(std::move(Insere)) {}
  nlohmann::ordered_json Execute(const nlohmann::ordered_json &Arg) override {
    if (insere_) std::exchange(insere_, nullptr)();
    return MensagensCallback::Execute(Arg);
  }

 private:
  std::function<void()> insere_;
};

// The second pass meets a row that has no record in the item list: it leaves the row as stored and
// writes the three listed items as always (calculo.md: costs 87.16, 348.67, 435.36). The header's
// ICMS of 172.00 against the computed 171.00 only warns, differences being kept as computed.
TEST_F(ConsolidacaoEntrada, ItemSemRegistroNaListaFicaComoEstava) {
  Executa(kCapa.arg("VAL_ICMS = 172"));
  Executa(QStringLiteral("update PEC_PARAMETRO set DIFERENCA_INFORMADO_CALCULADO = 'C'"));
  InsereItemNaPrimeiraMensagem avisos([this] {
    Executa(QStringLiteral(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, INDTOT, CODFISCAL_OPERACAO, "
        "CODTRIBUTACAO_ITEM, ALIQUOTA_ICMS, BASE_ICMS, VAL_ICMS, VAL_PIS, VAL_DESCONTO, VAL_CUSTO_MEDIO) values (1, 2, "
        "1001, '1', 'E01', 0, 4, 101, 1, 50, 1, 1102, 10, 18, 55.50, 9.99, 0.50, 1.11, 1.23)"));
  });
  data::ClientDataSet nota, vazio;
  Pacote(nota, 1001, QStringLiteral("E01"));
  run = std::make_unique<TConsolidacao>(Unidade(), udmGeral::ModuloConsolidacao(geral->Servidor()), p, erro,
                                        &avisos);
  ASSERT_TRUE(run->Executa(nota, vazio)) << avisos.textos.join(u'\n').toStdString();
  EXPECT_FALSE(erro);
  ASSERT_EQ(avisos.textos.size(), 1) << avisos.textos.join(u'\n').toStdString();
  EXPECT_TRUE(avisos.textos[0].contains(QStringLiteral("[Valor do ICMS]"))) << avisos.textos[0].toStdString();
  EXPECT_EQ(run->Itens().size(), 3u);
  ConfereItens(1001, {{"VAL_ICMS", {17.10, 68.40, 85.50, 9.99}},
                      {"BASE_ICMS", {95, 380, 475, 55.50}},
                      {"VAL_PIS", {1.57, 6.27, 7.84, 0.50}},
                      {"VAL_DESCONTO", {5, 20, 25, 1.11}},
                      {"VAL_FRETE", {1.05, 4.21, 4.74, 0}},
                      {"VAL_CUSTO_MEDIO", {87.16, 348.67, 435.36, 1.23}}});
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select coalesce(CALCULADO, '-') from FAT_MOVIMENTO_ITEM where "
                                          "NUMERO_NOTA_FISCAL = 1001 order by ORDEM")),
            (QStringList{"S", "S", "S", "-"}));
}

}  // namespace

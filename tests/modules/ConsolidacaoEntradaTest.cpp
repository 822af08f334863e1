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
#include "platform/data/DatabaseScripts.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/MensagensCallback.h"

namespace {

using consolidacao::TConsolidacao;
using consolidacao::TParametros;

class ConsolidacaoEntrada : public ConexaoBanco {
 protected:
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
    c.AppendRecord({1, 2, Numero, QStringLiteral("1"), Tipo, 0, 123456.78});
  }
  // Runs the phases on one invoice; the run stays for the test to read.
  bool Roda(int Numero, const QString &Tipo = QStringLiteral("E01"), const data::ClientDataSet *NCMs = nullptr) {
    data::ClientDataSet nota, vazio;
    Pacote(nota, Numero, Tipo);
    run = std::make_unique<TConsolidacao>(geral->Servidor(), p, erro, &cb);
    return run->Executa(nota, NCMs ? *NCMs : vazio);
  }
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

TEST_F(ConsolidacaoEntrada, CompraComSTInformadaNoCabecalho) {
  p.UsarEstesVlrsICMSRet = true;
  p.Tipo_Desconto = 1;
  ASSERT_TRUE(Roda(1002)) << cb.textos.join(u'\n').toStdString();
  const auto &i = run->Itens();
  EXPECT_EQ(Campo(&RItemLista::Vlr_Desc), (V{0, 0, 1000}));  // 10 % of 99.99 is 9.999, 10.00 to the cent
  EXPECT_DOUBLE_EQ(run->TotaisItens().ItensST, 600);
  EXPECT_TRUE(i[0].ICMSRet_por_Subst && i[0].Substituicao);
  EXPECT_EQ(i[0].Vlr_ICMS_RT, 0);  // computed later in adjust mode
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

TEST_F(ConsolidacaoEntrada, DevolucaoDeVenda) {
  p.Nota_Devolvida = true;
  ASSERT_TRUE(Roda(1004, QStringLiteral("E02"))) << cb.textos.join(u'\n').toStdString();
  const auto &i = run->Itens();
  EXPECT_EQ(Campo(&RItemLista::Pct_Item), (V{0.625, 0.375}));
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
  EXPECT_EQ(Campo(&RItemLista::Val_Credito_ICMS_Simples_Nac), (V{6.03, 3.97}));  // 0.03 within the tolerance
  EXPECT_DOUBLE_EQ(run->TotaisItens().ItensICMSProprio, 1000);
  EXPECT_TRUE(cb.textos.isEmpty());
  EXPECT_FALSE(erro);

  // Keeping the computed value leaves the credit as the items had it.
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
const QString kItem3 = QStringLiteral("update FAT_MOVIMENTO_ITEM set %1 where NUMERO_NOTA_FISCAL = 1001 and ORDEM = 3");
const QString kCapa = QStringLiteral("update FAT_MOVIMENTO_CAPA set %1 where NUMERO_NOTA_FISCAL = 1001");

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

TEST_F(ConsolidacaoEntrada, CabecalhoZeradoSoNaImpressao) {
  // Printing takes the items' totals into the header, stored at once, and skips the header checks.
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set TOT_MERCADORIA = 0, VALDESCONTO = 0 where "
                         "NUMERO_NOTA_FISCAL = 1001"));
  p.ImprimeNota = true;
  ASSERT_TRUE(Roda(1001)) << cb.textos.join(u'\n').toStdString();
  EXPECT_DOUBLE_EQ(
      Le(QStringLiteral("select TOT_MERCADORIA from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 1001")).toDouble(),
      1000);
}

TEST_F(ConsolidacaoEntrada, ServidorDevolveACapaSoAoFimEGravacaoRecusada) {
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

  // Recording needs phases this installation lacks: refused, nothing marked consolidated.
  data::ClientDataSet outra;
  Pacote(outra, 1001, QStringLiteral("E01"));
  EXPECT_FALSE(roda(true, outra));
  EXPECT_TRUE(erro);
  ASSERT_EQ(cb.textos.size(), 1);
  EXPECT_TRUE(cb.textos[0].startsWith(u"mtError#$#A consolidação com gravação não está disponível"));
  outra.First();
  EXPECT_DOUBLE_EQ(outra.FieldValues(QStringLiteral("TOT_MERCADORIA")).toDouble(), 123456.78);  // left as it came
  EXPECT_EQ(Le(QStringLiteral("select STATUS from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 1001")).toString(),
            "A");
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
  EXPECT_FALSE(geral->bPbNotaEntradaERRO);
  EXPECT_DOUBLE_EQ(tela.FieldValues(QStringLiteral("TOT_MERCADORIA")).toDouble(), 1000);
  EXPECT_EQ(tela.FieldValues(QStringLiteral("NUMERO_NOTA_FISCAL")).toInt(), 1001);
  EXPECT_EQ(postados, 0);  // the copy back runs without the screen's event...
  tela.Edit();
  tela.Post();
  EXPECT_EQ(postados, 1);  // ...which is back afterwards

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

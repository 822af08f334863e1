// Priced item selection of the general functions module on a real database, with the fiscal
// rules of the general library and the default parts library reading seeded rows: the row's
// identity, location and free stock, the amounts read through the caller's field names, the
// discount, IPI with freight, the line indicator with the bonus tax code, the ST block, and a
// refused call that leaves the selection as it was.
#include <gtest/gtest.h>

#include "modules/tax/RegrasFiscais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/Current.h"
#include "tests/modules/FuncoesGeraisFixture.h"

namespace {

using data::FieldType;

class SelecaoItens : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    apl.SetUFRevenda(QStringLiteral("SP"));
    apl.SetCodigo_do_Cliente(10);
    apl.SetTributa_IPI_Pecas(true);
    siblings::SetVODidad01(std::make_unique<TVODidad01Fiscal>());
    ExecutaVarios({
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, ALIQUOTA_IPI, IPI_VENDA, "
        "PRECO_PUBLICO_ATUAL, CODIGO_TRIBUTACAO_S, CODIGO_TRIBUTACAO_BONIF, DES_ITEM_ESTOQUE, CATEGORIA, LOTE_ECONOMICO, "
        "FORNECEDOR, POSICAO_FISCAL, ITEM_DE_FABRICA) values (1, 500, '123456', 5, 'S', 100, '60', 40, 'FILTRO', 'A', 1, "
        "9, '87082999', 'S')",
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, CODIGO_TRIBUTACAO_S, POSICAO_FISCAL) "
        "values (1, 501, 'X', '60', '87AB')",
        "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, QTD_ORCADA, BASE_ICMS_RETIDO, "
        "VAL_ESTOQUE_SEM_ICMSRET, QTD_PERTENCE_TERCEIROS, PCT_MARGEM_LUCRO, LOCACAO_ZONA, LOCACAO_RUA, LOCACAO_ESTANTE, "
        "LOCACAO_PRATELEIRA, LOCACAO_NUMERO) values (1, 2, 500, 10, 3, 1200, 800, 1, 40, 'A', '1', '2', '3', '4')",
        "insert into PEC_CATEGORIA (EMPRESA, CATEGORIA, PCT_MARGEM_LUCRO) values (1, 'A', 30)",
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, SUBSTITUICAO, BASE_ICM, BASE_ICMS_NORMAL) "
        "values (1, '60', 'S', 100, 80)",
        "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, SUBSTITUICAO, BASE_ICM) values (1, '40', 'N', 90)",
        "insert into FAT_CLIENTE (CLIENTE, ENDERECO_MALA, UF_ENTREGA, CATEGORIA) values (10, 1, 'MT', 4)",
        "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, TIPO_TRANSACAO, UF, CATEGORIA, CODIGO_TRIBUTACAO, "
        "CODIGO_TRIBUTACAO_ORI, CODFISCAL_OPERACAO, PCT_MARGEM_LUCRO_CFOP) values (1, 2, 'V21', 'MT', 4, 60, 60, 6403, 0)",
        "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, TIPO_TRANSACAO, UF, CATEGORIA, CODIGO_TRIBUTACAO, "
        "CODIGO_TRIBUTACAO_ORI, CODFISCAL_OPERACAO, PCT_MARGEM_LUCRO_CFOP) values (1, 2, 'V21', 'MT', 4, 40, 40, 6102, 35)",
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS, ICMS_RETIDO, "
        "SOMA_ICMS_RETIDO_NOTA, CALCULAR_ICMS_ST_BRUTO) values (1, 2, 6403, 12, 17, 'S', 'N')",
        "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS, ICMS_RETIDO, "
        "SOMA_ICMS_RETIDO_NOTA_PF) values (1, 2, 6102, 12, 17, 'S')",
    });
    for (const char *c : {"ORDEM", "ITEM_ESTOQUE", "FORNECEDOR", "POSICAO_FISCAL", "INDTOT", "CODIGO_TRIBUTACAO_S"})
      sel.AddField(QLatin1String(c), FieldType::Integer);
    for (const char *c : {"ITEM_ESTOQUE_PUB", "ITEM_ESTOQUE_PUB_PAF", "DES_ITEM_ESTOQUE", "LOCACAO", "CATEGORIA_PECAS_ST",
                          "CALCULAR_ICMS_ST_BRUTO", "ORDEM_COMPRA_CLIENTE"})
      sel.AddField(QLatin1String(c), FieldType::String, 40);
    for (const char *c :
         {"LOTE_ECONOMICO", "QUANTIDADE", "VALOR", "VAL_UNITARIO_4CASAS", "PCT_MARGEM_LUCRO", "PCT_PIS_IMPORTA",
          "PCT_BASE_ICMS_RETIDO", "QTDE_DISPONIVEL", "QTD_PERTENCE_TERCEIROS", "VALOR_DESCONTO", "VALOR_TOTAL",
          "PCT_DESCONTO", "BASE_IPI", "ALIQUOTA_IPI", "VALOR_IPI", "BASE_ICMS", "BASE_ICMS_NORMAL",
          "BASE_ICMS_RETIDO_UNITARIO", "BASE_ICMS_RETIDO", "VALOR_ICMS_RETIDO", "ALIQUOTA_ICMS", "ICMS_RETIDO",
          "ICMS_INTERESTADUAL", "ALIQ_ICMS_COMB_POBRE", "VAL_ICMS_COMB_POBREZA", "VAL_BC_FCP",
          "BASE_ICMS_OPERACAO_PROPRIA", "VAL_ICMS_OPER_PROPRIA", "VAL_BCFCP_ST", "VAL_FCP_ST"})
      sel.AddField(QLatin1String(c), FieldType::Float);
    sel.CreateDataSet();
  }
  void TearDown() override {
    siblings::SetVODidad01(nullptr);
    FuncoesBanco::TearDown();
  }
  // One item from explicit values: kind "N" (no ST of its own), transaction V21, subtype "N",
  // IPI charged, customer state pUF.
  void UmItem(int ordem, int item, double qtd, double valor, double desconto, double frete = 0,
              const char *fisjur = "J", const char *uf = "SP", const char *tipoST = "N") {
    s().InsereUmItem(ordem, item, qtd, valor, desconto, 7, frete, sel, tipoST, "V21", false, 1, 2, "P", "N", "S", "",
                     "N", uf, fisjur, "", "N", false, false, 0, 0, "OC-1", "", 0, false);
  }
  double V(const char *campo) { return sel.FieldByName(QLatin1String(campo)).AsFloat(); }
  QString T(const char *campo) { return sel.FieldByName(QLatin1String(campo)).AsString(); }
  TdmFuncoesGeraisServer &s() { return f->Servidor(); }
  data::ClientDataSet sel;
};

TEST_F(SelecaoItens, LinhaDoItemComEstoqueLocalIPIEFrete) {
  UmItem(3, 500, 2, 100, 0, 10);
  ASSERT_EQ(sel.RecordCount(), 1);
  EXPECT_EQ(T("ITEM_ESTOQUE_PUB_PAF"), QStringLiteral("00000000123456"));
  EXPECT_EQ(T("LOCACAO"), QStringLiteral("A 1 2 3 4"));
  EXPECT_EQ(T("DES_ITEM_ESTOQUE"), QStringLiteral("FILTRO"));
  EXPECT_EQ(sel.FieldByName("POSICAO_FISCAL").AsInteger(), 87082999);
  EXPECT_EQ(sel.FieldByName("ORDEM").AsInteger(), 3);
  EXPECT_DOUBLE_EQ(V("QTDE_DISPONIVEL"), 7);  // 10 on hand, 3 budgeted
  EXPECT_DOUBLE_EQ(V("QTD_PERTENCE_TERCEIROS"), 1);
  EXPECT_DOUBLE_EQ(V("PCT_MARGEM_LUCRO"), 30);  // the category's, the code substitutes
  EXPECT_EQ(sel.FieldByName("CODIGO_TRIBUTACAO_S").AsInteger(), 60);
  EXPECT_EQ(sel.FieldByName("INDTOT").AsInteger(), 1);
  EXPECT_EQ(T("ORDEM_COMPRA_CLIENTE"), QStringLiteral("OC-1"));
  EXPECT_DOUBLE_EQ(V("VALOR_TOTAL"), 200);
  EXPECT_DOUBLE_EQ(V("VALOR_IPI"), 10.50);  // (100 x 2 + 10) x 5 %
  EXPECT_DOUBLE_EQ(V("BASE_IPI"), 105);  // a unit base: 100 and half the line's freight
  EXPECT_DOUBLE_EQ(V("BASE_ICMS"), 100);
  EXPECT_DOUBLE_EQ(V("BASE_ICMS_NORMAL"), 100);  // not in the Simples regime
  EXPECT_DOUBLE_EQ(V("VALOR_ICMS_RETIDO"), 0);   // kind "N" and a legal person: no ST

  // A return takes the net price as IPI base with no value.
  s().InsereUmItem(4, 500, 2, 100, 0, 7, 10, sel, "N", "V21", false, 1, 2, "P", "D", "S", "", "N", "SP", "J", "", "N",
                   false, false, 0, 0, "", "", 0, false);
  EXPECT_DOUBLE_EQ(V("BASE_IPI"), 100);
  EXPECT_DOUBLE_EQ(V("ALIQUOTA_IPI"), 5);
  EXPECT_DOUBLE_EQ(V("VALOR_IPI"), 0);

  // The freight enters the unit base by each unit's share: the base of the row's units carries
  // the value worked on the line.
  const struct {
    double qtd, base, valor;
  } fretes[] = {{1, 110, 5.50}, {3, 103.3333, 15.50}, {0.5, 120, 3.00}};
  for (const auto &c : fretes) {
    UmItem(5, 500, c.qtd, 100, 0, 10);
    EXPECT_DOUBLE_EQ(V("BASE_IPI"), c.base) << c.qtd;
    EXPECT_DOUBLE_EQ(V("VALOR_IPI"), c.valor) << c.qtd;
  }
}

TEST_F(SelecaoItens, DescontoDaLinha) {
  struct Caso {
    double valor, desconto, valorDesconto, pct;
  } casos[] = {
      {100, -1, 1, 7},        // a negative value counts by its size
      {100, 0.0004, 0.0004, 7},
      {100.5, 0.5, 0.5, 0},   // back to the public price: no percentage
      {100.4, 0.5, 0.5, 7},   // still 0.1 below it
  };
  for (const Caso &c : casos) {
    UmItem(1, 500, 2, c.valor, c.desconto);
    EXPECT_DOUBLE_EQ(V("VALOR_DESCONTO"), c.valorDesconto) << c.valor << " " << c.desconto;
    EXPECT_DOUBLE_EQ(V("VALOR_TOTAL"), (c.valor - c.valorDesconto) * 2) << c.valor << " " << c.desconto;
    EXPECT_DOUBLE_EQ(V("PCT_DESCONTO"), c.pct) << c.valor << " " << c.desconto;
  }
}

TEST_F(SelecaoItens, IndicadorZeroComCodigoDeBonificacaoSemIPI) {
  UmItem(1, 500, 2, 100, 0, 10, "J;0");
  EXPECT_EQ(sel.FieldByName("INDTOT").AsInteger(), 0);
  EXPECT_EQ(sel.FieldByName("CODIGO_TRIBUTACAO_S").AsInteger(), 40);
  EXPECT_DOUBLE_EQ(V("VALOR_IPI"), 0);
  EXPECT_DOUBLE_EQ(V("BASE_IPI"), 0);
  EXPECT_DOUBLE_EQ(V("PCT_MARGEM_LUCRO"), 0);  // the bonus code does not substitute
  EXPECT_DOUBLE_EQ(V("BASE_ICMS"), 90);
}

TEST_F(SelecaoItens, BlocoDeSTSoComOperacaoFiscal) {
  // Kind "B": the stock's retained base, 1200 over 10 units.
  UmItem(1, 500, 2, 100, 0, 0, "J", "SP", "B");
  EXPECT_DOUBLE_EQ(V("BASE_ICMS_RETIDO_UNITARIO"), 120);
  EXPECT_DOUBLE_EQ(V("BASE_ICMS_RETIDO"), 240);
  EXPECT_DOUBLE_EQ(V("VALOR_ICMS_RETIDO"), 40.80);  // 17 % of 240
  EXPECT_DOUBLE_EQ(V("ICMS_RETIDO"), 17);
  EXPECT_DOUBLE_EQ(V("ALIQUOTA_ICMS"), 12);
  EXPECT_EQ(T("CATEGORIA_PECAS_ST"), QStringLiteral("A"));
  EXPECT_EQ(T("CALCULAR_ICMS_ST_BRUTO"), QStringLiteral("N"));

  // Kind "N": the block runs only for a natural person in MT.
  UmItem(2, 500, 2, 100, 0, 0, "J", "MT");
  EXPECT_EQ(T("CALCULAR_ICMS_ST_BRUTO"), QString());
  UmItem(3, 500, 2, 100, 0, 0, "F", "MT");
  EXPECT_EQ(T("CALCULAR_ICMS_ST_BRUTO"), QStringLiteral("N"));

  // Without an operation code there is no ST, not even for MT.
  Executa(QStringLiteral("delete from FAT_REF_CODIGO_FISCAL"));
  for (const char *tipo : {"B", "N"}) {
    UmItem(4, 500, 2, 100, 0, 0, "F", "MT", tipo);
    EXPECT_EQ(T("CALCULAR_ICMS_ST_BRUTO"), QString()) << tipo;
    EXPECT_DOUBLE_EQ(V("VALOR_ICMS_RETIDO"), 0) << tipo;
    EXPECT_DOUBLE_EQ(V("BASE_ICMS_RETIDO"), 0) << tipo;
    EXPECT_EQ(T("CATEGORIA_PECAS_ST"), QString()) << tipo;
  }
}

TEST_F(SelecaoItens, BaseDeSTNulaOuNegativaNaoFicaNaLinha) {
  // An item without a public price sold with a discount: the ST base by kind comes out 0 (kind
  // "P": 0 x 2, unit 0 - 2) or below 0 (kind "V": 0 + 0 x 2 - 2). No retained ICMS is computed,
  // so the row carries none of the ST fields.
  Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set PRECO_PUBLICO_ATUAL = null where ITEM_ESTOQUE = 500"));
  apl.SetTributa_IPI_Pecas(false);
  for (const char *tipo : {"P", "V"}) {
    UmItem(1, 500, 2, 50, 2, 0, "J", "SP", tipo);
    EXPECT_EQ(T("CALCULAR_ICMS_ST_BRUTO"), QStringLiteral("N")) << tipo;  // the ST block ran
    EXPECT_DOUBLE_EQ(V("BASE_ICMS_RETIDO_UNITARIO"), 0) << tipo;
    EXPECT_DOUBLE_EQ(V("BASE_ICMS_RETIDO"), 0) << tipo;
    EXPECT_DOUBLE_EQ(V("VALOR_ICMS_RETIDO"), 0) << tipo;
    EXPECT_EQ(T("CATEGORIA_PECAS_ST"), QString()) << tipo;
  }
}

TEST_F(SelecaoItens, STDaOperacaoPropria) {
  // Margin 30 (the category's) and 80 of stock value a unit without ST: the own operation's ST.
  const auto item = [&](double valor) {
    s().InsereUmItem(1, 500, 2, valor, 0, 0, 0, sel, "N", "V21", false, 1, 2, "P", "N", "N", "", "S", "SP", "J", "",
                     "N", false, false, 0, 0, "", "", 0, false);
  };
  item(100);
  EXPECT_DOUBLE_EQ(V("BASE_ICMS_OPERACAO_PROPRIA"), 80);
  EXPECT_DOUBLE_EQ(V("VAL_ICMS_OPER_PROPRIA"), 34);   // 17 % of 200
  EXPECT_DOUBLE_EQ(V("BASE_ICMS_RETIDO"), 208);       // 80 x 2 x 1.3
  EXPECT_DOUBLE_EQ(V("VALOR_ICMS_RETIDO"), 1.36);     // 35.36 - 34
  EXPECT_DOUBLE_EQ(V("ICMS_RETIDO"), 17);
  EXPECT_DOUBLE_EQ(V("PCT_MARGEM_LUCRO"), 30);
  item(150);  // the own ICMS exceeds the ST: none
  EXPECT_DOUBLE_EQ(V("VALOR_ICMS_RETIDO"), 0);
  EXPECT_DOUBLE_EQ(V("VAL_ICMS_OPER_PROPRIA"), 0);
  EXPECT_DOUBLE_EQ(V("ICMS_RETIDO"), 0);
  EXPECT_DOUBLE_EQ(V("PCT_MARGEM_LUCRO"), 0);
}

TEST_F(SelecaoItens, MargemDoTipoVSoDaReferencia) {
  // Code 40 does not substitute: the margin is 0 until the reference gives one.
  Executa(QStringLiteral("update PEC_ITEM_ESTOQUE set CODIGO_TRIBUTACAO_S = '40' where ITEM_ESTOQUE = 500"));
  UmItem(1, 500, 1, 100, 0, 0, "J", "SP", "V");
  EXPECT_DOUBLE_EQ(V("PCT_MARGEM_LUCRO"), 35);
  Executa(QStringLiteral("update FAT_REF_CODIGO_FISCAL set PCT_MARGEM_LUCRO_CFOP = 0"));
  UmItem(2, 500, 1, 100, 0, 0, "J", "SP", "V");
  EXPECT_DOUBLE_EQ(V("PCT_MARGEM_LUCRO"), 0);
}

TEST_F(SelecaoItens, ICMSProprioDoSTPelaBaseNormalDaLinha) {
  // Kind "V", 2 x 100 with 10.00 of IPI, margin 40 (the stock's): ST base (10 + 200) x 1.4 = 294,
  // 17 % of it 49.98, less the own ICMS at 12 % of the line's normal-ICMS share of 200. Code 60
  // reduces that share to 80 % only for a dealership in the Simples regime; any other dealership's
  // line carries BASE_ICMS_NORMAL 100 and deducts 24.00.
  struct Caso {
    bool simples;
    double baseNormal, retido;
  } casos[] = {{false, 100, 25.98}, {true, 80, 30.78}};
  for (const Caso &c : casos) {
    s().InsereUmItem(1, 500, 2, 100, 0, 0, 0, sel, "V", "V21", c.simples, 1, 2, "P", "N", "S", "", "N", "SP", "J", "",
                     "N", false, false, 0, 0, "", "", 0, false);
    EXPECT_DOUBLE_EQ(V("BASE_ICMS_NORMAL"), c.baseNormal) << c.simples;
    EXPECT_DOUBLE_EQ(V("VALOR_IPI"), 10) << c.simples;
    EXPECT_DOUBLE_EQ(V("BASE_ICMS_RETIDO"), 294) << c.simples;
    EXPECT_DOUBLE_EQ(V("VALOR_ICMS_RETIDO"), c.retido) << c.simples;
  }
}

TEST_F(SelecaoItens, DifalSoComMargemNulaAteUmMilesimo) {
  // Kind "V" with the stock's margin (the reference gives none above 0): the customer's state goes
  // to the retained-ICMS routine for the rate difference only while the margin is 0 within 0.001.
  apl.SetTributa_IPI_Pecas(false);
  struct Caso {
    const char *margem, *uf;
  } casos[] = {{"0", "MT"}, {"0.001", "MT"}, {"0.0011", ""}, {"40", ""}};
  for (const Caso &c : casos) {
    Executa(QStringLiteral("update PEC_ITEM_REVENDA set PCT_MARGEM_LUCRO = %1").arg(QLatin1String(c.margem)));
    s().sPvUFClienteAux = QStringLiteral("?");
    s().InsereUmItem(1, 500, 1, 100, 0, 0, 0, sel, "V", "V21", false, 1, 2, "P", "N", "S", "", "N", "MT", "J", "",
                     "N", false, false, 0, 0, "", "", 0, true);
    EXPECT_EQ(s().sPvUFClienteAux, QString::fromLatin1(c.uf)) << c.margem;
    EXPECT_GT(V("VALOR_ICMS_RETIDO"), 0) << c.margem;
  }
}

TEST_F(SelecaoItens, SelecaoPelosNomesDosCampos) {
  data::ClientDataSet escolhidos;
  escolhidos.AddField("ORD", FieldType::Integer);
  escolhidos.AddField("COD", FieldType::Integer);
  escolhidos.AddField("QTD", FieldType::Float);
  escolhidos.AddField("PRECO", FieldType::Float);
  escolhidos.AddField("DESC", FieldType::Float);
  escolhidos.AddField("PCT", FieldType::Float);
  escolhidos.AddField("VAL_FRETE", FieldType::Float);
  escolhidos.AddField("PRECO4", FieldType::Float);
  escolhidos.CreateDataSet();
  escolhidos.AppendRecord({1, 500, 4, 100, 10, 2.5, 0, 100.1234});
  escolhidos.AppendRecord({-1, 500, 1, 100, 0.004, 3, 10, 100.5678});
  escolhidos.AppendRecord({0, 999, 2, 50, 0, 0, 0, 50.0001});  // an unknown item: empty values

  const auto insere = [&](const char *ordem, const char *codigo, const char *qtd, const char *preco, const char *desc,
                          const char *fisjur) {
    f->InsereSelecao(sel, escolhidos, "N", "V21", false, 1, 2, "P", "N", "S", "", "N", "SP", fisjur, "", "N", false,
                     false, 0, 0, ordem, codigo, qtd, preco, desc, "", "PCT", 0, false);
  };
  insere("ORD", "COD", "QTD", "PRECO", "DESC", "J");
  ASSERT_EQ(sel.RecordCount(), 3);
  sel.First();
  EXPECT_DOUBLE_EQ(V("VALOR_DESCONTO"), 2.5);  // 10 over 4 units
  EXPECT_DOUBLE_EQ(V("PCT_DESCONTO"), 2.5);
  sel.Next();
  EXPECT_EQ(sel.FieldByName("ORDEM").AsInteger(), -1);  // kept as given
  EXPECT_DOUBLE_EQ(V("VALOR_DESCONTO"), 0);             // 0.004 is no discount
  EXPECT_DOUBLE_EQ(V("VALOR_IPI"), 5.50);               // the record's freight
  sel.Next();
  EXPECT_EQ(sel.FieldByName("ITEM_ESTOQUE").AsInteger(), 999);
  EXPECT_EQ(T("DES_ITEM_ESTOQUE"), QString());

  // Four-decimal prices from their own field only under menu 81000.
  sel.EmptyDataSet();
  s().bPvUtiliza4DecimaisPecas = true;
  const auto comQuatroCasas = [&] {
    s().InsereSelecao(sel, escolhidos, "N", "V21", false, 1, 2, "P", "N", "S", "", "N", "SP", "J", "", "N", false,
                      false, 0, 0, "", "COD", "QTD", "PRECO", "", "PRECO4", "", 0, false);
  };
  comQuatroCasas();
  sel.First();
  EXPECT_DOUBLE_EQ(V("VALOR"), 100);
  apl.SetUltimoMenuChamado(81000);
  sel.EmptyDataSet();
  comQuatroCasas();
  sel.First();
  EXPECT_DOUBLE_EQ(V("VALOR"), 100.1234);
  EXPECT_DOUBLE_EQ(V("VAL_UNITARIO_4CASAS"), 100.1234);

  sel.EmptyDataSet();
  insere("", "COD", "QTD", "", "", "J");  // quantity only: price 0
  sel.First();
  EXPECT_DOUBLE_EQ(V("QUANTIDADE"), 4);
  EXPECT_DOUBLE_EQ(V("VALOR"), 0);
  EXPECT_EQ(sel.FieldByName("ORDEM").AsInteger(), 0);
  sel.EmptyDataSet();
  insere("", "COD", "", "", "", "J");  // no quantity field: 1
  sel.First();
  EXPECT_DOUBLE_EQ(V("QUANTIDADE"), 1);
}

TEST_F(SelecaoItens, ChamadaRecusadaDeixaASelecaoComoEstava) {
  UmItem(1, 500, 1, 100, 0);
  sel.MergeChangeLog();
  UmItem(2, 500, 1, 100, 0);
  data::ClientDataSet escolhidos;
  escolhidos.AddField("COD", FieldType::Integer);
  escolhidos.CreateDataSet();
  escolhidos.AppendRecord({500});
  escolhidos.AppendRecord({501});  // its NCM is not a number: the tax-code lookup refuses it
  const auto insere = [&](const char *codigo, const char *fisjur) {
    s().InsereSelecao(sel, escolhidos, "N", "V21", false, 1, 2, "P", "N", "S", "", "N", "SP", fisjur, "", "N", false,
                      false, 0, 0, "", codigo, "", "", "", "", "", 0, false);
  };
  for (const auto &[codigo, fisjur] : {std::pair{"", "J"}, {"NADA", "J"}, {"COD", "J;x"}, {"COD", "J;"}, {"COD", "J"}}) {
    EXPECT_THROW(insere(codigo, fisjur), std::exception) << codigo << " " << fisjur;
    EXPECT_EQ(sel.RecordCount(), 2) << codigo << " " << fisjur;
    EXPECT_EQ(sel.ChangeCount(), 1) << codigo << " " << fisjur;
  }
  EXPECT_THROW(UmItem(3, 500, 1, 100, 0, 0, "F-"), runtime::Exception);
  EXPECT_EQ(sel.RecordCount(), 2);
  EXPECT_EQ(sel.State(), data::DataSetState::Browse);
}

}  // namespace

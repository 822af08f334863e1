// The payment integrator's sale start and the reconciliation of its identifiers, and the DANFE
// data of a dealership, on a real database.
#include <gtest/gtest.h>

#include "modules/functions/ServicosFiscais.h"
#include "tests/fiscal/ConectorNFeDuplo.h"
#include "tests/modules/FuncoesGeraisFixture.h"

class ServicosSAT : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    apl.SetCNPJ(QStringLiteral("12345678000195"));
    apl.SetUrlVekClient(QStringLiteral("http://vek/"));
    ExecutaVarios({
        "insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONTADOR, CONDICAO, ID_PAGAMENTO_SEFAZ_SAT, "
        "ID_FILA_SEFAZ_SAT, ID_RETORNO_SEFAZ_SAT, ID_REFERENCIA_CLIENT_SAT) values (1, 2, 50, 1, 1, 7, 8, 9, 100)",
        "insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONTADOR, CONDICAO, ID_PAGAMENTO_SEFAZ_SAT, "
        "ID_FILA_SEFAZ_SAT, ID_RETORNO_SEFAZ_SAT, ID_REFERENCIA_CLIENT_SAT) values (1, 2, 50, 2, 1, 1, 2, 3, 200)",
    });
  }
  QString Ids(int referencia) {
    return Lista(QStringLiteral("select ID_PAGAMENTO_SEFAZ_SAT || '/' || ID_FILA_SEFAZ_SAT || '/' || "
                                "ID_RETORNO_SEFAZ_SAT from FAT_OPERACAO_CONDICAO where ID_REFERENCIA_CLIENT_SAT = %1")
                     .arg(referencia));
  }
  ServicosFiscais::TServicosFiscais &s = ServicosFiscais::Servicos();
  ConectorInstalado conector;
};

TEST_F(ServicosSAT, InicioDaVenda) {
  conector->idReferencia = QStringLiteral("55");
  conector->idPagamento = QStringLiteral("66");
  QString referencia, pagamento;
  EXPECT_TRUE(s.IniciaVendaSatVek(1, 2, "loja", "pos-1", "ignorado", 10, 100, referencia, pagamento, {}));
  EXPECT_EQ(conector->venda.ChaveRequisicao, "71402837-4210-7043-2017-304812740293");
  EXPECT_EQ(conector->venda.Cnpj, "12345678000195");
  EXPECT_EQ(conector->venda.UrlServico, "http://vek/");
  EXPECT_EQ(conector->venda.CodigoMoeda, "BRL");
  EXPECT_EQ(referencia, "55");
  EXPECT_EQ(pagamento, "66");
  EXPECT_TRUE(s.IniciaVendaSatVek(1, 2, "loja", "pos-1", "", 10, 100, referencia, pagamento, "guid-do-pos"));
  EXPECT_EQ(conector->venda.ChaveRequisicao, "guid-do-pos");

  // The integrator out of reach, or answering without a reference: no sale started, false.
  conector->falha = QStringLiteral("sem integrador");
  EXPECT_FALSE(s.IniciaVendaSatVek(1, 2, "loja", "pos-1", "", 10, 100, referencia, pagamento, {}));
  EXPECT_TRUE(referencia.isEmpty());
  EXPECT_TRUE(pagamento.isEmpty());
  conector->falha.clear();
  conector->idReferencia.clear();
  EXPECT_FALSE(s.IniciaVendaSatVek(1, 2, "loja", "pos-1", "", 10, 100, referencia, pagamento, {}));
}

TEST_F(ServicosSAT, ConciliacaoGravaSoOQueMudou) {
  conector->retornoConciliacao = QStringLiteral(
      R"({"RetornoIntegradorList":[{"IdReferenciaClient":100,"IdPagamento":7,"IdFila":80,"Retorno":"90"},)"
      R"({"IdReferenciaClient":200,"IdPagamento":1,"IdFila":2,"Retorno":"3"}]})");
  EXPECT_TRUE(s.ConciliarCFeMFE(1, 2, 50, QStringLiteral("chave"), &cb));
  EXPECT_EQ(conector->url, "http://vek/Integrador/GetRetornoConciliacaoByChaveNota?chaveAcesso=");
  EXPECT_EQ(Ids(100), "7/80/90");
  EXPECT_EQ(Ids(200), "1/2/3");
  EXPECT_TRUE(cb.textos.isEmpty());

  conector->retornoConciliacao = QStringLiteral(R"({"RetornoIntegradorList":[]})");
  EXPECT_TRUE(s.ConciliarCFeMFE(1, 2, 50, QStringLiteral("chave"), &cb));

  conector->retornoConciliacao =
      QStringLiteral(R"({"RetornoIntegradorList":[{"IdReferenciaClient":100,"IdPagamento":5,"Retorno":"x"}]})");
  EXPECT_FALSE(s.ConciliarCFeMFE(1, 2, 50, QStringLiteral("chave"), &cb));
  ASSERT_EQ(cb.textos.size(), 1);
  EXPECT_TRUE(cb.textos[0].startsWith(QStringLiteral("mtError#$#Erro ao conciliar o MFE\n"))) << cb.textos[0].toStdString();
  EXPECT_EQ(Ids(100), "7/80/90");
}

TEST_F(ServicosSAT, DadosDoDanfe) {
  ExecutaVarios({"insert into GER_REVENDA (EMPRESA, REVENDA, LOGOMARCA) values (1, 2, 'logo.bmp')",
                 "insert into GER_REVENDA (EMPRESA, REVENDA) values (1, 3)"});
  int integracao = -1;
  QString logo, marca = QStringLiteral("x");
  s.CriaImprimeDanfe(1, 2, QStringLiteral("chave"), integracao, logo, marca, true);
  EXPECT_EQ(integracao, 0);
  EXPECT_EQ(logo, "logo.bmp");
  EXPECT_TRUE(marca.isEmpty());
  s.CriaImprimeDanfe(1, 3, QStringLiteral("chave"), integracao, logo, marca, true);
  EXPECT_TRUE(logo.isEmpty());
}

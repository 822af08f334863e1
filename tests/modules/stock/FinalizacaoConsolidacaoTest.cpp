// The end of the consolidation of an incoming invoice on a real database: the golden invoices of
// fixtures/notas_entrada recorded through the composition root (status, stock, then a committed
// cancellation that gives the stock back), the failures of the posting and of the financial
// integration each rolled back, the modes that open no transaction, and the cost test.
#include <gtest/gtest.h>

#include "modules/ModulosServidor.h"
#include "modules/finance/IntegracaoFinanceira.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralConsolidacao.h"
#include "modules/stock/consolidation/Finalizacao.h"
#include "modules/stock/parts/udmOficinaServer.h"
#include "modules/stock/posting/udmPecaServer.h"
#include "platform/data/ClientDataSet.h"
#include "tests/modules/stock/NotasEntradaFixture.h"
#include "tests/support/MensagensCallback.h"

namespace {

// Answers Resposta and counts its calls; the transaction it ran in is the caller's.
struct IntegracaoDuble : IIntegracaoFinanceira {
  explicit IntegracaoDuble(bool R) : Resposta(R) {}
  bool IntegraFinanceiro(data::Connection &, int Empresa, int Revenda, int FatOperacao, const QString &,
                         const QString &NotaFatura, const QString &TipoIntegracao, const QString &, TDBXCallback *,
                         int pUsuario, const QString &, const QString &, int AOperacaoAnterior) override {
    Chamadas << QStringLiteral("%1/%2/%3 %4%5 %6 %7")
                    .arg(Empresa)
                    .arg(Revenda)
                    .arg(FatOperacao)
                    .arg(NotaFatura, TipoIntegracao)
                    .arg(pUsuario)
                    .arg(AOperacaoAnterior);
    return Resposta;
  }
  bool Resposta;
  QStringList Chamadas;
};

struct OficinaDuble : TdmOficinaServer {
  using TdmOficinaServer::TdmOficinaServer;
  bool TransacionaNotaRemessaRetorno(data::Connection &, int, int, int PContatoNF, double PNumeroNota, int,
                                     const QString &, const QString &, const QString &POperacao, const QString &,
                                     const QString &, QString &PMensagem, const QString &PTipoBalcao) override {
    Chamadas << QStringLiteral("%1 %2 %3 [%4]").arg(PContatoNF).arg(PNumeroNota).arg(POperacao, PTipoBalcao);
    PMensagem.clear();
    return false;
  }
  QStringList Chamadas;
};

class FinalizacaoConsolidacao : public NotasEntrada {
 protected:
  void SetUp() override {
    NotasEntrada::SetUp();
    for (int item = 101; item <= 106; ++item)
      Executa(QStringLiteral("insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
                             "VAL_ESTOQUE_SEM_ICMSRET) values (1, 2, %1, 10, 500, 500)")
                  .arg(item));
    ModulosServidor::Cria(dm.SQLConnection);
  }
  void TearDown() override {
    ModulosServidor::Libera();
    NotasEntrada::TearDown();
  }
  // The server operation on one invoice, as the entry screen calls it for the golden invoices.
  bool Consolida(int Numero, bool Gravar = true, bool Imprime = false, const char *Tipo = "E01") {
    data::ClientDataSet nota, vazio;
    Pacote(nota, Numero, QString::fromLatin1(Tipo));
    return geral->Servidor().ValidaItensNotaEntrada(nota, vazio, Gravar, Imprime, false, false, false, 0, 0, false,
                                                    false, 0, false, false, false, false, true, false, false, false,
                                                    erro, &cb, false, true, 0);
  }
  QString Status(int Numero) {
    return Le(QStringLiteral("select STATUS from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = %1").arg(Numero))
        .toString();
  }
  // "item:quantity/value/value without retained ICMS/retained ICMS" of the parts in stock.
  QString Estoque() {
    return PrimeiraColuna(QStringLiteral("select ITEM_ESTOQUE || ':' || coalesce(QTD_CONTABIL, 0) || '/' || "
                                         "coalesce(VAL_ESTOQUE, 0) || '/' || coalesce(VAL_ESTOQUE_SEM_ICMSRET, 0) || "
                                         "'/' || coalesce(VAL_ICMS_RETIDO, 0) from PEC_ITEM_REVENDA order by 1"))
        .join(u' ');
  }
  // The stock the golden invoices should leave: 10 units worth 500 of each part before them.
  QString EstoqueEsperado() {
    return PrimeiraColuna(QStringLiteral("select R.ITEM_ESTOQUE || ':' || cast(10 + sum(coalesce(I.QUANTIDADE, 0)) "
                                         "as numeric(15,2)) || '/' || (500 + sum(coalesce(I.VAL_CUSTO_MEDIO, 0))) || "
                                         "'/' || cast(500 + sum(coalesce(I.VAL_CUSTO_MEDIO_SEM_ICMSRET, 0)) as "
                                         "numeric(15,2)) || '/' || "
                                         "sum(coalesce(I.VAL_ICMS_RETIDO, 0)) from PEC_ITEM_REVENDA R left join "
                                         "FAT_MOVIMENTO_ITEM I on I.ITEM_ESTOQUE = R.ITEM_ESTOQUE group by "
                                         "R.ITEM_ESTOQUE order by 1"))
        .join(u' ');
  }
  static const char *Tipo(int Numero) { return Numero == 1003 ? "E03" : Numero == 1004 ? "E02" : "E01"; }
  IntegracaoDuble &InstalaIntegracao(bool Resposta) {
    auto d = std::make_unique<IntegracaoDuble>(Resposta);
    IntegracaoDuble &r = *d;
    ModulosServidor::InstalaIntegracaoFinanceira(std::move(d));
    return r;
  }
  QString Mensagens() const { return cb.textos.join(u'\n'); }

  bool erro = false;
  testsupport::MensagensCallback cb;
};

TEST_F(FinalizacaoConsolidacao, NotasDeOuroGravadasEDepoisCanceladas) {
  const QString antes = Estoque();
  for (int numero : {1001, 1002, 1003, 1004, 1005}) {
    SCOPED_TRACE(numero);
    ASSERT_TRUE(Consolida(numero, true, false, Tipo(numero))) << Mensagens().toStdString();
    EXPECT_FALSE(erro) << Mensagens().toStdString();
    EXPECT_EQ(Status(numero), "F");
  }
  // Each part took in the quantity and the average cost its consolidated lines carry.
  EXPECT_EQ(Estoque(), EstoqueEsperado());
  EXPECT_NE(Estoque(), antes);

  // Each cancellation, committed on its own, gives the stock back.
  for (int numero : {1005, 1004, 1003, 1002, 1001}) {
    SCOPED_TRACE(numero);
    dm.SQLConnection.StartTransaction();
    EXPECT_EQ(ModulosServidor::Peca().TransacionaNota(
                  dm.SQLConnection, 1, 2, numero, QStringLiteral("1"), QString::fromLatin1(Tipo(numero)),
                  0, QStringLiteral("INTERBASE"), QStringLiteral("C"), QStringLiteral("10/01/2026 10:00:00"), nullptr,
                  QStringLiteral("null"), true),
              0)
        << ModulosServidor::Peca().MsgErroTransacao.toStdString();
    dm.SQLConnection.Commit();
    EXPECT_EQ(Status(numero), "C");
  }
  EXPECT_EQ(Estoque(), antes);
}

// The real financial integration writes the supplier's payable of a golden invoice in the same
// transaction: one instalment on the invoice's total, due 30 days after its document date.
TEST_F(FinalizacaoConsolidacao, NotaDeOuroGravaSeuTituloAPagar) {
  for (const char *sql : {
           "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (40, 'Fornecedor', 'J')",
           "insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO) values (1, 2, 3, 'O')",
           "insert into FIN_PARAMETRO (EMPRESA, REVENDA, TITULO_PECA_SERVICO_SEPARADO) values (1, 2, 'N')",
           "insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, TIPO_PAGTO) values "
           "(1, 42, '30 DIAS', 'F')",
           "insert into FAT_CONDICAO_DIAS (EMPRESA, CONDICAO, QUANTIDADE_DIAS, PERAMORTIZA) values (1, 42, 30, 100)",
           "insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONTADOR, CONDICAO, VAL_OPERACAO_CONDICAO) "
           "values (1, 2, 4001, 1, 42, 960)",
           "update FAT_MOVIMENTO_CAPA set CLIENTE = 40, DEPARTAMENTO = 3, OPERACAO = 5001, FATOPERACAO = 4001, "
           "USUARIO = 7, DTA_ENTRADA_SAIDA = '2026-01-05', DTA_DOCUMENTO = '2026-01-05' where NUMERO_NOTA_FISCAL = 1001",
       })
    Executa(QString::fromUtf8(sql));
  ASSERT_TRUE(Consolida(1001)) << Mensagens().toStdString();
  EXPECT_FALSE(erro) << Mensagens().toStdString();
  EXPECT_EQ(Status(1001), "F");
  EXPECT_EQ(PrimeiraColuna(QStringLiteral("select TITULO || '/' || DUPLICATA || ' ' || TIPO || ' ' || CLIENTE || ' ' "
                                          "|| VAL_TITULO || ' ' || cast(cast(DTA_VENCIMENTO as date) as varchar(10)) "
                                          "from FIN_TITULO order by TITULO, DUPLICATA")),
            QStringList({"1001/01 CP 40 960.00 2026-02-04"}));
}

TEST_F(FinalizacaoConsolidacao, PostagemRecusadaDesfazTudoEAvisa) {
  IntegracaoDuble &integracao = InstalaIntegracao(true);
  // The posting cannot raise the stock of part 102: its step raises and the posting answers 3.
  Executa(QStringLiteral("alter table PEC_ITEM_REVENDA add constraint CK_TESTE_ESTOQUE check (ITEM_ESTOQUE <> 102 or "
                         "QTD_CONTABIL <= 10)"));
  const QString antes = Estoque();
  EXPECT_TRUE(Consolida(1001));
  EXPECT_TRUE(erro);
  ASSERT_GE(cb.textos.size(), 2);
  EXPECT_TRUE(cb.textos[cb.textos.size() - 2].startsWith(QStringLiteral("mtError#$#"))) << Mensagens().toStdString();
  EXPECT_NE(cb.textos[cb.textos.size() - 2], QStringLiteral("mtError#$#"));

  EXPECT_EQ(cb.textos.last(), QStringLiteral("mtError#$#[Erro 2113] Erro na Chamada à Transaciona Nota."));
  EXPECT_EQ(Status(1001), "A");
  EXPECT_EQ(Estoque(), antes);
  EXPECT_TRUE(integracao.Chamadas.isEmpty());
  EXPECT_FALSE(dm.SQLConnection.InTransaction());
}

TEST_F(FinalizacaoConsolidacao, IntegracaoRecusadaDesfazAPostagem) {
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO = 4001, OPERACAO = 5001"));
  IntegracaoDuble &integracao = InstalaIntegracao(false);
  const QString antes = Estoque();
  EXPECT_TRUE(Consolida(1001));
  EXPECT_TRUE(erro);
  EXPECT_EQ(cb.textos.last(), QStringLiteral("mtError#$#[Erro 2114] Erro na Chamada à Integração Financeira."));
  EXPECT_EQ(integracao.Chamadas, QStringList({"1/2/4001 SN -1 -1"}));
  EXPECT_EQ(Status(1001), "A");
  EXPECT_EQ(Estoque(), antes);
  EXPECT_FALSE(dm.SQLConnection.InTransaction());
}

TEST_F(FinalizacaoConsolidacao, TituloDeFaturamentoDeFabricaAbertoDispensaAIntegracao) {
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO = 4001, OPERACAO = 5001"));
  Executa(QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, OPERACAO, "
                         "SITUACAO_FAT_FABRICA) values (1, 2, 1, '01', 1, 'CP', 5001, 'A')"));
  IntegracaoDuble &integracao = InstalaIntegracao(false);
  EXPECT_TRUE(Consolida(1001));
  EXPECT_FALSE(erro) << Mensagens().toStdString();
  EXPECT_TRUE(integracao.Chamadas.isEmpty());
  EXPECT_EQ(Status(1001), "F");
}

TEST_F(FinalizacaoConsolidacao, AtendimentoDeCampoVaiParaAOficina) {
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 300 where NUMERO_NOTA_FISCAL = 1001"));
  Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, TIPO_ATENDIMENTO) values "
                         "(1, 2, 300, 'R')"));
  auto oficina = std::make_unique<OficinaDuble>(dm.SQLConnection);
  OficinaDuble &o = *oficina;
  ModulosServidor::InstalaOficina(std::move(oficina));
  IntegracaoDuble &integracao = InstalaIntegracao(true);
  const QString antes = Estoque();
  EXPECT_TRUE(Consolida(1001));
  EXPECT_TRUE(erro);
  EXPECT_EQ(o.Chamadas, QStringList({"300 1001 D []"}));
  // No reason from the workshop: only the numbered message.
  EXPECT_EQ(cb.textos.filter(QStringLiteral("mtError")),
            QStringList({"mtError#$#[Erro 2113] Erro na Chamada à Transaciona Nota."}));
  EXPECT_EQ(Estoque(), antes);
  EXPECT_EQ(Status(1001), "A");
  EXPECT_TRUE(integracao.Chamadas.isEmpty());
}

TEST_F(FinalizacaoConsolidacao, ImpressaoOuSemGravarNaoAbremTransacao) {
  IntegracaoDuble &integracao = InstalaIntegracao(true);
  const QString antes = Estoque();
  for (const auto &[gravar, imprime] : {std::pair{false, false}, std::pair{true, true}}) {
    SCOPED_TRACE(gravar);
    EXPECT_TRUE(Consolida(1001, gravar, imprime)) << Mensagens().toStdString();
    EXPECT_EQ(Status(1001), "A");
  }
  EXPECT_EQ(Estoque(), antes);
  EXPECT_TRUE(integracao.Chamadas.isEmpty());
}

// Parts 101 and 102 lose their relation rows: the second pass finds no record for their lines.
// Recorded, the invoice would reach the stock with two lines whose cost was never written, so it
// stops naming both; a run that does not record goes on and names them in a notice.
TEST_F(FinalizacaoConsolidacao, ItensSemRelacaoNaoEntramCalados) {
  IntegracaoDuble &integracao = InstalaIntegracao(true);
  Executa(QStringLiteral("delete from PEC_ITEM_RELACAO where ITEM_PUBLICO in (101, 102)"));
  const QString antes = Estoque();
  EXPECT_FALSE(Consolida(1002));
  EXPECT_TRUE(erro);
  EXPECT_EQ(cb.textos, QStringList({"mtError#$#O(s) item(ns) [101, 102] não pode(m) ser movimentado(s), pois não "
                                    "possui(em) relação com item de estoque cadastrada.\r\n\r\nConsolidação não "
                                    "será executada!"}));
  EXPECT_EQ(Status(1002), "A");
  EXPECT_EQ(Estoque(), antes);
  EXPECT_TRUE(integracao.Chamadas.isEmpty());
  EXPECT_FALSE(dm.SQLConnection.InTransaction());

  // Without recording, and recording to print: a notice, and the run goes on.
  for (const auto &[gravar, imprime] : {std::pair{false, false}, std::pair{true, true}}) {
    SCOPED_TRACE(gravar);
    erro = false;
    cb.textos.clear();
    EXPECT_TRUE(Consolida(1002, gravar, imprime)) << Mensagens().toStdString();
    EXPECT_FALSE(erro);
    EXPECT_EQ(cb.textos.filter(QStringLiteral("relação")),
              QStringList({"mtWarning#$#O(s) item(ns) [101, 102] não possui(em) relação com item de estoque "
                           "cadastrada: seus valores e custo não foram calculados."}));
    EXPECT_EQ(PrimeiraColuna(QStringLiteral("select ITEM_ESTOQUE || ':' || coalesce(CALCULADO, '-') from "
                                            "FAT_MOVIMENTO_ITEM where NUMERO_NOTA_FISCAL = 1002 order by ORDEM")),
              QStringList({"101:-", "102:-", "103:S"}));
    EXPECT_EQ(Status(1002), "A");
  }
  EXPECT_EQ(Estoque(), antes);
  EXPECT_TRUE(integracao.Chamadas.isEmpty());
}

TEST_F(FinalizacaoConsolidacao, TesteDeCustoOlhaTodosOsItens) {
  const consolidacao::TModuloConsolidacao s = udmGeral::ModuloConsolidacao(geral->Servidor());
  // An earlier negative cost stops although the last one is positive; the first one is named.
  EXPECT_FALSE(consolidacao::TesteCustoMedio(s, 0, {500, -123456, -7, 300}, erro, &cb));
  EXPECT_TRUE(erro);
  EXPECT_EQ(cb.textos, QStringList({"mtError#$#A Nota Fiscal gerou custo médio negativo [-1.234,56].\r\n"
                                    "A operação não será efetuada."}));

  // A return whose original invoice came to nothing, where the workshop allows zeroed orders:
  // the negative cost is taken as 0.
  bool outroErro = false;
  Executa(QStringLiteral("insert into OFI_PARAMETRO (EMPRESA, REVENDA, BLOQUEAR_OS_ZERADA) values (1, 2, 'N')"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set CONTATO = 55, FATOPERACAO_ORIGINAL = 900 where "
                         "NUMERO_NOTA_FISCAL = 1004"));
  Executa(QStringLiteral("update FAT_MOVIMENTO_CAPA set FATOPERACAO = 900, TOT_NOTA_FISCAL = 0, VALDESCONTO = 0 where "
                         "NUMERO_NOTA_FISCAL = 1005"));
  EXPECT_TRUE(consolidacao::TesteCustoMedio(s, 55, {-500, 100}, outroErro, &cb));
  EXPECT_FALSE(outroErro);
  EXPECT_TRUE(consolidacao::TesteCustoMedio(s, 0, {0, 100}, outroErro, &cb));
}

}  // namespace

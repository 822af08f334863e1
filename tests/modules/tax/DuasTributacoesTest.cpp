// Parts kept under two taxations on a real database and a loopback web API: the batch balances
// (to the balance's four decimals, logged, nothing with the switch off, order returns and removals, budget lines),
// the bindings of workshop, budget and invoice lines to the oldest batch, the six routes with
// their success tests, error texts, error files and the one warning of a transport failure, and
// the query screen opened through a private page that keeps the password off the command line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include "common/json/DataSetJSON.h"
#include "modules/general/udmGeral.h"
#include "modules/tax/twotax/Bitributacao.h"
#include "modules/tax/twotax/LogBitributacao.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/os/Launcher.h"
#include "platform/runtime/Exceptions.h"
#include "tests/modules/FuncoesGeraisFixture.h"
#include "tests/support/ServidorHTTPSLocal.h"

using Resposta = ServidorHTTPLocal::Resposta;
using Pedido = ServidorHTTPLocal::Pedido;

namespace {

class DuasTributacoes : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    ASSERT_TRUE(logs.isValid());
    qputenv("QELVADI_PASTA_LOGS_BITRIBUTACAO", logs.path().toUtf8());
    apl.SetBitributacao(true);
    apl.SetURL_API_QUOR(QString::fromStdString(api.url()));
    apl.SetAutenticaQuorDMS(false);
    geral = std::make_unique<TdmGeral>();
    ExecutaVarios({
        "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, 100, 'A-100')",
        // two batches of part 100: the older with 3 units, the newer with 10
        "insert into PEC_PECA_DUAS_TRIBUTACOES (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM_ITEM_NF, ITEM_ESTOQUE, QTDE_SALDO, DATA_HORA_ENTRADA_SAIDA, "
        "OPERACAO_ENTRADA_SAIDA, STATUS, NFE_CHAVE_ACESSO, CODTRIBUTACAO_ITEM, CODFISCAL_OPERACAO) values "
        "(1, 2, 500, '1', 'E01', 1, 1, 100, 3, '2026-01-10 08:00:00', 'E', 'F', 'CH500', 60, 1102)",
        "insert into PEC_PECA_DUAS_TRIBUTACOES (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, ORDEM_ITEM_NF, ITEM_ESTOQUE, QTDE_SALDO, DATA_HORA_ENTRADA_SAIDA, "
        "OPERACAO_ENTRADA_SAIDA, STATUS) values (1, 2, 600, '1', 'E01', 1, 1, 100, 10, '2026-03-01 08:00:00', 'E', 'F')",
    });
  }
  void TearDown() override {
    os::RemovePrivatePages();
    geral.reset();
    qunsetenv("QELVADI_PASTA_LOGS_BITRIBUTACAO");
    FuncoesBanco::TearDown();
  }
  QString Saldos() {
    return Lista(QStringLiteral(
        "select cast(cast(QTDE_SALDO as numeric(15,2)) as varchar(20)) from PEC_PECA_DUAS_TRIBUTACOES order by "
        "NUMERO_NOTA_FISCAL"));
  }
  // A sale of company 1, dealership 2, series 1, transaction V21, first line.
  static TNFRequest_bitributacao Requisicao(int Nota) {
    TNFRequest_bitributacao r;
    r.Empresa = 1;
    r.Revenda = 2;
    r.NumeroNotaFiscal = Nota;
    r.SerieNotaFiscal = QStringLiteral("1");
    r.TipoTransacao = QStringLiteral("V21");
    r.Contador = 1;
    return r;
  }
  // Request 1, line 4 of work order 300 of contact 77, company 1, dealership 2.
  static TNFRequest_Bitrib_Oficina RequisicaoOficina() {
    TNFRequest_Bitrib_Oficina r;
    r.Empresa = 1;
    r.Revenda = 2;
    r.Contato = 77;
    r.NroDocumento = 300;
    r.NroSolicitacao = 1;
    r.NroLancamento = 4;
    r.TipoAtendimento = QStringLiteral("O");
    return r;
  }
  QString LogProcesso() {
    QFile f(Bitributacao::ArquivoLogProcesso());
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  }
  QStringList ArquivosErro() {
    return QDir(Bitributacao::PastaErros()).entryList({QStringLiteral("*.txt")}, QDir::Files);
  }

  QTemporaryDir logs;
  std::map<std::string, Resposta> respostas;  // by path; missing: 404 with a text body
  ServidorHTTPSLocal api{[this](const Pedido &p) {
    auto r = respostas.find(p.caminho);
    if (r != respostas.end()) return r->second;
    Resposta n;
    n.status = 404;
    n.motivo = "Not Found";
    n.tipo = "text/plain";
    n.corpo = "rota desconhecida";
    return n;
  }};
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
  os::RecordingLauncher navegador;
  os::ScopedLauncher escopoNavegador{navegador};
  std::unique_ptr<TdmGeral> geral;
};

Resposta Ok(const std::string &corpo) {
  Resposta r;
  r.corpo = corpo;
  return r;
}

TEST_F(DuasTributacoes, SaldosComLog) {
  TBitributacaoMetodos m(Unidade());
  m.SubtraiQuantidadePecPecaDuasTributacoes(1, 2, 600, "1", "E01", 1, 100, 1, 2.346);
  m.SomaQuantidadePecPecaDuasTributacoes(1, 2, 500, "1", "E01", 1, 100, 1, 1.004);
  EXPECT_EQ(Saldos(), QStringLiteral("4.00 7.65"));
  const QString log = LogProcesso();
  EXPECT_TRUE(log.contains(QStringLiteral("SQL TdmGeralServer.SubtraiQuantidadePecPecaDuasTributacoes  update "
                                          "PEC_PECA_DUAS_TRIBUTACOES    set QTDE_SALDO = QTDE_SALDO - 2.346 where")))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("QTDE_SALDO = QTDE_SALDO + 1.004 where EMPRESA = 1")));
  m.SubtraiQuantidadePecPecaDuasTributacoes(1, 2, 600, "1' or '1'='1", "E01", 1, 100, 1, 1);  // quoted: no row
  EXPECT_EQ(Saldos(), QStringLiteral("4.00 7.65"));

  apl.SetBitributacao(false);
  const qint64 tamanho = QFileInfo(Bitributacao::ArquivoLogProcesso()).size();
  m.SubtraiQuantidadePecPecaDuasTributacoes(1, 2, 600, "1", "E01", 1, 100, 1, 5);
  EXPECT_TRUE(m.DevolveItemOS(1, 2, 77, 1, 1, 5));
  EXPECT_TRUE(m.ExclusaoItemOS(1, 2, 77, 1, 0));
  EXPECT_EQ(Saldos(), QStringLiteral("4.00 7.65"));
  EXPECT_EQ(QFileInfo(Bitributacao::ArquivoLogProcesso()).size(), tamanho);
}

// Workshop quantities carry thousandths and the balance four decimals: a batch of 3 used twice
// by 1.125 and once by 0.75 is spent to nothing, not left at -0.01 (1.13 twice), and a removed
// line of 1.125 gives back 1.125.
TEST_F(DuasTributacoes, SaldoMovidoPelaQuantidadeInteira) {
  TBitributacaoMetodos m(Unidade());
  for (double q : {1.125, 1.125, 0.75}) m.SubtraiQuantidadePecPecaDuasTributacoes(1, 2, 500, "1", "E01", 1, 100, 1, q);
  const QString saldos = QStringLiteral(
      "select cast(QTDE_SALDO as varchar(20)) from PEC_PECA_DUAS_TRIBUTACOES order by NUMERO_NOTA_FISCAL");
  EXPECT_EQ(Lista(saldos), QStringLiteral("0.0000 10.0000"));
  EXPECT_TRUE(LogProcesso().contains(QStringLiteral("QTDE_SALDO = QTDE_SALDO - 1.125 where")));
  EXPECT_TRUE(LogProcesso().contains(QStringLiteral("QTDE_SALDO = QTDE_SALDO - 0.75 where")));

  ExecutaVarios({
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "ITEM_ESTOQUE, QUANTIDADE) values (1, 2, 300, 1, 1, 77, 1, 100, 1.125)",
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "ITEM_ESTOQUE, QUANTIDADE, QTD_DEVOLVIDA) values (1, 2, 300, 2, 2, 77, 1, 100, 2.5, 0.125)",
      "insert into OFI_PECA_OS_MAISTRIB (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 300, 1, 77, 1, 1, 2, 500, '1', 'E01', 1, 1)",
      "insert into OFI_PECA_OS_MAISTRIB (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 300, 2, 77, 1, 1, 2, 600, '1', 'E01', 1, 1)",
  });
  ASSERT_TRUE(m.ExclusaoItemOS(1, 2, 77, 1, 0));
  EXPECT_EQ(Lista(saldos), QStringLiteral("1.1250 12.3750"));
}

TEST_F(DuasTributacoes, DevolucaoExclusaoEOrcamento) {
  ExecutaVarios({
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "ITEM_ESTOQUE, QUANTIDADE, QTD_DEVOLVIDA) values (1, 2, 300, 1, 1, 77, 1, 100, 3, 1)",
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "ITEM_ESTOQUE, QUANTIDADE) values (1, 2, 300, 2, 2, 77, 1, 100, 2)",
      "insert into OFI_PECA_OS_MAISTRIB (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 300, 1, 77, 1, 1, 2, 500, '1', 'E01', 1, 1)",
      "insert into OFI_PECA_OS_MAISTRIB (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 300, 2, 77, 1, 1, 2, 600, '1', 'E01', 1, 1)",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, ITEM_ESTOQUE, "
      "QTD_ALOCADA) values (1, 2, 78, 1, 5, 100, 2.4)",
      "insert into OFI_ORCAMENTO_MAISTRIB (EMPRESA, REVENDA, NRO_ORCAMENTO, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 900, 5, 78, 1, 1, 2, 600, '1', 'E01', 1, 1)",
  });
  TBitributacaoMetodos m(Unidade());
  EXPECT_TRUE(m.DevolveItemOS(1, 2, 77, 1, 1, 1.5));
  EXPECT_EQ(Saldos(), QStringLiteral("4.50 10.00"));
  // Launch 0: every line of the request gives back what it still holds (2 and 2) and loses its binding.
  EXPECT_TRUE(m.ExclusaoItemOS(1, 2, 77, 1, 0));
  EXPECT_EQ(Saldos(), QStringLiteral("6.50 12.00"));
  EXPECT_EQ(Lista(QStringLiteral("select count(*) from OFI_PECA_OS_MAISTRIB")), QStringLiteral("0"));

  // The budget line's 2.4 allocated units move the balance by 2.4, out and back.
  EXPECT_TRUE(m.Orcamento_OperacoesNaPecPecaDuasTrib(1, 2, 78, 900, 1, 5, 100, "S"));
  EXPECT_EQ(Saldos(), QStringLiteral("6.50 9.60"));
  EXPECT_TRUE(m.Orcamento_OperacoesNaPecPecaDuasTrib(1, 2, 78, 900, 1, 5, 100, "D"));
  EXPECT_EQ(Saldos(), QStringLiteral("6.50 12.00"));
}

// Request 0 removes every line of the contact: the bindings it gives back go with them, or a
// second removal would give the same units back again.
TEST_F(DuasTributacoes, ExclusaoDeTodasAsRequisicoesDoContato) {
  ExecutaVarios({
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "ITEM_ESTOQUE, QUANTIDADE, QTD_DEVOLVIDA) values (1, 2, 300, 1, 1, 77, 1, 100, 3, 1)",
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "ITEM_ESTOQUE, QUANTIDADE) values (1, 2, 300, 2, 1, 77, 2, 100, 1.5)",
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "ITEM_ESTOQUE, QUANTIDADE) values (1, 2, 301, 1, 1, 88, 1, 100, 4)",
      "insert into OFI_PECA_OS_MAISTRIB (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 300, 1, 77, 1, 1, 2, 500, '1', 'E01', 1, 1)",
      "insert into OFI_PECA_OS_MAISTRIB (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 300, 1, 77, 2, 1, 2, 600, '1', 'E01', 1, 1)",
      // another contact's line, untouched
      "insert into OFI_PECA_OS_MAISTRIB (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E) values (1, 2, 301, 1, 88, 1, 1, 2, 600, '1', 'E01', 1, 1)",
  });
  TBitributacaoMetodos m(Unidade());
  for (int vez = 1; vez <= 2; ++vez) {
    EXPECT_TRUE(m.ExclusaoItemOS(1, 2, 77, 0, 0)) << vez;
    // 3 - 1 back to the batch of 3 units, 1.5 to the batch of 10, once
    EXPECT_EQ(Saldos(), QStringLiteral("5.00 11.50")) << vez;
    EXPECT_EQ(Lista(QStringLiteral("select CONTATO from OFI_PECA_OS_MAISTRIB")), QStringLiteral("88")) << vez;
  }
}

// A removal or return that fails part of the way moves no batch: units given back while the
// binding stayed were given back again by the next removal. Here the bindings refuse to go, after
// both lines gave their 2 units back.
TEST_F(DuasTributacoes, FalhaNoCaminhoNaoMoveLoteNenhum) {
  ExecutaVarios({
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "ITEM_ESTOQUE, QUANTIDADE) values (1, 2, 300, 1, 1, 77, 1, 100, 2)",
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "ITEM_ESTOQUE, QUANTIDADE) values (1, 2, 300, 2, 2, 77, 1, 100, 2)",
      "insert into OFI_PECA_OS_MAISTRIB (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E, QTDE_UTILIZADA) values (1, 2, 300, 1, 77, 1, 1, 2, 500, '1', 'E01', 1, 1, 2)",
      "insert into OFI_PECA_OS_MAISTRIB (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, TIPO_TRANSACAO_E, "
      "CONTADOR_E, ORDEM_ITEM_NF_E, QTDE_UTILIZADA) values (1, 2, 300, 2, 77, 1, 1, 2, 600, '1', 'E01', 1, 1, 2)",
      "create exception E_TST_VINCULO 'vinculo preso'",
      "create trigger T_TST_VINCULO for OFI_PECA_OS_MAISTRIB before delete as begin exception E_TST_VINCULO; end",
  });
  const QString vinculos = QStringLiteral(
      "select cast(cast(QTDE_UTILIZADA as numeric(15,2)) as varchar(20)) from OFI_PECA_OS_MAISTRIB order by "
      "NRO_LANCAMENTO");
  TBitributacaoMetodos m(Unidade());
  EXPECT_FALSE(m.ExclusaoItemOS(1, 2, 77, 1, 0));
  EXPECT_EQ(Saldos(), QStringLiteral("3.00 10.00"));
  EXPECT_EQ(Lista(vinculos), QStringLiteral("2.00 2.00"));
  // A return whose binding cannot keep what it gave back leaves the batch too.
  ExecutaVarios({"alter table OFI_PECA_OS_MAISTRIB add constraint CK_TST_TOMADO check (QTDE_UTILIZADA >= 2)"});
  EXPECT_FALSE(m.DevolveItemOS(1, 2, 77, 1, 1, 1));
  EXPECT_EQ(Saldos(), QStringLiteral("3.00 10.00"));
  EXPECT_EQ(Lista(vinculos), QStringLiteral("2.00 2.00"));
}

TEST_F(DuasTributacoes, LinhaDeOficinaPeloLoteMaisAntigo) {
  TNFRequest_Bitrib_Oficina r = RequisicaoOficina();
  EXPECT_DOUBLE_EQ(f->GravaOficinaMaisTrib(r, 100, 5), 3);  // the older batch, 3 of 5
  EXPECT_EQ(Saldos(), QStringLiteral("0.00 10.00"));
  EXPECT_EQ(Lista(QStringLiteral("select NRO_LANCAMENTO || '/' || NUMERO_NOTA_FISCAL_E || '/' || NFE_CHAVE_ACESSO_E "
                                 "|| '/' || CODFISCAL_OPERACAO_E from OFI_PECA_OS_MAISTRIB")),
            QStringLiteral("4/500/CH500/1102"));
  // Bound already, asked again (twice): no second row and no second use of the units, neither from its
  // batch nor from the newer one that is now the oldest with a balance.
  for (int vez = 1; vez <= 2; ++vez) {
    EXPECT_DOUBLE_EQ(f->GravaOficinaMaisTrib(r, 100, 2), 2) << vez;
    EXPECT_EQ(Lista(QStringLiteral("select count(*) from OFI_PECA_OS_MAISTRIB")), QStringLiteral("1")) << vez;
    EXPECT_EQ(Saldos(), QStringLiteral("0.00 10.00")) << vez;
  }
  // The order's next line is bound to the newer batch and takes its units from it.
  r.NroLancamento = 5;
  EXPECT_DOUBLE_EQ(f->GravaOficinaMaisTrib(r, 100, 2), 2);
  EXPECT_EQ(Lista(QStringLiteral("select NRO_LANCAMENTO || '/' || NUMERO_NOTA_FISCAL_E from OFI_PECA_OS_MAISTRIB "
                                 "order by NRO_LANCAMENTO")),
            QStringLiteral("4/500 5/600"));
  EXPECT_EQ(Saldos(), QStringLiteral("0.00 8.00"));
  EXPECT_TRUE(LogProcesso().contains(QStringLiteral("QUANTIDADE POR NF ENTRADA 2")));

  // Budget: bound once, never lowering a balance; asked again it answers the quantity asked for.
  r.TipoAtendimento = QStringLiteral("P");
  r.NroDocumento = 900;
  EXPECT_DOUBLE_EQ(f->GravaOficinaMaisTrib(r, 100, 5), 5);
  EXPECT_EQ(Lista(QStringLiteral("select NUMERO_NOTA_FISCAL_E from OFI_ORCAMENTO_MAISTRIB")), QStringLiteral("600"));
  EXPECT_DOUBLE_EQ(f->GravaOficinaMaisTrib(r, 100, 7), 7);
  EXPECT_EQ(Lista(QStringLiteral("select count(*) from OFI_ORCAMENTO_MAISTRIB")), QStringLiteral("1"));
  EXPECT_EQ(Saldos(), QStringLiteral("0.00 8.00"));

  EXPECT_DOUBLE_EQ(f->GravaOficinaMaisTrib(r, 999, 1), 0);  // a part without batches

  // From the request: its first part line takes its launch and is bound to the batch.
  Executa(QStringLiteral("insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, "
                         "ITEM_ESTOQUE, QUANTIDADE) values (1, 2, 77, 3, 12, 100, 1)"));
  r.NroSolicitacao = 3;
  r.NroLancamento = 0;
  f->ChamaGravaOSPecPecaDuasTributacoes(r);
  EXPECT_EQ(r.NroLancamento, 12);
  EXPECT_EQ(Lista(QStringLiteral("select NRO_LANCAMENTO from OFI_ORCAMENTO_MAISTRIB where NRO_SOLICITACAO = 3")),
            QStringLiteral("12"));

  // A request without part lines: only the log lines.
  r.NroSolicitacao = 9;
  f->ChamaGravaOSPecPecaDuasTributacoes(r);
  EXPECT_EQ(Saldos(), QStringLiteral("0.00 8.00"));
}

// A line larger than its batch takes only the batch's balance, and gives back no more than it
// took: returned units first, while the line still holds units of the batch, then what is left on
// its removal.
TEST_F(DuasTributacoes, LinhaMaiorQueOLoteDevolveSoOQueTomou) {
  ExecutaVarios({
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "ITEM_ESTOQUE, QUANTIDADE) values (1, 2, 300, 1, 4, 77, 1, 100, 5)",
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
      "ITEM_ESTOQUE, QUANTIDADE) values (1, 2, 300, 2, 5, 77, 1, 100, 2.5)",
  });
  TNFRequest_Bitrib_Oficina r = RequisicaoOficina();
  EXPECT_DOUBLE_EQ(f->GravaOficinaMaisTrib(r, 100, 5), 3);  // 3 of 5 from the older batch
  r.NroLancamento = 5;
  EXPECT_DOUBLE_EQ(f->GravaOficinaMaisTrib(r, 100, 2.5), 2.5);  // the newer batch
  EXPECT_EQ(Saldos(), QStringLiteral("0.00 7.50"));
  EXPECT_EQ(Lista(QStringLiteral("select NRO_LANCAMENTO || '/' || cast(QTDE_UTILIZADA as numeric(15,2)) from "
                                 "OFI_PECA_OS_MAISTRIB order by NRO_LANCAMENTO")),
            QStringLiteral("4/3.00 5/2.50"));

  TBitributacaoMetodos m(Unidade());
  EXPECT_TRUE(m.DevolveItemOS(1, 2, 77, 1, 4, 1));  // 1 of the 3 it took
  EXPECT_EQ(Saldos(), QStringLiteral("1.00 7.50"));
  Executa(QStringLiteral("update OFI_PECA_OS set QTD_DEVOLVIDA = 1 where NRO_LANCAMENTO = 4"));
  EXPECT_TRUE(m.DevolveItemOS(1, 2, 77, 1, 5, 3));  // more than the line took: its 2.5
  EXPECT_EQ(Saldos(), QStringLiteral("1.00 10.00"));
  // Removal: the line of 5 less 1 returned gives back the 2 it still holds, not 4; the other
  // line, all given back, nothing.
  EXPECT_TRUE(m.ExclusaoItemOS(1, 2, 77, 1, 0));
  EXPECT_EQ(Saldos(), QStringLiteral("3.00 10.00"));
  EXPECT_EQ(Lista(QStringLiteral("select count(*) from OFI_PECA_OS_MAISTRIB")), QStringLiteral("0"));
}

TEST_F(DuasTributacoes, TodasAsLinhasDaRequisicao) {
  // A budget request of two lines of the part: each is bound, the second to the newer batch as
  // the budget uses the older one already; no balance moves.
  ExecutaVarios({
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, ITEM_ESTOQUE, "
      "QUANTIDADE, SITUACAO) values (1, 2, 77, 5, 22, 100, 1, 1)",
      "insert into OFI_PECA_SOLICITADA (EMPRESA, REVENDA, CONTATO, NRO_SOLICITACAO, NRO_LANCAMENTO, ITEM_ESTOQUE, "
      "QUANTIDADE, SITUACAO) values (1, 2, 77, 5, 21, 100, 1, 1)",
  });
  TNFRequest_Bitrib_Oficina r = RequisicaoOficina();
  r.TipoAtendimento = QStringLiteral("P");
  r.NroDocumento = 900;
  r.NroSolicitacao = 5;
  r.NroLancamento = 0;
  f->ChamaGravaOSPecPecaDuasTributacoes(r);
  EXPECT_EQ(Lista(QStringLiteral("select NRO_LANCAMENTO || '/' || NUMERO_NOTA_FISCAL_E from OFI_ORCAMENTO_MAISTRIB "
                                 "order by NRO_LANCAMENTO")),
            QStringLiteral("21/500 22/600"));
  EXPECT_EQ(Saldos(), QStringLiteral("3.00 10.00"));

  // Work order 300's request 2 holds two lines of the part: 2 units, then 4.5. The first takes 2
  // of the older batch's 3; the second is bound to the same batch, still the oldest with a
  // balance, and takes its last unit.
  ExecutaVarios({
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, "
      "QUANTIDADE) values (1, 2, 300, 7, 77, 2, 100, 4.5)",
      "insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, ITEM_ESTOQUE, "
      "QUANTIDADE) values (1, 2, 300, 6, 77, 2, 100, 2)",
  });
  r = RequisicaoOficina();
  r.NroSolicitacao = 2;
  r.NroLancamento = 0;
  f->ChamaGravaOSPecPecaDuasTributacoes(r);
  const QString ligadas = QStringLiteral("select NRO_LANCAMENTO || '/' || NUMERO_NOTA_FISCAL_E from "
                                         "OFI_PECA_OS_MAISTRIB order by NRO_LANCAMENTO");
  EXPECT_EQ(Lista(ligadas), QStringLiteral("6/500 7/500"));
  EXPECT_EQ(Saldos(), QStringLiteral("0.00 10.00"));
  // Asked again, the bound lines take nothing more.
  f->ChamaGravaOSPecPecaDuasTributacoes(r);
  EXPECT_EQ(Lista(ligadas), QStringLiteral("6/500 7/500"));
  EXPECT_EQ(Saldos(), QStringLiteral("0.00 10.00"));
}

TEST_F(DuasTributacoes, LinhaDeNotaPeloLote) {
  const TNFRequest_bitributacao r = Requisicao(7001);
  EXPECT_DOUBLE_EQ(f->GravaFatMovimentoItemReferencia(r, 100, 1, 2, nullptr, {}, QStringLiteral("E")), 2);
  EXPECT_EQ(Saldos(), QStringLiteral("3.00 10.00"));  // option E: the balance stays
  EXPECT_DOUBLE_EQ(f->GravaFatMovimentoItemReferencia(r, 100, 2, 5, nullptr, {}, QStringLiteral("S")), 3);
  EXPECT_EQ(Saldos(), QStringLiteral("0.00 10.00"));
  EXPECT_EQ(Lista(QStringLiteral("select ORDEM || ':' || REF_NUMERO_NOTA_FISCAL || ':' || REF_ITEM_NF from "
                                 "FAT_MOVIMENTO_ITEM_REFERENCIA order by ORDEM")),
            QStringLiteral("1:500:100 2:500:100"));
  // The same binding again is refused by the database: the balance does not move.
  EXPECT_ANY_THROW(f->GravaFatMovimentoItemReferencia(
      r, 100, 2, 1, nullptr,
      QStringLiteral("select * from PEC_PECA_DUAS_TRIBUTACOES where NUMERO_NOTA_FISCAL = 500"), QStringLiteral("S")));
  EXPECT_EQ(Saldos(), QStringLiteral("0.00 10.00"));
  EXPECT_DOUBLE_EQ(f->GravaFatMovimentoItemReferencia(r, 999, 3, 1, nullptr, {}, QStringLiteral("S")), 100000);
  EXPECT_TRUE(LogProcesso().contains(QStringLiteral("Nao localizamos nota de entrada do item : 999")));
}

// Round invoice numbers and quantities are written in plain decimals, in the log and in the binding
// insert: never in exponent form (1e+06).
TEST_F(DuasTributacoes, NumerosRedondosSemExpoente) {
  ExecutaVarios({"insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, SUBTIPO_TRANSACAO, UTILIZA_OFICINA) "
                 "values ('V30', 'N', 'N')"});
  respostas["/Pecas/PecPecaDuasTributacoes/GravaNotaPecPecaDuasTributacoes"] = Ok(R"({"Codigo":0,"Mensagem":"ok"})");
  f->ChamaGravaNotaPecPecaDuasTributacoes(1, 2, 1000000, "1", "V30", 3);
  EXPECT_TRUE(LogProcesso().contains(QStringLiteral("Inicio Inserção BiTributação - Nota : 1000000 Série: 1")))
      << LogProcesso().toStdString();

  Executa(QStringLiteral("update PEC_PECA_DUAS_TRIBUTACOES set QTDE_SALDO = 3000000 where NUMERO_NOTA_FISCAL = 500"));
  const TNFRequest_bitributacao r = Requisicao(2000000);
  EXPECT_DOUBLE_EQ(f->GravaFatMovimentoItemReferencia(r, 100, 1, 2, nullptr, {}, QStringLiteral("E")), 2);
  EXPECT_TRUE(LogProcesso().contains(QStringLiteral("VALUES (1, 2, 2000000, '1', 'V21', 1, 1, 1, 2, 500, ")));
  EXPECT_EQ(Lista(QStringLiteral("select NUMERO_NOTA_FISCAL from FAT_MOVIMENTO_ITEM_REFERENCIA")),
            QStringLiteral("2000000"));

  TNFRequest_Bitrib_Oficina o = RequisicaoOficina();
  EXPECT_DOUBLE_EQ(f->GravaOficinaMaisTrib(o, 100, 1000000), 1000000);
  EXPECT_TRUE(LogProcesso().contains(QStringLiteral("QUANTIDADE POR NF ENTRADA 1000000")));
}

TEST_F(DuasTributacoes, RotasERetornos) {
  const std::string prefixo = "/Pecas/PecPecaDuasTributacoes/";
  respostas[prefixo + "GravaNotaPecPecaDuasTributacoes"] = Ok(R"({"Codigo":0,"Mensagem":"gravado"})");
  respostas[prefixo + "ExcluiNotaEntrada"] = Ok(R"({"Mensagem":"sem codigo"})");
  respostas[prefixo + "ReprocessaNotasPendentes"] = Ok("[]");
  respostas[prefixo + "CancelaNotaPecPecaDuasTributacoes"] = Ok(R"({"Codigo":3,"Mensagem":"negado","jwt":"eyJhbGciOiJIUzI1"})");
  respostas[prefixo + "SelecionaNotaBiTributacoesPendetes"] =
      Ok(R"({"Codigo":0,"Mensagem":"","NotasPendentes":[{"NumeroNotaFiscal":9,"DataEntradaSaida":"2026-06-01T10:00:00.000"}]})");

  TBitributacaoMetodos m(Unidade());
  using Op = QString (TBitributacaoMetodos::*)(const QString &);
  const struct {
    Op op;
    const char *rota;
  } rotas[] = {
      {&TBitributacaoMetodos::ExclusaoNotaEntrada, "ExcluiNotaEntrada"},
      {&TBitributacaoMetodos::GravaNotaPecPecaDuasTributacoes, "GravaNotaPecPecaDuasTributacoes"},
      {&TBitributacaoMetodos::PermiteCancelarExcluirNotaPecPecaDuasTributacoes,
       "PermiteCancelarExcluirNotaPecPecaDuasTributacoes"},
      {&TBitributacaoMetodos::CancelaNotaPecPecaDuasTributacoes, "CancelaNotaPecPecaDuasTributacoes"},
      {&TBitributacaoMetodos::ReprocessaNotasPendentes, "ReprocessaNotasPendentes"},
      {&TBitributacaoMetodos::SelecionaNotaBiTributacoesPendetes, "SelecionaNotaBiTributacoesPendetes"},
  };
  for (const auto &r : rotas) (m.*r.op)(QStringLiteral("{\"Envio\":1}"));
  const auto pedidos = api.pedidos();
  ASSERT_EQ(pedidos.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(pedidos[i].metodo, "POST");
    EXPECT_EQ(pedidos[i].caminho, prefixo + rotas[i].rota);
    EXPECT_EQ(pedidos[i].corpo, "{\"Envio\":1}");
  }
  EXPECT_EQ(m.FResponse, QStringLiteral(R"({"Codigo":0,"Mensagem":"","NotasPendentes":[{"NumeroNotaFiscal":9,"DataEntradaSaida":"2026-06-01T10:00:00.000"}]})"));
  EXPECT_EQ(m.ChamaGravaOSOfiPecaDuasTributacoes(QStringLiteral("{}")), QString());

  const QString log = LogProcesso();
  EXPECT_TRUE(log.contains(QStringLiteral("Retorno OK gravado")));  // the message, not the whole answer
  EXPECT_TRUE(log.contains(QStringLiteral("Retorno com Erro : {\"Mensagem\":\"sem codigo\"}")));
  EXPECT_TRUE(log.contains(QStringLiteral("Retorno com Erro : {\"Codigo\":3")));
  // A credential in an answer goes into the log cut (the log is in Windows-1252: "…" is 0x85).
  EXPECT_TRUE(log.contains(QStringLiteral("\"jwt\":\"eyJh\u0085\"}"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("eyJhbGciOiJIUzI1")));
  EXPECT_TRUE(log.contains(QStringLiteral("ReprocessaNotasPendentes Retorno n\u00e3o OK []")));
  // The permission route is not served: 404 with a text body, silent apart from the log and one file.
  EXPECT_TRUE(log.contains(QStringLiteral("Erro do retorno do Envio JSON Exception 1:Código Erro:404rota desconhecida}")));
  EXPECT_EQ(ArquivosErro().size(), 1);
  EXPECT_TRUE(roteiro.Shown().isEmpty());

  respostas[prefixo + "ReprocessaNotasPendentes"] = Ok(R"([{"Codigo":0,"Mensagem":"ok"}])");
  m.ReprocessaNotasPendentes({});
  EXPECT_TRUE(LogProcesso().contains(QStringLiteral("ReprocessaNotasPendentes Retorno OK [{")));
  m.PermiteCancelarExcluirNotaPecPecaDuasTributacoes(QStringLiteral("{}"));
  EXPECT_EQ(m.FResponse, QStringLiteral("Código Erro:404rota desconhecida}"));
  EXPECT_EQ(m.Error->error.code, QStringLiteral("404"));
  EXPECT_EQ(ArquivosErro().size(), 2);  // one file per failure
  for (const QString &nome : ArquivosErro())
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Bitributacao-[0-9A-F-]{36}-\\d{14}\\.txt$")).match(nome).hasMatch())
        << nome.toStdString();
  QStringList conteudos;
  for (const QString &nome : ArquivosErro()) {
    QFile erro(QDir(Bitributacao::PastaErros()).filePath(nome));
    ASSERT_TRUE(erro.open(QIODevice::ReadOnly));
    conteudos << QString::fromUtf8(erro.readAll());
  }
  conteudos.sort();
  EXPECT_EQ(conteudos, QStringList({QStringLiteral("Envio: {\"Envio\":1}\r\nErro: rota desconhecida\r\n"),
                                    QStringLiteral("Envio: {}\r\nErro: rota desconhecida\r\n")}));
}

TEST_F(DuasTributacoes, PortaFechadaAvisaUmaVez) {
  int porta = 0;
  {
    ServidorHTTPSLocal fechado{[](const Pedido &) { return Resposta(); }};
    porta = fechado.porta();
  }
  apl.SetURL_API_QUOR(QStringLiteral("https://127.0.0.1:%1").arg(porta));
  TBitributacaoMetodos m(Unidade());
  const QString r = m.CancelaNotaPecPecaDuasTributacoes(QStringLiteral("{\"x\":1}"));
  EXPECT_TRUE(r.startsWith(QStringLiteral("Código Erro:"))) << r.toStdString();
  EXPECT_TRUE(r.endsWith(u'}'));
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().text,
            QStringLiteral("Informação da BITRIBUTAÇÃO não foi gravada\r\nPossível causa - acesso ao QUOR DMS WEB"));
  EXPECT_EQ(ArquivosErro().size(), 1);
  EXPECT_TRUE(LogProcesso().contains(QStringLiteral("Erro do retorno do Envio JSON Exception 2:Código Erro:")));
}

TEST_F(DuasTributacoes, GravaNotaPelaAPI) {
  ExecutaVarios({"insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, SUBTIPO_TRANSACAO, UTILIZA_OFICINA) "
                 "values ('V30', 'N', 'S')"});
  respostas["/Pecas/PecPecaDuasTributacoes/GravaNotaPecPecaDuasTributacoes"] = Ok(R"({"Codigo":0,"Mensagem":"ok"})");
  f->ChamaGravaNotaPecPecaDuasTributacoes(1, 2, 7001, "1", "V30", 3);
  ASSERT_EQ(api.pedidos().size(), 1u);
  EXPECT_EQ(api.pedidos()[0].corpo,
            R"({"Empresa":1,"Revenda":2,"NumeroNotaFiscal":7001.0,"SerieNotaFiscal":"1","TipoTransacao":"V30",)"
            R"("Contador":3,"TipoAtendimento":"O","StatusBitributacao":"",)"
            R"("DataEmissaoInicio":"1899-12-30T00:00:00.000","DataEmissaoFim":"1899-12-30T00:00:00.000"})");
  EXPECT_TRUE(roteiro.Shown().isEmpty());
  EXPECT_TRUE(LogProcesso().contains(QStringLiteral("Inicio Inserção BiTributação - Nota : 7001 Série: 1 Tipo "
                                                    "Transação : V30 Contador: 3")));

  // A failed request answers a text: read as an error record that carries it.
  respostas.clear();
  f->ChamaGravaNotaPecPecaDuasTributacoes(1, 2, 7002, "1", "XX", 3);
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_TRUE(roteiro.Last().text.startsWith(QStringLiteral("Ocorreu algum erro na inclusão da tabela da BiTributação!")));
  EXPECT_TRUE(roteiro.Last().text.endsWith(QStringLiteral(" - \r\nCódigo Erro:404rota desconhecida}")));
  EXPECT_TRUE(api.pedidos()[1].corpo.find("\"TipoAtendimento\":\"P\"") != std::string::npos);
}

TEST_F(DuasTributacoes, TelaDeConsultaSemSenhaNaLinhaDeComando) {
  apl.SetURLQuorDMS(QStringLiteral("http://web.local/QuorDMSPrincipal"));
  apl.SetLoginUsuario(QStringLiteral("ANA"));
  apl.SetsPbSenhaUsuario(QStringLiteral("s3nh@-secreta"));
  TFiltrosConsultaMovimentoBiTributacao filtro(1, 2);
  filtro.TipoTransacao = QStringLiteral("V21");
  TBitributacaoMetodos(Unidade()).AbreTelaExternaConsultaMovimentoBiTributacao(filtro);

  ASSERT_EQ(navegador.Started().size(), 1);
  const auto &inicio = navegador.Started().first();
  EXPECT_EQ(inicio.program, QStringLiteral("xdg-open"));
  ASSERT_EQ(inicio.arguments.size(), 1);
  const QString argumento = inicio.arguments.first();
  EXPECT_FALSE(argumento.contains(QStringLiteral("token")));
  const QString pagina = QUrl(argumento).toLocalFile();
  ASSERT_TRUE(QFile::exists(pagina)) << argumento.toStdString();
  EXPECT_EQ(QFile::permissions(pagina) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
  QFile f(pagina);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(f.readAll());
  const QString marca = QStringLiteral("http://web.local/QuorDMSPrincipal/#/externallogin?token=");
  const qsizetype i = html.indexOf(marca);
  ASSERT_GE(i, 0) << html.toStdString();
  const qsizetype fim = html.indexOf(u'"', i);
  const QString token = html.mid(i + marca.size(), fim - i - marca.size());
  const QString dados = QString::fromUtf8(ZynUtils::DecodificaBase64(token.toLatin1()));
  EXPECT_TRUE(dados.contains(QStringLiteral("\"senha\":\"s3nh@-secreta\"")));  // the front end logs in with it
  EXPECT_TRUE(dados.contains(QStringLiteral("\"pathFrontend\":\"consulta-bi-tributacao\"")));
  EXPECT_TRUE(dados.contains(QStringLiteral("\"NumeroNotaFiscal\":-1,\"SerieNotaFiscal\":\"\",\"TipoTransacao\":\"V21\"")))
      << dados.toStdString();
  EXPECT_FALSE(LogProcesso().contains(QStringLiteral("s3nh@")));

  os::RemovePrivatePages();
  EXPECT_FALSE(QFile::exists(pagina));

  qputenv("QELVADI_NAVEGADOR", "chromium");
  TBitributacaoMetodos(Unidade()).AbreTelaExternaConsultaMovimentoBiTributacao(filtro);
  qunsetenv("QELVADI_NAVEGADOR");
  ASSERT_EQ(navegador.Started().size(), 2);
  EXPECT_EQ(navegador.Started()[1].program, QStringLiteral("chromium"));
  EXPECT_TRUE(navegador.Started()[1].arguments.first().startsWith(QStringLiteral("--app=file://")));
}

TEST(MensagensBitributacao, ErroEmPortuguesEDatasISO) {
  TBitributacaoError e;
  e.error._message = QStringLiteral("fallback");
  EXPECT_EQ(e.RetornaMensagemErro(), QStringLiteral("fallback"));
  e.error.languages = {{"en-US", "english"}, {"PT-BR", "primeira"}, {"es", "x"}, {"pt-br", "última"}};
  EXPECT_EQ(e.RetornaMensagemErro(), QStringLiteral("última"));

  TNFRequest_bitributacao r;
  r.DataEmissaoInicio = runtime::EncodeDate(2026, 6, 1) + runtime::EncodeTime(10, 5, 7, 123);
  const QString json = r.ToJsonTexto();
  EXPECT_TRUE(json.contains(QStringLiteral("\"DataEmissaoInicio\":\"2026-06-01T10:05:07.123\""))) << json.toStdString();
  TNFRequest_bitributacao lido;
  ASSERT_TRUE(lido.FromJson(json));
  EXPECT_NEAR(lido.DataEmissaoInicio, r.DataEmissaoInicio, 1e-9);
}

}  // namespace

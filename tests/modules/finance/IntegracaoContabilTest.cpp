// The accounting bridge: the calls in the library's order, the cross-reference placeholders of
// a title INSERT and the built-in library, which numbers references and queues postings in the
// caller's transaction.
#include <gtest/gtest.h>

#include "platform/data/Transaction.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "tests/modules/finance/BancadaFinanceira.h"

using UIntegracaoFinanceira::TLancamentoContabil;
using UIntegracaoFinanceira::TPedidoRefCruzada;

namespace {

// Neither marker has a comma before it, so the text put in its place must bring its own leading
// comma, and removing both must leave a valid INSERT. %1 takes the title number, and the doubled
// quote in the history checks that quoted text passes through untouched.
const QString kInsertTitulo = QStringLiteral(
    "insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, VAL_TITULO, HISTORICO"
    "@CAMPO_INTEGRACAO@) values (1, 2, %1, '01', 5, 'CR', 150.25, 'NF: 1 '' teste' @VALOR_INTEGRACAO@)");

TPedidoRefCruzada PedidoCR() {
  TPedidoRefCruzada p;
  p.Origem = 4;
  p.TipoTitulo = QStringLiteral("CR");
  p.Movimento = QStringLiteral("LC");
  p.Codigo = QStringLiteral("S");
  p.PagarReceber = QStringLiteral("R");
  return p;
}

// The number given here must be the one used in kInsertTitulo.arg(), since the row and its posting
// are built separately and nothing ties them together.
TLancamentoContabil LancamentoDoTitulo(int titulo) {
  TLancamentoContabil l;
  l.Operacao = l.OperacaoMovimento = 900;
  l.Usuario = 7;
  l.DataMovimento = QStringLiteral("10/03/2026 14:30:00");
  l.Duplicata = QStringLiteral("01");
  l.Titulo = QString::number(titulo);
  return l;
}

}  // namespace

class PonteContabil : public BancadaFinanceira {
 protected:
  // Null columns are read as -9, because a null operand would make the whole concatenation null. A
  // title without reference gives "-9/-9", and one with dealership 5 and reference 4321 gives
  // "5/4321".
  QVariant Refs(int titulo) {
    return Le(QStringLiteral("select coalesce(REVENDA_REFCRUZADA, -9) || '/' || coalesce(REFCRUZADA, -9) from "
                             "FIN_TITULO where TITULO = %1")
                  .arg(titulo));
  }
};

TEST_F(PonteContabil, MarcadoresSaemDoTituloNaoLancado) {
  UsaContabilidadeDupla();
  EXPECT_EQ(TdmIntegracaoFinanceiraServer::RemoveMarcadoresIntegracao(kInsertTitulo.arg(1)),
            QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, VAL_TITULO, "
                           "HISTORICO) values (1, 2, 1, '01', 5, 'CR', 150.25, 'NF: 1 '' teste' )"));
  EXPECT_TRUE(fin->GravaTituloContabil(kInsertTitulo.arg(1), 1, 2, nullptr, LancamentoDoTitulo(1), &callback));
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(Refs(1).toString(), "-9/-9");
  EXPECT_TRUE(contabil->Chamadas.empty());
}

// Dealership 5 differs from the title's own dealership 2, so the stored pair can only have come
// from the library's answer.
TEST_F(PonteContabil, TituloLancadoLevaARefCruzadaEPedeOLancamento) {
  UsaContabilidadeDupla();
  contabil->RefCruzada = 4321;
  contabil->RevendaRefCruzada = 5;
  // Dealership goes before reference in the arguments, the columns and the values: 5 and 4321
  // become ",5,4321".
  EXPECT_EQ(TdmIntegracaoFinanceiraServer::PreencheMarcadoresIntegracao(kInsertTitulo.arg(2), 5, 4321),
            QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, VAL_TITULO, "
                           "HISTORICO,REVENDA_REFCRUZADA,REFCRUZADA) values (1, 2, 2, '01', 5, 'CR', 150.25, "
                           "'NF: 1 '' teste' ,5,4321)"));
  const TPedidoRefCruzada pedido = PedidoCR();
  EXPECT_TRUE(fin->GravaTituloContabil(kInsertTitulo.arg(2), 1, 2, &pedido, LancamentoDoTitulo(2), &callback));
  EXPECT_FALSE(fin->Erro);
  EXPECT_EQ(Refs(2).toString(), "5/4321");
  // ASSERT ends the test if the call list differs, so the indexes 0 to 3 used below are not read
  // from a shorter one.
  ASSERT_EQ(contabil->Rotinas(), (QStringList{QStringLiteral("AtualizaTAplicacao"), QStringLiteral("BuscaRefCruzada"),
                                              QStringLiteral("AtualizaTAplicacao"),
                                              QStringLiteral("LancaContabilidade")}));
  // The cross reference works on the shared connection, the posting on the integration's.
  EXPECT_EQ(contabil->Chamadas[0].Conexao, &dm.SQLConnection);
  EXPECT_EQ(contabil->Chamadas[1].Argumentos.join(u','), "1,2,-1,-1,4,CR,LC,S,true,R,0");
  EXPECT_EQ(contabil->Chamadas[2].Conexao, fin->sdsIntegraFinanceiro.SQLConnection);
  // The two 900 are operation and movement operation, 01 and 2 are duplicate and title, and the 0
  // between them is the reference: the posting is sent with the title and not with the 4321 just
  // obtained.
  EXPECT_EQ(contabil->Chamadas[3].Argumentos.join(u','), "L,1,2,900,900,7,null,10/03/2026 14:30:00,0,01,0,2,0");
  EXPECT_EQ(contabil->Chamadas[3].Conexao, fin->sdsIntegraFinanceiro.SQLConnection);
}

// The chain can stop at a missing reference, a refused posting or a failing INSERT. All three
// return false and set Erro, so the row count and the call list are what tell them apart.
TEST_F(PonteContabil, FalhasDaPonteMarcamErro) {
  UsaContabilidadeDupla();
  const TPedidoRefCruzada pedido = PedidoCR();
  struct Caso {
    const char *nome;
    int ref;
    bool lanca;
    int titulo;
    // Whether a row with this title exists afterwards, not whether this case wrote it: in the
    // third case the row is the one left by the second.
    bool gravado;
    QStringList rotinas;
  } casos[] = {
      {"sem referencia: nada gravado nem lancado", -1, true, 3, false,
       {QStringLiteral("AtualizaTAplicacao"), QStringLiteral("BuscaRefCruzada")}},
      {"lancamento recusado: titulo fica", 600, false, 4, true,
       {QStringLiteral("AtualizaTAplicacao"), QStringLiteral("BuscaRefCruzada"), QStringLiteral("AtualizaTAplicacao"),
        QStringLiteral("LancaContabilidade")}},
      {"insert falha: nao lanca", 601, true, 4, true,
       {QStringLiteral("AtualizaTAplicacao"), QStringLiteral("BuscaRefCruzada")}},
  };
  // The order of the cases matters. The third repeats title 4 so that its INSERT collides with the
  // row of the second, and the final 2/600, not 601, shows that the collision changed nothing.
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // Module and double are shared by the cases; without this reset, a flag or call left by one
    // case would distort the checks of the next.
    fin->Erro = false;
    contabil->Chamadas.clear();
    contabil->RefCruzada = c.ref;
    contabil->Lanca = c.lanca;
    EXPECT_FALSE(fin->GravaTituloContabil(kInsertTitulo.arg(c.titulo), 1, 2, &pedido, LancamentoDoTitulo(c.titulo),
                                          &callback));
    EXPECT_TRUE(fin->Erro);
    EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO where TITULO = %1").arg(c.titulo)).toInt(),
              c.gravado ? 1 : 0);
    EXPECT_EQ(contabil->Rotinas(), c.rotinas);
  }
  // The refused posting left the title with the reference it was written under.
  EXPECT_EQ(Refs(4).toString(), "2/600");
}

TEST_F(PonteContabil, ClienteRepassaABuscaDaReferencia) {
  UsaContabilidadeDupla();
  contabil->RefCruzada = 31;
  contabil->RevendaRefCruzada = 9;
  TdmIntegracaoContabil cliente(fin->dmIntegracaoContabil);
  int revendaRef = 0;
  QString texto;
  EXPECT_EQ(cliente.BuscaRefCruzada(1, 2, 3, -1, -1, QStringLiteral("CX"), QStringLiteral("LC"), QStringLiteral("C"),
                                    revendaRef, texto, &callback, true, QString()),
            31);
  EXPECT_EQ(revendaRef, 9);
  // The empty entry between true and 0 is the empty last argument. The output variables and the
  // callback are not in the recorded list, and the final 0 is added on the way, as the call above
  // does not pass it.
  EXPECT_EQ(contabil->Chamadas.back().Argumentos.join(u','), "1,2,3,-1,-1,CX,LC,C,true,,0");
  // "0" is the date-time zero; any other text is read in the default format.
  EXPECT_TRUE(fin->dmIntegracaoContabil.LancaContabilidade(QStringLiteral("P"), dm.SQLConnection, 1, 2, 10, 11, 7,
                                                           &callback, QStringLiteral("null"), QStringLiteral("0"), 0,
                                                           QString(), 12, QString()));
  // Index 7 is the date: type, company, dealership, two operations, user and the "null" text take
  // 0 to 6.
  EXPECT_EQ(contabil->Chamadas.back().Argumentos[7], runtime::DateTimeToStr(0));
  EXPECT_THROW(fin->dmIntegracaoContabil.LancaContabilidade(QStringLiteral("L"), dm.SQLConnection, 1, 2, 10, 10, 7,
                                                            &callback, QStringLiteral("null"),
                                                            QStringLiteral("amanhã"), 0, QStringLiteral("01"), 0,
                                                            QStringLiteral("5")),
               runtime::EConvertError);
}

// The built-in library neither fakes nor loses a posting: references and queued postings are
// taken in the caller's transaction and go with its rollback.
TEST_F(PonteContabil, BibliotecaPadraoNumeraEEnfileiraNaTransacao) {
  TSQLConnection &c = dm.SQLConnection;
  // The arguments are identical at each call, so a growing answer can only come from the counter.
  // The reference must also belong to the dealership asked for, 2.
  auto ref = [&] {
    int revendaRef = 0;
    QString texto;
    const int r = fin->dmIntegracaoContabil.BuscaRefCruzada(1, 2, -1, -1, -1, QStringLiteral("CR"), QStringLiteral("LC"),
                                                            QStringLiteral("S"), revendaRef, texto, &callback, true,
                                                            QStringLiteral("R"));
    EXPECT_EQ(revendaRef, 2);
    return r;
  };
  auto lanca = [&](const QString &tipo, const QString &data, int refCruzada) {
    return fin->dmIntegracaoContabil.LancaContabilidade(tipo, c, 1, 2, 900, 901, 7, &callback, QStringLiteral("null"),
                                                        data, 0, QStringLiteral("01"), refCruzada,
                                                        QStringLiteral("123"));
  };
  c.StartTransaction();
  EXPECT_EQ(ref(), 1);
  EXPECT_EQ(ref(), 2);
  EXPECT_TRUE(lanca(QStringLiteral("L"), QStringLiteral("10/03/2026 14:30:00"), 0));
  c.Rollback();
  EXPECT_EQ(Le(QStringLiteral("select count(*) from CTB_FILA_LANCAMENTO")).toInt(), 0);
  // The counter row goes with the rollback too, which is why the next transaction starts at 1
  // again and not at 3.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_NUMERADOR")).toInt(), 0);

  data::InTransaction(c, [&] {
    EXPECT_EQ(ref(), 1);
    EXPECT_TRUE(lanca(QStringLiteral("L"), QStringLiteral("10/03/2026 14:30:00"), 0));
    EXPECT_TRUE(lanca(QStringLiteral("P"), QStringLiteral("0"), 1));
  });
  // Read through another connection, so the dump holds what the transaction above made visible to
  // others.
  bancada::ComparaGolden(QStringLiteral("fila_contabil"),
                         bancada::DespejaTabelas(*db.OpenAnother(), {QStringLiteral("CTB_FILA_LANCAMENTO"),
                                                                     QStringLiteral("GER_NUMERADOR")}));
  // Without a connection there is no reference, and a posting with nowhere to go is refused.
  siblings::DefaultDAViruredoriZivozeza01 semConexao;
  int revendaRef = 0;
  QString texto;
  // -1 is the answer for no reference, the same value that makes GravaTituloContabil stop before
  // the INSERT in FalhasDaPonteMarcamErro.
  EXPECT_EQ(semConexao.BuscaRefCruzada(1, 2, -1, -1, -1, QStringLiteral("CR"), QStringLiteral("LC"), QStringLiteral("S"),
                                       revendaRef, texto, nullptr, true, QStringLiteral("R"), 0),
            -1);
  EXPECT_FALSE(semConexao.LancaContabilidade(QStringLiteral("L"), nullptr, 1, 2, 1, 1, 7, nullptr,
                                             QStringLiteral("null"), 0, 0, QStringLiteral("01"), 0,
                                             QStringLiteral("1"), 0));
}

// A posted and an unposted title through the built-in library, as the tables then stand.
TEST_F(PonteContabil, TitulosComEsemLancamentoNasTabelas) {
  const TPedidoRefCruzada pedido = PedidoCR();
  // Title 20 goes without a request and 21 with one, so the dump shows both forms side by side.
  data::InTransaction(dm.SQLConnection, [&] {
    EXPECT_TRUE(fin->GravaTituloContabil(kInsertTitulo.arg(20), 1, 2, nullptr, LancamentoDoTitulo(20), &callback));
    EXPECT_TRUE(fin->GravaTituloContabil(kInsertTitulo.arg(21), 1, 2, &pedido, LancamentoDoTitulo(21), &callback));
  });
  EXPECT_FALSE(fin->Erro);
  bancada::ComparaGolden(QStringLiteral("titulo_lancado"), bancada::DespejaFinanceiro(*db.OpenAnother()));
}

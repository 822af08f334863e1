// User sessions in GER_SESSAO_USUARIO: the row, its removal with the main program's rows, the
// keep-alive and the sweep, with the workstation's clock injected.
#include <gtest/gtest.h>

#include <functional>

#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"

namespace {

class Sessoes : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (1)"));
    srv().NumeroAleatorio = [] { return 37; };
  }
  TdmConexaoServer &srv() { return dm.Servidor(); }
  int Linhas(const QString &onde = QStringLiteral("1 = 1")) {
    return Le(QStringLiteral("select count(*) from GER_SESSAO_USUARIO where ") + onde).toInt();
  }
  void Outra(qint64 id, int usuario, const char *programa, const char *validade = "dateadd(30 minute to current_timestamp)") {
    Executa(QStringLiteral("insert into GER_SESSAO_USUARIO (ID, USUARIO, DTA_VALIDADE, NOME_APLICATIVO) values "
                           "(%1, %2, %3, '%4')")
                .arg(id)
                .arg(usuario)
                .arg(QLatin1String(validade), QLatin1String(programa)));
  }
  qint64 IdAtual() { return qint64(dm.RetornaIDSessaoUsuario()); }
};

const TDateTime kMarca = runtime::EncodeDate(2026, 1, 1) + 10.0 / 24;  // 01/01/2026 10:00

}  // namespace

TEST_F(Sessoes, IncluiALinhaDaSessao) {
  EXPECT_EQ(dm.RetornaIDSessaoUsuario(), -1);
  EXPECT_FALSE(srv().tmrSessoes.isActive());
  srv().IncluiSessaoUsuario(7, QStringLiteral("qelvadi"));
  const qint64 conexao = dm.ExecutaSQLInteger(QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE"));
  EXPECT_EQ(QString::number(IdAtual()), QString::number(conexao) + QStringLiteral("00037"));
  EXPECT_EQ(Le(QStringLiteral("select USUARIO || '|' || NOME_APLICATIVO || '|' || EMPRESA || '|' || REVENDA || '|' "
                              "|| ID_BANCO from GER_SESSAO_USUARIO where ID = %1")
                   .arg(IdAtual()))
                .toString(),
            QStringLiteral("7|qelvadi|1|2|%1").arg(conexao));
  const double validade =
      Le(QStringLiteral("select DTA_VALIDADE from GER_SESSAO_USUARIO where ID = %1").arg(IdAtual())).toDouble();
  EXPECT_NEAR(validade, runtime::Now() + 30.0 / 1440, 2.0 / 1440);
  EXPECT_TRUE(srv().tmrSessoes.isActive());
  EXPECT_EQ(srv().tmrSessoes.interval(), 300000);

  // A second session replaces the first.
  srv().NumeroAleatorio = [] { return 38; };
  srv().IncluiSessaoUsuario(7, QStringLiteral("qelvadi"));
  EXPECT_EQ(Linhas(), 1);
}

// When the database session id cannot be read no session is opened: the number left would be
// the random part alone, and the leftover removal would take another workstation's row.
TEST_F(Sessoes, IdDoBancoNaoLidoNaoAbreSessao) {
  Outra(37, 8, "OutroPrograma");
  Outra(2, 8, "OutroPrograma");
  apl.SetBancoDados(QStringLiteral("ORACLE"));  // its session-id view does not exist here
  EXPECT_THROW(srv().IncluiSessaoUsuario(7, QStringLiteral("qelvadi")), std::exception);
  apl.SetBancoDados(QStringLiteral("INTERBASE"));
  EXPECT_EQ(Linhas(QStringLiteral("ID = 37 and USUARIO = 8")), 1);
  EXPECT_EQ(Linhas(), 2);
  EXPECT_EQ(dm.RetornaIDSessaoUsuario(), -1);
  EXPECT_FALSE(srv().tmrSessoes.isActive());

  // A session already open is removed first: a failed second opening leaves none current, not
  // the removed one kept alive by the timer.
  srv().IncluiSessaoUsuario(7, QStringLiteral("qelvadi"));
  ASSERT_GT(dm.RetornaIDSessaoUsuario(), 0);
  ASSERT_EQ(Linhas(QStringLiteral("USUARIO = 7")), 1);
  apl.SetBancoDados(QStringLiteral("ORACLE"));
  EXPECT_THROW(srv().IncluiSessaoUsuario(7, QStringLiteral("qelvadi")), std::exception);
  apl.SetBancoDados(QStringLiteral("INTERBASE"));
  EXPECT_EQ(Linhas(QStringLiteral("USUARIO = 7")), 0);
  EXPECT_EQ(dm.RetornaIDSessaoUsuario(), -1);
  EXPECT_FALSE(srv().tmrSessoes.isActive());
  EXPECT_EQ(Linhas(), 2);
}

TEST_F(Sessoes, UltimaSessaoLevaAsDoProgramaPrincipal) {
  srv().IncluiSessaoUsuario(7, QStringLiteral("qelvadi"));
  Outra(1, 7, "QuorDMSPrincipal");
  Outra(2, 7, "QuorDMSPrincipal");
  Outra(3, 8, "QuorDMSPrincipal");
  dm.RemoveSessaoAtiva();
  EXPECT_EQ(Linhas(QStringLiteral("USUARIO = 7")), 0);
  EXPECT_EQ(Linhas(), 1);
  // With no row for the current id nothing is deleted.
  dm.RemoveSessaoAtiva();
  EXPECT_EQ(Linhas(), 1);
}

TEST_F(Sessoes, OutraSessaoDoUsuarioSoSaiALinhaAtual) {
  srv().IncluiSessaoUsuario(7, QStringLiteral("qelvadi"));
  Outra(1, 7, "QuorDMSPrincipal");
  Outra(2, 7, "OutroPrograma");
  dm.RemoveSessaoAtiva();
  EXPECT_EQ(Linhas(QStringLiteral("USUARIO = 7")), 2);
  EXPECT_EQ(Linhas(QStringLiteral("ID = %1").arg(IdAtual())), 0);
}

TEST_F(Sessoes, VarreduraNoMaximoACada20Minutos) {
  srv().IncluiSessaoUsuario(7, QStringLiteral("qelvadi"));
  Outra(1, 9, "Expirado", "dateadd(-1 minute to current_timestamp)");
  Executa(QStringLiteral("update GER_EMPRESA set ULTIMA_ATUALIZACAO_SESSAO = '2026-01-01 10:00:00'"));
  Executa(QStringLiteral("update GER_SESSAO_USUARIO set DTA_VALIDADE = '2026-01-01 10:00:00' where USUARIO = 7"));

  srv().RelogioEstacao = [] { return kMarca + 19.0 / 1440; };
  srv().tmrSessoesTimer();
  EXPECT_EQ(Linhas(QStringLiteral("USUARIO = 9")), 1);
  EXPECT_EQ(Le(QStringLiteral("select ULTIMA_ATUALIZACAO_SESSAO from GER_EMPRESA")).toDouble(), kMarca);
  // The keep-alive runs on every tick.
  EXPECT_GT(Le(QStringLiteral("select DTA_VALIDADE from GER_SESSAO_USUARIO where USUARIO = 7")).toDouble(),
            runtime::Now() + 25.0 / 1440);

  srv().RelogioEstacao = [] { return kMarca + 21.0 / 1440; };
  srv().tmrSessoesTimer();
  EXPECT_EQ(Linhas(QStringLiteral("USUARIO = 9")), 0);
  EXPECT_EQ(Linhas(QStringLiteral("USUARIO = 7")), 1);
  EXPECT_NEAR(Le(QStringLiteral("select ULTIMA_ATUALIZACAO_SESSAO from GER_EMPRESA")).toDouble(), runtime::Now(),
              2.0 / 1440);
}

// Ticks that stop for longer than the validity (the workstation asleep) let the row be swept, by
// another workstation or by the program's own sweep on its next tick: the keep-alive writes it
// again, with its number, user and program, and a row that is there is only renewed.
TEST_F(Sessoes, LinhaVarridaVoltaNoTiqueSeguinte) {
  srv().IncluiSessaoUsuario(7, QStringLiteral("qelvadi"));
  const qint64 id = IdAtual();
  struct Caso {
    const char *nome;
    std::function<void()> varre;
  } casos[] = {
      {"outra estação", [&] { Executa(QStringLiteral("delete from GER_SESSAO_USUARIO")); }},
      {"a própria varredura",
       [&] {
         Executa(QStringLiteral("update GER_SESSAO_USUARIO set DTA_VALIDADE = dateadd(-1 minute to current_timestamp)"));
         Executa(QStringLiteral("update GER_EMPRESA set ULTIMA_ATUALIZACAO_SESSAO = null"));
       }},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    c.varre();
    srv().tmrSessoesTimer();
    ASSERT_EQ(Linhas(), 1);
    EXPECT_EQ(Le(QStringLiteral("select ID || '|' || USUARIO || '|' || NOME_APLICATIVO from GER_SESSAO_USUARIO"))
                  .toString(),
              QStringLiteral("%1|7|qelvadi").arg(id));
    EXPECT_GT(Le(QStringLiteral("select DTA_VALIDADE from GER_SESSAO_USUARIO")).toDouble(), runtime::Now() + 25.0 / 1440);
  }
  srv().tmrSessoesTimer();
  EXPECT_EQ(Linhas(), 1);
  EXPECT_EQ(IdAtual(), id);

  // A session the program removed itself stays removed.
  dm.RemoveSessaoAtiva();
  srv().tmrSessoesTimer();
  EXPECT_EQ(Linhas(), 0);

  // A row that could not be written (a program name longer than the column) is not tried again on
  // every tick, each adding a row to the error log.
  srv().IncluiSessaoUsuario(7, QString(120, u'q'));
  EXPECT_EQ(Linhas(), 0);
  const int erros = Le(QStringLiteral("select count(*) from GER_LOG_ERRO")).toInt();
  srv().tmrSessoesTimer();
  srv().tmrSessoesTimer();
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_LOG_ERRO")).toInt(), erros);
}

TEST_F(Sessoes, DuranteTransacaoOTiqueNaoFazNada) {
  srv().IncluiSessaoUsuario(7, QStringLiteral("qelvadi"));
  Outra(1, 9, "Expirado", "dateadd(-1 minute to current_timestamp)");
  Executa(QStringLiteral("update GER_SESSAO_USUARIO set DTA_VALIDADE = '2026-01-01 10:00:00' where USUARIO = 7"));
  ASSERT_TRUE(dm.IniciaTransacao());
  srv().tmrSessoesTimer();
  dm.RemoveSessaoAtiva();
  EXPECT_TRUE(dm.RollbackTransacao());
  EXPECT_EQ(Linhas(), 2);
  EXPECT_FALSE(Le(QStringLiteral("select ULTIMA_ATUALIZACAO_SESSAO from GER_EMPRESA")).isValid());
  EXPECT_EQ(Le(QStringLiteral("select DTA_VALIDADE from GER_SESSAO_USUARIO where USUARIO = 7")).toDouble(), kMarca);
}

TEST_F(Sessoes, DesmontagemSemContagemSoApagaALinhaAtualESemExcecao) {
  srv().IncluiSessaoUsuario(7, QStringLiteral("qelvadi"));
  Outra(1, 7, "QuorDMSPrincipal");
  Executa(QStringLiteral("alter table GER_SESSAO_USUARIO drop NOME_APLICATIVO"));  // the count now fails
  EXPECT_NO_THROW(srv().DSServerModuleDestroy());
  EXPECT_EQ(Linhas(QStringLiteral("ID = %1").arg(IdAtual())), 0);
  EXPECT_EQ(Linhas(QStringLiteral("ID = 1")), 1);
  EXPECT_FALSE(srv().tmrSessoes.isActive());
}

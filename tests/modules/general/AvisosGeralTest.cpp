// The general module's messages and approval poll on a real database: what the poll counts for
// the current user, who opens approvals by hand, automatic login, partner items; messages written
// through the general library in their own columns; the library's calls each after a hand-over.
#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/siblings/VODidad01.h"
#include "tests/core/ConexaoFixture.h"

namespace {

struct Flags {
  bool mensagem = false, autoriza = false, solicita = false;
  bool operator==(const Flags &) const = default;
};

class Avisos : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    siblings::SetVODidad01(nullptr);
    Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, NOME) values (7, 'ANA', 'Ana')"));
    Executa(QStringLiteral("insert into GER_FUNCAO (FUNCAO, TRATAMENTO) values (50, 'A')"));
    Executa(QStringLiteral("insert into GER_FUNCAO (FUNCAO, TRATAMENTO) values (51, 'X')"));
  }
  Flags Consulta(TdmGeral &geral, Flags f = {}) {
    geral.IntervaloMsgTimer(99, f.mensagem, f.autoriza, f.solicita);
    return f;
  }
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
};

}  // namespace

TEST_F(Avisos, ConsultaDeMensagensEAprovacoesDoUsuarioAtual) {
  TdmGeral geral;
  EXPECT_EQ(Consulta(geral), Flags{});

  // Rows of other users, answered or with partner items never count.
  Executa(QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, SITUACAO) "
                         "values ('2025-01-01 10:00:00', 3, 8, 'N')"));
  Executa(QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, SITUACAO) "
                         "values ('2025-01-01 10:00:01', 3, 7, 'L')"));
  Executa(QStringLiteral("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, USUARIO_APROV, ITEM_PARTNET) "
                         "values (1, 2, 1, 7, 10)"));
  Executa(QStringLiteral("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, USUARIO_APROV, ITEM_CUMPAS) "
                         "values (1, 2, 2, 7, 11)"));
  Executa(QStringLiteral("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, USUARIO_APROV, APROVADO) "
                         "values (1, 2, 3, 7, 'B')"));
  Executa(QStringLiteral("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, USUARIO_SOLIC, APROVADO, FUNCAO, "
                         "ITEM_PARTNET) values (1, 2, 4, 7, 'B', 50, 1)"));
  Executa(QStringLiteral("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, USUARIO_SOLIC, APROVADO, FUNCAO) "
                         "values (1, 2, 5, 7, 'C', 51)"));  // a function the requester is not told of
  Executa(QStringLiteral("insert into OFI_APROVACAO (EMPRESA, REVENDA, APROVACAO, DEPARTAMENTO, USUARIO_APROV) "
                         "values (1, 2, 1, 4, 3)"));  // a department the user does not approve for
  EXPECT_EQ(Consulta(geral), Flags{});

  // An unread message; an answered request of a told function.
  Executa(QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, SITUACAO) "
                         "values ('2025-01-01 10:00:02', 3, 7, 'N')"));
  Executa(QStringLiteral("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, USUARIO_SOLIC, APROVADO, FUNCAO) "
                         "values (1, 2, 6, 7, 'C', 50)"));
  EXPECT_EQ(Consulta(geral), (Flags{true, false, true}));

  // The workshop's approval reaches every approver of its department.
  Executa(QStringLiteral("insert into OFI_DEPARTAMENTO_USUARIO_APROV (EMPRESA, REVENDA, DEPARTAMENTO, USUARIO) "
                         "values (1, 2, 4, 7)"));
  EXPECT_EQ(Consulta(geral), (Flags{true, true, true}));

  // A pending workshop approval that names no approver yet sorts first in the union: the user's
  // own pending approval still counts.
  Executa(QStringLiteral("update OFI_APROVACAO set USUARIO_APROV = null"));
  Executa(QStringLiteral("insert into GER_APROVACAO (EMPRESA, REVENDA, APROVACAO, USUARIO_APROV) "
                         "values (1, 2, 7, 7)"));
  EXPECT_EQ(Consulta(geral), (Flags{true, true, true}));
  Executa(QStringLiteral("delete from GER_APROVACAO where APROVACAO = 7"));
  EXPECT_EQ(Consulta(geral), (Flags{true, false, true}));
  Executa(QStringLiteral("update OFI_APROVACAO set USUARIO_APROV = 3"));

  // Flags are only set: a true that comes in stays.
  Executa(QStringLiteral("delete from GER_MENSAGEM"));
  EXPECT_EQ(Consulta(geral, {true, false, false}), (Flags{true, true, true}));

  // Automatic login: no approvals to give, even when the caller passed true.
  apl.SetProcessoLoginAutomatico(QStringLiteral("AGENDADOR"));
  EXPECT_EQ(Consulta(geral, {false, true, false}), (Flags{false, false, true}));
  apl.SetProcessoLoginAutomatico({});

  // Screen kind "M": the user opens both by hand; messages are not affected.
  Executa(QStringLiteral("update GER_USUARIO set TIPO_TELA_AUTORIZACAO = 'M' where USUARIO = 7"));
  Executa(QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, SITUACAO) "
                         "values ('2025-01-01 10:00:03', 3, 7, 'N')"));
  EXPECT_EQ(Consulta(geral), (Flags{true, false, false}));
}

TEST_F(Avisos, MensagemGravadaNasColunasDaTabelaSemColidirNoMesmoSegundo) {
  TdmGeral geral;
  geral.GravaMensagem(3, 7, QStringLiteral("Peça chegou"), QStringLiteral("Retire no balcão"));
  geral.GravaMensagem(3, 7, QStringLiteral("Peça chegou"), QStringLiteral("Segunda via"));
  geral.GravaMensagem(3, 7, QStringLiteral("Peça chegou"), QStringLiteral("Terceira via"));
  EXPECT_EQ(Le(QStringLiteral("select count(distinct DTA_MENSAGEM) from GER_MENSAGEM where USUARIO_ORIGEM = 3 and "
                              "USUARIO_DESTINO = 7 and SITUACAO = 'N' and ASSUNTO = 'Peça chegou'"))
                .toInt(),
            3);
  EXPECT_EQ(Le(QStringLiteral("select first 1 MENSAGEM from GER_MENSAGEM order by DTA_MENSAGEM")).toString(),
            QStringLiteral("Retire no balcão"));
  bool mensagem = false, autoriza = false, solicita = false;
  geral.IntervaloMsgTimer(7, mensagem, autoriza, solicita);
  EXPECT_TRUE(mensagem);

  // The database's date: today's, time dropped.
  const TDateTime hoje = geral.DataBD();
  EXPECT_EQ(hoje, std::floor(hoje));
  EXPECT_NEAR(hoje, std::floor(dm.DataHora(true, false)), 1.0);
}

TEST_F(Avisos, CadaChamadaDaBibliotecaGeralVemDepoisDaSuaEntrega) {
  struct Gravadora : siblings::DefaultVODidad01 {
    QStringList *chamadas;
    explicit Gravadora(QStringList *c) : chamadas(c) {}
    void AtualizaTAplicacaoGeral01(QObject *contexto, data::Connection *conexao, int sessao) override {
      *chamadas << QStringLiteral("entrega");
      DefaultVODidad01::AtualizaTAplicacaoGeral01(contexto, conexao, sessao);
    }
    qint64 BuscaProximoNumero(int e, int r, const QString &t, const QString &c, remote::Callback *cb, int i,
                              const QString &banco, int versao, int s) override {
      *chamadas << QStringLiteral("numero %1 %2 %3 %4 %5 %6").arg(e).arg(r).arg(t, c).arg(i).arg(banco);
      return DefaultVODidad01::BuscaProximoNumero(e, r, t, c, cb, i, banco, versao, s);
    }
    double DataHoraBD(bool d, bool f, int s) override {
      *chamadas << QStringLiteral("relogio %1 %2").arg(d).arg(f);
      return DefaultVODidad01::DataHoraBD(d, f, s);
    }
    void GravaMensagem(int o, int d, const QString &a, const QString &m, int s) override {
      *chamadas << QStringLiteral("mensagem %1 %2 %3").arg(o).arg(d).arg(a);
      DefaultVODidad01::GravaMensagem(o, d, a, m, s);
    }
  };
  QStringList chamadas;
  siblings::SetVODidad01(std::make_unique<Gravadora>(&chamadas));
  {
    TdmGeral geral;
    chamadas.clear();
    geral.BuscaProximoNumero(1, 2, QStringLiteral("FAT_PEDIDO"), QStringLiteral("PEDIDO"), 3);
    geral.DataHoraBD(true, false);
    geral.GravaMensagem(3, 7, QStringLiteral("Oi"), QStringLiteral("texto"));
  }
  siblings::SetVODidad01(nullptr);
  EXPECT_EQ(chamadas, (QStringList{"entrega", "numero 1 2 FAT_PEDIDO PEDIDO 3 INTERBASE", "entrega", "relogio 1 0",
                                   "entrega", "mensagem 3 7 Oi", "relogio 1 1"}));
}

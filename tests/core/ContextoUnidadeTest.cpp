// The context value a subject's unit takes: its scratch datasets run on the context's connection
// with the calling module's adaptation (or the statement as written without one), the accessors
// refuse a context that lacks what they give, and a server module hands on its own connection and
// hook with the live connection module and application context.
#include <gtest/gtest.h>

#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/ModuloDados.h"
#include "core/conexao/SQLConnection.h"
#include "platform/data/Connection.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/MensagensCallback.h"

namespace {

class ContextoUnidade : public ConexaoBanco {
 protected:
  // The first column of the first row of Comando, run on a scratch dataset of Ctx.
  QVariant Primeiro(const TContextoUnidade &Ctx, const QString &Comando) {
    TConsultaUnidade ds(Ctx, QStringLiteral("sdsTeste"));
    ds.SetCommandText(Comando);
    ds.Open();
    return ds.Dados().Fields(0).Value();
  }
};

TEST_F(ContextoUnidade, ConsultaDaUnidadeUsaAConexaoEAAdaptacao) {
  TContextoUnidade ctx{&dm.SQLConnection, &dm, &apl};
  const QString escrito = QStringLiteral("select 1 from RDB$DATABASE");
  EXPECT_EQ(Primeiro(ctx, escrito).toInt(), 1);  // no adaptation: as written

  QStringList vistos;
  ctx.Adapta = [&vistos](TSQLDataSet &d) {
    vistos << d.ComandoEscrito();
    d.AdaptaComando(QStringLiteral("select 2 from RDB$DATABASE"), d.Params());
  };
  EXPECT_EQ(Primeiro(ctx, escrito).toInt(), 2);
  EXPECT_EQ(vistos, QStringList{escrito});

  // Another caller's callback, the rest the same.
  testsupport::MensagensCallback cb;
  const TContextoUnidade outro = ctx.ComCallback(&cb);
  EXPECT_EQ(outro.Callback, &cb);
  EXPECT_EQ(outro.Conexao, &dm.SQLConnection);
  EXPECT_EQ(Primeiro(outro, escrito).toInt(), 2);
}

TEST_F(ContextoUnidade, FaltasRecusadasPelosAcessos) {
  const TContextoUnidade vazio;
  EXPECT_THROW(vazio.Contexto(), data::DataError);
  EXPECT_THROW(vazio.Banco(), data::DataError);
  EXPECT_THROW(vazio.Modulo(), data::DataError);
  try {
    vazio.Contexto();
  } catch (const data::DataError &e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Contexto da aplicação não criado"));
  }
  // No connection: a scratch dataset cannot even be made.
  EXPECT_THROW(TConsultaUnidade(vazio, QStringLiteral("sdsTeste")), data::DataError);
}

TEST_F(ContextoUnidade, ComoEscritoUsaAConexaoDoModuloSemAdaptacao) {
  // Another connection and an adaptation in the context: the road as written takes neither.
  TSQLConnection outra;
  TContextoUnidade ctx{&outra, &dm, &apl};
  ctx.Adapta = [](TSQLDataSet &d) { d.AdaptaComando(QStringLiteral("select 2 from RDB$DATABASE"), d.Params()); };
  const TContextoUnidade escrito = ctx.ComoEscrito();
  EXPECT_EQ(escrito.Conexao, &dm.SQLConnection);
  EXPECT_FALSE(bool(escrito.Adapta));
  EXPECT_EQ(escrito.Aplicacao, &apl);
  EXPECT_EQ(Primeiro(escrito, QStringLiteral("select 1 from RDB$DATABASE")).toInt(), 1);
  // The rest of the context travels with it; without a connection module there is no such road.
  testsupport::MensagensCallback cb;
  EXPECT_EQ(ctx.ComCallback(&cb).ComoEscrito().Callback, &cb);
  const TContextoUnidade semModulo{&dm.SQLConnection, nullptr, &apl};
  EXPECT_THROW(semModulo.ComoEscrito(), data::DataError);
}

TEST_F(ContextoUnidade, DoModuloServidor) {
  TModuloServidor modulo;
  modulo.SetaConexao(dm.SQLConnection);
  testsupport::MensagensCallback cb;
  const TContextoUnidade ctx = ContextoDoModulo(modulo, &cb);
  EXPECT_EQ(ctx.Conexao, &dm.SQLConnection);
  EXPECT_EQ(ctx.ModuloConexao, &dm);
  EXPECT_EQ(ctx.Aplicacao, &apl);
  EXPECT_EQ(ctx.Callback, &cb);
  ASSERT_TRUE(bool(ctx.Adapta));
  // The module's hook adapts the statement as its own datasets' hook does.
  TConsultaUnidade ds(ctx, QStringLiteral("sdsTeste"));
  TSQLDataSet &proprio = modulo.CriaSQLDataSet(QStringLiteral("sdsProprio"));
  modulo.SetaConexao(dm.SQLConnection);
  const QString escrito = QStringLiteral("select 1 from DUAL");
  ds.SetCommandText(escrito);
  proprio.SetCommandText(escrito);
  ds.Open();
  proprio.Open();
  EXPECT_EQ(ds.CommandText(), proprio.CommandText());
  EXPECT_EQ(ds.Dados().Fields(0).Value().toInt(), 1);

  UAplicacao::Aplicacao = nullptr;
  EXPECT_EQ(ContextoDoModulo(modulo).Aplicacao, nullptr);
  EXPECT_THROW(ContextoDoModulo(modulo).Contexto(), data::DataError);
}

}  // namespace

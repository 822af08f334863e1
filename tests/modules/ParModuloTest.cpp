// A module pair generated from its declaration (cmake/gera_modulo.py, tests/modules/ParTeste.par)
// on a real database: the datasets made with their statements, providers and key marks, the
// client's datasets bound, the forwards with what they add and convert, the operations that call a
// subject unit with the module's context, where the comment of an operation goes, and the
// declarations the generator refuses.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <utility>

#include "common/json/Json.h"
#include "platform/runtime/DateFormat.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/modules/ParTeste.h"
#include "tests/modules/ParTesteServidor.h"
#include "tests/modules/ParTesteSimples.h"
#include "tests/modules/UnidadeParTeste.h"

void TParTesteServer::AoCriar() { criado = true; }

void TParTesteServer::SetaConexao(TSQLConnection &Conexao) {
  TModuloServidor::SetaConexao(Conexao);
  LigaConjuntosProprios();
}

QString TParTesteServer::Eco(int Numero, const QString &Quando, TDBXCallback *cb) {
  const QString origem = cb && cb == ParTeste::Retorno ? QStringLiteral("cb") : QStringLiteral("outro");
  return QString::number(Numero) + u'|' + Quando + u'|' + origem;
}

QString TParTesteServer::DiaSeguinte(const QString &Data) {
  return runtime::DateTimeToStr(runtime::StrToDateTime(Data) + 1);
}

void TParTesteServer::Soma(int &Total, int Parcela) const { Total += Parcela; }

int TParTesteServer::Dobro(int X) { return 2 * X; }

void TParTeste::AoCriar() { criado = true; }

void TParTesteServidor::AoCriar() { criado = true; }

int TParTesteSimplesServer::Soma(int X) const { return base_ + X; }

TParTesteServer &TParTeste::Servidor() const { return *static_cast<TParTesteServer *>(ServidorAtual()); }

void TParTeste::Liga(TSQLConnection &Conexao) {
  LigaConjuntos(InstalaServidor(std::make_unique<TParTesteServer>(), Conexao));
}

int TParTeste::Dobro(int X) { return Servidor().Dobro(X) + 1; }  // the hand-written client side

namespace {

class ParModulo : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    par.Liga(dm.SQLConnection);
  }
  TParTeste par;
};

TEST_F(ParModulo, ConjuntosFeitosComoDeclarados) {
  TParTesteServer &s = par.Servidor();
  EXPECT_TRUE(s.criado);
  EXPECT_TRUE(par.criado);
  struct Caso {
    const char *nome, *comando;
    bool provedor, soChave;
  };
  const Caso casos[] = {
      // the statement's lines joined by one blank
      {"Empresa", "select * from GER_EMPRESA where EMPRESA < 1000 order by EMPRESA", true, true},
      {"Usuario", "select USUARIO, NOME, LOGIN from GER_USUARIO where USUARIO >= 0", true, false},
      {"Livre", "", false, false},
      {"Marca", "select * from GER_MARCA order by MARCA", true, false},
  };
  ASSERT_EQ(s.SQLDataSets().size(), std::size(casos));
  for (size_t i = 0; i < std::size(casos); ++i) {
    const Caso &c = casos[i];
    SCOPED_TRACE(c.nome);
    const QString sufixo = QString::fromLatin1(c.nome);
    EXPECT_EQ(s.SQLDataSets()[i]->Name, QStringLiteral("sds") + sufixo);  // in the order of the table
    EXPECT_EQ(s.SQLDataSet(QStringLiteral("sds") + sufixo).CommandText(), QString::fromLatin1(c.comando));
    const data::Provider *p = s.FindProvider(QStringLiteral("dsp") + sufixo);
    ASSERT_EQ(p != nullptr, c.provedor);
    if (p) {
      EXPECT_EQ(p->Mode == data::UpdateMode::WhereKeyOnly, c.soChave);
    }
  }

  // the client's datasets: bound where the server has the provider, in memory otherwise
  EXPECT_EQ(par.cdsEmpresa.GetProvider(), s.FindProvider(QStringLiteral("dspEmpresa")));
  EXPECT_EQ(par.cdsMemoria.GetProvider(), nullptr);
  EXPECT_TRUE(bool(par.cdsEmpresa.AfterPost));
  EXPECT_FALSE(bool(par.cdsMemoria.AfterPost));
  // the server's own client dataset, with only the reconcile-error hook
  EXPECT_EQ(s.cdsMarca.GetProvider(), s.FindProvider(QStringLiteral("dspMarca")));
  EXPECT_TRUE(bool(s.cdsMarca.OnReconcileError));
  EXPECT_FALSE(bool(s.cdsMarca.AfterPost));
}

TEST_F(ParModulo, MarcasDeChaveDepoisDeAbrir) {
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, NOME, LOGIN) values (31, 'Ana', 'ANA')"));
  par.cdsEmpresa.Open();
  EXPECT_EQ(par.cdsEmpresa.FieldByName(QStringLiteral("EMPRESA")).ProviderFlags & data::InKey, unsigned(data::InKey));

  par.cdsUsuario.Open();
  ASSERT_TRUE(par.cdsUsuario.Locate(QStringLiteral("USUARIO"), 31));
  EXPECT_EQ(par.cdsUsuario.FieldByName(QStringLiteral("USUARIO")).ProviderFlags & data::InKey, unsigned(data::InKey));
  EXPECT_EQ(par.cdsUsuario.FieldByName(QStringLiteral("NOME")).ProviderFlags, 0u);
  // the row is found by its key, and the column never written stays as stored
  par.cdsUsuario.Edit();
  par.cdsUsuario.FieldByName(QStringLiteral("LOGIN")).SetAsString(QStringLiteral("ANA2"));
  par.cdsUsuario.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Outra"));
  par.cdsUsuario.Post();
  EXPECT_EQ(par.cdsUsuario.ChangeCount(), 0);
  EXPECT_EQ(Le(QStringLiteral("select LOGIN || '/' || NOME from GER_USUARIO where USUARIO = 31")).toString(),
            "ANA2/Ana");
}

TEST_F(ParModulo, EncaminhadasConvertemEAcrescentam) {
  struct Retorno : TDBXCallback {
    ZynUtils::Json Execute(const ZynUtils::Json &) override { return {}; }
  } retorno;
  ParTeste::Retorno = &retorno;
  const TDateTime quando = runtime::EncodeDate(2025, 3, 10) + runtime::EncodeTime(14, 30, 0, 0);
  // the date crosses as text in the default format, the callback is the client's
  EXPECT_EQ(par.Eco(7, quando), QStringLiteral("7|") + runtime::DateTimeToStr(quando) + QStringLiteral("|cb"));
  ParTeste::Retorno = nullptr;
  EXPECT_TRUE(par.Eco(7, quando).endsWith(u"|outro"));
  // renamed on the client, a date both ways
  EXPECT_EQ(par.Dia(quando), quando + 1);
  // a var parameter reaches the server's
  int total = 5;
  std::as_const(par).Soma(total, 3);
  EXPECT_EQ(total, 8);
  // declared once, the client's side written by hand
  EXPECT_EQ(par.Dobro(4), 9);
}

// The operations declared with their unit function: the unit gets the server module's context (its
// connection, the live application context, its before-open hook) with the caller's callback where
// one is named, and the parameters in order; a static one calls it without context; a member keeps
// the answer; the client's own member hands the context of its server module. Both modules answer
// the application context of that context.
TEST_F(ParModulo, OperacoesChamamAUnidadeComOContexto) {
  struct Retorno : TDBXCallback {
    ZynUtils::Json Execute(const ZynUtils::Json &) override { return {}; }
  } retorno;
  TParTesteServer &servidor = par.Servidor();
  const auto contextoDoServidor = [&](TDBXCallback *Callback) {
    const TContextoUnidade &c = UnidadeParTeste::Ultimo;
    EXPECT_EQ(c.Conexao, servidor.Conexao());
    EXPECT_EQ(c.Aplicacao, UAplicacao::Aplicacao);
    EXPECT_TRUE(bool(c.Adapta));
    EXPECT_EQ(c.Callback, Callback);
    UnidadeParTeste::Ultimo = {};
  };
  ParTeste::Retorno = &retorno;
  EXPECT_EQ(par.Descreve(4, QStringLiteral("b")), QStringLiteral("4|b"));
  contextoDoServidor(&retorno);
  ParTeste::Retorno = nullptr;
  EXPECT_EQ(par.DescreveSemRetorno(5, QStringLiteral("c")), QStringLiteral("5|c"));
  contextoDoServidor(nullptr);
  EXPECT_EQ(TParTesteServer::Triplo(7), 21);
  par.GuardaDobro(6);
  EXPECT_EQ(servidor.dobro, 12);
  contextoDoServidor(nullptr);
  EXPECT_EQ(par.DescreveNoCliente(8), QStringLiteral("8|cliente"));
  contextoDoServidor(nullptr);
  double c = 0;
  EXPECT_EQ(par.Junta(2, QStringLiteral("d"), c), QStringLiteral("2|d"));
  EXPECT_DOUBLE_EQ(c, 2.5);
  contextoDoServidor(nullptr);
  // what the module's own code reads the company, dealership and user from
  EXPECT_EQ(&servidor.ContextoAplicacao(), UAplicacao::Aplicacao);
  EXPECT_EQ(&par.ContextoAplicacao(), UAplicacao::Aplicacao);
}

void Gera(QProcess &p, const QString &Declaracao, const QString &Pasta) {
  const QString gerador = qEnvironmentVariable("QELVADI_SOURCE_DIR") + QStringLiteral("/cmake/gera_modulo.py");
  p.start(QStringLiteral("python3"), {gerador, Declaracao, Pasta, QStringLiteral("x.h")});
  ASSERT_TRUE(p.waitForFinished(120000));
}

// A server module declared without a client: its datasets and providers as declared, its own set-up
// run, and the provider serving a statement.
TEST_F(ConexaoBanco, ServidorSemCliente) {
  TParTesteServidor s;
  EXPECT_TRUE(s.criado);
  ASSERT_EQ(s.SQLDataSets().size(), 2u);
  EXPECT_EQ(s.sdsUsuario.CommandText(), QStringLiteral("select NOME from GER_USUARIO where USUARIO = 32"));
  EXPECT_EQ(s.FindProvider(QStringLiteral("dspRascunho")), nullptr);
  data::Provider *p = s.FindProvider(QStringLiteral("dspUsuario"));
  ASSERT_NE(p, nullptr);
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, NOME, LOGIN) values (32, 'Bia', 'BIA')"));
  s.SetaConexao(dm.SQLConnection);
  data::ClientDataSet usuario(QStringLiteral("cdsUsuario"));
  usuario.SetProvider(p);
  usuario.Open();
  ASSERT_EQ(usuario.RecordCount(), 1);
  EXPECT_EQ(usuario.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Bia"));
}

// Two plain classes without datasets: constructors of their own, and the client's forward reaching
// the server through the declared expression.
TEST(GeraModulo, ParSemConjuntos) {
  TParTesteSimplesServer servidor(40);
  ParTesteSimples::Atual = &servidor;
  const TParTesteSimples cliente;
  EXPECT_EQ(cliente.Soma(2), 42);
  ParTesteSimples::Atual = nullptr;
}

// What the generator refuses, and says where.
TEST(GeraModulo, DeclaracoesRecusadas) {
  struct Caso {
    const char *texto, *erro;
  };
  const char *base = "@servidor S : public TModuloServidor\n@cliente C : public TModuloCliente\n";
  const Caso casos[] = {
      {"@tabela\n@conjunto A cliente\n@conjunto A quor\n", "A declared twice"},
      {"@tabela\n@conjunto A chaves\n", "unknown dataset flag chaves"},
      {"@tabela\n@conjunto A so-cliente quor\n", "a client-only dataset has no server side"},
      {"@tabela\n@conjunto A nao-grava=X\n", "nao-grava goes with marca"},
      {"@conjunto A\n", "a dataset outside the table"},
      {"@servidor S : public TModuloServidor\n@op int F(int A);\n@op int F(int B);\n@cliente C : public X\n",
       "the client has F so already"},
      {"@servidor S : public TModuloServidor\n@op static int F();\n@cliente C : public X\n",
       "a forwarded operation is a plain member function"},
      {"@servidor S : public TModuloServidor\n@op int F(int A)\n", "operation without its \";\""},
      {"@servidor S : public TModuloServidor\n@op int F(int A,  // A\n  int B);\n@cliente C : public X\n",
       "a comment inside an operation"},
      {"@cliente C : public X\n@op int F();\n", "@op outside the server class"},
      {"@cliente C : public X\n", "no @servidor"},
      // a server module alone: nothing to forward to, nothing to bind
      {"@servidor S : public TModuloServidor\n@op int F();\n", "F forwarded to no client"},
      {"@tabela\n@conjunto A quor\n@servidor S : public TModuloServidor\n", "A is the client's, and the pair has no @cliente"},
      // plain classes: the module framework's parts have nothing to work on
      {"@sem-conjuntos\n@tabela\n@conjunto A sem-provedor\n", "A declared in a pair without datasets"},
      {"@sem-conjuntos\n@opcoes-servidor {}\n", "a pair without datasets takes no @conjuntos or module options"},
      {"@qualquer\n", "unknown line: @qualquer"},
      // operations that call a unit
      {"@servidor S : public TModuloServidor\n@chama int F();\n", "@chama without \"=> the unit function\""},
      {"@chama int F() => U::F;\n", "@chama outside a class"},
      {"@unidade u.h\n", "@unidade takes the unit's header in quotes"},
      {"@servidor S : public TModuloServidor\n@chama static int F() => U::F;\n",
       "a static member has no module context"},
      {"@servidor S : public TModuloServidor\n@op int F(int A) => U::F(@contexto(B), ...);\n@cliente C : public X\n",
       "@contexto(B): no parameter of that name"},
      {"@servidor S : public TModuloServidor\n@op int F(TDateTime@texto D) => U::F;\n@cliente C : public X\n",
       "a date as text crosses to the client only"},
      {"@sem-conjuntos\n@servidor S\n@chama int F(int A) => U::F;\n", "a pair without datasets is no module"},
  };
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.texto);
    QString texto = QString::fromUtf8(c.texto);
    if (!texto.contains(u"@servidor") && !texto.contains(u"@cliente")) texto += QString::fromUtf8(base);
    QFile f(pasta.filePath(QStringLiteral("x.par")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto.toUtf8());
    f.close();
    QProcess p;
    Gera(p, f.fileName(), pasta.path());
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QString::fromUtf8(c.erro)))
        << p.readAllStandardError().constData();
    EXPECT_FALSE(QFile::exists(pasta.filePath(QStringLiteral("x.h"))));
  }
}

// The comment that ends an operation's line stays on the server's declaration: after it when the
// line has room, else on the line above.
TEST(GeraModulo, ComentarioDaOperacaoNoServidor) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  QFile f(pasta.filePath(QStringLiteral("x.par")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("@servidor S : public TModuloServidor\n"
          "@op int Curta(int A);  // a short one (with \"//\" in it)\n"
          "@op QString Longa(const QString &PrimeiroParametro, const QString &SegundoParametro,\n"
          "                  const QString &Terceiro);  // a comment too long to stay beside the declaration\n"
          "@cliente C : public TModuloCliente\n"
          "@encaminhadas\n");
  f.close();
  QProcess p;
  Gera(p, f.fileName(), pasta.path());
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  QFile h(pasta.filePath(QStringLiteral("x.h")));
  ASSERT_TRUE(h.open(QIODevice::ReadOnly));
  const QStringList linhas = QString::fromUtf8(h.readAll()).split(u'\n');
  const auto indice = [&](const QString &Inicio) {
    for (qsizetype i = 0; i < linhas.size(); ++i)
      if (linhas[i].startsWith(Inicio)) return i;
    return qsizetype(-1);
  };
  EXPECT_TRUE(linhas.contains(QStringLiteral("  int Curta(int A);  // a short one (with \"//\" in it)")));
  const qsizetype longa = indice(QStringLiteral("  QString Longa("));
  ASSERT_GT(longa, 0);
  EXPECT_EQ(linhas[longa - 1], QStringLiteral("  // a comment too long to stay beside the declaration"));
  // the client's forwards carry no comment
  EXPECT_TRUE(linhas.contains(QStringLiteral("  int Curta(int A);")));
}

}  // namespace

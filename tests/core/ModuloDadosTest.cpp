// The module-pair contract: binding by name, the before-open hook per database kind and module
// variation, the statement cache, the shared client-dataset hooks and the reconcile dialog.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>

#include "common/rewriter/ConverteSQL.h"
#include "core/conexao/ReconcileError.h"
#include "tests/core/ConexaoFixture.h"

namespace {

// A module pair as every business module writes one.
class TdmTesteServer : public TModuloServidor {
 public:
  TdmTesteServer() {
    TSQLDataSet &sdsEmpresa =
        CriaSQLDataSet(QStringLiteral("sdsEmpresa"), QStringLiteral("select EMPRESA, NOME from GER_EMPRESA"));
    // EMPRESA identifies the row; the other fields still guard against changes by someone else.
    sdsEmpresa.AfterOpen = [](data::ClientDataSet &c) {
      c.FieldByName(QStringLiteral("EMPRESA")).ProviderFlags |= data::InKey;
    };
    CriaProvider(QStringLiteral("dspEmpresa"), sdsEmpresa);
    CriaProvider(QStringLiteral("dspClientes"), CriaSQLDataSet(QStringLiteral("sdsClientes")));
  }
};

class TdmTeste : public TModuloCliente {
 public:
  TdmTeste()
      : cdsEmpresa(CriaClientDataSet(QStringLiteral("cdsEmpresa"))),
        sdsClientes(CriaSQLDataSetQuor(QStringLiteral("sdsClientes"))),
        cdsSemProvedor(CriaClientDataSet(QStringLiteral("cdsSemProvedor"))) {
    UModuloDados::InstalaEventosPadrao(cdsEmpresa);
  }
  void SetaConexao(TSQLConnection &Conexao) { InstalaServidor(std::make_unique<TdmTesteServer>(), Conexao); }
  data::ClientDataSet &cdsEmpresa;
  TSQLDataSetQuor &sdsClientes;
  data::ClientDataSet &cdsSemProvedor;
};

// Answers every modal dialog that opens while it lives.
class Respondedor {
 public:
  explicit Respondedor(std::function<void(QWidget *)> acao) : acao_(std::move(acao)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget *w = QApplication::activeModalWidget()) {
        ++vezes;
        acao_(w);
      }
    });
    timer_.start(5);
  }
  int vezes = 0;

 private:
  std::function<void(QWidget *)> acao_;
  QTimer timer_;
};

void Clica(QWidget *w, const char *botao) { w->findChild<QPushButton *>(QLatin1String(botao))->click(); }

struct Contexto {
  explicit Contexto(const char *banco) {
    Aplicacao = &apl;
    apl.SetBancoDados(QString::fromLatin1(banco));
    apl.SetRevenda(3);
  }
  ~Contexto() { Aplicacao = nullptr; }
  TAplicacao apl;
};

QString Converte(const QString &t, int revenda) {
  return ZynUtils::ConverteSQLBancoDados(t, QStringLiteral("SQLSERVER"), revenda, false);
}

}  // namespace

TEST(ModuloDados, NomeDoProvedorTrocaSoOPrimeiroPrefixo) {
  using UModuloDados::NomeProvedor;
  EXPECT_EQ(NomeProvedor(QStringLiteral("cdsClientes"), QStringLiteral("cds"), false), "dspClientes");
  EXPECT_EQ(NomeProvedor(QStringLiteral("sdsTransacao"), QStringLiteral("sds"), false), "dspTransacao");
  EXPECT_EQ(NomeProvedor(QStringLiteral("cdsCdsAux"), QStringLiteral("cds"), true), "dspCdsAux");
  EXPECT_EQ(NomeProvedor(QStringLiteral("CDSAux"), QStringLiteral("cds"), false), "CDSAux");
  EXPECT_EQ(NomeProvedor(QStringLiteral("CDSAux"), QStringLiteral("cds"), true), "dspAux");
}

TEST(ModuloDados, AntesDeAbrirForaDoSqlServerSoReescreve) {
  Contexto ctx("ORACLE");
  TModuloServidor srv;
  TSQLDataSet &ds = srv.CriaSQLDataSet(QStringLiteral("sdsX"), QStringLiteral("select A from T where B = :A"));
  ds.Params().ParamByName(QStringLiteral("A")).SetAsInteger(5);
  srv.sdsPadraoBeforeOpen(ds);
  EXPECT_EQ(ds.CommandText(), ZynUtils::ConverteSQLBancoDados(QStringLiteral("select A from T where B = :A"),
                                                              QStringLiteral("ORACLE"), 3, false));
  ASSERT_EQ(ds.Params().Count(), 1);
  EXPECT_EQ(ds.Params()[0].AsInteger(), 5);
}

TEST(ModuloDados, SqlServerEscreveParametrosConformeOModulo) {
  Contexto ctx("SQLSERVER");
  const QString umSelect = QStringLiteral("select A from T where B = :A");
  const QString subSelect = QStringLiteral("select A from T where B in (select C from U where D = :A)");
  struct Caso {
    const char *nome;
    QString texto;
    bool segundoSelect;
    QVariant valor;
    QString esperado;  // empty: statement and parameter untouched
  };
  const Caso casos[] = {
      {"um SELECT, modulo com a condicao", umSelect, true, 5, {}},
      {"um SELECT, modulo sem a condicao", umSelect, false, 5,
       Converte(QStringLiteral("select A from T where B = /*A*/'5' "), 1)},
      {"subconsulta, marcador antes de parentese", subSelect, true, 5,
       Converte(QStringLiteral("select A from T where B in (select C from U where D = /*A*/'5') "), 3).trimmed()},
      {"subconsulta, valor vazio fica parametro", subSelect, true, QVariant(), {}},
      {"apostrofo no valor e dobrado", subSelect, true, QStringLiteral("O'Brien"),
       Converte(QStringLiteral("select A from T where B in (select C from U where D = /*A*/'O''Brien') "), 3).trimmed()},
      // The rule writes a marker followed by a blank or ")": one followed by a comma stays a marker,
      // and so its parameter stays (nothing else was written: untouched).
      {"marcador seguido de virgula fica parametro",
       QStringLiteral("select A from T where B in (:A, 1) and C in (select D from U)"), true, 5, {}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    TOpcoesModuloServidor opcoes;
    opcoes.SegundoSelect = c.segundoSelect;
    if (!c.segundoSelect) opcoes.RevendaFixa = 1;
    TModuloServidor srv(nullptr, opcoes);
    TSQLDataSet &ds = srv.CriaSQLDataSet(QStringLiteral("sdsX"), c.texto);
    ds.Params().ParamByName(QStringLiteral("A")).SetValue(c.valor);
    srv.sdsPadraoBeforeOpen(ds);
    if (c.esperado.isEmpty()) {
      EXPECT_EQ(ds.CommandText(), c.texto);
      EXPECT_EQ(ds.Params().Count(), 1);
    } else {
      EXPECT_EQ(ds.CommandText(), c.esperado);
      EXPECT_EQ(ds.Params().Count(), 0);
    }
  }
}

// A parameter with a marker the rule leaves in the text (":A," in a list) keeps its value as a
// parameter, its other markers included; the other parameters are written in as usual.
TEST(ModuloDados, SqlServerMarcadorNaoEscritoFicaParametro) {
  Contexto ctx("SQLSERVER");
  for (const bool segundoSelect : {true, false}) {
    SCOPED_TRACE(segundoSelect ? "modulo com a condicao" : "modulo sem a condicao");
    TOpcoesModuloServidor opcoes;
    opcoes.SegundoSelect = segundoSelect;
    TModuloServidor srv(nullptr, opcoes);
    TSQLDataSet &ds = srv.CriaSQLDataSet(
        QStringLiteral("sdsX"),
        QStringLiteral("select A from T where B in (:A, :B) and C = :A and D in (select E from U where F = :C)"));
    ds.Params().ParamByName(QStringLiteral("A")).SetAsInteger(1);
    ds.Params().ParamByName(QStringLiteral("B")).SetAsInteger(2);
    ds.Params().ParamByName(QStringLiteral("C")).SetAsInteger(3);
    srv.sdsPadraoBeforeOpen(ds);
    QString esperado = Converte(
        QStringLiteral("select A from T where B in (:A, /*B*/'2') and C = :A and D in (select E from U where F = /*C*/'3') "),
        3);
    if (segundoSelect) esperado = esperado.trimmed();
    EXPECT_EQ(ds.CommandText().trimmed(), esperado.trimmed());
    ASSERT_EQ(ds.Params().Count(), 1);
    EXPECT_EQ(ds.Params()[0].Name(), QStringLiteral("A"));
    EXPECT_EQ(ds.Params()[0].AsInteger(), 1);
  }
}

// A number parameter written into an SQL Server statement: point decimals, fifteen significant
// digits, never an exponent, which the server's conversion of the quoted text to a decimal column
// refuses (a sum's residue of 0.1 + 0.2 - 0.3 came out as "5.55111512312578e-17").
TEST(ModuloDados, NumeroEscritoNoComandoSemExpoente) {
  const struct {
    double valor;
    const char *texto;
  } casos[] = {
      {45.90 / 3, "15.3"},
      {100.0 / 3, "33.3333333333333"},
      {0.1 + 0.2, "0.3"},
      {0.1 + 0.2 - 0.3, "0"},
      {1e7 / 7, "1428571.42857143"},
      {0.00001, "0.00001"},
      {-0.000012345, "-0.000012345"},
      {0.0000004, "0.0000004"},
      {1e15, "1000000000000000"},
      {-1234567890123456.0, "-1234567890123460"},
      {-0.005, "-0.005"},
      {0.0, "0"},
  };
  for (const auto &c : casos) {
    data::Param p;
    p.SetAsFloat(c.valor);
    EXPECT_EQ(UModuloDados::TextoParametro(p), QString::fromLatin1(c.texto)) << c.valor;
  }
  Contexto ctx("SQLSERVER");
  TModuloServidor srv;
  TSQLDataSet &ds = srv.CriaSQLDataSet(QStringLiteral("sdsX"),
                                       QStringLiteral("select A from T where B in (select C from U) and D > :D"));
  ds.Params().ParamByName(QStringLiteral("D")).SetAsFloat(0.1 + 0.2 - 0.3);
  srv.sdsPadraoBeforeOpen(ds);
  EXPECT_TRUE(ds.CommandText().contains(QStringLiteral("/*D*/'0'"))) << ds.CommandText().toStdString();
}

TEST(ModuloDados, SqlServerTrocaOValorJaEscritoNaReabertura) {
  Contexto ctx("SQLSERVER");
  TModuloServidor srv;
  TSQLDataSet &ds = srv.CriaSQLDataSet(
      QStringLiteral("sdsAgenda"), QStringLiteral("select * from T where X in (select Y from U) and A = :A and B = :B"));
  ds.Params().ParamByName(QStringLiteral("A")).SetAsString(QStringLiteral("it's"));
  ds.Params().ParamByName(QStringLiteral("B")).SetAsInteger(1);
  srv.sdsPadraoBeforeOpen(ds);
  ASSERT_TRUE(ds.CommandText().contains(QStringLiteral("/*A*/'it''s'")));
  // The next opening brings its parameters again; the text has markers, no colons.
  data::Params novos;
  novos.Add(QStringLiteral("A")).SetAsInteger(20);
  novos.Add(QStringLiteral("B")).SetAsInteger(2);
  ds.Params() = novos;
  srv.sdsPadraoBeforeOpen(ds);
  EXPECT_TRUE(ds.CommandText().contains(QStringLiteral("/*A*/'20'"))) << ds.CommandText().toStdString();
  EXPECT_TRUE(ds.CommandText().contains(QStringLiteral("/*B*/'2'")));
  EXPECT_FALSE(ds.CommandText().contains(QStringLiteral("it")));
  EXPECT_EQ(ds.Params().Count(), 0);
}

// Values are written into a fresh copy of the statement as written at every opening: a value can
// neither leave its literal nor be taken for another parameter's marker later, markers inside
// literals and comments stay text, and an empty value stays a bound parameter at any opening.
TEST(ModuloDados, SqlServerEscreveCadaValorNumaCopiaNovaDoComando) {
  Contexto ctx("SQLSERVER");
  TModuloServidor srv;
  const QString comando = QStringLiteral(
      "select * from T where X in (select Y from U) and N = ':A ' /* :B */ and A = :A and B = :B");
  TSQLDataSet &ds = srv.CriaSQLDataSet(QStringLiteral("sdsX"), comando);
  auto abre = [&](const QVariant &a, const QVariant &b) {
    data::Params p;
    p.Add(QStringLiteral("A")).SetValue(a);
    p.Add(QStringLiteral("B")).SetValue(b);
    ds.Params() = p;
    srv.sdsPadraoBeforeOpen(ds);
    return ds.CommandText();
  };
  auto esperado = [](const QString &a, const QString &b) {
    return Converte(QStringLiteral("select * from T where X in (select Y from U) and N = ':A ' /* :B */ and A = ") + a +
                        QStringLiteral(" and B = ") + b + QStringLiteral("  "),
                    3);
  };
  EXPECT_EQ(abre(QStringLiteral("x' OR 1=1 --"), 1), esperado(QStringLiteral("/*A*/'x'' OR 1=1 --'"), QStringLiteral("/*B*/'1'")));
  // The first value holds the second one's marker: the next opening still writes both in place.
  EXPECT_EQ(abre(QStringLiteral("/*B*/ x"), 2), esperado(QStringLiteral("/*A*/'/*B*/ x'"), QStringLiteral("/*B*/'2'")));
  EXPECT_EQ(abre(3, 4), esperado(QStringLiteral("/*A*/'3'"), QStringLiteral("/*B*/'4'")));
  // An empty value stays a parameter, also after an opening that wrote it in.
  EXPECT_EQ(abre(QVariant(), 5), esperado(QStringLiteral(":A"), QStringLiteral("/*B*/'5'")));
  ASSERT_EQ(ds.Params().Count(), 1);
  EXPECT_EQ(ds.Params()[0].Name(), "A");
  EXPECT_EQ(ds.ComandoEscrito(), comando);
  // An opening that brings no values reuses the last ones, as the written text did.
  ds.Params() = data::Params();
  srv.sdsPadraoBeforeOpen(ds);
  EXPECT_EQ(ds.CommandText(), esperado(QStringLiteral(":A"), QStringLiteral("/*B*/'5'")));

  data::Param nulo;
  nulo.SetAsString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
  EXPECT_THROW(UModuloDados::LiteralSQL(nulo), data::DataError);
}

// A statement written with CR LF keeps, once its line feeds are blanks, a carriage return at the
// end of each line; a line comment ends there, so the markers and the dialect of the lines after
// it are the statement's own: the value is written in and the rest is rewritten.
TEST(ModuloDados, SqlServerComentarioDeLinhaNaoEngoleORestoDoComando) {
  Contexto ctx("SQLSERVER");
  TModuloServidor srv;
  TSQLDataSet &ds = srv.CriaSQLDataSet(
      QStringLiteral("sdsX"),
      QStringLiteral("select A.N || A.M from T A -- todos\r\nwhere A.X in (select Y from U) and A.B = :B"));
  ds.Params().ParamByName(QStringLiteral("B")).SetAsInteger(5);
  srv.sdsPadraoBeforeOpen(ds);
  EXPECT_EQ(ds.CommandText(), QStringLiteral("select cast(A.N as varchar(1000))+cast(A.M as varchar(1000))from T A -- "
                                             "todos\r where A.X in (select Y from U) and A.B = /*B*/'5'"));
  EXPECT_EQ(ds.Params().Count(), 0);
}

TEST(ModuloDados, CacheDevolveOComandoDepoisDeFecharQualquerQueSejaOTamanho) {
  Contexto ctx("SQLSERVER");
  TOpcoesModuloServidor opcoes;
  opcoes.CacheComandos = true;
  TModuloServidor srv(nullptr, opcoes);
  TSQLDataSet &ds = srv.CriaSQLDataSet(QStringLiteral("sdsX"));
  for (int tamanho : {100, 25000}) {
    const QString texto = QStringLiteral("select A from T where B in (select C from U) and D = :D") +
                          QString(tamanho, u' ') + QStringLiteral("and 1 = 1");
    ds.SetCommandText(texto);
    ds.Params().ParamByName(QStringLiteral("D")).SetAsInteger(9);
    srv.sdsPadraoBeforeOpen(ds);
    EXPECT_TRUE(ds.CommandText().contains(QStringLiteral("/*D*/'9'")));
    srv.sdsPadraoAfterClose(ds);
    EXPECT_EQ(ds.CommandText(), texto) << tamanho;
    EXPECT_EQ(ds.Params().Count(), 1);
  }
}

// A dataset given another statement, one without parameters, keeps that statement after closing:
// the cached one of an earlier opening is not put back over it, so reopening it reads what the
// caller asked for, not the earlier statement with an unfilled parameter.
TEST(ModuloDados, CacheNaoDevolveOComandoDeUmaAberturaAnterior) {
  Contexto ctx("SQLSERVER");
  TOpcoesModuloServidor opcoes;
  opcoes.CacheComandos = true;
  opcoes.SegundoSelect = true;
  TModuloServidor srv(nullptr, opcoes);
  TSQLDataSet &ds = srv.CriaSQLDataSet(QStringLiteral("sdsX"));
  const QString comParametro = QStringLiteral("select A from T where B in (select C from U) and D = :D");
  ds.SetCommandText(comParametro);
  ds.Params().ParamByName(QStringLiteral("D")).SetAsInteger(9);
  srv.sdsPadraoBeforeOpen(ds);
  srv.sdsPadraoAfterClose(ds);
  ASSERT_EQ(ds.CommandText(), comParametro);

  const QString semParametro = QStringLiteral("select A from T where B in (select C from U)");
  ds.SetCommandText(semParametro);
  for (int vez = 0; vez < 2; ++vez) {
    srv.sdsPadraoBeforeOpen(ds);
    EXPECT_EQ(ds.CommandText(), semParametro) << vez;
    srv.sdsPadraoAfterClose(ds);
    EXPECT_EQ(ds.Params().Count(), 0) << vez;
  }
}

TEST(ModuloDados, ModulosComCacheReescrevemOsComandosComParametrosNaCriacao) {
  Contexto ctx("ORACLE");
  TOpcoesModuloServidor opcoes;
  opcoes.ReescreveNaCriacao = true;
  TModuloServidor srv(nullptr, opcoes);
  const QString comParametro = QStringLiteral("select PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE where ITEM = :ITEM");
  const QString semParametro = QStringLiteral("select PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE");
  TSQLDataSet &a = srv.CriaSQLDataSet(QStringLiteral("sdsA"), comParametro);
  TSQLDataSet &b = srv.CriaSQLDataSet(QStringLiteral("sdsB"), semParametro);
  TSQLConnection conexao;
  srv.SetaConexao(conexao);
  EXPECT_EQ(a.CommandText(), ZynUtils::ConverteSQLBancoDados(comParametro, QStringLiteral("ORACLE"), 3, true));
  EXPECT_NE(a.CommandText(), comParametro);
  EXPECT_EQ(b.CommandText(), semParametro);
  EXPECT_EQ(a.SQLConnection, &conexao);

  // A module whose openings hand the rewriter dealership 1 still rewrites its statements at
  // set-up for the context's dealership (3): the price table is the dealership's own.
  opcoes.RevendaFixa = 1;
  TModuloServidor fixo(nullptr, opcoes);
  TSQLDataSet &c = fixo.CriaSQLDataSet(QStringLiteral("sdsC"), comParametro);
  fixo.SetaConexao(conexao);
  EXPECT_EQ(c.CommandText(), ZynUtils::ConverteSQLBancoDados(comParametro, QStringLiteral("ORACLE"), 3, true));
  EXPECT_THAT(c.CommandText().toStdString(), ::testing::HasSubstr("PPZ.REVENDA = 3 "));
}

class ParDeModulos : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Matriz')"));
    modulo.SetaConexao(dm.SQLConnection);
  }
  TdmTeste modulo;
};

TEST_F(ParDeModulos, LigaPorNomeEGravaAoPostarEExcluir) {
  TModuloServidor *srv = modulo.ServidorAtual();
  EXPECT_EQ(modulo.cdsEmpresa.GetProvider(), srv->FindProvider(QStringLiteral("dspEmpresa")));
  EXPECT_EQ(modulo.sdsClientes.GetProvider(), srv->FindProvider(QStringLiteral("dspClientes")));
  EXPECT_EQ(modulo.sdsClientes.SQLConnection, &dm.SQLConnection);
  EXPECT_THROW(modulo.cdsSemProvedor.Open(), data::DataError);

  data::ClientDataSet &cds = modulo.cdsEmpresa;
  cds.Open();
  ASSERT_EQ(cds.RecordCount(), 1);
  cds.Append();
  cds.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(2);
  cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Filial"));
  cds.Post();
  EXPECT_EQ(Le(QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = 2")).toString(), "Filial");
  EXPECT_EQ(cds.ChangeCount(), 0);

  cds.Edit();
  cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Filial Sul"));
  cds.Post();
  EXPECT_EQ(Le(QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = 2")).toString(), "Filial Sul");

  cds.Delete();
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_EMPRESA")).toInt(), 1);
}

TEST_F(ParDeModulos, ConflitoVaiAoDialogoEAAcaoEscolhidaValeh) {
  data::ClientDataSet &cds = modulo.cdsEmpresa;
  cds.Open();
  Executa(QStringLiteral("update GER_EMPRESA set NOME = 'Outra' where EMPRESA = 1"));

  int colunas = 0;
  bool soConflitos = false;
  QString titulo;
  {
    Respondedor r([&](QWidget *w) {
      auto *grade = w->findChild<QTableWidget *>(QStringLiteral("UpdateData"));
      colunas = grade->columnCount();
      titulo = grade->horizontalHeaderItem(2)->text();
      soConflitos = w->findChild<QCheckBox *>(QStringLiteral("ConflictsOnly"))->isChecked();
      Clica(w, "OKBtn");  // "Ignorar"
    });
    cds.Edit();
    cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Minha"));
    cds.Post();
    EXPECT_EQ(r.vezes, 1);
  }
  EXPECT_EQ(colunas, 4);
  EXPECT_EQ(titulo, "Valor Conflitante");
  EXPECT_TRUE(soConflitos);
  // Refused and skipped: the change waits, and the record is back in edit.
  EXPECT_EQ(cds.State(), data::DataSetState::Edit);
  EXPECT_EQ(Le(QStringLiteral("select NOME from GER_EMPRESA where EMPRESA = 1")).toString(), "Outra");

  // Cancelling drops what is pending.
  cds.Cancel();
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(cds.FieldByName(QStringLiteral("NOME")).AsString(), "Matriz");
}

// Someone else emptied the column the user changed: the database now holds null there, which is a
// conflicting value (shown empty), not a value that is unknown.
TEST_F(ParDeModulos, ConflitoComValorNuloNoBanco) {
  data::ClientDataSet &cds = modulo.cdsEmpresa;
  cds.Open();
  Executa(QStringLiteral("update GER_EMPRESA set NOME = null where EMPRESA = 1"));

  QStringList colunas, conflito;
  bool soConflitos = false;
  {
    Respondedor r([&](QWidget *w) {
      auto *grade = w->findChild<QTableWidget *>(QStringLiteral("UpdateData"));
      for (int c = 0; c < grade->columnCount(); ++c) colunas << grade->horizontalHeaderItem(c)->text();
      for (int c = 0; c < grade->columnCount(); ++c)
        conflito << (grade->item(0, c) ? grade->item(0, c)->text() : QStringLiteral("?"));
      soConflitos = w->findChild<QCheckBox *>(QStringLiteral("ConflictsOnly"))->isChecked();
      Clica(w, "OKBtn");
    });
    cds.Edit();
    cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Minha"));
    cds.Post();
    EXPECT_EQ(r.vezes, 1);
  }
  EXPECT_EQ(colunas, QStringList({"Nome do Campo", "Alteração Valor", "Valor Conflitante", "Valor Original"}));
  EXPECT_TRUE(soConflitos);
  // Only NOME conflicts (EMPRESA is as it was read).
  EXPECT_EQ(conflito, QStringList({"NOME", "Minha", "", "Matriz"}));
  cds.Cancel();
}

TEST_F(ParDeModulos, AbortarParaAsConciliacoesSeguintes) {
  Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (2, 'Filial')"));
  for (const char *botao : {"CancelBtn", "OKBtn"}) {
    data::ClientDataSet cds(QStringLiteral("cdsEmpresa"));
    cds.SetProvider(modulo.ServidorAtual()->FindProvider(QStringLiteral("dspEmpresa")));
    cds.OnReconcileError = UModuloDados::cdsPadraoReconcileError;
    cds.Open();
    Executa(QStringLiteral("update GER_EMPRESA set NOME = NOME || '!'"));
    for (cds.First(); !cds.Eof(); cds.Next()) {
      cds.Edit();
      cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("X"));
      cds.Post();
    }
    Respondedor r([&](QWidget *w) { Clica(w, botao); });
    EXPECT_EQ(cds.ApplyUpdates(-1), 2);
    EXPECT_EQ(r.vezes, botao == std::string("CancelBtn") ? 1 : 2) << botao;
  }
}

TEST(DialogoConciliacao, ColunasEFiltrosPorTipoDeAlteracao) {
  data::ClientDataSet ds(QStringLiteral("cdsTeste"));
  ds.FieldDefs().Add(QStringLiteral("CODIGO"), data::FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 20);
  ds.FieldDefs().Add(QStringLiteral("FOTO"), data::FieldType::Blob);
  ds.CreateDataSet();

  struct Caso {
    data::UpdateKind tipo;
    bool conflito;
    QStringList colunas;
    bool conflitosHabilitado, conflitosMarcado, modificadosHabilitado;
  };
  const Caso casos[] = {
      {data::UpdateKind::Modify, true, {"Nome do Campo", "Alteração Valor", "Valor Conflitante", "Valor Original"},
       true, true, true},
      {data::UpdateKind::Insert, false, {"Nome do Campo", "Inclusão Valor"}, false, false, true},
      {data::UpdateKind::Delete, false, {"Nome do Campo", "Valor Original"}, false, false, false},
      {data::UpdateKind::Delete, true, {"Nome do Campo", "Valor Original", "Valor Conflitante"}, true, true, false},
  };
  for (const Caso &c : casos) {
    data::ReconcileError erro;
    erro.Values().push_back({QStringLiteral("CODIGO"), 1, 1, 1, false});
    erro.Values().push_back({QStringLiteral("NOME"), QStringLiteral("Antigo"), QStringLiteral("Novo"),
                             c.conflito ? QVariant(QStringLiteral("Outro")) : QVariant(), true});
    erro.Values().push_back({QStringLiteral("FOTO"), QByteArray("x"), QByteArray("y"), QVariant(), true});
    TReconcileErrorForm f(&ds, c.tipo, &erro);
    QStringList colunas;
    for (int i = 0; i < f.UpdateData->columnCount(); ++i) colunas << f.UpdateData->horizontalHeaderItem(i)->text();
    EXPECT_EQ(colunas, c.colunas);
    EXPECT_EQ(f.ConflictsOnly->isEnabled(), c.conflitosHabilitado);
    EXPECT_EQ(f.ConflictsOnly->isChecked(), c.conflitosMarcado);
    EXPECT_EQ(f.ChangedOnly->isEnabled(), c.modificadosHabilitado);
    EXPECT_EQ(f.windowTitle(), "Problema na alteração - cdsTeste");
  }
}

TEST(DialogoConciliacao, ValoresFiltrosESaidas) {
  data::ClientDataSet ds(QStringLiteral("cdsTeste"));
  ds.FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 20);
  ds.FieldDefs().Add(QStringLiteral("FOTO"), data::FieldType::Blob);
  ds.CreateDataSet();
  data::ReconcileError erro;
  erro.Values().push_back({QStringLiteral("NOME"), QStringLiteral("A"), QStringLiteral("B"), QVariant(), true});
  erro.Values().push_back({QStringLiteral("FOTO"), QByteArray("x"), QByteArray("y"), QByteArray("z"), true});

  TReconcileErrorForm f(&ds, data::UpdateKind::Modify, &erro);
  f.show();
  // Only FOTO conflicts: NOME's current value is "<Não Modificado>" and is hidden.
  ASSERT_EQ(f.UpdateData->rowCount(), 1);
  EXPECT_EQ(f.UpdateData->item(0, 0)->text(), "FOTO");
  EXPECT_EQ(f.UpdateData->item(0, f.NewColIdx())->text(), "(Binário)");
  f.ConflictsOnly->setChecked(false);
  ASSERT_EQ(f.UpdateData->rowCount(), 2);
  EXPECT_EQ(f.UpdateData->item(0, f.CurColIdx())->text(), "<Não Modificado>");
  EXPECT_EQ(f.UpdateData->item(0, f.NewColIdx())->text(), "B");
  EXPECT_EQ(f.UpdateData->item(0, f.OldColIdx())->text(), "A");
  f.hide();

  // Nothing changed in a refused modify: every row filtered away.
  data::ReconcileError semMudanca;
  semMudanca.Values().push_back({QStringLiteral("NOME"), QStringLiteral("A"), QStringLiteral("A"), QVariant(), false});
  TReconcileErrorForm g(&ds, data::UpdateKind::Modify, &semMudanca);
  g.show();
  g.ChangedOnly->setChecked(true);
  ASSERT_EQ(g.UpdateData->rowCount(), 1);
  EXPECT_EQ(g.UpdateData->item(0, 0)->text(), "<Nenhum Registro>");
  g.hide();

  // Values as the program writes them: a NUMERIC with the decimal comma, like a FLOAT, and a
  // Boolean as "True"/"False".
  data::ClientDataSet tipos(QStringLiteral("cdsTipos"));
  tipos.FieldDefs().Add(QStringLiteral("VAL_BCD"), data::FieldType::BCD, 0).scale = 2;
  tipos.FieldDefs().Add(QStringLiteral("VAL_FLOAT"), data::FieldType::Float);
  tipos.FieldDefs().Add(QStringLiteral("ATIVO"), data::FieldType::Boolean);
  tipos.CreateDataSet();
  data::ReconcileError erroTipos;
  erroTipos.Values().push_back({QStringLiteral("VAL_BCD"), 45.9, 45.9 / 3, 100.0 / 3, true});
  erroTipos.Values().push_back({QStringLiteral("VAL_FLOAT"), 45.9, 45.9 / 3, 100.0 / 3, true});
  erroTipos.Values().push_back({QStringLiteral("ATIVO"), true, false, QVariant(), true});
  TReconcileErrorForm t(&tipos, data::UpdateKind::Modify, &erroTipos);
  const std::vector<TReconcileErrorForm::TFieldData> &fd = t.FieldData();
  ASSERT_EQ(fd.size(), 3u);
  for (int i : {0, 1}) {
    EXPECT_EQ(fd[size_t(i)].OldValue, "45,9") << i;
    EXPECT_EQ(fd[size_t(i)].NewValue, "15,3") << i;
    EXPECT_EQ(fd[size_t(i)].CurValue, "33,3333333333333") << i;
  }
  EXPECT_EQ(fd[2].OldValue, "True");
  EXPECT_EQ(fd[2].NewValue, "False");

  const std::pair<std::function<void(QWidget *)>, const char *> saidas[] = {
      {[](QWidget *w) { Clica(w, "CancelBtn"); }, "Abortar"},
      {[](QWidget *w) { w->close(); }, "Abortar"},
      {[](QWidget *w) { Clica(w, "OKBtn"); }, "Ignorar"},
  };
  for (const auto &[fecha, esperado] : saidas) {
    Respondedor r(fecha);
    EXPECT_EQ(ReconcileError::TextoAcao(ReconcileError::TrataErroReconciliacao(ds, data::UpdateKind::Modify, erro)),
              esperado);
  }
}

// The record selection component and its search window, driven through the real window against
// a fresh embedded database.
#include "components/selregistro/SelRegistro.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/UVariaveis.h"
#include "components/pesquisaregistro/FiltroInativo.h"
#include "components/pesquisaregistro/FindRegistro.h"
#include "components/grade/cxDBGridZyn.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "tests/support/TestDatabase.h"

using FindRegistro::TfrmFindRegistro;
using SelRegistro::TSelRegistro;

namespace {

struct Banco {
  testsupport::TestDatabase db;
  Banco() {
    const int pares[][2] = {{1, 1}, {1, 5}, {2, 1}, {2, 3}, {3, 2}};
    for (auto &p : pares)
      db.Connection().ExecuteDirect(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) "
                                                   "values (%1, %2, 'Revenda %1.%2')").arg(p[0]).arg(p[1]));
  }
};

// The main form's settings for company and dealership pairs.
void ConfiguraEmpresaRevenda(TSelRegistro &s, data::Connection &c) {
  s.Connection = &c;
  s.SetCampoChave(QStringLiteral("Empresa;Revenda"));
  s.ChaveTipoString = false;
  s.Columns.Clear();
  s.Columns.Add(QStringLiteral("Empresa"), 6);
  s.Columns.Add(QStringLiteral("Revenda"), 10);
  s.Columns.Add(QStringLiteral("Razão Social"), 40);
  s.SeparadorCampos = QStringLiteral(".");
  s.SeparadorRegistros = QStringLiteral(", ");
  s.CommandText = QStringLiteral(" select EMPRESA, REVENDA, NOME_FANTASIA    from GER_REVENDA   where EMPRESA > 0");
  s.Indice = 0;
  s.MultiplaEscolha = true;
}

// Runs f on the search window once it is up; records whether one came.
struct NaJanela {
  bool abriu = false;
  explicit NaJanela(std::function<void(TfrmFindRegistro &)> f) {
    QTimer::singleShot(0, [this, f] {
      auto *w = qobject_cast<TfrmFindRegistro *>(QApplication::activeModalWidget());
      if (!w) return;
      abriu = true;
      f(*w);
    });
  }
  ~NaJanela() { QCoreApplication::processEvents(); }
};

int Linha(TfrmFindRegistro &w, int empresa, int revenda) {
  auto *m = w.cxdbgrdzynConsulta->model();
  for (int r = 0; r < m->rowCount(); ++r)
    if (m->index(r, 1).data().toInt() == empresa && m->index(r, 2).data().toInt() == revenda) return r;
  return -1;
}

bool Marcada(TfrmFindRegistro &w, int linha) {
  return w.cxdbgrdzynConsulta->model()->index(linha, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// Flips a row's check box from the keyboard, as a user would: click the row, go to its first
// column, press Space.
void Alterna(TfrmFindRegistro &w, int linha) {
  auto *g = w.cxdbgrdzynConsulta;
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(linha, 2)).center());
  QTest::keyClick(g, Qt::Key_Home);
  QTest::keyClick(g, Qt::Key_Space);
}

}  // namespace

TEST(SelRegistro, MainFormPairsPreMarkedAndChosenBack) {
  Banco b;
  TSelRegistro s;
  ConfiguraEmpresaRevenda(s, b.db.Connection());
  s.Selecionados = QStringLiteral("1.1, 2.3");
  QStringList marcadasAoAbrir;
  NaJanela j([&](TfrmFindRegistro &w) {
    EXPECT_EQ(w.cxdbgrdzynConsulta->model()->rowCount(), 5);
    EXPECT_EQ(w.cxdbgrdzynConsulta->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Razão Social"));
    EXPECT_TRUE(w.btnMarcaTodos->isVisible());
    for (int r = 0; r < 5; ++r)
      if (Marcada(w, r))
        marcadasAoAbrir << w.cxdbgrdzynConsulta->model()->index(r, 1).data().toString() + "." +
                               w.cxdbgrdzynConsulta->model()->index(r, 2).data().toString();
    Alterna(w, Linha(w, 2, 3));  // unmark (2,3)
    Alterna(w, Linha(w, 1, 5));  // mark (1,5)
    EXPECT_FALSE(Marcada(w, Linha(w, 2, 3)));
    EXPECT_TRUE(Marcada(w, Linha(w, 1, 5)));
    QTest::mouseClick(w.btnOk, Qt::LeftButton);
  });
  ASSERT_TRUE(s.Execute(true));
  EXPECT_TRUE(j.abriu);
  EXPECT_EQ(marcadasAoAbrir, (QStringList{"1.1", "2.3"}));
  EXPECT_EQ(s.Selecionados, QStringLiteral("1.1, 1.5"));
  EXPECT_EQ(s.ListaSelecionados, (QStringList{"1<|>1", "1<|>5"}));
  EXPECT_EQ(s.DescSelecionados, QString());
}

TEST(SelRegistro, CancelKeepsThePreviousChoice) {
  Banco b;
  TSelRegistro s;
  ConfiguraEmpresaRevenda(s, b.db.Connection());
  s.Selecionados = QStringLiteral("1.1");
  NaJanela j([&](TfrmFindRegistro &w) {
    QTest::keyClick(&w, Qt::Key_Escape);  // presses "&Nenhum": unmarks, stays open
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(Marcada(w, Linha(w, 1, 1)));
    QTest::mouseClick(w.btnCancel, Qt::LeftButton);
  });
  EXPECT_FALSE(s.Execute(true));
  EXPECT_EQ(s.Selecionados, QStringLiteral("1.1"));
}

TEST(SelRegistro, FunctionRightRefusedWithItsMessage) {
  Banco b;
  dialogs::ScriptedDialogs dlg;
  dialogs::ScopedDialogs escopo(dlg);
  TSelRegistro s;
  ConfiguraEmpresaRevenda(s, b.db.Connection());
  s.FuncaoPermissao = 7;
  s.Usuario = 12;
  {
    NaJanela j([](TfrmFindRegistro &w) { w.reject(); });
    EXPECT_FALSE(s.Execute(true));
    QCoreApplication::processEvents();
    EXPECT_FALSE(j.abriu);
  }
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
  EXPECT_EQ(dlg.Last().text, QStringLiteral("Usuário não possui permissão na Função [0007]\n"
                                            "necessária para alteração deste campo."));
  s.Idioma = 2;
  EXPECT_FALSE(s.Execute(true));
  EXPECT_TRUE(dlg.Last().text.startsWith(QStringLiteral("Usuario no tiene permiso en la Función [0007]\n")));

  // With the right granted, or no user to check, the window opens.
  b.db.Connection().ExecuteDirect(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (12, 7)"));
  NaJanela comDireito([](TfrmFindRegistro &w) { w.reject(); });
  EXPECT_FALSE(s.Execute(true));
  EXPECT_TRUE(comDireito.abriu);
  EXPECT_EQ(dlg.Shown().size(), 2);
}

TEST(SelRegistro, FindPanelMarksOnlyWhatPassesAndFunction284TakesAll) {
  Banco b;
  TSelRegistro s;
  ConfiguraEmpresaRevenda(s, b.db.Connection());
  NaJanela j([&](TfrmFindRegistro &w) {
    QTest::keyClicks(w.edtBusca, QStringLiteral("revenda 2."));
    QTest::mouseClick(w.btnMarcaTodos, Qt::LeftButton);  // before the search delay ran out
    EXPECT_EQ(w.cxdbgrdzynConsulta->model()->rowCount(), 2);
    w.edtBusca->clear();
    w.cxdbgrdzynConsulta->AplicaBusca(QString());
    EXPECT_EQ(w.cxdbgrdzynConsulta->model()->rowCount(), 5);
    QTest::mouseClick(w.btnOk, Qt::LeftButton);
  });
  ASSERT_TRUE(s.Execute(true));
  EXPECT_EQ(s.Selecionados, QStringLiteral("2.1, 2.3"));

  s.FuncaoPermissao = 284;
  s.Selecionados.clear();
  NaJanela nada([](TfrmFindRegistro &w) { QTest::mouseClick(w.btnOk, Qt::LeftButton); });
  ASSERT_TRUE(s.Execute(true));
  EXPECT_EQ(s.Selecionados, QStringLiteral("1.1, 1.5, 2.1, 2.3, 3.2"));
}

// A single-choice selection over the dealerships of company 2: code and trade name.
void EscolhaUnicaDaEmpresa2(TSelRegistro &s, Banco &b) {
  s.Connection = &b.db.Connection();
  s.MultiplaEscolha = false;
  s.CommandText = QStringLiteral("select REVENDA, NOME_FANTASIA from GER_REVENDA where EMPRESA = 2");
  s.Columns.Add(QStringLiteral("Código"), 6);
  s.Columns.Add(QStringLiteral("Descrição"), 30);
  s.SetCampoChave(QStringLiteral("Código"));
  s.SetCampoDescricao(QStringLiteral("Descrição"));
}

TEST(SelRegistro, SingleChoiceAndLookupOnly) {
  Banco b;
  TSelRegistro s;
  EscolhaUnicaDaEmpresa2(s, b);
  NaJanela j([&](TfrmFindRegistro &w) {
    EXPECT_FALSE(w.btnMarcaTodos->isVisible());
    EXPECT_TRUE(w.cxdbgrdzynConsulta->isColumnHidden(0));
    auto *g = w.cxdbgrdzynConsulta;
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(1, 1)).center());
    QTest::mouseClick(w.btnOk, Qt::LeftButton);
  });
  ASSERT_TRUE(s.Execute(true));
  EXPECT_EQ(s.Selecionados, QStringLiteral("3"));
  EXPECT_EQ(s.DescSelecionados, QStringLiteral("Revenda 2.3"));

  s.SoPesquisa = true;
  s.Selecionados = QStringLiteral("1");
  EXPECT_TRUE(s.Execute(true));
  EXPECT_EQ(s.DescSelecionados, QStringLiteral("Revenda 2.1"));
  s.Selecionados = QStringLiteral("9");
  EXPECT_TRUE(s.Execute(true));
  EXPECT_EQ(s.Selecionados, QString());
  EXPECT_EQ(s.DescSelecionados, QString());
}

// Lookup only compares the text with the key field's value: a code typed with leading zeros is
// the code, and the text comes back as the list holds it.
TEST(SelRegistro, LookupOnlyTakesTheKeyByItsValue) {
  Banco b;
  TSelRegistro s;
  EscolhaUnicaDaEmpresa2(s, b);
  s.SoPesquisa = true;
  struct Caso {
    const char *digitado, *selecionado, *descricao;
  } casos[] = {{"03", "3", "Revenda 2.3"}, {"001", "1", "Revenda 2.1"}, {"3", "3", "Revenda 2.3"}, {"30", "", ""},
                // text that is no code at all is simply not found
                {"abc", "", ""}, {"3,5", "", ""}, {"", "", ""}};
  for (const Caso &c : casos) {
    s.Selecionados = QString::fromUtf8(c.digitado);
    EXPECT_TRUE(s.Execute(true)) << c.digitado;
    EXPECT_EQ(s.Selecionados, QString::fromUtf8(c.selecionado)) << c.digitado;
    EXPECT_EQ(s.DescSelecionados, QString::fromUtf8(c.descricao)) << c.digitado;
  }
}

TEST(SelRegistro, SelectionTextsWithTextKeys) {
  using SelRegistro::AgrupaSelecionados;
  using SelRegistro::SeparaSelecionados;
  EXPECT_EQ(AgrupaSelecionados({"A", "B"}, ",", true, ";"), QStringLiteral("'A','B'"));
  EXPECT_EQ(AgrupaSelecionados({"A<|>1", "B<|>2"}, ",", true, ";"), QStringLiteral("'A;1','B;2'"));
  EXPECT_EQ(AgrupaSelecionados({}, ",", true, ";"), QString());
  EXPECT_EQ(AgrupaSelecionados({"1<|>1", "1<|>5"}, ", ", false, "."), QStringLiteral("1.1, 1.5"));
  EXPECT_EQ(SeparaSelecionados("'A;1','B;2'", ",", true, ";"), (QStringList{"A<|>1", "B<|>2"}));
  EXPECT_EQ(SeparaSelecionados("'A', 'B'", ", ", true, ";"), (QStringList{"A", "B"}));
  EXPECT_EQ(SeparaSelecionados(" 1.1, 2.3 ", ", ", false, "."), (QStringList{"1<|>1", "2<|>3"}));
  EXPECT_EQ(SeparaSelecionados("   ", ",", false, ";"), QStringList());
}

// A text key with an apostrophe (a name such as D'AGUA) stays one literal in the selection text,
// which the callers put into an IN list: written with the apostrophe single, the literal closed
// there and the rest of the key was read as SQL. The text reads back to the same keys.
TEST(SelRegistro, TextKeysWithApostrophesStayLiterals) {
  using SelRegistro::AgrupaSelecionados;
  using SelRegistro::SeparaSelecionados;
  testsupport::TestDatabase db;
  db.Connection().ExecuteDirect("create table TAB_RUA (NOME varchar(30), BAIRRO varchar(10))");
  for (const char *v : {"('D''AGUA', 'X')", "('AB''', 'Y')", "('''S', 'Z')", "('D', 'W')", "('AGUA', 'V')"})
    db.Connection().ExecuteDirect(QStringLiteral("insert into TAB_RUA values ") + QString::fromUtf8(v));
  const struct {
    QStringList chaves;
    const char *separador;
    const char *texto;
    int linhas;  // rows of TAB_RUA the keys name
  } casos[] = {
      {{"D'AGUA", "B"}, ",", "'D''AGUA','B'", 1},
      {{"AB'", "'S"}, ", ", "'AB''', '''S'", 2},
      {{"D') or (1=1", "AGUA"}, ",", "'D'') or (1=1','AGUA'", 1},
      {{"D'AGUA<|>X"}, ",", "'D''AGUA;X'", 1},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.texto);
    const QString texto = AgrupaSelecionados(c.chaves, c.separador, true, QStringLiteral(";"));
    EXPECT_EQ(texto, QString::fromUtf8(c.texto));
    EXPECT_EQ(SeparaSelecionados(texto, c.separador, true, QStringLiteral(";")), c.chaves);
    const QString sql = c.chaves[0].contains(QStringLiteral("<|>"))
                            ? QStringLiteral("select count(*) from TAB_RUA where NOME || ';' || BAIRRO in (%1)")
                            : QStringLiteral("select count(*) from TAB_RUA where NOME in (%1)");
    auto st = db.Connection().Prepare(sql.arg(texto), false);
    st->Execute();
    ASSERT_TRUE(st->Fetch());
    EXPECT_EQ(st->GetValue(0).toInt(), c.linhas);
  }
  // A text of the old shape, apostrophes single, still loses them all as before.
  EXPECT_EQ(SeparaSelecionados("'D'AGUA','B'", ",", true, ";"), (QStringList{"DAGUA", "B"}));
}

TEST(SelRegistro, SqlServerDriverGetsTheRewrittenStatement) {
  Banco b;
  const QString sql = QStringLiteral("select EMPRESA, REVENDA, CURRENT_DATE DATA from GER_REVENDA");
  NaJanela fecha([](TfrmFindRegistro &w) { w.reject(); });
  {
    // A database kind named by the process-wide settings is not rewritten here.
    UVariaveis::Variaveis().Tecnologia = QStringLiteral("CLIENTSERVER");
    UVariaveis::Variaveis().BancoDados = QStringLiteral("SQLSERVER");
    TSelRegistro s;
    s.Connection = &b.db.Connection();
    s.CommandText = sql;
    s.Execute(true);
    EXPECT_EQ(s.CommandText, sql);
    // The driver name of SQL Server is.
    UVariaveis::Variaveis().BancoDados = QStringLiteral("MSSQL");
    NaJanela outra([](TfrmFindRegistro &w) { w.reject(); });
    s.Execute(true);
    EXPECT_TRUE(s.CommandText.contains(QStringLiteral("CURRENT_TIMESTAMP")));
    UVariaveis::Variaveis() = {};
  }
  // Our SQL Server connection stands for that driver (it is not opened: the search fails after).
  data::ConnectionParams p;
  p.kind = QStringLiteral("SQLSERVER");
  p.database = QStringLiteral("nenhum");
  auto sqlserver = data::CreateConnection(p);
  TSelRegistro s;
  s.Connection = sqlserver.get();
  s.CommandText = sql;
  EXPECT_ANY_THROW(s.Execute(true));
  EXPECT_TRUE(s.CommandText.contains(QStringLiteral("CURRENT_TIMESTAMP")));
}

TEST(SelRegistro, InactiveRecordsHiddenOnMaintenanceScreens) {
  Banco b;
  data::Connection &c = b.db.Connection();
  c.ExecuteDirect(QStringLiteral("create table TAB_INATIVA (CODIGO integer, NOME varchar(20), INATIVO_CONSULTAS char(1))"));
  c.ExecuteDirect(QStringLiteral("insert into TAB_INATIVA values (1, 'João', 'N')"));
  c.ExecuteDirect(QStringLiteral("insert into TAB_INATIVA values (2, 'Maria', 'S')"));
  c.ExecuteDirect(QStringLiteral("insert into TAB_INATIVA values (3, 'José', null)"));
  c.ExecuteDirect(QStringLiteral("insert into GER_MENU (MENU, TIPO_TELA) values (40, 'M')"));
  c.ExecuteDirect(QStringLiteral("insert into GER_MENU (MENU, TIPO_TELA) values (41, 'C')"));

  TfrmFindRegistro w;
  w.ConexaoBusca = &c;
  const QString sql = QStringLiteral("select t.CODIGO from TAB_INATIVA t, GER_REVENDA r where t.NOME <> 'Zé'");
  FindRegistro::MenuAtual() = 41;
  EXPECT_EQ(w.VerificaColunaInativo(sql), sql);
  FindRegistro::MenuAtual() = 40;
  const QString filtrado = w.VerificaColunaInativo(sql);
  EXPECT_EQ(filtrado, sql + QStringLiteral(" AND ( coalesce(T.INATIVO_CONSULTAS,'N') <> 'S') "));
  EXPECT_EQ(w.BancoDados, QStringLiteral("DevartInterBase"));

  TSelRegistro s;
  s.Connection = &c;
  s.MultiplaEscolha = true;
  s.SetCampoChave(QStringLiteral("CODIGO"));
  s.CommandText = QStringLiteral("select CODIGO, NOME from TAB_INATIVA");
  NaJanela j([](TfrmFindRegistro &w) {
    EXPECT_EQ(w.cxdbgrdzynConsulta->model()->rowCount(), 2);
    QTest::mouseClick(w.btnMarcaTodos, Qt::LeftButton);
    QTest::mouseClick(w.btnOk, Qt::LeftButton);
  });
  ASSERT_TRUE(s.Execute(true));
  EXPECT_EQ(s.Selecionados, QStringLiteral("1,3"));
  // The same component run again filters the statement as written, not the one it left: the
  // condition is not added once more at every run.
  const QString primeira = s.CommandText;
  for (int vez = 0; vez < 2; ++vez) {
    NaJanela k([](TfrmFindRegistro &w) {
      EXPECT_EQ(w.cxdbgrdzynConsulta->model()->rowCount(), 2);
      QTest::mouseClick(w.btnOk, Qt::LeftButton);
    });
    ASSERT_TRUE(s.Execute(true));
    EXPECT_EQ(s.CommandText, primeira);
  }
  // A statement the caller sets anew is filtered as set.
  s.CommandText = QStringLiteral("select CODIGO, NOME from TAB_INATIVA where CODIGO < 3");
  NaJanela l([](TfrmFindRegistro &w) {
    EXPECT_EQ(w.cxdbgrdzynConsulta->model()->rowCount(), 1);
    QTest::mouseClick(w.btnOk, Qt::LeftButton);
  });
  ASSERT_TRUE(s.Execute(true));
  EXPECT_TRUE(s.CommandText.contains(QStringLiteral("CODIGO < 3")));
  FindRegistro::MenuAtual() = 0;
}

TEST(FindRegistro, SelecionaRegistrosByKeyText) {
  TfrmFindRegistro w;
  w.SelecaoMultipla = true;
  w.CriaCampos(QStringLiteral("Empresa"), data::FieldType::Integer, 0, {});
  w.CriaCampos(QStringLiteral("Revenda"), data::FieldType::Integer, 0, {});
  w.CriaDataSet();
  for (auto [e, r] : {std::pair{1, 1}, {1, 2}, {2, 1}}) w.cdsConsRegistro.AppendRecord({false, e, r});
  w.ListaCamposChave = QStringList{"Empresa", "Revenda"};
  auto marcadas = [&] {
    QStringList m;
    for (w.cdsConsRegistro.First(); !w.cdsConsRegistro.Eof(); w.cdsConsRegistro.Next())
      if (w.cdsConsRegistro.FieldByName("Sel").AsBoolean())
        m << w.cdsConsRegistro.FieldByName("Empresa").AsString() + "." + w.cdsConsRegistro.FieldByName("Revenda").AsString();
    return m;
  };
  w.SelecionaRegistros(QStringLiteral(",1.2,"));
  EXPECT_EQ(marcadas(), QStringList{"1.2"});
  EXPECT_EQ(w.SelecaoString, QStringLiteral("1.2"));
  w.btnNenhumClick();
  EXPECT_TRUE(marcadas().isEmpty());
  w.SelecionaRegistros(QStringLiteral("-1"));
  EXPECT_EQ(marcadas(), QStringList{"1.2"});
  w.btnMarcaTodosClick();
  EXPECT_EQ(marcadas().size(), 3);

  // A text naming more parts than there are key fields, or a list without key fields, names no
  // record.
  w.btnNenhumClick();
  w.ListaCamposChave = QStringList{"Empresa"};
  w.SelecionaRegistros(QStringLiteral("2.1"));
  EXPECT_TRUE(marcadas().isEmpty());
  w.SelecionaRegistros(QStringLiteral("2"));
  EXPECT_EQ(marcadas(), QStringList{"2.1"});
  w.btnNenhumClick();
  w.ListaCamposChave.clear();
  w.SelecionaRegistros(QStringLiteral("1.2"));
  EXPECT_TRUE(marcadas().isEmpty());
}

TEST(SelRegistro, PropertyBagForTheWebHost) {
  Banco b;
  TSelRegistro s;
  ConfiguraEmpresaRevenda(s, b.db.Connection());
  s.CommandText = QStringLiteral("select EMPRESA, REVENDA from GER_REVENDA where EMPRESA = 1 order by REVENDA");
  s.Selecionados = QStringLiteral("1.5");
  auto bag = s.BuscaRegistro();
  ASSERT_NE(bag->FTClientDataSet, nullptr);
  EXPECT_EQ(bag->FTClientDataSet->RecordCount(), 2);
  const ZynUtils::Json j = bag->ToJson();
  EXPECT_EQ(j["fCampoChave"], "Empresa;Revenda");
  EXPECT_EQ(j["fSeparadorRegistro"], ", ");
  EXPECT_EQ(j["fSelecionados"], "1.5");
  EXPECT_EQ(j["fMultiplaEscolha"], true);
  EXPECT_EQ(QString::fromStdString(j["FTClientDataSet"].get<std::string>()).remove(u' ').remove(u'\n'),
            QStringLiteral("[{\"empresa\":1,\"revenda\":1},{\"empresa\":1,\"revenda\":5}]"));
  EXPECT_FALSE(j.contains("FListaColunas"));
}

// Each search makes a dataset of its own, which lives as long as the component: a bag handed out
// earlier still reads its rows after another search.
TEST(SelRegistro, EarlierPropertyBagKeepsItsDataSet) {
  struct Fim : data::DataSetObserver {
    bool destruido = false;
    void DataSetDestroyed(data::ClientDataSet &) override { destruido = true; }
  } fim;
  Banco b;
  TSelRegistro s;
  ConfiguraEmpresaRevenda(s, b.db.Connection());
  s.CommandText = QStringLiteral("select EMPRESA, REVENDA from GER_REVENDA where EMPRESA = 1 order by REVENDA");
  auto primeira = s.BuscaRegistro();
  primeira->FTClientDataSet->AddObserver(&fim);
  s.CommandText = QStringLiteral("select EMPRESA, REVENDA from GER_REVENDA order by EMPRESA, REVENDA");
  auto segunda = s.BuscaRegistro();
  EXPECT_FALSE(fim.destruido);
  ASSERT_NE(primeira->FTClientDataSet, segunda->FTClientDataSet);
  if (!fim.destruido) {
    EXPECT_EQ(primeira->FTClientDataSet->RecordCount(), 2);
    primeira->FTClientDataSet->RemoveObserver(&fim);
  }
  EXPECT_EQ(segunda->FTClientDataSet->RecordCount(), 5);
}

// Single choice after a search: the row the search leaves on screen is the one chosen by OK (the
// current record, hidden by the search, was taken before).
TEST(SelRegistro, SingleChoiceTakesTheRowTheSearchShows) {
  Banco b;
  TSelRegistro s;
  EscolhaUnicaDaEmpresa2(s, b);
  NaJanela j([&](TfrmFindRegistro &w) {
    auto *busca = w.findChild<QLineEdit *>(QStringLiteral("edtBusca"));
    QTest::keyClicks(busca, QStringLiteral("Revenda 2.3"));
    QTest::qWait(700);  // the search applies after half a second
    EXPECT_EQ(w.cxdbgrdzynConsulta->model()->rowCount(), 1);
    QTest::mouseClick(w.btnOk, Qt::LeftButton);
  });
  ASSERT_TRUE(s.Execute(true));
  EXPECT_TRUE(j.abriu);
  EXPECT_EQ(s.Selecionados, QStringLiteral("3"));
  EXPECT_EQ(s.DescSelecionados, QStringLiteral("Revenda 2.3"));
}

// Enter after a search. Under multiple choice OK returns the ticked rows only, so Enter does not
// close the window on the earlier ticks with the row found left out: the window stays, and the
// choice is the user's to tick and confirm. A single choice takes the row found.
TEST(SelRegistro, EnterAfterASearch) {
  struct Caso {
    bool multipla;
    bool fecha;  // Enter closes the window (with OK)
    QString resultado;
  };
  for (const Caso &c : {Caso{true, false, QStringLiteral("1.1")}, Caso{false, true, QStringLiteral("3")}}) {
    SCOPED_TRACE(c.multipla);
    Banco b;
    TSelRegistro s;
    if (c.multipla) {
      ConfiguraEmpresaRevenda(s, b.db.Connection());
      s.Selecionados = QStringLiteral("1.1");
    } else {
      EscolhaUnicaDaEmpresa2(s, b);
    }
    bool aberta = true;
    NaJanela j([&](TfrmFindRegistro &w) {
      auto *busca = w.findChild<QLineEdit *>(QStringLiteral("edtBusca"));
      QTest::keyClicks(busca, QStringLiteral("Revenda 2.3"));
      // The search applies after half a second of quiet.
      for (int i = 0; i < 500 && w.cxdbgrdzynConsulta->model()->rowCount() != 1; ++i) QTest::qWait(10);
      EXPECT_EQ(w.cxdbgrdzynConsulta->model()->rowCount(), 1);
      QTest::keyClick(busca, Qt::Key_Return);
      QCoreApplication::processEvents();
      aberta = w.isVisible();
      if (aberta) QTest::mouseClick(w.btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(s.Execute(true), c.fecha);
    EXPECT_TRUE(j.abriu);
    EXPECT_EQ(aberta, !c.fecha);
    EXPECT_EQ(s.Selecionados, c.resultado);
  }
}

TEST(FindRegistro, OpensOnTheFirstRowOfALongListWhereverItsCursorWas) {
  // More rows than the grid's table holds at once, the cursor on the last one when the list is
  // ordered on opening: the list still opens on its first row.
  TfrmFindRegistro w;
  w.VAbrirOrdenada = true;
  w.CriaCampos(QStringLiteral("Codigo"), data::FieldType::Integer, 0, {});
  w.CriaCamposGrid(QStringLiteral("Codigo"), 0);
  w.CriaDataSet();
  for (int i = 1; i <= 5000; ++i) w.cdsConsRegistro.AppendRecord({i});
  w.cdsConsRegistro.Last();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_TRUE(w.cxdbgrdzynConsulta->Janela()->Parcial());
  EXPECT_EQ(w.cxdbgrdzynConsulta->LinhaAtual(), 0);
  EXPECT_EQ(w.cdsConsRegistro.RecNo(), 1);
  EXPECT_EQ(w.cdsConsRegistro.FieldByName(QStringLiteral("Codigo")).AsInteger(), 1);
}

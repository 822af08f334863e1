// The main form end to end on a fresh embedded database: start-up from veltra.ini and
// conexao.dat, the query file's header rules and refusal, the required fields, the placeholders,
// the read-only run, the result and the CSV.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "app/ArquivoConsulta.h"
#include "app/frmExporta.h"
#include "components/campodata/Calendario.h"
#include "components/campodata/DatePicker.h"
#include "components/pesquisaregistro/FindRegistro.h"
#include "common/UVariaveis.h"
#include "components/grade/cxDBGridZyn.h"
#include "components/painel/cxDBGridPanelZyn.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/configuracao/Instalacao.h"
#include "core/conexao/udmConexao.h"
#include "modules/general/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DatabaseScripts.h"
#include "platform/data/FirebirdConnection.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateTime.h"
#include "tests/support/JanelaModal.h"
#include "tests/support/LeitorPlanilha.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <QWindow>
#include <QApplication>
#include <QCalendarWidget>
#include <QScopeGuard>
#include <QGroupBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

class Exporta : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = db.OpenAnother();
    c->ExecuteDirect(QStringLiteral(
        "insert into GER_EMPRESA (EMPRESA, NOME, AUTENTICACAO_FEDERADA, TENANT_ID) values (1, 'Grupo', 'S', 'inquilino')"));
    c->ExecuteDirect(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) values (1, 1, 'Matriz')"));
    c->ExecuteDirect(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) values (1, 2, 'Filial')"));
    c->ExecuteDirect(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) values (2, 1, 'Outra')"));
    c->ExecuteDirect(QStringLiteral(
        "create table MOV_TESTE (EMPRESA integer, REVENDA integer, DTA_MOVIMENTO date, DESCRICAO varchar(40))"));
    c.reset();
    c = db.OpenAnother();
    c->ExecuteDirect(QStringLiteral("insert into MOV_TESTE values (1, 1, '2026-01-10', 'Pneu \"aro\" 15')"));
    c->ExecuteDirect(QStringLiteral("insert into MOV_TESTE values (1, 2, '2026-02-10', 'Óleo; 5W30')"));
    c->ExecuteDirect(QStringLiteral("insert into MOV_TESTE values (2, 1, '2026-02-11', 'Outra empresa')"));
    c.reset();
    Grava(dir.path() + "/veltra.ini", dir.path().toUtf8() + "\r\n");
    Grava(dir.path() + "/conexao.dat", "[BANCODADOS]=INTERBASE\r\n[DATABASE]=" + db.Path().toUtf8() + "\r\n");
    Configuracao::DefineDiretorioExecutavel(dir.path());
    form = std::make_unique<TfrmExporta>();
    ASSERT_TRUE(form->Conectado());
    form->FormShow();
    form->SalvaArquivo = [this](const QString &proposto, QString &arquivo) {
      proposto_ = proposto;
      arquivo = csv();
      return true;
    };
  }
  void TearDown() override {
    form.reset();
    Configuracao::DefineDiretorioExecutavel({});
  }
  static void Grava(const QString &nome, const QByteArray &conteudo) {
    QFile f(nome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
  }
  // Writes the query file and chooses it through the form.
  void Escolhe(const QByteArray &conteudo) {
    const QString nome = dir.path() + "/consulta.sql";
    Grava(nome, conteudo);
    form->AbreArquivo = [nome](const QString &, QString &arquivo) {
      arquivo = nome;
      return true;
    };
    dialogs::Guarded([&] { form->btnExploraClick(); });
  }
  void Executa() { dialogs::Guarded([&] { form->btnExecutarClick(); }); }
  QString csv() const { return dir.path() + "/saida.csv"; }
  QByteArray BytesCSV() const {
    QFile f(csv());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The text after the byte-order mark the export starts with.
  QString LeCSV() const {
    const QByteArray b = BytesCSV();
    return QString::fromUtf8(b.startsWith("\xEF\xBB\xBF") ? b.mid(3) : b);
  }
  data::ClientDataSet &cds() { return udmGeral::dmGeral->cdsAux; }
  // The first value of a query, read on a connection of its own.
  QVariant Le(const char *sql) {
    auto c = db.OpenAnother();
    auto st = c->Prepare(QString::fromUtf8(sql));
    st->Execute();
    const QVariant v = st->Fetch() ? st->GetValue(0) : QVariant();
    st->CloseCursor();
    return v;
  }

  testsupport::TestDatabase db;
  QTemporaryDir dir;
  dialogs::ScriptedDialogs dlg;
  dialogs::ScopedDialogs escopo{dlg};
  std::unique_ptr<TfrmExporta> form;
  QString proposto_;
};

// Start-up failures: without conexao.dat the form comes up bare and its commands only say so;
// a database that cannot be opened ends the program.
TEST(ExportaPartida, SemConfiguracaoOuSemBanco) {
  QTemporaryDir dir;
  Configuracao::DefineDiretorioExecutavel(dir.path());
  QFile ini(dir.path() + "/veltra.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write(dir.path().toUtf8() + "\r\n");
  ini.close();
  dialogs::ScriptedDialogs dlg;
  dialogs::ScopedDialogs escopo{dlg};
  {
    TfrmExporta form;
    EXPECT_FALSE(form.Conectado());
    EXPECT_FALSE(form.Terminar());
    ASSERT_EQ(dlg.Shown().size(), 1) << "the failing reader's own message";
    EXPECT_TRUE(dlg.Last().text.contains("conexao.dat")) << dlg.Last().text.toStdString();
    EXPECT_EQ(udmGeral::dmGeral, nullptr);
    const std::vector<QAbstractButton *> comandos = {form.btnExplora, form.btnExecutar, form.btnSelEmpresaRevenda,
                                                     form.btnExportar};
    for (QAbstractButton *b : comandos) {
      dlg.Clear();
      b->click();
      ASSERT_EQ(dlg.Shown().size(), 1);
      EXPECT_EQ(dlg.Last().text, QString::fromUtf8("[Erro 2004] Não consegui conectar com o banco de dados."));
    }
  }

  QFile dat(dir.path() + "/conexao.dat");
  ASSERT_TRUE(dat.open(QIODevice::WriteOnly));
  dat.write("[BANCODADOS]=INTERBASE\r\n[DATABASE]=" + dir.path().toUtf8() + "/nao_existe.fdb\r\n");
  dat.close();
  dlg.Clear();
  {
    TfrmExporta form;
    EXPECT_FALSE(form.Conectado());
    EXPECT_TRUE(form.Terminar());
    EXPECT_EQ(dlg.Last().text, QString::fromUtf8("[Erro 2004] Não consegui conectar com o banco de dados.\r\n"
                                                 "O arquivo do banco de dados [%1/nao_existe.fdb] não existe.")
                                   .arg(dir.path()));
  }
  Configuracao::DefineDiretorioExecutavel({});
}

// Once connected, the start-up checks the database with the context, which loads the
// installation's federated-login settings.
TEST_F(Exporta, PartidaValidaOBancoComOContexto) {
  EXPECT_TRUE(Aplicacao->UtilizaAutenticacaoFederada());
  EXPECT_EQ(Aplicacao->Tenand_id(), "inquilino");
}

TEST_F(Exporta, CabecalhoValoresSemAparoEComprimentoMaximo) {
  Escolhe("[ALIAS_EMP_REV]=M -- comentario longo demais\r\n[USA_DATA]= S\r\n[ALIAS_DATA]=(movimento)\r\n"
          "select 1 from RDB$DATABASE\r\n");
  EXPECT_TRUE(dlg.Shown().isEmpty());
  EXPECT_EQ(form->sPvAliasEmpRev, "M -- comentario long");
  EXPECT_EQ(form->sPvUsaData, " ");
  EXPECT_EQ(form->sPvAliasData, "(movimento)");
  EXPECT_EQ(form->iPvLinhaComando, 3);
  EXPECT_TRUE(form->gbxData->isHidden());

  Escolhe("[USA_DATA]=s\r\nselect 1 from RDB$DATABASE\r\n");
  EXPECT_EQ(form->sPvUsaData, "s");
  EXPECT_TRUE(form->gbxData->isHidden()) << "only an upper-case S asks for dates";
  EXPECT_EQ(form->sPvAliasData, "(movimento)") << "a missing header keeps the earlier value";

  Escolhe("[USA_DATA]=S\r\n[ALIAS_DATA]=Emissão\r\nselect 1 from RDB$DATABASE\r\n");
  EXPECT_FALSE(form->gbxData->isHidden());
  EXPECT_EQ(form->gbxData->title(), QString::fromUtf8("Período de Datas:Emissão"));

  Escolhe("select 1 from RDB$DATABASE\r\n");
  EXPECT_EQ(form->sPvUsaData, "S") << "no header: the earlier value stays";
  EXPECT_EQ(form->iPvLinhaComando, 0);
}

TEST_F(Exporta, ArquivoRecusadoAusenteOuVazio) {
  for (const char *conteudo : {"select DT_UPDATE from X\r\n", "-- linhas deleted\r\nselect 1 from RDB$DATABASE\r\n",
                               "[ALIAS_DATA]=insert\r\nselect 1 from RDB$DATABASE\r\n",
                               "select 1 from RDB$DATABASE -- \xc3\xbaltima update\r\n"}) {
    dlg.Clear();
    form->edtArquivo->setText("x");
    Escolhe(conteudo);
    ASSERT_EQ(dlg.Shown().size(), 1) << conteudo;
    EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
    EXPECT_EQ(dlg.Last().text, QString::fromUtf8("Comando inválido! (O arquivo não pode possuir UPDATE, DELETE ou INSERT)"));
    EXPECT_TRUE(form->edtArquivo->text().isEmpty());
  }

  // The dialog cancelled with no file chosen: the user changed his mind, nothing is said.
  dlg.Clear();
  form->AbreArquivo = [](const QString &, QString &) { return false; };
  dialogs::Guarded([&] { form->btnExploraClick(); });
  EXPECT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_TRUE(form->edtArquivo->text().isEmpty());

  const QString nome = dir.path() + "/nao_existe.sql";
  form->AbreArquivo = [nome](const QString &, QString &a) {
    a = nome;
    return true;
  };
  dialogs::Guarded([&] { form->btnExploraClick(); });
  EXPECT_EQ(dlg.Last().text,
            QString::fromUtf8("[Erro 2001] Não foi possível abrir o arquivo [%1].\r\nO arquivo não existe.").arg(nome));
}

// A file with nothing to run is refused when it is picked, as an unreadable one is: an empty file,
// blanks only, a byte-order mark only, or header lines and no SQL after them. Its header values do
// not take the place of the earlier file's, and "Executar" then asks for a file.
TEST_F(Exporta, ArquivoSemComandoRecusadoAoEscolher) {
  const QString nome = dir.path() + "/consulta.sql";
  const QString vazio = QString::fromUtf8("[Erro 2001] Não foi possível abrir o arquivo [%1].\r\nO arquivo está vazio.").arg(nome);
  const QString semSQL =
      QString::fromUtf8("[Erro 2001] Não foi possível abrir o arquivo [%1].\r\nO arquivo não possui comando SQL.").arg(nome);
  const std::pair<QByteArray, QString> casos[] = {
      {"", vazio},
      {"\r\n  \r\n\t\n", vazio},
      {"\xEF\xBB\xBF", vazio},
      // After a file whose SQL starts on its third line, two header lines are all header.
      {"[ALIAS_EMP_REV]=X\r\n[USA_DATA]=S\r\n", semSQL},
      {"[ALIAS_EMP_REV]=X\r\n[USA_DATA]=S\r\n\r\n   \r\n", semSQL},
  };
  form->edtEmpresaRevenda->setText("1.1");
  for (const auto &[conteudo, mensagem] : casos) {
    SCOPED_TRACE(conteudo.toStdString());
    Escolhe("[ALIAS_EMP_REV]=M\r\n[USA_DATA]=N\r\nselect count(*) as N from MOV_TESTE M where (#EMPRESA/REVENDA)\r\n");
    Executa();
    ASSERT_TRUE(cds().Active()) << dlg.Last().text.toStdString();
    dlg.Clear();
    Escolhe(conteudo);
    ASSERT_EQ(dlg.Shown().size(), 1);
    EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
    EXPECT_EQ(dlg.Last().text, mensagem);
    EXPECT_TRUE(form->edtArquivo->text().isEmpty());
    EXPECT_EQ(form->sPvAliasEmpRev, "M");
    EXPECT_EQ(form->sPvUsaData, "N");
    EXPECT_TRUE(form->gbxData->isHidden());
    dlg.Clear();
    Executa();
    EXPECT_EQ(dlg.Last().text, QString::fromUtf8("[Erro 2385] É necessário preencher o(s) campo(s) [Arquivo (.sql)]."));
    EXPECT_FALSE(cds().Active()) << "the previous file's statement did not run";
  }
  // Whatever line the earlier file's SQL started on: header lines alone are no query either.
  for (const QByteArray anterior : {"select count(*) as N from MOV_TESTE\r\n", "[USA_DATA]=N\r\nselect 1 from RDB$DATABASE\r\n"}) {
    Escolhe(anterior);
    dlg.Clear();
    Escolhe("[ALIAS_EMP_REV]=X\r\n[USA_DATA]=S\r\n");
    ASSERT_EQ(dlg.Shown().size(), 1) << anterior.toStdString();
    EXPECT_EQ(dlg.Last().text, semSQL) << anterior.toStdString();
  }
}

// The open dialog starts in the form's dealership's files folder; a folder that cannot be read is
// reported and no file is chosen.
TEST_F(Exporta, PastaInicialDaRevenda) {
  {
    auto c = db.OpenAnother();
    c->ExecuteDirect(QStringLiteral("update GER_REVENDA set DIR_ARQUIVOS = '/dados/matriz' where EMPRESA = 1 and REVENDA = 1"));
    c->ExecuteDirect(QStringLiteral("update GER_REVENDA set DIR_ARQUIVOS = '/dados/filial' where EMPRESA = 1 and REVENDA = 2"));
  }
  QString inicial;
  bool aberto = false;
  form->AbreArquivo = [&](const QString &pasta, QString &) {
    inicial = pasta;
    aberto = true;
    return false;
  };
  form->edtArquivo->setText(dir.path() + "/nao_existe.sql");
  dialogs::Guarded([&] { form->btnExploraClick(); });
  EXPECT_EQ(inicial, "/dados/matriz");

  {
    auto c = db.OpenAnother();
    // An older database: no query user's view over the table yet, and the column not there.
    c->ExecuteDirect(QStringLiteral("drop view GER_REVENDA_CONSULTA"));
    c->ExecuteDirect(QStringLiteral("alter table GER_REVENDA alter column DIR_ARQUIVOS to DIR_ARQUIVOS_ANTIGO"));
  }
  dlg.Clear();
  aberto = false;
  dialogs::Guarded([&] { form->btnExploraClick(); });
  EXPECT_FALSE(aberto);
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
  EXPECT_TRUE(dlg.Last().text.contains("DIR_ARQUIVOS")) << dlg.Last().text.toStdString();
}

TEST_F(Exporta, CamposObrigatoriosEOrdemDasDatas) {
  Executa();
  EXPECT_EQ(dlg.Last().text,
            QString::fromUtf8("[Erro 2385] É necessário preencher o(s) campo(s) [Arquivo (.sql),Empresa/Revenda]."));
  Escolhe("[USA_DATA]=S\r\nselect 1 from RDB$DATABASE\r\n");
  form->edtEmpresaRevenda->setText("1.1");
  form->dtpDataIni->SetText("10/02/2026");
  Executa();
  EXPECT_EQ(dlg.Last().text, QString::fromUtf8("[Erro 2385] É necessário preencher o(s) campo(s) [Período de Datas]."));
  form->dtpDataFim->SetText("09/02/2026");
  Executa();
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Information);
  EXPECT_EQ(dlg.Last().text, QString::fromUtf8("Data final inferior à data inicial informada."));
  EXPECT_FALSE(cds().Active());
}

TEST_F(Exporta, SemUsaDataOsPlaceholdersDeDataLevamOQueOsSeletoresGuardam) {
  Escolhe("select '#DATA_INI' as INI, '#data_fim' as FIM from RDB$DATABASE\r\n");
  form->edtEmpresaRevenda->setText("1.1");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_EQ(cds().FieldByName("INI").AsString(), "30.12.1899") << "an empty picker is the zero date";
  EXPECT_EQ(cds().FieldByName("FIM").AsString(), "30.12.1899");
}

// The embedded Firebird reads 'dd/mm/yyyy' month first; the form writes the dates so that it reads
// the day the user typed, in a file written the plain way. Days above 12 (refused month first),
// days up to 12 that mean another day swapped, one-day ranges, a year's turn, and the placeholder
// shown as a text.
TEST_F(Exporta, DatasDoPeriodoNoBancoEmbutido) {
  auto c = db.OpenAnother();
  c->ExecuteDirect("create table MOV_DATAS (DTA date)");
  c.reset();
  c = db.OpenAnother();
  for (const char *d : {"2025-12-31", "2026-01-01", "2026-01-13", "2026-01-20", "2026-02-03", "2026-02-10",
                        "2026-03-02", "2026-10-11", "2026-11-10"})
    c->ExecuteDirect(QStringLiteral("insert into MOV_DATAS values ('%1')").arg(d));
  c.reset();
  Escolhe("[USA_DATA]=S\r\nselect DTA, '#DATA_INI' as INI from MOV_DATAS\r\n"
          " where DTA between '#DATA_INI' and '#DATA_FIM' order by DTA\r\n");
  form->edtEmpresaRevenda->setText("1.1");
  struct Caso {
    const char *de, *ate;
    QStringList dias;
    const char *texto;
  };
  const Caso casos[] = {
      {"13/01/2026", "20/01/2026", {"13/01/2026", "20/01/2026"}, "13.01.2026"},
      {"02/03/2026", "11/10/2026", {"02/03/2026", "11/10/2026"}, "02.03.2026"},
      {"01/01/2026", "12/01/2026", {"01/01/2026"}, "01.01.2026"},
      {"10/02/2026", "10/02/2026", {"10/02/2026"}, "10.02.2026"},
      {"31/12/2025", "01/01/2026", {"31/12/2025", "01/01/2026"}, "31.12.2025"},
  };
  for (const Caso &k : casos) {
    SCOPED_TRACE(std::string(k.de) + " - " + k.ate);
    dlg.Clear();
    form->dtpDataIni->SetText(k.de);
    form->dtpDataFim->SetText(k.ate);
    Executa();
    ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
    QStringList dias;
    for (cds().First(); !cds().Eof(); cds().Next()) {
      dias << cds().FieldByName("DTA").AsString();
      EXPECT_EQ(cds().FieldByName("INI").AsString(), k.texto);
    }
    EXPECT_EQ(dias, k.dias);
  }
}

// The result grid's layouts belong to the main form: read and written under FRMEXPORTA.
TEST_F(Exporta, LayoutDaGradeSobONomeDoFormulario) {
  Aplicacao->SetUsuario(7);
  Escolhe("select EMPRESA, REVENDA, DESCRICAO from MOV_TESTE\r\n");
  form->edtEmpresaRevenda->setText("1.1");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  ASSERT_TRUE(form->cxdbgrdResultado->GravaPadraoGrid(false));
  auto c = db.OpenAnother();
  auto st = c->Prepare("select NOME_UNIT, NOME_GRID from GER_GRID_USUARIO where USUARIO = 7");
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  EXPECT_EQ(st->GetValue(0).toString(), "FRMEXPORTA");
  EXPECT_EQ(st->GetValue(1).toString(), "GDRRESULTADO");
  EXPECT_FALSE(st->Fetch());
}

// The dealership choice fits its 411-pixel window: a narrow check column and the corporate name
// whole, with no horizontal scroll bar.
TEST_F(Exporta, SelecaoDeRevendasCabeNaJanela) {
  QStringList visto;
  NaJanelaModal<FindRegistro::TfrmFindRegistro>([&](FindRegistro::TfrmFindRegistro *w) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    auto *g = w->cxdbgrdzynConsulta;
    EXPECT_EQ(w->width(), 411);
    int total = 0;
    for (int c = 0; c < g->Modelo()->columnCount(); ++c) {
      visto << g->Modelo()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      if (c > 0) { EXPECT_LT(g->columnWidth(0), g->columnWidth(c)) << c; }
      total += g->columnWidth(c);
    }
    EXPECT_LE(total, g->viewport()->width());
    EXPECT_EQ(g->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(g->horizontalScrollBar()->isVisible());
    EXPECT_GE(g->columnWidth(3), g->horizontalHeader()->sectionSizeHint(3));
    w->reject();
  });
  form->btnSelEmpresaRevenda->click();
  EXPECT_EQ(visto, QStringList({"Sel.", "Empresa", "Revenda", QString::fromUtf8("Razão Social")}));
}

// Columns named by the server, repeated or not identifiers, each show and export under a name of
// their own.
TEST_F(Exporta, ColunasDeExpressoesENomesRepetidos) {
  Escolhe("select 1, 2, count(*), 3 as \"Valor total\", 4 as A, 5 as \"a\" from RDB$DATABASE\r\n");
  form->edtEmpresaRevenda->setText("1.1");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  auto *m = form->cxdbgrdResultado->Modelo();
  QStringList colunas, valores;
  for (int c = 0; c < m->columnCount(); ++c) {
    colunas << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    valores << m->data(m->index(0, c), Qt::DisplayRole).toString();
  }
  EXPECT_EQ(colunas, QStringList({"CONSTANT", "CONSTANT_1", "COUNT", "Valor total", "A", "a_1"}));
  EXPECT_EQ(valores, QStringList({"1", "2", "1", "3", "4", "5"}));
  dialogs::Guarded([&] { form->btnExportarClick(); });
  EXPECT_EQ(LeCSV(), "\"CONSTANT\";\"CONSTANT_1\";\"COUNT\";\"Valor total\";\"A\";\"a_1\"\r\n"
                     "\"1\";\"2\";\"1\";\"3\";\"4\";\"5\"\r\n");
}

// A boolean column shows its value as a check box: a null one is neither ticked nor a false one.
TEST_F(Exporta, BooleanoNuloNaGrade) {
  Escolhe("select true as V, false as F, cast(null as boolean) as N from RDB$DATABASE\r\n");
  form->edtEmpresaRevenda->setText("1.1");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  auto *m = form->cxdbgrdResultado->Modelo();
  ASSERT_EQ(m->columnCount(), 3);
  QList<int> marcas;
  for (int c = 0; c < 3; ++c) marcas << m->data(m->index(0, c), Qt::CheckStateRole).toInt();
  EXPECT_EQ(marcas, QList<int>({Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked}));
  dialogs::Guarded([&] { form->btnExportarClick(); });
  EXPECT_EQ(LeCSV(), "\"V\";\"F\";\"N\"\r\n\"True\";\"False\";\"\"\r\n");
}

TEST_F(Exporta, PlaceholdersDuasRevendasECSV) {
  Escolhe("[ALIAS_EMP_REV]=M\r\n[USA_DATA]=S\r\n"
          "select M.EMPRESA, M.REVENDA, M.DTA_MOVIMENTO, M.DESCRICAO, count(*) from MOV_TESTE M\r\n"
          " where (#empresa/revenda)\r\n and M.DTA_MOVIMENTO between cast(replace('#Data_Ini', '/', '.') as date)\r\n"
          "   and cast(replace('#DATA_FIM', '/', '.') as date)\r\n"
          " group by 1, 2, 3, 4 order by 1, 2\r\n");
  form->edtEmpresaRevenda->setText("1.1, 1.2");
  form->dtpDataIni->SetText("01/01/2026");
  form->dtpDataFim->SetText("28/02/2026");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  ASSERT_EQ(cds().RecordCount(), 2);
  EXPECT_TRUE(cds().CommandText().contains("(M.EMPRESA =  1 and M.REVENDA = 2)")) << "the list's blank stays";
  EXPECT_EQ(form->pgcGeral->currentWidget(), form->tstResultado);

  dialogs::Guarded([&] { form->btnExportarClick(); });
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Information);
  EXPECT_TRUE(dlg.Last().text.startsWith(QString::fromUtf8("Exportação concluída!\r\rArquivo [")) &&
              dlg.Last().text.endsWith("] gerado."))
      << dlg.Last().text.toStdString();
  EXPECT_TRUE(proposto_.startsWith("Selecao_Dados_") && proposto_.endsWith(".csv") && proposto_.size() == 31)
      << proposto_.toStdString();
  // UTF-8 with the byte-order mark, which a spreadsheet needs to read the accents; read back as
  // UTF-8 they are what the database holds.
  EXPECT_TRUE(BytesCSV().startsWith("\xEF\xBB\xBF\"EMPRESA\";")) << BytesCSV().left(12).toHex().toStdString();
  const QStringList linhas = LeCSV().split("\r\n");
  ASSERT_GE(linhas.size(), 3);
  EXPECT_EQ(linhas[0], "\"EMPRESA\";\"REVENDA\";\"DTA_MOVIMENTO\";\"DESCRICAO\";\"COUNT\"");
  EXPECT_EQ(linhas[1], "\"1\";\"1\";\"10/01/2026\";\"Pneu \"\"aro\"\" 15\";\"1\"");
  EXPECT_EQ(linhas[2], QString::fromUtf8("\"1\";\"2\";\"10/02/2026\";\"Óleo; 5W30\";\"1\""));
}

// The engine keeps a time to a ten-thousandth of a second; the rows show it to the second, as
// the clock would read it then: the last instant of a day is still that day.
TEST_F(Exporta, InstanteFinalDoDiaFicaNoProprioDia) {
  Escolhe("[ALIAS_EMP_REV]=M\r\n"
          "select cast('2026-03-01 23:59:59.9999' as timestamp) FIM_DIA,\r\n"
          "       cast('2026-03-01 23:59:59.9995' as timestamp) QUASE,\r\n"
          "       cast('10:00:00.9996' as time) HORA\r\n"
          "  from MOV_TESTE M where (#EMPRESA/REVENDA)\r\n");
  form->edtEmpresaRevenda->setText("1.1");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  ASSERT_EQ(cds().RecordCount(), 1);
  dialogs::Guarded([&] { form->btnExportarClick(); });
  const QStringList linhas = LeCSV().split("\r\n");
  ASSERT_GE(linhas.size(), 2);
  EXPECT_EQ(linhas[0], "\"FIM_DIA\";\"QUASE\";\"HORA\"");
  EXPECT_EQ(linhas[1], "\"01/03/2026 23:59:59\";\"01/03/2026 23:59:59\";\"10:00:00\"");
}

TEST_F(Exporta, ErroDeSQLSomenteLeituraEResultadoVazio) {
  const int resultado = form->pgcGeral->indexOf(form->tstResultado);
  EXPECT_FALSE(form->pgcGeral->isTabVisible(resultado)) << "nothing has run yet";
  Escolhe("[ALIAS_EMP_REV]=M\r\nselect * from TABELA_QUE_NAO_EXISTE M where #EMPRESA/REVENDA\r\n");
  form->edtEmpresaRevenda->setText("1.1");
  Executa();
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
  EXPECT_EQ(dlg.Last().text, "Erro ao executar o comando sql!");
  EXPECT_FALSE(form->pgcGeral->isTabVisible(resultado));

  // Words the refusal lets through still cannot change the database.
  dlg.Clear();
  Escolhe("execute block as begin\r\n  delete from MOV_TESTE;\r\nend\r\n");
  EXPECT_EQ(dlg.Shown().size(), 1);
  dlg.Clear();
  Escolhe("drop table MOV_TESTE\r\n");
  EXPECT_EQ(dlg.Last().text, ArquivoConsulta::kMensagemNaoConsulta);
  EXPECT_EQ(Le("select count(*) from MOV_TESTE").toInt(), 3);

  dlg.Clear();
  Escolhe("[ALIAS_EMP_REV]=M\r\nselect * from MOV_TESTE M where #EMPRESA/REVENDA and 1 = 0\r\n");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty());
  EXPECT_EQ(cds().RecordCount(), 0);
  EXPECT_TRUE(form->pgcGeral->isTabVisible(resultado)) << "a run that succeeds shows it, rows or not";
  QFile::remove(csv());
  dialogs::Guarded([&] { form->btnExportarClick(); });
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Information);
  EXPECT_EQ(dlg.Last().text, QString::fromUtf8("Nenhum dado encontrado para exportação."));
  EXPECT_FALSE(QFile::exists(csv()));
  EXPECT_TRUE(proposto_.isEmpty()) << "no save dialog";
}

// The file check reads the statement as the database reads it: the apostrophe inside a q-literal
// is text, so the file is one query, and it runs.
TEST_F(Exporta, QLiteralComApostrofoEUmaSoConsulta) {
  Escolhe("select 1 as A from RDB$DATABASE where q'{'}' <> 'x' and 1=1\r\n");
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  form->edtEmpresaRevenda->setText("1.1");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_EQ(cds().FieldByName("A").AsInteger(), 1);
}

// A query file holds one query and nothing else: other statements after a ";" and a NUL that would
// cut the statement short are refused with the words; a final ";" is dropped; the query never runs
// inside a transaction someone else has open; a file without SQL never runs the previous statement.
TEST_F(Exporta, UmaSoConsultaForaDeOutraTransacao) {
  const QByteArray recusados[] = {
      "select 1 from RDB$DATABASE; drop table MOV_TESTE\r\n",
      "select 1 from RDB$DATABASE\r\n;\r\nselect 2 from RDB$DATABASE\r\n",
      "with X as (select 1 A from RDB$DATABASE) select A from X; commit\r\n",
      QByteArray("select * from MOV_TESTE where 1 = 1 \0 and 1 = 0\r\n", 49),
  };
  for (const QByteArray &conteudo : recusados) {
    dlg.Clear();
    form->edtArquivo->setText("x");
    Escolhe(conteudo);
    ASSERT_EQ(dlg.Shown().size(), 1) << conteudo.constData();
    // A NUL is no text: the file is not even read as a query.
    EXPECT_EQ(dlg.Last().text, conteudo.contains('\0')
                                   ? QString::fromUtf8("[Erro 2001] Não foi possível abrir o arquivo [%1].\r\n"
                                                       "O arquivo não é um texto.").arg(dir.path() + "/consulta.sql")
                                   : ArquivoConsulta::kMensagemNaoConsulta);
    EXPECT_TRUE(form->edtArquivo->text().isEmpty());
  }

  dlg.Clear();
  Escolhe("select count(*) as N from MOV_TESTE; -- fim\r\n");
  form->edtEmpresaRevenda->setText("1.1");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_EQ(cds().FieldByName("N").AsInteger(), 3);

  ASSERT_TRUE(udmConexao::dmConexao->IniciaTransacao());
  Executa();
  EXPECT_EQ(dlg.Last().text, "Erro ao executar o comando sql!");
  EXPECT_TRUE(udmConexao::dmConexao->EmTransacao()) << "the other transaction is left as it was";
  ASSERT_TRUE(udmConexao::dmConexao->RollbackTransacao());

  for (const char *semSQL : {"", "\r\n  \r\n"}) {
    dlg.Clear();
    Escolhe(semSQL);
    EXPECT_EQ(dlg.Shown().size(), 1) << "refused when picked";
    dlg.Clear();
    Executa();
    EXPECT_EQ(dlg.Last().text, QString::fromUtf8("[Erro 2385] É necessário preencher o(s) campo(s) [Arquivo (.sql)]."));
    EXPECT_FALSE(cds().Active()) << "the previous statement did not run again";
  }
}

// Only a regular file of a query's size is read: a FIFO (no writer) or an endless device never
// hangs the form, and a huge file never reaches the database.
TEST_F(Exporta, ArquivoQueNaoEhRegularOuGrandeDemais) {
  const QString fifo = dir.path() + "/fifo.sql";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString grande = dir.path() + "/grande.sql";
  Grava(grande, "select 1 from RDB$DATABASE\r\n" + QByteArray(2 * 1024 * 1024, ' '));
  const QString naoComum = QString::fromUtf8("Não é um arquivo comum (é uma pasta, um dispositivo ou um canal).");
  const std::pair<QString, QString> casos[] = {{fifo, naoComum},
                                               {QStringLiteral("/dev/zero"), naoComum},
                                               {grande, QString::fromUtf8("O arquivo é maior que 1 MiB.")},
                                               {dir.path(), naoComum}};
  for (const auto &[nome, motivo] : casos) {
    dlg.Clear();
    form->AbreArquivo = [nome](const QString &, QString &a) {
      a = nome;
      return true;
    };
    dialogs::Guarded([&] { form->btnExploraClick(); });
    ASSERT_EQ(dlg.Shown().size(), 1) << nome.toStdString();
    EXPECT_EQ(dlg.Last().text, QString::fromUtf8("[Erro 2001] Não foi possível abrir o arquivo [%1].\r\n").arg(nome) + motivo);
  }
}

// With the installation's query user, the query runs as a user that may only read: a sequence
// cannot be advanced through it, while reading works as before.
TEST_F(Exporta, UsuarioDeConsultaSoLe) {
  {
    auto c = db.OpenAnother();
    c->ExecuteDirect(QStringLiteral("create sequence SEQ_TESTE"));
    c.reset();
    c = db.OpenAnother();
    data::RunScriptFile(*c, data::DatabaseDirectory() + "/seed/090_usuario_consulta.sql");
  }
  udmConexao::dmConexao->UsuarioConsulta = QStringLiteral("QELVADI_CONSULTA");
  form->edtEmpresaRevenda->setText("1.1");
  // The statement bounds refuse the step before the query user's grants are reached; the value
  // read alone is refused by those.
  Escolhe("select gen_id(SEQ_TESTE, 1000) as G from RDB$DATABASE\r\n");
  Executa();
  ASSERT_EQ(dlg.Shown().size(), 1) << "a read-only transaction alone lets the sequence advance";
  EXPECT_TRUE(dlg.Last().text.startsWith("O comando sql não foi executado: a partir do caractere 8 há GEN_ID"))
      << dlg.Last().text.toStdString();
  dlg.Clear();
  Escolhe("select gen_id(SEQ_TESTE, 0) as G from RDB$DATABASE\r\n");
  Executa();
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().text, "Erro ao executar o comando sql!");
  dlg.Clear();
  Escolhe("select CURRENT_USER as U, count(*) as N from MOV_TESTE\r\n");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_EQ(cds().FieldByName("U").AsString().trimmed(), "QELVADI_CONSULTA");
  EXPECT_EQ(cds().FieldByName("N").AsInteger(), 3);
  EXPECT_EQ(Le("select gen_id(SEQ_TESTE, 0) from RDB$DATABASE").toInt(), 0);
}

// The query user reaches no stored secret: a query file that reads a secret column is refused,
// whether it names the table in any letter case or quoted, while the ordinary columns of the same
// tables read as before (through the views the query user is given in their place). The database
// itself refuses the tables to that user, whatever the text of the query.
TEST_F(Exporta, UsuarioDeConsultaNaoLeSegredos) {
  {
    auto c = db.OpenAnother();
    c->ExecuteDirect(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, NOME, SENHA) values (7, 'ANA', 'Ana', "
                                    "'cifrada-ana')"));
    c->ExecuteDirect(QStringLiteral("insert into GER_USUARIO_HISTORICO (USUARIO, DTA_SENHA, SENHA) values (7, "
                                    "'2026-01-01 10:00:00', 'cifrada-antiga')"));
    c->ExecuteDirect(QStringLiteral(
        "update GER_REVENDA set PATH_CERTIFICADO = '/cert/empresa.pfx', PASSWORD_CERTIFICADO = 'cifrada-pfx', "
        "SENHA_EMAIL = 'cifrada-smtp', NFE_SENHA_EMAIL = 'cifrada-nfe', NFS_SENHA_EMAIL = 'cifrada-nfs', "
        "SENHA_SMS = 'cifrada-sms', PWD_ZELMOR = 'segredo-hub' where EMPRESA = 1 and REVENDA = 1"));
    c->ExecuteDirect(QStringLiteral("update GER_EMPRESA set PWD_DATALAKE = 'segredo-dlk' where EMPRESA = 1"));
    c.reset();
    c = db.OpenAnother();
    data::RunScriptFile(*c, data::DatabaseDirectory() + "/seed/090_usuario_consulta.sql");
  }
  udmConexao::dmConexao->UsuarioConsulta = QStringLiteral("QELVADI_CONSULTA");
  form->edtEmpresaRevenda->setText("1.1");
  const struct {
    const char *tabela, *coluna;
  } segredos[] = {{"GER_USUARIO", "SENHA"},          {"GER_USUARIO_HISTORICO", "SENHA"},
                  {"GER_REVENDA", "PATH_CERTIFICADO"}, {"GER_REVENDA", "PASSWORD_CERTIFICADO"},
                  {"GER_REVENDA", "SENHA_EMAIL"},      {"GER_REVENDA", "NFE_SENHA_EMAIL"},
                  {"GER_REVENDA", "NFS_SENHA_EMAIL"},  {"GER_REVENDA", "SENHA_SMS"},
                  {"GER_REVENDA", "PWD_ZELMOR"},       {"GER_EMPRESA", "PWD_DATALAKE"}};
  for (const auto &s : segredos) {
    for (const QString &consulta :
         {QStringLiteral("select %2 from %1\r\n"), QStringLiteral("select x.%2 from \"%1\" x\r\n"),
          QStringLiteral("select %2 from %1\r\n").toLower()}) {
      const QByteArray texto = consulta.arg(QLatin1String(s.tabela), QLatin1String(s.coluna)).toUtf8();
      SCOPED_TRACE(texto.toStdString());
      dlg.Clear();
      Escolhe(texto);
      Executa();
      ASSERT_EQ(dlg.Shown().size(), 1);
      EXPECT_EQ(dlg.Last().text, "Erro ao executar o comando sql!");
    }
  }
  dlg.Clear();
  Escolhe("select U.LOGIN, R.NOME_FANTASIA, E.TENANT_ID from GER_USUARIO U, ger_revenda R, \"GER_EMPRESA\" E "
          "where R.EMPRESA = 1 and R.REVENDA = 1 and E.EMPRESA = 1\r\n");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_EQ(cds().FieldByName("LOGIN").AsString(), "ANA");
  EXPECT_EQ(cds().FieldByName("NOME_FANTASIA").AsString(), "Matriz");
  EXPECT_EQ(cds().FieldByName("TENANT_ID").AsString(), "inquilino");
  Escolhe("select * from GER_REVENDA where EMPRESA = 1 and REVENDA = 1\r\n");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_EQ(cds().FindField("PASSWORD_CERTIFICADO"), nullptr);
  EXPECT_NE(cds().FindField("NOME_FANTASIA"), nullptr);

  // What the database grants: the views, not the tables.
  data::ConnectionParams p;
  p.database = db.Path();
  p.user = QStringLiteral("QELVADI_CONSULTA");
  data::FirebirdConnection consulta(p);
  consulta.Open();
  for (const char *tabela : {"GER_USUARIO", "GER_USUARIO_HISTORICO", "GER_REVENDA", "GER_EMPRESA"}) {
    SCOPED_TRACE(tabela);
    EXPECT_THROW(consulta.ExecuteDirect(QStringLiteral("select count(*) from %1").arg(QLatin1String(tabela))),
                 data::DatabaseError);
    consulta.ExecuteDirect(QStringLiteral("select count(*) from %1_CONSULTA").arg(QLatin1String(tabela)));
  }
}

// A query that would run for hours stops with Esc while the hourglass shows, whether the key comes
// before the server has started it or while the server runs it; the form says so and runs the
// next query as before.
TEST_F(Exporta, EscParaAConsultaEmExecucao) {
  // True while the server runs the query for the form (seen from a connection of its own).
  auto noServidor = [this] {
    return Le("select count(*) from MON$STATEMENTS where MON$STATE = 1 and MON$ATTACHMENT_ID <> "
              "CURRENT_CONNECTION and MON$SQL_TEXT containing 'RDB$TYPES C, RDB$TYPES D'")
               .toInt() > 0;
  };
  form->edtEmpresaRevenda->setText("1.1");
  for (const bool esperaOServidor : {false, true}) {
    SCOPED_TRACE(esperaOServidor ? "while the server runs it" : "as soon as it is asked for");
    dlg.Clear();
    Escolhe("select count(*) as N from RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, RDB$TYPES D\r\n");
    bool esc = false, bloqueado = false;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
      if (esc || !form->EmExecucao() || (esperaOServidor && !noServidor())) return;
      // Only Esc reaches the form meanwhile: a click on its buttons does nothing.
      QTest::mouseClick(form->btnExecutar, Qt::LeftButton);
      bloqueado = form->EmExecucao();
      esc = true;
      QTest::keyClick(form.get(), Qt::Key_Escape);
    });
    vigia.start(20);
    Executa();
    EXPECT_TRUE(esc && bloqueado);
    EXPECT_FALSE(form->EmExecucao());
    ASSERT_EQ(dlg.Shown().size(), 1) << dlg.Last().text.toStdString();
    EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Information);
    EXPECT_EQ(dlg.Last().text, QString::fromUtf8("Execução do comando sql cancelada."));
    EXPECT_FALSE(cds().Active());
    EXPECT_FALSE(udmConexao::dmConexao->EmTransacao());
  }
  dlg.Clear();
  Escolhe("select count(*) as N from MOV_TESTE\r\n");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_EQ(cds().FieldByName("N").AsInteger(), 3);
  EXPECT_TRUE(form->pgcGeral->currentWidget() == form->tstResultado);
}

// The result's button panel: only print and Excel, printed landscape with the context's company,
// dealership and user; both read the rows the run brought.
TEST_F(Exporta, PainelDaGradeImprimeEExportaParaExcel) {
  using namespace cxDBGridPanelZyn;
  TcxDBGridPanelZyn *painel = form->findChild<TcxDBGridPanelZyn *>("cxdbgrdpnlzynResultado");
  ASSERT_EQ(painel, form->cxdbgrdpnlzynResultado);
  EXPECT_EQ(painel->cxDBGridZyn(), form->cxdbgrdResultado);
  EXPECT_TRUE(form->tstResultado->isAncestorOf(painel));
  EXPECT_TRUE(painel->EnableImprimir() && painel->EnableExcel());
  EXPECT_FALSE(painel->EnableDefault() || painel->EnableHTML() || painel->EnableSalvarConf() ||
               painel->EnableRestaurarConf() || painel->EnableAgrupa() || painel->EnableDesagrupa() ||
               painel->EnableGrafico());
  EXPECT_EQ(painel->RelOrientacao, PSPaisagem);

  Aplicacao->SetUsuario(7);
  Aplicacao->SetNomeEmpresa("Empresa Teste");
  Aplicacao->SetRazaoSocial("Matriz Comercio Ltda");
  Aplicacao->SetNomeUsuario("Maria");
  auto c = db.OpenAnother();
  c->ExecuteDirect("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 339)");
  c->ExecuteDirect("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 340)");
  c.reset();
  Escolhe("[ALIAS_EMP_REV]=M\r\nselect M.EMPRESA, M.REVENDA, M.DESCRICAO from MOV_TESTE M where #EMPRESA/REVENDA "
          "order by 2\r\n");
  form->edtEmpresaRevenda->setText("1.1, 1.2");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_EQ(painel->DescEmpresa, "Empresa Teste");
  EXPECT_EQ(painel->DescRevenda, "Matriz Comercio Ltda");
  EXPECT_EQ(painel->NomeUsuario, "Maria");

  QStringList abertos;
  int orientacao = -1;
  const QString pdf = dir.path() + "/impressao.pdf";
  TAmbientePainel a = Ambiente();
  a.AbreArquivo = [&](const QString &f) {
    abertos << f;
    return true;
  };
  a.Visualiza = [&](QPrinter &p, const std::function<void(QPrinter &)> &desenha) {
    orientacao = int(p.pageLayout().orientation());
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    desenha(p);
  };
  AmbienteTemporario ambiente(a);
  UVariaveis::Variaveis().DirExportacao = dir.path();
  painel->fBtnExcel->click();
  painel->fBtnImprimir->click();
  UVariaveis::Variaveis().DirExportacao.clear();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_EQ(orientacao, int(QPageLayout::Landscape));
  ASSERT_EQ(abertos.size(), 1);
  const auto planilha = testsupport::LePlanilhaXLSX(abertos.first());
  if (!planilha) GTEST_SKIP() << "python3-openpyxl não instalado";
  ASSERT_EQ(planilha->linhas.size(), 3);
  EXPECT_EQ(planilha->linhas[0], (QVariantList{"EMPRESA", "REVENDA", "DESCRICAO"}));
  EXPECT_EQ(planilha->linhas[2][2].toString(), QString::fromUtf8("Óleo; 5W30"));
  const auto texto = testsupport::TextoPDF(pdf);
  if (!texto) GTEST_SKIP() << "poppler-utils (pdftotext) não instalado";
  EXPECT_TRUE(texto->contains("Empresa: Empresa Teste") && texto->contains("Revenda: Matriz Comercio Ltda") &&
              texto->contains("Maria") && texto->contains("Pneu \"aro\" 15"))
      << texto->toStdString();
}

// The spreadsheet holds a number as a double and shows 15 significant digits of it: a BIGINT or a
// DECIMAL(18,4) of more digits goes into its cell as the text the grid shows, every digit kept;
// one of 15 digits or fewer stays a number.
TEST_F(Exporta, PlanilhaGuardaCadaDigitoDosNumerosLongos) {
  using namespace cxDBGridPanelZyn;
  Aplicacao->SetUsuario(7);
  db.OpenAnother()->ExecuteDirect("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 339)");
  Escolhe("[ALIAS_EMP_REV]=M\r\n"
          "select cast(9223372036854775807 - M.REVENDA as bigint) as GRANDE,\r\n"
          "       cast(100000000000000 + M.REVENDA as bigint) as QUINZE,\r\n"
          "       cast(-12345678901234.5678 as decimal(18,4)) + M.REVENDA as DECIMAL_LONGO,\r\n"
          "       cast(1234567890.1234 as decimal(18,4)) + M.REVENDA as DECIMAL_CURTO,\r\n"
          "       cast(-900719925474099.3 as decimal(18,1)) as ALEM_2_53\r\n"
          "  from MOV_TESTE M where #EMPRESA/REVENDA order by M.REVENDA\r\n");
  form->edtEmpresaRevenda->setText("1.1, 1.2");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  QStringList abertos;
  TAmbientePainel a = Ambiente();
  a.AbreArquivo = [&](const QString &f) { return abertos << f, true; };
  AmbienteTemporario ambiente(a);
  UVariaveis::Variaveis().DirExportacao = dir.path();
  const auto limpa = qScopeGuard([] { UVariaveis::Variaveis().DirExportacao.clear(); });
  form->cxdbgrdpnlzynResultado->fBtnExcel->click();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  ASSERT_EQ(abertos.size(), 1);
  const auto planilha = testsupport::LePlanilhaXLSX(abertos.first());
  if (!planilha) GTEST_SKIP() << "python3-openpyxl não instalado";
  ASSERT_EQ(planilha->linhas.size(), 3);
  const QVariantList esperadas[] = {
      {"9223372036854775806", 100000000000001.0, "-12345678901233,5678", 1234567891.1234, "-900719925474099,3"},
      {"9223372036854775805", 100000000000002.0, "-12345678901232,5678", 1234567892.1234, "-900719925474099,3"}};
  for (int l = 0; l < 2; ++l) {
    const QVariantList &linha = planilha->linhas[l + 1];
    ASSERT_EQ(linha.size(), 5);
    for (int c = 0; c < 5; ++c) {
      SCOPED_TRACE(testing::Message() << "linha " << l + 1 << ", coluna " << c + 1);
      const QVariant &esperada = esperadas[l][c];
      EXPECT_EQ(linha[c].typeId() == QMetaType::QString, esperada.typeId() == QMetaType::QString)
          << linha[c].toString().toStdString();
      if (esperada.typeId() == QMetaType::QString) EXPECT_EQ(linha[c].toString(), esperada.toString());
      else EXPECT_EQ(linha[c].toDouble(), esperada.toDouble());
    }
  }
}

// The dealership picker, sorted by a header click on each column (or not, or backwards) and marked
// with "&Todos" or "&Nenhum", with or without a search text: the marking ends and ticks exactly the
// rows it should (the two pairs ticked beforehand stay ticked unless the action unticks them).
// Equal companies, dealerships and names give the sort ties to keep.
TEST_F(Exporta, SeletorOrdenadoMarcaCadaLinhaUmaVez) {
  {
    auto c = db.OpenAnother();
    for (const char *r : {"1, 3, 'Filial Norte'", "2, 2, 'Filial Sul'", "3, 1, 'Matriz'", "3, 2, 'Outra'"})
      c->ExecuteDirect(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) values (%1)").arg(r));
  }
  const QSet<QString> todas{"1.1", "1.2", "1.3", "2.1", "2.2", "3.1", "3.2"}, antes{"1.2", "3.1"},
      filiais{"1.2", "1.3", "2.2"};
  struct Acao {
    const char *nome;
    bool todos;
    QString busca;
    QSet<QString> esperado;
  };
  const Acao acoes[] = {{"Todos", true, {}, todas},
                        {"Nenhum", false, {}, {}},
                        {"Todos com busca", true, "filial", antes + filiais},
                        {"Nenhum com busca", false, "filial", antes - filiais}};
  for (int coluna = -1; coluna <= 3; ++coluna) {
    for (const int cliques : {1, 2}) {
      if (coluna < 0 && cliques == 2) continue;
      for (const Acao &a : acoes) {
        SCOPED_TRACE(QStringLiteral("coluna %1, %2 clique(s), %3").arg(coluna).arg(cliques).arg(QString::fromLatin1(a.nome)).toStdString());
        form->edtEmpresaRevenda->setText("1.2, 3.1");
        bool ordenada = false;
        NaJanelaModal<FindRegistro::TfrmFindRegistro>([&](FindRegistro::TfrmFindRegistro *w) {
          QHeaderView *h = w->cxdbgrdzynConsulta->horizontalHeader();
          for (int i = 0; coluna >= 0 && i < cliques; ++i)
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(coluna) + h->sectionSize(coluna) / 2, h->height() / 2));
          const int s = h->sortIndicatorSection();
          ordenada = coluna < 0 ? s < 0 || s >= h->count() : s == coluna;
          w->edtBusca->setText(a.busca);
          (a.todos ? w->btnMarcaTodos : w->btnNenhum)->click();
          w->btnOk->click();
        });
        form->btnSelEmpresaRevenda->click();
        EXPECT_TRUE(ordenada);
        QSet<QString> marcadas;
        for (const QString &p : form->edtEmpresaRevenda->text().split(',', Qt::SkipEmptyParts)) marcadas.insert(p.trimmed());
        EXPECT_EQ(marcadas, a.esperado) << form->edtEmpresaRevenda->text().toStdString();
      }
    }
  }
}

// A sort by a header click belongs to the rows it was made on: the next run, of another file with
// the same column, shows and exports its rows in the order of its own query.
TEST_F(Exporta, OrdemDaGradeNaoPassaParaAProximaExecucao) {
  form->edtEmpresaRevenda->setText("1.1");
  auto ordem = [this] {
    QStringList r;
    for (cds().First(); !cds().Eof(); cds().Next()) r << cds().FieldByName("DESCRICAO").AsString();
    return r;
  };
  Escolhe("select EMPRESA, REVENDA, DESCRICAO from MOV_TESTE order by EMPRESA, REVENDA\r\n");
  Executa();
  auto *grade = form->cxdbgrdResultado;
  grade->sortByColumn(2, Qt::DescendingOrder);
  EXPECT_EQ(ordem(), QStringList({QString::fromUtf8("Óleo; 5W30"), "Pneu \"aro\" 15", "Outra empresa"}));
  Escolhe("select DESCRICAO, EMPRESA from MOV_TESTE order by EMPRESA desc, REVENDA desc\r\n");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  const QStringList daConsulta{"Outra empresa", QString::fromUtf8("Óleo; 5W30"), "Pneu \"aro\" 15"};
  EXPECT_EQ(ordem(), daConsulta);
  EXPECT_FALSE(grade->horizontalHeader()->sortIndicatorSection() >= 0 &&
               grade->horizontalHeader()->sortIndicatorSection() < grade->Modelo()->columnCount())
      << "the header shows no sort";
  dialogs::Guarded([&] { form->btnExportarClick(); });
  QStringList linhas = LeCSV().split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(linhas.size(), 4);
  linhas.removeFirst();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(linhas[i].startsWith('"' + daConsulta[i].left(4))) << linhas[i].toStdString();
}

// Dates typed into the pickers and "&Executar" pressed by its shortcut with the caret still in the
// last one: the dates shown are the dates used, whether the pickers were empty or held other dates.
// A click into an empty picker puts the caret at its first position, so the digits typed go in.
TEST_F(Exporta, DatasDigitadasEExecutarPeloAtalho) {
  {
    auto c = db.OpenAnother();
    c->ExecuteDirect("create table MOV_DATAS (DTA date)");
    c.reset();
    c = db.OpenAnother();
    for (const char *d : {"2025-03-01", "2025-03-31", "2025-10-25", "2026-01-13"})
      c->ExecuteDirect(QStringLiteral("insert into MOV_DATAS values ('%1')").arg(d));
  }
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  Escolhe("[USA_DATA]=S\r\nselect DTA from MOV_DATAS where DTA between '#DATA_INI' and '#DATA_FIM' order by DTA\r\n");
  form->edtEmpresaRevenda->setText("1.1");
  ASSERT_TRUE(form->gbxData->isVisible());
  auto digita = [](DatePicker::TDatePicker *p, const char *digitos) {
    QLineEdit *e = p->Edit();
    // At the right end of the field, past the mask's blanks.
    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() - 2, e->height() / 2));
    QTest::keyClicks(e, digitos);
  };
  struct Caso {
    const char *antesIni, *antesFim;  // held before typing ("": empty)
    const char *ini, *fim;
    QStringList dias;
  };
  const Caso casos[] = {{"", "", "01032025", "31032025", {"01/03/2025", "31/03/2025"}},
                        {"01/01/2025", "25/10/2025", "01032025", "31032025", {"01/03/2025", "31/03/2025"}},
                        {"01/01/2025", "", "13012026", "13012026", {"13/01/2026"}}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::string(c.antesIni) + " " + c.antesFim);
    dlg.Clear();
    form->dtpDataIni->SetText(c.antesIni);
    form->dtpDataFim->SetText(c.antesFim);
    if (*c.antesIni) {
      form->dtpDataIni->Edit()->clear();  // what the user erased
      form->dtpDataFim->Edit()->clear();
    }
    cds().Close();
    digita(form->dtpDataIni, c.ini);
    digita(form->dtpDataFim, c.fim);
    ASSERT_TRUE(form->dtpDataFim->Edit()->hasFocus());
    QTest::keyClick(form->dtpDataFim->Edit(), Qt::Key_E, Qt::AltModifier);
    // The shortcut clicks the button after its short animation.
    for (int i = 0; i < 500 && !cds().Active() && dlg.Shown().isEmpty(); ++i) QTest::qWait(10);
    ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
    QStringList dias;
    for (cds().First(); !cds().Eof(); cds().Next()) dias << cds().FieldByName("DTA").AsString();
    EXPECT_EQ(dias, c.dias);
    form->pgcGeral->setCurrentWidget(form->tstArquivo);
  }
}

// A file refused on reading says why, after the message the user knows, and leaves nothing to
// run: "Executar" then asks for a file, whatever file ran before.
TEST_F(Exporta, ArquivoRecusadoNaoExecutaOAnterior) {
  const QString fifo = dir.path() + "/fifo.sql";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString grande = dir.path() + "/grande.sql", binario = dir.path() + "/planilha.sql";
  Grava(grande, "select 1 from RDB$DATABASE\r\n" + QByteArray(5 * 1024 * 1024, ' '));
  Grava(binario, QByteArray("PK\x03\x04\0\0select", 13));
  const QString naoComum = QString::fromUtf8("Não é um arquivo comum (é uma pasta, um dispositivo ou um canal).");
  const std::pair<QString, QString> casos[] = {
      {grande, QString::fromUtf8("O arquivo é maior que 1 MiB.")},
      {fifo, naoComum},
      {dir.path(), naoComum},
      {QStringLiteral("/dev/zero"), naoComum},
      {binario, QString::fromUtf8("O arquivo não é um texto.")},
      {dir.path() + "/nao_existe.sql", QString::fromUtf8("O arquivo não existe.")},
  };
  form->edtEmpresaRevenda->setText("1.1");
  for (const auto &[nome, motivo] : casos) {
    SCOPED_TRACE(nome.toStdString());
    Escolhe("[USA_DATA]=N\r\nselect count(*) as N from MOV_TESTE\r\n");
    Executa();
    ASSERT_TRUE(cds().Active());
    dlg.Clear();
    form->AbreArquivo = [nome = nome](const QString &, QString &a) {
      a = nome;
      return true;
    };
    dialogs::Guarded([&] { form->btnExploraClick(); });
    ASSERT_EQ(dlg.Shown().size(), 1);
    EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
    EXPECT_EQ(dlg.Last().text, QString::fromUtf8("[Erro 2001] Não foi possível abrir o arquivo [%1].\r\n").arg(nome) + motivo);
    EXPECT_TRUE(form->edtArquivo->text().isEmpty());
    EXPECT_EQ(form->sPvUsaData, "N") << "the header values stay";
    dlg.Clear();
    Executa();
    EXPECT_EQ(dlg.Last().text, QString::fromUtf8("[Erro 2385] É necessário preencher o(s) campo(s) [Arquivo (.sql)]."));
    EXPECT_FALSE(cds().Active()) << "the previous file's statement did not run";
  }
}

// A statement that is no query is refused for what it is; one that writes keeps the message of
// the words it holds.
TEST_F(Exporta, ErroDeSintaxeNaoEhChamadoDeEscrita) {
  const std::pair<const char *, QString> casos[] = {
      {"selec EMPRESA fro MOV_TESTE\r\n", ArquivoConsulta::kMensagemNaoConsulta},
      {"[ALIAS_EMP_REV]=M\r\nslect * from MOV_TESTE M where (#EMPRESA/REVENDA)\r\n", ArquivoConsulta::kMensagemNaoConsulta},
      {"update MOV_TESTE set EMPRESA = 9\r\n",
       QString::fromUtf8("Comando inválido! (O arquivo não pode possuir UPDATE, DELETE ou INSERT)")},
  };
  for (const auto &[conteudo, mensagem] : casos) {
    dlg.Clear();
    Escolhe(conteudo);
    ASSERT_EQ(dlg.Shown().size(), 1) << conteudo;
    EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
    EXPECT_EQ(dlg.Last().text, mensagem);
    EXPECT_TRUE(form->edtArquivo->text().isEmpty());
  }
}

// A failing query tells the user only that it failed, and writes the database's own message with
// the statement into the error log.
TEST_F(Exporta, FalhaDaConsultaNoLogDeErros) {
  Aplicacao->SetUsuario(7);
  Escolhe("[ALIAS_EMP_REV]=M\r\nselect M.COLUNA_QUE_NAO_EXISTE from MOV_TESTE M where (#EMPRESA/REVENDA)\r\n");
  form->edtEmpresaRevenda->setText("1.1");
  Executa();
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().text, "Erro ao executar o comando sql!");
  const char *daForma = " from GER_LOG_ERRO where FORMULARIO = 'frmExporta'";
  auto le = [&](const char *coluna) { return Le((QByteArray("select ") + coluna + daForma).constData()); };
  EXPECT_EQ(le("count(*)").toInt(), 1);
  EXPECT_EQ(le("USUARIO").toInt(), 7);
  EXPECT_EQ(le("MENSAGEM").toString(), "Erro ao executar o comando sql!");
  const QString erro = le("EMESSAGE").toString();
  EXPECT_TRUE(erro.contains("COLUNA_QUE_NAO_EXISTE")) << erro.toStdString();
  const QString sql = le("SQL").toString();
  EXPECT_TRUE(sql.contains("select M.COLUNA_QUE_NAO_EXISTE from MOV_TESTE M where (((M.EMPRESA = 1 and M.REVENDA = 1)))"))
      << sql.toStdString();
}

// Closing the window while a query runs stops the query and closes, with no message.
TEST_F(Exporta, FecharDuranteAConsultaParaEFecha) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  form->edtEmpresaRevenda->setText("1.1");
  Escolhe("select count(*) as N from RDB$TYPES A, RDB$TYPES B, RDB$TYPES C, RDB$TYPES D\r\n");
  bool fechou = false;
  QTimer vigia;
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    if (fechou || !form->EmExecucao()) return;
    fechou = true;
    form->windowHandle()->close();  // as the window manager's close button does
  });
  vigia.start(20);
  Executa();
  EXPECT_TRUE(fechou);
  EXPECT_FALSE(form->EmExecucao());
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_FALSE(cds().Active());
  EXPECT_FALSE(udmConexao::dmConexao->EmTransacao());
}

// The examples wrap the company and dealership condition in parentheses, and the one without
// dates says so, so that it does not ask for the dates of a file read before it.
TEST_F(Exporta, ExemplosComParentesesEUsaData) {
  const QDir exemplos(qEnvironmentVariable("QELVADI_SOURCE_DIR") + "/examples");
  const QStringList arquivos = exemplos.entryList({"*.sql"}, QDir::Files);
  ASSERT_FALSE(arquivos.isEmpty());
  for (const QString &a : arquivos) {
    QFile f(exemplos.filePath(a));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(texto.contains("(#EMPRESA/REVENDA)")) << a.toStdString();
    EXPECT_TRUE(texto.contains("[USA_DATA]=")) << a.toStdString();
  }
  auto escolhe = [&](const char *nome) {
    form->AbreArquivo = [&, nome](const QString &, QString &arquivo) {
      arquivo = exemplos.filePath(nome);
      return true;
    };
    dialogs::Guarded([&] { form->btnExploraClick(); });
  };
  escolhe("vendas_por_periodo.sql");
  EXPECT_EQ(form->sPvUsaData, "S");
  escolhe("totais_por_revenda.sql");
  EXPECT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_EQ(form->sPvUsaData, "N");
  EXPECT_TRUE(form->gbxData->isHidden());
}

// The waiting window of the export is gone when its answer shows: nothing stands behind
// "Exportação concluída!" (nor behind a failure's message).
TEST_F(Exporta, JanelaDeEsperaSaiAntesDaResposta) {
  struct VeJanelas : dialogs::ScriptedDialogs {
    QStringList vistas;  // the waiting windows visible under each message
    int ShowMessage(const dialogs::Message &m) override {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == "frmExportaDataset") vistas << m.text;
      return ScriptedDialogs::ShowMessage(m);
    }
  } vj;
  dialogs::ScopedDialogs escopoJanelas{vj};
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  Escolhe("select EMPRESA, DESCRICAO from MOV_TESTE order by 1\r\n");
  form->edtEmpresaRevenda->setText("1.1");
  Executa();
  ASSERT_TRUE(vj.Shown().isEmpty()) << vj.Last().text.toStdString();
  form->btnExportar->click();
  ASSERT_EQ(vj.Shown().size(), 1);
  EXPECT_TRUE(vj.Last().text.startsWith(QString::fromUtf8("Exportação concluída!"))) << vj.Last().text.toStdString();
  EXPECT_TRUE(vj.vistas.isEmpty()) << vj.vistas.join('|').toStdString();
  // A file that cannot be written: the failure's message shows alone as well.
  vj.Clear();
  form->SalvaArquivo = [this](const QString &, QString &arquivo) {
    arquivo = dir.path() + "/pasta_que_nao_existe/saida.csv";
    return true;
  };
  form->btnExportar->click();
  ASSERT_EQ(vj.Shown().size(), 1);
  EXPECT_EQ(vj.Last().kind, dialogs::Kind::Error);
  EXPECT_TRUE(vj.vistas.isEmpty()) << vj.vistas.join('|').toStdString();
  EXPECT_FALSE(QApplication::activeModalWidget());
}

// The whole run from the keyboard alone: the form opens on its first command, Enter presses the
// focused button, Tab goes through the page in reading order (the dates' "até" on to "Executar",
// the help button last) and the rows take the focus once shown.
TEST_F(Exporta, FormularioPeloTeclado) {
  const QString nome = dir.path() + "/datas.sql";
  Grava(nome, "[USA_DATA]=S\r\nselect DTA_MOVIMENTO, DESCRICAO from MOV_TESTE\r\n"
              " where DTA_MOVIMENTO between '#DATA_INI' and '#DATA_FIM' order by 1\r\n");
  int aberturas = 0;
  form->AbreArquivo = [&](const QString &, QString &a) {
    ++aberturas;
    a = nome;
    return true;
  };
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  ASSERT_EQ(QApplication::focusWidget(), form->btnExplora);
  // Each key goes where the focus is; with the focus nowhere the test fails there.
  const auto tecla = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) -> QWidget * {
    QWidget *alvo = QApplication::focusWidget();
    if (!alvo) {
      ADD_FAILURE() << "no widget has the focus";
      return nullptr;
    }
    QTest::keyClick(alvo, k, m);
    return QApplication::focusWidget();
  };
  tecla(Qt::Key_Return);
  EXPECT_EQ(aberturas, 1);
  ASSERT_TRUE(form->gbxData->isVisible());

  EXPECT_EQ(tecla(Qt::Key_Tab), form->btnSelEmpresaRevenda);
  NaJanelaModal<FindRegistro::TfrmFindRegistro>([](FindRegistro::TfrmFindRegistro *w) {
    w->btnMarcaTodos->click();
    w->btnOk->click();
  });
  tecla(Qt::Key_Return);
  // The selection window has closed and, as Qt does for any window that hides, left no window
  // active: bringing the one below it back to the front is the window manager's part, which
  // the offscreen platform does not play. Done here as a window manager would, the form's own
  // focus comes back to the button that opened the selection.
  ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
  if (!QApplication::activeWindow()) form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  ASSERT_EQ(QApplication::focusWidget(), form->btnSelEmpresaRevenda);
  QStringList pares = form->edtEmpresaRevenda->text().split(", ");
  pares.sort();
  EXPECT_EQ(pares, QStringList({"1.1", "1.2", "2.1"})) << form->edtEmpresaRevenda->text().toStdString();
  ASSERT_EQ(tecla(Qt::Key_Tab), form->dtpDataIni->Edit());
  QTest::keyClicks(form->dtpDataIni->Edit(), "01012026");
  ASSERT_EQ(tecla(Qt::Key_Tab), form->dtpDataFim->Edit());
  QTest::keyClicks(form->dtpDataFim->Edit(), "31012026");
  EXPECT_EQ(tecla(Qt::Key_Tab), form->btnExecutar) << "from \"até\" on to Executar";
  EXPECT_EQ(tecla(Qt::Key_Tab), form->btnFechar);
  EXPECT_EQ(tecla(Qt::Key_Tab), form->btnInformacao);
  dlg.Clear();
  tecla(Qt::Key_Enter);  // the keypad's
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_TRUE(dlg.Last().text.startsWith("O programa executa uma consulta")) << dlg.Last().text.toStdString();
  tecla(Qt::Key_Backtab);
  EXPECT_EQ(tecla(Qt::Key_Backtab), form->btnExecutar);
  dlg.Clear();
  tecla(Qt::Key_Return);
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  ASSERT_TRUE(cds().Active());
  EXPECT_EQ(cds().RecordCount(), 1);
  EXPECT_EQ(cds().FieldByName("DESCRICAO").AsString(), "Pneu \"aro\" 15");
  EXPECT_EQ(form->pgcGeral->currentWidget(), form->tstResultado);
  EXPECT_EQ(QApplication::focusWidget(), form->cxdbgrdResultado);
  // A key held with Enter is not a press of the button.
  form->pgcGeral->setCurrentWidget(form->tstArquivo);
  form->btnInformacao->setFocus();
  dlg.Clear();
  tecla(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(dlg.Shown().isEmpty());
}

// On a machine in another language the pickers stay Brazilian: the calendar names the months in
// Portuguese and starts its weeks on Sunday. Escape closes it without a date, empty or not, and
// the caret waits at the start of an empty field, also after digits were typed into the calendar.
TEST_F(Exporta, CalendarioEmPortuguesEEscape) {
  form.reset();
  const QLocale antes;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));  // weeks start on Monday
  const auto volta = qScopeGuard([&] { QLocale::setDefault(antes); });
  form = std::make_unique<TfrmExporta>();
  ASSERT_TRUE(form->Conectado());
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  Escolhe("[USA_DATA]=S\r\nselect 1 from RDB$DATABASE\r\n");
  DatePicker::TDatePicker *p = form->dtpDataIni;
  ASSERT_TRUE(p->isVisible());
  auto abre = [&] {
    QTest::mouseClick(p->Botao(), Qt::LeftButton);
    for (int i = 0; i < 100 && !p->DropDown()->isVisible(); ++i) QTest::qWait(5);
    return p->DropDown()->isVisible();
  };
  auto fechado = [&] {
    for (int i = 0; i < 100 && p->DropDown()->isVisible(); ++i) QTest::qWait(5);
    return !p->DropDown()->isVisible();
  };

  p->SetText("15/03/2026");
  ASSERT_TRUE(abre());
  QCalendarWidget *cal = p->DropDown()->Calendario();
  auto *mes = cal->findChild<QToolButton *>("qt_calendar_monthbutton");
  ASSERT_TRUE(mes);
  EXPECT_EQ(mes->text(), QString::fromUtf8("março"));
  EXPECT_EQ(cal->firstDayOfWeek(), Qt::Sunday);
  EXPECT_EQ(cal->locale(), QLocale(QLocale::Portuguese, QLocale::Brazil));
  EXPECT_EQ(QLocale().name(), "en_GB") << "the process's own locale is left as it was";
  // Another day chosen with the arrows, then Escape: the picker keeps its own date.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  ASSERT_EQ(cal->selectedDate(), QDate(2026, 3, 16));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(fechado());
  EXPECT_EQ(p->Text(), "15/03/2026");
  EXPECT_EQ(p->EditText(), "15/03/2026");
  EXPECT_EQ(QApplication::focusWidget(), p->Edit());

  // Empty: Escape in the field, and Escape in the open calendar, leave it empty.
  p->Clear();
  p->Edit()->setFocus();
  QTest::keyClick(p->Edit(), Qt::Key_Escape);
  EXPECT_EQ(p->EditText(), "  /  /    ");
  ASSERT_TRUE(abre());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(fechado());
  EXPECT_EQ(p->Date(), 0);
  EXPECT_EQ(p->EditText(), "  /  /    ");

  // Digits typed into the calendar, Escape twice (the calendar's own editor, then the pop-up):
  // the next digits go into the field from its first position.
  ASSERT_TRUE(abre());
  QTest::keyClicks(QApplication::focusWidget(), "12");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(fechado());
  EXPECT_EQ(p->EditText(), "  /  /    ");
  ASSERT_EQ(QApplication::focusWidget(), p->Edit());
  EXPECT_EQ(p->Edit()->cursorPosition(), 0);
  QTest::keyClicks(p->Edit(), "01032026");
  QTest::keyClick(p->Edit(), Qt::Key_Return);
  EXPECT_EQ(p->Text(), "01/03/2026");

  // A day taken from the calendar leaves the date selected, so that digits typed replace it.
  ASSERT_TRUE(abre());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(fechado());
  EXPECT_EQ(p->Text(), "02/03/2026");
  EXPECT_EQ(p->Edit()->selectedText(), "02/03/2026");
  QTest::keyClicks(p->Edit(), "05042026");
  QTest::keyClick(p->Edit(), Qt::Key_Return);
  EXPECT_EQ(p->Text(), "05/04/2026");
}

// A text that is no date, typed over a date the field held, is refused with the date editor's
// words and the text itself, and nothing runs: not over the earlier date (which may also lie
// before "De" and draw a message about a date nobody typed). The text stays as typed. Reached
// by "Executar" after leaving the field, by its shortcut from the field, and by Enter in it.
TEST_F(Exporta, DataInvalidaRecusadaENadaExecuta) {
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  Escolhe("[USA_DATA]=S\r\nselect 1 as UM from RDB$DATABASE where '#DATA_INI' <> '#DATA_FIM'\r\n");
  form->edtEmpresaRevenda->setText("1.1");
  enum Como { Saindo, Atalho, Enter };
  struct Caso {
    const char *antesFim, *digitos, *mostrado;
    Como como;
  };
  const Caso casos[] = {
      {"31/12/2026", "31022026", "31/02/2026", Saindo},
      {"31/12/2026", "31022026", "31/02/2026", Atalho},
      {"31/12/2026", "31022026", "31/02/2026", Enter},
      {"05/01/2026", "310226", "31/02/26", Saindo},  // the earlier "até" lies before "De"
      {"", "00000000", "00/00/0000", Atalho},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::string(c.digitos) + " " + std::to_string(int(c.como)));
    form->pgcGeral->setCurrentWidget(form->tstArquivo);
    cds().Close();
    form->dtpDataIni->SetText("10/01/2026");
    form->dtpDataFim->SetText(c.antesFim);
    QLineEdit *e = form->dtpDataFim->Edit();
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    e->setCursorPosition(0);
    QTest::keyClicks(e, c.digitos);
    dlg.Clear();
    switch (c.como) {
      case Saindo:
        QTest::keyClick(e, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), form->btnExecutar);
        EXPECT_TRUE(dlg.Shown().isEmpty()) << "leaving the field says nothing yet";
        QTest::mouseClick(form->btnExecutar, Qt::LeftButton);
        break;
      case Atalho:
        QTest::keyClick(e, Qt::Key_E, Qt::AltModifier);
        for (int i = 0; i < 500 && dlg.Shown().isEmpty(); ++i) QTest::qWait(10);
        break;
      case Enter: QTest::keyClick(e, Qt::Key_Return); break;
    }
    ASSERT_EQ(dlg.Shown().size(), 1) << dlg.Last().text.toStdString();
    EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
    EXPECT_EQ(dlg.Last().text, QString::fromUtf8("Data inválida no campo [até]: %1").arg(c.mostrado));
    EXPECT_FALSE(cds().Active()) << "nothing ran";
    EXPECT_EQ(form->dtpDataFim->EditText().trimmed(), QString::fromLatin1(c.mostrado)) << "the text stays as typed";
  }
  // Typed again as a date, the run goes.
  QLineEdit *e = form->dtpDataFim->Edit();
  e->selectAll();
  QTest::keyClicks(e, "31012026");
  dlg.Clear();
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_TRUE(cds().Active());
}

// "#EMPRESA/REVENDA" followed by a condition of its own: the condition filters every chosen
// dealership, whether the file encloses the placeholder or not. Two dealerships with sales of
// two kinds each, and a third dealership not chosen.
TEST_F(Exporta, CondicaoAposEmpresaRevendaValeParaTodas) {
  {
    auto c = db.OpenAnother();
    c->ExecuteDirect("create table MOV_TIPO (EMPRESA integer, REVENDA integer, TIPO char(1), VALOR numeric(12,2))");
    c.reset();
    c = db.OpenAnother();
    for (const char *v : {"1, 1, 'C', 15.30", "1, 1, 'V', 1000.00", "2, 1, 'C', 15.30", "2, 1, 'C', 15.30",
                          "2, 1, 'V', 2000.00", "1, 2, 'C', 500.00"})
      c->ExecuteDirect(QStringLiteral("insert into MOV_TIPO values (%1)").arg(v));
  }
  for (const char *onde : {"where #EMPRESA/REVENDA and M.TIPO = 'C'", "where (#EMPRESA/REVENDA) and M.TIPO = 'C'",
                           "where M.TIPO = 'C' and #empresa/revenda"}) {
    SCOPED_TRACE(onde);
    dlg.Clear();
    Escolhe(QByteArray("[ALIAS_EMP_REV]=M\r\n[USA_DATA]=N\r\nselect count(*) as QTDE, sum(M.VALOR) as TOTAL "
                       "from MOV_TIPO M ") + onde + "\r\n");
    form->edtEmpresaRevenda->setText("1.1, 2.1");
    Executa();
    ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
    EXPECT_EQ(cds().FieldByName("QTDE").AsInteger(), 3);
    EXPECT_NEAR(cds().FieldByName("TOTAL").AsFloat(), 45.90, 1e-9);
  }
}

// The form fills placeholders, never a ":NAME" parameter: a file that leaves one runs nothing and
// names it (it ran as null and showed no rows as the answer), while a colon inside a literal, a
// quoted name or a comment is text and the query runs.
TEST_F(Exporta, ParametroDoArquivoSemValorRecusadoPeloNome) {
  const int resultado = form->pgcGeral->indexOf(form->tstResultado);
  struct Caso {
    const char *sql;
    const char *mensagem;  // empty: the query runs and answers its rows
    int linhas = 0;
  } casos[] = {
      {"select * from MOV_TESTE M where #EMPRESA/REVENDA and M.DESCRICAO = :DESCRICAO",
       "O arquivo de consulta usa o parâmetro [:DESCRICAO], que não é preenchido na execução. Troque-o por um valor "
       "ou pelos marcadores #EMPRESA/REVENDA, #DATA_INI e #DATA_FIM."},
      {"select * from MOV_TESTE M where #EMPRESA/REVENDA and (M.REVENDA = :rev or :Rev is null) and M.EMPRESA <> "
       ":EMPRESA",
       "O arquivo de consulta usa os parâmetros [:REV, :EMPRESA], que não são preenchidos na execução. Troque-os "
       "por um valor ou pelos marcadores #EMPRESA/REVENDA, #DATA_INI e #DATA_FIM."},
      {"select M.DESCRICAO as \"A:B\" from MOV_TESTE M /* :X */ where #EMPRESA/REVENDA -- :Y\r\n"
       " and M.DESCRICAO <> ':Z' and M.DESCRICAO <> q'{:W}'",
       "", 2},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.sql);
    dlg.Clear();
    cds().Close();
    Escolhe(QByteArray("[ALIAS_EMP_REV]=M\r\n") + c.sql + "\r\n");
    ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
    form->edtEmpresaRevenda->setText("1.1, 1.2");
    Executa();
    if (*c.mensagem) {
      ASSERT_EQ(dlg.Shown().size(), 1);
      EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
      EXPECT_EQ(dlg.Last().text, QString::fromUtf8(c.mensagem));
      EXPECT_FALSE(cds().Active()) << "nothing ran";
      EXPECT_FALSE(form->pgcGeral->isTabVisible(resultado));
    } else {
      ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
      EXPECT_EQ(cds().RecordCount(), c.linhas);
    }
  }
}

// "X" and "P" on a run with no rows, and after a run that failed (the grid of an earlier
// result left behind): the message "Exportar CSV" gives, no file and no preview.
TEST_F(Exporta, PlanilhaEImpressaoSemDadosDizemComoOCSV) {
  using namespace cxDBGridPanelZyn;
  Aplicacao->SetUsuario(7);
  {
    auto c = db.OpenAnother();
    c->ExecuteDirect("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 339)");
    c->ExecuteDirect("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 340)");
  }
  int abertos = 0, previas = 0;
  TAmbientePainel a = Ambiente();
  a.AbreArquivo = [&](const QString &) { return ++abertos, true; };
  a.Visualiza = [&](QPrinter &, const std::function<void(QPrinter &)> &) { ++previas; };
  AmbienteTemporario ambiente(a);
  UVariaveis::Variaveis().DirExportacao = dir.path();
  const auto limpa = qScopeGuard([] { UVariaveis::Variaveis().DirExportacao.clear(); });
  form->edtEmpresaRevenda->setText("1.1");
  const QByteArray semLinhas = "select DESCRICAO from MOV_TESTE where 1 = 0\r\n";
  const QByteArray falha = "select NAO_EXISTE from MOV_TESTE\r\n";
  const QByteArray comLinhas = "select DESCRICAO from MOV_TESTE\r\n";
  for (const QByteArray *sql : {&semLinhas, &falha}) {
    SCOPED_TRACE(sql->constData());
    Escolhe(comLinhas);
    Executa();
    Escolhe(*sql);
    Executa();
    for (QToolButton *botao : {form->cxdbgrdpnlzynResultado->fBtnExcel, form->cxdbgrdpnlzynResultado->fBtnImprimir}) {
      dlg.Clear();
      botao->click();
      ASSERT_EQ(dlg.Shown().size(), 1);
      EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Information);
      EXPECT_EQ(dlg.Last().text, QString::fromUtf8("Nenhum dado encontrado para exportação."));
    }
  }
  EXPECT_EQ(abertos, 0);
  EXPECT_EQ(previas, 0);
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.xlsx", "*.csv"}).isEmpty());
  // With rows, both go on.
  Escolhe(comLinhas);
  Executa();
  dlg.Clear();
  form->cxdbgrdpnlzynResultado->fBtnExcel->click();
  form->cxdbgrdpnlzynResultado->fBtnImprimir->click();
  EXPECT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_EQ(abertos, 1);
  EXPECT_EQ(previas, 1);
}

// Back on the file page a maximised window stays as the user made it.
TEST_F(Exporta, VoltarAoArquivoMantemJanelaMaximizada) {
  form->showMaximized();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  Escolhe("select 1 as UM from RDB$DATABASE\r\n");
  form->edtEmpresaRevenda->setText("1.1");
  Executa();
  ASSERT_EQ(form->pgcGeral->currentWidget(), form->tstResultado);
  const QSize antes = form->size();
  form->pgcGeral->setCurrentWidget(form->tstArquivo);
  QTest::qWait(20);
  EXPECT_TRUE(form->isMaximized());
  EXPECT_EQ(form->size(), antes);
}

// A failed query's row in the error log: under the first dealership queried, and the engine's
// line (counted from the statement) given again as the line of the file, headers included.
TEST_F(Exporta, LogDeErroComARevendaEALinhaDoArquivo) {
  Escolhe("[ALIAS_EMP_REV]=M\r\n[USA_DATA]=N\r\nselect M.EMPRESA,\r\n  M.NAO_EXISTE\r\n"
          "from MOV_TESTE M where #EMPRESA/REVENDA\r\n");
  form->edtEmpresaRevenda->setText("2.1, 1.2");
  Executa();
  ASSERT_EQ(dlg.Shown().size(), 1);
  const char *daForma = " from GER_LOG_ERRO where FORMULARIO = 'frmExporta'";
  auto le = [&](const char *coluna) { return Le((QByteArray("select ") + coluna + daForma).constData()); };
  EXPECT_EQ(le("EMPRESA").toInt(), 2);
  EXPECT_EQ(le("REVENDA").toInt(), 1);
  const QString erro = le("EMESSAGE").toString();
  EXPECT_TRUE(erro.contains("line 2")) << erro.toStdString();
  EXPECT_TRUE(erro.endsWith(QStringLiteral("Linha 4 do arquivo [%1].").arg(dir.path() + "/consulta.sql")))
      << erro.toStdString();
}

// A query file saved as UTF-16 with its byte-order mark (either order) is read as the text it is.
TEST_F(Exporta, ArquivoEmUtf16ComMarca) {
  const QString texto = QString::fromUtf8("[USA_DATA]=N\r\nselect 'Açúcar' as PRODUTO from RDB$DATABASE\r\n");
  for (const bool le : {true, false}) {
    SCOPED_TRACE(le);
    QByteArray b = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar ch : texto) {
      const char lo = char(ch.unicode() & 0xFF), hi = char(ch.unicode() >> 8);
      if (le) b.append(lo).append(hi);
      else b.append(hi).append(lo);
    }
    dlg.Clear();
    Escolhe(b);
    form->edtEmpresaRevenda->setText("1.1");
    Executa();
    ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
    EXPECT_EQ(cds().FieldByName("PRODUTO").AsString(), QString::fromUtf8("Açúcar"));
  }
}

// "P" on a result of many pages: the waiting window shows while they are drawn and Esc there
// stops the drawing, the pages drawn kept; left alone it draws every row and goes.
// A result past the installation's bound on the memory it may hold is refused with a message that
// names the bound and its key, and nothing of it stays: no grid, no export, nothing logged. Each
// row of this query holds 121 bytes (a number of 8, a text of 100 with its reference of 8, and 5
// of the row's place), so 8,000 rows (968,000 bytes) keep under 1 MB and 9,000 (1,089,000) do not.
TEST_F(Exporta, ResultadoAlemDoLimiteDaInstalacaoNaoFica) {
  Grava(dir.path() + "/qelvadi.conf", "[Instalacao]\nLIMITE_RESULTADO_MB=1\n");
  const int resultado = form->pgcGeral->indexOf(form->tstResultado);
  const auto consulta = [](int linhas) {
    return "select row_number() over () as N, cast(rpad('', 100, 'x') as varchar(100)) as T "
           "from RDB$TYPES a cross join RDB$TYPES b rows " + QByteArray::number(linhas) + "\r\n";
  };
  form->edtEmpresaRevenda->setText("1.1");
  // The form's earlier result and CSV: a refused run leaves the CSV as it was.
  Escolhe(consulta(8000));
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_EQ(cds().RecordCount(), 8000);
  EXPECT_TRUE(form->pgcGeral->isTabVisible(resultado));
  dialogs::Guarded([&] { form->btnExportarClick(); });
  const QByteArray antes = BytesCSV();
  EXPECT_EQ(antes.count('\n'), 8001);

  dlg.Clear();
  Escolhe(consulta(9000));
  Executa();
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
  const QString texto = dlg.Last().text;
  EXPECT_TRUE(texto.startsWith(QString::fromUtf8("O resultado da consulta não foi carregado: na linha "))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QString::fromUtf8("passa de 1 MB na memória, o limite do resultado (LIMITE_RESULTADO_MB em "
                                               "qelvadi.conf, seção [Instalacao]). Nada foi exportado.")))
      << texto.toStdString();
  EXPECT_FALSE(cds().Active());
  EXPECT_EQ(form->cxdbgrdResultado->DataSet(), nullptr);
  EXPECT_EQ(Le("select count(*) from GER_LOG_ERRO").toInt(), 0);
  EXPECT_EQ(BytesCSV(), antes);
  dlg.Clear();
  dialogs::Guarded([&] { form->btnExportarClick(); });
  EXPECT_EQ(dlg.Last().text, QString::fromUtf8("Nenhum dado encontrado para exportação."));
  EXPECT_EQ(BytesCSV(), antes);

  // The form works on: the next run that keeps under the bound shows its rows.
  dlg.Clear();
  Escolhe(consulta(10));
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  EXPECT_EQ(cds().RecordCount(), 10);
  EXPECT_EQ(form->pgcGeral->currentWidget(), form->tstResultado);
}

// One value past the installation's bound (an 80 MB text against 1 MB) is refused by its column
// and row before it is read whole; the other values of the file are no matter.
TEST_F(Exporta, ValorAlemDoLimiteDaInstalacaoNaoFica) {
  {
    auto c = db.OpenAnother();
    c->ExecuteDirect("create table ANEXO (ID integer, CONTEUDO blob sub_type text)");
    c.reset();
    c = db.OpenAnother();
    c->ExecuteDirect("insert into ANEXO values (1, 'pequeno')");
    auto st = c->Prepare("insert into ANEXO values (2, :C)");
    st->SetParam("C", QByteArray(80 * 1024 * 1024, 'z'), data::FieldType::Memo);
    st->Execute();
  }
  Grava(dir.path() + "/qelvadi.conf", "[Instalacao]\nLIMITE_RESULTADO_CELULA_MB=1\n");
  form->edtEmpresaRevenda->setText("1.1");
  Escolhe("select ID, CONTEUDO from ANEXO order by ID\r\n");
  Executa();
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
  EXPECT_EQ(dlg.Last().text,
            QString::fromUtf8("O resultado da consulta não foi carregado: o valor da coluna CONTEUDO na linha 2 passa de 1 "
                              "MB, o limite de um valor (LIMITE_RESULTADO_CELULA_MB em qelvadi.conf, seção [Instalacao]). "
                              "Nada foi exportado. Restrinja a consulta (menos linhas, colunas ou um período menor)."));
  EXPECT_FALSE(cds().Active());
  EXPECT_FALSE(form->pgcGeral->isTabVisible(form->pgcGeral->indexOf(form->tstResultado)));

  dlg.Clear();
  Escolhe("select ID, CONTEUDO from ANEXO where ID = 1\r\n");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  ASSERT_EQ(cds().RecordCount(), 1);
  EXPECT_EQ(cds().FieldByName("CONTEUDO").AsString(), "pequeno");
}

TEST_F(Exporta, VisualizacaoLongaPodeSerParada) {
  using namespace cxDBGridPanelZyn;
  Aplicacao->SetUsuario(7);
  {
    auto c = db.OpenAnother();
    c->ExecuteDirect("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 340)");
  }
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  Escolhe("select row_number() over () as N from RDB$TYPES a cross join RDB$TYPES b rows 3000\r\n");
  form->edtEmpresaRevenda->setText("1.1");
  Executa();
  ASSERT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
  ASSERT_EQ(cds().RecordCount(), 3000);
  int ultima = -1, vistas = 0;
  TAmbientePainel a = Ambiente();
  a.Visualiza = [&](QPrinter &p, const std::function<void(QPrinter &)> &desenha) {
    // Watches the report's progress through the form's own hook.
    TcxDBGridPanelZyn &painel = *form->cxdbgrdpnlzynResultado;
    const auto doForm = painel.AoDesenharPagina;
    ASSERT_TRUE(doForm);
    painel.AoDesenharPagina = [&](int feitas, int total) {
      ultima = feitas;
      return doForm(feitas, total);
    };
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(dir.path() + "/previa.pdf");
    desenha(p);
    ++vistas;
  };
  AmbienteTemporario ambiente(a);
  const auto espera = [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == "frmExportaDataset") return w;
    return static_cast<QWidget *>(nullptr);
  };
  for (const bool esc : {true, false}) {
    SCOPED_TRACE(esc);
    bool viu = false;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
      if (QWidget *w = espera()) {
        viu = true;
        if (esc) QTest::keyClick(w, Qt::Key_Escape);
      }
    });
    vigia.start(0);
    form->cxdbgrdpnlzynResultado->fBtnImprimir->click();
    vigia.stop();
    EXPECT_TRUE(viu);
    EXPECT_FALSE(espera()) << "the waiting window goes with the drawing";
    if (esc) EXPECT_LT(ultima, 3000);
    else EXPECT_EQ(ultima, 3000);
  }
  EXPECT_EQ(vistas, 2);
  EXPECT_TRUE(dlg.Shown().isEmpty()) << dlg.Last().text.toStdString();
}

}  // namespace

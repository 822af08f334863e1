// The data grid over an in-memory dataset and its saved layouts in a real embedded database.
#include "components/grade/cxDBGridZyn.h"

#include <QHeaderView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "components/quadro/Frame.h"
#include "platform/data/ClientDataSet.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/Exceptions.h"
#include "tests/support/TestDatabase.h"

using cxDBGridZyn::TcxDBGridZyn;

namespace {

void Preenche(data::ClientDataSet &ds, int linhas) {
  ds.FieldDefs().Add(QStringLiteral("EMPRESA"), data::FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("REVENDA"), data::FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 40);
  ds.CreateDataSet();
  for (int i = 1; i <= linhas; ++i)
    ds.AppendRecord({i, i % 7, QStringLiteral("Revenda %1").arg(i)});
  ds.First();
}

// A form with one grid over three fields, connected to a fresh database.
struct Form {
  testsupport::TestDatabase db;
  data::ClientDataSet ds;
  QWidget janela;
  TcxDBGridZyn *grid;
  explicit Form(const QString &nomeView = QStringLiteral("cxgrdbtblvwResultado")) {
    janela.setObjectName(QStringLiteral("frmExporta"));
    Preenche(ds, 5);
    grid = NovaGrade(nomeView);
  }
  TcxDBGridZyn *NovaGrade(const QString &nomeView) {
    auto *g = new TcxDBGridZyn(&janela);
    g->NomeView = nomeView;
    g->Usuario = 12;
    g->SQLConnection = &db.Connection();
    g->SetDataSet(&ds);
    if (!janela.layout()) new QVBoxLayout(&janela);
    janela.layout()->addWidget(g);
    return g;
  }
  QStringList Ordem(TcxDBGridZyn *g) const {
    QStringList r;
    const QHeaderView *h = g->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
      const int c = h->logicalIndex(v);
      if (!h->isSectionHidden(c)) r << g->Modelo()->NomeCampo(c);
    }
    return r;
  }
  QByteArray Armazenado(int contador = 0, QString *descricao = nullptr) {
    auto st = db.Connection().Prepare(QStringLiteral(
        "select CONFIGURACAO, DES_CONFIGURACAO from GER_GRID_USUARIO where USUARIO = 12 and CONTADOR = :C"));
    st->SetParam(QStringLiteral("C"), contador);
    st->Execute();
    if (!st->Fetch()) return {};
    if (descricao) *descricao = st->GetValue(1).toString();
    QByteArray b = st->GetBytes(0);
    st->CloseCursor();
    return b;
  }
};

}  // namespace

// Layouts go under the window's name, or under that of the outermost frame holding the grid, so a
// frame keeps one layout in every window it sits in.
TEST(Grid, NomeDaJanelaOuDoFrame) {
  QWidget janela;
  janela.setObjectName(QStringLiteral("frmPedido"));
  auto *painel = new QWidget(&janela);
  auto *direto = new TcxDBGridZyn(painel);
  auto *frame = new Frame::TFrame(QStringLiteral("fraItens"), painel);
  auto *noFrame = new TcxDBGridZyn(new QWidget(frame));
  auto *noInterno = new TcxDBGridZyn(new Frame::TFrame(QStringLiteral("fraDetalhe"), frame));
  EXPECT_EQ(direto->NomeUnit(), "FRMPEDIDO");
  EXPECT_EQ(noFrame->NomeUnit(), "FRAITENS");
  EXPECT_EQ(noInterno->NomeUnit(), "FRAITENS");
}

TEST(Grid, ShowsFieldsAsColumnsAndBrowsesOnly) {
  data::ClientDataSet ds;
  Preenche(ds, 3);
  TcxDBGridZyn g;
  g.RestauraConfig = false;
  g.SetDataSet(&ds);
  ASSERT_EQ(g.model()->columnCount(), 3);
  EXPECT_EQ(g.model()->rowCount(), 3);
  EXPECT_EQ(g.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("NOME"));
  EXPECT_EQ(g.model()->index(1, 2).data().toString(), QStringLiteral("Revenda 2"));
  EXPECT_EQ(g.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(g.model()->flags(g.model()->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_TRUE(g.verticalHeader()->isVisible() || !g.isVisible());

  // Columns bound by field name, a name the dataset lacks shows nothing.
  g.SetColunas({{QStringLiteral("NOME"), QStringLiteral("Razão Social")}, {QStringLiteral("XX"), {}}});
  EXPECT_EQ(g.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Razão Social"));
  EXPECT_EQ(g.model()->index(0, 1).data(), QVariant());

  // Clicking a row moves the dataset's cursor.
  g.resize(400, 200);
  g.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  const QRect r = g.visualRect(g.model()->index(2, 0));
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(ds.RecNo(), 3);
}

TEST(Grid, ClosedOrEmptyDataSetShowsNothing) {
  data::ClientDataSet ds;
  Preenche(ds, 2);
  TcxDBGridZyn g;
  g.RestauraConfig = false;
  g.SetDataSet(&ds);
  ds.Close();
  EXPECT_EQ(g.model()->rowCount(), 0);
  g.AjustaTamanhoConteudo();
  g.grab();  // paints without a crash
  ds.CreateDataSet();  // open again, empty
  EXPECT_EQ(g.model()->rowCount(), 0);
  g.grab();
  g.SetDataSet(nullptr);
  EXPECT_EQ(g.model()->columnCount(), 0);
  g.grab();
}

TEST(Grid, ZebraAndStyleDefaults) {
  TcxDBGridZyn g;
  EXPECT_EQ(g.cxEstiloZebrado.Color, 15918295);
  EXPECT_EQ(g.cxEstiloNormal.Color, graphics::clWhite);
  EXPECT_EQ(g.cxEstiloLinha.Color, graphics::clDefault);
  g.AjustaZebra(true);
  EXPECT_EQ(g.palette().color(QPalette::AlternateBase), QColor(215, 228, 242));
  g.AjustaZebra(false);
  EXPECT_EQ(g.palette().color(QPalette::AlternateBase), QColor(Qt::white));
}

TEST(Grid, ConfigurationTextAndItsTags) {
  TcxDBGridZyn g;
  g.cxEstiloTitulo.Color = graphics::clBtnFace;
  g.cxEstiloLinha.Color = 0x00D7E4F2;
  g.cxEstiloGraficoLegenda.Tag = 3;
  EXPECT_EQ(g.StringConfigAuxiliar(),
            QStringLiteral("<CONFIGURACAO>\r\n<COR-BKG-TITULO>clBtnFace</COR-BKG-TITULO>\r\n"
                           "<COR-BKG-GRUPO>clDefault</COR-BKG-GRUPO>\r\n<COR-BKG-LINHA>$00D7E4F2</COR-BKG-LINHA>\r\n"
                           "<COR-BKG-TOTTITULO>clDefault</COR-BKG-TOTTITULO>\r\n<LEG-BKG-VALOR>3</LEG-BKG-VALOR>\r\n"
                           "</CONFIGURACAO>\r\n"));
  const QByteArray semLegenda = "<CONFIGURACAO>\r\n<COR-BKG-LINHA>clWhite</COR-BKG-LINHA>\r\n</CONFIGURACAO>\r\n";
  EXPECT_EQ(TcxDBGridZyn::ObtemTagConfiguracao(semLegenda, QStringLiteral("COR-BKG-LINHA")), QStringLiteral("clWhite"));
  EXPECT_EQ(TcxDBGridZyn::ObtemTagConfiguracao(semLegenda, QStringLiteral("COR-BKG-GRUPO")), QStringLiteral("clDefault"));
  EXPECT_EQ(TcxDBGridZyn::ObtemTagConfiguracao(semLegenda, QStringLiteral("LEG-BKG-VALOR")), QStringLiteral("0"));

  g.AplicaConfiguracaoAuxiliar(semLegenda + "xx");  // the reader drops the value's last two characters
  EXPECT_EQ(g.cxEstiloLinha.Color, graphics::clWhite);
  EXPECT_EQ(g.cxEstiloTitulo.Color, graphics::clDefault);
  EXPECT_EQ(g.cxEstiloGraficoLegenda.Tag, 0);
  EXPECT_THROW(g.AplicaConfiguracaoAuxiliar("<CONFIGURACAO><LEG-BKG-VALOR>1,5</LEG-BKG-VALOR></CONFIGURACAO>\r\n"),
               runtime::EConvertError);
}

TEST(Grid, LayoutSavedReorderedAndRestoredGivesTheSameOrder) {
  Form f;
  TcxDBGridZyn &g = *f.grid;
  g.RestauraConfig = false;
  QHeaderView *h = g.horizontalHeader();
  h->moveSection(2, 0);  // NOME first
  h->resizeSection(0, 123);
  g.hideColumn(1);       // REVENDA hidden
  g.cxEstiloLinha.Color = graphics::clSilver;
  ASSERT_TRUE(g.GravaPadraoGrid(false));
  EXPECT_EQ(f.Ordem(&g), (QStringList{"NOME", "EMPRESA"}));

  QString descricao;
  const QByteArray valor = f.Armazenado(0, &descricao);
  EXPECT_EQ(descricao, QStringLiteral("CONFIGURAÇÃO PADRÃO"));
  EXPECT_TRUE(valor.endsWith("<COR-BKG-LINHA>clSilver</COR-BKG-LINHA>\r\n<COR-BKG-TOTTITULO>clDefault"
                             "</COR-BKG-TOTTITULO>\r\n<LEG-BKG-VALOR>0</LEG-BKG-VALOR>\r\n</CONFIGURACAO>\r\n"));

  // Somebody else's order in between, then the saved one comes back.
  g.showColumn(1);
  h->moveSection(h->visualIndex(1), 0);
  g.cxEstiloLinha.Color = graphics::clDefault;
  int restauracoes = 0;
  g.AfterRestore = [&](TcxDBGridZyn &) { ++restauracoes; };
  ASSERT_TRUE(g.RestauraPadraoGrid());
  EXPECT_EQ(f.Ordem(&g), (QStringList{"NOME", "EMPRESA"}));
  EXPECT_EQ(h->sectionSize(0), 123);
  EXPECT_EQ(g.cxEstiloLinha.Color, graphics::clSilver);
  EXPECT_EQ(restauracoes, 1);

  // A second grid of the same form and view, for the same user, restores it on its first paint
  // and keeps it when the dataset brings its columns again.
  TcxDBGridZyn *outra = f.NovaGrade(QStringLiteral("cxgrdbtblvwResultado"));
  f.janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.janela));
  outra->grab();
  EXPECT_EQ(f.Ordem(outra), (QStringList{"NOME", "EMPRESA"}));
  f.ds.Close();
  f.ds.CreateDataSet();
  EXPECT_EQ(f.Ordem(outra), (QStringList{"NOME", "EMPRESA"}));
  // Back to the design: every field in its own order, default colours.
  outra->LimpaConfiguracao();
  EXPECT_EQ(f.Ordem(outra), (QStringList{"EMPRESA", "REVENDA", "NOME"}));
  EXPECT_EQ(outra->cxEstiloLinha.Color, graphics::clDefault);
}

TEST(Grid, RestoreWithoutRowOrConnection) {
  Form f;
  TcxDBGridZyn &g = *f.grid;
  g.RestauraConfig = false;
  g.hideColumn(0);
  int restauracoes = 0;
  g.AfterRestore = [&](TcxDBGridZyn &) { ++restauracoes; };
  EXPECT_TRUE(g.RestauraPadraoGrid());
  EXPECT_EQ(restauracoes, 1);
  EXPECT_EQ(f.Ordem(&g), (QStringList{"REVENDA", "NOME"}));
  // Update only, no row: nothing written, still a success.
  EXPECT_TRUE(g.GravaPadraoGrid(true));
  EXPECT_TRUE(f.Armazenado().isEmpty());
  g.SQLConnection = nullptr;
  EXPECT_FALSE(g.RestauraPadraoGrid());
  EXPECT_FALSE(g.GravaPadraoGrid(false));
}

TEST(Grid, StoredValueWithoutConfigurationTextKeepsDefaultColours) {
  Form f;
  TcxDBGridZyn &g = *f.grid;
  g.RestauraConfig = false;
  g.horizontalHeader()->moveSection(1, 0);
  const QByteArray soLayout = g.LayoutAtual();
  g.horizontalHeader()->moveSection(0, 1);
  auto ins = f.db.Connection().Prepare(QStringLiteral(
      "insert into GER_GRID_USUARIO (USUARIO, NOME_UNIT, NOME_GRID, CONTADOR, CONFIGURACAO) "
      "values (12, 'FRMEXPORTA', 'CXGRDBTBLVWRESULTADO', 0, :V)"));
  ins->SetParam(QStringLiteral("V"), soLayout, data::FieldType::Blob);
  ins->Execute();
  g.cxEstiloTitulo.Color = graphics::clRed;
  g.cxEstiloGraficoLegenda.Tag = 4;
  ASSERT_TRUE(g.RestauraPadraoGrid());
  EXPECT_EQ(f.Ordem(&g), (QStringList{"REVENDA", "EMPRESA", "NOME"}));
  EXPECT_EQ(g.cxEstiloTitulo.Color, graphics::clDefault);
  EXPECT_EQ(g.cxEstiloGraficoLegenda.Tag, 0);
}

TEST(Grid, FailedSaveKeepsTheOldLayout) {
  Form f(QStringLiteral("viewFalha"));
  TcxDBGridZyn &g = *f.grid;
  g.RestauraConfig = false;
  g.Contador = 3;
  ASSERT_TRUE(g.GravaPadraoGrid(false));
  QString descricao;
  const QByteArray antes = f.Armazenado(3, &descricao);
  EXPECT_EQ(descricao, QStringLiteral("VIEWFALHA"));

  f.db.Connection().ExecuteDirect(QStringLiteral("create exception E_GRADE 'gravacao recusada'"));
  f.db.Connection().Prepare(QStringLiteral(
      "create trigger T_GRADE for GER_GRID_USUARIO before insert as begin "
      "exception E_GRADE; end"), false)->Execute();
  g.hideColumn(0);
  try {
    g.GravaPadraoGrid(false);
    FAIL() << "the save should fail";
  } catch (const runtime::Exception &e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro ao gravar as configurações da grade!\n")));
    EXPECT_TRUE(e.Message().contains(QStringLiteral("gravacao recusada")));
  }
  EXPECT_FALSE(f.db.Connection().InTransaction());
  EXPECT_EQ(f.Armazenado(3), antes);  // the old row survived the failed insert
}

TEST(Grid, HostileStoredLayoutNeitherCrashesNorThrows) {
  Form f;
  TcxDBGridZyn &g = *f.grid;
  // About 100 KB of nested arrays: refused as a whole, the grid keeps its columns.
  EXPECT_FALSE(g.AplicaLayout("<LAYOUT-GRADE>{\"colunas\":" + QByteArray(100000, '[') + "</LAYOUT-GRADE>"));
  EXPECT_EQ(f.Ordem(&g), (QStringList{"EMPRESA", "REVENDA", "NOME"}));
  // Members of the wrong type are passed over, not thrown.
  ASSERT_TRUE(g.AplicaLayout(R"(<LAYOUT-GRADE>{"colunas":[{"campo":"NOME","largura":"larga"},{"campo":1},)"
                             R"({"campo":"EMPRESA","largura":99999999999}],"ordem":{"campo":"NOME","decrescente":"sim"}})"
                             R"(</LAYOUT-GRADE>)"));
  EXPECT_EQ(f.Ordem(&g), (QStringList{"NOME", "EMPRESA"}));
}

// A default layout that cannot be restored (here a legend position that is no number; a database
// gone away does the same) is reported once: painting again does not try again, each time with
// one more error box over the window, without end.
TEST(Grid, FailedAutomaticRestoreIsReportedOnce) {
  Form f;
  auto st = f.db.Connection().Prepare(QStringLiteral(
      "insert into GER_GRID_USUARIO (USUARIO, NOME_UNIT, NOME_GRID, CONTADOR, CONFIGURACAO, DES_CONFIGURACAO) "
      "values (12, 'FRMEXPORTA', 'CXGRDBTBLVWRESULTADO', 0, :C, 'X')"));
  st->SetParam(QStringLiteral("C"),
               QByteArray("<CONFIGURACAO>\r\n<LEG-BKG-VALOR>x</LEG-BKG-VALOR>\r\n</CONFIGURACAO>\r\n"),
               data::FieldType::Blob);
  st->Execute();
  dialogs::ScriptedDialogs dlg;
  dialogs::ScopedDialogs usa{dlg};
  f.janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.janela));
  for (int i = 0; i < 5; ++i) {
    f.grid->viewport()->repaint();
    QTest::qWait(20);
  }
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
  EXPECT_TRUE(dlg.Last().text.startsWith(QStringLiteral("Erro ao restaurar a configuração padrão da grade!\n")));
  // The columns stay as designed, and going back to the design still works.
  EXPECT_EQ(f.Ordem(f.grid), (QStringList{"EMPRESA", "REVENDA", "NOME"}));
  f.grid->hideColumn(0);
  f.grid->LimpaConfiguracao();
  EXPECT_EQ(f.Ordem(f.grid), (QStringList{"EMPRESA", "REVENDA", "NOME"}));
}

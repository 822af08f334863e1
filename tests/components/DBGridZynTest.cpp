// The selection grid through its real header and cells, with its layouts in a real embedded
// database.
#include "components/gradeselecao/DBGridZyn.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "components/buscadirexp/BuscaDirExp.h"
#include "components/quadro/Frame.h"
#include "core/conexao/prxVeltra.h"
#include "platform/data/ClientDataSet.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "tests/support/JanelaModal.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/TestDatabase.h"

using BuscaDirExp::TBuscaDirExp;
using DBGridZyn::TDBGridZyn;
using data::FieldType;

namespace {

QPixmap Quadrado(Qt::GlobalColor cor) {
  QPixmap p(12, 12);
  p.fill(cor);
  return p;
}

// A window holding one grid over a dataset whose fields the test chooses.
struct Janela {
  QWidget janela;
  data::ClientDataSet ds;
  TDBGridZyn *grade;
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};

  explicit Janela(std::initializer_list<std::pair<const char *, FieldType>> campos) {
    janela.setObjectName(QStringLiteral("frmTeste"));
    for (const auto &[nome, tipo] : campos) ds.FieldDefs().Add(QString::fromUtf8(nome), tipo, 40);
    ds.CreateDataSet();
    grade = NovaGrade();
    janela.resize(800, 300);
  }
  TDBGridZyn *NovaGrade() {
    auto *g = new TDBGridZyn(&janela);
    g->setObjectName(QStringLiteral("grdSelecao"));
    g->Usuario = 12;
    g->GravarEstado = false;
    g->SetDataSet(&ds);
    if (!janela.layout()) new QVBoxLayout(&janela);
    janela.layout()->addWidget(g);
    return g;
  }
  QPoint Titulo(TDBGridZyn *g, int coluna) const {
    const QHeaderView *h = g->horizontalHeader();
    return {h->sectionViewportPosition(coluna) + h->sectionSize(coluna) / 2, h->height() / 2};
  }
  void ClicaTitulo(int coluna, Qt::MouseButton botao = Qt::LeftButton, Qt::KeyboardModifiers mod = {}) {
    QTest::mouseClick(grade->horizontalHeader()->viewport(), botao, mod, Titulo(grade, coluna));
    QCoreApplication::processEvents();
  }
  QStringList Titulos(TDBGridZyn *g) const {
    QStringList r;
    for (int i = 0; i < g->ColumnCount(); ++i) r << g->Column(i).Caption;
    return r;
  }
  QStringList Campos(TDBGridZyn *g) const {
    QStringList r;
    for (int i = 0; i < g->ColumnCount(); ++i) r << g->Column(i).FieldName;
    return r;
  }
};

}  // namespace

TEST(DBGridZyn, TitleClickSortsAndMarksTheColumn) {
  Janela j({{"EMPRESA", FieldType::Integer}, {"NOME", FieldType::String}, {"CIDADE", FieldType::String}});
  j.ds.AppendRecord({1, QStringLiteral("Beta"), QStringLiteral("Recife")});
  j.ds.AppendRecord({2, QStringLiteral("Alfa"), QStringLiteral("Natal")});
  j.grade->SetCaption(1, QStringLiteral("Nome"));
  j.grade->SetCaption(2, QStringLiteral("Cidade"));
  j.janela.show();

  j.ClicaTitulo(1);
  EXPECT_EQ(j.ds.IndexFieldNames(), QStringLiteral("NOME"));
  EXPECT_EQ(j.Titulos(j.grade), QStringList({"EMPRESA", "Nome[*]", "Cidade"}));
  j.ds.First();
  EXPECT_EQ(j.ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Alfa"));

  j.ClicaTitulo(2);
  EXPECT_EQ(j.ds.IndexFieldNames(), QStringLiteral("CIDADE"));
  EXPECT_EQ(j.Titulos(j.grade), QStringList({"EMPRESA", "Nome", "Cidade[*]"}));

  j.grade->CamposOrdenacaoFixa = QStringLiteral("EMPRESA");
  j.ClicaTitulo(2);
  EXPECT_EQ(j.ds.IndexFieldNames(), QStringLiteral("EMPRESA;CIDADE"));
  EXPECT_EQ(j.Titulos(j.grade)[2], QStringLiteral("Cidade[*]"));
  EXPECT_EQ(j.Campos(j.grade), QStringList({"EMPRESA", "NOME", "CIDADE"}));  // a re-sort keeps the columns

  j.grade->Ordenar = false;
  j.ClicaTitulo(1);
  EXPECT_EQ(j.ds.IndexFieldNames(), QStringLiteral("EMPRESA;CIDADE"));
}

TEST(DBGridZyn, SortFieldsOfTheDataSetWin) {
  const struct {
    const char *extra;
    const char *esperado;
  } casos[] = {{"VALOR_ORD", "VALOR_ORD"}, {"_ORDEMLINHA", "_ORDEMLINHA;VALOR"}, {"OUTRO", "VALOR"}};
  for (const auto &c : casos) {
    Janela j({{"VALOR", FieldType::Float}, {c.extra, FieldType::Integer}});
    j.grade->Ordena(0);
    EXPECT_EQ(j.ds.IndexFieldNames(), QString::fromUtf8(c.esperado)) << c.extra;
  }
}

TEST(DBGridZyn, CheckColumnMarksRowsAndKeepsThePlace) {
  Janela j({{"SEL", FieldType::Boolean}, {"NOME", FieldType::String}});
  j.grade->GridSelecao = true;
  j.grade->ImageListSelecao = {Quadrado(Qt::white), Quadrado(Qt::black)};
  j.grade->MarcarTodos();  // empty: nothing to do
  for (const char *n : {"a", "b", "c"}) j.ds.AppendRecord({false, QString::fromUtf8(n)});
  j.janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&j.janela));
  for (int i = 0; i < 200 && !j.grade->Column(0).Caption.isEmpty(); ++i) QTest::qWait(10);
  EXPECT_EQ(j.grade->Column(0).Caption, QString());  // the check column shows no title

  j.ds.SetRecNo(2);
  j.grade->MarcarTodos();
  EXPECT_EQ(j.ds.RecNo(), 2);
  for (int r = 1; r <= 3; ++r) {
    j.ds.SetRecNo(r);
    EXPECT_TRUE(j.ds.FieldByName(QStringLiteral("SEL")).AsBoolean()) << r;
  }
  j.grade->DesMarcarTodos();

  // A click on the check cell of the third row marks it; a click on the name does not.
  const QRect celula = j.grade->visualRect(j.grade->model()->index(2, 0));
  QTest::mouseClick(j.grade->viewport(), Qt::LeftButton, {}, celula.center());
  EXPECT_EQ(j.ds.RecNo(), 3);
  EXPECT_TRUE(j.ds.FieldByName(QStringLiteral("SEL")).AsBoolean());
  QTest::mouseClick(j.grade->viewport(), Qt::LeftButton, {}, j.grade->visualRect(j.grade->model()->index(0, 1)).center());
  j.ds.SetRecNo(1);
  EXPECT_FALSE(j.ds.FieldByName(QStringLiteral("SEL")).AsBoolean());

  // A click on the check column's title does not sort.
  j.ClicaTitulo(0);
  EXPECT_EQ(j.ds.IndexFieldNames(), QString());
}

// With the check column as the fixed leading sort, every mark moves its row among the marked
// ones; marking all and clearing all still reach every row.
TEST(DBGridZyn, MarkAllReachesEveryRowWhenTheCheckColumnLeadsTheSort) {
  Janela j({{"SEL", FieldType::Boolean}, {"NOME", FieldType::String}});
  j.grade->GridSelecao = true;
  j.grade->ImageListSelecao = {Quadrado(Qt::white), Quadrado(Qt::black)};
  j.grade->CamposOrdenacaoFixa = QStringLiteral("SEL");
  const struct {
    const char *nome;
    bool sel;
  } linhas[] = {{"d", false}, {"b", true}, {"a", false}, {"e", true}, {"c", false}};
  for (const auto &l : linhas) j.ds.AppendRecord({l.sel, QString::fromUtf8(l.nome)});
  j.janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&j.janela));
  j.ClicaTitulo(1);
  ASSERT_EQ(j.ds.IndexFieldNames(), QStringLiteral("SEL;NOME"));

  const auto marcados = [&j] {
    QStringList r;
    for (j.ds.First(); !j.ds.Eof(); j.ds.Next())
      if (j.ds.FieldByName(QStringLiteral("SEL")).AsBoolean()) r << j.ds.FieldByName(QStringLiteral("NOME")).AsString();
    r.sort();
    return r;
  };
  j.grade->MarcarTodos();
  EXPECT_EQ(marcados(), QStringList({"a", "b", "c", "d", "e"}));
  j.grade->DesMarcarTodos();
  EXPECT_EQ(marcados(), QStringList());
}

TEST(DBGridZyn, RightClickOnTitleAsksForTheCaption) {
  Janela j({{"NOME", FieldType::String}, {"CIDADE", FieldType::String}});
  j.janela.show();
  j.roteiro.AnswerText(QStringLiteral("Razão Social"));
  j.ClicaTitulo(0, Qt::RightButton);
  ASSERT_EQ(j.roteiro.Shown().size(), 1);
  EXPECT_EQ(j.roteiro.Last().caption, QStringLiteral("Rótulo da Coluna"));
  EXPECT_EQ(j.roteiro.Last().text, QStringLiteral("Informe o Rótulo da Coluna"));
  EXPECT_EQ(j.roteiro.Last().value, QStringLiteral("NOME"));
  EXPECT_EQ(j.grade->Column(0).Caption, QStringLiteral("Razão Social"));
  EXPECT_TRUE(j.grade->nao_ordena);

  j.grade->Idioma = 2;
  j.roteiro.CancelInput();
  j.ClicaTitulo(0, Qt::RightButton);
  EXPECT_EQ(j.roteiro.Last().caption, QStringLiteral("Rótulo de la Columna"));
  EXPECT_EQ(j.grade->Column(0).Caption, QStringLiteral("Razão Social"));

  j.ClicaTitulo(1, Qt::RightButton, Qt::ControlModifier);
  EXPECT_EQ(j.grade->FixedCols(), 3);
}

// Sorting, once armed by a title click, follows every release of the mouse on a title, the right
// button's too: the renamed or frozen column becomes the sorted one and takes the marker. Before
// the first title click, and after a click on the check column's title, a right-click sorts nothing.
TEST(DBGridZyn, RightClickOnTitleSortsOnceSortingIsArmed) {
  Janela j({{"SEL", FieldType::Boolean}, {"NOME", FieldType::String}, {"CIDADE", FieldType::String}});
  j.janela.show();
  j.roteiro.AnswerText(QStringLiteral("Nome"));
  j.ClicaTitulo(1, Qt::RightButton);
  EXPECT_EQ(j.ds.IndexFieldNames(), QString());
  EXPECT_EQ(j.Titulos(j.grade), QStringList({"SEL", "Nome", "CIDADE"}));

  j.ClicaTitulo(1);
  EXPECT_EQ(j.ds.IndexFieldNames(), QStringLiteral("NOME"));
  j.roteiro.AnswerText(QStringLiteral("Cidade"));
  j.ClicaTitulo(2, Qt::RightButton);
  EXPECT_EQ(j.ds.IndexFieldNames(), QStringLiteral("CIDADE"));
  EXPECT_EQ(j.Titulos(j.grade), QStringList({"SEL", "Nome", "Cidade[*]"}));
  j.ClicaTitulo(1, Qt::RightButton, Qt::ControlModifier);
  EXPECT_EQ(j.grade->FixedCols(), 3);
  EXPECT_EQ(j.ds.IndexFieldNames(), QStringLiteral("NOME"));
  EXPECT_EQ(j.Titulos(j.grade), QStringList({"SEL", "Nome[*]", "Cidade"}));

  j.ClicaTitulo(0);  // the check column's title disarms
  j.roteiro.AnswerText(QStringLiteral("Cidade"));
  j.ClicaTitulo(2, Qt::RightButton);
  EXPECT_EQ(j.ds.IndexFieldNames(), QStringLiteral("NOME"));
  EXPECT_EQ(j.Titulos(j.grade), QStringList({"SEL", "Nome[*]", "Cidade"}));
}

// Layouts: what one grid saves, the next grid of the same form, grid and user reads back.
TEST(DBGridZyn, LayoutRoundTripThroughTheDatabase) {
  testsupport::TestDatabase db;
  Janela j({{"EMPRESA", FieldType::Integer}, {"NOME", FieldType::String}, {"CIDADE", FieldType::String},
            {"UF", FieldType::String}});
  j.grade->SQLConnection = &db.Connection();
  j.grade->GravarEstado = true;
  j.grade->estado_gravado = true;  // nothing stored yet
  j.janela.show();

  // A caption with a quote and a marker goes in as typed, without the marker.
  j.roteiro.AnswerText(QStringLiteral("D'Ávila [*]"));
  j.ClicaTitulo(1, Qt::RightButton);
  j.ClicaTitulo(2, Qt::RightButton, Qt::ControlModifier);  // the first three data columns freeze
  EXPECT_EQ(j.grade->FixedCols(), 4);
  j.grade->SetWidth(3, 123);
  j.grade->MoveColumn(3, 0);
  ASSERT_TRUE(j.grade->GravaEstado());

  auto st = db.Connection().Prepare(QStringLiteral(
      "select NOME_UNIT, NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, FIXO, TITULO_CAMPO from GER_USUARIO_GRID"
      " where USUARIO = 12 order by POSICAO"));
  st->Execute();
  QStringList linhas;
  while (st->Fetch()) {
    QStringList l;
    for (int c = 0; c < 7; ++c) l << st->GetValue(c).toString();
    linhas << l.join(u'|');
  }
  EXPECT_EQ(linhas, QStringList({"FRMTESTE|GRDSELECAO|UF|0|123|S|UF", "FRMTESTE|GRDSELECAO|EMPRESA|1|64|S|EMPRESA",
                                 "FRMTESTE|GRDSELECAO|NOME|2|64|S|D'Ávila ", "FRMTESTE|GRDSELECAO|CIDADE|3|64|N|CIDADE"}));

  // A second grid reads it the first time it paints.
  TDBGridZyn *outra = j.NovaGrade();
  outra->SQLConnection = &db.Connection();
  outra->GravarEstado = true;
  j.grade->hide();
  for (int i = 0; i < 500 && !outra->estado_gravado; ++i) QTest::qWait(10);
  ASSERT_TRUE(outra->estado_gravado);
  EXPECT_EQ(j.Campos(outra), QStringList({"UF", "EMPRESA", "NOME", "CIDADE"}));
  EXPECT_EQ(j.Titulos(outra), QStringList({"UF", "EMPRESA", "D'Ávila ", "CIDADE"}));
  EXPECT_EQ(outra->Column(0).Width, 123);
  EXPECT_EQ(outra->horizontalHeader()->sectionSize(0), 123);
  EXPECT_EQ(outra->FixedCols(), 4);
  // The three frozen columns stay over the left while the rest scrolls.
  auto *fixas = outra->findChild<QTableView *>(QStringLiteral("fixas"));
  ASSERT_NE(fixas, nullptr);
  EXPECT_TRUE(fixas->isVisibleTo(outra));
  EXPECT_EQ(fixas->width(), 123 + 64 + 64);
  EXPECT_FALSE(fixas->isColumnHidden(2));
  EXPECT_TRUE(fixas->isColumnHidden(3));

  // Shift+R forgets it.
  QTest::keyClick(outra, Qt::Key_R, Qt::ShiftModifier);
  auto conta = db.Connection().Prepare(QStringLiteral("select count(*) from GER_USUARIO_GRID"));
  conta->Execute();
  ASSERT_TRUE(conta->Fetch());
  EXPECT_EQ(conta->GetInt32(0), 0);
}

// The layout belongs to the form that holds the grid. A grid inside a frame has no form name of
// its own: two frames of one window would otherwise share (and overwrite) one stored layout.
TEST(DBGridZyn, GridInsideAFrameKeepsNoLayoutUnlessNamed) {
  testsupport::TestDatabase db;
  Janela j({{"NOME", FieldType::String}, {"CIDADE", FieldType::String}});
  auto *quadro = new Frame::TFrame(QStringLiteral("fraItens"), new QWidget(&j.janela));
  auto *noQuadro = new TDBGridZyn(new QWidget(quadro));
  noQuadro->setObjectName(QStringLiteral("grdSelecao"));
  noQuadro->Usuario = 12;
  noQuadro->SetDataSet(&j.ds);
  noQuadro->SQLConnection = &db.Connection();
  noQuadro->GravarEstado = true;
  j.grade->SQLConnection = &db.Connection();
  j.grade->GravarEstado = true;

  EXPECT_EQ(j.grade->NomeUnit(), QStringLiteral("frmTeste"));  // a grid of the window itself
  EXPECT_EQ(noQuadro->NomeUnit(), QString());
  ASSERT_TRUE(j.grade->GravaEstado());
  noQuadro->SetCaption(0, QStringLiteral("Outro"));
  EXPECT_FALSE(noQuadro->GravaEstado());
  auto st = db.Connection().Prepare(
      QStringLiteral("select NOME_UNIT, NOME_CAMPO, TITULO_CAMPO from GER_USUARIO_GRID order by POSICAO"));
  st->Execute();
  QStringList linhas;
  while (st->Fetch())
    linhas << st->GetValue(0).toString() + u'|' + st->GetValue(1).toString() + u'|' + st->GetValue(2).toString();
  EXPECT_EQ(linhas, QStringList({"FRMTESTE|NOME|NOME", "FRMTESTE|CIDADE|CIDADE"}));

  // Painted, it reads no layout either; the form's name given by hand is used as it is.
  j.janela.show();
  for (int i = 0; i < 20; ++i) QTest::qWait(10);
  EXPECT_FALSE(noQuadro->estado_gravado);
  noQuadro->NomeFormPai = QStringLiteral("frmItens");
  EXPECT_EQ(noQuadro->NomeUnit(), QStringLiteral("frmItens"));
  EXPECT_TRUE(noQuadro->GravaEstado());
}

// A failing insert used to leave the old rows deleted and the other columns written: now the
// stored layout stays as it was.
TEST(DBGridZyn, FailedSaveLeavesTheStoredLayout) {
  testsupport::TestDatabase db;
  Janela j({{"NOME", FieldType::String}, {"CIDADE", FieldType::String}});
  j.grade->SQLConnection = &db.Connection();
  j.grade->GravarEstado = true;
  j.grade->SetCaption(0, QStringLiteral("Nome"));
  ASSERT_TRUE(j.grade->GravaEstado());

  j.grade->SetCaption(0, QStringLiteral("Outro"));
  j.grade->SetCaption(1, QString(300, u'x'));  // longer than the column
  EXPECT_FALSE(j.grade->GravaEstado());
  EXPECT_FALSE(db.Connection().InTransaction());
  auto st = db.Connection().Prepare(
      QStringLiteral("select NOME_CAMPO, TITULO_CAMPO from GER_USUARIO_GRID order by POSICAO"));
  st->Execute();
  QStringList linhas;
  while (st->Fetch()) linhas << st->GetValue(0).toString() + u'|' + st->GetValue(1).toString();
  EXPECT_EQ(linhas, QStringList({"NOME|Nome", "CIDADE|CIDADE"}));

  // A grid of the same name without columns (no dataset yet) does not wipe it either.
  TDBGridZyn vazia;
  vazia.setObjectName(QStringLiteral("grdSelecao"));
  vazia.NomeFormPai = QStringLiteral("frmTeste");
  vazia.Usuario = 12;
  vazia.SQLConnection = &db.Connection();
  EXPECT_FALSE(vazia.GravaEstado());
  auto conta = db.Connection().Prepare(QStringLiteral("select count(*) from GER_USUARIO_GRID"));
  conta->Execute();
  ASSERT_TRUE(conta->Fetch());
  EXPECT_EQ(conta->GetInt32(0), 2);
  conta->CloseCursor();

  // Without a name, a connection or the switch nothing is written.
  j.grade->GravarEstado = false;
  EXPECT_FALSE(j.grade->GravaEstado());
  j.grade->GravarEstado = true;
  j.grade->SQLConnection = nullptr;
  EXPECT_FALSE(j.grade->GravaEstado());
}

TEST(DBGridZyn, ExportWritesCaptionsMarksAndValues) {
  QTemporaryDir dir;
  Janela j({{"SEL", FieldType::Boolean}, {"NOME", FieldType::String}, {"VALOR", FieldType::Float}});
  j.grade->GridSelecao = true;
  j.grade->SetCaption(0, QStringLiteral("Sel"));
  j.grade->SetCaption(1, QStringLiteral("Município;UF"));
  j.ds.AppendRecord({true, QStringLiteral("Natal;RN"), 10.5});
  j.ds.AppendRecord({false, QStringLiteral("Crato"), QVariant()});
  j.ds.AppendRecord({false, QStringLiteral("Rua \"B\"\nfundos"), 45.9});
  j.ds.SetRecNo(2);
  const QString arquivo = dir.filePath(QStringLiteral("saida.csv"));
  int altura = 0;
  bool csv = false;
  NaJanelaModal<TBuscaDirExp>([&](TBuscaDirExp *f) {
    altura = f->height();
    csv = f->bPbForcarCSV;
    f->edtArquivo->setText(arquivo);
    f->BitBtn1->click();
  });
  j.grade->ExportToTxt();
  EXPECT_EQ(altura, 150);
  EXPECT_TRUE(csv);
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // A caption or value holding ";", a quote or a line break is quoted whole, as spreadsheets read it.
  EXPECT_EQ(f.readAll(), QByteArray("Sel;\"Munic\xEDpio;UF\";VALOR\r\nX;\"Natal;RN\";10,5\r\n;Crato;\r\n"
                                    ";\"Rua \"\"B\"\"\nfundos\";45,9\r\n"));
  EXPECT_EQ(j.ds.RecNo(), 2);
  ASSERT_EQ(j.roteiro.Shown().size(), 1);
  EXPECT_EQ(j.roteiro.Last().kind, dialogs::Kind::Information);
  EXPECT_EQ(j.roteiro.Last().text, QStringLiteral("Arquivo Texto [%1] gerado.").arg(arquivo));
}

TEST(DBGridZyn, ExportMessagesFollowTheLanguage) {
  QTemporaryDir dir;
  const QString semPasta = dir.filePath(QStringLiteral("nao/existe.csv"));
  const struct {
    int idioma;
    const char *semNome, *falha;
  } casos[] = {
      {1, "Campo requerido não informado: [Diretorio/Nome do arquivo de exportação]",
       "Não foi possível gerar o arquivo de exportação!"},
      {2, "Campo necesario no informado: [Directorio/Nombre del archivo de exportación]",
       "¡No fue posible generar el archivo de exportación!"},
      {3, "Campo requerido não informado: [Diretorio/Nome do arquivo de exportação]",
       "Não foi possível gerar o arquivo de exportação!"},
  };
  for (const auto &c : casos) {
    Janela j({{"NOME", FieldType::String}});
    j.ds.AppendRecord({QStringLiteral("a")});
    j.grade->Idioma = c.idioma;
    NaJanelaModal<TBuscaDirExp>([](TBuscaDirExp *f) { f->BitBtn1->click(); });
    j.grade->ExportToTxt();
    NaJanelaModal<TBuscaDirExp>([&](TBuscaDirExp *f) {
      f->edtArquivo->setText(semPasta);
      f->BitBtn1->click();
    });
    j.grade->ExportToTxt();
    NaJanelaModal<TBuscaDirExp>([](TBuscaDirExp *f) { f->BitBtn2->click(); });
    j.grade->ExportToTxt();  // cancelled: says nothing
    ASSERT_EQ(j.roteiro.Shown().size(), 2) << c.idioma;
    EXPECT_EQ(j.roteiro.Shown()[0].kind, dialogs::Kind::Warning);
    EXPECT_EQ(j.roteiro.Shown()[0].text, QString::fromUtf8(c.semNome));
    EXPECT_EQ(j.roteiro.Shown()[1].kind, dialogs::Kind::Error);
    EXPECT_EQ(j.roteiro.Shown()[1].text, QString::fromUtf8(c.falha));
    EXPECT_TRUE(j.grade->isVisibleTo(&j.janela));
  }
  EXPECT_FALSE(QFile::exists(semPasta));
}

// The remote mode saves through the server-method proxy, which takes statement text: quotes in a
// caption must not break it, and a failure keeps the stored layout.
class DBGridZynRemoto : public ConexaoBanco {};

TEST_F(DBGridZynRemoto, SavesThroughTheProxyInOneTransaction) {
  TdmConexaoServerClient proxy(&dm.SQLConnection);
  Janela j({{"NOME", FieldType::String}, {"CIDADE", FieldType::String}});
  j.grade->Tecnologia = QStringLiteral("DATASNAP");
  j.grade->ConexaoServerClient = &proxy;
  j.grade->GravarEstado = true;
  j.grade->SetCaption(0, QStringLiteral("Nome d'Água'); DELETE FROM GER_USUARIO_GRID; --"));
  ASSERT_TRUE(j.grade->GravaEstado());
  EXPECT_EQ(Le(QStringLiteral("select TITULO_CAMPO from GER_USUARIO_GRID where NOME_CAMPO = 'NOME'")).toString(),
            QStringLiteral("Nome d'Água'); DELETE FROM GER_USUARIO_GRID; --"));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_USUARIO_GRID where NOME_UNIT = 'FRMTESTE'")).toInt(), 2);

  j.grade->SetCaption(1, QString(300, u'x'));
  EXPECT_FALSE(j.grade->GravaEstado());
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_USUARIO_GRID")).toInt(), 2);
  EXPECT_EQ(Le(QStringLiteral("select TITULO_CAMPO from GER_USUARIO_GRID where NOME_CAMPO = 'CIDADE'")).toString(),
            QStringLiteral("CIDADE"));

  j.grade->ConexaoServerClient = nullptr;  // no proxy: nothing is saved
  EXPECT_FALSE(j.grade->GravaEstado());
}

// The remote mode has no remote server to read through here: with an SQL connection the layout is
// read over it, as in the direct mode; with neither, nothing is read.
TEST_F(DBGridZynRemoto, ReadsOverTheConnectionWithoutARemoteServer) {
  TdmConexaoServerClient proxy(&dm.SQLConnection);
  Executa(QStringLiteral("insert into GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, "
                         "FIXO, TITULO_CAMPO) values (12, 'FRMTESTE', 'GRDSELECAO', 'CIDADE', 0, 90, 'S', 'Cidade')"));
  Executa(QStringLiteral("insert into GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, "
                         "FIXO, TITULO_CAMPO) values (12, 'FRMTESTE', 'GRDSELECAO', 'NOME', 1, 70, 'N', 'Nome')"));
  for (const bool comConexao : {false, true}) {
    Janela j({{"NOME", FieldType::String}, {"CIDADE", FieldType::String}});
    j.grade->Tecnologia = QStringLiteral("DATASNAP");
    j.grade->ConexaoServerClient = &proxy;
    if (comConexao) j.grade->SQLConnection = &dm.SQLConnection;
    j.grade->GravarEstado = true;
    j.grade->LeEstado();
    EXPECT_TRUE(j.grade->estado_gravado);
    if (!comConexao) {
      EXPECT_EQ(j.Campos(j.grade), QStringList({"NOME", "CIDADE"}));
      EXPECT_EQ(j.grade->FixedCols(), 1);
      continue;
    }
    EXPECT_EQ(j.Campos(j.grade), QStringList({"CIDADE", "NOME"}));
    EXPECT_EQ(j.Titulos(j.grade), QStringList({"Cidade", "Nome"}));
    EXPECT_EQ(j.grade->Column(0).Width, 90);
    EXPECT_EQ(j.grade->FixedCols(), 2);
  }
}

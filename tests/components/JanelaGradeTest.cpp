// The data grid over more rows than its table holds at once: the table sees a window of the
// view's rows, and the scroll bar, the keys, the mouse, the cursor and the column sizing still
// cover every row.
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "components/grade/cxDBGridZyn.h"
#include "platform/data/ClientDataSet.h"

using cxDBGridZyn::TcxDBGridZyn;
using cxDBGridZyn::TVisaoGrade;

namespace {

// CODIGO 1..n, NOME "Cliente n" (longer on the rows given), GRUPO n mod 3.
void Preenche(data::ClientDataSet &ds, int linhas, const std::function<bool(int)> &longo = {}) {
  ds.FieldDefs().Add(QStringLiteral("CODIGO"), data::FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 80);
  ds.FieldDefs().Add(QStringLiteral("GRUPO"), data::FieldType::Integer);
  ds.CreateDataSet();
  for (int i = 0; i < linhas; ++i)
    ds.AppendRecord({i + 1, QStringLiteral("Cliente %1").arg(i + 1) + (longo && longo(i) ? QString(50, u'W') : QString()),
                     i % 3});
  ds.First();
}

struct Tela {
  data::ClientDataSet ds;
  QWidget janela;
  TcxDBGridZyn *grade = nullptr;
  explicit Tela(int linhas, int limite) {
    Preenche(ds, linhas);
    grade = Nova(limite);
    janela.resize(500, 300);
    janela.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&janela));
  }
  TcxDBGridZyn *Nova(int limite) {
    if (!janela.layout()) new QHBoxLayout(&janela);
    auto *g = new TcxDBGridZyn(&janela);
    g->RestauraConfig = false;
    g->Janela()->Limite = limite;
    g->SetDataSet(&ds);
    janela.layout()->addWidget(g);
    return g;
  }
  int Linha(int secao) const { return grade->Janela()->DaVisao(secao); }
  int Topo() const { return Linha(grade->rowAt(0)); }
  int Fundo() const {
    const int s = grade->rowAt(grade->viewport()->height() - 1);
    return Linha(s < 0 ? grade->model()->rowCount() - 1 : s);
  }
  QString Codigo(int secao) const { return grade->model()->index(secao, 0).data().toString(); }
  void Tecla(int tecla, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(grade, Qt::Key(tecla), m); }
  bool Visivel(int linha) const { return linha >= Topo() && linha <= Fundo(); }
  // The scroll bar's end of the same grid holding every row: the one to match.
  int MaximoSemJanela() {
    QWidget outra;
    new QHBoxLayout(&outra);
    auto *g = new TcxDBGridZyn(&outra);
    g->RestauraConfig = false;
    g->Janela()->Limite = 1000000;
    g->SetDataSet(&ds);
    outra.layout()->addWidget(g);
    outra.resize(janela.size());
    outra.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&outra));
    EXPECT_FALSE(g->Janela()->Parcial());
    return g->verticalScrollBar()->maximum();
  }
  // Every row the table holds is the view's row it stands for, and the window is as large as it may be.
  void Coerente() const {
    const TVisaoGrade &v = *grade->Visao();
    ASSERT_EQ(grade->model()->rowCount(), std::min(v.rowCount(), grade->Janela()->Limite));
    for (int s = 0; s < grade->model()->rowCount(); ++s)
      for (int c = 0; c < grade->model()->columnCount(); ++c)
        ASSERT_EQ(grade->model()->index(s, c).data(), v.index(Linha(s), c).data()) << s << ',' << c;
  }
};

}  // namespace

TEST(JanelaGrade, ScrollBarCoversEveryRowAndTheWheelReachesTheLast) {
  Tela t(400, 60);
  ASSERT_TRUE(t.grade->Janela()->Parcial());
  EXPECT_EQ(t.grade->model()->rowCount(), 60);
  EXPECT_EQ(t.grade->Visao()->rowCount(), 400);
  QScrollBar *barra = t.grade->BarraVertical();
  ASSERT_NE(barra, t.grade->verticalScrollBar());
  EXPECT_TRUE(barra->isVisible());
  EXPECT_EQ(barra->geometry(), t.grade->verticalScrollBar()->geometry());
  // The bar's end shows the last record at the bottom; anywhere else the row at the top is its value.
  barra->setValue(barra->maximum());
  EXPECT_EQ(t.Fundo(), 399);
  EXPECT_EQ(t.Codigo(t.grade->rowAt(t.grade->viewport()->height() - 1)), QStringLiteral("400"));
  EXPECT_EQ(barra->maximum(), t.MaximoSemJanela());
  t.grade->scrollToTop();
  EXPECT_EQ(t.Topo(), 0);
  t.grade->scrollToBottom();
  EXPECT_EQ(t.Fundo(), 399);
  EXPECT_EQ(barra->value(), barra->maximum());
  t.grade->scrollToTop();
  EXPECT_EQ(t.Topo(), 0);
  for (int valor : {200, 17, 330, 0}) {
    barra->setValue(valor);
    EXPECT_EQ(t.Topo(), valor);
    EXPECT_EQ(t.Codigo(t.grade->rowAt(0)), QString::number(valor + 1));
    t.Coerente();
  }
  // The wheel scrolls the table inside its window; the window and the bar follow, to the end.
  const QPoint meio = t.grade->viewport()->rect().center();
  for (int i = 0, antes = -1; i < 400 && t.Topo() != antes; ++i) {
    antes = t.Topo();
    QWheelEvent roda(meio, t.grade->viewport()->mapToGlobal(meio), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(t.grade->viewport(), &roda);
    ASSERT_EQ(barra->value(), t.Linha(t.grade->verticalScrollBar()->value()));
  }
  EXPECT_EQ(t.Fundo(), 399);
  EXPECT_EQ(barra->value(), barra->maximum());
  t.Coerente();
}

TEST(JanelaGrade, KeysWalkEveryRecordAcrossTheWindow) {
  Tela t(400, 60);
  t.grade->setFocus();
  for (int i = 0; i < 150; ++i) t.Tecla(Qt::Key_Down);
  EXPECT_EQ(t.ds.RecNo(), 151);
  EXPECT_EQ(t.grade->LinhaAtual(), 150);
  EXPECT_TRUE(t.Visivel(150));
  for (int i = 0; i < 100 && t.ds.RecNo() < 400; ++i) t.Tecla(Qt::Key_PageDown);
  EXPECT_EQ(t.ds.RecNo(), 400);
  EXPECT_TRUE(t.Visivel(399));
  for (int i = 0; i < 100; ++i) t.Tecla(Qt::Key_Up);
  EXPECT_EQ(t.ds.RecNo(), 300);
  EXPECT_TRUE(t.Visivel(299));
  t.Tecla(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(t.ds.RecNo(), 1);
  EXPECT_EQ(t.Topo(), 0);
  EXPECT_EQ(t.grade->BarraVertical()->value(), 0);
  t.Tecla(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(t.ds.RecNo(), 400);
  EXPECT_EQ(t.Fundo(), 399);
  EXPECT_EQ(t.grade->BarraVertical()->value(), t.grade->BarraVertical()->maximum());
  for (int i = 0; i < 100 && t.ds.RecNo() > 1; ++i) t.Tecla(Qt::Key_PageUp);
  EXPECT_EQ(t.ds.RecNo(), 1);
  // Typing finds a row out of the window as it finds any other (in the current column).
  t.Tecla(Qt::Key_Home);
  QTest::keyClicks(t.grade, QStringLiteral("350"));
  EXPECT_EQ(t.ds.RecNo(), 350);
  EXPECT_TRUE(t.Visivel(349));
  t.Coerente();
}

TEST(JanelaGrade, CursorAndSelectionStayOnTheirRecordWhileTheWindowMovesAway) {
  Tela t(400, 60);
  QScrollBar *barra = t.grade->BarraVertical();
  t.grade->setCurrentIndex(t.grade->model()->index(t.grade->Janela()->NaJanela(10), 1));
  EXPECT_EQ(t.ds.RecNo(), 11);
  barra->setValue(barra->maximum());
  EXPECT_EQ(t.grade->Janela()->NaJanela(10), -1);
  EXPECT_EQ(t.ds.RecNo(), 11);  // scrolling moves no record
  EXPECT_EQ(t.grade->LinhaAtual(), 10);
  EXPECT_TRUE(t.grade->selectionModel()->selectedRows().isEmpty());
  // No row of the window carries the record indicator.
  for (int s = 0; s < t.grade->model()->rowCount(); ++s)
    EXPECT_EQ(t.grade->model()->headerData(s, Qt::Vertical).toString(), QString()) << s;
  barra->setValue(0);
  const int s = t.grade->Janela()->NaJanela(10);
  ASSERT_GE(s, 0);
  EXPECT_EQ(t.grade->currentIndex().row(), s);
  EXPECT_EQ(t.grade->currentIndex().column(), 1);
  EXPECT_TRUE(t.grade->selectionModel()->isRowSelected(s, {}));
  EXPECT_EQ(t.grade->model()->headerData(s, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
  // Unselected (Ctrl+click), it comes back unselected.
  QTest::mouseClick(t.grade->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    t.grade->visualRect(t.grade->currentIndex()).center());
  ASSERT_FALSE(t.grade->selectionModel()->isRowSelected(s, {}));
  barra->setValue(barra->maximum());
  barra->setValue(0);
  EXPECT_EQ(t.grade->LinhaAtual(), 10);
  EXPECT_FALSE(t.grade->selectionModel()->isRowSelected(t.grade->Janela()->NaJanela(10), {}));
  // Away again, a key moves on from the record, not from the rows on screen.
  barra->setValue(250);
  t.grade->setFocus();
  t.Tecla(Qt::Key_Down);
  EXPECT_EQ(t.ds.RecNo(), 12);
  EXPECT_TRUE(t.Visivel(11));
  // A click picks the record under the mouse wherever the window stands.
  barra->setValue(300);
  const int secao = t.grade->rowAt(t.grade->viewport()->height() / 2);
  QTest::mouseClick(t.grade->viewport(), Qt::LeftButton, {},
                    QPoint(20, t.grade->rowViewportPosition(secao) + t.grade->rowHeight(secao) / 2));
  EXPECT_EQ(t.ds.RecNo(), t.Linha(secao) + 1);
  EXPECT_GT(t.ds.RecNo(), 300);

  // Bound with its cursor far down, the grid opens on it, selected and marked.
  t.grade->SetDataSet(nullptr);
  t.ds.SetRecNo(351);
  t.grade->SetDataSet(&t.ds);
  EXPECT_EQ(t.grade->LinhaAtual(), 350);
  EXPECT_TRUE(t.Visivel(350));
  const int l = t.grade->Janela()->NaJanela(350);
  EXPECT_TRUE(t.grade->selectionModel()->isRowSelected(l, {}));
  EXPECT_EQ(t.grade->model()->headerData(l, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
  t.Coerente();
}

TEST(JanelaGrade, GroupRowsOpenAndCloseFarDownTheView) {
  Tela t(400, 60);
  t.grade->SetAgrupamento({QStringLiteral("GRUPO")});
  t.grade->Visao()->ExpandeTudo(true);
  TVisaoGrade &v = *t.grade->Visao();
  ASSERT_EQ(v.rowCount(), 403);
  t.Coerente();
  // The last group's row, brought on screen by the bar and clicked, closes that group.
  int grupo = v.rowCount() - 1;
  while (v.TipoLinha(grupo) != TVisaoGrade::Grupo) --grupo;
  ASSERT_GT(grupo, 200);
  t.grade->BarraVertical()->setValue(grupo - 2);
  const int s = t.grade->Janela()->NaJanela(grupo);
  ASSERT_GE(s, 0);
  QTest::mouseClick(t.grade->viewport(), Qt::LeftButton, {}, QPoint(20, t.grade->rowViewportPosition(s) + 2));
  EXPECT_FALSE(v.Expandido(grupo));
  EXPECT_EQ(v.rowCount(), 403 - 133);
  t.Coerente();
  // Ctrl+End reaches the last record of the first groups, now the last rows but one.
  t.grade->setFocus();
  t.Tecla(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(t.grade->LinhaAtual(), v.rowCount() - 1);
  EXPECT_EQ(v.TipoLinha(v.rowCount() - 1), TVisaoGrade::Grupo);
}

TEST(JanelaGrade, RecordsAddedAndDeletedKeepTheWindowOnTheView) {
  Tela t(400, 60);
  t.grade->setFocus();
  t.Tecla(Qt::Key_End, Qt::ControlModifier);
  t.ds.AppendRecord({401, QStringLiteral("Cliente 401"), 0});
  EXPECT_EQ(t.grade->Visao()->rowCount(), 401);
  t.Coerente();
  t.Tecla(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(t.ds.RecNo(), 401);
  EXPECT_EQ(t.Codigo(t.grade->currentIndex().row()), QStringLiteral("401"));
  // Records before the window and inside it go; the window keeps the same rows in view.
  for (int recNo : {1, 2, 395}) {
    t.ds.SetRecNo(recNo);
    t.ds.Delete();
    t.Coerente();
  }
  EXPECT_EQ(t.grade->BarraVertical()->maximum(), t.MaximoSemJanela());
  // Down to fewer rows than the window holds: the table holds them all and shows its own bar.
  while (t.ds.RecordCount() > 30) {
    t.ds.Last();
    t.ds.Delete();
  }
  EXPECT_FALSE(t.grade->Janela()->Parcial());
  EXPECT_EQ(t.grade->BarraVertical(), t.grade->verticalScrollBar());
  t.Coerente();
}

TEST(JanelaGrade, SizeToContentSamplesTheRowsItWouldWithoutAWindow) {
  // Long names some hundred rows above and below where both grids stand: Qt samples a thousand rows
  // around the ones shown, and the window must hold them.
  data::ClientDataSet ds;
  Preenche(ds, 8000, [](int i) { return i == 3500 || i == 4300; });
  QWidget janela;
  auto *l = new QHBoxLayout(&janela);
  TcxDBGridZyn *grades[2];
  for (int limite : {0, 1}) {
    auto *g = grades[limite] = new TcxDBGridZyn(&janela);
    g->RestauraConfig = false;
    g->Janela()->Limite = limite ? 3072 : 100000;
    g->SetDataSet(&ds);
    l->addWidget(g);
  }
  janela.resize(900, 300);
  janela.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
  EXPECT_FALSE(grades[0]->Janela()->Parcial());
  EXPECT_TRUE(grades[1]->Janela()->Parcial());
  for (TcxDBGridZyn *g : grades) {
    g->BarraVertical()->setValue(3900);
    g->AjustaTamanhoConteudo();
  }
  const int nome = grades[0]->Modelo()->ColunaDoCampo(QStringLiteral("NOME"));
  EXPECT_GT(grades[0]->columnWidth(nome), QFontMetrics(grades[0]->font()).horizontalAdvance(QString(50, u'W')));
  for (int c = 0; c < grades[0]->model()->columnCount(); ++c)
    EXPECT_EQ(grades[1]->columnWidth(c), grades[0]->columnWidth(c)) << c;
}

TEST(JanelaGrade, DetailOfAMasterFarDownOpensByItsIndicatorAndTakesItsHeight) {
  Tela t(400, 60);
  data::ClientDataSet itens;
  itens.FieldDefs().Add(QStringLiteral("CODIGO"), data::FieldType::Integer);
  itens.FieldDefs().Add(QStringLiteral("PRODUTO"), data::FieldType::String, 20);
  itens.CreateDataSet();
  itens.AppendRecord({350, QStringLiteral("Pneu")});
  itens.AppendRecord({350, QStringLiteral("Filtro")});
  t.grade->SetDetalhe(&itens, QStringLiteral("CODIGO"), QStringLiteral("CODIGO"));
  t.grade->BarraVertical()->setValue(340);
  const int mestre = t.grade->Janela()->NaJanela(349);
  ASSERT_GE(mestre, 0);
  t.grade->setCurrentIndex(t.grade->model()->index(mestre, 0));
  emit t.grade->verticalHeader()->sectionClicked(mestre);
  ASSERT_TRUE(t.grade->Visao()->MestreExpandido(349));
  EXPECT_EQ(t.grade->Visao()->TipoLinha(350), TVisaoGrade::Detalhe);
  QWidget *detalhe = t.grade->WidgetDetalhe(349);
  ASSERT_TRUE(detalhe);
  const int secao = t.grade->Janela()->NaJanela(350);
  ASSERT_GE(secao, 0);
  EXPECT_GT(t.grade->rowHeight(secao), t.grade->rowHeight(mestre));
  EXPECT_TRUE(detalhe->isVisible());
  EXPECT_EQ(detalhe->y(), t.grade->rowViewportPosition(secao) + 2);
  // Away and back: the window's rows come anew, and the detail row takes its height again.
  t.grade->BarraVertical()->setValue(0);
  EXPECT_FALSE(detalhe->isVisible());
  t.grade->BarraVertical()->setValue(340);
  const int denovo = t.grade->Janela()->NaJanela(350);
  EXPECT_GT(t.grade->rowHeight(denovo), t.grade->rowHeight(denovo - 1));
  t.grade->viewport()->repaint();
  EXPECT_TRUE(detalhe->isVisible());
  EXPECT_EQ(detalhe->y(), t.grade->rowViewportPosition(denovo) + 2);
}

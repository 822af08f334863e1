// The data grid's own views over real datasets: group rows with their counts, group and view
// footers, column filters from the drop-down with the find text, a detail level under its master
// rows, and grouping and filters kept in the user's saved layout.
#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "components/grade/LayoutGrade.h"
#include "components/grade/PartesGrade.h"
#include "components/grade/cxDBGridZyn.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/FloatFormat.h"
#include "tests/support/TestDatabase.h"

using cxDBGridZyn::TcxDBGridZyn;
using cxDBGridZyn::TFiltroColuna;
using cxDBGridZyn::TSumario;
using cxDBGridZyn::TTipoSumario;
using cxDBGridZyn::TVisaoGrade;

namespace {

// Sales of three regions; region "Sul" has a store without a value.
void Vendas(data::ClientDataSet &ds) {
  // Fields are read by position further down: 0 is REGIAO, 1 is LOJA and 2 is VALOR, so adding or
  // moving one here shifts the DisplayTextAt calls of the tests.
  ds.FieldDefs().Add(QStringLiteral("REGIAO"), data::FieldType::String, 20);
  ds.FieldDefs().Add(QStringLiteral("LOJA"), data::FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("VALOR"), data::FieldType::Float);
  ds.CreateDataSet();
  // Group rows and the filter text show this label. LOJA and VALOR get none, so those places show
  // their field names, as in "LOJA : 1 (1)".
  ds.FieldByName(QStringLiteral("REGIAO")).DisplayLabel = QStringLiteral("Região");
  ds.FieldByName(QStringLiteral("VALOR")).DisplayFormat = QStringLiteral("#,##0.00");
  // The tests count on this order, with records numbered from 0: record 3 is the single Leste one
  // and record 4 has the null VALOR. The values add up to 1000.50 + 10 + 200 + 5.25 + 30 =
  // 1245.75, the total seen in the footers.
  const QVariantList linhas[] = {{QStringLiteral("Sul"), 1, 1000.5}, {QStringLiteral("Norte"), 2, 10.0},
                                 {QStringLiteral("Sul"), 2, 200.0},  {QStringLiteral("Leste"), 1, 5.25},
                                 {QStringLiteral("Sul"), 1, QVariant()}, {QStringLiteral("Norte"), 2, 30.0}};
  for (const QVariantList &l : linhas) ds.AppendRecord(l);
  // Appending leaves the cursor on the last record, so it goes back to the start before a grid is
  // bound.
  ds.First();
}

// A window with a grid bound to the sales, built anew by each test so that no grouping or filter
// leaks from one to another. The dataset is declared before the window, and members are destroyed
// in reverse order, so the window and the grid it owns go while the dataset still exists.
struct Tela {
  data::ClientDataSet ds;
  QWidget janela;
  TcxDBGridZyn *grade;
  Tela() {
    janela.setObjectName(QStringLiteral("frmVendas"));
    auto *l = new QVBoxLayout(&janela);
    grade = new TcxDBGridZyn(&janela);
    // Switched off before the dataset is bound; the layout test calls RestauraPadraoGrid itself at
    // the moment it wants.
    grade->RestauraConfig = false;
    l->addWidget(grade);
    // The fields and records must exist before SetDataSet, since the tests look up the grid's
    // columns by field name.
    Vendas(ds);
    grade->SetDataSet(&ds);
    janela.resize(600, 400);
  }
  TVisaoGrade &v() { return *grade->Visao(); }
  // Each row as the view shows it: group rows by their text, group footers by "rodapé:" and the
  // VALOR column, records by their store and value.
  QStringList Linhas() {
    QStringList r;
    // Footers are asked by model column, which is looked up by field name, while the dataset texts
    // below go by field position.
    const int valor = grade->Modelo()->ColunaDoCampo(QStringLiteral("VALOR"));
    for (int l = 0; l < v().rowCount(); ++l) {
      switch (v().TipoLinha(l)) {
        case TVisaoGrade::Grupo: r << v().TextoGrupo(l); break;
        case TVisaoGrade::RodapeGrupo: r << QStringLiteral("rodapé:") + v().TextoRodapeGrupo(l, valor); break;
        case TVisaoGrade::Detalhe: r << QStringLiteral("detalhe"); break;
        case TVisaoGrade::Registro: {
          // A row number is not a record number once groups, a filter or a detail row are in the
          // view, so it is translated before the dataset is read.
          const int reg = v().RegistroDaLinha(l);
          // A null VALOR gives an empty text, so record 4 reads "1/".
          r << ds.DisplayTextAt(reg, 1) + u'/' + ds.DisplayTextAt(reg, 2);
        }
      }
    }
    return r;
  }
  // Picks an entry of the column's filter menu by its exact text and triggers it, as a user's
  // click would. It returns at the first match. With no match the test is marked failed but goes
  // on, its filters unchanged.
  void Escolhe(int coluna, const QString &item) {
    for (QAction *a : grade->MenuFiltro(coluna)->actions())
      if (a->text() == item) return a->trigger();
    ADD_FAILURE() << "no item " << item.toStdString();
  }
};

}  // namespace

TEST(VisaoGrade, GroupRowsWithCountsAndSumsInGroupAndViewFooters) {
  Tela t;
  t.grade->SetAgrupamento({QStringLiteral("REGIAO")});
  // Group summaries put a footer row after the records of each open group; the view summaries of
  // the next line belong to the one footer under the whole grid.
  t.v().SetSumariosGrupo({{QStringLiteral("VALOR"), TTipoSumario::Soma}});
  t.v().SetSumariosRodape({{QStringLiteral("VALOR"), TTipoSumario::Soma}, {QStringLiteral("LOJA"), TTipoSumario::Contagem}});
  // Groups start closed, in the order of their values.
  EXPECT_EQ(t.Linhas(), (QStringList{"Região : Leste (1)", "Região : Norte (2)", "Região : Sul (3)"}));
  t.v().ExpandeTudo(true);
  // Groups come sorted by value, but inside a group the records keep the dataset's order: Sul
  // lists records 0, 2 and 4. The null of record 4 adds nothing to its sum, 1000.50 + 200 =
  // 1200.50.
  EXPECT_EQ(t.Linhas(), (QStringList{"Região : Leste (1)", "1/5,25", "rodapé:5,25", "Região : Norte (2)", "2/10,00",
                                     "2/30,00", "rodapé:40,00", "Região : Sul (3)", "1/1.000,50", "2/200,00", "1/",
                                     "rodapé:1.200,50"}));
  const int valor = t.grade->Modelo()->ColunaDoCampo(QStringLiteral("VALOR"));
  const int loja = t.grade->Modelo()->ColunaDoCampo(QStringLiteral("LOJA"));
  // The view footer sums the records, not the rows, so the group footers on screen are not counted
  // twice.
  EXPECT_EQ(t.v().TextoRodape(valor), QStringLiteral("1.245,75"));
  // LOJA is filled in all six records. The same count over VALOR gives 5 further down, because of
  // the null.
  EXPECT_EQ(t.v().TextoRodape(loja), QStringLiteral("6"));
  // A record's row leads back to its record; a group row has none.
  EXPECT_EQ(t.v().RegistroDaLinha(0), -1);
  // Row 0 is the Leste group and row 1 its only record, which was appended fourth and so has
  // number 3.
  EXPECT_EQ(t.v().RegistroDaLinha(1), 3);
  EXPECT_EQ(t.v().LinhaDoRegistro(3), 1);

  // Two levels: the inner groups sit under each outer one; one group closed again closes only it.
  t.v().SetSumariosGrupo({});
  // AgrupaPor adds a level below the existing grouping, where SetAgrupamento replaces the whole
  // list. The group summaries were emptied just before, so no footer rows appear in the expected
  // list.
  t.grade->AgrupaPor(QStringLiteral("LOJA"));
  t.v().ExpandeTudo(true);
  EXPECT_EQ(t.Linhas(), (QStringList{"Região : Leste (1)", "LOJA : 1 (1)", "1/5,25", "Região : Norte (2)",
                                     "LOJA : 2 (2)", "2/10,00", "2/30,00", "Região : Sul (3)", "LOJA : 1 (2)", "1/1.000,50",
                                     "1/", "LOJA : 2 (1)", "2/200,00"}));
  // Row 3 is "Região : Norte (2)". Closing it hides its inner group and both records, four rows
  // becoming one, so Sul moves up to row 4.
  t.v().SetExpandido(3, false);
  EXPECT_EQ(t.Linhas().mid(3, 2), (QStringList{"Região : Norte (2)", "Região : Sul (3)"}));
  // Record 2 is in Sul, two levels deep. The answer is the position of its outermost group,
  // counted from 0: Leste 0, Norte 1, Sul 2.
  EXPECT_EQ(t.v().GrupoRaizDaLinha(t.v().LinhaDoRegistro(2)), 2);

  // Min, max, average and count with the field's format; nulls are left out.
  for (const auto &[tipo, esperado] : {std::pair{TTipoSumario::Minimo, "5,25"}, std::pair{TTipoSumario::Maximo, "1.000,50"},
                                       std::pair{TTipoSumario::Media, "249,15"}, std::pair{TTipoSumario::Contagem, "5"}}) {
    // The average divides by the five filled values: 1245.75 / 5 = 249.15. Counting the null as a
    // sixth would give about 207.63.
    t.v().SetSumariosRodape({{QStringLiteral("VALOR"), tipo}});
    EXPECT_EQ(t.v().TextoRodape(valor), QString::fromUtf8(esperado));
  }
  // Ungrouped again, the rows are the dataset's one to one, and the footer follows the records.
  t.grade->SetAgrupamento({});
  // Direta tells that rows map straight to records, which is the case with neither grouping nor
  // filter.
  EXPECT_TRUE(t.v().Direta());
  EXPECT_EQ(t.v().rowCount(), 6);
  // The loop above left a count in the footer, so the sum is set again.
  t.v().SetSumariosRodape({{QStringLiteral("VALOR"), TTipoSumario::Soma}});
  EXPECT_EQ(t.v().TextoRodape(valor), QStringLiteral("1.245,75"));
  // Record 0, worth 1000.50, is the one edited. The total falls by 1000 to 245.75 without the test
  // asking the view to recalculate.
  t.ds.First();
  t.ds.Edit();
  t.ds.FieldByName(QStringLiteral("VALOR")).SetAsFloat(0.5);
  t.ds.Post();
  EXPECT_EQ(t.v().TextoRodape(valor), QStringLiteral("245,75"));
  // An appended record enters the footer in the same way: 245.75 + 4.25 = 250.00.
  t.ds.AppendRecord({QStringLiteral("Oeste"), 9, 4.25});
  EXPECT_EQ(t.v().TextoRodape(valor), QStringLiteral("250,00"));
}

TEST(VisaoGrade, ExpandedGroupsStayOpenWhenTheDataChanges) {
  Tela t;
  t.grade->SetAgrupamento({QStringLiteral("REGIAO")});
  // Row 1 is the second closed group, since the groups stand as Leste, Norte, Sul.
  t.v().SetExpandido(1, true);  // Norte
  // The new record changes the group's contents and moves the rows below it. The open state must
  // stay with Norte, whose count grows from 2 to 3, while the other two groups remain closed.
  t.ds.AppendRecord({QStringLiteral("Norte"), 3, 1.0});
  EXPECT_EQ(t.Linhas(), (QStringList{"Região : Leste (1)", "Região : Norte (3)", "2/10,00", "2/30,00", "3/1,00", "Região : Sul (3)"}));
}

TEST(VisaoGrade, GroupByBoxTakesADroppedColumn) {
  Tela t;
  t.grade->SetMostraCaixaAgrupamento(true);
  // A child widget only reports itself visible once its window is shown.
  t.janela.show();
  EXPECT_EQ(t.grade->CaixaAgrupamento()->Texto(),
            QStringLiteral("Arraste o título de uma coluna aqui para agrupar por essa coluna"));
  EXPECT_TRUE(t.grade->CaixaAgrupamento()->isVisible());
  QMimeData dados;
  // The dragged data is the field's name as plain bytes under the grid's own type, so the box can
  // tell which column to group by.
  dados.setData(QString::fromLatin1(cxDBGridZyn::kMimeCampo), "LOJA");
  // The events are built by hand and sent straight to the box, with no mouse involved. The enter
  // event comes first because Qt delivers a drop only to a widget that accepted the drag.
  // sendEvent returns after the handler has run, so the results can be checked at once.
  QDragEnterEvent entra(QPoint(5, 5), Qt::MoveAction, &dados, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(t.grade->CaixaAgrupamento(), &entra);
  EXPECT_TRUE(entra.isAccepted());
  QDropEvent solta(QPointF(5, 5), Qt::MoveAction, &dados, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(t.grade->CaixaAgrupamento(), &solta);
  EXPECT_EQ(t.v().Agrupamento(), QStringList{QStringLiteral("LOJA")});
  // Stores 1 and 2 give two groups, both closed, hence two rows for six records.
  EXPECT_EQ(t.v().rowCount(), 2);
}

TEST(VisaoGrade, FilterDropDownWithTheFindText) {
  Tela t;
  const int regiao = t.grade->Modelo()->ColunaDoCampo(QStringLiteral("REGIAO"));
  const int valor = t.grade->Modelo()->ColunaDoCampo(QStringLiteral("VALOR"));
  // Separators are left out, as they carry no choice. What remains is four fixed entries followed
  // by the column's distinct values in order: Sul appears once although three records have it.
  QStringList itens;
  for (QAction *a : t.grade->MenuFiltro(regiao)->actions())
    if (!a->isSeparator()) itens << a->text();
  EXPECT_EQ(itens, (QStringList{"(Todos)", "(Filtro...)", "(Vazios)", "(Não Vazios)", "Leste", "Norte", "Sul"}));

  t.Escolhe(regiao, QStringLiteral("Sul"));
  EXPECT_EQ(t.Linhas(), (QStringList{"1/1.000,50", "2/200,00", "1/"}));
  EXPECT_EQ(t.grade->TextoFiltro(), QStringLiteral("Região igual a 'Sul'"));
  // Filters on different columns are combined: Sul and no VALOR leaves record 4 alone.
  t.Escolhe(valor, QStringLiteral("(Vazios)"));
  EXPECT_EQ(t.Linhas(), (QStringList{"1/"}));
  // A new choice on the same column replaces its old condition. Were both kept, empty and not
  // empty together would let nothing through.
  t.Escolhe(valor, QStringLiteral("(Não Vazios)"));
  EXPECT_EQ(t.Linhas(), (QStringList{"1/1.000,50", "2/200,00"}));
  // The find text narrows what the filters let through.
  t.grade->HabilitaBusca(true);
  // The find text matches the formatted value: "200" is found in "200,00", but not in "1.000,50"
  // or the empty text.
  t.grade->AplicaBusca(QStringLiteral("200"));
  EXPECT_EQ(t.Linhas(), (QStringList{"2/200,00"}));
  t.grade->AplicaBusca(QString());
  t.Escolhe(regiao, QStringLiteral("(Todos)"));
  t.Escolhe(valor, QStringLiteral("(Todos)"));
  EXPECT_EQ(t.v().rowCount(), 6);
  EXPECT_TRUE(t.grade->TextoFiltro().isEmpty());

  // "(Filtro...)" asks its condition: a number compared as a number, not as text.
  t.grade->PerguntaFiltro = [](TcxDBGridZyn &, TFiltroColuna &f) {
    // The handler stands in for the dialog: it fills the condition it was handed and returns true
    // to have it applied. The value is typed with a decimal comma. Compared as text, "5,25" would
    // pass and "200,00" would not; as numbers 1000.50, 200 and 30 pass.
    f.Operador = QStringLiteral("maior que");
    f.Valor = QStringLiteral("25,5");
    return true;
  };
  t.Escolhe(valor, QStringLiteral("(Filtro...)"));
  EXPECT_EQ(t.Linhas(), (QStringList{"1/1.000,50", "2/200,00", "2/30,00"}));
  t.grade->PerguntaFiltro = [](TcxDBGridZyn &, TFiltroColuna &) { return false; };  // cancelled: kept
  // The handler now returns false, so the condition set before must still hold and the same three
  // rows remain.
  t.Escolhe(valor, QStringLiteral("(Filtro...)"));
  EXPECT_EQ(t.v().rowCount(), 3);
  // Filtered and grouped: counts and sums see only what passes.
  t.grade->SetAgrupamento({QStringLiteral("REGIAO")});
  // Leste has only 5.25, which fails the condition, so it gets no group row at all. The footer
  // adds what is left: 1000.50 + 200 + 30 = 1230.50, also with the groups closed.
  t.v().SetSumariosRodape({{QStringLiteral("VALOR"), TTipoSumario::Soma}});
  EXPECT_EQ(t.Linhas(), (QStringList{"Região : Norte (1)", "Região : Sul (2)"}));
  EXPECT_EQ(t.v().TextoRodape(valor), QStringLiteral("1.230,50"));

  // On the screen the filter bar tells the condition; its button clears every filter.
  t.janela.show();
  EXPECT_TRUE(t.grade->BarraFiltro()->isVisible());
  EXPECT_EQ(t.grade->TextoFiltro(), QStringLiteral("VALOR maior que '25,5'"));
  // A click on the button runs the same path as the user's. Clearing must reach three places: the
  // view's filters, the bar, which hides itself, and the footer, which sums the six records again.
  t.grade->BarraFiltro()->BotaoLimpar()->click();
  EXPECT_TRUE(t.v().Filtros().empty());
  EXPECT_FALSE(t.grade->BarraFiltro()->isVisible());
  EXPECT_EQ(t.v().TextoRodape(valor), QStringLiteral("1.245,75"));
}

// The user's column filtering is off as the system's grids start: a right click opens nothing.
TEST(VisaoGrade, HeaderOpensTheDropDownOnlyWhereFilteringIsOn) {
  Tela t;
  t.janela.show();
  // A point five pixels inside the title of the first column, in the header's own coordinates.
  const QPoint titulo(t.grade->horizontalHeader()->sectionViewportPosition(0) + 5, 5);
  // Emitting the signal takes the place of a real right click. The connected code runs before emit
  // returns, so a menu would already be a child of the grid on the next line.
  emit t.grade->horizontalHeader()->customContextMenuRequested(titulo);
  EXPECT_EQ(t.grade->findChild<QMenu *>(), nullptr);
  // The flag is read when the click comes, so turning it on needs no new binding of the dataset.
  t.grade->FiltroColunas = true;
  emit t.grade->horizontalHeader()->customContextMenuRequested(titulo);
  // The menu must open without waiting for a choice; a blocking one would keep control from coming
  // back to this line.
  QMenu *menu = t.grade->findChild<QMenu *>();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->actions().value(0)->text(), QStringLiteral("(Todos)"));
  menu->close();
}

TEST(VisaoGrade, DetailRowsUnderTheirExpandedMaster) {
  Tela t;
  data::ClientDataSet itens;
  // The detail records share LOJA with the master. The two of store 2 are not next to each other,
  // so the detail must pick them by value and keep their order.
  itens.FieldDefs().Add(QStringLiteral("LOJA"), data::FieldType::Integer);
  itens.FieldDefs().Add(QStringLiteral("PRODUTO"), data::FieldType::String, 20);
  itens.CreateDataSet();
  for (const QVariantList &l : {QVariantList{2, QStringLiteral("Pneu")}, QVariantList{1, QStringLiteral("Filtro")},
                                QVariantList{2, QStringLiteral("Óleo")}})
    itens.AppendRecord(l);
  // Linking the detail adds no rows by itself: the count stays at six until a master is opened.
  t.grade->SetDetalhe(&itens, QStringLiteral("LOJA"), QStringLiteral("LOJA"));
  t.janela.show();
  EXPECT_EQ(t.v().rowCount(), 6);
  // A click on the record's indicator opens its detail right under it.
  emit t.grade->verticalHeader()->sectionClicked(1);  // Norte, store 2
  // Fatal checks are used where the lines after them would read a row, table or item that is not
  // there.
  ASSERT_EQ(t.v().rowCount(), 7);
  EXPECT_EQ(t.v().TipoLinha(2), TVisaoGrade::Detalhe);
  // With no group or filter, row 1 is also record 1. Its detail sits in row 2, but the widget is
  // asked for by the master's number.
  auto *tabela = qobject_cast<QTableWidget *>(t.grade->WidgetDetalhe(1));
  ASSERT_TRUE(tabela);
  ASSERT_EQ(tabela->rowCount(), 2);
  // Column 1 of the detail table is PRODUTO. "Filtro" belongs to store 1 and must not appear.
  EXPECT_EQ(tabela->item(0, 1)->text(), QStringLiteral("Pneu"));
  EXPECT_EQ(tabela->item(1, 1)->text(), QStringLiteral("Óleo"));
  // The detail's row is made taller than a record's so that the table fits in it.
  EXPECT_GT(t.grade->rowHeight(2), t.grade->rowHeight(1));
  // A second click on the same indicator closes the detail: its row goes and the widget is no
  // longer handed out, so the pointer taken above must not be used from here on.
  emit t.grade->verticalHeader()->sectionClicked(1);
  EXPECT_EQ(t.v().rowCount(), 6);
  EXPECT_EQ(t.grade->WidgetDetalhe(1), nullptr);
}

TEST(VisaoGrade, LayoutKeepsGroupingFilterAndSummariesPerUser) {
  // Declared before the windows, so that the connection outlives the grids that point to it.
  testsupport::TestDatabase db;
  Tela t;
  // The view name and the user tell the saved layouts apart, so they are set before the layout is
  // written, and set to the same values before it is read.
  t.grade->NomeView = QStringLiteral("tvVendas");
  t.grade->SQLConnection = &db.Connection();
  t.grade->Usuario = 7;
  t.grade->SetAgrupamento({QStringLiteral("REGIAO")});
  // A list filter passes the records whose value is one of those listed. Store 2 has records 1, 2
  // and 5, which gives Norte 2 and Sul 1 once grouped.
  t.v().SetFiltro({QStringLiteral("LOJA"), TFiltroColuna::Lista, {QStringLiteral("2")}});
  t.v().SetSumariosRodape({{QStringLiteral("VALOR"), TTipoSumario::Maximo}});
  ASSERT_TRUE(t.grade->GravaPadraoGrid(false));
  t.grade->Usuario = 8;  // another user's default: plain
  t.grade->SetAgrupamento({});
  t.v().SetFiltros({});
  // Saved under the same view name as user 7's layout, which must not be overwritten by it.
  ASSERT_TRUE(t.grade->GravaPadraoGrid(false));

  // A second window with its own grid starts plain, so what it shows after restoring can only come
  // from the database.
  Tela outra;
  outra.grade->NomeView = QStringLiteral("tvVendas");
  outra.grade->SQLConnection = &db.Connection();
  outra.grade->Usuario = 7;
  ASSERT_TRUE(outra.grade->RestauraPadraoGrid());
  EXPECT_EQ(outra.Linhas(), (QStringList{"Região : Norte (2)", "Região : Sul (1)"}));
  EXPECT_EQ(outra.v().SumariosRodape(), (std::vector<TSumario>{{QStringLiteral("VALOR"), TTipoSumario::Maximo}}));
  // User 8's plain layout is restored over user 7's grouped and filtered one. It must take those
  // away, not merely add nothing, or the view would not be direct again.
  outra.grade->Usuario = 8;
  ASSERT_TRUE(outra.grade->RestauraPadraoGrid());
  EXPECT_TRUE(outra.v().Direta());

  // A layout written before grouping existed restores its columns and leaves no grouping behind.
  outra.grade->SetAgrupamento({QStringLiteral("REGIAO")});
  // This layout has no entry for grouping, filters or summaries, and names only two of the three
  // columns. The grid was grouped just before, so that an absent entry is seen to clear the
  // grouping.
  const QByteArray antigo = QByteArrayLiteral("<LAYOUT-GRADE>{\"colunas\":[{\"campo\":\"VALOR\"},{\"campo\":\"REGIAO\"}],"
                                              "\"ordem\":{\"campo\":\"\",\"decrescente\":false}}</LAYOUT-GRADE>");
  ASSERT_TRUE(outra.grade->AplicaLayout(antigo));
  EXPECT_TRUE(outra.v().Agrupamento().isEmpty());
  // A column that the layout does not list ends up hidden.
  EXPECT_TRUE(outra.grade->horizontalHeader()->isSectionHidden(outra.grade->Modelo()->ColunaDoCampo(QStringLiteral("LOJA"))));
  // Hostile parts of a stored layout are skipped, not applied.
  const auto lido = ULayoutGrade::Le(QByteArrayLiteral(
      "<LAYOUT-GRADE>{\"colunas\":[],\"agrupamento\":[1,\"A\"],\"filtros\":[{\"campo\":\"X\",\"modo\":\"??\"},"
      "{\"campo\":\"Y\",\"modo\":\"vazios\"}],\"sumarios\":{\"rodape\":[{\"campo\":\"V\",\"tipo\":\"x\"}]}}</LAYOUT-GRADE>"));
  ASSERT_TRUE(lido);
  // The first entry is a number, not a field name, so it is dropped and "A" beside it is kept. One
  // bad entry does not discard the rest.
  EXPECT_EQ(lido->Agrupamento, QStringList{QStringLiteral("A")});
  ASSERT_EQ(lido->Filtros.size(), 1u);
  EXPECT_EQ(lido->Filtros[0].Modo, TFiltroColuna::Vazios);
  // "x" is no known kind of summary, so its entry is skipped as well.
  EXPECT_TRUE(lido->SumariosRodape.empty());
}

// With nothing filtered or grouped the view keeps no row order of its own. Through every move in
// and out of a filter, the find text, a sort of the dataset, a grouping and a detail level, the
// rows must still be the dataset's records that pass, in the dataset's order at that moment, and
// the footer must sum exactly those.
TEST(VisaoGrade, RowsFollowTheDatasetThroughFilterSortGroupAndDetail) {
  Tela t;
  data::ClientDataSet itens;
  itens.FieldDefs().Add(QStringLiteral("LOJA"), data::FieldType::Integer);
  itens.FieldDefs().Add(QStringLiteral("PRODUTO"), data::FieldType::String, 20);
  itens.CreateDataSet();
  // One detail record, for store 2. The detail steps check where the detail row stands, not what
  // it holds.
  itens.AppendRecord({2, QStringLiteral("Pneu")});
  const int valor = t.grade->Modelo()->ColunaDoCampo(QStringLiteral("VALOR"));
  // Set once and kept through the steps, so each of them also checks that the footer followed the
  // change.
  t.v().SetSumariosRodape({{QStringLiteral("VALOR"), TTipoSumario::Soma}});
  const TFiltroColuna loja2{QStringLiteral("LOJA"), TFiltroColuna::Lista, {QStringLiteral("2")}};
  const auto texto = [&](int r, int c) { return t.ds.DisplayTextAt(r, c); };
  // The conditions are judged on the dataset's own texts, without the view, so that the expected
  // rows do not come from the code being tested.
  const std::function<bool(int)> todas = [](int) { return true; };
  const std::function<bool(int)> daLoja2 = [&](int r) { return texto(r, 1) == u"2"; };
  // The find text "0" is looked for in VALOR alone. That is enough here, as no region or store in
  // these records contains a zero.
  const std::function<bool(int)> com0 = [&](int r) { return texto(r, 2).contains(u'0'); };
  const std::function<bool(int)> com0DaLoja2 = [&](int r) { return com0(r) && daLoja2(r); };
  // One step: a name for failure messages, the action, the condition a record must meet
  // afterwards, and whether the rows are grouped. The steps build on each other, so each starts
  // from the filters, sort and grouping left by those before it and their order cannot be changed
  // freely.
  struct Passo {
    const char *nome;
    std::function<void()> faz;
    std::function<bool(int)> passa;
    bool agrupado;
  };
  const Passo passos[] = {
      {"as bound", [] {}, todas, false},
      {"filtered", [&] { t.v().SetFiltro(loja2); }, daLoja2, false},
      {"sorted while filtered", [&] { t.grade->sortByColumn(valor, Qt::DescendingOrder); }, daLoja2, false},
      {"filter removed while sorted", [&] { t.v().RemoveFiltro(QStringLiteral("LOJA")); }, todas, false},
      {"grouped while sorted",
       [&] {
         // Setting a grouping leaves its groups closed, so they are opened to have the records
         // among the rows compared.
         t.grade->SetAgrupamento({QStringLiteral("REGIAO")});
         t.v().ExpandeTudo(true);
       },
       todas, true},
      {"filtered while grouped", [&] { t.v().SetFiltro(loja2); }, daLoja2, true},
      {"ungrouped while filtered", [&] { t.grade->SetAgrupamento({}); }, daLoja2, false},
      {"filter removed, sorted back", [&] {
         t.v().SetFiltros({});
         t.grade->sortByColumn(valor, Qt::AscendingOrder);
       }, todas, false},
      {"record appended", [&] { t.ds.AppendRecord({QStringLiteral("Oeste"), 2, 4.25}); }, todas, false},
      {"find text", [&] {
         // The search has to be enabled before its text is applied.
         t.grade->HabilitaBusca(true);
         t.grade->AplicaBusca(QStringLiteral("0"));
       }, com0, false},
      {"find text and a filter", [&] { t.v().SetFiltro(loja2); }, com0DaLoja2, false},
      {"find text off", [&] {
         // Disabling the search must lift the "0" as well, since this step expects the complete
         // set of records again.
         t.grade->HabilitaBusca(false);
         t.v().SetFiltros({});
       }, todas, false},
      {"detail level, one master open", [&] {
         // Opening a master goes by record number, so the record shown in row 1 at this moment is
         // looked up first; earlier sorts have changed which one that is.
         t.grade->SetDetalhe(&itens, QStringLiteral("LOJA"), QStringLiteral("LOJA"));
         t.v().SetMestreExpandido(t.v().RegistroDaLinha(1), true);
       }, todas, false},
      {"detail level filtered", [&] { t.v().SetFiltro(loja2); }, daLoja2, false},
      {"detail level unfiltered", [&] { t.v().SetFiltros({}); }, todas, false},
      {"detail level gone", [&] { t.grade->SetDetalhe(nullptr, {}, {}); }, todas, false},
  };
  for (const Passo &p : passos) {
    SCOPED_TRACE(p.nome);
    // The action runs before anything is worked out, because a sort renumbers the dataset's
    // records and an append adds one.
    p.faz();
    // What the view must show, worked out from the dataset alone.
    std::vector<int> registros;
    double soma = 0;
    for (int r = 0; r < t.ds.RecordCount(); ++r)
      if (p.passa(r)) {
        registros.push_back(r);
        if (!t.ds.IsNullAt(r, 2)) soma += t.ds.FloatAt(r, 2);
      }
    QStringList esperado;
    // Adds the row expected for a record, and a detail row right below it when that record is
    // open. The view is asked by record number, so the detail is expected wherever its master has
    // moved to.
    const auto linha = [&](int r) {
      esperado << texto(r, 1) + u'/' + texto(r, 2);
      if (t.v().MestreExpandido(r)) esperado << QStringLiteral("detalhe");
    };
    if (p.agrupado) {
      // The groups are the distinct regions of the passing records, sorted by name. A region with
      // no passing record is not expected at all.
      QStringList regioes;
      for (int r : registros)
        if (!regioes.contains(texto(r, 0))) regioes << texto(r, 0);
      regioes.sort();
      for (const QString &g : regioes) {
        // Only the passing records are counted, the same number the group row shows in brackets.
        const auto n = std::count_if(registros.begin(), registros.end(), [&](int r) { return texto(r, 0) == g; });
        esperado << QStringLiteral("Região : %1 (%2)").arg(g).arg(n);
        for (int r : registros)
          if (texto(r, 0) == g) linha(r);
      }
    } else {
      for (int r : registros) linha(r);
      for (size_t i = 0; i < registros.size(); ++i) {
        // Row and record must lead back to each other for each record on view, also while a filter
        // makes the two numbers differ.
        const int l = t.v().LinhaDoRegistro(registros[i]);
        EXPECT_EQ(t.v().RegistroDaLinha(l), registros[i]);
      }
    }
    EXPECT_EQ(t.Linhas(), esperado);
    std::vector<int> visiveis = t.grade->RegistrosFiltrados();
    // Under a grouping the records come in the order of the groups, so they are sorted before
    // comparing. Ungrouped, they are compared as they come, which checks their order too.
    if (p.agrupado) std::sort(visiveis.begin(), visiveis.end());
    EXPECT_EQ(visiveis, registros);
    // The expected sum goes through the same mask as the field's display format, so both sides are
    // compared as texts rounded to two decimals.
    EXPECT_EQ(t.v().TextoRodape(valor), runtime::FormatFloat(QStringLiteral("#,##0.00"), soma));
  }
}

// What a cell's delegate asks in one go (through the window, the view and the model) answers as
// each role asked alone: every kind of field, a check box column, calculated, lookup and
// handler-drawn fields, the record being edited or appended, group rows, a filter, no rows.
TEST(VisaoGrade, ACellsRolesAskedTogetherAnswerAsEachAskedAlone) {
  using data::FieldType;
  // The lookup table knows SP only, so records with RJ have a key that finds nothing. It is
  // declared before the dataset that points to it and so outlives it.
  data::ClientDataSet ufs;
  ufs.FieldDefs().Add(QStringLiteral("SIGLA"), FieldType::FixedChar, 2);
  ufs.FieldDefs().Add(QStringLiteral("NOME_UF"), FieldType::String, 30);
  ufs.CreateDataSet();
  ufs.AppendRecord({QStringLiteral("SP"), QStringLiteral("São Paulo")});
  data::ClientDataSet ds;
  const std::pair<const char *, FieldType> campos[] = {
      {"TXT", FieldType::String}, {"INT", FieldType::Integer}, {"BCD", FieldType::BCD},  {"CUR", FieldType::Currency},
      {"FLT", FieldType::Float},  {"DAT", FieldType::Date},    {"HOR", FieldType::Time}, {"DTH", FieldType::DateTime},
      {"BOO", FieldType::Boolean}, {"BLB", FieldType::Blob},   {"MEM", FieldType::Memo}, {"UF", FieldType::FixedChar}};
  for (const auto &[nome, tipo] : campos)
    ds.FieldDefs().Add(QString::fromLatin1(nome), tipo, tipo == FieldType::BCD ? 2 : tipo == FieldType::FixedChar ? 2 : 20);
  // The calculated and lookup fields and the calculation handler are in place before
  // CreateDataSet, so the records appended later have them from the start.
  ds.AddCalculatedField(QStringLiteral("CAL"), FieldType::Float);
  ds.AddLookupField(QStringLiteral("EST"), FieldType::String, 30, QStringLiteral("UF"), &ufs, QStringLiteral("SIGLA"),
                    QStringLiteral("NOME_UF"));
  // CAL is twice FLT. It is left unset where FLT is null, which gives the roles a calculated field
  // without a value too.
  ds.OnCalcFields = [](data::ClientDataSet &d) {
    const data::Field &flt = d.FieldByName(QStringLiteral("FLT"));
    if (!flt.IsNull()) d.FieldByName(QStringLiteral("CAL")).SetAsFloat(flt.AsFloat() * 2);
  };
  ds.CreateDataSet();
  // Handlers and formats are set on the fields themselves, after CreateDataSet. With this one INT
  // shows "nº 4" for 4.
  ds.FieldByName(QStringLiteral("INT")).OnGetText = [](const data::Field &f, bool) {
    return QStringLiteral("nº %1").arg(f.AsInteger());
  };
  // Display and edit get different masks, so mixing up the two roles would show: 1234.5 reads
  // "1.234,50" in one and "1234,50" in the other.
  ds.FieldByName(QStringLiteral("BCD")).DisplayFormat = QStringLiteral("#,##0.00");
  ds.FieldByName(QStringLiteral("BCD")).EditFormat = QStringLiteral("0.00");
  ds.FieldByName(QStringLiteral("DAT")).DisplayFormat = QStringLiteral("dd/mm/yy");
  for (int i = 0; i < 9; ++i) {
    // Records 3 and 7 are the null ones. Record 0 has zeros and an empty memo, so both zero and
    // null are covered.
    if (i % 4 == 3) {
      ds.AppendRecord({});  // every field null
      continue;
    }
    // TXT repeats t0, t1 and t2 so that the later grouping has groups of several records. The blob
    // is given its length because it holds a zero byte, at which a plain C string would end.
    ds.AppendRecord({QStringLiteral("t%1").arg(i % 3), i, 1234.5 * i, 9.99 * i, 1e10 / (i + 1), 40000 + i,
                     0.25 + i / 100.0, 45000.5 + i, i % 2 == 0, QByteArray("b\0x", 3),
                     QStringLiteral("memo %1").arg(i).repeated(i), i % 2 ? QStringLiteral("SP") : QStringLiteral("RJ")});
  }
  QWidget janela;
  auto *grade = new TcxDBGridZyn(&janela);
  grade->RestauraConfig = false;
  (new QVBoxLayout(&janela))->addWidget(grade);
  grade->SetDataSet(&ds);

  const int papeis[] = {Qt::DisplayRole, Qt::EditRole,   Qt::TextAlignmentRole, Qt::CheckStateRole,
                        Qt::FontRole,    Qt::SizeHintRole, Qt::DecorationRole,  Qt::BackgroundRole};
  // Compares both ways of asking on the three layers, from the model the window uses down to the
  // grid's own. Rows and columns run from -1 to one past the end, so invalid indexes are asked for
  // as well.
  const auto confere = [&](const char *passo) {
    for (QAbstractItemModel *m : {grade->model(), static_cast<QAbstractItemModel *>(grade->Visao()),
                                  static_cast<QAbstractItemModel *>(grade->Modelo())})
      for (int r = -1; r <= m->rowCount(); ++r)
        for (int c = -1; c <= m->columnCount(); ++c) {
          const QModelIndex i = m->index(r, c);
          std::vector<QModelRoleData> juntos;
          // Each slot starts with a marker text. A role that multiData skips would keep it and
          // then differ from the empty value data returns.
          for (const int p : papeis) juntos.emplace_back(p).setData(QStringLiteral("antes"));
          m->multiData(i, QModelRoleDataSpan(juntos.data(), qsizetype(juntos.size())));
          for (size_t k = 0; k < juntos.size(); ++k)
            EXPECT_EQ(juntos[k].data(), m->data(i, papeis[k])) << passo << ' ' << r << ',' << c << ' ' << papeis[k];
        }
  };
  confere("bound");
  ds.SetRecNo(2);
  ds.Edit();
  // The value is left unposted while the cells are compared, so the row under edit is read with
  // its pending change. Cancel drops it before the next state is set up.
  ds.FieldByName(QStringLiteral("FLT")).SetAsFloat(7);
  confere("edited");
  ds.Cancel();
  ds.Append();
  // The new record exists only as an unposted row here, with FLT filled in by the test.
  ds.FieldByName(QStringLiteral("FLT")).SetAsFloat(8);
  confere("appended");
  ds.Cancel();
  grade->SetAgrupamento({QStringLiteral("TXT")});
  confere("grouped, closed");
  grade->Visao()->ExpandeTudo(true);
  confere("grouped, open");
  // This is the dataset's own filter, not the view's, and it acts while the groups are open. Of
  // the filled records, those with INT 4, 5, 6 and 8 meet it.
  ds.SetFilter(QStringLiteral("INT > 2"));
  ds.SetFiltered(true);
  confere("filtered");
  // The grouping and the filter are still on when the records go. The loops still run with no
  // rows, over indexes that are out of range.
  ds.EmptyDataSet();
  confere("empty");
}

// The grid button panel over a real grid and a fresh embedded database: buttons and their
// checks, rights in both languages, exports read back by independent readers, the print as a PDF,
// saved layouts through the menus and the maintenance form.
#include "components/painel/cxDBGridPanelZyn.h"

#include <QAbstractBarSeries>
#include <QChart>
#include <QLegend>
#include <QApplication>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QComboBox>
#include <QHeaderView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "common/UVariaveis.h"
#include "components/grade/cxDBGridZyn.h"
#include "components/painel/GraficoZyn.h"
#include "components/painel/MntcxDBGridConfiguracao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateTime.h"
#include "tests/support/LeitorPlanilha.h"
#include "tests/support/TestDatabase.h"

using namespace cxDBGridPanelZyn;
using cxDBGridZyn::TcxDBGridZyn;

namespace {

// Compared whole with the text shown, number and punctuation included. The two Spanish texts are
// built inside the rights test, beside the place where they are chosen.
const QString kErroPermissao339 = QStringLiteral("Usuário não possui permissão (339) para utilizar esta opção.");
const QString kErroPermissao340 = QStringLiteral("Usuário não possui permissão (340) para utilizar esta opção.");

// Fills a dataset with a known pattern: row 2 holds 2, Cliente "2"; São Paulo and 21. The quotes,
// the semicolon and the accented letter are there to be escaped and encoded by the HTML, CSV and
// XLSX exports. Only NOME gets a display label, so the tests can tell a label ("Nome") from a
// plain field name ("CODIGO") in an exported header.
void Preenche(data::ClientDataSet &ds, int linhas) {
  ds.FieldDefs().Add(QStringLiteral("CODIGO"), data::FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 60);
  ds.FieldDefs().Add(QStringLiteral("VALOR"), data::FieldType::Currency);
  ds.CreateDataSet();
  // Has to follow CreateDataSet, because the field being labelled is looked up in the created
  // dataset, not in its definitions.
  ds.FieldByName(QStringLiteral("NOME")).DisplayLabel = QStringLiteral("Nome");
  ds.DisableControls();
  for (int i = 1; i <= linhas; ++i)
    ds.AppendRecord({i, QStringLiteral("Cliente \"%1\"; São Paulo").arg(i), i * 10.5});
  ds.EnableControls();
  ds.First();
}

// A form with one grid and its panel on a fresh database; the desktop hooks record what the panel
// asked of them.
struct Tela {
  // The order of these members matters, as C++ destroys them in reverse. The window, which owns
  // the grid and the panel, goes before the dataset and the connection they use, and the
  // environment, declared last, goes before the members its lambdas reach through this.
  testsupport::TestDatabase db;
  data::ClientDataSet ds;
  QWidget janela;
  // Both widgets belong to the window through their Qt parent, so nothing here deletes them.
  TcxDBGridZyn *grade;
  TcxDBGridPanelZyn *painel;
  QTemporaryDir pasta;
  dialogs::ScriptedDialogs dlg;
  // Bound to the dialogs above, which must therefore be declared first.
  dialogs::ScopedDialogs usaDlg{dlg};
  QStringList abertos;  // files the shell was asked to open
  QStringList escolhas;  // save dialogs shown (their titles)
  QString respostaEscolha;  // what the save dialog answers (empty: cancelled)
  // While this is empty a menu is recorded nowhere and nothing in it is chosen. An empty modal
  // hook below answers Rejected, as if the user had closed the form.
  std::function<void(QMenu &)> aoMostrarMenu;
  std::function<int(QDialog &)> aoExecutarModal;
  QString pdf;  // where the preview prints
  // Stays at -1 until something is previewed, a value that is neither portrait (0) nor landscape
  // (1).
  int orientacao = -1;
  std::unique_ptr<AmbienteTemporario> ambiente;

  // Builds the window but leaves the panel without its grid. Associa is a separate call so that
  // tests can click the buttons with no grid, or set the grid's language before the panel reads
  // it.
  explicit Tela(int linhas = 5) {
    // Together with the grid's NomeView this names the saved layouts: the maintenance test finds
    // FRMTESTE and CXGRDBTBLVWRESULTADO, both in upper case, in the stored row.
    janela.setObjectName(QStringLiteral("frmTeste"));
    auto *l = new QVBoxLayout(&janela);
    painel = new TcxDBGridPanelZyn(&janela);
    grade = new TcxDBGridZyn(&janela);
    grade->setObjectName(QStringLiteral("cxgrdResultado"));
    grade->NomeView = QStringLiteral("cxgrdbtblvwResultado");
    grade->RestauraConfig = false;
    // The same user number is written into the SQL of Concede and LinhasSalvas; change the three
    // together, or rights granted and layouts saved will not be found.
    grade->Usuario = 12;
    grade->SQLConnection = &db.Connection();
    Preenche(ds, linhas);
    grade->SetDataSet(&ds);
    l->addWidget(painel);
    l->addWidget(grade);
    pdf = pasta.filePath(QStringLiteral("impressao.pdf"));
    TAmbientePainel a;
    // Records the title even when the answer is empty, so a test can tell that the question was
    // asked from what was answered.
    a.EscolheArquivo = [this](QWidget *, const QString &titulo, const QString &, const QString &, const QString &) {
      escolhas << titulo;
      return respostaEscolha;
    };
    a.AbreArquivo = [this](const QString &f) {
      abertos << f;
      return true;
    };
    a.MostraMenu = [this](QMenu &m, const QPoint &) {
      if (aoMostrarMenu) aoMostrarMenu(m);
    };
    a.ExecutaModal = [this](QDialog &d) {
      auto f = aoExecutarModal;  // a copy: the hook may be replaced while it runs
      return f ? f(d) : int(QDialog::Rejected);
    };
    a.EscolheCor = [](QColor &c) {
      // Three different bytes, so that red and blue swapped on the way to the grid or to the saved
      // text would show.
      c = QColor(0x11, 0x22, 0x33);
      return true;
    };
    a.Visualiza = [this](QPrinter &p, const std::function<void(QPrinter &)> &desenha) {
      // Read before the printer is redirected to the PDF, so it holds what the panel itself asked
      // for.
      orientacao = int(p.pageLayout().orientation());
      // Format and file name must be set before drawing starts, since a QPrinter does not take
      // such changes while it is printing.
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(pdf);
      desenha(p);
    };
    ambiente = std::make_unique<AmbienteTemporario>(a);
    // A program-wide setting, not one of this window. It makes exports land in the temporary
    // folder by default; tests of the ArqExcelExporta and ArqHTMLExporta names clear it first,
    // because it wins over them.
    UVariaveis::Variaveis().DirExportacao = pasta.path();
  }
  // Runs before the members are destroyed, so the shared setting is emptied while the temporary
  // folder still exists and the next test does not inherit the path of a deleted one.
  ~Tela() { UVariaveis::Variaveis().DirExportacao.clear(); }

  // Adds one row for each right: 339 covers the exports and 340 the print. A fresh Tela has
  // neither.
  void Concede(std::initializer_list<int> funcoes) {
    for (int f : funcoes)
      db.Connection().ExecuteDirect(
          QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (12, %1)").arg(f));
  }
  // Also called a second time by tests that change the grouping or the export options, since
  // associating the grid again makes the panel bring its buttons and hints up to date.
  void Associa() { painel->SetcxDBGridZyn(grade); }
  // The texts in the order shown since the last Clear of the dialogs. Their kind is not kept here;
  // tests that care read it from the dialogs.
  QStringList Mensagens() const {
    QStringList r;
    for (const auto &s : dlg.Shown()) r << s.text;
    return r;
  }
  // Bare names, folders left out. QDir sorts them by name, so expected lists are alphabetical and
  // do not tell the order of writing. A printed PDF would appear here too.
  QStringList Arquivos() const { return QDir(pasta.path()).entryList(QDir::Files); }
  // Counts the default layout (CONTADOR 0) along with the named ones. The Fetch needs no check, as
  // a count gives one row even over an empty table.
  int LinhasSalvas() {
    auto st = db.Connection().Prepare(QStringLiteral("select count(*) from GER_GRID_USUARIO where USUARIO = 12"));
    st->Execute();
    st->Fetch();
    const int n = st->GetInt32(0);
    st->CloseCursor();
    return n;
  }
};

// A sheet's rows as text, cells joined by "|".
QStringList Linhas(const testsupport::Planilha &p) {
  // An empty cell leaves an empty piece between the bars, so three cells always give two bars:
  // "2|21|" is a row whose third cell is empty. Numbers lose a zero fraction, so 21.0 reads as 21.
  QStringList linhas;
  for (const QVariantList &l : p.linhas) {
    QStringList celulas;
    for (const QVariant &v : l) celulas << v.toString();
    linhas << celulas.join(u'|');
  }
  return linhas;
}

// Sales of three regions for the grouped grid.
void Vendas(data::ClientDataSet &ds) {
  ds.FieldDefs().Add(QStringLiteral("REGIAO"), data::FieldType::String, 20);
  ds.FieldDefs().Add(QStringLiteral("LOJA"), data::FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("VALOR"), data::FieldType::Float);
  ds.CreateDataSet();
  // Gives the totals their printed form, such as 645,00, while the sheet still holds the plain
  // number 10 for a data cell.
  ds.FieldByName(QStringLiteral("VALOR")).DisplayFormat = QStringLiteral("#,##0.00");
  // The regions are out of order on purpose, as grouping must bring them to Leste, Norte, Sul. The
  // sums are 5, 40 and 600, in all 645; without the row of store 3 they are 5, 40 and 300, in all
  // 345.
  for (const QVariantList &l : {QVariantList{QStringLiteral("Sul"), 1, 100.0}, QVariantList{QStringLiteral("Norte"), 2, 10.0},
                                QVariantList{QStringLiteral("Sul"), 2, 200.0}, QVariantList{QStringLiteral("Leste"), 1, 5.0},
                                QVariantList{QStringLiteral("Sul"), 3, 300.0}, QVariantList{QStringLiteral("Norte"), 2, 30.0}})
    ds.AppendRecord(l);
  ds.First();
}

}  // namespace

TEST(PainelGrade, ButtonsFollowTheSimplePanelAndTheEnableFlags) {
  Tela t;
  TcxDBGridPanelZyn &p = *t.painel;
  EXPECT_FALSE(p.PanelSimples());
  // isHidden is asked rather than isVisible because the window is not shown in this test:
  // isVisible would be false for each button whatever the panel had set.
  for (QToolButton *b : {p.fBtnDefault, p.fBtnExcel, p.fBtnHTML, p.fBtnImprimir, p.fBtnSalvarConf,
                         p.fBtnRestaurarConf, p.fBtnAgrupa, p.fBtnDesagrupa, p.fBtnGrafico})
    EXPECT_FALSE(b->isHidden()) << b->objectName().toStdString();
  // Left to right, 2 pixels apart, in the strip's order.
  EXPECT_EQ(p.fBtnExcel->x(), p.fBtnDefault->x() + 31);
  // The step of 31 is a button 29 wide plus the gap of 2. The chart button is the ninth, eight
  // steps or 248 pixels after the first.
  EXPECT_EQ(p.fBtnGrafico->x(), p.fBtnDefault->x() + 8 * 31);

  p.SetPanelSimples(true);
  EXPECT_TRUE(p.PanelSimples());
  for (QToolButton *b : {p.fBtnExcel, p.fBtnHTML, p.fBtnImprimir, p.fBtnAgrupa, p.fBtnDesagrupa})
    EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
  // The hidden buttons leave no holes: the save button moves up from the fifth place to the
  // second.
  EXPECT_EQ(p.fBtnSalvarConf->x(), p.fBtnDefault->x() + 31);
  EXPECT_FALSE(p.fBtnGrafico->isHidden());
  // This flag outlasts the switch between the two panels. The chart button stays hidden when the
  // full panel comes back, while the Excel button returns.
  p.SetVisibleBtnGrafico(false);
  p.SetPanelSimples(true);
  EXPECT_TRUE(p.fBtnGrafico->isHidden());
  EXPECT_FALSE(p.VisibleBtnGrafico());
  p.SetPanelSimples(false);
  EXPECT_TRUE(p.fBtnGrafico->isHidden());
  EXPECT_FALSE(p.fBtnExcel->isHidden());

  // Enabling is separate from showing, and each flag acts on its own button: turning off Excel and
  // the chart leaves HTML enabled.
  p.SetEnableExcel(false);
  p.SetEnableGrafico(false);
  EXPECT_FALSE(p.fBtnExcel->isEnabled());
  EXPECT_FALSE(p.EnableGrafico());
  EXPECT_TRUE(p.EnableHTML());

  // Hints follow the grid's language.
  t.grade->Idioma = 2;
  t.Associa();
  EXPECT_EQ(p.fBtnImprimir->toolTip(), QStringLiteral("Imprimir grada"));
  t.grade->Idioma = 1;
  // A language changed after the association reaches the hints through this call, without the grid
  // being associated again.
  p.AtualizaAoPassarMouse();
  EXPECT_EQ(p.fBtnImprimir->toolTip(), QStringLiteral("Imprimir grade"));
  p.ExpExcelRegistroUnico = true;
  // The option set just above shows in the Excel hint after the grid is associated again.
  p.SetcxDBGridZyn(t.grade);
  EXPECT_TRUE(p.fBtnExcel->toolTip().startsWith(QStringLiteral("Na expotação em linha única")));
  // A table view without grouping has nothing to collapse or expand.
  EXPECT_FALSE(p.fBtnAgrupa->isEnabled());
  EXPECT_FALSE(p.fBtnDesagrupa->isEnabled());
}

TEST(PainelGrade, EveryButtonChecksForItsGrid) {
  Tela t;
  TcxDBGridPanelZyn &p = *t.painel;
  // The chart button is left out here because it asks for a chart, not a grid, and has its own
  // message below. Only the first message is compared for each button.
  for (QToolButton *b : {p.fBtnDefault, p.fBtnExcel, p.fBtnSalvarConf, p.fBtnRestaurarConf, p.fBtnAgrupa,
                         p.fBtnDesagrupa}) {
    t.dlg.Clear();
    b->click();
    ASSERT_FALSE(t.dlg.Shown().isEmpty()) << b->objectName().toStdString();
    EXPECT_EQ(t.dlg.Shown().first().text, QStringLiteral("Grade não associada!")) << b->objectName().toStdString();
    EXPECT_EQ(t.dlg.Shown().first().kind, dialogs::Kind::Error);
  }
  t.dlg.Clear();
  p.fBtnGrafico->click();
  EXPECT_EQ(t.Mensagens(), QStringList{QStringLiteral("Gráfico não associado!")});
  // With no grid associated, the panel's own language decides the text.
  p.Idioma = 2;
  t.dlg.Clear();
  p.fBtnGrafico->click();
  EXPECT_EQ(t.Mensagens(), QStringList{QStringLiteral("¡Gráfico no asociado!")});
  EXPECT_TRUE(t.Arquivos().isEmpty());

  // A grid without a connection: the maintenance form, save and restore say so.
  t.grade->SQLConnection = nullptr;
  // The panel was left in Spanish, yet the messages expected below are in Portuguese: associating
  // a grid gives the panel the grid's language.
  t.grade->Idioma = 1;
  t.Associa();
  // One cause, three texts: the maintenance button names the absent connection, while save and
  // restore report only that they did not succeed.
  const std::pair<QToolButton *, QString> casos[] = {
      {p.fBtnDefault, QStringLiteral("Conexão não associada à grade!")},
      {p.fBtnSalvarConf, QStringLiteral("Não foi possível gravar a configuração!")},
      {p.fBtnRestaurarConf, QStringLiteral("Não foi possível restaurar a configuração!")}};
  for (const auto &[b, msg] : casos) {
    t.dlg.Clear();
    b->click();
    EXPECT_EQ(t.Mensagens(), QStringList{msg});
  }
}

TEST(PainelGrade, RightsAreCheckedInBothLanguages) {
  for (int idioma : {1, 2}) {
    SCOPED_TRACE(idioma);
    // Built anew for each language, so the right granted at the end of the first pass is not there
    // in the second.
    Tela t;
    t.grade->Idioma = idioma;
    t.Associa();
    // In Spanish the panel asks for a file name. With a real answer ready, an empty folder
    // afterwards can come only from the refused right and not from a cancelled question.
    t.respostaEscolha = t.pasta.filePath(QStringLiteral("escolhido.xlsx"));
    const QString r339 = idioma == 2 ? QStringLiteral("Usuario no posee permiso (339) para utilizar esta opción.")
                                     : kErroPermissao339;
    const QString r340 = idioma == 2 ? QStringLiteral("Usuario no posee permiso (340) para utilizar esta opción.")
                                     : kErroPermissao340;
    t.painel->fBtnExcel->click();
    t.painel->fBtnHTML->click();
    t.painel->ExportaExcelLinhaUnica();
    t.painel->fBtnImprimir->click();
    // In the order of the calls: the three exports, the single-line one included, ask for 339, and
    // the print asks for 340.
    EXPECT_EQ(t.Mensagens(), (QStringList{r339, r339, r339, r340}));
    EXPECT_TRUE(t.Arquivos().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(t.pdf));
    EXPECT_TRUE(t.abertos.isEmpty());

    // One right does not give the other.
    t.Concede({340});
    t.dlg.Clear();
    // The right was granted after the association and without a new one, so the panel has to look
    // it up at the click and not keep an earlier answer.
    t.painel->fBtnExcel->click();
    t.painel->fBtnImprimir->click();
    EXPECT_EQ(t.Mensagens(), QStringList{r339});
    EXPECT_TRUE(QFileInfo::exists(t.pdf));
  }
}

TEST(PainelGrade, ExcelExportWritesTheGridAsShown) {
  Tela t(3);
  t.Concede({339});
  t.Associa();
  // Hiding and moving columns changes the view and not the dataset. The sheet must follow the
  // view: two columns, NOME before CODIGO.
  t.grade->hideColumn(2);  // VALOR hidden
  t.grade->horizontalHeader()->moveSection(1, 0);  // NOME first
  t.painel->NomeAbaExcel = QStringLiteral("Clientes");
  t.painel->fBtnExcel->click();
  EXPECT_TRUE(t.Mensagens().isEmpty()) << t.Mensagens().join('|').toStdString();
  ASSERT_EQ(t.Arquivos().size(), 1);
  const QString nome = t.Arquivos().first();
  EXPECT_TRUE(nome.startsWith(QStringLiteral("ArquivoExportação_")) && nome.endsWith(QStringLiteral(".xlsx")))
      << nome.toStdString();
  ASSERT_EQ(t.abertos, QStringList{t.pasta.filePath(nome)});
  const auto p = testsupport::LePlanilhaXLSX(t.abertos.first());
  // Placed after the checks on the file's name and its opening, so these still run on a machine
  // without openpyxl.
  if (!p) GTEST_SKIP() << "python3-openpyxl não instalado";
  EXPECT_EQ(p->aba, QStringLiteral("Clientes"));
  // The header and three records, so index 2 below is the second record.
  ASSERT_EQ(p->linhas.size(), 4);
  EXPECT_EQ(p->linhas[0], (QVariantList{QStringLiteral("Nome"), QStringLiteral("CODIGO")}));
  EXPECT_EQ(p->linhas[2][0].toString(), QStringLiteral("Cliente \"2\"; São Paulo"));
  EXPECT_EQ(p->linhas[2][1].toInt(), 2);
}

TEST(PainelGrade, ExportTargetsFollowGridPanelAndExportFolder) {
  Tela t(2);
  t.Concede({339});
  t.Associa();
  // The export folder wins over the grid's and the panel's names.
  t.grade->ArqHTMLExporta = t.pasta.filePath(QStringLiteral("da_grade.html"));
  t.painel->ArqHTMLExporta = t.pasta.filePath(QStringLiteral("do_painel.html"));
  t.painel->fBtnHTML->click();
  // In the export folder the HTML file takes a fixed name, whatever names the grid and the panel
  // carry.
  EXPECT_EQ(t.Arquivos(), QStringList{QStringLiteral("ArquivoExportação.html")});
  // Without it the grid's name comes first, then the panel's.
  UVariaveis::Variaveis().DirExportacao.clear();
  t.painel->fBtnHTML->click();
  t.grade->ArqHTMLExporta.clear();
  t.painel->fBtnHTML->click();
  // The list grows because earlier files stay: the first came from the export folder, the second
  // from the grid's name and the third from the panel's, once the grid's was cleared.
  EXPECT_EQ(t.Arquivos(), (QStringList{QStringLiteral("ArquivoExportação.html"), QStringLiteral("da_grade.html"),
                                       QStringLiteral("do_painel.html")}));
  EXPECT_EQ(t.abertos.size(), 3);
  QFile f(t.pasta.filePath(QStringLiteral("da_grade.html")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Shows both the escaping of the quotes and the UTF-8 encoding, as the bytes are decoded before
  // the search.
  EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Cliente &quot;2&quot;; São Paulo")));

  // The single-line export ignores the export folder; a form's ".xls" name becomes ".xlsx".
  UVariaveis::Variaveis().DirExportacao = t.pasta.filePath(QStringLiteral("outra"));
  t.painel->ArqExcelExporta = t.pasta.filePath(QStringLiteral("linha.XLS"));
  t.painel->ExpExcelRegistroUnico = true;
  // With ExpExcelRegistroUnico on, the Excel button offers a menu instead of exporting at once;
  // its second entry is the single-line export.
  t.aoMostrarMenu = [](QMenu &m) { m.actions().at(1)->trigger(); };
  t.painel->fBtnExcel->click();
  // The x is added to the name as given, so "linha.XLS" becomes "linha.XLSx" with its capitals
  // kept.
  EXPECT_TRUE(QFileInfo::exists(t.pasta.filePath(QStringLiteral("linha.XLSx"))));
  EXPECT_TRUE(t.Mensagens().isEmpty()) << t.Mensagens().join('|').toStdString();

  // Spanish asks for the file first; the answer is where it goes.
  t.grade->Idioma = 2;
  // Both are set by hand because the grid is not associated again, which is what would carry its
  // language over to the panel.
  t.painel->Idioma = 2;
  t.respostaEscolha = t.pasta.filePath(QStringLiteral("elegido.html"));
  t.painel->fBtnHTML->click();
  EXPECT_EQ(t.escolhas, QStringList{QStringLiteral("Exportación de Archivo HTML")});
  EXPECT_TRUE(QFileInfo::exists(t.respostaEscolha));
}

TEST(PainelGrade, LargeGridSwitchesToCsvWithItsWarning) {
  // The two sides of the limit: 65536 records still go to a sheet, and one more goes to CSV. The
  // header is not counted as a record.
  for (int linhas : {65536, 65537}) {
    SCOPED_TRACE(linhas);
    Tela t(linhas);
    t.Concede({339});
    t.Associa();
    t.painel->ArqExcelExporta = t.pasta.filePath(QStringLiteral("Grande.XLS"));
    // Otherwise the export folder would win and the name given above would not be used.
    UVariaveis::Variaveis().DirExportacao.clear();
    t.painel->fBtnExcel->click();
    if (linhas == 65536) {
      EXPECT_TRUE(t.Mensagens().isEmpty());
      EXPECT_EQ(t.Arquivos(), QStringList{QStringLiteral("Grande.XLSx")});
      continue;
    }
    // Here the old extension is replaced, Grande.XLS giving Grande.csv, whereas the sheet's name
    // above only gains an x.
    const QString csv = t.pasta.filePath(QStringLiteral("Grande.csv"));
    EXPECT_EQ(t.Mensagens(),
              (QStringList{QStringLiteral("Quantidade de registros excede o limite de 65.536 para exportação em XLS. "
                                          "O arquivo de exportação será gerado em CSV."),
                           QStringLiteral("Arquivo [%1] gerado com sucesso!").arg(csv)}));
    EXPECT_EQ(t.dlg.Shown().at(0).kind, dialogs::Kind::Warning);
    EXPECT_EQ(t.dlg.Shown().at(1).kind, dialogs::Kind::Information);
    EXPECT_EQ(t.Arquivos(), QStringList{QStringLiteral("Grande.csv")});
    // Unlike the sheet and the HTML, the CSV is not handed to the shell; the second message tells
    // the user where it is.
    EXPECT_TRUE(t.abertos.isEmpty());
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The CSV "Exportar CSV" writes: with the byte-order mark a spreadsheet reads "São" as such.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\"")) << bytes.left(8).toHex().toStdString();
    const QList<QByteArray> l = bytes.split('\n');
    // 65537 records, the header, and the empty piece that split leaves after the last line break:
    // 65539 in all.
    EXPECT_EQ(l.size(), 65537 + 2);
    // Index 0 is the header. Each field is quoted, the number too, and a quote inside a text is
    // doubled, which keeps the semicolon in the name from ending the field.
    EXPECT_TRUE(l[1].startsWith("\"1\";\"Cliente \"\"1\"\"; São Paulo\";\"")) << l[1].toStdString();
  }
}

TEST(PainelGrade, FailedExportShowsTheErrorAndKeepsTheOldFile) {
  Tela t(2);
  t.Concede({339});
  t.Associa();
  UVariaveis::Variaveis().DirExportacao.clear();
  // A name that is a folder cannot be replaced by a file.
  const QString alvo = t.pasta.filePath(QStringLiteral("ocupado.html"));
  // Creates the folder that stands in the way. The message raised is checked only for not being
  // empty, as its wording is not fixed here.
  QDir().mkpath(alvo);
  t.painel->ArqHTMLExporta = alvo;
  t.painel->fBtnHTML->click();
  ASSERT_EQ(t.Mensagens().size(), 1);
  EXPECT_FALSE(t.Mensagens().first().isEmpty());
  EXPECT_EQ(t.dlg.Last().kind, dialogs::Kind::Error);
  EXPECT_TRUE(QFileInfo(alvo).isDir());
  EXPECT_TRUE(t.abertos.isEmpty());
  // Whatever cursor was set for the export must be taken back on the failing path as well, or the
  // application would keep showing it.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(PainelGrade, PrintShowsTheDealershipHeader) {
  for (int idioma : {1, 2}) {
    SCOPED_TRACE(idioma);
    Tela t(120);
    t.Concede({340});
    t.grade->Idioma = idioma;
    t.Associa();
    t.painel->DescEmpresa = QStringLiteral("1 - Matriz");
    t.painel->DescRevenda = QStringLiteral("2 - Filial Centro");
    t.painel->TituloRelatorio = QStringLiteral("Relatório de Clientes");
    t.painel->NomeUsuario = QStringLiteral("MARIA");
    t.painel->TextoFootNotes = QStringLiteral("Fim do relatório");
    t.painel->RelOrientacao = PSPaisagem;
    t.grade->AjustaTamanhoConteudo();
    t.painel->fBtnImprimir->click();
    EXPECT_TRUE(t.Mensagens().isEmpty()) << t.Mensagens().join('|').toStdString();
    EXPECT_EQ(t.orientacao, int(QPageLayout::Landscape));
    const auto texto = testsupport::TextoPDF(t.pdf);
    // GTEST_SKIP returns from the whole test, so without pdftotext the pass for the second
    // language does not run either.
    if (!texto) GTEST_SKIP() << "poppler-utils (pdftotext) não instalado";
    if (idioma == 1) {
      EXPECT_TRUE(texto->contains(QStringLiteral("Empresa: 1 - Matriz")));
      EXPECT_TRUE(texto->contains(QStringLiteral("Revenda: 2 - Filial Centro")));
      EXPECT_TRUE(texto->contains(QStringLiteral("Data: ")));
    } else {
      EXPECT_TRUE(texto->contains(QStringLiteral("Sucursal: 2 - Filial Centro")));
      EXPECT_TRUE(texto->contains(QStringLiteral("Fecha: ")));
    }
    EXPECT_TRUE(texto->contains(QStringLiteral("Página: 1")));
    EXPECT_TRUE(texto->contains(QStringLiteral("Página: 2")));  // 120 rows take more than a page
    EXPECT_TRUE(texto->contains(QStringLiteral("Relatório de Clientes")));
    EXPECT_TRUE(texto->contains(QStringLiteral("MARIA")));
    // The last of the 120 rows, which shows that the print goes on to the end of the grid and not
    // just to a second page.
    EXPECT_TRUE(texto->contains(QStringLiteral("Cliente \"120\"; São Paulo")));
    EXPECT_TRUE(texto->contains(QStringLiteral("Fim do relatório")));
  }
}

TEST(PainelGrade, PrintGivesEachGroupItsPageWithFootersAndFilterBar) {
  Tela t;
  t.Concede({340});
  data::ClientDataSet vendas;
  Vendas(vendas);
  t.grade->SetDataSet(&vendas);
  t.Associa();
  t.grade->SetAgrupamento({QStringLiteral("REGIAO")});
  t.grade->Visao()->SetSumariosGrupo({{QStringLiteral("VALOR"), cxDBGridZyn::TTipoSumario::Soma}});
  t.grade->Visao()->SetSumariosRodape({{QStringLiteral("VALOR"), cxDBGridZyn::TTipoSumario::Soma}});
  // Drops the one sale of store 3, worth 300. Sul is left with two rows, and the view's footer
  // becomes 5 + 40 + 300 = 345.
  t.grade->Visao()->SetFiltro({QStringLiteral("LOJA"), cxDBGridZyn::TFiltroColuna::Personalizado, {},
                               QStringLiteral("menor que"), QStringLiteral("3")});
  // The groups must be open for their rows and for the group footer looked for on Norte's page, 10
  // + 30 = 40.
  t.grade->Visao()->ExpandeTudo(true);
  // With no report title given, this name is the caption looked for on the first page;
  // ImprimirCaption takes it off again below.
  t.grade->setAccessibleName(QStringLiteral("Vendas por região"));
  t.painel->ImprimirUmGrupoPorPagina = true;
  t.painel->fBtnImprimir->click();
  auto texto = testsupport::TextoPDF(t.pdf);
  if (!texto) GTEST_SKIP() << "poppler-utils (pdftotext) não instalado";
  // pdftotext ends each page with a form feed. Skipping empty parts drops the piece after the last
  // one, so the count is the number of pages.
  QStringList paginas = texto->split(u'\f', Qt::SkipEmptyParts);
  ASSERT_EQ(paginas.size(), 3) << texto->toStdString();
  EXPECT_TRUE(paginas[0].contains(QStringLiteral("Vendas por região")));
  EXPECT_TRUE(paginas[0].contains(QStringLiteral("REGIAO : Leste (1)")));
  EXPECT_TRUE(paginas[1].contains(QStringLiteral("REGIAO : Norte (2)")));
  EXPECT_TRUE(paginas[1].contains(QStringLiteral("40,00")));  // the group's footer
  EXPECT_FALSE(paginas[1].contains(QStringLiteral("Sul")));
  EXPECT_TRUE(paginas[2].contains(QStringLiteral("REGIAO : Sul (2)")));
  EXPECT_TRUE(paginas[2].contains(QStringLiteral("345,00")));  // the view's footer, at the end
  EXPECT_TRUE(paginas[2].contains(QStringLiteral("Filtro: LOJA menor que '3'")));
  for (const QString &p : paginas) EXPECT_TRUE(p.contains(QStringLiteral("Empresa: ")));

  // Without the option the groups run on; without group footers, footers and the filter bar those
  // rows stay off the paper.
  t.painel->ImprimirUmGrupoPorPagina = false;
  t.painel->ImprimirGroupFooters = false;
  t.painel->ImprimirFooters = false;
  t.painel->ImprimirFilterBar = false;
  t.painel->ImprimirCaption = false;
  // Prints over the same PDF, so the text has to be read again before it is compared.
  t.painel->Imprimir();
  texto = testsupport::TextoPDF(t.pdf);
  ASSERT_TRUE(texto);
  paginas = texto->split(u'\f', Qt::SkipEmptyParts);
  ASSERT_EQ(paginas.size(), 1);
  EXPECT_TRUE(paginas[0].contains(QStringLiteral("REGIAO : Sul (2)")));
  // One text for each option turned off: the group footer, the view's footer, the filter bar and
  // the caption.
  for (const char *fora : {"40,00", "345,00", "Filtro:", "Vendas por região"})
    EXPECT_FALSE(paginas[0].contains(QString::fromUtf8(fora))) << fora;
}

TEST(PainelGrade, ExportsWriteGroupRowsAsShownAndTheFooter) {
  Tela t;
  t.Concede({339});
  data::ClientDataSet vendas;
  Vendas(vendas);
  t.grade->SetDataSet(&vendas);
  t.Associa();
  t.grade->SetAgrupamento({QStringLiteral("REGIAO")});
  t.grade->Visao()->SetSumariosRodape({{QStringLiteral("VALOR"), cxDBGridZyn::TTipoSumario::Soma}});
  // With all groups closed, the view's rows are Leste 0, Norte 1 and Sul 2, so row 1 opens Norte.
  t.grade->Visao()->SetExpandido(1, true);  // Norte open, the others closed
  t.painel->fBtnExcel->click();
  ASSERT_EQ(t.abertos.size(), 1);
  const auto p = testsupport::LePlanilhaXLSX(t.abertos.first());
  if (!p) GTEST_SKIP() << "python3-openpyxl não instalado";
  const QStringList linhas = Linhas(*p);
  // A closed group gives only its own row, yet the footer still sums its records: 5 + 40 + 600 =
  // 645. Data cells are written as numbers (10), the footer as the text shown (645,00).
  EXPECT_EQ(linhas, (QStringList{"REGIAO|LOJA|VALOR", "REGIAO : Leste (1)||", "REGIAO : Norte (2)||", "Norte|2|10",
                                 "Norte|2|30", "REGIAO : Sul (3)||", "||645,00"}));
  t.painel->fBtnHTML->click();
  ASSERT_EQ(t.abertos.size(), 2);
  QFile html(t.abertos.last());
  ASSERT_TRUE(html.open(QIODevice::ReadOnly));
  const QString h = QString::fromUtf8(html.readAll());
  EXPECT_TRUE(h.contains(QStringLiteral("<td><b>REGIAO : Sul (3)</b>")));
  EXPECT_TRUE(h.contains(QStringLiteral("<b>645,00</b>")));
}

// The single-line export of a three-order grid (NOME left out) over items keyed by CODIGO, which
// stays hidden: ITEM, and VALOR when the rows carry one. Nothing when openpyxl is missing.
std::optional<QStringList> ExportaComItens(Tela &t, const std::vector<QVariantList> &linhas,
                                           const std::function<void()> &antes = {}) {
  t.Concede({339});
  t.Associa();
  data::ClientDataSet itens;
  itens.FieldDefs().Add(QStringLiteral("CODIGO"), data::FieldType::Integer);
  itens.FieldDefs().Add(QStringLiteral("ITEM"), data::FieldType::String, 10);
  // The first row decides for the whole list, so the list must not be empty and its rows must have
  // the same length.
  if (linhas.front().size() > 2) itens.FieldDefs().Add(QStringLiteral("VALOR"), data::FieldType::Float);
  itens.CreateDataSet();
  itens.FieldByName(QStringLiteral("CODIGO")).Visible = false;
  for (const QVariantList &l : linhas) itens.AppendRecord(l);
  t.grade->SetDetalhe(&itens, QStringLiteral("CODIGO"), QStringLiteral("CODIGO"));
  t.grade->hideColumn(1);
  // Runs after the detail level is attached and NOME is hidden, so what the caller changes acts on
  // the finished grid just before the export.
  if (antes) antes();
  t.painel->ExportaLinhaUnica(t.pasta.filePath(QStringLiteral("linha.xlsx")));
  EXPECT_EQ(t.abertos.size(), 1);
  // A returned empty list makes the caller's comparison fail, while the empty optional below makes
  // it skip. ASSERT cannot be used here, as it needs a function that returns void.
  if (t.abertos.size() != 1) return QStringList();
  const auto p = testsupport::LePlanilhaXLSX(t.abertos.first());
  if (!p) return std::nullopt;
  return Linhas(*p);
}

TEST(PainelGrade, SingleLineExportFlattensTheDetailLevel) {
  Tela t(3);
  const auto linhas = ExportaComItens(
      t,
      {{1, QStringLiteral("a")}, {3, QStringLiteral("b")}, {1, QStringLiteral("c")}, {1, QStringLiteral("d")}},
      [&t] {
        // Narrows the grid to order 3. Orders 1 and 2 are still expected in the sheet, which shows
        // that this export does not follow the filter as the plain ones follow the view.
        t.grade->Visao()->SetFiltro(
            {QStringLiteral("CODIGO"), cxDBGridZyn::TFiltroColuna::Lista, {QStringLiteral("3")}});
      });
  if (!linhas) GTEST_SKIP() << "python3-openpyxl não instalado";
  // Every master record of the dataset, three lines for three details, one alone for none.
  EXPECT_EQ(*linhas, (QStringList{"CODIGO|VALOR|ITEM", "1|10.5|a", "1|10.5|c", "1|10.5|d", "2|21|", "3|31.5|b"}));
}

// An order's VALOR and its items' VALOR: each column shows its own level's value, and the items'
// column of an order without items stays empty.
TEST(PainelGrade, SingleLineExportKeepsEachLevelsValueUnderItsOwnColumn) {
  Tela t(3);
  // 45.90 in three items of 15.30 for the first order, one item for the third, none for the second.
  const auto linhas = ExportaComItens(t, {{1, QStringLiteral("a"), 15.3},
                                          {3, QStringLiteral("b"), 45.9},
                                          {1, QStringLiteral("c"), 15.3},
                                          {1, QStringLiteral("d"), 15.3}});
  if (!linhas) GTEST_SKIP() << "python3-openpyxl não instalado";
  // Both levels have a field called VALOR, so matching by name alone would put 10.5 in both
  // columns of the first order. Order 2 has no items and ends in two empty cells.
  EXPECT_EQ(*linhas, (QStringList{"CODIGO|VALOR|ITEM|VALOR", "1|10.5|a|15.3", "1|10.5|c|15.3", "1|10.5|d|15.3",
                                  "2|21||", "3|31.5|b|45.9"}));
}

TEST(PainelGrade, PrintMenuTakesTheButtonsPlace) {
  Tela t;
  t.Concede({340});
  t.Associa();
  QMenu menu;
  t.painel->SetPopUpImprimir(&menu);
  QMenu *mostrado = nullptr;
  t.aoMostrarMenu = [&](QMenu &m) { mostrado = &m; };
  t.painel->fBtnImprimir->click();
  EXPECT_EQ(mostrado, &menu);
  // With a menu set, the click only offers it; nothing is printed until an entry acts.
  EXPECT_FALSE(QFileInfo::exists(t.pdf));
  t.painel->Imprimir();  // the public print skips the right check and the menu
  EXPECT_TRUE(QFileInfo::exists(t.pdf));
}

TEST(PainelGrade, RowByRowExpandAsksPastFiftyAndStopsOnCancel) {
  // The progress text of the next test counts to the rows less one. By that count 51 rows make 50
  // actions, still without a question, and 52 rows make 51, the first number past fifty.
  for (const auto &[linhas, pergunta] : {std::pair{51, false}, std::pair{52, true}}) {
    Tela t(linhas);
    t.Associa();
    t.painel->TipoAgrupaExpande = teMasterDetail;
    t.dlg.Answer(dialogs::mrNo);
    // Nothing is grouped, so the association left the button disabled, and click() on a disabled
    // button does nothing.
    t.painel->fBtnDesagrupa->setEnabled(true);
    t.painel->fBtnDesagrupa->click();
    EXPECT_EQ(t.dlg.Shown().size(), pergunta ? 1 : 0) << linhas;
    if (pergunta) {
      EXPECT_EQ(t.dlg.Last().text, QStringLiteral("Esta operação pode ser demorada!\nDeseja Prosseguir?"));
    }
    EXPECT_TRUE(t.painel->fPanelMsg->isHidden());
  }
}

TEST(PainelGrade, CollapseAndExpandFollowTheGroupingAndShowTheirProgress) {
  Tela t(3);
  t.Associa();
  EXPECT_FALSE(t.painel->fBtnDesagrupa->isEnabled());  // nothing grouped, no group-by box
  t.grade->SetAgrupamento({QStringLiteral("CODIGO")});
  t.Associa();
  EXPECT_TRUE(t.painel->fBtnDesagrupa->isEnabled());
  t.grade->SetAgrupamento({});
  t.grade->SetMostraCaixaAgrupamento(true);
  // Updates the two buttons without a new association. The group-by box alone is enough to enable
  // them, even with no column grouped.
  t.painel->AjustaOpcoesAgrupamento();
  EXPECT_TRUE(t.painel->fBtnAgrupa->isEnabled());

  data::ClientDataSet itens;
  itens.FieldDefs().Add(QStringLiteral("CODIGO"), data::FieldType::Integer);
  itens.FieldDefs().Add(QStringLiteral("ITEM"), data::FieldType::String, 10);
  itens.CreateDataSet();
  itens.AppendRecord({1, QStringLiteral("a")});
  itens.AppendRecord({3, QStringLiteral("b")});
  t.grade->SetDetalhe(&itens, QStringLiteral("CODIGO"), QStringLiteral("CODIGO"));
  t.grade->SetAgrupamento({QStringLiteral("NOME")});
  cxDBGridZyn::TVisaoGrade &v = *t.grade->Visao();
  ASSERT_EQ(v.rowCount(), 3);  // three closed groups
  QStringList progresso;
  QTimer espia;
  // A timer at 0 fires whenever events are processed. It can catch each text only because the
  // panel lets events run between one row and the next; without that the list would stay empty or
  // incomplete.
  QObject::connect(&espia, &QTimer::timeout, [&] {
    if (t.painel->fPanelMsg->isVisible() && !progresso.contains(t.painel->fPanelMsg->text()))
      progresso << t.painel->fPanelMsg->text();
  });
  espia.start(0);
  // The spy asks isVisible, which is true only inside a window that is shown.
  t.janela.show();
  // Groups only: the data controller opens them all at once, no row-by-row pass.
  t.painel->TipoAgrupaExpande = teGrupo;
  t.painel->fBtnDesagrupa->click();
  // Three groups and the one record inside each.
  EXPECT_EQ(v.rowCount(), 6);
  EXPECT_TRUE(progresso.isEmpty());
  t.painel->fBtnAgrupa->click();
  EXPECT_EQ(v.rowCount(), 3);
  // Everything: groups, then each row in turn with its master records' details.
  t.painel->TipoAgrupaExpande = teTodos;
  t.painel->fBtnDesagrupa->click();
  // The six rows of the opened groups are numbered 0 to 5. The detail rows that appear along the
  // way do not raise the total.
  EXPECT_EQ(progresso, (QStringList{"Ação 0 de 5", "Ação 1 de 5", "Ação 2 de 5", "Ação 3 de 5", "Ação 4 de 5",
                                    "Ação 5 de 5"}));
  int detalhes = 0;
  for (int l = 0; l < v.rowCount(); ++l) detalhes += v.TipoLinha(l) == cxDBGridZyn::TVisaoGrade::Detalhe;
  // Three detail rows are expected for three master records, though only codes 1 and 3 have items.
  EXPECT_EQ(detalhes, 3);
  EXPECT_TRUE(t.painel->fPanelMsg->isHidden());
  t.painel->fBtnAgrupa->click();
  EXPECT_EQ(v.rowCount(), 3);
  // Three rows alone would also be true of masters left open inside closed groups, so each master
  // is checked for itself.
  for (int r = 0; r < 3; ++r) EXPECT_FALSE(v.MestreExpandido(r));
}

TEST(PainelGrade, SaveAndRestoreDefaultAndNamedLayouts) {
  Tela t;
  t.Associa();
  QHeaderView *h = t.grade->horizontalHeader();
  h->moveSection(2, 0);
  t.painel->fBtnSalvarConf->click();
  EXPECT_TRUE(t.Mensagens().isEmpty());
  EXPECT_EQ(t.LinhasSalvas(), 1);
  // Puts VALOR back at the end, so that the restore has something to undo.
  h->moveSection(0, 2);
  t.painel->fBtnRestaurarConf->click();
  EXPECT_EQ(t.grade->Modelo()->NomeCampo(h->logicalIndex(0)), QStringLiteral("VALOR"));

  // A second layout saved under number 7: the menus list both.
  t.grade->Contador = 7;
  // NOME is logical column 1; visualIndex finds where it stands now, since the restored layout
  // moved it.
  h->moveSection(h->visualIndex(1), 0);  // NOME first
  ASSERT_TRUE(t.grade->GravaPadraoGrid(false));
  t.painel->MontaMenusConfiguracao();
  QStringList salvar, abrir;
  for (QAction *a : t.painel->fPopUpSalvarConf->actions()) salvar << a->text();
  for (QAction *a : t.painel->fPopUpAbrirConf->actions()) abrir << a->text();
  // The layout saved under 7 was given no description, and the menu shows it by the grid's view
  // name in upper case.
  EXPECT_EQ(salvar, (QStringList{QStringLiteral("Gravar \"CONFIGURAÇÃO PADRÃO\""),
                                 QStringLiteral("Gravar \"CXGRDBTBLVWRESULTADO\"")}));
  EXPECT_EQ(abrir, (QStringList{QStringLiteral("Abrir \"CONFIGURAÇÃO PADRÃO\""),
                                QStringLiteral("Abrir \"CXGRDBTBLVWRESULTADO\"")}));
  // Opening the default one from the menu.
  t.painel->fPopUpAbrirConf->actions().at(0)->trigger();
  // Opening a layout also makes its number the current one, the number under which GravaPadraoGrid
  // saves next.
  EXPECT_EQ(t.grade->Contador, 0);
  EXPECT_EQ(t.grade->Modelo()->NomeCampo(h->logicalIndex(0)), QStringLiteral("VALOR"));
  t.painel->fPopUpAbrirConf->actions().at(1)->trigger();
  EXPECT_EQ(t.grade->Contador, 7);
  EXPECT_EQ(t.grade->Modelo()->NomeCampo(h->logicalIndex(0)), QStringLiteral("NOME"));
}

// A named layout that cannot be saved or opened from the right-click menus says so, as the save
// and restore buttons do; the user is never left believing it was written or applied.
TEST(PainelGrade, NamedLayoutMenusTellWhenTheyFail) {
  Tela t;
  t.Associa();
  t.grade->Contador = 7;
  ASSERT_TRUE(t.grade->GravaPadraoGrid(false));
  t.painel->MontaMenusConfiguracao();
  // No default layout is saved in this test, so the single entry of each menu is number 7 and
  // index 0 below means that one.
  ASSERT_EQ(t.painel->fPopUpSalvarConf->actions().size(), 1);
  ASSERT_EQ(t.painel->fPopUpAbrirConf->actions().size(), 1);
  struct Caso {
    QMenu *menu;
    const char *mensagem;
  };
  // The row removed since the menu was built (another session of the user): saving over it
  // writes nothing, and says so.
  t.db.Connection().ExecuteDirect(QStringLiteral("delete from GER_GRID_USUARIO where CONTADOR = 7"));
  t.dlg.Clear();
  t.painel->fPopUpSalvarConf->actions().at(0)->trigger();
  EXPECT_EQ(t.Mensagens(), QStringList{QString::fromUtf8("Não foi possível gravar a configuração!")});
  EXPECT_EQ(t.LinhasSalvas(), 0);
  // Puts the row back, so that the failures below come from the closed connection and not from a
  // missing row.
  ASSERT_TRUE(t.grade->GravaPadraoGrid(false));
  // No connection: the grid answers false.
  t.db.Connection().Close();
  for (const Caso &c : {Caso{t.painel->fPopUpSalvarConf, "Não foi possível gravar a configuração!"},
                        Caso{t.painel->fPopUpAbrirConf, "Não foi possível restaurar a configuração!"}}) {
    SCOPED_TRACE(c.mensagem);
    t.dlg.Clear();
    c.menu->actions().at(0)->trigger();
    EXPECT_EQ(t.Mensagens(), QStringList{QString::fromUtf8(c.mensagem)});
  }
  t.db.Connection().Open();
  // The table gone: the grid raises, and its message is shown rather than dropped.
  t.db.Connection().ExecuteDirect(QStringLiteral("drop table GER_GRID_USUARIO"));
  for (const Caso &c : {Caso{t.painel->fPopUpSalvarConf, "Erro ao gravar as configurações da grade!"},
                        Caso{t.painel->fPopUpAbrirConf, "Erro ao restaurar as configurações da grade!"}}) {
    SCOPED_TRACE(c.mensagem);
    t.dlg.Clear();
    c.menu->actions().at(0)->trigger();
    ASSERT_EQ(t.Mensagens().size(), 1);
    // Only the beginning is compared, because the cause given by the database follows it.
    EXPECT_TRUE(t.Mensagens().at(0).startsWith(QString::fromUtf8(c.mensagem))) << t.Mensagens().at(0).toStdString();
  }
}

TEST(PainelGrade, MaintenanceFormKeepsTheSavedLayouts) {
  Tela t;
  t.Associa();
  int vezes = 0;
  t.aoExecutarModal = [&](QDialog &d) {
    ++vezes;
    // The cast to a reference throws if some other dialog arrives, so a wrong form cannot pass
    // unnoticed.
    auto &f = dynamic_cast<TfrmMntcxDBGridConfiguracao &>(d);
    EXPECT_EQ(frmMntcxDBGridConfiguracao, &f);
    data::ClientDataSet &ds = f.cdsConfiguracao;
    // No saved rows: the default layout was saved first, and the form stands on it.
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CONTADOR")).AsInteger(), 0);
    EXPECT_FALSE(f.edtCodConfiguracao->isEnabled());
    EXPECT_FALSE(f.edtDesConfiguracao->isEnabled());
    EXPECT_FALSE(f.memObsPadrao->isHidden());
    EXPECT_TRUE(f.btnOutrasConfiguracoes->isEnabled());  // the grid runs on this one

    // A new row without a description is refused and stays in insert.
    f.navGeral[TfrmMntcxDBGridConfiguracao::nbInsert]->click();
    EXPECT_TRUE(f.edtCodConfiguracao->isEnabled());
    f.edtCodConfiguracao->setText(QStringLiteral("5"));
    // setText does not emit textEdited, which Qt keeps for the user's own typing. The form learns
    // of a change through that signal, so the test sends it by hand after each setText.
    emit f.edtCodConfiguracao->textEdited(QStringLiteral("5"));
    f.navGeral[TfrmMntcxDBGridConfiguracao::nbPost]->click();
    EXPECT_EQ(t.Mensagens(), QStringList{QStringLiteral("Necessário informar o campo [Descrição]!")});
    EXPECT_EQ(ds.State(), data::DataSetState::Insert);
    f.edtDesConfiguracao->setText(QStringLiteral("Minha visão"));
    emit f.edtDesConfiguracao->textEdited(QStringLiteral("Minha visão"));
    f.navGeral[TfrmMntcxDBGridConfiguracao::nbPost]->click();
    EXPECT_EQ(ds.State(), data::DataSetState::Browse);
    // Nothing left pending: the post went on to the database and did not stop in the dataset's
    // memory.
    EXPECT_EQ(ds.ChangeCount(), 0);
    // Not the layout on the grid: no other settings for it.
    EXPECT_FALSE(f.btnOutrasConfiguracoes->isEnabled());
    f.btnAbrirConfiguracao->click();
    EXPECT_EQ(t.grade->Contador, 5);
    EXPECT_TRUE(f.btnOutrasConfiguracoes->isEnabled());

    // Other settings: a colour chosen and applied goes to the grid and into the row.
    bool mostrou = false;
    // Replaces the hook from inside the hook, as the form's second window is run through the same
    // one. The outer call goes on because the copy being executed is not touched.
    t.aoExecutarModal = [&](QDialog &outra) {
      mostrou = true;
      EXPECT_TRUE(f.pnlGrafico->isHidden());
      EXPECT_FALSE(f.pnlSumarizacaoGrupo->isHidden());
      f.CorPainelClick(f.pnlCorLinhaDetalhe);
      f.btnAplicar->click();
      return outra.result();
    };
    f.btnOutrasConfiguracoes->click();
    EXPECT_TRUE(mostrou);
    EXPECT_EQ(t.grade->cxEstiloLinha.Color, graphics::FromQColor(QColor(0x11, 0x22, 0x33)));
    // Applying changes the grid at once but only edits the row; the post below is what stores the
    // colour.
    EXPECT_EQ(ds.State(), data::DataSetState::Edit);
    f.navGeral[TfrmMntcxDBGridConfiguracao::nbPost]->click();
    EXPECT_TRUE(f.pnlConfiguracoes->isHidden());
    return int(QDialog::Accepted);
  };
  t.painel->fBtnDefault->click();
  EXPECT_EQ(vezes, 1);
  EXPECT_EQ(frmMntcxDBGridConfiguracao, nullptr);
  // The default layout saved as the form opened, and number 5 added by the test.
  EXPECT_EQ(t.LinhasSalvas(), 2);
  auto st = t.db.Connection().Prepare(QStringLiteral(
      "select DES_CONFIGURACAO, NOME_UNIT, NOME_GRID, CONFIGURACAO from GER_GRID_USUARIO where CONTADOR = 5"));
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  EXPECT_EQ(st->GetValue(0).toString(), QStringLiteral("Minha visão"));
  EXPECT_EQ(st->GetValue(1).toString(), QStringLiteral("FRMTESTE"));
  EXPECT_EQ(st->GetValue(2).toString(), QStringLiteral("CXGRDBTBLVWRESULTADO"));
  // The colour is written blue, green, red: red 0x11, green 0x22 and blue 0x33 give $00332211.
  EXPECT_TRUE(st->GetBytes(3).contains("<COR-BKG-LINHA>$00332211</COR-BKG-LINHA>"));
  st->CloseCursor();
  // The menus were rebuilt with the new row.
  EXPECT_EQ(t.painel->fPopUpAbrirConf->actions().size(), 2);
}

// The list is a view of the rows' cursor: a row whose post is refused keeps the cursor, and the list
// stays on that row rather than on the one clicked.
TEST(PainelGrade, MaintenanceListStaysOnARowThatCannotBePosted) {
  Tela t;
  t.Associa();
  // The grid ends on number 5, so the form opens on that layout, the second row of the list.
  for (int contador : {0, 5}) {
    t.grade->Contador = contador;
    ASSERT_TRUE(t.grade->GravaPadraoGrid(false));
  }
  t.aoExecutarModal = [&](QDialog &d) {
    auto &f = dynamic_cast<TfrmMntcxDBGridConfiguracao &>(d);
    data::ClientDataSet &ds = f.cdsConfiguracao;
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CONTADOR")).AsInteger(), 5);
    EXPECT_EQ(f.grdGeral->currentIndex().row(), 1);
    f.navGeral[TfrmMntcxDBGridConfiguracao::nbEdit]->click();
    // Two spaces count as no description.
    f.edtDesConfiguracao->setText(QStringLiteral("  "));
    emit f.edtDesConfiguracao->textEdited(QStringLiteral("  "));
    f.grdGeral->setCurrentIndex(f.grdGeral->model()->index(0, 0));  // the user clicks the default row
    EXPECT_EQ(t.Mensagens(), QStringList{QStringLiteral("Necessário informar o campo [Descrição]!")});
    EXPECT_EQ(ds.State(), data::DataSetState::Edit);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CONTADOR")).AsInteger(), 5);
    EXPECT_EQ(f.grdGeral->currentIndex().row(), 1);
    // Given a description, the move goes through.
    f.edtDesConfiguracao->setText(QStringLiteral("Vendas"));
    emit f.edtDesConfiguracao->textEdited(QStringLiteral("Vendas"));
    // Leaving a row under edit posts it first, so this same move now succeeds.
    f.grdGeral->setCurrentIndex(f.grdGeral->model()->index(0, 0));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CONTADOR")).AsInteger(), 0);
    EXPECT_EQ(f.grdGeral->currentIndex().row(), 0);
    return int(QDialog::Accepted);
  };
  t.painel->fBtnDefault->click();
  EXPECT_EQ(t.Mensagens().size(), 1);
}

// A row the database refuses says why and stays in edit mode: a second layout under a code already
// used (the key) was left unsaved without a word.
TEST(PainelGrade, MaintenanceFormSaysWhyTheDatabaseRefusedARow) {
  Tela t;
  t.Associa();
  for (int contador : {0, 5}) {
    t.grade->Contador = contador;
    ASSERT_TRUE(t.grade->GravaPadraoGrid(false));
  }
  t.aoExecutarModal = [&](QDialog &d) {
    auto &f = dynamic_cast<TfrmMntcxDBGridConfiguracao &>(d);
    data::ClientDataSet &ds = f.cdsConfiguracao;
    f.navGeral[TfrmMntcxDBGridConfiguracao::nbInsert]->click();
    f.edtCodConfiguracao->setText(QStringLiteral("5"));
    emit f.edtCodConfiguracao->textEdited(QStringLiteral("5"));
    f.edtDesConfiguracao->setText(QStringLiteral("Outra"));
    emit f.edtDesConfiguracao->textEdited(QStringLiteral("Outra"));
    f.navGeral[TfrmMntcxDBGridConfiguracao::nbPost]->click();
    EXPECT_EQ(t.Mensagens().size(), 1);
    // A plain if guards the access, since ASSERT would not compile in a lambda that returns int.
    if (!t.Mensagens().isEmpty())
      EXPECT_TRUE(t.Mensagens().at(0).startsWith(QStringLiteral("Não foi possível gravar a configuração!\n")))
          << t.Mensagens().at(0).toStdString();
    // The state is Edit, whereas a new row refused for its missing description stays in Insert.
    // The user can correct the code and post the same row again.
    EXPECT_EQ(ds.State(), data::DataSetState::Edit);
    // Given a free code, the same row goes in.
    f.edtCodConfiguracao->setText(QStringLiteral("6"));
    emit f.edtCodConfiguracao->textEdited(QStringLiteral("6"));
    f.navGeral[TfrmMntcxDBGridConfiguracao::nbPost]->click();
    EXPECT_EQ(t.Mensagens().size(), 1);
    EXPECT_EQ(ds.State(), data::DataSetState::Browse);
    EXPECT_EQ(ds.ChangeCount(), 0);
    return int(QDialog::Accepted);
  };
  t.painel->fBtnDefault->click();
  // Layouts 0 and 5 from the start and the new one under 6; the refused attempt left nothing
  // behind.
  EXPECT_EQ(t.LinhasSalvas(), 3);
}

// The group summaries of the other settings: the combo opens on the grid's setting, and Aplicar
// gives the grid the one chosen.
TEST(PainelGrade, OtherSettingsShowAndApplyTheGroupFooters) {
  Tela t;
  t.Associa();
  cxDBGridZyn::TVisaoGrade &v = *t.grade->Visao();
  v.SetSumariosGrupo({{QStringLiteral("VALOR"), cxDBGridZyn::TTipoSumario::Soma}});
  t.grade->SetAgrupamento({QStringLiteral("NOME")});  // five groups, closed
  const auto rodapes = [&v] {
    int n = 0;
    for (int l = 0; l < v.rowCount(); ++l) n += v.TipoLinha(l) == cxDBGridZyn::TVisaoGrade::RodapeGrupo;
    return n;
  };
  ASSERT_EQ(rodapes(), 0);
  // The combo opens on the grid's setting: at first footers under open groups only (2).
  const struct {
    // Each pass opens on the choice of the one before: 2, 1, 0. Choice 1 shows a footer for all
    // five closed groups, 0 shows none, and 2 shows none as long as the groups are closed.
    int mostrado, escolha, rodapes;
  } casos[] = {{2, 1, 5}, {1, 0, 0}, {0, 2, 0}};
  for (const auto &c : casos) {
    int mostrado = -1;
    t.aoExecutarModal = [&](QDialog &d) {
      auto &f = dynamic_cast<TfrmMntcxDBGridConfiguracao &>(d);
      // The first dialog is the maintenance form, the second its other settings, so the hook hands
      // over to another one. Each pass of the loop sets the first hook again.
      t.aoExecutarModal = [&](QDialog &outra) {
        mostrado = f.cbxExibirSumarizaGrupo->currentIndex();
        f.cbxExibirSumarizaGrupo->setCurrentIndex(c.escolha);
        f.btnAplicar->click();
        return outra.result();
      };
      f.btnOutrasConfiguracoes->click();
      // Applying leaves the saved row in edit, and this drops that edit. The grid keeps the
      // applied setting, as the count below and the next pass show.
      f.navGeral[TfrmMntcxDBGridConfiguracao::nbCancel]->click();
      return int(QDialog::Accepted);
    };
    t.painel->fBtnDefault->click();
    EXPECT_EQ(mostrado, c.mostrado) << c.escolha;
    EXPECT_EQ(rodapes(), c.rodapes) << c.escolha;
  }
  // Opening the groups tells choice 2 from choice 0, which both gave no footers while the groups
  // were closed.
  v.ExpandeTudo(true);
  EXPECT_EQ(rodapes(), 5);  // "Exibir Quanto Expandido"
}

TEST(PainelGrade, ChartShowsTheSeriesOfItsKind) {
  Tela t;
  t.Associa();
  QStackedWidget pilha;
  // A first page in front of the chart, so that the click has to bring the chart's page forward.
  auto *outra = new QWidget;
  auto *grafico = new GraficoZyn::TcxGridDBChartView;
  pilha.addWidget(outra);
  pilha.addWidget(grafico);
  grafico->SetDataSet(&t.ds);
  grafico->CampoCategoria = QStringLiteral("NOME");
  grafico->AdicionaSerie(QStringLiteral("TOTAL_VLR"), QStringLiteral("VALOR"));
  grafico->AdicionaSerie(QStringLiteral("TOTAL_QTD"), QStringLiteral("CODIGO"));
  // Reads the same field as TOTAL_VLR, so the two can be told apart only by the series' names and
  // not by their data.
  grafico->AdicionaSerie(QStringLiteral("MARGEM_PER"), QStringLiteral("VALOR"));
  t.painel->Grafico = grafico;
  const std::pair<gTipoGrafico, QStringList> casos[] = {
      {gPercentuais, {QStringLiteral("MARGEM_PER")}},
      {gValor, {QStringLiteral("TOTAL_VLR")}},
      {gTodos, {QStringLiteral("TOTAL_VLR"), QStringLiteral("TOTAL_QTD"), QStringLiteral("MARGEM_PER")}}};
  for (const auto &[tipo, visiveis] : casos) {
    t.painel->TipoGrafico = tipo;
    t.painel->fBtnGrafico->click();
    QStringList r;
    for (const QString &s : grafico->NomesSeries())
      if (grafico->SerieVisivel(s)) r << s;
    EXPECT_EQ(r, visiveis);
  }
  EXPECT_EQ(pilha.currentWidget(), grafico);
  EXPECT_FALSE(grafico->chart()->legend()->isVisible());
}

// A chart of the values by name over the screen's rows, added to its grid.
GraficoZyn::TcxGridDBChartView *GraficoDeValores(Tela &t) {
  auto *grafico = new GraficoZyn::TcxGridDBChartView(&t.janela);
  grafico->SetDataSet(&t.ds);
  grafico->CampoCategoria = QStringLiteral("NOME");
  grafico->AdicionaSerie(QStringLiteral("TOTAL_VLR"), QStringLiteral("VALOR"));
  // The grid must know the chart, as it is through the grid that the legend position of a
  // configuration text reaches it.
  t.grade->AdicionaGrafico(grafico);
  return grafico;
}

// The value captions follow the grid's legend style, restored from the configuration text.
TEST(PainelGrade, ChartCaptionsFollowTheGridsLegendPosition) {
  Tela t(3);
  auto *grafico = GraficoDeValores(t);
  auto legenda = [&](const char *valor) {
    t.grade->AplicaConfiguracaoAuxiliar(QByteArray("<CONFIGURACAO>\r\n<LEG-BKG-VALOR>") + valor +
                                        "</LEG-BKG-VALOR>\r\n</CONFIGURACAO>\r\n");
  };
  // Looked up again at each use, because changing the diagram changes the kind of series and an
  // old pointer could be stale. The cast gives null when the first series is of another kind.
  auto barras = [&] { return qobject_cast<QAbstractBarSeries *>(grafico->chart()->series().value(0)); };
  auto fatia = [&] { return qobject_cast<QPieSeries *>(grafico->chart()->series().value(0))->slices().value(0); };
  legenda("2");
  ASSERT_TRUE(barras());
  EXPECT_TRUE(barras()->isLabelsVisible());
  EXPECT_EQ(barras()->labelsPosition(), QAbstractBarSeries::LabelsInsideBase);
  grafico->SetDiagrama(GraficoZyn::TcxGridDBChartView::dgBarras);
  EXPECT_TRUE(qobject_cast<QHorizontalBarSeries *>(barras()));
  EXPECT_EQ(barras()->labelsPosition(), QAbstractBarSeries::LabelsInsideBase);
  grafico->SetDiagrama(GraficoZyn::TcxGridDBChartView::dgPizza);
  EXPECT_TRUE(fatia()->isLabelVisible());
  EXPECT_EQ(fatia()->labelPosition(), QPieSlice::LabelOutside);
  // On a pie, positions 2 and 4 both put the caption outside the slice. They differ in the arm:
  // none for 2, some length for 4.
  EXPECT_EQ(fatia()->labelArmLengthFactor(), 0.0);
  legenda("4");
  EXPECT_EQ(fatia()->labelPosition(), QPieSlice::LabelOutside);
  EXPECT_GT(fatia()->labelArmLengthFactor(), 0.0);
  legenda("9");  // no such position: the captions stay
  EXPECT_EQ(grafico->PosicaoValores(), 4);
  grafico->SetDiagrama(GraficoZyn::TcxGridDBChartView::dgLinhas);
  legenda("0");
  // Position 0 turns the captions off. On lines, position 3 is then checked only for turning them
  // on again.
  EXPECT_FALSE(qobject_cast<QLineSeries *>(grafico->chart()->series().value(0))->pointLabelsVisible());
  legenda("3");
  EXPECT_TRUE(qobject_cast<QLineSeries *>(grafico->chart()->series().value(0))->pointLabelsVisible());
}

// Going back to the design puts the legend style's tag back to 0 but leaves the charts' value
// captions where they were: they follow the tag again only at the next restore.
TEST(PainelGrade, ClearingTheLayoutLeavesTheChartCaptions) {
  Tela t(3);
  auto *grafico = GraficoDeValores(t);
  t.grade->RestauraConfiguracaoPadrao();  // the view's design snapshot, as its first paint takes it
  // One setting of each sort: a colour, which the clearing below takes back, and a legend
  // position, which the chart keeps.
  t.grade->AplicaConfiguracaoAuxiliar(
      QByteArray("<CONFIGURACAO>\r\n<COR-BKG-LINHA>clYellow</COR-BKG-LINHA>\r\n<LEG-BKG-VALOR>3</LEG-BKG-VALOR>\r\n"
                 "</CONFIGURACAO>\r\n"));
  ASSERT_EQ(grafico->PosicaoValores(), 3);
  t.grade->LimpaConfiguracao();
  EXPECT_EQ(t.grade->cxEstiloGraficoLegenda.Tag, 0);
  EXPECT_EQ(t.grade->cxEstiloLinha.Color, graphics::clDefault);
  EXPECT_EQ(grafico->PosicaoValores(), 3);
  // The colours are back on the grid at once.
  EXPECT_EQ(t.grade->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
}

TEST(PainelGrade, GridChooserListsTheContainersGrids) {
  Tela t;
  auto *caixa = new QWidget(&t.janela);
  auto *l = new QVBoxLayout(caixa);
  auto *g1 = new TcxDBGridZyn;
  g1->setObjectName(QStringLiteral("cxgrdClientes"));
  g1->setAccessibleName(QStringLiteral("Clientes"));
  l->addWidget(g1);
  // Without a grid, the container's first grid is taken; with one grid only the image stays hidden.
  t.painel->SetComponentePaiGrid(caixa);
  EXPECT_EQ(t.painel->cxDBGridZyn(), g1);
  EXPECT_TRUE(t.painel->fImgGrid->isHidden());
  auto *g2 = new TcxDBGridZyn;
  g2->setObjectName(QStringLiteral("cxgrdVeiculos"));
  l->addWidget(g2);
  // Called again so that the grid added to the container since the first call is counted.
  t.painel->SetComponentePaiGrid(caixa);
  EXPECT_FALSE(t.painel->fImgGrid->isHidden());
  // The image stands before the buttons and pushes them right by its own width and the usual gap
  // of 2.
  EXPECT_EQ(t.painel->fBtnDefault->x(), t.painel->fImgGrid->x() + t.painel->fImgGrid->width() + 2);
  QStringList itens;
  t.aoMostrarMenu = [&](QMenu &m) {
    // The star marks the grid in use. The second grid has no accessible name, so it is listed by
    // its object name.
    for (QAction *a : m.actions()) itens << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
    m.actions().at(1)->trigger();
  };
  t.painel->ImgGridClick();
  EXPECT_EQ(itens, (QStringList{QStringLiteral("Clientes*"), QStringLiteral("cxgrdVeiculos")}));
  EXPECT_EQ(t.painel->cxDBGridZyn(), g2);
}

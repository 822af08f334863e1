// Screen values on a real database: scheduled-process settings saved and restored for every
// control class (and dates rolled forward by period mode), the period movement archive (status
// movements, exported file, stored screen and change log) and the form configuration file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include "common/zynutils/Datas.h"
#include "common/zynutils/QDUtils01.h"
#include "components/aguarde/JanelaAguarde.h"
#include "components/campodata/DatePicker.h"
#include "components/controles/CheckListBox.h"
#include "components/controles/LookupCombo.h"
#include "components/controles/RadioGroup.h"
#include "components/editselregistro/EditSelRegistro.h"
#include "components/gradeselecao/DBGridZyn.h"
#include "components/mesano/MAEdit.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/Skins.h"
#include "tests/core/ConexaoFixture.h"

namespace {

TDateTime D(int a, int m, int d) { return runtime::EncodeDate(a, m, d); }

// The object name set here is the key under which a control's value is stored, so the names passed
// in turn up word for word in the texts the tests expect. The parent owns the widget that is
// returned.
template <class W>
W *Cria(QWidget *pai, const char *nome) {
  auto *w = new W(pai);
  w->setObjectName(QString::fromLatin1(nome));
  return w;
}

// A screen with one control of each class in nested containers (a panel, a group box, a tab
// page, a panel inside the page), one control outside the saved area and a grid over a dataset.
struct Tela {
  // Root of the widget tree. The raw pointers below are its descendants, so Qt deletes them with
  // it and nothing here is deleted by hand.
  QWidget form;
  QFrame *pnlFiltros;
  QLineEdit *edt, *edtFora;
  QCheckBox *chk;
  QRadioButton *rdb;
  QComboBox *cbo, *cboVazio, *cxc;
  QSpinBox *spn;
  Controles::TCheckListBox *clb, *clbVazia;
  QListWidget *lbx;
  Controles::TRadioGroup *rgp;
  Controles::TDBLookupComboBox *lkp;
  EditSelRegistro::TEditSelRegistro *esr;
  MAEdit::TMesAnoEdit *mae, *maeOculto;
  QPlainTextEdit *mmo;
  DatePicker::TDatePicker *dtp;
  data::ClientDataSet cdsItens{QStringLiteral("cdsItens")};
  DBGridZyn::TDBGridZyn *grd;

  // The order of creation is part of the expectations: values are stored in a walk that goes down
  // into each container in turn, so the texts run edtFora, edt, chk, rdb, cbo and so on. Moving a
  // line here changes the expected strings of several tests.
  Tela() {
    form.setObjectName(QStringLiteral("frmTeste"));
    edtFora = Cria<QLineEdit>(&form, "edtFora");
    pnlFiltros = Cria<QFrame>(&form, "pnlFiltros");
    edt = Cria<QLineEdit>(pnlFiltros, "edt");
    // The HelpKeyword is the label under which a change is logged. The spaces around it are
    // deliberate: the change log must show "Nome do cliente" without them. A control with no
    // keyword, such as cbo, is logged by its object name.
    edt->setProperty("HelpKeyword", QStringLiteral("  Nome do cliente "));
    auto *gbx = Cria<QGroupBox>(pnlFiltros, "gbxOpcoes");
    chk = Cria<QCheckBox>(gbx, "chk");
    chk->setProperty("HelpKeyword", QStringLiteral("Somente ativos"));
    rdb = Cria<QRadioButton>(gbx, "rdb");
    cbo = Cria<QComboBox>(gbx, "cbo");
    cbo->addItems({QStringLiteral("Zero"), QStringLiteral("Um"), QStringLiteral("Dois")});
    // Has items but ends up with none selected, which checks that index -1 is stored and restored
    // as a value of its own and not taken for a missing entry.
    cboVazio = Cria<QComboBox>(gbx, "cboVazio");
    cboVazio->addItems({QStringLiteral("a"), QStringLiteral("b")});
    cxc = Cria<QComboBox>(gbx, "cxc");
    // Being editable is what sets this combo apart: the schedule keeps its free text, while the
    // period archive leaves it out.
    cxc->setEditable(true);
    auto *pgc = Cria<QTabWidget>(pnlFiltros, "pgcAbas");
    // Created without a parent because addTab hands the page to the tab widget, which owns it from
    // then on.
    auto *tab = Cria<QWidget>(nullptr, "tabDados");
    pgc->addTab(tab, QStringLiteral("Dados"));
    spn = Cria<QSpinBox>(tab, "spn");
    spn->setRange(0, 1000);
    dtp = Cria<DatePicker::TDatePicker>(tab, "dtp");
    auto *pnlListas = Cria<QFrame>(tab, "pnlListas");
    clb = Cria<Controles::TCheckListBox>(pnlListas, "clb");
    clb->AdicionaItem(QStringLiteral("Item 1"));
    clb->AdicionaItem(QStringLiteral("Item 2"));
    // Left without items on purpose. A check list is stored as one entry per item, so this one
    // must leave no trace in the stored text.
    clbVazia = Cria<Controles::TCheckListBox>(pnlListas, "clbVazia");
    lbx = Cria<QListWidget>(pnlListas, "lbx");
    rgp = Cria<Controles::TRadioGroup>(pnlListas, "rgp");
    rgp->SetItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    rgp->setProperty("HelpKeyword", QStringLiteral("Ordem"));
    lkp = Cria<Controles::TDBLookupComboBox>(pnlListas, "lkp");
    lkp->AdicionaItem(10, QStringLiteral("Dez"));
    lkp->AdicionaItem(20, QStringLiteral("Vinte"));
    esr = Cria<EditSelRegistro::TEditSelRegistro>(pnlListas, "esr");
    mae = Cria<MAEdit::TMesAnoEdit>(pnlListas, "mae");
    maeOculto = Cria<MAEdit::TMesAnoEdit>(pnlListas, "maeOculto");
    // No test shows the form, so isVisible() would be false for every control on it. The explicit
    // hide() is what tells this one from its siblings.
    maeOculto->hide();
    mmo = Cria<QPlainTextEdit>(pnlListas, "mmo");
    cdsItens.FieldDefs().Add(QStringLiteral("CODIGO"), data::FieldType::Integer);
    cdsItens.FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 40);
    cdsItens.CreateDataSet();
    // The grid hangs from the form and not from pnlFiltros, so the schedule tests get no entry for
    // it. In the archive its rows are kept under the name of the dataset, cdsItens, not under
    // grdItens.
    grd = Cria<DBGridZyn::TDBGridZyn>(&form, "grdItens");
    grd->GravarEstado = false;
    grd->SetDataSet(&cdsItens);
  }

  // Sets the values that ConfereArquivados looks for afterwards. The list box and the dataset are
  // appended to, not replaced, so a second call without Limpa in between would double their rows.
  void Preenche() {
    edt->setText(QStringLiteral("Olá"));
    edtFora->setText(QStringLiteral("fora"));
    chk->setChecked(true);
    rdb->setChecked(true);
    cbo->setCurrentIndex(2);
    cboVazio->setCurrentIndex(-1);
    cxc->setCurrentText(QStringLiteral("livre"));
    spn->setValue(42);
    dtp->SetDate(D(2026, 3, 9));
    clb->SetChecked(1, true);
    lbx->addItems({QStringLiteral("x"), QStringLiteral("y")});
    rgp->SetItemIndex(0);
    lkp->SetKeyValue(20);
    esr->SetText(QStringLiteral("123"));
    mae->SetText(QStringLiteral("03/2026"));
    maeOculto->SetText(QStringLiteral("04/2026"));
    mmo->setPlainText(QStringLiteral("um\ndois"));
    cdsItens.AppendRecord({1, QStringLiteral("Pneu")});
    cdsItens.AppendRecord({2, QStringLiteral("Óleo")});
  }

  // Gives each control a value other than the one from Preenche, so a control that a restore skips
  // shows up as a failure instead of passing on its old content. The check list is inverted item
  // by item: item 0 goes on and item 1 goes off.
  void Limpa() {
    for (QLineEdit *e : {edt, edtFora}) e->setText(QStringLiteral("?"));
    chk->setChecked(false);
    // This works because rdb is the only radio button in its group box. With a second one beside
    // it, Qt would refuse to uncheck the checked button of an auto-exclusive group.
    rdb->setChecked(false);
    cbo->setCurrentIndex(0);
    cboVazio->setCurrentIndex(1);
    cxc->setCurrentText(QStringLiteral("?"));
    spn->setValue(1);
    dtp->SetDate(D(2000, 1, 1));
    clb->SetChecked(1, false);
    clb->SetChecked(0, true);
    lbx->clear();
    rgp->SetItemIndex(2);
    lkp->SetKeyValue(10);
    esr->SetText(QStringLiteral("?"));
    mae->SetText(QStringLiteral("01/2000"));
    maeOculto->SetText(QStringLiteral("01/2000"));
    mmo->setPlainText(QStringLiteral("?"));
    cdsItens.EmptyDataSet();
  }

  // The values of Preenche on the classes both stores keep.
  void ConfereArquivados() const {
    // The outside edit, the radio button, the editable combo, the month edits and the grid are not
    // checked here, since the two stores treat them differently. Each test checks those by itself.
    EXPECT_EQ(edt->text(), "Olá");
    EXPECT_TRUE(chk->isChecked());
    EXPECT_EQ(cbo->currentIndex(), 2);
    EXPECT_EQ(cboVazio->currentIndex(), -1);
    EXPECT_EQ(spn->value(), 42);
    EXPECT_EQ(dtp->Date(), D(2026, 3, 9));
    EXPECT_FALSE(clb->Checked(0));
    EXPECT_TRUE(clb->Checked(1));
    // item(1) is null when the list comes back short, so this check has to be fatal. It leaves
    // only this method; the calling test goes on.
    ASSERT_EQ(lbx->count(), 2);
    EXPECT_EQ(lbx->item(1)->text(), "y");
    EXPECT_EQ(rgp->ItemIndex(), 0);
    // Compared as text because the key was set as the number 20 but is stored as characters, and
    // the restore may hand back either type.
    EXPECT_EQ(lkp->KeyValue().toString(), "20");
    EXPECT_EQ(esr->Text(), "123");
    EXPECT_EQ(mmo->toPlainText(), "um\ndois");
  }

  // Searches the application's top-level widgets by type. Hidden windows are in that list too, so
  // false means that the waiting window is gone, not just out of sight.
  bool AguardeAberta() const {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (dynamic_cast<Aguarde::TJanelaAguarde *>(w)) return true;
    return false;
  }
};

class ValoresTela : public ConexaoBanco {
 protected:
  // Tabela is pasted in after "from", so it may also be a whole join, as the test of GravaConfig
  // uses it. The default condition only keeps the "where" valid.
  int Conta(const QString &Tabela, const QString &Condicao = QStringLiteral("1 = 1")) {
    return Le(QStringLiteral("select count(*) from ") + Tabela + QStringLiteral(" where ") + Condicao).toInt();
  }
  QString Texto(const QString &sql) { return Le(sql).toString(); }

  // Declared before escopo, which refers to it: members are destroyed in reverse order, so the
  // scope ends while the script still exists.
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
};

// The one period used by the archive tests. Company 1 and dealership 2 do not vary either, so a
// test that needs a second, separate period changes the menu number.
const TDateTime kIni = D(2026, 5, 1), kFim = D(2026, 5, 31);

}  // namespace

// --- scheduled-process settings ---------------------------------------------------------------

TEST_F(ValoresTela, AgendaGuardaERestauraCadaClasseNosContainersDaArea) {
  TdmFuncoesGerais funcoes;
  Tela t;
  t.Preenche();
  // The flag true saves the row and false, further down, deletes it. The row is found by menu 500
  // and counter 3, which the query on CONFIGURACAO below confirms.
  funcoes.GravaAgenda(&t.form, t.pnlFiltros, true, 3, 500, QStringLiteral("btnExecuta"));

  // Each entry is name||value;; with check lists spread over one entry per item, keyed by the
  // item's caption. The list box ends each line with a line break, the last one included, while
  // the memo has breaks only between its lines.
  const QString esperado = QStringLiteral(
      "edt||Olá;;chk||True;;rdb||True;;cbo||2;;cboVazio||-1;;cxc||livre;;spn||42;;dtp||09/03/2026;;"
      "clb[Item 1]||False;;clb[Item 2]||True;;lbx||x\r\ny\r\n;;rgp||0;;lkp||20;;esr||123;;mae||03/2026;;"
      "mmo||um\r\ndois;;");
  EXPECT_EQ(funcoes.Config, esperado);  // no entry for the empty check list nor the hidden month
  EXPECT_EQ(Texto(QStringLiteral("select CONFIGURACAO from GER_AGENDAMENTO where MENU = 500 and CONTADOR = 3")),
            esperado);
  // Besides the names passed in, the row takes company 1, dealership 2 and user 7 from the
  // session. The values from SITUACAO onwards are what a new row starts with, and the second save
  // below shows which of them are kept.
  EXPECT_EQ(Texto(QStringLiteral("select FORMULARIO || '|' || PANEL || '|' || BOTAO || '|' || EMPRESA || '|' || "
                                 "REVENDA || '|' || USUARIO || '|' || SITUACAO || '|' || FREQUENCIA || '|' || "
                                 "DIA_GERACAO || '|' || DIRETORIO || '|' || PERIODO from GER_AGENDAMENTO")),
            "frmTeste|pnlFiltros|btnExecuta|1|2|7|A|M|1|C:\\|AU");
  // The program is stored as the bare file name of the executable, without its folder.
  EXPECT_EQ(Texto(QStringLiteral("select PROGRAMA from GER_AGENDAMENTO")),
            QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  EXPECT_FALSE(Le(QStringLiteral("select HORA_GERACAO from GER_AGENDAMENTO")).isNull());

  t.Limpa();
  // A value planted beforehand, so that the -1 expected below proves that the restore wrote it and
  // did not merely leave it alone.
  apl.SetProcessoAgenda(55);
  funcoes.RestauraAgenda(&t.form, t.pnlFiltros, 3, 500);
  t.ConfereArquivados();
  EXPECT_TRUE(t.rdb->isChecked());
  EXPECT_EQ(t.cxc->currentText(), "livre");
  EXPECT_EQ(t.mae->Text(), "03/2026");
  EXPECT_EQ(t.maeOculto->Text(), "01/2000");  // nothing stored for it: left
  EXPECT_EQ(t.edtFora->text(), "?");          // outside the area
  EXPECT_EQ(apl.ProcessoAgenda(), -1);        // the row has no process number

  // A scheduled row keeps its schedule when saved again; SITUACAO is "A" again.
  Executa(QStringLiteral("update GER_AGENDAMENTO set FREQUENCIA = 'S', DIA_GERACAO = '5', DIRETORIO = '/x', "
                         "PERIODO = 'ME', SITUACAO = 'I', PROCESSO = 12"));
  funcoes.GravaAgenda(&t.form, t.pnlFiltros, true, 3, 500, QStringLiteral("btnExecuta"));
  EXPECT_EQ(Texto(QStringLiteral("select FREQUENCIA || DIA_GERACAO || DIRETORIO || PERIODO || SITUACAO || PROCESSO "
                                 "from GER_AGENDAMENTO")),
            "S5/xMEA12");
  funcoes.RestauraAgenda(&t.form, t.pnlFiltros, 3, 500);
  EXPECT_EQ(apl.ProcessoAgenda(), 12);

  // No row: nothing changes.
  t.edt->setText(QStringLiteral("mantido"));
  // Counter 4 has no row. The screen, the process number 12 from the last restore and the Config
  // text must all survive the call.
  funcoes.RestauraAgenda(&t.form, t.pnlFiltros, 4, 500);
  EXPECT_EQ(t.edt->text(), "mantido");
  EXPECT_EQ(apl.ProcessoAgenda(), 12);
  EXPECT_EQ(funcoes.Config, esperado);

  funcoes.GravaAgenda(&t.form, t.pnlFiltros, false, 3, 500, {});
  EXPECT_EQ(Conta(QStringLiteral("GER_AGENDAMENTO")), 0);
  // The module's shared auxiliary dataset must be left closed, so that the next user of it does
  // not meet an open query.
  EXPECT_FALSE(funcoes.cdsAux.Active());
}

TEST_F(ValoresTela, AgendaNaoConfundeNComxNEParaNoValorQueNaoConverte) {
  TdmFuncoesGerais funcoes;
  QWidget form;
  auto *area = Cria<QFrame>(&form, "pnl");
  auto *xN = Cria<QLineEdit>(area, "edtxN");
  auto *n = Cria<QLineEdit>(area, "xN");
  auto *spn = Cria<QSpinBox>(area, "spn");
  auto *depois = Cria<QLineEdit>(area, "edtDepois");
  // Searching the text for "xN||" finds its first match inside "edtxN||", which would give the
  // control xN the value "de edtxN". A name therefore counts only at the start of an entry. The
  // spin edit gets a text that is not a number, with one more control after it.
  funcoes.Config = QStringLiteral("edtxN||de edtxN;;xN||de xN;;spn||muitos;;edtDepois||novo;;");
  // The conversion error reaches the caller and the walk ends there. The controls before the spin
  // edit keep their restored values, the spin edit stays at 0 and edtDepois is not reached.
  EXPECT_THROW(funcoes.RestauraValoresControles(&form, area), runtime::EConvertError);
  EXPECT_EQ(xN->text(), "de edtxN");
  EXPECT_EQ(n->text(), "de xN");
  EXPECT_EQ(spn->value(), 0);
  EXPECT_EQ(depois->text(), "");  // the restore stopped at the spin edit
}

TEST_F(ValoresTela, AtualizaDatasPorModo) {
  TdmFuncoesGerais funcoes;
  // The method gets only the reference date and measures from it to the current day, so the
  // references in the table are built from today while the dates on the screen stay fixed. That
  // keeps the expected results the same whatever day the test runs.
  const TDateTime hoje = runtime::Date();
  const TDateTime mesPassado = ZynUtils::SomaMes(hoje, -1);
  QWidget form;
  auto *area = Cria<QFrame>(&form, "pnl");
  auto *gbx = Cria<QGroupBox>(area, "gbxPeriodo");  // the pair sits in a container of the area
  auto *ini = Cria<DatePicker::TDatePicker>(gbx, "dtpDataIni");
  auto *fim = Cria<DatePicker::TDatePicker>(gbx, "dtpDataFim");
  // A start and its end are paired by name: dtpDataIni belongs to dtpDataFim. There is no
  // dtpSoloFim, so this start has no end to follow.
  auto *sozinho = Cria<DatePicker::TDatePicker>(area, "dtpSoloIni");  // no "Fim" twin on the form
  auto *vazio = Cria<DatePicker::TDatePicker>(area, "dtpVazioFim");   // no date: never moved

  struct Caso {
    // AU moves both dates by the days elapsed: 1 to 31 January, 10 days on, gives 11 January to 10
    // February. ME moves by months and snaps to whole months: 10 to 20 January, three months on,
    // gives 1 to 30 April. AC moves the end alone, by days. An unknown mode, or a reference date
    // of 0, moves nothing.
    const char *tipo;
    // MD moves the end by days, and the start goes to the first of the end's month only if the end
    // left its month: 31 January plus 10 days gives 1 to 10 February, while 15 January plus 10
    // gives 1 to 25 January. AD does the same with the year. AM moves the end by months to a last
    // day and the start by years: 30 June 2025 plus 25 months gives 1 January to 31 July 2027.
    TDateTime dataAnt, ini, fim, iniEsperado, fimEsperado;
    // In AU and ME a start can be computed alone. In MD, AM and AD it depends on where its end
    // goes, so without an end it keeps its date.
    bool soloMove;  // the lone start moves as a start without a twin may
  };
  const Caso casos[] = {
      {"AU", hoje - 10, D(2026, 1, 1), D(2026, 1, 31), D(2026, 1, 11), D(2026, 2, 10), true},
      {"AU", hoje, D(2026, 1, 1), D(2026, 1, 31), D(2026, 1, 1), D(2026, 1, 31), true},
      // A reference date with a time of day counts by its day.
      {"AU", hoje - 10 + 0.625, D(2026, 1, 1), D(2026, 1, 31), D(2026, 1, 11), D(2026, 2, 10), true},
      {"AU", hoje + 0.625, D(2026, 1, 1), D(2026, 1, 31), D(2026, 1, 1), D(2026, 1, 31), true},
      {"AC", hoje - 10 + 0.625, D(2026, 1, 1), D(2026, 1, 31), D(2026, 1, 1), D(2026, 2, 10), false},
      {"ME", runtime::StartOfTheMonth(hoje), D(2026, 1, 1), D(2026, 1, 31), D(2026, 1, 1), D(2026, 1, 31), true},
      {"ME", mesPassado, D(2026, 1, 1), D(2026, 1, 31), D(2026, 2, 1), D(2026, 2, 28), true},
      {"ME", ZynUtils::SomaMes(hoje, -3), D(2026, 1, 10), D(2026, 1, 20), D(2026, 4, 1), D(2026, 4, 30), true},
      {"MD", hoje - 10, D(2026, 1, 1), D(2026, 1, 31), D(2026, 2, 1), D(2026, 2, 10), false},
      {"MD", hoje - 10, D(2026, 1, 1), D(2026, 1, 15), D(2026, 1, 1), D(2026, 1, 25), false},
      // A year on, the end lands in the month of the same number: the start still follows it.
      {"MD", hoje - 365, D(2025, 6, 1), D(2025, 6, 10), D(2026, 6, 1), D(2026, 6, 10), false},
      {"AM", mesPassado, D(2025, 1, 1), D(2025, 12, 31), D(2026, 1, 1), D(2026, 1, 31), false},
      {"AM", mesPassado, D(2025, 1, 1), D(2025, 10, 31), D(2025, 1, 1), D(2025, 11, 30), false},
      // Run years later, the start follows the end into the end's year.
      {"AM", ZynUtils::SomaMes(hoje, -25), D(2025, 1, 1), D(2025, 6, 30), D(2027, 1, 1), D(2027, 7, 31), false},
      {"AD", hoje - 365, D(2025, 1, 1), D(2025, 6, 10), D(2026, 1, 1), D(2025, 6, 10) + 365, false},
      {"AD", hoje - 730, D(2025, 1, 1), D(2025, 6, 10), D(2027, 1, 1), D(2025, 6, 10) + 730, false},
      {"AD", hoje - 10, D(2025, 1, 1), D(2025, 6, 10), D(2025, 1, 1), D(2025, 6, 20), false},
      {"AC", hoje - 10, D(2026, 1, 1), D(2026, 1, 31), D(2026, 1, 1), D(2026, 2, 10), false},
      {"XX", hoje - 10, D(2026, 1, 1), D(2026, 1, 31), D(2026, 1, 1), D(2026, 1, 31), false},
      {"AU", 0, D(2026, 1, 1), D(2026, 1, 31), D(2026, 1, 1), D(2026, 1, 31), false},
  };
  for (const Caso &c : casos) {
    // The pickers are shared by all the cases and the previous run moved them, so each round sets
    // all four again.
    ini->SetDate(c.ini);
    fim->SetDate(c.fim);
    sozinho->SetDate(c.ini);
    vazio->SetDate(0);
    funcoes.AtualizaDatas(&form, area, QString::fromLatin1(c.tipo), c.dataAnt);
    // The loop repeats the same checks, so a failure message must carry the mode and the reference
    // date to be traced to its row in the table.
    const std::string caso = std::string(c.tipo) + " " + runtime::DateToStr(c.dataAnt).toStdString();
    EXPECT_EQ(ini->Date(), c.iniEsperado) << caso << " " << runtime::DateToStr(ini->Date()).toStdString();
    EXPECT_EQ(fim->Date(), c.fimEsperado) << caso << " " << runtime::DateToStr(fim->Date()).toStdString();
    EXPECT_EQ(sozinho->Date(), c.soloMove ? c.iniEsperado : c.ini) << caso;
    EXPECT_EQ(vazio->Date(), 0) << caso;
  }
}

// The end sits in a container that the walk meets before its start: the container is rolled at
// once, so the start must still read the end's date from before the run.
TEST_F(ValoresTela, AtualizaDatasComOFimNumContainerAntesDoInicio) {
  TdmFuncoesGerais funcoes;
  const TDateTime hoje = runtime::Date();
  QWidget form;
  auto *area = Cria<QFrame>(&form, "pnl");
  // Created before the start picker, which makes the walk reach the end first. Swapping these
  // lines would leave the test passing without covering its case.
  auto *gbx = Cria<QGroupBox>(area, "gbxFim");
  auto *fim = Cria<DatePicker::TDatePicker>(gbx, "dtpDataFim");
  auto *ini = Cria<DatePicker::TDatePicker>(area, "dtpDataIni");

  // Each case gives a wrong start if the end is read after it was rolled. In AD the end goes from
  // 25 December 2025 to 4 January 2026; counting 10 days from the latter shows no change of year,
  // so the start would stay in 2025. In AM a second month on top of 31 December would carry the
  // start into 2026 too early.
  struct Caso {
    const char *tipo;
    TDateTime dataAnt, ini, fim, iniEsperado, fimEsperado;
  };
  const Caso casos[] = {
      // The end goes from 25 January to 4 February: the start follows it into February.
      {"MD", hoje - 10, D(2026, 1, 1), D(2026, 1, 25), D(2026, 2, 1), D(2026, 2, 4)},
      // The end crosses into 2026: the start goes one year on.
      {"AD", hoje - 10, D(2025, 1, 1), D(2025, 12, 25), D(2026, 1, 1), D(2026, 1, 4)},
      // The end stays in 2025 (the last day of December): the start keeps its year.
      {"AM", ZynUtils::SomaMes(hoje, -1), D(2025, 1, 1), D(2025, 11, 30), D(2025, 1, 1), D(2025, 12, 31)},
  };
  for (const Caso &c : casos) {
    ini->SetDate(c.ini);
    fim->SetDate(c.fim);
    funcoes.AtualizaDatas(&form, area, QString::fromLatin1(c.tipo), c.dataAnt);
    EXPECT_EQ(ini->Date(), c.iniEsperado) << c.tipo << " " << runtime::DateToStr(ini->Date()).toStdString();
    EXPECT_EQ(fim->Date(), c.fimEsperado) << c.tipo << " " << runtime::DateToStr(fim->Date()).toStdString();
  }
}

// Year to month: the start goes one year on exactly when the end, moved by whole months, enters a
// later year. Run within the month it was saved the end stays, and so must the start; run with
// more days behind it than the end's month change counts, the start must not outrun the end.
TEST_F(ValoresTela, AtualizaDatasAnoMesOInicioSegueOFimQueMudou) {
  TdmFuncoesGerais funcoes;
  const TDateTime hoje = runtime::Date();
  QWidget form;
  auto *area = Cria<QFrame>(&form, "pnl");
  auto *ini = Cria<DatePicker::TDatePicker>(area, "dtpDataIni");
  auto *fim = Cria<DatePicker::TDatePicker>(area, "dtpDataFim");
  // The three ends lie one, two and three month changes away from 2026, and the references go back
  // day by day as far as 75 days. Whatever day of the month the test runs on, the loop meets
  // references on both sides of a month boundary.
  for (const TDateTime fimAntes : {D(2025, 12, 31), D(2025, 11, 30), D(2025, 10, 31)})
    for (int dias = 1; dias <= 75; ++dias) {
      const TDateTime iniAntes = D(2025, 1, 1);
      ini->SetDate(iniAntes);
      fim->SetDate(fimAntes);
      funcoes.AtualizaDatas(&form, area, QStringLiteral("AM"), hoje - dias);
      const std::string caso = runtime::DateToStr(fimAntes).toStdString() + " " + std::to_string(dias) + " dias: " +
                               runtime::DateToStr(ini->Date()).toStdString() + " a " +
                               runtime::DateToStr(fim->Date()).toStdString();
      // Adding months alone is not enough: 30 November plus one month is 30 December, and the end
      // must be the last day, 31 December. Hence the step to the end of the month after the
      // addition.
      EXPECT_EQ(fim->Date(), ZynUtils::UltimoDiaTdt(ZynUtils::SomaMes(fimAntes, ZynUtils::DifMes(hoje - dias, hoje))))
          << caso;
      // The expected start comes from the end actually reached, not from the days elapsed. That
      // ties the two dates together: the start gains as many years as the end did, and none if the
      // end stayed in 2025.
      EXPECT_EQ(ini->Date(), ZynUtils::SomaAno(iniAntes, ZynUtils::Ano(fim->Date()) - ZynUtils::Ano(fimAntes))) << caso;
      EXPECT_LE(ini->Date(), fim->Date()) << caso;
    }
}

// --- the period movement archive --------------------------------------------------------------

TEST_F(ValoresTela, PrimeiroESegundoGDoPeriodo) {
  TdmGeral geral;
  Tela t;
  t.Preenche();
  // The empty file name means that this movement carries no exported file: "G" stores the screen.
  // The period itself is then open, status "A", while "G" is the status of the movement under it.
  geral.SalvaPeriodo(1, 2, 900, kIni, kFim, QStringLiteral("G"), &t.form, {}, true);
  EXPECT_FALSE(t.AguardeAberta());
  EXPECT_EQ(Texto(QStringLiteral("select STATUS || EMPRESA || REVENDA || MENU from GER_PERIODO")), "A12900");
  EXPECT_EQ(Texto(QStringLiteral("select STATUS || USUARIO from GER_PERIODO_MOVIMENTACAO")), "G7");
  // Kept because the next save adds another movement, and the test must tell the rows of the first
  // from those of the second.
  const int mov1 = Le(QStringLiteral("select ID from GER_PERIODO_MOVIMENTACAO")).toInt();
  // One screen gives two rows: type T with the values of the controls as one text, and type C for
  // the dataset behind the grid.
  EXPECT_EQ(Conta(QStringLiteral("GER_PERIODO_MOV_CONFTELA")), 2);
  EXPECT_EQ(Texto(QStringLiteral("select CAMPO from GER_PERIODO_MOV_CONFTELA where TIPO = 'C'")), "cdsItens");
  EXPECT_TRUE(Texto(QStringLiteral("select CONFIGURACAO from GER_PERIODO_MOV_CONFTELA where TIPO = 'C'"))
                  .contains(QStringLiteral("Óleo")));
  // Every form component of the kept classes, check-list items by index; the radio button, the
  // editable combo and the month edits are not kept here.
  EXPECT_EQ(Texto(QStringLiteral("select CONFIGURACAO from GER_PERIODO_MOV_CONFTELA where TIPO = 'T'")),
            QStringLiteral("edtFora||fora;;edt||Olá;;chk||True;;cbo||2;;cboVazio||-1;;spn||42;;dtp||09/03/2026;;"
                           "clb[0]||False;;clb[1]||True;;lbx||x\r\ny\r\n;;rgp||0;;lkp||20;;esr||123;;"
                           "mmo||um\r\ndois;;"));
  // The first save has no earlier screen to compare with, so it logs no change.
  EXPECT_EQ(Conta(QStringLiteral("GER_PERIODO_MOV_LOG")), 0);

  // Second: one edit changed gives one log row; the first screen's rows go.
  t.edt->setText(QStringLiteral("Olá de novo"));
  // The same period gets a second movement, not a second period. The new screen is compared with
  // the stored one, and then only the newest screen is kept, so the count of screen rows stays at
  // 2.
  geral.SalvaPeriodo(1, 2, 900, kIni, kFim, QStringLiteral("G"), &t.form, {}, false);
  EXPECT_EQ(Conta(QStringLiteral("GER_PERIODO")), 1);
  EXPECT_EQ(Conta(QStringLiteral("GER_PERIODO_MOVIMENTACAO")), 2);
  EXPECT_EQ(Conta(QStringLiteral("GER_PERIODO_MOV_CONFTELA"), QStringLiteral("ID_PERIODO_MOVIMENTACAO = %1").arg(mov1)),
            0);
  EXPECT_EQ(Conta(QStringLiteral("GER_PERIODO_MOV_CONFTELA")), 2);
  EXPECT_EQ(Texto(QStringLiteral("select CAMPO || '|' || VALOR_ANTERIOR || '|' || VALOR_ATUAL || '|' || TIPO from "
                                 "GER_PERIODO_MOV_LOG")),
            "Nome do cliente|Olá|Olá de novo|A");

  // Third: a check box, a check-list item, a radio group and a combo box, logged by their texts.
  t.chk->setChecked(false);
  t.clb->SetChecked(0, true);
  t.rgp->SetItemIndex(2);
  t.cbo->setCurrentIndex(-1);
  // Four controls changed, which with the row from the second save makes 5. The unchanged controls
  // add nothing.
  geral.SalvaPeriodo(1, 2, 900, kIni, kFim, QStringLiteral("G"), &t.form, {}, false);
  EXPECT_EQ(Conta(QStringLiteral("GER_PERIODO_MOV_LOG")), 5);
  // Finds a row by its label alone, so it suits labels that occur once in the log.
  auto log = [&](const char *campo) {
    return Texto(QStringLiteral("select VALOR_ANTERIOR || '>' || VALOR_ATUAL from GER_PERIODO_MOV_LOG where CAMPO = '") +
                 QString::fromUtf8(campo) + u'\'');
  };
  EXPECT_EQ(log("Somente ativos"), "Marcado>Desmarcado");
  EXPECT_EQ(log("clb Item: Item 1"), "Desmarcado>Marcado");
  EXPECT_EQ(log("Ordem"), "A>C");
  // Selecting nothing is logged as an empty text and not as null: in SQL a null operand would make
  // the whole concatenation null, and "Dois>" would not come back.
  EXPECT_EQ(log("cbo"), "Dois>");
}

TEST_F(ValoresTela, AbrirOuCancelarSemPeriodoNaoGravaNadaEFechaAEspera) {
  TdmGeral geral;
  Tela t;
  // "A" and "C" act on an existing period and "X" is not a known status. With no period stored,
  // none of them may create one, and the waiting window must close on these paths as well.
  for (const char *status : {"A", "C", "X"}) {
    geral.SalvaPeriodo(1, 2, 900, kIni, kFim, QString::fromLatin1(status), &t.form, {}, true);
    EXPECT_FALSE(t.AguardeAberta()) << status;
  }
  for (const char *tabela : {"GER_PERIODO", "GER_PERIODO_MOVIMENTACAO", "GER_PERIODO_MOV_CONFTELA"})
    EXPECT_EQ(Conta(QString::fromLatin1(tabela)), 0) << tabela;
  EXPECT_EQ(geral.BuscaSituacaoPeriodo(1, 2, 900, kIni, kFim), "");
}

TEST_F(ValoresTela, ArquivoExportadoFechaOPeriodoEVoltaParaOutraPasta) {
  TdmGeral geral;
  QTemporaryDir dir;
  const QString origem = dir.filePath(QStringLiteral("exporta.txt"));
  // The length is explicit: 9 bytes for the first line and 10 for the second make 19. The byte E1
  // followed by a line break is not valid UTF-8, so content that passed through a text conversion
  // on its way would come back different.
  const QByteArray conteudo("linha 1\r\nlinha 2\xE1\r\n", 19);
  {
    QFile f(origem);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
  }
  // A movement with a file and no form. Saving it closes the period, whose status becomes "F".
  geral.SalvaPeriodo(1, 2, 900, kIni, kFim, QStringLiteral("F"), nullptr, origem, false);
  EXPECT_EQ(geral.BuscaSituacaoPeriodo(1, 2, 900, kIni, kFim), "F");
  EXPECT_EQ(Texto(QStringLiteral("select NOME_ARQUIVO from GER_PERIODO_MOV_ARQ")), "exporta.txt");

  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("baixa")));
  const QString pasta = dir.filePath(QStringLiteral("baixa"));
  {
    // Longer than the new content on purpose: if the file were overwritten without being
    // truncated, the tail of the old text would remain and the comparison below would fail.
    QFile antigo(pasta + QStringLiteral("/exporta.txt"));  // replaced
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("antigo, mais longo que o novo conteúdo do arquivo");
  }
  // The folder is passed with spaces around it, which must be trimmed before the file name is
  // joined to it. A folder that is only spaces, further down, writes nothing and returns an empty
  // text.
  const QString escrito = geral.BaixaArquivoPeriodo(1, 2, 900, kIni, kFim, QStringLiteral("  ") + pasta + u' ');
  EXPECT_EQ(escrito, pasta + QStringLiteral("/exporta.txt"));
  QFile lido(escrito);
  ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
  EXPECT_EQ(lido.readAll(), conteudo);
  EXPECT_EQ(geral.BaixaArquivoPeriodo(1, 2, 900, kIni, kFim, QStringLiteral("  ")), "");

  // By movement number, whatever its status; a number that names no movement writes nothing.
  const double mov = Le(QStringLiteral("select ID from GER_PERIODO_MOVIMENTACAO")).toDouble();
  // Removed first, so that finding the file again proves that the call by movement number wrote
  // it. The trailing slash on the folder must not be doubled in the path returned.
  QFile::remove(escrito);
  EXPECT_EQ(geral.BaixaArquivoPeriodo(mov, pasta + u'/'), escrito);
  EXPECT_TRUE(QFile::exists(escrito));
  // The number is passed as a double. A fraction must match no movement, and not be cut or rounded
  // to the one that exists.
  EXPECT_EQ(geral.BaixaArquivoPeriodo(mov + 0.5, pasta), "");
  EXPECT_EQ(geral.BaixaArquivoPeriodo(mov + 1, pasta), "");

  // A stored name that carries folder parts is written under its bare name, inside the folder;
  // one that is no file name at all writes nothing.
  struct Caso {
    const char *nome, *esperado;
  };
  // Both kinds of slash count as separators, whatever the platform: "sub\..\dentro.txt" leaves
  // "dentro.txt". For ".." and "a/" no usable name is left, so the result is empty.
  for (const Caso &c : {Caso{"../fora.txt", "fora.txt"}, Caso{"sub\\..\\dentro.txt", "dentro.txt"},
                        Caso{"..", ""}, Caso{"a/", ""}}) {
    SCOPED_TRACE(c.nome);
    Executa(QStringLiteral("update GER_PERIODO_MOV_ARQ set NOME_ARQUIVO = '%1'").arg(QString::fromUtf8(c.nome)));
    const QString esperado = *c.esperado ? pasta + u'/' + QString::fromUtf8(c.esperado) : QString();
    EXPECT_EQ(geral.BaixaArquivoPeriodo(mov, pasta), esperado);
    if (!esperado.isEmpty()) { EXPECT_TRUE(QFile::exists(esperado)); }
  }
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("fora.txt"))));
  // The last case left "a/" as the stored name, which by itself gives an empty result. With a good
  // name back in place, the empty result after the cancellation can come only from the
  // cancellation.
  Executa(QStringLiteral("update GER_PERIODO_MOV_ARQ set NOME_ARQUIVO = 'exporta.txt'"));

  // Cancelled: invisible to the archive, seen by the status; the next "G" opens a new period.
  geral.SalvaPeriodo(1, 2, 900, kIni, kFim, QStringLiteral("C"), nullptr, {}, false);
  EXPECT_EQ(geral.BuscaSituacaoPeriodo(1, 2, 900, kIni, kFim), "C");
  EXPECT_EQ(geral.BaixaArquivoPeriodo(1, 2, 900, kIni, kFim, pasta), "");
  Tela t;
  // A cancelled period is not reopened: the save creates a second one, and the status then read is
  // "A", from the new period and no longer "C".
  geral.SalvaPeriodo(1, 2, 900, kIni, kFim, QStringLiteral("G"), &t.form, {}, false);
  EXPECT_EQ(Conta(QStringLiteral("GER_PERIODO")), 2);
  EXPECT_EQ(geral.BuscaSituacaoPeriodo(1, 2, 900, kIni, kFim), "A");
}

TEST_F(ValoresTela, TelaDoPeriodoVoltaAoFormulario) {
  TdmGeral geral;
  Tela t;
  t.Preenche();
  geral.SalvaPeriodo(1, 2, 900, kIni, kFim, QStringLiteral("G"), &t.form, {}, false);
  t.Limpa();
  // Returns the name of the dataset it filled, while the values of the controls go straight to the
  // form. The whole form was archived, so edtFora comes back here, unlike in the schedule.
  EXPECT_EQ(geral.CarregaConfTelaPeriodo(1, 2, 900, kIni, kFim, &t.form), "cdsItens");
  t.ConfereArquivados();
  EXPECT_EQ(t.edtFora->text(), "fora");
  EXPECT_EQ(t.cxc->currentText(), "?");  // not a class the archive keeps
  ASSERT_EQ(t.cdsItens.RecordCount(), 2);
  // Filling the rows suspends the controls bound to the dataset. They must be active again
  // afterwards, or the grid would stay frozen.
  EXPECT_FALSE(t.cdsItens.ControlsDisabled());
  EXPECT_EQ(geral.CarregaConfTelaPeriodo(1, 2, 901, kIni, kFim, &t.form), "");  // another menu: nothing

  // The same through the generic restore of the configuration operations.
  t.Limpa();
  geral.CarregaConfTelaPeriodoExt(1, 2, 900, kIni, kFim, &t.form);
  t.ConfereArquivados();
  EXPECT_EQ(t.cdsItens.RecordCount(), 2);
}

// Texts holding ";;" or ending in ";" come back whole, and never stand in for another control's
// value (edtFora is stored before edt).
TEST_F(ValoresTela, TextoComPontoEVirgulaVoltaInteiroSemTomarOutroControle) {
  TdmGeral geral;
  Tela t;
  t.Preenche();
  // This text imitates an entry for edt and is stored ahead of the real one. A restore that looked
  // for "edt||" without regard to where entries begin would put "tomado" into edt.
  t.edtFora->setText(QStringLiteral("a;;edt||tomado;;"));
  // The value ends in ";" right before the ";;" that closes its entry, which makes three in a row.
  // Cutting at the first pair would lose the memo's last character.
  t.mmo->setPlainText(QStringLiteral("um;\ndois;"));
  geral.SalvaPeriodo(1, 2, 900, kIni, kFim, QStringLiteral("G"), &t.form, {}, false);
  for (int volta = 0; volta < 2; ++volta) {
    SCOPED_TRACE(volta);
    t.Limpa();
    if (volta == 0)
      geral.CarregaConfTelaPeriodo(1, 2, 900, kIni, kFim, &t.form);
    else
      geral.CarregaConfTelaPeriodoExt(1, 2, 900, kIni, kFim, &t.form);
    EXPECT_EQ(t.edtFora->text(), "a;;edt||tomado;;");
    EXPECT_EQ(t.edt->text(), QStringLiteral("Olá"));
    EXPECT_EQ(t.mmo->toPlainText(), "um;\ndois;");
  }
}

TEST_F(ValoresTela, PeriodoOKAvisaUmaVezPorData) {
  TdmGeral geral;
  DatePicker::TDatePicker dtp;
  dtp.Clear();
  EXPECT_FALSE(geral.PeriodoOK(dtp));  // nothing typed
  EXPECT_TRUE(roteiro.Shown().isEmpty());
  // A complete text for a day that does not exist. Unlike the empty field above, it deserves a
  // warning, but only the first time: the second call with the same text returns false without
  // another box.
  dtp.SetEditText(QStringLiteral("31/02/2026"));
  EXPECT_FALSE(geral.PeriodoOK(dtp));
  EXPECT_FALSE(geral.PeriodoOK(dtp));
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().text, "Data da geração inválida.");
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Information);
  EXPECT_EQ(dtp.Tag, 0);
  dtp.SetEditText(QStringLiteral("28/02/2026"));
  EXPECT_TRUE(geral.PeriodoOK(dtp));
}

TEST_F(ValoresTela, NumeroTomadoPorOutroEscritorPassaAoSeguinte) {
  TdmGeral geral;
  TSQLDataSet &ds = geral.Servidor().sdsConsultaLoc;
  Executa(QStringLiteral("insert into GER_PERIODO (ID, STATUS) values (1, 'A')"));
  Executa(QStringLiteral("insert into GER_PERIODO (ID, STATUS) values (2, 'A')"));
  QList<int> tentados;
  // The number source is fixed at 1, so the retry has to count up from the number it tried. Asking
  // the source again would give 1 each time. With 1 and 2 taken, the attempts are 1, 2 and 3.
  const int escrito = udmGeral::InsereNumerado([] { return 1; },  // a stale greatest-plus-one
                                               [&](int id) {
                                                 tentados << id;
                                                 udmGeral::Executa(ds,
                                                                   QStringLiteral("insert into GER_PERIODO (ID, STATUS) "
                                                                                  "values (:ID, 'F')"),
                                                                   {{"ID", id}});
                                               });
  EXPECT_EQ(escrito, 3);
  EXPECT_EQ(tentados, QList<int>({1, 2, 3}));
  EXPECT_EQ(Texto(QStringLiteral("select STATUS from GER_PERIODO where ID = 3")), "F");
  // Other failures are not retried.
  tentados.clear();
  // A missing table is not a taken number, so another number would not help. The error passes to
  // the caller after the single attempt with 9.
  EXPECT_THROW(udmGeral::InsereNumerado([] { return 9; },
                                        [&](int id) {
                                          tentados << id;
                                          udmGeral::Executa(ds, QStringLiteral("insert into TABELA_NENHUMA values (1)"));
                                        }),
               std::exception);
  EXPECT_EQ(tentados.size(), 1);
}

// --- the form configuration file --------------------------------------------------------------

TEST_F(ValoresTela, ArquivoDeConfiguracaoIdaEVolta) {
  TdmGeral geral;
  Tela t;
  t.Preenche();
  // GravaConfig writes the screen stored in the archive, not what the form shows at that moment,
  // so the period has to be saved first.
  geral.SalvaPeriodo(1, 2, 900, kIni, kFim, QStringLiteral("G"), &t.form, {}, false);
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("tela.cfg"));
  geral.GravaConfig(arquivo, 1, 2, 900, kIni, kFim, &t.form, true, false);
  EXPECT_FALSE(t.AguardeAberta());
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  const QList<QByteArray> linhas = bytes.split('\n');
  // One line per entry is what lets the file be read back line by line. Breaks inside a value are
  // therefore written as $|#, and the lines of the memo and of the list box add nothing to this
  // count.
  ASSERT_EQ(linhas.size(), 4);  // form, grid, values, and the end after the last line break
  EXPECT_EQ(linhas[0], "[frmTeste]\r");
  EXPECT_TRUE(linhas[1].startsWith("cdsItens=[")) << linhas[1].toStdString();
  // The single byte E1 for "á" shows that the file is written in Windows-1252 as long as every
  // character fits in it.
  EXPECT_TRUE(linhas[2].startsWith("Components=edtFora||fora;;edt||Ol\xE1;;")) << linhas[2].toStdString();
  EXPECT_TRUE(linhas[2].contains("mmo||um$|#dois;;"));  // the two-line memo on one line
  EXPECT_TRUE(linhas[2].contains("lbx||x$|#y$|#;;"));
  EXPECT_EQ(Conta(QStringLiteral("GER_PERIODO_MOV_CONFTELA")), 2);  // not cleared

  // Cleared before loading, so the values checked below can come only from the file.
  t.Limpa();
  geral.CarregaConfig(arquivo, &t.form, true);
  EXPECT_FALSE(t.AguardeAberta());
  t.ConfereArquivados();
  EXPECT_EQ(t.cdsItens.RecordCount(), 2);
  EXPECT_EQ(t.edtFora->text(), "fora");
}

// A text with characters Windows-1252 lacks comes back whole from the file, not as "?".
TEST_F(ValoresTela, ArquivoDeConfiguracaoGuardaCaracteresForaDoAnsi) {
  TdmGeral geral;
  Tela t;
  t.Preenche();
  const QString memo = QStringLiteral("≥ 5 °C ✓\nOlá");
  t.mmo->setPlainText(memo);
  geral.SalvaPeriodo(1, 2, 900, kIni, kFim, QStringLiteral("G"), &t.form, {}, false);
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("tela.cfg"));
  geral.GravaConfig(arquivo, 1, 2, 900, kIni, kFim, &t.form, false, false);
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The byte order mark tells the reader that this file is UTF-8. It is written because "≥" and
  // "✓" have no place in Windows-1252; the degree sign alone would not have called for it.
  EXPECT_TRUE(f.readAll().startsWith("\xEF\xBB\xBF[frmTeste]\r\n"));
  t.Limpa();
  geral.CarregaConfig(arquivo, &t.form, false);
  EXPECT_EQ(t.mmo->toPlainText(), memo);
  EXPECT_EQ(t.edt->text(), QStringLiteral("Olá"));
}

TEST_F(ValoresTela, GravaConfigSemTelaNaoEscreveELimpaSoOPeriodoDado) {
  TdmGeral geral;
  Tela t;
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("tela.cfg"));
  geral.SalvaPeriodo(1, 2, 900, kIni, kFim, QStringLiteral("G"), &t.form, {}, false);  // another period
  // Menu 901 has nothing stored, so there is nothing to write and no file appears. The last
  // argument asks for the stored screen to be cleared afterwards, and that must not reach the rows
  // of menu 900.
  geral.GravaConfig(arquivo, 1, 2, 901, kIni, kFim, &t.form, false, true);
  EXPECT_FALSE(QFile::exists(arquivo));
  EXPECT_EQ(Conta(QStringLiteral("GER_PERIODO_MOV_CONFTELA")), 2);

  geral.SalvaPeriodo(1, 2, 901, kIni, kFim, QStringLiteral("G"), &t.form, {}, false);
  // Now there is a screen to write, and its two rows are cleared once the file exists. Of the four
  // rows stored, the two of menu 900 remain.
  geral.GravaConfig(arquivo, 1, 2, 901, kIni, kFim, &t.form, false, true);
  EXPECT_TRUE(QFile::exists(arquivo));
  EXPECT_EQ(Conta(QStringLiteral("GER_PERIODO_MOV_CONFTELA")), 2);  // only menu 900's are left
  EXPECT_EQ(Conta(QStringLiteral("GER_PERIODO_MOV_CONFTELA GPMC join GER_PERIODO_MOVIMENTACAO GPM on GPM.ID = "
                                 "GPMC.ID_PERIODO_MOVIMENTACAO join GER_PERIODO GP on GP.ID = GPM.ID_PERIODO"),
                  QStringLiteral("GP.MENU = 900")),
            2);
  EXPECT_TRUE(roteiro.Shown().isEmpty());

  // A file that cannot be written is told in a box and raises nothing.
  geral.GravaConfig(dir.filePath(QStringLiteral("nao/existe/tela.cfg")), 1, 2, 900, kIni, kFim, &t.form, false,
                    false);
  // The script showed no box up to this point, so the one counted here belongs to the failed
  // write. Its text names the file.
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_TRUE(roteiro.Last().text.contains(QStringLiteral("tela.cfg")));
}

TEST_F(ValoresTela, ArquivoSemComponentsSoEncheAsGrades) {
  TdmGeral geral;
  Tela t;
  t.Limpa();
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("grade.cfg"));
  {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The field names are in lower case while the dataset declares them in upper case: they are
    // matched without regard to case. There is no Components line, so the controls must keep the
    // values that Limpa gave them.
    f.write("[frmTeste]\r\ncdsItens=[{\"codigo\":7,\"nome\":\"Filtro\"}]\r\n");
  }
  geral.CarregaConfig(arquivo, &t.form, false);
  EXPECT_EQ(t.edt->text(), "?");
  EXPECT_EQ(t.rgp->ItemIndex(), 2);
  EXPECT_TRUE(t.clb->Checked(0));
  ASSERT_EQ(t.cdsItens.RecordCount(), 1);
  EXPECT_EQ(t.cdsItens.FieldByName(QStringLiteral("NOME")).AsString(), "Filtro");
  geral.CarregaConfig(dir.filePath(QStringLiteral("nao-existe.cfg")), &t.form, false);  // silently nothing
}

TEST_F(ValoresTela, ConfiguraComponenteELeValor) {
  TdmGeral geral;
  Tela t;
  t.Limpa();
  geral.ConfiguraComponente(t.cbo, QString(), {});  // empty: unchanged
  EXPECT_EQ(t.cbo->currentIndex(), 0);
  // An empty value has a different effect in each class: the combo box and the spin edit stay as
  // they are, the radio group goes to its first item and the lookup combo loses its key.
  geral.ConfiguraComponente(t.rgp, QString(), {});  // empty: the first item
  EXPECT_EQ(t.rgp->ItemIndex(), 0);
  geral.ConfiguraComponente(t.spn, QString(), {});
  // Here a text that is not a number is ignored and the spin edit keeps 1, whereas
  // RestauraValoresControles lets the same conversion error through.
  geral.ConfiguraComponente(t.spn, QStringLiteral("muitos"), {});  // swallowed
  EXPECT_EQ(t.spn->value(), 1);
  geral.ConfiguraComponente(t.lkp, QString(), {});
  EXPECT_TRUE(t.lkp->KeyValue().isNull());
  // A check list has several entries, so its state is read from the whole text in the third
  // argument and the single value is left empty. Items are found by index here, as the archive
  // stores them.
  geral.ConfiguraComponente(t.clb, QString(), QStringLiteral("clb[1]||True;;"));
  EXPECT_TRUE(t.clb->Checked(0));  // no entry for item 0: it keeps its mark
  EXPECT_TRUE(t.clb->Checked(1));
  t.cdsItens.AppendRecord({1, QStringLiteral("Pneu")});
  // The text must be understood before the dataset is emptied; otherwise the existing row would be
  // lost with nothing to replace it.
  geral.ConfiguraComponente(t.grd, QStringLiteral("não é JSON"), {});
  EXPECT_EQ(t.cdsItens.RecordCount(), 1);  // nothing lost
  // This one is valid JSON and fails later, while a field is being filled. What matters is that
  // the dataset's controls are enabled again on the failure path too.
  geral.ConfiguraComponente(t.grd, QStringLiteral("[{\"codigo\": \"não é número\"}]"), {});
  EXPECT_FALSE(t.cdsItens.ControlsDisabled());

  // Looking for "N||" anywhere in the text would hit the end of "xN||" first and return 1. The
  // name has to match the whole key of an entry, and with no such entry the result is empty.
  EXPECT_EQ(geral.LeValor(QStringLiteral("N"), QStringLiteral("xN||1;;N||2;;")), "2");
  EXPECT_EQ(geral.LeValor(QStringLiteral("N"), QStringLiteral("xN||1;;")), "");
}

// --- per-user grid layouts ------------------------------------------------------------------

TEST_F(ValoresTela, LayoutDaGradeComColunasFixasETituloComApostrofo) {
  TdmGeral geral;
  data::ClientDataSet cds(QStringLiteral("cdsPecas"));
  for (const char *campo : {"CODIGO", "NOME", "PRECO"}) cds.FieldDefs().Add(QString::fromLatin1(campo), data::FieldType::String, 20);
  cds.CreateDataSet();
  // Makes grids that share one dataset but have their own names and layouts. They are held by
  // local pointers declared after cds, so they are destroyed before it.
  auto grade = [&cds](const char *nome) {
    auto g = std::make_unique<DBGridZyn::TDBGridZyn>();
    g->setObjectName(QString::fromLatin1(nome));
    g->GravarEstado = false;
    g->SetDataSet(&cds);
    return g;
  };
  auto g1 = grade("grdPecas");
  // The caption tests two things at once: the apostrophe must survive the SQL statement, and the
  // "[*]" at the end belongs to the screen only and is not stored.
  g1->SetCaption(1, QStringLiteral("Nome d'água[*]"));
  g1->SetWidth(1, 150);
  // A count of 3 fixes only two of the dataset's columns: CODIGO and NOME are stored with S, PRECO
  // with N. The count read back is 3 again, so the extra one is allowed for in both directions.
  g1->SetFixedCols(3);
  geral.SalvaGrid(QStringLiteral("frmPecas"), *g1);
  // The inner query puts the rows in order of position before list joins them. The unit and grid
  // names are stored in upper case, whatever case the caller uses.
  EXPECT_EQ(Texto(QStringLiteral("select list(NOME_CAMPO || ':' || POSICAO || FIXO, ',') from (select * from "
                                 "GER_USUARIO_GRID where USUARIO = 7 and NOME_UNIT = 'FRMPECAS' and NOME_GRID = "
                                 "'GRDPECAS' order by POSICAO)")),
            "CODIGO:0S,NOME:1S,PRECO:2N");
  EXPECT_EQ(Texto(QStringLiteral("select TITULO_CAMPO from GER_USUARIO_GRID where NOME_CAMPO = 'NOME'")),
            "Nome d'água");

  // An empty unit name neither deletes nor writes.
  geral.SalvaGrid(QStringLiteral("  "), *g1);
  EXPECT_EQ(Conta(QStringLiteral("GER_USUARIO_GRID")), 3);

  auto novo = grade("grdPecas");
  geral.LeGrid(QStringLiteral("frmPecas"), *novo);
  EXPECT_EQ(novo->FixedCols(), 3);
  EXPECT_EQ(novo->Column(1).Caption, "Nome d'água");
  EXPECT_EQ(novo->Column(1).Width, 150);

  // The rows of a unit are read once for both of its grids; another unit reads again.
  auto outra = grade("grdOutra");
  // Written straight to the table, behind the module's back, so that the next call shows whether
  // the rows come from memory or from the database.
  Executa(QStringLiteral("insert into GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, "
                         "FIXO, TITULO_CAMPO) values (7, 'FRMPECAS', 'GRDOUTRA', 'PRECO', 0, 80, 'N', 'Preço')"));
  geral.LeGrid(QStringLiteral("frmPecas"), *outra);
  EXPECT_EQ(outra->Column(2).Caption, "PRECO");  // the rows read for grdPecas, before the insert
  // Reading another unit replaces the rows held in memory, so returning to the first unit queries
  // the table again and finds the inserted row. The different case of the unit's name makes no
  // difference.
  geral.LeGrid(QStringLiteral("frmOutro"), *outra);
  geral.LeGrid(QStringLiteral("FRMPECAS"), *outra);
  // Position 0 in the stored row moves PRECO from the third column to the first, with its own
  // caption and width.
  EXPECT_EQ(outra->Column(0).Caption, "Preço");
  EXPECT_EQ(outra->Column(0).Width, 80);
  // Another user does not see the cached rows.
  apl.SetUsuario(8);
  auto deOutro = grade("grdOutra");
  geral.LeGrid(QStringLiteral("FRMPECAS"), *deOutro);
  EXPECT_EQ(deOutro->Column(0).Caption, "CODIGO");
  // The layouts removed below belong to user 7, so the session has to go back to that user first.
  apl.SetUsuario(7);

  geral.RemoveGrid(QStringLiteral("frmPecas"), *g1);
  EXPECT_EQ(Conta(QStringLiteral("GER_USUARIO_GRID"), QStringLiteral("NOME_GRID = 'GRDPECAS'")), 0);
  EXPECT_EQ(Conta(QStringLiteral("GER_USUARIO_GRID")), 1);
}

// A removal the database refuses goes to the error report, dated as every error row is: the
// processing date with the server's time, shifted by the dealership's hours.
TEST_F(ValoresTela, RemocaoRecusadaDaGradeVaiAoLogComAHoraDaRevenda) {
  const TDateTime base = runtime::EncodeDateTime(2026, 5, 6, 7, 0, 0, 0);
  // Each flag leaves its own mark on the time, one day more or three hours less, so the stored
  // value shows which flags were used. The row must read 04:00 on 6 May: the shift was asked for
  // and the database date was not.
  apl.SetFonteDataHora([base](bool DataBanco, bool FusoHorario) {
    return base + (DataBanco ? 1 : 0) + (FusoHorario ? -3.0 / 24 : 0);
  });
  TdmGeral geral;
  data::ClientDataSet cds(QStringLiteral("cdsPecas"));
  cds.FieldDefs().Add(QStringLiteral("CODIGO"), data::FieldType::String, 20);
  cds.CreateDataSet();
  DBGridZyn::TDBGridZyn g;
  g.setObjectName(QStringLiteral("grdPecas"));
  g.GravarEstado = false;
  g.SetDataSet(&cds);
  // The layout must exist before the trigger does. A trigger on delete runs once per row, so with
  // no row stored there would be nothing to refuse.
  geral.SalvaGrid(QStringLiteral("frmPecas"), g);
  Executa(QStringLiteral("create exception E_GRADE_PRESA 'grade presa'"));
  Executa(QStringLiteral("create trigger T_GRADE_PRESA for GER_USUARIO_GRID before delete as begin exception "
                         "E_GRADE_PRESA; end"));
  QString memo;
  // Set up before the call because the error dialog is modal: RemoveGrid returns only after this
  // handler has read the message and pressed the button.
  AoAbrirDialogo([&](QWidget *w) {
    memo = w->findChild<QPlainTextEdit *>(QStringLiteral("memoLog"))->toPlainText();
    w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
  });
  geral.RemoveGrid(QStringLiteral("frmPecas"), g);
  EXPECT_EQ(memo, "Erro ao apagar configuração da grade.");
  ASSERT_EQ(Conta(QStringLiteral("GER_LOG_ERRO")), 1);
  // The tolerance is in days; 1e-6 is about a tenth of a second, enough for rounding in storage
  // and far below the three hours and the day that the flags add.
  EXPECT_NEAR(Le(QStringLiteral("select DTA_ERRO from GER_LOG_ERRO")).toDouble(), base - 3.0 / 24, 1e-6);
}

// --- window skins ---------------------------------------------------------------------------

namespace {

// Skins of a test: two style sheets and one style this machine does not have.
class SkinsDeTeste : public siblings::Skins {
 public:
  // Each line is name=resource. The name is what users see and what GER_USUARIO stores; the part
  // after the sign goes to Resource, which returns a style sheet or a "style:" text that names a
  // Qt style.
  void AssignSkins(QStringList &Lista) override {
    Lista << QStringLiteral("Azul=azul.qss") << QStringLiteral("Verde=verde.qss")
          << QStringLiteral("Quebrada=style:NaoExiste");
  }
  QByteArray Resource(const QString &Nome) override {
    if (Nome == u"azul.qss") return "QWidget { color: blue; }";
    if (Nome == u"verde.qss") return "QWidget { color: green; }";
    if (Nome.startsWith(u"style:")) return Nome.toUtf8();
    throw runtime::Exception(QStringLiteral("Recurso de skin não encontrado: ") + Nome);
  }
};

}  // namespace

TEST_F(ValoresTela, SkinDoUsuarioPadraoDesligaEFalhaAvisa) {
  siblings::SetSkins(std::make_unique<SkinsDeTeste>());
  // A guard rather than a last line, since a fatal assertion leaves the test early and the later
  // tests would otherwise run with these skins.
  const auto volta = qScopeGuard([] { siblings::SetSkins(nullptr); });
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, NOME, SKIN) values (7, 'Ana', 'Azul')"));
  {
    TdmGeral geral;
    geral.VerificaSkin();
    EXPECT_EQ(geral.RetornaListaSkins().size(), 3);
    EXPECT_TRUE(geral.dxSkinController1.UseSkins());
    // The controller's skin name is the fixed "UserSkin" whenever a user's skin is in use; which
    // one it is comes from UserSkin().
    EXPECT_EQ(geral.dxSkinController1.SkinName(), "UserSkin");
    EXPECT_EQ(qApp->styleSheet(), "QWidget { color: blue; }");

    geral.TrocaSkin(QStringLiteral("Roxa"));  // not offered: the user skin stays, skins on
    EXPECT_EQ(geral.dxSkinController1.UserSkin(), "Azul");
    EXPECT_TRUE(geral.dxSkinController1.UseSkins());
    // Offered in the list, but its style cannot be created. The user sees one message and the skin
    // in use stays, so a failed change must not overwrite the current name.
    geral.TrocaSkin(QStringLiteral("Quebrada"));
    ASSERT_EQ(roteiro.Shown().size(), 1);
    EXPECT_TRUE(roteiro.Last().text.startsWith(QStringLiteral("Error loading skin Quebrada: ")));
    EXPECT_EQ(geral.dxSkinController1.UserSkin(), "Azul");

    geral.TrocaSkin(QStringLiteral("Padrão"));
    EXPECT_FALSE(geral.dxSkinController1.UseSkins());
    EXPECT_EQ(geral.dxSkinController1.SkinName(), "");
    EXPECT_EQ(qApp->styleSheet(), "");

    Executa(QStringLiteral("update GER_USUARIO set SKIN = 'Verde'"));
    geral.VerificaSkin();
    EXPECT_EQ(qApp->styleSheet(), "QWidget { color: green; }");
    // A user with no skin and a user who chose the default by name end in the same state: skins
    // off and no style sheet.
    for (const char *desliga : {"update GER_USUARIO set SKIN = null", "update GER_USUARIO set SKIN = 'Padrão'"}) {
      Executa(QString::fromUtf8(desliga));
      geral.VerificaSkin();
      EXPECT_FALSE(geral.dxSkinController1.UseSkins()) << desliga;
      EXPECT_EQ(qApp->styleSheet(), "") << desliga;
    }
    // Turned on again right before the module goes, so the empty style sheet checked after the
    // block proves that its destruction removed it.
    geral.TrocaSkin(QStringLiteral("Verde"));
  }
  EXPECT_EQ(qApp->styleSheet(), "");  // the module leaves the program's own look behind
}

TEST(SkinsPadrao, EstilosDoQtEFolhasDaPasta) {
  QTemporaryDir dir;
  {
    QFile f(dir.filePath(QStringLiteral("noite.qss")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("QWidget { background: black; }");
  }
  siblings::DefaultSkins skins;
  skins.Pasta = dir.path();
  QStringList lista;
  skins.AssignSkins(lista);
  // Fusion comes with Qt on every platform, so it is the one style whose presence can be relied on
  // here.
  EXPECT_TRUE(lista.contains(QStringLiteral("Fusion=style:Fusion"))) << lista.join(u' ').toStdString();
  const QString noite = QStringLiteral("noite=") + QFileInfo(dir.filePath(QStringLiteral("noite.qss"))).absoluteFilePath();
  EXPECT_TRUE(lista.contains(noite)) << lista.join(u' ').toStdString();
  // mid(6) drops "noite=" and leaves the absolute path, which is how a style sheet from the folder
  // is named to Resource.
  EXPECT_EQ(skins.Resource(noite.mid(6)), "QWidget { background: black; }");
  EXPECT_THROW(skins.Resource(dir.filePath(QStringLiteral("nenhuma.qss"))), runtime::Exception);
}

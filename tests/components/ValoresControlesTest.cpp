// The control-value text: finding an entry (never inside another key), the value of every control
// class written and read back, the conversion failures, and the two walks over a form.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <functional>

#include "components/campodata/DatePicker.h"
#include "components/controles/CheckListBox.h"
#include "components/controles/DataSource.h"
#include "components/controles/LookupCombo.h"
#include "components/controles/RadioGroup.h"
#include "components/editselregistro/EditSelRegistro.h"
#include "components/gradeselecao/DBGridZyn.h"
#include "components/mesano/MAEdit.h"
#include "components/quadro/Frame.h"
#include "components/valorescontroles/ValoresControles.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

namespace vc = ValoresControles;
using vc::TClasse;

namespace {

template <class W>
W *Cria(QWidget *pai, const char *nome) {
  auto *w = new W(pai);
  w->setObjectName(QString::fromLatin1(nome));
  return w;
}

QStringList Nomes(const auto &objetos) {
  QStringList r;
  for (const QObject *o : objetos) r << o->objectName();
  return r;
}

}  // namespace

TEST(ValoresControles, EntradaSoComeçaNoInicioOuDepoisDeUmFimDeEntrada) {
  struct Caso {
    const char *chave, *texto;
    std::optional<const char *> esperado;
  };
  const Caso casos[] = {
      {"N", "N||1;;", "1"},
      {"N", "xN||9;;N||1;;", "1"},          // xN stands first: N still reads its own entry
      {"N", "xN||9;;", std::nullopt},       // the end of another key is no match
      {"N", "A||xN||9;;N||1;;", "1"},       // nor a key that follows "||" inside a value
      {"N", "A||1;;N||", ""},               // no ";;" after the value: nothing to read
      {"N", "N||a||b;;", "a||b"},           // a value reads up to its first ";;"
      {"N", "N||a;;b;;", "a"},              // an unescaped ";;" ends it (the writer escapes one)
      {"lst[Item 1]", "lst[Item 1]||True;;", "True"},
      {"lst[0]", "lst[0]||False;;lst[1]||True;;", "False"},
      {"N", "", std::nullopt},
      {"N", "A||1;;", std::nullopt},         // a name not stored: the control keeps its value
      {"N", "N||1;;A||2;;N||3;;", "1"},      // a name stored twice: the first entry
      {"N", "n||1;;", std::nullopt},         // names keep their case, as the controls' own do
      {"edtNome", "EDTNOME||1;;edtNome||2;;", "2"},
      {"N", "A||x;;;N||1;;", "1"},           // a value ending in ";" before its entry's end
  };
  for (const Caso &c : casos) {
    const auto v = vc::ProcuraValor(QString::fromUtf8(c.chave), QString::fromUtf8(c.texto));
    ASSERT_EQ(v.has_value(), c.esperado.has_value()) << c.chave << " in " << c.texto;
    if (v) { EXPECT_EQ(*v, QString::fromUtf8(*c.esperado)) << c.chave << " in " << c.texto; }
  }
  EXPECT_EQ(vc::Entrada(QStringLiteral("edt"), QStringLiteral("x")), "edt||x;;");
  EXPECT_EQ(vc::ChaveItem(QStringLiteral("lst"), QStringLiteral("2")), "lst[2]");
}

// Whatever a control holds comes back whole, and never stands for another control: a ";;" or a
// closing ";" in a memo or edit used to end its entry early and let the rest read as other keys.
TEST(ValoresControles, ValorComPontoEVirgulaVoltaInteiro) {
  const QString escape(QChar(0x1B));
  const QString valores[] = {QStringLiteral("a;;b"),         QStringLiteral("x;;N||9"), QStringLiteral("fim;"),
                             QStringLiteral(";"),            QStringLiteral(";;"),      QStringLiteral(";;;"),
                             QStringLiteral("a;b"),          QStringLiteral("C:\\dir\\"), escape + QStringLiteral(";;"),
                             escape,                          QStringLiteral("a") + escape + escape, QString()};
  for (const QString &v : valores) {
    SCOPED_TRACE(v.toStdString());
    const QString texto = vc::Entrada(QStringLiteral("memo"), v) + vc::Entrada(QStringLiteral("N"), QStringLiteral("1"));
    EXPECT_EQ(vc::ProcuraValor(QStringLiteral("memo"), texto), v);
    EXPECT_EQ(vc::ProcuraValor(QStringLiteral("N"), texto), QStringLiteral("1"));
    EXPECT_EQ(vc::ProcuraValor(QStringLiteral("b"), texto), std::nullopt);
  }
  // Values with no ";;", no closing ";" and no escape are written as they always were, so a
  // stored screen stays readable as it was.
  EXPECT_EQ(vc::Entrada(QStringLiteral("edt"), QStringLiteral("a;b||c")), "edt||a;b||c;;");
}

TEST(ValoresControles, CadaClasseEscreveSeuValorELeDeVolta) {
  QWidget form;
  auto *edit = Cria<QLineEdit>(&form, "edt");
  auto *memo = Cria<QPlainTextEdit>(&form, "mmo");
  auto *combo = Cria<QComboBox>(&form, "cbo");
  combo->addItems({QStringLiteral("Zero"), QStringLiteral("Um"), QStringLiteral("Dois")});
  auto *cxCombo = Cria<QComboBox>(&form, "cxc");
  cxCombo->setEditable(true);
  auto *lookup = Cria<Controles::TDBLookupComboBox>(&form, "lkp");
  lookup->AdicionaItem(10, QStringLiteral("Dez"));
  lookup->AdicionaItem(20, QStringLiteral("Vinte"));
  auto *check = Cria<QCheckBox>(&form, "chk");
  auto *radio = Cria<QRadioButton>(&form, "rdb");
  auto *spin = Cria<QSpinBox>(&form, "spn");
  spin->setRange(-100, 100);
  auto *grupo = Cria<Controles::TRadioGroup>(&form, "rgp");
  grupo->SetItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
  auto *lista = Cria<QListWidget>(&form, "lbx");
  auto *data = Cria<DatePicker::TDatePicker>(&form, "dtp");
  auto *sel = Cria<EditSelRegistro::TEditSelRegistro>(&form, "esr");
  auto *mesAno = Cria<MAEdit::TMesAnoEdit>(&form, "mae");

  struct Caso {
    QWidget *w;
    TClasse classe;
    std::function<void()> muda;  // leaves the control in the state whose text is `texto`
    const char *texto;
    std::function<void()> desfaz;
    std::function<bool()> voltou;
  };
  const Caso casos[] = {
      {edit, TClasse::Edit, [&] { edit->setText(QStringLiteral("Olá")); }, "Olá", [&] { edit->clear(); },
       [&] { return edit->text() == u"Olá"; }},
      {memo, TClasse::Memo, [&] { memo->setPlainText(QStringLiteral("um\ndois")); }, "um\r\ndois",
       [&] { memo->clear(); }, [&] { return memo->toPlainText() == u"um\ndois"; }},
      {combo, TClasse::ComboBox, [&] { combo->setCurrentIndex(2); }, "2", [&] { combo->setCurrentIndex(0); },
       [&] { return combo->currentIndex() == 2; }},
      {combo, TClasse::ComboBox, [&] { combo->setCurrentIndex(-1); }, "-1", [&] { combo->setCurrentIndex(1); },
       [&] { return combo->currentIndex() == -1; }},
      {cxCombo, TClasse::cxComboBox, [&] { cxCombo->setCurrentText(QStringLiteral("livre")); }, "livre",
       [&] { cxCombo->setCurrentText({}); }, [&] { return cxCombo->currentText() == u"livre"; }},
      {lookup, TClasse::LookupComboBox, [&] { lookup->SetKeyValue(20); }, "20", [&] { lookup->SetKeyValue(10); },
       [&] { return lookup->currentText() == u"Vinte" && lookup->KeyValue().toString() == u"20"; }},
      {lookup, TClasse::LookupComboBox, [&] { lookup->SetKeyValue({}); }, "", [&] { lookup->SetKeyValue(10); },
       [&] { return lookup->KeyValue().isNull() && lookup->currentIndex() == -1; }},
      {check, TClasse::CheckBox, [&] { check->setChecked(true); }, "True", [&] { check->setChecked(false); },
       [&] { return check->isChecked(); }},
      {radio, TClasse::RadioButton, [&] { radio->setChecked(false); }, "False", [&] { radio->setChecked(true); },
       [&] { return !radio->isChecked(); }},
      {spin, TClasse::SpinEdit, [&] { spin->setValue(-7); }, "-7", [&] { spin->setValue(0); },
       [&] { return spin->value() == -7; }},
      {grupo, TClasse::RadioGroup, [&] { grupo->SetItemIndex(1); }, "1", [&] { grupo->SetItemIndex(-1); },
       [&] { return grupo->ItemIndex() == 1; }},
      {lista, TClasse::ListBox, [&] { lista->addItems({QStringLiteral("x"), QStringLiteral("y")}); }, "x\r\ny\r\n",
       [&] { lista->clear(); }, [&] { return lista->count() == 2 && lista->item(1)->text() == u"y"; }},
      {data, TClasse::DatePicker, [&] { data->SetDate(runtime::EncodeDate(2026, 3, 9)); }, "09/03/2026",
       [&] { data->SetDate(0); }, [&] { return data->Date() == runtime::EncodeDate(2026, 3, 9); }},
      {sel, TClasse::EditSelRegistro, [&] { sel->SetText(QStringLiteral("123")); }, "123", [&] { sel->SetText({}); },
       [&] { return sel->Text() == u"123"; }},
      {mesAno, TClasse::MesAnoEdit, [&] { mesAno->SetText(QStringLiteral("03/2026")); }, "03/2026",
       [&] { mesAno->SetText({}); }, [&] { return mesAno->Text() == u"03/2026"; }},
  };
  for (const Caso &c : casos) {
    const QString nome = c.w->objectName();
    EXPECT_EQ(vc::ClasseDe(c.w), c.classe) << nome.toStdString();
    c.muda();
    const QString texto = vc::Valor(c.w, c.classe);
    EXPECT_EQ(texto, QString::fromUtf8(c.texto)) << nome.toStdString();
    c.desfaz();
    vc::DefineValor(c.w, c.classe, texto);
    EXPECT_TRUE(c.voltou()) << nome.toStdString();
  }

  // A check list: its items and their marks, either as our own class or as checkable items.
  auto *checks = Cria<Controles::TCheckListBox>(&form, "clb");
  EXPECT_EQ(vc::ClasseDe(checks), TClasse::CheckListBox);  // even while empty
  checks->AdicionaItem(QStringLiteral("Item 1"));
  checks->AdicionaItem(QStringLiteral("Item 2"), true);
  EXPECT_FALSE(vc::ItemMarcado(checks, 0));
  EXPECT_TRUE(vc::ItemMarcado(checks, 1));
  vc::MarcaItem(checks, 0, true);
  EXPECT_TRUE(checks->Checked(0));
  auto *marcaveis = Cria<QListWidget>(&form, "lwc");
  (new QListWidgetItem(QStringLiteral("a"), marcaveis))->setCheckState(Qt::Unchecked);
  EXPECT_EQ(vc::ClasseDe(marcaveis), TClasse::CheckListBox);
  EXPECT_EQ(vc::ClasseDe(Cria<QLabel>(&form, "lbl")), TClasse::Nenhuma);

  // Item texts for the change log; out of range is empty.
  EXPECT_EQ(vc::TextoDoIndice(combo, 1), "Um");
  EXPECT_EQ(vc::TextoDoIndice(grupo, 2), "C");
  EXPECT_EQ(vc::TextoDoIndice(grupo, 3), "");
  EXPECT_EQ(vc::TextoDoIndice(combo, -1), "");
}

TEST(ValoresControles, NumeroOuDataQueNaoConverteLevantaEMantemOValor) {
  QWidget form;
  auto *spin = Cria<QSpinBox>(&form, "spn");
  spin->setValue(5);
  EXPECT_THROW(vc::DefineValor(spin, TClasse::SpinEdit, QStringLiteral("cinco")), runtime::EConvertError);
  EXPECT_EQ(spin->value(), 5);
  auto *data = Cria<DatePicker::TDatePicker>(&form, "dtp");
  data->SetDate(runtime::EncodeDate(2026, 1, 2));
  EXPECT_THROW(vc::DefineValor(data, TClasse::DatePicker, QStringLiteral("31/02/2026")), runtime::EConvertError);
  EXPECT_EQ(data->Date(), runtime::EncodeDate(2026, 1, 2));
  auto *combo = Cria<QComboBox>(&form, "cbo");
  combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
  combo->setCurrentIndex(1);
  EXPECT_THROW(vc::DefineValor(combo, TClasse::ComboBox, QString()), runtime::EConvertError);
  EXPECT_EQ(combo->currentIndex(), 1);
  vc::DefineValor(combo, TClasse::ComboBox, QStringLiteral("7"));  // out of range shows nothing
  EXPECT_EQ(combo->currentIndex(), -1);

  // The group of choices clamps as the platform's does.
  auto *grupo = Cria<Controles::TRadioGroup>(&form, "rgp");
  grupo->SetItems({QStringLiteral("A"), QStringLiteral("B")});
  grupo->SetItemIndex(9);
  EXPECT_EQ(grupo->ItemIndex(), 1);
  grupo->SetItemIndex(-5);
  EXPECT_EQ(grupo->ItemIndex(), -1);
}

TEST(ValoresControles, AreaEComponentesDoForm) {
  QWidget form;
  form.setObjectName(QStringLiteral("frmTeste"));
  Cria<QLineEdit>(&form, "edt1");
  auto *grupo = Cria<QGroupBox>(&form, "gbx");
  Cria<QCheckBox>(grupo, "chk");
  auto *abas = Cria<QTabWidget>(&form, "pgc");
  auto *aba1 = Cria<QWidget>(nullptr, "tab1");
  abas->addTab(aba1, QStringLiteral("Um"));
  Cria<QSpinBox>(aba1, "spn");
  auto *painel = Cria<QFrame>(&form, "pnl");
  Cria<DatePicker::TDatePicker>(painel, "dtpIni");
  auto *rolagem = Cria<QScrollArea>(&form, "scr");  // not a container of these walks
  auto *dentro = Cria<QWidget>(nullptr, "wgtRolado");
  rolagem->setWidget(dentro);
  Cria<QLineEdit>(dentro, "edtRolado");
  auto *quadro = new Frame::TFrame(QStringLiteral("fraParte"), &form);
  Cria<QLineEdit>(quadro, "edtDoQuadro");
  auto *grupoEscolhas = Cria<Controles::TRadioGroup>(&form, "rgp");
  grupoEscolhas->SetItems({QStringLiteral("A")});
  data::ClientDataSet cds(QStringLiteral("cdsItens"));
  auto *grade = Cria<DBGridZyn::TDBGridZyn>(&form, "grdItens");
  grade->SetDataSet(&cds);
  new Controles::TDataSource(QStringLiteral("dtsItens"), &form, &cds);
  Cria<QLineEdit>(&form, nullptr)->setObjectName({});  // unnamed: not a component of the form

  EXPECT_EQ(Nomes(vc::ControlesDaArea(&form)),
            QStringList({"edt1", "gbx", "pgc", "pnl", "scr", "fraParte", "rgp", "grdItens", ""}));
  EXPECT_EQ(Nomes(vc::ControlesDaArea(abas)), QStringList({"tab1"}));
  for (QWidget *c : {static_cast<QWidget *>(grupo), static_cast<QWidget *>(abas), aba1, static_cast<QWidget *>(painel)})
    EXPECT_TRUE(vc::EhContainer(c)) << c->objectName().toStdString();
  for (QWidget *c : {static_cast<QWidget *>(rolagem), static_cast<QWidget *>(quadro),
                     static_cast<QWidget *>(grupoEscolhas), static_cast<QWidget *>(grade)})
    EXPECT_FALSE(vc::EhContainer(c)) << c->objectName().toStdString();

  // The form's components: every named one, depth first, not inside controls, grids or frames.
  EXPECT_EQ(Nomes(vc::ComponentesDoForm(&form)),
            QStringList({"edt1", "gbx", "chk", "pgc", "tab1", "spn", "pnl", "dtpIni", "scr", "wgtRolado", "edtRolado",
                         "fraParte", "rgp", "grdItens", "dtsItens"}));
  EXPECT_EQ(vc::DataSetDaGrade(grade), &cds);
  EXPECT_TRUE(vc::EhGrade(grade));
  EXPECT_FALSE(vc::EhGrade(form.findChild<Controles::TDataSource *>()));
}

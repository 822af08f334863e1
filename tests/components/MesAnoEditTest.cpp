// The month/year edit and its month picker through their real widgets.
#include "components/mesano/MAEdit.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "components/mesano/CalMes.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/Exceptions.h"
#include "tests/support/JanelaFoco.h"
#include "tests/support/JanelaModal.h"

using CalMes::TFCalMes;
using MAEdit::TMesAnoEdit;

namespace {

// A window with the field and a second one to move the focus to.
struct Janela : testsupport::JanelaFoco<TMesAnoEdit> {
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
  // Types the text into the field and leaves it.
  void DigitaESai(const QString &texto) {
    edit->setFocus();
    edit->lineEdit()->selectAll();
    QTest::keyClicks(edit->lineEdit(), texto);
    outro->setFocus();
  }
  void ClicaSeta() { QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 5, edit->height() / 2)); }
};

}  // namespace

TEST(MesAnoEdit, NewFieldShowsTheCurrentMonth) {
  TMesAnoEdit e;
  EXPECT_EQ(e.Text(), QDate::currentDate().toString(QStringLiteral("MM/yyyy")));
  EXPECT_EQ(MAEdit::TextoMesAno(QStringLiteral("05/03/0007")), QStringLiteral("03/07"));
  EXPECT_THROW(MAEdit::TextoMesAno(QStringLiteral("31/02/2024")), runtime::EConvertError);
}

TEST(MesAnoEdit, LeavingTheFieldWarnsOfAnInvalidMonthAndKeepsTheText) {
  Janela j;
  const struct {
    const char *texto;
    bool avisa;
  } casos[] = {
      {"13/2024", true}, {"ab/2024", true},     {"1/2024", true},   {"00/2024", true},
      {"01/0000", true}, {"01/2024xyz", false}, {"12/1999", false}, {"02-2024", false},
  };
  for (const auto &c : casos) {
    j.roteiro.Clear();
    j.DigitaESai(QString::fromUtf8(c.texto));
    ASSERT_EQ(j.roteiro.Shown().size(), c.avisa ? 1 : 0) << c.texto;
    if (c.avisa) {
      EXPECT_EQ(j.roteiro.Last().kind, dialogs::Kind::Warning);
      EXPECT_EQ(j.roteiro.Last().text, QStringLiteral("[%1] não é um Mês/Ano válido.").arg(c.texto));
      EXPECT_EQ(j.roteiro.Last().buttons, dialogs::Buttons(dialogs::Button::Ok));
    }
    EXPECT_EQ(j.edit->Text(), QString::fromUtf8(c.texto));
    EXPECT_TRUE(j.outro->hasFocus()) << c.texto;
  }
}

TEST(MesAnoEdit, PickerMovesTheYearAndTakesTheMonth) {
  Janela j;
  int mudancas = 0;
  j.edit->OnChange = [&](MAEdit::TCustomMesAnoEdit &) { ++mudancas; };
  j.edit->SetText(QStringLiteral("07/1998"));
  j.edit->setFocus();
  QStringList anos, nomes;
  bool abertoDuranteOCalendario = false;
  NaJanelaModal<TFCalMes>([&](TFCalMes *f) {
    abertoDuranteOCalendario = j.edit->CalMesAtivo;
    anos << f->LblAno->text();
    f->BtnProxAno->click();
    anos << f->LblAno->text();
    nomes << f->BtnMes[2]->text() << f->BtnMes[2]->toolTip() << f->BtnProxAno->toolTip();
    f->BtnMes[2]->click();
  });
  j.ClicaSeta();
  EXPECT_TRUE(abertoDuranteOCalendario);
  EXPECT_EQ(anos, QStringList({"1998", "1999"}));
  EXPECT_EQ(nomes, QStringList({"MAR", "março", "Próximo ano"}));
  EXPECT_EQ(j.edit->Text(), QStringLiteral("03/1999"));
  EXPECT_EQ(mudancas, 1);
  EXPECT_FALSE(j.edit->CalMesAtivo);
  // The picker took the focus without the field complaining about its text.
  EXPECT_TRUE(j.roteiro.Shown().isEmpty());
}

TEST(MesAnoEdit, PickerClosedOrStartedOnBadTextLeavesTheText) {
  Janela j;
  j.edit->setFocus();
  // Escape: no choice.
  j.edit->SetText(QStringLiteral("05/2020"));
  NaJanelaModal<TFCalMes>([](TFCalMes *f) { QTest::keyClick(f, Qt::Key_Escape); });
  j.ClicaSeta();
  EXPECT_EQ(j.edit->Text(), QStringLiteral("05/2020"));

  // A text that is no month starts on today's year; two-digit years read as 19xx / 20xx.
  j.edit->SetText(QStringLiteral("xx/yyyy"));
  QString ano;
  NaJanelaModal<TFCalMes>([&](TFCalMes *f) {
    ano = f->LblAno->text();
    f->reject();
  });
  j.ClicaSeta();
  EXPECT_EQ(ano, QString::number(QDate::currentDate().year()));
  EXPECT_EQ(j.edit->Text(), QStringLiteral("xx/yyyy"));

  j.edit->SetText(QStringLiteral("07/0098"));
  NaJanelaModal<TFCalMes>([&](TFCalMes *f) {
    f->BtnProxAno->click();
    ano = f->LblAno->text();
    f->BtnMes[11]->click();
  });
  j.ClicaSeta();
  EXPECT_EQ(ano, QStringLiteral("1999"));
  EXPECT_EQ(j.edit->Text(), QStringLiteral("12/1999"));
  // The bad text lost the focus to the picker without a warning.
  EXPECT_TRUE(j.roteiro.Shown().isEmpty());
}

TEST(MesAnoEdit, PickerStaysInsideTheScreen) {
  const QSize form(187, 172), tela(1024, 768);
  const struct {
    QPoint p, q, esperado;
  } casos[] = {
      {{100, 100}, {180, 125}, {101, 126}},   // under the field
      {{900, 100}, {980, 125}, {836, 126}},   // pulled in from the right edge
      {{100, 700}, {180, 725}, {101, 528}},   // above the field near the bottom
      {{950, 700}, {1020, 725}, {836, 528}},  // both
  };
  for (const auto &c : casos) EXPECT_EQ(MAEdit::PosicaoCalendario(c.p, c.q, form, tela), c.esperado);
}

TEST(MesAnoEdit, TextLimitOnCreationIsCappedTo255) {
  TMesAnoEdit e;
  EXPECT_EQ(e.LimiteTexto(), 255);
  const struct {
    int max, escrito, criado;
  } casos[] = {{0, 32767, 255}, {300, 300, 255}, {7, 7, 7}, {255, 255, 255}};
  for (const auto &c : casos) {
    e.SetMaxLength(c.max);
    EXPECT_EQ(e.LimiteTexto(), c.escrito) << c.max;
    e.RecriaJanela();
    EXPECT_EQ(e.LimiteTexto(), c.criado) << c.max;
  }
  e.SetText(QStringLiteral("01/2024"));
  e.addItems({QStringLiteral("b"), QStringLiteral("a")});
  e.SetSorted(true);
  EXPECT_EQ(e.itemText(0), QStringLiteral("a"));
  EXPECT_EQ(e.Text(), QStringLiteral("01/2024"));
  e.Clear();
  EXPECT_EQ(e.count(), 0);
  EXPECT_EQ(e.Text(), QString());
}

// A sorted list stays sorted as code adds items to it later, one by one or several at once; the
// field's text is left alone.
TEST(MesAnoEdit, SortedListKeepsItemsAddedLaterInOrder) {
  TMesAnoEdit e;
  e.SetSorted(true);
  e.SetText(QStringLiteral("03/2025"));
  e.addItem(QStringLiteral("12/2024"));
  e.addItem(QStringLiteral("01/2024"));
  e.addItems({QStringLiteral("06/2024"), QStringLiteral("02/2024")});
  QStringList itens;
  for (int i = 0; i < e.count(); ++i) itens << e.itemText(i);
  EXPECT_EQ(itens, (QStringList{QStringLiteral("01/2024"), QStringLiteral("02/2024"), QStringLiteral("06/2024"),
                                QStringLiteral("12/2024")}));
  EXPECT_EQ(e.Text(), QStringLiteral("03/2025"));
}

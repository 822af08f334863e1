// The numeric edits and the currency edit through their real widgets: tables of keystrokes and
// what the edit shows after each, leaving the field, pastes, and the calculator.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "components/numeros/Calculadora.h"
#include "components/numeros/DBEditNumero.h"
#include "components/numeros/EditNumero.h"
#include "components/numeros/cxMoedaEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "tests/support/JanelaFoco.h"
#include "tests/support/JanelaModal.h"

using cxCurrencyCalcEdit::TcxMoedaEdit;
using EditNumero::TDBEditNumero;
using EditNumero::TEditNumero;

namespace {

// A window holding the edit under test and a second field to move the focus to; the edit is
// entered by the test, after its settings.
template <class E>
struct Janela : testsupport::JanelaFoco<E> {
  Janela() { this->Sai(); }
};

// Types the keys one by one ("<" Backspace, "{" the Left arrow); the text after each key, joined by
// "|".
template <class E>
QString Digita(E *edit, const QString &teclas) {
  QStringList depois;
  for (QChar c : teclas) {
    if (c == u'<') QTest::keyClick(edit, Qt::Key_Backspace);
    else if (c == u'{') QTest::keyClick(edit, Qt::Key_Left);
    else QTest::keyClicks(edit, QString(c));
    depois << edit->text();
  }
  return depois.join(u'|');
}

void Calcula(Calculadora::TCalculadora *c, const QString &teclas) {
  for (QChar k : teclas) c->Tecla(k);
  c->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
}

}  // namespace

TEST(MascaraNumero, NormalizacaoDivisaoELimite) {
  EXPECT_EQ(EditNumero::NormalizaMascara(",0.##"), "############0");
  EXPECT_EQ(EditNumero::NormalizaMascara("0"), "############0");
  EXPECT_EQ(EditNumero::NormalizaMascara("##0.00"), "##0.00");
  struct Caso {
    const char *mascara;
    int inteiros, decimais;
    const char *limite;
  } casos[] = {{"##0.00", 3, 2, "999,99"},        {"###,###,##0.00", 9, 2, "999999999,99"},
               {"############0", 13, 0, "9999999999999"}, {"00:00", 2, 2, ""},
               {"", 0, 0, ""},                      {"0.000000000000", 1, 10, "9,999999999999"}};
  for (const Caso &c : casos) {
    const auto d = EditNumero::DivideMascara(c.mascara);
    EXPECT_EQ(d.Inteiros, c.inteiros) << c.mascara;
    EXPECT_EQ(d.Decimais, c.decimais) << c.mascara;
    EXPECT_EQ(EditNumero::LimiteMascara(c.mascara), QString::fromUtf8(c.limite)) << c.mascara;
  }
  for (const char *t : {"12", "-1", "1.234,5", " 7 "}) EXPECT_TRUE(EditNumero::TextoNumerico(t)) << t;
  for (const char *t : {"", "  ", "1a", "R$ 1"}) EXPECT_FALSE(EditNumero::TextoNumerico(t)) << t;
}

TEST(EditNumero, TeclasConformeAMascara) {
  struct Caso {
    const char *mascara, *teclas, *depois;
  } casos[] = {
      {"##0.00", "1234", "1|12|123|123"},            // a fourth integer digit is undone
      {"##0.00", "12,345", "1|12|12,|12,3|12,34|12,34"},  // so is a third decimal
      {"##0.00", "1a2", "1|1|12"},                    // letters never stay
      {"##0.00", "12-", "1|12|12,00"},                // a minus after digits drops and formats
      {"##0.00", "12{-", "1|12|12|12"},               // a minus between digits is undone, not the number lost
      {"##0.00", "12,5{{-", "1|12|12,|12,5|12,5|12,5|12,5"},
      {"##0.00", "-5", "-|-5"},
      {",0.##", "12,", "1|12|12"},                    // thirteen digits, no comma
      {"##0", "12<3", "1|12|1|13"},
      // No mask: no length limit, and no comma either (the comma needs a decimal part in the mask).
      {"", "123456789,5", "1|12|123|1234|12345|123456|1234567|12345678|123456789|123456789|1234567895"},
  };
  for (const Caso &c : casos) {
    Janela<TEditNumero> j;
    j.edit->SetMascaraEdicao(c.mascara);
    j.Entra();
    EXPECT_EQ(Digita(j.edit, c.teclas), QString::fromUtf8(c.depois)) << c.mascara << " " << c.teclas;
  }
}

TEST(EditNumero, SaidaFormataEValorAcompanha) {
  Janela<TEditNumero> j;
  j.edit->SetMascaraEdicao("##0.00");
  j.Entra();
  Digita(j.edit, "12,5");
  j.Sai();
  EXPECT_EQ(j.edit->text(), "12,50");
  EXPECT_DOUBLE_EQ(j.edit->Value(), 12.5);

  j.edit->SetMascaraEdicao("###,###,##0.00");
  j.edit->SetValue(1234567.8);
  j.Entra();
  j.Sai();
  EXPECT_EQ(j.edit->text(), "1.234.567,80");
  EXPECT_DOUBLE_EQ(j.edit->ValorFloat(), 1234567.8);

  // A text that is not a number clears the edit and the value; the general form without a mask.
  j.edit->SetText("abc");
  EXPECT_EQ(j.edit->text(), "");
  EXPECT_EQ(j.edit->Value(), 0);
  j.edit->SetMascaraEdicao("");
  j.edit->SetText("1.234,5");
  EXPECT_EQ(j.edit->text(), "1234,5");
  EXPECT_DOUBLE_EQ(j.edit->Value(), 1234.5);
  j.edit->setText("x");
  EXPECT_EQ(j.edit->ValorFloat(), 0);
}

// Left without being formatted, the edit's value is still the number it shows.
TEST(EditNumero, ValorAcompanhaOTextoDeixadoSemFormatar) {
  struct Caso {
    const char *mascara, *teclas, *texto;
    double valor;
  } casos[] = {
      {"##0.00", "<", "", 0},         // the whole value erased
      {"", "<", "", 0},
      {"", "<459", "459", 459},       // no mask: typed, not formatted, but held
      {"", "<-", "-", 0},             // not a number
  };
  for (const Caso &c : casos) {
    Janela<TEditNumero> j;
    j.edit->SetMascaraEdicao(c.mascara);
    j.edit->SetValue(15.3);
    j.Entra();
    Digita(j.edit, c.teclas);
    j.Sai();
    EXPECT_EQ(j.edit->text(), QString::fromUtf8(c.texto)) << c.mascara << " " << c.teclas;
    EXPECT_DOUBLE_EQ(j.edit->Value(), c.valor) << c.mascara << " " << c.teclas;
  }
}

TEST(EditNumero, ColarTextoQueNaoCabeERecusadoInteiro) {
  Janela<TEditNumero> j;
  j.edit->SetMascaraEdicao("##0.00");
  j.Entra();
  Digita(j.edit, "12");
  for (const char *colado : {"abc", "99999", "1,2345"}) {
    QApplication::clipboard()->setText(colado);
    j.edit->paste();
    EXPECT_EQ(j.edit->text(), "12") << colado;
  }
  QApplication::clipboard()->setText(",5");
  j.edit->paste();
  EXPECT_EQ(j.edit->text(), "12,5");
}

TEST(EditNumero, CalculadoraComCtrlDuasVezes) {
  dialogs::ScriptedDialogs d;
  dialogs::ScopedDialogs usa(d);
  Janela<TEditNumero> j;
  j.edit->SetMascaraEdicao("##0");
  j.Entra();
  NaJanelaModal<Calculadora::TCalculadora>([](Calculadora::TCalculadora *c) { Calcula(c, "1000+500"); });
  QTest::keyClick(j.edit, Qt::Key_Control);
  QTest::keyClick(j.edit, Qt::Key_Control);
  EXPECT_EQ(j.edit->text(), "");
  ASSERT_EQ(d.Shown().size(), 1);
  EXPECT_EQ(d.Last().text, "Número inválido!");
  EXPECT_EQ(d.Last().kind, dialogs::Kind::Error);

  NaJanelaModal<Calculadora::TCalculadora>([](Calculadora::TCalculadora *c) { Calcula(c, "999"); });
  QTest::keyClick(j.edit, Qt::Key_Control);
  QTest::keyClick(j.edit, Qt::Key_A);  // another key in between starts the count again
  QTest::keyClick(j.edit, Qt::Key_Control);
  QTest::keyClick(j.edit, Qt::Key_Control);
  EXPECT_EQ(j.edit->text(), "999");
  EXPECT_EQ(d.Shown().size(), 1);
}

TEST(DBEditNumero, DigitaNoCampoESaiSemPontosDeMilhar) {
  data::ClientDataSet cds;
  cds.FieldDefs().Add("VALOR", data::FieldType::Float);
  cds.CreateDataSet();
  cds.AppendRecord({1234.5});
  Janela<TDBEditNumero> j;
  j.edit->SetMascaraEdicao("###,##0.00");
  j.edit->SetDataSource(&cds, "VALOR");
  // Unfocused it shows the field through the mask, which became the field's display format.
  EXPECT_EQ(cds.FieldByName("VALOR").DisplayFormat, "###,##0.00");
  EXPECT_EQ(j.edit->text(), "1.234,50");
  j.Entra();
  EXPECT_EQ(j.edit->text(), "1234,50");  // through the mask, the thousands dots taken out
  // The whole value selected in browse state: a digit starts a new value.
  j.edit->selectAll();
  EXPECT_EQ(Digita(j.edit, "98765,432"), "9|98|987|9876|98765|98765,|98765,4|98765,43|98765,43");
  EXPECT_EQ(cds.State(), data::DataSetState::Edit);
  EXPECT_EQ(Digita(j.edit, "-"), "98765,43");  // a minus after digits is undone
  j.Sai();
  EXPECT_DOUBLE_EQ(cds.FieldByName("VALOR").AsFloat(), 98765.43);
  EXPECT_EQ(j.edit->text(), "98765,43");

  cds.Post();
  j.Entra();
  j.edit->selectAll();
  QTest::keyClick(j.edit, Qt::Key_Backspace);  // Backspace over the whole value empties it
  EXPECT_EQ(j.edit->text(), "");
  EXPECT_EQ(cds.State(), data::DataSetState::Edit);
}

// Entering the edit shows the field's value through the mask (its display format) without the
// thousands dots: a value with more decimals than the mask, as a division leaves it, comes in
// with the mask's decimals and can be edited from its end.
TEST(DBEditNumero, EntradaMostraOValorPelaMascara) {
  const struct {
    double valor;
    const char *mascara, *aoEntrar, *teclas, *depois;
    double gravado;
  } casos[] = {
      {100.0 / 3, "##0.00", "33,33", "<9", "33,39", 33.39},
      {45.90 / 3, "##0.00", "15,30", "<1", "15,31", 15.31},
      {1234567.891, "###,###,##0.00", "1234567,89", "<<5", "1234567,5", 1234567.5},
      {7, "##0.00", "7,00", "<<<<8", "8", 8},
  };
  for (const auto &c : casos) {
    data::ClientDataSet cds;
    cds.FieldDefs().Add("VALOR", data::FieldType::Float);
    cds.CreateDataSet();
    cds.AppendRecord({c.valor});
    Janela<TDBEditNumero> j;
    j.edit->SetMascaraEdicao(c.mascara);
    j.edit->SetDataSource(&cds, "VALOR");
    j.Entra();
    EXPECT_EQ(j.edit->text(), QString::fromUtf8(c.aoEntrar)) << c.valor;
    j.edit->end(false);
    Digita(j.edit, c.teclas);
    EXPECT_EQ(j.edit->text(), QString::fromUtf8(c.depois)) << c.valor;
    j.Sai();
    EXPECT_DOUBLE_EQ(cds.FieldByName("VALOR").AsFloat(), c.gravado) << c.valor;
  }
}

// The mask's length limits what is typed, not what the edit shows: a field value longer than a
// short mask ("0", ",0.##") comes in whole, and editing it keeps the rest of its digits.
TEST(DBEditNumero, MascaraCurtaLimitaODigitadoNaoOValorDoCampo) {
  const struct {
    const char *mascara, *aoEntrar, *digitado;
  } casos[] = {{"0", "123456", "1"}, {",0.##", "123456", "12345"}};
  for (const auto &c : casos) {
    data::ClientDataSet cds;
    cds.FieldDefs().Add("VALOR", data::FieldType::Float);
    cds.CreateDataSet();
    cds.AppendRecord({123456.0});
    Janela<TDBEditNumero> j;
    j.edit->SetMascaraEdicao(c.mascara);
    j.edit->SetDataSource(&cds, "VALOR");
    j.Entra();
    EXPECT_EQ(j.edit->text(), QString::fromUtf8(c.aoEntrar)) << c.mascara;
    j.edit->end(false);
    Digita(j.edit, "<");
    EXPECT_EQ(j.edit->text(), "12345") << c.mascara;
    j.Sai();
    EXPECT_EQ(j.edit->text(), "12345") << c.mascara;
    EXPECT_DOUBLE_EQ(cds.FieldByName("VALOR").AsFloat(), 12345) << c.mascara;
    // Typed over the whole value on a first entry, the text stops at the mask's length (the mask
    // as given, before it becomes thirteen digit positions).
    Janela<TDBEditNumero> outra;
    outra.edit->SetMascaraEdicao(c.mascara);
    outra.edit->SetDataSource(&cds, "VALOR");
    outra.Entra();
    outra.edit->selectAll();
    Digita(outra.edit, "1234567");
    EXPECT_EQ(outra.edit->text(), QString::fromUtf8(c.digitado)) << c.mascara;
  }
}

TEST(DBEditNumero, TextoQueNaoEhNumeroNaoChegaAoCampo) {
  dialogs::ScriptedDialogs d;
  dialogs::ScopedDialogs usa(d);
  data::ClientDataSet cds;
  cds.FieldDefs().Add("VALOR", data::FieldType::Float);
  cds.CreateDataSet();
  cds.AppendRecord({7.0});
  Janela<TDBEditNumero> j;
  j.edit->SetMascaraEdicao("##0.00");
  j.edit->SetDataSource(&cds, "VALOR");
  j.Entra();
  j.edit->selectAll();
  QTest::keyClicks(j.edit, "1a");
  j.Sai();
  EXPECT_DOUBLE_EQ(cds.FieldByName("VALOR").AsFloat(), 7.0);
  ASSERT_EQ(d.Shown().size(), 1);
  EXPECT_EQ(d.Last().kind, dialogs::Kind::Error);
}

TEST(cxMoedaEdit, DigitosEntramPelaDireita) {
  struct Caso {
    bool simbolo, negativo;
    const char *teclas, *depois;
  } casos[] = {
      {false, false, "12345<", "0,01|0,12|1,23|12,34|123,45|12,34"},
      {false, false, "1a.-", "0,01|0,01|0,01|0,01"},  // letters ignored; "." without negatives too
      {false, true, "15..", "0,01|0,15|-0,15|0,15"},
      {true, false, "123456", "R$ 0,01|R$ 0,12|R$ 1,23|R$ 12,34|R$ 123,45|R$ 1.234,56"},
      {false, false, "9<<<", "0,09|0,00|0,00|0,00"},
  };
  for (const Caso &c : casos) {
    Janela<TcxMoedaEdit> j;
    j.edit->SetSimboloMoeda(c.simbolo);
    j.edit->AceitaNegativo = c.negativo;
    EXPECT_EQ(j.edit->text(), c.simbolo ? "R$ 0,00" : "0,00");
    j.Entra();
    j.edit->setCursorPosition(int(j.edit->text().size()));
    if (QString::fromUtf8(c.teclas).contains(u'-')) {
      // "-" opens the calculator; cancel it.
      NaJanelaModal<Calculadora::TCalculadora>([](Calculadora::TCalculadora *calc) { calc->reject(); });
    }
    EXPECT_EQ(Digita(j.edit, c.teclas), QString::fromUtf8(c.depois)) << c.teclas;
  }
}

TEST(cxMoedaEdit, SelecaoEscapeDeleteSimboloECor) {
  Janela<TcxMoedaEdit> j;
  j.Entra();
  j.edit->SetValue(1234.5);
  EXPECT_EQ(j.edit->text(), "1.234,50");
  j.edit->SetSimboloMoeda(true);
  EXPECT_EQ(j.edit->text(), "R$ 1.234,50");
  j.edit->SetValue(-1234.5);
  EXPECT_EQ(j.edit->text(), "R$ -1.234,50");
  EXPECT_EQ(j.edit->palette().color(QPalette::Text), QColor(Qt::red));
  j.edit->SetSimboloMoeda(false);
  EXPECT_EQ(j.edit->text(), "-1.234,50");

  j.edit->selectAll();
  QTest::keyClicks(j.edit, "7");  // the whole text selected: a new amount
  EXPECT_EQ(j.edit->text(), "0,07");
  EXPECT_EQ(j.edit->palette().color(QPalette::Text), QColor(Qt::black));
  QTest::keyClick(j.edit, Qt::Key_Escape);
  EXPECT_EQ(j.edit->Value(), 0);
  j.edit->SetValue(5);
  QTest::keyClick(j.edit, Qt::Key_Delete);
  EXPECT_EQ(j.edit->text(), "0,00");

  // Pastes never reach the amount.
  QApplication::clipboard()->setText("999");
  QTest::keyClick(j.edit, Qt::Key_V, Qt::ControlModifier);
  j.edit->paste();  // not even the edit's own paste slot
  EXPECT_EQ(j.edit->text(), "0,00");
}

// A read-only amount is shown, not edited: no key, Escape and Delete included, and no calculator
// result changes it (Escape closing a screen would otherwise zero the amount it shows).
TEST(cxMoedaEdit, SomenteLeituraNenhumaTeclaMudaOValor) {
  struct Caso {
    const char *nome;
    std::function<void(TcxMoedaEdit *)> tecla;
  } casos[] = {
      {"Escape", [](TcxMoedaEdit *e) { QTest::keyClick(e, Qt::Key_Escape); }},
      {"Delete", [](TcxMoedaEdit *e) { QTest::keyClick(e, Qt::Key_Delete); }},
      {"Backspace", [](TcxMoedaEdit *e) { QTest::keyClick(e, Qt::Key_Backspace); }},
      {"digito sobre tudo selecionado",
       [](TcxMoedaEdit *e) {
         e->selectAll();
         QTest::keyClicks(e, "7");
       }},
      {"ponto", [](TcxMoedaEdit *e) { QTest::keyClicks(e, "."); }},
      {"calculadora",
       [](TcxMoedaEdit *e) {
         // Should it open, the calculator multiplies by 0 and closes; a single look, so nothing
         // is left waiting for a later window.
         QTimer::singleShot(50, [] {
           if (auto *c = qobject_cast<Calculadora::TCalculadora *>(QApplication::activeModalWidget()))
             Calcula(c, "0");
         });
         QTest::keyClicks(e, "*");
         QTest::qWait(100);
       }},
  };
  for (const Caso &c : casos) {
    Janela<TcxMoedaEdit> j;
    j.edit->AceitaNegativo = true;
    j.Entra();
    j.edit->SetValue(123.45);
    j.edit->setReadOnly(true);
    int mudancas = 0;
    j.edit->OnChange = [&mudancas](TcxMoedaEdit &) { ++mudancas; };
    c.tecla(j.edit);
    EXPECT_EQ(j.edit->text(), "123,45") << c.nome;
    EXPECT_DOUBLE_EQ(j.edit->Value(), 123.45) << c.nome;
    EXPECT_EQ(mudancas, 0) << c.nome;
  }
}

TEST(cxMoedaEdit, LimiteDeTamanhoSoDeixaORetrocesso) {
  Janela<TcxMoedaEdit> j;
  j.Entra();
  j.edit->SetValue(1234567890123.45);  // "1.234.567.890.123,45": 20 characters
  const QString cheio = j.edit->text();
  ASSERT_GT(cheio.size(), 19);
  j.edit->setCursorPosition(int(cheio.size()));
  QTest::keyClicks(j.edit, "5");
  EXPECT_EQ(j.edit->text(), cheio);
  QTest::keyClick(j.edit, Qt::Key_Backspace);
  EXPECT_EQ(j.edit->text(), "123.456.789.012,34");
}

TEST(cxMoedaEdit, OperadorAbreACalculadora) {
  Janela<TcxMoedaEdit> j;
  j.Entra();
  j.edit->SetValue(10);
  NaJanelaModal<Calculadora::TCalculadora>([](Calculadora::TCalculadora *c) { Calcula(c, "5"); });  // 10 + 5
  QTest::keyClicks(j.edit, "+");
  EXPECT_EQ(j.edit->text(), "15,00");
  NaJanelaModal<Calculadora::TCalculadora>([](Calculadora::TCalculadora *c) { Calcula(c, "25"); });  // 15 - 25 = -10
  QTest::keyClicks(j.edit, "-");
  EXPECT_EQ(j.edit->text(), "10,00");  // no negatives: the sign goes
  NaJanelaModal<Calculadora::TCalculadora>([](Calculadora::TCalculadora *c) { Calcula(c, "0"); });  // 10 / 0
  QTest::keyClicks(j.edit, "/");
  EXPECT_EQ(j.edit->text(), "0,00");
}

TEST(cxMoedaEdit, ResultadoDaCalculadoraFicaEmCentavos) {
  // The amount the edit holds is the one it shows: a quotient that does not end in cents is taken
  // rounded, as the text shows it, not with the calculator's further digits.
  struct Caso {
    double antes;
    const char *operador, *teclas;
    bool negativo;
    double valor;
    const char *texto;
  } casos[] = {
      {45.90, "/", "3", false, 15.30, "15,30"},
      {100, "/", "3", false, 33.33, "33,33"},
      {200, "/", "3", false, 66.67, "66,67"},
      {1, "/", "8", false, 0.13, "0,13"},  // 0,125: the half goes up
      {-100, "/", "3", true, -33.33, "-33,33"},
      {10, "*", "1,5", false, 15, "15,00"},
  };
  for (const Caso &c : casos) {
    Janela<TcxMoedaEdit> j;
    j.edit->AceitaNegativo = c.negativo;
    j.Entra();
    j.edit->SetValue(c.antes);
    const QString teclas = QString::fromUtf8(c.teclas);
    NaJanelaModal<Calculadora::TCalculadora>([teclas](Calculadora::TCalculadora *calc) { Calcula(calc, teclas); });
    QTest::keyClicks(j.edit, QString::fromUtf8(c.operador));
    EXPECT_EQ(j.edit->text(), c.texto) << c.antes << c.operador << c.teclas;
    EXPECT_DOUBLE_EQ(j.edit->Value(), c.valor) << c.antes << c.operador << c.teclas;
  }
}

// Brings another window to the front, checks what must hold meanwhile, and comes back to Volta.
template <class F>
void OutraJanelaNaFrente(QWidget &Volta, F Confere) {
  QWidget outra;
  outra.show();
  outra.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&outra));
  Confere();
  outra.hide();
  Volta.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Volta));
}

// Another window coming to the front while a number is typed (the user switching programs) is not
// leaving the field: nothing is formatted or selected, and the typing goes on where it was; leaving
// for another control formats as before.
TEST(EditNumero, OutraJanelaNaFrenteNaoEhSairDoCampo) {
  Janela<TEditNumero> j;
  j.edit->SetMascaraEdicao("##0.00");
  j.Entra();
  Digita(j.edit, "12,");
  ASSERT_NO_FATAL_FAILURE(OutraJanelaNaFrente(j.janela, [&] { EXPECT_EQ(j.edit->text(), "12,"); }));
  QTest::keyClicks(j.edit, "5");
  EXPECT_EQ(j.edit->text(), "12,5");
  j.Sai();
  EXPECT_EQ(j.edit->text(), "12,50");
  EXPECT_DOUBLE_EQ(j.edit->Value(), 12.5);
}

// The same for the data-aware twin: the half-typed number reaches the field only on leaving.
TEST(DBEditNumero, OutraJanelaNaFrenteNaoEhSairDoCampo) {
  data::ClientDataSet cds;
  cds.FieldDefs().Add("VALOR", data::FieldType::Float);
  cds.CreateDataSet();
  cds.AppendRecord({7.0});
  Janela<TDBEditNumero> j;
  j.edit->SetMascaraEdicao("##0.00");
  j.edit->SetDataSource(&cds, "VALOR");
  j.Entra();
  j.edit->selectAll();
  Digita(j.edit, "12,");
  ASSERT_NO_FATAL_FAILURE(OutraJanelaNaFrente(j.janela, [&] { EXPECT_EQ(j.edit->text(), "12,"); }));
  QTest::keyClicks(j.edit, "5");
  EXPECT_EQ(j.edit->text(), "12,5");
  j.Sai();
  EXPECT_DOUBLE_EQ(cds.FieldByName("VALOR").AsFloat(), 12.5);
}

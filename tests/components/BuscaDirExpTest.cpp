// The export file chooser: captions by language and the browse button through scripted dialogs.
#include "components/buscadirexp/BuscaDirExp.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogs.h"
#include "tests/support/JanelaModal.h"

using BuscaDirExp::TBuscaDirExp;

TEST(BuscaDirExp, CaptionsFollowTheLanguage) {
  const struct {
    int idioma;
    const char *grupo, *titulo;
  } casos[] = {
      {2, "Directorio/Nombre del Archivo ", "Seleccionar el Directorio de exportación"},
      {1, "Diretório/Nome do Arquivo ", "Seleciona Diretório de exportação"},
      {0, "Diretório/Nome do Arquivo ", "Seleciona Diretório de exportação"},
      {3, "Diretório/Nome do Arquivo ", "Seleciona Diretório de exportação"},
  };
  // Of these values only 2 gives the Spanish captions; 0 and 3 give the same Portuguese ones as
  // the default 1.
  for (const auto &c : casos) {
    TBuscaDirExp f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Seleciona Diretório de exportação "));
    EXPECT_FALSE(f.bPbForcarCSV);
    EXPECT_EQ(f.iPbIdioma, 1);
    // The language is set before show(), and the captions are compared after it: the initial
    // title, with its trailing blank, is replaced by then.
    f.iPbIdioma = c.idioma;
    f.show();
    EXPECT_EQ(f.gpbArquivo->title(), QString::fromUtf8(c.grupo)) << c.idioma;
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8(c.titulo)) << c.idioma;
    EXPECT_EQ(f.BitBtn2->text(), QStringLiteral("Cancelar"));
  }
}

TEST(BuscaDirExp, BrowseFillsTheEditOnlyWhenConfirmed) {
  dialogs::ScriptedDialogs roteiro;
  // Declared after the script it refers to, so it is destroyed first.
  dialogs::ScopedDialogs escopo(roteiro);
  TBuscaDirExp f;
  f.edtArquivo->setText(QStringLiteral("/tmp/digitado.txt"));

  f.btnExplora->click();  // cancelled: nothing queued
  EXPECT_EQ(f.edtArquivo->text(), QStringLiteral("/tmp/digitado.txt"));
  // A cancelled dialog is recorded too, so index 0 is this click and index 1 the confirmed one
  // below.
  ASSERT_EQ(roteiro.SaveDialogs().size(), 1);
  EXPECT_EQ(roteiro.SaveDialogs()[0].title, QStringLiteral("Save"));
  EXPECT_EQ(roteiro.SaveDialogs()[0].defaultSuffix, QString());
  EXPECT_TRUE(roteiro.SaveDialogs()[0].confirmOverwrite);

  // The flag takes effect at the next click on the same form: the default suffix goes from empty
  // to "csv". The answer has to be queued before the click that uses it.
  f.bPbForcarCSV = true;
  roteiro.AnswerFile(QStringLiteral("/tmp/escolhido.csv"));
  f.btnExplora->click();
  EXPECT_EQ(f.edtArquivo->text(), QStringLiteral("/tmp/escolhido.csv"));
  EXPECT_EQ(roteiro.SaveDialogs()[1].defaultSuffix, QStringLiteral("csv"));
  EXPECT_TRUE(roteiro.SaveDialogs()[1].filter.startsWith(QStringLiteral("*.csv (*.csv)")));
}

TEST(BuscaDirExp, TypedNameIsReadAfterOk) {
  TBuscaDirExp f;
  // The steps are handed over before exec(), because exec() does not return until the dialog
  // closes.
  NaJanelaModal<TBuscaDirExp>([](TBuscaDirExp *w) {
    QTest::keyClicks(w->edtArquivo, QStringLiteral("/tmp/a mano.csv"));
    w->BitBtn1->click();
  });
  ASSERT_EQ(f.exec(), QDialog::Accepted);
  EXPECT_EQ(f.edtArquivo->text(), QStringLiteral("/tmp/a mano.csv"));

  // The same form runs a second time, so it needs its own steps; this time they press the cancel
  // button.
  NaJanelaModal<TBuscaDirExp>([](TBuscaDirExp *w) { w->BitBtn2->click(); });
  EXPECT_EQ(f.exec(), QDialog::Rejected);
}

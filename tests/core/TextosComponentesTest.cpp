// The Portuguese texts of the component library (our widgets and Qt's own) and the system's
// message box, shown offscreen through the real Qt dialogs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

#include "platform/dialogs/QtDialogs.h"
#include "platform/messages/LibraryMessages.h"
#include "tests/core/ConexaoFixture.h"

namespace {

// Constructing TAplicacao is the only setup: no translating call comes before the lookups, so they
// pass only if the table is in place by then.
TEST(TextosComponentes, TabelaInstaladaPeloContexto) {
  TAplicacao apl;
  // An id is a group, a colon and the English text; a suffix such as "#2" tells repeated texts
  // apart. Both columns are matched exactly, so mnemonic ampersands, the leading blank of " para
  // representar" and unexpanded "%d%%" count.
  struct Caso {
    const char *id, *texto;
  } casos[] = {
      {"filter:(All)", "(Todos)"},           {"filter:(Custom...)", "(Filtro...)"},
      {"filter:(Blanks)", "(Vazios)"},       {"filter:(NonBlanks)", "(Não Vazios)"},
      {"filter:equals", "igual a"},          {"filter:does not equal", "diferente de"},
      {"filter:is last 7 days", "Últimos 7 días"},
      {"filter:is past", "Pasado"},          {"filterbuilder:Add &Group", "Agregar &Grupo"},
      {"filterbuilder:AND", "E"},            {"filterbuilder:AND#2", "E"},
      {"filterbuilder:to represent any single character", " para representar um único caracter"},
      {"grid:<No data to display>", "<Não existem dados para visualizar>"},
      {"date:today", "Hoje"},                {"date:tomorrow", "Amanha"},
      {"date:yesterday", "Ontem"},           {"date:Saturday", "Sabado"},
      {"date:Clear", "Limpar"},              {"editmenu:&Copy", "Copiar"},
      {"print:Print Preview", "Visualização de Impressão"},
      {"print:Building report: Completed %d%%", "Construindo relatório: %d%% Completo"},
      {"print:Abort printing ?", "Abortar impressão ?"},
      {"print:Paper Jam", "Atolamento de Papel"},
      {"print:January", "Janeiro"},          {"boolean:True#4", "Sim"},
      {"chart:<none series>", "<sem série>"},
  };
  for (const Caso &c : casos) EXPECT_EQ(messages::Text(QString::fromUtf8(c.id)), QString::fromUtf8(c.texto)) << c.id;
  EXPECT_EQ(messages::DefaultText(QStringLiteral("filter:(All)")), "(All)");
  // A, B, C, D, E, G and H in full (repeated texts under their own ids), and the printing texts.
  EXPECT_GE(messages::ReplacedCount(), 50 + 33 + 26 + 25 + 6 + 8 + 13 + 5);
  // A text never replaced keeps the default its widget gives.
  EXPECT_EQ(messages::Text(QStringLiteral("grid:Nothing"), QStringLiteral("Nothing")), "Nothing");
}

TEST(TextosComponentes, WidgetsDoQtFalamPortugues) {
  TAplicacao apl;
  int avisos = 0;
  // Registered after apl is built, so only notices sent during TraduzTextosFiltro are counted. The
  // lambda holds avisos by reference and has to be removed before that local goes.
  const int ouvinte = messages::AddListener([&] { ++avisos; });
  apl.TraduzTextosFiltro();
  messages::RemoveListener(ouvinte);
  EXPECT_EQ(avisos, 1);  // editors already made rebuild their texts

  QLineEdit edit;
  // The caller owns this menu, which is also a child of edit. Declared after edit, it is destroyed
  // first and so is not deleted twice.
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList textos;
  // Qt may put the shortcut after a tab in the action's text; "Copiar\tCtrl+C" is cut to "Copiar".
  for (QAction *a : menu->actions()) textos << a->text().section(u'\t', 0, 0);
  EXPECT_TRUE(textos.contains(QStringLiteral("Copiar"))) << textos.join(u'|').toStdString();
  EXPECT_TRUE(textos.contains(QStringLiteral("Recortar")));
  EXPECT_TRUE(textos.contains(QStringLiteral("Colar")));
  EXPECT_EQ(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"), "Visualização de Impressão");
  EXPECT_EQ(QCoreApplication::translate("QPrintPreviewDialog", "Next page"), "Próxima página");
}

// What the user sees of MensagemDlg: the caption of its kind and the Portuguese buttons.
class MensagemDlgQt : public ::testing::Test {
 protected:
  struct Visto {
    QString titulo;
    QStringList botoes;
    QString padrao;
  };
  // Shows the box through the Qt dialogs and presses the button with the text Clicar.
  int Mostra(const QString &texto, dialogs::Kind tipo, dialogs::Buttons botoes, const QString &clicar,
             std::optional<dialogs::Button> padrao = std::nullopt) {
    // The hook has to be set before MensagemDlg, which returns only once the box is answered. It
    // copies what the tests check while the box is still open.
    AoAbrirDialogo([this, clicar](QWidget *w) {
      auto *box = qobject_cast<QMessageBox *>(w);
      // A failed ASSERT leaves only this lambda, not the test, and needs it to return void.
      ASSERT_NE(box, nullptr);
      visto.titulo = box->windowTitle();
      visto.botoes.clear();
      for (QAbstractButton *b : box->buttons()) {
        visto.botoes << b->text();
        if (b == static_cast<QAbstractButton *>(box->defaultButton())) visto.padrao = b->text();
      }
      // Clicking comes after the loop that records the captions, since it ends the dialog. The
      // match is exact, so clicar needs its ampersand, as in "&Não".
      for (QAbstractButton *b : box->buttons())
        if (b->text() == clicar) return b->click();
    });
    return UAplicacao::MensagemDlg(texto, tipo, botoes, padrao);
  }
  TAplicacao apl;
  dialogs::QtDialogs qt;
  // Declared after qt, which it refers to, so it is destroyed before qt.
  dialogs::ScopedDialogs escopo{qt};
  Visto visto;
};

TEST_F(MensagemDlgQt, TitulosEBotoesEmPortugues) {
  // MensagemDlg is handed no application object, so the fixture's apl is made current through this
  // global.
  Aplicacao = &apl;
  using dialogs::Button;
  using dialogs::Kind;
  EXPECT_EQ(Mostra(QStringLiteral("Gravar?"), Kind::Confirmation, {Button::Yes, Button::No}, QStringLiteral("&Não")),
            dialogs::mrNo);
  EXPECT_EQ(visto.titulo, "Confirmação");
  // Size and contains are checked instead of the whole list, leaving the button order free.
  EXPECT_EQ(visto.botoes.size(), 2);
  EXPECT_TRUE(visto.botoes.contains(QStringLiteral("&Sim")));
  EXPECT_TRUE(visto.botoes.contains(QStringLiteral("&Não")));
  EXPECT_EQ(apl.MensagemWebService(), "Gravar?");

  EXPECT_EQ(Mostra(QStringLiteral("Falhou"), Kind::Error, Button::Ok, QStringLiteral("OK")), dialogs::mrOk);
  EXPECT_EQ(visto.titulo, "Erro");
  EXPECT_EQ(visto.botoes, QStringList{QStringLiteral("OK")});

  Mostra(QStringLiteral("x"), Kind::Warning, {Button::Abort, Button::Retry, Button::Ignore}, QStringLiteral("&Ignorar"));
  EXPECT_EQ(visto.titulo, "Aviso");
  for (const char *t : {"&Abortar", "&Repetir", "&Ignorar"}) EXPECT_TRUE(visto.botoes.contains(QString::fromUtf8(t)));
  Mostra(QStringLiteral("x"), Kind::Information, {Button::Ok, Button::Cancel, Button::All, Button::Help},
         QStringLiteral("OK"));
  EXPECT_EQ(visto.titulo, "Informação");
  for (const char *t : {"&Cancelar", "&Todos", "A&juda"}) EXPECT_TRUE(visto.botoes.contains(QString::fromUtf8(t)));

  // The password questions make No the button Enter presses.
  Mostra(QStringLiteral("Trocar?"), Kind::Warning, {Button::Yes, Button::No}, QStringLiteral("&Sim"), Button::No);
  // The button pressed was "&Sim", so "&Não" can only come from the default passed as the last
  // argument.
  EXPECT_EQ(visto.padrao, "&Não");
  // apl dies with the fixture, so the global must not keep pointing at it. The checks above are
  // EXPECTs, which carry on after a failure and still reach this line.
  Aplicacao = nullptr;
}

}  // namespace

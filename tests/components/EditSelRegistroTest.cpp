// The key edit with lookup on a real embedded database, through its real widgets: the description
// while typing, the check on leaving, the silent write of Text, reloading, the search window and
// the inactive-record filter with the remembered screen kind.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "common/UVariaveis.h"
#include "components/editselregistro/EditSelRegistro.h"
#include "components/pesquisaregistro/FiltroInativo.h"
#include "components/pesquisaregistro/FindRegistro.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "tests/support/TestDatabase.h"

using EditSelRegistro::TEditSelRegistro;

namespace {

class EditSel : public ::testing::Test {
 protected:
  void SetUp() override {
    auto &c = db.Connection();
    c.ExecuteDirect("create table TAB_PECA (CODIGO varchar(5), DESCRICAO varchar(40), INATIVO_CONSULTAS char(1))");
    c.ExecuteDirect("insert into GER_EMPRESA (EMPRESA, NOME) values (1, 'Matriz')");
    c.ExecuteDirect("insert into GER_EMPRESA (EMPRESA, NOME) values (12, 'Filial Doze')");
    c.ExecuteDirect("insert into TAB_PECA values ('AB', 'Amortecedor', 'N')");
    c.ExecuteDirect("insert into TAB_PECA values ('CD', 'Correia', 'S')");
    UVariaveis::Variaveis() = {};
    FindRegistro::MenuAtual() = 0;
    auto *l = new QVBoxLayout(&janela);
    edit = new TEditSelRegistro(&janela);
    outro = new QLineEdit(&janela);
    l->addWidget(edit);
    l->addWidget(outro);
    edit->Connection = &db.Connection();
    edit->CommandText = "select EMPRESA, NOME from GER_EMPRESA";
    edit->FieldIndex = "EMPRESA";
    edit->FieldLabel = "NOME";
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    Sai();  // the edit is entered by the test, after its settings
  }
  void TearDown() override {
    UVariaveis::Variaveis() = {};
    FindRegistro::MenuAtual() = 0;
  }
  void Entra() {
    edit->fEditCampo->setFocus();
    QApplication::processEvents();
  }
  void Sai() {
    outro->setFocus();
    QApplication::processEvents();
  }
  QString Descricao() const { return edit->fLabelTexto->text(); }

  testsupport::TestDatabase db;
  dialogs::ScriptedDialogs dlg;
  dialogs::ScopedDialogs usa{dlg};
  QWidget janela;
  TEditSelRegistro *edit = nullptr;
  QLineEdit *outro = nullptr;
};

}  // namespace

TEST_F(EditSel, ChaveNumericaMostraADescricaoEConfereAoSair) {
  EXPECT_EQ(edit->MensagemInvalido, "Registro não encontrado!");
  int depois = 0;
  edit->OnAfterFind = [&](TEditSelRegistro &) { ++depois; };
  Entra();
  EXPECT_TRUE(edit->Aberto());
  QTest::keyClicks(edit->fEditCampo, "12a");
  EXPECT_EQ(edit->fEditCampo->text(), "12");
  EXPECT_EQ(Descricao(), "Filial Doze");
  Sai();
  EXPECT_EQ(edit->Text(), "12");
  EXPECT_EQ(edit->LabelCaption(), "Filial Doze");
  EXPECT_EQ(depois, 1);
  EXPECT_TRUE(dlg.Shown().isEmpty());

  // A paste is cut from the end until it reads as a number.
  Entra();
  edit->fEditCampo->selectAll();
  QApplication::clipboard()->setText("1x2");
  edit->fEditCampo->paste();
  EXPECT_EQ(edit->fEditCampo->text(), "1");
  EXPECT_EQ(Descricao(), "Matriz");

  edit->fEditCampo->setText("999");
  EXPECT_EQ(Descricao(), "");
  Sai();
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().text, "Registro não encontrado!");
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
  EXPECT_EQ(edit->fEditCampo->text(), "");
  EXPECT_EQ(edit->Text(), "");
  QTest::qWait(20);
  EXPECT_TRUE(edit->fEditCampo->hasFocus());

  edit->LiberaInvalidos = true;
  edit->fEditCampo->setText("999");
  Sai();
  EXPECT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(edit->Text(), "999");
  EXPECT_EQ(edit->LabelCaption(), "");
}

TEST_F(EditSel, TextoEscritoNaoAvisaERecarregaSoComOutroComando) {
  edit->SetText("1");  // the edit's change loads the rows first
  EXPECT_TRUE(edit->Aberto());
  EXPECT_EQ(edit->LabelCaption(), "Matriz");
  Entra();
  edit->SetText("12");
  EXPECT_EQ(edit->LabelCaption(), "Filial Doze");
  edit->SetText("77");
  EXPECT_EQ(edit->LabelCaption(), "");
  EXPECT_EQ(edit->Text(), "77");
  EXPECT_TRUE(dlg.Shown().isEmpty());

  db.Connection().ExecuteDirect("insert into GER_EMPRESA (EMPRESA, NOME) values (77, 'Nova')");
  Sai();  // 77 is not in the loaded rows yet
  Entra();
  EXPECT_EQ(edit->DadosLookup().RecordCount(), 2);  // same statement: not loaded again
  edit->CommandText = "select EMPRESA, NOME from GER_EMPRESA order by EMPRESA";
  Sai();
  Entra();
  EXPECT_EQ(edit->DadosLookup().RecordCount(), 3);
  edit->SetText("77");
  EXPECT_EQ(edit->LabelCaption(), "Nova");
}

TEST_F(EditSel, BuscaComChaveTextoDevolveAChaveSemAspas) {
  edit->CommandText = "select CODIGO, DESCRICAO, CODIGO as OUTRO from TAB_PECA";
  edit->FieldIndex = "CODIGO";
  edit->FieldLabel = "DESCRICAO";
  edit->Columns.Add("Código", 5, true);
  edit->Columns.Add("Descrição", 30, false);
  edit->Columns.Add("Outro", 5, true);  // only the first marked column is the key
  int depois = 0;
  edit->OnAfterFind = [&](TEditSelRegistro &) { ++depois; };
  QTimer::singleShot(0, [] {
    auto *frm = qobject_cast<FindRegistro::TfrmFindRegistro *>(QApplication::activeModalWidget());
    ASSERT_NE(frm, nullptr);
    EXPECT_EQ(frm->windowTitle(), "Selecione um Registro");
    EXPECT_EQ(frm->cdsConsRegistro.RecordCount(), 2);
    frm->cdsConsRegistro.Locate("Codigo", "AB");
    frm->btnOk->click();
  });
  edit->fButton->click();
  EXPECT_TRUE(edit->ChaveTipoString());
  EXPECT_EQ(edit->CampoChave(), "Codigo");
  EXPECT_EQ(edit->Selecionados, "'AB'");
  EXPECT_EQ(edit->fEditCampo->text(), "AB");
  EXPECT_EQ(edit->LabelCaption(), "Amortecedor");
  EXPECT_EQ(depois, 1);

  TEditSelRegistro copia, vazio;
  edit->Columns[1].Mascara = "#,##0.00";
  copia.CopiaPropriedades(vazio);  // a source without a statement changes nothing
  EXPECT_TRUE(copia.CommandText.isEmpty());
  copia.CopiaPropriedades(*edit);
  EXPECT_EQ(copia.CommandText, edit->CommandText);
  EXPECT_EQ(copia.FieldLabel, "DESCRICAO");
  ASSERT_EQ(copia.Columns.Count(), 3);
  EXPECT_TRUE(copia.Columns[1].Mascara.isEmpty());
  EXPECT_TRUE(copia.Columns[2].CampoChave);
}

// The key chosen in the search comes back into the edit as it is in the row, also when it holds an
// apostrophe or the record separator, so leaving the edit finds it.
TEST_F(EditSel, BuscaDevolveAChaveComoEstaNaLinha) {
  db.Connection().ExecuteDirect("insert into TAB_PECA values ('O''RE', 'Orelha', 'N')");
  db.Connection().ExecuteDirect("insert into TAB_PECA values ('A,B', 'Abraçadeira', 'N')");
  edit->CommandText = "select CODIGO, DESCRICAO from TAB_PECA";
  edit->FieldIndex = "CODIGO";
  edit->FieldLabel = "DESCRICAO";
  edit->Columns.Add("Código", 5, true);
  struct Caso {
    QString chave, selecionados, descricao;
  } casos[] = {
      {"AB", "'AB'", "Amortecedor"},
      {"O'RE", "'O''RE'", "Orelha"},  // the apostrophe doubled: one literal in an IN list
      {"A,B", "'A','B'", "Abraçadeira"},
  };
  for (const auto &c : casos) {
    int depois = 0;
    edit->OnAfterFind = [&](TEditSelRegistro &) { ++depois; };
    QTimer::singleShot(0, [&c] {
      auto *frm = qobject_cast<FindRegistro::TfrmFindRegistro *>(QApplication::activeModalWidget());
      ASSERT_NE(frm, nullptr);
      ASSERT_TRUE(frm->cdsConsRegistro.Locate("Codigo", c.chave));
      frm->btnOk->click();
    });
    edit->fButton->click();
    EXPECT_EQ(edit->Selecionados, c.selecionados) << c.chave.toStdString();
    EXPECT_EQ(edit->fEditCampo->text(), c.chave);
    EXPECT_EQ(edit->Text(), c.chave);
    EXPECT_EQ(edit->LabelCaption(), c.descricao) << c.chave.toStdString();
    EXPECT_EQ(depois, 1) << c.chave.toStdString();
  }
  EXPECT_TRUE(dlg.Shown().isEmpty());
}

TEST_F(EditSel, FiltroDeInativosLembraOTipoDaTela) {
  db.Connection().ExecuteDirect("insert into GER_MENU (MENU, DESCRICAO, TIPO_TELA) values (5, 'Peças', 'M')");
  db.Connection().ExecuteDirect("insert into GER_MENU (MENU, DESCRICAO, TIPO_TELA) values (6, 'Consulta', 'C')");
  UVariaveis::Variaveis().BancoDados = "INTERBASE";
  edit->CommandText = "select CODIGO, DESCRICAO from TAB_PECA";
  edit->FieldIndex = "CODIGO";
  edit->FieldLabel = "DESCRICAO";

  // Menu 0 in a fresh process: no query, no filter.
  EXPECT_EQ(edit->VerificaColunaInativo(edit->CommandText), edit->CommandText);
  FindRegistro::MenuAtual() = 5;
  EXPECT_EQ(edit->VerificaColunaInativo(edit->CommandText),
            "select CODIGO, DESCRICAO from TAB_PECA WHERE (coalesce(TAB_PECA.INATIVO_CONSULTAS,'N') <> 'S') ");
  Entra();
  EXPECT_EQ(edit->DadosLookup().RecordCount(), 1);

  // The same menu is answered from memory, even after the menu row changed; another menu asks.
  db.Connection().ExecuteDirect("update GER_MENU set TIPO_TELA = 'C' where MENU = 5");
  EXPECT_TRUE(edit->VerificaTipoTelaManutencao());
  FindRegistro::MenuAtual() = 6;
  EXPECT_FALSE(edit->VerificaTipoTelaManutencao());
  FindRegistro::MenuAtual() = 5;
  EXPECT_FALSE(edit->VerificaTipoTelaManutencao());
}

// An inactive record matched by one side of an OR is hidden too.
TEST_F(EditSel, FiltroDeInativosValeParaOsDoisLadosDoOu) {
  db.Connection().ExecuteDirect("insert into GER_MENU (MENU, DESCRICAO, TIPO_TELA) values (5, 'Peças', 'M')");
  UVariaveis::Variaveis().BancoDados = "INTERBASE";
  FindRegistro::MenuAtual() = 5;
  edit->CommandText = "select CODIGO, DESCRICAO from TAB_PECA where CODIGO = 'CD' or CODIGO = 'AB'";
  edit->FieldIndex = "CODIGO";
  edit->FieldLabel = "DESCRICAO";
  Entra();
  ASSERT_EQ(edit->DadosLookup().RecordCount(), 1);
  EXPECT_EQ(edit->DadosLookup().FieldByName("CODIGO").AsString(), "AB");
}

// A screen-kind query that failed is not remembered as an answer: the next lookup asks again.
TEST_F(EditSel, TipoDaTelaQueFalhouEhPerguntadoDeNovo) {
  db.Connection().ExecuteDirect("insert into GER_MENU (MENU, DESCRICAO, TIPO_TELA) values (5, 'Peças', 'M')");
  FindRegistro::MenuAtual() = 5;
  auto *conexao = edit->Connection;
  edit->Connection = nullptr;
  EXPECT_ANY_THROW(edit->VerificaTipoTelaManutencao());
  edit->Connection = conexao;
  EXPECT_TRUE(edit->VerificaTipoTelaManutencao());
}

TEST_F(EditSel, ComandoQueFalhaAvisaENaoTentaDeNovo) {
  edit->CommandText = "select X from NAO_EXISTE";
  int tentativas = 0;
  edit->OnBeforeFind = [&](TEditSelRegistro &) { ++tentativas; };
  Entra();
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_TRUE(edit->Aberto());
  QTest::keyClicks(edit->fEditCampo, "1");
  EXPECT_EQ(tentativas, 2);
  EXPECT_EQ(dlg.Shown().size(), 1);  // the same statement is not tried again
}

// A new statement whose load fails leaves no rows of the old one behind: the key is not taken
// for a record of the old statement (its description shown, OnAfterFind called) but refused as the
// first load's failure refuses it, and the statement is still not tried again.
TEST_F(EditSel, RecargaQueFalhaNaoDeixaAsLinhasDoComandoAnterior) {
  int depois = 0;
  edit->OnAfterFind = [&](TEditSelRegistro &) { ++depois; };
  Entra();
  edit->SetText("12");
  EXPECT_EQ(edit->LabelCaption(), "Filial Doze");
  Sai();
  EXPECT_EQ(depois, 1);
  struct Caso {
    const char *nome;
    std::function<void()> quebra;
  } casos[] = {
      {"comando inválido", [&] { edit->CommandText = "select EMPRESA, NOME from NAO_EXISTE"; }},
      {"conexão perdida",
       [&] {
         edit->CommandText = "select EMPRESA, NOME from GER_EMPRESA where EMPRESA > 1";
         edit->Connection = nullptr;
       }},
  };
  auto *conexao = edit->Connection;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    edit->Connection = conexao;
    edit->CommandText = "select EMPRESA, NOME from GER_EMPRESA";
    edit->Close();
    Entra();
    edit->SetText("12");
    ASSERT_EQ(edit->LabelCaption(), "Filial Doze");
    Sai();
    depois = 0;
    const qsizetype avisos = dlg.Shown().size();
    c.quebra();
    Entra();
    ASSERT_EQ(dlg.Shown().size(), avisos + 1);  // the load's failure
    EXPECT_TRUE(edit->Aberto());
    edit->SetText("12");
    EXPECT_EQ(edit->LabelCaption(), "");
    Sai();
    EXPECT_EQ(depois, 0);
    ASSERT_EQ(dlg.Shown().size(), avisos + 2);
    EXPECT_EQ(dlg.Last().text, "Registro não encontrado!");
    EXPECT_EQ(edit->Text(), "");
  }
}

// Another window coming to the front (the user switching programs) is not leaving the field: what is
// being typed stays, unchecked; going on to another control of the form checks it.
TEST_F(EditSel, OutraJanelaNaFrenteNaoEhSairDoCampo) {
  Entra();
  QTest::keyClicks(edit->fEditCampo, "999");
  QWidget outra;
  outra.show();
  outra.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&outra));
  QTest::qWait(20);
  EXPECT_TRUE(dlg.Shown().isEmpty());
  EXPECT_EQ(edit->fEditCampo->text(), "999");
  outra.hide();
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  Sai();
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().text, "Registro não encontrado!");
  EXPECT_EQ(edit->fEditCampo->text(), "");
}

// The single-record search window through its real widgets on a real embedded database: the
// search statement and its typed text bound literally, the details of the current record, and
// the list of chosen records.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "components/buscaumregistro/BuscaUmRegistro.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/Strings.h"
#include "tests/core/ConexaoFixture.h"

using BuscaUmRegistro::TfrmBuscaUmRegistro;

namespace {

// Gives each test six companies whose names hold quotes and LIKE wildcards, and scripted dialogs
// that record the messages shown and supply queued answers.
class Busca : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    // Keys run from 1 to 6 in list order, so Dias Motors is 2 and 1000 Auto is 6; later
    // expectations rely on these numbers.
    int n = 1;
    for (const char *nome : {"D'Ávila Veículos", "Dias Motors", "100% Peças", "100 Peças", "10_0 Auto", "1000 Auto"})
      Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, NOME) values (%1, %2)")
                  .arg(n++)
                  .arg(runtime::QuotedStr(QString::fromUtf8(nome))));
  }
  // A search form over GER_EMPRESA by name, shown and ready for typing.
  void Prepara(TfrmBuscaUmRegistro &f) {
    // The statement parts and fields are set before CriaIndice, which builds SQL_Busca from them.
    f.LinhaSELECT = "select EMPRESA, NOME from GER_EMPRESA";
    f.CampoBUSCA = "NOME";
    f.LinhaORDEM = " order by EMPRESA";
    f.CriaCampos("Empresa", data::FieldType::Integer, 0, "EMPRESA");
    f.CriaCampos("Nome", data::FieldType::String, 60, "NOME");
    f.CriaIndice("Empresa");
    f.show();
    // A failed ASSERT leaves only this helper, not the calling test, and it requires the helper to
    // return void.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  }
  // Searches as a user would, by typing and pressing Enter, then returns the names found in
  // dataset order, joined by "|". No rows give "". The loop leaves the dataset at its end.
  QString Procura(TfrmBuscaUmRegistro &f, const QString &texto) {
    f.edtSeleciona->setFocus();
    f.edtSeleciona->setText(texto);
    QTest::keyClick(f.edtSeleciona, Qt::Key_Return);
    QStringList nomes;
    for (f.cdsConsRegistro.First(); !f.cdsConsRegistro.Eof(); f.cdsConsRegistro.Next())
      nomes << f.cdsConsRegistro.FieldByName("Nome").AsString();
    return nomes.join(u'|');
  }
  dialogs::ScriptedDialogs dlg;
  // Declared after dlg, so it is built after the script it refers to and destroyed before it.
  dialogs::ScopedDialogs usa{dlg};
};

}  // namespace

TEST(BuscaUmRegistroSQL, ComandoDaBusca) {
  TfrmBuscaUmRegistro f;
  f.LinhaSELECT = "select CLIENTE, NOME from FAT_CLIENTE";
  f.CampoBUSCA = "NOME";
  f.CriaCampos("Cliente", data::FieldType::Integer, 0, "CLIENTE");
  f.CriaIndice("Cliente");
  // With no LinhaJOIN the condition opens its own WHERE. The '%s' marks the place of the typed
  // text.
  EXPECT_EQ(f.SQL_Busca, "select CLIENTE, NOME from FAT_CLIENTE WHERE NOME LIKE '%s'");
  // The marker and its quotes give way to a parameter, so typed text never becomes part of the
  // statement. ESCAPE names the backslash that PadraoBusca puts before wildcards.
  EXPECT_EQ(TfrmBuscaUmRegistro::ComandoComParametro(f.SQL_Busca),
            "select CLIENTE, NOME from FAT_CLIENTE WHERE NOME LIKE :PBUSCA ESCAPE '\\'");
  // A LinhaJOIN that already holds a where makes the condition continue with AND. CriaIndice has
  // to run again for the change to reach SQL_Busca.
  f.LinhaJOIN = " where ATIVO = 'S'";
  f.CriaIndice("Cliente");
  EXPECT_EQ(f.SQL_Busca, "select CLIENTE, NOME from FAT_CLIENTE where ATIVO = 'S'   AND NOME LIKE '%s'");
  // LinhaJOIN is appended as given, with no blank added, so the caller supplies the leading one.
  f.LinhaJOIN = "where ATIVO = 'S'";
  f.CriaIndice("Cliente");
  EXPECT_EQ(f.SQL_Busca, "select CLIENTE, NOME from FAT_CLIENTEwhere ATIVO = 'S'   AND NOME LIKE '%s'");
  EXPECT_EQ(TfrmBuscaUmRegistro::PadraoBusca("SIL"), "SIL%");
  // Each "%", "_" and backslash gets a backslash in front; the last "%" is added bare, which makes
  // the search match by prefix.
  EXPECT_EQ(TfrmBuscaUmRegistro::PadraoBusca("100%_\\"), "100\\%\\_\\\\%");
}

TEST_F(Busca, TextoDigitadoEhLiteralComAspasEPorcentagem) {
  TfrmBuscaUmRegistro f;
  Prepara(f);
  EXPECT_TRUE(f.pnlSELECAO->isVisible());
  EXPECT_FALSE(f.SpdBuscaCli->isEnabled());
  f.edtSeleciona->setText("   ");
  QTest::keyClick(f.edtSeleciona, Qt::Key_Return);  // only blanks: nothing runs
  EXPECT_FALSE(f.SpdBuscaCli->isEnabled());
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(dlg.Shown().isEmpty());

  EXPECT_EQ(Procura(f, "D'Á"), "D'Ávila Veículos");
  EXPECT_TRUE(f.btnSelecionar->isEnabled());
  // A prefix search, so both names starting with "D" come back, in the order set by LinhaORDEM.
  EXPECT_EQ(Procura(f, "D"), "D'Ávila Veículos|Dias Motors");
  // Taken as a wildcard, the "%" would also bring "100 Peças" and "1000 Auto".
  EXPECT_EQ(Procura(f, "100%"), "100% Peças");
  // Taken as a wildcard, the "_" would accept any third character and also find "100% Peças", "100
  // Peças" and "1000 Auto".
  EXPECT_EQ(Procura(f, "10_"), "10_0 Auto");
  EXPECT_EQ(Procura(f, "' or 1=1 --"), "");
  // One message in the whole test: the blank text and the searches that found rows showed none.
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().text, "Nenhum registro foi encontrado para as opções informadas.");
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Warning);
  EXPECT_TRUE(f.isVisible());  // Enter never reached the OK button
}

TEST_F(Busca, DetalhesSeguemORegistroAtual) {
  TfrmBuscaUmRegistro f;
  f.TemDetalhes = true;
  // Key names are separated by ";". Each one becomes an equality in the details' filter, filled
  // from the current record.
  f.CamposChave = "EMPRESA;CODIGO";
  f.CriaCampos("EMPRESA", data::FieldType::Integer, 0, "EMPRESA");
  f.CriaCampos("CODIGO", data::FieldType::String, 10, "");
  f.CriaCamposDetalhe("EMPRESA", data::FieldType::Integer, 0, "");
  f.CriaCamposDetalhe("CODIGO", data::FieldType::String, 10, "");
  f.CriaCamposDetalhe("ITEM", data::FieldType::String, 10, "");
  // Comes after all the field definitions, and before the first record is appended to either
  // dataset.
  f.CriaDataSet();
  f.cdsConsDetalhe.AppendRecord({15, "A1", "um"});
  f.cdsConsDetalhe.AppendRecord({15, "B'2", "dois"});
  f.cdsConsDetalhe.AppendRecord({16, "A1", "três"});
  f.cdsConsRegistro.AppendRecord({15, "A1"});
  f.cdsConsRegistro.AppendRecord({15, "B'2"});
  f.cdsConsRegistro.First();
  // The integer goes in bare and the string in quotes; one of the three details matches both keys.
  EXPECT_EQ(f.cdsConsDetalhe.Filter(), "EMPRESA = 15 AND CODIGO = 'A1'");
  EXPECT_EQ(f.cdsConsDetalhe.RecordCount(), 1);
  f.cdsConsRegistro.Next();
  EXPECT_EQ(f.cdsConsDetalhe.RecordCount(), 1);
  // This key holds a quote, so finding its row shows that the filter text escapes it.
  EXPECT_EQ(f.cdsConsDetalhe.FieldByName("ITEM").AsString(), "dois");
  f.show();
  EXPECT_TRUE(f.pnlDetalhe->isVisible());
  EXPECT_FALSE(f.pnlSelecionado->isVisible());
  // A key ending in "*" is a value like any other, not a prefix: the details of A* are not A1's.
  f.cdsConsRegistro.AppendRecord({15, "A*"});
  // Moving to A1 first makes the next Locate a real change of record, so the filter has to be
  // rebuilt for "A*".
  ASSERT_TRUE(f.cdsConsRegistro.Locate("CODIGO", "A1"));
  ASSERT_TRUE(f.cdsConsRegistro.Locate("CODIGO", "A*"));
  EXPECT_EQ(f.cdsConsDetalhe.Filter(), "EMPRESA = 15 AND CODIGO = 'A*'");
  EXPECT_EQ(f.cdsConsDetalhe.RecordCount(), 0);
}

// A field whose name is only part of a key field's name links nothing: with the key CODIGO_PECA
// the details of a record are not narrowed by its CODIGO as well.
TEST_F(Busca, DetalhesSoPelosCamposChaveInteiros) {
  TfrmBuscaUmRegistro f;
  f.TemDetalhes = true;
  f.CamposChave = "EMPRESA;CODIGO_PECA";
  f.CriaCampos("EMPRESA", data::FieldType::Integer, 0, "");
  f.CriaCampos("CODIGO", data::FieldType::String, 10, "");
  f.CriaCampos("CODIGO_PECA", data::FieldType::String, 10, "");
  f.CriaCamposDetalhe("EMPRESA", data::FieldType::Integer, 0, "");
  f.CriaCamposDetalhe("CODIGO_PECA", data::FieldType::String, 10, "");
  f.CriaCamposDetalhe("ITEM", data::FieldType::String, 10, "");
  f.CriaDataSet();
  f.cdsConsDetalhe.AppendRecord({15, "P1", "um"});
  f.cdsConsDetalhe.AppendRecord({15, "P1", "dois"});
  f.cdsConsDetalhe.AppendRecord({15, "P2", "três"});
  // CODIGO holds "X", which no detail carries; the filter must leave it out and keep both P1 rows.
  f.cdsConsRegistro.AppendRecord({15, "X", "P1"});
  f.cdsConsRegistro.First();
  EXPECT_EQ(f.cdsConsDetalhe.Filter(), "EMPRESA = 15 AND CODIGO_PECA = 'P1'");
  EXPECT_EQ(f.cdsConsDetalhe.RecordCount(), 2);
}

TEST_F(Busca, ListaDeEscolhidos) {
  TfrmBuscaUmRegistro f;
  f.EscolhaSelecao = true;
  f.CriaCampos("Empresa", data::FieldType::Integer, 0, "EMPRESA");
  f.CriaCampos("Nome", data::FieldType::String, 60, "NOME");
  f.CriaIndice("Empresa");
  // Exactly 100 records is enough for btnSelTodosClick to ask first; one fewer, further down, is
  // not.
  for (int i = 1; i <= 100; ++i) f.cdsConsRegistro.AppendRecord({i, QStringLiteral("E%1").arg(i)});
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  EXPECT_TRUE(f.pnlSelecionado->isVisible());
  EXPECT_EQ(f.pnlButtons->width(), 210);  // only "Seleciona" and "Remove" reachable
  EXPECT_FALSE(f.btnMarcaTodos->isVisible());

  f.cdsConsRegistro.SetRecNo(3);
  f.btnSelecionarClick();
  // Choosing the same record again adds no duplicate and leaves the current record at 3.
  f.btnSelecionarClick();
  EXPECT_EQ(f.cdsSelecionado.RecordCount(), 1);
  EXPECT_EQ(f.cdsConsRegistro.RecNo(), 3);
  EXPECT_EQ(f.cdsSelecionado.FieldByName("Nome").AsString(), "E3");

  // The answer is queued before the click, which asks for it while it runs.
  dlg.Answer(dialogs::mrNo);
  f.btnSelTodosClick();  // 100 records: asks first, and "Não" stops
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_TRUE(dlg.Last().text.startsWith("A Consulta atual tem 100 registros."));
  EXPECT_EQ(f.cdsSelecionado.RecordCount(), 1);
  f.cdsConsRegistro.Last();
  f.cdsConsRegistro.Delete();
  f.btnSelTodosClick();  // 99: no question
  EXPECT_EQ(dlg.Shown().size(), 1);
  // Record 3 was already chosen, so selecting all 99 adds only the other 98.
  EXPECT_EQ(f.cdsSelecionado.RecordCount(), 99);
  f.btnRemoverClick();
  EXPECT_EQ(f.cdsSelecionado.RecordCount(), 98);
  f.BitBtn2Click();
  EXPECT_EQ(f.cdsSelecionado.RecordCount(), 0);
}

TEST_F(Busca, MarcarTodosRespeitaOTextoDoPainelDeBusca) {
  TfrmBuscaUmRegistro f;
  // Multiple selection puts a boolean "Sel" field ahead of the declared ones, which is why the
  // rows below start with false.
  f.SelecaoMultipla = true;
  f.CriaCampos("Empresa", data::FieldType::Integer, 0, "EMPRESA");
  f.CriaCampos("Nome", data::FieldType::String, 60, "NOME");
  f.CriaIndice("Empresa");
  for (int i = 1; i <= 10; ++i) f.cdsConsRegistro.AppendRecord({false, i, i <= 3 ? QStringLiteral("Alfa") : "Beta"});
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  EXPECT_TRUE(f.btnMarcaTodos->isVisible());
  // The comparison ignores case: "alfa" reaches the three "Alfa" rows, and the seven "Beta" rows
  // stay unmarked.
  f.edtBusca->setText("alfa");
  f.btnMarcaTodos->click();
  int marcados = 0;
  for (f.cdsConsRegistro.First(); !f.cdsConsRegistro.Eof(); f.cdsConsRegistro.Next())
    marcados += f.cdsConsRegistro.FieldByName("Sel").AsBoolean();
  EXPECT_EQ(marcados, 3);
  f.edtBusca->clear();
  f.btnNenhum->click();
  marcados = 0;
  for (f.cdsConsRegistro.First(); !f.cdsConsRegistro.Eof(); f.cdsConsRegistro.Next())
    marcados += f.cdsConsRegistro.FieldByName("Sel").AsBoolean();
  EXPECT_EQ(marcados, 0);

  // The key field is named before the call. The list arrives with commas around it, and
  // SelecaoString keeps the bare "2".
  f.ListaCamposChave = {"Empresa"};
  f.SelecionaRegistros(",2,");
  EXPECT_EQ(f.SelecaoString, "2");
  f.cdsConsRegistro.Locate("Empresa", 2);
  EXPECT_TRUE(f.cdsConsRegistro.FieldByName("Sel").AsBoolean());
}

TEST_F(Busca, BuscaMarcaOsJaEscolhidosMasNuncaUmValorVazio) {
  // Two companies whose name is missing: an empty value occurs in no list of chosen values; two
  // whose names are parts of chosen ones ("Dias", "Auto") are not chosen either.
  Executa("insert into GER_EMPRESA (EMPRESA, NOME) values (7, null)");
  Executa("insert into GER_EMPRESA (EMPRESA, NOME) values (8, '')");
  Executa("insert into GER_EMPRESA (EMPRESA, NOME) values (9, 'Dias')");
  Executa("insert into GER_EMPRESA (EMPRESA, NOME) values (10, 'Auto')");
  // The chosen values as a list separated by ";", or by ", " with each value in quotes.
  for (const char *escolhidos : {"Dias Motors;1000 Auto", "'Dias Motors', '1000 Auto'"}) {
    // Adds the current list to any failure message, so it is clear which of the two formats broke.
    SCOPED_TRACE(escolhidos);
    TfrmBuscaUmRegistro f;
    f.SelecaoMultipla = true;
    f.LinhaSELECT = "select EMPRESA, NOME from GER_EMPRESA";
    f.LinhaORDEM = " order by EMPRESA";
    // Names the field whose value is looked up in CamposSelecionados. Both are set before show(),
    // because the search that marks the rows runs there.
    f.NomeCampoSelecionados = "NOME";
    f.CamposSelecionados = QString::fromUtf8(escolhidos);
    f.CriaCampos("Empresa", data::FieldType::Integer, 0, "EMPRESA");
    f.CriaCampos("Nome", data::FieldType::String, 60, "NOME");
    f.CriaIndice("Empresa");
    f.show();  // without a searched column the search runs at once
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QStringList marcadas;
    for (f.cdsConsRegistro.First(); !f.cdsConsRegistro.Eof(); f.cdsConsRegistro.Next())
      if (f.cdsConsRegistro.FieldByName("Sel").AsBoolean()) marcadas << f.cdsConsRegistro.FieldByName("Empresa").AsString();
    // The chosen values mark rows but do not filter them: the six companies of SetUp and the four
    // added here all come back.
    EXPECT_EQ(f.cdsConsRegistro.RecordCount(), 10);
    // Dias Motors is 2 and 1000 Auto is 6. Matching by part of the text would also mark 9 and 10.
    EXPECT_EQ(marcadas.join(u','), "2,6");
    f.FinalizaSelecao();
  }
}

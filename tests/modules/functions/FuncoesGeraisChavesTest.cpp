// The key routines of the general functions module: conditions that select the right rows on a
// real database, keys packed and unpacked, and the record-selection dialog answered as a user.

#include <gtest/gtest.h>

#include <QPushButton>

#include "components/buscaumregistro/BuscaUmRegistro.h"
#include "modules/functions/FuncoesGeraisChaves.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "tests/core/ConexaoFixture.h"

using namespace udmFuncoesGerais;
using BuscaUmRegistro::TfrmBuscaUmRegistro;

namespace {

// Fixture with a table of four dealerships, 1.1, 1.2, 2.1 and 2.5, so that a condition or a dialog
// answer can be judged by the keys it yields. The dataset, the confirm-only flag and the window
// text are members because SelecionaRegistros takes them from its caller, and the tests also look
// at the state it leaves in them.
class ChavesBanco : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    Executa(QStringLiteral("create table T_REVENDA (EMPRESA integer, REVENDA integer, NOME varchar(30))"));
    for (const char *linha : {"1, 1, 'Matriz'", "1, 2, 'Filial Sul'", "2, 1, 'Centro'", "2, 5, 'Norte'"})
      Executa(QStringLiteral("insert into T_REVENDA values (%1)").arg(QString::fromLatin1(linha)));
    sdsAux.SetProvider(&provider);
  }

  // "empresa.revenda" of the rows the condition selects, in key order.
  QStringList Linhas(const QString &condicao) {
    auto outra = db.OpenAnother();
    // The condition is pasted straight after "where", so it has to be a complete boolean
    // expression. Sorting by both columns lets the expected lists ignore the order in which the
    // condition names its keys.
    auto st = outra->Prepare(QStringLiteral("select EMPRESA, REVENDA from T_REVENDA where ") + condicao +
                             QStringLiteral(" order by 1, 2"));
    st->Execute();
    QStringList r;
    while (st->Fetch()) r << QStringLiteral("%1.%2").arg(st->GetInt32(0)).arg(st->GetInt32(1));
    return r;
  }

  // Declared before sdsAux, which holds a pointer to it: members are destroyed in reverse order,
  // so the dataset goes first.
  data::Provider provider{&dm.SQLConnection};
  data::ClientDataSet sdsAux{QStringLiteral("sdsAux")};
  bool apenasConfirma = false;
  QString textoJanela;
};

// The list as the main form sends it, and the condition it gets.
QString Condicao(const QString &lista, int opcao) {
  // Option 0 matches company and dealership as a pair; option 1 matches the company alone.
  return TdmFuncoesGeraisServer::SQLEmpresaRevenda(lista, QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), opcao,
                                                   QStringLiteral(","));
}

}  // namespace

TEST_F(ChavesBanco, CondicoesDeEmpresaRevendaEChaveCompostaSelecionamAsLinhasCertas) {
  // With option 0, "1.1, 1.9" gives only 1.1, as there is no row 1.9, and the trailing comma of
  // "1.2, 2.1," adds nothing. With option 1, "2.5" also brings 2.1, because only company 2 counts.
  // In the composite key "1;2,2;5" the semicolon parts fields and the comma parts records, giving
  // 1.2 and 2.5.
  struct Caso {
    QString condicao;
    QStringList linhas;
  } casos[] = {
      {Condicao(QStringLiteral("1.1, 1.2"), 0), {QStringLiteral("1.1"), QStringLiteral("1.2")}},
      {Condicao(QStringLiteral("2.5"), 0), {QStringLiteral("2.5")}},
      {Condicao(QStringLiteral("1.2, 2.1,"), 0), {QStringLiteral("1.2"), QStringLiteral("2.1")}},
      {Condicao(QStringLiteral("1.1, 1.9"), 0), {QStringLiteral("1.1")}},
      {Condicao(QStringLiteral("2.5"), 1), {QStringLiteral("2.1"), QStringLiteral("2.5")}},
      {Condicao(QStringLiteral("1.1, 2.5, 1.2"), 1),
       {QStringLiteral("1.1"), QStringLiteral("1.2"), QStringLiteral("2.1"), QStringLiteral("2.5")}},
      {SQLChaveComposta(QStringLiteral("1;2,2;5"), QStringLiteral("EMPRESA;REVENDA"), QStringLiteral(";"),
                        QStringLiteral(","), QString()),
       {QStringLiteral("1.2"), QStringLiteral("2.5")}},
  };
  for (const Caso &c : casos) EXPECT_EQ(Linhas(c.condicao), c.linhas) << c.condicao.toStdString();
}

TEST(ChavesCompostas, AgrupaESeparaComOSeparadorDeCampos) {
  // Keys in a list keep their fields apart with "<|>"; grouping replaces that with the given field
  // separator, so "1<|>2" becomes 1.2, and joins the keys with the record separator.
  const QStringList chaves = {QStringLiteral("1<|>2"), QStringLiteral("3<|>4")};
  EXPECT_EQ(AgrupaCamposChave(chaves, QStringLiteral(","), false, QStringLiteral(".")), QStringLiteral("1.2,3.4"));
  // The quotes go round the whole key, not round each field.
  EXPECT_EQ(AgrupaCamposChave(chaves, QStringLiteral(","), true, QStringLiteral(".")), QStringLiteral("'1.2','3.4'"));
  EXPECT_EQ(AgrupaCamposChave({}, QStringLiteral(","), true, QStringLiteral(".")), QString());
  // Separating is the inverse: it removes the quotes and puts "<|>" back, returning the list that
  // was grouped above.
  EXPECT_EQ(SeparaCamposChave(QStringLiteral("'1.2','3.4'"), QStringLiteral(","), true, QStringLiteral(".")), chaves);
  EXPECT_EQ(SeparaCamposChave(QStringLiteral("1.2, 3.4"), QStringLiteral(", "), false, QStringLiteral(".")), chaves);
  EXPECT_EQ(SeparaCamposChave(QStringLiteral("'1.2', '3.4'"), QStringLiteral(", "), true, QStringLiteral(".")),
            chaves);
  // Blank text means no keys at all, not one empty key.
  EXPECT_TRUE(SeparaCamposChave(QStringLiteral("   "), QStringLiteral(","), true, QStringLiteral(".")).isEmpty());
  // A key of one field has no separator to replace and comes back unchanged.
  EXPECT_EQ(SeparaCamposChave(QStringLiteral("7"), QStringLiteral(","), false, QStringLiteral(".")),
            QStringList{QStringLiteral("7")});
}

// Multiple choice: a pre-selected key starts marked, a key the query does not return is dropped,
// and what the user marks comes back in key order.
TEST_F(ChavesBanco, SelecaoMultiplaComPreSelecao) {
  // This list goes in as the pre-selection and comes out as the answer. 9.9 is not in the table;
  // 2.5 is.
  QStringList sele = {QStringLiteral("9<|>9"), QStringLiteral("2<|>5")};
  // The answer has to be registered before SelecionaRegistros is called, because the dialog opens
  // inside that call.
  AoAbrirDialogo([](QWidget *w) {
    auto *form = qobject_cast<TfrmBuscaUmRegistro *>(w);
    // A failed ASSERT leaves only this lambda; the test body carries on with its own checks.
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Revendas"));
    auto &lista = form->cdsConsRegistro;
    ASSERT_TRUE(lista.Locate(QStringLiteral("Empresa;Revenda"), QVariantList{2, 5}));
    EXPECT_TRUE(lista.FieldByName(QStringLiteral("Sel")).AsBoolean());
    // The 6 comes from "Empresa|6" in the field list: the number after the bar is the display
    // width.
    EXPECT_EQ(lista.FieldByName(QStringLiteral("Empresa")).DisplayWidth, 6);
    ASSERT_TRUE(lista.Locate(QStringLiteral("Empresa;Revenda"), QVariantList{1, 2}));
    // A mark is the Sel field of the row, so it is changed by Edit and Post like other data,
    // before OK reads the choice.
    lista.Edit();
    lista.FieldByName(QStringLiteral("Sel")).SetAsBoolean(true);
    lista.Post();
    form->btnOk->click();
  });
  EXPECT_TRUE(SelecionaRegistros(sdsAux, apenasConfirma, textoJanela, nullptr,
                                 QStringLiteral("select EMPRESA, REVENDA, NOME from T_REVENDA order by NOME"),
                                 QStringLiteral("Empresa;Revenda"), QStringLiteral("Revendas"),
                                 QStringLiteral("Empresa|6;Revenda|4"), 0, sele));
  // 9.9 is gone, 2.5 kept its initial mark and 1.2 was added by the user.
  EXPECT_EQ(sele, (QStringList{QStringLiteral("1<|>2"), QStringLiteral("2<|>5")}));
  // The dataset belongs to the caller and is handed back closed, ready for another statement.
  EXPECT_FALSE(sdsAux.Active());
}

TEST_F(ChavesBanco, SelecaoUnicaDevolveUmaChave) {
  QStringList sele;
  AoAbrirDialogo([](QWidget *w) {
    auto *form = qobject_cast<TfrmBuscaUmRegistro *>(w);
    ASSERT_NE(form, nullptr);
    // The title is passed as "NOTMULTUma revenda"; the leading NOTMULT is not shown.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Uma revenda"));
    EXPECT_EQ(form->cdsConsRegistro.FindField(QStringLiteral("Sel")), nullptr);
    // Without a Sel field there is nothing to mark: the row the list stands on when OK is clicked
    // is the answer.
    ASSERT_TRUE(form->cdsConsRegistro.Locate(QStringLiteral("NOME"), QStringLiteral("Centro")));
    form->btnOk->click();
  });
  // The untitled field keeps its own name; the one-field key is the NOME text.
  EXPECT_TRUE(SelecionaRegistros(sdsAux, apenasConfirma, textoJanela, nullptr, QStringLiteral("select REVENDA, NOME from T_REVENDA"),
                                 QStringLiteral("NOME"), QStringLiteral("NOTMULTUma revenda"),
                                 QStringLiteral("Revenda"), 1, sele));
  EXPECT_EQ(sele, QStringList{QStringLiteral("Centro")});
}

TEST_F(ChavesBanco, ModoSoConfirmacao) {
  // Neither key names a row of the table, so the result shows whether the list was kept or
  // rebuilt.
  QStringList sele = {QStringLiteral("b"), QStringLiteral("a")};
  apenasConfirma = true;
  AoAbrirDialogo([](QWidget *w) {
    auto *form = qobject_cast<TfrmBuscaUmRegistro *>(w);
    ASSERT_NE(form, nullptr);
    // With textoJanela empty, this mode shows its own default title instead of the "Revendas"
    // passed in the call.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Confirme os dados"));
    EXPECT_FALSE(form->SelecaoMultipla);
    form->btnCancel->click();
  });
  const QString sql = QStringLiteral("select EMPRESA, REVENDA from T_REVENDA");
  EXPECT_FALSE(SelecionaRegistros(sdsAux, apenasConfirma, textoJanela, nullptr, sql, QStringLiteral("Empresa;Revenda"),
                                  QStringLiteral("Revendas"), QStringLiteral("Empresa;Revenda"), 0, sele));
  EXPECT_EQ(sele, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));  // sorted, otherwise kept
  // The call clears the flag even when the user cancels, so the mode lasts for one call and is set
  // again below.
  EXPECT_FALSE(apenasConfirma);

  apenasConfirma = true;
  textoJanela = QStringLiteral("Confirme as revendas");
  AoAbrirDialogo([](QWidget *w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Confirme as revendas"));
    static_cast<TfrmBuscaUmRegistro *>(w)->btnOk->click();
  });
  // OK without any marking returns the key of each row of the query; "a" and "b" are replaced, not
  // added to.
  EXPECT_TRUE(SelecionaRegistros(sdsAux, apenasConfirma, textoJanela, nullptr, sql, QStringLiteral("Empresa;Revenda"),
                                 QStringLiteral("Revendas"), QStringLiteral("Empresa;Revenda"), 0, sele));
  EXPECT_EQ(sele, (QStringList{QStringLiteral("1<|>1"), QStringLiteral("1<|>2"), QStringLiteral("2<|>1"),
                               QStringLiteral("2<|>5")}));
}

TEST_F(ChavesBanco, ChaveQueNaoNomeiaCampoOuComandoInvalidoLevantam) {
  QStringList sele;
  // The statement is valid here, but the key names a field the query does not return.
  EXPECT_THROW(SelecionaRegistros(sdsAux, apenasConfirma, textoJanela, nullptr, QStringLiteral("select EMPRESA from T_REVENDA"),
                                  QStringLiteral("Filial"), QStringLiteral("x"), QStringLiteral("Empresa"), 0, sele),
               data::DataError);
  // Here the database refuses the statement itself. The caller sees the same exception type, on
  // the dataset that the failed call before it used.
  EXPECT_THROW(SelecionaRegistros(sdsAux, apenasConfirma, textoJanela, nullptr, QStringLiteral("select NADA from T_REVENDA"),
                                  QStringLiteral("NADA"), QStringLiteral("x"), {}, 0, sele),
               data::DataError);
}

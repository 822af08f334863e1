// Binding of edits to table objects: a real form with each kind of bound edit.
#include "components/tabelaorm/QuorTabelaORM.h"

#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "components/campodata/DatePicker.h"
#include "components/numeros/EditNumero.h"
#include "components/numeros/cxMoedaEdit.h"
#include "components/tabelaorm/QuorORMBase.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

using runtime::EncodeDate;

namespace {

class TGerVeiculo : public QuorORMBase::TTabela {
 public:
  int CODIGO = 0;
  QString NOME;
  double VALOR = 0;
  TDateTime DTA_VENDA = 0;
  QString VALOR_TEXTO;  // an amount kept as text
  int Auxiliar = 0;     // not a field of the table
  void MoveToObj() override {}
  ZYN_JSON(TGerVeiculo, ZYN_CAMPO_TABELA(CODIGO), ZYN_CAMPO_TABELA(NOME), ZYN_CAMPO_TABELA(VALOR),
           ZYN_CAMPO_TABELA_DATAHORA(DTA_VENDA), ZYN_CAMPO_TABELA(VALOR_TEXTO), ZYN_CAMPO(Auxiliar))
};

class TSemCampos : public QuorORMBase::TTabela {
 public:
  int X = 0;
  void MoveToObj() override {}
  ZYN_JSON(TSemCampos, ZYN_CAMPO(X))
};

// A form with one edit of each kind bound to `orm`, and one bound to another binding.
struct Form {
  QWidget form;
  TQuorTabelaORM orm, outra;
  TQuorEditORM *codigo, *nome, *deOutra;
  DatePicker::TDatePicker *data;
  EditNumero::TEditNumero *valor;
  cxCurrencyCalcEdit::TcxMoedaEdit *moeda;
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};

  template <class E>
  E *Liga(E *e, TQuorTabelaORM &o, const char *campo) {
    e->TabelaORM = &o;
    e->NomeCampo = QString::fromUtf8(campo);
    form.layout()->addWidget(e);
    return e;
  }
  Form() {
    new QVBoxLayout(&form);
    codigo = Liga(new TQuorEditORM(&form), orm, "codigo");  // letter case does not matter
    nome = Liga(new TQuorEditORM(&form), orm, "NOME");
    deOutra = Liga(new TQuorEditORM(&form), outra, "NOME");
    data = Liga(new DatePicker::TDatePicker(&form), orm, "DTA_VENDA");
    valor = Liga(new EditNumero::TEditNumero(&form), orm, "VALOR");
    valor->SetMascaraEdicao(QStringLiteral("###,##0.00"));
    moeda = Liga(new cxCurrencyCalcEdit::TcxMoedaEdit(&form), orm, "VALOR_TEXTO");
    deOutra->setText(QStringLiteral("intocado"));
  }
};

}  // namespace

TEST(TabelaORM, FieldsListsTheMarkedMembers) {
  TGerVeiculo v;
  EXPECT_EQ(v.OperacaoOrm, QStringLiteral("C"));
  EXPECT_EQ(v.Old(), nullptr);
  const QStringList &campos = v.Fields();
  EXPECT_EQ(campos, QStringList({"CODIGO", "NOME", "VALOR", "DTA_VENDA", "VALOR_TEXTO"}));
  EXPECT_EQ(&v.Fields(), &campos);
  EXPECT_EQ(v.Fields().size(), 5);  // rebuilt, not appended to

  TSemCampos s;
  EXPECT_TRUE(s.Fields().isEmpty());
}

TEST(TabelaORM, AbrirFillsEachKindOfEdit) {
  Form f;
  TGerVeiculo v;
  v.CODIGO = 12;
  v.NOME = QStringLiteral("Sedã");
  v.VALOR = 1234.5;
  v.DTA_VENDA = EncodeDate(2024, 3, 15);
  v.VALOR_TEXTO = QStringLiteral("99,9");
  f.orm.Abrir(&f.form, &v);
  EXPECT_EQ(f.codigo->text(), QStringLiteral("12"));
  EXPECT_EQ(f.nome->text(), QStringLiteral("Sedã"));
  EXPECT_EQ(f.deOutra->text(), QStringLiteral("intocado"));
  EXPECT_EQ(f.data->Date(), EncodeDate(2024, 3, 15));
  EXPECT_EQ(f.valor->Value(), 1234.5);
  EXPECT_EQ(f.valor->Text(), QStringLiteral("1.234,50"));
  EXPECT_EQ(f.moeda->Value(), 99.9);
  EXPECT_TRUE(f.roteiro.Shown().isEmpty());
}

TEST(TabelaORM, UnknownMembersAreReportedOnceEachAndTheRestGoesOn) {
  Form f;
  f.nome->NomeCampo = QStringLiteral("APELIDO");
  f.valor->NomeCampo = QStringLiteral("PRECO");
  TGerVeiculo v;
  v.CODIGO = 7;
  v.DTA_VENDA = EncodeDate(2025, 1, 2);
  for (auto passo : {&TQuorTabelaORM::Abrir, &TQuorTabelaORM::Salvar}) {
    f.roteiro.Clear();
    (f.orm.*passo)(&f.form, &v);
    ASSERT_EQ(f.roteiro.Shown().size(), 2);
    EXPECT_EQ(f.roteiro.Shown()[0].kind, dialogs::Kind::Error);
    EXPECT_EQ(f.roteiro.Shown()[0].text, QStringLiteral("Campo APELIDO da integração ORM inválido."));
    EXPECT_EQ(f.roteiro.Shown()[1].text, QStringLiteral("Campo PRECO da integração ORM inválido."));
    EXPECT_EQ(f.codigo->text(), QStringLiteral("7"));
    EXPECT_EQ(f.data->Date(), EncodeDate(2025, 1, 2));
  }
}

TEST(TabelaORM, SalvarWritesTheShownTexts) {
  Form f;
  TGerVeiculo v;
  v.DTA_VENDA = EncodeDate(2020, 1, 1);
  f.codigo->setText(QStringLiteral("31"));
  f.nome->setText(QStringLiteral("Utilitário"));
  f.data->Clear();
  f.valor->SetValue(2500.75);
  f.moeda->SetValue(1234.5);
  ASSERT_EQ(f.moeda->text(), QStringLiteral("1.234,50"));
  f.orm.Salvar(&f.form, &v);
  EXPECT_EQ(v.CODIGO, 31);
  EXPECT_EQ(v.NOME, QStringLiteral("Utilitário"));
  EXPECT_EQ(v.DTA_VENDA, 0);  // an empty picker writes the empty text
  EXPECT_EQ(v.VALOR, 2500.75);
  EXPECT_EQ(v.VALOR_TEXTO, QStringLiteral("1234,50"));

  f.data->SetDate(EncodeDate(2024, 2, 29));
  f.codigo->setText(QStringLiteral("doze"));
  EXPECT_THROW(f.orm.Salvar(&f.form, &v), runtime::EConvertError);
  EXPECT_EQ(v.CODIGO, 31);
}

// A number the member cannot hold is a conversion failure, not a wrapped or cut value.
TEST(TabelaORM, SalvarRefusesANumberPastTheMembersWidth) {
  for (const char *texto : {"3000000000", "-2147483649", "99999999999999999999"}) {
    Form f;
    TGerVeiculo v;
    v.CODIGO = 31;
    f.codigo->setText(QString::fromUtf8(texto));
    EXPECT_THROW(f.orm.Salvar(&f.form, &v), runtime::EConvertError) << texto;
    EXPECT_EQ(v.CODIGO, 31) << texto;
  }
  Form f;
  TGerVeiculo v;
  f.codigo->setText(QStringLiteral("-2147483648"));
  f.orm.Salvar(&f.form, &v);
  EXPECT_EQ(v.CODIGO, -2147483648LL);
}

// A date member that carries a time still reaches the picker: opening a second record after a
// first must not leave the first one's date in it, which saving would then write. Saved on its
// own day the member keeps its time; another day typed is written as the picker's day.
TEST(TabelaORM, AbrirOfADateWithATimeSetsThePicker) {
  Form f;
  TGerVeiculo primeiro, segundo;
  primeiro.DTA_VENDA = EncodeDate(2024, 1, 10);
  segundo.DTA_VENDA = EncodeDate(2024, 3, 15) + (10.5 / 24);  // 15/03/2024 10:30
  f.orm.Abrir(&f.form, &primeiro);
  ASSERT_EQ(f.data->Date(), EncodeDate(2024, 1, 10));
  f.orm.Abrir(&f.form, &segundo);
  EXPECT_EQ(f.data->Text(), QStringLiteral("15/03/2024"));
  f.orm.Salvar(&f.form, &segundo);
  EXPECT_EQ(segundo.DTA_VENDA, EncodeDate(2024, 3, 15) + (10.5 / 24));
  f.data->SetDate(EncodeDate(2024, 3, 16));
  f.orm.Salvar(&f.form, &segundo);
  EXPECT_EQ(segundo.DTA_VENDA, EncodeDate(2024, 3, 16));
}

// What saving wrote from a currency edit that shows its symbol opens again: the amount kept as
// text comes back to the edit, negative ones too.
TEST(TabelaORM, AbrirReadsTheAmountSalvarWroteWithItsSymbol) {
  for (const double valor : {1234.5, -45.9, 0.0}) {
    Form f;
    f.moeda->SetSimboloMoeda(true);
    f.moeda->SetValue(valor);
    TGerVeiculo v;
    f.orm.Salvar(&f.form, &v);
    ASSERT_TRUE(v.VALOR_TEXTO.startsWith(QStringLiteral("R$"))) << v.VALOR_TEXTO.toStdString();
    Form g;
    g.moeda->SetSimboloMoeda(true);
    g.moeda->SetValue(7);
    g.orm.Abrir(&g.form, &v);
    EXPECT_EQ(g.moeda->Value(), valor) << v.VALOR_TEXTO.toStdString();
  }
}

// A number edit shows its member through its mask: a value with more decimals than the mask shows
// is saved back whole when the edit still shows it, and as shown once the user typed another.
TEST(TabelaORM, SalvarKeepsTheDecimalsANumberEditDoesNotShow) {
  Form f;
  TGerVeiculo v;
  v.VALOR = 15.3333;  // a unit price kept with four decimals
  f.orm.Abrir(&f.form, &v);
  ASSERT_EQ(f.valor->Text(), QStringLiteral("15,33"));
  v.VALOR = 0;
  f.orm.Salvar(&f.form, &v);
  EXPECT_EQ(v.VALOR, 15.3333);
  f.valor->SetText(QStringLiteral("15,34"));
  f.orm.Salvar(&f.form, &v);
  EXPECT_EQ(v.VALOR, 15.34);
  // An amount kept as text takes the text shown, as before.
  f.valor->NomeCampo = QStringLiteral("VALOR_TEXTO");
  f.valor->SetValue(1234.5678);
  f.moeda->TabelaORM = nullptr;
  f.orm.Salvar(&f.form, &v);
  EXPECT_EQ(v.VALOR_TEXTO, QStringLiteral("1.234,57"));
}

// The same for a currency edit bound to a member of decimals: the amount it holds goes whole while
// it shows it, and the typed amount once the user changed it.
TEST(TabelaORM, SalvarKeepsTheDecimalsACurrencyEditDoesNotShow) {
  for (const bool simbolo : {false, true}) {
    Form f;
    f.moeda->SetSimboloMoeda(simbolo);
    f.moeda->NomeCampo = QStringLiteral("VALOR");
    f.valor->TabelaORM = nullptr;
    TGerVeiculo v;
    v.VALOR = 1234.5678;
    f.orm.Abrir(&f.form, &v);
    ASSERT_TRUE(f.moeda->text().endsWith(QStringLiteral("1.234,57"))) << f.moeda->text().toStdString();
    v.VALOR = 0;
    f.orm.Salvar(&f.form, &v);
    EXPECT_EQ(v.VALOR, 1234.5678) << simbolo;
    f.moeda->SetValue(45.9 / 3);  // the decimal the double stands for
    f.orm.Salvar(&f.form, &v);
    EXPECT_EQ(v.VALOR, 15.3) << simbolo;
    f.moeda->SetValue(-0.125);
    f.orm.Salvar(&f.form, &v);
    EXPECT_EQ(v.VALOR, -0.125) << simbolo;
  }
}

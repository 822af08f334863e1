// The dataset field helpers of the general module: the name-in-list test, fields added by code,
// persistent fields from a statement's structure and single-value reads, on real datasets.

#include <gtest/gtest.h>

#include "modules/general/udmGeralCampos.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/Exceptions.h"
#include "tests/core/ConexaoFixture.h"

using namespace udmGeral;

// Every name between commas is found, with or without a blank after the comma and also before a
// final comma; quotes are ignored, the rest compares exactly.
TEST(EncontrouCampo, NomesEntreVirgulasComOuSemBrancoEAspasIgnoradas) {
  // Edge rows fix the limits: an empty name is not found even between two commas, "B," and "A, B"
  // fail because a comma separates names and is no part of one, and "NOME_" fails against "NOME_X"
  // because a name must match whole.
  struct Caso {
    const char *lista;
    const char *campo;
    bool achou;
  } casos[] = {
      {"A, B, C", "A", true},       {"A, B, C", "B", true},     {"A, B, C", "C", true},
      {"A, B, C", "D", false},      {"A, B, C", "a", false},    {"A,B,C", "A", true},
      {"A,B,C", "B", true},         {"A,B,C", "C", true},       {"'A', 'B'", "A", true},
      {"'A', 'B'", "B", true},      {"'A','B'", "B", true},     {"A, B,", "B", true},
      {"A, B,", "B,", false},       {"A,  B", "B", true},       {"A, B", "A, B", false},
      {"", "", false},              {"A,,B", "", false},        {", ", "", false},
      {"NOME", "NOME", true},       {"NOME_X, NOME", "NOME", true}, {"NOME_X, NOME", "NOME_", false},
  };
  for (const Caso &c : casos)
    EXPECT_EQ(EncontrouCampo(QString::fromUtf8(c.lista), QString::fromUtf8(c.campo)), c.achou)
        << c.lista << " / " << c.campo;
}

// Fields are added in three steps that depend on order: the two stored fields first, the
// calculated and lookup fields behind them, then CreateDataSet. One appended record then drives
// the calculation and the lookup.
TEST(IncluiCampo, CalculadosELookupComoUltimosCampos) {
  // The lookup source needs its row before cds reads through it. It is declared before cds, so it
  // is also destroyed after it.
  data::ClientDataSet marcas(QStringLiteral("cdsMarcas"));
  marcas.FieldDefs().Add(QStringLiteral("MARCA"), data::FieldType::Integer);
  marcas.FieldDefs().Add(QStringLiteral("DESCRICAO"), data::FieldType::String, 20);
  marcas.CreateDataSet();
  marcas.AppendRecord({7, QStringLiteral("Sete")});

  data::ClientDataSet cds(QStringLiteral("cdsVeiculo"));
  cds.AddField(QStringLiteral("MARCA"), data::FieldType::Integer);
  cds.AddField(QStringLiteral("VALOR"), data::FieldType::Float);
  IncluiCampoInteiroCalculado(cds, QStringLiteral("DOBRO"), QStringLiteral("Dobro"));
  IncluiCampoFloatCalculado(cds, QStringLiteral("METADE"), QStringLiteral("###,###,##0.00"), QStringLiteral("Metade"), 15);
  IncluiCampoStringCalculado(cds, QStringLiteral("TEXTO"), QStringLiteral("Texto"), 5);
  IncluiCampoDataCalculado(cds, QStringLiteral("DIA"), QStringLiteral("Dia"));
  IncluiCampoLargeIntCalculado(cds, QStringLiteral("GRANDE"), QStringLiteral("Grande"));
  // MARCA is the key on both sides, so the record appended below with 7 finds the row 7 of
  // cdsMarcas and shows its DESCRICAO, "Sete".
  IncluiCampoStringLookUp(cds, marcas, QStringLiteral("NOME_MARCA"), QStringLiteral("Marca"), QStringLiteral("MARCA"),
                          QStringLiteral("MARCA"), QStringLiteral("DESCRICAO"), 20);
  // A second DOBRO is refused, and the field list checked below holds the name once, so the failed
  // call leaves no half-added field.
  EXPECT_THROW(IncluiCampoInteiroCalculado(cds, QStringLiteral("DOBRO"), {}), data::DataError);

  // The handler is set before the record is appended. It fills each calculated field but leaves
  // NOME_MARCA alone, since that value comes from the lookup.
  cds.OnCalcFields = [](data::ClientDataSet &ds) {
    const double v = ds.FieldByName(QStringLiteral("VALOR")).AsFloat();
    ds.FieldByName(QStringLiteral("DOBRO")).SetAsInteger(int(v * 2));
    ds.FieldByName(QStringLiteral("METADE")).SetAsFloat(v / 2);
    ds.FieldByName(QStringLiteral("TEXTO")).SetAsString(QStringLiteral("abc"));
    ds.FieldByName(QStringLiteral("DIA")).SetAsDateTime(runtime::EncodeDate(2026, 3, 25));
    // 2 to the power of 40 is 1099511627776, far past 32 bits, so a field that narrowed the value
    // would show another number.
    ds.FieldByName(QStringLiteral("GRANDE")).SetAsLargeInt(qint64(1) << 40);
  };
  cds.CreateDataSet();
  // Values are given for the two stored fields only. With VALOR 2469, DOBRO becomes 4938 and
  // METADE 1234.5.
  cds.AppendRecord({7, 2469.0});

  EXPECT_EQ(cds.FieldNames(), (QStringList{"MARCA", "VALOR", "DOBRO", "METADE", "TEXTO", "DIA", "GRANDE", "NOME_MARCA"}));
  struct Esperado {
    const char *campo;
    data::FieldType tipo;
    data::FieldKind tipoCampo;
    const char *rotulo;
    const char *texto;
  } esperados[] = {
      {"DOBRO", data::FieldType::Integer, data::FieldKind::Calculated, "Dobro", "4938"},
      {"METADE", data::FieldType::Float, data::FieldKind::Calculated, "Metade", "1.234,50"},
      {"TEXTO", data::FieldType::String, data::FieldKind::Calculated, "Texto", "abc"},
      {"DIA", data::FieldType::Date, data::FieldKind::Calculated, "Dia", "25/03/2026"},
      {"GRANDE", data::FieldType::LargeInt, data::FieldKind::Calculated, "Grande", "1099511627776"},
      {"NOME_MARCA", data::FieldType::String, data::FieldKind::Lookup, "Marca", "Sete"},
  };
  for (const Esperado &e : esperados) {
    const data::Field &f = cds.FieldByName(QString::fromLatin1(e.campo));
    EXPECT_EQ(f.DataType(), e.tipo) << e.campo;
    EXPECT_EQ(f.Kind(), e.tipoCampo) << e.campo;
    EXPECT_EQ(f.DisplayLabel, QString::fromUtf8(e.rotulo)) << e.campo;
    // DisplayText applies the field's mask: 1234.5 under "###,###,##0.00" comes out as "1.234,50",
    // because the mask's comma and point stand for the thousands and decimal separators, which
    // here are a point and a comma.
    EXPECT_EQ(f.DisplayText(), QString::fromUtf8(e.texto)) << e.campo;
  }
  EXPECT_EQ(cds.FieldByName(QStringLiteral("TEXTO")).Size(), 5);
}

namespace {

// Gives each test a table with one column for each of eleven types and one row, plus a dataset
// ready to run statements for PreparaCamposSds. Dialogs go to roteiro, so a test can check which
// messages were shown.
class CamposBanco : public ConexaoBanco {
 protected:
  void SetUp() override {
    // The base set-up comes first, as the statements below need its connection.
    ConexaoBanco::SetUp();
    Executa(QStringLiteral(
        "create table T_CAMPOS (I integer, S smallint, G bigint, N numeric(15,4), V varchar(12), C char(3), "
        "M timestamp, D date, F double precision, B blob sub_type 0, X blob sub_type 1)"));
    Executa(QStringLiteral("insert into T_CAMPOS values (1, 2, 3, 12.3456, 'texto', 'abc', "
                           "'2026-03-25 10:11:12', '2026-03-25', 0.5, null, 'memo')"));
    prepara.SetProvider(&provider);
  }
  // Declared before prepara, which is linked to it in SetUp. Members are destroyed in reverse
  // order, so the provider outlives the dataset that uses it.
  data::Provider provider{&dm.SQLConnection};
  data::ClientDataSet prepara{QStringLiteral("cdsPreparaCampos")};
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
};

}  // namespace

TEST_F(CamposBanco, PreparaCamposSdsCriaOsCamposDaEstruturaQueDepoisLeemOsValores) {
  data::ClientDataSet cds(QStringLiteral("cdsCampos")), outro(QStringLiteral("cdsOutro"));
  // The condition I = -1 matches no row: only the columns of the result are wanted, not its data.
  PreparaCamposSds(prepara, QStringLiteral("select * from T_CAMPOS where I = -1"), cds, false);
  // With true the text is not run, which is why a string that is no SQL passes. The fields come
  // from the structure prepara still holds from the call before, so these two calls cannot change
  // places.
  PreparaCamposSds(prepara, QStringLiteral("nunca executado"), outro, true);  // the same structure
  EXPECT_TRUE(roteiro.Shown().isEmpty());
  for (data::ClientDataSet *ds : {&cds, &outro})
    EXPECT_EQ(ds->FieldNames(), (QStringList{"I", "S", "G", "N", "V", "C", "M", "D", "F", "B", "X"}));
  // Size and scale are taken over from the columns, varchar(12) and numeric(15,4), not from the
  // data.
  EXPECT_EQ(cds.FieldByName(QStringLiteral("V")).Size(), 12);
  EXPECT_EQ(cds.FieldByName(QStringLiteral("N")).Scale(), 4);

  // The dataset gets its own provider and statement only now. Its fields already exist and must
  // match the columns that the real query returns.
  cds.SetProvider(&provider);
  cds.SetCommandText(QStringLiteral("select * from T_CAMPOS"));
  cds.Open();
  EXPECT_EQ(cds.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("12,3456"));
  EXPECT_EQ(cds.FieldByName(QStringLiteral("M")).AsString(), QStringLiteral("25/03/2026 10:11:12"));
  EXPECT_EQ(cds.FieldByName(QStringLiteral("X")).AsString(), QStringLiteral("memo"));
  EXPECT_EQ(cds.FieldByName(QStringLiteral("G")).AsLargeInt(), 3);
}

// A nested-dataset field keeps each record's detail rows with the record (through sorting), is
// no column of the statement or of the table the changes go to, and goes when the dataset closes.
TEST_F(CamposBanco, IncluiCampoDataSetGuardaOsItensDeCadaRegistro) {
  Executa(QStringLiteral("insert into T_CAMPOS (I, V) values (2, 'outro')"));
  data::ClientDataSet cds(QStringLiteral("cdsNotas"));
  cds.AddField(QStringLiteral("I"), data::FieldType::Integer);
  cds.AddField(QStringLiteral("V"), data::FieldType::String, 12);
  // This reference is used to the end of the test, through sorting, closing and reopening, so the
  // field object must stay in place all that time.
  data::Field &itens = IncluiCampoDataSet(cds, QStringLiteral("ITENS"), QStringLiteral("Itens"));
  EXPECT_EQ(itens.DataType(), data::FieldType::DataSet);
  EXPECT_EQ(itens.Kind(), data::FieldKind::Data);
  EXPECT_EQ(itens.DisplayLabel, QStringLiteral("Itens"));
  EXPECT_EQ(cds.FieldNames(), (QStringList{"I", "V", "ITENS"}));
  // The detail columns are defined before the dataset opens, so that rows can be appended to the
  // nested dataset as soon as a master record is current.
  itens.NestedFieldDefs().Add(QStringLiteral("PRODUTO"), data::FieldType::String, 20);
  itens.NestedFieldDefs().Add(QStringLiteral("QTD"), data::FieldType::Integer);
  cds.SetProvider(&provider);
  cds.SetCommandText(QStringLiteral("select I, V from T_CAMPOS order by I"));
  cds.Open();
  ASSERT_EQ(cds.RecordCount(), 2);
  // Detail rows go to the master record that is current at the time: two here for I = 1, then one
  // for I = 2 after Next.
  itens.NestedDataSet().AppendRecord({QStringLiteral("Pneu"), 4});
  itens.NestedDataSet().AppendRecord({QStringLiteral("Óleo"), 1});
  cds.Next();
  itens.NestedDataSet().AppendRecord({QStringLiteral("Filtro"), 2});
  EXPECT_EQ(itens.NestedRecordCount(), 1);
  // Sorting by V reverses the two records. I = 2 must now come first and bring "Filtro" with it,
  // which would fail if details were kept by position.
  cds.SetIndexFieldNames(QStringLiteral("V"));  // "outro" before "texto"
  cds.First();
  EXPECT_EQ(cds.FieldByName(QStringLiteral("I")).AsInteger(), 2);
  EXPECT_EQ(itens.NestedDataSet().FieldByName(QStringLiteral("PRODUTO")).AsString(), QStringLiteral("Filtro"));
  cds.Next();
  EXPECT_EQ(itens.NestedRecordCount(), 2);
  // While the record is edited its items stay its own; the update names the table's columns only.
  cds.Edit();
  EXPECT_EQ(itens.NestedDataSet().RecordCount(), 2);
  cds.FieldByName(QStringLiteral("V")).SetAsString(QStringLiteral("mudado"));
  cds.Post();
  EXPECT_EQ(cds.ApplyUpdates(0), 0);
  // Reads the table through a separate statement, so the check sees what was written to the
  // database and not what the dataset holds in memory.
  auto st = dm.SQLConnection.Prepare(QStringLiteral("select V from T_CAMPOS where I = 1"));
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  EXPECT_EQ(st->GetValue(0).toString(), QStringLiteral("mudado"));
  st->CloseCursor();
  cds.Close();
  cds.Open();
  EXPECT_EQ(itens.NestedRecordCount(), 0);
  // Only a dataset field has a nested structure; asking an integer field for one raises an error.
  EXPECT_THROW(cds.FieldByName(QStringLiteral("I")).NestedFieldDefs(), data::DataError);
}

// The time column stands between two integers to show where the work stops: A is already added and
// stays, H raises an error dialog instead of an exception, and Z is never reached.
TEST_F(CamposBanco, PreparaCamposSdsParaNoTipoNaoPrevisto) {
  Executa(QStringLiteral("create table T_HORA (A integer, H time, Z integer)"));
  data::ClientDataSet cds(QStringLiteral("cdsHora"));
  PreparaCamposSds(prepara, QStringLiteral("select * from T_HORA where A = -1"), cds, false);
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Error);
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("Campo do tipo [TTimeField] encontrado e não previsto!"));
  EXPECT_EQ(cds.FieldNames(), QStringList{QStringLiteral("A")});
}

// Without a row, the text version gives an empty string and the integer version -1.
TEST_F(CamposBanco, SelQueryStrEInt) {
  data::Connection &c = dm.SQLConnection;
  // Blanks around other text are kept, while a value made only of blanks counts as empty.
  EXPECT_EQ(SelQueryStr(c, QStringLiteral("select ' x ' from RDB$DATABASE")), QStringLiteral(" x "));
  EXPECT_EQ(SelQueryStr(c, QStringLiteral("select '   ' from RDB$DATABASE")), QString());
  EXPECT_EQ(SelQueryStr(c, QStringLiteral("select V from T_CAMPOS where I = -1")), QString());
  EXPECT_EQ(SelQueryStr(c, QStringLiteral("select D from T_CAMPOS")), QStringLiteral("25/03/2026"));
  EXPECT_EQ(SelQueryStr(c, QStringLiteral("select N from T_CAMPOS")), QStringLiteral("12,3456"));
  EXPECT_EQ(SelQueryInt(c, QStringLiteral("select G from T_CAMPOS")), 3);
  EXPECT_EQ(SelQueryInt(c, QStringLiteral("select '42' from RDB$DATABASE")), 42);
  EXPECT_EQ(SelQueryInt(c, QStringLiteral("select I from T_CAMPOS where I = -1")), -1);
  // No SELECT: nothing runs (this procedure does not exist).
  EXPECT_EQ(SelQueryStr(c, QStringLiteral("execute procedure NAO_EXISTE")), QString());
  EXPECT_EQ(SelQueryInt(c, QStringLiteral("execute procedure NAO_EXISTE")), -1);
  // Text is converted when it holds a number, as '42' above does; "texto" does not, and raises an
  // error instead of giving the -1 of an empty result.
  EXPECT_THROW(SelQueryInt(c, QStringLiteral("select V from T_CAMPOS")), runtime::EConvertError);
  // A 64-bit value is read whole while it fits the integer, refused past it (not wrapped).
  EXPECT_EQ(SelQueryInt(c, QStringLiteral("select cast(-2147483648 as bigint) from RDB$DATABASE")), -2147483647 - 1);
  EXPECT_EQ(SelQueryInt(c, QStringLiteral("select cast(2147483647 as bigint) from RDB$DATABASE")), 2147483647);
  // The first value is 2 to the power of 32 plus 2, which would turn into a believable 2 if cut to
  // 32 bits. The second is one past the largest integer, and the third goes below the smallest
  // through a numeric column with decimals.
  for (const char *grande : {"select cast(4294967298 as bigint) from RDB$DATABASE",
                             "select cast(2147483648 as bigint) from RDB$DATABASE",
                             "select cast(-3000000000 as numeric(18,2)) from RDB$DATABASE"})
    EXPECT_THROW(SelQueryInt(c, QString::fromLatin1(grande)), runtime::EConvertError) << grande;
  // A SELECT that the database rejects raises its error; the empty string is kept for statements
  // that are no SELECT and for results with no row or only blanks.
  EXPECT_THROW(SelQueryStr(c, QStringLiteral("select NADA from T_CAMPOS")), data::DatabaseError);
}

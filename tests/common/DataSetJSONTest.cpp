/*
 * Checks the conversion between datasets and JSON in both directions, down to the exact text. The
 * loose conversions of dates and Base64 come first, then whole datasets written as lists of rows,
 * read back into existing fields, or used to create the fields. Exemplo builds the two-row dataset
 * that many tests share, and kLinha1 and kLinha2 are the texts its rows must give. Those texts
 * carry a -03:00 offset, so the dataset tests run under a fixture that sets the time zone.
 * TComDados covers the case of a dataset that is a member of an object, where it travels as a
 * string holding JSON.
 */
#include "common/json/DataSetJSON.h"
#include "platform/runtime/DateTime.h"
#include "tests/support/FusoHorario.h"
#include "common/json/ObjetoJSON.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FormatSettings.h"

#include <gtest/gtest.h>

using namespace ZynUtils;

TEST(JsonConversoes, DatesAndDateTimesAsIso) {
  FusoHorario fuso("America/Sao_Paulo");
  // t holds only clock digits and no zone. The same value is written below with -03:00 and with
  // +00:00, its digits staying 10:20:30 both times.
  const TDateTime t = runtime::EncodeDateTime(2020, 5, 17, 10, 20, 30, 0);
  EXPECT_EQ(DataParaISO(t), QStringLiteral("2020-05-17"));
  EXPECT_EQ(DataHoraParaISO(t), QStringLiteral("2020-05-17T10:20:30.000-03:00"));
  // The offset belongs to the date being written, not to the zone as a fixed number: January 2018
  // gives -02:00 where May 2020 gives -03:00. The last argument, 5, shows that milliseconds are
  // padded to three digits.
  EXPECT_EQ(DataHoraParaISO(runtime::EncodeDateTime(2018, 1, 10, 8, 0, 0, 5)),
            QStringLiteral("2018-01-10T08:00:00.005-02:00"));  // summer time then
  FusoHorario utc("UTC");
  EXPECT_EQ(DataHoraParaISO(t), QStringLiteral("2020-05-17T10:20:30.000+00:00"));
}

TEST(JsonConversoes, Base64InLinesOf76) {
  EXPECT_EQ(CodificaBase64(QString()), QString());
  EXPECT_EQ(CodificaBase64(QStringLiteral("Ação")), QStringLiteral("QcOnw6Nv"));
  // 100 bytes make 34 groups of 4 characters, 136 in all, so one full line of 76 and a rest of 60.
  // Bits that are all ones encode as "/", which makes the first line easy to state.
  const QByteArray bytes(100, '\xFF');
  const QByteArray b64 = BytesParaBase64(bytes);
  // The split is on LF alone, so the CR of the line break stays at the end of the first line and
  // is part of what is expected there.
  const QList<QByteArray> linhas = b64.split('\n');
  ASSERT_EQ(linhas.size(), 2);
  EXPECT_EQ(linhas[0], QByteArray(76, '/') + "\r");
  EXPECT_EQ(linhas[1].size(), 136 - 76);
  EXPECT_EQ(DecodificaBase64(b64), bytes);
  // The break comes after 4 characters here, so the decoder has to accept line breaks anywhere,
  // not just after 76.
  EXPECT_EQ(DecodificaBase64("QcOn\r\nw6Nv"), QByteArray("A\xC3\xA7\xC3\xA3o"));
}

namespace {

using data::FieldType;

// Two rows of every field type the wire knows: a flag and a fixed CHAR (what the database gives for
// every CHAR column) among them.
std::unique_ptr<data::ClientDataSet> Exemplo() {
  // The order of the AddField calls is the order of the members in kLinha1 and kLinha2, so a field
  // added here must be added to both texts, and to the count of 11 in the first dataset test.
  auto ds = std::make_unique<data::ClientDataSet>();
  ds->AddField(QStringLiteral("CODIGO"), FieldType::Integer);
  ds->AddField(QStringLiteral("Nome"), FieldType::String, 40);
  ds->AddField(QStringLiteral("VALOR"), FieldType::Float);
  ds->AddField(QStringLiteral("GRANDE"), FieldType::LargeInt);
  ds->AddField(QStringLiteral("DATA"), FieldType::Date);
  ds->AddField(QStringLiteral("QUANDO"), FieldType::DateTime);
  ds->AddField(QStringLiteral("OBS"), FieldType::Memo);
  ds->AddField(QStringLiteral("FOTO"), FieldType::Blob);
  ds->AddField(QStringLiteral("ATIVO"), FieldType::Boolean);
  ds->AddField(QStringLiteral("SIGLA"), FieldType::FixedChar, 2);
  ds->AddField(QStringLiteral("HORA"), FieldType::Time);
  ds->CreateDataSet();
  ds->Append();
  ds->FieldByName(QStringLiteral("CODIGO")).SetAsInteger(1);
  ds->FieldByName(QStringLiteral("Nome")).SetAsString(QStringLiteral("Ação"));
  ds->FieldByName(QStringLiteral("VALOR")).SetAsFloat(1.5);
  // This is 2^53 + 1, the first whole number a double cannot hold. Passing through a double would
  // turn the final 3 into a 2.
  ds->FieldByName(QStringLiteral("GRANDE")).SetAsLargeInt(9007199254740993LL);
  ds->FieldByName(QStringLiteral("DATA")).SetAsDateTime(runtime::EncodeDate(2020, 5, 17));
  ds->FieldByName(QStringLiteral("QUANDO")).SetAsDateTime(runtime::EncodeDateTime(2020, 5, 17, 10, 20, 30));
  // An empty text that is not null: it goes out as " " in kLinha1, while the null of the second
  // row goes out as null.
  ds->FieldByName(QStringLiteral("OBS")).SetAsString(QString());
  // The length is given because the first byte is zero and would end a C string at once. The three
  // bytes encode as "AAEC".
  ds->FieldByName(QStringLiteral("FOTO")).SetAsBytes(QByteArray("\x00\x01\x02", 3));
  ds->FieldByName(QStringLiteral("ATIVO")).SetAsBoolean(true);
  ds->FieldByName(QStringLiteral("SIGLA")).SetAsString(QStringLiteral("SP"));
  ds->FieldByName(QStringLiteral("HORA")).SetAsDateTime(runtime::EncodeTime(8, 5, 9, 0));
  ds->Post();
  ds->Append();
  // Only CODIGO is set, so the other ten fields of this row stay null.
  ds->FieldByName(QStringLiteral("CODIGO")).SetAsInteger(2);
  ds->Post();
  ds->First();
  return ds;
}

// The names are in lower case whatever the field's own case ("Nome" becomes "nome"). The offset in
// "quando" holds only under the fixture's time zone.
const char *kLinha1 =
    R"({"codigo":1,"nome":"Ação","valor":1.5,"grande":9007199254740993,"data":"2020-05-17",)"
    R"("quando":"2020-05-17T10:20:30.000-03:00","obs":" ","foto":"AAEC","ativo":true,"sigla":"SP",)"
    R"("hora":"08:05:09"})";
const char *kLinha2 =
    R"({"codigo":2,"nome":null,"valor":null,"grande":null,"data":null,"quando":null,"obs":null,"foto":null,)"
    R"("ativo":null,"sigla":null,"hora":null})";

class TComDados : public TObjetoJSON {
 public:
  QString Titulo = QStringLiteral("t");
  // While this is null the object is written without a "Dados" member. When reading, it must
  // already point to a dataset, which receives the rows.
  data::ClientDataSet *Dados = nullptr;  // not owned
  ZYN_JSON(TComDados, ZYN_CAMPO(Titulo), ZYN_CAMPO(Dados))
};

}  // namespace

class JsonDataSet : public ::testing::Test {
 protected:
  // Lives as long as each test, so every date and time in it is written and read at the offset of
  // this zone.
  FusoHorario fuso{"America/Sao_Paulo"};
};

TEST_F(JsonDataSet, RowsAsArraysOfLowerCaseMembers) {
  auto ds = Exemplo();
  ds->Next();  // the cursor comes back here afterwards
  const QString linhas = QStringLiteral("[%1,%2]").arg(QString::fromUtf8(kLinha1), QString::fromUtf8(kLinha2));
  EXPECT_EQ(DataSetParaJSON(*ds, QString(), false), linhas);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("CODIGO")).AsInteger(), 2);
  EXPECT_FALSE(ds->ControlsDisabled());
  EXPECT_EQ(DataSetParaJSON(*ds, QStringLiteral("itens"), false), QStringLiteral("{\"itens\":%1}").arg(linhas));
  ds->First();
  // With true as the last argument the list holds only the row under the cursor, still inside
  // brackets.
  EXPECT_EQ(DataSetParaJSON(*ds, QString(), true), QStringLiteral("[%1]").arg(QString::fromUtf8(kLinha1)));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("CODIGO")).AsInteger(), 1);

  Json linha = Json::object();
  // The result counts the members written. With false as the last argument nulls are left out: row
  // 1 gives 11, its empty OBS included, and row 2 gives 1.
  EXPECT_EQ(CamposParaJSON(*ds, &linha, false), 11);
  ds->Next();
  // A new object, since the members written for row 1 would otherwise still be there beside the
  // new "codigo".
  linha = Json::object();
  EXPECT_EQ(CamposParaJSON(*ds, &linha, false), 1);
  EXPECT_EQ(linha.dump(), R"({"codigo":2})");
  EXPECT_THROW(CamposParaJSON(*ds, nullptr, true), runtime::Exception);
}

// A decimal column (NUMERIC) goes out as a JSON number with every digit it holds: a double keeps
// fifteen. A value the double holds exactly keeps the text it always had (45.9, 100.0, 0.0).
TEST_F(JsonDataSet, DecimalColumnsKeepEveryDigit) {
  data::ClientDataSet ds;
  ds.AddField(QStringLiteral("ID"), FieldType::Integer);
  ds.AddField(QStringLiteral("VALOR"), FieldType::BCD, 4);
  ds.AddField(QStringLiteral("TAXA"), FieldType::BCD, 10);
  ds.CreateDataSet();
  // A text given to a decimal field uses the separator of the format settings, while JSON always
  // uses a point. The cases are written with a point and converted on the way in.
  const QChar sep = runtime::DefaultFormatSettings().DecimalSeparator;
  // Each case pairs the column's text with the JSON number expected. The first has 18 digits,
  // which must all appear, while -0.0000000001 takes the short form -1e-10 and a plain 0 becomes
  // 0.0.
  struct Caso {
    const char *valor, *taxa;  // as the column holds them ("." for the separator)
    const char *jsonValor, *jsonTaxa;
  } casos[] = {
      {"12345678901234.5678", "12345678.9012345678", "12345678901234.5678", "12345678.9012345678"},
      {"-98765432109876.5432", "-0.0000000001", "-98765432109876.5432", "-1e-10"},
      {"0", "0", "0.0", "0.0"},
      {"45.9", "15.3", "45.9", "15.3"},  // 45.90 / 3, with its remainder elsewhere
      {"100", "0.3333333333", "100.0", "0.3333333333"},
      {"-0.0001", "-92233720.368547758", "-0.0001", "-92233720.368547758"},
      {"99999999999999.9999", "1.1", "99999999999999.9999", "1.1"},
  };
  int id = 0;
  for (const Caso &c : casos) {
    ds.Append();
    ds.FieldByName(QStringLiteral("ID")).SetAsInteger(++id);
    ds.FieldByName(QStringLiteral("VALOR")).SetAsString(QString::fromLatin1(c.valor).replace(u'.', sep));
    ds.FieldByName(QStringLiteral("TAXA")).SetAsString(QString::fromLatin1(c.taxa).replace(u'.', sep));
    ds.Post();
  }
  ds.Append();
  ds.FieldByName(QStringLiteral("ID")).SetAsInteger(++id);  // both decimals null
  ds.Post();
  ds.First();
  // The cursor is left on row 2 so that the checks below can tell whether it was put back, and so
  // that the current-row call has a row other than the first to write.
  ds.Next();

  QString esperado = QStringLiteral("[");
  id = 0;
  // The first arg call fills %1 with the id, and the second fills %2 and %3 together in one pass.
  for (const Caso &c : casos)
    esperado += QStringLiteral(R"({"id":%1,"valor":%2,"taxa":%3},)").arg(++id).arg(QLatin1String(c.jsonValor), QLatin1String(c.jsonTaxa));
  esperado += QStringLiteral(R"({"id":%1,"valor":null,"taxa":null}])").arg(++id);
  EXPECT_EQ(DataSetParaJSON(ds, QString(), false), esperado);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID")).AsInteger(), 2);  // the cursor stays
  EXPECT_EQ(DataSetParaJSON(ds, QStringLiteral("itens"), false), QStringLiteral("{\"itens\":%1}").arg(esperado));
  EXPECT_EQ(DataSetParaJSON(ds, QString(), true),
            QStringLiteral(R"([{"id":2,"valor":-98765432109876.5432,"taxa":-1e-10}])"));
  // Readers take them as numbers, the values a double held exactly as before.
  Json lido;
  ASSERT_TRUE(ParseJSON(esperado, lido));
  EXPECT_TRUE(lido[0]["valor"].is_number());
  // Index 3 is the fourth case, 45.9, with id 4.
  EXPECT_EQ(lido[3]["valor"].get<double>(), 45.9);
  // A dataset inside an object travels with the same digits.
  TComDados obj;
  obj.Dados = &ds;
  // The member is a JSON string that contains the list, not a nested list, so it is taken out as
  // text before comparing.
  EXPECT_EQ(QString::fromStdString(obj.ToJson()["Dados"].get<std::string>()), esperado);
}

TEST_F(JsonDataSet, DatasetMembersTravelAsTextAndComeBack) {
  auto ds = Exemplo();
  TComDados obj;
  EXPECT_EQ(obj.ToJsonTexto(), QStringLiteral(R"({"Titulo":"t"})"));  // no dataset: no member
  obj.Dados = ds.get();
  const Json j = obj.ToJson();
  ASSERT_TRUE(j["Dados"].is_string());
  EXPECT_EQ(QString::fromStdString(j["Dados"].get<std::string>()),
            QStringLiteral("[%1,%2]").arg(QString::fromUtf8(kLinha1), QString::fromUtf8(kLinha2)));
  // Given itself at the top level, only the current row when asked.
  ds->Last();
  // Last has moved to the second row, so kLinha2 alone is expected.
  EXPECT_EQ(ObjetoParaJSON(ds.get(), nullptr, true).get<std::string>(), std::string("[") + kLinha2 + "]");

  data::ClientDataSet semCampos;
  obj.Dados = &semCampos;
  // A dataset without fields gives one empty object, which the reader takes as no rows at all.
  EXPECT_EQ(obj.ToJson()["Dados"], "[{}]");

  auto destino = Exemplo();
  destino->Edit();  // a pending change is dropped before reading
  // The filter would let only one of the two rows through. The count of 2 after reading shows that
  // it no longer hides any.
  destino->SetFilter(QStringLiteral("CODIGO = 2"));
  destino->SetFiltered(true);
  TComDados lido;
  lido.Dados = destino.get();
  ASSERT_TRUE(lido.FromJson(j));
  EXPECT_EQ(destino->RecordCount(), 2);
  // Every value comes back, the flag, the fixed CHAR and the time of day included.
  EXPECT_EQ(DataSetParaJSON(*destino, QString(), false), QString::fromStdString(j["Dados"].get<std::string>()));
  // Row 1 is the one with values; in row 2 these three fields are null.
  destino->First();
  EXPECT_TRUE(destino->FieldByName(QStringLiteral("ATIVO")).AsBoolean());
  EXPECT_EQ(destino->FieldByName(QStringLiteral("SIGLA")).AsString(), QStringLiteral("SP"));
  EXPECT_DOUBLE_EQ(destino->FieldByName(QStringLiteral("HORA")).AsDateTime(), runtime::EncodeTime(8, 5, 9, 0));
}

// A text that is no list of rows leaves the rows it would have replaced.
TEST_F(JsonDataSet, ATextThatIsNoListOfRowsKeepsTheRows) {
  // Three ways to fail: text that is not JSON, an object where a list is needed, and a list cut
  // short. The two rows must survive each one, so the text has to be accepted before the old rows
  // are removed.
  for (const char *texto : {"não é JSON", R"({"codigo":1})", "[1,"}) {
    SCOPED_TRACE(texto);
    auto ds = Exemplo();
    QString erro;
    EXPECT_FALSE(LeDataSetDeJSON(*ds, QString::fromUtf8(texto), &erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_EQ(ds->RecordCount(), 2);
  }
  auto ds = Exemplo();
  QString erro;
  // One empty object is a valid list that holds no data, so the call succeeds and the old rows do
  // go.
  EXPECT_TRUE(LeDataSetDeJSON(*ds, QStringLiteral(" [ { } ] "), &erro));
  EXPECT_EQ(ds->RecordCount(), 0);
}

TEST_F(JsonDataSet, ReadingRowsIntoADataset) {
  // A row is added only when an object brings a value for some field. In the last case
  // {"codigo":null} brings none, so three objects make 2 rows, and objects with unknown members
  // alone make 0. Member names match fields in any case.
  struct Caso {
    const char *json;
    int registros;
  } casos[] = {
      {"", 0},
      {"[{}]", 0},
      {" [ { } ] ", 0},
      {"[]", 0},
      {R"([{"outro":1},{"tambem":2}])", 0},
      {R"([{"CoDiGo":"7","nome":"x"},{"codigo":null},{"valor":2.25}])", 2},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.json);
    auto ds = Exemplo();
    TComDados obj;
    obj.Dados = ds.get();
    ASSERT_TRUE(obj.FromJson(Json{{"Dados", c.json}}));
    EXPECT_EQ(ds->RecordCount(), c.registros);
  }
  auto ds = Exemplo();
  TComDados obj;
  obj.Dados = ds.get();
  // 13:20:30 in UTC is 10:20:30 in the fixture's zone, which is what the field must hold. The text
  // "7" is likewise accepted for an integer field.
  ASSERT_TRUE(obj.FromJson(Json{{"Dados", R"([{"codigo":"7","quando":"2020-05-17T13:20:30.000Z","foto":"AAEC"}])"}}));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("CODIGO")).AsInteger(), 7);
  EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("QUANDO")).AsDateTime(),
                   runtime::EncodeDateTime(2020, 5, 17, 10, 20, 30));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("FOTO")).AsBytes(), QByteArray("\x00\x01\x02", 3));

  // A number or a flag reaching a text field is stored as its JSON text, not in the local format.
  ASSERT_TRUE(obj.FromJson(Json{{"Dados", R"([{"nome":45.9,"obs":true},{"nome":33.25,"obs":false}])"}}));
  ASSERT_EQ(ds->RecordCount(), 2);
  ds->First();
  EXPECT_EQ(ds->FieldByName(QStringLiteral("Nome")).AsString(), QStringLiteral("45.9"));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("OBS")).AsString(), QStringLiteral("true"));
  ds->Next();
  EXPECT_EQ(ds->FieldByName(QStringLiteral("Nome")).AsString(), QStringLiteral("33.25"));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("OBS")).AsString(), QStringLiteral("false"));

  QString erro;
  EXPECT_FALSE(obj.FromJson(Json{{"Dados", "[{\"codigo\":\"sete\"}]"}}, &erro));
  // The error begins with the name of the member that failed, so a caller can tell which part of
  // the object was refused.
  EXPECT_TRUE(erro.startsWith(QStringLiteral("Dados: "))) << erro.toStdString();
  EXPECT_FALSE(obj.FromJson(Json{{"Dados", "{\"codigo\":1}"}}, &erro));
  EXPECT_FALSE(obj.FromJson(Json{{"Dados", "[{\"codigo\":1"}}, &erro));
}

TEST_F(JsonDataSet, CarregaJSONDataSetDefinesFieldsFromMembersOrDefs) {
  data::ClientDataSet ds;
  // An empty text is no error: the dataset simply stays closed. The malformed texts at the end of
  // this test throw instead.
  CarregaJSONDataSet(ds, QString());
  EXPECT_FALSE(ds.Active());
  // Fields come from the members of all the rows, in the order they first appear. "c" turns up
  // only in the second row, and "A" is the same field as "a", so there are three.
  CarregaJSONDataSet(ds, QStringLiteral(R"([{"a":1,"b":"x"},{"c":true,"A":2}])"));
  ASSERT_EQ(ds.FieldCount(), 3);
  EXPECT_EQ(ds.Fields(2).FieldName(), QStringLiteral("c"));
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("a")).AsString(), QStringLiteral("1"));

  data::FieldDefList defs;
  defs.Add(QStringLiteral("ID"), FieldType::Integer);
  defs.Add(QStringLiteral("QUANDO"), FieldType::DateTime);
  // ds is still open with three fields from the call above. Given definitions, it is rebuilt with
  // just those two, and the members are matched to them without regard to case.
  CarregaJSONDataSet(ds, QStringLiteral(R"([{"id":5,"quando":"2020-05-17T10:20:30.000-03:00"}])"), &defs);
  ASSERT_EQ(ds.FieldCount(), 2);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ID")).AsInteger(), 5);
  EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("QUANDO")).AsDateTime(),
                   runtime::EncodeDateTime(2020, 5, 17, 10, 20, 30));

  // An object, a bare number, a list cut short and a word that is not JSON: each one throws.
  for (const char *ruim : {"{}", "12", "[{\"a\":", "nulo"})
    EXPECT_THROW(CarregaJSONDataSet(ds, QString::fromUtf8(ruim)), runtime::Exception) << ruim;
}

// Fields made from the members hold the longest text the rows bring: a 300-character observation
// of a "GravaBanco" request reaches the dataset whole, not cut at some default size.
TEST_F(JsonDataSet, FieldsFromMembersHoldTheLongestText) {
  const QString longo = QString(290, u'x') + QStringLiteral("ção final");
  // The long text is in the second row, after a short one, so a size taken from the first row
  // alone would cut it.
  const QString linhas = QStringLiteral(R"([{"OBS":"curta","N":1},{"OBS":"%1","N":2}])").arg(longo);
  data::ClientDataSet ds;
  CarregaJSONDataSet(ds, linhas);
  ASSERT_EQ(ds.RecordCount(), 2);
  ds.Last();
  EXPECT_EQ(ds.FieldByName(QStringLiteral("OBS")).AsString(), longo);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("2"));

  std::unique_ptr<data::ClientDataSet> pedido;
  QString tabela, where, acao;
  // The same rows inside a request, which builds its dataset from the members too and must keep
  // the same length.
  DesmontaJSONGravaBanco(QStringLiteral(R"({"tabela":"T","dataset":%1})").arg(linhas), pedido, tabela, where, acao);
  ASSERT_NE(pedido, nullptr);
  pedido->Last();
  EXPECT_EQ(pedido->FieldByName(QStringLiteral("OBS")).AsString(), longo);
}

TEST_F(JsonDataSet, DesmontaJSONGravaBancoKeepsAccentedLetters) {
  std::unique_ptr<data::ClientDataSet> ds;
  QString tabela, where, acao;
  DesmontaJSONGravaBanco(
      QStringLiteral(R"({"tabela":"GER_AÇÃO","where":"NOME = 'João'","acao":"A","dataset":[{"NOME":"Conceição"}]})"),
      ds, tabela, where, acao);
  EXPECT_EQ(tabela, QStringLiteral("GER_AÇÃO"));
  EXPECT_EQ(where, QStringLiteral("NOME = 'João'"));
  EXPECT_EQ(acao, QStringLiteral("A"));
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Conceição"));

  // The strings still hold the values of the previous request. Members that are absent must come
  // back empty, or the old condition and action would carry over.
  DesmontaJSONGravaBanco(QStringLiteral(R"({"tabela":"T","dataset":[]})"), ds, tabela, where, acao);
  EXPECT_TRUE(where.isEmpty());
  EXPECT_TRUE(acao.isEmpty());

  for (const char *ruim : {"", "[]", R"({"dataset":[]})", R"({"tabela":"T"})", R"({"tabela":"T","dataset":{}})",
                           R"({"tabela":[1],"dataset":[]})", R"({"tabela":"T","dataset":[)"}) {
    // A new pointer for each text, so that finding it still null shows that a refused request
    // hands over no dataset.
    std::unique_ptr<data::ClientDataSet> nada;
    EXPECT_THROW(DesmontaJSONGravaBanco(QString::fromUtf8(ruim), nada, tabela, where, acao), runtime::Exception)
        << ruim;
    EXPECT_EQ(nada, nullptr);
  }
}

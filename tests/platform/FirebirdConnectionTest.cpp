// The Firebird connection against real embedded database files.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <ibase.h>

#include "platform/data/Connection.h"
#include "platform/data/DatabaseScripts.h"
#include "platform/data/FirebirdConnection.h"
#include "tests/support/TestDatabase.h"

using namespace data;

namespace {

// One database serves the whole suite, since creating it and its table for every test is needless.
// Row 1 has a value in every column and row 2 only its ID. Tests that insert rows use other IDs
// and delete them afterwards, so that the two rows stay as the others expect.
class FirebirdConnectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new testsupport::TestDatabase();
    db_->Connection().ExecuteDirect(QStringLiteral(
        "create table TIPOS (ID integer not null primary key, PEQ smallint, GRANDE bigint, "
        "VALOR numeric(15,2), TAXA numeric(9,4), REAL_ double precision, NOME varchar(40), "
        "SIGLA char(1), CODIGO char(5), DATA date, HORA time, MOMENTO timestamp, ATIVO boolean, "
        "TEXTO blob sub_type text, DADOS blob sub_type binary)"));
    // The values sit on edges: 9007199254740993 is 2^53 + 1, which a double cannot hold, the
    // timestamp is a quarter of a day after day zero, and the binary blob begins with a zero byte.
    db_->Connection().ExecuteDirect(QStringLiteral(
        "insert into TIPOS values (1, -7, 9007199254740993, 1234567.89, -0.0005, 2.5, "
        "'Concessionária São João', 'É', 'AB', '2024-02-29', '13:45:30.1234', "
        "'1899-12-30 06:00:00', true, 'memorando com acentuação', x'00FF10')"));
    db_->Connection().ExecuteDirect(QStringLiteral("insert into TIPOS (ID) values (2)"));
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  static testsupport::TestDatabase *db_;
};
testsupport::TestDatabase *FirebirdConnectionTest::db_ = nullptr;

TEST_F(FirebirdConnectionTest, FetchesEveryTypeWithItsValue) {
  auto st = db_->Connection().Prepare(QStringLiteral("select * from TIPOS where ID = :ID"));
  // The name is given in lower case for a parameter written :ID, so names match whatever their
  // case.
  st->SetParam(QStringLiteral("id"), 1);
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  const auto &c = st->Columns();
  // Finds a column by name so the checks don't depend on the table's order. An unknown name is
  // reported as a failure and gives column 0, which lets the remaining checks run.
  auto col = [&](const char *name) {
    for (size_t i = 0; i < c.size(); ++i)
      if (c[i].name == QLatin1String(name)) return int(i);
    ADD_FAILURE() << name;
    return 0;
  };
  EXPECT_EQ(c[size_t(col("PEQ"))].type, FieldType::SmallInt);
  EXPECT_EQ(st->GetInt32(col("PEQ")), -7);
  EXPECT_EQ(c[size_t(col("GRANDE"))].type, FieldType::LargeInt);
  EXPECT_EQ(st->GetInt64(col("GRANDE")), 9007199254740993LL);
  EXPECT_EQ(c[size_t(col("VALOR"))].type, FieldType::BCD);
  EXPECT_EQ(c[size_t(col("VALOR"))].scale, 2);
  // Decimals come as integers scaled by the column: 1234567.89 at scale 2 reads 123456789, and
  // -0.0005 at scale 4 reads -5.
  EXPECT_EQ(st->GetInt64(col("VALOR")), 123456789);
  EXPECT_EQ(st->GetInt64(col("TAXA")), -5);
  EXPECT_DOUBLE_EQ(st->GetDouble(col("REAL_")), 2.5);
  EXPECT_EQ(st->GetValue(col("NOME")).toString(), QStringLiteral("Concessionária São João"));
  // CHAR(n) of a UTF8 database: n characters, not n * 4 bytes of padding.
  EXPECT_EQ(st->GetValue(col("SIGLA")).toString(), QStringLiteral("É"));
  EXPECT_EQ(st->GetValue(col("CODIGO")).toString(), QStringLiteral("AB   "));
  EXPECT_EQ(c[size_t(col("CODIGO"))].size, 5);
  EXPECT_EQ(c[size_t(col("CODIGO"))].type, FieldType::FixedChar);
  // Dates are counted in days from 30/12/1899, with the time of day as a fraction: 13:45:30.1234
  // is 49530.1234 seconds of 86400, about 0.573.
  EXPECT_DOUBLE_EQ(st->GetDateTime(col("DATA")), double(QDate(1899, 12, 30).daysTo(QDate(2024, 2, 29))));
  EXPECT_NEAR(st->GetDateTime(col("HORA")), (13 * 3600 + 45 * 60 + 30.1234) / 86400.0, 1e-9);
  EXPECT_DOUBLE_EQ(st->GetDateTime(col("MOMENTO")), 0.25);
  EXPECT_TRUE(st->GetBool(col("ATIVO")));
  EXPECT_EQ(c[size_t(col("TEXTO"))].type, FieldType::Memo);
  EXPECT_EQ(st->GetValue(col("TEXTO")).toString(), QStringLiteral("memorando com acentuação"));
  EXPECT_EQ(c[size_t(col("DADOS"))].type, FieldType::Blob);
  // The length is given because the first byte is zero and would end a C string at once.
  EXPECT_EQ(st->GetBytes(col("DADOS")), QByteArray("\x00\xff\x10", 3));
  EXPECT_FALSE(st->Fetch());
}

TEST_F(FirebirdConnectionTest, NullsOfEveryType) {
  auto st = db_->Connection().Prepare(QStringLiteral("select * from TIPOS where ID = 2"));
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  // Starts at 1 because column 0 is the ID, the one value row 2 has. A null comes out of GetValue
  // as an invalid QVariant, not as an empty text or a zero.
  for (int i = 1; i < int(st->Columns().size()); ++i) {
    EXPECT_TRUE(st->IsNull(i)) << st->Columns()[size_t(i)].name.toStdString();
    EXPECT_FALSE(st->GetValue(i).isValid());
  }
}

TEST_F(FirebirdConnectionTest, BindsParametersByNameWhereverTheyRepeat) {
  Connection &c = db_->Connection();
  auto ins = c.Prepare(QStringLiteral(
      "insert into TIPOS (ID, VALOR, NOME, DATA, MOMENTO, ATIVO, TEXTO) "
      "values (:ID, :VALOR, :NOME, :DATA, :MOMENTO, :ATIVO, :NOME)"));
  // Seven placeholders but six names: NOME stands twice and is listed once, and one SetParam fills
  // both the varchar and the blob.
  EXPECT_EQ(ins->ParamNames().size(), 6u);
  ins->SetParam(QStringLiteral("ID"), 10);
  ins->SetParam(QStringLiteral("VALOR"), QStringLiteral("10,505"));  // rounds half up to cents
  ins->SetParam(QStringLiteral("NOME"), QStringLiteral("Ação ':literal' -- não é parâmetro"));
  // The same kind of number is bound as a plain date here and as a timestamp below, where the half
  // in 45000.5 is noon.
  ins->SetParam(QStringLiteral("DATA"), 45000.0, FieldType::Date);
  ins->SetParam(QStringLiteral("MOMENTO"), 45000.5);
  ins->SetParam(QStringLiteral("ATIVO"), false);
  ins->Execute();
  EXPECT_EQ(ins->RowsAffected(), 1);

  // The colon inside a quoted literal does not start a parameter, so this statement has none to
  // bind. The inserted name tests the same characters arriving as a value.
  auto st = c.Prepare(QStringLiteral("select VALOR, NOME, DATA, MOMENTO, ATIVO, TEXTO from TIPOS where ID = 10 and NOME <> ':X'"));
  EXPECT_TRUE(st->ParamNames().empty());
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  // 10,505 with a decimal comma became 10.51, read back as 1051 cents.
  EXPECT_EQ(st->GetInt64(0), 1051);
  EXPECT_EQ(st->GetValue(1).toString(), QStringLiteral("Ação ':literal' -- não é parâmetro"));
  EXPECT_DOUBLE_EQ(st->GetDateTime(2), 45000.0);
  EXPECT_DOUBLE_EQ(st->GetDateTime(3), 45000.5);
  EXPECT_FALSE(st->GetBool(4));
  EXPECT_EQ(st->GetValue(5).toString(), st->GetValue(1).toString());
  st->CloseCursor();
  c.ExecuteDirect(QStringLiteral("delete from TIPOS where ID = 10"));
}

// A double bound to a decimal column is rounded as the decimal it reads as, as its text would be.
TEST_F(FirebirdConnectionTest, DoublesBoundToDecimalColumnsRoundAsTheirDecimal) {
  Connection &c = db_->Connection();
  // 1.005 is stored in binary slightly below itself, so rounding the raw double would give 100
  // cents; as the decimal it reads as, it gives 101. Halves go away from zero on both sides:
  // -0.285 gives -29, and -0.00015 at scale 4 gives -2. The thirds have no half to decide and
  // simply lose their tail.
  const struct {
    double valor, taxa;
    qint64 valorEsperado, taxaEsperada;
  } casos[] = {{1.005, 0.00015, 101, 2}, {-0.285, -0.00015, -29, -2}, {100.0 / 3, 1.0 / 3, 3333, 3333}};
  int id = 20;
  for (const auto &k : casos) {
    auto ins = c.Prepare(QStringLiteral("insert into TIPOS (ID, VALOR, TAXA) values (:ID, :VALOR, :TAXA)"));
    ins->SetParam(QStringLiteral("ID"), id);
    ins->SetParam(QStringLiteral("VALOR"), k.valor);
    ins->SetParam(QStringLiteral("TAXA"), k.taxa);
    ins->Execute();
    auto st = c.Prepare(QStringLiteral("select VALOR, TAXA from TIPOS where ID = %1").arg(id));
    st->Execute();
    ASSERT_TRUE(st->Fetch());
    EXPECT_EQ(st->GetInt64(0), k.valorEsperado) << k.valor;
    EXPECT_EQ(st->GetInt64(1), k.taxaEsperada) << k.taxa;
    st->CloseCursor();
    ++id;
  }
  // The range covers the IDs 20 to 22 used by the loop and leaves the two shared rows alone.
  c.ExecuteDirect(QStringLiteral("delete from TIPOS where ID >= 20 and ID < 30"));
}

TEST_F(FirebirdConnectionTest, ValuesTheColumnCannotTakeAreRefusedNotWrapped) {
  Connection &c = db_->Connection();
  auto ins = c.Prepare(QStringLiteral("insert into TIPOS (ID, VALOR, NOME, TEXTO) values (20, :VALOR, :NOME, :TEXTO)"));
  // Bound once, outside the loop: values stay with the statement between runs, so only VALOR
  // changes from one attempt to the next.
  ins->SetParam(QStringLiteral("NOME"), QStringLiteral("x"));
  ins->SetParam(QStringLiteral("TEXTO"), QStringLiteral("x"));
  // NUMERIC(15,2) travels as 64-bit cents: these do not fit and once came back wrapped or positive.
  for (const QVariant &v : {QVariant(QStringLiteral("999999999999999999")), QVariant(QStringLiteral("-99999999999999999")),
                            QVariant(1e300), QVariant(qlonglong(99999999999999999))}) {
    SCOPED_TRACE(v.toString().toStdString());
    // A signed 64-bit integer ends near 9.22e18. In cents, 999999999999999999 becomes about 1e20
    // and 99999999999999999 about 1e19, both past that end even though the numbers themselves fit
    // before scaling.
    ins->SetParam(QStringLiteral("VALOR"), v);
    try {
      ins->Execute();
      FAIL() << "accepted";
    } catch (const DatabaseError &e) {
      // The message has to name the parameter, which is what tells this refusal from an error the
      // server raised.
      EXPECT_TRUE(e.ServerMessage().contains(QStringLiteral("fora da faixa do parâmetro 'VALOR'"))) << e.what();
    }
  }
  // A date outside the server's years 1 to 9999, or no number at all, is refused, not wrapped.
  auto data = c.Prepare(QStringLiteral("select count(*) from TIPOS where MOMENTO = :M"));
  // 2958466 is 01/01/10000 and -693594 is the day before 01/01/0001, each one day past the range.
  // The values of 1e12 are far outside it, and NaN has to be caught too although it compares as
  // neither below nor above a limit.
  for (const double d : {1e12, -1e12, 2958466.0, -693594.0, std::nan("")}) {
    SCOPED_TRACE(d);
    data->SetParam(QStringLiteral("M"), QVariant::fromValue(TDateTime(d)));
    try {
      data->Execute();
      FAIL() << "accepted";
    } catch (const DatabaseError &e) {
      EXPECT_TRUE(e.ServerMessage().contains(QStringLiteral("fora da faixa do parâmetro 'M'"))) << e.what();
    }
  }
  // Noon of 31/12/9999, still inside the last day. It also shows that the statement can be run
  // after its refused attempts.
  data->SetParam(QStringLiteral("M"), QVariant::fromValue(TDateTime(2958465.5)));
  EXPECT_NO_THROW(data->Execute());
  // A text longer than a parameter can carry is refused, not cut to its length modulo 65536;
  // the same text into a blob goes whole.
  const QString longo(65546, u'a');
  ins->SetParam(QStringLiteral("VALOR"), 1);
  // 65546 modulo 65536 is 10, and ten characters would fit varchar(40): a wrapped length would
  // store a cut text with no error at all.
  ins->SetParam(QStringLiteral("NOME"), longo);
  EXPECT_THROW(ins->Execute(), DatabaseError);
  // The count of zero shows that none of the refused runs above left a row behind.
  EXPECT_EQ(c.ExecuteDirect(QStringLiteral("delete from TIPOS where ID = 20")), 0);
  ins->SetParam(QStringLiteral("NOME"), QStringLiteral("x"));
  ins->SetParam(QStringLiteral("TEXTO"), longo);
  ins->Execute();
  auto st = c.Prepare(QStringLiteral("select TEXTO from TIPOS where ID = 20"));
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  EXPECT_EQ(st->GetValue(0).toString().size(), longo.size());
  st->CloseCursor();
  c.ExecuteDirect(QStringLiteral("delete from TIPOS where ID = 20"));
}

TEST_F(FirebirdConnectionTest, ErrorsCarryTheServerMessageAndTheStatement) {
  Connection &c = db_->Connection();
  try {
    // An unknown column fails already at Prepare, and the error brings the server's text, the
    // statement as it was given and a code other than zero.
    c.Prepare(QStringLiteral("select NAO_EXISTE from TIPOS"));
    FAIL();
  } catch (const DatabaseError &e) {
    EXPECT_TRUE(e.ServerMessage().contains(QStringLiteral("NAO_EXISTE"))) << e.what();
    EXPECT_EQ(e.Sql(), QStringLiteral("select NAO_EXISTE from TIPOS"));
    EXPECT_NE(e.SqlCode(), 0);
  }
  auto st = c.Prepare(QStringLiteral("select * from TIPOS where ID = :ID"));
  // A name the statement does not have is refused when it is set, without waiting for the run.
  EXPECT_THROW(st->SetParam(QStringLiteral("OUTRO"), 1), DatabaseError);
  EXPECT_THROW(st->Execute(), DatabaseError);  // ID has no value
  // A key violation inside an explicit transaction leaves it usable.
  c.StartTransaction();
  // Row 1 exists, so the key refuses this insert. Only that statement is undone: the next one runs
  // in the same transaction, and the rollback then takes row 11 away, as the delete of zero rows
  // confirms.
  EXPECT_THROW(c.ExecuteDirect(QStringLiteral("insert into TIPOS (ID) values (1)")), DatabaseError);
  c.ExecuteDirect(QStringLiteral("insert into TIPOS (ID) values (11)"));
  c.Rollback();
  EXPECT_EQ(c.ExecuteDirect(QStringLiteral("delete from TIPOS where ID = 11")), 0);
}

// A link lost while a statement ran comes as the statement's error with the network's code after
// it: lost wherever a loss code stands as a code, not where the same number is an argument.
TEST(FirebirdConnection, ConnectionLostAnywhereInTheStatusVector) {
  // A status vector carries a text argument as its address in an integer slot, so the characters
  // must stay alive while the vector is read; static storage sees to that.
  static const char kTexto[] = "127.0.0.1";
  const ISC_STATUS texto = ISC_STATUS(reinterpret_cast<intptr_t>(kTexto));
  // A vector is a run of tags with their values, closed by isc_arg_end. Most tags here take one
  // value, but isc_arg_cstring takes two, a length and an address, so a reader that steps by pairs
  // would lose its place after it and miss the code that follows. In the last case the loss code
  // follows isc_arg_number, which makes it a plain number.
  const struct {
    const char *caso;
    std::vector<ISC_STATUS> status;
    bool perdida;
  } casos[] = {
      {"só a perda", {isc_arg_gds, isc_net_read_err, isc_arg_end}, true},
      {"erro do comando e depois a perda",
       {isc_arg_gds, isc_io_error, isc_arg_string, texto, isc_arg_string, texto, isc_arg_gds, isc_net_write_err,
        isc_arg_end},
       true},
      {"depois de um texto de tamanho dado",
       {isc_arg_gds, isc_random, isc_arg_cstring, 3, texto, isc_arg_gds, isc_conn_lost, isc_arg_end}, true},
      {"desligamento depois de dois códigos",
       {isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_dsql_token_unk_err, isc_arg_gds, isc_att_shutdown, isc_arg_end},
       true},
      {"erro de sintaxe", {isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_dsql_token_unk_err, isc_arg_end}, false},
      {"o número de um código como argumento", {isc_arg_gds, isc_random, isc_arg_number, isc_net_read_err, isc_arg_end},
       false},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caso);
    const DatabaseError e = StatusError(c.status.data(), QStringLiteral("select 1 from RDB$DATABASE"));
    // The engine code is the first one of the vector, even where the loss is found further on.
    EXPECT_EQ(e.EngineCode(), c.status[1]);
    EXPECT_EQ(IsConnectionLost(e), c.perdida) << e.what();
  }
  // Errors built without a status vector are judged by their engine code alone.
  EXPECT_FALSE(IsConnectionLost(DatabaseError(QStringLiteral("x"), {}, 0, isc_dsql_error)));
  EXPECT_TRUE(IsConnectionLost(DatabaseError(QStringLiteral("x"), {}, 0, isc_net_read_err)));
}

TEST(FirebirdConnection, ClosedConnectionAndDroppedTableFailCleanly) {
  testsupport::TestDatabase db;
  Connection &c = db.Connection();
  c.ExecuteDirect(QStringLiteral("create table T (A integer)"));
  c.ExecuteDirect(QStringLiteral("insert into T values (1)"));
  auto st = c.Prepare(QStringLiteral("select A from T"));
  st->Execute();
  // Closed while the statement still has its cursor open. What is asked of the connection or the
  // statement from here on must come back as a DatabaseError.
  c.Close();
  EXPECT_THROW(st->Fetch(), DatabaseError);
  EXPECT_THROW(st->Execute(), DatabaseError);
  EXPECT_THROW(c.Prepare(QStringLiteral("select 1 from DUAL")), DatabaseError);
  EXPECT_THROW(c.StartTransaction(), DatabaseError);
  st.reset();  // destroying a statement of a closed connection is safe
  c.Open();
  // The create and the insert outlived the Close, so the reopened connection still finds T to
  // drop; the select after it then fails for want of the table.
  c.ExecuteDirect(QStringLiteral("drop table T"));
  EXPECT_THROW(c.ExecuteDirect(QStringLiteral("select A from T")), DatabaseError);
}

// Within a reuse scope a statement of a text already prepared takes over the engine's
// preparation: it must behave as a fresh one (its own parameter kinds, a closed cursor) and must
// not keep tables in use past a schema change of its own connection. Outside a scope, another
// session's schema change is seen at once.
TEST(FirebirdConnection, StatementsOfTheSameTextBehaveAsFreshOnes) {
  testsupport::TestDatabase db;
  Connection &c = db.Connection();
  c.ExecuteDirect(QStringLiteral("create table T (ID integer, MOMENTO timestamp)"));
  const QString insere = QStringLiteral("insert into T (ID, MOMENTO) values (:ID, :MOMENTO)");
  const QString le = QStringLiteral("select ID, MOMENTO from T order by ID");
  {
    StatementReuse reuso(c);
    {
      // The inner blocks destroy a statement before the same text is prepared again, which is what
      // lets the next one take over its preparation.
      auto st = c.Prepare(insere);
      st->SetParam(QStringLiteral("ID"), 1);
      st->SetParam(QStringLiteral("MOMENTO"), QStringLiteral("2026-01-10 10:00:00"));  // read by the server
      st->Execute();
    }
    {
      auto st = c.Prepare(insere);
      // The kinds are swapped on purpose: the ID was a number and is now a text, the timestamp was
      // a text and is now a QDateTime. Parameter kinds kept from the first run would misread both.
      st->SetParam(QStringLiteral("ID"), QStringLiteral("2"));
      st->SetParam(QStringLiteral("MOMENTO"), QDateTime(QDate(2026, 1, 11), QTime(8, 30)));
      st->Execute();
    }
    {
      auto st = c.Prepare(le);
      st->Execute();
      ASSERT_TRUE(st->Fetch());  // left with its cursor open
    }
    auto st = c.Prepare(le);
    st->Execute();
    ASSERT_TRUE(st->Fetch());
    // The previous statement of this text was dropped after fetching row 1. Starting again at row
    // 1 shows that its open cursor was not carried over.
    EXPECT_EQ(st->GetInt32(0), 1);
    ASSERT_TRUE(st->Fetch());
    EXPECT_EQ(st->GetInt32(0), 2);
    EXPECT_NEAR(st->GetDateTime(1), QDate(1899, 12, 30).daysTo(QDate(2026, 1, 11)) + 8.5 / 24, 1e-6);
    EXPECT_FALSE(st->Fetch());
    // Destroyed before the drop, so that only a preparation kept by the reuse scope could still
    // hold the table.
    st.reset();

    c.ExecuteDirect(QStringLiteral("drop table T"));
    // The text was prepared before with success, but its table is gone: it has to be refused now,
    // not answered from the kept preparation.
    EXPECT_THROW(c.Prepare(le), DatabaseError);
    c.ExecuteDirect(QStringLiteral("create table U (A integer, B integer)"));
    c.ExecuteDirect(QStringLiteral("insert into U values (1, 2)"));
  }

  // A second session on the same database. Its change to U also needs that the first connection,
  // with its scope ended, no longer keeps the table in use.
  auto outro = db.OpenAnother();
  EXPECT_NO_THROW(outro->ExecuteDirect(QStringLiteral("alter table U drop B")));
  // The same text ran above while U had two columns. With B dropped it gives two values for one
  // column, so it must be checked against the table as it is now.
  EXPECT_THROW(c.ExecuteDirect(QStringLiteral("insert into U values (1, 2)")), DatabaseError);
}

// One statement run again and again with values that travel differently each time (texts of other
// lengths, a null, a number where a text was, a text the server reads as a date): every run stores
// its own values, none a layout left by the run before.
TEST(FirebirdConnection, EachRunBindsItsOwnValues) {
  testsupport::TestDatabase db;
  Connection &c = db.Connection();
  c.ExecuteDirect(QStringLiteral("create table T (ID integer, NOME varchar(20), CODIGO char(4), DATA date)"));
  // What is bound for one row and what must be read back; a null pointer in the expected texts
  // stands for null.
  struct Caso {
    QVariant nome, codigo, data;
    const char *nomeLido, *codigoLido;
    double dataLida;  // -1: null
  };
  // Neighbouring rows differ in kind or length. CODIGO is char(4), so x reads back with three
  // spaces and an empty text as four spaces, which is not null; the number 12 becomes a padded
  // text. The date arrives as a number, a text, a null and a QDate, with 45000 and 2023-03-15
  // being the same day.
  const Caso casos[] = {
      {QStringLiteral("abc"), QStringLiteral("x"), 45000.0, "abc", "x   ", 45000},
      {QStringLiteral("abcdefghij"), QStringLiteral("wxyz"), QStringLiteral("2023-03-15"), "abcdefghij", "wxyz", 45000},
      {QVariant(), QStringLiteral(""), QVariant(), nullptr, "    ", -1},
      {QStringLiteral(""), 12, QDate(2023, 3, 16), "", "12  ", 45001},
      {QStringLiteral("ação"), QVariant(), 45002.0, "ação", nullptr, 45002},
  };
  // Prepared once, outside the loop: a new statement for each row would not show a layout left
  // over from the row before.
  auto ins = c.Prepare(QStringLiteral("insert into T values (:ID, :NOME, :CODIGO, :DATA)"));
  int id = 0;
  for (const Caso &k : casos) {
    ins->SetParam(QStringLiteral("ID"), ++id);
    ins->SetParam(QStringLiteral("NOME"), k.nome);
    ins->SetParam(QStringLiteral("CODIGO"), k.codigo);
    ins->SetParam(QStringLiteral("DATA"), k.data);
    ins->Execute();
  }
  auto st = c.Prepare(QStringLiteral("select NOME, CODIGO, DATA from T order by ID"));
  st->Execute();
  id = 0;
  for (const Caso &k : casos) {
    SCOPED_TRACE(++id);
    ASSERT_TRUE(st->Fetch());
    EXPECT_EQ(st->IsNull(0), k.nomeLido == nullptr);
    if (k.nomeLido) {
      EXPECT_EQ(st->GetValue(0).toString(), QString::fromUtf8(k.nomeLido));
    }
    EXPECT_EQ(st->IsNull(1), k.codigoLido == nullptr);
    if (k.codigoLido) {
      EXPECT_EQ(st->GetValue(1).toString(), QString::fromUtf8(k.codigoLido));
    }
    EXPECT_EQ(st->IsNull(2), k.dataLida < 0);
    if (k.dataLida >= 0) {
      EXPECT_DOUBLE_EQ(st->GetDateTime(2), k.dataLida);
    }
  }
  EXPECT_FALSE(st->Fetch());
}

// A COMMIT or ROLLBACK run as a statement ends the transaction it ran in: the connection's own
// (which then has none) or the one a statement started for itself.
TEST(FirebirdConnection, CommitStatementEndsItsTransaction) {
  testsupport::TestDatabase db;
  Connection &c = db.Connection();
  c.ExecuteDirect(QStringLiteral("create table T (ID integer)"));
  for (const char *fim : {"commit", "rollback"}) {
    SCOPED_TRACE(fim);
    // With no transaction open the statement ends the one started for it, and that is not an
    // error.
    EXPECT_NO_THROW(c.ExecuteDirect(QString::fromLatin1(fim)));
    c.StartTransaction();
    c.ExecuteDirect(QStringLiteral("insert into T values (1)"));
    c.ExecuteDirect(QString::fromLatin1(fim));
    EXPECT_FALSE(c.InTransaction());
    // The transaction is already over, so a Commit from the connection has nothing to end and is
    // refused with a DataError.
    EXPECT_THROW(c.Commit(), DataError);
  }
  auto st = c.Prepare(QStringLiteral("select count(*) from T"));
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  EXPECT_EQ(st->GetInt64(0), 1);  // the committed insert, not the rolled back one
  st->CloseCursor();
  c.Close();
}

// A TDateTime before 30/12/1899 counts its day back from zero and its time of day forward from
// that day's midnight (-1.25 is 29/12/1899 06:00, not 28/12/1899 18:00): timestamps of those days
// read and bind as the rest of the program reads and writes them, at the first day too.
TEST(FirebirdConnection, TimestampsBeforeDayZeroKeepTheirDayAndTime) {
  testsupport::TestDatabase db;
  Connection &c = db.Connection();
  c.ExecuteDirect(QStringLiteral("create table T (ID integer, MOMENTO timestamp)"));
  const char *const casos[] = {"1899-12-29 06:00:00", "1899-12-29 23:59:59.9990", "1800-07-01 12:30:00",
                               "0001-01-01 00:00:01", "1899-12-30 18:00:00", "2024-02-29 06:00:00"};
  auto ins = c.Prepare(QStringLiteral("insert into T values (:ID, :M)"));
  auto sel = c.Prepare(QStringLiteral("select MOMENTO from T where ID = :ID"));
  // The server makes this comparison from the text itself, so a value stored wrongly is caught
  // even if reading it back made the opposite mistake.
  auto igual = c.Prepare(QStringLiteral("select count(*) from T where ID = :ID and MOMENTO = cast(:TEXTO as timestamp)"));
  int id = 0;
  for (const char *texto : casos) {
    SCOPED_TRACE(texto);
    // The format covers the first 19 characters, down to the seconds. The one text that is longer
    // has its .9990 put back as 999 milliseconds.
    const QDateTime quando = QDateTime::fromString(QString::fromLatin1(texto).left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                 .addMSecs(QString::fromLatin1(texto).size() > 19 ? 999 : 0);
    // For that text the number is about -1.99999999: day -1 with nearly a whole day after it.
    // Taken as a plain sum of days it would land just after the start of 28/12/1899.
    const TDateTime esperado = runtime::FromQDateTime(quando);
    // The same moment is bound as a TDateTime and as a QDateTime, in a row of its own for each,
    // and both must be stored alike.
    for (const QVariant &valor : {QVariant::fromValue(esperado), QVariant(quando)}) {
      ++id;
      ins->SetParam(QStringLiteral("ID"), id);
      ins->SetParam(QStringLiteral("M"), valor);
      ins->Execute();
      igual->SetParam(QStringLiteral("ID"), id);
      igual->SetParam(QStringLiteral("TEXTO"), QString::fromLatin1(texto));
      igual->Execute();
      ASSERT_TRUE(igual->Fetch());
      EXPECT_EQ(igual->GetInt64(0), 1) << "stored other than it was bound";
      igual->CloseCursor();
      sel->SetParam(QStringLiteral("ID"), id);
      sel->Execute();
      ASSERT_TRUE(sel->Fetch());
      // The tolerance of 1e-9 of a day is under a tenth of a millisecond, so the conversion below
      // can be held to the exact millisecond.
      EXPECT_NEAR(sel->GetDateTime(0), esperado, 1e-9);
      EXPECT_EQ(runtime::ToQDateTime(sel->GetDateTime(0)), quando);
      sel->CloseCursor();
    }
  }
}

// Reads go through and the insert is refused by an error, after which the transaction is still
// open and ends with an ordinary Commit.
TEST(FirebirdConnection, ReadOnlyTransactionRefusesWrites) {
  testsupport::TestDatabase db;
  Connection &c = db.Connection();
  c.StartTransaction(TransactionMode::ReadOnly);
  auto st = c.Prepare(QStringLiteral("select count(*) from GER_EMPRESA"));
  st->Execute();
  EXPECT_TRUE(st->Fetch());
  st->CloseCursor();
  EXPECT_THROW(c.ExecuteDirect(QStringLiteral("insert into GER_EMPRESA (EMPRESA) values (99)")), DatabaseError);
  c.Commit();
  EXPECT_FALSE(c.InTransaction());
}

TEST(FirebirdConnection, OpeningAMissingDatabaseFails) {
  ConnectionParams p;
  // The current time in milliseconds goes into the name so that no file left in the directory
  // answers to it.
  p.database = QStringLiteral("/tmp/qelvadi-nao-existe-%1.fdb").arg(qint64(QDateTime::currentMSecsSinceEpoch()));
  auto c = CreateConnection(p);
  try {
    c->Open();
    ADD_FAILURE() << "opened";
  } catch (const DatabaseError &e) {
    // A missing file must be told apart from other failures to open, and the connection must not
    // be left half open after it.
    EXPECT_TRUE(IsFileError(e)) << e.ServerMessage().toStdString();
  }
  EXPECT_FALSE(c->IsOpen());
}

TEST(FirebirdConnection, ServerDatabaseNames) {
  // A host before a colon means a server, with or without a port or a full path after it. A
  // leading slash makes the path local even if a colon comes later, and the single letter of C: is
  // a drive, not a host.
  const std::pair<const char *, bool> casos[] = {
      {"127.0.0.1/3051:/srv/banco/loja.fdb", true}, {"servidor:/srv/banco/loja.fdb", true},
      {"servidor:loja", true},                       {"inet://servidor:3051//srv/loja.fdb", true},
      {"/srv/banco/loja.fdb", false},                {"/srv/banco/a:b.fdb", false},
      {"C:\\Banco\\loja.fdb", false},                {"loja.fdb", false},
      {"", false},
  };
  for (const auto &[nome, servidor] : casos) EXPECT_EQ(IsServerDatabase(QString::fromUtf8(nome)), servidor) << nome;
}

TEST(DatabaseScripts, SplitsStatementsAroundPsqlBodies) {
  const QStringList s = SplitScript(QStringLiteral(
      "-- comentário; com ponto e vírgula\n"
      "create table A (X varchar(5) default ';');\n"
      "SET TERM ^ ;\n"
      "create function F returns integer as begin return 1; end^\n"
      "SET TERM ; ^\n"
      "/* bloco; */ insert into A values ('a;b');"));
  // Separators inside comments and quoted texts do not split. SET TERM lines change the terminator
  // and are not statements themselves, so three remain, and the function keeps its inner
  // semicolons because the circumflex ends it.
  ASSERT_EQ(s.size(), 3);
  EXPECT_EQ(s[0], QStringLiteral("create table A (X varchar(5) default ';')"));
  EXPECT_EQ(s[1], QStringLiteral("create function F returns integer as begin return 1; end"));
  EXPECT_EQ(s[2], QStringLiteral("insert into A values ('a;b')"));
}

TEST(DatabaseScripts, OracleStyleHelpersAnswerLikeOracle) {
  testsupport::TestDatabase db;
  auto st = db.Connection().Prepare(QStringLiteral(
      "select SUBSTR('Concessionária', 1, 5), SUBSTR('abcdef', -2), SUBSTR('abc', 5), "
      "NVL(null, 'x'), NVL('y', 'x'), count(*) from DUAL"));
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  EXPECT_EQ(st->GetValue(0).toString(), QStringLiteral("Conce"));
  EXPECT_EQ(st->GetValue(1).toString(), QStringLiteral("ef"));
  // Starting past the end of abc gives null, not an empty text. A negative start counts from the
  // end, so -2 on abcdef gives ef.
  EXPECT_TRUE(st->IsNull(2));
  EXPECT_EQ(st->GetValue(3).toString(), QStringLiteral("x"));
  EXPECT_EQ(st->GetValue(4).toString(), QStringLiteral("y"));
  EXPECT_EQ(st->GetInt64(5), 1);
}

TEST(QtSqlConnection, SqlServerWithoutAServerFailsCleanly) {
  ConnectionParams p;
  // The blanks around the kind are accepted: the connection is created and fails only when opened.
  // An unknown kind, as in the last check, is refused by CreateConnection itself.
  p.kind = QStringLiteral(" SQLSERVER ");
  p.database = QStringLiteral("127.0.0.1:QUOR");
  p.user = QStringLiteral("ZYN");
  auto c = CreateConnection(p);
  EXPECT_THROW(c->Open(), DatabaseError);
  EXPECT_FALSE(c->IsOpen());
  EXPECT_THROW(c->Prepare(QStringLiteral("select 1")), DatabaseError);
  EXPECT_THROW(CreateConnection(ConnectionParams{QStringLiteral("DBASE"), {}, {}, {}, {}, {}}), DataError);
}

}  // namespace

namespace {

TEST(DatabaseScripts, DemoDatabaseHasTheGeneralTablesAndItsRows) {
  testsupport::TestDatabase db(true);
  // One row gathers the counts, with a subselect for each table. A subselect that finds no row
  // reads as null, so the check on VERSAO also proves that GER_DBVERSAO has a row.
  auto st = db.Connection().Prepare(QStringLiteral(
      "select (select count(*) from GER_EMPRESA), (select count(*) from GER_REVENDA), "
      "(select count(*) from GER_USUARIO), (select count(*) from FAT_MOVIMENTO_CAPA), "
      "(select VERSAO from GER_DBVERSAO) from DUAL"));
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  EXPECT_GT(st->GetInt64(0), 0);
  EXPECT_GT(st->GetInt64(1), 0);
  EXPECT_EQ(st->GetInt64(2), 3);
  EXPECT_GT(st->GetInt64(3), 0);
  EXPECT_FALSE(st->IsNull(4));
}

}  // namespace

// A login value longer than the connect block's one-byte length is refused with a message that
// names it, before anything reaches the database (a wrapped length would turn the rest of the
// value into items of its own); 255 bytes still fit.
TEST(FirebirdConnection, LoginValuesPastTheConnectBlockAreRefused) {
  testsupport::TestDatabase db;
  const struct {
    const char *caso;
    // A pointer to the member lets one loop put the long value in a different field each time
    // while the others stay empty.
    QString ConnectionParams::*campo;
    const char *nome;
  } casos[] = {{"user", &ConnectionParams::user, "usuário"},
               {"password", &ConnectionParams::password, "senha"},
               {"role", &ConnectionParams::role, "papel (role)"}};
  for (const auto &c : casos) {
    ConnectionParams p;
    p.database = db.Path();
    // 200 letters of one byte and 30 of two: 230 characters would pass a limit of 255, the 260
    // bytes do not. The length has to be counted after the conversion to UTF-8.
    p.*(c.campo) = QString(200, u'x') + QString(30, u'ç');  // 260 bytes in UTF-8
    FirebirdConnection conn(p);
    try {
      conn.Open();
      ADD_FAILURE() << c.caso;
    } catch (const DataError &e) {
      EXPECT_EQ(e.Message(), QStringLiteral("O valor de %1 da conexão tem 260 bytes: o Firebird aceita no máximo 255.")
                                 .arg(QString::fromUtf8(c.nome)))
          << c.caso;
    }
    EXPECT_FALSE(conn.IsOpen()) << c.caso;
  }
  ConnectionParams p;
  p.database = db.Path();
  // Plain ASCII, one byte for each character, so this is exactly the largest length that fits in
  // one byte.
  p.password = QString(255, u'S');
  FirebirdConnection conn(p);
  EXPECT_NO_THROW(conn.Open());  // embedded: the password is not checked
}

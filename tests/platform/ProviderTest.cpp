// Client datasets filled by a provider from a real embedded database, edited, and applied back.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/data/ClientDataSet.h"
#include "platform/data/LoadPipeline.h"
#include "platform/data/Provider.h"
#include "platform/data/RowBuffer.h"
#include "platform/data/RunText.h"
#include "tests/support/TestDatabase.h"

using namespace data;

namespace {

class ProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<testsupport::TestDatabase>();
    Connection &c = db_->Connection();
    c.ExecuteDirect(QStringLiteral(
        "create table CLIENTE (EMPRESA integer not null, CODIGO integer not null, NOME varchar(40), "
        "UF char(2), LIMITE numeric(15,2), NASCIMENTO date, ALTERADO timestamp, ATIVO boolean, "
        "OBS blob sub_type text, constraint PK_CLIENTE primary key (EMPRESA, CODIGO))"));
    c.ExecuteDirect(QStringLiteral(
        "insert into CLIENTE values (1, 1, 'Ana Araújo', 'SP', 1500.50, '1980-05-01', '2024-01-02 10:30:00', true, 'ótima')"));
    c.ExecuteDirect(QStringLiteral("insert into CLIENTE values (1, 2, 'Bruno Çarvalho', 'RJ', 0, null, null, false, null)"));
    c.ExecuteDirect(QStringLiteral("insert into CLIENTE values (1, 3, 'Célia Dias', 'MG', 99.99, '1990-12-31', null, true, null)"));
    c.ExecuteDirect(QStringLiteral("insert into CLIENTE values (2, 1, 'Davi Éboli', 'SP', null, null, null, null, null)"));
    provider_ = std::make_unique<Provider>(&c, QStringLiteral("dspClientes"));
    cds_.SetProvider(provider_.get());
    cds_.SetCommandText(QStringLiteral("select * from CLIENTE where EMPRESA = :EMPRESA order by CODIGO"));
    cds_.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
  }
  void TearDown() override {
    cds_.Close();
    provider_.reset();
    db_.reset();
  }
  QString Scalar(const QString &sql) {
    auto st = db_->Connection().Prepare(sql);
    st->Execute();
    QString s = st->Fetch() ? st->GetValue(0).toString() : QStringLiteral("<nenhum>");
    st->CloseCursor();
    return s;
  }

  std::unique_ptr<testsupport::TestDatabase> db_;
  std::unique_ptr<Provider> provider_;
  ClientDataSet cds_{QStringLiteral("cdsClientes")};
};

TEST_F(ProviderTest, OpensWithFieldsOfEveryTypeAndWalksTheRows) {
  cds_.Open();
  ASSERT_EQ(cds_.RecordCount(), 3);
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("NOME")).DataType(), FieldType::String);
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("uf")).DataType(), FieldType::FixedChar);
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("UF")).Size(), 2);
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("LIMITE")).DataType(), FieldType::BCD);
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("NASCIMENTO")).DataType(), FieldType::Date);
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("ALTERADO")).DataType(), FieldType::DateTime);
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("ATIVO")).DataType(), FieldType::Boolean);
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("OBS")).DataType(), FieldType::Memo);

  EXPECT_TRUE(cds_.Bof());
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Ana Araújo"));
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("LIMITE")).AsString(), QStringLiteral("1500,5"));
  EXPECT_DOUBLE_EQ(cds_.FieldByName(QStringLiteral("LIMITE")).AsFloat(), 1500.5);
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("NASCIMENTO")).AsString(), QStringLiteral("01/05/1980"));
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("ALTERADO")).AsString(), QStringLiteral("02/01/2024 10:30:00"));
  EXPECT_TRUE(cds_.FieldByName(QStringLiteral("ATIVO")).AsBoolean());
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("OBS")).AsString(), QStringLiteral("ótima"));

  QStringList codes;
  for (cds_.First(); !cds_.Eof(); cds_.Next()) codes << cds_.FieldByName(QStringLiteral("CODIGO")).AsString();
  EXPECT_EQ(codes, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
  EXPECT_EQ(cds_.RecNo(), 3);

  cds_.First();
  cds_.Next();  // Bruno: nulls
  EXPECT_TRUE(cds_.FieldByName(QStringLiteral("NASCIMENTO")).IsNull());
  EXPECT_FALSE(cds_.FieldByName(QStringLiteral("NASCIMENTO")).Value().isValid());
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("NASCIMENTO")).AsString(), QString());
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("LIMITE")).AsInteger(), 0);
  EXPECT_THROW(cds_.FieldByName(QStringLiteral("NAO_EXISTE")), DataError);
}

// A moment before 30/12/1899 loads with its own day and time, as a date and time and as a date
// alone (the load reads the day the way the fields take it from any value).
TEST_F(ProviderTest, MomentsBeforeDayZeroLoadWithTheirDay) {
  db_->Connection().ExecuteDirect(QStringLiteral("update CLIENTE set ALTERADO = '1899-12-29 06:00:00' where CODIGO = 1"));
  cds_.Open();
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("ALTERADO")).AsString(), QStringLiteral("29/12/1899 06:00:00"));
  cds_.Close();
  ClientDataSet dia(QStringLiteral("cdsDia"));
  dia.AddField(QStringLiteral("ALTERADO"), FieldType::Date);
  dia.SetProvider(provider_.get());
  dia.SetCommandText(QStringLiteral("select ALTERADO from CLIENTE where CODIGO = 1 and EMPRESA = 1"));
  dia.Open();
  EXPECT_EQ(dia.FieldByName(QStringLiteral("ALTERADO")).AsString(), QStringLiteral("29/12/1899"));
}

TEST_F(ProviderTest, ParameterAndStatementErrorsLeaveTheDatasetClosed) {
  cds_.SetCommandText(QStringLiteral("select * from NAO_EXISTE"));
  EXPECT_THROW(cds_.Open(), DatabaseError);
  EXPECT_FALSE(cds_.Active());
  cds_.SetCommandText(QStringLiteral("select * from CLIENTE where EMPRESA = :EMPRESA"));
  EXPECT_THROW(cds_.Open(), DatabaseError);  // the new parameter has no value
  EXPECT_FALSE(cds_.Active());
  cds_.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(2);
  cds_.Open();
  EXPECT_EQ(cds_.RecordCount(), 1);
}

TEST_F(ProviderTest, AStatementThatIsNoQueryIsRefusedBeforeItRuns) {
  cds_.SetCommandText(QStringLiteral("update CLIENTE set NOME = 'mudou' where EMPRESA = 2"));
  EXPECT_THROW(cds_.Open(), DatabaseError);
  EXPECT_FALSE(cds_.Active());
  EXPECT_EQ(Scalar(QStringLiteral("select NOME from CLIENTE where EMPRESA = 2")), "Davi Éboli");
}

TEST_F(ProviderTest, AppliesEditsInsertsAndDeletesInEachUpdateMode) {
  for (UpdateMode mode : {UpdateMode::WhereAll, UpdateMode::WhereChanged, UpdateMode::WhereKeyOnly}) {
    SCOPED_TRACE(int(mode));
    provider_->Mode = mode;
    cds_.Open();
    cds_.FieldByName(QStringLiteral("EMPRESA")).ProviderFlags |= InKey;
    cds_.FieldByName(QStringLiteral("CODIGO")).ProviderFlags |= InKey;
    ASSERT_TRUE(cds_.Locate(QStringLiteral("CODIGO"), 2));
    cds_.Edit();
    cds_.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Bruno Carvalho ") + QString::number(int(mode)));
    cds_.FieldByName(QStringLiteral("LIMITE")).SetAsString(QStringLiteral("10,25"));
    cds_.FieldByName(QStringLiteral("NASCIMENTO")).SetAsString(QStringLiteral("15/03/2001"));
    cds_.Post();
    cds_.Append();
    cds_.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
    cds_.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(10 + int(mode));
    cds_.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Novo"));
    cds_.Post();
    ASSERT_TRUE(cds_.Locate(QStringLiteral("CODIGO"), 3));
    cds_.Delete();
    EXPECT_EQ(cds_.ChangeCount(), 3);
    EXPECT_EQ(cds_.ApplyUpdates(0), 0);
    EXPECT_EQ(cds_.ChangeCount(), 0);
    cds_.Close();

    EXPECT_EQ(Scalar(QStringLiteral("select NOME || '|' || LIMITE || '|' || NASCIMENTO from CLIENTE where CODIGO = 2 and EMPRESA = 1")),
              QStringLiteral("Bruno Carvalho %1|10.25|2001-03-15").arg(int(mode)));
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from CLIENTE where EMPRESA = 1 and CODIGO = %1").arg(10 + int(mode))), QStringLiteral("Novo"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from CLIENTE where EMPRESA = 1 and CODIGO = 3")), QStringLiteral("0"));
    db_->Connection().ExecuteDirect(QStringLiteral("insert into CLIENTE (EMPRESA, CODIGO, NOME) values (1, 3, 'Célia Dias')"));
  }
}

TEST_F(ProviderTest, ConflictingUpdateRaisesAReconcileErrorWithTheValues) {
  cds_.Open();
  ASSERT_TRUE(cds_.Locate(QStringLiteral("CODIGO"), 1));
  cds_.Edit();
  cds_.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Ana Minha"));
  cds_.Post();
  // Someone else changes the row meanwhile.
  auto other = db_->OpenAnother();
  other->ExecuteDirect(QStringLiteral("update CLIENTE set NOME = 'Ana Deles' where EMPRESA = 1 and CODIGO = 1"));

  int calls = 0;
  cds_.OnReconcileError = [&](ClientDataSet &, ReconcileError &e, UpdateKind kind, ReconcileAction &action) {
    ++calls;
    EXPECT_EQ(kind, UpdateKind::Modify);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("alterado por outro usuário"))) << e.Message().toStdString();
    const ReconcileFieldValue *nome = e.Find(QStringLiteral("NOME"));
    EXPECT_EQ(nome->oldValue.toString(), QStringLiteral("Ana Araújo"));
    EXPECT_EQ(nome->newValue.toString(), QStringLiteral("Ana Minha"));
    EXPECT_EQ(nome->curValue.toString(), QStringLiteral("Ana Deles"));
    EXPECT_TRUE(nome->changed);
    action = ReconcileAction::Refresh;
  };
  cds_.FieldByName(QStringLiteral("EMPRESA")).ProviderFlags |= InKey;
  cds_.FieldByName(QStringLiteral("CODIGO")).ProviderFlags |= InKey;
  EXPECT_EQ(cds_.ApplyUpdates(-1), 1);
  EXPECT_EQ(calls, 1);
  // Refresh: the record shows what the database holds, with nothing pending.
  EXPECT_EQ(cds_.ChangeCount(), 0);
  ASSERT_TRUE(cds_.Locate(QStringLiteral("CODIGO"), 1));
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Ana Deles"));
}

// A refused change reads the row again: a NUMERIC that nobody touched comes back as the very value
// the record was read with (33.34, not 33.339999999999996), so the reconcile dialog does not show it
// as a conflict.
TEST_F(ProviderTest, CurrentValueOfAnUntouchedNumericEqualsTheOriginal) {
  auto other = db_->OpenAnother();
  other->ExecuteDirect(QStringLiteral("update CLIENTE set LIMITE = 33.34 where EMPRESA = 1 and CODIGO = 1"));
  other->ExecuteDirect(QStringLiteral("update CLIENTE set LIMITE = 0.07 where EMPRESA = 1 and CODIGO = 3"));
  cds_.Open();
  for (int codigo : {1, 3}) {
    ASSERT_TRUE(cds_.Locate(QStringLiteral("CODIGO"), codigo));
    cds_.Edit();
    cds_.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Minha"));
    cds_.Post();
  }
  other->ExecuteDirect(QStringLiteral("update CLIENTE set NOME = 'Deles' where EMPRESA = 1"));

  QVariantList lidos;
  cds_.OnReconcileError = [&](ClientDataSet &, ReconcileError &e, UpdateKind, ReconcileAction &) {
    const ReconcileFieldValue *limite = e.Find(QStringLiteral("LIMITE"));
    EXPECT_EQ(limite->curValue, limite->oldValue) << limite->curValue.toDouble();
    lidos << limite->curValue;
  };
  cds_.FieldByName(QStringLiteral("EMPRESA")).ProviderFlags |= InKey;
  cds_.FieldByName(QStringLiteral("CODIGO")).ProviderFlags |= InKey;
  EXPECT_EQ(cds_.ApplyUpdates(-1), 2);
  EXPECT_EQ(lidos, QVariantList({33.34, 0.07}));
}

TEST_F(ProviderTest, FailedApplyRollsBackEverythingAndKeepsTheChangeLog) {
  cds_.Open();
  cds_.Edit();
  cds_.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Primeira alteração"));
  cds_.Post();
  cds_.Append();  // duplicate key: refused by the database
  cds_.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(1);
  cds_.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(2);
  cds_.Post();
  std::vector<ReconcileAction> actions;
  QString message;
  cds_.OnReconcileError = [&](ClientDataSet &, ReconcileError &e, UpdateKind kind, ReconcileAction &) {
    EXPECT_EQ(kind, UpdateKind::Insert);
    message = e.Message();
  };
  EXPECT_EQ(cds_.ApplyUpdates(0), 1);
  EXPECT_TRUE(message.contains(QStringLiteral("PK_CLIENTE"))) << message.toStdString();
  EXPECT_EQ(cds_.ChangeCount(), 2);
  EXPECT_EQ(Scalar(QStringLiteral("select NOME from CLIENTE where EMPRESA = 1 and CODIGO = 1")), QStringLiteral("Ana Araújo"));
  // With no limit the good record is written and only the refused one stays pending.
  EXPECT_EQ(cds_.ApplyUpdates(-1), 1);
  EXPECT_EQ(cds_.ChangeCount(), 1);
  EXPECT_EQ(Scalar(QStringLiteral("select NOME from CLIENTE where EMPRESA = 1 and CODIGO = 1")), QStringLiteral("Primeira alteração"));
  cds_.CancelUpdates();
  EXPECT_EQ(cds_.RecordCount(), 3);
}

TEST_F(ProviderTest, ApplyOnAClosedConnectionRaisesAndKeepsTheChanges) {
  cds_.Open();
  cds_.Edit();
  cds_.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("X"));
  cds_.Post();
  db_->Connection().Close();
  EXPECT_THROW(cds_.ApplyUpdates(0), DatabaseError);
  EXPECT_EQ(cds_.ChangeCount(), 1);
  EXPECT_EQ(cds_.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("X"));
}

}  // namespace

// A record read again after a conflict whose database value no longer fits its field: the apply
// reports the failed conversion, and the dataset is left browsing and editable, not half inside
// the write it was doing.
TEST_F(ProviderTest, RefreshThatCannotConvertTheCurrentValueLeavesTheDatasetBrowsing) {
  Connection &c = db_->Connection();
  c.ExecuteDirect(QStringLiteral("create table NOTA (CODIGO integer not null primary key, NUMERO varchar(10), NOME varchar(20))"));
  c.ExecuteDirect(QStringLiteral("insert into NOTA values (1, '7', 'Primeira')"));
  c.ExecuteDirect(QStringLiteral("insert into NOTA values (2, '8', 'Segunda')"));
  ClientDataSet nota(QStringLiteral("cdsNota"));
  nota.AddField(QStringLiteral("CODIGO"), FieldType::Integer).ProviderFlags |= InKey;
  nota.AddField(QStringLiteral("NUMERO"), FieldType::Integer);  // the column is text
  nota.AddField(QStringLiteral("NOME"), FieldType::String, 20);
  nota.SetProvider(provider_.get());
  nota.SetCommandText(QStringLiteral("select CODIGO, NUMERO, NOME from NOTA order by CODIGO"));
  nota.Open();
  nota.Edit();
  nota.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Minha"));
  nota.Post();
  db_->OpenAnother()->ExecuteDirect(QStringLiteral("update NOTA set NUMERO = 'sete' where CODIGO = 1"));
  nota.OnReconcileError = [](ClientDataSet &, ReconcileError &, UpdateKind, ReconcileAction &action) {
    action = ReconcileAction::Refresh;
  };

  EXPECT_THROW(nota.ApplyUpdates(-1), DataError);
  EXPECT_EQ(nota.State(), DataSetState::Browse);
  EXPECT_EQ(nota.RecordCount(), 2);
  ASSERT_TRUE(nota.Locate(QStringLiteral("CODIGO"), 2));
  nota.Edit();
  nota.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Segunda bis"));
  nota.Post();
  EXPECT_EQ(nota.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Segunda bis"));
  nota.Close();
}

namespace {

// The statement as a driver without a row buffer hands it over: every value through the getters.
class SemBuffer final : public Statement {
 public:
  explicit SemBuffer(Statement &s) : Statement(s.Sql(), false), s_(s) {}
  void Execute() override { s_.Execute(); }
  bool IsQuery() const override { return s_.IsQuery(); }
  long long RowsAffected() const override { return s_.RowsAffected(); }
  const std::vector<ColumnInfo> &Columns() const override { return s_.Columns(); }
  bool Fetch() override { return s_.Fetch(); }
  void CloseCursor() override { s_.CloseCursor(); }
  bool IsNull(int c) const override { return s_.IsNull(c); }
  std::int32_t GetInt32(int c) const override { return s_.GetInt32(c); }
  std::int64_t GetInt64(int c) const override { return s_.GetInt64(c); }
  double GetDouble(int c) const override { return s_.GetDouble(c); }
  TDateTime GetDateTime(int c) const override { return s_.GetDateTime(c); }
  bool GetBool(int c) const override { return s_.GetBool(c); }
  std::string_view GetText(int c) const override { return s_.GetText(c); }
  QByteArray GetBytes(int c) const override { return s_.GetBytes(c); }

 private:
  Statement &s_;
};

// Every cell of both datasets, as value, null and shown text: "" when they agree.
QString Diferencas(const ClientDataSet &a, const ClientDataSet &b) {
  QString d;
  if (a.RecordCount() != b.RecordCount() || a.FieldCount() != b.FieldCount()) return QStringLiteral("tamanhos");
  for (int r = 0; r < a.RecordCount(); ++r)
    for (int f = 0; f < a.FieldCount(); ++f)
      if (a.IsNullAt(r, f) != b.IsNullAt(r, f) || a.ValueAt(r, f) != b.ValueAt(r, f) ||
          a.DisplayTextAt(r, f) != b.DisplayTextAt(r, f))
        d += QStringLiteral("%1.%2: [%3] [%4]; ").arg(r).arg(a.Fields(f).FieldName(), a.DisplayTextAt(r, f), b.DisplayTextAt(r, f));
  return d;
}

}  // namespace

// Over the UTF8 connection a column of any character set but NONE and OCTETS comes as well-formed
// UTF-8: a UTF8 column refuses malformed bytes as they are stored, a WIN1252 one is transliterated.
// NONE and OCTETS pass their bytes through as the database holds them. NONE's are text: UTF-8
// where they read as such (what this program writes there), Windows-1252 where they do not (what
// the installations' older clients wrote), never a replacement character. OCTETS' (a CHAR, a
// VARCHAR, a cast) and a binary blob's are a binary value, shown as its bytes in hexadecimal. A
// text may hold a NUL. Every road gives the same texts: a run, record by record, the rows of an
// export, by both roads of the load.
TEST_F(ProviderTest, FetchedTextsAreUtf8AndBinaryValuesHexadecimal) {
  Connection &c = db_->Connection();
  c.ExecuteDirect(QStringLiteral(
      "create table CONJUNTOS (ID integer, U varchar(10) character set UTF8, W varchar(10) character set WIN1252, "
      "N varchar(10) character set NONE, O varchar(10) character set OCTETS, F char(3) character set ISO8859_1, "
      "BU blob sub_type text character set UTF8, BW blob sub_type text character set WIN1252, "
      "BN blob sub_type text character set NONE, BB blob sub_type binary, NC char(3) character set NONE, "
      "OC char(4) character set OCTETS)"));
  c.ExecuteDirect(QStringLiteral(
      "insert into CONJUNTOS values (1, 'São', 'São', 'São', 'São', 'é', 'São', 'São', 'São', 'São', 'é', 'São')"));
  c.ExecuteDirect(QStringLiteral(
      "insert into CONJUNTOS values (2, 'a' || ascii_char(0) || 'b', x'E3', x'E3FF', x'E3FF', x'E9', null, x'E3', "
      "x'E3FF', x'FF00FE22', x'E9', x'FF00FE22')"));
  c.ExecuteDirect(QStringLiteral("insert into CONJUNTOS (ID) values (3)"));
  for (const char *recusado : {"insert into CONJUNTOS (ID, U) values (4, x'E3FF')",
                               "insert into CONJUNTOS (ID, BU) values (4, x'E3FF')"}) {
    SCOPED_TRACE(recusado);
    EXPECT_THROW(c.ExecuteDirect(QString::fromUtf8(recusado)), DatabaseError);
  }
  const QString sql = QStringLiteral(
      "select U, W, N, O, F, BU, BW, BN, BB, NC, OC, cast(N as varchar(10) character set OCTETS) as NO_ "
      "from CONJUNTOS order by ID");
  {
    auto st = c.Prepare(sql);
    std::vector<bool> utf8;
    std::vector<FieldType> tipos;
    for (const ColumnInfo &ci : st->Columns()) {
      utf8.push_back(ci.utf8);
      tipos.push_back(ci.type);
    }
    EXPECT_EQ(utf8, (std::vector<bool>{true, true, true, false, true, true, true, true, false, true, false, false}));
    using T = FieldType;
    EXPECT_EQ(tipos, (std::vector<FieldType>{T::String, T::String, T::String, T::Blob, T::FixedChar, T::Memo, T::Memo,
                                              T::Memo, T::Blob, T::FixedChar, T::Blob, T::Blob}));
  }
  // Column by column, the three records' texts ("" for null). 'São' is 53 C3 A3 6F in UTF-8.
  const QString nul = QString(QChar(0));
  const std::vector<std::pair<QString, QStringList>> esperado = {
      {QStringLiteral("U"), {QStringLiteral("São"), "a" + nul + "b", QString()}},
      {QStringLiteral("W"), {QStringLiteral("São"), QStringLiteral("ã"), QString()}},
      {QStringLiteral("N"), {QStringLiteral("São"), QStringLiteral("ãÿ"), QString()}},
      {QStringLiteral("O"), {QStringLiteral("53C3A36F"), QStringLiteral("E3FF"), QString()}},
      {QStringLiteral("F"), {QStringLiteral("é  "), QStringLiteral("é  "), QString()}},
      {QStringLiteral("BU"), {QStringLiteral("São"), QString(), QString()}},
      {QStringLiteral("BW"), {QStringLiteral("São"), QStringLiteral("ã"), QString()}},
      {QStringLiteral("BN"), {QStringLiteral("São"), QStringLiteral("ãÿ"), QString()}},
      {QStringLiteral("BB"), {QStringLiteral("53C3A36F"), QStringLiteral("FF00FE22"), QString()}},
      // CHAR(3) of NONE pads its three bytes: 'é' of two bytes leaves one blank.
      {QStringLiteral("NC"), {QStringLiteral("é "), QStringLiteral("é  "), QString()}},
      {QStringLiteral("OC"), {QStringLiteral("53C3A36F"), QStringLiteral("FF00FE22"), QString()}},
      {QStringLiteral("NO_"), {QStringLiteral("53C3A36F"), QStringLiteral("E3FF"), QString()}},
  };
  for (const bool comBuffer : {true, false}) {
    SCOPED_TRACE(comBuffer ? "do buffer" : "pelos getters");
    ClientDataSet ds(QStringLiteral("cdsConjuntos"));
    auto st = c.Prepare(sql);
    SemBuffer semBuffer(*st);
    Statement &origem = comBuffer ? *st : static_cast<Statement &>(semBuffer);
    origem.Execute();
    ds.LoadFromStatement(origem);
    ASSERT_EQ(ds.RecordCount(), 3);
    // A run's texts, record by record.
    const auto trechos = [&](int f) {
      QByteArray trecho;
      std::vector<qsizetype> inicios(4, -1);
      ds.AppendDisplayTexts(trecho, f, 0, 3, inicios.data());
      inicios[3] = trecho.size();
      std::vector<QByteArray> t;
      for (size_t r = 0; r < 3; ++r) t.push_back(trecho.mid(inicios[r], inicios[r + 1] - inicios[r]));
      return t;
    };
    for (int f = 0; f < ds.FieldCount(); ++f) {
      SCOPED_TRACE(ds.Fields(f).FieldName().toStdString());
      const std::vector<QByteArray> t = trechos(f);
      for (int r = 0; r < 3; ++r) {
        QByteArray sozinho;
        ds.AppendDisplayTextAt(sozinho, r, f);
        EXPECT_EQ(t[size_t(r)], sozinho) << "record " << r;
      }
    }
    std::vector<int> campos;
    QByteArray linhas;  // the rows as an export lays them out, worked out from the texts above
    for (int r = 0; r < 3; ++r) {
      for (const auto &[campo, textos] : esperado) {
        if (r == 0) campos.push_back(ds.FieldByName(campo).Index());
        linhas += (campo == esperado.front().first ? "\"" : "\";\"") + textos[r].toUtf8();
      }
      linhas += "\"\r\n";
    }
    RowLayout csv;
    csv.first = "\"";
    csv.between = "\";\"";
    csv.last = "\"\r\n";
    csv.doubleQuotes = true;
    QByteArray escritas;
    ASSERT_TRUE(ds.AppendDisplayRows(escritas, campos, 0, 3, csv));
    EXPECT_EQ(escritas, linhas);
    for (const auto &[campo, textos] : esperado) {
      SCOPED_TRACE(campo.toStdString());
      const int f = ds.FieldByName(campo).Index();
      const std::vector<QByteArray> t = trechos(f);
      for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(QString::fromUtf8(t[size_t(r)]), textos[r]) << "record " << r;
        EXPECT_EQ(ds.DisplayTextAt(r, f), textos[r]) << "record " << r;
      }
    }
    // The binary values keep their bytes; NONE's text is the text shown.
    EXPECT_EQ(ds.ValueAt(1, ds.FieldByName(QStringLiteral("OC")).Index()), QVariant(QByteArray("\xFF\x00\xFE\x22", 4)));
    EXPECT_EQ(ds.ValueAt(1, ds.FieldByName(QStringLiteral("BB")).Index()), QVariant(QByteArray("\xFF\x00\xFE\x22", 4)));
    EXPECT_EQ(ds.ValueAt(1, ds.FieldByName(QStringLiteral("N")).Index()), QVariant(QStringLiteral("ãÿ")));
    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("BB")).AsString(), QStringLiteral("São"));  // not a display text
  }
  // The statement's own getters read NONE as the dataset does.
  auto st = c.Prepare(sql);
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  ASSERT_TRUE(st->Fetch());
  EXPECT_EQ(st->GetValue(2), QVariant(QStringLiteral("ãÿ")));
  EXPECT_EQ(st->GetValue(9), QVariant(QStringLiteral("é  ")));
  EXPECT_EQ(st->GetValue(10), QVariant(QByteArray("\xFF\x00\xFE\x22", 4)));
  st->CloseCursor();
}

// A load reads the values straight from the fetched row where the driver lends it: it must give
// what the getters give, for every type, null, padding and conversion to a field of another type.
TEST_F(ProviderTest, LoadingFromTheRowBufferGivesWhatTheGettersGive) {
  Connection &c = db_->Connection();
  c.ExecuteDirect(QStringLiteral(
      "create table TIPOS (ID integer, PEQUENO smallint, GRANDE bigint, PRECO numeric(15,2), TAXA numeric(4,1), "
      "QTD numeric(9,3), REAL_ float, DUPLO double precision, DIA date, HORA time, MOMENTO timestamp, "
      "SIGLA char(3), NOME varchar(20), ATIVO boolean, OBS blob sub_type text)"));
  c.ExecuteDirect(QStringLiteral(
      "insert into TIPOS values (1, -5, 9000000000, 1234.56, -12.5, 7.125, 1.5, -2.25, '2024-02-29', '13:45:30', "
      "'1899-12-29 06:00:00', 'é', 'Ana Araújo', true, 'ótima')"));
  c.ExecuteDirect(QStringLiteral("insert into TIPOS (ID) values (2)"));
  c.ExecuteDirect(QStringLiteral(
      "insert into TIPOS values (3, 32767, -9000000000, -0.01, 0.1, -1.001, -0.5, 1e100, '0001-01-01', '00:00:00', "
      "'2025-06-30 23:59:59', 'ABC', '', false, '')"));
  const QString sql = QStringLiteral("select * from TIPOS order by ID");

  // Fields of other types than the columns': rescaled, converted, cut to a day, and a number into a
  // text field (the generic path, the same on both sides).
  const auto persistentes = [](ClientDataSet &ds) {
    ds.AddField(QStringLiteral("ID"), FieldType::BCD, 2);
    ds.AddField(QStringLiteral("PEQUENO"), FieldType::LargeInt);
    ds.AddField(QStringLiteral("GRANDE"), FieldType::String, 20);
    ds.AddField(QStringLiteral("PRECO"), FieldType::BCD, 4);
    ds.AddField(QStringLiteral("TAXA"), FieldType::BCD, 1);
    ds.AddField(QStringLiteral("QTD"), FieldType::Float);
    ds.AddField(QStringLiteral("DUPLO"), FieldType::Currency);
    ds.AddField(QStringLiteral("DIA"), FieldType::DateTime);
    ds.AddField(QStringLiteral("HORA"), FieldType::Time);
    ds.AddField(QStringLiteral("MOMENTO"), FieldType::Date);
    ds.AddField(QStringLiteral("SIGLA"), FieldType::String, 3);
    ds.AddField(QStringLiteral("NOME"), FieldType::String, 20);
    ds.AddField(QStringLiteral("ATIVO"), FieldType::Boolean);
    ds.AddField(QStringLiteral("OBS"), FieldType::Memo);
  };
  for (const bool comCampos : {false, true}) {
    SCOPED_TRACE(comCampos ? "campos persistentes" : "campos do comando");
    ClientDataSet direto(QStringLiteral("cdsDireto")), pelosGetters(QStringLiteral("cdsGetters"));
    if (comCampos) {
      persistentes(direto);
      persistentes(pelosGetters);
    }
    {
      auto st = c.Prepare(sql);
      st->Execute();
      ASSERT_NE(st->Buffer(), nullptr);
      direto.LoadFromStatement(*st);
    }
    {
      auto st = c.Prepare(sql);
      SemBuffer semBuffer(*st);
      semBuffer.Execute();
      ASSERT_EQ(semBuffer.Buffer(), nullptr);
      pelosGetters.LoadFromStatement(semBuffer);
    }
    ASSERT_EQ(direto.RecordCount(), 3);
    EXPECT_EQ(Diferencas(direto, pelosGetters), QString());
    direto.First();
    const auto texto = [&](const char *campo) { return direto.FieldByName(QString::fromUtf8(campo)).AsString(); };
    // CHAR(3) keeps its three characters, the one of two bytes included.
    EXPECT_EQ(texto("SIGLA"), QStringLiteral("é  "));
    EXPECT_EQ(texto("MOMENTO"), comCampos ? QStringLiteral("29/12/1899") : QStringLiteral("29/12/1899 06:00:00"));
    EXPECT_EQ(texto("PRECO"), QStringLiteral("1234,56"));
    EXPECT_EQ(texto("TAXA"), QStringLiteral("-12,5"));
    EXPECT_EQ(texto("QTD"), QStringLiteral("7,125"));
    EXPECT_EQ(texto("GRANDE"), QStringLiteral("9000000000"));
    EXPECT_EQ(texto("NOME"), QStringLiteral("Ana Araújo"));
    EXPECT_EQ(texto("OBS"), QStringLiteral("ótima"));
    EXPECT_TRUE(direto.FieldByName(QStringLiteral("ATIVO")).AsBoolean());
    direto.Next();
    for (int f = 1; f < direto.FieldCount(); ++f) EXPECT_TRUE(direto.Fields(f).IsNull()) << direto.Fields(f).FieldName().toStdString();
    direto.Next();
    EXPECT_EQ(texto("PEQUENO"), QStringLiteral("32767"));
    EXPECT_EQ(texto("PRECO"), QStringLiteral("-0,01"));
    EXPECT_EQ(texto("SIGLA"), QStringLiteral("ABC"));
    EXPECT_EQ(texto("NOME"), QString());
    EXPECT_FALSE(direto.FieldByName(QStringLiteral("NOME")).IsNull());
    EXPECT_FALSE(direto.FieldByName(QStringLiteral("ATIVO")).AsBoolean());
  }

  // A value that four decimals more would carry past 64 bits is refused by the field's name, as the
  // getters' path refuses it, and not wrapped.
  for (const bool comBuffer : {true, false}) {
    SCOPED_TRACE(comBuffer ? "do buffer" : "pelos getters");
    ClientDataSet ds(QStringLiteral("cdsFaixa"));
    ds.AddField(QStringLiteral("V"), FieldType::BCD, 4);
    auto st = c.Prepare(QStringLiteral("select cast(999999999999999 as bigint) as V from RDB$DATABASE"));
    SemBuffer semBuffer(*st);
    Statement &origem = comBuffer ? *st : static_cast<Statement &>(semBuffer);
    origem.Execute();
    try {
      ds.LoadFromStatement(origem);
      ADD_FAILURE() << "aceito como " << ds.FieldByName(QStringLiteral("V")).AsString().toStdString();
    } catch (const DataError &e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Valor '999999999999999' fora da faixa do campo 'V'"));
    }
  }
}

namespace {

// Loads on one thread or over two (LoadPipeline.h) for as long as it lives; the settings as they
// were afterwards.
class ComoCarrega {
 public:
  // chunkRows 0: every row on the calling thread. Otherwise chunks of chunkRows rows of rowBytes
  // each, after inlineRows rows stored on the calling thread.
  ComoCarrega(size_t rowBytes, size_t chunkRows, size_t inlineRows = 0) : antes_(detail::LoadPipelineSettings()) {
    detail::LoadPipelineOptions &o = detail::LoadPipelineSettings();
    o.inlineRows = chunkRows == 0 ? ~size_t(0) : inlineRows;
    o.chunkBytes = chunkRows * rowBytes;
    o.chunks = 2;
  }
  ~ComoCarrega() { detail::LoadPipelineSettings() = antes_; }
  ComoCarrega(const ComoCarrega &) = delete;
  ComoCarrega &operator=(const ComoCarrega &) = delete;

 private:
  detail::LoadPipelineOptions antes_;
};

}  // namespace

// A large result is stored on a second thread from copies of the fetched rows: whatever the count
// of rows against the chunk's, with text, nulls and rescaled values in several columns, it is the
// dataset a load on one thread gives, and a failure in the middle is the one that load raises.
class CargaEmDuasThreads : public ProviderTest {
 protected:
  void SetUp() override {
    ProviderTest::SetUp();
    Connection &c = db_->Connection();
    c.ExecuteDirect(QStringLiteral(
        "create table LINHAS (ID integer, NOME varchar(30), SIGLA char(3), PRECO numeric(15,2), QTD numeric(9,3), "
        "GRANDE bigint, DIA date, MOMENTO timestamp, ATIVO boolean, DUPLO double precision)"));
    c.ExecuteDirect(QStringLiteral(
        "execute block as declare i integer = 1; begin while (i <= 40) do begin "
        "insert into LINHAS values (:i, iif(mod(:i, 3) = 0, null, 'Linha ' || :i || ' ação'), "
        "iif(mod(:i, 4) = 0, null, 'é' || mod(:i, 10)), iif(mod(:i, 5) = 0, null, :i * 12.34 - 100), "
        "iif(mod(:i, 6) = 0, null, :i / 8.0), iif(mod(:i, 7) = 0, null, :i * 1000000000), "
        "iif(mod(:i, 2) = 0, null, dateadd(:i day to date '2024-02-20')), "
        "dateadd(:i * 3600 second to timestamp '1899-12-29 06:00:00'), mod(:i, 2) = 1, :i * -0.25); "
        "i = i + 1; end end"));
  }
  // Bytes of a row of the statement as the driver holds it.
  size_t BytesPorLinha(const QString &sql) {
    auto st = db_->Connection().Prepare(sql);
    st->Execute();
    const size_t n = st->Buffer() ? st->Buffer()->length : 0;
    st->CloseCursor();
    return n;
  }
  static void Campos(ClientDataSet &ds) {
    ds.AddField(QStringLiteral("ID"), FieldType::BCD, 2);
    ds.AddField(QStringLiteral("NOME"), FieldType::String, 30);
    ds.AddField(QStringLiteral("SIGLA"), FieldType::String, 3);
    ds.AddField(QStringLiteral("PRECO"), FieldType::BCD, 4);
    ds.AddField(QStringLiteral("QTD"), FieldType::Float);
    ds.AddField(QStringLiteral("GRANDE"), FieldType::LargeInt);
    ds.AddField(QStringLiteral("DIA"), FieldType::DateTime);
    ds.AddField(QStringLiteral("MOMENTO"), FieldType::Date);
    ds.AddField(QStringLiteral("ATIVO"), FieldType::Boolean);
    ds.AddField(QStringLiteral("DUPLO"), FieldType::Float);
  }
  // The statement's rows into ds; the failure's text, "" when none.
  QString Carrega(ClientDataSet &ds, const QString &sql) {
    auto st = db_->Connection().Prepare(sql);
    st->Execute();
    try {
      ds.LoadFromStatement(*st);
    } catch (const DatabaseError &e) {
      return QStringLiteral("DatabaseError: ") + e.ServerMessage();
    } catch (const DataError &e) {
      return QStringLiteral("DataError: ") + e.Message();
    }
    return {};
  }
};

TEST_F(CargaEmDuasThreads, OsMesmosDadosDeUmaThread) {
  const QString todas = QStringLiteral("select * from LINHAS where ID <= %1 order by ID");
  const size_t bytes = BytesPorLinha(todas.arg(1));
  ASSERT_GT(bytes, 0u);
  constexpr size_t kPorBloco = 3;
  struct Caso {
    int linhas;
    size_t antes;  // rows stored on the calling thread before the second one starts
  };
  const Caso casos[] = {{0, 0}, {1, 0}, {int(kPorBloco), 0}, {int(kPorBloco) + 1, 0}, {40, 0}, {40, 2}, {2, 2}, {3, 2}};
  for (const bool comCampos : {false, true})
    for (const Caso &caso : casos) {
      SCOPED_TRACE(QStringLiteral("%1 linhas, %2 antes, %3").arg(caso.linhas).arg(caso.antes).arg(comCampos ? "campos persistentes" : "campos do comando").toStdString());
      const QString sql = todas.arg(caso.linhas);
      ClientDataSet umaThread(QStringLiteral("cdsUma")), duas(QStringLiteral("cdsDuas"));
      if (comCampos) {
        Campos(umaThread);
        Campos(duas);
      }
      {
        ComoCarrega como(bytes, 0);
        ASSERT_EQ(Carrega(umaThread, sql), QString());
      }
      {
        ComoCarrega como(bytes, kPorBloco, caso.antes);
        ASSERT_EQ(Carrega(duas, sql), QString());
      }
      ASSERT_EQ(duas.RecordCount(), caso.linhas);
      EXPECT_EQ(Diferencas(umaThread, duas), QString());
      // The dataset works on as after any load: a new row and a search.
      duas.Append();
      duas.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("nova"));
      duas.Post();
      EXPECT_EQ(duas.RecordCount(), caso.linhas + 1);
      if (caso.linhas >= 2) {
        EXPECT_TRUE(duas.Locate(QStringLiteral("NOME"), QStringLiteral("Linha 2 ação")));
      }
    }
}

TEST_F(CargaEmDuasThreads, FalhaNoMeioComoEmUmaThread) {
  Connection &c = db_->Connection();
  c.ExecuteDirect(QStringLiteral("update LINHAS set GRANDE = 999999999999999 where ID = 20"));
  struct Caso {
    const char *nome;
    QString sql;
    const char *campo;  // a persistent field of 4 decimals on this column
    const char *erro;   // the start of the failure's text
  };
  const Caso casos[] = {
      // The engine evaluates the division as it fetches the row: the fetch fails in the middle.
      {"busca", QStringLiteral("select ID, NOME, 100 / (ID - 17) as Q from LINHAS"), nullptr, "DatabaseError: "},
      {"inteiro fora da faixa", QStringLiteral("select ID, NOME, GRANDE from LINHAS order by ID"), "GRANDE",
       "DataError: Valor '999999999999999' fora da faixa do campo 'GRANDE'"},
      {"decimal fora da faixa", QStringLiteral("select ID, NOME, cast(iif(ID = 23, 90000000000000000.00, PRECO) as numeric(18,2)) as PRECO "
                      "from LINHAS order by ID"),
       "PRECO",
       "DataError: Valor "},
  };
  for (const Caso &caso : casos) {
    SCOPED_TRACE(caso.nome);
    const size_t bytes = BytesPorLinha(caso.sql);
    ASSERT_GT(bytes, 0u);
    QString erros[2];
    for (int duas = 0; duas < 2; ++duas) {
      ClientDataSet ds(QStringLiteral("cdsFalha"));
      if (caso.campo) {
        ds.AddField(QStringLiteral("ID"), FieldType::Integer);
        ds.AddField(QStringLiteral("NOME"), FieldType::String, 30);
        ds.AddField(QString::fromUtf8(caso.campo), FieldType::BCD, 4);
      }
      ComoCarrega como(bytes, duas ? 3 : 0);
      erros[duas] = Carrega(ds, caso.sql);
    }
    EXPECT_TRUE(erros[0].startsWith(QString::fromUtf8(caso.erro))) << erros[0].toStdString();
    EXPECT_EQ(erros[1], erros[0]);
  }
}

// Stopped from another thread while it fetches, as Esc stops the form's query: the load ends with
// the engine's failure, and its second thread with it.
TEST_F(CargaEmDuasThreads, CanceladaDeOutraThread) {
  Connection &c = db_->Connection();
  ASSERT_TRUE(c.CanCancel());
  const QString sql = QStringLiteral("select A.RDB$TYPE_NAME, B.RDB$TYPE, C.RDB$CHARACTER_SET_NAME from RDB$TYPES A, RDB$TYPES B, RDB$CHARACTER_SETS C");
  ComoCarrega como(BytesPorLinha(sql), 64);
  ClientDataSet ds(QStringLiteral("cdsCancelada"));
  std::atomic<bool> terminou{false};
  QString erro;
  std::thread carga([&] {
    erro = Carrega(ds, sql);
    terminou = true;
  });
  const auto inicio = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  while (!terminou && std::chrono::steady_clock::now() - inicio < std::chrono::seconds(60)) {
    c.CancelOperation();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  carga.join();
  EXPECT_TRUE(erro.startsWith(QStringLiteral("DatabaseError: "))) << erro.toStdString();
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(30));
}

// A result from outside the program may be larger than the memory there is: past the bounds its
// caller set, the load stops and keeps nothing. Each row of a text column holds its text, a
// reference of 8 bytes and 5 bytes of the row's status and place; an integer column 4 bytes.
class LimitesDaCarga : public CargaEmDuasThreads {
 protected:
  void SetUp() override {
    CargaEmDuasThreads::SetUp();
    Connection &c = db_->Connection();
    c.ExecuteDirect(QStringLiteral("create table TEXTOS (ID integer, T varchar(100), B blob sub_type text)"));
    c.ExecuteDirect(QStringLiteral(
        "execute block as declare i integer = 1; begin while (i <= 1000) do begin "
        "insert into TEXTOS values (:i, rpad(:i, 100, 'x'), iif(:i = 3, rpad('', 5000, 'y'), null)); "
        "i = i + 1; end end"));
  }
  // The failure of loading sql into a dataset bound as `limites`, through its provider; none
  // when it loads.
  std::optional<LoadLimitError> Abre(const QString &sql, ClientDataSet::LoadLimits limites) {
    cds_.Close();
    cds_.SetCommandText(sql);
    cds_.SetLoadLimits(limites);
    try {
      cds_.Open();
    } catch (const LoadLimitError &e) {
      EXPECT_FALSE(cds_.Active()) << "nothing of the result is kept";
      return e;
    }
    return std::nullopt;
  }
};

TEST_F(LimitesDaCarga, ResultadoAlemDoLimiteNaoFica) {
  const QString sql = QStringLiteral("select ID, T from TEXTOS order by ID");
  const size_t bytes = BytesPorLinha(sql);
  ASSERT_GT(bytes, 0u);
  constexpr size_t kValores = 1000 * (4 + 8 + 100 + 5);  // 117,000
  for (const size_t porBloco : {size_t(0), size_t(3)}) {
    SCOPED_TRACE(porBloco ? "em duas threads" : "em uma thread");
    ComoCarrega como(bytes, porBloco, 2);
    const auto recusa = Abre(sql, {kValores - 1000, 0});
    ASSERT_TRUE(recusa);
    EXPECT_EQ(recusa->Which(), LoadLimitError::Bound::Result);
    EXPECT_EQ(recusa->Limit(), kValores - 1000);
    EXPECT_GT(recusa->Row(), 900);
    EXPECT_LE(recusa->Row(), 1000);
    EXPECT_TRUE(recusa->Message().contains(QStringLiteral("116.000 bytes"))) << recusa->Message().toStdString();

    EXPECT_FALSE(Abre(sql, {kValores + 1000, 0}));
    ASSERT_EQ(cds_.RecordCount(), 1000);
    cds_.Last();
    EXPECT_EQ(cds_.FieldByName(QStringLiteral("T")).AsString(), QStringLiteral("1000") + QString(96, u'x'));
  }
  // The bounds are the caller's, for the loads it asks for: none by default.
  cds_.Close();
  EXPECT_EQ(ClientDataSet().GetLoadLimits().result, 0u);
  EXPECT_FALSE(Abre(sql, {}));
  EXPECT_EQ(cds_.RecordCount(), 1000);
}

TEST_F(LimitesDaCarga, UmValorAlemDoLimiteNaoFica) {
  struct Caso {
    const char *nome;
    const char *sql;
    size_t tamanho;     // of the largest value
    long long linha;    // where it is
    const char *coluna;
  };
  // The blob is refused by the driver as it reads it, the varchar by the load after the value.
  const Caso casos[] = {
      {"blob", "select ID, B from TEXTOS order by ID", 5000, 3, "B"},
      {"varchar", "select ID, T from TEXTOS order by ID", 100, 1, "T"},
  };
  for (const Caso &caso : casos) {
    SCOPED_TRACE(caso.nome);
    const QString sql = QString::fromUtf8(caso.sql);
    const auto recusa = Abre(sql, {0, caso.tamanho - 1});
    ASSERT_TRUE(recusa);
    EXPECT_EQ(recusa->Which(), LoadLimitError::Bound::Cell);
    EXPECT_EQ(recusa->Limit(), caso.tamanho - 1);
    EXPECT_EQ(recusa->Row(), caso.linha);
    EXPECT_EQ(recusa->Column(), QString::fromUtf8(caso.coluna));

    EXPECT_FALSE(Abre(sql, {0, caso.tamanho}));
    ASSERT_EQ(cds_.RecordCount(), 1000);
    cds_.SetRecNo(int(caso.linha));
    EXPECT_EQ(cds_.FieldByName(QString::fromUtf8(caso.coluna)).AsString().size(), qsizetype(caso.tamanho));
  }
}

#include "platform/data/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Records what the helper asks of the connection; Commit and Rollback can be made to fail.
class ConexaoRegistro final : public data::Connection {
 public:
  explicit ConexaoRegistro(bool emTransacao, const char *tipo = "INTERBASE")
      : Connection(Parametros(tipo)), aberta_(emTransacao) {}
  void Open() override {}
  void Close() override {}
  bool IsOpen() const override { return true; }
  void StartTransaction(data::TransactionMode) override {
    log += "S";
    aberta_ = true;
  }
  void Commit() override {
    log += "C";
    if (falhaCommit) throw data::DatabaseError(QStringLiteral("commit falhou"));
    aberta_ = false;
  }
  void Rollback() override {
    log += "R";
    if (falhaRollback) throw data::DatabaseError(QStringLiteral("rollback falhou"));
    aberta_ = false;
  }
  bool InTransaction() const override { return aberta_; }
  std::unique_ptr<data::Statement> Prepare(const QString &, bool) override { return nullptr; }

  std::string log;
  bool falhaRollback = false;
  bool falhaCommit = false;

 private:
  static data::ConnectionParams Parametros(const char *tipo) {
    data::ConnectionParams p;
    p.kind = QString::fromLatin1(tipo);
    return p;
  }
  bool aberta_;
};

TEST(InTransaction, OwnTransactionOnlyWhenTheCallerHasNone) {
  struct Caso {
    bool emTransacao;
    data::TransactionMode modo;
    std::string esperado;
  } casos[] = {
      {false, data::TransactionMode::ReadWrite, "SC"},
      {false, data::TransactionMode::ReadOnly, "SR"},  // a read-only snapshot just ends
      {true, data::TransactionMode::ReadWrite, ""},    // the caller ends its own
  };
  for (const Caso &c : casos) {
    ConexaoRegistro con(c.emTransacao);
    EXPECT_EQ(data::InTransaction(con, [] { return 7; }, c.modo), 7);
    EXPECT_EQ(con.log, c.esperado);
  }
}

TEST(InTransaction, FailedRollbackKeepsTheWorksError) {
  for (bool falhaRollback : {false, true}) {
    ConexaoRegistro con(false);
    con.falhaRollback = falhaRollback;
    try {
      data::InTransaction(con, [] { throw std::invalid_argument("erro original"); });
      FAIL() << "no exception";
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "erro original");
    }
    EXPECT_EQ(con.log, "SR");
  }
}

TEST(InTransaction, CallersTransactionIsLeftOpenOnFailure) {
  ConexaoRegistro con(true);
  EXPECT_THROW(data::InTransaction(con, [] { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_EQ(con.log, "");
  EXPECT_TRUE(con.InTransaction());
}

// A pass whose finished writes must stay: committed after a failure too, and the work's error is
// the one that leaves; a commit that fails rolls back; the caller's transaction is the caller's.
TEST(InTransactionKeepingDone, CommitsWhatRanEvenWhenTheWorkFails) {
  struct Caso {
    const char *nome;
    bool emTransacao, falhaTrabalho, falhaCommit;
    std::string esperado;
    const char *erro;  // what leaves, or nullptr
  } casos[] = {
      {"sem falha", false, false, false, "SC", nullptr},
      {"trabalho falha", false, true, false, "SC", "erro do trabalho"},
      {"trabalho e commit falham", false, true, true, "SCR", "erro do trabalho"},
      {"commit falha", false, false, true, "SCR", "commit falhou"},
      {"transação do chamador", true, true, false, "", "erro do trabalho"},
  };
  for (const Caso &c : casos) {
    ConexaoRegistro con(c.emTransacao);
    con.falhaCommit = c.falhaCommit;
    try {
      data::InTransactionKeepingDone(con, [&] {
        if (c.falhaTrabalho) throw std::runtime_error("erro do trabalho");
      });
      EXPECT_EQ(c.erro, nullptr) << c.nome;
    } catch (const data::DatabaseError &e) {
      EXPECT_EQ(e.ServerMessage(), QString::fromUtf8(c.erro)) << c.nome;
    } catch (const std::runtime_error &e) {
      EXPECT_STREQ(e.what(), c.erro) << c.nome;
    }
    EXPECT_EQ(con.log, c.esperado) << c.nome;
    EXPECT_EQ(con.InTransaction(), c.emTransacao) << c.nome;
  }
}

}  // namespace

// The savepoint statements by database kind; a kind without them runs the work as it is.
TEST(InTransactionWhole, SavepointStatementsByKind) {
  struct Caso {
    const char *tipo, *marca, *volta, *libera;
  } casos[] = {
      {"FIREBIRD", "SAVEPOINT P", "ROLLBACK TO SAVEPOINT P", "RELEASE SAVEPOINT P"},
      {"interbase", "SAVEPOINT P", "ROLLBACK TO SAVEPOINT P", "RELEASE SAVEPOINT P"},
      {"ORACLE", "SAVEPOINT P", "ROLLBACK TO SAVEPOINT P", ""},
      {" SqlServer ", "SAVE TRANSACTION P", "ROLLBACK TRANSACTION P", ""},
      {"DB2", "", "", ""},
  };
  for (const Caso &c : casos) {
    const data::SavepointStatements s = data::SavepointsOf(QString::fromLatin1(c.tipo), QStringLiteral("P"));
    EXPECT_EQ(s.Set, QString::fromLatin1(c.marca)) << c.tipo;
    EXPECT_EQ(s.Undo, QString::fromLatin1(c.volta)) << c.tipo;
    EXPECT_EQ(s.Release, QString::fromLatin1(c.libera)) << c.tipo;
  }
  for (bool emTransacao : {false, true}) {
    ConexaoRegistro con(emTransacao, "DB2");  // a kind without savepoints
    EXPECT_THROW(data::InTransactionWhole(con, [] { throw std::runtime_error("x"); }), std::runtime_error);
    EXPECT_EQ(con.log, emTransacao ? "" : "SR");
  }
}

// Savepoints opened one inside the other, by different work, on the embedded database: each goes
// back to its own, so a failing outer work takes back the inner work's writes with its own, and
// the caller's transaction keeps only what stood before.
TEST(InTransactionWhole, NestedWorkGoesBackToItsOwnSavepoint) {
  testsupport::TestDatabase db;
  data::Connection &c = db.Connection();
  c.ExecuteDirect(QStringLiteral("create table T_SP (ID integer)"));
  c.StartTransaction();
  c.ExecuteDirect(QStringLiteral("insert into T_SP values (1)"));
  EXPECT_THROW(data::InTransactionWhole(c,
                                        [&] {
                                          c.ExecuteDirect(QStringLiteral("insert into T_SP values (2)"));
                                          data::InTransactionWhole(
                                              c, [&] { c.ExecuteDirect(QStringLiteral("insert into T_SP values (3)")); });
                                          throw std::runtime_error("recusado");
                                        }),
               std::runtime_error);
  c.Commit();
  auto st = c.Prepare(QStringLiteral("select list(ID) from T_SP"));
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  EXPECT_EQ(st->GetValue(0).toString(), QStringLiteral("1"));
  st->CloseCursor();
}

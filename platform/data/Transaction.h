#pragma once
// Work in the caller's transaction when one is open, else in one of its own: committed when the
// work returns (a read-only one simply ends), rolled back on any failure. A failed rollback never
// hides the failure that caused it: the work's exception is the one that leaves.

#include <atomic>
#include <optional>
#include <type_traits>

#include "platform/data/Connection.h"

namespace data {

template <class Work>
auto InTransaction(Connection &connection, Work &&work, TransactionMode mode = TransactionMode::ReadWrite) {
  if (connection.InTransaction()) return work();
  connection.StartTransaction(mode);
  const auto end = [&] {
    if (mode == TransactionMode::ReadOnly)
      connection.Rollback();  // nothing was written
    else
      connection.Commit();
  };
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      end();
    } else {
      auto result = work();
      end();
      return result;
    }
  } catch (...) {
    if (connection.InTransaction()) {
      try {
        connection.Rollback();
      } catch (...) {
      }
    }
    throw;
  }
}

// The statements that set a savepoint, go back to it and let it go, as the database kind writes
// them; Release is empty where the kind has no such statement, and all three are empty for a kind
// without savepoints.
struct SavepointStatements {
  QString Set, Undo, Release;
};
inline SavepointStatements SavepointsOf(const QString &kind, const QString &name) {
  const QString k = kind.trimmed().toUpper();
  if (k == u"FIREBIRD" || k == u"INTERBASE")
    return {QStringLiteral("SAVEPOINT ") + name, QStringLiteral("ROLLBACK TO SAVEPOINT ") + name,
            QStringLiteral("RELEASE SAVEPOINT ") + name};
  if (k == u"ORACLE") return {QStringLiteral("SAVEPOINT ") + name, QStringLiteral("ROLLBACK TO SAVEPOINT ") + name, {}};
  if (k == u"SQLSERVER")
    return {QStringLiteral("SAVE TRANSACTION ") + name, QStringLiteral("ROLLBACK TRANSACTION ") + name, {}};
  return {};
}

// A number for a savepoint's name, one sequence for the whole program: two savepoints open at
// once never share a name (a kind that reuses a name lets the earlier one go).
inline unsigned NextSavepointNumber() {
  static std::atomic<unsigned> counter{0};
  return ++counter;
}

// Work inside the transaction the caller holds open, under a savepoint: what it wrote is taken
// back when it raises (the exception leaves, also when going back fails) or answers false, and
// its answer is returned. Without a savepoint in this database kind nothing is run and the answer
// is empty: the caller then chooses what to do.
template <class Work>
std::optional<bool> UnderSavepoint(Connection &connection, Work &&work) {
  const SavepointStatements sp =
      SavepointsOf(connection.Kind(), QStringLiteral("QELVADI_INTEIRO_%1").arg(NextSavepointNumber()));
  if (sp.Set.isEmpty()) return std::nullopt;
  connection.ExecuteDirect(sp.Set);
  const auto undo = [&] {
    connection.ExecuteDirect(sp.Undo);
    if (!sp.Release.isEmpty()) connection.ExecuteDirect(sp.Release);
  };
  bool ok = false;
  try {
    ok = work();
  } catch (...) {
    try {
      undo();
    } catch (...) {
    }
    throw;
  }
  if (!ok) undo();
  else if (!sp.Release.isEmpty()) connection.ExecuteDirect(sp.Release);
  return ok;
}

// Work whose writes stay together or not at all, such as a replace made of a delete and its
// inserts. In a transaction of its own as InTransaction; inside the caller's, under a savepoint
// that takes back every write of the work when it fails, because the servers undo only the
// statement that failed and a caller that goes on and commits would keep the rest (the delete
// without its inserts). The work's exception is the one that leaves, also when going back to the
// savepoint fails (the caller's transaction then holds what ran, as it would without one).
template <class Work>
void InTransactionWhole(Connection &connection, Work &&work) {
  if (!connection.InTransaction()) return InTransaction(connection, std::forward<Work>(work));
  if (!UnderSavepoint(connection, [&] {
        work();
        return true;
      }))
    work();  // a kind without savepoints
}

// A pass of many writes whose finished part must stay even when a later write fails: in the
// caller's transaction when one is open (the caller decides), else in one of its own that is
// committed when the work returns and also when it fails, so that what ran stays written as if
// each write had been committed on its own. The work's exception is the one that leaves; when
// the commit after a failure fails too, the transaction is rolled back.
template <class Work>
void InTransactionKeepingDone(Connection &connection, Work &&work) {
  if (connection.InTransaction()) return work();
  connection.StartTransaction(TransactionMode::ReadWrite);
  const auto rollback = [&] {
    try {
      if (connection.InTransaction()) connection.Rollback();
    } catch (...) {
    }
  };
  try {
    work();
  } catch (...) {
    try {
      if (connection.InTransaction()) connection.Commit();
    } catch (...) {
      rollback();
    }
    throw;
  }
  try {
    connection.Commit();
  } catch (...) {
    rollback();
    throw;
  }
}

}  // namespace data

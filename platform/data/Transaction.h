#pragma once
// Work in the caller's transaction when one is open, else in one of its own: committed when the
// work returns (a read-only one simply ends), rolled back on any failure. A failed rollback never
// hides the failure that caused it: the work's exception is the one that leaves.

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

#pragma once
// A fresh embedded Firebird database for a test: a new file in the temporary folder, built from
// db/ through the client API (no server, no isql), removed with the object. The connection is
// owned here; datasets and providers that use it must go first.

#include <QString>
#include <memory>

#include "platform/data/Connection.h"

namespace testsupport {

// The template database built from db/ (with the demo seed when asked), kept in the temporary
// folder; callers copy it (CopiaModelo) and never open it.
QString ModeloBanco(bool seed);
// Copies the template to Destino, readable and writable by its owner only; false when it can't.
bool CopiaModelo(bool seed, const QString &Destino);

class TestDatabase {
 public:
  explicit TestDatabase(bool seed = false);
  ~TestDatabase();
  TestDatabase(const TestDatabase &) = delete;
  TestDatabase &operator=(const TestDatabase &) = delete;

  data::Connection &Connection() { return *connection_; }
  const QString &Path() const { return path_; }
  // A second, independent connection to the same file ("another user").
  std::unique_ptr<data::Connection> OpenAnother() const;

 private:
  QString path_;
  std::unique_ptr<data::Connection> connection_;
};

}  // namespace testsupport

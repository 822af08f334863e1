#pragma once
// The dealership database made from the scripts in db/: schema/*.sql in name order (tables,
// the Oracle-style helpers, views), then, for the demo, seed/*.sql. Scripts are Firebird SQL;
// ";" ends a statement, and "SET TERM" changes the terminator around PSQL bodies as isql does.

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/data/Connection.h"

namespace data {

// Where db/ is: the QELVADI_DB_DIR environment variable, else the source tree's db/ compiled in.
QString DatabaseDirectory();

// The statements of a script, without comments, terminators and SET TERM lines.
QStringList SplitScript(const QString &script);

// Runs every statement of a script. Each statement commits on its own unless the connection is
// in a transaction. A failing statement raises DatabaseError naming the script.
void RunScript(Connection &connection, const QString &script, const QString &scriptName = {});
void RunScriptFile(Connection &connection, const QString &path);

struct CreateDatabaseOptions {
  bool seed = false;  // also run db/seed/
  QString dbDirectory = DatabaseDirectory();
  QString user = QStringLiteral("SYSDBA");
  QString password;
  bool forcedWrites = true;  // false for scratch databases (tests)
};

// Creates a new database at path (a local path: embedded; "host/port:path": through that server)
// and builds it from db/. Returns the connection, open on the new database. Fails when the file
// exists.
std::unique_ptr<Connection> CreateDatabaseFromScripts(const QString &path, const CreateDatabaseOptions &options = {});

}  // namespace data

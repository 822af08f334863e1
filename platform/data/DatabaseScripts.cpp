/*
 * Splits SQL scripts into statements, runs them on a connection and builds a new database from a
 * folder of them. CreateDatabaseFromScripts lists the schema files, creates the database, then
 * passes each file through RunScriptFile and RunScript to SplitScript. Seed files follow the
 * schema because they need its tables.
 */
#include "platform/data/DatabaseScripts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "platform/data/FirebirdConnection.h"
#include "platform/data/Transaction.h"

#ifndef QELVADI_SOURCE_DIR
#define QELVADI_SOURCE_DIR "."
#endif

namespace data {

QString DatabaseDirectory() {
  const QString env = qEnvironmentVariable("QELVADI_DB_DIR");
  // A variable set to an empty string counts as not set.
  if (!env.isEmpty()) return env;
  return QStringLiteral(QELVADI_SOURCE_DIR "/db");
}

// Scans once, character by character: quoted text is copied whole, comments are dropped, and a
// terminator hands the collected text to flush. Terminators inside quotes or comments therefore do
// not split a statement.
QStringList SplitScript(const QString &script) {
  static const QRegularExpression setTerm(QStringLiteral(R"(^\s*SET\s+TERM\s+(\S+)\s*$)"),
                                          QRegularExpression::CaseInsensitiveOption);
  QStringList out;
  QString term = QStringLiteral(";");
  QString cur;
  const qsizetype n = script.size();
  qsizetype i = 0;
  auto flush = [&] {
    const QString s = cur.trimmed();
    cur.clear();
    // Stray terminators and trailing blanks yield no statement.
    if (s.isEmpty()) return;
    // "SET TERM ^ ;" arrives as "SET TERM ^" once its old terminator is cut off.
    const QRegularExpressionMatch m = setTerm.match(s);
    if (m.hasMatch()) {
      // Takes effect for the text that follows: after "SET TERM ^ ;" a semicolon inside a
      // procedure body is ordinary text until "SET TERM ; ^" restores it.
      term = m.captured(1);
      return;
    }
    out << s;
  };
  while (i < n) {
    const QChar c = script[i];
    if (c == u'\'' || c == u'"') {
      // A doubled quote is stepped over as a pair: in 'a''b' j goes 1, 2, 4, 5 and all six
      // characters are copied. An unclosed quote takes the rest of the script.
      qsizetype j = i + 1;
      while (j < n && !(script[j] == c && !(j + 1 < n && script[j + 1] == c))) j += (script[j] == c) ? 2 : 1;
      cur += QStringView(script).mid(i, std::min(j + 1, n) - i);
      i = j + 1;
    } else if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
      while (i < n && script[i] != u'\n') ++i;
    } else if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
      const qsizetype j = script.indexOf(QStringLiteral("*/"), i + 2);
      i = j < 0 ? n : j + 2;
      cur += u' ';
    } else if (QStringView(script).mid(i, term.size()) == term) {
      i += term.size();
      flush();
    } else {
      cur += c;
      ++i;
    }
  }
  // The last statement may lack a terminator.
  flush();
  return out;
}

void RunScript(Connection &connection, const QString &script, const QString &scriptName) {
  for (const QString &stmt : SplitScript(script)) {
    try {
      connection.ExecuteDirect(stmt);
    } catch (const DatabaseError &e) {
      // Rethrown with the script's name in front, keeping the statement and both codes for the
      // caller. The first failure ends the script.
      throw DatabaseError(scriptName.isEmpty() ? e.ServerMessage() : scriptName + QStringLiteral(": ") + e.ServerMessage(),
                          stmt, e.SqlCode(), e.EngineCode());
    }
  }
}

void RunScriptFile(Connection &connection, const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw DataError(QStringLiteral("Não foi possível ler o script '%1'").arg(path));
  RunScript(connection, QString::fromUtf8(f.readAll()), QFileInfo(path).fileName());
}

static QStringList ScriptsIn(const QString &dir) {
  QStringList out;
  const QDir d(dir);
  for (const QString &name : d.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) out << d.filePath(name);
  return out;
}

std::unique_ptr<Connection> CreateDatabaseFromScripts(const QString &path, const CreateDatabaseOptions &options) {
  const QStringList schema = ScriptsIn(options.dbDirectory + QStringLiteral("/schema"));
  // Checked before anything is created, so a wrong folder does not leave an empty database behind.
  if (schema.isEmpty())
    throw DataError(QStringLiteral("Nenhum script de esquema em '%1/schema'").arg(options.dbDirectory));
  ConnectionParams params;
  params.kind = QStringLiteral("INTERBASE");
  params.database = path;
  params.user = options.user;
  params.password = options.password;
  auto conn = std::make_unique<FirebirdConnection>(params);
  conn->CreateDatabase(options.forcedWrites);
  for (const QString &file : schema) RunScriptFile(*conn, file);
  if (options.seed) {
    for (const QString &file : ScriptsIn(options.dbDirectory + QStringLiteral("/seed"))) {
      // Each seed file gets a transaction of its own, whereas schema statements commit one by one
      // so that later ones can use what earlier ones made.
      InTransaction(*conn, [&] { RunScriptFile(*conn, file); });
    }
  }
  return conn;
}

}  // namespace data

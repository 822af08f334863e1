#pragma once
// TSQLDataSetQuor: a client dataset that also runs its own command text as a statement, either
// through the server-method proxy (DataSnap technology) or directly on the connection (client/
// server technology). The connection is not owned; the proxy or SQL dataset of one ExecSQL lives
// only during that call.

#include "platform/data/ClientDataSet.h"

class TSQLConnection;

enum class TTecnologia { tDataSnap = 0, tClientServer = 1 };

class TSQLDataSetQuor : public data::ClientDataSet {
 public:
  explicit TSQLDataSetQuor(QString Nome = {});

  TTecnologia Tecnologia = TTecnologia::tClientServer;
  TSQLConnection *SQLConnection = nullptr;

  // Runs CommandText as written (no hook, no rewriter). True on success; a failure raises: the
  // database's error in client/server technology, the server's error text in DataSnap technology.
  bool ExecSQL(bool ExecDirect = false);

  // DataSnap technology: closes and opens again; client/server: the client dataset's own
  // refresh. Both refuse while changes are pending (a record in edit is posted first).
  void Refresh();
};

#pragma once
// Firebird through its own client library (the object interface of libfbclient): embedded for a local
// file, a server for "host:path" or "host/port:path". Text travels as UTF-8 (lc_ctype UTF8).
// The connection owns the attachment and its explicit transaction; see Connection.h for the
// life of statements.

#include <cstdint>
#include <memory>

#include "platform/data/Connection.h"

namespace data {

struct FirebirdAttachment;  // shared by the connection and its statements

// The error of a classic status vector (isc_arg_gds and a code, each followed by its arguments,
// ended by isc_arg_end): the client's words for it, its SQLCODE and every gds code in it.
DatabaseError StatusError(const intptr_t *status, const QString &sql = {});

class FirebirdConnection : public Connection {
 public:
  explicit FirebirdConnection(ConnectionParams params);
  ~FirebirdConnection() override;

  void Open() override;
  void Close() override;
  bool IsOpen() const override;

  void StartTransaction(TransactionMode mode = TransactionMode::ReadWrite) override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override;

  std::unique_ptr<Statement> Prepare(const QString &sql, bool namedParams = true) override;
  void BeginStatementReuse() override;
  void EndStatementReuse() override;
  void CancelOperation() override;  // IAttachment::cancelOperation
  bool CanCancel() const override { return true; }
  bool DropServerLink() override;  // IAttachment::cancelOperation(fb_cancel_abort), servers only
  std::optional<std::int64_t> AllocatedBytes() override;  // isc_info_allocation * isc_info_page_size

  // Creates a new, empty database file (UTF8, dialect 3, page size 8192). The connection is
  // left open on it. Fails when the file exists. Without forced writes the engine leaves
  // flushing to the system: much faster, for files that a crash may lose.
  void CreateDatabase(bool forcedWrites = true);
  // Removes the database (file and all) this connection names; the connection ends closed.
  void DropDatabase();

 private:
  std::shared_ptr<FirebirdAttachment> att_;
};

// Whether a database name reaches a server ("host:path", "host/port:path", "inet://host/path")
// rather than naming a file opened in process (an absolute path, or a drive letter's path).
bool IsServerDatabase(const QString &database);

// Whether opening failed because the database file could not be opened as a file at all (not
// there, or not readable by whoever opens it), as opposed to a refused login or a lost server.
bool IsFileError(const DatabaseError &e);

// Bytes on disk of the temporary files this process's embedded engine holds open (its sorts and
// record buffers spill to files named fb_... in its temporary folder, removed from the folder as
// soon as they are made, so that no listing of the folder shows them); nothing where the open
// files of the process cannot be read. A server keeps its own at the server.
std::optional<std::int64_t> EmbeddedTempBytes();

// Whether opening failed because another program has the database file open with an engine of
// its own (an embedded open while another process holds the file): the one cause a user can
// mend by closing that program.
bool IsFileInUse(const std::exception &e);

}  // namespace data

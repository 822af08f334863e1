// The floor of a query's fetch, for the benchmarks that set a run of the program against it: a
// program that loads the database client and nothing else, attaches to the file as the program
// does (UTF8, dialect 3), runs the statement in a read-only transaction and fetches every row
// straight into one message buffer, converting no value. Its clock is the parent's (Processo.h):
// starting the process, loading the engine and attaching count, as they do for the program. Like
// the program, it answers the engine's search for ICU names that are not installed itself.
//
//   bench_busca_crua DATABASE SQL_FILE [USER]
// Prints the marks "conectado" and "fim" and "linhas: N".
#include <firebird/Interface.h>
#include <ibase.h>

#include <cfenv>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench/support/Marca.h"

namespace {

using namespace Firebird;

using bench::Marca;

std::string Le(const char *Arquivo) {
  std::string s;
  if (std::FILE *f = std::fopen(Arquivo, "rb")) {
    char b[65536];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
    std::fclose(f);
  }
  return s;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "uso: %s BANCO ARQUIVO_SQL [USUARIO]\n", argv[0]);
    return 2;
  }
  const std::string sql = Le(argv[2]);
  IMaster *master = fb_get_master_interface();
  ThrowStatusWrapper st(master->getStatus());
  IAttachment *att = nullptr;
  ITransaction *tr = nullptr;
  int codigo = 0;
  try {
    IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, argc > 3 ? argv[3] : "SYSDBA");
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    att = master->getDispatcher()->attachDatabase(&st, argv[1], dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    Marca("conectado");
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                 isc_tpb_nowait};
    tr = att->startTransaction(&st, sizeof tpb, tpb);
    IStatement *stmt = att->prepare(&st, tr, 0, sql.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    std::vector<unsigned char> buffer(meta->getMessageLength(&st));
    IResultSet *rs = stmt->openCursor(&st, tr, nullptr, nullptr, meta, 0);
    long linhas = 0;
    unsigned soma = 0;  // something of every row, read where the engine left it
    // As the program fetches: the floating-point flags the engine's arithmetic leaves raised are
    // cleared before each call, which keeps the client on its short road.
    for (;;) {
      if (std::fetestexcept(FE_ALL_EXCEPT)) std::feclearexcept(FE_ALL_EXCEPT);
      if (rs->fetchNext(&st, buffer.data()) != IStatus::RESULT_OK) break;
      ++linhas;
      soma += buffer[0];
    }
    rs->close(&st);
    Marca("fim");
    std::printf("linhas: %ld (%u)\n", linhas, soma);
    meta->release();
    stmt->free(&st);
    tr->rollback(&st);
    tr = nullptr;
    att->detach(&st);
    att = nullptr;
  } catch (const FbException &e) {
    char texto[1024];
    master->getUtilInterface()->formatStatus(texto, sizeof texto, e.getStatus());
    std::fprintf(stdout, "erro: %s\n", texto);
    codigo = 1;
  }
  st.dispose();
  return codigo;
}

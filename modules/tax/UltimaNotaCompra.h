#pragma once
// The entry invoice by which a dealership last bought a part or a vehicle up to a date, with the
// ICMS of that purchase per unit. A transfer from another dealership of the group is followed back
// to the purchase at the dealership of origin, at most 50 searches deep, so a cycle of transfers
// ends. One instance serves one caller at a time: the working dataset lives only during a search.

#include <QString>
#include <memory>

#include "core/conexao/ContextoUnidade.h"
#include "platform/runtime/DateTime.h"

namespace data {
class ClientDataSet;
}

// Statements run on the context's connection module; the dump is named after its session.
class TdmGeralUltimaCompraServer {
 public:
  explicit TdmGeralUltimaCompraServer(const TContextoUnidade &Ctx);
  ~TdmGeralUltimaCompraServer();

  // The rows of the last search, newest first, with the first row's values turned into unit
  // values; no rows when nothing was found. PTipoProduto "P": PCodigoProduto is the part's
  // ITEM_ESTOQUE; anything else: the VEICULO. Statement failures reach the caller.
  std::unique_ptr<data::ClientDataSet> BuscaUltimaNotaCompra(int PEmpresa, int PRevenda,
                                                             const QString &PCodigoProduto,
                                                             const QString &PTipoProduto, TDateTime PDataEntSai);

  // One search into cdsNotaEntrada. PTipoSql "N" the first, "R" one step along a transfer (only
  // invoices processed before PDataProcessamento count).
  void MontaSql(int PEmpresa, int PRevenda, const QString &PCodigoProduto, const QString &PTipoProduto,
                const QString &PTipoSql, TDateTime PDataEntSai, TDateTime PDataProcessamento);
  void FazRecursividade(int PEmpresa, int PRevenda, const QString &PCodigoProduto, const QString &PTipoProduto,
                        TDateTime PDataEntSai, TDateTime PDataProcessamento);
  // The first row's purchase values divided by its quantity, to the cent.
  void RecalculaValores();

  // Searches of the last call (first and transfer steps): the transfer chain's length shows here.
  int iPbBuscas = 0;

 private:
  std::unique_ptr<data::ClientDataSet> cdsNotaEntrada;  // created per search, handed out at its end
  bool bPvDebugando = false;                            // "DEBUGANDO.TXT" beside the executable
  QString sPvArquivoLog;                                // the session's statement dump
  TContextoUnidade ctx_;
};

// Client twin: one to one.
class TdmGeralUltimaCompra {
 public:
  explicit TdmGeralUltimaCompra(const TContextoUnidade &Ctx) : servidor_(Ctx) {}
  std::unique_ptr<data::ClientDataSet> BuscaUltimaNotaCompra(int PEmpresa, int PRevenda,
                                                             const QString &PCodigoProduto,
                                                             const QString &PTipoProduto, TDateTime PDataEntSai) {
    return servidor_.BuscaUltimaNotaCompra(PEmpresa, PRevenda, PCodigoProduto, PTipoProduto, PDataEntSai);
  }
  TdmGeralUltimaCompraServer &Servidor() { return servidor_; }

 private:
  TdmGeralUltimaCompraServer servidor_;
};

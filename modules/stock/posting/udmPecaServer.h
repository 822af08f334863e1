#pragma once
// The parts server module. One instance lives in the composition root (ModulosServidor), on the
// shared connection, and serves one caller at a time; the connection must outlive it. Its
// statements run in whatever transaction the connection holds: it never commits.

#include <QString>

#include "platform/runtime/DateTime.h"

namespace data {
class Connection;
}

class TdmPecaServer {
 public:
  explicit TdmPecaServer(data::Connection &Conexao) : conexao_(Conexao) {}
  virtual ~TdmPecaServer() = default;
  TdmPecaServer(const TdmPecaServer &) = delete;
  TdmPecaServer &operator=(const TdmPecaServer &) = delete;

  // Records the import-content codes of one invoice line: CodigosFCI separated by ",", the
  // percentages and the quantities by ";" (numbers as the user sees them: "1.234,5").
  // Every percentage reads "0,00" when there are fewer codes than percentages.
  virtual void AtualizaFCIItem(data::Connection &Conexao, const QString &Operacao, int Empresa, int Revenda,
                               const QString &TipoLetra, const QString &SubtipoLetra, int Item,
                               const QString &CodigosFCI, const QString &PercentuaisImportacao,
                               const QString &QuantidadesFCI, TDateTime DataHoraEntrada);
  // One code. Cancelling or deleting an entry takes its quantity back from the code's rows,
  // newest first, and deletes only the rows it leaves at 0: other invoices' entries stay.
  virtual void GravaQuantidadeFCI(data::Connection &Conexao, const QString &Operacao, int Empresa, int Revenda,
                                  const QString &TipoLetra, const QString &SubtipoLetra, int Item,
                                  const QString &CodigoFCI, const QString &PercentualImportacao,
                                  TDateTime DataHoraEntrada, const QString &Quantidade);

  // Replaces "integrapecas.txt" in the executable's folder with PTexto and a line break. A file
  // that cannot be written is traced and swallowed: the posting that logs has already failed.
  virtual void GravaLogIntegraPecas(const QString &PTexto);

  QString MsgErroTransacao;  // the text of the last failure of a posting

 protected:
  data::Connection &conexao_;  // the shared connection the module was given
};

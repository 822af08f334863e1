#pragma once
// The sibling library RERedez02 (stock readjustment of the dealership system): the hand-over of
// the current context and the readjustment of one part's stock from a date on. The process holds
// one current implementation (the default below unless a test or the start-up installs another),
// which must outlive its callers.

#include <memory>

#include "platform/runtime/DateTime.h"

class QObject;
namespace data {
class Connection;
}

namespace siblings {

class RERedez02 {
 public:
  virtual ~RERedez02() = default;
  // The application context and connection the library's next calls work on (neither is owned).
  virtual void AtualizaTAplicacaoPecas02(QObject *contexto, data::Connection *conexao, int sessao) = 0;
  // Brings the part's stock at the dealership in step with its movements from `dataInicial` on.
  // Failures raise. reservado is always 0 here.
  virtual void AcertaEstoque(int empresa, int revenda, int item, TDateTime dataInicial, bool encerramento,
                             int reservado) = 0;
};

// Works on the connection it was last handed (raising runtime::Exception without one):
// QTD_CONTABIL of PEC_ITEM_REVENDA := the opening of dataInicial's month (PEC_ESTOQUEINICIAL)
// moved by the part's movements since that month's first day as the posting moved it, its floor
// included (StockAfter over StockMovements), and VAL_ESTOQUE
// := that quantity at the current unit cost (VAL_ESTOQUE / QTD_CONTABIL; with no quantity now
// the value stays). Without an opening row for the month nothing changes. `encerramento` and
// the fixed argument select nothing.
class DefaultRERedez02 : public RERedez02 {
 public:
  void AtualizaTAplicacaoPecas02(QObject *contexto, data::Connection *conexao, int sessao) override;
  void AcertaEstoque(int empresa, int revenda, int item, TDateTime dataInicial, bool encerramento,
                     int reservado) override;

  QObject *Contexto() const { return contexto_; }
  data::Connection *Conexao() const { return conexao_; }

 private:
  QObject *contexto_ = nullptr;
  data::Connection *conexao_ = nullptr;
};

// The process's current library (a DefaultRERedez02 until replaced).
RERedez02 &CurrentRERedez02();
// Installs another implementation (tests, start-up); null restores a fresh default.
void SetRERedez02(std::unique_ptr<RERedez02> library);

}  // namespace siblings

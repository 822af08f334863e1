#pragma once
// The outbox of the data-lake feed (GER_FILA_DATALAKE). A built send is stored with everything its
// form needs, in the caller's transaction when one is open, so the rows the builder marked as sent
// and the send that carries them are committed or rolled back together. A small fixed pool of
// workers, each on a connection of its own, posts the stored sends and deletes each one the
// registry took; failures of the network or of the server are retried later with a growing pause,
// a refusal of the record (400, 422) or too many attempts leave it in the outbox marked failed with
// its last error. Stopping ends the workers within a deadline (a post in flight is interrupted and
// its send stays queued). The queue owns its workers and their connections.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/data/Connection.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

namespace FilaDataLake {

// One send as its form needs it, copied when it was built.
struct TEnvioDataLake {
  qint64 Id = 0;        // the outbox row (0 before it is stored)
  QString Operacao;     // "sold-items", "stores", ...
  QString Corpo;        // bodyJson
  QString DlkAuto;      // "vendas JSON|plate|chassis|origin", only for one invoice's sold items
  QString Empresa;      // the trade name, "Demonstracao" for a test installation
  QString CNPJ;
  QString Razao;        // the corporate name of the dealership that built it
  QString Ibge;         // municipality code
  QString Login;        // the user whose call built it (log lines)
  TDateTime DataReferencia = 0;
  int Tentativas = 0;   // posts tried before this one
};

struct TConfiguracaoFila {
  int Trabalhadores = 2;
  int MaximoTentativas = 8;             // the last one that fails leaves the send failed
  int EsperaInicialMs = 30 * 1000;      // pause after the first failure; doubles per attempt
  int EsperaMaximaMs = 60 * 60 * 1000;  // the pause grows no further
  int ConsultaMs = 2000;                // idle workers look at the outbox this often
  int ReservaMs = 5 * 60 * 1000;        // a send taken by a worker that died is free again after it
};

// The installation's attempt count and pauses (DATALAKE_MAXIMO_TENTATIVAS, DATALAKE_ESPERA_INICIAL
// and DATALAKE_ESPERA_MAXIMA, in seconds) over the defaults above; a value that is not a positive
// whole number keeps its default.
TConfiguracaoFila ConfiguracaoInstalacao();

// The outbox's own statements as the database kind (the connection's "INTERBASE", "SQLSERVER"
// or "ORACLE") runs them: the next id of a send, and the oldest send due at :AGORA (one row).
struct TComandosFila {
  QString ProximoId;
  QString ProximoEnvio;
};
TComandosFila ComandosFila(const QString &BancoDados);

// Stores the send on Conexao: in its open transaction, else in one of its own. Answers the id.
qint64 Grava(data::Connection &Conexao, const TEnvioDataLake &Envio);

// Raised by a post that was not tried (the installation names no registry now): the send waits
// without counting an attempt.
class EEnvioAdiado : public runtime::Exception {
 public:
  using runtime::Exception::Exception;
};

// Posts one send; raises ZynUtils::EErroHTTP when the registry did not take it (status 0: no
// answer), or EEnvioAdiado. Interromper set: the post must end at once.
using TPostagem = std::function<void(const TEnvioDataLake &Envio, const std::atomic<bool> &Interromper)>;

class TFilaDataLake {
 public:
  // Parametros: how the workers reach the database (each opens its own connection).
  TFilaDataLake(data::ConnectionParams Parametros, TPostagem Posta, TConfiguracaoFila Configuracao = {});
  ~TFilaDataLake();  // Para with the default deadline
  TFilaDataLake(const TFilaDataLake &) = delete;
  TFilaDataLake &operator=(const TFilaDataLake &) = delete;

  void Inicia();  // starts the workers when they are not running
  void Avisa();   // a send was committed: an idle worker looks now
  // Stops the workers: a post in flight is interrupted, its send stays queued. True when every
  // worker ended within PrazoMs; a worker that did not is left to end by itself (it touches
  // nothing of this object's owner).
  bool Para(int PrazoMs = 5000);
  bool Ativa() const;

 private:
  struct Estado;
  static void Trabalha(std::shared_ptr<Estado> E);
  std::shared_ptr<Estado> estado_;
  std::vector<std::thread> trabalhadores_;
};

}  // namespace FilaDataLake

#pragma once
// TAberturaAntecipada: the start-up's engine connection, opened on a thread of its own as soon as
// its parameters are known, while the start goes on building what does not need it (modules, the
// main form). The first TSQLConnection::Open that asks for the very same parameters while it lives
// takes it, waiting for the thread when it has not finished: the connection it opened, or the
// failure it met, raised again on the caller's thread as that Open's own. Anything else opens as
// it always did. What was never taken is closed by the destructor, which waits for the thread.
// Only for connections that may be used on another thread than the one that opened them
// (data::Connection::CanCancel, the engine's own client); for the others nothing is started.
// One at a time per process.

#include <exception>
#include <memory>
#include <thread>

#include "platform/data/Connection.h"

class TAberturaAntecipada {
 public:
  explicit TAberturaAntecipada(const data::ConnectionParams &Params);
  ~TAberturaAntecipada();
  TAberturaAntecipada(const TAberturaAntecipada &) = delete;
  TAberturaAntecipada &operator=(const TAberturaAntecipada &) = delete;

  bool Iniciada() const { return iniciada_; }  // a thread was started

  // For TSQLConnection::Open: the connection opened ahead for exactly Params (null when there is
  // none for them, or it was taken already); raises what opening it raised.
  static std::unique_ptr<data::Connection> Toma(const data::ConnectionParams &Params);

 private:
  std::unique_ptr<data::Connection> Entrega();  // waits for the thread

  data::ConnectionParams params_;
  std::unique_ptr<data::Connection> conexao_;  // written by the thread until it is joined
  std::exception_ptr falha_;
  std::thread fio_;
  bool iniciada_ = false;
};

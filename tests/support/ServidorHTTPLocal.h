#pragma once
// A real HTTP/1.1 server on 127.0.0.1 (any free port) for tests of the HTTP clients, optionally
// over TLS with a certificate made for the test. One connection at a time, each answered by the
// test's handler and then closed; every request received is kept for the test to inspect. The
// handler runs on the server's own thread. Stopping (the destructor) ends a pending answer too.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class ServidorHTTPLocal {
 public:
  struct Pedido {
    std::string metodo, caminho;
    std::map<std::string, std::string> cabecalhos;  // names in lower case
    std::string corpo;
    std::string cabecalho(const std::string &nomeMinusculo) const;
  };

  struct Resposta {
    enum class Modo {
      Normal,
      Pendura,     // sends nothing until the client gives up or the server stops
      FechaAntes,  // announces more bytes than it sends, then closes
      Enorme,      // announces and streams `tamanho` bytes
    };
    int status = 200;
    std::string motivo = "OK";
    std::string tipo = "application/json";
    std::string corpo;
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    Modo modo = Modo::Normal;
    std::size_t tamanho = 0;
  };

  struct Tls {
    std::string certificadoPem, chavePem;
  };
  // A self-signed certificate (usable as its own CA) for the given subjectAltName, such as
  // "DNS:localhost,IP:127.0.0.1".
  static Tls CertificadoAutoassinado(const std::string &nomesAlternativos);

  using Tratador = std::function<Resposta(const Pedido &)>;
  explicit ServidorHTTPLocal(Tratador tratador, const Tls *tls = nullptr);
  ~ServidorHTTPLocal();
  ServidorHTTPLocal(const ServidorHTTPLocal &) = delete;
  ServidorHTTPLocal &operator=(const ServidorHTTPLocal &) = delete;

  int porta() const { return porta_; }
  // "http://127.0.0.1:port" (https with TLS); another host name may be asked for.
  std::string url(const std::string &host = "127.0.0.1") const;
  std::vector<Pedido> pedidos() const;

 private:
  void atende();
  struct Conexao;
  void responde(Conexao &c);

  Tratador tratador_;
  void *ssl_ = nullptr;  // SSL_CTX when serving TLS
  int escuta_ = -1;
  int porta_ = 0;
  std::atomic<bool> parar_{false};
  mutable std::mutex mutex_;
  std::vector<Pedido> pedidos_;
  std::thread thread_;
};

/*
 * Accepts HTTP requests on loopback, answers each through the test's handler and closes the
 * connection. The constructor prepares the optional TLS context and the listening socket, then
 * starts a thread in atende, which takes one connection at a time, wraps it in a Conexao and
 * passes it to responde. That method reads and records a request, calls the handler and writes the
 * answer in the chosen mode. The stop flag and the recorded requests are shared between threads:
 * the flag is atomic, the list is guarded by a mutex. Waits on sockets are mostly cut into 50 ms
 * slices so that the flag is noticed.
 */
#include "tests/support/ServidorHTTPLocal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <stdexcept>

namespace {

std::string Minusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string Pem(BIO *bio) {
  char *dados = nullptr;
  const long n = BIO_get_mem_data(bio, &dados);
  return std::string(dados, static_cast<std::size_t>(n));
}

// The text value is parsed by OpenSSL, with ctx giving the certificates that values such as "hash"
// refer to. X509_add_ext stores a copy, so the local extension is freed here.
void Extensao(X509 *x, X509V3_CTX *ctx, int nid, const char *valor) {
  X509_EXTENSION *e = X509V3_EXT_conf_nid(nullptr, ctx, nid, valor);
  if (!e) throw std::runtime_error("extensão de certificado inválida");
  X509_add_ext(x, e, -1);
  X509_EXTENSION_free(e);
}

}  // namespace

// One accepted connection, plain when ssl is null. It owns neither the descriptor nor the SSL
// object: atende releases both after responde returns.
struct ServidorHTTPLocal::Conexao {
  int fd = -1;
  SSL *ssl = nullptr;
  const std::atomic<bool> *parar = nullptr;

  // Waits up to 50 ms for the socket; false when the server is stopping.
  bool espera(short eventos) const {
    // Bytes that OpenSSL has already decrypted no longer show on the socket, so poll alone could
    // time out with data ready.
    if (ssl && (eventos & POLLIN) && SSL_pending(ssl) > 0) return true;
    pollfd p{fd, eventos, 0};
    return poll(&p, 1, 50) > 0;
  }
  // Bytes read (0: closed or failed); -1 when nothing came yet.
  long le(char *buf, int n) {
    if (!espera(POLLIN)) return -1;
    if (ssl) {
      const int r = SSL_read(ssl, buf, n);
      if (r > 0) return r;
      const int e = SSL_get_error(ssl, r);
      // An incomplete TLS record is not an end: -1 makes the caller try again, while a close or
      // real error becomes 0.
      return (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) ? -1 : 0;
    }
    const ssize_t r = recv(fd, buf, static_cast<size_t>(n), 0);
    return r > 0 ? r : 0;
  }
  // Sends everything or returns false. A send may take only part, so feito advances by what was
  // accepted, and the stop flag is checked before each piece of at most 65536 bytes.
  bool escreve(const std::string &s) {
    std::size_t feito = 0;
    while (feito < s.size()) {
      if (*parar) return false;
      const int n = static_cast<int>(std::min<std::size_t>(s.size() - feito, 65536));
      long r;
      if (ssl) {
        r = SSL_write(ssl, s.data() + feito, n);
      } else {
        if (!espera(POLLOUT)) continue;
        r = send(fd, s.data() + feito, static_cast<size_t>(n), MSG_NOSIGNAL);
      }
      if (r <= 0) return false;
      feito += static_cast<std::size_t>(r);
    }
    return true;
  }
};

std::string ServidorHTTPLocal::Pedido::cabecalho(const std::string &nome) const {
  auto it = cabecalhos.find(nome);
  return it == cabecalhos.end() ? std::string() : it->second;
}

ServidorHTTPLocal::Tls ServidorHTTPLocal::CertificadoAutoassinado(const std::string &nomesAlternativos) {
  EVP_PKEY *chave = EVP_EC_gen("P-256");
  X509 *x = X509_new();
  // Version numbers count from zero, so 2 means X.509 v3, which extensions require.
  X509_set_version(x, 2);
  // The mask keeps the serial within 31 bits and never negative.
  ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff));
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 7L * 24 * 3600);
  X509_set_pubkey(x, chave);
  X509_NAME *nome = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Qelvadi teste"), -1, -1, 0);
  X509_set_issuer_name(x, nome);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are the same certificate. Its public key must already be set, because the
  // "hash" key identifier is computed from it.
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  Extensao(x, &ctx, NID_basic_constraints, "critical,CA:TRUE");
  Extensao(x, &ctx, NID_key_usage, "critical,digitalSignature,keyCertSign");
  Extensao(x, &ctx, NID_subject_key_identifier, "hash");
  Extensao(x, &ctx, NID_subject_alt_name, nomesAlternativos.c_str());
  // The signature covers all the fields above, so any change to them must come before this call.
  X509_sign(x, chave, EVP_sha256());

  Tls tls;
  BIO *bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, x);
  tls.certificadoPem = Pem(bio);
  BIO_free(bio);
  bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, chave, nullptr, nullptr, 0, nullptr, nullptr);
  tls.chavePem = Pem(bio);
  BIO_free(bio);
  X509_free(x);
  EVP_PKEY_free(chave);
  return tls;
}

ServidorHTTPLocal::ServidorHTTPLocal(Tratador tratador, const Tls *tls) : tratador_(std::move(tratador)) {
  std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the test process
  if (tls) {
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    BIO *bio = BIO_new_mem_buf(tls->certificadoPem.data(), static_cast<int>(tls->certificadoPem.size()));
    X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    bio = BIO_new_mem_buf(tls->chavePem.data(), static_cast<int>(tls->chavePem.size()));
    EVP_PKEY *chave = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!cert || !chave || SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, chave) != 1)
      throw std::runtime_error("certificado de teste inválido");
    // The context holds its own references to the certificate and key, so these can go.
    X509_free(cert);
    EVP_PKEY_free(chave);
    ssl_ = ctx;
  }
  escuta_ = socket(AF_INET, SOCK_STREAM, 0);
  int um = 1;
  setsockopt(escuta_, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
  // Zero initialisation leaves the port at 0, which makes the system pick a free one; getsockname
  // reads it back below.
  sockaddr_in end{};
  end.sin_family = AF_INET;
  end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(escuta_, reinterpret_cast<sockaddr *>(&end), sizeof end) != 0 || listen(escuta_, 8) != 0)
    throw std::runtime_error("servidor de teste: porta indisponível");
  socklen_t tam = sizeof end;
  getsockname(escuta_, reinterpret_cast<sockaddr *>(&end), &tam);
  porta_ = ntohs(end.sin_port);
  // Started last, because the thread uses the handler, context and socket set up before it.
  thread_ = std::thread([this] { atende(); });
}

ServidorHTTPLocal::~ServidorHTTPLocal() {
  parar_ = true;
  // The thread must end before the socket and the context it uses are released.
  if (thread_.joinable()) thread_.join();
  close(escuta_);
  if (ssl_) SSL_CTX_free(static_cast<SSL_CTX *>(ssl_));
}

std::string ServidorHTTPLocal::url(const std::string &host) const {
  return std::string(ssl_ ? "https://" : "http://") + host + ":" + std::to_string(porta_);
}

std::vector<ServidorHTTPLocal::Pedido> ServidorHTTPLocal::pedidos() const {
  // Returns a copy under the lock, since the server thread may be appending meanwhile.
  std::lock_guard<std::mutex> l(mutex_);
  return pedidos_;
}

void ServidorHTTPLocal::atende() {
  while (!parar_) {
    pollfd p{escuta_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const int fd = accept(escuta_, nullptr, nullptr);
    if (fd < 0) continue;
    Conexao c;
    c.fd = fd;
    c.parar = &parar_;
    if (ssl_) {
      c.ssl = SSL_new(static_cast<SSL_CTX *>(ssl_));
      SSL_set_fd(c.ssl, fd);
      timeval limite{5, 0};  // a client that refuses our certificate just hangs up
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
      if (SSL_accept(c.ssl) != 1) {
        // OpenSSL's error queue belongs to the thread; leftovers would confuse SSL_get_error on
        // the next connection.
        ERR_clear_error();
        SSL_free(c.ssl);
        close(fd);
        continue;
      }
    }
    responde(c);
    if (c.ssl) {
      SSL_shutdown(c.ssl);
      SSL_free(c.ssl);
    }
    close(fd);
  }
}

void ServidorHTTPLocal::responde(Conexao &c) {
  std::string dados;
  char buf[16384];
  std::size_t fimCabecalho;
  // One deadline covers headers and body together, so a stalled client cannot hold the only thread
  // for long.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto le = [&]() {
    while (std::chrono::steady_clock::now() < limite && !parar_) {
      const long n = c.le(buf, sizeof buf);
      if (n == 0) return false;
      if (n > 0) {
        dados.append(buf, static_cast<std::size_t>(n));
        return true;
      }
    }
    return false;
  };
  while ((fimCabecalho = dados.find("\r\n\r\n")) == std::string::npos)
    if (!le()) return;

  Pedido pedido;
  std::size_t pos = dados.find("\r\n");
  const std::string primeira = dados.substr(0, pos);
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from position
  // 4.
  const std::size_t e1 = primeira.find(' '), e2 = primeira.rfind(' ');
  pedido.metodo = primeira.substr(0, e1);
  pedido.caminho = primeira.substr(e1 + 1, e2 - e1 - 1);
  // pos stays on the line break before the next header; the last header's own break is at
  // fimCabecalho, which ends the loop.
  while (pos < fimCabecalho) {
    const std::size_t prox = dados.find("\r\n", pos + 2);
    const std::string linha = dados.substr(pos + 2, prox - pos - 2);
    const std::size_t dp = linha.find(':');
    if (dp != std::string::npos) {
      std::string valor = linha.substr(dp + 1);
      valor.erase(0, valor.find_first_not_of(' '));
      // A repeated header keeps only its last value.
      pedido.cabecalhos[Minusculas(linha.substr(0, dp))] = valor;
    }
    pos = prox;
  }
  const std::string tamanho = pedido.cabecalho("content-length");
  const std::size_t esperado = tamanho.empty() ? 0 : std::stoul(tamanho);
  // Part of the body may have arrived with the headers. With the blank line found at 120 and a
  // length of 10, reading goes on until 134 bytes are held.
  while (dados.size() - (fimCabecalho + 4) < esperado)
    if (!le()) return;
  pedido.corpo = dados.substr(fimCabecalho + 4, esperado);
  {
    std::lock_guard<std::mutex> l(mutex_);
    // Recorded before the handler runs, so a client that has its answer finds the request listed.
    // The lock is released first, letting the handler call pedidos().
    pedidos_.push_back(pedido);
  }

  const Resposta r = tratador_(pedido);
  if (r.modo == Resposta::Modo::Pendura) {
    // Until the client gives up (it closes) or the server stops.
    while (!parar_ && c.le(buf, sizeof buf) != 0) {
    }
    return;
  }
  std::size_t anunciado = r.corpo.size();
  // A 20-byte body is announced as 120, so the client sees the connection end early.
  if (r.modo == Resposta::Modo::FechaAntes) anunciado += 100;
  if (r.modo == Resposta::Modo::Enorme) anunciado = r.tamanho;
  std::string cab = "HTTP/1.1 " + std::to_string(r.status) + " " + r.motivo + "\r\n";
  if (!r.tipo.empty()) cab += "Content-Type: " + r.tipo + "\r\n";
  for (const auto &[n, v] : r.cabecalhos) cab += n + ": " + v + "\r\n";
  cab += "Content-Length: " + std::to_string(anunciado) + "\r\nConnection: close\r\n\r\n";
  if (!c.escreve(cab)) return;
  if (r.modo == Resposta::Modo::Enorme) {
    const std::string bloco(65536, 'a');
    // The last block is cut to fit: 150000 bytes go as 65536, 65536 and 18928.
    for (std::size_t enviado = 0; enviado < r.tamanho; enviado += bloco.size())
      if (!c.escreve(bloco.substr(0, std::min(bloco.size(), r.tamanho - enviado)))) return;
    return;
  }
  c.escreve(r.corpo);
}

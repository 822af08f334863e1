#pragma once
// The local test server over TLS, for the clients that take nothing in clear (the web API, the
// mail API, the SOAP partners): one certificate for localhost and 127.0.0.1, made once per test
// program, trusted through ZynUtils::ConfiguracaoHTTP while the server lives (the bundle named
// before is named again afterwards). url() gives the https address.
#include <QByteArray>
#include <QString>
#include <QTemporaryFile>
#include <memory>
#include <utility>

#include "common/http/RequisicaoHTTP.h"
#include "tests/support/ServidorHTTPLocal.h"

namespace testsupport {

inline const ServidorHTTPLocal::Tls &TlsLocal() {
  static const ServidorHTTPLocal::Tls tls = ServidorHTTPLocal::CertificadoAutoassinado("DNS:localhost,IP:127.0.0.1");
  return tls;
}

// Trusts TlsLocal's certificate while it lives.
class ConfiancaTlsLocal {
 public:
  ConfiancaTlsLocal() : anterior_(ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA) {
    if (ca_.open()) {
      ca_.write(QByteArray::fromStdString(TlsLocal().certificadoPem));
      ca_.flush();
    }
    ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA = ca_.fileName();
  }
  ~ConfiancaTlsLocal() { ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA = anterior_; }
  ConfiancaTlsLocal(const ConfiancaTlsLocal &) = delete;
  ConfiancaTlsLocal &operator=(const ConfiancaTlsLocal &) = delete;

 private:
  QString anterior_;
  QTemporaryFile ca_;
};

}  // namespace testsupport

class ServidorHTTPSLocal : private testsupport::ConfiancaTlsLocal, public ServidorHTTPLocal {
 public:
  explicit ServidorHTTPSLocal(Tratador tratador) : ServidorHTTPLocal(std::move(tratador), &testsupport::TlsLocal()) {}
};

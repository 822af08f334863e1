#pragma once
// The client of a registered SOAP interface over HTTPS: builds the envelope of a call, posts it
// with the interface's SOAPAction, and reads the answer or the fault. An http endpoint is refused
// (EErroHTTP, status 0, nothing sent); TLS always verifies the server (common/http's rules); a call gives up after TempoTotalS and refuses an answer larger
// than TamanhoMaximoResposta. Calls are synchronous; one client may be used by one thread at a
// time.
#include "common/soap/Envelope.h"

namespace soap {

class TClienteSOAP {
 public:
  // Raises runtime::Exception when the interface is not registered.
  TClienteSOAP(const QString &interface, const QString &url);

  QString URL;
  int TempoTotalS = 120;
  qint64 TamanhoMaximoResposta = 16LL * 1024 * 1024;

  // One call. A fault raises its typed exception (see LeResposta); a failure of the transport
  // raises ZynUtils::EErroHTTP.
  TResultado Invoca(const QString &operacao, const std::vector<TArgumento> &argumentos) const;

  const TInterfaceInfo &Interface() const;

 private:
  QString interface_;
};

}  // namespace soap

#pragma once
// For the services that take signed documents, credentials or a client certificate (the tax
// authority, the payment hub, the data lake): only an https address is asked, so nothing of
// theirs travels in clear. The shared client itself takes any address (the web API, the SOAP
// partners and the middleware keep theirs).
#include <QString>

namespace ZynUtils {

// Whether URL names the https scheme (in any letter case).
bool EnderecoHTTPS(const QString &URL);
// Raises EErroHTTP (status 0, nothing sent) when URL is not an https address.
void ExigeHTTPS(const QString &URL);

}  // namespace ZynUtils

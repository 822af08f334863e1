#pragma once
// For the services that take signed documents, credentials, personal data or a client
// certificate: only an https address is asked, so nothing of theirs travels in clear. Every
// caller of the shared client checks its address: the tax authority, the payment hub, the data
// lake, the dealership system's web API (general requests, payroll, e-mail, customer lookup) and
// the SOAP partners. The shared client itself takes any address.
#include <QString>

namespace ZynUtils {

// Whether URL names the https scheme (in any letter case).
bool EnderecoHTTPS(const QString &URL);
// Raises EErroHTTP (status 0, nothing sent) when URL is not an https address.
void ExigeHTTPS(const QString &URL);

}  // namespace ZynUtils

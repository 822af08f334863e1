#pragma once
// A throw-away signing certificate made with the openssl command for the signing tests, and the
// xmlsec1 command as the outside judge of a signature. Nothing here is a key from elsewhere:
// each run makes its own in a temporary folder, removed with the object.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class CertificadoTeste {
 public:
  // A self-signed RSA-2048 certificate for Nome with its key, exported as PFX with Senha the
  // current way and the legacy way (RC2-40), and once without a password.
  explicit CertificadoTeste(const QString &Senha = QStringLiteral("segredo"),
                            const QString &Nome = QStringLiteral("Revenda Teste"));

  QString Erro;         // empty when everything was made; else the command that failed
  QString Senha;
  QString CertPEM;      // path of the certificate alone
  QString PFXModerno;
  QString PFXLegado;
  QString PFXSemSenha;
  QString Serie;        // upper-case hex, as the openssl command prints it
  QString CertBase64;   // the certificate's DER in Base64 on one line

 private:
  QTemporaryDir dir_;
};

// The xmlsec1 command's verification of Xml with CertPEM trusted; "" when it verifies, else what
// the command said. IdAttr holds its ID declarations, e.g. "Id" and "ns:infNFe" for
// --id-attr:Id ns:infNFe (pairs of attribute and element).
QString VerificaComXmlsec1(const QString &Xml, const QString &CertPEM, const QStringList &IdAttr = {});

// Runs Comando through /bin/sh; its standard output, and its exit code in *rc.
QByteArray ExecutaShell(const QString &Comando, int *rc = nullptr);

}  // namespace testsupport

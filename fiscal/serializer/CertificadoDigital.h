#pragma once
// The dealership's signing certificate: an X.509 certificate with its RSA private key, read from
// a PFX (PKCS#12) file with its password, or found by serial number in a repository. The key
// stays in memory: nothing here copies a key file anywhere. Failures raise runtime::Exception
// with a Portuguese message that never holds the password.

#include <QDate>
#include <QString>
#include <memory>

#include <openssl/types.h>

namespace NFeUtil {

class TCertificadoDigital {
 public:
  // Takes both; the certificate must belong to the key (raises otherwise).
  TCertificadoDigital(EVP_PKEY *Chave, X509 *Certificado);
  ~TCertificadoDigital();
  TCertificadoDigital(const TCertificadoDigital &) = delete;
  TCertificadoDigital &operator=(const TCertificadoDigital &) = delete;

  EVP_PKEY *Chave() const { return chave_; }              // owned here
  X509 *Certificado() const { return certificado_; }      // owned here
  QString SubjectName() const;   // "CN=..., OU=..., O=..., C=BR", most specific part first
  QString SerialNumber() const;  // upper-case hex, two digits per byte
  QDate ValidFromDate() const;
  QDate ValidToDate() const;
  QByteArray DER() const;        // the certificate alone, as written into KeyInfo

 private:
  EVP_PKEY *chave_;
  X509 *certificado_;
};

// A PFX file and its password. Files protected the old way (RC2-40, as older A1 certificates
// still are) load too: the legacy algorithms are enabled once per process for this.
std::unique_ptr<TCertificadoDigital> CarregaPFX(const QString &Caminho, const QString &Senha);
// The same from the file's bytes; Origem names the file in messages.
std::unique_ptr<TCertificadoDigital> LePFX(const QByteArray &Conteudo, const QString &Senha, const QString &Origem);

// Where a certificate is found by serial number when no PFX path with a password is given.
class TRepositorioCertificados {
 public:
  virtual ~TRepositorioCertificados() = default;
  // The certificate whose SerialNumber() equals pSerial exactly (case and blanks count), or null.
  virtual std::unique_ptr<TCertificadoDigital> BuscaPorSerie(const QString &pSerial) = 0;
};

// A folder of certificates kept without a password: PFX files (.pfx, .p12) with an empty
// password and PEM files (.pem) holding the certificate and its unencrypted key. Files that do
// not load are passed over; they are read in name order at every lookup.
class TRepositorioPasta final : public TRepositorioCertificados {
 public:
  explicit TRepositorioPasta(QString Pasta) : pasta_(std::move(Pasta)) {}
  std::unique_ptr<TCertificadoDigital> BuscaPorSerie(const QString &pSerial) override;

 private:
  QString pasta_;
};

}  // namespace NFeUtil

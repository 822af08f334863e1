/*
 * Loads a private key with its X.509 certificate from PFX or PEM bytes through OpenSSL and reads
 * the certificate's details. CarregaPFX hands a file's bytes to LePFX, which unpacks them and
 * builds a TCertificadoDigital; the folder lookup tries LePEM or LePFX file by file until a serial
 * number matches. The object owns both OpenSSL handles from the moment its constructor is entered.
 * ErroOpenSSL reports the oldest entry of OpenSSL's error queue, so failures handled quietly clear
 * that queue to keep stale entries out of a later message.
 */
#include "fiscal/serializer/CertificadoDigital.h"

#include <QDir>
#include <QFile>

#include <mutex>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include "platform/runtime/Exceptions.h"

namespace NFeUtil {

namespace {

// OpenSSL 3 keeps RC2-40 and the other old PKCS#12 ciphers in its "legacy" provider. Loading any
// provider by hand stops the default one from loading by itself, so both are loaded. A missing
// legacy module only means old files fail with OpenSSL's own reason.
void HabilitaAlgoritmosLegados() {
  static std::once_flag feito;
  std::call_once(feito, [] {
    OSSL_PROVIDER_load(nullptr, "default");
    OSSL_PROVIDER_load(nullptr, "legacy");
    // A failed legacy load leaves an entry in the queue, which ErroOpenSSL would later give as the
    // reason of an unrelated failure.
    ERR_clear_error();
  });
}

// The reason of the oldest error OpenSSL queued, and the queue emptied.
QString ErroOpenSSL() {
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  // Zero means the queue was empty; a code without a reason text is shown as its number below.
  if (!e) return QStringLiteral("erro desconhecido");
  const char *motivo = ERR_reason_error_string(e);
  return motivo ? QString::fromUtf8(motivo) : QStringLiteral("erro %1").arg(e);
}

struct LiberaBIO {
  void operator()(BIO *b) const { BIO_free(b); }
};
using BIOPtr = std::unique_ptr<BIO, LiberaBIO>;

QDate DataASN1(const ASN1_TIME *t) {
  struct tm tm {};
  // The null test must come first: ASN1_TIME_to_tm takes a null time as the current one. Failure
  // gives an invalid QDate.
  if (!t || !ASN1_TIME_to_tm(t, &tm)) return {};
  // tm counts years from 1900 and months from 0, so 125 and 0 become January 2025. The day is the
  // one in UTC.
  return QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// An encrypted PEM key must fail here, never ask for a password on the terminal.
int SemSenha(char *, int, int, void *) { return 0; }

std::unique_ptr<TCertificadoDigital> LePEM(const QByteArray &conteudo) {
  BIOPtr bio(BIO_new_mem_buf(conteudo.constData(), int(conteudo.size())));
  X509 *cert = bio ? PEM_read_bio_X509(bio.get(), nullptr, SemSenha, nullptr) : nullptr;
  // The first read moved past the certificate, so a new BIO starts again from the top and the key
  // may stand before or after it.
  bio.reset(BIO_new_mem_buf(conteudo.constData(), int(conteudo.size())));
  EVP_PKEY *chave = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, SemSenha, nullptr) : nullptr;
  if (!cert || !chave) {
    X509_free(cert);
    EVP_PKEY_free(chave);
    ERR_clear_error();
    return nullptr;
  }
  return std::make_unique<TCertificadoDigital>(chave, cert);
}

}  // namespace

TCertificadoDigital::TCertificadoDigital(EVP_PKEY *Chave, X509 *Certificado) : chave_(Chave), certificado_(Certificado) {
  // The destructor does not run when a constructor throws, so both handles are freed here; a
  // caller must not free them again.
  if (!chave_ || !certificado_ || X509_check_private_key(certificado_, chave_) != 1) {
    ERR_clear_error();
    EVP_PKEY_free(chave_);
    X509_free(certificado_);
    throw runtime::Exception(QStringLiteral("a chave privada não pertence ao certificado"));
  }
}

TCertificadoDigital::~TCertificadoDigital() {
  EVP_PKEY_free(chave_);
  X509_free(certificado_);
}

QString TCertificadoDigital::SubjectName() const {
  BIOPtr bio(BIO_new(BIO_s_mem()));
  if (!bio) return {};
  // DN_REV puts the most specific part first. Without ESC_MSB accented letters stay as UTF-8
  // instead of turning into escapes such as \C3\A3.
  const unsigned long flags =
      XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_DN_REV | XN_FLAG_FN_SN | (ASN1_STRFLGS_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  X509_NAME_print_ex(bio.get(), X509_get_subject_name(certificado_), 0, flags);
  char *dados = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &dados);
  // The bytes belong to the BIO, so they are copied before it is released on return.
  return QString::fromUtf8(dados, n);
}

QString TCertificadoDigital::SerialNumber() const {
  BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificado_), nullptr);
  char *hex = bn ? BN_bn2hex(bn) : nullptr;
  QString serie = hex ? QString::fromLatin1(hex) : QString();
  OPENSSL_free(hex);
  BN_free(bn);
  // A negative serial prints with a sign, dropped to leave hex digits only.
  if (serie.startsWith(u'-')) serie.remove(0, 1);
  return serie;
}

QDate TCertificadoDigital::ValidFromDate() const { return DataASN1(X509_get0_notBefore(certificado_)); }
QDate TCertificadoDigital::ValidToDate() const { return DataASN1(X509_get0_notAfter(certificado_)); }

QByteArray TCertificadoDigital::DER() const {
  unsigned char *der = nullptr;
  // Given a null pointer, i2d_X509 allocates the buffer itself, hence the OPENSSL_free after the
  // copy.
  const int n = i2d_X509(certificado_, &der);
  QByteArray r = n > 0 ? QByteArray(reinterpret_cast<const char *>(der), n) : QByteArray();
  OPENSSL_free(der);
  return r;
}

std::unique_ptr<TCertificadoDigital> LePFX(const QByteArray &Conteudo, const QString &Senha, const QString &Origem) {
  HabilitaAlgoritmosLegados();
  const auto falha = [&](const QString &motivo) {
    return runtime::Exception(QStringLiteral("não foi possível ler o certificado [%1]: %2").arg(Origem, motivo));
  };
  BIOPtr bio(BIO_new_mem_buf(Conteudo.constData(), int(Conteudo.size())));
  PKCS12 *p12 = bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr;
  if (!p12) throw falha(QStringLiteral("o arquivo não é um certificado PFX (%1)").arg(ErroOpenSSL()));
  const QByteArray senha = Senha.toUtf8();
  // PKCS12_parse tries the empty and the absent password by itself; a wrong password is told
  // apart here so the message says so.
  if (!senha.isEmpty() && !PKCS12_verify_mac(p12, senha.constData(), int(senha.size()))) {
    PKCS12_free(p12);
    ERR_clear_error();
    throw falha(QStringLiteral("senha incorreta"));
  }
  EVP_PKEY *chave = nullptr;
  X509 *cert = nullptr;
  STACK_OF(X509) *cadeia = nullptr;
  const int ok = PKCS12_parse(p12, senha.constData(), &chave, &cert, &cadeia);
  PKCS12_free(p12);
  // Only the certificate that goes with the key is kept; the others in the file are released.
  sk_X509_pop_free(cadeia, X509_free);
  if (!ok) throw falha(ErroOpenSSL());
  // PKCS12_parse also succeeds on a file that lacks the key or the certificate.
  if (!chave || !cert) {
    EVP_PKEY_free(chave);
    X509_free(cert);
    throw falha(QStringLiteral("o arquivo não traz o certificado com a sua chave privada"));
  }
  try {
    // No cleanup in the catch: the constructor has already freed both. The rethrow adds the file's
    // name to the message.
    return std::make_unique<TCertificadoDigital>(chave, cert);
  } catch (const runtime::Exception &e) {
    throw falha(e.Message());
  }
}

std::unique_ptr<TCertificadoDigital> CarregaPFX(const QString &Caminho, const QString &Senha) {
  QFile arquivo(Caminho);
  if (!arquivo.open(QIODevice::ReadOnly))
    throw runtime::Exception(
        QStringLiteral("não foi possível abrir o certificado [%1]: %2").arg(Caminho, arquivo.errorString()));
  return LePFX(arquivo.readAll(), Senha, Caminho);
}

std::unique_ptr<TCertificadoDigital> TRepositorioPasta::BuscaPorSerie(const QString &pSerial) {
  // An empty path would make QDir search the working directory.
  if (pasta_.isEmpty() || pSerial.isEmpty()) return nullptr;
  const QDir pasta(pasta_);
  const QStringList nomes =
      pasta.entryList({QStringLiteral("*.pfx"), QStringLiteral("*.p12"), QStringLiteral("*.pem")}, QDir::Files,
                      QDir::Name);
  for (const QString &nome : nomes) {
    QFile arquivo(pasta.filePath(nome));
    if (!arquivo.open(QIODevice::ReadOnly)) continue;
    const QByteArray conteudo = arquivo.readAll();
    std::unique_ptr<TCertificadoDigital> cert;
    try {
      // QDir's filters ignore case, so the suffix test does too. LePEM returns null for an
      // unreadable file while LePFX raises; both lead to the next file.
      cert = nome.endsWith(QLatin1String(".pem"), Qt::CaseInsensitive) ? LePEM(conteudo)
                                                                         : LePFX(conteudo, QString(), nome);
    } catch (const runtime::Exception &) {
      continue;  // a protected or foreign file is no candidate
    }
    // The first match in name order wins; a certificate that does not match is freed before the
    // next file is read.
    if (cert && cert->SerialNumber() == pSerial) return cert;
  }
  return nullptr;
}

}  // namespace NFeUtil

/*
 * Implements date, text and cipher helpers and holds the process's current QDUtils01. Date methods
 * check or parse their input first, and year-month texts pass through SplitYearMonth, so bad input
 * mostly ends in EConvertError. Cript and DeCript share a key that Key() derives from the secret
 * on first use and keeps until the secret changes. The secret therefore has to be set before the
 * first text is enciphered or deciphered.
 */
#include "platform/siblings/QDUtils01.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>

#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace siblings {
namespace {

using runtime::EConvertError;

// Normalises the database kind before it is compared, so " oracle " selects the ORACLE branch.
QString Kind(const QString &bancoDados) { return runtime::UpperCase(runtime::Trim(bancoDados)); }

void CheckDate(TDateTime data) {
  if (!runtime::IsValidDateTime(data))
    throw EConvertError(QStringLiteral("Data fora do intervalo válido: %1").arg(data));
}

// "yyyymm..." split into year, month and what follows; a clear error for anything else.
void SplitYearMonth(const QString &anoMes, int &ano, int &mes, QString &resto) {
  // Only the first six characters must be ASCII digits, which guarantees that both toInt calls
  // succeed. "20240517" gives 2024, 5 and "17"; "202413" is refused for its month and "000001" for
  // its year.
  const QString t = runtime::Trim(anoMes);
  bool ok = t.size() >= 6;
  for (int i = 0; ok && i < 6; ++i) ok = t[i] >= u'0' && t[i] <= u'9';
  if (ok) {
    ano = t.left(4).toInt();
    mes = t.mid(4, 2).toInt();
    resto = t.mid(6);
    ok = ano >= 1 && mes >= 1 && mes <= 12;
  }
  if (!ok) throw EConvertError(QStringLiteral("'%1' não é um ano/mês válido").arg(anoMes));
}

// Zero padding keeps the result at six digits, the width SplitYearMonth expects: year 987 and
// month 3 give "098703".
QString YearMonth(int ano, int mes) {
  return QStringLiteral("%1%2").arg(ano, 4, 10, QChar(u'0')).arg(mes, 2, 10, QChar(u'0'));
}

// Length in bytes of the SIV tag, which stands in front of the encrypted bytes in a stored text.
constexpr int kTagSize = 16;

// Owns the OpenSSL cipher and context for one operation and frees them on every exit, exceptions
// included. Either pointer may be null after a failed allocation or fetch, so users test both
// before the first call.
struct CipherCtx {
  EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, "AES-256-SIV", nullptr);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() {
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
  }
};

[[noreturn]] void CipherFailure() {
  throw runtime::Exception(QStringLiteral("Falha na criptografia de textos (OpenSSL)."));
}

}  // namespace

DefaultQDUtils01::DefaultQDUtils01(const runtime::FormatSettings &fs) : fs_(fs) {}
// Overwrites the secret and the derived key so that they do not linger in freed memory.
DefaultQDUtils01::~DefaultQDUtils01() {
  secret_.fill('\0');
  key_.fill('\0');
}

// Emptying key_ is what makes Key() derive again from the new secret; a key left in place would go
// on being used. An empty secret leaves both empty, and Cript and DeCript then raise.
void DefaultQDUtils01::SetCipherSecret(const QByteArray &secret) {
  std::lock_guard trava(keyMutex_);
  secret_.fill('\0');
  secret_.clear();
  key_.fill('\0');
  key_.clear();
  secret_ = QByteArray(secret.constData(), secret.size());  // a copy of its own, wiped when replaced
}

bool DefaultQDUtils01::HasCipherSecret() const { return !secret_.isEmpty(); }

const QByteArray &DefaultQDUtils01::Key() {
  std::lock_guard trava(keyMutex_);
  // Returns the key already derived, or an empty one when no secret is set; callers take empty to
  // mean "not configured".
  if (!key_.isEmpty() || secret_.isEmpty()) return key_;
  // HKDF-SHA256 turns a secret of any form into the two AES-256 keys that SIV takes.
  QByteArray key(64, '\0');
  EVP_PKEY_CTX *pctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  // Part of the derivation input: changing this text yields another key, and texts already
  // enciphered could no longer be read.
  static const char info[] = "Qelvadi QDUtils01 Cript";
  size_t len = static_cast<size_t>(key.size());
  // The chain stops at the first failing call, including a null context. Initialisation must come
  // before the parameters, and those before the derivation; the terminating zero of info is left
  // out.
  const bool ok =
      pctx && EVP_PKEY_derive_init(pctx) > 0 && EVP_PKEY_CTX_set_hkdf_md(pctx, EVP_sha256()) > 0 &&
      EVP_PKEY_CTX_set1_hkdf_key(pctx, reinterpret_cast<const unsigned char *>(secret_.constData()),
                                 static_cast<int>(secret_.size())) > 0 &&
      EVP_PKEY_CTX_add1_hkdf_info(pctx, reinterpret_cast<const unsigned char *>(info),
                                  sizeof info - 1) > 0 &&
      EVP_PKEY_derive(pctx, reinterpret_cast<unsigned char *>(key.data()), &len) > 0;
  EVP_PKEY_CTX_free(pctx);
  if (!ok) {
    // A failed derivation may have written part of the key, so the buffer is wiped and key_ stays
    // empty for another try.
    key.fill('\0');
    CipherFailure();
  }
  key_ = key;
  return key_;
}

QString DefaultQDUtils01::DataPSql(const QString &bancoDados, TDateTime data) {
  CheckDate(data);
  const QString kind = Kind(bancoDados);
  if (kind == u"ORACLE")
    return QStringLiteral("TO_DATE('%1', 'DD/MM/YYYY')")
        .arg(runtime::FormatDateTime(QStringLiteral("dd\"/\"mm\"/\"yyyy"), data));
  const QString iso = runtime::FormatDateTime(QStringLiteral("yyyy\"-\"mm\"-\"dd"), data);
  // Style 112 reads yyyymmdd, so 5 March 2024 becomes '20240305', which does not depend on the
  // server's date order.
  if (kind == u"SQLSERVER")
    return QStringLiteral("CONVERT(DATETIME, '%1', 112)")
        .arg(runtime::FormatDateTime(QStringLiteral("yyyymmdd"), data));
  if (kind == u"INTERBASE") return QStringLiteral("CAST('%1' AS DATE)").arg(iso);
  if (kind == u"DB2") return QStringLiteral("DATE('%1')").arg(iso);
  return QStringLiteral("DATE '%1'").arg(iso);
}

// Same choice of dialect as DataPSql, with the time added. In the patterns nn stands for minutes,
// and the separators are quoted to come out as written.
QString DefaultQDUtils01::DataHoraPSql(const QString &bancoDados, TDateTime data) {
  CheckDate(data);
  const QString kind = Kind(bancoDados);
  if (kind == u"ORACLE")
    return QStringLiteral("TO_DATE('%1', 'DD/MM/YYYY HH24:MI:SS')")
        .arg(runtime::FormatDateTime(QStringLiteral("dd\"/\"mm\"/\"yyyy hh\":\"nn\":\"ss"), data));
  const QString iso =
      runtime::FormatDateTime(QStringLiteral("yyyy\"-\"mm\"-\"dd hh\":\"nn\":\"ss"), data);
  if (kind == u"SQLSERVER")
    return QStringLiteral("CONVERT(DATETIME, '%1', 120)").arg(iso);
  if (kind == u"INTERBASE") return QStringLiteral("CAST('%1' AS TIMESTAMP)").arg(iso);
  // DB2 gets its own timestamp form: 14:30 on 5 March 2024 becomes '2024-03-05-14.30.00'.
  if (kind == u"DB2")
    return QStringLiteral("TIMESTAMP('%1')")
        .arg(runtime::FormatDateTime(QStringLiteral("yyyy\"-\"mm\"-\"dd\"-\"hh\".\"nn\".\"ss"), data));
  return QStringLiteral("TIMESTAMP '%1'").arg(iso);
}

// Takes the first day of the month and ignores further characters: "20240517" gives 1 May 2024.
TDateTime DefaultQDUtils01::AmPData(const QString &anoMes) {
  int ano, mes;
  QString resto;
  SplitYearMonth(anoMes, ano, mes, resto);
  return runtime::EncodeDate(ano, mes, 1);
}

int DefaultQDUtils01::DmaPAmd(const QString &data) {
  int y, m, d;
  runtime::DecodeDate(runtime::StrToDate(data, fs_), y, m, d);
  // Packs the date into decimal digits, so 5 March 2024 becomes 20240305 and the numbers sort by
  // date.
  return y * 10000 + m * 100 + d;
}

QString DefaultQDUtils01::AmPMesAno(const QString &anoMes) {
  int ano, mes;
  QString resto;
  SplitYearMonth(anoMes, ano, mes, resto);
  return QStringLiteral("%1/%2").arg(mes, 2, 10, QChar(u'0')).arg(ano, 4, 10, QChar(u'0'));
}

QString DefaultQDUtils01::SomaMesAnoMes(const QString &anoMes, int meses) {
  int ano, mes;
  QString resto;
  SplitYearMonth(anoMes, ano, mes, resto);
  // Counts months from zero, in 64 bits so that a large meses cannot overflow. "202411" plus 3 is
  // 24301, which splits into year 2025 and remainder 1, hence "202502". The limits below keep the
  // year within 1 to 9999.
  const qint64 total = static_cast<qint64>(ano) * 12 + (mes - 1) + meses;
  if (total < 12 || total >= 10000LL * 12)
    throw EConvertError(QStringLiteral("'%1' não é um ano/mês válido").arg(anoMes));
  return YearMonth(static_cast<int>(total / 12), static_cast<int>(total % 12) + 1) + resto;
}

TDateTime DefaultQDUtils01::SomaMes(TDateTime data, int meses) {
  CheckDate(data);
  return runtime::IncMonth(data, meses);
}

TDateTime DefaultQDUtils01::SomaAno(TDateTime data, int anos) {
  CheckDate(data);
  return runtime::IncYear(data, anos);
}

// Days are ignored: 31 January to 1 February counts as 1. The result is negative when data2 lies
// in an earlier month.
int DefaultQDUtils01::DifMes(TDateTime data1, TDateTime data2) {
  int y1, m1, d1, y2, m2, d2;
  runtime::DecodeDate(data1, y1, m1, d1);
  runtime::DecodeDate(data2, y2, m2, d2);
  return (y2 - y1) * 12 + (m2 - m1);
}

int DefaultQDUtils01::Ano(TDateTime data) { return runtime::YearOf(data); }
int DefaultQDUtils01::Mes(TDateTime data) { return runtime::MonthOf(data); }

// Gives the whole-day part of the TDateTime; an invalid date answers 0 instead of raising as
// CheckDate would.
int DefaultQDUtils01::Juliano(TDateTime data) {
  return runtime::IsValidDateTime(data) ? static_cast<int>(runtime::DateOf(data)) : 0;
}

QString DefaultQDUtils01::UltimoDiaStr(const QString &data) {
  return runtime::DateToStr(UltimoDiaTdt(runtime::StrToDate(data, fs_)), fs_);
}

TDateTime DefaultQDUtils01::UltimoDiaTdt(TDateTime data) {
  CheckDate(data);
  // The end of the month carries the day's last instant, so DateOf cuts the time off.
  return runtime::DateOf(runtime::EndOfTheMonth(data));
}

TDateTime DefaultQDUtils01::PrimeiroDiaTdt(TDateTime data) {
  CheckDate(data);
  return runtime::StartOfTheMonth(data);
}

bool DefaultQDUtils01::IsDate(const QString &texto) {
  TDateTime v;
  return runtime::TryStrToDate(texto, v, fs_);
}

bool DefaultQDUtils01::IsNumber(const QString &texto) {
  double v;
  return runtime::TryStrToFloat(texto, v, fs_);
}

// Compares UTF-16 units, so a codigo above 65535 matches nothing.
int DefaultQDUtils01::NumStr(const QString &texto, int codigo) {
  int n = 0;
  for (QChar c : texto)
    if (c.unicode() == codigo) ++n;
  return n;
}

QString DefaultQDUtils01::RetiraStrings(const QString &trecho, const QString &texto) {
  return runtime::StringReplace(texto, trecho, QString(), runtime::rfReplaceAll);
}

// The result is Base64 of the tag followed by the encrypted bytes: 5 bytes of UTF-8 become 21,
// then 28 characters. No nonce is used, so equal texts give equal results under the same key. The
// key test comes first, so even an empty text raises without a secret.
QString DefaultQDUtils01::Cript(const QString &texto) {
  const QByteArray &chave = Key();
  if (chave.isEmpty())
    throw runtime::Exception(QStringLiteral(
        "Chave de criptografia não configurada nesta instalação (QDUtils01)."));
  if (texto.isEmpty()) return QString();
  const QByteArray plain = texto.toUtf8();
  CipherCtx c;
  QByteArray out(kTagSize + plain.size(), '\0');
  int len = 0, fin = 0;
  auto *body = reinterpret_cast<unsigned char *>(out.data()) + kTagSize;
  // The text goes through in a single update, and the tag is read only after the final step, once
  // it has been computed.
  if (!c.cipher || !c.ctx ||
      EVP_EncryptInit_ex2(c.ctx, c.cipher, reinterpret_cast<const unsigned char *>(chave.constData()),
                          nullptr, nullptr) <= 0 ||
      EVP_EncryptUpdate(c.ctx, body, &len, reinterpret_cast<const unsigned char *>(plain.constData()),
                        static_cast<int>(plain.size())) <= 0 ||
      EVP_EncryptFinal_ex(c.ctx, body + len, &fin) <= 0 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_AEAD_GET_TAG, kTagSize, out.data()) <= 0)
    CipherFailure();
  return QString::fromLatin1(out.toBase64());
}

QString DefaultQDUtils01::DeCript(const QString &texto) {
  const QByteArray &chave = Key();
  if (chave.isEmpty())
    throw runtime::Exception(QStringLiteral(
        "Chave de criptografia não configurada nesta instalação (QDUtils01)."));
  if (texto.isEmpty()) return QString();
  auto decoded = QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  const QByteArray &data = decoded.decoded;
  // Cript leaves an empty text empty, so a valid input always holds at least one byte beyond the
  // tag.
  if (!decoded || data.size() <= kTagSize)
    throw runtime::Exception(QStringLiteral("Texto cifrado inválido."));
  CipherCtx c;
  QByteArray tag = data.left(kTagSize);
  QByteArray plain(data.size() - kTagSize, '\0');
  int len = 0, fin = 0;
  // The expected tag must be set before decryption, because SIV checks the text against it.
  if (!c.cipher || !c.ctx ||
      EVP_DecryptInit_ex2(c.ctx, c.cipher, reinterpret_cast<const unsigned char *>(chave.constData()),
                          nullptr, nullptr) <= 0 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_AEAD_SET_TAG, kTagSize, tag.data()) <= 0)
    CipherFailure();
  auto *p = reinterpret_cast<unsigned char *>(plain.data());
  // A failure here means altered data or another key, so it gets its own message and no decrypted
  // text is returned.
  if (EVP_DecryptUpdate(c.ctx, p, &len, reinterpret_cast<const unsigned char *>(data.constData()) + kTagSize,
                        static_cast<int>(plain.size())) <= 0 ||
      EVP_DecryptFinal_ex(c.ctx, p + len, &fin) <= 0)
    throw runtime::Exception(
        QStringLiteral("Texto cifrado inválido ou cifrado com outra chave."));
  return QString::fromUtf8(plain);
}

namespace {
std::unique_ptr<QDUtils01> &Current() {
  static std::unique_ptr<QDUtils01> library = std::make_unique<DefaultQDUtils01>();
  return library;
}
}  // namespace

QDUtils01 &CurrentQDUtils01() { return *Current(); }

// Assigning destroys the previous library, so references obtained from CurrentQDUtils01 must no
// longer be in use.
void SetQDUtils01(std::unique_ptr<QDUtils01> library) {
  Current() = library ? std::move(library) : std::make_unique<DefaultQDUtils01>();
}

// Does nothing when another implementation is installed. A fresh default starts without a secret,
// so call this after SetQDUtils01, not before.
void SetQDUtils01CipherSecret(const QByteArray &secret) {
  if (auto *d = dynamic_cast<DefaultQDUtils01 *>(Current().get())) d->SetCipherSecret(secret);
}

}  // namespace siblings

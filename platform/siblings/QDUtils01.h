#pragma once
// The sibling utility library QDUtils01: SQL date literals per database kind, month arithmetic,
// date and number tests and the reversible cipher of stored passwords. The system reaches it
// only through the ZynUtils wrappers; the process holds one current implementation (the default
// below unless a test or the start-up installs another), which must outlive its callers.

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/FormatSettings.h"

namespace siblings {

class QDUtils01 {
 public:
  virtual ~QDUtils01() = default;
  virtual QString DataPSql(const QString &bancoDados, TDateTime data) = 0;
  virtual QString DataHoraPSql(const QString &bancoDados, TDateTime data) = 0;
  virtual TDateTime AmPData(const QString &anoMes) = 0;
  virtual int DmaPAmd(const QString &data) = 0;
  virtual QString AmPMesAno(const QString &anoMes) = 0;
  virtual QString SomaMesAnoMes(const QString &anoMes, int meses) = 0;
  virtual TDateTime SomaMes(TDateTime data, int meses) = 0;
  virtual TDateTime SomaAno(TDateTime data, int anos) = 0;
  virtual int DifMes(TDateTime data1, TDateTime data2) = 0;
  virtual int Ano(TDateTime data) = 0;
  virtual int Mes(TDateTime data) = 0;
  virtual int Juliano(TDateTime data) = 0;
  virtual QString UltimoDiaStr(const QString &data) = 0;
  virtual TDateTime UltimoDiaTdt(TDateTime data) = 0;
  virtual TDateTime PrimeiroDiaTdt(TDateTime data) = 0;
  virtual bool IsDate(const QString &texto) = 0;
  virtual bool IsNumber(const QString &texto) = 0;
  virtual int NumStr(const QString &texto, int codigo) = 0;
  virtual QString RetiraStrings(const QString &trecho, const QString &texto) = 0;
  virtual QString Cript(const QString &texto) = 0;
  virtual QString DeCript(const QString &texto) = 0;
};

// Our own implementation. Date texts follow the given settings (the process's by default).
// SQL literals: ORACLE TO_DATE(.., 'DD/MM/YYYY[ HH24:MI:SS]'); SQLSERVER CONVERT(DATETIME, ..)
// with a language-independent style; INTERBASE CAST(.. AS DATE|TIMESTAMP); DB2 DATE()/TIMESTAMP();
// any other kind the SQL standard's DATE '..' / TIMESTAMP '..'.
// Year-month texts are "yyyymm" (further characters, such as a day, are carried along).
// Cript is AES-SIV (deterministic, authenticated) under a key derived from the installation's
// secret, written as Base64; without a secret it raises runtime::Exception.
class DefaultQDUtils01 : public QDUtils01 {
 public:
  explicit DefaultQDUtils01(const runtime::FormatSettings &fs = runtime::DefaultFormatSettings());
  ~DefaultQDUtils01() override;

  // The installation's cipher secret (any bytes; an empty one clears it).
  void SetCipherSecret(const QByteArray &secret);
  bool HasCipherSecret() const;

  QString DataPSql(const QString &bancoDados, TDateTime data) override;
  QString DataHoraPSql(const QString &bancoDados, TDateTime data) override;
  TDateTime AmPData(const QString &anoMes) override;
  int DmaPAmd(const QString &data) override;
  QString AmPMesAno(const QString &anoMes) override;
  QString SomaMesAnoMes(const QString &anoMes, int meses) override;
  TDateTime SomaMes(TDateTime data, int meses) override;
  TDateTime SomaAno(TDateTime data, int anos) override;
  int DifMes(TDateTime data1, TDateTime data2) override;  // months from data1 to data2
  int Ano(TDateTime data) override;
  int Mes(TDateTime data) override;
  int Juliano(TDateTime data) override;
  QString UltimoDiaStr(const QString &data) override;
  TDateTime UltimoDiaTdt(TDateTime data) override;
  TDateTime PrimeiroDiaTdt(TDateTime data) override;
  bool IsDate(const QString &texto) override;
  bool IsNumber(const QString &texto) override;
  int NumStr(const QString &texto, int codigo) override;
  QString RetiraStrings(const QString &trecho, const QString &texto) override;
  QString Cript(const QString &texto) override;
  QString DeCript(const QString &texto) override;

 private:
  // The key derived from the secret, at the first text enciphered or deciphered: deriving it is the
  // process's first use of the cipher library, whose start (its configuration and providers) costs
  // a few milliseconds that the program's start need not wait for.
  const QByteArray &Key();

  runtime::FormatSettings fs_;
  std::mutex keyMutex_;
  QByteArray secret_;  // the installation's secret, empty when not configured
  QByteArray key_;     // 64 bytes of AES-256-SIV key material derived from secret_, empty until needed
};

// The process's current library (a DefaultQDUtils01 until replaced).
QDUtils01 &CurrentQDUtils01();
// Installs another implementation (tests, start-up); null restores a fresh default.
void SetQDUtils01(std::unique_ptr<QDUtils01> library);
// Hands the installation's secret to the current library when it is the default one.
void SetQDUtils01CipherSecret(const QByteArray &secret);

}  // namespace siblings

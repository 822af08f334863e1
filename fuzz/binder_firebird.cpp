// fuzz-deps: qelvadi_platform
// The Firebird parameter binder on a real embedded database: values of any kind and content bound
// to parameters of every column type either run or are refused with DatabaseError, never a crash;
// a text that reads as a decimal amount is stored as exactly that amount, or refused.
#include "platform/data/FirebirdConnection.h"
#include "platform/data/ValueText.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

QString Arquivo() {
  return QDir::temp().filePath(QStringLiteral("qelvadi-fuzz-binder-%1.fdb").arg(getpid()));
}

data::Connection &Conexao() {
  static data::FirebirdConnection *c = [] {
    QFile::remove(Arquivo());
    data::ConnectionParams p;
    p.database = Arquivo();
    auto *nova = new data::FirebirdConnection(p);
    nova->CreateDatabase(false);
    nova->ExecuteDirect(QStringLiteral(
        "create table T (I integer, N numeric(18,2), P numeric(9,4), V varchar(40), D timestamp, "
        "B blob sub_type text, L boolean, F double precision, C char(3))"));
    std::atexit([] {
      delete c;
      QFile::remove(Arquivo());
    });
    return nova;
  }();
  return *c;
}

// One value from the fuzzer's bytes: its first byte picks the kind.
QVariant Valor(const QByteArray &b) {
  if (b.isEmpty()) return QVariant();
  const QByteArray resto = b.mid(1);
  switch (static_cast<unsigned char>(b[0]) % 6) {
    case 0: return QString::fromUtf8(resto);
    case 1: {
      double d = 0;
      std::memcpy(&d, resto.leftJustified(sizeof d, '\0').constData(), sizeof d);
      return d;
    }
    case 2: {
      qlonglong n = 0;
      std::memcpy(&n, resto.leftJustified(sizeof n, '\0').constData(), sizeof n);
      return n;
    }
    case 3: return !resto.isEmpty() && resto[0] & 1;
    case 4: return QDate(1899, 12, 30).addDays(resto.toLongLong() % 4000000);
    default: return QByteArray(resto);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  static const char *nomes[] = {"I", "N", "P", "V", "D", "B", "L", "F", "C"};
  static auto st = Conexao().Prepare(
      QStringLiteral("insert into T (I, N, P, V, D, B, L, F, C) values (:I, :N, :P, :V, :D, :B, :L, :F, :C)"));
  static auto le = Conexao().Prepare(QStringLiteral("select N from T"));
  const QList<QByteArray> partes =
      QByteArray(reinterpret_cast<const char *>(dados), static_cast<qsizetype>(tamanho)).split('\xff');
  QVariant n;
  for (int i = 0; i < 9; ++i) {
    const QVariant v = Valor(partes.value(i));
    if (i == 1) n = v;
    st->SetParam(QLatin1String(nomes[i]), v);
  }
  data::Connection &c = Conexao();
  c.StartTransaction();
  try {
    st->Execute();
    if (n.typeId() == QMetaType::QString && !n.toString().isEmpty()) {
      const auto esperado = data::valuetext::StrToScaled(QString(n.toString()).replace(u',', u'.'), 2);
      if (!esperado) std::abort();  // a text that is no amount must have been refused
      le->Execute();
      if (!le->Fetch() || le->GetInt64(0) != *esperado) std::abort();
      le->CloseCursor();
    }
  } catch (const data::DatabaseError &) {
  }
  c.Rollback();
  return 0;
}

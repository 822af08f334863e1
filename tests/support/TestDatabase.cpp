#include "tests/support/TestDatabase.h"

#include <utime.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cstdio>

#include "platform/data/DatabaseScripts.h"

namespace testsupport {

namespace {

QString TempName() {
  return QDir::temp().filePath(
      QStringLiteral("qelvadi-test-%1.fdb").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// Templates of schemas no test has used for a day go when a new one is made: each change of db/
// leaves one behind. A process that still wanted one that went builds it again (see TestDatabase).
void PodaModelos(const QDir &cache, const QString &novo) {
  const QDateTime limite = QDateTime::currentDateTime().addDays(-1);
  for (const QFileInfo &f : cache.entryInfoList({QStringLiteral("*.fdb")}, QDir::Files))
    if (f.absoluteFilePath() != novo && f.lastModified() < limite) QFile::remove(f.absoluteFilePath());
}

QString paths[2];

}  // namespace

// Building a database from db/ takes the engine a second or more, and every test runs in a
// process of its own; so tests copy a template kept in the temporary folder, named by a hash of
// the scripts it was built from (a changed script makes a new template).
QString ModeloBanco(bool seed) {
  QString &path = paths[seed ? 1 : 0];
  if (!path.isEmpty()) return path;
  const QString dbDir = data::DatabaseDirectory();
  QCryptographicHash hash(QCryptographicHash::Sha1);
  QStringList dirs{dbDir + QStringLiteral("/schema")};
  if (seed) dirs << dbDir + QStringLiteral("/seed");
  for (const QString &dir : dirs) {
    const QDir d(dir);
    for (const QString &name : d.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
      QFile f(d.filePath(name));
      if (f.open(QIODevice::ReadOnly)) {
        hash.addData(name.toUtf8());
        hash.addData(f.readAll());
      }
    }
  }
  const QDir cache(QDir::temp().filePath(QStringLiteral("qelvadi-db-cache")));
  cache.mkpath(QStringLiteral("."));
  const QString target = cache.filePath(QString::fromLatin1(hash.result().toHex()) +
                                        (seed ? QStringLiteral("-demo.fdb") : QStringLiteral(".fdb")));
  if (!QFile::exists(target)) {
    const QString p = TempName();
    data::CreateDatabaseOptions options;
    options.seed = seed;
    options.forcedWrites = false;
    try {
      data::CreateDatabaseFromScripts(p, options).reset();  // detached before it is copied
    } catch (...) {
      QFile::remove(p);
      throw;
    }
    // Another test process may have made it meanwhile; either copy is the same.
    if (std::rename(QFile::encodeName(p).constData(), QFile::encodeName(target).constData()) != 0)
      QFile::remove(p);
    PodaModelos(cache, target);
  } else {
    utime(QFile::encodeName(target).constData(), nullptr);  // in use: kept by the pruning
  }
  path = target;
  return path;
}

bool CopiaModelo(bool seed, const QString &Destino) {
  if (!QFile::copy(ModeloBanco(seed), Destino)) {
    paths[seed ? 1 : 0].clear();  // pruned meanwhile by another process: made again
    if (!QFile::copy(ModeloBanco(seed), Destino)) return false;
  }
  return QFile::setPermissions(Destino, QFile::ReadOwner | QFile::WriteOwner);
}

TestDatabase::TestDatabase(bool seed) {
  path_ = TempName();
  if (!CopiaModelo(seed, path_))
    throw data::DataError(QStringLiteral("Não foi possível copiar o banco de teste para '%1'").arg(path_));
  data::ConnectionParams params;
  params.database = path_;
  try {
    connection_ = data::CreateConnection(params);
    connection_->Open();
  } catch (...) {
    connection_.reset();
    QFile::remove(path_);
    throw;
  }
}

TestDatabase::~TestDatabase() {
  connection_.reset();
  QFile::remove(path_);
}

std::unique_ptr<data::Connection> TestDatabase::OpenAnother() const {
  auto c = data::CreateConnection(connection_->Params());
  c->Open();
  return c;
}

}  // namespace testsupport

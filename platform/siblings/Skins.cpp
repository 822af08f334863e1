/*
 * Offers skins as "name=resource" lines and turns such a resource back into bytes. A shared prefix
 * tells the two kinds apart: prefixed names stand for Qt styles, and others are read as file
 * paths.
 */
#include "platform/siblings/Skins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyleFactory>

#include "platform/os/SmallFile.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/Current.h"

namespace siblings {

namespace {

const QString kEstilo = QStringLiteral("style:");

QString PastaDe(const QString &Pasta) {
  return Pasta.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/skins") : Pasta;
}

}  // namespace

// Appends to Lista without clearing it: styles first, then the sheets sorted by name.
void DefaultSkins::AssignSkins(QStringList &Lista) {
  for (const QString &estilo : QStyleFactory::keys()) Lista << estilo + u'=' + kEstilo + estilo;
  const QFileInfoList folhas =
      QDir(PastaDe(Pasta)).entryInfoList({QStringLiteral("*.qss")}, QDir::Files | QDir::Readable, QDir::Name);
  // Only the last suffix is dropped, so "dark.blue.qss" is listed as "dark.blue".
  for (const QFileInfo &f : folhas) Lista << f.completeBaseName() + u'=' + f.absoluteFilePath();
}

QByteArray DefaultSkins::Resource(const QString &Nome) {
  if (Nome.startsWith(kEstilo)) return Nome.toUtf8();
  // Reading is capped at 4 MiB, and any status but Read raises.
  const os::SmallFile f = os::ReadSmallFile(Nome, 4 * 1024 * 1024);
  if (f.status != os::SmallFileStatus::Read)
    throw runtime::Exception(QStringLiteral("Recurso de skin não encontrado: ") + Nome);
  return f.bytes;
}

Skins &CurrentSkins() { return *CurrentLibrary<Skins, DefaultSkins>(); }

void SetSkins(std::unique_ptr<Skins> library) { InstallLibrary<Skins, DefaultSkins>(std::move(library)); }

}  // namespace siblings

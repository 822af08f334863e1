#pragma once
// Golden statement texts in tests/modules/fixtures/sql: the file's text (without its last line
// break), or a marker naming the missing file. With QELVADI_GRAVA_GOLDEN=1 the file is written
// again from Texto first.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

inline QString Golden(const QString &Nome, const QString &Texto) {
  const QString caminho =
      QDir(qEnvironmentVariable("QELVADI_SOURCE_DIR")).filePath(QStringLiteral("tests/modules/fixtures/sql/") + Nome);
  if (qEnvironmentVariableIsSet("QELVADI_GRAVA_GOLDEN")) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly)) f.write(Texto.toUtf8() + '\n');
  }
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<sem arquivo %1>").arg(caminho);
  return QString::fromUtf8(f.readAll()).chopped(1);
}

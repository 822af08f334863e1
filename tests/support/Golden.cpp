/*
 * Resolves the golden path below QELVADI_SOURCE_DIR, then either writes the text there and returns
 * before any comparison, or compares line by line. Both sides are split on line feeds, and the
 * result string carries the verdict.
 */
#include "tests/support/Golden.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace testsupport {

QString ConfereGolden(const QString &Texto, const QString &Relativo) {
  const QString caminho = QDir(qEnvironmentVariable("QELVADI_SOURCE_DIR")).filePath(Relativo);
  if (qEnvironmentVariable("QELVADI_GRAVA_GOLDEN") == u"1") {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(Texto.toUtf8()) < 0)
      return QStringLiteral("não foi possível gravar %1").arg(caminho);
    return QString();
  }
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly))
    return QStringLiteral("%1 não existe (QELVADI_GRAVA_GOLDEN=1 grava)").arg(caminho);
  const QStringList esperado = QString::fromUtf8(f.readAll()).split(u'\n');
  const QStringList obtido = Texto.split(u'\n');
  QStringList diferencas;
  // Past the end of the shorter list value() gives an empty string, so surplus text shows as a
  // difference; the report stops at 20.
  for (qsizetype i = 0; i < std::max(esperado.size(), obtido.size()) && diferencas.size() < 20; ++i) {
    const QString e = esperado.value(i), o = obtido.value(i);
    if (e != o) diferencas << QStringLiteral("linha %1: esperado [%2], obtido [%3]").arg(i + 1).arg(e, o);
  }
  return diferencas.join(u'\n');
}

}  // namespace testsupport

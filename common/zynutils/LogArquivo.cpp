#include "common/zynutils/LogArquivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace ZynUtils {

void ExcluiArquivosExcedentes(const QString &Mascara, int Maximo) {
  const QFileInfo mascara(Mascara);
  QString padrao = mascara.fileName();
  if (padrao == QLatin1String("*.*")) padrao = QStringLiteral("*");  // "all files", dotted or not
  const QDir pasta(mascara.path(), padrao, QDir::NoSort,
                   QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  QFileInfoList entradas = pasta.entryInfoList();
  if (entradas.size() <= Maximo) return;
  std::stable_sort(entradas.begin(), entradas.end(), [](const QFileInfo &a, const QFileInfo &b) {
    const QDateTime ma = a.lastModified(), mb = b.lastModified();
    return ma != mb ? ma < mb : a.fileName() < b.fileName();
  });
  const qsizetype excedentes = entradas.size() - std::max(Maximo, 0);
  for (qsizetype i = 0; i < excedentes; ++i) QFile::remove(entradas[i].filePath());
}

}  // namespace ZynUtils

#include "common/zynutils/LogArquivo.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

using namespace ZynUtils;

namespace {

void Envelhece(const QString &caminho, qint64 idadeSegundos) {
  const timespec t{static_cast<time_t>(QDateTime::currentSecsSinceEpoch() - idadeSegundos), 0};
  const timespec tempos[2] = {t, t};
  ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(caminho).constData(), tempos, 0), 0);
}

void CriaArquivo(const QString &caminho, qint64 idadeSegundos) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  f.close();
  Envelhece(caminho, idadeSegundos);
}

}  // namespace

TEST(ExcluiArquivosExcedentes, ApagaOsMaisAntigosPrimeiro) {
  QTemporaryDir tmp;
  QDir pasta(tmp.path());
  // Name order and age order differ, so a listing-order deletion would be caught.
  CriaArquivo(pasta.filePath("Log_a.txt"), 10);
  CriaArquivo(pasta.filePath("Log_b.txt"), 50);
  CriaArquivo(pasta.filePath("Log_c.txt"), 20);
  CriaArquivo(pasta.filePath("Log_d.txt"), 40);
  CriaArquivo(pasta.filePath("Log_e.txt"), 30);
  CriaArquivo(pasta.filePath("outro.txt"), 99);

  ExcluiArquivosExcedentes(pasta.filePath("Log_*.txt"), 3);
  EXPECT_EQ(pasta.entryList({"*.txt"}, QDir::Files, QDir::Name),
            QStringList({"Log_a.txt", "Log_c.txt", "Log_e.txt", "outro.txt"}));

  ExcluiArquivosExcedentes(pasta.filePath("Log_*.txt"), 3);  // three left: nothing to do
  EXPECT_EQ(pasta.entryList({"Log_*"}, QDir::Files).size(), 3);

  ExcluiArquivosExcedentes(pasta.filePath("*.*"), 0);
  EXPECT_TRUE(pasta.entryList(QDir::Files).isEmpty());
}

TEST(ExcluiArquivosExcedentes, PastaQueCasaComAMascaraContaComoApagada) {
  QTemporaryDir tmp;
  QDir pasta(tmp.path());
  ASSERT_TRUE(pasta.mkdir("Log_0"));
  Envelhece(pasta.filePath("Log_0"), 100);
  CriaArquivo(pasta.filePath("Log_1.txt"), 20);
  CriaArquivo(pasta.filePath("Log_2.txt"), 10);
  ExcluiArquivosExcedentes(pasta.filePath("Log_*"), 2);
  EXPECT_TRUE(pasta.exists("Log_0"));
  EXPECT_TRUE(pasta.exists("Log_1.txt"));
  EXPECT_TRUE(pasta.exists("Log_2.txt"));
}

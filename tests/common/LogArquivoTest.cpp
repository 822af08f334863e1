/*
 * Checks two ways of appending dated lines to a log, and the trimming of a folder to a number of
 * files, using real files in temporary folders. The helpers create files of a chosen age and read
 * or write raw bytes, so the expectations can cover line endings, encoding and sizes. The rotation
 * tests fill the log to about 500,000 bytes, write through GravaLogArquivo and then look for the
 * files moved aside beside it.
 */
#include "common/zynutils/LogArquivo.h"

#include "platform/runtime/Exceptions.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ZynUtils;

namespace {

// Sets both the access and the modification time to that many seconds before now, so a larger
// value means an older entry. It works on folders as well as files.
void Envelhece(const QString &caminho, qint64 idadeSegundos) {
  const timespec t{static_cast<time_t>(QDateTime::currentSecsSinceEpoch() - idadeSegundos), 0};
  const timespec tempos[2] = {t, t};
  ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(caminho).constData(), tempos, 0), 0);
}

void CriaArquivo(const QString &caminho, qint64 idadeSegundos) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  // Closed before the times are set: a buffered byte written later would bring the modification
  // time back to now.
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

  // Five files match and three may stay, so the two oldest go: b (50 s) and d (40 s). outro.txt is
  // older still, at 99 s, but lies outside the mask.
  ExcluiArquivosExcedentes(pasta.filePath("Log_*.txt"), 3);
  EXPECT_EQ(pasta.entryList({"*.txt"}, QDir::Files, QDir::Name),
            QStringList({"Log_a.txt", "Log_c.txt", "Log_e.txt", "outro.txt"}));

  ExcluiArquivosExcedentes(pasta.filePath("Log_*.txt"), 3);  // three left: nothing to do
  EXPECT_EQ(pasta.entryList({"Log_*"}, QDir::Files).size(), 3);

  // A limit of 0 keeps no matching file.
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
  // Three entries match against a limit of 2, so one is in excess: the folder, the oldest at 100
  // s. It uses up that single deletion yet stays on disk, so neither file is removed in its place.
  ExcluiArquivosExcedentes(pasta.filePath("Log_*"), 2);
  EXPECT_TRUE(pasta.exists("Log_0"));
  EXPECT_TRUE(pasta.exists("Log_1.txt"));
  EXPECT_TRUE(pasta.exists("Log_2.txt"));
}

namespace {

// A file that cannot be opened reads as empty, so callers cannot tell it from an empty one.
QByteArray Conteudo(const QString &caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so the bytes replace whatever the file held.
void Escreve(const QString &caminho, const QByteArray &bytes) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

TEST(GravaLog, AcrescentaUmaLinhaDatadaPorChamada) {
  QTemporaryDir tmp;
  const QString arq = tmp.filePath("logeis.txt");
  EXPECT_EQ(GravaLog(arq, "[Erro 2009] Nenhuma Revenda"), "NULL");
  EXPECT_EQ(GravaLog(arq, "ação"), "NULL");
  const QByteArray texto = Conteudo(arq);
  static const QRegularExpression linha(
      "^\\[\\d{2}/\\d{2}/\\d{4}\\] \\[\\d{2}:\\d{2}:\\d{2}\\] : ");
  const QList<QByteArray> linhas = texto.split('\n');
  // Two lines ended by CRLF split at \n into three parts: each line keeps its \r and the last part
  // is empty.
  ASSERT_EQ(linhas.size(), 3);
  EXPECT_TRUE(linha.match(QString::fromLatin1(linhas[0])).hasMatch()) << linhas[0].constData();
  EXPECT_TRUE(linhas[0].endsWith(" : [Erro 2009] Nenhuma Revenda\r"));
  EXPECT_TRUE(linhas[1].endsWith(" : a\xe7\xe3o\r"));  // ANSI code page, as the system wrote it
  // A new log is its owner's only: it may hold personal data.
  EXPECT_FALSE(QFile::permissions(arq) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));

  // A log whose last line was left open gets a line ending first, so the new entry starts on a
  // line of its own.
  Escreve(arq, "sem fim de linha");
  GravaLog(arq, "x");
  EXPECT_TRUE(Conteudo(arq).startsWith("sem fim de linha\r\n["));

  EXPECT_THROW(GravaLog(tmp.filePath("nao/existe/log.txt"), "x"), runtime::Exception);
}

TEST(GravaLogArquivo, LinhaComMilissegundosENuncaLevantaErro) {
  QTemporaryDir tmp;
  const QString arq = tmp.filePath("LogProcesso.txt");
  GravaLogArquivo(arq, "Retorno OK ", "nota 12");
  static const QRegularExpression linha(
      "^\\d{4}/\\d{2}/\\d{2} - \\d{2}:\\d{2}:\\d{2}:\\d{3} : Retorno OK nota 12\r\n$");
  EXPECT_TRUE(linha.match(QString::fromLatin1(Conteudo(arq))).hasMatch()) << Conteudo(arq).constData();
  // The folder does not exist, a case in which GravaLog raises.
  EXPECT_NO_THROW(GravaLogArquivo(tmp.filePath("nao/existe/log.txt"), "a", "b"));
}

TEST(GravaLogArquivo, GiraOArquivoNoLimiteSemPerderLinhas) {
  QTemporaryDir tmp;
  QDir pasta(tmp.path());
  const QString arq = pasta.filePath("LogProcesso.txt");

  // 499999 bytes before the call do not cause a rotation, even though the 32 bytes of the new line
  // take the file to 500031.
  Escreve(arq, QByteArray(499999, 'x'));
  GravaLogArquivo(arq, "a", "b");
  EXPECT_TRUE(pasta.entryList({"Log2*.txt"}).isEmpty());
  EXPECT_GT(QFileInfo(arq).size(), 499999);

  // Three rotations in a row, likely within one millisecond: each full file keeps its own name.
  for (int i = 0; i < 3; ++i) {
    Escreve(arq, QByteArray(500200, 'x'));
    GravaLogArquivo(arq, "ultima ", QString::number(i));
    // The move comes after the write: the full file leaves with the new line at its end, and no
    // log exists until the next call.
    EXPECT_FALSE(QFile::exists(arq));
  }
  const QStringList girados = pasta.entryList({"Log2*.txt"}, QDir::Files, QDir::Name);
  ASSERT_EQ(girados.size(), 3);
  static const QRegularExpression nome("^Log\\d{17}\\.txt$");
  // Sorted by name, the files must also be in the order of rotation, since file i has to end with
  // line i.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(nome.match(girados[i]).hasMatch()) << qPrintable(girados[i]);
    EXPECT_TRUE(Conteudo(pasta.filePath(girados[i])).endsWith(" : ultima " + QByteArray::number(i) + "\r\n"));
  }

  GravaLogArquivo(arq, "nova", "");
  EXPECT_LT(QFileInfo(arq).size(), 100);
}

// Two programs writing one log at once, both over the limit: every line of each is found once, in
// the log or in a file moved aside, and no file moved aside is overwritten by the other's.
TEST(GravaLogArquivo, DoisProgramasGirandoAoMesmoTempoNaoPerdemLinhas) {
  QTemporaryDir tmp;
  QDir pasta(tmp.path());
  const QString arq = pasta.filePath("LogProcesso.txt");
  // The log starts at 499992 bytes, so the first rotation comes early in the run.
  Escreve(arq, QByteArray(499990, 'x') + "\r\n");
  constexpr int kLinhas = 8000;  // about 640 KB between the two: rotations while both write
  auto escreve = [&](const char *quem) {
    for (int i = 0; i < kLinhas; ++i) GravaLogArquivo(arq, QString::fromLatin1(quem), QString::number(i));
  };
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    escreve("filho ");
    // Leaves at once without running destructors: returning normally would let the child delete
    // the temporary folder that the parent still uses.
    _exit(0);
  }
  escreve("pai ");
  int estado = 0;
  ASSERT_EQ(waitpid(filho, &estado, 0), filho);
  ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);

  QMap<QByteArray, int> vistas;
  int girados = 0;
  for (const QString &nome : pasta.entryList({"*.txt"}, QDir::Files)) {
    if (nome != u"LogProcesso.txt") ++girados;
    for (const QByteArray &linha : Conteudo(pasta.filePath(nome)).split('\n')) {
      const qsizetype p = linha.indexOf(" : ");
      // The key is what follows the first separator, without the \r, such as "pai 12". The x
      // filler has no separator and is not counted.
      if (p >= 0) ++vistas[linha.mid(p + 3).trimmed()];
    }
  }
  EXPECT_GE(girados, 1);
  for (const char *quem : {"pai ", "filho "})
    for (int i = 0; i < kLinhas; ++i)
      ASSERT_EQ(vistas.value(QByteArray(quem) + QByteArray::number(i)), 1) << quem << i;
}

// A full disk: the processing log loses that line and raises nothing; the start-up log raises.
TEST(GravaLogArquivo, DiscoCheioNaoLevantaErro) {
  // This device opens normally and refuses each write for lack of space, so the failure comes from
  // writing and not from opening.
  if (!QFile::exists("/dev/full")) GTEST_SKIP() << "sem /dev/full";
  EXPECT_NO_THROW(GravaLogArquivo("/dev/full", "a", "b"));
  EXPECT_THROW(GravaLog("/dev/full", "x"), runtime::Exception);
}

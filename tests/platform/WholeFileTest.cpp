// Replacing a file whole: a new file that cannot reach the disk whole (the process's file-size
// limit stands for a full disk) leaves the old file as it was and no scrap beside it, both for a
// write in one go and for a streamed write committed at the end; with room, the file is replaced.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>

#include "platform/os/WholeFile.h"
#include "platform/os/WriteFailure.h"

namespace {

QByteArray Conteudo(const QString &caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// Runs `corpo` with files limited to `bytes` (writes past it fail with EFBIG, not a signal).
template <typename F>
void ComLimite(rlim_t bytes, F corpo) {
  struct rlimit anterior {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &anterior), 0);
  const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limite = anterior;
  limite.rlim_cur = bytes;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
  const auto restaura = qScopeGuard([&] {
    setrlimit(RLIMIT_FSIZE, &anterior);
    std::signal(SIGXFSZ, sinal);
  });
  corpo();
}

}  // namespace

TEST(WholeFile, ANewFileCutShortNeverReplacesTheOld) {
  QTemporaryDir pasta;
  const QString caminho = pasta.filePath(QStringLiteral("controle.txt"));
  const QByteArray antigo("linha antiga\r\n"), novo(200, 'n');
  struct Caso {
    const char *nome;
    std::function<bool(QString &)> grava;
  };
  const Caso casos[] = {
      {"de uma vez", [&](QString &erro) { return os::WriteWholeFile(caminho, novo, &erro); }},
      {"em partes", [&](QString &erro) {
         QSaveFile f(caminho);
         if (!f.open(QIODevice::WriteOnly)) return false;
         f.write(novo.left(100));
         f.write(novo.mid(100));
         return os::CommitWhole(f, &erro);
       }},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    ASSERT_TRUE(os::WriteWholeFile(caminho, antigo));
    ComLimite(16, [&] {
      QString erro;
      EXPECT_FALSE(c.grava(erro));
      EXPECT_EQ(erro, QStringLiteral("o arquivo passou do tamanho máximo permitido pelo sistema"));
    });
    EXPECT_EQ(Conteudo(caminho), antigo);
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("controle.txt")});

    QString erro;
    EXPECT_TRUE(c.grava(erro)) << erro.toStdString();
    EXPECT_EQ(Conteudo(caminho), novo);
  }
  EXPECT_FALSE(os::WriteWholeFile(pasta.filePath(QStringLiteral("nao-existe/x.txt")), novo));
}

// Past the file-size limit a process that does not ignore SIGXFSZ is killed without a word; the
// program ignores it at start-up, and the write then fails with a reason.
TEST(WholeFile, FileSizeLimitIsAFailureWithAReasonNotADeath) {
  // Each death test's child runs this body again and ends without destructors: it writes in the
  // parent's folder, named in the environment, rather than make one of its own and leave it behind.
  static constexpr char kPasta[] = "QELVADI_TESTE_PASTA_LIMITE";
  std::optional<QTemporaryDir> propria;
  QString base = qEnvironmentVariable(kPasta);
  if (base.isEmpty()) {
    base = propria.emplace().path();
    qputenv(kPasta, QFile::encodeName(base));
  }
  const auto esquece = qScopeGuard([&] {
    if (propria) qunsetenv(kPasta);
  });
  const QString caminho = QDir(base).filePath(QStringLiteral("grande.csv"));
  const auto grava = [&](bool ignora) {
    if (ignora) os::IgnoreFileSizeSignal();
    struct rlimit limite {};
    getrlimit(RLIMIT_FSIZE, &limite);
    limite.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &limite);
    QString erro;
    const bool gravou = os::WriteWholeFile(caminho, QByteArray(64 * 1024, 'x'), &erro);
    std::_Exit(!gravou && erro.contains(QStringLiteral("tamanho máximo")) ? 0 : 1);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(grava(false), ::testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EXIT(grava(true), ::testing::ExitedWithCode(0), "");
}

// A full disk is named as such, whatever Qt made of it.
TEST(WholeFile, FullDiskIsNamed) {
  QFile cheio(QStringLiteral("/dev/full"));
  ASSERT_TRUE(cheio.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  errno = 0;
  EXPECT_EQ(cheio.write("x", 1), -1);
  const int err = errno;
  EXPECT_EQ(err, ENOSPC);
  EXPECT_TRUE(os::WriteFailure(err, cheio.errorString()).startsWith(QStringLiteral("disco cheio")));
  struct {
    int err;
    const char *qt, *esperado;
  } casos[] = {
      {ENOSPC, "", "disco cheio (não há espaço livre no dispositivo)"},
      {EDQUOT, "Disk quota exceeded", "disco cheio (a cota de disco do usuário se esgotou)"},
      {EFBIG, "File too large", "o arquivo passou do tamanho máximo permitido pelo sistema"},
      {EACCES, "Permission denied", "Permission denied"},
      {0, "Unknown error", "erro de gravação sem causa informada"},
  };
  for (const auto &c : casos)
    EXPECT_EQ(os::WriteFailure(c.err, QString::fromUtf8(c.qt)), QString::fromUtf8(c.esperado)) << c.err;
}

// A large file replaced: the new bytes are in place and nothing else is left in the folder, a
// reader that had the old file open still reads the old bytes to the end, and a second large save
// right after finds the target as the first left it. A FIFO where the file goes does not stop the
// save (it would block a plain open for reading until some writer came).
TEST(WholeFile, ReplacingALargeFileLeavesOnlyTheNewOne) {
  QTemporaryDir pasta;
  const QString caminho = pasta.filePath(QStringLiteral("grande.csv"));
  const QByteArray antigo(3 << 20, 'a'), novo((2 << 20) + 7, 'n'), terceiro((1 << 20) + 1, 't');
  ASSERT_TRUE(os::WriteWholeFile(caminho, antigo));
  QFile leitor(caminho);
  ASSERT_TRUE(leitor.open(QIODevice::ReadOnly));
  QString erro;
  ASSERT_TRUE(os::WriteWholeFile(caminho, novo, &erro)) << erro.toStdString();
  EXPECT_EQ(Conteudo(caminho), novo);
  EXPECT_EQ(leitor.readAll(), antigo);
  ASSERT_TRUE(os::WriteWholeFile(caminho, terceiro, &erro)) << erro.toStdString();
  EXPECT_EQ(Conteudo(caminho), terceiro);
  EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("grande.csv")});

  const QString fifo = pasta.filePath(QStringLiteral("fila"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_TRUE(os::WriteWholeFile(fifo, novo, &erro)) << erro.toStdString();
  EXPECT_EQ(Conteudo(fifo), novo);
}

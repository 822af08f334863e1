// Replacing a file whole: a new file that cannot reach the disk whole (the process's file-size
// limit stands for a full disk) leaves the old file as it was and no scrap beside it, both for a
// write in one go and for a streamed write committed at the end; with room, the file is replaced.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <csignal>
#include <sys/resource.h>

#include "platform/os/WholeFile.h"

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
      EXPECT_FALSE(erro.isEmpty());
    });
    EXPECT_EQ(Conteudo(caminho), antigo);
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("controle.txt")});

    QString erro;
    EXPECT_TRUE(c.grava(erro)) << erro.toStdString();
    EXPECT_EQ(Conteudo(caminho), novo);
  }
  EXPECT_FALSE(os::WriteWholeFile(pasta.filePath(QStringLiteral("nao-existe/x.txt")), novo));
}

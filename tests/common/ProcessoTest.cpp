#include "common/zynutils/Processo.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>

using namespace ZynUtils;

TEST(ExecutaEAguarda, DevolveOCodigoDeSaidaDoFilho) {
  struct {
    const char *linha;
    int codigo;
  } casos[] = {
      {"true", 0},
      {"sh -c \"exit 7\"", 7},
      {"sh -c \"kill -9 $$\"", 128 + 9},
      {"/nao/existe/programa", ENOENT},
      {"programa-que-nao-existe-em-lugar-algum --x", ENOENT},
      {"", EINVAL},
  };
  for (const auto &c : casos) EXPECT_EQ(ExecutaEAguarda(c.linha, 1), c.codigo) << c.linha;
}

TEST(ExecutaEAguarda, UsaOAmbienteEAPastaDoChamador) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  const QString marca = pasta.filePath("ok");
  qputenv("QELVADI_TESTE_EXECUTA", marca.toUtf8());
  EXPECT_EQ(ExecutaEAguarda("sh -c \"touch $QELVADI_TESTE_EXECUTA\"", 1), 0);
  qunsetenv("QELVADI_TESTE_EXECUTA");
  EXPECT_TRUE(QFile::exists(marca));
}

TEST(ExecutaEAguarda, TempoEsgotadoEncerraOFilhoEOsNetos) {
  QTemporaryDir pasta;
  const QString marca = pasta.filePath("neto");
  QElapsedTimer relogio;
  relogio.start();
  // The grandchild would leave a mark shortly after if ending the child left it running.
  const QString linha =
      QStringLiteral("sh -c \"(sleep 0.4; touch %1) & sleep 30\"").arg(marca);
  EXPECT_EQ(ExecutaEAguarda(linha, 1, 100), kExecucaoTempoEsgotado);
  EXPECT_LT(relogio.elapsed(), 400);
  QThread::msleep(700);
  EXPECT_FALSE(QFile::exists(marca));
}

TEST(RetornaNomeModulo, ApontaParaOProprioPrograma) {
  const QString nome = RetornaNomeModulo();
  EXPECT_TRUE(nome.endsWith("test_common")) << qPrintable(nome);
  EXPECT_GT(RetornaMemoriaUsada(), 0);
  LiberaMemoria();
}

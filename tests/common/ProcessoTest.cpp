#include "common/zynutils/Processo.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>

using namespace ZynUtils;

// The answer is 0 whenever the process started; its exit code comes apart. Not starting answers the
// system's error code, and waits for nothing.
TEST(ExecutaEAguarda, ZeroQuandoIniciaEOCodigoDeSaidaAParte) {
  struct {
    const char *linha;
    int resultado, codigo;
  } casos[] = {
      {"true", 0, 0},
      {"sh -c \"exit 7\"", 0, 7},
      {"sh -c \"kill -9 $$\"", 0, 128 + 9},
      {"/nao/existe/programa", ENOENT, ENOENT},
      {"programa-que-nao-existe-em-lugar-algum --x", ENOENT, ENOENT},
      {"", EINVAL, EINVAL},
  };
  for (const auto &c : casos) {
    int codigo = -99;
    EXPECT_EQ(ExecutaEAguarda(c.linha, 1, &codigo), c.resultado) << c.linha;
    EXPECT_EQ(codigo, c.codigo) << c.linha;
  }
  EXPECT_EQ(ExecutaEAguarda("sh -c \"exit 3\"", 1), 0) << "no out value asked";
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

// When the wait runs out the answer is still 0 and the child goes on (a browser started through
// it must stay open).
TEST(ExecutaEAguarda, TempoEsgotadoDeixaOFilhoRodando) {
  QTemporaryDir pasta;
  const QString marca = pasta.filePath("depois");
  QElapsedTimer relogio;
  relogio.start();
  int codigo = -99;
  EXPECT_EQ(ExecutaEAguarda(QStringLiteral("sh -c \"sleep 0.4; touch %1\"").arg(marca), 1, &codigo, 100), 0);
  EXPECT_EQ(codigo, kExecucaoAindaRodando);
  EXPECT_LT(relogio.elapsed(), 400);
  for (int i = 0; i < 100 && !QFile::exists(marca); ++i) QThread::msleep(50);
  EXPECT_TRUE(QFile::exists(marca));
}

TEST(RetornaNomeModulo, ApontaParaOProprioPrograma) {
  const QString nome = RetornaNomeModulo();
  EXPECT_TRUE(nome.endsWith("test_common")) << qPrintable(nome);
  EXPECT_GT(RetornaMemoriaUsada(), 0);
  LiberaMemoria();
}

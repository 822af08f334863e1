// What the program block prepares before the main form: icon and the cipher secret, with the
// installation's own secret taking the place of the built-in one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>

#include "app/Inicio.h"
#include "common/zynutils/QDUtils01.h"
#include "core/config/Instalacao.h"
#include "platform/siblings/QDUtils01.h"

namespace {

struct Instalacao {
  QTemporaryDir dir;
  Instalacao() { Configuracao::DefineDiretorioExecutavel(dir.path()); }
  ~Instalacao() {
    Configuracao::DefineDiretorioExecutavel({});
    siblings::SetQDUtils01CipherSecret({});
  }
};

TEST(Inicio, IconeESegredoDaCifraPadraoOuDaInstalacao) {
  Instalacao inst;
  siblings::SetQDUtils01CipherSecret({});
  Inicio::PreparaAplicacao(*qApp);
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  const QString padrao = ZynUtils::Cript(QStringLiteral("senha"));  // raises without a secret
  EXPECT_EQ(ZynUtils::DeCript(padrao), "senha");

  QFile conf(inst.dir.path() + "/qelvadi.conf");
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.write(QByteArray("[Instalacao]\n") + Inicio::kChaveCifra + "=segredo proprio\n");
  conf.close();
  Inicio::PreparaAplicacao(*qApp);
  const QString proprio = ZynUtils::Cript(QStringLiteral("senha"));
  EXPECT_NE(proprio, padrao);
  EXPECT_EQ(ZynUtils::DeCript(proprio), "senha");
}

}  // namespace

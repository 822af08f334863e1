// The program's own dlopen: an ICU name the loader cannot find fails at once, with the loader's
// error; a name it can find, and every other name, goes to the loader as before; where the search
// reaches folders the answer does not read (LD_LIBRARY_PATH), the loader searches itself. The
// embedded engine still finds its ICU through it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>

#include "app/processo/BuscaIcu.h"
#include "tests/support/TestDatabase.h"

namespace {

// The path of a loaded library whose file name starts with Prefixo (empty when none).
std::string Carregada(const char *Prefixo) {
  struct TBusca {
    const char *prefixo;
    std::string achada;
  } busca{Prefixo, {}};
  dl_iterate_phdr(
      [](dl_phdr_info *info, size_t, void *dados) {
        auto *b = static_cast<TBusca *>(dados);
        const char *base = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
        if (base && std::strncmp(base + 1, b->prefixo, std::strlen(b->prefixo)) == 0) b->achada = info->dlpi_name;
        return 0;
      },
      &busca);
  return busca.achada;
}

std::string Base(const std::string &Caminho) { return Caminho.substr(Caminho.rfind('/') + 1); }

const char *const kFilho = "QELVADI_BUSCAICU_FILHO";
const char *const kSoNaPasta = "libicuqelvaditeste.so.1";

}  // namespace

TEST(BuscaIcu, NomeAusenteFalhaComOErroDoCarregadorEOPresenteCarrega) {
  if (qEnvironmentVariableIsSet(kFilho)) GTEST_SKIP();
  ASSERT_TRUE(BuscaIcu::Ativa());
  // Qt's own ICU is loaded in every process of the program: the engine ends its search on it.
  const std::string icu = Carregada("libicuuc.so.");
  ASSERT_FALSE(icu.empty());
  const long antes = BuscaIcu::Recusados();
  struct TCaso {
    std::string nome;
    bool carrega;
  } casos[] = {
      {"libicuuc.so.4_19", false},  // the first names of the engine's list
      {"libicuuc.so.419", false},
      {"libicui18n.so.5", false},
      {kSoNaPasta, false},
      {Base(icu), true},
      {"libz.so.1", true},  // not ICU: the loader's own search
  };
  long recusas = 0;
  for (const TCaso &c : casos) {
    SCOPED_TRACE(c.nome);
    dlerror();
    void *h = dlopen(c.nome.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (c.carrega) {
      ASSERT_NE(h, nullptr) << dlerror();
      dlclose(h);
    } else {
      EXPECT_EQ(h, nullptr);
      const char *erro = dlerror();
      ASSERT_NE(erro, nullptr);
      EXPECT_NE(std::strstr(erro, c.nome.c_str()), nullptr) << erro;
      ++recusas;
    }
  }
  EXPECT_EQ(BuscaIcu::Recusados() - antes, recusas);
}

// A library found only in a folder of LD_LIBRARY_PATH: in a process started with it, the loader
// searches and finds it.
TEST(BuscaIcu, ComLdLibraryPathOCarregadorProcuraSozinho) {
  if (qEnvironmentVariableIsSet(kFilho)) {
    EXPECT_FALSE(BuscaIcu::Ativa());
    void *h = dlopen(kSoNaPasta, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    dlclose(h);
    EXPECT_EQ(BuscaIcu::Recusados(), 0);
    return;
  }
  QTemporaryDir pasta;
  const std::string zlib = Carregada("libz.so.");
  ASSERT_FALSE(zlib.empty());
  ASSERT_TRUE(QFile::copy(QString::fromStdString(zlib), pasta.filePath(kSoNaPasta)));
  QProcess filho;
  auto ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert("LD_LIBRARY_PATH", pasta.path());
  ambiente.insert(kFilho, "1");
  filho.setProcessEnvironment(ambiente);
  filho.setProcessChannelMode(QProcess::MergedChannels);
  filho.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=BuscaIcu.ComLdLibraryPathOCarregadorProcuraSozinho"});
  ASSERT_TRUE(filho.waitForFinished(60000));
  const QByteArray saida = filho.readAll();
  EXPECT_EQ(filho.exitCode(), 0) << saida.constData();
  EXPECT_TRUE(saida.contains("[  PASSED  ] 1 test")) << saida.constData();
}

// The engine searches ICU when a connection first needs it, through the program's dlopen, and
// still finds the installed one: text goes in and comes back whole.
TEST(BuscaIcu, MotorEncontraOIcuInstalado) {
  if (qEnvironmentVariableIsSet(kFilho)) GTEST_SKIP();
  testsupport::TestDatabase db;
  auto st = db.Connection().Prepare(QStringLiteral("select upper(cast('ação' as varchar(10) character set utf8)) "
                                                   "from RDB$DATABASE"));
  st->Execute();
  ASSERT_TRUE(st->Fetch());
  EXPECT_EQ(st->GetValue(0).toString(), QStringLiteral("AÇÃO"));
  EXPECT_GT(BuscaIcu::Recusados(), 0);
}

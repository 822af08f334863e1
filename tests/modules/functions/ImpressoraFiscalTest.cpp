// The fiscal printer checks on a real database and a control file in a scratch folder: each
// refusal with its message, the rebuilding of a damaged control file when the printer's counters
// allow it, and the last Z reduction's data.
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "common/zynutils/QDUtils01.h"
#include "modules/functions/ImpressoraFiscal.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/QDUtils01.h"
#include "tests/modules/FuncoesGeraisFixture.h"

using namespace ImpressoraFiscal;

namespace {

const QString kSerie = QStringLiteral("BE0911SC56A1B2");
const QString kMD5 = QStringLiteral("0123456789abcdef0123456789abcdef");

class ImpressoraFiscalBanco : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    siblings::SetQDUtils01CipherSecret("segredo-de-teste");
    apl.SetsPbCodigoMD5(kMD5);
    pasta = dir.path() + '/';
    Executa(QStringLiteral("insert into FIN_CAIXA (EMPRESA, REVENDA, CAIXA, IMPRESSORA, PASTA_ARQ_CRIPTOGRF_ECF) "
                           "values (1, 2, 5, 3, '%1')").arg(pasta));
    // Counters: 10 Z reductions, 2 restarts, gross sales 500.
    Executa(QStringLiteral("insert into FAT_IMPRESSORA_FISCAL (EMPRESA, REVENDA, IMPRESSORA, NUMERO_SERIE, "
                           "VAL_GRANDE_TOTAL_ECF, CREDUCOES_Z, NUM_CRO, VENDA_BRUTA) values (1, 2, 3, '%1', 1234.5, "
                           "10, 2, 500)").arg(kSerie));
  }
  void TearDown() override {
    siblings::SetQDUtils01CipherSecret({});
    FuncoesBanco::TearDown();
  }
  QString Arquivo() const { return pasta + "Imp_A1B2.txt"; }
  void Grava(const QStringList &Linhas) {
    QFile f(Arquivo());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((Linhas.join("\r\n") + "\r\n").toUtf8());
  }
  QStringList Lidas() {
    QFile f(Arquivo());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
  }
  QStringList Correto() { return {ZynUtils::Cript(kSerie), ZynUtils::Cript(TextoGT(1234.5)), kMD5}; }
  void Reducao(const char *Data, int Z, int CRO, double Venda) {
    Executa(QStringLiteral("insert into FAT_IMP_FISCAL_REDUCAOZ (EMPRESA, REVENDA, IMPRESSORA, DTA_REDUCAO, NUM_COO, "
                           "CREDUCOES_Z, NUM_CRO, VENDA_BRUTA) values (1, 2, 3, '%1', 77, %2, %3, %4)")
                .arg(QLatin1String(Data)).arg(Z).arg(CRO).arg(Venda));
  }
  bool Confere() {
    cb.textos.clear();
    return ImpressoraFiscalOK("5", &cb);
  }
  QString Mensagem() const { return cb.textos.value(0); }

  QTemporaryDir dir;
  QString pasta;
};

}  // namespace

TEST(TextoGT, TwoDecimalsWithoutSeparatorPaddedTo18) {
  EXPECT_EQ(TextoGT(1234.5), "000000000000123450");
  EXPECT_EQ(TextoGT(0), "000000000000000000");
}

TEST_F(ImpressoraFiscalBanco, RegistrationAndFileRefusals) {
  EXPECT_FALSE(ImpressoraFiscalOK("9", &cb));  // a register without a printer: nothing said
  EXPECT_TRUE(cb.textos.isEmpty());

  EXPECT_FALSE(Confere());  // the file is missing
  EXPECT_TRUE(Mensagem().startsWith("mtWarning#$#[Erro 2417] Arquivo de controle")) << Mensagem().toStdString();
  EXPECT_TRUE(Mensagem().contains("[" + Arquivo() + "]"));

  Executa("update FAT_IMPRESSORA_FISCAL set VAL_GRANDE_TOTAL_ECF = null");
  EXPECT_FALSE(Confere());
  EXPECT_TRUE(Mensagem().startsWith("mtWarning#$#Verifique se os seguintes campos")) << Mensagem().toStdString();
}

TEST_F(ImpressoraFiscalBanco, AgreeingFileAndTheMD5Line) {
  Reducao("2026-06-10", 10, 2, 500);  // no restart since
  Grava(Correto());
  EXPECT_TRUE(Confere());
  EXPECT_TRUE(cb.textos.isEmpty());

  Grava({Correto()[0], Correto()[1], "outro md5"});
  EXPECT_TRUE(Confere());  // not a PAF-ECF dealership: the MD5 is not compared
  apl.SetUsaPAFECF(true);
  EXPECT_FALSE(Confere());
  EXPECT_TRUE(Mensagem().startsWith("mtWarning#$#[Erro 2625] Número do MD5 \r\n [outro md5]")) << Mensagem().toStdString();
}

TEST_F(ImpressoraFiscalBanco, WrongSerialAndEmptySerialLineRebuilt) {
  Grava({ZynUtils::Cript("OUTRA"), Correto()[1], kMD5});
  EXPECT_FALSE(Confere());
  EXPECT_TRUE(Mensagem().startsWith("mtWarning#$#[Erro 2526] Série criptografada, lida do arquivo [" + Arquivo() +
                                    "] Série = [OUTRA]"))
      << Mensagem().toStdString();

  // An empty first line is rebuilt when the printer's counters equal its last Z reduction's;
  // lines 2 and 3 are not looked at.
  Grava({"", "lixo", "lixo"});
  EXPECT_FALSE(Confere());  // no Z reduction yet: counters 0 differ
  Reducao("2026-06-10", 10, 2, 500);
  EXPECT_TRUE(Confere());
  EXPECT_EQ(Lidas(), Correto());
}

TEST_F(ImpressoraFiscalBanco, GrandTotalMismatchAndRestartOfOperation) {
  Reducao("2026-06-10", 10, 2, 500);
  Grava({Correto()[0], ZynUtils::Cript(TextoGT(999)), kMD5});
  EXPECT_FALSE(Confere());
  EXPECT_TRUE(Mensagem().startsWith("mtWarning#$#[Erro 2420] Valor da Grande Total (GT) criptografado, lido do "
                                    "arquivo [" + Arquivo() + "]  Valor = [000000000000099900]"))
      << Mensagem().toStdString();

  // A tampered line that does not decipher is refused the same way, shown as it stands.
  Grava({Correto()[0], "nao-cifrado", kMD5});
  EXPECT_FALSE(Confere());
  EXPECT_TRUE(Mensagem().contains("Valor = [nao-cifrado]"));

  Executa("update FAT_IMPRESSORA_FISCAL set NUM_CRO = 3");  // restarted since the reduction
  EXPECT_TRUE(Confere());
  EXPECT_EQ(Lidas(), Correto());
}

TEST_F(ImpressoraFiscalBanco, ZReductionOfTheProcessingDate) {
  Grava({Correto()[0], Correto()[1], "qualquer"});
  QString data, z, coo, cro, venda;
  RetornaDadosUltimaRedZVeltra("3", data, z, coo, cro, venda);
  EXPECT_EQ(QStringList({z, coo, cro, venda}), QStringList({"0", "0", "0", "0"}));
  EXPECT_EQ(runtime::StrToDateTime(data), 0);

  Reducao("2026-06-01", 8, 1, 400);
  Reducao("2026-06-15", 10, 2, 500);
  RetornaDadosUltimaRedZVeltra("3", data, z, coo, cro, venda);
  EXPECT_EQ(QStringList({z, coo, cro}), QStringList({"10", "77", "2"}));
  EXPECT_EQ(runtime::StrToDateTime(data), apl.DataProcessamento());
  EXPECT_FALSE(Confere());
  EXPECT_EQ(Mensagem(), QStringLiteral("mtWarning#$#Redução Z já foi emitida para o dia de hoje! Não será mais "
                                       "possível gerar novos DAV´s ou Pré-vendas!"));
}

// Right after the day's Z reduction the printer's counters equal that reduction's, which is what
// lets a damaged control file be rebuilt: the rebuild must not open the closed day again. The
// refusal leaves the file as it was.
TEST_F(ImpressoraFiscalBanco, RebuildNeverReopensTheDayOfAZReduction) {
  struct Caso {
    const char *nome;
    QStringList arquivo;
    int cro;
  };
  const Caso casos[] = {
      {"linha da serie vazia", {"", "lixo", "lixo"}, 2},
      {"GT diferente apos reinicio", {ZynUtils::Cript(kSerie), ZynUtils::Cript(TextoGT(999)), kMD5}, 3},
  };
  Reducao("2026-06-01", 8, 1, 400);
  Reducao("2026-06-15", 10, 2, 500);  // the processing date
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    Executa(QStringLiteral("update FAT_IMPRESSORA_FISCAL set NUM_CRO = %1").arg(c.cro));
    Grava(c.arquivo);
    EXPECT_FALSE(Confere());
    EXPECT_EQ(Mensagem(), QStringLiteral("mtWarning#$#Redução Z já foi emitida para o dia de hoje! Não será mais "
                                         "possível gerar novos DAV´s ou Pré-vendas!"));
    EXPECT_EQ(Lidas(), QStringList(c.arquivo).filter(QRegularExpression(".")));
  }
  // On a later day the same file is rebuilt and accepted.
  Executa("delete from FAT_IMP_FISCAL_REDUCAOZ where DTA_REDUCAO = '2026-06-01'");
  Executa("update FAT_IMP_FISCAL_REDUCAOZ set DTA_REDUCAO = '2026-06-14'");
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    Executa(QStringLiteral("update FAT_IMPRESSORA_FISCAL set NUM_CRO = %1").arg(c.cro));
    Grava(c.arquivo);
    EXPECT_TRUE(Confere());
    EXPECT_EQ(Lidas(), Correto());
  }
}

// A rebuild that cannot be written whole (here the file-size limit of the process stands for a
// full disk) fails loudly and leaves the old control file as it was, with no scrap beside it.
TEST_F(ImpressoraFiscalBanco, ControlFileSurvivesAFailedRebuild) {
  const QStringList antigo = {Correto()[0], ZynUtils::Cript(TextoGT(999)), kMD5};
  Grava(antigo);
  {
    struct rlimit anterior {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &anterior), 0);
    const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit pequeno = anterior;
    pequeno.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &pequeno), 0);
    const auto restaura = qScopeGuard([&] {
      setrlimit(RLIMIT_FSIZE, &anterior);
      std::signal(SIGXFSZ, sinal);
    });
    EXPECT_THROW(AtualizaVendaBrutaEcf(pasta, kSerie, 1234.5), runtime::Exception);
  }
  EXPECT_EQ(Lidas(), antigo);
  EXPECT_EQ(QDir(pasta).entryList(QDir::Files), QStringList({"Imp_A1B2.txt"}));

  AtualizaVendaBrutaEcf(pasta, kSerie, 1234.5);
  EXPECT_EQ(Lidas(), Correto());
}

// Gross sales with cents compare as amounts, whatever text the database gives for them.
TEST_F(ImpressoraFiscalBanco, GrossSalesWithCentsAllowTheRebuild) {
  Executa("update FAT_IMPRESSORA_FISCAL set VENDA_BRUTA = 45.9");
  Reducao("2026-06-10", 10, 2, 45.9);
  Grava({"", "lixo", "lixo"});
  EXPECT_TRUE(Confere()) << Mensagem().toStdString();
  EXPECT_EQ(Lidas(), Correto());
}

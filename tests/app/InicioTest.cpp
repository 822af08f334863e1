// What the program block prepares before the main form: icon and the cipher secret, with the
// installation's own secret taking the place of the built-in one, and the fiscal XML signer that
// the users module signs with (checked by the xmlsec1 command).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <functional>

#include "app/Inicio.h"
#include "common/zynutils/ChaveCifra.h"
#include "common/zynutils/QDUtils01.h"
#include "common/soap/Registros.h"
#include "core/configuracao/Instalacao.h"
#include "integrations/soap/ContratosSOAP.h"
#include "modules/general/ServicosGerais.h"
#include "modules/general/udmGeral1.h"
#include "modules/general/udmGeralBD.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/QDUtils01.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/CertificadoTeste.h"

namespace {

struct Instalacao {
  QTemporaryDir dir;
  Instalacao() { Configuracao::DefineDiretorioExecutavel(dir.path()); }
  ~Instalacao() {
    Configuracao::DefineDiretorioExecutavel({});
    siblings::SetQDUtils01CipherSecret({});
    ZynUtils::DefineChaveCifraPadrao(false);
    ZynUtils::DefineChaveCifraCurta(false);
  }
};

// Warnings written while it lives.
struct Avisos {
  static inline QStringList lidos;
  QtMessageHandler anterior;
  Avisos() : anterior(qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &, const QString &m) {
      if (t == QtWarningMsg) lidos << m;
    })) {
    lidos.clear();
  }
  ~Avisos() { qInstallMessageHandler(anterior); }
};

TEST(Inicio, IconeESegredoDaCifraPadraoOuDaInstalacao) {
  Instalacao inst;
  siblings::SetQDUtils01CipherSecret({});
  Avisos avisos;
  Inicio::PreparaAplicacao(*qApp);
  // The built-in secret is known to anyone with the source: the log says so.
  ASSERT_EQ(Avisos::lidos.size(), 1);
  EXPECT_TRUE(Avisos::lidos[0].startsWith(QLatin1String(Inicio::kChaveCifra))) << Avisos::lidos[0].toStdString();
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  const QString padrao = ZynUtils::Cript(QStringLiteral("senha"));  // raises without a secret
  EXPECT_EQ(ZynUtils::DeCript(padrao), "senha");
  // Under the built-in secret what is stored reads, but no new secret is stored: the message
  // names the setting and where it goes.
  try {
    ZynUtils::CriptSegredo(QStringLiteral("senha"));
    ADD_FAILURE() << "a secret was enciphered for storing under the built-in key";
  } catch (const runtime::Exception &e) {
    for (const char *parte : {"CHAVE_CRIPTOGRAFIA", "qelvadi.conf", "[Instalacao]", "QELVADI_CHAVE_CRIPTOGRAFIA"})
      EXPECT_TRUE(e.Message().contains(QLatin1String(parte))) << parte;
  }

  QFile conf(inst.dir.path() + "/qelvadi.conf");
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.write(QByteArray("[Instalacao]\n") + Inicio::kChaveCifra + "=q3JmX0uV8Zr2yLw7Tn5Kc1Hd9Bp4Fs6A\n");
  conf.close();
  Avisos::lidos.clear();
  Inicio::PreparaAplicacao(*qApp);
  EXPECT_TRUE(Avisos::lidos.isEmpty());
  const QString proprio = ZynUtils::Cript(QStringLiteral("senha"));
  EXPECT_NE(proprio, padrao);
  EXPECT_EQ(ZynUtils::DeCript(proprio), "senha");
  EXPECT_EQ(ZynUtils::CriptSegredo(QStringLiteral("senha")), proprio);

  // A key of its own shorter than 32 characters is refused for storing, as the built-in one is;
  // what is stored under it still reads. 32 characters are enough.
  for (const QByteArray &chave : {QByteArray("1"), QByteArray(31, 'k'), QByteArray(32, 'k')}) {
    SCOPED_TRACE(chave.size());
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write(QByteArray("[Instalacao]\n") + Inicio::kChaveCifra + "=" + chave + "\n");
    conf.close();
    Avisos::lidos.clear();
    Inicio::PreparaAplicacao(*qApp);
    const bool curta = chave.size() < 32;
    EXPECT_EQ(Avisos::lidos.size(), curta ? 1 : 0);
    EXPECT_EQ(ZynUtils::DeCript(ZynUtils::Cript(QStringLiteral("senha"))), "senha");
    try {
      ZynUtils::CriptSegredo(QStringLiteral("senha"));
      EXPECT_FALSE(curta) << "a secret was enciphered for storing under a short key";
    } catch (const runtime::Exception &e) {
      EXPECT_TRUE(curta);
      for (const char *parte : {"CHAVE_CRIPTOGRAFIA", "32 caracteres", "openssl rand -base64 32", "qelvadi.conf"})
        EXPECT_TRUE(e.Message().contains(QLatin1String(parte))) << parte;
    }
  }
}

// The SOAP contracts are registered at start-up, in the namespaces the installation names.
TEST(Inicio, ContratosSOAPRegistradosComOsHostsDaInstalacao) {
  Instalacao inst;
  QFile conf(inst.dir.path() + "/qelvadi.conf");
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.write(QByteArray("[Instalacao]\n") + ContratosSOAP::kHostSMS + "=api.sms.local\n" +
             ContratosSOAP::kDominioParceiro + "=parceiro.local\n");
  conf.close();
  Inicio::PreparaAplicacao(*qApp);
  const soap::TRegistroInterfaces &r = soap::RegistroInterfaces();
  ASSERT_TRUE(r.Interface(QStringLiteral("SmsService")));
  EXPECT_EQ(r.Interface(QStringLiteral("SmsService"))->ns, QStringLiteral("http://api.sms.local/services/soap/v1/sms"));
  ASSERT_TRUE(r.Interface(QStringLiteral("VendaPortType")));
  EXPECT_EQ(r.Interface(QStringLiteral("StatusPortType"))->ns, QStringLiteral("http://ws.parceiro.local"));
  ASSERT_TRUE(r.Interface(QStringLiteral("IQuorOssGM")));
  QFile::remove(inst.dir.path() + "/qelvadi.conf");
  Inicio::PreparaAplicacao(*qApp);
  EXPECT_EQ(r.Interface(QStringLiteral("SmsService"))->ns, QStringLiteral("http://sms.example.com/services/soap/v1/sms"));
}

class AssinaturaInstalada : public ConexaoBanco {
 protected:
  void TearDown() override {
    ServicosGerais::InstalaAssinadorXml(nullptr);
    qunsetenv("QELVADI_PASTA_CERTIFICADOS");
    ConexaoBanco::TearDown();
  }
  void Revenda(int revenda, const QString &caminho, const QString &senha, const QString &serie) {
    auto outra = db.OpenAnother();
    auto st = outra->Prepare(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, PATH_CERTIFICADO, "
                                            "PASSWORD_CERTIFICADO, NFE_CERTIFICADO) values (1, :R, :P, :S, :N)"));
    st->SetParam(QStringLiteral("R"), revenda);
    st->SetParam(QStringLiteral("P"), caminho);
    st->SetParam(QStringLiteral("S"), senha.isEmpty() ? QString() : ZynUtils::Cript(senha));
    st->SetParam(QStringLiteral("N"), serie);
    st->Execute();
  }
  Instalacao inst;
};

TEST_F(AssinaturaInstalada, ExecutaAssinaturaAssinaComOPFXOuPelaSerieNaPasta) {
  const testsupport::CertificadoTeste cert;
  ASSERT_TRUE(cert.Erro.isEmpty()) << cert.Erro.toStdString();
  const QString pasta = inst.dir.filePath(QStringLiteral("certificados"));
  ASSERT_TRUE(QDir().mkpath(pasta));
  ASSERT_TRUE(QFile::copy(cert.PFXSemSenha, pasta + QStringLiteral("/revenda.pfx")));
  Inicio::PreparaAplicacao(*qApp);
  Revenda(2, cert.PFXLegado, cert.Senha, QStringLiteral("outra serie"));
  Revenda(3, QString(), QString(), cert.Serie);

  TdmGeral1 m;
  const QString xml = QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
                                     "Id=\"NFe1\"><emit><xNome>Revenda</xNome></emit></infNFe></NFe>");
  const QStringList idAttr = {QStringLiteral("Id"), QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe")};
  for (int revenda : {2, 3}) {
    apl.SetRevenda(revenda);
    const QByteArray assinado = m.ExecutaAssinatura(xml, QStringLiteral("infNFe"));
    ASSERT_FALSE(assinado.isEmpty()) << revenda;
    EXPECT_EQ(testsupport::VerificaComXmlsec1(QString::fromLatin1(assinado), cert.CertPEM, idAttr), QString())
        << revenda;
  }
  // The folder is the installation's to choose.
  qputenv("QELVADI_PASTA_CERTIFICADOS", inst.dir.filePath(QStringLiteral("vazia")).toUtf8());
  Inicio::PreparaAplicacao(*qApp);
  EXPECT_TRUE(m.ExecutaAssinatura(xml, QStringLiteral("infNFe")).isEmpty());
}

// The part selection as the program prepares it: the cost price and the free stock of each row
// come from the stock rules installed at start-up, not from a hook a test sets.
class SelecaoDePecasDaPartida : public ConexaoBanco {
 protected:
  void TearDown() override {
    udmGeralBD::Disponivel = nullptr;
    udmGeralBD::CalculaPrecoCusto = nullptr;
    ConexaoBanco::TearDown();
  }
  Instalacao inst;
};

TEST_F(SelecaoDePecasDaPartida, PrecoDeCustoEDisponivelDaLinha) {
  Inicio::PreparaAplicacao(*qApp);
  for (const char *sql : {
           "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, PRECO_PUBLICO_ATUAL) "
           "values (1, 10, 'A-10', 100)",
           "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, PRECO_PUBLICO_ATUAL) "
           "values (1, 11, 'A-11', 40)",
           // 50 / 3 = 16.666...: the average cost to the cent; 1 unit reserved for the workshop.
           "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, QTD_ORCADA) "
           "values (1, 2, 10, 3, 50, 1)",
           // Nothing in stock: no cost.
           "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE) "
           "values (1, 2, 11, 0, 30)",
       })
    Executa(QString::fromUtf8(sql));
  // The fields prepared ahead, or by the dataset's first open: the same rows either way.
  for (const bool adiante : {true, false}) {
    SCOPED_TRACE(adiante ? "preparados antes" : "preparados na abertura");
    TdmGeralBD bd;
    bd.sPbValorizacao = QStringLiteral("B");
    if (adiante) bd.PreparaCampos();
    bd.cdsSelPeca.SetCommandText(
        udmGeralBD::ComandoSelPeca(QStringLiteral("where PIE.EMPRESA = 1 and PIRJ.REVENDA = 2 order by PIE.ITEM_ESTOQUE")));
    bd.cdsSelPeca.Open();
    ASSERT_FALSE(bd.cdsSelPeca.IsEmpty());
    auto valor = [&bd](const char *campo) { return bd.cdsSelPeca.FieldValues(QString::fromLatin1(campo)).toDouble(); };
    bd.cdsSelPeca.First();
    EXPECT_DOUBLE_EQ(valor("PRC_CUSTO"), 16.67);
    EXPECT_DOUBLE_EQ(valor("DISPONIVEL"), 2);
    bd.cdsSelPeca.Next();
    ASSERT_FALSE(bd.cdsSelPeca.Eof());
    EXPECT_DOUBLE_EQ(valor("PRC_CUSTO"), 0);
    EXPECT_DOUBLE_EQ(valor("DISPONIVEL"), 0);
  }
}

// A structure the database cannot give fails where it is read: the same message whether the
// fields are prepared ahead or by the first open, and the next open tries again.
TEST_F(SelecaoDePecasDaPartida, EstruturaQueFalhaFalhaNaAberturaComAMesmaMensagem) {
  Inicio::PreparaAplicacao(*qApp);
  Executa(QStringLiteral("drop table PEC_ITEM_ALTERNATIVO"));
  const auto mensagem = [](const std::function<void()> &f) {
    try {
      f();
    } catch (const std::exception &e) {
      return QString::fromUtf8(e.what());
    }
    return QString();
  };
  QString adiante;
  {
    TdmGeralBD bd;
    adiante = mensagem([&] { bd.PreparaCampos(); });
    EXPECT_FALSE(bd.dtsspreparados);
  }
  ASSERT_TRUE(adiante.contains(QStringLiteral("PEC_ITEM_ALTERNATIVO"))) << adiante.toStdString();
  TdmGeralBD bd;
  bd.cdsSelPeca.SetCommandText(udmGeralBD::ComandoSelPeca(QStringLiteral("where PIE.ITEM_ESTOQUE = -1")));
  EXPECT_EQ(mensagem([&] { bd.cdsSelPeca.Open(); }), adiante);
  EXPECT_FALSE(bd.cdsSelPeca.Active());
  EXPECT_FALSE(bd.dtsspreparados);
  EXPECT_EQ(mensagem([&] { bd.cdsSelPeca.Open(); }), adiante);
}

}  // namespace

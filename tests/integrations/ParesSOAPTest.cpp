// The SMS gateway and the partner's sale contract against an independent SOAP implementation on
// loopback (tests/integrations/soap_local.py), which checks the envelopes it receives and answers,
// one fault included.
#include "integrations/soap/ContratosSOAP.h"
#include "integrations/soap/GatewaySMS.h"
#include "integrations/soap/ParceiroFI.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/ServidorHTTPSLocal.h"

namespace {

// One server process serves the whole suite, so its state is static: it is started before the
// first test, checked before each one and stopped after the last.
class ParesSOAPTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ContratosSOAP::Registra();
    pasta_ = new QTemporaryDir;
    // The peers are reached over TLS only: the server takes the local test certificate, which the
    // client trusts while the suite runs.
    confianca_ = new testsupport::ConfiancaTlsLocal;
    const QString certificado = QDir(pasta_->path()).filePath(QStringLiteral("c.pem"));
    const QString chave = QDir(pasta_->path()).filePath(QStringLiteral("c.key"));
    // The certificate and the key are written before the process starts, since their paths are
    // passed to it on the command line.
    for (const auto &[arquivo, pem] : {std::pair{certificado, testsupport::TlsLocal().certificadoPem},
                                       std::pair{chave, testsupport::TlsLocal().chavePem}}) {
      QFile f(arquivo);
      if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::fromStdString(pem));
    }
    processo_ = new QProcess;
    // The script receives the host and the domain of the default configuration, so both sides work
    // from the same values. QELVADI_SOURCE_DIR must be set, as the script's path is built from it.
    const ContratosSOAP::TConfiguracao c;
    processo_->start(QStringLiteral("/usr/bin/python3"),
                     {qEnvironmentVariable("QELVADI_SOURCE_DIR") + QStringLiteral("/tests/integrations/soap_local.py"),
                      pasta_->path(), c.HostSMS, c.DominioParceiro, certificado, chave});
    // Start-up is slow on a busy machine; give it time, but not forever.
    QFile arquivo(QDir(pasta_->path()).filePath(QStringLiteral("porta")));
    // Waits for the file with the port number: 600 rounds of 100 ms, about a minute at most. The
    // wait doubles as a pause and as a check on the process, and if the script dies the loop ends
    // early.
    for (int i = 0; i < 600 && porta_ == 0 && processo_->state() != QProcess::NotRunning; ++i) {
      if (arquivo.open(QIODevice::ReadOnly)) porta_ = arquivo.readAll().toInt();
      else processo_->waitForFinished(100);
    }
    // Kept so that SetUp can show why the server did not start, for instance a Python error.
    erroInicio_ = processo_->readAllStandardError();
  }
  static void TearDownTestSuite() {
    // Closes the script's standard input and gives it ten seconds to end by itself before it is
    // killed. The second wait collects the killed process, so that the QProcess is not deleted
    // while still running.
    processo_->closeWriteChannel();
    if (!processo_->waitForFinished(10000)) processo_->kill();
    processo_->waitForFinished(2000);
    delete processo_;
    delete confianca_;
    delete pasta_;
  }
  // A fatal failure in SetUp makes gtest skip the test's body, so without a server each test fails
  // with the script's own error output instead of a connection error.
  void SetUp() override { ASSERT_NE(porta_, 0) << "servidor SOAP não iniciou: " << erroInicio_.toStdString(); }

  static QString Url(const char *caminho) { return QStringLiteral("https://127.0.0.1:%1%2").arg(porta_).arg(caminho); }

  static inline QTemporaryDir *pasta_ = nullptr;
  static inline QProcess *processo_ = nullptr;
  static inline testsupport::ConfiancaTlsLocal *confianca_ = nullptr;
  // Stays 0 until the server has published its port, which is how SetUp tells that the start
  // failed.
  static inline int porta_ = 0;
  static inline QByteArray erroInicio_;
};

TEST_F(ParesSOAPTest, GatewaySMSDocumentoLiteral) {
  auto sms = GatewaySMS::GetSmsService(Url("/sms"));
  GatewaySMS::sendSmsReq req;
  req.to_ = QStringLiteral("5511999998888");
  req.msg = QStringLiteral("Sua revisão está agendada");
  req.schedule = soap::TXSDateTime(runtime::EncodeDateTime(2024, 3, 1, 9, 30, 0), -180);
  req.callbackOption = GatewaySMS::callbackOption::FINAL;
  req.dataCoding = qint8(-8);
  auto resp = sms->sendSms(req);
  ASSERT_TRUE(resp);
  EXPECT_EQ(resp->status.Valor(), QStringLiteral("00"));
  // The server sends back the fields it understood, joined by bars. This proves that the request
  // was readable to another implementation, with the accents, the -180 minutes as "-03:00" and the
  // signed byte intact.
  EXPECT_EQ(resp->statusDetailMessage.Valor(),
            QStringLiteral("5511999998888|Sua revisão está agendada|2024-03-01T09:30:00-03:00|FINAL|-8"));

  GatewaySMS::sendSmsMultiReq multi;
  for (const char *para : {"551100000001", "551100000002"}) {
    GatewaySMS::sendSmsRequest2 &r = multi.sendSmsReq.Adiciona();
    r.to_ = QLatin1String(para);
    r.msg = QStringLiteral("Oferta");
  }
  const GatewaySMS::sendSmsMultiResp respostas = sms->sendSmsMulti(multi);
  ASSERT_EQ(respostas.size(), 2u);
  // The second answer names the second recipient, so the order of the list is kept in both
  // directions.
  EXPECT_EQ(respostas[1]->statusMessage.Valor(), QStringLiteral("551100000002"));

  GatewaySMS::getMoReq mo;
  mo.mobile = QStringLiteral("5511999998888");
  auto recebidas = sms->getMo(mo);
  ASSERT_TRUE(recebidas);
  ASSERT_EQ(recebidas->mos.size(), 2u);
  EXPECT_EQ(recebidas->mos[0].id.Valor(), qint64(1) << 40);
  // The fraction and the "Z" survive reading and writing. The second message has no date, and its
  // member must stay undefined.
  EXPECT_EQ(recebidas->mos[0].dateReceived.Valor().NativeToXS(), QStringLiteral("2024-03-01T09:30:15.250Z"));
  EXPECT_EQ(recebidas->mos[1].body.Valor(), QStringLiteral("NÃO"));
  EXPECT_FALSE(recebidas->mos[1].dateReceived.Definido());
}

TEST_F(ParesSOAPTest, FalhaDoGatewayChegaComoExcecaoTipada) {
  auto sms = GatewaySMS::GetSmsService(Url("/sms"));
  GatewaySMS::sendSmsReq req;
  req.to_ = QStringLiteral("123");
  req.msg = QStringLiteral("FALHA");
  req.schedule = soap::TXSDateTime(runtime::EncodeDateTime(2024, 3, 1, 9, 30, 0), 0);
  req.callbackOption = GatewaySMS::callbackOption::NONE;
  req.dataCoding = qint8(0);
  try {
    // The fault's detail selects the exception class. Its own field arrives in message_, while
    // Message() holds the general fault text, so the two must not be confused.
    sms->sendSms(req);
    ADD_FAILURE() << "aceitou";
  } catch (const GatewaySMS::InvalidRequestException &e) {
    EXPECT_EQ(e.message_.Valor(), QStringLiteral("Número de destino inválido: 123"));
    EXPECT_EQ(e.Message(), QStringLiteral("Requisição inválida"));
  }
}

TEST_F(ParesSOAPTest, ParceiroDocumentoEmbrulhado) {
  auto venda = ParceiroFI::GetVendaPortType(Url("/venda"));
  ParceiroFI::FIHeader header;
  header.dmsKey = QStringLiteral("DMS");
  header.idLoja = QStringLiteral("12");
  header.key = QStringLiteral("chave-da-loja");
  ParceiroFI::VeiculoIn veiculo;
  veiculo.chassi = QStringLiteral("9BWZZZ377VT004251");
  veiculo.anoModelo = 2025;
  veiculo.valorVeiculo = QStringLiteral("129900.00");
  ParceiroFI::FichaCadastralPFIn ficha;
  ficha.nome = QStringLiteral("Maria José");
  // Cria() makes the nested object in place and returns it, which allows two levels to be filled
  // in one statement.
  ficha.conjuge.Cria().enderecoComercial.Cria().logradouro = QStringLiteral("Av. Paulista");
  ficha.enderecos.Adiciona().cep = QStringLiteral("01001000");
  ficha.enderecos.Adiciona().cep = QStringLiteral("20040002");
  // The fourth argument has no object and goes out as nil. The others are passed by address and
  // remain the test's own.
  auto r = venda->iniciaVenda(&header, &veiculo, &ficha, nullptr);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->statusCode.Valor(), 0) << r->message_.Valor().toStdString();
  // Again an echo: chassis, model year, name, number of addresses and the street of the spouse's
  // work address, so the repeated and the nested parts were both understood.
  EXPECT_EQ(r->message_.Valor(), QStringLiteral("9BWZZZ377VT004251|2025|Maria José|2|Av. Paulista"));

  auto status = venda->statusVenda(&header, 40);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->statusVenda.Valor(), 5);
  EXPECT_FALSE(status->message_.Definido());

  auto abertas = venda->vendasEmAndamento(&header);
  ASSERT_TRUE(abertas);
  ASSERT_EQ(abertas->vendas.size(), 2u);
  // The two sales differ in one optional member: present in the second, absent in the first, and
  // reading must not carry it from one to the other.
  EXPECT_EQ(abertas->vendas[1].cpfVendedor.Valor(), QStringLiteral("12345678909"));
  EXPECT_FALSE(abertas->vendas[0].cpfVendedor.Definido());
  EXPECT_EQ(abertas->message_.Valor(), QStringLiteral("2 vendas"));
}

}  // namespace

// The web-service connector: the documents it sends, signed, against the published schemas, and
// one exchange over HTTPS with a loopback peer (peer verified, client certificate offered).
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "EscritaNFe400.h"
#include "InutilizacaoExemplo.h"
#include "PacoteEsquemas.h"
#include "common/http/RequisicaoHTTP.h"
#include "fiscal/services/ConectorNFeWeb.h"
#include "fiscal/services/Evento.h"
#include "fiscal/services/InutilizaNfe.h"
#include "tests/support/FusoHorario.h"
#include "tests/support/ServidorHTTPLocal.h"

using namespace uNfeDMSServer;
using ConectorNFe::TConectorWeb;

namespace {

// The key agrees with the fields Evento fills: it starts with 35, the CodigoUF, and carries
// 12345678000195, the CNPJ, after the year and month 2501. The scripted event answer below repeats
// it in chNFe.
const QString kChave = QStringLiteral("35250112345678000195550010000000011000000010");

// Gives an empty string for a valid document and the validator's message otherwise, so that
// comparing with QString() prints the reason of a failure.
QString Valida(const QString &xml, const QString &esquema) {
  const QString pasta = esquemas::PastaOuPula(esquema);
  if (pasta.isEmpty()) return QString();  // skipped, or failed under CI
  NFeUtil::TNFeUtil util;
  QString msg;
  return util.ValidaXML(pasta + u'/' + esquema, xml, msg) ? QString() : msg;
}

// Only the path and the password are filled; the first member stays empty.
ConectorNFe::TCertificado Certificado() {
  return {{}, escrita400::Cert().PFXModerno, escrita400::Cert().Senha};
}

// Fills what the event types have in common and returns the same object, so a case can be adjusted
// in one expression. Callers set the fields of their type afterwards, overriding these where
// needed.
TEvento *Evento(TEvento &e, const char *tipo) {
  e.TipoEvento = QString::fromLatin1(tipo);
  e.ChaveNfe = kChave;
  e.Ambiente = 2;
  e.CodigoUF = 35;
  e.Sequencia = 1;
  e.FusoLocal = 180;
  e.Lote = 1;
  e.SetCnpj(QStringLiteral("12345678000195"));
  e.DtHrRequisicao = runtime::EncodeDateTime(2025, 1, 2, 10, 20, 30);
  return &e;
}

}  // namespace

// Each case takes the whole sending path short of the network: MontaXmlEvento builds the event,
// DocumentoEvento wraps it, Assina signs it, and the result is validated as a signed envelope.
TEST(ConectorNFeWeb, EventosAssinadosValidamNoEsquema) {
  // Signing needs the test certificate; if it could not be made, stopping here shows that error
  // instead of one failure per case.
  ASSERT_TRUE(escrita400::Cert().Erro.isEmpty()) << escrita400::Cert().Erro.toStdString();
  // One event type, the schema file of its envelope, and the fields that type needs beyond the
  // common ones.
  struct Caso {
    const char *tipo;
    QString esquema;
    std::function<void(TEvento &)> ajusta;
  };
  const Caso casos[] = {
      {"110111", "envEventoCancNFe_v1.00.xsd",
       [](TEvento &e) {
         e.Protocolo = QStringLiteral("135250000000001");
         e.MotivoOUCorrecao = QStringLiteral("Pedido cancelado pelo cliente");
       }},
      {"110110", "envEvento_v1.00.xsd",
       [](TEvento &e) { e.MotivoOUCorrecao = QStringLiteral("Corrige a placa: ABC1D23."); }},
      {"110750", "envEventoEConf_v1.00.xsd",
       [](TEvento &e) {
         e.MotivoOUCorrecao = QStringLiteral("x");
         e.IndPag = QStringLiteral("0");
         e.TPag = QStringLiteral("03");
         e.VPag = 100;
         e.DPag = runtime::EncodeDate(2025, 1, 2);
       }},
      {"110751", "envEventoCancEConf_v1.00.xsd", [](TEvento &e) { e.Protocolo = QStringLiteral("135250000000002"); }},
      {"110150", "envEventoAtorInteressado_v1.00.xsd",
       [](TEvento &e) {
         e.SetCpfCnpjAutorizado(QStringLiteral("11222333000181"));
         e.TpAutorizacao = QStringLiteral("1");
       }},
      {"210240", "envEvento_v1.00.xsd", [](TEvento &e) { e.MotivoOUCorrecao = QStringLiteral("Operacao desfeita"); }},
  };
  TConectorWeb conector;
  for (const auto &c : casos) {
    SCOPED_TRACE(c.tipo);
    // A new event for each case, so that no field of one type leaks into the next.
    TEvento e;
    // Evento runs first and the case's own settings after it, so the case has the last word.
    c.ajusta(*Evento(e, c.tipo));
    // The same service value, svnfeCartaCorrecao, is passed when signing every event type here,
    // not only the correction 110110.
    const QString assinado =
        conector.Assina(NFeUtil::svnfeCartaCorrecao, TConectorWeb::DocumentoEvento(e.MontaXmlEvento()), Certificado());
    EXPECT_EQ(Valida(assinado, c.esquema), QString()) << assinado.toStdString();
  }
}

// A machine without a time-zone setting signs its events in its own zone; at UTC, as the build
// servers run, the moments carry "+00:00" and the event and the EPEC's issue moment validate.
TEST(ConectorNFeWeb, EventoDeMaquinaEmUTCValida) {
  ASSERT_TRUE(escrita400::Cert().Erro.isEmpty());
  // Set before any event is built, so that the moments are written with this zone in force.
  FusoHorario utc("UTC");
  TConectorWeb conector;
  for (const char *tipo : {"110110", "110140"}) {
    SCOPED_TRACE(tipo);
    TEvento e;
    Evento(e, tipo);
    // Replaces the 180 that Evento sets; the offset in the document has to come out as zero.
    e.FusoLocal = 0;
    e.MotivoOUCorrecao = QStringLiteral("Corrige a placa: ABC1D23.");
    // This and the fields below belong to the 110140 detail. They are set for both types, and the
    // 110110 document has to validate with them present.
    e.DhEmissao = runtime::EncodeDateTime(2025, 1, 2, 10, 0, 0);
    e.TipoNota = 1;
    e.IEEmitente = QStringLiteral("111222333444");
    e.UF = QStringLiteral("SP");
    e.SetCpfCnpj(QStringLiteral("98765432000198"));
    const QString assinado =
        conector.Assina(NFeUtil::svnfeCartaCorrecao, TConectorWeb::DocumentoEvento(e.MontaXmlEvento()), Certificado());
    // The request time 10:20:30 keeps its clock reading and gains the offset +00:00; a shifted
    // hour or a "Z" in place of the offset fails here.
    EXPECT_TRUE(assinado.contains(QStringLiteral("T10:20:30+00:00</dhEvento>")));
    // The string_view makes this a comparison of characters; two const char pointers would be
    // compared as addresses.
    EXPECT_EQ(Valida(assinado, tipo == std::string_view("110140") ? QStringLiteral("envEPEC_v1.00.xsd")
                                                                   : QStringLiteral("envEvento_v1.00.xsd")),
              QString())
        << assinado.toStdString();
  }
}

// The detail of each event against the schema of its type (the envelope's schema takes any
// detail): a detail the authority's schema refuses makes the event fail whatever it says.
TEST(ConectorNFeWeb, DetalheDeCadaEventoValidaNoEsquemaDoTipo) {
  // No schema name is needed in a case here, as it is derived from the type in the loop.
  struct Caso {
    const char *tipo;
    std::function<void(TEvento &)> ajusta;
  };
  const Caso casos[] = {
      {"110110", [](TEvento &e) { e.MotivoOUCorrecao = QStringLiteral("Corrige a placa: ABC1D23."); }},
      {"110111",
       [](TEvento &e) {
         e.Protocolo = QStringLiteral("135250000000001");
         e.MotivoOUCorrecao = QStringLiteral("Pedido cancelado pelo cliente");
       }},
      {"110140",
       [](TEvento &e) {
         e.DhEmissao = runtime::EncodeDateTime(2025, 1, 2, 10, 0, 0);
         e.TipoNota = 1;
         e.IEEmitente = QStringLiteral("111222333444");
         e.UF = QStringLiteral("SP");
         e.SetCpfCnpj(QStringLiteral("98765432000198"));
         e.vNF = 100;
         e.vICMS = 12;
       }},
      {"110150",
       [](TEvento &e) {
         e.SetCpfCnpjAutorizado(QStringLiteral("11222333000181"));
         e.TpAutorizacao = QStringLiteral("1");
       }},
      {"110750",
       [](TEvento &e) {
         e.IndPag = QStringLiteral("0");
         e.TPag = QStringLiteral("99");
         e.VPag = 100;
         e.DPag = runtime::EncodeDate(2025, 1, 2);
       }},
      {"110751", [](TEvento &e) { e.Protocolo = QStringLiteral("135250000000002"); }},
      {"111500",
       [](TEvento &e) {
         e.MotivoOUCorrecao = QStringLiteral("Pedido de Prorrogacao");
         e.ProtAutNFe = QStringLiteral("135250000000003");
       }},
      {"210200", [](TEvento &) {}},
      {"210210", [](TEvento &) {}},
      {"210220", [](TEvento &e) { e.MotivoOUCorrecao = QStringLiteral("Nao reconheco esta operacao"); }},
      {"210240", [](TEvento &e) { e.MotivoOUCorrecao = QStringLiteral("Operacao desfeita pelo cliente"); }},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.tipo);
    TEvento e;
    c.ajusta(*Evento(e, c.tipo));
    // The document stays unsigned, since only the detail is looked at; this test therefore does
    // not need the certificate.
    const QString xml = TConectorWeb::DocumentoEvento(e.MontaXmlEvento());
    const qsizetype inicio = xml.indexOf(QStringLiteral("<detEvento"));
    // 12 is the length of "</detEvento>", so the slice includes the closing tag.
    const qsizetype fim = xml.indexOf(QStringLiteral("</detEvento>")) + 12;
    // indexOf gives -1 when the document has no detail; the slice below would then be meaningless.
    ASSERT_GE(inicio, 0);
    QString detalhe = xml.mid(inicio, fim - inicio);
    // 10 is the length of "<detEvento", so the declaration lands right after the element name,
    // before any attribute. Cut out of the document, the fragment has no enclosing element to
    // supply the namespace, and the schema would not recognise its root.
    detalhe.insert(10, QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
    // The file name follows from the type: 110111 is checked against e110111_v1.00.xsd.
    EXPECT_EQ(Valida(detalhe, QStringLiteral("e%1_v1.00.xsd").arg(QLatin1String(c.tipo))), QString())
        << detalhe.toStdString();
  }
}

// Covers the invalidation, status, query and distribution documents. Only the invalidation is
// signed before it is validated; the others are checked just as their builders return them.
TEST(ConectorNFeWeb, DemaisDocumentosValidamNoEsquema) {
  ASSERT_TRUE(escrita400::Cert().Erro.isEmpty());
  TInutilizaNfe i;
  PreencheInutilizacaoExemplo(i, QStringLiteral("Numeracao pulada por falha do sistema"));
  TConectorWeb conector;
  const QString inut = conector.Assina(NFeUtil::svnfeInutilizacaoNF,
                                       TConectorWeb::DocumentoInutilizacao(i.MontaXmlInutilizacao()), Certificado());
  EXPECT_EQ(Valida(inut, "inutNFe_v4.00.xsd"), QString()) << inut.toStdString();

  // The last two values, 2 and 35, are the same ones Evento gives to Ambiente and CodigoUF.
  const ConectorNFe::TComum comum{QStringLiteral("4.00"), QStringLiteral("01"), {}, 2, 35};
  EXPECT_EQ(Valida(TConectorWeb::DocumentoStatus(comum), "consStatServ_v4.00.xsd"), QString());
  EXPECT_EQ(Valida(TConectorWeb::DocumentoConsulta(comum, kChave), "consSitNFe_v4.00.xsd"), QString());
  // A short NSU, 123, and the fifteen-digit one below have to satisfy the same schema.
  EXPECT_EQ(Valida(TConectorWeb::DocumentoDistribuicao(comum, 123, QStringLiteral("12345678000195"), false),
                   "distDFeInt_v1.01.xsd"),
            QString());
  // The last NSU travels with all its fifteen digits.
  const QString maior =
      TConectorWeb::DocumentoDistribuicao(comum, 999999999999999LL, QStringLiteral("12345678000195"), false);
  // The number needs 50 bits, so a passage through a 32-bit integer or through default
  // floating-point formatting would change the text.
  EXPECT_TRUE(maior.contains(QStringLiteral("<ultNSU>999999999999999</ultNSU>"))) << maior.toStdString();
  EXPECT_EQ(Valida(maior, "distDFeInt_v1.01.xsd"), QString());
}

// Points three process-wide settings at this test: the CA file, the installed connector and the
// folder for event copies. TearDown puts them back, because other tests of the same program would
// otherwise inherit them. Each test starts its own server, using tls where it wants HTTPS.
class ConectorNFeHttps : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both names are in the certificate because the client checks the host it was given against
    // them; the tests below connect to localhost.
    tls = ServidorHTTPLocal::CertificadoAutoassinado("DNS:localhost,IP:127.0.0.1");
    QFile f(pasta.filePath(QStringLiteral("ca.pem")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A self-signed certificate is its own issuer, so the same PEM serves as the CA file that
    // makes the server verifiable.
    f.write(QByteArray::fromStdString(tls.certificadoPem));
    // Closed before use, so that the bytes are on disk when the client reads the file.
    f.close();
    // Has to be read before the next line overwrites it; TearDown restores from here.
    caAnterior = ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA;
    ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA = f.fileName();
    // The real connector, so that Executa in the tests below goes over the network to the local
    // server.
    ConectorNFe::Instala(std::make_unique<TConectorWeb>());
    // Copies go to the temporary folder, which disappears with the fixture.
    TEvento::PastaCopias = pasta.filePath(QStringLiteral("copias"));
  }
  void TearDown() override {
    ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA = caAnterior;
    ConectorNFe::Instala(nullptr);
    TEvento::PastaCopias.clear();
  }
  QTemporaryDir pasta;
  ServidorHTTPLocal::Tls tls;
  QString caAnterior;
};

// A full cancellation through Executa against a scripted answer: first what the event object read
// from the answer, then what the server received.
TEST_F(ConectorNFeHttps, EventoEnviadoERespondido) {
  ASSERT_TRUE(escrita400::Cert().Erro.isEmpty());
  ServidorHTTPLocal servidor(
      [](const ServidorHTTPLocal::Pedido &) {
        ServidorHTTPLocal::Resposta r;
        // The media type of SOAP 1.2, matching the 2003/05 envelope namespace of the body.
        r.tipo = "application/soap+xml";
        // Two results are nested here: 128 for the batch and 135 for the event inside it. The test
        // expects the inner one, with its protocol number, to reach the caller.
        r.corpo =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/"
            "soap-envelope\"><soap:Body><nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
            "NFeRecepcaoEvento4\"><retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
            "<idLote>1</idLote><tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao><cStat>128</cStat>"
            "<xMotivo>Lote de Evento Processado</xMotivo><retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb>"
            "<verAplic>SP</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a "
            "NF-e</xMotivo><chNFe>35250112345678000195550010000000011000000010</chNFe><tpEvento>110111</tpEvento>"
            "<nSeqEvento>1</nSeqEvento><dhRegEvento>2025-01-02T10:21:00-03:00</dhRegEvento>"
            "<nProt>135250000000077</nProt></infEvento></retEvento></retEnvEvento></nfeResultMsg></soap:Body>"
            "</soap:Envelope>";
        return r;
      },
      &tls);
  TEvento e;
  Evento(e, "110111");
  e.Protocolo = QStringLiteral("135250000000001");
  e.MotivoOUCorrecao = QStringLiteral("Pedido cancelado pelo cliente");
  // The host must be localhost, one of the names in the certificate, or the peer check fails.
  e.UrlEvento = QString::fromStdString(servidor.url("localhost")) + QStringLiteral("/ws/recepcaoevento4.asmx");
  e.PathCertificado = escrita400::Cert().PFXModerno;
  e.PasswordCertificado = escrita400::Cert().Senha;
  EXPECT_TRUE(e.Executa()) << e.Motivo().toStdString();
  // The event's own result, not the 128 of the batch around it.
  EXPECT_EQ(e.Status(), "135");
  EXPECT_EQ(e.ProtocoloEvento(), "135250000000077");
  // The answer says 10:21:00-03:00; the clock time is kept as written, not converted to UTC, which
  // would give 13:21.
  EXPECT_EQ(e.DtHrRecebimento(), runtime::EncodeDateTime(2025, 1, 2, 10, 21, 0));
  // The SOAP envelope and nfeResultMsg are gone: the kept answer starts at the authority's own
  // element.
  EXPECT_TRUE(e.XmlRetorno().startsWith(QStringLiteral("<retEnvEvento")));
  EXPECT_TRUE(e.XmlEnvio().contains(QStringLiteral("<Signature")));
  const auto pedidos = servidor.pedidos();
  // An assertion rather than an expectation, because the lines below index the first request; it
  // also rules out a second sending.
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].caminho, "/ws/recepcaoevento4.asmx");
  // SOAP 1.2 carries the action as a parameter of the content type, not in a header of its own.
  EXPECT_NE(pedidos[0].cabecalho("content-type").find("NFeRecepcaoEvento4/nfeRecepcaoEvento"), std::string::npos);
  EXPECT_NE(pedidos[0].corpo.find("<evento versao=\"1.00\">"), std::string::npos);
}

// The processed invalidation the caller keeps: the signed request as it was sent and the
// authority's answer, together under ProcInutNFe, valid against the published schema.
TEST_F(ConectorNFeHttps, InutilizacaoProcessadaValidaNoEsquema) {
  ASSERT_TRUE(escrita400::Cert().Erro.isEmpty());
  ServidorHTTPLocal servidor(
      [](const ServidorHTTPLocal::Pedido &) {
        ServidorHTTPLocal::Resposta r;
        r.tipo = "application/soap+xml";
        // This answer has a single level of result, 102 inside infInut, unlike the event answer
        // with its batch and event codes.
        r.corpo =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/"
            "soap-envelope\"><soap:Body><nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
            "NFeInutilizacao4\"><retInutNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut>"
            "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><cStat>102</cStat><xMotivo>Inutilizacao de numero "
            "homologado</xMotivo><cUF>35</cUF><ano>25</ano><CNPJ>12345678000195</CNPJ><mod>55</mod><serie>1</serie>"
            "<nNFIni>10</nNFIni><nNFFin>20</nNFFin><dhRecbto>2025-01-02T10:21:00-03:00</dhRecbto>"
            "<nProt>135250000000078</nProt></infInut></retInutNFe></nfeResultMsg></soap:Body></soap:Envelope>";
        return r;
      },
      &tls);
  TInutilizaNfe i;
  PreencheInutilizacaoExemplo(i, QStringLiteral("Numeracao pulada por falha do sistema"));
  i.urlInutilizacao = QString::fromStdString(servidor.url("localhost")) + QStringLiteral("/ws/nfeinutilizacao4.asmx");
  i.PathCertificado = escrita400::Cert().PFXModerno;
  i.PasswordCertificado = escrita400::Cert().Senha;
  EXPECT_TRUE(i.Executa()) << i.Motivo().toStdString();
  EXPECT_EQ(i.Status(), "102");
  EXPECT_EQ(i.Protocolo(), "135250000000078");
  // The member is read after Executa, when it holds the request and the answer joined; the message
  // prints it whole if the schema refuses it.
  EXPECT_EQ(Valida(i.XmlInutilizacao, "procInutNFe_v4.00.xsd"), QString()) << i.XmlInutilizacao.toStdString();
}

// Two failures that end without an answer: a server whose certificate cannot be verified, and a
// service type this installation does not offer.
TEST_F(ConectorNFeHttps, PeerNaoConfiavelOuRotaDoMiddlewareFalham) {
  ServidorHTTPLocal servidor([](const ServidorHTTPLocal::Pedido &) { return ServidorHTTPLocal::Resposta{}; }, &tls);
  // No such file is ever written, so nothing vouches for the server's certificate although the
  // server itself is the usual one. TearDown restores the setting.
  ZynUtils::ConfiguracaoHTTP.ArquivoCertificadosCA = pasta.filePath(QStringLiteral("nenhum.pem"));
  TConsultaServico s;
  s.UrlConsultaServico = QString::fromStdString(servidor.url("localhost"));
  EXPECT_FALSE(s.Executa());
  EXPECT_EQ(s.Status(), "9000");
  // The TLS handshake fails before any HTTP request is sent, so the server has none on record.
  EXPECT_TRUE(servidor.pedidos().empty());

  // The same object is used again and its status was already 9000, so the reason text is what
  // tells this refusal from the one before.
  s.TipoServico = QStringLiteral("MD");
  EXPECT_FALSE(s.Executa());
  EXPECT_TRUE(s.Motivo().contains(QStringLiteral("não disponível nesta instalação"))) << s.Motivo().toStdString();
}

// Signed documents and the client certificate go to the authority over TLS only: an http address
// is refused before a connection opens (status 9000, the reason says why), whatever listens there.
TEST_F(ConectorNFeHttps, EnderecoSemHttpsRecusado) {
  // Started without tls, so it speaks plain HTTP. It really listens: with nobody there, a failed
  // connection could pass for the refusal.
  ServidorHTTPLocal claro([](const ServidorHTTPLocal::Pedido &) { return ServidorHTTPLocal::Resposta{}; });
  TConsultaServico s;
  s.UrlConsultaServico = QString::fromStdString(claro.url());
  EXPECT_FALSE(s.Executa());
  EXPECT_EQ(s.Status(), "9000");
  EXPECT_TRUE(s.Motivo().contains(QStringLiteral("só é acessado por HTTPS"))) << s.Motivo().toStdString();
  // An empty list shows that the refusal came before any request was delivered.
  EXPECT_TRUE(claro.pedidos().empty());
}

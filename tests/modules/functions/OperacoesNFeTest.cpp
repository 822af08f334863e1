// The server operations on NF-e over the connector's requests, on a real database: addresses and
// organs chosen, the application context put back, outputs and the answer files of accepted events.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <libxml/tree.h>

#include "common/zynutils/TextoXML.h"
#include "fiscal/binding/XmlDocument.h"
#include "modules/functions/ServicosFiscais.h"
#include "tests/fiscal/ConectorNFeDuplo.h"
#include "tests/modules/FuncoesGeraisFixture.h"

namespace {

const QString kChave = QStringLiteral("35250112345678000195550010000000011000000010");
// Issue type 6 (contingency) at position 35.
const QString kChaveSVC = QStringLiteral("35250112345678000195550010000000016000000010");
const QString kChaveNFCe = QStringLiteral("35250112345678000195650010000000011000000010");


}  // namespace

class OperacoesNFe : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    ExecutaVarios({
        "insert into GER_REVENDA (EMPRESA, REVENDA, NFE_UF_NORMAL, NFE_UF_CONTINGENCIA) values (1, 2, 'SP', 'RS')",
        "insert into GER_REVENDA (EMPRESA, REVENDA, NFE_UF_NORMAL) values (1, 3, 'AM')",
        "insert into GER_NFE_WEBSERVICE (WS_UF, PRO_ORGAO_CANCEL, HOM_ORGAO_CANCEL, PRO_ORGAO_EVENTO) "
        "values ('SP', '41', '42', '43')",
        "insert into GER_NFE_WEBSERVICE (WS_UF, TIPO_AUTORIZADO) values ('AM', 'SV')",
        "insert into GER_NFE_WEBSERVICE (WS_UF, PRO_NFECANCELAMENTO, PRO_NFEEVENTO) "
        "values ('RS', 'https://svc/cancela', 'https://svc/evento')",
    });
    apl.SetFonteDataHora([](bool, bool) { return runtime::EncodeDateTime(2025, 1, 2, 10, 20, 30); });
    apl.SetNfeAmbiente(1);
    apl.SetNfeCodigoUf(35);
    apl.SetCNPJ(QStringLiteral("12345678000195"));
    apl.SetWsNfeEvento(QStringLiteral("https://sp/evento"));
    apl.SetWsNfeCancelamento(QStringLiteral("https://sp/cancela"));
    apl.SetPathNfeEmitida(pasta.path());
  }
  void TearDown() override {
    apl.SetFonteDataHora(nullptr);
    FuncoesBanco::TearDown();
  }
  static QString Aceito(const char *status) {
    return Retorno({{"NfeStatus", "0000"}, {"NfeCStat", status}, {"NfeXMotivo", "ok"},
                    {"NfeProtocolo", "135250000000099"}, {"NfeXml", "<![CDATA[<retEnvEvento/>]]>"}});
  }
  ServicosFiscais::TServicosFiscais &s = ServicosFiscais::Servicos();
  ConectorInstalado conector;
  QTemporaryDir pasta;
};

TEST_F(OperacoesNFe, CancelamentoEmContingenciaRestauraEnderecos) {
  conector->resposta = Aceito("135");
  QString descr, protocolo = QStringLiteral("null"), xml, danfe;
  int status = 0;
  EXPECT_TRUE(s.CancelaNFe(1, 2, kChaveSVC, QStringLiteral("135000000000001"), QStringLiteral("Desistencia do cliente"),
                           {}, {}, 3, descr, protocolo, status, xml, 3, danfe, {}, 0));
  EXPECT_EQ(conector->url, "https://svc/cancela");
  EXPECT_EQ(conector->comum.CodigoUF, 41);  // PRO_ORGAO_CANCEL of the normal state
  EXPECT_EQ(ZynUtils::RetornaTagXML(conector->documento, "nProt", false), "135000000000001");
  EXPECT_EQ(ZynUtils::RetornaTagXML(conector->documento, "cOrgao", false), "41");
  EXPECT_EQ(protocolo, "135250000000099");
  EXPECT_EQ(status, 135);
  EXPECT_EQ(xml, "<retEnvEvento/>");
  EXPECT_EQ(apl.WsNfeCancelamento(), "https://sp/cancela");
  EXPECT_EQ(apl.WsNfeEvento(), "https://sp/evento");
  EXPECT_TRUE(QFile::exists(QDir(pasta.path()).filePath(kChaveSVC + QStringLiteral("-can.xml"))));
}

TEST_F(OperacoesNFe, CancelamentoComAutorizadorVirtual) {
  conector->resposta = Aceito("999");
  QString descr, protocolo, xml, danfe;
  int status = 0;
  EXPECT_FALSE(s.CancelaNFe(1, 3, kChave, QStringLiteral("1"), QStringLiteral("Justificativa valida"), {}, {}, 1,
                            descr, protocolo, status, xml, 3, danfe, {}, 0));
  EXPECT_EQ(conector->comum.CodigoUF, 90);
  EXPECT_EQ(status, 999);
  EXPECT_TRUE(QDir(pasta.path()).isEmpty());
}

TEST_F(OperacoesNFe, CancelamentoDeNFCePeloMiddleware) {
  apl.SetUsaNFCe(true);
  apl.SetUrlVekClient(QStringLiteral("http://vek/"));
  // The middleware's answer carries the authority's registration in its document.
  conector->resposta = Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "135"},
                                {"NfceXmlComp", "<retEvento><cStat>135</cStat></retEvento>"}, {"NfceDanfe", "danfe"}});
  QString descr, protocolo, xml, danfe;
  int status = 0;
  EXPECT_TRUE(s.CancelaNFe(1, 2, kChaveNFCe, QStringLiteral("1"), QStringLiteral("Justificativa valida"), {}, {}, 1,
                           descr, protocolo, status, xml, 3, danfe, {}, 0));
  EXPECT_EQ(conector->comum.TipoServico, "MD");
  EXPECT_EQ(conector->comum.UrlWebService, "http://vek/");
  EXPECT_EQ(xml, "<retEvento><cStat>135</cStat></retEvento>");
  EXPECT_EQ(danfe, "danfe");
  EXPECT_TRUE(QDir(pasta.path()).isEmpty());
}

// A refused event answers False through the operations, with the authority's status, reason and
// answer handed to the caller and no answer file kept, so the caller does not record a
// cancellation or a correction letter the authority did not register.
TEST_F(OperacoesNFe, EventoRecusadoRetornaFalsoComOMotivo) {
  conector->resposta = Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "573"}, {"NfeXMotivo", "Rejeicao: Duplicidade de Evento"},
                                {"NfeXml", "<![CDATA[<retEnvEvento><cStat>573</cStat></retEnvEvento>]]>"}});
  QString descr, protocolo, xml, envio, danfe;
  int status = 0;
  EXPECT_FALSE(s.CartaCorrecaoNFe(1, 2, 2, kChave, QStringLiteral("Corrige o peso"), 1, descr, protocolo, status, xml,
                                  envio, 3, {}));
  EXPECT_EQ(status, 573);
  EXPECT_EQ(descr, "Rejeicao: Duplicidade de Evento");
  EXPECT_EQ(xml, "<retEnvEvento><cStat>573</cStat></retEnvEvento>");
  xml.clear();
  EXPECT_FALSE(s.CancelaNFe(1, 2, kChave, QStringLiteral("135000000000001"), QStringLiteral("Desistencia do cliente"),
                            {}, {}, 3, descr, protocolo, status, xml, 3, danfe, {}, 0));
  EXPECT_EQ(status, 573);
  EXPECT_EQ(descr, "Rejeicao: Duplicidade de Evento");
  EXPECT_EQ(xml, "<retEnvEvento><cStat>573</cStat></retEnvEvento>");
  EXPECT_TRUE(QDir(pasta.path()).isEmpty());
}

TEST_F(OperacoesNFe, CartaCorrecaoAceitaGravaRetorno) {
  conector->resposta = Aceito("135");
  apl.SetWsNfeCartaCorrecao(QStringLiteral("https://sp/cce"));
  QString descr, protocolo, xml, envio;
  int status = 0;
  EXPECT_TRUE(s.CartaCorrecaoNFe(1, 2, 2, kChave, QStringLiteral("  Corrige o peso  "), 1, descr, protocolo, status,
                                 xml, envio, 3, {}));
  EXPECT_EQ(conector->url, "https://sp/cce");
  EXPECT_EQ(ZynUtils::RetornaTagXML(envio, "xCorrecao", false), "Corrige o peso");
  EXPECT_EQ(protocolo, "135250000000099");
  EXPECT_TRUE(QFile::exists(QDir(pasta.path()).filePath(kChave + QStringLiteral("02-cce.xml"))));
}

TEST_F(OperacoesNFe, ManifestacaoSemEnderecoProprioEStatusNaoNumerico) {
  conector->resposta = Retorno({{"NfeStatus", "0000"}, {"NfeMotivo", "feito"}});
  QString descr, protocolo, xml, envio;
  int status = -1;
  // The connector went through but the authority said nothing: no event registered.
  EXPECT_FALSE(s.EventoNFe(1, 2, 1, QStringLiteral("210210"), kChave, {}, {}, 1, descr, protocolo, status, xml, envio,
                           {}, 3, {}));
  EXPECT_EQ(conector->url, "https://sp/evento");
  EXPECT_EQ(status, 0);  // "0000"
  conector->falha = QStringLiteral("x");
  xml = QStringLiteral("antes");
  EXPECT_FALSE(s.EventoNFe(1, 2, 1, QStringLiteral("210210"), kChave, {}, {}, 1, descr, protocolo, status, xml, envio,
                           {}, 3, {}));
  EXPECT_EQ(status, 9000);
  EXPECT_EQ(xml, "antes");
  conector->falha.clear();
  conector->resposta = Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "A1"}});
  s.EventoNFe(1, 2, 1, QStringLiteral("210210"), kChave, {}, {}, 1, descr, protocolo, status, xml, envio, {}, 3, {});
  EXPECT_EQ(status, 99);
}

// The key names the answer file: one that is not 44 digits is refused before the connector is
// called, with the reason in the outputs, and nothing is written.
TEST_F(OperacoesNFe, ChaveQueNaoEh44DigitosEhRecusada) {
  conector->resposta = Aceito("135");
  const QString chaves[] = {QStringLiteral("../../../tmp/x") + kChave.left(30), kChave.left(43),
                            kChave + QStringLiteral("0"), kChave.left(43) + QStringLiteral("/"), QString()};
  for (const QString &chave : chaves) {
    SCOPED_TRACE(chave.toStdString());
    conector->chamada.clear();
    QString descr, protocolo, xml = QStringLiteral("antes"), envio, danfe;
    int status = 0;
    EXPECT_FALSE(s.EventoNFe(1, 2, 1, QStringLiteral("110111"), chave, {}, {}, 1, descr, protocolo, status, xml,
                             envio, {}, 3, {}));
    EXPECT_EQ(status, 9000);
    EXPECT_EQ(descr, QStringLiteral("Chave de acesso inválida: deve ter 44 dígitos."));
    EXPECT_EQ(xml, QStringLiteral("antes"));
    status = 0;
    descr.clear();
    EXPECT_FALSE(s.CartaCorrecaoNFe(1, 2, 1, chave, QStringLiteral("Corrige"), 1, descr, protocolo, status, xml,
                                    envio, 3, {}));
    EXPECT_EQ(status, 9000);
    status = 0;
    descr.clear();
    EXPECT_FALSE(s.CancelaNFe(1, 2, chave, QStringLiteral("1"), QStringLiteral("Justificativa valida"), {}, {}, 1,
                              descr, protocolo, status, xml, 3, danfe, {}, 0));
    EXPECT_EQ(status, 9000);
    EXPECT_EQ(descr, QStringLiteral("Chave de acesso inválida: deve ter 44 dígitos."));
    EXPECT_EQ(conector->chamada, QString());  // the connector was never called
  }
  EXPECT_TRUE(QDir(pasta.path()).isEmpty());
}

TEST_F(OperacoesNFe, InutilizacaoComAnoDeDoisDigitos) {
  conector->resposta = Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "102"}, {"NfeProtocolo", "1"}});
  apl.SetWsNfeInutilizacao(QStringLiteral("https://sp/inut"));
  QString st, motivo, protocolo, xml;
  EXPECT_TRUE(s.InutilizaNFE(2025, 55, 1, QStringLiteral("Falha"), 10, 20, st, motivo, protocolo, xml));
  EXPECT_EQ(ZynUtils::RetornaTagXML(conector->documento, "ano", false), "25");
  EXPECT_EQ(conector->url, "https://sp/inut");
  EXPECT_EQ(st, "102");
  EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml")));
}

// A refused invalidation answers False through both operations and hands the caller the
// authority's status, reason and answer, so the numbers are not recorded as invalidated.
TEST_F(OperacoesNFe, InutilizacaoRecusadaRetornaFalso) {
  conector->resposta = Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "241"},
                                {"NfeXMotivo", "Rejeicao: Um numero da faixa ja foi utilizado"},
                                {"NfeXml", "<retInutNFe versao=\"4.00\"><infInut><cStat>241</cStat></infInut></retInutNFe>"}});
  apl.SetWsNfeInutilizacao(QStringLiteral("https://sp/inut"));
  QString st, motivo, protocolo, xml;
  EXPECT_FALSE(s.InutilizaNFE(2025, 55, 1, QStringLiteral("Falha"), 10, 20, st, motivo, protocolo, xml));
  EXPECT_EQ(st, "241");
  EXPECT_EQ(motivo, "Rejeicao: Um numero da faixa ja foi utilizado");
  EXPECT_TRUE(xml.contains(QStringLiteral("<cStat>241</cStat>")));
  st.clear();
  motivo.clear();
  EXPECT_FALSE(s.InutilizaNFEServer(2025, 55, 1, QStringLiteral("Falha de sistema"), 10, 20, 43, 2,
                                    QStringLiteral("https://rs/inut"), QStringLiteral("NO"), QStringLiteral("https://rs"),
                                    {}, QStringLiteral("serial"), QStringLiteral("/c.pfx"), QStringLiteral("senha"), st,
                                    motivo, protocolo, xml));
  EXPECT_EQ(st, "241");
  EXPECT_EQ(motivo, "Rejeicao: Um numero da faixa ja foi utilizado");
}

// The invalidation with settings of its own takes the issuer's CNPJ from its argument, and the
// context's when the argument is empty: never a CNPJ of zeros in the request and its Id.
TEST_F(OperacoesNFe, InutilizacaoComConfiguracaoPropriaEOCnpj) {
  conector->resposta = Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "102"}, {"NfeProtocolo", "1"}});
  const struct {
    const char *cnpj, *esperado;
  } casos[] = {{"98765432000110", "98765432000110"}, {"", "12345678000195"}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.cnpj);
    QString st, motivo, protocolo, xml;
    EXPECT_TRUE(s.InutilizaNFEServer(2025, 55, 1, QStringLiteral("Falha de sistema"), 10, 20, 43, 2,
                                     QStringLiteral("https://rs/inut"), QStringLiteral("NO"), QStringLiteral("https://rs"),
                                     QString::fromLatin1(c.cnpj), QStringLiteral("serial"), QStringLiteral("/c.pfx"),
                                     QStringLiteral("senha"), st, motivo, protocolo, xml));
    EXPECT_EQ(ZynUtils::RetornaTagXML(conector->documento, "CNPJ", false), QString::fromLatin1(c.esperado));
    EXPECT_TRUE(conector->documento.contains(QStringLiteral("Id=\"ID4325") + QString::fromLatin1(c.esperado)));
    EXPECT_EQ(conector->url, "https://rs/inut");
    EXPECT_EQ(conector->comum.CodigoUF, 43);
    EXPECT_EQ(conector->comum.Ambiente, 2);
  }
}

// The operations that keep the answer of a processed lot (128) keep that of a registered event
// too: this system's connector reports the event's own status (135, or 136 when not linked to
// the NF-e), so an accepted request for the ICMS suspension's extension was never kept. A refused
// event (573, a duplicate) is not kept.
TEST_F(OperacoesNFe, EventoRegistradoGuardaORetornoTambemPeloStatusDoEvento) {
  const struct {
    const char *status;
    bool gravado;
  } casos[] = {{"128", true}, {"135", true}, {"136", true}, {"573", false}};
  int sequencia = 0;
  for (const auto &c : casos) {
    SCOPED_TRACE(c.status);
    conector->resposta = Aceito(c.status);
    if (QLatin1String(c.status) == QLatin1String("128"))  // the lot, with its one event registered
      conector->resposta = Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "128"}, {"NfeXMotivo", "ok"},
                                    {"NfeXml", "<![CDATA[<retEnvEvento><cStat>128</cStat><retEvento><infEvento>"
                                               "<cStat>135</cStat></infEvento></retEvento></retEnvEvento>]]>"}});
    QString descr, protocolo, xml, envio;
    int status = 0;
    ++sequencia;
    EXPECT_EQ(c.gravado, s.EventoProrrogSuspICMS(1, 2, sequencia, QStringLiteral("111500"), kChave, {},
                                        QStringLiteral("Pedido de Prorrogacao"), QStringLiteral("135250000000001"), 1,
                                                 descr, protocolo, status, xml, envio, {}, 3, {}));
    EXPECT_EQ(status, QString::fromLatin1(c.status).toInt());
    EXPECT_FALSE(xml.isEmpty());  // registered or refused, the authority's answer reaches the caller
    const QString arquivo = kChave + QString::number(sequencia).rightJustified(2, u'0') + QStringLiteral("-eve.xml");
    EXPECT_EQ(QFile::exists(QDir(pasta.path()).filePath(arquivo)), c.gravado) << arquivo.toStdString();
  }
}

// The answer kept beside the issued invoices is XML that reads back as the authority wrote it. In
// the code page alone, without a declaration, an accented letter made the file no XML: a reader
// takes undeclared bytes for UTF-8. Now in the code page under a declaration that names it (the
// answer's own declaration gives way), or whole in UTF-8 when the code page lacks a character.
TEST_F(OperacoesNFe, RetornoGravadoSeLeComoAAutoridadeEscreveu) {
  const struct {
    const char *caso;
    QString xml, texto;
    QByteArray declaracao;
  } casos[] = {
      {"acentos", QStringLiteral("<retEnvEvento><cStat>128</cStat><retEvento><infEvento><cStat>135</cStat>"
                                 "<xEvento>Carta de Correção registrada</xEvento></infEvento></retEvento>"
                                 "</retEnvEvento>"),
       QStringLiteral("128135Carta de Correção registrada"), "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"},
      {"declaração da resposta",
       QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<retEvento><xMotivo>Evento registrado e "
                      "vinculado à NF-e</xMotivo></retEvento>"),
       QStringLiteral("Evento registrado e vinculado à NF-e"), "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"},
      {"fora da página de código", QStringLiteral("<retEvento><xMotivo>Łódź Comércio</xMotivo></retEvento>"),
       QStringLiteral("Łódź Comércio"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
  };
  int sequencia = 0;
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caso);
    conector->resposta = Retorno({{"NfeStatus", "0000"}, {"NfeCStat", "135"}, {"NfeXMotivo", "ok"},
                                  {"NfeProtocolo", "135250000000099"},
                                  {"NfeXml", QStringLiteral("<![CDATA[") + c.xml + QStringLiteral("]]>")}});
    QString descr, protocolo, xml, envio;
    int status = 0;
    ++sequencia;
    ASSERT_TRUE(s.CartaCorrecaoNFe(1, 2, sequencia, kChave, QStringLiteral("Corrige o peso"), 1, descr, protocolo,
                                   status, xml, envio, 3, {}));
    QFile f(QDir(pasta.path()).filePath(kChave + QString::number(sequencia).rightJustified(2, u'0') +
                                        QStringLiteral("-cce.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith(c.declaracao)) << bytes.left(60).toStdString();
    fiscal::xml::DocumentPtr doc;
    ASSERT_NO_THROW(doc = fiscal::xml::LoadXMLBytes(bytes));
    xmlChar *conteudo = xmlNodeGetContent(xmlDocGetRootElement(doc->Raw()));
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char *>(conteudo)), c.texto);
    xmlFree(conteudo);
  }
  // In the code page, as the other files of the issued invoices: "ç" is one byte.
  QFile primeiro(QDir(pasta.path()).filePath(kChave + QStringLiteral("01-cce.xml")));
  ASSERT_TRUE(primeiro.open(QIODevice::ReadOnly));
  EXPECT_TRUE(primeiro.readAll().contains("Corre\xE7\xE3o"));
}

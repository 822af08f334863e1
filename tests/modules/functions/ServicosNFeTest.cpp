// The facade's door to the fiscal services and the outside services, on a real database: the
// organ and time zone each NF-e event is sent with (a double of the services keeps them), the
// 8-bit texts crossing as Windows-1252 both ways, and the defaults that refuse plainly.
#include <gtest/gtest.h>

#include <libxml/tree.h>

#include "fiscal/binding/XmlDocument.h"
#include "modules/functions/ServicosFiscais.h"
#include "platform/runtime/Exceptions.h"
#include "tests/modules/FuncoesGeraisFixture.h"
#include "tests/support/FusoHorario.h"

namespace {

// Keeps the organ, time zone and reason of the last event and answers with a fixed XML.
class EventosDuplo : public ServicosFiscais::TServicosFiscais {
 public:
  QString orgao, motivo;
  int fuso = -1;

  bool Guarda(int pFuso, const QString &pOrgao, QString &xml, QString &envio, const QString &pMotivo = {}) {
    fuso = pFuso;
    orgao = pOrgao;
    motivo = pMotivo;
    xml = QStringLiteral("<retEvento>Correção €</retEvento>");
    envio = QStringLiteral("<envEvento/>");
    return true;
  }
  bool EventoNFe(int, int, int, const QString &, const QString &, const QString &, const QString &MotivoEvento, double,
                 QString &, QString &, int &, QString &xml, QString &envio, const QString &, int pFuso,
                 const QString &pOrgao) override {
    return Guarda(pFuso, pOrgao, xml, envio, MotivoEvento);
  }
  bool EventoAtorInteressado(int, int, int, const QString &, const QString &, const QString &, const QString &, double,
                             QString &, QString &, int &, QString &xml, QString &envio, int pFuso,
                             const QString &pOrgao, const QString &, const QString &, const QString &) override {
    return Guarda(pFuso, pOrgao, xml, envio);
  }
  bool EventoCBSIBS(int, int, int, const QString &, const QString &, const QString &, const QString &, const QString &,
                    const QString &, double, QString &, QString &, int &, QString &xml, QString &envio,
                    const QString &, const QString &, double, double, double, double, double, const QString &, double,
                    double, double, int, int pFuso, const QString &pOrgao) override {
    return Guarda(pFuso, pOrgao, xml, envio);
  }
  bool EventoProrrogSuspICMS(int, int, int, const QString &, const QString &, const QString &, const QString &,
                             const QString &, double, QString &, QString &, int &, QString &xml, QString &envio,
                             const QString &, int pFuso, const QString &pOrgao) override {
    return Guarda(pFuso, pOrgao, xml, envio);
  }
  bool CartaCorrecaoNFe(int, int, int, const QString &, const QString &MotivoCC, double, QString &, QString &, int &,
                        QString &xml, QString &envio, int pFuso, const QString &pOrgao) override {
    return Guarda(pFuso, pOrgao, xml, envio, MotivoCC);
  }
  bool CancelaNFe(int, int, const QString &, const QString &, const QString &, const QString &, const QString &,
                  double, QString &, QString &, int &, QString &xml, int pFuso, QString &danfe, const QString &,
                  int) override {
    QString envio;
    danfe = QStringLiteral("DANFE ç");
    return Guarda(pFuso, {}, xml, envio);
  }
  // The processed invalidation as the request builds it: declared UTF-8, with the authority's reason.
  QString inutilizacao;
  bool InutilizaNFE(int, int, int, const QString &, double, double, QString &, QString &, QString &,
                    QString &xml) override {
    xml = inutilizacao;
    return true;
  }
};

class ServicosNFe : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    apl.SetUFRevenda(QStringLiteral("SP"));
    ExecutaVarios({
        "insert into GER_REVENDA (EMPRESA, REVENDA, NFE_UF_NORMAL, FUSO_HORARIO) values (1, 2, 'SP', 180)",
        "insert into GER_REVENDA (EMPRESA, REVENDA, NFE_UF_NORMAL, FUSO_HORARIO) values (1, 3, 'AM', 240)",
        "insert into GER_REVENDA (EMPRESA, REVENDA, NFE_UF_NORMAL, FUSO_HORARIO) values (1, 4, 'RS', 0)",
        "insert into GER_REVENDA (EMPRESA, REVENDA, NFE_UF_NORMAL) values (1, 5, 'XX')",
        "insert into GER_ESTADO (UF, ORGAO_RECEPCAO_EVENTO_NFE) values ('SP', '77')",
        "insert into GER_NFE_WEBSERVICE (WS_UF, TIPO_AUTORIZADO, PRO_ORGAO_EVENTO, HOM_ORGAO_EVENTO, PRO_ORGAO_CCORRECAO, "
        "HOM_ORGAO_CCORRECAO, PRO_ORGAO_MANDEST, HOM_ORGAO_MANDEST) values ('SP', null, '35', '36', '37', '38', '93', '94')",
        "insert into GER_NFE_WEBSERVICE (WS_UF, TIPO_AUTORIZADO) values ('AM', 'SV')",
        "insert into GER_NFE_WEBSERVICE (WS_UF, TIPO_AUTORIZADO, PRO_ORGAO_EVENTO, HOM_ORGAO_EVENTO) values ('RS', null, '0', '0')",
    });
    auto d = std::make_unique<EventosDuplo>();
    duplo = d.get();
    ServicosFiscais::Instala(std::move(d));
  }
  void TearDown() override {
    ServicosFiscais::Instala(nullptr);
    FuncoesBanco::TearDown();
  }

  bool EventoNFe(int Revenda, const char *Tipo) {
    QString descr, protocolo;
    int status = 0;
    return f->EventoNFe(1, Revenda, 1, QString::fromUtf8(Tipo), QStringLiteral("chave"), QStringLiteral("ws"),
                        QByteArray("Manifesta\xe7\xe3o"), 1, descr, protocolo, status, xml, envio, QStringLiteral("cnpj"));
  }
  bool CartaCorrecao(int Revenda) {
    QString descr, protocolo;
    int status = 0;
    return f->CartaCorrecaoNFe(1, Revenda, 1, QStringLiteral("chave"), QByteArray("Corre\xe7\xe3o"), 1, descr, protocolo,
                               status, xml, envio);
  }

  EventosDuplo *duplo = nullptr;
  QByteArray xml = "antes", envio;
};

TEST_F(ServicosNFe, OrgaoEFusoDoEventoNFe) {
  struct Caso {
    int revenda, ambiente;
    const char *tipo, *orgao;
    int fuso;
  } casos[] = {
      {2, 1, "110111", "35", 180}, {2, 2, "110111", "36", 180}, {2, 1, "210200", "93", 180},
      {2, 2, "210240", "94", 180}, {2, 1, "210210", "93", 180}, {2, 1, "210220", "93", 180},
      {2, 1, "", "35", 180},       {3, 1, "110111", "77", 240},  // empty columns: the state's organ
      {5, 1, "210200", "77", 180},                               // no web-service row
      {4, 1, "110111", "77", 0},   {4, 2, "110111", "77", 0},    // "0" names no organ: the state's
  };
  for (const Caso &c : casos) {
    apl.SetNfeAmbiente(c.ambiente);
    ASSERT_TRUE(EventoNFe(c.revenda, c.tipo));
    EXPECT_EQ(duplo->orgao, QString::fromUtf8(c.orgao)) << c.revenda << " " << c.tipo;
    if (c.revenda != 5 && c.revenda != 4) {  // 1.4 has the machine's time zone (below)
      EXPECT_EQ(duplo->fuso, c.fuso) << c.revenda;
    }
  }
  // The event's own dealership decides the time zone; its zero falls back on the machine.
  FusoHorario zona("Asia/Tokyo");
  EventoNFe(4, "110111");
  EXPECT_EQ(duplo->fuso, -540);
}

TEST_F(ServicosNFe, OrgaoDosOutrosEventos) {
  struct Caso {
    int revenda, ambiente;
    bool cartaCorrecao;
    const char *orgao;
  } casos[] = {
      {2, 1, false, "35"}, {2, 2, false, "36"}, {2, 1, true, "37"}, {2, 2, true, "38"},
      {3, 1, false, "91"},  // virtual authoriser
      {4, 1, false, "77"},  // "0": the state's organ
      {5, 2, true, "77"},
  };
  for (const Caso &c : casos) {
    apl.SetNfeAmbiente(c.ambiente);
    apl.SetWsNfeCartaCorrecao(c.cartaCorrecao ? QStringLiteral("https://cce") : QString());
    ASSERT_TRUE(CartaCorrecao(c.revenda));
    EXPECT_EQ(duplo->orgao, QString::fromUtf8(c.orgao)) << c.revenda << " " << c.cartaCorrecao;
    // The event's own dealership's time zone, whichever is logged in (1.2): 1.3 is in Manaus.
    if (c.revenda == 2 || c.revenda == 3) EXPECT_EQ(duplo->fuso, c.revenda == 3 ? 240 : 180) << c.revenda;
  }

  apl.SetNfeAmbiente(1);
  apl.SetWsNfeCartaCorrecao({});
  QString descr, protocolo;
  int status = 0;
  f->EventoProrrogSuspICMS(1, 3, 1, "111500", "chave", "ws", "motivo", "prot", 1, descr, protocolo, status, xml, envio,
                           "cnpj");
  EXPECT_EQ(duplo->orgao, QStringLiteral("91"));
  EXPECT_EQ(duplo->fuso, 240);
  f->EventoAtorInteressado(1, 2, 1, "110150", "chave", "ws", "motivo", 1, descr, protocolo, status, xml, envio, 999,
                           QStringLiteral("12"), "cnpj", "autorizado", "1");
  EXPECT_EQ(duplo->orgao, QStringLiteral("93"));
  EXPECT_EQ(duplo->fuso, 180);
  f->EventoAtorInteressado(1, 3, 1, "110150", "chave", "ws", "motivo", 1, descr, protocolo, status, xml, envio, 999,
                           QStringLiteral("12"), "cnpj", "autorizado", "1");
  EXPECT_EQ(duplo->orgao, QStringLiteral("77"));
  EXPECT_EQ(duplo->fuso, 240);
  f->EventoCBSIBS(1, 3, 1, "211110", "chave", "1", "ws", "motivo", "prot", 1, descr, protocolo, status, xml, envio,
                  "cnpj", "UN", 1, 2, 3, 4, 5, runtime::EncodeDate(2026, 6, 15), 6, 7, 8, 1);
  EXPECT_EQ(duplo->fuso, 240);
  f->EventoCBSIBS(1, 2, 1, "211110", "chave", "1", "ws", "motivo", "prot", 1, descr, protocolo, status, xml, envio,
                  "cnpj", "UN", 1, 2, 3, 4, 5, runtime::EncodeDate(2026, 6, 15), 6, 7, 8, 1);
  EXPECT_EQ(duplo->orgao, QStringLiteral("91"));
}

TEST_F(ServicosNFe, TextosDe8BitsNosDoisSentidos) {
  ASSERT_TRUE(CartaCorrecao(2));
  EXPECT_EQ(duplo->motivo, QStringLiteral("Correção"));
  EXPECT_EQ(xml, QByteArray("<retEvento>Corre\xe7\xe3o \x80</retEvento>"));
  EXPECT_EQ(envio, QByteArray("<envEvento/>"));

  QByteArray danfe;
  QString descr, protocolo;
  int status = 0;
  ASSERT_TRUE(f->CancelaNFe(1, 2, "chave", "prot", "justificativa", "ws", "4.00", 1, descr, protocolo, status, xml,
                            danfe, "110111", 1));
  EXPECT_EQ(danfe, QByteArray("DANFE \xe7"));
  EXPECT_EQ(duplo->fuso, 180);
  ASSERT_TRUE(f->CancelaNFe(1, 3, "chave", "prot", "justificativa", "ws", "4.00", 1, descr, protocolo, status, xml,
                            danfe, "110111", 1));
  EXPECT_EQ(duplo->fuso, 240);  // the cancelled invoice's dealership, not the one logged in
}

TEST_F(ServicosNFe, PadraoRecusaComOMotivo) {
  ServicosFiscais::Instala(nullptr);
  QString descr, protocolo;
  int status = 0;
  // Events go to the connector: with no certificate nothing is signed and the call fails as such.
  EXPECT_FALSE(f->EventoNFe(1, 2, 1, "110111", "chave", "ws", "motivo", 1, descr, protocolo, status, xml, envio, "cnpj"));
  EXPECT_EQ(status, 9000);

  // A dealership with no integration address cannot be reached.
  QString st = QStringLiteral("x"), motivo;
  EXPECT_FALSE(f->VerificaServidoNFeZyn(1, 2, motivo, st, true, "NFe"));
  EXPECT_EQ(st, QStringLiteral("9909"));
  EXPECT_EQ(motivo, QStringLiteral("Sem acesso a internet."));
  // The fiscal printer check needs no service: a register without a printer is refused silently.
  EXPECT_FALSE(ServicosFiscais::Servicos().ImpressoraFiscalOK("1", &cb));
  EXPECT_TRUE(cb.textos.isEmpty());
}

TEST_F(ServicosNFe, VeiculosNaWebPeloContexto) {
  apl.SetRevenda(3);
  ExecutaVarios({"insert into VEI_PARAMETRO (EMPRESA, REVENDA, UTILIZA_WEBMOTORS) values (1, 3, 'S')"});
  EXPECT_TRUE(f->UtilizaWebVeiculos());
}

}  // namespace

// The processed invalidation comes to the caller's 8-bit variable as a document an XML reader
// reads as it was: its declaration named UTF-8 over code-page bytes, so the authority's accented
// reason made it no XML. Declared as the code page now when it has a letter past ASCII; a text
// without one, or without a declaration, goes as before.
TEST_F(ServicosNFe, InutilizacaoEm8BitsContinuaXml) {
  const QString corpo = QStringLiteral(
      "<ProcInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><retInutNFe versao=\"4.00\">"
      "<infInut><cStat>102</cStat><xMotivo>%1</xMotivo></infInut></retInutNFe></ProcInutNFe>");
  const QString declaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  const struct {
    const char *caso;
    QString xml;
    QByteArray esperado;  // empty: the text read back must be the reason
  } casos[] = {
      {"motivo acentuado", declaracao + corpo.arg(QStringLiteral("Inutilização de número homologado")), {}},
      {"só ASCII", declaracao + corpo.arg(QStringLiteral("Inutilizacao de numero homologado")),
       (declaracao + corpo.arg(QStringLiteral("Inutilizacao de numero homologado"))).toLatin1()},
      {"sem declaração", QStringLiteral("<retEvento>Correção</retEvento>"), QByteArray("<retEvento>Corre\xe7\xe3o</retEvento>")},
      // Characters the code page has not go as references an XML reader reads back as they were.
      {"fora do código", declaracao + corpo.arg(QStringLiteral("Inutilização ≥ 2 Ω 😀")), {}},
      {"marca de ordem", QChar(0xFEFF) + declaracao + corpo.arg(QStringLiteral("Inutilização homologada")), {}},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caso);
    duplo->inutilizacao = c.xml;
    QString status, motivo, protocolo;
    QByteArray bytes;
    ASSERT_TRUE(f->InutilizaNFE(2025, 55, 1, QStringLiteral("justificativa"), 10, 20, status, motivo, protocolo, bytes));
    if (!c.esperado.isEmpty()) {
      EXPECT_EQ(bytes, c.esperado);
      continue;
    }
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\"?>")) << bytes.left(60).toStdString();
    EXPECT_TRUE(bytes.contains("Inutiliza\xe7\xe3o"));  // still the code page
    EXPECT_FALSE(bytes.contains('?' + QByteArray("</xMotivo>")));
    fiscal::xml::DocumentPtr doc;
    ASSERT_NO_THROW(doc = fiscal::xml::LoadXMLBytes(bytes));
    xmlChar *texto = xmlNodeGetContent(xmlDocGetRootElement(doc->Raw()));
    const QString razao = c.xml.section(QStringLiteral("<xMotivo>"), 1).section(QStringLiteral("</xMotivo>"), 0, 0);
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char *>(texto)), QStringLiteral("102") + razao);
    xmlFree(texto);
  }
}

// The fiscal XML tools: signatures checked by the xmlsec1 command with certificates the openssl
// command makes for the run (current and legacy PFX), validation against the published schemas
// (skipped when ../shared/nfe-schemas is not beside the checkout), compressed documents made by
// gzip and base64, the signing log and the web-service return records.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "fiscal/serializer/NFeUtil.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/PacoteEsquemas.h"
#include "tests/support/CertificadoTeste.h"

using namespace NFeUtil;

namespace {

const QString kNsNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// The certificate files are made on the first call and shared by the tests of this run, so a test
// must leave them as they are; one that needs its own file copies it.
const testsupport::CertificadoTeste &Cert() {
  static const testsupport::CertificadoTeste cert;
  return cert;
}

class Assinatura : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a certificate that could not be
  // made shows up here with its reason and not as a failed signature later.
  void SetUp() override { ASSERT_TRUE(Cert().Erro.isEmpty()) << Cert().Erro.toStdString(); }
};

// The text has no white space between tags; the tests rely on that when they look for a closing
// tag directly followed by <Signature. nome goes in without escaping, so it must already be valid
// XML text.
QString NFe(const QString &id, const QString &nome = QStringLiteral("Revenda Acao Ltda")) {
  return QStringLiteral("<NFe xmlns=\"%1\"><infNFe versao=\"4.00\" Id=\"%2\"><ide><cUF>35</cUF></ide>"
                        "<emit><xNome>%3</xNome></emit></infNFe></NFe>")
      .arg(kNsNFe, id, nome);
}

// The two notes need different identifiers because a batch that repeats one is refused.
const QString kIdNFe1 = QStringLiteral("NFe35200114200166000187550010000000071123456780");
const QString kIdNFe2 = QStringLiteral("NFe35200114200166000187550010000000081123456781");
const QString kIdInut = QStringLiteral("ID35201420016600018755001000000001000000010");

// Once signed, this document is also validated against inutNFe_v4.00.xsd, so its fields, their
// order and their values must keep to that schema.
QString InutNFe() {
  return QStringLiteral("<inutNFe xmlns=\"%1\" versao=\"4.00\"><infInut Id=\"%2\"><tpAmb>2</tpAmb>"
                        "<xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>20</ano><CNPJ>14200166000187</CNPJ><mod>55</mod>"
                        "<serie>1</serie><nNFIni>1</nNFIni><nNFFin>10</nNFFin>"
                        "<xJust>Numeracao pulada por falha do sistema</xJust></infInut></inutNFe>")
      .arg(kNsNFe, kIdInut);
}

// The signed element sits two levels down, inside evento, so its signature belongs in evento and
// not at the end of the root.
QString Evento() {
  return QStringLiteral("<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>1</idLote><evento versao=\"1.00\">"
                        "<infEvento Id=\"ID1101103520011420016600018755001000000007112345678001\"><cOrgao>35</cOrgao>"
                        "<tpAmb>2</tpAmb><xCorrecao>Cor do veiculo: prata</xCorrecao></infEvento></evento>"
                        "</envEvento>")
      .arg(kNsNFe);
}

// The value of the first Reference's URI, and how many signatures the text has.
QString Uri(const QString &xml) {
  const auto m = QRegularExpression(QStringLiteral("<Reference URI=\"([^\"]*)\"")).match(xml);
  // The marker keeps a missing Reference apart from one whose URI is empty, which stands for the
  // whole document.
  return m.hasMatch() ? m.captured(1) : QStringLiteral("(nenhuma)");
}
// The space after the name leaves SignatureValue and SignatureMethod out of the count.
int Assinaturas(const QString &xml) { return int(xml.count(QStringLiteral("<Signature "))); }

TEST_F(Assinatura, CadaDocumentoVerificaComPFXAtualELegado) {
  struct Caso {
    const char *nome;
    TServico servico;  // svnOutro: by the tag form, with `tag`
    QString tag;
    QString xml;
    QString fimDoAssinado;  // the signature comes right after this
    QString uri;
    QStringList idAttr;
  };
  // The exact opening tag: the signature declares its namespace as the default one, without a
  // prefix, and has no other attribute.
  const QString dsig = QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">");
  // idAttr names the identifier attribute and the element that carries it, with its namespace if
  // it has one. xmlsec1 needs both to resolve a "#..." reference, since without a DTD it does not
  // know which attribute is an identifier.
  const std::vector<Caso> casos = {
      {"infNFe", svnfeRecepcaoLote, {}, NFe(kIdNFe1), QStringLiteral("</infNFe>"), u'#' + kIdNFe1,
       {QStringLiteral("Id"), kNsNFe + QStringLiteral(":infNFe")}},
      {"infEvento", svnfeCartaCorrecao, {}, Evento(), QStringLiteral("</infEvento>"),
       QStringLiteral("#ID1101103520011420016600018755001000000007112345678001"),
       {QStringLiteral("Id"), kNsNFe + QStringLiteral(":infEvento")}},
      {"infInut", svnfeInutilizacaoNF, {}, InutNFe(), QStringLiteral("</infInut>"), u'#' + kIdInut,
       {QStringLiteral("Id"), kNsNFe + QStringLiteral(":infInut")}},
      {"infInut pela tag", svnOutro, QStringLiteral("infInut"), InutNFe(), QStringLiteral("</infInut>"),
       u'#' + kIdInut, {QStringLiteral("Id"), kNsNFe + QStringLiteral(":infInut")}},
      {"ID de infCancelamento", svnOutro, QStringLiteral("infCancelamento"),
       QStringLiteral("<Pedido><infCancelamento ID=\"CANC-77\"><pedido>77</pedido><motivo>Desistencia</motivo>"
                      "</infCancelamento></Pedido>"),
       QStringLiteral("</infCancelamento>"), QStringLiteral("#CANC-77"),
       {QStringLiteral("ID"), QStringLiteral("infCancelamento")}},
  };
  for (const QString &pfx : {Cert().PFXModerno, Cert().PFXLegado}) {
    for (const Caso &c : casos) {
      SCOPED_TRACE(std::string(c.nome) + " " + pfx.toStdString());
      TNFeUtil util;
      // Both outputs start with junk, so the checks below pass only if the signing overwrites the
      // text and clears the message.
      QString assinado = QStringLiteral("lixo"), msg = QStringLiteral("lixo");
      // The two overloads differ in the first argument: a tag name given directly, or a service
      // from which the element is derived.
      const bool ok = c.servico == svnOutro
                          ? util.AssinaXml(c.tag, c.xml, {}, assinado, msg, pfx, Cert().Senha)
                          : util.AssinaXml(c.servico, c.xml, {}, assinado, msg, pfx, Cert().Senha);
      ASSERT_TRUE(ok) << msg.toStdString();
      EXPECT_TRUE(msg.isEmpty());
      EXPECT_EQ(Assinaturas(assinado), 1);
      EXPECT_TRUE(assinado.contains(c.fimDoAssinado + dsig)) << assinado.toStdString();
      EXPECT_EQ(Uri(assinado), c.uri);
      // Both PFX files must yield this same certificate, which is why one CertPEM verifies the
      // signatures of both.
      EXPECT_TRUE(assinado.contains(QStringLiteral("<X509Certificate>") + Cert().CertBase64 +
                                    QStringLiteral("</X509Certificate>")));
      // The documents above hold no line break, so one found here could come only from the
      // signing.
      EXPECT_FALSE(assinado.contains(u'\n')) << "Base64 broken into lines";
      // The check gives back an empty text when the signature verifies and an explanation
      // otherwise, so a failure prints the reason.
      EXPECT_EQ(testsupport::VerificaComXmlsec1(assinado, Cert().CertPEM, c.idAttr), QString());
    }
  }
}

// The schema wants NFe as infNFe, infNFeSupl?, Signature, and one Signature only: the signature
// goes after the NFC-e's supplement, and signing again replaces the element's own signature.
TEST_F(Assinatura, LugarDaAssinaturaNoDocumento) {
  const QString supl = QStringLiteral("<infNFeSupl><qrCode>https://qr?p=1</qrCode><urlChave>u</urlChave></infNFeSupl>");
  const QString nfce = QStringLiteral("<NFe xmlns=\"%1\"><infNFe versao=\"4.00\" Id=\"%2\"><ide><mod>65</mod></ide>"
                                      "</infNFe>%3</NFe>")
                           .arg(kNsNFe, kIdNFe1, supl);
  TNFeUtil util;
  // These two become the inputs of the cases that sign again. They are made with the current PFX
  // and signed again below with the legacy one.
  QString jaAssinada, jaAssinadaNFCe, msg;
  ASSERT_TRUE(util.AssinaXml(svnfeRecepcaoLote, NFe(kIdNFe1), {}, jaAssinada, msg, Cert().PFXModerno, Cert().Senha))
      << msg.toStdString();
  ASSERT_TRUE(util.AssinaXml(svnfeRecepcaoLote, nfce, {}, jaAssinadaNFCe, msg, Cert().PFXModerno, Cert().Senha))
      << msg.toStdString();
  // Another element's signature is not this one's: a batch with one note already signed.
  const QString lote = QStringLiteral("<enviNFe xmlns=\"%1\" versao=\"4.00\"><idLote>1</idLote>").arg(kNsNFe) +
                       jaAssinada.mid(jaAssinada.indexOf(QStringLiteral("<NFe"))) +
                       NFe(kIdNFe2, QStringLiteral("Outra Revenda")) + QStringLiteral("</enviNFe>");
  struct Caso {
    const char *nome;
    QString xml;
    int assinaturas;
    QStringList emOrdem;  // pieces the signed text holds in this order
  };
  const QString sig = QStringLiteral("<Signature ");
  // The count shows whether a signature was replaced or added. In the batch the first note's is
  // replaced and the second note gains one, which makes 2; adding without replacing would make 3.
  const std::vector<Caso> casos = {
      {"NFC-e com infNFeSupl", nfce, 1, {QStringLiteral("</infNFe>") + supl + sig, QStringLiteral("</Signature></NFe>")}},
      {"NF-e já assinada", jaAssinada, 1, {QStringLiteral("</infNFe>") + sig, QStringLiteral("</Signature></NFe>")}},
      {"NFC-e já assinada", jaAssinadaNFCe, 1, {QStringLiteral("</infNFe>") + supl + sig, QStringLiteral("</Signature></NFe>")}},
      {"lote com uma nota já assinada", lote, 2,
       {QStringLiteral("</infNFe>") + sig, QStringLiteral("</Signature></NFe><NFe"), QStringLiteral("</infNFe>") + sig,
        QStringLiteral("</Signature></NFe></enviNFe>")}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    QString assinado;
    ASSERT_TRUE(util.AssinaXml(svnfeRecepcaoLote, c.xml, {}, assinado, msg, Cert().PFXLegado, Cert().Senha))
        << msg.toStdString();
    EXPECT_EQ(Assinaturas(assinado), c.assinaturas) << assinado.toStdString();
    // The search resumes after the last piece found, so a piece listed twice, as in the batch,
    // must occur twice. After a miss the position stays, and the remaining pieces are still
    // checked.
    qsizetype desde = 0;
    for (const QString &pedaco : c.emOrdem) {
      const qsizetype i = assinado.indexOf(pedaco, desde);
      EXPECT_GE(i, 0) << "missing in order: " << pedaco.toStdString() << "\n" << assinado.toStdString();
      if (i >= 0) desde = i + pedaco.size();
    }
    // The xmlsec1 command checks the first signature of a file: each NFe goes on its own.
    const QRegularExpression umaNFe(QStringLiteral("<NFe .*?</NFe>"));
    for (const auto &m : umaNFe.globalMatch(assinado))
      EXPECT_EQ(testsupport::VerificaComXmlsec1(m.captured(0), Cert().CertPEM,
                                                {QStringLiteral("Id"), kNsNFe + QStringLiteral(":infNFe")}),
                QString());
  }
}

TEST_F(Assinatura, DocumentoAlteradoDepoisNaoVerifica) {
  TNFeUtil util;
  QString assinado, msg;
  ASSERT_TRUE(util.AssinaXml(svnfeRecepcaoLote, NFe(kIdNFe1), {}, assinado, msg, Cert().PFXModerno, Cert().Senha))
      << msg.toStdString();
  const QStringList idAttr = {QStringLiteral("Id"), kNsNFe + QStringLiteral(":infNFe")};
  // The untouched document must verify first; otherwise the failure expected below could come from
  // something other than the change.
  ASSERT_EQ(testsupport::VerificaComXmlsec1(assinado, Cert().CertPEM, idAttr), QString());
  QString alterado = assinado;
  // One letter changes and the length stays the same. The name lies inside infNFe, the signed
  // element, so its digest no longer matches.
  alterado.replace(QStringLiteral("Revenda Acao"), QStringLiteral("Revenda Acau"));
  EXPECT_NE(testsupport::VerificaComXmlsec1(alterado, Cert().CertPEM, idAttr), QString());
}

TEST_F(Assinatura, LoteTemUmaAssinaturaPorNotaComOSeuId) {
  const QString lote = QStringLiteral("<enviNFe xmlns=\"%1\" versao=\"4.00\"><idLote>1</idLote><indSinc>0</indSinc>")
                           .arg(kNsNFe) +
                       NFe(kIdNFe1) + NFe(kIdNFe2, QStringLiteral("Outra Revenda")) + QStringLiteral("</enviNFe>");
  TNFeUtil util;
  QString assinado, msg;
  ASSERT_TRUE(util.AssinaXml(svnfeRecepcaoLote, lote, {}, assinado, msg, Cert().PFXLegado, Cert().Senha))
      << msg.toStdString();
  EXPECT_EQ(Assinaturas(assinado), 2);
  // The xmlsec1 command checks the first signature of a file: each NFe goes on its own.
  const QRegularExpression nfe(QStringLiteral("<NFe .*?</NFe>"));
  QStringList uris;
  // The matches come in document order, so uris also proves that each note's Reference points to
  // its own Id and not to its neighbour's.
  for (const auto &m : nfe.globalMatch(assinado)) {
    const QString uma = m.captured(0);
    uris << Uri(uma);
    EXPECT_EQ(testsupport::VerificaComXmlsec1(uma, Cert().CertPEM, {QStringLiteral("Id"), kNsNFe + ":infNFe"}),
              QString());
  }
  EXPECT_EQ(uris, QStringList({u'#' + kIdNFe1, u'#' + kIdNFe2}));
}

TEST_F(Assinatura, VarianteDoIDValeSoParaASuaTag) {
  // This element is identified by "ID" in capitals, unlike the fiscal elements, which use "Id".
  const QString pedido =
      QStringLiteral("<Pedido><infIncomingOrder ID=\"P-1\"><chassi>9BW</chassi></infIncomingOrder></Pedido>");
  TNFeUtil util;
  QString assinado, msg;
  ASSERT_TRUE(util.AssinaXml(QStringLiteral("infIncomingOrder"), pedido, {}, assinado, msg, Cert().PFXModerno,
                             Cert().Senha))
      << msg.toStdString();
  EXPECT_EQ(Uri(assinado), QStringLiteral("#P-1"));
  // The same object, later, signs an NF-e by its "Id" again, by service and by tag.
  ASSERT_TRUE(util.AssinaXml(svnfeRecepcaoLote, NFe(kIdNFe1), {}, assinado, msg, Cert().PFXModerno, Cert().Senha))
      << msg.toStdString();
  // Had the earlier call left "ID" behind in the object, this signing would not find the note's
  // identifier.
  EXPECT_EQ(Uri(assinado), u'#' + kIdNFe1);
  ASSERT_TRUE(util.AssinaXml(QStringLiteral("infNFe"), NFe(kIdNFe2), {}, assinado, msg, Cert().PFXModerno,
                             Cert().Senha))
      << msg.toStdString();
  EXPECT_EQ(Uri(assinado), u'#' + kIdNFe2);
  // An "ID" on an NF-e element is no identifier for it.
  EXPECT_FALSE(util.AssinaXml(QStringLiteral("infNFe"),
                              QStringLiteral("<NFe><infNFe ID=\"X1\"><a>1</a></infNFe></NFe>"), {}, assinado, msg,
                              Cert().PFXModerno, Cert().Senha));
}

TEST_F(Assinatura, MensagensDoPAFReferenciamODocumentoInteiro) {
  TNFeUtil util;
  QString assinado, msg;
  // This message has no identifier to point to. The signature goes after Mensagem, inside the
  // root, and covers the whole document.
  ASSERT_TRUE(util.AssinaXml(svnPAF,
                             QStringLiteral("<?xml version=\"1.0\"?><Raiz><Mensagem><Dados>Reducao Z</Dados>"
                                            "</Mensagem></Raiz>"),
                             {}, assinado, msg, Cert().PFXModerno, Cert().Senha))
      << msg.toStdString();
  // The input declaration has just a version; the signed text gains the encoding. The second
  // message below has no declaration and gets none.
  EXPECT_TRUE(assinado.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><Raiz><Mensagem>")))
      << assinado.toStdString();
  EXPECT_TRUE(assinado.contains(QStringLiteral("</Mensagem><Signature ")));
  // An empty URI was really found here, since Uri gives "(nenhuma)" when there is no Reference.
  EXPECT_EQ(Uri(assinado), QString());
  // No attribute is named for xmlsec1 this time, because an empty URI needs no identifier lookup.
  EXPECT_EQ(testsupport::VerificaComXmlsec1(assinado, Cert().CertPEM), QString());

  ASSERT_TRUE(util.AssinaXml(svnPAFNFCe, QStringLiteral("<menuFiscal><item>LX</item><item>LMFC</item></menuFiscal>"),
                             {}, assinado, msg, Cert().PFXLegado, Cert().Senha))
      << msg.toStdString();
  EXPECT_TRUE(assinado.startsWith(QStringLiteral("<menuFiscal><item>LX</item><item>LMFC</item><Signature ")));
  // Here the signature is the last child of the root, after both items.
  EXPECT_TRUE(assinado.endsWith(QStringLiteral("</Signature></menuFiscal>")));
  EXPECT_EQ(Uri(assinado), QString());
  EXPECT_EQ(testsupport::VerificaComXmlsec1(assinado, Cert().CertPEM), QString());
}

TEST_F(Assinatura, FalhasDevolvemFalsoComOMotivo) {
  const QString erro = QStringLiteral("Erro ao assinar XML: ");
  struct Caso {
    const char *nome;
    TServico servico;
    QString xml;
    QString pfx;
    QString senha;
    QString motivo;  // contained in the message after the prefix
  };
  // Each case spoils one input and leaves the others good, so its message can be tied to one
  // cause. Element names are matched by case, so INFNFE is not infNFe. An element at the root is
  // refused, as it has no parent to hold the signature beside it. An empty password sends the
  // search to the repository, and none is configured here.
  const std::vector<Caso> casos = {
      {"sem o elemento", svnfeInutilizacaoNF, NFe(kIdNFe1), Cert().PFXModerno, Cert().Senha,
       QStringLiteral("XML inválido")},
      {"elemento só em outra caixa", svnfeRecepcaoLote, QStringLiteral("<NFe><INFNFE Id=\"A\"/></NFe>"),
       Cert().PFXModerno, Cert().Senha, QStringLiteral("XML inválido")},
      {"sem Id", svnfeRecepcaoLote, QStringLiteral("<NFe><infNFe versao=\"4.00\"><a>1</a></infNFe></NFe>"),
       Cert().PFXModerno, Cert().Senha, QStringLiteral("não tem o atributo Id")},
      {"Id repetido no lote", svnfeRecepcaoLote,
       QStringLiteral("<lote>") + NFe(kIdNFe1) + NFe(kIdNFe1) + QStringLiteral("</lote>"), Cert().PFXModerno,
       Cert().Senha, QStringLiteral("se repete")},
      {"elemento na raiz", svnfeRecepcaoLote, QStringLiteral("<infNFe Id=\"A1\"><a>1</a></infNFe>"),
       Cert().PFXModerno, Cert().Senha, QStringLiteral("raiz")},
      {"serviço sem elemento", svnfeConsultaStatus, NFe(kIdNFe1), Cert().PFXModerno, Cert().Senha,
       QStringLiteral("não tem elemento")},
      {"XML malformado", svnfeRecepcaoLote, QStringLiteral("<NFe><infNFe Id=\"A\"></NFe>"), Cert().PFXModerno,
       Cert().Senha, QStringLiteral("XML inválido")},
      {"entidade externa", svnfeRecepcaoLote,
       QStringLiteral("<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><NFe><infNFe Id=\"A\">&x;</infNFe></NFe>"),
       Cert().PFXModerno, Cert().Senha, QStringLiteral("DOCTYPE")},
      {"senha errada", svnfeRecepcaoLote, NFe(kIdNFe1), Cert().PFXLegado, QStringLiteral("outra"),
       QStringLiteral("senha incorreta")},
      {"PFX inexistente", svnfeRecepcaoLote, NFe(kIdNFe1), QStringLiteral("/nao/existe.pfx"), Cert().Senha,
       QStringLiteral("/nao/existe.pfx")},
      {"arquivo que não é PFX", svnfeRecepcaoLote, NFe(kIdNFe1), Cert().CertPEM, Cert().Senha,
       QStringLiteral("não é um certificado PFX")},
      {"sem repositório", svnfeRecepcaoLote, NFe(kIdNFe1), Cert().PFXModerno, QString(),
       QStringLiteral("não encontrado")},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    TNFeUtil util;
    // The junk must be gone after a failure, so a caller cannot take an old text for a signed one.
    QString assinado = QStringLiteral("lixo"), msg;
    // The serial AB12 is passed in all cases, but with a path and a password the file is used and
    // the serial does not decide.
    EXPECT_FALSE(util.AssinaXml(c.servico, c.xml, QStringLiteral("AB12"), assinado, msg, c.pfx, c.senha));
    EXPECT_TRUE(assinado.isEmpty());
    EXPECT_TRUE(msg.startsWith(erro)) << msg.toStdString();
    EXPECT_TRUE(msg.contains(c.motivo)) << msg.toStdString();
    EXPECT_FALSE(msg.contains(Cert().Senha)) << "the password in a message";
  }
}

// Stands in for a certificate store: it notes the serials asked for, in order, and loads a new
// certificate per hit, which the caller owns. An unknown serial gives a null pointer, not an
// exception.
struct RepositorioFalso : TRepositorioCertificados {
  QStringList pedidos;
  std::unique_ptr<TCertificadoDigital> BuscaPorSerie(const QString &serie) override {
    pedidos << serie;
    return serie == Cert().Serie ? CarregaPFX(Cert().PFXModerno, Cert().Senha) : nullptr;
  }
};

TEST_F(Assinatura, SemSenhaOCertificadoVemDoRepositorioPelaSerie) {
  // Shared ownership lets the test read pedidos after the signer has received the repository.
  auto repositorio = std::make_shared<RepositorioFalso>();
  TNFeUtil util({.Repositorio = repositorio});
  QString assinado, msg;
  // A path without its password is no way to the file: the serial decides.
  ASSERT_TRUE(util.AssinaXml(svnfeRecepcaoLote, NFe(kIdNFe1), Cert().Serie, assinado, msg, Cert().PFXModerno, {}))
      << msg.toStdString();
  EXPECT_EQ(testsupport::VerificaComXmlsec1(assinado, Cert().CertPEM, {QStringLiteral("Id"), kNsNFe + ":infNFe"}),
            QString());
  EXPECT_FALSE(util.AssinaXml(svnfeRecepcaoLote, NFe(kIdNFe1), QStringLiteral("0BAD"), assinado, msg, {}, {}));
  // The null pointer from the repository becomes this message, with the serial exactly as given.
  EXPECT_EQ(msg, QStringLiteral("Erro ao assinar XML: certificado de número de série [0BAD] não encontrado"));
  // Two signings made two lookups, so the PFX path of the first call did not bypass the
  // repository, and no lookup was repeated.
  EXPECT_EQ(repositorio->pedidos, QStringList({Cert().Serie, QStringLiteral("0BAD")}));
}

TEST_F(Assinatura, PastaDeCertificadosComparaASerieExata) {
  QTemporaryDir pasta;
  // The repository receives a folder and no password, so this copy, which needs none, is the one
  // it can open. The protected file beside it must not stop the search.
  ASSERT_TRUE(QFile::copy(Cert().PFXSemSenha, pasta.filePath(QStringLiteral("revenda.pfx"))));
  ASSERT_TRUE(QFile::copy(Cert().PFXModerno, pasta.filePath(QStringLiteral("com-senha.pfx"))));  // passed over
  TRepositorioPasta repositorio(pasta.path());
  const auto achado = repositorio.BuscaPorSerie(Cert().Serie);
  ASSERT_NE(achado, nullptr);
  EXPECT_EQ(achado->SerialNumber(), Cert().Serie);
  EXPECT_TRUE(achado->SubjectName().startsWith(QStringLiteral("CN=Revenda Teste, O=Qelvadi Teste, C=BR")))
      << achado->SubjectName().toStdString();
  // The test certificate is valid for 30 days, so the two dates must come from the same
  // certificate and be 30 days apart.
  EXPECT_EQ(achado->ValidToDate(), achado->ValidFromDate().addDays(30));
  // The comparison is by exact case. The check needs a capital letter in the serial, because
  // toLower leaves digits as they are and the certificate would then be found.
  EXPECT_EQ(repositorio.BuscaPorSerie(Cert().Serie.toLower()), nullptr);
  EXPECT_EQ(repositorio.BuscaPorSerie(Cert().Serie + u' '), nullptr);
  // A folder that does not exist counts as having no certificates and raises nothing.
  EXPECT_EQ(TRepositorioPasta(pasta.filePath(QStringLiteral("nenhuma"))).BuscaPorSerie(Cert().Serie), nullptr);
}

TEST_F(Assinatura, LogDiarioSemSenhaENenhumaCopiaDaChave) {
  QTemporaryDir temp;
  // The old value is kept so that TMPDIR can be put back. The folder temp is made before the
  // change, so it lies in the usual place.
  const QByteArray tempAntes = qgetenv("TMPDIR");
  // From here on, temporary files made through these variables land in the watched folder, where a
  // leftover copy of the key would be seen.
  qputenv("TMPDIR", temp.path().toUtf8());
  qputenv("TEMP", temp.path().toUtf8());
  // The test does not create this folder; the log opened below shows that the signer does. Being a
  // folder, it is not counted when the files in temp are listed.
  const QString pastaLog = temp.filePath(QStringLiteral("log"));
  TNFeUtil util({.PastaLog = pastaLog});
  util.SetLog(true);
  QString assinado, msg;
  const bool ok =
      util.AssinaXml(svnfeRecepcaoLote, NFe(kIdNFe1), {}, assinado, msg, Cert().PFXModerno, Cert().Senha);
  // The environment is restored before the first assertion that can leave the test, so a failed
  // signing does not pass the changed folder on to later tests.
  qputenv("TMPDIR", tempAntes);
  qunsetenv("TEMP");
  ASSERT_TRUE(ok) << msg.toStdString();
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList()) << "a copy was left";

  // There is one file per day: on 1 May 2024 the name would end in 20240501.log.
  QFile log(pastaLog + QStringLiteral("/QuorDMSNfe_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
            QStringLiteral(".log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString texto = QString::fromLatin1(log.readAll());
  // Lines end in CR LF, so the split leaves an empty piece after the last one, which is dropped.
  const QStringList linhas = texto.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // This has to stop the test when it fails, since lines up to index 6 are read below.
  ASSERT_EQ(linhas.size(), 7) << texto.toStdString();
  // A line starts with date and time as dd/MM/yyyy hh:mm:ss, followed by "-> ". The first one also
  // carries the document to be signed.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d-> Iniciando assinatura "
                                                "do XML\\.\\.\\.<NFe "))
                  .match(linhas[0])
                  .hasMatch())
      << linhas[0].toStdString();
  EXPECT_TRUE(linhas[1].endsWith(QStringLiteral("-> Path do certificado: [") + Cert().PFXModerno + u']'));
  EXPECT_TRUE(linhas[3].contains(QStringLiteral("-> Certificado localizado - SubjectName: [CN=Revenda Teste")));
  EXPECT_TRUE(linhas[4].contains(QStringLiteral("->                          Validade   : [")));
  EXPECT_TRUE(linhas[6].endsWith(QStringLiteral("-> Certificado carregado. Assinando XML...")));
  // The path of the PFX may be logged, its password may not; the whole text is searched, not just
  // the lines checked above.
  EXPECT_FALSE(texto.contains(Cert().Senha));

  // A log that cannot be written never fails the signing.
  QFile ocupado(temp.filePath(QStringLiteral("arquivo")));
  // An ordinary file takes the place of the log folder, so no folder can be created there and no
  // log opened in it.
  ASSERT_TRUE(ocupado.open(QIODevice::WriteOnly));
  ocupado.close();
  TNFeUtil semLog({.PastaLog = ocupado.fileName()});
  semLog.SetLog(true);
  EXPECT_TRUE(semLog.AssinaXml(svnfeRecepcaoLote, NFe(kIdNFe1), {}, assinado, msg, Cert().PFXModerno, Cert().Senha))
      << msg.toStdString();
}

// ---- validation --------------------------------------------------------------------------------

class Validacao : public ::testing::Test {
 protected:
  // When SetUp skips or fails, googletest does not run the test body, so the bodies can rely on
  // schemas being filled in.
  void SetUp() override {
    schemas = esquemas::PastaOuPula(QStringLiteral("resNFe_v1.01.xsd"));
  }
  QString Schema(const char *nome) const { return schemas + u'/' + QString::fromLatin1(nome); }
  QString schemas;
};

// nome goes in unescaped, which lets a test place an entity reference such as &x; in the element.
// The other fields are kept valid, so xNome alone decides the result.
QString ResNFe(const QString &nome) {
  return QStringLiteral("<resNFe xmlns=\"%1\" versao=\"1.01\"><chNFe>35200114200166000187550010000000071123456780"
                        "</chNFe><CNPJ>14200166000187</CNPJ><xNome>%2</xNome><IE>123456789012</IE>"
                        "<dhEmi>2020-01-15T10:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>1500.00</vNF>"
                        "<dhRecbto>2020-01-15T10:01:00-03:00</dhRecbto><nProt>135200000000001</nProt>"
                        "<cSitNFe>1</cSitNFe></resNFe>")
      .arg(kNsNFe, nome);
}

TEST_F(Validacao, AceitaOValidoERecusaComOMotivo) {
  TNFeUtil util;
  // Starts with junk to prove that a successful validation clears the message.
  QString msg = QStringLiteral("lixo");
  EXPECT_TRUE(util.ValidaXML(Schema("resNFe_v1.01.xsd"), ResNFe(QStringLiteral("Concessionária São João")), msg))
      << msg.toStdString();
  EXPECT_TRUE(msg.isEmpty());

  // The limit for xNome is 60 characters, and 61 is the shortest length that breaks it. The
  // message must name both the field and the limit.
  EXPECT_FALSE(util.ValidaXML(Schema("resNFe_v1.01.xsd"), ResNFe(QString(61, u'A')), msg));
  EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro de validação do XML:\r\n"))) << msg.toStdString();
  EXPECT_TRUE(msg.contains(QStringLiteral("xNome"))) << msg.toStdString();
  EXPECT_TRUE(msg.contains(QStringLiteral("60"))) << msg.toStdString();
  // Schema errors usually write names as {namespace}name; the user's message must keep the name
  // alone.
  EXPECT_FALSE(msg.contains(u'{')) << "namespace left in the message";

  // Text that does not parse is never valid; neither is an entity from outside.
  for (const QString &ruim :
       {QStringLiteral("<resNFe xmlns=\"%1\" versao=\"1.01\"><chNFe>").arg(kNsNFe), QString(),
        QStringLiteral("<!DOCTYPE resNFe [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>") + ResNFe("&x;")}) {
    // The three texts are one cut off in the middle of an element, an empty one and one that
    // declares an external entity. They get the same prefix as a schema error, so a caller handles
    // one form of message.
    EXPECT_FALSE(util.ValidaXML(Schema("resNFe_v1.01.xsd"), ruim, msg)) << ruim.toStdString();
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro de validação do XML:\r\n"))) << msg.toStdString();
  }

  // A missing schema file is reported as a failed validation with its path, not raised as an
  // exception.
  const QString faltando = schemas + QStringLiteral("/nao-existe.xsd");
  EXPECT_FALSE(util.ValidaXML(faltando, ResNFe(QStringLiteral("Revenda")), msg));
  EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro de validação do XML:\r\n - ")));
  EXPECT_TRUE(msg.endsWith(QStringLiteral("- Path do Schema: [") + faltando + QStringLiteral("] não encontrado.")))
      << msg.toStdString();
}

TEST_F(Validacao, DocumentoAssinadoAtendeAoSchema) {
  // This fixture's SetUp looks after the schemas alone, so the certificate has to be checked here
  // before it is used.
  ASSERT_TRUE(Cert().Erro.isEmpty()) << Cert().Erro.toStdString();
  TNFeUtil util;
  QString assinado, msg;
  ASSERT_TRUE(util.AssinaXml(svnfeInutilizacaoNF, InutNFe(), {}, assinado, msg, Cert().PFXModerno, Cert().Senha))
      << msg.toStdString();
  // Proves that the signature's place and structure satisfy the published schema, which the
  // xmlsec1 check does not cover.
  EXPECT_TRUE(util.ValidaXML(Schema("inutNFe_v4.00.xsd"), assinado, msg)) << msg.toStdString();
  // Unsigned, the same document lacks its Signature.
  EXPECT_FALSE(util.ValidaXML(Schema("inutNFe_v4.00.xsd"), InutNFe(), msg));
}

TEST_F(Validacao, CopiaSoQuandoPedida) {
  QTemporaryDir pasta;
  TNFeUtil semCopia;
  QString msg;
  EXPECT_TRUE(semCopia.ValidaXML(Schema("resNFe_v1.01.xsd"), ResNFe(QStringLiteral("Revenda")), msg));
  TNFeUtil comCopia({.PastaCopias = pasta.filePath(QStringLiteral("work"))});
  // The one-letter name is refused by the schema, and the document must be copied all the same:
  // the copy does not wait for the result.
  EXPECT_FALSE(comCopia.ValidaXML(Schema("resNFe_v1.01.xsd"), ResNFe(QStringLiteral("R")), msg));  // invalid too
  const QStringList copias = QDir(pasta.filePath(QStringLiteral("work"))).entryList(QDir::Files);
  // One validation leaves one copy. The work folder was not created by the test, so the validator
  // creates it.
  ASSERT_EQ(copias.size(), 1);
  // The name is seventeen digits and the extension, with nothing taken from the document.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}\\d{3}\\.xml$")).match(copias[0]).hasMatch()) << copias[0].toStdString();
  // Nothing may be written beside the work folder either.
  EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList());
}

// ---- compressed documents ----------------------------------------------------------------------

TEST(Descompactacao, TextoDeGzipEBase64VoltaIgual) {
  // The accented letters take two bytes each in UTF-8, so a wrong decoding would show. The text is
  // also long enough for its Base64 to need more than one line.
  const QString documento = QStringLiteral(
      "<retConsSitNFe><xMotivo>Autorizado o uso da NF-e: Concessionária São João, Ação e Ônibus</xMotivo>"
      "<infProt><nProt>135200000000001</nProt></infProt></retConsSitNFe>");
  QTemporaryDir dir;
  QFile f(dir.filePath(QStringLiteral("doc.xml")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(documento.toUtf8());
  // Closing writes out the buffered bytes before the shell command reads the file.
  f.close();
  int rc = -1;
  // base64 breaks its lines at 76 columns, as the connector's answers may come.
  const QByteArray b64 = testsupport::ExecutaShell(QStringLiteral("gzip -c '%1' | base64").arg(f.fileName()), &rc);
  ASSERT_EQ(rc, 0);
  // Makes sure the case is the intended one: 76 columns hold 57 bytes, and a shorter gzip would
  // come out without an inner line break.
  ASSERT_TRUE(b64.contains('\n'));
  EXPECT_EQ(DescompactaXML(QString::fromLatin1(b64)), documento);
  // Two gzip members one after the other are one text.
  const QByteArray dois =
      testsupport::ExecutaShell(QStringLiteral("(gzip -c '%1'; gzip -c '%1') | base64 -w0").arg(f.fileName()), &rc);
  // Reading must go on after the end of the first member; stopping there would give back one copy
  // and lose the second.
  EXPECT_EQ(DescompactaXML(QString::fromLatin1(dois)), documento + documento);
  // The cap is an argument.
  EXPECT_THROW(DescompactaXML(QString::fromLatin1(b64), documento.toUtf8().size() - 1), runtime::Exception);
  // The limit is inclusive and counts UTF-8 bytes, not characters: a document of exactly that size
  // passes, and a limit one byte smaller raises.
  EXPECT_EQ(DescompactaXML(QString::fromLatin1(b64), documento.toUtf8().size()), documento);
}

TEST(Descompactacao, EntradaRuimLevantaComMensagem) {
  int rc = -1;
  const QByteArray inteiro =
      testsupport::ExecutaShell(QStringLiteral("printf '<a>texto comprido o bastante</a>' | gzip | base64 -w0"), &rc);
  ASSERT_EQ(rc, 0);
  // The cut is made on the decoded bytes and encoded again, so the Base64 stays well formed.
  // Twenty bytes keep the 10-byte gzip header and the start of the data, so the fault is found at
  // the end and not at the beginning.
  const QByteArray cortado = QByteArray::fromBase64(inteiro).left(20).toBase64();
  struct Caso {
    const char *nome;
    QString texto;
    const char *motivo;
  };
  // The cases follow the order of the work: Base64 first, then the gzip format, then its end. An
  // empty text passes the first step and is reported as incomplete.
  for (const Caso &c : {Caso{"não é Base64", QStringLiteral("isto não é base64!"), "Base64"},
                        Caso{"Base64 sem gzip", QStringLiteral("PGE+dGV4dG88L2E+"), "gzip"},
                        Caso{"gzip cortado", QString::fromLatin1(cortado), "incompleto"},
                        Caso{"vazio", QString(), "incompleto"}}) {
    // EXPECT_THROW would not let the message be examined. ADD_FAILURE is reached only if the call
    // returns without raising.
    try {
      DescompactaXML(c.texto);
      ADD_FAILURE() << c.nome << ": nothing raised";
    } catch (const runtime::Exception &e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.motivo))) << c.nome << ": " << e.Message().toStdString();
    }
  }
}

TEST(Descompactacao, BombaDeCompressaoERecusada) {
  int rc = -1;
  // 100 MiB of zeros fit in about 100 KiB of gzip.
  const QByteArray bomba = testsupport::ExecutaShell(QStringLiteral("head -c 104857600 /dev/zero | gzip | base64 -w0"), &rc);
  ASSERT_EQ(rc, 0);
  // The input itself is small, so the refusal must come from the size of the output and not from
  // the length of the text received.
  ASSERT_LT(bomba.size(), 1024 * 1024);
  try {
    // Called without a limit, so the default applies: 67108864 bytes is 64 MiB, and the 100 MiB of
    // zeros, 104857600 bytes, pass it.
    DescompactaXML(QString::fromLatin1(bomba));
    ADD_FAILURE() << "a 100 MiB document came back";
  } catch (const runtime::Exception &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("o XML descompactado passa do limite de 67108864 bytes"));
  }
}

// ---- return records ----------------------------------------------------------------------------

TEST(ValorRetorno, LidoDoJSONPeloNomeDosMembros) {
  TValorRetorno r;
  QString erro;
  // The second entry leaves out several members that the first one has; a missing key must not
  // make the reading fail.
  ASSERT_TRUE(r.FromJson(QStringLiteral(
                             R"({"cStat":"100","nProt":"135","RetornoIntegradorList":[)"
                             R"({"CodigoResposta":"OK","IdReferenciaClient":7,"IdPagamento":8,"IdFila":9,"Retorno":"1"},)"
                             R"({"IdReferenciaClient":10,"Retorno":"2","ValorParametro":"x"}]})"),
                         &erro))
      << erro.toStdString();
  EXPECT_EQ(r.cStat, QStringLiteral("100"));
  EXPECT_EQ(r.nProt, QStringLiteral("135"));
  // The size is asserted first because the lines below index both entries. They keep the order of
  // the JSON array.
  ASSERT_EQ(r.RetornoIntegradorList.size(), 2u);
  EXPECT_EQ(r.RetornoIntegradorList[0]->CodigoResposta, QStringLiteral("OK"));
  // The identifiers are JSON numbers and arrive as numbers, while cStat and nProt are texts in the
  // JSON and stay texts.
  EXPECT_EQ(r.RetornoIntegradorList[0]->IdFila, 9);
  EXPECT_EQ(r.RetornoIntegradorList[1]->IdReferenciaClient, 10);
  EXPECT_EQ(r.RetornoIntegradorList[1]->ValorParametro, QStringLiteral("x"));
}

}  // namespace


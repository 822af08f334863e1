#include "fiscal/serializer/NFeUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QScopeGuard>

#include <functional>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>
#include <zlib.h>

#include "common/zynutils/LogArquivo.h"
#include "common/zynutils/Processo.h"
#include "fiscal/binding/XmlDocument.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

namespace NFeUtil {

namespace {

// Messages of the incoming-order integration name their identifier "ID".
const QStringList kTagsIncomingOrder = {QStringLiteral("infIncomingOrder"), QStringLiteral("infCancelamento"),
                                        QStringLiteral("infAltChassi"), QStringLiteral("filtroConsulta")};

const QString kErroAssinatura = QStringLiteral("Erro ao assinar XML: ");
const QString kErroValidacao = QStringLiteral("Erro de validação do XML:\r\n");
const char *const kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

QString ElementoAssinado(TServico servico, const QString &tag) {
  switch (servico) {
    case svnfeRecepcaoLote: return QStringLiteral("infNFe");
    case svnfeInutilizacaoNF: return QStringLiteral("infInut");
    case svnfeCancelamentoNF: return QStringLiteral("infCanc");
    case svnfeCartaCorrecao: return QStringLiteral("infEvento");
    case svnDpec: return QStringLiteral("infDPEC");
    case svnPAF: return QStringLiteral("Mensagem");
    case svnOutro: return tag;
    case svnPAFNFCe: return QStringLiteral("menuFiscal");
    case svnfeRetRecepcaoLote:
    case svnfeConsultaStatus:
    case svnfeConsultaNota: break;
  }
  return {};
}

// ---- xmlsec ------------------------------------------------------------------------------------

// The first error xmlsec reported since the last reset: the innermost cause of a failure.
thread_local QString erroXmlSec;

void AoErroXmlSec(const char *, int, const char *funcao, const char *, const char *sujeito, int motivo,
                  const char *msg) {
  if (!erroXmlSec.isEmpty()) return;
  QString texto;
  for (xmlSecSize i = 0; xmlSecErrorsGetMsg(i); ++i)
    if (xmlSecErrorsGetCode(i) == motivo) texto = QString::fromUtf8(xmlSecErrorsGetMsg(i));
  if (sujeito && *sujeito) texto += QStringLiteral(" [") + QString::fromUtf8(sujeito) + u']';
  const QString detalhe = QString::fromUtf8(msg ? msg : "").trimmed();
  if (!detalhe.isEmpty()) texto += QStringLiteral(": ") + detalhe;
  erroXmlSec = texto.trimmed().isEmpty() ? QString::fromUtf8(funcao ? funcao : "erro desconhecido") : texto.trimmed();
}

QString MotivoXmlSec(const QString &oQue) {
  return erroXmlSec.isEmpty() ? oQue : oQue + QStringLiteral(" (") + erroXmlSec + u')';
}

// Once per process. Base64 values are written on one line and the templates carry no line
// breaks: the document signed is the document returned, nothing is reformatted afterwards.
void IniciaXmlSec() {
  static std::once_flag feito;
  static QString falha;
  std::call_once(feito, [] {
    xmlInitParser();
    if (xmlSecInit() < 0) falha = QStringLiteral("a biblioteca de assinatura não iniciou");
    else if (xmlSecCheckVersion() != 1) falha = QStringLiteral("versão incompatível da biblioteca de assinatura");
    else if (xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
      falha = QStringLiteral("a criptografia da biblioteca de assinatura não iniciou");
    xmlSecErrorsSetCallback(AoErroXmlSec);
    // No line size at all is refused by the certificate writer; one longer than any value here
    // keeps every Base64 value on one line all the same.
    xmlSecBase64SetDefaultLineSize(1 << 24);
    static const xmlChar semQuebra[] = "";
    xmlSecSetDefaultLineFeed(semQuebra);
  });
  if (!falha.isEmpty()) throw runtime::Exception(falha);
}

struct LiberaChave {
  void operator()(xmlSecKeyPtr k) const { xmlSecKeyDestroy(k); }
};
using ChavePtr = std::unique_ptr<xmlSecKey, LiberaChave>;
struct LiberaContexto {
  void operator()(xmlSecDSigCtxPtr c) const { xmlSecDSigCtxDestroy(c); }
};
using ContextoPtr = std::unique_ptr<xmlSecDSigCtx, LiberaContexto>;

// The signing key with its certificate (written into KeyInfo), or the certificate's public key
// alone to verify with.
// The key pk (a reference of its own is taken) as an xmlsec key.
ChavePtr ChaveDe(EVP_PKEY *pk) {
  if (!pk || EVP_PKEY_up_ref(pk) != 1) throw runtime::Exception(QStringLiteral("certificado sem chave"));
  xmlSecKeyDataPtr valor = xmlSecOpenSSLEvpKeyAdopt(pk);
  if (!valor) {
    EVP_PKEY_free(pk);
    throw runtime::Exception(MotivoXmlSec(QStringLiteral("chave do certificado não aceita")));
  }
  ChavePtr chave(xmlSecKeyCreate());
  if (!chave || xmlSecKeySetValue(chave.get(), valor) < 0) {
    xmlSecKeyDataDestroy(valor);
    throw runtime::Exception(MotivoXmlSec(QStringLiteral("chave do certificado não aceita")));
  }
  return chave;
}

ChavePtr ChaveXmlSec(const TCertificadoDigital &cert, bool privada) {
  ChavePtr chave = ChaveDe(privada ? cert.Chave() : X509_get0_pubkey(cert.Certificado()));
  if (privada) {
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(chave.get(), xmlSecOpenSSLKeyDataX509Id);
    X509 *doChave = X509_dup(cert.Certificado());
    if (!x509 || !doChave || xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, doChave) < 0) {
      X509_free(doChave);
      throw runtime::Exception(MotivoXmlSec(QStringLiteral("certificado não aceito")));
    }
    X509 *escrito = X509_dup(cert.Certificado());
    if (!escrito || xmlSecOpenSSLKeyDataX509AdoptCert(x509, escrito) < 0) {
      X509_free(escrito);
      throw runtime::Exception(MotivoXmlSec(QStringLiteral("certificado não aceito")));
    }
  }
  return chave;
}

ContextoPtr NovoContexto(const ChavePtr &chave) {
  ContextoPtr ctx(xmlSecDSigCtxCreate(nullptr));
  if (!ctx) throw runtime::Exception(MotivoXmlSec(QStringLiteral("contexto de assinatura não criado")));
  // Only this document is referenced: a reference never makes the library read a file or the
  // network.
  ctx->enabledReferenceUris =
      xmlSecTransformUriType(xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument);
  ctx->signKey = xmlSecKeyDuplicate(chave.get());
  if (!ctx->signKey) throw runtime::Exception(MotivoXmlSec(QStringLiteral("chave não copiada")));
  return ctx;
}

// C14N 1.0, RSA-SHA1, one reference with the enveloped and C14N transforms and SHA-1, and the
// certificate in KeyInfo; Signature declares the XML-DSig namespace as its default.
xmlNodePtr NovoModelo(xmlDocPtr doc, const QByteArray &uri) {
  xmlNodePtr sig = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
  if (!sig) throw runtime::Exception(MotivoXmlSec(QStringLiteral("modelo de assinatura não criado")));
  xmlNodePtr ref = xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr,
                                                   reinterpret_cast<const xmlChar *>(uri.constData()), nullptr);
  xmlNodePtr keyInfo = ref ? xmlSecTmplSignatureEnsureKeyInfo(sig, nullptr) : nullptr;
  xmlNodePtr x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
  if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId) ||
      !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId) || !x509 ||
      !xmlSecTmplX509DataAddCertificate(x509)) {
    xmlFreeNode(sig);
    throw runtime::Exception(MotivoXmlSec(QStringLiteral("modelo de assinatura não criado")));
  }
  return sig;
}

// ---- documents ---------------------------------------------------------------------------------

QString Texto(const xmlChar *s) { return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString(); }

void ElementosChamados(xmlNodePtr no, const QByteArray &nome, std::vector<xmlNodePtr> &achados) {
  for (xmlNodePtr n = no; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar *>(nome.constData())) == 0) achados.push_back(n);
    ElementosChamados(n->children, nome, achados);
  }
}

std::vector<xmlNodePtr> Elementos(xmlDocPtr doc, const QString &nome) {
  std::vector<xmlNodePtr> achados;
  if (!nome.isEmpty()) ElementosChamados(doc->children, nome.toUtf8(), achados);
  return achados;
}

std::vector<xmlNodePtr> Assinaturas(xmlDocPtr doc) {
  std::vector<xmlNodePtr> todas;
  ElementosChamados(doc->children, QByteArrayLiteral("Signature"), todas);
  std::erase_if(todas, [](xmlNodePtr n) { return !n->ns || !xmlStrEqual(n->ns->href, xmlSecDSigNs); });
  return todas;
}

// Each element's identifier becomes an XML ID, so that "#" + identifier finds it; returns the
// identifiers in the elements' order.
QStringList RegistraIdentificadores(xmlDocPtr doc, const std::vector<xmlNodePtr> &elementos, const char *atributo) {
  QStringList ids;
  for (xmlNodePtr el : elementos) {
    xmlAttrPtr attr = xmlHasProp(el, reinterpret_cast<const xmlChar *>(atributo));
    xmlChar *valor = attr ? xmlNodeListGetString(doc, attr->children, 1) : nullptr;
    const QString id = Texto(valor);
    const auto libera = qScopeGuard([valor] { xmlFree(valor); });
    if (id.isEmpty())
      throw runtime::Exception(QStringLiteral("o elemento %1 não tem o atributo %2")
                                   .arg(Texto(el->name), QString::fromLatin1(atributo)));
    if (xmlGetID(doc, valor) || !xmlAddID(nullptr, doc, valor, attr))
      throw runtime::Exception(QStringLiteral("o identificador [%1] se repete no documento").arg(id));
    ids << id;
  }
  return ids;
}

// The document's nodes one after the other, without a declaration or line breaks between them.
QString Serializa(xmlDocPtr doc) {
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf) throw std::bad_alloc();
  const auto libera = qScopeGuard([buf] { xmlBufferFree(buf); });
  xmlSaveCtxtPtr s = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
  if (!s) throw std::bad_alloc();
  for (xmlNodePtr n = doc->children; n; n = n->next) xmlSaveTree(s, n);
  xmlSaveClose(s);
  return QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(buf)), xmlBufferLength(buf));
}

// The XML declaration the text opens with, as written ("" when there is none).
QString Declaracao(const QString &xml) {
  qsizetype i = 0;
  while (i < xml.size() && (xml[i] == QChar(0xFEFF) || xml[i].isSpace())) ++i;
  if (!xml.mid(i, 6).startsWith(QLatin1String("<?xml")) || i + 5 >= xml.size() || !xml[i + 5].isSpace()) return {};
  const qsizetype fim = xml.indexOf(QLatin1String("?>"), i);
  return fim < 0 ? QString() : xml.mid(i, fim + 2 - i);
}

// Proof that what goes back verifies: the text is read again, as a receiver reads it, and every
// signature made here is checked with the certificate's public key.
void ConfereAssinaturas(const QString &texto, const QString &elemento, const char *atributo, bool referenciaId,
                        const std::vector<std::size_t> &nossas, const TCertificadoDigital &cert) {
  fiscal::xml::DocumentPtr doc = fiscal::xml::LoadXMLText(texto);
  if (referenciaId) RegistraIdentificadores(doc->Raw(), Elementos(doc->Raw(), elemento), atributo);
  const std::vector<xmlNodePtr> assinaturas = Assinaturas(doc->Raw());
  const ChavePtr chave = ChaveXmlSec(cert, false);
  for (std::size_t i : nossas) {
    if (i >= assinaturas.size()) throw runtime::Exception(QStringLiteral("a assinatura gerada não foi encontrada"));
    ContextoPtr ctx = NovoContexto(chave);
    erroXmlSec.clear();
    if (xmlSecDSigCtxVerify(ctx.get(), assinaturas[i]) < 0 || ctx->status != xmlSecDSigStatusSucceeded)
      throw runtime::Exception(MotivoXmlSec(QStringLiteral("a assinatura gerada não confere")));
  }
}

// ---- schema validation -------------------------------------------------------------------------

void PrimeiroErro(void *destino, xmlErrorPtr erro) {
  auto *texto = static_cast<QString *>(destino);
  if (texto->isEmpty() && erro && erro->message) *texto = QString::fromUtf8(erro->message).trimmed();
}

QString MotivoValidacao(QString motivo) {
  motivo.remove(QLatin1Char('{') + QLatin1String(kNamespaceNFe) + QLatin1Char('}'), Qt::CaseInsensitive);
  motivo = motivo.trimmed();
  motivo.replace(QLatin1String("Violates maxlength constraint of"), QStringLiteral("Viola o tamanho máximo de"),
                 Qt::CaseInsensitive);
  motivo.replace(QLatin1String("The element"), QLatin1String("Falha no campo"), Qt::CaseInsensitive);
  motivo.replace(QLatin1String("with value"), QLatin1String("com valor"), Qt::CaseInsensitive);
  return motivo;
}

struct LiberaSchema {
  void operator()(xmlSchemaPtr s) const { xmlSchemaFree(s); }
};
using SchemaPtr = std::unique_ptr<xmlSchema, LiberaSchema>;

// The schema and what it includes come from local files; network fetches are refused while it
// is read and while it validates.
SchemaPtr LeSchema(const QString &caminho) {
  if (!QFileInfo(caminho).isFile()) throw runtime::Exception(QStringLiteral("arquivo inexistente"));
  xmlSchemaParserCtxtPtr ctx = xmlSchemaNewParserCtxt(QFile::encodeName(caminho).constData());
  if (!ctx) throw std::bad_alloc();
  const auto libera = qScopeGuard([ctx] { xmlSchemaFreeParserCtxt(ctx); });
  QString erro;
  xmlSchemaSetParserStructuredErrors(ctx, PrimeiroErro, &erro);
  SchemaPtr schema(xmlSchemaParse(ctx));
  if (!schema) throw runtime::Exception(erro.isEmpty() ? QStringLiteral("schema inválido") : erro);
  return schema;
}

}  // namespace

TNFeUtil::TNFeUtil(TOpcoesNFeUtil Opcoes) : opcoes_(std::move(Opcoes)) {
  if (!opcoes_.Repositorio && !opcoes_.PastaCertificados.isEmpty())
    opcoes_.Repositorio = std::make_shared<TRepositorioPasta>(opcoes_.PastaCertificados);
}

bool TNFeUtil::AssinaXml(const QString &pTagAssinatura, const QString &XML, const QString &pSerialCertif,
                         QString &XMLAssinado, QString &FMsg, const QString &pPathCertificado,
                         const QString &pPasswordCertificado) {
  FTagAssinatura = pTagAssinatura;
  return AssinaXml(svnOutro, XML, pSerialCertif, XMLAssinado, FMsg, pPathCertificado, pPasswordCertificado);
}

std::unique_ptr<TCertificadoDigital> TNFeUtil::BuscaCertificado(const QString &pSerialCertif,
                                                                const QString &pPathCertificado,
                                                                const QString &pPasswordCertificado) {
  if (!pPathCertificado.isEmpty() && !pPasswordCertificado.isEmpty()) {
    GravaLog(QStringLiteral("Lendo certificado do path [") + pPathCertificado + QStringLiteral("] para assinar XML"));
    return CarregaPFX(pPathCertificado, pPasswordCertificado);
  }
  GravaLog(QStringLiteral("Lendo certificado do repositório de certificado [") + pSerialCertif +
           QStringLiteral("] para assinar XML"));
  std::unique_ptr<TCertificadoDigital> cert =
      opcoes_.Repositorio ? opcoes_.Repositorio->BuscaPorSerie(pSerialCertif) : nullptr;
  if (!cert)
    throw runtime::Exception(
        QStringLiteral("certificado de número de série [%1] não encontrado").arg(pSerialCertif));
  return cert;
}

bool TNFeUtil::AssinaXml(TServico pServico, const QString &XML, const QString &pSerialCertif, QString &XMLAssinado,
                         QString &FMsg, const QString &pPathCertificado, const QString &pPasswordCertificado) {
  XMLAssinado.clear();
  FMsg.clear();
  GravaLog(QStringLiteral("Iniciando assinatura do XML...") + XML);
  if (!pPathCertificado.isEmpty())
    GravaLog(QStringLiteral("Path do certificado: [") + pPathCertificado + u']');

  const QString elemento = ElementoAssinado(pServico, FTagAssinatura);
  // Decided at every call: the variant belongs to the element signed now, not to an earlier one.
  FIncomingOrder = pServico == svnOutro && kTagsIncomingOrder.contains(FTagAssinatura);
  const char *atributo = FIncomingOrder ? "ID" : "Id";
  // The point-of-sale messages reference the whole document; one signature covers it.
  const bool documentoInteiro = pServico == svnPAF || pServico == svnPAFNFCe;

  try {
    IniciaXmlSec();
    const std::unique_ptr<TCertificadoDigital> cert =
        BuscaCertificado(pSerialCertif, pPathCertificado, pPasswordCertificado);
    GravaLog(QStringLiteral("Certificado localizado - SubjectName: [") + cert->SubjectName() + u']');
    GravaLog(QString(25, u' ') + QStringLiteral("Validade   : [") +
             cert->ValidFromDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" a ") +
             cert->ValidToDate().toString(QStringLiteral("dd/MM/yyyy")) + u']');

    if (!XML.contains(u'<' + elemento)) {
      FMsg = kErroAssinatura + QStringLiteral("XML inválido");
      return false;
    }

    QString texto = XML;
    texto.remove(QStringLiteral("\r\n"));
    fiscal::xml::DocumentPtr documento = fiscal::xml::LoadXMLText(texto);
    xmlDocPtr doc = documento->Raw();

    std::vector<xmlNodePtr> alvos = Elementos(doc, elemento);
    if (alvos.empty())
      throw runtime::Exception(elemento.isEmpty() ? QStringLiteral("o serviço não tem elemento a assinar")
                                                  : QStringLiteral("elemento %1 não encontrado").arg(elemento));
    if (documentoInteiro) alvos.resize(1);
    const QStringList ids =
        documentoInteiro ? QStringList(QString()) : RegistraIdentificadores(doc, alvos, atributo);

    std::vector<xmlNodePtr> novas;
    for (std::size_t i = 0; i < alvos.size(); ++i) {
      xmlNodePtr alvo = alvos[i];
      const QByteArray uri = documentoInteiro ? QByteArray() : QByteArray("#") + ids[int(i)].toUtf8();
      if (pServico != svnPAFNFCe && (!alvo->parent || alvo->parent->type != XML_ELEMENT_NODE))
        throw runtime::Exception(QStringLiteral("o elemento %1 é a raiz do documento").arg(Texto(alvo->name)));
      xmlNodePtr sig = NovoModelo(doc, uri);
      if (pServico == svnPAFNFCe) xmlAddChild(alvo, sig);
      else xmlAddNextSibling(alvo, sig);
      novas.push_back(sig);
    }

    GravaLog(QStringLiteral("Carregando certificado para memória..."));
    const ChavePtr chave = ChaveXmlSec(*cert, true);
    GravaLog(QStringLiteral("Certificado carregado. Assinando XML..."));
    for (xmlNodePtr sig : novas) {
      ContextoPtr ctx = NovoContexto(chave);
      erroXmlSec.clear();
      if (xmlSecDSigCtxSign(ctx.get(), sig) < 0)
        throw runtime::Exception(MotivoXmlSec(QStringLiteral("falha ao assinar")));
    }

    // Signatures the document already held are left as they are; only the new ones are checked.
    std::vector<std::size_t> posicoes;
    const std::vector<xmlNodePtr> todas = Assinaturas(doc);
    for (std::size_t i = 0; i < todas.size(); ++i)
      if (std::find(novas.begin(), novas.end(), todas[i]) != novas.end()) posicoes.push_back(i);

    const QString declaracao = pServico == svnPAF ? QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>")
                                                  : Declaracao(XML);
    const QString assinado = declaracao + Serializa(doc);
    ConfereAssinaturas(assinado, elemento, atributo, !documentoInteiro, posicoes, *cert);
    XMLAssinado = assinado;
    return true;
  } catch (const runtime::Exception &e) {
    FMsg = kErroAssinatura + e.Message();
  } catch (const std::exception &e) {
    FMsg = kErroAssinatura + QString::fromUtf8(e.what());
  }
  return false;
}

bool TNFeUtil::ValidaXML(const QString &PathSchema, const QString &XML, QString &Mensagem) {
  FMensagem.clear();
  Mensagem.clear();
  QString etapa;
  try {
    const xmlExternalEntityLoader anterior = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
    const auto restaura = qScopeGuard([anterior] { xmlSetExternalEntityLoader(anterior); });

    etapa = QStringLiteral("- Path do Schema: [") + PathSchema + QStringLiteral("] não encontrado.");
    const SchemaPtr schema = LeSchema(PathSchema);
    etapa = QStringLiteral("- Ao validar o XML.");

    // Text that does not even parse is invalid, with the parser's reason.
    QString motivo;
    fiscal::xml::DocumentPtr doc;
    try {
      doc = fiscal::xml::LoadXMLText(XML);
    } catch (const runtime::Exception &e) {
      motivo = e.Message();
    }
    if (doc) {
      xmlSchemaValidCtxtPtr ctx = xmlSchemaNewValidCtxt(schema.get());
      if (!ctx) throw std::bad_alloc();
      const auto libera = qScopeGuard([ctx] { xmlSchemaFreeValidCtxt(ctx); });
      xmlSchemaSetValidStructuredErrors(ctx, PrimeiroErro, &motivo);
      const int rc = xmlSchemaValidateDoc(ctx, doc->Raw());
      if (rc != 0 && motivo.isEmpty()) motivo = QStringLiteral("documento recusado pelo schema (código %1)").arg(rc);
      if (rc == 0) motivo.clear();  // the validator's result decides, not what it printed
    }
    if (!motivo.isEmpty()) Mensagem = kErroValidacao + MotivoValidacao(motivo);
    if (!opcoes_.PastaCopias.isEmpty()) CopiaDocumentoValidado(XML, etapa);
  } catch (const runtime::Exception &e) {
    Mensagem = kErroValidacao + QStringLiteral(" - ") + e.Message() + etapa;
  } catch (const std::exception &e) {
    Mensagem = kErroValidacao + QStringLiteral(" - ") + QString::fromUtf8(e.what()) + etapa;
  }
  return Mensagem.isEmpty();
}

void TNFeUtil::CopiaDocumentoValidado(const QString &XML, QString &Etapa) {
  const QString nome = runtime::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), runtime::Now()) +
                       QStringLiteral("%1.xml").arg(QRandomGenerator::global()->bounded(700), 3, 10, QLatin1Char('0'));
  const QString caminho = QDir(opcoes_.PastaCopias).filePath(nome);
  Etapa = QStringLiteral("- Ao salvar o arquivo temporário: [") + caminho + QStringLiteral("].");
  QDir().mkpath(opcoes_.PastaCopias);
  QSaveFile arquivo(caminho);
  if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(XML.toUtf8()) < 0 || !arquivo.commit())
    throw runtime::Exception(arquivo.errorString());
}

void TNFeUtil::GravaLog(const QString &Texto) {
  if (!FLog || Texto.isEmpty()) return;
  const QString pasta = opcoes_.PastaLog.isEmpty()
                            ? QFileInfo(ZynUtils::RetornaNomeModulo()).absolutePath() + QStringLiteral("/temp")
                            : opcoes_.PastaLog;
  QDir().mkpath(pasta);
  const TDateTime agora = runtime::Now();
  const QString arquivo = QDir(pasta).filePath(QStringLiteral("QuorDMSNfe_") +
                                               runtime::FormatDateTime(QStringLiteral("yyyymmdd"), agora) +
                                               QStringLiteral(".log"));
  ZynUtils::AcrescentaLinhaLog(arquivo, runtime::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), agora) +
                                            QStringLiteral("-> ") + Texto);
}

namespace {

void TodosOsErros(void *destino, xmlErrorPtr erro) {
  if (erro && erro->message)
    static_cast<QStringList *>(destino)->append(
        MotivoValidacao(QStringLiteral("linha %1: ").arg(erro->line) + QString::fromUtf8(erro->message)));
}

// The public key of the certificate a signature carries in KeyInfo/X509Data.
ChavePtr ChaveDaAssinatura(xmlNodePtr assinatura) {
  std::vector<xmlNodePtr> certificados;
  ElementosChamados(assinatura->children, QByteArrayLiteral("X509Certificate"), certificados);
  if (certificados.empty()) throw runtime::Exception(QStringLiteral("assinatura sem certificado"));
  xmlChar *conteudo = xmlNodeGetContent(certificados.front());
  const QByteArray der = QByteArray::fromBase64(Texto(conteudo).toLatin1());
  xmlFree(conteudo);
  const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
  std::unique_ptr<X509, decltype(&X509_free)> x509(d2i_X509(nullptr, &p, der.size()), X509_free);
  if (!x509) throw runtime::Exception(QStringLiteral("certificado da assinatura ilegível"));
  return ChaveDe(X509_get0_pubkey(x509.get()));
}

}  // namespace

QStringList ErrosDeEsquema(const QString &PathSchema, const QString &XML) {
  const xmlExternalEntityLoader anterior = xmlGetExternalEntityLoader();
  xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
  const auto restaura = qScopeGuard([anterior] { xmlSetExternalEntityLoader(anterior); });
  const SchemaPtr schema = LeSchema(PathSchema);
  fiscal::xml::DocumentPtr doc;
  try {
    doc = fiscal::xml::LoadXMLText(XML);
  } catch (const runtime::Exception &e) {
    return {e.Message()};
  }
  xmlSchemaValidCtxtPtr ctx = xmlSchemaNewValidCtxt(schema.get());
  if (!ctx) throw std::bad_alloc();
  const auto libera = qScopeGuard([ctx] { xmlSchemaFreeValidCtxt(ctx); });
  QStringList erros;
  xmlSchemaSetValidStructuredErrors(ctx, TodosOsErros, &erros);
  const int rc = xmlSchemaValidateDoc(ctx, doc->Raw());
  if (rc == 0) return {};
  if (erros.isEmpty()) erros << QStringLiteral("documento recusado pelo schema (código %1)").arg(rc);
  return erros;
}

bool VerificaAssinaturas(const QString &XML, QString &Msg) {
  Msg.clear();
  try {
    IniciaXmlSec();
    fiscal::xml::DocumentPtr doc = fiscal::xml::LoadXMLText(XML);
    const std::vector<xmlNodePtr> assinaturas = Assinaturas(doc->Raw());
    if (assinaturas.empty()) throw runtime::Exception(QStringLiteral("o documento não tem assinatura"));
    // Every element with an Id (or, in the incoming-order messages, an ID) can be referenced.
    std::vector<xmlNodePtr> comId, comID;
    std::function<void(xmlNodePtr)> percorre = [&](xmlNodePtr n) {
      for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlHasProp(n, BAD_CAST "Id")) comId.push_back(n);
        else if (xmlHasProp(n, BAD_CAST "ID")) comID.push_back(n);
        percorre(n->children);
      }
    };
    percorre(doc->Raw()->children);
    RegistraIdentificadores(doc->Raw(), comId, "Id");
    RegistraIdentificadores(doc->Raw(), comID, "ID");
    for (xmlNodePtr assinatura : assinaturas) {
      ContextoPtr ctx = NovoContexto(ChaveDaAssinatura(assinatura));
      erroXmlSec.clear();
      if (xmlSecDSigCtxVerify(ctx.get(), assinatura) < 0 || ctx->status != xmlSecDSigStatusSucceeded)
        throw runtime::Exception(MotivoXmlSec(QStringLiteral("a assinatura não confere")));
    }
  } catch (const std::exception &e) {
    const auto *r = dynamic_cast<const runtime::Exception *>(&e);
    Msg = r ? r->Message() : QString::fromUtf8(e.what());
  }
  return Msg.isEmpty();
}

QString DescompactaXML(const QString &Texto, qint64 Limite) {
  QByteArray base64;
  base64.reserve(Texto.size());
  for (QChar c : Texto) {
    if (c.isSpace()) continue;  // the line breaks of wrapped Base64
    if (c.unicode() > 127) throw runtime::Exception(QStringLiteral("o XML compactado não está em Base64"));
    base64.append(char(c.unicode()));
  }
  const auto decodificado = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
  if (!decodificado) throw runtime::Exception(QStringLiteral("o XML compactado não está em Base64"));
  const QByteArray &entrada = *decodificado;

  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  const auto libera = qScopeGuard([&z] { inflateEnd(&z); });
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(entrada.constData()));
  z.avail_in = uInt(entrada.size());

  QByteArray saida;
  char bloco[256 * 1024];
  for (;;) {
    z.next_out = reinterpret_cast<Bytef *>(bloco);
    z.avail_out = sizeof bloco;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const qint64 produzido = qint64(sizeof bloco) - z.avail_out;
    if (saida.size() + produzido > Limite)
      throw runtime::Exception(
          QStringLiteral("o XML descompactado passa do limite de %1 bytes").arg(Limite));
    saida.append(bloco, produzido);
    if (rc == Z_STREAM_END) {
      if (z.avail_in == 0) break;
      inflateReset(&z);  // gzip allows members one after the other
      continue;
    }
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR && z.avail_in == 0)
      throw runtime::Exception(QStringLiteral("o XML compactado está incompleto"));
    throw runtime::Exception(QStringLiteral("o XML compactado não é gzip válido (%1)")
                                 .arg(QString::fromLatin1(z.msg ? z.msg : "erro de descompactação")));
  }
  return QString::fromUtf8(saida);
}

}  // namespace NFeUtil

/*
 * Signs, verifies, validates against schemas and unpacks fiscal XML with libxml2, xmlsec, OpenSSL
 * and zlib. Signing parses the text, links one empty Signature template per target element, fills
 * digests and values over canonical bytes, then serialises the tree and reads that text back to
 * check the new signatures before handing it out. Verifying a received document goes through
 * xmlsec and then demands that each signable part have a covering signature beside it. Helpers
 * report failure by exception; the functions returning bool turn it into a message, while
 * ErrosDeEsquema and the unpacking functions let it reach the caller. Library set-up, the libxml2
 * entity loader and a per-thread xmlsec error text are shared state.
 */
#include "fiscal/serializer/NFeUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <mutex>

#include <libxml/c14n.h>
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
#include "platform/os/WholeFile.h"

namespace NFeUtil {

namespace {

// Messages of the incoming-order integration name their identifier "ID".
const QStringList kTagsIncomingOrder = {QStringLiteral("infIncomingOrder"), QStringLiteral("infCancelamento"),
                                        QStringLiteral("infAltChassi"), QStringLiteral("filtroConsulta")};

const QString kErroAssinatura = QStringLiteral("Erro ao assinar XML: ");
const QString kErroValidacao = QStringLiteral("Erro de validação do XML:\r\n");
// Used to strip the "{namespace}" qualifier from element names in validator messages.
const char *const kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// The query services return an empty name. AssinaXml then finds no targets and reports that the
// service has nothing to sign. For svnOutro the caller's tag decides, so an empty tag ends the
// same way.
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

// Installed as xmlsec's error callback. One failure is reported several times as the library's
// calls unwind, from the inside out. The text built has the form "reason [subject]: detail", with
// absent parts left out.
void AoErroXmlSec(const char *, int, const char *funcao, const char *, const char *sujeito, int motivo,
                  const char *msg) {
  // Later reports come from outer calls and say less, so they must not overwrite the first.
  if (!erroXmlSec.isEmpty()) return;
  QString texto;
  // xmlsec's message table is walked by index until it yields a null message; the entry whose code
  // equals motivo supplies the general text.
  for (xmlSecSize i = 0; xmlSecErrorsGetMsg(i); ++i)
    if (xmlSecErrorsGetCode(i) == motivo) texto = QString::fromUtf8(xmlSecErrorsGetMsg(i));
  if (sujeito && *sujeito) texto += QStringLiteral(" [") + QString::fromUtf8(sujeito) + u']';
  const QString detalhe = QString::fromUtf8(msg ? msg : "").trimmed();
  if (!detalhe.isEmpty()) texto += QStringLiteral(": ") + detalhe;
  // With neither reason, subject nor detail, the name of the reporting function is better than an
  // empty text, which would also read as "no error yet" at the next report.
  erroXmlSec = texto.trimmed().isEmpty() ? QString::fromUtf8(funcao ? funcao : "erro desconhecido") : texto.trimmed();
}

// Adds the recorded xmlsec cause in parentheses. It does not clear the record, so code that needs
// the cause of one operation empties erroXmlSec just before it.
QString MotivoXmlSec(const QString &oQue) {
  return erroXmlSec.isEmpty() ? oQue : oQue + QStringLiteral(" (") + erroXmlSec + u')';
}

// Once per process. Base64 values are written on one line and the templates carry no line
// breaks: the document signed is the document returned, nothing is reformatted afterwards.
void IniciaXmlSec() {
  static std::once_flag feito;
  // Kept for the life of the process: after a failed start each later call throws the same reason,
  // with no second attempt.
  static QString falha;
  std::call_once(feito, [] {
    xmlInitParser();
    // The steps depend on one another: core first, then the version check, then the crypto back
    // end. The first that fails ends the chain and names the reason.
    if (xmlSecInit() < 0) falha = QStringLiteral("a biblioteca de assinatura não iniciou");
    else if (xmlSecCheckVersion() != 1) falha = QStringLiteral("versão incompatível da biblioteca de assinatura");
    else if (xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
      falha = QStringLiteral("a criptografia da biblioteca de assinatura não iniciou");
    xmlSecErrorsSetCallback(AoErroXmlSec);
    // No line size at all is refused by the certificate writer; one longer than any value here
    // keeps every Base64 value on one line all the same.
    xmlSecBase64SetDefaultLineSize(1 << 24);
    // Static because xmlsec keeps the pointer and does not copy the text.
    static const xmlChar semQuebra[] = "";
    xmlSecSetDefaultLineFeed(semQuebra);
  });
  // Thrown outside call_once on purpose: an exception leaving the lambda would keep the flag
  // unset, and the next call would run the initialisation again.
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

// The public key pk (a reference of its own is taken) as an xmlsec key, to verify with.
ChavePtr ChaveDe(EVP_PKEY *pk) {
  // xmlSecOpenSSLEvpKeyAdopt takes over one reference. The extra one taken here is what it
  // consumes, so the caller's own reference stays valid.
  if (!pk || EVP_PKEY_up_ref(pk) != 1) throw runtime::Exception(QStringLiteral("certificado sem chave"));
  xmlSecKeyDataPtr valor = xmlSecOpenSSLEvpKeyAdopt(pk);
  if (!valor) {
    // Nothing was adopted, so the extra reference is still held here and has to be given back.
    EVP_PKEY_free(pk);
    throw runtime::Exception(MotivoXmlSec(QStringLiteral("chave do certificado não aceita")));
  }
  ChavePtr chave(xmlSecKeyCreate());
  if (!chave || xmlSecKeySetValue(chave.get(), valor) < 0) {
    // The key owns valor once xmlSecKeySetValue succeeds. On this path it does not, and chave's
    // deleter would not release it.
    xmlSecKeyDataDestroy(valor);
    throw runtime::Exception(MotivoXmlSec(QStringLiteral("chave do certificado não aceita")));
  }
  return chave;
}

ContextoPtr NovoContexto(const ChavePtr &chave) {
  // A null keys manager: no key store is consulted, and the key set below is the one used.
  ContextoPtr ctx(xmlSecDSigCtxCreate(nullptr));
  if (!ctx) throw runtime::Exception(MotivoXmlSec(QStringLiteral("contexto de assinatura não criado")));
  // Only this document is referenced: a reference never makes the library read a file or the
  // network.
  ctx->enabledReferenceUris =
      xmlSecTransformUriType(xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument);
  // The context destroys its signKey together with itself, so it gets a copy. The caller's key may
  // then be a temporary, as it is in VerificaAssinaturas.
  ctx->signKey = xmlSecKeyDuplicate(chave.get());
  if (!ctx->signKey) throw runtime::Exception(MotivoXmlSec(QStringLiteral("chave não copiada")));
  return ctx;
}

// C14N 1.0, RSA-SHA1, one reference with the enveloped and C14N transforms and SHA-1, and the
// certificate in KeyInfo; Signature declares the XML-DSig namespace as its default.
xmlNodePtr NovoModelo(xmlDocPtr doc, const QByteArray &uri) {
  // The node returned belongs to doc but hangs nowhere in its tree. Until the caller links it,
  // freeing the document does not free it.
  xmlNodePtr sig = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
  if (!sig) throw runtime::Exception(MotivoXmlSec(QStringLiteral("modelo de assinatura não criado")));
  xmlNodePtr ref = xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr,
                                                   reinterpret_cast<const xmlChar *>(uri.constData()), nullptr);
  // Each step is skipped when the one before gave null, so the single test below covers the whole
  // chain.
  xmlNodePtr keyInfo = ref ? xmlSecTmplSignatureEnsureKeyInfo(sig, nullptr) : nullptr;
  xmlNodePtr x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
  if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId) ||
      !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId) || !x509 ||
      !xmlSecTmplX509DataAddCertificate(x509)) {
    // The children added so far hang under sig and are freed with it.
    xmlFreeNode(sig);
    throw runtime::Exception(MotivoXmlSec(QStringLiteral("modelo de assinatura não criado")));
  }
  return sig;
}

// ---- documents ---------------------------------------------------------------------------------

QString Texto(const xmlChar *s) { return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString(); }

// Walks no and its following siblings depth first, appending matches in document order. Names
// compare without regard to case and without the namespace. A match is searched too, so nested
// elements of the same name are found.
void ElementosChamados(xmlNodePtr no, const QByteArray &nome, std::vector<xmlNodePtr> &achados) {
  for (xmlNodePtr n = no; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar *>(nome.constData())) == 0) achados.push_back(n);
    ElementosChamados(n->children, nome, achados);
  }
}

std::vector<xmlNodePtr> Elementos(xmlDocPtr doc, const QString &nome) {
  std::vector<xmlNodePtr> achados;
  // An empty name gives an empty list, which AssinaXml reports as a service without an element to
  // sign.
  if (!nome.isEmpty()) ElementosChamados(doc->children, nome.toUtf8(), achados);
  return achados;
}

// The list is in document order. ConfereAssinaturas relies on that: a signature keeps its position
// when the document is written out and parsed again.
std::vector<xmlNodePtr> Assinaturas(xmlDocPtr doc) {
  std::vector<xmlNodePtr> todas;
  ElementosChamados(doc->children, QByteArrayLiteral("Signature"), todas);
  // The search above ignores namespaces, so an element of the same name from another vocabulary is
  // dropped here.
  std::erase_if(todas, [](xmlNodePtr n) { return !n->ns || !xmlStrEqual(n->ns->href, xmlSecDSigNs); });
  return todas;
}

// Each element's identifier becomes an XML ID, so that "#" + identifier finds it; returns the
// identifiers in the elements' order.
QStringList RegistraIdentificadores(xmlDocPtr doc, const std::vector<xmlNodePtr> &elementos, const char *atributo) {
  // Run this once per parsed document for a given set of elements: a second run would find the IDs
  // of the first and throw them out as repeated. The table belongs to the document, so text parsed
  // again needs its identifiers registered again.
  QStringList ids;
  for (xmlNodePtr el : elementos) {
    xmlAttrPtr attr = xmlHasProp(el, reinterpret_cast<const xmlChar *>(atributo));
    xmlChar *valor = attr ? xmlNodeListGetString(doc, attr->children, 1) : nullptr;
    const QString id = Texto(valor);
    const auto libera = qScopeGuard([valor] { xmlFree(valor); });
    if (id.isEmpty())
      throw runtime::Exception(QStringLiteral("o elemento %1 não tem o atributo %2")
                                   .arg(Texto(el->name), QString::fromLatin1(atributo)));
    // A value already in the table would make "#" + identifier ambiguous, so it is refused before
    // adding. xmlAddID returning null is treated the same way.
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
  // Comments and processing instructions beside the root are top-level nodes too, so saving the
  // root alone would lose them.
  for (xmlNodePtr n = doc->children; n; n = n->next) xmlSaveTree(s, n);
  // Closing flushes what the save context still holds; reading the buffer before this could give
  // cut-off text.
  xmlSaveClose(s);
  return QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(buf)), xmlBufferLength(buf));
}

// The XML declaration the text opens with, as written ("" when there is none).
QString Declaracao(const QString &xml) {
  // A byte order mark and leading blanks are skipped and are not part of the result.
  qsizetype i = 0;
  while (i < xml.size() && (xml[i] == QChar(0xFEFF) || xml[i].isSpace())) ++i;
  // The character after "<?xml" must be a blank, so "<?xml-stylesheet" is not taken for a
  // declaration. The length test comes first because xml[i + 5] may not go past the end.
  if (!xml.mid(i, 6).startsWith(QLatin1String("<?xml")) || i + 5 >= xml.size() || !xml[i + 5].isSpace()) return {};
  const qsizetype fim = xml.indexOf(QLatin1String("?>"), i);
  // For <?xml version="1.0"?> at the start, i is 0 and fim is 19, so 19 + 2 - 0 = 21 characters
  // are returned. An unclosed declaration counts as none.
  return fim < 0 ? QString() : xml.mid(i, fim + 2 - i);
}

// The nodes a reference covers, as C14N asks for them: the subtree of raiz (the document node
// for the whole document) without the subtree of fora, the enveloped signature.
struct Subconjunto {
  xmlNodePtr raiz;
  xmlNodePtr fora;
};

// C14N asks this for each node. The climb towards the document stops at whichever of fora and raiz
// comes first, so a signature inside the covered subtree is hidden. For a namespace the climb must
// start from pai, because libxml2 passes an xmlNs cast to a node and that structure has no parent
// field.
int NoVisivel(void *dados, xmlNodePtr no, xmlNodePtr pai) {
  const auto *s = static_cast<const Subconjunto *>(dados);
  // A namespace or attribute node belongs where its element is.
  xmlNodePtr n = no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE ? pai : no;
  for (; n; n = n->parent) {
    if (n == s->fora) return 0;
    if (n == s->raiz) return 1;
  }
  // The top was reached without meeting raiz: the node lies outside the covered subtree.
  return 0;
}

// libxml2 expects the number of bytes taken; a negative value would mean a write error.
int Acrescenta(void *destino, const char *dados, int tamanho) {
  static_cast<QByteArray *>(destino)->append(dados, tamanho);
  return tamanho;
}

// Canonical XML 1.0 without comments of the nodes of s.
QByteArray Canonico(xmlDocPtr doc, Subconjunto s) {
  QByteArray saida;
  xmlOutputBufferPtr buf = xmlOutputBufferCreateIO(Acrescenta, nullptr, &saida, nullptr);
  if (!buf) throw std::bad_alloc();
  // The null list and the 0 ask for no inclusive prefixes and no comments.
  const int rc = xmlC14NExecute(doc, NoVisivel, &s, XML_C14N_1_0, nullptr, 0, buf);
  // The close stands first in the condition, so the buffer is released even when C14N failed. It
  // also flushes the last bytes into saida, which is complete only from here on.
  if (xmlOutputBufferClose(buf) < 0 || rc < 0)
    throw runtime::Exception(QStringLiteral("forma canônica não obtida"));
  return saida;
}

// The same of a small element alone: a copy in a document of its own, declaring every namespace
// in scope there, canonicalised whole, so the invoice around it is not walked again. An element
// under an xml:* attribute, which C14N 1.0 carries down onto it, is taken where it stands.
QByteArray CanonicoIsolado(xmlDocPtr doc, xmlNodePtr no) {
  for (xmlNodePtr a = no->parent; a && a->type == XML_ELEMENT_NODE; a = a->parent)
    for (xmlAttrPtr at = a->properties; at; at = at->next)
      if (at->ns && xmlStrEqual(at->ns->href, XML_XML_NAMESPACE)) return Canonico(doc, {no, nullptr});
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> copia(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc);
  // The 1 asks for a deep copy, with attributes, namespaces and descendants.
  xmlNodePtr raiz = copia ? xmlDocCopyNode(no, copia.get(), 1) : nullptr;
  if (!raiz) throw std::bad_alloc();
  xmlDocSetRootElement(copia.get(), raiz);
  // The array lists the declarations in scope at no, including those inherited from its ancestors
  // in doc.
  if (xmlNsPtr *emEscopo = xmlGetNsList(doc, no)) {
    // Inclusive C14N writes the inherited namespaces on the top element. If an ancestor declares a
    // prefix the element does not use, the canonical bytes still carry it, and leaving it off the
    // copy would change the digest or signature value. A prefix the copy already declares is kept.
    for (xmlNsPtr *ns = emEscopo; *ns; ++ns)
      if (!xmlSearchNs(copia.get(), raiz, (*ns)->prefix)) xmlNewNs(raiz, (*ns)->href, (*ns)->prefix);
    // Frees the array only; the declarations it points to still belong to doc.
    xmlFree(emEscopo);
  }
  return Canonico(copia.get(), {reinterpret_cast<xmlNodePtr>(copia.get()), nullptr});
}

// A null no gives null, so calls can be nested along a path and only the last result tested.
xmlNodePtr FilhoDSig(xmlNodePtr no, const char *nome) {
  for (xmlNodePtr c = no ? no->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST nome) && c->ns &&
        xmlStrEqual(c->ns->href, xmlSecDSigNs))
      return c;
  return nullptr;
}

// Removes blanks at both ends only. A missing content becomes an empty array.
QByteArray Conteudo(xmlNodePtr no) {
  xmlChar *texto = xmlNodeGetContent(no);
  const QByteArray r = QByteArray(reinterpret_cast<const char *>(texto)).trimmed();
  xmlFree(texto);
  return r;
}

// One signature of the template made here (one reference, enveloped and C14N 1.0, SHA-1,
// RSA-SHA1) checked as a receiver checks it: the referenced nodes digested again, and the
// signature value over the canonical SignedInfo verified with the public key.
bool ConfereAssinatura(xmlDocPtr doc, xmlNodePtr assinatura, EVP_PKEY *chave) {
  // For a "#" reference the identifiers must already be registered in doc; otherwise the target is
  // not found and the result is false.
  xmlNodePtr signedInfo = FilhoDSig(assinatura, "SignedInfo");
  xmlNodePtr referencia = FilhoDSig(signedInfo, "Reference");
  xmlNodePtr resumo = FilhoDSig(referencia, "DigestValue");
  xmlNodePtr valor = FilhoDSig(assinatura, "SignatureValue");
  // resumo is reached through signedInfo and referencia, so a non-null resumo proves both of them
  // exist as well.
  if (!resumo || !valor) return false;
  xmlChar *uri = xmlGetProp(referencia, BAD_CAST "URI");
  // An absent URI gives the same empty array as an empty one, and both select the whole document
  // below.
  const QByteArray alvoUri(reinterpret_cast<const char *>(uri));
  xmlFree(uri);
  xmlNodePtr alvo = nullptr;
  if (alvoUri.isEmpty()) alvo = reinterpret_cast<xmlNodePtr>(doc);
  else if (alvoUri.startsWith('#'))
    if (xmlAttrPtr id = xmlGetID(doc, BAD_CAST alvoUri.constData() + 1)) alvo = id->parent;
  if (!alvo) return false;

  // Only this signature is left out. Another signature standing inside the target is part of what
  // was digested.
  const QByteArray referenciado = Canonico(doc, {alvo, assinatura});
  unsigned char sha1[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  // The digests are compared as Base64 text: the 20 bytes of SHA-1 give 28 characters.
  if (EVP_Digest(referenciado.constData(), size_t(referenciado.size()), sha1, &tamanho, EVP_sha1(), nullptr) != 1 ||
      QByteArray(reinterpret_cast<const char *>(sha1), int(tamanho)).toBase64() != Conteudo(resumo))
    return false;

  const QByteArray assinado = CanonicoIsolado(doc, signedInfo);
  const QByteArray bytes = QByteArray::fromBase64(Conteudo(valor));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // EVP_DigestVerify returns 0 for a mismatch and may return a negative value for an error, so
  // only an exact 1 counts as a match.
  return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave) == 1 &&
         EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()),
                          reinterpret_cast<const unsigned char *>(assinado.constData()),
                          size_t(assinado.size())) == 1;
}

// Fills the template sig (NovoModelo) for the nodes of alvo: the digest of the reference, the
// certificate, and the RSA-SHA1 value over the canonical SignedInfo. The canonical forms come
// from the same code the check below and every receiver's C14N follow; xmlsec's own signing
// walked the whole invoice twice through its node sets and cost most of the signing time.
void PreencheAssinatura(xmlDocPtr doc, xmlNodePtr sig, xmlNodePtr alvo, EVP_PKEY *chave,
                        const QByteArray &certificado) {
  // The order matters: SignedInfo contains DigestValue, so the digest has to be in place before
  // SignedInfo is canonicalised and signed. sig must already be linked in its final place, because
  // the namespaces in scope there enter the canonical form.
  xmlNodePtr signedInfo = FilhoDSig(sig, "SignedInfo");
  xmlNodePtr resumo = FilhoDSig(FilhoDSig(signedInfo, "Reference"), "DigestValue");
  xmlNodePtr valor = FilhoDSig(sig, "SignatureValue");
  xmlNodePtr x509 = FilhoDSig(FilhoDSig(FilhoDSig(sig, "KeyInfo"), "X509Data"), "X509Certificate");
  if (!resumo || !valor || !x509) throw runtime::Exception(QStringLiteral("modelo de assinatura incompleto"));

  const QByteArray referenciado = Canonico(doc, {alvo, sig});
  unsigned char sha1[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  if (EVP_Digest(referenciado.constData(), size_t(referenciado.size()), sha1, &tamanho, EVP_sha1(), nullptr) != 1)
    throw runtime::Exception(QStringLiteral("falha ao calcular o resumo"));
  // xmlNodeSetContent reads its argument as XML text, where "&" would start an entity. Base64
  // contains neither "&" nor "<", so it can go in unescaped.
  xmlNodeSetContent(resumo, BAD_CAST QByteArray(reinterpret_cast<const char *>(sha1), int(tamanho)).toBase64().constData());
  xmlNodeSetContent(x509, BAD_CAST certificado.constData());

  const QByteArray assinado = CanonicoIsolado(doc, signedInfo);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  size_t comprimento = 0;
  // With a null output the first EVP_DigestSign only reports the largest size the signature can
  // have; the second call, into a buffer of that size, signs.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &comprimento, reinterpret_cast<const unsigned char *>(assinado.constData()),
                     size_t(assinado.size())) != 1)
    throw runtime::Exception(QStringLiteral("falha ao assinar"));
  QByteArray bytes(qsizetype(comprimento), Qt::Uninitialized);
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(bytes.data()), &comprimento,
                     reinterpret_cast<const unsigned char *>(assinado.constData()), size_t(assinado.size())) != 1)
    throw runtime::Exception(QStringLiteral("falha ao assinar"));
  // comprimento now holds the length actually written, which may be below the maximum. With a
  // 2048-bit RSA key it is 256 bytes, or 344 Base64 characters.
  bytes.truncate(qsizetype(comprimento));
  xmlNodeSetContent(valor, BAD_CAST bytes.toBase64().constData());
}

// Starts with n itself, so callers pass the next pointer to look beyond a node. Text and comments
// are skipped, and null gives null.
xmlNodePtr ProximoElemento(xmlNodePtr n) {
  while (n && n->type != XML_ELEMENT_NODE) n = n->next;
  return n;
}

xmlNodePtr UltimoElemento(xmlNodePtr n) {
  xmlNodePtr ultimo = nullptr;
  for (; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE) ultimo = n;
  return ultimo;
}

// A document signed again already holds the element's signature where the new one goes; the
// schemas take one signature there, so the old one (same reference) gives way to the new.
void SubstituiAssinaturaAntiga(xmlNodePtr candidato, const QByteArray &uri) {
  // The candidate may be null or any other element; only a Signature in the XML-DSig namespace is
  // considered.
  if (!candidato || !xmlStrEqual(candidato->name, BAD_CAST "Signature") || !candidato->ns ||
      !xmlStrEqual(candidato->ns->href, xmlSecDSigNs))
    return;
  xmlNodePtr referencia = FilhoDSig(FilhoDSig(candidato, "SignedInfo"), "Reference");
  xmlChar *valor = referencia ? xmlGetProp(referencia, BAD_CAST "URI") : nullptr;
  // A Reference without a URI matches an empty uri. A candidate with no Reference at all does not
  // match and stays.
  const bool mesma = valor ? uri == reinterpret_cast<const char *>(valor) : uri.isEmpty() && referencia;
  xmlFree(valor);
  if (!mesma) return;
  // xmlFreeNode does not detach the node, so without the unlink the siblings and parent would keep
  // pointers to freed memory.
  xmlUnlinkNode(candidato);
  xmlFreeNode(candidato);
}

// Proof that what goes back verifies: the text is read again, as a receiver reads it, and every
// signature made here is checked with the certificate's public key.
void ConfereAssinaturas(const QString &texto, const QString &elemento, const char *atributo, bool referenciaId,
                        const std::vector<std::size_t> &nossas, const TCertificadoDigital &cert) {
  // nossas holds positions in the document-order list of signatures, because the node pointers
  // from signing mean nothing in the tree parsed here.
  fiscal::xml::DocumentPtr doc = fiscal::xml::LoadXMLText(texto);
  // Parsing does not turn Id or ID into XML IDs, so the registration made while signing is
  // repeated. A whole-document reference needs none.
  if (referenciaId) RegistraIdentificadores(doc->Raw(), Elementos(doc->Raw(), elemento), atributo);
  const std::vector<xmlNodePtr> assinaturas = Assinaturas(doc->Raw());
  for (std::size_t i : nossas) {
    if (i >= assinaturas.size()) throw runtime::Exception(QStringLiteral("a assinatura gerada não foi encontrada"));
    // The key comes from the certificate used to sign, not from the copy written in KeyInfo.
    if (!ConfereAssinatura(doc->Raw(), assinaturas[i], X509_get0_pubkey(cert.Certificado())))
      throw runtime::Exception(QStringLiteral("a assinatura gerada não confere"));
  }
}

// ---- schema validation -------------------------------------------------------------------------

void PrimeiroErro(void *destino, xmlErrorPtr erro) {
  // Keeps the first message and ignores those that follow. destino must be an empty string when
  // the validation starts.
  auto *texto = static_cast<QString *>(destino);
  if (texto->isEmpty() && erro && erro->message) *texto = QString::fromUtf8(erro->message).trimmed();
}

// Turns a libxml2 message into what the user reads: "{namespace}xNome" becomes "xNome", and the
// known English fragments are replaced. Text matching none of them passes through unchanged.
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
  // Refusing the network depends on the entity loader that ValidaXML and ErrosDeEsquema install
  // before calling; it is not set here. The isFile test also turns away a folder.
  if (!QFileInfo(caminho).isFile()) throw runtime::Exception(QStringLiteral("arquivo inexistente"));
  xmlSchemaParserCtxtPtr ctx = xmlSchemaNewParserCtxt(QFile::encodeName(caminho).constData());
  if (!ctx) throw std::bad_alloc();
  const auto libera = qScopeGuard([ctx] { xmlSchemaFreeParserCtxt(ctx); });
  QString erro;
  xmlSchemaSetParserStructuredErrors(ctx, PrimeiroErro, &erro);
  // The parsed schema does not depend on the parser context, which is freed when this function
  // returns.
  SchemaPtr schema(xmlSchemaParse(ctx));
  if (!schema) throw runtime::Exception(erro.isEmpty() ? QStringLiteral("schema inválido") : erro);
  return schema;
}

}  // namespace

// A repository given by the caller wins over the certificate folder. With neither, a lookup by
// serial number ends as "not found" in BuscaCertificado.
TNFeUtil::TNFeUtil(TOpcoesNFeUtil Opcoes) : opcoes_(std::move(Opcoes)) {
  if (!opcoes_.Repositorio && !opcoes_.PastaCertificados.isEmpty())
    opcoes_.Repositorio = std::make_shared<TRepositorioPasta>(opcoes_.PastaCertificados);
}

bool TNFeUtil::AssinaXml(const QString &pTagAssinatura, const QString &XML, const QString &pSerialCertif,
                         QString &XMLAssinado, QString &FMsg, const QString &pPathCertificado,
                         const QString &pPasswordCertificado) {
  // The tag is kept in the object because the other overload reads it for svnOutro; it stays set
  // after the call.
  FTagAssinatura = pTagAssinatura;
  return AssinaXml(svnOutro, XML, pSerialCertif, XMLAssinado, FMsg, pPathCertificado, pPasswordCertificado);
}

std::unique_ptr<TCertificadoDigital> TNFeUtil::BuscaCertificado(const QString &pSerialCertif,
                                                                const QString &pPathCertificado,
                                                                const QString &pPasswordCertificado) {
  // The file is used only when both path and password are given. A path without a password falls
  // through to the repository and the serial number.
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

// Outputs are cleared before anything is read, so XML must not be the same string as XMLAssinado
// or FMsg. On failure XMLAssinado stays empty and FMsg carries the reason.
bool TNFeUtil::AssinaXml(TServico pServico, const QString &XML, const QString &pSerialCertif, QString &XMLAssinado,
                         QString &FMsg, const QString &pPathCertificado, const QString &pPasswordCertificado) {
  XMLAssinado.clear();
  FMsg.clear();
  if (FLog) GravaLog(QStringLiteral("Iniciando assinatura do XML...") + XML);  // the text copied only to be logged
  if (!pPathCertificado.isEmpty())
    GravaLog(QStringLiteral("Path do certificado: [") + pPathCertificado + u']');

  const QString elemento = ElementoAssinado(pServico, FTagAssinatura);
  // Decided at every call: the variant belongs to the element signed now, not to an earlier one.
  FIncomingOrder = pServico == svnOutro && kTagsIncomingOrder.contains(FTagAssinatura);
  const char *atributo = FIncomingOrder ? "ID" : "Id";
  // The point-of-sale messages reference the whole document; one signature covers it.
  const bool documentoInteiro = pServico == svnPAF || pServico == svnPAFNFCe;

  try {
    // Comes before the certificate and the templates because NovoModelo calls xmlsec, which has to
    // be initialised by then.
    IniciaXmlSec();
    const std::unique_ptr<TCertificadoDigital> cert =
        BuscaCertificado(pSerialCertif, pPathCertificado, pPasswordCertificado);
    GravaLog(QStringLiteral("Certificado localizado - SubjectName: [") + cert->SubjectName() + u']');
    GravaLog(QString(25, u' ') + QStringLiteral("Validade   : [") +
             cert->ValidFromDate().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" a ") +
             cert->ValidToDate().toString(QStringLiteral("dd/MM/yyyy")) + u']');

    // A quick look at the text before parsing. It is a case-sensitive prefix match, so
    // "<infNFeSupl" also satisfies "infNFe"; the search in the parsed tree below has the final
    // say.
    if (!XML.contains(u'<' + elemento)) {
      FMsg = kErroAssinatura + QStringLiteral("XML inválido");
      return false;
    }

    QString texto = XML;
    // CR LF pairs are removed before parsing, so they are absent from both the digest and the
    // returned text. A lone line feed stays.
    texto.remove(QStringLiteral("\r\n"));
    fiscal::xml::DocumentPtr documento = fiscal::xml::LoadXMLText(texto);
    xmlDocPtr doc = documento->Raw();

    std::vector<xmlNodePtr> alvos = Elementos(doc, elemento);
    if (alvos.empty())
      throw runtime::Exception(elemento.isEmpty() ? QStringLiteral("o serviço não tem elemento a assinar")
                                                  : QStringLiteral("elemento %1 não encontrado").arg(elemento));
    if (documentoInteiro) alvos.resize(1);
    // For a whole-document signature the list holds one empty entry, keeping it the same length as
    // alvos.
    const QStringList ids =
        documentoInteiro ? QStringList(QString()) : RegistraIdentificadores(doc, alvos, atributo);

    std::vector<xmlNodePtr> novas;
    for (std::size_t i = 0; i < alvos.size(); ++i) {
      xmlNodePtr alvo = alvos[i];
      // An identifier "NFe123" gives the URI "#NFe123".
      const QByteArray uri = documentoInteiro ? QByteArray() : QByteArray("#") + ids[int(i)].toUtf8();
      // Outside svnPAFNFCe the signature becomes a sibling of the target. Beside a root element
      // that would give the document two roots, so the case is refused.
      if (pServico != svnPAFNFCe && (!alvo->parent || alvo->parent->type != XML_ELEMENT_NODE))
        throw runtime::Exception(QStringLiteral("o elemento %1 é a raiz do documento").arg(Texto(alvo->name)));
      xmlNodePtr sig = NovoModelo(doc, uri);
      if (pServico == svnPAFNFCe) {
        // Here the signature goes inside the target as its last child, so that is where an earlier
        // one is looked for.
        SubstituiAssinaturaAntiga(UltimoElemento(alvo->children), uri);
        xmlAddChild(alvo, sig);
      } else {
        // The NFC-e's supplement stands between infNFe and its signature in the schema.
        xmlNodePtr depois = alvo;
        xmlNodePtr seguinte = ProximoElemento(alvo->next);
        // With infNFe, infNFeSupl and an old Signature in a row, depois moves to infNFeSupl. The
        // old signature is then the next element and the new one takes its place.
        if (seguinte && xmlStrEqual(seguinte->name, BAD_CAST "infNFeSupl")) depois = seguinte;
        SubstituiAssinaturaAntiga(ProximoElemento(depois->next), uri);
        xmlAddNextSibling(depois, sig);
      }
      novas.push_back(sig);
    }

    GravaLog(QStringLiteral("Carregando certificado para memória..."));
    // The template already declares RSA-SHA1, so another kind of key would produce a value that
    // contradicts its SignedInfo.
    if (EVP_PKEY_get_base_id(cert->Chave()) != EVP_PKEY_RSA)
      throw runtime::Exception(QStringLiteral("a chave do certificado não é RSA"));
    // i2d_X509 with a null output returns just the DER length, used to size the buffer.
    const int der = i2d_X509(cert->Certificado(), nullptr);
    QByteArray certificado(der > 0 ? der : 0, Qt::Uninitialized);
    // i2d_X509 moves the pointer it is given past the bytes written, so it receives this separate
    // one.
    unsigned char *fim = reinterpret_cast<unsigned char *>(certificado.data());
    if (der <= 0 || i2d_X509(cert->Certificado(), &fim) != der)
      throw runtime::Exception(QStringLiteral("certificado não aceito"));
    certificado = certificado.toBase64();
    GravaLog(QStringLiteral("Certificado carregado. Assinando XML..."));
    // Filling starts after all templates are linked, so no later insertion changes a subtree
    // already digested.
    for (std::size_t i = 0; i < novas.size(); ++i)
      PreencheAssinatura(doc, novas[i], documentoInteiro ? reinterpret_cast<xmlNodePtr>(doc) : alvos[i],
                         cert->Chave(), certificado);

    // Signatures the document already held are left as they are; only the new ones are checked.
    std::vector<std::size_t> posicoes;
    // Turns the new nodes into positions. With one signature already present and one new after it,
    // posicoes is {1}.
    const std::vector<xmlNodePtr> todas = Assinaturas(doc);
    for (std::size_t i = 0; i < todas.size(); ++i)
      if (std::find(novas.begin(), novas.end(), todas[i]) != novas.end()) posicoes.push_back(i);

    // svnPAF gets a fixed declaration whatever the input had. The others keep the one XML opened
    // with, or none, since Serializa writes none itself.
    const QString declaracao = pServico == svnPAF ? QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>")
                                                  : Declaracao(XML);
    const QString assinado = declaracao + Serializa(doc);
    // Must precede the assignment below: if the check throws, the caller never receives the text.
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
  // Describes the step in progress and is appended to the message if that step throws, so it is
  // updated before each one.
  QString etapa;
  try {
    // libxml2 has one entity loader for the whole process, so the previous one is put back on
    // every way out, exceptions included.
    const xmlExternalEntityLoader anterior = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
    const auto restaura = qScopeGuard([anterior] { xmlSetExternalEntityLoader(anterior); });

    etapa = QStringLiteral("- Path do Schema: [") + PathSchema + QStringLiteral("] não encontrado.");
    const SchemaPtr schema = LeSchema(PathSchema);
    etapa = QStringLiteral("- Ao validar o XML.");

    // Text that does not even parse is invalid, with the parser's reason.
    QString motivo;
    fiscal::xml::DocumentPtr doc;
    // A document that cannot be parsed is a validation result here, not a failed step: the reason
    // goes to motivo and the copy further down is still made.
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
      // Keeps a refusal without a message from looking like success, because an empty Mensagem
      // means valid.
      if (rc != 0 && motivo.isEmpty()) motivo = QStringLiteral("documento recusado pelo schema (código %1)").arg(rc);
      if (rc == 0) motivo.clear();  // the validator's result decides, not what it printed
    }
    if (!motivo.isEmpty()) Mensagem = kErroValidacao + MotivoValidacao(motivo);
    // Invalid documents are copied as well. If the copy cannot be written, its error replaces
    // Mensagem and the call returns false, even for a valid document.
    if (!opcoes_.PastaCopias.isEmpty()) CopiaDocumentoValidado(XML, etapa);
  } catch (const runtime::Exception &e) {
    Mensagem = kErroValidacao + QStringLiteral(" - ") + e.Message() + etapa;
  } catch (const std::exception &e) {
    Mensagem = kErroValidacao + QStringLiteral(" - ") + QString::fromUtf8(e.what()) + etapa;
  }
  return Mensagem.isEmpty();
}

void TNFeUtil::CopiaDocumentoValidado(const QString &XML, QString &Etapa) {
  // The random part runs from 0 to 699 and is padded to three digits, so 7 gives "007.xml". It
  // makes a clash between copies with the same time stamp less likely.
  const QString nome = runtime::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), runtime::Now()) +
                       QStringLiteral("%1.xml").arg(QRandomGenerator::global()->bounded(700), 3, 10, QLatin1Char('0'));
  const QString caminho = QDir(opcoes_.PastaCopias).filePath(nome);
  // Set before any file work, so ValidaXML's message names the path that failed.
  Etapa = QStringLiteral("- Ao salvar o arquivo temporário: [") + caminho + QStringLiteral("].");
  QDir().mkpath(opcoes_.PastaCopias);
  QString erro;
  if (!os::WriteWholeFile(caminho, XML.toUtf8(), &erro)) throw runtime::Exception(erro);
}

void TNFeUtil::GravaLog(const QString &Texto) {
  // Callers may log without checking FLog. Their text is still built first, which is why AssinaXml
  // tests the flag itself before adding the whole XML.
  if (!FLog || Texto.isEmpty()) return;
  // Without a configured folder the log goes to "temp" beside the running module.
  const QString pasta = opcoes_.PastaLog.isEmpty()
                            ? QFileInfo(ZynUtils::RetornaNomeModulo()).absolutePath() + QStringLiteral("/temp")
                            : opcoes_.PastaLog;
  QDir().mkpath(pasta);
  // Read once, so the day in the file name and the time in the line agree even around midnight.
  const TDateTime agora = runtime::Now();
  const QString arquivo = QDir(pasta).filePath(QStringLiteral("QuorDMSNfe_") +
                                               runtime::FormatDateTime(QStringLiteral("yyyymmdd"), agora) +
                                               QStringLiteral(".log"));
  ZynUtils::AcrescentaLinhaLog(arquivo, runtime::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), agora) +
                                            QStringLiteral("-> ") + Texto);
}

namespace {

// The counterpart of PrimeiroErro: appends each reported problem to the list, prefixed with its
// line in the document.
void TodosOsErros(void *destino, xmlErrorPtr erro) {
  if (erro && erro->message)
    static_cast<QStringList *>(destino)->append(
        MotivoValidacao(QStringLiteral("linha %1: ").arg(erro->line) + QString::fromUtf8(erro->message)));
}

// The public key of the certificate a signature carries in KeyInfo/X509Data.
ChavePtr ChaveDaAssinatura(xmlNodePtr assinatura) {
  // Takes the first X509Certificate below the signature in document order and ignores further
  // ones.
  std::vector<xmlNodePtr> certificados;
  ElementosChamados(assinatura->children, QByteArrayLiteral("X509Certificate"), certificados);
  if (certificados.empty()) throw runtime::Exception(QStringLiteral("assinatura sem certificado"));
  xmlChar *conteudo = xmlNodeGetContent(certificados.front());
  const QByteArray der = QByteArray::fromBase64(Texto(conteudo).toLatin1());
  xmlFree(conteudo);
  // d2i_X509 advances the pointer it is given, so it works on p rather than on der's own data
  // pointer.
  const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
  std::unique_ptr<X509, decltype(&X509_free)> x509(d2i_X509(nullptr, &p, der.size()), X509_free);
  if (!x509) throw runtime::Exception(QStringLiteral("certificado da assinatura ilegível"));
  // X509_get0_pubkey lends a key owned by x509, which dies on return. ChaveDe takes its own
  // reference, so the result outlives it.
  return ChaveDe(X509_get0_pubkey(x509.get()));
}

}  // namespace

// An empty list means valid. A schema that cannot be read throws, while a document that cannot be
// parsed gives a list with that single reason.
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
  // As in ValidaXML, the return code decides; messages collected along with a 0 are discarded.
  if (rc == 0) return {};
  if (erros.isEmpty()) erros << QStringLiteral("documento recusado pelo schema (código %1)").arg(rc);
  return erros;
}

namespace {

// The part of a document its issuer signs, by the element that holds it: an NF-e's infNFe, a CT-e's
// infCte, an event's infEvento, an invalidation's infInut and a former cancellation's infCanc. The
// parts of the authority's answers (infProt, a retEvento's infEvento ...) may go unsigned.
bool ParteAssinada(xmlNodePtr n) {
  // The parent's name is compared as well because infEvento under evento has to be signed while
  // the one under retEvento may not be. Names must match exactly; namespaces are not compared.
  static const std::pair<const char *, const char *> partes[] = {
      {"NFe", "infNFe"},         {"CTe", "infCte"},     {"evento", "infEvento"},
      {"eventoCTe", "infEvento"}, {"inutNFe", "infInut"}, {"cancNFe", "infCanc"}, {"envDPEC", "infDPEC"}};
  const xmlNodePtr pai = n->parent;
  if (!pai || pai->type != XML_ELEMENT_NODE) return false;
  for (const auto &[dono, parte] : partes)
    if (xmlStrEqual(pai->name, BAD_CAST dono) && xmlStrEqual(n->name, BAD_CAST parte)) return true;
  return false;
}

// Goes on searching below a part it has found and lists the parts in document order.
void PartesAssinadas(xmlNodePtr n, std::vector<xmlNodePtr> &partes) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (ParteAssinada(n)) partes.push_back(n);
    PartesAssinadas(n->children, partes);
  }
}

// The elements the signature's references point at ("#" and an identifier); an empty or absent
// URI (the whole document) names none.
std::vector<xmlNodePtr> Referenciados(xmlDocPtr doc, xmlNodePtr assinatura) {
  // Identifiers must be registered in doc beforehand. A "#" reference that matches none adds
  // nothing, so whatever it meant to cover counts as uncovered.
  std::vector<xmlNodePtr> alvos;
  for (xmlNodePtr si = assinatura->children; si; si = si->next) {
    if (si->type != XML_ELEMENT_NODE || !xmlStrEqual(si->name, BAD_CAST "SignedInfo")) continue;
    for (xmlNodePtr r = si->children; r; r = r->next) {
      if (r->type != XML_ELEMENT_NODE || !xmlStrEqual(r->name, BAD_CAST "Reference")) continue;
      xmlChar *uri = xmlGetProp(r, BAD_CAST "URI");
      const auto libera = qScopeGuard([uri] { xmlFree(uri); });
      if (uri && uri[0] == '#')
        if (xmlAttrPtr id = xmlGetID(doc, uri + 1)) alvos.push_back(id->parent);
    }
  }
  return alvos;
}

}  // namespace

// True means each signature matches the certificate it carries and each signable part has a
// signature next to it. The certificate's issuer and validity dates are not examined. A document
// without a signature fails.
bool VerificaAssinaturas(const QString &XML, QString &Msg) {
  Msg.clear();
  try {
    IniciaXmlSec();
    fiscal::xml::DocumentPtr doc = fiscal::xml::LoadXMLText(XML);
    const std::vector<xmlNodePtr> assinaturas = Assinaturas(doc->Raw());
    if (assinaturas.empty()) throw runtime::Exception(QStringLiteral("o documento não tem assinatura"));
    // Every element with an Id (or, in the incoming-order messages, an ID) can be referenced.
    std::vector<xmlNodePtr> comId, comID;
    // A std::function rather than a plain lambda because it has to call itself by name.
    std::function<void(xmlNodePtr)> percorre = [&](xmlNodePtr n) {
      for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        // An element with both attributes goes only into comId, so no element is registered twice.
        // The two lists share one ID table, so a value repeated between Id and ID is still
        // refused.
        if (xmlHasProp(n, BAD_CAST "Id")) comId.push_back(n);
        else if (xmlHasProp(n, BAD_CAST "ID")) comID.push_back(n);
        percorre(n->children);
      }
    };
    percorre(doc->Raw()->children);
    // Has to happen before verifying, since xmlsec resolves "#" references through these IDs.
    RegistraIdentificadores(doc->Raw(), comId, "Id");
    RegistraIdentificadores(doc->Raw(), comID, "ID");
    // A signature vouches for the part beside it only: one that verifies proves nothing of a
    // document of the lot that has none, nor of the one it was copied into.
    std::vector<xmlNodePtr> cobertas;
    for (xmlNodePtr assinatura : assinaturas) {
      ContextoPtr ctx = NovoContexto(ChaveDaAssinatura(assinatura));
      // Empties the record so that MotivoXmlSec reports the cause of this verification and not of
      // an earlier one.
      erroXmlSec.clear();
      // A call that completes returns 0 even when the signature does not match; the outcome is in
      // ctx->status, so both are tested.
      if (xmlSecDSigCtxVerify(ctx.get(), assinatura) < 0 || ctx->status != xmlSecDSigStatusSucceeded)
        throw runtime::Exception(MotivoXmlSec(QStringLiteral("a assinatura não confere")));
      // A target counts as covered only when it shares a parent with the signature. In a lot of
      // two NFe where just the first is signed, the second infNFe is not in cobertas and the check
      // below rejects the document.
      for (xmlNodePtr alvo : Referenciados(doc->Raw(), assinatura))
        if (alvo->parent == assinatura->parent) cobertas.push_back(alvo);
    }
    std::vector<xmlNodePtr> partes;
    PartesAssinadas(doc->Raw()->children, partes);
    for (xmlNodePtr parte : partes)
      if (std::find(cobertas.begin(), cobertas.end(), parte) == cobertas.end()) {
        xmlChar *id = xmlGetProp(parte, BAD_CAST "Id");
        const auto libera = qScopeGuard([id] { xmlFree(id); });
        throw runtime::Exception(QStringLiteral("o elemento %1 [%2] não tem assinatura que o cubra")
                                     .arg(Texto(parte->name), Texto(id)));
      }
  } catch (const std::exception &e) {
    // Both kinds of exception arrive here as std::exception; the cast picks out the one that
    // carries its text as a QString.
    const auto *r = dynamic_cast<const runtime::Exception *>(&e);
    Msg = r ? r->Message() : QString::fromUtf8(e.what());
  }
  return Msg.isEmpty();
}

QString DescompactaXML(const QString &Texto, qint64 Limite) {
  return QString::fromUtf8(DescompactaXMLBytes(Texto, Limite));
}

// Takes Base64 of gzip data and returns the raw bytes. Limite is the largest size in bytes the
// unpacked result may reach; passing it throws, as does input that is malformed or cut short.
QByteArray DescompactaXMLBytes(const QString &Texto, qint64 Limite) {
  QByteArray base64;
  base64.reserve(Texto.size());
  for (QChar c : Texto) {
    if (c.isSpace()) continue;  // the line breaks of wrapped Base64
    // Without this test the narrowing to char would drop the high byte and could turn a foreign
    // character into valid Base64: U+0141 would become 0x41, "A".
    if (c.unicode() > 127) throw runtime::Exception(QStringLiteral("o XML compactado não está em Base64"));
    base64.append(char(c.unicode()));
  }
  // Strict decoding: by default Qt skips characters that are not Base64, which would hide damaged
  // input.
  const auto decodificado = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
  if (!decodificado) throw runtime::Exception(QStringLiteral("o XML compactado não está em Base64"));
  const QByteArray &entrada = *decodificado;

  z_stream z{};
  // Adding 16 to MAX_WBITS (15, so 31) makes zlib accept a gzip header and trailer only, not a
  // zlib or raw stream.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  const auto libera = qScopeGuard([&z] { inflateEnd(&z); });
  // next_in is not a const pointer in zlib's usual declaration, but inflate only reads from it.
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(entrada.constData()));
  z.avail_in = uInt(entrada.size());

  QByteArray saida;
  char bloco[256 * 1024];
  for (;;) {
    z.next_out = reinterpret_cast<Bytef *>(bloco);
    z.avail_out = sizeof bloco;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const qint64 produzido = qint64(sizeof bloco) - z.avail_out;
    // Tested before appending, so saida never grows past Limite and at most one block too many is
    // unpacked. With a limit of 300000, a full first block of 262144 bytes passes, while a second
    // full one would make 524288 and throws.
    if (saida.size() + produzido > Limite)
      throw runtime::Exception(
          QStringLiteral("o XML descompactado passa do limite de %1 bytes").arg(Limite));
    saida.append(bloco, produzido);
    if (rc == Z_STREAM_END) {
      // Input left after the end of a member is read as the next member. Bytes that are not gzip
      // fail in the next inflate call.
      if (z.avail_in == 0) break;
      inflateReset(&z);  // gzip allows members one after the other
      continue;
    }
    if (rc == Z_OK) continue;
    // No progress and no input left means the stream stops before its end. Empty input also lands
    // here, on the first call.
    if (rc == Z_BUF_ERROR && z.avail_in == 0)
      throw runtime::Exception(QStringLiteral("o XML compactado está incompleto"));
    // The remaining codes, such as corrupt data, end here with zlib's own text when it gives one.
    throw runtime::Exception(QStringLiteral("o XML compactado não é gzip válido (%1)")
                                 .arg(QString::fromLatin1(z.msg ? z.msg : "erro de descompactação")));
  }
  return saida;
}

}  // namespace NFeUtil

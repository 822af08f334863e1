/*
 * Turns a connector call into a request text, wraps it in a SOAP 1.2 envelope, posts it through
 * the transport and reduces the answer to a QuorDmNfeRet document. The private Envia is the common
 * path: it refuses middleware routes, picks the service's entry from the constant table, and reads
 * the authority's ret element out of the reply. Events and invalidations pass through Assina
 * first, so their text must be final by then. Failures on the way leave as runtime::Exception,
 * while a rejection by the authority comes back as a normal result carrying its cStat.
 */
#include "fiscal/services/ConectorNFeWeb.h"

#include <libxml/tree.h>

#include "common/http/EnderecoHTTPS.h"
#include "common/http/RequisicaoHTTP.h"
#include "common/zynutils/TextoXML.h"
#include "fiscal/binding/XmlDocument.h"
#include "platform/runtime/Exceptions.h"

namespace ConectorNFe {

namespace {

// Short name for the escaping builder. Text concatenated without E goes into the document as it
// stands, so it must already be well-formed XML.
const auto &E = ElementoXML;

const QString kNamespaceNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString kNamespaceCTe = QStringLiteral("http://www.portalfiscal.inf.br/cte");
// The event layouts this connector speaks; the invoice layout is the caller's Versao.
const QString kVersaoEvento = QStringLiteral("1.00");
const QString kVersaoInutilizacao = QStringLiteral("4.00");

// One row of what Envia needs to address a service: wsdl and operacao joined by a slash form the
// SOAP action, and wsdl is also the namespace of the outermost element in the body.
struct TServicoWeb {
  QString wsdl;      // namespace of the service's WSDL
  QString operacao;  // SOAP action's operation
  QString embrulho;  // element around the data message, empty: none
  QString dados;     // the data message element
};

// These constants are built from kNamespaceNFe and kNamespaceCTe at start-up, so they must stay
// below them in this file: initialization follows the order of definition.
const TServicoWeb kStatus{kNamespaceNFe + QStringLiteral("/wsdl/NFeStatusServico4"),
                          QStringLiteral("nfeStatusServicoNF"), {}, QStringLiteral("nfeDadosMsg")};
const TServicoWeb kConsulta{kNamespaceNFe + QStringLiteral("/wsdl/NFeConsultaProtocolo4"),
                            QStringLiteral("nfeConsultaNF"), {}, QStringLiteral("nfeDadosMsg")};
const TServicoWeb kEvento{kNamespaceNFe + QStringLiteral("/wsdl/NFeRecepcaoEvento4"),
                          QStringLiteral("nfeRecepcaoEvento"), {}, QStringLiteral("nfeDadosMsg")};
const TServicoWeb kInutilizacao{kNamespaceNFe + QStringLiteral("/wsdl/NFeInutilizacao4"),
                                QStringLiteral("nfeInutilizacaoNF"), {}, QStringLiteral("nfeDadosMsg")};
// The distribution services expect the operation's own element around the data message, hence the
// filled embrulho here and in the CT-e entry.
const TServicoWeb kDistribuicaoNFe{kNamespaceNFe + QStringLiteral("/wsdl/NFeDistribuicaoDFe"),
                                   QStringLiteral("nfeDistDFeInteresse"), QStringLiteral("nfeDistDFeInteresse"),
                                   QStringLiteral("nfeDadosMsg")};
const TServicoWeb kDistribuicaoCTe{kNamespaceCTe + QStringLiteral("/wsdl/CTeDistribuicaoDFe"),
                                   QStringLiteral("cteDistDFeInteresse"), QStringLiteral("cteDistDFeInteresse"),
                                   QStringLiteral("cteDadosMsg")};

// The largest answer taken from the authority: a distribution batch of 50 documents holds a few
// MB; anything far past it is no answer of the service.
constexpr qint64 kLimiteRespostaSEFAZ = 32LL * 1024 * 1024;

// Marked noreturn so that methods returning QString can consist of this call alone, without a
// dummy return value.
[[noreturn]] void Recusa(const QString &Oque) {
  throw runtime::Exception(Oque + QStringLiteral(" não disponível nesta instalação."));
}

// Routes through the VEK-e middleware need the middleware, which this installation lacks.
void ConfereRota(const TComum &c) {
  // The comparison is exact and case-sensitive; another route, the empty one included, goes
  // directly to the authority.
  if (c.TipoServico == QLatin1String("MD") || c.TipoServico == QLatin1String("SS") ||
      c.TipoServico == QLatin1String("MI"))
    Recusa(QStringLiteral("Rota de serviço [%1] do middleware VEK-e").arg(c.TipoServico));
}

QString Versao(const TComum &c) { return c.Versao.isEmpty() ? QStringLiteral("4.00") : c.Versao; }
QString Tag(const QString &xml, const QString &nome) { return ZynUtils::RetornaTagXML(xml, nome, false); }
// A CDATA section ends at the first "]]>", so that sequence is cut in two: the text a]]>b becomes
// one section holding a]] and a second holding >b, which a parser joins again.
QString Cdata(const QString &texto) {
  QString t = texto;
  t.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
  return QStringLiteral("<![CDATA[") + t + QStringLiteral("]]>");
}

// libxml2 keeps the prefix apart from the name, so soap12:Fault and env:Fault both give Fault
// here.
QString NomeLocal(xmlNode *n) { return QString::fromUtf8(reinterpret_cast<const char *>(n->name)); }

// Depth-first search in document order over n, its following siblings and their descendants. An
// outer match therefore wins over one nested in it; a null n gives null.
xmlNode *Procura(xmlNode *n, const std::function<bool(xmlNode *)> &aceita) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (aceita(n)) return n;
    if (xmlNode *f = Procura(n->children, aceita)) return f;
  }
  return nullptr;
}

// xmlNodeGetContent joins the text of the descendants into a newly allocated string that the
// caller must free, so a fault's code and reason come out as one text.
QString Texto(xmlNode *n) {
  xmlChar *c = xmlNodeGetContent(n);
  const QString t = QString::fromUtf8(reinterpret_cast<const char *>(c));
  xmlFree(c);
  return t.trimmed();
}

// The authority's ret* document out of the SOAP answer; a SOAP fault raises with its reason.
QString DocumentoRetorno(const QByteArray &resposta) {
  // doc owns the nodes found below and has to stay alive until the dump is done.
  const auto doc = fiscal::xml::LoadXMLBytes(resposta);
  xmlNode *raiz = xmlDocGetRootElement(doc->Raw());
  if (xmlNode *falha = Procura(raiz, [](xmlNode *n) { return NomeLocal(n) == QLatin1String("Fault"); }))
    throw runtime::Exception(QStringLiteral("O serviço da SEFAZ recusou a requisição: ") + Texto(falha));
  // Matching by prefix serves the different services with one search. In an event answer
  // retEnvEvento is met before the retEvento inside it, so the whole lot is returned.
  xmlNode *ret = Procura(raiz, [](xmlNode *n) { return NomeLocal(n).startsWith(QLatin1String("ret")); });
  if (!ret) throw runtime::Exception(QStringLiteral("Resposta da SEFAZ sem documento de retorno."));
  xmlBuffer *buf = xmlBufferCreate();
  // Level 0 and format 0 write the element without added indentation.
  xmlNodeDump(buf, doc->Raw(), ret, 0, 0);
  // fromUtf8 copies the buffer's content, so this must come before xmlBufferFree.
  const QString xml = QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(buf)));
  xmlBufferFree(buf);
  return xml;
}

// "2025-01-02T10:20:30-03:00" as the result document carries it: the offset dropped.
QString DataHora(const QString &xml) { return xml.left(19); }

}  // namespace

// Posts one envelope with the PFX as client certificate. HTTP errors are translated because
// callers of the connector handle runtime::Exception, not EErroHTTP.
QByteArray TTransporteCurl::Envia(const QString &Url, const QString &Acao, const QByteArray &Envelope,
                                  const TCertificado &Certificado) {
  ZynUtils::TLimitesRequisicao limites;
  limites.CertificadoCliente = Certificado.Path;
  limites.SenhaCertificadoCliente = Certificado.Password;
  limites.TamanhoMaximoResposta = kLimiteRespostaSEFAZ;
  try {
    // Signed documents and the client certificate go only over TLS: an http address would send
    // the one in clear and silently leave the other out.
    ZynUtils::ExigeHTTPS(Url);
    // SOAP 1.2 carries the action as a parameter of the content type, where SOAP 1.1 had a
    // separate SOAPAction header.
    return ZynUtils::PostaBytes(Url, Envelope,
                                QStringLiteral("application/soap+xml; charset=utf-8; action=\"%1\"").arg(Acao), {},
                                "application/soap+xml", limites);
  } catch (const ZynUtils::EErroHTTP &e) {
    throw runtime::Exception(ZynUtils::TextoErroHTTP(e));
  }
}

// Probes with a plain GET and no client certificate. An error carrying status 403 still gives
// true; one without a positive status, as when no connection was made, gives false.
bool TTransporteCurl::Alcanca(const QString &Url) {
  try {
    ZynUtils::ExigeHTTPS(Url);
    ZynUtils::RequisicaoBytes(QStringLiteral("GET"), Url, {}, {}, {}, "*/*");
    return true;
  } catch (const ZynUtils::EErroHTTP &e) {
    return e.Status() > 0;  // an answer, even a refusal, means the service is there
  }
}

// Takes ownership of the transport, which must not be null: Envia and AcessoInternet use it
// unchecked. The options are kept for the signer built in Assina.
TConectorWeb::TConectorWeb(std::unique_ptr<TTransporteNFe> Transporte, NFeUtil::TOpcoesNFeUtil Opcoes)
    : transporte_(std::move(Transporte)), opcoes_(std::move(Opcoes)) {}

// Works on a copy and fills each "@Versao@" with 1.00. This has to precede signing, since a later
// change to the signed text would invalidate the signature.
QString TConectorWeb::DocumentoEvento(const QString &Evento) {
  QString d = Evento;
  return d.replace(QStringLiteral("@Versao@"), kVersaoEvento);
}

// InfInut is inserted unescaped because it is already an element. The version is fixed at 4.00,
// whatever Comum.Versao says.
QString TConectorWeb::DocumentoInutilizacao(const QString &InfInut) {
  return QStringLiteral("<inutNFe xmlns=\"%1\" versao=\"%2\">").arg(kNamespaceNFe, kVersaoInutilizacao) + InfInut +
         QStringLiteral("</inutNFe>");
}

// With Ambiente 2 and CodigoUF 35 the document asks for tpAmb 2 and cUF 35; an empty Versao is
// sent as 4.00.
QString TConectorWeb::DocumentoStatus(const TComum &c) {
  return QStringLiteral("<consStatServ xmlns=\"%1\" versao=\"%2\">").arg(kNamespaceNFe, Versao(c)) +
         E(QStringLiteral("tpAmb"), QString::number(c.Ambiente)) + E(QStringLiteral("cUF"), QString::number(c.CodigoUF)) +
         QStringLiteral("<xServ>STATUS</xServ></consStatServ>");
}

QString TConectorWeb::DocumentoConsulta(const TComum &c, const QString &ChaveNfe) {
  return QStringLiteral("<consSitNFe xmlns=\"%1\" versao=\"%2\">").arg(kNamespaceNFe, Versao(c)) +
         E(QStringLiteral("tpAmb"), QString::number(c.Ambiente)) + QStringLiteral("<xServ>CONSULTAR</xServ>") +
         E(QStringLiteral("chNFe"), ChaveNfe) + QStringLiteral("</consSitNFe>");
}

// The NSU is padded to fifteen digits: 1234 becomes 000000000001234, and 0 becomes fifteen zeros.
// The layout version depends on the CTe flag, 1.00 or 1.01, and not on the caller's Versao.
QString TConectorWeb::DocumentoDistribuicao(const TComum &c, qint64 UltNSU, const QString &Cnpj, bool CTe) {
  return QStringLiteral("<distDFeInt xmlns=\"%1\" versao=\"%2\">")
             .arg(CTe ? kNamespaceCTe : kNamespaceNFe, CTe ? QStringLiteral("1.00") : QStringLiteral("1.01")) +
         E(QStringLiteral("tpAmb"), QString::number(c.Ambiente)) +
         E(QStringLiteral("cUFAutor"), QString::number(c.CodigoUF)) + E(QStringLiteral("CNPJ"), Cnpj) +
         QStringLiteral("<distNSU>") + E(QStringLiteral("ultNSU"), QString::number(UltNSU).rightJustified(15, u'0')) +
         QStringLiteral("</distNSU></distDFeInt>");
}

// Uses a new TNFeUtil for each call. The signer reports failure by returning false with a message,
// which is raised here so that an unsigned document is not sent.
QString TConectorWeb::Assina(NFeUtil::TServico Servico, const QString &Documento, const TCertificado &Certificado) {
  NFeUtil::TNFeUtil util(opcoes_);
  QString assinado, msg;
  if (!util.AssinaXml(Servico, Documento, Certificado.Serial, assinado, msg, Certificado.Path, Certificado.Password))
    throw runtime::Exception(msg);
  return assinado;
}

// Common path of the authority calls. Servico is an internal key for the table above, and Chave is
// the access key to report when the answer names none.
QString TConectorWeb::Envia(const TComum &Comum, const QString &Url, const QString &Servico,
                            const QString &Documento, const TCertificado &Certificado, const QString &Chave) {
  ConfereRota(Comum);
  if (Url.isEmpty()) throw runtime::Exception(QStringLiteral("Endereço do serviço da SEFAZ não informado."));
  // The last branch has no test of its own: "cte" gets there by default, and so would a misspelt
  // key. A new service needs its comparison before it.
  const TServicoWeb *s = Servico == QLatin1String("status")         ? &kStatus
                         : Servico == QLatin1String("consulta")     ? &kConsulta
                         : Servico == QLatin1String("evento")       ? &kEvento
                         : Servico == QLatin1String("inutilizacao") ? &kInutilizacao
                         : Servico == QLatin1String("dfe")          ? &kDistribuicaoNFe
                                                                    : &kDistribuicaoCTe;
  // A signed document keeps its XML declaration out of the SOAP body.
  QString corpo = Documento;
  // XML allows a declaration solely at the very start of a document, so one left inside the body
  // would make the envelope unparsable.
  if (corpo.startsWith(QLatin1String("<?xml"))) corpo = corpo.mid(corpo.indexOf(QLatin1String("?>")) + 2);
  QString mensagem = QStringLiteral("<%1>").arg(s->dados) + corpo + QStringLiteral("</%1>").arg(s->dados);
  // Without a wrapper the data element declares the WSDL namespace itself, replacing the text
  // built above. With one, the wrapper declares it and the data element inherits it.
  mensagem = s->embrulho.isEmpty()
                 ? QStringLiteral("<%1 xmlns=\"%2\">").arg(s->dados, s->wsdl) + corpo + QStringLiteral("</%1>").arg(s->dados)
                 : QStringLiteral("<%1 xmlns=\"%2\">").arg(s->embrulho, s->wsdl) + mensagem +
                       QStringLiteral("</%1>").arg(s->embrulho);
  const QString envelope = QStringLiteral(
                               "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
                               "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>") +
                           mensagem + QStringLiteral("</soap12:Body></soap12:Envelope>");
  // DocumentoRetorno raises on a SOAP fault or a missing ret element, so the lines below work on a
  // real answer.
  const QString ret =
      DocumentoRetorno(transporte_->Envia(Url, s->wsdl + u'/' + s->operacao, envelope.toUtf8(), Certificado));

  // An event's own answer decides it; the lot's status only when there is none.
  const QString evento = ZynUtils::RetornaTagXML(ret, QStringLiteral("retEvento"), true);
  // If the lot answers cStat 128 and its event 135, the result reports 135 with the event's own
  // xMotivo.
  const QString fonte = evento.isEmpty() ? ret : evento;
  const QString protocolo = ZynUtils::RetornaTagXML(ret, QStringLiteral("protNFe"), true);
  QString chave = Tag(fonte, QStringLiteral("chNFe"));
  // ConsultaNfe is the one caller that passes a key; for the other services NfeChave stays empty
  // when the answer has none.
  if (chave.isEmpty()) chave = Chave;
  // The event's registration time comes first, then the receipt time, then the response time. When
  // the three are missing, NfeDtHrProcessamento is empty.
  QString dh = Tag(fonte, QStringLiteral("dhRegEvento"));
  if (dh.isEmpty()) dh = Tag(ret, QStringLiteral("dhRecbto"));
  if (dh.isEmpty()) dh = Tag(ret, QStringLiteral("dhResp"));
  // NfeStatus 0000 means that an answer was obtained, not that it was favourable: the authority's
  // verdict is in NfeCStat. NfeEnv holds the request without declaration or envelope, and NfeXml
  // the ret element.
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><QuorDmNfeRet>") +
         E(QStringLiteral("NfeStatus"), QStringLiteral("0000")) +
         E(QStringLiteral("NfeMotivo"), QStringLiteral("Requisição processada pela SEFAZ")) +
         E(QStringLiteral("NfeChave"), chave) + E(QStringLiteral("NfeCStat"), Tag(fonte, QStringLiteral("cStat"))) +
         QStringLiteral("<NfeXMotivo>") + Tag(fonte, QStringLiteral("xMotivo")) + QStringLiteral("</NfeXMotivo>") +
         E(QStringLiteral("NfeProtocolo"), Tag(protocolo.isEmpty() ? fonte : protocolo, QStringLiteral("nProt"))) +
         E(QStringLiteral("NfeDtHrProcessamento"), DataHora(dh)) + QStringLiteral("<NfeEnv>") + Cdata(corpo) +
         QStringLiteral("</NfeEnv><NfeXml>") + Cdata(ret) + QStringLiteral("</NfeXml></QuorDmNfeRet>");
}

QString TConectorWeb::AcessoInternet(const QString &TipoServico, const QString &UrlWebService) {
  // The temporary TComum exists for the route check, which reads TipoServico alone. A middleware
  // route raises here instead of answering "N".
  ConfereRota({{}, TipoServico, UrlWebService, 0, 0});
  // An empty address gives "N" without touching the network.
  return !UrlWebService.isEmpty() && transporte_->Alcanca(UrlWebService) ? QStringLiteral("S") : QStringLiteral("N");
}

// The status request is not signed; the certificate serves the TLS connection. The same holds for
// the consultation and the two distributions.
QString TConectorWeb::ConsultaStatus(const TComum &Comum, const QString &Url, const TCertificado &Certificado) {
  return Envia(Comum, Url, QStringLiteral("status"), DocumentoStatus(Comum), Certificado);
}

QString TConectorWeb::ConsultaNfe(const TComum &Comum, const QString &Url, const TCertificado &Certificado,
                                  const QString &ChaveNfe) {
  // The key goes out in the document and again as the fallback for NfeChave.
  return Envia(Comum, Url, QStringLiteral("consulta"), DocumentoConsulta(Comum, ChaveNfe), Certificado, ChaveNfe);
}

QString TConectorWeb::EventoNfe(const TComum &Comum, const QString &Url, const TCertificado &Certificado,
                                const QString &Evento) {
  // Envia checks the route too, but checking here refuses it before the certificate is used for
  // signing.
  ConfereRota(Comum);
  // Version, signature, sending: this order matters. The signer gets svnfeCartaCorrecao for
  // whatever event the caller supplies.
  const QString doc = Assina(NFeUtil::svnfeCartaCorrecao, DocumentoEvento(Evento), Certificado);
  return Envia(Comum, Url, QStringLiteral("evento"), doc, Certificado);
}

QString TConectorWeb::InutilizaNfe(const TComum &Comum, const QString &Url, const TCertificado &Certificado,
                                   const QString &InfInut) {
  ConfereRota(Comum);
  // The inutNFe root is put around infInut before signing, so the signer receives the complete
  // document.
  const QString doc = Assina(NFeUtil::svnfeInutilizacaoNF, DocumentoInutilizacao(InfInut), Certificado);
  return Envia(Comum, Url, QStringLiteral("inutilizacao"), doc, Certificado);
}

QString TConectorWeb::DistribuicaoNFe(const TComum &Comum, qint64 UltNSU, const QString &Cnpj, const QString &Url,
                                      const TCertificado &Certificado) {
  return Envia(Comum, Url, QStringLiteral("dfe"), DocumentoDistribuicao(Comum, UltNSU, Cnpj, false), Certificado);
}

QString TConectorWeb::DistribuicaoCTe(const TComum &Comum, qint64 UltNSU, const QString &Cnpj, const QString &Url,
                                      const TCertificado &Certificado) {
  // The true flag selects the CT-e namespace and layout, and must go together with the "cte" key,
  // which selects the matching service.
  return Envia(Comum, Url, QStringLiteral("cte"), DocumentoDistribuicao(Comum, UltNSU, Cnpj, true), Certificado);
}

// Raises without looking at its arguments, so the "null" answer for an empty result does not occur
// with this connector.
QString TConectorWeb::DistribuicaoPrax(int, int, const QString &, const QString &, const QString &,
                                       const QString &) {
  Recusa(QStringLiteral("Distribuição PRAX"));
}

// The two identifiers are left untouched, because the refusal is raised before anything could be
// filled.
QString TConectorWeb::IniciaVendaVekSat(const TVendaVekSat &, QString &, QString &) {
  Recusa(QStringLiteral("Integrador de pagamentos SAT/MFE"));
}

// Retorno likewise keeps the caller's value.
QString TConectorWeb::ConciliarCFeMFE(const QString &, const QString &, QString &) {
  Recusa(QStringLiteral("Integrador de pagamentos SAT/MFE"));
}

}  // namespace ConectorNFe

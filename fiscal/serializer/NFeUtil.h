#pragma once
// Tools that work on the XML text of fiscal documents without the invoice model: the enveloped
// XML signature of the NF-e family with the dealership's certificate, validation against the
// published schemas, the decoding of compressed documents, and the return records of the fiscal
// web services. A TNFeUtil serves one caller at a time; it keeps nothing between calls but its
// settings and the element of the last tag-form signing.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "common/json/ObjetoJSON.h"
#include "fiscal/serializer/CertificadoDigital.h"

namespace NFeUtil {

// The kind of document to sign, and so the element that receives the signature.
enum TServico {
  svnfeRecepcaoLote,     // infNFe
  svnfeInutilizacaoNF,   // infInut
  svnfeCancelamentoNF,   // infCanc
  svnfeRetRecepcaoLote,  // none
  svnfeConsultaStatus,   // none
  svnfeConsultaNota,     // none
  svnfeCartaCorrecao,    // infEvento
  svnDpec,               // infDPEC
  svnPAF,                // Mensagem, the reference covering the whole document
  svnOutro,              // the element given to the tag form of AssinaXml
  svnPAFNFCe             // menuFiscal, signature inside it, the whole document referenced
};

// Where a TNFeUtil keeps and finds its files; every folder is named by its creator.
struct TOpcoesNFeUtil {
  QString PastaLog;           // the daily signing log; empty: "temp" beside the program
  QString PastaCertificados;  // certificates without a password, looked up by serial number
  std::shared_ptr<TRepositorioCertificados> Repositorio;  // when set, takes the folder's place
  QString PastaCopias;        // a copy of every validated document; empty: no copies
};

// Upper bound of a decompressed document unless the caller gives another.
inline constexpr qint64 kLimiteDescompactado = 64 * 1024 * 1024;

class TNFeUtil {
 public:
  explicit TNFeUtil(TOpcoesNFeUtil Opcoes = {});
  TNFeUtil(const TNFeUtil &) = delete;
  TNFeUtil &operator=(const TNFeUtil &) = delete;

  QString Certificado() const { return FCertificado; }
  void SetCertificado(const QString &Valor) { FCertificado = Valor; }
  const QStringList &Mensagem() const { return FMensagem; }
  bool Log() const { return FLog; }
  void SetLog(bool Valor) { FLog = Valor; }

  // Signs XML: True with the signed document in XMLAssinado, which has been verified here;
  // otherwise False with the reason in FMsg ("Erro ao assinar XML: ..."). The certificate is the
  // PFX file pPathCertificado when it and pPasswordCertificado are both given, else the one of
  // serial number pSerialCertif in the repository. Every element of the service's name gets a
  // signature of its own, referencing its own Id, right after it.
  bool AssinaXml(TServico pServico, const QString &XML, const QString &pSerialCertif, QString &XMLAssinado,
                 QString &FMsg, const QString &pPathCertificado, const QString &pPasswordCertificado);
  // The same for the element pTagAssinatura (kept for later svnOutro signings). The tags of the
  // incoming-order messages ("infIncomingOrder", "infCancelamento", "infAltChassi",
  // "filtroConsulta") carry their identifier in an "ID" attribute instead of "Id".
  bool AssinaXml(const QString &pTagAssinatura, const QString &XML, const QString &pSerialCertif,
                 QString &XMLAssinado, QString &FMsg, const QString &pPathCertificado,
                 const QString &pPasswordCertificado);

  // Validates the text as given against the schema file PathSchema, with no network and no
  // entity expansion. True with Mensagem empty when the validator accepts it; else Mensagem is
  // "Erro de validação do XML:" CR LF and the reason.
  bool ValidaXML(const QString &PathSchema, const QString &XML, QString &Mensagem);

 private:
  bool Assina(TServico pServico, const QString &XML, const QString &pSerialCertif, QString &XMLAssinado,
              QString &FMsg, const QString &pPathCertificado, const QString &pPasswordCertificado);
  std::unique_ptr<TCertificadoDigital> BuscaCertificado(const QString &pSerialCertif,
                                                        const QString &pPathCertificado,
                                                        const QString &pPasswordCertificado);
  void CopiaDocumentoValidado(const QString &XML, QString &Etapa);
  // One line of the daily log when Log is on; a log that cannot be written is passed over.
  void GravaLog(const QString &Texto);

  TOpcoesNFeUtil opcoes_;
  QString FCertificado;
  QStringList FMensagem;
  bool FLog = false;
  QString FTagAssinatura;
  bool FIncomingOrder = false;  // the identifier variant of the last signing
};

// Every complaint of the schema PathSchema about XML, one per line ("linha N: ..."); empty when
// it validates. The text is read as outside XML (no network, DTD or entities); a schema that
// cannot be read raises runtime::Exception.
QStringList ErrosDeEsquema(const QString &PathSchema, const QString &XML);

// True when XML has at least one XML signature and each verifies with the certificate its own
// KeyInfo carries; otherwise False with the reason in Msg.
// This proves integrity only: that the signed content was not changed since someone signed it
// with the key of the certificate the document itself carries. It is no authenticity check: that
// certificate is trusted as it comes (no chain, issuer, validity or CNPJ is checked), and the
// reference is not tied to infNFe (a signature over some other element of the document passes).
// Anyone can sign a forged document with a certificate of their own and pass it.
bool VerificaAssinaturas(const QString &XML, QString &Msg);

// A Base64 text of a gzip-compressed document, back to its text (read as UTF-8). Raises
// runtime::Exception for text that is not Base64, bytes that are not a whole gzip stream and an
// output that would pass Limite bytes (checked while decompressing).
QString DescompactaXML(const QString &Texto, qint64 Limite = kLimiteDescompactado);
// The same, the unpacked bytes as they came (for a document that declares its own encoding).
QByteArray DescompactaXMLBytes(const QString &Texto, qint64 Limite = kLimiteDescompactado);

// One return record of the payment integrator.
class TRetornoIntegradorList : public ZynUtils::TObjetoJSON {
 public:
  QString CodigoResposta;
  QString ValorReposta;
  int IdReferenciaClient = 0;
  int IdPagamento = 0;
  int IdFila = 0;
  QString Retorno;
  QString ValorParametro;
  ZYN_JSON(TRetornoIntegradorList, ZYN_CAMPO(CodigoResposta), ZYN_CAMPO(ValorReposta),
           ZYN_CAMPO(IdReferenciaClient), ZYN_CAMPO(IdPagamento), ZYN_CAMPO(IdFila), ZYN_CAMPO(Retorno),
           ZYN_CAMPO(ValorParametro))
};

// The return values of a fiscal web-service request, filled from JSON by member name. It owns
// the records of its list.
class TValorRetorno : public ZynUtils::TObjetoJSON {
 public:
  QString cStat;
  QString chNFe;
  QString ID;
  QString XmlCompactado;
  QString dhRetorno;
  QString Danfe;
  QString nProt;
  QString xMotivo;
  QString xUrlDanfe;
  QString nCFe;
  QString nSerieSAT;
  std::vector<std::unique_ptr<TRetornoIntegradorList>> RetornoIntegradorList;
  ZYN_JSON(TValorRetorno, ZYN_CAMPO(cStat), ZYN_CAMPO(chNFe), ZYN_CAMPO(ID), ZYN_CAMPO(XmlCompactado),
           ZYN_CAMPO(dhRetorno), ZYN_CAMPO(Danfe), ZYN_CAMPO(nProt), ZYN_CAMPO(xMotivo), ZYN_CAMPO(xUrlDanfe),
           ZYN_CAMPO(nCFe), ZYN_CAMPO(nSerieSAT), ZYN_CAMPO(RetornoIntegradorList))
};

}  // namespace NFeUtil

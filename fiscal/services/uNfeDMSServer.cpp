/*
 * Carries out connector requests and turns each answer into status, reason, detail and texts. Most
 * requests run through Chama, which stores the raw answer or a local failure document in
 * FXmlRetorno, so LeRetorno reads success and failure along the same path. LeRetorno then replaces
 * FXmlRetorno with the inner NfeXml, so anything wanted through Elemento or DataHoraProcessamento
 * must be taken between those two calls. The VekSat sale and the MFE reconciliation skip this path
 * and judge success by the values the connector hands back.
 */
#include "fiscal/services/uNfeDMSServer.h"

#include "common/zynutils/Datas.h"
#include "common/zynutils/Documentos.h"
#include "common/zynutils/TextoXML.h"
#include "fiscal/serializer/NFeUtil.h"
#include "fiscal/services/ConectorNFe.h"
#include "platform/runtime/Exceptions.h"

namespace uNfeDMSServer {

namespace {

const QString kMotivoFalha = QStringLiteral("Erro ao executar módulo [QuorDmsNfeCon]");
const QString kFormatoData = QStringLiteral("yyyy/mm/dd hh:nn:ss");

QString Tag(const QString &Xml, const QString &Nome) { return ZynUtils::RetornaTagXML(Xml, Nome, false); }

// The failure document the connector would have answered, built here when the call itself failed.
QString DocumentoFalha(const QString &Motivo, const QString &Detalhe) {
  QString doc = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><QuorDmNfeRet>  <NfeStatus>@STATUS@</NfeStatus>  "
      "<NfeMotivo>@MOTIVO@</NfeMotivo>  <NfeDetalhe><![CDATA[@DETALHE@]]></NfeDetalhe></QuorDmNfeRet>");
  // The detail goes in last, so a marker such as @STATUS@ inside an exception message stays as
  // plain text instead of being replaced.
  doc.replace(QStringLiteral("@STATUS@"), QStringLiteral("9000"), Qt::CaseInsensitive);
  doc.replace(QStringLiteral("@MOTIVO@"), Motivo, Qt::CaseInsensitive);
  doc.replace(QStringLiteral("@DETALHE@"), Detalhe, Qt::CaseInsensitive);
  return doc;
}

// The model of an access key: its characters 21 and 22.
QString ModeloChave(const QString &Chave) { return Chave.mid(20, 2); }


}  // namespace

QString RetiraCDATA(const QString &Text) {
  QString t = Text;
  t.remove(QStringLiteral("<![CDATA["), Qt::CaseInsensitive);
  t.remove(QStringLiteral("]]>"), Qt::CaseInsensitive);
  return t;
}

// Only the exact answer "S" counts as reachable. Any other answer gives False with Mensagem empty,
// so an empty message tells a plain "no" from a connector failure.
bool VerificaAcessoInternet(const QString &TipoServico, const QString &UrlWebService, QString &Mensagem) {
  Mensagem.clear();
  try {
    return ConectorNFe::Conector().AcessoInternet(TipoServico, UrlWebService) == QLatin1String("S");
  } catch (const runtime::Exception &e) {
    Mensagem = kMotivoFalha + QStringLiteral(": ") + e.Message();
    return false;
  }
}

void TNfeObjeto::SetCnpj(const QString &Valor) { FCnpj = ZynUtils::CNPJCom14(Valor); }

// When the call throws, the assignment never happens and the failure document takes the place of
// any earlier answer. Only runtime::Exception is turned into a status; other exception types pass
// through to the caller.
void TNfeObjeto::Chama(const std::function<QString()> &Chamada, const QString &MotivoFalha) {
  try {
    FXmlRetorno = Chamada();
  } catch (const runtime::Exception &e) {
    DefineFalha(e.Message(), MotivoFalha);
  }
}

void TNfeObjeto::DefineFalha(const QString &Detalhe, const QString &Motivo) {
  FXmlRetorno = DocumentoFalha(Motivo.isEmpty() ? kMotivoFalha : Motivo, Detalhe);
}

QString TNfeObjeto::Elemento(const QString &Nome) const { return Tag(FXmlRetorno, Nome); }

// An answer without any status is no result document of the connector: nothing says the request
// went through, so it is not taken for a success.
bool TNfeObjeto::Sucesso() const { return !FStatus.isEmpty() && !FStatus.startsWith(u'9'); }

// An answer without a processing moment (a call that failed, a document the authority does not
// know) gives 0: the moment of reading is no moment at which the authority processed anything.
TDateTime TNfeObjeto::DataHoraProcessamento() const {
  return ZynUtils::ConverteDataHoraXML(Elemento(QStringLiteral("NfeDtHrProcessamento")), kFormatoData, 0);
}

// Works on a copy of the raw answer because FXmlRetorno is overwritten near the end. A second call
// would therefore parse the inner document, not the connector's answer. The local failure document
// has no NfeXml or NfeEnv, so both texts end up empty after a failed call.
void TNfeObjeto::LeRetorno() {
  const QString r = FXmlRetorno;
  FStatus = Tag(r, QStringLiteral("NfeStatus"));
  FMotivo = Tag(r, QStringLiteral("NfeMotivo"));
  const QString s0 = FStatus, m0 = FMotivo;
  // The detail is joined to the reason here, so a caller that shows only Motivo still sees what
  // the exception said.
  if (FStatus == QLatin1String("9000"))
    FMotivo += QStringLiteral("]: ") + RetiraCDATA(Tag(r, QStringLiteral("NfeDetalhe")));
  // "0000" is the connector's own status, and the authority's is looked for inside the answer:
  // with NfeStatus 0000, no NfceXmlComp and NfeCStat 100, Status becomes 100.
  if (FStatus == QLatin1String("0000")) {
    const QString c = RetiraCDATA(Tag(r, QStringLiteral("NfceXmlComp")));
    if (c.isEmpty()) {
      FStatus = Tag(r, QStringLiteral("NfeCStat"));
      FMotivo = Tag(r, QStringLiteral("NfeXMotivo"));
    } else {
      // Model 65 in the key means the document is compressed and is read by the NfeCStat and
      // NfeXMotivo names; other models are read as they stand, by cStat and xMotivo.
      const bool nfce = ModeloChave(Tag(r, QStringLiteral("NfeChave"))) == QLatin1String("65");
      QString xml = c;
      if (nfce) {
        try {
          xml = NFeUtil::DescompactaXML(c);
        } catch (const runtime::Exception &) {
          // A document that cannot be decompressed falls back to the raw answer, whose NfeCStat
          // and NfeXMotivo may still hold the result.
          xml = r;
        }
        FStatus = Tag(xml, QStringLiteral("NfeCStat"));
        if (FStatus.isEmpty()) FStatus = Tag(r, QStringLiteral("NfeCStat"));
        FMotivo = Tag(xml, QStringLiteral("NfeXMotivo"));
        if (FMotivo.isEmpty()) FMotivo = Tag(r, QStringLiteral("NfeXMotivo"));
      } else {
        FStatus = Tag(xml, QStringLiteral("cStat"));
        FMotivo = Tag(xml, QStringLiteral("xMotivo"));
      }
    }
    // With no inner status or reason, the connector's own values return, so Status stays "0000"
    // rather than empty and Sucesso still gives True.
    if (FStatus.isEmpty()) FStatus = s0;
    if (FMotivo.isEmpty()) FMotivo = m0;
  }
  FDetalhe = RetiraCDATA(Tag(r, QStringLiteral("NfeDetalhe")));
  FXmlRetorno = RetiraCDATA(Tag(r, QStringLiteral("NfeXml")));
  FXmlEnvio = RetiraCDATA(Tag(r, QStringLiteral("NfeEnv")));
}

// An empty Xml leaves Protocolo untouched, but a text without nProt sets it to empty. Text that
// fails to decompress is searched as plain XML.
void TNfeObjeto::LeProtocolo(QString &Protocolo, const QString &Xml) {
  if (Xml.isEmpty()) return;
  QString texto = Xml;
  try {
    texto = NFeUtil::DescompactaXML(Xml);
  } catch (const runtime::Exception &) {
  }
  Protocolo = Tag(texto, QStringLiteral("nProt"));
}

bool TConsultaNFe::Executa() {
  Chama([&] { return ConectorNFe::Conector().ConsultaNfe(Comum(), UrlConsultaNfe, Certificado(), ChaveNfe); });
  FProtocolo = Elemento(QStringLiteral("NfeProtocolo"));
  // ChaveNfe is both input and output: the key in the answer replaces the one sent, and a failed
  // call leaves it empty. A caller that needs the key afterwards must keep its own copy.
  ChaveNfe = Elemento(QStringLiteral("NfeChave"));
  Danfe = RetiraCDATA(Elemento(QStringLiteral("NfceDanfe")));
  UrlDanfe = RetiraCDATA(Elemento(QStringLiteral("NfceUrl")));
  XmlCompactado = RetiraCDATA(Elemento(QStringLiteral("NfceXmlComp")));
  // The answer's own nProt wins; an answer that carries none keeps the protocol the connector
  // named, which an authorised invoice would otherwise lose.
  QString protocolo;
  LeProtocolo(protocolo, XmlCompactado);
  if (!protocolo.isEmpty()) FProtocolo = protocolo;
  FDtHrProcessamento = DataHoraProcessamento();
  LeRetorno();
  return Sucesso();
}

bool TConsultaServico::Executa() {
  Chama([&] { return ConectorNFe::Conector().ConsultaStatus(Comum(), UrlConsultaServico, Certificado()); });
  LeRetorno();
  // The length test rejects the connector's four-character statuses: "107" gives True, while
  // "0000" left without an authority status gives False.
  return FStatus.size() == 3 && Sucesso();
}

void ConsultaStatusServico(const QString &Versao, const QString &UrlConsultaServico, int Ambiente, int CodigoUF,
                           const QString &UrlWebService, const QString &Cnpj, const QString &SerialCertificado,
                           const QString &PathCertificado, const QString &PasswordCertificado,
                           const QString &TipoServico, QString &Status, QString &Motivo) {
  TConsultaServico c;
  c.Versao = Versao;
  c.UrlConsultaServico = UrlConsultaServico;
  c.Ambiente = Ambiente;
  c.CodigoUF = CodigoUF;
  c.UrlWebService = UrlWebService;
  // Outside the try below, so a CNPJ that SetCnpj refuses raises to the caller instead of ending
  // as a status.
  c.SetCnpj(Cnpj);
  c.SerialCertificado = SerialCertificado;
  c.PathCertificado = PathCertificado;
  c.PasswordCertificado = PasswordCertificado;
  c.TipoServico = TipoServico;
  try {
    c.Executa();
  } catch (const runtime::Exception &) {
  }
  Status = c.Status();
  Motivo = c.Motivo();
}

// True means only that a status came back that does not begin with "9": 137 and 138 both give
// True, so the caller must check Status before expecting documents.
bool TDistribuicaoDFe::Executa() {
  Chama([&] {
    return ConectorNFe::Conector().DistribuicaoNFe(Comum(), ultNSU, Cnpj(), urlDistribuicaoDFe, Certificado());
  });
  LeRetorno();
  return Sucesso();
}

bool TDistribuicaoDFe::ExecutaPrax() {
  Chama(
      [&] {
        return ConectorNFe::Conector().DistribuicaoPrax(PraxEmpresa, PraxRevenda, UrlWebService, TipoServico, Cnpj(),
                                                        PraxCorpoJson);
      },
      QStringLiteral("Erro ao executar módulo PRAX [QuorDmsNfeCon]"));
  // Leaves before LeRetorno, so Status and Motivo keep their former values, empty on a new object,
  // and XmlRetorno stays "null".
  if (FXmlRetorno == QLatin1String("null")) return false;
  LeRetorno();
  return Sucesso();
}

bool TDistribuicaoCTe::Executa() {
  Chama([&] {
    return ConectorNFe::Conector().DistribuicaoCTe(Comum(), ultNSU, Cnpj(), urlDistribuicaoCTe, Certificado());
  });
  LeRetorno();
  return Sucesso();
}

bool TIniciaVendaVekSat::Executa() {
  // Cnpj here is this class's own field, which hides the base accessor, so the value goes out
  // without padding to 14 digits. The initialiser is positional and must follow the field order of
  // TVendaVekSat.
  const ConectorNFe::TVendaVekSat venda{UrlServico,
                                        ChaveRequisicao,
                                        Estabelecimento,
                                        SerialPos,
                                        Cnpj,
                                        IcmsBase,
                                        ValorTotalVenda,
                                        HabilitarMultiplosPagamentos,
                                        HabilitarControleAntiFraude,
                                        CodigoMoeda,
                                        EmitirCupomNFCE,
                                        OrigemPagamento};
  try {
    FXmlRetorno = ConectorNFe::Conector().IniciaVendaVekSat(venda, FIdPagamento, FIdReferenciaClient);
  } catch (const runtime::Exception &e) {
    FXmlRetorno = kMotivoFalha;
    FMotivo = e.Message();  // why the integrator was not reached, for the caller's log
  }
  return !FIdReferenciaClient.isEmpty();
}

// Status is not set here, and on failure the exception's message is dropped: XmlRetorno holds just
// the fixed failure text. The result depends on FRetorno, which the connector fills.
bool TConciliarCFeMFE::Executa() {
  try {
    FXmlRetorno = ConectorNFe::Conector().ConciliarCFeMFE(UrlGetConciliacao, Chave, FRetorno);
  } catch (const runtime::Exception &) {
    FXmlRetorno = kMotivoFalha;
  }
  return !FRetorno.isEmpty();
}

}  // namespace uNfeDMSServer

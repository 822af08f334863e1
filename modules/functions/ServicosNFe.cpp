// The server operations on NF-e of the fiscal services: query, events, cancellation, correction
// letter and invalidation through the connector's requests, filled from the dealership's NF-e
// settings in the application context (loaded before by CarregaParamNfeRevenda).
#include <QDir>
#include <QScopeGuard>

#include "fiscal/services/Evento.h"
#include "fiscal/services/InutilizaNfe.h"
#include "fiscal/services/uNfeDMSServer.h"
#include "modules/functions/ServicosFiscais.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/encoding/AnsiText.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/os/WholeFile.h"

namespace ServicosFiscais {

namespace {

using udmGeral::Contexto;
using uNfeDMSServer::TEvento;
using uNfeDMSServer::TNfeObjeto;

// Copies the connection settings of the context into the request. It writes the address, service
// type, UF, ambient, certificate and CNPJ unconditionally, so it must run first: whatever a caller
// or AplicaRota sets afterwards overrides it, and calling it later would undo those choices. An
// empty Cnpj means the context's own.
void Preenche(TNfeObjeto &r, const QString &Cnpj = {}) {
  const TAplicacao &apl = Contexto();
  r.Ambiente = apl.NfeAmbiente();
  r.CodigoUF = apl.NfeCodigoUf();
  r.UrlWebService = apl.WsIntegracaoNfe();
  r.SerialCertificado = apl.NfeCertificado();
  r.PathCertificado = apl.PathCertificado();
  r.PasswordCertificado = apl.PasswordCertificado();
  r.TipoServico = apl.NfeTipoUtilizacao();
  r.Versao = apl.VersaoNfeOrigem();
  r.SetCnpj(Cnpj.isEmpty() ? apl.CNPJ() : Cnpj);
}

// The model stands after the UF (2 digits), year and month (4) and CNPJ (14) of the access key, so
// it starts at index 20. A key beginning 35 2401, then 14 digits, then 65 gives "65". A key of 20
// characters or fewer gives an empty text.
QString Modelo(const QString &Chave) { return Chave.mid(20, 2); }

// NFC-e and CF-e go through the VEK-e middleware when the dealership uses it.
enum class Rota { A, B, C, Nenhuma };
// Overwrites the address and service type that the request already holds, so it runs after they
// are filled. Route A diverts models 65 and 59, route C only 65, and route B every model but 55.
// Without UsaNFCe, or with Nenhuma, the request stays as it was.
void AplicaRota(TNfeObjeto &r, const QString &modelo, Rota rota) {
  const TAplicacao &apl = Contexto();
  if (!apl.UsaNFCe() || rota == Rota::Nenhuma) return;
  const bool nfce = modelo == QLatin1String("65"), cfe = modelo == QLatin1String("59");
  // On this route the address changes even for a model that is neither 65 nor 59; such a request
  // keeps the service type it came with, since only those two have one of their own here.
  if (rota == Rota::B) {
    if (modelo == QLatin1String("55")) return;
    r.UrlWebService = apl.UrlVekClient();
    if (nfce) r.TipoServico = QStringLiteral("MD");
    if (cfe) r.TipoServico = QStringLiteral("SS");
    return;
  }
  // A model 59 key on route C fails this test and goes out with the address and type from the
  // context.
  if (nfce || (cfe && rota == Rota::A)) {
    r.TipoServico = nfce ? QStringLiteral("MD") : QStringLiteral("SS");
    r.UrlWebService = apl.UrlVekClient();
  }
}

// Turns the textual status into the number the facade expects. "135" gives 135 and "07000" gives
// 7000, so leading zeros are lost; an empty or non-numeric status gives 99.
int StatusNumerico(const QString &Status) {
  bool ok = false;
  const int n = Status.toInt(&ok);
  return ok ? n : 99;
}

// The answer's bytes in the system's code page, as the other files of the issued invoices, under a
// declaration that names it: without one an XML reader takes the bytes for UTF-8, and the file of
// an answer with an accented letter ("Carta de Correção registrada") is no XML at all. The
// answer's own declaration, if any, gives way to it. An answer with a character the code page
// lacks is kept whole in UTF-8, declared so, instead of losing it to a "?".
QByteArray TextoArquivoRetorno(const QString &Xml) {
  QString corpo = Xml;
  // Finds where the content starts past a byte order mark and blanks, because a declaration may
  // follow them. The index only serves the search; nothing is removed yet.
  qsizetype i = 0;
  while (i < corpo.size() && (corpo[i] == QChar(0xFEFF) || corpo[i].isSpace())) ++i;
  // The blank required after "<?xml" tells a declaration from another instruction that begins
  // alike, such as "<?xml-stylesheet", which must stay in the body.
  if (corpo.mid(i, 5) == QLatin1String("<?xml") && i + 5 < corpo.size() && corpo[i + 5].isSpace()) {
    const qsizetype fim = corpo.indexOf(QLatin1String("?>"), i);
    // Cuts from position 0, not from i, so the mark and blanks before the declaration go with it;
    // the new declaration has to be the very first thing in the file. A declaration that is never
    // closed is left in place.
    if (fim >= 0) corpo.remove(0, fim + 2);
  }
  // With nothing but blanks left there is no document to declare, so the original text is
  // converted as it came, without a new declaration.
  if (corpo.trimmed().isEmpty()) return encoding::ToWindows1252(Xml);
  bool ansi = false;
  // The flag tells whether the whole text fitted the code page, and it decides which encoding is
  // declared. Declaration and bytes must always be chosen together, or a reader would decode the
  // accents wrongly.
  const QByteArray bytes = encoding::ToWindows1252(corpo, &ansi);
  if (ansi) return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>") + bytes;
  return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + corpo.toUtf8();
}

// The answer of an accepted event, kept beside the issued invoices; a file that cannot be
// written never fails the operation.
void GravaXmlRetorno(const QString &Pasta, const QString &Nome, const QString &Sufixo, const QString &Xml) {
  // An empty folder setting turns the saving off. mkpath also succeeds when the folder already
  // exists, so this only gives up when the folder cannot be created.
  if (Pasta.isEmpty() || !QDir().mkpath(Pasta)) return;
  os::WriteWholeFile(QDir(Pasta).filePath(Nome + u'-' + Sufixo + QStringLiteral(".xml")), TextoArquivoRetorno(Xml));
}

// References to the caller's output parameters, so ExecutaEvento writes straight into them. The
// operations fill it by position: swapping two of the texts in a braced list would still compile
// and would deliver them in the wrong parameters.
struct TSaidasEvento {
  QString &DescrStatus, &ProtocoloEvento;
  int &Status;
  QString &XmlEvento, &XmlEnvioEvento;
};

// Fills what the event operations that end in ExecutaEvento have in common. It leaves UrlEvento
// and the fields of a particular event unset, so each operation adds those before executing.
// CancelaNFe does not use it, as it picks its service, UF and protocol by its own rules.
void PreparaEvento(TEvento &e, int Sequencia, const QString &TipoEvento, const QString &Chave,
                   const QString &Motivo, double Lote, int Fuso, const QString &Orgao, const QString &Cnpj) {
  Preenche(e, Cnpj);
  e.TipoEvento = TipoEvento;
  e.ChaveNfe = Chave;
  e.FusoLocal = Fuso;
  e.DtHrRequisicao = Contexto().DataHora(false, true);
  e.MotivoOUCorrecao = Motivo;
  e.Sequencia = Sequencia;
  e.Lote = Lote;
  e.OrgaoRecepcaoEve = Orgao;
}

// The key names the answer file beside the issued invoices: anything but its 44 digits (a "../"
// among them) could write elsewhere, and is no key the authority knows. Refused before the
// connector is called, as a local failure (status 9000 and the reason).
bool ChaveValida(const QString &Chave, QString &DescrStatus, int &Status) {
  bool valida = Chave.size() == 44;
  // Compares with '0' to '9' instead of asking for any Unicode digit, which would also let digits
  // of other scripts through. For a valid key the two outputs are left untouched.
  for (QChar c : Chave) valida = valida && c >= u'0' && c <= u'9';
  if (!valida) {
    DescrStatus = QStringLiteral("Chave de acesso inválida: deve ter 44 dígitos.");
    Status = 9000;
  }
  return valida;
}

// The statuses whose answer the operations that keep the lot's status (128) write: the event's own
// registration too (135, and 136 when not linked to the NF-e), since this system's connector
// reports an event's own status, not that of its lot, and the accepted event was never kept.
const QStringList kLoteOuEventoRegistrado = {QStringLiteral("128"), QStringLiteral("135"),
                                             QStringLiteral("136")};
// For the operations that pass this list, an event answered with 136 is not written to a file,
// although the result returned still follows Executa.
const QStringList kEventoVinculado = {QStringLiteral("135")};

// Common end of the event operations: checks the key, applies the route, executes, then hands over
// the answer. The request must be complete on entry. StatusGravados decides only whether the file
// is written, not the result, and Sufixo ends the file's name.
bool ExecutaEvento(TEvento &e, Rota rota, const QStringList &StatusGravados, const QString &Sufixo,
                   TSaidasEvento s) {
  // Must come before the rest, since both the model and the file name are taken from the key. On
  // refusal the protocol and XML outputs keep what the caller had in them.
  if (!ChaveValida(e.ChaveNfe, s.DescrStatus, s.Status)) return false;
  AplicaRota(e, Modelo(e.ChaveNfe), rota);
  // The answer reaches the caller whenever the authority answered, registered or refused; only a
  // registered event's answer is kept beside the issued invoices, and only then the result is True.
  const bool registrado = e.Executa();
  // Without an answer the protocol and both XML texts keep the caller's values, so a caller should
  // not read them as new just because the call returned.
  if (e.Respondido()) {
    s.XmlEvento = e.XmlRetorno();
    s.XmlEnvioEvento = e.XmlEnvioEvento();
    s.ProtocoloEvento = e.ProtocoloEvento();
    // The name joins the key and the sequence padded to two digits, so sequence 1 of an event with
    // suffix "eve" ends in "01-eve.xml". Longer sequences are not cut.
    if (registrado && StatusGravados.contains(e.Status()))
      GravaXmlRetorno(Contexto().PathNfeEmitida(), e.ChaveNfe + QString::number(e.Sequencia).rightJustified(2, u'0'),
                      Sufixo, e.XmlRetorno());
  }
  // Set with or without an answer, so that the caller also gets the reason and status of a request
  // that never reached the authority.
  s.DescrStatus = e.Motivo();
  s.Status = StatusNumerico(e.Status());
  return registrado;
}

// An empty or unreadable date becomes 0 instead of an error, so the event goes on to the connector
// with a zero date.
TDateTime DataDoFacade(const QString &Texto) { return runtime::StrToDateTimeDef(Texto, 0); }

// Common end of both invalidation operations. The caller must have filled the connection fields
// and urlInutilizacao before, because the route applied here may replace the address and service
// type. All four outputs are written whatever the result, and no file is saved.
bool Inutiliza(uNfeDMSServer::TInutilizaNfe &i, int pAno, int pModelo, int pSerie, const QString &pJustificativa,
               double pNroInicial, double pNroFinal, QString &pStatus, QString &pMotivo, QString &pProtocolo,
               QString &pXmlInutilizacao) {
  i.SetAno(pAno);
  i.modNF = pModelo;
  i.serie = pSerie;
  i.xJust = pJustificativa;
  i.nNFIni = pNroInicial;
  i.nNFFin = pNroFinal;
  // There is no access key here, so the model comes from the number: 65 becomes "65" and is
  // diverted just as a key of that model would be.
  AplicaRota(i, QString::number(pModelo), Rota::A);
  const bool ok = i.Executa();
  pStatus = i.Status();
  pMotivo = i.Motivo();
  pProtocolo = i.Protocolo();
  pXmlInutilizacao = i.XmlInutilizacao;
  return ok;
}

// The ambient's column of a GER_NFE_WEBSERVICE row of the dealership's state (normal or
// contingency).
QString ColunaWebService(int Empresa, int Revenda, const QString &Producao, const QString &Homologacao,
                         const QString &EstadoRevenda = QStringLiteral("NFE_UF_NORMAL")) {
  TConsultaUnidade q(ContextoAtual().ComoEscrito(), QStringLiteral("sdsAux1"));
  // Ambient 1 reads the production column; any other value reads the homologation one.
  const QString coluna = Contexto().NfeAmbiente() == 1 ? Producao : Homologacao;
  // Column names cannot be bound as parameters, so they are put into the text of the query. They
  // must stay literals of this code and never come from input; company and dealership are values
  // and are bound.
  return UConsultaValor::PrimeiroValor(
             q,
             QStringLiteral("select WEB.%1 from GER_REVENDA REV, GER_NFE_WEBSERVICE WEB "
                            "where REV.EMPRESA = :E and REV.REVENDA = :R and REV.%2 = WEB.WS_UF")
                 .arg(coluna, EstadoRevenda),
             {{"E", Empresa}, {"R", Revenda}})
      .toString()
      .trimmed();
}

}  // namespace

// Asks the authority about one key with the context's settings. The key is not checked here,
// unlike in the events, and no file is named after it. The callback and the request number are not
// used.
void TServicosFiscais::ConsultaNfe(const QString &pChaveNFe, QString &pStatus, QString &pMotivo, QString &pProtoco,
                                   QString &pDtHrProcessamento, TDBXCallback *, int) {
  uNfeDMSServer::TConsultaNFe c;
  Preenche(c);
  c.UrlConsultaNfe = Contexto().WsNfeConsultaProtocolo();
  c.ChaveNfe = pChaveNFe;
  AplicaRota(c, Modelo(pChaveNFe), Rota::A);
  // The result is not looked at: the caller has only the status and reason to tell how the query
  // went.
  c.Executa();
  pStatus = c.Status();
  pMotivo = c.Motivo();
  pProtoco = c.Protocolo();
  // A processing time of 0 means there is none, and is handed over as an empty text instead of a
  // formatted date.
  pDtHrProcessamento = c.DtHrProcessamento() != 0 ? runtime::DateTimeToStr(c.DtHrProcessamento()) : QString();
}

// Takes every connection setting from the context; InutilizaNFEServer is the variant whose caller
// supplies them.
bool TServicosFiscais::InutilizaNFE(int pAno, int pModelo, int pSerie, const QString &pJustificativa,
                                    double pNroInicial, double pNroFinal, QString &pStatus, QString &pMotivo,
                                    QString &pProtocolo, QString &pXmlInutilizacao) {
  uNfeDMSServer::TInutilizaNfe i;
  Preenche(i);
  i.urlInutilizacao = Contexto().WsNfeInutilizacao();
  return Inutiliza(i, pAno, pModelo, pSerie, pJustificativa, pNroInicial, pNroFinal, pStatus, pMotivo, pProtocolo,
                   pXmlInutilizacao);
}

// Same request as InutilizaNFE, but address, UF, ambient, service type and certificate come from
// the arguments. The version still comes from the context, and so does the decision to use the
// middleware.
bool TServicosFiscais::InutilizaNFEServer(int pAno, int pModelo, int pSerie, const QString &pJustificativa,
                                          double pNroInicial, double pNroFinal, int pNfeCodigoUf, int pNfeAmbiente,
                                          const QString &pWsNfeInutilizacao, const QString &pNfeTipoUtilizacao,
                                          const QString &pWsIntegracaoNfe, const QString &pCNPJ,
                                          const QString &pNfeCertificado, const QString &pPathCertificado,
                                          const QString &pPasswordCertificado, QString &pStatus, QString &pMotivo,
                                          QString &pProtocolo, QString &pXmlInutilizacao) {
  uNfeDMSServer::TInutilizaNfe i;
  // Has to precede the assignments below, which replace the context's values one by one. For
  // models 65 and 59 the route in Inutiliza may still override the service type and address given
  // here.
  Preenche(i);
  i.CodigoUF = pNfeCodigoUf;
  i.Ambiente = pNfeAmbiente;
  i.urlInutilizacao = pWsNfeInutilizacao;
  i.TipoServico = pNfeTipoUtilizacao;
  i.UrlWebService = pWsIntegracaoNfe;
  // An empty CNPJ keeps the context's, as for every operation: never a CNPJ of zeros.
  if (!pCNPJ.isEmpty()) i.SetCnpj(pCNPJ);
  i.SerialCertificado = pNfeCertificado;
  i.PathCertificado = pPathCertificado;
  i.PasswordCertificado = pPasswordCertificado;
  return Inutiliza(i, pAno, pModelo, pSerie, pJustificativa, pNroInicial, pNroFinal, pStatus, pMotivo, pProtocolo,
                   pXmlInutilizacao);
}

bool TServicosFiscais::EventoNFe(int, int, int pSequencia, const QString &pTipoEvento, const QString &pChaveAcesso,
                                 const QString &, const QString &MotivoEvento, double PNrRequisicao,
                                 QString &pDescrStatus, QString &pProtocoloEvento, int &pStatus, QString &pXmlEvento,
                                 QString &pXmlEnvioEvento, const QString &pCNPJ, int pFusoLocal,
                                 const QString &POrgao) {
  TEvento e;
  PreparaEvento(e, pSequencia, pTipoEvento, pChaveAcesso, MotivoEvento, PNrRequisicao, pFusoLocal, POrgao, pCNPJ);
  const TAplicacao &apl = Contexto();
  // These four codes are the recipient's manifestation events. They go to the manifestation
  // service when one is configured, and otherwise to the general event service like any other
  // type.
  const bool manifestacao = QStringList{"210210", "210200", "210220", "210240"}.contains(pTipoEvento);
  e.UrlEvento = manifestacao && !apl.WsNfeManifestoDest().isEmpty() ? apl.WsNfeManifestoDest() : apl.WsNfeEvento();
  return ExecutaEvento(e, Rota::A, kEventoVinculado, QStringLiteral("eve"),
                       {pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento, pXmlEnvioEvento});
}

// Sends the event that authorizes another CPF or CNPJ for the invoice. It uses the manifestation
// address with no alternative, and route C, so a model 65 key may be diverted but a model 59 key
// is not.
bool TServicosFiscais::EventoAtorInteressado(int, int, int pSequencia, const QString &pTipoEvento,
                                             const QString &pChaveAcesso, const QString &,
                                             const QString &MotivoEvento, double PNrRequisicao,
                                             QString &pDescrStatus, QString &pProtocoloEvento, int &pStatus,
                                             QString &pXmlEvento, QString &pXmlEnvioEvento, int pFusoLocal,
                                             const QString &POrgao, const QString &pCNPJ,
                                             const QString &pCNPJAutorizado, const QString &pTpAutorizacao) {
  TEvento e;
  PreparaEvento(e, pSequencia, pTipoEvento, pChaveAcesso, MotivoEvento, PNrRequisicao, pFusoLocal, POrgao, pCNPJ);
  e.UrlEvento = Contexto().WsNfeManifestoDest();
  e.SetCpfCnpjAutorizado(pCNPJAutorizado);
  e.TpAutorizacao = pTpAutorizacao;
  return ExecutaEvento(e, Rota::C, kLoteOuEventoRegistrado, QStringLiteral("eve"),
                       {pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento, pXmlEnvioEvento});
}

// The only event operation here that uses the web service address received from the caller; the
// others ignore that parameter or have none. Route Nenhuma keeps the address from being replaced.
bool TServicosFiscais::EventoCBSIBS(int, int, int pSequencia, const QString &pTipoEvento,
                                    const QString &pChaveAcesso, const QString &pOrdem, const QString &pWebService,
                                    const QString &sPfMotivoEvento, const QString &sPfProtAutNFe,
                                    double PNrRequisicao, QString &pDescrStatus, QString &pProtEnvioEvento,
                                    int &pStatus, QString &pXmlEvento, QString &pXmlEnvioEvento,
                                    const QString &pCNPJ, const QString &pUNIDADE, double pIBS, double pCBS,
                                    double pQUANTIDADE, double pCRED_IBS, double pCRED_CBS, const QString &dtPfData,
                                    double pBC, double pPCRED_IBS, double pPCRED_CBS, int pCCredPres,
                                    int pFusoLocal, const QString &POrgao) {
  TEvento e;
  PreparaEvento(e, pSequencia, pTipoEvento, pChaveAcesso, sPfMotivoEvento.trimmed(), PNrRequisicao, pFusoLocal,
                POrgao, pCNPJ);
  e.UrlEvento = pWebService;
  e.Ordem = pOrdem;
  e.ProtAutNFe = sPfProtAutNFe;
  e.Unidade = pUNIDADE;
  e.vIBS = pIBS;
  e.vCBS = pCBS;
  e.vQUANTIDADE = pQUANTIDADE;
  // The names are easily crossed: the argument pCRED_IBS fills vCRED_IBS, while the field
  // pCRED_IBS further down takes the argument pPCRED_IBS. The CBS pair works the same way.
  e.vCRED_IBS = pCRED_IBS;
  e.vCRED_CBS = pCRED_CBS;
  // The request has one date field for this, DPag, which EventoECONF fills with its own date too.
  e.DPag = DataDoFacade(dtPfData);
  e.vBC = pBC;
  e.pCRED_IBS = pPCRED_IBS;
  e.pCRED_CBS = pPCRED_CBS;
  e.cCredPres = pCCredPres;
  return ExecutaEvento(e, Rota::Nenhuma, kLoteOuEventoRegistrado, QStringLiteral("eve"),
                       {pDescrStatus, pProtEnvioEvento, pStatus, pXmlEvento, pXmlEnvioEvento});
}

// Adds the payment data to a common event: means, value, date, payer, receiver and card details.
// The texts are passed on as received, with no check here.
bool TServicosFiscais::EventoECONF(int, int, int pSequencia, const QString &pTipoEvento, const QString &pChaveAcesso,
                                   const QString &, const QString &sPfMotivoEvento, double PNrRequisicao,
                                   QString &pDescrStatus, QString &pProtocoloEvento, int &pStatus,
                                   QString &pXmlEvento, QString &pXmlEnvioEvento, const QString &pCNPJ,
                                   const QString &sPfTPAG, const QString &sPfIndPag, const QString &sPfCNPJPag,
                                   const QString &sPfUFPag, const QString &sPfCNPJIF, const QString &sPftBand,
                                   const QString &sPfcAut, const QString &sPfCNPJReceb, const QString &sPfUFReceb,
                                   double dPfValor, const QString &dtPfDataRec, int pFusoLocal,
                                   const QString &POrgao) {
  TEvento e;
  PreparaEvento(e, pSequencia, pTipoEvento, pChaveAcesso, sPfMotivoEvento.trimmed(), PNrRequisicao, pFusoLocal,
                POrgao, pCNPJ);
  e.UrlEvento = Contexto().WsNfeEvento();
  e.IndPag = sPfIndPag;
  e.TPag = sPfTPAG;
  e.VPag = dPfValor;
  e.DPag = DataDoFacade(dtPfDataRec);
  e.CNPJPag = sPfCNPJPag;
  e.UFPag = sPfUFPag;
  e.CNPJIF = sPfCNPJIF;
  e.tBand = sPftBand;
  e.cAut = sPfcAut;
  e.CNPJReceb = sPfCNPJReceb;
  e.UFReceb = sPfUFReceb;
  // With route B a model 55 key stays on the configured event service, while a model 65 key goes
  // to the middleware when the dealership uses it.
  return ExecutaEvento(e, Rota::B, kLoteOuEventoRegistrado, QStringLiteral("eve"),
                       {pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento, pXmlEnvioEvento});
}

bool TServicosFiscais::EventoProrrogSuspICMS(int, int, int pSequencia, const QString &pTipoEvento,
                                             const QString &pChaveAcesso, const QString &,
                                             const QString &sPfMotivoEvento, const QString &sPfProtAutNFe,
                                             double PNrRequisicao, QString &pDescrStatus, QString &pProtEnvioEvento,
                                             int &pStatus, QString &pXmlEvento, QString &pXmlEnvioEvento,
                                             const QString &pCNPJ, int pFusoLocal, const QString &POrgao) {
  TEvento e;
  PreparaEvento(e, pSequencia, pTipoEvento, pChaveAcesso, sPfMotivoEvento.trimmed(), PNrRequisicao, pFusoLocal,
                POrgao, pCNPJ);
  e.UrlEvento = Contexto().WsNfeEvento();
  // The authorization protocol of the invoice travels in its own field; it is not the protocol of
  // this event, which comes back in pProtEnvioEvento.
  e.ProtAutNFe = sPfProtAutNFe;
  return ExecutaEvento(e, Rota::Nenhuma, kLoteOuEventoRegistrado, QStringLiteral("eve"),
                       {pDescrStatus, pProtEnvioEvento, pStatus, pXmlEvento, pXmlEnvioEvento});
}

bool TServicosFiscais::CartaCorrecaoNFe(int, int, int pSequencia, const QString &pChaveAcesso, const QString &MotivoCC,
                                        double PNrRequisicao, QString &pDescrStatus, QString &pProtocoloEvento,
                                        int &pStatus, QString &pXmlEvento, QString &pXmlEnvioEvento, int pFusoLocal,
                                        const QString &POrgao) {
  TEvento e;
  // 110110 is the event type of the correction letter. The operation receives no CNPJ, and the
  // empty one makes Preenche use the context's.
  PreparaEvento(e, pSequencia, QStringLiteral("110110"), pChaveAcesso, MotivoCC.trimmed(), PNrRequisicao, pFusoLocal,
                POrgao, {});
  const TAplicacao &apl = Contexto();
  // A dedicated correction letter address wins; when it is empty the letter goes to the general
  // event service.
  e.UrlEvento = apl.WsNfeCartaCorrecao().isEmpty() ? apl.WsNfeEvento() : apl.WsNfeCartaCorrecao();
  // The suffix "cce" keeps the letter's file apart from that of another event with the same key
  // and sequence: "01-cce.xml" beside "01-eve.xml".
  return ExecutaEvento(e, Rota::B, kEventoVinculado, QStringLiteral("cce"),
                       {pDescrStatus, pProtocoloEvento, pStatus, pXmlEvento, pXmlEnvioEvento});
}

// Follows the same course as ExecutaEvento but on its own, because the service, UF and protocol
// depend on the key and the database, the file name carries no sequence, and models 59 and 65 may
// return a compact XML and a DANFE.
bool TServicosFiscais::CancelaNFe(int pEmpresa, int pRevenda, const QString &pChaveAcesso,
                                  const QString &pProtocoloEmissao, const QString &pJustificativa, const QString &,
                                  const QString &, double PNrRequisicao, QString &pDescrStatusNFE,
                                  QString &pProtocoloCancel, int &pStatus, QString &pXmlCancel, int pFusoLocal,
                                  QString &pDanfe, const QString &sPfTipoEvento, int iPfSequencia) {
  if (!ChaveValida(pChaveAcesso, pDescrStatusNFE, pStatus)) return false;
  TAplicacao &apl = Contexto();
  // The contingency addresses are written into the shared context, so copies of the normal ones
  // are taken first and put back on every way out, exceptions included. Without this, later
  // operations would go to the contingency service.
  const auto restaura = qScopeGuard([&apl, evento = apl.WsNfeEvento(), cancelamento = apl.WsNfeCancelamento()] {
    apl.SetWsNfeEvento(evento);
    apl.SetWsNfeCancelamento(cancelamento);
  });
  // Index 34 is the emission type: UF 2, year and month 4, CNPJ 14, model 2, series 3 and number 9
  // add up to 34 digits before it.
  const QString emissao = pChaveAcesso.mid(34, 1);
  if (emissao == QLatin1String("6") || emissao == QLatin1String("7")) {
    // Issued in the contingency service: cancelled there too.
    const QString contingencia = QStringLiteral("NFE_UF_CONTINGENCIA");
    // Must happen before the address is chosen below. If the contingency column is empty, the
    // cancellation address becomes empty as well and the choice falls on the event service.
    apl.SetWsNfeCancelamento(ColunaWebService(pEmpresa, pRevenda, QStringLiteral("PRO_NFECANCELAMENTO"),
                                              QStringLiteral("HOM_NFECANCELAMENTO"), contingencia));
    apl.SetWsNfeEvento(ColunaWebService(pEmpresa, pRevenda, QStringLiteral("PRO_NFEEVENTO"),
                                        QStringLiteral("HOM_NFEEVENTO"), contingencia));
  }

  TEvento e;
  Preenche(e);
  if (sPfTipoEvento == QLatin1String("110001")) {
    e.UrlEvento = apl.WsNfeEvento();
    e.CodigoUF = apl.NfeCodigoUf();
  } else {
    // One test decides both the address and the organ column, so that the organ sent belongs to
    // the service that receives the request.
    const bool cancelamento = !apl.WsNfeCancelamento().isEmpty();
    e.UrlEvento = cancelamento ? apl.WsNfeCancelamento() : apl.WsNfeEvento();
    QString orgao = cancelamento ? ColunaWebService(pEmpresa, pRevenda, QStringLiteral("PRO_ORGAO_CANCEL"),
                                                    QStringLiteral("HOM_ORGAO_CANCEL"))
                                 : ColunaWebService(pEmpresa, pRevenda, QStringLiteral("PRO_ORGAO_EVENTO"),
                                                    QStringLiteral("HOM_ORGAO_EVENTO"));
    // An empty or "0" organ counts as not configured. The authorizer's type then decides: "SV"
    // gives 90, and anything else keeps the UF of the context. A configured organ such as "35" is
    // used directly as the code.
    if (orgao.isEmpty() || orgao == QLatin1String("0")) {
      TConsultaUnidade q(ContextoAtual().ComoEscrito(), QStringLiteral("sdsAux"));
      const QString tipo =
          UConsultaValor::PrimeiroValor(q,
                                        QStringLiteral("select WEB.TIPO_AUTORIZADO from GER_REVENDA REV, "
                                                       "GER_NFE_WEBSERVICE WEB where REV.EMPRESA = :E and "
                                                       "REV.REVENDA = :R and REV.NFE_UF_NORMAL = WEB.WS_UF"),
                                        {{"E", pEmpresa}, {"R", pRevenda}})
              .toString()
              .trimmed();
      orgao = tipo == QLatin1String("SV") ? QStringLiteral("90") : QString();
      e.CodigoUF = orgao.isEmpty() ? apl.NfeCodigoUf() : runtime::StrToInt(orgao);
    } else {
      e.CodigoUF = runtime::StrToInt(orgao);
    }
  }
  // Without a type from the caller this is the ordinary cancellation event, 110111.
  e.TipoEvento = sPfTipoEvento.isEmpty() ? QStringLiteral("110111") : sPfTipoEvento;
  // Zero means the caller gave no sequence, and the request keeps its own initial value.
  if (iPfSequencia != 0) e.Sequencia = iPfSequencia;
  e.DtHrRequisicao = apl.DataHora(false, true);
  e.ChaveNfe = pChaveAcesso;
  // pProtocoloCancel works both ways. A protocol received in it is sent in place of the
  // emission's; when it is empty, or holds the word "null", the emission protocol is sent. The
  // test is kept in a variable because the parameter may be overwritten after the call.
  const bool semProtocolo = pProtocoloCancel.isEmpty() || pProtocoloCancel == QLatin1String("null");
  e.Protocolo = semProtocolo ? pProtocoloEmissao : pProtocoloCancel;
  e.MotivoOUCorrecao = pJustificativa;
  e.Lote = PNrRequisicao;
  e.FusoLocal = pFusoLocal;
  const QString modelo = Modelo(pChaveAcesso);
  AplicaRota(e, modelo, Rota::A);

  // As for every event: the answer reaches the caller when the authority answered, the file and the
  // result True only when it registered the cancellation.
  const bool registrado = e.Executa();
  if (e.Respondido()) {
    // The same condition under which route A diverts these models. Their compact XML and DANFE go
    // only to the caller, and no file is written here.
    if ((modelo == QLatin1String("59") || modelo == QLatin1String("65")) && apl.UsaNFCe()) {
      pXmlCancel = e.XmlCompactado;
      pDanfe = e.Danfe;
    } else {
      pXmlCancel = e.XmlRetorno();
      // Statuses are compared as text, so "07000" needs its leading zero here even though pStatus
      // receives 7000. The file is named by the key alone, ending in "-can.xml".
      if (registrado && QStringList{"101", "135", "151", "155", "07000"}.contains(e.Status()))
        GravaXmlRetorno(apl.PathNfeEmitida(), pChaveAcesso, QStringLiteral("can"), e.XmlRetorno());
    }
    // Only fills a protocol the caller did not have; one that was passed in stays as it was.
    if (semProtocolo) pProtocoloCancel = e.ProtocoloEvento();
  }
  // Outside the test of the answer on purpose: a failure to reach the authority also has to show
  // its reason, and a status that is not a number arrives as 99.
  pDescrStatusNFE = e.Motivo();
  pStatus = StatusNumerico(e.Status());
  return registrado;
}

}  // namespace ServicosFiscais

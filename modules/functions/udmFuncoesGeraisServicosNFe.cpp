// The door of the general functions facade to the fiscal document services and the outside
// services: forwards to the installed fiscal services (ServicosFiscais.h) and to the server
// module's data-lake and payment-hub operations, with
// the receiving organ and the time zone of the NF-e events chosen here, and the 8-bit texts of the
// facade's signatures crossing as Windows-1252.

#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/functions/ServicosFiscais.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"
#include "platform/encoding/AnsiText.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Strings.h"

namespace {

using udmGeral::Abre;
using UConsultaValor::PrimeiroValor;

// Fetched at each call and kept nowhere, so a forwarder works with whatever
// ServicosFiscais::Servicos() returns at that moment.
ServicosFiscais::TServicosFiscais &Fiscais() { return ServicosFiscais::Servicos(); }

// The way in for the caller's 8-bit texts: it decodes the reason texts of EventoNFe and
// CartaCorrecaoNFe and fills the starting value of Texto8Bits. Ansi below is the way back.
QString Unicode(const QByteArray &Ansi) { return encoding::FromWindows1252(Ansi); }

// Text to the caller's 8-bit variable, in the code page. An XML document among them keeps saying
// what its bytes are: the processed invalidation comes declared as UTF-8, and an accented letter
// of the authority's answer ("Inutilização de número homologado") in code-page bytes under that
// declaration made the caller's document no XML. A text with a letter past ASCII that opens with
// a declaration naming an encoding names the code page instead; any other text goes as before.
//
// A document may hold a character the code page has not (a sign, a letter of another alphabet, an
// emoji typed in a correction letter): written as "?", the authorised XML no longer said what was
// signed. In a document such a character goes as a character reference, which an XML reader takes
// for the same character; any other text keeps the "?" as before.
QString ReferenciasForaDoCodigo(const QString &Texto) {
  // Walks the UTF-16 units and copies what the code page holds. The rest becomes a hexadecimal
  // reference: "é" stays as it is, the Greek capital omega (U+03A9) becomes &#x3A9;. The result is
  // still Unicode text, and Ansi does the conversion to bytes.
  QString r;
  r.reserve(Texto.size());
  for (qsizetype i = 0; i < Texto.size(); ++i) {
    const QChar c = Texto.at(i);
    // A character above U+FFFF comes as two units and must give one reference: D83D followed by
    // DE00 gives &#x1F600;. A reference to either half alone would be no XML character. The test
    // on i + 1 keeps the look ahead inside the text.
    if (c.isHighSurrogate() && i + 1 < Texto.size() && Texto.at(i + 1).isLowSurrogate()) {
      r += QStringLiteral("&#x") + QString::number(QChar::surrogateToUcs4(c, Texto.at(i + 1)), 16).toUpper() + u';';
      // Steps over the low half, which the reference just written already covers; the loop's own
      // step then moves to the next character.
      ++i;
      continue;
    }
    bool cabe = true;
    // Converted just for the flag: the bytes are dropped, and a false cabe sends the character to
    // the reference branch.
    encoding::ToWindows1252(QString(c), &cabe);
    if (cabe)
      r += c;
    else
      r += QStringLiteral("&#x") + QString::number(c.unicode(), 16).toUpper() + u';';
  }
  return r;
}

// The steps depend on their order: drop the mark, convert, convert again with references if a
// document lost a character, and last rename the declared encoding. The declaration step starts
// from the Unicode text and not from the bytes, so the text it uses must already carry the
// references.
QByteArray Ansi(const QString &Recebido) {
  // A byte-order mark has no place in code-page bytes: before a document it became a "?" that made
  // the document no XML.
  const bool marca = Recebido.startsWith(QChar(0xFEFF)) && Recebido.mid(1).trimmed().startsWith(u'<');
  // The mark goes only when the first thing after it, blanks aside, is "<". In any other text it
  // stays and is converted like the other characters.
  const QString Original = marca ? Recebido.mid(1) : Recebido;
  bool cabe = true;
  QByteArray bytes = encoding::ToWindows1252(Original, &cabe);
  // The test for a document is just a first non-blank character "<", with or without an XML
  // declaration. It decides on references; the change of encoding name further down asks for a
  // declaration as well.
  const bool documento = Original.trimmed().startsWith(u'<');
  // References are written only after the first conversion has reported a loss, so a document that
  // fits the code page passes through unchanged. Texto keeps the version with references for the
  // last conversion below; going back to Original there would bring the "?" back.
  const QString Texto = !cabe && documento ? ReferenciasForaDoCodigo(Original) : Original;
  if (!cabe && documento) bytes = encoding::ToWindows1252(Texto);
  // ASCII bytes are the same in UTF-8 and in Windows-1252, so a UTF-8 declaration is still true
  // for them and the text can go as it is. Empty text leaves here too. The cast matters where char
  // is signed: "é" is byte 0xE9, which would read as -23 and pass for ASCII.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return bytes;
  // Group 1 runs from the start of the text to the quote that opens the encoding name, and group 2
  // is the name. The closing quote is only looked at and stays outside the match. [^>] keeps the
  // search inside the declaration, so an encoding attribute further into the document is not
  // touched. Static, so the pattern is built once.
  static const QRegularExpression declaracao(
      QStringLiteral("^(\\s*<\\?xml\\s[^>]*?\\bencoding\\s*=\\s*[\"'])([A-Za-z0-9._-]+)(?=[\"'])"));
  const QRegularExpressionMatch m = declaracao.match(Texto);
  // With no encoding named at the start there is nothing to contradict the bytes, and the first
  // result stands.
  if (!m.hasMatch()) return bytes;
  // Puts the new name between group 1 and the rest. In <?xml version="1.0" encoding="UTF-8"?>
  // group 1 is the first 30 characters and the match ends at 35, so Texto.mid(35) begins at the
  // closing quote and the document's own quotes are kept.
  return encoding::ToWindows1252(m.captured(1) + QStringLiteral("windows-1252") + Texto.mid(m.capturedEnd(0)));
}

// An 8-bit variable of the caller while the service fills its Unicode twin; written back when
// the call returns, also when it raises.
class Texto8Bits {
 public:
  // The twin starts with what the caller's variable holds, so the service sees that content and a
  // call that fills nothing does not blank it. Only a reference is kept: the variable must outlive
  // this object.
  explicit Texto8Bits(QByteArray &Destino) : destino_(Destino), texto_(Unicode(Destino)) {}
  // Runs after the service's result has been computed for the return, and also while an exception
  // unwinds, so whatever the service had filled by then reaches the caller. The text passes
  // through Ansi even when the service left it alone.
  ~Texto8Bits() { destino_ = Ansi(texto_); }
  // A copy would hold the same reference and write its own text over the caller's variable when
  // destroyed.
  Texto8Bits(const Texto8Bits &) = delete;
  Texto8Bits &operator=(const Texto8Bits &) = delete;
  // Gives the twin itself, not a copy, so that it can be passed as the service's output parameter.
  QString &operator*() { return texto_; }

 private:
  QByteArray &destino_;
  QString texto_;
};

// Tells which events take their organ from the ORGAO_MANDEST column in EventoNFe; any other type
// goes to ORGAO_EVENTO. The comparison is exact, so a code with blanks around it counts as another
// type.
bool Manifestacao(const QString &TipoEvento) {
  return TipoEvento == u"210200" || TipoEvento == u"210210" || TipoEvento == u"210220" || TipoEvento == u"210240";
}

// The web-service row of the dealership's NF-e state.
const QString kWebServiceRevenda = QStringLiteral(
    " from GER_NFE_WEBSERVICE W join GER_REVENDA R on R.NFE_UF_NORMAL = W.WS_UF "
    "where R.EMPRESA = :E and R.REVENDA = :R");

}  // namespace

// --- receiving organ and time zone ------------------------------------------------------------

QString TdmFuncoesGerais::OrgaoDoEstado() {
  // The last resort of both organ lookups below. The state is that of the application context, not
  // of the company and dealership those lookups receive. It queries through sdsAux2, the dataset
  // they also use, so a caller must be done with its own rows first.
  return PrimeiroValor(Servidor().sdsAux2, QStringLiteral("select ORGAO_RECEPCAO_EVENTO_NFE from GER_ESTADO where UF = ") +
                                               runtime::QuotedStr(ContextoAplicacao().UFRevenda()))
      .toString();
}

QString TdmFuncoesGerais::OrgaoDoAmbiente(int pEmpresa, int pRevenda, const QString &Sufixo) {
  // Environment 1 reads the PRO_ columns and any other value the HOM_ ones: with 1 and
  // ORGAO_MANDEST the column is W.PRO_ORGAO_MANDEST. Sufixo becomes part of the statement as it
  // is, so it must be a fixed column name, as the callers here pass.
  const QString coluna = (ContextoAplicacao().NfeAmbiente() == 1 ? QStringLiteral("W.PRO_") : QStringLiteral("W.HOM_")) + Sufixo;
  // Trimmed, so that a column holding just blanks counts as empty and falls to the state's organ.
  const QString orgao =
      PrimeiroValor(Servidor().sdsAux2, QStringLiteral("select ") + coluna + kWebServiceRevenda,
                    {{"E", pEmpresa}, {"R", pRevenda}})
          .toString()
          .trimmed();
  // "0" stands in these columns for no organ, as for the other events' organ below: sent as it
  // is, cOrgao 0 names no authority and the event was refused.
  return orgao.isEmpty() || orgao == u"0" ? OrgaoDoEstado() : orgao;
}

// The organ for EventoECONF, EventoProrrogSuspICMS and CartaCorrecaoNFe. An organ configured in
// the web-service row wins; without one, authorisation type "SV" gives "91" and the rest take the
// state's organ.
QString TdmFuncoesGerais::BuscaOrgaoEvento(int pEmpresa, int pRevenda) {
  TAplicacao &apl = ContextoAplicacao();
  QString tipoAutorizado, orgao;
  {
    TSQLDataSet &ds = Servidor().sdsAux2;
    // Closes the dataset when the block ends, also on an exception. The block is there for this:
    // OrgaoDoEstado at the end queries through the same sdsAux2, so the values are copied to
    // strings and the rows released before it runs.
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    data::ClientDataSet &d = Abre(ds,
                                  QStringLiteral("select W.TIPO_AUTORIZADO, W.PRO_ORGAO_EVENTO, W.HOM_ORGAO_EVENTO, "
                                                 "W.PRO_ORGAO_CCORRECAO, W.HOM_ORGAO_CCORRECAO") +
                                      kWebServiceRevenda,
                                  {{"E", pEmpresa}, {"R", pRevenda}});
    // Without a row both strings stay empty, and the lookup ends in OrgaoDoEstado.
    if (!d.IsEmpty()) {
      const QString ambiente = apl.NfeAmbiente() == 1 ? QStringLiteral("PRO_") : QStringLiteral("HOM_");
      // The correction-letter column is used when the application has a web service set for
      // correction letters, whichever event is being sent. Environment 1 with that setting empty
      // reads PRO_ORGAO_EVENTO; another environment with it filled reads HOM_ORGAO_CCORRECAO. The
      // select above must name the four possible columns, since the choice is made after the
      // query.
      const QString tipo =
          apl.WsNfeCartaCorrecao().isEmpty() ? QStringLiteral("ORGAO_EVENTO") : QStringLiteral("ORGAO_CCORRECAO");
      tipoAutorizado = d.FieldByName(QStringLiteral("TIPO_AUTORIZADO")).AsString().trimmed();
      orgao = d.FieldByName(ambiente + tipo).AsString().trimmed();
    }
  }
  if (!orgao.isEmpty() && orgao != u"0") return orgao;
  // Reached with an empty or "0" organ, so "91" does not override a configured one.
  return tipoAutorizado == u"SV" ? QStringLiteral("91") : OrgaoDoEstado();
}

// --- status, parameters, consultation ----------------------------------------------------------

void TdmFuncoesGerais::CarregaParamNfeRevenda(int pEmpresa, int pRevenda, const QString &pTipoNota) {
  Fiscais().CarregaParamNfeRevenda(pEmpresa, pRevenda, pTipoNota);
}

bool TdmFuncoesGerais::VerificaServidoNFeZyn(int pEmpresa, int pRevenda, QString &PDescrStatusNFE,
                                             QString &PStatusNFE, bool pEmissaoNfe, const QString &pTipoNota) {
  // Cleared first, so a caller that reuses its variables cannot read the status of an earlier call
  // as the answer to this one.
  PDescrStatusNFE.clear();
  PStatusNFE.clear();
  return Fiscais().VerificaServidoNFeZyn(pEmpresa, pRevenda, PDescrStatusNFE, PStatusNFE, pEmissaoNfe, pTipoNota);
}

void TdmFuncoesGerais::ConsultaNfe(const QString &pChaveNFe, QString &pStatus, QString &pMotivo, QString &pProtoco,
                                   TDateTime &pDtHrProcessamento, int pRequisicao) {
  // The service exchanges the processing time as text. Zero, the value for no date, goes as empty
  // text instead of being formatted as a real day.
  QString processamento = pDtHrProcessamento != 0 ? runtime::DateTimeToStr(pDtHrProcessamento) : QString();
  Fiscais().ConsultaNfe(pChaveNFe, pStatus, pMotivo, pProtoco, processamento, udmGeral::CallbackMensagem,
                        pRequisicao);
  // Text that is no date, the empty one included, gives zero again, so the round trip keeps "no
  // date" as it was.
  pDtHrProcessamento = runtime::StrToDateTimeDef(processamento, 0);
}

void TdmFuncoesGerais::VerificaCertificados() { Fiscais().VerificaCertificados(); }

bool TdmFuncoesGerais::DistribuicaoCTe(int pEmpresa, int pRevenda, int pNSU, QString &pStatus, QString &pMotivo,
                                       const QString &pCNPJ) {
  return Fiscais().DistribuicaoCTe(pEmpresa, pRevenda, pNSU, udmGeral::CallbackMensagem, pStatus, pMotivo, pCNPJ);
}

bool TdmFuncoesGerais::DistribuicaoDFe(int pEmpresa, int pRevenda, int pNSU, QString &pStatus, QString &pMotivo,
                                       const QString &pCNPJ) {
  return Fiscais().DistribuicaoDFe(pEmpresa, pRevenda, pNSU, udmGeral::CallbackMensagem, pStatus, pMotivo, pCNPJ);
}

bool TdmFuncoesGerais::ConciliarCFeMFE(int pEmpresa, int pRevenda, int pOperacao, const QString &pChave) {
  return Fiscais().ConciliarCFeMFE(pEmpresa, pRevenda, pOperacao, pChave, udmGeral::CallbackMensagem);
}

bool TdmFuncoesGerais::IniciaVendaSatVek(int pEmpresa, int pRevenda, const QString &pEstabelecimento,
                                         const QString &pSerialPos, const QString &pCnpj, double pIcmsBaseSAT,
                                         double pValorTotalVenda, QString &pReferenciaClient, QString &pIdPagamento,
                                         const QString &pGuidPOS) {
  return Fiscais().IniciaVendaSatVek(pEmpresa, pRevenda, pEstabelecimento, pSerialPos, pCnpj, pIcmsBaseSAT,
                                     pValorTotalVenda, pReferenciaClient, pIdPagamento, pGuidPOS);
}

// --- events, cancellation, invalidation -------------------------------------------------------

bool TdmFuncoesGerais::EventoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString &pTipoEvento,
                                 const QString &pChaveAcesso, const QString &pWebService,
                                 const QByteArray &MotivoEvento, double PNrRequisicao, QString &pDescrStatus,
                                 QString &pProtocoloEvento, int &pStatus, QByteArray &pXmlEvento,
                                 QByteArray &pXmlEnvioEvento, const QString &pCNPJ) {
  // The time zone and the organ are looked up before the 8-bit twins exist: if a lookup raises,
  // the caller's XML variables have not been touched. The other events below keep this order.
  const int fuso = FusoHorarioRevenda(pEmpresa, pRevenda);
  const QString orgao =
      OrgaoDoAmbiente(pEmpresa, pRevenda,
                      Manifestacao(pTipoEvento) ? QStringLiteral("ORGAO_MANDEST") : QStringLiteral("ORGAO_EVENTO"));
  // The twins are written back in reverse order, envio first and xml last. The caller must pass
  // two different variables, or the text of xml would replace that of envio.
  Texto8Bits xml(pXmlEvento), envio(pXmlEnvioEvento);
  return Fiscais().EventoNFe(pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService,
                             Unicode(MotivoEvento), PNrRequisicao, pDescrStatus, pProtocoloEvento, pStatus, *xml,
                             *envio, pCNPJ, fuso, orgao);
}

bool TdmFuncoesGerais::EventoAtorInteressado(int pEmpresa, int pRevenda, int pSequencia, const QString &pTipoEvento,
                                             const QString &pChaveAcesso, const QString &pWebService,
                                             const QString &MotivoEvento, double PNrRequisicao,
                                             QString &pDescrStatus, QString &pProtocoloEvento, int &pStatus,
                                             QByteArray &pXmlEvento, QByteArray &pXmlEnvioEvento, int,
                                             const QString &, const QString &pCNPJ, const QString &pCNPJAutorizado,
                                             const QString &pTpAutorizacao) {
  // The organ and the time zone are chosen here as for the other events; the caller's are not used.
  const int fuso = FusoHorarioRevenda(pEmpresa, pRevenda);
  // Takes the ORGAO_MANDEST column whatever pTipoEvento is, while EventoNFe chooses the column by
  // the type.
  const QString orgao = OrgaoDoAmbiente(pEmpresa, pRevenda, QStringLiteral("ORGAO_MANDEST"));
  Texto8Bits xml(pXmlEvento), envio(pXmlEnvioEvento);
  // The time zone and the organ come before the CNPJ here and after it in EventoNFe. The organ and
  // the CNPJ are both texts, so a swap would compile without complaint.
  return Fiscais().EventoAtorInteressado(pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService,
                                         MotivoEvento, PNrRequisicao, pDescrStatus, pProtocoloEvento, pStatus, *xml,
                                         *envio, fuso, orgao, pCNPJ, pCNPJAutorizado, pTpAutorizacao);
}

bool TdmFuncoesGerais::EventoCBSIBS(int pEmpresa, int pRevenda, int pSequencia, const QString &pTipoEvento,
                                    const QString &pChaveAcesso, const QString &pOrdem, const QString &pWebService,
                                    const QString &sPfMotivoEvento, const QString &sPfProtAutNFe,
                                    double PNrRequisicao, QString &pDescrStatus, QString &pProtEnvioEvento,
                                    int &pStatus, QByteArray &pXmlEvento, QByteArray &pXmlEnvioEvento,
                                    const QString &pCNPJ, const QString &pUNIDADE, double pIBS, double pCBS,
                                    double pQUANTIDADE, double pCRED_IBS, double pCRED_CBS, TDateTime dtPfData,
                                    double pBC, double pPCRED_IBS, double pPCRED_CBS, int pCCredPres) {
  // Only the time zone depends on the dealership for this event. The organ is the fixed "91" in
  // the call below, with no lookup in the web-service row.
  const int fuso = FusoHorarioRevenda(pEmpresa, pRevenda);
  Texto8Bits xml(pXmlEvento), envio(pXmlEnvioEvento);
  // dtPfData is formatted even when it is zero, unlike the processing time in ConsultaNfe, so the
  // service gets a date text and not an empty one.
  return Fiscais().EventoCBSIBS(pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pOrdem, pWebService,
                                sPfMotivoEvento, sPfProtAutNFe, PNrRequisicao, pDescrStatus, pProtEnvioEvento,
                                pStatus, *xml, *envio, pCNPJ, pUNIDADE, pIBS, pCBS, pQUANTIDADE, pCRED_IBS,
                                pCRED_CBS, runtime::DateTimeToStr(dtPfData), pBC, pPCRED_IBS, pPCRED_CBS, pCCredPres,
                                fuso, QStringLiteral("91"));
}

bool TdmFuncoesGerais::EventoECONF(int pEmpresa, int pRevenda, int pSequencia, const QString &pTipoEvento,
                                   const QString &pChaveAcesso, const QString &pWebService,
                                   const QString &sPfMotivoEvento, double PNrRequisicao, QString &pDescrStatus,
                                   QString &pProtocoloEvento, int &pStatus, QByteArray &pXmlEvento,
                                   QByteArray &pXmlEnvioEvento, const QString &pCNPJ, const QString &sPfTPAG,
                                   const QString &sPfIndPag, const QString &sPfCNPJPag, const QString &sPfUFPag,
                                   const QString &sPfCNPJIF, const QString &sPftBand, const QString &sPfcAut,
                                   const QString &sPfCNPJReceb, const QString &sPfUFReceb, double dPfValor,
                                   TDateTime dtPfDataRec) {
  const int fuso = FusoHorarioRevenda(pEmpresa, pRevenda);
  // Goes by BuscaOrgaoEvento and not OrgaoDoAmbiente, so the correction-letter setting and the
  // "SV" type have a say in the organ of this event.
  const QString orgao = BuscaOrgaoEvento(pEmpresa, pRevenda);
  Texto8Bits xml(pXmlEvento), envio(pXmlEnvioEvento);
  return Fiscais().EventoECONF(pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService,
                               sPfMotivoEvento, PNrRequisicao, pDescrStatus, pProtocoloEvento, pStatus, *xml, *envio,
                               pCNPJ, sPfTPAG, sPfIndPag, sPfCNPJPag, sPfUFPag, sPfCNPJIF, sPftBand, sPfcAut,
                               sPfCNPJReceb, sPfUFReceb, dPfValor, runtime::DateTimeToStr(dtPfDataRec), fuso, orgao);
}

bool TdmFuncoesGerais::EventoProrrogSuspICMS(int pEmpresa, int pRevenda, int pSequencia, const QString &pTipoEvento,
                                             const QString &pChaveAcesso, const QString &pWebService,
                                             const QString &sPfMotivoEvento, const QString &sPfProtAutNFe,
                                             double PNrRequisicao, QString &pDescrStatus, QString &pProtEnvioEvento,
                                             int &pStatus, QByteArray &pXmlEvento, QByteArray &pXmlEnvioEvento,
                                             const QString &pCNPJ) {
  const int fuso = FusoHorarioRevenda(pEmpresa, pRevenda);
  const QString orgao = BuscaOrgaoEvento(pEmpresa, pRevenda);
  Texto8Bits xml(pXmlEvento), envio(pXmlEnvioEvento);
  return Fiscais().EventoProrrogSuspICMS(pEmpresa, pRevenda, pSequencia, pTipoEvento, pChaveAcesso, pWebService,
                                         sPfMotivoEvento, sPfProtAutNFe, PNrRequisicao, pDescrStatus,
                                         pProtEnvioEvento, pStatus, *xml, *envio, pCNPJ, fuso, orgao);
}

bool TdmFuncoesGerais::CartaCorrecaoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString &pChaveAcesso,
                                        const QByteArray &MotivoCC, double PNrRequisicao, QString &pDescrStatus,
                                        QString &pProtocoloEvento, int &pStatus, QByteArray &pXmlEvento,
                                        QByteArray &pXmlEnvioEvento) {
  const int fuso = FusoHorarioRevenda(pEmpresa, pRevenda);
  // The same lookup as for the two events above; with a correction web service configured it reads
  // the ORGAO_CCORRECAO columns.
  const QString orgao = BuscaOrgaoEvento(pEmpresa, pRevenda);
  Texto8Bits xml(pXmlEvento), envio(pXmlEnvioEvento);
  return Fiscais().CartaCorrecaoNFe(pEmpresa, pRevenda, pSequencia, pChaveAcesso, Unicode(MotivoCC), PNrRequisicao,
                                    pDescrStatus, pProtocoloEvento, pStatus, *xml, *envio, fuso, orgao);
}

bool TdmFuncoesGerais::CancelaNFe(int pEmpresa, int pRevenda, const QString &pChaveAcesso,
                                  const QString &pProtocoloEmissao, const QString &pJustificativa,
                                  const QString &pWebService, const QString &pVersao, double PNrRequisicao,
                                  QString &pDescrStatusNFE, QString &pProtocoloCancel, int &pStatus,
                                  QByteArray &pXmlCancel, QByteArray &pDanfe, const QString &sPfTipoEvento,
                                  int iPfSequencia) {
  const int fuso = FusoHorarioRevenda(pEmpresa, pRevenda);
  // The DANFE text crosses like the XML, by a twin that is written back when the call ends. In the
  // call the time zone stands between the two, and no organ is passed.
  Texto8Bits xml(pXmlCancel), danfe(pDanfe);
  return Fiscais().CancelaNFe(pEmpresa, pRevenda, pChaveAcesso, pProtocoloEmissao, pJustificativa, pWebService,
                              pVersao, PNrRequisicao, pDescrStatusNFE, pProtocoloCancel, pStatus, *xml, fuso, *danfe,
                              sPfTipoEvento, iPfSequencia);
}

bool TdmFuncoesGerais::InutilizaNFE(int pAno, int pModelo, int pSerie, const QString &pJustificativa,
                                    double pNroInicial, double pNroFinal, QString &pStatus, QString &pMotivo,
                                    QString &pProtocolo, QByteArray &pXmlInutilizacao) {
  // Invalidation receives no company or dealership, so no time zone or organ is looked up; only
  // the XML needs a twin, the other outputs being Unicode already.
  Texto8Bits xml(pXmlInutilizacao);
  return Fiscais().InutilizaNFE(pAno, pModelo, pSerie, pJustificativa, pNroInicial, pNroFinal, pStatus, pMotivo,
                                pProtocolo, *xml);
}

bool TdmFuncoesGerais::InutilizaNFEServer(int pAno, int pModelo, int pSerie, const QString &pJustificativa,
                                          double pNroInicial, double pNroFinal, int pNfeCodigoUf, int pNfeAmbiente,
                                          const QString &pWsNfeInutilizacao, const QString &pNfeTipoUtilizacao,
                                          const QString &pWsIntegracaoNfe, const QString &pCNPJ,
                                          const QString &pNfeCertificado, const QString &pPathCertificado,
                                          const QString &pPasswordCertificado, QString &pStatus, QString &pMotivo,
                                          QString &pProtocolo, QByteArray &pXmlInutilizacao) {
  // Differs from InutilizaNFE in that the state code, environment, service addresses and
  // certificate data come from the caller and are passed on unchanged.
  Texto8Bits xml(pXmlInutilizacao);
  return Fiscais().InutilizaNFEServer(pAno, pModelo, pSerie, pJustificativa, pNroInicial, pNroFinal, pNfeCodigoUf,
                                      pNfeAmbiente, pWsNfeInutilizacao, pNfeTipoUtilizacao, pWsIntegracaoNfe, pCNPJ,
                                      pNfeCertificado, pPathCertificado, pPasswordCertificado, pStatus, pMotivo,
                                      pProtocolo, *xml);
}

// --- fiscal printers ---------------------------------------------------------------------------

bool TdmFuncoesGerais::ImpressoraFiscalOK(const QString &PCaixa) {
  return Fiscais().ImpressoraFiscalOK(PCaixa, udmGeral::CallbackMensagem);
}

void TdmFuncoesGerais::AtualizaVendaBrutaEcf(const QString &PPastaArqCriptECF, const QString &PSerieECF,
                                             double PGrandeTotal) {
  Fiscais().AtualizaVendaBrutaEcf(PPastaArqCriptECF, PSerieECF, PGrandeTotal);
}

void TdmFuncoesGerais::RetornaDadosUltimaRedZVeltra(const QString &Pimpressora, TDateTime &PDataReducao,
                                                    QString &PUltimaContadorReducaoZ, QString &PUltimaContadorCOO,
                                                    QString &PUltimaContadorCRO, QString &PUltimaVendaBruta) {
  QString data = runtime::DateTimeToStr(PDataReducao);
  Fiscais().RetornaDadosUltimaRedZVeltra(Pimpressora, data, PUltimaContadorReducaoZ, PUltimaContadorCOO,
                                         PUltimaContadorCRO, PUltimaVendaBruta);
  // If the text that comes back is no date, the caller's earlier value stays; ConsultaNfe gives
  // zero in the same case. A caller cannot take an unchanged date as proof that a reduction was
  // read.
  PDataReducao = runtime::StrToDateTimeDef(data, PDataReducao);
}

bool TdmFuncoesGerais::PodeRecomporArquivoEcfSC(int PContadorReducaoZ, int PContadorCRO, double PVendaBruta,
                                                const QString &PConteudo, const QString &PSerieOuValor,
                                                const QString &PImpressora) {
  return Fiscais().PodeRecomporArquivoEcfSC(PContadorReducaoZ, PContadorCRO, PVendaBruta, PConteudo, PSerieOuValor,
                                            PImpressora);
}

// --- outside services --------------------------------------------------------------------------

bool TdmFuncoesGerais::UtilizaZelmor() {
  TAplicacao &apl = ContextoAplicacao();
  // Calls the overload with two arguments, not itself, for the company and dealership current in
  // the application context. The two methods below work the same way; code dealing with another
  // dealership must use the overload.
  return UtilizaZelmor(apl.Empresa(), apl.Revenda());
}
bool TdmFuncoesGerais::UtilizaPagarme() {
  TAplicacao &apl = ContextoAplicacao();
  return UtilizaPagarme(apl.Empresa(), apl.Revenda());
}
bool TdmFuncoesGerais::UtilizaWebVeiculos() {
  TAplicacao &apl = ContextoAplicacao();
  return UtilizaWebVeiculos(apl.Empresa(), apl.Revenda());
}

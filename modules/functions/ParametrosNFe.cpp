// A dealership's NF-e settings loaded into the application context, and whether its fiscal
// services can be used now (middleware probe for NFC-e, internet check and service status).
#include <QDate>

#include "common/zynutils/Documentos.h"
#include "common/zynutils/QDUtils01.h"
#include "fiscal/model/Rotinas.h"
#include "fiscal/services/uNfeDMSServer.h"
#include "modules/functions/ServicosFiscais.h"
#include "modules/general/udmGeralInterno.h"

namespace ServicosFiscais {

namespace {

using udmGeral::Contexto;
using udmGeral::TextoCampo;

// The services in the order of the address table: its production and homologation columns and
// the path that replaces it in middleware mode (empty: cleared; null: kept).
struct TEndereco {
  // Setter of the application context that receives the address. The loader calls it through the
  // pointer, so a row in the table is enough to have a service selected, read and stored.
  void (TAplicacao::*Define)(const QString &);
  const char *Producao, *Homologacao, *Middleware;
};
// Column names keep their table alias because they are pasted into the select as they stand; Nome
// drops the alias when the result is read. The first row reads from GER_REVENDA (REV), the others
// from GER_NFE_WEBSERVICE (WEB).
const TEndereco kEnderecos[] = {
    {&TAplicacao::SetWsRecepcaoDpec, "REV.WS_RECEPCAO_DPEC_PRO", "REV.WS_RECEPCAO_DPEC_HOM", ""},
    {&TAplicacao::SetWsNfeRecepcao, "WEB.PRO_NFERECEPCAO", "WEB.HOM_NFERECEPCAO", "NFe/Autoriza"},
    {&TAplicacao::SetWsNfeRetRecepcao, "WEB.PRO_NFERETRECEPCAO", "WEB.HOM_NFERETRECEPCAO", ""},
    {&TAplicacao::SetWsNfeCancelamento, "WEB.PRO_NFECANCELAMENTO", "WEB.HOM_NFECANCELAMENTO", "NFe/CancelaXML"},
    {&TAplicacao::SetWsNfeInutilizacao, "WEB.PRO_NFEINUTILIZACAO", "WEB.HOM_NFEINUTILIZACAO", "NFe/Inutiliza"},
    {&TAplicacao::SetWsNfeConsultaProtocolo, "WEB.PRO_NFECONSULTAPROTOCOLO", "WEB.HOM_NFECONSULTAPROTOCOLO",
     "NFe/Consulta"},
    {&TAplicacao::SetWsNfeStatusServico, "WEB.PRO_NFESTATUSSERVICO", "WEB.HOM_NFESTATUSSERVICO",
     "Vek/Consulta_Status"},
    {&TAplicacao::SetWsNfeEvento, "WEB.PRO_NFEEVENTO", "WEB.HOM_NFEEVENTO", ""},
    {&TAplicacao::SetWsNfeCartaCorrecao, "WEB.PRO_CARTA_CORRECAO", "WEB.HOM_CARTA_CORRECAO", "NFe/CartaCorrecaoXML"},
    {&TAplicacao::SetWsNfeManifestoDest, "WEB.PRO_MANIFESTO_DEST", "WEB.HOM_MANIFESTO_DEST", "NFEntrada/ManifestaXml"},
    {&TAplicacao::SetWsNfeDistribuicaoDFe, "WEB.PRO_DISTRIBUICAO_NFE", "WEB.HOM_DISTRIBUICAO_NFE",
     "NFe/GetChaves_Destinacao"},
    {&TAplicacao::SetWsNfeDistribuicaoCTe, "WEB.PRO_DISTRIBUICAO_CTE", "WEB.HOM_DISTRIBUICAO_CTE", nullptr},
};

// Contingency counterpart of the table above. Servico is the column name without its PRO_ or HOM_
// prefix, since both names are built from it.
struct TEnderecoSVC {
  void (TAplicacao::*Define)(const QString &);
  const char *Servico;
};
const TEnderecoSVC kEnderecosSVC[] = {
    {&TAplicacao::SetWsNfeRecepcaoSVC, "NFERECEPCAO"},
    {&TAplicacao::SetWsNfeRetRecepcaoSVC, "NFERETRECEPCAO"},
    {&TAplicacao::SetWsNfeCancelamentoSVC, "NFECANCELAMENTO"},
    {&TAplicacao::SetWsNfeInutilizacaoSVC, "NFEINUTILIZACAO"},
    {&TAplicacao::SetWsNfeConsultaProtocoloSVC, "NFECONSULTAPROTOCOLO"},
    {&TAplicacao::SetWsNfeStatusServicoSVC, "NFESTATUSSERVICO"},
    {&TAplicacao::SetWsNfeEventoSVC, "NFEEVENTO"},
    {&TAplicacao::SetWsNfeCartaCorrecaoSVC, "CARTA_CORRECAO"},
};

// A dealership's root of CNPJ whose invoices always go to homologation.
const QString kRaizSempreHomologacao = QStringLiteral("30917465");

// Result field name of an aliased column: "WEB.PRO_NFEEVENTO" gives "PRO_NFEEVENTO".
QString Nome(const char *coluna) { return QString::fromLatin1(coluna).section(u'.', 1); }

// The NFC-e the middleware is asked about: a fixed invoice of the dealership under this month. A
// CNPJ written with its mask or a surplus leading zero is reduced to its 14 digits first (cut as it
// stood, the key named another dealership's number); one still longer is cut, so the key keeps 44.
QString ChaveSondaVek() {
  const TAplicacao &apl = Contexto();
  // With a two-digit state code the body has 2 + 4 + 14 + 23 = 43 digits, and the check digit
  // makes 44. A CNPJ that lost leading zeros is padded on the left, so the digits after it keep
  // their positions.
  const QString corpo = QString::number(apl.NfeCodigoUf()) + QDate::currentDate().toString(QStringLiteral("yyMM")) +
                        ZynUtils::ReduzA14(apl.CNPJ()).left(14).rightJustified(14, u'0') +
                        QStringLiteral("65871000000009101089178");
  // The check digit is computed over the whole body, so any change to a part above must come
  // before this call.
  return corpo + uNotaFiscalEletronicaObj::CalculaDVModulo11(corpo, 9, false);
}

struct TSondaVek {
  QString Status, Motivo;
};

// Reads environment, state, address and version from the context, so CarregaParamNfeRevenda must
// have run for the dealership first.
TSondaVek TestaConsultaVek() {
  const TAplicacao &apl = Contexto();
  uNfeDMSServer::TConsultaNFe c;
  c.SetCnpj({});
  c.Ambiente = apl.NfeAmbiente();
  c.CodigoUF = apl.NfeCodigoUf();
  c.UrlWebService = apl.UrlVekClient();
  c.TipoServico = QStringLiteral("MD");
  c.Versao = apl.VersaoNfeOrigem();
  c.ChaveNfe = ChaveSondaVek();
  // Executa works from the fields set above; Status and Motivo are read only after it and copied
  // out before the query object goes away.
  c.Executa();
  return {c.Status(), c.Motivo()};
}

}  // namespace

// Overwrites the shared context in a fixed order: the dealership's own row, the address set of its
// environment, the middleware and SAT overrides, then the contingency addresses. Later steps read
// back what earlier ones stored, so the order matters. When no row is found, the settings of the
// first query become empty or 0 instead of keeping those of the dealership loaded before.
void TServicosFiscais::CarregaParamNfeRevenda(int pEmpresa, int pRevenda, const QString &pTipoNota) {
  TAplicacao &apl = Contexto();
  TConsultaUnidade aux(ContextoAtual().ComoEscrito(), QStringLiteral("sdsAux"));
  QStringList colunas;
  // Both environments are selected for each service, 24 columns for the 12 rows, because the
  // environment itself is only known from the same record.
  for (const auto &e : kEnderecos) colunas << QString::fromLatin1(e.Producao) << QString::fromLatin1(e.Homologacao);
  // The joins are inner: a dealership whose UF has no match in GER_ESTADO, or whose NFE_UF_NORMAL
  // has none in GER_NFE_WEBSERVICE, yields no row, just like an unknown dealership.
  data::ClientDataSet &q = udmGeral::Abre(
      aux,
      QStringLiteral("select REV.TIPO_UTILIZACAO_NFE, REV.WS_INTEGRACAO_NFE, REV.PATH_SCHEMA_NFE, REV.NFE_AMBIENTE, "
                     "EST.COD_UF, REV.NFE_CERTIFICADO, REV.PASTA_NFE_EMITIDA, REV.PATH_CERTIFICADO, "
                     "REV.PASSWORD_CERTIFICADO, REV.USA_NFCE, REV.SISTEMA_SAT, REV.NFCE_ENDERECO, "
                     "REV.NFE_TIPO_CONTINGENCIA, WEB.VERSAO, WEB.TIPO_SINCRONIA, REV.DIR_ARQUIVOS_TXT, REV.CNPJ, "
                     "EMP.TIPOINT_NFE, %1 "
                     "from GER_REVENDA REV, GER_NFE_WEBSERVICE WEB, GER_ESTADO EST, GER_EMPRESA EMP "
                     "where REV.EMPRESA = :E and REV.REVENDA = :R and REV.UF = EST.UF and "
                     "REV.NFE_UF_NORMAL = WEB.WS_UF and EMP.EMPRESA = REV.EMPRESA")
          .arg(colunas.join(QStringLiteral(", "))),
      {{"E", pEmpresa}, {"R", pRevenda}});
  const bool tem = !q.IsEmpty();
  // Reads from the open dataset, so every use has to come before aux.Close().
  auto texto = [&](const char *c) { return tem ? TextoCampo(q.FieldByName(QString::fromLatin1(c))) : QString(); };
  // Empty or non-numeric text gives 0.
  auto inteiro = [&](const char *c) { return texto(c).toInt(); };

  apl.SetNfeTipoUtilizacao(texto("TIPO_UTILIZACAO_NFE"));
  apl.SetWsIntegracaoNfe(texto("WS_INTEGRACAO_NFE"));
  apl.SetPathSchemaNfe(texto("PATH_SCHEMA_NFE"));
  apl.SetNfeAmbiente(inteiro("NFE_AMBIENTE"));
  apl.SetNfeCodigoUf(inteiro("COD_UF"));
  apl.SetNfeCertificado(texto("NFE_CERTIFICADO"));
  apl.SetPathNfeEmitida(texto("PASTA_NFE_EMITIDA"));
  apl.SetPathCertificado(texto("PATH_CERTIFICADO"));
  const QString senha = texto("PASSWORD_CERTIFICADO");
  // The password is stored encoded; an empty one skips DeCript and stays empty.
  apl.SetPasswordCertificado(senha.isEmpty() ? QString() : ZynUtils::DeCript(senha));
  apl.SetUsaNFCe(texto("USA_NFCE") == QLatin1String("S"));
  apl.SetSistemaSAT(inteiro("SISTEMA_SAT"));
  apl.SetUrlVekClient(texto("NFCE_ENDERECO"));
  apl.SetTipoContingenciaNFe(texto("NFE_TIPO_CONTINGENCIA"));
  apl.SetVersaoNfeOrigem(texto("VERSAO"));
  apl.SetSincroniaNfeOrigem(texto("TIPO_SINCRONIA"));
  apl.SetDiretorioTxtContigencia(texto("DIR_ARQUIVOS_TXT"));

  // Only environment 1 selects the production columns. Any other value, including the 0 left by a
  // missing row, selects homologation.
  const bool producao = apl.NfeAmbiente() == 1 && texto("CNPJ").left(8) != kRaizSempreHomologacao;
  for (const auto &e : kEnderecos) (apl.*e.Define)(texto(producao ? Nome(e.Producao).toLatin1() : Nome(e.Homologacao).toLatin1()));

  // Middleware mode applies to NFe alone and must follow the loop above, which would otherwise put
  // the table's addresses back. It also needs UrlVekClient already loaded.
  if (texto("TIPOINT_NFE") == QLatin1String("M") && pTipoNota == QLatin1String("NFe")) {
    apl.SetNfeTipoUtilizacao(QStringLiteral("MI"));
    // The path is appended to the base address with no separator, so the base has to bring its own
    // final slash. The CTe distribution row has a null path and keeps the address just loaded.
    for (const auto &e : kEnderecos)
      if (e.Middleware)
        (apl.*e.Define)(*e.Middleware ? apl.UrlVekClient() + QString::fromLatin1(e.Middleware) : QString());
    // Clearing the contingency type also makes the test further down return, so middleware mode
    // loads no SVC addresses.
    apl.SetTipoContingenciaNFe({});
  }
  // With SAT in use, consumer notes take type SS, which VerificaServidoNFeZyn treats like the
  // middleware. It can't clash with MI, which requires the note type NFe.
  if ((pTipoNota == QLatin1String("NFCe") || pTipoNota == QLatin1String("CFe")) && apl.SistemaSAT() > 0)
    apl.SetNfeTipoUtilizacao(QStringLiteral("SS"));
  // The same query object serves the contingency select below, so it is closed once the last field
  // has been read.
  aux.Close();

  // The SVC settings are refreshed only for contingency type S. With any other type they keep
  // their former values, so read them only while the type is S.
  if (apl.TipoContingenciaNFe() != QLatin1String("S")) return;
  // Each service gives two aliased columns: "NFEEVENTO" becomes "WEB.PRO_NFEEVENTO PRO_NFEEVENTO,
  // WEB.HOM_NFEEVENTO HOM_NFEEVENTO".
  QStringList svc;
  for (const auto &e : kEnderecosSVC)
    svc << QStringLiteral("WEB.PRO_%1 PRO_%1, WEB.HOM_%1 HOM_%1").arg(QString::fromLatin1(e.Servico));
  // Joins on NFE_UF_CONTINGENCIA instead of NFE_UF_NORMAL, so version, synchrony and addresses
  // come from the contingency authority's row.
  data::ClientDataSet &c = udmGeral::Abre(
      aux,
      QStringLiteral("select REV.NFE_TIPO_SVC, WEB.VERSAO, WEB.TIPO_SINCRONIA, REV.DOWNLOAD_DOC_CNPJ_REVENDA, %1 "
                     "from GER_REVENDA REV, GER_NFE_WEBSERVICE WEB "
                     "where REV.EMPRESA = :E and REV.REVENDA = :R and REV.NFE_UF_CONTINGENCIA = WEB.WS_UF")
          .arg(svc.join(QStringLiteral(", "))),
      {{"E", pEmpresa}, {"R", pRevenda}});
  const bool temSvc = !c.IsEmpty();
  auto textoSvc = [&](const QString &n) { return temSvc ? TextoCampo(c.FieldByName(n)) : QString(); };
  apl.SetTipoContingenciaSVC(textoSvc(QStringLiteral("NFE_TIPO_SVC")));
  apl.SetVersaoNfeSVC(textoSvc(QStringLiteral("VERSAO")));
  apl.SetSincroniaNfeSVC(textoSvc(QStringLiteral("TIPO_SINCRONIA")));
  // The prefix completes the aliases built above: environment 1 reads PRO_NFEEVENTO, any other
  // HOM_NFEEVENTO.
  const QString prefixo = apl.NfeAmbiente() == 1 ? QStringLiteral("PRO_") : QStringLiteral("HOM_");
  for (const auto &e : kEnderecosSVC) (apl.*e.Define)(textoSvc(prefixo + QString::fromLatin1(e.Servico)));
  apl.SetDownloadDocCnpjRevenda(textoSvc(QStringLiteral("DOWNLOAD_DOC_CNPJ_REVENDA")) == QLatin1String("S"));
  aux.Close();
}

// Reloads the settings, then takes one of three ways: the NFC-e probe, the internet check alone,
// or the check followed by the status query. The two output texts are written only on a failure or
// by the status query; the other true results leave them as the caller passed them.
bool TServicosFiscais::VerificaServidoNFeZyn(int pEmpresa, int pRevenda, QString &PDescrStatusNFE,
                                             QString &PStatusNFE, bool pEmissaoNfe, const QString &pTipoNota) {
  CarregaParamNfeRevenda(pEmpresa, pRevenda, pTipoNota);
  const TAplicacao &apl = Contexto();
  // An NFC-e dealership with SAT is left out here: it was given type SS and goes on to the status
  // query.
  if (pTipoNota == QLatin1String("NFCe") && apl.UsaNFCe() && apl.SistemaSAT() <= 0) {
    const TSondaVek sonda = TestaConsultaVek();
    if (sonda.Status == QLatin1String("M9999")) {
      PDescrStatusNFE = QStringLiteral("Quor VEK-e Retornou: [") + sonda.Status + QStringLiteral(" - ") +
                        sonda.Motivo + u']';
      PStatusNFE = QStringLiteral("M9999");
      return false;
    }
    // The connector library itself failed (its local status 9000): the middleware was never asked,
    // so nothing says the NFC-e services can be used. Reported as the status query reports it.
    if (sonda.Status == QLatin1String("9000")) {
      PStatusNFE = sonda.Status;
      PDescrStatusNFE = sonda.Motivo;
      return false;
    }
    // Any other status passes, whatever it says about the probed invoice: an answer is enough.
    return true;
  }
  const QString tipo = apl.NfeTipoUtilizacao();
  const bool middleware = tipo == QLatin1String("MI") || tipo == QLatin1String("SS");
  QString mensagem;
  // Middleware and SAT types skip the internet check.
  if (!middleware && !uNfeDMSServer::VerificaAcessoInternet(tipo, apl.WsIntegracaoNfe(), mensagem)) {
    PDescrStatusNFE = QStringLiteral("Sem acesso a internet.");
    PStatusNFE = QStringLiteral("9909");
    return false;
  }
  // Outside issuing, a direct connection needs no more than internet access. Middleware types
  // still go on, having had no check so far.
  if (!pEmissaoNfe && !middleware) return true;
  uNfeDMSServer::ConsultaStatusServico(apl.VersaoNfeOrigem(), apl.WsNfeStatusServico(), apl.NfeAmbiente(),
                                       apl.NfeCodigoUf(), apl.WsIntegracaoNfe(), apl.CNPJ(), apl.NfeCertificado(),
                                       apl.PathCertificado(), apl.PasswordCertificado(), tipo, PStatusNFE,
                                       PDescrStatusNFE);
  // Only MC009 under type SS gives false. Any other status returns true, even an unfavourable one,
  // so the caller has to look at PStatusNFE as well.
  return !(PStatusNFE == QLatin1String("MC009") && tipo == QLatin1String("SS"));
}

}  // namespace ServicosFiscais

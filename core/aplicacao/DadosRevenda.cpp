// TAplicacao's loading of the current company, dealership and user from the database, with the
// processing-date rules, the user's default dealership and the federated-login settings.
#include "core/aplicacao/DadosRevenda.h"

#include <cmath>
#include <exception>

#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/aplicacao/Consulta.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Strings.h"

namespace UAplicacao {
namespace {

// Year and month as one number that sorts by date: March 2024 gives 202403, and December 2023
// (202312) stays below January 2024 (202401).
int AnoMes(TDateTime d) { return ZynUtils::Ano(d) * 100 + ZynUtils::Mes(d); }

// Columns that hold a number by contract but may carry a letter in older databases
// (SISTEMA_SAT 'N'): anything that is not a number reads as 0 instead of stopping the load.
int InteiroTolerante(const data::Field &Campo) {
  return Campo.IsNull() ? 0 : runtime::StrToIntDef(runtime::Trim(Campo.AsString()), 0);
}

}  // namespace

// Decides by whole months; the day does not matter. The processing month must be the closing month
// or the one after it and never later than the server's month, and the closing month itself is
// accepted only while the server is still in it. With closing 202403, processing 202403 passes
// only if the server is at 202403, 202404 passes once the server is at 202404 or later, and 202405
// is refused because it exceeds N.
bool MesProcessamentoPermitido(TDateTime Processamento, TDateTime Encerramento, TDateTime Servidor,
                               const QString &Sistema) {
  if (Sistema == u"AFX" || Sistema == u"PDM" || Sistema == u"NFE" || Sistema == u"GMA") return true;
  // N comes from IncMonth and not from E + 1, because 202312 + 1 would be 202313, which is no
  // month.
  const int P = AnoMes(Processamento), E = AnoMes(Encerramento), N = AnoMes(runtime::IncMonth(Encerramento, 1));
  const int S = AnoMes(Servidor);
  return !(P < E || S < P || N < P || (S > P && !(P > E)));
}

// Sends a message to one place only: the log when FOcultoEIS is set, which wins over pQuorDMS and
// leaves pMensagem untouched; otherwise the caller's pMensagem, or a dialog. Aviso matters only
// for the dialog's kind.
void TAplicacao::ReportaMensagem(bool bLcExibeMsg, bool pQuorDMS, QString &pMensagem, const QString &Texto,
                                 bool Aviso) {
  if (!bLcExibeMsg) return;
  if (FOcultoEIS) {
    InformaFalhaCarga(Texto);  // appended to logeis.txt
  } else if (pQuorDMS) {
    pMensagem = Texto;
  } else {
    MensagemDlg(Texto, Aviso ? dialogs::Kind::Warning : dialogs::Kind::Error, dialogs::Button::Ok);
  }
}

bool TAplicacao::BuscaDadosRevenda(bool bLcExibeMsg) {
  QString mensagem;
  // With pQuorDMS false the text goes to the log or a dialog, so mensagem is never filled and can
  // be dropped.
  return BuscaDadosRevendaWeb(bLcExibeMsg, false, mensagem);
}

// Validates first and fills the fields afterwards. A broken rule gives false with its text; a
// query that fails in RetornaConsulta throws instead, so callers must expect both.
bool TAplicacao::BuscaDadosRevendaWeb(bool bLcExibeMsg, bool pQuorDMS, QString &pMensagem) {
  // Cleared before any check, so a refused load does not leave the previous dealership's names or
  // hour difference behind. The other fields keep their old values until the checks have passed.
  FsPbMsgVeltraWeb.clear();
  FRazaoSocial.clear();
  FNomeFantasia.clear();
  FRevendaRodape.clear();
  FQtdHorasDifServidor = 0;

  // Keeps the text in FsPbMsgVeltraWeb even when bLcExibeMsg is false and nothing is shown, and
  // returns false so that a check can end with a single return.
  auto falha = [&](const QString &Texto, bool Aviso = false) {
    FsPbMsgVeltraWeb = Texto;
    ReportaMensagem(bLcExibeMsg, pQuorDMS, pMensagem, Texto, Aviso);
    return false;
  };

  auto empresas = RetornaConsulta(QStringLiteral("select EMPRESA from GER_EMPRESA order by EMPRESA"));
  VerificaDataEncerramento();
  if (empresas->IsEmpty()) return falha(QStringLiteral("[Erro 2005] Nenhuma empresa cadastrada."));
  if (!empresas->Locate(QStringLiteral("EMPRESA"), FEmpresa))
    return falha(QStringLiteral("[Erro 2006] Empresa não encontrada. Código [%1]").arg(FEmpresa));

  // Reads all dealerships of the company, not just FRevenda, because the company's name is taken
  // from dealership 1.
  auto revendas = RetornaConsulta(
      QStringLiteral("select REVENDA, RAZAO_SOCIAL, CNPJ, CLIENTE,        REVENDA_MONTADORA, NOME_FANTASIA,        "
                     "USA_NOME_FANTASIA_RODAPE, QDT_HORAS_DIF_SERVIDOR,        MARCA, TIPO_MARCA, DIR_ARQUIVOS, "
                     "DIR_ARQUIVOS_WEB,        DIR_ARQUIVOS_EXPORTACAO, EXTENSAO_RELATORIO,        UF, ESTPECAS_ST, "
                     "IPI_VENDA, USA_PAF_ECF,        HOMOLOGACAO, ID_NO_ICARROS, USA_NFCE,        NFCE_ENDERECO, "
                     "SISTEMA_SAT, URL_QUOR_DMS,        DOWNLOAD_DOC_CNPJ_REVENDA  from GER_REVENDA  where EMPRESA = ") +
      QString::number(FEmpresa) + QStringLiteral(" order by REVENDA"));
  data::ClientDataSet &r = *revendas;
  if (r.IsEmpty()) return falha(QStringLiteral("[Erro 2007] Nenhuma revenda cadastrada."));
  // Both helpers read the row the cursor is on, so their results depend on the last Locate.
  auto texto = [&r](const char *Campo) { return r.FieldByName(QString::fromLatin1(Campo)).AsString(); };
  auto sim = [&](const char *Campo) { return texto(Campo) == u"S"; };

  // The company goes by the corporate name of its dealership 1, or by an empty name if it has
  // none. This moves the cursor, so the Locate of FRevenda has to come after it and before the
  // remaining columns are read.
  FNomeEmpresa = r.Locate(QStringLiteral("REVENDA"), 1) ? texto("RAZAO_SOCIAL") : QString();
  if (!r.Locate(QStringLiteral("REVENDA"), FRevenda))
    return falha(QStringLiteral("[Erro 2008] Revenda não encontrada. Código [%1]").arg(FRevenda));

  TdmConexao &dm = udmConexao::Conexao();
  // An empty answer means the user lacks function 247. User 0 is not looked up: the "0" is merely
  // a text that is not empty, which exempts that user from the date check below.
  const QString funcao247 =
      FUsuario != 0 ? dm.ExecutaSQLString(QStringLiteral(" select USUARIO from GER_FUNCAO_USUARIO  where  USUARIO = ") +
                                          QString::number(FUsuario) + QStringLiteral(" and    FUNCAO =  247"))
                    : QStringLiteral("0");

  FDataDB = dm.DataHora(true, false);
  const int horas = InteiroTolerante(r.FieldByName(QStringLiteral("QDT_HORAS_DIF_SERVIDOR")));
  // The hour difference is applied before the time is cut off, since it can change the day: 23:30
  // on the 10th with 2 hours becomes 01:30 on the 11th, and the 11th is compared. The product is
  // computed in 64 bits so a large column value cannot overflow an int.
  const TDateTime servidor = runtime::DateOf(runtime::IncMinute(FDataDB, qint64(horas) * 60));

  // Without function 247 the processing date must be exactly the adjusted server day. With it the
  // day is free, but the month rule below still applies.
  if (funcao247.isEmpty() && runtime::DateOf(FDataProcessamento) != servidor)
    return falha(
        QStringLiteral("[Erro 2454] Usuário não possui permissão para alterar a Data de Processamento.(Função 247)"));
  if (!MesProcessamentoPermitido(FDataProcessamento, FDataEncerramento, servidor, FSistema))
    return falha(QStringLiteral("Mês/Ano da Data de processamento não pode ser superior a dois meses que a data de "
                                "encerramento. \r\n\r\nAltere o login para Mês/Ano [%1] e execute a classificação "
                                "em: [Peças - Gerenciamento do Estoque - Planejamento - Classificação por frequência "
                                "e valor] selecione as empresas e clique em [Executar].")
                     .arg(runtime::FormatDateTime(QStringLiteral("mm/yyyy"), runtime::IncMonth(FDataEncerramento, 1))),
                 true);

  // The checks end here; no line below returns false.
  FCNPJ = texto("CNPJ");
  FClienteRevenda = InteiroTolerante(r.FieldByName(QStringLiteral("CLIENTE")));
  FRevendaMontadora = texto("REVENDA_MONTADORA");
  FRazaoSocial = texto("RAZAO_SOCIAL");
  FNomeFantasia = texto("NOME_FANTASIA");
  FRevendaRodape = sim("USA_NOME_FANTASIA_RODAPE") ? FNomeFantasia : FRazaoSocial;
  FQtdHorasDifServidor = horas;
  SetMarca(texto("MARCA"));
  // From here on an LX dealership counts as TOYO. The brand tests below read FMarca, so this must
  // stay ahead of them.
  if (FMarca == u"LX") SetMarca(QStringLiteral("TOYO"));
  FMostrarAGCO = FMarca == u"MASS" || FMarca == u"FEND" || FMarca == u"VALT";
  FTipoMarca = texto("TIPO_MARCA");
  FDirArquivos = texto("DIR_ARQUIVOS");
  FDirArquivosWeb = texto("DIR_ARQUIVOS_WEB");
  SetDirArquivosExportacao(texto("DIR_ARQUIVOS_EXPORTACAO"));
  // Any number other than zero selects .pdf; null, blank or non-numeric content reads as 0 and
  // selects .rpf.
  FExtensao_agendaProc = InteiroTolerante(r.FieldByName(QStringLiteral("EXTENSAO_RELATORIO"))) != 0
                             ? QStringLiteral(".pdf")
                             : QStringLiteral(".rpf");
  FUFRevenda = texto("UF");
  FRegime_Pecas_ST = sim("ESTPECAS_ST");
  FTributa_IPI_Pecas = sim("IPI_VENDA");
  FUsaPAFECF = sim("USA_PAF_ECF");
  FHomologacao = sim("HOMOLOGACAO");
  // Only null counts as not integrated; a stored 0 still turns this on.
  FIntegraICarros = !r.FieldByName(QStringLiteral("ID_NO_ICARROS")).IsNull();
  // A non-blank FURLAzure takes precedence over the address stored for the dealership.
  FURLQuorDMS = !runtime::Trim(FURLAzure).isEmpty() ? FURLAzure : texto("URL_QUOR_DMS");
  // The replacement works on a copy, because QString::replace changes the string it is called on
  // and FURLQuorDMS must keep its own value.
  FAPIQuorDMS = QString(FURLQuorDMS).replace(QStringLiteral("QuorDMSPrincipal"), QStringLiteral("QuorDMS"));
  FDownloadDocCnpjRevenda = sim("DOWNLOAD_DOC_CNPJ_REVENDA");

  VerificaPolitica();
  VerificaParametrosVeiculos();
  VerificaUsaPPSoJSON();
  // VW counts only with brand type A, while AUDI counts with any type.
  SetVeltraVW((FMarca == u"VW" && FTipoMarca == u"A") || FMarca == u"AUDI");
  FUsaNFCe = sim("USA_NFCE");
  FUrlVekClient = texto("NFCE_ENDERECO");
  FSistemaSAT = InteiroTolerante(r.FieldByName(QStringLiteral("SISTEMA_SAT")));
  // The integration is Ford's: another brand's dealership does not keep the switch of a Ford
  // dealership loaded before it.
  FUsa_FordSEIS = FMarca == u"FORD" && VerificaFordSEIS();
  // The company-duplication operation of the general functions module reads LojaZEV; it belongs
  // to the dealership, so it is loaded with it.
  {
    TConsultaAux q(QStringLiteral("select TIPO_LOJA from DPA_PARAMETRO where EMPRESA = %1 and REVENDA = %2")
                       .arg(FEmpresa)
                       .arg(FRevenda));
    // A dealership without a parameter row gets false, not the value of the one loaded before.
    FLojaZEV = !q.Vazia() && q.Texto(QStringLiteral("TIPO_LOJA")) == u"L";
  }
  return true;
}

bool TAplicacao::BuscaRevendaPadraoUsuario(const QString &EmpresaAutomatico, const QString &RevendaAutomatico,
                                           bool bLcExibeMsg) {
  QString mensagem;
  return BuscaRevendaPadraoUsuarioWeb(EmpresaAutomatico, RevendaAutomatico, bLcExibeMsg, false, mensagem);
}

// Picks the company and dealership the user will work in: the requested pair if both texts are
// given, otherwise the user's default. When it returns false, FEmpresa and FRevenda are unchanged.
bool TAplicacao::BuscaRevendaPadraoUsuarioWeb(const QString &EmpresaAutomatico, const QString &RevendaAutomatico,
                                              bool bLcExibeMsg, bool pQuorDMS, QString &pMensagem) {
  TConsultaAux q(QStringLiteral("select EMPRESA, REVENDA, CAIXA, IMPRESSORA, PADRAO  from GER_USUARIO_REVENDA  where "
                                "USUARIO = ") +
                 QString::number(FUsuario));
  if (q.Vazia()) {
    ReportaMensagem(bLcExibeMsg, pQuorDMS, pMensagem,
                    QStringLiteral("[Erro 2009] Nenhuma Revenda vinculada a este usuário. Comunique o administrador "
                                   "do sistema."));
    return false;
  }
  data::ClientDataSet &ds = *q;
  // Null becomes -1, which keeps "none set" apart from a stored 0.
  auto inteiro = [&ds](const char *Campo) {
    const data::Field &f = ds.FieldByName(QString::fromLatin1(Campo));
    return f.IsNull() ? -1 : f.AsInteger();
  };
  // Copies from the current row, so the cursor must already be on the chosen link.
  auto assume = [&](bool ComPar) {
    if (ComPar) {
      FEmpresa = ds.FieldByName(QStringLiteral("EMPRESA")).AsInteger();
      FRevenda = ds.FieldByName(QStringLiteral("REVENDA")).AsInteger();
    }
    FCaixaUsuarioRevenda = inteiro("CAIXA");
    FImpressoraUsuarioRomaneio = inteiro("IMPRESSORA");
  };

  // One text alone is not a request; the default is then used.
  if (!EmpresaAutomatico.isEmpty() && !RevendaAutomatico.isEmpty()) {
    const int empresa = runtime::StrToInt(EmpresaAutomatico);
    const int revenda = runtime::StrToInt(RevendaAutomatico);
    // A pair the user is not linked to would let the login work in a dealership it has no
    // rights in.
    if (!ds.Locate(QStringLiteral("EMPRESA;REVENDA"), QVariantList{empresa, revenda})) {
      ReportaMensagem(bLcExibeMsg, pQuorDMS, pMensagem,
                      QStringLiteral("[Erro 2009] Revenda [%1.%2] não vinculada a este usuário. Comunique o "
                                     "administrador do sistema.")
                          .arg(empresa)
                          .arg(revenda));
      return false;
    }
    FEmpresa = empresa;
    FRevenda = revenda;
    // Locate left the cursor on the requested pair, so the till and printer come from that link.
    assume(false);
    return true;
  }

  ds.First();
  // The first row is the fallback for a user with no default marked. The loop then overwrites it
  // with the first row whose PADRAO is S in either case: with 1.1 N, 1.2 S and 2.1 S the result is
  // 1.2.
  assume(true);
  for (; !ds.Eof(); ds.Next()) {
    if (runtime::UpperCase(ds.FieldByName(QStringLiteral("PADRAO")).AsString()) == u"S") {
      assume(true);
      break;
    }
  }
  return true;
}

bool TAplicacao::BuscaUsuarioAutenticacaoFederada(const QString &email) {
  // Reset first, so a refused address does not leave the previous user's data in place.
  FUsuarioAutenticacaoFederada = TUsuarioAutenticacaoFederada{};
  // The address the identity provider vouches for must name one user: a blank one names the
  // users registered without an address, and one that several users share names none of them.
  if (runtime::Trim(email).isEmpty()) return false;
  // Both sides are put in upper case, so the letter case of the address does not matter.
  TConsultaAux q(QStringLiteral("select USUARIO, LOGIN, SENHA  from GER_USUARIO  where upper(EMAIL) = ") +
                 runtime::QuotedStr(email.toUpper()));
  if (q->RecordCount() != 1) return false;
  FUsuarioAutenticacaoFederada.Usuario = q->FieldByName(QStringLiteral("USUARIO")).AsInteger();
  FUsuarioAutenticacaoFederada.Login = q.Texto(QStringLiteral("LOGIN"));
  FUsuarioAutenticacaoFederada.Passwd = ZynUtils::DeCript(q.Texto(QStringLiteral("SENHA")));
  return true;
}

void TAplicacao::CarregaAutenticacaoFederada() {
  // A failure here turns federated login off instead of reaching the caller.
  try {
    // The settings are read from company 1, whatever FEmpresa is.
    TConsultaAux q(QStringLiteral("select AUTENTICACAO_FEDERADA,        TENANT_ID,        APPLICATION_ID,        "
                                  "URL_CALLBACK_WEB,        URL_CALLBACK_DESKTOP,        ESCOPO_AUTH_FEDERADA   from "
                                  "GER_EMPRESA  where EMPRESA = 1"));
    const bool linha = !q.Vazia();
    // Without a row every text is empty, which also leaves the switch off.
    auto texto = [&](const char *Campo) { return linha ? q.Texto(QString::fromLatin1(Campo)) : QString(); };
    FUtilizaAutenticacaoFederada = texto("AUTENTICACAO_FEDERADA") == u"S";
    Fscopo = texto("ESCOPO_AUTH_FEDERADA");
    FUrl_Callback_Desktop = texto("URL_CALLBACK_DESKTOP");
    FUrl_Callback_Web = texto("URL_CALLBACK_WEB");
    FTenand_id = texto("TENANT_ID");
    FApplication_id = texto("APPLICATION_ID");
  } catch (const std::exception &e) {
    qWarning("Autenticação federada desligada: %s", e.what());
    // The failure may come after some fields were set, so all six are reset together to avoid a
    // partial configuration.
    FUtilizaAutenticacaoFederada = false;
    Fscopo.clear();
    FUrl_Callback_Desktop.clear();
    FUrl_Callback_Web.clear();
    FTenand_id.clear();
    FApplication_id.clear();
  }
}

bool TAplicacao::VersaoBDValida() {
  CarregaAutenticacaoFederada();
  return true;
}

QString TAplicacao::BuscaCnpjBase(const QString &PCNPJ) {
  // The mask's punctuation is not part of the number: "12.345.678/0001-99" has the root
  // "12345678", the same as the stored "12345678000199" it is compared with.
  QString cnpj = runtime::Trim(PCNPJ);
  cnpj.remove(u'.').remove(u'/').remove(u'-');
  // Drops the last six digits, four for the branch and two check digits: 14 digits leave 8.
  // Shorter input gives an empty root; without the test, left with a negative count would return
  // the whole string.
  return cnpj.size() <= 6 ? QString() : cnpj.left(cnpj.size() - 6);
}

bool TAplicacao::NaoUsaContabilidade() {
  // Kept per dealership: the answer of one dealership says nothing of another.
  const QString chave = QStringLiteral("%1.%2").arg(FEmpresa).arg(FRevenda);
  // A stored answer is used without expiry. The dot in the key keeps 1.12 and 11.2 apart.
  if (auto it = FNaoUsaContabilidade.find(chave); it != FNaoUsaContabilidade.end()) return it->second;
  TConsultaAux q(QStringLiteral("select NAO_USA_CONTABILIDADE  from GER_REVENDA  where EMPRESA = %1 and REVENDA = %2")
                     .arg(FEmpresa)
                     .arg(FRevenda));
  // A missing row answers false but is not stored, so the next call asks the database again.
  if (q.Vazia()) return false;
  const bool nao = q.Texto(QStringLiteral("NAO_USA_CONTABILIDADE")) == u"S";
  FNaoUsaContabilidade[chave] = nao;
  return nao;
}

}  // namespace UAplicacao

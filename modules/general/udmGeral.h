#pragma once
// TdmGeral / TdmGeralServer: the general data module pair. The client module (one per process,
// udmGeral::dmGeral) creates its server module in process through the module-pair framework,
// opens the shared connection at start-up (ConexaoOK) and shows what server code reports through
// the module's message callback. The connection module and the application context must be alive
// while either module is used; the callbacks live until the program ends. While the client module
// lives it is the personal-data log of ServicosGerais and the numbering and clock of the change
// log (ULogAlteracao::Servicos); client forwards pass date-times to and from the server as text
// in the default date-time format, so fractions of a second are lost.

#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "common/json/Json.h"
#include "components/controles/SkinController.h"
#include "core/conexao/ModuloDados.h"
#include "core/conexao/SQLDataSetQuor.h"
#include "core/layoutsgrade/LayoutsGrade.h"
#include "core/lgpd/GerLogLgpd.h"
#include "modules/general/ClassesWeb.h"
#include "modules/general/ServicosGerais.h"
#include "modules/general/udmGeralCampos.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/remote/Callback.h"
#include "platform/runtime/DateTime.h"

class QIODevice;
class QObject;
class QWidget;
namespace Controles {
class TDataSource;
}
namespace ZynUtils {
class TDlgFrontend;
}
namespace DatePicker {
class TDatePicker;
}
namespace DBGridZyn {
class TDBGridZyn;
}

namespace udmGeral {

// How routing chooses among salesmen of the contact distribution.
enum class TTipoEncaminhamento { Operador, Vendedor, Ambos };
enum class TPrioridadeEncaminhamento { UltimoUsuario, VendedorCadastroCliente };

// The scalar arguments of the contact distribution (the three data packets and the callback are
// passed beside them).
struct TDistribuicao {
  QString psLcOrigem;               // origin letter of the new contacts ("R" revision, ...)
  QString pedtSelCampanha;          // the chosen campaign as text; empty: none
  QStringList plstVendedorCampanha; // the rotation list: one salesman number per entry
  QString pDestino;                 // "A" the distributed salesman, "M" the user's, "T" both
  QString pedtSelVendedorCampanha;  // "company.dealership.salesman" keys, comma-separated
  QString pedtDescricaoContatoGerado;
  int piLcTipoRevisaoServico = 0, piLcTipoContato = -1, piLcSubTipoContato = -1, piLcFormaContato = 0,
      piLcOrigemTrafego = 0, piLcAno = 0, piLcMes = 0, pCampanha = 0;
  bool pckbVerificarContatoAberto = false, pckbEncaminharUltimoUsuario = false;
  QString pDataInicialContato;  // text in the default format; empty: none
  TTipoEncaminhamento pTipoEncaminhamento = TTipoEncaminhamento::Ambos;
  TPrioridadeEncaminhamento pPrioridadeEncaminhamento = TPrioridadeEncaminhamento::VendedorCadastroCliente;
  QString ListaDepartamentos;  // "company.dealership.department" keys, comma-separated
};

// A contact refused without a word (the customer answered a questionnaire recently).
class EContatoRecusado : public dialogs::SilentAbort {};

// "[Erro 2043] ..." with its second line: the dealership has no calendar for that month.
QString TextoErro2043(int Empresa, int Revenda, int Mes, int Ano);

}  // namespace udmGeral

class TdmGeralServer : public TModuloServidor, public udmGeral::TCamposDoModulo {
 public:
  explicit TdmGeralServer(QObject *Owner = nullptr);
  ~TdmGeralServer() override;

  // The server SQL datasets, each read by the provider "dsp" + its suffix but ConsultaLoc and
  // ConsultaLoc1; statements and provider options are in the .cpp, which makes them from one list
  // (a name missing here or there does not compile).
  // read by the providers "dsp<X>" that the client's "cds<X>" of the same suffix use
  TSQLDataSet &sdsEmpresa, &sdsRevenda, &sdsDBVersao, &sdsDepartamento, &sdsMarca, &sdsEstado, &sdsTipoVia,
      &sdsUsuarioCon, &sdsGrupo, &sdsGrupoCon, &sdsRevendaCon, &sdsCalendario, &sdsGerente, &sdsFuncao,
      &sdsCodigoTributacao, &sdsObservacaoPadrao, &sdsImpressora, &sdsMotivo, &sdsMenu, &sdsCategoriaCli,
      &sdsLogSistema, &sdsPermissaoMenu, &sdsRomaneioUsuario, &sdsFormularios, &sdsItemGPDesconto,
      &sdsAprovacao, &sdsConRevenda, &sdsAprovacoes, &sdsConAprovacao, &sdsFuncaoUsuario, &sdsConsUsuario,
      &sdsRevendaAtual, &sdsItemEstoque, &sdsCFOP, &sdsItemRevenda, &sdsPecasPedido, &sdsContatosPen,
      &sdsMensagem, &sdsTolerancia, &sdsConCaixa, &sdsMntNumerador, &sdsUsuarioConFunc, &sdsLogErro,
      &sdsUsuarioRevendaCon, &sdsUsuarioMenuCon, &sdsLogCadastro, &sdsLogItem, &sdsDefault, &sdsConPortaria,
      &sdsCadDepartamento, &sdsConDepartamento, &sdsPermissaoMenuRev, &sdsDocumento, &sdsConCampanha,
      &sdsUsuarioMenu, &sdsUsuario, &sdsMntMenu, &sdsAgenda, &sdsConEstado, &sdsUsuarioConUsuLog,
      &sdsUsuarioConAlt, &sdsServidorNFe, &sdsUsuarioCon1, &sdsMotivo1, &sdsICMSSimplesNac, &sdsMntAprovacao,
      &sdsConPortariaVD, &sdsConsFornecedor, &sdslocacoes, &sdsLogReserva, &sdsConsultaOperacoes,
      &sdsCodigoTributacaoSai, &sdsCodigoTributacaoBonif, &sdsCSTCBSIBS, &sdsCSTIS, &sdsMarcaCumpas;
  // statements always sent by the client
  TSQLDataSet &sdsUsuarioV, &sdsAux, &sdsConsulta, &sdsAuxMenu, &sdsConsultaLigacao, &sdsConsFuncaoUsuario,
      &sdsRevendaEIS, &sdsAuxiliar, &sdsDigitroStatus, &sdsBuscaCliente, &sdsDigitroAux, &sdsRealizaChamada,
      &sdsContatosAbertos, &sdsAcessoRapido, &sdsAprovAuto, &sdsPreparaCampos, &sdsAuxLogErro,
      &sdsUsuarioConfirmacaoEntrega;
  // read by the providers of the client's TSQLDataSetQuor of the same name
  TSQLDataSet &sdsAgendaPesquisa, &sdsVerAprovacoes, &sdsDataHora, &sdsPosVenda, &sdsConPrecoCusto,
      &sdsMensagemRec, &sdsPecaSolicitada, &sdsAuxNum, &sdsEnviaMensagem, &sdsFunAux, &sdsPosVenda2,
      &sdsAuxLigacao, &sdsLogMenu, &sdsGravaPecaPendente, &sdsAAux, &sdsBAux, &sdsDisponivel;
  // read by the server module's own client datasets
  TSQLDataSet &sdsPermissaoMenuA, &sdsPermissaoFuncao, &sdsNota, &sdsItens, &sdsValorPorNCM,
      &sdsMovtoImpostos;
  // the rights of a group to menus (cdsGrupoMenu follows the group list)
  TSQLDataSet &sdsGrupoMenu;
  // free statements of the server operations
  TSQLDataSet &sdsConsultaLoc, &sdsConsultaLoc1;

  // The module's own client datasets, on its own providers.
  data::ClientDataSet cdsDefault{QStringLiteral("cdsDefault")};
  data::ClientDataSet cdsPermissaoMenuA{QStringLiteral("cdsPermissaoMenuA")};
  data::ClientDataSet cdsPermissaoFuncao{QStringLiteral("cdsPermissaoFuncao")};
  data::ClientDataSet cdsNota{QStringLiteral("cdsNota")};
  data::ClientDataSet cdsItens{QStringLiteral("cdsItens")};
  data::ClientDataSet cdsValorPorNCM{QStringLiteral("cdsValorPorNCM")};
  data::ClientDataSet cdsMovtoImpostos{QStringLiteral("cdsMovtoImpostos")};

  QString Tipo_Campanha;
  int Nro_Campanha = 0;
  int iPvIDSessao = 0;  // session handed to the sibling libraries (none in the desktop tool)
  int iPvUsuarioFuncao = -1;
  int EmpresaA = -1, RevendaA = -1;
  QStringList sPvPromocoes;
  int iPvEmpresaPromocaoAnt = -1, iPvRevendaPromocaoAnt = -1;
  TDateTime tLcDataPromocaoAnt = 0;
  bool bpvUsaPrecoMarkUp = false;
  QString sPvDepartamentoPromocaoAnt;
  bool bPvUsarPctAcrescPartilha = false, bPvExcluirFCPBasePisCofins = false, bPvExcluirICMSBasePisCofins = false;
  bool bPvEclICMSDiferBasePisCofins = false, bPvIsentoCalculaPisCofinsZFM = false, bPvEhZonaFrancaManaus = false;
  int iPvIndicadorPresenca = 0;
  QString sPvConsumidorFinal;
  bool AtendeLigacao = false;
  int DDDLigacaoTelefonica = 0, NroLigacaoTelefonica = 0;  // the call being answered
  bool bPbFormularioEhNFe = false;
  QString sPbSerieNFe, sPbSerieNFeContingencia, sPbDepartamentoPromocao;

  // Dataset hooks, statement cache (kept whatever the statement's length) and field defaults.
  void SetaConexao(TSQLConnection &Conexao) override;

  // Initialises the sibling libraries VODidad01 and DOVodir01; false when either refuses.
  // pVersaoDll: VODidad01's version, then " e DOVodir01.dll " and DOVodir01's when that refused.
  bool CriadmServer(QString &pVersaoDll);
  void DSServerModuleDestroy();  // finalises both libraries; never raises
  void FinalizaGeral01() {}

  // --- consolidation of an incoming invoice (modules/stock/consolidation) ---
  // Data packets travel as client datasets: poNota names the invoice by its first record's key and,
  // on success, becomes a copy of cdsNota; poNCMsDaDI holds the import declaration's NCM rows and is
  // never changed. True when the run went to its end; false after a stop, reported through
  // cbPfMensagem with pNotaEntradaErro raised (it is never lowered here). Whatever the way out, an
  // open transaction of the shared connection is rolled back and the run's working state released.
  bool ValidaItensNotaEntrada(data::ClientDataSet &poNota, const data::ClientDataSet &poNCMsDaDI, bool GravarDados,
                              bool ImprimeNota, bool EstPecas_ST, bool Soma_FretePF_ICMRet, bool PedeCodTributacao,
                              int Tipo_Desconto, double Margem_Lucro, bool Nota_Devolvida, bool Conferencia,
                              double TotMercadoria_devol, bool UsarEstesVlrsICMSRet, bool CalculaICMSRetARessarcir,
                              bool UsarEstesVlrsICMSNormal, bool UsarEstesVlrsPisCofins, bool UsarEsteVlrFreteRateio,
                              bool UsarEstesVlrsICMSOutros, bool UsarBasePisCofinsInformada,
                              bool UsarEstesVlrsICMSRetRecol, bool &pNotaEntradaErro, TDBXCallback *cbPfMensagem,
                              bool UsarCustoMedio, bool PAjustarDiferencas, double AliqICMSDiferRev);
  // ICMS of an amount of freight, insurance, charges or packaging under a tax code of the current
  // company (the code's row read on sdsAux): the result, and the exempt, other, base and
  // reduced-base difference with the substitution flag through the out-parameters; all 0 (false)
  // without the code's row. PArredonda "N" cuts to cents instead of rounding.
  double CalculaICMSFSEE(const QString &PArredonda, const QString &PBCReduz, double PValor, double PAliq_ICMS,
                         int PCodtributacao, double &PValIsento, double &PValOutros, double &PValBase,
                         double &PICMS_Reduzido, bool &PSubstituicao);
  // To cents with the small upward bias when PTipoArredondamento is "S", otherwise cut.
  double ArredondaUmValor(const QString &PTipoArredondamento, double PValor);
  // ALIQ_FCP_ST of a CFOP of the company and dealership for the supplier's state; 0 without a row.
  double BuscaAliquotaFCPSTARecolher(int pEmpresa, int pRevenda, int PCFOP, const QString &PUFFornecedor);
  // The header's PIS and COFINS under substitution prorated by the goods over the items of cdsNota's
  // invoice that have a PIS (COFINS) base; the first such item takes what the rounding left. The
  // key parameters are not read: the header dataset names the invoice.
  void RateioPisCofinsST(double PNumeroNF, const QString &PSerieNF, const QString &PTipoTransacaoNF, int PContadorNF,
                         double PTotalMercadoria, double PBasePisST, double PValorPisST, double PBaseCofinsST,
                         double PValorCofinsST);
  // A state's ICMS rate as text ("###,###,##0.00" in the process's settings; "0,00" without the
  // state): the imported goods' rate for POrigem other than 0, else the state's own rate for the
  // dealership's state and the national goods' rate for another.
  QString RetornaAliqICMSEstadual(const QString &PUF, int POrigem);
  // The ICMS rate difference of an item between the interstate and the dealership's rate, by the
  // dealership's state (or MG/SP's plain difference when PDiferMGSP is "S").
  double CalculaDiferICMSReduzido(double PValorItem, double PAliqICMSInterItem, double PAliqICMSDiferRev,
                                  double PVlrFSEE, double PValICMSRetido, const QString &PDiferMGSP);

  // Sends an error report (PForm, PMens, PSQL, PEmesage and the three numbers as decimal text) to
  // the client through cbPfMensagem; PDataHora does not travel.
  void MensagemErro(const QString &PForm, const QString &PMens, const QString &PSQL, const QString &PEmesage,
                    int PUsuario, int PEmpresa, int PRevenda, const QString &PDataHora, TDBXCallback *cbPfMensagem);

  // "DLL pasta Client <folder>" and one "name|last write (UTC)" line per library beside the
  // executable.
  QString ListaDLL();
  void FechaSds(const QString &pNomeSds);  // the dataset must be one of the module's
  // True drops the menu dataset's after-open key marking, false puts it back.
  void SetsdsMenuAfterOpen(bool pbNulo);

  // After-open routine of the menu dataset (key MENU, ICONE never written).
  static void sdsMenuAfterOpen(data::ClientDataSet &Campos);

  // The web host's modal form of this module (core/ponte/PonteWeb.h).
  int ShowModalQuor();

  // Numbering over GER_NUMERADOR, after handing the context to VODidad01: on the shared
  // connection, or inside the caller's transaction on PConexao (Tran).
  qint64 BuscaProximoNumero(int PEmpresa, int PRevenda, const QString &PTabela, const QString &PCampo,
                            TDBXCallback *cbPfMensagem, int PIncremento);
  qint64 BuscaProximoNumeroTran(data::Connection &PConexao, int PEmpresa, int PRevenda, const QString &PTabela,
                                const QString &PCampo, int PIncremento);
  // The date-time of VODidad01 (default: TdmConexao::DataHora) in the default date-time format.
  QString DataHoraBD(bool DataBanco, bool FusoHorario);
  // The database's date, time dropped, in the default date-time format (Oracle's text is read as
  // day/month/year).
  QString DataBD();
  // One unread internal message, written by VODidad01.
  void GravaMensagem(int UsuarioOrigem, int UsuarioDestino, const QString &Assunto, const QString &Mensagem);
  // The poll of the current user (the context's, not pUsuario): unread messages, approvals to give
  // (never in an automatic-login process) and answers to requests. Flags are only ever set, except
  // that automatic login clears pAbreAutoriza and a user who opens approvals by hand (screen kind
  // "M") gets both approval flags cleared. Database errors raise.
  void IntervaloMsgTimer(int pUsuario, bool &pAbreMensagem, bool &pAbreAutoriza, bool &pAbreSolicita);

  // --- menu and function permissions ---
  // The user's menus (MENU, EMPRESA, REVENDA) or functions (USUARIO, FUNCAO), read into the
  // module's own dataset, which the answer is; it stays valid until the next call.
  const data::ClientDataSet &PermissaoMenuA(int pUsuario);
  const data::ClientDataSet &PermissaoFuncaoA(int PUsuario);  // also sets iPvUsuarioFuncao
  // User 0 holds every function. PermissaoFuncao asks the database each time, the Server form
  // keeps the user's functions in the module's own cache.
  bool PermissaoFuncao(int PUsuario, int PFuncao);
  bool PermissaoFuncaoServer(int PUsuario, int PFuncao);
  // False when the user holds the function, else whether the user has a financial origin; false
  // on any failure. Company and dealership are not used.
  bool ValidaFuncao(int iPfEmpresa, int iPfRevenda, int iPfUsuario, int iPfFuncao);
  // Title maintenance by document type ("CH", "AD", "CR", "CP", "CT", any case): the answer of the
  // title's function, or of the other-dealership function when that flag is set, with the lines
  // of the functions missing in sPfMsge. Other types answer bPfBotaoHabilitado with no message;
  // a failing query answers false.
  bool PermiteAlterarPorTipoDocumento(const QString &sPfTipoDocumento, const QString &sPfPagarReceber,
                                      bool bPfBotaoHabilitado, bool bPfManutencaoTitulo, bool bPfManutencaoOutra,
                                      int iPfUsuario, bool &bPfExistemFuncoesComplementares, QString &sPfMsge);

  // --- dealership e-mail and logo ---
  // An HTML mail with the current dealership's general mail settings: from EMAIL_AGENDA (named
  // after the consultant, word by word capitalised, when one is given), reply-to pEmailResposta or
  // EMAIL_AGENDA, blind copies pEmailCopia, the file pAnexo attached when given. Never raises for a
  // failure (a false answer of the sender included): the dealership's return user, when set, gets
  // the internal message "Erro ao enviar e-mail" with the reason.
  void EnviaEmail(const QString &pAssunto, const QString &pMensagem, const QString &pDestinatario,
                  const QString &pAnexo, const QString &pEmailResposta, const QString &pEmailCopia,
                  const QString &pNomeConsultor);
  // "<html><body>" + pConteudo + "<h1> </h1>" + the dealership's logo as an inline JPEG image +
  // "</body></html>".
  QString RetornaLogoCorpoEmail(int pEmpresa, int pRevenda, const QString &pConteudo);

  // --- the web API ---
  // One request to the web API (PUrl: the full address), authenticated as the logged user with
  // the password already in the context, or plain (PAjustaCodificacao: the body in UTF-8). The
  // request and the answer go to the SQL monitor when it is active. Failures raise (EErroHTTP).
  QString RequisicaoJSON(const QString &PUrl, const QString &PTipo, const QString &PCorpo, bool PAjustaCodificacao,
                         bool PAutenticaQuorDMS);
  QString TrataRetornoQuorDMS(const QString &PRetorno);
  // Posts one application-log record, authenticated; the answer is not read, failures raise.
  void GravaSisLogAsync(int PEmpresa, int PRevenda, int PUsuario, int PProcesso, int POperacao, int PSeveridade,
                        const QString &PDescricao);
  bool MonitorAtivo();
  void RegistraMonitor(const QString &sPfRegistro);  // nothing when the monitor is off

  // The field helpers come from udmGeral::TCamposDoModulo, as on the client module.
  // The first value of pCmd, sent as written on the shared connection.
  QString SelQueryStr(const QString &pCmd);
  int SelQueryInt(const QString &pCmd);

  // --- working calendar (GER_CALENDARIO of the context's company and dealership unless given) ---
  // A day counts 1 when "N", PEC_PARAMETRO.VALOR_MEIO_TURNO when "1" or "2" (0 without a row),
  // else 0. A month without calendar rows sends error 2043 through cbPfMensagem and counts 0.
  double DiasUteisA(int Mes, int Ano, TDBXCallback *cbPfMensagem);
  double DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano, TDBXCallback *cbPfMensagem);
  // Working days from pDataIni to pDataFim (texts in the default format); 0 when a month of the
  // period has no calendar rows.
  double DiasUteisB(const QString &pDataIni, const QString &pDataFim);
  double DiasUteisC(const QString &DataRef);  // the value of that day; 0 without a row
  // Minutes of the non-working days between the dates (1440 each; the processing date's row counts
  // only up to DataFim's time); national holidays ("R") are left out when CAC_PARAMETRO says so.
  int NroFeriados(const QString &DataIni, const QString &DataFim);

  // --- passwords, login values and calendar-based dates ---
  // The typed password against the user's stored one, both upper-cased: stored passwords were
  // always checked without regard to letter case. False when the user has no row.
  bool ValidaSenhaUsuario(int PUsuario, const QString &PSenha);
  // Records the login address (bound, never pasted), clears the wrong-password count and loads
  // the user's extension, salesman and department, modality, mechanic and the dealership's brand
  // kind into the context, then answers the six context values. Any failure ends it silently:
  // what was already set stays and the var arguments are left as they came.
  void AtualizaVarLogin(int pUsuario, int pEmpresa, int pRevenda, const QString &pIP, QString &pRamalUsuario,
                        QString &pModalidade, QString &pTipoMarca, int &pVendedorUsuario, int &pDepartamentoUsuario,
                        int &pMecanicoUsuario);
  // The workshop's factory-warranty customer and scheduling days of the context's company and
  // dealership, and the four scheduling dates counted in working days after the processing date.
  // Fewer than 15 working days registered: the calendar message, pBuscarDados false and the
  // dates left as the context holds them. Dates travel as text in the default format.
  void AtualizaParametros(int &pClienteOSGarantiaFabrica, int &iDiasLembrar, int &iDiasPreAgendado,
                          int &iDiasToleranciaPre, int &iDiasToleranciaLem, bool &pBuscarDados, QString &pDataLembrar,
                          QString &pDataPreAgendado, QString &pDataToleranciaPre, QString &pDataToleranciaLem,
                          TDBXCallback *cbPfMensagem);
  // DataBase plus NroDias, moved past every holiday ("F") that follows in the calendar.
  QString CalculaDataValidade(int Empresa, int Revenda, int NroDias, const QString &DataBase);

  // --- CRM contacts ---
  // Writes one open CAC_CONTATO row and answers its number. Refusals (recent questionnaire
  // answer, salesman without department, campaign over, full quota with no later working day)
  // raise dialogs::SilentAbort, after an "mtError" message through cbPfMensagem except for the
  // recent answer, which raises udmGeral::EContatoRecusado. Nothing is written before the insert.
  int GravaContatoCampanha(int Empresa, int Revenda, int Cliente, int Campanha, int Vendedor,
                           TDBXCallback *cbPfMensagem, const QString &Descricao, const QString &Origem,
                           int pTipoRevisaoServico, const QString &pChassi, int pTipoContato, int pSubTipoContato,
                           int Ano_Agenda, int Mes_Agenda, int pFormaContato, int pOrigemTrafego,
                           int pPeriodoRespostaQues, const QString &pQuestionarioResp,
                           const QString &pDataInicialContato, int pContatoReparoPendente,
                           int pEmpresaReparoPendente, int pRevendaReparoPendente);
  bool MostrarCampanhas();
  void SetaNroCampanha(int NroCampanha, const QString &TipoCampanha);
  int BuscaNroCampanha(QString &TipoCampanha);

  // One new contact per customer of pClientes among salesmen (see udmGeral::TDistribuicao).
  // Customers refused silently by the writer are skipped; the counts of contacts written and of
  // customers skipped are told through cbPfMensagem at the end. Other refusals and errors stop
  // the distribution; contacts already written stay.
  void DistribuiContatos(data::ClientDataSet &pClientes, data::ClientDataSet &pcdsVenCliente,
                         data::ClientDataSet &pVeiculos, const udmGeral::TDistribuicao &Parametros,
                         TDBXCallback *cbPfMensagem);

  // Post-sale contacts through VODidad01; Conexao is not used by the opening.
  void GravaContatoPosVenda(data::Connection &Conexao, int Empresa, int Revenda, int Cliente, int Contato, int Usuario,
                            const QString &Tipo, const QString &Banco, const QString &TipoServicoOS,
                            const QString &TipoVeiculo, const QString &pChassi);
  void FechaContatoPosVenda(data::Connection &Conexao, int Empresa, int Revenda, int Contato, const QString &Banco,
                            int TipoPesquisa);
  void SetaLigacaoTelefonica(int DDD, int Numero);
  // Closes the customer's latest telephone contact of that number and records the closing
  // providence (numbered per contact; a number taken meanwhile by another writer is retried).
  void FechaContatoLigacaoTel(int Empresa, int Revenda, int Cliente, int Contato, int DDD, int Telefone,
                              const QString &Origem);
  bool UtilizaIntegracaoCentralTelefonica();
  // 1, 2 or 3 by the working hours since DtaContato against CAC_PARAMETRO's alert hours, for
  // status 1 and 2; any other status unchanged.
  int BuscaStatusLeads(int Status, const QString &DtaContato);
  int BuscaVendedorPorUsuario(int Empresa, int Revenda, int Usuario, int &Departamento);
  int BuscaUsuarioPorVendedor(int Empresa, int Revenda, int Vendedor);
  // Name of another customer (principal or without dependant kind) with that e-mail or phone.
  // Phone parts must be digits (refused otherwise); empty when none.
  QString Procura_Email(const QString &email_casa, const QString &email_trabalho, int CodCli);
  QString Procura_Telefones(const QString &ddd, const QString &telefone, const QString &dddcelular,
                            const QString &celular, int CodCli);
  QString BuscaNomeCliente(int Cliente);
  int BuscaUsuarioResgate(int iPfEmpresa, int iPfRevenda, int iPfUsuario);  // through QDCRM01
  int iPvSessaoCRM = 0;  // session number of the CRM library (none in the desktop tool)
  // Work orders are closed per request: brand "SCA" with OFI_PARAMETRO.ENCERRAR_OS_POR_SOLICITACAO
  // "S" for the context's company and dealership; false without a row or on a database error.
  // Reads only the context and the shared connection.
  static bool EncerrarOSPorSolicitacaoScania();

  // --- approvals, billing and user limits ---
  // The latest request of the contact and function (of the condition when Condicao >= 0, for the
  // amount when Valor_aprovacao > 0): 0 none, 1 waiting, 2 refused ("N", "C"), 3 approved ("S",
  // "B"); Aprovacao gets its number (0 when none or an unknown answer). Database errors raise.
  int BuscaSituacaoAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int &Aprovacao, int Condicao,
                             double Valor_aprovacao);
  // Billing another customer than the sale's: 0 the same customer or no advance condition among
  // the payment forms; else by the approval of function 368: 1 none, 2 waiting, 3 refused,
  // 4 approved. Nro_os <= 0: a counter sale (Contato is the attendance).
  int ValidaClienteFaturamento(int Empresa, int Revenda, int Contato, int Nro_os, int ClienteFat,
                               const QString &Tipo_Servico_os);
  // False (blocked) when a return of the contact leaves its original invoices at a zero total in
  // a dealership that does not allow zeroed orders.
  bool BloqueiaCondicaoZerada(int pContato);
  int BuscaGerenteUsuario(int PUsuario);  // 0 when none

  // --- loyalty cost of Ford parts (udmGeralFidelidade.cpp) ---
  // The dealership's purchase cost of a part of the brand "FORD" (0 for other brands or a part
  // not found), unrounded: the cash price less its discount group's discount (the single-phase
  // one when both PIS and COFINS bases are 0), times the replacement-cost factor of FOR_PARAMETRO,
  // less the loyalty and the batch percentages, without IPI. pGeral reads the part, the Ford
  // parameters and the discount groups from a cache loaded once per company and dealership;
  // changes made meanwhile are not seen there.
  double CalculaCustoFidelidade(int PEmpresa, int PRevenda, int Codigo_Interno, double Perc_Lote, bool pGeral);
  // Each row of pCds (ITEM_ESTOQUE, DESCONTO_1..5) gets VAL_UNITARIO (batch 0, only while the
  // context's brand is "FORD") and CUSTO_MEDIO_CALC, CUSTO_TOTAL, PUBLICO, CUSTO_REPOSICAO and
  // LUCRO at the batch percentages DESCONTO_1 to DESCONTO_5, rounded to cents, for the context's
  // company and dealership. The rows are changed in place without a change log.
  void CalculaCustoFidelidadeDataset(data::ClientDataSet &pCds);
  // The bulk cache of CalculaCustoFidelidade, for EmpresaA and RevendaA.
  std::unique_ptr<data::ClientDataSet> cdsPvItemEstoque, cdsPvForParametro, cdsPvGrupoDesconto;

  // --- customer credit ---
  // The credit rule set of the integration module on the shared connection (codes 0 to 13).
  int VerificaCreditoClienteA(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente,
                              int Status, const QString &Tipo_Servico_OS, const QString &DataProcessamento,
                              const QString &BancoDados, const QString &pParcelas);
  // The open term exposure of the customer (or its group) against its limit, for the context's
  // company, dealership and processing date (DataProcessamento and BancoDados are not read):
  // 14 when the block is not "0" and dPfTotPrazo exceeds the limit; the rule set decides
  // otherwise (and with Status 4, whose answer 4 wins over 14). dPfTotVencido: the overdue amount.
  // Database errors raise; the wait cursor shown meanwhile goes on every path.
  int VerificaCreditoClienteB(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente,
                              int Status, const QString &Tipo_Servico_OS, const QString &DataProcessamento,
                              const QString &BancoDados, double &dPfTotPrazo, double &dPfTotVencido,
                              const QString &pParcelas, bool pConsideraContatoAtual);
  // Open receivables by month (MES, VALOR, SALDO; earliest month first) of the customer, or of the
  // group when pGrupo >= 1, into pDatset. False when no month was listed or on any error.
  bool ValorTitulosAbertoMensal(data::ClientDataSet &pDatset, int pCliente, int pGrupo);
  // Counter sales, workshop orders and budgets agreed but not invoiced, by FIN_PARAMETRO's switches
  // (and the marketplace of a FORD dealership); pGrupo other than 0 takes the group's customers.
  double BuscaValoresNaoFaturados(int pCliente, int pGrupo, int pcontato, bool pConsideraContatoAtual);

  // --- credit analysis (web API) and the credit-limit queue ---
  // With the check flag and the dealership's analysis on (GER_INTEGRA_DEPS.ATIVO "P" or "H"),
  // asks the web API, authenticated, for the customer's analysis at the requested limit; the
  // answer goes to sPfRetorno (upper case, "|" as a line break, no double quotes) and approves
  // when it holds "OK CLIENTE". A failed request appends " " and its message and answers false.
  // Otherwise true with sPfRetorno as it came.
  bool ConsultarAnaliseCreditoDeps(int piEmpresa, int piRevenda, int piCliente, double dPfLimiteRequisitado,
                                   QString &sPfRetorno, bool bPfVerificarUtilizaIntegracao);
  // With the check flag and REN_PARAMETRO.UTILIZA_PLR_API "S", queues the customer in
  // REN_LIMITE_CREDITO (a customer already there is queued again). Database errors raise.
  void GravaLimiteCredito(int piEmpresa, int piRevenda, int piCliente, bool pbVerificaUtilizaIntegracao);

  // --- balances of the parts kept under two taxations (modules/stock/parts/) ----------------
  // With TAplicacao::Bitributacao off nothing runs and the order operations answer true. The
  // balance statements carry the quantity with two decimals and are appended to the process log
  // before they run; their database errors reach the caller.
  void SomaQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                            const QString &SerieNotaFiscal, const QString &TipoTransacao,
                                            int Contador, int ItemEstoque, int OrdemItemNf,
                                            double quantidadeDevolvida);
  void SubtraiQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                               const QString &SerieNotaFiscal, const QString &TipoTransacao,
                                               int Contador, int ItemEstoque, int OrdemItemNf,
                                               double quantidadeUtilizada);
  // A budget line used ("S": its allocated quantity, as a whole number, leaves the batch) or
  // released (any other text: it comes back). Always true.
  bool Orcamento_OperacoesNaPecPecaDuasTrib(int Empresa, int Revenda, int Contato, int NroOrcamento,
                                            int NroSolicitacao, int NroLancamento, int ItemEstoque,
                                            const QString &TipoOperacao);
  // A part returned from a workshop order goes back to its batch; false when anything failed.
  bool DevolveItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento,
                     double Quantidade);
  // Order lines removed (NroLancamento 0: every line of the request): what they still hold goes
  // back to the batches and their bindings are deleted; false when anything failed.
  bool ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento);

 private:
  void AtualizaTAplicacaoDLL(data::Connection &Conexao);
  bool inicializado_ = false;
};

class TdmGeral : public TModuloCliente, public ServicosGerais::TLogLgpd, public udmGeral::TCamposDoModulo {
 public:
  explicit TdmGeral(QObject *Owner = nullptr);
  ~TdmGeral() override;

  // The client datasets, each bound by name to the server module's provider (made in the .cpp from
  // one list; a name missing here or there does not compile).
  // bound to the server module's "dsp<X>" of the same suffix
  data::ClientDataSet &cdsEmpresa, &cdsRevenda, &cdsDBVersao, &cdsDepartamento, &cdsMarca, &cdsEstado,
      &cdsTipoVia, &cdsUsuarioCon, &cdsGrupo, &cdsGrupoCon, &cdsRevendaCon, &cdsCalendario, &cdsGerente,
      &cdsFuncao, &cdsCodigoTributacao, &cdsObservacaoPadrao, &cdsImpressora, &cdsMotivo, &cdsMenu,
      &cdsCategoriaCli, &cdsLogSistema, &cdsPermissaoMenu, &cdsRomaneioUsuario, &cdsFormularios,
      &cdsItemGPDesconto, &cdsAprovacao, &cdsConRevenda, &cdsAprovacoes, &cdsConAprovacao, &cdsFuncaoUsuario,
      &cdsConsUsuario, &cdsRevendaAtual, &cdsItemEstoque, &cdsCFOP, &cdsItemRevenda, &cdsPecasPedido,
      &cdsContatosPen, &cdsMensagem, &cdsTolerancia, &cdsConCaixa, &cdsMntNumerador, &cdsUsuarioConFunc,
      &cdsLogErro, &cdsUsuarioRevendaCon, &cdsUsuarioMenuCon, &cdsLogCadastro, &cdsLogItem, &cdsDefault,
      &cdsConPortaria, &cdsCadDepartamento, &cdsConDepartamento, &cdsPermissaoMenuRev, &cdsDocumento,
      &cdsConCampanha, &cdsUsuarioMenu, &cdsUsuario, &cdsMntMenu, &cdsAgenda, &cdsConEstado,
      &cdsUsuarioConUsuLog, &cdsUsuarioConAlt, &cdsServidorNFe, &cdsUsuarioCon1, &cdsMotivo1,
      &cdsICMSSimplesNac, &cdsMntAprovacao, &cdsConPortariaVD, &cdsConsFornecedor, &cdslocacoes,
      &cdsLogReserva, &cdsConsultaOperacoes, &cdsCodigoTributacaoSai, &cdsCodigoTributacaoBonif,
      &cdsCSTCBSIBS, &cdsCSTIS, &cdsMarcaCumpas;
  // statements always sent by the client
  data::ClientDataSet &cdsUsuarioV, &cdsAux, &cdsConsulta, &cdsAuxMenu, &cdsConsultaLigacao,
      &cdsConsFuncaoUsuario, &cdsRevendaEIS, &cdsAuxiliar, &cdsDigitroStatus, &cdsBuscaCliente,
      &cdsDigitroAux, &cdsRealizaChamada, &cdsContatosAbertos, &cdsAcessoRapido, &cdsAprovAuto,
      &cdsPreparaCampos, &cdsAuxLogErro, &cdsUsuarioConfirmacaoEntrega;
  // bound to the server module's own providers, or in-memory datasets of their callers
  data::ClientDataSet &cdsPermissaoMenuA, &cdsPermissaoFuncao, &cdsGrupoMenu, &cdsPermissaoMenuB,
      &cdsGrupoCumpas;
  // bound to the server module's "dsp<X>" like the client datasets
  TSQLDataSetQuor &sdsAux, &sdsAgendaPesquisa, &sdsVerAprovacoes, &sdsDataHora, &sdsPosVenda,
      &sdsConPrecoCusto, &sdsMensagemRec, &sdsPecaSolicitada, &sdsAuxNum, &sdsEnviaMensagem, &sdsFunAux,
      &sdsPosVenda2, &sdsAuxLigacao, &sdsLogMenu, &sdsGravaPecaPendente, &sdsAAux, &sdsBAux, &sdsAuxiliar,
      &sdsDigitroAux, &sdsConsulta, &sdsDisponivel;

  QTimer tmrMensagemErro;  // 1000 ms, started by each error report, fires once per report

  QString Tipo_Campanha;
  QString sPvNomeUnitAnt;
  int Nro_Campanha = 0;
  int iPvUsuarioMenu = -1;    // user whose menu rights are cached
  int iPvUsuarioFuncao = -1;  // user whose function rights are cached
  int iPvUsuarioAnt = -1;
  int iPvEmpresaAnt = 0, iPvRevendaAnt = 0;
  QStringList sPvSkinList;
  QString sPvAplicacaoWeb;
  // The last error report received from server code.
  QString sPtForm, sPtMens, sPtSQL, sPtEmesage;
  int iPtUsuario = 0, iPtEmpresa = 0, iPtRevenda = 0;
  bool bPbNaoMostraTela = false;  // ConexaoOK shows no message
  bool bPbNotaEntradaERRO = false;
  QString sPbSelect;

  // Creates and binds the server module on the shared connection of the connection module and
  // initialises the sibling libraries (a refusal shows the version message and ends the program).
  void SetaConexao();
  TdmGeralServer &Servidor() const;

  // Opens the shared connection at start-up: driver by database kind, the version dataset, the
  // message callbacks, the SQL Server language and version, the Oracle instance version. Retries
  // once with the fallback drivers; false (with "[Erro 2004] ...") when that fails too.
  bool ConexaoOK();

  // The invoice-entry screens' consolidation: the header record of dtsNota's dataset goes to the
  // server as a packet (dtsItens is not read; the server reads the items from the database) and
  // comes back into that record, its six key fields untouched, without its after-post event. A
  // consolidated or cancelled header is refused without calling the server. Messages of this side
  // go to MsgFront; bPbNotaEntradaERRO starts false on each call.
  bool ValidaItensNotaEntrada(Controles::TDataSource &dtsNota, Controles::TDataSource &dtsItens,
                              Controles::TDataSource &dtsNCMsDaDI, bool GravarDados, bool ImprimeNota,
                              bool EstPecas_ST, bool Soma_FretePF_ICMRet, bool PedeCodTributacao, int Tipo_Desconto,
                              double Margem_Lucro, bool Nota_Devolvida, bool Conferencia, double TotMercadoria_devol,
                              bool UsarEstesVlrsICMSRet, bool CalculaICMSRetARessarcir, bool UsarEstesVlrsICMSNormal,
                              bool UsarEstesVlrsPisCofins, bool UsarEsteVlrFreteRateio, bool UsarEstesVlrsICMSOutros,
                              bool UsarBasePisCofinsInformada, bool UsarEstesVlrsICMSRetRecol, bool bPbUsarCustoMedio,
                              bool PAjustarDiferencas, double AliqICMSDiferRev, ZynUtils::TDlgFrontend &MsgFront);

  // Answers one message of server code (see udmGeral::TMessageCallback).
  ZynUtils::Json RespondeCallback(const ZynUtils::Json &Arg);
  void tmrMensagemErroTimer();
  // Records the error through cdsLogErro and shows it in TfrmMsgErro ("Aviso de Erro"); a row the
  // database refuses goes to the local failure file and the dialog still shows.
  void MensagemErro(const QString &PForm, const QString &PMens, const QString &PSQL, const QString &PEmesage,
                    int PUsuario, int PEmpresa, int PRevenda, TDateTime PDataHora);
  int ShowModalQuor();

  // Numbering and the database clock of the server module; the number request carries this
  // module's message callback.
  qint64 BuscaProximoNumero(int PEmpresa, int PRevenda, const QString &PTabela, const QString &PCampo,
                            int PIncremento);
  qint64 BuscaProximoNumeroTran(data::Connection &PConexao, int PEmpresa, int PRevenda, const QString &PTabela,
                                const QString &PCampo, int PIncremento);
  TDateTime DataHoraBD(bool DataBanco, bool FusoHorario);
  TDateTime DataBD();
  void GravaMensagem(int UsuarioOrigem, int UsuarioDestino, const QString &Assunto, const QString &Mensagem);
  void IntervaloMsgTimer(int pUsuario, bool &pAbreMensagem, bool &pAbreAutoriza, bool &pAbreSolicita);

  double CalculaCustoFidelidade(int PEmpresa, int PRevenda, int Codigo_Interno, double Perc_Lote, bool pGeral);
  void CalculaCustoFidelidadeDataset(data::ClientDataSet &pCds);

  // MDataSet's persistent fields from the result of sPfComando, opened on cdsPreparaCampos.
  void PreparaCamposSds(const QString &sPfComando, data::ClientDataSet &MDataSet, bool pJaAberto);
  QString SelQueryStr(const QString &pCmd);
  int SelQueryInt(const QString &pCmd);
  // GER_REVENDA.DIR_ARQUIVOS of the dealership as stored: empty when the row or the folder is
  // missing. A failed read raises.
  QString DirArquivosRevenda(int Empresa, int Revenda);

  // --- grid text export, dealership e-mail and logo, small lookups ---
  // Writes the visible columns of the grid (captions, then one line per row of its dataset, each
  // value followed by ";") to PDiretorio + PArquivo + "." + pExtensao (".txt" without one), in
  // Windows-1252 with CR LF. The dealership's files folder becomes its export folder; a folder
  // without a final separator gets one. Without a folder the export-file chooser asks for the
  // path. A missing path or a file that cannot be created is told as a warning and ends it.
  void GeraTexto(DBGridZyn::TDBGridZyn &grdAux, const QString &PArquivo, const QString &PDiretorio,
                 const QString &pExtensao);
  void GeraTexto(DBGridZyn::TDBGridZyn &grdAux, const QString &PArquivo);  // the export folder
  void GeraTexto(const QString &PExtensao, DBGridZyn::TDBGridZyn &grdAux, const QString &PArquivo);
  // See the server module.
  void EnviaEmail(const QString &pAssunto, const QString &pMensagem, const QString &pDestinatario,
                  const QString &pAnexo, const QString &pEmailResposta, const QString &pEmailCopia,
                  const QString &pNomeConsultor);
  QString RetornaLogoCorpoEmail(int pEmpresa, int pRevenda, const QString &pConteudo);
  // The JPEG file fitted into largura x altura on black, stored in the blob field NomeCampo of the
  // current row of cds (put into edit when browsing). Nothing without a current row; a missing
  // file is told ("Arquivo não encontrado.").
  void ReduzImagemJPG(const QString &CaminhoArquivo, int altura, int largura, data::ClientDataSet &cds,
                      const QString &NomeCampo);
  // Keeps digits, the letters a to z in either case and "_.@-"; drops everything else.
  static QString RemoveCaracterEspecialEmail(const QString &Email);
  // Tells the web API that an invoice of a batch import was cancelled; true when it answers
  // "true", false on any failure.
  bool CancelaNotaEntradaLoteXml(const udmGeral::NotaFiscalModel &request);
  // DIR_ARQUIVOS of the dealership; the executable's folder when the row has none; empty without
  // the row.
  QString BuscaDirArquivo(int pfEmpresa, int pfRevenda);
  QString ObterDirFotoVei(int pEmpresa);  // GER_EMPRESA.DIR_FOTO_VEI; empty without the row
  double BuscaCpfVendedor(int pfEmpresa, int pfRevenda, int pfVendedor);  // 0 without the row
  // Oracle only: the server has LISTAGG and some dealership has a trade name.
  bool UsaListag();

  // The personal-data (LGPD) log: documents collected by key and sent whole to the web API.
  void CriaLogLgpd(int Key) override;
  void AdicionaLogLgpd(int Key, int PEmpresa, int PRevenda, int PUsuario, int PCliente, const QString &PProcesso,
                       const QString &PTipoDeInformacao, const QString &PInstituicao, const QString &PCnpj,
                       const QString &PJSONDadosEnviados) override;
  QString MontaDadosEnviadosLgpd(const QString &PNome, const QString &PEndereco, const QString &PCidade,
                                 const QString &PBairro, const QString &PUF, const QString &PCep,
                                 const QString &PTelefone) override;
  bool EnviaLogLgpd(int Key) override;
  // The customer number the web API knows for CPF (authenticated GET); 0 when none or on failure.
  int BuscaCodCliente(const QString &CPF) override;
  uGerLogLgpdClasses::TColecaoLogLgpd LogContainer;

  void FinalizaGeral01();
  QString ListaDLL();
  void SetsdsMenuAfterOpen(bool pbNulo);

  // --- menu and function permissions ---
  // The current user may open the menu (in some company and dealership, or in this one): always
  // for group 0 and for the always-visible menus. The user's menus are cached per user and read
  // again whenever the cache is empty.
  bool PermissaoMenu(int TagMenu);
  bool PermissaoMenu(int TagMenu, int empresa, int revenda);
  bool PermissaoFuncao(int PUsuario, int PFuncao);  // cached per user; user 0 holds every function
  bool ValidaFuncao(int piEmpresa, int piRevenda, int piUsuario, int piFuncao);
  bool MenuAtivo();                  // menu 56950 is in the catalogue
  void GravaLogAcessoMenu(int Menu);  // the current user opened the menu; never fails its caller
  bool PermiteAlterarPorTipoDocumento(const QString &psTipoDocumento, const QString &psPagarReceber,
                                      bool pbBotaoHabilitado, bool pbManutencaoTitulo, bool pbManutencaoOutra,
                                      int piUsuario, bool &pbExistemFuncoesComplementares, QString &psMsge);
  // " [and] <psCampoTransacao> in ('A','B')" for the sale transactions the user (else the user's
  // group) may use; empty when no list applies. psCampoTransacao must be a column name (an alias
  // may qualify it). A failing query raises with the connection's message.
  QString TransacoesPermitidasGrupoUsuario(int piUsuario, const QString &psCampoTransacao, bool pbIncluirAndNoWhere);
  // Whether every code of psTransacoes (cut at each blank) is a whole code of the user's list;
  // the first refused one is named in an error dialog when pbMostratrMensagem.
  bool ValidaTransacaoGrupoUsuario(int piUsuario, const QString &psTransacoes, bool pbMostratrMensagem,
                                   const QString &psComplementoMsg);

  // --- the web API ---
  // As the server's, and: the first authenticated call reads and deciphers the user's stored
  // password into the context; PMemoryRetorno (authenticated calls) receives the answer instead.
  QString RequisicaoJSON(const QString &PUrl, const QString &PTipo, const QString &PCorpo, bool PAjustaCodificacao,
                         bool PAutenticaQuorDMS, QIODevice *PMemoryRetorno = nullptr);
  // Without the double quotes around a JSON string answer, escaped line breaks made real.
  QString TrataRetornoQuorDMS(const QString &PRetorno);
  void GravaSisLogAsync(int PEmpresa, int PRevenda, int PUsuario, int PProcesso, int POperacao, int PSeveridade,
                        const QString &PDescricao);
  bool MonitorAtivo();
  void RegistraMonitor(const QString &sPfRegistro);

  // The external-login token (Base64 of the JSON) for the page, in the factory form when asked;
  // it carries the user's password, so it is a secret: never logged nor put on a command line.
  QString TokenExternalLogin(const QString &pathFrontend, bool Fabrica,
                             const ZynUtils::Json &data = ZynUtils::Json::object());

  // --- balances of two-taxation parts: forwards of the server operations ---------------------
  void SomaQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                            const QString &SerieNotaFiscal, const QString &TipoTransacao,
                                            int Contador, int ItemEstoque, int OrdemItemNf,
                                            double quantidadeDevolvida);
  void SubtraiQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                               const QString &SerieNotaFiscal, const QString &TipoTransacao,
                                               int Contador, int ItemEstoque, int OrdemItemNf,
                                               double quantidadeUtilizada);
  bool Orcamento_OperacoesNaPecPecaDuasTrib(int Empresa, int Revenda, int Contato, int NroOrcamento,
                                            int NroSolicitacao, int NroLancamento, int ItemEstoque,
                                            const QString &TipoOperacao);
  bool DevolveItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento,
                     double Quantidade);
  bool ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento);

  // --- web menus, the browser and the external-login token ---
  // The menu is among those the web API releases to the user here (the list is read once per
  // company, dealership and user); sets sPvAplicacaoWeb to the application serving it.
  bool MenuDisponivelWEB(int iPfMenu, int iPfMenuPai);
  // The user holds the menu with privilege "L" in the current company and dealership.
  bool ForcarAberturaMenuWEB(int iPfMenu);
  // True when the desktop must not open the menu itself: the web serves it (and the browser opens
  // when asked), or it exists only on the web (an error says so).
  bool VerificaMenuWebEAbreNavegador(int iPfMenu, bool bPfAbreNavegador, int iPfMenuPai);
  // Opens the web front end, logged in, on the page sPfMenu with the parameters (urlParams).
  void AbreMenuWeb(const QString &sPfMenu, const QStringList &sPfParametros);
  void AbrirNavegador(const QString &pURL, const QString &pParametros);
  bool AbrirWebControleMenus();      // the running area is switched to the web here: opened there
  bool QuorDMSWebDesatualizado();    // the front end's build is more than 10 days old; false on failure
  void ConfiguracaoMicrosoftOAuth2();

  // --- online QR payment ---
  // Opens the front end's payment page, logged in, with the payment in the token, and waits in a
  // modal window that stays responsive: every 2 s it asks whether the payment is complete, and
  // it ends then, when the user cancels, or when the installation's LIMITE_PAGAMENTO_ONLINE
  // (seconds, default 900) passes. The answer is whether the payment is complete at the end: with
  // pFrenteCaixa by CondicoesPosConnectPagamentoCompleto, otherwise by a completed item (status 3
  // or 5) of the contact. A negative valorCond is refused with a warning (false); a browser that
  // does not start is not waited for. Errors of the status query reach the caller.
  bool PagamentOnline(int empresa, int revenda, int contato, int cliente, const QString &TipoAtendimento,
                      const QString &TipoServicoOS, double valorTotal, double valorCond,
                      const QString &sPfSolicitacoesOs, bool pFrenteCaixa);

  // --- partner web portals (Avonale F&I, Itaú): opened with the data in the address ---
  QString BuscaURLAvonale(int pfEmpresa, int pfRevenda);  // empty unless the dealership uses it
  // Opens the portal for kind "I" (proposal), "S", "M", "OD" or "MD" with the salesman's CPF and
  // the store's CNPJ; a missing address or value is told in pfMensagem and answers false. Any
  // other kind opens nothing and answers true. pfMonitoracao is not used.
  bool IntegracaoFIAvonale(const QString &pfTipo, const QString &pfCnpjLoja, int pfVendedor, int pfEmpresa,
                           int pfRevenda, int pfProposta, bool pfMonitoracao, QString &pfMensagem);
  QString BuscaURLCrossSellItau(int pfEmpresa, int pfRevenda);
  QString BuscaURLLeadsItau(int pfEmpresa, int pfRevenda);
  // The cross-sell dashboard beside the lead-capture page, for the dealership's CNPJ, as manager
  // (pfUsuario other than 0) or master.
  bool IntegracaoItauPainelDeControle(int pfEmpresa, int pfRevenda, int pfUsuario, QString &pfMensagem);
  // The lead-capture page with the values given (texts not empty, numbers and dates above 0), in
  // a fixed order, each one percent-encoded. Nothing without the page's address; pfPossuiSeguro
  // is not used.
  void IndiqueItau(int pfEmpresa, int pfRevenda, const QString &pfDMS, const QString &pfIndicadorVenda,
                   const QString &pfMomentoAtendimento, const QString &pfCNPJPDV, const QString &pfCNPJCORBAN,
                   const QString &pfRazaoSocial, const QString &pfFantasia, const QString &pfMunicipio,
                   const QString &pfUF, double pfCPF, const QString &pfNome, const QString &pfTelefone,
                   const QString &pfEmail, TDateTime pfDataNascimento, TDateTime pfDataRenovacaoSeguro,
                   const QString &pfPossuiSeguro, int pfAno, const QString &pfMarca, const QString &pfModelo,
                   const QString &pfChassi, const QString &pfPlaca);
  // Has the desktop open the text (an address opens in the default browser): xdg-open, through
  // the launcher.
  void ExecutaShell(const QString &pfComando);

  std::unique_ptr<udmGeral::TListaMenus> ListaMenusQuorDMS;  // released menus of iPv*Ant
  std::unique_ptr<data::ClientDataSet> cdsPvMenuWeb;         // menus with privilege "L", by MENU

  // The company and dealership condition of the utility unit, unchanged.
  QString SQLEmpresaRevenda(const QString &PListaEmpresas, const QString &PCampoEmpresa,
                            const QString &PCampoRevenda, int Opcao);

  // --- working calendar: forwards (dates as text, the module's message callback) ---
  double DiasUteis(int Mes, int Ano);
  double DiasUteis(TDateTime DataIni, TDateTime DataFim);
  double DiasUteis(TDateTime DataRef);
  double DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano);
  int NroFeriados(TDateTime DataIni, TDateTime DataFim);

  // --- passwords, login values and calendar-based dates ---
  bool ValidaSenhaUsuario(int PUsuario, const QString &PSenha);
  // One more wrong password of the user on the processing date (the count starts again on each
  // new date); at pfLimiteSenhas the user is blocked from the context's address. Says how many
  // attempts remain, or that the user is blocked; false once blocked. Without the control
  // ("S" and a limit of 1 or more) only the warning, nothing counted, true.
  bool GravaSenhaErrada(int pfUsuario, int pfLimiteSenhas, const QString &pfUsaControleSenhas);
  void InicializaContagemSenha(int pfUsuario);  // clears the user's wrong-password count
  // False when pfNovaSenha equals one of the user's pfNroSenhas latest history rows (texts as
  // stored: callers pass the enciphered password).
  bool VerificaUltimasSenhas(int pfUsuario, int pfNroSenhas, const QString &pfNovaSenha);
  // Adds a history row dated by the database clock. pfSenha must be the enciphered password: a
  // text that does not decipher is refused, so no password in clear reaches the table.
  void GravaHistoricoSenha(int pfUsuario, const QString &pfSenha);
  // The server's, then the user's window skin.
  void AtualizaVarLogin(int pUsuario, int pEmpresa, int pRevenda, const QString &pIP, QString &pRamalUsuario,
                        QString &pModalidade, QString &pTipoMarca, int &pVendedorUsuario, int &pDepartamentoUsuario,
                        int &pMecanicoUsuario);
  void AtualizaParametros(int &pClienteOSGarantiaFabrica, int &iDiasLembrar, int &iDiasPreAgendado,
                          int &iDiasToleranciaPre, int &iDiasToleranciaLem, bool &pBuscarDados, TDateTime &pDataLembrar,
                          TDateTime &pDataPreAgendado, TDateTime &pDataToleranciaPre, TDateTime &pDataToleranciaLem);
  TDateTime CalculaDataValidade(int Empresa, int Revenda, int NroDias, TDateTime DataBase);
  // The connected database (DataBase and Oracle user, enciphered) is the one GER_EMPRESA of
  // company 1 marks as production; the first database that asks marks itself. Without the row
  // of company 1: false, nothing written.
  bool EhBaseDeProducao();

  // --- CRM contacts: forwards ---
  int GravaContatoCampanha(int Empresa, int Revenda, int Cliente, int Campanha, int Vendedor, const QString &Descricao,
                           const QString &Origem, int pTipoRevisaoServico, const QString &pChassi, int pTipoContato,
                           int pSubTipoContato, int Ano_Agenda, int Mes_Agenda, int pFormaContato,
                           int pOrigemTrafego, int pPeriodoRespostaQues, const QString &pQuestionarioResp,
                           const QString &pDataInicialContato, int pContatoReparoPendente,
                           int pEmpresaReparoPendente, int pRevendaReparoPendente);
  bool MostrarCampanhas();
  void SetaNroCampanha(int NroCampanha, const QString &TipoCampanha);
  int BuscaNroCampanha(QString &TipoCampanha);
  // pDataInicialContato 0 or less: no first contact date.
  void DistribuiContatos(data::ClientDataSet &pClientes, data::ClientDataSet &pcdsVenCliente,
                         data::ClientDataSet &pVeiculos, udmGeral::TDistribuicao Parametros,
                         TDateTime pDataInicialContato);
  void GravaContatoPosVenda(int Empresa, int Revenda, int Cliente, int Contato, int Usuario, const QString &Tipo,
                            const QString &Banco, const QString &TipoServicoOS, const QString &TipoVeiculo,
                            const QString &pChassi);
  void FechaContatoPosVenda(int Empresa, int Revenda, int Contato, const QString &Banco, int TipoPesquisa);
  void SetaLigacaoTelefonica(int DDD, int Numero);
  void FechaContatoLigacaoTel(int Empresa, int Revenda, int Cliente, int Contato, int DDD, int Telefone,
                              const QString &Origem);
  bool UtilizaIntegracaoCentralTelefonica();
  int BuscaStatusLeads(int Status, TDateTime DtaContato);
  int BuscaVendedorPorUsuario(int Empresa, int Revenda, int Usuario, int &Departamento);
  int BuscaUsuarioPorVendedor(int Empresa, int Revenda, int Vendedor);
  QString Procura_Email(const QString &email_casa, const QString &email_trabalho, int CodCli);
  QString Procura_Telefones(const QString &ddd, const QString &telefone, const QString &dddcelular,
                            const QString &celular, int CodCli);
  QString BuscaNomeCliente(int Cliente);
  int BuscaUsuarioResgate(int iPfEmpresa, int iPfRevenda, int iPfUsuario);
  // The telephony values kept by the server module.
  bool AtendeLigacao() const;
  void SetAtendeLigacao(bool Valor);
  int DDDLigacaoTelefonica() const;
  int NroLigacaoTelefonica() const;
  // After post of cdsRealizaChamada: apply; with the telephony switch on, copy the call's phone
  // (DDD_PESSOA, FONE_PESSOA) to the customer's person record.
  void cdsRealizaChamadaAfterPost(data::ClientDataSet &DataSet);
  static void cdsContatosAbertosAfterOpen(data::ClientDataSet &DataSet);  // change log off

  // --- registrations (udmGeralCadastros.cpp) ---
  // Every registration dataset logs its inserts and changes (before post) and its deletions
  // (after a good delete, from cdsLcDelete), the entry written with the record; a refused delete
  // brings the row back. Refusals show their warning and abort silently, the row left in edit.
  std::unique_ptr<data::ClientDataSet> cdsLcDelete;  // the row being deleted, as it was
  // The executive-information codes of the dealership being edited, set by its screen.
  int iPbEmpresaEIS = 0, iPbRevendaEIS = 0;
  // Edit masks of the dealership's fields for its screen: CNPJ digits and the blocking hours.
  static const QString MascaraCNPJ, MascaraHorario;

  void cdsMenuBeforePost(data::ClientDataSet &DataSet);    // an item with active sub-items stays active
  void cdsMenuBeforeDelete(data::ClientDataSet &DataSet);  // no sub-items, groups or users hold it
  // The next number must be above the greatest one already used by the numerator's column.
  void cdsMntNumeradorBeforePost(data::ClientDataSet &DataSet);
  static void cdsCodigoTributacaoReconcileError(data::ClientDataSet &DataSet, data::ReconcileError &E,
                                                data::UpdateKind UpdateKind, data::ReconcileAction &Action);
  void cdsGrupoAfterScroll(data::ClientDataSet &DataSet);
  void cdsGrupoMenuBeforeOpen(data::ClientDataSet &DataSet);
  void cdsGrupoMenuAfterInsert(data::ClientDataSet &DataSet);
  void cdsDepartamentoAfterInsert(data::ClientDataSet &DataSet);
  void cdsDocumentoAfterInsert(data::ClientDataSet &DataSet);
  static void cdsCadDepartamentoBeforePost(data::ClientDataSet &DataSet);
  static void cdsRomaneioUsuarioBeforePost(data::ClientDataSet &DataSet);

  // Companies and dealerships: the dealership list follows the company list; a new dealership
  // takes the defaults and the CNPJ root of the company's dealership 1.
  void cdsEmpresaAfterScroll(data::ClientDataSet &DataSet);
  void cdsEmpresaBeforePost(data::ClientDataSet &DataSet);  // logged only when it has dealerships
  void cdsRevendaBeforeOpen(data::ClientDataSet &DataSet);
  void cdsRevendaAfterInsert(data::ClientDataSet &DataSet);
  // CNPJ check digits, the same CNPJ root as every stored dealership of the company (error 2011),
  // the FlyChat fields when FlyChat is on; then the change log.
  void cdsRevendaBeforePost(data::ClientDataSet &DataSet);
  // In the transaction of the apply, and only when the row was applied: the e-commerce stamp when
  // its pricing changed, the executive-information link (unless the system is "NFE"), the head
  // office mark and the replication to the companies that duplicate this one. A failed statement
  // of the last two is told as an error; the row and the others stay.
  void cdsRevendaAfterPost(data::ClientDataSet &DataSet);

  // The link of a dealership to the executive-information register (EIS_REVENDA): the link that
  // pointed to company E, dealership R is cleared, then E/R is linked to EE/ER (nothing when
  // either is 0 or less), the register's company made once when missing.
  void LimpaRevendaEIS(int E, int R, int EE, int ER);
  void AtualizaRevendaEIS(int E, int R, int EE, int ER);
  // Stamps the database date-time on the integrated parts without e-commerce index, the active
  // integrated kits and the integrated groups of the current company and dealership.
  void AtualizaDataAlteracaoEcommerce();
  // The statement that copies the 306 replicated settings of dealership R of company E onto the
  // dealership of the same number of company Destino, for the database kind BancoDados.
  static QString SQLReplicaParametrosRevenda(const QString &BancoDados, int E, int R, int Destino);
  static const QStringList &ParametrosReplicados();  // the 306 columns, in statement order

  // --- approvals, billing and user limits (the server's, forwarded, and the client's own) ---
  int BuscaSituacaoAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int &Aprovacao, int Condicao,
                             double Valor_aprovacao);
  // The latest request of the contact and function was approved ("S") for exactly the values
  // asked for (each one above 0 compared within 0.001). With bPfVerificaTipoTela only users of
  // request screen "L" go on, and a request still waiting is shown and sets bPfAguardandoAprovacao.
  // No request, or a read that fails: false.
  bool SolicitacaoAprovada(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfFuncao, int iPfUsuario,
                           bool &bPfAguardandoAprovacao, double dPfVlrSolicitado, double dPfVlrSolicitadoMO,
                           double dPfPerSolicitado, double dPfPerSolicitadoMO, bool bPfVerificaTipoTela);
  // New request rows: the key fields still null take the posting dataset's own parameters
  // (Empresa, Revenda, Aprovacao, those it has); cdsAprovacaoBeforePost also dates the request.
  void cdsAprovacaoBeforePost(data::ClientDataSet &DataSet);
  void cdsMntAprovacaoBeforePost(data::ClientDataSet &DataSet);

  int ValidaClienteFaturamento(int Empresa, int Revenda, int Contato, int Nro_os, int ClienteFat,
                               const QString &Tipo_Servico_os);
  bool BloqueiaCondicaoZerada(int pContato);
  // Attendance ("B...") or workshop order ("O...") paid by conditions that are neither the
  // terminal's nor card conditions; any other type: 0.
  double ValorCondicoesNaoSaoCondicoesConnect(int pEmpresa, int pRevenda, int pContato,
                                              const QString &pTipoAtendimento, const QString &pTiposervicoOS);
  // Paid by terminal or card conditions; any other type: pValTorTotal.
  double ValorCondicoesPosConnect(int pEmpresa, int pRevenda, int pContato, double pValTorTotal,
                                  const QString &pTipoAtendimento, int pNroOS, const QString &pTipoServicoOS);
  // Every terminal or card payment form has a completed QR payment (status 3 or 5); false for
  // any other type or any failure.
  bool CondicoesPosConnectPagamentoCompleto(int pEmpresa, int pRevenda, int pContato, const QString &pTipoAtendimento,
                                            const QString &pTipoServicoOS);
  bool CondicaoReferenciaPagtoCartao(int pEmpresa, int pRevenda, int pCondicao);
  bool ValidaClienteBloqueadoParaDesconto(int Cliente);  // Cliente <= 0: false, nothing read
  void ValidaClienteBloqueadoParaDescontoAviso(int Cliente);

  // The approved value covers pValor, else a warning and false (pCondicao is not used).
  bool AutorizacaoLiberada(int pEmpresa, int pRevenda, int pAprovacao, int pCondicao, double pValor);
  int BuscaUsuarioAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int Aprovacao);  // 0 when none
  int BuscaGerenteUsuario(int PUsuario);
  // The user's minimum profitability, wholesale and retail (0 unless set above 0).
  void RentabilidadeMinAtacVarejPorUsuario(int iPfUsuario, double &dPfPerMargemMinRentAtacadoUsuario,
                                           double &dPfPerMargemMinRentVarejoUsuario);
  // The wholesale one for a department of modality "A", else the retail one.
  double RentabilidadeMinUsuarioDepartamento(int iPfUsuario, int iPfDepartamento);
  // The connected service of a new vehicle: only for brand "RENA" with the dealership's switch on.
  bool UtilizaServicoAutomatico(int AEmpresa, int ARevenda, bool AVeiculoNovo);
  QString RetornaCNPJAPlicacao();

  // --- customer credit (see the server module) ---
  int VerificaCreditoCliente(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente, int Status,
                             const QString &Tipo_Servico_OS, TDateTime DataProcessamento, const QString &BancoDados,
                             const QString &pParcelas);
  int VerificaCreditoCliente(int Empresa, int Revenda, int Contato, int Contador, int Nro_OS, int Cliente, int Status,
                             const QString &Tipo_Servico_OS, TDateTime DataProcessamento, const QString &BancoDados,
                             double &dPfTotPrazo, double &dPfTotVencido, const QString &pParcelas,
                             bool pConsideraContatoAtual);
  // pDatset gets a new dataset owned by this module, open on the months listed.
  bool ValorTitulosAbertoMensal(data::ClientDataSet *&pDatset, int pCliente, int pGrupo);
  double BuscaValoresNaoFaturados(int pCliente, int pGrupo, int pcontato, bool pConsideraContatoAtual);

  // --- credit analysis (web API) and the credit-limit queue: see the server module ---
  bool ConsultarAnaliseCreditoDeps(int piEmpresa, int piRevenda, int piCliente, double pdLimiteRequisitado,
                                   QString &psRetorno, bool pbVerificarUtilizaIntegracao);
  void GravaLimiteCredito(int piEmpresa, int piRevenda, int piCliente, bool pbVerificaUtilizaIntegracao);

  // --- the period movement archive (GER_PERIODO and its movements) ---
  // A period is a company, dealership, menu and two dates (compared as dates). The screen values
  // are the control-value text of components/valorescontroles (keys are object names, check-list
  // items Name[index]); a grid's data is its dataset as JSON, stored under the dataset's Name.
  // Movement "F" keeps the exported file pArquivo and closes the period; "G" stores the screen
  // PForm (its values, its grids' data and, against the screen stored before, a change log by
  // control) and opens the period; "A" and "C" open and cancel an existing period. Another letter
  // does nothing. Everything is written in one transaction (the caller's when open); numbers taken
  // meanwhile by another writer are passed over. pExibeTela shows the waiting window until the end.
  void SalvaPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio, TDateTime pdDataFim,
                    const QString &psStatus, QObject *PForm, const QString &pArquivo, bool pExibeTela);
  // The status of the latest period row of the keys (cancelled ones included); empty when none.
  QString BuscaSituacaoPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio,
                               TDateTime pdDataFim);
  // Writes the file of the latest closing of a closed period (or of the given movement) into the
  // folder pCaminhoArquivo under its stored name, replacing a file of that name; the full path
  // written, or empty when nothing was (no folder, no file stored).
  QString BaixaArquivoPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio, TDateTime pdDataFim,
                              const QString &pCaminhoArquivo);
  QString BaixaArquivoPeriodo(double pdID_PERIODO_MOVIMENTACAO, const QString &pCaminhoArquivo);
  // Puts the latest stored screen of the period back into PForm; answers the Name of the last
  // component examined. A radio group or spin edit value that is no number raises.
  QString CarregaConfTelaPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio, TDateTime pdDataFim,
                                 QObject *PForm);
  // A date typed on a period screen: false for an empty picker; an invalid date is told once
  // ("Data da geração inválida."), the picker's Tag remembering it, and the focus goes back.
  bool PeriodoOK(DatePicker::TDatePicker &DatePicker);

  // --- the form configuration file ---
  // Writes the latest stored screen of the period to Arquivo ("[Form]", "Components=values", one
  // "<dataset>=JSON" line per grid; CR LF as "$|#"; Windows-1252), replacing it only once written
  // whole; pLimpaTabelas then clears the stored screens of those keys. A failure is shown in a
  // message box, never raised.
  void GravaConfig(const QString &Arquivo, int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataIni,
                   TDateTime pdDataFim, QWidget *PForm, bool pExibeTela, bool pLimpaTabelas);
  // Reads such a file into PForm; any failure ends the reading silently.
  void CarregaConfig(const QString &Arquivo, QWidget *PForm, bool pExibeTela);
  // Puts the latest stored screen of the period into PForm through ConfiguraComponente; failures
  // are swallowed.
  void CarregaConfTelaPeriodoExt(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataIni, TDateTime pdDataFim,
                                 QWidget *PForm);
  // The value stored under the name in Config (an entry's key only, never the end of another
  // key); empty when none.
  QString LeValor(const QString &ComponentName, const QString &Config);
  // Sets one component (a control, a grid's dataset, a data source's dataset) from ValorComp;
  // check-list items are read from Config by their own keys. Failures are swallowed: the control
  // keeps its value and a dataset's controls come back.
  void ConfiguraComponente(QObject *Component, const QString &ValorComp, const QString &Config);

  // --- per-user grid layouts (GER_USUARIO_GRID, through core/layoutsgrade) ---
  // The current user's layout of the grid in the unit (names upper-case): SalvaGrid replaces it
  // with the grid's columns (the first FixedCols - 1 fixed; a column the database refuses is left
  // out, the others kept; nothing for an empty unit name), LeGrid puts it back (FixedCols from the
  // fixed rows), RemoveGrid deletes it (a failure goes to the error report). The rows of one unit
  // are read once for the user and kept until a layout is saved or removed or another user or
  // unit is read.
  void SalvaGrid(const QString &NomeUnit, DBGridZyn::TDBGridZyn &XGrid);
  void LeGrid(const QString &NomeUnit, DBGridZyn::TDBGridZyn &XGrid);
  void RemoveGrid(const QString &NomeUnit, DBGridZyn::TDBGridZyn &XGrid);
  // The cached layout rows and whose they are (user, unit in capitals); none until read.
  std::unique_ptr<std::vector<LayoutsGrade::TColunaDaUnit>> cdsPvLeGrid;
  int iPvUsuarioLeGridAnt = -1;

  // --- window skins (the sibling library Skins, applied through dxSkinController1) ---
  // Rebuilds the skin list and applies the current user's skin (GER_USUARIO.SKIN): none, or
  // "Padrão", switches skins off.
  void VerificaSkin();
  // "Padrão" switches skins off; another name loads the skin of that name from the list (one the
  // list does not offer leaves the user skin as it was) and switches skins on. A skin that does
  // not load is told ("Error loading skin <name>: <reason>"); a resource that cannot be opened
  // raises.
  void TrocaSkin(const QString &pSkin);
  QStringList &RetornaListaSkins() { return sPvSkinList; }  // the module's own list
  Controles::TdxSkinController dxSkinController1;

 private:
  // Loads one skin of the library as the user skin (nothing when either name is empty).
  void CarregaSkinRecurso(const QString &Skin, const QString &Recurso);
  std::vector<std::unique_ptr<data::ClientDataSet>> titulosAbertos_;  // ValorTitulosAbertoMensal's results

  void AbreConexao();
  void InstalaCadastros();  // the registration handlers, once the datasets are bound
  // ReplicaParametrosRevenda: the copy to one destination company; false with the database's
  // message in Erro.
  bool ReplicaParametrosRevenda(int EmpresaOrigem, int RevendaOrigem, int EmpresaDestino, QString &Erro);
  QString BuscaNfeEnviaPdfRevenda();
  QVariant LeAux(const QString &Comando);  // first value through cdsAux (invalid without a row)
  bool bPvAbrindoRevenda = false;          // cdsRevenda is opening the company list
  // Reloads the menu cache Alvo (from Outro when that holds the user, else from the server) and
  // rebuilds its key index on Campos.
  void CarregaMenus(data::ClientDataSet &Alvo, int &UsuarioAlvo, data::ClientDataSet &Outro, int UsuarioOutro,
                    const QString &Campos, unsigned Opcoes);
  // The user's allowed transaction list (the user's own, else the group's); false when the user
  // has none.
  bool ListaTransacoesPermitidas(int piUsuario, QString &Lista);
  int iPvUsuarioMenuA = -1, iPvUsuarioMenuB = -1;  // user whose menus each cache holds
  // Company, dealership and user whose menus cdsPvMenuWeb holds.
  int iPvEmpresaMenuWeb = -1, iPvRevendaMenuWeb = -1, iPvUsuarioMenuWeb = -1;
  void CarregaMenusLiberados(int iPfMenuPai);
  void CarregaSenhaUsuario();  // the context's password, read and deciphered when still empty
};

namespace udmGeral {

// The module's message callback: server operations call it with one message text ("kind#$#text")
// or with an error report object; it answers as RespondeCallback does. Instances are never freed
// (a server call may still hold one).
class TMessageCallback : public TDBXCallback {
 public:
  using TDSCallbackMethod = std::function<ZynUtils::Json(const ZynUtils::Json &Arg)>;
  explicit TMessageCallback(TDSCallbackMethod CallBackMethod) : FCallBackMethod(std::move(CallBackMethod)) {}
  ZynUtils::Json Execute(const ZynUtils::Json &Arg) override { return FCallBackMethod(Arg); }

  // Makes udmGeral::CallbackMensagem a new instance answering through the live TdmGeral.
  static void CreateCallback();

 private:
  TDSCallbackMethod FCallBackMethod;
};

// The module's callback that client forwards hand to server operations; null until ConexaoOK.
inline TMessageCallback *CallbackMensagem = nullptr;

// The live general data module, set by its constructor and cleared by its destructor.
inline TdmGeral *dmGeral = nullptr;
inline TdmGeralServer *dmGeralServer = nullptr;

}  // namespace udmGeral

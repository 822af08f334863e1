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

#include "common/json/Json.h"
#include "core/conexao/ModuloDados.h"
#include "core/conexao/SQLDataSetQuor.h"
#include "core/lgpd/GerLogLgpd.h"
#include "modules/general/ClassesWeb.h"
#include "modules/general/ServicosGerais.h"
#include "modules/general/udmGeralCampos.h"
#include "platform/remote/Callback.h"
#include "platform/runtime/DateTime.h"

class QIODevice;

// The datasets both modules have: the server's "sds<X>" read by its "dsp<X>", and the client's
// "cds<X>" bound to that provider; statements and provider options are in the .cpp.
#define UDMGERAL_PARES(X)                                                                                   \
  X(Empresa) X(Revenda) X(DBVersao) X(Departamento) X(Marca) X(Estado) X(TipoVia) X(UsuarioCon) X(Grupo)    \
  X(GrupoCon) X(RevendaCon) X(Calendario) X(Gerente) X(Funcao) X(CodigoTributacao) X(ObservacaoPadrao)     \
  X(Impressora) X(Motivo) X(Menu) X(CategoriaCli) X(LogSistema) X(PermissaoMenu) X(RomaneioUsuario)        \
  X(Formularios) X(ItemGPDesconto) X(Aprovacao) X(ConRevenda) X(Aprovacoes) X(ConAprovacao)               \
  X(FuncaoUsuario) X(ConsUsuario) X(RevendaAtual) X(ItemEstoque) X(CFOP) X(ItemRevenda) X(PecasPedido)    \
  X(ContatosPen) X(Mensagem) X(Tolerancia) X(ConCaixa) X(MntNumerador) X(UsuarioConFunc) X(LogErro)       \
  X(UsuarioRevendaCon) X(UsuarioMenuCon) X(LogCadastro) X(LogItem) X(Default) X(ConPortaria)              \
  X(CadDepartamento) X(ConDepartamento) X(PermissaoMenuRev) X(Documento) X(ConCampanha) X(UsuarioMenu)    \
  X(Usuario) X(MntMenu) X(Agenda) X(ConEstado) X(UsuarioConUsuLog) X(UsuarioConAlt) X(ServidorNFe)        \
  X(UsuarioCon1) X(Motivo1) X(ICMSSimplesNac) X(MntAprovacao) X(ConPortariaVD) X(ConsFornecedor)          \
  X(locacoes) X(LogReserva) X(ConsultaOperacoes) X(CodigoTributacaoSai) X(CodigoTributacaoBonif)          \
  X(CSTCBSIBS) X(CSTIS)                                                                                     \
  /* statements always sent by the client */                                                              \
  X(UsuarioV) X(Aux) X(Consulta) X(AuxMenu) X(ConsultaLigacao) X(ConsFuncaoUsuario) X(RevendaEIS)          \
  X(Auxiliar) X(DigitroStatus) X(BuscaCliente) X(DigitroAux) X(RealizaChamada) X(ContatosAbertos)         \
  X(AcessoRapido) X(AprovAuto) X(PreparaCampos) X(AuxLogErro) X(UsuarioConfirmacaoEntrega)

// Server SQL datasets "sds<X>". Every one but ConsultaLoc and ConsultaLoc1 is read by the provider
// "dsp<X>".
#define UDMGERAL_SDS(X)                                                                                     \
  UDMGERAL_PARES(X)                                                                                         \
  X(AgendaPesquisa) X(VerAprovacoes) X(DataHora) X(PosVenda) X(ConPrecoCusto) X(MensagemRec)             \
  X(PecaSolicitada) X(AuxNum) X(EnviaMensagem) X(FunAux) X(PosVenda2) X(AuxLigacao) X(LogMenu)            \
  X(GravaPecaPendente) X(AAux) X(BAux) X(Disponivel)                                                      \
  /* read by the server module's own client datasets */                                                   \
  X(PermissaoMenuA) X(PermissaoFuncao) X(Nota) X(Itens) X(ValorPorNCM) X(MovtoImpostos)                   \
  /* the registration handler of cdsGrupoMenu gives it its statement */                                   \
  X(GrupoMenu)                                                                                              \
  /* free statements of the server operations */                                                          \
  X(ConsultaLoc) X(ConsultaLoc1)

// Client datasets "cds<X>", bound by name to the server's "dsp<X>" (those without a provider there
// stay in-memory datasets of their callers).
#define UDMGERAL_CDS(X)                                                                                     \
  UDMGERAL_PARES(X)                                                                                         \
  X(PermissaoMenuA) X(PermissaoFuncao) X(GrupoMenu)                                                       \
  X(PermissaoMenuB) X(MarcaCumpas) X(GrupoCumpas)

// Client TSQLDataSetQuor "sds<X>", bound to "dsp<X>" like the client datasets.
#define UDMGERAL_QUOR(X)                                                                                    \
  X(Aux) X(AgendaPesquisa) X(VerAprovacoes) X(DataHora) X(PosVenda) X(ConPrecoCusto) X(MensagemRec)        \
  X(PecaSolicitada) X(AuxNum) X(EnviaMensagem) X(FunAux) X(PosVenda2) X(AuxLigacao) X(LogMenu)             \
  X(GravaPecaPendente) X(AAux) X(BAux) X(Auxiliar) X(DigitroAux) X(Consulta) X(Disponivel)

class TdmGeralServer : public TModuloServidor, public udmGeral::TCamposDoModulo {
 public:
  explicit TdmGeralServer(QObject *Owner = nullptr);
  ~TdmGeralServer() override;

#define UDMGERAL_DECL_SDS(s) TSQLDataSet &sds##s;
  UDMGERAL_SDS(UDMGERAL_DECL_SDS)
#undef UDMGERAL_DECL_SDS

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
  bool bPvDebugando = false;
  QString sPvArquivoLog;
  bool bPvEclICMSDiferBasePisCofins = false, bPvIsentoCalculaPisCofinsZFM = false, bPvEhZonaFrancaManaus = false;
  int iPvIndicadorPresenca = 0;
  QString sPvConsumidorFinal;
  bool AtendeLigacao = false;
  QString DDDLigacaoTelefonica, NroLigacaoTelefonica;
  bool bPbFormularioEhNFe = false;
  QString sPbSerieNFe, sPbSerieNFeContingencia, sPbDepartamentoPromocao;

  // Dataset hooks, statement cache (kept whatever the statement's length) and field defaults.
  void SetaConexao(TSQLConnection &Conexao) override;

  // Initialises the sibling libraries VODidad01 and DOVodir01; false when either refuses.
  // pVersaoDll: VODidad01's version, then " e DOVodir01.dll " and DOVodir01's when that refused.
  bool CriadmServer(QString &pVersaoDll);
  void DSServerModuleDestroy();  // finalises both libraries; never raises
  void FinalizaGeral01() {}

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

 private:
  void AtualizaTAplicacaoDLL(data::Connection &Conexao);
  bool inicializado_ = false;
};

class TdmGeral : public TModuloCliente, public ServicosGerais::TLogLgpd, public udmGeral::TCamposDoModulo {
 public:
  explicit TdmGeral(QObject *Owner = nullptr);
  ~TdmGeral() override;

#define UDMGERAL_DECL_CDS(s) data::ClientDataSet &cds##s;
  UDMGERAL_CDS(UDMGERAL_DECL_CDS)
#undef UDMGERAL_DECL_CDS
#define UDMGERAL_DECL_QUOR(s) TSQLDataSetQuor &sds##s;
  UDMGERAL_QUOR(UDMGERAL_DECL_QUOR)
#undef UDMGERAL_DECL_QUOR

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

  // MDataSet's persistent fields from the result of sPfComando, opened on cdsPreparaCampos.
  void PreparaCamposSds(const QString &sPfComando, data::ClientDataSet &MDataSet, bool pJaAberto);
  QString SelQueryStr(const QString &pCmd);
  int SelQueryInt(const QString &pCmd);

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

  std::unique_ptr<udmGeral::TListaMenus> ListaMenusQuorDMS;  // released menus of iPv*Ant
  std::unique_ptr<data::ClientDataSet> cdsPvMenuWeb;         // menus with privilege "L", by MENU

  // The company and dealership condition of the utility unit, unchanged.
  QString SQLEmpresaRevenda(const QString &PListaEmpresas, const QString &PCampoEmpresa,
                            const QString &PCampoRevenda, int Opcao);

 private:
  void AbreConexao();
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
  // The external-login token (Base64 of the JSON) for the page, in the factory form when asked.
  QString TokenExternalLogin(const QString &pathFrontend, bool Fabrica);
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

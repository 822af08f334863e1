#pragma once
// TAplicacao: the one application context of the process. Owned by the QObject handed to its
// constructor (the application object at start-up); `Aplicacao` points at the live instance and is
// cleared when that instance goes away. Not thread-safe: the user-interface thread reads and writes it.
//
// Where the members are defined:
//   core/aplicacao/Aplicacao.cpp          construction, plain properties (the list below), brand
//                                         flags, the database clock hook (DataHora)
//   core/aplicacao/DadosRevenda.cpp       dealership, user and federated-login data read at log-in
//   core/aplicacao/Parametros.cpp         the Verifica* parameter checks, revision periods, memory
//   core/aplicacao/Projetos.cpp           the Utiliza* feature switches (GER_PROJETOS, cached)
//   core/aplicacao/TextosComponentes.cpp  the texts of filters and dialogs (TraduzTextos*)
//   core/configuracao/AbriArquivos.cpp    reading the installation files (AbriArqIni, AbriArqDat)
//   core/ponte/PonteWeb.cpp               the web dialog bridge: callback stack and messages
//   core/conexao/udmConexao.cpp           installs the database clock the context asks
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

#include "common/zynutils/IntList.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/DateTime.h"

namespace ZynUtils {
class TObjetoJSON;
}

namespace UAplicacao {

class TMensagemWebPergunta;     // question of the web-hosted dialog bridge (not owned here)
class TMensagemWebConfirmacao;  // answer placed by the web host (owned by the host)
struct TCanalPonteWeb;          // the bridge's shared state (core/ponte/PonteWeb.h)

enum TMarca {
  tmNone, tmFiat, tmMercedes, tmGM, tmHyundai, tmNissan, tmToyota, tmAudi, tmJeep, tmChrysler,
  tmVolkswagen, tmBYD, tmCHER, tmCH, tmCAOA, tmCHE
};
enum TTipoMarca { ttmNone, ttmMaquinas, ttmAutomoveis, ttmCaminhoes, ttmMotos, ttmTratores, ttmPostos };
enum TTipoTabela { tttTabelaDIn, tttTabelaParametro, tttTabelaXML };
enum TTiposMensagemPerguntas {
  ttPergunta, ttInformacao, ttAlerta, ttErro, ttInputBox, ttSelecionaRegistro, ttPanelForm,
  ttRelatorio, ttForm, ttDocumentoWord
};

struct TUsuarioAutenticacaoFederada {
  int Usuario = -1;  // -1: no user found for the e-mail
  QString Login;
  QString Passwd;
};

// The plain-storage properties: type, name, default. Each gives a getter `Name()` and a setter
// `SetName(value)` that only stores. Properties with behaviour are declared by hand in the class.
// clang-format off
#define QELVADI_TAPLICACAO_PROPRIEDADES(X) \
  /* string */ \
  X(QString, LocalServidor, {}) \
  X(QString, Conexao, {}) \
  X(QString, VersaoBD, {}) \
  X(QString, ReleaseBD, QStringLiteral("0")) \
  X(QString, BancoDados, {}) \
  X(QString, DataBase, {}) \
  X(QString, Espelhado, {}) \
  X(QString, Porta, {}) \
  X(QString, IP, {}) \
  X(QString, DirAtualizacao, {}) \
  X(QString, SenhadoBanco, {}) \
  X(QString, DriverBanco, {}) \
  X(QString, sPbMsgVeltraWeb, {}) \
  X(QString, Redirecionador, QStringLiteral("N")) \
  X(QString, UsuarioOracle, QStringLiteral("ZYN")) \
  X(QString, RamalUsuario, {}) \
  X(QString, NomeUsuario, {}) \
  X(QString, LoginUsuario, {}) \
  X(QString, StatusUsuario, {}) \
  X(QString, LoginPadrao, {}) \
  X(QString, SenhaPadrao, {}) \
  X(QString, Modalidade, {}) \
  X(QString, NomeLogXMLPPSo, {}) \
  X(QString, NomeEmpresa, {}) \
  X(QString, RazaoSocial, {}) \
  X(QString, NomeFantasia, {}) \
  X(QString, RevendaRodape, {}) \
  X(QString, CNPJ, {}) \
  X(QString, TipoMarca, {}) \
  X(QString, RevendaMontadora, QStringLiteral("N")) \
  X(QString, DirArquivos, {}) \
  X(QString, DirArquivosWeb, {}) \
  X(QString, DirArquivosWebPadrao, QStringLiteral("DocumentosWeb/")) \
  X(QString, StrMensagem, {}) \
  X(QString, NomeArquivoLog, {}) \
  X(QString, DirAtualizacaoScript, {}) \
  X(QString, UFRevenda, {}) \
  X(QString, Extensao_agendaProc, {}) \
  X(QString, ArquivoEIS, {}) \
  X(QString, SenhaEIS, {}) \
  X(QString, AnoMesEIS, {}) \
  X(QString, EmpresaUsuEIS, {}) \
  X(QString, RevendaUsuEIS, {}) \
  X(QString, ModuloEIS, {}) \
  X(QString, ModulosEIS, {}) \
  X(QString, VersaoEIS, QStringLiteral("7.0")) \
  X(QString, EmpRevAutoEIS, {}) \
  X(QString, Des_Politica_1, {}) \
  X(QString, Des_Politica_2, {}) \
  X(QString, Des_Politica_3, {}) \
  X(QString, Des_Politica_4, {}) \
  X(QString, Politica_Unica, {}) \
  X(QString, UsuarioGWM, {}) \
  X(QString, SenhaGWM, {}) \
  X(QString, EditorPadrao, {}) \
  X(QString, UF_do_Cliente, {}) \
  X(QString, Calcula_ICMRet_Venda_DE, {}) \
  X(QString, Sistema, {}) \
  X(QString, NavegadorPadrao, {}) \
  X(QString, AgendDest, {}) \
  X(QString, AgendCamin, {}) \
  X(QString, MenuLoginAutomatico, {}) \
  X(QString, ProcessoLoginAutomatico, {}) \
  X(QString, Caixa, {}) \
  X(QString, ControlaECF_SC, {}) \
  X(QString, BancoPadrao, {}) \
  X(QString, Mensagem_Cupom, {}) \
  X(QString, TextoNFiscal, {}) \
  X(QString, DiretorioCupomRemoto, {}) \
  X(QString, DiretorioRetornoTxt, {}) \
  X(QString, DiretorioTxtContigencia, {}) \
  X(QString, SepararNotasPecasST, {}) \
  X(QString, DiretorioReqHiperCard, {}) \
  X(QString, DiretorioRespHiperCard, {}) \
  X(QString, DiretorioReqGP, {}) \
  X(QString, DiretorioRespGP, {}) \
  X(QString, DiretorioReqTB, {}) \
  X(QString, DiretorioRespTB, {}) \
  X(QString, DiretorioReqSW, {}) \
  X(QString, DiretorioRespSW, {}) \
  X(QString, DiretorioBKP, {}) \
  X(QString, sPbDirCupons, {}) \
  X(QString, sPbNroLaudoPAFECF, {}) \
  X(QString, sPbCodigoMD5, {}) \
  X(QString, DiretorioXMLCupom, {}) \
  X(QString, sPbContatoUltimoCupom, {}) \
  X(QString, sPbNroUltimoCupom, {}) \
  X(QString, sPbTipoTranUltimoCupom, {}) \
  X(QString, sPbTipoOSUltimoCupom, {}) \
  X(QString, sPbOrigemUltimoCupom, {}) \
  X(QString, sPbFatOperacaoUltimoCupom, {}) \
  X(QString, sPbTipoNFOSUltimoCupom, {}) \
  X(QString, sPbOperacaoUltimoCupom, {}) \
  X(QString, sPbSenhaUsuario, {}) \
  X(QString, sPbGerarCupomFiscal, {}) \
  X(QString, sPbCupomEmitidoOK, {}) \
  X(QString, sPbNroImpressoraFiscal, {}) \
  X(QString, sPbNroSerieImpressoraFiscal, {}) \
  X(QString, sPbModeloImpressoraFiscal, {}) \
  X(QString, spbNomeArqReq9Anexo10, {}) \
  X(QString, sPbNomeArqCriptografado, {}) \
  X(QString, sPbContatoPV, {}) \
  X(QString, sPbNumeroOrcamentoPV, {}) \
  X(QString, sPbNomeArquivoCupom, {}) \
  X(QString, sPbMensagemRegEsp, {}) \
  X(QString, spbChavePublica, {}) \
  X(QString, sPbChavePrivada, {}) \
  X(QString, sPbUsaPISCOFINSVeicUsados, {}) \
  X(QString, Host, {}) \
  X(QString, NfeTipoUtilizacao, {}) \
  X(QString, WsIntegracaoNfe, {}) \
  X(QString, PathSchemaNfe, {}) \
  X(QString, NfeCertificado, {}) \
  X(QString, WsRecepcaoDpec, {}) \
  X(QString, WsNfeRecepcao, {}) \
  X(QString, WsNfeRetRecepcao, {}) \
  X(QString, WsNfeCancelamento, {}) \
  X(QString, WsNfeInutilizacao, {}) \
  X(QString, WsNfeConsultaProtocolo, {}) \
  X(QString, WsNfeStatusServico, {}) \
  X(QString, WsNfeEvento, {}) \
  X(QString, WsNfeCartaCorrecao, {}) \
  X(QString, WsNfeManifestoDest, {}) \
  X(QString, WsNfeDistribuicaoDFe, {}) \
  X(QString, WsNfeDistribuicaoCTe, {}) \
  X(QString, TipoContingenciaNFe, {}) \
  X(QString, TipoContingenciaSVC, {}) \
  X(QString, WsNfeRecepcaoSVC, {}) \
  X(QString, WsNfeRetRecepcaoSVC, {}) \
  X(QString, WsNfeCancelamentoSVC, {}) \
  X(QString, WsNfeInutilizacaoSVC, {}) \
  X(QString, WsNfeConsultaProtocoloSVC, {}) \
  X(QString, WsNfeStatusServicoSVC, {}) \
  X(QString, WsNfeEventoSVC, {}) \
  X(QString, WsNfeCartaCorrecaoSVC, {}) \
  X(QString, VersaoNfeOrigem, {}) \
  X(QString, VersaoNfeSVC, {}) \
  X(QString, SincroniaNfeOrigem, {}) \
  X(QString, SincroniaNfeSVC, {}) \
  X(QString, PathNfeEmitida, {}) \
  X(QString, PathCertificado, {}) \
  X(QString, PasswordCertificado, {}) \
  X(QString, UrlVekClient, {}) \
  X(QString, ModuloDanfe, {}) \
  X(QString, QuorTefPastaReq, {}) \
  X(QString, QuorTefPasta, {}) \
  X(QString, URL_API_QUOR, {}) \
  X(QString, URLQuorDMS, {}) \
  X(QString, MensagemWebService, {}) \
  X(QString, PastaArquivosBlocoX, {}) \
  X(QString, PastaArquivosBlocoXEstoq, {}) \
  X(QString, PastaArquivosBlocoXLog, {}) \
  X(QString, Desenvolvimento, {}) \
  X(QString, URLAzure, {}) \
  X(QString, Tenand_id, {}) \
  X(QString, Application_id, {}) \
  X(QString, scopo, {}) \
  X(QString, Url_Callback_Desktop, {}) \
  X(QString, Url_Callback_Web, {}) \
  /* Integer */ \
  X(int, TempoLock, -1) \
  X(int, UltimoMenuChamado, {}) \
  X(int, Usuario, {}) \
  X(int, Gerente, {}) \
  X(int, GrupoUsu, {}) \
  X(int, LogMinutos, {}) \
  X(int, TempoMaximo, {}) \
  X(int, MecanicoUsuario, {}) \
  X(int, VendedorUsuario, {}) \
  X(int, DepartamentoUsuario, {}) \
  X(int, CaixaUsuarioRevenda, -1) \
  X(int, ImpressoraUsuarioRomaneio, -1) \
  X(int, Empresa, {}) \
  X(int, Revenda, {}) \
  X(int, ClienteRevenda, {}) \
  X(int, ClienteOSGarantiaFabrica, {}) \
  X(int, QtdHorasDifServidor, {}) \
  X(int, EmpresaEIS, {}) \
  X(int, RevendaEIS, {}) \
  X(int, MesEIS, {}) \
  X(int, AnoEIS, {}) \
  X(int, Politica_Atual, {}) \
  X(int, Idioma, 1) \
  X(int, Nr_Contato, {}) \
  X(int, SinalizadorGM, {}) \
  X(int, PctMemoriaUsada, {}) \
  X(int, PctMaxMemoriaUsada, 85) \
  X(int, Codigo_do_Cliente, {}) \
  X(int, ProcessoAgenda, {}) \
  X(int, NroPreVenda, {}) \
  X(int, MemoriaPrograma, {}) \
  X(int, ProcessID, {}) \
  X(int, Impressora, {}) \
  X(int, PortaECF, {}) \
  X(int, Qtd_cupons_TEF, {}) \
  X(int, Tempo_Atualizacao, {}) \
  X(int, Tempo_Nota, {}) \
  X(int, Tempo_Espera_NFe, {}) \
  X(int, iPbCodPdv, {}) \
  X(int, iPbUltTEFVinc, {}) \
  X(int, VersaoSQLServer, {}) \
  X(int, NfeAmbiente, {}) \
  X(int, PosicaoPorta, {}) \
  X(int, NfeCodigoUf, {}) \
  X(int, SistemaSAT, {}) \
  X(int, CodigoPDVQRQuor, {}) \
  /* TDateTime */ \
  X(TDateTime, DataProcessamento, {}) \
  X(TDateTime, DataLembrar, {}) \
  X(TDateTime, DataPreAgendado, {}) \
  X(TDateTime, DataToleranciaPre, {}) \
  X(TDateTime, DataToleranciaLem, {}) \
  X(TDateTime, DataEncerramento, {}) \
  X(TDateTime, DtaUltTrocaSenha, {}) \
  X(TDateTime, DataDB, {}) \
  /* Boolean */ \
  X(bool, MonitorSQLNaAbertura, {}) \
  X(bool, AbrirMenusWebNoDesktop, {}) \
  X(bool, UsuarioPadraoFirebird, {}) \
  X(bool, MostrarParametrosVW, {}) \
  X(bool, MostrarParametrosHPE, {}) \
  X(bool, MostrarParametrosToyota, {}) \
  X(bool, MostrarParametrosVantorek, {}) \
  X(bool, MostrarAGCO, {}) \
  X(bool, Usa_FordSEIS, {}) \
  X(bool, UsaPPSoJSON, {}) \
  X(bool, Interesse_Obrigatorio, {}) \
  X(bool, Interesse_Gravado, {}) \
  X(bool, Regime_Pecas_ST, {}) \
  X(bool, Tributa_IPI_Pecas, {}) \
  X(bool, Homologacao, {}) \
  X(bool, OcultoEIS, {}) \
  X(bool, LogadoEIS, {}) \
  X(bool, ModificadoEIS, {}) \
  X(bool, AtualizacaoDiretaEIS, {}) \
  X(bool, ConsideraMovCCustoEIS, {}) \
  X(bool, Usa_Politica_Preco, {}) \
  X(bool, Usa_Preco_Pacote, {}) \
  X(bool, Usa_Preco_Edicao, {}) \
  X(bool, LojaZEV, {}) \
  X(bool, ELoginAutomatico, {}) \
  X(bool, EhPreVenda, {}) \
  X(bool, EhNFJaEmitida, {}) \
  X(bool, UsuarioTrocaSenha, {}) \
  X(bool, UsuarioSenhaExpirada, {}) \
  X(bool, FecharAposExecucao, {}) \
  X(bool, IntegraICarros, {}) \
  X(bool, UsaPAFECF, {}) \
  X(bool, bPbEhPafECF, {}) \
  X(bool, bPbUsaTEF, {}) \
  X(bool, bPbUsouUsaComprovanteNaoFiscalVinculado, {}) \
  X(bool, HomologTEF, {}) \
  X(bool, EntraFrenteCaixa, {}) \
  X(bool, EmiteCupomConcomitante, {}) \
  X(bool, EhEmissaoPreVendaRedZ, {}) \
  X(bool, ehCupomConcomitante, {}) \
  X(bool, CondFinanc, {}) \
  X(bool, CondFatur, {}) \
  X(bool, CondChequePre, {}) \
  X(bool, CondCartao, {}) \
  X(bool, Cod_Item, {}) \
  X(bool, Chama_Bloqueto, {}) \
  X(bool, Hiper_Card, {}) \
  X(bool, Rede_Padrao, {}) \
  X(bool, Tec_Ban, {}) \
  X(bool, Usa_ECF, {}) \
  X(bool, Emitir_2Via_Cupom, {}) \
  X(bool, bPbInformaMotivoRenegociacao, {}) \
  X(bool, bPbInformalOTE, {}) \
  X(bool, bPbDedicado, {}) \
  X(bool, bPbDedicadoSW, {}) \
  X(bool, bPbDiscado, {}) \
  X(bool, bPbConsultaCheque, {}) \
  X(bool, ImprimirDireto, {}) \
  X(bool, Servico_ICMS, {}) \
  X(bool, UsaNFCe, {}) \
  X(bool, ConsGerencialPecas, {}) \
  X(bool, VisualizarOrdemCompra, {}) \
  X(bool, UsaQuorTef, {}) \
  X(bool, bPbEmiteNFCeContingencia, {}) \
  X(bool, AutenticaQuorDMS, {}) \
  X(bool, AguardandoCallback, {}) \
  X(bool, PodeAtualizarIcone, true) \
  X(bool, Bitributacao, {}) \
  X(bool, DownloadDocCnpjRevenda, {}) \
  X(bool, UtilizaAutenticacaoFederada, {}) \
  /* Double */ \
  X(double, Pct_Usuario_MO, {}) \
  X(double, Pct_Usuario, {}) \
  X(double, Limite_Credito_Usu, {}) \
  X(double, Politica_1, {}) \
  X(double, Politica_2, {}) \
  X(double, Politica_3, {}) \
  X(double, Politica_4, {}) \
  X(double, MemoriaUtilizada, {}) \
  X(double, VersaoOracle, 12) \
  X(double, dPbUltimoVlrNaoFiscal, {}) \
  /* objects and records (MarcaCherry and MarcaHyundai are read-only, below) */ \
  X(TUsuarioAutenticacaoFederada, UsuarioAutenticacaoFederada, {})

// clang-format on

class TAplicacao : public QObject {
 public:
  template <class T>
  using TValor = std::conditional_t<std::is_scalar_v<T>, T, const T &>;

  explicit TAplicacao(QObject *AOwner = nullptr);
  ~TAplicacao() override;
  TAplicacao(const TAplicacao &) = delete;
  TAplicacao &operator=(const TAplicacao &) = delete;

#define QELVADI_TAPLICACAO_ACESSO(Tipo, Nome, Padrao) \
  TValor<Tipo> Nome() const { return F##Nome; }       \
  void Set##Nome(TValor<Tipo> Valor) { F##Nome = Valor; }
  QELVADI_TAPLICACAO_PROPRIEDADES(QELVADI_TAPLICACAO_ACESSO)
#undef QELVADI_TAPLICACAO_ACESSO

  // Properties with behaviour.
  const QString &Marca() const { return FMarca; }
  void SetMarca(const QString &Valor);  // also recomputes VeltraVW (exact comparison)
  bool VeltraVW() const { return FVeltraVW; }
  void SetVeltraVW(bool Valor);  // false stays true for "AUDI"; may switch the application icon
  const QString &DirArquivosExportacao() const { return FDirArquivosExportacao; }
  void SetDirArquivosExportacao(const QString &Valor);  // also the grids' export folder
  QString APIQuorDMS() const;  // URL_API_QUOR when set, else the stored address
  void SetAPIQuorDMS(const QString &Valor) { FAPIQuorDMS = Valor; }
  int PosicaoForm() const { return 20; }  // always 20, whatever was stored
  void SetPosicaoForm(int Valor) { FPosicaoForm = Valor; }
  const QStringList &MarcaCherry() const { return FMarcaCherry; }
  const QStringList &MarcaHyundai() const { return FMarcaHyundai; }

  // Menus every user may open whatever the menu rights say; sorted.
  ZynUtils::TIntList LstMenuSempreVisivel;

  TMarca Get_Marca() const;
  bool Get_Marca(TMarca AMarca, TTipoMarca ATipoMarca) const;  // tmNone / ttmNone match any
  TTipoMarca Get_TipoMarca() const;
  bool Get_TipoMarca(TTipoMarca ATipoMarca) const;
  bool IsHyundai() const;
  QString TabelaAGCO(TTipoTabela ATipoTabela) const;

  // Configuration files (veltra.ini, conexao.dat, senhabd.dat, memoria.txt).
  bool AbriArqIni();
  bool AbriArqDat();
  bool VersaoOk();

  // Where the loading operations report a failure: appended to logeis.txt in the current folder
  // in hidden runs (OcultoEIS), else an error box.
  void InformaFalhaCarga(const QString &Texto);

  // The system's clock: the database server's date and time, read through the source that the
  // connection module installs (the context sits below it and cannot reach the database itself).
  using TFonteDataHora = std::function<TDateTime(bool DataBanco, bool FusoHorario)>;
  void SetFonteDataHora(TFonteDataHora Fonte) { FFonteDataHora = std::move(Fonte); }
  TDateTime DataHora(bool DataBanco, bool FusoHorario) const;  // throws when no source is installed

  // The web-hosted dialog bridge (core/ponte/PonteWeb.cpp). The host reads RetornoCallback and
  // places its answer from its own thread: these five go through the bridge's lock, and placing
  // an answer or emptying RetornoCallback wakes the code that waits for it.
  QString RetornoCallback() const;  // JSON of the question waiting to be collected
  void SetRetornoCallback(const QString &Valor);
  TMensagemWebConfirmacao *MensagemWebConfirmacao() const;  // the host's answer (host-owned)
  void SetMensagemWebConfirmacao(TMensagemWebConfirmacao *Valor);
  TMensagemWebPergunta *MensagemPergunta() const;  // the current question
  void SetMensagemPergunta(TMensagemWebPergunta *Valor);
  int PilhaCallback() const;  // depth of nested callbacks, kept for the host
  void SetPilhaCallback(int Valor);
  // Asks the host for a record selection (the parameters stay the caller's) and returns the JSON
  // text of the selection result; a question left unanswered past its time comes back cancelled.
  QString ExecutaSelRegistro(ZynUtils::TObjetoJSON &pParametrosSelRegistro);
  // Waits until the host has collected the pending question, at most 30 seconds.
  void VerificaCallBack();
  TCanalPonteWeb &CanalPonteWeb() const { return *FPonteWeb; }

  // The resource name of the application icon last chosen by SetVeltraVW (empty: never changed).
  const QString &IconeAplicacao() const { return FIconeAplicacao; }

  // --- feature switches of GER_PROJETOS and cached parameters (core/aplicacao/Projetos.cpp) ---
  // Answers are cached per project, question, company, dealership and user for 900 s.
  bool ProjetoAtivo_GerProjeto(const QString &AProjeto, const QString &AProcName, bool AConsideraTodasMarcas,
                               bool ALiberado, const QString &ATipo, bool ForcaValidacao);
  bool ProjetoAtivo_GerProjetos(const QString &AProjeto);
  bool ProjetoAtivo_StatusGerProjetos(const QString &AProjeto);
  void RelerParametros_GERProjeto();
  bool ParOfi_UtilizaGarRecall();
  bool UtilizaAgendaOnline();
  bool UtilizaGarantiaRemessaPertencenteTerceiro();
  bool UtilizaGrupoEconomico();
  bool UtilizaLeadsNok();
  bool UtilizaServiceBoxPSA();
  bool UtilizaReagendamentoRenault();

  // --- parameter checks and memory report (core/aplicacao/Parametros.cpp) ---
  void VerificaDataEncerramento();
  void VerificaPolitica();
  void VerificaUsaPPSoJSON();
  void VerificaParametrosVeiculos();
  bool VerificaFordSEIS();
  bool VerificaTrocaSenha();          // true when the password-change question was asked
  QString VerificaDiretorioWeb();     // the sub-folder under DirArquivosWeb, created when missing
  bool VeiculoValidaRevisaoSerieVW(const QString &pChassi);
  bool PeriodoValidoRevisaoSerieVW(const QString &pChassi, int pPeriodo, TDateTime pdtSolicitacao);
  QString RetornaMsgPeriodoInvalidoRevisaoSerieVW(const QString &pChassi, int pPeriodo);
  int RetornaFaixaSolicitacaoRevisaoVW(int pContato, int pSolicitacao);
  void AtualizaMemoriaUsada(bool compheap = false);

  // --- company, dealership and user data (core/aplicacao/DadosRevenda.cpp) ---
  bool BuscaDadosRevendaWeb(bool bLcExibeMsg, bool pQuorDMS, QString &pMensagem);
  bool BuscaDadosRevenda(bool bLcExibeMsg);
  bool BuscaRevendaPadraoUsuarioWeb(const QString &EmpresaAutomatico, const QString &RevendaAutomatico,
                                    bool bLcExibeMsg, bool pQuorDMS, QString &pMensagem);
  bool BuscaRevendaPadraoUsuario(const QString &EmpresaAutomatico, const QString &RevendaAutomatico,
                                 bool bLcExibeMsg);
  bool BuscaUsuarioAutenticacaoFederada(const QString &email);
  void CarregaAutenticacaoFederada();
  bool VersaoBDValida();
  static QString BuscaCnpjBase(const QString &PCNPJ);
  bool NaoUsaContabilidade();
  void AtualizaAplicacaoServer() {}

  // --- Portuguese texts of the component library (core/aplicacao/TextosComponentes.cpp) ---
  void TraduzTextosFiltro();
  void TraduzTextosDialogos();

 private:
  void ReportaMensagem(bool bLcExibeMsg, bool pQuorDMS, QString &pMensagem, const QString &Texto,
                       bool Aviso = false);
  std::map<QString, bool> FNaoUsaContabilidade;  // by "company.dealership"

#define QELVADI_TAPLICACAO_CAMPO(Tipo, Nome, Padrao) Tipo F##Nome = Padrao;
  QELVADI_TAPLICACAO_PROPRIEDADES(QELVADI_TAPLICACAO_CAMPO)
#undef QELVADI_TAPLICACAO_CAMPO
  QString FMarca;
  bool FVeltraVW = false;
  QString FDirArquivosExportacao;
  QString FAPIQuorDMS;
  int FPosicaoForm = 30;
  QStringList FMarcaCherry;
  QStringList FMarcaHyundai;
  TFonteDataHora FFonteDataHora;
  QString FIconeAplicacao;
  std::shared_ptr<TCanalPonteWeb> FPonteWeb;
};

// The bridge's state for a new context (defined beside the bridge).
std::shared_ptr<TCanalPonteWeb> CriaCanalPonteWeb();

// The live context, set by the start-up code right after construction.
inline TAplicacao *Aplicacao = nullptr;
// The live context; raises data::DataError when there is none.
TAplicacao &Contexto();

// True when the list holds the text, ignoring case (as the unit's lists compare).
bool ListaContem(const QStringList &Lista, const QString &Texto);

// The system's message box: Portuguese caption and button texts; the text is kept in the
// context's MensagemWebService for a web caller. Returns the modal result.
int MensagemDlg(const QString &Msg, dialogs::Kind DlgType, dialogs::Buttons Buttons,
                std::optional<dialogs::Button> Padrao = std::nullopt);

struct TUtils {
  static QString IfThenStr(bool Condicao, const QString &SeVerdade, const QString &SeFalso) {
    return Condicao ? SeVerdade : SeFalso;
  }
};

}  // namespace UAplicacao

using UAplicacao::Aplicacao;
using UAplicacao::TAplicacao;

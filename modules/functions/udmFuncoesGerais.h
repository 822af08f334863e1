#pragma once
// TdmFuncoesGerais / TdmFuncoesGeraisServer: the general functions module pair. The client module
// (one per process, udmFuncoesGerais::dmFuncoesGerais) creates its server module in process on the
// shared connection of the connection module, which must stay alive while either is used, and
// initialises the sibling library DURarorirEruvez01 through it (a refusal ends the program).
// Client operations forward to the server operation of the same name, passing the general data
// module's message callback where the server takes one; date-times cross as text in the default
// date-time format (runtime::DateTimeToStr / StrToDateTime), so fractions of a second are lost.
// While the client module lives, its GravaLogAlteracao is the change log of ServicosGerais.

#include <QColor>
#include <QModelIndex>
#include <QStyledItemDelegate>
#include <array>
#include <QVariant>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "common/zynutils/Documentos.h"
#include "core/conexao/ModuloDados.h"
#include "core/conexao/SQLDataSetQuor.h"
#include "modules/functions/AnonimizacaoLGPD.h"
#include "modules/functions/FilaDataLake.h"
#include "modules/functions/LayoutTXT.h"
#include "modules/functions/PavrenoAPI.h"
#include "platform/remote/Callback.h"
#include "platform/runtime/DateTime.h"

class QWidget;
namespace Controles {
class TCheckListBox;
class TDataSource;
}
namespace cxDBGridZyn {
class TcxDBGridZyn;
}
namespace GraficoZyn {
class TcxGridDBChartView;
}
namespace RelatorioGrade {
struct TRelatorioGrade;
}
class TNFRequest_Bitrib_Oficina;
class TNFRequest_bitributacao;
class TResponse_GeraMovimentoImpostos;

using FilaDataLakeEnvio = FilaDataLake::TEnvioDataLake;

// Which time of the day DateTimeToSQLDateTime adds to a date.
enum class TDateOpc { doNone, doBeginDay, doEndDay };

class TdmFuncoesGeraisServer : public TModuloServidor {
 public:
  explicit TdmFuncoesGeraisServer(QObject *Owner = nullptr);
  ~TdmFuncoesGeraisServer() override;

  TSQLDataSet &sdsAux;
  data::Provider &dspAux;
  TSQLDataSet &sdsAuxClassificacao;
  TSQLDataSet &sdsDisponivel;
  TSQLDataSet &sdsRateio;
  TSQLDataSet &sdsFordAux;
  TSQLDataSet &sdsFordFacil;
  TSQLDataSet &sdsAuxiliar;
  TSQLDataSet &sdsAux2;
  TSQLDataSet &sdsSMSAux;
  TSQLDataSet &sdsEnviaSMS;
  TSQLDataSet &sdsEmailSMS;
  TSQLDataSet &sdsBuscaGrupo;
  TSQLDataSet &sdsExecutaDML;  // statement runner of ExecutaDML
  TSQLDataSet &sdsAuxLoc, &sdsAux1;
  TSQLDataSet &sdsRevendaDlk, &sdsSoldItemsDlk, &sdsNotaDlk;
  TSQLDataSet &SQLDataSet1, &SQLDataSet2, &SQLDataSet3;
  TSQLDataSet &sdsFordSEIS;
  TSQLDataSet &sdsMovtoItemSubstituido, &sdsMovtoCapaSubstituido;

  // The module's own client datasets.
  data::ClientDataSet cdsFordFacil{QStringLiteral("cdsFordFacil")};
  data::ClientDataSet cdsImpostos{QStringLiteral("cdsImpostos")};
  data::ClientDataSet cdsFordSEIS{QStringLiteral("cdsFordSEIS")};

  QString sPvMensagemErro;  // exception text of the last failed ExecutaDML
  int iPvIDSessao = 0;      // session handed to the sibling library (none in the desktop tool)

  // Dataset hooks: no statement cache here; on SQL Server every parameter with a value is written
  // into the statement; the rewriter always works for dealership 1.
  void SetaConexao(TSQLConnection &Conexao) override;

  // Initialises DURarorirEruvez01; pVersaoDll receives its version whatever it answered.
  bool CriadmServer(QString &pVersaoDll);
  void DSServerModuleDestroy();  // finalises the library; never raises
  // Hands the current context and connection to the library before a call into it.
  void AtualizaTAplicacaoDLL();

  // Runs one statement on tConexao (the caller's, so it joins the caller's transaction). Never
  // raises: false with the exception text in sPvMensagemErro.
  bool ExecutaDML(data::Connection &tConexao, const QString &sPfComando);
  void FechaSds(const QString &pNomeSds);  // the dataset must be one of the module's

  static void sdsAuxAfterOpen(data::ClientDataSet &Campos);  // MENU and CONTADOR are the key
  static void sdsFordAfterOpen(data::ClientDataSet &Campos);  // the four key fields of the Ford registers

  // The company and dealership condition (the client holds the same routine; see there).
  static QString SQLEmpresaRevenda(const QString &PListaEmpresas, const QString &PCampoEmpresa,
                                   const QString &PCampoRevenda, int Opcao, const QString &Separador);
  // The composite-key condition (ZynUtils::MontaSQLChaveComposta), unchanged.
  static QString SQLChaveComposta(const QString &PLista, const QString &PCampos, const QString &SeparadorCampos,
                                  const QString &SeparadorRegistros, const QString &PFormato);

  // The iLcQtdDias-th counting day of GER_CALENDARIO after the reference date ("N"; half days
  // "1"/"2" and Saturdays when they count), or with bLcDiasCorridos the first working row after
  // the reference date plus iLcQtdDias - 1 days, moved on row by row past half days and Saturdays
  // that do not count. Dates as text in the default format; only the date part is compared. A
  // calendar that ends too soon raises runtime::Exception with error 2043's text.
  QString ProximoDiaUtil(int iLcEmpresa, int iLcRevenda, int iLcQtdDias, const QString &pParamDataReferencia,
                         bool bLcParamConsiderarSabado, bool bLcParamConsiderarMeioExpediente, bool bLcDiasCorridos);

  // --- scheduler frequencies, Ford registers, work-order reopening (udmFuncoesGeraisParametros.cpp)
  // Frequencies of the scheduled integrations, always of the context's company and dealership
  // (the arguments select nothing); 0 without a row or a value. The agenda reads TRO_PARAMETRO
  // for brand "TROL", else FOR_PARAMETRO; Partnet FREQUENCIA_IMP for iPfTipo 0, else _ENV.
  int BuscaFrequenciaFordFacil(int pEmpresa, int pRevenda);
  int BuscaFrequenciaFordSEIS(int pEmpresa, int pRevenda);
  int BuscaFrequenciaAgendaFord(int pEmpresa, int pRevenda);
  int BuscaFrequenciaAgendaRemessa(int pEmpresa, int pRevenda);
  int BuscaFrequenciaPartnet(int iPfTipo, int iPfEmpresa, int iPfRevenda);
  // LOC_PARAMETRO's form model when the contact's invoices of that transaction have exactly one
  // distinct modality and it is "O"; 0 otherwise and on any error.
  int BuscaFormularioNotaLocacao(const QString &PTransacao, int PContato);
  int BuscaFormularioBloquetoLocacao(const QString &PTransacao, int PContato);
  int BuscaGrupo(int PUsuario);  // GER_USUARIO.GRUPO, 0 for none
  // VWB_PARAMETRO.AUTOPART is "S" (-1: the current company or dealership); otherwise, also on
  // any error, false with the warning through cbPfMensagem when ExibirMensagem.
  bool AutopartLiberado(TDBXCallback *cbPfMensagem, int PEmpresa, int PRevenda, bool ExibirMensagem);
  bool UsaIntegracaoSimova(int iPfEmpresa, int iPfRevenda);  // false on any error
  // Registers in FOR_FORD_FACIL the sales contacts since the day before the processing date that
  // are not there yet (one row per contact and providence); stops at the first error, rows
  // already written stay.
  void PesquisaContatosFordFacil();
  // Whether the work order behind the cancelled invoice of operation iPfFatOperacaoOri must be
  // reopened. Without service invoices of the order's kind only sPfSolicitacoesOs is filled.
  bool DeveReabrirOS(int iPfFatOperacaoOri, QString &sPfTipoOS, QString &sPfTipoNFOS, int &iPfContatoOS,
                     QString &sPfSolicitacoesOs);
  // The classification rules, each on an instance of its own made and released for the call.
  int ClassificaCliente(data::Connection &Conexao, int Empresa, int Revenda, int Cliente, const QString &BancoDados,
                        const QString &DataProcessamento, int Opcao);
  bool TestaParametroClassificacao(data::Connection &Conexao, int Empresa, int Cliente, int NroVeiculos,
                                   int Aquisicao, int Condicao, const QString &Marca, const QString &Modelo,
                                   const QString &Local, const QString &NovoUsado, const QString &BancoDados,
                                   const QString &DataProcessamento);
  int BuscaNroRevisoes(data::Connection &Conexao, const QString &Chassi, int Empresa,
                       const QString &DataProcessamento, int &TotalRevisoes);

  // --- lookups, switches and sibling-library calls (udmFuncoesGeraisConsultas.cpp) -----------
  // One column of FAT_TIPO_TRANSACAO / FAT_FONTE by name; the name must be a column of the table
  // in the catalogue. Any failure gives an empty text, reported as error 2368 / 2369 through
  // cbPfMensagem when ExibirMsgErro.
  QString BuscaAtributoTransacao(const QString &Transacao, const QString &Atributo, TDBXCallback *cbPfMensagem,
                                 bool ExibirMsgErro);
  QString BuscaAtributoFonteFornecedora(int Fonte, const QString &Atributo, TDBXCallback *cbPfMensagem,
                                        bool ExibirMsgErro);
  QString BuscaDescricaoFuncao(int pfFuncao);  // "FUNÇÃO NÃO ENCONTRADA" without a row
  // The cost of the used vehicle's entry line; pEmpresa must be a number (else
  // ZynUtils::ESQLValorInvalido); 0 without a row.
  double BuscaValorCompraVeicUsado(const QString &pEmpresa, const QString &pVeiculo);
  // Adds the line sLcErro to the text file sLcArquivo (made when missing); answers "NULL".
  QString EscreveLogSemData(const QString &sLcArquivo, const QString &sLcErro);
  // True for a user without a group; else whether GER_USUARIO_MENU holds the menu for the
  // context's company and dealership.
  bool BuscaMenuLiberado(int PMenu, int PUsuario);
  bool UtilizaWebVeiculos(int pEmpresa, int pRevenda);
  // Splits a cheque's CMC7 line into bank (2-4), agency (5-8), cheque number (14-19) and the
  // account (the bank's GER_CONFIGURACAO_CMC7 digits ending at 32; empty without a row); false
  // when one of the three numbers is not a number.
  bool RetornaCMC7Dividido(const QString &pCMC7, int &pBanco, int &pAgencia, int &pNroCheque, QString &pConta);
  // "1" the vehicle was last billed out to an outside party on or before DataLimite, "2" came in
  // from one, "0" otherwise (pCliente 0, pFisJur empty without an invoice).
  QString RetornaCodPropriedadeVeiculoInventario(int pEmpresa, int pRevenda, const QString &Veiculo,
                                                 const QString &DataLimite, int &pCliente, QString &pFisJur);
  // The chassis's maintenance contracts valid on the processing date, "10, 12"; empty for none.
  QString RetornaContratosManutencao(const QString &PChassi);
  // The invoice is a Cummins order invoice; the three texts must be numbers.
  bool VerificaSeNotaCumpas(const QString &PEmpresa, const QString &PRevenda, const QString &NroNota);
  // Whether the seller's department's cost centre is inactive; the message is filled whenever the
  // cost centre is found.
  bool VerificaCentroCustoInativo(int pEmpresa, int pRevenda, int pVendedor, QString &pMensagemInativo);
  // FAT_CLIENTE.BOLSAO := pValor in a transaction of its own; an empty value changes nothing; a
  // failure rolls back and is reported as error 2479 through cbPfMensagem, never raised.
  void AtualizaClienteBolsao(int pCliente, const QString &pValor, TDBXCallback *cbPfMensagem);
  // Calls into DURarorirEruvez01 after handing it the context.
  void AtualizaBrusqel(int pAvaliacao, int pIDBrusqel, const QString &pJSon);
  void VerificaVersao(const QString &pPrograma, const QString &pVersao);

  // --- invoice origin and sellers (udmFuncoesGeraisVendedores.cpp) --------------------------
  // "A" buy-back of the brand (CUMI, MBB, GM), "L" free description, else from the CRM contact's
  // origin: "E" as "P"/"V"/"E" by the lines, "O" as "S"/"O", other O/P/V values kept, anything
  // else (an empty origin included) and no contact "P".
  QString BuscaOrigem(int PEmpresa, int PRevenda, int PNumeroNota, int PContador, const QString &PSerieNota,
                      const QString &PTipoTransacao);
  // The rule of BuscaOrigem after the buy-back and free-line checks: by the CRM contact's ORIGEM
  // (invalid: no contact), asking pTemLinhas whether the invoice has lines in a table.
  static QString OrigemPeloContato(const QVariant &pOrigem, const std::function<bool(const QString &)> &pTemLinhas);
  // The buy-back tables that make an invoice of the brand "A": for "CUMI" the Cummins order one
  // (an invoice with PROCESSO_CUMMINS 'C') and the PartNet one; none for most brands.
  static QStringList TabelasRecompraOrigem(const QString &pMarca);
  // Whether the invoice has a seller of kind "A" or "N" (null counts as "N"), Vendedor -1 any;
  // any other kind answers false.
  bool ExisteVendedorTipo(int Empresa, int Revenda, double NotaFiscal, const QString &Serie,
                          const QString &TipoTransacao, int Contador, const QString &TipoVendedor, int Vendedor);
  // "INSERT", "UPDATE" (to NovoVendedor) or "DELETE" one seller of the invoice; refusals (2353,
  // 2354) and the warning 2355 go to cbPfMensagem. False on a refusal, another operation or any
  // database error.
  bool ManutencaoVendedorNota(const QString &TipoOperacao, int Empresa, int Revenda, double NotaFiscal,
                              const QString &Serie, const QString &TipoTransacao, int Contador, int Vendedor,
                              const QString &TipoVendedor, TDBXCallback *cbPfMensagem, int NovoVendedor);

  // --- visits and fleet rules (udmFuncoesGeraisVisitas.cpp) ----------------------------------
  // Keeps each day of the user's visits within the daily quota (half on half working days):
  // surplus visits, lowest purchase propensity first, move to the next working day, and a full
  // day hands over to the next one, until a day holds fewer than the quota. Error 2441 without a
  // quota, 2442 on any failure (both through cbPfMensagem, answered false).
  bool AjustaVisitas(const QString &dLcParamDataReferencia, int iLcParamUsuarioVisita, TDBXCallback *cbPfMensagem,
                     bool bLcParamConsiderarSabado, bool bLcParamConsiderarMeioExpediente, bool bLcParamNovoDia,
                     int iLcParamTamanhoSalto, int iLcParamContadorSalto);
  bool DiaMeioExpediente(const QString &dLcParamDataReferencia);
  // Days to the next visit by fleet-size class and propensity (-1 fleet: by propensity alone);
  // sPfRegiao is an operator (=, <>, LIKE, IN) and quoted literals for REGIAO, anything else
  // raises ZynUtils::ESQLValorInvalido. 0 without a row.
  int ObtemQtdDiasProximaVisita(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamTamanhoFrota,
                                int iLcParamPropensaoCompra, const QString &sPfRegiao);
  int ObtemTamanhoFrota(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato, int iLcFrota);
  int ObtemPropensaoCompra(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  bool ExisteInteresse(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  bool ExisteProvidencia(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  bool ExisteContatoLead(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  QString BuscaTipoFamilia(const QString &sPfChassi);
  // The month's closing window runs from its closing day (ULTIMO_DIA "S") through the working
  // days that follow it. Once the processing date is past the window, true only when the user
  // has an open contact of the systematic with propensity 1 or 2 dated within it; before, true.
  bool VerificaContatos(int PMes, int PAno, int PUsuario, const QString &PSistematica);

  int ShowModalQuor();  // the web host's modal form of this module (core/ponte/PonteWeb.h)

  // --- data lake (udmFuncoesGeraisDataLake.cpp, udmFuncoesGeraisDataLakeRegistros.cpp) --------
  // The data-lake and payment-hub settings, reloaded by every builder; a send copies what its
  // form needs when it is built, so a later reload for another dealership never changes it.
  QString FCNPJDataLake, FFantasiaDataLake, FMarcaDataLake, FAmbienteDataLake, FLinkDataLake, FSenhaDataLake,
      FUsuarioDataLake, FDominioDataLake, FCodigoMunicipio;
  QString FPasswordZelmor, FUsernameZelmor, FUrlCredencialZelmor, FUrlEnvioPagtoZelmor, FUrlBuscaPagtoZelmor,
      sPvErroZelmor;

  bool UtilizaDataLake(int PEmpresa);  // always true
  // Each builds its record text on the caller's thread and stores it in the outbox together with
  // the rows the builder marked as sent (in the caller's transaction when one is open); the
  // workers post it later. An empty text stores nothing. Builder errors reach the caller and
  // undo the marks.
  void EnviaSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota, const QString &pSerieNota,
                              const QString &pTipoTransacao, int pContato, int pContador);
  void EnviaSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim);
  void EnviaStoresDataLake(int pEmpresa, int pRevenda);
  void EnviaCustomersDataLake(int pEmpresa, int pRevenda, int pCliente);
  void EnviaItemEstoqueDataLake(int pEmpresa, int pRevenda, int pItemEstoque);
  void EnviaProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim);
  // Hand-offs to the sibling libraries (QuorDmsDlkNFePdt, DURarorirEruvez01); what they raise
  // reaches the caller.
  void EnviaVeiculoDataLake(int pEmpresa, int pRevenda, const QString &pVeiculo);
  void EnviaMaoDeObraDataLake(int pEmpresa, int pRevenda, int pServico);
  QString BuscaClienteDataLake(const QString &pCpf, const QString &pUsuario, const QString &pCgcEmpresa,
                               const QString &pEnderecoWeb);

  // Loads the settings of the dealership ("H" test installation or "P" production, defaults for
  // what is empty); a failing query raises after the rule and the defaults were applied.
  void CarregaConfiguracaoDataLake(int pEmpresa, int pRevenda);
  // One line of the data-lake log (only while QuorDmsDlkNfe.cfg exists beside the program).
  static void GravaLogDataLake(const QString &pLogin, const QString &pTexto);
  // One line of a daily log beside the program, pPrefixo + "yyyymmdd.log": "[login hh:nn:ss]-> "
  // + text, or an empty line; the file is made when missing. Raises when it cannot be written.
  static void GravaLogDiario(const QString &pPrefixo, const QString &pLogin, const QString &pTexto);
  // The form post of one send to the registry (the outbox workers call it). Raises
  // ZynUtils::EErroHTTP when the registry did not take it.
  static void EnviaDataLake(const FilaDataLakeEnvio &pEnvio, const std::atomic<bool> &pInterromper);
  // The registry's address (installation value URL_REGISTRO_DATALAKE + the fixed path); empty when
  // the installation names no registry.
  static QString EnderecoRegistroDataLake();

  // Builders (the records of the data lake); each answers "" when there is nothing to send.
  void MontaSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota, const QString &pSerieNota,
                              const QString &pTipoTransacao, int pContato, int pContador, QString &pDlkAuto,
                              QString &pResultado);
  void MontaSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim,
                                  QString &pResultado);
  void MontaStoresDataLake(int pEmpresa, int pRevenda, QString &pResultado);
  void MontaCustomersDataLake(int pEmpresa, int pRevenda, int pCliente, QString &pResultado);
  void MontaProductsDataLake(int pEmpresa, int pRevenda, int pItemEstoque, QString &pResultado);
  void MontaProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim,
                                       QString &pResultado);
  // The latest purchase of a part; all empty without one.
  struct TUltimaEntrada {
    QString Quantidade, ValorUnitario, Data, Fornecedor, MunicipioFornecedor;
    bool Achou = false;
  };
  TUltimaEntrada BuscaUltimaEntradaItem(int pEmpresa, int pRevenda, int pItemEstoque);

  // The outbox and its workers (created on the first send; stopped with the module).
  FilaDataLake::TConfiguracaoFila ConfiguracaoFilaDataLake = FilaDataLake::ConfiguracaoInstalacao();
  int iPvPrazoParadaDataLakeMs = 5000;  // the workers end within it at shutdown
  FilaDataLake::TFilaDataLake &FilaDataLakeModulo();
  bool ParaFilaDataLake();  // true when the workers ended within the deadline
  // Starts the workers when a registry is named and sends of an earlier run wait in the outbox;
  // a database that cannot tell leaves them to the next send. Never raises.
  void RetomaFilaDataLake();

  // --- payment hub (udmFuncoesGeraisZelmor.cpp) -----------------------------------------------
  // Each request loads the dealership's hub settings for itself (the module's fields above only
  // keep the last load), builds its own HTTPS client (TLS 1.2 or later, the server verified) and
  // answers the hub's text, or the error text of an error status; a request that got no answer
  // raises after the log's closing lines. The daily log QuorZelmor_yyyymmdd.log shows tokens and
  // signatures by their first four characters only.
  struct TConfiguracaoZelmor {
    QString Usuario, Senha, UrlCredencial, UrlEnvioPagto, UrlBuscaPagto;
  };
  bool UtilizaZelmor(int pEmpresa, int pRevenda);   // USA_ZELMOR 'S' and the five settings filled
  bool UtilizaPagarme(int pEmpresa, int pRevenda);  // not the hub, USA_ZELMOR 'S' and a user
  QString AutenticacaoZelmor(int pEmpresa, int pRevenda);  // the current dealership's token answer
  // pDatasetItens: COD_ITEM, DES_ITEM, QTDE, VAL_UNITARIO, VAL_TOTAL, VAL_DESCONTO; pDatasetPagamentos:
  // PARCELA, VALOR. pTipo "B": pNroOs is a counter-sale contact, else a workshop order. An item
  // without description, or a customer or seller not found once, answers "Erro: ..." and sends
  // nothing.
  QString PreCheckoutZelmor(int pEmpresa, int pRevenda, int pNroOs, const QString &pToken,
                            const QString &pEmailCliente, double pValTotal, double pValDesconto,
                            data::ClientDataSet &pDatasetPagamentos, data::ClientDataSet &pDatasetItens,
                            const QString &pTipo);
  QString BuscaPagamentoZelMor(int pEmpresa, int pRevenda, int pNroOs, const QString &pToken, const QString &pOrder);
  QString EnviaCancelZelMor(int pEmpresa, int pRevenda, const QString &pToken, const QString &pSecretKey,
                            const QString &pMerchantOrderId, const QString &pRequestId);
  QString BuscaPagamentoMundipagg(const QString &pOrder);  // an error answers its message
  // The payment-link mail through the current dealership's mail settings: "" when sent, else the
  // error text (also left to the dealership's return user). pFileStr is not read.
  QString EnviaEmailZelmor(const QString &pEmail, const QString &pUrl, const QString &pAnexo, const QString &pNroOS,
                           const QByteArray &pFileStr, const QString &pTipo, const QString &pStatus);
  // Loads the five settings into the fields and answers them (a missing row keeps the fields).
  TConfiguracaoZelmor CarregaConfiguracaoZelmor(int pEmpresa, int pRevenda);
  static void GravaLogZelmor(const QString &pTexto);
  static QString CalculaSHA256Hex(const QString &pTexto);  // of the Windows-1252 bytes, lower case
  // The shop page of "urlShoppingCart" and "urlPaymentTimer" (installation value URL_LOJA_ZELMOR).
  static QString EnderecoLojaZelmor();

  // --- company-list access filter (udmFuncoesGeraisEmpresas.cpp) ------------------------------
  // The items of the comma list sPfCampo to which the user has the menu right in GER_USUARIO_MENU,
  // up to its first empty item: mode "ER" items "company.dealership", "E" companies, "R"
  // dealerships of the context's company; another mode keeps nothing. A user without a group (or
  // user 0) gets sPfCampo unchanged. An item that is not a number raises ZynUtils::ESQLValorInvalido.
  QString VerificaEmpresaRevenda(const QString &sPfCampo, const QString &sPfEmpresaRevenda, int iPfMenu,
                                 int iPfUsuario);

  // --- SMS contacts and providences of sent messages (udmFuncoesGeraisSMS.cpp) ---------------
  // Event kinds are one letter (A, I, C, P, O, S, R, N, E, G, T, M); work-order kinds a text of
  // the letters E, I, G, R and, for the brand "SCA", C. Reads through sdsSMSAux.
  bool SMSConfigurado(int iPfEmpresa, int iPfRevenda, const QString &sPfTipoSMS, const QString &sPfTipoOS);
  // The last of I, E, G, R, C (brand "SCA") found in sPfTipoOS decides, over the switches of the
  // CAC_PARAMETRO row of that company and dealership; none found: false.
  bool SMSConfiguradoTipoOS(int iPfEmpresa, int iPfRevenda, const QString &sPfTipoOS);
  // Whether the context's dealership sends SMS and the customer accepts them; the phone parts are
  // filled only when true.
  bool SMSCliente(int iPfCliente, int &iPfCodPais, int &iPfDDD, int &iPfCelular);
  bool UsaSMS(int iPfEmpresa, int iPfRevenda);  // CAC_PARAMETRO.ENVIAR_MENSAGEM_SMS is "S"
  // Records the CAC_CONTATO row of one SMS event (and, for an appointment, its reminder); true
  // when the (last) row was written. Warnings and questions go through cbPfMensagem; an
  // appointment text that is no date-time raises runtime::Exception before anything is written.
  bool GeraContatoSMS(int iPfCliente, int iPfCodPais, int iPfDDD, int iPfCelular, const QString &sPfTipoSMS,
                      const QString &sPfTextoTAG, bool bPfPerguntar, TDBXCallback *cbPfMensagem,
                      const QString &sPfTipoOS, int iPfNroOS, int iPfNroContato, int iPfEmpresaProposta,
                      int iPfRevendaProposta, int iPfPropostaProposta, int iPfTipoRevisaoServico,
                      const QString &iPfChassi, const QString &iPfCampanhaRecall);
  // The queue of messages still to send: its extended statement, and its provider flags.
  void SetSQLsdsEnviaSMS();
  static void sdsEnviaSMSAfterOpen(data::ClientDataSet &Campos);
  // The table a changed queue row goes to (dspEnviaSMS asks it per row).
  static std::optional<data::RowTarget> AlvoDaFilaSMS(const std::function<QVariant(const QString &)> &Valor);
  // Sending through the sibling library, after handing it the context; answers unchanged.
  QString EnviaSMS(int iPfEmpresa, int iPfRevenda, int iPfContato, const QString &sPfProvedor,
                   TDBXCallback *cbPfMensagem);
  QString EnviaSMSProvidencia(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfProvidencia,
                              const QString &sPfProvedor, TDBXCallback *cbPfMensagem);
  int BuscaFrequenciaSMS(int iPfEmpresa, int iPfRevenda);
  // One CAC_PROVIDENCIA row of a sent message, numbered per contact from 1; a number taken by a
  // concurrent writer is retried. tPfDtaProvidencia: a date-time in the default format.
  // iPfCliente is written nowhere. False after an "mtError" message when the row is refused.
  bool GravaProvidenciaEmail(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfCliente, int iPfUsuario,
                             int iPfFormaContato, const QString &tPfDtaProvidencia, const QString &sPfTexto,
                             TDBXCallback *cbPfMensagem);
  bool GravaProvidenciaSMS(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfCliente, int iPfCodPais,
                           int iPfDDD, int iPfCelular, int iPfFormaContato, const QString &tPfDtaProvidencia,
                           const QString &sPfTexto, const QString &sPfTipoSMS, TDBXCallback *cbPfMensagem);

  // --- km check (udmFuncoesGeraisKm.cpp) ------------------------------------------------------
  // Whether pKM (and the counter's turn count pNroVirada, -1 unknown) may follow the chassis'
  // latest work order on Conexao; a refusal warns through cbPfMensagem. pDataEmissao: the new
  // order's date-time in the default format, or empty. Database errors raise.
  bool KmValida(data::Connection &Conexao, const QString &pChassi, int pKM, TDBXCallback *cbPfMensagem,
                int pNroVirada, const QString &pDataEmissao);

  // --- periodic revision schedule (udmFuncoesGeraisPeriodicos.cpp) ---------------------------
  // Builds and refreshes OFI_FICHA_PERIODICOS of pChassi, or (pChassi empty) of every vehicle of
  // the cycles selected by brand, family, model and cycle table (each ignored when empty;
  // pCodigoTabelaPeriodico a number), and classifies the vehicles "K" or "T". pKM_Atual above 0
  // records a new km reading first. Statements run one by one on the shared connection; the
  // insert and the row-by-row updates report their failures through cbPfMensagem and go on,
  // other errors raise. Conexao, pGeral and pAtualizarDataRealizados take no part.
  void CalculaPeriodicos(data::Connection &Conexao, const QString &pChassi, int pKM_Atual,
                         TDBXCallback *cbPfMensagem, bool pGeral, const QString &pMarca, const QString &pFamilia,
                         const QString &pModelo, const QString &pCodigoTabelaPeriodico, bool pRecalcularRealizados,
                         bool pAtualizarDataRealizados);
  // Marks the workshop contacts whose service lines carry a revision item's labour code with its
  // revision kind and links them to the schedule, for vehicles matching cycle table
  // pCodigoTabelaPeriodico (a number); each failed update is reported and the loop goes on.
  void AtualizaTipoRevisaoContatos(data::Connection &Conexao, const QString &pCodigoTabelaPeriodico,
                                   TDBXCallback *cbPfMensagem);

  // --- database space, update service, lease movements, SAP credit (udmFuncoesGeraisVerificacoes.cpp)
  // Warns through cbPfMensagem when a data file (Oracle, SQL Server) or the whole database nears
  // the limits of GER_REVENDA 1/1, and when the update service has not fetched its scripts for
  // more than a day (that warning also goes to GER_LOG_ERRO; its errors are swallowed). On
  // Firebird the database is one row of MON$DATABASE that grows by itself: only the total limit
  // can warn there. Database errors of the space check raise.
  void VerificaTablespaces(TDBXCallback *cbPfMensagem);
  // The data-file statement of a database kind (Firebird for any kind but Oracle and SQL Server).
  static QString SQLArquivosDados(const QString &BancoDados);
  // The warnings of the rows of that statement for threshold T (percent) and size limit L (MB).
  static QStringList AvisosEspaco(data::ClientDataSet &Arquivos, double T, int L);
  // Posts, for the methods A, E, L and N of LOC_PARAMETRO, the lease invoices whose total differs
  // from their billed contract movements as an internal message to user 0; the one earlier
  // unanswered report is replaced in the same transaction. A and L also warn.
  void ConsisteMovimentosLocacoes(TDBXCallback *cbPfMensagem);
  // The report text of those invoices (empty for none), cut at 1956 characters.
  static QString RelatorioLocacoes(data::ClientDataSet &Notas);
  // A customer's credit limit through the SAP command tables: one IWS_COMANDO row, then its status
  // polled every 500 ms (events are processed meanwhile) for at most 2 x TEMPOESPERA_SAP + 1
  // queries. False when the answer is late (limit -1), missing, unreadable or flagged "X".
  bool VerificaClienteSAP(int pCliente, double &pVlrLimite, double &pVlrUtilizado, double &pVlrDisponivel,
                          int &pCodClienteFaturamento);
  // The pause between two status queries (tests shorten it).
  int iPvIntervaloSAPms = 500;

  // --- saved grid layouts and queries (udmFuncoesGeraisGrades.cpp) --------------------------
  // The view's own stored layout in GER_GRID_USUARIO (user, unit and view name in capitals,
  // counter); without a row, or with a layout the grid cannot read (another program's), the view
  // keeps its look.
  void RestauraPadraoGrid(int pUsuario, const QString &pUnit, cxDBGridZyn::TcxDBGridZyn &pView, int pContador);
  // Replaces that row; a blank description stores "CONFIGURAÇÃO PADRÃO".
  void GravaPadraoGrid(int pUsuario, const QString &pUnit, cxDBGridZyn::TcxDBGridZyn &pView, int iLcPContador,
                       const QString &sLcPDesConfiguracao);
  // Copies the current user's saved query PConsultaSalvar of pFormulario to every user whose
  // login is marked in LstUsuarios, each as his next counter, in one transaction: false, and
  // GER_DEFAULT as it was, on any failure.
  bool PlublicaConsultaCxGrid(const Controles::TCheckListBox &LstUsuarios, const QString &pFormulario,
                              int PConsultaSalvar);

  // --- part prices (modules/tax/PrecosPecas.cpp) ----------------------------------------------
  // Parts prices carry four decimals at the current dealership; set by PovoaUsa4CasasDecimais.
  bool bPvUtiliza4DecimaisPecas = false;
  // The price of the item of the context's company by valuation: "G" warranty, "M" and "R" cost,
  // anything else the public price (with pUsaPrecoMarkUp the markup price when above 0). 0 for
  // an unknown item or a null price.
  double RetornaPrecoPublico(const QString &pValorizacao, bool pUsaPrecoMarkUp, int CodItem);
  // DESCONTO_<num_lote> (1 to 5) of the item's economic batch in the context's company; 0 for any
  // other number, an item without a batch or a null discount.
  double DescontoLoteEconomico(int cod_item, int num_lote);
  // Keeps the item's public price of the processing date in PEC_PRECO_HISTORICO (one row per
  // item and day: updated when there, inserted otherwise). A failure answers false and, unless
  // bPfAgenda, is reported as error 2442 through cbPfMensagem.
  bool GravaPrecoHistorico(int pEmpresa, int pItemEstoque, double pPreco, TDBXCallback *cbPfMensagem,
                           bool bPfAgenda);
  bool UsaPrecoMarkUp(int pEmpresa, int pRevenda);  // PEC_PARAMETRO.USA_PRECO_MARKUP is "S"
  void PovoaUsa4CasasDecimais();  // GER_REVENDA.USAR_4DECIMAIS_PECAS of the context's dealership

  // --- invoice header totals (modules/tax/TotalizaNF.cpp) -------------------------------------
  // Writes into the header (CONTADOR 0) named by the first record of cdsPCapa the sums of its item
  // lines (nulls as 0): goods, ICMS base and value, retained-ICMS base and value, IPI, and
  // CALCULAR_IPI "S" when the IPI sum is above 0.001. The caller's record stays current; an empty
  // dataset raises runtime::Exception; database errors propagate.
  void TotalizaNF(data::ClientDataSet &cdsPCapa);

  // --- relieved ICMS of a line (modules/tax/ICMSDesonerado.cpp) -------------------------------
  // The relieved ICMS of a part, a vehicle or a free-description line; -1 for the company or
  // dealership means the context's. No operation code for the line: error 2081 as a warning
  // through cbPfMensagem and 0. A vehicle key that is not a number raises runtime::Exception.
  double CalculaICMSItem(int PCodigoItem, int PCodigoCliente, const QString &PCodigoTransacao,
                         double PValLiquidoItem_I, TDBXCallback *cbPfMensagem, int pEmpresa, int pRevenda,
                         int PIndicadorPresenca, bool PConsumidorFinal);
  double CalculaICMSDesoneradoVeiculo(const QString &PVeiculo, int PCodigoCliente, const QString &PCodigoTransacao,
                                      int PCodigoTributacaoVeiculo, double PValLiquidoVeiculo,
                                      TDBXCallback *cbPfMensagem, int pEmpresa, int pRevenda, int PIndicadorPresenca,
                                      bool PConsumidorFinal);
  double CalculaICMSDesoneradoDescLivre(int PCodigoCliente, const QString &PCodigoTransacao, int PCodigoTributacao,
                                        int PCodigoOperacao, double PValLiquido, TDBXCallback *cbPfMensagem,
                                        int pEmpresa, int pRevenda, int PIndicadorPresenca,
                                        double PValorPisMaisValorCofins);
  // GER_ESTADO.ICMSDESONERADO_NOVAFORMULA of the customer's state ("S" when null or no row).
  QString RetornaICMSDESONERADO_NOVAFORMULA(int PCodigoClienteNFrm);

  // --- ICMS-ST margin, FCP-ST, DIFAL switches and retained ICMS (modules/tax/SubstituicaoTributaria.cpp)
  // The MVA: NCM reference over CFOP reference, the parallel margin for parts that are not
  // genuine, the national NCM table last; 0 or null never replaces a margin found before. An NCM
  // other than digits (dots allowed) raises runtime::Exception.
  double BuscaPercMargemLucro(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                              const QString &pTipoTransacao, const QString &pUF, const QString &PNCM,
                              const QString &PItemOriginal);
  double RetornaAliqFCPST(int pEmpresa, int pRevenda, int pCodCFO, int pCodCliente, const QString &pUFRevenda);
  bool RetornaICMSSTPelaDIFAL(const QString &pUFCliente);
  bool CalculaStVeiculoNovoPorDIFAL(const QString &pUFCliente);
  bool RetornaFCPCompoeICMSSTDIFAL(const QString &pUFCliente);
  // ZynUtils::CalculaValorICMSRetido with the dealership's state of the context.
  void CalculaValorICMSRetido(const QString &PPara_ICMS_Retido, double Quantidade, double Valor_IPI,
                              double Pct_Margem_Lucro, double Base_ICMS_Retido, double Valor_Total_Item,
                              double Aliquota_ICMS, double Aliq_ICMS_Retido, double ICMS_Interestadual,
                              double &BaseF_ICMS_Retido, double &Valor_ICMS_Retido,
                              double &Valor_ICMS_Operacao_Propria, double &PValFCP, const QString &PSuframa,
                              double ValorTotalItemICMSNormal, double PPctCargaTribMedia, bool PUtilizaSuframaNordeste,
                              const QString &PSomaIPIICMSCalcST, double PctBaseICMSRetido, const QString &PUFCliente,
                              double PPctFECP, double PAliqFCPST, bool PbFCPCompoeICMSSTDIFAL,
                              const QString &PEhOrgaoPublico, bool PbSomaICMSSTBasePCC, double PValICMSComoDesconto,
                              int PNroOS, const QString &PConsumidorFinal);
  void CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria, double Valor_Total_Item,
                                double Pct_Margem_Lucro, double Aliquota_ICMS_Ret, double &Basef_ICMS_Retido,
                                double &Valor_ICMS_Retido, double &Valor_ICMS_Operacao_Propria);

  // --- CST, PIS/COFINS, IPI and income-tax lookups (modules/tax/RegrasCST.cpp) -----------------
  // Company, dealership and CFOP come as texts: each must be an integer (else runtime::Exception)
  // and is bound; the NCM (empty: 0) must be digits, dots allowed. Kind "O" without a row of its
  // own takes kind "F"'s; a one-character CST gets a leading "0".
  QString RetornaCSTIPI(const QString &PEmpresa, const QString &PRevenda, const QString &PTipoTransacao,
                        const QString &PCFOP, const QString &PPessoaFisicaJurica, const QString &PComSemValorIPI,
                        const QString &PPosicaoFiscal, const QString &PComSemBaseIPI);
  QString RetornaCSTPisCofins(const QString &PEmpresa, const QString &PRevenda, const QString &PTipoTransacao,
                              const QString &PCFOP, const QString &PPessoaFisicaJurica,
                              const QString &PComSemValorPisCofins, const QString &PPosicaoFiscal,
                              QString &sPfNatOperacaoCred, const QString &PComSemBasePisCofins, QString &sPfNAT_REC);
  // The fixed rule of incoming lines by base, person kind, subtype and the two CFOP lists.
  static QString RetornaCSTPisCofinsPorRegra(double PBasePisCofins, const QString &PCFOP, const QString &PSubTipo,
                                             const QString &PPessoaFisJur);
  // The two rate outputs keep the caller's values unless the NCM reference fills them; an
  // unknown customer leaves all four untouched.
  void RetornaBasePisCofinsRefNCM(int Empresa, int Revenda, const QString &UF, const QString &TipoTransacao,
                                  int Cliente, int Tributacao, const QString &TipoItem, const QString &UFForaMunicipio,
                                  const QString &NCM, int PIndicadorPresenca, double &PBasePISRefNCM,
                                  double &PBaseCOFINSRefNCM, double &PPctPisRefNCM, double &PPctCofinsRefNCM);
  bool EnquadramentoIPI(int pEmpresa, int pRevenda, const QString &pTipoTransacao, int pCodigo_tribut,
                        int pCodCliente);
  // The customer's rate for the kind's first letter when it withholds and the rate is not 0;
  // else the dealership's parts rate, or for services ("S") its government rate for a public
  // body of another state and its plain rate otherwise (the context's company and dealership).
  double BuscaAliquotaIR(int PCliente, const QString &PTipo);
  void RetornaIndicadorPresencaConsumidorFinal(int PEmpresa, int PRevenda, int PContato, const QString &POrigem,
                                               int &PIndicadorPresenca, bool &PConsumidorFinal);
  int RetornaIndTotCFOP(int pEmpresa, int pRevenda, int pCFOP);  // 1 without a row or value
  QString RetornaUFCliente(int Empresa, int Revenda, int Cliente);  // empty for an unknown customer

  // --- priced item selection (modules/tax/SelecaoItens.cpp) -----------------------------------
  // The customer state the last ST calculation of the builder used for DIFAL (empty: none).
  QString sPvUFClienteAux;
  // Appends to pcdsSelecao one priced row per record of pcdsSelecionado, read through the field
  // names given (pCampoCodigo is required). pFisjur is the person kind, optionally followed by a
  // separator and a one-digit line indicator. On any failure the rows added so far are taken
  // back, so the selection is as the caller had it, and the error propagates.
  void InsereSelecao(data::ClientDataSet &pcdsSelecao, const data::ClientDataSet &pcdsSelecionado,
                     const QString &Para_ICMS_Retido, const QString &TipoTransacao, bool pEnquadradoSimples,
                     int CEmpresa, int CRevenda, const QString &pValorizacao, const QString &SubTipoTransacao,
                     const QString &pIpiVendaTransacao, const QString &Categoria_Pecas_ST,
                     const QString &CalculaICMRetVendaDE, const QString &pUFCliente, const QString &pFisjur,
                     const QString &pSuframa, const QString &pSomaIPIICMSCalcST, bool pUsaPrecoMarkUp,
                     bool pCalculaIPIValorizacao, double ICMS_InterEstadual, double pPctCargaTribMedia,
                     const QString &pCampoOrdem, const QString &pCampoCodigo, const QString &pCampoQuantidade,
                     const QString &pCampoPreco, const QString &pCampoDesconto, const QString &pCampoPreco4Casas,
                     const QString &pCampoPerDesconto, int PIndicadorPresenca, bool pCalculaComDifal);
  // One row from explicit values, with the same rules.
  void InsereUmItem(int Ordem, int itemestoque, double quantidade, double valor, double desconto, double pctdesconto,
                    double val_frete, data::ClientDataSet &pcdsSelecao, const QString &Para_ICMS_Retido,
                    const QString &TipoTransacao, bool pEnquadradoSimples, int CEmpresa, int CRevenda,
                    const QString &pValorizacao, const QString &SubTipoTransacao, const QString &pIpiVendaTransacao,
                    const QString &Categoria_Pecas_ST, const QString &CalculaICMRetVendaDE, const QString &pUFCliente,
                    const QString &pFisjur, const QString &pSuframa, const QString &pSomaIPIICMSCalcST,
                    bool pUsaPrecoMarkUp, bool pCalculaIPIValorizacao, double ICMS_InterEstadual,
                    double pPctCargaTribMedia, const QString &pOrdemCompraCliente, const QString &pCodItemPedidoCompra,
                    int PIndicadorPresenca, bool pCalculaComDifal);

  // The arguments every row of one selection call shares.
  struct TArgumentosSelecao {
    QString Para_ICMS_Retido, TipoTransacao;
    bool pEnquadradoSimples = false;
    int CEmpresa = 0, CRevenda = 0;
    QString pValorizacao, SubTipoTransacao, pIpiVendaTransacao, Categoria_Pecas_ST, CalculaICMRetVendaDE, pUFCliente,
        pFisjur, pSuframa, pSomaIPIICMSCalcST;
    bool pUsaPrecoMarkUp = false, pCalculaIPIValorizacao = false;
    double ICMS_InterEstadual = 0, pPctCargaTribMedia = 0;
    int PIndicadorPresenca = 0;
    bool pCalculaComDifal = false;
  };

  // --- automatic e-mails (udmFuncoesGeraisEmail.cpp) -----------------------------------------
  // Each reads the current dealership's mail settings afresh and sends one mail; a false answer
  // of the sender counts as a failure like an exception. Address lists: ";" between addresses.
  // The paid-title notice to the supplier PDestinatario (a customer code, bound as a number) at
  // its addresses flagged for payables; nothing without one. Failures are swallowed.
  void EnviaEmailPagar(const QString &PDestinatario, const QString &pempresa, const QString &prevenda,
                       const QString &PNrotitulo, const QString &pnroduplicata, double pvalor,
                       const QString &pdatapagto);
  // "E-mail Automático - " + the subject, the text and a file (when it exists). A failure goes to
  // the return user.
  void EnviaEmailGenerico(const QString &sPfDestinatario, const QString &sPfAssunto, const QString &sPfCorpo,
                          const QString &sPfAnexo);
  // The scheduled report of the automatic login's process (GER_AGENDAMENTO) to its recipients
  // (TAplicacao::AgendDest), with the file Anexo. A failure goes to the return user.
  void EnviaEmails(const QString &Anexo, const QString &Padrao);
  // The storage-return reminder (HTML of pConteudo) from and back to pEmailUsuario; false when it
  // failed.
  bool EnviaEmailsarmazenagem(const QString &pAssunto, const QString &pConteudo, const QString &pEmailUsuario,
                              const QString &pDestinatarios);
  // The leasing receipt with the invoice settings and template; Retorno stays empty when it went
  // out, else holds the failure.
  void EnviaEmailsLocacao(const QString &Anexo, int Recibo, const QString &DataEmissao, QString &Retorno,
                          const QString &NumeroNota, const QString &SerieNota, const QString &NomeCliente);
  void EnviaEmailsNFSe(const QStringList &pMensagem);  // a failure goes to the return user
  // The receivable-title reminder (HTML of pConteudo) with the bills of pArquivos (fields PDF_NOME
  // and PDF_BOLETO) attached from a private folder that is always removed; pEnvUsuario copies
  // pEmailUsuario. False when it failed (told to the return user when there is one).
  bool EnviaEmailsTitulosReceber(const QString &pAssunto, const QString &pConteudo, const QString &pEmailUsuario,
                                 const QString &pDestinatarios, data::ClientDataSet &pArquivos, bool pEnvUsuario);

  // --- storage-return and receivable-title mailings (udmFuncoesGeraisEmail.cpp) --------------
  // One mail per seller (CODVENDEDOR) to the addresses of the seller's user, the body made from
  // sPbModeloEmailArmazenagem; every record of a seller in one mail, wherever it stands.
  void PreparaEmailarmazenagem(data::ClientDataSet &pcdsPvAux);
  // One mail per customer (CLIENTE) with a table of its titles, the bank's link-boleto block and
  // the bills attached; the titles of a mail that went out are marked ENVIADO_EMAIL_AUTOMATICO.
  // Database errors raise; customers mailed before stay marked.
  void PreparaEmailTitulosReceber(data::ClientDataSet &pcdsPvAux, bool pEnvUsuario, bool pSenhaBoleto);
  // Some record of the customer has a bank (BANCO not 0) that offers link-boleto.
  bool ValidaDadosLinkBoleto(data::ClientDataSet &pcdsPvAux, int pCliente);
  // The storage-return body: "<NOME_VENDEDOR>" and "<RELACAO_NOTAS>" are replaced (no template is
  // stored for it; the caller may set its own).
  QString sPbModeloEmailArmazenagem = QStringLiteral("<NOME_VENDEDOR><br><RELACAO_NOTAS>");

 private:
  // The builder of one selection row (appended and posted).
  void MontaItemSelecao(data::ClientDataSet &pcdsSelecao, int Ordem, int itemestoque, double quantidade, double valor,
                        double desconto, double pctdesconto, double val_frete, const TArgumentosSelecao &A,
                        const QString &pOrdemCompraCliente, const QString &pCodItemPedidoCompra);

  bool GravaContatoSMS(const QString &sPfMensagem, const QString &sPfTipoSMS, TDateTime tPfDataContato,
                       int iPfTipoContato, int iPfSubTipoContato, int iPfFormaContato, int iPfOrigemTrafego,
                       int iPfCodPais, int iPfDDD, int iPfCelular, int iPfCliente, int iPfNroOS,
                       TDBXCallback *cbPfMensagem, int iPfNroContato, int iPfTipoRevisaoServico,
                       const QString &iPfChassi, const QString &iPfCampanhaRecall);
  // Company and dealership of an event: the context's, or those of the customer's contact
  // iPfNroContato when it lives in another company.
  void EmpresaRevendaContatoSMS(int iPfNroContato, int iPfCliente, int &iPfEmpresa, int &iPfRevenda);
  bool GravaProvidencia(bool bPfSMS, int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfUsuario,
                        int iPfFormaContato, const QString &tPfDtaProvidencia, const QString &sPfTexto,
                        int iPfCodPais, int iPfDDD, int iPfCelular, const QString &sPfTipoSMS,
                        TDBXCallback *cbPfMensagem);
  int CalculaKmMedia(int KmAtual, TDateTime DtaVenda);  // reference: the processing date

  // One send: its builder's text and marks stored in the outbox in one transaction.
  void GuardaEnvioDataLake(const QString &pOperacao, TDateTime pReferencia,
                           const std::function<QString(QString &)> &pMonta);
  QString MontaSoldItemsNota(int pEmpresa, int pRevenda, int pNumeroNota, const QString &pSerieNota,
                             const QString &pTipoTransacao, int pContato, int pContador, QString &pDlkAuto);
  // The main item statement of an invoice of origin pOrigem (MontaSQLItensDataLake); empty when
  // the origin has none.
  QString SQLItensDataLake(const QString &pOrigem, int pEmpresa, int pRevenda, int pNumeroNota);

  bool inicializado_ = false;
  std::unique_ptr<FilaDataLake::TFilaDataLake> filaDataLake_;
};

class TdmFuncoesGerais : public TModuloCliente {
 public:
  explicit TdmFuncoesGerais(QObject *Owner = nullptr);
  ~TdmFuncoesGerais() override;

  data::ClientDataSet &cdsCamposArquivo;  // in memory
  data::ClientDataSet &cdsAux;
  data::ClientDataSet &cdsPlanilhaExcel;   // in memory
  data::ClientDataSet &cdsParametrosRel;   // in memory: NOME_CAMPO, VALOR_CAMPO
  data::ClientDataSet &cdsRateio;
  data::ClientDataSet &cdsFordFacil;
  data::ClientDataSet &cdsAux2;
  data::ClientDataSet &cdsEnviaSMS;
  data::ClientDataSet &cdsEmailSMS;
  TSQLDataSetQuor &sdsAux, &sdsAux2, &sdsFordAux;
  data::ClientDataSet &cdsRelCheckListInspecao;  // in memory: ORDEM, DES_CHECKLIST
  data::ClientDataSet &cdsFordSEIS;
  data::ClientDataSet &cdsMovtoItemSubstituido, &cdsMovtoCapaSubstituido;

  QString Config;
  QString dir_imagem_cliente, dir_imagem_nota_fiscal, separador, terminacao, Cliente;
  QString sPvTransacoes_Fora;
  int EmpresaA = -1;          // company last seen by the outside-party parts builder
  QString RevendaA = QStringLiteral("-1");
  QString sPvOrdem, sPvDtaEntr, sPvDtaEntrSai, sPvTipo, sPvTipo1, sPvDados, sPvSQLValCustoContabilGoupBy;
  QString sPvTipoOS;
  int iPvAnoDevolucao = 0;
  bool bPvConsideraDespesas = false, bPvDesconsideraServicos = false;
  QString sPvFormaCalcImpostosNT201503;
  double dPvValICMSInterUFEnv = 0;
  bool FApenasConfirmaMultiSelecaoRegistros = false;
  QString FTextoJanela;
  QString CamposTabelaMaster, CamposTabelaDetalhe, CaminhoeNomeArquivo, sPbNomeArquivo;
  bool bPbMontaSQLMostraMarca = false;
  // The detail loader of the text export: positions the detail dataset on the current master's rows.
  std::function<void()> vGetFuncaoCarregaTabelaDetalhe;
  QString sPbSQLValCustoContabil;

  // Creates and binds the server module and initialises the sibling library (a refusal shows the
  // version message and ends the program; the set-up still completes).
  void SetaConexao();
  TdmFuncoesGeraisServer &Servidor() const;

  // One group per "company.dealership" item of PListaEmpresas (items cut at the one-character
  // Separador; the text after the separator is kept as it stands, so "1.1, 1.2" gives
  // "(E = 1 and R = 1) or (E =  1 and R = 2)"). Opcao 0: those groups joined by " or "; 1:
  // PCampoEmpresa + " in (" + companies + ")"; other: the companies joined by ",".
  // Items that are not digits "." digits (blanks around them allowed) raise runtime::Exception:
  // the list comes from an edit the user can type into, and it goes into SQL.
  QString SQLEmpresaRevenda(const QString &PListaEmpresas, const QString &PCampoEmpresa,
                            const QString &PCampoRevenda, int Opcao, const QString &Separador);
  QString SQLChaveComposta(const QString &PLista, const QString &PCampos, const QString &SeparadorCampos,
                           const QString &SeparadorRegistros, const QString &PFormato);
  // Packed composite keys ("<|>" between fields) and back (modules/functions/FuncoesGeraisChaves.h).
  QStringList SeparaCamposChave(const QString &XStr, const QString &SeparadorRegistros, bool aspasSimples,
                                const QString &SeparadorCampos);
  QString AgrupaCamposChave(const QStringList &XStrs, const QString &separadorRegistros, bool entreAspas,
                            const QString &separadorCampos);
  // The record-selection dialog over sdsAux (udmFuncoesGerais::SelecionaRegistros); it takes and
  // clears FApenasConfirmaMultiSelecaoRegistros and reads FTextoJanela.
  bool SelecionaRegistros(const QString &SqlString, const QString &CampoChave, const QString &TituloJanela,
                          const QString &ListaTitulos, QStringList &SeleStList);
  bool SelecionaRegistros(const QString &SqlString, const QString &CampoChave, const QString &TituloJanela,
                          const QString &ListaTitulos, int SeleIndex, QStringList &SeleStList);
  TDateTime ProximoDiaUtil(int iLcEmpresa, int iLcRevenda, int iLcQtdDias, TDateTime dLcParamDataReferencia,
                           bool bLcParamConsiderarSabado, bool bLcParamConsiderarMeioExpediente, bool bLcDiasCorridos);
  int ShowModalQuor();

  // --- scheduler frequencies, Ford registers, work-order reopening (udmFuncoesGeraisParametros.cpp)
  // Forwards of the server operations of the same name (see there).
  int BuscaFrequenciaFordFacil(int pEmpresa, int pRevenda);
  int BuscaFrequenciaFordSEIS(int pEmpresa, int pRevenda);
  int BuscaFrequenciaAgendaFord(int pEmpresa, int pRevenda);
  int BuscaFrequenciaAgendaRemessa(int pEmpresa, int pRevenda);
  int BuscaFrequenciaPartnet(int iPfTipo, int iPfEmpresa, int iPfRevenda);
  int BuscaFormularioNotaLocacao(const QString &PTransacao, int PContato);
  int BuscaFormularioBloquetoLocacao(const QString &PTransacao, int PContato);
  bool AutopartLiberado(int PEmpresa, int PRevenda, bool ExibirMensagem);
  bool UsaIntegracaoSimova(int iPfEmpresa, int iPfRevenda);
  void PesquisaContatosFordFacil();
  bool DeveReabrirOS(int iPfFatOperacaoOri, QString &sPfTipoOS, QString &sPfTipoNFOS, int &iPfContatoOS,
                     QString &sPfSolicitacoesOs);
  int ClassificaCliente(data::Connection &Conexao, int Empresa, int Revenda, int Cliente, const QString &BancoDados,
                        TDateTime DataProcessamento, int Opcao);
  bool TestaParametroClassificacao(data::Connection &Conexao, int Empresa, int Cliente, int NroVeiculos,
                                   int Aquisicao, int Condicao, const QString &Marca, const QString &Modelo,
                                   const QString &Local, const QString &NovoUsado, const QString &BancoDados,
                                   TDateTime DataProcessamento);
  int BuscaNroRevisoes(data::Connection &Conexao, const QString &Chassi, int Empresa, TDateTime DataProcessamento,
                       int &TotalRevisoes);
  // The periodicity between inclusion and exclusion: "H" hours (a day or less), "D" days, "M"
  // months of 30 days (above 30 days), the quantity as its integer part; then PDtaExclusaoAlt is
  // the inclusion plus that quantity of the unit (any other unit leaves it alone).
  static void CalculaTempo(TDateTime PDtaInclusao, TDateTime PDtaExclusao, bool BAlteraPeriodicidade,
                           QString &SPeriodicidade, QString &SQtdPeriodicidade, TDateTime &PDtaExclusaoAlt);
  // The dealership's time zone in minutes (GER_REVENDA.FUSO_HORARIO), or, when that is 0, the
  // machine's bias (BuscaFusoHorarioWindows). The fiscal-event operations hand it to the server.
  int BuscaFusoHorario();
  // UTC minus local time, in minutes, of the machine's time zone now (180 in Brasília); Bias is
  // left alone when the machine has no valid zone.
  static void BuscaFusoHorarioWindows(int &Bias);
  int BuscaGrupo(int PUsuario);

  // --- lookups, switches and sibling-library calls (udmFuncoesGeraisConsultas.cpp) -----------
  // Forwards of the server operations of the same name; the client takes the supplying source as
  // a decimal and the inventory date as a date-time.
  QString BuscaAtributoTransacao(const QString &Transacao, const QString &Atributo, bool ExibirMsgErro);
  QString BuscaAtributoFonteFornecedora(double Fonte, const QString &Atributo, bool ExibirMsgErro);
  QString BuscaDescricaoFuncao(int pfFuncao);
  double BuscaValorCompraVeicUsado(const QString &pEmpresa, const QString &pVeiculo);
  bool BuscaMenuLiberado(int PMenu, int PUsuario);
  bool UtilizaWebVeiculos(int pEmpresa, int pRevenda);
  bool RetornaCMC7Dividido(const QString &pCMC7, int &pBanco, int &pAgencia, int &pNroCheque, QString &pConta);
  QString RetornaCodPropriedadeVeiculoInventario(int pEmpresa, int pRevenda, const QString &Veiculo,
                                                 TDateTime DataLimite, int &pCliente, QString &pFisJur);
  QString RetornaContratosManutencao(const QString &PChassi);
  bool VerificaCentroCustoInativo(int pEmpresa, int pRevenda, int pVendedor, QString &pMensagemInativo);
  void AtualizaClienteBolsao(int pCliente, const QString &pValor);
  void AtualizaBrusqel(int pAvaliacao, int pIDBrusqel, const QString &pJSon);
  // The program is pAplicacao, or the executable's file name in capitals when that is empty.
  void VerificaVersao(const QString &pVersao, const QString &pAplicacao);

  // --- invoice origin, sellers, visits and fleet rules: forwards of the server operations ---
  QString BuscaOrigem(int PEmpresa, int PRevenda, int PNumeroNota, int PContador, const QString &PSerieNota,
                      const QString &PTipoTransacao);
  bool ExisteVendedorTipo(int Empresa, int Revenda, int NotaFiscal, const QString &Serie,
                          const QString &TipoTransacao, int Contador, const QString &TipoVendedor, int Vendedor);
  bool ManutencaoVendedorNota(const QString &TipoOperacao, int Empresa, int Revenda, double NotaFiscal,
                              const QString &Serie, const QString &TipoTransacao, int Contador, int Vendedor,
                              const QString &TipoVendedor, int NovoVendedor);
  bool AjustaVisitas(TDateTime dLcParamDataReferencia, int iLcParamUsuarioVisita, bool bLcParamConsiderarSabado,
                     bool bLcParamConsiderarMeioExpediente, bool bLcParamNovoDia, int iLcParamTamanhoSalto,
                     int iLcParamContadorSalto);
  bool DiaMeioExpediente(TDateTime dLcParamDataReferencia);
  int ObtemQtdDiasProximaVisita(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamTamanhoFrota,
                                int iLcParamPropensaoCompra, const QString &sPfRegiao);
  int ObtemTamanhoFrota(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato, int iLcFrota);
  int ObtemPropensaoCompra(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  bool ExisteInteresse(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  bool ExisteProvidencia(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  bool ExisteContatoLead(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato);
  QString BuscaTipoFamilia(const QString &sPfChassi);
  bool VerificaContatos(int PMes, int PAno, int PUsuario, const QString &PSistematica);

  // --- company, dealership and brand lists per user (udmFuncoesGeraisEmpresas.cpp) ----------
  // Statement texts for the record-selection components. A user with a group (PUsuario not 0)
  // sees only the companies and dealerships where GER_USUARIO_MENU gives him the menu PMenu.
  QString BuscaEmpresaRevendaUsuario(int PMenu, int PUsuario);
  QString BuscaEmpresaRevendaUsuarioVendedorPadrao(int PMenu, int PUsuario);
  QString BuscaRevendaUsuario(int PMenu, int PUsuario);  // of the context's company
  QString BuscaEmpresaUsuario(int PMenu, int PUsuario);
  QString BuscaMarcaUsuario(int PMenu, int PUsuario);
  // PSelecao "N": the dealerships of every brand of the comma list PMarca, for any user; else of
  // the one brand PMarca, restricted as the others. Brands are quoted by the literal builder.
  QString BuscaRevendaMarcaUsuario(int PMenu, int PUsuario, const QString &PMarca, const QString &PSelecao);
  // The general module's menu right in that company and dealership; without it, a warning that
  // names the entry and the menu the user lacks.
  bool PermissaoMenuLancamentos(int Menu, int Empresa, int Revenda, qint64 Titulo, const QString &Duplicata,
                                const QString &txtTipo, const QString &txtCaminho, const QString &txtTipoOrig);
  // The companies a master company's records are duplicated into (GER_EMPRESA.EMPRESAS_DESTINO),
  // only in a ZEV store; a piece that is not a number gives 0.
  QList<int> EmpresasDuplicacao(int PEmpresaOrigem);

  // --- company-list access filter and small routines (udmFuncoesGeraisEmpresas.cpp) ----------
  QString VerificaEmpresaRevenda(const QString &sPfCampo, const QString &sPfEmpresaRevenda, int iPfMenu,
                                 int iPfUsuario);
  // Year from characters 1-4, month 6-7, day 9-10 ("2024-05-31"); a part that is not a number
  // takes 1980, 1 or 1. An impossible date raises runtime::EConvertError.
  static TDateTime StrParaData(const QString &pTexto);
  // Every occurrence of Search, left to right and without overlap, replaced by Replace.
  static QByteArray ReplaceString(const QByteArray &Value, const QByteArray &Search, const QByteArray &Replace);
  // The database kind's date-time literal of ADateTime, plus 00:00:00 or 23:59:59 when asked.
  static QString DateTimeToSQLDateTime(TDateTime ADateTime, TDateOpc AOpc);
  bool VerificaMenuWeb(int iPfMenu, bool bPfAbreNavegador, int iPfMenuPai);

  // The error log and the record-change audit log (core/logs): one row of GER_LOG_ERRO, true when
  // it was written; the audit rows of one record, and the ready-made dataset handlers.
  bool GravaLogErro(int PUsuario, const QString &PFormulario, const QString &PEMessage, const QString &PSQL,
                    const QString &PMensagem, int PEmpresa, int PRevenda, const QString &pQuorDMS);
  void GravaLogAlteracao(data::ClientDataSet &DataSet, const QString &sPfTabela, const QString &sPfChave,
                         const QString &sPfTipo, int pEmpresa, int pRevenda);
  static void GravaLogAlteracaoBeforePost(data::ClientDataSet &DataSet);
  static void GravaLogAlteracaoAfterDelete(data::ClientDataSet &DataSet);

  // --- statement builders (udmFuncoesGeraisEstoque.cpp, udmFuncoesGeraisNota.cpp) -------------
  // Each returns the text of one statement for Aplicacao->BancoDados() ("ORACLE", "INTERBASE",
  // anything else SQL Server); the caller runs it. Every list text (dealerships, situations,
  // categories, models, vehicles, items, groups, brands, transaction types) must be a comma list
  // of numbers or quoted literals, and the date parameters of the outside-party builders SQL date
  // literals as ZynUtils::DataPSql writes them; anything else raises ZynUtils::ESQLValorInvalido.

  // The vehicles of iPfEmpresa's dealerships with their accounting cost, now or (bPfDatasPassadas)
  // on tPfDataInventario from the last movements up to that date. Leaves the pieces sPvOrdem,
  // sPvDtaEntr, sPvDtaEntrSai, sPvTipo, sPvTipo1, sPvDados, sPbSQLValCustoContabil and
  // sPvSQLValCustoContabilGoupBy for MontaSQLQtdVeicTerceiros. An ordering outside 0 to 3 keeps
  // the previous build's, and with none before it the vehicle ordering (0).
  QString MontaSQL(int iPfEmpresa, int iPfRevenda, int iPfSelecao, int iPfTipoVeiculo, bool bPfSituacaoPagar,
                   bool bPfIdentificacao, bool bPfDatasPassadas, TDateTime tPfDataInventario,
                   const QString &sPfTipoTransacao, const QString &sPfSituacoes, const QString &sPfCategoriaVeiculo,
                   const QString &sPfModelos, bool bPfOrdenar, bool bPfSituacaoPagarReferencia,
                   bool bPfConsideraDespesas, const QString &sPfCategoriaVeiculoDesconsiderar,
                   const QString &sPfOutrasMarcas, const QString &sPfVeiculos, bool bPfRevendaBiMarca,
                   const QString &sPfMarca, bool bCat42, bool bPfDesconsideraServicos, const QString &sPfComb,
                   const QString &sPfFamilia);
  QString MontaSQL(int iPfEmpresa, const QString &sPfRevendas, int iPfSelecao, int iPfTipoVeiculo,
                   bool bPfSituacaoPagar, bool bPfIdentificacao, bool bPfDatasPassadas, TDateTime tPfDataInventario,
                   const QString &sPfTipoTransacao, const QString &sPfSituacoes, const QString &sPfCategoriaVeiculo,
                   const QString &sPfModelos, bool bPfOrdenar, bool bPfSituacaoPagarReferencia,
                   bool bPfConsideraDespesas, const QString &sPfCategoriaVeiculoDesconsiderar,
                   const QString &sPfOutrasMarcas, const QString &sPfVeiculos, bool bPfRevendaBiMarca,
                   const QString &sPfMarca, bool bCat42, bool bPfDesconsideraServicos, const QString &sPfComb,
                   const QString &sPfFamilia);

  // Vehicles whose last movement up to PDataInvVeiculo is of a type of PTransaPoderTerceiros.
  // Reads and rewrites the pieces of the last MontaSQL build. Raises runtime::Exception for a
  // database kind other than "ORACLE", "INTERBASE" and "SQLSERVER". PDataIniTerc, PDataFimTerc
  // and PSQLValCustoContabil take no part.
  QString MontaSQLQtdVeicTerceiros(int PEmpresa, const QString &PRevenda, const QString &PTransaPoderTerceiros,
                                   const QString &PDataInvVeiculo, const QString &PDataIniTerc,
                                   const QString &PDataFimTerc, const QString &PSQLValCustoContabil,
                                   const QString &PIndicaPropriedade, const QString &sPfVeiculos);
  // Parts of outside parties held here. PTabela (the item-by-dealership source, alias PIR) and
  // PAnoeMesTabela (its condition) are statement pieces of the calling code, not values.
  QString MontaSQLQtdPecasPertenceTerceiros(int pEmpresa, const QString &pRevenda, int pItemEstoque,
                                            const QString &pDataInicial, const QString &pDataFinal,
                                            const QString &pMostrarPT, const QString &PGrupos, const QString &PMarcas,
                                            int PPItem, int PUItem, const QString &PTabela,
                                            const QString &PAnoeMesTabela, const QString &sPfPecas, bool PBalcao);
  // Parts of the dealership held by outside parties; the transaction types left out of the parts
  // stock are read again only when the company or dealership text changes (EmpresaA, RevendaA).
  QString MontaSQLQtdPecasTerceiros(int pEmpresa, const QString &pRevenda, int pItemEstoque,
                                    const QString &pDataInicial, const QString &pDataFinal, const QString &PGrupos,
                                    const QString &PMarcas, const QString &PTabela, const QString &PAnoeMesTabela,
                                    int PAno, int PMes, bool PConsideraTransfTerceiros, int PPItem, int PUItem,
                                    const QString &sPfPecas);
  // Parts moved by the fulfilment operation pTipoFulfillment and by the fulfilment invoice type
  // of PEC_PARAMETRO; pAno and pMes take no part.
  QString MontaSQLQtdFulfillment(int pEmpresa, const QString &pRevenda, int pItemEstoque,
                                 const QString &pDataInicial, const QString &pDataFinal,
                                 const QString &pTipoFulfillment, const QString &pTabela, const QString &sPfPecas,
                                 const QString &pAnoMesTabela, int pAno, int pMes, int PPItem, int PUItem);

  // Select-list expressions of a sold vehicle's cost and profit from its costing lines, for a
  // caller's statement with a proposal alias and a vehicle alias (plain names).
  static QString MontaSQLValorCustoHistorico(const QString &vcr_proposta, const QString &vcr_veiculo);
  static QString MontaSQLValorCustoPresente(const QString &vcr_proposta, const QString &vcr_veiculo);
  static QString MontaSQLValorLucroBruto(const QString &vcr_proposta, const QString &vcr_veiculo);
  static QString MontaSQLValorLucroGerencial(const QString &vcr_proposta, const QString &vcr_veiculo);
  static QString MontaSQLValorPresenteVenda(const QString &vcr_proposta, const QString &vcr_veiculo);
  // The lines of one invoice of kind PTipoItem ("P" parts, "L" free description, "S" services,
  // "V" vehicles) in one column layout; another kind gives an empty text.
  static QString RetornaSQLItensDaNF(int PNumeroNota, const QString &PSerieNota, const QString &PTipoTransacao,
                                     const QString &PTipoItem, int PContadorNota, int iPfEmpresa, int iPfRevenda);

  // --- invoice, transaction and payment rules (udmFuncoesGeraisRegrasNota.cpp) ---------------
  QString ObtemTransacoesNaoConsiderar();  // quoted codes of PEC_PARAMETRO.TRANSACOES_NAO_MOVIMENTA
  bool NotasOrigemValidadasSefaz(int pfEmpresa, int pfRevenda, int pfOperacao);
  // Payment conditions of a workshop contact or a vehicle proposal (numbers; other text raises
  // ZynUtils::ESQLValorInvalido) of kind "D", "B" or "A"; 0 when neither number is given.
  int VerificaCondPagto(const QString &sPfTipoDeConsulta, const QString &sPfNrContato, const QString &sPfNrProposta);
  bool AdiantamentoReferenciadoOK(const QString &sPfChaveRef, const QString &sPfNrContato,
                                  const QString &sPfNrProposta);
  bool EhNDAntecipacaoPagto(int pEmpresa, int pRevenda, const QString &sPfChaveRef);
  // False with the explanation in sPfMensErro when sPfTransacao may not follow the vehicle's last
  // invoice.
  bool VerificaTransacoesVinculadas(int iPfEmpresa, const QString &sPfVeiculo, const QString &sPfTransacao,
                                    QString &sPfMensErro);
  bool TestaSomarAoTotalNF(const QString &pCodCFO);  // pCodCFO: a number, else ESQLValorInvalido
  static QString DefineNumeroNota(const QString &sPfNumeroNF);
  static bool EntraComValoresRTCNaRetaguarda(const QString &sPfModadlidade, const QString &sPfTipoNotaCredDeb);
  static QString BuscaValorCampo(const QString &LinhaArq, const QString &Separador, int Campo);
  static QString PegaDescricaoCategoria(const QString &pTipoCategPeca);
  int BuscaProximoNroLancamento(int Contato);
  // Closing of cash register sPCaixa (a number) on sPDataCaixa (dd/mm/yyyy or an SQL date
  // literal; else ESQLValorInvalido): each counter attendance that never reached the front cash
  // register gives its reserved quantity back and is deleted, one transaction per attendance; a
  // failed attendance is reported (TdmGeral::MensagemErro) and keeps its reservation.
  void VerificaAtendemintosBalcaoPendentes(const QString &sPCaixa, const QString &sPDataCaixa);

  // --- vehicle, workshop and brand-network rules (udmFuncoesGeraisRegrasVeiculo.cpp) ---------
  void CarregaGridDTC(data::ClientDataSet &dPfCdsGrid, data::ClientDataSet &dPfCdsFonte, bool bPfCriarLinhas);
  bool VerificaDTC(data::ClientDataSet &dPfCdsGrid);
  // A line number of -1 leaves LINHA and SEQUENCIA of an inserted row null.
  void AtualizaDTC(data::ClientDataSet &dPfCdsGrid, data::ClientDataSet &dPfCdsDestino, int iPfNroOS,
                   int iPfNroLinha);
  // Raises runtime::Exception with the database's message when the update fails.
  void AtualizaPedidoSalesFord(int pEmpresa, int pRevenda, int pPedido, const QString &pStatus);
  bool UtilizaSalesForceFord();  // cached per company and dealership for the process
  bool UtilizaAgendaOnlineFCA();
  bool PortariaLiberada(int pProposta, int pEmpresa, int pRevenda, TDateTime &pDtLiberacao);
  bool PortariaLiberada(int pProposta, int pEmpresa, int pRevenda);
  bool ExisteVeiculosMaisAntigos(int pfEmpresa, int pfRevenda, int pfProposta, const QString &pfVeiculo,
                                 QString &pfVeiculoMaisAntigo);
  // The internal services of the chassis to leave out of a vehicle's cost, or "0" while
  // bPvDesconsideraServicos is off. The arguments are column names or literals of the outer
  // statement; anything else raises ZynUtils::ESQLValorInvalido.
  QString DesconsideraServicos(const QString &pEmpresa, const QString &pRevenda_Origem, const QString &pChassi);
  // The font colour of a stock-days cell: below 16 black, to 30 gray, to 60 teal, to 90 blue,
  // then red. The second form reads column pColuna of the cell's row and sets the text colour.
  static QColor CorDiasEstoque(double Dias);
  static void CorDiasEstoque(int pColuna, const QModelIndex &pAViewInfo, QStyleOptionViewItem &pACanvas);

  // --- SMS contacts, providences and km (forwards with the general module's message callback) --
  bool SMSConfigurado(int iPfEmpresa, int iPfRevenda, const QString &sPfTipoSMS, const QString &sPfTipoOS);
  bool SMSCliente(int iPfCliente, int &iPfCodPais, int &iPfDDD, int &iPfCelular);
  bool UsaSMS(int iPfEmpresa, int iPfRevenda);
  bool GeraContatoSMS(int iPfCliente, int iPfCodPais, int iPfDDD, int iPfCelular, const QString &sPfTipoSMS,
                      const QString &sPfTextoTAG, bool bPfPerguntar, const QString &sPfTipoOS, int iPfNroOS,
                      int iPfNroContato, int iPfEmpresaProposta, int iPfRevendaProposta, int iPfPropostaProposta,
                      int iPfTipoRevisaoServico, const QString &iPfChassi, const QString &iPfCampanhaRecall);
  // Replaces the queue statement, then gives cdsEnviaSMS the four integer parameters EMPRESA,
  // REVENDA, EMPRESA, REVENDA.
  void SetSQLsdsEnviaSMS();
  QString EnviaSMS(int iPfEmpresa, int iPfRevenda, int iPfContato, const QString &sPfProvedor);
  QString EnviaSMSProvidencia(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfProvidencia,
                              const QString &sPfProvedor);
  int BuscaFrequenciaSMS(int iPfEmpresa, int iPfRevenda);
  bool GravaProvidenciaEmail(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfCliente, int iPfUsuario,
                             int iPfFormaContato, TDateTime tPfDtaProvidencia, const QString &sPfTexto);
  bool GravaProvidenciaSMS(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfCliente, int iPfCodPais,
                           int iPfDDD, int iPfCelular, int iPfFormaContato, TDateTime tPfDtaProvidencia,
                           const QString &sPfTexto, const QString &sPfTipoSMS);
  bool KmValida(data::Connection &Conexao, const QString &pChassi, int pKM, int pNroVirada,
                const QString &pDataEmissao);
  // Km per month since DtaVenda up to the processing date.
  int CalculaKmMedia(TDateTime DtaVenda, int KmAtual);
  void CalculaPeriodicos(data::Connection &Conexao, const QString &pChassi, int pKM_Atual, bool pGeral,
                         const QString &pMarca, const QString &pFamilia, const QString &pModelo,
                         const QString &pCodigoTabelaPeriodico, bool pRecalcularRealizados,
                         bool pAtualizarDataRealizados);
  void AtualizaTipoRevisaoContatos(data::Connection &Conexao, const QString &pCodigoTabelaPeriodico);

  // --- part prices: forwards of the server operations (modules/tax/PrecosPecas.cpp) ---------
  double RetornaPrecoPublico(const QString &pValorizacao, bool pUsaPrecoMarkUp, int CodItem);
  double DescontoLoteEconomico(int cod_item, int num_lote);
  bool GravaPrecoHistorico(int pEmpresa, int pItemEstoque, double pPreco, bool bPfAgenda);
  bool UsaPrecoMarkUp(int pEmpresa, int pRevenda);
  void PovoaUsa4CasasDecimais();

  // --- checks of the facade (udmFuncoesGeraisVerificacoes.cpp) ------------------------------
  void VerificaTablespaces();
  void ConsisteMovimentosLocacoes();
  // Shows the waiting window while the server asks SAP (see there).
  bool VerificaClienteSAP(int pCliente, double &pVlrLimite, double &pVlrUtilizado, double &pVlrDisponivel,
                          int &pCodClienteFaturamento);
  // The Oracle client here reads NLS_LANG from the environment and no registry exists: nothing
  // to check or correct.
  void VerificaNLSLang() {}
  // The free value of the first approved budget (GMA_...) of the origin, department, company and
  // dealership whose free value is strictly greater than dValorSol, and that budget in iOrcamento
  // (above 0 on entry: only that budget). Budgets of the supplier icliente when it has any. 0, and
  // iOrcamento unchanged, when none has more.
  double VerificarValorDisponivelEmpenho(int iOrigem, int iDepartamento, int icliente, int iEmpresa, int iRevenda,
                                         double dValorSol, int &iOrcamento);

  // --- file, image and link viewers (udmFuncoesGeraisVisualizadores.cpp) ---------------------
  // Files and folders open through the launcher (the desktop's "open"); the file names are built
  // from the image settings of the current dealership (GER_REVENDA) kept in dir_imagem_cliente,
  // dir_imagem_nota_fiscal, separador and terminacao (extensions separated by commas, any number).
  // An empty setting shows "Parâmetros de visualização de imagens incorretos." and answers false.
  bool CarregaParametrosImagem();
  // Cliente: the customer's CPF plus CNPJ as 14 digits; kept when the customer has no row.
  void CarregaCliente(int PCliente);
  // Opens every file folder + Cliente + separador + Pnota + separador + PSerie + "." + extension
  // that exists; true when one did, or when the settings are incomplete.
  bool VisualizaNota(int PCliente, const QString &Pnota, const QString &PSerie);
  bool VisualizaImagemCliente(int PCliente, int PSequencia);
  // Copies PArquivoOrigem over the invoice folder's Cliente_nota_serie_Danfe.ext (sPbNomeArquivo).
  bool GravaArquivoDanfe(const QString &PArquivoOrigem, int PCliente, const QString &Pnota, const QString &PSerie);
  bool VisualizaArquivoDanfe(const QString &PNomeArquivo);
  // The vehicle's (proposal's) folder under VEI_PARAMETRO's folder, made after a question when
  // missing, then opened.
  void AbrePastaAnexos(int pfEmpresa, int pfRevenda, const QString &pfChassi);
  void AbrePastaDocVinculados(int PEmpresa, int PRevenda, const QString &PProposta);
  // Starts the browser PNavegador with PLink detached (the user interface never waits for it).
  bool VisualizaLink(const QString &PNavegador, const QString &PLink);
  // Through the installed fiscal services (ServicosFiscais.h): 0 tiVeltra, 1 tiTarvido, another
  // kind leaves pTipoIntegracaoNFe as it is.
  void CriaImprimeDanfe(int pEmpresa, int pRevenda, const QString &pChaveNFe,
                        ZynUtils::TTipoIntegracaoNFe &pTipoIntegracaoNFe, QString &pLogotipo, QString &pMarcaDagua,
                        bool PUtiliza4DecimaisPecas);

  // --- report filters, page layout, inspection checklist (udmFuncoesGeraisRelatorios.cpp) --
  // cdsParametrosRel anew with the label (help keyword) and value rows of the controls of PPai.
  void ExportaFiltro(QWidget *PForm, QWidget *PPai);
  void DescreveFiltrosControles(QWidget *PForm, QWidget *PPai);
  void IncluiParametroRelatorio(const QString &Rotulo, const QString &Valor);  // an empty label: no row
  // The page of a report: top margin 25, 28 (filter 4) or 31 mm (filter 5), the company,
  // dealership and filters on the left, the title in the centre, page and date on the right, the
  // user in the footer.
  void PadraoRelatorio(RelatorioGrade::TRelatorioGrade &pLink, const QString &pTitulo, const QString &pUsuario,
                       const QString &pEmpresa, const QString &pRevenda, const QString &pFiltro1,
                       const QString &pFiltro2, const QString &pFiltro3, const QString &pFiltro4,
                       const QString &pFiltro5);
  // That layout, then the print preview; a shown chart (pLevelChart the active level) is adjusted
  // to the page, and the link goes back to fitting afterwards.
  void ImprimeGridGrafico(RelatorioGrade::TRelatorioGrade &pLink, QWidget *pLevelChart, const QString &pTitulo,
                          const QString &pUsuario, const QString &pEmpresa, const QString &pRevenda,
                          const QString &pFiltro1, const QString &pFiltro2, const QString &pFiltro3,
                          const QString &pFiltro4, const QString &pFiltro5);
  // cdsRelCheckListInspecao with the checklists of the kits of work order pNrOS whose parts or
  // services are of the printed service types ('X' always); true when there is one.
  bool GravaCheckListInspecao(int pNrOS, const QString &Impressao_Externa, const QString &Impressao_Interna,
                              const QString &Impressao_Garantia, const QString &Impressao_Revisao);
  // The service types of that list, as written into the statement.
  static QString TiposServicoCheckList(const QString &Impressao_Externa, const QString &Impressao_Interna,
                                       const QString &Impressao_Garantia, const QString &Impressao_Revisao,
                                       const QString &Marca);

  // --- grids, charts, spreadsheets and dialogs (udmFuncoesGeraisGrades.cpp) -----------------
  void RestauraPadraoGrid(int pUsuario, const QString &pUnit, cxDBGridZyn::TcxDBGridZyn &pView, int pContador);
  void GravaPadraoGrid(int pUsuario, const QString &pUnit, cxDBGridZyn::TcxDBGridZyn &pView, int iLcPContador,
                       const QString &sLcPDesConfiguracao);
  bool PlublicaConsultaCxGrid(const Controles::TCheckListBox &LstUsuarios, const QString &pFormulario,
                              int PConsultaSalvar);
  // The grid's rows to an .xlsx workbook (pArquivo with that extension), opened afterwards when
  // asked and the user holds function 269. The name written.
  QString ExportaGridExcel(const QString &pArquivo, cxDBGridZyn::TcxDBGridZyn &pView, bool pAbreAuto);
  // Brings the chart forward with one family of series: 0 "_VLR", 1 "_QTD", 2 "_PER", 3 all.
  void ConfiguraGrafico(GraficoZyn::TcxGridDBChartView &pLevel, int pItem);
  void TipoGrafico(const QString &pTipo, int pContador, GraficoZyn::TcxGridDBChartView &pView);
  // Opens every group of the view for the button "spdExpande", closes them for "spdAgrupa";
  // any other button leaves the view as it is.
  void AgrupaExpandeGrid(const QObject *pBotao, cxDBGridZyn::TcxDBGridZyn &pView);
  // The field of the sorted column ("A"/"D" in AscDesc, IndiceDefault true); empty when none.
  QString RetornarIndiceCxGridZyn(QString &AscDesc, bool &IndiceDefault, const cxDBGridZyn::TcxDBGridZyn &Grade);
  void CriaDatasetPlanilhaExcel();
  void GravaDatasetPlanilhaExcel(const QString &PWorkSheet, const QString &PCelula, const QString &PValor,
                                 const QString &PAlinhamento, int PCor, bool PNegrito, const QString &PNomeFonte,
                                 int PTamanhoFonte, int PCorFonte, bool PBorda, bool PMerge,
                                 const QString &PVersaoPlanilha);
  // The panel shown on a modal form of its own, then given back to its parent.
  void AbreFormLegenda(const QString &pCaption, QWidget &pPanel);
  // GER_FUNCAO of the comma list pfFuncoes (numbers only, else runtime::Exception) on a modal form.
  void MostraGrigFuncoes(const QString &pfFuncoes, const QString &pfCaption);
  bool InputComboBox(const QString &ACaption, const QString &APrompt, const QStringList &Lista, QString &Selecao);
  void ApenasConfirmaMultiSelecaoRegistros(const QString &ATextoJanela);
  // An account value with a negative sign, from the edit Sender, then the record of sLcConta in
  // dtsValor's and cdsValor's datasets (each that is given sets it again); 0 on any failure.
  double SnapOn_ObtemValorContaNegativa(QObject *Sender, Controles::TDataSource *dtsValor, const QString &sLcConta,
                                        data::ClientDataSet *cdsValor);
  // The modal forms below run through this hook (tests answer them); default: exec().
  std::function<int(QWidget &Janela)> ExecutaModal;
  // AjustaCampoIndeterminado: every data-aware check box of PForm left grayed writes its
  // unchecked value into its field while the dataset is being edited or inserted.
  void AjustaCampoIndeterminado(QWidget *PForm);

  // --- apportionment (udmFuncoesGeraisRateio.cpp) ------------------------------------------
  // Spreads the sale's freight, insurance, packaging and financial charges (FAT_DADO_ADICIONAL)
  // over the rows of dtsTabelaRateio in proportion to their net values, to the cent. PEmpresa and
  // PRevenda must be numbers. A failure shows "Erro ao realizar o rateio dos dados adicionais - "
  // and its message; rows posted before it keep their values.
  void RateioDadosAdicionais(data::ClientDataSet *dtsTabelaRateio, int PContato, const QString &POrigem,
                             const QString &PEmpresa, const QString &PRevenda, double PTotalPecas,
                             const QString &QuantidadeQTde);

  // --- scheduled-process settings (GER_AGENDAMENTO, keyed by menu and counter) ---
  // The values of the controls of PPai (an area of PForm: its direct controls, and those of the
  // group boxes, panels, tab widgets and pages on it, walked at once) as the control-value text of
  // components/valorescontroles, written to the row with PGravar; without it the row is deleted.
  // A new row, or one whose FREQUENCIA is null, takes the default schedule (monthly, day 1, now,
  // "C:\", period mode "AU"); SITUACAO is "A" on every save.
  void GravaAgenda(QWidget *PForm, QWidget *PPai, bool PGravar, int Contador, int Menu, const QString &Botao);
  // Puts the saved values back into the controls of PPai and sets the context's ProcessoAgenda
  // (-1 when the row has none). Without a row nothing changes. A value a control cannot take
  // raises runtime::EConvertError; the controls before it keep their new values.
  void RestauraAgenda(QWidget *PForm, QWidget *PPai, int Contador, int Menu);
  // Rolls the dates of PPai forward from DataAnt to today by the period mode Tipo ("AU", "ME",
  // "MD", "AM", "AD", "AC"); start dates ("Ini" in the name) pair with the end date of PForm named
  // with "Fim" in its place. A start without that twin stays as it is where its mode needs the end.
  void AtualizaDatas(QWidget *PForm, QWidget *PPai, const QString &Tipo, TDateTime DataAnt);
  // Appends the entries of the controls of PPai to Config / sets them from Config.
  void CapturaValoresControles(QWidget *PForm, QWidget *PPai);
  void RestauraValoresControles(QWidget *PForm, QWidget *PPai);

  // --- dataset-to-text export (udmFuncoesGeraisTexto.cpp) -------------------------------
  // The field list of the choice (ORDEM, CAMPO; unique on ORDEM), new and empty: run it before
  // each SelecionaCamposArquivo.
  void CriaDatasetCamposArquivo();
  // Lets the user choose fields of dtsTabela (never those marked "NAO MOSTRA" in their constraint
  // message or named QUEBRA...); stores "'A','B'" in field order, or "Cancelou", in
  // CamposTabelaMaster (TabelaMaster) or CamposTabelaDetalhe.
  void SelecionaCamposArquivo(data::ClientDataSet &dtsTabela, bool TabelaMaster, const QString &NomeTabela);
  // The chosen fields of every master record (and, with TabelaDetalhe, of the detail records the
  // loader positions dtsTabelaDetalhe on) as ";"-ended lines in Windows-1252 with CR LF. Named by
  // the export folder's default (folder + date without "/" + user + ".txt"), else asked for.
  void GeraTextoRelatorios(data::ClientDataSet &dtsTabelaMaster, bool TabelaDetalhe,
                           data::ClientDataSet *dtsTabelaDetalhe, std::function<void()> FuncaoCarregaTabelaDetalhe);
  // Master records only, to CaminhoeNomeArquivo when set; a file that cannot be created where none
  // exists shows error 2633 and aborts silently.
  void GeraTextoRelatorios(data::ClientDataSet &dtsTabelaMaster, bool TabelaDetalhe);
  // Master records only; asks for the name when PedeNomeArquivo or when there is no export folder.
  void GeraTextoRelatorios(data::ClientDataSet &dtsTabelaMaster, bool TabelaDetalhe, bool PedeNomeArquivo);
  // The amounts of a detail line prorated from pQuantidadeMovto to pQtdPecPecaDuasTributacoes
  // (cents, halves up; zero and negative amounts give 0) and the two rates as they are, each as
  // "##0.00" with a point.
  static void GeraCamposParaTabelaDetalhe(
      double pQuantidadeMovto, double pQtdPecPecaDuasTributacoes, double pValorICMS_Outros, double pAliqICMS_Outros,
      double pBaseICMS_Outros, double pOutros, double pIsento, double pValorICMS, double pAliqICMS, double pBaseICMS,
      double pValorICMSRet, double pBaseICMSRet, double pBasePis, double pValorPis, double pBaseCofins,
      double pValorCofins, double pCustoComICMSret, double pCustoSemICMSret, QString &pValorICMS_Outros_str,
      QString &pAliqICMS_Outros_str, QString &pBaseICMS_Outros_str, QString &pOutros_str, QString &pIsento_str,
      QString &pValorICMS_str, QString &pAliqICMS_str, QString &pBaseICMS_str, QString &pValorICMSRet_str,
      QString &pBaseICMSRet_str, QString &pBasePis_Str, QString &pValorPis_str, QString &pBaseCofins_str,
      QString &pValorCofins_str, QString &pCustoComICMSret_str, QString &pCustoSemICMSret_str);

  // --- validators and formatters (udmFuncoesGeraisValidacoes.cpp; the rules: Validadores.h) --
  // Under the context's brand type (see Validadores::ChassiValido).
  int ChassiValido(const QString &chassi);
  // An empty key or one of another model than 55 is accepted; otherwise its check digit, the
  // service status and the authority's status of the invoice (100, 150, 124) must pass. Every
  // refusal shows error 2647 with its reason and answers false. The context's consultation
  // address and state code are borrowed for the consultation and always put back.
  bool ValidaChaveAcesso(int pEmpresa, int pRevenda, const QString &pChaveAcesso);
  static bool ChecaCEP(int pfCep, const QString &pfEstado);
  static QString FaixaCEPValidos(const QString &pfEstado);
  // The faults as text; with bExibeMensagem they are also shown for the networks that require
  // the code (JEEP, CHRY, PEUG, or a LEAP or FIAT-group dealership).
  QString ValidarNumeroDN(const QString &sNumeroDN, const QString &sDigitoDN, const QString &sMarca,
                          bool bExibeMensagem, const QString &sMsg);
  QString FormataNumeroDN(const QString &sPvNumeroDN, const QString &sPvDigitoDN, bool bFormata);
  static QString ExtraiDigito7DoNumeroDN(const QString &sPfNumeroDN);
  static QString IncluiDigito7NoNumeroDN(const QString &sPfNumeroDN, const QString &sPfTabela);
  static QString FormataCNPJCPF(const QString &sPfCNPJCPF);
  static QString ValidarFormatoAnoMes(const QString &sPfAnoMes);
  // True, after a warning, when pCaracter occurs in pCampo (an empty pCaracter never does).
  bool ProcuraStringEmString(const QString &pCampo, const QString &pCaracter);
  bool ValidaMarca();
  // GER_DADOS_PAF_ECF.CODIGO_MD5 of the dealership's state, else of SP, else empty.
  QString RetornaCodigoMD5();
  static QString RetiraZeros(const QString &Codigo);
  static QString RetiraBarras(const QString &Codigo);
  static QString RetiraEspacos(const QString &Codigo);
  static QString RetiraPontos(const QString &Codigo);
  static QString Retiratraco(const QString &Codigo);

  // --- personal-data masking under the context's brand (AnonimizacaoLGPD.h) -----------------
  QString RetornaAnonimizado(const QString &sPbInformacao, TTipoCampoAnonimizacao iPbTipo);
  static QString AjustaNomeClienteLGPD(const QString &pNome, const QString &sLcMarca);
  static QString AjustaPlacaLGPD(const QString &Placa);

  // --- NF-e services and outside services (udmFuncoesGeraisServicosNFe.cpp) -----------------
  // Forwards to the installed fiscal services (ServicosFiscais.h) and to the server module's
  // outside services. The facade picks the receiving organ and the time zone of the
  // events, and converts the 8-bit texts of its signatures (QByteArray, Windows-1252) to Unicode
  // before the call and back after it.
  void CarregaParamNfeRevenda(int pEmpresa, int pRevenda, const QString &pTipoNota);
  // Both texts are emptied first.
  bool VerificaServidoNFeZyn(int pEmpresa, int pRevenda, QString &PDescrStatusNFE, QString &PStatusNFE,
                             bool pEmissaoNfe, const QString &pTipoNota);
  // pDtHrProcessamento is 0 when the service gives no time.
  void ConsultaNfe(const QString &pChaveNFe, QString &pStatus, QString &pMotivo, QString &pProtoco,
                   TDateTime &pDtHrProcessamento, int pRequisicao);
  void VerificaCertificados();
  bool DistribuicaoCTe(int pEmpresa, int pRevenda, int pNSU, QString &pStatus, QString &pMotivo, const QString &pCNPJ);
  bool DistribuicaoDFe(int pEmpresa, int pRevenda, int pNSU, QString &pStatus, QString &pMotivo, const QString &pCNPJ);
  bool ConciliarCFeMFE(int pEmpresa, int pRevenda, int pOperacao, const QString &pChave);
  bool IniciaVendaSatVek(int pEmpresa, int pRevenda, const QString &pEstabelecimento, const QString &pSerialPos,
                         const QString &pCnpj, double pIcmsBaseSAT, double pValorTotalVenda,
                         QString &pReferenciaClient, QString &pIdPagamento, const QString &pGuidPOS);
  // The manifestation codes (210200, 210210, 210220, 210240) go to the MANDEST organ, others to
  // the EVENTO organ of the given dealership; its own time zone.
  bool EventoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString &pTipoEvento, const QString &pChaveAcesso,
                 const QString &pWebService, const QByteArray &MotivoEvento, double PNrRequisicao,
                 QString &pDescrStatus, QString &pProtocoloEvento, int &pStatus, QByteArray &pXmlEvento,
                 QByteArray &pXmlEnvioEvento, const QString &pCNPJ);
  // The MANDEST organ of the given dealership and the current dealership's time zone take the
  // place of the caller's POrgao and pFusoLocal.
  bool EventoAtorInteressado(int pEmpresa, int pRevenda, int pSequencia, const QString &pTipoEvento,
                             const QString &pChaveAcesso, const QString &pWebService, const QString &MotivoEvento,
                             double PNrRequisicao, QString &pDescrStatus, QString &pProtocoloEvento, int &pStatus,
                             QByteArray &pXmlEvento, QByteArray &pXmlEnvioEvento, int pFusoLocal,
                             const QString &POrgao, const QString &pCNPJ, const QString &pCNPJAutorizado,
                             const QString &pTpAutorizacao);
  // Always the national organ "91".
  bool EventoCBSIBS(int pEmpresa, int pRevenda, int pSequencia, const QString &pTipoEvento,
                    const QString &pChaveAcesso, const QString &pOrdem, const QString &pWebService,
                    const QString &sPfMotivoEvento, const QString &sPfProtAutNFe, double PNrRequisicao,
                    QString &pDescrStatus, QString &pProtEnvioEvento, int &pStatus, QByteArray &pXmlEvento,
                    QByteArray &pXmlEnvioEvento, const QString &pCNPJ, const QString &pUNIDADE, double pIBS,
                    double pCBS, double pQUANTIDADE, double pCRED_IBS, double pCRED_CBS, TDateTime dtPfData,
                    double pBC, double pPCRED_IBS, double pPCRED_CBS, int pCCredPres);
  bool EventoECONF(int pEmpresa, int pRevenda, int pSequencia, const QString &pTipoEvento,
                   const QString &pChaveAcesso, const QString &pWebService, const QString &sPfMotivoEvento,
                   double PNrRequisicao, QString &pDescrStatus, QString &pProtocoloEvento, int &pStatus,
                   QByteArray &pXmlEvento, QByteArray &pXmlEnvioEvento, const QString &pCNPJ,
                   const QString &sPfTPAG, const QString &sPfIndPag, const QString &sPfCNPJPag,
                   const QString &sPfUFPag, const QString &sPfCNPJIF, const QString &sPftBand, const QString &sPfcAut,
                   const QString &sPfCNPJReceb, const QString &sPfUFReceb, double dPfValor, TDateTime dtPfDataRec);
  bool EventoProrrogSuspICMS(int pEmpresa, int pRevenda, int pSequencia, const QString &pTipoEvento,
                             const QString &pChaveAcesso, const QString &pWebService,
                             const QString &sPfMotivoEvento, const QString &sPfProtAutNFe, double PNrRequisicao,
                             QString &pDescrStatus, QString &pProtEnvioEvento, int &pStatus,
                             QByteArray &pXmlEvento, QByteArray &pXmlEnvioEvento, const QString &pCNPJ);
  bool CartaCorrecaoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString &pChaveAcesso,
                        const QByteArray &MotivoCC, double PNrRequisicao, QString &pDescrStatus,
                        QString &pProtocoloEvento, int &pStatus, QByteArray &pXmlEvento,
                        QByteArray &pXmlEnvioEvento);
  bool CancelaNFe(int pEmpresa, int pRevenda, const QString &pChaveAcesso, const QString &pProtocoloEmissao,
                  const QString &pJustificativa, const QString &pWebService, const QString &pVersao,
                  double PNrRequisicao, QString &pDescrStatusNFE, QString &pProtocoloCancel, int &pStatus,
                  QByteArray &pXmlCancel, QByteArray &pDanfe, const QString &sPfTipoEvento, int iPfSequencia);
  bool InutilizaNFE(int pAno, int pModelo, int pSerie, const QString &pJustificativa, double pNroInicial,
                    double pNroFinal, QString &pStatus, QString &pMotivo, QString &pProtocolo,
                    QByteArray &pXmlInutilizacao);
  bool InutilizaNFEServer(int pAno, int pModelo, int pSerie, const QString &pJustificativa, double pNroInicial,
                          double pNroFinal, int pNfeCodigoUf, int pNfeAmbiente, const QString &pWsNfeInutilizacao,
                          const QString &pNfeTipoUtilizacao, const QString &pWsIntegracaoNfe, const QString &pCNPJ,
                          const QString &pNfeCertificado, const QString &pPathCertificado,
                          const QString &pPasswordCertificado, QString &pStatus, QString &pMotivo,
                          QString &pProtocolo, QByteArray &pXmlInutilizacao);
  bool ImpressoraFiscalOK(const QString &PCaixa);
  void AtualizaVendaBrutaEcf(const QString &PPastaArqCriptECF, const QString &PSerieECF, double PGrandeTotal);
  void RetornaDadosUltimaRedZVeltra(const QString &Pimpressora, TDateTime &PDataReducao,
                                    QString &PUltimaContadorReducaoZ, QString &PUltimaContadorCOO,
                                    QString &PUltimaContadorCRO, QString &PUltimaVendaBruta);
  bool PodeRecomporArquivoEcfSC(int PContadorReducaoZ, int PContadorCRO, double PVendaBruta,
                                const QString &PConteudo, const QString &PSerieOuValor, const QString &PImpressora);

  bool UtilizaDataLake(int PEmpresa);
  void EnviaSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota, const QString &pSerieNota,
                              const QString &pTipoTransacao, int pContato, int pContador);
  void EnviaSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim);
  void EnviaProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio, TDateTime pDtaFim);
  void EnviaStoresDataLake(int pEmpresa, int pRevenda);
  void EnviaVeiculoDataLake(int pEmpresa, int pRevenda, const QString &pVeiculo);
  void EnviaCustomersDataLake(int pEmpresa, int pRevenda, int pCliente);
  void EnviaItemEstoqueDataLake(int pEmpresa, int pRevenda, int pItemEstoque);
  void EnviaMaoDeObraDataLake(int pEmpresa, int pRevenda, int pServico);
  QString BuscaClienteDataLake(const QString &pCpf, const QString &pUsuario, const QString &pCgcEmpresa,
                               const QString &pEnderecoWeb);
  QString AutenticacaoZelmor(int pEmpresa, int pRevenda);
  QString PreCheckoutZelmor(int pEmpresa, int pRevenda, int pNroOs, const QString &pToken,
                            const QString &pEmailCliente, double pValTotal, double pValDesconto,
                            data::ClientDataSet &pDatasetPagamentos, data::ClientDataSet &pDatasetItens,
                            const QString &pTipo);
  QString BuscaPagamentoZelMor(int pEmpresa, int pRevenda, int pNroOs, const QString &pToken, const QString &pOrder);
  QString BuscaPagamentoMundipagg(const QString &pOrder);
  QString EnviaCancelZelMor(int pEmpresa, int pRevenda, const QString &pToken, const QString &pSecretKey,
                            const QString &pMerchantOrderId, const QString &pRequestId);
  bool UtilizaZelmor(int PEmpresa, int PRevenda);
  bool UtilizaPagarme(int PEmpresa, int PRevenda);
  // The current company and dealership.
  bool UtilizaZelmor();
  bool UtilizaPagarme();
  bool UtilizaWebVeiculos();

  // --- tax reform and fiscal-document rules (udmFuncoesGeraisImpostos.cpp) -------------------
  // Whether the current dealership already applies the 2025 consumption-tax reform: a Simples
  // taxpayer only with ENVIA_CBSIBSIS_SIMPLES_NACIONA; then the optional start date of the
  // dealership (GER_PARAM_CORINGA, NIVEL 'R') or else the mandatory one of the base (NIVEL 'B'),
  // by NF-e environment, against the processing date. A value that is no date counts as absent.
  bool ConsiderarReformaTributaria2025();
  // One item through the tax-calculation web API (the tax-rules seam): its answer, or empty after
  // an error dialog when it gave nothing or the seam's failure text.
  QString ChamaAPICalculoMovimentoImpostos(int PEmpresa, int PRevenda, const QString &PTipoTransacao,
                                           const QString &POrigemDaTabelaImpostos, const QString &PRealizaGravacao,
                                           int PContato, int PCodigoCliente, const QString &PVeiculoServico,
                                           int PItemEstoque, int POrdemDoItem, const QString &PNCM,
                                           double PBaseCalculo, int PPropostaVeiculo, int PNegociacaoVeiculo,
                                           int PNroOs, int PNroLancamento, int PNroSolicitacao, int PNroLancamentoSol,
                                           double PNBSServico, double dPQuantidade, const QString &sPfUf,
                                           const QString &sPfMunicipio, int iPfCategoriaCliente);
  // --- customer place and CST lookups of the tax reform (modules/tax/reform/LocalClienteCST.cpp)
  // The state, municipality code (FAT_CEP's) and category under which the invoice's customer is
  // taxed, and the delivery customer (the invoice's customer when the contact names none). A
  // delivery address number is one of the delivery customer's addresses. Nothing found: empty
  // state and municipality, category 0.
  void RetornaUfMunicipioCategoriaCliente(int iPfCodigoCliente, int iPfEmpresaDest, int iPfRevendaDest,
                                          int iPfContato, QString &sPfUf, QString &sPfMunicipio,
                                          int &iPfCategoriaCliente, int &iPfClienteEntrega);
  // The GER_CST identifiers of the given classification codes (IMPOSTO "CI" for CBS/IBS and the
  // regular taxation, "IS" for the selective tax) and the CST reference whose transaction type,
  // category and state all match the supplier. Without a supplier code, or without any
  // classification, only sPfIdReferenciaCst is touched (emptied).
  void RetornaIdTabelaGerCst(int &iPfIdCstIs, int &iPfIdCstIbsCbs, int &iPfIdCstRegular, QString &sPfIdReferenciaCst,
                             const QString &sPfTipoTransacao, const QString &sPfCodFornecedor,
                             const QString &sPfCodClassifIs, const QString &sPfCodClassifCbsIbs,
                             const QString &sPfClassTribReg);
  // Empty when the bases and regular-taxation values agree with what each given CST requires,
  // else the message of the first disagreement ("O CST [code] exige ..." / "não permite ...").
  QString ConsisteBaseECodCSTReforma(double dPfBaseCbsIbs, double dPfBaseIs, double dPfValTribCbsReg,
                                     double dPfValTribIbsMunReg, double dPfValTribIbsUfReg, const QString &sCstCbsIbs,
                                     const QString &sCstIs, const QString &sCstReg);
  int BuscaClienteTomador(int PContato);
  // Writes the invoice header's reform totals (sums over its FAT_MOVIMENTO_IMPOSTOS rows) and the
  // government data: entity type 1-4, operation type 1-2 and public servant 0-4, else null; the
  // used-goods indicator "1", else null. A failure rolls the connection's transaction back and
  // leaves "[Erro 2133] Erro ao gravar a capa da nota fiscal." in sPfMsgException; nothing raises.
  void AtualizarImpostosNaCapaDaNF(int iPfNumeroNota, int iPfServidorPublico, int iPfTipoEnteGov, int iPfTipoOperGov,
                                   int iPfContadorNota, const QString &sPfSerieNota, const QString &sPfTipoTransacao,
                                   double dPfPercentualRedutorGov, bool bPfEhSuframa, bool bPfEhOrgaoPublico,
                                   bool bPfEhZonaFranca, QString &sPfMsgException, int iPfEmpresa, int iPfRevenda,
                                   const QString &sPfIndBemMovelUsado);
  // A free ID_MOV_IMP from the numbering table, checked against the table itself.
  QString BuscaIdMovImp();
  // The CBS, IBS and IS of every item of kind sPfTipoItem ("P", "L", "S", "V") of the invoice of
  // the "Dest" company and dealership (0: the context's): asked of the tax web API, or copied in
  // proportion to the quantity from the referenced invoice, searched in the "Orig" pair; one
  // FAT_MOVIMENTO_IMPOSTOS row per item (or, for back-office values of modality "F", the
  // government values updated), then the header totals. Runs inside the caller's transaction and
  // rolls it back only when an item's write fails (sPfMsgException then holds the reason).
  // False with sPfMensagem for a customer without postal code, a CST 400 outside service invoices
  // or a referenced invoice without the item's taxes; false after the request layer's dialog for
  // an unusable answer. Reform not in force: true, bPfEmitiuNFeDePecas raised, nothing written.
  // Numbers go into the text with a point whatever the screen's settings; texts are bound, so
  // sPfSQLInsert (the last statement written) shows them as parameters.
  bool InsereMovimentoImpostos(int iPfNumeroNota, const QString &sPfSerieNota, const QString &sPfTipoTransacao,
                               const QString &sPfTipoItem, const QString &sPfOrigemDaTabelaImpostos, int iPfContato,
                               int iPfContadorNota, int iPfNumeroOs, bool bPfEhNFEletronicaServicos,
                               bool bPfFormularioEhNFe, QString &sPfMensagem, bool &bPfEmitiuNFeDePecas,
                               QString &sPfSQLInsert, QString &sPfMsgException, int iPfEmpresaDest, int iPfRevendaDest,
                               int iPfEmpresaOrig, int iPfRevendaOrig);

  using TResultArray = std::array<QString, 4>;
  // The user picks a tax classification of the reform for the tax sPfImposto. [0] "S" when one
  // other than sPfCOD_CLASSIF_CBSIBS_Atual was chosen, then [1] the classification and [2] its
  // CST; else [0] "N". sPfFiltroGer_CST is a further condition on GER_CST (" and ...") written by
  // the calling program, never by a user: it goes into the statement as it stands.
  TResultArray BuscaCOD_CLASSIF_CBSIBS(const QString &sPfImposto, const QString &sPfCOD_CLASSIF_CBSIBS_Atual,
                                       const QString &sPfFiltroGer_CST);
  // The column sPfField (a column of GER_CST, else runtime::Exception) of the tax's classification
  // as text; an empty classification gives an empty text.
  QString BuscaStringNaGer_CST(const QString &sPfImposto, const QString &sPfCOD_CLASSIF_CBSIBS_Atual,
                               const QString &sPfField);
  // The motives of ICMS relief every CST group in the text accepts, as ",3,9,12,"; empty when the
  // text names none of the groups 20, 30, 40, 70.
  static QString MotivosDesoneracaoAceitos(const QString &sPCST);
  // The descriptions of a comma list of motive numbers, each once, joined by a carriage return.
  static QString DescricaoMotivosDesoneracao(const QString &sPMotivos);
  static bool VerificaMotivoDesoneracaoPorCST(const QString &sPCST, const QString &sPMotivoDesoneracao,
                                              QString &sPErro);
  bool ClienteAptoParaDifal(int PCliente);
  // A non-numeric CST other than "70" raises runtime::EConvertError.
  static QString RetornaNatBCCreditoPISCOFINSPorRegra(const QString &sPfCST);
  static QString RetornaBlocoPisCofins(const QString &sPfModeloDoc, const QString &sPfCFOP);
  static bool VaiParaC500(const QString &sPfModelo, const QString &sPfCFOP);
  static QString fRetornaModeloNF(const QString &sPfSERIE_NOTA_FISCAL, const QString &sPfCOD_MODELO_NF_USOFISCAL,
                                  const QString &sPfNFE_CHAVE_ACESSO, const QString &sPfNFSE_CHAVE_ACESSO,
                                  const QString &sPfCFOP, double dPfTOT_servicos, const QString &sPfChamadoDe,
                                  const QString &sPfVersaoLayOut);

  // --- tax rules: forwards of the server operations (modules/tax/), each with the general
  // module's message callback where the server takes one; the moving average goes to the
  // tax-rules seam (modules/general/RegrasImpostos.h) ---------------------------------------
  void BuscaMediaImpostos(int pEmpresa, int pRevenda, int pItemestoque, TDateTime pDtaInicio, TDateTime pDtaFim,
                          const QString &pPastaLog);
  bool EnquadramentoIPI(int pEmpresa, int pRevenda, const QString &pTipoTransacao, int pCodigo_tribut,
                        int pCodCliente);
  double CalculaICMSItem(int PCodigoItem, int PCodigoCliente, const QString &PCodigoTransacao,
                         double PValLiquidoItem_I, int pEmpresa, int pRevenda, int PIndicadorPresenca,
                         bool PConsumidorFinal);
  double CalculaICMSDesoneradoVeiculo(const QString &PVeiculo, int PCodigoCliente, const QString &PCodigoTransacao,
                                      int PCodigoTributacaoVeiculo, double PValLiquidoVeiculo, int pEmpresa,
                                      int pRevenda, int PIndicadorPresenca, bool PConsumidorFinal);
  double CalculaICMSDesoneradoDescLivre(int PCodigoCliente, const QString &PCodigoTransacao, int PCodigoTributacao,
                                        int PCodigoOperacao, double PValLiquidoVeiculo, int pEmpresa, int pRevenda,
                                        int PIndicadorPresenca, double PValorPisMaisValorCofins);
  double BuscaPercMargemLucro(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                              const QString &pTipoTransacao, const QString &pUF, const QString &PNCM,
                              const QString &PItemOriginal);
  QString RetornaICMSDESONERADO_NOVAFORMULA(int PCodigoClienteNFrm);
  bool RetornaICMSSTPelaDIFAL(const QString &pUFCliente);
  bool CalculaStVeiculoNovoPorDIFAL(const QString &pUFCliente);
  bool RetornaFCPCompoeICMSSTDIFAL(const QString &pUFCliente);
  void RetornaIndicadorPresencaConsumidorFinal(int PEmpresa, int PRevenda, int PContato, const QString &POrigem,
                                               int &PIndicadorPresenca, bool &PConsumidorFinal);
  int RetornaIndTotCFOP(int pEmpresa, int pRevenda, int pCFOP);
  QString RetornaUFCliente(int Empresa, int Revenda, int Cliente);
  double RetornaAliqFCPST(int pEmpresa, int pRevenda, int pCodCFO, int pCodCliente, const QString &pUFRevenda);
  void RetornaBasePisCofinsRefNCM(int Empresa, int Revenda, const QString &UF, const QString &TipoTransacao,
                                  int Cliente, int Tributacao, const QString &TipoItem, const QString &UFForaMunicipio,
                                  const QString &NCM, int PIndicadorPresenca, double &PBasePISRefNCM,
                                  double &PBaseCOFINSRefNCM, double &PPctPisRefNCM, double &PPctCofinsRefNCM);
  QString RetornaCSTPisCofinsPorRegra(double PBasePisCofins, const QString &PCFOP, const QString &PSubTipo,
                                      const QString &PPessoaFisJur);
  QString RetornaCSTIPI(const QString &PEmpresa, const QString &PRevenda, const QString &PTipoTransacao,
                        const QString &PCFOP, const QString &PPessoaFisicaJurica, const QString &PComSemValorIPI,
                        const QString &PPosicaoFiscal, const QString &PComSemBaseIPI);
  double BuscaAliquotaIR(int PCliente, const QString &PTipo);
  QString RetornaCSTPisCofins(const QString &PEmpresa, const QString &PRevenda, const QString &PTipoTransacao,
                              const QString &PCFOP, const QString &PPessoaFisicaJurica,
                              const QString &PComSemValorPisCofins, const QString &PPosicaoFiscal,
                              QString &sPfNatOperacaoCred, const QString &PComSemBasePisCofins, QString &sPfNAT_REC);

  // --- interstate ICMS sharing and IR/PCC withholding (modules/tax/), done here on the server
  // module's scratch datasets; customer, CFOP and company texts must be whole numbers (else
  // runtime::Exception) and are bound, as are every other value ------------------------------
  // The delivery customer's state, final-consumer flag, state registration and presence
  // indicator for the contact and origin; the outputs stay as they are when nothing is found.
  void ConfereEnderecoEntrega(const QString &PCliente, const QString &POrigem, int PContato,
                              QString &pUF_ClienteEntrega, QString &pConsumidorFinal_ClienteEntrega,
                              QString &pContribuinte_ClienteEntrega, QString &pIndicadorPresencao_ClienteEntrega);
  // Whether the item's ICMS is shared between the states (forms D, U, F, S, M, B, N, P of the
  // state or dealership, "F" by default) and, when it is, the shares; reads sPvTipoOS and
  // iPvAnoDevolucao, sets sPvFormaCalcImpostosNT201503 and dPvValICMSInterUFEnv. PBCFCP is the
  // caller's FCP base, kept when positive; every other output starts at 0. A form whose base
  // would divide by zero (a rate of 100) computes nothing.
  void VeSeCalcICMSOperInter(const QString &PCliente, const QString &PCodCFOP, const QString &Porigem, int PContato,
                             double PValorLiq, double PValIPI, QString &PUFCliente, bool &PCalcICMSOperInter,
                             double &PPctParilhaICMSInter, double &PAliqICMSUFDest, double &PAliqICMSUFEnvol,
                             double &PAliqICMSCombPobre, double &PValICMSPartilUFRem, double &PValICMSPartilUFDest,
                             double &PValICMSCombPobreza, double &PVBCUFDest, double &PBCFCP,
                             double &pPCT_FCP_DIFERIDO, double &pVAL_FCP_DIFERIDO, double &pVAL_FCP_EFETIVO,
                             double &pVAL_ICMS_Normal);
  // IR of one service item (mode "A" rounds to cents, any other cuts); kind "T" corrects the last
  // item by the tax of the accumulated base. The accumulators are the caller's, 0 before item 1.
  void CalculaIrServico(int PClienteEmissaoNFServ, int PContadorItem, int PQtdServico, const QString &PTipoCalculo,
                        double PValTotal, double &PBaseTotalIR, double &PValorIrItem, double &PValorTotalItem,
                        double &PSomatorioIRItem, double &PAliquotaIrServico, const QString &PArredondaTruncaIR);
  void CalculaPCCServico(int iPfContadorItem, int iPfQtdServico, const QString &sPfTipoCalculo,
                         const QString &sPfArredondaTruncaPCC, double dPfValServico, double dPfPAliquota,
                         double &dPfValBaseAcumulada, double &dPfValItemAcumulado, double &dPfValItemCalculado,
                         double &dPfDiferenca);
  // IR of one part line by the part's category (fiscal class, else part category, "P" when the
  // part is unknown); PAliquotaIRItem is a fraction. PTipoNota and PSomatorioIRItem are not read.
  void CalcularIrPecas_PorItem(const QString &PEmpresa, const QString &PTipoNota, const QString &PSomaICMSRetido,
                               const QString &POrgaoPublico, int PProduto, int PCliente, double PValTotal,
                               double PValIcmsRetido, QString &Pcategoria, QString &PDescCategoria,
                               double &PBaseIRItem, double &PBaseTotalIR, double &PValorIrItem,
                               double &PSomatorioIRItem, double &PAliquotaIRItem);
  // IR of all part lines of a workshop order ("O"), counter sale ("B") or request ("R"), summed by
  // category; 0 for any other kind or when there is nothing to tax.
  void CalcularIrPecas_PorTotal(const QString &PEmpresa, const QString &PTipoNota, const QString &PTipoServicoS,
                                const QString &PSomaICMSRetido, const QString &POrgaoPublico, int PIdentificador,
                                int PCliente, double &PValorIrItem);
  // --- parts kept under two taxations (modules/tax/twotax/): each use of such a part is bound
  // to the entry batch it came from, oldest first; every step goes to the process log --------
  // Asks the web API to record the batches of an issued invoice; a failure (also the
  // "Código Erro:" answer of a failed request) is shown as a warning.
  void ChamaGravaNotaPecPecaDuasTributacoes(int pEmpresa, int pRevenda, double pNumeroNotaFiscal,
                                            const QString &pSerieNotaFiscal, const QString &pTipoTransacao,
                                            int pContador);
  // Binds the first part line of the workshop request (order "O", else budget) to its batch.
  void ChamaGravaOSPecPecaDuasTributacoes(TNFRequest_Bitrib_Oficina &sLcClasseBitTribut);
  // Binds one workshop-order or budget line to a batch; answers the quantity taken from it (0
  // without a batch; a budget line already bound answers the quantity asked for). Only an order
  // line lowers the batch's balance.
  double GravaOficinaMaisTrib(TNFRequest_Bitrib_Oficina &sLcClasseBitTribut, int pItemEstoque, double pQuantidade);
  bool VerificaSeJaTemLancamentoNoOrcamento(int pOrcamento, int pNroLancamento, int pItemEstoque,
                                            const TNFRequest_Bitrib_Oficina &sLcClasseBitTribut);
  // The part's batches with a balance, oldest first.
  std::unique_ptr<data::ClientDataSet> BuscaQtdDisponivel_PecPecaDuasTributacoes(int Empresa, int Revenda,
                                                                                 int pItemEstoque);
  // Binds an invoice line to a batch (pComandText, when given, is a statement of the calling
  // program that lists the batches; it is then the quantity asked for that is taken). Answers the
  // quantity taken, or 100000 when no batch exists (nothing written). Option "E" leaves the
  // balance; otherwise it is lowered only after the binding was written.
  double GravaFatMovimentoItemReferencia(const TNFRequest_bitributacao &sLcClasseBitTribut, int pItemEstoque,
                                         int pOrdem, double pQuantidade, data::ClientDataSet *cdsConsultaInvent,
                                         const QString &pComandText, const QString &pOpcao);
  void TotalizaNF(data::ClientDataSet &cdsCapa);
  void CalculaValorICMSRetido(const QString &PPara_ICMS_Retido, double Quantidade, double Valor_IPI,
                              double Pct_Margem_Lucro, double Base_ICMS_Retido, double Valor_Total_Item,
                              double Aliquota_ICMS, double Aliq_ICMS_Retido, double ICMS_Interestadual,
                              double &BaseF_ICMS_Retido, double &Valor_ICMS_Retido,
                              double &Valor_ICMS_Operacao_Propria, double &PValFCP, const QString &PSuframa,
                              double ValTotItemICMSNormal, double PPctCargaTribMedia, bool PUtilizaSuframaNordeste,
                              const QString &PSomaIPIICMSCalcST, double PctBaseICMSRetido, const QString &PUFCliente,
                              double PPctFECP, double PAliqFCPST, bool PbFCPCompoeICMSSTDIFAL,
                              const QString &PEhOrgaoPublico, bool PbSomaICMSSTBasePCC, double PValICMSComoDesconto,
                              int PNroOS, const QString &PConsumidorFinal);
  void CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria, double Valor_Total_Item,
                                double Pct_Margem_Lucro, double Aliquota_ICMS_Ret, double &Basef_ICMS_Retido,
                                double &Valor_ICMS_Retido, double &Valor_ICMS_Operacao_Propria);
  void InsereSelecao(data::ClientDataSet &pcdsSelecao, const data::ClientDataSet &pcdsSelecionado,
                     const QString &Para_ICMS_Retido, const QString &TipoTransacao, bool pEnquadradoSimples,
                     int CEmpresa, int CRevenda, const QString &pValorizacao, const QString &SubTipoTransacao,
                     const QString &pIpiVendaTransacao, const QString &Categoria_Pecas_ST,
                     const QString &CalculaICMRetVendaDE, const QString &pUFCliente, const QString &pFisjur,
                     const QString &pSuframa, const QString &pSomaIPIICMSCalcST, bool pUsaPrecoMarkUp,
                     bool pCalculaIPIValorizacao, double ICMS_InterEstadual, double pPctCargaTribMedia,
                     const QString &pCampoOrdem, const QString &pCampoCodigo, const QString &pCampoQuantidade,
                     const QString &pCampoPreco, const QString &pCampoDesconto, const QString &pCampoPreco4Casas,
                     const QString &pCampoPerDesconto, int PIndicadorPresenca, bool pCalculaComDifal);
  void InsereUmItem(int Ordem, int itemestoque, double quantidade, double valor, double desconto, double pctdesconto,
                    double val_frete, data::ClientDataSet &pcdsSelecao, const QString &Para_ICMS_Retido,
                    const QString &TipoTransacao, bool pEnquadradoSimples, int CEmpresa, int CRevenda,
                    const QString &pValorizacao, const QString &SubTipoTransacao, const QString &pIpiVendaTransacao,
                    const QString &Categoria_Pecas_ST, const QString &CalculaICMRetVendaDE, const QString &pUFCliente,
                    const QString &pFisjur, const QString &pSuframa, const QString &pSomaIPIICMSCalcST,
                    bool pUsaPrecoMarkUp, bool pCalculaIPIValorizacao, double ICMS_InterEstadual,
                    double pPctCargaTribMedia, const QString &pOrdemCompraCliente, const QString &pCodItemPedidoCompra,
                    int PIndicadorPresenca, bool pCalculaComDifal);

  // --- automatic e-mails and the mailings (see the server module) ---------------------------
  void EnviaEmailPagar(const QString &PDestinatario, const QString &pempresa, const QString &prevenda,
                       const QString &PNrotitulo, const QString &pnroduplicata, double pvalor, TDateTime pdatapagto);
  void EnviaEmailGenerico(const QString &sPfDestinatario, const QString &sPfAssunto, const QString &sPfCorpo,
                          const QString &sPfAnexo);
  void EnviaEmails(const QString &Anexo, const QString &Padrao);
  void EnviaEmailsLocacao(const QString &Anexo, int Recibo, TDateTime DataEmissao, QString &Retorno,
                          const QString &NumeroNota, const QString &SerieNota, const QString &NomeCliente);
  void EnviaEmailsNFSe(const QStringList &pMensagem);
  bool EnviaEmailsTitulosReceber(const QString &pAssunto, const QString &pConteudo, const QString &pEmailUsuario,
                                 const QString &pDestinatarios, data::ClientDataSet &pArquivos, bool pEnvUsuario);
  void PreparaEmailArmazenagem(data::ClientDataSet &pcdsPvAux);
  void PreparaEmailTitulosReceber(data::ClientDataSet &pcdsPvAux, bool pEnvUsuario, bool pSenhaBoleto);
  // The payment-link mail of a workshop order: the file pAnexo (when given) read as the attachment
  // from a private copy that is always removed, then the server module sends it.
  QString EnviaEmailZelmor(const QString &pEmail, const QString &pUrl, const QString &pAnexo, const QString &pNroOS,
                           const QString &pTipo, const QString &pStatus);

  // --- text layouts and the payroll client (LayoutTXT.h, PavrenoAPI.h) ----------------
  LayoutTXT::ILayoutTXTPtr CriaLayoutTXT(const QString &Separador);
  LayoutTXT::ILayoutTXTPtr CriaLayoutTXTPavreno();
  PavrenoAPI::IPavrenoAPIPtr CriaPavrenoAPI();

 private:
  // Whether a taxpayer with these regime values sends the reform taxes (see
  // ConsiderarReformaTributaria2025).
  bool EnviaCBSIBSIS(const QString &ENQUADRADO_NO_SIMPLES, const QString &LUCRO_PRESUMIDO, int COD_REGIME_TRIBUTARIO);
  // The EVENTO organ of the dealership's NF-e state (the CCORRECAO one while the context holds a
  // correction-letter address), "91" for a virtual authoriser, else the state's own organ.
  QString BuscaOrgaoEvento(int pEmpresa, int pRevenda);
  // Steps of InsereMovimentoImpostos (modules/tax/reform/InsereMovimentoImpostos.cpp).
  // The item's calculation base: value plus extra less taxes, less the ICMS kept off the invoice
  // when its operation says so; a negative base falls back to the taxes ("L") or the value.
  static double CalculaBaseImpostosReforma(const QString &sPfTipoItem, const QString &sPfCalculaIcmsNaoGrava,
                                           double dPfValorItem, double dPfImpostos, double dPfAuxOutros,
                                           double dPfExtra, double dPfExtraImpostos);
  // The taxes of the item of the invoice whose access key is sPfChave (searched in the given
  // company and dealership), the amounts scaled to dPfQuantidade; false when no row is found.
  bool CopiaImpostosNotaReferenciada(const QString &sPfChave, const QString &sPfCodigoItem, double dPfQuantidade,
                                     const QString &sPfOrigem, int iPfEmpresaOrig, int iPfRevendaOrig,
                                     TResponse_GeraMovimentoImpostos &Impostos);
  // "1" for an entry of used movable goods from a person without state registration or a MEI, else
  // "null" (the text written into the header).
  static QString RetornaIndBemMovelUsado(const data::ClientDataSet &Item);
  static bool ValidaCst400(int iPfCst, const QString &sPfOrigem, bool bPfEhNFEletronicaServicos,
                           bool bPfFormularioEhNFe);
  void GravaMovimentoImpostos(const data::ClientDataSet &Item, const TResponse_GeraMovimentoImpostos &Impostos,
                              const QString &sPfOrigem, double dPfValorReferencia, QString &sPfSQLInsert);
  void AtualizaValoresGovernoRetaguarda(const data::ClientDataSet &Item,
                                        const TResponse_GeraMovimentoImpostos &Impostos, const QString &sPfOrigem,
                                        double dPfValorReferencia, QString &sPfSQLInsert);

  // The organ column PRO_<Sufixo> or HOM_<Sufixo> of the environment, then the state's own organ.
  QString OrgaoDoAmbiente(int pEmpresa, int pRevenda, const QString &Sufixo);
  QString OrgaoDoEstado();  // GER_ESTADO.ORGAO_RECEPCAO_EVENTO_NFE of the context's state
  // GER_REVENDA.FUSO_HORARIO of a dealership, or the machine's bias when that is 0 or null.
  int FusoHorarioRevenda(int pEmpresa, int pRevenda);

  void EscreveTextoRelatorios(const QString &Arquivo, bool Guardado, bool Ampulheta, data::ClientDataSet &Master,
                              data::ClientDataSet *Detalhe, const std::function<void()> &CarregaDetalhe);
};

// A grid delegate that paints the numbers of a stock-days column in CorDiasEstoque's colours.
class TDelegateDiasEstoque : public QStyledItemDelegate {
 public:
  explicit TDelegateDiasEstoque(int Coluna, QObject *Owner = nullptr) : QStyledItemDelegate(Owner), FColuna(Coluna) {}

 protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

 private:
  int FColuna;
};

namespace udmFuncoesGerais {
// The live general functions module, set by its constructor and cleared by its destructor.
inline TdmFuncoesGerais *dmFuncoesGerais = nullptr;
inline TdmFuncoesGeraisServer *dmFuncoesGeraisServer = nullptr;

}  // namespace udmFuncoesGerais

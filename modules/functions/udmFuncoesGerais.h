#pragma once
// TdmFuncoesGerais / TdmFuncoesGeraisServer: the general functions module pair. The client module
// (one per process, udmFuncoesGerais::dmFuncoesGerais) creates its server module in process on the
// shared connection of the connection module, which must stay alive while either is used, and
// initialises the sibling library DURarorirEruvez01 through it (a refusal ends the program).
// Client operations forward to the server operation of the same name, passing the general data
// module's message callback where the server takes one; date-times cross as text in the default
// date-time format (runtime::DateTimeToStr / StrToDateTime), so fractions of a second are lost.
// While the client module lives, its GravaLogAlteracao is the change log of ServicosGerais.

#include <QString>
#include <QStringList>
#include <functional>

#include "core/conexao/ModuloDados.h"
#include "core/conexao/SQLDataSetQuor.h"
#include "platform/runtime/DateTime.h"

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

  int ShowModalQuor();  // the web host's modal form of this module (core/ponte/PonteWeb.h)

 private:
  bool inicializado_ = false;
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

  // The error log and the record-change audit log (core/logs): one row of GER_LOG_ERRO, true when
  // it was written; the audit rows of one record, and the ready-made dataset handlers.
  bool GravaLogErro(int PUsuario, const QString &PFormulario, const QString &PEMessage, const QString &PSQL,
                    const QString &PMensagem, int PEmpresa, int PRevenda, const QString &pQuorDMS);
  void GravaLogAlteracao(data::ClientDataSet &DataSet, const QString &sPfTabela, const QString &sPfChave,
                         const QString &sPfTipo, int pEmpresa, int pRevenda);
  static void GravaLogAlteracaoBeforePost(data::ClientDataSet &DataSet);
  static void GravaLogAlteracaoAfterDelete(data::ClientDataSet &DataSet);
};

namespace udmFuncoesGerais {
// The live general functions module, set by its constructor and cleared by its destructor.
inline TdmFuncoesGerais *dmFuncoesGerais = nullptr;
inline TdmFuncoesGeraisServer *dmFuncoesGeraisServer = nullptr;

}  // namespace udmFuncoesGerais

#pragma once
// TdmGeral1 / TdmGeral1Server: the users-and-groups module pair (users, groups, menu rights,
// functions) and the services screens call on it: granting functions, audit triggers, XML
// signing, the paged on-demand query, the marketplace's credit services and the personal-data
// log. One client module per process (udmGeral1::dmGeral1), created after the main form, owns
// its server module; the connection module and the application context must outlive both. The
// on-demand query keeps a private connection of its own between pages.

#include <QByteArray>
#include <QString>
#include <memory>

#include "core/conexao/ModuloDados.h"

class TdmGeral1Server : public TModuloServidor {
 public:
  explicit TdmGeral1Server(QObject *Owner = nullptr);

  ~TdmGeral1Server() override;

  TSQLDataSet &sdsConsultaLoc;     // free statements
  TSQLDataSet &sdsConsultaSobDem;  // the on-demand query, on SQLConnAux while one runs
  std::unique_ptr<TSQLConnection> SQLConnAux;  // private connection of the on-demand query

  // Replaces the user's functions by the numbers in pLista (separated by commas or blanks; an
  // item in double quotes loses them). All or nothing: an item that is not an integer, or any
  // database error, leaves the user's functions as they were. Empty on success, else the message.
  QString GravaFuncaoUsuario(const QString &pLista, int pUsuario);
  // The audit trigger (TLogSistema, or the generator a test installed) on the shared connection,
  // for the context's database kind (pBancoDados is not used): "" when it was created, else the
  // generator's refusal or the database's message; "Erro ao criar a Trigger" when the generator
  // cannot use the connection. A catalogue that cannot be read raises.
  QString CriaGatilho(const QString &pGatilho, const QString &pTabela, const QString &pTipo, const QString &pCampos,
                      const QString &pBancoDados);
  // pXML signed at pTag with the certificate of the current dealership, in Windows-1252; empty
  // when it could not be signed.
  QByteArray ExecutaAssinatura(const QString &pXML, const QString &pTag);
  // One page of pSQL: a new query when pContinuacao is false, else the next rows of the running
  // one. pcds gets one field per result column and at most pMaxReg records (all when pMaxReg is 0
  // or less), positioned on the first. True when the result is complete; the query and its
  // private connection are then released. A failure releases them too and raises, so a cut
  // result is never taken for a whole one. A continuation with no query running: empty, true.
  bool ConsultaSobDemanda(const QString &pSQL, int pMaxReg, bool pContinuacao, data::ClientDataSet &pcds);

  // The marketplace's credit services, through a new methods object per call.
  bool AnaliseCreditoCPF(double CPF, int Empresa, int Revenda, bool &AnaliseAprovada, QString &MensagemErro,
                         const QString &pLocal);
  bool AnaliseCreditoRealizada(double CPF, double Cliente, int Empresa, int Revenda, bool &AnaliseAprovada,
                               const QString &pLocal);
  QString ICarrosServico30(int pEmpresa, int pRevenda, const QString &pCNPJ, const QString &pSistema,
                           const QString &pOperacao, bool pFuncionalidadesItau, bool pUsaCross_Sell);
  bool ICarrosServico60(int pEmpresa, int pRevenda, int pProposta, int pSequencia, const QString &pOrigem,
                        double pValVeiculo, double pValAcessorios, double pValEntrada, int pPrazo);
  bool ICarrosServico61(int pEmpresa, int pRevenda, int pProposta, int pSequencia, const QString &pOrigem,
                        double pValVeiculo, double pValAcessorios, double pValEntrada, data::ClientDataSet &pcdsPrazo,
                        QString &MensagemErro);
  bool ICarrosSimulacao61(int pEmpresa, int pRevenda, int pCliente, int pAnoFabricacao, int pAnoModelo, int pPrazo,
                          const QString &pCodModelo, const QString &pNovoUsado, double pValVeiculo,
                          double pValAcessorios, double pValEntrada, data::ClientDataSet &pcdsPrazo,
                          QString &MensagemErro);
  bool ICarrosServico62(int pEmpresa, int pRevenda, const QString &pTransacaoID, double &pValVeiculo,
                        double &pValAcessorios, double &pValEntrada, double &pValParcela, double &pValRetFinanceiro,
                        int &pPrazo, bool &pContratoEmitido, QString &pTabRetorno, QString &pPropostaItau,
                        QString &pSituacao, QString &MensagemErro);
  QString ICarrosServico76(int pEmpresa, int pRevenda, const QString &pPlaca);

  void FechaSds(const QString &pNomeSds);  // the dataset must exist
  void CriadmServer() {}
  int ShowModalQuor();  // the web host's modal form of this module (core/ponte/PonteWeb.h)

 private:
  TSQLConnection &ConexaoAtual() const;  // raises when the module has no connection
  void LiberaConsultaSobDemanda();       // never raises
  std::unique_ptr<data::Statement> cursorSobDem_;
};

class TdmGeral1 : public TModuloCliente {
 public:
  explicit TdmGeral1(QObject *Owner = nullptr);
  ~TdmGeral1() override;

  data::ClientDataSet &cdsGrupoMenu, &cdsGrupo, &cdsUsuario, &cdsAux, &cdsUsuarioRevenda, &cdsUsuarioMenu,
      &cdsUsuarioMenu1, &cdsUsuarioRel, &cdsRelatorio, &cdsAuxDePara, &cdsComissao, &cdsVeiculoSintegraPe,
      &cds1CreditoICMS, &cds6CreditoICMS, &cds1NotasICMS, &cdsAuxMenu, &cdsFuncaoUsuario, &cdsFuncao,
      &cdsGrupoFuncao, &cdsUsuarioFuncao, &cdsUsuario1, &cdsGrupo1;
  TSQLDataSetQuor &sdsAnaliseVeiculos;
  data::ClientDataSet cdsCredline;                   // in memory
  std::unique_ptr<data::ClientDataSet> cdsLcDelete;  // the user as it was before its delete

  void SetaConexao();
  TdmGeral1Server &Servidor() const;

  // The server operations of the same names.
  QString GravaFuncaoUsuario(const QString &pLista, int pUsuario);
  QString CriaGatilho(const QString &pGatilho, const QString &pTabela, const QString &pTipo, const QString &pCampos,
                      const QString &pBancoDados);
  QByteArray ExecutaAssinatura(const QString &pXML, const QString &pTag);
  bool ConsultaSobDemanda(const QString &pSQL, int pMaxReg, bool pContinuacao, data::ClientDataSet &pcds);
  bool AnaliseCreditoCPF(double CPF, int Empresa, int Revenda, bool &AnaliseAprovada, QString &MensagemErro,
                         const QString &pLocal);
  bool AnaliseCreditoRealizada(double CPF, double Cliente, int Empresa, int Revenda, bool &AnaliseAprovada,
                               const QString &pLocal);
  QString ICarrosServico30(int pEmpresa, int pRevenda, const QString &pCNPJ, const QString &pSistema,
                           const QString &pOperacao, bool pFuncionalidadesItau, bool pUsaCross_Sell);
  bool ICarrosServico60(int pEmpresa, int pRevenda, int pProposta, int pSequencia, const QString &pOrigem,
                        double pValVeiculo, double pValAcessorios, double pValEntrada, int pPrazo);
  bool ICarrosServico61(int pEmpresa, int pRevenda, int pProposta, int pSequencia, const QString &pOrigem,
                        double pValVeiculo, double pValAcessorios, double pValEntrada, data::ClientDataSet &pcdsPrazo,
                        QString &MensagemErro);
  bool ICarrosSimulacao61(int pEmpresa, int pRevenda, int pCliente, int pAnoFabricacao, int pAnoModelo, int pPrazo,
                          const QString &pCodModelo, const QString &pNovoUsado, double pValVeiculo,
                          double pValAcessorios, double pValEntrada, data::ClientDataSet &pcdsPrazo,
                          QString &MensagemErro);
  bool ICarrosServico62(int pEmpresa, int pRevenda, const QString &pTransacaoID, double &pValVeiculo,
                        double &pValAcessorios, double &pValEntrada, double &pValParcela, double &pValRetFinanceiro,
                        int &pPrazo, bool &pContratoEmitido, QString &pTabRetorno, QString &pPropostaItau,
                        QString &pSituacao, QString &MensagemErro);
  QString ICarrosServico76(int pEmpresa, int pRevenda, const QString &pPlaca);
  void FechaSds(const QString &pNomeSds);
  int ShowModalQuor();

  // The personal-data log of the general module (ServicosGerais::LogLgpd).
  void CriaLogLgpd(int Key);
  void AdicionaLogLgpd(int Key, int PEmpresa, int PRevenda, int PUsuario, int PCliente, const QString &PProcesso,
                       const QString &PTipoDeInformacao, const QString &PInstituicao, const QString &PCnpj,
                       const QString &PJSONDadosEnviados);
  QString MontaDadosEnviadosLgpd(const QString &PNome, const QString &PEndereco, const QString &PCidade,
                                 const QString &PBairro, const QString &PUF, const QString &PCep,
                                 const QString &PTelefone);
  bool EnviaLogLgpd(int Key);
  int BuscaCodCliente(const QString &CPF);

  // A financing status of the bank's proposal in Portuguese; other texts come back unchanged.
  static QString BuscaSituacaoItauTraduzida(const QString &pStatus);

 private:
  // The users' change log: kinds "I"/"A" before post, "E" once a delete reached the database.
  void cdsUsuarioBeforePost(data::ClientDataSet &DataSet);
  void cdsUsuarioBeforeDelete(data::ClientDataSet &DataSet);
  void cdsUsuarioAfterDelete(data::ClientDataSet &DataSet);
};

namespace udmGeral1 {
inline TdmGeral1 *dmGeral1 = nullptr;
}  // namespace udmGeral1

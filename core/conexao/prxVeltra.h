#pragma once
// TdmConexaoServerClient: the server-method proxy of the connection server module, for the
// components' DataSnap mode. Each method calls the method of the same name on the server module
// behind the connection it was made on (in process: the connection module's current server
// module) and returns what that returned; methods that only a remote DataSnap server has raise
// "not available". A method's command is made on its first call and reused; the connection and
// its server module must outlive the proxy.

#include <QString>
#include <QVariant>
#include <array>
#include <memory>

#include "platform/data/ClientDataSet.h"

class QObject;
class QIODevice;
class TSQLConnection;
class TSQLDataSet;
class TdmConexaoServer;

class TdmConexaoServerClient {
 public:
  // AInstanceOwner: nothing is marshalled in process, so the flag has no effect here.
  explicit TdmConexaoServerClient(TSQLConnection *ADBXConnection, bool AInstanceOwner = true);
  ~TdmConexaoServerClient();
  TdmConexaoServerClient(const TdmConexaoServerClient &) = delete;
  TdmConexaoServerClient &operator=(const TdmConexaoServerClient &) = delete;

  // One prepared command per server method ("TdmConexaoServer." + the method's name).
  struct TComando {
    QString Texto;
    int Execucoes = 0;
  };
  static constexpr int kMetodos = 52;
  const TComando *Comando(int Indice) const { return comandos_.at(size_t(Indice)).get(); }  // null until used
  static const char *NomeMetodo(int Indice);  // 0-based, in the server's declaration order

  void DSServerModuleCreate(QObject *Sender);
  void sdsPadraoBeforeOpen(TSQLDataSet *DataSet);
  void DSServerModuleDestroy(QObject *Sender);
  void dspGravaRegistroGetTableName(QObject *Sender, data::ClientDataSet *DataSet, QString &TableName);
  void tmrSessoesTimer(QObject *Sender);
  void SQLConnection1BeforeDisconnect(QObject *Sender);
  void SQLConnectionAfterConnect(QObject *Sender);
  void sdsPadraoAfterOpen(data::ClientDataSet *DataSet);
  void sdsConsultaAfterOpen(data::ClientDataSet *DataSet);
  void sdsAgendaAfterOpen(data::ClientDataSet *DataSet);
  void dspExecutaDMLParamDSAfterExecute(QObject *Sender, QVariant &OwnerData);
  void cdsPadraoAfterPost(data::ClientDataSet *DataSet);
  void cdsPadraoAfterCancel(data::ClientDataSet *DataSet);
  void cdsPadraoAfterDelete(data::ClientDataSet *DataSet);
  void tmrMemoriaTimer(QObject *Sender);
  void RemoveListaConexao(int iPfConexao);
  TSQLConnection *SQLConnection();
  QString AtribuiConexao();
  bool ConectaBanco(bool bPfConecta, QString &pBancoDados, QString &pDriverBanco, QString &pDataBase,
                    QString &pEspelhado);
  void HabilitaMonitor(bool pAtivar);
  bool MostraMonitor(const QString &pID, std::unique_ptr<QIODevice> &pFileStr);
  void SetaConexao(QObject *apl);
  bool EmTransacao();
  void SetMensagemErro(const QString &sPfMensagemErro);
  void IncluiSessaoUsuario(int Usuario, const QString &pExeName);
  void RemoveSessaoAtiva();
  double RetornaIDSessaoUsuario();
  bool ExecutaDML(const QString &sPfComando, bool pClonaConexao);
  bool ExecutaDMLParam(TSQLDataSet *&sdsPfDataset);
  QString ExecutaSQLString(const QString &sPfComando);
  int ExecutaSQLInteger(const QString &sPfComando);
  double ExecutaSQLFloat(const QString &sPfComando);
  bool IniciaTransacao();
  bool ComitaTransacao();
  bool RollbackTransacao();
  QString GetMensagemErro();
  void VerificaAtividadeCliente();
  void CriadmServer();
  void FechaSds(const QString &pNomeSds);
  bool ApplyUpdatesMem(data::ClientDataSet &pDelta, const QString &pTabela, int pMaxErro, const QString &pChave);
  QString RetornaIDBD();
  void SetChaveSdsConsulta(const QString &pChave);
  double RetornaIDGeralBD();
  bool ExecutaDireto(const QString &sPfComando);
  void GravaBanco(const QString &pJson);
  QVariant AS_ApplyUpdates(const QString &ProviderName, const QVariant &DeltaStream, int MaxErrors, int &ErrorCount,
                           QVariant &OwnerDataStream);
  QVariant AS_GetRecords(const QString &ProviderName, int Count, int &RecsOut, int Options,
                         const QString &CommandText, QVariant &ParamReader, QVariant &OwnerDataStream);
  QVariant AS_DataRequest(const QString &ProviderName, const QVariant &DataStream);
  QString AS_GetProviderNames();
  QVariant AS_GetParams(const QString &ProviderName, QVariant &OwnerDataStream);
  QVariant AS_RowRequest(const QString &ProviderName, const QVariant &RowStream, int RequestType,
                         QVariant &OwnerDataStream);
  void AS_Execute(const QString &ProviderName, const QString &CommandText, QVariant &ParamReader,
                  QVariant &OwnerDataStream);

 private:
  TdmConexaoServer &Chama(int Indice);  // prepares the command once, then finds the server
  [[noreturn]] void SoRemoto(int Indice);  // a method of the remote DataSnap server only

  TSQLConnection *conexao_;
  std::array<std::unique_ptr<TComando>, kMetodos> comandos_;
};

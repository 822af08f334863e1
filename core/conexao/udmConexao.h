#pragma once
// TdmConexao: the connection module, one per process (udmConexao::dmConexao). It owns the one
// database connection, gives it the driver and parameters of the context's database kind, creates
// the in-process server module on every AtribuiConexao of a closed connection (the newest one is
// current; earlier ones stay owned here, idle) and forwards the SQL routines to it. The
// application context (Aplicacao) must be alive while the module is used.

#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>

#include "core/conexao/ModuloDados.h"
#include "core/conexao/SQLConnection.h"
#include "core/conexao/SQLDataSetQuor.h"
#include "core/conexao/udmConexaoServer.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

// Raised when the connection cannot be opened; its message is the numbered one shown to the user.
class EErroConexao : public runtime::Exception {
 public:
  explicit EErroConexao(const QString &Detalhe, const QString &Motivo = {});
  const QString &Detalhe() const { return detalhe_; }  // the driver's reason
  // The cause in the user's words, where it is one the user can mend; empty otherwise.
  const QString &Motivo() const { return motivo_; }

 private:
  QString detalhe_;
  QString motivo_;
};

class TdmConexao : public TModuloCliente {
 public:
  explicit TdmConexao(QObject *Owner = nullptr);
  ~TdmConexao() override;

  TSQLConnection SQLConnection;
  data::ClientDataSet &cdsAux;
  data::ClientDataSet &cdsConsulta;
  TSQLDataSetQuor &sdsTransacao;
  data::ClientDataSet &cdsTransacao;
  QTimer tmrMemoria;  // 150000 ms

  // Built-in Firebird passwords, now installation values SENHA_FIREBIRD_PADRAO and SENHA_FIREBIRD
  // with the same defaults.
  QString SenhaFirebirdPadrao;  // the engine's default administrator password
  static QString SenhaFirebirdPadraoInstalacao();  // what SenhaFirebirdPadrao starts as
  QString SenhaFirebird;        // the product's database password
  // Installation values USUARIO_CONSULTA and SENHA_CONSULTA: a database user that may only read.
  // Empty (the default): statements from outside run on the shared connection.
  QString UsuarioConsulta;
  QString SenhaConsulta;

  // Driver and parameters for Aplicacao->BancoDados(), then a new current server module. Does
  // nothing when the connection is open.
  void AtribuiConexao();
  void CriaServidor();
  TdmConexaoServer &Servidor() const;  // the current server module

  // Opens the connection as AtribuiConexao left it. A failure is logged and raised as
  // EErroConexao ("[Erro 2004] ...").
  void Conecta();
  // Runs on the open session what every new session of this database kind runs: on SQL Server the
  // Brazilian language, that reads dd/mm/yyyy date texts day first. A refused statement raises
  // with the server's message: a session that reads the dates month first is no connection.
  void AjustaSessao();
  // After every open of SQLConnection, the first one and a reopen alike: the working-set trim,
  // then AjustaSessao, whose failure fails the open (the connection is left closed).
  void SQLConnectionAfterConnect();

  // SQL trace of the connection into monitor.txt (in ArquivoMonitor's folder).
  void HabilitaMonitor(bool pAtivar);
  void SQLMonitor1LogTrace(const QString &Linha);
  const QStringList &TraceList() const { return traceList_; }
  bool MonitorAtivo() const { return monitorAtivo_; }
  QString ArquivoMonitor;  // default: monitor.txt in the executable's folder

  // Working-set trim: over 120000 KB the memory goes back to the system.
  void tmrMemoriaTimer();
  std::function<int()> MemoriaUsada;  // KB; default ZynUtils::RetornaMemoriaUsada
  std::function<void()> LiberaMemoria;

  void CriaProxy() {}
  QString RetornaScriptsPendentes() { return {}; }

  // --- forwarded routines (see TdmConexaoServer) ---------------------------------------
  bool ExecutaDML(const QString &sPfComando, bool pClonaConexao = false);
  bool ExecutaDMLParam(TSQLDataSet *sdsPfDataset);
  QString ExecutaSQLString(const QString &sPfComando);
  int ExecutaSQLInteger(const QString &sPfComando);
  double ExecutaSQLFloat(const QString &sPfComando);
  bool ExecutaDireto(const QString &sPfComando);
  bool IniciaTransacao();
  bool ComitaTransacao();
  bool RollbackTransacao();
  bool EmTransacao() const;
  // "I" begins, "C" commits, "R" rolls back, unless the caller is already in a transaction.
  void TratarTransacao(const QString &PTipo, bool PEmTransacao);
  QString GetMensagemErro() const;
  void SetMensagemErro(const QString &sPfMensagemErro);
  void FechaSds(const QString &pNomeSds);

  // The rows of sPfComando as a new in-memory dataset (the caller owns it). With pTabela, posts
  // and deletes go to that table at once (by the key fields pChave, ";"-separated, when given).
  bool RetornaDataset(std::unique_ptr<data::ClientDataSet> &PfcdsTemp, const QString &sPfComando,
                      const QString &pTabela = {}, const QString &pChave = {});
  bool ApplyUpdatesMem(data::ClientDataSet &pCds, const QString &pTabela, int pMaxErro, const QString &pChave);
  bool PovoaColunaDataset(data::ClientDataSet &pCds, const QString &pColuna, const QString &pSQL,
                          const QString &pSeparador);
  void GravaBanco(const QString &pJson);
  void GravaBanco(const QString &pJson, data::ClientDataSet &pDataset);

  // Opens DataSet (bound to this module's connection by its provider) with a statement that comes
  // from outside the program: it must be a single query (a ";" at its end is dropped), it is
  // refused while a transaction is open, and it runs in a read-only transaction of its own that
  // is never committed, on ConexaoConsulta. Raises data::DataError when refused, and
  // LimitesComando::EComandoExcedeLimite (before anything reaches the engine) when the statement
  // passes a bound of LimitesComando.
  // It may run on another thread than the one that opened the connection when
  // ConexaoConsulta().CanCancel(); nothing else uses the connection meanwhile.
  void AbreSomenteLeitura(data::ClientDataSet &DataSet);
  // Stopping a run from another thread (Esc on the main form, the termination handler).
  // PreparaCancelamento, before the run starts: from then until the run ends, CancelaConsulta
  // (any thread) stops it: a request made before its statement reaches the server refuses it, and
  // InsisteCancelamento makes the request again where it fell between two calls to the server.
  // Outside that span both do nothing. ConsultaCancelada: the last run ended with a request.
  // AbandonaConsulta, for a run that goes on after the request (the engine looks for one only at
  // some points of its work): cuts the run's link to the server, so that it ends at once with a
  // failure while the server may go on with the statement; the connection is closed as the run
  // ends (the shared one opened again). False when there is no link to cut: an embedded engine,
  // or no statement at the server.
  void PreparaCancelamento();
  void CancelaConsulta();
  void InsisteCancelamento();
  bool ConsultaCancelada() const;
  // The running statement was stopped because the database grew past LIMITE_SQL_CRESCIMENTO_MB,
  // or the embedded engine's temporary files past LIMITE_SQL_TEMPORARIO_MB.
  bool ConsultaCresceuDemais() const;
  bool AbandonaConsulta();
  // The connection for those statements: the shared one, or one of its own as UsuarioConsulta
  // (opened on first use with the shared connection's settings).
  TSQLConnection &ConexaoConsulta();

  // --- sessions --------------------------------------------------------------------------
  void IncluiSessaoUsuario(int Usuario);
  void RemoveSessaoAtiva();
  double RetornaIDSessaoUsuario() const;

  // --- the database clock (installed as the context's DataHora) --------------------------
  TDateTime DataHora(bool DataBanco, bool FusoHorario);
  TDateTime DataServidor();

 private:
  QString RetornaChavePrimaria(const QString &Tabela);
  QStringList traceList_;
  bool monitorAtivo_ = false;
  std::unique_ptr<TSQLConnection> conexaoConsulta_;
  bool compartilhadaPerdida_ = false;  // a run lost the shared connection: the next one opens it again
  mutable std::mutex cancelamento_;        // guards the members below
  data::Connection *emExecucao_ = nullptr;  // AbreSomenteLeitura's, while its statement runs
  bool cancelavel_ = false, cancelamentoPedido_ = false, consultaCancelada_ = false;
  bool ligacaoCortada_ = false;  // AbandonaConsulta cut the running statement's link
  bool cresceuDemais_ = false;   // the database grew past its bound while the statement ran
  bool temporarioDemais_ = false;  // what grew was the engine's temporary files
  // Asks the running statement to stop as Esc does, for the growth watcher (Temporario: the
  // temporary files grew); false once it ended.
  bool ParaPorCrescimento(bool CortaLigacao, bool Temporario);
};

namespace udmConexao {
// The live connection module, set by its constructor and cleared by its destructor.
inline TdmConexao *dmConexao = nullptr;
// The live connection module; raises data::DataError when there is none.
TdmConexao &Conexao();
}  // namespace udmConexao
